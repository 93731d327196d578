// The stand-in's COM count, which Windows keeps out of sight, and the
// answer Wine gives otherwise; the rest of what the calls answer is the
// contract suite's (Win32ContractTest).
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(StandInCom, CountsPerThreadAndIgnoresExtraReleases) {
    const int before = tq::standin::ComInitCount();
    CoInitialize(nullptr);
    CoInitialize(nullptr);
    EXPECT_EQ(tq::standin::ComInitCount(), before + 2);
    int reserved = 0;
    // Wine ignores the reserved argument; Windows and the stand-in refuse it.
    EXPECT_EQ(CoInitialize(&reserved), E_INVALIDARG);
    EXPECT_EQ(tq::standin::ComInitCount(), before + 2) << "a refused call counts nothing";
    CoUninitialize();
    CoUninitialize();
    EXPECT_EQ(tq::standin::ComInitCount(), before);

    std::thread([] {
        EXPECT_EQ(tq::standin::ComInitCount(), 0) << "a fresh thread starts at zero";
        CoInitialize(nullptr);
        CoUninitialize();
        CoUninitialize();
        EXPECT_EQ(tq::standin::ComInitCount(), 0);
    }).join();
}

} // namespace

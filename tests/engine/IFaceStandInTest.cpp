// The interface singleton's teardown as the host's stand-in sees it: which
// platform calls it makes. Host only.
#include "engine/IFace.h"

#include "tests/support/StandInFixture.h"
#include "winapi/StandInTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using StandInIFace = tqtest::StandInFixture;

TEST_F(StandInIFace, ShutdownOfAnEmptySingletonCallsNothing) {
    tq::standin::StartRecording();
    g_tqIFace.Shutdown();
    g_tqIFace.Shutdown();
    const std::vector<tq::standin::CallRecord> calls = tq::standin::StopRecording();
    std::string texts;
    for (const auto& call : calls) {
        texts += call.Text() + "\n";
    }
    EXPECT_TRUE(calls.empty()) << texts;
    EXPECT_EQ(g_tqIFace.app.window, nullptr);
    EXPECT_EQ(tq::standin::ComInitCount(), 1); // COM stays until the singleton goes
}

TEST_F(StandInIFace, ShutdownClosesAnOpenApplicationWindow) {
    ASSERT_TRUE(g_tqIFace.app.Open("tq shutdown test", 160, 120, 32, false, 0, 0));
    tq::standin::StartRecording();
    g_tqIFace.Shutdown();
    // The window procedure's own calls while the window goes are left out.
    std::vector<std::string> teardown;
    for (const std::string& name : tq::standin::Names(tq::standin::StopRecording())) {
        if (name == "DestroyWindow" || name == "UnregisterClassA" || name == "MessageBoxA") {
            teardown.push_back(name);
        }
    }
    EXPECT_EQ(g_tqIFace.app.window, nullptr);
    EXPECT_EQ(teardown, (std::vector<std::string>{"DestroyWindow", "UnregisterClassA"}));
}

} // namespace

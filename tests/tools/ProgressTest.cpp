// Progress on a terminal: nothing in the first second or off a terminal,
// then one line at most four times a second, cleared at the end.
#include "tools/Progress.h"

#include <gtest/gtest.h>

#include <string>

namespace {

double gNow = 0;
double FakeClock() {
    return gNow;
}

struct Step {
    double at;
    std::uint64_t done;
    const char* shown; // what this step adds to the terminal
    const char* why;
};

TEST(Progress, ShowsAfterASecondAtMostFourTimesASecond) {
    gNow = 100;
    std::string screen;
    tqProgress progress("prog", "reading", 200, true, FakeClock, &screen);
    const Step steps[] = {
        {100.5, 50, "", "quiet in the first second"},
        {101.0, 100, "\rprog: reading  50%", "the first line after a second"},
        {101.1, 120, "", "not again within a quarter second"},
        {101.3, 200, "\rprog: reading 100%", "then again"},
    };
    for (const Step& s : steps) {
        const std::size_t before = screen.size();
        gNow = s.at;
        progress.Show(s.done);
        EXPECT_EQ(screen.substr(before), s.shown) << s.why;
    }
    progress.Finish();
    EXPECT_EQ(screen.substr(screen.rfind("100%") + 4), "\r" + std::string(18, ' ') + "\r");
    progress.Finish();
    EXPECT_EQ(screen.back(), '\r') << "a second Finish writes nothing";
}

TEST(Progress, NothingOffATerminal) {
    gNow = 0;
    std::string screen;
    {
        tqProgress progress("prog", "reading", 10, false, FakeClock, &screen);
        for (int i = 0; i < 100000; ++i) {
            gNow += 0.001;
            progress.Update(static_cast<std::uint64_t>(i));
        }
        progress.Show(10);
    }
    EXPECT_EQ(screen, "");
}

TEST(Progress, WithoutATotalShowsTheSecondsAndClearsALongerLine) {
    gNow = 0;
    std::string screen;
    tqProgress progress("prog", "decoding", 0, true, FakeClock, &screen);
    gNow = 12;
    progress.Show(0);
    EXPECT_EQ(screen, "\rprog: decoding 12 s");
    gNow = 13;
    progress.Update(0); // counted, not shown: the clock is read every 4096 calls
    EXPECT_EQ(screen, "\rprog: decoding 12 s");
}

} // namespace

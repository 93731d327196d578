// The host's signal handler for the output's temporary file, in death tests:
// each case runs in a forked child (the "fast" style, so that it sees the
// fixture's directory) that the signal ends.
#include "app/TempFileCleanup.h"

#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct SignalCase {
    int number;
    const char* name;
};

constexpr SignalCase kSignals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};

class StandInTempFileCleanupTest : public ::testing::Test {
protected:
    // In the child: `temp` created and armed, as the writer does.
    static void CreateArmed(const std::string& temp) {
        const tqInterruptHold hold;
        tqtest::WriteBytes(temp, "partial");
        tqTempCleanupArm(temp.c_str());
    }

    tqtest::ScratchDir dir_;
};

} // namespace

TEST_F(StandInTempFileCleanupTest, SignalRemovesTheArmedFileAndEndsWithItsStatus) {
    for (const SignalCase& signal : kSignals) {
        SCOPED_TRACE(signal.name);
        const std::string temp = dir_.File(std::string(".out.") + signal.name + ".tmp");
        EXPECT_EXIT(
            {
                CreateArmed(temp);
                raise(signal.number);
                std::exit(0);
            },
            ::testing::KilledBySignal(signal.number), "");
        EXPECT_FALSE(tqtest::Exists(temp));
    }
}

TEST_F(StandInTempFileCleanupTest, SignalDuringAHoldWaitsForItsEnd) {
    const std::string temp = dir_.File(".out.held.tmp");
    const std::string renamed = dir_.File("out");
    // The rename completes under the hold; the signal then finds nothing of
    // ours, and the renamed file stays.
    EXPECT_EXIT(
        {
            CreateArmed(temp);
            {
                const tqInterruptHold hold;
                raise(SIGTERM);
                if (!tqtest::Exists(temp) || std::rename(temp.c_str(), renamed.c_str()) != 0) {
                    std::exit(3);
                }
                tqTempCleanupDisarm();
            }
            std::exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_FALSE(tqtest::Exists(temp));
    EXPECT_EQ(tqtest::ReadBytes(renamed), "partial");
}

TEST_F(StandInTempFileCleanupTest, IgnoredSignalStaysIgnored) {
    const std::string temp = dir_.File(".out.nohup.tmp");
    EXPECT_EXIT(
        {
            signal(SIGHUP, SIG_IGN); // as under nohup
            CreateArmed(temp);
            raise(SIGHUP);
            std::exit(7);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_TRUE(tqtest::Exists(temp));
}

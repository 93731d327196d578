// The host's test main: every test process talks through a window-system
// directory of its own, never the user's, where a viewer left open would
// receive the suite's notices. Host only; the suite is named StandIn*.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

TEST(StandInTestIsolation, TheWindowDirectoryIsPrivateToThisTestProcess) {
    const char* dir = std::getenv("TQ_WIN32_DIR");
    ASSERT_NE(dir, nullptr) << "the user's own directory would be used";
    const std::string user = "/tq-win32-" + std::to_string(::geteuid());
    EXPECT_EQ(std::string(dir).find(user), std::string::npos) << dir;
    struct stat st {};
    ASSERT_EQ(::stat(dir, &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

} // namespace

// main() of the host's test programs: GoogleTest's, run with a window-system
// directory (TQ_WIN32_DIR) of this process's own, made fresh and removed at
// the end. So no notice, window or posted message of a test reaches a viewer
// or monitor the user has open, nor the windows of tests running beside it.
// A test that points TQ_WIN32_DIR elsewhere puts this one back afterwards.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Set for the processes this one starts: a death test's child, which runs
// this main again, keeps its parent's directory instead of making one that
// its death would leave behind.
constexpr const char* kInherited = "TQ_TEST_WIN32_INHERITED";

// Socket paths are limited to about 100 bytes: a long TMPDIR is not used.
std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    if (tmp != nullptr && tmp[0] == '/' && std::strlen(tmp) < 48) {
        return tmp;
    }
    return "/tmp";
}

} // namespace

int main(int argc, char** argv) {
    std::string owned;
    const char* inherited = std::getenv(kInherited);
    if (inherited == nullptr || std::getenv("TQ_WIN32_DIR") == nullptr) {
        const std::string pattern = TempRoot() + "/tq-test-win32-XXXXXX";
        std::vector<char> path(pattern.begin(), pattern.end());
        path.push_back('\0');
        if (::mkdtemp(path.data()) == nullptr) { // mode 0700, as the stand-in requires
            std::perror("tq tests: cannot make a private window directory");
            return 1;
        }
        owned = path.data();
        ::setenv("TQ_WIN32_DIR", owned.c_str(), 1);
        ::setenv(kInherited, "1", 1);
    }
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    if (!owned.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(owned, ec);
    }
    return result;
}

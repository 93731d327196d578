// Messages between processes through the stand-in: a second process posts
// input to a window it found by name, as a test driver does to an
// application window.
#include "tests/support/Bytes.h"
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include "tests/support/StandInFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set by RunTarget after the fork, so the test process keeps -1.
int gReport = -1; // the child's pipe to the test

// Reports six chosen messages as text lines and hands every message on to the default procedure.
// Messages that merely come with creating or destroying a window are not reported, so the test can
// predict each line.
LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_MOUSEMOVE || message == WM_KEYDOWN || message == WM_LBUTTONDOWN ||
        message == WM_MOUSEWHEEL || message == WM_USER || message == WM_CLOSE) {
        char line[96];
        // The # flag writes no 0x before a zero, so WM_CLOSE appears as "0x10 0 0". The longest
        // line is 49 characters, so it fits, and n leaves the terminator out of the pipe.
        const int n = std::snprintf(line, sizeof line, "%#x %#llx %#llx\n", message,
                                    static_cast<unsigned long long>(wParam),
                                    static_cast<unsigned long long>(lParam));
        [[maybe_unused]] const ssize_t written = ::write(gReport, line, static_cast<size_t>(n));
    }
    // The default handling of WM_CLOSE destroys the window, which leads here. The quit message
    // then ends the loop in RunTarget with status 0.
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Runs in the child: one window, a non-blocking loop like an application's,
// until WM_CLOSE has destroyed the window (or ten seconds pass).
[[noreturn]] void RunTarget(int report) {
    gReport = report;
    HWND window = tqtest::OpenTestWindow("TQPostTarget", TargetProc, WS_POPUP, "Post target");
    if (window == nullptr) {
        ::_exit(2);
    }
    [[maybe_unused]] const ssize_t ready = ::write(report, "ready\n", 6);
    const DWORD start = GetTickCount();
    MSG msg{};
    for (;;) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                ::_exit(0);
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        } else if (GetTickCount() - start > 10000) {
            ::_exit(3);
        } else {
            ::usleep(1000);
        }
    }
}

class StandInCrossProcess : public ::testing::Test {
protected:
    void SetUp() override {
        tqtest::ResetStandIn();
        // The stand-in serves only a directory of the user's alone.
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
        tqtest::SetEnvironment("TQ_WIN32_DIR", dir.c_str());
    }
    void TearDown() override {
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
        tqtest::SetEnvironment("TQ_WIN32_DIR", nullptr);
    }

    // Starts the target and waits for its "ready" line.
    void StartTarget() {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        child = ::fork();
        ASSERT_GE(child, 0);
        // RunTarget does not return, so the child never goes on to run the rest of the test
        // program.
        if (child == 0) {
            ::close(fds[0]);
            RunTarget(fds[1]);
        }
        ::close(fds[1]);
        // This process has closed its copy of the write end by now. With that copy open, the pipe
        // would not end when the child exits, and ReadLine could only time out.
        from = fds[0];
        ASSERT_EQ(ReadLine(), "ready");
    }
    // Reads one byte at a time, so nothing after the newline is taken and no buffer has to be kept
    // between calls.
    std::string ReadLine() {
        std::string line;
        char c = 0;
        for (;;) {
            pollfd p{from, POLLIN, 0};
            // Waits up to five seconds for each byte. A timeout, an error and the end of the pipe
            // look alike to the caller: the partial line if there is one, otherwise "<eof>".
            if (::poll(&p, 1, 5000) <= 0 || ::read(from, &c, 1) != 1) {
                return line.empty() ? "<eof>" : line;
            }
            if (c == '\n') {
                return line;
            }
            line += c;
        }
    }
    // Waits until the child has ended, and answers -1 if a signal killed it.
    int ExitStatus() {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The process has been collected and its number may be used again, so TearDown must not
        // signal it.
        child = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    tqtest::ScratchDir scratch;
    const std::string dir = scratch.path();
    pid_t child = -1;
    int from = -1;
};

TEST_F(StandInCrossProcess, PostedInputArrivesInTheTargetsQueueInOrder) {
    StartTarget();
    HWND target = FindWindowA("TQPostTarget", nullptr);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(FindWindowA(nullptr, "post TARGET"), target) << "by title, any case";

    // The coordinates are packed as 16-bit words: -3 becomes 0xfffd in the low word and 7 goes in
    // the high word, which is the 0x7fffd read below.
    EXPECT_TRUE(PostMessageA(target, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-3, 7)));
    EXPECT_TRUE(PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 0x00010001));
    EXPECT_TRUE(PostMessageA(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 6)));
    // The wheel distance of -120 is 0xff88 in the high word, so 0xff880000 is expected, with no
    // sign bits carried into the upper half.
    EXPECT_TRUE(PostMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0));
    // All 64 bits of both parameters must survive the trip.
    EXPECT_TRUE(PostMessageA(target, WM_USER, 0xFFFFFFFFFFFFFFFFull, -1));
    SetLastError(0);
    // WM_COPYDATA carries a pointer that is only good during a send, so it cannot be posted. The
    // lines read below show nothing between WM_USER and WM_CLOSE.
    EXPECT_FALSE(PostMessageA(target, WM_COPYDATA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    EXPECT_TRUE(PostMessageA(target, WM_CLOSE, 0, 0));

    EXPECT_EQ(ReadLine(), "0x200 0x1 0x7fffd");
    EXPECT_EQ(ReadLine(), "0x100 0x1b 0x10001");
    EXPECT_EQ(ReadLine(), "0x201 0x1 0x60005");
    EXPECT_EQ(ReadLine(), "0x20a 0xff880000 0");
    EXPECT_EQ(ReadLine(), "0x400 0xffffffffffffffff 0xffffffffffffffff");
    EXPECT_EQ(ReadLine(), "0x10 0 0");
    EXPECT_EQ(ReadLine(), "<eof>");
    EXPECT_EQ(ExitStatus(), 0) << "WM_CLOSE destroyed the window and ended the loop";

    // ExitStatus has already waited for the child, so the handle now belongs to a process that is
    // certainly gone.
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(target, WM_USER, 0, 0)) << "the window is gone";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(FindWindowA("TQPostTarget", nullptr), nullptr);
}

TEST_F(StandInCrossProcess, ABurstOfPostsBeyondTheBacklogKeepsEveryMessageInOrder) {
    StartTarget();
    HWND target = FindWindowA("TQPostTarget", nullptr);
    ASSERT_NE(target, nullptr);
    constexpr int kPosts = 200; // far more than the listening socket's backlog of 16
    // Nothing is read until all posts are made. The reports wait in the pipe: at most 13 bytes
    // each, or 2600 in all, which it can hold without blocking the target.
    for (int i = 0; i < kPosts; ++i) {
        ASSERT_TRUE(PostMessageA(target, WM_USER, static_cast<WPARAM>(i), 0)) << i;
    }
    ASSERT_TRUE(PostMessageA(target, WM_CLOSE, 0, 0));
    for (int i = 0; i < kPosts; ++i) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "0x400 %#x 0", i);
        ASSERT_EQ(ReadLine(), i == 0 ? "0x400 0 0" : expected);
    }
    EXPECT_EQ(ReadLine(), "0x10 0 0");
    EXPECT_EQ(ExitStatus(), 0);
}

TEST_F(StandInCrossProcess, CopyDataIsSentAndAnsweredAcrossProcesses) {
    StartTarget();
    HWND target = FindWindowA("TQPostTarget", nullptr);
    ASSERT_NE(target, nullptr);
    char text[] = "hello";
    // sizeof counts the terminating zero, so 6 bytes are sent.
    COPYDATASTRUCT data{1, sizeof text, text};
    // Starts at a value the target does not answer, so the 0 below must have been written by the
    // call.
    DWORD_PTR result = 99;
    EXPECT_EQ(SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                                  SMTO_NORMAL, 2000, &result),
              1);
    EXPECT_EQ(result, 0u) << "the default procedure answers 0";
    // TargetProc does not report WM_COPYDATA, so the close is the first line after "ready".
    EXPECT_TRUE(PostMessageA(target, WM_CLOSE, 0, 0));
    EXPECT_EQ(ReadLine(), "0x10 0 0");
    EXPECT_EQ(ExitStatus(), 0);
}

} // namespace

namespace {

// Writes one posted-message frame to the socket of the only window published
// in `dir`, as a hostile or broken peer might: the stand-in's sender would
// refuse to post these.
bool PostRawFrame(const std::string& dir, UINT message, std::uint64_t wParam,
                  std::uint64_t lParam) {
    std::string socketPath;
    if (DIR* listing = ::opendir(dir.c_str())) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string name = entry->d_name;
            if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0) {
                socketPath = dir + "/" + name;
            }
        }
        ::closedir(listing);
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());
    std::vector<unsigned char> frame = {'T', 'Q', 'W', '1'};
    const auto put = [&frame](std::uint64_t value, int bytes) {
        tqtest::PutLE(frame, value, bytes);
    };
    put(message, 4);
    put(wParam, 8);
    put(lParam, 8);
    put(0, 4);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool sent =
        fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::write(fd, frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    if (fd >= 0) {
        ::close(fd);
    }
    return sent;
}

TEST_F(StandInCrossProcess, FramesCarryingPointersOrForeignTimerProceduresAreNotFollowed) {
    StartTarget();
    // lParam values that would be followed as a WINDOWPOS*, CREATESTRUCT* or
    // TIMERPROC: the target must drop or ignore them, not crash.
    constexpr std::uint64_t kBogus = 0x10;
    EXPECT_TRUE(PostRawFrame(dir, WM_WINDOWPOSCHANGED, 0, kBogus));
    EXPECT_TRUE(PostRawFrame(dir, WM_WINDOWPOSCHANGING, 0, kBogus));
    EXPECT_TRUE(PostRawFrame(dir, WM_GETMINMAXINFO, 0, kBogus));
    EXPECT_TRUE(PostRawFrame(dir, WM_NCCREATE, 0, kBogus));
    EXPECT_TRUE(PostRawFrame(dir, WM_TIMER, 1, kBogus));
    // TargetProc reports none of the five frames above, whatever becomes of them. This one does
    // give a line, so reading it shows that the target got past them and still handles messages.
    EXPECT_TRUE(PostRawFrame(dir, WM_USER, 1, 2));
    EXPECT_TRUE(PostRawFrame(dir, WM_CLOSE, 0, 0));
    EXPECT_EQ(ReadLine(), "0x400 0x1 0x2");
    EXPECT_EQ(ReadLine(), "0x10 0 0");
    EXPECT_EQ(ExitStatus(), 0) << "the target survived and closed";
}

} // namespace

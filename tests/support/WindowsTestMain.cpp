// main() of the test programs on Windows, in place of GoogleTest's.
// GoogleTest's Windows thread-local storage starts a watcher thread for each
// thread that uses it, and Wine 8 can crash in its own teardown when a
// process exits with another thread still alive: the run then ends in
// SIGSEGV after every test has passed (about one run in 150). So the tests
// run on a thread of their own, and main returns once the other threads,
// the watcher included, have ended.
#include "winapi/Win32.h"

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Long enough for a watcher to finish, short enough that a thread a test
// left running cannot hang the run: that thread only brings the crash back.
constexpr DWORD kThreadEndWaitMs = 5000;

void AwaitOtherThreads() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return;
    }
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != process || entry.th32ThreadID == self) {
            continue;
        }
        HANDLE thread = OpenThread(SYNCHRONIZE, FALSE, entry.th32ThreadID);
        if (thread != nullptr) {
            WaitForSingleObject(thread, kThreadEndWaitMs);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}

} // namespace

int main(int argc, char** argv) {
    int result = 1;
    std::thread tests([&] {
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    });
    tests.join();
    AwaitOtherThreads();
    return result;
}

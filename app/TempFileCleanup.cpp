#include "app/TempFileCleanup.h"

#include "winapi/Win32.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// POSIX signals where the C library has them; msvcrt's signal() knows
// neither SIGHUP nor sigaction, and Windows interrupts through the console.
#if defined(SIGHUP) && defined(SA_RESTART)
#define TQ_POSIX_SIGNALS 1
#endif

namespace {

// The longest path the host's system calls take (PATH_MAX), above MAX_PATH.
constexpr std::size_t kMaxName = 4096;
// How often the console handler looks whether the writer has closed the file.
constexpr DWORD kClosePollMs = 10;

// Read by the signal handler, so written only while signals are blocked.
char g_name[kMaxName];
volatile sig_atomic_t g_armed = 0;

// The console handler runs on a thread of its own: these are shared with
// it under g_lock.
CRITICAL_SECTION g_lock;
bool g_open = false;
bool g_interrupted = false;
bool g_installed = false;

#if TQ_POSIX_SIGNALS
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
sigset_t g_heldMask;
sigset_t g_savedMask;
int g_holdDepth = 0;

extern "C" void OnSignal(int number) {
    // Only async-signal-safe calls: unlink of the name prepared in advance,
    // then the signal again with its default action, so the exit status is
    // the one it would have been.
    if (g_armed != 0) {
        ::unlink(g_name);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(number, &standard, nullptr);
    sigset_t self;
    sigemptyset(&self);
    sigaddset(&self, number);
    raise(number);
    sigprocmask(SIG_UNBLOCK, &self, nullptr);
}
#endif

BOOL WINAPI OnConsoleEvent(DWORD event) {
    return tqTempCleanupConsoleEvent(event) ? TRUE : FALSE;
}

// The interruption's handler ends the process; this thread must do nothing
// more meanwhile.
[[noreturn]] void WaitForTheEnd() {
    for (;;) {
        Sleep(INFINITE);
    }
}

} // namespace

void tqTempCleanupInstall() {
    if (g_installed) {
        return;
    }
    g_installed = true;
    InitializeCriticalSection(&g_lock);
#if TQ_POSIX_SIGNALS
    sigemptyset(&g_heldMask);
    for (const int signal : kSignals) {
        sigaddset(&g_heldMask, signal);
    }
    for (const int signal : kSignals) {
        struct sigaction previous {};
        if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler != SIG_DFL ||
            (previous.sa_flags & SA_SIGINFO) != 0) {
            continue; // ignored (nohup) or someone else's: left as it is
        }
        struct sigaction ours {};
        ours.sa_handler = OnSignal;
        ours.sa_mask = g_heldMask; // one handler at a time
        sigaction(signal, &ours, nullptr);
    }
#endif
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

tqInterruptHold::tqInterruptHold() {
    tqTempCleanupInstall();
#if TQ_POSIX_SIGNALS
    sigset_t saved;
    sigprocmask(SIG_BLOCK, &g_heldMask, &saved);
    if (g_holdDepth++ == 0) {
        g_savedMask = saved;
    }
#endif
    EnterCriticalSection(&g_lock);
    if (g_interrupted) {
        LeaveCriticalSection(&g_lock);
        WaitForTheEnd();
    }
}

tqInterruptHold::~tqInterruptHold() {
    LeaveCriticalSection(&g_lock);
#if TQ_POSIX_SIGNALS
    if (--g_holdDepth == 0) {
        // A signal that came meanwhile is delivered here.
        sigprocmask(SIG_SETMASK, &g_savedMask, nullptr);
    }
#endif
}

bool tqTempCleanupArm(const char* name) {
    const std::size_t length = std::strlen(name);
    if (length >= kMaxName) {
        return false;
    }
    std::memcpy(g_name, name, length + 1);
    g_open = true;
    g_armed = 1;
    return true;
}

void tqTempCleanupClosed() {
    EnterCriticalSection(&g_lock);
    g_open = false;
    const bool interrupted = g_interrupted;
    LeaveCriticalSection(&g_lock);
    if (interrupted) {
        WaitForTheEnd();
    }
}

void tqTempCleanupDisarm() {
    g_armed = 0;
    g_open = false;
}

bool tqTempCleanupConsoleEvent(unsigned long event) {
    if ((event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) ||
        !g_installed) {
        return false;
    }
    EnterCriticalSection(&g_lock);
    g_interrupted = true;
    // Windows removes no file that is still open: the writer closes it at
    // the end of its one write and then waits here for the end.
    while (g_armed != 0 && g_open) {
        LeaveCriticalSection(&g_lock);
        Sleep(kClosePollMs);
        EnterCriticalSection(&g_lock);
    }
    if (g_armed != 0) {
        std::remove(g_name);
        g_armed = 0;
    }
    LeaveCriticalSection(&g_lock);
    return false;
}

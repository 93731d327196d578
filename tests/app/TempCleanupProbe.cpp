// tq_temp_cleanup_probe MODE FILE: arms FILE as the output's temporary file
// the way the writer does and lets an interruption find it; run by
// TempCleanupEndToEnd.sh, which checks the exit status and whether FILE is
// left. Modes:
//   write MS     FILE open for MS ms, as during a write, or until a console
//                event comes; "armed" on stdout once an interruption from
//                outside may come
//   plain MS     no cleanup at all: the status an interruption gives alone
//   open EVENT   the console handler gets EVENT while FILE is open
//   closed EVENT ... once FILE is closed
//   idle EVENT   ... with nothing armed (FILE is left alone)
// A handler that answers false ends the probe with status 42, in place of
// the default handler that would end the process on Windows.
#include "app/TempFileCleanup.h"

#include "winapi/Win32.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr int kUsage = 2;
constexpr int kNotInterrupted = 3;
constexpr int kRemovedWhileOpen = 4;
constexpr int kHandlerDeclined = 42;
constexpr int kHandlerTookIt = 43;
constexpr DWORD kOpenMs = 300;

bool Exists(const char* name) {
    std::FILE* f = std::fopen(name, "rb");
    if (f != nullptr) {
        std::fclose(f);
    }
    return f != nullptr;
}

std::FILE* CreateArmed(const char* name) {
    const tqInterruptHold hold;
    std::FILE* f = std::fopen(name, "wb");
    if (f != nullptr) {
        tqTempCleanupArm(name);
    }
    return f;
}

std::atomic<bool> g_closed{true};

// Installed after the writer's handler, so called before it: a write that
// an interruption has reached ends at once, as the writer's one write would.
std::atomic<bool> g_eventCame{false};

BOOL WINAPI NoteTheEvent(DWORD) {
    g_eventCame = true;
    return FALSE;
}

// Delivers `event` as Windows does, on a thread of its own.
void Deliver(unsigned long event) {
    std::thread([event] {
        const bool took = tqTempCleanupConsoleEvent(event);
        // Windows would refuse to remove an open file; the host must behave
        // the same, so a handler that is done before the close is wrong.
        if (!g_closed) {
            std::_Exit(kRemovedWhileOpen);
        }
        std::_Exit(took ? kHandlerTookIt : kHandlerDeclined);
    }).detach();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: tq_temp_cleanup_probe MODE ARG FILE\n");
        return kUsage;
    }
    const char* mode = argv[1];
    const unsigned long arg = std::strtoul(argv[2], nullptr, 10);
    const char* name = argv[3];

    if (std::strcmp(mode, "write") == 0 || std::strcmp(mode, "plain") == 0) {
        std::FILE* f = std::strcmp(mode, "write") == 0 ? CreateArmed(name) : std::fopen(name, "wb");
        if (f == nullptr) {
            return kUsage;
        }
        if (std::strcmp(mode, "write") == 0) {
            SetConsoleCtrlHandler(NoteTheEvent, TRUE);
        }
        std::printf("armed\n");
        std::fflush(stdout);
        for (unsigned long waited = 0; waited < arg && !g_eventCame; waited += 10) {
            std::fputc('x', f);
            Sleep(10);
        }
        std::fclose(f);
        tqTempCleanupClosed();
        // The writer's handler may not have begun yet: it ends the process.
        while (g_eventCame) {
            Sleep(INFINITE);
        }
        return kNotInterrupted;
    }

    if (std::strcmp(mode, "idle") == 0) {
        std::FILE* f = std::fopen(name, "wb");
        if (f == nullptr) {
            return kUsage;
        }
        std::fclose(f);
        tqTempCleanupInstall();
        Deliver(arg);
        Sleep(INFINITE);
    }

    const bool open = std::strcmp(mode, "open") == 0;
    if (!open && std::strcmp(mode, "closed") != 0) {
        return kUsage;
    }
    std::FILE* f = CreateArmed(name);
    if (f == nullptr) {
        return kUsage;
    }
    if (!open) {
        std::fclose(f);
        tqTempCleanupClosed();
    }
    g_closed = !open;
    Deliver(arg);
    if (open) {
        Sleep(kOpenMs);
        if (!Exists(name)) {
            return kRemovedWhileOpen;
        }
        g_closed = true;
        std::fclose(f);
        tqTempCleanupClosed(); // the handler ends the probe from here on
    }
    Sleep(INFINITE);
}

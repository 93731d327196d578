// The host's side of the start-up probe: marks in the stand-in's call log,
// srand seen through an interposed definition, and the check of the log.
#include "tests/startup/StartupProbe.h"

#include "winapi/StandInTest.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Static storage without construction: usable from the first probe on.
bool recording = false;
int seedCount = 0;
std::uint32_t seedValues[8];

// Appends one line to the stand-in's log the way it writes its own: one
// write on an O_APPEND descriptor, so the lines stay in call order.
void AppendLine(const std::string& line) {
    static int fd = -2;
    if (fd == -2) {
        const char* path = std::getenv("TQ_WIN32_CALL_LOG");
        fd =
            path != nullptr && *path != '\0' ? open(path, O_WRONLY | O_APPEND | O_CREAT, 0600) : -1;
    }
    if (fd >= 0) {
        const std::string text = line + "\n";
        (void)!write(fd, text.data(), text.size());
    }
}

} // namespace

// The framework calls the C library's srand; this definition comes first
// at link time, notes the seed and hands it on.
extern "C" void srand(unsigned int seed) noexcept {
    using Srand = void (*)(unsigned int);
    static const auto real = reinterpret_cast<Srand>(dlsym(RTLD_NEXT, "srand"));
    if (recording) {
        if (seedCount < 8) {
            seedValues[seedCount] = seed;
        }
        ++seedCount;
        AppendLine("#srand " + std::to_string(seed));
    }
    real(seed);
}

namespace probe {

void Mark(const char* text) {
    AppendLine(text);
}

bool ComInitialised() {
    return tq::standin::ComInitCount() > 0;
}

std::uint64_t ThreadAffinity() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) {
        return 0;
    }
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 64; ++i) {
        if (CPU_ISSET(i, &set)) {
            mask |= std::uint64_t{1} << i;
        }
    }
    return mask;
}

std::uint32_t Milliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                                      static_cast<std::uint64_t>(now.tv_nsec) / 1000000u);
}

void RecordSeeds(bool on) {
    recording = on;
}

int Seeds(std::uint32_t* out, int max) {
    for (int i = 0; i < seedCount && i < max && i < 8; ++i) {
        out[i] = seedValues[i];
    }
    return seedCount;
}

// [SECTION] the call log
namespace {

struct Log {
    std::vector<std::string> lines;
    std::size_t at = 0;
    int errors = 0;

    // Function name of a line: up to '(' (marks are whole lines).
    static std::string NameOf(const std::string& line) {
        const std::size_t paren = line.find('(');
        return paren == std::string::npos ? line : line.substr(0, paren);
    }

    void Fail(const std::string& what) {
        ++errors;
        std::fprintf(stderr, "call log: line %zu: %s (found: %s)\n", at + 1, what.c_str(),
                     at < lines.size() ? lines[at].c_str() : "end of log");
    }

    // The next line is exactly `line`.
    void Expect(const std::string& line) {
        if (at < lines.size() && lines[at] == line) {
            ++at;
        } else {
            Fail("expected " + line);
        }
    }

    // The next line calls `name`; its whole text is returned.
    std::string ExpectCall(const std::string& name) {
        if (at < lines.size() && NameOf(lines[at]) == name) {
            return lines[at++];
        }
        Fail("expected a call of " + name);
        return "";
    }

    // A srand mark; its seed is not compared here (the probes do that).
    void ExpectSeed() {
        if (at < lines.size() && lines[at].rfind("#srand ", 0) == 0) {
            ++at;
        } else {
            Fail("expected srand");
        }
    }

    // One or more calls of `name` in a row.
    void ExpectRun(const std::string& name) {
        ExpectCall(name);
        while (at < lines.size() && NameOf(lines[at]) == name) {
            ++at;
        }
    }
};

// The argument text between the parentheses.
std::string Arguments(const std::string& call) {
    const std::size_t open = call.find('(');
    const std::size_t close = call.rfind(')');
    return open == std::string::npos || close == std::string::npos
               ? ""
               : call.substr(open + 1, close - open - 1);
}

} // namespace

int CheckCallLog(const char* path, std::uint64_t affinity) {
    Log log;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        log.lines.push_back(line);
    }
    if (log.lines.empty()) {
        std::fprintf(stderr, "call log: %s is empty or missing\n", path);
        return 1;
    }

    // Nothing opens a window, shows a message box or sends a notice.
    for (const std::string& line : log.lines) {
        for (const char* banned :
             {"CreateWindowExA", "RegisterClassExA", "MessageBoxA", "FindWindowA", "SendMessageA",
              "SendMessageTimeoutA", "ShowWindow", "ChangeDisplaySettingsA"}) {
            if (Log::NameOf(line) == banned) {
                std::fprintf(stderr, "call log: unexpected %s\n", line.c_str());
                ++log.errors;
            }
        }
    }

    log.Expect("#after 0");
    // Step 1: the two locks, then the window object: COM and the arrow
    // cursor; then the calendar-time seed.
    const std::string fileLock = Arguments(log.ExpectCall("InitializeCriticalSection"));
    const std::string spareLock = Arguments(log.ExpectCall("InitializeCriticalSection"));
    log.Expect("CoInitialize(null)");
    log.Expect("LoadCursorA(null, #32512)");
    log.ExpectSeed();
    log.Expect("#after 1");
    log.Expect("#after 2");
    // Step 3: system information and the clock measured on timeGetTime.
    log.ExpectCall("GetSystemInfo");
    log.ExpectRun("timeGetTime");
    log.Expect("#after 3");
    // Step 4: the tick-count seed, then the counter read on processor 0.
    log.Expect("GetTickCount()");
    log.ExpectSeed();
    log.ExpectCall("GetCurrentThread");
    const std::string pin = log.ExpectCall("SetThreadAffinityMask");
    if (Arguments(pin).find(", 0x1") == std::string::npos) {
        log.Fail("the thread is pinned with mask 1, not " + pin);
    }
    log.ExpectCall("QueryPerformanceFrequency");
    log.ExpectCall("QueryPerformanceCounter");
    char restored[64];
    std::snprintf(restored, sizeof restored, ", 0x%llx", static_cast<unsigned long long>(affinity));
    const std::string restore = log.ExpectCall("SetThreadAffinityMask");
    if (Arguments(restore).find(restored) == std::string::npos) {
        log.Fail(std::string("the previous mask") + restored + " is restored, not " + restore);
    }
    const std::string pinned = Arguments(pin);
    if (pinned.substr(0, pinned.find(',')) != Arguments(restore).substr(0, pinned.find(','))) {
        log.Fail("the same thread is pinned and restored: " + pin + ", " + restore);
    }
    log.Expect("#after 4");
    // Steps 5 to 11 make no platform call, nor does main.
    for (int step = 5; step <= 11; ++step) {
        log.Expect("#after " + std::to_string(step));
    }
    log.Expect("#main");
    // Exit: every teardown in reverse, none with a platform call until the
    // singleton's: its window object releases COM, then the locks go.
    for (int step = 11; step >= 1; --step) {
        log.Expect("#exit " + std::to_string(step));
    }
    log.Expect("CoUninitialize()");
    log.Expect("DeleteCriticalSection(" + spareLock + ")");
    log.Expect("DeleteCriticalSection(" + fileLock + ")");
    log.Expect("#exit 0");
    if (log.at < log.lines.size()) {
        log.Fail("nothing after the last exit action");
    }
    if (log.errors == 0) {
        std::printf("call log: %zu lines in start-up and exit order\n", log.lines.size());
    }
    return log.errors == 0 ? 0 : 1;
}

} // namespace probe

// [SECTION] The function table
// [SECTION] Log file and recording
// [SECTION] Forced failures
#include "winapi/WinTrace.h"

#include "winapi/StandInTest.h"
#include "winapi/WinKernel.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// [SECTION] The function table

// Every traced stand-in function; those that cannot fail in Win32 cannot be
// made to fail either.
struct Known {
    const char* name;
    // Consulted by FailCall only. Call never looks at this table, so a function without an entry
    // is still logged and recorded.
    bool canFail;
};
constexpr Known kFunctions[] = {
    {"AdjustWindowRectEx", true},
    {"ChangeDisplaySettingsA", true},
    {"ClipCursor", true},
    {"CoInitialize", true},
    {"CoUninitialize", false},
    {"CreateWindowExA", true},
    {"DefWindowProcA", false},
    {"DeleteCriticalSection", false},
    {"DestroyCursor", true},
    {"DestroyWindow", true},
    {"DispatchMessageA", false},
    {"EnterCriticalSection", false},
    {"EnumDisplaySettingsA", true},
    {"FindWindowA", true},
    {"GetActiveWindow", false},
    {"GetClassInfoExA", true},
    {"GetClientRect", true},
    {"GetClipCursor", true},
    {"GetCurrentThread", false},
    {"GetCursor", false},
    {"GetDC", true},
    {"GetDesktopWindow", false},
    {"GetDeviceCaps", true},
    {"GetFocus", false},
    {"GetForegroundWindow", false},
    {"GetMessageA", true},
    {"GetModuleHandleA", true},
    {"GetParent", false},
    {"GetSystemInfo", false},
    {"GetSystemMetrics", true},
    {"GetTickCount", false},
    {"GetWindowLongA", true},
    {"GetWindowRect", true},
    {"GetWindowTextA", false},
    {"InitializeCriticalSection", false},
    {"IsWindow", false},
    {"IsWindowVisible", false},
    {"KillTimer", true},
    {"LeaveCriticalSection", false},
    {"LoadCursorA", true},
    {"LoadCursorFromFileA", true},
    {"LoadIconA", true},
    {"MessageBoxA", true},
    {"MoveFileExA", true},
    {"PeekMessageA", true},
    {"PostMessageA", true},
    {"PostQuitMessage", false},
    {"QueryPerformanceCounter", true},
    {"QueryPerformanceFrequency", true},
    {"RegisterClassExA", true},
    {"ReleaseDC", true},
    {"SendMessageA", false},
    {"SendMessageTimeoutA", true},
    {"SetActiveWindow", true},
    {"SetConsoleCtrlHandler", true},
    {"SetCursor", true},
    {"SetFocus", true},
    {"SetForegroundWindow", true},
    {"SetThreadAffinityMask", true},
    {"SetTimer", true},
    {"SetWindowLongA", true},
    {"SetWindowPos", true},
    {"ShowCursor", false},
    {"ShowWindow", true},
    {"Sleep", false},
    {"TranslateMessage", true},
    {"UnregisterClassA", true},
    {"UpdateWindow", true},
    {"timeGetTime", false},
};

// Expects a non-null name; FailCall tests for null first. Returns null for an unknown name, and
// "sleep" does not find "Sleep".
const Known* Find(const char* name) {
    for (const Known& k : kFunctions) {
        if (std::strcmp(k.name, name) == 0) {
            return &k;
        }
    }
    return nullptr;
}

// [SECTION] Log file and recording

// Everything here is reached from before main to the last exit action, so
// nothing has a destructor: the state lives in leaked heap objects and the
// log is a bare descriptor, written line by line without buffering.
std::mutex gMutex;
// Changed under gMutex but atomic, so that Call can test it without taking the lock.
std::atomic<bool> gRecording{false};
// Sum of the remaining counts in gFailures. Whoever changes a count must adjust this under the
// same lock, or Call either misses forced failures or keeps leaving its fast path for nothing.
std::atomic<int> gPendingFailures{0};
// Null until the first StartRecording, then kept for the life of the process; guarded by gMutex.
std::vector<tq::standin::CallRecord>* gRecords = nullptr;

// One entry per function name. An entry whose count has run down to 0 stays and is reused by the
// next FailCall; code 0 stands for the caller's default error.
struct Failure {
    std::string name;
    int count;
    DWORD code;
};
std::vector<Failure>* gFailures = nullptr;
// Written only when a call is forced to fail and not cleared by later successful calls, so it is
// meaningful right after Call has returned true on this thread.
thread_local DWORD tForcedCode = 0;

int LogFd() {
    // Initialised once, by the first traced call; later changes to the environment variable have
    // no effect. A failed open also leaves -1, which simply means no log.
    static const int fd = [] {
        const char* path = std::getenv("TQ_WIN32_CALL_LOG");
        if (path == nullptr || *path == '\0') {
            return -1;
        }
        // O_APPEND puts each line at the current end even when several processes share the file,
        // and O_CLOEXEC keeps the descriptor out of programs started by exec.
        return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    }();
    return fd;
}

// The caller must hold gMutex. Uses up one forced failure: after FailCall("GetDC", 2, 0) the first
// two GetDC calls get true and the third gets false. On false, code is left untouched.
bool TakeFailure(const char* name, DWORD* code) {
    if (gPendingFailures.load(std::memory_order_relaxed) == 0 || gFailures == nullptr) {
        return false;
    }
    for (Failure& f : *gFailures) {
        if (f.count > 0 && f.name == name) {
            --f.count;
            gPendingFailures.fetch_sub(1, std::memory_order_relaxed);
            *code = f.code;
            return true;
        }
    }
    return false;
}

} // namespace

namespace winapi::trace {

bool Call(const char* name, DWORD defaultError, const char* format, ...) {
    const int fd = LogFd();
    const bool recording = gRecording.load(std::memory_order_relaxed);
    const bool failing = gPendingFailures.load(std::memory_order_relaxed) != 0;
    // Skips formatting and locking when there is no log, recording or pending failure. The flags
    // are read without the lock, so TakeFailure checks again once it is held.
    if (fd < 0 && !recording && !failing) {
        return false;
    }
    char arguments[768];
    va_list args;
    va_start(args, format);
    std::vsnprintf(arguments, sizeof arguments, format, args);
    va_end(args);

    // One lock spans the failure decision, the log line and the record, so the log and the
    // recording show this process's calls in the same order.
    std::lock_guard<std::mutex> lock(gMutex);
    DWORD code = 0;
    const bool fail = failing && TakeFailure(name, &code);
    if (fd >= 0) {
        char line[1024];
        const int n = std::snprintf(line, sizeof line, "%s(%s)%s\n", name, arguments,
                                    fail ? " -> forced failure" : "");
        if (n > 0) {
            // snprintf returns the length the full text would have had, not what it stored. For n
            // = 1100 only 1023 characters are in the buffer, so the length is clamped to that.
            const auto length = static_cast<std::size_t>(n) < sizeof line
                                    ? static_cast<std::size_t>(n)
                                    : sizeof line - 1;
            // A cut line has lost its newline, so its last character is replaced by one. A line of
            // exactly 1023 characters already ends in a newline and is unchanged.
            if (length == sizeof line - 1) {
                line[length - 1] = '\n';
            }
            // A short write of a log line is not worth failing the call over.
            [[maybe_unused]] const ssize_t written = ::write(fd, line, length);
        }
    }
    if (recording && gRecords != nullptr) {
        gRecords->push_back({name, arguments, fail});
    }
    if (fail) {
        tForcedCode = code;
        // A code of 5 from the test wins over defaultError, while 0 selects defaultError.
        // tForcedCode keeps the raw 0, so ForcedCode callers can tell that none was given.
        SetLastError(code != 0 ? code : defaultError);
    }
    return fail;
}

DWORD ForcedCode() {
    return tForcedCode;
}

std::string Text(const char* s) {
    if (s == nullptr) {
        return "null";
    }
    // Must come before any read through s, because such a value is a number and not an address.
    // Null would pass this test too, hence the earlier check.
    if (IS_INTRESOURCE(s)) {
        char number[24];
        std::snprintf(number, sizeof number, "#%llu",
                      static_cast<unsigned long long>(reinterpret_cast<ULONG_PTR>(s)));
        return number;
    }
    std::string quoted = "\"";
    // The opening quote counts towards the 200, so at most 199 characters of s are kept and the
    // result is at most 201 long.
    for (const char* p = s; *p != '\0' && quoted.size() < 200; ++p) {
        // A newline becomes a space so that one call stays one log line.
        quoted += *p == '\n' ? ' ' : *p;
    }
    quoted += '"';
    return quoted;
}

std::string Handle(const void* h) {
    if (h == nullptr) {
        return "null";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%#llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(h)));
    return text;
}

std::string Message(UINT message) {
    char text[16];
    // WM_COPYDATA gives "0x4a", but 0 gives plain "0", since the # flag adds no prefix to zero.
    std::snprintf(text, sizeof text, "%#x", message);
    return text;
}

} // namespace winapi::trace

namespace tq::standin {

std::string CallRecord::Text() const {
    return function + "(" + arguments + ")";
}

void StartRecording() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gRecords == nullptr) {
        gRecords = new std::vector<CallRecord>();
    }
    // Starting again during a recording discards what was gathered so far.
    gRecords->clear();
    gRecording = true;
}

std::vector<CallRecord> StopRecording() {
    std::lock_guard<std::mutex> lock(gMutex);
    gRecording = false;
    std::vector<CallRecord> out;
    if (gRecords != nullptr) {
        // Hands the records to the caller and leaves the shared vector empty but allocated.
        // Without an earlier StartRecording the result is empty.
        out.swap(*gRecords);
    }
    return out;
}

std::vector<std::string> Names(const std::vector<CallRecord>& records) {
    std::vector<std::string> names;
    names.reserve(records.size());
    for (const CallRecord& r : records) {
        names.push_back(r.function);
    }
    return names;
}

// [SECTION] Forced failures

bool FailCall(const char* function, int count, DWORD error) {
    const Known* known = function != nullptr ? Find(function) : nullptr;
    // A negative count would upset the sum in gPendingFailures. A refused request leaves any
    // earlier setting for the function in place.
    if (known == nullptr || !known->canFail || count < 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFailures == nullptr) {
        gFailures = new std::vector<Failure>();
    }
    for (Failure& f : *gFailures) {
        if (f.name == function) {
            // A new request replaces the old one instead of adding to it: with 1 failure left,
            // asking for 2 makes the total 1 - 1 + 2 = 2. A count of 0 cancels the function's
            // failures.
            gPendingFailures.fetch_sub(f.count);
            f.count = count;
            f.code = error;
            gPendingFailures.fetch_add(count);
            return true;
        }
    }
    gFailures->push_back({function, count, error});
    gPendingFailures.fetch_add(count);
    return true;
}

void ResetFailures() {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gFailures != nullptr) {
        gFailures->clear();
    }
    // Reset together with the list, so that Call can return to its fast path. Codes already stored
    // in tForcedCode remain.
    gPendingFailures = 0;
}

} // namespace tq::standin

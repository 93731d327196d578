/*
 * Reports coded notices to a viewer window and to an optional hook. tqDebugPrint formats into a
 * record on its own stack, sends it through tqSendCopyData and then hands the same record to the
 * hook. tqFormat stands apart, with a static buffer of its own.
 */
#include "core/Debug.h"

#include "engine/IFace.h"
#include "winapi/Win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kViewer = "TQDebugWin";
constexpr UINT kSendBoundMs = 1000;

char gFormatBuffer[4096];

HWND FindViewer(const char* target) {
    HWND window = FindWindowA(target, nullptr);
    if (window == nullptr) {
        window = FindWindowA(nullptr, target);
    }
    return window;
}

} // namespace

tqDebugHookFn tqDebugHook = nullptr;

const char* tqFormat(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const int n = std::vsnprintf(gFormatBuffer, sizeof gFormatBuffer, fmt, args);
    va_end(args);
    if (n < 0) {
        gFormatBuffer[0] = '\0';
    }
    return gFormatBuffer;
}

void tqDebugPrint(int code, const char* fmt, ...) {
    if (fmt == nullptr || *fmt == '\0') {
        return;
    }
    if (FindViewer(kViewer) == nullptr && tqDebugHook == nullptr) {
        return;
    }

    tqDebugRecord record;
    record.code = code;
    va_list args;
    va_start(args, fmt);
    // Longer text is cut at 4090 characters while n gives the uncut length, so strlen below
    // measures what was kept.
    const int n = std::vsnprintf(record.text, tqDebugRecord::kTextMax + 1, fmt, args);
    va_end(args);
    if (n < 0) {
        record.text[0] = '\0';
    }
    const std::size_t length = std::strlen(record.text);

    // The 5 is four code bytes plus the terminator: "abc" sends 3 + 5 = 8 bytes, the longest text
    // 4090 + 5 = 4095.
    tqSendCopyData(kViewer, 0, &record, static_cast<unsigned long>(length + 5));
    if (tqDebugHook != nullptr) {
        tqDebugHook(&record);
    }
}

void tqSendCopyData(const char* target, unsigned long tag, const void* block, unsigned long size) {
    // Looked up afresh, so a viewer that closed after tqDebugPrint's check is skipped and the hook
    // still runs.
    HWND viewer = FindViewer(target);
    if (viewer == nullptr) {
        return;
    }
    COPYDATASTRUCT data;
    data.dwData = static_cast<ULONG_PTR>(tag);
    data.cbData = static_cast<DWORD>(size);
    data.lpData = const_cast<void*>(block);
    // The application window's handle travels as wParam: null while no
    // window exists, as always in the encoder. The wait is bounded: a hung
    // viewer must not hang the program that reports.
    const auto sender = reinterpret_cast<WPARAM>(g_tqIFace.app.window);
    DWORD_PTR result = 0;
    SendMessageTimeoutA(viewer, WM_COPYDATA, sender, reinterpret_cast<LPARAM>(&data),
                        SMTO_ABORTIFHUNG, kSendBoundMs, &result);
}

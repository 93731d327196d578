/*
 * Registers classes and creates windows for the running program's module, and logs the messages of
 * those whose procedure is RecordingProc. That procedure appends each message to the one object
 * Recorder() returns, then takes its answer from the same object. A test must therefore set the
 * answers before it creates the window: WM_NCCREATE and WM_CREATE arrive while CreateWindowExA is
 * still running. DisplayMode and CursorFileBytes stand apart from this and only build data.
 */
#include "tests/support/TestWindows.h"

#include "tests/support/Bytes.h"

namespace tqtest {

ATOM RegisterWindowClass(const char* name, WNDPROC proc, UINT style) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = name;
    return RegisterClassExA(&wc);
}

HWND CreateTestWindow(const char* className, DWORD style, const char* title, WindowPlace place,
                      DWORD exStyle, HWND parent) {
    return CreateWindowExA(exStyle, className, title, style, place.x, place.y, place.width,
                           place.height, parent, nullptr, GetModuleHandleA(nullptr), nullptr);
}

HWND OpenTestWindow(const char* className, WNDPROC proc, DWORD style, const char* title) {
    // Registration comes first because CreateWindowExA finds the class by name. If it fails, as
    // for a name already registered, no window is tried and the result is null.
    return RegisterWindowClass(className, proc) != 0 ? CreateTestWindow(className, style, title)
                                                     : nullptr;
}

MessageRecorder& Recorder() {
    static MessageRecorder recorder;
    return recorder;
}

std::vector<UINT> MessageRecorder::Messages(HWND window) const {
    std::vector<UINT> out;
    for (const Received& r : received) {
        if (r.window == window) {
            out.push_back(r.message);
        }
    }
    return out;
}

bool MessageRecorder::Has(const std::vector<UINT>& messages, UINT message) {
    for (UINT m : messages) {
        if (m == message) {
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageRecorder& r = Recorder();
    // Recorded before anything is answered: DestroyWindow and DefWindowProcA can send further
    // messages that re-enter this procedure, and those must be listed after the one that caused
    // them.
    r.received.push_back({window, message, wParam, lParam});
    // Comes before the creation answers, so a window told to destroy itself on WM_CREATE does that
    // and createAnswer goes unused.
    if (r.destroyOn != WM_NULL && message == r.destroyOn) {
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_NCCREATE) {
        // FALSE here makes CreateWindowExA fail, as does -1 for WM_CREATE below; tests use the two
        // answers to refuse a window.
        return r.ncCreateAnswer;
    }
    if (message == WM_CREATE) {
        return r.createAnswer;
    }
    // Only the low word is the activation state; the high word tells whether the window is
    // minimized.
    if (message == WM_ACTIVATE && r.reactivate && LOWORD(wParam) == WA_INACTIVE) {
        SetActiveWindow(window);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

DEVMODEA DisplayMode(DWORD width, DWORD height, DWORD bits) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    mode.dmBitsPerPel = bits;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    return mode;
}

std::string CursorFileBytes(unsigned type, unsigned offset, std::size_t dropped) {
    std::string bytes;
    auto put16 = [&](unsigned v) { PutU16(bytes, v); };
    auto put32 = [&](unsigned v) { PutU32(bytes, v); };
    // Header, two palette entries and two masks: 304 bytes. A mask row of 32 one-bit pixels takes
    // 4 bytes, so 32 rows make 128.
    const unsigned imageSize = 40 + 8 + 128 + 128;
    put16(0), put16(type), put16(1); // reserved, type (2: cursor), one image
    bytes += static_cast<char>(32), bytes += static_cast<char>(32), bytes += '\0', bytes += '\0';
    // The default offset 22 is the 6-byte ICONDIR plus this 16-byte entry. Another value changes
    // only the recorded number; the image still follows directly.
    put16(3), put16(4), put32(imageSize), put32(offset); // hot spot, size, offset
    put32(40), put32(32), put32(64), put16(1), put16(1), put32(0), put32(256);
    put32(0), put32(0), put32(2), put32(0); // BITMAPINFOHEADER, height doubled
    put32(0x000000), put32(0xFFFFFF);       // palette
    bytes.append(128, '\0');                // XOR mask
    bytes.append(128, '\xFF');              // AND mask: transparent
    // The entry still records 304 image bytes after the cut. `dropped` must not exceed the 326
    // bytes built, or the unsigned difference wraps and resize throws.
    bytes.resize(bytes.size() - dropped);
    return bytes;
}

} // namespace tqtest

// [SECTION] Display modes
// [SECTION] Metrics and frames
// [SECTION] Device contexts
#include "winapi/WinDisplay.h"

#include "winapi/StandInTest.h"
#include "winapi/WinInternal.h"
#include "winapi/WinKernel.h"
#include "winapi/WinTrace.h"
#include "winapi/WinWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

struct HDC__ {
    HWND window; // null for the screen
    bool kept;   // a CS_OWNDC / CS_CLASSDC window's own context
};

namespace {

using winapi::trace::Call;
using winapi::trace::Handle;

// [SECTION] Display modes

struct Mode {
    int width;
    int height;
    int bits;
    int hertz;
};

// The modes of Wine's null display driver, in its order, so that tests see
// the same screen on both targets.
constexpr Mode kModes[] = {
    {640, 480, 32, 60}, {800, 600, 32, 60}, {1024, 768, 32, 60},
    {640, 480, 16, 60}, {800, 600, 16, 60}, {1024, 768, 16, 60},
};
constexpr Mode kRegistryMode = kModes[2];

// Never destroyed: the application object's teardown reaches it at exit.
struct Display {
    std::mutex mutex;
    Mode current = kRegistryMode;
    Mode registry = kRegistryMode;
    std::vector<HDC__*> contexts;
};

Display& D() {
    static Display* display = new Display();
    return *display;
}

using Lock = std::lock_guard<std::mutex>;

void Fill(const Mode& mode, DEVMODEA* out) {
    std::memset(out, 0, sizeof *out);
    out->dmSize = sizeof *out;
    out->dmFields =
        DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT | DM_DISPLAYFLAGS | DM_DISPLAYFREQUENCY;
    out->dmBitsPerPel = static_cast<DWORD>(mode.bits);
    out->dmPelsWidth = static_cast<DWORD>(mode.width);
    out->dmPelsHeight = static_cast<DWORD>(mode.height);
    out->dmDisplayFrequency = static_cast<DWORD>(mode.hertz);
}

} // namespace

LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags) {
    char record[96] = "null";
    if (mode != nullptr) {
        std::snprintf(record, sizeof record, "{%ux%ux%u, fields %#x}", mode->dmPelsWidth,
                      mode->dmPelsHeight, mode->dmBitsPerPel, mode->dmFields);
    }
    if (Call("ChangeDisplaySettingsA", ERROR_SUCCESS, "%s, %#x", record, flags)) {
        const DWORD code = winapi::trace::ForcedCode();
        return code != 0 ? static_cast<LONG>(code) : DISP_CHANGE_FAILED;
    }
    Mode wanted{};
    {
        Lock lock(D().mutex);
        wanted = mode == nullptr ? D().registry : D().current;
        if (mode != nullptr) {
            if ((mode->dmFields & DM_PELSWIDTH) != 0) {
                wanted.width = static_cast<int>(mode->dmPelsWidth);
            }
            if ((mode->dmFields & DM_PELSHEIGHT) != 0) {
                wanted.height = static_cast<int>(mode->dmPelsHeight);
            }
            if ((mode->dmFields & DM_BITSPERPEL) != 0) {
                wanted.bits = static_cast<int>(mode->dmBitsPerPel);
            }
            // 0 and 1 ask for the display's default rate.
            if ((mode->dmFields & DM_DISPLAYFREQUENCY) != 0 && mode->dmDisplayFrequency > 1) {
                wanted.hertz = static_cast<int>(mode->dmDisplayFrequency);
            }
        }
        const auto* found = std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& m) {
            return m.width == wanted.width && m.height == wanted.height && m.bits == wanted.bits &&
                   m.hertz == wanted.hertz;
        });
        if (found == std::end(kModes)) {
            return DISP_CHANGE_BADMODE;
        }
        if ((flags & CDS_TEST) != 0) {
            return DISP_CHANGE_SUCCESSFUL;
        }
        if ((flags & CDS_UPDATEREGISTRY) != 0) {
            D().registry = wanted;
        }
        const bool same = std::memcmp(&D().current, &wanted, sizeof wanted) == 0;
        D().current = wanted;
        if (same) {
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    winapi::window::SendDisplayChange(wanted.bits, wanted.width, wanted.height);
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode) {
    if (Call("EnumDisplaySettingsA", ERROR_INVALID_PARAMETER, "%s, %#x",
             winapi::trace::Text(deviceName).c_str(), modeNumber)) {
        return FALSE;
    }
    if (deviceName != nullptr || mode == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(D().mutex);
    if (modeNumber == ENUM_CURRENT_SETTINGS) {
        Fill(D().current, mode);
    } else if (modeNumber == ENUM_REGISTRY_SETTINGS) {
        Fill(D().registry, mode);
    } else if (modeNumber < std::size(kModes)) {
        Fill(kModes[modeNumber], mode);
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// [SECTION] Metrics and frames

namespace winapi::display {

void Screen(int* width, int* height, int* bits) {
    Lock lock(D().mutex);
    *width = D().current.width;
    *height = D().current.height;
    *bits = D().current.bits;
}

int Metric(int index) {
    int w = 0;
    int h = 0;
    int bits = 0;
    Screen(&w, &h, &bits);
    switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN:
        return w;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
        return h;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CYSMCAPTION:
        return 16;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS:
        return 1;
    case SM_CMOUSEBUTTONS:
        return 3;
    default:
        // SM_XVIRTUALSCREEN, SM_SWAPBUTTON, SM_CXPADDEDBORDER and unknown
        // indexes are 0, as Win32 answers unknown ones.
        return 0;
    }
}

void AddFrame(RECT* rect, DWORD style, bool menu, DWORD exStyle) {
    // The outer edge, the sizing border and the inner border, then the
    // caption, the menu bar and the client edge, as Win32 adds them.
    int adjust = 0;
    if ((exStyle & (WS_EX_STATICEDGE | WS_EX_DLGMODALFRAME)) == WS_EX_STATICEDGE) {
        adjust = 1;
    } else if ((exStyle & WS_EX_DLGMODALFRAME) != 0 ||
               (style & (WS_THICKFRAME | WS_DLGFRAME)) != 0) {
        adjust = 2;
    }
    if ((style & WS_THICKFRAME) != 0) {
        adjust += Metric(SM_CXFRAME) - Metric(SM_CXDLGFRAME);
    }
    if ((style & (WS_BORDER | WS_DLGFRAME)) != 0 || (exStyle & WS_EX_DLGMODALFRAME) != 0) {
        adjust += 1;
    }
    rect->left -= adjust;
    rect->top -= adjust;
    rect->right += adjust;
    rect->bottom += adjust;
    if ((style & WS_CAPTION) == WS_CAPTION) {
        rect->top -=
            (exStyle & WS_EX_TOOLWINDOW) != 0 ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    }
    if (menu) {
        rect->top -= Metric(SM_CYMENU);
    }
    if ((exStyle & WS_EX_CLIENTEDGE) != 0) {
        rect->left -= Metric(SM_CXEDGE);
        rect->right += Metric(SM_CXEDGE);
        rect->top -= Metric(SM_CYEDGE);
        rect->bottom += Metric(SM_CYEDGE);
    }
}

} // namespace winapi::display

int WINAPI GetSystemMetrics(int index) {
    if (Call("GetSystemMetrics", ERROR_SUCCESS, "%d", index)) {
        return 0;
    }
    return winapi::display::Metric(index);
}

BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (Call("AdjustWindowRectEx", ERROR_INVALID_PARAMETER, "{%d, %d, %d, %d}, %#x, %d, %#x",
             rect != nullptr ? rect->left : 0, rect != nullptr ? rect->top : 0,
             rect != nullptr ? rect->right : 0, rect != nullptr ? rect->bottom : 0, style, menu,
             exStyle)) {
        return FALSE;
    }
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    winapi::display::AddFrame(rect, style, menu != FALSE, exStyle);
    return TRUE;
}

// [SECTION] Device contexts

HDC WINAPI GetDC(HWND window) {
    if (Call("GetDC", ERROR_NOT_ENOUGH_MEMORY, "%s",
             window == winapi::window::Desktop() ? "desktop" : Handle(window).c_str())) {
        return nullptr;
    }
    if (window == winapi::window::Desktop()) {
        window = nullptr;
    }
    if (window != nullptr && !winapi::window::IsLiveWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    const bool kept =
        window != nullptr && (winapi::window::ClassStyle(window) & (CS_OWNDC | CS_CLASSDC)) != 0;
    Lock lock(D().mutex);
    if (kept) {
        for (HDC__* dc : D().contexts) {
            if (dc->window == window && dc->kept) {
                return dc;
            }
        }
    }
    D().contexts.push_back(new HDC__{window, kept});
    return D().contexts.back();
}

int WINAPI ReleaseDC(HWND window, HDC dc) {
    if (Call("ReleaseDC", ERROR_DC_NOT_FOUND, "%s, %s",
             window == winapi::window::Desktop() ? "desktop" : Handle(window).c_str(),
             Handle(dc).c_str())) {
        return 0;
    }
    if (window == winapi::window::Desktop()) {
        window = nullptr;
    }
    Lock lock(D().mutex);
    const auto it = std::find(D().contexts.begin(), D().contexts.end(), dc);
    if (it == D().contexts.end() || (*it)->window != window) {
        return 0;
    }
    if (!(*it)->kept) {
        delete *it;
        D().contexts.erase(it);
    }
    return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
    if (Call("GetDeviceCaps", ERROR_INVALID_HANDLE, "%s, %d", Handle(dc).c_str(), index)) {
        return 0;
    }
    Mode mode{};
    {
        Lock lock(D().mutex);
        if (std::find(D().contexts.begin(), D().contexts.end(), dc) == D().contexts.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        mode = D().current;
    }
    switch (index) {
    case HORZRES:
        return mode.width;
    case VERTRES:
        return mode.height;
    case BITSPIXEL:
        return mode.bits;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case VREFRESH:
        return mode.hertz;
    default:
        return 0;
    }
}

namespace winapi::display {

void ForgetWindow(HWND window) {
    Lock lock(D().mutex);
    std::erase_if(D().contexts, [window](HDC__* dc) {
        if (dc->window != window) {
            return false;
        }
        delete dc;
        return true;
    });
}

void Reset() {
    Lock lock(D().mutex);
    for (HDC__* dc : D().contexts) {
        delete dc;
    }
    D().contexts.clear();
    D().current = kRegistryMode;
    D().registry = kRegistryMode;
}

} // namespace winapi::display

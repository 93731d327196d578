// [SECTION] Display modes
// [SECTION] Metrics and frames
// [SECTION] Device contexts
// [SECTION] Device-independent bitmaps and painting
#include "winapi/WinDisplay.h"

#include "winapi/StandInTest.h"
#include "winapi/WinInternal.h"
#include "winapi/WinKernel.h"
#include "winapi/WinSdl.h"
#include "winapi/WinTrace.h"
#include "winapi/WinWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

// What an HDC points to. The Display's context list owns these objects, and a handle counts as
// valid only while it is in that list, so functions look it up there before they follow the
// pointer.
struct HDC__ {
    HWND window; // null for the screen
    bool kept;   // a CS_OWNDC / CS_CLASSDC window's own context
};

namespace {

using winapi::trace::Call;
using winapi::trace::Handle;

// [SECTION] Display modes

struct Mode {
    // Modes are compared with memcmp, which works because the four ints leave no padding between
    // them. A member of another size could bring padding bytes in and make equal modes differ.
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
// 1024x768 at 32 bits: the mode at start and after Reset, until a real display's desktop takes its
// place.
constexpr Mode kRegistryMode = kModes[2];

// What has been drawn into a window's client area.
struct Canvas {
    HWND window;
    int width;
    int height;
    // Rows from top to bottom without gaps: pixel (x, y) is at y * width + x, and the size is
    // always width * height.
    std::vector<std::uint32_t> pixels;
};

// Never destroyed: the application object's teardown reaches it at exit.
struct Display {
    // Guards all the members below. It is not recursive, so code that holds it must not call
    // Screen, Metric or AddFrame, which take it themselves.
    std::mutex mutex;
    Mode current = kRegistryMode;
    Mode registry = kRegistryMode;
    bool real = false; // the modes are the real display's
    // Owning pointers: whoever removes an entry also deletes it. They are freed by ReleaseDC,
    // EndPaint, ForgetWindow and Reset.
    std::vector<HDC__*> contexts;
    std::vector<Canvas> canvases;
};

Display& D() {
    static Display* display = new Display();
    return *display;
}

using Lock = std::lock_guard<std::mutex>;

// Once the real display is up, its desktop is the registered mode. The
// lock is held.
void FollowRealLocked() {
    // Takes effect once, as `real` then stays set until Reset. While SDL is not started or gives
    // no desktop mode, nothing changes and the next call tries again. DesktopMode reports no
    // refresh rate, so the mode is entered with 60.
    int width = 0;
    int height = 0;
    int bits = 0;
    if (D().real || !winapi::sdl::Started() || !winapi::sdl::DesktopMode(&width, &height, &bits)) {
        return;
    }
    D().real = true;
    D().registry = {width, height, bits, 60};
    D().current = D().registry;
}

// Fills a whole DEVMODEA from a mode. Everything not set below is zero, including the display
// flags that dmFields marks as present.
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
    // A forced failure returns before any state is touched. The forced code, if there is one, is
    // itself the result, since this function answers with a DISP_CHANGE value and not through the
    // last error.
    if (Call("ChangeDisplaySettingsA", ERROR_SUCCESS, "%s, %#x", record, flags)) {
        const DWORD code = winapi::trace::ForcedCode();
        return code != 0 ? static_cast<LONG>(code) : DISP_CHANGE_FAILED;
    }
    Mode wanted{};
    bool real = false;
    {
        Lock lock(D().mutex);
        FollowRealLocked();
        real = D().real;
        // The real display's modes are SDL's, which only the thread that
        // owns its windows may call.
        if (real && !winapi::sdl::Started()) {
            return DISP_CHANGE_FAILED;
        }
        // Null asks for the registered mode. Otherwise the current mode is the base and only
        // members marked in dmFields replace it: at 1024x768x32, a request with just DM_BITSPERPEL
        // and 16 becomes 1024x768x16, which is in the table.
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
        // Without a real display all four values must match a table entry, so 800x600x32 at 75 Hz
        // ends in DISP_CHANGE_BADMODE.
        const auto* found = std::find_if(std::begin(kModes), std::end(kModes), [&](const Mode& m) {
            return m.width == wanted.width && m.height == wanted.height && m.bits == wanted.bits &&
                   m.hertz == wanted.hertz;
        });
        // The real display offers its own modes, whatever their rate.
        const bool offered =
            real ? std::memcmp(&wanted, &D().registry, sizeof wanted) == 0 ||
                       winapi::sdl::HasMode(wanted.width, wanted.height, wanted.bits)
                 : found != std::end(kModes);
        if (!offered) {
            return DISP_CHANGE_BADMODE;
        }
        // A test stops here, after the mode has been judged but before the registry, the current
        // mode or the display changes.
        if ((flags & CDS_TEST) != 0) {
            return DISP_CHANGE_SUCCESSFUL;
        }
        if ((flags & CDS_UPDATEREGISTRY) != 0) {
            D().registry = wanted;
        }
        // Must be worked out before the next line overwrites the current mode.
        const bool same = std::memcmp(&D().current, &wanted, sizeof wanted) == 0;
        D().current = wanted;
        if (real) {
            const bool registered = std::memcmp(&wanted, &D().registry, sizeof wanted) == 0;
            winapi::sdl::SetMode(registered ? 0 : wanted.width, registered ? 0 : wanted.height);
        }
        if (same && !real) {
            return DISP_CHANGE_SUCCESSFUL;
        }
    }
    if (real) {
        // A fullscreen mode shows the program's popups over the whole
        // screen, as a mode change does in Win32; the registered one ends it.
        winapi::window::FollowDisplayMode(mode != nullptr && (flags & CDS_FULLSCREEN) != 0);
    }
    // Sent after the block above has released the lock: a window procedure that asks for the
    // screen size in answer would otherwise wait for this same thread. `wanted` is a local copy,
    // so it needs no lock.
    winapi::window::SendDisplayChange(wanted.bits, wanted.width, wanted.height);
    return DISP_CHANGE_SUCCESSFUL;
}

BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode) {
    if (Call("EnumDisplaySettingsA", ERROR_INVALID_PARAMETER, "%s, %#x",
             winapi::trace::Text(deviceName).c_str(), modeNumber)) {
        return FALSE;
    }
    // Only the default display, named by null, is known here.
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

// The current mode under the lock. Asking for it also adopts the real desktop if SDL has started
// since the last call, so the answer can change without a mode change by the program.
void Screen(int* width, int* height, int* bits) {
    Lock lock(D().mutex);
    FollowRealLocked();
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

// Grows a client rectangle in place to its window rectangle. A captioned window with a sizing
// border gets 2 + (4 - 3) + 1 = 4 pixels on each side and 19 more on top, so a 640x480 client
// becomes 648x507, or 648x526 with a menu.
void AddFrame(RECT* rect, DWORD style, bool menu, DWORD exStyle) {
    // The outer edge, the sizing border and the inner border, then the
    // caption, the menu bar and the client edge, as Win32 adds them.
    int adjust = 0;
    // The static edge counts alone only when the dialog frame is absent; with both styles set, the
    // next branch applies.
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
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME together. Testing for a non-zero result
    // would give a caption to a window that has just a border.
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
    // The rectangle is recorded as it came in, before it grows; a null one is recorded as zeros.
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
    // The desktop window and null both mean the screen, and contexts store null for it. ReleaseDC
    // does the same, so either name can release what the other obtained.
    if (window == winapi::window::Desktop()) {
        window = nullptr;
    }
    if (window != nullptr && !winapi::window::IsLiveWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Window questions are settled before the display's lock is taken. ClientSize goes from the
    // window table's lock to the display's, and the reverse order elsewhere could deadlock.
    const bool kept =
        window != nullptr && (winapi::window::ClassStyle(window) & (CS_OWNDC | CS_CLASSDC)) != 0;
    Lock lock(D().mutex);
    // A window whose class keeps its context gets the same handle on every call; other windows and
    // the screen get a new one each time.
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
    // A context is released only under the window it was obtained for; a mismatch answers 0 and
    // leaves it in the list.
    if (it == D().contexts.end() || (*it)->window != window) {
        return 0;
    }
    // A kept context reports success but stays, so that the next GetDC finds it again. It goes
    // with its window in ForgetWindow, or in Reset.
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
        // Copied so that the answer below needs no lock. Window and screen contexts alike describe
        // the whole screen.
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

// Drops the pixels and contexts of a window, kept contexts included. Handles the program still
// holds are then unknown to the list, and functions that look them up refuse them.
void ForgetWindow(HWND window) {
    Lock lock(D().mutex);
    std::erase_if(D().canvases, [window](const Canvas& c) { return c.window == window; });
    std::erase_if(D().contexts, [window](HDC__* dc) {
        if (dc->window != window) {
            return false;
        }
        delete dc;
        return true;
    });
}

// Back to the state at start. Clearing `real` lets FollowRealLocked adopt the desktop mode again
// if SDL is still running.
void Reset() {
    Lock lock(D().mutex);
    for (HDC__* dc : D().contexts) {
        delete dc;
    }
    D().contexts.clear();
    D().canvases.clear();
    D().current = kRegistryMode;
    D().registry = kRegistryMode;
    D().real = false;
}

// Shows the stored pixels again in full without asking the program to draw. A window never drawn
// into has no canvas, and nothing happens.
void Repaint(HWND window) {
    Lock lock(D().mutex);
    for (const Canvas& c : D().canvases) {
        if (c.window == window) {
            winapi::sdl::Present(window, c.pixels.data(), c.width, c.height,
                                 {0, 0, c.width, c.height});
        }
    }
}

} // namespace winapi::display

// [SECTION] Device-independent bitmaps and painting

namespace {

// The window of a context, or null (with the reason set) for none.
bool WindowOf(HDC dc, HWND* window) {
    Lock lock(D().mutex);
    // Only an unlisted context is a failure. A screen context answers true with a null window,
    // which callers must handle separately.
    if (std::find(D().contexts.begin(), D().contexts.end(), dc) == D().contexts.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    *window = dc->window;
    return true;
}

// The window's client size and whether it is on the real display; false
// for a window that is gone. Takes the window table's lock (and, for the
// frame's metrics, the display's): call it without the display's lock.
bool ClientSize(HWND window, int* width, int* height, bool* real) {
    winapi::window::Lock lock(winapi::window::S().mutex);
    if (!winapi::window::IsLocalLocked(window)) {
        return false;
    }
    const RECT client = winapi::window::ClientOnScreenLocked(window);
    *width = client.right - client.left;
    *height = client.bottom - client.top;
    *real = window->real;
    return true;
}

// The window's canvas at this size, what was drawn before kept where it
// still fits; null (ERROR_NOT_ENOUGH_MEMORY) where a huge client area
// cannot be held. The display's lock is held.
Canvas* CanvasLocked(HWND window, int width, int height) {
    auto& list = D().canvases;
    auto it = std::find_if(list.begin(), list.end(),
                           [window](const Canvas& c) { return c.window == window; });
    if (it == list.end()) {
        // Adding an entry can move the others in memory, so a Canvas pointer holds only until the
        // list next changes, and only under the lock.
        list.push_back({window, 0, 0, {}});
        it = list.end() - 1;
    }
    if (it->width != width || it->height != height) {
        std::vector<std::uint32_t> resized;
        try {
            // New pixels start black. They are built aside, so when memory runs out the old canvas
            // keeps its size and content.
            resized.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        } catch (const std::bad_alloc&) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        // Copies the overlap row by row, as the row length may change: from 4x2 to 3x5, two rows
        // of three pixels are kept.
        for (int y = 0; y < std::min(height, it->height); ++y) {
            std::copy_n(it->pixels.begin() + static_cast<std::ptrdiff_t>(y) * it->width,
                        std::min(width, it->width),
                        resized.begin() + static_cast<std::ptrdiff_t>(y) * width);
        }
        it->pixels = std::move(resized);
        it->width = width;
        it->height = height;
    }
    return &*it;
}

// A 32-bit BI_RGB header; false (ERROR_INVALID_PARAMETER) for any other.
bool Supported(const BITMAPINFO* info) {
    // Longer headers pass, as they begin with the same fields. A negative height is allowed and
    // marks a top-down image; a height of zero or a width below one is refused.
    if (info == nullptr || info->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) ||
        info->bmiHeader.biBitCount != 32 || info->bmiHeader.biCompression != BI_RGB ||
        info->bmiHeader.biWidth <= 0 || info->bmiHeader.biHeight == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

// Copies destination pixel (x, y) of the rectangle from image pixel
// (sx(x), row(y)) through `pick`, which answers false for pixels the image
// lacks, into the window's canvas; then shows what changed. False when the
// window has no client size or its canvas cannot be had.
template <class Pick> bool Draw(HWND window, int x0, int y0, int w, int h, Pick pick) {
    bool real = false;
    int clientWidth = 0;
    int clientHeight = 0;
    // Must come before the display's lock, because ClientSize can take that lock itself while it
    // holds the window table's.
    if (!ClientSize(window, &clientWidth, &clientHeight, &real)) {
        return false;
    }
    Lock lock(D().mutex);
    Canvas* canvas = CanvasLocked(window, clientWidth, clientHeight);
    if (canvas == nullptr) {
        return false;
    }
    Canvas& c = *canvas;
    // Cuts the rectangle to the canvas; the right and bottom edges are exclusive. With x0 = -10
    // and w = 30, columns 0 to 19 are drawn, and `pick` is asked for image columns 10 to 29.
    const int left = std::max(x0, 0);
    const int top = std::max(y0, 0);
    // The far edges in 64 bits: a rectangle may reach past the largest int.
    const auto right =
        static_cast<int>(std::min<long long>(static_cast<long long>(x0) + w, c.width));
    const auto bottom =
        static_cast<int>(std::min<long long>(static_cast<long long>(y0) + h, c.height));
    // Nothing visible still counts as drawn, so the callers report their usual line count and no
    // failure.
    if (left >= right || top >= bottom) {
        return true;
    }
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            std::uint32_t p = 0;
            // Where the image has no pixel, the one drawn earlier stays.
            if (pick(x - x0, y - y0, &p)) {
                // The top byte of a 32-bit BI_RGB pixel carries no colour. Clearing it keeps the
                // canvas in the form 0x00RRGGBB whatever the program left there.
                c.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.width) +
                         static_cast<std::size_t>(x)] = p & 0x00FFFFFFu;
            }
        }
    }
    if (real) {
        winapi::sdl::Present(window, c.pixels.data(), c.width, c.height,
                             {left, top, right, bottom});
    }
    return true;
}

// Pixel (x, y) of the image, y counted from its top row; false outside.
bool ImagePixel(const BITMAPINFO* info, const void* bits, UINT startScan, UINT lines, long x,
                long y, std::uint32_t* out) {
    const long width = info->bmiHeader.biWidth;
    const long height = std::labs(static_cast<long>(info->bmiHeader.biHeight));
    if (x < 0 || y < 0 || x >= width || y >= height) {
        return false;
    }
    // The scan number counts from the image's first row in memory: its top
    // for a top-down image, its bottom otherwise.
    const long scan = info->bmiHeader.biHeight < 0 ? y : height - 1 - y;
    // `bits` may hold just a band of the image. For a bottom-up image 4 rows high, the top row is
    // scan 3; with startScan 2 and 2 lines, it is the second row in the buffer, while scans 0 and
    // 1 are absent.
    if (scan < static_cast<long>(startScan) ||
        scan >= static_cast<long>(startScan) + static_cast<long>(lines)) {
        return false;
    }
    // Rows of 32-bit pixels are multiples of 4 bytes already, so they have no padding and the row
    // length is width * 4. The memcpy makes no demand on the alignment of `bits`.
    const auto* row = static_cast<const unsigned char*>(bits) +
                      static_cast<std::size_t>(scan - static_cast<long>(startScan)) *
                          static_cast<std::size_t>(width) * 4u;
    std::memcpy(out, row + static_cast<std::size_t>(x) * 4u, 4);
    return true;
}

} // namespace

int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT colorUse) {
    if (Call("SetDIBitsToDevice", ERROR_INVALID_PARAMETER, "%s, %d, %d, %u, %u, %d, %d, %u, %u",
             Handle(dc).c_str(), xDest, yDest, width, height, xSrc, ySrc, startScan, lines)) {
        return 0;
    }
    HWND window = nullptr;
    // WindowOf runs first, so `window` is set whenever the other tests pass. The sizes are
    // unsigned here but go to Draw as int, hence the upper limit.
    if (!WindowOf(dc, &window) || bits == nullptr || !Supported(info) ||
        colorUse != DIB_RGB_COLORS || width > 0x7FFFFFFF || height > 0x7FFFFFFF) {
        return 0;
    }
    // Drawing on the screen itself reports success but leaves no pixels anywhere, as canvases
    // belong to windows.
    if (window == nullptr) {
        return static_cast<int>(lines);
    }
    const long imageHeight = std::labs(static_cast<long>(info->bmiHeader.biHeight));
    // The source rectangle's y counts from the image's bottom for a
    // bottom-up image, from its top for a top-down one, as in Win32.
    const long topRow = info->bmiHeader.biHeight < 0
                            ? ySrc
                            : imageHeight - static_cast<long>(ySrc) - static_cast<long>(height);
    // For a bottom-up image 10 rows high with ySrc 2 and height 3, topRow is 5: rows 5 to 7 from
    // the top, which are rows 2 to 4 from the bottom. Destination row 0 takes row 5, so the
    // picture stays upright.
    const bool drawn = Draw(window, xDest, yDest, static_cast<int>(width), static_cast<int>(height),
                            [&](int x, int y, std::uint32_t* p) {
                                return ImagePixel(info, bits, startScan, lines,
                                                  static_cast<long>(xSrc) + x, topRow + y, p);
                            });
    return drawn ? static_cast<int>(lines) : 0;
}

int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop) {
    if (Call("StretchDIBits", ERROR_INVALID_PARAMETER, "%s, %d, %d, %d, %d, %d, %d, %d, %d, %#x",
             Handle(dc).c_str(), xDest, yDest, destWidth, destHeight, xSrc, ySrc, srcWidth,
             srcHeight, rop)) {
        return 0;
    }
    HWND window = nullptr;
    if (!WindowOf(dc, &window) || bits == nullptr || !Supported(info) || usage != DIB_RGB_COLORS ||
        rop != SRCCOPY || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        if (rop != SRCCOPY || destWidth <= 0 || destHeight <= 0) {
            SetLastError(ERROR_INVALID_PARAMETER);
        }
        return 0;
    }
    const long imageHeight = std::labs(static_cast<long>(info->bmiHeader.biHeight));
    if (window == nullptr) {
        return static_cast<int>(imageHeight);
    }
    const long topRow = info->bmiHeader.biHeight < 0 ? ySrc : imageHeight - ySrc - srcHeight;
    // The whole image is in memory, so the band given to ImagePixel starts at 0 and covers every
    // row.
    const auto lines = static_cast<UINT>(imageHeight);
    const bool drawn =
        Draw(window, xDest, yDest, destWidth, destHeight, [&](int x, int y, std::uint32_t* p) {
            // The centre of each destination pixel, in source pixels.
            const long sx = (2L * x + 1) * srcWidth / (2L * destWidth);
            // Twice the position plus one, over twice the size, picks the nearest source pixel in
            // whole numbers. Stretching 2 rows to 4 takes rows 0, 0, 1, 1; shrinking 4 to 2 takes
            // rows 1 and 3.
            const long sy = (2L * y + 1) * srcHeight / (2L * destHeight);
            return ImagePixel(info, bits, 0, lines, xSrc + sx, topRow + sy, p);
        });
    return drawn ? static_cast<int>(imageHeight) : 0;
}

HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint) {
    if (Call("BeginPaint", ERROR_INVALID_WINDOW_HANDLE, "%s", Handle(window).c_str())) {
        return nullptr;
    }
    if (paint == nullptr || !winapi::window::IsLiveWindow(window)) {
        SetLastError(paint == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    std::memset(paint, 0, sizeof *paint);
    {
        // This lock ends with its block, before the display's is taken, so the two are not nested
        // here.
        winapi::window::Lock lock(winapi::window::S().mutex);
        const RECT client = winapi::window::ClientOnScreenLocked(window);
        paint->rcPaint = {0, 0, client.right - client.left, client.bottom - client.top};
        // Painting takes back the mark that InvalidateRect sets, at the start and not in EndPaint,
        // so an invalidation made while painting is kept.
        window->invalid = false;
        window->painted = true;
    }
    Lock lock(D().mutex);
    // A fresh context even for a window whose class keeps one, and not marked as kept, so EndPaint
    // can delete it without touching the window's own.
    paint->hdc = new HDC__{window, false};
    D().contexts.push_back(paint->hdc);
    return paint->hdc;
}

BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (Call("EndPaint", ERROR_INVALID_PARAMETER, "%s", Handle(window).c_str())) {
        return FALSE;
    }
    if (paint == nullptr) {
        return FALSE;
    }
    Lock lock(D().mutex);
    const auto it = std::find(D().contexts.begin(), D().contexts.end(), paint->hdc);
    // The context may be gone already if the window was forgotten while painting. The search
    // compares pointers only, so such a handle is never followed, and the call still answers TRUE.
    if (it != D().contexts.end() && (*it)->window == window && !(*it)->kept) {
        delete *it;
        D().contexts.erase(it);
    }
    return TRUE;
}

namespace {

// A window has one mark for its whole client area. The rectangle that InvalidateRect and
// ValidateRect receive therefore appears only in the call record, as does the erase flag.
BOOL SetInvalid(HWND window, bool invalid) {
    if (!winapi::window::IsLiveWindow(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    winapi::window::Lock lock(winapi::window::S().mutex);
    window->invalid = invalid;
    return TRUE;
}

} // namespace

BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase) {
    if (Call("InvalidateRect", ERROR_INVALID_WINDOW_HANDLE, "%s, %s, %d", Handle(window).c_str(),
             rect != nullptr ? "rect" : "null", erase)) {
        return FALSE;
    }
    return SetInvalid(window, true);
}

BOOL WINAPI ValidateRect(HWND window, const RECT* rect) {
    if (Call("ValidateRect", ERROR_INVALID_WINDOW_HANDLE, "%s, %s", Handle(window).c_str(),
             rect != nullptr ? "rect" : "null")) {
        return FALSE;
    }
    return SetInvalid(window, false);
}

namespace tq::standin {

std::vector<std::uint32_t> WindowPixels(HWND window, int* width, int* height) {
    Lock lock(D().mutex);
    // Returns a copy, so later drawing does not change what a test holds.
    for (const Canvas& c : D().canvases) {
        if (c.window == window) {
            *width = c.width;
            *height = c.height;
            return c.pixels;
        }
    }
    *width = 0;
    *height = 0;
    return {};
}

} // namespace tq::standin

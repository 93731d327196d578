#include "platform/App.h"

#include "platform/MsgMgr.h"

#include <cstring>

std::uint32_t tqApp::classRegistrations = 0;
tqApp* tqApp::current = nullptr;

namespace {

constexpr LONG AsLong(DWORD bits) {
    return static_cast<LONG>(bits);
}

} // namespace

// [SECTION] tqCursor

tqCursor::~tqCursor() {
    // The non-virtual helper is used because the derived part of the object is already gone when
    // this destructor runs.
    ReleaseCursor();
}

void tqCursor::ReleaseCursor() {
    previousCursor = nullptr;
    if (cursor != nullptr && (cursorFlags & kSystemCursor) == 0) {
        DestroyCursor(cursor);
    }
    // The bit is cleared for the next load: a file cursor loaded with it still set would never be
    // destroyed.
    cursorFlags &= ~kSystemCursor;
    cursor = nullptr;
}

void tqCursor::Release() {
    ReleaseCursor();
}

// With no cursor loaded this passes null, which takes the pointer off the screen.
HCURSOR tqCursor::Apply() {
    return SetCursor(cursor);
}

// ShowCursor keeps a counter and the pointer shows while it is 0 or more, so two hides need two
// shows. The new counter is returned.
int tqCursor::SetCursorVisible(bool show) {
    return ShowCursor(show ? TRUE : FALSE);
}

bool tqCursor::Clip(const RECT* rect) {
    return ClipCursor(rect) != FALSE;
}

// A load that yields no cursor applies nothing: SetCursor(null) would hide
// the pointer, and the cursor it returned would pass for a success.
HCURSOR tqCursor::Applied(HCURSOR loaded) {
    cursor = loaded;
    if (cursor == nullptr) {
        return nullptr;
    }
    previousCursor = SetCursor(cursor);
    return previousCursor;
}

HCURSOR tqCursor::LoadSystemCursor(const char* name) {
    Release();
    const HCURSOR previous = Applied(LoadCursorA(nullptr, name));
    if (cursor != nullptr) {
        cursorFlags |= kSystemCursor;
    }
    return previous;
}

HCURSOR tqCursor::LoadFromFile(const char* path) {
    Release();
    return Applied(LoadCursorFromFileA(path));
}

HCURSOR tqCursor::LoadFromModule(const char* name) {
    Release();
    return Applied(
        LoadCursorA(tqApp::current != nullptr ? tqApp::current->instance : nullptr, name));
}

// [SECTION] tqApp: construction, styles

tqApp::tqApp() : previous_(current) {
    current = this;
    CoInitialize(nullptr);
    classCursor = LoadCursorA(nullptr, IDC_ARROW);
}

tqApp::~tqApp() {
    // Shutdown runs before the unlinking, so the messages DestroyWindow sends still find this
    // object through current.
    tqApp::Shutdown();
    CoUninitialize();
    // Unlinked wherever it is in the chain, so no later tqApp falls back
    // to one already destroyed.
    tqApp** link = &current;
    // The walk goes over the links themselves, so the head needs no special case. With A, B and C
    // built in that order, destroying B points C's previous_ at A and leaves current at C.
    while (*link != nullptr && *link != this) {
        link = &(*link)->previous_;
    }
    if (*link == this) {
        *link = previous_;
    }
}

HWND tqApp::ZOrder() const {
    return (appFlags & kTopmost) != 0 ? HWND_TOPMOST : HWND_NOTOPMOST;
}

DWORD tqApp::WindowedStyle() const {
    return (appFlags & kResizable) != 0 ? kWindowedStyle | WS_THICKFRAME : kWindowedStyle;
}

RECT tqApp::CentredRect(DWORD style, DWORD exStyle) const {
    RECT rect;
    // Integer division truncates toward zero, also for a window larger than the screen.
    rect.left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    rect.top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
    // Up to here the rectangle is the client area: 800 x 600 on a 1920 x 1080 screen gives 560,
    // 240, 1360, 840. This call moves the edges outward for caption and borders, FALSE meaning no
    // menu, so right - left becomes the outer width.
    AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return rect;
}

// [SECTION] tqApp: opening and shutting down

bool tqApp::Open(const char* windowTitle, int clientWidth, int clientHeight, unsigned char bits,
                 bool fullscreen, unsigned int value1, unsigned int value2) {
    tqApp::SetParameters(windowTitle, clientWidth, clientHeight, bits, fullscreen);
    extraValue1 = value1;
    extraValue2 = value2;
    // The title doubles as the class name. Shutdown passes the same pointer to UnregisterClassA,
    // so the text must still be valid then.
    className = windowTitle != nullptr ? windowTitle : kDefaultClassName;
    return CreateAppWindow();
}

bool tqApp::CreateAppWindow() {
    instance = GetModuleHandleA(nullptr);

    WNDCLASSEXA windowClass;
    std::memset(&windowClass, 0, sizeof windowClass);
    windowClass.cbSize = sizeof windowClass;
    if (GetClassInfoExA(instance, className, &windowClass) == FALSE) {
        std::memset(&windowClass, 0, sizeof windowClass);
        windowClass.cbSize = sizeof windowClass; // 48 on the 32-bit target
        windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_OWNDC | CS_CLASSDC;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = instance;
        windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(kIconResource));
        windowClass.hCursor = classCursor;
        windowClass.lpszClassName = className;
        if (RegisterClassExA(&windowClass) == 0) {
            Shutdown();
            MessageBoxA(nullptr, "Failed To Register The Window Class.", "ERROR", MB_OK);
            return false;
        }
        ++classRegistrations;
        ++registrations_;
    } else if (windowClass.lpfnWndProc != WindowProc) {
        // A class of this name with another procedure (a system class such
        // as "Button", or one the program registered for something else)
        // would take the window's messages away from WindowProc: the quit
        // flag, the message manager and the timers would never see one.
        Shutdown();
        MessageBoxA(nullptr, "Failed To Register The Window Class.", "ERROR", MB_OK);
        return false;
    }

    DWORD style = 0;
    DWORD exStyle = 0;
    if ((appFlags & kFullscreen) != 0) {
        style = WS_POPUP;
        exStyle = WS_EX_APPWINDOW;
    } else if ((appFlags & kCustomStyle) != 0) {
        style = customStyle;
        exStyle = customExStyle;
    } else {
        style = WindowedStyle();
        exStyle = kWindowedExStyle;
    }

    RECT rect = CentredRect(style, exStyle);
    HWND created =
        CreateWindowExA(0, className, title, style, rect.left, rect.top, rect.right - rect.left,
                        rect.bottom - rect.top, GetDesktopWindow(), nullptr, instance, nullptr);
    if (created == nullptr) {
        created = CreateWindowExA(exStyle, className, title, style, rect.left, rect.top,
                                  rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                  instance, this);
    }
    if (created == nullptr) {
        Shutdown();
        MessageBoxA(nullptr, "Window Creation Error.", "ERROR", MB_OK);
        return false;
    }
    window = created;

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    if ((appFlags & kFullscreen) != 0) {
        ChangeDisplayMode(); // a failure has shown its message; the window stays
    }
    // After a display-mode change the metrics report the new mode.
    rect = CentredRect(style, exStyle);
    SetWindowPos(window, ZOrder(), rect.left, rect.top, rect.right - rect.left,
                 rect.bottom - rect.top, SWP_SHOWWINDOW);
    SetForegroundWindow(window);
    SetFocus(window);
    return true;
}

void tqApp::Shutdown() {
    if ((appFlags & kFullscreen) != 0) {
        ChangeDisplaySettingsA(nullptr, 0);
    }
    if (deviceContext != nullptr && ReleaseDC(window, deviceContext) == 0) {
        MessageBoxA(nullptr, "Release Device Context Failed.", "SHUTDOWN ERROR",
                    MB_ICONINFORMATION);
    }
    deviceContext = nullptr;
    if (window != nullptr && DestroyWindow(window) == FALSE) {
        MessageBoxA(nullptr, "Could Not Release hWnd.", "SHUTDOWN ERROR", MB_ICONINFORMATION);
    }
    window = nullptr;
    // A class another application registered is that one's to unregister,
    // and its count stays: the process-wide counter would otherwise let the
    // first shutdown of any tqApp leave the registering one's class behind.
    if (registrations_ != 0 && classRegistrations != 0 && instance != nullptr &&
        UnregisterClassA(className, instance) == FALSE) {
        MessageBoxA(nullptr, "Could Not Unregister Class.", "SHUTDOWN ERROR", MB_ICONINFORMATION);
    }
    classRegistrations -= registrations_ < classRegistrations ? registrations_ : classRegistrations;
    registrations_ = 0;
    instance = nullptr;
}

// [SECTION] tqApp: modes and display

int tqApp::GetDesktopBitsPerPixel() {
    HWND desktop = GetDesktopWindow();
    HDC dc = GetDC(desktop);
    const int bits = GetDeviceCaps(dc, BITSPIXEL);
    ReleaseDC(desktop, dc);
    return bits;
}

// Only records the values: an open window keeps its look until a later call applies them. The
// other bits of appFlags are kept.
void tqApp::SetParameters(const char* windowTitle, int clientWidth, int clientHeight,
                          unsigned char bits, bool fullscreen) {
    title = windowTitle;
    width = clientWidth;
    height = clientHeight;
    bitsPerPixel = bits;
    if (fullscreen) {
        appFlags |= kFullscreen;
    } else {
        appFlags &= static_cast<std::uint8_t>(~kFullscreen);
    }
}

bool tqApp::EnterFullscreen() {
    SetWindowLongA(window, GWL_EXSTYLE, AsLong(WS_EX_APPWINDOW));
    SetWindowLongA(window, GWL_STYLE, AsLong(kPopupStyle));
    // Collapsing the window to nothing first makes the next call a real size change, even if the
    // window already had that size.
    SetWindowPos(window, ZOrder(), 0, 0, 0, 0, SWP_SHOWWINDOW);
    SetWindowPos(window, ZOrder(), 0, 0, width, height, SWP_SHOWWINDOW);
    const bool changed = ChangeDisplayMode();
    // Set even when the mode change failed, so EnterWindowed and Shutdown will still reset the
    // display. Only the return value tells of the failure.
    appFlags |= kFullscreen;
    return changed;
}

bool tqApp::EnterWindowed() {
    if ((appFlags & kFullscreen) != 0) {
        ChangeDisplaySettingsA(nullptr, 0);
    }
    // Without kCustomStyle the style is worked out anew from kResizable, so a stale customStyle
    // has no effect.
    DWORD style = customStyle;
    const DWORD exStyle = (appFlags & kCustomStyle) != 0 ? customExStyle : kWindowedExStyle;
    if ((appFlags & kCustomStyle) == 0) {
        style = WindowedStyle();
        customStyle = style;
    }
    // Recorded in either case, because AcceptFiles builds its extended style on this field.
    customExStyle = exStyle;
    SetWindowLongA(window, GWL_EXSTYLE, AsLong(exStyle));
    SetWindowLongA(window, GWL_STYLE, AsLong(style));
    const RECT rect = CentredRect(style, exStyle);
    const BOOL placed = SetWindowPos(window, ZOrder(), rect.left, rect.top, rect.right - rect.left,
                                     rect.bottom - rect.top, SWP_SHOWWINDOW);
    appFlags &= static_cast<std::uint8_t>(~kFullscreen);
    return placed != FALSE;
}

// Covers the screen without changing the display mode or setting kFullscreen, so leaving it resets
// no mode. It overwrites width and height, so a later EnterWindowed uses the desktop's size unless
// they are set again.
void tqApp::FillDesktop() {
    SetWindowLongA(window, GWL_EXSTYLE, AsLong(WS_EX_APPWINDOW));
    SetWindowLongA(window, GWL_STYLE, AsLong(kPopupStyle));
    tqApp::UseDesktopSize();
    SetWindowPos(window, ZOrder(), 0, 0, 0, 0, SWP_SHOWWINDOW);
    SetWindowPos(window, ZOrder(), 0, 0, width, height, SWP_SHOWWINDOW);
}

bool tqApp::ChangeDisplayMode() {
    DEVMODEA mode;
    static_assert(sizeof mode == 156, "the display-mode record is 156 bytes");
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(width);
    mode.dmPelsHeight = static_cast<DWORD>(height);
    mode.dmBitsPerPel = bitsPerPixel;
    // Only the members named here are taken from the record; the refresh rate is left to the
    // system. CDS_FULLSCREEN makes the change temporary, so the registry settings remain to return
    // to.
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) == DISP_CHANGE_SUCCESSFUL) {
        return true;
    }
    MessageBoxA(nullptr, "Fullscreen Mode Failed!", "Error", MB_OK);
    return false;
}

void tqApp::UseDesktopSize() {
    RECT rect;
    std::memset(&rect, 0, sizeof rect);
    GetWindowRect(GetDesktopWindow(), &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
}

void tqApp::SetCustomStyle(unsigned int style) {
    if (style != 0) {
        appFlags |= kCustomStyle;
        customStyle = style;
    } else {
        appFlags &= static_cast<std::uint8_t>(~kCustomStyle);
        customStyle = 0;
    }
    // Applies the style at once and therefore also leaves fullscreen. After a zero style it fills
    // customStyle with the standard windowed style.
    EnterWindowed();
}

void tqApp::AcceptFiles(bool accept) {
    // This replaces the whole extended style. EnterWindowed and EnterFullscreen write it again
    // without the file-drop bit, so accepting files must be requested anew after either.
    SetWindowLongA(window, GWL_EXSTYLE,
                   AsLong(accept ? customExStyle | WS_EX_ACCEPTFILES : customExStyle));
}

// [SECTION] tqApp: message loop, visibility, cursor, timers

void tqApp::Run() {
    appFlags &= static_cast<std::uint8_t>(~kQuit);
    MSG msg;
    while ((appFlags & kQuit) == 0) {
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE) {
            if (msg.message == WM_QUIT) {
                appFlags |= kQuit;
            } else {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else if ((appFlags & (kQuit | kInSizeMove)) == 0 && !tqMsgMgr::destroyed) {
            // A loop run at exit, after the manager is gone, has no handlers.
            const tq::List<tqMsgMgr::IdleHandler>& idle = g_tqMsgMgr.onIdle;
            for (std::int32_t i = 0; i < idle.count; ++i) {
                idle.data[i]();
            }
        }
    }
    Shutdown();
}

void tqApp::Hide() {
    ShowWindow(window, SW_HIDE);
}

void tqApp::Show() {
    ShowWindow(window, SW_SHOW);
}

void tqApp::ManageCursor() {
    appFlags |= kCursorManaged;
    // The class cursor is read when the class is registered, so call this before the window is
    // created. A class with a cursor of its own would have Windows put that one back on mouse
    // moves.
    classCursor = nullptr;
}

// With a null proc the ticks arrive as WM_TIMER messages. Starting an id already running on this
// window replaces that timer, and 0 is returned on failure.
UINT_PTR tqApp::StartTimer(unsigned int id, unsigned int milliseconds, TIMERPROC proc) {
    return SetTimer(window, id, milliseconds, proc);
}

bool tqApp::StopTimer(unsigned int id) {
    return KillTimer(window, id) != FALSE;
}

// [SECTION] WindowProc

tqApp* tqApp::OwnerOf(HWND window) {
    for (tqApp* app = current; app != nullptr; app = app->previous_) {
        if (window != nullptr && app->window == window) {
            return app;
        }
    }
    return current;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // At exit the interface singleton closes a window still open after the
    // manager is destroyed; the window's last messages then go unreported.
    if (!tqMsgMgr::destroyed) {
        g_tqMsgMgr.Dispatch(window, message, static_cast<unsigned int>(wparam),
                            static_cast<long>(lparam));
    }
    tqApp* app = tqApp::OwnerOf(window);
    if (app == nullptr) {
        return DefWindowProcA(window, message, wparam, lparam);
    }
    switch (message) {
    case WM_CREATE:
    case WM_MOVE:
        return 0;
    case WM_ACTIVATE:
        if (wparam == 0) {
            SetActiveWindow(window);
        }
        return 0;
    case WM_CLOSE:
        app->appFlags |= tqApp::kQuit;
        return 0;
    case WM_SYSCOMMAND:
        if (wparam == SC_SCREENSAVE || wparam == SC_MONITORPOWER) {
            return 0;
        }
        return DefWindowProcA(window, message, wparam, lparam);
    case WM_MOUSEMOVE:
        if ((app->appFlags & tqApp::kCursorManaged) != 0) {
            app->Apply();
        }
        return 0;
    case WM_ENTERSIZEMOVE:
        app->appFlags |= tqApp::kInSizeMove;
        return 0;
    case WM_EXITSIZEMOVE:
        app->appFlags &= static_cast<std::uint8_t>(~tqApp::kInSizeMove);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

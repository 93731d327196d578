// [SECTION] The window table
// [SECTION] Classes
// [SECTION] Creating and destroying windows
// [SECTION] Activation and focus
// [SECTION] Rectangles, positions, styles
// [SECTION] The default window procedure
// [SECTION] Finding
// [SECTION] Message boxes
// [SECTION] Test interface
#include "winapi/WinWindow.h"

#include "winapi/StandInTest.h"
#include "winapi/Win32.h"
#include "winapi/WinDisplay.h"
#include "winapi/WinInternal.h"
#include "winapi/WinIpc.h"
#include "winapi/WinKernel.h"
#include "winapi/WinMessage.h"
#include "winapi/WinSdl.h"
#include "winapi/WinTrace.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

// [SECTION] The window table

namespace winapi::window {

// The State is allocated once on first use and never deleted, so the tables remain usable even
// while static objects are being destroyed at exit. The lambda makes the setup run exactly once,
// even if several threads get here together.
State& S() {
    static State* state = [] {
        auto* s = new State();
        s->desktop.className = "#32769";
        return s;
    }();
    return *state;
}

// The caller holds S().mutex. The handle is only compared and never dereferenced, so a stale or
// made-up pointer can be tested here. Callers must get true from this before they read any field
// of a window they were handed.
bool IsLocalLocked(HWND window) {
    for (const auto& w : S().windows) {
        if (w.get() == window) {
            return true;
        }
    }
    return false;
}

// Proxies for windows of other processes sit in a table of their own, so IsLocalLocked, Valid and
// Send do not accept them. The caller holds S().mutex.
bool IsRemoteLocked(HWND window) {
    for (const auto& w : S().remotes) {
        if (w.get() == window) {
            return true;
        }
    }
    return false;
}

// A live window of this process; sets ERROR_INVALID_WINDOW_HANDLE if not.
bool Valid(HWND window) {
    // A window whose destruction has begun still passes, because it stays in the table until
    // RetireLocked; use IsLiveWindow where that matters. The desktop is a member of State and not
    // an entry in the table, so it fails here and callers that accept it must test for it first.
    Lock lock(S().mutex);
    if (window != nullptr && IsLocalLocked(window)) {
        return true;
    }
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
}

// Calls the window's procedure with no lock held.
LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The procedure is read under the lock and called after it is released, because a procedure
    // may call back into any function here, including DestroyWindow. A window that is gone yields
    // 0 without a call. Callers must assume that the window may no longer exist when Send returns.
    WNDPROC proc = nullptr;
    {
        Lock lock(S().mutex);
        if (window != nullptr && IsLocalLocked(window)) {
            proc = window->proc;
        }
    }
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

} // namespace winapi::window

namespace {

using winapi::SameName;
using winapi::Self;
using winapi::trace::Call;
using winapi::trace::Handle;
using winapi::trace::Message;
using winapi::trace::Text;
using winapi::window::IsLocalLocked;
using winapi::window::Lock;
using winapi::window::Posted;
using winapi::window::S;
using winapi::window::Send;
using winapi::window::Timer;
using winapi::window::Valid;
using winapi::window::WindowClass;

// An edge at a position plus an extent, held within LONG: extreme
// arguments must not overflow (Windows keeps such rectangles bounded too).
LONG Edge(LONG from, long long extent) {
    // The sum is formed in long long and then capped at LONG's maximum. A negative extent counts
    // as 0, so an edge never lies before its start: from 100 with extent -5 gives 100, and with
    // extent 50 gives 150.
    const long long edge = static_cast<long long>(from) + std::max(extent, 0LL);
    return static_cast<LONG>(std::min<long long>(edge, std::numeric_limits<LONG>::max()));
}

// The size of WNDCLASSEXA on 32-bit Windows, which code for that target
// may write literally.
constexpr UINT kWndClassSize32 = 48;

// The parent link alone decides; the WS_CHILD and WS_POPUP bits are not consulted. CreateWindowExA
// stores null for the desktop as parent, so such windows are top-level too.
bool IsTopLevel(HWND window) {
    return window->parent == nullptr;
}

// Null yields null. CreateWindowExA links a new window only to one already in the table, so the
// chain it builds cannot loop and the walk ends.
HWND TopLevelOf(HWND window) {
    while (window != nullptr && window->parent != nullptr) {
        window = window->parent;
    }
    return window;
}

// Going through DefWindowProcA matters at creation: it answers TRUE to WM_NCCREATE, without which
// CreateWindowExA would give up on the window.
LRESULT CALLBACK SystemClassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// The classes every Windows process has, with their atoms there. A module's
// own class of the same name comes first; these are found by any module
// (and by none), cannot be unregistered, and take their windows' messages
// to a procedure of the system's, never the program's.
const WindowClass* SystemClass(LPCSTR name) {
    // Built once and not changed afterwards, so the pointers returned into the vector stay valid
    // without the lock. The hInstance of these entries stays null, which keeps their windows apart
    // from those of a module's class with the same name.
    static const std::vector<WindowClass> classes = [] {
        const struct {
            const char* name;
            ATOM atom;
        } known[] = {{"Button", 0x80},  {"Edit", 0x81},      {"Static", 0x82},
                     {"ListBox", 0x83}, {"ScrollBar", 0x84}, {"ComboBox", 0x85}};
        std::vector<WindowClass> all;
        for (const auto& k : known) {
            WNDCLASSEXA info{};
            info.cbSize = sizeof info;
            info.style = CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW;
            info.lpfnWndProc = SystemClassProc;
            all.push_back(WindowClass{k.name, k.atom, info});
        }
        return all;
    }();
    for (const WindowClass& c : classes) {
        // A name may be an atom carried in the pointer value, which must not be read as a string.
        // For example, the pointer value 0x81 matches "Edit" by number, while the text "Edit" goes
        // through SameName.
        if (IS_INTRESOURCE(name) ? c.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                                 : SameName(name, c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// Destroyed windows whose handles stay out of use, the oldest freed first.
constexpr std::size_t kRetiredWindows = 4096;

// Takes a destroyed window out of the table; its record lives on for a
// while, unreachable, so its address is not handed out again soon.
void RetireLocked(HWND window) {
    // The caller holds S().mutex. Moving the owning pointer leaves the record at its address, so
    // code further up the call stack that still holds the handle does not touch freed memory at
    // once.
    auto& windows = S().windows;
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->get() == window) {
            S().retired.push_back(std::move(*it));
            windows.erase(it);
            // The erase has invalidated the iterator, so the loop must stop here.
            break;
        }
    }
    // Records are really freed only here. With 4096 already retired, the next one pushes out the
    // oldest, and from then on that address may be handed out again.
    while (S().retired.size() > kRetiredWindows) {
        S().retired.pop_front();
    }
}

// The caller holds S().mutex and may use the result only while holding it, since UnregisterClassA
// frees entries. With anyInstance set, the module is ignored and the earliest registered match
// wins. System classes are not searched here; callers fall back to SystemClass themselves.
WindowClass* ClassLocked(LPCSTR name, HINSTANCE instance, bool anyInstance) {
    for (auto& c : S().classes) {
        const bool named = IS_INTRESOURCE(name)
                               ? c->atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                               : SameName(name, c->name);
        if (named && (anyInstance || c->info.hInstance == instance)) {
            return c.get();
        }
    }
    return nullptr;
}

// Win32 keeps WS_EX_WINDOWEDGE in step with the frame the style draws.
DWORD FixExStyle(DWORD exStyle, DWORD style) {
    // A dialog frame always brings the edge. Otherwise a static edge rules it out, and without one
    // a dialog or sizing frame in the style brings it. WS_CAPTION contains WS_DLGFRAME, so a
    // captioned window gets the edge unless WS_EX_STATICEDGE is set. Whatever the caller put in
    // the WS_EX_WINDOWEDGE bit is overruled.
    if ((exStyle & WS_EX_DLGMODALFRAME) != 0 ||
        ((exStyle & WS_EX_STATICEDGE) == 0 && (style & (WS_DLGFRAME | WS_THICKFRAME)) != 0)) {
        return exStyle | WS_EX_WINDOWEDGE;
    }
    return exStyle & ~WS_EX_WINDOWEDGE;
}

// The client area is not stored but derived from the window rectangle and the current styles, so
// changing a style changes the result. The caller holds S().mutex.
RECT ClientOf(HWND window) {
    RECT frame{0, 0, 0, 0};
    // Growing an empty rectangle by the frame leaves the frame's thickness on each side, negative
    // at left and top. If that came out as {-4, -23, 4, 4}, a window at {100, 100, 500, 400} would
    // have the client area {104, 123, 496, 396}.
    winapi::display::AddFrame(&frame, window->style, false, window->exStyle);
    RECT client{window->rect.left - frame.left, window->rect.top - frame.top,
                window->rect.right - frame.right, window->rect.bottom - frame.bottom};
    // A window smaller than its own frame gets an empty client area, never one of negative size.
    client.right = std::max(client.right, client.left);
    client.bottom = std::max(client.bottom, client.top);
    return client;
}

} // namespace

namespace winapi::window {

// Stricter than Valid: a window counts as dead from the moment its destruction begins, although it
// still receives messages until it is retired. The last error is left alone.
bool IsLiveWindow(HWND window) {
    Lock lock(S().mutex);
    return window != nullptr && IsLocalLocked(window) && !window->destroying;
}

// The address of a member of the one State, so it is the same for the life of the process and
// needs no lock.
HWND Desktop() {
    return &S().desktop;
}

// Answers 0 for any handle that is not in the local table, which cannot be told apart from a class
// with no style bits.
UINT ClassStyle(HWND window) {
    Lock lock(S().mutex);
    return window != nullptr && IsLocalLocked(window) ? window->classStyle : 0;
}

// For callers that already hold S().mutex and have checked the window; nothing is verified here.
RECT ClientOnScreenLocked(HWND window) {
    return ClientOf(window);
}

void SendDisplayChange(int bits, int width, int height) {
    // Targets are collected first because a procedure may create or destroy windows, which would
    // upset a walk over the table. A window destroyed meanwhile is skipped, since Send looks each
    // one up again.
    std::vector<HWND> targets;
    {
        Lock lock(S().mutex);
        for (const auto& w : S().windows) {
            // Only windows of the calling thread are told, so each procedure runs on the thread
            // that created its window.
            if (IsTopLevel(w.get()) && w->owner == std::this_thread::get_id()) {
                targets.push_back(w.get());
            }
        }
    }
    for (HWND w : targets) {
        // MAKELPARAM puts the width in the low 16 bits and the height in the high 16 bits: 640 by
        // 480 becomes 0x01E00280.
        Send(w, WM_DISPLAYCHANGE, static_cast<WPARAM>(bits), MAKELPARAM(width, height));
    }
}

} // namespace winapi::window

// [SECTION] Classes

// Class names are atoms on Windows, and an atom's name has at most 255 characters.
constexpr std::size_t kMaxClassName = 255;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    // When Call returns true, the function gives its failure value before any argument is checked
    // or any state changes. Most functions here start with the same gate; those that ignore the
    // result, such as IsWindow, cannot be stopped by it.
    if (Call("RegisterClassExA", ERROR_NOT_ENOUGH_MEMORY, "%s, %#x, %s",
             windowClass != nullptr ? Text(windowClass->lpszClassName).c_str() : "null",
             windowClass != nullptr ? windowClass->style : 0u,
             windowClass != nullptr ? Handle(windowClass->hInstance).c_str() : "null")) {
        return 0;
    }
    // The order of the tests matters: the name is measured only once it is known to be neither
    // null nor an atom, because an atom is not an address that can be read. A name of 255
    // characters passes and one of 256 does not.
    if (windowClass == nullptr ||
        (windowClass->cbSize != sizeof(WNDCLASSEXA) && windowClass->cbSize != kWndClassSize32) ||
        windowClass->lpszClassName == nullptr || IS_INTRESOURCE(windowClass->lpszClassName) ||
        std::strlen(windowClass->lpszClassName) > kMaxClassName ||
        windowClass->lpfnWndProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Lock lock(S().mutex);
    // A null module stands for the program itself. UnregisterClassA and CreateWindowExA apply the
    // same default, so a class registered with null is found again with null.
    HINSTANCE instance = windowClass->hInstance != nullptr ? windowClass->hInstance : Self();
    // Names are unique per module only; two modules may each register the same one.
    if (ClassLocked(windowClass->lpszClassName, instance, false) != nullptr) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto entry = std::make_unique<WindowClass>();
    entry->name = windowClass->lpszClassName;
    entry->atom = S().nextAtom++;
    // The structure is copied, so the caller may discard its own. The size is then set to the full
    // one, whichever of the two accepted values came in.
    entry->info = *windowClass;
    entry->info.cbSize = sizeof(WNDCLASSEXA);
    entry->info.hInstance = instance;
    entry->info.lpszClassName = nullptr; // set from `name` when handed out
    // Read before the move below, which leaves entry empty.
    const ATOM atom = entry->atom;
    S().classes.push_back(std::move(entry));
    return atom;
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance) {
    if (Call("UnregisterClassA", ERROR_CLASS_HAS_WINDOWS, "%s, %s", Text(className).c_str(),
             Handle(instance).c_str())) {
        return FALSE;
    }
    Lock lock(S().mutex);
    // Only a class of exactly this module is eligible. There is no fallback to other modules or to
    // the system classes, so the latter are reported as not existing.
    WindowClass* found =
        className != nullptr
            ? ClassLocked(className, instance != nullptr ? instance : Self(), false)
            : nullptr;
    if (found == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    // A window keeps copies of its class's name and module rather than a pointer to the class, so
    // its users are found by comparing both. A window in the middle of its destruction still
    // counts until it is retired.
    for (const auto& w : S().windows) {
        if (SameName(found->name.c_str(), w->className) && w->instance == found->info.hInstance) {
            SetLastError(ERROR_CLASS_HAS_WINDOWS);
            return FALSE;
        }
    }
    // This frees the entry, so found must not be used after it.
    std::erase_if(S().classes, [found](const auto& c) { return c.get() == found; });
    return TRUE;
}

BOOL WINAPI GetClassInfoExA(HINSTANCE instance, LPCSTR className, LPWNDCLASSEXA windowClass) {
    if (Call("GetClassInfoExA", ERROR_CLASS_DOES_NOT_EXIST, "%s, %s", Handle(instance).c_str(),
             Text(className).c_str())) {
        return FALSE;
    }
    if (className == nullptr || windowClass == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(S().mutex);
    // A null module asks for the system's classes only.
    const WindowClass* found =
        instance != nullptr ? ClassLocked(className, instance, false) : nullptr;
    // The module's own class comes first, so one registered under a system name hides the system's
    // class from that module.
    if (found == nullptr) {
        found = SystemClass(className);
    }
    if (found == nullptr) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    *windowClass = found->info;
    // The stored lpszClassName is null, so the caller gets back the pointer it passed in. That
    // pointer may be an atom, and as a string it lives only as long as the caller keeps it.
    windowClass->lpszClassName = className;
    // The atom doubles as the success value, so callers should test for nonzero and not compare
    // with TRUE.
    return found->atom;
}

// [SECTION] Creating and destroying windows

namespace {

// Popups without a caption have no frame on the display either.
bool Bordered(DWORD style) {
    return (style & WS_POPUP) == 0 || (style & WS_CAPTION) != 0;
}

// Shows a new top-level window on the real display; without one, or when
// the display refuses, the window stays the stand-in's alone.
void OpenReal(HWND window) {
    // What the display needs is copied under the lock, so that Open runs without it. The window
    // cannot be destroyed from another thread in between, because DestroyWindow accepts only the
    // owner, and the owner is the thread running this.
    RECT client{};
    DWORD style = 0;
    UINT classStyle = 0;
    std::string title;
    {
        Lock lock(S().mutex);
        client = ClientOf(window);
        style = window->style;
        classStyle = window->classStyle;
        title = window->title;
    }
    const bool opened =
        winapi::sdl::Open(window, title.c_str(), client, Bordered(style),
                          (style & WS_THICKFRAME) != 0, (classStyle & CS_DBLCLKS) != 0);
    Lock lock(S().mutex);
    // From here on, SetWindowPos, ShowWindow, SetWindowLongA and DestroyTree pass their changes on
    // to the display; with real false they only update the record and send messages.
    window->real = opened;
}

} // namespace

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    if (Call("CreateWindowExA", ERROR_NOT_ENOUGH_MEMORY,
             "%#x, %s, %s, %#x, %d, %d, %d, %d, %s, %s, %s", exStyle, Text(className).c_str(),
             Text(windowName).c_str(), style, x, y, width, height,
             parent == &S().desktop ? "desktop" : Handle(parent).c_str(), Handle(instance).c_str(),
             Handle(param).c_str())) {
        return nullptr;
    }
    // Creation has two phases. The record is built and entered in the table under the lock; then
    // the lock is released for the messages, because the window's procedure will call back into
    // these functions.
    HWND handle = nullptr;
    {
        Lock lock(S().mutex);
        const WindowClass* windowClass = nullptr;
        if (className != nullptr) {
            HINSTANCE own = instance != nullptr ? instance : Self();
            // Three searches in order of preference: the calling module's classes, those of any
            // other module, and finally the system's.
            windowClass = ClassLocked(className, own, false);
            if (windowClass == nullptr) {
                windowClass = ClassLocked(className, own, true);
            }
            if (windowClass == nullptr) {
                windowClass = SystemClass(className);
            }
        }
        if (windowClass == nullptr) {
            SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
            return nullptr;
        }
        // The desktop as parent means no parent, which makes the window top-level. Any other
        // parent must be in the local table, so a proxy from FindWindowA is refused.
        if (parent == &S().desktop) {
            parent = nullptr;
        } else if (parent != nullptr && !IsLocalLocked(parent)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return nullptr;
        }
        int screenW = 0;
        int screenH = 0;
        int bits = 0;
        winapi::display::Screen(&screenW, &screenH, &bits);
        // A default x discards the given y as well, and a default width discards the given height.
        // On a 640 by 480 screen, a default size comes out as 480 by 360.
        if (x == CW_USEDEFAULT) {
            x = 0;
            y = 0;
        }
        if (width == CW_USEDEFAULT) {
            width = screenW * 3 / 4;
            height = screenH * 3 / 4;
        }
        auto window = std::make_unique<HWND__>();
        window->className = windowClass->name;
        window->title = windowName != nullptr ? windowName : "";
        // The procedure and class style are copied here, so the window does not depend on the
        // class entry afterwards.
        window->proc = windowClass->info.lpfnWndProc;
        window->classStyle = windowClass->info.style;
        window->instance = windowClass->info.hInstance;
        // Overlapped windows always have a caption and clip their siblings.
        DWORD fixed = style & ~WS_VISIBLE;
        if ((style & (WS_POPUP | WS_CHILD)) == 0) {
            fixed |= WS_CLIPSIBLINGS | WS_CAPTION;
        }
        window->style = fixed;
        // Must follow the style fix-up: the caption added to an overlapped window includes
        // WS_DLGFRAME, which FixExStyle looks at.
        window->exStyle = FixExStyle(exStyle, fixed);
        window->parent = parent;
        window->rect = {x, y, Edge(x, width), Edge(y, height)};
        // The creating thread owns the window for good. Only that thread may destroy it, and
        // display changes and queued input are directed by this id.
        window->owner = std::this_thread::get_id();
        handle = window.get();
        // The window must be in the table before the first message, since Send calls nothing for a
        // handle it cannot find there.
        S().windows.push_back(std::move(window));
    }
    // The fields run in the reverse order of the parameters. The style is the one the caller asked
    // for, WS_VISIBLE included, while defaulted positions and sizes and a desktop parent have
    // already been resolved.
    CREATESTRUCTA create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A FALSE answer to WM_NCCREATE stops creation before WM_CREATE is sent; after that only -1
    // stops it. The half-made window goes through DestroyWindow, so its procedure still receives
    // WM_DESTROY and WM_NCDESTROY.
    if (Send(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)) == FALSE ||
        Send(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (!winapi::window::IsLiveWindow(handle)) {
        return nullptr; // its own WM_CREATE destroyed it
    }
    // Other processes find the window only once it can answer. Without a
    // safe directory it simply stays private to this process.
    if (parent == nullptr) {
        winapi::ipc::Publish(handle->className.c_str(), handle->title.c_str(), &handle->published);
        if (winapi::sdl::Start()) {
            OpenReal(handle);
        }
    }
    // Tests the caller's style, because WS_VISIBLE was stripped from the stored one. ShowWindow
    // therefore sees a hidden window becoming visible and sends the full set of first-show
    // messages.
    if ((style & WS_VISIBLE) != 0) {
        ShowWindow(handle, SW_SHOW);
    }
    return handle;
}

namespace {

// Declared ahead because DestroyWindow needs it before the activation section defines it.
void Deactivate(HWND window, HWND next);

// Destroys one window and its children; the window is live and ours.
void DestroyTree(HWND window) {
    // The children are listed before any message goes out, since the handlers may change the
    // table. Each window gets WM_DESTROY before its children do and WM_NCDESTROY after they are
    // gone, so a parent can still reach its children in the first and must not expect them in the
    // second.
    std::vector<HWND> children;
    {
        Lock lock(S().mutex);
        window->destroying = true;
        for (const auto& w : S().windows) {
            if (w->parent == window) {
                children.push_back(w.get());
            }
        }
    }
    Send(window, WM_DESTROY, 0, 0);
    for (HWND child : children) {
        // The parent's WM_DESTROY handler may already have destroyed this child, or a sibling's
        // handler may have. Its record is normally still retired rather than freed, but it must
        // not be destroyed twice.
        if (winapi::window::IsLiveWindow(child)) {
            DestroyTree(child);
        }
    }
    Send(window, WM_NCDESTROY, 0, 0);
    if (window->real) {
        winapi::sdl::Close(window);
    }
    winapi::display::ForgetWindow(window);
    // Everything that could still lead to the window is cleared under the same lock that retires
    // it: its published entry, timers, queued messages, focus and activation. Otherwise a later
    // message or timer would carry a dead handle.
    Lock lock(S().mutex);
    winapi::ipc::Unpublish(&window->published);
    std::erase_if(S().timers, [window](const Timer& t) { return t.window == window; });
    std::erase_if(S().queue, [window](const Posted& p) { return p.msg.hwnd == window; });
    if (S().focus == window) {
        S().focus = nullptr;
    }
    if (S().active == window) {
        S().active = nullptr;
    }
    // Comes last, since the steps above still use the record and Send finds the window only while
    // it is in the table.
    RetireLocked(window);
}

} // namespace

BOOL WINAPI DestroyWindow(HWND window) {
    if (Call("DestroyWindow", ERROR_ACCESS_DENIED, "%s", Handle(window).c_str())) {
        return FALSE;
    }
    bool visible = false;
    bool active = false;
    {
        Lock lock(S().mutex);
        if (window == nullptr || !IsLocalLocked(window)) {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        // Refusing other threads means a window cannot vanish under its owner while the owner is
        // between two steps.
        if (window->owner != std::this_thread::get_id()) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // A handler for one of the messages below may call DestroyWindow again on the same window.
        // That call reports success and leaves the work to the one already under way.
        if (window->destroying) {
            return TRUE;
        }
        // Set before any message is sent. From here on Activate, SetFocus and FindWindowA pass the
        // window over, so no handler can make it active again while it goes down.
        window->destroying = true;
        visible = (window->style & WS_VISIBLE) != 0;
        window->style &= ~WS_VISIBLE;
        active = S().active == window;
    }
    if (visible) {
        // The flags say that neither position nor size changed, so DefWindowProcA derives no
        // WM_MOVE or WM_SIZE from this message; it only tells the window that it has been hidden.
        WINDOWPOS pos{window,
                      nullptr,
                      0,
                      0,
                      0,
                      0,
                      SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW |
                          SWP_NOCLIENTMOVE | SWP_NOCLIENTSIZE};
        Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    // Activation is given up before WM_DESTROY, so the window hears WM_ACTIVATE and any
    // WM_KILLFOCUS while it and its children are still whole.
    if (active) {
        Deactivate(window, nullptr);
    }
    DestroyTree(window);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND window) {
    Call("IsWindow", 0, "%s", Handle(window).c_str());
    Lock lock(S().mutex);
    // The desktop needs its own test because it is not in the table. A window being destroyed
    // still answers TRUE until it is retired, so its handlers can go on using the handle.
    return window != nullptr && (window == &S().desktop || IsLocalLocked(window)) ? TRUE : FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
    Call("IsWindowVisible", 0, "%s", Handle(window).c_str());
    Lock lock(S().mutex);
    // The desktop counts as visible whatever its style holds.
    if (window == &S().desktop) {
        return TRUE;
    }
    return window != nullptr && IsLocalLocked(window) && (window->style & WS_VISIBLE) != 0 ? TRUE
                                                                                           : FALSE;
}

HWND WINAPI GetParent(HWND window) {
    Call("GetParent", 0, "%s", Handle(window).c_str());
    Lock lock(S().mutex);
    // Null can mean a top-level window or an unknown handle; the last error is not set to tell
    // them apart.
    return window != nullptr && IsLocalLocked(window) ? window->parent : nullptr;
}

// Copies at most maxCount - 1 characters and the zero byte; 0 for a window
// that is not one of ours.
int WINAPI GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    Call("GetWindowTextA", 0, "%s, %d", Handle(window).c_str(), maxCount);
    if (text == nullptr || maxCount <= 0) {
        return 0;
    }
    // Emptied before the handle is checked, so the caller has a valid string even when the call
    // fails.
    text[0] = '\0';
    Lock lock(S().mutex);
    if (window == nullptr || !IsLocalLocked(window)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // maxCount is at least 1 here, so the subtraction cannot wrap. With the title "Hello" and
    // maxCount 4, n is 3, the buffer receives "Hel" and the result is 3. std::string::copy writes
    // no terminator, hence the line after it.
    const std::size_t n = std::min(window->title.size(), static_cast<std::size_t>(maxCount - 1));
    window->title.copy(text, n);
    text[n] = '\0';
    return static_cast<int>(n);
}

HWND WINAPI GetDesktopWindow() {
    Call("GetDesktopWindow", 0, "%s", "");
    return &S().desktop;
}

// [SECTION] Activation and focus

namespace {

// The window losing activation hears of it first; its focus goes with it.
void Deactivate(HWND window, HWND next) {
    HWND lostFocus = nullptr;
    {
        Lock lock(S().mutex);
        // When Activate calls this, the active window has already been changed and this test
        // fails. It matters for direct calls, when a window is hidden, destroyed or loses the
        // display's focus, where next takes over, usually null.
        if (S().active == window) {
            S().active = next;
        }
        // The focus may lie on a child, so the comparison is made with its top-level window. It is
        // cleared before any message, and GetFocus in a handler therefore no longer reports it.
        if (S().focus != nullptr && TopLevelOf(S().focus) == window) {
            lostFocus = S().focus;
            S().focus = nullptr;
        }
        // While this is above zero, Activate refuses to start, so a handler cannot begin a second
        // change inside the first. It is a count and not a flag because Activate calls Deactivate:
        // it goes 1, 2, 1, 0.
        ++S().activating;
    }
    Send(window, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(next));
    if (lostFocus != nullptr) {
        Send(lostFocus, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    }
    Lock lock(S().mutex);
    --S().activating;
}

// Makes `window` (top-level, live, or null) the active window; answers the
// previous one. Refused while another activation is under way.
HWND Activate(HWND window) {
    HWND previous = nullptr;
    {
        Lock lock(S().mutex);
        previous = S().active;
        // Nothing is sent when another change is running, when the window is already active, or
        // when it is gone or being destroyed. The active window is then returned as it stands.
        if (S().activating > 0 || previous == window ||
            (window != nullptr && (!IsLocalLocked(window) || window->destroying))) {
            return previous;
        }
        ++S().activating;
        // Recorded before the messages, so a handler that asks for the active window gets the new
        // one. It also lets SetFocus, called from the default WM_ACTIVATE handling, see that no
        // further activation is needed.
        S().active = window;
    }
    if (previous != nullptr && winapi::window::IsLiveWindow(previous)) {
        Deactivate(previous, window);
    }
    if (window != nullptr) {
        // If the procedure leaves this to DefWindowProcA, the focus moves to the window as well.
        // Should the handler for the previous window have destroyed this one, Send does nothing.
        Send(window, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    }
    Lock lock(S().mutex);
    --S().activating;
    return previous;
}

} // namespace

BOOL WINAPI SetForegroundWindow(HWND window) {
    if (Call("SetForegroundWindow", ERROR_ACCESS_DENIED, "%s", Handle(window).c_str())) {
        return FALSE;
    }
    // Valid sets the last error for an unknown handle; the second test also turns away a window
    // whose destruction has begun.
    if (!Valid(window) || !winapi::window::IsLiveWindow(window)) {
        return FALSE;
    }
    // Activation belongs to top-level windows, so a child stands for the one it lies in.
    HWND top = TopLevelOf(window);
    bool real = false;
    {
        Lock lock(S().mutex);
        real = top->real;
    }
    if (real) {
        winapi::sdl::Raise(top);
    }
    Activate(top);
    return TRUE;
}

HWND WINAPI GetForegroundWindow() {
    Call("GetForegroundWindow", 0, "%s", "");
    Lock lock(S().mutex);
    // One active window is kept for the whole process, so this gives the same answer as
    // GetActiveWindow, and null when none of this process's windows is active.
    return S().active;
}

HWND WINAPI SetActiveWindow(HWND window) {
    if (Call("SetActiveWindow", ERROR_INVALID_WINDOW_HANDLE, "%s", Handle(window).c_str())) {
        return nullptr;
    }
    if (window != nullptr && !Valid(window)) {
        return nullptr;
    }
    // Null takes activation away from the current window without giving it to another. A null
    // result can mean either failure or that no window was active before.
    return Activate(window != nullptr ? TopLevelOf(window) : nullptr);
}

HWND WINAPI GetActiveWindow() {
    Call("GetActiveWindow", 0, "%s", "");
    Lock lock(S().mutex);
    return S().active;
}

HWND WINAPI SetFocus(HWND window) {
    if (Call("SetFocus", ERROR_INVALID_WINDOW_HANDLE, "%s", Handle(window).c_str())) {
        return nullptr;
    }
    if (window != nullptr && !Valid(window)) {
        return nullptr;
    }
    // Activation comes first, so its messages precede the focus messages. For a child of an
    // inactive window, the default WM_ACTIVATE handling first puts the focus on the top-level
    // window through a nested SetFocus; the code below then moves it on to the child and returns
    // the top-level window as previous.
    if (window != nullptr) {
        bool activate = false;
        {
            Lock lock(S().mutex);
            activate = S().active != TopLevelOf(window);
        }
        if (activate) {
            Activate(TopLevelOf(window));
        }
    }
    HWND previous = nullptr;
    {
        Lock lock(S().mutex);
        previous = S().focus;
        // The window is checked again because the activation handlers may have destroyed it.
        // Setting the focus where it already is sends no messages.
        if (previous == window ||
            (window != nullptr && (!IsLocalLocked(window) || window->destroying))) {
            return previous;
        }
        // Changed before either message, so GetFocus called from a WM_KILLFOCUS handler already
        // reports the new window.
        S().focus = window;
    }
    if (previous != nullptr) {
        Send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    }
    if (window != nullptr) {
        Send(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    }
    return previous;
}

HWND WINAPI GetFocus() {
    Call("GetFocus", 0, "%s", "");
    Lock lock(S().mutex);
    return S().focus;
}

// [SECTION] What the real display reports

namespace {

// The user moved or sized the window: its rectangle follows the client
// area the display reports, and the window hears of it as from
// SetWindowPos.
void Replace(HWND window, const winapi::sdl::Event& e) {
    // The event carries the client area's position for a move and its size otherwise, while the
    // record holds the outer rectangle. The difference from the current client area is therefore
    // applied to the rectangle, which leaves the frame's thickness out of the sum.
    WINDOWPOS pos{};
    {
        Lock lock(S().mutex);
        const RECT client = ClientOf(window);
        RECT& r = window->rect;
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
        if (e.kind == winapi::sdl::Event::kMoved) {
            const LONG dx = e.x - client.left;
            const LONG dy = e.y - client.top;
            // An event that reports what the record already holds, such as the echo of the
            // program's own SetWindowPos, ends here without a message.
            if (dx == 0 && dy == 0) {
                return;
            }
            // Both edges shift by the same amount, so the size is kept: with the client area at
            // (104, 123) and a report of (114, 123), the whole window moves 10 to the right. The
            // flags then lead DefWindowProcA to send WM_MOVE alone.
            r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            flags |= SWP_NOSIZE | SWP_NOCLIENTSIZE;
        } else {
            const LONG dw = e.x - (client.right - client.left);
            const LONG dh = e.y - (client.bottom - client.top);
            if (dw == 0 && dh == 0) {
                return;
            }
            // The top left corner stays where it is, and the flags lead DefWindowProcA to send
            // WM_SIZE alone.
            r.right += dw;
            r.bottom += dh;
            flags |= SWP_NOMOVE | SWP_NOCLIENTMOVE;
        }
        pos = {window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
    }
    Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
}

// Only the style bit changes; the stored rectangle is kept, so restoring reports the same client
// size as before. A minimized window is told a size of 0 by 0.
void Minimized(HWND window, bool minimized) {
    RECT client{};
    {
        Lock lock(S().mutex);
        if (minimized) {
            window->style |= WS_MINIMIZE;
        } else {
            window->style &= ~WS_MINIMIZE;
        }
        client = ClientOf(window);
    }
    Send(window, WM_SIZE, minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
         minimized ? 0 : MAKELPARAM(client.right - client.left, client.bottom - client.top));
}

} // namespace

namespace winapi::window {

// Turns the display's events into messages and state changes on the calling thread. True means
// that events were fetched, even if every one of them was for a window already gone.
bool TakeDisplayEvents() {
    if (!winapi::sdl::Started()) {
        return false;
    }
    const std::vector<winapi::sdl::Event> events = winapi::sdl::Pump();
    for (const winapi::sdl::Event& e : events) {
        // Checked for each event, because a handler run for an earlier one in the batch may have
        // destroyed the window.
        if (!IsLiveWindow(e.window)) {
            continue;
        }
        switch (e.kind) {
        // Posted events are queued rather than sent, marked with the window's owning thread and
        // with the time and pointer position at the moment of fetching.
        case winapi::sdl::Event::kPost: {
            POINT at{0, 0};
            winapi::sdl::PointerPosition(&at);
            Lock lock(S().mutex);
            S().queue.push_back(
                {{e.window, e.message, e.wParam, e.lParam, TickCount(), at}, e.window->owner});
            break;
        }
        case winapi::sdl::Event::kClose:
            // The close box's way in Win32: DefWindowProcA turns it into WM_CLOSE.
            Send(e.window, WM_SYSCOMMAND, SC_CLOSE, 0);
            break;
        case winapi::sdl::Event::kMoved:
        case winapi::sdl::Event::kResized:
            Replace(e.window, e);
            break;
        case winapi::sdl::Event::kExposed: {
            {
                // The window is marked invalid before Repaint is called, and the lock is released
                // first.
                Lock lock(S().mutex);
                e.window->invalid = true;
            }
            winapi::display::Repaint(e.window);
            break;
        }
        case winapi::sdl::Event::kFocus:
            Activate(e.window);
            break;
        // The program may have moved activation elsewhere before this report arrives, so only a
        // window that is still the active one is deactivated.
        case winapi::sdl::Event::kUnfocus: {
            bool active = false;
            {
                Lock lock(S().mutex);
                active = S().active == e.window;
            }
            if (active) {
                Deactivate(e.window, nullptr);
            }
            break;
        }
        case winapi::sdl::Event::kMinimized:
        case winapi::sdl::Event::kRestored:
            Minimized(e.window, e.kind == winapi::sdl::Event::kMinimized);
            break;
        }
    }
    return !events.empty();
}

void FollowDisplayMode(bool changed) {
    std::vector<HWND> popups;
    {
        Lock lock(S().mutex);
        for (const auto& w : S().windows) {
            // On a changed mode, only the popups of this thread go fullscreen. On the way back,
            // every real window of the thread is included, since a window may have lost WS_POPUP
            // after it went fullscreen.
            if (w->real && w->owner == std::this_thread::get_id() &&
                (!changed || (w->style & WS_POPUP) != 0)) {
                popups.push_back(w.get());
            }
        }
    }
    for (HWND w : popups) {
        winapi::sdl::SetFullscreen(w, changed);
    }
}

} // namespace winapi::window

// [SECTION] Rectangles, positions, styles

BOOL WINAPI GetWindowRect(HWND window, LPRECT rect) {
    if (Call("GetWindowRect", ERROR_INVALID_WINDOW_HANDLE, "%s",
             window == &S().desktop ? "desktop" : Handle(window).c_str())) {
        return FALSE;
    }
    // Must come before Valid, which would refuse the desktop. Its rectangle is read from the
    // current display mode on each call, starting at (0, 0).
    if (window == &S().desktop && rect != nullptr) {
        int w = 0;
        int h = 0;
        int bits = 0;
        winapi::display::Screen(&w, &h, &bits);
        *rect = {0, 0, w, h};
        return TRUE;
    }
    if (!Valid(window)) {
        return FALSE;
    }
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(S().mutex);
    *rect = window->rect;
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND window, LPRECT rect) {
    if (Call("GetClientRect", ERROR_INVALID_WINDOW_HANDLE, "%s", Handle(window).c_str())) {
        return FALSE;
    }
    // The desktop has no frame, so its client area equals its whole rectangle.
    if (window == &S().desktop && rect != nullptr) {
        return GetWindowRect(window, rect);
    }
    if (!Valid(window)) {
        return FALSE;
    }
    if (rect == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    Lock lock(S().mutex);
    // Client coordinates start at (0, 0), so only the size of the derived area is passed on.
    const RECT client = ClientOf(window);
    *rect = {0, 0, client.right - client.left, client.bottom - client.top};
    return TRUE;
}

BOOL WINAPI SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    if (Call("SetWindowPos", ERROR_INVALID_WINDOW_HANDLE, "%s, %s, %d, %d, %d, %d, %#x",
             Handle(window).c_str(),
             insertAfter == HWND_TOPMOST     ? "HWND_TOPMOST"
             : insertAfter == HWND_NOTOPMOST ? "HWND_NOTOPMOST"
                                             : Handle(insertAfter).c_str(),
             x, y, cx, cy, flags)) {
        return FALSE;
    }
    if (!Valid(window)) {
        return FALSE;
    }
    // The lock covers only the change to the record. These variables carry what the display calls,
    // the message and the activation need once it is released.
    WINDOWPOS pos{};
    bool activate = false;
    bool real = false;
    RECT realClient{};
    bool realVisible = false;
    {
        Lock lock(S().mutex);
        const RECT oldClient = ClientOf(window);
        RECT& r = window->rect;
        if ((flags & SWP_NOMOVE) == 0) {
            // A move keeps the size. The width and height are taken in long long because the
            // difference of two extreme LONG values would not fit in LONG, and Edge caps the new
            // far edges.
            const long long w = static_cast<long long>(r.right) - r.left;
            const long long h = static_cast<long long>(r.bottom) - r.top;
            r = {x, y, Edge(x, w), Edge(y, h)};
        }
        // Done after the move, so the new size is measured from the new corner. A negative cx or
        // cy gives an empty rectangle.
        if ((flags & SWP_NOSIZE) == 0) {
            r.right = Edge(r.left, cx);
            r.bottom = Edge(r.top, cy);
        }
        // No stacking order is kept here: only the topmost bit is recorded, and any other
        // insertAfter is merely passed on in the message.
        if ((flags & SWP_NOZORDER) == 0 && IsTopLevel(window)) {
            if (insertAfter == HWND_TOPMOST) {
                window->exStyle |= WS_EX_TOPMOST;
            } else if (insertAfter == HWND_NOTOPMOST) {
                window->exStyle &= ~WS_EX_TOPMOST;
            }
        }
        // If both flags are given, showing wins.
        if ((flags & SWP_SHOWWINDOW) != 0) {
            window->style |= WS_VISIBLE;
        } else if ((flags & SWP_HIDEWINDOW) != 0) {
            window->style &= ~WS_VISIBLE;
        }
        const RECT client = ClientOf(window);
        UINT reported = flags;
        // Until a window has been placed once, by this function or by ShowWindow, neither
        // no-change flag is added here. DefWindowProcA then sends WM_MOVE and WM_SIZE even though
        // nothing differs, and the program learns its initial client area.
        if (window->placed && client.left == oldClient.left && client.top == oldClient.top) {
            reported |= SWP_NOCLIENTMOVE;
        }
        if (window->placed && client.right - client.left == oldClient.right - oldClient.left &&
            client.bottom - client.top == oldClient.bottom - oldClient.top) {
            reported |= SWP_NOCLIENTSIZE;
        }
        window->placed = true;
        pos = {window, insertAfter, r.left, r.top, r.right - r.left, r.bottom - r.top, reported};
        // A hidden or child window is never activated by a move. The visibility used is the one
        // after this call's own show or hide flag.
        activate = (flags & SWP_NOACTIVATE) == 0 && IsTopLevel(window) &&
                   (window->style & WS_VISIBLE) != 0;
        real = window->real;
        realClient = client;
        realVisible = (window->style & WS_VISIBLE) != 0;
    }
    // The display is brought into line before the message, so a handler that draws meets the new
    // place and size.
    if (real) {
        winapi::sdl::Place(window, realClient);
        if ((flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW)) != 0) {
            winapi::sdl::Show(window, realVisible);
        }
    }
    Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (activate) {
        Activate(window);
    }
    return TRUE;
}

LONG WINAPI SetWindowLongA(HWND window, int index, LONG value) {
    if (Call("SetWindowLongA", ERROR_INVALID_WINDOW_HANDLE, "%s, %d, %#x", Handle(window).c_str(),
             index, static_cast<unsigned>(value))) {
        return 0;
    }
    if (!Valid(window)) {
        return 0;
    }
    Lock lock(S().mutex);
    LONG previous = 0;
    switch (index) {
    case GWL_STYLE:
        previous = static_cast<LONG>(window->style);
        // The new bits are stored as given. Setting or clearing WS_VISIBLE here neither sends
        // messages nor shows or hides the window on the display, and a changed frame alters the
        // client area derived by ClientOf at once.
        window->style = static_cast<DWORD>(value);
        if (window->real) {
            // The frame follows at once; the place follows SetWindowPos.
            winapi::sdl::SetFrame(window, Bordered(window->style),
                                  (window->style & WS_THICKFRAME) != 0);
            // Fullscreen goes with popups, so a window that gives up WS_POPUP leaves it.
            if ((window->style & WS_POPUP) == 0) {
                winapi::sdl::SetFullscreen(window, false);
            }
        }
        return previous;
    case GWL_EXSTYLE:
        previous = static_cast<LONG>(window->exStyle);
        // The edge bit is recomputed, so a later GetWindowLongA may differ from the value passed
        // in.
        window->exStyle = FixExStyle(static_cast<DWORD>(value), window->style);
        return previous;
    case GWL_ID:
        // A previous value of 0 looks the same as failure, for this and the other indexes.
        previous = window->id;
        window->id = value;
        return previous;
    case GWL_USERDATA:
        previous = window->userData;
        window->userData = value;
        return previous;
    default:
        // GWL_WNDPROC and the other pointers do not fit 32 bits on the host.
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG WINAPI GetWindowLongA(HWND window, int index) {
    if (Call("GetWindowLongA", ERROR_INVALID_WINDOW_HANDLE, "%s, %d", Handle(window).c_str(),
             index)) {
        return 0;
    }
    if (!Valid(window)) {
        return 0;
    }
    Lock lock(S().mutex);
    switch (index) {
    case GWL_STYLE:
        return static_cast<LONG>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG>(window->exStyle);
    case GWL_ID:
        return window->id;
    case GWL_USERDATA:
        return window->userData;
    default:
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

BOOL WINAPI ShowWindow(HWND window, int command) {
    if (Call("ShowWindow", ERROR_INVALID_WINDOW_HANDLE, "%s, %d", Handle(window).c_str(),
             command)) {
        return FALSE;
    }
    if (!Valid(window)) {
        return FALSE;
    }
    bool wasVisible = false;
    bool topLevel = false;
    bool active = false;
    bool firstPlacement = false;
    // Every command except SW_HIDE shows the window, including the minimizing ones.
    const bool show = command != SW_HIDE;
    {
        Lock lock(S().mutex);
        wasVisible = (window->style & WS_VISIBLE) != 0;
        topLevel = IsTopLevel(window);
        active = S().active == window;
        if (show) {
            window->style |= WS_VISIBLE;
            // Both bits are cleared first, so the plain show commands also restore. The rectangle
            // is left alone in every case; only the style records the state.
            window->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
            if (command == SW_MINIMIZE || command == SW_SHOWMINIMIZED ||
                command == SW_SHOWMINNOACTIVE) {
                window->style |= WS_MINIMIZE;
            } else if (command == SW_MAXIMIZE) {
                window->style |= WS_MAXIMIZE;
            }
        } else {
            window->style &= ~WS_VISIBLE;
        }
        // The first show counts as a placement even if SetWindowPos was never called.
        firstPlacement = !window->placed;
        window->placed = true;
        if (window->real) {
            winapi::sdl::Show(window, show);
        }
    }
    // Messages go out only when visibility changes. On the first show the client flags are left
    // out, so DefWindowProcA follows with WM_MOVE and WM_SIZE; hiding and showing again gives
    // WM_SHOWWINDOW and WM_WINDOWPOSCHANGED without those two.
    if (show != wasVisible) {
        Send(window, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                     (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW | SWP_NOACTIVATE);
        if (!firstPlacement) {
            flags |= SWP_NOCLIENTMOVE | SWP_NOCLIENTSIZE;
        }
        RECT r{};
        {
            Lock lock(S().mutex);
            if (!IsLocalLocked(window)) {
                return wasVisible ? TRUE : FALSE; // WM_SHOWWINDOW destroyed it
            }
            r = window->rect;
        }
        WINDOWPOS pos{window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, flags};
        Send(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    }
    // The commands missing here, such as SW_SHOWNA, SW_SHOWNOACTIVATE and SW_MINIMIZE, show the
    // window without making it active.
    const bool activates = command == SW_SHOW || command == SW_SHOWNORMAL ||
                           command == SW_SHOWMAXIMIZED || command == SW_RESTORE ||
                           command == SW_SHOWDEFAULT || command == SW_SHOWMINIMIZED;
    // Uses the activation noted before the messages were sent. Hiding the active window leaves
    // none active, as no successor is chosen.
    if (!show && active) {
        Deactivate(window, nullptr);
    } else if (show && activates && topLevel) {
        Activate(window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI UpdateWindow(HWND window) {
    if (Call("UpdateWindow", ERROR_INVALID_WINDOW_HANDLE, "%s", Handle(window).c_str())) {
        return FALSE;
    }
    if (!Valid(window)) {
        return FALSE;
    }
    bool paint = false;
    {
        Lock lock(S().mutex);
        // Only a visible window that has not been painted yet gets WM_PAINT. The mark is set
        // before sending, so an UpdateWindow call from within the paint handler does not send it
        // again.
        paint = (window->style & WS_VISIBLE) != 0 && !window->painted;
        window->painted = window->painted || paint;
    }
    if (paint) {
        Send(window, WM_PAINT, 0, 0);
    }
    return TRUE;
}

// [SECTION] The default window procedure

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Follow-up messages go through Send to the window's own procedure and not straight to the
    // code here, so a program can step in at any point of a chain such as WM_SYSCOMMAND, WM_CLOSE,
    // DestroyWindow.
    Call("DefWindowProcA", 0, "%s, %s, %#llx, %#llx", Handle(window).c_str(),
         Message(message).c_str(), static_cast<unsigned long long>(wParam),
         static_cast<unsigned long long>(lParam));
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ACTIVATE:
        // This is how a newly activated window comes by the focus; a procedure that swallows
        // WM_ACTIVATE must set it itself.
        if (LOWORD(wParam) != WA_INACTIVE) {
            SetFocus(window);
        }
        return 0;
    case WM_WINDOWPOSCHANGED: {
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        // The window may have been destroyed by an earlier handler, and ClientOf must not be
        // called for one outside the table.
        if (pos == nullptr || !Valid(window)) {
            return 0;
        }
        RECT client{};
        DWORD style = 0;
        {
            Lock lock(S().mutex);
            client = ClientOf(window);
            style = window->style;
        }
        // WM_MOVE and WM_SIZE arise here, in this order, when the flags do not rule them out. A
        // procedure that handles WM_WINDOWPOSCHANGED without passing it on therefore never gets
        // them from this path. A client area at (104, 123) is packed as 0x007B0068.
        if ((pos->flags & SWP_NOCLIENTMOVE) == 0) {
            Send(window, WM_MOVE, 0, MAKELPARAM(client.left, client.top));
        }
        if ((pos->flags & SWP_NOCLIENTSIZE) == 0) {
            // If both bits are set, minimized wins over maximized.
            const WPARAM kind = (style & WS_MINIMIZE) != 0   ? SIZE_MINIMIZED
                                : (style & WS_MAXIMIZE) != 0 ? SIZE_MAXIMIZED
                                                             : SIZE_RESTORED;
            Send(window, WM_SIZE, kind,
                 MAKELPARAM(client.right - client.left, client.bottom - client.top));
        }
        return 0;
    }
    case WM_SYSKEYDOWN:
        // Alt+F4: bit 29 of lParam is the Alt key.
        if (wParam == static_cast<WPARAM>(VK_F4) && (lParam & (1L << 29)) != 0) {
            Send(window, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so they are masked off: 0xF012 is
        // handled as SC_MOVE, 0xF010.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            Send(window, WM_CLOSE, 0, 0);
            break;
        case SC_MOVE:
        case SC_SIZE:
            // No interactive move or resize takes place here, so the end follows the start at once
            // and programs that pause between the two always resume.
            Send(window, WM_ENTERSIZEMOVE, 0, 0);
            Send(window, WM_EXITSIZEMOVE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            break;
        case SC_MAXIMIZE:
            ShowWindow(window, SW_MAXIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_PAINT: {
        Lock lock(S().mutex);
        // Default painting draws nothing. It only marks the window as painted and valid, so that
        // UpdateWindow does not ask again.
        if (window != nullptr && IsLocalLocked(window)) {
            window->painted = true;
            window->invalid = false;
        }
        return 0;
    }
    default:
        return 0;
    }
}

// [SECTION] Finding

namespace {

// One proxy per socket, so finding the same remote window twice gives the same handle. Each record
// is owned through a pointer, so its address survives growth of the table. The caller holds
// S().mutex.
HWND RemoteForLocked(const std::string& socket) {
    for (const auto& w : S().remotes) {
        if (w->remoteSocket == socket) {
            return w.get();
        }
    }
    auto proxy = std::make_unique<HWND__>();
    proxy->remoteSocket = socket;
    S().remotes.push_back(std::move(proxy));
    return S().remotes.back().get();
}

} // namespace

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    if (Call("FindWindowA", ERROR_SUCCESS, "%s, %s", Text(className).c_str(),
             Text(windowName).c_str())) {
        return nullptr;
    }
    // A class may be named by its atom (a small integer in the pointer);
    // atoms are this process's, so such a class is looked for here only.
    const bool byAtom = className != nullptr && IS_INTRESOURCE(className);
    {
        Lock lock(S().mutex);
        std::string atomName;
        if (byAtom) {
            // The atom is looked up among the classes of every module. An unknown one ends the
            // search here, as other processes could not make sense of it.
            const WindowClass* c = ClassLocked(className, nullptr, true);
            if (c == nullptr) {
                return nullptr;
            }
            atomName = c->name;
        }
        // Points into atomName, which is why that string is declared outside the branch that fills
        // it.
        const char* wanted = byAtom ? atomName.c_str() : className;
        for (const auto& w : S().windows) {
            // Null for either argument matches anything. The oldest matching top-level window
            // wins, whether visible or not, and one being destroyed is passed over.
            if (IsTopLevel(w.get()) && !w->destroying &&
                (wanted == nullptr || SameName(wanted, w->className)) &&
                (windowName == nullptr || SameName(windowName, w->title))) {
                return w.get();
            }
        }
    }
    if (byAtom) {
        return nullptr;
    }
    // Other processes are asked only when no window here matches, and with the lock released.
    const std::string socket = winapi::ipc::Find(className, windowName);
    if (socket.empty()) {
        return nullptr;
    }
    Lock lock(S().mutex);
    return RemoteForLocked(socket);
}

// [SECTION] Message boxes

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (Call("MessageBoxA", ERROR_NOT_ENOUGH_MEMORY, "%s, %s, %s, %#x", Handle(owner).c_str(),
             Text(text).c_str(), Text(caption).c_str(), type)) {
        return 0;
    }
    // One write, so lines of threads or processes sharing stderr never mix.
    std::string line = caption != nullptr ? caption : "Error";
    line += ": ";
    line += text != nullptr ? text : "";
    // One line, whatever line breaks the text has.
    std::replace(line.begin(), line.end(), '\r', ' ');
    std::replace(line.begin(), line.end(), '\n', ' ');
    line += "\n";
    [[maybe_unused]] const ssize_t written = ::write(2, line.data(), line.size());

    // Nobody is asked: the answer is the default button's id. The row is the kind of box and the
    // column the default button; rows with fewer than three buttons fill the spare columns with
    // their first one.
    static constexpr int kButtons[][3] = {
        {IDOK, IDOK, IDOK},                 // MB_OK
        {IDOK, IDCANCEL, IDOK},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},       // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},            // MB_YESNOCANCEL
        {IDYES, IDNO, IDYES},               // MB_YESNO
        {IDRETRY, IDCANCEL, IDRETRY},       // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE}, // MB_CANCELTRYCONTINUE
    };
    // The low four bits give the kind and bits 8 to 11 the default button. MB_YESNO with
    // MB_DEFBUTTON2 is 0x104, so kind is 4, button is 1 and the answer is IDNO.
    const UINT kind = type & 0xF;
    const UINT button = (type >> 8) & 0xF;
    // Checked after the line has been written, so the text appears even when the type is refused.
    // Button 3, a fourth button, is accepted, and the return below answers with the first column
    // for it.
    if (kind >= std::size(kButtons) || button > 3) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return kButtons[kind][button < 3 ? button : 0];
}

// [SECTION] Test interface

namespace tq::standin {

// Clears the tables without sending any message, so no window procedure runs. Atoms keep counting
// up, and one from before the reset does not name a later class.
void ResetWindowSystem() {
    {
        Lock lock(S().mutex);
        for (auto& w : S().windows) {
            winapi::ipc::Unpublish(&w->published);
        }
        // Windows are retired rather than freed, so a handle kept from before the reset does not
        // soon match a new window. Each round removes the last entry, which ends the loop.
        while (!S().windows.empty()) {
            RetireLocked(S().windows.back().get());
        }
        S().classes.clear();
        S().remotes.clear();
        S().queue.clear();
        S().timers.clear();
        S().quits.clear();
        S().active = nullptr;
        S().focus = nullptr;
        // A reset in the middle of an activation would otherwise leave the count above zero, and
        // Activate would refuse from then on.
        S().activating = 0;
    }
    winapi::display::Reset();
    winapi::cursor::Reset();
}

} // namespace tq::standin

bool tq::win32::HasRealDisplay() {
    // Reports whether the display has been started and does not try to start it; CreateWindowExA
    // does that for the first top-level window.
    return winapi::sdl::Started();
}

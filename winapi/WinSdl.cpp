// [SECTION] Loading the library
// [SECTION] Keys: SDL's scancodes and keycodes as Win32 virtual keys
// [SECTION] Windows
// [SECTION] Events
// [SECTION] Display modes and the pointer
#include "winapi/WinSdl.h"

// Declarations only: every SDL function is reached through the table
// below, filled by dlsym, so nothing links against the library.
#include <SDL2/SDL.h>

#include "winapi/WinMessage.h"
#include "winapi/WinWindow.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <dlfcn.h>

namespace winapi::sdl {

namespace {

// [SECTION] Loading the library

#define TQ_SDL_FUNCTIONS(X)                                                                        \
    X(SDL_Init)                                                                                    \
    X(SDL_GetError)                                                                                \
    X(SDL_SetHint)                                                                                 \
    X(SDL_CreateWindow)                                                                            \
    X(SDL_DestroyWindow)                                                                           \
    X(SDL_GetWindowID)                                                                             \
    X(SDL_SetWindowTitle)                                                                          \
    X(SDL_SetWindowPosition)                                                                       \
    X(SDL_SetWindowSize)                                                                           \
    X(SDL_GetWindowPosition)                                                                       \
    X(SDL_GetWindowSize)                                                                           \
    X(SDL_ShowWindow)                                                                              \
    X(SDL_HideWindow)                                                                              \
    X(SDL_RaiseWindow)                                                                             \
    X(SDL_SetWindowBordered)                                                                       \
    X(SDL_SetWindowResizable)                                                                      \
    X(SDL_SetWindowFullscreen)                                                                     \
    X(SDL_SetWindowDisplayMode)                                                                    \
    X(SDL_GetWindowSurface)                                                                        \
    X(SDL_UpdateWindowSurfaceRects)                                                                \
    X(SDL_MapRGB)                                                                                  \
    X(SDL_LockSurface)                                                                             \
    X(SDL_UnlockSurface)                                                                           \
    X(SDL_PollEvent)                                                                               \
    X(SDL_WaitEventTimeout)                                                                        \
    X(SDL_GetModState)                                                                             \
    X(SDL_GetMouseState)                                                                           \
    X(SDL_GetGlobalMouseState)                                                                     \
    X(SDL_StartTextInput)                                                                          \
    X(SDL_GetDesktopDisplayMode)                                                                   \
    X(SDL_GetNumDisplayModes)                                                                      \
    X(SDL_GetDisplayMode)                                                                          \
    X(SDL_ShowCursor)                                                                              \
    X(SDL_CreateSystemCursor)                                                                      \
    X(SDL_SetCursor)                                                                               \
    X(SDL_SetWindowGrab)                                                                           \
    X(SDL_SetWindowMouseRect)

// Each listed name gives one field here and one lookup in Load, so adding an SDL function means
// adding a single X line. The field takes its type from SDL's own declaration, which lets the
// compiler check calls through the table. decltype does not evaluate its operand, so naming the
// function leaves no symbol for the linker to resolve.
struct Library {
#define TQ_SDL_POINTER(name) decltype(&::name) name = nullptr;
    TQ_SDL_FUNCTIONS(TQ_SDL_POINTER)
#undef TQ_SDL_POINTER
};

// A window the display shows, and the stand-in window it stands for.
struct Shown {
    // The key that Find searches by. Open refuses a window that is already listed, so an HWND
    // stands in the list once at most.
    HWND window;
    // Owned by this entry: made in Open and destroyed in Close, just before the entry is erased.
    SDL_Window* real;
    // Fixed at Open from the window's class; AddButton reads it to choose between a plain press
    // and a double click.
    bool doubleClicks;
    // The last state SDL accepted, not the last one asked for; see SetFullscreen. While it is set,
    // Place does nothing and SetMode applies a new mode to the window at once.
    bool fullscreen;
};

// Touched only by the thread that started the library (`owner`), after
// `once` has run; never destroyed, as the last windows close at exit.
struct State {
    std::once_flag once;
    // Stays false when any step of StartOnce fails, which turns the functions of this namespace
    // into calls that do nothing or return false or an empty list.
    bool started = false;
    std::thread::id owner;
    // May be left partly filled when Load fails, so its pointers are good to call just when
    // `started` is true.
    Library f;
    // Open and Close add and erase elements, which can move the others. A Shown* from Find or
    // FindId therefore must not be kept across either call.
    std::vector<Shown> windows;
    // Indexed by SDL_SystemCursor value; SetPointer fills a slot the first time that shape is
    // wanted and reuses it from then on.
    SDL_Cursor* cursors[16] = {};
    int modeWidth = 0; // a mode set by SetMode; 0 for the desktop's
    int modeHeight = 0;
};

// The static local is created once even when several threads arrive together, so they all meet the
// same once_flag in Start.
State& S() {
    static State* state = new State();
    return *state;
}

// The "null" choice wins over both display variables. A variable that is set but empty counts as
// absent: DISPLAY="" with WAYLAND_DISPLAY="wayland-0" still gives true, through the second one.
bool DisplayWanted() {
    const char* choice = std::getenv("TQ_WIN32_DISPLAY");
    if (choice != nullptr && std::strcmp(choice, "null") == 0) {
        return false;
    }
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

bool Load(Library& f) {
    // RTLD_NOW makes unresolved symbols fail here rather than at a later call, and RTLD_LOCAL
    // keeps SDL's names from satisfying other libraries loaded later.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        return false;
    }
    // One missing name makes the whole load fail. A library too old to have one of the listed
    // functions is treated like no library, so no caller has to test single pointers.
    bool complete = true;
#define TQ_SDL_LOAD(name)                                                                          \
    f.name = reinterpret_cast<decltype(f.name)>(dlsym(library, #name));                            \
    complete = complete && f.name != nullptr;
    TQ_SDL_FUNCTIONS(TQ_SDL_LOAD)
#undef TQ_SDL_LOAD
    // The library stays loaded: its windows live until the process ends.
    return complete;
}

// Runs once, from Start. Each early return leaves `started` false, and as call_once does not run
// it again after a normal return, a failure is final for the process. The hints come before
// SDL_Init because SDL reads some of them while it starts up.
void StartOnce() {
    State& s = S();
    if (!DisplayWanted() || !Load(s.f)) {
        return;
    }
    // Win32 programs keep running while another window has the focus, and
    // a click that activates a window is also a click in it.
    s.f.SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    s.f.SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL would otherwise catch SIGINT and SIGTERM and turn them into SDL_QUIT. Pump drops that
    // event, so Ctrl+C in a terminal would no longer end the program.
    s.f.SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL's default is to hold off the screen saver for as long as video runs.
    s.f.SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // On X11, SDL by default asks the window manager to switch off compositing for its windows;
    // this leaves the desktop's setting alone.
    s.f.SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // Frames go to the display's own framebuffer (X11's shared memory), not
    // through an OpenGL texture: nothing to wait for in a driver, and the
    // pixels arrive as they were drawn.
    s.f.SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // The table is already loaded here, but without video no window can be made, so this failure
    // ends the same way as a missing library.
    if (s.f.SDL_Init(SDL_INIT_VIDEO) != 0) {
        return;
    }
    // SDL sends SDL_TEXTINPUT events only while text input is on, and AddText depends on them to
    // make WM_CHAR.
    s.f.SDL_StartTextInput();
    s.owner = std::this_thread::get_id();
    // Set last, so that Mine cannot be true before the table, the video system and the owner are
    // all in place.
    s.started = true;
}

// The gate in front of every use of the window list and the function table by the public
// functions. False before Start, after a failed start and on any thread but the one that started
// the library. New functions here must test it before they touch S().f, whose pointers may be
// null.
bool Mine() {
    return S().started && S().owner == std::this_thread::get_id();
}

// Null for a window without a real counterpart, which callers treat as nothing to do. The pointer
// leads into the vector and lasts until the next Open or Close.
Shown* Find(HWND window) {
    for (Shown& w : S().windows) {
        if (w.window == window) {
            return &w;
        }
    }
    return nullptr;
}

// SDL's events name their window by id, so this asks SDL for the id of each listed window in turn.
// An id that matches none, such as that of a window closed in the meantime, gives null, and Pump
// then drops the event.
Shown* FindId(Uint32 id) {
    for (Shown& w : S().windows) {
        if (S().f.SDL_GetWindowID(w.real) == id) {
            return &w;
        }
    }
    return nullptr;
}

// [SECTION] Keys: SDL's scancodes and keycodes as Win32 virtual keys

// Virtual keys Win32 has and the stand-in's header leaves out.
constexpr int kVkSnapshot = 0x2C;
constexpr int kVkLWin = 0x5B;
constexpr int kVkRWin = 0x5C;
constexpr int kVkApps = 0x5D;
constexpr int kVkMultiply = 0x6A;
constexpr int kVkAdd = 0x6B;
constexpr int kVkSubtract = 0x6D;
constexpr int kVkDecimal = 0x6E;
constexpr int kVkDivide = 0x6F;
constexpr int kVkNumLock = 0x90;
constexpr int kVkScroll = 0x91;
constexpr int kVkClear = 0x0C;

// A key's virtual key, its set-1 scan code (the one Windows reports in
// bits 16-23 of lParam) and whether it is an extended key (bit 24).
struct Key {
    SDL_Scancode code;
    int vk;
    int scan;
    // Tells apart keys that share a scan code: 0x1C is the main Enter when this is false and the
    // keypad's Enter when it is true.
    bool extended;
};

// Keys by position; letters and digits come from the layout (below). The
// punctuation keys carry the US layout's VK_OEM_* codes.
constexpr Key kKeys[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN, 0x1C, false},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE, 0x01, false},
    {SDL_SCANCODE_BACKSPACE, VK_BACK, 0x0E, false},
    {SDL_SCANCODE_TAB, VK_TAB, 0x0F, false},
    {SDL_SCANCODE_SPACE, VK_SPACE, 0x39, false},
    {SDL_SCANCODE_MINUS, 0xBD, 0x0C, false},
    {SDL_SCANCODE_EQUALS, 0xBB, 0x0D, false},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB, 0x1A, false},
    {SDL_SCANCODE_RIGHTBRACKET, 0xDD, 0x1B, false},
    {SDL_SCANCODE_BACKSLASH, 0xDC, 0x2B, false},
    {SDL_SCANCODE_NONUSHASH, 0xDC, 0x2B, false},
    {SDL_SCANCODE_SEMICOLON, 0xBA, 0x27, false},
    {SDL_SCANCODE_APOSTROPHE, 0xDE, 0x28, false},
    {SDL_SCANCODE_GRAVE, 0xC0, 0x29, false},
    {SDL_SCANCODE_COMMA, 0xBC, 0x33, false},
    {SDL_SCANCODE_PERIOD, 0xBE, 0x34, false},
    {SDL_SCANCODE_SLASH, 0xBF, 0x35, false},
    {SDL_SCANCODE_NONUSBACKSLASH, 0xE2, 0x56, false},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL, 0x3A, false},
    {SDL_SCANCODE_F11, 0x7A, 0x57, false},
    {SDL_SCANCODE_F12, VK_F12, 0x58, false},
    {SDL_SCANCODE_PRINTSCREEN, kVkSnapshot, 0x37, true},
    {SDL_SCANCODE_SCROLLLOCK, kVkScroll, 0x46, false},
    {SDL_SCANCODE_PAUSE, VK_PAUSE, 0x45, false},
    {SDL_SCANCODE_INSERT, VK_INSERT, 0x52, true},
    {SDL_SCANCODE_HOME, VK_HOME, 0x47, true},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR, 0x49, true},
    {SDL_SCANCODE_DELETE, VK_DELETE, 0x53, true},
    {SDL_SCANCODE_END, VK_END, 0x4F, true},
    {SDL_SCANCODE_PAGEDOWN, VK_NEXT, 0x51, true},
    {SDL_SCANCODE_RIGHT, VK_RIGHT, 0x4D, true},
    {SDL_SCANCODE_LEFT, VK_LEFT, 0x4B, true},
    {SDL_SCANCODE_DOWN, VK_DOWN, 0x50, true},
    {SDL_SCANCODE_UP, VK_UP, 0x48, true},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock, 0x45, true},
    {SDL_SCANCODE_KP_DIVIDE, kVkDivide, 0x35, true},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply, 0x37, false},
    {SDL_SCANCODE_KP_MINUS, kVkSubtract, 0x4A, false},
    {SDL_SCANCODE_KP_PLUS, kVkAdd, 0x4E, false},
    {SDL_SCANCODE_KP_ENTER, VK_RETURN, 0x1C, true},
    {SDL_SCANCODE_APPLICATION, kVkApps, 0x5D, true},
    {SDL_SCANCODE_LCTRL, VK_CONTROL, 0x1D, false},
    {SDL_SCANCODE_LSHIFT, VK_SHIFT, 0x2A, false},
    {SDL_SCANCODE_LALT, VK_MENU, 0x38, false},
    {SDL_SCANCODE_LGUI, kVkLWin, 0x5B, true},
    {SDL_SCANCODE_RCTRL, VK_CONTROL, 0x1D, true},
    {SDL_SCANCODE_RSHIFT, VK_SHIFT, 0x36, false},
    {SDL_SCANCODE_RALT, VK_MENU, 0x38, true},
    {SDL_SCANCODE_RGUI, kVkRWin, 0x5C, true},
};

// The keypad's digits and point: with Num Lock on they are VK_NUMPAD0-9
// and VK_DECIMAL, otherwise the navigation keys, not extended.
struct PadKey {
    SDL_Scancode code;
    int digitVk;
    int navigationVk;
    // The same in both Num Lock states: keypad 7 reports 0x47 whether it is VK_NUMPAD0 + 7 or
    // VK_HOME. The separate Home key has 0x47 too, but with the extended flag set.
    int scan;
};
constexpr PadKey kPad[] = {
    {SDL_SCANCODE_KP_0, VK_NUMPAD0, VK_INSERT, 0x52},
    {SDL_SCANCODE_KP_1, VK_NUMPAD0 + 1, VK_END, 0x4F},
    {SDL_SCANCODE_KP_2, VK_NUMPAD0 + 2, VK_DOWN, 0x50},
    {SDL_SCANCODE_KP_3, VK_NUMPAD0 + 3, VK_NEXT, 0x51},
    {SDL_SCANCODE_KP_4, VK_NUMPAD0 + 4, VK_LEFT, 0x4B},
    {SDL_SCANCODE_KP_5, VK_NUMPAD0 + 5, kVkClear, 0x4C},
    {SDL_SCANCODE_KP_6, VK_NUMPAD0 + 6, VK_RIGHT, 0x4D},
    {SDL_SCANCODE_KP_7, VK_NUMPAD0 + 7, VK_HOME, 0x47},
    {SDL_SCANCODE_KP_8, VK_NUMPAD0 + 8, VK_UP, 0x48},
    {SDL_SCANCODE_KP_9, VK_NUMPAD0 + 9, VK_PRIOR, 0x49},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal, VK_DELETE, 0x53},
};

// Set-1 scan codes of the letters A-Z and of the digit row 1-9, 0.
constexpr unsigned char kLetterScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                           0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                           0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

// False for keys Win32 has no virtual key for.
bool ToVirtualKey(const SDL_Keysym& key, int* vk, int* scan, bool* extended) {
    // The range tests below rely on SDL numbering A-Z, then 1-9 and 0, and F1-F12 without gaps.
    // `vk` and `scan` are written only when the result is true.
    const SDL_Scancode code = key.scancode;
    *extended = false;
    // The scan code follows the key's position and the virtual key follows the layout. On a French
    // keyboard the key where a US one has Q yields SDLK_a, so it reports 'A' with scan code 0x10.
    // A layout whose symbol is not a Latin letter falls back to the letter of the position, so
    // shortcuts such as Ctrl+C still work there.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
        *scan = kLetterScan[code - SDL_SCANCODE_A];
        // The layout names the letter, as Windows' keyboard layouts do.
        const SDL_Keycode sym = key.sym;
        *vk = sym >= SDLK_a && sym <= SDLK_z ? 'A' + (sym - SDLK_a)
                                             : 'A' + static_cast<int>(code - SDL_SCANCODE_A);
        return true;
    }
    // The digit row goes by position, whatever character the layout prints there. SDL puts 0 after
    // 9: key 1 has index 0, scan code 0x02 and '1'; key 0 has index 9, scan code 0x0B and '0'.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
        const int index = static_cast<int>(code - SDL_SCANCODE_1); // 1..9, then 0
        *scan = 0x02 + index;
        *vk = index == 9 ? '0' : '1' + index;
        return true;
    }
    // F1 to F10 run from 0x3B to 0x44 without a gap. F11 and F12 break that sequence with 0x57 and
    // 0x58, which is why they stand in kKeys instead.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10) {
        const int index = static_cast<int>(code - SDL_SCANCODE_F1);
        *scan = 0x3B + index;
        *vk = VK_F1 + index;
        return true;
    }
    // Num Lock is taken from the key event itself, so the choice matches the moment the key was
    // hit rather than the moment the queue is read.
    for (const PadKey& k : kPad) {
        if (k.code == code) {
            *scan = k.scan;
            *vk = (key.mod & KMOD_NUM) != 0 ? k.digitVk : k.navigationVk;
            return true;
        }
    }
    for (const Key& k : kKeys) {
        if (k.code == code) {
            *vk = k.vk;
            *scan = k.scan;
            *extended = k.extended;
            return true;
        }
    }
    // AddKey then reports nothing at all for the key.
    return false;
}

// Builds the key-state part of wParam for mouse messages. The caller supplies the buttons; Shift
// and Ctrl come from SDL's current state, as its mouse events do not carry modifiers. Left button
// held with Ctrl gives MK_LBUTTON | MK_CONTROL, 0x0001 | 0x0008 = 0x0009.
WPARAM MouseKeys(Uint32 buttons) {
    const SDL_Keymod mod = S().f.SDL_GetModState();
    WPARAM keys = 0;
    keys |= (buttons & SDL_BUTTON_LMASK) != 0 ? MK_LBUTTON : 0;
    keys |= (buttons & SDL_BUTTON_RMASK) != 0 ? MK_RBUTTON : 0;
    keys |= (buttons & SDL_BUTTON_MMASK) != 0 ? MK_MBUTTON : 0;
    keys |= (mod & KMOD_SHIFT) != 0 ? MK_SHIFT : 0;
    keys |= (mod & KMOD_CTRL) != 0 ? MK_CONTROL : 0;
    return keys;
}

// Client coordinates as Win32 packs them: two signed 16-bit halves.
LPARAM Point(int x, int y) {
    // Negative values survive the packing: x = -5 becomes 0xFFFB in the low half, which a program
    // reads back as -5 when it takes the half as signed. That happens when the pointer is dragged
    // out past the left or top edge. AddWheel packs screen coordinates the same way.
    return MAKELPARAM(static_cast<short>(x), static_cast<short>(y));
}

} // namespace

bool Start() {
    // A thread that arrives during the first attempt waits here until it is over, so the answer
    // below is read from a finished start.
    std::call_once(S().once, StartOnce);
    return Mine();
}

bool Started() {
    return Mine();
}

// [SECTION] Windows

bool Open(HWND window, const char* title, RECT client, bool bordered, bool resizable,
          bool classDoubleClicks) {
    // Mine comes first, as the list belongs to the starting thread. A second Open for the same
    // HWND is refused rather than replacing the window it already has.
    if (!Mine() || Find(window) != nullptr) {
        return false;
    }
    // Created hidden; the window appears when Show is called for it, so a title or frame set
    // before that does not flicker on the screen.
    Uint32 flags = SDL_WINDOW_HIDDEN;
    flags |= bordered ? 0u : static_cast<Uint32>(SDL_WINDOW_BORDERLESS);
    flags |= resizable ? static_cast<Uint32>(SDL_WINDOW_RESIZABLE) : 0u;
    // An empty client area is legal in Win32, but a real window needs at least one pixel: left 100
    // and right 100 give a width of 1, and so does a right edge left of the left one.
    const int width = std::max(1, static_cast<int>(client.right - client.left));
    const int height = std::max(1, static_cast<int>(client.bottom - client.top));
    SDL_Window* real = S().f.SDL_CreateWindow(title != nullptr ? title : "", client.left,
                                              client.top, width, height, flags);
    // Nothing is recorded on failure, so later calls for this HWND find no entry and do nothing.
    if (real == nullptr) {
        return false;
    }
    S().windows.push_back({window, real, classDoubleClicks, false});
    return true;
}

void Close(HWND window) {
    if (!Mine()) {
        return;
    }
    // An HWND that is not listed is ignored, so closing twice does no harm. The SDL window goes
    // first, while its entry still holds the pointer, and the loop ends right after erase, which
    // invalidates the iterator.
    auto& list = S().windows;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->window == window) {
            S().f.SDL_DestroyWindow(it->real);
            list.erase(it);
            return;
        }
    }
}

bool IsReal(HWND window) {
    // Also false on another thread for a window that does have a real counterpart.
    return Mine() && Find(window) != nullptr;
}

void SetTitle(HWND window, const char* title) {
    // The pattern of the functions below: Find runs only after Mine has said yes, and both
    // refusals end in the same null. A null title is shown as an empty one.
    if (Shown* w = Mine() ? Find(window) : nullptr) {
        S().f.SDL_SetWindowTitle(w->real, title != nullptr ? title : "");
    }
}

void Place(HWND window, RECT client) {
    Shown* w = Mine() ? Find(window) : nullptr;
    // A fullscreen window's bounds belong to the display mode. The rectangle is dropped, not
    // stored for later, so it has to be given again once the window is back in its frame.
    if (w == nullptr || w->fullscreen) {
        return;
    }
    S().f.SDL_SetWindowPosition(w->real, client.left, client.top);
    // Clamped as in Open, because SDL rejects a size below 1 and would keep the old one.
    S().f.SDL_SetWindowSize(w->real, std::max(1, static_cast<int>(client.right - client.left)),
                            std::max(1, static_cast<int>(client.bottom - client.top)));
}

void Show(HWND window, bool show) {
    if (Shown* w = Mine() ? Find(window) : nullptr) {
        (show ? S().f.SDL_ShowWindow : S().f.SDL_HideWindow)(w->real);
    }
}

void Raise(HWND window) {
    if (Shown* w = Mine() ? Find(window) : nullptr) {
        S().f.SDL_RaiseWindow(w->real);
    }
}

void SetFrame(HWND window, bool bordered, bool resizable) {
    if (Shown* w = Mine() ? Find(window) : nullptr) {
        // SDL leaves both settings alone while the window is fullscreen.
        S().f.SDL_SetWindowBordered(w->real, bordered ? SDL_TRUE : SDL_FALSE);
        S().f.SDL_SetWindowResizable(w->real, resizable ? SDL_TRUE : SDL_FALSE);
    }
}

void SetFullscreen(HWND window, bool fullscreen) {
    Shown* w = Mine() ? Find(window) : nullptr;
    // Asking for the state the window already has must not reach SDL, as a switch can make the
    // screen flicker.
    if (w == nullptr || w->fullscreen == fullscreen) {
        return;
    }
    // The mode has to be in place before the switch below, which reads it from the window. Pixel
    // format and refresh rate stay 0, which lets SDL pick them to match the desktop. Without a
    // mode from SetMode this step is skipped.
    if (fullscreen && S().modeWidth > 0) {
        SDL_DisplayMode mode{};
        mode.w = S().modeWidth;
        mode.h = S().modeHeight;
        S().f.SDL_SetWindowDisplayMode(w->real, &mode);
    }
    const bool changed =
        S().f.SDL_SetWindowFullscreen(w->real, fullscreen ? SDL_WINDOW_FULLSCREEN : 0) == 0;
    // A failed switch keeps the old flag, so the next call with the same argument tries again
    // instead of returning early above.
    w->fullscreen = changed ? fullscreen : w->fullscreen;
}

void Present(HWND window, const std::uint32_t* pixels, int width, int height, RECT dirty) {
    Shown* w = Mine() ? Find(window) : nullptr;
    if (w == nullptr || pixels == nullptr) {
        return;
    }
    // Fetched anew for each frame, since SDL discards the surface when the window changes size. It
    // belongs to the window and must not be freed here.
    SDL_Surface* surface = S().f.SDL_GetWindowSurface(w->real);
    if (surface == nullptr) {
        return;
    }
    // The copy stays inside the dirty rectangle, the source image and the window's surface alike.
    // With dirty.right 800, a source 640 wide and a surface 320 wide, `right` is 320. The surface
    // can be smaller or larger than the source while a resize is still on its way through the
    // event queue.
    const int right = std::min({static_cast<int>(dirty.right), width, surface->w});
    const int bottom = std::min({static_cast<int>(dirty.bottom), height, surface->h});
    const int left = std::max(0, static_cast<int>(dirty.left));
    const int top = std::max(0, static_cast<int>(dirty.top));
    if (left >= right || top >= bottom) {
        return;
    }
    // From a successful lock to the unlock below there is no early return, so the pair stays
    // balanced.
    if (SDL_MUSTLOCK(surface) && S().f.SDL_LockSurface(surface) != 0) {
        return;
    }
    const Uint32 format = surface->format->format;
    // Both formats keep red in bits 16-23, green in 8-15 and blue in 0-7 of a four-byte pixel, the
    // same as the source, so whole row pieces can be copied unchanged.
    const bool direct = surface->format->BytesPerPixel == 4 &&
                        (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888);
    for (int y = top; y < bottom; ++y) {
        // The source rows are packed, `width` pixels apart. The surface's rows lie `pitch` bytes
        // apart, which may include padding, so the two offsets must be computed separately.
        const std::uint32_t* from =
            pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        auto* row = static_cast<unsigned char*>(surface->pixels) +
                    static_cast<std::size_t>(y) * static_cast<std::size_t>(surface->pitch);
        if (direct) {
            // `row` counts bytes and `from` counts pixels: left 10 and right 20 copy 40 bytes,
            // starting at byte 40 of the row.
            std::memcpy(row + left * 4, from + left,
                        static_cast<std::size_t>(right - left) * sizeof(std::uint32_t));
            continue;
        }
        for (int x = left; x < right; ++x) {
            const std::uint32_t p = from[x];
            // Takes the pixel apart and lets SDL pack it for the surface. 0x00FF8000 splits into
            // red 0xFF, green 0x80 and blue 0x00, which a 5-6-5 surface stores as 0xFC00.
            const Uint32 mapped =
                S().f.SDL_MapRGB(surface->format, static_cast<Uint8>(p >> 16),
                                 static_cast<Uint8>(p >> 8), static_cast<Uint8>(p));
            // memcpy writes just the bytes one pixel occupies, two for a 16-bit format, so the
            // neighbouring pixel is left alone and the address needs no alignment.
            std::memcpy(row + x * surface->format->BytesPerPixel, &mapped,
                        surface->format->BytesPerPixel);
        }
    }
    if (SDL_MUSTLOCK(surface)) {
        S().f.SDL_UnlockSurface(surface);
    }
    // Sends the clipped rectangle, not `dirty` itself, which may reach outside the surface. The
    // surface has to be unlocked by this point.
    const SDL_Rect rect{left, top, right - left, bottom - top};
    S().f.SDL_UpdateWindowSurfaceRects(w->real, &rect, 1);
}

// [SECTION] Events

namespace {

void AddKey(std::vector<Event>& out, Shown& w, const SDL_KeyboardEvent& key) {
    int vk = 0;
    int scan = 0;
    bool extended = false;
    if (!ToVirtualKey(key.keysym, &vk, &scan, &extended)) {
        return;
    }
    const bool down = key.type == SDL_KEYDOWN;
    // The second test covers Alt's own release, where the modifier state may no longer contain
    // Alt; without it that message would turn into WM_KEYUP.
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0 || vk == VK_MENU;
    const bool ctrl = (key.keysym.mod & KMOD_CTRL) != 0;
    // Alt without Ctrl, and F10, make system keys, as in Win32.
    const bool system = (alt && !ctrl) || vk == VK_F1 + 9;
    UINT message = 0;
    if (down) {
        message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        message = system ? WM_SYSKEYUP : WM_KEYUP;
    }
    // Repeat count 1; scan code; extended; Alt context; previous state
    // (down before: an auto-repeat, or any release); transition (release).
    DWORD bits = 1u | (static_cast<DWORD>(scan) << 16);
    bits |= extended ? 1u << 24 : 0u;
    // Alt's own release goes out with the bit clear, as Alt is no longer down by then: 0xC0380001
    // for the left Alt.
    bits |= alt && (down || vk != VK_MENU) ? 1u << 29 : 0u;
    bits |= !down || key.repeat != 0 ? 1u << 30 : 0u;
    bits |= down ? 0u : 1u << 31;
    out.push_back({Event::kPost, w.window, message, static_cast<WPARAM>(vk),
                   static_cast<LPARAM>(static_cast<LONG>(bits)), 0, 0});
}

// Typed text as WM_CHAR: one message per character, Latin-1 characters as
// their byte (the ANSI code page's), others as '?'.
void AddText(std::vector<Event>& out, Shown& w, const char* utf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0) {
        // The lead byte gives the sequence's length. Plain ASCII keeps length 1 and skips the
        // decoding below.
        unsigned code = *p;
        int length = 1;
        if (code >= 0xF0) {
            length = 4;
        } else if (code >= 0xE0) {
            length = 3;
        } else if (code >= 0xC0) {
            length = 2;
        }
        if (length > 1) {
            // Strips the length marker from the lead byte: the mask is 0x1F for two bytes, 0x0F
            // for three and 0x07 for four. "é" is C3 A9: 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 =
            // 0xE9, sent as that byte. "€" decodes to 0x20AC and becomes '?'.
            code &= 0x3Fu >> (length - 1);
            for (int i = 1; i < length; ++i) {
                // The terminating zero fails this test as well, so a sequence cut off by the end
                // of the text does not lead the loop past it.
                if ((p[i] & 0xC0) != 0x80) {
                    return; // a cut sequence: nothing more to read safely
                }
                code = (code << 6) | (p[i] & 0x3Fu);
            }
        }
        p += length;
        const WPARAM ch = code < 0x100 ? code : '?';
        // lParam holds a repeat count of 1 and no scan code, since SDL's text events do not say
        // which key produced them.
        out.push_back({Event::kPost, w.window, WM_CHAR, ch, 1, 0, 0});
    }
}

void AddButton(std::vector<Event>& out, Shown& w, const SDL_MouseButtonEvent& b) {
    // Picks the entry in the three tables below, which must keep the same order: left, right,
    // middle.
    int index = 0;
    if (b.button == SDL_BUTTON_LEFT) {
        index = 0;
    } else if (b.button == SDL_BUTTON_RIGHT) {
        index = 1;
    } else if (b.button == SDL_BUTTON_MIDDLE) {
        index = 2;
    } else {
        return; // the side buttons' WM_XBUTTON* are not in the window layer
    }
    constexpr UINT kDown[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    constexpr UINT kUp[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    constexpr UINT kDouble[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
    UINT message = kUp[index];
    // SDL counts quick clicks on without starting over at two. Four in a row come as 1, 2, 3, 4
    // and give down, double, down, double. A window without the flag gets a plain down for all
    // four.
    if (b.type == SDL_MOUSEBUTTONDOWN) {
        // Win32 makes every second click of a pair a double click.
        message =
            w.doubleClicks && b.clicks >= 2 && b.clicks % 2 == 0 ? kDouble[index] : kDown[index];
    }
    // The event names just the one button that changed, while wParam must list the buttons held,
    // so they are asked for separately.
    const Uint32 buttons = S().f.SDL_GetMouseState(nullptr, nullptr);
    out.push_back({Event::kPost, w.window, message, MouseKeys(buttons), Point(b.x, b.y), 0, 0});
}

void AddWheel(std::vector<Event>& out, Shown& w, const SDL_MouseWheelEvent& wheel) {
    int x = 0;
    int y = 0;
    // Win32 gives the wheel's pointer position in screen coordinates.
    const Uint32 buttons = S().f.SDL_GetGlobalMouseState(&x, &y);
    // SDL marks a wheel turned round by the user's natural-scrolling setting; the factor brings it
    // back to the sign of the plain direction.
    const int sign = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    if (wheel.y != 0) {
        // One notch down is -1 * 120 = -120, which as a WORD is 0xFF88. With Ctrl held, wParam
        // becomes 0xFF880008, and the receiver reads the high half as signed. The step through
        // short keeps the bit pattern of a negative delta.
        const auto delta = static_cast<WORD>(static_cast<short>(sign * wheel.y * WHEEL_DELTA));
        out.push_back({Event::kPost, w.window, WM_MOUSEWHEEL, MAKEWPARAM(MouseKeys(buttons), delta),
                       Point(x, y), 0, 0});
    }
    // Tested apart from the vertical part, so a single SDL event that moves both ways gives two
    // messages.
    if (wheel.x != 0) {
        const auto delta = static_cast<WORD>(static_cast<short>(sign * wheel.x * WHEEL_DELTA));
        out.push_back({Event::kPost, w.window, WM_MOUSEHWHEEL,
                       MAKEWPARAM(MouseKeys(buttons), delta), Point(x, y), 0, 0});
    }
}

// These events are reported as kinds instead of finished messages, which leaves it to the window
// system to decide what to send. Window events without a case here are dropped.
void AddWindowEvent(std::vector<Event>& out, Shown& w, const SDL_WindowEvent& e) {
    switch (e.event) {
    // Merely a request: the real window stays open until Close is called for it.
    case SDL_WINDOWEVENT_CLOSE:
        out.push_back({Event::kClose, w.window, 0, 0, 0, 0, 0});
        break;
    case SDL_WINDOWEVENT_MOVED:
        out.push_back({Event::kMoved, w.window, 0, 0, 0, e.data1, e.data2});
        break;
    // SDL sends this one for size changes made by the program as well, such as through Place,
    // whereas SDL_WINDOWEVENT_RESIZED covers just those from outside.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out.push_back({Event::kResized, w.window, 0, 0, 0, e.data1, e.data2});
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out.push_back({Event::kExposed, w.window, 0, 0, 0, 0, 0});
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out.push_back({Event::kFocus, w.window, 0, 0, 0, 0, 0});
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        out.push_back({Event::kUnfocus, w.window, 0, 0, 0, 0, 0});
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        out.push_back({Event::kMinimized, w.window, 0, 0, 0, 0, 0});
        break;
    case SDL_WINDOWEVENT_RESTORED:
        out.push_back({Event::kRestored, w.window, 0, 0, 0, 0, 0});
        break;
    default:
        break;
    }
}

} // namespace

std::vector<Event> Pump() {
    std::vector<Event> out;
    if (!Mine()) {
        return out;
    }
    SDL_Event e;
    // Empties SDL's queue and keeps its order. One SDL event may give no entry, one or several, as
    // a piece of text does. Nothing in the loop opens or closes a window, so `w` stays valid while
    // an event is translated.
    while (S().f.SDL_PollEvent(&e) != 0) {
        Shown* w = nullptr;
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if ((w = FindId(e.key.windowID)) != nullptr) {
                AddKey(out, *w, e.key);
            }
            break;
        case SDL_TEXTINPUT:
            if ((w = FindId(e.text.windowID)) != nullptr) {
                AddText(out, *w, e.text.text);
            }
            break;
        // Motion events bring their own button state, so unlike AddButton this needs no separate
        // query.
        case SDL_MOUSEMOTION:
            if ((w = FindId(e.motion.windowID)) != nullptr) {
                out.push_back({Event::kPost, w->window, WM_MOUSEMOVE, MouseKeys(e.motion.state),
                               Point(e.motion.x, e.motion.y), 0, 0});
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if ((w = FindId(e.button.windowID)) != nullptr) {
                AddButton(out, *w, e.button);
            }
            break;
        case SDL_MOUSEWHEEL:
            if ((w = FindId(e.wheel.windowID)) != nullptr) {
                AddWheel(out, *w, e.wheel);
            }
            break;
        case SDL_WINDOWEVENT:
            if ((w = FindId(e.window.windowID)) != nullptr) {
                AddWindowEvent(out, *w, e.window);
            }
            break;
        default:
            break; // SDL_QUIT among them: each window's close comes on its own
        }
    }
    return out;
}

void Wait(int ms) {
    // Returns at once on a thread without the display, so a caller there has to do its own
    // waiting. A negative `ms` counts as 0 and merely checks the queue; SDL itself would take -1
    // as no time limit.
    if (Mine()) {
        // With no event to fill, the event stays queued for Pump.
        S().f.SDL_WaitEventTimeout(nullptr, std::max(ms, 0));
    }
}

// [SECTION] Display modes and the pointer

bool DesktopMode(int* width, int* height, int* bits) {
    SDL_DisplayMode mode{};
    // Reads display 0, the same one HasMode searches. On failure the three outputs are left
    // untouched.
    if (!Mine() || S().f.SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        return false;
    }
    *width = mode.w;
    *height = mode.h;
    *bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format)) == 24
                ? 32
                : static_cast<int>(SDL_BITSPERPIXEL(mode.format));
    return true;
}

bool HasMode(int width, int height, int bits) {
    // SDL fills its list of modes from the X server on the first call.
    if (!Mine()) {
        return false;
    }
    // SDL reports an error as a negative count; the loop then does not run and the answer is
    // false.
    const int count = S().f.SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode{};
        if (S().f.SDL_GetDisplayMode(0, i, &mode) != 0 || mode.w != width || mode.h != height) {
            continue;
        }
        // The X server shows 24-bit colour in 32-bit pixels.
        const int depth = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        // Zero accepts any depth. A request for 32 is met by a mode of depth 32 or 24, one for 16
        // only by depth 16. Refresh rates are not compared, so one match of size and depth is
        // enough.
        if (bits == 0 || depth == bits || (bits == 32 && depth == 24)) {
            return true;
        }
    }
    return false;
}

bool SetMode(int width, int height) {
    if (!Mine()) {
        return false;
    }
    // Kept for windows that go fullscreen later, when SetFullscreen reads it. Windows that are
    // fullscreen already get the mode in the loop below; the rest are left as they are. With no
    // fullscreen window the call still returns true, although the screen does not change yet.
    S().modeWidth = width;
    S().modeHeight = height;
    for (Shown& w : S().windows) {
        if (w.fullscreen) {
            SDL_DisplayMode mode{};
            if (S().f.SDL_GetDesktopDisplayMode(0, &mode) != 0) {
                continue;
            }
            // Starts from the desktop's mode, so pixel format and refresh rate carry over and 0 x
            // 0 leaves the desktop's own size. On a 1920 x 1080 desktop, SetMode(640, 480) asks
            // for 640 x 480 and SetMode(0, 0) for 1920 x 1080.
            mode.w = width > 0 ? width : mode.w;
            mode.h = height > 0 ? height : mode.h;
            S().f.SDL_SetWindowDisplayMode(w.real, &mode);
        }
    }
    return true;
}

void ShowPointer(bool show) {
    // Sets the state outright; the nested show and hide counting of Win32's ShowCursor does not
    // happen here.
    if (Mine()) {
        S().f.SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
    }
}

void SetPointer(int systemCursor, bool shown) {
    if (!Mine()) {
        return;
    }
    struct Pair {
        int id;
        SDL_SystemCursor cursor;
    };
    constexpr Pair kCursors[] = {
        {32512, SDL_SYSTEM_CURSOR_ARROW},    {32513, SDL_SYSTEM_CURSOR_IBEAM},
        {32514, SDL_SYSTEM_CURSOR_WAIT},     {32515, SDL_SYSTEM_CURSOR_CROSSHAIR},
        {32642, SDL_SYSTEM_CURSOR_SIZENWSE}, {32643, SDL_SYSTEM_CURSOR_SIZENESW},
        {32644, SDL_SYSTEM_CURSOR_SIZEWE},   {32645, SDL_SYSTEM_CURSOR_SIZENS},
        {32646, SDL_SYSTEM_CURSOR_SIZEALL},  {32648, SDL_SYSTEM_CURSOR_NO},
        {32649, SDL_SYSTEM_CURSOR_HAND},     {32650, SDL_SYSTEM_CURSOR_WAITARROW},
    };
    // No cursor, or one of a file: the arrow stands in for it, as the
    // display cannot draw .cur images here.
    SDL_SystemCursor chosen = SDL_SYSTEM_CURSOR_ARROW;
    for (const Pair& p : kCursors) {
        if (p.id == systemCursor) {
            chosen = p.cursor;
        }
    }
    // A reference into the cache, so the cursor created below is stored for the next call. If
    // creation fails the slot stays null: the previous shape remains in use and the next call
    // tries again.
    SDL_Cursor*& cursor = S().cursors[static_cast<int>(chosen)];
    if (cursor == nullptr) {
        cursor = S().f.SDL_CreateSystemCursor(chosen);
    }
    if (cursor != nullptr) {
        S().f.SDL_SetCursor(cursor);
    }
    // A `systemCursor` of 0 hides the pointer even when `shown` is true. This comes after the
    // shape is set, so a pointer that reappears already has its new shape.
    S().f.SDL_ShowCursor(systemCursor != 0 && shown ? SDL_ENABLE : SDL_DISABLE);
}

void ClipPointer(const RECT* rect) {
    if (!Mine()) {
        return;
    }
    for (Shown& w : S().windows) {
        // Freeing the pointer undoes the rectangle and the grab on every window, not just on the
        // one that has the focus.
        if (rect == nullptr) {
            S().f.SDL_SetWindowMouseRect(w.real, nullptr);
            S().f.SDL_SetWindowGrab(w.real, SDL_FALSE);
            continue;
        }
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        S().f.SDL_GetWindowPosition(w.real, &x, &y);
        S().f.SDL_GetWindowSize(w.real, &width, &height);
        // The part of the rectangle over this window's client area; the
        // display confines the pointer only within a window of its own.
        const int left = std::max(static_cast<int>(rect->left) - x, 0);
        // SDL wants the rectangle relative to the window. For a 640 x 480 window at (100, 100) and
        // a screen rectangle from (50, 50) to (400, 300), left and top become 0, right 300 and
        // bottom 200, so the pointer is held to 300 x 200 at the window's corner.
        const int top = std::max(static_cast<int>(rect->top) - y, 0);
        const int right = std::min(static_cast<int>(rect->right) - x, width);
        const int bottom = std::min(static_cast<int>(rect->bottom) - y, height);
        // Fails when the rectangle does not overlap this window; no area is set for it then.
        if (left < right && top < bottom) {
            const SDL_Rect area{left, top, right - left, bottom - top};
            S().f.SDL_SetWindowMouseRect(w.real, &area);
        }
    }
}

bool PointerPosition(POINT* point) {
    if (!Mine()) {
        return false;
    }
    int x = 0;
    int y = 0;
    // The global query gives screen coordinates, whichever window has the pointer;
    // SDL_GetMouseState would give them relative to the focused window. `point` is not written
    // when the result is false.
    S().f.SDL_GetGlobalMouseState(&x, &y);
    *point = {x, y};
    return true;
}

} // namespace winapi::sdl

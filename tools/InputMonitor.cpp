// tq_input_monitor: opens the application window through tqApp::Open and
// prints one line per event the message manager hands out, the handler's
// arguments and, after " | ", the input-state fields the message changed,
// as they are once it has been handled; the window shows the last lines
// too. Runs until the window closes, its timer ends it, or SIGINT or SIGTERM
// closes it (see kHelp). Idle, it waits for the next message. Without a
// display (on the host) the window is the stand-in's, and input comes only
// from tq_post_input.
#include "core/Debug.h"
#include "platform/App.h"
#include "platform/MsgMgr.h"
#include "tools/ArgReader.h"
#include "tools/ParticlePlot.h"
#include "tools/RunProgram.h"

#include <algorithm>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kTool = "tq_input_monitor";

constexpr const char* kHelp =
    "usage: tq_input_monitor [OPTION]...\n"
    "Opens the tq application window and prints one line per event its message\n"
    "manager hands out: the handler's arguments and, after \" | \", the input state\n"
    "the message changed. Runs until the window closes, --seconds ends it, or\n"
    "SIGINT or SIGTERM closes it. Without a display, tq_post_input gives it input.\n"
    "      --fullscreen  open fullscreen, changing the display mode to the size\n"
    "      --size=WxH    client size, each side 1 to 16384 (default 640x480)\n"
    "      --seconds=N   close after N seconds (1 to 86400), through a timer\n"
    "      --title=T     window title and class name (default tq_input_monitor)\n"
    "      --messages    also print every message the window gets, by name\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "Exit status: 0 the window closed; 1 the window, its timer or the fullscreen\n"
    "display mode cannot be had; 2 usage.\n";

enum Option { kFullscreen, kSize, kSeconds, kTitle, kMessages };
constexpr tqArgOption kOptions[] = {
    {"fullscreen", 0, false}, {"size", 0, true},      {"seconds", 0, true},
    {"title", 0, true},       {"messages", 0, false},
};

constexpr unsigned int kCloseTimer = 1;
constexpr DWORD kIdleWaitMs = 100;

// Set by SIGINT or SIGTERM; the idle handler then closes the window, so its
// published files go as at any close.
volatile std::sig_atomic_t gSignal = 0;

extern "C" void OnSignal(int signal) {
    gSignal = signal;
}

struct MessageName {
    unsigned int message;
    const char* name;
};

// The messages a window commonly gets, by their Windows numbers.
constexpr MessageName kMessageNames[] = {
    {0x0000, "WM_NULL"},
    {0x0001, "WM_CREATE"},
    {0x0002, "WM_DESTROY"},
    {0x0003, "WM_MOVE"},
    {0x0005, "WM_SIZE"},
    {0x0006, "WM_ACTIVATE"},
    {0x0007, "WM_SETFOCUS"},
    {0x0008, "WM_KILLFOCUS"},
    {0x000A, "WM_ENABLE"},
    {0x000C, "WM_SETTEXT"},
    {0x000D, "WM_GETTEXT"},
    {0x000F, "WM_PAINT"},
    {0x0010, "WM_CLOSE"},
    {0x0012, "WM_QUIT"},
    {0x0014, "WM_ERASEBKGND"},
    {0x0018, "WM_SHOWWINDOW"},
    {0x001C, "WM_ACTIVATEAPP"},
    {0x0020, "WM_SETCURSOR"},
    {0x0021, "WM_MOUSEACTIVATE"},
    {0x0024, "WM_GETMINMAXINFO"},
    {0x0046, "WM_WINDOWPOSCHANGING"},
    {0x0047, "WM_WINDOWPOSCHANGED"},
    {0x004A, "WM_COPYDATA"},
    {0x007E, "WM_DISPLAYCHANGE"},
    {0x007F, "WM_GETICON"},
    {0x0080, "WM_SETICON"},
    {0x0081, "WM_NCCREATE"},
    {0x0082, "WM_NCDESTROY"},
    {0x0083, "WM_NCCALCSIZE"},
    {0x0084, "WM_NCHITTEST"},
    {0x0085, "WM_NCPAINT"},
    {0x0086, "WM_NCACTIVATE"},
    {0x0100, "WM_KEYDOWN"},
    {0x0101, "WM_KEYUP"},
    {0x0102, "WM_CHAR"},
    {0x0103, "WM_DEADCHAR"},
    {0x0104, "WM_SYSKEYDOWN"},
    {0x0105, "WM_SYSKEYUP"},
    {0x0106, "WM_SYSCHAR"},
    {0x0112, "WM_SYSCOMMAND"},
    {0x0113, "WM_TIMER"},
    {0x0200, "WM_MOUSEMOVE"},
    {0x0201, "WM_LBUTTONDOWN"},
    {0x0202, "WM_LBUTTONUP"},
    {0x0203, "WM_LBUTTONDBLCLK"},
    {0x0204, "WM_RBUTTONDOWN"},
    {0x0205, "WM_RBUTTONUP"},
    {0x0206, "WM_RBUTTONDBLCLK"},
    {0x0207, "WM_MBUTTONDOWN"},
    {0x0208, "WM_MBUTTONUP"},
    {0x0209, "WM_MBUTTONDBLCLK"},
    {0x020A, "WM_MOUSEWHEEL"},
    {0x0231, "WM_ENTERSIZEMOVE"},
    {0x0232, "WM_EXITSIZEMOVE"},
};

// "WM_KEYDOWN", or "0x0123" for a message without a name here.
std::string MessageText(unsigned int message) {
    for (const MessageName& m : kMessageNames) {
        if (m.message == message) {
            return m.name;
        }
    }
    char number[16];
    std::snprintf(number, sizeof number, "0x%04x", message);
    return number;
}

bool gAllMessages = false;
bool gIdlePrinted = true; // "idle" once after each run of other lines
HWND gWindow = nullptr;
// The line of the message being dispatched; onMessage, which runs after the
// state update, completes and prints it.
std::string gPending;
// The last lines, shown in the window too, newest at the bottom.
std::deque<std::string> gShown;
bool gRepaint = false;
int gWidth = 0;
int gHeight = 0;

// The window's client area: the last lines that fit, in the plot's font.
void Paint() {
    if (gWindow == nullptr || gWidth < 1 || gHeight < 1) {
        return;
    }
    tqplot::Image image;
    image.width = gWidth;
    image.height = gHeight;
    image.rgb.assign(static_cast<std::size_t>(gWidth) * static_cast<std::size_t>(gHeight) * 3, 24);
    const int rows = (gHeight - 8) / 10;
    const int first = std::max(0, static_cast<int>(gShown.size()) - rows);
    for (int i = first; i < static_cast<int>(gShown.size()); ++i) {
        const bool newest = i + 1 == static_cast<int>(gShown.size());
        tqplot::PutText(image, 6, 6 + (i - first) * 10, gShown[static_cast<std::size_t>(i)],
                         newest ? 255 : 170, newest ? 220 : 190, newest ? 120 : 200);
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(gWidth) *
                                      static_cast<std::size_t>(gHeight));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const std::uint8_t* p = &image.rgb[i * 3];
        pixels[i] = (static_cast<std::uint32_t>(p[0]) << 16) |
                    (static_cast<std::uint32_t>(p[1]) << 8) | p[2];
    }
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = gWidth;
    info.bmiHeader.biHeight = -gHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(gWindow);
    if (dc != nullptr) {
        SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(gWidth), static_cast<DWORD>(gHeight), 0, 0,
                          0, static_cast<UINT>(gHeight), pixels.data(), &info, DIB_RGB_COLORS);
        ReleaseDC(gWindow, dc);
    }
    gRepaint = false;
}

unsigned long Bits32(long value) {
    return static_cast<unsigned long>(value) & 0xFFFFFFFFul;
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    gIdlePrinted = false;
    if (line != "idle") {
        gShown.push_back(line);
        if (gShown.size() > 200) {
            gShown.pop_front();
        }
        gRepaint = true;
    }
}

// tqFormat's text lives in one shared buffer until its next call: keep a copy.
std::string Text(const char* formatted) {
    return formatted;
}

std::string Buttons() {
    const tqInputStateRecord& s = tqInputState;
    return Text(tqFormat("buttonDown=%d,%d,%d buttonPressed=%d buttonReleased=%d", s.buttonDown[0],
                         s.buttonDown[1], s.buttonDown[2], s.buttonPressed, s.buttonReleased));
}

std::string KeyState(long code) {
    const tqInputStateRecord& s = tqInputState;
    std::string down = code >= 0 && code < 256
                           ? Text(tqFormat("keyDown[%ld]=%d", code, s.keyDown[code]))
                           : Text(tqFormat("keyDown[%ld]=none", code));
    return down + Text(tqFormat(" keyPressed=%d keyReleased=%d", s.keyPressed, s.keyReleased));
}

// What each message's state suffix shows, read after the update.
std::string StateAfter(unsigned int message, unsigned int wparam) {
    const tqInputStateRecord& s = tqInputState;
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
        return KeyState(static_cast<long>(wparam));
    case WM_MOUSEMOVE: {
        // One tqFormat at a time: each call reuses the buffer.
        const std::string mouse =
            Text(tqFormat("mouseX=%d mouseY=%d mouseMoved=%d ", static_cast<int>(s.mouseX),
                          static_cast<int>(s.mouseY), s.mouseMoved));
        return mouse + Buttons();
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        return Buttons();
    case WM_MOUSEWHEEL:
        return Text(tqFormat("wheelDelta=%d", s.wheelDelta));
    default:
        return "";
    }
}

void OnMessage(HWND, unsigned int message, unsigned int wparam, long lparam) {
    if (message == WM_PAINT) {
        gRepaint = true;
    }
    if (gAllMessages) {
        Print(Text(tqFormat("message %s wparam=0x%08x lparam=0x%08lx", MessageText(message).c_str(),
                            wparam, Bits32(lparam))));
    }
    if (!gPending.empty()) {
        const std::string state = StateAfter(message, wparam);
        Print(state.empty() ? gPending : gPending + " | " + state);
        gPending.clear();
    }
}

void OnDoubleClick(long b, long wparam, long x, long y) {
    gPending =
        Text(tqFormat("dblclk button=%ld wparam=0x%04lx x=%ld y=%ld", b, Bits32(wparam), x, y));
}
void OnButtonDown(long b, long x, long y) {
    gPending = Text(tqFormat("down button=%ld x=%ld y=%ld", b, x, y));
}
void OnButtonUp(long b, long x, long y) {
    gPending = Text(tqFormat("up button=%ld x=%ld y=%ld", b, x, y));
}
void OnKeyDown(long code, long lparam) {
    gPending = Text(tqFormat("keydown key=%ld lparam=0x%08lx", code, Bits32(lparam)));
}
void OnKeyUp(long code, long lparam) {
    gPending = Text(tqFormat("keyup key=%ld lparam=0x%08lx", code, Bits32(lparam)));
}
void OnMouseMove(long x, long y) {
    gPending = Text(tqFormat("move x=%ld y=%ld", x, y));
}
void OnMouseWheel(long wparam) {
    gPending = Text(tqFormat("wheel wparam=0x%08lx", Bits32(wparam)));
}
void OnWindowPosChanged(WINDOWPOS* pos) {
    gPending = pos == nullptr ? std::string("windowpos none")
                              : Text(tqFormat("windowpos x=%d y=%d cx=%d cy=%d flags=0x%04x",
                                              pos->x, pos->y, pos->cx, pos->cy, pos->flags));
}
void OnSize(long w, long h) {
    gPending = Text(tqFormat("size %ld %ld", w, h));
}
void OnCopyData(COPYDATASTRUCT* data, long wparam) {
    if (data == nullptr) {
        gPending = "copydata none";
        return;
    }
    // The text is trusted no further than the block and is shown up to 64 bytes.
    const auto* bytes = static_cast<const char*>(data->lpData);
    std::string text;
    for (DWORD i = 0; bytes != nullptr && i < data->cbData && i < 64 && bytes[i] != '\0'; ++i) {
        const char c = bytes[i];
        text.push_back(c >= 0x20 && c < 0x7F ? c : '?');
    }
    gPending =
        Text(tqFormat("copydata dwData=%lu cbData=%lu sender=0x%08lx text=\"%s\"",
                      static_cast<unsigned long>(data->dwData),
                      static_cast<unsigned long>(data->cbData), Bits32(wparam), text.c_str()));
}
void OnTimer(long id, TIMERPROC* lparam) { // NOLINT: the list's element type
    gPending = Text(tqFormat("timer id=%ld lparam=%s", id, lparam == nullptr ? "null" : "set"));
    if (id == static_cast<long>(kCloseTimer)) {
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
    }
}
void OnIdle() {
    if (gSignal != 0 && gWindow != nullptr) {
        PostMessageA(gWindow, WM_CLOSE, 0, 0);
        gWindow = nullptr; // once
    }
    if (!gIdlePrinted) {
        Print("idle");
        gIdlePrinted = true;
    }
    // Drawn once the messages of a burst are all in.
    if (gRepaint) {
        Paint();
    }
    // The loop itself never blocks: without this it would spin a whole
    // processor while nobody types. The bound lets a signal be seen.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kIdleWaitMs, QS_ALLINPUT);
}

void Register() {
    tqMsgMgr& m = g_tqMsgMgr;
    m.onMessage.Add(OnMessage);
    m.onDoubleClick.Add(OnDoubleClick);
    m.onButtonDown.Add(OnButtonDown);
    m.onButtonUp.Add(OnButtonUp);
    m.onKeyDown.Add(OnKeyDown);
    m.onKeyUp.Add(OnKeyUp);
    m.onMouseMove.Add(OnMouseMove);
    m.onMouseWheel.Add(OnMouseWheel);
    m.onWindowPosChanged.Add(OnWindowPosChanged);
    m.onSize.Add(OnSize);
    m.onCopyData.Add(OnCopyData);
    m.onTimer.Add(OnTimer);
    m.onIdle.Add(OnIdle);
}

// WIDTHxHEIGHT, each side 1 to 16384; empty, or what is wrong with it.
std::string SizeProblem(const char* text, int* w, int* h) {
    const char* x = std::strpbrk(text, "xX");
    if (x == nullptr) {
        return "has no 'x' between the width and the height";
    }
    const char* end = text + std::strlen(text);
    int sides[2] = {};
    const char* parts[2][2] = {{text, x}, {x + 1, end}};
    const char* names[2] = {"width", "height"};
    for (int i = 0; i < 2; ++i) {
        const auto [ptr, ec] = std::from_chars(parts[i][0], parts[i][1], sides[i]);
        if (ptr == parts[i][0] || ptr != parts[i][1]) {
            return std::string("its ") + names[i] + " is not a whole number";
        }
        if (ec != std::errc{} || sides[i] < 1 || sides[i] > 16384) {
            return std::string("its ") + names[i] + " is outside 1 to 16384";
        }
    }
    *w = sides[0];
    *h = sides[1];
    return "";
}

} // namespace

static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, kOptions, 0, 0});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    const bool fullscreen = args.Has(kFullscreen);
    gAllMessages = args.Has(kMessages);
    int width = 640;
    int height = 480;
    if (const char* size = args.Value(kSize)) {
        const std::string problem = SizeProblem(size, &width, &height);
        if (!problem.empty()) {
            return args.UsageError(std::string("--size takes WIDTHxHEIGHT such as 640x480; '") +
                                   size + "' " + problem);
        }
    }
    long seconds = 0;
    if (const char* text = args.Value(kSeconds)) {
        const char* end = text + std::strlen(text);
        const auto [ptr, ec] = std::from_chars(text, end, seconds);
        if (ec != std::errc{} || ptr != end || ptr == text || seconds < 1 || seconds > 86400) {
            return args.UsageError(std::string("--seconds takes a whole number from 1 to 86400, "
                                               "not '") +
                                   text + "'");
        }
    }
    const char* title = args.Value(kTitle, kTool);

    // The program's application object is the interface singleton's where
    // the framework's start-up made one.
    std::unique_ptr<tqApp> own;
    tqApp* app = tqApp::current;
    if (app == nullptr) {
        own = std::make_unique<tqApp>();
        app = own.get();
    }

    // The title is the class name. A class of that name with another
    // procedure ("Button", "Static", ...) is refused by Open with a message
    // box, which nobody answers where no one sees the screen: said here.
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(GetModuleHandleA(nullptr), title, &existing) != FALSE &&
        existing.lpfnWndProc != WindowProc) {
        std::fprintf(stderr,
                     "%s: the title '%s' names a window class that is not ours (a system "
                     "class); choose another title\n",
                     kTool, title);
        return 1;
    }

    // A shell that starts the program in the background has it ignore
    // SIGINT: it stays ignored.
    if (std::signal(SIGINT, OnSignal) == SIG_IGN) {
        std::signal(SIGINT, SIG_IGN);
    }
    std::signal(SIGTERM, OnSignal);
    Register();
    if (!app->Open(title, width, height, 32, fullscreen, 0, 0)) {
        std::fprintf(stderr, "%s: cannot open the window\n", kTool);
        return 1;
    }
    // A display that did not take the mode has said so in a message box;
    // the window is then no fullscreen window of that size.
    if (fullscreen &&
        (GetSystemMetrics(SM_CXSCREEN) != width || GetSystemMetrics(SM_CYSCREEN) != height)) {
        std::fprintf(stderr, "%s: the display cannot switch to %dx%d for fullscreen\n", kTool,
                     width, height);
        app->Shutdown();
        g_tqMsgMgr.Clear();
        return 1;
    }
    gWindow = app->window;
    gWidth = width;
    gHeight = height;
    if (!tq::win32::HasRealDisplay()) {
        std::fprintf(stderr,
                     "%s: no display: the window is the stand-in's, input comes from "
                     "tq_post_input\n",
                     kTool);
    }
    if (seconds > 0 &&
        app->StartTimer(kCloseTimer, static_cast<unsigned int>(seconds * 1000), nullptr) == 0) {
        std::fprintf(stderr, "%s: cannot start the timer\n", kTool);
        app->Shutdown();
        g_tqMsgMgr.Clear();
        return 1;
    }
    Print(Text(tqFormat("open \"%s\" %dx%d %s", title, width, height,
                        fullscreen ? "fullscreen" : "windowed")));
    std::fprintf(stderr, "%s: ready\n", kTool);
    std::fflush(stderr);
    app->Run();
    Print("closed");
    g_tqMsgMgr.Clear();
    if (gSignal != 0) {
        // Ended as the signal's default would end it, now that the window's
        // files are gone.
        const int signal = gSignal;
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
    return 0;
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_input_monitor", argc, argv, Run);
}

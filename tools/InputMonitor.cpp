// tq_input_monitor: opens the application window through tqApp::Open and
// prints one line per event the message manager hands out, the handler's
// arguments and, after " | ", the input-state fields the message changed,
// as they are once it has been handled. Runs until the window closes.
//   tq_input_monitor [--fullscreen] [--size WxH] [--seconds N] [--title T] [--messages]
//   --fullscreen  open fullscreen, changing the display mode to WxH
//   --size WxH    client size (default 640x480)
//   --seconds N   close after N seconds, through a timer
//   --title T     window title and class name (default tq_input_monitor)
//   --messages    also print every message the window gets, as onMessage sees it
#include "core/Debug.h"
#include "platform/App.h"
#include "platform/MsgMgr.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr unsigned int kCloseTimer = 1;

bool gAllMessages = false;
bool gIdlePrinted = true; // "idle" once after each run of other lines
HWND gWindow = nullptr;
// The line of the message being dispatched; onMessage, which runs after the
// state update, completes and prints it.
std::string gPending;

unsigned long Bits32(long value) {
    return static_cast<unsigned long>(value) & 0xFFFFFFFFul;
}

void Print(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    gIdlePrinted = false;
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
    if (gAllMessages) {
        Print(Text(tqFormat("message 0x%04x wparam=0x%08x lparam=0x%08lx", message, wparam,
                            Bits32(lparam))));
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
    if (!gIdlePrinted) {
        Print("idle");
        gIdlePrinted = true;
    }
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

int Usage() {
    std::fprintf(stderr, "usage: tq_input_monitor [--fullscreen] [--size WxH] [--seconds N] "
                         "[--title T] [--messages]\n");
    return 2;
}

bool ParseSize(const char* text, int* w, int* h) {
    char* end = nullptr;
    const long width = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) {
        return false;
    }
    const char* rest = end + 1;
    const long height = std::strtol(rest, &end, 10);
    if (end == rest || *end != '\0' || width < 1 || height < 1 || width > 16384 || height > 16384) {
        return false;
    }
    *w = static_cast<int>(width);
    *h = static_cast<int>(height);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    bool fullscreen = false;
    int width = 640;
    int height = 480;
    long seconds = 0;
    const char* title = "tq_input_monitor";
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--fullscreen") == 0) {
            fullscreen = true;
        } else if (std::strcmp(arg, "--messages") == 0) {
            gAllMessages = true;
        } else if (std::strcmp(arg, "--size") == 0 && i + 1 < argc) {
            if (!ParseSize(argv[++i], &width, &height)) {
                return Usage();
            }
        } else if (std::strcmp(arg, "--seconds") == 0 && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || seconds < 1 || seconds > 86400) {
                return Usage();
            }
        } else if (std::strcmp(arg, "--title") == 0 && i + 1 < argc) {
            title = argv[++i];
        } else {
            return Usage();
        }
    }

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
                     "tq_input_monitor: the title '%s' names a window class that is not ours "
                     "(a system class); choose another title\n",
                     title);
        return 1;
    }
    Register();
    if (!app->Open(title, width, height, 32, fullscreen, 0, 0)) {
        std::fprintf(stderr, "tq_input_monitor: cannot open the window\n");
        return 1;
    }
    gWindow = app->window;
    if (seconds > 0 &&
        app->StartTimer(kCloseTimer, static_cast<unsigned int>(seconds * 1000), nullptr) == 0) {
        std::fprintf(stderr, "tq_input_monitor: cannot start the timer\n");
        return 1;
    }
    Print(Text(tqFormat("open \"%s\" %dx%d %s", title, width, height,
                        fullscreen ? "fullscreen" : "windowed")));
    std::fprintf(stderr, "tq_input_monitor: ready\n");
    std::fflush(stderr);
    app->Run();
    Print("closed");
    g_tqMsgMgr.Clear();
    return 0;
}

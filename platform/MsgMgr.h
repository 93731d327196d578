// tqMsgMgr: turns window messages into calls of registered handlers, one
// public tq::List of function pointers per kind of event, and keeps the
// global input state tqInputState current. One global, g_tqMsgMgr; lists
// allocate on their first Add. Handlers run before the state update, so they
// see the state as it was before the message they are called for.
#pragma once

#include "core/List.h"
#include "winapi/Win32.h"

#include <cstddef>
#include <cstdint>

// The framework's mouse, button, key and wheel state: one global, named
// tqInputState as framework users know it (the type takes the suffix).
// Static storage, so it starts zeroed; nothing here clears mouseMoved,
// keyPressed or keyReleased: the framework's user resets them.
struct tqInputStateRecord {
    std::int32_t mouseX;         // low 16 bits of the last WM_MOUSEMOVE lparam, unsigned
    std::int32_t mouseY;         // high 16 bits, unsigned
    std::uint8_t buttonDown[3];  // left, right, middle: 0 or 1
    std::uint8_t buttonPressed;  // any button-down; cleared by the next mouse move
    std::uint8_t buttonReleased; // any button-up; cleared by the next mouse move
    std::uint8_t mouseMoved;
    std::uint8_t keyPressed;
    std::uint8_t keyReleased;
    std::uint8_t keyDown[256]; // by virtual-key code
    std::int16_t wheelDelta;   // high 16 bits of the last WM_MOUSEWHEEL wparam
};
static_assert(sizeof(tqInputStateRecord) == 276, "274 bytes of fields and 2 of padding");
static_assert(offsetof(tqInputStateRecord, keyDown) == 16 &&
                  offsetof(tqInputStateRecord, wheelDelta) == 272,
              "tqInputStateRecord fields keep their places");

extern tqInputStateRecord tqInputState;

// lparam carries WINDOWPOS* and COPYDATASTRUCT* in a long.
static_assert(sizeof(long) == sizeof(void*), "a long holds a pointer on every target");

class tqMsgMgr {
public:
    using MessageHandler = void (*)(HWND, unsigned int, unsigned int, long);
    using DoubleClickHandler = void (*)(long, long, long, long); // (button, wparam, x, y)
    using ButtonHandler = void (*)(long, long, long);            // (button, x, y)
    using KeyHandler = void (*)(long, long);                     // (wparam, lparam)
    using MouseMoveHandler = void (*)(long, long);               // (x, y)
    using MouseWheelHandler = void (*)(long);                    // (wparam)
    using WindowPosHandler = void (*)(WINDOWPOS*);
    using SizeHandler = void (*)(long, long); // (width, height)
    using CopyDataHandler = void (*)(COPYDATASTRUCT*, long);
    using TimerHandler = void (*)(long, TIMERPROC*); // (timer id, lparam)
    using IdleHandler = void (*)();

    tq::List<MessageHandler> onMessage; // every message, after its own list and the state update
    tq::List<DoubleClickHandler> onDoubleClick;
    tq::List<ButtonHandler> onButtonDown;
    tq::List<ButtonHandler> onButtonUp;
    tq::List<KeyHandler> onKeyDown; // WM_KEYDOWN and WM_SYSKEYDOWN
    tq::List<KeyHandler> onKeyUp;   // WM_KEYUP and WM_SYSKEYUP
    tq::List<MouseMoveHandler> onMouseMove;
    tq::List<MouseWheelHandler> onMouseWheel;
    tq::List<WindowPosHandler> onWindowPosChanged;
    tq::List<SizeHandler> onSize;
    tq::List<CopyDataHandler> onCopyData;
    tq::List<TimerHandler> onTimer;
    tq::List<IdleHandler> onIdle; // run by tqApp::Run while no message waits

    static bool destroyed; // set when the global manager is destroyed

    tqMsgMgr() = default;
    tqMsgMgr(const tqMsgMgr&) = delete;
    tqMsgMgr& operator=(const tqMsgMgr&) = delete;
    virtual ~tqMsgMgr();

    // A handler appended during a pass is called in that pass: each call
    // reads the list's count anew. A key code of 256 or above reaches the key
    // handlers and sets keyPressed or keyReleased, but has no keyDown entry.
    void Dispatch(HWND window, unsigned int message, unsigned int wparam, long lparam);

    // Frees every list's storage; harmless on an empty manager.
    void Clear();
};

extern tqMsgMgr g_tqMsgMgr;

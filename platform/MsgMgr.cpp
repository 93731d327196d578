/*
 * Routes one window message at a time to the callbacks registered for its kind and records mouse,
 * button, key and wheel changes in a shared global. Dispatch picks the list by message code,
 * unpacks the parameters, runs that list, then updates the state, and finally runs the catch-all
 * list, whose handlers therefore see the new state. The idle list is only emptied here, not run.
 */
#include "platform/MsgMgr.h"

#include "core/Startup.h"

tqInputStateRecord tqInputState;
tqMsgMgr g_tqMsgMgr TQ_STARTUP(tq::startup::kMsgMgr);

namespace {

// The count is read before every call, so handlers appended by a handler
// run in the same pass.
template <class Handler, class... Args> void CallAll(const tq::List<Handler>& list, Args... args) {
    for (std::int32_t i = 0; i < list.count; ++i) {
        // The data pointer is read anew for each call too, so an append that moves the storage
        // leaves no stale pointer in use.
        list.data[i](args...);
    }
}

long Low16(long lparam) {
    // Packed coordinates come out as 0..65535: 0x00C80064 gives x 100 and y 200, and a half of
    // 0xFFFF gives 65535, not -1.
    return static_cast<long>(static_cast<unsigned long>(lparam) & 0xFFFFu);
}
long High16(long lparam) {
    return static_cast<long>((static_cast<unsigned long>(lparam) >> 16) & 0xFFFFu);
}

void SetKey(unsigned int code, std::uint8_t down) {
    if (code < sizeof tqInputState.keyDown) {
        tqInputState.keyDown[code] = down;
    }
}

} // namespace

bool tqMsgMgr::destroyed = false;

tqMsgMgr::~tqMsgMgr() {
    Clear();
    // The interface singleton's teardown runs after this one at exit.
    if (this == &g_tqMsgMgr) {
        destroyed = true;
    }
}

void tqMsgMgr::Dispatch(HWND window, unsigned int message, unsigned int wparam, long lparam) {
    tqInputStateRecord& state = tqInputState;
    const long x = Low16(lparam);
    const long y = High16(lparam);
    switch (message) {
    case WM_SIZE:
        CallAll(onSize, x, y);
        break;
    case WM_WINDOWPOSCHANGED:
        CallAll(onWindowPosChanged, reinterpret_cast<WINDOWPOS*>(lparam));
        break;
    case WM_COPYDATA:
        CallAll(onCopyData, reinterpret_cast<COPYDATASTRUCT*>(lparam), static_cast<long>(wparam));
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // As handlers run before SetKey, one can tell a first press (keyDown still 0) from
        // auto-repeat (already 1).
        CallAll(onKeyDown, static_cast<long>(wparam), lparam);
        SetKey(wparam, 1);
        state.keyPressed = 1;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        CallAll(onKeyUp, static_cast<long>(wparam), lparam);
        SetKey(wparam, 0);
        state.keyReleased = 1;
        break;
    case WM_TIMER:
        CallAll(onTimer, static_cast<long>(wparam), reinterpret_cast<TIMERPROC*>(lparam));
        break;
    case WM_MOUSEMOVE:
        CallAll(onMouseMove, x, y);
        state.mouseX = static_cast<std::int32_t>(x);
        state.mouseY = static_cast<std::int32_t>(y);
        state.mouseMoved = 1;
        // Only the press and release flags drop here; buttonDown stays, so a drag can still be
        // recognised.
        state.buttonPressed = 0;
        state.buttonReleased = 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        const long b = message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2;
        CallAll(onButtonDown, b, x, y);
        state.buttonDown[b] = 1;
        state.buttonPressed = 1;
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        const long b = message == WM_LBUTTONUP ? 0 : message == WM_RBUTTONUP ? 1 : 2;
        CallAll(onButtonUp, b, x, y);
        state.buttonDown[b] = 0;
        state.buttonReleased = 1;
        break;
    }
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
        const long b = message == WM_LBUTTONDBLCLK ? 0 : message == WM_RBUTTONDBLCLK ? 1 : 2;
        CallAll(onDoubleClick, b, static_cast<long>(wparam), x, y);
        // Windows sends the double-click in place of the second button-down, so the held state
        // must be set here; onButtonDown is not run and buttonPressed is left alone.
        state.buttonDown[b] = 1;
        break;
    }
    case WM_MOUSEWHEEL:
        CallAll(onMouseWheel, static_cast<long>(wparam));
        // The signed 16-bit cast keeps the direction: 0xFF880000 gives -120.
        state.wheelDelta = static_cast<std::int16_t>(wparam >> 16);
        break;
    default:
        break;
    }
    // Also reached by messages without a case above.
    CallAll(onMessage, window, message, wparam, lparam);
}

void tqMsgMgr::Clear() {
    onIdle.Resize(0);
    onMessage.Resize(0);
    onDoubleClick.Resize(0);
    onButtonDown.Resize(0);
    onButtonUp.Resize(0);
    onKeyDown.Resize(0);
    onKeyUp.Resize(0);
    onMouseMove.Resize(0);
    onMouseWheel.Resize(0);
    onWindowPosChanged.Resize(0);
    onSize.Resize(0);
    onCopyData.Resize(0);
    onTimer.Resize(0);
}

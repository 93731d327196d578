// [SECTION] Classes and windows of this process
// [SECTION] Finding and sending
// [SECTION] The message queue
#include "winapi/WinUser.h"

#include "winapi/WinIpc.h"

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

// A window of this process, or a stand-in for one of another process.
struct HWND__ {
    std::string className;
    std::string title;
    // Stays null in proxies for other processes' windows, so check IsLocal before calling it.
    WNDPROC proc = nullptr;
    std::string remoteSocket; // set for windows of other processes
    winapi::ipc::Published published;
};

namespace {

using winapi::SameName;

// [SECTION] Classes and windows of this process

// Sent messages wait this long for a window of another process.
constexpr unsigned kRemoteSendBoundMs = 1000;

// Windows copy the name and procedure at creation and hold no pointer back to this entry.
struct WindowClass {
    std::string name;
    WNDPROC proc;
};

// Owned by the thread that drives the windows, as in Win32.
std::vector<WindowClass> gClasses;
// Owns the windows. An HWND is the address of the heap object, so handles stay valid when the
// vector grows or other windows are erased.
std::vector<std::unique_ptr<HWND__>> gWindows;
// Proxies made by RemoteFor, one per socket. They are not removed when the other window goes away,
// so a handle from FindWindowA stays a valid object.
std::vector<std::unique_ptr<HWND__>> gRemotes;
// Kept in posting order; an entry with a null hwnd belongs to no window.
std::deque<MSG> gQueue;

// The result points into gClasses and is invalid after the next registration or removal.
WindowClass* ClassNamed(const char* name) {
    for (auto& c : gClasses) {
        if (SameName(name, c.name)) {
            return &c;
        }
    }
    return nullptr;
}

// Compares addresses without dereferencing the handle, so a destroyed or made-up handle can be
// tested.
bool IsLocal(HWND window) {
    for (const auto& w : gWindows) {
        if (w.get() == window) {
            return true;
        }
    }
    return false;
}

bool IsRemote(HWND window) {
    for (const auto& w : gRemotes) {
        if (w.get() == window) {
            return true;
        }
    }
    return false;
}

// Reuses the existing proxy, so finding the same window twice yields the same handle.
HWND RemoteFor(const std::string& socket) {
    for (const auto& w : gRemotes) {
        if (w->remoteSocket == socket) {
            return w.get();
        }
    }
    auto proxy = std::make_unique<HWND__>();
    proxy->remoteSocket = socket;
    gRemotes.push_back(std::move(proxy));
    return gRemotes.back().get();
}

LRESULT DeliverCopyData(void* context, WPARAM wParam, COPYDATASTRUCT* data) {
    auto* window = static_cast<HWND>(context);
    // The window may be gone by the time the data is delivered, and its procedure must not be read
    // then.
    if (!IsLocal(window)) {
        return 0;
    }
    return window->proc(window, WM_COPYDATA, wParam, reinterpret_cast<LPARAM>(data));
}

// Handles messages sent from other processes; waits up to timeoutMs (-1:
// without end) for the first one. False when none arrived.
bool ServeSent(int timeoutMs) {
    // fds and owners run in parallel, index for index. They are copies, so a handler may create or
    // destroy windows without disturbing the loop below.
    std::vector<pollfd> fds;
    std::vector<HWND> owners;
    for (const auto& w : gWindows) {
        if (w->published.listenFd >= 0) {
            fds.push_back({w->published.listenFd, POLLIN, 0});
            owners.push_back(w.get());
        }
    }
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) {
        return false;
    }
    bool served = false;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        // A handler run for an earlier entry may have destroyed this window, so ownership is
        // checked again before its descriptor is used.
        if ((fds[i].revents & POLLIN) != 0 && IsLocal(owners[i])) {
            // ServeOne stands left of the || so that it still runs for the remaining windows after
            // one has been served.
            served = winapi::ipc::ServeOne(fds[i].fd, DeliverCopyData, owners[i]) || served;
        }
    }
    return served;
}

bool InFilter(const MSG& m, HWND window, UINT low, UINT high) {
    if (window != nullptr && m.hwnd != window) {
        return false;
    }
    // 0 and 0 switch the message filter off. With 0x0200 to 0x020E, WM_MOUSEWHEEL (0x020A) passes
    // and WM_KEYDOWN (0x0100) does not.
    return (low == 0 && high == 0) || (m.message >= low && m.message <= high);
}

} // namespace

HMODULE WINAPI GetModuleHandleA(LPCSTR) {
    // Any non-null value names "this program" here.
    static char self;
    return reinterpret_cast<HMODULE>(&self);
}

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* windowClass) {
    if (windowClass == nullptr || windowClass->cbSize != sizeof(WNDCLASSEXA) ||
        windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr ||
        ClassNamed(windowClass->lpszClassName) != nullptr) {
        return 0;
    }
    gClasses.push_back({windowClass->lpszClassName, windowClass->lpfnWndProc});
    return static_cast<ATOM>(0xC000u + gClasses.size());
}

BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE) {
    if (className == nullptr) {
        return FALSE;
    }
    for (std::size_t i = 0; i < gClasses.size(); ++i) {
        if (SameName(className, gClasses[i].name)) {
            // A class with living windows stays registered, and the refusal leaves everything
            // unchanged.
            for (const auto& w : gWindows) {
                if (SameName(className, w->className)) {
                    return FALSE; // windows of the class still exist
                }
            }
            gClasses.erase(gClasses.begin() + static_cast<std::ptrdiff_t>(i));
            return TRUE;
        }
    }
    return FALSE;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    const WindowClass* windowClass = className != nullptr ? ClassNamed(className) : nullptr;
    if (windowClass == nullptr) {
        return nullptr;
    }
    auto window = std::make_unique<HWND__>();
    window->className = windowClass->name;
    window->title = windowName != nullptr ? windowName : "";
    window->proc = windowClass->proc;
    HWND handle = window.get();
    // The window is listed before WM_CREATE is sent, because its handler may already use the
    // handle in calls that check IsLocal, such as PostMessageA.
    gWindows.push_back(std::move(window));

    // Positional initialisation in CREATESTRUCTA's field order, which puts height before width and
    // y before x.
    CREATESTRUCTA create{
        param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // A handler that answers -1 vetoes the creation; the window then still gets WM_DESTROY through
    // DestroyWindow.
    if (handle->proc(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // Other processes find the window only once it can answer. Without a
    // safe directory it simply stays private to this process.
    winapi::ipc::Publish(handle->className.c_str(), handle->title.c_str(), &handle->published);
    return handle;
}

BOOL WINAPI DestroyWindow(HWND window) {
    if (!IsLocal(window)) {
        return FALSE;
    }
    // Withdrawn before WM_DESTROY, mirroring creation, where publishing comes last.
    winapi::ipc::Unpublish(&window->published);
    window->proc(window, WM_DESTROY, 0, 0);
    // Searched only after the handler has run, since the handler may have changed gWindows and
    // made an earlier iterator invalid.
    for (auto it = gWindows.begin(); it != gWindows.end(); ++it) {
        if (it->get() == window) {
            gWindows.erase(it);
            break;
        }
    }
    // Drops messages that would name a dead handle. Entries with a null hwnd stay, so a WM_QUIT
    // posted by the WM_DESTROY handler survives.
    std::erase_if(gQueue, [window](const MSG& m) { return m.hwnd == window; });
    return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND window, UINT message, WPARAM, LPARAM) {
    if (message == WM_CLOSE) {
        // The window object is freed when this returns, so a procedure that passes WM_CLOSE on
        // must not touch the window afterwards.
        DestroyWindow(window);
    }
    return 0;
}

// [SECTION] Finding and sending

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
    for (const auto& w : gWindows) {
        // A null argument matches anything, so two nulls return the oldest window of this process,
        // if there is one.
        if ((className == nullptr || SameName(className, w->className)) &&
            (windowName == nullptr || SameName(windowName, w->title))) {
            return w.get();
        }
    }
    const std::string socket = winapi::ipc::Find(className, windowName);
    return socket.empty() ? nullptr : RemoteFor(socket);
}

LRESULT WINAPI SendMessageTimeoutA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT,
                                   UINT timeoutMs, DWORD_PTR* result) {
    LRESULT answer = 0;
    bool delivered = false;
    // A local window's procedure runs directly on the caller's stack, and timeoutMs does not apply
    // to it.
    if (IsLocal(window)) {
        answer = window->proc(window, message, wParam, lParam);
        delivered = true;
    } else if (IsRemote(window) && message == WM_COPYDATA && lParam != 0) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        delivered =
            winapi::ipc::SendCopyData(window->remoteSocket, wParam, *data, timeoutMs, &answer);
    }
    if (result != nullptr) {
        *result = delivered ? static_cast<DWORD_PTR>(answer) : 0;
    }
    // Reports delivery, not the answer: a handler that returns 0 still gives 1 here, with 0 in
    // *result.
    return delivered ? 1 : 0;
}

LRESULT WINAPI SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, kRemoteSendBoundMs, &result);
    // An answer of 0 and a failed delivery look the same here; SendMessageTimeoutA tells them
    // apart.
    return static_cast<LRESULT>(result);
}

// [SECTION] The message queue

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and queues a message that DispatchMessageA will not deliver to any
    // procedure.
    if (window != nullptr && !IsLocal(window)) {
        return FALSE;
    }
    gQueue.push_back({window, message, wParam, lParam, 0, {0, 0}});
    return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
    // Joins the same queue as posted messages, so those posted earlier are retrieved first.
    gQueue.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, 0, {0, 0}});
}

BOOL WINAPI PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // Handles everything other processes have sent, without waiting. This must finish before the
    // scan below, because the handlers may post or purge messages and so invalidate a deque
    // iterator.
    while (ServeSent(0)) {
    }
    for (auto it = gQueue.begin(); it != gQueue.end(); ++it) {
        if (InFilter(*it, window, filterMin, filterMax)) {
            *msg = *it;
            // Without PM_REMOVE the message stays, and the next matching call finds it again.
            if ((removeMsg & PM_REMOVE) != 0) {
                gQueue.erase(it);
            }
            return TRUE;
        }
    }
    return FALSE;
}

BOOL WINAPI GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    while (!PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE)) {
        // Sleeps until another process sends something. The handler run here may post a matching
        // message, so the queue is looked at again afterwards.
        ServeSent(-1);
    }
    // FALSE ends the usual message loop; the WM_QUIT itself has already been taken off the queue.
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI TranslateMessage(const MSG*) {
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
    // Also covers a window destroyed between retrieving the message and dispatching it.
    if (msg == nullptr || !IsLocal(msg->hwnd)) {
        return 0;
    }
    return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

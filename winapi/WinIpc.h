// Cross-process windows for the stand-in. A published window listens on a
// Unix socket in a directory private to the user (mode 0700, owned by us,
// checked before every use), beside an info file with its class and title.
// It receives sent WM_COPYDATA (answered) and posted messages (not answered,
// queued by the receiver when it next looks at its queue). Only peers of the
// same user are served or sent to. Internal to winapi/.
#pragma once

#include "winapi/WinMessage.h"

#include <string>

namespace winapi::ipc {

struct Published {
    int listenFd = -1;
    std::string socketPath;
    std::string infoPath;
};

// The directory for published windows; "" when it is missing (and not to
// be created) or fails the owner and mode checks.
std::string Directory(bool create);

bool Publish(const char* className, const char* title, Published* out);
void Unpublish(Published* published);

// The socket of a live window of another process whose class, or title,
// matches (case-insensitive; null matches any); "" when there is none.
// Entries left by processes that died are removed on the way.
std::string Find(const char* className, const char* title);

// Delivers WM_COPYDATA and waits for the receiver's result, at most
// timeoutMs in all; false when it is gone, foreign or too slow.
bool SendCopyData(const std::string& socketPath, WPARAM wParam, const COPYDATASTRUCT& data,
                  unsigned timeoutMs, LRESULT* result);

// Delivers a posted message (its parameters as values) and returns without
// waiting for the receiver, as PostMessageA does; false when the window is
// gone or foreign, or its backlog stays full for timeoutMs.
bool PostToWindow(const std::string& socketPath, UINT message, WPARAM wParam, LPARAM lParam,
                  unsigned timeoutMs);

using CopyDataHandler = LRESULT (*)(void* context, WPARAM wParam, COPYDATASTRUCT* data);
using PostedHandler = void (*)(void* context, UINT message, WPARAM wParam, LPARAM lParam);

// Accepts one waiting connection on listenFd, if any, and hands its
// WM_COPYDATA to onCopyData (replying with the result) or its posted
// message to onPosted. False when nothing was waiting.
bool ServeOne(int listenFd, CopyDataHandler onCopyData, PostedHandler onPosted, void* context);

} // namespace winapi::ipc

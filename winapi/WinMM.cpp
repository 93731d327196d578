#include "winapi/WinMM.h"

#include "winapi/WinInternal.h"
#include "winapi/WinTrace.h"

// Win32's two millisecond clocks differ only in resolution; the stand-in's
// tick count already has 1 ms.
DWORD WINAPI timeGetTime() {
    winapi::trace::Call("timeGetTime", 0, "%s", "");
    return winapi::TickCount();
}

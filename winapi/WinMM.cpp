#include "winapi/WinMM.h"

#include "winapi/WinKernel.h"

// Win32's two millisecond clocks differ only in resolution; the stand-in's
// tick count already has 1 ms.
DWORD WINAPI timeGetTime() {
    return GetTickCount();
}

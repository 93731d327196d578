// Stand-in graphics interface: the display-mode record, device contexts of
// windows and the desktop, and GetDeviceCaps, which reports the current
// display mode. Nothing is drawn. Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"
#include "winapi/WinUser.h"

#include <cstddef>

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int VREFRESH = 116;

inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;

inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;

// Field for field Win32's record, 156 bytes on every target (no pointers).
// Win32 leaves the printer/display union and its structs unnamed; here they
// are `device.printer` and `device.display`.
struct _devicemodeA {
    BYTE dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    WORD dmSize;
    WORD dmDriverExtra;
    DWORD dmFields;
    union {
        struct {
            short dmOrientation;
            short dmPaperSize;
            short dmPaperLength;
            short dmPaperWidth;
            short dmScale;
            short dmCopies;
            short dmDefaultSource;
            short dmPrintQuality;
        } printer;
        struct {
            POINTL dmPosition;
            DWORD dmDisplayOrientation;
            DWORD dmDisplayFixedOutput;
        } display;
    } device;
    short dmColor;
    short dmDuplex;
    short dmYResolution;
    short dmTTOption;
    short dmCollate;
    BYTE dmFormName[CCHFORMNAME];
    WORD dmLogPixels;
    DWORD dmBitsPerPel;
    DWORD dmPelsWidth;
    DWORD dmPelsHeight;
    DWORD dmDisplayFlags;
    DWORD dmDisplayFrequency;
    DWORD dmICMMethod;
    DWORD dmICMIntent;
    DWORD dmMediaType;
    DWORD dmDitherType;
    DWORD dmReserved1;
    DWORD dmReserved2;
    DWORD dmPanningWidth;
    DWORD dmPanningHeight;
};
using DEVMODEA = _devicemodeA;
static_assert(sizeof(DEVMODEA) == 156, "Win32 DEVMODEA size");
static_assert(offsetof(DEVMODEA, dmSize) == 36, "Win32 DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmFields) == 40, "Win32 DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmLogPixels) == 102, "Win32 DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmBitsPerPel) == 104, "Win32 DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmPelsWidth) == 108, "Win32 DEVMODEA layout");
static_assert(offsetof(DEVMODEA, dmDisplayFrequency) == 120, "Win32 DEVMODEA layout");

// A window's device context, or the screen's for null or the desktop.
// Windows of a CS_OWNDC or CS_CLASSDC class keep one context that GetDC
// answers every time and ReleaseDC leaves alone (returning 1); any other
// context must be released once, and a second release returns 0.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// HORZRES, VERTRES, BITSPIXEL and VREFRESH of the current display mode;
// PLANES 1; LOGPIXELSX/Y 96. 0 for an unknown context.
int WINAPI GetDeviceCaps(HDC dc, int index);

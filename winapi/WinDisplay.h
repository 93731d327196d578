// Stand-in display and graphics interface: display modes and their
// record, system metrics and window frames, device contexts of windows and
// the desktop, GetDeviceCaps, which reports the current display mode, and
// the subset that shows a 32-bit image in a window: SetDIBitsToDevice,
// StretchDIBits and painting. Each window keeps the pixels drawn into its
// client area (tq::standin::WindowPixels reads them); on the real display
// (winapi/WinSdl.h) they are shown too. Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

#include <cstddef>

// [SECTION] Metrics and frames

inline constexpr int SM_CXSCREEN = 0;
inline constexpr int SM_CYSCREEN = 1;
inline constexpr int SM_CXVSCROLL = 2;
inline constexpr int SM_CYHSCROLL = 3;
inline constexpr int SM_CYCAPTION = 4;
inline constexpr int SM_CXBORDER = 5;
inline constexpr int SM_CYBORDER = 6;
inline constexpr int SM_CXDLGFRAME = 7;
inline constexpr int SM_CYDLGFRAME = 8;
inline constexpr int SM_CXFIXEDFRAME = 7;
inline constexpr int SM_CYFIXEDFRAME = 8;
inline constexpr int SM_CXICON = 11;
inline constexpr int SM_CYICON = 12;
inline constexpr int SM_CXCURSOR = 13;
inline constexpr int SM_CYCURSOR = 14;
inline constexpr int SM_CYMENU = 15;
inline constexpr int SM_MOUSEPRESENT = 19;
inline constexpr int SM_SWAPBUTTON = 23;
inline constexpr int SM_CXFRAME = 32;
inline constexpr int SM_CYFRAME = 33;
inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CYSIZEFRAME = 33;
inline constexpr int SM_CMOUSEBUTTONS = 43;
inline constexpr int SM_CXEDGE = 45;
inline constexpr int SM_CYEDGE = 46;
inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;
inline constexpr int SM_CYSMCAPTION = 51;
inline constexpr int SM_MOUSEWHEELPRESENT = 75;
inline constexpr int SM_XVIRTUALSCREEN = 76;
inline constexpr int SM_YVIRTUALSCREEN = 77;
inline constexpr int SM_CXVIRTUALSCREEN = 78;
inline constexpr int SM_CYVIRTUALSCREEN = 79;
inline constexpr int SM_CMONITORS = 80;
inline constexpr int SM_CXPADDEDBORDER = 92;

// Frame sizes are those of Windows' classic metrics at 96 dpi (caption 19,
// border 1, fixed frame 3, sizing frame 4, edge 2, menu 19), the values the
// Windows test stage sees under Wine.
int WINAPI GetSystemMetrics(int index);
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);

// [SECTION] Display modes

inline constexpr DWORD CDS_UPDATEREGISTRY = 0x00000001;
inline constexpr DWORD CDS_TEST = 0x00000002;
inline constexpr DWORD CDS_FULLSCREEN = 0x00000004;
inline constexpr DWORD CDS_GLOBAL = 0x00000008;
inline constexpr DWORD CDS_SET_PRIMARY = 0x00000010;
inline constexpr DWORD CDS_NORESET = 0x10000000;
inline constexpr DWORD CDS_RESET = 0x40000000;

inline constexpr LONG DISP_CHANGE_SUCCESSFUL = 0;
inline constexpr LONG DISP_CHANGE_RESTART = 1;
inline constexpr LONG DISP_CHANGE_FAILED = -1;
inline constexpr LONG DISP_CHANGE_BADMODE = -2;
inline constexpr LONG DISP_CHANGE_NOTUPDATED = -3;
inline constexpr LONG DISP_CHANGE_BADFLAGS = -4;
inline constexpr LONG DISP_CHANGE_BADPARAM = -5;

inline constexpr DWORD ENUM_CURRENT_SETTINGS = 0xFFFFFFFFu;
inline constexpr DWORD ENUM_REGISTRY_SETTINGS = 0xFFFFFFFEu;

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
using LPDEVMODEA = _devicemodeA*;

// Modes: 640x480, 800x600 and 1024x768, each at 32 and 16 bits and 60 Hz,
// starting at (and restored by a null record to) 1024x768x32. Fields not in
// dmFields keep the current mode's values; a mode not in the list fails
// with DISP_CHANGE_BADMODE. Windows of this process get WM_DISPLAYCHANGE.
LONG WINAPI ChangeDisplaySettingsA(LPDEVMODEA mode, DWORD flags);
BOOL WINAPI EnumDisplaySettingsA(LPCSTR deviceName, DWORD modeNumber, LPDEVMODEA mode);

// [SECTION] Device contexts

inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int BITSPIXEL = 12;
inline constexpr int PLANES = 14;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int VREFRESH = 116;

// A window's device context, or the screen's for null or the desktop.
// Windows of a CS_OWNDC or CS_CLASSDC class keep one context that GetDC
// answers every time and ReleaseDC leaves alone (returning 1); any other
// context must be released once, and a second release returns 0.
HDC WINAPI GetDC(HWND window);
int WINAPI ReleaseDC(HWND window, HDC dc);
// HORZRES, VERTRES, BITSPIXEL and VREFRESH of the current display mode;
// PLANES 1; LOGPIXELSX/Y 96. 0 for an unknown context.
int WINAPI GetDeviceCaps(HDC dc, int index);

// [SECTION] Device-independent bitmaps and painting

inline constexpr DWORD BI_RGB = 0;
inline constexpr UINT DIB_RGB_COLORS = 0;
inline constexpr DWORD SRCCOPY = 0x00CC0020;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight; // negative: rows top to bottom; positive: bottom to top
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "Win32 BITMAPINFOHEADER size");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
};

// Only 32-bit BI_RGB images (pixels 0x00RRGGBB, as Win32 reads them) on a
// window's context; anything else fails with 0. A screen context accepts
// the call and shows nothing. Returns the scan lines set.
int WINAPI SetDIBitsToDevice(HDC dc, int xDest, int yDest, DWORD width, DWORD height, int xSrc,
                             int ySrc, UINT startScan, UINT lines, const void* bits,
                             const BITMAPINFO* info, UINT colorUse);
// Nearest-pixel scaling; SRCCOPY only, no mirroring (negative sizes fail).
int WINAPI StretchDIBits(HDC dc, int xDest, int yDest, int destWidth, int destHeight, int xSrc,
                         int ySrc, int srcWidth, int srcHeight, const void* bits,
                         const BITMAPINFO* info, UINT usage, DWORD rop);

// The whole client area is the update region: BeginPaint validates it and
// answers a context for the window, which EndPaint releases.
HDC WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
// WM_PAINT is due (retrieved after the posted messages) until the window
// is validated; a rectangle invalidates the whole client area too.
BOOL WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND window, const RECT* rect);

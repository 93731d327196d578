// Stand-in Win32 base types for hosts without <windows.h>. Widths follow the
// Win32 ABI: DWORD and LONG are 32 bits, the *_PTR types and handles are
// pointer-sized. Reached only through winapi/Win32.h.
#pragma once

#include <cstdint>

using BOOL = int;
using BYTE = unsigned char;
using SHORT = std::int16_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using LONG = std::int32_t;
using LONGLONG = std::int64_t;
using UINT = unsigned int;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using LPCSTR = const char*;
using LPSTR = char*;
using PVOID = void*;
using LPVOID = void*;
using HANDLE = void*;
using HRESULT = LONG;

struct HWND__;
using HWND = HWND__*;
// Handles the window layer only passes around; distinct types as in Win32.
struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HMENU__;
using HMENU = HMENU__*;
using ATOM = WORD;
struct HDC__;
using HDC = HDC__*;

// Integer resources and atoms travel in the low 16 bits of a name pointer.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTATOM(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
#define MAKELONG(lo, hi)                                                                           \
    (static_cast<LONG>(static_cast<DWORD>(static_cast<WORD>(lo)) |                                 \
                       (static_cast<DWORD>(static_cast<WORD>(hi)) << 16)))
#define MAKELPARAM(lo, hi) (static_cast<LPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))
#define MAKEWPARAM(lo, hi) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(lo, hi))))

struct POINT {
    LONG x;
    LONG y;
};
using POINTL = POINT;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;

// A 64-bit count with its 32-bit halves, low half first as on every Win32
// target. Write and read QuadPart; the halves are there for source that
// expects them.
union LARGE_INTEGER {
    __extension__ struct {
        DWORD LowPart;
        LONG HighPart;
    };
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8, "LARGE_INTEGER is one 64-bit value");

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

#define WINAPI
#define CALLBACK

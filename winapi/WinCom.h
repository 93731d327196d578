// Stand-in COM start and stop: only the per-thread count that Win32 keeps.
// The first CoInitialize of a thread answers S_OK, later ones S_FALSE; each
// success needs one CoUninitialize, and extra ones are ignored.
// Reached only through winapi/Win32.h.
#pragma once

#include "winapi/WinTypes.h"

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)

// reserved must be null, as in Win32 (E_INVALIDARG otherwise).
HRESULT WINAPI CoInitialize(LPVOID reserved);
void WINAPI CoUninitialize();

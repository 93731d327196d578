// Message formatting and the debug-output channel.
// tqFormat writes into ONE shared 4096-byte buffer: its text is valid until
// the next call, and only one thread may use it. tqDebugPrint sends a coded
// notice to the external viewer window "TQDebugWin" and to tqDebugHook; with
// neither present it returns without formatting anything.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// The block carried by WM_COPYDATA: the 32-bit code in the platform's byte
// order, which is little-endian on every target, then the text (at most
// kTextMax characters) and its zero byte. Built in a 4096-byte area; the bytes
// sent are the code, the text and the terminator.
struct tqDebugRecord {
    static constexpr int kTextMax = 4090;

    std::int32_t code;
    char text[4092];
};
static_assert(sizeof(tqDebugRecord) == 4096, "the viewer record is a 4096-byte area");
static_assert(offsetof(tqDebugRecord, text) == 4, "the text follows the code");
static_assert(std::endian::native == std::endian::little,
              "viewers read the code little-endian; a big-endian port must swap it");

using tqDebugHookFn = void (*)(const tqDebugRecord* record);

// Called with every notice when set; null at start-up.
extern tqDebugHookFn tqDebugHook;

// On MinGW, GCC checks "printf" formats against msvcrt's dialect (no %zu,
// no %lld), but vsnprintf there is MinGW's C99 one; clang knows no gnu_printf.
#if defined(__MINGW32__)
#define TQ_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define TQ_PRINTF_FORMAT(fmt, args) __attribute__((format(printf, fmt, args)))
#endif

const char* tqFormat(const char* fmt, ...) TQ_PRINTF_FORMAT(1, 2);

void tqDebugPrint(int code, const char* fmt, ...) TQ_PRINTF_FORMAT(2, 3);

// Sends `block` as WM_COPYDATA to the window whose class, or failing that
// whose title, is `target`; returns once the receiver has handled it.
// Nothing is sent when no such window exists. wParam is the application
// window (g_tqIFace.app.window), null while there is none.
void tqSendCopyData(const char* target, unsigned long tag, const void* block, unsigned long size);

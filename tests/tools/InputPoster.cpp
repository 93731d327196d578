// tq_post_input: the second program of the input monitor's end-to-end test.
// Finds the window whose class is CLASS (waiting up to five seconds for it)
// and, in order, posts each MESSAGE WPARAM LPARAM triple to it, or sends a
// WM_COPYDATA block for "copy TAG TEXT".
//   tq_post_input CLASS (MESSAGE WPARAM LPARAM | copy TAG TEXT)...
// MESSAGE is a number or one of the names below; numbers may be negative or
// 0x-prefixed and are taken modulo 2^32.
#include "winapi/Win32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

struct Named {
    const char* name;
    UINT message;
};

constexpr Named kMessages[] = {
    {"close", WM_CLOSE},
    {"keydown", WM_KEYDOWN},
    {"keyup", WM_KEYUP},
    {"syskeydown", WM_SYSKEYDOWN},
    {"syskeyup", WM_SYSKEYUP},
    {"char", WM_CHAR},
    {"timer", WM_TIMER},
    {"mousemove", WM_MOUSEMOVE},
    {"lbuttondown", WM_LBUTTONDOWN},
    {"lbuttonup", WM_LBUTTONUP},
    {"lbuttondblclk", WM_LBUTTONDBLCLK},
    {"rbuttondown", WM_RBUTTONDOWN},
    {"rbuttonup", WM_RBUTTONUP},
    {"rbuttondblclk", WM_RBUTTONDBLCLK},
    {"mbuttondown", WM_MBUTTONDOWN},
    {"mbuttonup", WM_MBUTTONUP},
    {"mbuttondblclk", WM_MBUTTONDBLCLK},
    {"mousewheel", WM_MOUSEWHEEL},
    {"size", WM_SIZE},
};

bool Number(const char* text, unsigned long* out) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0') {
        return false;
    }
    *out = static_cast<unsigned long>(static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    return true;
}

bool Message(const char* text, UINT* out) {
    for (const Named& named : kMessages) {
        if (std::strcmp(named.name, text) == 0) {
            *out = named.message;
            return true;
        }
    }
    unsigned long value = 0;
    if (!Number(text, &value)) {
        return false;
    }
    *out = static_cast<UINT>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: tq_post_input CLASS (MESSAGE WPARAM LPARAM | copy TAG TEXT)...\n");
        return 2;
    }
    HWND window = nullptr;
    for (int tries = 0; tries < 100 && window == nullptr; ++tries) {
        window = FindWindowA(argv[1], nullptr);
        if (window == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (window == nullptr) {
        std::fprintf(stderr, "tq_post_input: no window of class \"%s\"\n", argv[1]);
        return 1;
    }
    for (int i = 2; i < argc;) {
        if (std::strcmp(argv[i], "copy") == 0 && i + 2 < argc) {
            unsigned long tag = 0;
            if (!Number(argv[i + 1], &tag)) {
                std::fprintf(stderr, "tq_post_input: bad tag \"%s\"\n", argv[i + 1]);
                return 2;
            }
            COPYDATASTRUCT data{};
            data.dwData = tag;
            data.cbData = static_cast<DWORD>(std::strlen(argv[i + 2]) + 1);
            data.lpData = argv[i + 2];
            SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            i += 3;
            continue;
        }
        UINT message = 0;
        unsigned long wparam = 0;
        unsigned long lparam = 0;
        if (i + 2 >= argc || !Message(argv[i], &message) || !Number(argv[i + 1], &wparam) ||
            !Number(argv[i + 2], &lparam)) {
            std::fprintf(stderr, "tq_post_input: bad message at \"%s\"\n", argv[i]);
            return 2;
        }
        // lparam is 32 bits wide on the target; the host's wider LPARAM gets the
        // same bits, sign-extended as a 32-bit LONG would be.
        const auto wide = static_cast<LPARAM>(static_cast<LONG>(static_cast<DWORD>(lparam)));
        if (!PostMessageA(window, message, static_cast<WPARAM>(wparam), wide)) {
            std::fprintf(stderr, "tq_post_input: PostMessageA failed for \"%s\"\n", argv[i]);
            return 1;
        }
        i += 3;
    }
    return 0;
}

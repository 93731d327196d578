// tq_debug_send CODE [TEXT]: sends one notice through the framework's debug
// channel, as the encoder would. Without TEXT the format is empty, which
// sends nothing. The text is never used as a format.
#include "core/Debug.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: tq_debug_send CODE [TEXT]\n");
        return 2;
    }
    // Read in 64 bits and wrapped to 32, the same on every target.
    const auto code = static_cast<int>(static_cast<unsigned>(std::strtoll(argv[1], nullptr, 10)));
    if (argc == 2) {
        void (*print)(int, const char*, ...) = tqDebugPrint; // an empty format on purpose
        print(code, "");
    } else {
        tqDebugPrint(code, "%s", argv[2]);
    }
    return 0;
}

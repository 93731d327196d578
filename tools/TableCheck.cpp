// tq_table_check TABLE [INPUT] [--quiet]: reads TABLE as the encoder does
// and reports what the encoder would silently do with it, one finding per
// line ("TABLE:LINE: fault|warning: ..."), then a summary; with INPUT also
// the bytes lost, the exact output size, the ratio line and the entropy.
// Exit status: 0 decodable and, with INPUT, no byte lost; 1 a fault that
// loses or garbles data; 2 usage, or a file that cannot be read.
#include "app/TableChecker.h"

#include <cstdio>
#include <new>
#include <string_view>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: tq_table_check TABLE [INPUT] [--quiet]\n");
    return tqtable::kCheckUsage;
}

} // namespace

static int Run(int argc, char** argv) {
    const char* names[2] = {};
    int positional = 0;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg.substr(0, 2) == "--" || positional == 2) {
            return Usage();
        } else {
            names[positional++] = argv[i];
        }
    }
    if (positional == 0) {
        return Usage();
    }
    return tqtable::CheckTable(names[0], names[1], quiet);
}

int main(int argc, char** argv) {
    // A stream or input too large for this machine's memory.
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", "tq_table_check");
        return 1;
    }
}

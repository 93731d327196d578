#include "tools/RunProgram.h"

#include <cstdio>
#include <exception>
#include <new>

int tqRunProgram(const char* program, int argc, char** argv, int (*run)(int, char**)) {
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unexpected failure\n", program);
    }
    return 1;
}

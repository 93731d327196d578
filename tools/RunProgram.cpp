#include "tools/RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

int tqRunProgram(const char* program, int argc, char** argv, int (*run)(int, char**)) {
    int status = 1;
    try {
        status = run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: an unexpected failure\n", program);
    }
    // A report or help text lost on the way out (a full disk) is a failed
    // run, not a success; a run that failed already has said why.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int error = errno;
    if (status == 0 && (!flushed || std::ferror(stdout) != 0)) {
        std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
                     std::strerror(!flushed && error != 0 ? error : EIO));
        status = 1;
    }
    return status;
}

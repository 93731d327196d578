// The programs' main guard: whatever a run throws ends it with one line on
// stderr and status 1; a run that returns keeps its status.
#include "tools/RunProgram.h"

#include <gtest/gtest.h>

#include <ios>
#include <new>
#include <stdexcept>
#include <string>

namespace {

int Returns3(int, char**) {
    return 3;
}
int ThrowsBadAlloc(int, char**) {
    throw std::bad_alloc();
}
int ThrowsStreamFailure(int, char**) {
    // The library may add its own text to what() after this message, so the row below gives only
    // the beginning of the line, without a newline.
    throw std::ios_base::failure("basic_filebuf::underflow error reading the file");
}
// An int does not derive from std::exception, so only a catch-all handler can stop it, and there
// is no message to print.
int ThrowsInt(int, char**) {
    throw 7;
}

TEST(RunProgram, NoExceptionLeavesAProgram) {
    const struct {
        int (*run)(int, char**);
        int status;
        const char* err;
        const char* why;
    } rows[] = {
        {Returns3, 3, "", "a status passes through"},
        {ThrowsBadAlloc, 1, "prog: out of memory\n", "exhausted memory"},
        {ThrowsStreamFailure, 1, "prog: basic_filebuf::underflow error reading the file",
         "a stream's failure, as a directory read through a file stream gives"},
        {ThrowsInt, 1, "prog: an unexpected failure\n", "anything else"},
    };
    for (const auto& row : rows) {
        // Capturing begins just before the run and ends before the checks, so each row sees only
        // its own output.
        testing::internal::CaptureStderr();
        const int status = tqRunProgram("prog", 0, nullptr, row.run);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, row.status) << row.why;
        // Matches the start of the output only, which leaves room for the library's addition to
        // the stream failure.
        EXPECT_EQ(err.rfind(row.err, 0), 0u) << row.why << ": " << err;
    }
}

} // namespace

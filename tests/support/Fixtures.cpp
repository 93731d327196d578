/*
 * Checks bytes a test produced against the committed fixture, or, with TQ_WRITE_FIXTURES set and
 * not empty, writes them to that directory and reports agreement without comparing.
 */
#include "tests/support/Fixtures.h"

#include "tests/support/TestFiles.h"

#include <cstdio>
#include <cstdlib>

#ifndef TQ_FIXTURE_DIR
#error "TQ_FIXTURE_DIR names tests/fixtures"
#endif

namespace tqtest {

std::string ReadFixture(const char* name) {
    return ReadBytes(std::string(TQ_FIXTURE_DIR) + "/" + name);
}

std::string CheckFixture(const char* name, std::string_view bytes) {
    if (const char* dir = std::getenv("TQ_WRITE_FIXTURES"); dir != nullptr && *dir != '\0') {
        WriteBytes(std::string(dir) + "/" + name, bytes);
        return {};
    }
    const std::string want = ReadFixture(name);
    if (want == bytes) {
        return {};
    }
    if (want == "<missing>") {
        return std::string("fixture ") + name + " is missing";
    }
    std::size_t at = 0;
    // If one side is a prefix of the other, the scan stops at the shorter length: "abc" against a
    // fixture "abcd" reports 3 bytes, fixture 4, first difference at byte 3.
    while (at < want.size() && at < bytes.size() && want[at] == bytes[at]) {
        ++at;
    }
    char line[160];
    // %lu, not %zu: MinGW checks formats against msvcrt's dialect.
    std::snprintf(line, sizeof line, "%s: %lu bytes, fixture %lu; first difference at byte %lu",
                  name, static_cast<unsigned long>(bytes.size()),
                  static_cast<unsigned long>(want.size()), static_cast<unsigned long>(at));
    return line;
}

} // namespace tqtest

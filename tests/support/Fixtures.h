// Committed byte-exact fixtures under tests/fixtures: tests on every target
// compare what they write with these files and read them back, so a record
// written by one target is the bytes the other reads. Setting the variable
// TQ_WRITE_FIXTURES to a directory makes the tests write their bytes there
// instead of comparing, to regenerate the files from our own code.
#pragma once

#include <string>
#include <string_view>

namespace tqtest {

// The committed file's bytes, or "<missing>".
std::string ReadFixture(const char* name);
// Compares `bytes` with the fixture (or writes it, see above); returns an
// empty string when they agree, else what differs.
std::string CheckFixture(const char* name, std::string_view bytes);

} // namespace tqtest

// The programs' files and standard streams: "-" names standard input or
// output wherever a stream fits, both in binary mode on every target, and
// every failure names the file and the system's reason. Whole files are
// read into memory, up to the encoder's 2 GiB limit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

// True for "-", the name of a standard stream.
bool tqIsStdStream(const char* name);

// The name as messages show it: "standard input" for "-".
std::string tqShownName(const char* name, bool output = false);

// True when `stream` is a terminal (a console on Windows).
bool tqIsTerminal(std::FILE* stream);

// Reads all of `name` (or standard input for "-"); false with the
// system's reason in `reason` ("No such file or directory").
bool tqReadWhole(const char* name, std::vector<unsigned char>& bytes, std::string& reason);

// Why a file that a loader could not open cannot be read: the system's
// reason for the same file, or a plain word when the system sees none. A
// file that is neither regular nor a directory (a named pipe) is not opened.
std::string tqWhyUnreadable(const char* name);

// Writes `size` bytes as the whole file `name`, or to standard output for
// "-". `binary` output is refused on a terminal unless `force`. On failure
// prints one line naming `tool`, the file and the reason, returns false.
bool tqWriteWhole(const char* tool, const char* name, const void* bytes, std::size_t size,
                  bool binary, bool force);

// The system's text for an errno value.
std::string tqReason(int error);

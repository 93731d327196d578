// The stand-in's own call tracing, behind tq::standin (StandInTest.h): each
// stand-in call reports itself here first, with its key arguments, and
// learns whether a test has made it fail. Cheap while nothing listens.
// Internal to winapi/.
#pragma once

#include "winapi/WinTypes.h"

#include <string>

namespace winapi::trace {

// Notes the call (log file, recording) and answers whether it is to fail.
// On a forced failure the last-error code is set already: the test's code,
// or defaultError.
bool Call(const char* name, DWORD defaultError, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The code the test gave for the calling thread's last forced failure, 0
// when it gave none (for functions whose result is the error).
DWORD ForcedCode();

// Argument text: a quoted string, "null", or an integer resource "#32512".
std::string Text(const char* s);
// A handle: "null", or its value in hex.
std::string Handle(const void* h);
// A message number in hex.
std::string Message(UINT message);

} // namespace winapi::trace

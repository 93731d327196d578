// The start-up probe: a program linked like the encoder, with a probe
// object between every two start-up steps. Each probe checks, as it is
// built, what the step before it did, and, as it is destroyed at exit, which
// globals are gone by then. What a target shows differently (the host's
// call log, Windows' own COM and affinity) lives in the target's file.
#pragma once

#include <cstdint>

namespace probe {

// A failed check: printed at once, and the process ends with status 3 once
// the last probe has run.
void Check(bool ok, const char* what);
int Failures();

// Target parts.
void Mark(const char* text);            // a line in the host's call log; nothing on Windows
bool ComInitialised();                  // COM is initialised on this thread
std::uint64_t ThreadAffinity();         // the calling thread's processor mask
std::uint32_t Milliseconds();           // the clock GetTickCount reads
void RecordSeeds(bool on);              // from now on, note every srand seed (host only)
int Seeds(std::uint32_t* out, int max); // the seeds noted so far; -1 where not observed
int CheckCallLog(const char* path, std::uint64_t affinity); // host only; 0 when the log is right

} // namespace probe

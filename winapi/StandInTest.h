// Test interface of the host's Win32 stand-in: recording of stand-in calls,
// forced failures, and a reset of the window system between tests. Host
// only; include it from tests and test programs, never from framework code.
// Every stand-in call is also appended, one line each, to the file named by
// TQ_WIN32_CALL_LOG when that is set at process start.
#pragma once

#include "winapi/WinTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tq::standin {

struct CallRecord {
    std::string function;  // "CreateWindowExA"
    std::string arguments; // key arguments as text: 0x0, "TQ_2", null, 97, ...
    bool failed = false;   // made to fail by FailCall
    // "Function(arguments)", the form of a log line.
    std::string Text() const;
};

// Recording is process-wide (all threads); StartRecording clears what an
// earlier recording held.
void StartRecording();
std::vector<CallRecord> StopRecording();
// The function names of the records, in order, for short checks.
std::vector<std::string> Names(const std::vector<CallRecord>& records);

// The next `count` calls of `function` fail as Win32 fails there: the
// failure value (null, 0, FALSE; ChangeDisplaySettingsA DISP_CHANGE_FAILED;
// CoInitialize E_OUTOFMEMORY) with SetLastError(error), or the function's
// usual code when error is 0. For ChangeDisplaySettingsA and CoInitialize a
// non-zero error is the result itself. A failed call changes nothing.
// False when the name is not a stand-in function that can fail.
bool FailCall(const char* function, int count, DWORD error = 0);
void ResetFailures();

// Destroys every window silently (no messages), unregisters every class,
// empties the queues, kills the timers, clears the quit flag, focus,
// activation, capture of device contexts and the cursor clip, and restores
// the display mode. COM counts, cursors and the cursor display count stay.
void ResetWindowSystem();

// The calling thread's CoInitialize count.
int ComInitCount();

// The pixels drawn into a window's client area (0x00RRGGBB, rows top to
// bottom, black where nothing was drawn), sized as the client area was at
// the last drawing; empty for a window never drawn into.
std::vector<std::uint32_t> WindowPixels(HWND window, int* width, int* height);

} // namespace tq::standin

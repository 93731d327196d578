// Removal of the output's named temporary file when a run is interrupted:
// SIGINT, SIGTERM and SIGHUP on the host, Ctrl+C, Ctrl+Break and closing the
// console on Windows. The run then ends as it would have without us (the
// signal's own exit status, the console's default handler). One file at a
// time; its name is copied into static storage, nothing is allocated.
// Create, rename and remove the file only inside a tqInterruptHold, so an
// interruption never finds a step half done.
#pragma once

// Installs the signal and console handlers once; later calls do nothing.
// A signal that the process ignores (nohup) stays ignored.
void tqTempCleanupInstall();

// Defers interruptions while it lives (signals blocked, the console handler
// kept waiting). Blocks for ever if an interruption is already ending the
// run, so that nothing further is done.
class tqInterruptHold {
public:
    tqInterruptHold();
    ~tqInterruptHold();
    tqInterruptHold(const tqInterruptHold&) = delete;
    tqInterruptHold& operator=(const tqInterruptHold&) = delete;
};

// Within a hold: `name` is now a file of ours, open for writing, that an
// interruption removes. False, and nothing armed, when the name is too long
// to keep.
bool tqTempCleanupArm(const char* name);
// After the armed file's close; Windows can remove it only from then on.
// Blocks for ever if an interruption waits for it.
void tqTempCleanupClosed();
// Within a hold, once the file is renamed or removed: it is no longer ours.
void tqTempCleanupDisarm();

// What the console handler does for `event`: for the three events above it
// removes the armed file, first waiting for its close, and answers false, so
// that the next handler (the default one) ends the process. Public so tests
// can deliver events that they cannot raise.
bool tqTempCleanupConsoleEvent(unsigned long event);

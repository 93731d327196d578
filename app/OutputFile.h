// Writing the encoded bytes without ever destroying an existing file on
// failure. A regular target (after following symbolic links), or one that
// does not exist yet, is written to a temporary file beside it (unnamed until
// complete where Linux allows) and renamed over it only once the write and the
// close succeeded; an existing file's permission bits are kept. Devices and
// pipes are written directly. Installs the interrupt cleanup on first use.
// The temporary name, .NAME.PID-XXXXXXXX.tmp, carries the writer's process
// id: after a replace, files of that form for the same target whose writer
// the system reports gone (killed between naming and renaming) are removed;
// plain files only, and only for a NAME short enough to be kept whole.
#pragma once

#include <cstddef>

// True when all `size` bytes are stored under `name`. On failure *error
// holds the errno value of the step that failed.
bool tqWriteOutputFile(const char* name, const void* bytes, std::size_t size, int* error);

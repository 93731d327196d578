// The Windows side of the start-up probe: what the real system shows of
// start-up (COM on the main thread, the thread's affinity). rand()'s seed
// is not observed here; the host's probe checks it.
#include "tests/startup/StartupProbe.h"

#include "winapi/Win32.h"

namespace probe {

void Mark(const char*) {}

// CoInitialize answers S_FALSE on a thread where COM is initialised
// already; the probe's own call is undone at once.
bool ComInitialised() {
    const HRESULT result = CoInitialize(nullptr);
    if (SUCCEEDED(result)) {
        CoUninitialize();
    }
    return result == S_FALSE;
}

// Win32 reads a thread's mask only by setting it: set the process's mask
// and put the previous one back.
std::uint64_t ThreadAffinity() {
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        return 0;
    }
    const DWORD_PTR previous = SetThreadAffinityMask(GetCurrentThread(), process);
    SetThreadAffinityMask(GetCurrentThread(), previous);
    return previous;
}

std::uint32_t Milliseconds() {
    return GetTickCount();
}

void RecordSeeds(bool) {}

int Seeds(std::uint32_t*, int) {
    return -1;
}

int CheckCallLog(const char*, std::uint64_t) {
    return 2;
}

} // namespace probe

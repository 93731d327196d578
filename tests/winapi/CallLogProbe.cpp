// Runs under TQ_WIN32_CALL_LOG: stand-in calls in a global's construction
// before main, in main, and in its teardown after main, so the log shows
// all three in order.
#include "winapi/Win32.h"

#include <cstdio>

namespace {

struct Global {
    Global() { CoInitialize(nullptr); }
    ~Global() {
        MessageBoxA(nullptr, "after main", "probe", MB_OK);
        CoUninitialize();
    }
};
Global gGlobal;

} // namespace

int main() {
    std::printf("%u\n", static_cast<unsigned>(GetTickCount() != 0 || true));
    LoadCursorA(nullptr, IDC_ARROW);
    return 0;
}

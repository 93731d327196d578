// tq_display_thread_probe: on a real display, the display's modes are asked
// and changed only on the thread that owns its windows; another thread's
// ChangeDisplaySettingsA fails without reaching the display library (which
// must be called on that one thread), and the owner's still works. Status 0
// when it does, 1 otherwise, 2 without a real display.
#include "winapi/Win32.h"

#include <cstdio>
#include <thread>

namespace {

LONG TestMode(DWORD width, DWORD height) {
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    mode.dmPelsWidth = width;
    mode.dmPelsHeight = height;
    return ChangeDisplaySettingsA(&mode, CDS_TEST);
}

} // namespace

int main() {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "tq_display_thread_probe";
    if (RegisterClassExA(&wc) == 0 ||
        CreateWindowExA(0, wc.lpszClassName, "tq_display_thread_probe", WS_OVERLAPPEDWINDOW, 0, 0,
                        200, 100, nullptr, nullptr, nullptr, nullptr) == nullptr ||
        !tq::win32::HasRealDisplay()) {
        std::fprintf(stderr, "no real display\n");
        return 2;
    }
    DEVMODEA desktop{};
    desktop.dmSize = sizeof desktop;
    if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &desktop)) {
        std::fprintf(stderr, "no current mode\n");
        return 1;
    }
    LONG other[2] = {};
    std::thread([&] {
        other[0] = TestMode(desktop.dmPelsWidth, desktop.dmPelsHeight);
        other[1] = TestMode(desktop.dmPelsWidth / 2, desktop.dmPelsHeight / 2);
    }).join();
    const LONG owner = TestMode(desktop.dmPelsWidth, desktop.dmPelsHeight);
    std::printf("other thread: %ld %ld; owner: %ld\n", static_cast<long>(other[0]),
                static_cast<long>(other[1]), static_cast<long>(owner));
    return other[0] == DISP_CHANGE_FAILED && other[1] == DISP_CHANGE_FAILED &&
                   owner == DISP_CHANGE_SUCCESSFUL
               ? 0
               : 1;
}

// What framework code relies on from the window system, checked on both
// targets: on the host against the stand-in, on Windows (Wine in the test
// stage) against the real one, so the two cannot drift apart. Every case
// leaves no window, class or display change behind.
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

LRESULT CALLBACK ContractProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers a class of its own for the test and removes it afterwards.
class Win32Contract : public ::testing::Test {
protected:
    void SetUp() override {
        instance = GetModuleHandleA(nullptr);
        className = std::string("TQContract") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.style = 0x6B;
        wc.lpfnWndProc = ContractProc;
        wc.hInstance = instance;
        wc.lpszClassName = className.c_str();
        atom = RegisterClassExA(&wc);
        ASSERT_NE(atom, 0);
    }
    void TearDown() override {
        if (window != nullptr) {
            DestroyWindow(window);
        }
        UnregisterClassA(className.c_str(), instance);
        ChangeDisplaySettingsA(nullptr, 0);
    }
    HWND Create(DWORD style, DWORD exStyle, HWND parent) {
        window = CreateWindowExA(exStyle, className.c_str(), "contract", style, 10, 20, 300, 200,
                                 parent, nullptr, instance, nullptr);
        return window;
    }

    HINSTANCE instance = nullptr;
    std::string className;
    ATOM atom = 0;
    HWND window = nullptr;
};

TEST_F(Win32Contract, ClassesFailWithTheirCodes) {
    EXPECT_GE(atom, 0xC000);
    WNDCLASSEXA wc{};
    EXPECT_EQ(GetClassInfoExA(instance, className.c_str(), &wc), static_cast<BOOL>(atom));
    EXPECT_EQ(wc.style, 0x6Bu);
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoExA(instance, "TQContractMissing", &wc));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);

    wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ContractProc;
    wc.hInstance = instance;
    wc.lpszClassName = className.c_str();
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    wc.cbSize = 40;
    wc.lpszClassName = "TQContractShort";
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    ASSERT_NE(Create(0xCA0000, 0, nullptr), nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(className.c_str(), instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(DestroyWindow(window));
    window = nullptr;
    EXPECT_TRUE(UnregisterClassA(className.c_str(), instance));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(className.c_str(), instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Win32Contract, WindowStylesRectanglesAndLongs) {
    ASSERT_NE(Create(0xCA0000, 0, GetDesktopWindow()), nullptr);
    EXPECT_EQ(GetParent(window), nullptr) << "the desktop as parent makes a top-level window";
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x04CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), 0x100u);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 220);

    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_EXSTYLE, 0x40000)), 0x100u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), 0x40100u);
    SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x86000000u));
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x86000000u);
    SetLastError(0);
    EXPECT_EQ(SetWindowLongA(window, 12345, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, -50, -60, 2000, 1500, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, -50);
    EXPECT_EQ(r.top, -60);
    EXPECT_EQ(r.right, 1950);
    EXPECT_EQ(r.bottom, 1440);
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(nullptr, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Contract, FramesAndTheScreen) {
    const struct {
        DWORD style;
        DWORD exStyle;
        BOOL menu;
        RECT expected;
    } cases[] = {
        {0xCA0000, 0x40100, FALSE, {97, 78, 903, 703}},
        {0xCE0000, 0x40100, FALSE, {96, 77, 904, 704}},
        {0x80000000, 0x40000, FALSE, {100, 100, 900, 700}},
        {0x86000000, 0x40000, FALSE, {100, 100, 900, 700}},
        {0xCA0000, 0x40100, TRUE, {97, 59, 903, 703}},
    };
    for (const auto& c : cases) {
        RECT r{100, 100, 900, 700};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle));
        EXPECT_EQ(r.left, c.expected.left) << std::hex << c.style;
        EXPECT_EQ(r.top, c.expected.top) << std::hex << c.style;
        EXPECT_EQ(r.right, c.expected.right) << std::hex << c.style;
        EXPECT_EQ(r.bottom, c.expected.bottom) << std::hex << c.style;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);

    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    RECT desktop{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, 800);
    mode.dmPelsWidth = 1234;
    mode.dmPelsHeight = 567;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    HDC dc = GetDC(GetDesktopWindow());
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
}

TEST_F(Win32Contract, QueueTimersAndPosting) {
    ASSERT_NE(Create(WS_POPUP, 0, nullptr), nullptr);
    EXPECT_EQ(SetTimer(window, 7, 10, nullptr), 7u);
    EXPECT_EQ(SetTimer(window, 0, 10, nullptr), 1u);
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 99));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(KillTimer(window, 7));
    EXPECT_TRUE(KillTimer(window, 0));

    SetLastError(0);
    EXPECT_FALSE(PostMessageA(window, WM_COPYDATA, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY);
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0));
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 7)));
    PostQuitMessage(5);
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msg.wParam), -WHEEL_DELTA);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    EXPECT_EQ(LOWORD(msg.lParam), 65533) << "a negative 16-bit coordinate";
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Win32Contract, CursorsIconsComAndModules) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow);
    HCURSOR before = SetCursor(arrow);
    EXPECT_EQ(SetCursor(before), arrow);
    const int count = ShowCursor(FALSE);
    EXPECT_EQ(ShowCursor(TRUE), count + 1);
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileA("tq-no-such-cursor.cur"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);

    const HRESULT first = CoInitialize(nullptr);
    EXPECT_TRUE(first == S_OK || first == S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();

    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("tq-no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace

namespace {

// Whether a process still runs, as the output writer asks it before it
// removes a temporary file that names the process as its writer.
TEST(Win32ProcessContract, ARunningProcessReadsStillActiveAnIdNoProcessHasFails) {
    const DWORD self = GetCurrentProcessId();
    EXPECT_NE(self, 0u);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, self);
    ASSERT_NE(process, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(process, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    EXPECT_TRUE(CloseHandle(process));

    // Odd, which no Windows process id is, and above every Linux pid_max.
    SetLastError(0);
    EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, 0x7FFFFFFFu), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

} // namespace

namespace {

// The classes every process has: any module finds them, none unregisters
// them, and their procedure is the system's. A program that takes a found
// class as its own would get that procedure for its window.
TEST(Win32ClassContract, SystemClassesAreFoundByAnyModuleAndStay) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    for (const char* name : {"Button", "Static", "Edit", "ListBox", "ScrollBar", "ComboBox"}) {
        SCOPED_TRACE(name);
        WNDCLASSEXA found{};
        found.cbSize = sizeof found;
        EXPECT_TRUE(GetClassInfoExA(self, name, &found));
        EXPECT_NE(found.lpfnWndProc, nullptr);
        EXPECT_NE(found.lpfnWndProc, &ContractProc);
        WNDCLASSEXA system{};
        system.cbSize = sizeof system;
        EXPECT_TRUE(GetClassInfoExA(nullptr, name, &system)) << "the system's, without a module";
        EXPECT_FALSE(UnregisterClassA(name, self));
        EXPECT_TRUE(GetClassInfoExA(self, name, &found)) << "still there";
    }
}

// A destroyed window's handle does not come back for the windows made soon
// after: a stale handle fails instead of reaching another window.
TEST_F(Win32Contract, HandlesOfDestroyedWindowsAreNotReusedSoon) {
    std::vector<HWND> seen;
    for (int i = 0; i < 64; ++i) {
        HWND made = CreateWindowExA(0, className.c_str(), "short-lived", WS_POPUP, 0, 0, 10, 10,
                                    nullptr, nullptr, instance, nullptr);
        ASSERT_NE(made, nullptr);
        for (HWND earlier : seen) {
            ASSERT_NE(made, earlier) << "window " << i << " got an earlier window's handle";
        }
        seen.push_back(made);
        ASSERT_TRUE(DestroyWindow(made));
    }
    window = Create(WS_POPUP, 0, nullptr);
    ASSERT_NE(window, nullptr);
    for (HWND stale : seen) {
        EXPECT_NE(stale, window);
        EXPECT_FALSE(IsWindow(stale));
        SetLastError(0);
        EXPECT_EQ(GetWindowLongA(stale, GWL_STYLE), 0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_WINDOW_HANDLE));
    }
}

} // namespace

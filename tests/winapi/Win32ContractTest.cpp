// What framework code relies on from the window system, checked on both
// targets: on the host against the stand-in, on Windows (Wine in the test
// stage) against the real one, so the two cannot drift apart. Every case
// leaves no window, class or display change behind.
#include "winapi/Win32.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <thread>

namespace {

// Each case calls the window system through the Win32 API and compares the return value, the
// structure filled in and the last error with literal expectations. The fixture gives a case its
// module handle and a freshly registered class; Create adds a window whose handle goes into the
// fixture, so that TearDown can remove window, class and mode change in that order. The window
// procedure adds nothing of its own, so the behaviour seen is the system's default. Cases that
// check an error code clear the last error first, because a stale code from an earlier call could
// otherwise satisfy the check.
LRESULT CALLBACK ContractProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Registers a class of its own for the test and removes it afterwards.
class Win32Contract : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, which
    // therefore has to cope with a null window.
    void SetUp() override {
        instance = GetModuleHandleA(nullptr);
        // The running test's name makes the class name its own, for example
        // "TQContractFramesAndTheScreen", so a class left by one case cannot collide with the next
        // one's.
        className = std::string("TQContract") +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name();
        atom = tqtest::RegisterWindowClass(className.c_str(), ContractProc, 0x6B);
        ASSERT_NE(atom, 0);
    }
    // The window goes first, since a class with a live window cannot be unregistered. Results are
    // not checked: a case may have removed the class already, and restoring the mode is also right
    // when nothing was changed.
    void TearDown() override {
        if (window != nullptr) {
            DestroyWindow(window);
        }
        UnregisterClassA(className.c_str(), instance);
        ChangeDisplaySettingsA(nullptr, 0);
    }
    // The rectangle is x, y, width, height, so the window spans 10..310 by 20..220. The handle
    // replaces the one in the fixture, and TearDown destroys only that one; a case that needs a
    // second window must keep and destroy it itself.
    HWND Create(DWORD style, DWORD exStyle, HWND parent) {
        window = tqtest::CreateTestWindow(className.c_str(), style, "contract", {10, 20, 300, 200},
                                          exStyle, parent);
        return window;
    }
    // The class's name in other letter cases: Win32 compares them without.
    std::string Upper() const {
        std::string name = className;
        for (char& c : name) {
            // Only ASCII letters move, by the fixed distance of 32 ('a' 97 becomes 'A' 65),
            // whatever the locale; other characters pass unchanged.
            c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
        }
        return name;
    }
    // Asks a fresh context on every call, so the answer reflects the mode at that moment. EXPECT
    // is used because the fatal ASSERT macros need a function returning void.
    static int DesktopBits() {
        HDC dc = GetDC(GetDesktopWindow());
        const int bits = GetDeviceCaps(dc, BITSPIXEL);
        EXPECT_EQ(ReleaseDC(GetDesktopWindow(), dc), 1);
        return bits;
    }
    std::string Lower() const {
        std::string name = className;
        for (char& c : name) {
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
        }
        return name;
    }

    HINSTANCE instance = nullptr;
    std::string className;
    ATOM atom = 0;
    // The window TearDown destroys. A case that destroys it early sets this back to null, so that
    // the handle is not destroyed twice.
    HWND window = nullptr;
};

TEST_F(Win32Contract, ClassesFailWithTheirCodes) {
    // Atoms for registered names start at 0xC000; lower values are integer atoms.
    EXPECT_GE(atom, 0xC000);
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Success is answered with the class atom, not with TRUE, so callers may test for nonzero but
    // not compare with TRUE.
    EXPECT_EQ(GetClassInfoExA(instance, Lower().c_str(), &wc), static_cast<BOOL>(atom))
        << "found by any letter case";
    EXPECT_EQ(wc.style, 0x6Bu);
    EXPECT_EQ(wc.lpfnWndProc, &ContractProc);
    EXPECT_EQ(wc.hInstance, instance);
    SetLastError(0);
    EXPECT_FALSE(GetClassInfoExA(instance, "TQContractMissing", &wc));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
    EXPECT_FALSE(GetClassInfoExA(nullptr, className.c_str(), &wc))
        << "a null module asks for the system's classes";

    SetLastError(0);
    EXPECT_EQ(tqtest::RegisterWindowClass(Upper().c_str(), ContractProc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    // Clearing drops what the earlier queries filled in. Procedure, instance and a new name are
    // then supplied, which leaves the size of 40 as the reason for the refusal.
    wc = {};
    wc.lpfnWndProc = ContractProc;
    wc.hInstance = instance;
    wc.cbSize = 40;
    wc.lpszClassName = "TQContractShort";
    SetLastError(0);
    EXPECT_EQ(RegisterClassExA(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A live window is needed here: it is what makes the first unregistration fail with
    // ERROR_CLASS_HAS_WINDOWS. Once it is destroyed the same class can go, under its upper-case
    // name too.
    ASSERT_NE(Create(0xCA0000, 0, nullptr), nullptr);
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(className.c_str(), instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    EXPECT_TRUE(DestroyWindow(window));
    window = nullptr;
    EXPECT_TRUE(UnregisterClassA(Upper().c_str(), instance));
    SetLastError(0);
    EXPECT_FALSE(UnregisterClassA(className.c_str(), instance));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(Win32Contract, WindowStylesRectanglesAndLongs) {
    ASSERT_NE(Create(0xCA0000, 0, GetDesktopWindow()), nullptr);
    EXPECT_EQ(GetParent(window), nullptr) << "the desktop as parent makes a top-level window";
    // The style asked for was 0xCA0000; creation added the bit 0x04000000. The cast to DWORD keeps
    // styles with the top bit set, such as 0x86000000 below, from comparing as negative numbers.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x04CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), 0x100u);
    RECT r{};
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 20);
    EXPECT_EQ(r.right, 310);
    EXPECT_EQ(r.bottom, 220);
    EXPECT_FALSE(IsWindowVisible(window)) << "not shown without WS_VISIBLE";

    // SetWindowLongA answers the previous value, here 0x100. The new value 0x40000 leaves that bit
    // out, yet it reads back as 0x40100, so code must not expect to read exactly what it wrote.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_EXSTYLE, 0x40000)), 0x100u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE)), 0x40100u)
        << "the window edge stays with the frame";
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(window, GWL_STYLE, static_cast<LONG>(0x86000000u))),
              0x04CA0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), 0x86000000u);
    SetLastError(0);
    // Zero can also be a genuine previous value, so only the last error, cleared beforehand, tells
    // a failure from a success.
    EXPECT_EQ(SetWindowLongA(window, 12345, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);

    // Position and size are taken as given, even partly off the screen and larger than the 1024 x
    // 768 desktop: -50 + 2000 = 1950 and -60 + 1500 = 1440.
    ASSERT_TRUE(SetWindowPos(window, HWND_TOPMOST, -50, -60, 2000, 1500, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.left, -50);
    EXPECT_EQ(r.top, -60);
    EXPECT_EQ(r.right, 1950);
    EXPECT_EQ(r.bottom, 1440);
    EXPECT_NE(GetWindowLongA(window, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
    // Without SWP_NOSIZE the zeros are a real size, so the window becomes empty rather than
    // keeping 2000 x 1500. HWND_NOTOPMOST also clears the extended style bit that HWND_TOPMOST had
    // set.
    ASSERT_TRUE(SetWindowPos(window, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_SHOWWINDOW));
    ASSERT_TRUE(GetWindowRect(window, &r));
    EXPECT_EQ(r.right - r.left, 0);
    EXPECT_EQ(GetWindowLongA(window, GWL_EXSTYLE) & static_cast<LONG>(WS_EX_TOPMOST), 0);
    SetLastError(0);
    EXPECT_FALSE(GetWindowRect(nullptr, &r));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    SetLastError(0);
    EXPECT_FALSE(SetWindowPos(reinterpret_cast<HWND>(0x1234), nullptr, 0, 0, 1, 1, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
}

TEST_F(Win32Contract, FindWindowTakesTheClassByNameOrByAtom) {
    ASSERT_NE(Create(WS_POPUP, 0, nullptr), nullptr);
    EXPECT_EQ(FindWindowA(Upper().c_str(), nullptr), window);
    // MAKEINTATOM carries the atom in the pointer's low word, so the class argument is a number
    // here and not a string to read. A title, when given as well, must match too.
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), nullptr), window);
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom), "contract"), window);
    EXPECT_EQ(FindWindowA(MAKEINTATOM(atom + 1), nullptr), nullptr);
}

TEST_F(Win32Contract, FramesAndTheScreen) {
    // The application window's styles and a few more, with the classic
    // metrics at 96 dpi.
    const struct {
        DWORD style;
        DWORD exStyle;
        BOOL menu;
        RECT expected;
        const char* why;
    } cases[] = {
        {0xCA0000, 0x40100, FALSE, {97, 78, 903, 703}, "windowed: fixed frame, caption"},
        {0xCE0000, 0x40100, FALSE, {96, 77, 904, 704}, "resizable: sizing frame"},
        {0x80000000, 0x40000, FALSE, {100, 100, 900, 700}, "fullscreen popup: none"},
        {0x86000000, 0x40000, FALSE, {100, 100, 900, 700}, "clipping popup: none"},
        {WS_OVERLAPPEDWINDOW, 0, FALSE, {96, 77, 904, 704}, "overlapped window"},
        {0xCA0000, 0x40100, TRUE, {97, 59, 903, 703}, "with a menu bar"},
        {WS_BORDER, 0, FALSE, {99, 99, 901, 701}, "thin border"},
        {0xCA0000, WS_EX_CLIENTEDGE, FALSE, {95, 76, 905, 705}, "client edge"},
        {0xCA0000, WS_EX_TOOLWINDOW, FALSE, {97, 81, 903, 703}, "tool window caption"},
        {0, WS_EX_DLGMODALFRAME, FALSE, {97, 97, 903, 703}, "modal frame"},
        {0, WS_EX_STATICEDGE, FALSE, {99, 99, 901, 701}, "static edge"},
        {WS_CHILD, 0, FALSE, {100, 100, 900, 700}, "child"},
    };
    for (const auto& c : cases) {
        // The call grows the rectangle in place, so each case starts from a fresh one. For the
        // first case the frame takes 3 on each side and the caption 19 on top: 100 - 3 = 97, 100 -
        // 3 - 19 = 78, 900 + 3 = 903. A menu bar takes another 19 from the top, giving 59.
        RECT r{100, 100, 900, 700};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, c.menu, c.exStyle)) << c.why;
        EXPECT_EQ(r.left, c.expected.left) << c.why;
        EXPECT_EQ(r.top, c.expected.top) << c.why;
        EXPECT_EQ(r.right, c.expected.right) << c.why;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.why;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 768);
    RECT desktop{};
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.left, 0);
    EXPECT_EQ(desktop.top, 0);
    EXPECT_EQ(desktop.right, 1024);
    EXPECT_EQ(desktop.bottom, 768);

    EXPECT_EQ(DesktopBits(), 32);

    DEVMODEA mode = tqtest::DisplayMode(800, 600, 32);
    // CDS_FULLSCREEN makes the change temporary: the current settings become 800 x 600 while the
    // registered ones stay at 1024 x 768. The later call with a null mode returns to the
    // registered ones.
    ASSERT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 600);
    ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &desktop));
    EXPECT_EQ(desktop.right, 800);
    DEVMODEA current{};
    current.dmSize = sizeof current;
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 800u);
    ASSERT_TRUE(EnumDisplaySettingsA(nullptr, ENUM_REGISTRY_SETTINGS, &current));
    EXPECT_EQ(current.dmPelsWidth, 1024u) << "a fullscreen change is not registered";

    // Each row is wrong in its own way: a size that is not offered, an offered size with an
    // impossible depth, and a size above the largest offered.
    const struct {
        DWORD width, height, bits;
    } bad[] = {{1234, 567, 32}, {800, 600, 7}, {1920, 1080, 32}};
    for (const auto& b : bad) {
        mode = tqtest::DisplayMode(b.width, b.height, b.bits);
        EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE)
            << b.width << "x" << b.height << "x" << b.bits;
    }
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800) << "a refused mode changes nothing";
    EXPECT_EQ(ChangeDisplaySettingsA(nullptr, 0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
    EXPECT_EQ(DesktopBits(), 32);

    mode = tqtest::DisplayMode(640, 480, 32);
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_TEST), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "CDS_TEST changes nothing";
    // Fields not named in dmFields keep the current mode's values.
    mode = tqtest::DisplayMode(640, 480, 99);
    // With only width and height named, the depth of 99 is ignored and the mode is accepted. The
    // checks below show both halves: 32 bits kept, height now 480.
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(DesktopBits(), 32);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

// The modes of the Windows test stage (Wine's null driver).
TEST_F(Win32Contract, ListsTheTestStagesModes) {
    // The order counts as well as the content, because the mode number passed to
    // EnumDisplaySettingsA indexes this table.
    const DWORD expected[][3] = {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32},
                                 {640, 480, 16}, {800, 600, 16}, {1024, 768, 16}};
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    DWORD i = 0;
    for (; EnumDisplaySettingsA(nullptr, i, &mode); ++i) {
        // Must be fatal: with more modes than expected, the reads below would run past the table.
        // The comparison after the loop catches the opposite case, a list that ends early.
        ASSERT_LT(i, std::size(expected));
        EXPECT_EQ(mode.dmPelsWidth, expected[i][0]);
        EXPECT_EQ(mode.dmPelsHeight, expected[i][1]);
        EXPECT_EQ(mode.dmBitsPerPel, expected[i][2]);
        EXPECT_EQ(mode.dmDisplayFrequency, 60u);
    }
    EXPECT_EQ(i, std::size(expected));
}

TEST_F(Win32Contract, QueueTimersAndPosting) {
    ASSERT_NE(Create(WS_POPUP, 0, nullptr), nullptr);
    EXPECT_EQ(SetTimer(window, 7, 10, nullptr), 7u);
    // A timer with id 0 on a window is allowed, but the answer is 1 because 0 means failure. It is
    // still killed by its id 0, as below, and not by the value answered.
    EXPECT_EQ(SetTimer(window, 0, 10, nullptr), 1u);
    EXPECT_EQ(SetTimer(window, 7, 50, nullptr), 7u) << "replaced, not added";
    SetLastError(0);
    EXPECT_FALSE(KillTimer(window, 99));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_TRUE(KillTimer(window, 7));
    EXPECT_TRUE(KillTimer(window, 0));
    // Without a window the requested id 42 is not used, so the answered id has to be kept: it is
    // the one KillTimer takes.
    const UINT_PTR threadTimer = SetTimer(nullptr, 42, 10, nullptr);
    EXPECT_NE(threadTimer, 0u);
    EXPECT_NE(threadTimer, 42u) << "a thread's timer gets an id of its own";
    EXPECT_TRUE(KillTimer(nullptr, threadTimer));
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 1, 10, nullptr), 0u);

    // Messages whose lParam points into the sender's memory.
    for (UINT message : {static_cast<UINT>(WM_COPYDATA), static_cast<UINT>(WM_WINDOWPOSCHANGED),
                         static_cast<UINT>(WM_CREATE)}) {
        // Posting returns before the message is handled, when the sender's memory may be gone, so
        // these messages can only be sent.
        SetLastError(0);
        EXPECT_FALSE(PostMessageA(window, message, 0, 0)) << "message " << message;
        EXPECT_EQ(GetLastError(), ERROR_MESSAGE_SYNC_ONLY) << "message " << message;
    }
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(reinterpret_cast<HWND>(0x1234), WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);

    MSG msg{};
    // Empties the thread's queue, so that the peeks below meet only what this test posts.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0));
    ASSERT_TRUE(PostMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(-3, 7)));
    PostQuitMessage(5);
    // The filter takes the wheel message alone and leaves the others in place. The delta travels
    // as an unsigned high word, -120 as 65416, and the macro turns it back into a signed value.
    ASSERT_TRUE(PeekMessageA(&msg, window, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_REMOVE));
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(msg.wParam), -WHEEL_DELTA);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_MOUSEMOVE));
    // LOWORD is unsigned: -3 arrives as 65536 - 3 = 65533. Code that reads mouse positions must
    // convert to a signed 16-bit value first.
    EXPECT_EQ(LOWORD(msg.lParam), 65533) << "a negative 16-bit coordinate";
    // The quit message comes after the posted ones and carries the exit code in wParam. Taking it
    // with PM_REMOVE also keeps it from reaching a later test on this thread.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(msg.wParam, 5u);
}

TEST_F(Win32Contract, FiltersSelectByWindowAndRange) {
    ASSERT_NE(Create(WS_POPUP, 0, nullptr), nullptr);
    HWND a = window;
    // The second window is not in the fixture, so the test destroys it at the end; otherwise
    // TearDown could not unregister the class they share.
    HWND b = tqtest::CreateTestWindow(className.c_str());
    ASSERT_NE(b, nullptr);
    MSG msg{};
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    PostMessageA(a, WM_USER + 1, 0, 0);
    PostMessageA(b, WM_USER + 2, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
    ASSERT_TRUE(PeekMessageA(&msg, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 3)) << "-1 selects messages for the thread";
    // The messages numbered +2 and +3 are already taken, and the +1 still queued lies outside the
    // range. The next peek finds it because both ends of a range are included.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_USER + 2, WM_USER + 9, PM_REMOVE));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_USER, WM_USER + 1, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, a);
    EXPECT_TRUE(DestroyWindow(b));
}

TEST_F(Win32Contract, CursorsIconsComAndModules) {
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), arrow) << "system cursors are shared";
    EXPECT_NE(LoadCursorA(nullptr, IDC_WAIT), arrow);
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    HCURSOR before = SetCursor(arrow);
    EXPECT_EQ(SetCursor(cross), arrow) << "SetCursor answers the previous cursor";
    EXPECT_EQ(GetCursor(), cross);
    EXPECT_EQ(SetCursor(before), cross);
    // ShowCursor answers the count after its change, so taking 1 off gives the count before. From
    // 0 the calls answer 1, 0, -1, -2, -1, 0: as many shows as hides, which leaves the count as it
    // was found.
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(FALSE), start - 2);
    EXPECT_EQ(ShowCursor(TRUE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);

    tqtest::ScratchDir dir;
    const std::string file = dir.File("good.cur");
    tqtest::WriteBytes(file, tqtest::CursorFileBytes());
    HCURSOR fromFile = LoadCursorFromFileA(file.c_str());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_TRUE(DestroyCursor(fromFile));
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileA(dir.File("missing.cur").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    SetLastError(0);
    EXPECT_EQ(LoadCursorA(instance, MAKEINTRESOURCEA(5)), nullptr)
        << "this program's module has no resources";
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadIconA(instance, MAKEINTRESOURCEA(101)), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
    HICON icon = LoadIconA(nullptr, IDI_APPLICATION);
    EXPECT_NE(icon, nullptr);
    EXPECT_EQ(LoadIconA(nullptr, IDI_APPLICATION), icon);

    // The thread may have been initialised before, hence either answer. S_FALSE is a success too
    // and counts, so both calls need their own CoUninitialize.
    const HRESULT first = CoInitialize(nullptr);
    EXPECT_TRUE(first == S_OK || first == S_FALSE);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // A fresh thread starts at zero, and extra releases are ignored.
    std::thread([] {
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
        CoUninitialize();
        // S_OK rather than S_FALSE shows that the count is at zero again after one release too
        // many.
        EXPECT_EQ(CoInitialize(nullptr), S_OK);
        CoUninitialize();
    }).join();

    EXPECT_EQ(GetModuleHandleA(nullptr), instance);
    // Modules are found by file name without regard to letter case, so this name has to follow the
    // test program's if that is ever renamed.
    EXPECT_EQ(GetModuleHandleA("WIN32_CONTRACT_TESTS.EXE"), instance) << "this program by name";
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA("tq-no-such-module.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

} // namespace

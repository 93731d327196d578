// The stand-in's test interface: recording, forced failures and the call
// log that other programs' start-up and exit order is checked with.
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using tq::standin::FailCall;
using tq::standin::Names;
using tq::standin::StartRecording;
using tq::standin::StopRecording;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

// Recording and forced failures are shared by the whole program, so they are reset on both sides
// of a test, along with the windows and classes.
class StandInTrace : public ::testing::Test {
protected:
    void SetUp() override {
        tq::standin::ResetWindowSystem();
        tq::standin::ResetFailures();
    }
    void TearDown() override {
        // Ends a recording that a failed assertion may have left running, and drops its records.
        StopRecording();
        tq::standin::ResetFailures();
        tq::standin::ResetWindowSystem();
    }
    // The module handle is fetched through GetModuleHandleA, so each call to this helper makes two
    // calls that can be recorded, and would use up a failure set for that function.
    static ATOM Register(const char* name) {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = name;
        return RegisterClassExA(&wc);
    }
    static HWND Create(const char* name) {
        return CreateWindowExA(0, name, "t", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    }
};

TEST_F(StandInTrace, RecordsCallsInOrderWithTheirKeyArguments) {
    StartRecording();
    Register("Rec");
    // Position and size are those of a fixed-frame window around an 800x600 client area at
    // 100,100: the frame runs from 97,78 to 903,703, which is 806 by 625.
    HWND window = CreateWindowExA(0, "Rec", "Title", 0xCA0000, 97, 78, 806, 625, GetDesktopWindow(),
                                  nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    LoadCursorA(nullptr, IDC_ARROW);
    ::testing::internal::CaptureStderr();
    // The error stream is captured around this call to keep anything it prints out of the test
    // output.
    MessageBoxA(nullptr, "Window Creation Error.", "ERROR", MB_OK);
    ::testing::internal::GetCapturedStderr();
    const std::vector<tq::standin::CallRecord> records = StopRecording();

    std::vector<std::string> texts;
    for (const auto& r : records) {
        texts.push_back(r.Text());
    }
    // Looks for a whole record, not a part of one, so each argument has to be written exactly as
    // expected. The desktop window and null appear as words, the style in hexadecimal and a
    // numeric resource id after a # sign.
    auto has = [&](const std::string& text) {
        for (const auto& t : texts) {
            if (t == text) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("CreateWindowExA(0, \"Rec\", \"Title\", 0xca0000, 97, 78, 806, 625, desktop, "
                    "null, null)"))
        << ::testing::PrintToString(texts);
    EXPECT_TRUE(has("LoadCursorA(null, #32512)"));
    EXPECT_TRUE(has("MessageBoxA(null, \"Window Creation Error.\", \"ERROR\", 0)"));
    const std::vector<std::string> names = Names(records);
    ASSERT_FALSE(names.empty());
    // Register asks for the module handle before it registers the class, so that call comes first
    // although the test does not make it directly.
    EXPECT_EQ(names.front(), "GetModuleHandleA");
    EXPECT_EQ(names.back(), "MessageBoxA");
    for (const auto& r : records) {
        EXPECT_FALSE(r.failed);
    }
    EXPECT_TRUE(StopRecording().empty()) << "stopping hands the records over once";
}

TEST_F(StandInTrace, FailCallFailsExactlyTheNextCountCalls) {
    // Set before recording starts, which does not cancel it.
    ASSERT_TRUE(FailCall("RegisterClassExA", 2));
    StartRecording();
    SetLastError(0);
    EXPECT_EQ(Register("A"), 0);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(Register("A"), 0);
    EXPECT_NE(Register("A"), 0) << "the third call is the real one";
    std::vector<tq::standin::CallRecord> records;
    // Leaves out the GetModuleHandleA call that each Register also records, so that three records
    // remain for three attempts.
    for (const auto& r : StopRecording()) {
        if (r.function == "RegisterClassExA") {
            records.push_back(r);
        }
    }
    ASSERT_EQ(records.size(), 3u);
    // A forced failure is recorded like a real call and differs only in this flag.
    EXPECT_TRUE(records[0].failed);
    EXPECT_TRUE(records[1].failed);
    EXPECT_FALSE(records[2].failed);

    ASSERT_TRUE(FailCall("RegisterClassExA", 5, ERROR_CLASS_ALREADY_EXISTS));
    // The new count replaces the five failures still waiting and is not added to them.
    ASSERT_TRUE(FailCall("RegisterClassExA", 0)) << "a count of 0 cancels";
    EXPECT_NE(Register("B"), 0);
}

TEST_F(StandInTrace, FailCallKnowsWhichFunctionsCanFail) {
    // The answer is false for a name that is not known, for a function that has no way to report
    // failure, for a null name and for a negative count.
    EXPECT_FALSE(FailCall("CreateWindowExW", 1)) << "not a stand-in function";
    EXPECT_FALSE(FailCall("GetTickCount", 1)) << "cannot fail in Win32";
    EXPECT_FALSE(FailCall("CoUninitialize", 1));
    EXPECT_FALSE(FailCall(nullptr, 1));
    EXPECT_FALSE(FailCall("CreateWindowExA", -1));
}

// The failures an application window must report, each as Win32 reports it.
TEST_F(StandInTrace, ForcedFailuresReturnWin32FailureValues) {
    ASSERT_NE(Register("F"), 0);
    HWND window = Create("F");
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(FailCall("CreateWindowExA", 2));
    // The forced count of 2 is used up here, so the third attempt creates a real window.
    EXPECT_EQ(Create("F"), nullptr);
    EXPECT_EQ(Create("F"), nullptr) << "both creation attempts fail";
    EXPECT_NE(Create("F"), nullptr);

    DEVMODEA mode{};
    // A mode from the supported list, so the refusals below can only come from the forced
    // failures.
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = 800;
    mode.dmPelsHeight = 600;
    mode.dmBitsPerPel = 32;
    mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
    ASSERT_TRUE(FailCall("ChangeDisplaySettingsA", 1));
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_FAILED);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024) << "a failed change changes nothing";
    // For this function the third argument is the value to return, not a last error. The negative
    // code passes through an unsigned DWORD and comes back as the same number.
    ASSERT_TRUE(FailCall("ChangeDisplaySettingsA", 1, static_cast<DWORD>(DISP_CHANGE_BADMODE)));
    EXPECT_EQ(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN), DISP_CHANGE_BADMODE);

    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    ASSERT_TRUE(FailCall("ReleaseDC", 1));
    // A forced failure skips the real work: the context is still held, so the second release
    // succeeds.
    EXPECT_EQ(ReleaseDC(window, dc), 0);
    EXPECT_EQ(ReleaseDC(window, dc), 1) << "the context was not released by the failure";

    ASSERT_TRUE(FailCall("DestroyWindow", 1));
    SetLastError(0);
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(IsWindow(window));
    SetLastError(0);
    // The class is still in use by the window that was not destroyed and by the one from the third
    // creation attempt above.
    EXPECT_FALSE(UnregisterClassA("F", GetModuleHandleA(nullptr)))
        << "the window that survived keeps the class";
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);

    // Clears away class F and its windows, so the next part begins with a class that has none and
    // could really be unregistered.
    tq::standin::ResetWindowSystem();
    ASSERT_NE(Register("G"), 0);
    ASSERT_TRUE(FailCall("UnregisterClassA", 1));
    EXPECT_FALSE(UnregisterClassA("G", GetModuleHandleA(nullptr)));
    WNDCLASSEXA info{};
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandleA(nullptr), "G", &info)) << "still registered";

    ASSERT_TRUE(FailCall("CoInitialize", 1));
    EXPECT_EQ(CoInitialize(nullptr), E_OUTOFMEMORY);
    // Must directly precede the call under test, because the next GetModuleHandleA uses it up,
    // even one made only to fill in an argument.
    ASSERT_TRUE(FailCall("GetModuleHandleA", 1));
    SetLastError(0);
    EXPECT_EQ(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    ASSERT_TRUE(FailCall("MessageBoxA", 1));
    EXPECT_EQ(MessageBoxA(nullptr, "x", "y", MB_OK), 0);
}

TEST_F(StandInTrace, ResetFailuresCancelsEveryPendingFailure) {
    // Counts of 3 would cover the single calls made below, so their success shows that the reset
    // cancelled both.
    ASSERT_TRUE(FailCall("RegisterClassExA", 3));
    ASSERT_TRUE(FailCall("SetTimer", 3));
    tq::standin::ResetFailures();
    EXPECT_NE(Register("R"), 0);
    EXPECT_NE(SetTimer(nullptr, 0, 10, nullptr), 0u);
}

// [SECTION] The call log of a whole process

std::string ReadAll(const std::string& path) {
    // A file that cannot be opened gives an empty string, which the line count check then reports.
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(StandInCallLog, CoversBeforeMainToTheLastExitAction) {
    char dir[] = "/tmp/tq-call-log-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string log = std::string(dir) + "/calls.log";
    // The variable is set for the probe alone, so this test process does not write to the log. The
    // probe's path is a string literal joined in by the preprocessor macro.
    const std::string command =
        "TQ_WIN32_CALL_LOG='" + log + "' '" TQ_CALL_LOG_PROBE "' >/dev/null 2>&1";
    // Waits for the probe to end, so its exit actions are in the log before it is read.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = ReadAll(log);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    // Has to stop the test here, because the second-to-last line is indexed below.
    ASSERT_GE(lines.size(), 5u) << text;
    EXPECT_EQ(lines.front(), "CoInitialize(null)");
    // The last two lines come from after main: a message box and then the release that matches the
    // CoInitialize on the first line.
    EXPECT_EQ(lines[lines.size() - 2], "MessageBoxA(null, \"after main\", \"probe\", 0)");
    EXPECT_EQ(lines.back(), "CoUninitialize()");
    // Searching across the newline requires the two calls to be next to each other, not just both
    // present.
    EXPECT_NE(text.find("GetTickCount()\nLoadCursorA(null, #32512)\n"), std::string::npos) << text;

    // A second run appends; nothing is lost or rewritten.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Holds only while a run logs the same text each time, so a log line must not contain anything
    // that varies, such as a time or a raw handle.
    EXPECT_EQ(ReadAll(log), text + text);
    // The log goes first, as rmdir refuses a directory that is not empty.
    std::remove(log.c_str());
    rmdir(dir);
}

} // namespace

// The stand-in's test interface: recording, forced failures and the call
// log that other programs' start-up and exit order is checked with.
#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include "tests/support/StandInFixture.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using tq::standin::FailCall;
using tq::standin::Names;
using tq::standin::StartRecording;
using tq::standin::StopRecording;

LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

class StandInTrace : public tqtest::StandInFixture {
protected:
    static ATOM Register(const char* name) { return tqtest::RegisterWindowClass(name, PlainProc); }
    static HWND Create(const char* name) { return tqtest::CreateTestWindow(name); }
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

// The failures an application window must report, each as Win32 reports
// it: the failure value, the last error where Win32 sets one, and nothing
// changed by the failed call. Each row starts from a window "F" of class
// "F"; `count` calls are made to fail and all of them fail.
struct ForcedFailure {
    const char* function;
    int count;
    DWORD error; // for FailCall; 0: the function's own
    std::function<LONG_PTR(HWND)> call;
    LONG_PTR failed;
    DWORD lastError; // 0: Win32 sets none
    std::function<void(HWND)> unchanged;
    const char* why;
};

TEST_F(StandInTrace, ForcedFailuresReturnWin32FailureValues) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    HDC dc = nullptr;
    const auto fullscreen = [](HWND) {
        DEVMODEA mode = tqtest::DisplayMode(800, 600, 32);
        return static_cast<LONG_PTR>(ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN));
    };
    const ForcedFailure rows[] = {
        {"CreateWindowExA", 2, 0, [](HWND) { return reinterpret_cast<LONG_PTR>(Create("F")); }, 0,
         ERROR_NOT_ENOUGH_MEMORY,
         [](HWND) { EXPECT_NE(Create("F"), nullptr) << "the third attempt is the real one"; },
         "both creation attempts fail"},
        {"ChangeDisplaySettingsA", 1, 0, fullscreen, DISP_CHANGE_FAILED, 0,
         [](HWND) { EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024); },
         "a failed change changes nothing"},
        {"ChangeDisplaySettingsA", 1, static_cast<DWORD>(DISP_CHANGE_BADMODE), fullscreen,
         DISP_CHANGE_BADMODE, 0, [](HWND) { EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024); },
         "the given code is the result"},
        {"ReleaseDC", 1, 0,
         [&dc](HWND w) {
             dc = GetDC(w);
             return static_cast<LONG_PTR>(ReleaseDC(w, dc));
         },
         0, 0,
         [&dc](HWND w) {
             EXPECT_EQ(ReleaseDC(w, dc), 1) << "the context was not released by the failure";
         },
         "the context stays to be released"},
        {"DestroyWindow", 1, 0, [](HWND w) { return static_cast<LONG_PTR>(DestroyWindow(w)); },
         FALSE, ERROR_ACCESS_DENIED,
         [self](HWND w) {
             EXPECT_TRUE(IsWindow(w));
             SetLastError(0);
             EXPECT_FALSE(UnregisterClassA("F", self))
                 << "the window that survived keeps the class";
             EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
         },
         "the window survives"},
        {"UnregisterClassA", 1, 0,
         [self](HWND w) {
             DestroyWindow(w);
             return static_cast<LONG_PTR>(UnregisterClassA("F", self));
         },
         FALSE, ERROR_CLASS_HAS_WINDOWS,
         [self](HWND) {
             WNDCLASSEXA info{};
             EXPECT_TRUE(GetClassInfoExA(self, "F", &info)) << "still registered";
         },
         "the class stays"},
        {"CoInitialize", 1, 0, [](HWND) { return static_cast<LONG_PTR>(CoInitialize(nullptr)); },
         E_OUTOFMEMORY, 0, [](HWND) {}, "COM's code"},
        {"GetModuleHandleA", 1, 0,
         [](HWND) { return reinterpret_cast<LONG_PTR>(GetModuleHandleA(nullptr)); }, 0,
         ERROR_MOD_NOT_FOUND, [](HWND) {}, "even this program"},
        {"MessageBoxA", 1, 0,
         [](HWND) { return static_cast<LONG_PTR>(MessageBoxA(nullptr, "x", "y", MB_OK)); }, 0, 0,
         [](HWND) {}, "no button"},
    };
    for (const ForcedFailure& row : rows) {
        SCOPED_TRACE(std::string(row.function) + ": " + row.why);
        tqtest::ResetStandIn();
        ASSERT_NE(Register("F"), 0);
        HWND window = Create("F");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(FailCall(row.function, row.count, row.error));
        for (int i = 0; i < row.count; ++i) {
            SetLastError(0);
            EXPECT_EQ(row.call(window), row.failed);
            if (row.lastError != 0) {
                EXPECT_EQ(GetLastError(), row.lastError);
            }
        }
        row.unchanged(window);
    }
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

TEST(StandInCallLog, CoversBeforeMainToTheLastExitAction) {
    tqtest::ScratchDir dir;
    const std::string log = dir.File("calls.log");
    const std::string command =
        "TQ_WIN32_CALL_LOG='" + log + "' '" TQ_CALL_LOG_PROBE "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::string text = tqtest::ReadBytes(log);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 5u) << text;
    EXPECT_EQ(lines.front(), "CoInitialize(null)");
    EXPECT_EQ(lines[lines.size() - 2], "MessageBoxA(null, \"after main\", \"probe\", 0)");
    EXPECT_EQ(lines.back(), "CoUninitialize()");
    EXPECT_NE(text.find("GetTickCount()\nLoadCursorA(null, #32512)\n"), std::string::npos) << text;

    // A second run appends; nothing is lost or rewritten.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(tqtest::ReadBytes(log), text + text);
}

} // namespace

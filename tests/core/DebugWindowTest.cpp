/*
 * Checks what tqDebugPrint and tqSendCopyData deliver to a viewer window through WM_COPYDATA. The
 * fixture opens a window under the viewer's class name, and its procedure copies each such message
 * into a global list. The tests read that list right after the call, so they rely on the message
 * having been handled by the time the call returns.
 */
#include "core/Debug.h"

#include "engine/IFace.h"

#include "tests/support/TestFiles.h"
#include "tests/support/TestWindows.h"
#include "winapi/Win32.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Received {
    WPARAM sender;
    ULONG_PTR dwData;
    DWORD cbData;
    std::vector<unsigned char> bytes;
};

// Global because the window procedure has no access to the fixture; SetUp empties it for each
// test.
std::vector<Received> gReceived;

LRESULT CALLBACK FakeViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COPYDATA) {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        const auto* bytes = static_cast<const unsigned char*>(data->lpData);
        // The bytes are copied because the sender's data is valid only while the message is being
        // handled.
        gReceived.push_back({wParam, data->dwData, data->cbData,
                             std::vector<unsigned char>(bytes, bytes + data->cbData)});
        return TRUE;
    }
    // Window creation sends messages too, and it fails if the procedure does not answer them as
    // the default one does.
    return DefWindowProcA(window, message, wParam, lParam);
}

// A "TQDebugWin" window of this process, which FindWindowA finds before any
// other. On the stand-in its published copy goes to a directory of the
// test's own, so no other process sees it.
class DebugWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
        // Set before the window is opened, so that its published copy already goes to the test's
        // directory.
        tqtest::SetEnvironment("TQ_WIN32_DIR", dir_.path().c_str());
        gReceived.clear();
        window_ = OpenWindow("TQDebugWin", "fake viewer");
        ASSERT_NE(window_, nullptr);
    }

    // A window of a class of its own name whose procedure records WM_COPYDATA.
    static HWND OpenWindow(const char* className, const char* title) {
        return tqtest::OpenTestWindow(className, FakeViewerProc, WS_OVERLAPPEDWINDOW, title);
    }
    void TearDown() override {
        // gtest runs TearDown even after a fatal failure in SetUp, so there may be no window. The
        // window goes first, since a class cannot be unregistered while one of its windows exists.
        if (window_ != nullptr) {
            DestroyWindow(window_);
        }
        UnregisterClassA("TQDebugWin", GetModuleHandleA(nullptr));
        tqtest::SetEnvironment("TQ_WIN32_DIR", nullptr);
    }

    tqtest::ScratchDir dir_;
    HWND window_ = nullptr;
};

} // namespace

TEST_F(DebugWindowTest, ViewerGetsTheRecordWithItsSizes) {
    tqDebugPrint(255, "File not Found:%s", "abc.txt");
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].dwData, 0u);
    // 4 bytes of code, 22 characters and the closing zero.
    EXPECT_EQ(gReceived[0].cbData, 27u);
    std::vector<unsigned char> expected = {0xFF, 0x00, 0x00, 0x00};
    for (char c : std::string("File not Found:abc.txt")) {
        expected.push_back(static_cast<unsigned char>(c));
    }
    expected.push_back(0);
    EXPECT_EQ(gReceived[0].bytes, expected);
}

TEST_F(DebugWindowTest, LongTextIsSentAs4095Bytes) {
    tqDebugPrint(255, "%s", std::string(5000, 'z').c_str());
    ASSERT_EQ(gReceived.size(), 1u);
    // The limit is on the whole record: 4 bytes of code, 4090 characters and the zero at index
    // 4094.
    EXPECT_EQ(gReceived[0].cbData, 4095u);
    EXPECT_EQ(gReceived[0].bytes[4094], 0);
    EXPECT_EQ(gReceived[0].bytes[4093], 'z');
}

TEST_F(DebugWindowTest, EmptyFormatSendsNothingEvenWithAViewer) {
    // Called through a pointer to keep the compiler's format check away from the empty format.
    void (*print)(int, const char*, ...) = tqDebugPrint;
    print(255, "");
    EXPECT_TRUE(gReceived.empty());
}

TEST_F(DebugWindowTest, ViewerIsFoundByTitleToo) {
    // With the window of the viewer's class gone, only the title of the new one can match.
    DestroyWindow(window_);
    window_ = OpenWindow("TQSomeOtherClass", "TQDebugWin");
    ASSERT_NE(window_, nullptr);
    tqSendCopyData("TQDebugWin", 5, "abc", 3);
    DestroyWindow(window_);
    // Keeps TearDown from destroying the window a second time. The other class is unregistered
    // here because TearDown knows only the viewer's.
    window_ = nullptr;
    UnregisterClassA("TQSomeOtherClass", GetModuleHandleA(nullptr));
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0].dwData, 5u);
    // Exactly the three bytes given; no closing zero is added to raw data.
    EXPECT_EQ(gReceived[0].cbData, 3u);
    EXPECT_EQ(std::string(gReceived[0].bytes.begin(), gReceived[0].bytes.end()), "abc");
}

// The application window's handle travels as wParam once it exists.
TEST_F(DebugWindowTest, SenderIsTheApplicationWindowOnceItExists) {
    tqDebugPrint(255, "before");
    ASSERT_TRUE(g_tqIFace.app.Open("tq debug sender", 120, 90, 32, false, 0, 0));
    ASSERT_NE(g_tqIFace.app.window, nullptr);
    tqDebugPrint(255, "while open");
    // Saved before Shutdown, while the application still holds the handle.
    const auto open = reinterpret_cast<WPARAM>(g_tqIFace.app.window);
    g_tqIFace.app.Shutdown();
    tqDebugPrint(255, "after");

    // Exactly three, so neither Open nor Shutdown may send a notice of its own. The sender falls
    // back to 0 after Shutdown, so a stale handle is not passed on.
    ASSERT_EQ(gReceived.size(), 3u);
    EXPECT_EQ(gReceived[0].sender, WPARAM{0});
    EXPECT_EQ(gReceived[1].sender, open);
    EXPECT_EQ(gReceived[2].sender, WPARAM{0});
}

// A clean host stand-in around each test: no windows, classes, queued
// messages, timers, forced failures or recording before it or after it.
// Host only; COM counts, cursors and the cursor display count stay.
#pragma once

#include "tests/support/TestWindows.h"
#include "winapi/StandInTest.h"

#include <gtest/gtest.h>

namespace tqtest {

inline void ResetStandIn() {
    tq::standin::StopRecording();
    tq::standin::ResetFailures();
    tq::standin::ResetWindowSystem();
}

class StandInFixture : public ::testing::Test {
protected:
    void SetUp() override { ResetStandIn(); }
    void TearDown() override { ResetStandIn(); }
};

// With windows whose procedure records what they receive (Recorder(),
// empty at the start): Register a class of it, Create a 300x200 window at
// (10, 20), top-level and with a caption unless told otherwise.
class RecordingWindowsFixture : public StandInFixture {
protected:
    void SetUp() override {
        StandInFixture::SetUp();
        Recorder().Clear();
    }

    static ATOM Register(const char* name, UINT style = 0) {
        return RegisterWindowClass(name, RecordingProc, style);
    }
    static HWND Create(const char* cls, DWORD style = 0xCA0000, DWORD exStyle = 0) {
        return CreateTestWindow(cls, style, "title", {10, 20, 300, 200}, exStyle);
    }
    static bool Has(const std::vector<UINT>& list, UINT message) {
        return MessageRecorder::Has(list, message);
    }
};

} // namespace tqtest

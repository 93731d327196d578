#include "platform/MsgMgr.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the handlers were called with, one line per call, in call order.
std::vector<std::string> gCalls;

// Join("down", {0, 3, 4}) gives "down 0 3 4". Expected lines with pointer or computed values are
// built here too, so both sides of a comparison are formatted alike.
std::string Join(const char* name, std::initializer_list<long> args) {
    std::string line = name;
    for (long a : args) {
        line.push_back(' ');
        line.append(std::to_string(a));
    }
    return line;
}

// Makes a pointer comparable with a message's lparam. The handlers and the expected lines both use
// this conversion, so the two agree even where long is narrower than a pointer.
long AsLong(const void* p) {
    return static_cast<long>(reinterpret_cast<std::intptr_t>(p));
}

// Leaves the window out of the line. The casts are needed because a braced list of long refuses an
// unsigned int where long cannot hold its whole range.
void OnMessage(HWND, unsigned int message, unsigned int wparam, long lparam) {
    gCalls.push_back(
        Join("message", {static_cast<long>(message), static_cast<long>(wparam), lparam}));
}
void OnDoubleClick(long b, long w, long x, long y) {
    gCalls.push_back(Join("dblclk", {b, w, x, y}));
}
void OnButtonDown(long b, long x, long y) {
    gCalls.push_back(Join("down", {b, x, y}));
}
void OnButtonUp(long b, long x, long y) {
    gCalls.push_back(Join("up", {b, x, y}));
}
void OnKeyDown(long code, long lparam) {
    gCalls.push_back(Join("keydown", {code, lparam}));
}
void OnKeyUp(long code, long lparam) {
    gCalls.push_back(Join("keyup", {code, lparam}));
}
void OnMouseMove(long x, long y) {
    gCalls.push_back(Join("move", {x, y}));
}
void OnMouseWheel(long w) {
    gCalls.push_back(Join("wheel", {w}));
}
// Logs the address and never reads through it, so a test may send any pointer value.
void OnWindowPos(WINDOWPOS* pos) {
    gCalls.push_back(Join("windowpos", {AsLong(pos)}));
}
void OnSize(long w, long h) {
    gCalls.push_back(Join("size", {w, h}));
}
void OnCopyData(COPYDATASTRUCT* data, long w) {
    gCalls.push_back(Join("copydata", {AsLong(data), w}));
}
void OnTimer(long id, TIMERPROC* proc) {
    gCalls.push_back(Join("timer", {id, AsLong(proc)}));
}
void OnIdle() {
    gCalls.push_back("idle");
}

// Builds an lparam with low in bits 0 to 15 and high in bits 16 to 31. The masks keep a negative
// half from spilling over the other: Pack(-5, -1) holds 65531 and 65535. Pack(800, 600) is 600 *
// 65536 + 800 = 39322400.
long Pack(int low, int high) {
    return static_cast<long>((static_cast<unsigned long>(high) & 0xFFFFu) << 16 |
                             (static_cast<unsigned long>(low) & 0xFFFFu));
}
// The same packing for a wparam, which is unsigned: PackWord(0, 120) is 120 * 65536 = 7864320.
unsigned int PackWord(int low, int high) {
    return (static_cast<unsigned int>(high) & 0xFFFFu) << 16 |
           (static_cast<unsigned int>(low) & 0xFFFFu);
}

class MsgMgrTest : public ::testing::Test {
protected:
    // Also called by hand between the rows of the table test. It leaves the manager's lists alone,
    // so handlers registered earlier stay registered.
    void SetUp() override {
        gCalls.clear();
        std::memset(&tqInputState, 0, sizeof tqInputState);
    }
    void TearDown() override { std::memset(&tqInputState, 0, sizeof tqInputState); }

    // Puts one logging handler on each list. Call it once per test: a second call would add
    // duplicates, and each duplicate runs.
    void RegisterAll() {
        mgr_.onMessage.Add(OnMessage);
        mgr_.onDoubleClick.Add(OnDoubleClick);
        mgr_.onButtonDown.Add(OnButtonDown);
        mgr_.onButtonUp.Add(OnButtonUp);
        mgr_.onKeyDown.Add(OnKeyDown);
        mgr_.onKeyUp.Add(OnKeyUp);
        mgr_.onMouseMove.Add(OnMouseMove);
        mgr_.onMouseWheel.Add(OnMouseWheel);
        mgr_.onWindowPosChanged.Add(OnWindowPos);
        mgr_.onSize.Add(OnSize);
        mgr_.onCopyData.Add(OnCopyData);
        mgr_.onTimer.Add(OnTimer);
        mgr_.onIdle.Add(OnIdle);
    }

    void Send(unsigned int message, unsigned int wparam, long lparam) {
        mgr_.Dispatch(nullptr, message, wparam, lparam);
    }

    // The starting point for an expected state, matching what SetUp leaves in tqInputState.
    // Callers then set just the fields that a message should change.
    static tqInputStateRecord Zero() {
        tqInputStateRecord state;
        std::memset(&state, 0, sizeof state);
        return state;
    }
    // Compares field by field, so a failure names the field and padding bytes do not count. A
    // field missing here would go unchecked in the table test.
    static void ExpectState(const tqInputStateRecord& expected) {
        EXPECT_EQ(tqInputState.mouseX, expected.mouseX);
        EXPECT_EQ(tqInputState.mouseY, expected.mouseY);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(tqInputState.buttonDown[b], expected.buttonDown[b]) << "button " << b;
        }
        EXPECT_EQ(tqInputState.buttonPressed, expected.buttonPressed);
        EXPECT_EQ(tqInputState.buttonReleased, expected.buttonReleased);
        EXPECT_EQ(tqInputState.mouseMoved, expected.mouseMoved);
        EXPECT_EQ(tqInputState.keyPressed, expected.keyPressed);
        EXPECT_EQ(tqInputState.keyReleased, expected.keyReleased);
        // A mismatch here tells that some key differs but not which one.
        EXPECT_EQ(std::memcmp(tqInputState.keyDown, expected.keyDown, 256), 0);
        EXPECT_EQ(tqInputState.wheelDelta, expected.wheelDelta);
    }

    tqMsgMgr mgr_;
};

// Records in the order of the last call, then the state the message left.
struct Row {
    const char* why;
    unsigned int message;
    unsigned int wparam;
    long lparam;
    // Empty for a message that has no list of its own. The test appends the onMessage line itself.
    std::vector<std::string> calls;      // before the onMessage line
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*expect)(tqInputStateRecord&); // the state change from all zero
};

// The onMessage line must come last and exactly once, even for messages that have no list. As
// whole vectors are compared, a stray call to another list also fails the row.
TEST_F(MsgMgrTest, EachMessageReachesItsListThenOnMessageAndUpdatesTheState) {
    static COPYDATASTRUCT copy{};
    static WINDOWPOS pos{};
    // The addresses stand in for lparam values, and the handlers must receive them unchanged.
    const long copyArg = AsLong(&copy);
    const long posArg = AsLong(&pos);
    // Some rows pin down less obvious results. Mouse coordinates are taken as unsigned halves, so
    // -5 is stored as 65531. The wheel handler gets the whole wparam, 7864320, while the state
    // keeps its upper half, 120. A double-click marks the button as held without setting
    // buttonPressed.
    const std::vector<Row> rows = {
        {"size: width, height",
         WM_SIZE,
         0,
         Pack(800, 600),
         {"size 800 600"},
         [](tqInputStateRecord&) {}},
        {"size halves are unsigned",
         WM_SIZE,
         0,
         Pack(-1, -2),
         {"size 65535 65534"},
         [](tqInputStateRecord&) {}},
        {"window position",
         WM_WINDOWPOSCHANGED,
         0,
         posArg,
         {Join("windowpos", {posArg})},
         [](tqInputStateRecord&) {}},
        {"copy data: the record, then wparam",
         WM_COPYDATA,
         9,
         copyArg,
         {Join("copydata", {copyArg, 9})},
         [](tqInputStateRecord&) {}},
        {"key down",
         WM_KEYDOWN,
         65,
         0x1E0001,
         {"keydown 65 1966081"},
         [](tqInputStateRecord& s) { s.keyDown[65] = 1, s.keyPressed = 1; }},
        {"system key down",
         WM_SYSKEYDOWN,
         18,
         0x20380001,
         {"keydown 18 540540929"},
         [](tqInputStateRecord& s) { s.keyDown[18] = 1, s.keyPressed = 1; }},
        {"key up",
         WM_KEYUP,
         65,
         7,
         {"keyup 65 7"},
         [](tqInputStateRecord& s) { s.keyReleased = 1; }},
        {"system key up",
         WM_SYSKEYUP,
         18,
         8,
         {"keyup 18 8"},
         [](tqInputStateRecord& s) { s.keyReleased = 1; }},
        {"timer: id and lparam", WM_TIMER, 42, 0, {"timer 42 0"}, [](tqInputStateRecord&) {}},
        {"mouse move",
         WM_MOUSEMOVE,
         1,
         Pack(10, 20),
         {"move 10 20"},
         [](tqInputStateRecord& s) { s.mouseX = 10, s.mouseY = 20, s.mouseMoved = 1; }},
        {"mouse left of and above the window",
         WM_MOUSEMOVE,
         0,
         Pack(-5, -1),
         {"move 65531 65535"},
         [](tqInputStateRecord& s) { s.mouseX = 65531, s.mouseY = 65535, s.mouseMoved = 1; }},
        {"left down",
         WM_LBUTTONDOWN,
         1,
         Pack(3, 4),
         {"down 0 3 4"},
         [](tqInputStateRecord& s) { s.buttonDown[0] = 1, s.buttonPressed = 1; }},
        {"right down",
         WM_RBUTTONDOWN,
         2,
         Pack(3, 4),
         {"down 1 3 4"},
         [](tqInputStateRecord& s) { s.buttonDown[1] = 1, s.buttonPressed = 1; }},
        {"middle down",
         WM_MBUTTONDOWN,
         16,
         Pack(3, 4),
         {"down 2 3 4"},
         [](tqInputStateRecord& s) { s.buttonDown[2] = 1, s.buttonPressed = 1; }},
        {"left up",
         WM_LBUTTONUP,
         0,
         Pack(5, 6),
         {"up 0 5 6"},
         [](tqInputStateRecord& s) { s.buttonReleased = 1; }},
        {"right up",
         WM_RBUTTONUP,
         0,
         Pack(5, 6),
         {"up 1 5 6"},
         [](tqInputStateRecord& s) { s.buttonReleased = 1; }},
        {"middle up",
         WM_MBUTTONUP,
         0,
         Pack(5, 6),
         {"up 2 5 6"},
         [](tqInputStateRecord& s) { s.buttonReleased = 1; }},
        {"left double-click",
         WM_LBUTTONDBLCLK,
         1,
         Pack(7, 8),
         {"dblclk 0 1 7 8"},
         [](tqInputStateRecord& s) { s.buttonDown[0] = 1; }},
        {"right double-click",
         WM_RBUTTONDBLCLK,
         2,
         Pack(7, 8),
         {"dblclk 1 2 7 8"},
         [](tqInputStateRecord& s) { s.buttonDown[1] = 1; }},
        {"middle double-click",
         WM_MBUTTONDBLCLK,
         16,
         Pack(7, 8),
         {"dblclk 2 16 7 8"},
         [](tqInputStateRecord& s) { s.buttonDown[2] = 1; }},
        {"wheel: the whole word",
         WM_MOUSEWHEEL,
         PackWord(0, 120),
         0,
         {"wheel 7864320"},
         [](tqInputStateRecord& s) { s.wheelDelta = 120; }},
        {"char has no list", WM_CHAR, 97, 1, {}, [](tqInputStateRecord&) {}},
        {"dead char has no list", WM_DEADCHAR, 94, 1, {}, [](tqInputStateRecord&) {}},
        {"an unlisted message", WM_NULL, 0, 0, {}, [](tqInputStateRecord&) {}},
        {"WM_USER", WM_USER + 5, 1, 2, {}, [](tqInputStateRecord&) {}},
    };
    // Stays outside the loop, since registering per row would make the handlers run once more with
    // each row.
    RegisterAll();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.why);
        // Clears the log and the state, so each row is judged as a change from zero.
        SetUp();
        Send(row.message, row.wparam, row.lparam);
        std::vector<std::string> expected = row.calls;
        expected.push_back(Join("message", {static_cast<long>(row.message),
                                            static_cast<long>(row.wparam), row.lparam}));
        EXPECT_EQ(gCalls, expected);
        tqInputStateRecord state = Zero();
        row.expect(state);
        ExpectState(state);
    }
}

// The state must be updated by Dispatch itself and not depend on a handler being present.
TEST_F(MsgMgrTest, WithoutHandlersAKeyDownStillSetsTheState) {
    Send(WM_KEYDOWN, 65, 0);
    EXPECT_EQ(tqInputState.keyDown[65], 1);
    EXPECT_EQ(tqInputState.keyPressed, 1);
    EXPECT_TRUE(gCalls.empty());
}

std::vector<int> gKeySeen;
// Uses code as an index without a range check, so send it codes below 256.
void RecordKeyState(long code, long) {
    gKeySeen.push_back(tqInputState.keyDown[code]);
}
std::vector<std::string> gStateAtMessage;
// Captures the state at the moment onMessage runs, as in "512 x=9 key=1" for a mouse move to x 9
// while key 65 is held.
void RecordStateAtMessage(HWND, unsigned int message, unsigned int, long) {
    char line[64];
    std::snprintf(line, sizeof line, "%u x=%d key=%d", message,
                  static_cast<int>(tqInputState.mouseX), tqInputState.keyDown[65]);
    gStateAtMessage.push_back(line);
}

// Fixes the order inside Dispatch: key list, then state, then onMessage. On the first press the
// key handler still reads 0, and on the repeat it reads 1, so a handler can tell the two apart
// from the state. By the time onMessage runs, the key already reads 1 both times.
TEST_F(MsgMgrTest, KeyHandlersSeeTheStateBeforeTheMessageAndOnMessageAfterIt) {
    // SetUp does not reset these two vectors, so a repeated run would otherwise see old entries.
    gKeySeen.clear();
    gStateAtMessage.clear();
    mgr_.onKeyDown.Add(RecordKeyState);
    mgr_.onMessage.Add(RecordStateAtMessage);
    Send(WM_KEYDOWN, 65, 1);       // first press
    Send(WM_KEYDOWN, 65, 1 << 30); // auto-repeat
    Send(WM_MOUSEMOVE, 0, Pack(9, 9));
    EXPECT_EQ(gKeySeen, (std::vector<int>{0, 1}));
    EXPECT_EQ(gStateAtMessage,
              (std::vector<std::string>{"256 x=0 key=1", "256 x=0 key=1", "512 x=9 key=1"}));
}

TEST_F(MsgMgrTest, RightDoubleClickHoldsTheButtonWithoutThePressedFlag) {
    RegisterAll();
    Send(WM_RBUTTONDBLCLK, MK_RBUTTON, Pack(11, 12));
    // The front entry is the double-click list's line, because onMessage logs after it.
    EXPECT_EQ(gCalls.front(), Join("dblclk", {1, MK_RBUTTON, 11, 12}));
    EXPECT_EQ(tqInputState.buttonDown[1], 1);
    EXPECT_EQ(tqInputState.buttonPressed, 0);
    Send(WM_RBUTTONUP, 0, Pack(11, 12));
    EXPECT_EQ(tqInputState.buttonDown[1], 0);
    EXPECT_EQ(tqInputState.buttonReleased, 1);
}

// Pressed and released last until the next mouse move, whereas held buttons and the key flags
// survive it.
TEST_F(MsgMgrTest, MouseMoveClearsPressedAndReleasedButNotTheButtonsOrKeyFlags) {
    Send(WM_LBUTTONDOWN, 0, 0);
    // Releases a different button from the one pressed, so button 0 is still held when the move
    // arrives.
    Send(WM_MBUTTONUP, 0, 0);
    Send(WM_KEYDOWN, 32, 0);
    Send(WM_KEYUP, 32, 0);
    // Without these two checks the zeros expected after the move could pass for flags that were
    // never set.
    ASSERT_EQ(tqInputState.buttonPressed, 1);
    ASSERT_EQ(tqInputState.buttonReleased, 1);
    Send(WM_MOUSEMOVE, 0, Pack(1, 2));
    EXPECT_EQ(tqInputState.buttonPressed, 0);
    EXPECT_EQ(tqInputState.buttonReleased, 0);
    EXPECT_EQ(tqInputState.buttonDown[0], 1);
    EXPECT_EQ(tqInputState.keyPressed, 1);
    EXPECT_EQ(tqInputState.keyReleased, 1);
    EXPECT_EQ(tqInputState.mouseMoved, 1);
}

// The upper half of the wparam must be read as signed: -120 is packed as 0xFF88, which would read
// as 65416 if unsigned. The handler still gets the full word, with MK_SHIFT in its lower half.
TEST_F(MsgMgrTest, WheelTurnedTowardTheUserIsMinus120) {
    RegisterAll();
    const unsigned int wparam = PackWord(MK_SHIFT, -120);
    Send(WM_MOUSEWHEEL, wparam, Pack(100, 200));
    EXPECT_EQ(gCalls.front(), Join("wheel", {static_cast<long>(wparam)}));
    EXPECT_EQ(tqInputState.wheelDelta, -120);
}

TEST_F(MsgMgrTest, KeyCodesOf256AndAboveReachTheHandlersButNoKeyEntry) {
    RegisterAll();
    // Acts as a guard value: a 1 written to keyDown[256] would land in its lowest byte and turn
    // 0x1234 into 0x1201.
    tqInputState.wheelDelta = 0x1234; // the field right after keyDown
    for (unsigned int code : {256u, 300u, 0x10041u, 0xFFFFFFFFu}) {
        Send(WM_KEYDOWN, code, 0);
        Send(WM_SYSKEYUP, code, 0);
    }
    // Four codes, two messages each, and two lines per message (the key list's and onMessage's)
    // make 16. Each code takes four lines, so the one for 300 starts at index 4.
    EXPECT_EQ(gCalls.size(), 16u);
    EXPECT_EQ(gCalls[0], "keydown 256 0");
    EXPECT_EQ(gCalls[4], "keydown 300 0");
    tqInputStateRecord expected = Zero();
    // The pressed and released flags are set even when the code has no key entry.
    expected.keyPressed = 1;
    expected.keyReleased = 1;
    expected.wheelDelta = 0x1234;
    ExpectState(expected);
}

int gCounted = 0;
void Counted(long, long) {
    ++gCounted;
}
// Handlers are plain functions and cannot carry a pointer to the fixture, so they reach the
// manager through this global.
tqMsgMgr* gManager = nullptr;
// Limits the handler to one append, as otherwise the list would grow on each later key down.
bool gAppended = false;
void AppendsAnother(long, long) {
    if (!gAppended) {
        gAppended = true;
        gManager->onKeyDown.Add(Counted); // the 17th element: the storage moves
    }
}

// A pass must look up the list's storage and count anew at each step. With a saved pointer it
// would read freed memory once the list grows, and with a saved count it would miss the new
// handler.
TEST_F(MsgMgrTest, HandlerAppendedDuringAPassRunsInThatPass) {
    gManager = &mgr_;
    gCounted = 0;
    gAppended = false;
    for (int i = 0; i < 15; ++i) {
        mgr_.onKeyDown.Add(Counted);
    }
    mgr_.onKeyDown.Add(AppendsAnother);
    // The list must be exactly full here, or the append would not move the storage and the test
    // would lose its point.
    ASSERT_EQ(mgr_.onKeyDown.capacity, 16);
    Send(WM_KEYDOWN, 1, 0);
    // Fifteen handlers from the loop plus the one appended during the pass.
    EXPECT_EQ(gCounted, 16);
    EXPECT_EQ(mgr_.onKeyDown.count, 17);
    // The same rule for onMessage, starting from a list of one. The count test stops it from
    // appending again.
    mgr_.onMessage.Add([](HWND, unsigned int, unsigned int, long) {
        gCalls.push_back("first");
        if (gManager->onMessage.count == 1) {
            gManager->onMessage.Add(OnMessage);
        }
    });
    Send(WM_NULL, 0, 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"first", "message 0 0 0"}));
}

// The list keeps duplicates, and Remove takes out one entry per call.
TEST_F(MsgMgrTest, AHandlerRegisteredTwiceRunsTwiceUntilRemovedOnce) {
    mgr_.onKeyUp.Add(OnKeyUp);
    mgr_.onKeyUp.Add(OnKeyUp);
    Send(WM_KEYUP, 1, 2);
    EXPECT_EQ(gCalls.size(), 2u);
    mgr_.onKeyUp.Remove(OnKeyUp);
    gCalls.clear();
    Send(WM_KEYUP, 1, 2);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"keyup 1 2"}));
}

TEST_F(MsgMgrTest, ClearEmptiesEveryListAndMayRunAgain) {
    RegisterAll();
    mgr_.Clear();
// A macro lets a failure message show the member's name. It expands to three statements, so it
// must not be the body of an if without braces.
#define TQ_EXPECT_EMPTY(list)                                                                      \
    EXPECT_EQ(mgr_.list.data, nullptr);                                                            \
    EXPECT_EQ(mgr_.list.count, 0);                                                                 \
    EXPECT_EQ(mgr_.list.capacity, 0)
    TQ_EXPECT_EMPTY(onMessage);
    TQ_EXPECT_EMPTY(onDoubleClick);
    TQ_EXPECT_EMPTY(onButtonDown);
    TQ_EXPECT_EMPTY(onButtonUp);
    TQ_EXPECT_EMPTY(onKeyDown);
    TQ_EXPECT_EMPTY(onKeyUp);
    TQ_EXPECT_EMPTY(onMouseMove);
    TQ_EXPECT_EMPTY(onMouseWheel);
    TQ_EXPECT_EMPTY(onWindowPosChanged);
    TQ_EXPECT_EMPTY(onSize);
    TQ_EXPECT_EMPTY(onCopyData);
    TQ_EXPECT_EMPTY(onTimer);
    TQ_EXPECT_EMPTY(onIdle);
    // The second call meets lists that already have null data.
    mgr_.Clear();
    TQ_EXPECT_EMPTY(onMessage);
#undef TQ_EXPECT_EMPTY
    // Dispatch must also cope with cleared lists.
    Send(WM_KEYDOWN, 1, 0);
    EXPECT_TRUE(gCalls.empty());
}

TEST_F(MsgMgrTest, DestructionReleasesHandlersStorage) {
    const tqtest::AllocationCounter counter;
    auto* mgr = new tqMsgMgr;
    mgr->onTimer.Add(OnTimer);
    mgr->onIdle.Add(OnIdle);
    ASSERT_GT(counter.Live(), 1);
    delete mgr;
    EXPECT_EQ(counter.Live(), 0) << "handler storage left behind";
}

} // namespace

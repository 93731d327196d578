// The Windows side of MessageBoxes: a WH_CBT hook on the calling thread reads the
// box's caption, text and icon as it is activated and ends it with IDOK.
#include "tests/support/MessageBoxes.h"

#include "winapi/Win32.h"

namespace tqtest {
namespace {

// The static control that holds a message box's text, on Windows and Wine.
constexpr int kTextControl = 0xFFFF;
// The icon control: 20 on Windows, 1088 (stc1) on Wine.
constexpr int kIconControls[] = {20, 1088};

// Plain statics: MinGW's thread_local destructors can crash Wine at thread
// exit, and the boxes of one test's thread are all there is to take.
HHOOK tHook = nullptr;
std::vector<MessageBoxSeen>* tSeen = nullptr;

bool IsDialog(HWND window) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    return std::string(name) == "#32770";
}

bool HasIcon(HWND box) {
    for (int id : kIconControls) {
        HWND icon = GetDlgItem(box, id);
        if (icon != nullptr && SendMessageA(icon, STM_GETICON, 0, 0) != 0) {
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK OnCbt(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_ACTIVATE && tSeen != nullptr) {
        HWND box = reinterpret_cast<HWND>(wparam);
        if (IsDialog(box)) {
            char caption[256] = {};
            char text[1024] = {};
            GetWindowTextA(box, caption, sizeof caption);
            GetDlgItemTextA(box, kTextControl, text, sizeof text);
            tSeen->push_back({caption, text, HasIcon(box)});
            PostMessageA(box, WM_COMMAND, IDOK, 0);
        }
    }
    return CallNextHookEx(tHook, code, wparam, lparam);
}

} // namespace

static std::vector<MessageBoxSeen>& Storage() {
    static std::vector<MessageBoxSeen> seen;
    return seen;
}

MessageBoxes::MessageBoxes() {
    Storage().clear();
    tSeen = &Storage();
    tHook = SetWindowsHookExA(WH_CBT, OnCbt, nullptr, GetCurrentThreadId());
}

MessageBoxes::~MessageBoxes() {
    if (tHook != nullptr) {
        UnhookWindowsHookEx(tHook);
        tHook = nullptr;
    }
    tSeen = nullptr;
}

std::vector<MessageBoxSeen> MessageBoxes::Take() {
    std::vector<MessageBoxSeen> taken;
    taken.swap(Storage());
    return taken;
}

} // namespace tqtest

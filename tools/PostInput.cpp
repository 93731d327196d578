// tq_post_input: input for a window from another program, such as
// tq_input_monitor's where no display gives it any (see kHelp). Finds the
// window whose class is CLASS (waiting up to five seconds for it) and, in
// order, posts each MESSAGE WPARAM LPARAM triple to it, or sends a
// WM_COPYDATA block for "copy TAG TEXT".
#include "tools/ArgReader.h"
#include "tools/RunProgram.h"
#include "winapi/Win32.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kTool = "tq_post_input";

constexpr const char* kHelp =
    "usage: tq_post_input [OPTION]... CLASS (MESSAGE WPARAM LPARAM | copy TAG TEXT)...\n"
    "Finds the window of class CLASS (waiting up to 5 seconds for it) and, in order,\n"
    "posts each MESSAGE with its WPARAM and LPARAM to it, or sends it TEXT in a\n"
    "WM_COPYDATA block tagged TAG. MESSAGE is a number or one of: close keydown\n"
    "keyup syskeydown syskeyup char timer mousemove lbuttondown lbuttonup\n"
    "lbuttondblclk rbuttondown rbuttonup rbuttondblclk mbuttondown mbuttonup\n"
    "mbuttondblclk mousewheel size. Numbers may be negative or 0x-prefixed and are\n"
    "taken modulo 2^32.\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 every message went out; 1 no such window, or a post failed;\n"
    "2 usage.\n";

struct Named {
    const char* name;
    UINT message;
};

constexpr Named kMessages[] = {
    {"close", WM_CLOSE},
    {"keydown", WM_KEYDOWN},
    {"keyup", WM_KEYUP},
    {"syskeydown", WM_SYSKEYDOWN},
    {"syskeyup", WM_SYSKEYUP},
    {"char", WM_CHAR},
    {"timer", WM_TIMER},
    {"mousemove", WM_MOUSEMOVE},
    {"lbuttondown", WM_LBUTTONDOWN},
    {"lbuttonup", WM_LBUTTONUP},
    {"lbuttondblclk", WM_LBUTTONDBLCLK},
    {"rbuttondown", WM_RBUTTONDOWN},
    {"rbuttonup", WM_RBUTTONUP},
    {"rbuttondblclk", WM_RBUTTONDBLCLK},
    {"mbuttondown", WM_MBUTTONDOWN},
    {"mbuttonup", WM_MBUTTONUP},
    {"mbuttondblclk", WM_MBUTTONDBLCLK},
    {"mousewheel", WM_MOUSEWHEEL},
    {"size", WM_SIZE},
};

bool Number(const char* text, unsigned long* out) {
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 0);
    if (end == text || *end != '\0') {
        return false;
    }
    *out = static_cast<unsigned long>(static_cast<unsigned long long>(value) & 0xFFFFFFFFull);
    return true;
}

bool Message(const char* text, UINT* out) {
    for (const Named& named : kMessages) {
        if (std::strcmp(named.name, text) == 0) {
            *out = named.message;
            return true;
        }
    }
    unsigned long value = 0;
    if (!Number(text, &value)) {
        return false;
    }
    *out = static_cast<UINT>(value);
    return true;
}

// One step of the command line: a message to post, or a block to send.
struct Step {
    bool copy = false;
    UINT message = 0;
    unsigned long wparam = 0;
    unsigned long lparam = 0; // the tag of a copy
    char* text = nullptr;
};

} // namespace

static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, {}, 1, -1});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    const std::vector<const char*> words = args.Operands();
    const std::size_t n = words.size();
    // Every step is read before the window is looked for.
    std::vector<Step> steps;
    std::vector<std::string> texts;
    texts.reserve(n);
    for (std::size_t i = 1; i < n; i += 3) {
        Step step;
        if (std::strcmp(words[i], "copy") == 0 && i + 2 < n) {
            if (!Number(words[i + 1], &step.lparam)) {
                return args.UsageError(std::string("bad tag '") + words[i + 1] + "'");
            }
            step.copy = true;
            texts.emplace_back(words[i + 2]);
            step.text = texts.back().data();
        } else if (i + 2 >= n || !Message(words[i], &step.message) ||
                   !Number(words[i + 1], &step.wparam) || !Number(words[i + 2], &step.lparam)) {
            return args.UsageError(std::string("bad message at '") + words[i] +
                                   "': give MESSAGE WPARAM LPARAM or copy TAG TEXT");
        }
        steps.push_back(step);
    }
    HWND window = nullptr;
    for (int tries = 0; tries < 100 && window == nullptr; ++tries) {
        window = FindWindowA(words[0], nullptr);
        if (window == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    if (window == nullptr) {
        std::fprintf(stderr, "%s: no window of class \"%s\"\n", kTool, words[0]);
        return 1;
    }
    for (const Step& step : steps) {
        if (step.copy) {
            COPYDATASTRUCT data{};
            data.dwData = step.lparam;
            data.cbData = static_cast<DWORD>(std::strlen(step.text) + 1);
            data.lpData = step.text;
            SendMessageA(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
            continue;
        }
        // lparam is 32 bits wide on the target; the host's wider LPARAM gets the
        // same bits, sign-extended as a 32-bit LONG would be.
        const auto wide = static_cast<LPARAM>(static_cast<LONG>(static_cast<DWORD>(step.lparam)));
        if (!PostMessageA(window, step.message, static_cast<WPARAM>(step.wparam), wide)) {
            std::fprintf(stderr, "%s: PostMessageA failed for message 0x%04x\n", kTool,
                         step.message);
            return 1;
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_post_input", argc, argv, Run);
}

// tq_debug_viewer: the receiving end of the debug channel. It opens a window
// of class "TQDebugWin" and prints every WM_COPYDATA notice as one line, the
// code and the text, flushed at once, until the window is closed or the
// program is interrupted (see kHelp).
#include "tools/ArgReader.h"
#include "tools/RunProgram.h"
#include "winapi/Win32.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kTool = "tq_debug_viewer";

constexpr const char* kHelp =
    "usage: tq_debug_viewer [OPTION]...\n"
    "Opens the window the tq debug channel sends to (class \"TQDebugWin\") and prints\n"
    "every notice it receives as one line, the code and the text, until the window\n"
    "is closed or the program is interrupted.\n"
    "  -v, --verbose  prefix each line with [dwData cbData]\n"
    "      --max=N    close after N notices (1 or more)\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 closed; 1 the window cannot be opened; 2 usage.\n";

// The order must follow kOptions, because the reader identifies an option by its index in that
// table.
enum Option { kVerbose, kMax };
constexpr tqArgOption kOptions[] = {{"verbose", 'v', false}, {"max", 0, true}};

// The window procedure has a fixed signature, so the settings reach it through these globals,
// which Run fills before the window exists.
bool gVerbose = false;
long gLeft = -1; // notices until the viewer closes itself; -1 for no limit

void Print(const COPYDATASTRUCT* data) {
    const auto* bytes = static_cast<const unsigned char*>(data->lpData);
    if (gVerbose) {
        std::printf("[%lu %lu] ", static_cast<unsigned long>(data->dwData),
                    static_cast<unsigned long>(data->cbData));
    }
    // Fewer than four bytes cannot hold the code. Returning here also keeps cbData - 4 below from
    // wrapping round to a huge length.
    if (bytes == nullptr || data->cbData < 4) {
        std::printf("(a notice of %lu bytes)\n", static_cast<unsigned long>(data->cbData));
        return;
    }
    // The code is little-endian whatever the sender's byte order; the text
    // is trusted no further than the block it came in.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    const char* text = reinterpret_cast<const char*>(bytes + 4);
    const std::size_t room = data->cbData - 4;
    // The search stops at the end of the block, so a text without a terminator is printed up to
    // there. For the bytes 05 00 00 00 'h' 'i' 00, room is 3, length is 2 and the line reads "5
    // hi".
    const void* end = std::memchr(text, '\0', room);
    const std::size_t length =
        end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - text) : room;
    // Going through int32_t brings the sign back: four bytes of FF print as -1, not 4294967295.
    std::printf("%ld %.*s\n", static_cast<long>(static_cast<std::int32_t>(bits)),
                static_cast<int>(length), text);
}

LRESULT CALLBACK ViewerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COPYDATA:
        Print(reinterpret_cast<const COPYDATASTRUCT*>(lParam));
        // Output to a pipe or file is normally held in a buffer, and a reader there would
        // otherwise see notices late.
        std::fflush(stdout);
        // With --max=2 the count goes 2, 1, 0 and the close is posted once. The unlimited -1 fails
        // the first test and is never counted down.
        if (gLeft > 0 && --gLeft == 0) {
            // Posted, not sent, so the handler can first return TRUE to the sender, which is
            // waiting for its answer, before the window is destroyed.
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return TRUE;
    case WM_DESTROY:
        // This ends the loop in Run: GetMessageA returns 0 once it takes out the quit message.
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, kOptions, 0, 0});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    gVerbose = args.Has(kVerbose);
    if (const char* max = args.Value(kMax)) {
        const char* end = max + std::strlen(max);
        const auto [ptr, ec] = std::from_chars(max, end, gLeft);
        // The number must fill the whole word: "5x" stops before the end and is refused, as are an
        // empty value, an overflow and 0.
        if (ec != std::errc{} || ptr != end || ptr == max || gLeft < 1) {
            return args.UsageError(
                std::string("--max takes a number of notices, 1 or more, not '") + max + "'");
        }
    }

    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = ViewerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TQDebugWin";
    if (RegisterClassExA(&windowClass) == 0) {
        std::fprintf(stderr, "%s: cannot register the window class\n", kTool);
        return 1;
    }
    HWND window =
        CreateWindowExA(0, "TQDebugWin", "TQ debug viewer", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                        CW_USEDEFAULT, 400, 200, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "%s: cannot open the viewer window\n", kTool);
        return 1;
    }
    // Printed only once the window exists, so a script can wait for this line before sending. It
    // goes to stderr to leave stdout to the notices.
    std::fprintf(stderr, "%s: ready\n", kTool);
    std::fflush(stderr);

    MSG msg;
    // GetMessageA returns -1 on an error, which a plain truth test would take for a message; the
    // comparison ends the loop on that as well as on 0.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_debug_viewer", argc, argv, Run);
}

// tq_debug_send CODE [TEXT]: sends one notice through the framework's debug
// channel, as the encoder would (see kHelp). Without TEXT the format is
// empty, which sends nothing. The text is never used as a format.
#include "core/Debug.h"
#include "tools/ArgReader.h"
#include "tools/RunProgram.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kTool = "tq_debug_send";

constexpr const char* kHelp =
    "usage: tq_debug_send [OPTION]... CODE [TEXT]\n"
    "Sends one notice, CODE and TEXT, through the tq debug channel to a running\n"
    "tq_debug_viewer, as the encoder's own notices go. Without TEXT nothing is\n"
    "sent (an empty format). CODE is a decimal number from -2147483648 to\n"
    "4294967295, taken modulo 2^32. A TEXT that starts with '-' follows '--'.\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "Exit status: 0 sent (the channel reports no failure); 2 usage.\n";

// A whole decimal number in the range of either a signed or an unsigned
// 32-bit code.
bool ParseCode(const char* text, int& code) {
    long long value = 0;
    const char* end = text + std::strlen(text);
    const auto [ptr, ec] = std::from_chars(text, end, value);
    if (ec != std::errc{} || ptr != end || ptr == text || value < -2147483648ll ||
        value > 4294967295ll) {
        return false;
    }
    // Wrapped to 32 bits, the same on every target.
    code = static_cast<int>(static_cast<unsigned>(static_cast<unsigned long long>(value)));
    return true;
}

} // namespace

static int Run(int argc, char** argv) {
    tqArgReader args({kTool, kHelp, {}, 1, 2});
    if (!args.Read(argc, argv)) {
        return args.status();
    }
    const std::vector<const char*> operands = args.Operands();
    int code = 0;
    if (!ParseCode(operands[0], code)) {
        return args.UsageError(std::string("the code '") + operands[0] +
                               "' is not a decimal number from -2147483648 to 4294967295");
    }
    if (operands.size() == 1) {
        void (*print)(int, const char*, ...) = tqDebugPrint; // an empty format on purpose
        print(code, "");
    } else {
        tqDebugPrint(code, "%s", operands[1]);
    }
    return 0;
}

int main(int argc, char** argv) {
    return tqRunProgram("tq_debug_send", argc, argv, Run);
}

// The host side of MessageBoxes: the stand-in answers every box at once and
// records it; the boxes are read back from that record.
#include "tests/support/MessageBoxes.h"

#include "winapi/StandInTest.h"
#include "winapi/Win32.h"

#include <cstdlib>

namespace tqtest {
namespace {

// Reads one quoted argument ("TEXT") at `at`, moving past it and its comma.
std::string Quoted(const std::string& arguments, std::size_t* at) {
    const std::size_t open = arguments.find('"', *at);
    const std::size_t close = open == std::string::npos ? open : arguments.find('"', open + 1);
    if (close == std::string::npos) {
        *at = arguments.size();
        return "<unquoted>";
    }
    *at = close + 1;
    return arguments.substr(open + 1, close - open - 1);
}

} // namespace

MessageBoxes::MessageBoxes() {
    tq::standin::StartRecording();
}

MessageBoxes::~MessageBoxes() {
    tq::standin::StopRecording();
}

// Records: MessageBoxA(null, "TEXT", "CAPTION", FLAGS).
std::vector<MessageBoxSeen> MessageBoxes::Take() {
    std::vector<MessageBoxSeen> seen;
    for (const tq::standin::CallRecord& call : tq::standin::StopRecording()) {
        if (call.function != "MessageBoxA") {
            continue;
        }
        std::size_t at = 0;
        MessageBoxSeen box;
        box.text = Quoted(call.arguments, &at);
        box.caption = Quoted(call.arguments, &at);
        const std::size_t comma = call.arguments.find(',', at);
        const unsigned long flags =
            comma == std::string::npos
                ? 0
                : std::strtoul(call.arguments.c_str() + comma + 1, nullptr, 0);
        box.hasIcon = (flags & 0xF0u) != 0;
        seen.push_back(box);
    }
    tq::standin::StartRecording();
    return seen;
}

} // namespace tqtest

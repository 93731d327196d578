// Message boxes a test's code shows, taken so that none waits for a person.
// While a MessageBoxes lives, every MessageBoxA of this thread is recorded
// and answered IDOK at once: on Windows through a WH_CBT hook that closes
// the box as it is activated, on the host from the stand-in's call record.
#pragma once

#include <string>
#include <vector>

namespace tqtest {

struct MessageBoxSeen {
    std::string caption;
    std::string text;
    bool hasIcon; // MB_ICONINFORMATION (or another icon) was asked for
};

class MessageBoxes {
public:
    MessageBoxes();
    ~MessageBoxes();
    MessageBoxes(const MessageBoxes&) = delete;
    MessageBoxes& operator=(const MessageBoxes&) = delete;

    // The boxes shown since construction or the last Take, oldest first.
    std::vector<MessageBoxSeen> Take();
    // "CAPTION: TEXT" per box, the form the host stand-in prints.
    std::vector<std::string> TakeLines() {
        std::vector<std::string> lines;
        for (const MessageBoxSeen& box : Take()) {
            lines.push_back(box.caption + ": " + box.text);
        }
        return lines;
    }
};

} // namespace tqtest

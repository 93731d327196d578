// Records the debug channel's notices for a test: a NoticeRecorder installs
// itself as tqDebugHook for as long as it lives and puts back the hook it
// found. One recorder at a time; the hook is a plain function.
#pragma once

#include "core/Debug.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace tqtest {

struct Notice {
    std::int32_t code;
    std::string text;
    friend bool operator==(const Notice&, const Notice&) = default;
};

void PrintTo(const Notice& notice, std::ostream* os);

class NoticeRecorder {
public:
    NoticeRecorder();
    ~NoticeRecorder();
    NoticeRecorder(const NoticeRecorder&) = delete;
    NoticeRecorder& operator=(const NoticeRecorder&) = delete;

    std::vector<Notice> notices;
    // Each record's first four bytes as a viewer receives them.
    std::vector<std::array<unsigned char, 4>> codeBytes;

    std::vector<std::string> Texts() const;

private:
    static void Record(const tqDebugRecord* record);
    tqDebugHookFn saved_;
};

} // namespace tqtest

/*
 * Routes the debug hook to the living NoticeRecorder through a file-level pointer, since the hook
 * is a plain function without a context argument.
 */
#include "tests/support/Notices.h"

#include <cstring>

namespace tqtest {

namespace {

NoticeRecorder* gRecorder = nullptr;

} // namespace

void PrintTo(const Notice& notice, std::ostream* os) {
    *os << notice.code << " \"" << notice.text << '"';
}

NoticeRecorder::NoticeRecorder() : saved_(tqDebugHook) {
    // Set before the hook is installed, because Record uses the pointer unchecked; the destructor
    // undoes both in reverse order.
    gRecorder = this;
    tqDebugHook = Record;
}

NoticeRecorder::~NoticeRecorder() {
    tqDebugHook = saved_;
    gRecorder = nullptr;
}

std::vector<std::string> NoticeRecorder::Texts() const {
    std::vector<std::string> texts;
    for (const Notice& notice : notices) {
        texts.push_back(notice.text);
    }
    return texts;
}

void NoticeRecorder::Record(const tqDebugRecord* record) {
    std::array<unsigned char, 4> bytes{};
    std::memcpy(bytes.data(), record, bytes.size());
    gRecorder->codeBytes.push_back(bytes);
    gRecorder->notices.push_back({record->code, record->text});
}

} // namespace tqtest

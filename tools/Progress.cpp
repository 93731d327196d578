#include "tools/Progress.h"

#include "tools/StdStreams.h"

#include <chrono>

namespace {

constexpr double kQuietSeconds = 1.0;
constexpr double kInterval = 0.25;

} // namespace

double tqProgress::Seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

tqProgress::tqProgress(const char* program, const char* what, std::uint64_t total)
    : tqProgress(program, what, total, tqIsTerminal(stderr), Seconds, nullptr) {}

tqProgress::tqProgress(const char* program, const char* what, std::uint64_t total, bool terminal,
                       Clock clock, std::string* capture)
    : program_(program), what_(what), total_(total), terminal_(terminal), clock_(clock),
      capture_(capture), start_(terminal ? clock() : 0) {}

void tqProgress::Show(std::uint64_t done) {
    if (!terminal_) {
        return;
    }
    const double now = clock_();
    if (now - start_ < kQuietSeconds || (shownAt_ >= 0 && now - shownAt_ < kInterval)) {
        return;
    }
    shownAt_ = now;
    char text[160];
    if (total_ > 0) {
        const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(total_);
        std::snprintf(text, sizeof text, "%s: %s %3.0f%%", program_.c_str(), what_.c_str(),
                      percent > 100 ? 100.0 : percent);
    } else {
        std::snprintf(text, sizeof text, "%s: %s %.0f s", program_.c_str(), what_.c_str(),
                      now - start_);
    }
    std::string line(1, '\r');
    line.append(text);
    const std::size_t width = line.size() - 1;
    if (width < width_) {
        line.append(width_ - width, ' ');
    }
    width_ = width;
    Write(line);
}

void tqProgress::Finish() {
    if (width_ > 0) {
        std::string blank(width_ + 2, ' ');
        blank.front() = '\r';
        blank.back() = '\r';
        Write(blank);
        width_ = 0;
    }
}

void tqProgress::Write(const std::string& text) {
    if (capture_ != nullptr) {
        capture_->append(text);
        return;
    }
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

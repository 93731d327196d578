// tqProgress: a run's progress on stderr, shown only when stderr is a
// terminal and only once the run has taken about a second; updated at most
// four times a second on one line, which Finish clears. The clock and the
// terminal test are injected, so a test sees the lines without waiting.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class tqProgress {
public:
    // Seconds from any fixed start.
    using Clock = double (*)();

    // `total` 0: a count without a known end ("12 MiB read").
    tqProgress(const char* program, const char* what, std::uint64_t total);
    tqProgress(const char* program, const char* what, std::uint64_t total, bool terminal,
               Clock clock, std::string* capture);
    ~tqProgress() { Finish(); }
    tqProgress(const tqProgress&) = delete;
    tqProgress& operator=(const tqProgress&) = delete;

    // Cheap enough to call per item: the clock is read every 4096 calls.
    void Update(std::uint64_t done) {
        if (terminal_ && (++calls_ & 4095u) == 0) {
            Show(done);
        }
    }
    // Reads the clock now (for a few large steps).
    void Show(std::uint64_t done);
    // Clears the line if one was shown.
    void Finish();

    static double Seconds();

private:
    void Write(const std::string& text);

    std::string program_;
    std::string what_;
    std::uint64_t total_;
    bool terminal_;
    Clock clock_;
    std::string* capture_;
    double start_;
    double shownAt_ = -1;
    std::uint32_t calls_ = 0;
    std::size_t width_ = 0; // of the line on screen; 0 when none
};

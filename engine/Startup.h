// The construction order of the framework's global objects. Each global is
// defined in its own subsystem with TQ_STARTUP(step): lower steps are built
// first, and exit tears them down in reverse, the interface singleton last.
// Steps not listed yet belong to subsystems still to come.
#pragma once

namespace tq::startup {
enum Step : int {
    kIFace = 1,   // file lock, search paths, default opener
    kCPU = 3,     // processor information and the clock measurement
    kTimer = 4,   // rand() seed and the high-resolution counter's start value
    kRDevice = 5, // the render device's name table
    kMsgMgr = 6,  // the window-message handler lists
    kHuffman = 11 // the encoder's code table
};
} // namespace tq::startup

// init_priority runs lower numbers first; 101-1000 stay free for the runtime.
#define TQ_STARTUP(step) __attribute__((init_priority(1000 + (step))))

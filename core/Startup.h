// The construction order of the framework's global objects. Each global is
// defined in its own subsystem with TQ_STARTUP(step): lower steps are built
// first, and exit tears them down in reverse, the interface singleton last.
#pragma once

namespace tq::startup {
enum Step : int {
    kIFace = 1,           // file lock, window object, search paths, default opener, tables
    kEnviroList = 2,      // an empty list, released at exit
    kCPU = 3,             // processor information and the clock measurement
    kTimer = 4,           // rand() seed and the high-resolution counter's start value
    kRDevice = 5,         // the render device's name map
    kMsgMgr = 6,          // the window-message manager's handler lists
    kForceRegister = 7,   // force factories by name
    kEmitterRegister = 8, // emitter factories by name
    kForceList = 9,       // an empty list, released at exit
    kZeroFloats = 10,     // twelve floats set to 0
    kHuffman = 11         // the encoder's code table
};
} // namespace tq::startup

// init_priority runs lower numbers first; 101-1000 stay free for the runtime.
// Steps lie ten apart, so a test probe can sit between two of them.
#define TQ_STARTUP_PRIORITY(step) (1000 + 10 * (step))
#define TQ_STARTUP(step) __attribute__((init_priority(TQ_STARTUP_PRIORITY(step))))

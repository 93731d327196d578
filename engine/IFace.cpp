#include "engine/IFace.h"

#include "engine/File.h"
#include "engine/Startup.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

tqIFace g_tqIFace TQ_STARTUP(tq::startup::kIFace);

tqIFace::tqIFace() {
    InitializeCriticalSection(&fileLock);
    InitializeCriticalSection(&spareLock);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    tqFileOpenHook = tqDefaultFileOpen;

    // Single-precision 1/359 and 2*pi, multiplied in double: the step is a
    // 359th of a turn, so entry 359 is the full turn again.
    const auto oneOver359 = static_cast<double>(0.0027855153f);
    const auto twoPi = static_cast<double>(6.2831855f);
    for (int i = 0; i < 360; ++i) {
        const double angle = i * oneOver359 * twoPi;
        sinTable[i] = static_cast<float>(std::sin(angle));
        cosTable[i] = static_cast<float>(std::cos(angle));
    }
}

tqIFace::~tqIFace() {
    path.Clear();
    DeleteCriticalSection(&spareLock);
    DeleteCriticalSection(&fileLock);
}

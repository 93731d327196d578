#include "engine/IFace.h"

#include "core/Startup.h"
#include "engine/File.h"
#include "particles/Register.h"
#include "platform/MsgMgr.h"
#include "platform/RDevice.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

tqIFace g_tqIFace TQ_STARTUP(tq::startup::kIFace);

tqPack::~tqPack() = default;
tqVideo::~tqVideo() = default;

tqIFaceLocks::tqIFaceLocks() {
    InitializeCriticalSection(&fileLock);
    InitializeCriticalSection(&spareLock);
}

tqIFaceLocks::~tqIFaceLocks() {
    DeleteCriticalSection(&spareLock);
    DeleteCriticalSection(&fileLock);
}

tqIFace::tqIFace() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    tqFileOpenHook = tqDefaultFileOpen;
    std::memset(&tqInputState, 0, sizeof tqInputState);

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

// The members then go in reverse: the video and package lists, the sound
// manager, the paths, the window object (COM is released there); the
// locks last of all.
tqIFace::~tqIFace() {
    Shutdown();
}

// The message manager and the registers are destroyed before the
// singleton at exit, their lists emptied by their own destruction; the
// steps that reach them are then skipped.
void tqIFace::Shutdown() {
    if (!tqMsgMgr::destroyed) {
        g_tqMsgMgr.onMessage.Remove(&tqIFace::ForwardVideoMessage);
    }
    packs.DeleteAll();
    videos.DeleteAll();
    sound.ReleaseAll();
    if (!tqRDevice::destroyed) {
        g_tqRDevice.ReleaseBackEnd();
    }
    path.Clear();
    if (!tqMsgMgr::destroyed) {
        g_tqMsgMgr.Clear();
    }
    if (app.window != nullptr) {
        app.Shutdown();
    }
    if (!tqEmitterRegister::destroyed) {
        g_tqEmitterRegister.Clear();
    }
    if (!tqForceRegister::destroyed) {
        g_tqForceRegister.Clear();
    }
}

void tqIFace::ForwardVideoMessage(HWND, unsigned message, unsigned wparam, long lparam) {
    // Index and count are read anew for every call: a video may be added
    // by the one before it.
    for (std::int32_t i = 0; i < g_tqIFace.videos.count; ++i) {
        g_tqIFace.videos.data[i]->HandleMessage(message, wparam, lparam);
    }
}

// The live view of tq_particles --window: the scene's particles, stepped by
// one --dt per frame, in the application window (tqApp::Open and Run, the
// message manager), drawn by the software render back-end installed in the
// render device. Space pauses and resumes, S steps once while paused, R
// restarts, dragging with the left button orbits, the wheel zooms, Escape
// or closing the window ends it. State changes are reported on stdout.
#pragma once

#include "particles/Emitter.h"
#include "particles/Force.h"

#include <vector>

namespace tqview {

struct Options {
    long long count = 2000;
    float dt = 0.02f;
    long seconds = 0;          // > 0: the view closes itself after this long
    const char* png = nullptr; // the last frame shown is written here
    int width = 640;           // client size of the window
    int height = 480;
};

// Runs the view until it is closed: 0, or 1 with a message on stderr (no
// display, no window). The emitter and forces stay the caller's.
int Run(tqEmitter& emitter, const std::vector<tqForce*>& forces, const Options& options);

} // namespace tqview

// tqIFace: the interface singleton, built first of all globals and torn
// down last. It owns the file lock and the search paths and installs the
// default file opener, so files can be opened from the second global on.
#pragma once

#include "engine/Path.h"
#include "winapi/Win32.h"

#include <cstdint>

class tqIFace {
public:
    CRITICAL_SECTION fileLock;  // guards path.resolved; taken by the default opener only
    CRITICAL_SECTION spareLock; // initialised and deleted; nothing takes it
    tqPath path;
    std::int32_t value1 = 100; // read by nothing in this program
    std::int32_t value2 = 100;
    float sinTable[360] = {};
    float cosTable[360] = {};

    tqIFace();
    tqIFace(const tqIFace&) = delete;
    tqIFace& operator=(const tqIFace&) = delete;
    virtual ~tqIFace();
};

extern tqIFace g_tqIFace;

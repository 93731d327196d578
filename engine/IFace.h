// tqIFace: the interface singleton, built first of all globals and torn
// down last. It owns the file lock, the application window, the search
// paths, the sound manager and the package and video objects in its lists,
// and installs the default file opener. Its teardown leaves alone the
// globals already destroyed by then (at exit: all the others).
#pragma once

#include "core/List.h"
#include "engine/Path.h"
#include "engine/Sound.h"
#include "platform/App.h"
#include "winapi/Win32.h"

#include <cstdint>

// Package objects; no class of this program implements the interface.
class tqPack {
public:
    tqPack() = default;
    tqPack(const tqPack&) = delete;
    tqPack& operator=(const tqPack&) = delete;
    virtual ~tqPack();
};

// Video objects. HandleMessage must stay the eleventh virtual operation,
// counting the destructor as the first: the nine before it are never called
// here but keep its place.
class tqVideo {
public:
    tqVideo() = default;
    tqVideo(const tqVideo&) = delete;
    tqVideo& operator=(const tqVideo&) = delete;
    virtual ~tqVideo();
    virtual void Operation2() {}
    virtual void Operation3() {}
    virtual void Operation4() {}
    virtual void Operation5() {}
    virtual void Operation6() {}
    virtual void Operation7() {}
    virtual void Operation8() {}
    virtual void Operation9() {}
    virtual void Operation10() {}
    virtual void HandleMessage(unsigned message, unsigned wparam, long lparam) = 0;
};

// The two locks come first and go last: initialised before any other
// member is built, deleted after every other member is destroyed.
class tqIFaceLocks {
public:
    CRITICAL_SECTION fileLock;  // guards path.resolved; taken by the default opener only
    CRITICAL_SECTION spareLock; // initialised and deleted; nothing takes it

    tqIFaceLocks();
    tqIFaceLocks(const tqIFaceLocks&) = delete;
    tqIFaceLocks& operator=(const tqIFaceLocks&) = delete;
    ~tqIFaceLocks();
};

class tqIFace : public tqIFaceLocks {
public:
    tqApp app; // the application window; initialises COM for the main thread
    tqPath path;
    tqSound sound;
    tq::List<tqPack*> packs;   // owned
    tq::List<tqVideo*> videos; // owned
    std::int32_t value1 = 100; // read by nothing in this program
    std::int32_t value2 = 100;
    float sinTable[360] = {}; // entry i: sin(i * 2pi/359), so entry 359 is a full turn
    float cosTable[360] = {};

    tqIFace();
    tqIFace(const tqIFace&) = delete;
    tqIFace& operator=(const tqIFace&) = delete;
    virtual ~tqIFace();

    // Releases what the singleton and the framework's globals hold, in a
    // fixed order. Safe to call again; at exit it skips the globals that are
    // already destroyed.
    void Shutdown();

    // A message-manager handler: hands the message to every video of the
    // singleton, in list order. The window is not passed on.
    static void ForwardVideoMessage(HWND window, unsigned message, unsigned wparam, long lparam);
};

extern tqIFace g_tqIFace;

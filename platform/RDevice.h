// tqRDevice: the render device, one global g_tqRDevice built at start-up step
// kRDevice, and RenderBackEnd, the interface a render back-end implements.
// The interface singleton's shutdown terminates and deletes a back-end that
// is set; at exit, where the device is destroyed before the singleton, the
// device's own destruction does it instead. No back-end exists in this
// program, so everything that reaches for one first checks `backEnd` for null.
#pragma once

#include "core/Map.h"

class tqMeshBase;

class RenderBackEnd {
public:
    RenderBackEnd() = default;
    RenderBackEnd(const RenderBackEnd&) = delete;
    RenderBackEnd& operator=(const RenderBackEnd&) = delete;
    virtual ~RenderBackEnd();

    // Called once, before the back-end is destroyed.
    virtual void Terminate() = 0;
    // A new mesh living in the back-end, owned by the caller; the framework
    // asks for kind 1. May answer null.
    virtual tqMeshBase* CreateMesh(int kind) = 0;
    virtual void SubmitMesh(tqMeshBase* mesh) = 0;
};

class tqRDevice {
public:
    RenderBackEnd* backEnd = nullptr; // not owned; null in this program
    tq::tqIMap<int> nameTable{17};    // built and destroyed, otherwise unused

    static bool destroyed; // set when the global device is destroyed

    tqRDevice() = default;
    tqRDevice(const tqRDevice&) = delete;
    tqRDevice& operator=(const tqRDevice&) = delete;
    // The global one releases a back-end still set (ReleaseBackEnd).
    virtual ~tqRDevice();

    // When `backEnd` is set: Terminate(), then, if Terminate left it set,
    // delete it; `backEnd` is null afterwards in every case.
    void ReleaseBackEnd();
};

extern tqRDevice g_tqRDevice;

// tqRDevice: the render device, one global g_tqRDevice built at start-up step
// kRDevice, and RenderBackEnd, the interface a render back-end implements.
// The device does not own or free the back-end: the interface singleton's
// shutdown terminates and deletes it. No back-end exists in this program, so
// everything that reaches for one first checks `backEnd` for null.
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

    tqRDevice() = default;
    tqRDevice(const tqRDevice&) = delete;
    tqRDevice& operator=(const tqRDevice&) = delete;
    virtual ~tqRDevice();
};

extern tqRDevice g_tqRDevice;

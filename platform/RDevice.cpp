#include "platform/RDevice.h"

#include "core/Startup.h"

tqRDevice g_tqRDevice TQ_STARTUP(tq::startup::kRDevice);

RenderBackEnd::~RenderBackEnd() = default;

bool tqRDevice::destroyed = false;

tqRDevice::~tqRDevice() {
    // The singleton's teardown comes after this one at exit and must not
    // reach into a destroyed device, so the back-end goes now.
    if (this == &g_tqRDevice) {
        ReleaseBackEnd();
        destroyed = true;
    }
}

void tqRDevice::ReleaseBackEnd() {
    if (backEnd == nullptr) {
        return;
    }
    backEnd->Terminate();
    // Terminate may have let go of the back-end itself.
    if (backEnd != nullptr) {
        delete backEnd;
    }
    backEnd = nullptr;
}

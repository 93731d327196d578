/*
 * Defines the global render device and both classes' virtual destructors.
 */
#include "platform/RDevice.h"

#include "engine/Startup.h"

tqRDevice g_tqRDevice TQ_STARTUP(tq::startup::kRDevice);

RenderBackEnd::~RenderBackEnd() = default;

tqRDevice::~tqRDevice() = default;

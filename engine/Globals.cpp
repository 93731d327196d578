#include "engine/Globals.h"

#include "core/Startup.h"

// Empty from load time; the step gives their exit action, releasing the
// storage, its place in the exit order.
tq::List<tqEnviroEditUtil*> g_tqEnviroEditUtils TQ_STARTUP(tq::startup::kEnviroList);
tq::List<tqForce*> g_tqForces TQ_STARTUP(tq::startup::kForceList);

float g_tqZeroFloats[12];

namespace {

// init_priority orders objects of class type only.
struct ZeroFloatsStartup {
    ZeroFloatsStartup() {
        for (float& value : g_tqZeroFloats) {
            value = 0.0f;
        }
    }
};

ZeroFloatsStartup zeroFloatsStartup TQ_STARTUP(tq::startup::kZeroFloats);

} // namespace

// The start-up table's three globals that nothing in this program reads:
// two empty pointer lists, released at exit (they own no pointee), and
// twelve floats that start-up sets to 0. Do not read g_tqZeroFloats from a
// global built before step kZeroFloats.
#pragma once

#include "core/List.h"

class tqEnviroEditUtil;
class tqForce;

extern tq::List<tqEnviroEditUtil*> g_tqEnviroEditUtils; // step kEnviroList
extern tq::List<tqForce*> g_tqForces;                   // step kForceList
extern float g_tqZeroFloats[12];                        // step kZeroFloats

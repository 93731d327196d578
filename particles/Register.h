// The registers of named factories: type name -> function that makes a new
// object of that type. A register owns its copies of the names, in
// registration order (a name registered twice is listed twice), and its map;
// it never owns the factories. Register allocates; lookups never insert.
#pragma once

#include "core/List.h"
#include "core/Map.h"

class tqForce;
class tqEmitter;

class tqRegister {
public:
    tq::List<char*> names;          // malloc'd copies, owned
    tq::tqMap<void*> factories{17}; // name -> factory function, not owned

    tqRegister() = default;
    tqRegister(const tqRegister&) = delete;
    tqRegister& operator=(const tqRegister&) = delete;
    ~tqRegister();

    // Sets the factory for `name` (replacing an earlier one in place) and
    // appends a copy of the name to `names`. A null name is refused: nothing
    // is added to either.
    void Register(const char* name, void* factory);
    // Drops every entry and every name copy; the map is left with no
    // buckets. A second call does nothing.
    void Clear();
    // The factory registered under exactly `name`, or null; adds nothing.
    void* Lookup(const char* name) const;
};

using tqForceFactory = tqForce* (*)();
using tqEmitterFactory = tqEmitter* (*)();

// The global registers, filled at start-up in their tables' order. Their
// destructors set `destroyed` on the global instance, so the interface
// singleton's teardown, which runs after them, leaves them alone.
class tqForceRegister : public tqRegister {
public:
    static bool destroyed; // the global instance is gone

    tqForceRegister(); // "Acc", "Push", "Gravity", "Twirl", "Rotate", "Wave"
    virtual ~tqForceRegister();

    // A new force of the type registered under `name`, or null.
    tqForce* Create(const char* name) const;
};

class tqEmitterRegister : public tqRegister {
public:
    static bool destroyed; // the global instance is gone

    tqEmitterRegister(); // "Line", "Rect", "Plane", "Disk", "Sphere", "Points", "Mesh"
    virtual ~tqEmitterRegister();

    // A new emitter of the type registered under `name`, or null.
    tqEmitter* Create(const char* name) const;
};

extern tqForceRegister g_tqForceRegister;
extern tqEmitterRegister g_tqEmitterRegister;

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
    // appends a copy of the name to `names`. `name` must not be null.
    void Register(const char* name, void* factory);
    // Drops every entry and every name copy; the map is left with no
    // buckets. A second call does nothing.
    void Clear();
    // The factory registered under exactly `name`, or null; adds nothing.
    void* Lookup(const char* name) const;
};

using tqForceFactory = tqForce* (*)();
using tqEmitterFactory = tqEmitter* (*)();

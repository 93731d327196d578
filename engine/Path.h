// tqPath: the search-path list. A name is tried as given, then behind each
// prefix in list order; a prefix is glued to the name with no separator, so
// a directory prefix carries its own trailing slash. `resolved` is shared
// state: the default opener guards it with the interface singleton's file lock.
#pragma once

#include "core/List.h"
#include "core/Str.h"

class tqPath {
public:
    static constexpr int kPathSize = 260;

    tq::List<TQSTR*> prefixes;     // owned; tried in list order
    char resolved[kPathSize] = {}; // last resolved path; all zero after a miss

    tqPath() = default;
    tqPath(const tqPath&) = delete;
    tqPath& operator=(const tqPath&) = delete;
    virtual ~tqPath();

    // The path of an existing, readable, loadable file for `name`, held in
    // `resolved`, or null. A path of 260 characters or more is never found.
    const char* Resolve(const char* name);
    // Resolve, then all 260 bytes of `resolved` are copied to `out`.
    const char* ResolveInto(const char* name, char* out);
    void Clear();
};

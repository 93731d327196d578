/*
 * Turns a file name into a readable path by probing candidates built in the shared `resolved`
 * buffer, first the bare name, then prefix plus name. The returned pointer aims into that buffer,
 * so the next Resolve overwrites it; ResolveInto gives callers their own copy.
 */
#include "engine/Path.h"

#include "engine/File.h"

#include <cstdio>
#include <cstring>

namespace {

bool CanRead(const char* path) {
    // The type test comes first: opening a pipe for reading would block.
    if (!tqFileIsLoadable(path)) {
        return false;
    }
    std::FILE* stream = std::fopen(path, "rb");
    if (stream == nullptr) {
        return false;
    }
    std::fclose(stream);
    return true;
}

} // namespace

tqPath::~tqPath() {
    Clear();
}

const char* tqPath::Resolve(const char* name) {
    std::memset(resolved, 0, sizeof resolved);
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    const std::size_t nameLength = std::strlen(name);
    if (nameLength < sizeof resolved) {
        std::memcpy(resolved, name, nameLength);
        if (CanRead(resolved)) {
            return resolved;
        }
    }
    for (std::int32_t i = 0; i < prefixes.count; ++i) {
        std::memset(resolved, 0, sizeof resolved);
        const TQSTR* prefix = prefixes.data[i];
        const std::size_t prefixLength =
            prefix != nullptr ? static_cast<std::size_t>(prefix->length) : 0;
        // One zeroed byte must remain as terminator: a 250-character prefix with a 9-character
        // name fits, with a 10-character name it is skipped.
        if (prefixLength + nameLength >= sizeof resolved) {
            continue;
        }
        if (prefixLength > 0) {
            std::memcpy(resolved, prefix->str, prefixLength);
        }
        std::memcpy(resolved + prefixLength, name, nameLength);
        if (CanRead(resolved)) {
            return resolved;
        }
    }
    std::memset(resolved, 0, sizeof resolved);
    return nullptr;
}

const char* tqPath::ResolveInto(const char* name, char* out) {
    const char* found = Resolve(name);
    // Copied on a miss too: `out` then holds an empty string, which the default opener tests for.
    std::memcpy(out, resolved, sizeof resolved);
    return found;
}

void tqPath::Clear() {
    prefixes.DeleteAll();
}

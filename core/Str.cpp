#include "core/Str.h"

#include <cstring>

TQSTR::~TQSTR() {
    chars.Resize(0);
    str = nullptr;
    length = 0;
}

void TQSTR::Resize(std::int32_t n) {
    chars.Resize(n);
    str = n > 0 ? chars.data : nullptr;
}

void TQSTR::Set(const char* s) {
    if (s == nullptr || *s == '\0') {
        Resize(0);
        length = 0;
        return;
    }
    // Shrinking never reallocates, so a tail of our own text stays valid
    // across the Resize; memmove because it may overlap.
    length = static_cast<std::int32_t>(std::strlen(s));
    Resize(length + 1);
    if (s != str) {
        std::memmove(str, s, static_cast<std::size_t>(length) + 1);
    }
}

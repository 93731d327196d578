// TQSTR: the framework string, a tq::List<char> holding the text and its
// terminator. There is no stored empty text: an empty string has no storage,
// a NULL `str` and length 0, so every user of `str` must accept null.
#pragma once

#include "core/List.h"

#include <cstdint>

class TQSTR {
public:
    tq::List<char> chars;    // when text is held: count == length + 1
    char* str = nullptr;     // chars.data, or null when nothing is held
    std::int32_t length = 0; // text length without the terminator

    TQSTR() = default;
    TQSTR(const TQSTR&) = delete;
    TQSTR& operator=(const TQSTR&) = delete;
    virtual ~TQSTR();

    // Sets chars.count to n (0 frees the storage); `length` is left alone.
    void Resize(std::int32_t n);
    // Null or "" empties the string; `s` may point into this string's text.
    void Set(const char* s);
};

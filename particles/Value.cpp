/*
 * Supplies the defaults of an object without properties, plus the text conversions for derived
 * classes to build on. A set by name is resolved against the virtual name table and handed on as
 * an index to the virtual SetProperty, so a class that overrides those two gets lookup by name for
 * free. The formatting routines also report a width hint, and the parsing routines answer with the
 * new value formatted as text.
 */
#include "particles/Value.h"

#include "core/Debug.h"
#include "core/Expr.h"

#include <cstdlib>
#include <cstring>

const char* const* tqValue::GetPropertyNames(int& count) {
    count = 0;
    return nullptr;
}

const char* tqValue::SetProperty(int /*index*/, char* /*text*/) {
    return nullptr;
}

// The position in the table is the index passed on, so a class must number its properties in table
// order. A null entry is skipped but still uses up its index.
const char* tqValue::SetPropertyByName(const char* name, char* text) {
    int count = 0;
    const char* const* names = GetPropertyNames(count);
    if (names == nullptr || name == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        if (names[i] != nullptr && NameEqualsNoCase(name, names[i])) {
            return SetProperty(i, text);
        }
    }
    return nullptr;
}

const char* tqValue::GetProperty(int /*index*/, int& /*width*/) {
    return nullptr;
}

void* tqValue::ExtraQuery(std::int32_t /*a*/, std::int32_t /*b*/) {
    return nullptr;
}

void tqValue::ExtraNotify(std::int32_t /*a*/, std::int32_t /*b*/, std::int32_t /*c*/,
                          std::int32_t /*d*/) {}

tqValue::~tqValue() = default;

const char* ParseVector(float* v, char* text) {
    if (text != nullptr) {
        // No call after the third token: a fourth is left unsplit.
        char* token = std::strtok(text, " \t");
        for (int i = 0; token != nullptr; token = std::strtok(nullptr, " \t")) {
            // A token that is not a number is stored as 0, because atof reports no error: "1 x 3"
            // gives 1, 0, 3.
            v[i++] = static_cast<float>(std::atof(token));
            if (i == 3) {
                break;
            }
        }
    }
    // All three components are read here even when text is null or short, so v must hold three
    // initialised floats. The width hint is dropped.
    int width = 0;
    return FormatVector(v[0], v[1], v[2], width);
}

const char* FormatVector(float x, float y, float z, int& width) {
    width = tqValue::kVectorWidth;
    return tqFormat("%3.3f %3.3f %3.3f", static_cast<double>(x), static_cast<double>(y),
                    static_cast<double>(z));
}

const char* ParseScalar(float* v, const char* text) {
    const double value = tqEvalFloat(text);
    *v = static_cast<float>(value);
    return tqFormat("%3.3f", value);
}

const char* FormatScalar(float v, int& width) {
    width = tqValue::kScalarWidth;
    return tqFormat("%3.3f", static_cast<double>(v));
}

int NameFieldSize(const char* name) {
    return name == nullptr ? 1 : static_cast<int>(std::strlen(name)) + 1;
}

bool NameEqualsNoCase(const char* a, const char* b) {
    const auto lower = [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
    };
    // Neither text may be null. A shorter text ends the loop as a mismatch at its terminator, so
    // nothing past either end is read.
    for (;; ++a, ++b) {
        const unsigned char ca = lower(static_cast<unsigned char>(*a));
        if (ca != lower(static_cast<unsigned char>(*b))) {
            return false;
        }
        if (ca == 0) {
            return true;
        }
    }
}

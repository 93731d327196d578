// tqValue: the property interface of the particle system's objects, and the
// shared routines behind it. Properties travel as text: vectors in
// "%3.3f %3.3f %3.3f" (width hint 34), scalars in "%3.3f" (width hint 10).
// Every returned text is tqFormat's ONE shared buffer: it is overwritten by
// the next formatting call anywhere, so a caller that keeps it copies it.
// Texts passed in must be writable: the vector form splits them in place.
#pragma once

#include <cstdint>

class tqValue {
public:
    static constexpr int kVectorWidth = 34;
    static constexpr int kScalarWidth = 10;

    // The class's property-name table and its entry count; none by default.
    virtual const char* const* GetPropertyNames(int& count);
    // Parses `text` into property `index` and returns the new value as text;
    // null, changing nothing, for an index the class does not have.
    virtual const char* SetProperty(int index, char* text);
    // SetProperty of the first table entry equal to `name` ignoring ASCII
    // case; null when none is.
    virtual const char* SetPropertyByName(const char* name, char* text);
    // The value as text, `width` set to the kind's hint; null (width kept)
    // for an index the class does not have.
    virtual const char* GetProperty(int index, int& width);
    virtual void* ExtraQuery(std::int32_t a, std::int32_t b);
    virtual void ExtraNotify(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    virtual ~tqValue();

protected:
    // Only as the base of a class with properties: no tqValue of its own.
    tqValue() = default;
    tqValue(const tqValue&) = default;
    tqValue& operator=(const tqValue&) = default;
};

// Up to three numbers, split on blanks and tabs with strtok, into v[0..2];
// components without a token keep their value. Returns the vector as text.
const char* ParseVector(float* v, char* text);
// "%3.3f %3.3f %3.3f"; width = 34.
const char* FormatVector(float x, float y, float z, int& width);
// tqEvalFloat of the whole text stored in *v; returns "%3.3f" of the value
// as evaluated (in double precision, before rounding to the float).
const char* ParseScalar(float* v, const char* text);
// "%3.3f"; width = 10.
const char* FormatScalar(float v, int& width);
// Bytes of a record's type-name field: strlen(name) + 1, or 1 for null.
int NameFieldSize(const char* name);
// ASCII-only case-insensitive equality of two zero-terminated texts.
bool NameEqualsNoCase(const char* a, const char* b);

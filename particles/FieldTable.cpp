/*
 * Moves property values between an object's own floats and text or a chunk record, working through
 * Slot pointers so that it needs no knowledge of the class.
 */
#include "particles/FieldTable.h"

#include "particles/Record.h"
#include "particles/Value.h"

namespace tq::fields {

const char* Set(Slot slot, char* text) {
    return slot.vector ? ParseVector(slot.at, text) : ParseScalar(slot.at, text);
}

const char* Get(Slot slot, int& width) {
    return slot.vector ? FormatVector(slot.at[0], slot.at[1], slot.at[2], width)
                       : FormatScalar(*slot.at, width);
}

namespace {

int FloatCount(const Slot* slots, int count) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        n += slots[i].vector ? 3 : 1;
    }
    return n;
}

} // namespace

bool Write(tqChunkBuffer* buffer, const char* typeName, const Slot* slots, int count) {
    // The slots' floats must fit kMaxFloats; tqFieldTable asserts this at compile time.
    float values[kMaxFloats];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // A vector is walked from its first float, so its three components must stay adjacent.
        // Gravity's Pos fills values[0] to values[2] and GForce values[3], giving n = 4.
        for (int k = 0; k < (slots[i].vector ? 3 : 1); ++k) {
            values[n++] = slots[i].at[k];
        }
    }
    return WriteRecord(buffer, typeName, values, n);
}

bool Read(tqChunkBuffer* buffer, const Slot* slots, int count) {
    // Into a copy first: a refused record leaves every field as it was.
    float values[kMaxFloats];
    // The count comes from the table, not the record: Twirl asks for 3 + 3 + 1 = 7.
    if (!ReadRecord(buffer, values, FloatCount(slots, count))) {
        return false;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < (slots[i].vector ? 3 : 1); ++k) {
            slots[i].at[k] = values[n++];
        }
    }
    return true;
}

} // namespace tq::fields

// A small property-bearing class for the tests: "Wave", with a vector and two
// scalars, five payload floats, written the way every force writes itself.
#pragma once

#include "core/Vec3.h"
#include "particles/Record.h"
#include "particles/Value.h"

namespace tqtest {

// A property's position in the name table is also its case number in SetProperty and GetProperty,
// so the three must change together. A new stored value also needs kFloats, Write and Read
// adjusted.
class WaveValue : public tqValue {
public:
    static constexpr const char* kTypeName = "Wave";
    // Three components of pos, then force and phase.
    static constexpr int kFloats = 5;

    TQVEC3 pos;
    float force = 1.0f;
    float phase = 0.0f;
    // Only the pointer is held, so a name put here must stay alive as long as it is used.
    const char* typeName = kTypeName; // tests swap it for other or null names

    const char* const* GetPropertyNames(int& count) override {
        static const char* const names[] = {"Pos", "Force", "Phase"};
        count = 3;
        return names;
    }

    const char* SetProperty(int index, char* text) override {
        switch (index) {
        case 0:
            // The parser fills three floats from this address, which relies on x, y and z lying
            // next to each other in that order.
            return ParseVector(&pos.x, text);
        case 1:
            return ParseScalar(&force, text);
        case 2:
            return ParseScalar(&phase, text);
        default:
            return nullptr;
        }
    }

    const char* GetProperty(int index, int& width) override {
        switch (index) {
        case 0:
            return FormatVector(pos.x, pos.y, pos.z, width);
        case 1:
            return FormatScalar(force, width);
        case 2:
            return FormatScalar(phase, width);
        default:
            return nullptr;
        }
    }

    // Uses the same name and count as Write, so that the size fits the record written.
    int SerializedSize() const { return RecordSize(typeName, kFloats); }

    bool Write(tqChunkBuffer* buffer) const {
        const float values[kFloats] = {pos.x, pos.y, pos.z, force, phase};
        return WriteRecord(buffer, typeName, values, kFloats);
    }

    // The values go through a local array first, so a failed read leaves the members as they were.
    // Their order must mirror Write; typeName is not restored.
    bool Read(tqChunkBuffer* buffer) {
        float values[kFloats];
        if (!ReadRecord(buffer, values, kFloats)) {
            return false;
        }
        pos = {values[0], values[1], values[2]};
        force = values[3];
        phase = values[4];
        return true;
    }
};

} // namespace tqtest

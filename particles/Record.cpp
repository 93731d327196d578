/*
 * Both directions settle whether the whole record fits before moving a byte, so a refusal leaves
 * position and values untouched.
 */
#include "particles/Record.h"

#include "particles/Value.h"

int RecordSize(const char* typeName, int floatCount) {
    return NameFieldSize(typeName) + 4 * floatCount;
}

bool WriteRecord(tqChunkBuffer* buffer, const char* typeName, const float* values, int floatCount) {
    if (buffer == nullptr || floatCount < 0 ||
        !buffer->MakeRoom(RecordSize(typeName, floatCount))) {
        return false;
    }
    buffer->WriteName(typeName);
    for (int i = 0; i < floatCount; ++i) {
        buffer->WriteFloat(values[i]);
    }
    return true;
}

bool ReadRecord(tqChunkBuffer* buffer, float* values, int floatCount) {
    if (buffer == nullptr || floatCount < 0) {
        return false;
    }
    const std::int32_t name = buffer->NameLength();
    // NameLength counts the zero byte, so 0 means none was found. Dividing avoids overflow in 4 *
    // floatCount: 10 bytes left after a 4-byte name give 6 / 4, one float.
    if (name == 0 || floatCount > (buffer->Remaining() - name) / 4) {
        return false;
    }
    buffer->Skip(name);
    for (int i = 0; i < floatCount; ++i) {
        buffer->ReadFloat(values[i]);
    }
    return true;
}

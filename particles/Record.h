// The serialized record of forces and emitters: the type name with its zero
// byte (one zero byte for a null name), then the payload floats, each
// little-endian IEEE-754, packed with no alignment, length or version.
// Classes gather their values into a float array in their own order and
// hand it here. Nothing allocates except a growing buffer's storage.
#pragma once

#include "core/ChunkBuffer.h"

// NameFieldSize(typeName) + 4 * floatCount.
int RecordSize(const char* typeName, int floatCount);

// Writes the whole record and advances past it; false, with nothing written
// and the position kept, when the buffer has no room for all of it.
bool WriteRecord(tqChunkBuffer* buffer, const char* typeName, const float* values, int floatCount);

// Steps over the stored name (not compared with any class's) and loads
// floatCount floats into values. False when the name has no zero byte before
// the end or the floats would pass it: then neither values nor the position
// change, so the object keeps its properties.
bool ReadRecord(tqChunkBuffer* buffer, float* values, int floatCount);

/*
 * Keeps a mesh as two byte lists and interprets them through a format word. SetFormat turns that
 * word into a stride, element offsets and an index width; Create clears the mesh, calls SetFormat
 * and sizes both lists from the result, and GetVertex, GetIndex and SetIndex then rely on those
 * fields. ElementTable derives the same layout from a format alone, which lets Convert match
 * elements between two meshes. CopyFrom and Convert reach the data through the virtual Lock and
 * Unlock, so Create has to come first: before it there is no storage to lock.
 */
#include "platform/MeshBase.h"

#include "core/ChunkBuffer.h"
#include "platform/RDevice.h"

#include <cstddef>
#include <cstring>

// Two names can share one bit: Diffuse and Color are both 0x8, UV2 and LMUV both 0x40. SetFormat
// never sets the bits of BoneIndex and Weight.
const tqMeshBase::defElementName tqMeshBase::kElementNames[12] = {
    {"Pos", 0x1},       {"Normal", 0x2},     {"Diffuse", 0x8},     {"Color", 0x8},
    {"Specular", 0x10}, {"UV", 0x20},        {"UV2", 0x40},        {"LMUV", 0x40},
    {"Tangent", 0x80},  {"BINormal", 0x100}, {"BoneIndex", 0x200}, {"Weight", 0x400},
};

namespace {

// Bytes of a texture set by its size code.
constexpr std::int32_t kTexSetBytes[4] = {8, 12, 16, 4};

std::int32_t TexSetCount(std::uint32_t format) {
    const auto count = static_cast<std::int32_t>((format & tqMeshBase::kTexCountMask) >>
                                                 tqMeshBase::kTexCountShift);
    // The count field holds up to 15, the layout 8 sets.
    return count > tqMeshBase::kMaxTexSets ? tqMeshBase::kMaxTexSets : count;
}

// Two bits per set starting at bit 16, so set 1 sits in bits 18 and 19. The set must be 0 to 7;
// set 7 already uses the top two bits of the word.
std::uint32_t TexSizeCode(std::uint32_t format, std::int32_t set) {
    return (format >> (16 + 2 * set)) & 3u;
}

// a * b when it fits a non-negative 32-bit int, else -1.
std::int32_t FittingProduct(std::int32_t a, std::int32_t b) {
    // Negative input is refused first, because two negative factors would give a positive product
    // that looks valid.
    if (a < 0 || b < 0) {
        return -1;
    }
    // Multiplying in 64 bits keeps the product exact: a stride of 32 with 67108864 vertices gives
    // 2147483648, one past INT32_MAX, and yields -1 instead of wrapping.
    const auto product = static_cast<std::int64_t>(a) * b;
    return product > INT32_MAX ? -1 : static_cast<std::int32_t>(product);
}

} // namespace

// Has to place elements in the same order and with the same sizes as SetFormat, or Convert would
// read and write at wrong offsets. Format 0x112 gives position at 0, normal at 12 and texture set
// 0 at 24 with 8 bytes, for a stride of 32.
void tqMeshBase::ElementTable(std::uint32_t format, defElement (&table)[kElements]) {
    static constexpr std::uint32_t kBits[5] = {kPosition, kNormal, kPointSize, kDiffuse, kSpecular};
    static constexpr std::int32_t kSizes[5] = {12, 12, 4, 4, 4};
    std::int32_t offset = 0;
    for (int e = 0; e < 5; ++e) {
        const bool present = (format & kBits[e]) != 0;
        table[e] = {present ? offset : 0, present ? kSizes[e] : 0};
        offset += table[e].size;
    }
    const std::int32_t sets = TexSetCount(format);
    for (std::int32_t set = 0; set < kMaxTexSets; ++set) {
        defElement& entry = table[5 + set];
        entry = {0, 0};
        if (set < sets) {
            entry = {offset, kTexSetBytes[TexSizeCode(format, set)]};
            offset += entry.size;
        }
    }
}

tqMeshBase::~tqMeshBase() {
    // The qualified call runs this class's Clear only. A derived class has to release whatever it
    // holds in its own destructor.
    tqMeshBase::Clear();
}

void tqMeshBase::Clear() {
    vertices.Resize(0);
    indices.Resize(0);
    format = 0;
    elementMask = 0;
    stride = 0;
    vertexCount = 0;
    vertexBytes = 0;
    texSetCount = 0;
    std::memset(texSetSize, 0, sizeof texSetSize);
    indexSize = 0;
    indexCount = 0;
    indexBytes = 0;
    triangleCount = 0;
}

// Rebuilds the layout fields from nothing and stores a normalised format: only recognised bits are
// kept, and a texture count above 8 is written back as 8. Storage and counts are not touched, so
// on a mesh that holds data the new stride would no longer describe the bytes; Create therefore
// clears first.
void tqMeshBase::SetFormat(unsigned int wanted) {
    format = 0;
    elementMask = 0;
    stride = 0;
    positionOffset = 0;
    normalOffset = 0;
    pointSizeOffset = 0;
    diffuseOffset = 0;
    specularOffset = 0;
    std::memset(texOffset, 0, sizeof texOffset);
    std::memset(texSetSize, 0, sizeof texSetSize);
    tangentSet = 0;

    struct Element {
        std::uint32_t bit;
        std::int32_t size;
        std::int32_t* offset;
        std::uint32_t mask;
    };
    // The order of this array is the order of the elements in a vertex, because each one takes the
    // current stride as its offset and then enlarges it.
    const Element elements[5] = {
        {kPosition, 12, &positionOffset, kMaskPos},
        {kNormal, 12, &normalOffset, kMaskNormal},
        {kPointSize, 4, &pointSizeOffset, kMaskPointSize},
        {kDiffuse, 4, &diffuseOffset, kMaskDiffuse},
        {kSpecular, 4, &specularOffset, kMaskSpecular},
    };
    for (const Element& e : elements) {
        if ((wanted & e.bit) != 0) {
            *e.offset = stride;
            stride += e.size;
            format |= e.bit;
            elementMask |= e.mask;
        }
    }

    const std::int32_t sets = TexSetCount(wanted);
    texSetCount = static_cast<std::uint8_t>(sets);
    format |= static_cast<std::uint32_t>(sets) << kTexCountShift;
    for (std::int32_t i = 0; i < sets; ++i) {
        const std::uint32_t code = TexSizeCode(wanted, i);
        texOffset[i] = stride;
        texSetSize[i] = static_cast<std::uint8_t>(kTexSetBytes[code]);
        stride += kTexSetBytes[code];
        format |= TexSize(i, code);
    }

    // The mask is inferred from the number of sets. One or two sets count as UV only if they are 2
    // floats wide, while three or four are taken as UV sets followed by tangent and binormal,
    // whatever their sizes. Five or more sets add no mask bits.
    switch (sets) {
    case 1:
        if (texSetSize[0] == 8) {
            elementMask |= kMaskUV;
        }
        break;
    case 2:
        if (texSetSize[0] == 8 && texSetSize[1] == 8) {
            elementMask |= kMaskUV | kMaskUV2;
        }
        break;
    case 3:
        elementMask |= kMaskUV | kMaskTangent | kMaskBINormal;
        // Set 0 is UV, so the tangent is in set 1 and the binormal in set 2. With four sets, UV2
        // takes set 1 and both move up by one.
        tangentSet = 1;
        break;
    case 4:
        elementMask |= kMaskUV | kMaskUV2 | kMaskTangent | kMaskBINormal;
        tangentSet = 2;
        break;
    default:
        break;
    }

    if ((wanted & kIndex32) != 0) {
        format |= kIndex32;
        indexSize = 4;
    } else {
        indexSize = 2;
    }
}

bool tqMeshBase::Create(unsigned int wanted, int newVertexCount, int newIndexCount) {
    // The storage made here is the mesh's own memory, so a kBackEnd bit carried over by CopyFrom
    // or Convert is dropped.
    stateWord &= ~kBackEnd;
    Clear();
    // Must follow Clear, which zeroes the format and stride, and precede the products below, which
    // need the new stride and index size.
    SetFormat(wanted);
    const std::int32_t vBytes = FittingProduct(stride, newVertexCount);
    const std::int32_t iBytes = FittingProduct(indexSize, newIndexCount);
    if (vBytes < 0 || iBytes < 0) {
        // Counts that no storage can hold: an empty mesh, not a wrapped size.
        Clear();
        return false;
    }
    vertexCount = newVertexCount;
    indexCount = newIndexCount;
    vertexBytes = vBytes;
    indexBytes = iBytes;
    // Rounds down, so 7 indices count as 2 triangles.
    triangleCount = indexCount / 3;
    vertices.Resize(vertexBytes);
    indices.Resize(indexBytes);
    return true;
}

// The addresses handed out stay usable only until the lists are resized, so Create or Clear must
// not be called while they are in use.
void tqMeshBase::Lock(void** vertexData, void** indexData) {
    if (vertexData != nullptr) {
        *vertexData = vertices.data;
    }
    if (indexData != nullptr) {
        *indexData = indices.data;
    }
    stateWord |= kLocked;
}

void tqMeshBase::Unlock() {
    stateWord &= ~kLocked;
}

// A 16-bit index comes back as 0 to 65535, built from unsigned bytes so that none is
// sign-extended: bytes 0x34, 0x12 give 4660.
int tqMeshBase::GetIndex(int i) {
    if ((format & kIndex32) != 0) {
        return static_cast<int>(
            tqChunkBuffer::LoadU32(indices.data + 4 * static_cast<std::ptrdiff_t>(i)));
    }
    const auto* b =
        reinterpret_cast<const unsigned char*>(indices.data + 2 * static_cast<std::ptrdiff_t>(i));
    return b[0] | (b[1] << 8);
}

// In a 16-bit mesh only the low 16 bits are kept, so 70000 is stored as 4464.
void tqMeshBase::SetIndex(int i, int value) {
    const auto bits = static_cast<std::uint32_t>(value);
    if ((format & kIndex32) != 0) {
        tqChunkBuffer::StoreU32(indices.data + 4 * static_cast<std::ptrdiff_t>(i), bits);
        return;
    }
    auto* b = reinterpret_cast<unsigned char*>(indices.data + 2 * static_cast<std::ptrdiff_t>(i));
    b[0] = static_cast<unsigned char>(bits);
    b[1] = static_cast<unsigned char>(bits >> 8);
}

void* tqMeshBase::GetVertex(int i, float** position, float** normal, unsigned int** diffuse,
                            float** texCoord) {
    // The null case is kept apart so that no offset is ever added to a null address.
    char* vertex = vertices.data == nullptr
                       ? nullptr
                       : vertices.data + static_cast<std::ptrdiff_t>(i) * stride;
    // The element addresses are handed out as the caller's types; the data
    // is only ever accessed through them by the caller.
    const auto at = [vertex](bool present, std::int32_t offset) -> void* {
        return present && vertex != nullptr ? vertex + offset : nullptr;
    };
    if (position != nullptr) {
        *position = static_cast<float*>(at((format & kPosition) != 0, positionOffset));
    }
    if (normal != nullptr) {
        *normal = static_cast<float*>(at((format & kNormal) != 0, normalOffset));
    }
    if (diffuse != nullptr) {
        *diffuse = static_cast<unsigned int*>(at((format & kDiffuse) != 0, diffuseOffset));
    }
    if (texCoord != nullptr) {
        *texCoord = static_cast<float*>(at(texSetCount > 0, texOffset[0]));
    }
    return vertex;
}

// Byte offset of the tangent within a vertex when there are three or four texture sets. With other
// counts tangentSet is 0 and this is the offset of set 0, so kMaskTangent tells whether a tangent
// exists.
int tqMeshBase::GetTangentOffset() {
    return texOffset[tangentSet];
}

void tqMeshBase::Submit() {
    if (g_tqRDevice.backEnd != nullptr) {
        g_tqRDevice.backEnd->SubmitMesh(this);
    }
}

void tqMeshBase::CopyFrom(const tqMeshBase* constSource) {
    if (constSource == this) {
        return; // Create would free the very data to be copied
    }
    // Copying locks the source, a flag that Unlock clears again.
    auto* source = const_cast<tqMeshBase*>(constSource);
    // Comes before Create, which then removes kBackEnd. A kLocked bit copied from the source is
    // cleared by the Unlock at the end.
    stateWord = source->stateWord;
    Create(source->format, source->vertexCount, source->indexCount);
    void* toVertices = nullptr;
    void* toIndices = nullptr;
    void* fromVertices = nullptr;
    void* fromIndices = nullptr;
    Lock(&toVertices, &toIndices);
    source->Lock(&fromVertices, &fromIndices);
    if (toVertices != nullptr && fromVertices != nullptr) {
        // Create and Lock are virtual, so the two byte counts may differ; the smaller one bounds
        // the copy on both sides.
        const std::int32_t n =
            source->vertexBytes < vertexBytes ? source->vertexBytes : vertexBytes;
        std::memcpy(toVertices, fromVertices, static_cast<std::size_t>(n));
    }
    if (toIndices != nullptr && fromIndices != nullptr) {
        const std::int32_t n = source->indexBytes < indexBytes ? source->indexBytes : indexBytes;
        std::memcpy(toIndices, fromIndices, static_cast<std::size_t>(n));
    }
    source->Unlock();
    Unlock();
}

// The copy is a plain tqMeshBase even when this object is of a derived class.
tqMeshBase* tqMeshBase::Clone() {
    auto* copy = new tqMeshBase;
    copy->CopyFrom(this);
    return copy;
}

// Neither mesh may be in use under a caller's lock, since the Unlock calls at the end clear the
// flag. Elements that only the target has are not filled in, so the caller must write them before
// use.
tqMeshBase* tqMeshBase::Convert(unsigned int wanted) {
    // The stored format is normalised, so a request with extra bits such as 0x4112 does not equal
    // 0x112 and takes the longer path below.
    if (wanted == format) {
        return Clone();
    }
    tqMeshBase* target = nullptr;
    if ((stateWord & kBackEnd) != 0 && g_tqRDevice.backEnd != nullptr) {
        target = g_tqRDevice.backEnd->CreateMesh(1);
    }
    if (target == nullptr) {
        target = new tqMeshBase;
    }
    target->stateWord = stateWord;
    target->Create(wanted, vertexCount, indexCount);

    void* fromVertices = nullptr;
    void* fromIndices = nullptr;
    void* toVertices = nullptr;
    void* toIndices = nullptr;
    Lock(&fromVertices, &fromIndices);
    target->Lock(&toVertices, &toIndices);
    const char* from = static_cast<const char*>(fromVertices);
    char* to = static_cast<char*>(toVertices);
    // The stride tests also protect the divisions below: a format with no vertex elements has
    // stride 0.
    if (from != nullptr && to != nullptr && stride > 0 && target->stride > 0) {
        defElement source[kElements];
        defElement dest[kElements];
        ElementTable(format, source);
        ElementTable(target->format, dest);
        // Only whole vertices that both storages hold.
        std::int32_t count = vertexCount;
        if (vertexBytes / stride < count) {
            count = vertexBytes / stride;
        }
        if (target->vertexBytes / target->stride < count) {
            count = target->vertexBytes / target->stride;
        }
        // Copies one element at a time through all vertices, stepping each side by its own stride.
        // From 0x112 to 0x152, texture set 0 is read at 24 and written at 28, because the target
        // has a diffuse colour at 24; that colour has no source and is skipped.
        for (int e = 0; e < kElements; ++e) {
            if (source[e].size == 0 || dest[e].size == 0) {
                continue;
            }
            // A wider target element gets the source's own bytes and zeros
            // after them, never the bytes of the next source element.
            const std::int32_t take = source[e].size < dest[e].size ? source[e].size : dest[e].size;
            // A 3-float set going into a 4-float one copies 12 bytes and zeroes 4; in the other
            // direction the last 4 bytes are dropped and rest is 0.
            const auto rest = static_cast<std::size_t>(dest[e].size - take);
            const char* s = from + source[e].offset;
            char* d = to + dest[e].offset;
            for (std::int32_t v = 0; v < count; ++v, s += stride, d += target->stride) {
                std::memcpy(d, s, static_cast<std::size_t>(take));
                if (rest > 0) {
                    std::memset(d + take, 0, rest);
                }
            }
        }
    }
    if (fromIndices != nullptr && toIndices != nullptr) {
        // Unchanged bytes, as many as both storages hold.
        const std::int32_t n = indexBytes < target->indexBytes ? indexBytes : target->indexBytes;
        std::memcpy(toIndices, fromIndices, static_cast<std::size_t>(n));
    }
    target->Unlock();
    Unlock();
    return target;
}

// The value survives Clear and Create on the same mesh but is not carried over to a clone, so set
// it again there if it matters.
void tqMeshBase::SetPrimitiveType(int type) {
    primitiveType = type;
}

// tqMeshBase: a mesh held in memory, an interleaved vertex buffer and an
// index buffer with the layout that its format word describes. The mesh owns
// both lists; Create (and CopyFrom, Convert, ReadMeshChunk) allocate them
// exactly, uninitialised. Clone and Convert hand a new mesh to the caller.
// GetIndex, SetIndex and GetVertex do not check their index: it must be
// below indexCount or vertexCount. Data is little-endian.
#pragma once

#include "core/List.h"

#include <cstdint>

class tqMeshBase {
public:
    // stateWord bits; the others are carried by CopyFrom and Convert.
    static constexpr std::uint32_t kLocked = 1u << 9;
    static constexpr std::uint32_t kBackEnd = 1u << 10;

    // Format word bits, as Direct3D's flexible vertex formats, plus two.
    static constexpr std::uint32_t kPosition = 0x2;   // 3 floats
    static constexpr std::uint32_t kNormal = 0x10;    // 3 floats
    static constexpr std::uint32_t kPointSize = 0x20; // 1 float
    static constexpr std::uint32_t kDiffuse = 0x40;   // 32-bit colour
    static constexpr std::uint32_t kSpecular = 0x80;  // 32-bit colour
    static constexpr std::uint32_t kTexCountMask = 0xF00;
    static constexpr int kTexCountShift = 8;
    static constexpr int kMaxTexSets = 8;
    static constexpr std::uint32_t kIndex32 = 0x2000;
    static constexpr std::uint32_t kBackEndRequest = 0x4000; // asked by the chunk reader; dropped
    // Size code of texture set i at bits 16 + 2i: 0 = 2 floats, 1 = 3, 2 = 4, 3 = 1.
    static constexpr std::uint32_t TexSize(int set, std::uint32_t code) {
        return code << (16 + 2 * set);
    }

    // elementMask bits, named by kElementNames.
    static constexpr std::uint32_t kMaskPos = 0x1;
    static constexpr std::uint32_t kMaskNormal = 0x2;
    static constexpr std::uint32_t kMaskPointSize = 0x4; // has no name
    static constexpr std::uint32_t kMaskDiffuse = 0x8;
    static constexpr std::uint32_t kMaskSpecular = 0x10;
    static constexpr std::uint32_t kMaskUV = 0x20;
    static constexpr std::uint32_t kMaskUV2 = 0x40;
    static constexpr std::uint32_t kMaskTangent = 0x80;
    static constexpr std::uint32_t kMaskBINormal = 0x100;

    struct defElementName {
        const char* name;
        std::uint32_t bit;
    };
    // "Pos" 0x1 ... "Weight" 0x400; nothing in the framework looks names up.
    static const defElementName kElementNames[12];

    // Convert's element table of a format: position, normal, point size,
    // diffuse, specular, texture sets 0 to 7; offset and size in a vertex,
    // size 0 for an absent element.
    static constexpr int kElements = 13;
    struct defElement {
        std::int32_t offset;
        std::int32_t size;
    };
    static void ElementTable(std::uint32_t format, defElement (&table)[kElements]);

    std::uint32_t stateWord = 0;
    std::uint32_t format = 0;       // only the bits of the format table, as SetFormat left it
    std::uint32_t elementMask = 0;  // kMask* bits
    std::int32_t primitiveType = 4; // triangle list
    tq::List<char> vertices;        // count is the byte count
    std::int32_t stride = 0;        // bytes per vertex
    std::int32_t vertexCount = 0;
    std::int32_t vertexBytes = 0;    // stride * vertexCount
    std::int32_t positionOffset = 0; // always 0
    std::int32_t normalOffset = 0;
    std::int32_t pointSizeOffset = 0;
    std::int32_t diffuseOffset = 0;
    std::int32_t specularOffset = 0;
    std::int32_t texOffset[8] = {};
    std::uint8_t texSetCount = 0;    // 0 to 8
    std::uint8_t texSetSize[8] = {}; // 4, 8, 12 or 16
    std::uint8_t tangentSet = 0;     // 1 with three sets, 2 with four, else 0
    tq::List<char> indices;          // count is the byte count
    std::int32_t indexSize = 0;      // 2 or 4
    std::int32_t indexCount = 0;
    std::int32_t indexBytes = 0;    // indexSize * indexCount
    std::int32_t triangleCount = 0; // indexCount / 3

    tqMeshBase() = default;
    tqMeshBase(const tqMeshBase&) = delete;
    tqMeshBase& operator=(const tqMeshBase&) = delete;

    virtual ~tqMeshBase();
    // Frees both lists and zeroes the layout and counts; primitiveType and
    // stateWord stay.
    virtual void Clear();
    // A fresh layout and storage for the counts. False, the mesh left
    // cleared, for a negative count or a byte size past 2^31 - 1.
    virtual bool Create(unsigned int format, int vertexCount, int indexCount);
    // Stores the storage addresses (null while empty) through the non-null
    // pointers and sets kLocked. Locks do not nest.
    virtual void Lock(void** vertexData, void** indexData);
    virtual void Unlock();
    virtual int GetIndex(int i);
    virtual void SetIndex(int i, int value);
    // Vertex i and, through the non-null pointers, its elements (texture set
    // 0 for texCoord), null where the format has none. Null, with every
    // element null, while the vertex storage is empty.
    virtual void* GetVertex(int i, float** position, float** normal, unsigned int** diffuse,
                            float** texCoord);
    virtual int GetTangentOffset();
    // Hands the mesh to the back-end; does nothing while there is none.
    virtual void Submit();
    // An equal copy of source's format, counts, data and stateWord (less
    // kBackEnd); primitiveType is not copied. Copying a mesh onto itself
    // changes nothing.
    virtual void CopyFrom(const tqMeshBase* source);
    // A new mesh in `format` holding the elements both formats have. A
    // back-end mesh asks the back-end for the target, and falls back to a
    // base-class mesh when there is no back-end or it answers null.
    virtual tqMeshBase* Convert(unsigned int format);
    virtual tqMeshBase* Clone();
    virtual void SetFormat(unsigned int format);
    virtual void SetPrimitiveType(int type);
};

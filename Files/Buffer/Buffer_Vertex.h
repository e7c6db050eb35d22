// Vertex buffers that scripts build: CPU bytes written vertex by vertex in a vertex format, drawn
// by copying them into the vertex builder's batch, or frozen once into a GL buffer of their own
// and drawn directly. Also filled from and copied between binary buffers and other vertex buffers.
#pragma once

#include <cstdint>

class IBuffer;
struct GR_D3D_VertexBuffer;

constexpr std::uint32_t kVertexBufferNoFormat = 0xFFFFFFFFu;

struct VertexBuffer {
    std::uint8_t* data = nullptr; // CPU bytes (none once frozen)
    std::uint32_t capacity = 0;   // bytes; kept after freezing
    std::uint32_t length = 0;     // where the next element is written; the bytes of data
    std::uint32_t elementCounter = 0, elementsPerVertex = 0;
    std::int32_t writtenBits = 0; // elements of the current vertex written (0: none)
    std::int32_t vertexCount = 0;
    bool frozen = false;
    std::uint32_t writingFormat = kVertexBufferNoFormat; // set while open
    std::uint32_t finalFormat = kVertexBufferNoFormat;   // set by the first end
    std::uint32_t writingStride = 0;                     // the open format's stride
    GR_D3D_VertexBuffer* native = nullptr;               // the frozen GL buffer

    // Reallocates the CPU bytes to exactly that capacity (contents kept); false when no memory.
    bool Reserve(std::uint32_t newCapacity);
    // Bytes of a binary buffer as vertices of a format: its used bytes (start 0, count < 0), or
    // count vertices from the source offset.
    bool FillFromBuffer(IBuffer* buffer, std::uint32_t format, int start, int count);
    // Uploads the vertices into a GL buffer and drops the CPU bytes: 0, or -1 (stays unfrozen).
    int Freeze();
};

// A new buffer of size bytes in the first empty slot: its index, or -1 without memory.
int VertexBuffer_Create(std::uint32_t size);
VertexBuffer* VertexBuffer_Get(int index);
void VertexBuffer_Delete(int index);
// Live records, and the highest live index (or -1).
int VertexBuffer_CountLive(int* highest);
// The table's allocated slots (the resource counts report them).
int VertexBuffer_SlotCount();
// Draws count vertices (negative: all) from the first vertex with a primitive type and a texture
// value (a texture id, -1 for none, or a page entry).
void VertexBuffer_Submit(int index, int primitive, std::int64_t texture, int first, int count);
// Releases every frozen buffer's GL object (graphics shutdown); the records stay.
void VertexBuffer_ReleaseAllNative();
void GR_D3D_ReleaseVertexBuffer(GR_D3D_VertexBuffer* native);
// Deletes every record (tests, a new runner).
void VertexBuffer_FreeAll();

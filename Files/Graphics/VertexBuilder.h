// The vertex builder: one CPU batch that callers reserve vertices in, flushed as one draw when the
// texture, primitive, format or render state changes, copied into a ring of GL vertex buffers that
// are reused frame after frame without waiting on the GPU.
#pragma once

#include <cstdint>

struct NativeTexture;

// Primitive types.
enum PrimitiveType : int {
    kPrimPointList = 1,
    kPrimLineList = 2,
    kPrimLineStrip = 3,
    kPrimTriangleList = 4,
    kPrimTriangleStrip = 5,
    kPrimTriangleFan = 6,
};

struct GR_D3D_VertexBuffer {
    GR_D3D_VertexBuffer* next = nullptr;
    std::uint32_t usage = 2; // dynamic
    unsigned glBuffer = 0;
    std::uint32_t format = 0;
    std::int32_t stride = 0;
    std::int32_t cursor = 0;
    std::int32_t size = 0;
    std::uint64_t lastFrame = 0;
};

struct VertexBuilderStats {
    std::int64_t reservations = 0;
    std::int64_t batches = 0;
    std::int64_t verticesThisFrame = 0;
    std::int64_t largestFrameVertices = 0;
    std::int64_t largestBatch = 0;
    std::int64_t ringBuffers = 0;
    std::int64_t largestSearch = 0;
    std::int64_t batchGrowths = 0;
};
extern VertexBuilderStats g_VertexBuilderStats;

void* VertexBuilder_AllocVertices(int primitive, NativeTexture* texture, std::uint32_t format, int n);
// Room for `quads` quads of a triangle list, six vertices each as corners 0, 1, 2, 2, 3, 0: the
// same vertices as any triangle list, which the device may draw from their four corners.
void* VertexBuilder_AllocQuads(NativeTexture* texture, std::uint32_t format, int quads);
// How many quads VertexBuilder_AllocQuads takes into the pending batch without drawing it first
// (0 when the texture, format or render states ask for a new batch).
int VertexBuilder_QuadRoom(NativeTexture* texture, std::uint32_t format);
void VertexBuilder_Unreserve(int n);
void VertexBuilder_Flush();
int VertexBuilder_MaxBatchVertices();
int VertexBuilder_MaxBatchBytes();
void GR_D3D_DrawVertexBuffer(int primitive, int count, int byteOffset, std::uint32_t format, NativeTexture* texture,
                             GR_D3D_VertexBuffer* buffer);
void VertexBuilder_BeginFrame();
void VertexBuilder_EndFrame();
// The frame since VertexBuilder_BeginFrame was dropped by the frame recorder: none of its draws
// reached the driver, so none of them holds the ring's buffers.
void VertexBuilder_FrameDropped();
void VertexBuilder_CreateDeviceObjects();
void VertexBuilder_ReleaseDeviceObjects();
void VertexBuilder_Shutdown();
// The stride of a format identifier (a script format's, or the built-in stride itself; 1 for an
// unknown script format, with its console line).
int VertexBuilder_ResolveStride(std::uint32_t format);
// A texture that is freed or unbound stops being the batch's texture.
void VertexBuilder_DropTexture(NativeTexture* texture);
// The capacity of the CPU batch in bytes, and the number of ring buffers.
int VertexBuilder_BatchCapacity();
int VertexBuilder_RingBufferCount();
std::uint64_t VertexBuilder_FrameNumber();

#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/VertexBuilderEnds.h"

#include "Files/Debug/DebugOverlay.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Shader/Shader_Records.h"
#include "Platform/MemoryManager.h"

#include <cstring>

VertexBuilderStats g_VertexBuilderStats;
std::int64_t g_BatchEnds[kBatchEndReasons] = {};

namespace {
constexpr int kMaxBatchVertices = 16384;
constexpr int kRingBytes = 0x90000;
// Once a frame's draws since the last hand-over reach this many vertices they go to the driver
// at once: a driver that rasterizes on other threads (Mesa's software one bins a frame's triangles
// and rasterizes them only when handed over) then works on them while the rest of the frame is
// drawn, instead of everything waiting for the end of the frame. A large frame of particles or
// tiles is drawn in a few such parts; an ordinary frame of a few thousand vertices in one. Each
// part costs the rasterizer threads a pass over the whole target, so the parts are a few full
// batches each rather than one.
constexpr int kSubmitVertices = 4 * kMaxBatchVertices;
// The first parts of a frame whose hand-overs reach the driver at once (not held by the frame
// recorder to the frame's end) are a batch each, so that the rasterizer threads start after the
// first full batch rather than the fourth: a frame of a few batches (10,000 particles) is then
// rasterized while the rest of it is drawn, not after, and a larger one starts sooner.
constexpr int kEarlySubmitVertices = kMaxBatchVertices / 2;
constexpr int kEarlySubmits = 3;

struct Batch {
    int primitive = -1;
    NativeTexture* texture = nullptr;
    std::uint32_t format = 0;
    int stride = 0;
    std::uint8_t* data = nullptr;
    int capacityBytes = 0;
    int capacityVertices = 0;
    int reserved = 0;
    bool stripOrFan = true;
    bool quads = false; // every reservation since the batch began was of whole quads
} s_batch;

GR_D3D_VertexBuffer* s_ringHead = nullptr;
GR_D3D_VertexBuffer* s_ringCurrent = nullptr;
std::uint64_t s_vbFrame = 1;
int s_unsubmitted = 0; // vertices drawn since the last hand-over to the driver
int s_submits = 0;     // hand-overs in the frame

int NextPowerOfTwo(int v) {
    int p = 1;
    while (p < v) p <<= 1;
    return p;
}

GR_D3D_VertexBuffer* RingBuffer_Find(int bytes, int stride, int* probes) {
    *probes = 0;
    if (s_ringCurrent) {
        ++*probes;
        const int aligned = (s_ringCurrent->cursor + stride - 1) / stride * stride;
        if (aligned + bytes <= s_ringCurrent->size) {
            s_ringCurrent->cursor = aligned;
            return s_ringCurrent;
        }
        GR_D3D_VertexBuffer* start = s_ringCurrent;
        GR_D3D_VertexBuffer* r = start->next ? start->next : s_ringHead;
        while (r != start) {
            ++*probes;
            if (r->size >= bytes && r->lastFrame + 1 <= s_vbFrame) {
                r->cursor = 0;
                return r;
            }
            r = r->next ? r->next : s_ringHead;
        }
    }
    // None free: a new one, a whole number of vertices of at least the standard size.
    const int want = bytes > kRingBytes ? bytes : kRingBytes;
    auto* r = new GR_D3D_VertexBuffer;
    r->size = (want / stride) * stride;
    r->stride = stride;
    r->glBuffer = GLDraw_CreateBuffer(r->size);
    if (!s_ringHead) {
        s_ringHead = r;
    } else {
        GR_D3D_VertexBuffer* tail = s_ringHead;
        while (tail->next) tail = tail->next;
        tail->next = r;
    }
    ++g_VertexBuilderStats.ringBuffers;
    return r;
}

void Batch_Draw() {
    Batch& b = s_batch;
    int count = b.reserved;
    int primitive = b.primitive;
    if (count > g_VertexBuilderStats.largestBatch) g_VertexBuilderStats.largestBatch = count;
    const bool fan = primitive == kPrimTriangleFan;
    if (fan) {
        count = count >= 3 ? 3 * (count - 2) : 0;
        primitive = kPrimTriangleList;
    }
    const int stride = b.stride > 0 ? b.stride : 1;
    // A batch of whole quads goes to the device as their four corners each, drawn indexed.
    const bool quads = b.quads && primitive == kPrimTriangleList && !fan && count % 6 == 0;
    if (count > 0 && GR_DeviceExists()) {
        const int bytes = (quads ? count / 6 * 4 : count) * stride;
        int probes = 0;
        GR_D3D_VertexBuffer* ring = RingBuffer_Find(bytes, stride, &probes);
        if (probes > g_VertexBuilderStats.largestSearch) g_VertexBuilderStats.largestSearch = probes;
        s_ringCurrent = ring;
        ring->format = b.format;
        auto* out = static_cast<std::uint8_t*>(GLDraw_Map(ring->glBuffer, ring->size, ring->cursor, bytes));
        ring->lastFrame = s_vbFrame;
        if (out) {
            if (quads) {
                // Corners 0, 1, 2 and 3 stand at places 0, 1, 2 and 4 of each six.
                const std::uint8_t* in = b.data;
                for (int q = 0; q < count / 6; ++q, in += 6 * stride, out += 4 * stride) {
                    std::memcpy(out, in, std::size_t(stride) * 3);
                    std::memcpy(out + 3 * stride, in + 4 * stride, std::size_t(stride));
                }
            } else if (fan) {
                for (int t = 0; t + 2 < b.reserved; ++t) {
                    std::memcpy(out, b.data, std::size_t(stride));
                    std::memcpy(out + stride, b.data + std::size_t(t + 1) * stride, std::size_t(stride) * 2);
                    out += 3 * stride;
                }
            } else {
                std::memcpy(out, b.data, std::size_t(bytes));
            }
            GLDraw_Unmap(ring->glBuffer);
            const int stage = Shader_BaseTextureStage();
            if (stage >= 0) GR_D3D_SetTexture(stage, b.texture);
            GR_D3D_DrawPrimitives(primitive, count, ring->cursor, b.format, ring, fan ? nullptr : b.data, quads);
            ring->cursor += bytes;
            s_unsubmitted += count;
            if (s_unsubmitted >= kEarlySubmitVertices &&
                (s_unsubmitted >= kSubmitVertices || (s_submits < kEarlySubmits && GLRecorder_HandsOverAsRecorded()))) {
                GLDraw_Submit();
                s_unsubmitted = 0;
                ++s_submits;
            }
            g_VertexBuilderStats.verticesThisFrame += count;
            ++g_VertexBuilderStats.batches;
            DebugOverlay_Count(kDebugOverlayVertexBatches);
        } else {
            // No room from the driver: the batch is dropped.
            GLDraw_Unmap(ring->glBuffer);
        }
    }
    b.reserved = 0;
    b.primitive = -1;
    b.stripOrFan = true;
    b.quads = false;
}
} // namespace

int VertexBuilder_ResolveStride(std::uint32_t format) {
    if (!(format & kVertexFormatScriptBit)) return int(format);
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) {
        g_DebugConsole->Output("Invalid vertex format: 0x%x\n", format);
        return 1;
    }
    return int(f->stride);
}

namespace {
// Whether vertices of this kind may join the pending batch (room allowing): else it is drawn first.
bool Continues(const Batch& b, int primitive, const NativeTexture* texture, std::uint32_t format) {
    return texture == b.texture && primitive == b.primitive && format == b.format &&
           g_RenderStateManager.anyDirty == 0 && !b.stripOrFan;
}
} // namespace

int VertexBuilder_QuadRoom(NativeTexture* texture, std::uint32_t format) {
    const Batch& b = s_batch;
    if (!Continues(b, kPrimTriangleList, texture, format)) return 0;
    return b.capacityVertices > b.reserved ? (b.capacityVertices - b.reserved) / 6 : 0;
}

namespace {
void* Reserve(int primitive, NativeTexture* texture, std::uint32_t format, int n, bool quads);

// Why vertices of this kind do not join the pending batch (the first reason that holds).
BatchEndReason EndReason(const Batch& b, int primitive, const NativeTexture* texture, std::uint32_t format) {
    if (b.stripOrFan) return kBatchEndStrip;
    if (g_RenderStateManager.anyDirty != 0) return kBatchEndState;
    if (format != b.format) return kBatchEndFormat;
    if (primitive != b.primitive) return kBatchEndPrimitive;
    if (texture != b.texture) return kBatchEndTexture;
    return kBatchEndFull;
}

void DrawPending() {
    if (s_batch.primitive != -1) Batch_Draw();
    g_RenderStateManager.Flush();
}
} // namespace

void* VertexBuilder_AllocVertices(int primitive, NativeTexture* texture, std::uint32_t format, int n) {
    return Reserve(primitive, texture, format, n, false);
}

void* VertexBuilder_AllocQuads(NativeTexture* texture, std::uint32_t format, int quads) {
    return Reserve(kPrimTriangleList, texture, format, quads > 0 ? 6 * quads : 0, true);
}

namespace {
void* Reserve(int primitive, NativeTexture* texture, std::uint32_t format, int n, bool quads) {
    Batch& b = s_batch;
    ++g_VertexBuilderStats.reservations;
    DebugOverlay_Count(kDebugOverlayReservations);
    if (n < 0) n = 0;
    const bool flush = !Continues(b, primitive, texture, format) || b.reserved + n > b.capacityVertices;
    int needed;
    if (flush) {
        const int before = b.reserved;
        const bool overflowed = before + n > b.capacityVertices;
        if (b.primitive != -1) ++g_BatchEnds[EndReason(b, primitive, texture, format)];
        DrawPending();
        b.primitive = primitive;
        b.texture = texture;
        if (format != b.format || b.stride == 0) {
            b.format = format;
            b.stride = VertexBuilder_ResolveStride(format);
        }
        b.stripOrFan = primitive == kPrimLineStrip || primitive == kPrimTriangleStrip || primitive == kPrimTriangleFan;
        int base = overflowed ? before : 0;
        if (base + n > kMaxBatchVertices) base = 0;
        needed = b.stride * (base + n);
    } else {
        needed = b.stride * (b.reserved + n);
    }
    if (needed > b.capacityBytes) {
        const int bytes = NextPowerOfTwo(needed);
        auto* grown =
            static_cast<std::uint8_t*>(MemoryManager_Realloc(b.data, std::uint64_t(bytes), __FILE__, __LINE__, false));
        if (!grown) return nullptr; // refused (reported): the caller draws nothing
        b.data = grown;
        b.capacityBytes = bytes;
        // The room in vertices is that of the stride it grew for, until it grows again.
        b.capacityVertices = b.stride > 0 ? b.capacityBytes / b.stride : 0;
        ++g_VertexBuilderStats.batchGrowths;
    }
    b.quads = (flush || b.reserved == 0 ? true : b.quads) && quads;
    void* at = b.data + std::size_t(b.stride) * std::size_t(b.reserved);
    b.reserved += n;
    return at;
}
} // namespace

void VertexBuilder_Unreserve(int n) {
    s_batch.reserved = n > s_batch.reserved ? 0 : s_batch.reserved - n;
}

int VertexBuilder_MaxBatchVertices() {
    return kMaxBatchVertices;
}
int VertexBuilder_MaxBatchBytes() {
    return kRingBytes;
}

void VertexBuilder_Flush() {
    if (s_batch.primitive != -1) ++g_BatchEnds[kBatchEndFlush];
    DrawPending();
}

void GR_D3D_DrawVertexBuffer(int primitive, int count, int byteOffset, std::uint32_t format, NativeTexture* texture,
                             GR_D3D_VertexBuffer* buffer) {
    if (!buffer) return;
    VertexBuilder_Flush();
    const int stage = Shader_BaseTextureStage();
    if (stage >= 0) GR_D3D_SetTexture(stage, texture);
    GR_D3D_DrawPrimitives(primitive, count, byteOffset, format, buffer);
    ++g_VertexBuilderStats.batches;
    DebugOverlay_Count(kDebugOverlayVertexBatches);
}

void VertexBuilder_EndFrame() {
    ++s_vbFrame;
    s_batch.primitive = -1;
    s_batch.reserved = 0;
    if (g_VertexBuilderStats.verticesThisFrame > g_VertexBuilderStats.largestFrameVertices)
        g_VertexBuilderStats.largestFrameVertices = g_VertexBuilderStats.verticesThisFrame;
    g_VertexBuilderStats.verticesThisFrame = 0;
}

void VertexBuilder_BeginFrame() {
    // Each frame starts at the head of the ring (orphaned there by its first map while the driver
    // may still read it), whatever was drawn between frames, so that a frame that draws what the
    // one before drew hands the GL the very same calls.
    if (s_ringHead) {
        s_ringCurrent = s_ringHead;
        s_ringHead->cursor = 0;
    }
    // What was drawn since the last frame ended (the copy of the frame texture to the window
    // above all) carries this frame's number, but has gone to the GL already: the buffer it took
    // is as free for this frame as the others. Held back, a frame that fills more than the head
    // would take another buffer than the frame before, and the two would alternate for good.
    for (GR_D3D_VertexBuffer* r = s_ringHead; r; r = r->next)
        if (r->lastFrame >= s_vbFrame) r->lastFrame = s_vbFrame - 1;
    // After the draws so far from the ring: once they are done its buffers are rewritten in place.
    GLDraw_FenceRing();
    GLDraw_MarkRingReads();
    s_unsubmitted = 0;
    s_submits = 0;
}

void VertexBuilder_FrameDropped() {
    // An idle program's frames are dropped one after the other: without this each would still
    // place a fence and wait on it at its first map, a flush of the driver for draws that never
    // reached it.
    GLDraw_ForgetRingReadsSinceMark();
}

void VertexBuilder_CreateDeviceObjects() {
    VertexBuilder_ReleaseDeviceObjects();
    GLDraw_CreateBuiltins();
}

void VertexBuilder_ReleaseDeviceObjects() {
    for (GR_D3D_VertexBuffer* r = s_ringHead; r;) {
        GR_D3D_VertexBuffer* next = r->next;
        GLDraw_DeleteBuffer(r->glBuffer);
        delete r;
        r = next;
    }
    s_ringHead = s_ringCurrent = nullptr;
    g_VertexBuilderStats.ringBuffers = 0;
    GLDraw_ReleaseBuiltins();
}

void VertexBuilder_Shutdown() {
    // The CPU batch goes with the program: nothing on the device refers to it.
    if (s_batch.data) MemoryManager_Free(s_batch.data);
    s_batch = Batch{};
}

void VertexBuilder_DropTexture(NativeTexture* texture) {
    if (texture && s_batch.texture == texture) {
        // The vertices reserved for it are drawn first, while it still exists.
        VertexBuilder_Flush();
        s_batch.texture = nullptr;
    }
}

int VertexBuilder_BatchCapacity() {
    return s_batch.capacityBytes;
}

int VertexBuilder_RingBufferCount() {
    int n = 0;
    for (GR_D3D_VertexBuffer* r = s_ringHead; r; r = r->next) ++n;
    return n;
}

std::uint64_t VertexBuilder_FrameNumber() {
    return s_vbFrame;
}

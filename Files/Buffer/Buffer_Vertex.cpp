/*
 * Keeps script-made vertex buffers in a table of pointers and turns each submit into draw calls.
 * An index is a slot of that table, which doubles when full and reuses slots emptied by a delete,
 * so an index held after its delete may come to name another buffer. A submit checks buffer, range
 * and texture, then either draws a frozen buffer from its own GL buffer or copies CPU bytes into
 * the vertex builder's batch, in pieces when there are too many. Freezing trades the CPU bytes for
 * the GL buffer and needs a graphics device and a format with a stride.
 */
#include "Files/Buffer/Buffer_Vertex.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/VertexFormat.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Shader.h"
#include "Files/Shader/Shader_Records.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace {
// A null entry is a free slot, and s_slots counts the allocated entries, not the live buffers.
VertexBuffer** s_table = nullptr;
int s_slots = 0;

// Byte limit for one copy into the batch: at a stride of 24 it allows 589824 / 24 = 24576
// vertices.
constexpr int kChunkBytes = 0x90000;

int StrideOf(std::uint32_t format) {
    const VertexFormat* f = VertexFormat_Find(format);
    return f ? int(f->stride) : 0;
}

// The native texture a submit draws with; false when the value names no texture that is ready.
bool SubmitTexture(std::int64_t value, NativeTexture** out) {
    *out = nullptr;
    if (value == -1) return true;
    if (value >= 0 && value < GR_Texture_SlotCount()) {
        if (!GR_Texture_Prepare(int(value), false, false, false, true)) return false;
        const TextureRecord* r = GR_Texture_GetForDraw(int(value), false, false, false, true);
        *out = r ? r->native : nullptr;
        return r != nullptr;
    }
    const TexturePageEntry* e = GR_Texture_EntryFromValue(value);
    if (!e) return false;
    // The cast to unsigned 16 bits keeps the id between 0 and 65535, so it cannot turn negative.
    const int id = std::uint16_t(e->texture);
    if (!GR_Texture_Prepare(id, false, false, false, true)) return false;
    const TextureRecord* r = GR_Texture_GetForDraw(id, false, false, false, true);
    *out = r ? r->native : nullptr;
    return r != nullptr;
}

// A user shader with device objects draws the vertices; without one the built-in pairs do, and
// they need a position and a colour in the format (any other layout would be read past its
// vertices).
bool BuiltinPairsCanDraw(const VertexFormat& f) {
    const CShader* s = Shader_GetApplied();
    if (s && GR_D3D_GetNativeShader(s->nativeIndex)) return true;
    if (VertexFormat_HasPositionAndColour(f.usageMask)) return true;
    Error_Report("vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need "
                 "position and colour)");
    return false;
}

// Reserves n vertices in the batch and copies them from the CPU bytes.
void CopyIntoBatch(const VertexBuffer& b, int primitive, NativeTexture* texture, int stride, int first, int n) {
    void* at = VertexBuilder_AllocVertices(primitive, texture, b.finalFormat, n);
    if (!at) return; // the batch was refused its room (reported)
    std::memcpy(at, b.data + std::size_t(first) * std::size_t(stride), std::size_t(n) * std::size_t(stride));
}
} // namespace

bool VertexBuffer::Reserve(std::uint32_t newCapacity) {
    if (newCapacity == 0) {
        if (data) Mem_Free(data);
        data = nullptr;
        capacity = 0;
        return true;
    }
    // The reallocation works on a local copy of the pointer, so after a failure data and capacity
    // still describe the old block. Added bytes are zeroed: growing from 256 to 400 clears bytes
    // 256 to 399, so a later copy that starts past the old end leaves zeros in the gap.
    void* block = data;
    if (!MemoryManager_ReallocInPlace(&block, newCapacity, __FILE__, __LINE__)) return false;
    if (newCapacity > capacity) std::memset(static_cast<std::uint8_t*>(block) + capacity, 0, newCapacity - capacity);
    data = static_cast<std::uint8_t*>(block);
    capacity = newCapacity;
    return true;
}

bool VertexBuffer::FillFromBuffer(IBuffer* buffer, std::uint32_t format, int start, int count) {
    const int stride = StrideOf(format);
    if (!buffer || stride <= 0) return false;
    std::uint32_t filled = 0;
    // This case takes the used bytes as they are. A trailing part of a vertex is kept but not
    // counted: 100 bytes at stride 24 give 4 vertices.
    if (start == 0 && count < 0) {
        const int used = buffer->UsedSize();
        if (!Reserve(std::uint32_t(used))) return false;
        if (used > 0) std::memcpy(data, buffer->Data(), std::size_t(used));
        filled = std::uint32_t(used);
        vertexCount = used / stride;
    } else {
        // The product is formed in 64 bits and limited, so the narrower casts below cannot
        // overflow. A negative count with a nonzero start means zero vertices, and Reserve(0) then
        // frees the block.
        const std::int64_t bytes = std::int64_t(stride) * std::max(count, 0);
        if (bytes > 0x40000000 || !Reserve(std::uint32_t(bytes))) return false;
        // Reserve clears only the bytes it adds, so the whole block is cleared here for vertices
        // the source cannot fill. Five vertices at stride 24 from offset 10 of a 100-byte source
        // that does not wrap copy 90 of 120 bytes; the rest stay zero and vertexCount is still 5.
        if (bytes > 0) std::memset(data, 0, std::size_t(bytes));
        const int size = buffer->Size();
        const bool wraps = buffer->Kind() == buffer_wrap;
        if (bytes > 0 && size > 0 && (wraps || start < size)) {
            const int from = wraps ? start : std::clamp(start, 0, size - 1);
            const std::int64_t available = wraps ? bytes : size - from;
            filled = std::uint32_t(std::min(bytes, available));
            Surface_CopyFromBuffer(data, int(bytes), buffer->Data(), size, from, int(filled), 0, false, wraps);
        }
        vertexCount = std::max(count, 0);
    }
    length = filled;
    writtenBits = 0;
    elementCounter = 0;
    writingFormat = kVertexBufferNoFormat;
    writingStride = 0;
    // Setting the final format directly lets the buffer be submitted without vertex_begin and
    // vertex_end.
    finalFormat = format;
    elementsPerVertex = std::uint32_t(VertexFormat_Find(format)->count);
    return true;
}

int VertexBuffer::Freeze() {
    const int stride = StrideOf(finalFormat);
    if (stride <= 0 || !GR_DeviceExists()) return -1;
    const std::uint32_t size = std::uint32_t(vertexCount) * std::uint32_t(stride);
    // Every byte the draws can read is uploaded: the CPU bytes are zero past what was written.
    const std::uint32_t bytes = data ? std::min(capacity, size) : 0;
    const unsigned gl = GLDraw_CreateStaticBuffer(int(size), data, int(bytes));
    if (!gl) return -1;
    native = new GR_D3D_VertexBuffer;
    native->usage = 0; // GPU only
    native->glBuffer = gl;
    native->format = finalFormat;
    native->stride = stride;
    native->size = vertexCount * stride;
    frozen = true;
    // The CPU bytes go only after the upload has succeeded, so each failure above leaves an
    // unfrozen buffer with its bytes intact.
    if (data) Mem_Free(data);
    data = nullptr;
    return 0;
}

int VertexBuffer_Create(std::uint32_t size) {
    if (s_slots > 0 && !s_table) g_DebugConsole->Output("g_VertexBufferCount set without g_VertexBuffers\n");
    if (size > 0x40000000u) return -1;
    auto* b = new VertexBuffer;
    if (size > 0 && !b->Reserve(size)) {
        delete b;
        return -1;
    }
    int index = -1;
    for (int i = 0; i < s_slots && s_table; ++i)
        if (!s_table[i]) {
            index = i;
            break;
        }
    if (index < 0) {
        const int grown = s_slots == 0 ? 32 : s_slots * 2;
        auto** table = static_cast<VertexBuffer**>(Mem_Realloc(s_table, sizeof(VertexBuffer*) * std::size_t(grown)));
        if (!table) {
            delete b;
            return -1;
        }
        // New entries must be null before a later create searches them. When 32 slots are full the
        // table grows to 64 and the new buffer takes index 32.
        for (int i = s_slots; i < grown; ++i) table[i] = nullptr;
        index = s_slots;
        s_table = table;
        s_slots = grown;
    }
    s_table[index] = b;
    return index;
}

VertexBuffer* VertexBuffer_Get(int index) {
    return (index >= 0 && index < s_slots && s_table) ? s_table[index] : nullptr;
}

void VertexBuffer_Delete(int index) {
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return;
    if (b->data) Mem_Free(b->data);
    // The release tolerates null, so a buffer that was never frozen takes the same path.
    GR_D3D_ReleaseVertexBuffer(b->native);
    delete b->native;
    delete b;
    s_table[index] = nullptr;
}

int VertexBuffer_CountLive(int* highest) {
    int live = 0;
    *highest = -1;
    for (int i = 0; i < s_slots; ++i)
        if (s_table[i]) {
            ++live;
            *highest = i;
        }
    return live;
}

int VertexBuffer_SlotCount() {
    return s_slots;
}

void VertexBuffer_Submit(int index, int primitive, std::int64_t texture, int first, int count) {
    // 1. The buffer.
    VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) {
        Error_Report("Vertex Submit being passed an invalid buffer index");
        return;
    }
    // 2. How many vertices.
    if (primitive < kPrimPointList || primitive > kPrimTriangleFan || first < 0) return;
    // A negative count means all that is left, and a larger one is cut: with 10 vertices, first 6
    // and count 8 draw 4. A first at or past the end draws nothing.
    const int available = b->vertexCount - first;
    const int n = count < 0 ? available : std::min(count, available);
    if (n <= 0) return;
    // 3. The texture.
    NativeTexture* native = nullptr;
    if (!SubmitTexture(texture, &native)) {
        Error_Report("vertex_submit: trying to use a texture that does not exist");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(b->finalFormat);
    // 4. A frozen buffer draws from its own GL buffer (fans have no frozen form).
    if (b->frozen) {
        if (primitive == kPrimTriangleFan) return;
        if (!f) {
            Error_Report("vertex_submit: vertex format invalid");
            return;
        }
        if (!BuiltinPairsCanDraw(*f)) return;
        // The GL buffer is made again from the CPU bytes when they are still there.
        if (!b->native && (!b->data || b->Freeze() != 0)) return;
        GR_D3D_DrawVertexBuffer(primitive, n, first * int(f->stride), b->finalFormat, native, b->native);
        return;
    }
    // 5. Otherwise the vertices are copied into the batch.
    if (!f) {
        Error_Report("vertex_submit: vertex format invalid");
        return;
    }
    if (!BuiltinPairsCanDraw(*f)) return;
    const int stride = int(f->stride);
    // Never past the CPU bytes, whatever the count says.
    const int written = b->data ? int(b->capacity / std::uint32_t(stride)) : 0;
    const int drawn = std::min(n, written - first);
    if (drawn <= 0) return;
    const int maxBatch = VertexBuilder_MaxBatchVertices();
    if (std::int64_t(drawn) * stride < kChunkBytes && drawn < maxBatch) {
        CopyIntoBatch(*b, primitive, native, stride, first, drawn);
        return;
    }
    int perPrimitive = 0;
    if (primitive == kPrimPointList)
        perPrimitive = 1;
    else if (primitive == kPrimLineList)
        perPrimitive = 2;
    else if (primitive == kPrimTriangleList)
        perPrimitive = 3;
    // Strips and fans share vertices between neighbouring primitives, so cutting one at a piece
    // border would lose the joining primitives. An oversized one gets the console message and is
    // not drawn.
    if (perPrimitive == 0) {
        g_DebugConsole->Output("vertex_submit()::size exceeds maximum allowable size\n");
        return;
    }
    int chunk = std::min(maxBatch, kChunkBytes / stride);
    // Each piece must end on a whole primitive. At stride 20 the byte limit gives 29491 vertices,
    // which a triangle list lowers to 29490 if the batch takes that many.
    chunk -= chunk % perPrimitive;
    if (chunk <= 0) return;
    for (int at = 0; at < drawn; at += chunk)
        CopyIntoBatch(*b, primitive, native, stride, first + at, std::min(chunk, drawn - at));
}

void GR_D3D_ReleaseVertexBuffer(GR_D3D_VertexBuffer* native) {
    if (native && native->glBuffer) {
        GLDraw_DeleteBuffer(native->glBuffer);
        native->glBuffer = 0;
    }
}

// The frozen flag stays set, while native becomes null so that no later submit or delete touches
// the released GL buffer.
void VertexBuffer_ReleaseAllNative() {
    for (int i = 0; i < s_slots; ++i)
        if (s_table[i] && s_table[i]->native) {
            GR_D3D_ReleaseVertexBuffer(s_table[i]->native);
            delete s_table[i]->native;
            s_table[i]->native = nullptr;
        }
}

void VertexBuffer_FreeAll() {
    // Empty slots are skipped by the delete itself. Resetting the count together with the pointer
    // makes the next create start again from 32 slots.
    for (int i = 0; i < s_slots; ++i) VertexBuffer_Delete(i);
    Mem_Free(s_table);
    s_table = nullptr;
    s_slots = 0;
}

/*
 * Keeps the table that maps buffer indices to IBuffer objects and implements the script functions
 * that work on them. A script call arrives as RValue arguments; the built-in turns one of them
 * into an index, fetches the object through Buffer_Get, calls its methods and leaves the outcome
 * in result. The table and its slot count are shared by all of this, and slots are claimed, filled
 * and cleared under g_BufferAllocMutex. Creation takes two steps: Buffer_AllocateIndex claims a
 * slot, then the finished object is stored in it. Buffers_RegisterFunctions makes the mutex if
 * needed, so it belongs before the first creation.
 */
#include "Files/Buffer/Buffer_Manager.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Run/Run_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

Mutex g_BufferAllocMutex;
BufferVertexHooks g_BufferVertexHooks;

namespace {
// Null until the first slot is claimed. A slot is null when free, the placeholder while claimed,
// or a buffer that the table owns and deletes. Growing may move the table, so keep indices and not
// pointers into it.
IBuffer** s_bufferTable = nullptr;
int s_bufferSlots = 0;
// Marks a slot taken while its buffer is being made.
IBuffer* const kBufferPlaceholder = reinterpret_cast<IBuffer*>(std::uintptr_t(1));

// Unlocks when the scope ends, which covers the early returns in functions such as F_BufferDelete
// and Buffer_Free.
struct BufferAllocLock {
    BufferAllocLock() { Mutex_Lock(&g_BufferAllocMutex); }
    ~BufferAllocLock() { Mutex_Unlock(&g_BufferAllocMutex); }
};

// Every kind except buffer_fast shares Buffer_Standard. The kind is passed on to the object, and
// code here later asks Kind() to tell grow and wrap buffers apart.
IBuffer* Buffer_NewOfKind(int size, int kind, int alignment) {
    if (kind == buffer_fast) return new Buffer_Fast(size, kind, alignment);
    return new Buffer_Standard(size, kind, alignment);
}

// Releasing first matters because callers often set the result twice: the reference with index -1
// up front, then the real index on success.
void Buffer_SetRef(RValue& result, int index) {
    result.Release();
    result.InitRef(REFTYPE_BUFFER, index);
}

// The buffer named by argument i: the reference getter reports indices outside the table, the
// "Illegal Buffer Index" message an empty slot inside it. Null after a report.
IBuffer* Buffer_Arg(RValue* args, int i, const char* illegalFormat = "Illegal Buffer Index %d") {
    const int index = Arg_GetRefIndex(args, i, REFTYPE_BUFFER, s_bufferSlots, nullptr, false, false);
    if (index < 0 || index >= s_bufferSlots) return nullptr;
    IBuffer* b = Buffer_Get(index);
    // A null format keeps an empty slot silent. The text may also lack a %d, as in
    // buffer_compress, and the index then goes unused.
    if (!b && illegalFormat) Error_Report(illegalFormat, index);
    return b;
}

// The silent reading of buffer_exists and its kin: the argument kinds that may name a buffer.
IBuffer* Buffer_ArgSilent(RValue* args, int i) {
    switch (args[i].Kind()) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF:
            break;
        default:
            return nullptr;
    }
    // A reference holds its type in the upper 32 bits and its index in the lower ones. Without
    // this test a surface reference with index 3 would be taken for buffer 3.
    if (args[i].Kind() == VALUE_REF && static_cast<std::uint32_t>(args[i].v64 >> 32) != REFTYPE_BUFFER) return nullptr;
    const int index = Arg_GetRefIndex(args, i, REFTYPE_BUFFER, s_bufferSlots, nullptr, true, true);
    return Buffer_Get(index);
}

// Takes the low 32 bits of a reference without looking at its type, and converts other values as
// numbers. It does no range check, so the result has to go through Buffer_Get before it is used on
// the table.
int Buffer_ArgIndex(RValue* args, int i) {
    return static_cast<int>(
        static_cast<std::int32_t>(args[i].Kind() == VALUE_REF ? args[i].v64 : Arg_GetInt32(args, i)));
}

// ---- Built-ins

void F_BufferCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int size = Arg_GetInt32(args, 0);
    const int kind = Arg_GetInt32(args, 1);
    const int alignment = Arg_GetInt32(args, 2);
    // A bad size or alignment gives the number -1; an unknown kind the reference with index -1.
    result.InitNumber(-1);
    if (size < 0) {
        Error_Report("buffer_create: Illegal size %d", size);
        return;
    }
    // Any whole number from 1 to 1024 passes here, not only powers of two: 3 is accepted, 0 and
    // 1025 are refused.
    if (alignment < 1 || alignment > 1024) {
        Error_Report("buffer_create: Illegal alignment size %d", alignment);
        return;
    }
    Buffer_SetRef(result, -1);
    // This range test relies on buffer_fixed and buffer_vbuffer being the lowest and highest kind
    // values, with no gaps between them.
    if (kind < buffer_fixed || kind > buffer_vbuffer) {
        Error_Report("Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, "
                     "buffer_vbuffer");
        return;
    }
    Buffer_SetRef(result, Buffer_Create(size, kind, alignment));
}

void F_BufferDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = Buffer_ArgIndex(args, 0);
    // Held from the lookup until the slot is cleared, so no other holder of the lock sees the slot
    // while it still points to a deleted buffer.
    BufferAllocLock lock;
    IBuffer* b = Buffer_Get(index);
    // Deleting an index that names no buffer is silently ignored, also on a second delete of the
    // same one.
    if (!b) return;
    // A queued asynchronous load counts as a user, since it will write into the buffer when it is
    // delivered.
    if (b->m_userCount > 0) {
        Error_Report("Cannot delete buffer, it's in use by %d others", b->m_userCount);
        return;
    }
    delete b;
    // Frees the index for reuse. Buffer_AllocateIndex takes the lowest free slot, so an old index
    // kept by a script may later name a different buffer.
    s_bufferTable[index] = nullptr;
}

void F_BufferExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(Buffer_ArgSilent(args, 0) != nullptr);
}

void F_BufferGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_ArgSilent(args, 0);
    result.InitNumber(b ? b->Kind() : -1);
}

void F_BufferGetAlignment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_ArgSilent(args, 0);
    result.InitNumber(b ? b->Alignment() : -1);
}

void F_BufferGetSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Set before the lookup so that a reported bad index still returns a number; the other getters
    // below do the same.
    result.InitNumber(-1);
    if (IBuffer* b = Buffer_Arg(args, 0)) result.InitNumber(b->Size());
}

void F_BufferGetUsedSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    if (IBuffer* b = Buffer_Arg(args, 0)) result.InitNumber(b->UsedSize());
}

void F_BufferTell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    if (IBuffer* b = Buffer_Arg(args, 0)) result.InitNumber(b->Position());
}

void F_BufferGetAddress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) result.InitPtr(b->Data());
}

void F_BufferSizeof(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(Buffer_TypeSize(Arg_GetInt32(args, 0)));
}

void F_BufferWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int type = Arg_GetInt32(args, 1);
    // Only undefined is refused here, before Write is called; how the remaining kinds convert to
    // the requested type is left to the buffer.
    if (args[2].Kind() == VALUE_UNDEFINED) {
        Error_Report("%s: argument 3 incorrect type (%s) expecting a Number (ZDGR)", Builtin_CurrentName(),
                     args[2].KindName());
        return;
    }
    result.InitNumber(b->Write(type, args[2]));
}

void F_BufferRead(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int code = b->Read(Arg_GetInt32(args, 1), &result);
    if (code == BUFFER_OK) return;
    // On failure Read leaves its own code in result, and -3 there stands for a read outside the
    // buffer. It has to be looked at before result is released and replaced by 0. Other failures
    // also return 0 but report nothing.
    const bool outside = result.Kind() == VALUE_REAL && result.val == -3;
    result.Release();
    result.InitNumber(0);
    if (outside) Error_Report("Attempting to read from outside the buffer, returning 0");
}

void F_BufferPeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Peek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &result);
}

void F_BufferPoke(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Poke(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), args[3]);
}

void F_BufferSeek(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(-1);
    if (IBuffer* b = Buffer_Arg(args, 0)) result.InitNumber(b->Seek(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

void F_BufferFill(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // The script passes offset, type, value, size, while Fill wants the size second, hence the
    // order 1, 4, 2, 3.
    if (IBuffer* b = Buffer_Arg(args, 0))
        b->Fill(Arg_GetInt32(args, 1), Arg_GetInt32(args, 4), Arg_GetInt32(args, 2), args[3], -1, true);
}

void F_BufferResize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Resize(Arg_GetInt32(args, 1));
}

void F_BufferSetUsedSize(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int size = Arg_GetInt32(args, 1);
    if (size < 0) {
        Error_Report("Illegal size passed to buffer_set_used_size %d", size);
        return;
    }
    // Can raise the used size but not lower it, and stops at the capacity. With 10 used of 32
    // bytes, a request for 4 keeps 10, 20 gives 20 and 50 gives 32.
    b->SetUsedSize(std::min(std::max(b->UsedSize(), size), b->Size()));
}

void F_BufferCopy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    IBuffer* source = Buffer_Arg(args, 0, "Illegal Source Buffer Index %d");
    // The source is resolved and reported before the destination, so with two bad indices only the
    // source is named.
    if (!source) return;
    IBuffer* dest = Buffer_Arg(args, 3, "Illegal Destination Buffer Index %d");
    if (!dest) return;
    if (source == dest) {
        Error_Report("Source and Destination buffers can't be the same");
        return;
    }
    source->Copy(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), dest, Arg_GetInt32(args, 4), true);
}

void F_BufferCopyStride(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    // 1. Plain table indices.
    const int si = Arg_GetInt32(args, 0);
    IBuffer* source = Buffer_Get(si);
    if (!source) {
        Error_Report("Illegal Source Buffer Index %d", si);
        return;
    }
    const int di = Arg_GetInt32(args, 5);
    IBuffer* dest = Buffer_Get(di);
    if (!dest) {
        Error_Report("Illegal Destination Buffer Index %d", di);
        return;
    }
    // The sums are done in 64 bits because block number times stride can exceed 32 bits; a product
    // of two 32-bit values still fits.
    std::int64_t so = Arg_GetInt32(args, 1), size = Arg_GetInt32(args, 2), sstride = Arg_GetInt32(args, 3);
    std::int64_t count = Arg_GetInt32(args, 4), dO = Arg_GetInt32(args, 6), dstride = Arg_GetInt32(args, 7);
    // A negative offset counts back from the end: in a 10-byte buffer -3 becomes 7 and -13 also
    // becomes 7. The outer remainder turns an exact multiple such as -10 into 0 instead of 10.
    // Size 0 is excluded because it would divide by zero.
    if (source->Size() > 0 && so < 0) so = (source->Size() + so % source->Size()) % source->Size();
    if (dest->Size() > 0 && dO < 0) dO = (dest->Size() + dO % dest->Size()) % dest->Size();
    if (size < 0) {
        Error_Report("Size cannot be a negative number");
        return;
    }
    if (count < 0) {
        Error_Report("Count cannot be a negative number");
        return;
    }
    if (source == dest) {
        Error_Report("Source and Destination buffers can't be the same");
        return;
    }
    if (size == 0 || count == 0 || source->Size() == 0 || dest->Size() == 0) return;
    // 2. A grow destination is made big enough.
    if (dest->Kind() == buffer_grow) {
        // The end of the furthest block. Offset 4, three blocks of 2 bytes and stride 8 need 4 + 2
        // * 8 + 2 = 22 bytes. With a negative stride the first block lies furthest, which is why
        // the maximum is taken.
        const std::int64_t need = std::max(dO, dO + (count - 1) * dstride) + size;
        // Buffer sizes are int, so a larger need skips the resize and the loop below stops at the
        // present end.
        if (need > dest->Size() && need <= 0x7FFFFFFF) dest->Resize(static_cast<int>(need));
    }
    // 3. Blocks byte by byte, wrapping or stopping at the ends.
    const bool sWrap = source->Kind() == buffer_wrap, dWrap = dest->Kind() == buffer_wrap;
    for (std::int64_t i = 0; i < count; ++i) {
        for (std::int64_t j = 0; j < size; ++j) {
            std::int64_t s = so + i * sstride + j, d = dO + i * dstride + j;
            if (s < 0 || s >= source->Size()) {
                // Ends the whole copy, not just this block. The bytes copied so far stay in the
                // destination.
                if (!sWrap) return;
                // In C++ the remainder of a negative number is negative, so the size is added
                // before the second remainder: with size 10, -3 becomes 7 and 23 becomes 3.
                s = ((s % source->Size()) + source->Size()) % source->Size();
            }
            if (d < 0 || d >= dest->Size()) {
                if (!dWrap) return;
                d = ((d % dest->Size()) + dest->Size()) % dest->Size();
            }
            dest->Data()[d] = source->Data()[s];
            // Writing through Data() bypasses the buffer's own bookkeeping, so the used size is
            // raised here. It is never lowered, and bytes that land inside the used part leave it
            // alone.
            if (d + 1 > dest->UsedSize()) dest->SetUsedSize(static_cast<int>(d + 1));
        }
    }
}

void F_BufferMd5(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->MD5(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
void F_BufferSha1(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->SHA1(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
void F_BufferCrc32(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->CRC32(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}
void F_BufferBase64Encode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Base64Encode(&result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

void F_BufferBase64Decode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* text = Arg_GetString(args, 0);
    // Starts as an empty grow buffer because the decoded length is not known yet. If decoding
    // fails the buffer is freed again, and Buffer_Free also accepts the -1 of a failed creation.
    const int index = Buffer_Create(0, buffer_grow, 1);
    IBuffer* b = Buffer_Get(index);
    if (b && b->Base64Decode(text, 0, -1)) {
        Buffer_SetRef(result, index);
        return;
    }
    Buffer_Free(index);
    Buffer_SetRef(result, -1);
}

void F_BufferBase64DecodeExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Base64Decode(Arg_GetString(args, 1), Arg_GetInt32(args, 2), -1);
}

// Turns a block made by Compress or Decompress into a new buffer with the kind and alignment of
// like. A standard buffer takes the block over, so the caller must not free it. A fast buffer uses
// its own storage, so the bytes are copied and the block is freed here, even when no buffer could
// be made.
int Buffer_AdoptMemory(void* memory, int size, const IBuffer& like) {
    if (like.Kind() == buffer_fast) {
        const int index = Buffer_Create(size, buffer_fast, like.Alignment());
        if (IBuffer* b = Buffer_Get(index)) {
            std::memcpy(b->Data(), memory, static_cast<std::size_t>(size));
            b->SetUsedSize(size);
        }
        QF_FREE(memory);
        return index;
    }
    return Buffer_CreateFromMemory(memory, size, true, like.Kind(), like.Alignment());
}

void F_BufferCompress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Buffer_SetRef(result, -1);
    IBuffer* b = Buffer_Arg(args, 0, "Error in buffer_compress(): Illegal Buffer Index");
    if (!b) return;
    int size = 0;
    void* memory = b->Compress(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), &size);
    // A null block means there is no result, and the script keeps the reference with index -1 set
    // above.
    if (memory) Buffer_SetRef(result, Buffer_AdoptMemory(memory, size, *b));
}

void F_BufferDecompress(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Buffer_SetRef(result, -1);
    IBuffer* b = Buffer_Arg(args, 0, "Error in buffer_decompress(): Illegal Buffer Index");
    if (!b) return;
    int size = 0;
    void* memory = b->Decompress(&size);
    if (memory) Buffer_SetRef(result, Buffer_AdoptMemory(memory, size, *b));
}

void F_BufferSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitNumber(0);
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Save(Arg_GetString(args, 1), 0, -1);
}

void F_BufferSaveExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Save(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3));
}

void F_BufferLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Arg_GetString(args, 0);
    const int index = Buffer_Create(0, buffer_grow, 1);
    IBuffer* b = Buffer_Get(index);
    if (b && b->Load(name, 0, -1, 0)) {
        Buffer_SetRef(result, index);
        return;
    }
    Buffer_Free(index);
    g_OutputConsole->Output("ERROR!!! :: Failed to open file: %s for buffer_load()\n", name);
    // Failure gives the plain number -1 here, while buffer_base64_decode answers with a reference
    // whose index is -1.
    result.InitNumber(-1);
}

void F_BufferLoadExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Same call as buffer_load_partial, with the two middle values fixed at 0 and -1; only the
    // last one comes from the script.
    if (IBuffer* b = Buffer_Arg(args, 0)) b->Load(Arg_GetString(args, 1), 0, -1, Arg_GetInt32(args, 2));
}

void F_BufferLoadPartial(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (IBuffer* b = Buffer_Arg(args, 0))
        b->Load(Arg_GetString(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

constexpr std::uint32_t kRefTypeSurface = 0x8000004, kRefTypeVertexBuffer = 0x8000002;

// The describe hook is used only for its yes or no, and the three values it fills in are dropped.
// While no hook is installed, no surface counts as existing.
bool Buffer_SurfaceExists(std::int32_t surface) {
    int w, h, b;
    return g_BufferSurfaceHooks.describe && g_BufferSurfaceHooks.describe(surface, false, &w, &h, &b);
}

// Reports a missing surface itself and returns -1, so callers only test for a negative value and
// leave without a second message.
int Buffer_SurfaceArg(RValue* args, int i) {
    const int surface = Arg_GetRefIndexValidated(args, i, kRefTypeSurface, nullptr, true, false);
    if (!Buffer_SurfaceExists(surface)) {
        Error_Report("surface does not exist %d", surface);
        return -1;
    }
    return surface;
}

void F_BufferGetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int surface = Buffer_SurfaceArg(args, 1);
    if (surface < 0) return;
    // GetSurface takes no offset, so the script's offset is handed over by moving the buffer
    // position first. The depth version does the same, while the two set functions pass the offset
    // as an argument.
    b->Seek(0, Arg_GetInt32(args, 2));
    b->GetSurface(surface);
}

void F_BufferGetSurfaceDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(false);
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int surface = Buffer_SurfaceArg(args, 1);
    if (surface < 0) return;
    b->Seek(0, Arg_GetInt32(args, 2));
    result.InitBool(b->GetSurfaceDepth(surface));
}

void F_BufferSetSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int surface = Buffer_SurfaceArg(args, 1);
    if (surface >= 0) b->SetSurface(surface, Arg_GetInt32(args, 2));
}

void F_BufferSetSurfaceDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    result.InitBool(false);
    IBuffer* b = Buffer_Arg(args, 0);
    if (!b) return;
    const int surface = Buffer_SurfaceArg(args, 1);
    if (surface >= 0) result.InitBool(b->SetSurfaceDepth(surface, Arg_GetInt32(args, 2)));
}

// Filled by the vertex buffer hook. data is only borrowed and must not be freed here; count is in
// vertices and stride in bytes, so count * stride is the size in bytes.
struct VertexInfo {
    const std::uint8_t* data = nullptr;
    int count = 0, stride = 0;
    bool frozen = false;
};

// False when no hook is installed or the hook does not know the vertex buffer. The callers report
// both cases with the same message.
bool Buffer_VertexArg(RValue* args, int i, VertexInfo* out) {
    const int vb = Arg_GetRefIndexValidated(args, i, kRefTypeVertexBuffer, nullptr, true, false);
    return g_BufferVertexHooks.describe &&
           g_BufferVertexHooks.describe(vb, &out->data, &out->count, &out->frozen, &out->stride);
}

// Shared body of both creating built-ins. Arguments 3 and 4 may be read only when ext is set,
// because the plain function is registered with three arguments.
void Buffer_FromVertices(RValue& result, RValue* args, bool ext) {
    Buffer_SetRef(result, -1);
    const char* p = ext ? "buffer_create_from_vertex_buffer_ext: " : "buffer_create_from_vertex_buffer: ";
    VertexInfo v;
    if (!Buffer_VertexArg(args, 0, &v)) {
        Error_Report("%sSpecified vertex buffer doesn't exist.", p);
        return;
    }
    if (v.frozen) {
        Error_Report("%sCan't create buffer from frozen vertex buffer.", p);
        return;
    }
    if (v.count <= 0 || v.stride <= 0) {
        Error_Report("%sCan't create buffer from empty vertex buffer.", p);
        return;
    }
    const int kind = Arg_GetInt32(args, 1), alignment = Arg_GetInt32(args, 2);
    if (alignment < 1 || alignment > 1024) {
        Error_Report("%sIllegal alignment size", p);
        return;
    }
    int first = 0, count = v.count;
    if (ext) {
        first = Arg_GetInt32(args, 3);
        count = Arg_GetInt32(args, 4);
        if (count <= 0) {
            Error_Report("%sSpecified number of verts invalid.", p);
            return;
        }
        if (first < 0 || first >= v.count) {
            Error_Report("%sSpecified start vertex out of range.", p);
            return;
        }
        // Clips the range to the vertices there are: with 100 vertices, first 90 and count 20 copy
        // 10. The check above keeps first below v.count, so at least one vertex remains.
        count = std::min(count, v.count - first);
    }
    const int index = Buffer_Create(count * v.stride, kind, alignment);
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Error_Report("buffer_create_from_vertex_buffer: Error occurred created buffer");
        return;
    }
    // first is widened before the multiplication so the offset is computed as size_t. Vertex 10
    // with a stride of 24 starts at byte 240.
    std::memcpy(b->Data(), v.data + static_cast<std::size_t>(first) * v.stride,
                static_cast<std::size_t>(count) * v.stride);
    // The memcpy does not tell the buffer how much it holds, so the used size has to be set by
    // hand.
    b->SetUsedSize(count * v.stride);
    Buffer_SetRef(result, index);
}

void F_BufferCreateFromVertexBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Buffer_FromVertices(result, args, false);
}
void F_BufferCreateFromVertexBufferExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Buffer_FromVertices(result, args, true);
}

void F_BufferCopyFromVertexBuffer(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* p = "buffer_copy_from_vertex_buffer: ";
    VertexInfo v;
    // The cast to void lets a function without a return value report and leave in one statement.
    if (!Buffer_VertexArg(args, 0, &v)) return (void)Error_Report("%sIllegal Vertex Buffer Index", p);
    if (v.frozen) return (void)Error_Report("%sCan't copy from frozen vertex buffer.", p);
    if (v.count <= 0) return (void)Error_Report("%sCan't copy from empty vertex buffer.", p);
    const int first = Arg_GetInt32(args, 1), count = Arg_GetInt32(args, 2);
    if (count <= 0) return (void)Error_Report("%sSpecified number of verts invalid.", p);
    if (first < 0 || first >= v.count) return (void)Error_Report("%sSpecified start vertex out of range.", p);
    if (v.stride <= 0) return (void)Error_Report("%svertex format is invalid.", p);
    IBuffer* dest = Buffer_Get(Buffer_ArgIndex(args, 3));
    if (!dest) return (void)Error_Report("%sIllegal Destination Buffer Index", p);
    // Passes the byte size of the whole vertex buffer together with the wanted range: first 2,
    // count 3 and stride 24 give offset 48 and 72 bytes. The destination's own kind decides the
    // grow and wrap flags.
    Buffer_CopyMemory(dest, v.data, v.count * v.stride, first * v.stride, count * v.stride, Arg_GetInt32(args, 4),
                      dest->Kind() == buffer_grow, dest->Kind() == buffer_wrap, false);
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The table

int Buffer_AllocateIndex() {
    BufferAllocLock lock;
    for (int i = 0; i < s_bufferSlots; ++i) {
        if (!s_bufferTable[i]) {
            // The lock is released before the caller has built its object. The placeholder keeps
            // the slot from being claimed a second time until then.
            s_bufferTable[i] = kBufferPlaceholder;
            return i;
        }
    }
    const int old = s_bufferSlots;
    // The table starts with 32 slots and doubles whenever it is full: 32, 64, 128.
    const int slots = old ? old * 2 : 32;
    auto** table =
        static_cast<IBuffer**>(QF_REALLOC(s_bufferTable, sizeof(IBuffer*) * static_cast<std::size_t>(slots)));
    // The shared pointer and slot count have not been touched yet, so a failed growth leaves the
    // existing buffers reachable. Callers see the -1 and create nothing.
    if (!table) return -1;
    // Grown memory is not cleared, and a stray value would look like a taken slot, so the new part
    // is set to null before the table is put in use.
    for (int i = old; i < slots; ++i) table[i] = nullptr;
    s_bufferTable = table;
    s_bufferSlots = slots;
    // old is the first slot of the new part, since the scan found all earlier ones taken.
    s_bufferTable[old] = kBufferPlaceholder;
    return old;
}

int Buffer_Create(int size, int kind, int alignment) {
    const int index = Buffer_AllocateIndex();
    if (index < 0) return -1;
    // Built outside the lock, so other threads can claim slots meanwhile. Until the object is
    // stored, Buffer_Get returns null for this index.
    IBuffer* b = Buffer_NewOfKind(size, kind, alignment);
    BufferAllocLock lock;
    s_bufferTable[index] = b;
    return index;
}

// With owns set, the memory belongs to the buffer on success: a fast buffer copies it and frees it
// at once, a standard one receives the block and the flag. Without owns, a fast buffer still works
// on its own copy.
int Buffer_CreateFromMemory(void* memory, int size, bool owns, int kind, int alignment) {
    const int index = Buffer_AllocateIndex();
    if (index < 0) return -1;
    IBuffer* b;
    if (kind == buffer_fast) {
        b = new Buffer_Fast(size, kind, alignment);
        if (b->Size() >= size && size > 0) std::memcpy(b->Data(), memory, static_cast<std::size_t>(size));
        if (owns) QF_FREE(memory);
    } else {
        b = new Buffer_Standard(memory, size, kind, alignment, owns);
    }
    // The whole block is content, not spare room, so the used size equals the size from the start.
    b->SetUsedSize(size);
    BufferAllocLock lock;
    s_bufferTable[index] = b;
    return index;
}

// Covers a bad index, a free slot and a slot still being made with the same null, and reports
// nothing. Messages are up to the caller.
IBuffer* Buffer_Get(int index) {
    if (index < 0 || index >= s_bufferSlots) return nullptr;
    IBuffer* b = s_bufferTable[index];
    return b == kBufferPlaceholder ? nullptr : b;
}

// Unlike buffer_delete, this does not look at the user count and accepts any index. A claimed slot
// without an object is just cleared, since the placeholder is not a real pointer and must not be
// deleted.
void Buffer_Free(int index) {
    BufferAllocLock lock;
    if (index < 0 || index >= s_bufferSlots || !s_bufferTable[index]) return;
    if (s_bufferTable[index] != kBufferPlaceholder) delete s_bufferTable[index];
    s_bufferTable[index] = nullptr;
}

void Buffer_FreeAll() {
    BufferAllocLock lock;
    for (int i = 0; i < s_bufferSlots; ++i) {
        if (s_bufferTable[i] && s_bufferTable[i] != kBufferPlaceholder) delete s_bufferTable[i];
        s_bufferTable[i] = nullptr;
    }
    // Entries still queued in an open group name buffers that are now gone, so the group is
    // emptied and closed too. The table itself stays allocated for later use.
    Buffer_AsyncReset();
}

int Buffer_WriteRaw(int index, const void* memory, int count) {
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->WriteRaw(buffer_u8, memory, count);
}

int Buffer_WriteValue(int index, int type, const RValue& value) {
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        Error_Report("Illegal Buffer Index %d", index);
        return -1;
    }
    return b->Write(type, value);
}

// Returns the number of live buffers; slots holding the placeholder are not counted. highestIndex
// gets -1 when there are none, and either pointer may be null. With buffers at 0 and 5 in a
// 32-slot table the answers are 2, 5 and 32.
int Buffer_FindFirst(int* highestIndex, int* slotCount) {
    int used = 0, highest = -1;
    for (int i = 0; i < s_bufferSlots; ++i) {
        if (Buffer_Get(i)) {
            ++used;
            highest = i;
        }
    }
    if (highestIndex) *highestIndex = highest;
    if (slotCount) *slotCount = s_bufferSlots;
    return used;
}

int Buffer_SlotCount() {
    return s_bufferSlots;
}

void Buffer_ReleaseUser(int index) {
    if (index < 0 || index >= s_bufferSlots) {
        g_OutputConsole->Output("Attempting to dec buffer ref count on buffer with invalid index %d\n", index);
        return;
    }
    IBuffer* b = Buffer_Get(index);
    if (!b) {
        g_OutputConsole->Output("Attempting to dec buffer ref count on buffer that doesn't exist index: %d\n", index);
        return;
    }
    // The count is held at 0 on one release too many, because a negative value would swallow the
    // next user's increment and let buffer_delete succeed while that user is active.
    if (--b->m_userCount < 0) {
        g_OutputConsole->Output("Decrementing buffer ref count to less than zero\n");
        b->m_userCount = 0;
    }
}

void Buffers_RegisterFunctions() {
    // Both mutexes are made only when missing, so calling this again does not replace one that may
    // be in use.
    if (!g_BufferAllocMutex.section) Mutex_Create(&g_BufferAllocMutex, "Buffer_Alloc");
    if (!Run_FrameLock.section) Mutex_Create(&Run_FrameLock, "g_pBufferMutex");
    struct Row {
        const char* name;
        BuiltinFunction fn;
        int argc;
    };
    // Each argc must match the highest argument index the function reads, plus one:
    // buffer_load_partial reads args[4] and is listed with 5.
    static const Row rows[] = {
        {"buffer_create", F_BufferCreate, 3},    {"buffer_delete", F_BufferDelete, 1},
        {"buffer_write", F_BufferWrite, 3},      {"buffer_read", F_BufferRead, 2},
        {"buffer_poke", F_BufferPoke, 4},        {"buffer_peek", F_BufferPeek, 3},
        {"buffer_seek", F_BufferSeek, 3},        {"buffer_save", F_BufferSave, 2},
        {"buffer_save_ext", F_BufferSaveExt, 4}, {"buffer_load", F_BufferLoad, 1},
        {"buffer_load_ext", F_BufferLoadExt, 3}, {"buffer_load_partial", F_BufferLoadPartial, 5},
    };
    for (const Row& r : rows) Function_Add(r.name, r.fn, r.argc, true);
    Buffer_AsyncRegister(); // the five of the asynchronous groups come next
    static const Row more[] = {
        {"buffer_copy", F_BufferCopy, 5},
        {"buffer_copy_stride", F_BufferCopyStride, 8},
        {"buffer_exists", F_BufferExists, 1},
        {"buffer_get_type", F_BufferGetType, 1},
        {"buffer_get_alignment", F_BufferGetAlignment, 1},
        {"buffer_fill", F_BufferFill, 5},
        {"buffer_get_size", F_BufferGetSize, 1},
        {"buffer_tell", F_BufferTell, 1},
        {"buffer_resize", F_BufferResize, 2},
        {"buffer_md5", F_BufferMd5, 3},
        {"buffer_sha1", F_BufferSha1, 3},
        {"buffer_crc32", F_BufferCrc32, 3},
        {"buffer_base64_encode", F_BufferBase64Encode, 3},
        {"buffer_base64_decode", F_BufferBase64Decode, 1},
        {"buffer_base64_decode_ext", F_BufferBase64DecodeExt, 3},
        {"buffer_sizeof", F_BufferSizeof, 1},
        {"buffer_get_address", F_BufferGetAddress, 1},
        {"buffer_get_surface", F_BufferGetSurface, 3},
        {"buffer_get_surface_depth", F_BufferGetSurfaceDepth, 3},
        {"buffer_set_surface", F_BufferSetSurface, 3},
        {"buffer_set_surface_depth", F_BufferSetSurfaceDepth, 3},
        {"buffer_get_used_size", F_BufferGetUsedSize, 1},
        {"buffer_set_used_size", F_BufferSetUsedSize, 2},
        {"buffer_create_from_vertex_buffer", F_BufferCreateFromVertexBuffer, 3},
        {"buffer_create_from_vertex_buffer_ext", F_BufferCreateFromVertexBufferExt, 5},
        {"buffer_copy_from_vertex_buffer", F_BufferCopyFromVertexBuffer, 5},
        {"buffer_compress", F_BufferCompress, 3},
        {"buffer_decompress", F_BufferDecompress, 1},
    };
    for (const Row& r : more) Function_Add(r.name, r.fn, r.argc, true);
}

void Function_Buffer_Register() {
    Buffers_RegisterFunctions();
}

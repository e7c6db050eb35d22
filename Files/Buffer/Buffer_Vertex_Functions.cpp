// The vertex_* buffer built-ins: creation and deletion, opening and closing, the element writers
// in two families (checked ones that validate every call and track which elements of the current
// vertex are written, and unchecked ones for release mode), submitting, freezing, queries, and the
// copies from binary buffers and between vertex buffers.
//
// Sections: argument helpers; creation, opening and closing; the element writers (checked, then
// unchecked); submitting and freezing; binary buffers and copies; the registrar.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/VertexFormat.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// ---- Argument helpers.
int VertexBufferArg(RValue* args, int i) {
    // The result is only an index, so each caller still looks it up with VertexBuffer_Get and
    // handles null.
    return Arg_GetRefIndexValidated(args, i, REFTYPE_VERTEX_BUFFER, nullptr, true, false);
}

IBuffer* BinaryBufferArg(RValue* args, int i) {
    return Buffer_Get(Arg_GetRefIndexValidated(args, i, REFTYPE_BUFFER, nullptr, true, false));
}

// A vertex format named by a reference or a plain number.
std::uint32_t FormatArg(RValue* args, int i) {
    // A reference carries the format id in its low 32 bits, and a plain number is truncated to an
    // integer. An id that names no format is caught by the callers through VertexFormat_Find.
    if (args[i].Kind() == VALUE_REF) return std::uint32_t(args[i].v64 & 0xFFFFFFFF);
    return std::uint32_t(std::int64_t(Arg_GetReal(args, i)));
}

void ResultRef(RValue& result, int index) {
    // The old value is released before it is overwritten. CreateFromBuffer relies on this when it
    // sets the result twice, first to -1 and then to the new index.
    result.Release();
    result.InitRef(REFTYPE_VERTEX_BUFFER, index);
}

// ---- Creation, opening and closing.
QF_BUILTIN(F_VbCreate) {
    // 32768 bytes is only the starting capacity, since the writers grow the block as vertices
    // arrive. Without memory the script gets a reference to index -1.
    ResultRef(result, VertexBuffer_Create(32768));
}

QF_BUILTIN(F_VbCreateExt) {
    const std::int64_t size = Arg_GetInt64(args, 0);
    // Small and negative sizes become 256 bytes. Sizes above 0x40000000 pass the clamp but are
    // refused by VertexBuffer_Create, so they answer a reference to -1.
    ResultRef(result, VertexBuffer_Create(std::uint32_t(std::clamp<std::int64_t>(size, 256, 0x7FFFFFFF))));
}

QF_BUILTIN(F_VbDelete) {
    Result_Number(result, -1);
    const int index = VertexBufferArg(args, 0);
    // A missing buffer returns before the flush, so a wrong index does not break the current
    // batch. Otherwise the batch is flushed first, while the buffer and its GL object still exist.
    if (!VertexBuffer_Get(index)) return;
    VertexBuilder_Flush();
    VertexBuffer_Delete(index);
}

QF_BUILTIN(F_VbBegin) {
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (!b || b->frozen) {
        Error_Report("Illegal vertex buffer specified");
        return;
    }
    const std::uint32_t format = FormatArg(args, 1);
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) {
        Error_Report("Illegal vertex format specified");
        return;
    }
    // Only the counters go back to zero; the block and its capacity stay, so filling a buffer anew
    // reuses its memory. writtenBits serves the checked writers, elementCounter and
    // elementsPerVertex the unchecked ones, and both sets are reset because either family may
    // follow.
    b->writtenBits = 0;
    b->length = 0;
    b->vertexCount = 0;
    b->elementCounter = 0;
    b->elementsPerVertex = std::uint32_t(f->count);
    b->writingFormat = format;
    b->writingStride = f->stride;
}

QF_BUILTIN(F_VbEnd) {
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (!b || b->frozen) {
        Error_Report("Illegal vertex buffer specified.");
        return;
    }
    // Only the checked writers set these bits, so this catches a vertex they left half written.
    // The unchecked writers count in elementCounter and pass here.
    if (b->writtenBits != 0) {
        Error_Report("Must finish writing vertex before end.");
        return;
    }
    // The final format is what submitting, freezing and copying read, while clearing the writing
    // format makes both writer families refuse further elements until the next vertex_begin.
    b->finalFormat = b->writingFormat;
    b->writingFormat = kVertexBufferNoFormat;
    b->writingStride = 0;
}

// ---- The element writers.
enum WriterValue { kFloats, kColour, kArgb, kBytes };
// One row describes one script function, and both writer families are generated from it. argc
// includes the buffer argument, so vertex_position_3d with its three coordinates has 4. usage is
// ignored where byUsage is false.
struct Writer {
    const char* name;
    int argc;
    bool byUsage; // finds its element by usage and type, else by type alone
    int usage, type;
    WriterValue value;
};
constexpr Writer kWriters[] = {
    {"vertex_position", 3, true, 1, 2, kFloats}, {"vertex_position_3d", 4, true, 1, 3, kFloats},
    {"vertex_colour", 3, true, 2, 5, kColour},   {"vertex_color", 3, true, 2, 5, kColour},
    {"vertex_argb", 2, true, 2, 5, kArgb},       {"vertex_texcoord", 3, true, 4, 2, kFloats},
    {"vertex_normal", 4, true, 3, 3, kFloats},   {"vertex_float1", 2, false, 0, 1, kFloats},
    {"vertex_float2", 3, false, 0, 2, kFloats},  {"vertex_float3", 4, false, 0, 3, kFloats},
    {"vertex_float4", 5, false, 0, 4, kFloats},  {"vertex_ubyte4", 5, false, 0, 6, kBytes},
};

// The element's bytes from the call's arguments; answers the byte count.
int VertexElementEncode(const Writer& w, RValue* args, std::uint8_t out[16]) {
    switch (w.value) {
        // Values start at argument 1 because argument 0 is the buffer. Four floats fill the 16
        // bytes of out exactly, so a type with more components would need a larger array in both
        // writers.
        case kFloats: {
            const int n = VertexFormat_ComponentCount(w.type);
            for (int i = 0; i < n; ++i) {
                const float f = Arg_GetFloat(args, 1 + i);
                std::memcpy(out + 4 * i, &f, 4);
            }
            return 4 * n;
        }
        // The alpha argument replaces the top byte of the colour. Colour 0xFF8040 with alpha 0.5
        // gives 127.5, cut to 127 (0x7F), and the word 0x7FFF8040. The limits are applied before
        // the cast because converting an out-of-range double to an unsigned integer is undefined.
        case kColour: {
            const std::uint32_t colour = Arg_GetUInt32(args, 1);
            const double alpha = Arg_GetReal(args, 2) * 255.0;
            const std::uint32_t a = alpha > 255.0 ? 255u : alpha < 0.0 ? 0u : std::uint32_t(alpha);
            const std::uint32_t word = (colour & 0xFFFFFFu) | a << 24;
            std::memcpy(out, &word, 4);
            return 4;
        }
        // The word is stored unchanged, its top byte included, so no separate alpha argument is
        // read.
        case kArgb: {
            const std::uint32_t word = Arg_GetUInt32(args, 1);
            std::memcpy(out, &word, 4);
            return 4;
        }
        // Each value keeps its low 8 bits and is not clamped: 300 becomes 44.
        case kBytes:
            for (int i = 0; i < 4; ++i) out[i] = std::uint8_t(Arg_GetUInt32(args, 1 + i) & 0xFF);
            return 4;
    }
    return 0;
}

// Answers true at once when the room is there. Otherwise it reserves the larger of the exact need
// and the caller's growth step, and a false answer leaves the old block in place.
bool VertexBufferGrow(VertexBuffer& b, std::uint32_t need, std::uint32_t grown) {
    return b.capacity >= need || b.Reserve(std::max(need, grown));
}

// Each table row gets its own instance, so the callback knows its row from W. The writer finds a
// matching element not yet written in the current vertex, stores the value at that element's
// offset, and advances to the next vertex once the format's elements are all written.
template <int W> QF_BUILTIN(F_VbWriteChecked) {
    const Writer& w = kWriters[W];
    // 1. The call, the buffer and its room for one more vertex.
    if (argc != w.argc) {
        Error_Report("VERTEX BUILDER: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (!b || b->frozen) {
        Error_Report("VERTEX BUILDER: Illegal vertex buffer specified.");
        return;
    }
    if (b->writingFormat == kVertexBufferNoFormat) {
        Error_Report("VERTEX BUILDER: Must use vertex_begin() before writing to buffer");
        return;
    }
    const VertexFormat* f = VertexFormat_Find(b->writingFormat);
    if (!f) {
        Error_Report("VERTEX BUILDER: vertex format invalid\n\n");
        return;
    }
    const std::uint32_t stride = f->stride;
    // Room for the whole vertex is made with its first element, so the later ones need no growth.
    // With capacity 32768, stride 24 and 1365 vertices written, length is 32760; one more needs
    // 32784, and the block grows to 32768 + 24 + 16384 = 49176 bytes.
    if (b->writtenBits == 0 && !VertexBufferGrow(*b, b->length + stride, b->capacity + stride + b->capacity / 2))
        return;
    // Growth is tried only at the start of a vertex, so this also covers elements in the middle of
    // one, before anything is copied.
    if (b->capacity < b->length + stride) return;
    // 2. The first element of the writer's kind not written yet in this vertex.
    int found = -1;
    bool taken = false;
    // Repeated calls fill repeated elements in format order: with two texture coordinates
    // declared, the first vertex_texcoord takes the first and the second takes the other. A third
    // call before the vertex is complete finds both written. The float and byte writers compare
    // only the type, so vertex_float3 can also fill an element that vertex_position_3d would.
    for (int i = 0; i < f->count; ++i) {
        const VertexFormatElement& e = f->elements[std::size_t(i)];
        const bool match = int(e.type) == w.type && (!w.byUsage || int(e.usage) == w.usage);
        if (!match) continue;
        if (std::uint32_t(b->writtenBits) & e.bit) {
            taken = true;
            continue;
        }
        found = i;
        break;
    }
    // 4. None left.
    if (found < 0) {
        // taken separates a format that has the element, but already written in this vertex, from
        // a format that lacks it.
        Error_Report("%s", taken ? "VERTEX BUILDER: element already written, must write the whole vertex first\n\n"
                                 : "VERTEX BUILDER: Vertex format does not contain selected type.\n\n");
        return;
    }
    // 3. Write it; a complete vertex moves on.
    const VertexFormatElement& e = f->elements[std::size_t(found)];
    // This only warns, once for each earlier element still unwritten. The write goes ahead, since
    // the destination comes from the element's offset and not from the order of calls.
    if (w.byUsage)
        for (int j = 0; j < found; ++j)
            if (!(std::uint32_t(b->writtenBits) & f->elements[std::size_t(j)].bit))
                g_DebugConsole->Output("warning - %s - vertex buffer is being filled out of order, should be filled in "
                                       "same order as format declaration\n",
                                       w.name);
    std::uint8_t bytes[16];
    const int size = VertexElementEncode(w, args, bytes);
    b->writtenBits = std::int32_t(std::uint32_t(b->writtenBits) | e.bit);
    // length stays at the start of the current vertex until it is complete. For the fourth vertex
    // at stride 24 that is 72, so an element at offset 12 lands at byte 84.
    std::memcpy(b->data + b->length + e.offset, bytes, std::size_t(size));
    // The vertex counts only when its bits equal the format's full mask. Clearing the bits then
    // opens the next vertex and lets the growth test above run again.
    if (std::uint32_t(b->writtenBits) == f->bitMask) {
        b->writtenBits = 0;
        ++b->vertexCount;
        b->length += stride;
    }
}

// Release mode: elements go one after another in the order written, whatever the format says; a
// call on a missing, frozen or closed buffer writes nothing.
template <int W> QF_BUILTIN(F_VbWriteUnchecked) {
    const Writer& w = kWriters[W];
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    // Nothing is reported here, and surplus arguments are accepted where the checked writer
    // insists on the exact count.
    if (!b || b->frozen || b->writingFormat == kVertexBufferNoFormat || argc < w.argc) return;
    std::uint8_t bytes[16];
    const int size = VertexElementEncode(w, args, bytes);
    // An encoded element can take 16 bytes, so at least that much room is asked for even when the
    // format's stride is smaller. Room is tested at each call because length moves with each
    // element here.
    const std::uint32_t stride = std::max<std::uint32_t>(b->writingStride, 16);
    if (!VertexBufferGrow(*b, b->length + stride, b->capacity + b->capacity / 2 + stride)) return;
    std::memcpy(b->data + b->length, bytes, std::size_t(size));
    // Unlike in the checked writer, length moves by the element's own size and may stand in the
    // middle of a vertex.
    b->length += std::uint32_t(size);
    // A vertex is complete after as many calls as the format has elements; neither their types nor
    // their bytes are compared. With three elements, each third call adds a vertex.
    if (++b->elementCounter >= b->elementsPerVertex) {
        ++b->vertexCount;
        b->elementCounter = 0;
    }
}

// ---- Submitting and freezing.
bool SubmitChecks(const char* name, int argc, int wantArgc, RValue* args, int* index) {
    if (argc != wantArgc) {
        Error_Report("%s: Illegal argument count", name);
        return false;
    }
    *index = VertexBufferArg(args, 0);
    const VertexBuffer* b = VertexBuffer_Get(*index);
    if (!b) {
        Error_Report("%s: Illegal vertex buffer specified.", name);
        return false;
    }
    // vertex_end sets the final format, and so do the fill from a binary buffer and a copy from
    // another vertex buffer, so buffers made that way pass without ever being opened.
    if (b->finalFormat == kVertexBufferNoFormat) {
        Error_Report("%s: Must finish with vertex_end() before submitting.", name);
        return false;
    }
    const int primitive = Arg_GetInt32(args, 1);
    // A frozen buffer has no triangle fan form, so its upper limit is the strip.
    // VertexBuffer_Submit would drop such a call without a message; the report comes from here.
    if (primitive < kPrimPointList || primitive > (b->frozen ? kPrimTriangleStrip : kPrimTriangleFan)) {
        Error_Report("%s: Primitive type error.", name);
        return false;
    }
    return true;
}

QF_BUILTIN(F_VbSubmitChecked) {
    Result_Number(result, -1);
    int index;
    if (!SubmitChecks("vertex_submit", argc, 3, args, &index)) return;
    // First vertex 0 and count -1 submit the whole buffer. The texture stays a 64-bit value
    // because it may be an id, -1 or a page entry, which VertexBuffer_Submit tells apart.
    VertexBuffer_Submit(index, Arg_GetInt32(args, 1), std::int64_t(Arg_GetNumberOrPointer(args, 2)), 0, -1);
}

QF_BUILTIN(F_VbSubmitExtChecked) {
    Result_Number(result, -1);
    int index;
    if (!SubmitChecks("vertex_submit_ext", argc, 5, args, &index)) return;
    const int first = Arg_GetInt32(args, 3);
    // VertexBuffer_Submit would silently ignore a negative first vertex, so the script error has
    // to be raised here.
    if (first < 0) {
        Error_Report("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    VertexBuffer_Submit(index, Arg_GetInt32(args, 1), std::int64_t(Arg_GetNumberOrPointer(args, 2)), first,
                        Arg_GetInt32(args, 4));
}

QF_BUILTIN(F_VbSubmitUnchecked) {
    Result_Number(result, -1);
    // Only the argument count is tested here. VertexBuffer_Submit still checks the buffer, the
    // primitive range, the texture and the format itself.
    if (argc < 3) return;
    VertexBuffer_Submit(VertexBufferArg(args, 0), Arg_GetInt32(args, 1), std::int64_t(Arg_GetNumberOrPointer(args, 2)),
                        0, -1);
}

QF_BUILTIN(F_VbSubmitExtUnchecked) {
    Result_Number(result, -1);
    if (argc < 5) return;
    const int first = Arg_GetInt32(args, 3);
    if (first < 0) {
        Error_Report("vertex_submit_ext: offset cannot be a negative number!");
        return;
    }
    VertexBuffer_Submit(VertexBufferArg(args, 0), Arg_GetInt32(args, 1), std::int64_t(Arg_GetNumberOrPointer(args, 2)),
                        first, Arg_GetInt32(args, 4));
}

QF_BUILTIN(F_VbFreeze) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("vertex_freeze: Illegal argument count");
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (!b || b->frozen) {
        Error_Report("vertex_freeze: Illegal vertex buffer specified.");
        return;
    }
    // Freezing frees the CPU bytes that the writers store into, so an open buffer has to be ended
    // first.
    if (b->writingFormat != kVertexBufferNoFormat) {
        Error_Report("vertex_freeze: must end the vertex builder first");
        return;
    }
    // The script gets 0 on success and -1 otherwise, the same -1 as for the errors above.
    Result_Number(result, b->Freeze());
}

QF_BUILTIN(F_VbGetNumber) {
    const VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    // Only completed vertices are counted, so one still being written does not show.
    Result_Number(result, b ? b->vertexCount : -1);
}

QF_BUILTIN(F_VbGetBufferSize) {
    const VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    // This is the allocated capacity and not the bytes written: a buffer fresh from
    // vertex_create_buffer answers 32768. The value survives freezing.
    Result_Number(result, b ? double(b->capacity) : -1);
}

QF_BUILTIN(F_VbExists) {
    Result_Bool(result, VertexBuffer_Get(VertexBufferArg(args, 0)) != nullptr);
}

// ---- Binary buffers and copies.
void CreateFromBuffer(RValue& result, int argc, RValue* args, bool ext) {
    const char* name = ext ? "vertex_create_buffer_from_buffer_ext" : "vertex_create_buffer_from_buffer";
    // Set first so that each early return below answers a reference to -1.
    ResultRef(result, -1);
    if (argc != (ext ? 4 : 2)) {
        Error_Report("%s: Illegal argument count", name);
        return;
    }
    IBuffer* source = BinaryBufferArg(args, 0);
    if (!source) {
        Error_Report("%s: specified buffer doesn't exists", name);
        return;
    }
    const std::uint32_t format = FormatArg(args, 1);
    const VertexFormat* f = VertexFormat_Find(format);
    if (!f) {
        Error_Report("%s: specified vertex format doesn't exist", name);
        return;
    }
    const int start = ext ? Arg_GetInt32(args, 2) : 0;
    const int count = ext ? Arg_GetInt32(args, 3) : -1;
    // This sizes only the first allocation; FillFromBuffer then reserves the exact byte count. A
    // source with 100 used bytes starts at 256 and ends at 100.
    const std::int64_t bytes = ext ? std::int64_t(f->stride) * std::max(count, 0) : source->UsedSize();
    const int index = VertexBuffer_Create(std::uint32_t(std::clamp<std::int64_t>(bytes, 256, 0x7FFFFFFF)));
    VertexBuffer* b = VertexBuffer_Get(index);
    // When the create failed, index is -1 and b is null, and the delete then does nothing. When
    // only the fill failed, the delete gives the slot back.
    if (!b || !b->FillFromBuffer(source, format, start, count)) {
        VertexBuffer_Delete(index);
        Error_Report("%s: could not create vertex buffer", name);
        return;
    }
    ResultRef(result, index);
}

QF_BUILTIN(F_VbCreateFromBuffer) {
    CreateFromBuffer(result, argc, args, false);
}

QF_BUILTIN(F_VbCreateFromBufferExt) {
    CreateFromBuffer(result, argc, args, true);
}

// True when the offset within a vertex starts a 4-byte component of some element of the format.
bool OnVertexComponent(const VertexFormat& f, std::int64_t offset) {
    // The stride must not be zero, which the caller checks first. Take stride 24 with elements of
    // 12, 4 and 8 bytes at 0, 12 and 16: offset 40 falls on 16 and passes, while 42 falls on 18,
    // two bytes into a component, and fails.
    const std::int64_t within = offset % f.stride;
    for (const VertexFormatElement& e : f.elements) {
        const std::int64_t size = VertexFormat_ElementSize(int(e.type));
        if (within >= e.offset && within < e.offset + size && (within - e.offset) % 4 == 0) return true;
    }
    return false;
}

// After a copy into [.., end): the counts follow the bytes and the buffer is closed.
void AfterVertexCopy(VertexBuffer& b, const VertexFormat& f, std::int64_t end) {
    // Both values only grow, so overwriting the middle of a buffer does not shorten it. An end of
    // 100 at stride 24 stands for 4 whole vertices, and a buffer that already has 10 keeps 10.
    b.length = std::max(b.length, std::uint32_t(end));
    b.vertexCount = std::max<std::int32_t>(b.vertexCount, std::int32_t(end / f.stride));
    // A vertex in progress is given up here, and writing again needs a new vertex_begin, which
    // starts from the first vertex.
    b.writtenBits = 0;
    b.writingFormat = kVertexBufferNoFormat;
    b.writingStride = 0;
    b.elementCounter = 0;
    b.elementsPerVertex = std::uint32_t(f.count);
}

QF_BUILTIN(F_VbUpdateFromBuffer) {
    const char* p = "vertex_update_buffer_from_buffer: ";
    // The function is registered with -1 arguments because the source offset and the size are
    // optional, so the count has to be tested here.
    if (argc < 3 || argc > 5) {
        Error_Report("%sIllegal argument count", p);
        return;
    }
    VertexBuffer* b = VertexBuffer_Get(VertexBufferArg(args, 0));
    if (!b) {
        Error_Report("%sVertex Buffer index is out of range", p);
        return;
    }
    const std::int64_t dest = Arg_GetInt64(args, 1);
    if (dest < 0) {
        Error_Report("%sdestination offset must be a positive number", p);
        return;
    }
    IBuffer* source = BinaryBufferArg(args, 2);
    if (!source) {
        Error_Report("%sspecified buffer doesn't exists", p);
        return;
    }
    const std::int64_t from = argc > 3 ? Arg_GetInt64(args, 3) : 0;
    if (from < 0) {
        Error_Report("%ssource offset must be a positive number", p);
        return;
    }
    // A frozen buffer has no CPU bytes to copy into, so this must come before the copy.
    if (b->frozen) {
        Error_Report("%scannot update a frozen vertex buffer", p);
        return;
    }
    const VertexFormat* f = VertexFormat_Find(b->finalFormat);
    if (!f || f->stride == 0) {
        Error_Report("%sunknown vertex buffer format", p);
        return;
    }
    const std::int64_t size = argc > 4 ? Arg_GetInt64(args, 4) : -1;
    const std::int64_t used = source->UsedSize();
    // A negative size means everything used, and the result never exceeds what follows the source
    // offset: 100 used bytes from offset 40 give 60. A size of 0 or an offset past the used bytes
    // returns silently, before the alignment tests.
    const std::int64_t bytes = std::min(size < 0 ? used : size, used - from);
    if (bytes <= 0) return;
    if (!OnVertexComponent(*f, dest)) {
        Error_Report("%sdestination offset must be aligned to a vertex element", p);
        return;
    }
    // The end must also fall on a component, so that no component is half overwritten. Offset 24
    // plus 48 bytes ends at 72, which at stride 24 is the start of a vertex.
    if (!OnVertexComponent(*f, dest + bytes)) {
        Error_Report("%sdestination size must be aligned to a vertex element", p);
        return;
    }
    const std::int64_t end = dest + bytes;
    // The limit keeps the end within a signed 32-bit value, as the counts set afterwards require.
    // The block grows to exactly the end, and any gap before the destination offset is zero from
    // Reserve.
    if (end > 0x7FFFFFFF || (end > b->capacity && !b->Reserve(std::uint32_t(end)))) return;
    std::memcpy(b->data + dest, source->Data() + from, std::size_t(bytes));
    AfterVertexCopy(*b, *f, end);
}

QF_BUILTIN(F_VbUpdateFromVertex) {
    const char* p = "vertex_update_buffer_from_vertex: ";
    if (argc < 3 || argc > 5) {
        Error_Report("%sIllegal argument count", p);
        return;
    }
    const int destIndex = VertexBufferArg(args, 0);
    VertexBuffer* dest = VertexBuffer_Get(destIndex);
    if (!dest) {
        Error_Report("%sdestination vertex buffer index is out of range", p);
        return;
    }
    const std::int64_t destVertex = Arg_GetInt64(args, 1);
    if (destVertex < 0) {
        Error_Report("vertex_update_buffer_from_buffer: destination vertex must be a positive number");
        return;
    }
    const int sourceIndex = VertexBufferArg(args, 2);
    VertexBuffer* source = VertexBuffer_Get(sourceIndex);
    if (!source) {
        Error_Report("%ssource vertex buffer index is out of range", p);
        return;
    }
    // The copy uses memcpy, whose ranges must not overlap, and the two ranges could overlap within
    // one buffer.
    if (sourceIndex == destIndex) {
        Error_Report("%ssource and destination cannot be the same vertex buffer", p);
        return;
    }
    if (dest->frozen) {
        Error_Report("%sdestination vertex buffer cannot be frozen", p);
        return;
    }
    if (source->frozen) {
        Error_Report("%ssource vertex buffer cannot be frozen", p);
        return;
    }
    const VertexFormat* f = VertexFormat_Find(source->finalFormat);
    if (!f || f->stride == 0) {
        Error_Report("%sunknown source vertex buffer format", p);
        return;
    }
    const VertexFormat* destFormat = VertexFormat_Find(dest->finalFormat);
    // Layouts are compared, not format ids, so two formats declared separately with the same
    // layout can be mixed.
    if (destFormat && !VertexFormat::SameLayout(*destFormat, *f)) {
        Error_Report("%ssource and destination vertex buffers must use the same vertex format", p);
        return;
    }
    const std::int64_t sourceVertex = argc > 3 ? Arg_GetInt64(args, 3) : 0;
    if (sourceVertex < 0) {
        Error_Report("vertex_update_buffer_from_buffer: source vertex must be a positive number");
        return;
    }
    // A destination that has no known format yet adopts the source's, so a newly created buffer
    // can be filled without vertex_begin. This happens even if the copy then turns out to be
    // empty.
    if (!destFormat) dest->finalFormat = source->finalFormat;
    const std::int64_t count = argc > 4 ? Arg_GetInt64(args, 4) : -1;
    const std::int64_t stride = f->stride;
    // Positions and counts are in vertices here, not bytes. With 10 source vertices at stride 24,
    // start 4 and count 8, 144 bytes are left and 192 asked for, so 144 are copied. At destination
    // vertex 2 they end at byte 192, which makes 8 vertices.
    const std::int64_t all = (source->vertexCount - sourceVertex) * stride;
    const std::int64_t bytes = std::min(count < 0 ? all : count * stride, all);
    if (bytes <= 0) return;
    // The source's vertices must be there in its CPU bytes.
    if (sourceVertex * stride + bytes > source->capacity) return;
    const std::int64_t end = destVertex * stride + bytes;
    if (end > 0x7FFFFFFF || (end > dest->capacity && !dest->Reserve(std::uint32_t(end)))) return;
    std::memcpy(dest->data + destVertex * stride, source->data + sourceVertex * stride, std::size_t(bytes));
    AfterVertexCopy(*dest, *f, end);
}

// What the binary buffers' built-ins read of a vertex buffer.
bool VertexBufferDescribe(int index, const std::uint8_t** data, int* vertexCount, bool* frozen, int* stride) {
    // For a frozen buffer data is null although the count may be above zero, since capacity
    // outlives the bytes. Users of the hook must look at the frozen flag before reading.
    const VertexBuffer* b = VertexBuffer_Get(index);
    if (!b) return false;
    const VertexFormat* f = VertexFormat_Find(b->finalFormat);
    *data = b->data;
    *frozen = b->frozen;
    *stride = f ? int(f->stride) : 0;
    // Only whole vertices inside the CPU bytes.
    *vertexCount = (f && f->stride) ? std::min<int>(b->vertexCount, int(b->capacity / f->stride)) : 0;
    return true;
}

// Swaps the callback under the row's script name; the registrar must have added that name before.
template <int W> void SelectWriter(bool checked) {
    Function_ReplaceCallback(kWriters[W].name, checked ? &F_VbWriteChecked<W> : &F_VbWriteUnchecked<W>);
}

// The fold runs SelectWriter once for each index of the sequence, in table order.
template <int... W> void SelectWriters(bool checked, std::integer_sequence<int, W...>) {
    (SelectWriter<W>(checked), ...);
}

template <int... W> void AddWriters(std::integer_sequence<int, W...>) {
    (Function_Add(kWriters[W].name, &F_VbWriteChecked<W>, kWriters[W].argc, true), ...);
}

// The indices 0 to 11 come from the size of kWriters, so a new row is registered and switched
// without further changes here.
constexpr auto kWriterIndices = std::make_integer_sequence<int, int(sizeof kWriters / sizeof kWriters[0])>();
} // namespace

void Function_VertexBuffer_Register() {
    // Through this hook the binary buffer built-ins reach vertex buffers without knowing their
    // record.
    g_BufferVertexHooks.describe = &VertexBufferDescribe;
    Function_Add("vertex_create_buffer", &F_VbCreate, 0, true);
    Function_Add("vertex_create_buffer_ext", &F_VbCreateExt, 1, true);
    Function_Add("vertex_delete_buffer", &F_VbDelete, 1, true);
    Function_Add("vertex_begin", &F_VbBegin, 2, true);
    Function_Add("vertex_end", &F_VbEnd, 1, true);
    // The checked writers go in first and stay until Function_VertexBuffer_SelectWriters is called
    // with false.
    AddWriters(kWriterIndices);
    Function_Add("vertex_submit", &F_VbSubmitChecked, 3, true);
    Function_Add("vertex_submit_ext", &F_VbSubmitExtChecked, 5, true);
    Function_Add("vertex_freeze", &F_VbFreeze, 1, true);
    Function_Add("vertex_get_number", &F_VbGetNumber, 1, true);
    Function_Add("vertex_get_buffer_size", &F_VbGetBufferSize, 1, true);
    Function_Add("vertex_create_buffer_from_buffer", &F_VbCreateFromBuffer, 2, true);
    Function_Add("vertex_create_buffer_from_buffer_ext", &F_VbCreateFromBufferExt, 4, true);
    // With -1 the count is left to the function, which accepts 3 to 5 arguments.
    Function_Add("vertex_update_buffer_from_buffer", &F_VbUpdateFromBuffer, -1, true);
    Function_Add("vertex_update_buffer_from_vertex", &F_VbUpdateFromVertex, -1, true);
    Function_Add("vertex_buffer_exists", &F_VbExists, 1, true);
}

// Only the element writers and the two submits exist in two forms; creation, freezing, queries and
// copies keep their checks in either mode. The switch works in both directions and leaves buffer
// contents alone. A change of mode while a buffer is open would mix two ways of tracking the
// current vertex, bits in one and a call counter in the other.
void Function_VertexBuffer_SelectWriters(bool checked) {
    SelectWriters(checked, kWriterIndices);
    Function_ReplaceCallback("vertex_submit", checked ? &F_VbSubmitChecked : &F_VbSubmitUnchecked);
    Function_ReplaceCallback("vertex_submit_ext", checked ? &F_VbSubmitExtChecked : &F_VbSubmitExtUnchecked);
}

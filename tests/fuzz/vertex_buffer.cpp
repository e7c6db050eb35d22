// Fuzz target of the vertex-buffer built-ins that take bytes and offsets from scripts: the input's
// first bytes choose a vertex format, offsets and counts, the rest is a binary buffer that vertex
// buffers are made from, updated from and copied between, and written element by element in both
// writer families. Nothing is drawn (no device).
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/VertexFormat.h"
#include "support/FuzzRuntime.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

RValue Num(double x) {
    RValue v;
    v.InitNumber(x);
    return v;
}

RValue Call(const char* name, std::vector<RValue> args) {
    int id = -1;
    RValue result;
    result.InitUndefined();
    if (!Function_FindIdByName(name, &id)) return result;
    std::vector<RValue*> argv;
    for (RValue& a : args) argv.push_back(&a);
    Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
    return result;
}

// A signed 16-bit value of the input (0 past its end).
int Take16(const uint8_t* data, size_t size, size_t at) {
    if (at + 2 > size) return 0;
    std::int16_t v;
    std::memcpy(&v, data + at, 2);
    return v;
}

// Three formats: position 2D + colour (12 bytes), position + colour + texcoord (24), and
// position + normal + colour + texcoord (36); made for each input and freed after it.
void MakeFormats(std::uint32_t ids[3]) {
    static const bool ready = [] {
        test_support::FuzzRuntime_Init();
        Function_VertexFormat_Register();
        Function_VertexBuffer_Register();
        return true;
    }();
    (void)ready;
    const int types[3][4] = {{2, 5, 0, 0}, {3, 5, 2, 0}, {3, 3, 5, 2}};
    const int usages[3][4] = {{1, 2, 0, 0}, {1, 2, 4, 0}, {1, 3, 2, 4}};
    for (int f = 0; f < 3; ++f) {
        VertexFormat_Begin();
        for (int e = 0; e < 4 && types[f][e]; ++e) VertexFormat_Add(types[f][e], usages[f][e]);
        ids[f] = VertexFormat_End();
    }
}

RValue Ref(std::uint32_t type, int index) {
    RValue v;
    v.InitRef(type, index);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) return 0;
    std::uint32_t formats[3];
    MakeFormats(formats);
    RValue format = Ref(REFTYPE_VERTEX_FORMAT, int(formats[data[0] % 3]));
    RValue other = Ref(REFTYPE_VERTEX_FORMAT, int(formats[data[1] % 3]));
    const int start = Take16(data, size, 2), count = Take16(data, size, 4) % 4096;
    const int dest = Take16(data, size, 6), from = Take16(data, size, 8), bytes = Take16(data, size, 10);
    // 1. The binary buffer holds the rest of the input (a wrap buffer when the first byte is odd).
    const int payload = int(size - 12);
    const int buffer = Buffer_Create(payload > 0 ? payload : 1, (data[0] & 1) ? buffer_wrap : buffer_fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    if (payload > 0) std::memcpy(b->Data(), data + 12, std::size_t(payload));
    b->SetUsedSize(payload);
    RValue bufferRef = Ref(REFTYPE_BUFFER, buffer);
    // 2. Vertex buffers made from it, whole and in part.
    RValue whole = Call("vertex_create_buffer_from_buffer", {bufferRef, format});
    RValue part = Call("vertex_create_buffer_from_buffer_ext", {bufferRef, other, Num(start), Num(count)});
    // 3. Updates at the input's offsets, and copies between the two.
    Call("vertex_update_buffer_from_buffer", {whole, Num(dest), bufferRef, Num(from), Num(bytes)});
    Call("vertex_update_buffer_from_vertex", {part, Num(dest % 512), whole, Num(from % 512), Num(count)});
    Call("vertex_update_buffer_from_vertex", {whole, Num(0), part});
    // 4. Element writers of both families in the input's order.
    RValue written = Call("vertex_create_buffer_ext", {Num(bytes)});
    static const char* const writers[] = {"vertex_position", "vertex_colour", "vertex_texcoord",   "vertex_normal",
                                          "vertex_float4",   "vertex_ubyte4", "vertex_position_3d"};
    for (int round = 0; round < 2; ++round) {
        Function_VertexBuffer_SelectWriters(round == 0);
        Call("vertex_begin", {written, format});
        for (int i = 12; i < int(size) && i < 12 + 64; ++i)
            Call(writers[data[i] % 7], {written, Num(data[i]), Num(1), Num(2), Num(3), Num(4)});
        Call("vertex_end", {written});
    }
    Function_VertexBuffer_SelectWriters(true);
    // 5. What the binary buffers read back of each.
    for (const RValue* v : {&whole, &part, &written}) {
        const int index = int(v->v64 & 0xFFFFFFFF);
        const std::uint8_t* bytesOut = nullptr;
        int vertices = 0, stride = 0;
        bool frozen = false;
        if (g_BufferVertexHooks.describe(index, &bytesOut, &vertices, &frozen, &stride) && bytesOut)
            for (int i = 0; i < vertices * stride; i += 97) (void)bytesOut[i];
    }
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Buffer_FreeAll();
    return 0;
}

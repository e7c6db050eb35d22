// Script vertex buffers: built with the checked writers, drawn from the CPU copy and frozen (one
// GL buffer drawn twice), ranges and large submits split into batches, copies from binary buffers
// and other vertex buffers, the release-mode writers, and every refusal with its message.
#include "ScriptGraphicsFixture.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"

#include <functional>

namespace {

// Drives the vertex buffer functions by their script names and checks the values they return, the
// texts they report, the draw and batch counters, and the pixels. A typical test builds a format,
// opens a buffer with vertex_begin, writes whole vertices, closes it with vertex_end and then
// submits or freezes it. Submitted vertices may wait in a batch, so VertexBuilder_Flush runs
// before counters or pixels are read. Errors and Output hand over the text gathered since their
// last call, so a bare call to either clears the ground for the next check. The writer mode,
// buffers and formats are global and are reset after each test.
int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

struct VertexBufferTest : ScriptGraphicsTest {
    // The writer choice is global, so the checked writers come back even after a test that
    // switched to the release ones. Buffers, formats and binary buffers are emptied while the base
    // fixture is still up, and its own TearDown runs last.
    void TearDown() override {
        Function_VertexBuffer_SelectWriters(true);
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
        Buffer_FreeAll();
        ScriptGraphicsTest::TearDown();
    }
    // A format of the named elements, in order: "p2" position, "p3" position_3d, "c" colour,
    // "t" texcoord, "n" normal.
    RValue Format(const std::vector<std::string>& elements) {
        Call("vertex_format_begin");
        // The order of the names fixes the byte offsets: {"p3", "c", "t"} puts the colour at byte
        // 12 and the texcoord at byte 16. A name outside the five adds no element and reports
        // nothing, so a misspelt one shows up only as a shorter vertex.
        for (const std::string& e : elements) {
            if (e == "p2") Call("vertex_format_add_position");
            if (e == "p3") Call("vertex_format_add_position_3d");
            if (e == "c") Call("vertex_format_add_colour");
            if (e == "t") Call("vertex_format_add_texcoord");
            if (e == "n") Call("vertex_format_add_normal");
        }
        return Call("vertex_format_end");
    }
    // A solid 20 x 20 square at (x, y) as a triangle list of position and colour.
    void Square(RValue vb, float x, float y, double colour) {
        // Read in pairs, the corners run top left, top right, bottom right, then bottom right,
        // bottom left, top left: two triangles that share a diagonal.
        const float xs[6] = {x, x + 20, x + 20, x + 20, x, x}, ys[6] = {y, y, y + 20, y + 20, y + 20, y};
        for (int i = 0; i < 6; ++i) {
            Call("vertex_position", {vb, Num(xs[i]), Num(ys[i])});
            Call("vertex_colour", {vb, Num(colour), Num(1)});
        }
    }
    // Flushes first, so that submits still waiting in the batch are counted. The result is a
    // running total: take one reading before the calls under test and subtract it from a later
    // one.
    std::int64_t Draws() {
        VertexBuilder_Flush();
        return g_GLDrawStats.draws;
    }
};

TEST_F(VertexBufferTest, FrozenBufferDrawsTwiceFromItsOwnGlBuffer) {
    const RValue format = Format({"p2", "c"});
    const RValue vb = Call("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    Square(vb, 10, 10, 0x0000FF);
    Call("vertex_end", {vb});
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 6);
    EXPECT_EQ(CallNum("vertex_freeze", {vb}), 0);
    EXPECT_EQ(CallNum("vertex_get_buffer_size", {vb}), 32768); // kept after freezing
    // Draws() comes first in the declaration because its flush may map the ring; maps is read
    // after that, so only mappings made by the frozen submits would change it.
    const std::int64_t draws = Draws(), maps = g_GLDrawStats.maps;
    EXPECT_EQ(CallNum("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)}), -1);
    // Elements 12 and 13 hold the translation, here 50 and 30. The square from (10, 10) to (30,
    // 30) lands on (60, 40) to (80, 60), so pixel (70, 50) is inside it and (45, 20) falls in the
    // gap between the two.
    Call("matrix_set", {Num(kMatrixWorld), Arr({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 50, 30, 0, 1})});
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    // The world matrix is shared state; it goes back to identity before the frame is flushed and
    // read.
    Call("matrix_set", {Num(kMatrixWorld), Call("matrix_build_identity")});
    // Two submits give two draws: frozen buffers are not merged into one batch, even with the same
    // format and primitive.
    EXPECT_EQ(Draws() - draws, 2);
    EXPECT_EQ(g_GLDrawStats.maps, maps); // nothing copied into the ring
    const Image img = ReadFrame();
    // The low byte of a script colour is red, so 0x0000FF reads back as {255, 0, 0, 255}.
    EXPECT_TRUE(PixelIs(img, 20, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 70, 50, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 45, 20, {0, 0, 0, 255}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VertexBufferTest, UnfrozenBufferCopiesIntoTheBatch) {
    const RValue format = Format({"p2", "c"});
    const RValue vb = Call("vertex_create_buffer_ext", {Num(10)});
    // The size asked for is a minimum: 10 bytes become 256. The 72 bytes of one square fit without
    // growing.
    EXPECT_EQ(CallNum("vertex_get_buffer_size", {vb}), 256);
    Call("vertex_begin", {vb, format});
    Square(vb, 30, 30, 0x00FF00);
    Call("vertex_end", {vb});
    EXPECT_GT(CallNum("vertex_get_buffer_size", {vb}), 0);
    // As a fan, the same six vertices cover the same square, with two of the four triangles empty,
    // so the pixel checked below is green whichever submit drew last.
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    // A fan is accepted while the buffer is not frozen.
    Call("vertex_submit", {vb, Num(kPrimTriangleFan), Num(-1)});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 40, 40, {0, 255, 0, 255}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VertexBufferTest, RangesAndLargeSubmits) {
    const RValue format = Format({"p3", "c", "t"});
    // 20,000 vertices of the 24-byte format from a binary buffer of zeros.
    const int source = Buffer_Create(20000 * 24, buffer_fixed, 1);
    // The bytes in use are set by hand because nothing was written through the buffer functions:
    // 480,000 bytes at 24 a vertex make the 20,000 vertices expected below.
    Buffer_Get(source)->SetUsedSize(20000 * 24);
    RValue ref;
    ref.InitRef(REFTYPE_BUFFER, source);
    const RValue vb = Call("vertex_create_buffer_from_buffer", {ref, format});
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 20000);
    // Anything still pending is flushed before the two counters are read, so the differences below
    // belong to this submit alone.
    VertexBuilder_Flush();
    std::int64_t reservations = g_VertexBuilderStats.reservations;
    std::int64_t vertices = g_VertexBuilderStats.verticesThisFrame;
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    VertexBuilder_Flush();
    // 16,383 is 5,461 whole triangles, so the split never cuts one in two. 20,000 is not a
    // multiple of three, yet the two vertices left over are still counted in the total.
    EXPECT_EQ(g_VertexBuilderStats.reservations - reservations, 2); // 16,383 and 3,617
    EXPECT_EQ(g_VertexBuilderStats.verticesThisFrame - vertices, 20000);
    // Discards the text so far, so that the message looked for below can only come from the strip.
    Output();
    reservations = g_VertexBuilderStats.reservations;
    // Triangles of a strip share vertices with their neighbours, so a strip is not split like a
    // list: one of 20,000 vertices is refused whole. The refusal goes to the output and not to the
    // errors, which stay empty to the end of the test.
    Call("vertex_submit", {vb, Num(kPrimTriangleStrip), Num(-1)});
    EXPECT_NE(Output().find("vertex_submit()::size exceeds maximum allowable size"), std::string::npos);
    EXPECT_EQ(g_VertexBuilderStats.reservations, reservations);
    // First vertex 10 and count 100 of 50 vertices: 40 points.
    const RValue fifty = Call("vertex_create_buffer_from_buffer_ext", {ref, format, Num(0), Num(50)});
    vertices = g_VertexBuilderStats.verticesThisFrame;
    Call("vertex_submit_ext", {fifty, Num(kPrimPointList), Num(-1), Num(10), Num(100)});
    VertexBuilder_Flush();
    EXPECT_EQ(g_VertexBuilderStats.verticesThisFrame - vertices, 40);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VertexBufferTest, CopiesFromBinaryBuffersAndOtherVertexBuffers) {
    const RValue format = Format({"p2", "c"}); // 12 bytes a vertex
    const int source = Buffer_Create(64, buffer_fixed, 1);
    IBuffer* bytes = Buffer_Get(source);
    // Each byte holds its own offset, so a value found in a copy tells which source byte it came
    // from.
    for (int i = 0; i < 64; ++i) bytes->Data()[i] = std::uint8_t(i);
    // Two vertices' worth. The update below copies these 24 bytes, while the creation from offset
    // 60 still reads bytes that lie beyond them.
    bytes->SetUsedSize(24);
    RValue ref;
    ref.InitRef(REFTYPE_BUFFER, source);
    // More vertices asked for than the source holds: the rest reads as zeros.
    const RValue vb = Call("vertex_create_buffer_from_buffer_ext", {ref, format, Num(60), Num(10)});
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 10);
    // The low 32 bits of a ref are the slot index, which is what VertexBuffer_Get takes.
    const VertexBuffer* record = VertexBuffer_Get(int(vb.v64 & 0xFFFFFFFF));
    ASSERT_NE(record, nullptr);
    // Ten vertices are 120 bytes, but from offset 60 the 64-byte source has only 4 to give: bytes
    // 60 to 63 arrive and the other 116 are zero.
    EXPECT_EQ(record->data[0], 60);
    EXPECT_EQ(record->data[4], 0);
    Call("vertex_submit", {vb, Num(kPrimPointList), Num(-1)});
    // Into a vertex buffer at byte 12: the second vertex, from the binary buffer's used bytes.
    const RValue target = Call("vertex_create_buffer");
    // An empty begin and end gives the target its format without any vertex. The vertex count and
    // the alignment checks further down depend on that format.
    Call("vertex_begin", {target, format});
    Call("vertex_end", {target});
    Call("vertex_update_buffer_from_buffer", {target, Num(12), ref});
    // 12 bytes skipped plus 24 copied make 36, or 3 vertices: the gap before the destination
    // offset counts as a vertex.
    EXPECT_EQ(CallNum("vertex_get_number", {target}), 3);
    EXPECT_EQ(VertexBuffer_Get(int(target.v64 & 0xFFFFFFFF))->data[12 + 5], 5);
    // From another vertex buffer: two vertices from vertex 1 into vertex 0.
    const RValue copy = Call("vertex_create_buffer");
    // The copy never went through vertex_begin, so it takes the target's format. Vertex 1 of the
    // target starts at byte 12, where source byte 0 was put, so byte 1 of the copy is source byte
    // 1.
    Call("vertex_update_buffer_from_vertex", {copy, Num(0), target, Num(1), Num(2)});
    EXPECT_EQ(CallNum("vertex_get_number", {copy}), 2);
    EXPECT_EQ(VertexBuffer_Get(int(copy.v64 & 0xFFFFFFFF))->data[1], 1);
    EXPECT_EQ(VertexBuffer_Get(int(copy.v64 & 0xFFFFFFFF))->finalFormat, std::uint32_t(format.v64 & 0xFFFFFFFF));
    // The binary buffers read vertex buffers back: the copy's two vertices.
    const RValue back = Call("buffer_create_from_vertex_buffer", {copy, Num(buffer_fixed), Num(1)});
    ASSERT_EQ(back.Kind(), VALUE_REF);
    const IBuffer* read = Buffer_Get(int(back.v64 & 0xFFFFFFFF));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->UsedSize(), 24);
    EXPECT_EQ(read->Data()[23], 23);
    EXPECT_TRUE(Errors().empty());
    // Misaligned destinations are refused.
    Call("vertex_update_buffer_from_buffer", {target, Num(2), ref});
    // The offset 0 is aligned, so only the size is at fault: 6 bytes are half of a 12-byte vertex.
    Call("vertex_update_buffer_from_buffer", {target, Num(0), ref, Num(0), Num(6)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "vertex_update_buffer_from_buffer: destination offset must be aligned to a vertex element",
                            "vertex_update_buffer_from_buffer: destination size must be aligned to a vertex element"}));
}

TEST_F(VertexBufferTest, CheckedWritersTrackTheVertex) {
    const RValue format = Format({"p3", "c", "t"});
    const RValue vb = Call("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    // Drops earlier output, so that exactly one warning can be counted.
    Output();
    // Colour before position: one warning, for the position; the texcoord completes the vertex.
    Call("vertex_colour", {vb, Num(0xFFFFFF), Num(1)});
    Call("vertex_position_3d", {vb, Num(1), Num(2), Num(3)});
    Call("vertex_texcoord", {vb, Num(0), Num(1)});
    const std::string warnings = Output();
    EXPECT_EQ(Occurrences(warnings, "vertex buffer is being filled out of order"), 1);
    EXPECT_NE(warnings.find("warning - vertex_colour - "), std::string::npos);
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 1);
    // Opens the second vertex; the three calls after it are refused in turn, for a repeated
    // element, an element not in the format and a missing argument. None of them disturbs the
    // position written here.
    Call("vertex_position_3d", {vb, Num(1), Num(2), Num(3)});
    Call("vertex_position_3d", {vb, Num(1), Num(2), Num(3)});
    Call("vertex_normal", {vb, Num(0), Num(0), Num(1)});
    Call("vertex_position_3d", {vb, Num(1), Num(2)});
    // A refused end leaves the buffer open with its half-written vertex. That is why the colour
    // and float2 below can complete vertex 2 and the next end goes through.
    Call("vertex_end", {vb});
    EXPECT_EQ(Errors(), (std::vector<std::string>{
                            "VERTEX BUILDER: element already written, must write the whole vertex "
                            "first",
                            "VERTEX BUILDER: Vertex format does not contain selected type.",
                            "VERTEX BUILDER: Illegal argument count", "Must finish writing vertex before end."}));
    // The custom writers claim an element by its type alone: float2 takes the texcoord.
    Call("vertex_colour", {vb, Num(0), Num(1)});
    Call("vertex_float2", {vb, Num(0), Num(0)});
    Call("vertex_end", {vb});
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 2);
    // After the end: writing needs a new begin; an end without a begin loses the final format.
    Call("vertex_position_3d", {vb, Num(0), Num(0), Num(0)});
    // The end itself reports nothing; its effect shows in the submit after it, which is refused
    // although the buffer still holds two vertices.
    Call("vertex_end", {vb});
    Call("vertex_submit", {vb, Num(kPrimPointList), Num(-1)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"VERTEX BUILDER: Must use vertex_begin() before writing to buffer",
                                                  "vertex_submit: Must finish with vertex_end() before submitting."}));
}

// One refused call and the exact text it must report. The arguments come from a function because
// the table is built before the open buffer exists; that buffer is passed in when the row runs.
struct BadCall {
    const char* name;
    std::function<std::vector<RValue>(VertexBufferTest&, const RValue& vb)> args;
    const char* message;
};

// The rows use three buffers: one frozen, one finished but not frozen, and a ref to a slot that
// was never filled. No row changes the first two, so rows can be added or reordered freely.
TEST_F(VertexBufferTest, BadBuffersAndArgumentsReportAndDrawNothing) {
    const RValue format = Format({"p2", "c"});
    const RValue frozen = Call("vertex_create_buffer");
    Call("vertex_begin", {frozen, format});
    Square(frozen, 0, 0, 0xFFFFFF);
    Call("vertex_end", {frozen});
    Call("vertex_freeze", {frozen});
    RValue missing;
    // Slot 77 lies beyond the 32 slots counted at the end of the test, while the ref itself is of
    // the right type.
    missing.InitRef(REFTYPE_VERTEX_BUFFER, 77);
    const BadCall rows[] = {
        {"vertex_begin",
         [&](auto&, auto&) {
             return std::vector<RValue>{missing, format};
         },
         "Illegal vertex buffer specified"},
        {"vertex_begin",
         [&](auto&, auto&) {
             // A frozen buffer cannot be begun again and gives the same message as a missing one.
             return std::vector<RValue>{frozen, format};
         },
         "Illegal vertex buffer specified"},
        {"vertex_begin",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(12345)};
         },
         "Illegal vertex format specified"},
        {"vertex_end", [&](auto&, auto&) { return std::vector<RValue>{missing}; }, "Illegal vertex buffer specified."},
        {"vertex_position",
         [&](auto&, auto&) {
             return std::vector<RValue>{frozen, Num(0), Num(0)};
         },
         "VERTEX BUILDER: Illegal vertex buffer specified."},
        {"vertex_submit",
         [&](auto&, auto&) {
             return std::vector<RValue>{missing, Num(4), Num(-1)};
         },
         "vertex_submit: Illegal vertex buffer specified."},
        {"vertex_submit",
         [&](auto&, auto&) {
             return std::vector<RValue>{frozen, Num(4)};
         },
         "vertex_submit: Illegal argument count"},
        {"vertex_submit",
         [&](auto&, auto&) {
             // The primitive is valid but the buffer is frozen; an unfrozen buffer accepts a fan.
             return std::vector<RValue>{frozen, Num(kPrimTriangleFan), Num(-1)};
         },
         "vertex_submit: Primitive type error."},
        {"vertex_submit",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(0), Num(-1)};
         },
         "vertex_submit: Primitive type error."},
        {"vertex_submit",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(4), Num(99999)};
         },
         "vertex_submit: trying to use a texture that does not exist"},
        {"vertex_submit_ext",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(4), Num(-1), Num(-3), Num(3)};
         },
         "vertex_submit_ext: offset cannot be a negative number!"},
        {"vertex_submit_ext",
         [&](auto&, auto&) {
             return std::vector<RValue>{missing, Num(4), Num(-1), Num(0), Num(3)};
         },
         "vertex_submit_ext: Illegal vertex buffer specified."},
        {"vertex_freeze", [&](auto&, auto&) { return std::vector<RValue>{frozen}; },
         "vertex_freeze: Illegal vertex buffer specified."},
        {"vertex_freeze", [&](auto&, auto&) { return std::vector<RValue>{}; }, "vertex_freeze: Illegal argument count"},
        {"vertex_delete_buffer", [&](auto&, auto&) { return std::vector<RValue>{missing}; }, ""},
        {"vertex_create_buffer_from_buffer",
         [&](auto&, auto&) {
             return std::vector<RValue>{Num(42), format};
         },
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer_ext", [&](auto&, auto&) { return std::vector<RValue>{Num(42)}; },
         "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {"vertex_update_buffer_from_buffer",
         [&](auto&, auto&) {
             return std::vector<RValue>{missing, Num(0), Num(0)};
         },
         "vertex_update_buffer_from_buffer: Vertex Buffer index is out of range"},
        {"vertex_update_buffer_from_vertex",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(0), vb};
         },
         "vertex_update_buffer_from_vertex: source and destination cannot be the same vertex buffer"},
        {"vertex_update_buffer_from_vertex",
         [&](auto&, const RValue& vb) {
             return std::vector<RValue>{vb, Num(0), frozen};
         },
         "vertex_update_buffer_from_vertex: source vertex buffer cannot be frozen"},
        {"vertex_update_buffer_from_vertex",
         [&](auto&, const RValue& vb) {
             // The source is frozen as well, yet only the destination is reported: its check comes
             // before the one on the source.
             return std::vector<RValue>{vb, Num(-1), frozen};
         },
         "vertex_update_buffer_from_buffer: destination vertex must be a positive number"},
    };
    const RValue vb = Call("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    Square(vb, 0, 0, 0xFFFFFF);
    Call("vertex_end", {vb});
    Errors();
    const std::int64_t reservations = g_VertexBuilderStats.reservations, draws = Draws();
    for (const BadCall& r : rows) {
        // Errors is read after every row, so each text is compared with its own call and cannot
        // spill into the next.
        Call(r.name, r.args(*this, vb));
        // An empty message: the call does nothing and says nothing.
        EXPECT_EQ(Errors(), *r.message ? std::vector<std::string>{r.message} : std::vector<std::string>{}) << r.name;
    }
    EXPECT_EQ(g_VertexBuilderStats.reservations, reservations);
    // Draws flushes again, so a refused submit that had left vertices in the batch would be
    // noticed here.
    EXPECT_EQ(Draws(), draws);
    EXPECT_FALSE(Call("vertex_buffer_exists", {missing}).val);
    EXPECT_TRUE(Call("vertex_buffer_exists", {vb}).val);
    EXPECT_EQ(CallNum("vertex_get_number", {missing}), -1);
    EXPECT_EQ(CallNum("vertex_get_buffer_size", {missing}), -1);
    int highest = 0;
    // The frozen buffer took slot 0 and the other slot 1; none of the failed creations in the
    // table left a buffer behind.
    EXPECT_EQ(VertexBuffer_CountLive(&highest), 2);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(VertexBuffer_SlotCount(), 32);
    // Deleting empties the slot, which the next creation takes again.
    Call("vertex_delete_buffer", {vb});
    EXPECT_FALSE(Call("vertex_buffer_exists", {vb}).val);
    // The whole ref is equal, not just the slot: an old ref to the deleted buffer now names the
    // new one.
    EXPECT_EQ(Call("vertex_create_buffer").v64, vb.v64);
}

TEST_F(VertexBufferTest, BuiltInShadersNeedPositionAndColour) {
    const RValue format = Format({"p3", "t"}); // no colour
    const RValue vb = Call("vertex_create_buffer");
    Call("vertex_begin", {vb, format});
    for (int i = 0; i < 3; ++i) {
        Call("vertex_position_3d", {vb, Num(i), Num(0), Num(0)});
        Call("vertex_texcoord", {vb, Num(0), Num(0)});
    }
    Call("vertex_end", {vb});
    const std::string message = "vertex_submit: vertex format not supported by fixed function emulation (at a "
                                "minimum you need position and colour)";
    const std::int64_t draws = Draws();
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    // Freezing accepts a format without colour; the format is checked on submit, with the same
    // message for frozen and unfrozen buffers.
    Call("vertex_freeze", {vb});
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    EXPECT_EQ(Errors(), (std::vector<std::string>{message, message}));
    EXPECT_EQ(Draws(), draws);
}

TEST_F(VertexBufferTest, ReleaseModeWritersNeverCrash) {
    const RValue format = Format({"p2", "c"});
    const RValue vb = Call("vertex_create_buffer_ext", {Num(1)});
    // Switched before the first write, so that all the writing in this test takes the release
    // path.
    Function_VertexBuffer_SelectWriters(false);
    Call("vertex_begin", {vb, format});
    for (int i = 0; i < 100; ++i) Square(vb, 60, 60, 0xFF00FF); // grows past its 256 bytes
    Call("vertex_end", {vb});
    // 100 squares of 6 vertices, 7,200 bytes in all, so the buffer has outgrown its first size and
    // kept its count.
    EXPECT_EQ(CallNum("vertex_get_number", {vb}), 600);
    Call("vertex_submit", {vb, Num(kPrimTriangleList), Num(-1)});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 70, 70, {255, 0, 255, 255}));
    // Missing, closed and frozen buffers, out-of-order elements and a frozen fan: nothing breaks.
    RValue missing;
    missing.InitRef(REFTYPE_VERTEX_BUFFER, 999);
    Call("vertex_position", {missing, Num(0), Num(0)});
    Call("vertex_float4", {vb, Num(0), Num(0), Num(0), Num(0)});
    Call("vertex_begin", {vb, format});
    // The format holds no float4, and 16 bytes are wider than its whole 12-byte vertex.
    for (int i = 0; i < 50; ++i) Call("vertex_float4", {vb, Num(1), Num(2), Num(3), Num(4)});
    Call("vertex_end", {vb});
    Call("vertex_freeze", {vb});
    Call("vertex_submit", {vb, Num(kPrimTriangleFan), Num(-1)});
    Call("vertex_submit", {vb, Num(17), Num(-1)});
    Call("vertex_submit", {missing, Num(kPrimTriangleList), Num(-1)});
    VertexBuilder_Flush();
    // Only the submit of the missing buffer reports; the stray writes, the fan on a frozen buffer
    // and the primitive 17 pass in silence.
    EXPECT_EQ(Errors(), std::vector<std::string>{"Vertex Submit being passed an invalid buffer index"});
}

// The release-mode writers write the element they are made for whatever the format says: a
// 16-byte float4 into a 4-byte format still lands inside the buffer's bytes.
TEST_F(VertexBufferTest, ReleaseModeWritersKeepWiderElementsInsideTheBuffer) {
    Call("vertex_format_begin");
    Call("vertex_format_add_colour");
    const RValue format = Call("vertex_format_end");
    const RValue vb = Call("vertex_create_buffer_ext", {Num(1)});
    Function_VertexBuffer_SelectWriters(false);
    Call("vertex_begin", {vb, format});
    for (int i = 1; i <= 40; ++i) {
        Call("vertex_float4", {vb, Num(1), Num(2), Num(3), Num(4)});
        // The size must cover the bytes really written, not the 4-byte stride: after 17 calls it
        // has to be at least 272, past the 256 bytes the buffer starts with, where counting by
        // stride would see only 68.
        EXPECT_GE(CallNum("vertex_get_buffer_size", {vb}), 16 * i) << i;
    }
}

TEST_F(VertexBufferTest, FormatInfoDescribesEveryElement) {
    const RValue format = Format({"p3", "c", "t"});
    const RValue info = Call("vertex_format_get_info", {format});
    ASSERT_EQ(info.Kind(), VALUE_OBJECT);
    // 12 bytes of position, 4 of colour and 8 of texcoord.
    EXPECT_EQ(info.pObject->FindMember("stride")->AsReal(), 24);
    EXPECT_EQ(info.pObject->FindMember("num_elements")->AsReal(), 3);
    const RValue* elements = info.pObject->FindMember("elements");
    ASSERT_NE(elements, nullptr);
    ASSERT_EQ(ScriptArray_Length(*elements), 3);
    struct Want {
        double usage, type, size, offset;
    };
    // Rows follow the order in which the elements were added, and each offset is the sum of the
    // sizes before it: 0, then 12, then 12 + 4 = 16.
    const Want want[3] = {{1, 3, 12, 0}, {2, 5, 4, 12}, {4, 2, 8, 16}};
    for (int i = 0; i < 3; ++i) {
        const RValue& e = elements->pArray->items[i];
        ASSERT_EQ(e.Kind(), VALUE_OBJECT) << i;
        EXPECT_EQ(e.pObject->FindMember("usage")->AsReal(), want[i].usage) << i;
        EXPECT_EQ(e.pObject->FindMember("type")->AsReal(), want[i].type) << i;
        EXPECT_EQ(e.pObject->FindMember("size")->AsReal(), want[i].size) << i;
        EXPECT_EQ(e.pObject->FindMember("offset")->AsReal(), want[i].offset) << i;
    }
    // A deleted format has no info.
    Call("vertex_format_delete", {format});
    // The ref still holds its old value after the delete, so the lookup has to notice that the
    // format is gone.
    EXPECT_EQ(Call("vertex_format_get_info", {format}).Kind(), VALUE_UNDEFINED);
}

} // namespace

// Shaders from the data file's SHDR chunk (written by the builder): a custom shader with a uniform
// block and the base-texture sampler draws through the device; broken entries keep their messages
// and draw with the built-in pair of the batch's format.
#include "support/GraphicsFixture.h"

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/Lights.h"
#include "Files/Object/Object_Class.h"
#include "support/TestConsole.h"
#include "support/SkeletonFiles.h"
#include "support/TestSupport.h"
#include "support/VectorRecords.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector_Data.h"
#include "builder/Chunks.h"
#include "builder/DataFileWriter.h"
#include "support/ShaderImage.h"

namespace {

// The output is the texture times u_tint, so on a white texture the pixel read back is the tint
// itself. u_tint is the block's one member and takes its 16 bytes.
const char* const kTintPixel = R"(#version 330 core
layout(std140) uniform Params { vec4 u_tint; };
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = texture(qf_BaseTexture, v_uv) * u_tint; }
)";

// Takes other GLSL so that a test can pass a source that fails to compile or one that reads other
// inputs.
qfbuild::ShaderStageDesc TintVertex(const char* glsl = test_support::kPassThroughVertex) {
    return test_support::PassThroughVertex(glsl);
}

// Describes the GLSL by hand: the names, offsets and sizes here are what the loader goes by. A
// test that passes other source must replace the entries that no longer match it.
qfbuild::ShaderStageDesc TintPixel(const char* glsl = kTintPixel) {
    qfbuild::ShaderStageDesc s;
    s.glsl = glsl;
    s.buffers = {{"Params", 0, 16}};
    // Offset 0 and size 16: the uniform fills the Params block exactly.
    s.uniforms = {{"u_tint", 0, 0, 16, 3, 4, 1, 0}};
    s.samplers = {{"qf_BaseTexture", 0}};
    return s;
}

struct ShaderTest : GraphicsFixture {
    // Keeps the written data file for the length of the test; TearDown clears g_DataFile before
    // this member goes away.
    std::vector<std::uint8_t> image;
    // Reports land here (tests that look at them take the error lines).
    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;

    void SetUp() override {
        GraphicsFixture::SetUp();
        // Both global consoles write into one text, so a test finds a report without knowing which
        // of them it went to.
        consoles.To(g_OutputConsole, &console);
        consoles.To(g_DebugConsole, &console);
    }

    // Writes the shaders into a data file, makes it the loaded image and reads its SHDR chunk.
    void Load(const std::vector<qfbuild::ShaderDesc>& shaders) {
        // A shader's place in the list is the index the tests use for it, starting at 0.
        ASSERT_TRUE(test_support::LoadShaderImage(image, shaders)) << "no SHDR chunk";
    }
    // The shaders go before the data file they were read from is cleared. The consoles are
    // restored last, so that a report made on the way still finds a live console.
    void TearDown() override {
        GraphicsFixture::TearDown();
        Shader_FreeAll();
        g_DataFile = DataFileImage{};
        consoles.Restore();
    }
};

TEST_F(ShaderTest, CustomShaderTintsThroughItsUniformAndBaseTexture) {
    Load({{"sh_tint", 2, TintVertex(), TintPixel(), std::nullopt, 0, {}}});
    ASSERT_TRUE(Shader_Exists(0));
    CShader* s = Shader_Get(0);
    ASSERT_EQ(s->errorText, nullptr);
    EXPECT_EQ(s->handles[kShBaseTexture], 0);
    EXPECT_GE(s->handles[kShMatrices], 0);
    EXPECT_EQ(Shader_FindByName("sh_tint"), 0);
    const int tint = Shader_GetUniformIndex(s, "u_tint");
    ASSERT_GE(tint, 0);
    EXPECT_EQ(Shader_GetSamplerIndex(s, "qf_BaseTexture"), 0);

    // White texels leave the tint unchanged by the product, so the colours checked are the
    // uniform's.
    const std::uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    const int id = GR_Texture_CreateFromPixels(2, 2, white, 16, kSurfaceRGBA8, 0);
    Shader_Set(0);
    EXPECT_EQ(Shader_GetApplied(), s);
    const float green[4] = {0, 1, 0, 1}, red[4] = {1, 0, 0, 1};
    Shader_SetUniformF(tint, 4, green);
    GR_Texture_Draw(id, 0, 0, 10, 10, 10, 10, 0, 0xFFFFFF, 1);
    // The first quad is drawn before the uniform changes, so it has to stay green.
    VertexBuilder_Flush();
    Shader_SetUniformF(tint, 4, red);
    GR_Texture_Draw(id, 0, 0, 50, 10, 10, 10, 0, 0xFFFFFF, 1);
    // The red quad is still batched here. It must be drawn with the custom shader all the same,
    // and the quad after it without.
    Shader_Reset();
    // Back on the built-in pair: white again.
    GR_Texture_Draw(id, 0, 0, 90, 10, 10, 10, 0, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // Two texels at scale 10 make quads 20 pixels wide, from 10, 50 and 90; these probes are their
    // centres. Row 40 is below all three.
    EXPECT_TRUE(PixelIs(img, 20, 20, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 60, 20, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 100, 20, {255, 255, 255, 255}));
    EXPECT_TRUE(PixelIs(img, 20, 40, {0, 0, 0, 255}));
    GR_Texture_Free(id);
}

TEST_F(ShaderTest, BrokenEntriesKeepTheirMessages) {
    // An entry with no stages that brings its own error text and the stage it belongs to; both
    // must come through unchanged.
    qfbuild::ShaderDesc textOnly{"sh_text", 2, std::nullopt, std::nullopt, std::string("line 3: bad token"), 1, {}};
    Load(
        {{"sh_badvs", 2, TintVertex("#version 330 core\nvoid main() { nonsense }\n"), TintPixel(), std::nullopt, 0, {}},
         {"sh_badps", 2, TintVertex(), TintPixel("#version 330 core\nvoid main() { nonsense }\n"), std::nullopt, 0, {}},
         textOnly,
         {"", 2, std::nullopt, std::nullopt, std::nullopt, 0, {}},
         {"sh_none", 2, std::nullopt, std::nullopt, std::nullopt, 0, {}}});
    struct Want {
        int index;
        const char* text;
        int stage;
    };
    // Index 3 is left out because an entry without a name is an empty slot and not a broken
    // shader; it is checked after the loop.
    for (const Want& w : {Want{0, "Vertex shader not compatible with this device", 0},
                          Want{1, "Pixel shader not compatible with this device", 1}, Want{2, "line 3: bad token", 1},
                          Want{4, "Invalid shader", 0}}) {
        const CShader* s = Shader_Get(w.index);
        ASSERT_NE(s, nullptr) << w.index;
        ASSERT_NE(s->errorText, nullptr) << w.index;
        EXPECT_STREQ(s->errorText, w.text);
        EXPECT_EQ(s->errorStage, w.stage) << w.index;
        // No device object was made for the entry, which is why drawing with it falls back below.
        EXPECT_EQ(s->nativeIndex, -1);
    }
    EXPECT_FALSE(Shader_Exists(3));
    EXPECT_STREQ(Shader_GetName(3), "<undefined>");
    // A shader without device objects draws the batch with the built-in pair of its format.
    const int id = QuadrantTexture();
    Shader_Set(0);
    // The shader selected is the one whose vertex stage failed. The texture's red quadrant, from
    // 10 to 25 on screen, must still appear untinted.
    GR_Texture_Draw(id, 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1);
    Shader_Reset();
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 14, 14, {255, 0, 0, 255}));
    GR_Texture_Free(id);
}

TEST_F(ShaderTest, AUniformReachingPastItsConstantBlockGetsNoHandle) {
    qfbuild::ShaderStageDesc pixel = TintPixel();
    // The block has 16 bytes. u_tint would end at 8 + 16 = 24 and is turned away, while u_inside
    // ends at 8. The GLSL does not declare u_inside, so its handle comes from this description
    // alone.
    pixel.uniforms = {{"u_tint", 0, 8, 16, 3, 4, 1, 0}, {"u_inside", 0, 0, 8, 3, 2, 1, 0}};
    Load({{"sh_past", 2, TintVertex(), pixel, std::nullopt, 0, {}}});
    const CShader* s = Shader_Get(0);
    // The uniform that does not fit costs its handle and not the shader, which still loads without
    // an error.
    ASSERT_EQ(s->errorText, nullptr);
    EXPECT_EQ(Shader_GetUniformIndex(s, "u_tint"), -1);
    EXPECT_GE(Shader_GetUniformIndex(s, "u_inside"), 0);
}

TEST_F(ShaderTest, SelectingTheSameShaderTwiceChangesNothing) {
    Load({{"a", 2, TintVertex(), TintPixel(), std::nullopt, 0, {}}});
    Shader_Set(0);
    CShader* applied = Shader_GetApplied();
    Shader_Set(0);
    EXPECT_EQ(Shader_GetApplied(), applied);
    Shader_Set(5); // outside the table: reported, nothing changes
    EXPECT_EQ(Shader_GetSelected(), applied);
    // -1 is the way to select no shader, unlike 5 above, which leaves the selection alone. The
    // base texture is then expected on stage 0.
    Shader_Set(-1);
    EXPECT_EQ(Shader_GetApplied(), nullptr);
    EXPECT_EQ(Shader_BaseTextureStage(), 0);
}

TEST_F(ShaderTest, ABrokenShadersReportLeavesTheRunningEventAsItWas) {
    Load({{"sh_none", 2, std::nullopt, std::nullopt, std::nullopt, 0, {}}});
    // Drops what loading reported, so the text searched below can only come from Shader_Set.
    test_support::TakeErrorLines(console.text);
    const std::int32_t saved = Event_CurrentType;
    // A known value to look for afterwards: a report that changed the type for its heading and did
    // not put it back would leave something else.
    Event_CurrentType = 8;
    Shader_Set(0);
    EXPECT_NE(console.text.find("Invalid shader"), std::string::npos);
    // A later error of the same event is not headed as this shader's.
    EXPECT_EQ(Event_CurrentType, 8);
    EXPECT_EQ(Error_ShaderName, nullptr);
    // The event type is global, so the value from before the test goes back.
    Event_CurrentType = saved;
    Shader_Reset();
}

// v_uv comes from the second coordinate pair. The first is added times 0.0, which changes nothing
// in the result but keeps both inputs in the source's calculation.
const char* const kSecondUvVertex = R"(#version 330 core
layout(std140) uniform Globals { mat4 qf_Matrices[5]; };
in vec3 in_POSITION0;
in vec2 in_TEXCOORD0;
in vec2 in_TEXCOORD1;
out vec2 v_uv;
void main() {
    gl_Position = qf_Matrices[4] * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD1 + in_TEXCOORD0 * 0.0;
}
)";

TEST_F(ShaderTest, AnInputOfAnotherIndexTakesTheBuiltinFormatsElementOfItsUsage) {
    qfbuild::ShaderStageDesc vertex = TintVertex(kSecondUvVertex);
    // The inputs are listed to match the attributes of the new source; the third is the one the
    // built-in vertex format has no element of its own for.
    vertex.inputs = {{"POSITION", 0}, {"TEXCOORD", 0}, {"TEXCOORD", 1}};
    Load({{"sh_uv1", 2, vertex, TintPixel(), std::nullopt, 0, {}}});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr);
    // Clears the text of the load, so that the search for "input layout" covers just the drawing.
    test_support::TakeErrorLines(console.text);
    const int id = QuadrantTexture();
    Shader_Set(0);
    const float green[4] = {0, 1, 0, 1};
    Shader_SetUniformF(Shader_GetUniformIndex(Shader_Get(0), "u_tint"), 4, green);
    GR_Texture_Draw(id, 0, 0, 10, 10, 4, 4, 0, 0xFFFFFF, 1);
    Shader_Reset();
    VertexBuilder_Flush();
    EXPECT_EQ(console.text.find("input layout"), std::string::npos) << console.text;
    // Tinted green, the quadrants read black (red), green, black (blue) and green (white).
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 14, 14, {0, 0, 0, 255}));
    // Shows that real coordinates arrived: with zeros for TEXCOORD1 the whole quad would sample
    // the red corner texel, and red times green is black.
    EXPECT_TRUE(PixelIs(img, 36, 14, {0, 255, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 36, 36, {0, 255, 0, 255}));
    GR_Texture_Free(id);
}

TEST_F(ShaderTest, BuiltinsSelectShadersAndSetUniforms) {
    Load({{"sh_tint", 2, TintVertex(), TintPixel(), std::nullopt, 0, {}}});
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, -1.0);
    CallBuiltin("shader_set", {Num(0)});
    // With a shader selected the answer is a reference whose low 32 bits are the index; with none
    // it is the number -1.
    const RValue current = CallBuiltin("shader_current", {});
    EXPECT_EQ(current.Kind(), VALUE_REF);
    EXPECT_EQ(current.v64 & 0xFFFFFFFF, 0);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Num(0)}).val, 1.0);
    EXPECT_EQ(CallBuiltin("shaders_are_supported", {}).val, 1.0);
    RValue name;
    name.InitConstString("u_tint");
    const double handle = CallBuiltin("shader_get_uniform", {Num(0), name}).val;
    // The string is released once the handle is known, since later calls use the handle and not
    // the name.
    name.Release();
    ASSERT_GE(handle, 0);
    const std::uint32_t white = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, &white, 4, kSurfaceRGBA8, 0);
    // The handle comes first, then the four components: (0, 0, 1, 1) is opaque blue.
    CallBuiltin("shader_set_uniform_f", {Num(handle), Num(0), Num(0), Num(1), Num(1)});
    GR_Texture_Draw(id, 0, 0, 10, 10, 20, 20, 0, 0xFFFFFF, 1);
    CallBuiltin("shader_reset", {Num(0)});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 20, 20, {0, 0, 255, 255}));
    EXPECT_EQ(CallBuiltin("shader_current", {}).val, -1.0);
    // The texture is one texel wide, so a texel's width is 1 / 1.
    EXPECT_DOUBLE_EQ(CallBuiltin("texture_get_texel_width", {Num(id)}).val, 1.0);
    // Stage binding: -1 unbinds, a texture id binds its native texture.
    CallBuiltin("texture_set_stage", {Num(2), Num(id)});
    EXPECT_EQ(GR_D3D_StageTexture(2), GR_Texture_GetHandle(id));
    CallBuiltin("texture_set_stage", {Num(2), Num(-1)});
    EXPECT_EQ(GR_D3D_StageTexture(2), nullptr);
    GR_Texture_Free(id);
}

TEST_F(ShaderTest, AnEmptySlotAnswersUnreportedAndAnIndexPastTheTableLeavesTheResult) {
    // Index 0 is a working shader, index 1 an empty slot inside the table and index 2 the first
    // one past its end.
    Load({{"sh_tint", 2, TintVertex(), TintPixel(), std::nullopt, 0, {}},
          {"", 2, std::nullopt, std::nullopt, std::nullopt, 0, {}}});
    ASSERT_FALSE(Shader_Exists(1));
    test_support::TakeErrorLines(console.text);
    RValue name;
    name.InitConstString("u_tint");
    // For an empty slot the built-ins give their "nothing there" answers, -1, 0 or undefined, and
    // the error text must stay empty.
    EXPECT_EQ(CallBuiltin("shader_get_uniform", {Num(1), name}).val, -1.0);
    EXPECT_EQ(CallBuiltin("shader_get_sampler_index", {Num(1), name}).val, -1.0);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Num(1)}).val, 0.0);
    EXPECT_EQ(CallBuiltin("shader_get_name", {Num(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(test_support::TakeErrorLines(console.text).empty());
    EXPECT_EQ(CallBuiltin("shader_get_uniform", {Num(2), name}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("shader_is_compiled", {Num(2)}).Kind(), VALUE_UNDEFINED);
    // Two calls with index 2 make two error lines. Their results are still undefined, so nothing
    // was written to them.
    EXPECT_EQ(test_support::TakeErrorLines(console.text).size(), 2u);
    name.Release();
}

// Light 2's colour is multiplied by the w of its direction, so w works as the light's switch and
// the pixel shows whether it is on.
const char* const kLightsPixel = R"(#version 330 core
layout(std140) uniform Lights {
    vec4 qf_AmbientColour;
    vec4 qf_Lights_Colour[8];
    vec4 qf_Lights_Direction[8];
};
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = vec4(qf_AmbientColour.rgb + qf_Lights_Colour[2].rgb * qf_Lights_Direction[2].w, 1.0); }
)";

TEST_F(ShaderTest, UserShadersReceiveTheLightsAsScriptsDefinedThem) {
    qfbuild::ShaderStageDesc pixel;
    pixel.glsl = kLightsPixel;
    // One ambient vector and two arrays of eight, at 16 bytes a vector: 16 + 128 + 128 = 272. The
    // arrays therefore start at 16 and 144, and the offsets below must follow any change to the
    // block.
    pixel.buffers = {{"Lights", 0, 272}};
    pixel.uniforms = {{"qf_AmbientColour", 0, 0, 16, 3, 4, 1, 0},
                      {"qf_Lights_Colour", 0, 16, 128, 3, 4, 1, 8},
                      {"qf_Lights_Direction", 0, 144, 128, 3, 4, 1, 8}};
    Load({{"sh_lights", 2, TintVertex(), pixel, std::nullopt, 0, {}}});
    Lights_Reset();
    // Red is the low byte, so 0x000040 is red 64, and 0xFF0000 on the next line is blue 255.
    // Together they give (64, 0, 255).
    Lights_DefineAmbient(0x000040);
    Lights_DefineDirection(2, 0, 1, 0, 0xFF0000);
    Lights_Enable(2, true);
    Shader_Set(0);
    GR_Texture_Draw(g_GRFallbackTexture, 0, 0, 10, 10, 10, 10, 0, 0xFFFFFF, 1);
    Shader_Reset();
    // A disabled light adds nothing: its direction's w is 0.
    Lights_Enable(2, false);
    // The shader is selected anew after the light is switched off. The first quad must keep its
    // blue even though the frame is read after the change.
    Shader_Set(0);
    GR_Texture_Draw(g_GRFallbackTexture, 0, 0, 40, 10, 10, 10, 0, 0xFFFFFF, 1);
    Shader_Reset();
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 15, 15, {64, 0, 255, 255}));
    EXPECT_TRUE(PixelIs(img, 45, 15, {64, 0, 0, 255}));
    // The lights are global and would otherwise still be defined for what runs next.
    Lights_Reset();
}

TEST_F(ShaderTest, UniformFromABinaryBuffer) {
    Load({{"sh_tint", 2, TintVertex(), TintPixel(), std::nullopt, 0, {}}});
    test_support::TakeErrorLines(console.text);
    const int tint = Shader_GetUniformIndex(Shader_Get(0), "u_tint");
    // Four floats at byte 4: (0, 0, 1, 1), blue; the buffer's position does not move.
    const int b = Buffer_Create(20, buffer_fixed, 1);
    // The leading 9 is there to be skipped: read from byte 0, the tint would be (9, 0, 0, 1) and
    // the quad red instead of blue.
    const float values[5] = {9, 0, 0, 1, 1};
    std::memcpy(Buffer_Get(b)->Data(), values, sizeof values);
    RValue ref;
    ref.InitRef(REFTYPE_BUFFER, b);
    CallBuiltin("shader_set", {Num(0)});
    // Offset 4 and four floats end at 4 + 4 x 4 = 20, exactly the buffer's size, so this is the
    // largest read that fits.
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), ref, Num(4), Num(4)});
    EXPECT_EQ(Buffer_Get(b)->Position(), 0);
    // Refused: each reports and writes nothing (the tint stays blue).
    const int small = Buffer_Create(8, buffer_fixed, 1);
    RValue smallRef;
    smallRef.InitRef(REFTYPE_BUFFER, small);
    // Four floats need 16 bytes and this buffer has 8. The calls after it try a negative offset, a
    // count of zero and an index no buffer has.
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), smallRef, Num(0), Num(4)});
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), ref, Num(-4), Num(1)});
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), ref, Num(0), Num(0)});
    CallBuiltin("shader_set_uniform_f_buffer", {Num(tint), Num(77), Num(0), Num(1)});
    // Comparing the whole list checks the order and number of the reports as well: one for each
    // refused call and none for the good one.
    EXPECT_EQ(test_support::TakeErrorLines(console.text),
              (std::vector<std::string>{
                  "Illegal Buffer Count 4. Trying to read outside of the buffer.", "Illegal Buffer Offset -4",
                  "Illegal Buffer Count 0. Trying to read outside of the buffer.", "Illegal Buffer Index 77"}));
    GR_Texture_Draw(g_GRFallbackTexture, 0, 0, 10, 10, 10, 10, 0, 0xFFFFFF, 1);
    CallBuiltin("shader_reset", {});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 15, 15, {0, 0, 255, 255}));
    Buffer_FreeAll();
}

// Shows the dark colour and nothing else. The texture is sampled but multiplied by 0.0, so it has
// no part in the result.
const char* const kTintBlackPixel = R"(#version 330 core
layout(std140) uniform Params { vec4 qf_SpineTintBlackColour; };
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
out vec4 o_colour;
void main() { o_colour = vec4(qf_SpineTintBlackColour.rgb, 1.0) + texture(qf_BaseTexture, v_uv) * 0.0; }
)";

TEST_F(ShaderTest, SkeletonSlotsHandTheirDarkColourToAShaderThatAsks) {
    qfbuild::ShaderStageDesc pixel = TintPixel(kTintBlackPixel);
    // Replaces the tint's entry, since the block of this source holds the dark colour at the same
    // offset and size.
    pixel.uniforms = {{"qf_SpineTintBlackColour", 0, 0, 16, 3, 4, 1, 0}};
    Load({{"sh_tint_black", 2, TintVertex(), pixel, std::nullopt, 0, {}}});
    // Two slots side by side on the root: the left one with a dark colour, the right without;
    // last, a bounding box whose slot's dark colour is set though nothing of it is drawn.
    const char* json = R"({
      "bones": [{"name": "root"}],
      "slots": [{"name": "left", "bone": "root", "attachment": "upper", "dark": "00ff00"},
                {"name": "right", "bone": "root", "attachment": "lower"},
                {"name": "box", "bone": "root", "attachment": "hit", "dark": "ff0000"}],
      "skins": [{"name": "default", "attachments": {
        "left": {"upper": {"x": 4, "width": 8, "height": 4}},
        "right": {"lower": {"x": 12, "width": 8, "height": 4}},
        "box": {"hit": {"type": "boundingbox", "vertexCount": 3, "vertices": [0, 0, 4, 0, 0, 4]}}
      }}],
      "animations": {"still": {}}
    })";
    CSkeletonSprite sprite;
    const char* atlas = test_support::kSkeletonAtlas;
    ASSERT_TRUE(sprite.LoadFromTexts(atlas, std::strlen(atlas), json, std::strlen(json), nullptr))
        << sprite.LastError();
    // The page is plain white, so neither the atlas regions nor the texture can add a colour of
    // their own.
    const std::vector<std::uint32_t> white(16 * 16, 0xFFFFFFFFu);
    const int page = GR_Texture_CreateFromPixels(16, 16, white.data(), 16 * 16 * 4, kSurfaceRGBA8, 0);
    sprite.SetPageTexture(0, page, true);
    Shader_Set(0);
    // At scale 4 from (40, 60) the left attachment, 0 to 8 in bone units, covers x 40 to 72, and
    // the right one, 8 to 16, covers 72 to 104. The probes at 56 and 88 are their centres.
    sprite.DrawAnimationTime("still", nullptr, 0, 40, 60, 4, 4, 0, 0xFFFFFF, 1);
    // What the shader draws next shows the value the skeleton's last slot left.
    GR_Texture_Draw(page, 0, 0, 150, 50, 1, 1, 0, 0xFFFFFF, 1);
    Shader_Reset();
    const Image img = FlushAndReadFrame("skeleton_tint_black");
    EXPECT_TRUE(PixelIs(img, 56, 60, {0, 255, 0, 255}, 8)) << "the dark colour";
    EXPECT_TRUE(PixelIs(img, 88, 60, {0, 0, 0, 255}, 8)) << "no dark colour: zeros";
    // The box's dark colour is red, so red here means that a slot which draws nothing still set
    // the uniform.
    EXPECT_TRUE(PixelIs(img, 158, 58, {255, 0, 0, 255}, 8)) << "the bounding box slot's dark colour";
    GR_Texture_Free(page);
    Skeleton_SetYDown(false);
}

// Passes on the vertex colour as well as the coordinates, for pixel sources that multiply the two.
const char* const kColourVertex = R"(#version 330 core
layout(std140) uniform Globals { mat4 qf_Matrices[5]; };
in vec3 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
void main() {
    gl_Position = qf_Matrices[4] * vec4(in_POSITION0, 1.0);
    v_uv = in_TEXCOORD0;
    v_colour = in_COLOR0;
}
)";

const char* const kTextureTimesColourPixel = R"(#version 330 core
uniform sampler2D qf_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 o_colour;
void main() { o_colour = texture(qf_BaseTexture, v_uv) * v_colour; }
)";

// A skeleton's outline under a user shader: lines of the textured vertices the shader reads, at
// the points given (the shapes' pixel offset is not added), in the draw colour.
TEST_F(ShaderTest, SkeletonOutlinesUnderAShaderAreTexturedLinesAtTheirPoints) {
    // Built from nothing and not from TintPixel, because this source has no uniform block to
    // describe.
    qfbuild::ShaderStageDesc pixel;
    pixel.glsl = kTextureTimesColourPixel;
    pixel.samplers = {{"qf_BaseTexture", 0}};
    Load({{"sh_textured", 2, TintVertex(kColourVertex), pixel, std::nullopt, 0, {}}});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr);
    SkeletonBounds bounds;
    bounds.minX = 10, bounds.minY = 10, bounds.maxX = 30, bounds.maxY = 30;
    Draw_SetColour(0x0000FF);
    Shader_Set(0);
    // The bounds' 10 added to 20.5 puts a vertical edge at x 30.5, pixel column 30. Row 40 is
    // midway between 30.5 and 50.5, so the probes stay clear of the horizontal edges.
    SkeletonBounds_Draw(bounds, 20.5f, 20.5f);
    Shader_Reset();
    SkeletonBounds_Draw(bounds, 60.5f, 20.5f);
    // The draw colour is global; white is put back for whatever draws next.
    Draw_SetColour(0xFFFFFF);
    const Image img = FlushAndReadFrame("skeleton_outline_shader");
    // The right edges at x 30.5 and, without the shader, 71.5 (the plain line's offset added).
    EXPECT_TRUE(PixelIs(img, 30, 40, {255, 0, 0, 255}));
    // The pairs of columns tell the two paths apart: 30 lit and 31 dark means no offset was added,
    // 71 lit and 70 dark means it was.
    EXPECT_TRUE(PixelIs(img, 31, 40, {0, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 71, 40, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 70, 40, {0, 0, 0, 255}));
}

TEST_F(ShaderTest, VectorSolidFillsCarryATextureForAUserShader) {
    qfbuild::ShaderStageDesc pixel;
    pixel.glsl = kTextureTimesColourPixel;
    pixel.samplers = {{"qf_BaseTexture", 0}};
    Load({{"sh_textured", 2, TintVertex(kColourVertex), pixel, std::nullopt, 0, {}}});
    ASSERT_EQ(Shader_Get(0)->errorText, nullptr);
    // The sprite is put together by hand, so its kind, vector data, frame count and radius are set
    // here before it can be drawn.
    CSprite sprite;
    sprite.kind = kSpriteSvg;
    sprite.vector = new VectorSprite();
    const test_support::Record r = test_support::RedSquare();
    std::string error;
    ASSERT_TRUE(Vector_ReadSvg(r.Bytes(), r.Size(), 3, *sprite.vector, error)) << error;
    sprite.frameCount = 1, sprite.boundingRadius = 1000;
    // The shader samples its base texture: the fallback's white, times the fill's red.
    Shader_Set(0);
    sprite.Draw(0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
    Shader_Reset();
    // The shader multiplies texture and vertex colour, so red appears only if the solid fill
    // brings a white texture along with its own colour.
    EXPECT_TRUE(PixelIs(FlushAndReadFrame("vector_user_shader"), 50, 50, {255, 0, 0, 255}, 2));
    sprite.Reset();
}

} // namespace

// Elements drawn by one layer pass over a room made in memory and read back: backgrounds tiled
// across, down, both ways, stretched over the room, in a blend colour and as a plain colour; a
// particle system drawn in its own transform where the layer meets it (and not when it does not
// draw itself), the world matrix back after it; a sequence element drawn by the pass.
#include "layers/LayerGL.h"

#include "Files/Graphics/EmbeddedImageTable.h"
#include "Platform/MemoryManager.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Font/Font_Main.h"
#include "Files/Room/Layer_Internal.h"
#include "support/BuiltinByName.h"
#include "support/TestConsole.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace layer_element_draw_tests {

using namespace layer_gl;

namespace {

class LayerElementDrawTest : public ::testing::Test {
protected:
    // This program's data-file tests run off the marked main thread: the collector's thread
    // notes about objects made here are kept out of the output.
    void QuietConsole() {
        savedConsole = g_DebugConsole;
        g_DebugConsole = &quiet;
    }
    test_support::TestConsole quiet{test_support::TestConsole::Mode::Quiet};
    tagIConsole* savedConsole = nullptr;
    void SetUp() override {
        QuietConsole();
        BeginTestFrame();
        Run_Room = &room;
        layer = Layer_Create(&room, 0, "elements", 1);
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        Particles_FreeAll();
        Layer_DestroyAll(&room);
        Run_Room = nullptr;
        Sequences_FreeAll();
        Sprite_FreeAll();
        g_DebugConsole = savedConsole;
    }
    CLayerParticleElement* Particles(int system, std::uint32_t blend) {
        auto* e = static_cast<CLayerParticleElement*>(LayerElement_Take(kLayerElementParticle));
        e->systemInstance = system;
        e->blend = blend;
        e->alpha = 0.5f;
        Layer_AddElement(&room, layer, e, true);
        return e;
    }
    static Image Pass() {
        Layer_Draw(LayerRect{0, 0, float(kW), float(kH)}, kLayerMaskViews);
        return ReadFrame();
    }
    CRoom room;
    CLayer* layer = nullptr;
};

TEST_F(LayerElementDrawTest, BackgroundsTileStretchAndColourOverTheView) {
    const int sprite = HalvesSprite();
    room.width = kW, room.height = kH;
    struct Case {
        const char* what;
        bool htiled, vtiled, stretch;
        std::uint32_t blend;
        int sprite;
        std::vector<std::pair<std::pair<int, int>, Rgba>> probes;
    } cases[] = {
        {"across",
         true,
         false,
         false,
         0xFFFFFF,
         sprite,
         {{{2, 2}, kWhite}, {{6, 2}, kGreen}, {{154, 6}, kWhite}, {{158, 6}, kGreen}, {{2, 12}, kBlack}}},
        {"down", false, true, false, 0xFFFFFF, sprite, {{{2, 114}, kWhite}, {{6, 100}, kGreen}, {{12, 2}, kBlack}}},
        {"both", true, true, false, 0xFFFFFF, sprite, {{{82, 66}, kWhite}, {{86, 66}, kGreen}, {{158, 118}, kGreen}}},
        {"stretched", false, false, true, 0xFFFFFF, sprite, {{{65, 100}, kWhite}, {{95, 10}, kGreen}}},
        {"blended red", true, false, false, 0x0000FF, sprite, {{{2, 2}, kRed}, {{6, 2}, kBlack}}},
        {"a colour", false, false, false, 0xFF0000, -1, {{{2, 2}, kBlue}, {{158, 118}, kBlue}}},
    };
    for (const Case& c : cases) {
        BeginTestFrame();
        auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
        e->data = new BackgroundData;
        e->data->sprite = c.sprite;
        e->data->htiled = c.htiled;
        e->data->vtiled = c.vtiled;
        e->data->stretch = c.stretch;
        e->data->blend = c.blend;
        Layer_AddElement(&room, layer, e, true);
        const Image img = Pass();
        for (const auto& p : c.probes) EXPECT_TRUE(PixelIs(img, p.first.first, p.first.second, p.second)) << c.what;
        Layer_RemoveElementById(&room, e->id, false, false, true);
    }
}

// A clipped element's scissor is undone at the end of its layer: the scissor of before comes
// back, also when it was not the viewport's.
TEST_F(LayerElementDrawTest, TheScissorOfBeforeComesBackAfterAClippedElement) {
    const int sprite = HalvesSprite();
    auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    e->sprite = sprite;
    Layer_AddElement(&room, layer, e, true);
    e->uiLayout = static_cast<float*>(QF_ALLOC(4 * sizeof(float)));
    e->uiLayout[0] = 0, e->uiLayout[1] = 0, e->uiLayout[2] = 3, e->uiLayout[3] = 3;
    GR_D3D_SetScissor(2, 3, 100, 90);
    Pass();
    int scissor[4];
    GR_D3D_GetScissor(scissor);
    EXPECT_EQ(std::vector<int>(scissor, scissor + 4), (std::vector<int>{2, 3, 100, 90}));
}

// A view-space layer shows the camera's region from (0, 0) while it draws; the camera it leaves
// has its own region and angle again.
TEST_F(LayerElementDrawTest, AViewSpaceLayerLeavesATurnedCameraAsItWas) {
    CCamera* c = g_CameraManager.CreateCamera();
    Camera_ApplyToRegion(10, 20, 160, 120, 30, c);
    g_CameraManager.SetActive(c->id);
    CLayer* ui = Layer_Create(&room, 0, "view_ui", kLayerTypeViewSpace);
    Layer_BeginViewSpace(ui);
    Layer_EndViewSpace(ui);
    EXPECT_EQ(std::vector<float>({c->x, c->y, c->width, c->height, c->angle}),
              (std::vector<float>{10, 20, 160, 120, 30}));
    g_CameraManager.SetActive(-1);
    g_CameraManager.DestroyCamera(c->id);
}

// Two systems made with no room in play (so with no element of their own): one draws itself at
// (30, 20), holding one white 8 x 8 square at (4, 4) of its own space; the other draws nothing
// with its layer.
TEST_F(LayerElementDrawTest, AParticleSystemDrawsInItsOwnTransformAndTheWorldComesBack) {
    Particles_ResetTables();
    EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
    ParticleShapes_CreateTextures();
    Run_Room = nullptr;
    const int drawn = ParticleSystem_CreateOnLayer(-1, true, -1), hidden = ParticleSystem_CreateOnLayer(-1, true, -1);
    Run_Room = &room;
    const int square = ParticleType_Create();
    ParticleType_SetShape(square, 2);
    ParticleType_SetSize(square, 0.125f, 0.125f, 0, 0);
    for (int id : {drawn, hidden}) {
        CParticleSystem* s = ParticleSystem_Find(id);
        Particles_Spawn(s, s->emitters[std::size_t(ParticleEmitter_Create(s))], 4, 4, square, 1, nullptr);
    }
    float at[16];
    Matrix_Identity(at);
    at[12] = 30;
    at[13] = 20;
    ParticleSystem_SetMatrix(drawn, at);
    ParticleSystem_Find(hidden)->autoDraw = false;
    Particles(hidden, 0x0000FF);
    Particles(drawn, 0x00FF00); // green at the element's alpha of 0.5
    const Image img = Pass();
    const Rgba halfGreen{0, 128, 0, 191}; // alpha too blends: 0.5 x 0.5 + 1 x 0.5
    EXPECT_TRUE(PixelIs(img, 31, 21, halfGreen, 2));
    EXPECT_TRUE(PixelIs(img, 37, 27, halfGreen, 2));
    EXPECT_TRUE(PixelIs(img, 4, 4, kBlack));
    float world[16], identity[16];
    Matrix_Get(kMatrixWorld, world);
    Matrix_Identity(identity);
    EXPECT_EQ(0, std::memcmp(world, identity, sizeof world));
    ParticleShapes_FreeTextures();
}

TEST_F(LayerElementDrawTest, ASequenceElementIsDrawnByThePassAtTheLayerOffset) {
    Sprite_Init();
    const int sprite = Sprite_New(nullptr);
    CSprite* s = Sprite_Data(sprite);
    std::vector<std::uint32_t> px(64, Word(255, 0, 0));
    s->width = s->height = 8;
    s->frameCount = s->frameTextureCount = 1;
    s->frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t)));
    s->frameTextures[0] = GR_Texture_CreateFromPixels(8, 8, px.data(), 256, kSurfaceRGBA8, 0);
    auto* sequence = new CSequence;
    const int index = Sequence_Add(sequence);
    CSequenceBaseTrack* t = sequence->AddTrack(kTrackGraphic);
    SequenceKeyframe k;
    k.length = sequence->length;
    k.channels.push_back({0, sprite, "", -1, 0, false, 0});
    t->keys.push_back(k);
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    e->sequence = index;
    e->x = 50;
    Layer_AddElement(&room, layer, e, true);
    // The layer made the element's instance; the evaluation (not built here) gives it its tree.
    CSequenceInstance* inst = SequenceInstance_Get(e->sequenceInstance);
    ASSERT_NE(inst, nullptr);
    inst->AddNode();
    layer->xoffset = 10;
    const Image img = Pass();
    EXPECT_TRUE(PixelIs(img, 61, 1, kRed));
    EXPECT_TRUE(PixelIs(img, 67, 7, kRed));
    EXPECT_TRUE(PixelIs(img, 59, 1, kBlack));
    // Removing the element ends its instance.
    const int id = e->sequenceInstance;
    Layer_RemoveElementById(&room, e->id, false, false, true);
    EXPECT_EQ(SequenceInstance_Get(id), nullptr);
}

// Pixels of the frame that are not black inside a box.
int LitIn(const Image& img, int x1, int y1, int x2, int y2) {
    int lit = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x) {
            const Rgba p = img.At(x, y);
            lit += p.r + p.g + p.b > 0;
        }
    return lit;
}

RValue Num(double x) {
    RValue v;
    v.InitNumber(x);
    return v;
}

// A sprite and a text placed on the layer by the element built-ins, as a script places them.
TEST_F(LayerElementDrawTest, SpritesAndTextsPlacedByTheBuiltins) {
    const int sprite = HalvesSprite();
    const int font = Font_AddTTF("DejaVuSans", 12, false, false, 32, 127);
    ASSERT_GE(font, 0);
    Function_LayerElements_Register(
        [](const char* name, BuiltinFunction fn, int argc) { Function_Add(name, fn, argc, false); });
    auto call = [](const char* name, std::vector<RValue> args) {
        RValue r = test_support::CallBuiltinByName(name, args);
        for (RValue& a : args) a.Release();
        return r;
    };
    auto text = [](const char* t) {
        RValue v;
        v.InitUndefined();
        v.SetString(t);
        return v;
    };
    const double s = call("layer_sprite_create", {text("ELEMENTS"), Num(40), Num(30), Num(sprite)}).val;
    call("layer_sprite_xscale", {Num(s), Num(2)});
    call("layer_sprite_yscale", {Num(s), Num(2)});
    call("layer_sprite_blend", {Num(s), Num(0x00FFFF)}); // yellow: white shows yellow, green stays green
    RValue fontRef;
    fontRef.InitRef(REFTYPE_FONT, font);
    const double t = call("layer_text_create", {text("elements"), Num(100), Num(60), fontRef, text("Hi")}).val;
    Image img = Pass();
    // The 8 x 8 sprite at twice its size about its middle: pixels 32 to 48 across and 22 to 38 down.
    EXPECT_TRUE(PixelIs(img, 34, 30, kYellow));
    EXPECT_TRUE(PixelIs(img, 46, 36, kGreen));
    EXPECT_TRUE(PixelIs(img, 49, 30, kBlack));
    EXPECT_TRUE(PixelIs(img, 40, 20, kBlack));
    EXPECT_GT(LitIn(img, 100, 60, 130, 80), 10);
    EXPECT_EQ(LitIn(img, 0, 60, 30, 80), 0);
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "layer_elements_placed");
    // Moved and hidden by the built-ins, drawn again.
    call("layer_text_x", {Num(t), Num(5)});
    call("layer_sprite_alpha", {Num(s), Num(0)});
    BeginTestFrame();
    img = Pass();
    EXPECT_EQ(LitIn(img, 100, 60, 130, 80), 0);
    EXPECT_GT(LitIn(img, 5, 60, 35, 80), 10);
    EXPECT_EQ(LitIn(img, 30, 20, 50, 40), 0);
    Font_Init();
}

} // namespace

} // namespace layer_element_draw_tests

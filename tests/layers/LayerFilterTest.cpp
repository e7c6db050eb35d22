// A colour-inverting filter on a room layer, drawn by the layer pass and read back: over the layer
// alone onto the frame, over everything drawn so far into a surface, and not at all while the
// layer's effect is disabled. The back layer is a blue colour; the front one an 8 x 8 sprite, white
// on its left and green on its right, at the corner.
#include "layers/LayerGL.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Surface_Table.h"
#include "support/ShaderImage.h"
#include "support/TestConsole.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace layer_filter_tests {

using namespace layer_gl;

namespace {

constexpr Rgba kMagenta{255, 0, 255, 255};

class LayerFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = g_DebugConsole;
        g_DebugConsole = &quiet;
        BeginTestFrame();
        ASSERT_TRUE(test_support::LoadShaderImage(image, {test_support::InvertFilterShader()}));
        EffectsManager_AddEffectInfo("fx_invert", EffectInfo_FromJson(test_support::kInvertInfo));
        Run_Room = &room;
        room.width = kW, room.height = kH;
        back = Layer_Create(&room, 100, "back", kLayerKindOrdinary);
        front = Layer_Create(&room, 0, "front", kLayerKindOrdinary);
        Background(back, -1, 0xFF0000);
        Background(front, HalvesSprite(), 0xFFFFFF);
        ZDObjectBase* made = EffectsManager_CreateEffect("fx_invert");
        ASSERT_TRUE(made);
        RValue effect;
        effect.InitObject(made);
        Layer_SetFxStruct(&room, front, effect);
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        RValue none;
        none.InitUndefined();
        Layer_SetFxStruct(&room, front, none);
        Layer_DestroyAll(&room);
        Run_Room = nullptr;
        EffectsManager_Clear();
        EffectsManager_ForgetInfos();
        Sprite_FreeAll();
        Shader_FreeAll();
        g_DataFile = DataFileImage{};
        g_DebugConsole = saved;
    }
    void Background(CLayer* layer, int sprite, std::uint32_t blend) {
        auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
        e->data = new BackgroundData;
        e->data->sprite = sprite;
        e->data->blend = blend;
        Layer_AddElement(&room, layer, e, true);
    }
    void SingleLayer(bool on) {
        EffectInstance_GetHost(front->effectStruct)->SetMemberInt("qfAffectsSingleLayerOnly", on, 7);
    }
    static void Pass() { Layer_Draw(LayerRect{0, 0, float(kW), float(kH)}, kLayerMaskViews); }

    test_support::TestConsole quiet{test_support::TestConsole::Mode::Quiet};
    tagIConsole* saved = nullptr;
    std::vector<std::uint8_t> image;
    CRoom room;
    CLayer* back = nullptr;
    CLayer* front = nullptr;
};

TEST_F(LayerFilterTest, TheLayerAloneIsInvertedOverTheUntouchedBackLayer) {
    SingleLayer(true);
    Pass();
    const Image img = ReadFrame();
    SavePng(img, "layers_filter_single_layer");
    EXPECT_TRUE(PixelIs(img, 2, 2, kBlack, 1));
    EXPECT_TRUE(PixelIs(img, 6, 2, kMagenta, 1));
    EXPECT_TRUE(PixelIs(img, 40, 40, kBlue, 1)) << "outside the sprite the layer is transparent";
}

TEST_F(LayerFilterTest, OnTheWholeTargetEverythingDrawnSoFarIsInverted) {
    const int surface = Surface_Create(kW, kH, -1, 6);
    Surface_SetTarget(surface, -1);
    Pass();
    Surface_ResetTarget();
    const Image img = ReadTextureImage(GR_Texture_GetHandle(Surface_GetTexture(surface)));
    SavePng(img, "layers_filter_whole_target");
    EXPECT_TRUE(PixelIs(img, 2, 2, kBlack, 1));
    EXPECT_TRUE(PixelIs(img, 6, 2, kMagenta, 1));
    EXPECT_TRUE(PixelIs(img, 40, 40, kYellow, 1)) << "the back layer inverted too";
    Surface_Free(surface, true);
}

TEST_F(LayerFilterTest, ADisabledEffectDrawsTheLayerAsItIs) {
    SingleLayer(true);
    front->effectEnabled = false;
    Pass();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 2, 2, kWhite, 1));
    EXPECT_TRUE(PixelIs(img, 6, 2, kGreen, 1));
}

} // namespace

} // namespace layer_filter_tests

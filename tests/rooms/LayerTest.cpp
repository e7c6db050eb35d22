// Layer list order, element order within a layer, and instances kept on the layer of their depth.
#include "Files/Background/Background_Chunk.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ScriptRef.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Object/RTree.h"
#include "Files/Run/Run_Main.h"
#include "Win32/QuillfenM.h"
#include "Platform/MemoryManager.h"
#include "support/SkeletonSprites.h"
#include "support/SpriteTestSupport.h"
#include "builder/Tilesets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Tileset 2 of a builder-made tileset chunk animates 4 frames of 250 ms (slots 0 and 1 are empty).
void LoadAnimatedTileset(std::vector<std::uint8_t>& image) {
    qfbuild::TilesetDesc none;
    none.present = false;
    qfbuild::TilesetDesc t;
    t.name = "ts_animated";
    t.tileCount = 2;
    t.frameCount = 4;
    t.frameLengthMicros = 250000;
    qfbuild::DataFileWriter w;
    qfbuild::WriteTilesets(w, {none, none, t});
    image = w.Finish(true);
    std::uint32_t length;
    std::memcpy(&length, &image[12], 4);
    Background_Load(image.data() + 16, length, image.data());
}

namespace {

class LayerTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_MarkMainThread(); }
    void TearDown() override { Instance_ClearIdMap(); }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (CLayer* l = room.layers.first; l; l = l->next)
            out.push_back(l->name ? l->name : "dyn" + std::to_string(l->depth));
        return out;
    }
    CRoom room;
};

TEST_F(LayerTest, LayersKeepKindThenDepthOrderAndArrivalOrderAtEqualDepth) {
    Layer_Create(&room, 10, "b", 1);
    Layer_Create(&room, 0, "a", 1);
    Layer_Create(&room, 10, "c", 1);
    Layer_Create(&room, 500, "ui", 2); // screen-space: before every ordinary layer
    Layer_Create(&room, 5, "ui2", 4);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ui2", "ui", "a", "b", "c"}));
    EXPECT_EQ(Layer_FindByName(&room, "B"), Layer_FindById(&room, Layer_FindByName(&room, "b")->id));
    // A depth is looked for from the first layer, screen-space ones included, up to the first
    // deeper layer: ui (500) ends the walk before the ordinary layers of depth 10.
    EXPECT_EQ(Layer_FindAtDepth(&room, 5, false), Layer_FindByName(&room, "ui2"));
    EXPECT_EQ(Layer_FindAtDepth(&room, 10, false), nullptr);
    Layer_FindByName(&room, "ui")->depth = -500;
    EXPECT_EQ(Layer_FindAtDepth(&room, 10, false), Layer_FindByName(&room, "b"));
}

TEST_F(LayerTest, MovingALayerLandsInFrontOrBehindTheLayersOfThatDepth) {
    Layer_Create(&room, 0, "m", 1);
    Layer_Create(&room, 10, "x", 1);
    Layer_Create(&room, 10, "y", 1);
    Layer_Create(&room, 20, "n", 1);
    Layer_SetDepth(&room, Layer_FindByName(&room, "m"), 10, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"x", "y", "m", "n"}));
    Layer_SetDepth(&room, Layer_FindByName(&room, "n"), 10, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"n", "x", "y", "m"}));
}

TEST_F(LayerTest, InstancesByDepthUseDynamicLayersOfTheTruncatedDepth) {
    CInstance* a = room.CreateInstanceDepth(0, 0, 0, -1);
    a->depth = 7.9f;
    Layer_RemoveInstance(&room, a);
    Layer_AddInstance(&room, a);
    CLayer* l7 = Layer_FindById(&room, a->m_layerId);
    ASSERT_NE(l7, nullptr);
    EXPECT_TRUE(l7->dynamic);
    EXPECT_EQ(l7->depth, 7);
    CInstance* b = room.CreateInstanceDepth(0, 0, 7, -1);
    EXPECT_EQ(b->m_layerId, l7->id); // reused
    CInstance* c = room.CreateInstanceDepth(0, 0, 0, -1);
    c->depth = -7.9f;
    Layer_RemoveInstance(&room, c);
    Layer_AddInstance(&room, c);
    EXPECT_EQ(Layer_FindById(&room, c->m_layerId)->depth, -7);
    // Adding an instance that has its element already does nothing.
    const int count = l7->count;
    Layer_AddInstanceElement(&room, l7, a, 0);
    EXPECT_EQ(l7->count, count);
}

TEST_F(LayerTest, DepthChangeMovesAOneInstanceLayerOrTheInstance) {
    CInstance* a = room.CreateInstanceDepth(0, 0, 100, -1);
    const int layerId = a->m_layerId;
    a->depth = 110;
    Layer_UpdateInstanceDepth(&room, a);
    EXPECT_EQ(a->m_layerId, layerId);
    EXPECT_EQ(Layer_FindById(&room, layerId)->depth, 110);
    a->depth = 130.5f;
    Layer_UpdateInstanceDepth(&room, a);
    EXPECT_NE(a->m_layerId, layerId);
    EXPECT_EQ(Layer_FindById(&room, a->m_layerId)->depth, 130);
    EXPECT_FLOAT_EQ(a->depth, 130); // placed on its new layer, the instance takes the layer's depth
}

TEST_F(LayerTest, TheDepthWalkStopsAtAScreenSpaceLayerOfGreaterDepth) {
    // Screen-space layers lead the list: one deeper than the instances ends every walk at once.
    Layer_Create(&room, 100, "ui", 2);
    CInstance* a = room.CreateInstanceDepth(0, 0, 0, -1);
    CInstance* b = room.CreateInstanceDepth(0, 0, 0, -1);
    CLayer* la = Layer_FindById(&room, a->m_layerId);
    CLayer* lb = Layer_FindById(&room, b->m_layerId);
    ASSERT_TRUE(la && lb);
    EXPECT_NE(la, lb);
    EXPECT_TRUE(la->dynamic && lb->dynamic);
    EXPECT_EQ(Names(), (std::vector<std::string>{"ui", "dyn0", "dyn0"}));
    // A shallower one is walked past.
    room.layers.first->depth = -100;
    CInstance* c = room.CreateInstanceDepth(0, 0, 0, -1);
    EXPECT_EQ(c->m_layerId, la->id);
}

TEST_F(LayerTest, WaitingLayersEnterTheNextRoomTheNewestFirst) {
    Layer_ProcessPending(nullptr); // layers other tests left waiting
    Layer_Create(&room, 0, "first", 2);
    Layer_Create(&room, 0, "second", 2);
    Layer_Create(&room, 10, "gui", 4);
    Layer_Create(&room, -5, "ordinary", 1);
    Layer_DetachUILayers(&room); // they wait in the order first, second, gui
    EXPECT_EQ(Names(), (std::vector<std::string>{"ordinary"}));
    CRoom next;
    Layer_Create(&next, -5, "there", 1);
    Layer_ProcessPending(&next);
    std::vector<std::string> names;
    for (CLayer* l = next.layers.first; l; l = l->next) names.push_back(l->name);
    // Each goes behind the layers of its depth that are already there.
    EXPECT_EQ(names, (std::vector<std::string>{"second", "first", "gui", "there"}));
    EXPECT_EQ(Layer_FindById(&next, Layer_FindByName(&next, "first")->id), Layer_FindByName(&next, "first"));
}

// A GUI size of 0 counts as unset, and a game rectangle of no size (no window here) gives scale 1:
// the GUI transform stays finite.
TEST_F(LayerTest, AGuiOfNoSizeGivesAFiniteTransform) {
    const GuiSettings saved = g_GuiSettings;
    for (float size : {-1.0f, 0.0f}) {
        g_GuiSettings.width = g_GuiSettings.height = size;
        GuiTransform t;
        GUI_ComputeTransform(&t);
        EXPECT_EQ(t.scaleX, 1) << size;
        EXPECT_EQ(t.scaleY, 1) << size;
        for (float v : t.inverse) EXPECT_TRUE(std::isfinite(v)) << size;
    }
    g_GuiSettings = saved;
}

// The GUI transform's inverse is the input's window-to-GUI mapping: a GUI drawn at twice and four
// times the window's scale maps window distances to a half and a quarter.
TEST_F(LayerTest, TheGuisInverseMapsTheInputsWindowPositions) {
    const GuiSettings saved = g_GuiSettings;
    g_GuiSettings.maximise = true;
    g_GuiSettings.maxScaleX = 2, g_GuiSettings.maxScaleY = 4;
    GUI_ApplySize();
    EXPECT_FLOAT_EQ(Input_WindowToGuiX(10, 20) - Input_WindowToGuiX(0, 20), 5);
    EXPECT_FLOAT_EQ(Input_WindowToGuiY(10, 20) - Input_WindowToGuiY(10, 0), 5);
    EXPECT_FLOAT_EQ(Input_WindowToGuiX(10, 20), 10 * g_GuiInverse[0] + 20 * g_GuiInverse[4] + g_GuiInverse[12]);
    g_GuiSettings = saved;
    GUI_ApplySize();
    EXPECT_FLOAT_EQ(Input_WindowToGuiX(10, 20) - Input_WindowToGuiX(0, 20), 10);
}

TEST_F(LayerTest, OrdinaryLayerHoldsActiveInstancesThenOtherElementsThenDeactivatedOnes) {
    CLayer* l = Layer_Create(&room, 0, "la", 1);
    CInstance* a = room.CreateInstanceLayer(0, 0, l, -1);
    CInstance* b = room.CreateInstanceLayer(0, 0, l, -1);
    CInstance* d = room.CreateInstanceLayer(0, 0, l, -1);
    d->SetDeactivated(true);
    room.RelinkDeactivated();
    auto* sprite = LayerElement_Take(kLayerElementSprite);
    Layer_AddElement(&room, l, sprite, false);
    std::vector<std::string> order;
    for (CLayerElement* e = l->first; e; e = e->next) {
        if (e->kind == kLayerElementSprite)
            order.push_back("sprite");
        else
            order.push_back(std::to_string(static_cast<CLayerInstanceElement*>(e)->instance->id - a->id));
    }
    EXPECT_EQ(order,
              (std::vector<std::string>{std::to_string(b->id - a->id), "0", "sprite", std::to_string(d->id - a->id)}));
    EXPECT_TRUE(room.deactivated.Contains(d));
    // Queued for removal: the element waits for the pending pass and is then gone.
    Layer_QueueElementDestroy(sprite);
    EXPECT_EQ(Layer_FindElement(&room, sprite->id, nullptr), sprite);
    EXPECT_EQ(Layer_PendingElementDestroys.size(), 1u);
    Layer_PendingElementDestroys.clear();
}

TEST_F(LayerTest, ParticleElementsFindOrMakeTheLayerOfTheirDepth) {
    CLayer* named = Layer_Create(&room, 20, "named", 1);
    auto* e = LayerElement_Take(kLayerElementParticle);
    EXPECT_EQ(Layer_AddParticleElement(&room, 30, e, false, false), -1);
    EXPECT_GE(Layer_AddParticleElement(&room, 20, e, false, false), 0);
    EXPECT_EQ(e->layer, named);
    auto* f = LayerElement_Take(kLayerElementParticle);
    EXPECT_GE(Layer_AddParticleElement(&room, 20, f, false, true), 0);
    EXPECT_TRUE(f->layer->dynamic); // only a dynamic layer counts when it may make one
    EXPECT_EQ(f->layer->depth, 20);
}

TEST_F(LayerTest, ReapingMoreThanTwoHundredFiftyRebuildsTheSpatialIndex) {
    for (int n : {250, 251}) {
        for (int k = 0; k < n; ++k) {
            CInstance* i = room.CreateInstanceDepth(0, 0, 0, -1);
            i->m_instanceFlags |= kInstanceDestroyed;
            ++g_InstanceDestroyedCount;
        }
        const int before = g_RTreeRebuildCount;
        room.ReapDestroyed(false);
        EXPECT_EQ(g_RTreeRebuildCount - before, n > 250 ? 1 : 0) << n;
        EXPECT_EQ(room.active.count, 0);
        EXPECT_EQ(Instance_IdMapCount(), 0);
    }
}

TEST_F(LayerTest, BeginStepScrollsLayersAndAdvancesBackgroundsBySpeedType) {
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    FrameTimer_SetFPS(&g_MainFrameTimer, 60);
    CLayer* l = Layer_Create(&room, 0, "bg", 1);
    l->hspeed = 1.5f;
    l->vspeed = -2;
    auto* perSecond = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    perSecond->data = new BackgroundData;
    perSecond->data->imageSpeed = 2;
    perSecond->data->speedType = 0;
    auto* perFrame = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    perFrame->data = new BackgroundData;
    perFrame->data->imageSpeed = 2;
    perFrame->data->speedType = 1;
    Layer_AddElement(&room, l, perSecond, false);
    Layer_AddElement(&room, l, perFrame, false);
    room.BeginStep();
    room.BeginStep();
    EXPECT_FLOAT_EQ(l->xoffset, 3);
    EXPECT_FLOAT_EQ(l->yoffset, -4);
    EXPECT_NEAR(perSecond->data->imageIndex, 2.0 / 30.0, 1e-6);
    EXPECT_FLOAT_EQ(perFrame->data->imageIndex, 4);
    FrameTimer_SetFPS(&g_MainFrameTimer, fps);
}

TEST_F(LayerTest, BeginStepAnimatesABackgroundAmongInstancesUntilADeactivatedOneLeadsIt) {
    // Two dynamic layers of one instance each; the second gets a background and is then merged
    // into the first.
    CInstance* a = room.CreateInstanceDepth(0, 0, 0, -1);
    CInstance* b = room.CreateInstanceDepth(0, 0, 5, -1);
    CLayer* la = Layer_FindById(&room, a->m_layerId);
    CLayer* lb = Layer_FindById(&room, b->m_layerId);
    ASSERT_TRUE(la && lb && la != lb && la->dynamic && lb->dynamic);
    auto* bg = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    bg->data = new BackgroundData;
    bg->data->imageSpeed = 1;
    bg->data->speedType = 1;
    room.BeginStep();
    Layer_AddElement(&room, lb, bg, false);
    room.BeginStep();
    EXPECT_FLOAT_EQ(bg->data->imageIndex, 1);
    Layer_SetDepth(&room, lb, 0, true);
    ASSERT_EQ(bg->layer, la);
    room.BeginStep();
    EXPECT_FLOAT_EQ(bg->data->imageIndex, 2);
    // Deactivated but not yet moved behind the other elements: the walk of the layer ends there.
    a->m_instanceFlags |= kInstanceDeactivated;
    room.BeginStep();
    EXPECT_FLOAT_EQ(bg->data->imageIndex, 2);
}

TEST_F(LayerTest, BeginStepAnimatesSpritesByPlaybackSpeedAndTilemapsByTheirTileset) {
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    FrameTimer_SetFPS(&g_MainFrameTimer, 30);
    // Sprite 3 has 4 frames at 15 a second.
    test_support::TestSprite animated;
    animated.frames = 4;
    animated.speed = 15;
    test_support::SetTestSprites({std::nullopt, std::nullopt, std::nullopt, animated});
    std::vector<std::uint8_t> image;
    LoadAnimatedTileset(image);
    CLayer* l = Layer_Create(&room, 0, "assets", 1);
    auto* sprite = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    sprite->sprite = 3;
    sprite->imageSpeed = 2;
    sprite->imageIndex = 3;
    auto* missing = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    missing->sprite = 9;
    auto* tiles = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    tiles->tileset = 2;
    Layer_AddElement(&room, l, sprite, false);
    Layer_AddElement(&room, l, missing, false);
    Layer_AddElement(&room, l, tiles, false);
    // 15 frames a second at 30 fps, times the element's speed 2: one frame per step, wrapping.
    room.BeginStep();
    EXPECT_FLOAT_EQ(sprite->imageIndex, 0);
    room.BeginStep();
    EXPECT_FLOAT_EQ(sprite->imageIndex, 1);
    EXPECT_FLOAT_EQ(missing->imageIndex, 0);
    // 4 frames a second at 30 fps: 2/15 of a frame per step, modulo 4.
    for (int k = 0; k < 28; ++k) room.BeginStep();
    EXPECT_NEAR(tiles->frame, 0, 1e-3);
    room.BeginStep();
    EXPECT_NEAR(tiles->frame, 4.0 / 30.0, 1e-4);
    Sprite_Init();
    Background_FreeAll();
    FrameTimer_SetFPS(&g_MainFrameTimer, fps);
}

// A skeleton sprite's elements count the frames of its default animation, and one without
// skeleton data has one frame: a background on either wraps there.
TEST_F(LayerTest, BeginStepWrapsABackgroundOfASkeletonSpriteAtItsAnimationsFrames) {
    Sprite_Init();
    const int arm = test_support::NewArmSkeletonSprite();
    ASSERT_GE(arm, 0);
    const int bare = Sprite_New("bare");
    Sprite_Data(bare)->kind = kSpriteSkeleton;
    const int frames = Sprite_GetElementFrameCount(arm);
    ASSERT_GT(frames, 1);
    EXPECT_EQ(Sprite_GetElementFrameCount(bare), 1);
    CLayer* l = Layer_Create(&room, 0, "bg", 1);
    auto background = [&](int sprite, float index) {
        auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
        e->data = new BackgroundData;
        e->data->sprite = sprite;
        e->data->imageSpeed = 1;
        e->data->speedType = 1;
        e->data->imageIndex = index;
        Layer_AddElement(&room, l, e, false);
        return e;
    };
    CLayerBackgroundElement* onArm = background(arm, float(frames) - 0.5f);
    CLayerBackgroundElement* onBare = background(bare, 0.25f);
    room.BeginStep();
    EXPECT_FLOAT_EQ(onArm->data->imageIndex, 0.5f);
    EXPECT_FLOAT_EQ(onBare->data->imageIndex, 0.25f);
    Sprite_Init();
}

} // namespace

namespace {

TEST_F(LayerTest, ScriptValuesKeepALayerProxyAndTheScriptHost) {
    CLayer* layer = Layer_Create(&room, 0, "scripts", 1);
    EXPECT_EQ(layer->gcProxy, nullptr);
    EXPECT_EQ(Layer_ScriptHost(), nullptr);
    // A method: the layer gets a pinned proxy that marks the value, and the script host is made.
    RValue method;
    method.InitObject(new CScriptRef(0, VALUE_UNSET));
    layer->SetBeginScript(method);
    ASSERT_NE(layer->gcProxy, nullptr);
    Layer_GCProxy* proxy = layer->gcProxy;
    EXPECT_TRUE(GC_IsPinned(proxy));
    EXPECT_EQ(proxy->m_pLayer, layer);
    EXPECT_TRUE(layer->HasBeginScript());
    EXPECT_NE(Layer_ScriptHost(), nullptr);
    // A value that is no script is reported and stored all the same; -1 is no script.
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    RValue text;
    text.InitUndefined();
    text.SetString("not a script");
    layer->SetEndScript(text);
    text.Release();
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    EXPECT_EQ(layer->endScript.Kind(), VALUE_STRING);
    EXPECT_FALSE(layer->HasEndScript());
    // The room's copy of a definition's layer gets a proxy of its own for the method.
    CRoom inPlay;
    Layer_CopyRoomLayers(&inPlay, &room);
    CLayer* copy = Layer_FindByName(&inPlay, "scripts");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->gcProxy, nullptr);
    EXPECT_NE(copy->gcProxy, proxy);
    EXPECT_EQ(copy->beginScript.pObject, method.pObject);
    // Freeing the layer lets the proxy go; the room end drops the host.
    Layer_DestroyAll(&room);
    EXPECT_FALSE(GC_IsPinned(proxy));
    EXPECT_EQ(proxy->m_pLayer, nullptr);
    Layer_ReleaseElementLinks(&inPlay);
    EXPECT_EQ(Layer_ScriptHost(), nullptr);
}

TEST_F(LayerTest, AKeptRoomEnteredAgainGetsItsLayerScriptHostBack) {
    CLayer* layer = Layer_Create(&room, 0, "scripted", 1);
    RValue script;
    script.InitNumber(2);
    layer->SetBeginScript(script);
    ASSERT_NE(Layer_ScriptHost(), nullptr);
    Layer_ReleaseElementLinks(&room); // the room ends and is kept with its layers
    EXPECT_EQ(Layer_ScriptHost(), nullptr);
    Layer_CreateSequenceInstances(&room); // and is entered again
    EXPECT_NE(Layer_ScriptHost(), nullptr);
    Layer_ReleaseElementLinks(&room);
}

TEST_F(LayerTest, TheRoomStartPlacesOnlyTheRoomsOwnInstances) {
    // Another room's instance without a layer element (as a kept room's are at its end) stays off
    // this room's layers.
    CRoom kept;
    CInstance* other = kept.CreateInstanceDepth(0, 0, 5, -1);
    Layer_RemoveInstance(&kept, other);
    CInstance* mine = room.CreateInstanceDepth(0, 0, 5, -1);
    Layer_RemoveInstance(&room, mine);
    Layer_CreateSequenceInstances(&room);
    EXPECT_TRUE(mine->m_instanceFlags & kInstanceHasElement);
    EXPECT_FALSE(other->m_instanceFlags & kInstanceHasElement);
    EXPECT_EQ(Layer_InstanceElementId(&room, other), -1);
    Layer_ReleaseElementLinks(&room);
}

TEST_F(LayerTest, AnInstanceTakenByAnotherLayersElementIsFoundThroughThatElement) {
    CLayer* a = Layer_Create(&room, 0, "a", 1);
    CLayer* b = Layer_Create(&room, 10, "b", 1);
    CInstance* i = room.CreateInstanceLayer(0, 0, a, -1);
    // An element for the instance on b, as layer_add_instance leaves one for a room's start.
    auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
    e->instanceId = i->id;
    Layer_AddElement(&room, b, e, true);
    EXPECT_EQ(a->count, 0);
    ASSERT_EQ(b->count, 1);
    EXPECT_EQ(e->instance, i);
    EXPECT_EQ(i->m_layerId, b->id);
    // The instance-element map names the element that holds the instance now.
    EXPECT_EQ(Layer_InstanceElementId(&room, i), e->id);
    Layer_RemoveInstance(&room, i);
    EXPECT_EQ(b->count, 0);
}

TEST_F(LayerTest, ACopiedTextOfAnElementsOwnBecomesTheCopysOwn) {
    CLayer* layer = Layer_Create(&room, 0, "texts", 1);
    auto* text = static_cast<CLayerTextElement*>(LayerElement_Take(kLayerElementText));
    text->text = MemoryManager_StrDup("set by a script");
    text->ownsText = true;
    Layer_AddElement(&room, layer, text, false);
    CRoom inPlay;
    Layer_CopyRoomLayers(&inPlay, &room);
    auto* copy = static_cast<CLayerTextElement*>(Layer_FindElement(&inPlay, text->id, nullptr));
    ASSERT_NE(copy, nullptr);
    // Each element frees its own text: the room in play ending leaves the definition's.
    EXPECT_NE(copy->text, text->text);
    EXPECT_STREQ(copy->text, "set by a script");
    Layer_DestroyAll(&inPlay);
    EXPECT_STREQ(text->text, "set by a script");
}

struct SavedLayer {
    IBuffer buffer;
    void S32(std::int32_t v) { Put(BUFFER_S32, v); }
    void U32(std::uint32_t v) { Put(BUFFER_U32, static_cast<double>(v)); }
    void F32(float v) { Put(BUFFER_F32, v); }
    void Put(int type, double v) {
        RValue r;
        r.InitNumber(v);
        buffer.Write(type, r);
    }
    // The layer fields, from its id to its shader.
    void Header(std::int32_t id, const char* name, std::int32_t depth, std::int32_t begin) {
        S32(id);
        buffer.WriteString(name);
        S32(depth);
        for (float f : {1.5f, 2.5f, 0.25f, -0.5f}) F32(f);
        S32(1); // visible
        S32(0); // dynamic
        S32(begin);
        S32(-1); // end script
        S32(-1); // effect
        S32(-1); // shader
    }
};

TEST_F(LayerTest, SavedLayerComesBackWithItsElementsUnderNewIds) {
    Layer_Create(&room, 10, "near", 1);
    Layer_Create(&room, 50, "far", 1);
    SavedLayer s;
    s.Header(7, "saved", 30, 2);
    s.S32(1); // one background
    for (std::int32_t v : {1, 0, 4, 1, 0}) s.S32(v);
    s.F32(1), s.F32(2);
    s.S32(0), s.S32(0xFF00FF);
    s.F32(0.5f), s.F32(3), s.F32(1);
    s.S32(1);
    s.S32(1); // one tilemap of 2 x 1 cells
    s.S32(3);
    s.buffer.WriteString("saved");
    s.F32(8), s.F32(16);
    s.S32(2), s.S32(1);
    s.F32(0);
    s.U32(0x11), s.U32(0x22);
    s.U32(0x7FFFFFFF);
    s.S32(1); // one sprite
    s.S32(9), s.F32(2), s.S32(1), s.F32(1), s.F32(1), s.F32(90), s.U32(0xFFFFFF), s.F32(1), s.F32(4), s.F32(5);
    s.S32(1); // one tile
    s.S32(1), s.S32(6), s.F32(1), s.F32(2), s.S32(16), s.S32(16), s.F32(1), s.F32(1), s.F32(0), s.U32(0xFFFFFFFF);
    s.F32(1), s.S32(0), s.S32(32);
    const std::int32_t before = LayerElement_NextId();
    s.buffer.Seek(0);
    CLayer* layer = Layer_Deserialize(&room, &s.buffer);
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(s.buffer.Overrun());
    EXPECT_EQ(Names(), (std::vector<std::string>{"near", "saved", "far"}));
    EXPECT_EQ(layer->id, 7);
    EXPECT_EQ(layer->xoffset, 1.5f);
    EXPECT_EQ(layer->vspeed, -0.5f);
    EXPECT_EQ(layer->beginScript.val, 2.0);
    EXPECT_EQ(layer->effectStruct.Kind(), VALUE_INT32); // stored as it was read
    EXPECT_EQ(layer->effectStruct.v32, -1);
    EXPECT_NE(Layer_ScriptHost(), nullptr);
    ASSERT_EQ(layer->count, 4);
    std::vector<std::uint32_t> kinds;
    std::vector<std::int32_t> ids;
    for (CLayerElement* e = layer->first; e; e = e->next) kinds.push_back(e->kind), ids.push_back(e->id);
    // Each element goes in front of the earlier ones that are not instances.
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{kLayerElementTile, kLayerElementSprite, kLayerElementTilemap,
                                                 kLayerElementBackground}));
    EXPECT_EQ(ids, (std::vector<std::int32_t>{before + 4, before + 3, before + 2, before + 1}));
    auto* tilemap = static_cast<CLayerTilemapElement*>(layer->first->next->next);
    ASSERT_NE(tilemap->tiles, nullptr);
    EXPECT_EQ(tilemap->tiles[1], 0x22u);
    EXPECT_EQ(static_cast<CLayerBackgroundElement*>(layer->last)->data->imageIndex, 3.0f);
    EXPECT_EQ(static_cast<CLayerTileElement*>(layer->first)->sourceTop, 32);
    Layer_ReleaseElementLinks(&room);

    // A tilemap whose cell count the rest of the buffer cannot hold gets no storage.
    SavedLayer bad;
    bad.Header(8, "bad", 0, -1);
    bad.S32(0);
    bad.S32(1);
    bad.S32(0);
    bad.buffer.WriteString("bad");
    bad.F32(0), bad.F32(0), bad.S32(100000), bad.S32(100000), bad.F32(0);
    bad.buffer.Seek(0);
    CLayer* damaged = Layer_Deserialize(&room, &bad.buffer);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(static_cast<CLayerTilemapElement*>(damaged->first)->tiles, nullptr);
}

} // namespace

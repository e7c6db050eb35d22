// Layer list order, element order within a layer, and instances kept on the layer of their depth.
#include "Files/Object/Instance.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The spatial index is not built: this test program counts its rebuilds instead.
int g_rebuilds = 0;
void RTree_RebuildAll(bool) {
    ++g_rebuilds;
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
    a->depth = 130;
    Layer_UpdateInstanceDepth(&room, a);
    EXPECT_NE(a->m_layerId, layerId);
    EXPECT_EQ(Layer_FindById(&room, a->m_layerId)->depth, 130);
    EXPECT_FLOAT_EQ(a->depth, 130);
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
        const int before = g_rebuilds;
        room.ReapDestroyed(false);
        EXPECT_EQ(g_rebuilds - before, n > 250 ? 1 : 0) << n;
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

} // namespace

// Sequence elements drawn from sequences made in memory and read back: the element's transform
// and the sequence origin, the pairing of tracks with evaluation nodes, colour multipliers, nested
// sequences, clip masks (the subject only inside the mask, the stencil and states as before), and
// the key and frame rules the tracks draw by.
#include "layers/LayerGL.h"

#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <cmath>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sequence_draw_tests {

using namespace layer_gl;

namespace {

enum Sprites : int { sRed = 0, sGreen, sWhite, sBlue16 };

// A sprite of one frame of one colour, origin (0, 0).
void AddSolidSprite(int w, int h, std::uint32_t colour) {
    const int id = Sprite_New(nullptr);
    CSprite* s = Sprite_Data(id);
    std::vector<std::uint32_t> px(std::size_t(w) * h, colour);
    s->width = w;
    s->height = h;
    s->frameCount = 1;
    s->frameTextureCount = 1;
    s->frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t)));
    s->frameTextures[0] = GR_Texture_CreateFromPixels(w, h, px.data(), std::uint32_t(px.size() * 4), kSurfaceRGBA8, 0);
    s->InitBoundingBox();
}

void Translate(float m[16], float x, float y) {
    Matrix_Identity(m);
    m[12] = x;
    m[13] = y;
}

class SequenceDrawTest : public ::testing::Test {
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
        Sprite_Init();
        AddSolidSprite(8, 8, Word(255, 0, 0));
        AddSolidSprite(8, 8, Word(0, 255, 0));
        AddSolidSprite(8, 8, Word(255, 255, 255));
        AddSolidSprite(16, 16, Word(0, 0, 255));
        sequence = new CSequence;
        index = Sequence_Add(sequence);
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        Sequences_FreeAll();
        Sprite_FreeAll();
        g_DebugConsole = savedConsole;
    }
    // A graphic track showing a sprite over the whole sequence.
    CSequenceBaseTrack* Graphic(int sprite, CSequenceBaseTrack* parent = nullptr, CSequence* in = nullptr) {
        CSequenceBaseTrack* t = (in ? in : sequence)->AddTrack(kTrackGraphic, parent, "g");
        SequenceKeyframe k;
        k.start = 0;
        k.length = (in ? in : sequence)->length;
        k.channels.push_back({0, sprite, "", -1, 0, false, 0});
        t->keys.push_back(k);
        return t;
    }
    // The element's instance, made as a layer does at room start.
    CSequenceInstance* Instance() {
        element.sequence = index;
        element.sequenceInstance = SequenceInstance_Create(index, 1, 0);
        return SequenceInstance_Get(element.sequenceInstance);
    }
    Image Draw() {
        SequenceElement_Draw(LayerRect{0, 0, float(kW), float(kH)}, &layer, &element);
        return ReadFrame();
    }

    CSequence* sequence = nullptr;
    int index = -1;
    CLayer layer;
    CLayerSequenceElement element;
};

TEST_F(SequenceDrawTest, TheElementPlacesTheSequenceOriginAtItsPosition) {
    // Origin (10, 10); the sprite sits at (10, 10) of the sequence: it must land at (100, 50), twice
    // as large.
    sequence->originX = sequence->originY = 10;
    Graphic(sRed);
    CSequenceInstance* inst = Instance();
    Translate(inst->AddNode()->matrix, 10, 10);
    element.x = 100;
    element.y = 50;
    element.xscale = element.yscale = 2;
    const Image img = Draw();
    EXPECT_TRUE(PixelIs(img, 101, 51, kRed));
    EXPECT_TRUE(PixelIs(img, 114, 64, kRed));
    EXPECT_TRUE(PixelIs(img, 99, 49, kBlack));
    EXPECT_TRUE(PixelIs(img, 117, 67, kBlack));
    // The world matrix of before is back.
    float world[16], identity[16];
    Matrix_Get(kMatrixWorld, world);
    Matrix_Identity(identity);
    EXPECT_EQ(0, std::memcmp(world, identity, sizeof world));
}

TEST_F(SequenceDrawTest, TracksPairWithTheirNodesPastInvisibleAndParameterTracks) {
    // red (invisible, owns a node), a parameter track (owns none), green: green takes the second node.
    Graphic(sRed)->tags = kTrackTagInvisible;
    sequence->AddTrack(kTrackReal);
    Graphic(sGreen);
    CSequenceInstance* inst = Instance();
    Translate(inst->AddNode()->matrix, 0, 0);
    Translate(inst->AddNode()->matrix, 40, 20);
    const Image img = Draw();
    EXPECT_TRUE(PixelIs(img, 44, 24, kGreen));
    EXPECT_TRUE(PixelIs(img, 4, 4, kBlack)); // the invisible track drew nothing
}

TEST_F(SequenceDrawTest, ColourIsTheBlendTimesTheNodeMultipliers) {
    Graphic(sWhite);
    CSequenceInstance* inst = Instance();
    TrackEvalNode* n = inst->AddNode();
    n->colourA[0] = 0.5f, n->colourB[0] = 0.5f; // red 1
    n->colourA[1] = 0;                          // green 0
    n->colourA[2] = 2;                          // blue clamped to 255
    element.blend = 0xFF8000;                   // blue 255, green 128, red 0
    element.x = 20;
    const Image img = Draw();
    EXPECT_TRUE(PixelIs(img, 24, 4, Rgba{0, 0, 255, 255}, 1));
}

TEST_F(SequenceDrawTest, ANestedSequenceDrawsWithItsChildNodes) {
    CSequence* inner = new CSequence;
    const int innerIndex = Sequence_Add(inner);
    Graphic(sGreen, nullptr, inner);
    CSequenceBaseTrack* t = sequence->AddTrack(kTrackSequence, nullptr, "nested");
    SequenceKeyframe k;
    k.length = sequence->length;
    k.channels.push_back({0, innerIndex, "", -1, 0, false, 0});
    t->keys.push_back(k);
    CSequenceInstance* inst = Instance();
    TrackEvalNode* outer = inst->AddNode();
    Translate(outer->matrix, 30, 0);
    Translate(inst->AddNode(outer)->matrix, 0, 40);
    const Image img = Draw();
    EXPECT_TRUE(PixelIs(img, 34, 44, kGreen));
    EXPECT_TRUE(PixelIs(img, 4, 44, kBlack));
}

TEST_F(SequenceDrawTest, AClipMaskShowsItsSubjectOnlyWhereTheMaskDrew) {
    // Into a surface with a stencil: the mask is the red sprite at (4, 4), the subject the blue
    // 16 x 16 sprite at (0, 0).
    constexpr int kS = 32;
    const int colour = GR_Texture_CreateSurface(kS, kS, true, kSurfaceRGBA8);
    const int depth = GR_Texture_CreateSurface(kS, kS, false, kSurfaceDepth);
    ASSERT_TRUE(GR_D3D_PushTarget());
    GR_D3D_SetTarget(0, GR_Texture_GetHandle(colour), GR_Texture_GetHandle(depth));
    GR_SetViewport(0, 0, kS, kS);
    GR_SetupView(0, 0, kS, kS, 0);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);

    CSequenceBaseTrack* clip = sequence->AddTrack(kTrackClipMask, nullptr, "clip");
    CSequenceBaseTrack* mask = sequence->AddTrack(kTrackClipMaskMask, clip, "mask");
    CSequenceBaseTrack* subject = sequence->AddTrack(kTrackClipMaskSubject, clip, "subject");
    Graphic(sRed, mask);
    Graphic(sBlue16, subject);
    CSequenceInstance* inst = Instance();
    TrackEvalNode* clipNode = inst->AddNode();
    Translate(inst->AddNode(inst->AddNode(clipNode))->matrix, 4, 4); // mask, its sprite
    inst->AddNode(inst->AddNode(clipNode));                          // subject, its sprite
    std::uint32_t before[37];
    g_RenderStateManager.WriteStates(before);
    SequenceElement_Draw(LayerRect{0, 0, float(kS), float(kS)}, &layer, &element);
    VertexBuilder_Flush();
    std::uint32_t after[37];
    g_RenderStateManager.WriteStates(after);
    EXPECT_EQ(0, std::memcmp(before, after, sizeof before));
    // The stencil is 0 everywhere again: a yellow fill tested against 0 covers the whole surface.
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(kRsStencilEnable, 1);
    g_RenderStateManager.SetRenderState(kRsStencilFunc, 3);
    g_RenderStateManager.SetRenderState(kRsStencilRef, 0);
    auto read = [&] {
        VertexBuilder_Flush();
        Image img;
        img.w = img.h = kS;
        if (std::uint8_t* block = GR_D3D_ReadPixels(GR_Texture_GetHandle(colour), 0, 0, kS, kS)) {
            img.px.assign(block, block + std::size_t(kS) * kS * 4);
            Mem_Free(block);
        }
        return img;
    };
    const Image clipped = read();
    EXPECT_TRUE(PixelIs(clipped, 5, 5, kBlue));   // inside the mask: the subject
    EXPECT_TRUE(PixelIs(clipped, 11, 11, kBlue)); // (the mask itself is never seen)
    EXPECT_TRUE(PixelIs(clipped, 2, 2, kBlack));  // the subject outside the mask: hidden
    EXPECT_TRUE(PixelIs(clipped, 14, 14, kBlack));
    FillRect(0, 0, kS, kS, Word(255, 255, 0));
    const Image filled = read();
    for (int p : {2, 5, 11, 14, 30}) EXPECT_TRUE(PixelIs(filled, p, p, kYellow)) << p;
    g_RenderStateManager.PopState(false);
    GR_D3D_PopTarget();
    GR_Texture_Free(colour);
    GR_Texture_Free(depth);
}

TEST_F(SequenceDrawTest, NothingIsDrawnWithoutAnInstanceATreeOrAnActiveKey) {
    Graphic(sRed)->keys[0].start = 30;          // starts later than the head
    EXPECT_TRUE(PixelIs(Draw(), 4, 4, kBlack)); // no instance
    CSequenceInstance* inst = Instance();
    EXPECT_TRUE(PixelIs(Draw(), 4, 4, kBlack)); // no tree
    inst->AddNode();
    EXPECT_TRUE(PixelIs(Draw(), 4, 4, kBlack)); // no key at head 0
    inst->head = 30;
    EXPECT_TRUE(PixelIs(Draw(), 4, 4, kRed));
}

// ---------------------------------------------------------------------------------------------
// The rules tracks draw by (no drawing)

// A track's keys are made on the main thread, as the runner makes them.
using SequenceKeys = test_support::MainThreadTest;

TEST_F(SequenceKeys, TheActiveKeyFollowsStartsLengthsAndStretching) {
    CSequenceBaseTrack t;
    auto key = [](float start, float length, bool stretch) {
        SequenceKeyframe k;
        k.start = start, k.length = length, k.stretch = stretch;
        return k;
    };
    t.keys = {key(0, 10, false), key(20, 5, true), key(40, 20, false), key(70, 5, true)};
    struct Case {
        float head;
        int want;
    } cases[] = {
        {0, 0},   {9.5f, 0}, {10, -1}, // own length
        {20, 1},  {39, 1},             // stretched to the next start
        {40, 2},  {59, 2},   {60, -1}, // a gap
        {75, 3},  {500, 3},            // the last stretched key never ends
        {-1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, Track_ActiveKey(&t, c.head, 100)) << "head " << c.head;
    // A head equal to the sequence length still shows a key ending exactly there.
    CSequenceBaseTrack end;
    end.keys = {key(0, 60, false)};
    EXPECT_EQ(0, Track_ActiveKey(&end, 60, 60));
    EXPECT_EQ(-1, Track_ActiveKey(&end, 60, 61));
    // Keys shared through a link are read from the track that holds them.
    CSequenceBaseTrack linked;
    linked.linkedStore = &end;
    EXPECT_EQ(0, Track_ActiveKey(&linked, 30, 60));
}

TEST_F(SequenceKeys, FramePositionsWrapOverTheFrames) {
    const int cases[][2] = {{-1, 3}, {-4, 0}, {-5, 3}, {6, 2}, {0, 0}, {3, 3}, {4, 0}};
    for (const auto& c : cases) EXPECT_EQ(c[1], SequenceFrame_Wrap(c[0], 4)) << c[0];
}

TEST_F(SequenceKeys, LoopModesKeepTheHeadInsideTheSequence) {
    tagIConsole* saved = g_DebugConsole;
    test_support::TestConsole quiet(test_support::TestConsole::Mode::Quiet);
    g_DebugConsole = &quiet;
    CSequence s;
    s.length = 10;
    struct Case {
        int mode;
        float head, direction, wantHead, wantDirection;
        bool wrapped;
    } cases[] = {
        {kSequencePlayOnce, 12, 1, 10, 1, true}, {kSequencePlayOnce, -2, -1, 0, -1, true},
        {kSequenceLoop, 12, 1, 2, 1, true},      {kSequenceLoop, -3, -1, 7, -1, true},
        {kSequencePingPong, 12, 1, 8, -1, true}, {kSequencePingPong, -2, -1, 2, 1, true},
        {kSequenceLoop, 5, 1, 5, 1, false},
    };
    for (const Case& c : cases) {
        s.loopMode = c.mode;
        float h = c.head, d = c.direction;
        EXPECT_EQ(c.wrapped, Sequence_WrapHead(&s, &h, &d)) << c.mode << " " << c.head;
        EXPECT_FLOAT_EQ(c.wantHead, h) << c.mode << " " << c.head;
        EXPECT_FLOAT_EQ(c.wantDirection, d) << c.mode << " " << c.head;
    }
    g_DebugConsole = saved;
}

} // namespace

} // namespace sequence_draw_tests

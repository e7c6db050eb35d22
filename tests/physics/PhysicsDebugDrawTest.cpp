// Debug drawing read back as pixels: the world through the library's drawing with the script's
// flags, one body's fixtures in the drawing colour, and the colour and flags left as they were.
#include "PhysicsTestWorld.h"
#include "support/GraphicsFixture.h"
#include "support/TestSupport.h"

#include "Files/Sprite/Draw_State.h"

namespace {

// Draws bodies, fixtures and joints through the script built-ins and checks the frame that comes
// back, pixel by pixel. A test places instances with bodies, invokes a built-in by name, flushes
// the vertex builder and only then reads the frame, since vertices still waiting in the builder
// would be missing from the image. The world is made with 0.1 metres to the pixel, so a shape
// given in metres covers ten times that number of pixels. The frame is not cleared between two
// draws of one test, so checks for an empty frame come first.
class PhysicsDebugDrawTest : public GraphicsFixture {
protected:
    test_support::MainThreadMark mainThread; // the world and its instances live on the main thread
    void SetUp() override {
        GraphicsFixture::SetUp();
        Draw_InitCircleTable(); // as the runner's start does
        Function_ResetRegistry();
        Function_Physics_Register();
        world.Load({PhysicsObj("Thing")});
        ObjectLists_Build();
        world.Room().physicsWorld = new CPhysicsWorld(0.1f, 60);
    }
    void TearDown() override {
        world.End();
        PhysicsFixture_DeleteAll();
        Function_ResetRegistry();
        GraphicsFixture::TearDown();
    }
    // The position is set before the body is made, because the body is placed from the instance.
    // The callback fills in the definition while it is still unbound; the definition then stays
    // registered until TearDown deletes them all.
    CInstance* Body(float x, float y, const std::function<void(CPhysicsFixture*)>& shape) {
        CInstance* i = world.Add(nextId++, 0);
        i->x = x;
        i->y = y;
        const int id = PhysicsFixture_Create();
        shape(PhysicsFixture_Find(id));
        PhysicsWorld_CreateBody(PhysicsFixture_Find(id), i, 0, 0, false);
        return i;
    }
    static void Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr) {
        CallPhysics(name, args, self).Release();
    }
    static int Count(const Image& img, Rgba want, int tolerance) {
        int n = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x)
                if (PixelIs(img, x, y, want, tolerance)) ++n;
        return n;
    }
    test_world::ObjectWorld world;
    int nextId = 100001;
};

TEST_F(PhysicsDebugDrawTest, TheWorldIsDrawnOnlyWithFlagsAndInTheLibrarysColours) {
    // A static box of 40 x 20 px around (80, 60).
    Body(80, 60, [](CPhysicsFixture* f) { PhysicsFixture_SetBoxShape(f, 2, 1); });
    Draw_SetColour(Word(10, 20, 30));
    const std::uint32_t colour = Draw_GetColour();
    Call("physics_world_draw_debug", {Num(0)});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 80, 60, {0, 0, 0, 255}));
    Call("physics_world_draw_debug", {Num(1)});
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // Static bodies are filled in (0.5, 0.9, 0.5), each component times 256.
    EXPECT_TRUE(PixelIs(img, 80, 60, {128, 230, 128, 255}, 1));
    // The box spans x 60 to 100 and y 50 to 70, so (65, 55) lies near a corner inside it and (105,
    // 60) just beyond its right side.
    EXPECT_TRUE(PixelIs(img, 65, 55, {128, 230, 128, 255}, 1));
    EXPECT_TRUE(PixelIs(img, 105, 60, {0, 0, 0, 255}));
    EXPECT_EQ(Draw_GetColour(), colour);
    EXPECT_EQ(world.Room().physicsWorld->state->renderer.GetFlags(), 0u);
}

TEST_F(PhysicsDebugDrawTest, ABodyIsOutlinedInTheDrawingColourAndEdgesAreNotDrawn) {
    CInstance* circle = Body(40, 60, [](CPhysicsFixture* f) { PhysicsFixture_SetCircleShape(f, 1.5f); });
    CInstance* edge = Body(120, 60, [](CPhysicsFixture* f) { PhysicsFixture_SetEdgeShape(f, -1, 0, 1, 0); });
    Draw_SetColour(Word(255, 0, 0));
    Call("physics_draw_debug", {}, edge);
    VertexBuilder_Flush();
    // The edge would be a 20 px line from x 110 to 130. It has to be checked before the circle is
    // drawn, whose red pixels would stay in the frame.
    EXPECT_EQ(Count(ReadFrame(), {255, 0, 0, 255}, 0), 0);
    Call("physics_draw_debug", {}, circle);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // A radius of 1.5 m is 15 px, so the outline is about 94 px round; 40 leaves room for how the
    // line is rasterised.
    EXPECT_GT(Count(img, {255, 0, 0, 255}, 0), 40);
    EXPECT_TRUE(PixelIs(img, 40, 60, {0, 0, 0, 255})); // an outline, not a disc
    // Without a body nothing is drawn and nothing reported.
    CInstance* plain = world.Add(nextId++, 0);
    Call("physics_draw_debug", {}, plain);
}

TEST_F(PhysicsDebugDrawTest, ADistanceJointIsDrawnAsALineAndARopeNotAtAll) {
    // Edge shapes are not drawn, so red pixels in this test can come only from a joint.
    CInstance* a = Body(40, 60, [](CPhysicsFixture* f) { PhysicsFixture_SetEdgeShape(f, -1, 0, 1, 0); });
    CInstance* b = Body(120, 60, [](CPhysicsFixture* f) { PhysicsFixture_SetEdgeShape(f, -1, 0, 1, 0); });
    const double ia = a->id, ib = b->id;
    RValue rope = CallPhysics("physics_joint_rope_create", std::vector<double>{ia, ib, 40, 60, 120, 60, 100, 0}, a);
    ASSERT_GE(rope.ToReal(), 1);
    Draw_SetColour(Word(255, 0, 0));
    Call("physics_draw_debug", {}, a);
    VertexBuilder_Flush();
    EXPECT_EQ(Count(ReadFrame(), {255, 0, 0, 255}, 0), 0);
    Call("physics_joint_delete", {rope});
    RValue distance = CallPhysics("physics_joint_distance_create", std::vector<double>{ia, ib, 40, 60, 120, 60, 0}, a);
    ASSERT_GE(distance.ToReal(), 1);
    Call("physics_draw_debug", {}, a);
    VertexBuilder_Flush();
    // The anchors are 80 px apart, from x 40 to 120, so a drawn line gives well over 40 red
    // pixels.
    EXPECT_GT(Count(ReadFrame(), {255, 0, 0, 255}, 0), 40);
}

} // namespace

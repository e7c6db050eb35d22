// Physics particles drawn as a sprite's frame and read back: which particles the type mask and
// the category select, each in its own colour, and the extended form's scale and one colour.
#include "PhysicsTestWorld.h"
#include "support/GraphicsFixture.h"
#include "support/SpriteTestSupport.h"

#include "Files/Physics/PhysicsWorld_Particles.h"
#include "Files/Sprite/Draw_State.h"

namespace {

class PhysicsParticleDrawTest : public GraphicsFixture {
protected:
    void SetUp() override {
        GraphicsFixture::SetUp();
        Function_ResetRegistry();
        Function_Physics_Register();
        world.Load({PhysicsObj("Thing")});
        ObjectLists_Build();
        world.Room().physicsWorld = new CPhysicsWorld(0.1f, 60);
        // An 8 x 8 white frame with its origin in the middle.
        std::vector<std::uint32_t> white(64, Word(255, 255, 255));
        texture = GR_Texture_CreateFromPixels(8, 8, white.data(), 256, kSurfaceRGBA8, 0);
        test_support::SetTestSprites({test_support::TestSprite{8, 8, 0, 0, 7, 7, 4, 4, 1}});
        entry = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, static_cast<std::int16_t>(texture)};
        CSprite* s = Sprite_Data(0);
        s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*)));
        s->pageEntries[0] = &entry;
        s->pageEntryCount = 1;
    }
    void TearDown() override {
        Sprite_Init();
        world.End();
        Function_ResetRegistry();
        GraphicsFixture::TearDown();
    }
    static void Call(const char* name, std::vector<double> numbers) { CallPhysics(name, numbers).Release(); }
    Image Drawn(const std::function<void()>& draw) {
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        draw();
        VertexBuilder_Flush();
        return ReadFrame();
    }
    test_world::ObjectWorld world;
    TexturePageEntry entry{};
    int texture = -1;
};

TEST_F(PhysicsParticleDrawTest, TheMaskAndCategoryChooseTheParticlesDrawnInTheirColours) {
    // Red with flags 0, green a wall particle (flags 4), blue with flags 0 in category 7.
    Call("physics_particle_create", {0, 20, 20, 0, 0, 0x0000FF, 1, 0});
    Call("physics_particle_create", {4, 60, 20, 0, 0, 0x00FF00, 1, 0});
    Call("physics_particle_create", {0, 100, 20, 0, 0, 0xFF0000, 1, 7});
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, black{0, 0, 0, 255};
    const struct {
        const char* name;
        double mask, category;
        Rgba at20, at60, at100;
    } cases[] = {
        {"mask 0: the particles with no flags", 0, 0, red, black, blue},
        {"mask 4: the walls as well", 4, 0, red, green, blue},
        {"category 7 alone", 0, 7, black, black, blue},
        {"a mask no particle has", 64, 9, black, black, black},
    };
    for (const auto& c : cases) {
        const Image img = Drawn([&] { Call("physics_particle_draw", {c.mask, c.category, 0, 0}); });
        EXPECT_TRUE(PixelIs(img, 20, 20, c.at20)) << c.name;
        EXPECT_TRUE(PixelIs(img, 60, 20, c.at60)) << c.name;
        EXPECT_TRUE(PixelIs(img, 100, 20, c.at100)) << c.name;
        // The frame is 8 pixels wide around each particle: nothing beyond it.
        EXPECT_TRUE(PixelIs(img, 20 + 6, 20, black)) << c.name;
    }
    // Twice the size, one colour for all, half turned: a 16-pixel square in yellow.
    const Image ext = Drawn([&] { Call("physics_particle_draw_ext", {0, 0, 0, 0, 2, 2, 90, 0x00FFFF, 1}); });
    const Rgba yellow{255, 255, 0, 255};
    EXPECT_TRUE(PixelIs(ext, 20 + 6, 20 + 6, yellow));
    EXPECT_TRUE(PixelIs(ext, 20 - 6, 20 - 6, yellow));
    EXPECT_TRUE(PixelIs(ext, 20 + 10, 20, black));
    EXPECT_TRUE(PixelIs(ext, 60, 20, black));
    // A sprite that does not exist draws nothing.
    const Image none = Drawn([&] { Call("physics_particle_draw", {0, 0, 5, 0}); });
    EXPECT_TRUE(PixelIs(none, 20, 20, black));
}

// The world's debug drawing shows each particle as an outlined circle of the radius in its
// colour, with the shapes only.
TEST_F(PhysicsParticleDrawTest, DebugDrawingOutlinesEachParticleWithTheShapes) {
    Draw_InitCircleTable();
    Call("physics_particle_set_radius", {10});
    Call("physics_particle_create", {0, 80, 60, 0, 0, 0x0000FF, 1, 0});
    const Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255};
    const Image joints = Drawn([&] { Call("physics_world_draw_debug", {2}); });
    const Image shapes = Drawn([&] { Call("physics_world_draw_debug", {1}); });
    EXPECT_TRUE(PixelIs(joints, 90, 60, black));
    EXPECT_TRUE(PixelIs(shapes, 80, 60, black)); // an outline, not a disc
    int lit = 0;
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{89, 60}, {90, 60}, {70, 60}, {71, 60}, {80, 50}, {80, 51}})
        lit += PixelIs(shapes, x, y, red, 2) ? 1 : 0;
    EXPECT_GE(lit, 3);
}

} // namespace

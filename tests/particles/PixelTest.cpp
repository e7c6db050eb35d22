// Particles drawn on the offscreen device and read back: shape particles at known positions, the
// two blend modes over a background, the tint, the drawing order, shapes that draw nothing, a fixed
// system against a frame kept in frames/; then builder-made rooms whose layers hold particle
// elements, drawn by the runner's own frame step, with persistent systems across a room change,
// the rain effect over the room's width and an embedded image taking a shape's place.
#include "Files/Code/CodeTable.h"
#include "Files/Graphics/EmbeddedImageTable.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Support/Support_Random.h"
#include "Win32/QuillfenM.h"
#include "builder/Chunks.h"
#include "builder/Images.h"
#include "builder/Particles.h"
#include "builder/Rooms.h"
#include "support/GraphicsFixture.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace {

constexpr Rgba kBlackPx{0, 0, 0, 255}, kWhitePx{255, 255, 255, 255};

// Frames worth looking at are kept when a folder for them is named.
void Keep(const Image& img, const char* name) {
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, name);
}

struct ParticlePixels : GraphicsFixture {
    int system = -1;
    void SetUp() override {
        GraphicsFixture::SetUp();
        Particles_ResetTables();
        EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
        ParticleShapes_CreateTextures();
        Random_SetSeed(5);
        system = ParticleSystem_CreateOnLayer(-1, true, -1);
        ParticleEmitter_Create(ParticleSystem_Find(system));
    }
    void TearDown() override {
        GraphicsFixture::TearDown();
        Particles_FreeAll();
    }
    // A square of 0.25 (15 pixels across) in a colour and alpha.
    static int Square(std::uint32_t colour, float alpha = 1, bool additive = false) {
        const int t = ParticleType_Create();
        ParticleType_SetShape(t, 2);
        ParticleType_SetSize(t, 0.25f, 0.25f, 0, 0);
        const std::int32_t c = std::int32_t(colour);
        ParticleType_SetColours(t, 0, &c, 1);
        ParticleType_SetAlpha1(t, alpha);
        ParticleType_SetBlend(t, additive);
        return t;
    }
    void At(float x, float y, int type) {
        CParticleSystem* s = ParticleSystem_Find(system);
        Particles_Spawn(s, s->emitters[0], x, y, type, 1, nullptr);
    }
    Image Draw(std::uint32_t colour = 0xFFFFFF, float alpha = 1) {
        ParticleSystem_Draw(system, colour, alpha);
        VertexBuilder_Flush();
        return ReadFrame();
    }
};

TEST_F(ParticlePixels, ShapeParticlesLandOnWholePixelsAtTheirPositions) {
    const int white = Square(0xFFFFFF);
    At(40.9f, 30.9f, white);
    At(120, 90, white);
    ParticleSystem_Find(system)->xdraw = 5; // the system's position offsets every particle
    const Image img = Draw();
    Keep(img, "particles_burst");
    // Centred on (45, 30): the square covers 38..52 across; the pixel at 53 is outside it.
    for (auto [x, y] : {std::pair{45, 30}, std::pair{39, 24}, std::pair{51, 36}, std::pair{125, 90}})
        EXPECT_TRUE(PixelIs(img, x, y, kWhitePx, 3)) << x << ", " << y;
    for (auto [x, y] : {std::pair{54, 30}, std::pair{45, 39}, std::pair{80, 60}, std::pair{134, 90}})
        EXPECT_TRUE(PixelIs(img, x, y, kBlackPx, 3)) << x << ", " << y;
}

// Start-up leaves the shape textures to the first particle drawn: none exists before it, and the
// frame it draws is the one drawn with the textures made at once.
TEST_F(ParticlePixels, ShapeTexturesLeftToTheFirstDrawDrawTheSameFrame) {
    const int white = Square(0xFFFFFF);
    At(40, 30, white);
    At(100, 70, white);
    const Image eager = Draw();
    FillRect(0, 0, kGfxW, kGfxH, Word(0, 0, 0));
    VertexBuilder_Flush();
    ParticleShapes_CreateTexturesWhenDrawn();
    for (const NativeTexture* t : g_Particles.shapeTextures) EXPECT_EQ(t, nullptr);
    const Image later = Draw();
    for (const NativeTexture* t : g_Particles.shapeTextures) EXPECT_NE(t, nullptr);
    EXPECT_FALSE(g_Particles.shapeTexturesPending);
    ASSERT_EQ(eager.px.size(), later.px.size());
    EXPECT_TRUE(eager.px == later.px);
    // Some of the shape reached the frame, so the comparison compared something.
    EXPECT_TRUE(PixelIs(later, 40, 30, kWhitePx, 3));
}

TEST_F(ParticlePixels, AdditiveAndNormalBlendingOverABackground) {
    FillRect(0, 0, kGfxW, kGfxH, Word(0, 0, 128));
    const int normal = Square(0x0000FF, 0.5f), additive = Square(0x0000FF, 0.5f, true);
    // Alternating in one emitter: the blend switches at each change and is put back at the end.
    At(30, 30, normal);
    At(60, 30, additive);
    At(90, 30, normal);
    At(120, 30, additive);
    const Image img = Draw();
    Keep(img, "particles_blend");
    // Normal: half the red over the blue, alpha 0.25 + 0.5; additive: half the red onto it.
    const Rgba mixed{128, 0, 64, 191}, added{128, 0, 128, 255};
    EXPECT_TRUE(PixelIs(img, 30, 30, mixed, 3));
    EXPECT_TRUE(PixelIs(img, 60, 30, added, 3));
    EXPECT_TRUE(PixelIs(img, 90, 30, mixed, 3));
    EXPECT_TRUE(PixelIs(img, 120, 30, added, 3));
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsDestBlend), 6u);
}

TEST_F(ParticlePixels, TintOrderAndShapesThatDrawNothing) {
    FillRect(0, 0, kGfxW, kGfxH, Word(128, 128, 128));
    const int red = Square(0x0000FF), green = Square(0x00FF00), none = Square(0xFFFFFF), below = Square(0xFFFFFF);
    ParticleType_SetShape(none, 14);
    ParticleType_SetShape(below, -1);
    At(40, 60, red);
    At(44, 60, green); // born last
    At(100, 60, none);
    At(120, 60, below);
    ParticleSystem_Find(system)->oldtonew = false; // newest first: the older red ends on top
    Image img = Draw();
    EXPECT_TRUE(PixelIs(img, 46, 60, {255, 0, 0, 255}, 3));
    EXPECT_TRUE(PixelIs(img, 100, 60, {128, 128, 128, 255}, 3));
    EXPECT_TRUE(PixelIs(img, 120, 60, {128, 128, 128, 255}, 3));
    // A blue tint on a green particle leaves nothing of it.
    FillRect(0, 0, kGfxW, kGfxH, Word(128, 128, 128));
    ParticleSystem_Find(system)->colour = 0xFF0000;
    img = Draw();
    EXPECT_TRUE(PixelIs(img, 50, 60, kBlackPx, 3));
}

// Neighbours in one walk that differ only in alpha or only in colour each get their own corner
// colours; alike ones in a row share them.
TEST_F(ParticlePixels, EachParticleKeepsItsOwnColourAndAlphaInARun) {
    FillRect(0, 0, kGfxW, kGfxH, Word(0, 0, 0));
    struct Case {
        std::uint32_t colour;
        float alpha;
        Rgba want;
    };
    const Case cases[] = {{0xFFFFFF, 1, kWhitePx},
                          {0xFFFFFF, 0.5f, {128, 128, 128, 191}},
                          {0x0000FF, 0.5f, {128, 0, 0, 191}},
                          {0x0000FF, 0.5f, {128, 0, 0, 191}},
                          {0x0000FF, 1, {255, 0, 0, 255}},
                          {0xFFFFFF, 0.5f, {128, 128, 128, 191}}};
    for (std::size_t k = 0; k < std::size(cases); ++k)
        At(12 + 24 * float(k), 30, Square(cases[k].colour, cases[k].alpha));
    const Image img = Draw();
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_TRUE(PixelIs(img, 12 + 24 * int(k), 30, cases[k].want, 3)) << k;
}

// Shape particles take their vertices a run at a time: what a run reserved for particles that
// draw nothing is given back (the batch's memory still holds the vertices of the draw before), and
// a run longer than one batch goes on in the next.
TEST_F(ParticlePixels, DeadParticlesInARunLeaveNoQuadAndLongRunsCrossBatches) {
    const int white = Square(0xFFFFFF);
    At(30, 30, white);
    At(70, 30, white);
    At(110, 30, white);
    Image img = Draw();
    for (int x : {30, 70, 110}) EXPECT_TRUE(PixelIs(img, x, 30, kWhitePx, 3)) << x;
    FillRect(0, 0, kGfxW, kGfxH, Word(0, 0, 0));
    CParticleEmitter* e = ParticleSystem_Find(system)->emitters[0];
    e->particles[1].life = 0;
    e->particles[2].life = 0;
    img = Draw();
    EXPECT_TRUE(PixelIs(img, 30, 30, kWhitePx, 3));
    for (int x : {70, 110}) EXPECT_TRUE(PixelIs(img, x, 30, kBlackPx, 3)) << x;

    // 3,000 particles: more than the 2,730 quads of a batch; the last one lands where it was born.
    FillRect(0, 0, kGfxW, kGfxH, Word(0, 0, 0));
    e->particles[1].life = e->particles[2].life = 1000;
    for (int i = 3; i < 2999; ++i) At(30, 30, white);
    At(150, 90, white);
    ASSERT_EQ(Particles_Count(ParticleSystem_Find(system)), 3000);
    img = Draw();
    for (auto [x, y] : {std::pair{30, 30}, std::pair{70, 30}, std::pair{110, 30}, std::pair{150, 90}})
        EXPECT_TRUE(PixelIs(img, x, y, kWhitePx, 3)) << x << ", " << y;
    EXPECT_TRUE(PixelIs(img, 150, 60, kBlackPx, 3));
}

// A draw of many particles reaches the driver in parts while it is made: the parts keep their
// order (the later red over the earlier white at one place) and the last part is drawn too.
TEST_F(ParticlePixels, ManyParticlesHandedOverInPartsKeepTheirOrder) {
    const int white = Square(0xFFFFFF), red = Square(0x0000FF);
    for (int i = 0; i < 17000; ++i) At(40, 40, white);
    for (int i = 0; i < 17000; ++i) At(40, 40, red);
    At(120, 80, white);
    const std::int64_t submits = g_GLDrawStats.submits;
    const Image img = Draw();
    EXPECT_GE(g_GLDrawStats.submits - submits, 2); // 34,001 quads: 204,006 vertices
    EXPECT_TRUE(PixelIs(img, 40, 40, {255, 0, 0, 255}, 3));
    EXPECT_TRUE(PixelIs(img, 120, 80, kWhitePx, 3));
    EXPECT_TRUE(PixelIs(img, 80, 60, kBlackPx, 3));
}

// Size and angle wiggles follow the wave at the particle's age and seed, and only in the types
// that have them: types with and without alternate in one emitter, each particle at the wave's
// top (age 8, seed 0: the wave's value 1), so a wiggling square is twice as wide or turned 45
// degrees and its plain neighbours are not.
TEST_F(ParticlePixels, WigglesTakeThePlaceOfTheWaveOnlyInTheTypesThatHaveThem) {
    const int plain = Square(0xFFFFFF), wide = Square(0xFFFFFF), turned = Square(0xFFFFFF);
    ParticleType_SetSize(wide, 0.25f, 0.25f, 0, 0.25f);
    ParticleType_SetOrientation(turned, 0, 0, 0, 45, false);
    const int order[] = {wide, plain, turned, wide};
    for (int k = 0; k < 4; ++k) At(20 + 38 * float(k), 60, order[k]);
    for (CParticle& p : ParticleSystem_Find(system)->emitters[0]->particles) p.age = 8, p.seed = 0;
    const Image img = Draw();
    struct Probe {
        int x, y;
        bool white;
    };
    // The square of 0.25 reaches 7 pixels each way, the wide one 14; the turned one has its
    // corners on the axes, 9.9 out, and its sides cross the diagonals at 5.
    const Probe plainProbes[] = {{0, 0, true}, {6, 6, true}, {9, 0, false}, {0, 9, false}};
    const Probe wideProbes[] = {{0, 0, true}, {12, 0, true}, {0, -12, true}, {12, 12, true}};
    const Probe turnedProbes[] = {{0, 0, true}, {8, 0, true}, {0, 8, true}, {6, 6, false}};
    for (int k = 0; k < 4; ++k) {
        const Probe* probes = order[k] == wide ? wideProbes : order[k] == turned ? turnedProbes : plainProbes;
        for (int i = 0; i < 4; ++i) {
            const int x = 20 + 38 * k + probes[i].x, y = 60 + probes[i].y;
            EXPECT_TRUE(PixelIs(img, x, y, probes[i].white ? kWhitePx : kBlackPx, 3))
                << "particle " << k << " at " << x << ", " << y;
        }
    }
}

// ---- Rooms

// A fixed system after twenty steps: disks, flares and rotated lines of random speeds, sizes and
// directions falling under gravity, two colours over their lives, half of them added. Compared
// with the frame kept in the source tree (llvmpipe draws the same bytes each run; the tolerance
// covers another rasterizer's rounding at the edges).
TEST_F(ParticlePixels, AFixedSystemDrawsTheStoredFrame) {
    CParticleSystem* s = ParticleSystem_Find(system);
    const int shapes[] = {1, 8, 3};
    for (int k = 0; k < 3; ++k) {
        const int t = ParticleType_Create();
        ParticleType_SetShape(t, shapes[k]);
        ParticleType_SetSize(t, 0.1f, 0.4f, 0, 0);
        ParticleType_SetOrientation(t, 0, 90, 2, 0, false);
        ParticleType_SetSpeed(t, 0.5f, 2, 0, 0);
        ParticleType_SetDirection(t, 0, 360, 0, 0);
        ParticleType_SetGravity(t, 0.05f, 270);
        const std::int32_t colours[2] = {0x20A0FF, 0xFF6010};
        ParticleType_SetColours(t, 1, colours, 2);
        ParticleType_SetLife(t, 30, 60);
        ParticleType_SetBlend(t, k == 1);
        Emitter_Emit(s, s->emitters[0], 50, 30, 60, 40, 1, 0, t, 20);
    }
    for (int step = 0; step < 20; ++step) ParticleSystem_UpdateOne(system);
    const Image img = Draw();
    Keep(img, "particles_fixed_system");
    std::ifstream file(QF_PARTICLE_FRAMES "/fixed_system.png", std::ios::binary);
    const std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    std::uint8_t* stored = Image_DecodePNGOwned(png.data(), std::uint32_t(png.size()), &w, &h, false);
    ASSERT_NE(stored, nullptr) << "no stored frame; set QF_SCREENSHOT_DIR to keep this one";
    ASSERT_EQ((std::pair<int, int>{w, h}), (std::pair<int, int>{img.w, img.h}));
    int differing = 0, lit = 0;
    for (std::size_t i = 0; i < img.px.size(); i += 4) {
        int worst = 0;
        for (std::size_t c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(img.px[i + c]) - int(stored[i + c])));
        differing += worst > 8;
        lit += img.px[i] + img.px[i + 1] + img.px[i + 2] > 0;
    }
    Image_FreePixels(stored);
    EXPECT_GT(lit, 500); // the frame holds the particles, not a cleared target
    EXPECT_LE(differing, 20) << "pixels away from the stored frame";
}

struct ParticleRooms : GraphicsFixture {
    test_support::TestConsole debug, output, startup;
    test_support::ConsoleRedirect consoles;
    bool redStar = false; // an embedded image named for the star shape: one red 64 x 64 page
    void SetUp() override {
        consoles.To(g_DebugConsole, &debug);
        consoles.To(g_OutputConsole, &output);
        consoles.To(g_StartupLogConsole, &startup);
        GameHeader_Reset();
        Runner_FreeGameData();
        Particles_ResetTables();
        EmbeddedImage_SetTable(EmbeddedImage_BuiltInTable());
        ParticleShapes_CreateTextures();
        Object_FreeAll();
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_Running = true;
    }
    void TearDown() override {
        GraphicsFixture::TearDown();
        AppSurface_ResetState();
        if (Run_Room) Run_RoomEnd(false);
        Room_FreeAll();
        Run_FreeCarriedLists();
        Run_ClearInstanceLists();
        Object_FreeAll();
        ObjectLists_Free();
        g_PendingRoom = kRoomNone;
        g_RunRoomIndex = -1;
        g_Running = false;
        Particles_FreeAll();
        GR_Texture_FreeAll();
        Runner_FreeGameData();
        consoles.Restore();
    }
    static qfbuild::ParticleEmitterDesc Emitter(std::uint32_t colour) {
        qfbuild::ParticleEmitterDesc e;
        e.name = "em";
        e.typeShape = 2;
        for (int k = 0; k < 4; ++k) e.size[k] = 0.25f;
        for (std::uint32_t& c : e.colours) c = colour;
        e.lifeMin = e.lifeMax = 1000;
        return e;
    }
    // Red at depth 50 under green at -50, each system from its asset on an assets layer.
    void Start(int roomWidth = kGfxW) {
        qfbuild::DataFileWriter w;
        qfbuild::HeaderDesc h;
        h.projectName = "particles";
        h.width = kGfxW;
        h.height = kGfxH;
        h.roomOrder = {0};
        qfbuild::WriteHeader(w, h);
        if (redStar) {
            qfbuild::TexturePageEntryDesc entry;
            const std::int16_t whole[11] = {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 0};
            std::copy(whole, whole + 11, entry.fields);
            const qfbuild::PageEntryPlaces places = qfbuild::WriteTexturePageEntries(w, {entry});
            qfbuild::TexturePageDesc page;
            page.width = page.height = 64;
            page.blob = qfbuild::RawPageBlob(64, 64, std::vector<std::uint32_t>(64 * 64, 0xFF0000FFu));
            qfbuild::WriteTexturePages(w, {page});
            qfbuild::WriteEmbeddedImages(w, {{"fx_pt_shape_star_red", 0}}, places);
        }
        qfbuild::ParticleSystemDesc red, green;
        red.emitters = {0};
        green.emitters = {1};
        qfbuild::WriteParticles(w, {Emitter(0xFF0000FF), Emitter(0xFF00FF00)}, {red, green});
        qfbuild::RoomDesc r;
        r.name = "rm_particles";
        r.width = roomWidth;
        r.height = kGfxH;
        auto layer = [](const char* name, int id, int depth, int asset, int x, int y) {
            qfbuild::LayerDesc l;
            l.name = name;
            l.id = id;
            l.depth = depth;
            l.type = LayerRecord::kTypeAssets;
            qfbuild::LayerAssetParticleDesc p;
            p.name = std::string("ps_") + name;
            p.instance = 0x900000 + id;
            p.asset = asset;
            p.x = x, p.y = y;
            l.particleSystems = {p};
            return l;
        };
        r.layers = {layer("low", 1, 50, 0, 80, 60), layer("high", 2, -50, 1, 88, 60)};
        qfbuild::WriteRooms(w, {r});
        DataFile_SetImage(w.Finish(true));
        ASSERT_TRUE(Runner_HeaderPass());
        ASSERT_TRUE(Runner_ChunkPass(g_DataFile.base, g_DataFile.size));
        ASSERT_TRUE(Run_StartGame(false)) << debug.text << output.text;
        ASSERT_NE(Run_Room, nullptr);
    }
    Image Frame() {
        GraphicsFixture::SetUp();
        Run_FrameStep();
        Run_HandlePendingRoom();
        VertexBuilder_Flush();
        return ReadFrame();
    }
};

TEST_F(ParticleRooms, SystemsOfRoomLayersDrawInDepthOrderAtTheirElements) {
    Start();
    ASSERT_TRUE(ParticleSystem_Exists(0x900001));
    ASSERT_TRUE(ParticleSystem_Exists(0x900002));
    EXPECT_EQ(Particles_Count(ParticleSystem_Find(0x900001)), 1);
    EXPECT_EQ(ParticleSystem_GetLayer(0x900001), 1);
    const Image img = Frame();
    Keep(img, "particles_room");
    EXPECT_TRUE(PixelIs(img, 76, 60, {255, 0, 0, 255}, 3)); // red alone
    EXPECT_TRUE(PixelIs(img, 84, 60, {0, 255, 0, 255}, 3)); // green, nearer, over red
    EXPECT_TRUE(PixelIs(img, 94, 60, {0, 255, 0, 255}, 3));
    EXPECT_TRUE(PixelIs(img, 40, 60, {0, 0, 0, 0}, 3)); // the room clears to transparent black
    // Moved behind red with part_system_depth's path: applied after the stage, then drawn under it.
    ParticleSystem_SetDepth(0x900002, 100);
    for (int id : g_RunParticleDepthList) ParticleSystem_MoveToDepthLayer(id);
    g_RunParticleDepthList.clear();
    const Image moved = Frame();
    EXPECT_TRUE(PixelIs(moved, 84, 60, {255, 0, 0, 255}, 3));
    EXPECT_TRUE(PixelIs(moved, 94, 60, {0, 255, 0, 255}, 3));
    // The element's layer systems die with the room.
    Run_RoomEnd(false);
    EXPECT_FALSE(ParticleSystem_Exists(0x900001));
}

TEST_F(ParticleRooms, PersistentSystemsComeBackOnTheLayerOfTheirNameOrAtTheirDepth) {
    Start();
    const int named = ParticleSystem_CreateOnLayer(2, true, -1); // the room's layer "high"
    CLayer* scratch = Layer_CreateAtDepth(Run_Room, 300);
    const int atDepth = ParticleSystem_CreateOnLayer(scratch->id, true, -1);
    const int once = ParticleSystem_CreateOnLayer(2, false, -1);
    g_PendingRoom = 0; // the room again, its layers made anew
    Run_HandlePendingRoom();
    ASSERT_NE(Run_Room, nullptr);
    EXPECT_FALSE(ParticleSystem_Exists(once));
    EXPECT_EQ(ParticleSystem_GetLayer(named), Layer_FindByName(Run_Room, "high")->id);
    CLayer* placed = Layer_FindById(Run_Room, ParticleSystem_GetLayer(atDepth));
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->depth, 300);
}

TEST_F(ParticleRooms, RainFallsInFromAboveAFifthWiderThanTheRoom) {
    Start(640);
    const int system = ParticleSystem_CreateOnLayer(2, false, -1);
    for (int i = 0; i < 40; ++i) ParticleEffects_Create(system, 10, 0, 0, 2, 0xFFFFFF);
    const CParticleSystem* s = ParticleSystem_Find(system);
    float lowX = 1e9f, highX = -1e9f;
    for (const CParticleEmitter* e : s->emitters)
        for (int i = 0; i < e->count; ++i) {
            const CParticle& p = e->particles[std::size_t(i)];
            lowX = std::min(lowX, p.x), highX = std::max(highX, p.x);
            EXPECT_TRUE(p.y >= -30 && p.y < -10) << p.y;
        }
    EXPECT_EQ(Particles_Count(s), 40 * 9); // the large size: nine drops a call
    EXPECT_GE(lowX, 0);
    EXPECT_LT(highX, 768);
    EXPECT_GT(highX, 640); // drops start past the room's right edge too
}

TEST_F(ParticleRooms, AnEmbeddedImageNamedForTheStarDrawsInItsPlace) {
    redStar = true;
    Start();
    const int system = ParticleSystem_CreateOnLayer(2, false, -1);
    const int star = ParticleType_Create();
    ParticleType_SetShape(star, 4);
    ParticleType_SetSize(star, 0.25f, 0.25f, 0, 0);
    ParticleType_SetLife(star, 100, 100);
    Particles_Create(system, 120, 30, star, 1, nullptr);
    const Image img = Frame();
    Keep(img, "particles_embedded_star");
    // The whole 16 x 16 square around (120, 30), corners too, where the built-in star has none.
    for (auto [x, y] : {std::pair{120, 30}, std::pair{113, 23}, std::pair{126, 36}})
        EXPECT_TRUE(PixelIs(img, x, y, {255, 0, 0, 255}, 3)) << x << ", " << y;
    EXPECT_TRUE(PixelIs(img, 130, 30, {0, 0, 0, 0}, 3));
}

} // namespace

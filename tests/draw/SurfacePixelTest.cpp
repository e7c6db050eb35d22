// Surfaces through their built-ins: ids, creation errors, the target stack and its fresh clears,
// pixels drawn into a surface read back, surfaces drawn into the frame, copies, resizes, frees,
// device loss, and PNG files saved from a surface and decoded again.
#include "DrawCall.h"
#include "support/GraphicsFixture.h"
#include "support/ShellTempFolder.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Runner/GameHeader.h"

#include <zlib.h>

#include <cstring>
#include <fstream>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace surface_pixel_tests {

namespace {

constexpr double kRed = 0x0000FF, kGreen = 0x00FF00;

RValue SurfaceRef(int id) {
    RValue v;
    v.InitRef(kRefTypeSurface, id);
    return v;
}
RValue N(double d) {
    RValue v;
    v.InitNumber(d);
    return v;
}
int IdOf(const RValue& ref) {
    return static_cast<std::int32_t>(ref.v64 & 0xFFFFFFFF);
}

struct SurfacePixelTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 0;
        DrawCall("draw_set_colour", {kRed});
        g_ErrorRaised = false;
    }
    void TearDown() override {
        while (Surface_StackLevel() > 0) Surface_ResetTarget();
        g_CameraManager.SetActive(-1); // a target's push makes the default camera active
        g_ErrorSuppress = false;
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 1;
        DrawCall("draw_set_colour", {0xFFFFFF});
        GraphicsFixture::TearDown();
    }
    static int Create(int w, int h) { return IdOf(DrawCall("surface_create", {double(w), double(h)})); }
    static double Call(const char* name, std::vector<RValue> args) { return DrawCallValues(name, args).val; }
    // Draws a filled rectangle of a colour into a surface.
    static void FillInto(int id, double x1, double y1, double x2, double y2, double colour) {
        DrawCallValues("surface_set_target", {SurfaceRef(id)});
        DrawCall("draw_set_colour", {colour});
        DrawCall("draw_rectangle", {x1, y1, x2, y2, 0});
        DrawCall("surface_reset_target", {});
    }
    static double PixelExt(int id, int x, int y) { return Call("surface_getpixel_ext", {SurfaceRef(id), N(x), N(y)}); }
};

TEST_F(SurfacePixelTest, IdsGrowAndAreNeverGivenOutAgain) {
    const int a = Create(8, 8);
    const int b = Create(8, 8);
    EXPECT_EQ(b, a + 1);
    Call("surface_free", {SurfaceRef(a)});
    EXPECT_EQ(Call("surface_exists", {SurfaceRef(a)}), 0);
    EXPECT_EQ(Create(8, 8), b + 1);
    EXPECT_EQ(Call("surface_exists", {SurfaceRef(b)}), 1);
    EXPECT_EQ(Call("surface_get_width", {SurfaceRef(b)}), 8);
    EXPECT_EQ(Call("surface_get_width", {SurfaceRef(99999)}), -1);
    // A reference of another type, or undefined, is not a surface.
    RValue other;
    other.InitRef(0x8000001, b);
    RValue none;
    none.InitUndefined();
    EXPECT_EQ(Call("surface_exists", {other}), 0);
    EXPECT_EQ(Call("surface_exists", {none}), 0);
}

// Made, resized and freed surfaces are told to the debugger, unless the data file turns its
// messages off.
TEST_F(SurfacePixelTest, SurfaceLifeIsToldToTheDebugger) {
    const bool off = g_GameHeader.debuggerOff;
    for (const bool messagesOff : {false, true}) {
        g_GameHeader.debuggerOff = messagesOff;
        g_DebugLink.messages.clear();
        const int a = Create(8, 4);
        Call("surface_resize", {SurfaceRef(a), N(16), N(2)});
        Call("surface_free", {SurfaceRef(a)});
        std::vector<std::string> told;
        for (const DebugMessage& m : g_DebugLink.messages) told.push_back(std::to_string(m.kind) + " " + m.text);
        const std::string id = std::to_string(a);
        const std::vector<std::string> expected = {"4 Create 8x4 surface (id " + id + ")",
                                                   "4 Resize surface to 16x2 (id " + id + ")",
                                                   "4 Free surface (id " + id + ")"};
        EXPECT_EQ(told, messagesOff ? std::vector<std::string>{} : expected);
    }
    g_DebugLink.messages.clear();
    g_GameHeader.debuggerOff = off;
}

TEST_F(SurfacePixelTest, BadSizesAndFormatsAreRefusedWithANoneReference) {
    for (auto size : {std::pair{0, 10}, std::pair{10, -1}}) {
        RValue r;
        EXPECT_TRUE(Refused([&] { r = DrawCall("surface_create", {double(size.first), double(size.second)}); }));
        EXPECT_EQ(IdOf(r), -1);
        EXPECT_EQ(Call("surface_exists", {r}), 0);
    }
    EXPECT_TRUE(Refused([] { DrawCall("surface_create", {64, 64, 7}); }));
    const int s = IdOf(DrawCall("surface_create", {4, 4, 12}));
    EXPECT_EQ(Call("surface_get_format", {SurfaceRef(s)}), 12);
    EXPECT_EQ(Call("surface_get_format", {SurfaceRef(Create(4, 4))}), 6);
    EXPECT_EQ(Call("surface_format_is_supported", {N(8)}), 0);
}

TEST_F(SurfacePixelTest, SurfaceArgumentsAreSurfaceReferencesOrIdsAndOnlyExistsIsLenient) {
    const int s = Create(8, 4);
    RValue none, sprite;
    none.InitUndefined();
    sprite.InitRef(0x1000001, std::uint32_t(s)); // a sprite reference with the surface's number
    // A plain number is taken as an id.
    EXPECT_EQ(Call("surface_get_width", {N(s)}), 8);
    for (const RValue& wrong : {none, sprite}) {
        EXPECT_FALSE(Refused([&] { EXPECT_EQ(Call("surface_exists", {wrong}), 0); }));
        for (const char* name : {"surface_get_width", "surface_get_height", "surface_get_format", "surface_get_texture",
                                 "surface_has_depth", "surface_set_target"})
            EXPECT_TRUE(Refused([&] { Call(name, {wrong}); })) << name;
        EXPECT_TRUE(Refused([&] { Call("surface_resize", {wrong, N(4), N(4)}); }));
        EXPECT_TRUE(Refused([&] { Call("surface_set_target_ext", {N(1), wrong}); }));
    }
    // surface_free takes undefined as nothing to free, but not a reference of another type.
    EXPECT_FALSE(Refused([&] { Call("surface_free", {none}); }));
    EXPECT_TRUE(Refused([&] { Call("surface_free", {sprite}); }));
    EXPECT_EQ(Call("surface_exists", {SurfaceRef(s)}), 1);
    EXPECT_EQ(Surface_StackLevel(), 0);
}

TEST_F(SurfacePixelTest, AFreshTargetIsTransparentBlackAndKeepsWhatIsDrawn) {
    const int s = Create(32, 32);
    DrawCallValues("surface_set_target", {SurfaceRef(s)});
    DrawCall("surface_reset_target", {});
    EXPECT_EQ(PixelExt(s, 5, 5), 0);
    FillInto(s, 0, 0, 16, 16, kRed);
    EXPECT_EQ(PixelExt(s, 5, 5), double(0xFF0000FFu));
    EXPECT_EQ(Call("surface_getpixel", {SurfaceRef(s), N(5), N(5)}), 255);
    EXPECT_EQ(PixelExt(s, 20, 20), 0);
    // Set a second time it keeps its contents.
    FillInto(s, 16, 16, 32, 32, kGreen);
    EXPECT_EQ(PixelExt(s, 5, 5), double(0xFF0000FFu));
    EXPECT_EQ(PixelExt(s, 20, 20), double(0xFF00FF00u));
    EXPECT_EQ(Call("surface_getpixel", {SurfaceRef(s), N(-1), N(0)}), 0);
}

TEST_F(SurfacePixelTest, TheTargetStackRestoresTargetsAndTheView) {
    const int a = Create(16, 16), b = Create(16, 16);
    EXPECT_EQ(Call("surface_get_target", {}), -1);
    EXPECT_EQ(Call("surface_set_target", {SurfaceRef(a)}), 1);
    EXPECT_EQ(Call("surface_set_target", {SurfaceRef(b)}), 1);
    EXPECT_EQ(Call("surface_get_target", {}), b);
    EXPECT_EQ(Call("surface_reset_target", {}), 1);
    EXPECT_EQ(Call("surface_get_target", {}), a);
    // Stage 1 pushes nothing; the reset of the enclosing level restores it.
    EXPECT_EQ(Call("surface_set_target_ext", {N(1), SurfaceRef(b)}), 1);
    EXPECT_EQ(Call("surface_get_target_ext", {N(1)}), b);
    EXPECT_EQ(Surface_StackLevel(), 1);
    EXPECT_EQ(Call("surface_reset_target", {}), 1);
    EXPECT_EQ(Call("surface_get_target_ext", {N(1)}), -1);
    EXPECT_EQ(Call("surface_get_target_ext", {N(4)}), -1);
    EXPECT_EQ(Call("surface_get_target_ext", {N(-1)}), -1);
    // Nothing left to pop.
    double popped = 1;
    EXPECT_TRUE(Refused([&] { popped = Call("surface_reset_target", {}); }));
    EXPECT_EQ(popped, 0);
    // The frame draws where it did before the surfaces were targets.
    DrawCall("draw_rectangle", {100, 10, 120, 30, 0});
    VertexBuilder_Flush();
    EXPECT_TRUE(PixelIs(ReadFrame(), 110, 20, {255, 0, 0, 255}));
}

TEST_F(SurfacePixelTest, APopGivesBackTheCameraOfItsPushUnlessItWasDestroyed) {
    const int s = Create(16, 16);
    CCamera* camera = g_CameraManager.CreateCamera();
    const int id = camera->id;
    Camera_ApplyToRegion(40, 0, 80, 60, 0, camera);
    g_CameraManager.SetActive(id);
    float view[16];
    std::memcpy(view, camera->view, sizeof view);
    ASSERT_EQ(Call("surface_set_target", {SurfaceRef(s)}), 1);
    EXPECT_NE(g_CameraManager.GetActive(), camera); // the surface is drawn through the default camera
    EXPECT_EQ(Call("surface_reset_target", {}), 1);
    EXPECT_EQ(g_CameraManager.GetActive(), camera);
    EXPECT_EQ(std::memcmp(view, camera->view, sizeof view), 0);
    // Destroyed while its level is pushed: the pop fits the active camera to the saved region.
    ASSERT_EQ(Call("surface_set_target", {SurfaceRef(s)}), 1);
    g_CameraManager.DestroyCamera(id);
    EXPECT_EQ(Call("surface_reset_target", {}), 1);
    const CCamera* active = g_CameraManager.GetActive();
    ASSERT_NE(active, nullptr);
    EXPECT_EQ(active->x, 40);
    EXPECT_EQ(active->width, 80);
    EXPECT_EQ(active->height, 60);
}

TEST_F(SurfacePixelTest, APopPutsBackTheSpriteCullSettingOfItsPush) {
    const int s = Create(16, 16);
    for (const bool off : {false, true}) {
        Sprite_SetCullingOff(off);
        ASSERT_EQ(Call("surface_set_target", {SurfaceRef(s)}), 1);
        Sprite_SetCullingOff(!off); // gpu_set_sprite_cull while drawing into the surface
        // A level that changes no target is popped without touching the device, and still restores it.
        ASSERT_EQ(Call("surface_set_target", {SurfaceRef(s)}), 1);
        Sprite_SetCullingOff(off);
        EXPECT_EQ(Call("surface_reset_target", {}), 1);
        EXPECT_EQ(Sprite_GetCullingOff(), !off);
        EXPECT_EQ(Call("surface_reset_target", {}), 1);
        EXPECT_EQ(Sprite_GetCullingOff(), off) << off;
    }
    Sprite_SetCullingOff(false);
}

TEST_F(SurfacePixelTest, TheLastPopOfTheGuiPassSetsUpTheWholeWindow) {
    const int s = Create(16, 16);
    GR_SetViewport(3, 4, 5, 6);
    g_DrawingGui = true;
    ASSERT_EQ(Call("surface_set_target", {SurfaceRef(s)}), 1);
    EXPECT_EQ(Call("surface_reset_target", {}), 1);
    g_DrawingGui = false;
    int x = -1, y = -1, w = -1, h = -1;
    GR_GetViewport(&x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, GR_GetWindowWidth());
    EXPECT_EQ(h, GR_GetWindowHeight());
}

TEST_F(SurfacePixelTest, TheStackHoldsSeventeenLevelsAndSameTargetLevelsCostNoSwitch) {
    const int s = Create(8, 8);
    // Levels that set the target already current push no native level.
    for (int i = 0; i < 17; ++i) ASSERT_TRUE(Surface_SetTarget(s, -1)) << i;
    EXPECT_TRUE(Refused([&] { EXPECT_FALSE(Surface_SetTarget(s, -1)); }));
    while (Surface_StackLevel() > 0) Surface_ResetTarget();
    // Eight native pushes, then the ninth target change is refused by the native stack.
    std::vector<int> ids;
    for (int i = 0; i < 9; ++i) ids.push_back(Create(4, 4));
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(Surface_SetTarget(ids[std::size_t(i)], -1)) << i;
    EXPECT_TRUE(Refused([&] { EXPECT_FALSE(Surface_SetTarget(ids[8], -1)); }));
    EXPECT_EQ(Surface_StackLevel(), 9); // the refused push leaves a level that resets harmlessly
    while (Surface_StackLevel() > 0) EXPECT_TRUE(Surface_ResetTarget());
}

TEST_F(SurfacePixelTest, SurfacesDrawIntoTheFrameInEveryForm) {
    const int s = Create(20, 20);
    FillInto(s, 0, 0, 20, 20, kRed);
    FillInto(s, 10, 10, 20, 20, kGreen);
    DrawCallValues("draw_surface", {SurfaceRef(s), N(10), N(10)});
    DrawCallValues("draw_surface_ext", {SurfaceRef(s), N(60), N(10), N(2), N(2), N(0), N(0xFFFFFF), N(1)});
    DrawCallValues("draw_surface_stretched", {SurfaceRef(s), N(110), N(10), N(40), N(20)});
    DrawCallValues("draw_surface_stretched", {SurfaceRef(s), N(10), N(80), N(-100), N(20)});
    DrawCallValues("draw_surface_part", {SurfaceRef(s), N(10), N(10), N(10), N(10), N(10), N(70)});
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    const Rgba red{255, 0, 0, 255}, green{0, 255, 0, 255}, black{0, 0, 0, 255};
    EXPECT_TRUE(PixelIs(img, 12, 12, red));
    EXPECT_TRUE(PixelIs(img, 25, 25, green));
    EXPECT_TRUE(PixelIs(img, 65, 15, red));
    EXPECT_TRUE(PixelIs(img, 95, 45, green));
    EXPECT_TRUE(PixelIs(img, 115, 12, red));
    EXPECT_TRUE(PixelIs(img, 145, 25, green));
    EXPECT_TRUE(PixelIs(img, 5, 85, black)); // the negative width drew nothing
    EXPECT_TRUE(PixelIs(img, 15, 75, green));
}

TEST_F(SurfacePixelTest, AMissingSurfaceIsReportedAndDrawsNothing) {
    EXPECT_TRUE(Refused([] { DrawCallValues("draw_surface", {SurfaceRef(424242), N(0), N(0)}); }));
    EXPECT_TRUE(Refused([] { DrawCallValues("surface_set_target", {SurfaceRef(424242)}); }));
    EXPECT_TRUE(Refused([] { DrawCallValues("surface_resize", {SurfaceRef(424242), N(4), N(4)}); }));
    EXPECT_TRUE(Refused([] { DrawCallValues("surface_has_depth", {SurfaceRef(424242)}); }));
    EXPECT_TRUE(Refused([] { DrawCallValues("surface_copy", {SurfaceRef(424242), N(0), N(0), SurfaceRef(424243)}); }));
    for (const char* read : {"surface_getpixel", "surface_getpixel_ext"}) {
        double pixel = -1;
        EXPECT_TRUE(Refused([&] { pixel = Call(read, {SurfaceRef(424242), N(0), N(0)}); })) << read;
        EXPECT_EQ(pixel, 0) << read;
    }
    // Outside a room the tiled forms do nothing at all, not even check the surface.
    EXPECT_FALSE(Refused([] { DrawCallValues("draw_surface_tiled", {SurfaceRef(424242), N(0), N(0)}); }));
    EXPECT_EQ(Surface_StackLevel(), 0);
}

TEST_F(SurfacePixelTest, CopiesReplacePixelsAlphaIncludedAndLeaveTheStackBalanced) {
    const int src = Create(16, 16), dst = Create(16, 16);
    FillInto(dst, 0, 0, 16, 16, kGreen);
    DrawCallValues("surface_set_target", {SurfaceRef(src)});
    DrawCall("draw_clear_alpha", {kRed, 0.5});
    DrawCall("surface_reset_target", {});
    DrawCallValues("surface_copy_part", {SurfaceRef(dst), N(4), N(4), SurfaceRef(src), N(0), N(0), N(8), N(8)});
    EXPECT_EQ(PixelExt(dst, 6, 6), double(0x7F0000FFu));
    EXPECT_EQ(PixelExt(dst, 1, 1), double(0xFF00FF00u));
    EXPECT_EQ(Surface_StackLevel(), 0);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(kRsBlendEnable), 1u);
}

TEST_F(SurfacePixelTest, ResizeKeepsTheIdAndRefusesBadSizesAndTargetsInUse) {
    const int s = Create(16, 16);
    EXPECT_EQ(Call("surface_resize", {SurfaceRef(s), N(8192), N(8192)}), 1);
    EXPECT_EQ(Call("surface_get_width", {SurfaceRef(s)}), 8192);
    EXPECT_EQ(Call("surface_resize", {SurfaceRef(s), N(24), N(12)}), 1);
    EXPECT_EQ(Call("surface_get_height", {SurfaceRef(s)}), 12);
    EXPECT_TRUE(Refused([&] { Call("surface_resize", {SurfaceRef(s), N(8193), N(1)}); }));
    EXPECT_TRUE(Refused([&] { Call("surface_resize", {SurfaceRef(s), N(0), N(5)}); }));
    DrawCallValues("surface_set_target", {SurfaceRef(s)});
    EXPECT_TRUE(Refused([&] { Call("surface_resize", {SurfaceRef(s), N(4), N(4)}); }));
    EXPECT_TRUE(Refused([&] { Call("surface_free", {SurfaceRef(s)}); }));
    DrawCall("surface_reset_target", {});
    EXPECT_EQ(Call("surface_get_width", {SurfaceRef(s)}), 24);
}

TEST_F(SurfacePixelTest, DeviceLossTakesEverySurfaceAndTheApplicationSurface) {
    const int s = Create(4, 4);
    g_ApplicationSurface = Create(4, 4);
    DrawCallValues("surface_set_target", {SurfaceRef(s)});
    Surface_ReleaseAll();
    EXPECT_EQ(Surface_StackLevel(), 0);
    EXPECT_EQ(Call("surface_exists", {SurfaceRef(s)}), 0);
    EXPECT_EQ(g_ApplicationSurface, kNoApplicationSurface);
    EXPECT_GT(Create(4, 4), s);
}

// Decodes an 8-bit RGBA PNG without interlace whose rows use filter 0, as the saver writes.
std::vector<std::uint8_t> DecodePng(const std::vector<std::uint8_t>& png, int& w, int& h) {
    std::vector<std::uint8_t> idat;
    for (std::size_t at = 8; at + 8 <= png.size();) {
        const std::uint32_t n = std::uint32_t(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
        const std::string tag(png.begin() + std::ptrdiff_t(at + 4), png.begin() + std::ptrdiff_t(at + 8));
        const std::uint8_t* data = png.data() + at + 8;
        if (tag == "IHDR") {
            w = int(data[0] << 24 | data[1] << 16 | data[2] << 8 | data[3]);
            h = int(data[4] << 24 | data[5] << 16 | data[6] << 8 | data[7]);
        }
        if (tag == "IDAT") idat.insert(idat.end(), data, data + n);
        at += 12 + n;
    }
    std::vector<std::uint8_t> raw(std::size_t(w * 4 + 1) * std::size_t(h));
    uLongf size = uLongf(raw.size());
    if (uncompress(raw.data(), &size, idat.data(), uLong(idat.size())) != Z_OK) return {};
    std::vector<std::uint8_t> out;
    for (int r = 0; r < h; ++r)
        out.insert(out.end(), raw.begin() + std::ptrdiff_t(r * (w * 4 + 1) + 1),
                   raw.begin() + std::ptrdiff_t((r + 1) * (w * 4 + 1)));
    return out;
}

TEST_F(SurfacePixelTest, SavedPngsHoldTheSurfacePixelsAndTransparentBlackOutside) {
    ShellTempFolder folder;
    LoadSave_SetFolders((folder.Path() + "/").c_str(), (folder.Path() + "/").c_str());
    const int s = Create(8, 4);
    FillInto(s, 0, 0, 4, 4, kRed);
    RValue name;
    name.InitUndefined();
    name.SetString("whole.png");
    DrawCallValues("surface_save", {SurfaceRef(s), name});
    name.SetString("part.png");
    DrawCallValues("surface_save_part", {SurfaceRef(s), name, N(2), N(-2), N(4), N(4)});
    auto read = [&](const char* file) {
        std::ifstream in(folder / file, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int w = 0, h = 0;
    std::vector<std::uint8_t> px = DecodePng(read("whole.png"), w, h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 4);
    ASSERT_EQ(px.size(), 8u * 4u * 4u);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(px[(3 * 8 + 6) * 4 + 3], 0);
    px = DecodePng(read("part.png"), w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(px.size(), 4u * 4u * 4u);
    EXPECT_EQ(px[3], 0);                 // above the surface
    EXPECT_EQ(px[(2 * 4 + 0) * 4], 255); // surface row 0, column 2: red
    EXPECT_EQ(px[(2 * 4 + 3) * 4 + 3], 0);
    // Only rgba8unorm surfaces are saved.
    const int r8 = IdOf(DrawCall("surface_create", {4, 4, 12}));
    name.SetString("r8.png");
    EXPECT_TRUE(Refused([&] { DrawCallValues("surface_save", {SurfaceRef(r8), name}); }));
    EXPECT_FALSE(folder.Exists("r8.png"));
    name.Release();
}

// The screen is saved as the window shows the application surface, without the bars beside a
// surface of another shape.
TEST_F(SurfacePixelTest, AScreenSaveLeavesOutTheBarsBesideTheApplicationSurface) {
    ShellTempFolder folder;
    LoadSave_SetFolders((folder.Path() + "/").c_str(), (folder.Path() + "/").c_str());
    const WindowViewServices saved = g_WindowViewServices;
    // A surface twice as wide for its height as the window: bars of 30 rows above and below.
    g_WindowViewServices.appSurfaceSize = [](int* w, int* h) { *w = 160, *h = 60; };
    FillRect(0, 0, float(kGfxW), 30, Word(0, 255, 0));
    FillRect(0, 30, float(kGfxW), 90, Word(255, 0, 0));
    VertexBuilder_Flush();
    RValue name;
    name.InitUndefined();
    name.SetString("screen.png");
    DrawCallValues("screen_save", {name});
    g_WindowViewServices = saved;
    name.Release();
    auto read = [&](const char* file) {
        std::ifstream in(folder / file, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    int w = 0, h = 0;
    const std::vector<std::uint8_t> px = DecodePng(read("screen.png"), w, h);
    EXPECT_EQ(w, kGfxW);
    ASSERT_EQ(h, 60);
    EXPECT_EQ(px[0], 255) << "the first row is the surface's, red";
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[std::size_t(59 * w) * 4], 255);
}

TEST_F(SurfacePixelTest, BuffersTakeSurfacePixelsAndGiveThemBack) {
    const int a = Create(4, 2), b = Create(4, 2);
    FillInto(a, 0, 0, 1, 1, kRed);
    const int buffer = Buffer_Create(1, buffer_grow, 1);
    IBuffer* buf = Buffer_Get(buffer);
    buf->GetSurface(a);
    ASSERT_EQ(buf->UsedSize(), 4 * 2 * 4);
    EXPECT_EQ(buf->Data()[0], 255); // pixel (0, 0): red, opaque
    EXPECT_EQ(buf->Data()[3], 255);
    EXPECT_EQ(buf->Data()[3 * 4 + 3], 0); // pixel (3, 0): transparent
    // Back into another surface: its pixels, kept when it becomes a target for the first time.
    buf->Data()[3 * 4 + 1] = 255, buf->Data()[3 * 4 + 3] = 255; // pixel (3, 0): opaque green
    buf->SetSurface(b, 0);
    DrawCallValues("surface_set_target", {SurfaceRef(b)});
    DrawCall("surface_reset_target", {});
    EXPECT_EQ(PixelExt(b, 0, 0), double(0xFF0000FFu));
    EXPECT_EQ(PixelExt(b, 3, 0), double(0xFF00FF00u));
    // Too few bytes after the offset: nothing is uploaded.
    buf->SetSurface(a, 4);
    EXPECT_EQ(PixelExt(a, 3, 0), 0);
    // A freed surface is no surface for buffers either.
    Call("surface_free", {SurfaceRef(a)});
    int w = 0, h = 0, bpp = 0;
    EXPECT_FALSE(g_BufferSurfaceHooks.describe(a, false, &w, &h, &bpp));
    Buffer_Free(buffer);
}

// The depth form fills the surface's depth texture, one float a pixel, and leaves its colours.
TEST_F(SurfacePixelTest, ABufferSetsASurfacesDepthAndNotItsColours) {
    const int s = Create(4, 2);
    ASSERT_TRUE(Surface_HasDepth(s));
    const int buffer = Buffer_Create(4 * 2 * 4, buffer_fixed, 1);
    IBuffer* buf = Buffer_Get(buffer);
    const float depths[8] = {0.25f, 0.5f, 0.75f, 1, 0.125f, 0.375f, 0.625f, 0.875f};
    std::memcpy(buf->Data(), depths, sizeof depths);
    EXPECT_TRUE(buf->SetSurfaceDepth(s, 0));
    float* read = GR_D3D_GetDepthPixels(GR_Texture_GetHandle(Surface_GetDepthTexture(s)));
    ASSERT_NE(read, nullptr);
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(read[i], depths[i], 1e-5) << "pixel " << i; // a 24-bit depth
    MemoryManager_Free(read);
    EXPECT_EQ(PixelExt(s, 0, 0), 0);          // the colours stay transparent black
    EXPECT_FALSE(buf->SetSurfaceDepth(s, 4)); // too few bytes after the offset
    Buffer_Free(buffer);
    Call("surface_free", {SurfaceRef(s)});
}

TEST_F(SurfacePixelTest, SavingIntoABufferWritesThePngAtItsPosition) {
    const int s = Create(4, 2);
    FillInto(s, 0, 0, 2, 2, kRed);
    const int buffer = Buffer_Create(16, buffer_grow, 1);
    ASSERT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(buffer);
    b->Seek(0, 3); // the PNG follows three bytes already there
    RValue ref;
    ref.InitRef(REFTYPE_BUFFER, buffer);
    DrawCallValues("surface_save_part", {SurfaceRef(s), ref, N(1), N(0), N(3), N(2)});
    ASSERT_GT(b->UsedSize(), 3 + 8);
    EXPECT_EQ(std::memcmp(b->Data() + 3, "\x89PNG", 4), 0);
    int w = 0, h = 0;
    const std::vector<std::uint8_t> png(b->Data() + 3, b->Data() + b->UsedSize());
    const std::vector<std::uint8_t> px = DecodePng(png, w, h);
    ASSERT_EQ(px.size(), 3u * 2u * 4u);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(px[0], 255);   // column 1: red
    EXPECT_EQ(px[8 + 3], 0); // column 3: transparent
    // A buffer that does not exist is refused; nothing is written anywhere.
    ref.InitRef(REFTYPE_BUFFER, buffer + 50);
    EXPECT_TRUE(Refused([&] { DrawCallValues("surface_save", {SurfaceRef(s), ref}); }));
    Buffer_Free(buffer);
}

} // namespace

// A surface's depth texture is its target's depth buffer: with the depth test on, the nearer of
// two overlapping rectangles shows whichever is drawn first, and the depth read back from the
// surface is the nearer one's (the view's depth range runs from 1 to 32000 in front of the eye at
// -16000).
TEST_F(SurfacePixelTest, TheDepthTextureHidesFartherDrawsInsideTheSurface) {
    constexpr float kNear = -100, kFar = 100;
    const struct {
        float first, second;
        double firstColour, secondColour;
    } orders[] = {{kNear, kFar, kRed, kGreen}, {kFar, kNear, kGreen, kRed}};
    for (const auto& order : orders) {
        const int s = Create(16, 16);
        ASSERT_TRUE(Surface_HasDepth(s));
        DrawCallValues("surface_set_target", {SurfaceRef(s)});
        g_RenderStateManager.SetRenderState(kRsZTestEnable, 1);
        g_RenderStateManager.SetRenderState(kRsZWriteEnable, 1);
        for (const auto& [depth, colour] :
             {std::pair{order.first, order.firstColour}, {order.second, order.secondColour}}) {
            Draw_SetCurrentDepth(depth);
            DrawCall("draw_set_colour", {colour});
            DrawCall("draw_rectangle", {0, 0, 16, 16, 0});
        }
        VertexBuilder_Flush();
        g_RenderStateManager.SetRenderState(kRsZTestEnable, 0);
        g_RenderStateManager.SetRenderState(kRsZWriteEnable, 0);
        Draw_SetCurrentDepth(0);
        DrawCall("surface_reset_target", {});
        EXPECT_EQ(PixelExt(s, 8, 8), double(0xFF0000FFu))
            << "nearer drawn " << (order.first == kNear ? "first" : "second");
        float* depth = GR_D3D_GetDepthPixels(GR_Texture_GetHandle(Surface_GetDepthTexture(s)));
        ASSERT_NE(depth, nullptr);
        EXPECT_NEAR(depth[8 * 16 + 8], (kNear + 16000 - 1) / 31999, 1e-4);
        MemoryManager_Free(depth);
        Call("surface_free", {SurfaceRef(s)});
    }
}

} // namespace surface_pixel_tests

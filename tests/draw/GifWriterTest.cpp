// The animated GIF writer: surfaces recorded as frames and the image decoded again by giflib, with
// the fixed and the adaptive palette, the background around a window moved off the surface, the
// looping block and each frame's delay, and the table of open images.
#include "DrawCall.h"
#include "support/GraphicsFixture.h"
#include "support/TestSupport.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Error.h"
#include "Files/Function/Function_Gif.h"
#include "Files/IO/LoadSave.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Surface_Table.h"

#include <gif_lib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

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

// A decoded image read from memory.
struct Decoded {
    GifFileType* gif = nullptr;
    ~Decoded() {
        if (gif) DGifCloseFile(gif, nullptr);
    }
};

struct Reader {
    const std::uint8_t* bytes;
    int size;
    int at = 0;
};

int ReadFrom(GifFileType* gif, GifByteType* out, int count) {
    Reader* r = static_cast<Reader*>(gif->UserData);
    const int n = std::min(count, r->size - r->at);
    std::memcpy(out, r->bytes + r->at, static_cast<std::size_t>(n));
    r->at += n;
    return n;
}

struct GifWriterTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        RegisterGraphicsBuiltins();
        DrawCallValues("draw_set_colour", {N(0)});
        if (int id; !Function_FindIdByName("gif_open", &id)) Function_Gif_Register();
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 0;
    }
    void TearDown() override {
        Gif_ResetTable();
        Buffer_FreeAll();
        g_DrawPixelOffsetX = g_DrawPixelOffsetY = 1;
        GraphicsFixture::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args) { return DrawCallValues(name, args).val; }
    // A surface whose left half is red and right half blue.
    static int TwoColourSurface(int w, int h) {
        const RValue s = DrawCall("surface_create", {double(w), double(h)});
        const int id = static_cast<int>(s.v64 & 0xFFFFFFFF);
        DrawCallValues("surface_set_target", {SurfaceRef(id)});
        DrawCall("draw_clear", {0x0000FF});
        DrawCall("draw_set_colour", {0xFF0000});
        DrawCall("draw_rectangle", {double(w / 2), 0, double(w), double(h), 0});
        DrawCall("surface_reset_target", {});
        return id;
    }
    // The finished image of an id, decoded.
    void Finish(int id, Decoded& out) {
        const int buffer = static_cast<int>(Call("gif_save_buffer", {N(id)}));
        ASSERT_GE(buffer, 0);
        IBuffer* b = Buffer_Get(buffer);
        m_reader = Reader{b->Data(), b->UsedSize()};
        int error = 0;
        out.gif = DGifOpen(&m_reader, &ReadFrom, &error);
        ASSERT_NE(out.gif, nullptr) << error;
        ASSERT_EQ(DGifSlurp(out.gif), GIF_OK) << out.gif->Error;
    }
    Reader m_reader{nullptr, 0};
};

TEST_F(GifWriterTest, FixedPaletteFramesDecodeToTheSourceColours) {
    const int surface = TwoColourSurface(8, 4);
    const int id = static_cast<int>(Call("gif_open", {N(8), N(4), N(0xFFFFFF)}));
    EXPECT_EQ(id, 0);
    // Fixed palette, the window moved two pixels right: the last two columns fall off the surface.
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(7), N(2), N(0), N(0)}), 0);
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(25), N(0), N(0), N(0)}), 0);
    Decoded d;
    Finish(id, d);
    ASSERT_EQ(d.gif->ImageCount, 2);
    EXPECT_EQ(d.gif->SWidth, 8);
    EXPECT_EQ(d.gif->SBackGroundColor, 255); // white
    // Pure red (0x0000FF) is entry 224, pure blue (0xFF0000) entry 3.
    const SavedImage& moved = d.gif->SavedImages[0];
    const GifByteType* row = moved.RasterBits;
    EXPECT_EQ(row[0], 224);
    EXPECT_EQ(row[1], 224);
    EXPECT_EQ(row[2], 3);
    EXPECT_EQ(row[5], 3);
    EXPECT_EQ(row[6], 255); // outside the surface: the background index
    EXPECT_EQ(row[7], 255);
    const GifColorType red = moved.ImageDesc.ColorMap->Colors[224];
    EXPECT_EQ((std::vector<int>{red.Red, red.Green, red.Blue}), (std::vector<int>{239, 15, 31}));
    // Each frame loops for ever and carries its own delay.
    for (int f = 0; f < 2; ++f) {
        const SavedImage& frame = d.gif->SavedImages[f];
        ASSERT_EQ(frame.ExtensionBlockCount, 3);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(frame.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
        EXPECT_EQ(frame.ExtensionBlocks[1].Bytes[0], 1);
        GraphicsControlBlock control;
        ASSERT_EQ(DGifSavedExtensionToGCB(d.gif, f, &control), GIF_OK);
        EXPECT_EQ(control.DelayTime, f == 0 ? 7 : 25);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    }
}

TEST_F(GifWriterTest, AdaptivePaletteMapsPixelsToNearbyColours) {
    const int surface = TwoColourSurface(40, 30);
    const int id = static_cast<int>(Call("gif_open", {N(40), N(30)}));
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(1)}), 0);
    Decoded d;
    Finish(id, d);
    ASSERT_EQ(d.gif->ImageCount, 1);
    const SavedImage& frame = d.gif->SavedImages[0];
    auto colourAt = [&](int x, int y) {
        const GifColorType c = frame.ImageDesc.ColorMap->Colors[frame.RasterBits[y * 40 + x]];
        return std::vector<int>{c.Red, c.Green, c.Blue};
    };
    auto near = [](std::vector<int> got, std::vector<int> want) {
        for (int k = 0; k < 3; ++k)
            if (std::abs(got[k] - want[k]) > 8) return false;
        return true;
    };
    EXPECT_TRUE(near(colourAt(3, 3), {255, 0, 0}));
    EXPECT_TRUE(near(colourAt(35, 20), {0, 0, 255}));
}

TEST_F(GifWriterTest, TheTableReusesSavedIdsAndRefusesBadOnes) {
    EXPECT_EQ(Call("gif_open", {N(16), N(16)}), 0);
    EXPECT_EQ(Call("gif_open", {N(16), N(16)}), 1);
    const int buffer = static_cast<int>(Call("gif_save_buffer", {N(0)}));
    EXPECT_GE(buffer, 0);
    EXPECT_EQ(Call("gif_save_buffer", {N(0)}), -1); // saved already
    EXPECT_EQ(Call("gif_open", {N(16), N(16)}), 0);
    // Saved to a file of the save area, which then holds the whole image and nothing after it.
    char pattern[] = "/tmp/qf_gif_XXXXXX";
    const std::string folder = mkdtemp(pattern);
    LoadSave_SetFolders((folder + "/").c_str(), (folder + "/").c_str());
    RValue name;
    name.InitUndefined();
    name.SetString("out.gif");
    EXPECT_EQ(Call("gif_save", {N(1), name}), 0);
    name.Release();
    LoadSave_SetFolders(nullptr, nullptr);
    std::ifstream in(folder + "/out.gif", std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GE(bytes.size(), 14u);
    EXPECT_EQ(bytes.substr(0, 6), "GIF87a");
    EXPECT_EQ(bytes.back(), ';');
    std::filesystem::remove_all(folder);
    EXPECT_EQ(Call("gif_save", {N(1), N(0)}), -1);
    EXPECT_EQ(Call("gif_add_surface", {N(5), SurfaceRef(0), N(1)}), -1);
    EXPECT_EQ(Call("gif_add_surface", {N(0), SurfaceRef(99999), N(1)}), -1);
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("gif_open", {N(16)}), -1);
    g_ErrorSuppress = false;
}

// A side below 0 or above 16 bits opens nothing (the frames could not be made or written) and
// takes no entry; a side of 0 opens an image.
TEST_F(GifWriterTest, SidesThatNoFrameCanHaveOpenNothing) {
    for (const auto& [w, h] : {std::pair{-1, 16}, {16, -1}, {65536, 1}, {1, 65536}})
        EXPECT_EQ(Call("gif_open", {N(w), N(h)}), -1) << w << " x " << h;
    EXPECT_EQ(Call("gif_open", {N(0), N(16)}), 0);
    EXPECT_EQ(Call("gif_open", {N(65535), N(1)}), 1);
    // An image with no pixels takes frames of either palette and saves.
    const int surface = TwoColourSurface(4, 4);
    g_ErrorSuppress = true;
    EXPECT_EQ(Call("gif_add_surface", {N(0), SurfaceRef(surface), N(1)}), 0);
    EXPECT_EQ(Call("gif_add_surface", {N(0), SurfaceRef(surface), N(1), N(0), N(0), N(0)}), 0);
    g_ErrorSuppress = false;
    EXPECT_GE(Call("gif_save_buffer", {N(0)}), 0);
}

// A surface of another format adds nothing, and the runner console says why.
TEST_F(GifWriterTest, ASurfaceOfAnotherFormatIsRefusedOnTheRunnerConsole) {
    const RValue made = DrawCall("surface_create", {4, 4, 12});
    const int r8 = static_cast<int>(made.v64 & 0xFFFFFFFF);
    const int id = static_cast<int>(Call("gif_open", {N(4), N(4)}));
    test_support::TestConsole runner, debug;
    test_support::ConsoleRedirect consoles;
    consoles.To(g_OutputConsole, &runner);
    consoles.To(g_DebugConsole, &debug);
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(r8), N(1)}), -1);
    consoles.Restore();
    EXPECT_EQ(runner.Count("gif_add_surface - can't add surface with format "), 1) << runner.text;
    EXPECT_EQ(debug.text, "");
}

TEST_F(GifWriterTest, ATinyAdaptiveFrameIsReportedAndStillSaved) {
    const int surface = TwoColourSurface(10, 10);
    const int id = static_cast<int>(Call("gif_open", {N(10), N(10)}));
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(1)}), 0);
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
    Decoded d;
    Finish(id, d);
    EXPECT_EQ(d.gif->ImageCount, 1);
}

TEST_F(GifWriterTest, ManyFramesAndASurfaceFreedBetweenThem) {
    const int surface = TwoColourSurface(4, 2);
    const int id = static_cast<int>(Call("gif_open", {N(4), N(2), N(0xFFFFFF)}));
    constexpr int kFrames = 10000;
    for (int f = 0; f < kFrames; ++f)
        ASSERT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(1), N(0), N(0), N(0)}), 0) << f;
    // A frame keeps its own copy of the pixels: the surface can go, and then it adds nothing.
    DrawCallValues("surface_free", {SurfaceRef(surface)});
    EXPECT_EQ(Call("gif_add_surface", {N(id), SurfaceRef(surface), N(1), N(0), N(0), N(0)}), -1);
    Decoded d;
    Finish(id, d);
    ASSERT_EQ(d.gif->ImageCount, kFrames);
    const SavedImage& last = d.gif->SavedImages[kFrames - 1];
    EXPECT_EQ(last.RasterBits[0], 224);
    EXPECT_EQ(last.RasterBits[3], 3);
}

} // namespace

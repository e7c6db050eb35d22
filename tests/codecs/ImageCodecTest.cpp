// The image decoders on small files made in memory: every PNG colour kind, JPEG grey and colour,
// GIF transparency and frames smaller than the screen, DDS headers and DXT5 pixels, the kept PNG
// decoder, the global-scale halving, PNG writing, the decode jobs, and bad input of each kind.
//
// Sections: PNG (colour kinds, the kept decoder, the side limit of every kind, the global scale,
// writing); JPEG; GIF; DDS; decode jobs; bad input.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"
#include "support/ImageFiles.h"
#include "support/PngWriter.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <array>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Pixels = std::vector<std::uint8_t>;

struct CodecTest : ::testing::Test {
    test_support::TestConsole console;
    tagIConsole* saved = nullptr;
    void SetUp() override {
        saved = g_DebugConsole;
        g_DebugConsole = &console;
    }
    void TearDown() override {
        g_DebugConsole = saved;
        Image_ReleasePNGDecoder();
        Image_SetGlobalScale(1);
    }
};

Pixels Decode(const Pixels& blob, int* w, int* h) {
    const std::uint8_t* px = nullptr;
    if (!GR_ImageDecode(blob.data(), std::uint32_t(blob.size()), false, &px, w, h)) return {};
    Pixels out(px, px + std::size_t(*w) * *h * 4);
    GR_ImageFree(px);
    return out;
}

// ---- PNG: every colour kind ends in 4 bytes a pixel

struct PngCase {
    const char* name;
    ImageFiles::PngLayout layout;
    Pixels want;
};

std::vector<PngCase> PngCases() {
    std::vector<PngCase> cases;
    ImageFiles::PngLayout s;
    s.width = 2;
    s.colourType = PNG_COLOR_TYPE_PALETTE;
    s.palette = {{255, 0, 0}, {0, 255, 0}};
    s.rows = {0, 1};
    s.paletteAlpha = {0x80};
    cases.push_back({"palette with transparency", s, {255, 0, 0, 0x80, 0, 255, 0, 255}});
    s.paletteAlpha.clear();
    cases.push_back({"palette without transparency", s, {255, 0, 0, 255, 0, 255, 0, 255}});
    s = {};
    s.width = 8;
    s.colourType = PNG_COLOR_TYPE_GRAY;
    s.bitDepth = 1;
    s.rows = {0xA0}; // 1 0 1 0 0 0 0 0
    Pixels grey1;
    for (int i = 0; i < 8; ++i) {
        const std::uint8_t v = (i == 0 || i == 2) ? 255 : 0;
        grey1.insert(grey1.end(), {v, v, v, 255});
    }
    cases.push_back({"grey of 1 bit", s, grey1});
    s.width = 2;
    s.bitDepth = 4;
    s.rows = {0xF5}; // 15 then 5: 255 and 85
    cases.push_back({"grey of 4 bits", s, {255, 255, 255, 255, 85, 85, 85, 255}});
    s.width = 1;
    s.colourType = PNG_COLOR_TYPE_GRAY_ALPHA;
    s.bitDepth = 8;
    s.rows = {40, 200};
    cases.push_back({"grey with alpha", s, {40, 40, 40, 200}});
    s.colourType = PNG_COLOR_TYPE_RGB;
    s.bitDepth = 16;
    s.rows = {0x12, 0x34, 0xAB, 0xCD, 0x00, 0xFF};
    cases.push_back({"16-bit RGB", s, {0x12, 0xAB, 0x00, 255}});
    s.colourType = PNG_COLOR_TYPE_RGB_ALPHA;
    s.bitDepth = 8;
    s.rows = {1, 2, 3, 4};
    cases.push_back({"RGBA", s, {1, 2, 3, 4}});
    return cases;
}

TEST_F(CodecTest, EveryPngKindDecodesToRgba) {
    for (const PngCase& c : PngCases()) {
        SCOPED_TRACE(c.name);
        const Pixels blob = ImageFiles::Png(c.layout);
        int w = 0, h = 0;
        ASSERT_TRUE(Image_GetPNGSize(blob.data(), std::uint32_t(blob.size()), &w, &h));
        EXPECT_EQ(w, c.layout.width);
        EXPECT_EQ(h, c.layout.height);
        EXPECT_EQ(Decode(blob, &w, &h), c.want);
        // The kept decoder gives the same pixels.
        std::uint8_t* kept = Image_DecodePNG(blob.data(), std::uint32_t(blob.size()), &w, &h, false);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(Pixels(kept, kept + c.want.size()), c.want);
        Image_ReleasePNGDecoder();
    }
}

TEST_F(CodecTest, TheKeptPngDecoderAnswersItsImageUntilReleased) {
    const Pixels first = ImageFiles::PngRgba(1, 1, {9, 9, 9, 9});
    const Pixels second = ImageFiles::PngRgba(2, 1, {1, 1, 1, 1, 2, 2, 2, 2});
    int w = 0, h = 0;
    ASSERT_NE(Image_DecodePNG(first.data(), std::uint32_t(first.size()), &w, &h, false), nullptr);
    std::uint8_t* again = Image_DecodePNG(second.data(), std::uint32_t(second.size()), &w, &h, false);
    EXPECT_EQ(w, 1);
    EXPECT_EQ(again[0], 9);
    Image_ReleasePNGDecoder();
    ASSERT_NE(Image_DecodePNG(second.data(), std::uint32_t(second.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, 2);
}

// A header may ask for any size while its pixels of zeros compress to little: no image wider or
// taller than the largest texture is decoded, and one of exactly that size still is.
TEST_F(CodecTest, ImagesBeyondTheLargestTextureSideAreRefused) {
    ImageFiles::GifSpec wideScreen;
    wideScreen.screenWidth = 16385;
    wideScreen.colours = {{1, 2, 3}};
    wideScreen.indices = {0};
    ImageFiles::GifSpec edgeScreen = wideScreen;
    edgeScreen.screenWidth = 16384;
    struct Case {
        const char* name;
        Pixels blob;
        int width; // -1: refused
    } cases[] = {
        {"PNG 16385 wide", ImageFiles::PngRgba(16385, 1, Pixels(16385 * 4, 0)), -1},
        {"PNG 16384 wide", ImageFiles::PngRgba(16384, 1, Pixels(16384 * 4, 0)), 16384},
        {"GIF screen 16385 wide", ImageFiles::Gif(wideScreen), -1},
        {"GIF screen 16384 wide", ImageFiles::Gif(edgeScreen), 16384},
        {"JPEG 16385 wide", ImageFiles::Jpeg(16385, 8, 1, Pixels(16385 * 8, 0), 50), -1},
        {"JPEG 16384 wide", ImageFiles::Jpeg(16384, 8, 1, Pixels(16384 * 8, 0), 50), 16384},
        // Two long runs of 8224 pixels each.
        {"compact 16385 wide", Pixels{'f', 'i', 'o', 'q', 0x01, 0x40, 1, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF}, -1},
        {"compact 16384 wide", Pixels{'f', 'i', 'o', 'q', 0x00, 0x40, 1, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0x7F, 0xFF}, 16384},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int w = 0, h = 0;
        const std::uint8_t* px = nullptr;
        EXPECT_EQ(GR_ImageDecode(c.blob.data(), std::uint32_t(c.blob.size()), false, &px, &w, &h), c.width > 0);
        EXPECT_EQ(w, c.width);
        if (px) GR_ImageFree(px);
    }
}

TEST_F(CodecTest, TheGlobalScaleHalvesOnlyWhenAskedAndWhileBothSidesAllow) {
    Image_SetGlobalScale(4);
    struct Case {
        int w, h;
        bool scale;
        int wantW, wantH;
    } cases[] = {{256, 100, true, 64, 25}, {3, 1, true, 3, 1}, {256, 100, false, 256, 100}, {4, 2, true, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        Pixels rgba(std::size_t(c.w) * c.h * 4, 0);
        for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = std::uint8_t(i / 4 % 2 ? 200 : 100);
        const Pixels blob = ImageFiles::PngRgba(c.w, c.h, rgba);
        int w = 0, h = 0;
        std::uint8_t* px = Image_DecodePNG(blob.data(), std::uint32_t(blob.size()), &w, &h, c.scale);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(w, c.wantW);
        EXPECT_EQ(h, c.wantH);
        // Columns alternate 100 and 200: every halving averages a pair to 150.
        if (c.scale && c.wantW < c.w) {
            EXPECT_EQ(px[0], 150);
        }
        Image_ReleasePNGDecoder();
    }
}

TEST_F(CodecTest, PngFilesWrittenReadBackEqual) {
    ShellTempFolder save, bundle;
    LoadSave_SetFolders((save.Path() + "/").c_str(), (bundle.Path() + "/").c_str());
    Pixels rgba;
    for (int i = 0; i < 5 * 3; ++i)
        rgba.insert(rgba.end(), {std::uint8_t(i * 17), std::uint8_t(255 - i), 7, std::uint8_t(i * 3)});
    ASSERT_TRUE(write_png_file("shots/a.png", rgba.data(), 5, 3, -1));
    std::size_t size = 0;
    void* file = LoadSave_ReadSaveFile("shots/a.png", &size);
    ASSERT_NE(file, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(Decode(Pixels(static_cast<std::uint8_t*>(file), static_cast<std::uint8_t*>(file) + size), &w, &h), rgba);
    EXPECT_EQ(w, 5);
    Mem_Free(file);

    // Into a buffer at its position.
    const int buffer = Buffer_Create(16, 1, 1);
    const std::uint8_t lead[3] = {1, 2, 3};
    Buffer_WriteRaw(buffer, lead, 3);
    ASSERT_TRUE(write_png_file(nullptr, rgba.data(), 5, 3, buffer));
    IBuffer* b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    const std::uint8_t* bytes = static_cast<const std::uint8_t*>(b->Data());
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[3], 0x89);
    EXPECT_EQ(std::memcmp(bytes + 4, "PNG", 3), 0);
    Buffer_Free(buffer);
    LoadSave_SetFolders(nullptr, nullptr);
}

// ---- JPEG

TEST_F(CodecTest, JpegGreyAndColourDecodeOpaque) {
    const Pixels grey = ImageFiles::Jpeg(8, 8, 1, Pixels(64, 128), 100);
    int w = 0, h = 0;
    ASSERT_TRUE(Image_GetJPEGSize(grey.data(), std::uint32_t(grey.size()), &w, &h));
    EXPECT_EQ(w, 8);
    const Pixels g = Decode(grey, &w, &h);
    ASSERT_EQ(g.size(), 256u);
    for (std::size_t i = 0; i < g.size(); i += 4) {
        EXPECT_EQ(g[i], g[i + 1]);
        EXPECT_EQ(g[i], g[i + 2]);
        EXPECT_NEAR(g[i], 128, 1);
        EXPECT_EQ(g[i + 3], 255);
    }
    Pixels red;
    for (int i = 0; i < 16 * 8; ++i) red.insert(red.end(), {250, 10, 20});
    const Pixels colour = ImageFiles::Jpeg(16, 8, 3, red, 100);
    const Pixels c = Decode(colour, &w, &h);
    ASSERT_EQ(w, 16);
    ASSERT_EQ(h, 8);
    EXPECT_NEAR(c[0], 250, 3);
    EXPECT_NEAR(c[1], 10, 3);
    EXPECT_NEAR(c[2], 20, 3);
    EXPECT_EQ(c[3], 255);
}

// A progressive image with its last scan written again `extra` times: each is one more pass over
// the coefficients (a refinement scan that refines nothing new, which the library only warns of).
Pixels WithScansRepeated(const Pixels& jpeg, int extra) {
    std::size_t last = 0;
    for (std::size_t i = 0; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) last = i;
    const std::size_t end = jpeg.size() - 2; // the end-of-image marker
    Pixels out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(end));
    for (int k = 0; k < extra; ++k)
        out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(last), jpeg.begin() + std::ptrdiff_t(end));
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

TEST_F(CodecTest, JpegOfTooManyScansIsRefused) {
    Pixels samples;
    for (int i = 0; i < 64 * 64; ++i) samples.insert(samples.end(), {std::uint8_t(i), std::uint8_t(i / 64), 90});
    const Pixels progressive = ImageFiles::Jpeg(64, 64, 3, samples, 90, true);
    struct Case {
        int extra; // beyond the ten scans of the file
        bool decoded;
    };
    for (const Case& c : {Case{0, true}, Case{80, true}, Case{90, true}, Case{91, false}, Case{1000, false}}) {
        const Pixels file = WithScansRepeated(progressive, c.extra);
        int w = 0, h = 0;
        std::uint8_t* p = Image_DecodeJPEG(file.data(), std::uint32_t(file.size()), &w, &h);
        EXPECT_EQ(p != nullptr, c.decoded) << c.extra << " more scans";
        EXPECT_EQ(w, c.decoded ? 64 : -1) << c.extra << " more scans";
        if (p) ImageBuffer_Free2(p);
    }
}

// A progressive header claiming 16384 x 16384 in full colour: its coefficients alone would take
// 1.5 GiB, refused before the library takes any (on a worker, whose refusals go to the console).
TEST_F(CodecTest, JpegTooLargeToDecodeProgressivelyIsRefusedFirst) {
    Pixels file = ImageFiles::Jpeg(8, 8, 3, Pixels(192, 9), 90, true);
    std::size_t sof = 0;
    while (sof + 1 < file.size() && !(file[sof] == 0xFF && file[sof + 1] == 0xC2)) ++sof;
    ASSERT_LT(sof + 19, file.size());
    for (std::size_t at : {sof + 5, sof + 7}) file[at] = 0x40, file[at + 1] = 0x00; // height, width
    for (int k = 0; k < 3; ++k) file[sof + 11 + 3 * k] = 0x11;                      // no component halved
    std::uint8_t* p = nullptr;
    int w = 0, h = 0;
    std::thread worker([&] { p = Image_DecodeJPEG(file.data(), std::uint32_t(file.size()), &w, &h); });
    worker.join();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(console.text.find("JPEG image too large to decode progressively"), std::string::npos) << console.text;
    if (p) ImageBuffer_Free2(p);
}

// ---- GIF

TEST_F(CodecTest, GifTransparentIndexGetsItsNeighboursAverageColour) {
    ImageFiles::GifSpec s;
    s.screenWidth = s.frameWidth = 3;
    s.screenHeight = s.frameHeight = 1;
    s.colours.resize(8);
    s.colours[1] = {100, 0, 0};
    s.colours[2] = {200, 50, 0};
    s.colours[7] = {9, 9, 9};
    s.indices = {1, 7, 2};
    s.transparent = 7;
    const Pixels blob = ImageFiles::Gif(s);
    int w = 0, h = 0;
    std::uint8_t* px = Image_DecodeGIF(blob.data(), std::uint32_t(blob.size()), &w, &h, false, true);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Pixels(px, px + 12), (Pixels{100, 0, 0, 255, 150, 25, 0, 0, 200, 50, 0, 255}));
    ImageBuffer_Free(px);
    // Without the fill the transparent pixel keeps its table colour.
    px = Image_DecodeGIF(blob.data(), std::uint32_t(blob.size()), &w, &h, false, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(Pixels(px + 4, px + 8), (Pixels{9, 9, 9, 0}));
    ImageBuffer_Free(px);
}

// A frame of a few pixels on a screen of 8697 x 8481: the fill reaches the ring around the frame
// and nothing past it, and costs what the frame does (bench_image_decode's gif_huge_screen).
TEST_F(CodecTest, GifSmallFrameOnAHugeScreen) {
    const Pixels blob = ImageFiles::Gif(ImageFiles::SmallFrameOnHugeScreen());
    int w = 0, h = 0;
    std::uint8_t* px = Image_DecodeGIF(blob.data(), std::uint32_t(blob.size()), &w, &h, false, true);
    ASSERT_NE(px, nullptr);
    ASSERT_EQ(w, 8697);
    ASSERT_EQ(h, 8481);
    auto at = [&](int x, int y) {
        const std::uint8_t* p = px + (std::size_t(y) * w + x) * 4;
        return Pixels(p, p + 4);
    };
    struct Case {
        int x, y;
        Pixels want;
    };
    for (const Case& c : std::vector<Case>{{8000, 4000, {40, 50, 60, 255}},
                                           {8001, 4000, {40, 50, 60, 0}}, // transparent in the frame
                                           {7999, 3999, {40, 50, 60, 0}}, // the ring
                                           {8002, 4001, {0, 0, 0, 0}},    // beside the ring's fill only
                                           {7998, 4000, {0, 0, 0, 0}},
                                           {0, 0, {0, 0, 0, 0}},
                                           {8696, 8480, {0, 0, 0, 0}}})
        EXPECT_EQ(at(c.x, c.y), c.want) << c.x << "," << c.y;
    ImageBuffer_Free(px);
}

TEST_F(CodecTest, GifFrameSmallerThanTheScreenAndIndicesBeyondTheTable) {
    ImageFiles::GifSpec s;
    s.screenWidth = 4;
    s.screenHeight = 2;
    s.left = 1;
    s.top = 1;
    s.frameWidth = 2;
    s.frameHeight = 1;
    s.colours = {{10, 20, 30}, {40, 50, 60}}; // a table of 2: index 3 lies beyond it
    s.indices = {1, 3};
    const Pixels blob = ImageFiles::Gif(s);
    int w = 0, h = 0;
    ASSERT_TRUE(Image_GetGIFSize(blob.data(), std::uint32_t(blob.size()), &w, &h));
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    std::uint8_t* px = Image_DecodeGIF(blob.data(), std::uint32_t(blob.size()), &w, &h, false, false);
    ASSERT_NE(px, nullptr);
    Pixels want(4 * 2 * 4, 0);
    const std::uint8_t inFrame[4] = {40, 50, 60, 255};
    std::memcpy(want.data() + (1 * 4 + 1) * 4, inFrame, 4);
    EXPECT_EQ(Pixels(px, px + want.size()), want);
    ImageBuffer_Free(px);
}

// ---- DDS

TEST_F(CodecTest, DdsHeadersReportTheirFormatAndPayload) {
    Pixels dx10(148 + 4, 0);
    const Pixels base = ImageFiles::DdsDxt5(8, 4, {});
    std::memcpy(dx10.data(), base.data(), 128);
    std::memcpy(dx10.data() + 84, "DX10", 4);
    const std::uint32_t bc7 = 98;
    std::memcpy(dx10.data() + 128, &bc7, 4);
    dx10[148] = 0xAB;
    int w = 0, h = 0, mips = 0, format = 6;
    ASSERT_TRUE(DDS_ParseHeader(dx10.data(), std::uint32_t(dx10.size()), &w, &h, &mips, &format, nullptr, nullptr));
    EXPECT_EQ(format, 16);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 4);
    std::uint32_t n = 0;
    std::uint8_t* payload = DDS_CopyPayload(dx10.data(), std::uint32_t(dx10.size()), &n);
    ASSERT_EQ(n, 4u);
    EXPECT_EQ(payload[0], 0xAB);
    DDS_FreePayload(payload);
    // Another DXGI format keeps the caller's code; a wrong header size fails.
    const std::uint32_t other = 28;
    std::memcpy(dx10.data() + 128, &other, 4);
    format = 6;
    EXPECT_TRUE(DDS_ParseHeader(dx10.data(), std::uint32_t(dx10.size()), &w, &h, &mips, &format, nullptr, nullptr));
    EXPECT_EQ(format, 6);
    // The runner's custom format reports its two reserved words.
    Pixels custom = base;
    const std::uint32_t words[3] = {0x11, 0x22, 0xFFFFFFFFu};
    std::memcpy(custom.data() + 32, &words[0], 4);
    std::memcpy(custom.data() + 36, &words[1], 4);
    std::memcpy(custom.data() + 84, &words[2], 4);
    std::uint32_t r1 = 0, r2 = 0;
    ASSERT_TRUE(DDS_ParseHeader(custom.data(), std::uint32_t(custom.size()), &w, &h, &mips, &format, &r1, &r2));
    EXPECT_EQ(format, 17);
    EXPECT_EQ(r1, 0x11u);
    EXPECT_EQ(r2, 0x22u);
    dx10[4] = 123;
    EXPECT_FALSE(DDS_ParseHeader(dx10.data(), std::uint32_t(dx10.size()), &w, &h, &mips, &format, nullptr, nullptr));
}

TEST_F(CodecTest, DxtFiveBlocksDecodeToTheirColoursAndAlpha) {
    // Colour 0 pure red, colour 1 pure blue; texel 0 index 0, texel 1 index 1, the rest index 3
    // (two thirds blue). Alpha 0 = 255, alpha 1 = 0: texel 0 alpha index 0, texel 1 index 1.
    std::vector<std::uint8_t> block = {255,  0,    0b00'001'000, 0,    0,           0,    0,    0,
                                       0x00, 0xF8, 0x1F,         0x00, 0b1111'0100, 0xFF, 0xFF, 0xFF};
    const Pixels blob = ImageFiles::DdsDxt5(4, 4, block);
    int w = 0, h = 0;
    const Pixels px = Decode(blob, &w, &h);
    ASSERT_EQ(w, 4);
    EXPECT_EQ(Pixels(px.begin(), px.begin() + 8), (Pixels{255, 0, 0, 255, 0, 0, 255, 0}));
    EXPECT_EQ(Pixels(px.begin() + 8, px.begin() + 12), (Pixels{85, 0, 170, 255}));
}

// ---- Decode jobs

// BC7 blocks encoded by hand, one per mode feature: a single subset with endpoint bits (mode 6),
// two subsets on a shape with shared bits (mode 1), three subsets (mode 0), the rotation and the
// index selector of mode 4, and the reserved mode.
using ImageFiles::Bc7Block;

Bc7Block Mode6() {
    // Red 0 -> 127, green 127 -> 0, blue 0, alpha 127 (7 bits); endpoint bits 0 and 1; texel 1
    // index 15, texel 2 index 8, the rest 0 (texel 0 has 3 index bits, the others 4).
    Bc7Block b;
    b.Mode(6).Put(0, 7).Put(127, 7).Put(127, 7).Put(0, 7).Put(0, 7).Put(0, 7).Put(127, 7).Put(127, 7);
    b.Put(0, 1).Put(1, 1).Put(0, 3).Put(15, 4).Put(8, 4);
    return b;
}

Bc7Block Mode1() {
    // Shape 13: texels 8..15 are subset 1. Subset 0 red 63 (shared bit 1), subset 1 blue 63
    // (shared bit 0); all indices 0.
    Bc7Block b;
    b.Mode(1).Put(13, 6);
    for (int v : {63, 63, 0, 0}) b.Put(std::uint32_t(v), 6);
    for (int v : {0, 0, 0, 0}) b.Put(std::uint32_t(v), 6);
    for (int v : {0, 0, 63, 63}) b.Put(std::uint32_t(v), 6);
    b.Put(1, 1).Put(0, 1);
    return b;
}

Bc7Block Mode0() {
    // Shape 0 of three subsets (texels 0, 1, 4, 5, 8 subset 0; 2, 3, 6, 7, 11 subset 1; 9, 10,
    // 12..15 subset 2): 4-bit endpoints, subset 0 green 15, subset 1 red 15, subset 2 blue 15, each
    // endpoint bit 1 (so a channel at 0 widens to 8); all indices 0.
    Bc7Block b;
    b.Mode(0).Put(0, 4);
    for (int channel = 0; channel < 3; ++channel)
        for (int subset = 0; subset < 3; ++subset) {
            const int on =
                (channel == 1 && subset == 0) || (channel == 0 && subset == 1) || (channel == 2 && subset == 2);
            b.Put(on ? 15 : 0, 4).Put(on ? 15 : 0, 4);
        }
    b.Put(0x3F, 6);
    return b;
}

Bc7Block Mode4(int rotation, int selector) {
    // Red 0 -> 31, green 0, blue 31, alpha 0 -> 63; texel 1 indices 3 and 7, texel 2 indices 1 and 0.
    Bc7Block b;
    b.Mode(4).Put(std::uint32_t(rotation), 2).Put(std::uint32_t(selector), 1);
    b.Put(0, 5).Put(31, 5).Put(0, 5).Put(0, 5).Put(31, 5).Put(31, 5).Put(0, 6).Put(63, 6);
    b.Put(0, 1).Put(3, 2).Put(1, 2);
    b.at = 5 + 2 + 1 + 30 + 12 + 31;
    b.Put(0, 2).Put(7, 3).Put(0, 3);
    return b;
}

TEST_F(CodecTest, BcSevenBlocksDecodeByTheirModes) {
    using Texel = std::array<int, 4>;
    const struct {
        const char* name;
        Bc7Block block;
        std::vector<std::pair<int, Texel>> texels;
    } cases[] = {
        {"mode 6", Mode6(), {{0, {0, 254, 0, 254}}, {1, {255, 1, 1, 255}}, {2, {135, 120, 1, 255}}}},
        {"mode 1",
         Mode1(),
         {{0, {255, 2, 2, 255}}, {7, {255, 2, 2, 255}}, {8, {0, 0, 253, 255}}, {15, {0, 0, 253, 255}}}},
        {"mode 0",
         Mode0(),
         {{0, {8, 255, 8, 255}},
          {8, {8, 255, 8, 255}},
          {3, {255, 8, 8, 255}},
          {11, {255, 8, 8, 255}},
          {9, {8, 8, 255, 255}}}},
        {"mode 4 rotated", Mode4(1, 0), {{0, {0, 0, 255, 0}}, {1, {255, 0, 255, 255}}, {2, {0, 0, 255, 84}}}},
        {"mode 4 selector", Mode4(1, 1), {{1, {255, 0, 255, 255}}, {2, {84, 0, 255, 0}}}},
        {"mode 4 plain", Mode4(0, 0), {{2, {84, 0, 255, 0}}}},
        {"reserved", Bc7Block{}, {{0, {0, 0, 0, 0}}, {15, {0, 0, 0, 0}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint8_t out[16][4];
        Image_DecodeBC7Block(c.block.bytes, out);
        for (const auto& [texel, want] : c.texels)
            EXPECT_EQ((Texel{out[texel][0], out[texel][1], out[texel][2], out[texel][3]}), want) << "texel " << texel;
    }
}

TEST_F(CodecTest, BcSevenAndPackedDdsFilesDecodeAndShortOnesAreRefused) {
    std::vector<std::uint8_t> blocks = Mode1().Bytes();
    const std::vector<std::uint8_t> second = Mode6().Bytes();
    blocks.insert(blocks.end(), second.begin(), second.end());
    const Pixels bc7 = ImageFiles::DdsBc7(8, 4, blocks);
    int w = 0, h = 0;
    const Pixels px = Decode(bc7, &w, &h);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 4);
    EXPECT_EQ(Pixels(px.begin(), px.begin() + 4), (Pixels{255, 2, 2, 255}));
    EXPECT_EQ(Pixels(px.begin() + 4 * 4, px.begin() + 5 * 4), (Pixels{0, 254, 0, 254})) << "second block's texel 0";
    // The packed form of the same blocks gives the same pixels, and of DXT5 blocks the DXT5 ones.
    EXPECT_EQ(Decode(ImageFiles::DdsPacked(8, 4, 16, blocks), &w, &h), px);
    const std::vector<std::uint8_t> dxt = {255, 255, 0, 0, 0, 0, 0, 0, 0x00, 0xF8, 0x1F, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(Decode(ImageFiles::DdsPacked(4, 4, 5, dxt), &w, &h), Decode(ImageFiles::DdsDxt5(4, 4, dxt), &w, &h));
    // Refused, each with its line: too few blocks, a packed length that does not fit the size, a
    // packed format that is not 5 or 16, packed bytes that do not inflate, another DXGI format.
    Pixels corrupt = ImageFiles::DdsPacked(8, 4, 16, blocks);
    for (std::size_t i = 130; i < corrupt.size(); ++i) corrupt[i] ^= 0x5A;
    Pixels otherDxgi = bc7;
    otherDxgi[128] = 28;
    const struct {
        const char* name;
        Pixels blob;
        const char* line;
    } refused[] = {
        {"short", ImageFiles::DdsBc7(8, 8, blocks), "cannot hold"},
        {"packed length", ImageFiles::DdsPacked(8, 8, 16, blocks), "do not fit"},
        {"packed format", ImageFiles::DdsPacked(8, 4, 6, blocks), "do not fit"},
        {"corrupt", corrupt, "do not inflate"},
        {"other format", otherDxgi, "no decoder"},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        console.text.clear();
        EXPECT_TRUE(Decode(r.blob, &w, &h).empty());
        EXPECT_EQ(w, -1);
        EXPECT_NE(console.text.find(r.line), std::string::npos) << console.text;
    }
}

struct AsyncResult {
    std::mutex lock;
    std::condition_variable done;
    bool called = false;
    std::uint8_t* pixels = nullptr;
    int w = 0, h = 0;
    static void Callback(std::uint8_t* pixels, int w, int h, void* user) {
        auto* r = static_cast<AsyncResult*>(user);
        std::lock_guard<std::mutex> guard(r->lock);
        r->pixels = pixels;
        r->w = w;
        r->h = h;
        r->called = true;
        r->done.notify_all();
    }
    bool Wait() {
        std::unique_lock<std::mutex> guard(lock);
        return done.wait_for(guard, test_support::kWaitCeiling, [this] { return called; });
    }
};

TEST_F(CodecTest, EveryKindDecodesOnAJobThreadAndFailuresStillCallBack) {
    if (!g_JobManager) JobManager_CreateAndInit();
    ImageFiles::GifSpec gif;
    gif.colours = {{1, 2, 3}};
    gif.indices = {0};
    const std::uint8_t compact[] = {'f', 'i', 'o', 'q', 1, 0, 1, 0, 0, 0, 0, 0, 0xF8, 7};
    struct Case {
        const char* name;
        Pixels blob;
        std::uint8_t firstRed;
    } cases[] = {
        {"PNG", ImageFiles::PngRgba(1, 1, {5, 6, 7, 8}), 5},
        {"GIF", ImageFiles::Gif(gif), 1},
        {"JPEG", ImageFiles::Jpeg(8, 8, 1, Pixels(64, 0), 100), 0},
        {"compact", Pixels(compact, compact + sizeof compact), 7},
        {"BC7 DDS", ImageFiles::DdsBc7(4, 4, Mode1().Bytes()), 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AsyncResult result;
        ASSERT_TRUE(
            Image_DecodeAsync(c.blob.data(), std::uint32_t(c.blob.size()), AsyncResult::Callback, &result, false));
        ASSERT_TRUE(result.Wait());
        ASSERT_NE(result.pixels, nullptr);
        EXPECT_GT(result.w, 0);
        EXPECT_EQ(result.pixels[0], c.firstRed);
        Image_FreePixels(result.pixels);

        // The same kind cut short: the callback still comes, with nothing.
        AsyncResult failed;
        const Pixels cut(c.blob.begin(), c.blob.begin() + std::ptrdiff_t(c.blob.size() / 2));
        ASSERT_TRUE(Image_DecodeAsync(cut.data(), std::uint32_t(cut.size()), AsyncResult::Callback, &failed, false));
        ASSERT_TRUE(failed.Wait());
        EXPECT_EQ(failed.pixels, nullptr);
        EXPECT_EQ(failed.w, -1);
        EXPECT_EQ(failed.h, -1);
    }
    const Pixels png = ImageFiles::PngRgba(1, 1, {5, 6, 7, 8});
    EXPECT_FALSE(Image_DecodePNGAsync(nullptr, 4, AsyncResult::Callback, nullptr, false, false));
    EXPECT_FALSE(Image_DecodePNGAsync(png.data(), 0, AsyncResult::Callback, nullptr, false, false));
    EXPECT_FALSE(Image_DecodePNGAsync(png.data(), std::uint32_t(png.size()), nullptr, nullptr, false, false));
}

// The library's fatal error on a job thread goes to the console: the scripts' error display
// belongs to the main thread.
TEST_F(CodecTest, AJpegFatalErrorOnAJobThreadIsALineOnTheConsole) {
    if (!g_JobManager) JobManager_CreateAndInit();
    Pixels jpeg = ImageFiles::Jpeg(8, 8, 1, Pixels(64, 0), 100);
    std::size_t sof = 2;
    while (sof + 4 < jpeg.size() && !(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
    ASSERT_LT(sof + 4, jpeg.size());
    jpeg[sof + 4] = 7; // a sample precision the library does not decode
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    AsyncResult result;
    ASSERT_TRUE(Image_DecodeAsync(jpeg.data(), std::uint32_t(jpeg.size()), AsyncResult::Callback, &result, false));
    ASSERT_TRUE(result.Wait());
    EXPECT_EQ(result.pixels, nullptr);
    EXPECT_FALSE(g_ErrorRaised.load());
    EXPECT_NE(console.text.find("precision"), std::string::npos) << console.text;
    g_ErrorSuppress = false;
}

// ---- Bad input: a neutral result and the decoder's line, never a crash

TEST_F(CodecTest, BadBlobsOfEveryKindGiveNothing) {
    g_ErrorSuppress = true;
    const Pixels png = ImageFiles::PngRgba(2, 2, Pixels(16, 7));
    const Pixels jpeg = ImageFiles::Jpeg(8, 8, 3, Pixels(192, 9), 90);
    ImageFiles::GifSpec gs;
    gs.colours = {{1, 1, 1}};
    gs.indices = {0};
    const Pixels gif = ImageFiles::Gif(gs);
    // A PNG whose (well-formed) header claims 2 x 1000: its rows cannot be in the data.
    Pixels hugePng = png;
    hugePng[22] = 0x03;
    hugePng[23] = 0xE8;
    const std::uint32_t crc = WindowTestPng::Crc(hugePng.data() + 12, 17) ^ 0xFFFFFFFFu;
    for (int i = 0; i < 4; ++i) hugePng[29 + i] = std::uint8_t(crc >> (24 - 8 * i));
    Pixels bigDds = ImageFiles::DdsDxt5(4096, 4096, Pixels(16, 0));
    struct Case {
        const char* name;
        Pixels blob;
        const char* line;
    } cases[] = {
        {"PNG cut short", Pixels(png.begin(), png.end() - 20), "ReadPNG :: a PNG error occured"},
        {"PNG with a broken chunk",
         [&] {
             Pixels p = png;
             p[40] ^= 0xFF;
             return p;
         }(),
         "ReadPNG :: a PNG error occured"},
        {"PNG claiming a size", hugePng, "ReadPNG :: a PNG error occured"},
        {"signature only", Pixels(png.begin(), png.begin() + 8), "ReadPNG :: a PNG error occured"},
        {"JPEG cut short", Pixels(jpeg.begin(), jpeg.begin() + 200), nullptr},
        {"JPEG header only", Pixels(jpeg.begin(), jpeg.begin() + 4), nullptr},
        {"GIF cut short", Pixels(gif.begin(), gif.end() - 6), "ReadGIF :: a GIF error occured"},
        {"DDS claiming a size", bigDds, nullptr},
        {"compact cut short", Pixels{'f', 'i', 'o', 'q', 2, 0, 2, 0, 0, 0, 0, 0, 0x40}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        console.text.clear();
        int w = 0, h = 0;
        const std::uint8_t* px = nullptr;
        EXPECT_FALSE(GR_ImageDecode(c.blob.data(), std::uint32_t(c.blob.size()), false, &px, &w, &h));
        EXPECT_EQ(px, nullptr);
        EXPECT_EQ(w, -1);
        EXPECT_EQ(h, -1);
        if (c.line) {
            EXPECT_NE(console.text.find(c.line), std::string::npos) << console.text;
        }
    }
    const Pixels notPng = {0x89, 'P', 'N', 'X', 0, 0, 0, 0, 0, 0};
    int w = 0, h = 0;
    EXPECT_EQ(Image_DecodePNG(notPng.data(), std::uint32_t(notPng.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    EXPECT_NE(console.text.find("Not a PNG\n"), std::string::npos);
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
}

} // namespace

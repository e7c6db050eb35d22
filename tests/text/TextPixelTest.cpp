// Text drawn into the frame and read back: a solid and an empty texel of a glyph, found in the
// page the builder rasterised (or in the glyph cache), must land where the glyph metrics put them,
// for each alignment, for wrapped lines, scaled text, the default font and outline fonts.
#include "TextFixture.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/IO/LoadSave.h"
#include "support/ShellTempFolder.h"

namespace {

struct TextPixelTest : TextFixture {
    // A solid texel whose neighbours are solid too (so that filtering at any scale keeps it), and
    // an empty one, of the glyph of c in data-file font 0.
    void Texels(const FontGlyph* g, int* sx, int* sy, int* ex, int* ey) {
        *sx = *sy = *ex = *ey = -1;
        for (int y = 1; y + 1 < g->h && *sx < 0; ++y)
            for (int x = 1; x + 1 < g->w && *sx < 0; ++x) {
                bool all = true;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) all = all && PageAlpha(0, g->x + x + dx, g->y + y + dy) == 255;
                if (all) {
                    *sx = x;
                    *sy = y;
                }
            }
        ASSERT_TRUE(FindTexel(0, g, 0, ex, ey));
        ASSERT_GE(*sx, 0) << "no solid interior texel in glyph " << g->ch;
    }
};

constexpr int kX = 60, kY = 10;
const Rgba kText{255, 200, 0, 255}, kBack{0, 0, 0, 255};

struct AlignCase {
    const char* name;
    friend void PrintTo(const AlignCase& c, std::ostream* os) { *os << c.name; }
    int halign, valign;
    const char* text;
    int width; // wrap width, -1 none
    int line;  // the line the probed glyph is on
};

class TextAlignTest : public TextPixelTest, public ::testing::WithParamInterface<AlignCase> {};

TEST_P(TextAlignTest, GlyphTexelsLandWhereTheMetricsPutThem) {
    const AlignCase& c = GetParam();
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 30, R"(, "first": 32, "last": 90)")));
    CFontQF* f = Font_Data(0);
    Font_SetCurrent(0);
    Text_SetHAlign(c.halign);
    Text_SetVAlign(c.valign);
    Draw_SetColour(0x00C8FF); // 0xBBGGRR
    const FontGlyph* g = f->FindGlyph('H', false);
    int sx, sy, ex, ey;
    Texels(g, &sx, &sy, &ex, &ey);
    Text_DrawString(float(kX), float(kY) + 40, c.text, -1, c.width);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    const std::uint32_t probe[2] = {'H', 0};
    const int w = f->GetLineWidth(probe, 0), lh = f->GetLineHeight();
    const int lines = Text_GetHeight(c.text, -1, c.width) / lh;
    const int dx = c.halign == 1 ? -(w / 2) : c.halign == 2 ? -w : 0;
    const int dy = c.valign == 1 ? -(lh / 2) - ((lines - 1) * lh / 2) : c.valign == 2 ? -(lh + (lines - 1) * lh) : 0;
    const int x0 = kX + dx + g->offset, y0 = kY + 40 + dy + c.line * lh + g->yoffset;
    EXPECT_TRUE(PixelIs(img, x0 + sx, y0 + sy, kText, 2));
    EXPECT_TRUE(PixelIs(img, x0 + ex, y0 + ey, kBack, 2));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAlignTest,
                         ::testing::Values(AlignCase{"Left", 0, 0, "H", -1, 0}, AlignCase{"Centre", 1, 0, "H", -1, 0},
                                           AlignCase{"Right", 2, 0, "H", -1, 0}, AlignCase{"Middle", 0, 1, "H", -1, 0},
                                           AlignCase{"Bottom", 0, 2, "H", -1, 0},
                                           AlignCase{"SecondLineOfNewLine", 0, 0, "I\nH", -1, 1},
                                           AlignCase{"WrappedAtWidth", 0, 0, "I H", 30, 1},
                                           AlignCase{"WrappedMiddle", 0, 1, "I H", 30, 1}),
                         [](const ::testing::TestParamInfo<AlignCase>& i) { return std::string(i.param.name); });

TEST_F(TextPixelTest, ScaledTextCoversScaledTexels) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 30, R"(, "last": 90)")));
    CFontQF* f = Font_Data(0);
    Font_SetCurrent(0);
    const FontGlyph* g = f->FindGlyph('H', false);
    int sx, sy, ex, ey;
    Texels(g, &sx, &sy, &ex, &ey);
    Text_DrawTransformed(float(kX), float(kY), "H", -1, -1, 2, 2, 0);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // Texel (g.x + t) of a glyph scaled by 2 covers pixels x + (offset + t) x 2 and the one after.
    EXPECT_TRUE(PixelIs(img, kX + (g->offset + sx) * 2, kY + (g->yoffset + sy) * 2, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(PixelIs(img, kX + (g->offset + sx) * 2 + 1, kY + (g->yoffset + sy) * 2 + 1, {255, 255, 255, 255}, 2));
}

TEST_F(TextPixelTest, RotatedTextTurnsCounterClockwiseAboutItsPoint) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 30, R"(, "last": 90)")));
    Font_SetCurrent(0);
    const FontGlyph* g = Font_Data(0)->FindGlyph('H', false);
    int sx, sy, ex, ey;
    Texels(g, &sx, &sy, &ex, &ey);
    // Turned by 90 degrees, a glyph point (px, py) from the drawing point lands at (x + py, y - px).
    constexpr int kBaseY = 100;
    Text_DrawTransformed(float(kX), float(kBaseY), "H", -1, -1, 2, 2, 90);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    const int px = (g->offset + sx) * 2 + 1, py = (g->yoffset + sy) * 2 + 1;
    EXPECT_TRUE(PixelIs(img, kX + py, kBaseY - px, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(PixelIs(img, kX - py, kBaseY + px, kBack)) << "clockwise would put it here";
}

TEST_F(TextPixelTest, GradientRunsFromTheLeftColoursToTheRightOnes) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 30, R"(, "last": 90)")));
    Font_SetCurrent(0);
    CFontQF* f = Font_Data(0);
    const FontGlyph* g = f->FindGlyph('H', false);
    Text_DrawColour(float(kX), float(kY), "H", -1, -1, 0x0000FF, 0xFF0000, 0xFF0000, 0x0000FF, 1);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // The left stem is mostly red, the right one mostly blue.
    int lx = -1, rx = -1, yy = g->h / 2;
    for (int x = 0; x < g->w; ++x)
        if (PageAlpha(0, g->x + x, g->y + yy) == 255) {
            if (lx < 0) lx = x;
            rx = x;
        }
    ASSERT_LT(lx, rx);
    const Rgba left = img.At(kX + g->offset + lx, kY + g->yoffset + yy);
    const Rgba right = img.At(kX + g->offset + rx, kY + g->yoffset + yy);
    EXPECT_GT(left.r, left.b);
    EXPECT_GT(right.b, right.r);
}

// A line of a font without a glyph cache takes its quads in one reservation once the batch is
// its own (the first quad may begin the batch), gives back the room of the glyphs that draw
// nothing (the spaces), and every glyph of it lands at its pen position, whether the line joined
// the batch of the text before it or began one.
TEST_F(TextPixelTest, ALineReservesItsQuadsAtOnceAndDrawsEachGlyphInPlace) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 30, R"(, "first": 32, "last": 90)")));
    CFontQF* f = Font_Data(0);
    Font_SetCurrent(0);
    Draw_SetColour(0x00C8FF);
    const FontGlyph* g = f->FindGlyph('H', false);
    int sx, sy, ex, ey;
    Texels(g, &sx, &sy, &ex, &ey);
    const char* text = "HH H"; // no kerning between H and H or spaces in DejaVu
    const std::uint32_t wide[] = {'H', 'H', ' ', 'H', 0};
    constexpr int kLeft = 10; // the line fills most of the frame's width
    for (const bool joins : {false, true}) {
        SCOPED_TRACE(joins ? "joins the batch" : "begins a batch");
        VertexBuilder_Flush();
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        if (joins) Text_DrawString(0, 80, "I", -1, -1);
        const std::int64_t reserved = g_VertexBuilderStats.reservations, quads = g_TextGlyphQuads;
        Text_DrawString(float(kLeft), float(kY), text, -1, -1);
        EXPECT_EQ(g_VertexBuilderStats.reservations - reserved, joins ? 1 : 2);
        EXPECT_EQ(g_TextGlyphQuads - quads, 3);
        const std::int64_t drawn = g_VertexBuilderStats.verticesThisFrame;
        VertexBuilder_Flush();
        EXPECT_EQ(g_VertexBuilderStats.verticesThisFrame - drawn, (joins ? 4 : 3) * 6) << "room given back";
        const Image img = ReadFrame();
        for (int i = 0; wide[i]; ++i) {
            if (wide[i] != 'H') continue;
            std::uint32_t before[4] = {};
            std::copy(wide, wide + i, before);
            const int pen = i == 0 ? 0 : f->GetLineWidth(before, 0);
            const int x0 = kLeft + pen + g->offset, y0 = kY + g->yoffset;
            EXPECT_TRUE(PixelIs(img, x0 + sx, y0 + sy, kText, 2)) << "glyph " << i;
            EXPECT_TRUE(PixelIs(img, x0 + ex, y0 + ey, kBack, 2)) << "glyph " << i;
        }
    }
}

TEST_F(TextPixelTest, DefaultFontDrawsItsEmbeddedGlyphs) {
    Font_SetCurrent(-1);
    CFontQF* f = Font_Default();
    const FontGlyph* g = f->FindGlyph('H', false);
    ASSERT_NE(g, nullptr);
    // The coverage of the embedded image, decoded as the font decodes it.
    std::vector<int> alpha;
    for (unsigned long i = 0; i + 1 < g_DefaultFontDesc.runBytes; i += 2)
        alpha.insert(alpha.end(), g_DefaultFontDesc.coverageRuns[i], g_DefaultFontDesc.coverageRuns[i + 1]);
    int sx = -1, sy = -1;
    for (int y = 0; y < g->h && sx < 0; ++y)
        for (int x = 0; x < g->w && sx < 0; ++x)
            if (alpha[std::size_t(g->y + y) * 256 + g->x + x] == 255) {
                sx = x;
                sy = y;
            }
    ASSERT_GE(sx, 0);
    Text_DrawString(float(kX), float(kY), "H", -1, -1);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, kX + g->offset + sx, kY + sy, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(PixelIs(img, kX + g->offset - 2, kY + sy, kBack));
}

// An outline font from the system fonts folder at several sizes: the first draw renders its glyph
// into the cache; the cached texel lands where the glyph's metrics put it, and a second frame
// renders nothing new.
class OutlinePixelTest : public TextPixelTest, public ::testing::WithParamInterface<int> {};

TEST_P(OutlinePixelTest, CachedGlyphDrawsAtItsMetrics) {
    const int size = GetParam();
    const int index = Font_AddTTF("DejaVuSans", float(size), false, false, 32, 127);
    ASSERT_GE(index, 0) << console.text;
    CFontQF* f = Font_Data(index);
    ASSERT_TRUE(f->HasGlyphCache());
    Font_SetCurrent(index);
    Text_DrawString(float(kX), float(kY), "H", -1, -1);
    VertexBuilder_Flush();
    const FontGlyph* g = f->FindGlyph('H', false);
    ASSERT_NE(g->x, -1);
    const auto* px = reinterpret_cast<const std::uint32_t*>(GR_Texture_GetRecord(f->ownTexture)->native->cpuPixels);
    const int tw = f->cache.textureWidth;
    int sx = -1, sy = -1;
    for (int y = 0; y < g->h && sx < 0; ++y)
        for (int x = 0; x < g->w && sx < 0; ++x)
            if ((px[std::size_t(g->y + y) * tw + g->x + x] >> 24) == 255) {
                sx = x;
                sy = y;
            }
    ASSERT_GE(sx, 0);
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, kX + g->offset + sx, kY + g->yoffset + sy, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(PixelIs(img, kX + g->offset - 2, kY + sy, kBack));
    const std::int64_t rendered = GlyphCache::s_rendered;
    VertexBuilder_EndFrame();
    Text_DrawString(float(kX), float(kY), "H", -1, -1);
    EXPECT_EQ(GlyphCache::s_rendered, rendered);
    Font_SetCurrent(-1);
    Font_Delete(index);
}

INSTANTIATE_TEST_SUITE_P(Sizes, OutlinePixelTest, ::testing::Values(10, 20, 40));

TEST_F(TextPixelTest, MoreGlyphsThanCellsReuseTheOldestCells) {
    const int saved = g_FontTexturePageSize;
    g_FontTexturePageSize = 64; // room for a few cells only
    const int index = Font_AddTTF("DejaVuSans", 16, false, false, 32, 127);
    g_FontTexturePageSize = saved;
    ASSERT_GE(index, 0);
    CFontQF* f = Font_Data(index);
    Font_SetCurrent(index);
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    Text_DrawString(0, 0, text, -1, -1);
    VertexBuilder_Flush();
    EXPECT_LT(f->cache.cellCount, 52);
    int cached = 0;
    for (const char* p = text; *p; ++p) cached += f->FindGlyph(std::uint32_t(*p), false)->x != -1;
    EXPECT_EQ(cached, f->cache.cellCount);
    // The last glyph drawn is among the cached ones and still draws.
    EXPECT_NE(f->FindGlyph('z', false)->x, -1);
    Font_SetCurrent(-1);
    Font_Delete(index);
}

// A distance-field font scaled by three: with the data file's distance-field shader, the deep
// inside of a stem is fully coloured (unshaded it would be only as opaque as the distance value)
// and beyond the glyph's box nothing is drawn.
TEST_F(TextPixelTest, DistanceFieldFontStaysSolidWhenScaled) {
    ASSERT_TRUE(LoadFonts(DejaVu("fnt", 16, R"(, "last": 90, "sdf_spread": 4)")));
    Font_InitSDFShaders();
    for (const char* name : {"__zd_sdf_shader", "__zd_sdf_effect_shader", "__zd_sdf_blur_shader"}) {
        const int shader = Shader_FindByName(name);
        ASSERT_GE(shader, 0) << name;
        EXPECT_EQ(Shader_Get(shader)->errorText, nullptr) << name;
    }
    CFontQF* f = Font_Data(0);
    ASSERT_TRUE(f->IsSDFEnabled());
    EXPECT_EQ(f->GetSDFSpread(), 4);
    Font_SetCurrent(0);
    const FontGlyph* g = f->FindGlyph('H', false);
    int best = -1, bx = 0, by = 0;
    for (int y = 0; y < g->h; ++y)
        for (int x = 0; x < g->w; ++x)
            if (PageAlpha(0, g->x + x, g->y + y) > best) {
                best = PageAlpha(0, g->x + x, g->y + y);
                bx = x;
                by = y;
            }
    ASSERT_GT(best, 140) << "inside a stem the distance is well above the outline's";
    ASSERT_LT(best, 250) << "the page holds distances, not coverage";
    Text_DrawTransformed(float(kX), float(kY), "H", -1, -1, 3, 3, 0);
    EXPECT_EQ(Font_ActiveSDFKind(), -1) << "the pass has ended";
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    const int t = f->GetSDFSpread();
    EXPECT_TRUE(
        PixelIs(img, kX + (g->offset - t + bx) * 3 + 1, kY + (g->yoffset - t + by) * 3 + 1, {255, 255, 255, 255}, 2));
    EXPECT_TRUE(PixelIs(img, kX + (g->offset - t) * 3 - 4, kY + (g->yoffset - t + by) * 3, kBack));
}

struct BadFileCase {
    const char* name;
    friend void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.name; }
    const char* file;
    const char* contents; // null: no such file
    const char* message;
};

class BadFontFileTest : public TextPixelTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFontFileTest, GivesNoFontAndSaysWhy) {
    const BadFileCase& c = GetParam();
    ShellTempFolder folder;
    LoadSave_SetFolders(folder.Path().c_str(), folder.Path().c_str());
    if (c.contents) {
        ASSERT_TRUE(LoadSave_WriteSaveFile(c.file, c.contents, std::strlen(c.contents)));
    }
    const int before = Font_Count();
    EXPECT_EQ(Font_AddTTF(c.file, 12, false, false, 32, 127), -1);
    EXPECT_EQ(Font_Count(), before);
    EXPECT_EQ(console.Count(c.message), 1) << console.text;
    LoadSave_SetFolders(nullptr, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadFontFileTest,
                         ::testing::Values(BadFileCase{"NotAFont", "notafont.ttf", "this is plain text, not a face",
                                                       "Unable to open font file notafont.ttf"},
                                           BadFileCase{"Empty", "empty.ttf", "", "Unable to open font file empty.ttf"},
                                           BadFileCase{"Missing", "no_such_font_anywhere", nullptr,
                                                       "FreeType :: unable to find font file no_such_font_anywhere\n"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& i) { return std::string(i.param.name); });

} // namespace

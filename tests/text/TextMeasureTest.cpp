// Splitting and measuring: line breaks of every new-line form, word wrap at a width with its
// refusal of unfittable text, string_width and string_height against the glyph table the builder
// wrote (advances and kerning), and the text built-ins' state.
#include "TextFixture.h"

#include <map>

namespace {

struct TextMeasureTest : TextFixture {
    std::map<std::uint16_t, const qfbuild::FontGlyphDesc*> glyphs;
    void SetUp() override {
        TextFixture::SetUp();
        ASSERT_TRUE(LoadFonts(DejaVu("fnt", 12)));
        for (const qfbuild::FontGlyphDesc& g : project.fonts[0].glyphs) glyphs[g.ch] = &g;
        Font_SetCurrent(0);
    }
    // The width of one line from the builder's table: advances plus kerning against the previous
    // character; a character the font lacks measures as the box U+25AF.
    int Expected(const std::u32string& line) {
        int w = 0;
        std::int32_t prev = -1;
        for (char32_t c : line) {
            auto it = glyphs.find(std::uint16_t(c));
            if (it == glyphs.end() || c > 0xFFFF) it = glyphs.find(9647);
            const qfbuild::FontGlyphDesc* g = it->second;
            w += g->shift;
            for (const auto& pair : g->kerning)
                if (std::uint16_t(pair.first) == prev) w += pair.second;
            prev = std::int32_t(c);
        }
        return w;
    }
    int Lh() { return Font_Data(0)->GetLineHeight(); }
};

TEST_F(TextMeasureTest, TheBuiltFontHasKerningPairs) {
    int pairs = 0;
    for (const auto& g : project.fonts[0].glyphs) pairs += int(g.kerning.size());
    EXPECT_GT(pairs, 0) << "DejaVu Sans kerns pairs such as A and V";
}

TEST_F(TextMeasureTest, WidthsAreTheAdvancesAndKerningOfTheWidestLine) {
    struct Case {
        const char* text;
        std::u32string widest;
    };
    const Case cases[] = {
        {"A", U"A"},
        {"AV", U"AV"},
        {"To Wavy", U"To Wavy"},
        {"ab\nabcd", U"abcd"},
        {"abcd\r\nab", U"abcd"},
        {"#", U"#"},
        {"\xe4\xb8\xad", U"\x4e2d"},
        {"caf\xc3\xa9", U"caf\u00e9"},
    };
    for (const Case& c : cases) EXPECT_EQ(Text_GetWidth(c.text, -1), Expected(c.widest)) << c.text;
    EXPECT_EQ(Text_GetWidth("", -1), 0);
    EXPECT_EQ(Text_GetWidth(nullptr, -1), 0);
}

TEST_F(TextMeasureTest, HeightsCountLinesWithTheSeparation) {
    struct Case {
        const char* text;
        int sep, width, lines;
    };
    const Case cases[] = {
        {"", -1, -1, 0},       {"A", -1, -1, 1},      {"A\rB", -1, -1, 2},       {"A\r\nB", -1, -1, 2},
        {"A\n\rB", -1, -1, 2}, {"A\nB", -1, -1, 2},   {"A\n", -1, -1, 1},        {"\nA", -1, -1, 2},
        {"A\n\nB", -1, -1, 3}, {"A\r\rB", -1, -1, 3}, {"A\r\n\r\nB", -1, -1, 3},
    };
    for (const Case& c : cases) {
        const int want = c.lines == 0 ? 0 : Lh() * c.lines;
        EXPECT_EQ(Text_GetHeight(c.text, c.sep, c.width), want) << testing::PrintToString(std::string(c.text));
    }
    EXPECT_EQ(Text_GetHeight("A\nB", 20, -1), Lh() + 20);
}

TEST_F(TextMeasureTest, WrapBreaksAtSpacesAndKeepsLongWordsWhole) {
    const int aaa = Expected(U"aaa");
    TextLines lines;
    Text_SplitLines("aaa bbb ccc", aaa + 1, lines);
    ASSERT_EQ(lines.lines.size(), 3u);
    EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(lines.lines[1])), U"bbb");
    Text_SplitLines("aaa bbb", Expected(U"aaa bbb"), lines);
    EXPECT_EQ(lines.lines.size(), 1u) << "a line exactly as wide as the width fits";
    // A word wider than the width stays whole on its own line.
    Text_SplitLines("wwwwwwwwww x", Expected(U"www"), lines);
    ASSERT_EQ(lines.lines.size(), 2u);
    EXPECT_EQ(std::u32string(reinterpret_cast<char32_t*>(lines.lines[0])), U"wwwwwwwwww");
    // Trailing spaces of a wrapped line are cut off; the width counts the widest wrapped line.
    EXPECT_EQ(Text_GetWidth("aaa  bbbbbb", Expected(U"aaa  b")), Expected(U"bbbbbb"));
    // A tab breaks a wrapped line too.
    Text_SplitLines("aaa\tbbb", aaa + 1, lines);
    EXPECT_EQ(lines.lines.size(), 2u);
}

TEST_F(TextMeasureTest, UnfittableTextStopsWithItsLine) {
    EXPECT_EQ(Text_GetHeight("i\nW", -1, 5), Lh()) << "only the lines before the unfittable one";
    EXPECT_EQ(console.Count("string \"i\nW\" with width 5 - unable to fit\ncallstack - \n"), 1) << console.text;
    EXPECT_EQ(Text_GetWidth("W", 4), 0);
}

TEST_F(TextMeasureTest, BuiltinsKeepAlignmentAndFontState) {
    CallText("draw_set_halign", {Num(5)});
    EXPECT_EQ(CallText("draw_get_halign", {}).AsReal(), 0);
    CallText("draw_set_valign", {Num(2)});
    EXPECT_EQ(CallText("draw_get_valign", {}).AsReal(), 2);
    CallText("draw_set_valign", {Num(0)});
    CallText("draw_set_font", {Num(7)}); // names no font: the default one
    EXPECT_EQ(Font_GetCurrent(), -1);
    const RValue font = CallText("draw_get_font", {});
    EXPECT_EQ(font.Kind(), unsigned(VALUE_REF));
    EXPECT_EQ(std::uint64_t(font.v64), (std::uint64_t(kRefTypeFont) << 32) | 0xFFFFFFFFu);
    RValue ref;
    ref.InitRef(kRefTypeFont, 0);
    CallText("draw_set_font", {ref});
    EXPECT_EQ(Font_GetCurrent(), 0);
    EXPECT_EQ(CallText("string_width", {Str("AV")}).AsReal(), Expected(U"AV"));
    EXPECT_EQ(CallText("string_height_ext", {Str("a\nb"), Num(20), Num(-1)}).AsReal(), Lh() + 20);
    EXPECT_EQ(CallText("string_width_ext", {Str("aaa bbbb"), Num(1e12), Num(Expected(U"aaa"))}).AsReal(),
              Expected(U"bbbb"));
    // A deleted current font measures in the default font; the index stays.
    Font_Delete(0);
    EXPECT_EQ(Font_GetCurrent(), 0);
    EXPECT_EQ(Text_GetWidth("AB", -1), 18);
}

TEST_F(TextMeasureTest, DistanceFieldBuiltinsRefuseFontsTheyCannotChange) {
    CallText("font_enable_sdf", {Num(0), Num(1)});
    EXPECT_EQ(console.Count("SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts"), 1)
        << console.text;
    CallText("font_get_sdf_enabled", {Num(3)});
    EXPECT_EQ(console.Count("font_get_sdf_enabled() - font not found"), 1) << console.text;
    const int outline = Font_AddTTF("DejaVuSans", 12, false, false, 32, 127);
    ASSERT_GE(outline, 0);
    for (int spread : {1, 33}) CallText("font_sdf_spread", {Num(outline), Num(spread)});
    EXPECT_EQ(console.Count("out of range (must be between 2 and 32)"), 2);
    CallText("font_sdf_spread", {Num(outline), Num(32)});
    EXPECT_EQ(CallText("font_get_sdf_spread", {Num(outline)}).AsReal(), 32);
    CallText("font_enable_sdf", {Num(outline), Num(1)});
    EXPECT_EQ(CallText("font_get_sdf_enabled", {Num(outline)}).AsReal(), 1);
}

} // namespace

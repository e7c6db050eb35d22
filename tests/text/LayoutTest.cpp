// The layout of text items in the monospaced default font (every advance 9): paragraphs and their
// spacing, word wrap with one space between words, breaking long words, justification and
// vertical alignment in a frame; and the effect keys of distance-field fonts.
#include "TextFixture.h"

#include "Files/Code/ZDObjectBase.h"

namespace {

struct LayoutTest : TextFixture {
    TextLayout layout;
    float w = 0, h = 0;
    int lh = 0;
    void SetUp() override {
        TextFixture::SetUp();
        Font_SetCurrent(-1);
        lh = Font_Default()->lineHeight;
    }
    void Lay(const char* text, int frameW, int frameH, int align, bool wrap, int breakMode, float cs = 0, float ls = 0,
             float ps = 0) {
        Text_LayoutLines(text, layout, frameW, frameH, align, wrap, breakMode, cs, ls, ps, &w, &h);
    }
    std::u32string Line(std::size_t i) const {
        return std::u32string(reinterpret_cast<char32_t*>(layout.lines[i].text));
    }
};

TEST_F(LayoutTest, NoWrapGivesALinePerParagraphWithoutParagraphSpacing) {
    Lay("ab\ncd\r\nef", 1000, 1000, 0, false, 0, 0, 2, 10);
    ASSERT_EQ(layout.lines.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(layout.lines[i].y, float(i * (lh + 2)));
    EXPECT_FLOAT_EQ(h, float(3 * lh + 4));
    EXPECT_FLOAT_EQ(w, 18);
    EXPECT_TRUE(layout.lines[2].last);
    EXPECT_FALSE(layout.lines[0].last);
}

TEST_F(LayoutTest, WrapSeparatesParagraphsAndWordsByOneSpace) {
    Lay("word   next\nx", 1000, 1000, 0, true, 0, 0, 0, 7);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_EQ(Line(0), U"word next");
    EXPECT_FLOAT_EQ(layout.lines[0].width, 9 * 9);
    EXPECT_FLOAT_EQ(layout.lines[1].y, float(lh + 7)) << "the second paragraph starts after the paragraph spacing";
    // A paragraph of spaces only makes no line but takes its height.
    Lay("   \nx", 1000, 1000, 0, true, 0, 0, 1, 5);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_FLOAT_EQ(layout.lines[0].y, float(lh + 1 + 5));
}

TEST_F(LayoutTest, BreakModeCutsLongWordsIntoFittingPieces) {
    Lay("aaaaaaaaaa", 30, 1000, 0, true, 1);
    ASSERT_EQ(layout.lines.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Line(std::size_t(i)), U"aaa");
    EXPECT_EQ(Line(3), U"a");
    // Without it the word stays whole.
    Lay("aaaaaaaaaa", 30, 1000, 0, true, 0);
    ASSERT_EQ(layout.lines.size(), 1u);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 90);
}

TEST_F(LayoutTest, JustifySpreadsTheFreeWidthOverTheSpacesOfNonLastLines) {
    // Four one-letter words per line: 4 x 9 + 3 x 9 = 63 wide in a 70-pixel frame.
    Lay("a b c d e f g h", 70, 1000, 3, true, 0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].width, 63);
    EXPECT_FLOAT_EQ(layout.lines[0].gap, 7.0f / 3.0f);
    EXPECT_FLOAT_EQ(layout.lines[1].gap, 0) << "the paragraph's last line is not justified";
    Lay("ab", 100, 1000, 2, true, 0);
    EXPECT_FLOAT_EQ(layout.lines[0].x, 82);
    Lay("ab", 100, 1000, 1, true, 0);
    EXPECT_FLOAT_EQ(layout.lines[0].x, 41);
}

TEST_F(LayoutTest, MiddleAlignmentCentresTheTextInTheFrame) {
    Lay("ab\ncd", 100, 100, 1 << 8, true, 0);
    ASSERT_EQ(layout.lines.size(), 2u);
    EXPECT_FLOAT_EQ(layout.lines[0].y, (100.0f - float(2 * lh)) * 0.5f);
    Lay("", 100, 100, 0, true, 0, 0, 3, 4);
    EXPECT_TRUE(layout.lines.empty());
    EXPECT_FLOAT_EQ(h, -7);
}

TEST_F(LayoutTest, MeasuringRestoresTheCurrentFont) {
    float mw = 0, mh = 0;
    Text_MeasureWithFont("abc\nd", 12, 1, 0, 0, &mw, &mh);
    EXPECT_FLOAT_EQ(mw, 9 * 3 + 2);
    EXPECT_FLOAT_EQ(mh, float(2 * lh));
    EXPECT_EQ(Font_GetCurrent(), -1);
}

TEST_F(LayoutTest, DrawnLayoutPutsEachLineAtItsPlace) {
    Draw_SetColour(0xFFFFFF);
    Lay("H\nH", 100, 100, 0, false, 0, 0, 5, 0);
    Text_DrawLayout(10, 10, layout, 0, nullptr, false);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // The default font's H has a solid stem in its first columns: both lines show it.
    int lit[2] = {0, 0};
    for (int line = 0; line < 2; ++line)
        for (int y = 0; y < lh; ++y)
            for (int x = 10; x < 19; ++x) lit[line] += img.At(x, 10 + line * (lh + 5) + y).r > 200;
    EXPECT_GT(lit[0], 10);
    EXPECT_EQ(lit[0], lit[1]);
}

TEST_F(LayoutTest, EffectKeysAreClampedAndColourWinsOverColor) {
    CFontQF f;
    ZDObjectBase* s = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    s->SetMemberReal("glowEnd", 100, 0);
    s->SetMemberReal("thickness", -40, 0);
    s->SetMemberReal("coreAlpha", 2, 0);
    s->SetMemberReal("coreColour", 65280, 0);
    s->SetMemberReal("coreColor", 255, 0);
    s->SetMemberReal("outlineColor", 255, 0);
    s->SetMemberReal("dropShadowOffsetX", -90, 0);
    f.SetEffectParams(s);
    EXPECT_FLOAT_EQ(f.effects.glowEnd, 64);
    EXPECT_FLOAT_EQ(f.effects.thickness, -32);
    EXPECT_FLOAT_EQ(f.effects.coreAlpha, 1);
    EXPECT_EQ(f.effects.coreColour, 65280u);
    EXPECT_EQ(f.effects.outlineColour, 255u);
    EXPECT_FLOAT_EQ(f.effects.dropShadowOffsetX, -90);
    EXPECT_FLOAT_EQ(f.effects.glowStart, 0) << "absent keys keep their value";
    // Drop shadow without effects enabled needs no shadow pass.
    f.sdfEnabled = true;
    f.effects.dropShadowEnable = true;
    EXPECT_FALSE(Font_NeedsShadowPass(&f, nullptr));
    f.effects.enabled = true;
    EXPECT_TRUE(Font_NeedsShadowPass(&f, nullptr));
}

} // namespace

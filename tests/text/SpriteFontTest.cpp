// Sprite fonts: glyphs from the frames of a sprite, advances from the frames' bounds or the whole
// sprite, the synthetic space, and a line drawn frame by frame.
#include "TextFixture.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

namespace {

struct SpriteFontTest : TextFixture {
    int sprite = -1;
    int page = -1;
    // A sprite of `frames` 16 x 16 frames on one page; frame i is cropped to a box (i, 2) - (10 + i, 14)
    // and solid red there.
    void MakeSprite(int frames) {
        std::vector<std::uint32_t> px(std::size_t(16 * frames) * 16, 0);
        for (int f = 0; f < frames; ++f)
            for (int y = 0; y < 12; ++y)
                for (int x = 0; x < 10; ++x) px[std::size_t(y) * 16 * frames + f * 16 + x] = Word(255, 0, 0);
        page = GR_Texture_CreateFromPixels(16 * frames, 16, px.data(), std::uint32_t(px.size() * 4), kSurfaceRGBA8, 0);
        sprite = Sprite_New("spr_glyphs");
        CSprite* s = Sprite_Data(sprite);
        s->width = s->height = 16;
        s->frameCount = frames;
        s->pageEntryCount = s->ownedPageEntryCount = frames;
        s->ownsPageEntries = true;
        s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC_RAW(sizeof(TexturePageEntry*) * std::size_t(frames)));
        for (int f = 0; f < frames; ++f) {
            auto* e = static_cast<TexturePageEntry*>(QF_ALLOC_RAW(sizeof(TexturePageEntry)));
            *e = {std::int16_t(f * 16), 0, 10, 12, std::int16_t(f), 2, 10, 12, 16, 16, std::int16_t(page)};
            s->pageEntries[f] = e;
        }
    }
    void TearDown() override {
        Font_SetCurrent(-1);
        Sprite_FreeAll();
        GR_Texture_Free(page);
        TextFixture::TearDown();
    }
};

TEST_F(SpriteFontTest, FramesBecomeGlyphsWithASyntheticSpace) {
    MakeSprite(5);
    const int font = Font_AddSpriteExt(sprite, "ABC", 1, 0);
    ASSERT_GE(font, 0);
    CFontQF* f = Font_Data(font);
    EXPECT_STREQ(Font_GetName(font), ("__newfont" + std::to_string(font)).c_str());
    EXPECT_STREQ(f->GetFontName(), "spr_glyphs");
    ASSERT_EQ(f->glyphCount, 4);
    EXPECT_EQ(f->GetFirst(), 32);
    EXPECT_EQ(f->GetLast(), 36);
    // Proportional: the crop box of frame i starts at x offset i and is 10 wide.
    EXPECT_EQ(f->FindGlyph('B', false)->shift, 10);
    EXPECT_EQ(f->FindGlyph('B', false)->offset, -1);
    EXPECT_EQ(f->FindGlyph('C', false)->w, 2) << "the frame drawn for C";
    EXPECT_EQ(f->GetAdvance(32), 10) << "the widest of A, B and C";
    EXPECT_EQ(f->GetLineHeight(), 16);
}

TEST_F(SpriteFontTest, MapsLongerThanTheFramesAndFixedWidths) {
    MakeSprite(2);
    const int a = Font_AddSpriteExt(sprite, "A B", 1, 0);
    ASSERT_GE(a, 0);
    EXPECT_EQ(Font_Data(a)->glyphCount, 2) << "A and the space; B has no frame";
    EXPECT_EQ(Font_Data(a)->FindGlyph(32, false)->w, 1);
    // Not proportional: every advance is the sprite's width plus the separation.
    const int b = Font_AddSprite(sprite, 'a', 0, -2);
    ASSERT_GE(b, 0);
    EXPECT_EQ(Font_Data(b)->FindGlyph('a', false)->shift, 14);
    EXPECT_EQ(Font_Data(b)->FindGlyph('b', false)->offset, 0);
    EXPECT_EQ(Font_AddSpriteExt(999, "A", 1, 0), -1);
    EXPECT_FALSE(Font_ReplaceSpriteExt(a, 999, "A", 1, 0));
    EXPECT_TRUE(Font_ReplaceSprite(a, sprite, 'x', 1, 0));
    EXPECT_NE(Font_Data(a)->FindGlyph('x', false), nullptr);
}

TEST_F(SpriteFontTest, LineDrawsEachCharactersFrame) {
    MakeSprite(2);
    const int font = Font_AddSpriteExt(sprite, "AB", 1, 0);
    Font_SetCurrent(font);
    Text_DrawString(20, 20, "AB", -1, -1);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    // A: the frame's box at (20 + offset + x offset, 20 + y offset) = (20, 22) to (30, 34).
    EXPECT_TRUE(PixelIs(img, 21, 23, {255, 0, 0, 255}));
    EXPECT_TRUE(PixelIs(img, 21, 21, {0, 0, 0, 255}));
    // B after A's advance of 10: offset -1 and x offset 1 put it at x 30.
    EXPECT_TRUE(PixelIs(img, 31, 30, {255, 0, 0, 255}));
    EXPECT_EQ(Text_GetWidth("AB", -1), 20);
}

TEST_F(SpriteFontTest, GradientTextShadesTheFramesAcrossTheLine) {
    MakeSprite(2);
    const int font = Font_AddSpriteExt(sprite, "AB", 1, 0);
    Font_SetCurrent(font);
    // White at the left edge of the line, black at its right: A runs from white to grey, B from
    // grey to black (the red frames are multiplied by the corner colours).
    Text_DrawColour(20, 20, "AB", -1, -1, 0xFFFFFF, 0, 0, 0xFFFFFF, 1);
    VertexBuilder_Flush();
    const Image img = ReadFrame();
    const auto red = [&](int x) { return int(img.At(x, 28).r); };
    EXPECT_GT(red(21), 200);
    EXPECT_LT(red(31), 170);
    EXPECT_LT(red(39), 90);
    EXPECT_GT(red(21), red(29));
    EXPECT_GT(red(29), red(39));
}

} // namespace

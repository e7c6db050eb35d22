// Bitmaps: construction, background removal and smoothing, opaque bounds, resizing, alpha from
// another bitmap, and the TBitmap block.
#include "Files/Platform/TBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Builds small bitmaps from literal pixel words and compares the words that come back after each
// operation. Make puts pixels into a TBitmap, a CBitmap32 constructor converts it (optionally
// removing the background, smoothing the edge or keeping the alpha), and Words reads the result
// out. W defines the word layout the expectations depend on: red in the lowest byte, alpha in the
// highest, so W(0x11, 0x22, 0x33, 0xFF) is 0xFF332211.
std::uint32_t W(int r, int g, int b, int a) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// A format-7 TBitmap of the given words.
std::unique_ptr<TBitmap> Make(int w, int h, const std::vector<std::uint32_t>& words) {
    // The words go in with one copy that ignores the pitch, so rows must follow each other without
    // padding and words must hold no more than w * h entries.
    std::unique_ptr<TBitmap> b(TBitmap::Create());
    b->SetWidth(w);
    b->SetHeight(h);
    int pitch = 0;
    std::uint8_t* p = b->Lock(0, &pitch, nullptr);
    std::memcpy(p, words.data(), words.size() * 4);
    return b;
}

// GetPixels reports its size in bytes, hence the division by 4.
std::vector<std::uint32_t> Words(const CBitmap32& b) {
    int size = 0;
    const std::uint32_t* p = b.GetPixels(&size);
    return std::vector<std::uint32_t>(p, p + size / 4);
}

TEST(Bitmap, FilledBitmapsAreOpaqueAndAtLeastOnePixel) {
    // Both sizes are raised to 1. The colour argument is read as 0xRRGGBB, the reverse of the
    // stored order, and its top byte 0xAA is replaced by full alpha.
    CBitmap32 b(0, -5, 0xAA112233);
    EXPECT_TRUE(b.IsValid());
    EXPECT_EQ(b.GetWidth(), 1);
    EXPECT_EQ(b.GetHeight(), 1);
    EXPECT_EQ(Words(b), std::vector<std::uint32_t>{W(0x11, 0x22, 0x33, 0xFF)});
}

TEST(Bitmap, OpaqueAndAlphaKeepingCopies) {
    auto t = Make(2, 1, {W(1, 2, 3, 0x80), W(4, 5, 6, 0)});
    // Without the fourth argument every alpha becomes 255, even that of a fully transparent pixel.
    EXPECT_EQ(Words(CBitmap32(t.get(), false, false)), (std::vector<std::uint32_t>{W(1, 2, 3, 255), W(4, 5, 6, 255)}));
    EXPECT_EQ(Words(CBitmap32(t.get(), false, false, true)),
              (std::vector<std::uint32_t>{W(1, 2, 3, 0x80), W(4, 5, 6, 0)}));
    EXPECT_FALSE(CBitmap32(nullptr, false, false).IsValid());
    t->SetFormat(3);
    EXPECT_FALSE(CBitmap32(t.get(), false, false, true).IsValid());
}

TEST(Bitmap, BackgroundRemovalKeysOnTheBottomLeftAndBleedsColour) {
    const std::uint32_t white = W(255, 255, 255, 0x40), red = W(200, 0, 0, 255);
    // The first row is the top one, so the key is word 3. Its alpha is 0x40 while word 0 has 255,
    // yet both are removed: only the colour is compared.
    auto t = Make(3, 2, {W(255, 255, 255, 255), red, white, white, W(0, 0, 9, 255), white});
    CBitmap32 b(t.get(), true, false, true);
    const auto w = Words(b);
    // Every white pixel is transparent and takes its first opaque neighbour's colour (left,
    // right, above, below).
    EXPECT_EQ(w[0], W(200, 0, 0, 0));
    EXPECT_EQ(w[1], red);
    EXPECT_EQ(w[2], W(200, 0, 0, 0));
    EXPECT_EQ(w[3], W(0, 0, 9, 0));
    EXPECT_EQ(w[5], W(0, 0, 9, 0));
}

// The eight black pixels match the bottom-left key and turn transparent, leaving the centre alone.
// Its alpha falls from 255 to 31, a loss of 224 or seven steps of 32; an eighth would not fit in
// what is left.
TEST(Bitmap, SmoothingALonePixelLowersItSevenTimes) {
    std::vector<std::uint32_t> words(9, W(0, 0, 0, 255));
    words[4] = W(50, 60, 70, 255);
    auto t = Make(3, 3, words);
    CBitmap32 b(t.get(), true, true, true);
    EXPECT_EQ(Words(b)[4] >> 24, 0x1Fu);
}

TEST(Bitmap, OpaqueBounds) {
    std::vector<std::uint32_t> words(6 * 7, 0);
    auto t = Make(6, 7, words);
    CBitmap32 empty(t.get(), false, false, true);
    BitmapBounds bounds = empty.GetOpaqueBounds();
    EXPECT_EQ(bounds.left + bounds.top + bounds.right + bounds.bottom, 0.0f);
    // Index 5 * 6 + 3 is column 3, row 5. An alpha of 1 already counts, and right and bottom are
    // inclusive: for one pixel they equal left and top.
    words[5 * 6 + 3] = W(1, 1, 1, 1);
    auto t2 = Make(6, 7, words);
    bounds = CBitmap32(t2.get(), false, false, true).GetOpaqueBounds();
    EXPECT_EQ(bounds.left, 3);
    EXPECT_EQ(bounds.top, 5);
    EXPECT_EQ(bounds.right, 3);
    EXPECT_EQ(bounds.bottom, 5);
}

TEST(Bitmap, ResizeSamplesNearestAndFollowsTheSize) {
    auto t = Make(4, 1, {1 | 0xFF000000u, 2 | 0xFF000000u, 3 | 0xFF000000u, 4 | 0xFF000000u});
    CBitmap32 b(t.get(), false, false, true);
    b.Resize(2, 1);
    EXPECT_EQ(Words(b), (std::vector<std::uint32_t>{1 | 0xFF000000u, 3 | 0xFF000000u}));
    // Enlarging starts from the two pixels left by the shrink, so 2 and 4 are gone for good and 1
    // and 3 are doubled.
    b.Resize(4, 1);
    EXPECT_EQ(Words(b),
              (std::vector<std::uint32_t>{1 | 0xFF000000u, 1 | 0xFF000000u, 3 | 0xFF000000u, 3 | 0xFF000000u}));
    int size = 0;
    b.GetPixels(&size);
    EXPECT_EQ(size, 16);
}

TEST(Bitmap, AlphaFromAnotherBitmapOverTheCommonArea) {
    auto t = Make(2, 1, {W(9, 9, 9, 200), W(9, 9, 9, 200)});
    CBitmap32 b(t.get(), false, false, true);
    CBitmap32 mask(1, 1, 0x306090); // brightness (0x30 + 0x60 + 0x90) / 3 = 0x60
    // The mask covers only the first pixel, so the second keeps its 200. The mask itself is
    // opaque, which shows that its brightness is used and not its alpha.
    b.SetAlphaFromBitmap(&mask);
    EXPECT_EQ(Words(b), (std::vector<std::uint32_t>{W(9, 9, 9, 0x60), W(9, 9, 9, 200)}));
}

TEST(Bitmap, SubRectanglesCopiesAndTheTBitmapBlock) {
    CBitmap32 whole(4, 4, 0x010203);
    // The last two arguments are a width and a height. 1 + 3 just fits in 4, while 2 + 3 passes
    // the right edge and is refused, not cut down.
    EXPECT_TRUE(CBitmap32(whole, 1, 1, 3, 3).IsValid());
    EXPECT_FALSE(CBitmap32(whole, 2, 0, 3, 1).IsValid());
    std::unique_ptr<TBitmap> t(whole.ToTBitmap());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetFormat(), 7);
    EXPECT_EQ(t->GetPitch(), 16);
    std::uint32_t offset = 0, bits = 0;
    std::memcpy(&offset, t->Block() + 8, 4);
    std::memcpy(&bits, t->Block() + 26, 2);
    EXPECT_EQ(offset, 52u);
    EXPECT_EQ(bits, 32u);
    TBitmap copy;
    copy.CopyFrom(t.get());
    EXPECT_EQ(copy.GetWidth(), 4);
    EXPECT_EQ(Words(CBitmap32(&copy, false, false)), Words(whole));

    const std::uint32_t px[2] = {W(1, 2, 3, 4), W(5, 6, 7, 8)};
    BitmapLoader loader(reinterpret_cast<const std::uint8_t*>(px), 2, 1);
    // Raw pixels make a single frame, so index 1 gives null. The caller owns the frame it gets.
    EXPECT_FALSE(loader.IsAnimated());
    EXPECT_EQ(loader.GetFrame(1), nullptr);
    std::unique_ptr<TBitmap> frame(loader.GetFrame(0));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Words(CBitmap32(frame.get(), false, false, true)), (std::vector<std::uint32_t>{px[0], px[1]}));
    // Borrowed pixels are never freed by the bitmap.
    std::uint32_t borrowed[1] = {W(1, 1, 1, 1)};
    {
        // The array is on the stack, so a view that freed its pixels would corrupt memory when
        // this scope ends.
        CBitmap32 view(borrowed, 1, 1);
        EXPECT_EQ(Words(view)[0], borrowed[0]);
    }
    EXPECT_EQ(borrowed[0], W(1, 1, 1, 1));
}

} // namespace

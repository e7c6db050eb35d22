// Sprites made from surfaces, frames added from surfaces, merged, assigned and given alpha from
// another sprite, drawn and read back; the refusals; moving frame textures in and out of video
// memory; the convex hull of a frame.
#include "SpriteFixture.h"

#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Draw_State.h"
#include "Files/Sprite/Surface_Table.h"
#include "support/ObjectWorld.h"
#include "support/SkeletonSprites.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace sprite_compose_tests {

using sprite_tests::IndexOf;
using sprite_tests::RgbaBytes;
using sprite_tests::SpriteFixture;
using sprite_tests::Str;

namespace {

// The words hold alpha, blue, green and red from the top byte down, while the Rgba values below
// list red first: 0xFFFF0000 and {0, 0, 255, 255} are the same blue.
constexpr std::uint32_t kRed = 0xFF0000FF, kGreen = 0xFF00FF00, kBlue = 0xFFFF0000, kWhite = 0xFFFFFFFF;
const Rgba kRedPx{255, 0, 0, 255}, kGreenPx{0, 255, 0, 255}, kBluePx{0, 0, 255, 255}, kBlack{0, 0, 0, 255};

// A strip of frames of one colour each.
std::vector<std::uint8_t> ColourStrip(int frameWidth, int height, const std::vector<std::uint32_t>& colours) {
    // The number of colours sets the strip's width: two colours at a frame width of 4 give 8
    // columns, and column 5 takes colour 5 / 4 = 1.
    const int w = frameWidth * int(colours.size());
    return ImageFiles::PngRgba(w, height,
                               RgbaBytes(w, height, [&](int x, int) { return colours[std::size_t(x / frameWidth)]; }));
}

struct SpriteComposeTest : SpriteFixture {
    void TearDown() override {
        // Surfaces are freed before the base fixture is taken down. A surface that a test has
        // already freed is still in the list, so Surface_Free must put up with an id that is gone.
        for (int s : surfaces) Surface_Free(s, true);
        SpriteFixture::TearDown();
    }
    // A surface whose left half is red and right half green (colours 0xBBGGRR).
    int HalvesSurface(int w, int h) {
        const int s = Surface_Create(w, h, -1, kSurfaceRGBA8);
        // The surface is recorded before anything can fail, so it is freed in TearDown even when a
        // later check does not hold.
        surfaces.push_back(s);
        // An EXPECT is used because GoogleTest's ASSERT macros return without a value, which a
        // function returning int does not allow.
        EXPECT_TRUE(Surface_SetTarget(s, -1));
        Draw_ClearAlpha(0, 0);
        // The rectangle's right and bottom edges are inclusive: with w = 16 red covers columns 0
        // to 7 and green 8 to 15, without a gap or an overlap.
        Draw_RectangleColour(0, 0, float(w / 2 - 1), float(h - 1), 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, false);
        Draw_RectangleColour(float(w / 2), 0, float(w - 1), float(h - 1), 0x00FF00, 0x00FF00, 0x00FF00, 0x00FF00,
                             false);
        // The queued rectangles must be drawn while the surface is still the target. After the
        // reset they would land somewhere else and the surface would stay empty.
        VertexBuilder_Flush();
        Surface_ResetTarget();
        return s;
    }
    // The two zeros between the size and the origin are the built-in's remaining options, left off
    // here; the origin comes last.
    int FromSurface(int surface, int x, int y, int w, int h, int xo = 0, int yo = 0) {
        return IndexOf(Call("sprite_create_from_surface",
                            {Num(surface), Num(x), Num(y), Num(w), Num(h), Num(0), Num(0), Num(xo), Num(yo)}));
    }
    int AddStrip(const std::string& name, int frameWidth, int height, const std::vector<std::uint32_t>& colours) {
        SaveFile(name, ColourStrip(frameWidth, height, colours));
        // The frame count passed on is the number of colours, so each frame comes out in one plain
        // colour and a single pixel tells which frame was drawn.
        return IndexOf(Call("sprite_add", {Str(name), Num(double(colours.size())), Num(0), Num(0), Num(0), Num(0)}));
    }
    std::vector<int> surfaces;
};

TEST_F(SpriteComposeTest, APartOfASurfaceBecomesASprite) {
    const int s = HalvesSurface(16, 16);
    // Columns 4 to 11 are taken, so the seam at column 8 falls in the middle of the sprite. With
    // the origin at (4, 4), drawing at 50 covers 46 to 53, red up to 49 and green from 50.
    const int id = FromSurface(s, 4, 0, 8, 8, 4, 4);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Sprite_Data(id)->width, 8);
    EXPECT_EQ(Sprite_Data(id)->frameCount, 1);
    Call("draw_sprite", {Num(id), Num(0), Num(50), Num(50)});
    const Image img = DrawnFrame();
    EXPECT_TRUE(PixelIs(img, 46, 46, kRedPx));
    EXPECT_TRUE(PixelIs(img, 49, 53, kRedPx));
    EXPECT_TRUE(PixelIs(img, 50, 46, kGreenPx));
    EXPECT_TRUE(PixelIs(img, 53, 53, kGreenPx));
    EXPECT_TRUE(PixelIs(img, 54, 50, kBlack));
}

// A frame's texture reads the frame's own pixels instead of keeping a second copy of them: taken
// out of video memory and made again, merged into, copied, it still draws what the frame holds.
TEST_F(SpriteComposeTest, AFramesTextureReadsTheFramesPixelsAndKeepsNoCopy) {
    const int s = HalvesSurface(16, 16);
    const int id = FromSurface(s, 0, 0, 16, 16);
    ASSERT_GE(id, 0);
    const auto native = [](int sprite, int frame) {
        return GR_Texture_GetHandle(Sprite_Data(sprite)->FrameTextureId(frame));
    };
    ASSERT_NE(native(id, 0), nullptr);
    // The texture owns no pixel memory and points into the frame's bitmap, so that bitmap has to
    // live at least as long as the texture does.
    EXPECT_EQ(native(id, 0)->cpuAlloc, nullptr);
    EXPECT_EQ(static_cast<const void*>(native(id, 0)->cpuPixels), Sprite_Data(id)->frameBitmaps[0]->pixels);
    // The 16 x 16 sprite covers 20 to 35 with its seam at 28, so one probe near each end tells
    // both halves apart.
    const auto drawsHalves = [](int sprite, int frame) {
        Call("draw_sprite", {Num(sprite), Num(frame), Num(20), Num(20)});
        const Image img = DrawnFrame();
        return PixelIs(img, 21, 21, kRedPx) && PixelIs(img, 34, 34, kGreenPx);
    };
    EXPECT_TRUE(drawsHalves(id, 0));
    EXPECT_EQ(Call("sprite_flush", {Num(id)}).AsReal(), 0);
    // A flush drops the device object but keeps the handle and its pixel pointer, which is what
    // lets the next draw build the object again.
    EXPECT_EQ(native(id, 0)->device, nullptr);
    EXPECT_TRUE(drawsHalves(id, 0)) << "made again from the frame's pixels";
    // A frame added and a sprite merged in get textures of their own frames; a copy, of its copies.
    Call("sprite_add_from_surface", {Num(id), Num(s), Num(0), Num(0), Num(16), Num(16), Num(0), Num(0)});
    // Source and destination are the same sprite here: the two frames become four, so the merge
    // has to cope with a frame list that grows while it is also being read.
    Call("sprite_merge", {Num(id), Num(id)});
    const int copy = IndexOf(Call("sprite_duplicate", {Num(id)}));
    ASSERT_GE(copy, 0);
    for (int frame = 0; frame < 4; ++frame) {
        ASSERT_NE(native(id, frame), nullptr) << frame;
        EXPECT_EQ(native(id, frame)->cpuAlloc, nullptr) << frame;
        // The copy's textures must point at the copy's bitmaps. If they pointed at the original's,
        // the delete below would leave them dangling.
        EXPECT_EQ(static_cast<const void*>(native(copy, frame)->cpuPixels),
                  Sprite_Data(copy)->frameBitmaps[frame]->pixels)
            << frame;
    }
    // The original goes first, so the draw that follows can use nothing but what the copy owns.
    Call("sprite_delete", {Num(id)});
    EXPECT_TRUE(drawsHalves(copy, 3));
    Call("sprite_delete", {Num(copy)});
}

TEST_F(SpriteComposeTest, AnEmptyRectangleMakesNoSlotAndAFreedSurfaceAnEmptySprite) {
    const int s = HalvesSurface(8, 8);
    const int before = Sprite_Count();
    // A width of zero and a negative height are both turned down before a slot is taken, so the
    // sprite count does not move.
    EXPECT_EQ(FromSurface(s, 0, 0, 0, 10), -1);
    EXPECT_EQ(FromSurface(s, 0, 0, 10, -1), -1);
    EXPECT_EQ(Sprite_Count(), before);
    Surface_Free(s, true);
    // A missing surface is treated differently from a bad size: the call still answers a valid
    // index, but the sprite behind it has no frames. A caller cannot learn of this failure from
    // the index.
    const int id = FromSurface(s, 0, 0, 4, 4);
    ASSERT_GE(id, 0);
    EXPECT_EQ(Sprite_Data(id)->frameCount, 0);
    EXPECT_EQ(Sprite_Data(id)->width, 1);
}

TEST_F(SpriteComposeTest, AddedFramesAreStretchedToTheSpritesSize) {
    const int s = HalvesSurface(16, 8);
    const int id = FromSurface(s, 0, 0, 8, 8);
    // Frame 0 came from the red half; this 4 x 4 piece starts at column 8, in the green half.
    // Drawn at 20 it must fill 20 to 27, which shows that it was doubled to the sprite's 8 x 8 and
    // did not change the sprite's size.
    Call("sprite_add_from_surface", {Num(id), Num(s), Num(8), Num(0), Num(4), Num(4), Num(0), Num(0)});
    const CSprite* sprite = Sprite_Data(id);
    EXPECT_EQ(sprite->frameCount, 2);
    EXPECT_EQ(sprite->width, 8);
    Call("draw_sprite", {Num(id), Num(1), Num(20), Num(20)});
    Call("draw_sprite", {Num(id), Num(0), Num(40), Num(20)});
    const Image img = DrawnFrame();
    EXPECT_TRUE(PixelIs(img, 20, 20, kGreenPx));
    EXPECT_TRUE(PixelIs(img, 27, 27, kGreenPx));
    EXPECT_TRUE(PixelIs(img, 28, 27, kBlack));
    EXPECT_TRUE(PixelIs(img, 47, 27, kRedPx));
}

TEST_F(SpriteComposeTest, AddingFromASurfaceNeedsABitmapSpriteWithPixels) {
    const int s = HalvesSurface(8, 8);
    // A new sprite has no frames, so there is no size to which an added frame could be stretched.
    const int bare = Sprite_New(nullptr);
    EXPECT_TRUE(Refused([&] {
        Call("sprite_add_from_surface", {Num(bare), Num(s), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)});
    }));
    const int id = FromSurface(s, 0, 0, 8, 8);
    // The kind is changed on a real bitmap sprite, so the refusal can come only from the kind and
    // not from missing pixels. It is put back once the frame count has been checked.
    Sprite_Data(id)->kind = kSpriteSvg;
    EXPECT_TRUE(Refused([&] {
        Call("sprite_add_from_surface", {Num(id), Num(s), Num(0), Num(0), Num(4), Num(4), Num(0), Num(0)});
    }));
    EXPECT_EQ(Sprite_Data(id)->frameCount, 1);
    Sprite_Data(id)->kind = kSpriteBitmap;
}

TEST_F(SpriteComposeTest, MergingAppendsTheSourcesFramesInOrderAtTheDestinationsSize) {
    // The destination's frames are 4 x 4 and the source's 2 x 2, so the merged sprite shows both
    // the order of the frames and the scaling of the appended ones.
    const int dst = AddStrip("dst.png", 4, 4, {kRed, kGreen});
    const int src = AddStrip("src.png", 2, 2, {kBlue, kWhite, kRed});
    Call("sprite_merge", {Num(dst), Num(src)});
    const CSprite* s = Sprite_Data(dst);
    ASSERT_EQ(s->frameCount, 5);
    EXPECT_EQ(s->width, 4);
    const Rgba want[5] = {kRedPx, kGreenPx, kBluePx, {255, 255, 255, 255}, kRedPx};
    for (int f = 0; f < 5; ++f) Call("draw_sprite", {Num(dst), Num(f), Num(10 + 10 * f), Num(10)});
    const Image img = DrawnFrame();
    for (int f = 0; f < 5; ++f) {
        EXPECT_TRUE(PixelIs(img, 10 + 10 * f, 10, want[f])) << "frame " << f;
        // The fourth pixel of a frame is covered only if the 2 x 2 source frames were enlarged to
        // 4 x 4; at their own size it would still be black.
        EXPECT_TRUE(PixelIs(img, 13 + 10 * f, 13, want[f])) << "frame " << f;
    }
}

TEST_F(SpriteComposeTest, MergeAndAssignRefuseMissingAndOtherKindsOfSprite) {
    const int a = AddStrip("a.png", 4, 4, {kRed});
    const int b = AddStrip("b.png", 4, 4, {kGreen});
    for (const char* builtin : {"sprite_merge", "sprite_assign"}) {
        // No sprite was made at b + 7, so this index stands for a missing source.
        EXPECT_TRUE(Refused([&] { Call(builtin, {Num(a), Num(b + 7)}); })) << builtin;
        Sprite_Data(b)->kind = kSpriteSkeleton;
        EXPECT_TRUE(Refused([&] { Call(builtin, {Num(a), Num(b)}); })) << builtin;
        Sprite_Data(b)->kind = kSpriteSwf;
        EXPECT_TRUE(Refused([&] { Call(builtin, {Num(a), Num(b)}); })) << builtin;
        Sprite_Data(b)->kind = kSpriteBitmap;
    }
    // A refusal must leave the destination as it was, without a half-finished merge or assignment.
    EXPECT_EQ(Sprite_Data(a)->frameCount, 1);
    // Sprites of the data file take no merged frames until duplicated.
    Sprite_Data(a)->fromDataFile = true;
    EXPECT_TRUE(Refused([&] { Call("sprite_merge", {Num(a), Num(b)}); }));
    EXPECT_EQ(Sprite_Data(a)->frameCount, 1);
}

TEST_F(SpriteComposeTest, AssigningCopiesTheSourceIntoTheSlot) {
    const int dst = AddStrip("dst.png", 4, 4, {kRed});
    const int src = AddStrip("src.png", 3, 5, {kGreen, kBlue});
    const std::string name = Sprite_GetName(dst);
    // The slot takes the source's frames and size but keeps its own index and name, so references
    // to the destination remain valid.
    Call("sprite_assign", {Num(dst), Num(src)});
    const CSprite* s = Sprite_Data(dst);
    EXPECT_EQ(s->frameCount, 2);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->index, dst);
    EXPECT_EQ(Sprite_GetName(dst), name);
    EXPECT_NE(s->frameBitmaps[0], Sprite_Data(src)->frameBitmaps[0]) << "pixels of its own";
    Call("draw_sprite", {Num(dst), Num(1), Num(30), Num(30)});
    EXPECT_TRUE(PixelIs(DrawnFrame(), 31, 32, kBluePx));
    // Assigning a sprite to itself changes nothing.
    EXPECT_TRUE(Sprite_Assign(src, src));
    EXPECT_EQ(Sprite_Data(src)->frameCount, 2);
}

TEST_F(SpriteComposeTest, AlphaFromAOneFrameSpriteAppliesToEveryFrame) {
    const int dst = AddStrip("dst.png", 4, 4, {kRed, kGreen});
    // Both halves of the mask are fully opaque and differ only in colour, white against black. The
    // alpha that results, 255 and 0, therefore comes from the mask's colour and not from its
    // alpha.
    SaveFile("mask.png",
             ImageFiles::PngRgba(4, 4, RgbaBytes(4, 4, [](int x, int) { return x < 2 ? kWhite : 0xFF000000u; })));
    const int mask = IndexOf(Call("sprite_add", {Str("mask.png"), Num(1), Num(0), Num(0), Num(0), Num(0)}));
    // The mask has one frame and the destination two, so that one frame has to serve for both.
    Call("sprite_set_alpha_from_sprite", {Num(dst), Num(mask)});
    const CSprite* s = Sprite_Data(dst);
    for (int f = 0; f < 2; ++f) {
        // With rows 4 pixels wide, words 1 and 2 are the neighbours on either side of the mask's
        // edge in the first row; the shift leaves their alpha.
        EXPECT_EQ(s->frameBitmaps[f]->pixels[1] >> 24, 255u) << f;
        EXPECT_EQ(s->frameBitmaps[f]->pixels[2] >> 24, 0u) << f;
    }
    Call("draw_sprite", {Num(dst), Num(1), Num(30), Num(30)});
    const Image img = DrawnFrame();
    EXPECT_TRUE(PixelIs(img, 31, 31, kGreenPx));
    EXPECT_TRUE(PixelIs(img, 32, 31, kBlack));
    // A sprite without pixels of its own is refused.
    const int bare = Sprite_New(nullptr);
    // The sprite now claims a frame without having a bitmap for it, so a check of the frame count
    // alone would let it through. It is tried both as the destination and as the source.
    Sprite_Data(bare)->frameCount = 1;
    EXPECT_TRUE(Refused([&] { Call("sprite_set_alpha_from_sprite", {Num(bare), Num(mask)}); }));
    EXPECT_TRUE(Refused([&] { Call("sprite_set_alpha_from_sprite", {Num(dst), Num(bare)}); }));
}

TEST_F(SpriteComposeTest, FlushAndPrefetchMoveFrameTexturesOutOfAndIntoVideoMemory) {
    const int a = AddStrip("a.png", 4, 4, {kRed});
    const int b = AddStrip("b.png", 4, 4, {kGreen});
    // The handle is looked up afresh on each use, and its device member tells whether the texture
    // is in video memory at that moment.
    const auto native = [](int id) { return GR_Texture_GetHandle(Sprite_Data(id)->FrameTextureId(0)); };
    ASSERT_NE(native(b), nullptr);
    // A loaded sprite's frames get their device objects at their first use, or from a prefetch.
    EXPECT_EQ(Call("sprite_flush", {Num(b)}).AsReal(), 0);
    EXPECT_EQ(native(b)->device, nullptr);
    EXPECT_EQ(Call("sprite_prefetch", {Num(b)}).AsReal(), 0);
    EXPECT_NE(native(b)->device, nullptr);
    // A sprite that is not there is an invalid reference too.
    EXPECT_TRUE(Refused([&] { EXPECT_EQ(Call("sprite_flush", {Num(b + 9)}).AsReal(), 0); }));
    EXPECT_EQ(console.Count("sprite_flush: Sprite id " + std::to_string(b + 9) + " not found"), 1);
    Sprite_Data(a)->kind = kSpriteSvg;
    // A vector sprite answers -1 with a message, whereas a missing sprite raises an error and yet
    // answers 0; the return value alone does not tell success from a missing id.
    EXPECT_EQ(Call("sprite_prefetch", {Num(a)}).AsReal(), -1);
    EXPECT_EQ(console.Count("sprite_prefetch: not supported for vector sprites"), 1);
    Sprite_Data(a)->kind = kSpriteBitmap;
    // The list forms go on past a missing sprite.
    Call("sprite_delete", {Num(a)});
    const auto list = [a, b] {
        RValue v;
        v.InitUndefined();
        // The deleted sprite stands first in the list, so b can change only if the loop carries on
        // after reporting it.
        const double ids[2] = {double(a), double(b)};
        Array_CreateNumbers(v, 2, ids);
        return v;
    };
    EXPECT_TRUE(Refused([&] { EXPECT_EQ(Call("sprite_flush_multi", {list()}).AsReal(), 0); })) << "a deleted slot";
    EXPECT_EQ(console.Count("sprite_flush_multi: Sprite id " + std::to_string(a) + " not found"), 1);
    EXPECT_EQ(native(b)->device, nullptr);
    EXPECT_TRUE(Refused([&] { EXPECT_EQ(Call("sprite_prefetch_multi", {list()}).AsReal(), 0); }));
    EXPECT_NE(native(b)->device, nullptr);
    // A plain number is not taken as a list of one: the call answers -1 and prints a message.
    EXPECT_EQ(Call("sprite_flush_multi", {Num(b)}).AsReal(), -1);
    EXPECT_EQ(console.Count("sprite_flush_multi: parameter should be array of sprite indices"), 1);
}

// A frame added widens the sprite's box: the instances that collide with the sprite take it anew.
TEST_F(SpriteComposeTest, AnAddedFrameReachesTheInstancesOfTheSprite) {
    const int s = HalvesSurface(8, 8);
    const int id = FromSurface(s, 0, 0, 8, 8);
    test_world::ObjectWorld world;
    world.Load({test_world::Obj("o")});
    CInstance* i = world.Add(100001, 0);
    i->sprite_index = id;
    // Computing the box clears the dirty flag. Without this step the flag could already be set,
    // and the check after the added frame would prove nothing.
    i->EnsureBBox();
    ASSERT_FALSE(i->m_instanceFlags & kInstanceBBoxDirty);
    Call("sprite_add_from_surface", {Num(id), Num(s), Num(0), Num(0), Num(8), Num(8), Num(0), Num(0)});
    // Only the mark is expected here; the new box is worked out the next time it is needed, as
    // EnsureBBox did above.
    EXPECT_TRUE(i->m_instanceFlags & kInstanceBBoxDirty);
    world.End();
}

// A deleted sprite's slot is an invalid reference to every built-in but the few quiet getters.
TEST_F(SpriteComposeTest, ADeletedSlotIsReportedByAllButTheQuietGetters) {
    const int id = AddStrip("gone.png", 4, 4, {kRed});
    ASSERT_EQ(Call("sprite_delete", {Num(id)}).AsReal(), 1);
    struct Case {
        const char* name;
        // These are the arguments that follow the sprite's index, which the loop puts first for
        // each call.
        std::vector<double> args;
        bool reported;
    };
    // The split does not follow the kind of value asked for: sprite_get_width is quiet on a
    // deleted slot while sprite_get_height reports it, so each name is listed with its own
    // expectation.
    const std::vector<Case> cases = {
        {"sprite_get_width", {}, false},    {"sprite_get_number", {}, false},     {"sprite_get_name", {}, false},
        {"sprite_exists", {}, false},       {"sprite_get_height", {}, true},      {"sprite_get_xoffset", {}, true},
        {"sprite_get_nineslice", {}, true}, {"sprite_set_nineslice", {-1}, true}, {"sprite_prefetch", {}, true},
        {"sprite_flush", {}, true},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args = {Num(id)};
        for (double d : c.args) args.push_back(Num(d));
        // sprite_get_name answers a string, released here.
        EXPECT_EQ(Refused([&] { Call(c.name, args).Release(); }), c.reported) << c.name;
    }
}

// A skeleton sprite moves its atlas pages' textures, and the call still answers -1.
TEST_F(SpriteComposeTest, FlushAndPrefetchMoveASkeletonsAtlasPages) {
    const int skeleton = test_support::NewArmSkeletonSprite();
    ASSERT_GE(skeleton, 0);
    // The skeleton's page has no texture yet, so the flush has nothing to move and prints a
    // message.
    EXPECT_EQ(Call("sprite_flush", {Num(skeleton)}).AsReal(), -1);
    EXPECT_EQ(console.Count("sprite_flush: spine sprite atlas texture not valid (sprite id " +
                            std::to_string(skeleton) + ")"),
              1)
        << "a page without a texture";
    std::vector<std::uint32_t> px(4 * 4, kRed);
    // The size given is 64 bytes: 4 x 4 pixels of 4 bytes each.
    const int page = GR_Texture_CreateFromPixels(4, 4, px.data(), 4 * 4 * 4, kSurfaceRGBA8, 0);
    Sprite_Data(skeleton)->skeleton->SetPageTexture(0, page, true);
    EXPECT_EQ(Call("sprite_prefetch", {Num(skeleton)}).AsReal(), -1);
    // Since the call answers -1 whether or not it moved anything, the texture's device object is
    // the evidence to look at.
    EXPECT_NE(GR_Texture_GetHandle(page)->device, nullptr);
    EXPECT_EQ(Call("sprite_flush", {Num(skeleton)}).AsReal(), -1);
    EXPECT_EQ(GR_Texture_GetHandle(page)->device, nullptr);
    RValue list;
    list.InitUndefined();
    const double ids[1] = {double(skeleton)};
    Array_CreateNumbers(list, 1, ids);
    EXPECT_EQ(Call("sprite_prefetch_multi", {list}).AsReal(), -1);
    EXPECT_NE(GR_Texture_GetHandle(page)->device, nullptr);
    Sprite_Delete(skeleton);
    // The page's texture was created here and is freed here, after the sprite that refers to it is
    // gone.
    GR_Texture_Free(page);
}

TEST_F(SpriteComposeTest, SavingAStripWritesTheFramesSideBySide) {
    // Two frames of 3 x 2 must give an image of 6 x 2, so word 5 is the last pixel of the first
    // row, and word 6 + 3 the first blue pixel of the second.
    const int id = AddStrip("two.png", 3, 2, {kRed, kBlue});
    Call("sprite_save_strip", {Num(id), Str("out/strip.png")});
    std::ifstream in(save / "out/strip.png", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int w = 0, h = 0;
    // The decoder hands over its buffer, which must go back through Image_FreePixels once the
    // words have been compared.
    std::uint8_t* px = Image_DecodePNGOwned(reinterpret_cast<const std::uint8_t*>(file.data()),
                                            std::uint32_t(file.size()), &w, &h, false);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(w, 6);
    EXPECT_EQ(h, 2);
    const auto* words = reinterpret_cast<const std::uint32_t*>(px);
    EXPECT_EQ(words[0], kRed);
    EXPECT_EQ(words[5], kBlue);
    EXPECT_EQ(words[6 + 3], kBlue);
    Image_FreePixels(px);
    // A sprite whose frames have no pixels of their own writes nothing.
    const int bare = Sprite_New(nullptr);
    // A frame count without bitmaps gets past a test for an empty sprite, so the missing pixels
    // themselves must stop the save before a file is created.
    Sprite_Data(bare)->frameCount = 1;
    Call("sprite_save_strip", {Num(bare), Str("bare.png")});
    EXPECT_EQ(console.Count("sprite_save_strip() failed - Missing bitmap data"), 1);
    EXPECT_FALSE(save.Exists("bare.png"));
}

TEST_F(SpriteComposeTest, APlaceholderIsASmoothCircleInTheDrawColour) {
    // The circle's table has to be filled before a placeholder can be drawn.
    Draw_InitCircleTable();
    Draw_SetColour(0x00FF00);
    const int id = Sprite_New(nullptr);
    EXPECT_EQ(Sprite_MakePlaceholder(id), id);
    // The colour is set back before the pixels are checked, so the green found there was fixed
    // when the placeholder was made.
    Draw_SetColour(0xFFFFFF);
    const CSprite* s = Sprite_Data(id);
    EXPECT_EQ(s->width, 64);
    EXPECT_TRUE(s->masksGenerated);
    // This is row 32, column 32 of the 64 x 64 frame, well inside the circle, while word 0 is a
    // corner that the circle does not reach.
    EXPECT_EQ(s->frameBitmaps[0]->pixels[32 * 64 + 32], kGreen);
    EXPECT_EQ(s->frameBitmaps[0]->pixels[0] >> 24, 0u) << "the corner is keyed out";
    EXPECT_EQ(Surface_GetCurrentTarget(), -1) << "the target is given back";
    // An empty slot is left alone.
    Sprite_Delete(id);
    // The index comes back even though nothing was made, so the answer does not tell whether the
    // slot is in use.
    EXPECT_EQ(Sprite_MakePlaceholder(id), id);
    EXPECT_FALSE(Sprite_Exists(id));
}

TEST_F(SpriteComposeTest, AFramesTextureWrapsTheFrameNumber) {
    const int id = AddStrip("four.png", 2, 2, {kRed, kGreen, kBlue, kWhite});
    const CSprite* s = Sprite_Data(id);
    // The value handed to scripts is the address of the page entry, widened to 64 bits.
    const auto entry = [s](int f) { return std::int64_t(reinterpret_cast<std::intptr_t>(s->pageEntries[f])); };
    // With four frames the number wraps in both directions: -1 becomes 3, and 9 becomes 9 - 2 * 4
    // = 1.
    EXPECT_EQ(s->GetFrameTPE(-1), entry(3));
    EXPECT_EQ(s->GetFrameTPE(9), entry(1));
    EXPECT_NE(GR_Texture_EntryFromValue(s->GetFrameTPE(0)), nullptr) << "scripts may hold it";
    Sprite_Data(id)->kind = kSpriteSwf;
    // A kind that has no such entries answers -1 even though this sprite's entries are still
    // there. A sprite without frames answers -1 too, so wrapping never divides by a count of zero.
    EXPECT_EQ(s->GetFrameTPE(0), -1);
    Sprite_Data(id)->kind = kSpriteBitmap;
    EXPECT_EQ(Sprite_Data(Sprite_New(nullptr))->GetFrameTPE(0), -1);
}

// ---- The convex hull.

struct HullCase {
    const char* name;
    friend void PrintTo(const HullCase& c, std::ostream* os) { *os << c.name; }
    int width, height;
    std::vector<std::pair<int, int>> opaque;
    // A limit of -1 or 0 leaves the hull as it is, and so does one that the hull does not exceed.
    int maxPoints;
    // The points are stored flat as x, y, x, y, and the order counts, since the whole list is
    // compared.
    std::vector<float> hull;
};
class SpriteHullTest : public SpriteFixture, public ::testing::WithParamInterface<HullCase> {};

TEST_P(SpriteHullTest, OutlinesTheOpaquePixels) {
    const HullCase& c = GetParam();
    std::vector<std::uint32_t> px(std::size_t(c.width * c.height), 0);
    for (const auto& [x, y] : c.opaque) px[std::size_t(y * c.width + x)] = kWhite;
    const int id = Sprite_New(nullptr);
    // Background removal keys out the black of the empty pixels, so the box is the opaque area.
    ASSERT_TRUE(Sprite_Data(id)->LoadFromPixels(px.data(), c.width, c.height, 1, 1, true, false, 0, 0));
    // The final 0 is the frame number; each case has a single frame.
    EXPECT_EQ(SpriteHull_Build(id, c.maxPoints, 0), c.hull);
}

// The lists start at the lowest row, at its right end if several points share it, and go up the
// right side. Points between corners drop out, so the line of eight pixels leaves its two ends. In
// the thinned case four corners must become three: (1, 1) and (1, 0) merge into their middle, (1,
// 0.5), and the other two stay.
INSTANTIATE_TEST_SUITE_P(
    Hulls, SpriteHullTest,
    ::testing::Values(
        HullCase{"square", 8, 8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, -1, {1, 1, 1, 0, 0, 0, 0, 1}},
        HullCase{"one_pixel", 8, 8, {{5, 7}}, -1, {5, 7}},
        HullCase{"line", 12, 8, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 4}}, -1, {9, 4, 2, 4}},
        HullCase{"thinned", 8, 8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 3, {1, 0.5f, 0, 0, 0, 1}},
        HullCase{"limit_not_below_size", 8, 8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 4, {1, 1, 1, 0, 0, 0, 0, 1}},
        HullCase{"limit_zero", 8, 8, {{0, 0}, {1, 0}, {0, 1}, {1, 1}}, 0, {1, 1, 1, 0, 0, 0, 0, 1}},
        // A diamond: the corners, bottom first, up the right side.
        HullCase{
            "diamond",
            8,
            8,
            {{3, 1}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}, {2, 4}, {3, 4}, {4, 4}, {3, 5}},
            -1,
            {3, 5, 5, 3, 3, 1, 1, 3}}),
    [](const ::testing::TestParamInfo<HullCase>& i) { return std::string(i.param.name); });

TEST_F(SpriteComposeTest, TheHullOfNothingIsEmpty) {
    const int empty = Sprite_New(nullptr);
    // The deleted index lies within the table while the one 50 further on names no sprite; both
    // give an empty list and not an error.
    Sprite_Delete(empty);
    EXPECT_TRUE(SpriteHull_Build(empty, -1, 0).empty());
    EXPECT_TRUE(SpriteHull_Build(empty + 50, -1, 0).empty());
    const int s = AddStrip("a.png", 4, 4, {kRed});
    EXPECT_FALSE(SpriteHull_Build(s, -1, 0).empty());
    // Frame numbers do not wrap here as they do in GetFrameTPE: a sprite with one frame has no
    // hull for frame 1 or -1.
    EXPECT_TRUE(SpriteHull_Build(s, -1, 1).empty());
    EXPECT_TRUE(SpriteHull_Build(s, -1, -1).empty());
    // The built-in always answers an array, and refuses a wrong argument count.
    RValue hull = Call("sprite_get_convex_hull", {Num(s), Num(2)});
    // The filled 4 x 4 frame has four corners, the limit of 2 leaves two points, and each point
    // takes two numbers.
    EXPECT_EQ(Array_Length(hull), 4);
    hull.Release();
    EXPECT_TRUE(Refused([] { Call("sprite_get_convex_hull", {}); }));
}

} // namespace

namespace {

struct RunsCase {
    const char* name;
    friend void PrintTo(const RunsCase& c, std::ostream* os) { *os << c.name; }
    // There is one stream for each frame. The top bit of a byte says whether the run is set, and
    // the lower seven bits hold its length less one: 0x82 is 3 set bits and 0x04 is 5 clear ones.
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<std::vector<std::uint8_t>> masks; // 2 rows of 2 bytes (a 10 x 2 box)
};
class SpriteRunsTest : public ::testing::TestWithParam<RunsCase> {};

TEST_P(SpriteRunsTest, FillTheMaskRowAfterRow) {
    CSprite s;
    s.width = 10, s.height = 2;
    // The box edges are inclusive, so 0 to 9 by 0 to 1 is 10 x 2. Ten columns take two bytes a
    // row, with six spare bits, and a mask is 4 bytes long.
    s.bboxLeft = 0, s.bboxTop = 0, s.bboxRight = 9, s.bboxBottom = 1;
    std::vector<const std::uint8_t*> streams;
    std::vector<std::int32_t> lengths;
    // The pointers refer to the parameter's own vectors, which outlive the call, so nothing has to
    // be copied.
    for (const auto& v : GetParam().streams) streams.push_back(v.data()), lengths.push_back(std::int32_t(v.size()));
    s.BuildMasksFromRuns(streams.data(), lengths.data(), int(streams.size()));
    // The count is asserted before the loop because the loop indexes the generated masks by the
    // number expected.
    ASSERT_EQ(s.generatedMaskCount, int(GetParam().masks.size()));
    for (std::size_t i = 0; i < GetParam().masks.size(); ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(s.generatedMasks[i].bits, s.generatedMasks[i].bits + 4),
                  GetParam().masks[i])
            << GetParam().name << " mask " << i;
}

// Runs count the bits of the rows one after another, spare bits included. In across_bytes the
// first 8 bits are 11100000 (0xE0), and the four set bits after them give 0xF0 in the row's second
// byte. The stream ends after 12 bits and the rest of the mask stays clear. In two_frames the
// second stream skips the whole first row with 16 clear bits, then sets two, 0xC0.
INSTANTIATE_TEST_SUITE_P(
    Runs, SpriteRunsTest,
    ::testing::Values(
        // 3 set, 5 clear, 4 set: the run crosses into the spare bits and the next byte.
        RunsCase{"across_bytes", {{0x82, 0x04, 0x83}}, {{0xE0, 0xF0, 0x00, 0x00}}},
        // A run of 128 set bits is cut at the mask's 32.
        RunsCase{"cut_at_the_end", {{0xFF, 0x85}}, {{0xFF, 0xFF, 0xFF, 0xFF}}},
        RunsCase{"two_frames", {{0x8F}, {0x0F, 0x81}}, {{0xFF, 0xFF, 0x00, 0x00}, {0x00, 0x00, 0xC0, 0x00}}}),
    [](const ::testing::TestParamInfo<RunsCase>& i) { return std::string(i.param.name); });

} // namespace

} // namespace sprite_compose_tests

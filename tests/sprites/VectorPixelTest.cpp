// Vector sprites drawn under the offscreen driver and read back: a kind 3 square placed, scaled
// and turned, its fringe with anti-aliasing on and off, and a kind 1 frame whose display list
// tints one object and leaves out a hidden one and a mask.
#include "support/GraphicsFixture.h"
#include "support/VectorRecords.h"

#include "Files/Graphics/Matrices.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Vector_Data.h"

#include <string>

namespace {

using namespace test_support;

// One group of a red-to-blue linear gradient across a square of side size (shape x 0..size
// to gradient -16384..16384), without vertex colours.
void GradientSquare(Record& r, float size) {
    r.Ws({1, 0, 1}).Ws({2, 0, std::uint32_t(-1)}).Fs({32768 / size, 0, -16384, 0, 32768 / size, -16384});
    r.Ws({0, 0, 0}).Ws({2, 0, kRed, 255, kBlue});
    r.Ws({0, 0, std::uint32_t(-1), 4, 0, 0, 2, 0, 0, 0, 0, 0, 0});
    r.Fs({0, 0, size, 0, size, size, 0, size}).Ws({0, 1, 2, 0, 2, 3});
}

struct VectorPixelTest : GraphicsFixture {
    void TearDown() override {
        Vector_AntiAliasing(3) = {};
        sprite_.Reset(); // its gradient images go while the graphics are up
        GraphicsFixture::TearDown();
    }
    // A sprite over a read record (the sprite frees it).
    void Load(int kind, const Record& r) {
        sprite_.kind = kind;
        sprite_.vector = new VectorSprite();
        std::string error;
        const bool read = kind == kSpriteSvg ? Vector_ReadSvg(r.Bytes(), r.Size(), 3, *sprite_.vector, error)
                                             : Vector_ReadSwf(r.Bytes(), r.Size(), *sprite_.vector, error);
        ASSERT_TRUE(read) << error;
        sprite_.frameCount = sprite_.vector->FrameCount();
        sprite_.boundingRadius = 1000;
    }
    void LoadRedSquare() { Load(kSpriteSvg, RedSquare()); }
    struct RedAt {
        int x, y, red;
    };
    static void ExpectRed(const Image& img, std::initializer_list<RedAt> points) {
        for (const RedAt& p : points) EXPECT_EQ(img.At(p.x, p.y).r, p.red) << p.x << ", " << p.y;
    }
    CSprite sprite_;
};

TEST_F(VectorPixelTest, SvgSquarePlacedScaledTurnedAndFringed) {
    LoadRedSquare();
    struct Row {
        const char* name;
        float scale, angle;
        bool aa;
        int x, y;
        int redLow, redHigh; // the red channel read back
    };
    const Row rows[] = {
        {"vector_svg_inside", 1, 0, false, 50, 50, 255, 255},
        {"vector_svg_beside", 1, 0, false, 70, 50, 0, 0},
        // Turned a quarter anticlockwise at twice the size: 40..80 across, 0..40 down.
        {"vector_svg_turned", 2, 90, false, 60, 20, 255, 255},
        {"vector_svg_turned_below", 2, 90, false, 60, 60, 0, 0},
        // 3 pixels above the top edge, the fringe reaching 8: partly covered only with AA on.
        {"vector_svg_fringe", 1, 0, true, 50, 37, 100, 220},
        {"vector_svg_no_fringe", 1, 0, false, 50, 37, 0, 0},
    };
    for (const Row& row : rows) {
        Vector_AntiAliasing(3).on = row.aa;
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        sprite_.Draw(0, 40, 40, row.scale, row.scale, row.angle, 0xFFFFFF, 1);
        const int red = FlushAndReadFrame(row.name).At(row.x, row.y).r;
        EXPECT_GE(red, row.redLow) << row.name;
        EXPECT_LE(red, row.redHigh) << row.name;
    }
}

TEST_F(VectorPixelTest, TheFringeKeepsItsWidthOnTheScreenUnderAZoomedView) {
    // The view doubles everything: the square at (20, 20) covers 40..80 on the screen. A fringe of
    // one screen pixel a normal's unit reaches 8 pixels out, not the 16 of one room pixel.
    LoadRedSquare();
    Vector_AntiAliasing(3).on = true;
    float saved[16], zoom[16];
    const float twice[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Matrix_Get(kMatrixView, saved);
    Matrix_Multiply(zoom, twice, saved); // room points doubled, then the view as it was
    Matrix_Set(kMatrixView, zoom);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.Draw(0, 20, 20, 1, 1, 0, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_fringe_zoomed");
    Matrix_Set(kMatrixView, saved);
    EXPECT_GE(img.At(60, 37).r, 100) << "3 pixels out: within the fringe";
    EXPECT_LE(img.At(60, 28).r, 10) << "12 pixels out: past it";
    EXPECT_EQ(img.At(60, 60).r, 255) << "inside";
}

TEST_F(VectorPixelTest, SwfDisplayListTintsAndLeavesOutHiddenObjectsAndMasks) {
    // A white square 400 twips (20 pixels) wide, placed three times 40 pixels apart: tinted with
    // no red, hidden, and as a mask.
    Record r;
    r.Ws({0x80000000, 8, 1, 1, 1}).Fs({0, 400, 0, 400}).W(1);
    Square(r, 400, 0xFFFFFFFF);
    r.Ws({0, 1}).Fs({0, 1600, 0, 400}).Ws({0, 0, 0});
    r.W(3).Fs({0, 1600, 0, 400});
    struct Placed {
        std::uint32_t visible, clipDepth;
        float tx;
    };
    for (const Placed& p : {Placed{1, 0, 0}, Placed{0, 0, 800}, Placed{1, 5, 1600}}) {
        r.Ws({p.visible, 0, 1, p.clipDepth, 256, 256, 0, 256, 0, 0, 0, 0}).Fs({0, 400, 0, 400});
        r.Fs({1, 0, p.tx, 0, 1, 0}).Ws({0, 0, 0});
    }
    Load(kSpriteSwf, r);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.Draw(0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_swf");
    EXPECT_TRUE(PixelIs(img, 50, 50, Rgba{0, 255, 255, 255}, 2)) << "the red multiplier is 0";
    EXPECT_TRUE(PixelIs(img, 90, 50, Rgba{0, 0, 0, 255})) << "hidden";
    EXPECT_TRUE(PixelIs(img, 130, 50, Rgba{0, 0, 0, 255})) << "a mask is not drawn";
}

TEST_F(VectorPixelTest, TilesLineUpWithThePositionOverTheArea) {
    // A 20-pixel square on a 40-pixel sprite, tiled from (10, 10) over the whole target: tiles
    // start at -30, 10, 50, 90 and 130 on both axes.
    LoadRedSquare();
    sprite_.width = sprite_.height = 40;
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.DrawTiled(0, 10, 10, 1, 1, true, true, 0, 0, float(kGfxW), float(kGfxH), 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_tiled");
    ExpectRed(img, {{15, 15, 255}, {35, 15, 0}, {55, 55, 255}, {135, 95, 255}, {5, 5, 0}, {145, 115, 0}});
}

TEST_F(VectorPixelTest, StretchedFromTheTopLeftWhateverTheOrigin) {
    // The 20-pixel square of a 20-pixel sprite whose origin is its centre, stretched to 60 x 40.
    LoadRedSquare();
    sprite_.width = sprite_.height = 20;
    sprite_.originX = sprite_.originY = 10;
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.DrawStretched(0, 30, 20, 60, 40, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_stretched");
    ExpectRed(img, {{32, 22, 255}, {88, 58, 255}, {92, 40, 0}, {60, 62, 0}, {28, 40, 0}});
}

TEST_F(VectorPixelTest, StretchedAndTiledSwfFramesTruncateTheSubImage) {
    // Two frames of a white 20-pixel square: frame 0 at x 0, frame 1 at x 40 of a 60-pixel sprite.
    Record r;
    r.Ws({0x80000000, 8, 1, 1, 1}).Fs({0, 400, 0, 400}).W(1);
    Square(r, 400, 0xFFFFFFFF);
    r.Ws({0, 2}).Fs({0, 1200, 0, 400}).Ws({0, 0, 0});
    for (const float tx : {0.0f, 800.0f}) {
        r.W(1).Fs({0, 1200, 0, 400});
        r.Ws({1, 0, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0}).Fs({0, 400, 0, 400});
        r.Fs({1, 0, tx, 0, 1, 0}).Ws({0, 0, 0});
    }
    Load(kSpriteSwf, r);
    ASSERT_EQ(sprite_.frameCount, 2);
    sprite_.width = 60, sprite_.height = 20;
    // -0.5 truncates to frame 0 (flooring would give frame 1).
    for (const bool tiled : {false, true}) {
        SCOPED_TRACE(tiled ? "tiled" : "stretched");
        GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
        if (tiled)
            sprite_.DrawTiled(-0.5f, 0, 0, 1, 1, false, false, 0, 0, float(kGfxW), float(kGfxH), 0xFFFFFF, 1);
        else
            sprite_.DrawStretched(-0.5f, 0, 0, 60, 20, 0xFFFFFF, 1);
        const Image img = FlushAndReadFrame("vector_swf_frames");
        ExpectRed(img, {{10, 10, 255}, {50, 10, 0}});
    }
}

TEST_F(VectorPixelTest, GradientFillsDrawThroughTheirLookupImage) {
    Record r;
    r.Ws({0x80000000, 8, 1, 1, 1}).Fs({0, 400, 0, 400}).W(1);
    GradientSquare(r, 400);
    r.Ws({0, 1}).Fs({0, 400, 0, 400}).Ws({0, 0, 0});
    r.W(1).Fs({0, 400, 0, 400});
    r.Ws({1, 0, 1, 0, 256, 256, 256, 256, 0, 0, 0, 0}).Fs({0, 400, 0, 400}).Fs({1, 0, 0, 0, 1, 0}).Ws({0, 0, 0});
    Load(kSpriteSwf, r);
    GR_D3D_Clear(Word(0, 0, 0), 1.0f, 0, 7);
    sprite_.Draw(0, 40, 40, 1, 1, 0, 0xFFFFFF, 1);
    const Image img = FlushAndReadFrame("vector_gradient");
    const Rgba left = img.At(41, 50), right = img.At(58, 50);
    EXPECT_GT(left.r, 200) << "red at the left edge";
    EXPECT_LT(left.b, 55);
    EXPECT_GT(right.b, 200) << "blue at the right edge";
    EXPECT_LT(right.r, 55);
    EXPECT_GE(sprite_.vector->items[0].shape.groups[0].fills[0].lookupTexture, 0) << "made on the first draw";
}

} // namespace

// Tile grids drawn from a tileset texture and read back: which image tile each cell shows, the
// mirror, flip and rotate bits, the masks, words that lie outside the tileset, and the cells that
// culling leaves to visit.
#include "layers/LayerGL.h"

#include "Files/Room/Layer_Draw.h"

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace tilemap_draw_tests {

using namespace layer_gl;

namespace {

// A 32 x 8 tileset image of four 8 x 8 tiles in one row: 0 unused (black), 1 red, 2 green, 3 in
// quadrants (red top-left, green top-right, blue bottom-left, white bottom-right).
int TilesetTexture() {
    std::vector<std::uint32_t> px(32 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x) {
            const int tile = x / 8, lx = x % 8;
            std::uint32_t c = Word(0, 0, 0);
            if (tile == 1) c = Word(255, 0, 0);
            if (tile == 2) c = Word(0, 255, 0);
            if (tile == 3)
                c = y < 4 ? (lx < 4 ? Word(255, 0, 0) : Word(0, 255, 0))
                          : (lx < 4 ? Word(0, 0, 255) : Word(255, 255, 255));
            px[y * 32 + x] = c;
        }
    return GR_Texture_CreateFromPixels(32, 8, px.data(), 32 * 8 * 4, kSurfaceRGBA8, 0);
}

class TilemapDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_texture = TilesetTexture(); }
    void SetUp() override {
        BeginTestFrame();
        info.imageWidth = 32;
        info.imageHeight = 8;
        info.tileWidth = info.tileHeight = 8;
        info.columns = 4;
        info.framesPerTile = 1;
        info.frames = kFrames;
        info.frameCount = 4;
        info.textureId = s_texture;
        Draw_GetCornerColours(0xFFFFFF, 1.0f, white);
    }
    void TearDown() override { EndTestFrame(HasFailure()); }

    void Draw(const std::vector<std::uint32_t>& cells, int width, float x, float y, std::uint32_t mask = 0x7FFFFFFF,
              LayerRect view = {0, 0, float(kW), float(kH)}) {
        Tilemap_DrawCells(view, info, cells.data(), width, int(cells.size()) / width, mask, 0, x, y, 0, white, 1.0f,
                          false);
    }

    static constexpr std::uint32_t kFrames[4] = {0, 1, 2, 3};
    static inline int s_texture = -1;
    TilesetDrawInfo info;
    std::uint32_t white[4];
};

struct Quadrants {
    Rgba tl, tr, bl, br;
};

} // namespace

TEST_F(TilemapDrawTest, CellsShowTheirTilesTurnedByTheirBits) {
    // Row 0: tile 1, tile 2, tile 3, tile 3 mirrored; row 1: flipped, rotated, bit 31 only, and a
    // word whose tile lies beyond the tileset (drawn as nothing).
    Draw({1, 2, 3, 0x10000003, 0x20000003, 0x40000003, 0x80000003, 99}, 4, 0, 0);
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 3, 3, kRed));
    EXPECT_TRUE(PixelIs(img, 11, 3, kGreen));
    // Probes at the centres of the quadrants of cell (column, row).
    auto quadrants = [&](int column, int row) {
        const int x = column * 8, y = row * 8;
        return Quadrants{img.At(x + 1, y + 1), img.At(x + 6, y + 1), img.At(x + 1, y + 6), img.At(x + 6, y + 6)};
    };
    struct Case {
        const char* what;
        int column, row;
        Quadrants want;
    };
    const Case cases[] = {
        {"plain", 2, 0, {kRed, kGreen, kBlue, kWhite}},
        {"mirrored", 3, 0, {kGreen, kRed, kWhite, kBlue}},
        {"flipped", 0, 1, {kBlue, kWhite, kRed, kGreen}},
        {"rotated clockwise", 1, 1, {kBlue, kRed, kWhite, kGreen}},
        {"bit 31 cleared by the default masks", 2, 1, {kRed, kGreen, kBlue, kWhite}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Quadrants q = quadrants(c.column, c.row);
        const Rgba got[4] = {q.tl, q.tr, q.bl, q.br}, want[4] = {c.want.tl, c.want.tr, c.want.bl, c.want.br};
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(got[k].r == want[k].r && got[k].g == want[k].g && got[k].b == want[k].b)
                << "corner " << k << ": (" << got[k].r << ", " << got[k].g << ", " << got[k].b << ")";
    }
    EXPECT_TRUE(PixelIs(img, 28, 12, kBlack));
    EXPECT_EQ(g_TilemapTilesDrawn, 7);
}

TEST_F(TilemapDrawTest, TheIndexMaskDropsTheTurnBitsAndEmptyCellsDrawNothing) {
    // With a mask of the index bits only, a mirrored tile 3 draws unturned; 0 draws nothing.
    Draw({0x10000003, 0}, 2, 0, 0, 0x7FFFF);
    const Image img = ReadFrame();
    EXPECT_TRUE(PixelIs(img, 1, 1, kRed));
    EXPECT_TRUE(PixelIs(img, 6, 1, kGreen));
    EXPECT_TRUE(PixelIs(img, 12, 4, kBlack));
    EXPECT_EQ(g_TilemapTilesDrawn, 1);
}

TEST_F(TilemapDrawTest, OnlyTheCellsOverlappingTheViewAreVisited) {
    // 100 columns of 16-pixel tiles at x = 0 viewed from 320 to 640: columns 20 to 40.
    info.tileWidth = info.tileHeight = 16;
    std::vector<std::uint32_t> row(100, 1);
    Draw(row, 100, 0, 0, 0x7FFFFFFF, {320, 0, 640, 16});
    EXPECT_EQ(g_TilemapCellsVisited, 21);
    // A 256 x 256 map under a 1280 x 720 view at (100, 100) visits 81 x 46 cells, not 65,536.
    std::vector<std::uint32_t> big(256 * 256, 1);
    Draw(big, 256, 0, 0, 0x7FFFFFFF, {100, 100, 1380, 820});
    EXPECT_EQ(g_TilemapCellsVisited, 81 * 46);
    // A view that misses the map visits nothing; the map's own offset moves the window.
    Draw(row, 100, 0, 0, 0x7FFFFFFF, {0, 100, 160, 120});
    EXPECT_EQ(g_TilemapCellsVisited, 0);
}

TEST_F(TilemapDrawTest, AMapLargerThanOneBatchDrawsEveryVisibleCell) {
    // 128 x 120 one-pixel tiles fill the window: more vertices than one reservation holds.
    // One-pixel image tiles: 32 columns, and tile 2 shows image tile 12 (inside the red tile).
    info.tileWidth = info.tileHeight = 1;
    info.columns = 32;
    static constexpr std::uint32_t kOnePixelFrames[4] = {0, 0, 12, 0};
    info.frames = kOnePixelFrames;
    std::vector<std::uint32_t> cells(std::size_t(kW) * kH, 2);
    Draw(cells, kW, 0, 0);
    EXPECT_EQ(g_TilemapTilesDrawn, kW * kH);
    const Image img = ReadFrame();
    for (auto [x, y] : {std::pair{0, 0}, {159, 0}, {0, 119}, {159, 119}, {80, 60}})
        EXPECT_TRUE(PixelIs(img, x, y, kRed));
}

TEST_F(TilemapDrawTest, BrokenTilesetsAndTilesBeyondItDrawNothing) {
    // Words past the frame table, a zero tile size, no frame table, a texture that does not exist.
    struct Case {
        const char* what;
        void (*change)(TilesetDrawInfo&);
    };
    const Case cases[] = {
        {"tile index beyond the table", [](TilesetDrawInfo&) {}},
        {"zero tile width", [](TilesetDrawInfo& t) { t.tileWidth = 0; }},
        {"no frame table", [](TilesetDrawInfo& t) { t.frames = nullptr; }},
        {"missing texture", [](TilesetDrawInfo& t) { t.textureId = 9999; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TilesetDrawInfo saved = info;
        c.change(info);
        const bool beyond = std::string(c.what) == "tile index beyond the table";
        Draw({beyond ? 0x7FFFFu : 1u, beyond ? 4u : 2u}, 2, 0, 0);
        EXPECT_EQ(g_TilemapTilesDrawn, 0);
        info = saved;
    }
    EXPECT_TRUE(PixelIs(ReadFrame(), 4, 4, kBlack));
}

} // namespace tilemap_draw_tests

// Background and tilemap elements: a background tiles or stretches its sprite over the view, or
// fills the target with its colour; a tilemap writes six vertices per visible cell straight into
// the batch (only the rows and columns that overlap the view), or, on trimmed page entries, draws
// each tile as a part of its image.
#include "Files/Room/Layer_Draw.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Room/Room_Class.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>
#include <utility>

std::int64_t g_TilemapCellsVisited = 0;
std::int64_t g_TilemapTilesDrawn = 0;

namespace {

constexpr int kTileVertices = 6;

// Where the tiles are read from: a texture ready for the fast path, or the per-tile path.
struct TileSource {
    NativeTexture* texture = nullptr;
    bool fast = false;
    bool perTile = false;
    float u0 = 0, v0 = 0; // the page position in texture coordinates
    float du = 0, dv = 0; // one image pixel in texture coordinates
    float c = 1, d = 1;   // the entry's scale against its untrimmed size
};

TileSource ChooseSource(const TilesetDrawInfo& t) {
    TileSource s;
    if (!t.entry) {
        // A whole texture: drawn once it is ready, else not this frame.
        if (t.textureId < 0 || !GR_Texture_Prepare(t.textureId, false, false, false, false)) return s;
        s.texture = GR_Texture_GetHandle(t.textureId);
        if (!s.texture || t.imageWidth <= 0 || t.imageHeight <= 0) return s;
        s.fast = true;
        s.du = 1.0f / float(t.imageWidth);
        s.dv = 1.0f / float(t.imageHeight);
        return s;
    }
    const TexturePageEntry& e = *t.entry;
    const bool ready = GR_Texture_Prepare(e.texture, false, false, false, false);
    if (ready && e.frameWidth > 0 && e.frameHeight > 0) {
        s.c = float(e.pageWidth) / float(e.frameWidth);
        s.d = float(e.pageHeight) / float(e.frameHeight);
    }
    TextureRecord* r = ready ? GR_Texture_GetRecord(e.texture) : nullptr;
    const bool whole =
        e.xOffset == 0 && e.yOffset == 0 && e.drawnWidth == e.frameWidth && e.drawnHeight == e.frameHeight;
    if (r && r->native && whole && r->width > 0 && r->height > 0) {
        s.texture = r->native;
        s.fast = true;
        s.u0 = float(e.x) / float(r->width);
        s.v0 = float(e.y) / float(r->height);
        s.du = 1.0f / float(r->width);
        s.dv = 1.0f / float(r->height);
        return s;
    }
    s.perTile = true;
    return s;
}

// Reserves tile quads in chunks that stay within one batch, and gives back what is left.
struct TileWriter {
    NativeTexture* texture;
    float depth;
    const std::uint32_t* colours;
    std::int64_t toVisit;
    Vertex24* v = nullptr;
    int left = 0;

    ~TileWriter() {
        if (left > 0) VertexBuilder_Unreserve(left * kTileVertices);
    }
    void Quad(float x1, float y1, float x2, float y2, const float uv[4][2]) {
        if (left == 0) {
            const std::int64_t chunk = std::min<std::int64_t>(std::max<std::int64_t>(toVisit, 1),
                                                              VertexBuilder_MaxBatchVertices() / kTileVertices);
            v = static_cast<Vertex24*>(
                VertexBuilder_AllocVertices(kPrimTriangleList, texture, 24, int(chunk) * kTileVertices));
            if (!v) return;
            left = int(chunk);
        }
        // (top-left, top-right, bottom-left), (bottom-left, top-right, bottom-right)
        const float px[4] = {x1, x2, x1, x2}, py[4] = {y1, y1, y2, y2};
        const std::uint32_t col[4] = {colours[0], colours[1], colours[3], colours[2]};
        static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
        for (int k = 0; k < 6; ++k) {
            const int c = kOrder[k];
            *v++ = {uv[c][0], uv[c][1], col[c], px[c], py[c], depth};
        }
        --left;
    }
};

// The four corners' coordinates (top-left, top-right, bottom-left, bottom-right) of a tile word.
void TileCorners(std::uint32_t word, float uL, float vT, float uR, float vB, float out[4][2]) {
    if (word & kTileMirror) std::swap(uL, uR);
    if (word & kTileFlip) std::swap(vT, vB);
    if (word & kTileRotate) {
        out[0][0] = uL, out[0][1] = vB;
        out[1][0] = uL, out[1][1] = vT;
        out[2][0] = uR, out[2][1] = vB;
        out[3][0] = uR, out[3][1] = vT;
        return;
    }
    out[0][0] = uL, out[0][1] = vT;
    out[1][0] = uR, out[1][1] = vT;
    out[2][0] = uL, out[2][1] = vB;
    out[3][0] = uR, out[3][1] = vB;
}

void DrawTilePart(const TilesetDrawInfo& t, const TileSource& s, int image, std::uint32_t word, float x, float y,
                  const std::uint32_t colours[4], float alpha) {
    const int col = image % t.columns, row = image / t.columns;
    const float left = float((2 * t.borderX + t.tileWidth) * col + t.borderX) * s.c;
    const float top = float((2 * t.borderY + t.tileHeight) * row + t.borderY) * s.d;
    const bool mirror = word & kTileMirror, flip = word & kTileFlip, rotate = word & kTileRotate;
    float ox, oy;
    if (!rotate) {
        ox = mirror ? float(t.tileWidth) : 0;
        oy = flip ? float(t.tileHeight) : 0;
    } else {
        ox = flip ? 0 : float(t.tileHeight);
        oy = mirror ? float(t.tileWidth) : 0;
    }
    GR_Texture_DrawItemGeneral(const_cast<TexturePageEntry*>(t.entry), left, top, float(t.tileWidth) * s.c,
                               float(t.tileHeight) * s.d, x + ox, y + oy, (mirror ? -1.0f : 1.0f) / s.c,
                               (flip ? -1.0f : 1.0f) / s.d, rotate ? -90.0f : 0.0f, colours[0], colours[1], colours[2],
                               colours[3], alpha);
}

} // namespace

int Tileset_ImageTile(const TilesetDrawInfo& t, std::uint32_t word, int frame) {
    const std::uint32_t index = word & kTileIndexMask;
    if (index == 0 || !t.frames || frame < 0 || frame >= t.framesPerTile) return 0;
    const std::int64_t at = std::int64_t(index) * t.framesPerTile + frame;
    if (at >= t.frameCount) return 0;
    return int(t.frames[at] & kTileIndexMask);
}

bool Tilemap_VisibleRange(const LayerRect& view, float x, float y, int tileWidth, int tileHeight, int width, int height,
                          int out[4]) {
    if (tileWidth <= 0 || tileHeight <= 0 || width <= 0 || height <= 0) return false;
    // Float to int only within the int range (a view or a position far out, or NaN, would not be).
    auto toInt = [](float f) {
        if (!(f > -2.0e9f)) return -2000000000;
        if (f > 2.0e9f) return 2000000000;
        return int(f);
    };
    const float tw = float(tileWidth), th = float(tileHeight);
    const float xi = std::trunc(x), yi = std::trunc(y);
    out[0] = std::max(0, toInt((view.left - xi) / tw));
    out[1] = std::min(width, toInt((view.right - xi + tw) / tw));
    out[2] = std::max(0, toInt((view.top - yi) / th));
    out[3] = std::min(height, toInt((view.bottom - yi + th) / th));
    return out[0] < out[1] && out[2] < out[3];
}

void Tilemap_DrawCells(const LayerRect& view, const TilesetDrawInfo& t, const std::uint32_t* cells, int width,
                       int height, std::uint32_t mask, float animFrame, float x, float y, float depth,
                       const std::uint32_t colours[4], float alpha, bool singleCell) {
    g_TilemapCellsVisited = g_TilemapTilesDrawn = 0;
    // 1. Nothing without rows, cells or a tile size (a zero size would divide the culling by 0).
    if (!cells || width <= 0 || height <= 0 || t.tileWidth <= 0 || t.tileHeight <= 0 || t.columns <= 0 ||
        t.framesPerTile <= 0 || !t.frames)
        return;
    // 2. The texture and the path.
    const TileSource s = ChooseSource(t);
    if (!s.fast && !s.perTile) return;
    int frame = animFrame > -2.0e9f && animFrame < 2.0e9f ? int(animFrame) : 0;
    if (singleCell) frame = ((frame % t.framesPerTile) + t.framesPerTile) % t.framesPerTile;
    const float tw = float(t.tileWidth), th = float(t.tileHeight);
    if (s.perTile) {
        // 5. Every cell of every row, each as a part of the tile image.
        for (int j = 0; j < height; ++j)
            for (int i = 0; i < width; ++i) {
                ++g_TilemapCellsVisited;
                const std::uint32_t word = cells[std::size_t(j) * width + i] & mask;
                const int image = Tileset_ImageTile(t, word, frame);
                if (image == 0) continue;
                DrawTilePart(t, s, image, word, x + float(i) * tw, y + float(j) * th, colours, alpha);
                ++g_TilemapTilesDrawn;
            }
        return;
    }
    // 4.1 Only the rows and columns that overlap the view.
    int firstCol = 0, endCol = width, firstRow = 0, endRow = height;
    if (!Sprite_GetCullingOff() && !singleCell) {
        int range[4];
        if (!Tilemap_VisibleRange(view, x, y, t.tileWidth, t.tileHeight, width, height, range)) return;
        firstCol = range[0], endCol = range[1], firstRow = range[2], endRow = range[3];
    }
    // 4.3-4.5 Six vertices per drawn cell, in chunks within one batch.
    const std::uint32_t white[4] = {colours[0], colours[1], colours[2], colours[3]};
    TileWriter writer{s.texture, depth, white, std::int64_t(endRow - firstRow) * (endCol - firstCol)};
    const float tu = tw * s.du * s.c, tv = th * s.dv * s.d;
    for (int j = firstRow; j < endRow; ++j) {
        const std::uint32_t* row = cells + std::size_t(j) * width;
        for (int i = firstCol; i < endCol; ++i) {
            ++g_TilemapCellsVisited;
            --writer.toVisit;
            const std::uint32_t word = row[i] & mask;
            const int image = Tileset_ImageTile(t, word, frame);
            if (image == 0) continue;
            const int col = image % t.columns, r = image / t.columns;
            const float uL = s.u0 + float((2 * t.borderX + t.tileWidth) * col + t.borderX) * s.du * s.c;
            const float vT = s.v0 + float((2 * t.borderY + t.tileHeight) * r + t.borderY) * s.dv * s.d;
            float uv[4][2];
            TileCorners(word, uL, vT, uL + tu, vT + tv, uv);
            const float px = x + float(i) * tw, py = y + float(j) * th;
            writer.Quad(px, py, px + tw, py + th, uv);
            ++g_TilemapTilesDrawn;
        }
    }
    (void)alpha; // the fast path's alpha is in the corner colours
}

bool Tileset_GetDrawInfo(int tileset, TilesetDrawInfo* out) {
    const CBackground* b = Background_Get(tileset);
    if (!b || !out) return false;
    *out = TilesetDrawInfo{};
    out->imageWidth = b->width;
    out->imageHeight = b->height;
    out->tileWidth = b->tileWidth;
    out->tileHeight = b->tileHeight;
    out->borderX = b->tileBorderX;
    out->borderY = b->tileBorderY;
    out->columns = b->tileColumns;
    out->framesPerTile = b->frameCount > 0 ? b->frameCount : 1;
    out->frames = b->tileIds;
    out->frameCount = b->tileIds ? std::max(b->tileCount, 0) * out->framesPerTile : 0;
    out->textureId = b->texture;
    out->entry = reinterpret_cast<const TexturePageEntry*>(b->pageEntry);
    return true;
}

void Tilemap_Draw(const LayerRect& view, CLayer* layer, CLayerTilemapElement* tilemap, float x, float y, float depth) {
    if (!tilemap || tilemap->height <= 0) return;
    TilesetDrawInfo info;
    if (!Tileset_GetDrawInfo(tilemap->tileset, &info)) return;
    if (layer) {
        x = layer->xoffset + tilemap->x;
        y = layer->yoffset + tilemap->y;
        depth = Draw_GetCurrentDepth();
    }
    std::uint32_t colours[4];
    Draw_GetCornerColours(0xFFFFFF, 1.0f, colours);
    Tilemap_DrawCells(view, info, tilemap->tiles, tilemap->width, tilemap->height, tilemap->mask & g_TilemapGlobalMask,
                      float(tilemap->frame), x, y, depth, colours, 1.0f, false);
}

void Tile_DrawSingle(const LayerRect& view, int tileset, std::uint32_t word, int frame, float x, float y, float depth) {
    TilesetDrawInfo info;
    if (!Tileset_GetDrawInfo(tileset, &info)) return;
    std::uint32_t colours[4];
    Draw_GetCornerColours(Draw_GetColour() & 0xFFFFFF, Draw_GetAlpha(), colours);
    const std::uint32_t cell = word;
    Tilemap_DrawCells(view, info, &cell, 1, 1, g_TilemapGlobalMask, float(frame), x, y, depth, colours, Draw_GetAlpha(),
                      true);
}

void Background_Draw(const LayerRect& view, CLayer* layer, CLayerBackgroundElement* element) {
    // 1. Nothing when the block is hidden.
    const BackgroundData* b = element ? element->data : nullptr;
    if (!b || !b->visible) return;
    // 2. A sprite, tiled from the layer's offset over the view (its origin ignored).
    if (CSprite* s = Sprite_Data(b->sprite)) {
        float xs = b->xscale, ys = b->yscale;
        CRoom* room = Room_InPlay();
        if (b->stretch && room && s->width > 0 && s->height > 0) {
            xs = float(room->width) / float(s->width);
            ys = float(room->height) / float(s->height);
        }
        const std::int32_t ox = s->originX, oy = s->originY;
        s->originX = s->originY = 0;
        if (s->NineSliceEnabled()) Error_Report("Background can't draw sprites that have nine-slice drawing enabled\n");
        s->DrawTiled(std::trunc(b->imageIndex), layer->xoffset, layer->yoffset, xs, ys, b->htiled, b->vtiled, view.left,
                     view.top, view.right - view.left, view.bottom - view.top, b->blend, b->alpha);
        s->originX = ox;
        s->originY = oy;
        return;
    }
    // 3. No sprite: the whole target filled with the colour, in clip space. An opaque colour
    // that the states in force put down as it is gives the pixels of a clear: a clear it is, so
    // that a frame drawn over it does not depend on what the target held before.
    int a = int(b->alpha * 255.0f);
    a = a >= 256 ? 255 : a < 0 ? 0 : a;
    const std::uint32_t colour = (b->blend & 0xFFFFFF) | (std::uint32_t(a) << 24);
    if (GR_D3D_ClearInsteadOfOpaqueFill(colour)) return;
    float world[16], viewM[16], projection[16], identity[16];
    Matrix_Get(kMatrixWorld, world);
    Matrix_Get(kMatrixView, viewM);
    Matrix_Get(kMatrixProjection, projection);
    Matrix_Identity(identity);
    Matrix_SetAll(identity, identity, identity);
    g_RenderStateManager.PushState();
    g_RenderStateManager.SetRenderState(kRsCullMode, 0);
    g_RenderStateManager.SetRenderState(kRsFogEnable, 0);
    const float px[4] = {-1, -1, 1, 1}, py[4] = {-1, 1, -1, 1};
    NativeTexture* shapes = GR_Texture_GetHandle(g_GRFallbackTexture);
    if (Shader_GetSelected() && shapes) {
        auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleStrip, shapes, 24, 4));
        const float u[4] = {0, 0, 1, 1}, w[4] = {0, 1, 0, 1};
        for (int k = 0; v && k < 4; ++k) v[k] = {u[k], w[k], colour, px[k], py[k], 1.0f};
    } else {
        struct V16 {
            float x, y, z;
            std::uint32_t c;
        };
        auto* v = static_cast<V16*>(VertexBuilder_AllocVertices(kPrimTriangleStrip, nullptr, 16, 4));
        for (int k = 0; v && k < 4; ++k) v[k] = {px[k], py[k], 1.0f, colour};
    }
    VertexBuilder_Flush();
    Matrix_SetAll(world, viewM, projection);
    g_RenderStateManager.PopState(false);
}

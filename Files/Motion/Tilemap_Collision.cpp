// Collision tests against a tilemap element's non-empty tiles. A tile's shape is the cell of the
// tilemap's collision mask sprite (or the tileset's sprite) that shows its current frame; cells
// are visited column by column, each column top down, and the first hit ends a test.
#include "Files/Motion/Tilemap_Collision.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Motion/Motion_Geometry.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Instance_Sprites.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>

namespace {

// What every test reads of the tilemap, found by its element id.
struct TileQuery {
    CLayerTilemapElement* map = nullptr;
    CBackground* tileset = nullptr;
    CSprite* mask = nullptr;
    float ox = 0, oy = 0, tw = 0, th = 0;
    int perRow = 1;
};

// Common steps 1-3: the element, its tileset and the mask sprite; false without them.
bool Tile_Prepare(int tilemap, const char* who, TileQuery& q) {
    CLayer* layer = nullptr;
    CLayerElement* e = Layer_FindElement(Layer_GetTargetRoom(), tilemap, &layer);
    if (!e || (e->kind & 0xFFFF) != kLayerElementTilemap || !layer) return false;
    q.map = static_cast<CLayerTilemapElement*>(e);
    if (!q.map->tiles || q.map->width <= 0 || q.map->height <= 0) return false;
    q.tileset = Background_Get(q.map->tileset);
    if (!q.tileset) {
        Error_Report("%s() - could not find tileset for this map", who);
        return false;
    }
    const int maskIndex = q.map->collisionMaskSprite != -1 ? q.map->collisionMaskSprite : q.tileset->spriteIndex;
    q.mask = Sprite_Data(maskIndex);
    if (!q.mask || q.mask->frameCount < 1 || q.tileset->tileWidth <= 0 || q.tileset->tileHeight <= 0) return false;
    q.ox = q.map->x + layer->xoffset;
    q.oy = q.map->y + layer->yoffset;
    q.tw = float(q.tileset->tileWidth);
    q.th = float(q.tileset->tileHeight);
    q.perRow = std::max(1, q.mask->width / (q.tileset->tileWidth + q.tileset->tileSeparationX));
    return true;
}

// The tile shown in a cell (0: nothing to collide with), with its word.
int Tile_Shown(const TileQuery& q, int c, int r, std::uint32_t* word) {
    const std::uint32_t w = q.map->tiles[c + r * q.map->width] & q.map->mask & g_TilemapGlobalMask;
    *word = w;
    const std::uint32_t index = w & kTileIndexMask;
    if (!index) return 0;
    const int frames = std::max(1, q.tileset->frameCount);
    const std::uint64_t at =
        std::uint64_t(index) * std::uint64_t(frames) + std::uint64_t(std::max(0, static_cast<int>(q.map->frame)));
    // A tile index beyond the tileset's table has nothing to show.
    if (!q.tileset->tileIds || at >= std::uint64_t(q.tileset->tileCount) * std::uint64_t(frames)) return 0;
    return int(q.tileset->tileIds[at]);
}

// The tile's shape: its room rectangle and the quad of shown tile k in the mask image, mirrored,
// flipped and turned by its word.
TileMaskShape Tile_Shape(const TileQuery& q, int c, int r, int k, std::uint32_t word) {
    TileMaskShape t;
    t.left = q.ox + float(c) * q.tw, t.top = q.oy + float(r) * q.th, t.width = q.tw, t.height = q.th;
    const float sx = float((k % q.perRow) * (q.tileset->tileWidth + q.tileset->tileSeparationX));
    const float sy = float((k / q.perRow) * (q.tileset->tileHeight + q.tileset->tileSeparationY));
    t.cellX = sx, t.cellY = sy;
    float* qx = t.qx;
    float* qy = t.qy;
    qx[0] = sx, qx[1] = sx + q.tw, qx[2] = sx + q.tw, qx[3] = sx;
    qy[0] = sy, qy[1] = sy, qy[2] = sy + q.th, qy[3] = sy + q.th;
    if (word & kTileMirror) std::swap(qx[0], qx[1]), std::swap(qx[2], qx[3]);
    if (word & kTileFlip) std::swap(qy[0], qy[3]), std::swap(qy[1], qy[2]);
    if (word & kTileRotate) {
        const float lx = qx[3], ly = qy[3];
        for (int i = 3; i > 0; --i) qx[i] = qx[i - 1], qy[i] = qy[i - 1];
        qx[0] = lx, qy[0] = ly;
    }
    return t;
}

bool Tile_Precise(const TileQuery& q) {
    return q.mask->collisionKind == kCollisionPrecise;
}

// Common step 4: the cells under a rectangle, column by column; fn answers true on a hit.
template <typename Fn> bool Tile_ForCells(const TileQuery& q, float a1, float b1, float a2, float b2, Fn&& fn) {
    const int c0 = std::max(0, int((std::min(a1, a2) - q.ox) / q.tw));
    const int c1 = std::min(int((std::max(a1, a2) - q.ox) / q.tw), q.map->width - 1);
    const int r0 = std::max(0, int((std::min(b1, b2) - q.oy) / q.th));
    const int r1 = std::min(int((std::max(b1, b2) - q.oy) / q.th), q.map->height - 1);
    for (int c = c0; c <= c1; ++c)
        for (int r = r0; r <= r1; ++r) {
            std::uint32_t word;
            const int shown = Tile_Shown(q, c, r, &word);
            if (shown && fn(c, r, shown, word)) return true;
        }
    return false;
}

// Common step 5: the tilemap reference joins the list.
bool Tile_Hit(const TileQuery& q, TilemapHits* list) {
    if (list) {
        RValue v;
        v.InitRef(REFTYPE_TILEMAP, q.map->id);
        list->push_back(v);
    }
    return true;
}

} // namespace

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionRect", q)) return false;
    if (!precise || !Tile_Precise(q))
        return Tile_ForCells(q, x1, y1, x2, y2, [](int, int, int, std::uint32_t) { return true; }) && Tile_Hit(q, list);
    const float lx = std::min(x1, x2), hx = std::max(x1, x2), ly = std::min(y1, y2), hy = std::max(y1, y2);
    const std::uint8_t* bits = q.mask->GetFrameMask(0);
    return Tile_ForCells(q, x1, y1, x2, y2,
                         [&](int c, int r, int k, std::uint32_t word) {
                             const TileMaskShape t = Tile_Shape(q, c, r, k, word);
                             if (!(t.left + t.width > lx && t.left <= hx && t.top + t.height > ly && t.top <= hy))
                                 return false;
                             return q.mask->TilemapCollideRect(bits, t, lx, ly, hx, hy);
                         }) &&
           Tile_Hit(q, list);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionRect", q)) return false;
    const bool exact = precise && Tile_Precise(q);
    const std::uint8_t* bits = exact ? q.mask->GetFrameMask(0) : nullptr;
    return Tile_ForCells(q, x1, y1, x2, y2,
                         [&](int c, int r, int k, std::uint32_t word) {
                             const TileMaskShape t = Tile_Shape(q, c, r, k, word);
                             return exact ? q.mask->TilemapCollideEllipse(bits, t, x1, y1, x2, y2)
                                          : CSprite::TilemapCollideEllipseBounds(t, x1, y1, x2, y2);
                         }) &&
           Tile_Hit(q, list);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool precise) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionLine", q)) return false;
    // 1. Ends ordered left to right
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    const float ly = std::min(y1, y2), hy = std::max(y1, y2);
    const bool exact = precise && Tile_Precise(q);
    const std::uint8_t* bits = exact ? q.mask->GetFrameMask(0) : nullptr;
    return Tile_ForCells(q, x1, y1, x2, y2,
                         [&](int c, int r, int k, std::uint32_t word) {
                             const TileMaskShape t = Tile_Shape(q, c, r, k, word);
                             const float right = t.left + t.width, bottom = t.top + t.height;
                             if (!exact) {
                                 // 3. The whole segment against the cell
                                 OrientedBox cell;
                                 cell.x[0] = t.left, cell.y[0] = t.top, cell.x[1] = right, cell.y[1] = t.top;
                                 cell.x[2] = right, cell.y[2] = bottom, cell.x[3] = t.left, cell.y[3] = bottom;
                                 return cell.OverlapsLine(x1, y1, x2, y2);
                             }
                             // 2. The segment clipped to the cell's columns, then the mask
                             if (!(right > x1 && t.left <= x2 && bottom > ly && t.top <= hy)) return false;
                             float ax = x1, ay = y1, bx = x2, by = y2;
                             if (x1 != x2) {
                                 const float k2 = (y2 - y1) / (x2 - x1);
                                 if (ax < t.left) ay += (t.left - ax) * k2, ax = t.left;
                                 if (bx > right) by -= (bx - right) * k2, bx = right;
                             }
                             if ((t.top > ay && t.top > by) || (bottom <= ay && bottom <= by)) return false;
                             return q.mask->TilemapCollideLine(bits, t, ax, ay, bx, by);
                         }) &&
           Tile_Hit(q, list);
}

bool Tilemap_PointPlace(float x, float y, int tilemap, TilemapHits* list) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_PointPlace", q)) return false;
    // 1. The cell under the point (the right and bottom edges are outside)
    const float u = (x - q.ox) / q.tw, v = (y - q.oy) / q.th;
    if (u < 0 || v < 0 || u >= float(q.map->width) || v >= float(q.map->height)) return false;
    const int c = int(u), r = int(v);
    // 2. A shown tile
    std::uint32_t word;
    const int k = Tile_Shown(q, c, r, &word);
    if (!k) return false;
    // 3. A precise mask: the pixel of the tile's cell in the mask image, mirrored, flipped, turned
    if (Tile_Precise(q)) {
        const TileMaskShape t = Tile_Shape(q, c, r, k, word);
        const float fu = u - float(c), fv = v - float(r);
        float px = std::nearbyint(t.qx[0] + (t.qx[1] - t.qx[0]) * fu + (t.qx[3] - t.qx[0]) * fv);
        float py = std::nearbyint(t.qy[0] + (t.qy[1] - t.qy[0]) * fu + (t.qy[3] - t.qy[0]) * fv);
        px = std::clamp(px, t.cellX, t.cellX + q.tw - 1);
        py = std::clamp(py, t.cellY, t.cellY + q.th - 1);
        if (!q.mask->MaskHitAt(px, py, q.mask->GetFrameMask(0), 1, 1, true)) return false;
    }
    // 4. Any other mask: the shown tile fills its cell
    return Tile_Hit(q, list);
}

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int tilemap, TilemapHits* list, bool precise) {
    TileQuery q;
    if (!instance || !Tile_Prepare(tilemap, "Tilemap_InstancePlace", q)) return false;
    // 1. The instance stands at (x, y) for the test, then goes back with its box as it was
    instance->EnsureBBox();
    const float ox = instance->x, oy = instance->y;
    const float box[4] = {instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom};
    const std::uint32_t dirty = instance->m_instanceFlags & kInstanceBBoxDirty;
    instance->SetPosition(x, y);
    if (instance->m_instanceFlags & kInstanceBBoxDirty) instance->ComputeBoundingBox(false);
    bool hit = false;
    // 2. A mask with frames
    if (instance->HasCollisionShape()) {
        // Precise when asked and either mask is precise; else the pixel boundaries of the boxes.
        const CSprite* own = Sprite_Data(instance->MaskSprite());
        const bool exact = precise && (Tile_Precise(q) || (own && own->collisionKind == kCollisionPrecise));
        const std::uint8_t* tileBits = q.mask->GetFrameMask(0);
        SpriteMaskPlacement placed;
        placed.sprite = instance->MaskSprite();
        placed.frame = static_cast<int>(instance->image_index);
        placed.left = instance->bbox_left, placed.top = instance->bbox_top;
        placed.right = instance->bbox_right, placed.bottom = instance->bbox_bottom;
        placed.x = instance->x, placed.y = instance->y;
        placed.xscale = instance->image_xscale, placed.yscale = instance->image_yscale;
        placed.angle = instance->image_angle;
        // 3. The instance's box clipped to the tilemap
        const float left = std::max(instance->bbox_left, q.ox), top = std::max(instance->bbox_top, q.oy);
        const float right = std::min(instance->bbox_right, q.ox + q.tw * float(q.map->width));
        const float bottom = std::min(instance->bbox_bottom, q.oy + q.th * float(q.map->height));
        // 4. A shown tile whose cell the box reaches across a pixel boundary
        hit = right > left && bottom > top &&
              Tile_ForCells(q, left, top, right, bottom, [&](int c, int r, int k, std::uint32_t word) {
                  if (exact) {
                      const TileMaskShape shape = Tile_Shape(q, c, r, k, word);
                      return q.mask->TilemapCollideInstance(tileBits, shape, placed, Tile_Precise(q));
                  }
                  const float l = q.ox + float(c) * q.tw, t = q.oy + float(r) * q.th;
                  const bool sameX = std::floor(std::max(instance->bbox_left, l) + 0.49999f) ==
                                     std::floor(std::min(instance->bbox_right, l + q.tw) + 0.5f);
                  const bool sameY = std::floor(std::max(instance->bbox_top, t) + 0.49999f) ==
                                     std::floor(std::min(instance->bbox_bottom, t + q.th) + 0.5f);
                  return !sameX && !sameY;
              });
    }
    // 5. Back as it was
    instance->SetPosition(ox, oy);
    instance->bbox_left = box[0], instance->bbox_top = box[1], instance->bbox_right = box[2],
    instance->bbox_bottom = box[3];
    instance->m_instanceFlags = (instance->m_instanceFlags & ~kInstanceBBoxDirty) | dirty;
    return hit && Tile_Hit(q, list);
}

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
    const std::uint64_t at = std::uint64_t(index) * std::uint64_t(frames) + std::uint64_t(std::max(0, q.map->frame));
    // A tile index beyond the tileset's table has nothing to show.
    if (!q.tileset->tileIds || at >= std::uint64_t(q.tileset->tileCount) * std::uint64_t(frames)) return 0;
    return int(q.tileset->tileIds[at]);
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

bool Tilemap_CollisionRect(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionRect", q)) return false;
    // Per-pixel tile shapes come with the sprites' tilemap tests; until then a shown tile fills its cell.
    return Tile_ForCells(q, x1, y1, x2, y2, [](int, int, int, std::uint32_t) { return true; }) && Tile_Hit(q, list);
}

bool Tilemap_CollisionEllipse(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionRect", q)) return false;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, rx = std::fabs(x2 - x1) / 2, ry = std::fabs(y2 - y1) / 2;
    return Tile_ForCells(q, x1, y1, x2, y2,
                         [&](int c, int r, int, std::uint32_t) {
                             // The cell's point nearest the centre must lie in the ellipse.
                             const float l = q.ox + float(c) * q.tw, t = q.oy + float(r) * q.th;
                             const float nx = std::clamp(cx, l, l + q.tw), ny = std::clamp(cy, t, t + q.th);
                             if (rx <= 0 || ry <= 0) return true;
                             const float dx = (nx - cx) / rx, dy = (ny - cy) / ry;
                             return dx * dx + dy * dy <= 1;
                         }) &&
           Tile_Hit(q, list);
}

bool Tilemap_CollisionLine(float x1, float y1, float x2, float y2, int tilemap, TilemapHits* list, bool) {
    TileQuery q;
    if (!Tile_Prepare(tilemap, "Tilemap_CollisionLine", q)) return false;
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    return Tile_ForCells(q, x1, y1, x2, y2,
                         [&](int c, int r, int, std::uint32_t) {
                             const float l = q.ox + float(c) * q.tw, t = q.oy + float(r) * q.th;
                             OrientedBox cell;
                             cell.x[0] = l, cell.y[0] = t, cell.x[1] = l + q.tw, cell.y[1] = t;
                             cell.x[2] = l + q.tw, cell.y[2] = t + q.th, cell.x[3] = l, cell.y[3] = t + q.th;
                             return cell.OverlapsLine(x1, y1, x2, y2);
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
    if (q.mask->collisionKind == 1) {
        const int sepX = q.tileset->tileSeparationX, sepY = q.tileset->tileSeparationY;
        const float sx = float((k % q.perRow) * (q.tileset->tileWidth + sepX));
        const float sy = float((k / q.perRow) * (q.tileset->tileHeight + sepY));
        float qx[4] = {sx, sx + q.tw, sx + q.tw, sx}, qy[4] = {sy, sy, sy + q.th, sy + q.th};
        if (word & kTileMirror) std::swap(qx[0], qx[1]), std::swap(qx[2], qx[3]);
        if (word & kTileFlip) std::swap(qy[0], qy[3]), std::swap(qy[1], qy[2]);
        if (word & kTileRotate) {
            const float lx = qx[3], ly = qy[3];
            for (int i = 3; i > 0; --i) qx[i] = qx[i - 1], qy[i] = qy[i - 1];
            qx[0] = lx, qy[0] = ly;
        }
        const float fu = u - float(c), fv = v - float(r);
        float px = std::nearbyint(qx[0] + (qx[1] - qx[0]) * fu + (qx[3] - qx[0]) * fv);
        float py = std::nearbyint(qy[0] + (qy[1] - qy[0]) * fu + (qy[3] - qy[0]) * fv);
        px = std::clamp(px, sx, sx + q.tw - 1);
        py = std::clamp(py, sy, sy + q.th - 1);
        if (!q.mask->MaskHitAt(px, py, q.mask->GetFrameMask(0), 1, 1, true)) return false;
    }
    // 4. Any other mask: the shown tile fills its cell
    return Tile_Hit(q, list);
}

bool Tilemap_InstancePlace(CInstance* instance, float x, float y, int tilemap, TilemapHits* list, bool) {
    TileQuery q;
    if (!instance || !Tile_Prepare(tilemap, "Tilemap_InstancePlace", q)) return false;
    // 1. The instance stands at (x, y) for the test, then goes back with its box as it was
    instance->EnsureBBox();
    const float ox = instance->x, oy = instance->y;
    const float box[4] = {instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom};
    const std::uint32_t dirty = instance->m_instanceFlags & kInstanceBBoxDirty;
    instance->x = x;
    instance->y = y;
    instance->ComputeBoundingBox(false);
    bool hit = false;
    // 2. A mask with frames
    if (instance->HasCollisionShape()) {
        // 3. The instance's box clipped to the tilemap
        const float left = std::max(instance->bbox_left, q.ox), top = std::max(instance->bbox_top, q.oy);
        const float right = std::min(instance->bbox_right, q.ox + q.tw * float(q.map->width));
        const float bottom = std::min(instance->bbox_bottom, q.oy + q.th * float(q.map->height));
        // 4. A shown tile whose cell the box reaches across a pixel boundary
        hit = right > left && bottom > top &&
              Tile_ForCells(q, left, top, right, bottom, [&](int c, int r, int, std::uint32_t) {
                  const float l = q.ox + float(c) * q.tw, t = q.oy + float(r) * q.th;
                  const bool sameX = std::floor(std::max(instance->bbox_left, l) + 0.49999f) ==
                                     std::floor(std::min(instance->bbox_right, l + q.tw) + 0.5f);
                  const bool sameY = std::floor(std::max(instance->bbox_top, t) + 0.49999f) ==
                                     std::floor(std::min(instance->bbox_bottom, t + q.th) + 0.5f);
                  return !sameX && !sameY;
              });
    }
    // 5. Back as it was
    instance->x = ox;
    instance->y = oy;
    instance->bbox_left = box[0], instance->bbox_top = box[1], instance->bbox_right = box[2],
    instance->bbox_bottom = box[3];
    instance->m_instanceFlags = (instance->m_instanceFlags & ~kInstanceBBoxDirty) | dirty;
    return hit && Tile_Hit(q, list);
}

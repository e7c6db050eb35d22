// The per-pixel stage of the collision tests: the region where two shapes can overlap is sampled
// on a grid of pixels (pixel centres, or whole pixels in the integer-collision mode), every sample
// is turned back into frame pixels of the unscaled, unrotated sprite, and the frame's mask decides.
// The first hit ends a test.
#include "Files/Code/Compare.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <utility>

namespace {
constexpr float kPiF = 3.1415927f;

// Floor and ceiling that stay exact for coordinates above -32768.
float FloorOf(float a) {
    return std::trunc(a + 32768.0f) - 32768.0f;
}
float CeilOf(float b) {
    return 32768.0f - std::trunc(32768.0f - b);
}

// Whether an angle turns a mask: beyond the script's epsilon (sprite, float rectangle and
// tile-instance tests), or at 0.0001 degrees and over (point, ellipse, integer rectangle and the
// point of a segment of length 0).
bool TurnedBeyondEpsilon(float angle) {
    return std::fabs(double(angle)) > g_CompareEpsilon;
}
bool TurnedCoarse(float angle) {
    return !(std::fabs(angle) < 0.0001f);
}

// While the profiler runs, the heavier tests are timed under a section of their own.
class ProfiledTest {
public:
    ProfiledTest() : on_(Profiler_IsProfiling()) {
        if (on_) Profiler_Push(kProfileSection, 3);
    }
    ~ProfiledTest() {
        if (on_) Profiler_Pop();
    }
    ProfiledTest(const ProfiledTest&) = delete;
    ProfiledTest& operator=(const ProfiledTest&) = delete;

private:
    bool on_;
};

// One placed mask: the sprite, its frame's mask and the transform from world to frame pixels.
struct Placed {
    const CSprite* sprite = nullptr;
    const std::uint8_t* mask = nullptr;
    float x = 0, y = 0, xs = 1, ys = 1, s = 0, c = 1;
    bool rotated = false;
    bool reciprocal = false;                        // multiplied by 1 / scale rather than divided by the scale
    float left = 0, top = 0, right = 0, bottom = 0; // the instance's box in the room

    bool Set(const SpriteMaskPlacement& m, bool turned) {
        sprite = Sprite_Data(m.sprite);
        if (!sprite || sprite->frameCount < 1 || m.xscale == 0 || m.yscale == 0) return false;
        mask = sprite->GetFrameMask(m.frame);
        x = m.x, y = m.y, xs = m.xscale, ys = m.yscale;
        rotated = turned;
        const float theta = -m.angle * kPiF / 180.0f;
        s = std::sin(theta), c = std::cos(theta);
        left = m.left, top = m.top, right = m.right, bottom = m.bottom;
        return true;
    }
    // The frame pixel of a world point, the instance position moved by shift on both axes.
    void Frame(float px, float py, float shift, float& u, float& v) const {
        const float dx = px - (x + shift), dy = py - (y + shift);
        const float ru = rotated ? dx * c + dy * s : dx, rv = rotated ? dy * c - dx * s : dy;
        u = (reciprocal ? ru * (1 / xs) : ru / xs) + float(sprite->originX);
        v = (reciprocal ? rv * (1 / ys) : rv / ys) + float(sprite->originY);
    }
    // The sample bounds of the float forms: the sprite's box, or its image with nine-slice on.
    bool InSampleBounds(float u, float v) const {
        if (sprite->NineSliceEnabled())
            return u >= 0 && u < float(sprite->width) && v >= 0 && v < float(sprite->height);
        return u >= sprite->bboxLeft && u < sprite->bboxRight + 1 && v >= sprite->bboxTop && v < sprite->bboxBottom + 1;
    }
    // Whether the world point is solid, looked up only inside the sample bounds.
    bool Hit(float px, float py, float shift, bool floorPoint) const {
        float u, v;
        Frame(px, py, shift, u, v);
        return InSampleBounds(u, v) && sprite->MaskHitAt(u, v, mask, xs, ys, floorPoint);
    }
    // Whether the world point is solid, as the mask alone says.
    bool Look(float px, float py, float shift, bool floorPoint) const {
        float u, v;
        Frame(px, py, shift, u, v);
        return sprite->MaskHitAt(u, v, mask, xs, ys, floorPoint);
    }
};

// Walks the samples of [x1, x2] x [y1, y2]: whole pixels in the integer mode, else pixel centres.
template <class F> bool Sample(float x1, float y1, float x2, float y2, bool compat, F&& hit) {
    if (!(x1 <= x2) || !(y1 <= y2)) return false;
    // Coordinates far outside any room are kept to a range whole numbers can hold.
    constexpr float kFar = 4e6f; // a step of 1 still moves a float there
    x1 = std::fmax(x1, -kFar), y1 = std::fmax(y1, -kFar), x2 = std::fmin(x2, kFar), y2 = std::fmin(y2, kFar);
    if (compat) {
        const int i1 = int(std::trunc(x2)), j1 = int(std::trunc(y2));
        for (int j = int(std::trunc(y1)); j <= j1; ++j)
            for (int i = int(std::trunc(x1)); i <= i1; ++i)
                if (hit(float(i), float(j))) return true;
        return false;
    }
    const float xEnd = CeilOf(x2), yEnd = CeilOf(y2);
    for (float py = FloorOf(y1) + 0.5f; py < yEnd; py += 1.0f)
        for (float px = FloorOf(x1) + 0.5f; px < xEnd; px += 1.0f)
            if (hit(px, py)) return true;
    return false;
}
} // namespace

bool Sprite_CollideSprite(const SpriteMaskPlacement& a, const SpriteMaskPlacement& b, bool compat) {
    const ProfiledTest timed;
    Placed pa, pb;
    if (!pa.Set(a, TurnedBeyondEpsilon(a.angle)) || !pb.Set(b, TurnedBeyondEpsilon(b.angle))) return false;
    pa.reciprocal = pb.reciprocal = true;
    const float x1 = std::fmax(pa.left, pb.left), y1 = std::fmax(pa.top, pb.top);
    const float x2 = std::fmin(pa.right, pb.right), y2 = std::fmin(pa.bottom, pb.bottom);
    if (!compat)
        return Sample(x1, y1, x2, y2, false,
                      [&](float px, float py) { return pa.Hit(px, py, 0, false) && pb.Hit(px, py, 0, false); });
    // Whole pixels. Unit scales, upright: the frame pixel is the sample less the rounded position.
    const float lo = float(1 - g_CompareEpsilon), hi = float(1 + g_CompareEpsilon);
    auto unit = [&](float v) { return v >= lo && v <= hi; };
    if (unit(pa.xs) && unit(pa.ys) && unit(pb.xs) && unit(pb.ys) && !pa.rotated && !pb.rotated) {
        for (Placed* p : {&pa, &pb}) p->x = std::nearbyint(p->x), p->y = std::nearbyint(p->y), p->xs = p->ys = 1;
        return Sample(x1, y1, x2, y2, true,
                      [&](float i, float j) { return pa.Look(i, j, 0, false) && pb.Look(i, j, 0, false); });
    }
    // Otherwise a mirrored axis places its instance one pixel back on that axis.
    for (Placed* p : {&pa, &pb}) {
        if (p->xs < 0) p->x -= 1;
        if (p->ys < 0) p->y -= 1;
    }
    if (!pa.rotated && !pb.rotated)
        return Sample(x1, y1, x2, y2, true,
                      [&](float i, float j) { return pa.Look(i, j, 0, false) && pb.Look(i, j, 0, false); });
    auto inImage = [](const Placed& p, float i, float j) {
        float u, v;
        p.Frame(i, j, 0, u, v);
        return u >= 0 && u < float(p.sprite->width) && v >= 0 && v < float(p.sprite->height) &&
               p.sprite->MaskHitAt(u, v, p.mask, p.xs, p.ys, false);
    };
    return Sample(x1, y1, x2, y2, true, [&](float i, float j) { return inImage(pa, i, j) && inImage(pb, i, j); });
}

bool Sprite_CollideRectangle(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat) {
    Placed p;
    if (!p.Set(m, compat ? m.angle != 0 : TurnedBeyondEpsilon(m.angle))) return false;
    if (!p.mask) return true;
    const float l = std::fmax(p.left, x1), t = std::fmax(p.top, y1), r = std::fmin(p.right, x2),
                b = std::fmin(p.bottom, y2);
    if (compat) {
        // Whole pixels, half a pixel off the position; unit scales upright look the pixel up as it is.
        if (p.xs == 1 && p.ys == 1 && !TurnedCoarse(m.angle)) {
            p.rotated = false;
            return Sample(l, t, r, b, true, [&](float i, float j) { return p.Look(i, j, -0.5f, false); });
        }
        return Sample(l, t, r, b, true, [&](float i, float j) { return p.Look(i, j, -0.5f, true); });
    }
    p.reciprocal = true;
    return Sample(l, t, r, b, false, [&](float px, float py) {
        return px >= x1 && px <= x2 && py >= y1 && py <= y2 && p.Hit(px, py, 0, false);
    });
}

bool Sprite_CollideEllipse(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2) {
    Placed p;
    if (!p.Set(m, m.angle != 0)) return false;
    if (!p.mask) return true;
    const float cx = (x1 + x2) * 0.5f, rx = (x2 - x1) * 0.5f, cy = (y1 + y2) * 0.5f, ry = (y2 - y1) * 0.5f;
    if (!(rx > 0) || !(ry > 0)) return Sprite_CollideRectangle(m, x1, y1, x2, y2, true);
    // Unit scales upright: the pixel of the sample less the (whole) position; else half a pixel off.
    const bool plain = p.xs == 1 && p.ys == 1 && !TurnedCoarse(m.angle);
    if (plain) p.rotated = false;
    return Sample(std::fmax(p.left, x1), std::fmax(p.top, y1), std::fmin(p.right, x2), std::fmin(p.bottom, y2), true,
                  [&](float i, float j) {
                      const float dx = (i - cx) / rx, dy = (j - cy) / ry;
                      return dx * dx + dy * dy <= 1.0f && (plain ? p.Look(i, j, 0, false) : p.Look(i, j, -0.5f, true));
                  });
}

bool Sprite_CollideLine(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat) {
    if (compat && (x1 == x2 || y1 == y2))
        return Sprite_CollideRectangle(m, x1, std::fmin(y1, y2), x2, std::fmax(y1, y2), true);
    if (!compat && x1 == x2 && y1 == y2) return Sprite_CollidePoint(m, x1, y1, false);
    Placed p;
    if (!p.Set(m, m.angle != 0)) return false;
    if (!p.mask) return true;
    const float shift = compat ? -0.5f : 0.0f;
    // One sample per column of a flat segment, per row of a steep one.
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const float k = (y2 - y1) / (x2 - x1), end = std::fmin(p.right, x2);
        if (compat) {
            for (float i = std::trunc(std::fmax(p.left, x1)); i <= std::trunc(end); i += 1.0f)
                if (p.Look(i, y1 + (i - x1) * k, shift, true)) return true;
            return false;
        }
        for (float px = std::fmax(p.left, x1); px <= end; px += 1.0f)
            if (p.Look(px, y1 + (px - x1) * k, shift, true)) return true;
        return false;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const float k = (x2 - x1) / (y2 - y1), end = std::fmin(p.bottom, y2);
    if (compat) {
        for (float j = std::trunc(std::fmax(p.top, y1)); j <= std::trunc(end); j += 1.0f)
            if (p.Look(x1 + (j - y1) * k, j, shift, true)) return true;
        return false;
    }
    for (float py = std::fmax(p.top, y1); py <= end; py += 1.0f)
        if (p.Look(x1 + (py - y1) * k, py, shift, true)) return true;
    return false;
}

bool Sprite_CollidePoint(const SpriteMaskPlacement& m, float px, float py, bool compat) {
    Placed p;
    if (!p.Set(m, TurnedCoarse(m.angle))) return false;
    if (!compat) p.x = std::trunc(p.x), p.y = std::trunc(p.y);
    return p.Look(px, py, compat ? -0.5f : 0.0f, true);
}

// ---------------------------------------------------------------------------------------------
// Tiles of a tilemap: a room point inside the tile's rectangle is carried, by its fractional
// place in the rectangle, to the tile's cell of the mask image, and that pixel decides.

namespace {
struct PlacedTile {
    const CSprite* sprite;
    const std::uint8_t* mask;
    const TileMaskShape& t;

    bool Hit(float px, float py) const {
        if (!(t.width > 0) || !(t.height > 0)) return false;
        const float fu = (px - t.left) / t.width, fv = (py - t.top) / t.height;
        if (!(fu >= 0 && fu < 1 && fv >= 0 && fv < 1)) return false;
        float mx = t.qx[0] + (t.qx[1] - t.qx[0]) * fu + (t.qx[3] - t.qx[0]) * fv;
        float my = t.qy[0] + (t.qy[1] - t.qy[0]) * fu + (t.qy[3] - t.qy[0]) * fv;
        // A far edge of a mirrored or turned tile lands on the cell's border: keep it inside.
        mx = std::fmin(std::fmax(std::floor(mx), t.cellX), t.cellX + t.width - 1);
        my = std::fmin(std::fmax(std::floor(my), t.cellY), t.cellY + t.height - 1);
        return sprite->MaskHitAt(mx, my, mask, 1, 1, true);
    }
    float Right() const { return t.left + t.width; }
    float Bottom() const { return t.top + t.height; }
};
} // namespace

bool CSprite::TilemapCollideRect(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                                 float y2) const {
    const ProfiledTest timed;
    const PlacedTile p{this, mask, tile};
    const bool compat = Sprite_IntegerCollisions();
    const float lx = std::fmin(x1, x2), hx = std::fmax(x1, x2), ly = std::fmin(y1, y2), hy = std::fmax(y1, y2);
    return Sample(std::fmax(tile.left, lx), std::fmax(tile.top, ly), std::fmin(p.Right(), hx),
                  std::fmin(p.Bottom(), hy), compat,
                  [&](float px, float py) { return px >= lx && px <= hx && py >= ly && py <= hy && p.Hit(px, py); });
}

bool CSprite::TilemapCollideEllipse(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                                    float y2) const {
    const PlacedTile p{this, mask, tile};
    const float lx = std::fmin(x1, x2), hx = std::fmax(x1, x2), ly = std::fmin(y1, y2), hy = std::fmax(y1, y2);
    const float cx = (lx + hx) * 0.5f, rx = (hx - lx) * 0.5f, cy = (ly + hy) * 0.5f, ry = (hy - ly) * 0.5f;
    if (!(rx > 0) || !(ry > 0)) return TilemapCollideRect(mask, tile, lx, ly, hx, hy);
    const ProfiledTest timed;
    return Sample(std::fmax(tile.left, lx), std::fmax(tile.top, ly), std::fmin(p.Right(), hx),
                  std::fmin(p.Bottom(), hy), Sprite_IntegerCollisions(), [&](float px, float py) {
                      const float dx = (px - cx) / rx, dy = (py - cy) / ry;
                      return dx * dx + dy * dy <= 1.0f && p.Hit(px, py);
                  });
}

bool CSprite::TilemapCollideLine(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                                 float y2) const {
    const PlacedTile p{this, mask, tile};
    if (x1 == x2 && y1 == y2) return p.Hit(x1, y1);
    // One sample per pixel column of a flat segment, per pixel row of a steep one, inside the tile.
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const float k = (y2 - y1) / (x2 - x1), end = std::fmin(p.Right(), x2);
        for (float px = std::fmax(tile.left, x1); px <= end; px += 1.0f)
            if (p.Hit(std::fmin(px, p.Right() - 0.5f), y1 + (px - x1) * k)) return true;
        return false;
    }
    if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
    const float k = (x2 - x1) / (y2 - y1), end = std::fmin(p.Bottom(), y2);
    for (float py = std::fmax(tile.top, y1); py <= end; py += 1.0f)
        if (p.Hit(x1 + (py - y1) * k, std::fmin(py, p.Bottom() - 0.5f))) return true;
    return false;
}

bool CSprite::TilemapCollideInstance(const std::uint8_t* mask, const TileMaskShape& tile,
                                     const SpriteMaskPlacement& instance, bool tilePrecise) const {
    const PlacedTile p{this, mask, tile};
    const ProfiledTest timed;
    Placed i;
    if (!i.Set(instance, TurnedBeyondEpsilon(instance.angle))) return false;
    i.reciprocal = true;
    const CSprite* own = Sprite_Data(instance.sprite);
    const bool ownPrecise = own && own->collisionKind == kCollisionPrecise;
    const bool compat = Sprite_IntegerCollisions();
    const float shift = compat ? -0.5f : 0.0f;
    return Sample(std::fmax(tile.left, i.left), std::fmax(tile.top, i.top), std::fmin(p.Right(), i.right),
                  std::fmin(p.Bottom(), i.bottom), compat, [&](float px, float py) {
                      if (ownPrecise && !i.Hit(px, py, shift, compat)) return false;
                      return !tilePrecise || p.Hit(px, py);
                  });
}

bool CSprite::TilemapCollideEllipseBounds(const TileMaskShape& tile, float x1, float y1, float x2, float y2) {
    const ProfiledTest timed;
    const float lx = std::fmin(x1, x2), hx = std::fmax(x1, x2), ly = std::fmin(y1, y2), hy = std::fmax(y1, y2);
    const float cx = (lx + hx) * 0.5f, rx = (hx - lx) * 0.5f, cy = (ly + hy) * 0.5f, ry = (hy - ly) * 0.5f;
    // Whole pixels from the first one the ellipse's box and the tile share up to the last one
    // either reaches (the tile's right and bottom edges included).
    const float left = std::trunc(std::floor(std::fmax(lx, tile.left)) + 0.5f);
    const float top = std::trunc(std::floor(std::fmax(ly, tile.top)) + 0.5f);
    const float right = std::ceil(std::fmin(hx, tile.left + tile.width));
    const float bottom = std::ceil(std::fmin(hy, tile.top + tile.height));
    // Far from any room a step of one no longer moves a float: the walk stops there.
    for (float py = top; py <= bottom && py + 1.0f > py; py += 1.0f)
        for (float px = left; px <= right && px + 1.0f > px; px += 1.0f) {
            const float dx = (px - cx) / rx, dy = (py - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f) return true;
        }
    return false;
}

// Made-up sprites for instance geometry: collision bounds, frame counts and mask kinds chosen by
// the test, installed into the instances' sprite services. A precise (kind 1) mask is the disc
// inscribed in its collision box, so per-pixel answers differ from the box's at the corners.
#pragma once

#include "Files/Object/Instance_Sprites.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace fake_sprites {

struct Sprite {
    SpriteCollisionBounds bounds;
    int frames = 1;
    int kind = 0;
};
inline std::map<int, Sprite> g_sprites;
inline int g_preciseCalls = 0;

inline const Sprite* Find(int s) {
    auto it = g_sprites.find(s);
    return it == g_sprites.end() ? nullptr : &it->second;
}
// A w x h sprite with its collision box covering it, origin (ox, oy).
inline void Add(int index, float w, float h, float ox = 0, float oy = 0, int kind = 0, int frames = 1) {
    g_sprites[index] = {{0, 0, w - 1, h - 1, ox, oy}, frames, kind};
}

struct Disc {
    float cx, cy, r;
};
inline Disc DiscOf(const SpriteMaskPlacement& m) {
    const Sprite* s = Find(m.sprite);
    const SpriteCollisionBounds& b = s->bounds;
    const float w = b.right - b.left + 1;
    return {m.x + (b.left + w / 2 - b.originX) * m.xscale,
            m.y + (b.top + (b.bottom - b.top + 1) / 2 - b.originY) * m.yscale, w / 2 * std::fabs(m.xscale)};
}
inline bool DiscMeetsRect(const Disc& d, float x1, float y1, float x2, float y2) {
    const float nx = std::clamp(d.cx, std::min(x1, x2), std::max(x1, x2));
    const float ny = std::clamp(d.cy, std::min(y1, y2), std::max(y1, y2));
    return (nx - d.cx) * (nx - d.cx) + (ny - d.cy) * (ny - d.cy) < d.r * d.r;
}

inline bool Bounds(int s, SpriteCollisionBounds* out) {
    const Sprite* f = Find(s);
    if (f) *out = f->bounds;
    return f != nullptr;
}
inline int Frames(int s) {
    const Sprite* f = Find(s);
    return f ? f->frames : 0;
}
inline int Kind(int s) {
    const Sprite* f = Find(s);
    return f ? f->kind : 0;
}
inline bool CollideSprite(const SpriteMaskPlacement& a, const SpriteMaskPlacement& b, bool) {
    ++g_preciseCalls;
    // A precise mask against a rectangle one: the disc against the other's box.
    if (Kind(a.sprite) != 1) return DiscMeetsRect(DiscOf(b), a.left, a.top, a.right, a.bottom);
    if (Kind(b.sprite) != 1) return DiscMeetsRect(DiscOf(a), b.left, b.top, b.right, b.bottom);
    const Disc p = DiscOf(a), q = DiscOf(b);
    return std::hypot(p.cx - q.cx, p.cy - q.cy) < p.r + q.r;
}
inline bool CollideRectangle(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool) {
    ++g_preciseCalls;
    return DiscMeetsRect(DiscOf(m), x1, y1, x2, y2);
}
inline bool CollideEllipse(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2) {
    ++g_preciseCalls;
    return DiscMeetsRect(DiscOf(m), x1, y1, x2, y2);
}
inline bool CollideLine(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool) {
    ++g_preciseCalls;
    const Disc d = DiscOf(m);
    const float dx = x2 - x1, dy = y2 - y1, len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp(((d.cx - x1) * dx + (d.cy - y1) * dy) / len2, 0.0f, 1.0f) : 0;
    return std::hypot(x1 + t * dx - d.cx, y1 + t * dy - d.cy) < d.r;
}
inline bool CollidePoint(const SpriteMaskPlacement& m, float px, float py, bool) {
    ++g_preciseCalls;
    const Disc d = DiscOf(m);
    return std::hypot(px - d.cx, py - d.cy) < d.r;
}

inline void Install() {
    g_preciseCalls = 0;
    g_InstanceSprites = {&Bounds,           &Frames,         &Kind,        &CollideSprite,
                         &CollideRectangle, &CollideEllipse, &CollideLine, &CollidePoint};
}
inline void Remove() {
    InstanceSpriteServices_Defaults(g_InstanceSprites);
    g_sprites.clear();
}

} // namespace fake_sprites

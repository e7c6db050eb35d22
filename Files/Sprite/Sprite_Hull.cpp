// The convex outline of a frame's opaque pixels inside the sprite's box: each row gives its
// leftmost and rightmost opaque pixel, the points are ordered by angle around the first one and
// wrapped with a Graham scan, and the hull is thinned by merging its shortest edge until it has
// at most the points asked for.
#include "Files/Sprite/Sprite_Load.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>

namespace {

struct HullPoint {
    float x, y, angle;
};

std::int32_t HullTrunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}

float SquaredLength(const HullPoint& a, const HullPoint& b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}

HullPoint Midpoint(const HullPoint& a, const HullPoint& b) {
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, 0};
}

// Merges the shortest edge (the first of equals) until at most maxPoints points remain.
void Thin(std::vector<HullPoint>& hull, int maxPoints) {
    const auto edge = [&](std::size_t i) { return SquaredLength(hull[i], hull[(i + 1) % hull.size()]); };
    std::vector<float> lengths(hull.size());
    for (std::size_t i = 0; i < hull.size(); ++i) lengths[i] = edge(i);
    while (int(hull.size()) > maxPoints && hull.size() > 1) {
        const std::size_t n = hull.size();
        const std::size_t i = std::size_t(std::min_element(lengths.begin(), lengths.end()) - lengths.begin());
        std::size_t at;
        if (i + 1 < n) {
            hull[i] = Midpoint(hull[i], hull[i + 1]);
            hull.erase(hull.begin() + std::ptrdiff_t(i + 1));
            lengths.erase(lengths.begin() + std::ptrdiff_t(i));
            at = i;
        } else {
            // The closing edge: the last point moves to the middle and the first point goes.
            hull[n - 1] = Midpoint(hull[n - 1], hull[0]);
            hull.erase(hull.begin());
            lengths.erase(lengths.begin() + std::ptrdiff_t(n - 1));
            lengths.erase(lengths.begin());
            lengths.push_back(0);
            at = hull.size() - 1;
        }
        const std::size_t m = hull.size();
        lengths[(at + m - 1) % m] = edge((at + m - 1) % m);
        lengths[at] = edge(at);
    }
}

} // namespace

std::vector<float> SpriteHull_Build(int index, int maxPoints, int frame) {
    // 1. The frame's pixels, read back from its page when the sprite keeps none.
    std::vector<float> out;
    CSprite* s = Sprite_Data(index);
    if (!s || s->kind != kSpriteBitmap) return out;
    if (s->frameBitmapCount == 0 && !s->ReadBackFrames()) return out;
    if (frame < 0 || frame >= s->frameBitmapCount || !s->frameBitmaps[frame]) return out;
    const SpriteFrameBitmap& b = *s->frameBitmaps[frame];
    // 2. The two ends of every row's opaque run, from the bottom row up; the first is the anchor.
    std::vector<HullPoint> points;
    for (std::int32_t y = HullTrunc(s->bboxBottom); float(y) >= s->bboxTop; --y) {
        if (y < 0 || y >= b.height) {
            if (y < 0) break;
            continue;
        }
        int first = -1, last = -1;
        for (std::int32_t x = std::max(HullTrunc(s->bboxLeft), 0); float(x) <= s->bboxRight && x < b.width; ++x)
            if (b.pixels[std::size_t(y) * b.width + x] >> 24) {
                if (first < 0) first = x;
                last = x;
            }
        if (first < 0) continue;
        if (last != first) points.push_back({float(last), float(y), 0});
        points.push_back({float(first), float(y), 0});
    }
    if (points.empty()) return out;
    // 3. Angles about the anchor; its own row comes last.
    const HullPoint anchor = points[0];
    points[0].angle = 8;
    for (std::size_t i = 1; i < points.size(); ++i)
        points[i].angle =
            points[i].y == anchor.y ? -6.2831855f : std::atan2(points[i].y - anchor.y, points[i].x - anchor.x);
    std::stable_sort(points.begin(), points.end(),
                     [](const HullPoint& a, const HullPoint& b) { return a.angle > b.angle; });
    // 4. The scan keeps strict turns only.
    std::vector<HullPoint> hull;
    for (const HullPoint& q : points) {
        while (hull.size() >= 2) {
            const HullPoint& l = hull[hull.size() - 1];
            const HullPoint& p = hull[hull.size() - 2];
            if ((l.x - p.x) * (q.y - l.y) - (l.y - p.y) * (q.x - l.x) < 0) break;
            hull.pop_back();
        }
        hull.push_back(q);
    }
    // 5. Thinning.
    if (maxPoints > 0 && int(hull.size()) > maxPoints) Thin(hull, maxPoints);
    for (const HullPoint& p : hull) {
        out.push_back(p.x);
        out.push_back(p.y);
    }
    return out;
}

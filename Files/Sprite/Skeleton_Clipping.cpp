// The clipper of the skeleton render loop (see Skeleton_Clipping.h).
#include "Files/Sprite/Skeleton_Clipping.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of the triangle a, b, p: above 0 when p lies to the left of the line from
// a to b, 0 on the line. With a (0, 0), b (2, 0) and p (0, 3) it gives 2 * 3 - 0 * 0 = 6.
float Cross(float ax, float ay, float bx, float by, float px, float py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Expects a, b, c anticlockwise. A point on an edge counts as inside, so a corner that touches the
// border of an ear is enough to block it.
bool PointInTriangle(const float* a, const float* b, const float* c, const float* p) {
    return Cross(a[0], a[1], b[0], b[1], p[0], p[1]) >= 0 && Cross(b[0], b[1], c[0], c[1], p[0], p[1]) >= 0 &&
           Cross(c[0], c[1], a[0], a[1], p[0], p[1]) >= 0;
}

// Ear clipping of an anticlockwise polygon (x, y pairs) into triangles; a polygon that has no ear
// left (it crosses itself) gives the rest as a fan.
void Triangulate(std::vector<float> poly, std::vector<float>& out) {
    out.clear();
    std::vector<int> left(poly.size() / 2);
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = int(i);
    auto at = [&](int i) { return &poly[std::size_t(i) * 2]; };
    while (left.size() > 3) {
        bool cut = false;
        const std::size_t n = left.size();
        // The scan stops at the first ear and starts again from the front, because the erase makes
        // n and the positions out of date.
        for (std::size_t i = 0; i < n && !cut; ++i) {
            const int p = left[(i + n - 1) % n], c = left[i], q = left[(i + 1) % n];
            // The test also passes over corners on a straight line, whose triangle would have no
            // area.
            if (Cross(at(p)[0], at(p)[1], at(c)[0], at(c)[1], at(q)[0], at(q)[1]) <= 0) continue; // reflex
            bool empty = true;
            for (int k : left)
                if (k != p && k != c && k != q && PointInTriangle(at(p), at(c), at(q), at(k))) empty = false;
            if (!empty) continue;
            out.insert(out.end(), {at(p)[0], at(p)[1], at(c)[0], at(c)[1], at(q)[0], at(q)[1]});
            left.erase(left.begin() + long(i));
            cut = true;
        }
        if (!cut) break;
    }
    // Normally three corners are left here and give one triangle; fewer than three add nothing. A
    // square loses one ear in the loop and ends as 2 triangles, 12 floats.
    for (std::size_t i = 1; i + 1 < left.size(); ++i)
        out.insert(out.end(), {at(left[0])[0], at(left[0])[1], at(left[i])[0], at(left[i])[1], at(left[i + 1])[0],
                               at(left[i + 1])[1]});
}

} // namespace

void SkeletonClipper::Start(const SkeletonPose& pose, const SkeletonSlot& slot, const SkeletonAttachment& clip) {
    polygon_.resize(std::size_t(clip.vertexCount) * 2);
    pose.VertexWorldVertices(slot, clip, polygon_.data());
    // Shoelace sum, twice the signed area of the polygon. Only its sign is used: the ear test and
    // the edge tests in Clip both take the left side of an edge as the inside.
    float area = 0;
    for (std::size_t i = 0, n = polygon_.size() / 2; i < n; ++i) {
        const std::size_t j = (i + 1) % n;
        area += polygon_[i * 2] * polygon_[j * 2 + 1] - polygon_[j * 2] * polygon_[i * 2 + 1];
    }
    if (area < 0) // turned anticlockwise, whichever way the pose's y axis runs
        for (std::size_t i = 0, n = polygon_.size() / 2; i < n / 2; ++i) {
            std::swap(polygon_[i * 2], polygon_[(n - 1 - i) * 2]);
            std::swap(polygon_[i * 2 + 1], polygon_[(n - 1 - i) * 2 + 1]);
        }
    Triangulate(polygon_, pieces_);
    endSlot_ = clip.endSlot;
    active_ = true;
}

void SkeletonClipper::End(int slotIndex) {
    // A negative end slot matches whatever slot comes first.
    if (active_ && (endSlot_ < 0 || slotIndex == endSlot_)) active_ = false;
}

void SkeletonClipper::Clip(const float* world, const float* uvs, const std::uint16_t* indices, int indexCount,
                           std::vector<float>& out) {
    out.clear();
    for (int t = 0; t + 2 < indexCount; t += 3) {
        for (std::size_t p = 0; p < pieces_.size(); p += 6) {
            // The triangle as x, y, u, v corners, cut by each edge of the piece in turn.
            scratchA_.clear();
            for (int k = 0; k < 3; ++k) {
                const int i = indices[t + k];
                scratchA_.insert(scratchA_.end(), {world[i * 2], world[i * 2 + 1], uvs[i * 2], uvs[i * 2 + 1]});
            }
            for (int e = 0; e < 3 && !scratchA_.empty(); ++e) {
                const float* a = &pieces_[p + std::size_t(e) * 2];
                const float* b = &pieces_[p + std::size_t((e + 1) % 3) * 2];
                scratchB_.clear();
                const std::size_t n = scratchA_.size() / 4;
                // Walks the sides s to d of the polygon so far, the last one closing back to
                // corner 0. Reading from one buffer and writing to the other keeps s and d valid
                // while corners are added.
                for (std::size_t v = 0; v < n; ++v) {
                    const float* s = &scratchA_[v * 4];
                    const float* d = &scratchA_[((v + 1) % n) * 4];
                    const float ds = Cross(a[0], a[1], b[0], b[1], s[0], s[1]);
                    const float dd = Cross(a[0], a[1], b[0], b[1], d[0], d[1]);
                    if (ds >= 0) scratchB_.insert(scratchB_.end(), s, s + 4);
                    // The side crosses the edge, so exactly one of ds and dd is negative and the
                    // divisor below can't be 0. With ds 3 and dd -1, f is 0.75, and u and v are
                    // cut at the same fraction as x and y.
                    if ((ds >= 0) != (dd >= 0)) {
                        const float f = ds / (ds - dd);
                        for (int c = 0; c < 4; ++c) scratchB_.push_back(s[c] + (d[c] - s[c]) * f);
                    }
                }
                scratchA_.swap(scratchB_);
            }
            // The clipped polygon is convex: a fan of triangles.
            const std::size_t n = scratchA_.size() / 4;
            for (std::size_t v = 1; v + 1 < n; ++v) {
                out.insert(out.end(), &scratchA_[0], &scratchA_[0] + 4);
                // Eight floats are corners v and v + 1, which lie next to each other in the
                // buffer.
                out.insert(out.end(), &scratchA_[v * 4], &scratchA_[v * 4] + 8);
            }
        }
    }
}

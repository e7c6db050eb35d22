/*
 * Keeps a path's control points and, derived from them, the polyline computed_ with a running
 * distance at each vertex. Edits change points_ or a setting and then call Compute, which rebuilds
 * the whole polyline and length_; Clear instead empties both lists itself. GetPosition reads only
 * computed_ and length_, so a new edit that skips Compute would leave instances following the old
 * shape. A smooth path gets its polyline from ComputeSmooth and the recursive Subdivide, a
 * straight one from the control points themselves.
 */
#include "Files/Path/Path_Class.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
// A precision from the data file is kept as it is, but smoothing goes no deeper than this: each
// level can double the points, and a damaged or negative value would not end.
constexpr int kPathMaxSmoothingDepth = 16;

// Weighted mean of two points, speed included. The caller passes the divisor: weights 1 and 1 with
// div 2 give the midpoint.
PathPoint Mix(const PathPoint& a, const PathPoint& b, float wa, float wb, float div) {
    return {(wa * a.x + wb * b.x) / div, (wa * a.y + wb * b.y) / div, (wa * a.speed + wb * b.speed) / div};
}
} // namespace

void CPath::AddPoint(float x, float y, float speed) {
    InsertPoint(GetNumber(), x, y, speed);
}

// n may equal the number of points, which appends; AddPoint relies on that. Each call rebuilds the
// polyline, so adding many points one by one costs a rebuild for each.
void CPath::InsertPoint(int n, float x, float y, float speed) {
    if (n < 0 || n > GetNumber()) return;
    if (points_.capacity() < points_.size() + 1) points_.reserve(points_.size() + 1 + 5);
    points_.insert(points_.begin() + n, PathPoint{x, y, speed});
    Compute();
}

void CPath::ChangePoint(int n, float x, float y, float speed) {
    if (n < 0 || n >= GetNumber()) return;
    points_[n] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int n) {
    if (n < 0 || n >= GetNumber()) return;
    points_.erase(points_.begin() + n);
    Compute();
}

void CPath::Clear() {
    points_.clear();
    points_.shrink_to_fit();
    computed_.clear();
    computed_.shrink_to_fit();
    length_ = 0;
}

void CPath::Append(const CPath& other) {
    if (other.points_.empty()) return;
    const std::vector<PathPoint> copy = other.points_; // other may be this path
    points_.insert(points_.end(), copy.begin(), copy.end());
    Compute();
}

// Copies only the source data and recomputes, so the derived polyline always matches this path's
// own points.
void CPath::Assign(const CPath& other) {
    if (&other == this) return;
    kind_ = other.kind_;
    closed_ = other.closed_;
    precision_ = other.precision_;
    points_ = other.points_;
    Compute();
}

void CPath::Load(int kind, bool closed, int precision, const PathPoint* points, int count) {
    kind_ = kind;
    closed_ = closed;
    precision_ = precision;
    points_.assign(points, points + count);
    Compute();
}

void CPath::Shift(float dx, float dy) {
    for (PathPoint& p : points_) p.x += dx, p.y += dy;
    Compute();
}

// Runs fn on each point's offset from the centre of the bounding box, not from the mean of the
// points: x values 0, 0 and 10 give centre 5. With no points the start limits cancel to centre 0
// and the second loop has nothing to do.
template <typename Fn> void CPath::AboutCentre(Fn&& fn) {
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (const PathPoint& p : points_) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2;
    for (PathPoint& p : points_) {
        float x = p.x - cx, y = p.y - cy;
        fn(x, y);
        p.x = x + cx, p.y = y + cy;
    }
    Compute();
}

void CPath::Scale(float sx, float sy) {
    AboutCentre([&](float& x, float& y) { x *= sx, y *= sy; });
}

// With y growing downwards a positive angle turns counter-clockwise on screen: at 90 degrees the
// offset (10, 0) becomes (0, -10). Both results are worked out before either is stored, as each
// needs the old x and y.
void CPath::Rotate(float degrees) {
    const float a = degrees * kPi / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    AboutCentre([&](float& x, float& y) {
        const float nx = x * c + y * s, ny = y * c - x * s;
        x = nx, y = ny;
    });
}

void CPath::Mirror() {
    AboutCentre([](float& x, float&) { x = -x; });
}

void CPath::Flip() {
    AboutCentre([](float&, float& y) { y = -y; });
}

void CPath::SetPoints(std::vector<PathPoint> points) {
    points_ = std::move(points);
    Compute();
}

void CPath::Reverse() {
    if (points_.size() < 2) return;
    std::reverse(points_.begin(), points_.end());
    Compute();
}

PathPoint CPath::GetPoint(int n) const {
    if (n < 0 || n >= GetNumber()) return {0, 0, 1};
    return points_[n];
}

void CPath::SetKind(int kind) {
    kind_ = kind == kPathKindSmooth ? kPathKindSmooth : 0;
    Compute();
}

void CPath::SetClosed(bool closed) {
    closed_ = closed;
    Compute();
}

// Only this setter limits the stored value to 0..8; Load stores what it is given, and
// ComputeSmooth clamps again when it uses it.
void CPath::SetPrecision(int precision) {
    precision_ = std::clamp(precision, 0, 8);
    Compute();
}

void CPath::Compute() {
    // 1. The polyline: the smoothed curve, or the control points (closed: back to the first)
    computed_.clear();
    if (kind_ == kPathKindSmooth) {
        ComputeSmooth();
    } else {
        for (const PathPoint& p : points_) computed_.push_back({p.x, p.y, p.speed, 0});
        if (closed_ && !points_.empty()) computed_.push_back({points_[0].x, points_[0].y, points_[0].speed, 0});
    }
    // 2. Distances along it
    for (std::size_t i = 1; i < computed_.size(); ++i) {
        // Only x and y count towards the distance. A closed straight path over (0, 0) and (3, 4)
        // gets distances 0, 5 and 10, so its length is 10.
        const float dx = computed_[i].x - computed_[i - 1].x, dy = computed_[i].y - computed_[i - 1].y;
        computed_[i].distance = computed_[i - 1].distance + std::sqrt(dx * dx + dy * dy);
    }
    length_ = computed_.empty() ? 0 : computed_.back().distance;
}

// Each three neighbouring control points give one quadratic curve, from the midpoint of the first
// two to the midpoint of the last two, bent towards the middle one. Neighbouring curves share a
// midpoint and so join up. With 4 points an open path has 2 curves plus its exact first and last
// points; a closed one has 4, the indices wrapping round.
void CPath::ComputeSmooth() {
    const int n = GetNumber();
    if (n == 0) return;
    auto take = [&](const PathPoint& p) { computed_.push_back({p.x, p.y, p.speed, 0}); };
    if (!closed_) take(points_[0]);
    const int last = closed_ ? n - 1 : n - 3;
    for (int i = 0; i <= last; ++i) {
        const PathPoint& a = points_[i % n];
        const PathPoint& b = points_[(i + 1) % n];
        const PathPoint& c = points_[(i + 2) % n];
        Subdivide(Mix(a, b, 1, 1, 2), b, Mix(b, c, 1, 1, 2), std::clamp(precision_, 0, kPathMaxSmoothingDepth));
    }
    if (closed_) {
        // At depth 0 Subdivide adds nothing, so there may be no front point to close with.
        if (!computed_.empty()) computed_.push_back(computed_.front());
    } else {
        take(points_[n - 1]);
    }
}

// Halves the curve at its middle point m: (0, 0), (8, 8), (16, 0) give m = (8, 4). A half is split
// further only while its end lies more than 4 units from p1 and depth remains. Left half, m, right
// half is the order that keeps computed_ running along the path. The ends p0 and p2 are not stored
// here.
void CPath::Subdivide(PathPoint p0, PathPoint p1, PathPoint p2, int depth) {
    if (depth == 0) return;
    const PathPoint m{(p0.x + 2 * p1.x + p2.x) / 4, (p0.y + 2 * p1.y + p2.y) / 4,
                      (p0.speed + 2 * p1.speed + p2.speed) / 4};
    auto far = [](const PathPoint& a, const PathPoint& b) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy > 16;
    };
    if (far(p0, p1)) Subdivide(p0, Mix(p0, p1, 1, 1, 2), m, depth - 1);
    computed_.push_back({m.x, m.y, m.speed, 0});
    if (far(p1, p2)) Subdivide(m, Mix(p1, p2, 1, 1, 2), p2, depth - 1);
}

PathPoint CPath::GetPosition(float t) const {
    // 1-2. Nothing to follow, or a single place
    if (computed_.empty()) return {0, 0, 100};
    auto at = [&](int i) { return PathPoint{computed_[i].x, computed_[i].y, computed_[i].speed}; };
    const int count = GetComputedCount();
    if (count == 1 || length_ == 0) return at(0);
    // 3. The ends
    t = std::clamp(t, 0.0f, 1.0f);
    if (t == 0) return at(0);
    if (t == 1) return at(count - 1);
    // 4. The segment that holds the distance, interpolated
    const float d = length_ * t;
    // The last segment is the default, so the loop tests only the earlier ones. With distances 0,
    // 5, 10 and t = 0.75, d is 7.5: the test against 5 fails, b stays 1 and f is 2.5 / 5 = 0.5.
    int b = count - 2;
    for (int i = 0; i <= count - 3; ++i)
        if (d < computed_[i + 1].distance) {
            b = i;
            break;
        }
    const float span = computed_[b + 1].distance - computed_[b].distance;
    // Coinciding points make a segment of no length, which would divide by zero below.
    if (span == 0) return at(b);
    const float f = (d - computed_[b].distance) / span;
    const PathComputedPoint &p = computed_[b], &q = computed_[b + 1];
    return {p.x + (q.x - p.x) * f, p.y + (q.y - p.y) * f, p.speed + (q.speed - p.speed) * f};
}

// Path constraints: bones placed one after another along the cubic curves of a path attachment
// (the rules are at SkeletonPathData in Skeleton_Data.h). A pose measures the path in the world,
// finds each bone's place and direction on it, then moves and turns the bones by the mixes.
#include "Files/Sprite/Skeleton_Runtime.h"

#include <algorithm>
#include <cmath>

namespace skeleton_path {
constexpr float kDegRad = 3.14159265358979f / 180;
// Straight steps a curve is measured in for constant speed.
constexpr int kSteps = 10;

// The four control points of curve k of a path's world vertices.
struct Curve {
    float x0, y0, x1, y1, x2, y2, x3, y3;
    void At(float t, float& x, float& y) const {
        const float u = 1 - t, a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        x = a * x0 + b * x1 + c * x2 + d * x3;
        y = a * y0 + b * y1 + c * y2 + d * y3;
    }
    // The direction of travel at t, in radians. A handle lying on its point gives no derivative
    // there: the chord over a short stretch, then the whole chord, stand in for it.
    float DirectionAt(float t) const {
        const float u = 1 - t;
        float dx = 3 * u * u * (x1 - x0) + 6 * u * t * (x2 - x1) + 3 * t * t * (x3 - x2);
        float dy = 3 * u * u * (y1 - y0) + 6 * u * t * (y2 - y1) + 3 * t * t * (y3 - y2);
        if (std::fabs(dx) + std::fabs(dy) < 1e-6f) {
            float ax, ay, bx, by;
            At(std::max(t - 0.001f, 0.0f), ax, ay);
            At(std::min(t + 0.001f, 1.0f), bx, by);
            dx = bx - ax, dy = by - ay;
        }
        if (std::fabs(dx) + std::fabs(dy) < 1e-6f) dx = x3 - x0, dy = y3 - y0;
        return std::atan2(dy, dx);
    }
};

Curve CurveOf(const SkeletonAttachment& path, const float* world, int k) {
    const int n = path.vertexCount;
    const int v[4] = {3 * k + 1, 3 * k + 2, (3 * k + 3) % n, (3 * k + 4) % n};
    return {world[v[0] * 2], world[v[0] * 2 + 1], world[v[1] * 2], world[v[1] * 2 + 1],
            world[v[2] * 2], world[v[2] * 2 + 1], world[v[3] * 2], world[v[3] * 2 + 1]};
}
} // namespace skeleton_path

namespace skp = skeleton_path;

void SkeletonPose::ApplyPath(const SkeletonPathData& p, const SkeletonPathState& state) {
    const float mixRotate = state.mix[0], mixX = state.mix[1], mixY = state.mix[2];
    if (mixRotate == 0 && mixX == 0 && mixY == 0) return;
    const SkeletonSlot& slot = slots[std::size_t(p.target)];
    const SkeletonAttachment* path = slot.attachment;
    if (!path || path->kind != kAttachmentPath) return;
    pathWorld_.resize(std::size_t(path->vertexCount) * 2);
    VertexWorldVertices(slot, *path, pathWorld_.data());
    const float* world = pathWorld_.data();
    const int curves = path->CurveCount();

    // The length of the path at the end of each stretch: ten measured steps per curve, or one per
    // curve from the data's lengths.
    const int per = path->constantSpeed ? skp::kSteps : 1;
    if (path->constantSpeed) {
        pathSteps_.resize(std::size_t(curves) * skp::kSteps);
        float total = 0;
        for (int k = 0; k < curves; ++k) {
            const skp::Curve c = skp::CurveOf(*path, world, k);
            float px = c.x0, py = c.y0;
            for (int s = 1; s <= skp::kSteps; ++s) {
                float x, y;
                c.At(float(s) / skp::kSteps, x, y);
                total += std::sqrt((x - px) * (x - px) + (y - py) * (y - py));
                pathSteps_[std::size_t(k * skp::kSteps + s - 1)] = total;
                px = x, py = y;
            }
        }
    }
    const std::vector<float>& ends = path->constantSpeed ? pathSteps_ : path->lengths;
    const float total = ends.empty() ? 0 : ends.back();
    if (!(total > 1e-5f) || !std::isfinite(total)) return;

    // The spaces between the places: one place per bone, and for the chain modes one more where
    // the last bone's tip points.
    const bool tangent = p.rotateMode == kPathRotateTangent, stretch = p.rotateMode == kPathRotateChainScale;
    const std::size_t boneCount = p.bones.size(), placeCount = tangent ? boneCount : boneCount + 1;
    pathLengths_.resize(boneCount);
    float summed = 0;
    for (std::size_t i = 0; i < boneCount; ++i) {
        const SkeletonBone& b = bones[std::size_t(p.bones[i])];
        pathLengths_[i] = b.data->length * std::sqrt(b.a * b.a + b.c * b.c);
        summed += pathLengths_[i];
    }
    pathSpaces_.assign(placeCount, 0);
    for (std::size_t i = 0; i + 1 < placeCount; ++i) {
        const SkeletonBone& b = bones[std::size_t(p.bones[i])];
        const float scale = std::sqrt(b.a * b.a + b.c * b.c);
        float space = 0;
        switch (p.spacingMode) {
            case kPathSpacingLength:
                space = (b.data->length + state.spacing) * scale;
                break;
            case kPathSpacingFixed:
                space = state.spacing * scale;
                break;
            case kPathSpacingPercent:
                space = state.spacing * total;
                break;
            default:
                space = summed > 0 ? state.spacing * total * pathLengths_[i] / summed : 0;
                break;
        }
        pathSpaces_[i + 1] = space;
    }

    // The places: x, y and the path's direction there.
    pathPlaces_.resize(placeCount * 3);
    float along = state.position * (p.positionMode == kPathPositionPercent ? total : 1);
    for (std::size_t i = 0; i < placeCount; ++i) {
        along += pathSpaces_[i];
        float* out = &pathPlaces_[i * 3];
        float at = along;
        if (path->closed) {
            at = std::fmod(at, total);
            if (at < 0) at += total;
        } else if (at < 0 || at > total) {
            // Past an end: straight on along the path's direction at that end.
            const bool before = at < 0;
            const skp::Curve c = skp::CurveOf(*path, world, before ? 0 : curves - 1);
            const float dir = c.DirectionAt(before ? 0.0f : 1.0f), past = before ? at : at - total;
            out[0] = (before ? c.x0 : c.x3) + std::cos(dir) * past;
            out[1] = (before ? c.y0 : c.y3) + std::sin(dir) * past;
            out[2] = dir;
            continue;
        }
        // The stretch holding the place, and the curve parameter there.
        const std::size_t s =
            std::min(std::size_t(std::lower_bound(ends.begin(), ends.end(), at) - ends.begin()), ends.size() - 1);
        const float start = s ? ends[s - 1] : 0, span = ends[s] - start;
        const float within = span > 0 ? std::clamp((at - start) / span, 0.0f, 1.0f) : 0;
        const int curve = int(s) / per;
        const float t = (float(int(s) % per) + within) / float(per);
        const skp::Curve c = skp::CurveOf(*path, world, curve);
        c.At(t, out[0], out[1]);
        out[2] = c.DirectionAt(t);
    }
    // A position or spacing too large for floats leaves the bones as they are.
    for (float v : pathPlaces_)
        if (!std::isfinite(v)) return;

    // Move and turn the bones. The offset turns as the target slot's bone turns its own children:
    // the other way round when its transform mirrors.
    const SkeletonBone& slotBone = bones[std::size_t(slot.data->bone)];
    const float offset =
        p.offsetRotation * (slotBone.a * slotBone.d - slotBone.b * slotBone.c > 0 ? skp::kDegRad : -skp::kDegRad);
    for (std::size_t i = 0; i < boneCount; ++i) {
        SkeletonBone& b = bones[std::size_t(p.bones[i])];
        const float* here = &pathPlaces_[i * 3];
        b.worldX += (here[0] - b.worldX) * mixX;
        b.worldY += (here[1] - b.worldY) * mixY;
        if (mixRotate == 0) continue;
        float direction = here[2];
        if (!tangent) {
            const float* next = here + 3;
            const float dx = next[0] - here[0], dy = next[1] - here[1];
            if (stretch && pathLengths_[i] > 0) {
                const float s = (std::sqrt(dx * dx + dy * dy) / pathLengths_[i] - 1) * mixRotate + 1;
                b.a *= s, b.c *= s;
            }
            direction = dx == 0 && dy == 0 ? next[2] : std::atan2(dy, dx);
        }
        const float r = std::remainder(direction + offset - std::atan2(b.c, b.a), 2 * 3.14159265358979f) * mixRotate;
        const float cs = std::cos(r), sn = std::sin(r), a = b.a, bb = b.b, c = b.c, d = b.d;
        b.a = cs * a - sn * c, b.b = cs * bb - sn * d, b.c = sn * a + cs * c, b.d = sn * bb + cs * d;
    }
    // The local transforms that give the new world ones, once every bone is in place (a bone may
    // be listed before its parent).
    for (std::size_t i = 0; i < boneCount; ++i) {
        UpdateAppliedTransform(p.bones[i]);
        moved_[std::size_t(p.bones[i])] = 1;
    }
}

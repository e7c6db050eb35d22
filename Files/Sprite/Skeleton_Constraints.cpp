// World transforms of skeletons whose bones take only part of their parent's transform (inherit
// modes), or that IK, transform and path constraints move after the pose is made. Plain skeletons take
// the short way of Skeleton_Pose.cpp.
//
// Every bone is first made from its pose; then each constraint, in the data's order, sets the
// world transforms of the bones it moves (keeping the local transform that gives them, the
// "applied" one), and every bone below a moved bone is made again from its applied transform.
// The root's parent is the skeleton's own frame: its scale (y negated when y is down) at its x, y.
#include "Files/Sprite/Skeleton_Runtime.h"

#include <algorithm>
#include <cmath>

namespace skeleton_world {
constexpr float kPi = 3.14159265358979f, kDegRad = kPi / 180, kRadDeg = 180 / kPi;

float CosDeg(float degrees) {
    return std::cos(degrees * kDegRad);
}
float SinDeg(float degrees) {
    return std::sin(degrees * kDegRad);
}
// Takes off one turn at most, so the result lies within -180 to 180 only for input within -540 to
// 540: 340 gives -20, but 800 gives 440.
float Wrap180(float degrees) {
    if (degrees > 180) return degrees - 360;
    if (degrees < -180) return degrees + 360;
    return degrees;
}
float WrapPi(float radians) {
    if (radians > kPi) return radians - 2 * kPi;
    if (radians < -kPi) return radians + 2 * kPi;
    return radians;
}
// A scale of 0 gives 0 instead of infinity, so a skeleton scaled flat doesn't spread infinities
// through the matrices.
float Inverse(float v) {
    return v != 0 ? 1 / v : 0;
}
} // namespace skeleton_world

namespace skw = skeleton_world;

// The frame maps a local point to (a * x + b * y + x origin, c * x + d * y + y origin): a, c is
// the x axis and b, d the y axis. It is read from the parent's world values as they are now, so
// the parent must be up to date.
SkeletonPose::Frame SkeletonPose::ParentFrame(int bone) const {
    const int p = bones[std::size_t(bone)].parent;
    if (p >= 0) {
        const SkeletonBone& q = bones[std::size_t(p)];
        return {q.a, q.b, q.c, q.d, q.worldX, q.worldY};
    }
    return {scaleX, 0, 0, Skeleton_YDown() ? -scaleY : scaleY, x, y};
}

// Records the given values as the applied transform, then makes the world transform from them and
// the parent's frame. The matrix depends on the inherit mode; the position goes through the whole
// parent frame in each mode.
void SkeletonPose::UpdateBone(int i, float lx, float ly, float rotation, float sx, float sy, float shx, float shy) {
    SkeletonBone& b = bones[std::size_t(i)];
    b.applied = true;
    b.ax = lx, b.ay = ly, b.arotation = rotation, b.ascaleX = sx, b.ascaleY = sy, b.ashearX = shx, b.ashearY = shy;
    const Frame p = ParentFrame(i);
    b.worldX = p.a * lx + p.b * ly + p.x;
    b.worldY = p.c * lx + p.d * ly + p.y;
    const float skx = scaleX, sky = Skeleton_YDown() ? -scaleY : scaleY;
    // A root has only the skeleton's frame above it, so its inherit mode is ignored.
    const int inherit = b.parent < 0 ? kInheritNormal : b.data->inherit;
    switch (inherit) {
        case kInheritOnlyTranslation: {
            const float rx = rotation + shx, ry = rotation + 90 + shy;
            b.a = skw::CosDeg(rx) * sx, b.b = skw::CosDeg(ry) * sy, b.c = skw::SinDeg(rx) * sx,
            b.d = skw::SinDeg(ry) * sy;
            break;
        }
        case kInheritNoRotationOrReflection: {
            float pa = p.a, pb = p.b, pc = p.c, pd = p.d, prx;
            // Keeps the parent's x axis and puts a y axis at right angles to it, of length |det| /
            // |x axis|, which drops any reflection; prx then takes the parent's turn out again. A
            // parent turned 90 with scales 2 and 3 has a 0, b -3, c 2, d 0, so s is 6 / 4 = 1.5
            // and prx 90. At skeleton scale 1, an unturned child of scale 1 gets a 3, b 0, c 0, d
            // 2: the parent's scale without its turn.
            float s = pa * pa + pc * pc;
            if (s > 0.0001f) {
                s = std::fabs(pa * pd - pb * pc) / s;
                pa *= skw::Inverse(skx), pc *= skw::Inverse(sky);
                pb = pc * s, pd = pa * s;
                prx = std::atan2(pc, pa) * skw::kRadDeg;
            } else {
                pa = 0, pc = 0;
                prx = 90 - std::atan2(pd, pb) * skw::kRadDeg;
            }
            const float rx = rotation + shx - prx, ry = rotation + shy - prx + 90;
            const float la = skw::CosDeg(rx) * sx, lb = skw::CosDeg(ry) * sy, lc = skw::SinDeg(rx) * sx,
                        ld = skw::SinDeg(ry) * sy;
            b.a = pa * la - pb * lc, b.b = pa * lb - pb * ld, b.c = pc * la + pd * lc, b.d = pc * lb + pd * ld;
            break;
        }
        case kInheritNoScale:
        case kInheritNoScaleOrReflection: {
            const float cs = skw::CosDeg(rotation), sn = skw::SinDeg(rotation);
            // The bone's own x direction as the parent turns it, with the skeleton's scale divided
            // out because the last line of the method puts it back. It is then brought to length
            // 1, which drops the parent's scale.
            float za = (p.a * cs + p.b * sn) * skw::Inverse(skx), zc = (p.c * cs + p.d * sn) * skw::Inverse(sky);
            float s = std::sqrt(za * za + zc * zc);
            if (s > 0.00001f) s = 1 / s;
            za *= s, zc *= s;
            s = std::sqrt(za * za + zc * zc);
            // Turns the second axis over when the parent is mirrored beyond what the skeleton's
            // own scale does. With skeleton scales 1 and -1, a parent with a negative determinant
            // is not mirrored by its bones, so nothing is flipped.
            if (inherit == kInheritNoScale && (p.a * p.d - p.b * p.c < 0) != ((skx < 0) != (sky < 0))) s = -s;
            const float r = skw::kPi / 2 + std::atan2(zc, za);
            const float zb = std::cos(r) * s, zd = std::sin(r) * s;
            // The rotation is already in za and zc, so only shear and scale are left for the local
            // matrix.
            const float la = skw::CosDeg(shx) * sx, lb = skw::CosDeg(90 + shy) * sy, lc = skw::SinDeg(shx) * sx,
                        ld = skw::SinDeg(90 + shy) * sy;
            b.a = za * la + zb * lc, b.b = za * lb + zb * ld, b.c = zc * la + zd * lc, b.d = zc * lb + zd * ld;
            break;
        }
        default: {
            const float rx = rotation + shx, ry = rotation + 90 + shy;
            const float la = skw::CosDeg(rx) * sx, lb = skw::CosDeg(ry) * sy, lc = skw::SinDeg(rx) * sx,
                        ld = skw::SinDeg(ry) * sy;
            b.a = p.a * la + p.b * lc, b.b = p.a * lb + p.b * ld, b.c = p.c * la + p.d * lc, b.d = p.c * lb + p.d * ld;
            // The parent's matrix already holds the skeleton's scale, handed down from the root
            // frame. Going on to the multiplication below would apply it twice.
            return;
        }
    }
    // The modes that drop part of the parent keep the skeleton's own scale.
    b.a *= skx, b.b *= skx, b.c *= sky, b.d *= sky;
}

// Makes the bone again from its applied values if it has them, so what an earlier constraint did
// to it is kept when its parent moves.
void SkeletonPose::UpdateBoneFromItsPose(int i) {
    const SkeletonBone& b = bones[std::size_t(i)];
    if (b.applied)
        UpdateBone(i, b.ax, b.ay, b.arotation, b.ascaleX, b.ascaleY, b.ashearX, b.ashearY);
    else
        UpdateBone(i, b.x, b.y, b.rotation, b.scaleX, b.scaleY, b.shearX, b.shearY);
}

// Goes the opposite way to UpdateBone: multiplies the world transform by the inverse of the
// parent's frame and splits the result into position, rotation, scale and shear.
void SkeletonPose::UpdateAppliedTransform(int i) {
    SkeletonBone& b = bones[std::size_t(i)];
    const Frame p = ParentFrame(i);
    b.applied = true;
    const float det = p.a * p.d - p.b * p.c;
    // A flat parent has no inverse. The applied values become 0 while the world transform stays as
    // it was set.
    if (det == 0 || !std::isfinite(det)) {
        b.ax = b.ay = b.arotation = b.ashearX = b.ashearY = 0, b.ascaleX = b.ascaleY = 0;
        return;
    }
    const float pid = 1 / det, dx = b.worldX - p.x, dy = b.worldY - p.y;
    b.ax = (dx * p.d - dy * p.b) * pid;
    b.ay = (dy * p.a - dx * p.c) * pid;
    const float ia = pid * p.d, id = pid * p.a, ib = pid * p.b, ic = pid * p.c;
    const float ra = ia * b.a - ib * b.c, rb = ia * b.b - ib * b.d, rc = id * b.c - ic * b.a, rd = id * b.d - ic * b.b;
    // Four matrix numbers can give only a rotation, two scales and one shear, so x shear is fixed
    // at 0 and the x axis alone sets the rotation.
    b.ashearX = 0;
    b.ascaleX = std::sqrt(ra * ra + rc * rc);
    // The x scale is a length and never negative, so a mirrored matrix shows as a negative y
    // scale. With ra 0, rb -3, rc 2, rd 0 the scales are 2 and 6 / 2 = 3 and the rotation is 90.
    if (b.ascaleX > 0.0001f) {
        const float d = ra * rd - rb * rc;
        b.ascaleY = d / b.ascaleX;
        b.ashearY = std::atan2(ra * rb + rc * rd, d) * skw::kRadDeg;
        b.arotation = std::atan2(rc, ra) * skw::kRadDeg;
    } else {
        b.ascaleX = 0;
        b.ascaleY = std::sqrt(rb * rb + rd * rd);
        b.ashearY = 0;
        b.arotation = 90 - std::atan2(rd, rb) * skw::kRadDeg;
    }
}

void SkeletonPose::UpdateWorldTransformConstrained() {
    const int n = int(bones.size());
    for (int i = 0; i < n; ++i) {
        // Drops the constraint results of the last update; otherwise the bone would start from
        // them and not from its pose.
        bones[std::size_t(i)].applied = false;
        UpdateBoneFromItsPose(i);
    }
    moved_.assign(std::size_t(n), 0);
    // The order matters: each constraint reads the bones as the ones before it left them.
    for (const auto& [kind, index] : data->constraintOrder) {
        // The marks belong to one constraint. A mark left on a child would keep it from following
        // a parent that is moved now.
        std::fill(moved_.begin(), moved_.end(), 0);
        if (kind == kConstraintIk)
            ApplyIk(data->iks[std::size_t(index)], iks[std::size_t(index)]);
        else if (kind == kConstraintTransform)
            ApplyTransform(data->transforms[std::size_t(index)], transforms[std::size_t(index)]);
        else
            ApplyPath(data->paths[std::size_t(index)], paths[std::size_t(index)]);
        // What hangs from a moved bone follows it (parents come first).
        for (int i = 0; i < n; ++i) {
            const int p = bones[std::size_t(i)].parent;
            // Bones the constraint set itself are passed over. Marking each bone made again
            // carries the move down the chain: if 2 moved, 3 is made again and marked, and then 4
            // follows 3.
            if (!moved_[std::size_t(i)] && p >= 0 && moved_[std::size_t(p)]) {
                UpdateBoneFromItsPose(i);
                moved_[std::size_t(i)] = 1;
            }
        }
    }
}

void SkeletonPose::ApplyIk(const SkeletonIkData& ik, const SkeletonIkState& state) {
    // Nothing is marked as moved, so the bones below are not made again either.
    if (state.mix == 0) return;
    const SkeletonBone& target = bones[std::size_t(ik.target)];
    // Any other count uses the first two bones. The second one's applied position is read in the
    // frame of the first, so it must be its direct child.
    if (ik.bones.size() == 1)
        ApplyIkOne(ik.bones[0], target.worldX, target.worldY, state.compress, state.stretch, ik.uniform, state.mix);
    else
        ApplyIkTwo(ik.bones[0], ik.bones[1], target.worldX, target.worldY, state.bendDirection, state.stretch,
                   state.softness, state.mix);
}

void SkeletonPose::ApplyIkOne(int i, float targetX, float targetY, bool compress, bool stretch, bool uniform,
                              float alpha) {
    SkeletonBone& bone = bones[std::size_t(i)];
    const Frame p = ParentFrame(i);
    const float skx = scaleX, sky = Skeleton_YDown() ? -scaleY : scaleY;
    float pa = p.a, pb = p.b, pc = p.c, pd = p.d;
    // Starts at minus the bone's present angle; adding the target's direction leaves the turn
    // still needed. A bone at 30 with its target at 90 needs 60, and a mix of 0.5 brings it to 60.
    float rotationIK = -bone.ashearX - bone.arotation, tx = 0, ty = 0;
    const int inherit = bone.parent < 0 ? kInheritNormal : bone.data->inherit;
    // The parent's matrix has no part in this bone's rotation, so the direction is taken in world
    // axes.
    if (inherit == kInheritOnlyTranslation) {
        tx = targetX - bone.worldX, ty = targetY - bone.worldY;
    } else {
        if (inherit == kInheritNoRotationOrReflection) {
            // Builds the same right-angled y axis as UpdateBone does for this mode, and adds the
            // parent's turn that UpdateBone will take off.
            const float s = std::fabs(pa * pd - pb * pc) / std::max(pa * pa + pc * pc, 0.0001f);
            const float sa = pa * skw::Inverse(skx), sc = pc * skw::Inverse(sky);
            pb = -sc * s * skx, pd = sa * s * sky;
            rotationIK += std::atan2(sc, sa) * skw::kRadDeg;
        }
        const float x = targetX - p.x, y = targetY - p.y, d = pa * pd - pb * pc;
        // If the parent is flat, tx and ty stay 0 and the direction counts as 0 degrees.
        if (d != 0) tx = (x * pd - y * pb) / d - bone.ax, ty = (y * pa - x * pc) / d - bone.ay;
    }
    rotationIK += std::atan2(ty, tx) * skw::kRadDeg;
    // With a negative x scale the bone points backwards along its axis, so it needs another half
    // turn.
    if (bone.ascaleX < 0) rotationIK += 180;
    rotationIK = skw::Wrap180(rotationIK);
    float sx = bone.ascaleX, sy = bone.ascaleY;
    if (compress || stretch) {
        // These modes drop the parent's scale, so the bone's length is compared with the distance
        // in world units.
        if (inherit == kInheritNoScale || inherit == kInheritNoScaleOrReflection)
            tx = targetX - bone.worldX, ty = targetY - bone.worldY;
        const float b = bone.data->length * sx, dd = std::sqrt(tx * tx + ty * ty);
        if (((compress && dd < b) || (stretch && dd > b)) && b > 0.0001f) {
            // A bone of length 100 with its target 150 away has a ratio of 1.5; with stretch on, a
            // mix of 0.5 gives a factor of 1.25.
            const float s = (dd / b - 1) * alpha + 1;
            sx *= s;
            if (uniform) sy *= s;
        }
    }
    UpdateBone(i, bone.ax, bone.ay, bone.arotation + rotationIK * alpha, sx, sy, bone.ashearX, bone.ashearY);
    moved_[std::size_t(i)] = 1;
}

void SkeletonPose::ApplyIkTwo(int pi, int ci, float targetX, float targetY, int bendDir, bool stretch, float softness,
                              float alpha) {
    SkeletonBone& parent = bones[std::size_t(pi)];
    SkeletonBone& child = bones[std::size_t(ci)];
    const float px = parent.ax, py = parent.ay;
    float psx = parent.ascaleX, psy = parent.ascaleY, sx = psx, csx = child.ascaleX;
    float os1 = 0, os2 = 0, s2 = 1;
    // The angles are solved with positive scales. os1, os2 and s2 keep the half turns and the
    // mirrored sense, which are put back when the angles are turned into rotations.
    if (psx < 0) psx = -psx, os1 = 180, s2 = -1;
    if (psy < 0) psy = -psy, s2 = -s2;
    if (csx < 0) csx = -csx, os2 = 180;
    float cx = child.ax, cy, cwx, cwy;
    const bool uniform = std::fabs(psx - psy) <= 0.0001f;
    // With unequal parent scales the child is placed on the parent's x axis, and the last
    // UpdateBone writes that y of 0 to its applied transform.
    if (!uniform) {
        cy = 0;
        cwx = parent.a * cx + parent.worldX, cwy = parent.c * cx + parent.worldY;
    } else {
        cy = child.ay;
        cwx = parent.a * cx + parent.b * cy + parent.worldX, cwy = parent.c * cx + parent.d * cy + parent.worldY;
    }
    const Frame pp = ParentFrame(pi);
    const float det = pp.a * pp.d - pp.b * pp.c;
    if (det == 0 || !std::isfinite(det)) return;
    const float id = 1 / det;
    float x = cwx - pp.x, y = cwy - pp.y;
    // All lengths and angles from here on are in the space of the first bone's parent, measured
    // from the first bone's origin; l1 is the distance to the child's origin.
    const float dx = (x * pp.d - y * pp.b) * id - px, dy = (y * pp.a - x * pp.c) * id - py;
    const float l1 = std::sqrt(dx * dx + dy * dy);
    float l2 = child.data->length * csx, a1, a2;
    if (l1 < 0.0001f) {
        // The child sits on the parent's origin: only the parent can turn.
        ApplyIkOne(pi, targetX, targetY, false, stretch, false, alpha);
        // Comes after the parent, whose new matrix it reads. The child's rotation becomes 0
        // whatever the mix.
        UpdateBone(ci, cx, cy, 0, child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
        moved_[std::size_t(ci)] = 1;
        return;
    }
    x = targetX - pp.x, y = targetY - pp.y;
    float tx = (x * pp.d - y * pp.b) * id - px, ty = (y * pp.a - x * pp.c) * id - py;
    float dd = tx * tx + ty * ty;
    // Pulls the target closer as it nears full reach, so the joint straightens gradually. With
    // both lengths 50, scales 1 and softness 20, a target at 100 gives sd 20, p -0.5 and then (20
    // - 15) / 100 = 0.05, so it counts as 95. Full reach comes only at 120.
    if (softness != 0) {
        softness *= psx * (csx + 1) * 0.5f;
        const float td = std::sqrt(dd), sd = td - l1 - l2 * psx + softness;
        if (sd > 0 && td > 0) {
            float p = std::min(1.0f, sd / (softness * 2)) - 1;
            p = (sd - softness * (1 - p * p)) / td;
            tx -= p * tx, ty -= p * ty;
            dd = tx * tx + ty * ty;
        }
    }
    if (uniform) {
        l2 *= psx;
        // Law of cosines: the cosine of the bend at the child. With both lengths 50 and dd 5000 it
        // is 0, a bend of 90 degrees.
        float cs = (dd - l1 * l1 - l2 * l2) / (2 * l1 * l2);
        // Written as a negation so that NaN, which 0 / 0 gives for a child of length 0, also ends
        // as -1.
        if (!(cs >= -1)) {
            cs = -1;
        } else if (cs > 1) {
            cs = 1;
            // Out of reach, the chain is straight, so scaling the parent's x axis lengthens both
            // parts: reach 100 and distance 150 at full mix give 1.5.
            if (stretch) sx *= (std::sqrt(dd) / (l1 + l2) - 1) * alpha + 1;
        }
        a2 = std::acos(cs) * float(bendDir);
        const float a = l1 + l2 * cs, b = l2 * std::sin(a2);
        // (a, b) is the chain's tip when the parent lies along x, so the parent's angle is the
        // target's direction less the tip's, taken in one atan2.
        a1 = std::atan2(ty * a - tx * b, tx * a + ty * b);
    } else {
        // Unequal scales: the child's reach is an ellipse; the angles come from its meeting with
        // the circle of the target's distance, or from its nearest or farthest point.
        const float a = psx * l2, b = psy * l2, aa = a * a, bb = b * b, ta = std::atan2(ty, tx);
        float c = bb * l1 * l1 + aa * dd - aa * bb;
        // Putting y * y = dd - r * r into the ellipse gives c2 * r * r + c1 * r + c = 0, where r
        // is the tip's distance along the parent's axis.
        const float c1 = -2 * bb * l1, c2 = bb - aa, d = c1 * c1 - 4 * c2 * c;
        bool solved = false;
        if (d >= 0 && c2 != 0) {
            float q = std::sqrt(d);
            // q takes the sign of c1, so the sum below never subtracts two nearly equal numbers;
            // the other root comes from c / q.
            if (c1 < 0) q = -q;
            q = -(c1 + q) / 2;
            const float r0 = q / c2, r1 = q != 0 ? c / q : r0;
            const float r = std::fabs(r0) < std::fabs(r1) ? r0 : r1;
            if (r * r <= dd) {
                const float yy = std::sqrt(dd - r * r) * float(bendDir);
                a1 = ta - std::atan2(yy, r);
                // Dividing by the two scales turns the point on the ellipse back into the child's
                // own angle.
                a2 = std::atan2(yy / psy, (r - l1) / psx);
                solved = true;
            }
        }
        if (!solved) {
            float minAngle = skw::kPi, minX = l1 - a, minDist = minX * minX, minY = 0;
            float maxAngle = 0, maxX = l1 + a, maxDist = maxX * maxX, maxY = 0;
            // Besides both ends of the x axis, the distance can have an extreme where this cosine
            // lies within -1 to 1. The 2 stands for no such point and fails the range test.
            c = aa != bb ? -a * l1 / (aa - bb) : 2;
            if (c >= -1 && c <= 1) {
                c = std::acos(c);
                const float ex = a * std::cos(c) + l1, ey = b * std::sin(c), e = ex * ex + ey * ey;
                if (e < minDist) minAngle = c, minDist = e, minX = ex, minY = ey;
                if (e > maxDist) maxAngle = c, maxDist = e, maxX = ex, maxY = ey;
            }
            // Out of reach on either side, the chain takes the nearest or the farthest point,
            // whichever squared distance is closer to the target's.
            if (dd <= (minDist + maxDist) / 2) {
                a1 = ta - std::atan2(minY * float(bendDir), minX);
                a2 = minAngle * float(bendDir);
            } else {
                a1 = ta - std::atan2(maxY * float(bendDir), maxX);
                a2 = maxAngle * float(bendDir);
            }
        }
    }
    // The child may sit off the parent's x axis. The parent turns less by that angle and the child
    // makes up for it.
    const float os = std::atan2(cy, cx) * s2;
    float rotation = parent.arotation;
    a1 = skw::Wrap180((a1 - os) * skw::kRadDeg + os1 - rotation);
    // The parent goes first because the child is made from its new matrix. Its shear is set to 0,
    // as the solution assumes none.
    UpdateBone(pi, px, py, rotation + a1 * alpha, sx, parent.ascaleY, 0, 0);
    rotation = child.arotation;
    a2 = skw::Wrap180(((a2 + os) * skw::kRadDeg - child.ashearX) * s2 + os2 - rotation);
    UpdateBone(ci, cx, cy, rotation + a2 * alpha, child.ascaleX, child.ascaleY, child.ashearX, child.ashearY);
    moved_[std::size_t(pi)] = moved_[std::size_t(ci)] = 1;
}

void SkeletonPose::ApplyTransform(const SkeletonTransformData& t, const SkeletonTransformState& state) {
    // The mixes the animations left.
    const float mixRotate = state.mix[0], mixX = state.mix[1], mixY = state.mix[2], mixScaleX = state.mix[3],
                mixScaleY = state.mix[4], mixShearY = state.mix[5];
    const SkeletonBone& target = bones[std::size_t(t.target)];
    // The local way changes applied values and lets UpdateBone make the matrix; the world way
    // below changes the matrix and works out the applied values afterwards.
    if (t.local) {
        for (int i : t.bones) {
            const SkeletonBone& b = bones[std::size_t(i)];
            float rotation = b.arotation, x = b.ax, y = b.ay, sx = b.ascaleX, sy = b.ascaleY, shy = b.ashearY;
            if (t.relative) {
                rotation += (target.arotation + t.offsetRotation) * mixRotate;
                x += (target.ax + t.offsetX) * mixX, y += (target.ay + t.offsetY) * mixY;
                // Taking 1 off makes an unscaled target neutral: a target scale of 1.5 with no
                // offset and a mix of 0.5 multiplies by 1.25.
                sx *= (target.ascaleX - 1 + t.offsetScaleX) * mixScaleX + 1;
                sy *= (target.ascaleY - 1 + t.offsetScaleY) * mixScaleY + 1;
                shy += (target.ashearY + t.offsetShearY) * mixShearY;
            } else {
                // Wrapping makes the bone turn the short way: from -170 to 170 the difference 340
                // becomes -20, so a mix of 0.5 gives -180.
                rotation += skw::Wrap180(target.arotation - rotation + t.offsetRotation) * mixRotate;
                x += (target.ax - x + t.offsetX) * mixX, y += (target.ay - y + t.offsetY) * mixY;
                sx += (target.ascaleX - sx + t.offsetScaleX) * mixScaleX;
                sy += (target.ascaleY - sy + t.offsetScaleY) * mixScaleY;
                shy += skw::Wrap180(target.ashearY - shy + t.offsetShearY) * mixShearY;
            }
            UpdateBone(i, x, y, rotation, sx, sy, b.ashearX, shy);
            moved_[std::size_t(i)] = 1;
        }
        return;
    }
    const float ta = target.a, tb = target.b, tc = target.c, td = target.d;
    // A reflected target turns the offsets the other way.
    const float degRad = ta * td - tb * tc > 0 ? skw::kDegRad : -skw::kDegRad;
    const float offsetRotation = t.offsetRotation * degRad, offsetShearY = t.offsetShearY * degRad;
    for (int i : t.bones) {
        SkeletonBone& b = bones[std::size_t(i)];
        if (mixRotate != 0) {
            const float a = b.a, bb = b.b, c = b.c, d = b.d;
            float r = std::atan2(tc, ta) + offsetRotation;
            if (!t.relative) r -= std::atan2(c, a);
            r = skw::WrapPi(r) * mixRotate;
            const float cs = std::cos(r), sn = std::sin(r);
            // Both axes turn by the same angle, so their lengths and the shear between them stay
            // as they were.
            b.a = cs * a - sn * c, b.b = cs * bb - sn * d, b.c = sn * a + cs * c, b.d = sn * bb + cs * d;
        }
        if (mixX != 0 || mixY != 0) {
            // The offset lies in the target's axes, so it turns and scales with the target.
            const float wx = ta * t.offsetX + tb * t.offsetY + target.worldX;
            const float wy = tc * t.offsetX + td * t.offsetY + target.worldY;
            if (t.relative)
                b.worldX += wx * mixX, b.worldY += wy * mixY;
            else
                b.worldX += (wx - b.worldX) * mixX, b.worldY += (wy - b.worldY) * mixY;
        }
        if (mixScaleX != 0) {
            float s = std::sqrt(b.a * b.a + b.c * b.c);
            const float want = std::sqrt(ta * ta + tc * tc);
            if (t.relative)
                s = (want - 1 + t.offsetScaleX) * mixScaleX + 1;
            else if (s != 0)
                s = (s + (want - s + t.offsetScaleX) * mixScaleX) / s;
            b.a *= s, b.c *= s;
        }
        if (mixScaleY != 0) {
            float s = std::sqrt(b.b * b.b + b.d * b.d);
            const float want = std::sqrt(tb * tb + td * td);
            if (t.relative)
                s = (want - 1 + t.offsetScaleY) * mixScaleY + 1;
            else if (s != 0)
                s = (s + (want - s + t.offsetScaleY) * mixScaleY) / s;
            b.b *= s, b.d *= s;
        }
        // Only the y axis turns, at its old length. The angle from x axis to y axis is taken from
        // the target; the relative way subtracts a right angle first, so an unsheared target adds
        // only the offset.
        if (mixShearY > 0) {
            const float bb = b.b, d = b.d, by = std::atan2(d, bb);
            float r = std::atan2(td, tb) - std::atan2(tc, ta);
            if (t.relative) {
                r = by + (skw::WrapPi(r) - skw::kPi / 2 + offsetShearY) * mixShearY;
            } else {
                r = skw::WrapPi(r - (by - std::atan2(b.c, b.a)));
                r = by + (r + offsetShearY) * mixShearY;
            }
            const float s = std::sqrt(bb * bb + d * d);
            b.b = std::cos(r) * s, b.d = std::sin(r) * s;
        }
        // The world values were changed directly, so the applied ones are worked out again; later
        // constraints and UpdateBoneFromItsPose start from them.
        UpdateAppliedTransform(i);
        moved_[std::size_t(i)] = 1;
    }
}

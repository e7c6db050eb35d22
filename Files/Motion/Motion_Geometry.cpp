#include "Files/Motion/Motion_Geometry.h"

#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Code/Error.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance_Sprites.h"
#include "Files/Object/RTree.h"
#include "Files/Option/Options.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;

struct Interval {
    float lo, hi;
};

bool Axis(float ax, float ay, float bx, float by, float& nx, float& ny) {
    const float dx = bx - ax, dy = by - ay;
    const float len = std::sqrt(dx * dx + dy * dy);
    if (!(len > 0)) return false; // a degenerate edge gives no axis
    nx = -dy / len;
    ny = dx / len;
    return true;
}

Interval Project(const float* xs, const float* ys, int n, float nx, float ny) {
    Interval r{xs[0] * nx + ys[0] * ny, xs[0] * nx + ys[0] * ny};
    for (int k = 1; k < n; ++k) {
        const float p = xs[k] * nx + ys[k] * ny;
        r.lo = std::min(r.lo, p);
        r.hi = std::max(r.hi, p);
    }
    return r;
}

bool Separated(Interval a, Interval b) {
    return a.hi < b.lo || b.hi < a.lo;
}

// False when an axis of the box's edges P0P1 and P1P2 separates it from the points.
bool BoxAxesOverlap(const OrientedBox& box, const float* xs, const float* ys, int n) {
    for (int e = 0; e < 2; ++e) {
        float nx, ny;
        if (!Axis(box.x[e], box.y[e], box.x[e + 1], box.y[e + 1], nx, ny)) continue;
        if (Separated(Project(box.x, box.y, 4, nx, ny), Project(xs, ys, n, nx, ny))) return false;
    }
    return true;
}

OrientedBox RectangleBox(float x1, float y1, float x2, float y2) {
    const float l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    OrientedBox box;
    box.x[0] = l, box.y[0] = t;
    box.x[1] = r, box.y[1] = t;
    box.x[2] = r, box.y[2] = b;
    box.x[3] = l, box.y[3] = b;
    return box;
}
} // namespace

float Motion_Snap(float v) {
    const float r = std::round(v);
    return std::fabs(v - r) < 0.0001f ? r : v;
}

bool OrientedBox::OverlapsBox(const OrientedBox& other) const {
    return BoxAxesOverlap(*this, other.x, other.y, 4) && BoxAxesOverlap(other, x, y, 4);
}

bool OrientedBox::ContainsPoint(float px, float py) const {
    return BoxAxesOverlap(*this, &px, &py, 1);
}

bool OrientedBox::OverlapsLine(float x1, float y1, float x2, float y2) const {
    const float xs[2] = {x1, x2}, ys[2] = {y1, y2};
    if (!BoxAxesOverlap(*this, xs, ys, 2)) return false;
    float nx, ny;
    if (!Axis(x1, y1, x2, y2, nx, ny)) return true;
    return !Separated(Project(x, y, 4, nx, ny), Project(xs, ys, 2, nx, ny));
}

bool OrientedBox::OverlapsEllipse(float cx, float cy, float rx, float ry) {
    if (rx == 0) return false;
    const float k = std::fabs(ry / rx), r = std::fabs(ry);
    for (float& v : x) v *= k;
    cx *= k;
    for (int e = 0; e < 2; ++e) {
        float nx, ny;
        if (!Axis(x[e], y[e], x[e + 1], y[e + 1], nx, ny)) continue;
        const float p = cx * nx + cy * ny;
        if (Separated(Project(x, y, 4, nx, ny), Interval{p - r, p + r})) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CInstance motion

void CInstance::UpdateSpeedAndDirection() {
    const float h = hspeed, v = vspeed;
    if (h != 0 || std::isnan(h)) {
        const float a = std::atan2(v, h) * 180.0f / kPi;
        direction = a <= 0 ? -a : 360.0f - a;
    } else if (v > 0) {
        direction = 270;
    } else if (v < 0) {
        direction = 90;
    }
    direction = std::fmod(Motion_Snap(direction), 360.0f);
    speed = Motion_Snap(std::sqrt(h * h + v * v));
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::UpdateHVSpeed() {
    const float rad = direction * kPi / 180.0f;
    hspeed = Motion_Snap(speed * std::cos(rad));
    vspeed = Motion_Snap(-speed * std::sin(rad));
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetPosition(float newX, float newY) {
    // An unmoved instance keeps its box and its place in the queues.
    if (!HasSpriteSkeleton() && newX == x && newY == y) return;
    m_instanceFlags |= kInstanceBBoxDirty;
    x = newX;
    y = newY;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetDirection(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    direction = d;
    UpdateHVSpeed();
}

void CInstance::SetSpeed(float newSpeed) {
    if (newSpeed == speed) return;
    speed = newSpeed;
    UpdateHVSpeed();
}

void CInstance::SetHSpeed(float h) {
    if (h == hspeed) return;
    hspeed = h;
    UpdateSpeedAndDirection();
}

void CInstance::SetVSpeed(float v) {
    if (v == vspeed) return;
    vspeed = v;
    UpdateSpeedAndDirection();
}

void CInstance::UpdateScaleFlags() {
    if (image_xscale == 1 && image_yscale == 1 && image_angle == 0 && image_blend == 0xFFFFFF && image_alpha == 1)
        m_instanceFlags |= kInstanceUntransformed;
    else
        m_instanceFlags &= ~kInstanceUntransformed;
}

void CInstance::SetImageAngle(float degrees) {
    if (degrees == image_angle) return;
    if (std::isnan(degrees)) Error_Report("Attempting to set image angle to NaN");
    image_angle = degrees;
    UpdateScaleFlags();
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetImageXScale(float scale) {
    if (scale == image_xscale) return;
    image_xscale = scale;
    UpdateScaleFlags();
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetImageYScale(float scale) {
    if (scale == image_yscale) return;
    image_yscale = scale;
    UpdateScaleFlags();
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetMaskIndex(std::int32_t sprite) {
    if (sprite == mask_index) return;
    m_instanceFlags |= kInstanceBBoxDirty;
    mask_index = sprite;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetSpriteIndex(std::int32_t sprite) {
    if (sprite == sprite_index) return;
    if ((sprite < 0) != (sprite_index < 0)) ++g_InstanceDrawGeneration;
    DropSkeletonAnimation();
    m_frameCountCache = -1;
    sprite_index = sprite;
    SpriteCollisionBounds bounds;
    const int frames =
        (sprite >= 0 && g_InstanceSprites.bounds(sprite, &bounds)) ? g_InstanceSprites.frameCount(sprite) : 0;
    // An image index past the new sprite's frames starts it over; a sprite whose frames its
    // sequence times starts at the first key of the sequence's frames.
    if (static_cast<int>(image_index) >= frames) {
        if (CSequence* sequence = Sprite_GetFrameSequence(sprite)) {
            CSequenceBaseTrack* track = Sequence_SpriteFramesTrack(sequence);
            if (Track_GetKeyCount(track) > 0) m_sequenceHead = Track_GetRootKeyframeStore(track).front().start;
        }
        image_index = 0;
    }
    m_instanceFlags |= kInstanceBBoxDirty;
    m_pendingFrameDelta = 0;
    Instance_MarkBBoxDirty(this);
}

void CInstance::ApplyFriction() {
    // 1. Friction slows the speed towards 0 and never past it
    if (friction != 0) {
        const float s = speed > 0 ? speed - friction : speed + friction;
        if ((speed > 0 && s < 0) || (speed < 0 && s > 0)) {
            speed = 0;
            UpdateHVSpeed();
        } else if (speed != 0 && s != speed) {
            speed = s;
            UpdateHVSpeed();
        }
    }
    // 2. Gravity pulls the per-axis speeds along its direction
    if (gravity != 0) {
        const float g = gravity_direction * kPi / 180.0f;
        hspeed += std::cos(g) * gravity;
        vspeed -= std::sin(g) * gravity;
        UpdateSpeedAndDirection();
    }
}

void CInstance::MotionAdd(float degrees, float length) {
    const float a = degrees * kPi / 180.0f;
    hspeed += std::cos(a) * length;
    vspeed -= std::sin(a) * length;
    UpdateSpeedAndDirection();
}

// ---------------------------------------------------------------------------------------------
// CInstance collision geometry

namespace {
bool Instance_Compat() {
    return g_Options.collisionCompatibility;
}

// The mask sprite's bounds, when it exists and has frames (else the instance collides with nothing).
bool Instance_Mask(const CInstance* i, SpriteCollisionBounds* b, int* kind) {
    const int sprite = i->MaskSprite();
    if (sprite < 0 || !g_InstanceSprites.bounds(sprite, b) || g_InstanceSprites.frameCount(sprite) < 1) return false;
    *kind = g_InstanceSprites.collisionKind(sprite);
    return true;
}

SpriteMaskPlacement Instance_Placement(const CInstance* i, bool roundPosition) {
    SpriteMaskPlacement m;
    m.sprite = i->MaskSprite();
    m.frame = static_cast<int>(i->image_index);
    m.left = i->bbox_left, m.top = i->bbox_top, m.right = i->bbox_right, m.bottom = i->bbox_bottom;
    m.x = roundPosition ? std::nearbyint(i->x) : i->x;
    m.y = roundPosition ? std::nearbyint(i->y) : i->y;
    m.xscale = i->image_xscale, m.yscale = i->image_yscale, m.angle = i->image_angle;
    return m;
}

// An overlap must reach across a pixel boundary: the half-open pixel rounding of both edges.
bool Instance_SamePixel(float lo, float hi, float loBias) {
    return std::floor(lo + loBias) == std::floor(hi + 0.5f);
}

OrientedBox QuadBox(float x1, float y1, float x2, float y2) {
    return RectangleBox(x1, y1, x2, y2);
}

// Only an instance with a mask or a sprite skeleton can collide by skeleton bounds; the box
// computation makes the sprite's skeleton state when its bounds shape the box.
bool Instance_MaySkeleton(const CInstance* i) {
    return i->mask_index >= 0 || i->m_pSkeletonAnimation;
}

// The collision skeleton of the precise stages, or none.
CSkeletonInstance* Instance_Skeleton(CInstance* i) {
    return Instance_MaySkeleton(i) ? i->GetCollisionSkeleton() : nullptr;
}

SkeletonPoseArgs Instance_SkeletonPose(CInstance* i, bool roundPosition) {
    SkeletonPoseArgs p;
    p.frame = i->GetSkeletonFrame(true);
    p.x = roundPosition ? std::nearbyint(i->x) : i->x;
    p.y = roundPosition ? std::nearbyint(i->y) : i->y;
    p.xscale = i->image_xscale, p.yscale = i->image_yscale, p.angle = i->image_angle;
    return p;
}

// The end of every box computation: a bad edge is reported and keeps the index entry where it
// was; otherwise the index follows the box when asked.
void Instance_FinishBox(CInstance* i, const float old[4], bool updateIndex) {
    i->m_instanceFlags &= ~kInstanceBBoxDirty;
    const float l = i->bbox_left, t = i->bbox_top, r = i->bbox_right, bt = i->bbox_bottom;
    if (!std::isfinite(l) || !std::isfinite(t) || !std::isfinite(r) || !std::isfinite(bt)) {
        if (i->m_pObject)
            Error_Report(
                "Attempting to set Instance id %d with Object Index %d (%s) with invalid bound top %f bottom %f "
                "left %f right %f\n",
                i->id, i->m_objectIndex, i->m_pObject->name ? i->m_pObject->name : "", t, bt, l, r);
        else
            Error_Report("Attempting to set Instance id %d with Object Index %d with invalid bound top %f bottom %f "
                         "left %f right %f\n",
                         i->id, i->m_objectIndex, t, bt, l, r);
        return;
    }
    if (updateIndex) RTree_UpdateInstance(i, old);
}
} // namespace

bool CInstance::HasCollisionShape() const {
    SpriteCollisionBounds b;
    int kind;
    return Instance_Mask(this, &b, &kind);
}

void CInstance::GetOrientedBox(OrientedBox& out) const {
    SpriteCollisionBounds b;
    const int sprite = MaskSprite();
    if (sprite < 0 || !g_InstanceSprites.bounds(sprite, &b)) {
        // Neither mask nor sprite: a box of no extent at the position.
        for (int k = 0; k < 4; ++k) out.x[k] = x, out.y[k] = y;
        return;
    }
    float left, right, top, bottom;
    if (const CSprite* data = Sprite_Data(sprite); data && data->NineSliceEnabled()) {
        // A nine-slice sprite's box stretches with its centre cells, not with the whole sprite.
        const SpriteRect r = data->TransformedBBox(image_xscale, image_yscale);
        left = r.left, right = r.right, top = r.top, bottom = r.bottom;
    } else {
        left = (std::min(b.left, b.right) - b.originX) * image_xscale;
        right = (std::max(b.left, b.right) - b.originX + 1) * image_xscale;
        top = (std::min(b.top, b.bottom) - b.originY) * image_yscale;
        bottom = (std::max(b.top, b.bottom) - b.originY + 1) * image_yscale;
    }
    const float theta = -image_angle * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    out.x[0] = x + c * left - s * top, out.y[0] = y + c * top + s * left;
    out.x[1] = x + c * right - s * top, out.y[1] = y + c * top + s * right;
    out.x[2] = x + c * right - s * bottom, out.y[2] = y + c * bottom + s * right;
    out.x[3] = x + c * left - s * bottom, out.y[3] = y + c * bottom + s * left;
}

void CInstance::ComputeBoundingBox(bool updateIndex) {
    ProfilerScope timed(kProfileSection, 2);
    const float old[4] = {bbox_left, bbox_top, bbox_right, bbox_bottom};
    // 2-4. A collision skeleton's bounds; a pose without bounds leaves the index alone
    bool found = false;
    if (SkeletonBoundingBox(&found)) {
        if (found)
            Instance_FinishBox(this, old, updateIndex);
        else
            m_instanceFlags &= ~kInstanceBBoxDirty;
        return;
    }
    const int sprite = MaskSprite();
    SpriteCollisionBounds b;
    // 5. No mask sprite: the box is the position and stays out of index updates
    if (sprite < 0 || !g_InstanceSprites.bounds(sprite, &b)) {
        bbox_left = bbox_right = x;
        bbox_top = bbox_bottom = y;
        m_instanceFlags &= ~(kInstancePreciseMask | kInstanceBBoxDirty);
        return;
    }
    const bool compat = Instance_Compat();
    // A nine-slice sprite's box stretches with its centre cells, not with the whole sprite.
    const CSprite* data = Sprite_Data(sprite);
    const bool nineSlice = data && data->NineSliceEnabled();
    const SpriteRect slices = nineSlice ? data->TransformedBBox(image_xscale, image_yscale) : SpriteRect{};
    float l, t, r, bt;
    if (image_angle == 0 && nineSlice) {
        // 6. Unrotated nine-slice: its transformed box at the position, as it is
        l = x + slices.left, t = y + slices.top, r = x + slices.right, bt = y + slices.bottom;
    } else if (image_angle == 0) {
        // 6. Unrotated: the scaled box, flipped back into order by a negative scale
        l = (b.left - b.originX) * image_xscale + x;
        r = l + (b.right - b.left + 1) * image_xscale;
        if (compat) l = std::nearbyint(l), r = std::nearbyint(r);
        if (l > r) std::swap(l, r);
        t = (b.top - b.originY) * image_yscale + y;
        bt = t + (b.bottom - b.top + 1) * image_yscale;
        if (compat) t = std::nearbyint(t), bt = std::nearbyint(bt);
        if (t > bt) std::swap(t, bt);
        if (compat) r -= 1, bt -= 1;
    } else {
        // 7. Rotated: the axis-aligned cover of the turned local box
        float lx0 = (std::min(b.left, b.right) - b.originX) * image_xscale;
        float lx1 = (std::max(b.left, b.right) - b.originX + 1) * image_xscale;
        float ly0 = (std::min(b.top, b.bottom) - b.originY) * image_yscale;
        float ly1 = (std::max(b.top, b.bottom) - b.originY + 1) * image_yscale;
        if (nineSlice) {
            lx0 = slices.left, lx1 = slices.right + (compat ? 1 : 0);
            ly0 = slices.top, ly1 = slices.bottom + (compat ? 1 : 0);
        }
        const float theta = image_angle * kPi / 180.0f;
        const float c = std::cos(theta), s = std::sin(theta);
        l = x + std::min(c * lx0, c * lx1) + std::min(s * ly0, s * ly1);
        r = x + std::max(c * lx0, c * lx1) + std::max(s * ly0, s * ly1);
        t = y + std::min(c * ly0, c * ly1) - std::max(s * lx0, s * lx1);
        bt = y + std::max(c * ly0, c * ly1) - std::min(s * lx0, s * lx1);
        if (compat) {
            l = std::nearbyint(l), t = std::nearbyint(t);
            r = std::nearbyint(r) - 1, bt = std::nearbyint(bt) - 1;
        }
    }
    bbox_left = l, bbox_top = t, bbox_right = r, bbox_bottom = bt;
    // 8. The precise flag follows the mask kind
    if (g_InstanceSprites.collisionKind(sprite) == 1)
        m_instanceFlags |= kInstancePreciseMask;
    else
        m_instanceFlags &= ~kInstancePreciseMask;
    // 9. The index follows
    Instance_FinishBox(this, old, updateIndex);
}

void CInstance::EnsureBBox() {
    if (m_instanceFlags & kInstanceBBoxDirty) {
        ComputeBoundingBox(true);
        return;
    }
    // A clean box still moves with a skeleton's new pose.
    if (Instance_MaySkeleton(this)) UpdateCollisionBounds(true);
}

bool CInstance::CollidePoint(float px, float py, bool precise) {
    // 1. The box, then the flags
    EnsureBBox();
    const float e = Instance_Compat() ? 1.0f : 0.0f;
    if (px >= bbox_right + e || px < bbox_left || py >= bbox_bottom + e || py < bbox_top) return false;
    if (m_instanceFlags & kInstanceDestroyedOrPending) return false;
    // 2. A mask with frames; a rotated rectangle must hold the point
    SpriteCollisionBounds b;
    int kind;
    if (!Instance_Mask(this, &b, &kind)) return false;
    if (kind == 2) {
        OrientedBox box;
        GetOrientedBox(box);
        if (!box.ContainsPoint(px, py)) return false;
    }
    // 3. The skeleton's polygons or the per-pixel stage when asked
    if (!precise) return true;
    if (CSkeletonInstance* s = Instance_Skeleton(this))
        return s->CollidePoint(Instance_SkeletonPose(this, false), px, py);
    if (kind != 1) return true;
    if (Instance_Compat())
        return g_InstanceSprites.collidePoint(Instance_Placement(this, true), std::nearbyint(px), std::nearbyint(py),
                                              true);
    return g_InstanceSprites.collidePoint(Instance_Placement(this, false), px, py, false);
}

bool CInstance::CollideRectangle(float x1, float y1, float x2, float y2, bool precise) {
    // 1. The box, then the flags
    EnsureBBox();
    const bool compat = Instance_Compat();
    const float e = compat ? 1.0f : 0.0f;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bbox_right + e || bbox_left > maxX || minY >= bbox_bottom + e || bbox_top > maxY) return false;
    if (m_instanceFlags & kInstanceDestroyedOrPending) return false;
    // 2. A mask with frames; a rotated rectangle must meet the query
    SpriteCollisionBounds b;
    int kind;
    if (!Instance_Mask(this, &b, &kind)) return false;
    if (kind == 2) {
        OrientedBox box;
        GetOrientedBox(box);
        if (!box.OverlapsBox(QuadBox(x1, y1, x2, y2))) return false;
    }
    // 3. The per-pixel stage when asked and the mask is precise
    if (precise && (m_instanceFlags & kInstancePreciseMask)) {
        if (compat)
            minX = std::nearbyint(minX), minY = std::nearbyint(minY), maxX = std::nearbyint(maxX),
            maxY = std::nearbyint(maxY);
        if (CSkeletonInstance* s = Instance_Skeleton(this))
            return s->CollideRectangle(Instance_SkeletonPose(this, false), x1, y1, x2, y2);
        return g_InstanceSprites.collideRectangle(Instance_Placement(this, compat), minX, minY, maxX, maxY, compat);
    }
    // 4. Otherwise the overlap must cross a pixel boundary (normal mode)
    if (compat) return true;
    return !(Instance_SamePixel(std::max(minX, bbox_left), std::min(maxX, bbox_right), 0.5f) ||
             Instance_SamePixel(std::max(minY, bbox_top), std::min(maxY, bbox_bottom), 0.5f));
}

bool CInstance::CollideEllipse(float x1, float y1, float x2, float y2, bool precise) {
    // 1. The box, then the flags
    EnsureBBox();
    const bool compat = Instance_Compat();
    const float f = compat ? 1.0f : -0.00001f;
    float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bbox_right + f || bbox_left > maxX || minY >= bbox_bottom + f || bbox_top > maxY) return false;
    if (m_instanceFlags & kInstanceDestroyedOrPending) return false;
    // 2. An ellipse without width or height is its rectangle
    if (std::nearbyint(x1) == std::nearbyint(x2) || std::nearbyint(y1) == std::nearbyint(y2))
        return CollideRectangle(x1, y1, x2, y2, precise);
    // 3. The box against the ellipse: a midpoint inside the box's span, or a corner inside
    if (compat)
        minX = std::nearbyint(minX), minY = std::nearbyint(minY), maxX = std::nearbyint(maxX),
        maxY = std::nearbyint(maxY);
    const float cx = (minX + maxX) / 2, cy = (minY + maxY) / 2, rx = (maxX - minX) / 2, ry = (maxY - minY) / 2;
    const float midX = (x1 + x2) / 2, midY = (y1 + y2) / 2;
    if (!((midX >= bbox_left && midX <= bbox_right) || (midY >= bbox_top && midY <= bbox_bottom))) {
        auto inside = [&](double px, double py) {
            const double dx = (px - cx) / rx, dy = (py - cy) / ry;
            return dx * dx + dy * dy <= 1.0;
        };
        if (!inside(bbox_left, bbox_top) && !inside(bbox_left, bbox_bottom) && !inside(bbox_right, bbox_top) &&
            !inside(bbox_right, bbox_bottom))
            return false;
    }
    // 4. A mask with frames; a rotated rectangle must meet the ellipse
    SpriteCollisionBounds b;
    int kind;
    if (!Instance_Mask(this, &b, &kind)) return false;
    if (kind == 2) {
        OrientedBox box;
        GetOrientedBox(box);
        if (!box.OverlapsEllipse(midX, midY, std::fabs(x1 - x2) / 2, std::fabs(y2 - y1) / 2)) return false;
    }
    // 5. The per-pixel stage on whole pixels
    if (!precise || !(m_instanceFlags & kInstancePreciseMask)) return true;
    if (CSkeletonInstance* s = Instance_Skeleton(this))
        return s->CollideEllipse(Instance_SkeletonPose(this, true), std::nearbyint(minX), std::nearbyint(minY),
                                 std::nearbyint(maxX), std::nearbyint(maxY));
    return g_InstanceSprites.collideEllipse(Instance_Placement(this, true), std::nearbyint(minX), std::nearbyint(minY),
                                            std::nearbyint(maxX), std::nearbyint(maxY));
}

bool CInstance::CollideLine(float x1, float y1, float x2, float y2, bool precise) {
    // 1. The box, then the flags
    EnsureBBox();
    const bool compat = Instance_Compat();
    const float e = compat ? 1.0f : 0.0f;
    const float minX = std::min(x1, x2), maxX = std::max(x1, x2), minY = std::min(y1, y2), maxY = std::max(y1, y2);
    if (minX >= bbox_right + e || bbox_left > maxX || minY >= bbox_bottom + e) return false;
    if (bbox_top > maxY || (m_instanceFlags & kInstanceDestroyedOrPending)) return false;
    // 2. The segment clipped to the box's columns
    if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
    if (bbox_left > x1) {
        y1 += (bbox_left - x1) * (y2 - y1) / (x2 - x1);
        x1 = bbox_left;
    }
    const float limit = compat ? bbox_right + 1 : bbox_right - 0.00001f;
    if (x2 > limit) {
        y2 += (limit - x2) * (y2 - y1) / (x2 - x1);
        x2 = limit;
    }
    // 3. The clipped segment must reach the box's rows
    if (bbox_top > y1 && bbox_top > y2) return false;
    if (compat ? (y1 >= bbox_bottom + 1 && y2 >= bbox_bottom + 1) : (y1 > bbox_bottom && y2 > bbox_bottom))
        return false;
    // 4. A mask with frames; a rotated rectangle must meet the segment
    SpriteCollisionBounds b;
    int kind;
    if (!Instance_Mask(this, &b, &kind)) return false;
    if (kind == 2) {
        OrientedBox box;
        GetOrientedBox(box);
        if (!box.OverlapsLine(x1, y1, x2, y2)) return false;
    }
    // 5. The per-pixel stage
    if (!precise || !(m_instanceFlags & kInstancePreciseMask)) return true;
    if (CSkeletonInstance* s = Instance_Skeleton(this))
        return s->CollideLine(Instance_SkeletonPose(this, false), x1, y1, x2, y2);
    if (compat)
        return g_InstanceSprites.collideLine(Instance_Placement(this, true), std::nearbyint(x1), std::nearbyint(y1),
                                             std::nearbyint(x2), std::nearbyint(y2), true);
    return g_InstanceSprites.collideLine(Instance_Placement(this, false), x1, y1, x2, y2, false);
}

bool CInstance::CollideInstance(CInstance* other, bool refreshBoxes) {
    ProfilerScope timed(kProfileSection, 1);
    CInstance* a = this;
    CInstance* b = other;
    // 1. Never with itself or with what is going
    if (!b || a == b || ((a->m_instanceFlags | b->m_instanceFlags) & kInstanceDestroyedOrPending)) return false;
    // 2. Skeleton bounds decide when either collides by them
    if (Instance_MaySkeleton(a) && a->UsesSkeletonCollision()) return a->CollideSkeletal(b, true);
    if (Instance_MaySkeleton(b) && b->UsesSkeletonCollision()) return b->CollideSkeletal(a, true);
    // 3. Boxes brought up to date when asked
    if (refreshBoxes) {
        b->EnsureBBox();
        a->EnsureBBox();
    }
    // 4. The boxes
    const bool compat = Instance_Compat();
    const float e = compat ? 1.0f : 0.0f;
    if (b->bbox_left >= a->bbox_right + e || a->bbox_left >= b->bbox_right + e || b->bbox_top >= a->bbox_bottom + e ||
        a->bbox_top >= b->bbox_bottom + e)
        return false;
    // 5. Both masks with frames
    SpriteCollisionBounds ba, bb;
    int ka, kb;
    if (!Instance_Mask(a, &ba, &ka) || !Instance_Mask(b, &bb, &kb)) return false;
    // 6. Rotated rectangles, or turned precise masks, must meet as oriented boxes
    if (ka == 2 || kb == 2 || ((ka == 1 || kb == 1) && (a->image_angle != 0 || b->image_angle != 0))) {
        OrientedBox oa, ob;
        a->GetOrientedBox(oa);
        b->GetOrientedBox(ob);
        if (!oa.OverlapsBox(ob)) return false;
    }
    // 7. The per-pixel stage
    if (ka == 1 || kb == 1)
        return g_InstanceSprites.collideSprite(Instance_Placement(a, false), Instance_Placement(b, false), compat);
    // 8. Otherwise the overlap must cross a pixel boundary both ways (normal mode)
    if (compat) return true;
    return !(
        Instance_SamePixel(std::max(a->bbox_left, b->bbox_left), std::min(a->bbox_right, b->bbox_right), 0.49999f) ||
        Instance_SamePixel(std::max(a->bbox_top, b->bbox_top), std::min(a->bbox_bottom, b->bbox_bottom), 0.49999f));
}

float CInstance::GetImageIndex() {
    // A skeleton's frame count follows its animation and the game's speed: when it changes, the
    // index and the skeleton's frame keep their place in the animation.
    if (m_pSkeletonAnimation && HasSpriteSkeleton()) {
        const float n = m_pSkeletonAnimation->GetAnimationFrames(Sprite_Data(sprite_index), 0);
        if (n > 0 && n != m_frameCountCache) {
            if (m_frameCountCache > 0) {
                const float ratio = n / m_frameCountCache;
                image_index *= ratio;
                m_pSkeletonAnimation->frame *= ratio;
            }
            m_frameCountCache = n;
        }
    }
    return image_index;
}

float CInstance::GetImageNumber() {
    // A skeleton sprite counts the frames of its animation on track 0.
    if (HasSpriteSkeleton())
        if (CSkeletonInstance* s = GetSkeletonAnimation()) return s->GetAnimationFrames(Sprite_Data(sprite_index), 0);
    SpriteCollisionBounds bounds;
    if (sprite_index < 0 || !g_InstanceSprites.bounds(sprite_index, &bounds)) return 0;
    return static_cast<float>(g_InstanceSprites.frameCount(sprite_index));
}

// ---------------------------------------------------------------------------------------------
// Object change

void CInstance::ChangeObject(int newObjectIndex) {
    // The instance stays in its old object's lists until the pending pass moves it; the iterator
    // and the counts find it through the changed list meanwhile.
    if (!(m_instanceFlags & kInstanceObjectChanged)) {
        m_pOldObject = m_pObject;
        m_oldObjectIndex = m_objectIndex;
        m_instanceFlags |= kInstanceObjectChanged;
        g_RunObjectUnlinkList.push_back(this);
    }
    m_objectIndex = newObjectIndex;
    m_pObject = Object_Find(newObjectIndex);
    ++g_InstanceDrawGeneration;
    if (!m_pObject) return;
    mask_index = m_pObject->maskIndex;
    if (m_pObject->flags & kObjectSolid)
        m_instanceFlags |= kInstanceBBoxDirty | kInstanceSolid;
    else {
        m_instanceFlags &= ~kInstanceSolid;
        // No longer a participant: out of the spatial index.
        if (!Collision_AllTracked && !(m_pObject->flags & (kObjectCollisionEvents | kObjectCollisionTarget)))
            RTree_RemoveInstance(this);
    }
    m_instanceFlags &= ~(kInstanceVisible | kInstancePersistent);
    if (m_pObject->flags & kObjectVisible) m_instanceFlags |= kInstanceVisible;
    if (m_pObject->flags & kObjectPersistent) m_instanceFlags |= kInstancePersistent;
    SetSpriteIndex(m_pObject->spriteIndex);
    // The body of the old object goes; the new object's, when it has physics, is made in the room.
    Physics_RecreateInstanceBody(this, Run_Room);
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

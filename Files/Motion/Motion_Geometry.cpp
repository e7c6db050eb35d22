#include "Files/Motion/Motion_Geometry.h"

#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Run_Frame.h"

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
    x = newX;
    y = newY;
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

void CInstance::SetDirection(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    direction = d;
    UpdateHVSpeed();
}

void CInstance::SetSpeed(float newSpeed) {
    speed = newSpeed;
    UpdateHVSpeed();
}

void CInstance::SetHSpeed(float h) {
    hspeed = h;
    UpdateSpeedAndDirection();
}

void CInstance::SetVSpeed(float v) {
    vspeed = v;
    UpdateSpeedAndDirection();
}

// ---------------------------------------------------------------------------------------------
// CInstance collision geometry

namespace {
bool Instance_Bounds(const CInstance* i, SpriteCollisionBounds* out) {
    const int sprite = i->mask_index >= 0 ? i->mask_index : i->sprite_index;
    return sprite >= 0 && Sprite_GetCollisionBounds(sprite, out);
}
} // namespace

bool CInstance::HasCollisionShape() const {
    SpriteCollisionBounds b;
    return Instance_Bounds(this, &b);
}

void CInstance::GetOrientedBox(OrientedBox& out) const {
    SpriteCollisionBounds b;
    if (!Instance_Bounds(this, &b)) {
        // Neither mask nor sprite: a box of no extent at the position.
        for (int k = 0; k < 4; ++k) out.x[k] = x, out.y[k] = y;
        return;
    }
    const float left = (std::min(b.left, b.right) - b.originX) * image_xscale;
    const float right = (std::max(b.left, b.right) - b.originX + 1) * image_xscale;
    const float top = (std::min(b.top, b.bottom) - b.originY) * image_yscale;
    const float bottom = (std::max(b.top, b.bottom) - b.originY + 1) * image_yscale;
    const float theta = -image_angle * kPi / 180.0f;
    const float c = std::cos(theta), s = std::sin(theta);
    out.x[0] = x + c * left - s * top, out.y[0] = y + c * top + s * left;
    out.x[1] = x + c * right - s * top, out.y[1] = y + c * top + s * right;
    out.x[2] = x + c * right - s * bottom, out.y[2] = y + c * bottom + s * right;
    out.x[3] = x + c * left - s * bottom, out.y[3] = y + c * bottom + s * left;
}

void CInstance::ComputeBoundingBox() {
    OrientedBox box;
    GetOrientedBox(box);
    bbox_left = *std::min_element(box.x, box.x + 4);
    bbox_right = *std::max_element(box.x, box.x + 4);
    bbox_top = *std::min_element(box.y, box.y + 4);
    bbox_bottom = *std::max_element(box.y, box.y + 4);
    m_instanceFlags &= ~kInstanceBBoxDirty;
}

// Precise masks come with sprites; until then every test is the oriented box's.
bool CInstance::CollidePoint(float px, float py, bool) {
    if (!HasCollisionShape()) return false;
    OrientedBox box;
    GetOrientedBox(box);
    return box.ContainsPoint(px, py);
}

bool CInstance::CollideRectangle(float x1, float y1, float x2, float y2, bool) {
    if (!HasCollisionShape()) return false;
    OrientedBox box;
    GetOrientedBox(box);
    return box.OverlapsBox(RectangleBox(x1, y1, x2, y2));
}

bool CInstance::CollideLine(float x1, float y1, float x2, float y2, bool) {
    if (!HasCollisionShape()) return false;
    OrientedBox box;
    GetOrientedBox(box);
    return box.OverlapsLine(x1, y1, x2, y2);
}

bool CInstance::CollideEllipse(float x1, float y1, float x2, float y2, bool) {
    if (!HasCollisionShape()) return false;
    OrientedBox box;
    GetOrientedBox(box);
    return box.OverlapsEllipse((x1 + x2) / 2, (y1 + y2) / 2, std::fabs(x2 - x1) / 2, std::fabs(y2 - y1) / 2);
}

bool CInstance::CollideInstance(CInstance* other, bool) {
    if (!other || other == this || !HasCollisionShape() || !other->HasCollisionShape()) return false;
    OrientedBox a, b;
    GetOrientedBox(a);
    other->GetOrientedBox(b);
    return a.OverlapsBox(b);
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
    if (!m_pObject) return;
    mask_index = m_pObject->maskIndex;
    if (m_pObject->flags & kObjectSolid)
        m_instanceFlags |= kInstanceBBoxDirty | kInstanceSolid;
    else
        m_instanceFlags &= ~kInstanceSolid; // the spatial trees are not built: nothing to leave
    m_instanceFlags &= ~(kInstanceVisible | kInstancePersistent);
    if (m_pObject->flags & kObjectVisible) m_instanceFlags |= kInstanceVisible;
    if (m_pObject->flags & kObjectPersistent) m_instanceFlags |= kInstancePersistent;
    sprite_index = m_pObject->spriteIndex;
    m_instanceFlags |= kInstanceBBoxDirty;
    Instance_MarkBBoxDirty(this);
}

// ---------------------------------------------------------------------------------------------
// Skeleton collision (least forms until skeleton sprites exist)

bool CInstance::HasSpriteSkeleton() {
    return false;
}

bool CInstance::UsesSkeletonCollision() {
    return false;
}

void* CInstance::GetMaskSkeleton() {
    return nullptr;
}

void* CInstance::GetCollisionSkeleton() {
    return nullptr;
}

int CInstance::GetSkeletonFrame(bool) {
    return static_cast<int>(image_index);
}

void CInstance::UpdateCollisionBounds(bool) {
    if (m_instanceFlags & kInstanceBBoxDirty) ComputeBoundingBox();
}

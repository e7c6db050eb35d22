// The posed skeleton: setup poses, world transforms, attachments' world vertices and the
// bounding polygons of a pose.
#include "Files/Sprite/Skeleton_Runtime.h"

#include <algorithm>
#include <cmath>

namespace {
// One switch for all skeletons. UpdateWorldTransform reads it as it runs, so bones already placed
// keep their orientation until they are posed again.
bool g_yDown = false;
constexpr float kDegRad = 3.14159265358979f / 180;
} // namespace

void Skeleton_SetYDown(bool on) {
    g_yDown = on;
}
bool Skeleton_YDown() {
    return g_yDown;
}

// Only the local pose is reset; a to d and the world position stay as they were until the next
// world update.
void SkeletonBone::SetToSetupPose() {
    x = data->x, y = data->y, rotation = data->rotation;
    scaleX = data->scaleX, scaleY = data->scaleY, shearX = data->shearX, shearY = data->shearY;
}

// The bone's x axis in the world is the column (a, c) and its y axis is (b, d). An unturned,
// unsheared bone in y-up space therefore reads 0 here and 90 from WorldRotationY.
float SkeletonBone::WorldRotationX() const {
    return std::atan2(c, a) / kDegRad;
}
float SkeletonBone::WorldRotationY() const {
    return std::atan2(d, b) / kDegRad;
}
// A length has no sign, so mirroring is lost: a root scaled by -2 reads 2.
float SkeletonBone::WorldScaleX() const {
    return std::sqrt(a * a + c * c);
}
float SkeletonBone::WorldScaleY() const {
    return std::sqrt(b * b + d * d);
}

void SkeletonBone::WorldToLocal(float wx, float wy, float& lx, float& ly) const {
    const float det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) {
        lx = ly = 0; // a bone scaled to nothing has no inverse: its space collapses to its origin
        return;
    }
    // Example: with a = d = 2, b = c = 0 and the origin at (10, 0), the point (14, 6) gives px 4,
    // py 6 and inv 0.25, hence local (2, 3).
    const float px = wx - worldX, py = wy - worldY, inv = 1 / det;
    lx = (px * d - py * b) * inv;
    ly = (py * a - px * c) * inv;
}

// Bones and slots point into the vectors of d, which must outlive the pose and not be resized.
// World transforms are not computed here; UpdateWorldTransform has to run before vertices are
// asked for.
SkeletonPose::SkeletonPose(const SkeletonData* d) : data(d) {
    bones.resize(d->bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
        bones[i].data = &d->bones[i];
        bones[i].parent = d->bones[i].parent;
        bones[i].SetToSetupPose();
    }
    slots.resize(d->slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i].data = &d->slots[i];
    // The skin must be set before SetSlotsToSetupPose, which looks attachments up through it.
    skin = d->DefaultSkin();
    // These sizes match the data's, since the setup and world passes pair state and data by index.
    iks.resize(d->iks.size());
    transforms.resize(d->transforms.size());
    paths.resize(d->paths.size());
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void SkeletonPose::SetBonesToSetupPose() {
    for (SkeletonBone& b : bones) b.SetToSetupPose();
    for (std::size_t i = 0; i < iks.size(); ++i) iks[i].SetToSetup(data->iks[i]);
    for (std::size_t i = 0; i < transforms.size(); ++i) transforms[i].SetToSetup(data->transforms[i]);
    for (std::size_t i = 0; i < paths.size(); ++i) paths[i].SetToSetup(data->paths[i]);
}

void SkeletonPose::SetSlotsToSetupPose() {
    drawOrder.resize(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
        SkeletonSlot& s = slots[i];
        drawOrder[i] = int(i);
        s.colour = s.data->colour;
        s.dark = s.data->hasDark ? s.data->dark : SkeletonColour{0, 0, 0, 1};
        s.attachment = s.data->attachment.empty() ? nullptr : GetAttachment(int(i), s.data->attachment);
        // The offsets themselves stay in deform, but VertexWorldVertices ignores them while
        // deformOf does not name the attachment drawn.
        s.deformOf = nullptr;
    }
}

const SkeletonAttachment* SkeletonPose::GetAttachment(int slot, const std::string& name) const {
    if (skin)
        if (const SkeletonAttachment* a = skin->Find(slot, name)) return a;
    const SkeletonSkinData* def = data->DefaultSkin();
    // When the default skin is the current one it was searched already, and a second look would
    // find nothing new.
    return def && def != skin ? def->Find(slot, name) : nullptr;
}

void SkeletonPose::UpdateWorldTransform() {
    // The loop below knows neither inherit modes nor constraints, so it serves only data marked as
    // plain.
    if (!data->plainBones) {
        UpdateWorldTransformConstrained();
        return;
    }
    // The flip and the skeleton's scale enter at root bones only. Children receive them through
    // the parent's matrix, and flipping again there would undo it.
    const float sx = scaleX, sy = g_yDown ? -scaleY : scaleY;
    // The last bone's transform stays in registers: in a chain the parent is the bone just done,
    // and reading it back from memory would wait on the stores just made.
    float pa = 0, pb = 0, pc = 0, pd = 0, px = 0, py = 0;
    const int count = int(bones.size());
    for (int i = 0; i < count; ++i) {
        SkeletonBone& b = bones[std::size_t(i)];
        const float rx = (b.rotation + b.shearX) * kDegRad;
        const float cx = std::cos(rx), sx0 = std::sin(rx);
        // Without a shear between the axes the y axis is the x axis turned a quarter: no more
        // sines to take (the common case, and the costly part of a pose).
        float cy = -sx0, sy0 = cx;
        // The shears are compared with each other, not with zero: both at 10 turn the two axes
        // alike and keep them square. At rotation 30 without shear, cx is 0.866 and sx0 0.5, so
        // the y axis is (-0.5, 0.866).
        if (b.shearY != b.shearX) {
            const float ry = (b.rotation + 90 + b.shearY) * kDegRad;
            cy = std::cos(ry), sy0 = std::sin(ry);
        }
        const float la = cx * b.scaleX, lb = cy * b.scaleY;
        const float lc = sx0 * b.scaleX, ld = sy0 * b.scaleY;
        if (b.parent < 0) {
            pa = la * sx, pb = lb * sx, pc = lc * sy, pd = ld * sy;
            px = b.x * sx + x, py = b.y * sy + y;
        } else {
            // Parents come first in the data, so the parent's transform is already this pose's.
            if (b.parent != i - 1) {
                const SkeletonBone& p = bones[std::size_t(b.parent)];
                pa = p.a, pb = p.b, pc = p.c, pd = p.d, px = p.worldX, py = p.worldY;
            }
            // The position and all four products need the parent's old values, so they go to
            // temporaries before pa to py are overwritten.
            const float wx = pa * b.x + pb * b.y + px, wy = pc * b.x + pd * b.y + py;
            const float a = pa * la + pb * lc, bb = pa * lb + pb * ld;
            const float c = pc * la + pd * lc, d = pc * lb + pd * ld;
            pa = a, pb = bb, pc = c, pd = d, px = wx, py = wy;
        }
        b.a = pa, b.b = pb, b.c = pc, b.d = pd, b.worldX = px, b.worldY = py;
    }
}

void SkeletonPose::RegionWorldVertices(const SkeletonSlot& slot, const SkeletonAttachment& a, float* out) const {
    const SkeletonBone& b = bones[slot.data->bone];
    for (int i = 0; i < 8; i += 2) {
        const float ox = a.offset[i], oy = a.offset[i + 1];
        out[i] = ox * b.a + oy * b.b + b.worldX;
        out[i + 1] = ox * b.c + oy * b.d + b.worldY;
    }
}

void SkeletonPose::VertexWorldVertices(const SkeletonSlot& slot, const SkeletonAttachment& a, float* out) const {
    // Offsets an animation moves the vertices by: one x, y pair per vertex, or per bone's share
    // of a weighted vertex.
    const float* moved = slot.deformOf == &a ? slot.deform.data() : nullptr;
    if (!a.weighted) {
        const SkeletonBone& b = bones[slot.data->bone];
        for (int i = 0; i < a.vertexCount * 2; i += 2) {
            float vx = a.vertices[i], vy = a.vertices[i + 1];
            if (moved) vx += moved[i], vy += moved[i + 1];
            out[i] = vx * b.a + vy * b.b + b.worldX;
            out[i + 1] = vx * b.c + vy * b.d + b.worldY;
        }
        return;
    }
    std::size_t bi = 0, vi = 0, share = 0;
    for (int v = 0; v < a.vertexCount; ++v) {
        float wx = 0, wy = 0;
        // The bones list holds a count and then that many bone indices per vertex, while vertices
        // holds x, y and weight per share. A vertex on two bones moves bi by 3, vi by 6 and share
        // by 4. Weights are used as given, without normalising.
        const int n = a.bones[bi++];
        for (int k = 0; k < n; ++k, vi += 3, share += 2) {
            const SkeletonBone& b = bones[a.bones[bi++]];
            float vx = a.vertices[vi], vy = a.vertices[vi + 1];
            const float w = a.vertices[vi + 2];
            if (moved) vx += moved[share], vy += moved[share + 1];
            wx += (vx * b.a + vy * b.b + b.worldX) * w;
            wy += (vx * b.c + vy * b.d + b.worldY) * w;
        }
        out[v * 2] = wx, out[v * 2 + 1] = wy;
    }
}

void SkeletonBounds::Update(const SkeletonPose& pose) {
    boxes.clear();
    std::size_t n = 0;
    // Only a skin's bounding boxes make polygons: data without any needs no walk of its slots.
    const std::size_t slots = pose.data->hasBoundingBoxes ? pose.slots.size() : 0;
    for (std::size_t i = 0; i < slots; ++i) {
        const SkeletonSlot& s = pose.slots[i];
        if (!s.attachment || s.attachment->kind != kAttachmentBoundingBox) continue;
        // Polygons from the last update are overwritten in place to reuse their memory; n counts
        // those valid now.
        if (polygons.size() <= n) polygons.emplace_back();
        std::vector<float>& poly = polygons[n++];
        poly.resize(std::size_t(s.attachment->vertexCount) * 2);
        pose.VertexWorldVertices(s, *s.attachment, poly.data());
        boxes.push_back(s.attachment);
    }
    // Dropping the leftovers keeps polygons[k] paired with boxes[k], which both queries rely on.
    polygons.resize(n);
    UpdateBox();
}

void SkeletonBounds::UpdateBox() {
    bool first = true;
    minX = minY = maxX = maxY = 0;
    for (const std::vector<float>& p : polygons)
        for (std::size_t i = 0; i + 1 < p.size(); i += 2) {
            // Starting from the first vertex instead of zero keeps the origin out of the box: (5,
            // 5) and (8, 9) give a minimum of 5, 5.
            if (first) {
                minX = maxX = p[i], minY = maxY = p[i + 1], first = false;
                continue;
            }
            minX = std::min(minX, p[i]), maxX = std::max(maxX, p[i]);
            minY = std::min(minY, p[i + 1]), maxY = std::max(maxY, p[i + 1]);
        }
}

// Polygons are tried in slot order and the first hit wins, even where several overlap.
const SkeletonAttachment* SkeletonBounds::ContainsPoint(float px, float py) const {
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<float>& p = polygons[k];
        const std::size_t n = p.size() / 2;
        bool inside = false;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
            const float xi = p[i * 2], yi = p[i * 2 + 1], xj = p[j * 2], yj = p[j * 2 + 1];
            // Each edge crossed to the right of the point flips the answer. The uneven comparison
            // counts a vertex level with the point once, not twice, and rules out level edges, so
            // the divisor is never zero.
            if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) inside = !inside;
        }
        if (inside) return boxes[k];
    }
    return nullptr;
}

namespace {
// Whether segments (a, b) and (c, d) meet, touching included.
bool SegmentsMeet(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy) {
    auto cross = [](float ox, float oy, float px, float py, float qx, float qy) {
        return (px - ox) * (qy - oy) - (py - oy) * (qx - ox);
    };
    auto within = [](float o, float p, float q) { return std::min(o, p) <= q && q <= std::max(o, p); };
    // The sign tells on which side of a line a point lies, and zero puts it on the line. Opposite
    // signs in both pairs mean a true crossing.
    const float d1 = cross(cx, cy, dx, dy, ax, ay), d2 = cross(cx, cy, dx, dy, bx, by);
    const float d3 = cross(ax, ay, bx, by, cx, cy), d4 = cross(ax, ay, bx, by, dx, dy);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // A zero alone only puts the point on the endless line, hence the range tests. (0, 0)-(4, 0)
    // and (4, 0)-(4, 3) meet through d2.
    return (d1 == 0 && within(cx, dx, ax) && within(cy, dy, ay)) ||
           (d2 == 0 && within(cx, dx, bx) && within(cy, dy, by)) ||
           (d3 == 0 && within(ax, bx, cx) && within(ay, by, cy)) ||
           (d4 == 0 && within(ax, bx, dx) && within(ay, by, dy));
}
} // namespace

// Only edges are tested, the closing one included, so a segment lying wholly inside a polygon
// finds nothing.
const SkeletonAttachment* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const {
    for (std::size_t k = 0; k < polygons.size(); ++k) {
        const std::vector<float>& p = polygons[k];
        const std::size_t n = p.size() / 2;
        for (std::size_t i = 0, j = n - 1; i < n; j = i++)
            if (SegmentsMeet(x1, y1, x2, y2, p[j * 2], p[j * 2 + 1], p[i * 2], p[i * 2 + 1])) return boxes[k];
    }
    return nullptr;
}

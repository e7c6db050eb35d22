// The particle operations of a physics world: the group table and the pending group definition,
// region deletes, flags, readings into buffers, and drawing the particles as sprite frames.
#include "Files/Physics/PhysicsWorld_Particles.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/RValue.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>

namespace {
// Unpacks a colour with red in the low byte, then green, then blue; bits above the third byte are
// ignored. 0x0000FF is pure red, and alpha 0.5 gives 127, since 127.5 loses its fraction.
PhysicsParticleColour Colour(std::uint32_t colour, float alpha) {
    PhysicsParticleColour c;
    c.r = colour & 255;
    c.g = (colour >> 8) & 255;
    c.b = (colour >> 16) & 255;
    // The low byte of alpha x 255 truncated toward zero.
    const double a = std::trunc(static_cast<double>(alpha) * 255.0);
    // An alpha that is not finite, or too large for the range test, gives 0. Others are not
    // clamped but wrap to their low byte: alpha 2 is 510, stored as 254, and alpha -1 is -255,
    // stored as 1.
    c.a = std::isfinite(a) && std::fabs(a) < 2147483647.0 ? static_cast<std::uint8_t>(static_cast<std::int64_t>(a)) : 0;
    return c;
}

PhysicsParticleSystem& Particles(CPhysicsWorld* w) {
    return w->state->particles;
}
const PhysicsParticleSystem& Particles(const CPhysicsWorld* w) {
    return w->state->particles;
}

// An id is an index into the slot table. Null comes back both for an id outside the table and for
// a slot that was emptied, so callers test one result for either case.
PhysicsParticleGroup* Group(const CPhysicsWorld* w, int id) {
    const auto& slots = w->state->groupSlots;
    return id >= 0 && static_cast<std::size_t>(id) < slots.size() ? slots[static_cast<std::size_t>(id)] : nullptr;
}

// The corners must run anticlockwise, as the shape type asks. A negative half size mirrors the box
// and turns the order round, so each swap below restores it: with hx = -2 and hy = 1 the list
// starts at (2, -1) and, once swapped, at (-2, -1) again.
PhysicsParticleShape Box(float hx, float hy) {
    PhysicsParticleShape s;
    s.points = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    if (hx < 0) std::swap(s.points[0], s.points[1]), std::swap(s.points[2], s.points[3]);
    if (hy < 0) std::swap(s.points[0], s.points[3]), std::swap(s.points[1], s.points[2]);
    return s;
}

// The given points may be concave, which the shape cannot hold, so their convex hull is what gets
// filled or deleted. A hull of fewer than three points covers nothing.
PhysicsParticleShape Polygon(const std::vector<b2Vec2>& points) {
    PhysicsParticleShape s;
    s.points = Physics_ConvexHull(points);
    return s;
}

// For shapes whose points are already world positions in metres, hence the transform that neither
// moves nor turns them.
void DeleteIn(CPhysicsWorld* w, const PhysicsParticleShape& shape) {
    Particles(w).DestroyInShape(shape, b2Transform(b2Vec2(0, 0), b2Rot(0)));
}
} // namespace

void Physics_InstallParticleLayer(PhysicsWorldState* state) {
    // A group the layer destroys itself (emptied, or joined) leaves its slot empty, so a later call
    // with its id finds nothing rather than a freed group.
    state->particles.onGroupGone = [state](PhysicsParticleGroup* g) {
        // A group does not know its own id, so the slot is found by comparing pointers. The table
        // keeps its length, which leaves the other groups' ids as they were.
        for (PhysicsParticleGroup*& slot : state->groupSlots)
            if (slot == g) slot = nullptr;
    };
}

// Speeds are scaled like positions, from room units to metres. The category is kept as the
// particle's user value, which the category filters below compare against. Returns the new index,
// or -1 when the maximum count is reached.
int PhysicsWorld_CreateParticle(CPhysicsWorld* w, std::uint32_t flags, float x, float y, float xSpeed, float ySpeed,
                                std::uint32_t colour, float alpha, std::int32_t category) {
    const float s = w->scale;
    return Particles(w).Create(flags, b2Vec2(x * s, y * s), b2Vec2(xSpeed * s, ySpeed * s), Colour(colour, alpha),
                               category);
}

void PhysicsWorld_DeleteParticle(CPhysicsWorld* w, int index) {
    PhysicsParticleSystem& p = Particles(w);
    const bool inside = index >= 0 && index < p.Count();
    Physics_ReportLibraryCheck(inside, L"index<m_count && index>=0");
    // Adding the bit keeps the other flags. The particle still counts, and can still be read,
    // until the layer's next step; a paused world takes no steps, so there it stays until the
    // pause ends.
    if (inside) p.flags[static_cast<std::size_t>(index)] |= kParticleZombie;
}

// The circle is centred on its own origin and the transform carries it to x, y. A negative radius
// covers the same area as a positive one.
void PhysicsWorld_DeleteParticlesInCircle(CPhysicsWorld* w, float x, float y, float radius) {
    PhysicsParticleShape circle;
    circle.circle = true;
    circle.radius = std::fabs(radius * w->scale);
    Particles(w).DestroyInShape(circle, b2Transform(b2Vec2(x * w->scale, y * w->scale), b2Rot(0)));
}

// Half sizes of 0 stay 0 here, unlike in PhysicsWorld_SetGroupBox, where they become 1.
void PhysicsWorld_DeleteParticlesInBox(CPhysicsWorld* w, float x, float y, float halfWidth, float halfHeight) {
    const float s = w->scale;
    Particles(w).DestroyInShape(Box(halfWidth * s, halfHeight * s), b2Transform(b2Vec2(x * s, y * s), b2Rot(0)));
}

// xy holds x, y pairs, so it needs 2 * count floats. Points past kPhysicsMaxPolygonPoints are left
// out before the hull is taken.
void PhysicsWorld_DeleteParticlesInPolygon(CPhysicsWorld* w, const float* xy, int count) {
    std::vector<b2Vec2> points;
    for (int i = 0; i < count && i < kPhysicsMaxPolygonPoints; ++i)
        points.emplace_back(xy[2 * i] * w->scale, xy[2 * i + 1] * w->scale);
    DeleteIn(w, Polygon(points));
}

// Replaces the whole set of flags rather than adding to it: a zombie mark still waiting for the
// next step is lost unless flags includes it. An index out of range does nothing.
void PhysicsWorld_SetParticleFlags(CPhysicsWorld* w, int index, std::uint32_t flags) {
    PhysicsParticleSystem& p = Particles(w);
    if (index >= 0 && index < p.Count()) p.flags[static_cast<std::size_t>(index)] = flags;
}

// Category 0 stands for every particle, so particles created with category 0 cannot be picked out
// alone.
void PhysicsWorld_SetCategoryFlags(CPhysicsWorld* w, std::int32_t category, std::uint32_t flags) {
    PhysicsParticleSystem& p = Particles(w);
    for (int i = 0; i < p.Count(); ++i)
        if (category == 0 || p.users[static_cast<std::size_t>(i)] == category)
            p.flags[static_cast<std::size_t>(i)] = flags;
}

void PhysicsWorld_SetGroupFlags(CPhysicsWorld* w, int group, std::uint32_t flags) {
    if (PhysicsParticleGroup* g = Group(w, group)) g->groupFlags = flags;
}

// Only fills in the pending definition; no particle exists until PhysicsWorld_EndParticleGroup.
// The calls go in order: this one, one of the shape setters, the points if the shape is a polygon,
// then the end. There is one pending group per world, so two definitions cannot be built side by
// side.
void PhysicsWorld_BeginParticleGroup(CPhysicsWorld* w, std::uint32_t flags, std::uint32_t groupFlags, float x, float y,
                                     float angle, float xSpeed, float ySpeed, float angularSpeed, std::uint32_t colour,
                                     float alpha, float strength, std::int32_t category) {
    const float s = w->scale;
    PhysicsParticleGroupDef& d = w->state->pendingGroup;
    d.flags = flags;
    d.groupFlags = groupFlags;
    d.position.Set(x * s, y * s);
    // Degrees become radians with the sign turned round: 90 is stored as -pi / 2.
    d.angle = -angle * kPhysicsPi / 180.0f;
    d.linearVelocity.Set(xSpeed * s, ySpeed * s);
    d.angularVelocity = angularSpeed * kPhysicsPi / 180.0f;
    d.colour = Colour(colour, alpha);
    d.strength = strength;
    d.user = category;
    // A group that loses its last particle is then destroyed by the layer, which empties its slot
    // through onGroupGone.
    d.autoDestroy = true;
}

// Starts from a fresh shape so that no points of an earlier box or polygon remain, and ends any
// polygon being gathered.
void PhysicsWorld_SetGroupCircle(CPhysicsWorld* w, float radius) {
    PhysicsWorldState& st = *w->state;
    st.pendingShape = PhysicsParticleShape();
    st.pendingShape.circle = true;
    st.pendingShape.radius = std::fabs(radius * w->scale);
    st.pendingHasShape = true;
    st.pendingPolygon = false;
}

void PhysicsWorld_SetGroupBox(CPhysicsWorld* w, float halfWidth, float halfHeight) {
    PhysicsWorldState& st = *w->state;
    // A zero half size would give a box without area, so it becomes 1 room unit, set before
    // scaling: at a scale of 0.1 that is 0.1 metres.
    if (halfWidth == 0) halfWidth = 1;
    if (halfHeight == 0) halfHeight = 1;
    st.pendingShape = Box(halfWidth * w->scale, halfHeight * w->scale);
    st.pendingHasShape = true;
    st.pendingPolygon = false;
}

// Opens an empty list for PhysicsWorld_AddGroupPoint. The shape itself is built from that list
// when the group is ended.
void PhysicsWorld_SetGroupPolygon(CPhysicsWorld* w) {
    PhysicsWorldState& st = *w->state;
    st.pendingShape = PhysicsParticleShape();
    st.pendingPoints.clear();
    st.pendingHasShape = true;
    st.pendingPolygon = true;
}

// Points count from the group's position, as the shape is placed there when the group is made. A
// call is ignored when the current shape is not a polygon or the list is full.
void PhysicsWorld_AddGroupPoint(CPhysicsWorld* w, float x, float y) {
    PhysicsWorldState& st = *w->state;
    if (st.pendingHasShape && st.pendingPolygon && st.pendingPoints.size() < kPhysicsMaxPolygonPoints)
        st.pendingPoints.emplace_back(x * w->scale, y * w->scale);
}

int PhysicsWorld_EndParticleGroup(CPhysicsWorld* w) {
    PhysicsWorldState& st = *w->state;
    // The hull is taken only now, when all the points are in.
    if (st.pendingPolygon) st.pendingShape = Polygon(st.pendingPoints);
    // Without a shape the group is made with no particles, as an empty area gives none.
    PhysicsParticleGroup* g = st.particles.CreateGroup(st.pendingGroup, st.pendingShape);
    auto& slots = st.groupSlots;
    // The first empty slot is reused, so the id of a group that is gone can later name a new one.
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i]) {
            slots[i] = g;
            return static_cast<int>(i);
        }
    const std::size_t first = slots.size();
    // Grows by about half and always by at least one slot, so slots[first] exists: sizes run 0, 1,
    // 3, 6, 10. The extra slots are null and serve the next groups.
    slots.resize((slots.size() * 3 + 3) / 2, nullptr);
    slots[first] = g;
    return static_cast<int>(first);
}

// The slot is emptied here and now, so the id finds nothing from this call on and can be given out
// again.
void PhysicsWorld_DeleteParticleGroup(CPhysicsWorld* w, int group) {
    PhysicsParticleGroup* g = Group(w, group);
    if (!g) return;
    Particles(w).DestroyGroupParticles(g);
    w->state->groupSlots[static_cast<std::size_t>(group)] = nullptr;
}

void PhysicsWorld_JoinParticleGroups(CPhysicsWorld* w, int to, int from) {
    PhysicsParticleGroup *a = Group(w, to), *b = Group(w, from);
    // A group cannot be joined to itself: its particles would be both source and target, and its
    // own slot would be emptied below.
    if (!a || !b || a == b) return;
    Particles(w).JoinGroups(a, b);
    // b must not be used after the join, so the slot is reached through the id. Emptying it again
    // after onGroupGone has done so changes nothing.
    w->state->groupSlots[static_cast<std::size_t>(from)] = nullptr;
}

// Positions and linear velocities are divided by the scale to return to room units: at a scale of
// 0.1, a centre at 5 metres reads 50. Mass and inertia stay in the library's units. A missing
// group reads 0 for every value.
double PhysicsWorld_ParticleGroupValue(const CPhysicsWorld* w, int group, ParticleGroupValue which) {
    const PhysicsParticleGroup* g = Group(w, group);
    if (!g) return 0;
    const PhysicsParticleSystem& p = Particles(w);
    const double s = w->scale;
    switch (which) {
        case ParticleGroupValue::Count:
            return g->last - g->first;
        case ParticleGroupValue::Flags:
            return g->groupFlags;
        case ParticleGroupValue::Mass:
            return p.GroupMass(g);
        case ParticleGroupValue::Inertia:
            return p.GroupInertia(g);
        case ParticleGroupValue::CentreX:
            return p.GroupCentre(g).x / s;
        case ParticleGroupValue::CentreY:
            return p.GroupCentre(g).y / s;
        case ParticleGroupValue::VelX:
            return p.GroupVelocity(g).x / s;
        case ParticleGroupValue::VelY:
            return p.GroupVelocity(g).y / s;
        case ParticleGroupValue::AngularVelocity:
            return p.GroupAngularVelocity(g) * 180.0f / kPhysicsPi;
        case ParticleGroupValue::X:
            return g->position.x / s;
        case ParticleGroupValue::Y:
            return g->position.y / s;
        case ParticleGroupValue::Angle:
            return g->angle * 180.0f / kPhysicsPi;
    }
    return 0;
}

// The radius is the one length among these settings, so it alone is converted back to room units.
double PhysicsWorld_ParticleSetting(const CPhysicsWorld* w, ParticleSetting which) {
    const PhysicsParticleSystem& p = Particles(w);
    switch (which) {
        case ParticleSetting::MaxCount:
            return p.maxCount;
        case ParticleSetting::Radius:
            return p.radius / w->scale;
        case ParticleSetting::Density:
            return p.density;
        case ParticleSetting::Damping:
            return p.damping;
        case ParticleSetting::GravityScale:
            return p.gravityScale;
    }
    return 0;
}

void PhysicsWorld_SetParticleSetting(CPhysicsWorld* w, ParticleSetting which, double value) {
    PhysicsParticleSystem& p = Particles(w);
    const float v = static_cast<float>(value);
    switch (which) {
        // Here a value that is not finite, or not above 0, means no maximum, whereas the other
        // settings ignore one that is not finite. The limit of 2147483647 keeps the cast within
        // int. Fractions are cut, so 0.5 also ends as 0, no maximum.
        case ParticleSetting::MaxCount:
            // The count already there stays; only new particles are refused past the maximum.
            p.maxCount = std::isfinite(value) && value > 0 ? static_cast<int>(std::fmin(value, 2147483647.0)) : 0;
            break;
        case ParticleSetting::Radius:
            // The neighbour grid needs a finite size above 0.
            if (std::isfinite(v) && v * w->scale > 0) p.radius = v * w->scale;
            break;
        case ParticleSetting::Density:
            if (std::isfinite(v)) p.density = v;
            break;
        case ParticleSetting::Damping:
            if (std::isfinite(v)) p.damping = v;
            break;
        case ParticleSetting::GravityScale:
            if (std::isfinite(v)) p.gravityScale = v;
            break;
    }
}

int PhysicsWorld_ParticleCount(const CPhysicsWorld* w) {
    return Particles(w).Count();
}

// The range is half open: end is one past the last particle, and both are equal for an empty
// group. The outputs are untouched when the group is missing. Indices move when particles are
// removed, so the range should be read again after a step.
bool PhysicsWorld_ParticleGroupRange(const CPhysicsWorld* w, int group, int* first, int* end) {
    const PhysicsParticleGroup* g = Group(w, group);
    if (!g) return false;
    *first = g->first;
    *end = g->last;
    return true;
}

// Each bit of fields adds one part to every particle's record, in the fixed order below; all five
// make seven values of four bytes, 28 in all. A range that does not fit the particles writes
// nothing rather than a part of it.
void PhysicsWorld_WriteParticleData(const CPhysicsWorld* w, IBuffer* buffer, std::uint32_t fields, int first, int end) {
    const PhysicsParticleSystem& p = Particles(w);
    if (first < 0 || first >= p.Count() || end < first || end > p.Count()) return;
    const int start = buffer->Position();
    const float s = w->scale;
    auto put = [buffer](int type, double v) {
        RValue value;
        value.InitNumber(v);
        buffer->Write(type, value);
    };
    for (int i = first; i < end; ++i) {
        const std::size_t k = static_cast<std::size_t>(i);
        if (fields & 1) put(BUFFER_U32, p.flags[k]);
        if (fields & 2) put(BUFFER_F32, p.positions[k].x / s), put(BUFFER_F32, p.positions[k].y / s);
        if (fields & 4) put(BUFFER_F32, p.velocities[k].x / s), put(BUFFER_F32, p.velocities[k].y / s);
        if (fields & 8) {
            const PhysicsParticleColour& c = p.colours[k];
            // Red and blue sit the other way round from the colour taken at creation: opaque red
            // is written as 0xFFFF0000.
            put(BUFFER_U32, static_cast<double>(std::uint32_t(c.a) << 24 | std::uint32_t(c.r) << 16 |
                                                std::uint32_t(c.g) << 8 | c.b));
        }
        if (fields & 16) put(BUFFER_S32, static_cast<double>(static_cast<std::int32_t>(p.users[k])));
    }
    // Puts the position back where the writing began, so that the caller can read the records from
    // the first one.
    buffer->Seek(0, start);
}

namespace {
// One sprite frame as a rectangle around a particle's position, in room units, with its place on
// the texture. All particles of one draw share it.
struct ParticleQuad {
    float left, top, right, bottom;
    float u0, v0, u1, v1;
    NativeTexture* texture;
};

// The frame's corners and texture coordinates, false when the sprite has no drawable frame.
bool FrameQuad(CSprite* sprite, int frame, float xScale, float yScale, ParticleQuad* q) {
    if (!sprite || sprite->frameCount <= 0 || !sprite->pageEntries || sprite->pageEntryCount <= 0) return false;
    // The frame number wraps both ways. The remainder keeps the sign of a negative number, so with
    // 4 frames -1 stays -1 and becomes 3 by the addition.
    int f = frame % sprite->frameCount;
    if (f < 0) f += sprite->frameCount;
    if (f >= sprite->pageEntryCount) return false;
    TexturePageEntry* e = sprite->pageEntries[f];
    if (!e) return false;
    TextureRecord* r = GR_Texture_GetForDraw(std::uint16_t(e->texture), false, false, false, true);
    if (!r || !r->native) return false;
    // A size of 0 is raised to 1 in the page entry itself, so the change lasts beyond this draw.
    if (e->drawnWidth == 0) e->drawnWidth = 1;
    if (e->drawnHeight == 0) e->drawnHeight = 1;
    // Subtracting the origin makes the particle's position fall on the sprite's origin. With an
    // offset of 2, an origin of 16 and a scale of 2, left is -28; a drawn width of 28 then puts
    // right at 28.
    q->left = (float(e->xOffset) - float(sprite->originX)) * xScale;
    q->top = (float(e->yOffset) - float(sprite->originY)) * yScale;
    q->right = q->left + float(e->drawnWidth) * xScale;
    q->bottom = q->top + float(e->drawnHeight) * yScale;
    q->u0 = float(e->x) * r->texelWidth;
    q->v0 = float(e->y) * r->texelHeight;
    // The texture side uses the size on the page and the corners above use the drawn size, as the
    // two can differ.
    q->u1 = float(e->x + e->pageWidth) * r->texelWidth;
    q->v1 = float(e->y + e->pageHeight) * r->texelHeight;
    q->texture = r->native;
    return true;
}

// Plain water has no bit that a mask could match, so it passes every mask; a mask of 0 selects
// water alone.
bool Selected(const PhysicsParticleSystem& p, std::size_t k, std::uint32_t typeMask, std::int32_t category) {
    return (p.flags[k] == 0 || (p.flags[k] & typeMask) != 0) && (category == 0 || p.users[k] == category);
}

// corners: the four colours (top-left, top-right, bottom-right, bottom-left), or null for each
// particle's own; angle in radians.
void Draw(const CPhysicsWorld* w, std::uint32_t typeMask, std::int32_t category, const ParticleQuad& q, float angle,
          const std::uint32_t* corners) {
    const PhysicsParticleSystem& p = Particles(w);
    std::vector<std::size_t> chosen;
    for (std::size_t k = 0; k < p.flags.size(); ++k)
        if (Selected(p, k, typeMask, category)) chosen.push_back(k);
    if (chosen.empty()) return;
    float dx[4] = {q.left, q.right, q.right, q.left}, dy[4] = {q.top, q.top, q.bottom, q.bottom};
    // Below a thousandth of a radian the turn is skipped. With y growing downward a positive angle
    // turns anticlockwise on screen: at pi / 2 the corner offset (1, 0) becomes (0, -1).
    if (std::fabs(angle) >= 0.001f) {
        const float c = std::cos(angle), s = std::sin(angle);
        for (int i = 0; i < 4; ++i) {
            const float x = dx[i], y = dy[i];
            dx[i] = x * c + y * s;
            dy[i] = -x * s + y * c;
        }
    }
    const float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
    // Two triangles that share the diagonal from top-left to bottom-right.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    // The corner's number in two bits, the low one in bit 0 and the high one in bit 16. In a
    // particle's own colour these are the lowest bits of red and blue.
    static constexpr std::uint32_t kCornerBits[4] = {0, 1u, 1u << 16, 1u | 1u << 16};
    const float z = Draw_GetCurrentDepth(), inv = 1.0f / w->scale;
    const int perBatch = VertexBuilder_MaxBatchVertices() / 6;
    std::size_t done = 0;
    while (done < chosen.size()) {
        // At least one particle goes into each batch, even if the limit is under six vertices;
        // with 0 the loop would never end.
        const int n =
            static_cast<int>(std::min<std::size_t>(chosen.size() - done, std::size_t(perBatch > 0 ? perBatch : 1)));
        auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, q.texture, 24, n * 6));
        // When no vertices are given, the particles of the remaining batches are not drawn.
        if (!v) return;
        for (int j = 0; j < n; ++j, ++done) {
            const std::size_t k = chosen[done];
            const b2Vec2 at = inv * p.positions[k];
            std::uint32_t own = 0;
            if (!corners) {
                const PhysicsParticleColour& c = p.colours[k];
                own = std::uint32_t(c.a) << 24 | std::uint32_t(c.b) << 16 | std::uint32_t(c.g) << 8 | c.r;
            }
            for (int t = 0; t < 6; ++t) {
                const int i = kOrder[t];
                std::uint32_t colour = corners ? corners[i] : own;
                // The two bits are cleared first so that the colour's own values cannot give a
                // false corner number; red and blue change by at most 1.
                if (!corners && g_DrawCornerIds) colour = (colour & ~(1u | 1u << 16)) | kCornerBits[i];
                v[j * 6 + t] = {us[i], vs[i], colour, at.x + dx[i], at.y + dy[i], z};
            }
        }
    }
}
} // namespace

// Draws at the sprite's own size, unturned, in each particle's own colour and alpha.
void PhysicsWorld_DrawParticles(const CPhysicsWorld* w, std::uint32_t typeMask, std::int32_t category, CSprite* sprite,
                                int frame) {
    ParticleQuad q;
    if (FrameQuad(sprite, frame, 1, 1, &q)) Draw(w, typeMask, category, q, 0, nullptr);
}

// The given colour and alpha replace those of the particles. The angle goes on to Draw as it is,
// so it must be in radians.
void PhysicsWorld_DrawParticlesExt(const CPhysicsWorld* w, std::uint32_t typeMask, std::int32_t category,
                                   CSprite* sprite, int frame, float xScale, float yScale, float angle,
                                   std::uint32_t colour, float alpha) {
    ParticleQuad q;
    if (!FrameQuad(sprite, frame, xScale, yScale, &q)) return;
    std::uint32_t corners[4];
    Draw_GetCornerColours(colour, alpha, corners);
    Draw(w, typeMask, category, q, angle, corners);
}

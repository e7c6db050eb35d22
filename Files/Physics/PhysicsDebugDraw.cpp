// Debug drawing of the simulation in room pixels: the whole world through the library's own
// drawing, or one body's fixtures and joints. The drawing colour is left as it was found.
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Physics/PhysicsJoint.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Draw_Shapes.h"

namespace {

// A library colour as a drawing colour: each component times 256, its low 8 bits.
std::uint32_t Colour(const b2Color& c) {
    auto byte = [](float v) { return static_cast<std::uint32_t>(static_cast<int>(v * 256.0f)) & 0xFF; };
    return Colour_Make(byte(c.r), byte(c.g), byte(c.b));
}

class ColourKept {
public:
    ColourKept() : m_saved(Draw_GetColour()) {}
    ~ColourKept() { Draw_SetColour(m_saved); }
    ColourKept(const ColourKept&) = delete;
    ColourKept& operator=(const ColourKept&) = delete;

private:
    std::uint32_t m_saved;
};

void Outline(const b2Vec2* v, int count, float k) {
    for (int i = 0; i < count; ++i) {
        const b2Vec2 a = v[i], b = v[(i + 1) % count];
        Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
    }
}

void Ellipse(b2Vec2 centre, float radius, float k, bool outline) {
    Draw_Ellipse((centre.x - radius) * k, (centre.y - radius) * k, (centre.x + radius) * k, (centre.y + radius) * k,
                 outline);
}

} // namespace

float PhysicsDebugRender::K() const {
    return 1.0f / m_world->scale;
}

void PhysicsDebugRender::DrawPolygon(const b2Vec2* vertices, int32 count, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    Outline(vertices, count, K());
}

void PhysicsDebugRender::DrawSolidPolygon(const b2Vec2* v, int32 count, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    const float k = K();
    for (int i = 1; i + 1 < count; ++i)
        Draw_Triangle(v[0].x * k, v[0].y * k, v[i].x * k, v[i].y * k, v[i + 1].x * k, v[i + 1].y * k, false);
}

void PhysicsDebugRender::DrawCircle(const b2Vec2& centre, float radius, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    Ellipse(centre, radius, K(), true);
}

void PhysicsDebugRender::DrawSolidCircle(const b2Vec2& centre, float radius, const b2Vec2&, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    Ellipse(centre, radius, K(), false);
}

void PhysicsDebugRender::DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    const float k = K();
    Draw_Line(p1.x * k, p1.y * k, p2.x * k, p2.y * k);
}

void PhysicsDebugRender::DrawTransform(const b2Transform& xf) {
    ColourKept kept;
    const float k = K();
    const b2Vec2 p = xf.p, x = p + 0.4f * b2Vec2(xf.q.c, xf.q.s), y = p + 0.4f * b2Vec2(-xf.q.s, xf.q.c);
    Draw_SetColour(255);
    Draw_Line(p.x * k, p.y * k, x.x * k, x.y * k);
    Draw_SetColour(0xFF0000);
    Draw_Line(p.x * k, p.y * k, y.x * k, y.y * k);
}

void PhysicsDebugRender::DrawPoint(const b2Vec2& p, float size, const b2Color& colour) {
    ColourKept kept;
    Draw_SetColour(Colour(colour));
    Ellipse(p, size * 0.5f * m_world->scale, K(), false);
}

void PhysicsWorld_DrawDebug(CPhysicsWorld* w, std::uint32_t scriptFlags) {
    std::uint32_t flags = 0;
    if (scriptFlags & 1) flags |= b2Draw::e_shapeBit;
    if (scriptFlags & 2) flags |= b2Draw::e_jointBit;
    if (scriptFlags & 4) flags |= b2Draw::e_centerOfMassBit;
    if (scriptFlags & 8) flags |= b2Draw::e_aabbBit;
    if (scriptFlags & 64) flags |= b2Draw::e_pairBit;
    PhysicsDebugRender& r = w->state->renderer;
    r.SetFlags(flags);
    if (flags) w->state->world.DebugDraw();
    r.SetFlags(0);
    // The particles go with the shapes, each an outlined circle of the particles' radius in its own
    // colour (the drawing colour's alpha stays).
    if (!(flags & b2Draw::e_shapeBit)) return;
    const PhysicsParticleSystem& p = w->state->particles;
    if (p.Count() == 0) return;
    ColourKept kept;
    const float k = 1.0f / w->scale;
    for (int i = 0; i < p.Count(); ++i) {
        const PhysicsParticleColour& c = p.colours[static_cast<std::size_t>(i)];
        Draw_SetColour(std::uint32_t(c.a) << 24 | std::uint32_t(c.b) << 16 | std::uint32_t(c.g) << 8 | c.r);
        Ellipse(p.positions[static_cast<std::size_t>(i)], p.radius, k, true);
    }
}

void PhysicsObject_DrawDebug(const CPhysicsObject* o) {
    if (!o || !o->body || !o->world) return;
    const float k = 1.0f / o->world->scale;
    const b2Body* body = o->body;
    const b2Transform& xf = body->GetTransform();
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const b2Shape* shape = f->GetShape();
        if (shape->GetType() == b2Shape::e_circle) {
            const auto* c = static_cast<const b2CircleShape*>(shape);
            Ellipse(b2Mul(xf, c->m_p), c->m_radius, k, true);
        } else if (shape->GetType() == b2Shape::e_polygon) {
            const auto* p = static_cast<const b2PolygonShape*>(shape);
            b2Vec2 v[b2_maxPolygonVertices];
            for (int i = 0; i < p->m_count; ++i) v[i] = b2Mul(xf, p->m_vertices[i]);
            Outline(v, p->m_count, k);
        }
    }
    for (const b2JointEdge* e = body->GetJointList(); e; e = e->next) {
        b2Joint* j = e->joint;
        const b2Vec2 a = j->GetAnchorA(), b = j->GetAnchorB();
        switch (j->GetType()) {
            case e_revoluteJoint:
                Draw_Line(a.x * k - 2, a.y * k - 2, a.x * k + 2, a.y * k + 2);
                Draw_Line(a.x * k - 2, a.y * k + 2, a.x * k + 2, a.y * k - 2);
                break;
            case e_prismaticJoint:
                Draw_Line(a.x * k, a.y * k, body->GetPosition().x * k, body->GetPosition().y * k);
                break;
            case e_distanceJoint: {
                // A rope is a distance joint to the library but is not one of the kinds drawn.
                const CPhysicsJoint* w = PhysicsJoint_FindByJoint(j);
                if (!w || !w->rope) Draw_Line(a.x * k, a.y * k, b.x * k, b.y * k);
                break;
            }
            case e_pulleyJoint: {
                const auto* p = static_cast<const b2PulleyJoint*>(j);
                const bool sideA = j->GetBodyA() == body;
                const b2Vec2 anchor = sideA ? a : b;
                const b2Vec2 ground = sideA ? p->GetGroundAnchorA() : p->GetGroundAnchorB();
                Draw_Line(anchor.x * k, anchor.y * k, ground.x * k, ground.y * k);
                const b2Vec2 ga = p->GetGroundAnchorA(), gb = p->GetGroundAnchorB();
                Draw_Line(ga.x * k, ga.y * k, gb.x * k, gb.y * k);
                break;
            }
            default:
                break;
        }
    }
}

// One step of a particle system: its transform from its element, origin, position and angle; for
// each emitter the ageing (with step and death spawns), the motion, the size, colour, alpha and
// sub-image of its particles, and then the emission when the delay or interval runs out.
#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Colour.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/Support_Random.h"

#include <cmath>

namespace {

// A spawn count: a negative n is one particle with a chance of 1 in -n.
int SpawnCount(int n) {
    if (n >= 0) return n;
    return int(Random_Real(1) * -double(n)) == 0 ? 1 : 0;
}

// The unit vector of the direction, worked out when it is not known.
void Unit(CParticle& p) {
    if (p.heading != 0) return;
    const float d = p.direction * kParticleRadians;
    p.ux = std::cos(d);
    p.uy = std::sin(d);
    p.heading = 1;
}
// Speed and direction as fields again (from a velocity the unit vector stays known).
void Settle(CParticle& p) {
    if (p.heading == 3) {
        const float speed = std::sqrt(p.ux * p.ux + p.uy * p.uy);
        if (speed > 0) {
            p.direction = Particle_Direction(p);
            p.ux /= speed, p.uy /= speed;
            p.heading = 1;
        } else {
            p.heading = 0; // a velocity of exactly zero keeps the direction it had
        }
        p.speed = speed;
    } else if (p.heading == 2) {
        p.direction = Particle_Direction(p);
        p.heading = 1;
    }
}

// What the walk over one emitter's particles works out once: the game speed, and for the type met
// last its gravity and whether its speed and direction only follow the velocity.
struct Walk {
    double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    const CParticleType* last = nullptr;
    float gx = 0, gy = 0;
    bool plain = false;

    void Meet(const CParticleType* t) {
        if (t == last) return;
        last = t;
        gx = std::cos(t->grav_dir * kParticleRadians) * t->grav_amount;
        gy = std::sin(t->grav_dir * kParticleRadians) * t->grav_amount;
        plain = t->speed_incr == 0 && t->dir_incr == 0 && t->dir_wiggle == 0 && t->speed_wiggle == 0;
    }
};

// Motion, then size, colour, alpha and sub-image of one particle of a live type.
[[gnu::always_inline]] inline void MoveAndAnimate(CParticle& p, const CParticleType* t, Walk& w) {
    w.Meet(t);
    p.xprevious = p.x;
    p.yprevious = p.y;
    p.angle += t->ang_incr;
    if (w.plain) {
        // Speed and direction only follow the velocity: it is kept as it is, gravity added.
        if (p.heading != 3) {
            Unit(p);
            p.ux *= p.speed, p.uy *= p.speed;
            p.heading = 3;
        }
        p.ux += w.gx;
        p.uy += w.gy;
        p.x += p.ux;
        p.y -= p.uy;
    } else {
        Settle(p);
        p.speed = std::max(0.0f, p.speed + t->speed_incr);
        if (t->dir_incr != 0) {
            p.direction += t->dir_incr;
            p.heading = 0;
        }
        if (t->grav_amount != 0) {
            Unit(p);
            const float vx = p.ux * p.speed + w.gx, vy = p.uy * p.speed + w.gy;
            const float speed = std::sqrt(vx * vx + vy * vy);
            // A velocity of exactly zero keeps the direction it had.
            if (speed > 0) p.ux = vx / speed, p.uy = vy / speed, p.heading = 2;
            p.speed = speed;
        }
        float cx, cy;
        if (t->dir_wiggle != 0) {
            Settle(p);
            const float wd = Particle_Tri(float((p.age + 3 * p.seed) % 24) / 6.0f);
            const float d = (p.direction + wd * t->dir_wiggle) * kParticleRadians;
            cx = std::cos(d), cy = std::sin(d);
        } else {
            Unit(p);
            cx = p.ux, cy = p.uy;
        }
        float v = p.speed;
        if (t->speed_wiggle != 0) v += Particle_Tri(float((p.age + 4 * p.seed) % 20) / 5.0f) * t->speed_wiggle;
        p.x += cx * v;
        p.y -= cy * v;
    }
    p.xsize = std::max(0.0f, p.xsize + t->size_xincr);
    p.ysize = std::max(0.0f, p.ysize + t->size_yincr);
    float d = 1;
    if (p.age > 0 && p.life > 0) {
        const float f = float(p.age) / float(p.life);
        Particle_ColourOverLife(&p, f);
        d = 2 * f;
    } else {
        Particle_UpdateColour(&p);
        if (p.life > 0) d = 2.0f * float(p.age) / float(p.life);
    }
    p.alpha = d < 1 ? (1 - d) * t->alpha1 + d * t->alpha2 : (d - 1) * t->alpha3 + (2 - d) * t->alpha2;
    if (t->sprite < 0) return;
    const CSprite* sprite = Sprite_Data(t->sprite);
    if (!sprite || sprite->frameCount < 1) return;
    const CSequence* own = sprite->sequence;
    if (!t->animate) {
        p.image = float(p.firstImage);
    } else if (t->stretch) {
        const float frames = own ? own->length : float(sprite->frameCount);
        p.image = float(p.firstImage) + (p.life > 0 ? float(p.age) * frames / float(p.life) : 0);
    } else if (!own) {
        p.image += 1;
    } else if (w.fps > 0) {
        p.image += float(1.0 / w.fps);
    }
}

// One walk over an emitter's particles: each ages (and emits its step or death particles), the
// living ones move to the front and then move and change. Particles spawned during the walk are
// not aged in it (a cycle of types that spawn each other would otherwise never end it) but move
// and change with the others.
void StepParticles(CParticleSystem* s, CParticleEmitter* e) {
    const int start = e->count;
    int selfSpawns = 0, kept = 0;
    Walk w;
    for (int i = 0; i < start; ++i) {
        CParticle* p = &e->particles[std::size_t(i)];
        const CParticleType* t = ParticleType_Get(p->type);
        const bool alive = p->alive && ++p->age < p->life;
        if (!alive) p->alive = false;
        if (t) {
            const int number = alive ? t->step_number : t->death_number;
            const int type = alive ? t->step_type : t->death_type;
            if (number != 0 && alive && type == p->type) {
                ++selfSpawns;
            } else if (number != 0) {
                const float x = p->x, y = p->y; // the spawn may move the records
                Particles_Spawn(s, e, x, y, type, SpawnCount(number), nullptr);
                p = &e->particles[std::size_t(i)];
            }
        }
        if (!alive) continue;
        CParticle& q = e->particles[std::size_t(kept++)];
        if (&q != p) q = *p;
        if (t) MoveAndAnimate(q, t, w);
    }
    for (int i = start; i < e->count; ++i) {
        CParticle& q = e->particles[std::size_t(kept++)];
        if (kept - 1 != i) q = e->particles[std::size_t(i)];
        if (const CParticleType* t = ParticleType_Get(q.type)) MoveAndAnimate(q, t, w);
    }
    g_Particles.particleCount -= e->count - kept;
    e->count = kept;
    // Reported once the emitter is consistent again: a report may leave the step.
    for (int i = 0; i < selfSpawns; ++i) Error_Report("Error: a particle cannot spawn another of the same type");
}

void StepSchedule(CParticleSystem* s, CParticleEmitter* e) {
    const float seconds = float(double(g_RunFrameTimeDelta) * 0.000001);
    if (e->delay > 0) {
        e->delay -= e->delay_unit == 1 ? 1.0 : double(seconds);
        if (!(e->delay > 0)) ParticleEmitter_Burst(s, e, e->parttype, e->number);
        return;
    }
    if (e->mode != 1) {
        e->interval -= e->interval_unit == 1 ? 1.0 : double(seconds);
        if (!(e->interval > 0)) {
            ParticleEmitter_Burst(s, e, e->parttype, e->number);
            ParticleEmitter_DrawInterval(e);
        }
    }
    if (e->count == 0) e->draining = false;
}
} // namespace

float Particle_Speed(const CParticle& p) {
    return p.heading == 3 ? std::sqrt(p.ux * p.ux + p.uy * p.uy) : p.speed;
}

float Particle_Direction(const CParticle& p) {
    if (p.heading < 2 || (p.ux == 0 && p.uy == 0)) return p.direction;
    float d;
    if (p.ux != 0) {
        const float o = std::atan2(-p.uy, p.ux) * kParticleDegrees;
        d = o <= 0 ? -o : 360 - o;
    } else {
        d = p.uy < 0 ? 270.0f : 90.0f;
    }
    // NaN (motion from damaged data) stays NaN instead of going through an integer.
    return d - 360.0f * std::floor(d / 360.0f);
}

void ParticleSystem_BuildMatrix(CParticleSystem* s) {
    const CLayerParticleElement* element = nullptr;
    if (s->elementId >= 0 && Run_Room) {
        CLayerElement* found = Layer_FindElement(Run_Room, s->elementId, nullptr);
        if (found && found->kind == kLayerElementParticle) element = static_cast<CLayerParticleElement*>(found);
    }
    const float angle = (element ? element->angle + s->angle : s->angle) * kParticleRadians;
    const float c = std::cos(angle), n = std::sin(angle);
    const float xs = element ? element->xscale : 1, ys = element ? element->yscale : 1;
    const float a00 = xs * c, a01 = -xs * n, a10 = ys * n, a11 = ys * c;
    const float px = -s->xdraw - s->xorigin, py = -s->ydraw - s->yorigin;
    float* m = s->matrix;
    for (int i = 0; i < 16; ++i) m[i] = 0;
    m[0] = a00, m[1] = a01, m[4] = a10, m[5] = a11, m[10] = 1, m[15] = 1;
    m[12] = px * a00 + py * a10 + s->xdraw + (element ? element->x : 0);
    m[13] = px * a01 + py * a11 + s->ydraw + (element ? element->y : 0);
}

void ParticleSystem_UpdateOne(int id) {
    CParticleSystem* s = ParticleSystem_Find(id);
    if (!s) return;
    ParticleSystem_BuildMatrix(s);
    for (std::size_t i = 0; i < s->emitters.size(); ++i) {
        CParticleEmitter* e = s->emitters[i];
        if (!e->enabled || !(e->exists || e->draining)) continue;
        StepParticles(s, e);
        StepSchedule(s, e);
    }
}

void ParticleSystem_UpdateAll() {
    // The systems that existed when the pass began, by id (kept between frames: no allocation).
    static std::vector<int> ids;
    ids.clear();
    ParticleSystem_ForEach([](CParticleSystem* s) {
        if (s->autoUpdate) ids.push_back(s->id);
    });
    // The pass is one timed entry of the profiler while it records (the particle stage's place).
    const bool timed = Profiler_IsProfiling();
    if (timed) Profiler_Push(6, 11);
    for (int id : ids) {
        CParticleSystem* s = ParticleSystem_Find(id);
        if (s && s->autoUpdate) ParticleSystem_UpdateOne(id);
    }
    if (timed) Profiler_Pop();
}

// One step of a particle system: its transform from its element, origin, position and angle; for
// each emitter the ageing (with step and death spawns), the motion, the size, colour, alpha and
// sub-image of its particles, and then the emission when the delay or interval runs out.
#include "Files/Code/Error.h"
#include "Files/Particle/Particle.h"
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

void Age(CParticleSystem* s, CParticleEmitter* e) {
    // Particles spawned during the pass are not aged in it: a cycle of types that spawn each other
    // would otherwise never end the pass.
    const int start = e->count;
    int selfSpawns = 0;
    for (int i = 0; i < start; ++i) {
        CParticle& p = e->particles[std::size_t(i)];
        const CParticleType* t = ParticleType_Get(p.type);
        ++p.age;
        const float x = p.x, y = p.y;
        if (p.age >= p.life) {
            p.alive = false;
            if (t && t->death_number != 0)
                Particles_Spawn(s, e, x, y, t->death_type, SpawnCount(t->death_number), nullptr);
        } else if (t && t->step_number != 0) {
            const int n = SpawnCount(t->step_number);
            if (t->step_type == p.type)
                ++selfSpawns;
            else
                Particles_Spawn(s, e, x, y, t->step_type, n, nullptr);
        }
    }
    int kept = 0;
    for (int i = 0; i < e->count; ++i)
        if (e->particles[std::size_t(i)].alive) {
            if (kept != i) e->particles[std::size_t(kept)] = e->particles[std::size_t(i)];
            ++kept;
        }
    e->count = kept;
    // Reported once the emitter is consistent again: a report may leave the step.
    for (int i = 0; i < selfSpawns; ++i) Error_Report("Error: a particle cannot spawn another of the same type");
}

void Move(CParticleEmitter* e) {
    for (int i = 0; i < e->count; ++i) {
        CParticle& p = e->particles[std::size_t(i)];
        const CParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        p.xprevious = p.x;
        p.yprevious = p.y;
        p.speed = std::max(0.0f, p.speed + t->speed_incr);
        p.direction += t->dir_incr;
        p.angle += t->ang_incr;
        if (t->grav_amount != 0) {
            const float d = p.direction * kParticleRadians, g = t->grav_dir * kParticleRadians;
            const float vx = std::cos(d) * p.speed + std::cos(g) * t->grav_amount;
            const float vy = std::sin(d) * p.speed + std::sin(g) * t->grav_amount;
            if (vx != 0) {
                const float o = std::atan2(-vy, vx) * kParticleDegrees;
                p.direction = o <= 0 ? -o : 360 - o;
            } else if (vy < 0) {
                p.direction = 270;
            } else if (vy > 0) {
                p.direction = 90;
            }
            p.direction -= 360.0f * float(int(std::floor(p.direction / 360.0f)));
            p.speed = std::sqrt(vx * vx + vy * vy);
        }
        const float wd = Particle_Tri(float((p.age + 3 * p.seed) % 24) / 6.0f);
        const float ws = Particle_Tri(float((p.age + 4 * p.seed) % 20) / 5.0f);
        const float d = (p.direction + wd * t->dir_wiggle) * kParticleRadians, v = p.speed + ws * t->speed_wiggle;
        p.x += std::cos(d) * v;
        p.y -= std::sin(d) * v;
    }
}

void Animate(CParticleEmitter* e) {
    const double fps = FrameTimer_GetFPS(&g_MainFrameTimer);
    for (int i = 0; i < e->count; ++i) {
        CParticle& p = e->particles[std::size_t(i)];
        const CParticleType* t = ParticleType_Get(p.type);
        if (!t) continue;
        p.xsize = std::max(0.0f, p.xsize + t->size_xincr);
        p.ysize = std::max(0.0f, p.ysize + t->size_yincr);
        Particle_UpdateColour(&p);
        const float d = p.life > 0 ? 2.0f * float(p.age) / float(p.life) : 1.0f;
        p.alpha = d < 1 ? (1 - d) * t->alpha1 + d * t->alpha2 : (d - 1) * t->alpha3 + (2 - d) * t->alpha2;
        if (t->sprite < 0) continue;
        const CSprite* sprite = Sprite_Data(t->sprite);
        if (!sprite || sprite->frameCount < 1) continue;
        const CSequence* own = sprite->sequence;
        if (!t->animate) {
            p.image = float(p.firstImage);
        } else if (t->stretch) {
            const float frames = own ? own->length : float(sprite->frameCount);
            p.image = float(p.firstImage) + (p.life > 0 ? float(p.age) * frames / float(p.life) : 0);
        } else if (!own) {
            p.image += 1;
        } else if (fps > 0) {
            p.image += float(1.0 / fps);
        }
    }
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
        Age(s, e);
        Move(e);
        Animate(e);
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
    for (int id : ids) {
        CParticleSystem* s = ParticleSystem_Find(id);
        if (s && s->autoUpdate) ParticleSystem_UpdateOne(id);
    }
}

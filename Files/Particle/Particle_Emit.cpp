// Emitter slots of a system, the birth of particles and every way of emitting them: a region's
// burst, particles at a point, an asset's emitters burst into a running system.
#include "Files/Code/Console.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Colour.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Support/Support_Random.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Equal or reversed bounds return the first one without touching the random generator, so Range(5,
// 3) is 5 and costs no draw.
float Range(float a, float b) {
    return b - a <= 0 ? a : a + float(Random_Real(double(b) - double(a)));
}

// A delay or interval drawn from its bounds: whole steps, or seconds.
double DrawTime(double a, double b, int unit) {
    // The bounds may come in either order.
    const double low = std::min(a, b), range = std::max(a, b) - low;
    // Written as a negation so that a NaN range also ends here, as an infinite one does.
    if (!(range > 0) || !std::isfinite(range)) return low;
    if (unit != 1) return low + Random_Real(range);
    // Whole steps are drawn from the floored range, 2.5 counting as 2, and capped so that the
    // conversion to int cannot overflow. A range below 1 gives the lower bound.
    const double whole = std::floor(std::min(range, double(INT_MAX)));
    return whole < 1 ? low : low + double(Random_Int(std::int32_t(whole)));
}

// Trims a request to what the cap on particles in all systems together still allows. The result
// can be 0 or less, which callers must check.
int Room(int n) {
    return int(std::min<std::int64_t>(n, kParticleTotalCap - g_Particles.particleCount));
}

// The vector's size is storage; the living particles are the first count elements. An empty
// emitter asked for one gets 101 slots, so single spawns rarely reallocate. Growing invalidates
// references into the vector.
void Grow(CParticleEmitter* e, int n) {
    if (e->particles.size() <= std::size_t(e->count) + std::size_t(n))
        e->particles.resize(std::size_t(e->count) + std::size_t(n) + 100);
}
} // namespace

double Particles_SafeCount(double n) {
    // NaN is the one value unequal to itself and counts as nothing. The clamp keeps the sign,
    // because Emitter_Emit gives negative numbers a meaning, and makes the later conversion to int
    // possible.
    if (!(n == n)) return 0;
    return std::clamp(n, -kParticleEmissionCap, kParticleEmissionCap);
}

// ---- Emitter slots

CParticleEmitter* ParticleEmitter_Get(CParticleSystem* s, int index) {
    // Null stands for a missing system, an index out of range and a slot whose emitter was
    // destroyed, so callers need a single test.
    if (!s || index < 0 || index >= int(s->emitters.size())) return nullptr;
    CParticleEmitter* e = s->emitters[std::size_t(index)];
    return e->exists ? e : nullptr;
}

void ParticleEmitter_Reset(CParticleEmitter* e) {
    // Assigns only the settings base, so the particle list and its count are left as they are.
    static_cast<ParticleEmitterSettings&>(*e) = ParticleEmitterSettings{};
    e->delay = e->interval = 0;
    e->draining = false;
}

int ParticleEmitter_Create(CParticleSystem* s) {
    if (!s) return -1;
    // A draining slot is passed over, since it may still hold particles of its destroyed emitter
    // that a new one would take over.
    auto free = std::find_if(s->emitters.begin(), s->emitters.end(),
                             [](const CParticleEmitter* e) { return !e->exists && !e->draining; });
    // When no slot is free this is the old size, which is the index of the emitter pushed next.
    const int index = int(free - s->emitters.begin());
    if (free == s->emitters.end()) s->emitters.push_back(new CParticleEmitter);
    CParticleEmitter* e = s->emitters[std::size_t(index)];
    e->exists = true;
    ParticleEmitter_Reset(e);
    ++g_Particles.emitterCount;
    return index;
}

void ParticleEmitter_Destroy(CParticleSystem* s, int index) {
    CParticleEmitter* e = ParticleEmitter_Get(s, index);
    if (!e) return;
    // Swapping with an empty string gives the name's storage back, which clearing need not do.
    std::string().swap(e->name);
    e->exists = false;
    // The particles already born stay in the slot and are still counted and drawn.
    e->draining = true;
    --g_Particles.emitterCount;
}

void ParticleEmitter_DestroyAll(CParticleSystem* s) {
    if (!s) return;
    for (int i = int(s->emitters.size()) - 1; i >= 0; --i) ParticleEmitter_Destroy(s, i);
}

void ParticleEmitter_SetDelay(CParticleEmitter* e, double min, double max, int unit) {
    // Rounding through float stores script values with the same precision as those read from the
    // data file.
    e->delay_min = double(float(min));
    e->delay_max = double(float(max));
    e->delay_unit = unit;
    // A new countdown is drawn at once and replaces the running one.
    ParticleEmitter_DrawDelay(e);
}
void ParticleEmitter_SetInterval(CParticleEmitter* e, double min, double max, int unit) {
    e->interval_min = double(float(min));
    e->interval_max = double(float(max));
    e->interval_unit = unit;
    ParticleEmitter_DrawInterval(e);
}
void ParticleEmitter_DrawDelay(CParticleEmitter* e) {
    e->delay = DrawTime(e->delay_min, e->delay_max, e->delay_unit);
}
void ParticleEmitter_DrawInterval(CParticleEmitter* e) {
    e->interval = DrawTime(e->interval_min, e->interval_max, e->interval_unit);
}

void ParticleEmitter_SetStream(int systemId, int index, int type, float number) {
    CParticleSystem* s = ParticleSystem_Find(systemId);
    if (!s) {
        g_DebugConsole->Output("part_emitter_stream :: particle system does not exist!");
        return;
    }
    if (index < 0 || index >= int(s->emitters.size())) {
        g_DebugConsole->Output("part_emitter_stream :: specified emitter does not exist");
        return;
    }
    // The type is not checked here; an id that names no type makes later spawns add nothing.
    s->emitters[std::size_t(index)]->parttype = type;
    s->emitters[std::size_t(index)]->number = number;
}

// ---- Birth

void Particle_UpdateColour(CParticle* p) {
    const std::int32_t* c = p->colours;
    // Modes 3 to 5 draw their colour here at birth and keep it, because Particle_ColourOverLife
    // leaves them alone. Sending a life of 0 or less this way also protects the division at the
    // end.
    if (p->age == 0 || p->life <= 0) {
        switch (p->colourMode) {
            case 3: {
                // The colours array holds a lower and an upper bound for each channel; red goes
                // into the lowest byte.
                const int r = int(Range(float(c[0]), float(c[1]))), g = int(Range(float(c[2]), float(c[3]))),
                          b = int(Range(float(c[4]), float(c[5])));
                p->colour = std::uint32_t(r & 255) | std::uint32_t(g & 255) << 8 | std::uint32_t(b & 255) << 16;
                return;
            }
            case 4: {
                const float h = std::clamp(std::trunc(Range(float(c[0]), float(c[1]))), 0.0f, 255.0f);
                const float s = std::clamp(std::trunc(Range(float(c[2]), float(c[3]))), 0.0f, 255.0f);
                const float v = std::clamp(std::trunc(Range(float(c[4]), float(c[5]))), 0.0f, 255.0f);
                p->colour = HSV_ToColour(h, s, v);
                return;
            }
            case 5:
                // One random amount serves all three channels, so the result lies on the line
                // between the two colours.
                p->colour = Particle_Mix(std::uint32_t(c[0]), std::uint32_t(c[1]), float(Random_Real(1)));
                return;
            default:
                p->colour = std::uint32_t(c[0]);
                return;
        }
    }
    Particle_ColourOverLife(p, float(p->age) / float(p->life));
}

// Appends up to n particles at one point to the emitter's list. The system may be null, as it only
// serves to turn directions, but without a type or an emitter nothing is born.
void Particles_Spawn(CParticleSystem* s, CParticleEmitter* e, float x, float y, int type, int n,
                     const std::uint32_t* forcedColour) {
    const CParticleType* t = ParticleType_Get(type);
    if (!t || !e || n <= 0) return;
    // A request that does not fit is cut short, not refused: 50 asked with room for 10 gives 10.
    n = Room(int(std::min(double(n), kParticleEmissionCap)));
    if (n <= 0) return;
    // All the storage is made before the loop, so no reallocation happens between births.
    Grow(e, n);
    g_Particles.particleCount += n;
    for (int i = 0; i < n; ++i) {
        CParticle& p = e->particles[std::size_t(e->count)];
        p.x = p.xprevious = x;
        p.y = p.yprevious = y;
        p.alive = true;
        p.type = type;
        p.speed = Range(t->speed_min, t->speed_max);
        p.direction = Range(t->dir_min, t->dir_max);
        p.angle = Range(t->ang_min, t->ang_max);
        // Lives near the int limits round up past them as floats; the life saturates instead.
        p.life =
            int(std::clamp(double(Range(float(t->life_min), float(t->life_max))), double(INT_MIN), double(INT_MAX)));
        p.age = 0;
        p.colourMode = t->color_mode;
        std::copy(t->color, t->color + 6, p.colours);
        // Age, life, mode and colours must be set before this call, which reads them all.
        Particle_UpdateColour(&p);
        p.alpha = t->alpha1;
        // One draw sets both sizes, so they keep step: 1 to 2 wide and 2 to 4 high gives 1.5 by 3
        // at u = 0.5.
        const float u = float(Random_Real(1));
        p.xsize = t->size_xmin + (t->size_xmax - t->size_xmin) * u;
        p.ysize = t->size_ymin + (t->size_ymax - t->size_ymin) * u;
        p.firstImage = t->random ? std::int32_t(Random_Int(10000)) : t->frame;
        p.image = float(p.firstImage);
        // In global space the particles are drawn without the system's matrix, so its rotation is
        // added to the direction at birth.
        if (s && s->globalSpace) p.direction += float(std::atan2(s->matrix[4], s->matrix[0]) * kParticleDegrees);
        p.heading = 0;
        p.seed = std::int32_t(Random_Int(100000));
        // Comes after the type's own colour, whose random draws are thus still taken. Mode 0 then
        // holds the forced colour for the whole life.
        if (forcedColour) {
            p.colourMode = 0;
            p.colours[0] = std::int32_t(*forcedColour);
            p.colour = *forcedColour;
        }
        ++e->count;
    }
}

float Particle_Sample(float low, float high, int distribution) {
    if (high - low <= 0) return low;
    double value;
    // Rejection sampling of a bell curve: g is uniform from -3 to 3 and kept with probability
    // exp(-g * g / 2), nearly 1 around 0 and about 0.14 at 2.
    if (distribution == 1 || distribution == 2) {
        double g, p, u;
        do {
            g = (Random_Real(1) - 0.5) * 6;
            p = std::exp(-g * g / 2);
            u = Random_Real(1);
        } while (!(p > u));
        // Distribution 1 puts the peak in the middle, g = 0 giving 0.5. Distribution 2 wraps the
        // halves around, so 0.6 gives 0.1 and -0.6 gives 0.9, crowding both ends.
        value = distribution == 1 ? (g + 3) / 6 : (g < 0 ? g + 6 : g) / 6;
    } else {
        value = Random_Real(1);
    }
    return float(low + value * (double(high) - double(low)));
}

void Emitter_Emit(CParticleSystem* s, CParticleEmitter* e, float x0, float y0, float w, float h, int shape,
                  int distribution, int type, float number) {
    if (!s || !e) return;
    // The density is taken in double: in single precision 100 x 100 x 10 x 0.00003 falls short of 3.
    double n = Particles_SafeCount(e->relative ? double(w) * double(h) * double(number) * 0.00003 : double(number));
    // A negative number is a chance, not an amount: -4 draws from Random_Int(4) and emits one
    // particle only on a 0. Between -1 and 0 nothing is emitted.
    if (n < 0) {
        const double whole = std::floor(-n);
        if (whole < 1 || Random_Int(std::int32_t(whole)) != 0) return;
        n = 1;
    }
    int k = int(n);
    const double fraction = n - k;
    // The fraction becomes a chance of one more: 2.25 gives 2 particles, and 3 about a quarter of
    // the time.
    if (fraction > 0 && fraction >= Random_Real(1)) ++k;
    k = Room(k);
    if (k <= 0) return;
    // A type that names none still takes its draws: each spawn then adds nothing.
    Grow(e, k);
    // A point of the region is the origin plus u times edge a plus v times edge b; outside global
    // space the edges are simply the width and the height.
    float ox = x0, oy = y0, ax = w, ay = 0, bx = 0, by = h;
    // Here the particles are born in world coordinates, so the origin takes the full matrix, while
    // the edges, being directions, leave out the translation in m[12] and m[13].
    if (s->globalSpace) {
        const float* m = s->matrix;
        const float px = x0 + s->xdraw, py = y0 + s->ydraw;
        ox = px * m[0] + py * m[4] + m[12];
        oy = px * m[1] + py * m[5] + m[13];
        ax = w * m[0], ay = w * m[1];
        bx = h * m[4], by = h * m[5];
    }
    for (int i = 0; i < k; ++i) {
        float u, v;
        for (;;) {
            u = Particle_Sample(0, 1, distribution);
            v = Particle_Sample(0, 1, distribution);
            // With both coordinates crowding the ends, particles would gather in the corners.
            // Making one of them uniform spreads them along the edges; a line has only one free
            // coordinate and needs none of this.
            if (distribution == 2 && shape != 3) {
                if (Random_Real(1) < 0.5)
                    u = float(Random_Real(1));
                else
                    v = float(Random_Real(1));
            }
            // The tests run in the unit square and a miss draws both coordinates again, so the
            // circle becomes an ellipse when the region is not square.
            if (shape == 1 && (u - 0.5f) * (u - 0.5f) + (v - 0.5f) * (v - 0.5f) > 0.25f) continue;
            if (shape == 2 && std::fabs(u - 0.5f) + std::fabs(v - 0.5f) > 0.5f) continue;
            // With v equal to u the points lie on the diagonal from the region's first corner to
            // the opposite one.
            if (shape == 3) v = u;
            break;
        }
        Particles_Spawn(s, e, ox + u * ax + v * bx, oy + u * ay + v * by, type, 1, nullptr);
    }
}

void ParticleEmitter_Burst(CParticleSystem* s, CParticleEmitter* e, int type, float number) {
    // Emitter_Emit does not look at these flags itself, so the test has to happen here.
    if (!e || !e->exists || !e->enabled) return;
    Emitter_Emit(s, e, e->xmin, e->ymin, e->xmax - e->xmin, e->ymax - e->ymin, e->shape, e->distribution, type, number);
}

void ParticleEmitter_FromAsset(CParticleSystem* s, const CParticleEmitterAsset* asset) {
    // The system must not be null: ParticleEmitter_Create would return -1, which is no valid slot.
    const int index = ParticleEmitter_Create(s);
    CParticleEmitter* e = s->emitters[std::size_t(index)];
    // The particle type is shared with the asset by its id, not copied.
    static_cast<ParticleEmitterSettings&>(*e) = *asset;
    ParticleEmitter_SetDelay(e, asset->delay_min, asset->delay_max, asset->delay_unit);
    ParticleEmitter_SetInterval(e, asset->interval_min, asset->interval_max, asset->interval_unit);
    // A mode other than 0 with no delay left fires right away; mode 0 emits nothing at this point.
    // The countdowns must be drawn first, as the delay is tested here.
    if (e->enabled && e->mode != 0 && !(e->delay > 0)) ParticleEmitter_Burst(s, e, e->parttype, e->number);
}

void Particles_Create(int systemId, float x, float y, int type, int number, const std::uint32_t* forcedColour) {
    CParticleSystem* s = ParticleSystem_Find(systemId);
    if (!s) {
        g_DebugConsole->Output("part_particles_create :: particle system does not exist!");
        return;
    }
    // Checked before an emitter is looked for, so that an unknown type does not leave a new slot
    // behind.
    if (!ParticleType_Exists(type)) {
        g_DebugConsole->Output("part_particles_create :: particle type does not exist!");
        return;
    }
    auto it = std::find_if(s->emitters.begin(), s->emitters.end(),
                           [](const CParticleEmitter* e) { return e->exists && e->enabled; });
    // The first enabled emitter takes the particles, and one is created only when there is none.
    CParticleEmitter* e = it != s->emitters.end() ? *it : s->emitters[std::size_t(ParticleEmitter_Create(s))];
    Particles_Spawn(s, e, x, y, type, number, forcedColour);
}

void Particles_Burst(int systemId, float x, float y, int assetIndex) {
    CParticleSystem* s = ParticleSystem_Find(systemId);
    if (!s) {
        g_DebugConsole->Output("part_particles_burst :: particle system does not exist!");
        return;
    }
    const CParticleSystemAsset* asset = ParticleSystemAsset_Get(assetIndex);
    if (!asset) {
        g_DebugConsole->Output("part_particles_burst :: particle system asset does not exist!");
        return;
    }
    std::vector<int> listed;
    for (std::size_t i = 0; i < s->emitters.size(); ++i)
        if (s->emitters[i]->exists && s->emitters[i]->enabled) listed.push_back(int(i));
    // The list is topped up with new emitters until each of the asset's emitters has a slot of its
    // own.
    const std::size_t m = asset->emitters.size();
    while (listed.size() < m) listed.push_back(ParticleEmitter_Create(s));
    for (std::size_t k = 0; k < m; ++k) {
        // The asset's emitters are paired from the last to the first: with three of them,
        // listed[0] takes number 2 and listed[2] takes number 0. One that is missing or disabled
        // leaves its slot unused without shifting the others.
        const CParticleEmitterAsset* a = ParticleEmitterAsset_Get(asset->emitters[m - 1 - k]);
        if (!a || !a->enabled) continue;
        Emitter_Emit(s, s->emitters[std::size_t(listed[k])], a->xmin + x, a->ymin + y, a->xmax - a->xmin,
                     a->ymax - a->ymin, a->shape, a->distribution, a->parttype, a->number);
    }
}

void Particles_Clear(CParticleSystem* s) {
    if (!s) return;
    for (CParticleEmitter* e : s->emitters) {
        // Swapping releases the storage as well; the next spawn grows it again.
        std::vector<CParticle>().swap(e->particles);
        // The global count must drop before the emitter's own is zeroed, or the cap would go on
        // counting particles that are gone.
        g_Particles.particleCount -= e->count;
        e->count = 0;
    }
}

// Counts every slot, including those of destroyed emitters whose particles are still alive; a null
// system has 0.
int Particles_Count(const CParticleSystem* s) {
    int n = 0;
    if (s)
        for (const CParticleEmitter* e : s->emitters) n += e->count;
    return n;
}

// The twelve ready-made effects: a fixed set of 35 particle types reconfigured at every call, two
// shared persistent systems (below and above everything) and a system per layer on demand. Speeds
// and lives are scaled so that the effects look alike at any game speed above 30.
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_Random.h"

#include <cmath>

namespace {
// The first of each kind's types: six for kind 0, three each for kinds 1 to 9, one each for 10, 11.
int GroupStart(int kind) {
    // Expects a kind from 0 to 11. Kind 3 starts at 6 + 3 * 2 = 12 and kind 11 at 34, the last of
    // the 35 types.
    if (kind == 0) return 0;
    if (kind <= 9) return 6 + 3 * (kind - 1);
    return 33 + (kind - 10);
}

// Carries the speed factor, the size and the type being set up. The setters act on the current
// type, so it must be assigned before they are called; kind 0 switches it halfway.
struct Builder {
    float f;
    int size; // 0 small, 1 medium, 2 large
    int type;
    // Lives are divided by the factor while speeds and growth are multiplied by it, so the totals
    // hold: growth of 0.05 over 10 steps at factor 1 equals 0.025 over 20 steps at 0.5.
    int Life(double n) const { return int(std::lround(n / f)); }
    template <typename T> T Pick(T small, T medium, T large) const {
        return size == 0 ? small : size == 1 ? medium : large;
    }
    void Size(float min, float max, float incr) const { ParticleType_SetSize(type, min, max, incr, 0); }
    void Spin() const { ParticleType_SetOrientation(type, 0, 360, 0, 0, false); }
    void Life(double min, double max) const { ParticleType_SetLife(type, Life(min), Life(max)); }
};

// The colour is forced onto the new particles instead of being written to the type, so particles
// of one type can live side by side in different colours.
void Emit(int system, float x, float y, int type, int n, std::uint32_t colour) {
    Particles_Create(system, x, y, type, n, &colour);
}

// Sets up the types of one effect and emits at once. Drawing reads shape, scale and wiggles from
// the type, so a change here also reaches particles of that type that are still alive.
void Build(int system, int kind, float x, float y, int size, std::uint32_t colour) {
    const int group = GroupStart(kind);
    const std::int32_t* types = g_Particles.effectTypes;
    // Kind 4 at size 2 takes type 15 + 2 = 17. Kind 3 uses type 13 at every size, and kinds 10 and
    // 11 have a single type each.
    Builder b{ParticleEffects_SpeedFactor(), size, types[group + (kind == 3 ? 1 : kind >= 10 ? 0 : size)]};
    const float f = b.f;
    switch (kind) {
        case 0: {
            // Size 2 uses types 4 and 5: the main one flies outward, the secondary one is a single
            // growing particle.
            const int main = types[group + 2 * size], secondary = types[group + 2 * size + 1];
            const float s = b.Pick(0.1f, 0.3f, 0.4f);
            b.type = main;
            ParticleType_SetShape(main, 10);
            b.Size(s, s, b.Pick(0.05f, 0.1f, 0.2f) * f);
            b.Spin();
            ParticleType_SetDirection(main, 0, 360, 0, 0);
            const float speed = b.Pick(2.0f, 4.0f, 7.0f) * f;
            ParticleType_SetSpeed(main, speed, speed, b.Pick(-0.1f, -0.18f, -0.2f) * f, 0);
            ParticleType_SetAlpha2(main, 0.6f, 0);
            b.Life(b.Pick(10, 12, 15), b.Pick(15, 17, 20));
            b.type = secondary;
            ParticleType_SetShape(secondary, 10);
            b.Size(s, s, b.Pick(0.1f, 0.2f, 0.4f) * f);
            b.Spin();
            ParticleType_SetAlpha2(secondary, 0.8f, 0);
            b.Life(b.Pick(15, 17, 20), b.Pick(15, 17, 20));
            Emit(system, x, y, main, 20, colour);
            // Colour 0 makes this one black whatever colour the caller asked for.
            Emit(system, x, y, secondary, 1, 0);
            return;
        }
        case 1:
        case 2:
            ParticleType_SetShape(b.type, 6);
            ParticleType_SetAlpha2(b.type, 1, 0);
            // Both kinds start at size 0 and exist only through their growth; kind 2 is also
            // flattened to half its height.
            b.Size(0, 0, (kind == 1 ? b.Pick(0.15f, 0.25f, 0.4f) : b.Pick(0.2f, 0.35f, 0.6f)) * f);
            if (kind == 2) ParticleType_SetScale(b.type, 1, 0.5f);
            b.Life(b.Pick(10, 13, 18), b.Pick(12, 15, 20));
            Emit(system, x, y, b.type, 1, colour);
            return;
        case 3:
            ParticleType_SetShape(b.type, 8);
            b.Size(0.1f, 0.2f, 0);
            ParticleType_SetSpeed(b.type, 0.5f * f, b.Pick(3.0f, 6.0f, 8.0f) * f, 0, 0);
            ParticleType_SetDirection(b.type, 0, 360, 0, 0);
            ParticleType_SetAlpha2(b.type, 1, 0.4f);
            b.Life(b.Pick(15, 20, 30), b.Pick(25, 30, 40));
            ParticleType_SetGravity(b.type, b.Pick(0.1f, 0.15f, 0.17f) * f, 270);
            Emit(system, x, y, b.type, b.Pick(75, 150, 250), colour);
            return;
        case 4:
        case 5: {
            ParticleType_SetShape(b.type, 10);
            b.Size(b.Pick(0.2f, 0.4f, 0.4f), b.Pick(0.4f, 0.7f, 1.0f), -0.01f * f);
            ParticleType_SetAlpha2(b.type, 0.4f, 0);
            const int life = b.Pick(25, 30, 50);
            // Equal bounds give all the puffs the same life.
            b.Life(life, life);
            if (kind == 5) {
                ParticleType_SetSpeed(b.type, b.Pick(3.0f, 5.0f, 6.0f) * f, b.Pick(4.0f, 6.0f, 7.0f) * f, 0, 0);
                ParticleType_SetDirection(b.type, 90, 90, 0, 0);
            }
            const int r = b.Pick(5, 15, 30), n = b.Pick(6, 11, 16);
            for (int i = 0; i < n; ++i) {
                // The puffs scatter over a square of side 2r around the point, r being 5, 15 or
                // 30. The vertical offset is drawn first; swapping the two draws changes the
                // result for a given random sequence.
                const float dy = float(Random_Int(2 * r)), dx = float(Random_Int(2 * r));
                Emit(system, x - float(r) + dx, y - float(r) + dy, b.type, 1, colour);
            }
            return;
        }
        case 6:
        case 7:
        case 8: {
            ParticleType_SetShape(b.type, kind == 6 ? 4 : kind == 7 ? 9 : 8);
            const float s = b.Pick(0.4f, 0.75f, 1.2f);
            // The small kind 6 has its bounds reversed, 0.4 and 0.3. Particles_Spawn interpolates
            // between them in either order, so sizes still fall from 0.3 to 0.4.
            b.Size(s, kind == 6 && size == 0 ? 0.3f : s, b.Pick(-0.02f, -0.03f, -0.04f) * f);
            b.Spin();
            const int life = b.Pick(20, 25, 30);
            b.Life(life, life);
            Emit(system, x, y, b.type, 1, colour);
            return;
        }
        case 9: {
            ParticleType_SetShape(b.type, 10);
            const float s = b.Pick(2.0f, 4.0f, 8.0f);
            b.Size(s, s, 0);
            ParticleType_SetScale(b.type, 1, 0.5f);
            // The alpha goes from 0 up to 0.3 and back to 0, so the cloud fades in as well as out.
            ParticleType_SetAlpha3(b.type, 0, 0.3f, 0);
            b.Life(100, 100);
            Emit(system, x, y, b.type, 1, colour);
            return;
        }
        case 10:
        case 11: {
            // Width, height and lives all come from the current room, so without one nothing can
            // be emitted.
            if (!Run_Room) return;
            const float w = float(Run_Room->width), h = float(Run_Room->height);
            if (kind == 10) {
                ParticleType_SetShape(b.type, 3);
                b.Size(0.2f, 0.3f, 0);
                ParticleType_SetOrientation(b.type, 0, 0, 0, 0, true);
                ParticleType_SetSpeed(b.type, 7 * f, 7 * f, 0, 0);
                ParticleType_SetDirection(b.type, 260, 260, 0, 0);
                ParticleType_SetAlpha1(b.type, 0.4f);
                // The life follows the room's height so that the fall covers it: with a height of
                // 1000 and factor 1, 200 steps at speed 7 travel 1400. The factor cancels out of
                // that distance.
                b.Life(0.2 * h, 0.2 * h);
            } else {
                ParticleType_SetShape(b.type, 13);
                b.Size(0.1f, 0.25f, 0);
                ParticleType_SetAlpha1(b.type, 0.6f);
                b.Spin();
                ParticleType_SetSpeed(b.type, 2.5f * f, 3 * f, 0, 0);
                ParticleType_SetDirection(b.type, 240, 300, 0, 20);
                b.Life(0.5 * h, 0.5 * h);
            }
            const int n = kind == 10 ? b.Pick(2, 5, 9) : b.Pick(1, 3, 7);
            for (int i = 0; i < n; ++i) {
                // The caller's x and y play no part here. Drops start 10 to 30 above the room's
                // top edge and spread over 1.2 times its width, which kind 11 shifts 60 to the
                // left.
                const float u = float(Random_Real(1)), v = float(Random_Real(20));
                Emit(system, w * u * 1.2f - (kind == 11 ? 60.0f : 0.0f), v - 30, b.type, 1, colour);
            }
            return;
        }
        default:
            return;
    }
}
} // namespace

float ParticleEffects_SpeedFactor() {
    const int target = int(FrameTimer_GetFPS(&g_MainFrameTimer));
    const int measured = g_RunFps;
    // At 30 or below on either side the effects run unscaled, which also keeps zero out of the
    // divisions.
    if (target <= 30 || measured <= 30) return 1;
    // The target rate counts while the measured one is close to it: 60 against 55 gives 30 / 60 =
    // 0.5. When the game lags, as with 60 against 40, the measured rate is used and gives 0.75.
    return double(target) / double(measured) < 1.2 ? 30.0f / float(target) : 30.0f / float(measured);
}

void ParticleEffects_Init() {
    auto shared = [](std::int32_t& id, float depth) {
        // The id is replaced only when its system is gone, so a destroyed shared system comes back
        // at the next call.
        if (ParticleSystem_Exists(id)) return;
        id = ParticleSystem_CreateOnLayer(-1, true, -1);
        ParticleSystem_SetDepth(id, depth);
    };
    shared(g_Particles.lowerEffects, 50);
    shared(g_Particles.upperEffects, -15000);
    // Without the flag each call would create another 35 types.
    if (g_Particles.effectTypesMade) return;
    for (std::int32_t& t : g_Particles.effectTypes) t = ParticleType_Create();
    g_Particles.effectTypesMade = true;
}

void ParticleEffects_Create(int system, int kind, float x, float y, int size, std::uint32_t colour) {
    // The system id was passed by value, so a caller who wants a shared system must have had it
    // created before making this call.
    ParticleEffects_Init();
    if (kind < 0 || kind > 11) return;
    // Sizes other than 0 and 2 count as medium.
    Build(system, kind, x, y, size == 0 ? 0 : size == 2 ? 2 : 1, colour);
}

int ParticleEffects_SystemOfLayer(CLayer* layer) {
    // The layer must not be null. It remembers its system's id, and a new system is made only when
    // that one no longer exists.
    if (!ParticleSystem_Exists(layer->effectParticleSystem))
        layer->effectParticleSystem = ParticleSystem_CreateOnLayer(layer->id, false, -1);
    return layer->effectParticleSystem;
}

void ParticleEffects_Clear() {
    // Only the particles go; the shared systems and the types stay for the next effect. A system
    // that is not found is passed over by Particles_Clear.
    Particles_Clear(ParticleSystem_Find(g_Particles.lowerEffects));
    Particles_Clear(ParticleSystem_Find(g_Particles.upperEffects));
}

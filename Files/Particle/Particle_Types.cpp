// The particle state, the type table and the asset tables, and the two entry points that empty
// everything: at early start-up (Particles_ResetTables) and at shutdown (Particles_FreeAll).
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"

#include <algorithm>

// Holds the one particle state that the systems and types share, and manages the type and asset
// tables in it. A type's index is its slot, so destroying leaves a gap that the next creation
// fills. The setters reach a type through WithType and do nothing when the index has none. A
// system asset owns emitter assets and types by index, and freeing it frees those too.
// Particles_FreeAll empties the running systems and then relies on Particles_ResetTables to
// release everything else.
ParticleState g_Particles;

namespace {
// Runs the change on the type, or silently does nothing when there is none, so the setters need no
// checks of their own.
template <typename F> void WithType(int index, F f) {
    if (CParticleType* t = ParticleType_Get(index)) f(*t);
}
} // namespace

bool ParticleType_Exists(int index) {
    return ParticleType_Get(index) != nullptr;
}
int ParticleType_TableSize() {
    return int(g_Particles.types.size());
}

// Takes the lowest empty slot: [A, empty, C] gives 1, while a full table of three grows and gives
// 3.
int ParticleType_Create() {
    auto& types = g_Particles.types;
    auto slot = std::find(types.begin(), types.end(), nullptr);
    const int index = int(slot - types.begin());
    if (slot == types.end()) types.push_back(nullptr);
    types[std::size_t(index)] = new CParticleType;
    return index;
}

// The slot is emptied, not erased, so the other types keep their indices.
void ParticleType_Destroy(int index) {
    if (!ParticleType_Get(index)) return;
    delete g_Particles.types[std::size_t(index)];
    g_Particles.types[std::size_t(index)] = nullptr;
}

void ParticleType_Clear(int index) {
    WithType(index, [](CParticleType& t) {
        // The last three colour words and the blend survive a clear.
        const CParticleType kept = t;
        // Assigning in place keeps the record's address and index valid. The copy above must be
        // taken first, as this line wipes the values restored below.
        t = CParticleType{};
        std::copy(kept.color + 3, kept.color + 6, t.color + 3);
        t.additive = kept.additive;
    });
}

// Unlike destroying types one by one, this drops the slots as well, so indices start from 0 again.
// The flag is cleared with them so that it does not outlast the table.
void ParticleType_FreeAll() {
    for (CParticleType* t : g_Particles.types) delete t;
    g_Particles.types.clear();
    g_Particles.types.shrink_to_fit();
    g_Particles.effectTypesMade = false;
}

// Slots [A, empty, C, empty] give 2 live, highest index 2 and 4 slots; an empty table gives a
// highest index of -1.
int ParticleType_Stats(int* maxIndex, int* slots) {
    int live = 0, highest = -1;
    for (std::size_t i = 0; i < g_Particles.types.size(); ++i)
        if (g_Particles.types[i]) ++live, highest = int(i);
    if (maxIndex) *maxIndex = highest;
    if (slots) *slots = int(g_Particles.types.size());
    return live;
}

void ParticleType_SetShape(int index, int shape) {
    // Choosing a shape drops the sprite; ParticleType_SetSprite, by contrast, leaves the shape
    // value as it was.
    WithType(index, [&](CParticleType& t) { t.shape = shape, t.sprite = -1; });
}
void ParticleType_SetSprite(int index, int sprite, bool animate, bool stretch, bool random) {
    WithType(index,
             [&](CParticleType& t) { t.sprite = sprite, t.animate = animate, t.stretch = stretch, t.random = random; });
}
void ParticleType_SetSubimage(int index, int frame) {
    WithType(index, [&](CParticleType& t) { t.frame = frame; });
}
void ParticleType_SetSizeX(int index, float min, float max, float incr, float wiggle) {
    WithType(index, [&](CParticleType& t) {
        t.size_xmin = min, t.size_xmax = max, t.size_xincr = incr, t.size_xwiggle = wiggle;
    });
}
void ParticleType_SetSizeY(int index, float min, float max, float incr, float wiggle) {
    WithType(index, [&](CParticleType& t) {
        t.size_ymin = min, t.size_ymax = max, t.size_yincr = incr, t.size_ywiggle = wiggle;
    });
}
void ParticleType_SetSize(int index, float min, float max, float incr, float wiggle) {
    ParticleType_SetSizeX(index, min, max, incr, wiggle);
    ParticleType_SetSizeY(index, min, max, incr, wiggle);
}
void ParticleType_SetScale(int index, float xscale, float yscale) {
    WithType(index, [&](CParticleType& t) { t.xscale = xscale, t.yscale = yscale; });
}
void ParticleType_SetLife(int index, int min, int max) {
    WithType(index, [&](CParticleType& t) { t.life_min = min, t.life_max = max; });
}
void ParticleType_SetStep(int index, int number, int type) {
    WithType(index, [&](CParticleType& t) { t.step_number = number, t.step_type = type; });
}
void ParticleType_SetDeath(int index, int number, int type) {
    WithType(index, [&](CParticleType& t) { t.death_number = number, t.death_type = type; });
}
void ParticleType_SetSpeed(int index, float min, float max, float incr, float wiggle) {
    WithType(index, [&](CParticleType& t) {
        t.speed_min = min, t.speed_max = max, t.speed_incr = incr, t.speed_wiggle = wiggle;
    });
}
void ParticleType_SetDirection(int index, float min, float max, float incr, float wiggle) {
    WithType(index,
             [&](CParticleType& t) { t.dir_min = min, t.dir_max = max, t.dir_incr = incr, t.dir_wiggle = wiggle; });
}
void ParticleType_SetOrientation(int index, float min, float max, float incr, float wiggle, bool relative) {
    WithType(index, [&](CParticleType& t) {
        t.ang_min = min, t.ang_max = max, t.ang_incr = incr, t.ang_wiggle = wiggle, t.ang_relative = relative;
    });
}
void ParticleType_SetGravity(int index, float amount, float direction) {
    WithType(index, [&](CParticleType& t) { t.grav_amount = amount, t.grav_dir = direction; });
}
void ParticleType_SetColours(int index, int mode, const std::int32_t* words, int count) {
    WithType(index, [&](CParticleType& t) {
        t.color_mode = mode;
        // At most six words are taken. A shorter list replaces only the first ones: with a count
        // of 2, words 2 to 5 keep their earlier values.
        std::copy(words, words + std::min(count, 6), t.color);
    });
}
void ParticleType_SetAlpha1(int index, float a) {
    ParticleType_SetAlpha3(index, a, a, a);
}
void ParticleType_SetAlpha2(int index, float a1, float a3) {
    // The middle value is the average: 1 and 0 give 1, 0.5, 0, an even fade.
    ParticleType_SetAlpha3(index, a1, (a1 + a3) / 2, a3);
}
void ParticleType_SetAlpha3(int index, float a1, float a2, float a3) {
    WithType(index, [&](CParticleType& t) { t.alpha1 = a1, t.alpha2 = a2, t.alpha3 = a3; });
}
void ParticleType_SetBlend(int index, bool additive) {
    WithType(index, [&](CParticleType& t) { t.additive = additive; });
}

// ---- Assets

CParticleSystemAsset* ParticleSystemAsset_Get(int index) {
    if (index < 0 || index >= int(g_Particles.systemAssets.size())) return nullptr;
    return g_Particles.systemAssets[std::size_t(index)];
}
bool ParticleSystemAsset_Exists(int index) {
    return ParticleSystemAsset_Get(index) != nullptr;
}
// Null covers both an index out of range and a slot already emptied, which lets
// ParticleSystemAsset_Free skip emitters that are gone.
CParticleEmitterAsset* ParticleEmitterAsset_Get(int index) {
    if (index < 0 || index >= int(g_Particles.emitterAssets.size())) return nullptr;
    return g_Particles.emitterAssets[std::size_t(index)];
}

// Frees the asset with the emitters and types it owns; null is accepted. The asset itself goes
// last because its lists are read until then.
void ParticleSystemAsset_Free(CParticleSystemAsset* asset) {
    if (!asset) return;
    auto& systems = g_Particles.systemAssets;
    // The slot is cleared only if it holds this very record, so freeing an asset that was never
    // put in the table cannot drop another one with the same index.
    if (asset->index >= 0 && asset->index < int(systems.size()) && systems[std::size_t(asset->index)] == asset)
        systems[std::size_t(asset->index)] = nullptr;
    for (std::int32_t e : asset->ownedEmitters)
        if (CParticleEmitterAsset* a = ParticleEmitterAsset_Get(e)) {
            delete a;
            g_Particles.emitterAssets[std::size_t(e)] = nullptr;
        }
    for (std::int32_t t : asset->ownedTypes) ParticleType_Destroy(t);
    delete asset;
}

// The resource area's view of the system assets.
int ParticleSystemResource_Find(const char* name) {
    if (!name) return -1;
    // The first match wins and its index field is returned, not its position. Unnamed assets are
    // skipped, so an empty name finds nothing.
    for (CParticleSystemAsset* a : g_Particles.systemAssets)
        if (a && !a->name.empty() && a->name == name) return a->index;
    return -1;
}
// The pointer refers to the asset's own string and is valid only while that asset lives and keeps
// its name. An unnamed asset gives null, like an empty slot.
const char* ParticleSystemResource_GetName(int slot) {
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(slot);
    return a && !a->name.empty() ? a->name.c_str() : nullptr;
}
// Appends to the list without clearing what the caller already has in it.
void ParticleSystemResource_ListIds(std::vector<int>& ids) {
    for (CParticleSystemAsset* a : g_Particles.systemAssets)
        if (a) ids.push_back(a->index);
}

// ---- The whole state

namespace {
// Each record is deleted through its own table, so the owned lists are not followed and no emitter
// is deleted twice. Owned types are not touched here; Particles_ResetTables frees them beforehand.
void FreeAssets() {
    for (CParticleEmitterAsset* a : g_Particles.emitterAssets) delete a;
    for (CParticleSystemAsset* a : g_Particles.systemAssets) delete a;
    g_Particles.emitterAssets.clear();
    g_Particles.systemAssets.clear();
}
} // namespace

void Particles_ResetTables() {
    ParticleType_FreeAll();
    ParticleSystem_DestroyAll();
    FreeAssets();
    ParticleShapes_FreeTextures();
    // Must come last: the tables hold plain pointers, so replacing the state earlier would lose
    // records not yet freed. It also returns the counters and other fields to their first values.
    g_Particles = ParticleState{};
}

void Particles_FreeAll() {
    // Systems are emptied here while the types still exist, since Particles_ResetTables frees the
    // types before the systems.
    ParticleSystem_ForEach([](CParticleSystem* s) {
        Particles_Clear(s);
        ParticleEmitter_DestroyAll(s);
    });
    Particles_ResetTables();
}

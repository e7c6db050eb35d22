// Particles: types (templates shared by every system), system and emitter assets (from the data
// file or particle_add), running systems with their emitters and particles, the step, the drawing
// and the ready-made effects. Everything lives in one state record (g_Particles), emptied in one
// place (Particles_ResetTables).
// Where each job lives: Particle_Types.cpp (types, assets, the state), Particle_Chunk.cpp (PSEM,
// PSYS), Particle_Systems.cpp (the system table, layers, rooms), Particle_Emit.cpp (emitters,
// spawning, emission), Particle_Update.cpp (the step), Particle_Draw.cpp (drawing, shapes),
// Particle_Builtins.cpp (script API), Particle_Effects.cpp (presets).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CLayer;
struct NativeTexture;
struct TexturePageEntry;

constexpr int kParticleShapeCount = 14;
// Degrees to radians and back, as every particle angle is turned.
constexpr float kParticleRadians = 0.017453292f;
constexpr float kParticleDegrees = 180.0f / 3.1415927f;
// Ids at or below this are direct slots; ids chosen by layers and sequences lie above it.
constexpr std::int32_t kParticleDirectIdLimit = 0x7FFFFF;
// The most particles one emission or spawn makes (a larger or non-finite count is cut to this).
constexpr double kParticleEmissionCap = 1000000.0;
// Living particles of every system together: step and death particles multiply each step, and
// past this a spawn makes fewer (or none) rather than exhausting memory.
constexpr std::int64_t kParticleTotalCap = 2000000;
constexpr int kParticleEffectTypeCount = 35;

struct CParticleType {
    std::int32_t sprite = -1;
    std::int32_t frame = 0;
    bool animate = true, stretch = false, random = false;
    std::int32_t shape = 0;
    float size_xmin = 1, size_xmax = 1, size_ymin = 1, size_ymax = 1;
    float size_xincr = 0, size_yincr = 0, size_xwiggle = 0, size_ywiggle = 0;
    float xscale = 1, yscale = 1;
    std::int32_t life_min = 100, life_max = 100;
    std::int32_t death_type = 0, death_number = 0, step_type = 0, step_number = 0;
    float speed_min = 0, speed_max = 0, speed_incr = 0, speed_wiggle = 0;
    float dir_min = 0, dir_max = 0, dir_incr = 0, dir_wiggle = 0;
    float grav_amount = 0, grav_dir = 270;
    float ang_min = 0, ang_max = 0, ang_incr = 0, ang_wiggle = 0;
    bool ang_relative = false;
    std::int32_t color_mode = 0;
    std::int32_t color[6] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0, 0, 0};
    float alpha1 = 1, alpha2 = 1, alpha3 = 1;
    bool additive = false;
};

struct CParticle {
    bool alive = false;
    std::int32_t type = 0, age = 0, life = 0;
    float x = 0, y = 0, xprevious = 0, yprevious = 0;
    float speed = 0, direction = 0, angle = 0;
    // The motion as a vector, kept so that a step does not turn angles into vectors and back:
    // heading 0: speed and direction hold it, (ux, uy) is not worked out; 1: (ux, uy) is the unit
    // vector of direction; 2: (ux, uy) is the unit vector and direction is to be worked out from
    // it; 3: (ux, uy) is the velocity, speed and direction are to be worked out from it
    // (Particle_Speed, Particle_Direction).
    float ux = 1, uy = 0;
    std::uint8_t heading = 0;
    std::int32_t colourMode = 0;
    std::int32_t colours[6] = {};
    std::uint32_t colour = 0;
    float alpha = 1, xsize = 1, ysize = 1;
    std::int32_t firstImage = 0;
    float image = 0;
    std::int32_t seed = 0;
};

// The settings an emitter asset stores and a running emitter carries.
struct ParticleEmitterSettings {
    std::string name; // empty: none
    bool enabled = true;
    std::int32_t mode = -1; // -1 none, 0 stream, 1 burst
    float number = 0;
    bool relative = false;
    double delay_min = 0, delay_max = 0;
    std::int32_t delay_unit = 1; // 1 steps, 0 seconds
    double interval_min = 0, interval_max = 0;
    std::int32_t interval_unit = 1;
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    std::int32_t distribution = 0; // 0 uniform, 1 gaussian, 2 inverse gaussian
    std::int32_t shape = 0;        // 0 rectangle, 1 ellipse, 2 diamond, 3 line
    std::int32_t parttype = 0;
};
using CParticleEmitterAsset = ParticleEmitterSettings;

struct CParticleEmitter : ParticleEmitterSettings {
    std::vector<CParticle> particles; // records kept for reuse; the first `count` are live
    std::int32_t count = 0;
    bool exists = false, draining = false;
    double delay = 0, interval = 0;
};

struct CParticleSystemAsset {
    std::string name; // empty: none
    std::int32_t xorigin = 0, yorigin = 0;
    std::int32_t drawOrder = 0; // 0 oldest first
    bool globalSpace = false;
    std::vector<std::int32_t> emitters; // emitter-asset indices, as stored
    std::int32_t index = -1;
    std::vector<std::int32_t> ownedEmitters, ownedTypes;
};

struct CParticleSystem {
    std::int32_t id = -1;
    std::int32_t asset = -1;
    std::vector<CParticleEmitter*> emitters;
    bool oldtonew = true;
    float depth = 0;
    float xorigin = 0, yorigin = 0, xdraw = 0, ydraw = 0;
    bool autoUpdate = true, autoDraw = true;
    std::uint32_t colour = 0xFFFFFF;
    float alpha = 1, angle = 0;
    bool globalSpace = false;
    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::int32_t elementId = -1;
    bool destroyAtRoomEnd = false;
    bool remembersLayer = false;
    std::string rememberedLayer; // the room layer a persistent system sat on across a room change
};

// ---- The state of the whole subsystem.
struct ParticleState {
    std::vector<CParticleType*> types;
    std::vector<CParticleEmitterAsset*> emitterAssets;
    std::vector<CParticleSystemAsset*> systemAssets;
    std::vector<CParticleSystem*> direct; // by id
    std::vector<CParticleSystem*> sorted; // chosen ids, ascending
    std::size_t sortedCapacity = 2;       // the sorted part's room, doubled and halved as it fills
    CParticleSystem* sortedCache = nullptr;
    std::int32_t emitterCount = 0;  // existing emitters of every system
    std::int64_t particleCount = 0; // living particles of every system, at most kParticleTotalCap
    std::int32_t lowerEffects = -1, upperEffects = -1;
    bool effectTypesMade = false;
    std::int32_t effectTypes[kParticleEffectTypeCount] = {};
    TexturePageEntry* embeddedShapes[kParticleShapeCount] = {};
    NativeTexture* shapeTextures[kParticleShapeCount] = {};
    // The shape textures are made by the first draw of a particle: laying out the shapes and
    // uploading them is a few milliseconds of start-up that a game without particles never uses.
    bool shapeTexturesPending = false;
};
extern ParticleState g_Particles;

// ---- Types
int ParticleType_Create();
void ParticleType_Destroy(int index);
void ParticleType_Clear(int index);
bool ParticleType_Exists(int index);
// Null for an index naming no type.
inline CParticleType* ParticleType_Get(int index) {
    const auto& types = g_Particles.types;
    return std::uint32_t(index) < types.size() ? types[std::size_t(index)] : nullptr;
}
int ParticleType_TableSize();
void ParticleType_FreeAll();
int ParticleType_Stats(int* maxIndex, int* slots);
void ParticleType_SetShape(int index, int shape);
void ParticleType_SetSprite(int index, int sprite, bool animate, bool stretch, bool random);
void ParticleType_SetSubimage(int index, int frame);
void ParticleType_SetSize(int index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeX(int index, float min, float max, float incr, float wiggle);
void ParticleType_SetSizeY(int index, float min, float max, float incr, float wiggle);
void ParticleType_SetScale(int index, float xscale, float yscale);
void ParticleType_SetLife(int index, int min, int max);
void ParticleType_SetStep(int index, int number, int type);
void ParticleType_SetDeath(int index, int number, int type);
void ParticleType_SetSpeed(int index, float min, float max, float incr, float wiggle);
void ParticleType_SetDirection(int index, float min, float max, float incr, float wiggle);
void ParticleType_SetOrientation(int index, float min, float max, float incr, float wiggle, bool relative);
void ParticleType_SetGravity(int index, float amount, float direction);
// Colour modes 0..5: one, two, three colours, RGB ranges, HSV ranges, mix.
void ParticleType_SetColours(int index, int mode, const std::int32_t* words, int count);
void ParticleType_SetAlpha1(int index, float a);
void ParticleType_SetAlpha2(int index, float a1, float a3);
void ParticleType_SetAlpha3(int index, float a1, float a2, float a3);
void ParticleType_SetBlend(int index, bool additive);

// ---- Assets
CParticleSystemAsset* ParticleSystemAsset_Get(int index);
bool ParticleSystemAsset_Exists(int index);
CParticleEmitterAsset* ParticleEmitterAsset_Get(int index);
void ParticleSystemAsset_Free(CParticleSystemAsset* asset);

// ---- Systems
CParticleSystem* ParticleSystem_Find(int id);
bool ParticleSystem_Exists(int id);
int ParticleSystem_SlotCount();
int ParticleSystem_Stats(int* maxIndex, int* slots);
int ParticleSystem_CreateOnLayer(int layerId, bool persistent, int chosenId);
int ParticleSystem_Create(const CParticleSystemAsset* asset, int layerId, bool persistent, void* element, int chosenId);
void ParticleSystem_Destroy(int id);
void ParticleSystem_DestroyAll();
void ParticleSystem_Clear(int id);
void ParticleSystem_SetDepth(int id, float depth);
void ParticleSystem_SetLayer(int id, int layerId);
int ParticleSystem_GetLayer(int id);
void ParticleSystem_SetMatrix(int id, const float matrix[16]);
// Every system in table order: the direct part, then the sorted part.
template <typename F> void ParticleSystem_ForEach(F f) {
    for (std::size_t i = 0; i < g_Particles.direct.size(); ++i)
        if (g_Particles.direct[i]) f(g_Particles.direct[i]);
    for (std::size_t i = 0; i < g_Particles.sorted.size(); ++i) f(g_Particles.sorted[i]);
}

// ---- Emitters and emission
int ParticleEmitter_Create(CParticleSystem* system);
CParticleEmitter* ParticleEmitter_Get(CParticleSystem* system, int index); // existing ones only
void ParticleEmitter_Reset(CParticleEmitter* emitter);
void ParticleEmitter_Destroy(CParticleSystem* system, int index);
void ParticleEmitter_DestroyAll(CParticleSystem* system);
void ParticleEmitter_SetDelay(CParticleEmitter* emitter, double min, double max, int unit);
void ParticleEmitter_SetInterval(CParticleEmitter* emitter, double min, double max, int unit);
void ParticleEmitter_DrawDelay(CParticleEmitter* emitter);
void ParticleEmitter_DrawInterval(CParticleEmitter* emitter);
void ParticleEmitter_SetStream(int systemId, int index, int type, float number);
void ParticleEmitter_Burst(CParticleSystem* system, CParticleEmitter* emitter, int type, float number);
void ParticleEmitter_FromAsset(CParticleSystem* system, const CParticleEmitterAsset* asset);
void Particles_Spawn(CParticleSystem* system, CParticleEmitter* emitter, float x, float y, int type, int n,
                     const std::uint32_t* forcedColour);
void Emitter_Emit(CParticleSystem* system, CParticleEmitter* emitter, float x0, float y0, float w, float h, int shape,
                  int distribution, int type, float number);
float Particle_Sample(float low, float high, int distribution);
void Particle_UpdateColour(CParticle* particle);
void Particles_Create(int systemId, float x, float y, int type, int number, const std::uint32_t* forcedColour);
void Particles_Burst(int systemId, float x, float y, int asset);
void Particles_Clear(CParticleSystem* system);
int Particles_Count(const CParticleSystem* system);
// A count of a script or an asset made safe to use: NaN as 0, cut to the emission cap.
double Particles_SafeCount(double n);

// ---- Update and drawing
void ParticleSystem_UpdateOne(int id);
void ParticleSystem_BuildMatrix(CParticleSystem* system);
void ParticleSystem_DrawIt(int id); // the system's matrix on top of the world matrix, white, alpha 1
void ParticleShapes_FreeTextures();
// The direction of motion in degrees, 0 to 360, and the speed, from the motion vector when that is
// newer.
float Particle_Direction(const CParticle& particle);
float Particle_Speed(const CParticle& particle);
inline float Particle_Tri(float u) {
    return (u > 2 ? 4 - u : u) - 1;
}

// ---- Effects
void ParticleEffects_Init();
void ParticleEffects_Create(int systemId, int kind, float x, float y, int size, std::uint32_t colour);
float ParticleEffects_SpeedFactor();
// A layer's own effect system, made on first use.
int ParticleEffects_SystemOfLayer(CLayer* layer);

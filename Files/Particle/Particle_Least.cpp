// Least bodies of particles, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Particle/Particle_Services.h"

#include "Platform/Least.h"

QF_LEAST void ParticleShapes_CreateTextures() {}
QF_LEAST void ParticleSystem_UpdateAll() {}
QF_LEAST void Particles_RoomStart() {}
QF_LEAST void Particles_RoomEnd() {}
QF_LEAST void ParticleEffects_Clear() {}
QF_LEAST void Particles_ResetTables() {}
QF_LEAST void Particles_FreeAll() {}
QF_LEAST void ParticleSystem_MoveToDepthLayer(int) {}
QF_LEAST void Function_Particle_Register() {}
// No particle system exists: none draws with its layer.
QF_LEAST bool ParticleSystem_GetAutoDraw(int, float*) {
    return false;
}
QF_LEAST void ParticleSystem_Draw(int, std::uint32_t, float) {}

// No particle system asset is loaded: lookups find nothing.
QF_LEAST int ParticleSystemResource_Find(const char*) {
    return -1;
}
QF_LEAST const char* ParticleSystemResource_GetName(int) {
    return nullptr;
}
QF_LEAST void ParticleSystemResource_ListIds(std::vector<int>&) {}

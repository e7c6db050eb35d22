// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Particle/Particle_Services.h"

__attribute__((weak)) void ParticleShapes_CreateTextures() {}
__attribute__((weak)) void ParticleSystem_UpdateAll() {}
__attribute__((weak)) void Particles_RoomStart() {}
__attribute__((weak)) void Particles_RoomEnd() {}
__attribute__((weak)) void ParticleEffects_Clear() {}
__attribute__((weak)) void Particles_ResetTables() {}
__attribute__((weak)) void Particles_FreeAll() {}
__attribute__((weak)) void ParticleSystem_MoveToDepthLayer(int) {}
__attribute__((weak)) void Function_Particle_Register() {}

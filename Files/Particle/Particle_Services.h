// Services of the particles that the runner shell, the rooms and the script runtime call (the
// records and the rest of the operations are in Particle.h).
#pragma once

#include <cstdint>
#include <vector>

void ParticleShapes_CreateTextures();
// The same textures, made when a particle is first drawn (start-up asks for them this way).
void ParticleShapes_CreateTexturesWhenDrawn();
void ParticleSystem_UpdateAll();
void Particles_RoomStart();
void Particles_RoomEnd();
void ParticleEffects_Clear();
void Particles_ResetTables();
void Particles_FreeAll();
void ParticleSystem_MoveToDepthLayer(int id);
void Function_Particle_Register();
// The particle system assets as the resource area looks them up: the index field of the record
// of that name (-1 when none), the name of the record in a slot (null for none), every index field.
int ParticleSystemResource_Find(const char* name);
const char* ParticleSystemResource_GetName(int slot);
void ParticleSystemResource_ListIds(std::vector<int>& ids);
// A layer's particle element: whether the system draws itself with its layer, and its transform
// (from the element's position, scale and angle); then its particles in a colour and alpha.
bool ParticleSystem_GetAutoDraw(int id, float transform[16]);
void ParticleSystem_Draw(int id, std::uint32_t colour, float alpha);

// The particle operations of a physics world, in the room's units: pixels, pixels a second and
// the script's colours; the world's scale turns them into the particle layer's metres.
#pragma once

#include <cstdint>

class CPhysicsWorld;
class CSprite;
class IBuffer;

int PhysicsWorld_CreateParticle(CPhysicsWorld* w, std::uint32_t flags, float x, float y, float xSpeed, float ySpeed,
                                std::uint32_t colour, float alpha, std::int32_t category);
void PhysicsWorld_DeleteParticle(CPhysicsWorld* w, int index);
void PhysicsWorld_DeleteParticlesInCircle(CPhysicsWorld* w, float x, float y, float radius);
void PhysicsWorld_DeleteParticlesInBox(CPhysicsWorld* w, float x, float y, float halfWidth, float halfHeight);
// xy holds count points as x, y pairs; only the first 32 count.
void PhysicsWorld_DeleteParticlesInPolygon(CPhysicsWorld* w, const float* xy, int count);
void PhysicsWorld_SetParticleFlags(CPhysicsWorld* w, int index, std::uint32_t flags);
// Every particle of the category, every particle for category 0.
void PhysicsWorld_SetCategoryFlags(CPhysicsWorld* w, std::int32_t category, std::uint32_t flags);
void PhysicsWorld_SetGroupFlags(CPhysicsWorld* w, int group, std::uint32_t flags);

// The pending group definition, its shape and its points; ending it makes the group.
void PhysicsWorld_BeginParticleGroup(CPhysicsWorld* w, std::uint32_t flags, std::uint32_t groupFlags, float x, float y,
                                     float angle, float xSpeed, float ySpeed, float angularSpeed, std::uint32_t colour,
                                     float alpha, float strength, std::int32_t category);
void PhysicsWorld_SetGroupCircle(CPhysicsWorld* w, float radius);
void PhysicsWorld_SetGroupBox(CPhysicsWorld* w, float halfWidth, float halfHeight);
void PhysicsWorld_SetGroupPolygon(CPhysicsWorld* w);
void PhysicsWorld_AddGroupPoint(CPhysicsWorld* w, float x, float y);
int PhysicsWorld_EndParticleGroup(CPhysicsWorld* w);
void PhysicsWorld_DeleteParticleGroup(CPhysicsWorld* w, int group);
void PhysicsWorld_JoinParticleGroups(CPhysicsWorld* w, int to, int from);

// A group's readings, 0 for an empty or unknown slot.
enum class ParticleGroupValue {
    Count,
    Flags,
    Mass,
    Inertia,
    CentreX,
    CentreY,
    VelX,
    VelY,
    AngularVelocity,
    X,
    Y,
    Angle
};
double PhysicsWorld_ParticleGroupValue(const CPhysicsWorld* w, int group, ParticleGroupValue which);

enum class ParticleSetting { MaxCount, Radius, Density, Damping, GravityScale };
double PhysicsWorld_ParticleSetting(const CPhysicsWorld* w, ParticleSetting which);
void PhysicsWorld_SetParticleSetting(CPhysicsWorld* w, ParticleSetting which, double value);
int PhysicsWorld_ParticleCount(const CPhysicsWorld* w);
// The index range of a group's particles: false for an empty or unknown slot.
bool PhysicsWorld_ParticleGroupRange(const CPhysicsWorld* w, int group, int* first, int* end);

// Writes the fields (1 flags, 2 position, 4 velocity, 8 colour, 16 category) of particles first
// to end - 1, then puts the buffer's position back where it was.
void PhysicsWorld_WriteParticleData(const CPhysicsWorld* w, IBuffer* buffer, std::uint32_t fields, int first, int end);
// Each particle that the type mask and category select as the sprite's frame at its position.
void PhysicsWorld_DrawParticles(const CPhysicsWorld* w, std::uint32_t typeMask, std::int32_t category, CSprite* sprite,
                                int frame);
void PhysicsWorld_DrawParticlesExt(const CPhysicsWorld* w, std::uint32_t typeMask, std::int32_t category,
                                   CSprite* sprite, int frame, float xScale, float yScale, float angle,
                                   std::uint32_t colour, float alpha);

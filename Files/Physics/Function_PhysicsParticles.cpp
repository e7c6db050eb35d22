// The physics particle built-ins: single particles, groups, their readings into buffers, the
// particle layer's settings and drawing. Every one needs the current room's world.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Function/Function_Common.h"
#include "Files/Physics/PhysicsWorld_Particles.h"
#include "Files/Physics/Physics_Library.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

#include <vector>

namespace physics_particle_builtins {

constexpr const char* kNoWorld = "The current room does not have a physics world representation";

// The world, or null after "<name>() <message>" (and -1 as the result when numeric).
CPhysicsWorld* World(const char* name, RValue& result, bool numeric) {
    if (CPhysicsWorld* w = Physics_CurrentWorld()) return w;
    Error_Report("%s() %s", name, kNoWorld);
    if (numeric) Result_Number(result, -1);
    return nullptr;
}

// A buffer reference or number naming a live buffer; anything else is reported.
IBuffer* BufferArg(RValue* args, int i) {
    const RValue& a = args[i];
    int index = -1;
    if (a.Kind() == VALUE_REF) {
        if (static_cast<std::uint32_t>(a.v64 >> 32) == REFTYPE_BUFFER) index = static_cast<std::int32_t>(a.v64);
    } else if (a.Kind() == VALUE_REAL || a.Kind() == VALUE_INT32 || a.Kind() == VALUE_INT64 || a.Kind() == VALUE_BOOL) {
        index = Arg_GetInt32(args, i);
    }
    IBuffer* b = index >= 0 && index < Buffer_SlotCount() ? Buffer_Get(index) : nullptr;
    if (!b) Error_Report("Illegal Buffer Index");
    return b;
}

CSprite* SpriteArg(RValue* args, int i) {
    return Sprite_Data(Arg_GetRefIndex(args, i, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false));
}

QF_BUILTIN(F_Create) {
    CPhysicsWorld* w = World("physics_particle_create", result, true);
    if (!w) return;
    Result_Number(result,
                  PhysicsWorld_CreateParticle(w, Arg_GetUInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                              Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetUInt32(args, 5),
                                              Arg_GetFloat(args, 6), Arg_GetInt32(args, 7)));
}
QF_BUILTIN(F_Delete) {
    if (CPhysicsWorld* w = World("physics_particle_delete", result, false))
        PhysicsWorld_DeleteParticle(w, Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_DeleteCircle) {
    if (CPhysicsWorld* w = World("physics_particle_delete_region_circle", result, false))
        PhysicsWorld_DeleteParticlesInCircle(w, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}
QF_BUILTIN(F_DeleteBox) {
    if (CPhysicsWorld* w = World("physics_particle_delete_region_box", result, false))
        PhysicsWorld_DeleteParticlesInBox(w, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                          Arg_GetFloat(args, 3));
}
QF_BUILTIN(F_DeletePoly) {
    CPhysicsWorld* w = World("physics_particle_delete_region_poly", result, false);
    if (!w) return;
    CDS_List* list = DsList_Get(Arg_GetInt32(args, 0)); // reports a list that does not exist
    if (!list) return;
    const int pairs = list->Size() / 2;
    if (pairs <= 0) return;
    std::vector<float> xy;
    for (int i = 0; i < 2 * pairs; ++i) xy.push_back(static_cast<float>(list->ElementAt(i)->AsReal()));
    PhysicsWorld_DeleteParticlesInPolygon(w, xy.data(), pairs);
}
QF_BUILTIN(F_SetFlags) {
    if (CPhysicsWorld* w = World("physics_particle_set_flags", result, false))
        PhysicsWorld_SetParticleFlags(w, Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}
QF_BUILTIN(F_SetCategoryFlags) {
    if (CPhysicsWorld* w = World("physics_particle_set_category_flags", result, false))
        PhysicsWorld_SetCategoryFlags(w, Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}
QF_BUILTIN(F_Draw) {
    CPhysicsWorld* w = World("physics_particles_draw", result, false);
    if (!w) return;
    PhysicsWorld_DrawParticles(w, Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), SpriteArg(args, 2),
                               Arg_GetInt32(args, 3));
}
QF_BUILTIN(F_DrawExt) {
    CPhysicsWorld* w = World("physics_particles_draw", result, false);
    if (!w) return;
    PhysicsWorld_DrawParticlesExt(w, Arg_GetUInt32(args, 0), Arg_GetInt32(args, 1), SpriteArg(args, 2),
                                  Arg_GetInt32(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                  Arg_GetFloat(args, 6) * kPhysicsPi / 180.0f, Arg_GetUInt32(args, 7),
                                  Arg_GetFloat(args, 8));
}
QF_BUILTIN(F_Count) {
    if (CPhysicsWorld* w = World("physics_particle_count", result, true))
        Result_Number(result, PhysicsWorld_ParticleCount(w));
}
// The three readings into a buffer answer -1 whatever they wrote.
QF_BUILTIN(F_GetData) {
    CPhysicsWorld* w = World("physics_particle_data", result, true);
    if (!w) return;
    Result_Number(result, -1);
    if (IBuffer* b = BufferArg(args, 0))
        PhysicsWorld_WriteParticleData(w, b, Arg_GetUInt32(args, 1), 0, PhysicsWorld_ParticleCount(w));
}
QF_BUILTIN(F_GetDataParticle) {
    CPhysicsWorld* w = World("physics_particle_get_data_particle", result, true);
    if (!w) return;
    Result_Number(result, -1);
    const int index = Arg_GetInt32(args, 0);
    if (IBuffer* b = BufferArg(args, 1)) PhysicsWorld_WriteParticleData(w, b, Arg_GetUInt32(args, 2), index, index + 1);
}
QF_BUILTIN(F_GroupBegin) {
    if (CPhysicsWorld* w = World("physics_particle_group_begin", result, false))
        PhysicsWorld_BeginParticleGroup(w, Arg_GetUInt32(args, 0), Arg_GetUInt32(args, 1), Arg_GetFloat(args, 2),
                                        Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                        Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetUInt32(args, 8),
                                        Arg_GetFloat(args, 9), Arg_GetFloat(args, 10), Arg_GetInt32(args, 11));
}
QF_BUILTIN(F_GroupCircle) {
    if (CPhysicsWorld* w = World("physics_particle_group_circle", result, false))
        PhysicsWorld_SetGroupCircle(w, Arg_GetFloat(args, 0));
}
QF_BUILTIN(F_GroupBox) {
    if (CPhysicsWorld* w = World("physics_particle_group_box", result, false))
        PhysicsWorld_SetGroupBox(w, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}
QF_BUILTIN(F_GroupPolygon) {
    if (CPhysicsWorld* w = World("physics_particle_group_polygon", result, false)) PhysicsWorld_SetGroupPolygon(w);
}
QF_BUILTIN(F_GroupAddPoint) {
    if (CPhysicsWorld* w = World("physics_particle_group_add_point", result, false))
        PhysicsWorld_AddGroupPoint(w, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}
QF_BUILTIN(F_GroupEnd) {
    if (CPhysicsWorld* w = World("physics_particle_group_end", result, true))
        Result_Number(result, PhysicsWorld_EndParticleGroup(w));
}
QF_BUILTIN(F_GroupJoin) {
    if (CPhysicsWorld* w = World("physics_particle_group_join", result, false))
        PhysicsWorld_JoinParticleGroups(w, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}
QF_BUILTIN(F_GroupDelete) {
    if (CPhysicsWorld* w = World("physics_particle_group_delete", result, false))
        PhysicsWorld_DeleteParticleGroup(w, Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_GroupGetData) {
    CPhysicsWorld* w = World("physics_particle_group_get_data", result, true);
    if (!w) return;
    Result_Number(result, -1);
    IBuffer* b = BufferArg(args, 1);
    int first = 0, end = 0;
    if (b && PhysicsWorld_ParticleGroupRange(w, Arg_GetInt32(args, 0), &first, &end))
        PhysicsWorld_WriteParticleData(w, b, Arg_GetUInt32(args, 2), first, end);
}

template <ParticleGroupValue kWhich> void GroupValue(const char* name, RValue& result, RValue* args) {
    if (CPhysicsWorld* w = World(name, result, true))
        Result_Number(result, PhysicsWorld_ParticleGroupValue(w, Arg_GetInt32(args, 0), kWhich));
}
#define QF_GROUP_VALUE(fn, which, name)                                                                                \
    QF_BUILTIN(fn) {                                                                                                   \
        GroupValue<ParticleGroupValue::which>(name, result, args);                                                     \
    }
QF_GROUP_VALUE(F_GroupCount, Count, "physics_particle_group_count")
QF_GROUP_VALUE(F_GroupMass, Mass, "physics_particle_group_get_mass")
QF_GROUP_VALUE(F_GroupInertia, Inertia, "physics_particle_group_get_inertia")
QF_GROUP_VALUE(F_GroupCentreX, CentreX, "physics_particle_group_get_centre_x")
QF_GROUP_VALUE(F_GroupCentreY, CentreY, "physics_particle_group_get_centre_y")
QF_GROUP_VALUE(F_GroupVelX, VelX, "physics_particle_group_get_vel_x")
QF_GROUP_VALUE(F_GroupVelY, VelY, "physics_particle_group_get_vel_y")
QF_GROUP_VALUE(F_GroupAngVel, AngularVelocity, "physics_particle_group_get_ang_vel")
QF_GROUP_VALUE(F_GroupX, X, "physics_particle_group_get_x")
QF_GROUP_VALUE(F_GroupY, Y, "physics_particle_group_get_y")
QF_GROUP_VALUE(F_GroupAngle, Angle, "physics_particle_group_get_angle")
QF_GROUP_VALUE(F_GetGroupFlags, Flags, "physics_particle_get_group_flags")
#undef QF_GROUP_VALUE

QF_BUILTIN(F_SetGroupFlags) {
    if (CPhysicsWorld* w = World("physics_particle_set_group_flags", result, false))
        PhysicsWorld_SetGroupFlags(w, Arg_GetInt32(args, 0), Arg_GetUInt32(args, 1));
}

template <ParticleSetting kWhich> void GetSetting(const char* name, RValue& result) {
    if (CPhysicsWorld* w = World(name, result, true)) Result_Number(result, PhysicsWorld_ParticleSetting(w, kWhich));
}
template <ParticleSetting kWhich> void SetSetting(const char* name, RValue& result, RValue* args) {
    if (CPhysicsWorld* w = World(name, result, false))
        PhysicsWorld_SetParticleSetting(
            w, kWhich, kWhich == ParticleSetting::MaxCount ? Arg_GetInt32(args, 0) : Arg_GetFloat(args, 0));
}
#define QF_SETTING(getter, setter, which, getName, setName)                                                            \
    QF_BUILTIN(getter) {                                                                                               \
        GetSetting<ParticleSetting::which>(getName, result);                                                           \
    }                                                                                                                  \
    QF_BUILTIN(setter) {                                                                                               \
        SetSetting<ParticleSetting::which>(setName, result, args);                                                     \
    }
QF_SETTING(F_GetMaxCount, F_SetMaxCount, MaxCount, "physics_particle_max_count", "physics_particle_set_max_count")
QF_SETTING(F_GetRadius, F_SetRadius, Radius, "physics_particle_radius", "physics_particle_set_radius")
QF_SETTING(F_GetDensity, F_SetDensity, Density, "physics_particle_density", "physics_particle_set_density")
QF_SETTING(F_GetDamping, F_SetDamping, Damping, "physics_particle_damping", "physics_particle_set_damping")
QF_SETTING(F_GetGravityScale, F_SetGravityScale, GravityScale, "physics_particle_gravity_scale",
           "physics_particle_set_gravity_scale")
#undef QF_SETTING

} // namespace physics_particle_builtins

void Function_PhysicsParticles_Register() {
    using namespace physics_particle_builtins;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"physics_particle_create", &F_Create, 8},
        {"physics_particle_delete", &F_Delete, 1},
        {"physics_particle_delete_region_circle", &F_DeleteCircle, 3},
        {"physics_particle_delete_region_box", &F_DeleteBox, 4},
        {"physics_particle_delete_region_poly", &F_DeletePoly, 1},
        {"physics_particle_set_flags", &F_SetFlags, 2},
        {"physics_particle_set_category_flags", &F_SetCategoryFlags, 2},
        {"physics_particle_draw", &F_Draw, 4},
        {"physics_particle_draw_ext", &F_DrawExt, 9},
        {"physics_particle_count", &F_Count, 0},
        {"physics_particle_get_data", &F_GetData, 2},
        {"physics_particle_get_data_particle", &F_GetDataParticle, 3},
        {"physics_particle_group_begin", &F_GroupBegin, 12},
        {"physics_particle_group_circle", &F_GroupCircle, 1},
        {"physics_particle_group_box", &F_GroupBox, 2},
        {"physics_particle_group_polygon", &F_GroupPolygon, 0},
        {"physics_particle_group_add_point", &F_GroupAddPoint, 2},
        {"physics_particle_group_end", &F_GroupEnd, 0},
        {"physics_particle_group_join", &F_GroupJoin, 2},
        {"physics_particle_group_delete", &F_GroupDelete, 1},
        {"physics_particle_group_count", &F_GroupCount, 1},
        {"physics_particle_group_get_data", &F_GroupGetData, 3},
        {"physics_particle_group_get_mass", &F_GroupMass, 1},
        {"physics_particle_group_get_inertia", &F_GroupInertia, 1},
        {"physics_particle_group_get_centre_x", &F_GroupCentreX, 1},
        {"physics_particle_group_get_centre_y", &F_GroupCentreY, 1},
        {"physics_particle_group_get_vel_x", &F_GroupVelX, 1},
        {"physics_particle_group_get_vel_y", &F_GroupVelY, 1},
        {"physics_particle_group_get_ang_vel", &F_GroupAngVel, 1},
        {"physics_particle_group_get_x", &F_GroupX, 1},
        {"physics_particle_group_get_y", &F_GroupY, 1},
        {"physics_particle_group_get_angle", &F_GroupAngle, 1},
        {"physics_particle_set_group_flags", &F_SetGroupFlags, 2},
        {"physics_particle_get_group_flags", &F_GetGroupFlags, 1},
        {"physics_particle_get_max_count", &F_GetMaxCount, 0},
        {"physics_particle_get_radius", &F_GetRadius, 0},
        {"physics_particle_get_density", &F_GetDensity, 0},
        {"physics_particle_get_damping", &F_GetDamping, 0},
        {"physics_particle_get_gravity_scale", &F_GetGravityScale, 0},
        {"physics_particle_set_max_count", &F_SetMaxCount, 1},
        {"physics_particle_set_radius", &F_SetRadius, 1},
        {"physics_particle_set_density", &F_SetDensity, 1},
        {"physics_particle_set_damping", &F_SetDamping, 1},
        {"physics_particle_set_gravity_scale", &F_SetGravityScale, 1},
    };
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
}

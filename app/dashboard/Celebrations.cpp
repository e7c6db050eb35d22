// What the celebrations share: the records of the built-ins and fields of the dashboard's
// panels, a particle type configured from one table row, systems and emitters made the same way
// each time, and the systems and types released when a celebration ends.
#include "app/dashboard/Panels.h"

namespace app {
namespace pnb {
#define PNL_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
PNL_BUILTINS(PNL_DEFINE_BUILTIN)
#undef PNL_DEFINE_BUILTIN
} // namespace pnb
namespace pnv {
#define PNL_DEFINE_VAR(n) qf::Var n{#n};
PNL_VARS(PNL_DEFINE_VAR)
#undef PNL_DEFINE_VAR
} // namespace pnv

namespace panels {
V MakeParticleType(const qf::Ctx& c, const ParticleType& t) {
    const V type = pnb::part_type_create(c);
    if (t.sprite >= 0)
        pnb::part_type_sprite(c, type, t.sprite, false, true, false);
    else
        pnb::part_type_shape(c, type, t.shape);
    pnb::part_type_size(c, type, t.size[0], t.size[1], t.size[2], t.size[3]);
    pnb::part_type_scale(c, type, t.scale[0], t.scale[1]);
    pnb::part_type_speed(c, type, t.speed[0], t.speed[1], t.speed[2], t.speed[3]);
    pnb::part_type_direction(c, type, t.direction[0], t.direction[1], t.direction[2], t.direction[3]);
    pnb::part_type_gravity(c, type, t.gravity[0], t.gravity[1]);
    pnb::part_type_orientation(c, type, t.orientation[0], t.orientation[1], t.orientation[2], t.orientation[3], false);
    pnb::part_type_colour3(c, type, t.colours[0], t.colours[1], t.colours[2]);
    pnb::part_type_alpha3(c, type, t.alphas[0], t.alphas[1], t.alphas[2]);
    pnb::part_type_blend(c, type, false);
    pnb::part_type_life(c, type, t.life[0], t.life[1]);
    return type;
}

V MakeSystem(const qf::Ctx& c) {
    const V system = pnb::part_system_create(c);
    pnb::part_system_draw_order(c, system, true);
    return system;
}

V MakeEmitter(const qf::Ctx& c, const V& system, const V& xmin, const V& xmax, const V& ymin, const V& ymax) {
    const V emitter = pnb::part_emitter_create(c, system);
    pnb::part_emitter_region(c, system, emitter, xmin, xmax, ymin, ymax, 0, 0);
    return emitter;
}

void EndCelebration(const qf::Ctx& c, std::initializer_list<const qf::Var*> systems,
                    std::initializer_list<const qf::Var*> types) {
    for (const qf::Var* system : systems) pnb::part_system_destroy(c, M(c, *system));
    for (const qf::Var* type : types) pnb::part_type_destroy(c, M(c, *type));
}

void DrawSystems(const qf::Ctx& c, std::initializer_list<const qf::Var*> systems) {
    for (const qf::Var* system : systems) pnb::part_system_drawit(c, M(c, *system));
}
} // namespace panels
} // namespace app

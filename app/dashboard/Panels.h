// What the dashboard's controller, its scrolling panels, the catch-up rows and the celebrations
// share: the built-ins and fields they name (records of their own, so that these lists grow
// without touching the planner's) and the sprites of the data file they draw.
#pragma once

#include "app/dashboard/Dashboard.h"

#define PNL_BUILTINS(X)                                                                                                \
    X(draw_sprite)                                                                                                     \
    X(draw_sprite_ext)                                                                                                 \
    X(make_colour_hsv) X(surface_get_target) X(instance_activate_object) X(part_system_create) X(part_system_destroy)  \
        X(part_system_draw_order) X(part_system_drawit) X(part_system_position) X(part_type_create)                    \
            X(part_type_destroy) X(part_type_shape) X(part_type_sprite) X(part_type_size) X(part_type_scale)           \
                X(part_type_speed) X(part_type_direction) X(part_type_gravity) X(part_type_orientation)                \
                    X(part_type_colour3) X(part_type_alpha3) X(part_type_blend) X(part_type_life)                      \
                        X(part_emitter_create) X(part_emitter_region) X(part_emitter_burst) X(part_emitter_stream)     \
                            X(part_emitter_interval) X(part_emitter_destroy_all)

#define PNL_VARS(X)                                                                                                    \
    X(calendar_course_selector_is_empty)                                                                               \
    X(surface_total_h_new)                                                                                             \
    X(ds_progress) X(tooltip_array) X(draw_order) X(depth_start) X(ideal_date) X(time_array) X(status) X(note)         \
        X(mouse_x_start) X(mouse_y_start) X(depth) X(refresh_wait) X(build_wait) X(_ps) X(_ps1) X(_ps2) X(_ps3)        \
            X(_ps4) X(_ptype1) X(_ptype2) X(_ptype3) X(_ptype4) X(_pemit1) X(_pemit2) X(_pemit3) X(_pemit4) X(alpha)   \
                X(h_old)

namespace app {
namespace pnb {
#define PNL_DECLARE_BUILTIN(n) extern qf::Builtin<> n;
PNL_BUILTINS(PNL_DECLARE_BUILTIN)
#undef PNL_DECLARE_BUILTIN
} // namespace pnb
namespace pnv {
#define PNL_DECLARE_VAR(n) extern qf::Var n;
PNL_VARS(PNL_DECLARE_VAR)
#undef PNL_DECLARE_VAR
} // namespace pnv

namespace panels {
// Sprites of the data file.
constexpr int kSpriteCelebrationParticle = 0;
constexpr int kSpriteCatchUpIcon = 11;
constexpr int kSpriteLoading = 14;
constexpr int kSpriteRefresh = 18;
constexpr int kSpriteCelebrationPicture = 20;

// Steps after which a refresh that never ended stops turning, and after which a dashboard that
// no download built builds its pages itself from the local files.
constexpr int kRefreshGiveUpSteps = 1800;
// Told when a download of the students' files gave up: the pages show the files kept here.
constexpr const char* kNoAnswerText = "The server did not answer: the pages show the files kept on this computer";

// A number that is neither NaN nor infinite.
inline bool Finite(double n) {
    return n == n && n != __builtin_inf() && n != -__builtin_inf();
}

// A celebration's particle type, configured in the order the particle built-ins expect: shape
// (or sprite when `sprite` is not negative), size, scale, speed, direction, gravity,
// orientation, three colours, three alphas, blend and life.
struct ParticleType {
    int shape;
    int sprite;
    double size[4];
    double scale[2];
    double speed[4];
    double direction[4];
    double gravity[2];
    double orientation[4];
    V colours[3];
    double alphas[3];
    double life[2];
};
V MakeParticleType(const qf::Ctx& c, const ParticleType& t);
// A new particle system drawn oldest particle first.
V MakeSystem(const qf::Ctx& c);
// An emitter of a system over a rectangle of the system's own coordinates.
V MakeEmitter(const qf::Ctx& c, const V& system, const V& xmin, const V& xmax, const V& ymin, const V& ymax);
// The systems of a celebration destroyed, then its particle types.
void EndCelebration(const qf::Ctx& c, std::initializer_list<const qf::Var*> systems,
                    std::initializer_list<const qf::Var*> types);
void DrawSystems(const qf::Ctx& c, std::initializer_list<const qf::Var*> systems);
} // namespace panels
} // namespace app

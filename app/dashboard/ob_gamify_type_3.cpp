// Celebration 3: sparks stream from the four corners of the room towards its inside for two
// seconds, the top two one row below the top edge.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

namespace {
// Index k ties system, type, emitter, direction and corner together in Create: top left, top
// right, bottom right, bottom left. Reordering one list alone would send sparks out of the room.
const qf::Var* const kSystems[] = {&pnv::_ps1, &pnv::_ps2, &pnv::_ps3, &pnv::_ps4};
}

// Each corner needs a system of its own, because a position moves everything in a system. The four
// are alike except for direction and place.
QF_EVENT(ob_gamify_type_3, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 300);
    SetAlarm(s, 1, 120);
    for (const qf::Var* system : kSystems) M(s, *system) = MakeSystem(s);
    const qf::Var* types[] = {&pnv::_ptype1, &pnv::_ptype2, &pnv::_ptype3, &pnv::_ptype4};
    // Down-right from the top left, down-left from the top right, up-left from the bottom
    // right, up-right from the bottom left.
    const double directions[][2] = {{290, 340}, {200, 250}, {110, 160}, {20, 70}};
    for (int k = 0; k < 4; ++k)
        M(s, *types[k]) = MakeParticleType(s, {9,
                                               -1,
                                               {0.1, 0.5, 0, 0},
                                               {1, 1},
                                               {10, 10, 0, 0},
                                               {directions[k][0], directions[k][1], 0, 0},
                                               {0.002, 270},
                                               {0, 359, 0.1, 0},
                                               {7283426, 13392908, 15066597},
                                               {1, 1, 1},
                                               {80, 80}});
    const qf::Var* emitters[] = {&pnv::_pemit1, &pnv::_pemit2, &pnv::_pemit3, &pnv::_pemit4};
    for (int k = 0; k < 4; ++k) {
        const V system = M(s, *kSystems[k]);
        // A box 5 pixels wide and high around the system's origin, so the sparks start at the
        // corner itself once the system is positioned below.
        const V emitter = MakeEmitter(s, system, -2.5, 2.5, -2.5, 2.5);
        M(s, *emitters[k]) = emitter;
        pnb::part_emitter_stream(s, system, emitter, M(s, *types[k]), 1);
        pnb::part_emitter_interval(s, system, emitter, 0, 0.01, 0);
    }
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    const V E = G(v::event_height_max);
    // With W = 1920, H = 1080 and E = 40 the systems stand at (0, 40), (1920, 40), (1920, 1080)
    // and (0, 1080). The sizes are read only here, so a later change of room size does not move
    // them.
    const V corners[][2] = {{0, E}, {W, E}, {W, H}, {0, H}};
    for (int k = 0; k < 4; ++k) pnb::part_system_position(s, M(s, *kSystems[k]), corners[k][0], corners[k][1]);
}

QF_EVENT(ob_gamify_type_3, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps1, &pnv::_ps2, &pnv::_ps3, &pnv::_ps4},
                   {&pnv::_ptype1, &pnv::_ptype2, &pnv::_ptype3, &pnv::_ptype4});
}

QF_EVENT(ob_gamify_type_3, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

// Runs 180 steps before alarm 0. Only the emitters go; the systems and types stay until Destroy,
// so sparks already out can finish their flight.
QF_EVENT(ob_gamify_type_3, Alarm, 1) {
    qf::Event s(__func__, self, other);
    for (const qf::Var* system : kSystems) pnb::part_emitter_destroy_all(s, M(s, *system));
}

QF_EVENT(ob_gamify_type_3, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps1, &pnv::_ps2, &pnv::_ps3, &pnv::_ps4});
}

// Celebration 2: confetti in three colours falls from a line just above the room for two seconds.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

// Builds the whole show at once: one system shared by three types and three emitters, with their
// ids kept in instance fields for the later events. After that no Step event is needed; alarm 1
// cuts the supply after 120 steps and alarm 0 destroys the instance after 450, which brings on
// Destroy with the same system and types.
QF_EVENT(ob_gamify_type_2, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 450);
    SetAlarm(s, 1, 120);
    M(s, pnv::_ps) = MakeSystem(s);
    // Each type gets its one colour three times, so a piece keeps its colour instead of shifting
    // between the three.
    const V colours[] = {1887743, 995839, 16719450};
    const qf::Var* types[] = {&pnv::_ptype1, &pnv::_ptype2, &pnv::_ptype3};
    for (int k = 0; k < 3; ++k)
        M(s, *types[k]) = MakeParticleType(s, {2,
                                               -1,
                                               {0.1, 0.5, 0, 0},
                                               {0.5, 1},
                                               {10, 10, 0, 0},
                                               {270, 270, 0, 0},
                                               {0, 270},
                                               {0, 359, 0.1, 0},
                                               {colours[k], colours[k], colours[k]},
                                               {1, 1, 1},
                                               {250, 250}});
    const V system = M(s, pnv::_ps);
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    // A line across the whole room, 32 pixels above its top edge.
    const V line = V(0) - H / V(2) - V(32);
    const qf::Var* emitters[] = {&pnv::_pemit1, &pnv::_pemit2, &pnv::_pemit3};
    for (int k = 0; k < 3; ++k) {
        // The region is relative to the system, which is moved to the room's centre below: in a
        // room 1080 high, line is -572 and lands at 540 - 572 = -32.
        const V emitter = MakeEmitter(s, system, V(0) - W / V(2), W / V(2), line, line);
        M(s, *emitters[k]) = emitter;
        pnb::part_emitter_stream(s, system, emitter, M(s, *types[k]), 1);
        pnb::part_emitter_interval(s, system, emitter, 0, 0.2, 0);
    }
    pnb::part_system_position(s, system, W / V(2), H / V(2));
}

QF_EVENT(ob_gamify_type_2, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps}, {&pnv::_ptype1, &pnv::_ptype2, &pnv::_ptype3});
}

QF_EVENT(ob_gamify_type_2, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

// Alarm 1: the streams end; the pieces already falling go on.
QF_EVENT(ob_gamify_type_2, Alarm, 1) {
    qf::Event s(__func__, self, other);
    pnb::part_emitter_destroy_all(s, M(s, pnv::_ps));
}

QF_EVENT(ob_gamify_type_2, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps});
}

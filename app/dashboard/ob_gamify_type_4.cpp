// Celebration 4: coloured smoke streams out of the middle of the room in every direction for two
// seconds.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

// Sets up one system, type and emitter, then leaves the streaming to the particle system. Alarm 1
// stops the supply at step 120 and alarm 0 destroys the instance at step 300; Destroy then passes
// on the system and type stored here.
QF_EVENT(ob_gamify_type_4, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 300);
    SetAlarm(s, 1, 120);
    M(s, pnv::_ps) = MakeSystem(s);
    M(s, pnv::_ptype1) = MakeParticleType(s, {12,
                                              -1,
                                              {0.1, 0.5, 0, 0},
                                              {1, 1},
                                              {10, 10, 0, 0},
                                              {0, 359, 0, 0},
                                              {0.002, 270},
                                              {0, 359, 0.1, 0},
                                              {12583645, 52366, 14868992},
                                              {1, 1, 1},
                                              {200, 200}});
    const V system = M(s, pnv::_ps);
    const V emitter = MakeEmitter(s, system, -2.5, 2.5, -2.5, 2.5);
    M(s, pnv::_pemit1) = emitter;
    pnb::part_emitter_stream(s, system, emitter, M(s, pnv::_ptype1), 1);
    // One particle at a time, after a wait picked between 0 and 0.01, which makes the smoke look
    // continuous; a wider range would thin it out.
    pnb::part_emitter_interval(s, system, emitter, 0, 0.01, 0);
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    pnb::part_system_position(s, system, W / V(2), H / V(2));
}

QF_EVENT(ob_gamify_type_4, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps}, {&pnv::_ptype1});
}

QF_EVENT(ob_gamify_type_4, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

// The system must outlive its emitter, or the smoke in the air would vanish at once. The emitter
// field keeps its old id, which no later event here reads.
QF_EVENT(ob_gamify_type_4, Alarm, 1) {
    qf::Event s(__func__, self, other);
    pnb::part_emitter_destroy_all(s, M(s, pnv::_ps));
}

QF_EVENT(ob_gamify_type_4, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps});
}

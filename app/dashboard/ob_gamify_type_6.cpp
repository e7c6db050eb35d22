// Celebration 6: tall still pieces appear at random in a wide square around the middle of the
// room, one in five steps, and fade out.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

QF_EVENT(ob_gamify_type_6, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 300);
    M(s, pnv::_ps) = MakeSystem(s);
    M(s, pnv::_ptype1) = MakeParticleType(s, {0,
                                              kSpriteCelebrationParticle,
                                              {0.5, 1, 0, 0},
                                              {1, 4},
                                              {0, 0, 0, 0},
                                              {0, 7, 0, 0},
                                              {0, 270},
                                              {-60, 60, 0, 0},
                                              {16761113, 16736512, 16713728},
                                              {1, 0.439, 0},
                                              {50, 80}});
    const V system = M(s, pnv::_ps);
    M(s, pnv::_pemit1) = MakeEmitter(s, system, -500, 500, -500, 500);
    // A negative count: one particle a step with a chance of one in five.
    pnb::part_emitter_stream(s, system, M(s, pnv::_pemit1), M(s, pnv::_ptype1), -5);
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    pnb::part_system_position(s, system, W / V(2), H / V(2));
}

QF_EVENT(ob_gamify_type_6, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps}, {&pnv::_ptype1});
}

QF_EVENT(ob_gamify_type_6, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

QF_EVENT(ob_gamify_type_6, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps});
}

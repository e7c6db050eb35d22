// Celebration 1: a hundred stars burst up from the middle of the room in a fan and fall back,
// under a picture that fades out in about a second.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

QF_EVENT(ob_gamify_type_1, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 300);
    M(s, pnv::_ps) = MakeSystem(s);
    // The speed's maximum lies below its minimum, so every star starts at 16.
    M(s, pnv::_ptype1) = MakeParticleType(s, {4,
                                              -1,
                                              {0.1, 0.4, 0, 0},
                                              {1, 1},
                                              {16, 10, 0, 0},
                                              {47, 127, 0, 0},
                                              {0.2, 270},
                                              {0, 140, 0, 0},
                                              {1988351, 7682815, 9699112},
                                              {1, 1, 1},
                                              {80, 300}});
    const V system = M(s, pnv::_ps);
    M(s, pnv::_pemit1) = MakeEmitter(s, system, -50, 14, -25, 39);
    pnb::part_emitter_burst(s, system, M(s, pnv::_pemit1), M(s, pnv::_ptype1), 100);
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    pnb::part_system_position(s, system, W / V(2), H / V(2));
    M(s, pnv::alpha) = 1;
}

QF_EVENT(ob_gamify_type_1, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps}, {&pnv::_ptype1});
}

QF_EVENT(ob_gamify_type_1, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

QF_EVENT(ob_gamify_type_1, Step, 0) {
    qf::Event s(__func__, self, other);
    M(s, pnv::alpha) = M(s, pnv::alpha).get() - V(0.016);
}

// Draw End: the stars over every layer, then the picture at the room's centre at its fading
// opacity (the drawing alpha stops at 0 once the variable goes below it).
QF_EVENT(ob_gamify_type_1, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps});
    bi::draw_set_alpha(s, M(s, pnv::alpha));
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    pnb::draw_sprite(s, kSpriteCelebrationPicture, 0, W / V(2), H / V(2));
    bi::draw_set_alpha(s, 1);
}

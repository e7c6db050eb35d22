// Celebration 5: a thousand flares of one random hue burst from the middle of the room, slow
// down and whiten as they die.
#include "app/dashboard/Panels.h"

using namespace app;
using namespace app::panels;

// Releases all the flares in a single burst, so there is no stream to stop and no alarm 1; alarm 0
// alone ends the show, after 300 steps.
QF_EVENT(ob_gamify_type_5, Create, 0) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 0, 300);
    M(s, pnv::_ps) = MakeSystem(s);
    // Picked once, before the type is made, so all the flares share it. Full saturation and value
    // keep it vivid: a pure red start passes through a half-white pink to white.
    const V hue = pnb::make_colour_hsv(s, bi::random(s, 255), 255, 255);
    M(s, pnv::_ptype1) = MakeParticleType(s, {8,
                                              -1,
                                              {0.1, 0.5, 0, 0},
                                              {1, 1},
                                              {1, 10, -0.005, 0},
                                              {0, 359, 0, 0},
                                              {0, 270},
                                              {0, 359, 0.1, 0},
                                              {hue, bi::merge_colour(s, hue, 16777215, 0.5), 16777215},
                                              {1, 1, 1},
                                              {80, 160}});
    const V system = M(s, pnv::_ps);
    M(s, pnv::_pemit1) = MakeEmitter(s, system, -0.5, 0.5, -0.5, 0.5);
    // The burst happens before the system is positioned, but in the same event, so the flares are
    // not drawn away from the centre in between.
    pnb::part_emitter_burst(s, system, M(s, pnv::_pemit1), M(s, pnv::_ptype1), 1000);
    const V W = qf::BuiltinGet(s, v::room_width), H = qf::BuiltinGet(s, v::room_height);
    pnb::part_system_position(s, system, W / V(2), H / V(2));
}

QF_EVENT(ob_gamify_type_5, Destroy, 0) {
    qf::Event s(__func__, self, other);
    EndCelebration(s, {&pnv::_ps}, {&pnv::_ptype1});
}

QF_EVENT(ob_gamify_type_5, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::instance_destroy(s);
}

QF_EVENT(ob_gamify_type_5, Draw, 73) {
    qf::Event s(__func__, self, other);
    DrawSystems(s, {&pnv::_ps});
}

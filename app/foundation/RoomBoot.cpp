// The boot room's creation code: the planner's globals, controller and gesture object exist now,
// and the planner goes to the sign-in room. The boot room is never entered again.
#include "app/Planner.h"

using namespace app;

QF_EVENT(RoomBoot, Create, 0) {
    qf::Event s(__func__, self, other);
    bi::room_goto(s, RoomLogin);
}

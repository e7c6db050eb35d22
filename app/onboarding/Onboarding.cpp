// The records of the built-ins and fields the onboarding objects name, and the steps the two
// toolbars share.
#include "app/onboarding/Onboarding.h"

namespace app::onboarding {
namespace bi {
#define ONBOARDING_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
ONBOARDING_BUILTINS(ONBOARDING_DEFINE_BUILTIN)
#undef ONBOARDING_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define ONBOARDING_DEFINE_VAR(n) qf::Var n{#n};
ONBOARDING_VARS(ONBOARDING_DEFINE_VAR)
#undef ONBOARDING_DEFINE_VAR
} // namespace v

void OpenWindowPage(const qf::Ctx& c, const char* title, int room) {
    const V persistent(ob_persistent);
    SetOf(persistent, app::v::window_color, G(app::v::accent));
    SetOf(persistent, app::v::window_title, title);
    APP_CALL_IN(c, sc_save_courses);
    APP_CALL_IN(c, sc_goto_room_overlay, room);
}

void StoreCalendarList(const qf::Ctx& c) {
    V list = qf::NewArray();
    if (CurrentRoom(c) != V(RoomDashboard) && Exists(c, ob_calendar_course_selector)) {
        const V panel = Of(V(ob_calendar_course_selector), app::v::list);
        if (panel.kind() == VALUE_ARRAY) list = panel;
    }
    SetOf(V(ob_persistent), v::temp_list_of_ccs_ordered, list);
}

bool DialogOpen(const qf::Ctx& c) {
    return Exists(c, ob_window_question) || Exists(c, ob_window_statement);
}
} // namespace app::onboarding

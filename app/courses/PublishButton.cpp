// The course page's publish button: "Publish " or "Update published " and the user's word for a
// course, as wide as its text in the button font plus one line height; the window lays out again.
#include "app/ui/TextEntry.h"

using namespace app;
namespace tv = app::te::v;

QF_SCRIPT(sc_publish_course_button_update) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (CurrentRoom(s) != V(RoomCourse) || !Exists(s, ob_view_picker)) return s.ret();
    const V picker = Of(V(ob_view_picker), v::id);
    if (te::FieldOr(picker, tv::selection, -1) != V(0)) return s.ret();
    const V button = te::FieldOr(picker, v::publish_button_id, -4);
    if (button == V(-4) || !Is(bi::instance_exists(s, button))) return s.ret();
    const bool published = Is(te::FieldOr(Of(V(ob_persistent), v::id), v::is_in_library, false));
    const V text = Cat(published ? "Update published " : "Publish ", bi::string_lower(s, G(v::terminology_course)));
    SetOf(button, v::text, text);
    bi::draw_set_font(s, G(v::font_button));
    SetOf(button, v::w, bi::string_width(s, text) + G(v::event_height_max));
    bi::draw_set_font(s, G(v::font_main));
    qf::Ctx w = s;
    for (qf::With with(w, V(ob_window)); with.next();) bi::event_user(w, 3);
    return s.ret();
}

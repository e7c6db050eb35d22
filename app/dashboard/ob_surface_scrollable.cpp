// The scrolling panel: its content drawn by the drawing script of its kind into a surface of its
// size, only when asked or when the pointer moved over it; the surface shown every frame under an
// optional header band and inside an optional outline; a scrollbar attached while the content is
// taller than the panel.
#include "app/dashboard/Panels.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

using namespace app;
using app::dash::Live;

namespace {
qf::Var insight{"sc_draw_dashboard_insight"}, courses{"sc_draw_dashboard_courses"};

// The drawing script of a kind: a compiled one, or a script looked up by name; none for a kind
// without one.
CompiledScript Drawer(const std::string& kind) {
    if (kind == "today") return &qfl_Script_sc_draw_dashboard_today;
    if (kind == "assignments") return &qfl_Script_sc_draw_dashboard_assignments;
    if (kind == "grades") return &qfl_Script_sc_draw_dashboard_grades;
    if (kind == "progress") return &qfl_Script_sc_draw_dashboard_progress;
    if (kind == "todo") return &qfl_Script_sc_draw_dashboard_todo;
    if (kind == "sharewithstudents") return &qfl_Script_sc_draw_course_sharewithstudents;
    if (kind == "back_on_track") return &qfl_Script_sc_draw_back_on_track;
    return nullptr;
}
const qf::Var* NamedDrawer(const std::string& kind) {
    if (kind == "insight") return &insight;
    if (kind == "courses") return &courses;
    return nullptr;
}

// The end y of the kind's drawing script; the start y when it has none or answers no number.
V Draw(qf::Event& s, const std::string& kind, const V& start) {
    const V id = qf::BuiltinGet(s, v::id);
    V end;
    if (CompiledScript drawer = Drawer(kind)) {
        end = qf::CallScript(s, drawer, id, start);
    } else if (const qf::Var* named = NamedDrawer(kind)) {
        if (Is(bi::variable_global_exists(s, named->name))) end = qf::CallMethod(s, G(*named), id, start);
    }
    return panels::Finite(Num(end)) ? end : start;
}

bool Usable(const V& w, const V& h) {
    return Num(w) >= 1 && Num(h) >= 1 && panels::Finite(Num(w)) && panels::Finite(Num(h));
}

void SoftError(qf::Event& s, const ZDQFLException& e) {
    APP_CALL(sc_error_soft, qf::Caught(e));
}
} // namespace

QF_EVENT(ob_surface_scrollable, Create, 0) {
    qf::Event s(__func__, self, other);
    try {
        M(s, v::w) = 100;
        M(s, v::h) = 100;
        M(s, v::version) = "";
        M(s, v::surface) = -1;
        M(s, v::update) = true;
        M(s, v::hover) = false;
        M(s, v::draw_y_offset) = 0;
        M(s, v::surface_total_h) = 0;
        M(s, pnv::surface_total_h_new) = 0;
        M(s, v::scrollbar_id) = -4;
        M(s, v::header_text) = "";
        M(s, v::header_h) = G(v::height_mid);
        M(s, v::header_visible) = true;
        M(s, v::border_visible) = true;
        M(s, v::color) = G(v::accent);
        M(s, v::ds_list) = bi::ds_list_create(s);
        M(s, pnv::ds_progress) = bi::ds_list_create(s);
        for (const qf::Var* field : {&v::today_array, &v::assignments_array, &v::assignments_grade_id_array,
                                     &v::assignments_completed_id_array})
            M(s, *field) = qf::NewArray();
        M(s, v::item) = -1;
        M(s, v::item_old) = -1;
        M(s, pnv::tooltip_array) = -1;
        // The drawing scripts' record of what they drew, empty until the first render.
        M(s, v::area_drawn) = qf::NewArray();
        // The catch-up rows are made after the panel: one more render once they are there.
        if (CurrentRoom(s) == V(RoomCatchUp)) SetAlarm(s, 0, 2);
    } catch (const ZDQFLException& e) {
        SoftError(s, e);
    }
}

// Destroy: the rows' widgets, the lists the page's rows hold, the panel's own lists, its surface
// and its scrollbar; in the catch-up window also every catch-up row, scrolled out of view or not.
QF_EVENT(ob_surface_scrollable, Destroy, 0) {
    qf::Event s(__func__, self, other);
    try {
        for (const qf::Var* field : {&v::assignments_grade_id_array, &v::assignments_completed_id_array}) {
            const V ids = M(s, *field);
            for (int i = 0; i < qf::Length(ids); ++i) dash::Destroy(s, At(ids, i));
        }
        const std::string kind = Text(M(s, v::version));
        if (kind == "assignments") dash::DestroyLists(s, M(s, v::assignments_array), 11);
        if (kind == "today") dash::DestroyLists(s, M(s, v::today_array), 5);
        for (const qf::Var* field : {&v::ds_list, &pnv::ds_progress})
            if (dash::IsListId(s, M(s, *field))) bi::ds_list_destroy(s, M(s, *field));
        if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
        ForgetPicture(s);
        if (Live(s, M(s, v::scrollbar_id))) bi::instance_destroy(s, M(s, v::scrollbar_id));
        if (kind == "back_on_track" && Exists(s, ob_persistent)) {
            const V rows = Of(V(ob_persistent), v::list_of_tasks_to_get_back_on_track_ids);
            for (int i = 0; i < qf::Length(rows); ++i) dash::Destroy(s, At(rows, i));
        }
    } catch (const ZDQFLException& e) {
        SoftError(s, e);
    }
}

// Alarm 0: one more render.
QF_EVENT(ob_surface_scrollable, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = true;
}

// Draw Begin: the surface made or sized; the content rendered while asked, when the pointer moved
// over the panel and once after it leaves; the scrollbar made, told the height, or removed.
QF_EVENT(ob_surface_scrollable, Draw, 72) {
    qf::Event s(__func__, self, other);
    bool targeted = false;
    V surface = -1;
    try {
        const V w = M(s, v::w), h = M(s, v::h);
        // A panel narrower or lower than a pixel has no surface to draw into.
        if (!Usable(w, h)) return;
        surface = M(s, v::surface);
        if (!Is(bi::surface_exists(s, surface))) {
            surface = bi::surface_create(s, w, h);
            M(s, v::surface) = surface;
            M(s, v::update) = true;
        } else if (bi::surface_get_width(s, surface) != bi::floor(s, w) ||
                   bi::surface_get_height(s, surface) != bi::floor(s, h)) {
            bi::surface_resize(s, surface, w, h);
            M(s, v::update) = true;
        }
        if (Is(APP_CALL(sc_mouse))) M(s, v::hover) = true;
        const bool asked = Is(M(s, v::update));
        if (!asked && !Is(M(s, v::hover))) return;
        // Under the pointer the content follows it (its highlights and tooltips): it is rendered
        // again when the pointer moved, and stands while the pointer rests.
        PictureKey pointer;
        pointer << MouseX(s) << MouseY(s) << M(s, v::hover) << M(s, v::draw_y_offset);
        if (SameKey(s, std::move(pointer)) && !asked) return;
        // The rows' widgets copy themselves into the new content; one whose copy changed (a
        // caret that blinked) asks for another: a picture cleared and drawn whole at each change
        // is one the frame can be compared with, where a copy over the last one is not.
        NoteOwnerRendered(s, true);
        bi::surface_set_target(s, surface);
        targeted = true;
        bi::draw_clear(s, G(v::primary));
        const V offset = bi::clamp(s, M(s, v::draw_y_offset), h - M(s, v::surface_total_h).get(), 0);
        M(s, v::draw_y_offset) = offset;
        const V end = Draw(s, Text(M(s, v::version)), offset);
        bi::surface_reset_target(s);
        targeted = false;
        const V total = end - offset;
        M(s, v::surface_total_h) = total;
        V bar = M(s, v::scrollbar_id);
        if (total > h && !Live(s, bar)) {
            const V x = M(s, v::x), y = M(s, v::y);
            bar = bi::instance_create_layer(s, x + w, y, CurrentRoom(s) == V(RoomCourse) ? "la_10" : "la_9",
                                            ob_scrollbar);
            M(s, v::scrollbar_id) = bar;
            const V id = qf::BuiltinGet(s, v::id);
            SetOf(bar, v::x, x + w);
            SetOf(bar, v::y, y);
            SetOf(bar, v::h, h);
            SetOf(bar, v::parent_id, id);
            for (qf::With in(s, bar); in.next();) bi::event_user(s, 0);
        } else if (!(total > h) && Live(s, bar)) {
            bi::instance_destroy(s, bar);
            M(s, v::scrollbar_id) = -4;
        }
        bar = M(s, v::scrollbar_id);
        if (Live(s, bar) && total != M(s, pnv::surface_total_h_new).get()) {
            M(s, pnv::surface_total_h_new) = total;
            for (qf::With in(s, bar); in.next();) bi::event_user(s, 0);
        }
        M(s, v::update) = false;
        if (!Is(APP_CALL(sc_mouse))) M(s, v::hover) = false;
    } catch (const ZDQFLException& e) {
        // A drawing script that failed half way leaves the panel's surface as the target: the
        // rest of the frame is not drawn into it.
        if (targeted && pnb::surface_get_target(s) == surface) bi::surface_reset_target(s);
        SoftError(s, e);
    }
}

// Draw End: in the catch-up room the course blocks' surfaces and the scrollbars first; then the
// header band and its text, the surface, the outline and what the page draws over it.
QF_EVENT(ob_surface_scrollable, Draw, 73) {
    qf::Event s(__func__, self, other);
    try {
        if (CurrentRoom(s) == V(RoomCatchUp)) {
            qf::Ctx in = s;
            for (qf::With w(in, V(ob_day_course_event)); w.next();)
                if (Is(bi::surface_exists(in, M(in, v::surface))))
                    bi::draw_surface(in, M(in, v::surface), M(in, v::x), M(in, v::y));
            for (qf::With w(in, V(ob_scrollbar)); w.next();) DrawAtEnd(in);
        }
        const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w), h = M(s, v::h), header = M(s, v::header_h);
        if (Is(M(s, v::header_visible))) {
            bi::draw_set_colour(s, M(s, v::color));
            bi::draw_rectangle(s, x, y - header, x + w, y, false);
        }
        bi::draw_set_colour(s, G(v::primary));
        bi::draw_set_font(s, G(v::font_button_bold));
        bi::draw_set_halign(s, 1);
        bi::draw_set_valign(s, 1);
        bi::draw_text(s, bi::floor(s, x + w / V(2)), bi::floor(s, y - header / V(2)), M(s, v::header_text));
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 0);
        bi::draw_set_font(s, G(v::font_main));
        if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::draw_surface(s, M(s, v::surface), x, y);
        te::DrawCaretsOver(s);
        bi::draw_set_colour(s, G(v::accent));
        if (Is(M(s, v::border_visible))) bi::draw_rectangle(s, x + V(1), y + V(1), x + w - V(2), y + h - V(2), true);
        const std::string kind = Text(M(s, v::version));
        if (kind == "assignments" || kind == "today")
            APP_CALL(sc_draw_tooltip_details, M(s, pnv::tooltip_array));
        else if (kind == "progress")
            APP_CALL(sc_draw_dashboard_progress_end);
        else if (kind == "grades")
            APP_CALL(sc_draw_dashboard_grades_end);
    } catch (const ZDQFLException& e) {
        SoftError(s, e);
    }
}

// The settings pop-up of one side-panel entry: its colour, "Minimize", the edit button (a course's
// editor, or in the dashboard the student's account), the delete button (a subscribed calendar, or
// the question to delete a student) and, in the dashboard, the student's name. The pop-up holds no
// entry of its own: it always shows and edits the panel's row `selected`. Its widgets paint into
// its surface.
#include "app/accounts/Accounts.h"
#include "app/server/Protocol.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

#include <algorithm>

using namespace app;
using app::accounts::Live;
using app::accounts::Restricted;
using app::accounts::SlotOr;
using app::accounts::sp_delete;

namespace {
namespace popup {
const V kPanel(ob_calendar_course_selector);

bool Dashboard(const qf::Ctx& c) {
    return CurrentRoom(c) == V(RoomDashboard);
}
// The panel's row the pop-up shows, undefined once it is gone (the panel rebuilt or the row removed).
V Row(const qf::Ctx& c) {
    if (!Exists(c, ob_calendar_course_selector)) return V();
    const V list = Of(kPanel, v::list);
    const double k = Num(Of(kPanel, v::selected));
    if (!(k >= 0 && k < qf::Length(list))) return V();
    const V row = At(list, static_cast<int>(k));
    return row.kind() == VALUE_ARRAY && qf::Length(row) > 2 && Live(c, At(row, 2)) ? row : V();
}
bool IsA(const V& record, int object) {
    return Of(record, v::object_index) == V(object);
}
// The edit button applies to a course the account may edit, and to a student.
bool MayEdit(const V& record) {
    return (IsA(record, ob_course) && !Restricted(1)) || IsA(record, ob_student);
}
// The delete button applies to a subscribed calendar the account may remove, and to a student.
bool MayDelete(const V& record) {
    return (IsA(record, ob_calendar) && Is(Of(record, v::google)) && !Restricted(7)) || IsA(record, ob_student);
}
// The widgets placed for the pop-up's place and its entry; returns the height the pop-up needs.
V Layout(const qf::Ctx& s, const V& row) {
    const V E = At(row, 2), EH = G(v::event_height_max), HM = G(v::height_mid);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w);
    const V P = M(s, v::ob_color_picker_id), C = M(s, v::ob_checkbox_id), edit = M(s, v::ob_edit_id);
    const V name = M(s, v::ob_name_id), bin = M(s, v::ob_delete_id);
    const bool dashboard = Dashboard(s);
    SetOf(P, v::x, bi::floor(s, x + V(5)));
    SetOf(P, v::y, bi::floor(s, y + V(5)));
    SetOf(P, v::w, w - V(10));
    SetOf(P, v::hue, bi::color_get_hue(s, Of(E, v::color)));
    SetOf(P, v::saturation, 100);
    SetOf(P, v::value, bi::color_get_value(s, Of(E, v::color)));
    SetOf(C, v::x, bi::floor(s, x + V(5)));
    SetOf(C, v::y, bi::floor(s, Of(P, v::y) + Of(P, v::h) + V(5) + (HM - EH) / V(2)));
    if (dashboard) {
        SetOf(C, v::disabled, true);
    } else {
        SetOf(C, v::text, "Minimize");
        SetOf(C, v::value, Of(E, v::bars_only));
        SetOf(C, v::w, Of(C, v::h) * V(2) + bi::string_width(s, "Minimize"));
    }
    SetOf(edit, v::x, bi::floor(s, x + w - Of(edit, v::w) - V(5)));
    SetOf(edit, v::y, bi::floor(s, Of(C, v::y) - (HM - EH) / V(2)));
    SetOf(edit, v::disabled, !MayEdit(E));
    if (dashboard) {
        SetOf(edit, v::y, Of(edit, v::y) + EH + V(10));
        SetOf(name, v::x, Of(C, v::x));
        SetOf(name, v::y, Of(C, v::y));
        SetOf(name, v::w, w - V(10) - EH - V(5));
        SetOf(name, v::disabled, !IsA(E, ob_student));
        V shown = At(row, 0);
        if (shown == Of(E, v::username)) shown = "";
        SetOf(name, v::text_actual, shown);
        SetOf(name, v::text_initial, "Student name");
    } else {
        // Outside the dashboard the name field has no place: it neither shows nor takes input.
        SetOf(name, v::disabled, true);
    }
    SetOf(bin, v::x, bi::floor(s, x + w - Of(bin, v::w) - V(5)));
    SetOf(bin, v::y, Of(C, v::y));
    SetOf(bin, v::disabled, !MayDelete(E));
    V h = Is(Of(edit, v::disabled)) ? Of(P, v::h) + V(2) * EH + V(5) : Of(P, v::h) + HM + V(15);
    if (dashboard) h = h + EH + V(10);
    return h;
}
void Close(const qf::Ctx& s) {
    if (Exists(s, ob_calendar_course_selector)) SetOf(kPanel, v::selected, -1);
    bi::instance_destroy(s);
}
void UpdateAll(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) M(in, v::update) = true;
}
void UserEventAll(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) bi::event_user(in, 0);
}
// The view refreshed after a subscribed calendar went, with the scheduler run again.
void RefreshAfterRemoval(const qf::Ctx& c) {
    qf::Ctx s = c;
    const V room = CurrentRoom(s);
    if (room == V(RoomYear)) {
        for (qf::With w(s, V(ob_year)); w.next();) {
            M(s, v::update) = true;
            APP_CALL(sc_ai_change, false, false);
        }
    } else if (room == V(RoomMonth)) {
        for (qf::With w(s, V(ob_month)); w.next();) {
            M(s, v::show_more) = -1;
            UserEventAll(s, ob_month_day_window);
            M(s, v::update) = true;
            bi::event_user(s, 0);
            APP_CALL(sc_ai_change, false, false);
        }
    } else if (room == V(RoomDays)) {
        APP_CALL(sc_ob_day_process_drawing);
        UpdateAll(s, ob_days_top);
        UpdateAll(s, ob_days_bottom);
        UserEventAll(s, ob_days_top);
        APP_CALL(sc_ai_change, false, false);
    }
}
// The teacher opens a student's account. The student's entry is looked for first, into a fresh
// list: without one nothing of the teacher's is touched; with one the teacher's settings are stored
// and the teacher's records go before the student's account opens.
void OpenStudent(const qf::Ctx& s, const V& E) {
    const V username = Of(E, v::username);
    // A user name from the server becomes a folder: only a real account name does.
    if (!Is(APP_CALL(sc_valid_email_with_hashtag, username))) return;
    const V teacherAccounts = G(v::accounts), teacherBefore = G(v::loaded_teacher_username);
    if (qf::Length(teacherAccounts) < 1) return;
    SetG(v::loaded_teacher_username, At(At(teacherAccounts, 0), 3));
    SetG(v::accounts, qf::NewArray());
    if (!Is(APP_CALL(sc_directory_exists, username))) {
        const V marker = APP_CALL(sc_file_text_open_write, Cat(username, G(v::slash), "noaccess.txt"));
        bi::file_text_close(s, marker);
    }
    APP_CALL(sc_load_student_accounts_from_file);
    V students = G(v::accounts);
    int found = -1;
    for (int i = 0; i < qf::Length(students) && found < 0; ++i)
        if (username == SlotOr(At(students, i), 3, V())) found = i;
    SetG(v::accounts, teacherAccounts);
    if (found < 0) {
        SetG(v::loaded_teacher_username, teacherBefore);
        return;
    }
    APP_CALL(sc_save_ccs);
    APP_CALL(sc_save_view);
    APP_CALL(sc_save_account);
    bi::instance_destroy(s, ob_persistent_events);
    bi::instance_destroy(s, ob_calendar);
    bi::instance_destroy(s, ob_course);
    if (found != 0) {
        const V first = At(students, 0), chosen = At(students, found);
        qf::SetIndex(students, 0, chosen);
        qf::SetIndex(students, found, first);
    }
    SetG(v::accounts, students);
    bi::instance_destroy(s, ob_student);
    SetG(v::loaded_student_from_teacher, true);
    const V teacher = At(teacherAccounts, 0);
    Protocol_TeacherOpensStudent(Cat(At(teacher, 3), "(", At(teacher, 4), ")"));
    APP_CALL(sc_load_account);
    APP_CALL(sc_load_image);
}
// The course editor opened for the course of the row, the panel's courses in their order.
void EditCourse(const qf::Ctx& s, const V& row) {
    const V controller(ob_persistent), E = At(row, 2);
    SetOf(controller, v::course_id, E);
    SetOf(controller, v::window_color, Of(E, v::color));
    SetOf(controller, v::window_title, Cat(G(v::terminology_course), " Editor: ", At(row, 0)));
    SetOf(controller, v::load_course_from_temporary, false);
    SetOf(controller, v::new_course, false);
    SetOf(controller, v::course_event_expand, -1);
    V order = qf::NewArray();
    const V list = Of(kPanel, v::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V record = SlotOr(At(list, i), 2, V(-4));
        if (Live(s, record) && IsA(record, ob_course)) bi::array_push(s, order, record);
    }
    SetOf(controller, v::list_of_courses_in_order, order);
    APP_CALL(sc_save_courses);
    APP_CALL(sc_goto_room_overlay, RoomCourse);
}
// A subscribed calendar removed here and on the server, with its row, its record and the pop-up.
void RemoveCalendar(const qf::Ctx& s, const V& cal) {
    APP_CALL(sc_delete_calendar_events, cal);
    const V account = At(G(v::accounts), 0);
    Post(s, kPathSync, Body_remove(s, Cat(At(account, 3), "(", At(account, 4), ")/", Of(cal, v::unique_id), ".ics")));
    APP_CALL(sc_file_delete, Cat(At(account, 3), G(v::slash), Of(cal, v::unique_id), ".ics"));
    app::accounts::DropSubscription(s, cal);
    RefreshAfterRemoval(s);
    app::accounts::DropPanelRows(s, cal);
    bi::instance_destroy(s, cal);
    bi::instance_destroy(s, ob_calendar_course_selector_settings);
    if (Exists(s, ob_calendar_course_selector)) {
        SetOf(kPanel, v::selected, -1);
        SetOf(kPanel, v::update, true);
    }
    APP_CALL(sc_save_icals);
    APP_CALL(sc_save_ccs);
}
} // namespace popup
} // namespace

QF_EVENT(ob_calendar_course_selector_settings, Create, 0) {
    qf::Event s(__func__, self, other);
    const V EH = G(v::event_height_max), HM = G(v::height_mid), me = SelfId(s);
    M(s, v::w) = V(15) * EH;
    M(s, v::h) = HM + V(10);
    M(s, v::update) = true;
    M(s, v::surface) = -1;
    M(s, v::alpha) = 1;
    const V picker = bi::instance_create_layer(s, 0, 0, "la_10", ob_color_picker);
    const V box = bi::instance_create_layer(s, 0, 0, "la_10", ob_checkbox);
    const V edit = bi::instance_create_layer(s, 0, 0, "la_10", ob_button);
    const V bin = bi::instance_create_layer(s, 0, 0, "la_10", ob_button);
    const V name = bi::instance_create_layer(s, 0, 0, "la_10", ob_text_line);
    M(s, v::ob_color_picker_id) = picker;
    M(s, v::ob_checkbox_id) = box;
    M(s, v::ob_edit_id) = edit;
    M(s, v::ob_delete_id) = bin;
    M(s, v::ob_name_id) = name;
    SetOf(picker, v::draw_to_surface, me);
    SetOf(picker, v::secondary_value, 128);
    SetOf(picker, v::h, V(2) * EH + V(12));
    SetOf(box, v::draw_to_surface, me);
    SetOf(box, v::color_accent, G(v::accent));
    SetOf(edit, v::draw_to_surface, me);
    SetOf(edit, v::text, popup::Dashboard(s) ? "View/Edit" : (StudentAccount() ? "Edit" : "Share/Edit"));
    bi::draw_set_font(s, G(v::font_button));
    SetOf(edit, v::w, bi::string_width(s, Of(edit, v::text)) + EH);
    bi::draw_set_font(s, G(v::font_main));
    SetOf(edit, v::h, HM);
    SetOf(edit, v::outline, G(v::accent));
    SetOf(edit, v::color, G(v::primary));
    SetOf(edit, v::color_background, G(v::accent));
    SetOf(bin, v::draw_to_surface, me);
    SetOf(bin, v::image, true);
    SetOf(bin, v::sprite, sp_delete);
    SetOf(bin, v::w, EH);
    SetOf(bin, v::h, EH);
    SetOf(bin, v::color, 255);
    SetOf(name, v::draw_to_surface, me);
    SetOf(name, v::color_accent, G(v::accent));
}

QF_EVENT(ob_calendar_course_selector_settings, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
    M(s, v::surface) = -1;
    ForgetOwner(s);
    for (const qf::Var* field :
         {&v::ob_color_picker_id, &v::ob_checkbox_id, &v::ob_edit_id, &v::ob_name_id, &v::ob_delete_id})
        if (Live(s, M(s, *field))) bi::instance_destroy(s, M(s, *field));
}

// The end of a room removes the pop-up without its Destroy; its widgets end with the room, its
// surface is freed here.
QF_EVENT(ob_calendar_course_selector_settings, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, v::surface)))) bi::surface_free(s, M(s, v::surface));
    M(s, v::surface) = -1;
    ForgetOwner(s);
}

// Step: what the user changed in the widgets, carried out on the entry.
QF_EVENT(ob_calendar_course_selector_settings, Step, 0) {
    qf::Event s(__func__, self, other);
    const V row = popup::Row(s);
    if (row.undefined()) return; // the row it showed is gone: nothing to edit until it closes
    const V E = At(row, 2), room = CurrentRoom(s), panel = popup::kPanel;
    const V picker = M(s, v::ob_color_picker_id), box = M(s, v::ob_checkbox_id), edit = M(s, v::ob_edit_id);
    const V bin = M(s, v::ob_delete_id), name = M(s, v::ob_name_id);
    // 1. Recolouring, every frame of a drag in the picker (the picker saves on release).
    if (Live(s, picker) && Is(Of(picker, v::change))) {
        const V colour = bi::make_color_hsv(s, Of(picker, v::hue), Of(picker, v::saturation), Of(picker, v::value));
        SetOf(E, v::color, colour);
        const V view = Of(panel, v::object);
        if (room == V(RoomMonth) && Live(s, view)) SetOf(view, v::update, true);
        const V toggle = SlotOr(Of(panel, v::visible_id), static_cast<int>(Num(Of(panel, v::selected))), V(-4));
        if (Live(s, toggle)) {
            SetOf(toggle, v::color_accent, colour);
            SetOf(toggle, v::update, true);
        }
        if (room == V(RoomDays)) {
            popup::UpdateAll(s, ob_days_top);
            popup::UpdateAll(s, ob_days_bottom);
        } else if (room == V(RoomYear)) {
            popup::UpdateAll(s, ob_year);
        } else if (room == V(RoomDashboard)) {
            popup::UserEventAll(s, ob_dashboard);
        }
    }
    // 2. Minimising.
    if (Live(s, box) && Is(Of(box, v::change))) {
        SetOf(box, v::change, false);
        SetOf(E, v::bars_only, Of(box, v::value));
        SetOf(E, v::event_height,
              Is(Of(E, v::bars_only)) ? Of(E, v::event_height_bar) : Of(E, v::event_height_original));
        APP_CALL(sc_save_ccs);
        if (room == V(RoomDays))
            APP_CALL(sc_ob_day_process_drawing);
        else if (room == V(RoomMonth))
            APP_CALL(sc_ob_month_process_drawing);
    }
    // 3. The edit button: the student's account in the dashboard, a course's editor elsewhere.
    if (Live(s, edit) && Is(Of(edit, v::pressed))) {
        SetOf(edit, v::pressed, false);
        if (room == V(RoomDashboard)) {
            if (popup::IsA(E, ob_student)) {
                popup::OpenStudent(s, E);
                return;
            }
        } else if (popup::IsA(E, ob_course)) {
            popup::EditCourse(s, row);
            return;
        }
    }
    // 4. The delete button: a question for a student, at once for a subscribed calendar.
    if (Live(s, bin) && Is(Of(bin, v::pressed))) {
        SetOf(bin, v::pressed, false);
        if (room == V(RoomDashboard)) {
            const V question = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_question);
            SetOf(question, v::title, "Delete Student");
            SetOf(question, v::text, "Are you sure you want to delete this student account?");
            SetOf(question, v::type, "delete student");
            SetOf(Of(question, v::button_0), v::text, "Yes");
            SetOf(Of(question, v::button_1), v::text, "No");
            SetOf(question, v::selected_temp, Of(panel, v::selected));
        } else if (popup::IsA(E, ob_calendar) && Is(Of(E, v::google))) {
            popup::RemoveCalendar(s, E);
            return;
        }
    }
    // 5. Renaming a student: an emptied name gives the user name's part after its first "#".
    if (Live(s, name) && Is(Of(name, v::change)) && popup::IsA(E, ob_student)) {
        SetOf(name, v::change, false);
        V n = Of(name, v::text_actual);
        if (Text(n).empty()) {
            n = Of(E, v::username);
            const V hash = bi::string_pos(s, "#", n);
            if (hash != V(0)) n = bi::string_delete(s, n, 1, hash);
        }
        for (qf::With w(s, panel); w.next();) {
            V list = M(s, v::list);
            V shown = At(list, static_cast<int>(Num(M(s, v::selected))));
            qf::SetIndex(shown, 0, n);
            qf::SetIndex(list, static_cast<int>(Num(M(s, v::selected))), shown);
            M(s, v::list) = list;
            SetOf(E, v::name, n);
            M(s, v::update) = true;
            for (qf::With d(s, V(ob_dashboard)); d.next();) {
                const V scrollable = M(s, v::surface_scrollable_id);
                if (Live(s, scrollable)) SetOf(scrollable, v::update, true);
            }
            APP_CALL(sc_save_ccs);
        }
    }
}

// User event 0: the widgets laid out for the panel's row `selected`; the pop-up then kept inside
// the room (opened at the pointer near an edge, half of it and its buttons would lie outside).
QF_EVENT(ob_calendar_course_selector_settings, Other, 10) {
    qf::Event s(__func__, self, other);
    const V row = popup::Row(s);
    if (row.undefined()) return;
    M(s, v::h) = popup::Layout(s, row);
    const V w = M(s, v::w), h = M(s, v::h);
    const V roomW = qf::BuiltinGet(s, v::room_width), roomH = qf::BuiltinGet(s, v::room_height);
    M(s, v::x) = std::max(0.0, std::min(Num(M(s, v::x)), Num(roomW - w - V(5))));
    M(s, v::y) = std::max(0.0, std::min(Num(M(s, v::y)), Num(roomH - h - V(5))));
    popup::Layout(s, row);
}

// A press outside the pop-up closes it, unless a question or a notice is open over it.
QF_EVENT(ob_calendar_course_selector_settings, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || MouseOver(s)) return;
    popup::Close(s);
}

// Draw Begin: the surface kept at the pop-up's size, its background painted after each change.
QF_EVENT(ob_calendar_course_selector_settings, Draw, 72) {
    qf::Event s(__func__, self, other);
    const V w = M(s, v::w), h = M(s, v::h);
    if (!Is(bi::surface_exists(s, M(s, v::surface)))) {
        M(s, v::surface) = bi::surface_create(s, w + V(1), h + V(1));
        M(s, v::update) = true;
    } else if (bi::surface_get_width(s, M(s, v::surface)) != bi::floor(s, w) ||
               bi::surface_get_height(s, M(s, v::surface)) != bi::floor(s, h)) {
        bi::surface_resize(s, M(s, v::surface), w, h);
        M(s, v::update) = true;
    }
    if (!Is(M(s, v::update))) return;
    bi::surface_set_target(s, M(s, v::surface));
    bi::draw_set_colour(s, G(v::primary));
    bi::draw_rectangle(s, 0, 0, w, h, false);
    bi::draw_set_colour(s, 12632256);
    bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
    bi::surface_reset_target(s);
    M(s, v::update) = false;
    // Its colour bars, box, button and name field copy themselves into the new picture; one whose
    // copy changed (the name's caret) asks for another.
    NoteOwnerRendered(s, true);
}

QF_EVENT(ob_calendar_course_selector_settings, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (!Is(bi::surface_exists(s, M(s, v::surface)))) return;
    bi::draw_set_alpha(s, M(s, v::alpha));
    bi::draw_surface(s, M(s, v::surface), M(s, v::x), M(s, v::y));
    bi::draw_set_alpha(s, 1);
    te::DrawCaretsOver(s);
}

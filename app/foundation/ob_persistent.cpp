// ob_persistent, the planner's controller: its fields, the start and end of a run, and its timers.
// Its asynchronous HTTP event, the reply dispatcher, is in app/server.
#include "app/calendar/Calendar.h"

#include "app/server/Delivery.h"
#include "app/server/Protocol.h"
#include "app/signin/SignIn.h"
#include "app/store/Store.h"

using namespace app;

QF_EVENT(ob_persistent, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text_in_corner) = "";
    M(s, v::clipboard_text) = "";
    M(s, v::upload_array) = qf::NewArray();
    M(s, v::view_date) = G(v::today);
    M(s, v::today_last) = G(v::today);
    M(s, v::list_of_tasks_to_get_back_on_track) = qf::NewArray();
    M(s, v::list_of_tasks_to_get_back_on_track_first_time) = true;
    M(s, v::list_of_tasks_to_get_back_on_track_ids) = qf::NewArray();
    M(s, v::course_id) = -4;
    M(s, v::course_file) = "";
    M(s, v::window_color) = G(v::accent);
    M(s, v::window_title) = "";
    M(s, v::earliest_course_date) = 0;
    M(s, v::latest_course_date) = 0;
    M(s, v::scale_x) = 1;
    M(s, v::scale_y) = 1;
    M(s, v::load_course_from_temporary) = false;
    M(s, v::new_course) = false;
    M(s, v::is_in_library) = false;
    M(s, v::course_event_expand) = -1;
    M(s, v::days) = 1;
    M(s, v::view_room) = RoomMonth;
    M(s, v::list_of_downloads) = bi::ds_list_create(s);
    M(s, v::list_of_downloads_login) = bi::ds_list_create(s);
    M(s, v::downloaded_fully) = 0;
    M(s, v::download_partials) = 0;
    M(s, v::max_downloads) = 0;
    M(s, v::update_id) = -4;
    M(s, v::course_name) = "";
    M(s, v::course_description) = "";
    M(s, v::course_start) = G(v::today);
    M(s, v::course_end) = bi::date_inc_day(s, G(v::today), 30);
    M(s, v::course_color) = bi::make_color_hsv(s, bi::random_range(s, 0, 255), 185, 185);
    M(s, v::course_weekdays) = G(v::weekday_off_default);
    M(s, v::course_start_time) = G(v::school_start_time_default);
    M(s, v::course_end_time) = G(v::school_end_time_default);
    M(s, v::days_to_get_back_on_track) = G(v::days_to_get_back_on_track_default);
    M(s, v::course_assignments_per_day) = 1;
    M(s, v::schedule_type) = "automatic";
    M(s, v::schedule_advanced_data) = bi::ds_list_create(s);
    M(s, v::loaded_assignment_generator) = "";
    M(s, v::keyboard_visible) = false;
    M(s, v::list_of_courses_in_order) = "";
    M(s, v::ban_create_new_event) = false;
    M(s, v::course_content) = qf::NewArray();
    // The edited course's free time, which the course editor's preview plans it on.
    M(s, v::time_free_array) = qf::NewArray();
    M(s, v::time_free_array_skew) = qf::NewArray();
    M(s, v::notification_text) = "";
    M(s, v::url_link) = "";
    // Whose typed sign-in alarm 1 waits for ("" none): it loads only that account.
    M(s, v::login_wait_identity) = "";
    // The request a sign-in waits on (-1 none): its failure ends the wait at once.
    M(s, signin::v::login_request_id) = -1;
    SetAlarm(s, 2, 30);
    SetAlarm(s, 6, bi::game_get_speed(s, 0) * V(15));
}

QF_EVENT(ob_persistent, Destroy, 0) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_show_debug_message, "!!Shouldn't ever be destroyed!!");
}

// Game Start: the number tolerance, surfaces without depth, the update check, a crash report left
// by the last run (deleted once the server has taken it), the state.
QF_EVENT(ob_persistent, Other, 2) {
    qf::Event s(__func__, self, other);
    bi::math_set_epsilon(s, 0.0001);
    // Nothing the planner draws tests or writes depth: a depth texture beside each surface (the
    // application surface's and every widget's, as large as its colour) would only double what
    // the GL driver keeps for them. Set before the first frame makes the application surface.
    bi::surface_depth_disable(s, true);
    if (Is(G(v::not_a_browser))) {
        Post(s, kPathUpdate, Body_update_check(s, G(v::version), G(v::os_name)));
        Delivery_SendCrashReport(s);
    }
    APP_CALL(sc_load_state);
}

// Game End: the open data of a calendar or dashboard room, then the state.
QF_EVENT(ob_persistent, Other, 3) {
    qf::Event s(__func__, self, other);
    V room = CurrentRoom(s);
    // The open data belongs to the account in use: with none there is nothing to save, and its
    // files' folder is named by that account.
    const V accounts = G(v::accounts);
    const bool signedIn = Is(bi::is_array(s, accounts)) && qf::Length(accounts) >= 1;
    if (signedIn && (room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear) || room == V(RoomDashboard))) {
        APP_CALL(sc_save_calendars);
        APP_CALL(sc_save_courses);
        APP_CALL(sc_save_view);
    }
    APP_CALL(sc_save_state);
}

// Alarm 0: the screenshot becomes the overlay room's background.
QF_EVENT(ob_persistent, Alarm, 0) {
    qf::Event s(__func__, self, other);
    bi::layer_background_sprite(s, bi::layer_background_get_id(s, bi::layer_get_id(s, "Background")), G(v::screenshot));
}

namespace {
bool SameEmail(const qf::Ctx& c, const V& a, const V& b) {
    return bi::string_lower(c, a) == bi::string_lower(c, b);
}
} // namespace

// Alarm 1: the signed-in account, when the files never all arrived. A typed sign-in arms it with
// its identity, and only that account is opened (not the previous user's entry 0).
QF_EVENT(ob_persistent, Alarm, 1) {
    qf::Event s(__func__, self, other);
    V waiting = M(s, v::login_wait_identity);
    if (!Text(waiting).empty()) {
        V accounts = G(v::accounts);
        if (qf::Length(accounts) == 0) return;
        V entry = At(accounts, 0);
        V identity = Cat(At(entry, 3), "(", At(entry, 4), ")");
        const std::string w = Text(waiting), id = Text(identity);
        const std::string wEmail = w.substr(0, w.find('(')), idEmail = id.substr(0, id.find('('));
        const std::string wRest = w.substr(wEmail.size()), idRest = id.substr(idEmail.size());
        if (!SameEmail(s, V(wEmail.c_str()), V(idEmail.c_str())) || wRest != idRest) return;
        M(s, v::login_wait_identity) = "";
    }
    APP_CALL(sc_load_account);
    APP_CALL(sc_load_image);
}

// Alarm 11: the account opened from elsewhere (a teacher's student), as alarm 1 without the check.
QF_EVENT(ob_persistent, Alarm, 11) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_load_account);
    APP_CALL(sc_load_image);
}

// Alarm 2: the upload pump, which also sends again a crash report the server has not taken. After
// a post that did not arrive it skips the turns of its back-off.
QF_EVENT(ob_persistent, Alarm, 2) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 2, 90);
    if (!Delivery_PumpTurn(s)) return;
    if (Is(G(v::not_a_browser))) Delivery_SendCrashReport(s);
    APP_CALL(sc_upload_array);
}

// Alarm 3: the click guard.
QF_EVENT(ob_persistent, Alarm, 3) {
    qf::Event s(__func__, self, other);
    M(s, v::ban_create_new_event) = false;
}

// Alarm 6: a new day, and the catch-up plan.
QF_EVENT(ob_persistent, Alarm, 6) {
    qf::Event s(__func__, self, other);
    V start = WholeDayOf(s, bi::date_current_datetime(s));
    V room = CurrentRoom(s);
    const bool calendarRoom = room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear);
    // 1. The date has changed.
    if (G(v::today) != start) {
        SetG(v::today, start);
        if (room == V(RoomDays)) SetOf(V(ob_days), v::update, true);
        if (room == V(RoomMonth)) SetOf(V(ob_month), v::update, true);
        if (room == V(RoomYear)) SetOf(V(ob_year), v::update, true);
    }
    // 2. A new day for the scheduler.
    const bool newDay = V(M(s, v::today_last)) != G(v::today);
    if (newDay && calendarRoom) {
        APP_CALL(sc_ai_change, false, true);
        if (room == V(RoomMonth)) {
            qf::Ctx here = s;
            for (qf::With w(here, V(ob_course_event_details)); w.next();) {
                M(here, v::active_event) = -4;
                bi::event_user(here, 0);
            }
        }
    }
    // 3. The catch-up window, for a student with overdue work.
    V tasks = M(s, v::list_of_tasks_to_get_back_on_track);
    V accounts = G(v::accounts);
    const bool student = qf::Length(accounts) > 0 && Is(At(At(accounts, 0), 2));
    if ((newDay || Is(M(s, v::list_of_tasks_to_get_back_on_track_first_time))) && calendarRoom &&
        Is(bi::is_array(s, tasks)) && qf::Length(tasks) >= 1 && student) {
        M(s, v::window_color) = G(v::accent);
        M(s, v::window_title) = "Let's catch up!";
        APP_CALL(sc_save_courses);
        APP_CALL(sc_goto_room_overlay, RoomCatchUp);
        M(s, v::list_of_tasks_to_get_back_on_track_first_time) = false;
    }
    // 4-5. This day handled; the next check.
    M(s, v::today_last) = G(v::today);
    SetAlarm(s, 6, bi::game_get_speed(s, 0) * V(15));
    // 6. The dashboard's panel redraws (when the room has its dashboard), whatever its page.
    if (room == V(RoomDashboard) && Exists(s, ob_dashboard)) {
        V panel = Of(V(ob_dashboard), v::surface_scrollable_id);
        if (Is(bi::instance_exists(s, panel))) SetOf(panel, v::update, true);
    }
}

// Alarm 9: the update question, once no dialog is open and a calendar or the sign-in room shows.
QF_EVENT(ob_persistent, Alarm, 9) {
    qf::Event s(__func__, self, other);
    V room = CurrentRoom(s);
    const bool allowed = room == V(RoomLogin) || room == V(RoomDays) || room == V(RoomMonth) || room == V(RoomYear);
    if (Exists(s, ob_window_question) || Exists(s, ob_window_statement) || !allowed) {
        SetAlarm(s, 9, bi::game_get_speed(s, 0));
        return;
    }
    V question = bi::instance_create_layer(s, 0, 0, "la_11", ob_window_question);
    M(s, v::update_id) = question;
    qf::Ctx here = s;
    for (qf::With w(here, question); w.next();) {
        M(here, v::title) = "Tidewell update";
        M(here, v::text) = "An update to Tidewell is available. Would you like to download it?";
        M(here, v::type) = "update";
        SetOf(M(here, v::button_0), v::text, "Yes");
        SetOf(M(here, v::button_1), v::text, "No");
    }
}

// Alarm 10: the toast ends.
QF_EVENT(ob_persistent, Alarm, 10) {
    qf::Event s(__func__, self, other);
    M(s, v::notification_text) = "";
}

// User events 11 (a click) and 15 (a drag's end): the guard clears on the next step.
QF_EVENT(ob_persistent, Other, 21) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 3, 1);
}

QF_EVENT(ob_persistent, Other, 25) {
    qf::Event s(__func__, self, other);
    SetAlarm(s, 3, 1);
}

namespace persistent_cursor {
// A field of the instance in context, or undefined when it has none: not every object looked at
// here sets every field the rules read. The rule runs every step over every field and
// window, so a field the instance holds itself is read at once, and so is a built-in variable
// (the position), which a live instance has whenever it reads as set; a field it lacks takes the
// lookup by name.
V F(const qf::Ctx& in, const qf::Var& var) {
    if (var.id >= g_BuiltinVariableInstanceCount) {
        if (const qf::Member own = M(in, var); own.exists()) return own.get();
    } else if (V value = qf::BuiltinGet(in, var); value.kind() != VALUE_UNSET) {
        return value;
    }
    return store::Field(in, qf::BuiltinGet(in, v::id), var);
}
// The first instance of `object` for which `test` holds, tested in its own context.
template <class Test> bool AnyOf(const qf::Ctx& c, int object, Test test) {
    if (!Exists(c, object)) return false;
    qf::Ctx in = c;
    bool found = false;
    // The walk always runs to its end: the first instance that passes decides, the rest are skipped.
    for (qf::With w(in, V(object)); w.next();)
        if (!found) found = test(in);
    return found;
}
// The planner's two hit tests, for an instance that has a box at all.
bool UnderPointer(const qf::Ctx& in) {
    qf::Ctx s = in;
    for (const qf::Var* field : {&v::x, &v::y, &v::w, &v::h})
        if (F(in, *field).undefined()) return false;
    return Is(APP_CALL(sc_mouse)) && Is(APP_CALL(sc_mouse_in_surface));
}
// The cursor for this step: the first rule that finds its instance decides (arrow over smart
// text and open menus, four-way while a row is dragged, I-beam over editable text, the resize
// corner of a window, the hand over a link, then the calendar items being changed).
int Decide(const qf::Ctx& c) {
    const double mx = Num(qf::BuiltinGet(c, v::mouse_x)), my = Num(qf::BuiltinGet(c, v::mouse_y));
    auto n = [](const qf::Ctx& in, const qf::Var& f) { return Num(F(in, f)); };
    // Over a smart text or its open list the arrow shows: a press there belongs to the chip.
    if (AnyOf(c, ob_smart_text, [&](const qf::Ctx& in) {
            if (UnderPointer(in)) return true;
            const double x = n(in, v::x), y = n(in, v::y), h = n(in, v::h);
            return Is(F(in, v::dropdown)) && mx >= x && mx <= x + n(in, v::w_dropdown) && my >= y + h &&
                   my <= y + h + n(in, v::h_dropdown);
        }))
        return 0;
    if (AnyOf(c, ob_context_menu, [&](const qf::Ctx& in) {
            if (mx == n(in, v::x) - 1 && my == n(in, v::y) - 1) return true;
            const V path = F(in, v::context_menu_path), sizes = F(in, v::context_menu_path_sizes);
            for (int i = 0; i < qf::Length(path) && i < qf::Length(sizes); ++i) {
                const V box = At(sizes, i);
                const double left = Num(At(box, 0)), top = Num(At(box, 1));
                if (mx >= left && mx <= left + Num(At(box, 2)) && my >= top && my < top + Num(At(box, 3))) return true;
            }
            return false;
        }))
        return 0;
    auto dragging = [](const qf::Ctx& in) { return Is(F(in, signin::v::dragging)); };
    if (AnyOf(c, ob_calendar_course_selector, dragging) || AnyOf(c, ob_course_editor, dragging)) return -22;
    if (AnyOf(c, ob_text_line,
              [](const qf::Ctx& in) { return !Is(F(in, v::disabled)) && !Is(F(in, v::readonly)) && UnderPointer(in); }))
        return -4;
    if (AnyOf(c, ob_text_multiline, [](const qf::Ctx& in) { return !Is(F(in, v::readonly)) && UnderPointer(in); }))
        return -4;
    if (AnyOf(c, ob_window, [&](const qf::Ctx& in) {
            if (!Is(F(in, signin::v::resizable))) return false;
            const double e = Num(G(v::event_height_min)), corner = 1.5 * e + 2;
            const double right = n(in, v::x) + n(in, v::w), bottom = n(in, v::y) + n(in, v::h);
            return Is(signin::bi::point_in_triangle(in, mx, my, right - corner, bottom, right, bottom - corner, right,
                                                    bottom)) ||
                   Is(signin::bi::point_in_circle(in, mx, my, right, bottom, e));
        }))
        return -8;
    if (!Text(Of(V(ob_persistent), v::url_link)).empty()) return -21;
    for (int object : {ob_month_calendar_event, ob_day_calendar_event}) {
        int code = 0;
        AnyOf(c, object, [&](const qf::Ctx& in) {
            if (Is(F(in, signin::v::change_middle))) return (code = -22), true;
            if (Is(F(in, signin::v::change_start)) || Is(F(in, signin::v::change_end))) return (code = -9), true;
            return false;
        });
        if (code != 0) return code;
        const int course = object == ob_month_calendar_event ? ob_month_course_event : ob_day_course_event;
        if (AnyOf(c, course, [](const qf::Ctx& in) { return Is(F(in, v::change)); })) return -22;
    }
    return 0;
}
} // namespace persistent_cursor

// The window's cursor, decided again every step from what is under the pointer or dragged.
QF_EVENT(ob_persistent, Step, 0) {
    qf::Event s(__func__, self, other);
    APP_CALL(sc_window_set_cursor, persistent_cursor::Decide(s));
}

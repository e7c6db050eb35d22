// Widget, view and dialog objects as the records their neighbours read, until they are built:
// their Create defaults, and user events that do nothing yet.
#include "app/Planner.h"

using namespace app;

QF_EVENT(ob_button, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text) = "";
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    // The font and both colours are read from globals at this point, so the globals must be set
    // before a button is made; assigning a global later leaves these fields as they are.
    M(s, v::font) = G(v::font_button);
    M(s, v::color) = G(v::accent);
    M(s, v::color_background) = G(v::primary);
    M(s, v::pressed) = false;
    M(s, v::disabled) = false;
}

QF_EVENT(ob_text_line, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::text_actual) = "";
    M(s, v::text_initial) = "";
    M(s, v::type) = "";
    M(s, v::maximum_characters) = 100;
    M(s, v::active) = false;
    // Starts raised, while ob_days, ob_month and ob_year below start with theirs lowered.
    M(s, v::update) = true;
    M(s, v::disabled) = false;
    M(s, v::readonly) = false;
    M(s, v::w) = 0;
    M(s, v::color_accent) = G(v::accent);
    M(s, v::color_text) = G(v::primary_inverse);
}

QF_EVENT(ob_days, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
}

QF_EVENT(ob_month, Create, 0) {
    qf::Event s(__func__, self, other);
    // The day window's close event raises this flag again.
    M(s, v::update) = false;
}

QF_EVENT(ob_year, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::update) = false;
}

QF_EVENT(ob_course_event_details, Create, 0) {
    qf::Event s(__func__, self, other);
    // Matches no instance id, so Highlighted in the month view finds no item equal to it until a
    // click there stores the item's own id.
    M(s, v::active_event) = -4;
}

// User event 0, the one `event_user(s, 0)` runs; Other 11 is user event 1. Running it writes no
// field.
QF_EVENT(ob_course_event_details, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_dashboard, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::refresh) = false;
    M(s, v::surface_scrollable_id) = -4;
}

QF_EVENT(ob_dashboard, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_view_picker, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::selection) = 0;
    // Equal to `selection` from the start, so comparing the two shows no change until one is
    // written.
    M(s, v::selection_was) = 0;
}

QF_EVENT(ob_view_picker, Other, 11) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_course_preview, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::list) = 0;
    M(s, v::loaded_assignment_generator) = "";
    M(s, v::course_name) = "";
    M(s, v::course_description) = "";
    M(s, v::course_server_name_for_increment) = "";
    M(s, v::library_download) = "";
}

QF_EVENT(ob_course_preview, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_data_viewer, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::raw_content) = "";
    // Grid ids count from 0, so 0 could name a real grid where -1 cannot.
    M(s, v::ds_grid_library) = -1;
}

QF_EVENT(ob_data_viewer, Other, 10) {
    qf::Event s(__func__, self, other);
}

QF_EVENT(ob_data_viewer, Other, 11) {
    qf::Event s(__func__, self, other);
}

// Leaves the panel's `list` alone; StoreCalendarList reads that field and stores an empty array
// when it holds none.
QF_EVENT(ob_calendar_course_selector, Other, 11) {
    qf::Event s(__func__, self, other);
}

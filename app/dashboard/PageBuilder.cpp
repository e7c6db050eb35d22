// The dashboard's page builder: the previous page's panel and buttons go, a new panel of the
// page's kind comes with its header and its data, the page's own buttons and the information icon
// are set up, and the room is laid out again.
#include "app/dashboard/Dashboard.h"

using namespace app;
using namespace app::dash;

namespace {
constexpr const char* kProgressInfo =
    "The numeric percentage indicates time spent out of total time\nThe lighter shaded part represents the day "
    "range only some assignments have been completed";

void DestroyButtons(qf::Script& s, const qf::Var& field) {
    V buttons = M(s, field);
    for (int i = 0; i < qf::Length(buttons); ++i) {
        Destroy(s, At(buttons, i));
    }
    M(s, field) = qf::NewArray();
}

V NewButtons(qf::Script& s, const qf::Var& field, std::initializer_list<const char*> versions) {
    for (const char* version : versions) {
        V button = bi::instance_create_layer(s, 0, 0, "la_9", ob_button);
        SetOf(button, v::version, version);
        Push(s, field, button);
    }
    return M(s, field);
}

// Runs a data script with the panel as self and the controller as other.
void InPanel(qf::Script& s, const V& panel, const char* header, bool hideHeader, CompiledScript data) {
    for (qf::With w(s, panel); w.next();) {
        if (header) M(s, v::header_text) = header;
        if (hideHeader) M(s, v::header_visible) = false;
        M(s, v::update) = true;
        qf::CallScript(s, data);
    }
}

void SetInfo(qf::Script& s, bool disabled, const char* description, const V& width) {
    V info = M(s, v::dashboard_info_id);
    if (!Live(s, info)) return;
    SetOf(info, v::disabled, disabled);
    if (description) SetOf(info, v::description, description);
    if (!width.undefined()) SetOf(info, v::w, width);
}

// The first filter button whose text is exactly `text`, if any.
bool AnyTitled(qf::Script& s, const char* text) {
    V buttons = M(s, v::filter_buttons_array);
    for (int i = 0; i < qf::Length(buttons); ++i)
        if (Text(FieldOf(s, At(buttons, i), v::text)) == text) return true;
    return false;
}
} // namespace

// sc_change_dashboard_view(view): builds the page `view` ("progress", "today", "grades" or
// "assignments"); any other name gives an empty panel of that kind.
QF_SCRIPT(sc_change_dashboard_view) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V view = s.arg(0);
    V old = M(s, v::surface_scrollable_id);
    Destroy(s, old);
    DestroyButtons(s, v::filter_buttons_array);
    DestroyButtons(s, v::navigation_buttons_array);
    V panel = bi::instance_create_layer(s, 0, 0, "la_9", ob_surface_scrollable);
    M(s, v::surface_scrollable_id) = panel;
    SetOf(panel, v::version, view);
    SetOf(panel, v::border_visible, false);
    const std::string page = Text(view);
    if (page == "progress") {
        InPanel(s, panel, "Progress Timeline", false, &qfl_Script_sc_dashboard_progress_data);
        SetInfo(s, false, kProgressInfo, G(v::event_height_max) * V(20));
    } else if (page == "today") {
        InPanel(s, panel, nullptr, true, &qfl_Script_sc_dashboard_today_data);
        SetInfo(s, true, nullptr, G(v::event_height_max) * V(15));
        V buttons = NewButtons(s, v::navigation_buttons_array, {"today", "backward", "forward"});
        for (int i = 0; i < qf::Length(buttons); ++i) {
            V button = At(buttons, i);
            SetOf(button, v::color, G(v::accent));
            SetOf(button, v::draw_end, true);
            const std::string version = Text(Of(button, v::version));
            if (version == "today") {
                SetOf(button, v::text, "Today");
                bi::draw_set_font(s, G(v::font_button));
                SetOf(button, v::w, bi::string_width(s, "Today") + G(v::event_height_min) * V(3));
                bi::draw_set_font(s, G(v::font_main));
                SetOf(button, v::h, G(v::height_mid));
                SetOf(button, v::font, G(v::font_button));
            } else {
                SetOf(button, v::w, G(v::height_mid));
                SetOf(button, v::h, G(v::height_mid));
                SetOf(button, v::image, true);
                SetOf(button, v::sprite, version == "backward" ? 4 : 12);
            }
        }
    } else if (page == "grades") {
        InPanel(s, panel, "Grades", false, &qfl_Script_sc_dashboard_grades_data);
        SetInfo(s, true, nullptr, V());
    } else if (page == "assignments") {
        InPanel(s, panel, nullptr, true, &qfl_Script_sc_dashboard_assignments_data);
        NewButtons(s, v::filter_buttons_array, {"all", "not_marked", "marked", "overdue", "needs_marking"});
        APP_CALL(sc_dashboard_assignments_button_titles);
        // Open on the work to mark if there is any, else on the overdue work, else on all.
        if (Text(M(s, v::filter)).empty()) {
            if (!AnyTitled(s, "Needs Marking (0)"))
                M(s, v::filter) = "needs_marking";
            else if (!AnyTitled(s, "Overdue (0)"))
                M(s, v::filter) = "overdue";
            else
                M(s, v::filter) = "all";
        }
        V buttons = M(s, v::filter_buttons_array);
        for (int i = 0; i < qf::Length(buttons); ++i) {
            V button = At(buttons, i);
            SetOf(button, v::color, G(v::accent));
            if (M(s, v::filter).get() == Of(button, v::version)) SetOf(button, v::pressed, true);
        }
        SetInfo(s, true, nullptr, V());
    }
    APP_CALL(sc_rm_dashboard_arrange_objects);
    return s.ret();
}

// What the side-panel, pop-up and account-selector tests share: an account in use with its
// records, a visit of a view room, the panel's rows and widgets, and clicks pushed as a user gives
// them.
#pragma once

#include "PlannerFixture.h"
#include "InputScene.h"

#include <utility>

namespace planner_test {
namespace panel_scene {
using app::At;
using app::G;
const V kPanel(app::ob_calendar_course_selector);

inline V Panel(const qf::Var& field) {
    return app::Of(kPanel, field);
}
inline bool PanelShows() {
    return app::bi::instance_exists(C(), app::ob_calendar_course_selector).truthy();
}
// An account in use with the given rights (all ten), its store, a course and a subscribed feed.
inline void OpenAccount(bool student, bool rights) {
    V entry = qf::NewArray();
    const V slots[] = {V(true), V("Ann"), V(student), V("ann@x.org"), V("pw"), V(true)};
    for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
    V accounts = qf::NewArray();
    qf::SetIndex(accounts, 0, entry);
    app::SetG(v::accounts, accounts);
    qf::Ctx c = C();
    if (!app::bi::instance_exists(c, app::ob_persistent_events).truthy())
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    V permissions = qf::NewArray();
    for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, V(rights));
    app::SetG(v::permissions, permissions);
    V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::unique_id, "bio1");
    V feed = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    app::SetOf(feed, v::name, "Feed");
    app::SetOf(feed, v::unique_id, "feed1");
    app::SetOf(feed, v::google, true);
    // A private calendar of the account is no row of its own.
    V own = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
    app::SetOf(own, v::name, "Mine");
}
// The rooms start a student's dashboard visit by sending the student on: the dashboard is entered
// as a teacher and the account kind put back once it shows.
inline Scenario Enter(int room, bool student, bool rights) {
    return {[room, student, rights] {
                OpenAccount(student && room != app::RoomDashboard, rights);
                app::bi::room_goto(C(), room);
            },
            // The dashboard asks the server for the students at its start: its reply rebuilds the
            // panel's rows, so a row a test adds waits for it.
            [room] {
                return app::CurrentRoom(C()) == V(room) && PanelShows() &&
                       (room != app::RoomDashboard || RepliesHandled());
            },
            nullptr, kCeilingSteps, "the room to show"};
}
inline std::string Names() {
    std::string out;
    const V list = Panel(v::list);
    for (int i = 0; i < qf::Length(list); ++i) out += app::Text(At(At(list, i), 0)) + ";";
    return out;
}
inline std::string Button(const V& id) {
    if (!app::bi::instance_exists(C(), id).truthy()) return "none";
    return app::Text(app::Of(id, v::text)) + (app::Is(app::Of(id, v::disabled)) ? " (off)" : "");
}
// The centre of a row's widget, in room coordinates.
inline std::pair<int, int> CentreOf(const qf::Var& widgets, int row) {
    const V id = At(Panel(widgets), row);
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
// A click pushed as the user gives it: the pointer there with the button down, then up.
inline void AddClick(std::vector<Scenario>& steps, std::function<std::pair<int, int>()> at) {
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[at] {
                         const auto [x, y] = at();
                         PushButton(false, x, y);
                     },
                     nullptr, nullptr, 3});
}
inline int LiveSurfaces() {
    int n = 0;
    for (int id = 0; id < 4096; ++id) n += app::bi::surface_exists(C(), id).truthy() ? 1 : 0;
    return n;
}
} // namespace panel_scene
} // namespace planner_test

namespace planner_test {
namespace panel_scene {
const V kPopup(app::ob_calendar_course_selector_settings);

inline bool PopupShows() {
    return app::bi::instance_exists(C(), app::ob_calendar_course_selector_settings).truthy();
}
inline V Popup(const qf::Var& field) {
    return app::Of(kPopup, field);
}
// The middle of row `row` of the panel, in room coordinates.
inline std::pair<int, int> RowMiddle(int row) {
    const double x = app::Num(Panel(v::x)), y = app::Num(Panel(v::y)), w = app::Num(Panel(v::w));
    const double ih = app::Num(Panel(v::item_height)), top = app::Num(Panel(v::draw_y_offset));
    return {int(x + w / 2), int(y + top + ih * (row + 0.5))};
}
// The row's settings pop-up opened as a user opens it: the pointer over the row (its settings
// button shows only there), then a click on that button.
inline void OpenPopup(std::vector<Scenario>& steps, int row) {
    steps.push_back({[row] {
                         const auto [x, y] = RowMiddle(row);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 3});
    AddClick(steps, [row] { return CentreOf(v::settings_id, row); });
    steps.push_back({nullptr, [] { return PopupShows(); }, nullptr, 60, "the pop-up to open"});
}
// The centre of one of the pop-up's widgets.
inline std::pair<int, int> PopupWidget(const qf::Var& field) {
    const V id = Popup(field);
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
} // namespace panel_scene
} // namespace planner_test

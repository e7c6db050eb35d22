// The gesture object driven by pushed SDL mouse events on the scripts' test clock: its state
// table (press, hold and release; near and far; in time and late), the targets it chooses at a
// press, and the user events they receive, seen through a recording receiver.
#include "GestureDriver.h"
#include "PlannerFixture.h"

using namespace planner_test;
namespace v = app::v;

namespace {
// Receivers: P a panel (any object that is no button or checkbox), B a button, C a checkbox.
const RecordedEvents kReceivers = {{"ob_radial", {11, 12, 13, 14, 15}},   {"ob_button", {11, 12, 13, 14, 15}},
                                   {"ob_checkbox", {11, 12, 13, 14, 15}}, {"ob_window_question", {11}},
                                   {"ob_window_statement", {11}},         {"ob_calendar_course_selector", {11}}};

V RoleOf(const Roles& roles, const std::string& name) {
    for (const auto& [n, id] : roles)
        if (n == name) return id;
    return V(-4);
}

// The panels a TargetLists row opens, by the words of its setup.
std::vector<V> GestureScene(const qf::Ctx& c, const std::string& setup, Roles& roles) {
    std::vector<V> made;
    auto has = [&](const char* word) {
        return (" " + setup + " ").find(std::string(" ") + word + " ") != std::string::npos;
    };
    auto add = [&](const char* name, const V& id) {
        roles.emplace_back(name, id);
        made.push_back(id);
    };
    if (has("question")) {
        V q = Create(c, app::ob_window_question);
        add("Q", q);
        add("Q0", app::Of(q, v::button_0));
        add("Q1", app::Of(q, v::button_1));
    }
    if (has("statement")) {
        V st = Create(c, app::ob_window_statement);
        add("S", st);
        add("S0", app::Of(st, v::button));
    }
    if (has("settings")) {
        // Under the pointer, which a press outside it would close. Its own widgets give way to
        // recording ones, which it destroys with itself.
        V pop = Create(c, app::ob_calendar_course_selector_settings, 350, 380);
        made.push_back(pop);
        const qf::Var* fields[] = {&v::ob_color_picker_id, &v::ob_checkbox_id, &v::ob_edit_id, &v::ob_delete_id};
        const char* names[] = {"R1", "R2", "R3", "R4"};
        for (int i = 0; i < 4; ++i) {
            app::bi::instance_destroy(c, app::Of(pop, *fields[i]));
            V widget = Create(c, app::ob_radial);
            roles.insert(roles.begin(), {names[i], widget});
            app::SetOf(pop, *fields[i], widget);
        }
    }
    if (has("panel")) {
        V k = Create(c, app::ob_calendar_course_selector);
        add("K", k);
        add("A0", app::Of(k, v::add_student_id));
        add("A1", app::Of(k, v::add_course_id));
        add("A2", app::Of(k, v::add_calendar_id));
        add("A3", app::Of(k, v::menu_id));
        // The pointer is at x 400: inside a column from 380, on its 5-pixel margin from 405.
        app::SetOf(k, v::x, has("left5") ? 405 : has("left6") ? 406 : 380);
        app::SetOf(k, v::list, Array({0, 0}));
        app::SetOf(k, v::visible_id, Array({RoleOf(roles, "R1"), RoleOf(roles, "R2")}));
        app::SetOf(k, v::settings_id, Array({RoleOf(roles, "R3"), RoleOf(roles, "R4")}));
        // "unmade": the rows listed before their widgets are made.
        if (has("unmade")) app::SetOf(k, v::visible_id, 0);
    }
    if (has("account")) {
        // The pointer inside its open panel, clear of the header and the large picture: a press
        // there keeps the panel open.
        V a = Create(c, app::ob_account_selector, 340, 300);
        made.push_back(a);
        app::SetOf(a, v::dropdown, true);
        app::SetOf(a, v::switch_user_id, RoleOf(roles, "R1"));
        app::SetOf(a, v::sign_out_id, RoleOf(roles, "R2"));
        app::SetOf(a, v::edit_account_name_id, RoleOf(roles, "R3"));
        app::SetOf(a, v::account_name_text_id, has("noname") ? V(-4) : RoleOf(roles, "R4"));
    }
    if (has("toolbar")) {
        // Menu 0 open, its drop-down x 390-440, y 370-410 (two entries of 20); the bar at x = 390,
        // so that the open title, which the bar lights, starts the drop-down there.
        V bar = Create(c, app::ob_toolbar_text, 390, 350);
        made.push_back(bar);
        app::SetOf(bar, v::h, 20);
        app::SetOf(bar, v::selected_1, 0);
        app::SetOf(bar, v::xx2, 390);
        app::SetOf(bar, v::w2, Array({50}));
        app::SetOf(bar, v::menu, Array({Array({V("File"), V("One"), V("Two")})}));
    }
    return made;
}

class GestureTest : public PlannerTest {
protected:
    Launch Run(std::function<bool(int, Probe&)> hook) {
        Launch run = NewRun();
        run.dataFile = RecordingDataFile(kReceivers);
        run.inChild = InstallRecorder;
        run.clockSeconds = 1767225600; // 2026-01-01 00:00 UTC
        run.hook = std::move(hook);
        return run;
    }
};
} // namespace

// Each row plays frames from a fresh state, the pointer at (400, 400) at the first press, and
// gives what the panel received, frame by frame ("|" between frames), and the state at the end.
TEST_F(GestureTest, StateTable) {
    struct Row {
        const char* name;
        const char* frames; // see GestureDriver.h
        const char* received;
        int event;
    };
    static const Row kRows[] = {
        {"press, then release a step later", "d|u", "|P:11", 0},
        {"held 5.83 px away: still a click", "d|m 405 403|u", "||P:11", 0},
        {"held exactly 6 px away: a drag", "d|m 406 400|u", "|P:13|P:15", -1},
        {"a drag moves in every step held, moved or not", "d|m 410 400||m 420 400|u", "|P:13|P:14|P:14|P:15", -1},
        {"released far without a hold step between", "d|m 420 400 u", "|", -1},
        {"two quick clicks", "d|u|t 200000 d|u", "|P:11||P:11 P:12", 1},
        {"second press 0.7 s after the first", "d|u|t 700000 d|u", "|P:11||P:11", 0},
        {"second release after the window", "d|u|t 300000 d|t 400000 u", "|P:11||P:11 P:11", 0},
        {"second press elsewhere", "d|u|m 420 400 d|u", "|P:11||P:11", 0},
        {"the second press of a double click starts no drag", "d|u|t 1000 d|m 420 400|u", "|P:11|||", -1},
        {"a third quick click is a plain one", "d|u|t 1000 d|u|t 1000 d|u", "|P:11||P:11 P:12||P:11", 1},
        {"after a double click, a late press starts afresh", "d|u|t 1000 d|u|t 700000 d|u", "|P:11||P:11 P:12||P:11",
         0},
        {"after a double click, a far press starts afresh", "d|u|t 1000 d|u|m 420 400 d|u", "|P:11||P:11 P:12||P:11",
         0},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_radial)}}; };
    Result r = RunPlanner(Run(driver->Hook()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " received"), row.received);
        EXPECT_EQ(r.First(std::string(row.name) + " event"), std::to_string(row.event));
    }
}

// Buttons take a click where others take a double click or a drag's end; a click to every
// instance reaches buttons first, then checkboxes, then the rest, whatever their creation order.
// Every other delivery to every instance visits them as the runner's with does, newest first.
TEST_F(GestureTest, ButtonsAndGroups) {
    struct Row {
        const char* name;
        const char* frames;
        const char* received;
    };
    static const Row kRows[] = {
        {"a click to every instance", "d|u", "|B:11 C:11 P:11"},
        {"a double click", "d|u|t 1000 d|u", "|B:11 C:11 P:11||B:11 C:11 P:11 B:11 C:12 P:12"},
        {"a drag", "d|m 430 400|u", "|B:13 C:13 P:13|B:11 C:15 P:15"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames);
    driver->roles = [](const qf::Ctx& c) {
        // Created panel first, button last: the grouping, not the creation order, puts buttons first.
        V p = Create(c, app::ob_radial), k = Create(c, app::ob_checkbox), b = Create(c, app::ob_button);
        return Roles{{"P", p}, {"C", k}, {"B", b}};
    };
    Result r = RunPlanner(Run(driver->Hook()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " received"), row.received);
    }
}

// The targets chosen at a press: a dialog, the settings pop-up, the side panel's column (edges
// 5 px out included; a list of toggles that is none only loses its targets), the account menu over
// everything, and an open toolbar menu, which keeps the press point and leaves no targets.
TEST_F(GestureTest, TargetLists) {
    struct Row {
        const char* name;
        const char* setup; // see Scene below
        const char* frames;
        const char* received;
    };
    static const Row kRows[] = {
        {"nothing open", "", "d|u", "|R4:11 R3:11 R2:11 R1:11 P:11"},
        {"a question", "question", "d|u", "|Q0:11 Q1:11 Q:11"},
        {"a statement", "statement", "d|u", "|S0:11 S:11"},
        {"a question and a statement", "question statement", "d|u", "|Q0:11 Q1:11 Q:11"},
        {"the settings pop-up", "settings", "d|u", "|R1:11 R2:11 R3:11 R4:11"},
        // Outside the dashboard the panel has no "Add Student" button (A0).
        {"the side panel, pointer in its column", "panel", "d|u", "|A1:11 A2:11 A3:11 K:11 R1:11 R3:11 R2:11 R4:11"},
        {"the side panel, pointer 5 px left of it", "panel left5", "d|u",
         "|A1:11 A2:11 A3:11 K:11 R1:11 R3:11 R2:11 R4:11"},
        {"the side panel, pointer 6 px left of it", "panel left6", "d|u",
         "|A3:11 A2:11 A1:11 K:11 R4:11 R3:11 R2:11 R1:11 P:11"},
        {"the side panel, its rows' toggles not made", "panel unmade", "d|u", "|A1:11 A2:11 A3:11 K:11 R3:11 R4:11"},
        {"the account menu over a question", "question account", "d|u", "|R1:11 R2:11 R3:11 R4:11"},
        {"the account menu without its name field", "account noname", "d|u", "|R1:11 R2:11 R3:11"},
        {"inside an open toolbar menu", "toolbar", "d|u", "|"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [](const qf::Ctx& c) {
        return Roles{{"P", Create(c, app::ob_radial)},
                     {"R1", Create(c, app::ob_radial)},
                     {"R2", Create(c, app::ob_radial)},
                     {"R3", Create(c, app::ob_radial)},
                     {"R4", Create(c, app::ob_radial)}};
    };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        return setup.empty() ? std::vector<V>{} : GestureScene(c, setup, roles);
    };
    Result r = RunPlanner(Run(driver->Hook()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " received"), row.received);
    }
    // The toolbar's press changed nothing of the press point.
    EXPECT_EQ(r.First("inside an open toolbar menu start"), "-1,-1");
    EXPECT_EQ(r.First("inside an open toolbar menu targets"), "0");
}

// Alarm 0 clicks at the pointer without a button; a burst of pushed events in one frame ends as
// one press and one release.
TEST_F(GestureTest, SyntheticClickAndBursts) {
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("alarm", "a|");
    driver->Add("burst", "b|u");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_radial)}}; };
    Result r = RunPlanner(Run(driver->Hook()));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("alarm received"), "P:11|");
    EXPECT_EQ(r.First("burst received"), "|P:11");
    EXPECT_EQ(r.First("burst event"), "0");
}

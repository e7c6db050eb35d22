// The states a user reaches, as the idle tests and the idle benchmark visit them: walks through
// tables of states, each state entered as a user enters it (clicks, keys, the pointer moved onto a
// widget and left there) from the one before, then left at rest. A walk starts from the sign-in
// screen (or signs in first) and sets up what its states show: a student with a course of 20
// items planned automatically, a teacher with two students of 20 items each.
// Sections:
//   the states, the walks and their frames;
//   where the widgets are;
//   how a user's clicks and keys reach them, and what the walks set up;
//   the walks: the sign-in screen, the calendar views of a student, a teacher's dashboard, a
//   teacher's course window.
#pragma once

#include "DashboardFixture.h"
#include "IdleRooms.h"

#include "Platform/Clock.h"
#include "app/calendar/CourseItems.h"
#include "app/courses/Pages.h"
#include "app/windows/Windows.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace planner_test::idle {
namespace v = app::v;

// [the states, the walks and their frames]

using Point = std::pair<int, int>;
using At = std::function<Point()>;
using Entry = std::function<void(std::vector<Frame>&)>;

// A state: how it is entered from the one before, and where the pointer then rests (none: it stays
// where the entry left it).
struct IdleState {
    std::string name;
    Entry enter;
    At rest;
};
// A walk: the frames that set it up, the server account it signs in with (none: it signs in
// without the server, or stays on the sign-in screen), its states in order and the moment its
// scripts' clock starts at (on a minute's first second).
struct IdleWalk {
    const char* name;
    Entry before;
    std::pair<const char*, const char*> account;
    std::vector<IdleState> states;
    std::int64_t clockSeconds;
    friend void PrintTo(const IdleWalk& walk, std::ostream* os) { *os << walk.name; }
};
constexpr std::int64_t kIdleClock = 1780488000; // Wednesday 3 June 2026, 12:00 UTC
constexpr const char* kIdleEmail = "ida@example.org";
constexpr const char* kIdlePassword = "Secret9";
// 60 frames a second: the scripts' clock moves on by a frame's time at each.
constexpr std::int64_t kFrameMicros = 16667;
// A state settles (its layout, its pop-ups' placing, the pointer's hover, a view's day highlight
// shown for 90 frames on entry) before it is counted.
constexpr int kSettleFrames = 120;

// What a state's entry or rest did not find (a widget that is not there), for its probe.
inline std::string& Missing() {
    static std::string missing;
    return missing;
}
// Waits for the condition. The frames run as fast as they can (see Walk): each one that still
// waits sleeps a little, so that the frames' ceiling leaves a server's reply minutes to come.
inline void Wait(std::vector<Frame>& frames, std::function<bool()> condition, const std::string& what) {
    frames.push_back(Until(
        [condition] {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return false;
        },
        what));
}
inline void Frames(std::vector<Frame>& frames, int n) {
    for (int i = 0; i < n; ++i) frames.push_back([](Probe&) {});
}

// A celebration of work done is under way: its stars fall for a few seconds.
inline bool Celebrating() {
    for (int object : {app::ob_gamify_type_1, app::ob_gamify_type_2, app::ob_gamify_type_3, app::ob_gamify_type_4,
                       app::ob_gamify_type_5, app::ob_gamify_type_6})
        if (app::Exists(C(), object)) return true;
    return false;
}

// A hook that plays the frames, the scripts' clock moving on a frame's time at each step.
inline std::function<bool(int, Probe&)> PacedFrames(std::vector<Frame> frames) {
    auto play = PlayFrames(std::move(frames));
    return [play](int step, Probe& p) {
        StepClock(kFrameMicros);
        return play(step, p);
    };
}
// The frames of a state up to its rest: its entry, the pointer rested, what the entry asked of the
// server answered and what it set going (a celebration) ended, then the settling frames. The
// views' clock line moves when a minute passes: a rest that would not fall within the minute
// starts in the next one.
inline void AddEntry(std::vector<Frame>& frames, const IdleState& state) {
    frames.push_back([](Probe&) { Missing().clear(); });
    if (state.enter) state.enter(frames);
    if (state.rest)
        frames.push_back([rest = state.rest](Probe&) {
            const auto [x, y] = rest();
            PushMotion(x, y);
        });
    Wait(
        frames, [] { return RepliesHandled() && !Celebrating(); }, "the replies and celebrations");
    frames.push_back([](Probe&) {
        constexpr std::int64_t kMinute = 60000000;
        const std::int64_t inMinute = Platform_ScriptMicros() % kMinute;
        if (inMinute > kMinute - 10000000) StepClock(kMinute - inMinute + 500000);
    });
    Frames(frames, kSettleFrames);
}

// [where the widgets are]

inline V Field(int object, const qf::Var& field) {
    return app::Of(V(object), field);
}
// The first instance of an object, -4 while there is none.
inline V First(int object) {
    qf::Ctx c = C();
    for (qf::With w(c, V(object)); w.next();) return app::SelfId(c);
    return V(-4);
}
inline bool Found(const V& id, const char* what) {
    if (!id.undefined() && app::Is(app::bi::instance_exists(C(), id))) return true;
    if (Missing().empty()) Missing() = what;
    return false;
}
inline Point Centre(const V& id) {
    if (!Found(id, "a widget")) return {3, 700};
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
inline At CentreOf(std::function<V()> widget) {
    return [widget] { return Centre(widget()); };
}
inline At CentreOf(int object, const qf::Var& field) {
    return [object, &field] { return Centre(Field(object, field)); };
}
inline At Away() {
    return [] { return Point{3, 700}; };
}
inline double TextWidth(const V& font, const V& text) {
    qf::Ctx c = C();
    const V was = app::bi::draw_get_font(c);
    app::bi::draw_set_font(c, font);
    const double w = app::Num(app::bi::string_width(c, text));
    app::bi::draw_set_font(c, was);
    return w;
}
// The menu bar's title `i` and entry `k` (from 1) of its open menu.
inline Point MenuTitle(int i) {
    const V bar(app::ob_toolbar_text), menus = app::Of(bar, v::menu);
    double slot = app::Num(app::Of(bar, v::x));
    for (int j = 0; j < i; ++j) slot += TextWidth(app::G(v::font_main), app::At(app::At(menus, j), 0)) + 20;
    const double w = TextWidth(app::G(v::font_main), app::At(app::At(menus, i), 0)) + 20;
    return {int(slot + w / 2), int(app::Num(app::Of(bar, v::y)) + app::Num(app::Of(bar, v::h)) / 2)};
}
inline Point MenuEntry(int k) {
    const V bar(app::ob_toolbar_text);
    const double h = app::Num(app::Of(bar, v::h));
    return {int(app::Num(app::Of(bar, v::xx2)) + 10), int(app::Num(app::Of(bar, v::y)) + h * k + h / 2)};
}
// The view picker's tab of that caption.
inline Point Tab(const char* caption) {
    const V picker(app::ob_view_picker), menu = app::Of(picker, app::cp::v::menu);
    const V gap = app::Of(picker, app::cp::v::gap), font = app::G(v::font_button);
    double tx = app::Num(app::Of(picker, v::x));
    for (int i = 0; i < qf::Length(menu); ++i) {
        const double tw = TextWidth(font, app::At(menu, i)) + app::Num(gap);
        if (app::Text(app::At(menu, i)) == caption)
            return {int(tx + tw / 2), int(app::Num(app::Of(picker, v::y)) + app::Num(app::Of(picker, v::h)) / 2)};
        tx += tw;
    }
    return {-1, -1};
}
// The middle of a month view's course item, a little in from its left end.
inline Point MonthItem(const V& id) {
    if (!Found(id, "the month item")) return {3, 700};
    const V month(app::ob_month), course = app::Of(id, v::course);
    const double left = app::Num(app::Of(month, v::x)) + app::Num(app::Of(id, v::draw_x));
    const double top =
        app::Num(app::Of(month, v::y)) - app::Num(app::Of(month, v::header_h)) + app::Num(app::Of(id, v::draw_y));
    return {int(left + 10), int(top + app::Num(app::Of(course, v::event_height)) / 2)};
}
// The month item of the course's item `k`.
inline V MonthItemOf(int k) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
        if (app::M(c, v::course_item) == V(k)) return app::SelfId(c);
    return V();
}
// A work block of the day or week view that shows a task list with its box, the first in view.
inline V BlockWithBox() {
    qf::Ctx c = C();
    const V panel(app::ob_days_bottom);
    for (qf::With w(c, V(app::ob_day_course_event)); w.next();) {
        const V tasks = app::M(c, v::tasks_id);
        if (!app::Is(app::bi::instance_exists(c, tasks))) continue;
        const V boxes = app::Of(tasks, v::checkbox_list);
        if (qf::Length(boxes) == 0) continue;
        const V box = app::At(boxes, 0);
        const double y = app::Num(app::Of(box, v::y));
        if (y > app::Num(app::Of(panel, v::y)) && y < app::Num(app::Of(panel, v::y)) + app::Num(app::Of(panel, v::h)))
            return app::SelfId(c);
    }
    return V();
}
inline V BoxOf(const V& block) {
    if (!Found(block, "a work block with its box")) return V();
    return app::At(app::Of(app::Of(block, v::tasks_id), v::checkbox_list), 0);
}
// A work block on the screen (its panel's surface holds it at its place, below the panel's top).
inline Point OnBlock(const V& block) {
    if (!Found(block, "a work block with its box")) return {3, 700};
    const V panel(app::ob_days_bottom);
    return {int(app::Num(app::Of(panel, v::x)) + app::Num(app::Of(block, v::x)) + 20),
            int(app::Num(app::Of(panel, v::y)) + app::Num(app::Of(block, v::y)) + 10)};
}

// The settings window's navigation item k.
inline Point NavigationItem(int k) {
    const V list = app::win::FieldOf(First(app::ob_window), app::wv::navigation_id);
    return {int(app::Num(app::Of(list, v::x)) + 5),
            int(app::Num(app::Of(list, v::y)) + app::Num(app::G(v::event_height_max)) * (k + 0.5))};
}

// [how a user's clicks and keys reach them]

// A click a second after the last (never half of a double click), then a few frames.
inline void Click(std::vector<Frame>& frames, At at) {
    AddApartClick(frames, std::move(at));
    Frames(frames, 3);
}
inline void Keys(std::vector<Frame>& frames, const std::string& text) {
    std::vector<Stroke> strokes;
    for (char ch : text) strokes.push_back(Type(std::string(1, ch)));
    AddStrokes(frames, strokes);
}
inline void Key(std::vector<Frame>& frames, KeyName key) {
    AddStrokes(frames, {Press(key)});
}
inline std::function<void(std::vector<Frame>&)> Clicking(At at) {
    return [at](std::vector<Frame>& f) { Click(f, at); };
}
inline std::function<void(std::vector<Frame>&)> ClickingAndWaiting(At at, std::function<bool()> until,
                                                                   const std::string& what) {
    return [at, until, what](std::vector<Frame>& f) {
        Click(f, at);
        Wait(f, until, what);
    };
}
inline bool In(int room) {
    return app::CurrentRoom(C()) == V(room);
}
inline bool Has(int object) {
    return app::Exists(C(), object);
}
// Signed in through the server, as the sign-in screen's Login does.
inline void SignIn(std::vector<Frame>& frames, const char* email, const char* password) {
    frames.push_back([email, password](Probe&) { TypeAndSignIn(email, password); });
    Wait(
        frames, [] { return EventStoreOpen() && !InSignInRoom(); }, "the sign-in");
}

inline qf::Builtin<> listWrite{"ds_list_write"};
// A course of `n` items, one due every other day from tomorrow on, planned automatically, on the
// side panel's list: as the course window's Generate page makes a term of them. Every item has
// one task without a name (its box is the item's "Completed"); every third takes longer than a
// day's free time, so that its work goes on in a second block.
inline void MakeCourse(const char* name, int n) {
    qf::Ctx c = C();
    const V today = app::G(v::today);
    const V list = app::bi::ds_list_create(c);
    app::bi::ds_list_add(c, list, 0);
    const V unticked = listWrite(c, list);
    app::bi::ds_list_destroy(c, list);
    V items = qf::NewArray();
    for (int i = 0; i < n; ++i) {
        const std::string item = "Assignment " + std::to_string(i + 1);
        V row = IdleCourseItem(item.c_str(), today + V(1 + 2 * i));
        qf::SetIndex(row, 2, i % 3 == 2 ? 300 : 90);
        qf::SetIndex(row, 10, app::G(v::one_blank_entry_ds_list_string));
        qf::SetIndex(row, 5, unticked);
        qf::SetIndex(items, i, row);
    }
    const V course = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course);
    app::SetOf(course, v::unique_id, name);
    app::SetOf(course, v::course_name, name);
    app::SetOf(course, v::schedule_type, "automatic");
    app::SetOf(course, v::course_start, today - V(3));
    app::SetOf(course, v::course_end, today + V(2 * n + 5));
    app::SetOf(course, v::course_assignments_per_day, 1);
    app::SetOf(course, v::course_content, items);
    if (!app::Exists(c, app::ob_calendar_course_selector))
        app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_course_selector);
    V rows = qf::NewArray();
    qf::SetIndex(rows, 0, Array({0, "", course}));
    app::SetOf(V(app::ob_calendar_course_selector), v::list, rows);
}

inline V DashPanel() {
    return Field(app::ob_dashboard, v::surface_scrollable_id);
}
inline std::string PageShown() {
    const V panel = DashPanel();
    return app::Is(app::bi::instance_exists(C(), panel)) ? app::Text(app::Of(panel, v::version)) : "";
}
// The last bar or ring the page drew, on it.
inline Point OnLastArea() {
    const V panel = DashPanel(), area = app::Of(panel, v::area_drawn);
    if (qf::Length(area) == 0) {
        Found(V(), "a bar or ring");
        return {3, 700};
    }
    const V last = app::At(area, qf::Length(area) - 1);
    const double px = app::Num(app::Of(panel, v::x)), py = app::Num(app::Of(panel, v::y));
    if (qf::Length(last) == 5)
        return {int(px + (app::Num(app::At(last, 0)) + app::Num(app::At(last, 2))) / 2),
                int(py + (app::Num(app::At(last, 1)) + app::Num(app::At(last, 3))) / 2)};
    return {int(px + app::Num(app::At(last, 0)) - app::Num(app::At(last, 2)) * 0.9),
            int(py + app::Num(app::At(last, 1)))};
}
// The widget of the `k`th row in view that has one (rows out of view have none).
inline V RowWidget(const qf::Var& array, int k) {
    const V widgets = app::Of(DashPanel(), array);
    for (int i = 0; i < qf::Length(widgets); ++i) {
        const V widget = app::At(widgets, i);
        if (!app::Is(app::bi::instance_exists(C(), widget)) || k-- > 0) continue;
        return widget;
    }
    return V();
}
// Two students of the teacher, each with a course of 20 items over the weeks around the shown
// day: the first ones done and graded, today's planned at a time, the rest to come.
inline void TwoStudents() {
    const double D = app::Num(app::G(v::today));
    StudentRecord("Dee", "dee@x.org", 0x40A040);
    StudentRecord("Amy", "amy@x.org", 0x3080E0);
    const std::pair<const char*, const char*> students[] = {{"amy@x.org", "Maths"}, {"dee@x.org", "Biology"}};
    for (const auto& [folder, course] : students) {
        std::vector<std::string> items;
        for (int i = 0; i < 20; ++i) {
            const std::string name = "Assignment " + std::to_string(i + 1);
            const double day = D - 6 + i;
            const bool done = i < 6;
            items.push_back(ItemJson(name.c_str(), 1 + i % 3, 1, Serialised({done}), i < 4 ? 70 + 5 * i : -1,
                                     Serialised({""}), day, day == D ? 540 : -1, day == D ? 630 : -1));
        }
        StudentFile(folder, (std::string(course) + ".course").c_str(), CourseJson(course, D - 10, items));
    }
    RebuildRows();
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_dashboard)); w.next();) app::bi::event_user(c, 0);
}
inline V Picker(const qf::Var& field) {
    return app::Of(V(app::ob_view_picker), field);
}
// The course editor's first item row's widget `field` (title, time, mark, due, tasks).
inline V EditorRow(const qf::Var& field) {
    const V editor = First(app::ob_course_editor);
    if (!Found(editor, "the course editor")) return V();
    const V widgets = app::Of(editor, field);
    return widgets.kind() == VALUE_ARRAY && qf::Length(widgets) > 0 ? app::At(widgets, 0) : V();
}

// [the walks]

inline IdleWalk SignInWalk() {
    auto login = [](const qf::Var& field) { return CentreOf(app::ob_login, field); };
    const At ok = CentreOf([] { return Field(app::ob_window_statement, v::button); });
    std::vector<IdleState> states = {
        {"sign-in", nullptr, Away()},
        {"sign-in, over Login", nullptr, login(v::login_id)},
        {"sign-in, over the e-mail field", nullptr, login(v::username_id)},
        {"sign-in, over the password's info", nullptr,
         [] {
             const V info = Field(app::ob_login, v::password_info_id);
             return Point{int(app::Num(app::Of(info, v::x))) + 8, int(app::Num(app::Of(info, v::y))) + 8};
         }},
        {"sign-in, notice of empty fields", Clicking(login(v::login_id)), Away()},
        {"sign-in, over the notice's Ok", nullptr, ok},
        {"sign-in, the notice closed", Clicking(ok), Away()},
        {"sign-in, a password typed",
         [login](std::vector<Frame>& f) {
             Click(f, login(v::password_id));
             Keys(f, "abc123");
         },
         Away()},
        {"sign-in, notice of the empty e-mail", Clicking(login(v::login_id)), Away()},
        {"sign-in, that notice closed by Enter", [](std::vector<Frame>& f) { Key(f, kKeyEnter); }, Away()},
        {"sign-in, an e-mail typed",
         [login](std::vector<Frame>& f) {
             Click(f, login(v::username_id));
             Keys(f, "new@example.org");
         },
         Away()},
        {"registration",
         ClickingAndWaiting(
             login(v::new_id), [] { return app::Is(Field(app::ob_login, v::first_name_id)); }, "the form"),
         Away()},
        {"registration, over Create User", nullptr, login(v::create_id)},
        {"registration, a first name typed",
         [login](std::vector<Frame>& f) {
             Click(f, login(v::first_name_id));
             Keys(f, "Ida");
         },
         Away()},
        {"registration, over Login instead", nullptr, login(v::login_instead_id)},
    };
    return {"sign-in screen", nullptr, {}, states, kIdleClock};
}

// A student signed in through the server with a course of 20 items planned automatically: the
// month view, the side panel's rows and their settings, an item's pop-up, the menus and the
// account selector, the week and the day views with the items' work blocks of each kind (a start,
// a continuation, a completed one), the year view and the windows (a question, Help's pages, the
// preferences), then the same views in the dark theme.
inline IdleWalk CalendarWalk() {
    auto before = [](std::vector<Frame>& f) {
        SignIn(f, kIdleEmail, kIdlePassword);
        f.push_back([](Probe&) { MakeCourse("Biology", 20); });
    };
    auto go = [](int room, double days, double fromToday = 0) {
        return [room, days, fromToday](std::vector<Frame>& f) {
            f.push_back([room, days, fromToday](Probe&) {
                if (days > 0) app::SetOf(V(app::ob_persistent), v::days, days);
                app::SetOf(V(app::ob_persistent), v::view_date, app::G(v::today) + V(fromToday));
                app::bi::room_goto(C(), room);
            });
            Wait(
                f, [room] { return In(room) && Has(app::ob_view_picker); }, "the room");
        };
    };
    auto tab = [](const char* caption) { return [caption] { return Tab(caption); }; };
    const At item = [] { return MonthItem(MonthItemOf(3)); };
    const At popupBox = [] {
        return Centre(app::At(Field(app::ob_course_event_details_list_of_tasks, v::checkbox_list), 0));
    };
    const At popupTitle = [] {
        const V popup(app::ob_course_event_details);
        return Point{int(app::Num(app::Of(popup, v::x)) + 30), int(app::Num(app::Of(popup, v::y)) + 8)};
    };
    // Menu `title`'s entry `k`, opening a window in `room`.
    auto menu = [](int title, int k, int room) {
        return [title, k, room](std::vector<Frame>& f) {
            Click(f, [title] { return MenuTitle(title); });
            Click(f, [k] { return MenuEntry(k); });
            Wait(
                f, [room] { return In(room) && Has(app::ob_window); }, "the window");
        };
    };
    const At closeBox = [] {
        const V w(app::ob_window);
        return Point{int(app::Num(app::Of(w, v::x)) + app::Num(app::Of(w, app::wv::w))) - 5,
                     int(app::Num(app::Of(w, v::y))) + 5};
    };
    const At blockBox = [] { return Centre(BoxOf(BlockWithBox())); };
    const At onBlock = [] { return OnBlock(BlockWithBox()); };
    std::vector<IdleState> states = {
        {"month", go(app::RoomMonth, 0), Away()},
        {"month, over an item", nullptr, item},
        {"month, over the Week tab", nullptr, tab("Week")},
        {"month, over Today", nullptr, CentreOf(app::ob_month, v::today_id)},
        {"month, over the side panel's course", nullptr,
         [] { return Centre(app::At(Field(app::ob_calendar_course_selector, v::visible_id), 2)); }},
        {"month, a course row's settings",
         ClickingAndWaiting(
             CentreOf([] { return app::At(Field(app::ob_calendar_course_selector, v::settings_id), 2); }),
             [] { return Has(app::ob_calendar_course_selector_settings); }, "the settings"),
         Away()},
        {"the row's settings, over its colour bars", nullptr,
         CentreOf(app::ob_calendar_course_selector_settings, v::ob_color_picker_id)},
        {"the row's settings, over Minimize", nullptr,
         CentreOf(app::ob_calendar_course_selector_settings, v::ob_checkbox_id)},
        {"the row's settings closed",
         ClickingAndWaiting(
             Away(), [] { return !Has(app::ob_calendar_course_selector_settings); }, "the settings closed"),
         Away()},
        {"month, an item's pop-up",
         ClickingAndWaiting(
             item, [] { return Has(app::ob_course_event_details_list_of_tasks); }, "the pop-up"),
         popupTitle},
        {"month, over the pop-up's Completed", nullptr, popupBox},
        {"month, the pop-up's Completed ticked", Clicking(popupBox), popupTitle},
        {"month, the pop-up closed", Clicking(Away()), Away()},
        {"month, the File menu", Clicking([] { return MenuTitle(0); }), [] { return MenuTitle(0); }},
        {"month, over a File entry", nullptr, [] { return MenuEntry(1); }},
        {"month, the Tools menu", nullptr, [] { return MenuTitle(1); }},
        {"month, the menu closed", Clicking(Away()), Away()},
        {"month, the account selector", Clicking([] {
             const V sel(app::ob_account_selector);
             return Point{int(app::Num(app::Of(sel, v::x)) + app::Num(app::Of(sel, v::w))) - 3,
                          int(app::Num(app::Of(sel, v::y)) + app::Num(app::Of(sel, v::h)) / 2)};
         }),
         Away()},
        {"month, the account selector closed", Clicking(Away()), Away()},
        {"week", go(app::RoomDays, 7), Away()},
        {"week, over a work block", nullptr, onBlock},
        {"week, over a block's Completed", nullptr, blockBox},
        {"week, a block's Completed ticked", Clicking(blockBox), Away()},
        {"day", go(app::RoomDays, 1), Away()},
        {"day, a block with its Completed", go(app::RoomDays, 1, 1), Away()},
        {"day, over the block's Completed", nullptr, blockBox},
        {"day, over the block", nullptr, onBlock},
        {"day, 24 hours", Clicking(CentreOf(app::ob_days, v::toggle_24_id)), Away()},
        {"day, over School", nullptr, CentreOf(app::ob_days, v::toggle_school_id)},
        {"day, School", Clicking(CentreOf(app::ob_days, v::toggle_school_id)), Away()},
        {"day, the side panel hidden", Clicking(CentreOf(app::ob_calendar_course_selector, v::menu_id)), Away()},
        {"day, hidden, over the block's Completed", nullptr, blockBox},
        {"day, the side panel shown", Clicking(CentreOf(app::ob_calendar_course_selector, v::menu_id)), Away()},
        {"year", go(app::RoomYear, 0), Away()},
        {"year, over a day", nullptr,
         [] {
             return Point{500, 300};
         }},
    };
    // The windows over the month view: the account selector's question, Help's pages, the
    // preferences on each of their pages; then the dark theme chosen there, and the views again.
    const std::vector<IdleState> windows = {
        {"month again", go(app::RoomMonth, 0), Away()},
        {"the question of Forget account",
         [](std::vector<Frame>& f) {
             Click(f, [] {
                 const V sel(app::ob_account_selector);
                 return Point{int(app::Num(app::Of(sel, v::x)) + app::Num(app::Of(sel, v::w))) - 3,
                              int(app::Num(app::Of(sel, v::y)) + app::Num(app::Of(sel, v::h)) / 2)};
             });
             Click(f, CentreOf(app::ob_account_selector, v::sign_out_id));
             Wait(
                 f, [] { return Has(app::ob_window_question); }, "the question");
         },
         Away()},
        {"the question, over No", nullptr, CentreOf(app::ob_window_question, app::wv::button_1)},
        {"the question answered",
         ClickingAndWaiting(
             CentreOf(app::ob_window_question, app::wv::button_1), [] { return !Has(app::ob_window_question); },
             "the answer"),
         Away()},
        {"About", menu(2, 2, app::RoomAbout), Away()},
        {"About, over its close box", nullptr, closeBox},
        {"About closed",
         ClickingAndWaiting(
             closeBox, [] { return In(app::RoomMonth) && Has(app::ob_toolbar_text); }, "the month view"),
         Away()},
        {"Account", menu(2, 1, app::RoomAccount), Away()},
        {"Account closed",
         ClickingAndWaiting(
             closeBox, [] { return In(app::RoomMonth) && Has(app::ob_toolbar_text); }, "the month view"),
         Away()},
        {"Preferences", menu(1, 3, app::RoomSettings), Away()},
        {"Preferences, over OK", nullptr, CentreOf(app::ob_window, app::wv::button_0)},
        {"Preferences, its second page", Clicking([] { return NavigationItem(1); }), Away()},
        {"Preferences, over its first page's name", nullptr, [] { return NavigationItem(0); }},
        {"Preferences, the first page", Clicking([] { return NavigationItem(0); }), Away()},
        {"Preferences, over Dark mode", nullptr, CentreOf(app::ob_window, app::wv::dark_mode_id)},
        {"Preferences, Dark mode ticked", Clicking(CentreOf(app::ob_window, app::wv::dark_mode_id)), Away()},
        {"dark, month",
         ClickingAndWaiting(
             CentreOf(app::ob_window, app::wv::button_0), [] { return In(app::RoomMonth) && Has(app::ob_view_picker); },
             "the month view"),
         Away()},
        {"dark, month, over an item", nullptr, item},
        {"dark, month, an item's pop-up",
         ClickingAndWaiting(
             item, [] { return Has(app::ob_course_event_details_list_of_tasks); }, "the pop-up"),
         popupTitle},
        {"dark, month, over the pop-up's Completed", nullptr, popupBox},
        {"dark, week", go(app::RoomDays, 7), Away()},
        {"dark, week, over a block's Completed", nullptr, blockBox},
        {"dark, day, a block with its Completed", go(app::RoomDays, 1, 1), Away()},
        {"dark, day, over the block's Completed", nullptr, blockBox},
        {"dark, year", go(app::RoomYear, 0), Away()},
    };
    states.insert(states.end(), windows.begin(), windows.end());
    return {"calendar views", before, {kIdleEmail, kIdlePassword}, states, kIdleClock};
}

// A teacher with two students: each page of the dashboard, its bars, rings, rows, grade fields,
// boxes, filters and day buttons under the pointer, a grade field focused and typed into (a
// graded item), a box ticked, the Add Student window.
inline IdleWalk DashboardWalk() {
    auto before = [](std::vector<Frame>& f) {
        f.push_back([](Probe&) {
            UseAccount("ann@x.org", "pw", false);
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
            SetRows(qf::NewArray());
            app::bi::room_goto(C(), app::RoomDashboard);
        });
        Wait(
            f, [] { return In(app::RoomDashboard) && Has(app::ob_dashboard); }, "the dashboard");
        f.push_back([](Probe&) { TwoStudents(); });
        Wait(
            f, [] { return PageShown() == "today"; }, "the today page");
    };
    auto page = [](const qf::Var& tab, const char* name) {
        return [&tab, name](std::vector<Frame>& f) {
            Click(f, CentreOf(app::ob_dashboard, tab));
            Wait(
                f, [name] { return PageShown() == name; }, name);
        };
    };
    const At panelMiddle = [] {
        const V panel = DashPanel();
        return Point{int(app::Num(app::Of(panel, v::x)) + app::Num(app::Of(panel, v::w)) / 2),
                     int(app::Num(app::Of(panel, v::y))) + 60};
    };
    const At grade = CentreOf([] { return RowWidget(v::assignments_grade_id_array, 1); });
    const At box = CentreOf([] { return RowWidget(v::assignments_completed_id_array, 1); });
    const std::vector<IdleState> states = {
        {"Schedule", nullptr, Away()},
        {"Schedule, over the entries", nullptr, panelMiddle},
        {"Schedule, over the next day's button", nullptr,
         CentreOf([] { return app::At(Field(app::ob_dashboard, v::navigation_buttons_array), 2); })},
        {"Schedule, the next day",
         Clicking(CentreOf([] { return app::At(Field(app::ob_dashboard, v::navigation_buttons_array), 2); })), Away()},
        {"Schedule, over the Progress tab", nullptr, CentreOf(app::ob_dashboard, v::progress_button_id)},
        {"Progress", page(v::progress_button_id, "progress"), Away()},
        {"Progress, over a bar", nullptr, OnLastArea},
        {"Grades", page(v::grades_button_id, "grades"), Away()},
        {"Grades, over a ring", nullptr, OnLastArea},
        {"Assignments & Marking", page(v::assignments_button_id, "assignments"), Away()},
        {"Assignments & Marking, over a row", nullptr,
         [] {
             const V field = RowWidget(v::assignments_grade_id_array, 1);
             return Point{int(app::Num(app::Of(DashPanel(), v::x))) + 30, Centre(field).second};
         }},
        {"Assignments & Marking, over a grade field", nullptr, grade},
        {"Assignments & Marking, over a Completed box", nullptr, box},
        {"Assignments & Marking, over a filter", nullptr,
         CentreOf([] { return app::At(Field(app::ob_dashboard, v::filter_buttons_array), 0); })},
        {"Assignments & Marking, a grade field focused", Clicking(grade), Away()},
        {"Assignments & Marking, a grade typed", [](std::vector<Frame>& f) { Keys(f, "85"); }, Away()},
        {"Assignments & Marking, a box ticked", Clicking(box), Away()},
        {"dashboard, over a student", nullptr,
         [] {
             const V panel(app::ob_calendar_course_selector);
             return Point{int(app::Num(app::Of(panel, v::x))) + 40, int(app::Num(app::Of(panel, v::y))) + 80};
         }},
        {"Add Student",
         ClickingAndWaiting(
             CentreOf(app::ob_calendar_course_selector, v::add_student_id),
             [] { return In(app::RoomAddStudent) && Has(app::ob_window); }, "the window"),
         Away()},
        {"Add Student, over Cancel", nullptr, CentreOf(app::ob_window, app::wv::button_1)},
        {"Add Student closed",
         ClickingAndWaiting(
             CentreOf(app::ob_window, app::wv::button_1),
             [] { return In(app::RoomDashboard) && Has(app::ob_dashboard); }, "the dashboard"),
         Away()},
    };
    return {"dashboard", before, {}, states, kDashboardClock};
}

// A teacher's course window from the month view's "Add Course" button, on each of its pages, with
// its fields, toggles and buttons under the pointer, fields focused and typed into, an item
// inserted and its row's widgets under the pointer.
inline IdleWalk CourseWindowWalk() {
    auto before = [](std::vector<Frame>& f) {
        f.push_back([](Probe&) {
            SignedIn(false);
            MakeCourse("Biology", 20);
            app::SetOf(V(app::ob_persistent), v::view_date, app::G(v::today));
            app::bi::room_goto(C(), app::RoomMonth);
        });
        Wait(
            f, [] { return In(app::RoomMonth) && Has(app::ob_view_picker) && Has(app::ob_calendar_course_selector); },
            "the month view");
    };
    auto tab = [](const char* caption) { return [caption] { return Tab(caption); }; };
    auto page = [tab](const char* caption, const qf::Var& made) {
        return [tab, caption, &made](std::vector<Frame>& f) {
            Click(f, tab(caption));
            Wait(
                f, [&made] { return app::Is(app::bi::instance_exists(C(), Picker(made))); }, caption);
        };
    };
    auto picker = [](const qf::Var& field) { return CentreOf([&field] { return Picker(field); }); };
    auto row = [](const qf::Var& field) { return CentreOf([&field] { return EditorRow(field); }); };
    const std::vector<IdleState> states = {
        {"course window",
         ClickingAndWaiting(
             CentreOf(app::ob_calendar_course_selector, v::add_course_id),
             [] { return In(app::RoomCourse) && Has(app::ob_view_picker); }, "the course window"),
         Away()},
        {"course window, over the Edit tab", nullptr, tab("Edit")},
        {"course window, Edit", page("Edit", app::cp::v::course_name_id), Away()},
        {"course window, over the name field", nullptr, picker(app::cp::v::course_name_id)},
        {"course window, the name field focused", Clicking(picker(app::cp::v::course_name_id)), Away()},
        {"course window, a name typed", [](std::vector<Frame>& f) { Keys(f, "Chemistry"); }, Away()},
        {"course window, over the description", nullptr, picker(app::cp::v::course_description_id)},
        {"course window, the description focused", Clicking(picker(app::cp::v::course_description_id)), Away()},
        {"course window, over Automatic", nullptr, picker(app::cp::v::toggle_schedule_automatic_id)},
        {"course window, Automatic", Clicking(picker(app::cp::v::toggle_schedule_automatic_id)), Away()},
        {"course window, over the past box", nullptr, picker(app::cp::v::course_change_past_id)},
        {"course window, over the start date", nullptr, picker(app::cp::v::course_start_id)},
        {"course window, over Insert", nullptr, picker(app::cp::v::add_item_button_id)},
        {"course window, an item inserted", Clicking(picker(app::cp::v::add_item_button_id)), Away()},
        {"course window, over the item's title", nullptr, row(app::cp::v::title_id)},
        {"course window, the item's title focused", Clicking(row(app::cp::v::title_id)), Away()},
        {"course window, a title typed", [](std::vector<Frame>& f) { Keys(f, "Lab"); }, Away()},
        {"course window, over the item's due date", nullptr, row(app::cp::v::due_date_id)},
        {"course window, Generate", page("Generate", app::cp::v::assignment_generator_id), Away()},
        {"course window, over the count", nullptr, picker(app::cp::v::assignment_count_id)},
        {"course window, Import", Clicking(tab("Import")), Away()},
        {"course window, Edit again", page("Edit", app::cp::v::course_name_id), Away()},
    };
    return {"course window", before, {}, states, kIdleClock};
}

inline const std::vector<IdleWalk>& IdleWalks() {
    static const std::vector<IdleWalk> walks = {SignInWalk(), CalendarWalk(), DashboardWalk(), CourseWindowWalk()};
    return walks;
}

} // namespace planner_test::idle

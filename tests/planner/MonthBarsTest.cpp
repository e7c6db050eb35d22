// The month's rebuild, its event bars and its course items: what the rebuild makes from the event
// store, the bars and items painted into the grid and read back from the frame, the hover under
// a moving pointer, and a grid left idle that still paints what asks.
//
// Sections:
//   [SECTION] The rebuild and the event bars
//   [SECTION] The course items
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_bars_tests {

// [SECTION] The rebuild and the event bars
// The rebuild that each month change runs, played by the wheel (down and up again, so back to
// January 2026) over stores of rows set up before each row: bars for the rows in view of shown
// calendars, each refreshed in place, written back before the store is read, and read-only by the
// event, the calendar and the account's permissions. There is no course, so the bars are laid
// out by the scheduler's pass all the same.
TEST_F(WidgetTest, TheMonthRebuild) {
    auto driver = MonthDriver();
    struct Calendars {
        V plain, hidden, impactful, neutral, google;
    };
    auto calendars = std::make_shared<Calendars>();
    driver->scene = [calendars](const qf::Ctx& c, const std::string& setup, Roles&) {
        std::vector<V> made;
        if (calendars->plain.undefined()) {
            calendars->plain = MonthCalendar("plain", 0xFF0000);
            calendars->hidden = MonthCalendar("hidden", 0x00FF00);
            app::SetOf(calendars->hidden, v::show, false);
            calendars->impactful = MonthCalendar("impactful", 0x0000FF);
            calendars->neutral = MonthCalendar("neutral", 0x00FFFF);
            calendars->google = MonthCalendar("feed", 0xFF00FF, true);
        }
        const Calendars& k = *calendars;
        const V d = Day(2026, 1, 7), start = Day(2025, 12, 28);
        auto row = [](double first, double last, const char* title, const V& calendar, bool save = true) {
            V r = Row(first, last, 0, 1439, title, "", calendar);
            qf::SetIndex(r, 8, save);
            return r;
        };
        // Each row starts from no bars, so that read-only flags come from this row's rules alone.
        if (!HasWord(setup, "keep")) app::bi::instance_destroy(c, app::ob_month_calendar_event);
        V accounts = G(v::accounts), account = At(accounts, 0);
        qf::SetIndex(account, 2, !HasWord(setup, "teacher"));
        app::SetG(v::loaded_student_from_teacher, HasWord(setup, "viewed"));
        V permissions = qf::NewArray();
        for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, HasWord(setup, "allowed"));
        app::SetG(v::permissions, permissions);
        if (HasWord(setup, "view")) {
            V short9 = Array({start, start, 0, 0, "short", "", k.plain, false});
            V text = Array({"x", start, 0, 0, "text", "", k.plain, false, true});
            V course = Make(app::ob_files); // an instance, but no calendar record
            made.push_back(course);
            SetRows(Array({row(Num(start), Num(start), "first day", k.plain),
                           row(Num(start) - 5, Num(start), "ends on the first day", k.plain),
                           row(Num(start) + 42, Num(start) + 43, "after the last day", k.plain),
                           row(Num(start) - 1, Num(start) + 60, "over all days", k.plain),
                           row(Num(d), Num(d), "hidden", k.hidden), row(-1, Num(d), "deleted", k.plain), short9, text,
                           row(Num(d), Num(d), "no calendar", course)}));
        } else if (HasWord(setup, "rules")) {
            SetRows(Array({row(Num(d), Num(d), "plain", k.plain), row(Num(d), Num(d), "unsaved", k.plain, false),
                           row(Num(d), Num(d), "impactful", k.impactful), row(Num(d), Num(d), "neutral", k.neutral),
                           row(Num(d), Num(d), "feed", k.google)}));
        } else if (HasWord(setup, "edit")) {
            // The bars of the last row, changed as a drag or the pop-up would change them.
            qf::Ctx w = c;
            for (qf::With b(w, V(app::ob_month_calendar_event)); b.next();) {
                if (app::M(w, v::calendar_event_index) == V(0)) app::M(w, v::title) = "renamed";
                if (app::M(w, v::calendar_event_index) == V(1)) app::M(w, v::start_date) = -1;
            }
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " bars", Bars());
        std::string titles;
        V rows = Rows();
        for (int i = 0; i < qf::Length(rows); ++i)
            titles += Show(At(At(rows, i), 4)) + "@" + (app::Num(At(At(rows, i), 0)) == -1 ? "-1 " : "0 ");
        p.Put(name + " store", titles);
    };
    struct Case {
        const char* name;
        const char* setup;
        const char* bars;
    };
    const Case cases[] = {
        {"what is in view", "view", "first day:rw:0 ends on the first day:rw:1 over all days:rw:3 "},
        {"a student without permissions", "rules", "plain:rw:0 unsaved:ro:1 impactful:ro:2 neutral:ro:3 feed:ro:4 "},
        {"a student with permissions", "rules allowed",
         "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"a teacher viewing a student", "rules viewed",
         "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"a teacher's own account", "rules teacher", "plain:rw:0 unsaved:ro:1 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
        {"written back before the store is read", "edit keep allowed",
         "renamed:rw:0 impactful:rw:2 neutral:rw:3 feed:ro:4 "},
    };
    for (const Case& k : cases) driver->Add(k.name, "m 700 400 wd|wu||", k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) EXPECT_EQ(r.First(std::string(k.name) + " bars"), k.bars) << k.name;
    EXPECT_EQ(r.First("written back before the store is read store"),
              "renamed@0 unsaved@-1 impactful@0 neutral@0 feed@0 ");
    EXPECT_EQ(r.First("what is in view store"), "first day@0 ends on the first day@0 after the last day@0 over all "
                                                "days@0 hidden@0 deleted@-1 short@0 text@0 no calendar@0 ");
}

namespace {
// The grid bar titled `title` moved to one day, and the month made again from the store.
void MoveBar(const char* title, const V& day) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (app::M(c, v::title).get() != V(title)) continue;
        app::M(c, v::start_date) = day;
        app::M(c, v::end_date) = day;
    }
    for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
}
} // namespace

// Event bars painted into the grid on 1 January 2026 in Berlin, read back from the frame: the body
// in its calendar's colour, faded when past, the start grip (none when read-only), the arrow heads
// of an event across two weeks, the hover colour (also when the bar moves under a resting pointer
// and away from it), and the bars again after the grid's surface is lost.
TEST_F(PlannerTest, TheMonthsEventBars) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    auto colour = std::make_shared<int>(0x804020);
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             SquareCells();
             V calendar = MonthCalendar("plain", *colour);
             auto bar = [&](int y1, int m1, int d1, int y2, int m2, int d2, const char* title, bool save) {
                 V r = Row(Num(Day(y1, m1, d1)), Num(Day(y2, m2, d2)), 0, 1439, title, "", calendar);
                 qf::SetIndex(r, 8, save);
                 return r;
             };
             SetRows(Array({bar(2026, 1, 7, 2026, 1, 7, "", true), bar(2025, 12, 30, 2025, 12, 30, " ", true),
                            bar(2026, 1, 14, 2026, 1, 14, "  ", false), bar(2026, 1, 20, 2026, 1, 27, "   ", true)}));
             // A month forward and back again: the rebuild and the layout of the new geometry.
             const auto [x, y] = Origin();
             PushMouse(SDL_MOUSEMOTION, x + 600, y + 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         frames(2), nullptr},
        {[] { PushMouse(SDL_MOUSEWHEEL, 0, 1); }, frames(3),
         [colour](Probe& p) {
             qf::Ctx c = C();
             const int faded = app::bi::merge_colour(c, *colour, G(v::primary), 0.3).i32();
             const Piece a = PieceOf("", 0), past = PieceOf(" ", 0), fixed = PieceOf("  ", 0);
             const Piece first = PieceOf("   ", 0), second = PieceOf("   ", 1);
             const int mid = a.h / 2;
             p.Put("body", Shows(a.x + 20, a.y + mid, *colour));
             p.Put("start grip", Shows(a.x + 4, a.y + mid, 0x808080, 1));
             p.Put("past body", Near(PixelOf(c, FrameSurface(c), past.x + 20, past.y + mid), faded, 2)
                                    ? std::string("ok")
                                    : Hex(PixelOf(c, FrameSurface(c), past.x + 20, past.y + mid)));
             p.Put("no grip when read-only", Shows(fixed.x + 4, fixed.y + mid, *colour));
             p.Put("right arrow tip", Shows(first.x + first.w - 2, first.y + mid, *colour));
             p.Put("beside the right arrow", Shows(first.x + first.w - 2, first.y + 1, G(v::primary).i32()));
             p.Put("left arrow tip", Shows(second.x + 2, second.y + mid, *colour));
             p.Put("beside the left arrow", Shows(second.x + 2, second.y + 1, G(v::primary).i32()));
             PushMouse(SDL_MOUSEMOTION, a.x + 30, a.y + mid);
         }},
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, *colour).i32();
             p.Put("hovered body", Shows(a.x + 20, a.y + a.h / 2, selected));
             MoveBar("", Day(2026, 1, 8));
         }},
        // The pointer rests while the bar moves away from it and back under it: the hover follows
        // the layout without a pointer motion.
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             p.Put("moved from under the pointer", Shows(a.x + 20, a.y + a.h / 2, *colour));
             MoveBar("", Day(2026, 1, 7));
         }},
        {nullptr, frames(3),
         [](Probe& p) {
             const Piece a = PieceOf("", 0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, 0x804020).i32();
             p.Put("moved under the resting pointer", Shows(a.x + 20, a.y + a.h / 2, selected));
             PushMouse(SDL_MOUSEMOTION, 5, 700);
         }},
        {[] { freeSurface(C(), app::Of(V(app::ob_month), v::surface)); }, frames(4),
         [colour](Probe& p) {
             const Piece a = PieceOf("", 0);
             p.Put("body after the surface is lost", Shows(a.x + 20, a.y + a.h / 2, *colour));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* key :
         {"body", "start grip", "past body", "no grip when read-only", "right arrow tip", "beside the right arrow",
          "left arrow tip", "beside the left arrow", "hovered body", "moved from under the pointer",
          "moved under the resting pointer", "body after the surface is lost"})
        EXPECT_EQ(r.First(key), "ok") << key;
}

// The hover under a pointer that jumps across cells and weeks in one frame, on 1 January 2026 in
// Berlin: a bar over three week rows lights all its pieces from any of them and goes plain when
// the pointer leaves for another bar or off the grid; a bar the rebuild adds (as a sync does) lights
// when the pointer then reaches it. A pointer move alone tests only what lies near it, so these are
// the moves that test could miss.
TEST_F(PlannerTest, TheHoverFollowsAPointerJumpingAcrossCellsAndWeeks) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    static constexpr int kColour = 0x804020;
    // Titles of blanks, which the test font draws no ink for.
    static constexpr const char *kLong = "", *kShort = " ", *kAdded = "  ";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    // Each piece's middle (past its start grip) as "lit", "plain" or the colour seen.
    auto looks = [](const char* title, int k) {
        const Piece piece = PieceOf(title, k);
        const int x = piece.x + 20, y = piece.y + piece.h / 2;
        qf::Ctx c = C();
        const int seen = PixelOf(c, FrameSurface(c), x, y) & 0xFFFFFF;
        if (seen == kColour) return std::string("plain");
        const int lit = qf::CallScript(c, &qfl_Script_sc_color_selected, kColour).i32() & 0xFFFFFF;
        return seen == lit ? std::string("lit") : Hex(seen);
    };
    auto onto = [](const char* title, int k) {
        const Piece piece = PieceOf(title, k);
        PushMouse(SDL_MOUSEMOTION, piece.x + 30, piece.y + piece.h / 2);
    };
    auto picture = [looks](Probe& p, const std::string& step, bool added) {
        std::string seen;
        for (int k = 0; k < 3; ++k) seen += looks(kLong, k) + " ";
        seen += looks(kShort, 0);
        if (added) seen += " " + looks(kAdded, 0);
        p.Put(step, seen);
    };
    struct Step {
        const char* name;
        std::function<void()> move;
        bool added;
    };
    // Days are counted in the planner, from 1 January.
    auto day = [] { return Num(Day(2026, 1, 1)); };
    const Step steps[] = {
        {"on the long bar's first week", [onto] { onto(kLong, 0); }, false},
        {"jumped to the short bar", [onto] { onto(kShort, 0); }, false},
        {"jumped to the long bar's third week", [onto] { onto(kLong, 2); }, false},
        {"jumped to its second week", [onto] { onto(kLong, 1); }, false},
        {"off the grid", [] { PushMouse(SDL_MOUSEMOTION, 5, 700); }, false},
        {"a bar added by the rebuild",
         [day] {
             V rows = app::Of(V(app::ob_persistent_events), v::calendar_event);
             qf::SetIndex(rows, qf::Length(rows), Row(day() + 27, day() + 27, 0, 1439, kAdded, "", At(At(rows, 0), 6)));
             SetRows(rows);
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         true},
        {"jumped onto the added bar", [onto] { onto(kAdded, 0); }, true},
        {"jumped back to the long bar", [onto] { onto(kLong, 2); }, true},
    };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[day] {
             SquareCells();
             V calendar = MonthCalendar("plain", kColour);
             // Thursday 8 to Tuesday 20 January: three pieces, in three week rows.
             SetRows(Array({Row(day() + 7, day() + 19, 0, 1439, kLong, "", calendar),
                            Row(day() + 1, day() + 1, 0, 1439, kShort, "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         frames(3), nullptr},
    };
    for (const Step& step : steps)
        play.push_back({step.move, frames(3), [picture, step](Probe& p) { picture(p, step.name, step.added); }});
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"on the long bar's first week", "lit lit lit plain"},
        {"jumped to the short bar", "plain plain plain lit"},
        {"jumped to the long bar's third week", "lit lit lit plain"},
        {"jumped to its second week", "lit lit lit plain"},
        {"off the grid", "plain plain plain plain"},
        {"a bar added by the rebuild", "plain plain plain plain plain"},
        {"jumped onto the added bar", "plain plain plain plain lit"},
        {"jumped back to the long bar", "lit lit lit plain plain"},
    };
    for (const auto& [step, seen] : expected) EXPECT_EQ(r.First(step), seen) << step;
}

// The hover of a pointer moving inside one day cell of 1 January 2026 in Berlin, where an all-day
// bar and a timed bar share the day: each lights only while the pointer is on it, to the last
// column a timed bar answers on (its width less its indent) and not one past it, and both stay
// plain over the day's free space. A move inside a cell tests only what reaches the pointer.
TEST_F(PlannerTest, TheHoverFollowsAPointerInsideOneDayCell) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    static constexpr int kColour = 0x804020;
    static constexpr const char *kWhole = "", *kTimed = " ";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    // The middle of a bar's body right of its time text, as "lit", "plain" or the colour seen.
    auto looks = [](const char* title) {
        const Piece piece = PieceOf(title, 0);
        qf::Ctx c = C();
        const int seen = PixelOf(c, FrameSurface(c), piece.x + 60, piece.y + piece.h / 2) & 0xFFFFFF;
        if (seen == kColour) return std::string("plain");
        const int lit = qf::CallScript(c, &qfl_Script_sc_color_selected, kColour).i32() & 0xFFFFFF;
        return seen == lit ? std::string("lit") : Hex(seen);
    };
    // The pointer `dx` pixels right of the bar's left end, or of its right end, and `dy` below its top.
    auto to = [](const char* title, bool fromRight, int dx, int dy) {
        return [title, fromRight, dx, dy] {
            const Piece piece = PieceOf(title, 0);
            PushMouse(SDL_MOUSEMOTION, piece.x + (fromRight ? piece.w : 0) + dx, piece.y + dy);
        };
    };
    // The timed bar answers up to its width less the indent of 10, the all-day bar to its right end
    // and its bottom, both included.
    const std::pair<const char*, std::function<void()>> steps[] = {
        {"below both bars", to(kTimed, false, 30, 60)},   {"on the all-day bar", to(kWhole, false, 30, 5)},
        {"on the timed bar", to(kTimed, false, 30, 5)},   {"on the timed bar's last column", to(kTimed, true, -10, 5)},
        {"one column past it", to(kTimed, true, -9, 5)},  {"on the all-day bar's right end", to(kWhole, true, 0, 5)},
        {"one column past that", to(kWhole, true, 1, 5)}, {"below both bars again", to(kTimed, false, 50, 60)},
    };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             V calendar = MonthCalendar("plain", kColour);
             const double day = Num(Day(2026, 1, 14));
             SetRows(
                 Array({Row(day, day, 0, 1439, kWhole, "", calendar), Row(day, day, 600, 660, kTimed, "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
         },
         frames(3), nullptr},
    };
    for (const auto& [name, move] : steps)
        play.push_back({move, frames(3), [looks, name = std::string(name)](Probe& p) {
                            p.Put(name, looks(kWhole) + " " + looks(kTimed));
                        }});
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    const std::pair<const char*, const char*> expected[] = {
        {"below both bars", "plain plain"},      {"on the all-day bar", "lit plain"},
        {"on the timed bar", "plain lit"},       {"on the timed bar's last column", "plain lit"},
        {"one column past it", "plain plain"},   {"on the all-day bar's right end", "lit plain"},
        {"one column past that", "plain plain"}, {"below both bars again", "plain plain"},
    };
    for (const auto& [step, seen] : expected) EXPECT_EQ(r.First(step), seen) << step;
}

// [SECTION] The course items
// Course items painted into the grid on 1 January 2026 in Berlin: the bar in the course's colour
// with a plain border, the red border of an overdue item, the square of an item with a due date,
// the overlay of an item whose progress is complete (entries above 1 count as 1), and the
// highlight under the pointer. The items are made as the scheduler makes them and laid out by
// the month's pass.
TEST_F(PlannerTest, TheMonthsCourseItems) {
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    const int colour = 0x00A000;
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             qf::Ctx c = C();
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V list = app::bi::ds_list_create(c);
             app::bi::ds_list_add(c, list, 3);
             const V full = app::bi::ds_list_write(c, list);
             app::bi::ds_list_destroy(c, list);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, colour}, {&v::bars_only, false}});
             const V due = Day(2026, 1, 20);
             auto item = [](const V& dueDate, const V& progress) {
                 return Array({"", 0, 0, dueDate, 0, progress, -1});
             };
             app::SetOf(course, v::course_content,
                        Array({item(-1, ""), item(-1, ""), item(due, ""), item(-1, full), item(-1, "not a list")}));
             const std::pair<int, int> days[] = {{2026 * 10000 + 107, 0},
                                                 {2025 * 10000 + 1230, 1},
                                                 {2026 * 10000 + 114, 2},
                                                 {2026 * 10000 + 121, 3},
                                                 {2026 * 10000 + 128, 4}};
             for (auto [date, k] : days) {
                 V made = Make(app::ob_month_course_event);
                 Set(made, {{&v::start_date, Day(date / 10000, date / 100 % 100, date % 100)},
                            {&v::course, course},
                            {&v::course_item, k}});
             }
             // A bar made after the items paints after them, so after the complete item's overlay
             // has taken its own target and given the grid's back.
             V bar = Make(app::ob_month_calendar_event);
             Set(bar, {{&v::start_date, Day(2026, 1, 21)},
                       {&v::end_date, Day(2026, 1, 21)},
                       {&v::start_time, 0},
                       {&v::end_time, 1439},
                       {&v::title, "    "},
                       {&v::calendar, MonthCalendar("plain", 0xC04020)}});
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3),
         [colour, folder](Probe& p) {
             qf::Ctx c = C();
             const Piece plain = ItemAt(0), late = ItemAt(1), dated = ItemAt(2), done = ItemAt(3), odd = ItemAt(4);
             const int mid = plain.h / 2, primary = G(v::primary).i32();
             p.Put("item body", Shows(plain.x + 20, plain.y + mid, colour));
             p.Put("plain border", Shows(plain.x + 1, plain.y + mid, primary));
             p.Put("overdue border", Shows(late.x + 1, late.y + mid, 0x0000FF));
             // The icon, in grey mixed with the course's text colour, stands where the bar would be.
             const int icon = PixelOf(c, FrameSurface(c), dated.x + dated.w - dated.h / 2, dated.y + mid);
             p.Put("due-date icon", icon != colour ? std::string("ok") : Hex(icon));
             surfaceSave(c, FrameSurface(c), (folder + "/items.png").c_str());
             const int tint = app::bi::merge_colour(c, primary, colour, G(v::alpha_highlight)).i32();
             p.Put("overlay", Near(PixelOf(c, FrameSurface(c), done.x + 20, done.y + mid), tint, 2)
                                  ? std::string("ok")
                                  : Hex(PixelOf(c, FrameSurface(c), done.x + 20, done.y + mid)));
             p.Put("no overlay for a progress that is no list", Shows(odd.x + 20, odd.y + mid, colour));
             const Piece after = PieceOf("    ", 0);
             p.Put("a bar painted after an overlay", Shows(after.x + 20, after.y + after.h / 2, 0xC04020));
             PushMouse(SDL_MOUSEMOTION, plain.x + 30, plain.y + mid);
         }},
        {nullptr, frames(3),
         [colour](Probe& p) {
             const Piece plain = ItemAt(0);
             const int selected = qf::CallScript(C(), &qfl_Script_sc_color_selected, colour).i32();
             p.Put("highlighted item", Shows(plain.x + 20, plain.y + plain.h / 2, selected));
             PushMouse(SDL_MOUSEMOTION, 5, 700);
         }},
        // The plain item's progress becomes complete: its next paint shows the overlay.
        {[] {
             const V course = app::Of(V(app::ob_month_course_event), v::course);
             V items = app::Of(course, v::course_content), first = At(items, 0);
             qf::SetIndex(first, 5, At(At(items, 3), 5));
             qf::SetIndex(items, 0, first);
             app::SetOf(course, v::course_content, items);
             app::SetOf(V(app::ob_month), v::update, true);
         },
         frames(3),
         [colour](Probe& p) {
             qf::Ctx c = C();
             const Piece plain = ItemAt(0);
             const int tint = app::bi::merge_colour(c, G(v::primary), colour, G(v::alpha_highlight)).i32();
             const int at = PixelOf(c, FrameSurface(c), plain.x + 20, plain.y + plain.h / 2);
             p.Put("overlay after the progress changed", Near(at, tint, 2) ? std::string("ok") : Hex(at));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* key : {"item body", "plain border", "overdue border", "due-date icon", "overlay",
                            "no overlay for a progress that is no list", "a bar painted after an overlay",
                            "highlighted item", "overlay after the progress changed"})
        EXPECT_EQ(r.First(key), "ok") << key;
}

// Course items whose names are longer than their bars: the name is cut from its end so that it
// ends before the due-date or completion square, not under it. Read from the frame along the
// name's row (box glyphs 10 wide): the ink of the name runs from 11 pixels into the bar over whole
// glyphs, as many as the room left of the square holds, and stops before the square.
TEST_F(PlannerTest, AnItemsNameEndsBeforeItsSquare) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    const int colour = 0x00A000;
    run.hook = Play({
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[colour] {
             qf::Ctx c = C();
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, colour}, {&v::bars_only, false}});
             auto item = [](const char* name, const V& due, const V& done) {
                 return Array({name, 0, 0, due, 0, "", done});
             };
             const V due = Day(2026, 1, 20);
             app::SetOf(course, v::course_content,
                        Array({item("Assignment 10", due, -1), item("Assignment 11", -1, due),
                               item("Assignment 12", -1, -1), item("Essay", due, -1)}));
             const int days[] = {14, 15, 16, 21};
             for (int k = 0; k < 4; ++k) {
                 V made = Make(app::ob_month_course_event);
                 Set(made, {{&v::start_date, Day(2026, 1, days[k])},
                            {&v::title, At(At(app::Of(course, v::course_content), k), 0)},
                            {&v::course, course},
                            {&v::course_item, k}});
             }
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3),
         [](Probe& p) {
             qf::Ctx c = C();
             const int ink = qf::CallScript(c, &qfl_Script_sc_text_color, 0x00A000).i32() & 0xFFFFFF;
             const int M = int(app::Num(G(v::event_height_max)));
             for (int k = 0; k < 4; ++k) {
                 const Piece item = ItemAt(k);
                 const int y = item.y + 3;
                 int first = -1, last = -1;
                 // Between the bar's borders, drawn in the same colour as the name.
                 for (int x = item.x + 2; x < item.x + item.w - 1; ++x)
                     if (PixelOf(c, FrameSurface(c), x, y) == ink) {
                         if (first < 0) first = x;
                         last = x;
                     }
                 const int inked = last < 0 ? 0 : last + 1 - first;
                 // Whole glyphs, as many as the room holds: w - 22, less the square where there is one.
                 const int room = item.w + 10 - 22 - (k < 2 || k == 3 ? M : 0);
                 const int length = int(std::strlen(k == 3 ? "Essay" : "Assignment 10"));
                 const int expected = 10 * std::min(length, room / 10);
                 p.Put("item " + std::to_string(k),
                       std::to_string(inked) + (inked == expected ? " ok" : " expected " + std::to_string(expected)));
             }
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (int k = 0; k < 4; ++k) {
        const std::string seen = r.First("item " + std::to_string(k));
        EXPECT_NE(seen.find(" ok"), std::string::npos) << k << ": " << seen;
    }
}

// A grid left idle reads no bar or item to find what asks to paint, so every way of asking must
// reach it: on 1 January 2026 in Berlin, the pointer off the grid, a bar's calendar and an item's
// course change colour, which shows only once the bar or item paints again; then each asks through
// another writer of `update`, and the next frames show the new colour. A hovered item asks in
// every frame without a write.
TEST_F(PlannerTest, AnIdleGridPaintsWhatAsksThroughEveryWriter) {
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    static qf::Builtin<> variableInstanceSet{"variable_instance_set"};
    auto bar = [] { return V(app::ob_month_calendar_event); };
    auto item = [] { return V(app::ob_month_course_event); };
    // The one bar's or item's instance id.
    auto idOf = [](const V& object) {
        qf::Ctx c = C();
        V id;
        for (qf::With w(c, object); w.next();) id = qf::BuiltinGet(c, v::id);
        return id;
    };
    struct Writer {
        const char* name;
        std::function<void()> write;
        bool onItem = false;
        // Run a step later, when set: the write's second half (a bar brought back into play).
        std::function<void()> after = nullptr;
    };
    const Writer writers[] = {
        {"a member write in the bar's own event",
         [bar] {
             qf::Ctx c = C();
             for (qf::With w(c, bar()); w.next();) app::M(c, v::update) = true;
         }},
        {"the bar by its id, as a pop-up writes", [bar, idOf] { app::SetOf(idOf(bar()), v::update, true); }},
        {"every bar by their object, as a sync's refresh writes", [bar] { app::SetOf(bar(), v::update, true); }},
        {"a built-in setting it by name", [bar, idOf] { variableInstanceSet(C(), idOf(bar()), "update", 1); }},
        {"the layout pass, which repaints the grid",
         [] { qf::CallScript(C(), &qfl_Script_sc_ob_month_process_drawing); }},
        {"the bar asked while out of play, then brought back",
         [bar, idOf] {
             const V id = idOf(bar());
             app::bi::instance_deactivate_object(C(), id);
             app::SetOf(id, v::update, true);
         },
         false, [] { app::bi::instance_activate_object(C(), app::ob_month_calendar_event); }},
        {"the item by its id", [item, idOf] { app::SetOf(idOf(item()), v::update, true); }, true},
        {"a member write in the item's own event",
         [item] {
             qf::Ctx c = C();
             for (qf::With w(c, item()); w.next();) app::M(c, v::update) = true;
         },
         true},
    };
    auto shown = [](bool onItem, int colour) {
        if (!onItem) {
            const Piece a = PieceOf("", 0);
            return Shows(a.x + 20, a.y + a.h / 2, colour);
        }
        const Piece i = ItemAt(0);
        return Shows(i.x + 20, i.y + i.h / 2, colour);
    };
    auto colourOf = [](int k) { return 0x804020 + 0x100810 * (k + 1); };
    std::vector<Scenario> play = {
        {[] {
             SignedIn(true);
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth); }, nullptr},
        {[] {
             SquareCells();
             PushMouse(SDL_MOUSEMOTION, 5, 700);
             V calendar = MonthCalendar("plain", 0x804020);
             SetRows(Array({Row(Num(Day(2026, 1, 7)), Num(Day(2026, 1, 7)), 0, 1439, "", "", calendar)}));
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_month)); w.next();) app::bi::event_user(c, 0);
             V course = Make(app::ob_course);
             Set(course, {{&v::order, 0}, {&v::color, 0x00A000}, {&v::bars_only, false}});
             app::SetOf(course, v::course_content, Array({Array({"", 0, 0, -1, 0, "", -1})}));
             V made = Make(app::ob_month_course_event);
             Set(made, {{&v::start_date, Day(2026, 1, 14)}, {&v::course, course}, {&v::course_item, 0}});
             qf::CallScript(c, &qfl_Script_sc_ob_month_process_drawing);
         },
         frames(3), nullptr},
    };
    // A hovered item paints when the pointer comes onto it, lit, and then stands under the resting
    // pointer: its course's new colour set without a write does not show until it is asked (here
    // by the pointer leaving).
    play.push_back({[] {
                        const Piece i = ItemAt(0);
                        PushMouse(SDL_MOUSEMOTION, i.x + 30, i.y + i.h / 2);
                    },
                    frames(3), [item](Probe&) { app::SetOf(app::Of(item(), v::course), v::color, 0x2060C0); }});
    play.push_back({nullptr, frames(3), [](Probe& p) {
                        const Piece i = ItemAt(0);
                        const int lit = qf::CallScript(C(), &qfl_Script_sc_color_selected, 0x00A000).i32();
                        p.Put("a hovered item, with no write", Shows(i.x + 20, i.y + i.h / 2, lit));
                        PushMouse(SDL_MOUSEMOTION, 5, 700);
                    }});
    // The colour each last showed: the bar's calendar's first colour and the item's course's.
    int last[2] = {0x804020, 0x2060C0};
    for (int k = 0; k < static_cast<int>(std::size(writers)); ++k) {
        const Writer& w = writers[k];
        const int colour = colourOf(k), was = last[w.onItem];
        last[w.onItem] = colour;
        play.push_back({[w, colour, bar, item] {
                            const V owner = app::Of(w.onItem ? item() : bar(), w.onItem ? v::course : v::calendar);
                            app::SetOf(owner, v::color, colour);
                        },
                        frames(3),
                        [w, was, shown](Probe& p) {
                            // Until it asks, the picture keeps what it last painted.
                            if (shown(w.onItem, was) != "ok")
                                p.Put(std::string(w.name) + " (before)", std::string("repainted"));
                            w.write();
                        }});
        if (w.after) play.push_back({nullptr, frames(3), [w](Probe&) { w.after(); }});
        play.push_back({nullptr, frames(3), [w, colour, shown](Probe& p) { p.Put(w.name, shown(w.onItem, colour)); }});
    }
    run.hook = Play(play);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Writer& w : writers) {
        EXPECT_EQ(r.First(w.name), "ok") << w.name;
        EXPECT_EQ(r.First(std::string(w.name) + " (before)"), "<none>") << w.name;
    }
    EXPECT_EQ(r.First("a hovered item, with no write"), "ok");
}

} // namespace month_bars_tests

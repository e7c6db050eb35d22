// Clicks and drags on the month grid as pushed pointer events: new events on free days, the day
// window opened from a crowded day, its picture and its bad input.
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_clicks_tests {

// Clicks and drags on the grid of January 2026 (Berlin, 1024 x 720: the grid from (214.8, 92),
// cells 115.6 x 104.7), as pushed pointer events: a new whole-day event on a free day in the
// calendar the account may fill, stretched by a drag across days, none on a bar, none for a
// student without permissions; the day window opened from a crowded day's label, laid out with the
// day's bars and kept inside the grid, then closed by a click elsewhere (which makes no event) or
// by its close box (at the right end of the title bar the opener placed, near (675, 188)).
TEST_F(WidgetTest, TheMonthGridsClicksAndItsDayWindow) {
    auto driver = MonthDriver();
    auto calendars = std::make_shared<std::pair<V, V>>();
    driver->scene = [calendars](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (calendars->first.undefined()) {
            calendars->first = MonthCalendar("neutral", 0x00FFFF);
            calendars->second = MonthCalendar("impactful", 0x0000FF);
            app::SetG(v::neutral_id, calendars->first);
            app::SetG(v::impactful_id, calendars->second);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, false);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, !HasWord(setup, "teacher"));
        app::SetG(v::loaded_student_from_teacher, false);
        V permissions = qf::NewArray();
        for (int i = 0; i < 10; ++i)
            qf::SetIndex(permissions, i, (i == 5 && HasWord(setup, "p5")) || (i == 6 && HasWord(setup, "p6")));
        app::SetG(v::permissions, permissions);
        if (HasWord(setup, "fresh")) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            // Six events on 7 January (cell 10), more than its rows show; one on the 20th.
            V rows = qf::NewArray();
            const double day = Num(Day(2026, 1, 7));
            for (int i = 0; i < 6; ++i)
                qf::SetIndex(rows, i,
                             Row(day, day, 0, 1439, ("busy " + std::to_string(i)).c_str(), "", calendars->first));
            qf::SetIndex(rows, 6,
                         Row(Num(Day(2026, 1, 20)), Num(Day(2026, 1, 20)), 0, 1439, "bar", "", calendars->first));
            SetRows(rows);
        }
        return std::vector<V>{};
    };
    driver->after = [calendars](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        p.Put(name + " new", LocalRows(7));
        // A drag stretches the new bar; its row takes the dates at the next rebuild.
        const V made = app::Of(V(app::ob_calendar_event_details), v::active_event);
        p.Put(name + " bar", app::bi::instance_exists(c, made).truthy()
                                 ? LocalDate(app::Of(made, v::start_date)) + " " + LocalDate(app::Of(made, v::end_date))
                                 : std::string("none"));
        const V rows = Rows();
        const V last = qf::Length(rows) > 7 ? At(At(rows, qf::Length(rows) - 1), 6) : V(-4);
        p.Put(name + " calendar", last == calendars->first    ? std::string("neutral")
                                  : last == calendars->second ? "impactful"
                                                              : "none");
        const V window(app::ob_month_day_window), month(app::ob_month);
        int copies = 0;
        for (qf::With w(c, V(app::ob_month_calendar_event_day_window)); w.next();) ++copies;
        p.Put(name + " window", std::string(Is(app::Of(window, v::visible)) ? "open " : "closed ") +
                                    Show(app::Of(month, v::show_more)) + " copies " + std::to_string(copies));
        const double bottom = Num(app::Of(window, v::y) + app::Of(window, v::h));
        const double gridBottom = Num(app::Of(month, v::y) + app::Of(month, v::h));
        p.Put(name + " inside", std::string(bottom <= gridBottom + 1e-9 ? "yes" : "no"));
        p.Put(name + " window y", Show(app::Of(window, v::y)));
        // Rows made here are taken away again, so that each row starts from the seven.
        if (qf::Length(rows) > 7) {
            for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();)
                if (app::M(c, v::calendar_event_index) >= V(7)) app::bi::instance_destroy(c);
            V kept = qf::NewArray();
            for (int i = 0; i < 7; ++i) qf::SetIndex(kept, i, At(rows, i));
            SetRows(kept);
        }
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* setup;
        const char* made; // the new rows
        const char* calendar;
        const char* window;
    };
    const char* none = "";
    const Case cases[] = {
        {"the bars laid out", "m 960 500 wd|wu||", "fresh p6", none, "none", "closed -1 copies 0"},
        {"a click on a free day", "m 727 350|d|u||", "p6", "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral",
         "closed -1 copies 0"},
        {"a drag to a later day", "m 727 350|d|m 740 350|m 960 350|m 961 350|u||", "p6",
         "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral", "closed -1 copies 0"},
        {"a drag to an earlier day", "m 727 350|d|m 720 350|m 500 350|m 499 350|u||", "p6",
         "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral", "closed -1 copies 0"},
        {"a click on a bar", "m 480 434|d|u||", "p6", none, "none", "closed -1 copies 0"},
        {"a student with neither permission", "m 727 350|d|u||", "", none, "none", "closed -1 copies 0"},
        {"a student with permission 5 only", "m 727 350|d|u||", "p5", "2026-01-15 0 2026-01-15 1439 ||(flags);",
         "impactful", "closed -1 copies 0"},
        {"a teacher", "m 727 350|d|u||", "teacher", "2026-01-15 0 2026-01-15 1439 ||(flags);", "neutral",
         "closed -1 copies 0"},
        {"the crowded day's label", "m 619 204|d|u||", "p6", none, "none", "open 10 copies 6"},
        {"a click elsewhere closes it", "m 960 500|d|u||", "p6", none, "none", "closed -1 copies 0"},
        {"the label again", "m 619 204|d|u||", "p6", none, "none", "open 10 copies 6"},
        {"a click in the close box", "m 675 188|d|u||", "p6", none, "none", "closed -1 copies 0"},
    };
    for (const Case& k : cases) driver->Add(k.name, k.frames, k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " new"), k.made);
        EXPECT_EQ(r.First(std::string(k.name) + " calendar"), k.calendar);
        EXPECT_EQ(r.First(std::string(k.name) + " window"), k.window);
    }
    EXPECT_EQ(r.First("the crowded day's label inside"), "yes");
    EXPECT_EQ(r.First("a click on a free day bar"), "2026-01-15 2026-01-15");
    EXPECT_EQ(r.First("a drag to a later day bar"), "2026-01-15 2026-01-17");
    EXPECT_EQ(r.First("a drag to an earlier day bar"), "2026-01-13 2026-01-15");
}

// The day window over a crowded 7 January (cell 10, its label at (619, 204) on the grid above) read
// back from the frame: its title bar, its body and the first copy in front of it, then the same
// probes after its title bar is dragged 40 pixels up (copies move with it). Then the bad input: the
// day emptied while the window is open (the window stays, empty, as high as a window of no rows,
// and the next click elsewhere closes it), and sixty events on the one day (the rows past the last
// pile in it, the overflow count holds every event below the rows shown, and the window stays
// inside the grid, laid out by one scheduler pass).
TEST_F(WidgetTest, TheDayWindowsPictureAndBadInput) {
    auto driver = MonthDriver();
    auto neutral = std::make_shared<V>();
    constexpr int kCopyColour = 0x2080E0;
    auto passes = std::make_shared<unsigned long long>(0);
    driver->scene = [neutral, passes](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (neutral->undefined()) {
            *neutral = MonthCalendar("neutral", kCopyColour);
            app::SetG(v::neutral_id, *neutral);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        const double day = Num(Day(2026, 1, 7));
        const int count = HasWord(setup, "six") ? 6 : HasWord(setup, "sixty") ? 60 : 0;
        if (count > 0) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            V rows = qf::NewArray();
            for (int i = 0; i < count; ++i)
                qf::SetIndex(rows, i, Row(day, day, 0, 1439, ("busy " + std::to_string(i)).c_str(), "", *neutral));
            SetRows(rows);
        }
        *passes = app::sched::Passes;
        if (HasWord(setup, "empty")) {
            // What the details pop-up's delete does to each of the day's events: the row marked,
            // its bar gone, the view's refresh armed.
            V rows = Rows();
            for (int i = 0; i < qf::Length(rows); ++i) {
                V row = At(rows, i);
                qf::SetIndex(row, 0, -1);
            }
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            app::SetOf(V(app::ob_month), v::only_redraw, false);
            app::SetAlarmOf(app::ob_month, 10, 1);
        }
        return std::vector<V>{};
    };
    driver->after = [passes](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = C();
        p.Put(name + " scheduler passes", std::to_string(app::sched::Passes - *passes));
        const V window(app::ob_month_day_window), month(app::ob_month);
        const int x = Num(app::Of(window, v::x)), y = Num(app::Of(window, v::y)), w = Num(app::Of(window, v::w)),
                  h = Num(app::Of(window, v::h));
        int copies = 0;
        std::string copy = "no copy";
        for (qf::With in(c, V(app::ob_month_calendar_event_day_window)); in.next();) {
            if (copies++ > 0) continue;
            const V piece = At(app::M(c, v::draw_array), 0);
            const V half = app::Of(app::M(c, v::calendar), v::event_height) / V(2);
            copy =
                Shows(Num(At(piece, 0)) + 5, Num(At(piece, 1) + app::M(c, v::day_window_y_offset) + half), kCopyColour);
        }
        p.Put(name + " window",
              std::string(Is(app::Of(window, v::visible)) ? "open" : "closed") + " copies " + std::to_string(copies));
        p.Put(name + " y", std::to_string(y));
        if (!Is(app::Of(window, v::visible))) return;
        p.Put(name + " title bar", Shows(x + w / 2, y + 3, Accent()));
        const int hm = Num(G(v::height_mid));
        p.Put(name + " body", Shows(x + 3, y + (h + hm) / 2, G(v::primary).i32()));
        p.Put(name + " copy", copy);
        const double rowH = Num(G(v::event_height_min)) + 2, E = Num(G(v::event_height_max));
        p.Put(name + " height in rows", Show(V((Num(app::Of(window, v::h)) - E - 30) / rowH)));
        p.Put(name + " bottom", Num(app::Of(window, v::y) + app::Of(window, v::h)) <=
                                        Num(app::Of(month, v::y) + app::Of(month, v::h)) + 1e-9
                                    ? std::string("inside")
                                    : std::string("below the grid"));
        const int shown = Num(app::Of(month, v::items_max_shown));
        p.Put(name + " overflow", Show(At(app::Of(month, v::calendar_overflow_count), 10)) + " of " +
                                      std::to_string(copies) + " with " + std::to_string(shown) + " rows shown");
    };
    driver->Add("opened", "wd|wu|m 619 204|d|u|m 1000 700||", "six");
    driver->Add("dragged up", "m 600 185|d|m 600 179|m 600 145|u|m 1000 700||");
    driver->Add("the day emptied", "||", "empty");
    driver->Add("a click elsewhere", "m 960 500|d|u||");
    driver->Add("sixty rebuilt", "wd|wu||", "sixty");
    driver->Add("sixty opened", "m 619 204|d|u|m 1000 700||");
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("opened window"), "open copies 6");
    EXPECT_EQ(r.First("dragged up window"), "open copies 6");
    for (const char* row : {"opened", "dragged up"}) {
        SCOPED_TRACE(row);
        for (const char* probe : {" title bar", " body", " copy"}) EXPECT_EQ(r.First(row + std::string(probe)), "ok");
        // The calendar's events are tall: two rows each.
        EXPECT_EQ(r.First(row + std::string(" height in rows")), "12");
    }
    EXPECT_EQ(std::stoi(r.First("dragged up y")) - std::stoi(r.First("opened y")), -40);
    EXPECT_EQ(r.First("the day emptied window"), "open copies 0");
    EXPECT_EQ(r.First("the day emptied height in rows"), "0");
    EXPECT_EQ(r.First("the day emptied body"), "ok");
    EXPECT_EQ(r.First("a click elsewhere window"), "closed copies 0");
    EXPECT_EQ(r.First("sixty opened window"), "open copies 60");
    // One pass lays out all sixty copies.
    EXPECT_EQ(r.First("sixty opened scheduler passes"), "1");
    // Rows past the 24th pile in the last one, a tall event there reaching into a 26th.
    EXPECT_EQ(r.First("sixty opened height in rows"), "26");
    EXPECT_EQ(r.First("sixty opened bottom"), "inside");
    const std::string overflow = r.First("sixty opened overflow");
    const int shown = std::stoi(overflow.substr(overflow.rfind("with ") + 5));
    // Shown are the events whose lower row lies in the rows shown: rows 0, 2, 4 ... below shown - 1.
    const int fits = shown / 2;
    EXPECT_EQ(overflow, std::to_string(60 - fits) + " of 60 with " + std::to_string(shown) + " rows shown");
}

} // namespace month_clicks_tests

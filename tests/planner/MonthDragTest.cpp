// Dragging the month's event bars and course items with pushed pointer events, read back from the
// event store and the course, and the day window's items and copies under the pointer.
//
// Sections:
//   [SECTION] Dragging event bars
//   [SECTION] Dragging course items
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_drag_tests {

// [SECTION] Dragging event bars
// Bars dragged on the grid of January 2026 (Berlin, 1024 x 720: the grid from (214.8, 92), cells
// 115.6 x 104.7, grips 20 wide). "trip" (13-15 Jan) lies in week row 2 from x 447 to 791 at y 321
// to 343; "long" (9-12 Jan) goes on from row 1 into row 2 (x 215 to 444 there); "locked" (22 Jan)
// is read-only. Each row's dates are read back from the event store, where every step writes them.
TEST_F(WidgetTest, DraggingTheMonthsEventBars) {
    auto driver = MonthDriver();
    auto neutral = std::make_shared<V>();
    driver->scene = [neutral](const qf::Ctx& c, const std::string& setup, Roles&) {
        if (neutral->undefined()) {
            *neutral = MonthCalendar("neutral", 0x00FFFF);
            app::SetG(v::neutral_id, *neutral);
        }
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_calendar_event_details), v::opened_from, -4);
        // No new event from a press on a free spot: only the bars act here. A teacher may move
        // every event but the one whose row says it is not to be changed.
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, false);
        if (HasWord(setup, "fresh")) {
            app::bi::instance_destroy(c, app::ob_month_calendar_event);
            const auto day = [](int d) { return Num(Day(2026, 1, d)); };
            V locked = Row(day(22), day(22), 0, 1439, "locked", "", *neutral);
            qf::SetIndex(locked, 8, false);
            V rows = Array({Row(day(13), day(15), 0, 1439, "trip", "", *neutral),
                            Row(day(9), day(12), 0, 1439, "long", "", *neutral), locked,
                            Row(day(5), day(7), 0, 1439, "span", "", *neutral)});
            // Six more on the 7th, more than its cell shows: its label opens the day window.
            for (int i = 0; i < 6; ++i)
                qf::SetIndex(rows, 4 + i,
                             Row(day(7), day(7), 0, 1439, ("busy " + std::to_string(i)).c_str(), "", *neutral));
            if (HasWord(setup, "narrow")) {
                // Cells 40 wide: a one-day bar's grips overlap in its middle.
                qf::SetIndex(rows, 10, Row(day(20), day(20), 0, 1439, "short", "", *neutral));
                Set(V(app::ob_month), {{&v::w, 280}, {&v::update, true}});
            }
            SetRows(rows);
        }
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " rows", RowDates(0, 3));
        p.Put(name + " short", RowDates(10, 1));
        p.Put(name + " span", RowDates(3, 1));
        p.Put(name + " busy", RowDates(4, 6));
        p.Put(name + " dragging", Show(app::Of(V(app::ob_month), v::dragging)));
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        const V details(app::ob_calendar_event_details);
        const V shown = app::Of(details, v::active_event);
        const V month(app::ob_month);
        p.Put(name + " corner",
              std::string(app::Of(details, v::x) == app::Of(month, v::x) + app::Of(month, v::w) - app::Of(details, v::w)
                              ? "right edge"
                              : "not at the right edge") +
                  (app::Of(details, v::y) == app::Of(month, v::y) + app::Of(month, v::h) - app::Of(details, v::h)
                       ? ", bottom edge"
                       : ", not at the bottom edge"));
        p.Put(name + " details", app::bi::instance_exists(C(), shown).truthy()
                                     ? Show(app::Of(shown, v::title)) + " piece " +
                                           Show(app::Of(details, v::draw_array)) +
                                           (app::Of(details, v::opened_from) == shown ? " from itself" : " elsewhere")
                                     : std::string("none"));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* rows; // trip; long; locked
    };
    const char* untouched = "2026-01-13 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;";
    const Case cases[] = {
        {"the start grip to an earlier day", "m 452 332|d|m 440 332|m 380 332|u||",
         "2026-01-12 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the start past the end", "m 452 332|d|m 470 332|m 600 460|u||",
         "2026-01-15 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the end grip to a later day", "m 776 332|d|m 790 332|m 960 332|u||",
         "2026-01-13 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the end before the start", "m 776 332|d|m 760 332|m 380 250|u||",
         "2026-01-13 2026-01-13;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"the body by two days, then within the day", "m 620 332|d|m 630 332|m 850 332|m 900 332|u||",
         "2026-01-15 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"a continued piece's left end moves it all", "m 220 332|d|m 230 332|m 380 332|u||",
         "2026-01-13 2026-01-15;2026-01-10 2026-01-13;2026-01-22 2026-01-22;"},
        {"beyond the grid's corners", "m 452 332|d|m 470 332|m 0 0|u||",
         "2025-12-28 2026-01-15;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        {"a read-only bar", "m 700 437|d|m 720 437|m 960 437|u||", untouched},
        {"a press that misses", "m 620 390|d|m 630 390|m 850 390|u||", untouched},
        {"a click on a bar", "m 600 332|d|u||", untouched},
        {"a click on a read-only bar", "m 700 437|d|u||", untouched},
        {"ten thousand events in one frame", "m 620 332|b|m 630 332|m 850 332|u||",
         "2026-01-15 2026-01-17;2026-01-09 2026-01-12;2026-01-22 2026-01-22;"},
        // The label of the 7th opens the day window over column 3 (x 557 to 682, y 178 to 396),
        // where "span" (5-7 Jan, x 331 to 675 at y 216 to 238, no indent as it lasts all day) has
        // its copy.
        {"the end grip over the day window", "m 619 204|d|u|m 665 227|d|m 671 227|m 740 260|u||", untouched},
        {"the body over the day window", "m 619 204|d|u|m 600 227|d|m 610 227|m 900 260|u||", untouched},
        // Mid-drag the start moves past the window's day (the 9th, as if set elsewhere): the end
        // taken from the window stays on the start.
        {"the end over the day window before its start", "m 619 204|d|u|m 665 227|d|m 671 227|do later|m 640 260|u||",
         untouched},
        // The same for a start grip, the end moved to the 5th: "busy" copies start at x 563, a row of
        // 24 below "span".
        {"the start over the day window after its end", "m 619 204|d|u|m 570 251|d|m 576 251|do earlier|m 600 300|u||",
         untouched},
        {"the label alone", "m 619 204|d|u||", untouched},
        // Cells 40 wide: "short" (20 Jan) lies from x 295.8, 38 wide; its grips share x 314 to 315.
        {"a narrow bar's overlapping grips", "m 315 437|d|m 321 437|m 270 437|u||", untouched},
    };
    driver->actions["later"] = [](const qf::Ctx& c) {
        qf::Ctx bar = c;
        for (qf::With w(bar, V(app::ob_month_calendar_event)); w.next();)
            if (app::M(bar, v::title).get() == V("span")) app::M(bar, v::start_date) = Day(2026, 1, 9);
    };
    driver->actions["earlier"] = [](const qf::Ctx& c) {
        qf::Ctx bar = c;
        for (qf::With w(bar, V(app::ob_month_calendar_event)); w.next();)
            if (Is(app::M(bar, v::change_start))) app::M(bar, v::end_date) = Day(2026, 1, 5);
    };
    // The wheel down and up again makes the bars anew from the fresh rows.
    for (const Case& k : cases)
        driver->Add(k.name, std::string("wd|wu|") + k.frames,
                    std::string("fresh") + (std::string(k.name).find("narrow") != std::string::npos ? " narrow" : ""));
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " rows"), k.rows);
        EXPECT_EQ(r.First(std::string(k.name) + " dragging"), "-1");
    }
    // Both grips arm; the move then changes the start only.
    EXPECT_EQ(r.First("a narrow bar's overlapping grips short"), "2026-01-19 2026-01-20;");
    EXPECT_EQ(r.First("the label alone window"), "10");
    EXPECT_EQ(r.First("the label alone span"), "2026-01-05 2026-01-07;");
    // Over the window the grid bar arms itself from its copy's place; the drop closes the window.
    EXPECT_EQ(r.First("the end grip over the day window span"), "2026-01-05 2026-01-08;");
    EXPECT_EQ(r.First("the end grip over the day window window"), "-1");
    EXPECT_EQ(r.First("the body over the day window span"), "2026-01-07 2026-01-09;");
    EXPECT_EQ(r.First("the end over the day window before its start span"), "2026-01-09 2026-01-09;");
    EXPECT_EQ(r.First("the start over the day window after its end busy"),
              "2026-01-05 2026-01-05;2026-01-07 2026-01-07;2026-01-07 2026-01-07;2026-01-07 2026-01-07;2026-01-07 "
              "2026-01-07;2026-01-07 2026-01-07;");
    EXPECT_EQ(r.First("a click on a bar details"), "trip piece 0 from itself");
    EXPECT_EQ(r.First("a click on a read-only bar details"), "locked piece 0 from itself");
    EXPECT_EQ(r.First("the body by two days, then within the day details"), "none");
}

// [SECTION] Dragging course items
namespace {
// The course items as "item:day" (days from the base day, in the order of the course), with
// "(dragging)" on the one whose drag goes on.
std::string Items() {
    qf::Ctx c = C();
    std::map<int, std::string> byItem;
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
        byItem[app::M(c, v::course_item).get().i32()] =
            LocalDate(app::M(c, v::start_date)).substr(8) + (Is(app::M(c, v::change)) ? "(dragging)" : "");
    std::string out;
    for (const auto& [k, text] : byItem) out += std::to_string(k) + ":" + text + " ";
    return out;
}
constexpr int kCourseColour = 0x00A000, kBusyColour = 0x00FFFF;
// The course the drags below move, planned anew at the next rebuild: automatic (or "manual") from
// the 5th to the 25th, its items due on the 8th, the 15th, never and the 22nd. With "crowded", six
// events of January's `busyDay`, more than its cell shows: its label opens the day window.
V DraggedCourse(const std::string& setup, int busyDay) {
    sched::Reset();
    const auto day = [](int d) { return Num(Day(2026, 1, d)) - sched::Base(); };
    V course = sched::NewCourse(
        {HasWord(setup, "manual") ? "manual" : "automatic",
         day(5),
         day(25),
         {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60), sched::Item(60, day(22))}});
    Set(course, {{&v::order, 0}, {&v::color, kCourseColour}, {&v::bars_only, false}, {&v::show, true}});
    // The side panel's list names the courses the scheduler plans; the next rebuild plans anew.
    app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, course})}));
    app::SetOf(V(app::ob_persistent_events), v::uninitiated, true);
    if (HasWord(setup, "crowded")) {
        V calendar = MonthCalendar("neutral", kBusyColour);
        app::SetG(v::neutral_id, calendar);
        V rows = qf::NewArray();
        const double busy = Num(Day(2026, 1, busyDay));
        for (int i = 0; i < 6; ++i) qf::SetIndex(rows, i, Row(busy, busy, 0, 1439, "busy", "", calendar));
        SetRows(rows);
    }
    return course;
}
} // namespace

// Course items moved on the grid of January 2026 (Berlin, the grid as above, today the 1st). The
// automatic course runs from the 5th to the 25th; its items are due on the 8th, the 15th, never
// and the 22nd, and the scheduler shows them on the 8th, 15th, 19th and 22nd, 102 x 22 from
// x 678 (331 for the 19th) at the top of their day cells, the due-date square at their right end.
TEST_F(WidgetTest, DraggingTheMonthsCourseItems) {
    auto driver = MonthDriver();
    auto course = std::make_shared<V>();
    driver->scene = [course](const qf::Ctx&, const std::string& setup, Roles&) {
        const V details(app::ob_course_event_details);
        app::SetOf(details, v::active_event, -4);
        const bool huge = HasWord(setup, "huge");
        Set(details, {{&v::x, 0}, {&v::y, 0}, {&v::w, huge ? 2000 : 300}, {&v::h, huge ? 2000 : 200}});
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        V account = At(G(v::accounts), 0);
        qf::SetIndex(account, 2, HasWord(setup, "student"));
        app::SetG(v::loaded_student_from_teacher, false);
        app::SetG(v::permissions, Array({false, false, HasWord(setup, "p2")}));
        *course = DraggedCourse(setup, 14);
        return std::vector<V>{};
    };
    driver->after = [course](const std::string& name, Probe& p, const Roles&) {
        std::string due;
        const V items = app::Of(*course, v::course_content);
        for (int k = 0; k < qf::Length(items); ++k) {
            const V date = At(At(items, k), 3);
            due += (date == V(-1) ? std::string("-") : LocalDate(date).substr(8)) + " ";
        }
        p.Put(name + " due", due);
        p.Put(name + " items", Items());
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        p.Put(name + " dragging", Show(app::Of(V(app::ob_month), v::dragging)) + " carried " +
                                      std::to_string(qf::Length(G(v::course_drag))));
        const V details(app::ob_course_event_details), shown = app::Of(details, v::active_event);
        const V month(app::ob_month);
        p.Put(name + " corner",
              std::string(app::Of(details, v::x) == app::Of(month, v::x) + app::Of(month, v::w) - app::Of(details, v::w)
                              ? "right edge"
                              : "not at the right edge") +
                  (app::Of(details, v::y) == app::Of(month, v::y) + app::Of(month, v::h) - app::Of(details, v::h)
                       ? ", bottom edge"
                       : ", not at the bottom edge"));
        p.Put(name + " details", app::bi::instance_exists(C(), shown).truthy()
                                     ? Show(app::Of(shown, v::course_item)) + " at " + Show(app::Of(details, v::x)) +
                                           "," + Show(app::Of(details, v::y))
                                     : std::string("none"));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* setup;
        const char* due; // the course's due dates, days of January
    };
    const char* untouched = "08 15 - 22 ";
    const Case cases[] = {
        {"an item to a later day", "m 700 332|d|m 710 332|m 950 350|u||", "", "08 17 - 22 "},
        {"two days, the second step taken by the item made anew", "m 700 332|d|m 710 332|m 830 350|m 950 350|u||", "",
         "08 17 - 22 "},
        {"past the next dated item", "m 700 332|d|m 710 332|m 950 460|u||", "", "08 22 - 22 "},
        {"before the previous dated item", "m 700 332|d|m 710 332|m 380 250|u||", "", "08 08 - 22 "},
        {"the last item past the course's end", "m 700 437|d|m 710 437|m 700 560|u||", "", "08 15 - 25 "},
        {"a manual course has no end", "m 700 437|d|m 710 437|m 700 560|u||", "manual", "08 15 - 29 "},
        {"an undated item gets the day it ends on", "m 350 437|d|m 360 437|m 480 460|u||", "", "08 15 20 22 "},
        {"beyond the grid's corner", "m 700 227|d|m 710 227|m 0 0|u||", "", "05 15 - 22 "},
        {"a student without the permission", "m 700 332|d|m 710 332|m 950 350|u||", "student", untouched},
        {"a student with the permission", "m 700 332|d|m 710 332|m 950 350|u||", "student p2", "08 17 - 22 "},
        {"a press that misses", "m 700 390|d|m 710 390|m 950 390|u||", "", untouched},
        {"a click on the due-date square", "m 770 332|d|u|||", "", "08 - - 22 "},
        {"a click on the item", "m 700 332|d|u||", "", untouched},
        {"a click on an undated item's square", "m 425 437|d|u||", "", untouched},
        {"a pop-up larger than the grid", "m 700 332|d|u||", "huge", untouched},
        // The window of the 14th (x 557 to 682) covers the left end of the 22nd's item in the grid.
        {"a press on the day window over another day's item", "m 619 306|d|u|m 680 437|d|m 686 437|m 700 560|u||",
         "crowded", untouched},
        {"the same press without the window", "m 680 437|d|m 686 437|m 700 560|u||", "", "08 15 - 25 "},
        // The 22nd's item moved over the open day window of the 14th (its drag armed, moved and
        // ended by hand, as a press outside the window closes it): it takes the window's day as it
        // is, before its previous item's due date.
        {"the last item over the day window of an earlier day", "m 619 306|d|u|m 619 350||do arm3|do move3|do end3||",
         "crowded", "08 15 - 14 "},
    };
    // A drag of the course's item 3 by hand: armed as a press on it arms it, moved as the gesture
    // object moves it, and ended as a drop ends it (the day window closed).
    driver->actions["arm3"] = [](const qf::Ctx&) {
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
            if (app::M(c, v::course_item) == V(3)) {
                app::M(c, v::change) = true;
                app::SetOf(V(app::ob_month), v::dragging, app::SelfId(c));
            }
    };
    driver->actions["move3"] = [](const qf::Ctx&) {
        qf::Ctx c = C();
        std::vector<V> items;
        for (qf::With w(c, V(app::ob_month_course_event)); w.next();)
            if (Is(app::M(c, v::change))) items.push_back(app::SelfId(c));
        for (const V& item : items)
            for (qf::With w(c, item); w.next();) app::bi::event_user(c, 14);
    };
    driver->actions["end3"] = [](const qf::Ctx&) {
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_month_course_event)); w.next();) app::M(c, v::change) = false;
        app::SetOf(V(app::ob_month), v::dragging, -1);
        app::SetG(v::course_drag, qf::NewArray());
        app::month::CloseOpenDayWindow(c);
    };
    // The wheel down and up again makes the month's items anew for each row.
    for (const Case& k : cases) driver->Add(k.name, std::string("wd|wu|") + k.frames, k.setup);
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " due"), k.due);
        EXPECT_EQ(r.First(std::string(k.name) + " dragging"), "-1 carried 0");
    }
    // The undated item is planned again after the day the moved one now has.
    EXPECT_EQ(r.First("an item to a later day items"), "0:08 1:17 2:20 3:22 ");
    // The pop-up opens at the pointer and is placed below the item (22 high) one step later.
    EXPECT_EQ(r.First("a click on the item details"), "1 at 700,343");
    EXPECT_EQ(r.First("a click on an undated item's square details"), "2 at 425,448");
    EXPECT_EQ(r.First("an item to a later day details"), "none");
    // A pop-up wider than the grid ends at the grid's right edge, starting before it; its height is
    // its own once it is laid out.
    EXPECT_EQ(r.First("a pop-up larger than the grid corner"), "right edge, not at the bottom edge");
    EXPECT_EQ(r.First("a press on the day window over another day's item window"), "17");
}

// The day window of a crowded 15 January over the course above: the course item planned on the
// 15th (item 1) is drawn in front of the window, as the day's bar copies are, and each of them
// shows the highlight while the pointer rests on it, and only then. Bodies are probed 5 pixels
// from their left ends, left of their titles and between a copy's grips.
namespace {
// A point of the body of item 1 where the window shows it, and of the first copy; (-1, -1) when
// there is none.
std::pair<int, int> ItemInWindow() {
    qf::Ctx c = C();
    const V month(app::ob_month), window(app::ob_month_day_window);
    for (qf::With w(c, V(app::ob_month_course_event)); w.next();) {
        if (app::M(c, v::course_item) != V(1)) continue;
        const V offset = app::Of(window, v::y) - app::Of(window, v::y_start);
        const V x = app::Of(month, v::x) + app::M(c, v::draw_x) + V(5);
        const V y = app::Of(month, v::y) - app::Of(month, v::header_h) + app::M(c, v::draw_y) + offset +
                    app::Of(app::M(c, v::course), v::event_height) / V(2);
        return {int(Num(x)), int(Num(y))};
    }
    return {-1, -1};
}
std::pair<int, int> CopyInWindow() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_month_calendar_event_day_window)); w.next();) {
        const V piece = At(app::M(c, v::draw_array), 0);
        const V y =
            At(piece, 1) + app::M(c, v::day_window_y_offset) + app::Of(app::M(c, v::calendar), v::event_height) / V(2);
        return {int(Num(At(piece, 0))) + 5, int(Num(y))};
    }
    return {-1, -1};
}
// "plain" or "lit" (the colour's highlight) for what the frame shows at a point, else the colour.
std::string Lit(std::pair<int, int> at, int colour) {
    qf::Ctx c = C();
    const int seen = PixelOf(c, FrameSurface(c), at.first, at.second) & 0xFFFFFF;
    if (seen == colour) return "plain";
    return seen == (qf::CallScript(c, &qfl_Script_sc_color_selected, colour).i32() & 0xFFFFFF) ? "lit" : Hex(seen);
}
} // namespace

TEST_F(WidgetTest, TheDayWindowsItemsAndCopiesUnderThePointer) {
    auto driver = MonthDriver();
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles&) {
        app::SetOf(V(app::ob_course_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
        app::SetOf(V(app::ob_persistent), v::ban_create_new_event, true);
        if (HasWord(setup, "crowded")) DraggedCourse(setup, 15);
        return std::vector<V>{};
    };
    for (const auto& action : {std::pair{"item", &ItemInWindow}, std::pair{"copy", &CopyInWindow}})
        driver->actions[action.first] = [point = action.second](const qf::Ctx&) {
            const auto [x, y] = point();
            PushMouse(SDL_MOUSEMOTION, x, y);
        };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        p.Put(name + " window", Show(app::Of(V(app::ob_month), v::show_more)));
        p.Put(name + " item", Lit(ItemInWindow(), kCourseColour));
        p.Put(name + " copy", Lit(CopyInWindow(), kBusyColour));
    };
    struct Case {
        const char* name;
        const char* frames;
        const char* item;
        const char* copy;
    };
    // The 15th's label, at the top of its cell (cell 18, x 677 to 793).
    const Case cases[] = {
        {"opened", "wd|wu|m 735 306|d|u|m 1000 700||", "plain", "plain"},
        {"the pointer on the item", "m 1000 700|do item||", "lit", "plain"},
        {"the pointer on a copy", "do copy||", "plain", "lit"},
        {"the pointer away", "m 1000 700||", "plain", "plain"},
    };
    for (const Case& k : cases) driver->Add(k.name, k.frames, k.name == cases[0].name ? "crowded" : "");
    Result r = RunPlanner(Run(driver, "Europe/Berlin"));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(r.First(std::string(k.name) + " window"), "18");
        EXPECT_EQ(r.First(std::string(k.name) + " item"), k.item);
        EXPECT_EQ(r.First(std::string(k.name) + " copy"), k.copy);
    }
}

} // namespace month_drag_tests

// The day and week view in room 4: the first shown day in three time zones, paging by pushed
// clicks and wheel notches, the title at its fit edges, the strip's rebuild and click, the panel's
// stacks, and the frame read back, on box fonts (glyphs advance 10) and a fixed clock.
//
// Sections:
//   [SECTION] Dates, paging and the title
//   [SECTION] The strip's blocks and the panel's stacks
//   [SECTION] Frames, clicks and stretches
//   [SECTION] Bad input
//   [SECTION] The one-day view's header, toggles and free-time line
//   [SECTION] The strip's height and school hours
#include "DayRoom.h"

#include "tools/testserver/Fields.h"

#include "app/calendar/DayView.h"
#include "app/scheduler/Scheduler.h"

#include <algorithm>
#include <cstring>
#include <map>

using namespace planner_test;

namespace {
// A course as the plan leaves it: every item has its work times (1439, which shows no time).
V PlannedCourse() {
    V course = Make(app::ob_course);
    for (const qf::Var* field : {&v::start_times, &v::end_times}) {
        V times = qf::NewArray();
        for (int i = 0; i < 12; ++i) qf::SetIndex(times, i, 1439);
        app::SetOf(course, *field, times);
    }
    return course;
}
} // namespace

// Entering the room and the pointer frames are in DayRoom.h.

// [SECTION] Dates, paging and the title

// Every weekday of a week as the anchor, at 15:00, in both views, in three zones: the week view
// starts on the Monday of the anchor's week (a Sunday shows the coming week), the one-day view on
// the anchor's own day, a Sunday giving the following Monday there too. Then the week view pages
// by clicks and wheel notches, one week each, and back again; "Today" returns to today's week.
TEST_F(DayViewTest, FirstShownDayAndPagingInThreeZones) {
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        std::vector<Scenario> steps;
        steps.push_back(Enter(7));
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             qf::Ctx c = C();
                             p.Put("today", Ymd(G(v::today)));
                             std::string week, day, bad;
                             for (int d = 1; d <= 7; ++d) {
                                 const V anchor = app::bi::date_create_datetime(c, 2026, 6, d, 15, 0, 0);
                                 week += Ymd(app::days::FirstShownDay(c, anchor, 7)) + " ";
                                 day += Ymd(app::days::FirstShownDay(c, anchor, 1)) + " ";
                             }
                             p.Put("week", week);
                             p.Put("day", day);
                             // An anchor that is no date counts as today.
                             for (const V& anchor : {V(-1), V("x"), V(std::nan(""))})
                                 bad += Ymd(app::days::FirstShownDay(c, anchor, 7)) + " ";
                             p.Put("bad", bad);
                             p.Put("start", Ymd(StartOf()));
                         },
                         1});
        Click(steps, &v::forward_id, "forward");
        Click(steps, &v::back_id, "back");
        Wheel(steps, -1, "wheel down");
        Wheel(steps, 1, "wheel up");
        Wheel(steps, 1, "wheel up again");
        Click(steps, &v::today_id, "today button");
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             p.Put("view_date", app::Of(V(app::ob_persistent), v::view_date));
                             p.Put("queue", Queue());
                         },
                         1});
        Result r = PlayIn(zone, steps);
        ASSERT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.First("today"), "2026-06-03");
        EXPECT_EQ(r.First("week"), "2026-06-01 2026-06-01 2026-06-01 2026-06-01 2026-06-01 2026-06-01 2026-06-08 ");
        EXPECT_EQ(r.First("day"), "2026-06-01 2026-06-02 2026-06-03 2026-06-04 2026-06-05 2026-06-06 2026-06-08 ");
        EXPECT_EQ(r.First("bad"), "2026-06-01 2026-06-01 2026-06-01 ");
        EXPECT_EQ(r.First("start"), "2026-06-01");
        EXPECT_EQ(r.First("forward"), "2026-06-08");
        EXPECT_EQ(r.First("back"), "2026-06-01");
        EXPECT_EQ(r.First("wheel down"), "2026-06-08");
        EXPECT_EQ(r.First("wheel up"), "2026-06-01");
        EXPECT_EQ(r.First("wheel up again"), "2026-05-25");
        EXPECT_EQ(r.First("today button"), "2026-06-01");
        // Every page change saved the view: the last holds the week view and today's anchor.
        const std::string view = ReadFile(SaveFile(m_saveArea, "ann@x.org/view.info"));
        EXPECT_NE(view.find(",7.0," + r.First("view_date")), std::string::npos) << view;
        EXPECT_NE(r.First("queue").find("view.info"), std::string::npos) << r.First("queue");
    }
}

// The title's forms at their fit edges: a free stretch exactly the form's width + 15 fits it, a
// pixel less gives the next form, and the last form stays whatever the room. Widths are those of
// the box fonts: 10 a character, "Zoom:" 50.
TEST_F(DayViewTest, TitleFormsAtTheirFitEdges) {
    struct Row {
        int days, y, m, d;
        const char* forms[4];
    };
    static const Row kRows[] = {
        {1, 2024, 3, 4, {"Monday, March 4, 2024", "Monday, March 4", "Monday, Mar 4", "Mon, Mar 4"}},
        {7, 2024, 3, 4, {"March 4 - 10, 2024", "Mar 4 - 10, 2024", "Mar 4 - 10", nullptr}},
        {7, 2024, 2, 26, {"February 26 - March 3, 2024", "Feb 26 - March 3, 2024", "Feb 26 - March 3", nullptr}},
        {7, 2024, 12, 30, {"December 30 - January 5, 2025", "Dec 30 - January 5, 2025", "Dec 30 - January 5", nullptr}},
    };
    std::vector<Scenario> steps;
    for (int days : {1, 7}) {
        steps.push_back(Enter(days));
        steps.push_back({nullptr, nullptr,
                         [days](Probe& p) {
                             qf::Ctx c = C();
                             V view(app::ob_days);
                             V forward = app::Of(view, v::forward_id);
                             app::SetOf(forward, v::x, 0);
                             app::SetOf(forward, v::w, 0);
                             app::SetOf(app::Of(view, v::only_due_dates_id), v::w, 100);
                             double reserved = 100;
                             if (days == 1) {
                                 app::SetOf(app::Of(view, v::toggle_school_id), v::w, 30);
                                 app::SetOf(app::Of(view, v::toggle_24_id), v::w, 40);
                                 reserved += 50 + 5 + 30 + 40 + 15;
                             }
                             for (const Row& row : kRows) {
                                 if (row.days != days) continue;
                                 app::SetOf(view, v::view_start_date, Day(row.y, row.m, row.d));
                                 for (int f = 0; f < 4 && row.forms[f]; ++f) {
                                     const double width = 10.0 * std::strlen(row.forms[f]);
                                     for (int less : {0, 1}) {
                                         app::SetOf(V(app::ob_view_picker), v::x, reserved + width + 15 - less);
                                         qf::Ctx in = c;
                                         for (qf::With w(in, view); w.next();) app::bi::event_user(in, 0);
                                         p.Put(std::string(row.forms[f]) + (less ? " less" : " edge"),
                                               app::Of(view, v::days_title));
                                     }
                                 }
                             }
                         },
                         1});
    }
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    for (const Row& row : kRows)
        for (int f = 0; f < 4 && row.forms[f]; ++f) {
            const bool last = f == 3 || !row.forms[f + 1];
            EXPECT_EQ(r.First(std::string(row.forms[f]) + " edge"), row.forms[f]);
            EXPECT_EQ(r.First(std::string(row.forms[f]) + " less"), last ? row.forms[f] : row.forms[f + 1]);
        }
}

// Paging to a week or day whose title is longer than the last one's: the header row is laid out
// again, so the checkbox (week view) or the zoom group (day view) stands clear of the title, in the
// same row 5 pixels after it or in a second row. The probe also reads the frame at the middle of
// the title's last glyph, which must show the title's colour, not a widget drawn over it.
TEST_F(DayViewTest, TheHeaderRowFollowsTheTitleWhenPaging) {
    std::vector<Scenario> steps;
    auto look = [](const std::string& key) {
        return Scenario{nullptr, nullptr, Safe([key](Probe& p) {
                            qf::Ctx c = C();
                            V view(app::ob_days);
                            const V forward = app::Of(view, v::forward_id);
                            const bool oneDay = app::Num(app::Of(view, v::days)) == 1;
                            const V widget = app::Of(view, oneDay ? v::toggle_school_id : v::only_due_dates_id);
                            app::bi::draw_set_font(c, G(v::font_button_bold));
                            const double title = app::Num(app::bi::string_width(c, app::Of(view, v::days_title)));
                            app::bi::draw_set_font(c, G(v::font_main));
                            double zoom = 0;
                            if (oneDay) {
                                app::bi::draw_set_font(c, G(v::font_button));
                                zoom = app::Num(app::bi::string_width(c, "Zoom:")) + 5;
                                app::bi::draw_set_font(c, G(v::font_main));
                            }
                            const double fx = app::Num(app::Of(forward, v::x)), fy = app::Num(app::Of(forward, v::y));
                            const double fw = app::Num(app::Of(forward, v::w)), fh = app::Num(app::Of(forward, v::h));
                            const double titleRight = fx + fw + 5 + title;
                            const double wx = app::Num(app::Of(widget, v::x)), wy = app::Num(app::Of(widget, v::y));
                            const bool clear = wx - zoom >= titleRight + 5 || wy >= fy + fh;
                            const int glyph = PixelOf(c, FrameSurface(c), int(titleRight) - 5, int(fy + fh / 2));
                            const int accent = G(v::accent).i32() & 0xFFFFFF;
                            p.Put(key, app::Text(app::Of(view, v::days_title)) + (clear ? " clear" : " overlaps") +
                                           (Near(glyph, accent, 40) ? " seen" : " hidden " + Hex(glyph)));
                        }),
                        2};
    };
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    steps.push_back(look("week"));
    for (int i = 1; i <= 4; ++i) {
        Click(steps, &v::forward_id, "forward " + std::to_string(i));
        steps.push_back(look("week " + std::to_string(i)));
    }
    steps.push_back(Enter(1));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    steps.push_back(look("day"));
    Click(steps, &v::forward_id, "day forward");
    steps.push_back(look("day 1"));
    Click(steps, &v::back_id, "day back");
    steps.push_back(look("day 0"));
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("forward 4"), "2026-06-29");
    for (const char* key : {"week", "week 1", "week 2", "week 3", "week 4", "day", "day 1", "day 0"}) {
        const std::string seen = r.First(key);
        EXPECT_NE(seen.find(" clear seen"), std::string::npos) << key << ": " << seen;
    }
}

// [SECTION] The strip's blocks and the panel's stacks

// The strip's rebuild: which rows get blocks (in view, in range, hidden calendar, no date, the
// school hours), which are read-only for a student without permissions, and a second rebuild
// giving the same blocks with the rows unchanged. Then the panel's stacks: by day, course order
// and item, 5 pixels apart, x by column.
TEST_F(DayViewTest, StripBlocksAndPanelStacks) {
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) {
             qf::Ctx c = C();
             const V M = Day(2026, 6, 1);
             V neutral = G(v::neutral_id), impactful = G(v::impactful_id);
             V hidden = NewCalendar("hidden", "Hidden"), feed = NewCalendar("feed", "Feed");
             for (const V& cal : {neutral, impactful, feed}) app::SetOf(cal, v::show, true);
             app::SetOf(hidden, v::show, false);
             app::SetOf(feed, v::google, true);
             // A student who may change impactful events but not neutral ones.
             app::SetG(v::permissions, Array({false, false, false, false, false, true, false, false, false, false}));
             app::SetG(v::day_display_type, "school");
             app::SetG(v::school_start_time_default, 540);
             app::SetG(v::school_end_time_default, 960);
             V store(app::ob_persistent_events);
             app::SetOf(store, v::earliest_course_date, -1);
             app::SetOf(store, v::latest_course_date, -1);
             app::SetOf(store, v::uninitiated, false);
             SetRows(Array({Row(M.real(), M.real(), 600, 700, "in view", "", neutral),
                            Row(M.real() - 1, M.real(), 0, 1439, "ends on Monday", "", impactful),
                            Row(M.real() + 7, M.real() + 7, 600, 700, "next Monday", "", neutral),
                            Row(M.real() + 2, M.real() + 2, 600, 700, "hidden", "", hidden),
                            Row(-1, M.real(), 600, 700, "no date", "", neutral),
                            Row(M.real() + 3, M.real() + 3, 1080, 1140, "evening", "", neutral),
                            Row(M.real() + 3, M.real() + 3, 1380, 60, "overnight", "", neutral),
                            Row(M.real() + 4, M.real() + 4, 600, 700, "feed", "", feed)}));
             // The blocks' titles in name order, read-only ones marked.
             auto blocks = [&] {
                 std::vector<std::string> titles;
                 qf::Ctx in = c;
                 for (qf::With w(in, V(app::ob_day_calendar_event)); w.next();)
                     titles.push_back(app::Text(app::M(in, v::title)) +
                                      (app::Is(app::M(in, v::readonly)) ? "(ro)" : ""));
                 std::sort(titles.begin(), titles.end());
                 std::string out;
                 for (const std::string& t : titles) out += t + ";";
                 return out;
             };
             V top(app::ob_days_top);
             auto rebuild = [&] {
                 qf::Ctx in = c;
                 for (qf::With w(in, top); w.next();) app::bi::event_user(in, 0);
             };
             rebuild();
             p.Put("blocks", blocks());
             const std::string rows = RowsText();
             rebuild();
             p.Put("again", blocks());
             p.Put("rows unchanged", V(RowsText() == rows));
             // The range brings in the row after the view.
             app::SetOf(store, v::earliest_course_date, M + V(7));
             app::SetOf(store, v::latest_course_date, M + V(14));
             rebuild();
             p.Put("with range", blocks());
             // The panel: courses of order 2 and 1, items 10 and 3 of one course, on days 0 and 2.
             app::bi::instance_destroy(c, app::ob_day_course_event);
             V first = PlannedCourse(), second = PlannedCourse();
             app::SetOf(first, v::order, 2);
             app::SetOf(second, v::order, 1);
             auto work = [&](const char* title, const V& day, const V& course, int item) {
                 V b = Make(app::ob_day_course_event);
                 Set(b, {{&v::start_date, day}, {&v::course, course}, {&v::course_item, item}, {&v::title, title}});
                 app::SetOf(b, v::line, Array({Array({""})}));
                 app::bi::instance_destroy(c, app::Of(b, v::tasks_id));
                 app::SetOf(b, v::tasks_id, -4);
                 return b;
             };
             work("a", M, first, 10), work("b", M, second, 4), work("c", M, first, 3), work("d", M + V(2), first, 0);
             app::SetOf(V(app::ob_days_bottom), v::update, true);
         }),
         1});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         qf::Ctx c = C();
                         std::vector<std::string> blocks;
                         qf::Ctx in = c;
                         for (qf::With w(in, V(app::ob_day_course_event)); w.next();)
                             blocks.push_back(app::Text(app::M(in, v::title)) + " " +
                                              Place(app::Num(app::M(in, v::x)), app::Num(app::M(in, v::y))));
                         std::sort(blocks.begin(), blocks.end());
                         std::string out;
                         for (const std::string& b : blocks) out += b + ";";
                         p.Put("stacks", out);
                         p.Put("day_w", app::Of(V(app::ob_days_bottom), v::day_w));
                         p.Put("height", app::Of(V(app::ob_day_course_event), v::h));
                     }),
                     3});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("blocks"), "ends on Monday;evening(ro);feed(ro);in view(ro);");
    EXPECT_EQ(r.First("again"), r.First("blocks"));
    EXPECT_EQ(r.First("rows unchanged"), "1");
    EXPECT_EQ(r.First("with range"), "ends on Monday;evening(ro);feed(ro);in view(ro);next Monday(ro);");
    // Blocks of one height h: c (item 3) above a (item 10) in the order-2 course, both below b.
    std::string keys;
    for (const auto& [k, val] : r.probe) keys += k + "=" + val + "\n";
    ASSERT_EQ(r.Count("stacks"), 1u) << keys;
    const double dayW = std::stod(r.First("day_w")), h = std::stod(r.First("height"));
    EXPECT_EQ(r.First("stacks"), "a " + Place(5, 5 + 2 * (h + 5)) + ";b " + Place(5, 5) + ";c " + Place(5, 5 + h + 5) +
                                     ";d " + Place(2 * dayW + 5, 5) + ";");
}

// [SECTION] Frames, clicks and stretches

// The week and the one-day view as drawn at 1280 x 720 and after a resize, read back from the
// frame: days off hatched in both panels, the separators, the today triangle and the selection
// frame; in the one-day view the hours outside school hatched and the current-time marker. The
// frames go to PNG files in the save area.
TEST_F(DayViewTest, FramesOfBothViews) {
    const std::string folder = m_saveArea;
    std::vector<Scenario> steps;
    auto shot = [folder](const std::string& name) {
        return Scenario{
            nullptr, nullptr, Safe([folder, name](Probe& p) {
                qf::Ctx c = C();
                const V frame = FrameSurface(c);
                V top(app::ob_days_top), bottom(app::ob_days_bottom);
                const int tx = int(app::Num(app::Of(top, v::x))), ty = int(app::Num(app::Of(top, v::y)));
                const int th = int(app::Num(app::Of(top, v::h)));
                const int bx = int(app::Num(app::Of(bottom, v::x))), by = int(app::Num(app::Of(bottom, v::y)));
                const double dayW = app::Num(app::Of(bottom, v::day_w));
                const int accent = app::G(v::accent).i32() & 0xFFFFFF;
                const int primary = G(v::primary).i32() & 0xFFFFFF;
                // Pixels off the background along a row of a column of the panel, between its edges:
                // hatching lines cross the row every 10 pixels.
                auto inked = [&](int column, int y) {
                    int n = 0;
                    for (int x = int(bx + dayW * column) + 3; x < int(bx + dayW * (column + 1)) - 3; ++x)
                        n += !Near(PixelOf(c, frame, x, y), primary, 20);
                    return n;
                };
                // A one-pixel vertical line at a fractional x lights one of the columns around it.
                auto line = [&](double x, int y) {
                    for (int dx = -1; dx <= 1; ++dx)
                        if (Near(PixelOf(c, frame, int(x) + dx, y), accent, 40)) return true;
                    return false;
                };
                p.Put(name + " geometry", std::to_string(tx) + "," + std::to_string(ty) + "," + std::to_string(th) +
                                              " " + std::to_string(by));
                std::string hatch;
                const int days = app::Num(app::Of(V(app::ob_days), v::days)) == 1 ? 1 : 7;
                for (int i = 0; i < days; ++i) hatch += std::to_string(inked(i, by + 150) > 3) + " ";
                p.Put(name + " hatched", hatch);
                p.Put(name + " separator", std::to_string(line(bx + dayW, by + 150)));
                // The today triangle: filled in the corner of today's column.
                const int today = int(app::Num(G(v::today) - app::Of(V(app::ob_days), v::view_start_date)));
                p.Put(name + " triangle",
                      std::to_string(Near(PixelOf(c, frame, int(tx + dayW * today) + 3, ty + 3), accent, 60)));
                p.Put(name + " primary",
                      Hex(PixelOf(c, frame, int(bx + dayW / 2), by + 300)) + " " + Hex(G(v::primary).i32()));
                surfaceSave(c, frame, (folder + "/" + name + ".png").c_str());
            }),
            2};
    };
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, nullptr, 5});
    steps.push_back(shot("week"));
    steps.push_back(
        {[] { windowSetSize(C(), 1000, 600); }, [] { return qf::BuiltinGet(C(), v::room_width) == V(1000); }, nullptr});
    steps.push_back({nullptr, nullptr, nullptr, 5});
    steps.push_back(shot("week resized"));
    steps.push_back(Enter(1));
    steps.push_back({nullptr, nullptr, nullptr, 5});
    steps.push_back(shot("day"));
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const char* name : {"week", "week resized"}) {
        SCOPED_TRACE(name);
        // Monday 1 June: Saturday and Sunday are off.
        EXPECT_EQ(r.First(std::string(name) + " hatched"), "0 0 0 0 0 1 1 ");
        EXPECT_EQ(r.First(std::string(name) + " separator"), "1");
        EXPECT_EQ(r.First(std::string(name) + " triangle"), "1");
    }
    EXPECT_EQ(r.First("day hatched"), "0 ");
    std::printf("frames in %s; %s | %s\n", folder.c_str(), r.First("week geometry").c_str(),
                r.First("week primary").c_str());
}

namespace {
void Click(std::vector<Scenario>& steps, double column) {
    Strip(steps, {{{'m', column}, {'d', column}}, {{'u', column}}});
}
// The store's rows from `first` on as "start..end calendar;" with local dates.
std::string NewRows(int first) {
    V rows = Rows();
    std::string out;
    for (int i = first; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        if (At(row, 0) == V(-1)) continue; // deleted
        const V calendar = At(row, 6);
        out += Ymd(At(row, 0)) + ".." + Ymd(At(row, 1)) + " " +
               (calendar == G(v::neutral_id)     ? "neutral"
                : calendar == G(v::impactful_id) ? "impactful"
                                                 : "other") +
               ";";
    }
    return out;
}
// The days of the event the pop-up shows.
std::string StretchedBlock() {
    const V block = app::Of(V(app::ob_calendar_event_details), v::active_event);
    if (!app::bi::instance_exists(C(), block).truthy()) return "none";
    return Ymd(app::Of(block, v::start_date)) + ".." + Ymd(app::Of(block, v::end_date));
}
void CloseEvent() {
    app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
}
// The pop-up closed (it closes in the step after its event is gone), then `act`.
void Reset(std::vector<Scenario>& steps, std::function<void()> act) {
    steps.push_back({CloseEvent, nullptr, nullptr, 2});
    steps.push_back({std::move(act), nullptr, nullptr, 1});
}
} // namespace

// A click on empty strip space makes a whole-day event on the day under the pointer in the
// calendar the account may write to; a click on a bar, with an event open, with new events banned
// or with no permission makes none. A drag in the week view stretches the event it made over the
// days to the pointer, either way; a drag after a click made an event closes its pop-up and makes
// none.
TEST_F(DayViewTest, ClicksAndStretchesOnTheStrip) {
    struct Perm {
        const char* name;
        bool student, p5, p6, ban;
    };
    static const Perm kPerms[] = {{"teacher", false, false, false, false},
                                  {"student with 5 and 6", true, true, true, false},
                                  {"student with 5", true, true, false, false},
                                  {"student with neither", true, false, false, false},
                                  {"banned", false, false, false, true}};
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    auto setup = [](const Perm& perm) {
        return [perm] {
            CloseEvent();
            UseAccount("ann@x.org", "pw", perm.student);
            app::SetG(v::permissions,
                      Array({false, false, false, false, false, perm.p5, perm.p6, false, false, false}));
            app::SetOf(V(app::ob_persistent), v::ban_create_new_event, perm.ban);
            app::SetOf(V(app::ob_persistent_events), v::calendar_event, qf::NewArray());
            app::bi::instance_destroy(C(), app::ob_day_calendar_event);
        };
    };
    for (const Perm& perm : kPerms) {
        Reset(steps, setup(perm));
        Click(steps, 2.5);
        steps.push_back({nullptr, nullptr, [name = std::string(perm.name)](Probe& p) { p.Put(name, NewRows(0)); }, 1});
    }
    // An open event, then a bar under the pointer: no second event.
    Reset(steps, setup(kPerms[0]));
    Click(steps, 2.5);
    Click(steps, 2.5);
    steps.push_back({CloseEvent, nullptr, nullptr, 2});
    Click(steps, 2.5);
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("on an open event and a bar", NewRows(0)); }, 1});
    // A stretch from Wednesday to Monday and on to Friday, then a release.
    Reset(steps, setup(kPerms[0]));
    Strip(steps, {{{'m', 2.5}, {'d', 2.5}}, {{'m', 2.2}}, {{'m', 0.5}}});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("stretched left", StretchedBlock()); }, 1});
    Strip(steps, {{{'m', 4.5}}, {{'u', 4.5}}});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("stretched right", StretchedBlock());
                         p.Put("rows after the stretch", NewRows(0));
                         p.Put("still down", app::Of(V(app::ob_days_top), v::mouse_still_down));
                     },
                     1});
    // A click makes an event; the drag after it makes none and moves nothing.
    Reset(steps, setup(kPerms[0]));
    Click(steps, 2.5);
    Strip(steps, {{{'m', 5.5}, {'d', 5.5}}, {{'m', 5.2}}, {{'m', 3.5}}, {{'u', 3.5}}});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("drag after a click", NewRows(0)); }, 1});
    Result r = PlayIn("America/New_York", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("teacher"), "2026-06-03..2026-06-03 neutral;");
    EXPECT_EQ(r.First("student with 5 and 6"), "2026-06-03..2026-06-03 neutral;");
    EXPECT_EQ(r.First("student with 5"), "2026-06-03..2026-06-03 impactful;");
    EXPECT_EQ(r.First("student with neither"), "");
    EXPECT_EQ(r.First("banned"), "");
    EXPECT_EQ(r.First("on an open event and a bar"), "2026-06-03..2026-06-03 neutral;");
    EXPECT_EQ(r.First("stretched left"), "2026-06-01..2026-06-03");
    EXPECT_EQ(r.First("stretched right"), "2026-06-03..2026-06-05");
    // The block is the working copy until the next rebuild writes it back to its row.
    EXPECT_EQ(r.First("rows after the stretch"), "2026-06-03..2026-06-03 neutral;");
    EXPECT_EQ(r.First("still down"), "0");
    // The press of that drag lies outside the open pop-up: it closes it, which removes the event
    // never edited, and bans the drag from making another.
    EXPECT_EQ(r.First("drag after a click"), "");
}

// [SECTION] Bad input

// Bad settings and damaged blocks give a neutral picture, never a script error: each row sets
// something up in the running view, then frames are drawn with it and the view is paged.
TEST_F(DayViewTest, BadInputGivesANeutralView) {
    struct Row {
        const char* name;
        int days;
        std::function<void()> setup;
    };
    auto block = [](const V& rows) {
        V b = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_day_calendar_event);
        app::SetOf(b, v::calendar, G(v::neutral_id));
        app::SetOf(b, v::draw_array, rows);
    };
    const Row rows[] = {
        {"three days", 3, [] {}},
        {"anchor text", 7, [] { app::SetOf(V(app::ob_persistent), v::view_date, "soon"); }},
        {"anchor NaN", 1, [] { app::SetOf(V(app::ob_persistent), v::view_date, std::nan("")); }},
        {"short days off", 7, [] { app::SetG(v::weekday_off_default, Array({true})); }},
        {"days off no array", 1, [] { app::SetG(v::weekday_off_default, 3); }},
        {"breaks odd and overlapping", 1,
         [] {
             app::SetG(v::day_display_type, "school");
             app::SetG(v::breaks, Array({720, 750, 600, 730, 900}));
         }},
        {"breaks text", 1,
         [] {
             app::SetG(v::breaks, Array({"a", 600, 700}));
         }},
        {"school of no length", 1,
         [] {
             app::SetG(v::day_display_type, "school");
             app::SetG(v::school_start_time_default, 600);
             app::SetG(v::school_end_time_default, 600);
             app::SetOf(app::Of(V(app::ob_days), v::toggle_school_id), v::pressed, true);
         }},
        {"school ending before it starts", 1,
         [] {
             app::SetG(v::school_start_time_default, 900);
             app::SetG(v::school_end_time_default, 500);
         }},
        {"strip below a pixel", 7,
         [] {
             app::SetOf(V(app::ob_days_top), v::w, 0.5);
             app::SetOf(V(app::ob_days_bottom), v::h, 0);
         }},
        {"blocks without end rows", 7,
         [block] {
             block(qf::NewArray());
             block(Array({Array({10, 0, 50, 0, true})}));
             block(Array({Array({"x"})}));
         }},
        {"free time with no range", 1,
         [] {
             V store(app::ob_persistent_events);
             app::SetOf(store, v::earliest_course_date, -1);
             app::SetOf(store, v::minutes_free, Array({60}));
             app::SetOf(V(app::ob_days_bottom), v::show_string, true);
         }},
        {"free time far from the day", 1,
         [] {
             V store(app::ob_persistent_events);
             app::SetOf(store, v::earliest_course_date, G(v::today) + V(400));
             app::SetOf(store, v::minutes_free, Array({60}));
             app::SetOf(store, v::minutes_school_work, Array({30}));
             app::SetOf(V(app::ob_days_bottom), v::show_string, true);
         }},
        {"no pop-up and no tabs", 7,
         [] {
             app::bi::instance_destroy(C(), app::ob_calendar_event_details);
             app::bi::instance_destroy(C(), app::ob_view_picker);
         }},
    };
    std::vector<Scenario> steps;
    for (const Row& row : rows) {
        steps.push_back(Enter(row.days));
        steps.push_back({row.setup, nullptr, nullptr, 3});
        Click(steps, 0.5);
        Wheel(steps, -1, std::string(row.name) + " paged");
        steps.push_back({nullptr, nullptr, Safe([name = std::string(row.name)](Probe& p) {
                             p.Put(name + " days", app::Of(V(app::ob_days), v::days));
                             p.Put(name + " title", app::Of(V(app::ob_days), v::days_title));
                         }),
                         2});
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.Count("gave up"), 0u);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Any count of days but 1 is the week.
        EXPECT_EQ(r.First(std::string(row.name) + " days"), row.days == 1 ? "1" : "7");
        EXPECT_NE(r.First(std::string(row.name) + " title"), "<none>");
    }
    EXPECT_EQ(r.First("anchor text paged"), "2026-06-08");
    EXPECT_EQ(r.First("anchor NaN paged"), "2026-06-04");
}

// [SECTION] The one-day view's header, toggles and free-time line

// The one-day view's hour ticks read back from the frame at header widths that give label step 1
// with the hour after the first and the one before the last dropped (narrow hours), steps 2 and 3
// in "24" mode, and step 1 in "school" mode on whole and on fractional school hours and for a
// range of neither name.
TEST_F(DayViewTest, HourTicksOfTheOneDayView) {
    struct Row {
        const char* type;
        int start, end;
        double w;
        const char* ticks;
    };
    static const Row kRows[] = {
        {"school", 540, 960, 350, "9 11 12 13 14 16"},
        {"24", 540, 960, 960, "0 4 6 8 10 12 14 16 18 20 24"},
        {"24", 540, 960, 480, "0 6 9 12 15 18 24"},
        {"school", 540, 960, 700, "9 10 11 12 13 14 15 16"},
        {"school", 510, 945, 725, "9 10 11 12 13 14 15"},
        // A range that is neither (a damaged view file) has the school hours of the strip below.
        {"x", 540, 960, 700, "9 10 11 12 13 14 15 16"},
    };
    std::vector<Scenario> steps;
    steps.push_back(Enter(1));
    for (const Row& row : kRows) {
        steps.push_back({[row] {
                             app::SetG(v::day_display_type, row.type);
                             app::SetG(v::school_start_time_default, row.start);
                             app::SetG(v::school_end_time_default, row.end);
                             app::SetOf(V(app::ob_days), v::x, 40);
                             app::SetOf(V(app::ob_days), v::w, row.w);
                             // The view now lies in the side panel's column: the panel goes, so
                             // that its band does not cover the ticks.
                             if (app::Exists(C(), app::ob_calendar_course_selector))
                                 app::bi::instance_destroy(C(), app::ob_calendar_course_selector);
                         },
                         nullptr,
                         [row](Probe& p) {
                             qf::Ctx c = C();
                             V days(app::ob_days);
                             const double x = 40, y = app::Num(app::Of(days, v::y)), h = app::Num(app::Of(days, v::h));
                             const double e = app::Num(G(v::event_height_max));
                             const bool school = std::string(row.type) != "24";
                             const double start = school ? row.start / 60.0 : 0, end = school ? row.end / 60.0 : 24;
                             const double hourW = row.w / (end - start);
                             const int ink = G(v::primary_inverse).i32() & 0xFFFFFF;
                             std::string ticks;
                             for (int i = 0; i <= 24; ++i) {
                                 const double X = x + hourW * (i - start);
                                 if (X < x - 1 || X > x + row.w + 1) continue;
                                 bool lit = false;
                                 for (int dx = -1; dx <= 1; ++dx)
                                     lit |= Near(PixelOf(c, FrameSurface(c), int(X) + dx, int(y + h - e / 2)), ink, 60);
                                 if (lit) ticks += (ticks.empty() ? "" : " ") + std::to_string(i);
                             }
                             p.Put(std::string(row.type) + " " + std::to_string(int(row.w)), ticks);
                         },
                         3});
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    for (const Row& row : kRows)
        EXPECT_EQ(r.First(std::string(row.type) + " " + std::to_string(int(row.w))), row.ticks) << row.type << row.w;
}

// In the planner's own font the AM labels are wider than "12PM". On a school day (9 to 16) whose
// hours are exactly "12PM" and 4 pixels wide, spacing by "12PM" alone would label every hour but
// the two next to the ends, each label within a pixel or two of the next ("10AM11AM12PM"); spaced
// by the widest label, every second hour is (9, 13 and 15, the hour after the first dropped). Read
// back from the ticks, which are drawn under the labelled hours only.
TEST_F(DayViewTest, TheHourLabelsKeepApartInThePlannersFont) {
    auto widths = std::make_shared<std::pair<double, double>>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(1));
    steps.push_back({[widths] {
                         qf::Ctx c = C();
                         app::bi::draw_set_font(c, G(v::font_main));
                         widths->first = app::Num(app::bi::string_width(c, "12PM"));
                         widths->second = std::max(widths->first, app::Num(app::bi::string_width(c, "10AM")));
                         app::SetG(v::day_display_type, "school");
                         app::SetG(v::school_start_time_default, 540);
                         app::SetG(v::school_end_time_default, 960);
                         app::SetOf(V(app::ob_days), v::x, 40);
                         app::SetOf(V(app::ob_days), v::w, 7 * (widths->first + 4));
                         if (app::Exists(C(), app::ob_calendar_course_selector))
                             app::bi::instance_destroy(C(), app::ob_calendar_course_selector);
                     },
                     nullptr,
                     [widths](Probe& p) {
                         qf::Ctx c = C();
                         V days(app::ob_days);
                         const double y = app::Num(app::Of(days, v::y)), h = app::Num(app::Of(days, v::h));
                         const double e = app::Num(G(v::event_height_max)), hourW = widths->first + 4;
                         const int ink = G(v::primary_inverse).i32() & 0xFFFFFF;
                         std::string ticks;
                         for (int i = 9; i <= 16; ++i) {
                             const int X = int(40 + hourW * (i - 9));
                             bool lit = false;
                             for (int dx = -1; dx <= 1; ++dx)
                                 lit |= Near(PixelOf(c, FrameSurface(c), X + dx, int(y + h - e / 2)), ink, 60);
                             if (lit) ticks += (ticks.empty() ? "" : " ") + std::to_string(i);
                         }
                         p.Put("ticks", ticks);
                         p.Put("wider", V(widths->second > widths->first));
                     },
                     3});
    Launch run = NewRun();
    run.env["TZ"] = "UTC";
    run.clockSeconds = kNow;
    run.hook = Play(std::move(steps));
    Result r = RunPlanner(run, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    ASSERT_EQ(r.First("wider"), "1") << "the font's \"10AM\" is no wider than its \"12PM\"";
    EXPECT_EQ(r.First("ticks"), "9 13 15");
}

namespace {
qf::Builtin<> getFont{"draw_get_font"}, getAlpha{"draw_get_alpha"}, getValign{"draw_get_valign"};
} // namespace

// The one-day view's range toggles and due-dates checkbox by pushed clicks: the toggle that
// matches the setting starts chosen and sets the strip's scale; "24 hours" switches range, scale
// and look; a student without permission 9 cannot change "Only show due dates", one with it can.
// Then the free-time line above the panel, in the text colour while the work fits and in red
// when it does not.
TEST_F(DayViewTest, RangeTogglesDueDatesAndTheFreeTimeLine) {
    std::vector<Scenario> steps;
    steps.push_back({[] { app::SetG(v::day_display_type, "school"); }, nullptr, nullptr, 1});
    steps.push_back(Enter(1));
    auto look = [](const std::string& key) {
        return [key](Probe& p) {
            V days(app::ob_days), top(app::ob_days_top);
            auto face = [](const V& b) {
                return std::string(app::Of(b, v::color) == G(v::accent) ? "filled" : "outlined");
            };
            p.Put(key, app::Text(G(v::day_display_type)) + " " + face(app::Of(days, v::toggle_school_id)) + " " +
                           face(app::Of(days, v::toggle_24_id)) + " " +
                           Show(V(std::round(app::Num(app::Of(top, v::w)) / app::Num(app::Of(top, v::minute_w))))));
        };
    };
    steps.push_back({nullptr, nullptr, look("at the start"), 3});
    Click(steps, &v::toggle_24_id, "after 24");
    steps.push_back({nullptr, nullptr, look("24 chosen"), 1});
    for (bool allowed : {false, true}) {
        steps.push_back({[allowed] {
                             app::SetG(v::permissions,
                                       Array({false, false, false, false, false, false, false, false, false, allowed}));
                             app::SetG(v::only_due_dates_in_day_view, false);
                         },
                         nullptr, nullptr, 1});
        Click(steps, &v::only_due_dates_id, "");
        steps.push_back({nullptr, nullptr,
                         [allowed](Probe& p) {
                             p.Put(std::string("due ") + (allowed ? "allowed" : "refused"),
                                   Show(G(v::only_due_dates_in_day_view)) + " " +
                                       Show(app::Of(app::Of(V(app::ob_days), v::only_due_dates_id), v::value)));
                         },
                         1});
    }
    for (const std::pair<double, double>& day : {std::pair<double, double>{150, 90}, {60, 61}}) {
        const double free = day.first, work = day.second;
        steps.push_back(
            {[free, work] {
                 V store(app::ob_persistent_events);
                 app::SetOf(store, v::earliest_course_date, app::Of(V(app::ob_days), v::view_start_date));
                 app::SetOf(store, v::minutes_free, Array({free}));
                 app::SetOf(store, v::minutes_school_work, Array({work}));
                 app::SetOf(V(app::ob_days_bottom), v::show_string, true);
             },
             nullptr,
             [free](Probe& p) {
                 qf::Ctx c = C();
                 V bottom(app::ob_days_bottom);
                 const int x = int(app::Num(app::Of(bottom, v::x))), w = int(app::Num(app::Of(bottom, v::w)));
                 const int y = int(app::Num(app::Of(bottom, v::y)) - app::Num(G(v::event_height_max))) + 5;
                 int red = 0, ink = 0;
                 for (int px = x; px < x + w; ++px) {
                     const int colour = PixelOf(c, FrameSurface(c), px, y);
                     red += Near(colour, 0x0000FF, 40);
                     ink += Near(colour, G(v::primary_inverse).i32(), 40);
                 }
                 p.Put("line " + std::to_string(int(free)), std::to_string(red > 50) + std::to_string(ink > 50));
                 // The line is drawn in the font, alpha and vertical alignment it finds.
                 const V font = getFont(c), alpha = getAlpha(c), valign = getValign(c);
                 const V surface = surfaceCreateForTest(c, 1200, 800);
                 surfaceSetTargetForTest(c, surface);
                 app::bi::draw_set_font(c, G(v::font_button_bold));
                 app::bi::draw_set_alpha(c, 0.5);
                 app::bi::draw_set_valign(c, 1);
                 auto state = [&c] {
                     return Show(V(getFont(c) == G(v::font_button_bold))) + " " + Show(getAlpha(c)) + " " +
                            Show(getValign(c));
                 };
                 p.Put("state before " + std::to_string(int(free)), state());
                 qf::Ctx in = c;
                 for (qf::With on(in, bottom); on.next();) app::bi::event_perform(in, 8, 73);
                 p.Put("state after " + std::to_string(int(free)), state());
                 app::bi::draw_set_font(c, font);
                 app::bi::draw_set_alpha(c, alpha);
                 app::bi::draw_set_valign(c, valign);
                 surfaceResetTargetForTest(c);
                 app::bi::surface_free(c, surface);
             },
             3});
    }
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("at the start"), "school filled outlined 420");
    EXPECT_EQ(r.First("24 chosen"), "24 outlined filled 1440");
    EXPECT_EQ(r.First("due refused"), "0 0");
    EXPECT_EQ(r.First("due allowed"), "1 1");
    // Red when the work does not fit the free time, else the text colour.
    EXPECT_EQ(r.First("line 150"), "01");
    EXPECT_EQ(r.First("line 60"), "10");
    // The line leaves the font, alpha and vertical alignment it found.
    for (const char* day : {"150", "60"}) {
        EXPECT_EQ(r.First(std::string("state before ") + day).substr(0, 2), "1 ");
        EXPECT_EQ(r.First(std::string("state after ") + day), r.First(std::string("state before ") + day));
    }
}

// [SECTION] The strip's height and school hours

// The strip's height: the smallest with no blocks, the largest with more rows than it holds, and
// the scroll offset held in range. In the one-day view the hours outside school and a break are
// hatched on the scale of the blocks and the time marker, in "24" and in "school" mode.
TEST_F(DayViewTest, StripHeightAndHoursOutsideSchool) {
    std::vector<Scenario> steps;
    auto height = [](const std::string& key) {
        return [key](Probe& p) {
            V top(app::ob_days_top);
            p.Put(key, Show(app::Of(top, v::h)) + " " + Show(app::Of(top, v::surface_total_h)) + " " +
                           Show(app::Of(top, v::draw_y_offset)) + " max " + Show(app::Of(top, v::h_max)));
        };
    };
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, height("empty"), 3});
    steps.push_back({[] {
                         V rows = qf::NewArray();
                         const double monday = app::Num(Day(2026, 6, 1));
                         for (int i = 0; i < 16; ++i)
                             qf::SetIndex(rows, i, Row(monday, monday, 0, 1439, "e", "", G(v::neutral_id)));
                         SetRows(rows);
                         app::SetOf(G(v::neutral_id), v::show, true);
                         qf::Ctx in = C();
                         for (qf::With w(in, V(app::ob_days_top)); w.next();) app::bi::event_user(in, 0);
                     },
                     nullptr, nullptr, 3});
    steps.push_back({[] { app::SetOf(V(app::ob_days_top), v::draw_y_offset, -100000); }, nullptr, height("full"), 3});
    for (const char* type : {"24", "school"}) {
        steps.push_back({[type] {
                             SetRows(qf::NewArray());
                             app::SetG(v::day_display_type, type);
                             app::SetG(v::school_start_time_default, 540);
                             app::SetG(v::school_end_time_default, 960);
                             app::SetG(v::breaks, Array({720, 750}));
                         },
                         nullptr, nullptr, 1});
        steps.push_back(Enter(1));
        steps.push_back({nullptr, nullptr,
                         [type](Probe& p) {
                             qf::Ctx c = C();
                             V top(app::ob_days_top);
                             const double x = app::Num(app::Of(top, v::x)), w = app::Num(app::Of(top, v::w));
                             const int y = int(app::Num(app::Of(top, v::y))) + 20;
                             const bool school = std::string(type) == "school";
                             auto at = [&](double m) { return school ? x + (m - 540) * w / 420 : x + m * w / 1440; };
                             const int primary = G(v::primary).i32() & 0xFFFFFF;
                             // Pixels off the background between two times, a pixel in from each (the
                             // school time from 9:30, right of the today triangle in the corner).
                             auto inked = [&](double from, double to) {
                                 int n = 0;
                                 for (int px = int(std::max(at(from), x)) + 1; px < int(std::min(at(to), x + w)) - 1;
                                      ++px)
                                     n += !Near(PixelOf(c, FrameSurface(c), px, y), primary, 20);
                                 return n;
                             };
                             p.Put(std::string(type) + " school time", std::to_string(inked(570, 715)));
                             p.Put(std::string(type) + " break", std::to_string(inked(722, 748) > 0));
                             p.Put(std::string(type) + " after school", std::to_string(inked(965, 1435) > 3));
                             p.Put(std::string(type) + " before school", std::to_string(inked(5, 535) > 3));
                         },
                         3});
    }
    Result r = PlayIn("America/New_York", steps);
    ASSERT_EQ(r.exitCode, 0);
    // No blocks: the smallest height, content of that height, no scroll.
    EXPECT_EQ(r.First("empty").rfind("40 40 0 max ", 0), 0u) << r.First("empty");
    // Sixteen whole-day rows are more than the strip holds: it stops at its largest height and the
    // offset is held at the content's end.
    const std::string full = r.First("full");
    const double hMax = std::stod(full.substr(full.find("max ") + 4));
    double h = 0, total = 0, offset = 0;
    std::sscanf(full.c_str(), "%lf %lf %lf", &h, &total, &offset);
    EXPECT_EQ(h, hMax) << full;
    EXPECT_GT(total, hMax) << full;
    EXPECT_EQ(offset, hMax - total) << full;
    for (const char* type : {"24", "school"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(r.First(std::string(type) + " school time"), "0");
        EXPECT_EQ(r.First(std::string(type) + " break"), "1");
    }
    EXPECT_EQ(r.First("24 before school"), "1");
    EXPECT_EQ(r.First("24 after school"), "1");
}

// [SECTION] Wheel guards, the deferred refresh and the panel's re-clamp

// Where a wheel notch pages and where it does not: over the body it pages; over the header, over
// a panel whose content is taller than it, with an event open, or under a dialog it does not.
// Alarm 10 refreshes the layout only for a neutral event and re-plans otherwise; the panel's
// alarm 0 brings a scroll offset past the content back into range, and so does its next redraw.
TEST_F(DayViewTest, WheelGuardsRefreshAndReclamp) {
    struct Row {
        const char* name;
        std::function<std::pair<int, int>()> at;
        std::function<void()> setup, undo;
        bool pages;
    };
    auto middle = [](int object) {
        return [object] {
            V panel(object);
            return std::pair<int, int>{int(app::Num(app::Of(panel, v::x)) + app::Num(app::Of(panel, v::w)) / 2),
                                       int(app::Num(app::Of(panel, v::y)) + app::Num(app::Of(panel, v::h)) / 2)};
        };
    };
    auto header = [] {
        V days(app::ob_days);
        return std::pair<int, int>{int(app::Num(app::Of(days, v::x)) + app::Num(app::Of(days, v::w)) / 2),
                                   int(app::Num(app::Of(days, v::y))) + 5};
    };
    const Row rows[] = {
        {"over the strip", middle(app::ob_days_top), [] {}, [] {}, true},
        {"over the panel", middle(app::ob_days_bottom), [] {}, [] {}, true},
        {"over the header", header, [] {}, [] {}, false},
        {"over a tall panel", middle(app::ob_days_bottom),
         [] { app::SetOf(V(app::ob_days_bottom), v::surface_total_h, 100000); }, [] {}, false},
        {"with an event open", middle(app::ob_days_bottom),
         [] { app::SetOf(V(app::ob_calendar_event_details), v::active_event, app::Of(V(app::ob_days), v::today_id)); },
         [] { app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4); }, false},
        {"under a dialog", middle(app::ob_days_bottom),
         [] { app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement); },
         [] { app::bi::instance_destroy(C(), app::ob_window_statement); }, false},
    };
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    for (const Row& row : rows) {
        steps.push_back({row.setup, nullptr,
                         [name = std::string(row.name)](Probe& p) { p.Put(name + " before", Ymd(StartOf())); }, 1});
        steps.push_back({[row] {
                             const auto [x, y] = row.at();
                             PushMouse(SDL_MOUSEMOTION, x, y);
                             PushMouse(SDL_MOUSEWHEEL, 0, -1);
                         },
                         nullptr, [name = std::string(row.name)](Probe& p) { p.Put(name, Ymd(StartOf())); }, 2});
        steps.push_back({[row] {
                             row.undo();
                             app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                             app::SetOf(V(app::ob_days), v::view_start_date, Day(2026, 6, 1));
                         },
                         nullptr, nullptr, 1});
    }
    // The panel scrolled far past its content: the re-clamp brings the offset back and redraws.
    steps.push_back({[] {
                         V bottom(app::ob_days_bottom);
                         app::SetOf(bottom, v::draw_y_offset, -5000);
                         app::SetOf(bottom, v::update, false);
                         qf::Ctx in = C();
                         for (qf::With w(in, bottom); w.next();) app::bi::event_perform(in, 2, 0);
                     },
                     nullptr,
                     [](Probe& p) {
                         V bottom(app::ob_days_bottom);
                         p.Put("reclamped", Show(app::Of(bottom, v::draw_y_offset)));
                     },
                     1});
    // A redraw that places the blocks brings such an offset back by itself, with no timer.
    steps.push_back({[] {
                         V bottom(app::ob_days_bottom);
                         app::SetOf(bottom, v::draw_y_offset, -5000);
                         app::SetOf(bottom, v::update, true);
                     },
                     nullptr,
                     [](Probe& p) {
                         V bottom(app::ob_days_bottom);
                         p.Put("placed back", Show(app::Of(bottom, v::draw_y_offset)));
                     },
                     1});
    // The deferred refresh the pop-up asks for after its event changed: the layout alone for a
    // neutral event, which leaves the controller's alarm 6 running down, and a re-planning pass,
    // which re-arms it, for an impactful one.
    for (bool onlyRedraw : {true, false}) {
        steps.push_back({[onlyRedraw] {
                             app::SetAlarmOf(app::ob_persistent, 6, 100000);
                             V block = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_day_calendar_event);
                             app::SetOf(block, v::calendar, onlyRedraw ? G(v::neutral_id) : G(v::impactful_id));
                             V popup(app::ob_calendar_event_details);
                             app::SetOf(popup, v::active_event, block);
                             qf::Ctx in = C();
                             for (qf::With w(in, popup); w.next();) app::bi::event_user(in, 4);
                             app::SetOf(popup, v::active_event, -4);
                         },
                         nullptr,
                         [onlyRedraw](Probe& p) {
                             p.Put(std::string("alarm 10 ") + (onlyRedraw ? "layout" : "re-plan"),
                                   V(app::Num(app::AlarmOf(app::ob_persistent, 6)) > 99990));
                         },
                         3});
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("alarm 10 layout"), "1");
    EXPECT_EQ(r.First("alarm 10 re-plan"), "0");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " before"), "2026-06-01");
        EXPECT_EQ(r.First(row.name), row.pages ? "2026-06-08" : "2026-06-01");
    }
    EXPECT_EQ(r.First("reclamped"), "0");
    EXPECT_EQ(r.First("placed back"), "0");
}

// [SECTION] End to end against the test server

// Signed in through the server: room 4 paged forward and back by pushed clicks, then the one-day
// view (entered as the view tabs enter it) paged forward; the view file on disk and the one the
// server received hold the last anchor and the one-day view, and a click on empty strip space
// makes an event in the store.
TEST_F(DayViewTest, SignedInPagingReachesTheServer) {
    constexpr const char* kEmail = "dana@example.org";
    constexpr const char* kPassword = "Secret9";
    ServerAccount(kEmail, kPassword);
    std::vector<Scenario> steps;
    steps.push_back({[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr});
    steps.push_back({[] {
                         app::SetOf(V(app::ob_persistent), v::days, 7);
                         app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days); },
                     nullptr});
    Click(steps, &v::forward_id, "week forward");
    Click(steps, &v::back_id, "week back");
    steps.push_back({[] {
                         app::SetOf(V(app::ob_persistent), v::days, 1);
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::Exists(C(), app::ob_days) && app::Of(V(app::ob_days), v::days) == V(1); },
                     nullptr});
    Click(steps, &v::forward_id, "day forward");
    // The student's teacher lets them add events of both calendars.
    steps.push_back(
        {[] {
             app::SetOf(V(app::ob_calendar_event_details), v::active_event, -4);
             app::SetG(v::permissions, Array({false, false, false, false, false, true, true, false, false, false}));
         },
         nullptr, nullptr, 1});
    Click(steps, 0.5);
    steps.push_back({nullptr, [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
                     [](Probe& p) {
                         p.Put("view_date", app::Of(V(app::ob_persistent), v::view_date));
                         p.Put("rows", NewRows(0));
                     },
                     kCeilingSteps, "the upload queue to drain"});
    steps.push_back({nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the upload to be answered"});
    Launch run = NewRun();
    run.env["TZ"] = "Europe/Berlin";
    run.clockSeconds = kNow;
    run.dataFile = TestDataFile(BoxFonts());
    run.hook = Play(steps);
    Result r = RunPlanner(run, 240);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("week forward"), "2026-06-08");
    EXPECT_EQ(r.First("week back"), "2026-06-01");
    EXPECT_EQ(r.First("day forward"), "2026-06-04");
    EXPECT_EQ(r.First("rows"), "2026-06-04..2026-06-04 neutral;");
    const std::string last = ",1.0," + r.First("view_date") + ",";
    const std::string local = ReadFile(SaveFile(m_saveArea, std::string(kEmail) + "/view.info"));
    EXPECT_NE(local.find(last), std::string::npos) << local;
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "view.info");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(testserver::Unescape(*stored).find(last), std::string::npos) << *stored;
}

// [SECTION] The panel's heights and order

// The strip's content height and the work blocks' heights are kept from frame to frame while
// nothing they read changes; after idle frames, each change (a block's grade and text rows written
// in place, a new block; a sync, a bar's piece moved in place, a bar made, the bars destroyed)
// shows in the frame that follows it.
// A built-in that writes a variable by name, so that no compiled member write tells of it.
static qf::Builtin<> g_dayViewSetByName{"variable_instance_set"};

TEST_F(DayViewTest, KeptHeightsFollowEachChangeInTheNextFrame) {
    struct Scene {
        V bar, block, newBlock;
    };
    auto scene = std::make_shared<Scene>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    // The view's first layout done, so that no rebuild takes the bars below away.
    steps.push_back({nullptr, nullptr, nullptr, 30});
    steps.push_back({[scene] {
                         qf::Ctx c = C();
                         app::bi::instance_destroy(c, app::ob_day_calendar_event);
                         app::bi::instance_destroy(c, app::ob_day_course_event);
                         V course = PlannedCourse();
                         app::SetOf(course, v::course_content, Array({Array({"", "", 30, 0, 0, 0, 0, 0, 0, -1})}));
                         auto block = [&](const V& day) {
                             V b = Make(app::ob_day_course_event);
                             Set(b, {{&v::start_date, day}, {&v::course, course}, {&v::course_item, 0}});
                             app::SetOf(b, v::line, Array({Array({""})}));
                             return b;
                         };
                         scene->block = block(StartOf());
                         scene->newBlock = V(-4);
                         app::SetOf(V(app::ob_days_bottom), v::update, true);
                     },
                     nullptr, nullptr, 30});
    // What each probe reads: the strip's content height, one block's height and the row height.
    auto heights = [scene](const char* name) {
        return [scene, name](Probe& p) {
            p.Put(std::string(name) + " content", app::Of(V(app::ob_days_top), v::surface_total_h));
            p.Put(std::string(name) + " bar height", app::Of(G(v::neutral_id), v::event_height));
            p.Put(std::string(name) + " block", app::Of(scene->block, v::h));
            p.Put(std::string(name) + " e", G(v::event_height_max));
            if (app::Exists(C(), app::ob_day_calendar_event)) p.Put(std::string(name) + " bars", std::string("1"));
            p.Put(std::string(name) + " mid", G(v::height_mid));
            if (app::sched::LiveInstance(C(), scene->newBlock))
                p.Put(std::string(name) + " new block", app::Of(scene->newBlock, v::h));
        };
    };
    struct Case {
        const char* name;
        std::function<void(Scene&)> change;
    };
    const Case cases[] = {
        {"idle", [](Scene&) {}},
        {"graded",
         [](Scene& k) {
             V item = app::At(app::Of(app::Of(k.block, v::course), v::course_content), 0);
             qf::SetIndex(item, 9, 85);
         }},
        {"row",
         [](Scene& k) {
             V line = app::Of(k.block, v::line);
             qf::SetIndex(line, 1, Array({"b"}));
         }},
        {"named",
         [](Scene& k) {
             // The text rows put back to one by name, as a built-in writes them.
             g_dayViewSetByName(C(), k.block, "line", Array({Array({""})}));
         }},
        {"new block",
         [](Scene& k) {
             qf::Ctx c = C();
             k.newBlock = Make(app::ob_day_course_event);
             Set(k.newBlock,
                 {{&v::start_date, StartOf() + V(1)}, {&v::course, app::Of(k.block, v::course)}, {&v::course_item, 0}});
             app::SetOf(k.newBlock, v::line, Array({Array({""})}));
             const V tasks = app::Of(k.newBlock, v::tasks_id);
             if (app::sched::LiveInstance(c, tasks)) app::bi::instance_destroy(c, tasks);
             app::SetOf(k.newBlock, v::tasks_id, -4);
         }},
        {"synced",
         [](Scene&) {
             SetRows(Array({Row(app::Num(StartOf()), app::Num(StartOf()), 600, 700, "A", "", G(v::neutral_id))}));
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_days_top)); w.next();) app::bi::event_user(in, 0);
         }},
        {"moved",
         [](Scene& k) {
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_day_calendar_event)); w.next();) k.bar = qf::BuiltinGet(in, v::id);
             V piece = app::At(app::Of(k.bar, v::draw_array), 0);
             qf::SetIndex(piece, 1, 500);
         }},
        {"new bar",
         [](Scene&) {
             V other = Make(app::ob_day_calendar_event);
             app::SetOf(other, v::calendar, G(v::neutral_id));
             app::SetOf(other, v::calendar_event_index, 0);
             app::SetOf(other, v::draw_array, Array({Array({60, 700, 50, false, false}), Array({-1})}));
         }},
        {"bar gone", [](Scene&) { app::bi::instance_destroy(C(), app::ob_day_calendar_event); }},
    };
    for (const Case& k : cases) {
        steps.push_back({nullptr, nullptr, nullptr, 5});
        steps.push_back({[scene, k] { k.change(*scene); }, nullptr, heights(k.name), 1});
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    auto number = [&r](const std::string& key) {
        const std::string text = r.First(key);
        return text == "<none>" ? -1.0 : std::stod(text);
    };
    const double e = number("idle e");
    // The content: the lowest piece's bottom and 2.
    EXPECT_EQ(r.First("synced bars"), "1");
    EXPECT_EQ(number("moved content"), 500 + number("moved bar height") + 2);
    EXPECT_EQ(number("new bar content"), 700 + number("new bar bar height") + 2);
    EXPECT_LT(number("bar gone content"), number("moved content"));
    EXPECT_EQ(r.First("bar gone bars"), "<none>");
    // A block: the grade adds a row height; a second text row two and a gap.
    EXPECT_EQ(number("graded block"), number("idle block") + e);
    EXPECT_EQ(number("row block"), number("graded block") + 2 * e + 5);
    EXPECT_EQ(number("named block"), number("graded block"));
    // A block without a task list or text: the row height and a gap.
    EXPECT_EQ(number("new block new block"), number("new block mid") + 5);
}

// What the bars' and blocks' Draw Begins ask of the view (whether the strip, the panel and the
// controller exist, whether the strip and the panel ask for a repaint) is kept from frame to
// frame; after idle frames, each change that moves an answer (a drag's redraw by the strip's
// name, a sync, a resize, a block made or destroyed, the panel's `update` written by id, by name,
// in a with-statement, the panel destroyed) reads in the kept answer at once, before any frame,
// and again after the frame that follows.
TEST_F(DayViewTest, KeptAsksFollowEachChangeAtOnce) {
    auto asks = [] {
        const app::days::ViewAsks& a = app::days::Asks(C());
        return std::to_string(a.strip) + std::to_string(a.panel) + std::to_string(a.controller) + " " +
               std::to_string(a.stripUpdate) + std::to_string(a.panelUpdate);
    };
    auto fresh = [] {
        qf::Ctx c = C();
        const bool strip = app::Exists(c, app::ob_days_top), panel = app::Exists(c, app::ob_days_bottom);
        const bool su = strip && app::Is(app::Of(V(app::ob_days_top), v::update));
        const bool pu = panel && app::Is(app::Of(V(app::ob_days_bottom), v::update));
        return std::to_string(strip) + std::to_string(panel) + std::to_string(app::Exists(c, app::ob_days)) + " " +
               std::to_string(su) + std::to_string(pu);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"idle", [] {}},
        {"drag", [] { app::SetOf(V(app::ob_days_top), v::update, true); }},
        {"synced",
         [] {
             SetRows(Array({Row(app::Num(StartOf()), app::Num(StartOf()), 600, 700, "A", "", G(v::neutral_id))}));
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_days_top)); w.next();) app::bi::event_user(in, 0);
         }},
        {"resized", [] { qf::CallScript(C(), &qfl_Script_sc_rm_calendar_days_arrange_objects); }},
        {"new block",
         [] {
             V course = PlannedCourse();
             V b = Make(app::ob_day_course_event);
             Set(b, {{&v::start_date, StartOf()}, {&v::course, course}, {&v::course_item, 0}});
         }},
        {"block gone", [] { app::bi::instance_destroy(C(), app::ob_day_course_event); }},
        {"by id",
         [] {
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_days_bottom)); w.next();)
                 app::SetOf(qf::BuiltinGet(in, v::id), v::update, true);
         }},
        {"by name",
         [] {
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_days_bottom)); w.next();)
                 g_dayViewSetByName(C(), qf::BuiltinGet(in, v::id), "update", true);
         }},
        {"with",
         [] {
             qf::Ctx in = C();
             for (qf::With w(in, V(app::ob_days_bottom)); w.next();) app::M(in, v::update) = true;
         }},
        {"panel gone", [] { app::bi::instance_destroy(C(), app::ob_days_bottom); }},
    };
    auto seen = std::make_shared<std::map<std::string, std::string>>();
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, nullptr, 30});
    for (const Case& k : cases) {
        steps.push_back({nullptr, nullptr, nullptr, 5});
        steps.push_back({[=] {
                             (*seen)[std::string(k.name) + " before"] = asks();
                             k.change();
                             (*seen)[std::string(k.name) + " kept"] = asks();
                             (*seen)[std::string(k.name) + " fresh"] = fresh();
                         },
                         nullptr,
                         [=](Probe& p) {
                             for (const auto& [key, value] : *seen) p.Put(key, value);
                             p.Put(std::string(k.name) + " next kept", asks());
                             p.Put(std::string(k.name) + " next fresh", fresh());
                         },
                         1});
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Case& k : cases) {
        const std::string name = k.name;
        EXPECT_EQ(r.First(name + " kept"), r.First(name + " fresh")) << name;
        EXPECT_EQ(r.First(name + " next kept"), r.First(name + " next fresh")) << name;
    }
    // The changes moved the answers they were meant to move.
    EXPECT_EQ(r.First("idle fresh"), "111 00");
    EXPECT_EQ(r.First("drag fresh"), "111 10");
    EXPECT_EQ(r.First("with before"), "111 00");
    EXPECT_EQ(r.First("with fresh"), "111 01");
    EXPECT_EQ(r.First("panel gone fresh"), "101 00");
}

namespace {
// A quiet pass's test step: the case's change, with whether the pass is still quiet right after it
// noted in `seen`; the probe, `frames` later, puts what was noted and then the case's own reading.
Scenario QuietChangeStep(const std::string& name, const std::function<void()>& change,
                         const std::function<std::string()>& quiet,
                         const std::shared_ptr<std::map<std::string, std::string>>& seen,
                         const std::function<void(Probe&)>& after, int frames) {
    return {[=] {
                change();
                (*seen)[name + " quiet at once"] = quiet();
            },
            nullptr,
            [=](Probe& p) {
                for (const auto& [key, value] : *seen) p.Put(key, value);
                after(p);
            },
            frames};
}
} // namespace

// After idle frames the bars are quiet (none reads its own `update`); a bar asked to paint again,
// by its id, in a with-statement or by name through a built-in, paints in the next frame, and so
// does a bar asked while hidden, once it shows again; a new bar ends the quiet at once.
TEST_F(DayViewTest, QuietBarsPaintWhatAsksAgain) {
    auto bar = std::make_shared<V>();
    auto seen = std::make_shared<std::map<std::string, std::string>>();
    auto asked = [](const V& b) { return std::string(app::Is(app::Of(b, v::update)) ? "asked" : "painted"); };
    auto quiet = [] { return std::string(app::days::BarsQuiet() ? "1" : "0"); };
    auto with = [bar](const std::function<void(qf::Ctx&)>& body) {
        qf::Ctx in = C();
        for (qf::With w(in, *bar); w.next();) body(in);
    };
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, nullptr, 30});
    steps.push_back({[] {
                         const double d = app::Num(StartOf());
                         SetRows(Array({Row(d, d, 600, 700, "A", "", G(v::neutral_id)),
                                        Row(d, d, 800, 900, "B", "", G(v::neutral_id))}));
                         qf::Ctx in = C();
                         for (qf::With w(in, V(app::ob_days_top)); w.next();) app::bi::event_user(in, 0);
                     },
                     nullptr, nullptr, 10});
    struct Case {
        const char* name;
        std::function<void()> change;
        int frames;
    };
    const Case cases[] = {
        {"by id", [bar] { app::SetOf(*bar, v::update, true); }, 1},
        {"with", [with] { with([](qf::Ctx& in) { app::M(in, v::update) = true; }); }, 1},
        {"by name", [bar] { g_dayViewSetByName(C(), *bar, "update", true); }, 1},
        {"hidden",
         [with] {
             with([](qf::Ctx& in) {
                 qf::BuiltinSet(in, v::visible, false);
                 app::M(in, v::update) = true;
             });
         },
         5},
        {"shown", [with] { with([](qf::Ctx& in) { qf::BuiltinSet(in, v::visible, true); }); }, 1},
        {"new bar",
         [bar] {
             *bar = Make(app::ob_day_calendar_event);
             app::SetOf(*bar, v::calendar, G(v::neutral_id));
             app::SetOf(*bar, v::calendar_event_index, 0);
             app::SetOf(*bar, v::draw_array, Array({Array({60, 700, 50, false, false}), Array({-1})}));
         },
         1},
    };
    for (const Case& k : cases) {
        steps.push_back({nullptr, nullptr,
                         [=](Probe& p) {
                             qf::Ctx in = C();
                             for (qf::With w(in, V(app::ob_day_calendar_event)); w.next();)
                                 if (!app::sched::LiveInstance(C(), *bar)) *bar = qf::BuiltinGet(in, v::id);
                             p.Put(std::string(k.name) + " quiet before", quiet());
                         },
                         5});
        steps.push_back(QuietChangeStep(
            k.name, k.change, quiet, seen, [=](Probe& p) { p.Put(std::string(k.name) + " after", asked(*bar)); },
            k.frames));
    }
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const char* name : {"by id", "with", "by name", "hidden", "new bar"}) {
        EXPECT_EQ(r.First(std::string(name) + " quiet before"), "1") << name;
        EXPECT_EQ(r.First(std::string(name) + " quiet at once"), "0") << name;
    }
    for (const char* name : {"by id", "with", "by name", "shown"})
        EXPECT_EQ(r.First(std::string(name) + " after"), "painted") << name;
    // Hidden, the bar is not drawn and keeps asking; the bars are not quiet meanwhile.
    EXPECT_EQ(r.First("hidden after"), "asked");
    EXPECT_EQ(r.First("shown quiet before"), "0");
}

// After idle frames the work blocks are quiet (with the pointer off the panel, none looks at
// itself); a write of what a block reads (its `update`, size or hover) or a new block ends the
// quiet at once, and an asked block paints in the next frame. The pointer moved over a quiet
// block's place is met all the same: the block takes the hover.
TEST_F(DayViewTest, QuietBlocksActOnWhatTheyRead) {
    auto block = std::make_shared<V>();
    auto seen = std::make_shared<std::map<std::string, std::string>>();
    auto quiet = [] { return std::string(app::days::BlocksQuiet() ? "1" : "0"); };
    auto off = [] {
        // The strip's first row: off the panel.
        const auto [x, y] = StripPoint(0.5);
        PushMouse(SDL_MOUSEMOTION, x, y);
    };
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    steps.push_back({nullptr, nullptr, nullptr, 30});
    steps.push_back({[block, off] {
                         qf::Ctx c = C();
                         app::bi::instance_destroy(c, app::ob_day_course_event);
                         V course = PlannedCourse();
                         app::SetOf(course, v::course_content, Array({Array({"", "", 30, 0, 0, 0, 0, 0, 0, -1})}));
                         for (int day = 0; day < 2; ++day) {
                             V b = Make(app::ob_day_course_event);
                             Set(b, {{&v::start_date, StartOf() + V(day)}, {&v::course, course}, {&v::course_item, 0}});
                             app::SetOf(b, v::line, Array({Array({""})}));
                             if (day == 0) *block = b;
                         }
                         app::SetOf(V(app::ob_days_bottom), v::update, true);
                         off();
                     },
                     nullptr, nullptr, 30});
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"update", [block] { app::SetOf(*block, v::update, true); }},
        {"size", [block] { g_dayViewSetByName(C(), *block, "w", app::Of(*block, v::w)); }},
        {"hover", [block] { app::SetOf(*block, v::mouse_hover, false); }},
        {"new block",
         [block] {
             V b = Make(app::ob_day_course_event);
             Set(b,
                 {{&v::start_date, StartOf() + V(2)}, {&v::course, app::Of(*block, v::course)}, {&v::course_item, 0}});
             app::SetOf(b, v::line, Array({Array({""})}));
         }},
    };
    for (const Case& k : cases) {
        steps.push_back(
            {nullptr, nullptr, [=](Probe& p) { p.Put(std::string(k.name) + " quiet before", quiet()); }, 5});
        steps.push_back(QuietChangeStep(
            k.name, k.change, quiet, seen,
            [=](Probe& p) {
                p.Put(std::string(k.name) + " update after",
                      std::string(app::Is(app::Of(*block, v::update)) ? "1" : "0"));
            },
            1));
    }
    steps.push_back({nullptr, nullptr, [=](Probe& p) { p.Put("pointer quiet before", quiet()); }, 5});
    steps.push_back(
        {[block] {
             V panel(app::ob_days_bottom);
             const V b = *block;
             PushMouse(SDL_MOUSEMOTION,
                       int(app::Num(app::Of(panel, v::x) + app::Of(b, v::x) + app::Of(b, v::w) / V(2))),
                       int(app::Num(app::Of(panel, v::y) + app::Of(b, v::y) + app::Of(b, v::h) / V(2))));
         },
         nullptr,
         [=](Probe& p) { p.Put("pointer hover", std::string(app::Is(app::Of(*block, v::mouse_hover)) ? "1" : "0")); },
         3});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const char* name : {"update", "size", "hover", "new block"}) {
        EXPECT_EQ(r.First(std::string(name) + " quiet before"), "1") << name;
        EXPECT_EQ(r.First(std::string(name) + " quiet at once"), "0") << name;
    }
    EXPECT_EQ(r.First("update update after"), "0");
    EXPECT_EQ(r.First("pointer quiet before"), "1");
    EXPECT_EQ(r.First("pointer hover"), "1");
}

// Block heights from the task list, the grade row and the text rows, and the order of a day's
// stack by day, course order and item compared as numbers: a start with a time of day counts as
// its day, and a course order of 1000 sorts after 2.
TEST_F(DayViewTest, PanelHeightsAndOrder) {
    std::vector<Scenario> steps;
    steps.push_back(Enter(7));
    steps.push_back(
        {[] {
             qf::Ctx c = C();
             app::bi::instance_destroy(c, app::ob_day_course_event);
             const V M = Day(2026, 6, 1);
             auto course = [](int order) {
                 V k = PlannedCourse();
                 app::SetOf(k, v::order, order);
                 V items = qf::NewArray();
                 for (int i = 0; i < 3; ++i)
                     qf::SetIndex(items, i, Array({"", "", 30, 0, 0, 0, 0, 0, 0, i == 1 ? V(85) : V(-1), 0, 0}));
                 app::SetOf(k, v::course_content, items);
                 return k;
             };
             V one = course(1), two = course(2), big = course(1000);
             // The block lays out its task list and wraps its description when it renders: a list
             // of three tasks, a description of two lines.
             V three = app::bi::ds_list_create(c);
             for (const char* task : {"x", "y", "z"}) app::bi::ds_list_add(c, three, task);
             const V tasksText = app::bi::ds_list_write(c, three);
             app::bi::ds_list_destroy(c, three);
             auto block = [&](const char* title, const V& day, const V& k, int item, bool tasks, const V& line) {
                 V b = Make(app::ob_day_course_event);
                 Set(b, {{&v::start_date, day}, {&v::course, k}, {&v::course_item, item}, {&v::title, title}});
                 app::SetOf(b, v::line, line);
                 if (qf::Length(line) == 2) app::SetOf(b, v::description, "a\nb");
                 V list = app::Of(b, v::tasks_id);
                 if (tasks) {
                     app::SetOf(list, v::ds_list_string, tasksText);
                 } else {
                     app::bi::instance_destroy(c, list);
                     app::SetOf(b, v::tasks_id, -4);
                 }
             };
             const V empty = Array({Array({""})}), two_rows = Array({Array({"a"}), Array({"b"})});
             block("graded", M + V(1), one, 1, true, empty);
             block("tasks", M + V(2), one, 0, true, empty);
             block("text", M + V(3), one, 0, false, two_rows);
             block("plain", M + V(4), one, 0, false, empty);
             block("thousand", M, big, 0, false, empty);
             block("two", M, two, 0, false, empty);
             block("noon", M + V(0.5), one, 2, false, empty);
             app::SetOf(V(app::ob_days_bottom), v::update, true);
         },
         nullptr,
         [](Probe& p) {
             qf::Ctx in = C();
             std::vector<std::string> out;
             for (qf::With w(in, V(app::ob_day_course_event)); w.next();)
                 out.push_back(app::Text(app::M(in, v::title)) + " " + Show(app::M(in, v::h)) + " " +
                               Show(app::M(in, v::y)));
             std::sort(out.begin(), out.end());
             std::string all;
             for (const std::string& line : out) all += line + ";";
             p.Put("blocks", all);
             p.Put("mid e", Show(G(v::height_mid)) + " " + Show(G(v::event_height_max)));
         },
         3});
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    double mid = 0, e = 0;
    std::sscanf(r.First("mid e").c_str(), "%lf %lf", &mid, &e);
    auto n = [](double x) { return Show(V(x)); };
    const double small = mid + 5;
    // Three one-line task rows: 3 e, two gaps of 5 and one pixel.
    const double rows = 3 * e + 11;
    EXPECT_EQ(r.First("blocks"), "graded " + n(rows + mid + 10 + e) + " 5;noon " + n(small) + " 5;plain " + n(small) +
                                     " 5;tasks " + n(rows + mid + 10) + " 5;text " + n(small + 2 * e + 5) +
                                     " 5;thousand " + n(small) + " " + n(5 + 2 * (small + 5)) + ";two " + n(small) +
                                     " " + n(5 + small + 5) + ";");
}

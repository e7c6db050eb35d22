// The month view against the test server: drags, due dates, new events and the month change go
// into the files and uploads they should, and no more uploads than they need.
#include "MonthViewFixture.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace month_server_tests {

namespace {
int Queued(const char* file) {
    const V queue = app::Of(V(app::ob_persistent), v::upload_array);
    int n = 0;
    for (int i = 0; i < qf::Length(queue); ++i)
        if (std::string(Show(At(queue, i))).find(file) != std::string::npos) ++n;
    return n;
}
// Slot 3 (the due date) of each item in the course file "c1.course" of the account, as a day of
// January or "-" for none, read back as the course reads it.
std::string SavedDueDates(const std::string& folder) {
    qf::Ctx c = C();
    const std::string text = ReadFile(SaveFile(folder, "ann@example.org/c1.course"));
    const V map = app::bi::json_decode(c, text.c_str());
    if (map == V(-1)) return "unreadable " + text;
    const V content = app::bi::ds_map_find_value(c, map, "content");
    std::string out;
    for (int k = 0; k < 4; ++k) {
        const V item = app::bi::ds_map_find_value(c, content, std::to_string(k).c_str());
        const V due = app::bi::ds_list_find_value(c, item, 3);
        out += (due == V(-1) ? std::string("-") : LocalDate(due).substr(8)) + " ";
    }
    app::bi::ds_map_destroy(c, map);
    return out;
}
bool Drained() {
    return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled();
}
// The centre of the grid cell of `day` (0 = the first shown day).
std::pair<int, int> CellCentre(int day) {
    const V month(app::ob_month);
    const double C = Num(app::Of(month, v::w)) / 7, R = Num(app::Of(month, v::h)) / 6;
    return {int(Num(app::Of(month, v::x)) + C * (day % 7) + C / 2),
            int(Num(app::Of(month, v::y)) + R * (day / 7) + R / 2)};
}
} // namespace

// From the sign-in on 1 January 2026 (Berlin): a bar dragged by its end grip writes its row at
// every step but uploads the calendars only once, at the drop; a course item dragged to another
// day and the due-date square of another go into the course file, on the server too; a click on a
// free day makes a new
// row and opens the details on it; then the wheel changes the month and the view file goes to the
// server with the new date.
TEST_F(PlannerTest, TheMonthViewAgainstTheServer) {
    ASSERT_EQ(m_server
                  ->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" +
                                               app::Settings_DefaultAccessKey())
                  .body,
              "USER CREATED");
    const std::string folder = m_saveArea;
    Launch run = BoxFontRun();
    run.clockSeconds = 1767225600;
    run.env["TZ"] = "Europe/Berlin";
    auto frames = [](int n) { return [n, k = std::make_shared<int>(0)] { return ++*k >= n; }; };
    auto at = std::make_shared<std::pair<int, int>>();
    auto push = [at](Uint32 type, int dx = 0, int dy = 0) {
        return [at, type, dx, dy] { PushMouse(type, at->first + dx, at->second + dy); };
    };
    run.hook = Play({
        {[] { TypeAndSignIn("ann@example.org", "Secret9"); }, [] { return EventStoreOpen(); }, nullptr},
        {[] {
             V permissions = qf::NewArray();
             for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, true);
             app::SetG(v::permissions, permissions);
             SetRows(Array({Row(Num(Day(2026, 1, 13)), Num(Day(2026, 1, 15)), 0, 1439, "trip", "", G(v::neutral_id))}));
             app::bi::room_goto(C(), app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && Drained(); }, nullptr},
        // A course of the account, due on the 8th, the 15th, never and the 22nd, in the month room's
        // side panel; the deferred refresh plans it.
        {[] {
             const auto day = [](int d) { return app::Num(Day(2026, 1, d)) - sched::Base(); };
             V course = sched::NewCourse(
                 {"automatic",
                  day(5),
                  day(25),
                  {sched::Item(60, day(8)), sched::Item(60, day(15)), sched::Item(60), sched::Item(60, day(22))}});
             Set(course, {{&v::unique_id, "c1"}, {&v::order, 0}, {&v::color, 0x00A000}, {&v::show, true}});
             app::SetOf(V(app::ob_calendar_course_selector), v::list, Array({Array({0, 0, course})}));
             app::SetOf(V(app::ob_month), v::only_redraw, false);
             app::SetAlarmOf(app::ob_month, 10, 1);
         },
         [] { return app::bi::instance_exists(C(), app::ob_month_course_event).truthy() && Drained(); }, nullptr},
        {[at] {
             const Piece bar = PieceOf("trip", 0);
             *at = {bar.x + bar.w - 10 - 5, bar.y + bar.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONDOWN), frames(2), nullptr},
        {push(SDL_MOUSEMOTION, 15), frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20); // 17 January
             PushMouse(SDL_MOUSEMOTION, x, y);
         },
         frames(3),
         [folder](Probe& p) {
             p.Put("while dragged", RowDates(0, 1) + " queued " + std::to_string(Queued("calendar.events")));
             qf::Ctx c = C();
             surfaceSave(c, FrameSurface(c), (folder + "/month.png").c_str());
         }},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         frames(1), [](Probe& p) { p.Put("dropped", std::to_string(Queued("calendar.events"))); }},
        {nullptr, [] { return Drained(); },
         [folder](Probe& p) {
             p.Put("after", RowDates(0, 1));
             p.Put("saved", ReadFile(SaveFile(folder, "ann@example.org/calendar.events")));
         }},
        // The item due on the 15th dragged to the 17th; the scheduler saves the course at each day.
        {[at] {
             const Piece item = ItemAt(1);
             *at = {item.x + 20, item.y + item.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONDOWN), frames(2), nullptr},
        {push(SDL_MOUSEMOTION, 10), frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEMOTION, x, y);
         },
         frames(3), nullptr},
        {[] {
             const auto [x, y] = CellCentre(20);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         [] { return Drained(); }, [folder](Probe& p) { p.Put("item moved", SavedDueDates(folder)); }},
        // A click on the due-date square of the item due on the 8th clears its date.
        {[at] {
             const Piece item = ItemAt(0);
             *at = {item.x + item.w - item.h / 2, item.y + item.h / 2};
             PushMouse(SDL_MOUSEMOTION, at->first, at->second);
             PushMouse(SDL_MOUSEBUTTONDOWN, at->first, at->second);
         },
         frames(2), nullptr},
        {push(SDL_MOUSEBUTTONUP), frames(3), nullptr},
        {nullptr, [] { return Drained(); },
         [folder](Probe& p) {
             p.Put("square", SavedDueDates(folder));
             p.Put("course file", ReadFile(SaveFile(folder, "ann@example.org/c1.course")));
         }},
        // A click on a free day, the 28th: a new row, and the details pop-up opened on its bar.
        {[] {
             const auto [x, y] = CellCentre(31);
             PushMouse(SDL_MOUSEMOTION, x, y);
             PushMouse(SDL_MOUSEBUTTONDOWN, x, y);
         },
         frames(2), nullptr},
        {[] {
             const auto [x, y] = CellCentre(31);
             PushMouse(SDL_MOUSEBUTTONUP, x, y);
         },
         frames(2),
         [](Probe& p) {
             const V details(app::ob_calendar_event_details), made = app::Of(details, v::active_event);
             p.Put("new row", RowDates(1, 1) + " opened " + (app::Of(details, v::open).truthy() ? "1" : "0") + " on " +
                                  (app::bi::instance_exists(C(), made).truthy()
                                       ? LocalDate(app::Of(made, v::start_date)) + " row " +
                                             Show(app::Of(made, v::calendar_event_index))
                                       : std::string("nothing")));
             app::SetOf(details, v::active_event, -4);
         }},
        {[] {
             PushMouse(SDL_MOUSEMOTION, 600, 400);
             PushMouse(SDL_MOUSEWHEEL, 0, -1);
         },
         [] { return app::bi::date_get_month(C(), app::Of(V(app::ob_persistent), v::view_date)) == V(2) && Drained(); },
         [](Probe& p) {
             const V date = app::Of(V(app::ob_persistent), v::view_date);
             p.Put("view date", LocalDate(date, false) + " " + Show(date));
         }},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    // The view file on the server holds the month shown last: the view date, twice.
    const std::string date = r.First("view date");
    ASSERT_EQ(date.substr(0, 10), "2026-02-01");
    const std::string view = m_server->GetAccountFile("ann@example.org(Secret9)/view.info").body;
    const std::string number = date.substr(11);
    EXPECT_NE(view.find("\"RoomMonth\",1.0," + number + ".0," + number + ".0]"), std::string::npos) << view;
    EXPECT_EQ(r.First("while dragged"), "2026-01-13 2026-01-17; queued 0");
    EXPECT_EQ(r.First("dropped"), "1");
    EXPECT_EQ(r.First("after"), "2026-01-13 2026-01-17;");
    EXPECT_EQ(r.First("new row"), "2026-01-28 2026-01-28; opened 1 on 2026-01-28 row 1");
    EXPECT_EQ(r.First("item moved"), "08 17 - 22 ");
    EXPECT_EQ(r.First("square"), "- 17 - 22 ");
    const std::string courseFile = r.First("course file");
    EXPECT_EQ(m_server->GetAccountFile("ann@example.org(Secret9)/c1.course").body, Escaped(courseFile));
    // The server holds the dragged row as saved at the drop, and beside it the event the click on
    // the 28th made, which the pop-up saved later.
    const std::string saved = r.First("saved");
    EXPECT_NE(saved.find("trip"), std::string::npos) << saved;
    const std::string served = m_server->GetAccountFile("ann@example.org(Secret9)/calendar.events").body;
    EXPECT_NE(served.find("\"0\":[46035.0,46039.0,0.0,1439.0,\"trip\""), std::string::npos) << served;
    EXPECT_NE(served.find("\"1\":[46050.0,46050.0,"), std::string::npos) << served;
}

} // namespace month_server_tests

// The event blocks of the day and week view and the event pop-up, driven by pushed mouse and text
// events: opening on a block with the pickers' 12-hour form, the title typed and written back, the
// pickers crossing, the close by a press outside, the close box and "Delete event", a new event
// closed untouched; the drags of the body and the handles in both views with the snaps and the
// carry across midnight; and the frame read back.
//
// Sections:
//   [SECTION] Opening, editing and closing the pop-up
//   [SECTION] Drags in the week and the one-day view
//   [SECTION] "All day"
//   [SECTION] The frame read back
//   [SECTION] Permissions, bad input and layout
//   [SECTION] Against the test server
//   [SECTION] The connector, shared edges and layers
#include "DayRoom.h"
#include "InputScene.h"

#include "tools/testserver/Fields.h"

#include <cmath>
#include <filesystem>
#include <sstream>

namespace {
// The block of a title, or -4.
V BlockOf(const std::string& title) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_day_calendar_event)); w.next();)
        if (app::Text(app::M(c, v::title)) == title) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
// A point of piece 0 of a block: `fx` across its width (in pixels when above 1), `fy` down its height.
std::pair<int, int> OnPiece(const std::string& title, double fx, double fy = 0.5) {
    const V block = BlockOf(title);
    if (block == V(-4)) return {1, 1};
    V top(app::ob_days_top);
    const V piece = At(app::Of(block, v::draw_array), 0);
    const double X = app::Num(app::Of(top, v::x)) + app::Num(At(piece, 0));
    const double Y = app::Num(app::Of(top, v::y)) + app::Num(At(piece, 1)) + app::Num(app::Of(top, v::draw_y_offset));
    const double W = app::Num(At(piece, 2)), H = app::Num(app::Of(app::Of(block, v::calendar), v::event_height));
    return {int(X + (fx > 1 ? fx : W * fx)), int(Y + H * fy)};
}
V Popup() {
    return V(app::ob_calendar_event_details);
}
V Widget(const qf::Var& field) {
    return app::Of(Popup(), field);
}
// A point of the pop-up: from its right (negative) or left edge, and its bottom or top.
std::pair<int, int> OnPopup(double dx, double dy) {
    const double x = app::Num(app::Of(Popup(), v::x)), y = app::Num(app::Of(Popup(), v::y));
    const double w = app::Num(app::Of(Popup(), v::w)), h = app::Num(app::Of(Popup(), v::h));
    return {int(dx < 0 ? x + w + dx : x + dx), int(dy < 0 ? y + h + dy : y + dy)};
}
std::pair<int, int> Outside(double) {
    return {int(app::Num(qf::BuiltinGet(C(), v::room_width))) - 5,
            int(app::Num(qf::BuiltinGet(C(), v::room_height))) - 5};
}
// A click (move, press, release) at a point.
void ClickAt(std::vector<Scenario>& steps, const Point& at) {
    Frames(steps, at, {{{'m', 0}, {'d', 0}}, {{'u', 0}}});
    steps.push_back({nullptr, nullptr, nullptr, 3});
}
// A picker as "h:mm am|pm".
std::string Clock(const V& picker) {
    char text[32];
    std::snprintf(text, sizeof text, "%d:%02d %s", int(app::Num(app::Of(picker, v::hour))),
                  int(app::Num(app::Of(picker, v::minute))), app::Is(app::Of(picker, v::pm)) ? "pm" : "am");
    return text;
}
std::string Opened() {
    const V event = app::Of(Popup(), v::active_event);
    if (!app::bi::instance_exists(C(), event).truthy()) return "closed";
    return app::Text(app::Of(event, v::title)) + " " + Clock(Widget(v::start_time_id)) + " - " +
           Clock(Widget(v::end_time_id)) + (app::Is(app::Of(Widget(v::all_day_id), v::value)) ? " all day" : "") +
           (app::Is(app::Of(Widget(v::calendar_type_id), v::value)) ? " no school" : "") +
           (app::Text(app::Of(Widget(v::title_id), v::draw_rule)) == "draw_end" ? "" : " (not draw_end)");
}
// The widgets the pop-up holds that exist.
int WidgetsAlive() {
    int n = 0;
    for (const qf::Var* field :
         {&v::title_id, &v::description_id, &v::start_time_id, &v::end_time_id, &v::all_day_id, &v::calendar_type_id})
        n += app::bi::instance_exists(C(), Widget(*field)).truthy();
    return n;
}
// Rows as "title start..end startTime-endTime;" with day offsets from `base`; deleted rows as "-".
std::string Store(double base) {
    V rows = Rows();
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        if (At(row, 0) == V(-1)) {
            out += "-;";
            continue;
        }
        out += app::Text(At(row, 4)) + " " + Show(At(row, 0) - V(base)) + ".." + Show(At(row, 1) - V(base)) + " " +
               Show(At(row, 2)) + "-" + Show(At(row, 3)) + ";";
    }
    return out;
}
// Enters the view of `days` days with these rows in the store, both built-in calendars shown, on
// the one-day time line of `type` (school from 9:00 to 16:00).
Scenario EnterWith(int days, std::function<V()> rows, const char* type = "24") {
    Scenario enter = Enter(days);
    auto act = enter.act;
    enter.act = [act, rows, type] {
        SignedIn(false);
        app::SetG(v::day_display_type, type);
        app::SetG(v::school_start_time_default, 540);
        app::SetG(v::school_end_time_default, 960);
        for (const V& calendar : {G(v::neutral_id), G(v::impactful_id)}) app::SetOf(calendar, v::show, true);
        app::SetOf(V(app::ob_persistent_events), v::uninitiated, false);
        SetRows(rows());
        act();
        UseAccount("ann@x.org", "pw", false);
    };
    return enter;
}
// Monday 1 June 2026, the week view's first day.
double Monday() {
    return app::Num(Day(2026, 6, 1));
}
// The strip's point at a minute of the one-day time line, in the middle of the row of piece 0 of
// a block.
std::pair<int, int> AtMinute(const std::string& title, double minute) {
    V top(app::ob_days_top);
    const double origin = app::Text(G(v::day_display_type)) == "school" ? 540 : 0;
    // A snap's multiple is aimed at the middle of its snap, any other minute at its own middle.
    const double into = std::fmod(minute, 15) == 0 ? 7 : 0.5;
    const double x = app::Num(app::Of(top, v::x)) + (minute - origin + into) * app::Num(app::Of(top, v::minute_w));
    return {int(x), OnPiece(title, 0.5).second};
}
// A drag on the one-day time line between minutes, in frames: press, the steps, release.
void DragMinutes(std::vector<Scenario>& steps, const std::string& title, std::vector<double> minutes) {
    std::vector<std::vector<std::pair<char, double>>> frames = {{{'m', minutes[0]}, {'d', minutes[0]}}};
    for (std::size_t i = 1; i < minutes.size(); ++i) frames.push_back({{'m', minutes[i]}});
    frames.push_back({{'u', minutes.back()}});
    Frames(
        steps, [title](double m) { return AtMinute(title, m); }, frames);
    steps.push_back({nullptr, nullptr, nullptr, 3});
}
double Today() {
    return app::Num(Day(2026, 6, 3));
}
V Times(const std::string& title) {
    const V block = BlockOf(title);
    if (block == V(-4)) return V("gone");
    return V((Show(app::Of(block, v::start_time)) + "-" + Show(app::Of(block, v::end_time))).c_str());
}

class EventBlockTest : public DayViewTest {
protected:
    Result PlayAt(const char* tz, std::int64_t clock, std::vector<Scenario> steps) {
        Launch run = Run(tz);
        run.clockSeconds = clock;
        run.hook = Play(std::move(steps));
        Result r = RunPlanner(run, 300);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
};
} // namespace

// [SECTION] Opening, editing and closing the pop-up

// Opening on a click with the 12-hour form of 45, 779, 0, 1439, 720 and 1230; a typed title
// written back; crossing pickers; the three ways to close; a new event closed untouched removed
// once; the calendars uploaded only at a close.
TEST_F(EventBlockTest, PopupOpensEditsAndCloses) {
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double M = Monday();
        V n = G(v::neutral_id), i = G(v::impactful_id);
        return Array({Row(M + 2, M + 2, 45, 779, "Alpha", "", n), Row(M + 3, M + 3, 0, 1439, "Beta", "", i),
                      Row(M + 4, M + 4, 720, 1230, "Gamma", "", n), Row(M + 1, M + 1, 600, 700, "Delta", "", n)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    ClickAt(steps, [](double) { return OnPiece("Alpha", 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("alpha", Opened());
                         p.Put("widgets", std::to_string(WidgetsAlive()));
                         // Placed below the block's first piece, tied to it from below.
                         const auto [bx, by] = OnPiece("Alpha", 0.5, 1.0);
                         p.Put("below", V(app::Num(app::Of(Popup(), v::y)) >= by));
                         // Its top lies on the piece's bottom: not strictly below it, so no connector.
                         p.Put("connector", app::Of(Popup(), v::draw_connector));
                         p.Put("piece bottom", std::to_string(by));
                         p.Put("top", std::to_string(int(app::Num(app::Of(Popup(), v::y)))));
                         p.Put("queue at open", Queue());
                         (void)bx;
                     }),
                     1});
    steps.push_back({[] { StrokeDown(Type("!")); }, nullptr, nullptr, 2});
    steps.push_back({[] { StrokeUp(Type("!")); }, nullptr, nullptr, 2});
    steps.push_back({[] {
                         // The end picker set to 12:30 a.m., before the start.
                         V end = Widget(v::end_time_id);
                         app::SetOf(end, v::hour, 12);
                         app::SetOf(end, v::minute, 30);
                         app::SetOf(end, v::pm, false);
                     },
                     nullptr, Safe([](Probe& p) {
                         p.Put("typed", Store(Monday()));
                         p.Put("crossed", Opened());
                         p.Put("queue before close", Queue());
                     }),
                     3});
    // The window dragged 40 pixels down by its band: now below the piece, tied to its bottom.
    auto band = std::make_shared<std::pair<int, int>>();
    steps.push_back({[band] { *band = OnPopup(10, 3); }, nullptr, nullptr, 1});
    Frames(steps,
           [band](double dy) {
               return std::pair<int, int>{band->first, band->second + int(dy)};
           },
           {{{'m', 0}, {'d', 0}}, {{'m', 10}}, {{'m', 40}}, {{'u', 40}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("dragged top", std::to_string(int(app::Num(app::Of(Popup(), v::y)))));
                         p.Put("dragged connector", app::Of(Popup(), v::draw_connector));
                         p.Put("connector y1", app::Of(Popup(), v::draw_connector_y1));
                         p.Put("connector y2", app::Of(Popup(), v::draw_connector_y2));
                         p.Put("title at", V(app::Of(Widget(v::title_id), v::y) - app::Of(Popup(), v::y)));
                     }),
                     2});
    ClickAt(steps, Outside);
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("after press outside", Opened() + " " + std::to_string(WidgetsAlive()));
                         p.Put("rows after press outside", Store(Monday()));
                         p.Put("queue after close", Queue());
                     }),
                     1});
    ClickAt(steps, [](double) { return OnPiece("Beta", 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("beta", Opened()); }), 1});
    ClickAt(steps, [](double) { return OnPopup(-3, 3); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("after close box", Opened()); }), 1});
    ClickAt(steps, [](double) { return OnPiece("Gamma", 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("gamma", Opened()); }), 1});
    ClickAt(steps, [](double) { return OnPopup(-5, -3); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("after delete", Opened() + " " + std::to_string(WidgetsAlive()));
                         p.Put("rows after delete", Store(Monday()));
                         p.Put("gamma block", BlockOf("Gamma"));
                     }),
                     3});
    // A new event on Monday, closed before any edit.
    ClickAt(steps, [](double) { return StripPoint(0.5); });
    steps.push_back({nullptr, nullptr,
                     Safe([](Probe& p) { p.Put("new", Opened() + " " + Show(app::Of(Popup(), v::uninitiated))); }), 1});
    ClickAt(steps, Outside);
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("rows after new", Store(Monday())); }), 1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("alpha"), "Alpha 12:45 am - 12:59 pm");
    EXPECT_EQ(r.First("widgets"), "6");
    EXPECT_EQ(r.First("below"), "1");
    EXPECT_EQ(r.First("connector"), "0");
    EXPECT_EQ(r.First("top"), r.First("piece bottom"));
    const int top = std::atoi(r.First("top").c_str());
    EXPECT_EQ(r.First("dragged top"), std::to_string(top + 40));
    EXPECT_EQ(r.First("dragged connector"), "1");
    EXPECT_EQ(r.First("connector y1"), r.First("piece bottom"));
    EXPECT_EQ(r.First("connector y2"), std::to_string(top + 40));
    // The title field below the band: height_mid (26 on the box fonts' 20-pixel rows) + 5.
    EXPECT_EQ(r.First("title at"), "31");
    EXPECT_EQ(r.First("queue at open").find("calendar"), std::string::npos) << r.First("queue at open");
    // The typed character (at the caret, which an opened field keeps at its start) reached the block
    // and its row at once; the end picker before the start
    // pulled the start with it.
    EXPECT_EQ(r.First("typed"), "!Alpha 2..2 30-30;Beta 3..3 0-1439;Gamma 4..4 720-1230;Delta 1..1 600-700;");
    EXPECT_EQ(r.First("crossed"), "!Alpha 12:30 am - 12:30 am");
    EXPECT_EQ(r.First("queue before close").find("calendar"), std::string::npos) << r.First("queue before close");
    EXPECT_EQ(r.First("after press outside"), "closed 0");
    EXPECT_EQ(r.First("rows after press outside"), r.First("typed"));
    EXPECT_NE(r.First("queue after close").find("calendar"), std::string::npos) << r.First("queue after close");
    EXPECT_EQ(r.First("beta"), "Beta 12:00 am - 11:59 pm all day no school");
    EXPECT_EQ(r.First("after close box"), "closed");
    EXPECT_EQ(r.First("gamma"), "Gamma 12:00 pm - 8:30 pm");
    EXPECT_EQ(r.First("after delete"), "closed 0");
    EXPECT_EQ(r.First("rows after delete"), "!Alpha 2..2 30-30;Beta 3..3 0-1439;-;Delta 1..1 600-700;");
    EXPECT_EQ(r.First("gamma block"), "-4");
    EXPECT_EQ(r.First("new"), " 12:00 am - 11:59 pm all day 1");
    // The untouched new event is removed exactly once: its own row marked, every other row kept.
    EXPECT_EQ(r.First("rows after new"), "!Alpha 2..2 30-30;Beta 3..3 0-1439;-;Delta 1..1 600-700;-;");
}

// [SECTION] Drags in the week and the one-day view

// Drags in the week view: the body two columns right, the start handle past the end (the start
// takes the end's day and the end's time gives way), the end handle before the start. Each change
// is written to the row; the calendars are uploaded at the drop.
TEST_F(EventBlockTest, WeekViewDrags) {
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double M = Monday();
        V n = G(v::neutral_id);
        return Array({Row(M + 1, M + 1, 600, 700, "Move", "", n), Row(M + 3, M + 4, 900, 300, "Span", "", n)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    // The body of "Move" from Tuesday's middle to Thursday's.
    auto move = std::make_shared<std::pair<int, int>>();
    steps.push_back({[move] { *move = OnPiece("Move", 0.5); }, nullptr, nullptr, 1});
    // Points `columns` day columns right of the press.
    auto along = [move](double columns) {
        const double dayW = app::Num(app::Of(V(app::ob_days_top), v::day_w));
        return std::pair<int, int>{move->first + int(columns * dayW), move->second};
    };
    Frames(steps, along, {{{'m', 0}, {'d', 0}}, {{'m', 0.1}}, {{'m', 1}}, {{'m', 2}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("moving", Store(Monday()));
                         p.Put("queue while moving", Queue());
                         p.Put("dragging", V(app::Of(V(app::ob_days_top), v::dragging) == BlockOf("Move")));
                     }),
                     1});
    Frames(steps, along, {{{'u', 2}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("dropped queue", Queue());
                         p.Put("idle", app::Of(V(app::ob_days_top), v::dragging));
                     }),
                     3});
    // The start handle of "Span" (Thursday to Friday, 15:00 to 5:00) onto Saturday.
    steps.push_back({[move] { *move = OnPiece("Span", 3); }, nullptr, nullptr, 1});
    Frames(steps, [move](double to) { return to < 0 ? *move : StripPoint(to); },
           {{{'m', -1}, {'d', -1}}, {{'m', 3.3}}, {{'m', 5.5}}, {{'u', 5.5}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("start past end", Store(Monday())); }), 3});
    // Its end handle (now on Friday, one day) back onto Monday.
    steps.push_back(
        {[move] { *move = OnPiece("Span", -3 + app::Num(At(At(app::Of(BlockOf("Span"), v::draw_array), 0), 2))); },
         nullptr, nullptr, 1});
    Frames(steps, [move](double to) { return to < 0 ? *move : StripPoint(to); },
           {{{'m', -1}, {'d', -1}}, {{'m', 3.8}}, {{'m', 0.5}}, {{'u', 0.5}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("end before start", Store(Monday())); }), 3});
    Result r = PlayIn("America/New_York", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("moving"), "Move 3..3 600-700;Span 3..4 900-300;");
    EXPECT_EQ(r.First("queue while moving").find("calendar"), std::string::npos) << r.First("queue while moving");
    EXPECT_EQ(r.First("dragging"), "1");
    EXPECT_NE(r.First("dropped queue").find("calendar"), std::string::npos) << r.First("dropped queue");
    EXPECT_EQ(r.First("idle"), "-1");
    EXPECT_EQ(r.First("start past end"), "Move 3..3 600-700;Span 4..4 900-900;");
    EXPECT_EQ(r.First("end before start"), "Move 3..3 600-700;Span 4..4 900-900;");
}

// Drags on the one-day view's whole-day line: the body of an event from 0:30 to 1:30 one hour
// earlier carries its start into the day before; the end handle dragged before the start stops
// 15 minutes after it; both handles of a piece narrower than two handles move the start, which an
// event from 0 to 10 keeps at 0. On the school line the start handle at its left edge gives 9:00.
TEST_F(EventBlockTest, OneDayDrags) {
    std::vector<Scenario> steps;
    auto rows = [] {
        const double T = Today();
        V n = G(v::neutral_id);
        return Array(
            {Row(T, T, 30, 90, "Night", "", n), Row(T, T, 600, 700, "Short", "", n), Row(T, T, 0, 10, "Zero", "", n)});
    };
    steps.push_back(EnterWith(1, rows));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    DragMinutes(steps, "Night", {60, 45, 30, 0});
    DragMinutes(steps, "Short", {695, 680, 500});
    DragMinutes(steps, "Zero", {5, 30, 300});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("whole day line", Store(Today())); }), 1});
    steps.push_back(EnterWith(1, rows, "school"));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    DragMinutes(steps, "Short", {602, 590, 540});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("school line", Store(Today())); }), 1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("whole day line"), "Night -1..0 1410-30;Short 0..0 600-615;Zero 0..0 0-10;");
    EXPECT_EQ(r.First("school line"), "Night 0..0 30-90;Short 0..0 540-700;Zero 0..0 0-10;");
}

// [SECTION] "All day"

// "All day" in the pop-up, ticked and unticked by pushed clicks: ticking keeps the times for the
// untick; unticked with nothing kept, an event of today starts at the next half hour (capped at
// 23:59) and ends an hour later but not before 16:00, at 09:31, 16:20, 22:50 and 23:40; an event
// of another day runs from 10:00 to 16:00.
TEST_F(EventBlockTest, AllDayTickAndUntick) {
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double T = Today();
        V n = G(v::neutral_id);
        return Array({Row(T, T, 540, 630, "Lesson", "", n), Row(T, T, 0, 1439, "Whole", "", n),
                      Row(T + 1, T + 1, 0, 1439, "Tomorrow", "", n)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    auto box = [](double) {
        const V b = Widget(v::all_day_id);
        return std::pair<int, int>{int(app::Num(app::Of(b, v::x))) + 5,
                                   int(app::Num(app::Of(b, v::y)) + app::Num(app::Of(b, v::h)) / 2)};
    };
    auto round = [&](const std::string& title, const std::string& key, std::int64_t forward) {
        if (forward) steps.push_back({[forward] { StepClock(forward * 1000000); }, nullptr, nullptr, 1});
        ClickAt(steps, [title](double) { return OnPiece(title, 0.5); });
        ClickAt(steps, box);
        steps.push_back({nullptr, nullptr, Safe([title, key](Probe& p) { p.Put(key, Times(title)); }), 1});
        ClickAt(steps, box);
        steps.push_back({nullptr, nullptr, Safe([title, key](Probe& p) { p.Put(key + " again", Times(title)); }), 1});
        ClickAt(steps, Outside);
    };
    round("Lesson", "lesson", 0);
    round("Whole", "09:31", 0);
    round("Whole", "16:20", (16 * 60 + 20 - 9 * 60 - 31) * 60);
    round("Whole", "22:50", (22 * 60 + 50 - 16 * 60 - 20) * 60);
    round("Whole", "23:40", 50 * 60);
    round("Tomorrow", "another day", 0);
    // Wednesday 3 June 2026, 09:31 UTC.
    Result r = PlayAt("UTC", 1780479060, steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("lesson"), "0-1439");
    EXPECT_EQ(r.First("lesson again"), "540-630");
    const std::pair<const char*, const char*> kUnticked[] = {{"09:31", "600-960"},
                                                             {"16:20", "990-1050"},
                                                             {"22:50", "1380-1439"},
                                                             {"23:40", "1439-1439"},
                                                             {"another day", "600-960"}};
    for (const auto& [key, times] : kUnticked) {
        EXPECT_EQ(r.First(key), times) << key;
        // Ticked again: the whole day, the unticked times kept for the next untick.
        EXPECT_EQ(r.First(std::string(key) + " again"), "0-1439") << key;
    }
}

// [SECTION] The frame read back

// The frame read back, at points inside the shapes: a block in its calendar's colour, highlighted
// under the pointer, a past one faded, its grips grey, a read-only one without grips, a tip where
// the event began before the view; the pop-up's band in the calendar colour, its frame in the
// accent colour, the red close box under the pointer and "Delete event" in red, drawn above the
// view.
TEST_F(EventBlockTest, FramePixels) {
    const std::string folder = m_saveArea;
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double M = Monday();
        V n = G(v::neutral_id), feed = NewCalendar("feed", "Feed");
        app::SetOf(feed, v::google, true);
        app::SetOf(feed, v::show, true);
        app::SetOf(feed, v::color, 0x40A040);
        return Array({Row(M + 2, M + 2, 600, 700, "Pix", "", n), Row(M, M, 600, 700, "Past", "", n),
                      Row(M + 4, M + 4, 600, 700, "Feed", "", feed), Row(M - 2, M + 3, 600, 700, "Tip", "", n)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    // A pixel of piece 0 of a block, as "RRGGBB".
    auto pixel = [](const std::string& title, double fx, double fy) {
        qf::Ctx c = C();
        const auto [x, y] = OnPiece(title, fx, fy);
        return Hex(PixelOf(c, FrameSurface(c), x, y));
    };
    auto colour = [](const V& value) { return Hex(value.i32()); };
    Frames(steps, [](double) { return Outside(0); }, {{{'m', 0}}});
    steps.push_back({nullptr, nullptr, Safe([=](Probe& p) {
                         qf::Ctx c = C();
                         const V C0 = app::Of(G(v::neutral_id), v::color);
                         p.Put("pix", pixel("Pix", 0.75, 0.5) + " " + colour(C0));
                         p.Put("past", pixel("Past", 0.75, 0.5) + " " +
                                           colour(app::bi::merge_colour(c, C0, G(v::primary), 0.3)));
                         p.Put("grip", pixel("Pix", 4, 0.5));
                         p.Put("feed grip", pixel("Feed", 4, 0.5) + " " + colour(V(0x40A040)));
                         // The left tip's point at the piece's middle height, its corner empty.
                         p.Put("tip", pixel("Tip", 1.5, 0.5) + " " + colour(C0));
                         p.Put("tip corner", V(pixel("Tip", 1.5, 0.05) != colour(C0)));
                     }),
                     2});
    Frames(steps, [](double) { return OnPiece("Pix", 0.75); }, {{{'m', 0}}});
    steps.push_back({nullptr, nullptr, Safe([=](Probe& p) {
                         const V C0 = app::Of(G(v::neutral_id), v::color);
                         p.Put("hover", pixel("Pix", 0.75, 0.5) + " " +
                                            colour(qf::CallScript(C(), &qfl_Script_sc_color_selected, C0)));
                     }),
                     3});
    ClickAt(steps, [](double) { return OnPiece("Pix", 0.75); });
    Frames(steps, [](double) { return OnPopup(-3, 3); }, {{{'m', 0}}});
    steps.push_back({nullptr, nullptr, Safe([=](Probe& p) {
                         qf::Ctx c = C();
                         const V frame = FrameSurface(c);
                         const int mid = int(app::Num(G(v::height_mid)));
                         const int ehm = int(app::Num(G(v::event_height_max)));
                         auto at = [&](double dx, double dy) {
                             const auto [x, y] = OnPopup(dx, dy);
                             return Hex(PixelOf(c, frame, x, y));
                         };
                         p.Put("band", at(-mid - 20, 3) + " " + colour(app::Of(G(v::neutral_id), v::color)));
                         // The one-pixel frame's left line lights one of the columns around x.
                         bool framed = false;
                         for (int dx : {-1, 0, 1})
                             framed = framed || Near(PixelOf(c, frame, OnPopup(0, mid + 40).first + dx,
                                                             OnPopup(0, mid + 40).second),
                                                     G(v::accent).i32() & 0xFFFFFF, 8);
                         p.Put("frame", V(framed));
                         p.Put("background", at(2, -2) + " " + colour(G(v::primary)));
                         p.Put("close box", at(-mid + 2, mid / 2));
                         // "Delete event" ends 5 pixels inside the right edge: its last glyph.
                         p.Put("delete", at(-8, -ehm + 10));
                         surfaceSave(c, frame, "popup.png");
                     }),
                     1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    auto same = [&](const char* key) {
        const std::string v = r.First(key);
        const std::size_t space = v.find(' ');
        ASSERT_NE(space, std::string::npos) << key << ": " << v;
        EXPECT_EQ(v.substr(0, space), v.substr(space + 1)) << key;
    };
    for (const char* key : {"pix", "past", "feed grip", "tip", "hover", "band", "background"}) same(key);
    EXPECT_EQ(r.First("frame"), "1");
    EXPECT_EQ(r.First("grip"), "808080");
    EXPECT_EQ(r.First("tip corner"), "1");
    EXPECT_EQ(r.First("close box"), "0000C8");
    EXPECT_EQ(r.First("delete"), "0000FF");
    // The frame kept for a look when QF_TEST_FRAMES names a folder.
    if (const char* keep = std::getenv("QF_TEST_FRAMES"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.path().filename() == "popup.png")
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/popup.png",
                                           std::filesystem::copy_options::overwrite_existing);
}

namespace {
V NoSchoolBox() {
    return Widget(v::calendar_type_id);
}
std::pair<int, int> BoxCentre(const V& box) {
    return {int(app::Num(app::Of(box, v::x))) + 5,
            int(app::Num(app::Of(box, v::y)) + app::Num(app::Of(box, v::h)) / 2)};
}
std::string CalendarOf(const V& block) {
    if (!app::bi::instance_exists(C(), block).truthy()) return "gone";
    const V calendar = app::Of(block, v::calendar);
    return calendar == G(v::neutral_id) ? "neutral" : calendar == G(v::impactful_id) ? "impactful" : "other";
}
// An account as the permission rows name it.
void Account(bool student, bool p5, bool p6, bool teacherView) {
    UseAccount("ann@x.org", "pw", student);
    app::SetG(v::permissions, Array({false, false, false, false, false, p5, p6, false, false, false}));
    app::SetG(v::loaded_student_from_teacher, teacherView);
}
} // namespace

// [SECTION] Permissions, bad input and layout

// The "No School" box moves the event between the two built-in calendars for a teacher, a student
// with both permissions and a teacher viewing a student, and is undone for a student without them;
// such a student's click on "Delete event" does nothing. "Import event" on a subscribed event copies
// it into the neutral calendar and goes on editing the copy.
TEST_F(EventBlockTest, NoSchoolDeleteAndImportPermissions) {
    struct Case {
        const char* name;
        bool student, p5, p6, teacherView;
    };
    static const Case kCases[] = {{"teacher", false, false, false, false},
                                  {"student with 5 and 6", true, true, true, false},
                                  {"student with 5", true, true, false, false},
                                  {"student without", true, false, false, false},
                                  {"teacher viewing", true, false, false, true}};
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double M = Monday();
        V feed = NewCalendar("feed", "Feed");
        app::SetOf(feed, v::google, true);
        app::SetOf(feed, v::show, true);
        return Array({Row(M + 2, M + 2, 600, 700, "Switch", "", G(v::neutral_id)),
                      Row(M + 3, M + 3, 540, 600, "Feed", "text", feed)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    for (const Case& k : kCases) {
        steps.push_back({[k] { Account(k.student, k.p5, k.p6, k.teacherView); }, nullptr,
                         Safe([k](Probe& p) { p.Put(std::string(k.name) + " before", CalendarOf(BlockOf("Switch"))); }),
                         1});
        ClickAt(steps, [](double) { return OnPiece("Switch", 0.5); });
        ClickAt(steps, [](double) { return BoxCentre(NoSchoolBox()); });
        steps.push_back({nullptr, nullptr, Safe([k](Probe& p) {
                             const V event = app::Of(Popup(), v::active_event);
                             p.Put(k.name, CalendarOf(event) + " " + Show(app::Of(NoSchoolBox(), v::value)));
                         }),
                         1});
        ClickAt(steps, Outside);
    }
    // A student without permission 6: "Delete event" on the neutral event does nothing.
    steps.push_back({[] { Account(true, false, false, false); }, nullptr, nullptr, 1});
    steps.push_back({[] { app::SetOf(BlockOf("Switch"), v::calendar, G(v::neutral_id)); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnPiece("Switch", 0.5); });
    ClickAt(steps, [](double) { return OnPopup(-5, -3); });
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) { p.Put("refused delete", Opened() + " " + Store(Monday())); }), 1});
    ClickAt(steps, Outside);
    // A teacher imports the subscribed event.
    steps.push_back({[] { Account(false, false, false, false); }, nullptr, nullptr, 1});
    auto old = std::make_shared<V>(-4);
    steps.push_back({[old] { *old = BlockOf("Feed"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnPiece("Feed", 0.5); });
    steps.push_back({nullptr, nullptr,
                     Safe([](Probe& p) { p.Put("feed readonly", app::Of(Widget(v::title_id), v::readonly)); }), 1});
    ClickAt(steps, [](double) { return OnPopup(-5, -3); });
    steps.push_back({nullptr, nullptr, Safe([old](Probe& p) {
                         const V event = app::Of(Popup(), v::active_event);
                         p.Put("import", CalendarOf(event) + " " + Show(V(event == *old)) + " " +
                                             Show(app::Of(event, v::readonly)) + " " +
                                             Show(app::Of(Widget(v::title_id), v::readonly)));
                         p.Put("rows after import", Store(Monday()));
                         p.Put("copy description", app::Of(event, v::description));
                     }),
                     1});
    ClickAt(steps, Outside);
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("teacher"), "impactful 1");
    EXPECT_EQ(r.First("student with 5 and 6"), "neutral 0");
    // Refused: the tick undone, the event where it was.
    EXPECT_EQ(r.First("student with 5"), "neutral 0");
    EXPECT_EQ(r.First("student without"), "neutral 0");
    EXPECT_EQ(r.First("teacher viewing"), "impactful 1");
    EXPECT_EQ(r.First("refused delete"), "Switch 10:00 am - 11:40 am Switch 2..2 600-700;Feed 3..3 540-600;");
    EXPECT_EQ(r.First("feed readonly"), "1");
    EXPECT_EQ(r.First("import"), "neutral 0 0 0");
    EXPECT_EQ(r.First("rows after import"), "Switch 2..2 600-700;Feed 3..3 540-600;Feed 3..3 540-600;");
    EXPECT_EQ(r.First("copy description"), "text");
}

// Bad input: the block destroyed while its pop-up is open closes the pop-up and leaves the row
// as last written; stored times outside the day are brought into it once on opening; a title of
// 10,000 characters and 10,000 pushed mouse events in one frame are taken in their stride.
TEST_F(EventBlockTest, BadInputGivesANeutralResult) {
    std::vector<Scenario> steps;
    steps.push_back(EnterWith(7, [] {
        const double M = Monday();
        V n = G(v::neutral_id);
        return Array({Row(M + 2, M + 2, 600, 700, "Gone", "", n), Row(M + 3, M + 3, 2000, -5, "Odd", "", n),
                      Row(M + 4, M + 4, 600, 700, std::string(10000, 'x').c_str(), "", n)});
    }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    ClickAt(steps, [](double) { return OnPiece("Gone", 0.5); });
    steps.push_back({[] { app::bi::instance_destroy(C(), BlockOf("Gone")); }, nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("gone", Opened() + " " + std::to_string(WidgetsAlive()) + " " + Store(Monday()));
                     }),
                     1});
    ClickAt(steps, [](double) { return OnPiece("Odd", 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("odd", Opened() + " " + app::Text(Times("Odd")));
                         V row = At(Rows(), 1);
                         p.Put("odd row", Show(At(row, 2)) + " " + Show(At(row, 3)));
                     }),
                     1});
    steps.push_back({[] {
                         for (int i = 0; i < 10000; ++i) PushMouse(SDL_MOUSEMOTION, 300 + i % 400, 200 + i % 300);
                     },
                     nullptr, nullptr, 3});
    ClickAt(steps, Outside);
    ClickAt(steps, [](double) { return OnPiece(std::string(10000, 'x'), 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("long", std::to_string(WidgetsAlive()) + " " +
                                           std::to_string(app::Text(At(At(Rows(), 2), 4)).size()));
                     }),
                     1});
    ClickAt(steps, Outside);
    Result r = PlayIn("UTC", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("gone"),
              "closed 0 Gone 2..2 600-700;Odd 3..3 2000--5;" + std::string(10000, 'x') + " 4..4 600-700;");
    EXPECT_EQ(r.First("odd"), "Odd 11:59 pm - 12:00 am 1439-0");
    EXPECT_EQ(r.First("odd row"), "1439 0");
    EXPECT_EQ(r.First("long"), "6 10000");
}

// [SECTION] Against the test server

// End to end from the sign-in: a new event made by a click on the strip, its title typed into the
// pop-up, then a press outside: "calendar.events" reaches the server once, at the close, with the
// title.
TEST_F(EventBlockTest, TitleEditUploadsOnceAtTheClose) {
    constexpr const char* kEmail = "dana@example.org";
    constexpr const char* kPassword = "Secret9";
    ServerAccount(kEmail, kPassword);
    std::vector<Scenario> steps;
    steps.push_back({[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr});
    steps.push_back(
        {[] {
             app::SetG(v::permissions, Array({false, false, false, false, false, true, true, false, false, false}));
             app::SetOf(V(app::ob_persistent), v::days, 7);
             app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
             app::bi::room_goto(C(), app::RoomDays);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days); }, nullptr});
    steps.push_back({nullptr, [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; }, nullptr,
                     kCeilingSteps, "the upload queue to drain"});
    steps.push_back({nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the uploads to be answered"});
    steps.push_back({[] { Cue("mark"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return StripPoint(2.5); });
    steps.push_back({[] { StrokeDown(Type("Quiz")); }, nullptr, nullptr, 2});
    steps.push_back({[] { StrokeUp(Type("Quiz")); }, nullptr, [](Probe& p) { p.Put("queue while open", Queue()); }, 2});
    ClickAt(steps, Outside);
    steps.push_back({nullptr, [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
                     [](Probe& p) { p.Put("rows", Store(Monday())); }, kCeilingSteps, "the upload queue to drain"});
    steps.push_back({nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the upload to be answered"});
    std::size_t before = 0;
    Launch run = NewRun();
    run.env["TZ"] = "Europe/Berlin";
    run.clockSeconds = kNow;
    run.dataFile = TestDataFile(BoxFonts());
    run.cues["mark"] = [&] { before = LogCount("upload dana@example.org"); };
    run.hook = Play(steps);
    Result r = RunPlanner(run, 240);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("queue while open").find("calendar"), std::string::npos) << r.First("queue while open");
    EXPECT_EQ(r.First("rows"), "Quiz 2..2 0-1439;");
    std::string log;
    for (const std::string& line : Log()) log += line + "\n";
    EXPECT_EQ(LogCount("upload dana@example.org") - before, 1u) << log;
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "calendar.events");
    ASSERT_TRUE(stored.has_value());
    EXPECT_NE(testserver::Unescape(*stored).find("Quiz"), std::string::npos) << *stored;
}

// The layout with the start picker's clock face opened by a click: the window grows by the
// picker's height and gap, and the description and "No School" move down by as much; closing the
// face gives the first layout back. In a view narrower than the window, the window's left edge
// stands at the view's right edge less its width.
TEST_F(EventBlockTest, LayoutWithAPickerOpenAndANarrowView) {
    std::vector<Scenario> steps;
    steps.push_back(
        EnterWith(7, [] { return Array({Row(Monday() + 2, Monday() + 2, 600, 700, "Pick", "", G(v::neutral_id))}); }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    ClickAt(steps, [](double) { return OnPiece("Pick", 0.5); });
    auto layout = [](const std::string& key) {
        return Safe([key](Probe& p) {
            const V y = app::Of(Popup(), v::y);
            p.Put(key, Show(app::Of(Popup(), v::h)) + " " + Show(app::Of(Widget(v::description_id), v::y) - y) + " " +
                           Show(app::Of(Widget(v::calendar_type_id), v::y) - y));
            const V start = Widget(v::start_time_id);
            p.Put(key + " clock", Show(app::Of(start, v::h) + app::Of(start, v::h_gap)));
        });
    };
    steps.push_back({nullptr, nullptr, layout("closed face"), 1});
    auto pickerBox = [](double) {
        const V start = Widget(v::start_time_id);
        return std::pair<int, int>{int(app::Num(app::Of(start, v::x))) + 3, int(app::Num(app::Of(start, v::y))) + 3};
    };
    ClickAt(steps, pickerBox);
    steps.push_back({nullptr, nullptr, layout("open face"), 1});
    ClickAt(steps, pickerBox);
    steps.push_back({nullptr, nullptr, layout("closed again"), 1});
    ClickAt(steps, Outside);
    // The strip made narrower than the window, then the block opened again.
    steps.push_back({[] { app::SetOf(V(app::ob_days_top), v::w, 100); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnPiece("Pick", 0.5); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         V top(app::ob_days_top);
                         p.Put("narrow", V(app::Of(Popup(), v::x) ==
                                           app::Of(top, v::x) + app::Of(top, v::w) - app::Of(Popup(), v::w)));
                     }),
                     1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    const double clock = std::stod(r.First("closed face clock"));
    std::istringstream closed(r.First("closed face")), open(r.First("open face"));
    double h0, d0, k0, h1, d1, k1;
    closed >> h0 >> d0 >> k0;
    open >> h1 >> d1 >> k1;
    EXPECT_GT(clock, 0);
    EXPECT_EQ(h1, h0 + clock) << r.First("open face");
    EXPECT_EQ(d1, d0 + clock);
    EXPECT_EQ(k1, k0 + clock);
    EXPECT_EQ(r.First("closed again"), r.First("closed face"));
    EXPECT_EQ(r.First("narrow"), "1");
}

// End to end: a kept event dragged one day in the week view is uploaded once, at the drop, not
// while it moves; then deleted from its pop-up, it is gone from the uploaded file while the other
// event stays.
TEST_F(EventBlockTest, DragAndDeleteReachTheServer) {
    constexpr const char* kEmail = "dana@example.org";
    constexpr const char* kPassword = "Secret9";
    ServerAccount(kEmail, kPassword);
    auto drained = [](std::vector<Scenario>& steps) {
        steps.push_back({nullptr, [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
                         nullptr, kCeilingSteps, "the upload queue to drain"});
        steps.push_back(
            {nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the uploads to be answered"});
    };
    std::vector<Scenario> steps;
    steps.push_back({[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr});
    steps.push_back({[] {
                         UseAccount(kEmail, kPassword, false);
                         const double M = Monday();
                         SetRows(Array({Row(M + 1, M + 1, 600, 700, "Moved", "", G(v::neutral_id)),
                                        Row(M + 4, M + 4, 600, 700, "Stays", "", G(v::neutral_id))}));
                         app::SetOf(G(v::neutral_id), v::show, true);
                         app::SetOf(V(app::ob_persistent), v::days, 7);
                         app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days); },
                     nullptr});
    drained(steps);
    steps.push_back({[] { Cue("before drag"); }, nullptr, nullptr, 1});
    auto from = std::make_shared<std::pair<int, int>>();
    steps.push_back({[from] { *from = OnPiece("Moved", 0.5); }, nullptr, nullptr, 1});
    auto along = [from](double columns) {
        return std::pair<int, int>{from->first + int(columns * app::Num(app::Of(V(app::ob_days_top), v::day_w))),
                                   from->second};
    };
    Frames(steps, along, {{{'m', 0}, {'d', 0}}, {{'m', 0.1}}, {{'m', 1}}});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("queue while dragging", Queue()); }, 2});
    Frames(steps, along, {{{'u', 1}}});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("after drop", Store(Monday())); }, 2});
    drained(steps);
    steps.push_back({[] { Cue("before delete"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnPiece("Moved", 0.5); });
    ClickAt(steps, [](double) { return OnPopup(-5, -3); });
    drained(steps);
    std::size_t beforeDrag = 0, beforeDelete = 0;
    Launch run = NewRun();
    run.env["TZ"] = "Europe/Berlin";
    run.clockSeconds = kNow;
    run.dataFile = TestDataFile(BoxFonts());
    const std::string upload = std::string("upload ") + kEmail;
    run.cues["before drag"] = [&] { beforeDrag = LogCount(upload); };
    run.cues["before delete"] = [&] { beforeDelete = LogCount(upload); };
    run.hook = Play(steps);
    Result r = RunPlanner(run, 240);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("queue while dragging").find("calendar"), std::string::npos) << r.First("queue while dragging");
    EXPECT_EQ(r.First("after drop"), "Moved 2..2 600-700;Stays 4..4 600-700;");
    EXPECT_EQ(beforeDelete - beforeDrag, 1u);
    EXPECT_EQ(LogCount(upload) - beforeDelete, 1u);
    std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "calendar.events");
    ASSERT_TRUE(stored.has_value());
    const std::string text = testserver::Unescape(*stored);
    EXPECT_EQ(text.find("Moved"), std::string::npos) << text;
    EXPECT_NE(text.find("Stays"), std::string::npos) << text;
}

// [SECTION] The connector, shared edges and layers

namespace {
// A room rectangle.
struct Box {
    double x, y, w, h;
};
// Piece `k` of a month bar (a grid bar, or `copy` for its copy in the day window) in room
// coordinates, as the bar draws it: a grid bar from the grid's origin above its header, a copy
// where it stands in the room, moved by the window's scroll.
Box MonthPiece(const std::string& title, bool copy, int k = 0) {
    qf::Ctx c = C();
    const V month(app::ob_month), window(app::ob_month_day_window);
    for (qf::With w(c, V(app::ob_month_calendar_event)); w.next();) {
        if (app::Text(app::M(c, v::title)) != title) continue;
        if ((qf::BuiltinGet(c, v::object_index) == V(app::ob_month_calendar_event_day_window)) != copy) continue;
        const V p = At(app::M(c, v::draw_array), k);
        const double h = app::Num(app::Of(app::M(c, v::calendar), v::event_height));
        if (copy)
            return {app::Num(At(p, 0)),
                    app::Num(At(p, 1)) + app::Num(app::Of(window, v::y)) - app::Num(app::Of(window, v::y_start)),
                    app::Num(At(p, 2)), h};
        return {app::Num(app::Of(month, v::x) + At(p, 0)),
                app::Num(app::Of(month, v::y) - app::Of(month, v::header_h) + At(p, 1)), app::Num(At(p, 2)), h};
    }
    return {-1000, -1000, 0, 0};
}
Box PopupBox() {
    const V p = Popup();
    return {app::Num(app::Of(p, v::x)), app::Num(app::Of(p, v::y)), app::Num(app::Of(p, v::w)),
            app::Num(app::Of(p, v::h))};
}
// The connector as the pop-up holds it: "none", or its side and its two ends.
std::string Connector() {
    const V p = Popup();
    if (!app::Is(app::Of(p, v::draw_connector))) return "none";
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", app::Num(app::Of(p, v::draw_connector_x1)),
                  app::Num(app::Of(p, v::draw_connector_y1)), app::Num(app::Of(p, v::draw_connector_x2)),
                  app::Num(app::Of(p, v::draw_connector_y2)));
    return text;
}
// The connector the rules give between a piece and the window: from the side of the piece that
// faces the window, strictly outside it, to the middle of the window's facing side.
std::pair<std::string, std::string> Expected(const Box& piece, const Box& window) {
    const double left = piece.x, right = piece.x + piece.w, centre = piece.x + piece.w / 2;
    const double top = piece.y, bottom = piece.y + piece.h, middle = piece.y + piece.h / 2;
    const Box& b = window;
    double x1, y1, x2, y2;
    std::string side;
    if (b.y > bottom)
        side = "below", x1 = centre, y1 = bottom, x2 = b.x + b.w / 2, y2 = b.y;
    else if (b.y + b.h < top)
        side = "above", x1 = centre, y1 = top, x2 = b.x + b.w / 2, y2 = b.y + b.h;
    else if (b.x > right)
        side = "right", x1 = right, y1 = middle, x2 = b.x, y2 = b.y + b.h / 2;
    else if (b.x + b.w < left)
        side = "left", x1 = left, y1 = middle, x2 = b.x + b.w, y2 = b.y + b.h / 2;
    else
        return {"overlap", "none"};
    char text[96];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", x1, y1, x2, y2);
    return {side, text};
}
// Drags the pop-up by its band so that its top-left corner goes to `to()` (computed when the drag
// starts).
void DragPopupTo(std::vector<Scenario>& steps, std::function<std::pair<double, double>()> to) {
    auto grab = std::make_shared<std::pair<int, int>>();
    auto target = std::make_shared<std::pair<double, double>>();
    steps.push_back({[grab, target, to] {
                         *grab = OnPopup(10, 3);
                         *target = to();
                     },
                     nullptr, nullptr, 1});
    Frames(steps,
           [grab, target](double f) {
               if (f == 0) return *grab;
               return std::pair<int, int>{int(std::lround(target->first + 10)), int(std::lround(target->second + 3))};
           },
           {{{'m', 0}, {'d', 0}}, {{'m', 0.5}}, {{'m', 1}}, {{'u', 1}}});
    steps.push_back({nullptr, nullptr, nullptr, 2});
}
// Enters the month room on today's month with these rows, as a student who may change nothing
// (so that no click makes an event).
Scenario EnterMonth(std::function<V()> rows) {
    return {[rows] {
                SignedIn(true);
                for (const V& calendar : {G(v::neutral_id), G(v::impactful_id)}) app::SetOf(calendar, v::show, true);
                app::SetOf(V(app::ob_persistent_events), v::uninitiated, false);
                SetRows(rows());
                app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                app::bi::room_goto(C(), app::RoomMonth);
            },
            [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && app::Exists(C(), app::ob_month); }, nullptr};
}
// The first day of the month grid that shows June 2026: Sunday 31 May.
double GridStart() {
    return app::Num(Day(2026, 5, 31));
}
} // namespace

// The connector between a month bar and its pop-up, dragged by its band to each side of the bar
// and over it, checked against the rules and drawn in the accent colour halfway along; then the
// copy of a bar in a day window that was dragged down: the connector leaves the copy where it
// stands, not the grid's origin below it.
TEST_F(EventBlockTest, TheConnectorOnFourSidesAndFromADayWindow) {
    std::vector<Scenario> steps;
    steps.push_back(EnterMonth([] {
        const double S = GridStart();
        V n = G(v::neutral_id);
        V rows = Array({Row(S, S, 0, 1439, "First", "", n), Row(S + 41, S + 41, 0, 1439, "Last", "", n)});
        for (int i = 0; i < 8; ++i)
            qf::SetIndex(rows, 2 + i, Row(S + 10, S + 10, 0, 1439, ("busy " + std::to_string(i)).c_str(), "", n));
        return rows;
    }));
    steps.push_back({nullptr, nullptr, nullptr, 4});
    auto centreOf = [](const Box& b) { return std::pair<int, int>{int(b.x + b.w / 2), int(b.y + b.h / 2)}; };
    struct Case {
        const char* side;
        const char* bar;
        // The window's wanted corner from the piece and the window's size.
        std::function<std::pair<double, double>(const Box&, const Box&)> to;
    };
    const std::vector<Case> cases = {
        {"below", "First",
         [](const Box& p, const Box&) {
             return std::pair{p.x, p.y + p.h + 40};
         }},
        {"right", "First",
         [](const Box& p, const Box&) {
             return std::pair{p.x + p.w + 30, p.y - 10};
         }},
        {"above", "Last",
         [](const Box& p, const Box& b) {
             return std::pair{p.x - 200, p.y - b.h - 30};
         }},
        {"left", "Last",
         [](const Box& p, const Box& b) {
             return std::pair{p.x - b.w - 30, p.y - 10};
         }},
        {"overlap", "First",
         [](const Box& p, const Box&) {
             return std::pair{p.x, p.y};
         }},
    };
    for (const Case& k : cases) {
        const std::string bar = k.bar, side = k.side;
        ClickAt(steps, [bar, centreOf](double) { return centreOf(MonthPiece(bar, false)); });
        auto to = k.to;
        DragPopupTo(steps, [bar, to] { return to(MonthPiece(bar, false), PopupBox()); });
        steps.push_back({nullptr, nullptr, Safe([bar, side](Probe& p) {
                             const auto [want, line] = Expected(MonthPiece(bar, false), PopupBox());
                             p.Put(side, want + " " + Connector());
                             p.Put(side + " expected", want + " " + line);
                             const V popup = Popup();
                             if (app::Is(app::Of(popup, v::draw_connector))) {
                                 qf::Ctx c = C();
                                 const int x = int(std::lround((app::Num(app::Of(popup, v::draw_connector_x1)) +
                                                                app::Num(app::Of(popup, v::draw_connector_x2))) /
                                                               2));
                                 const int y = int(std::lround((app::Num(app::Of(popup, v::draw_connector_y1)) +
                                                                app::Num(app::Of(popup, v::draw_connector_y2))) /
                                                               2));
                                 p.Put(side + " drawn",
                                       V(Near(PixelOf(c, FrameSurface(c), x, y), G(v::accent).i32() & 0xFFFFFF, 8)));
                             }
                         }),
                         1});
        ClickAt(steps, [](double) { return OnPopup(-3, 3); });
    }
    // The day window of the crowded day 10, opened from its label and dragged down by its band.
    ClickAt(steps, [](double) {
        const V month(app::ob_month);
        const double C7 = app::Num(app::Of(month, v::w)) / 7, R = app::Num(app::Of(month, v::h)) / 6;
        const double E = app::Num(G(v::event_height_max));
        return std::pair<int, int>{int(app::Num(app::Of(month, v::x)) + C7 * 3 + C7 / 2),
                                   int(app::Num(app::Of(month, v::y)) + R + E / 2)};
    });
    auto band = std::make_shared<std::pair<int, int>>();
    steps.push_back(
        {[band] {
             const V window(app::ob_month_day_window);
             *band = {int(app::Num(app::Of(window, v::x))) + 10,
                      int(app::Num(app::Of(window, v::y)) + app::Num(G(v::height_mid)) / 2)};
         },
         nullptr, Safe([](Probe& p) { p.Put("window", Show(app::Of(V(app::ob_month_day_window), v::visible))); }), 1});
    Frames(steps,
           [band](double dy) {
               return std::pair<int, int>{band->first, band->second + int(dy)};
           },
           {{{'m', 0}, {'d', 0}}, {{'m', 5}}, {{'m', 12}}, {{'u', 12}}});
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) {
             const V window(app::ob_month_day_window);
             p.Put("window moved",
                   std::to_string(int(std::lround(app::Num(app::Of(window, v::y) - app::Of(window, v::y_start))))));
         }),
         2});
    ClickAt(steps, [centreOf](double) { return centreOf(MonthPiece("busy 0", true)); });
    DragPopupTo(steps, [] {
        const Box p = MonthPiece("busy 0", true);
        return std::pair{p.x, p.y + p.h + 30};
    });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         const auto [want, line] = Expected(MonthPiece("busy 0", true), PopupBox());
                         p.Put("copy", want + " " + Connector());
                         p.Put("copy expected", "below " + line);
                         p.Put("copy open", Show(app::Of(V(app::ob_month_day_window), v::visible)));
                     }),
                     1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.side);
        EXPECT_EQ(r.First(std::string(k.side) + " expected").substr(0, std::strlen(k.side)), k.side);
        EXPECT_EQ(r.First(k.side), r.First(std::string(k.side) + " expected"));
        if (std::string(k.side) != "overlap") {
            EXPECT_EQ(r.First(std::string(k.side) + " drawn"), "1");
        }
    }
    EXPECT_EQ(r.First("window"), "1");
    EXPECT_EQ(r.First("window moved"), "12");
    EXPECT_EQ(r.First("copy open"), "1");
    EXPECT_EQ(r.First("copy"), r.First("copy expected"));
}

namespace {
// Instances of the pop-up's widget kinds in the room.
int WidgetKinds() {
    qf::Ctx c = C();
    int n = 0;
    for (int object : {app::ob_text_line, app::ob_text_multiline, app::ob_time_picker, app::ob_checkbox})
        for (qf::With w(c, V(object)); w.next();) ++n;
    return n;
}
} // namespace

// A release on a point that two pieces of a block share opens the pop-up once, on the first of
// them, and its close leaves no widget behind; a notice made while the pop-up is open is drawn
// above it.
TEST_F(EventBlockTest, ASharedEdgeOpensOnceAndANoticeCoversThePopup) {
    std::vector<Scenario> steps;
    steps.push_back(
        EnterWith(7, [] { return Array({Row(Monday() + 2, Monday() + 2, 600, 700, "Split", "", G(v::neutral_id))}); }));
    steps.push_back({nullptr, nullptr, nullptr, 3});
    auto edge = std::make_shared<std::pair<int, int>>();
    auto before = std::make_shared<int>(0);
    steps.push_back({[edge, before] {
                         // Two pieces side by side that overlap by one pixel.
                         const V block = BlockOf("Split");
                         const V p = At(app::Of(block, v::draw_array), 0);
                         auto piece = [&](double dx, bool first) {
                             return Array({At(p, 0) + V(dx), At(p, 1), 61, !first, first, At(p, 5), 0, 0});
                         };
                         V end = Array({-1});
                         app::SetOf(block, v::draw_array, Array({piece(0, true), piece(60, false), end}));
                         const V top(app::ob_days_top);
                         const double y = app::Num(app::Of(top, v::y)) + app::Num(At(p, 1)) +
                                          app::Num(app::Of(top, v::draw_y_offset)) +
                                          app::Num(app::Of(G(v::neutral_id), v::event_height)) / 2;
                         *edge = {int(std::lround(app::Num(app::Of(top, v::x)) + app::Num(At(p, 0)) + 60.5)), int(y)};
                         *before = WidgetKinds();
                     },
                     nullptr, nullptr, 1});
    ClickAt(steps, [edge](double) { return *edge; });
    steps.push_back({nullptr, nullptr, Safe([before](Probe& p) {
                         p.Put("shared", Opened() + " piece " + Show(app::Of(Popup(), v::draw_array)) + " widgets " +
                                             std::to_string(WidgetKinds() - *before));
                     }),
                     1});
    // A notice over the open pop-up.
    steps.push_back({[] {
                         const V notice = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_statement);
                         app::SetOf(notice, v::color, 0x123456);
                         app::SetOf(notice, v::title, "");
                     },
                     nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         qf::Ctx c = C();
                         const V notice(app::ob_window_statement);
                         const double nx = app::Num(app::Of(notice, v::x)), ny = app::Num(app::Of(notice, v::y));
                         const double nw = app::Num(app::Of(notice, v::w)), hm = app::Num(G(v::height_mid));
                         const Box b = PopupBox();
                         // A point of the notice's header band inside the pop-up.
                         const double x0 = std::max(nx + 5, b.x + 5), x1 = std::min(nx + nw - hm - 5, b.x + b.w - 5);
                         const double y = ny + hm / 2;
                         const bool inside = x1 > x0 && y > b.y + 2 && y < b.y + b.h - 2;
                         p.Put("overlap", V(inside));
                         p.Put("notice above", Hex(PixelOf(c, FrameSurface(c), int((x0 + x1) / 2), int(y))));
                         app::bi::instance_destroy(c, app::ob_window_statement);
                     }),
                     2});
    ClickAt(steps, Outside);
    steps.push_back({nullptr, nullptr, Safe([before](Probe& p) {
                         p.Put("closed", Opened() + " widgets " + std::to_string(WidgetKinds() - *before));
                     }),
                     1});
    Result r = PlayIn("Europe/Berlin", steps);
    ASSERT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("shared"), "Split 10:00 am - 11:40 am piece 0 widgets 6");
    EXPECT_EQ(r.First("overlap"), "1");
    EXPECT_EQ(r.First("notice above"), "123456");
    EXPECT_EQ(r.First("closed"), "closed widgets 0");
}

namespace {
// The text of the map under `key` in the saved calendars' JSON, braces included; "" when absent.
std::string MapOf(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\"");
    if (at == std::string::npos) return "";
    const std::size_t open = json.find('{', at);
    if (open == std::string::npos) return "";
    int depth = 0;
    for (std::size_t i = open; i < json.size(); ++i) {
        depth += json[i] == '{' ? 1 : json[i] == '}' ? -1 : 0;
        if (depth == 0) return json.substr(open, i - open + 1);
    }
    return "";
}
} // namespace

// End to end from the sign-in: a new event closed untouched leaves no row in the uploaded
// "calendar.events"; "Import event" on a subscribed event then puts a copy among the neutral
// events (the calendar an unticked "No School" names), uploaded at the close.
TEST_F(EventBlockTest, UntouchedAndImportedEventsReachTheServer) {
    constexpr const char* kEmail = "dana@example.org";
    constexpr const char* kPassword = "Secret9";
    ServerAccount(kEmail, kPassword);
    auto drained = [](std::vector<Scenario>& steps) {
        steps.push_back({nullptr, [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0; },
                         nullptr, kCeilingSteps, "the upload queue to drain"});
        steps.push_back(
            {nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the uploads to be answered"});
    };
    std::vector<Scenario> steps;
    steps.push_back({[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr});
    steps.push_back({[] {
                         UseAccount(kEmail, kPassword, false);
                         V feed = NewCalendar("feed", "Feed");
                         app::SetOf(feed, v::google, true);
                         app::SetOf(feed, v::show, true);
                         const double M = Monday();
                         SetRows(Array({Row(M + 4, M + 4, 600, 700, "Lecture", "notes", feed)}));
                         app::SetOf(V(app::ob_persistent), v::days, 7);
                         app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && app::Exists(C(), app::ob_days); },
                     nullptr});
    drained(steps);
    steps.push_back({[] { Cue("before new"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return StripPoint(1.5); });
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) { p.Put("new", Show(app::Of(Popup(), v::uninitiated))); }), 1});
    ClickAt(steps, Outside);
    drained(steps);
    steps.push_back({[] { Cue("after new"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnPiece("Lecture", 0.5); });
    ClickAt(steps, [](double) { return OnPopup(-5, -3); });
    ClickAt(steps, Outside);
    drained(steps);
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) { p.Put("rows", Store(Monday())); }), 1});
    std::string afterNew;
    std::size_t beforeNew = 0, uploadsAfterNew = 0;
    Launch run = NewRun();
    run.env["TZ"] = "Europe/Berlin";
    run.clockSeconds = kNow;
    run.dataFile = TestDataFile(BoxFonts());
    const std::string upload = std::string("upload ") + kEmail;
    run.cues["before new"] = [&] { beforeNew = LogCount(upload); };
    run.cues["after new"] = [&] {
        uploadsAfterNew = LogCount(upload);
        afterNew = testserver::Unescape(m_server->Storage().ReadFile(kEmail, "calendar.events").value_or(""));
    };
    run.hook = Play(steps);
    Result r = RunPlanner(run, 240);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("new"), "1");
    EXPECT_EQ(uploadsAfterNew - beforeNew, 1u);
    EXPECT_EQ(MapOf(afterNew, "neutral_events"), "{}") << afterNew;
    EXPECT_EQ(MapOf(afterNew, "impactful_events"), "{}") << afterNew;
    EXPECT_EQ(r.First("rows"), "Lecture 4..4 600-700;-;Lecture 4..4 600-700;");
    const std::string text = testserver::Unescape(m_server->Storage().ReadFile(kEmail, "calendar.events").value_or(""));
    EXPECT_NE(MapOf(text, "neutral_events").find("Lecture"), std::string::npos) << text;
    EXPECT_EQ(MapOf(text, "impactful_events"), "{}") << text;
}

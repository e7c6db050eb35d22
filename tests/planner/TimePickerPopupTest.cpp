// The clock-face time pickers of the event pop-up in the running planner, signed in against the
// test server: an event opened by a click on its block in the week view, its start set by taps
// on the face, its end by a tap on PM, a tap on the hour and a drag of the minute hand (which
// closes the face); the block takes each time at once, and at the pop-up's close the event's row
// reaches the calendars file and the server with the new times.
#include "DayRoom.h"
#include "InputScene.h"

#include "tools/testserver/Fields.h"

#include <cmath>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace time_picker_popup_tests {

namespace {
constexpr const char* kEmail = "dana@example.org";
constexpr const char* kPassword = "Secret9";

V Popup() {
    return V(app::ob_calendar_event_details);
}
V Picker(const qf::Var& field) {
    return app::Of(Popup(), field);
}
V BlockOf(const std::string& title) {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_day_calendar_event)); w.next();)
        if (app::Text(app::M(c, v::title)) == title) return qf::BuiltinGet(c, v::id);
    return V(-4);
}
std::pair<int, int> OnBlock(const std::string& title) {
    const V block = BlockOf(title);
    if (block == V(-4)) return {1, 1};
    const V top(app::ob_days_top);
    const V piece = At(app::Of(block, v::draw_array), 0);
    const double h = app::Num(app::Of(app::Of(block, v::calendar), v::event_height));
    return {int(app::Num(app::Of(top, v::x) + At(piece, 0) + At(piece, 2) / V(2))),
            int(app::Num(app::Of(top, v::y) + At(piece, 1) + app::Of(top, v::draw_y_offset)) + h / 2)};
}
std::pair<int, int> Outside(double) {
    return {int(app::Num(qf::BuiltinGet(C(), v::room_width))) - 5,
            int(app::Num(qf::BuiltinGet(C(), v::room_height))) - 5};
}
// Points of a picker where it stands when the frame runs: its box, and its open panel's face (at
// `minutes` on the clock, `radius` from the centre) and AM and PM buttons.
struct Face {
    double left, top, cx, cy;
};
Face FaceOf(const V& picker) {
    const double x = app::Num(app::Of(picker, v::x)), y = app::Num(app::Of(picker, v::y));
    const double w = app::Num(app::Of(picker, v::w)), h = app::Num(app::Of(picker, v::h));
    const double wMin = app::Num(app::Of(picker, app::v::w_min)), hMin = app::Num(app::Of(picker, app::v::h_min));
    const double gap = app::Num(app::Of(picker, app::v::h_gap));
    const double left = x - (w - wMin) / 2, top = y + hMin + gap;
    return {left, top, left + w / 2, top + h - w / 2};
}
Point BoxOf(const qf::Var* field) {
    return [field](double) {
        const V p = Picker(*field);
        return std::pair<int, int>{int(app::Num(app::Of(p, v::x))) + 20, int(app::Num(app::Of(p, v::y))) + 10};
    };
}
// The face at a position of the hand given in minutes of the hour (0 at the top), 60 pixels out.
Point FaceAt(const qf::Var* field) {
    return [field](double minutes) {
        const Face f = FaceOf(Picker(*field));
        const double a = minutes / 60 * 2 * 3.14159265358979323846;
        return std::pair<int, int>{int(std::lround(f.cx + 60 * std::sin(a))),
                                   int(std::lround(f.cy - 60 * std::cos(a)))};
    };
}
Point PmOf(const qf::Var* field) {
    return [field](double) {
        const Face f = FaceOf(Picker(*field));
        return std::pair<int, int>{int(f.cx) + 20, int(f.top) + 10};
    };
}
void ClickAt(std::vector<Scenario>& steps, const Point& at, double where = 0) {
    Frames(steps, at, {{{'m', where}, {'d', where}}, {{'u', where}}});
    steps.push_back({nullptr, nullptr, nullptr, 3});
}
std::string Clock(const V& picker) {
    char text[48];
    std::snprintf(text, sizeof text, "%d:%02d %s, open %d", int(app::Num(app::Of(picker, app::v::hour))),
                  int(app::Num(app::Of(picker, app::v::minute))), app::Is(app::Of(picker, app::v::pm)) ? "pm" : "am",
                  int(app::Num(app::Of(picker, v::mode))));
    return text;
}
std::string Times(const std::string& title) {
    const V block = BlockOf(title);
    if (block == V(-4)) return "gone";
    return Show(app::Of(block, v::start_time)) + "-" + Show(app::Of(block, v::end_time));
}
// The rows' times as "title start-end;".
std::string RowTimes() {
    const V rows = Rows();
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        const V row = At(rows, i);
        out += app::Text(At(row, 4)) + " " + Show(At(row, 2)) + "-" + Show(At(row, 3)) + ";";
    }
    return out;
}
// The times of a title's row in a calendars file's text: the two numbers before it.
std::string TimesInFile(const std::string& text, const std::string& title) {
    const std::size_t at = text.find("\"" + title + "\"");
    if (at == std::string::npos) return "no row";
    const std::size_t end = text.rfind(',', at - 1), mid = text.rfind(',', end - 1), start = text.rfind(',', mid - 1);
    if (start == std::string::npos) return "no times";
    return std::to_string(std::lround(std::stod(text.substr(start + 1, mid - start - 1)))) + "-" +
           std::to_string(std::lround(std::stod(text.substr(mid + 1, end - mid - 1))));
}

class TimePickerPopupTest : public DayViewTest {};
} // namespace

TEST_F(TimePickerPopupTest, TimesSetOnTheClockReachTheFileAndTheServer) {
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
                         const double monday = app::Num(Day(2026, 6, 1));
                         SetRows(Array({Row(monday + 1, monday + 1, 600, 700, "Talk", "", G(v::neutral_id)),
                                        Row(monday + 3, monday + 3, 600, 700, "Other", "", G(v::neutral_id))}));
                         app::SetOf(G(v::neutral_id), v::show, true);
                         app::SetOf(V(app::ob_persistent), v::days, 7);
                         app::SetOf(V(app::ob_persistent), v::view_date, G(v::today));
                         app::bi::room_goto(C(), app::RoomDays);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDays) && BlockOf("Talk") != V(-4); }, nullptr});
    drained(steps);
    steps.push_back({[] { Cue("before"); }, nullptr, nullptr, 1});
    ClickAt(steps, [](double) { return OnBlock("Talk"); });
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("opened", Clock(Picker(v::start_time_id)) + " - " + Clock(Picker(v::end_time_id)));
                     }),
                     1});
    // The start: its box opens the face; a tap at 9 o'clock picks the hour and goes on to the
    // minute, a tap at 6 o'clock picks 30; the box closes the face again.
    const qf::Var* start = &v::start_time_id;
    const qf::Var* end = &v::end_time_id;
    ClickAt(steps, BoxOf(start));
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) { p.Put("start opened", Clock(Picker(v::start_time_id))); }), 1});
    ClickAt(steps, FaceAt(start), 45);
    ClickAt(steps, FaceAt(start), 30);
    steps.push_back({nullptr, nullptr,
                     Safe([](Probe& p) { p.Put("start set", Clock(Picker(v::start_time_id)) + " " + Times("Talk")); }),
                     1});
    ClickAt(steps, BoxOf(start));
    // The end: PM, 12 o'clock, then the minute hand dragged from 6 to 3 o'clock in single minutes;
    // the drag sets the last of the three parts and closes the face.
    ClickAt(steps, BoxOf(end));
    ClickAt(steps, PmOf(end));
    ClickAt(steps, FaceAt(end), 0);
    Frames(steps, FaceAt(end), {{{'m', 30}, {'d', 30}}, {{'m', 25}}, {{'m', 20}}, {{'m', 15}}, {{'u', 15}}});
    steps.push_back({nullptr, nullptr, Safe([](Probe& p) {
                         p.Put("end set", Clock(Picker(v::end_time_id)) + " " + Times("Talk"));
                         p.Put("rows while open", RowTimes());
                         p.Put("queue while open", Queue());
                     }),
                     3});
    ClickAt(steps, Outside);
    drained(steps);
    steps.push_back(
        {nullptr, nullptr, Safe([](Probe& p) { p.Put("rows after the close", Times("Talk") + " " + RowTimes()); }), 1});
    std::size_t before = 0;
    // Made once here: GCC 12 at -O1 takes the concatenation inlined into the cue for a copy past
    // the string's end (-Warray-bounds).
    const std::string upload = std::string("upload ").append(kEmail);
    Launch run = Run("Europe/Berlin");
    run.cues["before"] = [&] { before = LogCount(upload); };
    run.hook = Play(steps);
    Result r = RunPlanner(run, 300);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("opened"), "10:00 am, open 0 - 11:40 am, open 0");
    EXPECT_EQ(r.First("start opened"), "10:00 am, open 1");
    EXPECT_EQ(r.First("start set"), "9:30 am, open 2 570-700");
    EXPECT_EQ(r.First("end set"), "12:15 pm, open 0 570-735");
    EXPECT_EQ(r.First("rows while open"), "Talk 570-735;Other 600-700;");
    EXPECT_EQ(r.First("queue while open").find("calendar"), std::string::npos) << r.First("queue while open");
    EXPECT_EQ(r.First("rows after the close"), "570-735 Talk 570-735;Other 600-700;");
    EXPECT_EQ(LogCount(upload) - before, 1u);
    const std::string saved = ReadFile(SaveFile(m_saveArea, std::string(kEmail) + "/calendar.events"));
    EXPECT_EQ(TimesInFile(saved, "Talk"), "570-735") << saved;
    EXPECT_EQ(TimesInFile(saved, "Other"), "600-700") << saved;
    const std::optional<std::string> stored = m_server->Storage().ReadFile(kEmail, "calendar.events");
    ASSERT_TRUE(stored.has_value());
    const std::string served = testserver::Unescape(*stored);
    EXPECT_EQ(TimesInFile(served, "Talk"), "570-735") << served;
}

} // namespace time_picker_popup_tests

// The dashboard tests' students: records made as the accounts make them, their files written into
// their folders of the save area and recorded in the list of files, and the side panel's rows
// rebuilt from the records; a value written out as the tests compare it.
#pragma once

#include "CalendarFixture.h"

#include "app/dashboard/Dashboard.h"

#include <string>

namespace planner_test {

// 5 March 2026, 12:00 UTC: the tests' clock, so the shown day is that Thursday.
constexpr std::int64_t kDashboardClock = 1772712000;

inline qf::Builtin<> dashOpenWrite{"file_text_open_write"}, dashWriteString{"file_text_write_string"},
    dashClose{"file_text_close"}, dashListWrite{"ds_list_write"};

inline V StudentRecord(const char* name, const char* username, int colour, bool show = true) {
    V record = Make(app::ob_student);
    Set(record, {{&v::name, name}, {&v::username, username}, {&v::color, colour}, {&v::show, show}});
    return record;
}
// folder + the planner's separator + file.
inline V InFolder(const char* folder, const char* file) {
    return app::Cat(folder, app::G(v::slash), file);
}
// A file of a student's folder, one line, recorded in the list of files.
inline void StudentFile(const char* folder, const char* file, const std::string& text) {
    qf::Ctx c = C();
    V path = InFolder(folder, file);
    V handle = dashOpenWrite(c, path);
    dashWriteString(c, handle, V(text.c_str()));
    dashClose(c, handle);
    qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, path);
}
// A path that the list of files names but that is not on the disk.
inline void ListedOnly(const char* folder, const char* file) {
    qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files, InFolder(folder, file));
}
// The preferences file as the store writes it: enciphered, then escaped for the server.
inline void StudentPreferences(const char* folder, const std::string& json) {
    qf::Ctx c = C();
    V scrambled = qf::CallScript(c, &qfl_Script_sc_encipher, json.c_str());
    V escaped = qf::CallScript(c, &qfl_Script_sc_safe_for_server, scrambled);
    StudentFile(folder, "preferences.info", app::Text(escaped));
}
// A list serialised as the course files hold task names and flags.
inline std::string Serialised(std::initializer_list<V> values) {
    qf::Ctx c = C();
    V list = app::bi::ds_list_create(c);
    for (const V& value : values) app::bi::ds_list_add(c, list, value);
    const std::string text = app::Text(dashListWrite(c, list));
    app::bi::ds_list_destroy(c, list);
    return text;
}
inline std::string Number(double n) {
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", n);
    return text;
}
// A course item as a JSON list: name, estimate, mark weight, ticks, grade, task names, planned day
// and, when `start` is not negative, the planned minutes.
inline std::string ItemJson(const char* name, double estimate, double weight, const std::string& ticks, double grade,
                            const std::string& tasks, double day, double start = -1, double end = -1) {
    std::string out = std::string("[\"") + name + "\",\"\"," + Number(estimate) + ",0," + Number(weight) + ",\"" +
                      ticks + "\",0,0,0," + Number(grade) + ",\"" + tasks + "\"," + Number(day);
    if (start >= 0) out += "," + Number(start) + "," + Number(end);
    return out + "]";
}
inline std::string CourseJson(const char* name, double start, const std::vector<std::string>& items) {
    std::string out = std::string("{\"settings\":{\"main\":[\"") + name + "\",0," + Number(start) + "]}";
    if (!items.empty()) {
        out += ",\"content\":{";
        for (std::size_t i = 0; i < items.size(); ++i)
            out += (i ? "," : "") + std::string("\"") + std::to_string(i) + "\":" + items[i];
        out += "}";
    }
    return out + "}";
}
// The side panel's rows made again from the records (its rebuild in the dashboard room).
inline void RebuildRows() {
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_calendar_course_selector)); w.next();) app::bi::event_user(c, 1);
}
// A value as the tests compare it: arrays in brackets, numbers relative to the shown day when
// they are days (`day`), lists as "list".
inline std::string Dump(const V& value, double day = 0) {
    if (value.kind() == VALUE_ARRAY) {
        std::string out = "[";
        for (int i = 0; i < qf::Length(value); ++i) out += (i ? " " : "") + Dump(At(value, i), day);
        return out + "]";
    }
    if (value.kind() == VALUE_BOOL) return value.truthy() ? "true" : "false";
    if (value.kind() == VALUE_STRING) return value.text();
    if (value.undefined()) return "undefined";
    const double n = value.real();
    if (day != 0 && n > day - 400 && n < day + 400 && n != 0) {
        const double d = n - day;
        return "D" + std::string(d >= 0 ? "+" : "") + Number(d);
    }
    return Number(n);
}
// The lists of a dashboard record's slot as "a,b,c".
inline std::string ListDump(const V& list, double day = 0) {
    qf::Ctx c = C();
    if (!app::dash::IsListId(c, list)) return "-";
    std::string out;
    for (int i = 0; i < app::bi::ds_list_size(c, list).i32(); ++i)
        out += (i ? "," : "") + Dump(app::bi::ds_list_find_value(c, list, i), day);
    return out;
}
} // namespace planner_test

namespace planner_test {
// The dashboard room shown and the replies to what it asked for as it opened handled: the
// students' files, whose arrival builds the pages again and lays the room out (on a loaded
// machine frames later, on a quick one at once). A test that acts in the room over several frames
// starts from there.
inline bool DashboardSettled() {
    return app::CurrentRoom(C()) == V(app::RoomDashboard) && RepliesHandled();
}
// A scenario's first step: ann's account (a teacher's) with its event store, the dashboard entered
// and settled.
inline Scenario AnnsDashboardSettled() {
    return {[] {
                UseAccount("ann@x.org", "pw", false);
                app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                app::bi::room_goto(C(), app::RoomDashboard);
            },
            DashboardSettled, nullptr};
}
} // namespace planner_test

class DashboardTest : public PlannerTest {
protected:
    // Runs `body` once the dashboard room shows, on the tests' clock and the box fonts.
    planner_test::Result InDashboard(std::function<void(planner_test::Probe&)> body) {
        planner_test::Launch run = BoxFontRun();
        run.clockSeconds = planner_test::kDashboardClock;
        return planner_test::InCalendarRoom(*this, app::RoomDashboard, std::move(body), run);
    }
};

// Set-ups of the calendar tests: an account in use, an event store of given rows, blocks of the
// views, and a run of a body once a calendar room shows.
#pragma once

#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/calendar/Calendar.h"

#include <string>

namespace planner_test {
using app::At;
using app::G;

// A store row: days, minutes, texts and its calendar; recover false, save true.
inline V Row(double start, double end, double startTime, double endTime, const char* title, const char* description,
             const V& calendar) {
    return Array({start, end, startTime, endTime, title, description, calendar, false, true});
}
inline void SetRows(const V& rows) {
    app::SetOf(V(app::ob_persistent_events), v::calendar_event, rows);
}
inline V Rows() {
    return app::Of(V(app::ob_persistent_events), v::calendar_event);
}
inline V NewCalendar(const char* uniqueId, const char* name) {
    V calendar = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_calendar);
    app::SetOf(calendar, v::unique_id, uniqueId);
    app::SetOf(calendar, v::name, name);
    return calendar;
}
// A value as the probe writes it.
inline std::string Show(const V& value) {
    if (value.kind() == VALUE_STRING) return app::Text(value);
    if (value.undefined()) return "undefined";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value.real());
    return text;
}
// The entries of a decoded map's list `key`, space-separated; "-" when the map has no such entry.
inline std::string ListText(const V& map, const char* key) {
    qf::Ctx c = C();
    V list = app::bi::ds_map_find_value(c, map, key);
    if (!app::IsList(c, list)) return list.undefined() ? "-" : Show(list);
    std::string out;
    for (int i = 0; i < app::bi::ds_list_size(c, list).i32(); ++i)
        out += (i ? " " : "") + Show(app::bi::ds_list_find_value(c, list, i));
    return out;
}
// An instance of the object on the calendar tests' layer.
inline V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
}
inline void Set(const V& target, std::initializer_list<std::pair<const qf::Var*, V>> fields) {
    for (const auto& [field, value] : fields) app::SetOf(target, *field, value);
}
// A draw list as "[x y w before after row first last]..." (slot 0 alone for the empty list).
inline std::string DrawList(const V& list) {
    std::string out;
    for (int i = 0; i < qf::Length(list); ++i) {
        V e = At(list, i);
        out += "[";
        for (int k = 0; k < qf::Length(e); ++k) out += (k ? " " : "") + Show(At(e, k));
        out += "]";
    }
    return out;
}
// A text as the probe writes it: a line break as "\\n".
inline std::string Probed(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
    return text;
}
// The rows of the store as "start end start_time end_time title description" lines.
inline std::string RowsText() {
    V rows = Rows();
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        for (int k = 0; k < 6; ++k) out += (k ? " " : "") + Show(At(row, k));
        out += "\n";
    }
    return out;
}

// The rows of the store from `first` on, with local dates: "YYYY-MM-DD min YYYY-MM-DD min title|
// description|;".
inline std::string LocalRows(int first = 0) {
    qf::Ctx c = C();
    V rows = Rows();
    std::string out;
    auto date = [&](const V& day) {
        char text[16];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", app::bi::date_get_year(c, day).i32(),
                      app::bi::date_get_month(c, day).i32(), app::bi::date_get_day(c, day).i32());
        // A day is a whole number and its own day by the planner's rule.
        return std::string(text) + (app::WholeDayOf(c, day) == day ? "" : "(not whole)");
    };
    for (int i = first; i < qf::Length(rows); ++i) {
        V row = At(rows, i);
        out += date(At(row, 0)) + " " + Show(At(row, 2)) + " " + date(At(row, 1)) + " " + Show(At(row, 3)) + " " +
               Show(At(row, 4)) + "|" + Show(At(row, 5)) + "|";
        if (At(row, 7).truthy() || At(row, 8).truthy()) out += "(flags)";
        out += ";";
    }
    return out;
}

// Runs `body` once `room` shows, with an account in use (user "ann@x.org", password "pw") and an
// empty event store.
inline Result InCalendarRoom(PlannerTest& test, int room, std::function<void(Probe&)> body, Launch run) {
    // Room Start sends a student on from the dashboard: the dashboard is entered by a teacher, and
    // the student's account is put back once the room shows.
    run.hook = Play({{[room] {
                          UseAccount("ann@x.org", "pw", room != app::RoomDashboard);
                          app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                          SetRows(qf::NewArray());
                          app::bi::room_goto(C(), room);
                      },
                      [room] { return app::CurrentRoom(C()) == V(room); },
                      [body, room](Probe& p) {
                          if (room == app::RoomDashboard) UseAccount("ann@x.org", "pw", true);
                          // A script error in the body is written out, so that the test shows it.
                          try {
                              body(p);
                          } catch (const ZDQFLException& e) {
                              p.Put("script error", app::bi::string(C(), qf::Caught(e)));
                          }
                      },
                      120}});
    (void)test;
    return RunPlanner(run);
}
} // namespace planner_test

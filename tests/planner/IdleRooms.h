// The rooms a signed-in student meets, as the idle tests and the idle benchmark visit them: the
// student's two courses (one planned automatically), and for each room how it is entered and when
// it stands. The sign-in room is visited first, as the program starts.
#pragma once

#include "InputScene.h"

#include "app/courses/Pages.h"

#include <functional>
#include <vector>

namespace planner_test {

struct IdleRoom {
    const char* name;
    std::function<void()> enter; // null for the sign-in room, where the program starts
    std::function<bool()> entered;
};

inline V IdleCourseItem(const char* name, const V& due) {
    return Array({name, "", 60, due, "", "", -1, 0, "", -1, "", -1, 0, 0});
}
// Two courses on the side panel's list, three items each over the next days; the first is
// planned automatically.
inline void MakeIdleCourses() {
    qf::Ctx c = C();
    const V today = app::G(v::today);
    V rows = qf::NewArray();
    int k = 0;
    for (const char* name : {"Biology", "History"}) {
        const V course = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course);
        app::SetOf(course, v::unique_id, name);
        app::SetOf(course, v::course_name, name);
        app::SetOf(course, v::schedule_type, k == 0 ? "automatic" : "manual");
        app::SetOf(course, v::course_start, today - V(3));
        app::SetOf(course, v::course_end, today + V(40));
        app::SetOf(course, v::course_assignments_per_day, 1);
        app::SetOf(course, v::course_content,
                   Array({IdleCourseItem("Essay", today + V(2)), IdleCourseItem("Quiz", today + V(5)),
                          IdleCourseItem("Reading", today + V(9))}));
        qf::SetIndex(rows, k++, Array({0, "", course}));
    }
    if (!app::Exists(c, app::ob_calendar_course_selector))
        app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_course_selector);
    app::SetOf(V(app::ob_calendar_course_selector), v::list, rows);
}

inline bool IdleIn(int room, int object) {
    return app::CurrentRoom(C()) == V(room) && app::Exists(C(), object);
}
inline std::function<void()> IdleGoTo(int room, double days = 0) {
    return [room, days] {
        if (days > 0) app::SetOf(V(app::ob_persistent), v::days, days);
        app::SetOf(V(app::ob_persistent), v::view_date, app::G(v::today));
        app::bi::room_goto(C(), room);
    };
}

inline const std::vector<IdleRoom>& IdleRooms() {
    static const std::vector<IdleRoom> rooms = {
        {"sign-in", nullptr, [] { return InSignInRoom(); }},
        {"day", IdleGoTo(app::RoomDays, 1), [] { return IdleIn(app::RoomDays, app::ob_days); }},
        {"week", IdleGoTo(app::RoomDays, 7), [] { return IdleIn(app::RoomDays, app::ob_days); }},
        {"month", IdleGoTo(app::RoomMonth), [] { return IdleIn(app::RoomMonth, app::ob_month); }},
        {"year", IdleGoTo(app::RoomYear), [] { return IdleIn(app::RoomYear, app::ob_year); }},
        // The dashboard is a teacher's room (a student is sent on to the month view): the account
        // in use is a teacher's from here on.
        {"dashboard",
         [] {
             const V entry = app::At(app::G(v::accounts), 0);
             UseAccount(app::Text(app::At(entry, 3)).c_str(), app::Text(app::At(entry, 4)).c_str(), false);
             IdleGoTo(app::RoomDashboard)();
         },
         [] { return IdleIn(app::RoomDashboard, app::ob_dashboard); }},
        {"course",
         [] {
             const V controller(app::ob_persistent);
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_course)); w.next();) {
                 app::SetOf(controller, v::course_id, qf::BuiltinGet(c, v::id));
                 break;
             }
             app::SetOf(controller, app::cp::v::new_course, false);
             app::SetOf(controller, app::cp::v::load_course_from_temporary, false);
             app::SetOf(controller, app::cp::v::course_event_expand, -1);
             app::bi::room_goto(C(), app::RoomCourse);
         },
         [] { return IdleIn(app::RoomCourse, app::ob_course_editor); }},
        {"settings",
         [] {
             app::SetOf(V(app::ob_persistent), v::window_title, "Settings");
             app::SetOf(V(app::ob_persistent), v::window_color, app::G(v::accent));
             qf::CallScript(C(), &qfl_Script_sc_goto_room_overlay, app::RoomSettings);
         },
         [] { return IdleIn(app::RoomSettings, app::ob_window); }},
    };
    return rooms;
}

// Frames of a sign-in through the server with the account given, then the courses made.
inline void AddIdleSignIn(std::vector<Frame>& frames, const char* email, const char* password) {
    frames.push_back([email, password](Probe&) { TypeAndSignIn(email, password); });
    frames.push_back(Until([] { return EventStoreOpen() && !InSignInRoom(); }, "the sign-in"));
    frames.push_back([](Probe&) { MakeIdleCourses(); });
}
// Frames that enter the room (when it is not where the program starts) and wait for it, and for
// the replies to every request so far: what a room asks for as it opens (the dashboard's student
// files, the course's library status) changes what it shows when the reply comes, which may be
// any frame later.
inline void AddEnterIdleRoom(std::vector<Frame>& frames, const IdleRoom& room) {
    if (room.enter) frames.push_back([room](Probe&) { room.enter(); });
    frames.push_back(Until([entered = room.entered] { return entered() && RepliesHandled(); }, room.name));
}

} // namespace planner_test

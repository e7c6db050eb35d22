// A signed-in account built by hand inside the planner for the data store's tests: a course with
// items of three layouts, the event store's rows, two feeds, the side panel, the preferences, the
// view, the generator and the dashboard copy; the savers and loaders of every file kind.
#pragma once

#include "PlannerFixture.h"

#include "Platform/Clock.h"
#include "app/store/Store.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace planner_test::store {
namespace v = app::v;
namespace sv = app::store::v;
using app::At;
using app::G;
using app::SetG;
using app::SetOf;

// 14 March 2026 09:26:53 in Berlin, the moment every store test's clock stands at.
constexpr std::int64_t kFixedMoment = 1773476813;

inline V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
}

// The file kinds: a name for the test and the file's place under the save area's root.
struct Kind {
    const char* name;
    const char* file;
};
inline const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"course", "ann@x.org/alg1.course"},
        {"calendar", "ann@x.org/calendar.events"},
        {"icals", "ann@x.org/icals.info"},
        {"ccs", "ann@x.org/ccs.info"},
        {"preferences", "ann@x.org/preferences.info"},
        {"view", "ann@x.org/view.info"},
        {"state", "state.info"},
        {"generator", "ann@x.org/alg1.ag"},
        {"dashboard", "copies/alg1.course"},
    };
    return kinds;
}

// The dialog stand-in answers with the text of "answer.txt" and logs its arguments.
inline void UseDialog(Launch& run, const std::string& area) {
    const std::string script = area + "/dialog.sh";
    WriteFile(script,
              "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + area + "/dialog.log\"\ncat \"" + area + "/answer.txt\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run.env["QF_FILE_DIALOG"] = script;
}

inline void UseAccount(bool student = false) {
    SetG(v::accounts, Array({Array({V(true), V("Ann Lee"), V(student), V("ann@x.org"), V("pw&1"), V(true)})}));
}

// The course record the dashboard copy was loaded into, until the next save writes it back.
inline V& DashboardCopy() {
    static V copy;
    return copy;
}

inline V TheCourse() {
    V found;
    qf::Ctx c = C();
    for (qf::With w(c, V(app::ob_course)); w.next();)
        if (app::Text(app::M(c, v::unique_id)) == "alg1" && qf::BuiltinGet(c, v::id) != DashboardCopy())
            found = qf::BuiltinGet(c, v::id);
    return found;
}

// The side panel's rows, the built-in calendars, the course and the feeds, `reversed` to show that
// a load puts them back in the stored order.
inline void PanelRows(bool reversed) {
    std::vector<V> items = {G(v::impactful_id), G(v::neutral_id), TheCourse()};
    V feeds = G(v::google_id);
    for (int i = 0; i < qf::Length(feeds); ++i) items.push_back(At(feeds, i));
    if (reversed) std::reverse(items.begin(), items.end());
    V rows = qf::NewArray();
    for (std::size_t i = 0; i < items.size(); ++i)
        qf::SetIndex(rows, static_cast<int>(i), Array({V("row"), V(0), items[i], V(0)}));
    if (!app::Exists(C(), app::ob_calendar_course_selector)) Make(app::ob_calendar_course_selector);
    SetOf(V(app::ob_calendar_course_selector), v::list, rows);
}

inline void BuildWorld() {
    qf::Ctx c = C();
    UseAccount();
    Make(app::ob_persistent_events);
    // The world replaces what the event store loaded from an earlier run's files: one record per
    // course and feed, as the planner keeps them (its ids come from the file names of one folder),
    // never a second record beside a loaded one of the same id, whose saves would write one file
    // twice.
    app::bi::instance_destroy(c, app::ob_course);
    V loaded = G(v::google_id);
    for (int i = 0; i < qf::Length(loaded); ++i) app::bi::instance_destroy(c, At(loaded, i));
    V course = Make(app::ob_course);
    SetOf(course, v::unique_id, "alg1");
    SetOf(course, v::course_name, "Algebra & more");
    SetOf(course, v::course_description, "Rings = fun + 100%");
    SetOf(course, v::course_start, 46095);
    SetOf(course, v::course_end, 46200);
    SetOf(course, v::color, 4227327);
    SetOf(course, v::course_weekdays, Array({V(true), V(false), V(false), V(false), V(false), V(true), V(true)}));
    SetOf(course, v::course_start_time, 510);
    SetOf(course, v::course_end_time, 900);
    SetOf(course, v::share, true);
    std::vector<V> items;
    for (int length : {11, 12, 14}) {
        V item = qf::NewArray();
        for (int k = 0; k < length; ++k)
            qf::SetIndex(item, k,
                         k < 2 ? V(("item " + std::to_string(length) + (k == 0 ? " & name" : " desc")).c_str())
                               : V(k * 10));
        qf::SetIndex(item, 10, G(v::blank_ds_list_string));
        items.push_back(item);
    }
    SetOf(course, v::course_content, Array({items[0], items[1], items[2]}));
    // Rows: one of each calendar, then a deleted entry, a row deleted by its date, a teacher's row.
    V impactful = G(v::impactful_id), neutral = G(v::neutral_id);
    auto row = [](double start, const char* title, const V& calendar, bool save) {
        return Array({V(start), V(start + 1), V(600), V(660), V(title), V("desc"), calendar, V(0), V(save)});
    };
    SetOf(V(app::ob_persistent_events), v::calendar_event,
          Array({row(46096, "Exam & review", impactful, true), row(46097, "Lunch", neutral, true), V(-1),
                 row(-1, "Gone", impactful, true), row(46098, "Teacher's", neutral, false)}));
    SetOf(neutral, v::share, true);
    // Two feeds.
    V feeds = qf::NewArray();
    for (int i = 0; i < 2; ++i) {
        V feed = Make(app::ob_calendar);
        SetOf(feed, v::unique_id, V(("feed" + std::to_string(i + 1)).c_str()));
        SetOf(feed, v::google, true);
        SetOf(feed, v::color, 255 * (i + 1));
        qf::SetIndex(feeds, i, feed);
    }
    SetG(v::google_id, feeds);
    PanelRows(false);
    SetOf(G(v::neutral_id), v::bars_only, true);
    SetOf(G(v::neutral_id), v::show, false);
    // Preferences beyond their first values.
    SetG(v::breaks, Array({V(600), V(615), V(720), V(750)}));
    SetG(v::skew_week, Array({Array({V(0), V(1)}), Array({V(50), V(2.5)})}));
    SetG(v::terminology_course, "Class");
    // The view.
    SetOf(V(app::ob_persistent), v::view_room, app::RoomDays);
    SetOf(V(app::ob_persistent), v::days, 7);
    SetOf(V(app::ob_persistent), v::view_date, 46100);
    SetG(v::sync_id, "4242");
    // The generator of the course, and the course's dashboard copy.
    V generator = Make(app::ob_assignment_generator), preview = Make(app::ob_assignment_generator_preview);
    SetOf(generator, sv::list_data,
          Array({Array({V("Quiz <basic,1,n,1>"), V("a+b"), G(v::one_blank_entry_ds_list_string), V(30), V(2)})}));
    SetOf(generator, sv::tiers, 2);
    SetOf(preview, sv::indent, Array({V(0), V(1), V(1)}));
    SetOf(preview, sv::item_count, 12);
    SetOf(preview, sv::collapse, false);
    (void)c;
}

inline void SaveAll() {
    qf::Ctx c = C();
    // The copy first, from the record it was loaded into (the course itself the first time); that
    // record goes before the courses are written, as it has the same unique_id.
    V copy = DashboardCopy();
    SetOf(V(app::ob_persistent), v::course_id, copy.undefined() ? TheCourse() : copy);
    SetOf(V(app::ob_persistent), v::course_file, "copies\\alg1.course");
    qf::CallScript(c, &qfl_Script_sc_save_course_for_dashboard);
    if (!copy.undefined()) app::bi::instance_destroy(c, copy);
    DashboardCopy() = V();
    for (auto script : {&qfl_Script_sc_save_courses, &qfl_Script_sc_save_calendars, &qfl_Script_sc_save_icals,
                        &qfl_Script_sc_save_ccs, &qfl_Script_sc_save_preferences, &qfl_Script_sc_save_view,
                        &qfl_Script_sc_save_state})
        qf::CallScript(c, script);
    SetOf(V(app::ob_persistent), v::course_id, TheCourse());
    qf::CallScript(c, &qfl_Script_sc_save_assignment_generator, true);
}

// Everything the loaders set goes back to other values first, so a load that did nothing shows.
inline void Forget() {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_course);
    V feeds = G(v::google_id);
    for (int i = 0; i < qf::Length(feeds); ++i) app::bi::instance_destroy(c, At(feeds, i));
    SetG(v::google_id, 0);
    SetOf(V(app::ob_persistent_events), v::calendar_event, qf::NewArray());
    SetOf(G(v::neutral_id), v::share, false);
    SetOf(G(v::neutral_id), v::bars_only, false);
    SetG(v::breaks, qf::NewArray());
    SetG(v::skew_week, 0);
    SetG(v::terminology_course, "Course");
    SetOf(V(app::ob_persistent), v::days, 1);
    SetOf(V(app::ob_persistent), v::view_date, 46000);
    SetG(v::sync_id, "0");
    SetOf(V(app::ob_assignment_generator), sv::list_data, qf::NewArray());
    SetOf(V(app::ob_assignment_generator_preview), sv::indent, qf::NewArray());
}

inline void LoadAll() {
    qf::Ctx c = C();
    qf::CallScript(c, &qfl_Script_sc_load_preferences);
    qf::CallScript(c, &qfl_Script_sc_load_icals);
    V ids = app::bi::ds_list_create(c);
    app::bi::ds_list_add(c, ids, "alg1");
    qf::CallScript(c, &qfl_Script_sc_load_courses, ids);
    app::bi::ds_list_destroy(c, ids);
    qf::CallScript(c, &qfl_Script_sc_load_calendars);
    PanelRows(true);
    qf::CallScript(c, &qfl_Script_sc_load_ccs);
    qf::CallScript(c, &qfl_Script_sc_load_view);
    qf::CallScript(c, &qfl_Script_sc_load_state);
    SetOf(V(app::ob_persistent), v::course_id, TheCourse());
    qf::CallScript(c, &qfl_Script_sc_load_assignment_generator);
    // The dashboard copy loads as a course record of its own: the one that was not there before.
    std::vector<double> before;
    for (qf::With w(c, V(app::ob_course)); w.next();) before.push_back(qf::BuiltinGet(c, v::id).real());
    qf::CallScript(c, &qfl_Script_sc_load_course_for_dashboard, "copies\\alg1.course");
    qf::Ctx here = C();
    for (qf::With w(here, V(app::ob_course)); w.next();)
        if (std::find(before.begin(), before.end(), qf::BuiltinGet(here, v::id).real()) == before.end())
            DashboardCopy() = qf::BuiltinGet(here, v::id);
}

// A planner on the fixed clock in Berlin.
class StoreTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        // Set here, so that every planner run forked from this process inherits it.
        Platform_SetTestClock(kFixedMoment);
    }
    void TearDown() override {
        Platform_ClearTestClock();
        PlannerTest::TearDown();
    }
    Launch Berlin() {
        Launch run = NewRun();
        run.env["TZ"] = "Europe/Berlin";
        return run;
    }
    // The texts of every file kind, read inside the planner right after a save.
    static void Capture(Probe& p, const std::string& saveArea, const std::string& round) {
        for (const Kind& kind : Kinds())
            p.Put(std::string(kind.name) + " " + round, ReadFile(SaveFile(saveArea, kind.file)));
    }
};

} // namespace planner_test::store

// Damaged data files, each row written to every kind of file at once: the loaders go on without a
// crash, a runtime error or a hang, make no phantom course, keep an unreadable file aside byte for
// byte and queue no upload of it; and the view and state files cannot send the planner off.
#include "Scenario.h"
#include "StoreScene.h"

#include "Files/Run/Run_Room.h"

#include <cstdio>
#include <filesystem>
#include <regex>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace store_bad_input_tests {

using namespace planner_test;
using namespace planner_test::store;

namespace {
// The function in bytes also serves as the row's identity: the test compares it with &WrongShape
// and &TextForNumbers to treat those two rows apart, so they must stay named functions and not
// become lambdas.
struct Row {
    const char* name;
    std::string (*bytes)(const std::string& golden);
    bool unreadable; // kept aside, never uploaded
};
// Plain JSON that stands in for the two computed damages on the preferences file, which the test
// has to encipher before writing. Each section gets a type it does not expect: text, a map or a
// bare number.
const char kPrefsWrongShape[] = R"({"ui":"x","time":{"a":1},"breaks":"x","grade_ranges":{"b":2},"permissions":7})";
const char kPrefsTextForNumbers[] =
    R"({"ui":["x","x","x","x","x"],"time":["x","x","x","x","x","x","x","x","x","x"],"breaks":["x"],)"
    R"("skew_week":["x","x"],"grade_ranges":["x","x","x"],"permissions":["x"]})";

// Keeps each key made of small letters and underscores, at whatever depth, and gives it the text
// "x" in one flat map. For example {"a":[1],"b_c":{"d":2}} becomes {"a":"x","b_c":"x","d":"x"}.
// Keys with digits, such as "0", are dropped, and input without a matching key gives {}.
std::string WrongShape(const std::string& golden) {
    std::string out = "{";
    std::smatch m;
    // The match points into rest, so the suffix is copied out before rest takes its new value, and
    // the next search fills the match again.
    for (std::string rest = golden; std::regex_search(rest, m, std::regex("\"([a-z_]+)\":")); rest = m.suffix())
        out += (out.size() > 1 ? ",\"" : "\"") + m[1].str() + "\":\"x\"";
    return out + "}";
}
// Replaces bare numbers only and keeps the structure: [1,-2.5,"3"] becomes ["x","x","3"]. The
// lookahead leaves the closing character unread, because the comma after one number is also the
// opening character of the next; consuming it would skip every second number in a list.
std::string TextForNumbers(const std::string& golden) {
    return std::regex_replace(golden, std::regex("([\\[,:])-?[0-9]+(\\.[0-9]+)?(?=[,\\]}])"), "$1\"x\"");
}
const std::vector<Row>& Rows() {
    // Rows marked true must end up as an .unreadable copy. The ones marked false may still load in
    // part, so less is asked of them. The golden text needs at least 12 bytes, since substr throws
    // when it starts past the end. The NUL bytes are built by count because a literal would end at
    // the first one.
    static const std::vector<Row> rows = {
        {"empty", [](const std::string&) { return std::string(); }, true},
        {"truncated", [](const std::string& g) { return g.substr(0, g.size() / 2); }, true},
        {"not JSON", [](const std::string&) { return std::string("<html>proxy</html>"); }, true},
        {"array for a map", [](const std::string&) { return std::string("[1,2,3]"); }, true},
        {"wrong shape", &WrongShape, false},
        {"text for numbers", &TextForNumbers, false},
        {"50 MB line", [](const std::string&) { return std::string(50u << 20, 'a'); }, true},
        {"invalid UTF-8", [](const std::string& g) { return g.substr(0, 10) + "\xff\xfe\xc3" + g.substr(10); }, false},
        {"NUL bytes", [](const std::string& g) { return g.substr(0, 12) + std::string(3, '\0') + g.substr(12); },
         false},
        {"CR-only line ends", [](const std::string& g) { return g + "\r" + g + "\r"; }, false},
    };
    return rows;
}
// The kinds that load, with the teacher's calendar beside the own one.
std::vector<std::string> Files() {
    // The teacher's calendar is added by hand; GoldenOf has no kind of that name to find and falls
    // back to the calendar's golden bytes.
    std::vector<std::string> files = {"ann@x.org/teacher_calendar.events"};
    for (const Kind& kind : Kinds()) files.push_back(kind.file);
    return files;
}
// Compares with the path below the save area, as Files() lists it. A name that matches no kind
// gets the calendar's bytes, so a new file of another format needs a kind of its own.
std::string GoldenOf(const std::string& file) {
    for (const Kind& kind : Kinds())
        if (file == kind.file) return ReadFile(std::string(QF_PLANNER_GOLDEN) + "/" + kind.name + ".txt");
    return ReadFile(std::string(QF_PLANNER_GOLDEN) + "/calendar.txt");
}
} // namespace

TEST_F(StoreTest, DamagedFilesOfEveryKindLoadWithoutHarmAndUnreadableOnesAreKeptAndNotSent) {
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // A new folder for each row, so that a kept copy or a crash file from one row cannot
        // decide the checks of the next.
        m_saveArea = TempFolder("bad");
        std::map<std::string, std::string> written;
        for (const std::string& file : Files()) {
            const bool preferences = file.find("preferences") != std::string::npos;
            std::string bytes = row.bytes(GoldenOf(file));
            if (preferences && row.bytes == &WrongShape) bytes = kPrefsWrongShape;
            if (preferences && row.bytes == &TextForNumbers) bytes = kPrefsTextForNumbers;
            written[file] = bytes;
        }
        // Only these two rows hold readable JSON for the preferences. Without enciphering, the
        // loader would fail at the deciphering and never meet the wrong types inside. The other
        // rows go to disk as they are.
        const bool scramble = row.bytes == &WrongShape || row.bytes == &TextForNumbers;
        const std::string area = m_saveArea;
        Result r = InSignInRoom(
            [written, scramble, area](Probe& p) {
                qf::Ctx c = C();
                UseAccount();
                // The lambda works on its own copies of the map and the path; results come back
                // only through the probe.
                for (const auto& [file, bytes] : written) {
                    std::string text = bytes;
                    if (scramble && file.find("preferences") != std::string::npos)
                        text = app::Text(qf::CallScript(c, &qfl_Script_sc_safe_for_server,
                                                        qf::CallScript(c, &qfl_Script_sc_encipher, V(bytes.c_str()))));
                    WriteFile(SaveFile(area, file), text);
                }
                Make(app::ob_persistent_events);
                // The id list belongs to this code: the loader only gets its handle, and it is
                // destroyed right after the call.
                V ids = app::bi::ds_list_create(c);
                app::bi::ds_list_add(c, ids, "alg1");
                qf::CallScript(c, &qfl_Script_sc_load_courses, ids);
                app::bi::ds_list_destroy(c, ids);
                qf::CallScript(c, &qfl_Script_sc_load_course_for_dashboard, "copies\\alg1.course");
                // Counted before a course is made by hand below, so that any course found here
                // came out of a damaged file.
                p.Put("courses", app::bi::instance_number(c, app::ob_course));
                qf::CallScript(c, &qfl_Script_sc_load_calendars);
                qf::CallScript(c, &qfl_Script_sc_load_icals);
                qf::CallScript(c, &qfl_Script_sc_load_preferences);
                qf::CallScript(c, &qfl_Script_sc_load_view);
                qf::CallScript(c, &qfl_Script_sc_load_state);
                // Whatever the loaders made is cleared and one known course takes its place, so
                // that the remaining loads and the saves have a course to work on in every row.
                app::bi::instance_destroy(c, app::ob_course);
                SetOf(Make(app::ob_course), v::unique_id, "alg1");
                PanelRows(false);
                qf::CallScript(c, &qfl_Script_sc_load_ccs);
                SetOf(V(app::ob_persistent), v::course_id, TheCourse());
                Make(app::ob_assignment_generator);
                Make(app::ob_assignment_generator_preview);
                qf::CallScript(c, &qfl_Script_sc_load_assignment_generator);
                // The next saves still write every file.
                SetOf(V(app::ob_persistent), v::upload_array, qf::NewArray());
                for (auto script :
                     {&qfl_Script_sc_save_courses, &qfl_Script_sc_save_calendars, &qfl_Script_sc_save_icals,
                      &qfl_Script_sc_save_ccs, &qfl_Script_sc_save_preferences, &qfl_Script_sc_save_view})
                    qf::CallScript(c, script);
                qf::CallScript(c, &qfl_Script_sc_save_assignment_generator, true);
                // upload_array was emptied after the loads, so what it holds now was put there by
                // the saves above.
                p.Put("queue", Queue());
                // Put last, as proof that the whole sequence ran; an exit code of 0 alone would
                // not show that.
                p.Put("done", V(1));
            },
            Berlin(), 600);
        ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 4000);
        EXPECT_EQ(r.First("done"), "1");
        EXPECT_FALSE(std::filesystem::exists(SaveFile(area, "crash.txt"))) << ReadFile(SaveFile(area, "crash.txt"));
        EXPECT_EQ(r.output.find("ERROR in"), std::string::npos);
        // Upload names carry the password; no log line does.
        EXPECT_EQ(r.output.find("pw&1"), std::string::npos);
        // The other readable rows keep much of the golden content, so a course may rightly load
        // from them and no count is asked.
        if (!row.unreadable && row.bytes != &WrongShape) continue;
        EXPECT_EQ(r.First("courses"), "0");
        if (!row.unreadable) continue;
        for (const auto& [file, bytes] : written) {
            if (file == "state.info") continue; // the planner rewrites it at its end
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both sides on failure,
            // which is 50 MB each in one row.
            EXPECT_TRUE(ReadFile(SaveFile(area, file + ".unreadable")) == bytes) << file;
        }
        // The leading slash matters: "/calendar.events" does not match inside
        // "/teacher_calendar.events".
        for (const char* sent :
             {"alg1.course", "calendar.events", "icals.info", "ccs.info", "preferences.info", "view.info", "alg1.ag"})
            EXPECT_EQ(r.First("queue").find(std::string("/") + sent), std::string::npos) << sent;
        std::filesystem::remove_all(area);
    }
}

// A calendars row whose dates are no numbers is left out as a missing one: the month view lays the
// account's rows out with its dates, and the good rows beside it show.
TEST_F(StoreTest, ACalendarRowWithoutDatesIsLeftOutAndTheMonthViewRuns) {
    Launch run = Berlin();
    const std::string area = m_saveArea;
    // The first step lays out the files and waits for the month view; only then are the rows read,
    // after the view has had them to lay out.
    run.hook =
        Play({{[area] {
                   UseAccount();
                   WriteFile(SaveFile(area, "ann@x.org/calendar.events"),
                             R"({"sync_time":[1],"share":[0,0],"neutral_events":{},"impactful_events":{)"
                             R"("0":["x","y",600,660,"Bad","d",0,0],"1":[46096,46096,"x",660,"Good","d",0,0]}})");
                   // A course, so that its work is planned around the rows.
                   WriteFile(SaveFile(area, "ann@x.org/alg1.course"),
                             R"({"sync_time":[1],"share":[0],"content":{"0":["Quiz","",60,46100,1,0,0,0,0,0,)"
                             R"("2F01000000000000"]},"settings":{"main":["Alg","",46090,46120,1,"automatic",3]}})");
                   // No loader is called in this test: the event store picks the files up when it
                   // is made, so both files and the list entry have to be there before Make.
                   qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files, "ann@x.org\\alg1.course");
                   Make(app::ob_persistent_events);
               },
               [] { return app::CurrentRoom(C()) == V(app::RoomMonth); },
               [](Probe& p) {
                   V rows = app::Of(V(app::ob_persistent_events), v::calendar_event);
                   std::string titles;
                   // Joins title (position 4) and start time (position 2) of each row, as in
                   // "Good@0".
                   for (int i = 0; i < qf::Length(rows); ++i)
                       titles += (i ? "," : "") + app::Text(At(At(rows, i), 4)) + "@" +
                                 app::Text(app::bi::string(C(), At(At(rows, i), 2)));
                   p.Put("rows", titles);
               },
               kCeilingSteps, "the month view"},
              {nullptr, nullptr, nullptr, 30}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    // Row "0" has text for both dates and is gone. Row "1" has good dates and only its start time
    // is text, so it stays and the time reads as 0.
    EXPECT_EQ(r.First("rows"), "Good@0");
    EXPECT_EQ(r.output.find("ERROR"), std::string::npos) << r.output.substr(0, 3000);
}

TEST_F(StoreTest, AViewOrStateFileCannotSendThePlannerOffOrItsWindowOffScreen) {
    struct Case {
        const char* view; // null: no file
        const char* days; // ob_persistent.days after loading
        const char* date; // view_date
        const char* room; // requested room
    };
    // The files ask for RoomBoot or RoomDays, yet the expected room is 6 (month view) or 9
    // (dashboard), never the one named. A day count of 1000 is refused and leaves 1, while 7 is
    // taken; a date of 1e300 or in quotes leaves 46000.
    const std::vector<Case> views = {
        // Not restored: a teacher goes to the month view; the date still counts.
        {R"({"view":["RoomBoot",7,46100]})", "1", "46100", "6"},
        // Restored: a teacher outside the dashboard goes there.
        {R"({"view":["RoomDays",1000,46100]})", "1", "46100", "9"},
        // What the file does not set, or sets to what the views never hold, stays as it was.
        {R"({"view":["RoomDays",7,1e300]})", "7", "46000", "9"},
        {R"({"view":["RoomDays",7,"46100"],"day":[5],"year":["secret"]})", "7", "46000", "9"},
        {nullptr, "1", "46000", "6"},
    };
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            for (std::size_t i = 0; i < views.size(); ++i) {
                // All cases share one process, so each starts from the same values. Otherwise the
                // 7 days taken by the fourth case would still stand in the last, which expects 1.
                SetOf(V(app::ob_persistent), v::days, 1);
                SetOf(V(app::ob_persistent), v::view_date, 46000);
                SetG(v::day_display_type, "24");
                SetG(v::year_display_type, "skew");
                // The case without a file must delete the one written by the case before it.
                if (views[i].view)
                    WriteFile(SaveFile(area, "ann@x.org/view.info"), views[i].view);
                else
                    std::remove(SaveFile(area, "ann@x.org/view.info").c_str());
                // Cleared so that the room read below can only have been requested by this load.
                g_PendingRoom = kRoomNone;
                qf::CallScript(C(), &qfl_Script_sc_load_view);
                const std::string n = std::to_string(i);
                p.Put("days " + n, app::Of(V(app::ob_persistent), v::days));
                p.Put("date " + n, app::Of(V(app::ob_persistent), v::view_date));
                p.Put("room " + n, V(g_PendingRoom));
                p.Put("day type " + n, G(v::day_display_type));
                p.Put("year type " + n, G(v::year_display_type));
            }
            g_PendingRoom = kRoomNone;
            // One window far larger than the display, then one of ordinary size far outside it.
            for (const char* state : {R"({"window":[10,10,100000,100000]})", R"({"window":[-90000,-90000,800,600]})"}) {
                WriteFile(SaveFile(area, "state.info"), state);
                qf::CallScript(C(), &qfl_Script_sc_load_state);
                qf::Ctx c = C();
                // Both windows are put under the same key, so they are read back with equal_range
                // and not with First.
                p.Put("window", app::Cat(app::bi::string(c, app::store::bi::window_get_width(c)), "x",
                                         app::bi::string(c, app::store::bi::window_get_height(c)), " at ",
                                         app::bi::string(c, app::store::bi::window_get_x(c)), ",",
                                         app::bi::string(c, app::store::bi::window_get_y(c))));
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(r.First("days " + n), views[i].days) << i;
        EXPECT_EQ(r.First("date " + n), views[i].date) << i;
        EXPECT_EQ(r.First("room " + n), views[i].room) << i;
        EXPECT_EQ(r.First("day type " + n), "24");
        EXPECT_EQ(r.First("year type " + n), "skew");
    }
    std::vector<std::string> windows;
    for (auto [it, end] = r.probe.equal_range("window"); it != end; ++it) windows.push_back(it->second);
    // Guards the loop below, which would pass without checking anything if no window had been
    // reported.
    ASSERT_EQ(windows.size(), 2u);
    for (const std::string& w : windows) {
        int width = 0, height = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(w.c_str(), "%dx%d at %d,%d", &width, &height, &x, &y), 4) << w;
        // The offscreen display is 1024×768; its windows keep their place, so only the size shows.
        EXPECT_LE(width, 1024) << w;
        EXPECT_LE(height, 768) << w;
        // A lower bound as well, so that fitting the size to the display cannot shrink the window
        // to nothing.
        EXPECT_GE(width, 320) << w;
    }
}

} // namespace store_bad_input_tests

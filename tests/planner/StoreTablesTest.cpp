// The loaders' rules as tables: course items and settings of every layout, the side panel's
// reordering, preference lists, and the start room a view file leads to.
#include "StoreScene.h"

#include "Files/Run/Run_Room.h"

using namespace planner_test;
using namespace planner_test::store;

namespace {
// The elements of an array as texts joined by ",".
std::string Join(const V& array) {
    // The outermost array gets no brackets and nested ones do, so [[0,1],[50,2]] comes out as
    // "[0,1],[50,2]" and an empty array as "". Elements that are not arrays go through the
    // planner's own string(), which is how an undefined slot shows up as the word "undefined" in
    // the expected texts.
    std::string out;
    for (int i = 0; i < qf::Length(array); ++i) {
        if (i) out += ",";
        V element = At(array, i);
        out += element.kind() == VALUE_ARRAY ? "[" + Join(element) + "]" : app::Text(app::bi::string(C(), element));
    }
    return out;
}
// Loads alg1.course written with `text` and gives the new course record.
V LoadCourseText(const std::string& area, const std::string& text) {
    qf::Ctx c = C();
    // TheCourse() searches by the id "alg1" and keeps the last match, so records left by an
    // earlier case have to go before the load. If the load makes no course, the result is
    // undefined and not a stale record.
    app::bi::instance_destroy(c, app::ob_course);
    // Course files are written here as plain JSON, unlike the preferences files further down,
    // which are enciphered first.
    WriteFile(SaveFile(area, "ann@x.org/alg1.course"), text);
    V ids = app::bi::ds_list_create(c);
    app::bi::ds_list_add(c, ids, "alg1");
    qf::CallScript(c, &qfl_Script_sc_load_courses, ids);
    app::bi::ds_list_destroy(c, ids);
    return TheCourse();
}
} // namespace

TEST_F(StoreTest, CourseItemsAndSettingsOfEveryLayoutLoad) {
    // Lists of 9, 10 and 11 entries are filled up to 13 slots, other lengths to 14. With 9
    // entries, slots 0 to 6 stay, a 0 is put in at slot 7, the stored 7 and 8 move on to slots 8
    // and 9, and B,0,0 ends the item. With 10 entries nothing moves and only B,0,0 is added; with
    // 11 the stored slot 10 stays and 0,0 follows.
    struct Item {
        int entries;
        const char* slots; // the item after loading; B is the blank task list
    };
    const std::vector<Item> items = {
        {9, "n&,d,2,3,4,5,6,0,7,8,B,0,0"},
        {10, "n&,d,2,3,4,5,6,7,8,9,B,0,0"},
        {11, "n&,d,2,3,4,5,6,7,8,9,10,0,0"},
        // Any other length: a slot past the stored list reads as undefined.
        {12, "n&,d,2,3,4,5,6,7,8,9,10,11,undefined,undefined"},
        {8, "n&,d,2,3,4,5,6,7,undefined,undefined,undefined,undefined,undefined,undefined"},
        {14, "n&,d,2,3,4,5,6,7,8,9,10,11,12,13"},
    };
    // The first row stops after the catch-up days, so its weekdays and times are the defaults:
    // 1,0,0,0,0,0,1 and 540 to 960. In the second, -1 for the count per day loads as 1, -1 for the
    // schedule as "automatic", and the text "x" gives way to the default number of catch-up days.
    // In the third, the flags 0,0 replace the first two defaults and 0,0,0,0,1 remains.
    struct Main {
        const char* main; // the "main" array's JSON text
        const char* fields;
    };
    // Fields: name|weekdays|start time|end time|per day|schedule|catch-up days.
    const std::vector<Main> mains = {
        {R"(["A","B",46000,46100,2,"manual",3])", "A|1,0,0,0,0,0,1|540|960|2|manual|3"},
        {R"(["A","B",46000,46100,-1,-1,"x",[0,1,1,1,1,1,0],480,900])", "A|0,1,1,1,1,1,0|480|900|1|automatic|4"},
        // A weekday list of two flags takes the other five from the defaults.
        {R"(["A","B",46000,46100,1,"manual",2,[0,0],480,900])", "A|0,0,0,0,0,0,1|480|900|1|manual|2"},
        {R"(["A","B",46000,46100,1,"manual",2,"2F010000070000000D000000000000000000F03F0D00000000000000000000000D00000000000000000000000D00000000000000000000000D00000000000000000000000D000000000000000000F03F0D000000000000000000F03F",480,900])",
         "A|1,0,0,0,0,1,1|480|900|1|manual|2"},
    };
    const std::string area = m_saveArea;
    // The lambda runs inside the planner, so it only records named texts. The comparisons with the
    // table come after the run, from the result.
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            // No row stores 4 as its catch-up days, so a 4 in the result can only come from this
            // default.
            SetG(v::days_to_get_back_on_track_default, 4);
            for (const Item& item : items) {
                // The array is left open here; the loop adds the numbers and the call below closes
                // it. The name is stored with its ampersand written as QwErTy[AND], and the table
                // expects it back as "n&".
                std::string list = R"(["nQwErTy[AND]","d")";
                // Each number equals its own position in the stored list, so a slot that moved or
                // was filled in can be told from the result. For 9 entries this adds 2 to 8.
                for (int k = 2; k < item.entries; ++k) list += "," + std::to_string(k);
                V course = LoadCourseText(area, R"({"sync_time":[1],"content":{"0":)" + list + "]}}");
                std::string slots = Join(At(app::Of(course, v::course_content), 0));
                // The blank task list is shortened to B wherever its text occurs, which keeps the
                // table readable and independent of the global's actual value.
                const std::string blank = app::Text(G(v::blank_ds_list_string));
                for (std::size_t at; (at = slots.find(blank)) != std::string::npos;)
                    slots.replace(at, blank.size(), "B");
                p.Put("item " + std::to_string(item.entries), slots);
            }
            for (std::size_t i = 0; i < mains.size(); ++i) {
                V course =
                    LoadCourseText(area, std::string(R"({"content":{},"settings":{"main":)") + mains[i].main + "}}");
                // The order of the parts has to follow the field list given above the table, since
                // the whole line is compared as one text.
                p.Put("main " + std::to_string(i),
                      app::Text(app::Cat(app::Of(course, v::course_name), "|",
                                         V(Join(app::Of(course, v::course_weekdays)).c_str()), "|",
                                         app::bi::string(C(), app::Of(course, v::course_start_time)), "|",
                                         app::bi::string(C(), app::Of(course, v::course_end_time)), "|",
                                         app::bi::string(C(), app::Of(course, v::course_assignments_per_day)), "|",
                                         app::Of(course, v::schedule_type), "|",
                                         app::bi::string(C(), app::Of(course, v::days_to_get_back_on_track)))));
            }
        },
        Berlin());
    // A run that ended early would leave results out, so the exit code is checked first and the
    // planner's output shown, before the single rows are compared.
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Item& item : items)
        EXPECT_EQ(r.First("item " + std::to_string(item.entries)), item.slots) << item.entries;
    for (std::size_t i = 0; i < mains.size(); ++i)
        EXPECT_EQ(r.First("main " + std::to_string(i)), mains[i].fields) << i;
}

TEST_F(StoreTest, ADashboardCopyTakesItsItemsSlotForSlotWhateverTheirLength) {
    // With 9 entries slot 7 keeps the stored 7 and slots 9 to 13 are undefined, where the courses
    // loader would put a 0 into slot 7 and move the rest along. Each result has 14 slots, whatever
    // the length of the list.
    struct Item {
        int entries;
        const char* slots; // the item after loading
    };
    // Slots 2 to 13 are the stored entries as they are, undefined past the list; the older
    // layouts of the courses file are not filled in.
    const std::vector<Item> items = {
        {9, "n&,d,2,3,4,5,6,7,8,undefined,undefined,undefined,undefined,undefined"},
        {10, "n&,d,2,3,4,5,6,7,8,9,undefined,undefined,undefined,undefined"},
        {11, "n&,d,2,3,4,5,6,7,8,9,10,undefined,undefined,undefined"},
        {12, "n&,d,2,3,4,5,6,7,8,9,10,11,undefined,undefined"},
        {14, "n&,d,2,3,4,5,6,7,8,9,10,11,12,13"},
    };
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            qf::Ctx c = C();
            for (const Item& item : items) {
                // Each copy loads as a course record of its own, so the previous one is removed
                // first; otherwise two records could answer to the same id.
                app::bi::instance_destroy(c, app::ob_course);
                std::string list = R"(["nQwErTy[AND]","d")";
                for (int k = 2; k < item.entries; ++k) list += "," + std::to_string(k);
                // Dashboard copies lie under the save area's root and not in the account's folder.
                // The test writes the file with a forward slash, the planner's script takes the
                // same place with a backslash.
                WriteFile(SaveFile(area, "copies/alg1.course"), R"({"sync_time":[1],"content":{"0":)" + list + "]}}");
                qf::CallScript(c, &qfl_Script_sc_load_course_for_dashboard, "copies\\alg1.course");
                // TheCourse() leaves out the record held in DashboardCopy(). Nothing in this test
                // sets that, so the loaded copy is found like any course.
                p.Put("item " + std::to_string(item.entries), Join(At(app::Of(TheCourse(), v::course_content), 0)));
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Item& item : items)
        EXPECT_EQ(r.First("item " + std::to_string(item.entries)), item.slots) << item.entries;
}

// Three situations differ: a list that is too short gives undefined, a text where a number belongs
// keeps the old value, and a missing key changes nothing. From shares of 1 and 1, [0] gives
// 0|undefined, ["x",0] gives 1|0, and a file without "share" gives 1|1.
TEST_F(StoreTest, AValueAStoredListDoesNotHoldReadsAsUndefinedAndATextIsKeptOut) {
    struct Case {
        const char* file;
        const char* text;
        const char* read; // calendars: neutral|impactful share; state: sync id|dark mode; course: its share
    };
    const std::vector<Case> cases = {
        {"ann@x.org/calendar.events", R"({"share":[0]})", "0|undefined"},
        {"ann@x.org/calendar.events", R"({"share":[0,0]})", "0|0"},
        {"ann@x.org/calendar.events", R"({"share":["x",0]})", "1|0"},
        {"ann@x.org/calendar.events", R"({"sync_time":[1]})", "1|1"},
        {"state.info", R"({"sync_id":[],"color":[]})", "undefined|undefined"},
        {"state.info", R"({"sync_id":["77"],"color":["x"]})", "77|0"},
        {"ann@x.org/alg1.course", R"({"share":[],"content":{}})", "undefined"},
        {"ann@x.org/alg1.course", R"({"share":["x"],"content":{}})", "0"},
    };
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            qf::Ctx c = C();
            // The event store has to exist before the loop can empty its calendar_event.
            Make(app::ob_persistent_events);
            auto text = [&c](const V& value) { return app::Text(app::bi::string(c, value)); };
            for (std::size_t i = 0; i < cases.size(); ++i) {
                // Both shares start at 1 in every case, so a 1 read back means the loader left the
                // value alone and a 0 means it was written.
                SetOf(G(v::neutral_id), v::share, 1);
                SetOf(G(v::impactful_id), v::share, 1);
                SetG(v::sync_id, "4242");
                SetG(v::dark_mode, 0); // as it stands: no room restart
                SetOf(V(app::ob_persistent_events), v::calendar_event, qf::NewArray());
                WriteFile(SaveFile(area, cases[i].file), cases[i].text);
                // Held as a std::string so that the comparisons below compare the text and not two
                // pointers.
                const std::string file = cases[i].file;
                std::string read;
                // The file's name picks the loader. The course branch writes its file a second
                // time through LoadCourseText, with the same text.
                if (file == "state.info") {
                    qf::CallScript(c, &qfl_Script_sc_load_state);
                    read = text(G(v::sync_id)) + "|" + text(G(v::dark_mode));
                } else if (file == "ann@x.org/alg1.course") {
                    // A new course's share is false.
                    read = text(app::Of(LoadCourseText(area, cases[i].text), v::share));
                } else {
                    qf::CallScript(c, &qfl_Script_sc_load_calendars);
                    read =
                        text(app::Of(G(v::neutral_id), v::share)) + "|" + text(app::Of(G(v::impactful_id), v::share));
                }
                p.Put("case " + std::to_string(i), read);
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(r.First("case " + std::to_string(i)), cases[i].read) << i;
}

// A feed's id names its files: an entry that is no text makes no calendar, whose file names
// could not be built when the account opens.
TEST_F(StoreTest, AFeedListEntryThatIsNoTextMakesNoCalendar) {
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            // The file must be in place before the event store is made on the next line, because
            // making it is what loads the feeds; no loader is called by hand here. Of the entries
            // 5, "feed1" and null only the text may become a calendar.
            WriteFile(SaveFile(area, "ann@x.org/icals.info"), R"({"sync_time":[1],"icals":[5,"feed1",null]})");
            Make(app::ob_persistent_events);
            V feeds = G(v::google_id);
            std::string ids;
            for (int i = 0; i < qf::Length(feeds); ++i)
                ids += (i ? "," : "") + app::Text(app::Of(At(feeds, i), v::unique_id));
            p.Put("feeds", ids);
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("feeds"), "feed1");
    // A script error can be reported in the output while the run still ends with 0, so the exit
    // code alone would not show it.
    EXPECT_EQ(r.output.find("ERROR in"), std::string::npos) << r.output.substr(0, 3000);
}

TEST_F(StoreTest, ThePanelTakesTheStoredOrderAndPutsTheRestAfter) {
    // A flag in "visible" belongs to the entry at the same position in "order", even when that
    // entry is skipped. For ["gone","neutral"] with [1,0], "gone" uses up the 1, neutral moves to
    // the top and takes the 0, and impactful and alg1 follow in their old order, still shown.
    // Without "order" the flags have nothing to belong to and are ignored.
    struct Case {
        const char* file;  // ccs.info
        const char* order; // the rows' unique ids after loading
        const char* shown; // their `show` flags
    };
    const std::vector<Case> cases = {
        {R"({"order":["alg1","neutral","impactful"],"visible":[0,1,1]})", "alg1,neutral,impactful", "0,1,1"},
        // A stale entry is skipped without a gap; an unstored row goes to the end.
        {R"({"order":["gone","neutral"],"visible":[1,0]})", "neutral,impactful,alg1", "0,1,1"},
        // A repeated identifier finds no second row of its own.
        {R"({"order":["neutral","neutral","impactful"],"visible":[0,0,0]})", "neutral,impactful,alg1", "0,0,1"},
        // Lists shorter than "order" leave the rows they do not cover.
        {R"({"order":["impactful","alg1"],"visible":[0]})", "impactful,alg1,neutral", "0,1,1"},
        {R"({"visible":[0,0,0]})", "impactful,neutral,alg1", "1,1,1"},
    };
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            // An id is all the course needs here: TheCourse() finds it by that, and the stored
            // order names it by that.
            SetOf(Make(app::ob_course), v::unique_id, "alg1");
            for (std::size_t i = 0; i < cases.size(); ++i) {
                // Each load changes flags and row order, so both are put back for every case: all
                // rows shown, in the order impactful, neutral, alg1. A 0 in the result then comes
                // from this case's file.
                for (const V& item : {G(v::impactful_id), G(v::neutral_id), TheCourse()}) SetOf(item, v::show, true);
                PanelRows(false);
                WriteFile(SaveFile(area, "ann@x.org/ccs.info"), cases[i].file);
                qf::CallScript(C(), &qfl_Script_sc_load_ccs);
                V rows = app::Of(V(app::ob_calendar_course_selector), v::list);
                std::string order, shown;
                for (int k = 0; k < qf::Length(rows); ++k) {
                    // Slot 2 of a row holds the calendar or course itself, as PanelRows lays it
                    // out.
                    V item = At(At(rows, k), 2);
                    order += (k ? "," : "") + app::Text(app::Of(item, v::unique_id));
                    shown += (k ? "," : "") + app::Text(app::bi::string(C(), app::Of(item, v::show)));
                }
                p.Put("order " + std::to_string(i), order);
                p.Put("shown " + std::to_string(i), shown);
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.First("order " + std::to_string(i)), cases[i].order) << i;
        EXPECT_EQ(r.First("shown " + std::to_string(i)), cases[i].shown) << i;
    }
}

TEST_F(StoreTest, PreferenceListsKeepWhatTheyDoNotCoverWell) {
    // A "ui" list that begins with 5 has the word at position 3; one that begins with 6 has the
    // dark mode there and the word at position 4. Grade ranges are read in threes, so the trailing
    // 50,60 is dropped. The week curve is read in pairs: [0,1,50,2,70] gives [0,1],[50,2] without
    // the 70, and [0,"x",50] holds no usable pair, so the curve stays 0.
    struct Case {
        const char* json;
        const char* expected; // font size|dark mode|word|grade ranges|week curve|permissions 0..3
    };
    const std::vector<Case> cases = {
        {R"({"ui":[5,12,1,"Class"]})", "12|0|Class|A:90-100,F:0-59|0|0,0,0,0"},
        {R"({"ui":[6,14,0,1,"Subject"]})", "14|1|Subject|A:90-100,F:0-59|0|0,0,0,0"},
        // Wrong kinds and missing positions keep the globals.
        {R"({"ui":["red",null,1]})", "13|0|Course|A:90-100,F:0-59|0|0,0,0,0"},
        {R"({"grade_ranges":[80,100,"B",0,79,"C",50,60],"permissions":[1,"x"]})",
         "13|0|Course|B:80-100,C:0-79|0|1,0,0,0"},
        {R"({"skew_week":[0,1,50,2,70]})", "13|0|Course|A:90-100,F:0-59|[0,1],[50,2]|0,0,0,0"},
        {R"({"skew_week":[0,"x",50]})", "13|0|Course|A:90-100,F:0-59|0|0,0,0,0"},
    };
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            for (std::size_t i = 0; i < cases.size(); ++i) {
                // The globals are set afresh for every case, since a load leaves alone what it
                // does not cover and values of the case before would show through. No file stores
                // a font size of 13, so 13 means kept.
                SetG(v::font_size, 13);
                SetG(v::dark_mode, 0);
                SetG(v::terminology_course, "Course");
                SetG(v::grade_ranges, Array({Array({V(90), V(100), V("A")}), Array({V(0), V(59), V("F")})}));
                SetG(v::skew_week, 0);
                SetG(v::permissions, app::store::bi::array_create(C(), 10, false));
                // The preferences loader expects the JSON enciphered and then made safe for the
                // server, so the test applies both scripts in that order.
                V text = qf::CallScript(C(), &qfl_Script_sc_encipher, V(cases[i].json));
                text = qf::CallScript(C(), &qfl_Script_sc_safe_for_server, text);
                V file = app::bi::file_text_open_write(C(), "ann@x.org\\preferences.info");
                app::bi::file_text_write_string(C(), file, text);
                // Closed before the load, so that the loader finds the complete text.
                app::bi::file_text_close(C(), file);
                qf::CallScript(C(), &qfl_Script_sc_load_preferences);
                std::string ranges;
                V list = G(v::grade_ranges);
                // A range is stored as low, high, letter and printed with the letter first: 80,
                // 100, "B" becomes "B:80-100".
                for (int k = 0; k < qf::Length(list); ++k)
                    ranges += (k ? "," : "") + app::Text(At(At(list, k), 2)) + ":" +
                              app::Text(app::bi::string(C(), At(At(list, k), 0))) + "-" +
                              app::Text(app::bi::string(C(), At(At(list, k), 1)));
                V permissions = G(v::permissions);
                std::string first;
                for (int k = 0; k < 4; ++k)
                    first += (k ? "," : "") + app::Text(app::bi::string(C(), At(permissions, k)));
                // The curve is either the number 0 or an array of pairs, and Join can only take
                // the array.
                V week = G(v::skew_week);
                p.Put("case " + std::to_string(i), app::Text(app::bi::string(C(), G(v::font_size))) + "|" +
                                                       app::Text(app::bi::string(C(), G(v::dark_mode))) + "|" +
                                                       app::Text(G(v::terminology_course)) + "|" + ranges + "|" +
                                                       (week.kind() == VALUE_ARRAY ? Join(week) : "0") + "|" + first);
            }
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(r.First("case " + std::to_string(i)), cases[i].expected) << i;
}

TEST_F(StoreTest, TheStoredPermissionsGoOverTheDefaultsAndLeaveWhatLiesPastThem) {
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount();
            qf::Ctx c = C();
            // Twelve flags, all true, make three parts of the result visible: slots 0 to 2 take
            // the stored 1,0,1, slots 3 to 9 turn to 0 although they were true, and slots 10 and
            // 11 keep their 1.
            SetG(v::permissions, app::store::bi::array_create(c, 12, true));
            V text = qf::CallScript(c, &qfl_Script_sc_encipher, V(R"({"permissions":[1,0,1]})"));
            text = qf::CallScript(c, &qfl_Script_sc_safe_for_server, text);
            V file = app::bi::file_text_open_write(c, "ann@x.org\\preferences.info");
            app::bi::file_text_write_string(c, file, text);
            app::bi::file_text_close(c, file);
            qf::CallScript(c, &qfl_Script_sc_load_preferences);
            p.Put("permissions", Join(G(v::permissions)));
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("permissions"), "1,0,1,0,0,0,0,0,0,0,1,1");
}

TEST_F(StoreTest, TheViewFileChoosesTheStartRoom) {
    // The same file can lead to different rooms depending on where the planner stands while
    // loading. A teacher's restored view asks for the dashboard from the sign-in room and for the
    // year view once in the dashboard; a student's restored view asks for the year view from both.
    struct Case {
        bool student, restored, inDashboard;
        int room; // the room requested last
    };
    const std::vector<Case> cases = {
        {true, false, false, app::RoomDashboard},
        {true, false, true, app::RoomMonth},
        // A teacher goes back to the view room: the dashboard once it has started.
        {false, false, false, app::RoomMonth},
        {false, false, true, app::RoomDashboard},
        {true, true, false, app::RoomYear},
        {true, true, true, app::RoomYear},
        {false, true, false, app::RoomDashboard},
        {false, true, true, app::RoomYear},
    };
    const std::string area = m_saveArea;
    auto runCases = [cases, area](Probe& p, bool inDashboard) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& k = cases[i];
            // The table is gone through twice, once in each room. Rows of the other room are
            // skipped but keep their index, so the result names still match the table.
            if (k.inDashboard != inDashboard) continue;
            UseAccount(k.student);
            // The boot room and a room outside the views count as not restored.
            WriteFile(SaveFile(area, "ann@x.org/view.info"),
                      k.restored ? R"({"view":["RoomYear",1,46100]})" : R"({"view":["RoomBoot",1,46100]})");
            // Cleared before the load, so that the value read afterwards is a request made by this
            // load. If it asks for no room, kRoomNone is recorded and the row fails.
            g_PendingRoom = kRoomNone;
            qf::CallScript(C(), &qfl_Script_sc_load_view);
            p.Put("room " + std::to_string(i), V(g_PendingRoom));
            // Cleared again so that the room requested by a case is not left pending and the
            // planner stays where the remaining cases need it.
            g_PendingRoom = kRoomNone;
        }
    };
    Launch run = Berlin();
    // The hook returns false until the dashboard half is done: it runs the first half in the
    // sign-in room, asks for the dashboard, passes over calls made in other rooms, and returns
    // true after the second half.
    run.hook = [runCases](int, Probe& p) {
        qf::Ctx c = C();
        // Without a current instance there is nothing to run the scripts on yet, so the hook waits
        // for a later call.
        if (!c.self) return false;
        if (app::CurrentRoom(c) == V(app::RoomLogin)) {
            runCases(p, false);
            // This has to follow runCases, which clears the pending room after each case and would
            // wipe out the request.
            app::bi::room_goto(c, app::RoomDashboard);
            return false;
        }
        if (app::CurrentRoom(c) != V(app::RoomDashboard)) return false;
        runCases(p, true);
        return true;
    };
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(r.First("room " + std::to_string(i)), std::to_string(cases[i].room)) << i;
    }
}

// The event store's operations inside the planner: new events in the day and month rooms, blocks
// written back and moved, rows of one calendar removed with the others renumbered, the calendar's
// side-panel entry removed from the ccs file, and the view picker's tabs.
#include "CalendarFixture.h"

#include "tools/testserver/Control.h"

#include <algorithm>
#include <filesystem>

using namespace planner_test;

namespace {
// Runs the script with self set to the instance `self`.
template <class... A> V CallWith(CompiledScript script, const V& self, A&&... args) {
    // Keeps the result of the last pass only, and the arguments are forwarded on each pass, so
    // self should name a single instance. When the loop matches nothing, the default value is
    // returned and the script never runs.
    V out;
    qf::Ctx here = C();
    for (qf::With w(here, self); w.next();) out = qf::CallScript(here, script, std::forward<A>(args)...);
    return out;
}
// The block that was made last, its row and the view's grid, as one line.
std::string Added(int view) {
    V rows = Rows();
    const int n = qf::Length(rows);
    // The new block is found through active_event of the details instance, so a creating script
    // that forgot to set it would show here as a wrong index and object.
    V block = app::Of(V(app::ob_calendar_event_details), v::active_event);
    V grid = app::Of(V(view), v::event_list);
    // event_counter is the number of grid entries in use, so the newest one sits at c - 1. The
    // grid's own height can't serve for that: it may be far larger than the count, as 420 or 500
    // against 5.
    const int c = app::Of(V(view), v::event_counter).i32();
    std::string out = "rows " + std::to_string(n) + " | index " + Show(app::Of(block, v::calendar_event_index));
    out += " | object " + Show(app::Of(block, v::object_index)) + " | row";
    // Cells 0 to 8 are start date, end date, start time, end time, title, description, calendar,
    // recover and save. Empty texts still get their leading space, which is why the expected lines
    // hold runs of three spaces.
    for (int k = 0; k < 9; ++k) out += " " + Show(At(At(rows, n - 1), k));
    // Column 0 of the grid holds the block and column 1 its key. The block is compared rather than
    // printed, as its id differs from run to run.
    out += " | grid " + Show(qf::GridGet(grid, 0, c - 1) == block ? V(1) : V(0)) + " " +
           Show(qf::GridGet(grid, 1, c - 1)) + " | height " + Show(app::bi::ds_grid_height(C(), grid));
    out += " | uninitiated " + Show(app::Of(V(app::ob_calendar_event_details), v::uninitiated));
    return out;
}
} // namespace

// Five events are made one after another in a single run, so each expected line also depends on
// the earlier calls: the row count and the index rise by one each time. The whole sequence is run
// once per room, because the room decides both the view that owns the grid and the object the
// block is made of.
TEST_F(PlannerTest, ANewEventIsABlockOfTheRoomsViewAndARowAtTheEnd) {
    for (int room : {app::RoomDays, app::RoomMonth}) {
        const int view = room == app::RoomDays ? app::ob_days : app::ob_month;
        const int block = room == app::RoomDays ? app::ob_day_calendar_event : app::ob_month_calendar_event;
        Result r = InCalendarRoom(
            *this, room,
            [view](Probe& p) {
                qf::Ctx c = C();
                // The view and the details instance must exist before the first call, since the
                // record of each event is read from both of them.
                app::bi::instance_create_layer(c, 0, 0, "la_10", view);
                app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_calendar_event_details);
                V impactful = G(v::impactful_id);
                p.Put("calendar", impactful);
                // Cleared first, so that the 1 expected after the one-date call can only come from
                // the script.
                app::SetOf(V(app::ob_calendar_event_details), v::uninitiated, false);
                CallWith(&qfl_Script_sc_ob_calendar_add_new, impactful, 45500);
                p.Put("one", Added(view));
                // Cleared again because the first call left it at 1. The six-value form is
                // expected to leave it at 0, which an old 1 would hide.
                app::SetOf(V(app::ob_calendar_event_details), v::uninitiated, false);
                // The values after the calendar are start date, end date, start time, end time,
                // title and description. The line break in the description checks that such text
                // reaches the row whole; it comes back in the record as a backslash and an n.
                CallWith(&qfl_Script_sc_ob_calendar_add_new, impactful, 45501, 45503, 540, 600, "Trip", "Bus\nat 8");
                p.Put("six", Added(view));
                // Any count but six is the one-date form.
                CallWith(&qfl_Script_sc_ob_calendar_add_new, impactful, 45502, 45509, 1);
                p.Put("three", Added(view));
                // Seven values: only the first is used, so the row reads 45503 45503 0 1439 with
                // empty texts, and none of the numbers 1 to 6 appears in it.
                CallWith(&qfl_Script_sc_ob_calendar_add_new, impactful, 45503, 1, 2, 3, 4, 5, 6);
                p.Put("seven", Added(view));
                // A taller grid keeps its height.
                app::bi::ds_grid_resize(c, app::Of(V(view), v::event_list), 2, 500);
                CallWith(&qfl_Script_sc_ob_calendar_add_new, impactful, 45504);
                p.Put("tall", Added(view));
            },
            NewRun());
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string id = Show(V(block));
        // Rebuilds the text of Added for the n-th event: n rows in the store, index n - 1, and a 1
        // after "grid" for the block being found in the last used entry.
        auto line = [&](int n, const std::string& row, const std::string& key, int height, const char* uninit) {
            return "rows " + std::to_string(n) + " | index " + std::to_string(n - 1) + " | object " + id + " | row " +
                   row + " | grid 1 " + key + " | height " + std::to_string(height) + " | uninitiated " + uninit;
        };
        // The calendar's id exists only inside the planner's run, so it is taken from the record
        // instead of being written into the expected text.
        const std::string cal = r.First("calendar");
        const int base = room == app::RoomDays ? 0 : 420; // the month grid is made 420 rows high
        // The grid grows only when the entries no longer fit. In the day room the height follows
        // the count, 1, 2, 3, 4; in the month room max(420, n) stays at 420 for all of them.
        auto h = [&](int n) { return std::max(base, n); };
        // The key is compared as text with 17 significant digits: 45500.900000000001 is how the
        // double nearest to 45500.9 prints. A sum done in another order could differ in the last
        // digit and fail here.
        EXPECT_EQ(r.First("one"), line(1, "45500 45500 0 1439   " + cal + " 0 1", "45500.900000000001", h(1), "1"));
        EXPECT_EQ(r.First("six"),
                  line(2, "45501 45503 540 600 Trip Bus\\nat 8 " + cal + " 0 1", "45501.300000000003", h(2), "0"));
        EXPECT_EQ(r.First("three"), line(3, "45502 45502 0 1439   " + cal + " 0 1", "45502.900000000001", h(3), "1"));
        EXPECT_EQ(r.First("seven"), line(4, "45503 45503 0 1439   " + cal + " 0 1", "45503.900000000001", h(4), "1"));
        EXPECT_EQ(r.First("tall"), line(5, "45504 45504 0 1439   " + cal + " 0 1", "45504.900000000001", 500, "1"));
    }
}

TEST_F(PlannerTest, ABlockWritesBackAndMovesToAnotherCalendar) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::Ctx c = C();
            V neutral = G(v::neutral_id), impactful = G(v::impactful_id);
            // Two rows of the same calendar, with the block tied to row 1. Row 0 is there to show
            // that neither the write-back nor the move touches a row other than the block's own.
            SetRows(Array(
                {Row(45500, 45500, 0, 1439, "a", "", impactful), Row(45501, 45501, 60, 120, "b", "", impactful)}));
            V block = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_month_calendar_event);
            app::SetOf(block, v::calendar_event_index, 1);
            // Every value differs from what row 1 holds, except the calendar, which changes only
            // in the later move. recover and save are given opposite values so that writing them
            // to each other's cell would be noticed.
            const std::pair<const qf::Var*, V> fields[] = {
                {&v::start_date, 45510},   {&v::end_date, 45511}, {&v::start_time, 30},
                {&v::end_time, 90},        {&v::title, "moved"},  {&v::description, "d"},
                {&v::calendar, impactful}, {&v::recover, true},   {&v::save, false}};
            for (const auto& [field, value] : fields) app::SetOf(block, *field, value);
            // The script takes no arguments: it reads the fields and calendar_event_index from
            // self, so it has to run with self set to the block.
            CallWith(&qfl_Script_sc_update_event, block);
            p.Put("rows", RowsText());
            p.Put("save cell", At(At(Rows(), 1), 8));
            p.Put("recover cell", At(At(Rows(), 1), 7));
            // Outside the calendar rooms no scheduling runs: only the row changes.
            qf::CallScript(c, &qfl_Script_sc_calendar_event_change_calendars, block, neutral);
            // The calendar is cell 6 of the row. The store is read afresh after the move, so the
            // checks see what the script wrote and not an earlier copy.
            p.Put("moved", V(At(At(Rows(), 1), 6) == neutral));
            p.Put("first kept", V(At(At(Rows(), 0), 6) == impactful));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("rows"), "45500 45500 0 1439 a \\n45510 45511 30 90 moved d\\n");
    EXPECT_EQ(r.First("save cell"), "0");
    EXPECT_EQ(r.First("recover cell"), "1");
    EXPECT_EQ(r.First("moved"), "1");
    EXPECT_EQ(r.First("first kept"), "1");
}

namespace {
// A store of rows r0, r1 ... whose calendars are "A" or "B", blocks of both views on given rows,
// and what is left after the rows of A are removed.
struct DeleteCase {
    const char* name;
    const char* calendars;  // one letter per row; '-' for a deleted entry held as -1
    // Several blocks may stand on the same row, and each of them has to be removed or renumbered.
    std::vector<int> month; // row of each month block
    std::vector<int> day;   // row of each day block
    const char* rowsAfter;  // titles of the rows left, in order
    std::vector<int> monthAfter, dayAfter;
};
// In "rows 0 and 2 of five", r1, r3 and r4 move to places 0, 1 and 2. The month blocks on 0 and 2
// go, and those on 1, 3, 3 and 4 become 0, 1, 1 and 2. A -1 entry belongs to no calendar but still
// takes up a place, so in the last case a block on row 3 ends on row 2.
const DeleteCase kDeletes[] = {
    {"none of the calendar", "BBB", {0, 1, 2}, {2}, "r0 r1 r2", {0, 1, 2}, {2}},
    {"all of the calendar", "AAA", {0, 1, 2, 2}, {0}, "", {}, {}},
    {"rows 0 and 2 of five", "ABABB", {0, 1, 2, 3, 3, 4}, {2, 3}, "r1 r3 r4", {0, 1, 1, 2}, {1}},
    {"the last row", "BBA", {2, 0}, {1, 2}, "r0 r1", {0}, {1}},
    {"an empty store", "", {}, {}, "", {}, {}},
    {"deleted entries keep their places", "-AB-", {0, 1, 2, 3}, {2}, "-1 r2 -1", {0, 1, 2}, {1}},
};
// The blocks' rows, in increasing order.
std::string Indexes(int object) {
    std::vector<int> rows;
    qf::Ctx c = C();
    for (qf::With w(c, V(object)); w.next();) rows.push_back(app::M(c, v::calendar_event_index).get().i32());
    // Sorted because the order in which the loop visits instances is not part of what is tested.
    std::sort(rows.begin(), rows.end());
    std::string out;
    for (int row : rows) out += std::to_string(row) + " ";
    return out;
}
// Has to use the same format as Indexes, including the space after the last number, because the
// two are compared as strings.
std::string Expected(const std::vector<int>& rows) {
    std::string out;
    for (int row : rows) out += std::to_string(row) + " ";
    return out;
}
} // namespace

TEST_F(PlannerTest, RemovingACalendarsRowsRenumbersTheRestAndTheirBlocks) {
    Result r = InCalendarRoom(
        *this, app::RoomMonth,
        [](Probe& p) {
            qf::Ctx c = C();
            V a = NewCalendar("a", "A"), b = NewCalendar("b", "B");
            for (const DeleteCase& d : kDeletes) {
                // All cases share one room and one run, so blocks left from the case before would
                // be counted in this one.
                app::bi::instance_destroy(c, app::ob_month_calendar_event);
                app::bi::instance_destroy(c, app::ob_day_calendar_event);
                V rows = qf::NewArray();
                for (int i = 0; d.calendars[i]; ++i) {
                    const std::string title = "r" + std::to_string(i);
                    qf::SetIndex(rows, i,
                                 d.calendars[i] == '-' ? V(-1)
                                                       : Row(45500 + i, 45500 + i, 0, 60, title.c_str(), "",
                                                             d.calendars[i] == 'A' ? a : b));
                }
                SetRows(rows);
                for (int row : d.month)
                    app::SetOf(app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_month_calendar_event),
                               v::calendar_event_index, row);
                for (int row : d.day)
                    app::SetOf(app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_day_calendar_event),
                               v::calendar_event_index, row);
                // Both views' blocks exist at this moment, though the room is the month room: the
                // script has to renumber the day blocks too.
                qf::CallScript(c, &qfl_Script_sc_delete_calendar_events, a);
                std::string titles;
                // A deleted entry is a plain number and has no cells, so it is shown as itself;
                // reading a title from it would be wrong.
                for (int i = 0; i < qf::Length(Rows()); ++i)
                    titles += (i ? " " : "") +
                              (At(Rows(), i).kind() == VALUE_ARRAY ? Show(At(At(Rows(), i), 4)) : Show(At(Rows(), i)));
                p.Put(std::string(d.name) + " rows", titles);
                p.Put(std::string(d.name) + " month", Indexes(app::ob_month_calendar_event));
                p.Put(std::string(d.name) + " day", Indexes(app::ob_day_calendar_event));
                // With no rows left the length alone can't tell an empty array from a value that
                // is no array, so the kind is checked as well. The store must stay an array for
                // later events to be added.
                p.Put(std::string(d.name) + " is array", V(qf::Length(Rows()) > 0 || Rows().kind() == VALUE_ARRAY));
            }
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const DeleteCase& d : kDeletes) {
        EXPECT_EQ(r.First(std::string(d.name) + " rows"), d.rowsAfter) << d.name;
        EXPECT_EQ(r.First(std::string(d.name) + " month"), Expected(d.monthAfter)) << d.name;
        EXPECT_EQ(r.First(std::string(d.name) + " day"), Expected(d.dayAfter)) << d.name;
        EXPECT_EQ(r.First(std::string(d.name) + " is array"), "1") << d.name;
    }
}

namespace {
// The side-panel file before, the calendar removed and what its lists hold after.
struct CcsCase {
    const char* name;
    const char* before; // the first line of ccs.info; nullptr for no file
    const char* after;  // "order|colors|bars|visible|sync_time", or "unchanged"
};
// The place of the id in order decides which item leaves the other lists. In the first case x is
// found at 0, so 1, 4 and 7 go, and the second x stays. In the second case x is at 1, so colors
// [1,2] becomes 1. A missing list shows as "-", and sync_time must come through unchanged.
const CcsCase kCcs[] = {
    {"the first of two entries goes",
     R"({"sync_time":2024123,"order":["x","y","x"],"colors":[1,2,3],"bars":[4,5,6],"visible":[7,8,9]})",
     "y x|2 3|5 6|8 9|2024123"},
    {"a missing list is skipped", R"({"sync_time":7,"order":["y","x"],"colors":[1,2],"visible":[7,8]})", "y|1|-|7|7"},
    {"an id not listed leaves the file", R"({"sync_time":7,"order":["y"],"colors":[1],"bars":[4],"visible":[7]})",
     "unchanged"},
    {"no order list leaves the file", R"({"sync_time":7,"colors":[1]})", "unchanged"},
    {"damaged text leaves the file", "not json {", "unchanged"},
    // Lists that are no lists (a server's or an older planner's damaged file) are passed over as
    // missing ones: reading them as lists would stop the planner.
    {"an order that is no list leaves the file", R"({"sync_time":7,"order":"x","colors":[1]})", "unchanged"},
    {"a colour list that is no list is skipped",
     R"({"sync_time":7,"order":["x","y"],"colors":"red","bars":[4,5],"visible":[7,8]})", "y|red|5|8|7"},
};
} // namespace

TEST_F(PlannerTest, RemovingACalendarEditsItsSidePanelEntryAndAsksTheServer) {
    for (const CcsCase& k : kCcs) {
        const std::string ccs = SaveFile(m_saveArea, "ann@x.org/ccs.info");
        // Written before the launch, and each case has a run of its own, so no case sees a file
        // that another one edited.
        WriteFile(ccs, k.before);
        Launch run = NewRun();
        Result r = InCalendarRoom(
            *this, app::RoomDashboard,
            [&](Probe& p) {
                qf::Ctx c = C();
                qf::CallScript(c, &qfl_Script_sc_delete_calendar, NewCalendar("x", "X"));
                V file = app::bi::file_text_open_read(c, "ann@x.org/ccs.info");
                V map = app::bi::json_decode(c, app::bi::file_text_read_string(c, file));
                app::bi::file_text_close(c, file);
                std::string lists;
                for (const char* key : {"order", "colors", "bars", "visible"}) lists += ListText(map, key) + "|";
                // Recorded after the script call, so a run that stopped inside the script leaves
                // no record of this name.
                p.Put("lists", lists + Show(app::bi::ds_map_find_value(c, map, "sync_time")));
            },
            run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The removal ran to its end, with no runtime error.
        EXPECT_NE(r.First("lists"), "<none>") << k.name;
        // The raw text is compared for the "unchanged" cases. Equal lists would not be enough,
        // since a file decoded and written again could hold the same data in other words.
        const std::string after = ReadFile(ccs);
        if (std::string(k.after) == "unchanged")
            EXPECT_EQ(after, k.before) << k.name;
        else
            EXPECT_EQ(r.First("lists"), k.after) << k.name;
    }
}

// The request names the account and the calendar's file: the server, which checks the password,
// removes that file.
TEST_F(PlannerTest, TheRemoveRequestNamesTheCalendarsFileOnTheServer) {
    auto& store = m_server->Storage();
    store.CreateAccount("ann@x.org", "pw");
    // Both writes must succeed. Without x.ics on the server the wait would end at once and the
    // check for its absence would prove nothing; y.ics shows that only the named file goes.
    ASSERT_TRUE(store.WriteFile("ann@x.org", "x.ics", "BEGIN:VCALENDAR", "1"));
    ASSERT_TRUE(store.WriteFile("ann@x.org", "y.ics", "BEGIN:VCALENDAR", "1"));
    WriteFile(SaveFile(m_saveArea, "ann@x.org/ccs.info"), R"({"order":["x"]})");
    const std::string data = m_serverData;
    // Looks at the server's folder on disk, at any depth, so it doesn't depend on how accounts are
    // laid out there. The path is captured by value, which lets the function be copied into the
    // hook.
    auto gone = [data] {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
            if (entry.path().filename() == "x.ics") return false;
        return true;
    };
    Launch run = NewRun();
    run.hook = Play({{[] {
                          // The account and password match those created on the server; the
                          // request could not be accepted otherwise.
                          UseAccount("ann@x.org", "pw", true);
                          app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                          qf::CallScript(C(), &qfl_Script_sc_delete_calendar, NewCalendar("x", "X"));
                      },
                      gone, nullptr, 1200}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("finished 0"), "1");
    EXPECT_FALSE(store.ReadFile("ann@x.org", "x.ics").has_value());
    EXPECT_TRUE(store.ReadFile("ann@x.org", "y.ics").has_value());
    // Exactly one request: a repeated one would leave the files in the same state and be seen only
    // in the log.
    EXPECT_EQ(LogCount("remove ann@x.org"), 1u);
}

TEST_F(PlannerTest, WithoutASidePanelFileNothingIsRemoved) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::CallScript(C(), &qfl_Script_sc_delete_calendar, NewCalendar("x", "X"));
            // The script must not create the file when there was none to edit.
            p.Put("file", V(app::bi::file_exists(C(), "ann@x.org/ccs.info")));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("file"), "0");
}

namespace {
struct MenuCase {
    const char* name;
    int roomWidth; // against a threshold of 1000
    bool student;
    const char* menu;
};
// 999 and 1000 stand on both sides of the limit: a room exactly as wide as the threshold already
// gets Year. Students depends on the account alone and comes last, after Year when both are shown.
const MenuCase kMenus[] = {
    {"narrow student", 999, true, "Day Week Month"},
    {"narrow teacher", 999, false, "Day Week Month Students"},
    {"at the threshold, student", 1000, true, "Day Week Month Year"},
    {"wide teacher", 1280, false, "Day Week Month Year Students"},
};
} // namespace

TEST_F(PlannerTest, TheViewPickerOffersTheViewsTheRoomAndTheAccountAllow) {
    Result r = InCalendarRoom(
        *this, app::RoomDashboard,
        [](Probe& p) {
            qf::Ctx c = C();
            // Fixed numbers make the expected sizes plain: the height is 2 * 16 = 32 and the gap
            // is 21.
            app::SetG(v::event_height_max, 16);
            app::SetG(v::height_mid, 21);
            V picker = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_view_picker);
            const int realWidth = qf::BuiltinGet(c, v::room_width).i32();
            for (const MenuCase& m : kMenus) {
                // The room keeps its real width, so the threshold is moved instead, keeping the
                // same distance. With a real width of 1366, the 999 case sets 1367, one more than
                // the room, and the 1000 case sets 1366, equal to it.
                app::SetG(v::calendar_view_picker_show_year_room_width, 1000 + realWidth - m.roomWidth);
                UseAccount("ann@x.org", "pw", m.student);
                // Deliberately not the font that the captions are measured with below, so the
                // script has to choose the button font itself to get the right width.
                app::bi::draw_set_font(c, G(v::font_main_bold));
                // Run twice on the same picker: the second call must start the menu and the width
                // anew, not add its tabs to those already there.
                for (int twice = 0; twice < 2; ++twice) CallWith(&qfl_Script_sc_calendar_menu_setup, picker);
                V menu = app::Of(picker, v::menu);
                std::string tabs;
                double widths = 0;
                app::bi::draw_set_font(c, G(v::font_button));
                for (int i = 0; i < qf::Length(menu); ++i) {
                    tabs += (i ? " " : "") + Show(At(menu, i));
                    // Taken off w below, so that only the gaps remain. For four tabs these are 21
                    // * 3.5 = 73.5.
                    widths += app::bi::string_width(c, At(menu, i)).real();
                }
                app::bi::draw_set_font(c, G(v::font_main_bold));
                p.Put(std::string(m.name) + " menu", tabs);
                // w is the captions' widths plus a gap per tab less half a gap; h is two rows.
                p.Put(std::string(m.name) + " w",
                      V(app::Of(picker, v::w).real() - widths - 21 * (qf::Length(menu) - 0.5)));
                p.Put(std::string(m.name) + " h", app::Of(picker, v::h));
                p.Put(std::string(m.name) + " gap", app::Of(picker, v::gap));
                // Guards the width check: if captions measured as zero, w could match on its gaps
                // alone.
                p.Put(std::string(m.name) + " caption width", V(widths > 0));
            }
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const MenuCase& m : kMenus) {
        EXPECT_EQ(r.First(std::string(m.name) + " menu"), m.menu) << m.name;
        EXPECT_EQ(r.First(std::string(m.name) + " w"), "0") << m.name;
        EXPECT_EQ(r.First(std::string(m.name) + " h"), "32") << m.name;
        EXPECT_EQ(r.First(std::string(m.name) + " gap"), "21") << m.name;
        EXPECT_EQ(r.First(std::string(m.name) + " caption width"), "1") << m.name;
    }
}

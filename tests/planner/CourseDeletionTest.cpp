// Deleting the open course from the course room: both files asked off the server (the course's
// first), the first side-panel entry of the course taken out with its colour, bar and visibility,
// the local files and the course gone, and the calendar view's room shown; without a side-panel
// file nothing is asked of the server.
#include "CalendarFixture.h"

#include <filesystem>

using namespace planner_test;

TEST_F(PlannerTest, DeletingACourseRemovesItEverywhere) {
    // Both passes share one server and one save area, so each pass sets up its own files again:
    // the first ends with x.course and x.ag gone from the server, and may leave a ccs.info behind.
    for (bool withPanel : {true, false}) {
        SCOPED_TRACE(withPanel ? "with a side-panel file" : "without one");
        auto& store = m_server->Storage();
        store.CreateAccount("ann@x.org", "pw");
        ASSERT_TRUE(store.WriteFile("ann@x.org", "x.course", "{}", "1"));
        ASSERT_TRUE(store.WriteFile("ann@x.org", "x.ag", "{}", "1"));
        const std::string ccs = SaveFile(m_saveArea, "ann@x.org/ccs.info");
        // The pass without a side-panel file must not find the one written by the pass before.
        // Removing a file that does not exist is no error here.
        std::filesystem::remove(ccs);
        // The five lists are parallel, one position per side-panel entry. The course "x" stands at
        // positions 2 and 4, which shows whether one entry or both are taken out.
        if (withPanel)
            WriteFile(ccs, R"({"sync_time":7,"order":["a","b","x","c","x"],"colors":[1,2,3,4,5],)"
                           R"("bars":[6,7,8,9,10],"visible":[11,12,13,14,15]})");
        WriteFile(SaveFile(m_saveArea, "ann@x.org/x.course"), "{}");
        // The log goes on over both passes, so the checks below compare counts before and after
        // the run instead of totals.
        const std::size_t removesBefore = LogCount("remove ann@x.org");
        auto serverHas = [&store](const char* name) { return store.ReadFile("ann@x.org", name).has_value(); };
        Launch run = NewRun();
        run.hook = Play({{[] {
                              UseAccount("ann@x.org", "pw", true);
                              app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
                              SetRows(qf::NewArray());
                              app::bi::room_goto(C(), app::RoomCourse);
                          },
                          [] { return app::CurrentRoom(C()) == V(app::RoomCourse); }, nullptr},
                         {[] {
                              V course = Make(app::ob_course);
                              app::SetOf(course, v::unique_id, "x");
                              // The deletion script gets no argument: the open course is the one
                              // held here, and view_room is the room the run is expected to end
                              // in.
                              app::SetOf(V(app::ob_persistent), v::course_id, course);
                              app::SetOf(V(app::ob_persistent), v::view_room, app::RoomMonth);
                              qf::CallScript(C(), &qfl_Script_sc_delete_course);
                          },
                          [withPanel, serverHas] {
                              // With a side-panel file the step also waits until both files have
                              // left the server. Without one no removal is expected, so waiting
                              // for it would never end.
                              return app::CurrentRoom(C()) == V(app::RoomMonth) && RepliesHandled() &&
                                     (!withPanel || (!serverHas("x.course") && !serverHas("x.ag")));
                          },
                          [](Probe& p) {
                              qf::Ctx c = C();
                              p.Put("courses", app::bi::instance_number(c, app::ob_course));
                              p.Put("files", V(app::Is(app::bi::file_exists(c, "ann@x.org/x.course")) ||
                                               app::Is(app::bi::file_exists(c, "ann@x.org/x.ag"))));
                              // Without the file there is nothing to decode, so "lists" is put
                              // only when it exists and is checked only in the pass that wrote it.
                              if (!app::Is(app::bi::file_exists(c, "ann@x.org/ccs.info"))) return;
                              V file = app::bi::file_text_open_read(c, "ann@x.org/ccs.info");
                              V map = app::bi::json_decode(c, app::bi::file_text_read_string(c, file));
                              app::bi::file_text_close(c, file);
                              std::string lists;
                              for (const char* key : {"order", "colors", "bars", "visible"})
                                  lists += ListText(map, key) + "|";
                              p.Put("lists", lists + Show(app::bi::ds_map_find_value(c, map, "sync_time")));
                              app::bi::ds_map_destroy(c, map);
                          }}});
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        EXPECT_EQ(r.First("courses"), "0");
        EXPECT_EQ(r.First("files"), "0");
        if (withPanel) {
            // Position 2 is gone from each list: "x" with 3, 8 and 13. The second "x" keeps 5, 10
            // and 15, and sync_time stays 7.
            EXPECT_EQ(r.First("lists"), "a b c x|1 2 4 5|6 7 9 10|11 12 14 15|7");
            EXPECT_EQ(LogCount("remove ann@x.org") - removesBefore, 2u);
        } else {
            EXPECT_EQ(LogCount("remove ann@x.org") - removesBefore, 0u);
            EXPECT_TRUE(serverHas("x.course"));
        }
    }
}

// The publish button's caption and width on the course room's Edit page, before and after the
// course is published; other pages leave it alone.
TEST_F(PlannerTest, PublishButtonFollowsTheLibrary) {
    Result r = InCalendarRoom(
        *this, app::RoomCourse,
        [](Probe& p) {
            qf::Ctx c = C();
            // A second picker would make it unclear which instance the fields set below belong to.
            if (!app::Exists(c, app::ob_view_picker)) Make(app::ob_view_picker);
            const V picker(app::ob_view_picker), button = Make(app::ob_button);
            app::SetOf(picker, v::publish_button_id, button);
            app::SetOf(picker, v::selection, 0);
            app::SetG(v::terminology_course, "Course");
            // Sets whether the course counts as published, runs the script and returns the button
            // as "caption|width". The button keeps its state between calls, so the order of the
            // calls below matters.
            auto update = [&](bool published) {
                app::SetOf(V(app::ob_persistent), v::is_in_library, published);
                qf::CallScript(c, &qfl_Script_sc_publish_course_button_update);
                return Show(app::Of(button, v::text)) + "|" + Show(app::Of(button, v::w));
            };
            // The expected width is the caption's in the button font plus event_height_max.
            // string_width measures in the font in force, so the button font is set first and the
            // main font put back afterwards.
            auto width = [&](const char* text) {
                app::bi::draw_set_font(c, G(v::font_button));
                const V w = app::bi::string_width(c, text) + G(v::event_height_max);
                app::bi::draw_set_font(c, G(v::font_main));
                return Show(w);
            };
            p.Put("new", update(false));
            p.Put("new width", width("Publish course"));
            p.Put("published", update(true));
            p.Put("published width", width("Update published course"));
            app::SetOf(picker, v::selection, 1);
            // The flag goes back to unpublished while another page is selected. A script that
            // ignored the page would bring "Publish course" back, so an unchanged caption and
            // width show that it left the button alone.
            p.Put("other page", update(false));
        },
        NewRun());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("new"), "Publish course|" + r.First("new width"));
    EXPECT_EQ(r.First("published"), "Update published course|" + r.First("published width"));
    EXPECT_EQ(r.First("other page"), r.First("published"));
}

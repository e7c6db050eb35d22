// The course room and the view tabs, driven by pushed pointer events: the calendar tabs move
// between rooms (writing the view back), the course tabs rebuild the course pages and keep the
// edited course over a page change, a dialog blocks the tabs, and the Share page lists the
// teacher's students in their order with what each copy holds; the course editor's rows, pointer,
// saving, picture, row widgets, Tab focus and kept copy, and room visits that leave nothing behind.
//
// Sections:
//   [SECTION] The view tabs and the course pages
//   [SECTION] The editor's rows, pointer and saving
//   [SECTION] The editor's picture, row widgets, focus and kept copy
#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include "app/courses/Pages.h"
#include "support/BuiltinCount.h"

#include <sstream>

using namespace planner_test;

namespace {
namespace cpv = app::cp::v;
using app::Num;

V ListText(std::initializer_list<V> entries) {
    qf::Ctx c = C();
    const V list = app::bi::ds_list_create(c);
    for (const V& e : entries) app::bi::ds_list_add(c, list, e);
    const V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
std::string ListEntries(const V& text) {
    qf::Ctx c = C();
    const V list = app::bi::ds_list_create(c);
    app::bi::ds_list_read(c, list, text);
    std::string out;
    for (int i = 0; i < app::bi::ds_list_size(c, list).i32(); ++i)
        out += (i ? "," : "") + Show(app::bi::ds_list_find_value(c, list, i));
    app::bi::ds_list_destroy(c, list);
    return out;
}
V Item(const char* name, const V& due, const V& tasks, const V& progress) {
    return Array({name, "", 30, due, 10, progress, -1, 0, "", -1, tasks, 0, 0, 0});
}
// A course of the given items open for the course room, with a teacher's account in use.
V OpenCourse(std::initializer_list<V> items, const char* schedule, bool student = false) {
    UseAccount("ann@x.org", "pw", student);
    qf::Ctx c = C();
    if (!app::Exists(c, app::ob_persistent_events))
        app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_persistent_events);
    const V course = Make(app::ob_course);
    app::SetOf(course, v::unique_id, "c1");
    app::SetOf(course, v::course_name, "Biology");
    app::SetOf(course, v::schedule_type, schedule);
    app::SetOf(course, v::course_start, G(v::today));
    app::SetOf(course, v::course_end, G(v::today) + V(60));
    V content = qf::NewArray();
    int i = 0;
    for (const V& item : items) qf::SetIndex(content, i++, item);
    app::SetOf(course, v::course_content, content);
    const V controller(app::ob_persistent);
    app::SetOf(controller, v::course_id, course);
    app::SetOf(controller, cpv::new_course, false);
    app::SetOf(controller, cpv::load_course_from_temporary, false);
    app::SetOf(controller, cpv::course_event_expand, -1);
    app::bi::room_goto(c, app::RoomCourse);
    return course;
}
V Picker() {
    return V(app::ob_view_picker);
}
V PickerField(const qf::Var& field) {
    return app::Of(Picker(), field);
}
// The middle of tab i, measured as the strip lays its tabs out.
std::pair<int, int> Tab(int i) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_button));
    V tx = PickerField(v::x);
    const V menu = PickerField(cpv::menu), gap = PickerField(cpv::gap);
    for (int k = 0; k < i; ++k) tx = tx + app::bi::string_width(c, At(menu, k)) + gap;
    const V tw = app::bi::string_width(c, At(menu, i)) + gap;
    app::bi::draw_set_font(c, G(v::font_main));
    return {int(Num(tx + tw / V(2))), int(Num(PickerField(v::y) + PickerField(v::h) / V(2)))};
}
// The left edge of tab i.
int TabLeft(int i) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_button));
    V tx = PickerField(v::x);
    const V menu = PickerField(cpv::menu), gap = PickerField(cpv::gap);
    for (int k = 0; k < i; ++k) tx = tx + app::bi::string_width(c, At(menu, k)) + gap;
    app::bi::draw_set_font(c, G(v::font_main));
    return int(Num(app::bi::ceil(c, tx)));
}
std::string Menu() {
    const V menu = PickerField(cpv::menu);
    std::string out;
    for (int i = 0; i < qf::Length(menu); ++i) out += (i ? "," : "") + Show(At(menu, i));
    return out;
}
bool Alive(const V& id) {
    return app::cp::Kept(id);
}
V EditorField(const qf::Var& field) {
    return app::Of(V(app::ob_course_editor), field);
}
std::string ItemNames(const V& items) {
    std::string out;
    for (int i = 0; i < qf::Length(items); ++i) out += (i ? "," : "") + Show(At(At(items, i), 0));
    return out;
}
bool Room(int room) {
    return app::CurrentRoom(C()) == V(room);
}
// The course room with its editor, and the replies to what its opening asked (the library's
// status of the course, which lays the editor out again) handled: a test of the editor's frames
// starts from there, whenever the reply comes.
bool CourseRoomReady() {
    return Room(app::RoomCourse) && app::Exists(C(), app::ob_course_editor) && RepliesHandled();
}
} // namespace

// [SECTION] The view tabs and the course pages
// The course tabs: the Edit page at the start, a page change that keeps the edited course in the
// controller and removes the editor one step later, the way back, a dialog that blocks the
// tabs, and the Share page's rows.
TEST_F(WidgetTest, CourseTabsRebuildThePagesAndKeepTheEditedCourse) {
    ServerAccount("c@x.org", "cpass11");
    const std::string folder = "ann@x.org";
    WriteFile(SaveFile(m_saveArea, folder + "/c1.course"), R"({"content":{},"settings":{"main":[1,2,3]}})");
    WriteFile(SaveFile(m_saveArea, "a@x.org/c1.course"), R"({"content":{},"settings":{"main":[1,2,3]}})");
    WriteFile(SaveFile(m_saveArea, "b@x.org/c1.course"), R"({"content":{},"settings":{"main":[1,2,4]}})");
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse({Item("One", -1, G(v::one_blank_entry_ds_list_string), G(v::one_false_entry_ds_list_string)),
                    Item("Two", -1, G(v::one_blank_entry_ds_list_string), G(v::one_false_entry_ds_list_string)),
                    Item("Three", -1, G(v::one_blank_entry_ds_list_string), G(v::one_false_entry_ds_list_string))},
                   "automatic");
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("menu", Menu());
        p.Put("selection", PickerField(cpv::selection));
        p.Put("was", PickerField(cpv::selection_was));
        p.Put("editor items", ItemNames(EditorField(cpv::list)));
        app::bi::draw_set_font(c, G(v::font_button));
        V w = G(v::event_height_max) * V(3);
        for (const char* tab : {"Edit", "Generate", "Import", "Share with Students"})
            w = w + app::bi::string_width(c, tab);
        app::bi::draw_set_font(c, G(v::font_main));
        p.Put("w", Show(PickerField(v::w)) + " " + Show(w));
        p.Put("expand", V(Alive(PickerField(cpv::expand_all_button_id))));
        p.Put("mode off", V(app::Exists(c, app::ob_counter) &&
                            !app::Is(app::bi::instance_exists(c, PickerField(cpv::course_assignments_per_day_id)))));
    });
    // To the Generate page.
    AddClick(frames, [] { return Tab(1); });
    frames.push_back(Until([] { return !app::Exists(C(), app::ob_course_editor); }, "the editor to go"));
    frames.push_back([](Probe& p) {
        const V controller(app::ob_persistent);
        p.Put("generate selection", PickerField(cpv::selection));
        p.Put("generate was", PickerField(cpv::selection_was));
        p.Put("kept", app::Of(controller, cpv::load_course_from_temporary));
        p.Put("kept items", ItemNames(app::Of(controller, cpv::course_content)));
        p.Put("edit widgets", V(Alive(PickerField(cpv::course_name_id)) || Alive(PickerField(cpv::back_on_track_id)) ||
                                Alive(PickerField(cpv::course_assignments_per_day_id))));
        p.Put("generator",
              V(Alive(PickerField(cpv::assignment_generator_id)) && Alive(PickerField(cpv::assignment_generate_id)) &&
                Alive(PickerField(cpv::expand_all_button_id))));
    });
    // Back to Edit: a new editor from the kept course.
    AddClick(frames, [] { return Tab(0); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_course_editor); }, "a new editor"));
    frames.push_back([](Probe& p) {
        p.Put("back items", ItemNames(EditorField(cpv::list)));
        p.Put("generator gone", V(!Alive(PickerField(cpv::assignment_generator_id))));
    });
    // A question window open: the tabs take no press.
    frames.push_back([](Probe&) {
        // Sized as its opener would size it (the dialogs' own layout is another area's).
        const V dialog = Make(app::ob_window_question);
        app::SetOf(dialog, v::w, 300);
        app::SetOf(dialog, v::h, 200);
        app::SetOf(dialog, v::x, 600);
        app::SetOf(dialog, v::y, 300);
    });
    AddClick(frames, [] { return Tab(2); });
    frames.push_back([](Probe& p) {
        p.Put("under a dialog", PickerField(cpv::selection));
        app::bi::instance_destroy(C(), app::ob_window_question);
    });
    // The Share page: three students in their order, with their copies' states.
    frames.push_back([](Probe&) {
        const struct {
            const char* name;
            int order;
            bool listed;
        } students[] = {{"b@x.org", 2, true}, {"a@x.org", 0, true}, {"c@x.org", 1, false}};
        for (const auto& st : students) {
            const V student = Make(app::ob_student);
            app::SetOf(student, cpv::username, st.name);
            app::SetOf(student, v::password, "cpass11");
            app::SetOf(student, cpv::order, st.order);
            app::SetOf(student, cpv::courses, st.listed ? Array({"x.course", "c1.course"}) : Array({"x.course"}));
        }
    });
    AddClick(frames, [] { return Tab(3); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_surface_scrollable); }, "the Share page"));
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V panel = app::Of(V(app::ob_surface_scrollable), v::id);
        const V rows = app::Of(panel, cpv::share_id), infos = app::Of(panel, cpv::share_info_id);
        std::string out;
        V widest = 0;
        for (int i = 0; i < qf::Length(rows); ++i) {
            const V row = At(rows, i);
            widest = app::bi::max(c, widest, app::bi::string_width(c, At(row, 2)));
            out += Show(app::Of(At(row, 0), cpv::username)) + ":" + Show(At(row, 2)) + ":" +
                   Show(app::Of(At(row, 1), cpv::disabled)) + ":" + Show(app::Of(At(infos, i), cpv::disabled)) + ";";
        }
        p.Put("share", out);
        p.Put("share widest", Show(app::Of(panel, cpv::max_share_width)) + " " + Show(widest));
        p.Put("share expand", V(Alive(PickerField(cpv::expand_all_button_id))));
        p.Put("share modified info", app::Of(At(infos, 2), cpv::description));
    });
    // The student without a copy is given one by the row's button (the panel placed where the
    // course window would put it).
    frames.push_back([](Probe&) {
        const V panel = app::Of(V(app::ob_surface_scrollable), v::id);
        app::SetOf(panel, v::x, 40);
        app::SetOf(panel, v::y, 100);
        app::SetOf(panel, v::w, 600);
        app::SetOf(panel, v::h, 300);
        app::SetOf(panel, cpv::update, true);
    });
    frames.push_back([](Probe&) {});
    AddClick(frames, [] {
        const V button = At(At(app::Of(V(app::ob_surface_scrollable), cpv::share_id), 1), 1);
        return std::pair<int, int>{int(Num(app::Of(button, v::x))) + 5, int(Num(app::Of(button, v::y))) + 5};
    });
    frames.push_back([](Probe& p) {
        const V row = At(app::Of(V(app::ob_surface_scrollable), cpv::share_id), 1);
        const V courses = app::Of(At(row, 0), cpv::courses);
        p.Put("shared", Show(app::Of(At(row, 0), cpv::username)) + ":" + Show(At(row, 2)) + ":" +
                            Show(app::Of(At(row, 1), cpv::disabled)) + ":" +
                            Show(At(courses, qf::Length(courses) - 1)));
    });
    frames.push_back(Until([] { return Queue().empty() && RepliesHandled(); }, "the copy's upload"));
    // The Import page: the library browser and preview, and the library asked for its list.
    AddClick(frames, [] { return Tab(2); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); },
                           "the Import page and the library's reply"));
    frames.push_back([](Probe& p) {
        p.Put("import", V(app::Exists(C(), app::ob_course_preview) && Alive(PickerField(cpv::import_button_id)) &&
                          app::Is(app::Of(PickerField(cpv::delete_button_id), cpv::disabled)) &&
                          !app::Exists(C(), app::ob_surface_scrollable) && !app::Exists(C(), app::ob_info)));
    });
    const std::size_t libraryBefore = LogCount("get_library");
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("import"), "1");
    EXPECT_EQ(LogCount("get_library") - libraryBefore, 1u);
    EXPECT_EQ(r.First("menu"), "Edit,Generate,Import,Share with Students");
    EXPECT_EQ(r.First("selection"), "0");
    EXPECT_EQ(r.First("was"), "-1");
    EXPECT_EQ(r.First("editor items"), "One,Two,Three");
    const std::string w = r.First("w");
    EXPECT_EQ(w.substr(0, w.find(' ')), w.substr(w.find(' ') + 1));
    EXPECT_EQ(r.First("expand"), "1");
    EXPECT_EQ(r.First("mode off"), "1") << "an automatic course has no assignments-per-day counter";
    EXPECT_EQ(r.First("generate selection"), "1");
    EXPECT_EQ(r.First("generate was"), "0");
    EXPECT_EQ(r.First("kept"), "1");
    EXPECT_EQ(r.First("kept items"), "One,Two,Three");
    EXPECT_EQ(r.First("edit widgets"), "0");
    EXPECT_EQ(r.First("generator"), "1");
    EXPECT_EQ(r.First("back items"), "One,Two,Three");
    EXPECT_EQ(r.First("generator gone"), "1");
    EXPECT_EQ(r.First("under a dialog"), "0");
    EXPECT_EQ(r.First("share"), "a@x.org:Shared:1:1;c@x.org:Not shared:0:1;b@x.org:Shared but modified:1:0;");
    const std::string widest = r.First("share widest");
    EXPECT_EQ(widest.substr(0, widest.find(' ')), widest.substr(widest.find(' ') + 1));
    EXPECT_EQ(r.First("share expand"), "0");
    EXPECT_NE(r.First("share modified info"), "");
    EXPECT_EQ(r.First("shared"), "c@x.org:Shared:1:c1.course");
    // The student's copy of the course, new to the student and not shared by them.
    const std::string pushed = ReadFile(SaveFile(m_saveArea, "c@x.org/c1.course"));
    EXPECT_NE(pushed.find("\"content\""), std::string::npos) << pushed;
    // Uploaded under the student's identity.
    const auto served = m_server->Storage().ReadFile("c@x.org", "c1.course");
    ASSERT_TRUE(served.has_value()) << "the student's copy never reached the server";
    EXPECT_EQ(*served, pushed);
}

// The calendar tabs: a teacher's strip, the week tab drawn selected in the week view, "Day"
// starting the room again with one day, "Month" moving on and writing the view back.
TEST_F(WidgetTest, CalendarTabsMoveBetweenTheViews) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        app::SetOf(V(app::ob_persistent), v::days, 7);
        app::bi::room_goto(C(), app::RoomDays);
    });
    frames.push_back(Until([] { return Room(app::RoomDays) && app::Exists(C(), app::ob_days); }, "the week view"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("menu", Menu());
        // Inside each tab, left of its caption.
        const int y = int(Num(PickerField(v::y))) + 2;
        p.Put("week pixel", Hex(PixelOf(c, FrameSurface(c), TabLeft(1) + 2, y)));
        p.Put("day pixel", Hex(PixelOf(c, FrameSurface(c), TabLeft(0) + 2, y)));
        p.Put("accent", Hex(G(v::accent).i32()));
    });
    AddClick(frames, [] { return Tab(0); });
    frames.push_back(Until(
        [] {
            return Room(app::RoomDays) && app::Of(V(app::ob_persistent), v::days) == V(1) &&
                   app::Exists(C(), app::ob_days);
        },
        "the day view"));
    frames.push_back([](Probe& p) { p.Put("days", app::Of(V(app::ob_days), v::days)); });
    AddClick(frames, [] { return Tab(2); });
    frames.push_back(Until([] { return Room(app::RoomMonth); }, "the month view"));
    frames.push_back([](Probe& p) { p.Put("view room", app::Of(V(app::ob_persistent), v::view_room)); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("menu"), "Day,Week,Month,Year,Students");
    EXPECT_EQ(r.First("week pixel"), r.First("accent"));
    EXPECT_NE(r.First("day pixel"), r.First("accent"));
    EXPECT_EQ(r.First("days"), "1");
    EXPECT_EQ(r.First("view room"), std::to_string(app::RoomMonth));
}

// [SECTION] The editor's rows, pointer and saving
namespace {
// The editor and the Edit page's buttons placed where a window would put them (the window's own
// layout is another area's): the editor at (20, 60), 540 high, the buttons in a column 20 pixels
// right of its scrollbar. Placed once the course room's replies are in (CourseRoomReady): the
// library's status lays the window out again, which would undo this.
void PlaceEditPage() {
    const V editor = app::Of(V(app::ob_course_editor), v::id);
    app::SetOf(editor, v::x, 20);
    app::SetOf(editor, v::y, 60);
    app::SetOf(editor, v::h, 540);
    const V bar = app::Of(editor, cpv::scrollbar_id);
    app::SetOf(bar, v::x, V(20) + app::Of(editor, v::w));
    app::SetOf(bar, v::y, 60);
    const V column = app::Of(bar, v::x) + app::Of(bar, v::w) + V(20);
    int y = 60;
    for (const qf::Var* button : {&cpv::add_item_button_id, &cpv::expand_all_button_id, &cpv::collapse_all_button_id}) {
        const V id = PickerField(*button);
        app::SetOf(id, v::x, column);
        app::SetOf(id, v::y, y);
        y += 60;
    }
}
V Ed(const qf::Var& field) {
    return EditorField(field);
}
int Int(const V& value) {
    return int(Num(value));
}
// The room y of row i's header.
int RowTop(int i) {
    V t = Ed(v::y) + Ed(cpv::draw_y_offset);
    for (int k = 0; k < i; ++k) t = t + Ed(cpv::item_height) + At(Ed(cpv::dropdown), k);
    return Int(t);
}
std::pair<int, int> ToggleOf(int i) {
    const int ih = Int(Ed(cpv::item_height));
    return {Int(Ed(v::x) + Ed(cpv::item_width)) - ih / 2, RowTop(i) + ih / 2};
}
std::pair<int, int> ButtonPoint(const qf::Var& button) {
    const V id = PickerField(button);
    return {Int(app::Of(id, v::x)) + 5, Int(app::Of(id, v::y)) + 5};
}
V WidgetOf(const qf::Var& array, int i) {
    return At(Ed(array), i);
}
bool Active(const V& widget) {
    return app::Is(app::bi::instance_exists(C(), widget));
}
} // namespace

// The course editor from pushed pointer and key events: a row opened by its toggle square with
// its widgets laid out in a column and the other rows' widgets off; a typed task kept over a drag
// that exchanges two rows; an item added after the selected one; "Delete item"; expand all and
// collapse all; and the save, whose course file holds the items in the editor's order.
TEST_F(WidgetTest, CourseEditorRowsPointerAndSave) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        const V today = G(v::today);
        OpenCourse({Item("A", today + V(10), ListText({"x"}), ListText({true})),
                    Item("B", -1, ListText({"Read", "Write"}), ListText({true})),
                    Item("C", today + V(70), ListText({"y"}), ListText({false}))},
                   "automatic");
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) { PlaceEditPage(); });
    frames.push_back([](Probe& p) {
        const V e = G(v::event_height_max);
        p.Put("heights", Show(Ed(cpv::default_ob_ce_list_of_tasks_height)) + " " + Show(Ed(cpv::dropdown_height)) +
                             " " + Show(e * V(1.5) + V(15)) + " " + Show(e * V(7.5) + V(75)));
        p.Put("closed widgets on", V(Active(WidgetOf(cpv::title_id, 0)) || Active(WidgetOf(cpv::tasks_id, 1))));
        p.Put("padded progress", app::Of(WidgetOf(cpv::tasks_id, 1), v::ds_progress_string) == ListText({true, false})
                                     ? V("padded")
                                     : V("not padded"));
    });
    // Row B opened by its toggle square.
    AddClick(frames, [] { return ToggleOf(1); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V e = G(v::event_height_max), x = Ed(v::x), iw = Ed(cpv::item_width);
        const int top = RowTop(1) + Int(Ed(cpv::item_height));
        const V title = WidgetOf(cpv::title_id, 1), description = WidgetOf(cpv::description_id, 1);
        const V tasks = WidgetOf(cpv::tasks_id, 1), time = WidgetOf(cpv::weight_time_id, 1);
        const V mark = WidgetOf(cpv::weight_mark_id, 1), due = WidgetOf(cpv::due_date_id, 1);
        auto at = [](const V& w) {
            return Show(app::Of(w, v::x)) + "," + Show(app::Of(w, v::y)) + "," + Show(app::Of(w, v::w));
        };
        p.Put("open", Show(Ed(cpv::selected)) + " " + Show(app::Of(title, cpv::active)));
        p.Put("title at", at(title) + " " + Show(x + V(5)) + "," + Show(V(top + 10)) + "," + Show(iw - V(10)));
        p.Put("description at",
              at(description) + " " + Show(x + V(5)) + "," + Show(V(top) + e + V(20)) + "," + Show(iw - V(10)));
        p.Put("tasks at", at(tasks) + " " + Show(x + V(5)) + "," +
                              Show(app::Of(description, v::y) + app::Of(description, v::h) + V(10)) + "," +
                              Show(iw - V(15) - e));
        p.Put("time below",
              Show(app::Of(time, v::y)) + " " + Show(app::Of(tasks, v::y) + app::Of(tasks, v::h) + V(10)));
        p.Put("due at", Show(app::Of(due, v::x)) + " " + Show(x + iw / V(2) - app::Of(due, cpv::w_min) / V(2)) + " " +
                            Show(app::Of(due, v::y)) + " " + Show(app::Of(mark, v::y) + app::Of(mark, v::h) + V(10)));
        p.Put("open height", Show(At(Ed(cpv::dropdown), 1)) + " " +
                                 Show(Ed(cpv::dropdown_height) + app::Of(description, v::h) + app::Of(tasks, v::h) - e -
                                      Ed(cpv::default_ob_ce_list_of_tasks_height)));
        p.Put("others off", V(!Active(WidgetOf(cpv::title_id, 0)) && !Active(WidgetOf(cpv::title_id, 2)) &&
                              Active(WidgetOf(cpv::due_date_id, 1))));
    });
    // A picture of the open row for a look (kept in the save area).
    const std::string shot = m_saveArea + "/course_editor.png";
    frames.push_back([shot](Probe&) {
        qf::Ctx c = C();
        surfaceSave(c, FrameSurface(c), shot.c_str());
    });
    // A letter typed at the start of B's second task.
    frames.push_back([](Probe&) {
        const V row = At(app::Of(WidgetOf(cpv::tasks_id, 1), cpv::ds_list_ids), 1);
        const int x = Int(app::Of(row, v::x)) + 2, y = Int(app::Of(row, v::y)) + 5;
        PushMotion(x, y);
        PushButton(true, x, y);
    });
    frames.push_back([](Probe&) {
        const V row = At(app::Of(WidgetOf(cpv::tasks_id, 1), cpv::ds_list_ids), 1);
        PushButton(false, Int(app::Of(row, v::x)) + 2, Int(app::Of(row, v::y)) + 5);
    });
    AddStrokes(frames, {Type("Z")});
    // Row C dragged by its header up to row A's place: A and C change places.
    auto drag = std::make_shared<std::pair<int, int>>();
    frames.push_back([drag](Probe&) {
        *drag = {Int(Ed(v::x)) + 20, RowTop(2) + Int(Ed(cpv::item_height)) / 2};
        PushMotion(drag->first, drag->second);
        PushButton(true, drag->first, drag->second);
    });
    // Far enough to start the drag, then straight to row A's slot (passing over row B's slot
    // on the way would exchange with B first).
    frames.push_back([drag](Probe&) { PushMotion(drag->first, drag->second - 10); });
    frames.push_back([](Probe&) {});
    for (int step = 0; step < 2; ++step)
        frames.push_back([drag](Probe&) { PushMotion(drag->first, RowTop(0) + Int(Ed(cpv::item_height)) / 2 - 10); });
    frames.push_back([](Probe& p) { p.Put("dragging", Ed(cpv::dragging)); });
    frames.push_back([drag](Probe&) { PushButton(false, drag->first, RowTop(0) + Int(Ed(cpv::item_height)) / 2); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("after drag", ItemNames(Ed(cpv::list)) + " " + Show(Ed(cpv::selected)) + " " + Show(Ed(cpv::dragging)));
        p.Put("kept task", ListEntries(At(At(Ed(cpv::list), 1), 10)));
        p.Put("dropdowns", Show(V(At(Ed(cpv::dropdown), 0) == V(0))) + Show(V(At(Ed(cpv::dropdown), 1) > V(0))) +
                               Show(V(At(Ed(cpv::dropdown), 2) == V(0))));
    });
    // An item added after the selected row (row 0 after the drag).
    AddClick(frames, [] { return ButtonPoint(cpv::add_item_button_id); });
    frames.push_back([](Probe& p) {
        const V title = WidgetOf(cpv::title_id, 1);
        p.Put("added", ItemNames(Ed(cpv::list)) + " " + Show(Ed(cpv::selected)) + " " +
                           Show(app::Of(title, cpv::cursor_position_2)) + " " +
                           Show(app::Of(WidgetOf(cpv::due_date_id, 1), cpv::allow_no_date_value)));
    });
    // Expand all, then collapse all.
    AddClick(frames, [] { return ButtonPoint(cpv::expand_all_button_id); });
    frames.push_back([](Probe& p) {
        std::string open;
        for (int i = 0; i < qf::Length(Ed(cpv::dropdown)); ++i) open += At(Ed(cpv::dropdown), i) > V(0) ? "o" : "c";
        p.Put("expanded", open + " " + Show(Ed(cpv::selected)));
    });
    AddClick(frames, [] { return ButtonPoint(cpv::collapse_all_button_id); });
    frames.push_back([](Probe& p) {
        std::string open;
        for (int i = 0; i < qf::Length(Ed(cpv::dropdown)); ++i) open += At(Ed(cpv::dropdown), i) > V(0) ? "o" : "c";
        p.Put("collapsed", open);
    });
    // The added row opened and removed by its "Delete item" corner.
    AddClick(frames, [] { return ToggleOf(1); });
    frames.push_back([](Probe&) {});
    AddClick(frames, [] {
        const int bottom = RowTop(1) + Int(Ed(cpv::item_height) + At(Ed(cpv::dropdown), 1));
        return std::pair<int, int>{Int(Ed(v::x) + Ed(cpv::item_width) - Ed(cpv::item_height)) - 5, bottom - 3};
    });
    frames.push_back([](Probe& p) { p.Put("deleted", ItemNames(Ed(cpv::list)) + " " + Show(Ed(cpv::selected))); });
    // The save, as the settings window's save action raises it (that window is another area's).
    frames.push_back([](Probe&) {
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_course_editor)); w.next();) app::bi::event_user(c, 0);
    });
    frames.push_back([](Probe& p) {
        const V content = app::Of(app::Of(V(app::ob_persistent), v::course_id), v::course_content);
        p.Put("saved", ItemNames(content));
        p.Put("saved tasks", ListEntries(At(At(content, 1), 10)) + " " + ListEntries(At(At(content, 1), 5)));
        p.Put("saved due", Show(At(At(content, 0), 3) - G(v::today)));
        p.Put("saved done", Show(V(At(At(content, 2), 6) == G(v::today))) + Show(At(At(content, 0), 6)));
        p.Put("uninitiated", app::Of(V(app::ob_persistent_events), cpv::uninitiated));
    });
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    const std::string heights = r.First("heights");
    EXPECT_EQ(heights.substr(0, heights.size() / 2), heights.substr(heights.size() / 2 + 1)) << heights;
    EXPECT_EQ(r.First("closed widgets on"), "0");
    EXPECT_EQ(r.First("padded progress"), "padded");
    EXPECT_EQ(r.First("open"), "1 1");
    for (const char* key : {"title at", "description at", "tasks at", "time below", "open height"}) {
        const std::string v = r.First(key);
        EXPECT_EQ(v.substr(0, v.find(' ')), v.substr(v.find(' ') + 1)) << key;
    }
    const std::string due = r.First("due at");
    std::istringstream parts(due);
    std::string dx, ex, dy, ey;
    parts >> dx >> ex >> dy >> ey;
    EXPECT_EQ(dx, ex) << due;
    EXPECT_EQ(dy, ey) << due;
    EXPECT_EQ(r.First("others off"), "1");
    EXPECT_EQ(r.First("dragging"), "1");
    EXPECT_EQ(r.First("after drag"), "C,B,A 0 0");
    EXPECT_EQ(r.First("kept task"), "Read,ZWrite");
    EXPECT_EQ(r.First("dropdowns"), "111") << "C and A closed, B open";
    EXPECT_EQ(r.First("added"), "C,Assignment 2,B,A 1 12 1");
    EXPECT_EQ(r.First("expanded"), "oooo 3");
    EXPECT_EQ(r.First("collapsed"), "cccc");
    EXPECT_EQ(r.First("deleted"), "C,B,A 1");
    EXPECT_EQ(r.First("saved"), "C,B,A");
    EXPECT_EQ(r.First("saved tasks"), "Read,ZWrite 1,0");
    EXPECT_EQ(r.First("saved due"), "60") << "a due date past the course's end is saved as the end";
    EXPECT_EQ(r.First("saved done"), "1-1") << "A's one task is ticked and it was never planned: done today";
    EXPECT_EQ(r.First("uninitiated"), "1");
    // The course file holds the items in the editor's order.
    const std::string file = ReadFile(SaveFile(m_saveArea, "ann@x.org/c1.course"));
    for (const char* entry : {"\"0\":[\"C\"", "\"1\":[\"B\"", "\"2\":[\"A\""})
        EXPECT_NE(file.find(entry), std::string::npos) << entry << " in " << file;
}

// The editor's picture is made again when what it shows changed and only then: a mark drawn into
// its surface by the test stays while the room is idle (the pointer away or at rest over a row)
// and is painted over when the pointer moves onto a header (which then shows its hover fill),
// leaves it (the plain fill is back) or when a row's name changes with nothing else told.
TEST_F(WidgetTest, CourseEditorPictureFollowsWhatItShowsAndRestsWhileIdle) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse(
            {Item("A", -1, ListText({"x"}), ListText({false})), Item("B", -1, ListText({"y"}), ListText({false}))},
            "manual");
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) {
        PlaceEditPage();
        PushMotion(2, 2);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    static constexpr int kMark = 0xFF00FF;
    // A mark in the picture's corner (inside row A's header) and, a few frames on, whether it is
    // still there; with the header's fill beside it.
    auto mark = [](std::vector<Frame>& fs) {
        fs.push_back([](Probe&) {
            qf::Ctx c = C();
            surfaceSetTargetForTest(c, Ed(cpv::surface));
            app::bi::draw_set_colour(c, kMark);
            app::bi::draw_rectangle(c, 3, 3, 6, 6, false);
            surfaceResetTargetForTest(c);
        });
    };
    auto look = [](std::vector<Frame>& fs, const std::string& key, int frames) {
        for (int i = 0; i < frames; ++i) fs.push_back([](Probe&) {});
        fs.push_back([key](Probe& p) {
            qf::Ctx c = C();
            const V surface = Ed(cpv::surface);
            p.Put(key, std::string(PixelOf(c, surface, 4, 4) == kMark ? "kept" : "made") + " " +
                           Hex(PixelOf(c, surface, 2, 2)));
        });
    };
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V primary = G(v::primary), accent = G(v::accent), alpha = G(v::alpha_highlight);
        const V plain = app::bi::merge_colour(c, primary, accent, alpha);
        p.Put("plain", Hex(plain.i32()));
        p.Put("hovered", Hex(app::bi::merge_colour(c, plain, accent, alpha).i32()));
    });
    mark(frames);
    look(frames, "idle", 5);
    frames.push_back([](Probe&) { PushMotion(Int(Ed(v::x)) + 30, RowTop(0) + 3); });
    look(frames, "onto the header", 1);
    mark(frames);
    look(frames, "at rest on it", 5);
    frames.push_back([](Probe&) { PushMotion(Int(Ed(v::x)) + 31, RowTop(0) + 3); });
    look(frames, "moved on it", 1);
    frames.push_back([](Probe&) { PushMotion(2, 2); });
    look(frames, "off it", 1);
    mark(frames);
    frames.push_back([](Probe&) {
        V list = Ed(cpv::list), item = At(list, 1);
        qf::SetIndex(item, 0, V("Renamed"));
        qf::SetIndex(list, 1, item);
        app::SetOf(V(app::ob_course_editor), cpv::list, list);
    });
    look(frames, "renamed", 1);
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    const std::string plain = r.First("plain"), hovered = r.First("hovered");
    ASSERT_NE(plain, hovered);
    EXPECT_EQ(r.First("idle"), "kept " + plain);
    EXPECT_EQ(r.First("onto the header"), "made " + hovered);
    EXPECT_EQ(r.First("at rest on it"), "kept " + hovered);
    EXPECT_EQ(r.First("moved on it"), "made " + hovered);
    EXPECT_EQ(r.First("off it"), "made " + plain);
    EXPECT_EQ(r.First("renamed").substr(0, 4), "made");
}

// Generated assignments: the preview's rows become the course's items on the Edit page (numbers
// from their texts, tasks split at the separator with empty pieces dropped, every progress flag
// false, no due date, no grade, all rows closed); once the course has items, the button asks
// first.
TEST_F(WidgetTest, GeneratedAssignmentsOpenOnTheEditPage) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { OpenCourse({}, "manual"); });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    AddClick(frames, [] { return Tab(1); });
    frames.push_back(Until([] { return Alive(PickerField(cpv::assignment_generate_id)); }, "the Generate page"));
    // The empty editor left its copy: no items, no open rows, the flag set.
    frames.push_back([](Probe& p) {
        const V controller(app::ob_persistent);
        p.Put("empty copy", Show(V(qf::Length(app::Of(controller, cpv::course_content)))) + " " +
                                Show(app::Of(controller, cpv::dropdown)) + " " +
                                Show(app::Of(controller, cpv::load_course_from_temporary)));
    });
    // The preview's rows as the generator leaves them; the button where the window placed it.
    auto place = [](Probe&) {
        const V preview = PickerField(cpv::assignment_preview_id);
        app::SetOf(preview, cpv::list,
                   Array({Array({"Chapter 1", "Read it", 0, "30", "10"}), Array({"Chapter 2", "", 0, 45, 0})}));
        app::SetOf(preview, cpv::list_tasks_no_wrap,
                   Array({Array({0, 0, "QwErTy[DASH]Read QwErTy[DASH]QwErTy[DASH]Summarise"}), Array({0, 0, ""})}));
    };
    frames.push_back(place);
    AddClick(frames, [] {
        const V button = PickerField(cpv::assignment_generate_id);
        return std::pair<int, int>{int(Num(app::Of(button, v::x))) + 5, int(Num(app::Of(button, v::y))) + 5};
    });
    frames.push_back(
        Until([] { return app::Exists(C(), app::ob_course_editor) && PickerField(cpv::selection) == V(0); },
              "the Edit page with the generated items"));
    frames.push_back([](Probe& p) {
        const V list = EditorField(cpv::list);
        std::string out;
        for (int i = 0; i < qf::Length(list); ++i) {
            const V item = At(list, i);
            out += Show(At(item, 0)) + "|" + Show(At(item, 1)) + "|" + Show(At(item, 2)) + "|" + Show(At(item, 3)) +
                   "|" + Show(At(item, 4)) + "|" + ListEntries(At(item, 10)) + "|" + ListEntries(At(item, 5)) + "|" +
                   Show(At(item, 6)) + Show(At(item, 9)) + Show(At(item, 11)) + ";";
        }
        p.Put("generated", out);
        std::string open;
        for (int i = 0; i < qf::Length(EditorField(cpv::dropdown)); ++i)
            open += Show(At(EditorField(cpv::dropdown), i));
        p.Put("generated open", open);
        p.Put("generated kind", app::Of(V(app::ob_persistent), cpv::load_course_from_temporary));
    });
    // With items in the course the button asks first.
    AddClick(frames, [] { return Tab(1); });
    frames.push_back(Until([] { return Alive(PickerField(cpv::assignment_generate_id)); }, "the Generate page again"));
    frames.push_back(place);
    AddClick(frames, [] {
        const V button = PickerField(cpv::assignment_generate_id);
        return std::pair<int, int>{int(Num(app::Of(button, v::x))) + 5, int(Num(app::Of(button, v::y))) + 5};
    });
    frames.push_back([](Probe& p) {
        p.Put("asked", V(app::Exists(C(), app::ob_window_question)));
        if (app::Exists(C(), app::ob_window_question)) {
            p.Put("asked type", app::Of(V(app::ob_window_question), v::type));
            p.Put("asked title", app::Of(V(app::ob_window_question), v::title));
        }
        p.Put("still generating", PickerField(cpv::selection));
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("generated"), "Chapter 1|Read it|30|-1|10|Read ,Summarise|0,0|-1-10;Chapter 2||45|-1|0|||-1-10;");
    EXPECT_EQ(r.First("empty copy"), "0 0 1");
    EXPECT_EQ(r.First("generated open"), "00");
    EXPECT_EQ(r.First("generated kind"), "1");
    EXPECT_EQ(r.First("asked"), "1");
    EXPECT_EQ(r.First("asked type"), "generate_assignments");
    EXPECT_EQ(r.First("asked title"), "Generate assignments");
    EXPECT_EQ(r.First("still generating"), "1");
}

// A course package from the library, imported from the Import page: its items staged in the
// controller with no due date and no grade, its name taken, the library told of the import once,
// and the Edit page opened on the staged course.
TEST_F(WidgetTest, ACourseFromTheLibraryIsStagedForTheEditor) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { OpenCourse({}, "manual", true); });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    AddClick(frames, [] { return Tab(2); });
    frames.push_back(Until([] { return Alive(PickerField(cpv::import_button_id)); }, "the Import page"));
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const V preview(app::ob_course_preview);
        V list = qf::NewArray();
        for (int i = 0; i < 3; ++i) {
            V row = qf::NewArray();
            for (int k = 0; k <= 10; ++k) qf::SetIndex(row, k, V("x"));
            qf::SetIndex(row, 0, app::Cat(V("Item "), app::bi::string(c, i)));
            qf::SetIndex(row, 2, "45");
            qf::SetIndex(row, 4, 2);
            qf::SetIndex(list, i, row);
        }
        app::SetOf(preview, cpv::list, list);
        app::SetOf(preview, v::course_name, "Algebra");
        app::SetOf(preview, v::course_server_name_for_increment, "lib7.course");
        qf::CallScript(c, &qfl_Script_sc_button_import_course);
        const V controller(app::ob_persistent);
        const V content = app::Of(controller, cpv::course_content);
        p.Put("items", V(qf::Length(content)));
        const V item = At(content, 2);
        p.Put("item", app::Cat(At(item, 0), "|", app::bi::string(c, At(item, 2)), "|", app::bi::string(c, At(item, 3)),
                               "|", app::bi::string(c, At(item, 4)), "|", app::bi::string(c, At(item, 9)), "|",
                               app::bi::string(c, qf::Length(item))));
        p.Put("dropdown", V(qf::Length(app::Of(controller, cpv::dropdown))));
        p.Put("name", app::Of(controller, v::course_name));
        p.Put("temporary", app::Of(controller, cpv::load_course_from_temporary));
        p.Put("selection", app::Cat(app::bi::string(c, PickerField(cpv::selection)), "|",
                                    app::bi::string(c, PickerField(cpv::selection_was))));
    });
    frames.push_back(
        Until([] { return app::Exists(C(), app::ob_course_editor) && Alive(PickerField(cpv::course_editor_id)); },
              "the Edit page on the staged course"));
    frames.push_back([](Probe& p) { p.Put("editor items", ItemNames(EditorField(cpv::list))); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("items"), "3");
    EXPECT_EQ(r.First("item"), "Item 2|45|-1|2|-1|14");
    EXPECT_EQ(r.First("dropdown"), "3");
    EXPECT_EQ(r.First("name"), "Algebra");
    EXPECT_EQ(r.First("temporary"), "1");
    EXPECT_EQ(r.First("selection"), "0|2");
    EXPECT_EQ(r.First("editor items"), "Item 0,Item 1,Item 2");
    EXPECT_EQ(LogCount("library_increment"), 1u);
}

// Items the editor was not made for: an old 9-slot item, an entry that is no item, a task text
// that is no list and a progress list shorter than the tasks. The editor opens them with every
// slot filled, opens their rows and saves them without a script error.
TEST_F(WidgetTest, CourseEditorTakesDamagedItems) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse({Array({"Old", "", 30, -1, 10, G(v::one_false_entry_ds_list_string), -1, 0, ""}), V(7),
                    Item("Odd", -1, "not a list", ListText({})),
                    Item("Short", -1, ListText({"a", "b", "c"}), ListText({true}))},
                   "manual");
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) { PlaceEditPage(); });
    AddClick(frames, [] { return ButtonPoint(cpv::expand_all_button_id); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V list = Ed(cpv::list);
        std::string slots;
        for (int i = 0; i < qf::Length(list); ++i) slots += std::to_string(qf::Length(At(list, i))) + " ";
        p.Put("slots", slots);
        p.Put("short progress", ListEntries(app::Of(WidgetOf(cpv::tasks_id, 3), v::ds_progress_string)));
        p.Put("odd rows", V(qf::Length(app::Of(WidgetOf(cpv::tasks_id, 2), cpv::ds_list_ids))));
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_course_editor)); w.next();) app::bi::event_user(c, 0);
    });
    frames.push_back([](Probe& p) {
        const V content = app::Of(app::Of(V(app::ob_persistent), v::course_id), v::course_content);
        std::string out;
        for (int i = 0; i < qf::Length(content); ++i)
            out += Show(At(At(content, i), 0)) + ":" + ListEntries(At(At(content, i), 10)) + ":" +
                   ListEntries(At(At(content, i), 5)) + ";";
        p.Put("saved", out);
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("slots"), "14 14 14 14 ");
    EXPECT_EQ(r.First("short progress"), "1,0,0");
    EXPECT_EQ(r.First("odd rows"), "1") << "a task text that is no list gives one blank task";
    EXPECT_EQ(r.First("saved"), "Old::0;::0;Odd::0;Short:a,b,c:1,0,0;");
}

// The activation pass runs every frame over the rows open and in view: a row whose widgets are
// all active is only placed again (the editor moved, its widgets follow) with no activation call
// at all; a row closed and opened again has each of its widgets, task rows included, activated
// exactly once, and so has a row scrolled out of view and back.
TEST_F(WidgetTest, AnOpenRowIsPlacedAgainWithoutActivatingItsWidgets) {
    auto driver = std::make_shared<GestureDriver>();
    auto counter = std::make_shared<std::unique_ptr<test_support::BuiltinCount>>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        const V course = OpenCourse({Item("A", -1, ListText({"Read", "Write"}), ListText({false, false})),
                                     Item("B", -1, ListText({"x"}), ListText({false})),
                                     Item("C", -1, ListText({"y"}), ListText({false}))},
                                    "automatic");
        // Forty closed rows more, so that the list can scroll row A out of the panel.
        V content = app::Of(course, v::course_content);
        for (int k = 0; k < 40; ++k) qf::SetIndex(content, 3 + k, Item("D", -1, ListText({"z"}), ListText({false})));
        app::SetOf(course, v::course_content, content);
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) { PlaceEditPage(); });
    AddClick(frames, [] { return ToggleOf(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        *counter = std::make_unique<test_support::BuiltinCount>("instance_activate_object");
        p.Put("counting", V((*counter)->Found()));
    });
    for (int k = 0; k < 3; ++k) frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        p.Put("open frames", V(double((*counter)->Count())));
        p.Put("open row on", V(Active(WidgetOf(cpv::title_id, 0)) && Active(WidgetOf(cpv::due_date_id, 0))));
        app::SetOf(app::Of(V(app::ob_course_editor), v::id), v::x, 27);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        p.Put("moved", Show(V(double((*counter)->Count()))) + " " + Show(app::Of(WidgetOf(cpv::title_id, 0), v::x)) +
                           " " + Show(app::Of(WidgetOf(cpv::description_id, 0), v::x)));
    });
    AddClick(frames, [] { return ToggleOf(0); });
    frames.push_back([counter](Probe& p) {
        p.Put("closed row on", V(Active(WidgetOf(cpv::title_id, 0))));
        (*counter)->Reset();
    });
    AddClick(frames, [] { return ToggleOf(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        const V rows = app::Of(WidgetOf(cpv::tasks_id, 0), cpv::ds_list_ids);
        p.Put("reopened", Show(V(double((*counter)->Count()))) + " " + Show(V(6) + V(qf::Length(rows))));
        bool on = true;
        for (int k = 0; k < qf::Length(rows); ++k) on = on && Active(At(rows, k));
        p.Put("task rows on", V(on));
        (*counter)->Reset();
    });
    for (int k = 0; k < 2; ++k) frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) { p.Put("open again", V(double((*counter)->Count()))); });
    // The wheel over the panel scrolls row A out of view above it, then back.
    for (int k = 0; k < 6; ++k)
        frames.push_back([](Probe&) {
            PushMotion(Int(Ed(v::x)) + 40, Int(Ed(v::y)) + 200);
            PushWheel(-3);
        });
    frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        p.Put("scrolled away", Show(V(Ed(cpv::draw_y_offset) < V(-300))) + " " +
                                   Show(V(Active(WidgetOf(cpv::title_id, 0)) || Active(WidgetOf(cpv::tasks_id, 0)))));
        (*counter)->Reset();
    });
    for (int k = 0; k < 6; ++k) frames.push_back([](Probe&) { PushWheel(3); });
    frames.push_back([](Probe&) {});
    frames.push_back([counter](Probe& p) {
        p.Put("scrolled back", Show(V(double((*counter)->Count()))) + " " +
                                   Show(V(Active(WidgetOf(cpv::title_id, 0)))) + " " + Show(Ed(cpv::draw_y_offset)));
        counter->reset();
    });
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    EXPECT_EQ(r.First("counting"), "1");
    EXPECT_EQ(r.First("open row on"), "1");
    EXPECT_EQ(r.First("open frames"), "0") << "three passes over an open row";
    EXPECT_EQ(r.First("moved"), "0 32 32") << "placed at the editor's new x + 5, nothing activated";
    EXPECT_EQ(r.First("closed row on"), "0");
    EXPECT_EQ(r.First("reopened"), "8 8") << "six widgets and two task rows, once each";
    EXPECT_EQ(r.First("task rows on"), "1");
    EXPECT_EQ(r.First("open again"), "0");
    EXPECT_EQ(r.First("scrolled away"), "1 0");
    EXPECT_EQ(r.First("scrolled back"), "8 1 0");
}

// [SECTION] The editor's picture, row widgets, focus and kept copy
namespace {
// Colours the editor's drawing mixes, taken in the running program.
int Merge(const V& a, const V& b, double t) {
    return app::bi::merge_colour(C(), a, b, t).i32();
}
int TextColourOn(int background) {
    return qf::CallScript(C(), &qfl_Script_sc_text_color, V(background)).i32();
}
int EditorPixel(int x, int y) {
    return PixelOf(C(), Ed(cpv::surface), x, y);
}
// "ok" when the pixel is the colour (within rounding), otherwise what it is and should be.
std::string Check(int x, int y, int colour, int tolerance = 2) {
    const int got = EditorPixel(x, y);
    return Near(got, colour, tolerance) ? "ok" : Hex(got) + " not " + Hex(colour);
}
} // namespace

// The editor's picture, probed in its surface: closed and open header fills and names, the grip,
// the arrows' directions, the due mark only on dated rows, an open row's counter label and
// "Delete item", the hole a dragged row leaves, the frame, and the scroll correction of a list
// shorter than the panel.
TEST_F(WidgetTest, CourseEditorPaintsItsRows) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        const V today = G(v::today);
        OpenCourse({Item("A", -1, ListText({"x"}), ListText({false})),
                    Item("B", today + V(10), ListText({"y"}), ListText({false})),
                    Item("C", today + V(20), ListText({"z"}), ListText({false}))},
                   "automatic");
        app::SetOf(V(app::ob_persistent), cpv::course_event_expand, 1);
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) {
        PlaceEditPage();
        PushMotion(1000, 700);
        app::SetOf(V(app::ob_course_editor), cpv::draw_y_offset, -40);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V accent = G(v::accent), primary = G(v::primary), e = G(v::event_height_max);
        const int ih = Int(Ed(cpv::item_height)), iw = Int(Ed(cpv::item_width)), q = Int(e) / 4;
        const int closed = Merge(primary, accent, Num(G(v::alpha_highlight)));
        const int open = Merge(accent, V(16777215), 0.5);
        const int top0 = 0, top1 = ih, top2 = 2 * ih + Int(At(Ed(cpv::dropdown), 1));
        const int cx = iw - ih / 2;
        // The due mark's calendar bar: sprite pixel (7.5, 3.5) of 16 stretched to E.
        const int markX = iw - 2 * ih + Int(e * V(7.5) / V(16)), markY = Int(e * V(3.5) / V(16)) + 2;
        p.Put("offset", Ed(cpv::draw_y_offset));
        p.Put("total",
              Ed(cpv::surface_total_h) == V(3 * ih) + At(Ed(cpv::dropdown), 1) ? V("ok") : Ed(cpv::surface_total_h));
        p.Put("fill closed", Check(150, top0 + 3, closed));
        p.Put("fill open", Check(150, top1 + 3, open));
        p.Put("name", Check(9, top0 + ih / 2 - 2, TextColourOn(closed)));
        // A line or an outline at y fills the pixel row above it (the row whose bottom edge is y).
        p.Put("grip", Check(iw / 2, top0 + ih - 3 - 1, 8421504) + " " + Check(iw / 2, top0 + ih - 5 - 1, 8421504));
        p.Put("arrow down",
              Check(cx, top0 + ih / 2 - q / 2, TextColourOn(closed)) + " " + Check(cx, top0 + ih / 2 + q + 2, closed));
        p.Put("arrow up", Check(cx, top1 + ih / 2 + q / 2, TextColourOn(accent.i32())) + " " +
                              Check(cx, top1 + ih / 2 - q - 2, open));
        p.Put("no mark", Check(markX, top0 + markY, closed));
        p.Put("marks", Check(markX, top1 + markY, TextColourOn(accent.i32())) + " " +
                           Check(markX, top2 + markY, TextColourOn(closed)));
        const V time = WidgetOf(cpv::weight_time_id, 1);
        p.Put("label", Check(Int(app::Of(time, v::w)) + 14, Int(app::Of(time, v::y) - Ed(v::y) + e / V(2)) - 2,
                             G(v::primary_inverse).i32()));
        qf::Ctx c = C();
        const int sw = Int(app::bi::string_width(c, "Delete item"));
        p.Put("delete", Check(iw - sw - 5 + 4, top2 - Int(G(v::event_height_min)) - 2, 255));
        // The task list's add icon above its first row: the plus shows at its middle, its corner
        // is clear.
        const V tasks = WidgetOf(cpv::tasks_id, 1);
        const V row = At(app::Of(tasks, cpv::ds_list_ids), 0);
        const int bx = Int(app::Of(tasks, v::x) - Ed(v::x) + e + V(5) + app::Of(row, v::w) + V(5));
        const int by = Int(app::Of(tasks, v::y) - Ed(v::y));
        p.Put("add icon", EditorPixel(bx + Int(e) / 2, by + Int(e) / 2) != EditorPixel(bx + 1, by + 1)
                              ? std::string("ok")
                              : Hex(EditorPixel(bx + Int(e) / 2, by + Int(e) / 2)));
        // The frame round the panel, in the room.
        p.Put("frame",
              Near(PixelOf(c, FrameSurface(c), Int(Ed(v::x)) - 1, Int(Ed(v::y)) + 100), G(v::primary_inverse).i32(), 2)
                  ? std::string("ok")
                  : std::string("no frame"));
    });
    // Row C picked up by its header: its old place shows no header fill.
    auto drag = std::make_shared<std::pair<int, int>>();
    frames.push_back([drag](Probe&) {
        *drag = {Int(Ed(v::x)) + 20, RowTop(2) + Int(Ed(cpv::item_height)) / 2};
        PushMotion(drag->first, drag->second);
        PushButton(true, drag->first, drag->second);
    });
    frames.push_back([drag](Probe&) { PushMotion(drag->first, drag->second + 12); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const int ih = Int(Ed(cpv::item_height));
        const int top2 = 2 * ih + Int(At(Ed(cpv::dropdown), 1));
        p.Put("hole", Show(Ed(cpv::dragging)) + " " + Check(150, top2 + 3, G(v::primary).i32()));
    });
    frames.push_back([drag](Probe&) { PushButton(false, drag->first, drag->second + 12); });
    frames.push_back([](Probe&) {});
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    EXPECT_EQ(r.First("offset"), "0") << "a list shorter than the panel starts at the top";
    for (const char* key :
         {"total", "add icon", "fill closed", "fill open", "name", "no mark", "label", "delete", "frame"})
        EXPECT_EQ(r.First(key), "ok") << key;
    for (const char* key : {"grip", "arrow down", "arrow up", "marks"}) EXPECT_EQ(r.First(key), "ok ok") << key;
    EXPECT_EQ(r.First("hole"), "1 ok");
}

namespace {
// The text field of the editor that holds the focus, named by row and part ("A.name", "C.task1"),
// or "none".
std::string FocusedField() {
    const V list = Ed(cpv::list);
    std::string out;
    for (int i = 0; i < qf::Length(list); ++i) {
        const std::string row = Show(At(At(list, i), 0));
        auto on = [](const V& field) { return app::Is(app::cp::Field(field, cpv::active, false)); };
        if (on(WidgetOf(cpv::title_id, i))) out += (out.empty() ? "" : "+") + row + ".name";
        if (on(WidgetOf(cpv::description_id, i))) out += (out.empty() ? "" : "+") + row + ".description";
        const V lines = app::Of(WidgetOf(cpv::tasks_id, i), cpv::ds_list_ids);
        for (int j = 0; j < qf::Length(lines); ++j)
            if (on(At(lines, j))) out += (out.empty() ? "" : "+") + row + ".task" + std::to_string(j);
    }
    return out.empty() ? "none" : out;
}
} // namespace

// Tab and Shift+Tab walk the text fields of the open rows (the closed row between them passed
// over) without wrapping at either end; the field left has no selection and its caret at the
// start; a field moved to below the panel is scrolled up to 5 pixels above its bottom; with no
// field focused the key only notes Shift.
TEST_F(WidgetTest, TabMovesTheFocusThroughTheOpenRows) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse({Item("A", -1, ListText({"a1", "a2"}), ListText({false, false})),
                    Item("B", -1, ListText({"b1"}), ListText({false})),
                    Item("C", -1, ListText({"c1", "c2"}), ListText({false, false}))},
                   "manual");
        app::SetOf(V(app::ob_persistent), cpv::course_event_expand, 2);
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([](Probe&) {
        PlaceEditPage();
        PushMotion(1000, 700);
    });
    frames.push_back([](Probe&) {});
    // Shift+Tab with nothing focused.
    const KeyName tab{SDL_SCANCODE_TAB, SDLK_TAB};
    AddStrokes(frames, {Press(tab, true)}, 0);
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("idle", FocusedField() + " " + Show(Ed(cpv::shift_action))); });
    // Row A opened by its toggle (its name takes the focus), C already open.
    AddClick(frames, [] { return ToggleOf(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        app::SetOf(V(app::ob_course_editor), v::h, 300);
        p.Put("start", FocusedField());
    });
    frames.push_back([](Probe&) {});
    auto press = [&](bool shift) {
        AddStrokes(frames, {Press(tab, shift)}, 2);
        frames.push_back([](Probe& p) {
            const V field = Ed(cpv::active_instance), y = Ed(v::y), h = Ed(v::h);
            const V bottom = app::Of(field, v::y) + app::Of(field, v::h);
            p.Put("walk", FocusedField() + (bottom <= y + h - V(5) && app::Of(field, v::y) >= y ? "" : " out of view"));
        });
    };
    for (int i = 0; i < 8; ++i) press(false);
    for (int i = 0; i < 8; ++i) press(true);
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    EXPECT_EQ(r.First("idle"), "none 1");
    EXPECT_EQ(r.First("start"), "A.name");
    std::vector<std::string> walk;
    for (auto [at, end] = r.probe.equal_range("walk"); at != end; ++at) walk.push_back(at->second);
    const std::vector<std::string> expected{
        "A.description", "A.task0",       "A.task1", "C.name",  "C.description", "C.task0",       "C.task1", "C.task1",
        "C.task0",       "C.description", "C.name",  "A.task1", "A.task0",       "A.description", "A.name",  "A.name"};
    EXPECT_EQ(walk, expected);
}

namespace {
// Every widget the editor holds, with its task lists' rows.
std::vector<V> EditorWidgets() {
    std::vector<V> out;
    for (const qf::Var* array : {&cpv::title_id, &cpv::description_id, &cpv::weight_time_id, &cpv::weight_mark_id,
                                 &cpv::due_date_id, &cpv::tasks_id}) {
        const V widgets = Ed(*array);
        for (int i = 0; i < qf::Length(widgets); ++i) {
            out.push_back(At(widgets, i));
            if (array == &cpv::tasks_id) {
                const V lines = app::Of(At(widgets, i), cpv::ds_list_ids);
                for (int j = 0; j < qf::Length(lines); ++j) out.push_back(At(lines, j));
            }
        }
    }
    return out;
}
int Count(int object) {
    return app::bi::instance_number(C(), object).i32();
}
} // namespace

// The row widgets: what each is made with (no due date, a date, an empty task list, the counters'
// ranges, the widths before a row is laid out); a removal makes them again and takes every old
// one, the deactivated ones of closed rows too, but leaves a page field standing in the editor's
// area; the chip of a numbering code is not left behind.
TEST_F(WidgetTest, CourseEditorRowWidgetsAreMadeAgainFromTheItems) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    auto old = std::make_shared<std::vector<V>>();
    auto foreign = std::make_shared<V>();
    frames.push_back([](Probe&) {
        const V today = G(v::today);
        OpenCourse({Item("A", -1, G(v::blank_ds_list_string), G(v::blank_ds_list_string)),
                    Item("B", today + V(10), ListText({"b"}), ListText({true})),
                    Item("C", -1, ListText({"Part <basic,1,n,1>"}), ListText({false}))},
                   "manual");
        app::SetOf(V(app::ob_persistent), cpv::course_event_expand, 1);
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    frames.push_back([foreign](Probe& p) {
        // The row width the editor was made with, where the course window laid it out.
        p.Put("creation width", Show(Ed(cpv::item_width)));
        PlaceEditPage();
        PushMotion(1000, 700);
        *foreign = app::bi::instance_create_layer(C(), 30, 100, "la_10", app::ob_text_line);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([old](Probe& p) {
        *old = EditorWidgets();
        const V iw = Ed(cpv::item_width);
        auto at = [](const qf::Var& array, int i, const qf::Var& field) {
            return Show(app::Of(WidgetOf(array, i), field));
        };
        p.Put("no date", at(cpv::due_date_id, 0, cpv::allow_no_date_value) +
                             at(cpv::due_date_id, 0, cpv::allow_no_date) + " " +
                             at(cpv::due_date_id, 0, cpv::allow_no_date_text));
        p.Put("date", Show(app::Of(WidgetOf(cpv::due_date_id, 1), cpv::date) - G(v::today)) +
                          at(cpv::due_date_id, 1, cpv::allow_no_date));
        p.Put("blank tasks", ListEntries(app::Of(WidgetOf(cpv::tasks_id, 0), cpv::ds_list_string)) + "|" +
                                 ListEntries(app::Of(WidgetOf(cpv::tasks_id, 0), cpv::ds_progress_string)) + "|" +
                                 Show(V(qf::Length(app::Of(WidgetOf(cpv::tasks_id, 0), cpv::ds_list_ids)))));
        p.Put("time", at(cpv::weight_time_id, 0, cpv::number_min) + "-" + at(cpv::weight_time_id, 0, cpv::number_max) +
                          "/" + at(cpv::weight_time_id, 0, cpv::increment));
        p.Put("mark", at(cpv::weight_mark_id, 0, cpv::number_min) + "-" + at(cpv::weight_mark_id, 0, cpv::number_max) +
                          " " + at(cpv::weight_mark_id, 0, cpv::zero_is_not_graded));
        (void)iw;
        p.Put("closed widths", Show(app::Of(WidgetOf(cpv::title_id, 2), v::w)) + " " +
                                   Show(app::Of(WidgetOf(cpv::description_id, 2), v::w)) + " " +
                                   Show(app::Of(WidgetOf(cpv::tasks_id, 2), v::w)));
        p.Put("owner", Show(V(app::Of(WidgetOf(cpv::tasks_id, 2), cpv::draw_to_surface) == Ed(v::id))) +
                           Show(V(app::Of(WidgetOf(cpv::due_date_id, 0), cpv::color_accent) == G(v::accent))));
        p.Put("chips before", std::to_string(Count(app::ob_smart_text)));
    });
    // B removed by its "Delete item" corner.
    AddClick(frames, [] {
        const int bottom = RowTop(1) + Int(Ed(cpv::item_height) + At(Ed(cpv::dropdown), 1));
        return std::pair<int, int>{Int(Ed(v::x) + Ed(cpv::item_width)) - 5, bottom - 3};
    });
    frames.push_back([](Probe&) {});
    frames.push_back([old, foreign](Probe& p) {
        int kept = 0;
        for (const V& widget : *old) kept += Alive(widget) ? 1 : 0;
        p.Put("rebuilt", ItemNames(Ed(cpv::list)) + " " + std::to_string(qf::Length(Ed(cpv::title_id))) + " " +
                             std::to_string(kept) + " of " + std::to_string(old->size()));
        p.Put("foreign", V(Alive(*foreign)));
        p.Put("chips after", std::to_string(Count(app::ob_smart_text)));
    });
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    EXPECT_EQ(r.First("no date"), "11 No due date");
    EXPECT_EQ(r.First("date"), "101");
    EXPECT_EQ(r.First("blank tasks"), "|0|1") << "an empty task list shows one empty task, not done";
    EXPECT_EQ(r.First("time"), "5-600/5");
    EXPECT_EQ(r.First("mark"), "0-100 1");
    const std::string closed = std::to_string(std::stoi(r.First("creation width")) - 10);
    EXPECT_EQ(r.First("closed widths"), closed + " " + closed + " " + closed)
        << "the editor's row width at its creation, less 10";
    EXPECT_EQ(r.First("owner"), "11");
    EXPECT_EQ(r.First("chips before"), "1");
    const std::string rebuilt = r.First("rebuilt");
    EXPECT_EQ(rebuilt.substr(0, rebuilt.find(" of ")), "A,C 2 0") << rebuilt;
    EXPECT_EQ(r.First("foreign"), "1") << "a page field in the editor's area is not the editor's";
    EXPECT_EQ(r.First("chips after"), "1");
}

// The copy kept in the controller when the Edit page is left: empty tasks dropped with their flags
// (one task kept when all are empty), a due date brought into the editor's dates, no due date as
// -1, a numbering code kept as its code; the Edit page made again starts from it.
TEST_F(WidgetTest, LeavingTheEditPageKeepsTheEditedCourse) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        const V today = G(v::today);
        OpenCourse({Item("Three", today - V(5), ListText({"A", "", "B"}), ListText({true, false, false})),
                    Item("Empty", today + V(3), ListText({"", ""}), ListText({true, false})),
                    Item("None", -1, ListText({"n"}), ListText({false})),
                    Item("Code", -1, ListText({"Part <basic,1,n,1>"}), ListText({true}))},
                   "manual");
        app::SetOf(V(app::ob_persistent), cpv::course_event_expand, 2);
    });
    frames.push_back(Until(CourseRoomReady, "the course room with its editor"));
    // The tab is aimed at where the room's layout puts the picker (a place of the test's own would
    // be taken back by the next layout pass, which may come between the aim and the press).
    AddClick(frames, [] { return Tab(1); });
    frames.push_back(Until([] { return !app::Exists(C(), app::ob_course_editor); }, "the Generate page"));
    frames.push_back([](Probe& p) {
        const V controller(app::ob_persistent);
        const V content = app::Of(controller, cpv::course_content);
        std::string out;
        for (int i = 0; i < qf::Length(content); ++i) {
            const V item = At(content, i);
            const V due = At(item, 3);
            out += Show(At(item, 0)) + ":" + ListEntries(At(item, 10)) + ":" + ListEntries(At(item, 5)) + ":" +
                   (due == V(-1) ? std::string("-1") : Show(due - G(v::today))) + ";";
        }
        p.Put("copy", out);
        p.Put("copy open", Show(V(At(app::Of(controller, cpv::dropdown), 2) != V(0))) +
                               Show(V(At(app::Of(controller, cpv::dropdown), 0) == V(0))));
        p.Put("copy flag", app::Of(controller, cpv::load_course_from_temporary));
    });
    AddClick(frames, [] { return Tab(0); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_course_editor); }, "the Edit page again"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("again", ItemNames(Ed(cpv::list)) + " " + ListEntries(At(At(Ed(cpv::list), 0), 10)) + " " +
                           Show(V(At(Ed(cpv::dropdown), 2) != V(0))));
    });
    Result r;
    ASSERT_NO_FATAL_FAILURE(PlayClean(driver, frames, r));
    EXPECT_EQ(r.First("copy"), "Three:A,B:1,0:0;Empty::1:3;None:n:0:-1;Code:Part <basic,1,n,1>:1:-1;");
    EXPECT_EQ(r.First("copy open"), "11");
    EXPECT_EQ(r.First("copy flag"), "1");
    EXPECT_EQ(r.First("again"), "Three,Empty,None,Code A,B 1");
}

namespace {
qf::Builtin<> surfaceExists{"surface_exists"};
int LiveSurfaces() {
    int n = 0;
    for (int id = 0; id < 4096; ++id) n += surfaceExists(C(), id).truthy() ? 1 : 0;
    return n;
}
// The live lists the controller's free time names: the edited course's, one a day of the range.
int EditorFreeTimeLists() {
    const V lists = app::Of(V(app::ob_persistent), v::time_free_array);
    int live = 0;
    for (int i = 0; i < qf::Length(lists); ++i) live += app::bi::ds_exists(C(), At(lists, i), 2).truthy() ? 1 : 0;
    return live;
}
std::string Leftovers() {
    std::string out = std::to_string(LiveSurfaces());
    for (int object : {app::ob_text_line, app::ob_text_multiline, app::ob_counter, app::ob_date_picker,
                       app::ob_ce_list_of_tasks, app::ob_smart_text})
        out += " " + std::to_string(Count(object));
    return out;
}
} // namespace

// A new course opens on the Import page, so the Edit page's widgets were never made: the window's
// OK (a pushed click) saves the course through a course editor made for it, which finds no "allow
// changes to completed assignments" box and keeps the course as it is.
TEST_F(WidgetTest, OkOnTheImportPageOfANewCourseSavesIt) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse({Item("One", -1, G(v::one_blank_entry_ds_list_string), G(v::one_false_entry_ds_list_string))},
                   "automatic");
        app::SetOf(V(app::ob_persistent), cpv::new_course, true);
    });
    frames.push_back(Until([] { return Room(app::RoomCourse) && app::Exists(C(), app::ob_window); },
                           "the course room with its window"));
    frames.push_back([](Probe& p) { p.Put("selection", PickerField(cpv::selection)); });
    AddClick(frames, [] {
        const V ok = app::Of(V(app::ob_window), v::button_0);
        return std::pair<int, int>{int(Num(app::Of(ok, v::x)) + Num(app::Of(ok, v::w)) / 2),
                                   int(Num(app::Of(ok, v::y)) + Num(app::Of(ok, v::h)) / 2)};
    });
    frames.push_back(Until([] { return !Room(app::RoomCourse); }, "the course room to close"));
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        std::string names;
        for (qf::With w(c, V(app::ob_course)); w.next();)
            names += app::Text(app::M(c, v::course_name)) + ":" +
                     std::to_string(qf::Length(app::M(c, v::course_content))) + ";";
        p.Put("courses", names);
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("selection"), "2");
    EXPECT_EQ(r.First("courses"), "Biology:1;");
}

// Twenty visits of the course room, each back to the day view, leave no surface, widget, chip or
// free-time list of the edited course behind, and each visit's editor holds one chip for its one
// numbering code.
TEST_F(WidgetTest, VisitsOfTheCourseRoomLeaveNothingBehind) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        OpenCourse({Item("A", -1, ListText({"Part <basic,1,n,1>"}), ListText({false})),
                    Item("B", -1, ListText({"b"}), ListText({false}))},
                   "manual");
    });
    for (int visit = 0; visit <= 20; ++visit) {
        frames.push_back(Until(CourseRoomReady, "the course room"));
        frames.push_back([](Probe&) {
            app::SetOf(V(app::ob_course_editor), v::w, 300);
            app::SetOf(V(app::ob_course_editor), v::h, 540);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe& p) {
            p.Put("free time in the room", std::to_string(EditorFreeTimeLists()));
            p.Put("chips", std::to_string(Count(app::ob_smart_text)));
            p.Put("items", std::to_string(qf::Length(EditorField(cpv::list))));
            app::bi::room_goto(C(), app::RoomDays);
        });
        frames.push_back(Until([] { return Room(app::RoomDays); }, "the day view"));
        frames.push_back([](Probe&) {});
        frames.push_back([visit](Probe& p) {
            try {
                p.Put("free time left", std::to_string(EditorFreeTimeLists()));
                if (visit == 0) p.Put("before", Leftovers());
                if (visit == 20) p.Put("after", Leftovers());
                app::bi::room_goto(C(), app::RoomCourse);
            } catch (const ZDQFLException& e) {
                p.Put("script error", app::bi::string(C(), qf::Caught(e)));
            }
        });
    }
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("script error"), "<none>");
    EXPECT_EQ(r.First("after"), r.First("before"));
    // The edited course's free time is planned in the room and goes with it.
    EXPECT_GT(std::stoi(r.First("free time in the room")), 0);
    for (auto [at, end] = r.probe.equal_range("free time left"); at != end; ++at) EXPECT_EQ(at->second, "0");
    std::string chips;
    for (auto [at, end] = r.probe.equal_range("chips"); at != end; ++at) chips += at->second;
    EXPECT_EQ(chips, std::string(21, '1'));
    // Every visit opens the course from its file, whatever working copy the last one left.
    std::string items;
    for (auto [at, end] = r.probe.equal_range("items"); at != end; ++at) items += at->second;
    EXPECT_EQ(items, std::string(21, '2'));
}

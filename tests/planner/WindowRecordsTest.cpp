// What the course and student windows' OK and delete do to the stored records in the running
// planner: the course and its generator file saved, a published course removed, the courses'
// status asked for, a publish without a course file, a second OK in the first one's frame, and a
// student deleted by its record.
#include "WindowActionsFixture.h"

#include "support/WaitFor.h"

#include <fstream>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_records_tests {

namespace {
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// The course window's OK on the Edit page writes the generator file again from what is known (the
// one in memory, else the file's own line, else nothing: an empty file) and queues it, then stores
// the course through the course editor, made for the purpose when there is none.
TEST_F(WindowActionsTest, CourseOkSavesTheGeneratorAndTheCourse) {
    struct Row {
        const char* name;
        const char* memory; // the generator held in memory
        const char* disk;   // the file's line before, nullptr for no file
        bool noEditor;
        const char* expect;
        bool noPicker = false; // the room's view tabs gone too
    };
    const Row rows[] = {
        {"none", "", nullptr, false, ""},
        {"in memory", "{\"m\":1}", "{\"d\":1}", false, "{\"m\":1}"},
        {"on disk", "", "{\"d\":2}", false, "{\"d\":2}"},
        {"no editor", "", nullptr, true, ""},
        {"no tabs", "{\"t\":1}", nullptr, false, "{\"t\":1}", true},
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const Row& row : rows) {
        frames.push_back([this](Probe&) {
            OpenCourse();
            const std::string path = AccountPath(m_saveArea, "c1.ag");
            if (!path.empty()) std::filesystem::remove(path);
        });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        frames.push_back([this, row](Probe&) {
            SetOf(V(app::ob_persistent), wv::loaded_assignment_generator, row.memory);
            const std::string folder = AccountPath(m_saveArea, "c1.course");
            ASSERT_FALSE(folder.empty());
            if (row.disk) std::ofstream(std::filesystem::path(folder).parent_path() / "c1.ag") << row.disk;
            if (row.noEditor) app::bi::instance_destroy(C(), app::ob_course_editor);
            if (row.noPicker) app::bi::instance_destroy(C(), app::ob_view_picker);
            // The course file goes, so that the editor's store writes it again.
            const std::string course = AccountPath(m_saveArea, "c1.course");
            if (!course.empty()) std::filesystem::remove(course);
        });
        frames.push_back([](Probe&) {});
        // A layout pass without the editor (a move lays the window out at every step, as the
        // course status reply does whenever it comes): the rest of the page is still placed.
        if (row.noPicker) AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {-8, 4});
        if (row.noEditor) {
            frames.push_back([](Probe& p) { p.Put("before the move", Str(WinField(v::x) - V(8))); });
            AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {-8, 4});
            frames.push_back([](Probe& p) {
                p.Put("moved without editor", Str(WinField(v::x)));
                const V add = FieldOfId(Of(V(app::ob_view_picker), v::id), wv::add_item_button_id);
                p.Put("add below the editor's place",
                      Str(FieldOfId(add, v::x) - WinField(v::x)) + "," +
                          Str(FieldOfId(add, v::y) -
                              V(std::floor(Num(WinField(v::y) + WinField(wv::h) - G(v::height_mid) - V(15) + V(10))))));
            });
        }
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        AddLeft(frames, "left");
        frames.push_back([this, row](Probe& p) {
            const std::string path = AccountPath(m_saveArea, "c1.ag");
            p.Put(row.name, path.empty() ? "no file" : ReadText(path));
            p.Put(std::string(row.name) + " stored", V(!AccountPath(m_saveArea, "c1.course").empty()));
        });
    }
    Result r = Play(frames);
    EXPECT_EQ(r.First("moved without editor"), r.First("before the move"));
    EXPECT_EQ(r.First("add below the editor's place"), "5,0");
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(row.name), row.expect) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " stored"), "1") << row.name;
    }
}

// The remove-published question on the Import page: the selected course's row leaves the library
// list (first, middle, last; none when it is not listed), the server is asked each time, and the
// course open in the editor is marked unpublished only when it was the one removed.
TEST_F(WindowActionsTest, RemovingAPublishedCourse) {
    struct Row {
        const char* selected;
        const char* expect; // the course ids left in the list, and whether the open course is listed
        int listed = 4;     // the list's rows; -1: no list
    };
    const Row rows[] = {
        {"a.course", "b.course,c1.course,d.course 1"},
        {"c1.course", "a.course,b.course,d.course 0"},
        {"d.course", "a.course,b.course,c1.course 1"},
        {"z.course", "a.course,b.course,c1.course,d.course 1"},
        {"x.course", " 1", 0},
        {"c1.course", "no list 0", -1},
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    AddClickAt(frames, [] { return Tab(2); });
    frames.push_back(
        Until([] { return app::Exists(C(), app::ob_data_viewer) && RepliesHandled(); }, "the Import page"));
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            const V grid = row.listed < 0 ? V(-1) : qf::GridCreate(4, row.listed);
            const char* ids[] = {"a.course", "b.course", "c1.course", "d.course"};
            for (int i = 0; i < row.listed; ++i) {
                qf::GridSet(grid, 0, i, "name");
                qf::GridSet(grid, 3, i, ids[i]);
            }
            SetOf(V(app::ob_data_viewer), wv::ds_grid_library, grid);
            SetOf(V(app::ob_data_viewer), wv::selection_id_text, row.selected);
            SetOf(V(app::ob_persistent), wv::is_in_library, true);
            Ask("");
        });
        AddAnswer(frames, true);
        frames.push_back([row](Probe& p) {
            qf::Ctx c = C();
            const V grid = Of(V(app::ob_data_viewer), wv::ds_grid_library);
            std::string ids = grid == V(-1) ? "no list" : "";
            for (int i = 0; !(grid == V(-1)) && i < app::bi::ds_grid_height(c, grid).i32(); ++i)
                ids += (i ? "," : "") + Str(qf::GridGet(grid, 3, i));
            p.Put(std::string(row.selected) + " " + std::to_string(row.listed),
                  ids + " " + Str(Of(V(app::ob_persistent), wv::is_in_library)));
            p.Put("delete disabled", FieldOfId(Of(V(app::ob_view_picker), wv::delete_button_id), wv::disabled));
        });
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
    }
    Result r = Play(frames);
    for (const Row& row : rows) {
        const std::string key = std::string(row.selected) + " " + std::to_string(row.listed);
        EXPECT_EQ(r.First(key), row.expect) << key;
    }
    EXPECT_EQ(r.First("delete disabled"), "1");
    std::string sent;
    for (const std::string& request : Requests())
        if (request.find("action=delete_course") != std::string::npos) sent += request + "\n";
    const std::string key = app::Settings_DefaultAccessKey();
    EXPECT_EQ(sent, "/php/library.php?action=delete_course&course_id=a.course&identity=ann@x.org(pw)&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=c1.course&identity=ann@x.org(pw)&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=d.course&identity=ann@x.org(pw)&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=z.course&identity=ann@x.org(pw)&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=x.course&identity=ann@x.org(pw)&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=c1.course&identity=ann@x.org(pw)&key=" + key + "\n");
}

// The course window asks the library for the status of the course it opens (its exact request in
// the server's log), and asks nothing for a course being created.
TEST_F(WindowActionsTest, TheCourseWindowAsksForItsCoursesStatus) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const bool created : {false, true}) {
        frames.push_back([created](Probe&) {
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
            Cue(created ? "new" : "existing");
        });
        frames.push_back(Until([] { return app::CurrentRoom(C()) != V(app::RoomCourse); }, "out of the course room"));
        frames.push_back([created](Probe&) {
            OpenCourse();
            SetOf(V(app::ob_persistent), wv::new_course, created);
        });
        // A course being created opens on another page than the editor's: the window is waited for.
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_window); },
                  "the course room"));
        for (int k = 0; k < 3; ++k) frames.push_back([](Probe&) {});
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    }
    std::map<std::string, std::size_t> marks;
    Result r = Play(frames, {{"existing", [this, &marks] { marks["existing"] = Requests().size(); }},
                             {"new", [this, &marks] { marks["new"] = Requests().size(); }}});
    const std::vector<std::string> requests = Requests();
    auto statuses = [&](std::size_t from, std::size_t to) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < to && i < requests.size(); ++i)
            if (requests[i].find("action=status") != std::string::npos) out.push_back(requests[i]);
        return out;
    };
    const std::vector<std::string> existing = statuses(marks["existing"], marks["new"]);
    ASSERT_EQ(existing.size(), 1u);
    EXPECT_EQ(existing[0],
              "/php/library.php?action=status&course_id=c1.course&key=" + app::Settings_DefaultAccessKey());
    EXPECT_EQ(statuses(marks["new"], requests.size()).size(), 0u);
}

// Publishing needs the course's file: with no course editor to store it again and the file gone
// (or empty), a notice says so and nothing is posted, so the library's copy is not replaced by an
// empty course. With the file there, the same question posts it.
namespace {
qf::Builtin<> fileDelete{"file_delete"}, fileOpenWrite{"file_text_open_write"},
    fileWriteString{"file_text_write_string"}, fileClose{"file_text_close"};
} // namespace

TEST_F(WindowActionsTest, PublishWithoutACourseFilePostsNothing) {
    m_server->Storage().CreateAccount("ann@x.org", "pw"); // the publisher signs its upload
    struct Row {
        const char* name;
        const char* file; // the course file's text, nullptr for no file
        bool posted;
    };
    const Row rows[] = {{"no file", nullptr, false}, {"empty file", "", false}, {"a file", "[[\"One\"]]", true}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            // The file as the planner names it, written or removed through its own file calls.
            qf::Ctx c = C();
            app::bi::instance_destroy(c, app::ob_course_editor);
            const V path = app::Cat(app::win::AccountSlot(3), G(wv::slash), "c1.course");
            fileDelete(c, path);
            if (row.file) {
                const V file = fileOpenWrite(c, path);
                fileWriteString(c, file, row.file);
                fileClose(c, file);
            }
            SetOf(app::Of(V(app::ob_view_picker), wv::publish_button_id), wv::pressed, true);
            Cue(row.name);
            Ask("");
        });
        AddAnswer(frames, true);
        frames.push_back(
            Until([] { return RepliesHandled() && app::Exists(C(), app::ob_window_statement); }, "the notice"));
        frames.push_back([row](Probe& p) {
            p.Put(row.name, app::Cat(app::Of(V(app::ob_window_statement), v::title), ": ",
                                     app::Of(V(app::ob_window_statement), v::text)));
        });
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
    }
    std::map<std::string, std::size_t> marks;
    std::map<std::string, std::function<void()>> cues;
    for (const Row& row : rows) cues[row.name] = [this, &marks, row] { marks[row.name] = Requests().size(); };
    Result r = Play(frames, cues);
    const std::vector<std::string> requests = Requests();
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& row = rows[k];
        const std::size_t from = marks[row.name],
                          to = k + 1 < std::size(rows) ? marks[rows[k + 1].name] : requests.size();
        int posts = 0;
        for (std::size_t i = from; i < to && i < requests.size(); ++i)
            if (requests[i].find("action=upload_course_files") != std::string::npos) ++posts;
        EXPECT_EQ(posts, row.posted ? 1 : 0) << row.name;
        if (!row.posted) {
            EXPECT_EQ(r.First(row.name), "Publish: The course could not be read, so nothing was published.")
                << row.name;
        }
    }
}

// OK pressed a second time in the frame of the first: the course window has left for the view, so
// the second click stores and queues nothing more.
TEST_F(WindowActionsTest, ASecondOkInTheFrameOfTheFirstDoesNothing) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    frames.push_back([](Probe&) {
        StepClock(1000000);
        Cue("before");
    });
    frames.push_back([](Probe&) {
        const auto [x, y] = OnButton(wv::button_0);
        PushMotion(x, y);
        PushButton(true, x, y);
    });
    frames.push_back([](Probe& p) {
        const auto [x, y] = OnButton(wv::button_0);
        PushButton(false, x, y);
        PushButton(true, x, y);
        PushButton(false, x, y);
        p.Put("pushed", V(true));
    });
    AddLeft(frames, "left");
    // The uploads go at the upload pump's next turn: the queue worked through and the replies in.
    const auto sent = [] { return Queue().empty() && RepliesHandled(); };
    frames.push_back(Until(sent, "the uploads"));
    for (int i = 0; i < 30; ++i) frames.push_back([](Probe&) {});
    frames.push_back(Until(sent, "the uploads"));
    std::size_t before = 0;
    Result r = Play(frames, {{"before", [this, &before] { before = Requests().size(); }}});
    EXPECT_EQ(r.First("left"), "1");
    const std::vector<std::string> requests = Requests();
    int generators = 0;
    for (std::size_t i = before; i < requests.size(); ++i)
        if (requests[i].find("c1.ag") != std::string::npos) ++generators;
    EXPECT_EQ(generators, 1);
}

// "delete student" acts on the student the question was asked about, found again in the side
// panel by its record: the server is asked, the record goes and the list is saved. A student no
// row holds any more, or one gone already, sends nothing.
TEST_F(WindowActionsTest, DeletingAStudentFindsItByItsRecord) {
    struct Row {
        const char* name;
        const char* listed; // "listed", "unlisted", "gone"
    };
    const Row rows[] = {{"unlisted", "unlisted"}, {"gone", "gone"}, {"listed", "listed"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        app::bi::room_goto(C(), kViewRoom);
    });
    frames.push_back(Until(
        [] { return app::CurrentRoom(C()) == V(kViewRoom) && app::Exists(C(), app::ob_calendar_course_selector); },
        "the side panel"));
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            qf::Ctx c = C();
            const V student = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
            SetOf(student, wv::username, V((std::string("bob_") + row.name).c_str()));
            SetOf(student, wv::password, "pw2");
            const V other = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
            const bool listed = std::string(row.listed) == "listed";
            const V rows = Array({Array({"Cy", 1, other}), Array({"Bob", 1, listed ? student : other})});
            SetOf(V(app::ob_calendar_course_selector), wv::list, rows);
            const V q = Ask("delete student");
            // The row the question was asked about, then a rebuilt panel moved it.
            SetOf(q, wv::selected_temp, 0);
            SetOf(q, wv::selected_student, student);
            if (std::string(row.listed) == "gone") app::bi::instance_destroy(c, student);
            Cue("mark");
        });
        AddAnswer(frames, true);
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        frames.push_back([row](Probe& p) {
            p.Put(std::string(row.name) + " dialog", V(app::Exists(C(), app::ob_window_question)));
        });
        frames.push_back(Until([] { return app::Exists(C(), app::ob_calendar_course_selector); }, "the side panel"));
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
    }
    std::vector<std::size_t> marks;
    Result r = Play(frames, {{"mark", [this, &marks] { marks.push_back(Requests().size()); }}});
    std::vector<std::string> removals;
    const std::vector<std::string> requests = Requests();
    for (std::size_t i = marks.empty() ? 0 : marks[0]; i < requests.size(); ++i)
        if (requests[i].find("action=remove_student") != std::string::npos) removals.push_back(requests[i]);
    ASSERT_EQ(removals.size(), 1u) << "only the listed student";
    EXPECT_EQ(removals[0],
              "/php/students.php?action=remove_student&teacher_url=ann@x.org(pw)&student_url=bob_listed(pw2)"
              "&key=" +
                  app::Settings_DefaultAccessKey());
    for (const Row& row : rows) EXPECT_EQ(r.First(std::string(row.name) + " dialog"), "0") << row.name;
}

} // namespace window_records_tests

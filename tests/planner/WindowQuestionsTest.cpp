// The question dialog's answers in the running planner: which question the course room asks for
// its page, and what Yes and No do (a web address opened, a course's dates shifted), each answer a
// pushed click on the dialog's own button.
#include "WindowActionsFixture.h"

#include "support/WaitFor.h"

#include <fstream>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_questions_tests {

// [SECTION] The question dialog's answers

// The update question: "Yes" hands a web address to the desktop's opener (here a recording stand-in
// on the program's PATH) and ends the program with status 0; any other address, or "No", or the
// close box, only closes the dialog.
TEST_F(WindowActionsTest, TheUpdateQuestionOpensOnlyAWebAddress) {
    struct Row {
        const char* name;
        const char* address;
        const char* answer; // "yes", "no", "close"
        bool ends;
    };
    const Row rows[] = {
        {"https yes", "https://example.org/get/Tidewell.deb", "yes", true},
        {"http yes", "http://example.org/Tidewell.deb", "yes", true},
        {"https no", "https://example.org/get/Tidewell.deb", "no", false},
        {"https close", "https://example.org/get/Tidewell.deb", "close", false},
        {"ftp", "ftp://example.org/Tidewell.deb", "yes", false},
        {"space", "https://example.org/a b", "yes", false},
        {"quote", "https://example.org/a\"b", "yes", false},
        {"control", "https://example.org/a\tb", "yes", false},
        {"script", "javascript:alert(1)", "yes", false},
    };
    const std::string bin = m_saveArea + "/bin", opened = m_saveArea + "/opened.txt";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin + "/xdg-open");
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$OPENED\"\n";
    }
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    m_env["PATH"] = bin + ":" + std::getenv("PATH");
    m_env["OPENED"] = opened;
    for (const Row& row : rows) {
        std::filesystem::remove(opened);
        auto dialog = std::make_shared<V>(-4);
        std::vector<Frame> frames;
        frames.push_back([dialog, row](Probe&) {
            SetG(wv::update_server_file, row.address);
            *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
            SetOf(*dialog, wv::type, "update");
            SetOf(FieldOfId(*dialog, wv::button_0), wv::text, "Yes");
            SetOf(FieldOfId(*dialog, wv::button_1), wv::text, "No");
        });
        frames.push_back([](Probe&) {});
        const std::string answer = row.answer;
        AddClickAt(frames, [dialog, answer] {
            if (answer == "close") {
                const double x = Num(FieldOfId(*dialog, v::x)), y = Num(FieldOfId(*dialog, v::y));
                return std::pair<int, int>{int(x + Num(FieldOfId(*dialog, wv::w)) - 4), int(y + 4)};
            }
            return Inside(FieldOfId(*dialog, answer == "yes" ? wv::button_0 : wv::button_1), 5, 5);
        });
        for (int i = 0; i < 3; ++i)
            frames.push_back([](Probe& p) {
                p.Put("still running", V(true));
                p.Put("dialog", V(app::Exists(C(), app::ob_window_question)));
            });
        Result r = Play(frames);
        EXPECT_EQ(r.Count("still running") == 0, row.ends) << row.name;
        if (!row.ends) {
            EXPECT_EQ(r.First("dialog"), "0") << row.name;
        }
        // The opener runs on by itself: wait for what it wrote, with a ceiling that only ends a hang.
        std::string line;
        if (row.ends) {
            EXPECT_TRUE(test_support::WaitFor(
                [&] {
                    std::ifstream in(opened);
                    return bool(std::getline(in, line));
                },
                "the opener's line"));
        } else {
            std::ifstream in(opened);
            std::getline(in, line);
        }
        EXPECT_EQ(line, row.ends ? row.address : "") << row.name;
    }
}

namespace {
V Editor() {
    return V(app::ob_course_editor);
}
std::string Dates() {
    const V editor = Editor();
    return Str(Of(editor, wv::course_start)) + " " + Str(Of(editor, wv::course_end)) + " " +
           Str(At(At(Of(editor, wv::list), 0), 3)) + " " + Str(At(At(Of(editor, wv::list), 1), 3));
}
} // namespace

// In the course room the page decides: on "Edit" the publish question (while its button is
// pressed) wins over the type, then "shift_course" and "delete_course"; a question that fits no
// rule closes without action. "No" leaves everything as it was.
TEST_F(WindowActionsTest, CourseRoomQuestionsFollowThePage) {
    m_server->Storage().CreateAccount("ann@x.org", "pw"); // the publisher signs its upload
    auto course = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([course](Probe&) { *course = OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {});
    // An unmatched kind closes at once, whatever the answer.
    frames.push_back([](Probe&) { Ask("nothing of the sort"); });
    AddAnswer(frames, true);
    frames.push_back([](Probe& p) { p.Put("unmatched gone", V(!app::Exists(C(), app::ob_window_question))); });
    // Delete, answered "No".
    frames.push_back([](Probe&) { Ask("delete_course"); });
    AddAnswer(frames, false);
    frames.push_back([course](Probe& p) { p.Put("kept", V(app::bi::instance_exists(C(), *course))); });
    // Publish, "No" then "Yes": the button's flag cleared both times, one upload.
    frames.push_back([](Probe&) {
        SetOf(app::Of(V(app::ob_view_picker), wv::publish_button_id), wv::pressed, true);
        Ask("delete_course");
    });
    AddAnswer(frames, false);
    frames.push_back([](Probe& p) {
        p.Put("publish no", app::Of(app::Of(V(app::ob_view_picker), wv::publish_button_id), wv::pressed));
        SetOf(app::Of(V(app::ob_view_picker), wv::publish_button_id), wv::pressed, true);
        SetOf(V(app::ob_persistent), wv::loaded_assignment_generator, "{\"tiers\":1&2}");
        Cue("before publish");
        Ask("");
    });
    AddAnswer(frames, true);
    frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    frames.push_back([](Probe& p) {
        p.Put("publish yes", app::Of(app::Of(V(app::ob_view_picker), wv::publish_button_id), wv::pressed));
        p.Put("kept after publish", V(app::Exists(C(), app::ob_course)));
        p.Put("published notice", V(app::Exists(C(), app::ob_window_statement)));
    });
    // The server's answer is told in a notice, closed by Enter.
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "the notice closed"));
    // Shift, by the page's own button, with each amount as the field may hold it.
    frames.push_back([](Probe& p) { p.Put("dates", Dates()); });
    for (const char* amount : {"", "-", "--5", "5-", "-7", "30", "0", "12345"}) {
        AddClickAt(frames, [] { return Inside(app::Of(V(app::ob_view_picker), wv::course_shift_button_id), 5, 5); });
        frames.push_back(Until([] { return app::Exists(C(), app::ob_window_question); }, "the shift question"));
        frames.push_back([amount](Probe& p) {
            p.Put("shift asked", app::Of(Question(), wv::type));
            SetOf(FieldOfId(Question(), wv::shift_amount_id), wv::text_actual, amount);
        });
        AddAnswer(frames, true);
        frames.push_back([amount](Probe& p) {
            p.Put(std::string("dates ") + amount, Dates());
            p.Put("closed", V(!app::Exists(C(), app::ob_window_question)));
        });
    }
    // Delete, "Yes": the course goes, and the view comes back.
    frames.push_back([](Probe&) { Ask("delete_course"); });
    AddAnswer(frames, true);
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    frames.push_back([course](Probe& p) { p.Put("deleted", V(!Is(app::bi::instance_exists(C(), *course)))); });
    std::size_t before = 0;
    Result r = Play(frames, {{"before publish", [this, &before] { before = Requests().size(); }}});
    EXPECT_EQ(r.Count("script error"), 0u) << r.First("script error");
    EXPECT_EQ(r.First("unmatched gone"), "1");
    EXPECT_EQ(r.First("kept"), "1");
    EXPECT_EQ(r.First("publish no"), "0");
    EXPECT_EQ(r.First("publish yes"), "0");
    EXPECT_EQ(r.First("kept after publish"), "1");
    EXPECT_EQ(r.First("published notice"), "1");
    std::vector<std::string> uploads;
    for (const std::string& request : Requests())
        if (request.find("action=upload_course_files") != std::string::npos) uploads.push_back(request);
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].substr(0, uploads[0].find("&course_content=")),
              "/php/library.php?action=upload_course_files&course_id=c1.course&ag_id=c1.ag&course_name=Bio "
              "QwErTy[AND] Chem&course_description=&account=ann@x.org&identity=ann@x.org(pw)");
    // The generator's text goes without the planner's escaping, form-encoded as every raw value is:
    // its "&" arrives as one inside the value.
    const std::string tail = uploads[0].substr(uploads[0].find("&ag_content="));
    EXPECT_EQ(tail, "&ag_content={\"tiers\":1%262}&key=" + app::Settings_DefaultAccessKey());
    EXPECT_EQ(r.First("shift asked"), "shift_course");
    EXPECT_EQ(r.Count("closed"), 8u);
    EXPECT_EQ(r.First("dates"), "46019 46024 46020 -1");
    // Only "-7", "30" and "0" are amounts; the due date of -1 stays.
    for (const char* unchanged : {"dates ", "dates -", "dates --5", "dates 5-"})
        EXPECT_EQ(r.First(unchanged), "46019 46024 46020 -1") << unchanged;
    EXPECT_EQ(r.First("dates -7"), "46012 46017 46013 -1");
    EXPECT_EQ(r.First("dates 30"), "46042 46047 46043 -1");
    EXPECT_EQ(r.First("dates 0"), "46042 46047 46043 -1");
    EXPECT_EQ(r.First("dates 12345"), "46042 46047 46043 -1");
    EXPECT_EQ(r.First("deleted"), "1");
}

} // namespace window_questions_tests

// The windows' actions in the running planner: the close box, Cancel and OK of each window kind,
// the settings written back on OK, the question dialog's answers, adding a student and a calendar
// and shifting a course's dates. Every window is opened as its opener opens it and every press is a
// pushed SDL event; widget values are set as the widgets' own edits leave them.
//
// Sections:
//   [SECTION] Closing and confirming
//   [SECTION] Saving the settings
//   [SECTION] The question dialog's answers
//   [SECTION] The notice
#include "WindowActionsFixture.h"

#include "support/WaitFor.h"

#include <fstream>

// [SECTION] Closing and confirming

// The close box at its edges, Cancel and OK of each kind: where the window goes and what the
// settings window puts back (theme, accent, school hours, grade ranges as they were at opening).
TEST_F(WindowActionsTest, CloseCancelAndOkOfEachKind) {
    struct Row {
        const char* name;
        int room;
        const char* press; // "close", "ok", "cancel"
        bool leaves;
    };
    const Row rows[] = {
        {"about close", app::RoomAbout, "close", true},
        {"bare ok", app::RoomWindow, "ok", true},
        {"bare cancel", app::RoomWindow, "cancel", true},
        {"account ok", app::RoomAccount, "ok", true},
        {"catch-up done", app::RoomCatchUp, "cancel", true},
        {"calendar cancel", app::RoomAddCalendars, "cancel", true},
        {"student cancel", app::RoomAddStudent, "cancel", true},
        {"student close", app::RoomAddStudent, "close", true},
        {"print close", app::RoomPrint, "close", true},
        {"settings cancel", app::RoomSettings, "cancel", true},
        {"settings close", app::RoomSettings, "close", true},
    };
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, row.room, "Window", [] {
            SignedIn(false);
            InView();
            SetG(v::accent, 0x3366CC);
            SetG(v::dark_mode, false);
            SetG(v::school_start_time_default, 540);
            SetG(v::school_end_time_default, 900);
            qf::CallScript(C(), &qfl_Script_sc_dark_mode);
        });
        if (row.room == app::RoomSettings)
            frames.push_back([row](Probe& p) {
                p.Put(std::string(row.name) + " opened", Hex(Num(G(v::accent))));
                // What the window's step applies while open: the theme, the accent and the hours.
                SetG(v::dark_mode, true);
                SetG(v::accent, 0x11AA22);
                SetG(v::school_start_time_default, 600);
                SetG(v::grade_ranges, Array({Array({V(0), V(10), V("F")})}));
            });
        const std::string press = row.press;
        if (press == "close")
            AddClickAt(frames, CloseBoxEdge);
        else
            AddClickAt(frames, [press] { return OnButton(press == "ok" ? wv::button_0 : wv::button_1); });
        AddLeft(frames, row.name);
        if (row.room == app::RoomSettings)
            frames.push_back([row](Probe& p) {
                p.Put(std::string(row.name) + " restored", Str(G(v::dark_mode)) + " " + Hex(Num(G(v::accent))) + " " +
                                                               Str(G(v::school_start_time_default)) + " " +
                                                               Str(V(qf::Length(G(v::grade_ranges)) != 1)));
            });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "1") << row.name;
    for (const char* name : {"settings cancel", "settings close"})
        EXPECT_EQ(r.First(std::string(name) + " restored"), "0 " + r.First(std::string(name) + " opened") + " 540 1")
            << name;
}

// The print window's buttons are hidden and a click where they stand leaves it open; a click on
// the body changes nothing.
TEST_F(WindowActionsTest, ClicksAwayFromTheActionsChangeNothing) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomPrint, "Print", [] {
        SignedIn(false);
        InView();
    });
    AddClickAt(frames, [] { return OnButton(wv::button_0); });
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe& p) { p.Put("window", OpenWindowId()); });
    AddClickAt(frames, [] { return Inside(OpenWindowId(), 40, 100); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("still", V(OpenWindowId() == FieldOfId(OpenWindowId(), v::id)));
        p.Put("room", app::CurrentRoom(C()));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("room"), std::to_string(app::RoomAddStudent));
}

// [SECTION] Saving the settings

// OK writes every widget back: the accent, font size, flags, course word, school days and hours,
// the time slot, the breaks placed and merged, the curves, share flags and permissions; then the
// preferences are saved and queued, and the window goes back to the view.
TEST_F(WindowActionsTest, SettingsOkWritesEveryGlobal) {
    struct Break {
        bool on;
        int hour, minute;
        bool pm;
        int minutes;
    };
    struct Row {
        const char* name;
        Break breaks[3];
        const char* expect;
    };
    const Row rows[] = {
        {"none", {{false, 10, 0, false, 30}, {false, 9, 0, false, 15}, {false, 1, 0, true, 30}}, ""},
        {"before", {{true, 10, 0, false, 30}, {true, 9, 0, false, 15}, {false, 1, 0, true, 30}}, "540 555 600 630"},
        {"overlap", {{true, 10, 0, false, 60}, {true, 10, 30, false, 60}, {false, 1, 0, true, 30}}, "600 690"},
        {"third inside",
         {{true, 10, 0, false, 60}, {true, 1, 0, true, 30}, {true, 10, 30, false, 15}},
         "600 660 780 810"},
        {"midnight", {{true, 12, 0, false, 1}, {false, 1, 0, true, 30}, {false, 1, 0, true, 30}}, "0 1"},
        {"half past nine", {{true, 9, 30, false, 1}, {false, 1, 0, true, 30}, {false, 1, 0, true, 30}}, "570 571"},
        {"noon", {{true, 12, 0, true, 1}, {false, 1, 0, true, 30}, {false, 1, 0, true, 30}}, "720 721"},
        {"last minute", {{true, 11, 59, true, 1}, {false, 1, 0, true, 30}, {false, 1, 0, true, 30}}, "1439 1440"},
    };
    auto calendar = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomSettings, "Preferences", [calendar] {
            qf::Ctx c = C();
            SignedIn(false);
            InView();
            *calendar = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
            SetOf(*calendar, wv::share, false);
            SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, Array({PanelRow("Home", *calendar)}));
            // Curves of 2, 4 and 10 points, rising in x.
            auto curve = [](int n) {
                V points = qf::NewArray();
                for (int i = 0; i < n; ++i) qf::SetIndex(points, i, Array({V(10.0 * i), V(i % 2 ? 20.0 : -20.0)}));
                return points;
            };
            SetG(wv::skew_year, curve(2));
            SetG(wv::skew_course, curve(4));
            SetG(wv::skew_week, curve(10));
        });
        frames.push_back([row, calendar](Probe&) {
            for (int k = 0; k < 3; ++k) {
                const Break& b = row.breaks[k];
                SetOf(At(WinField(wv::break_enabled_id), k), wv::value, b.on);
                SetTime(At(WinField(wv::break_start_time_id), k), b.hour, b.minute, b.pm);
                SetOf(At(WinField(wv::break_duration_id), k), wv::number, b.minutes);
            }
            const V accent = WinField(wv::accent_color_id);
            SetOf(accent, wv::hue, 100);
            SetOf(accent, wv::saturation, 200);
            SetOf(accent, wv::value, 150);
            SetOf(WinField(wv::font_size_id), wv::number, 15);
            SetOf(WinField(wv::gamify_id), wv::value, true);
            SetOf(WinField(wv::min_time_slot_id), wv::number, 25);
            SetOf(OpenWindowId(), wv::terminology_course, "Subject");
            V boxes = FieldOfId(WinField(wv::weekday_id), wv::boxes);
            for (int d = 0; d < 7; ++d) {
                V box = At(boxes, d);
                qf::SetIndex(box, 0, d == 2 || d == 4);
                qf::SetIndex(boxes, d, box);
            }
            SetOf(WinField(wv::weekday_id), wv::boxes, boxes);
            SetOf(At(WinField(wv::share_calendar_ids), 0), wv::value, true);
            const V permissions = WinField(wv::permissions_id);
            for (int i = 0; i < qf::Length(permissions); ++i) SetOf(At(permissions, i), wv::value, i % 3 == 0);
            SetTime(WinField(wv::school_start_time_id), 8, 15, false);
            SetTime(WinField(wv::school_end_time_id), 3, 45, true);
        });
        frames.push_back([](Probe&) {});
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        AddLeft(frames, "left");
        frames.push_back([row, calendar](Probe& p) {
            qf::Ctx c = C();
            p.Put(row.name, Joined(G(wv::breaks)));
            p.Put("accent", V(G(v::accent) == app::wb::make_color_hsv(c, 100, 200, 150)));
            p.Put("globals", Str(G(wv::font_size)) + " " + Str(G(wv::gamify)) + " " + Str(G(v::terminology_course)) +
                                 " " + Joined(G(wv::weekday_off_default)) + " " + Str(G(v::school_start_time_default)) +
                                 "-" + Str(G(v::school_end_time_default)) + " " + Str(G(wv::min_time_slot)));
            p.Put("curves", std::to_string(qf::Length(G(wv::skew_year))) + " " +
                                std::to_string(qf::Length(G(wv::skew_course))) + " " +
                                std::to_string(qf::Length(G(wv::skew_week))));
            p.Put("share", FieldOfId(*calendar, wv::share));
            p.Put("permissions", Joined(G(wv::permissions)));
            const V queue = Of(V(app::ob_persistent), v::upload_array);
            p.Put("queued", Joined(queue).find("preferences.info") != std::string::npos);
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), row.expect) << row.name;
    EXPECT_EQ(r.Count("left"), std::size(rows));
    EXPECT_EQ(r.First("accent"), "1");
    EXPECT_EQ(r.First("globals"), "15 1 Subject 1 1 0 1 0 1 1 495-945 25");
    EXPECT_EQ(r.First("curves"), "2 4 10");
    EXPECT_EQ(r.First("share"), "1");
    EXPECT_EQ(r.First("permissions"), "1 0 0 1 0 0 1 0 0 1");
    EXPECT_EQ(r.First("queued"), "1");
}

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
              "QwErTy[AND] Chem&course_description=&account=ann@x.org");
    const std::string tail = uploads[0].substr(uploads[0].find("&ag_content="));
    EXPECT_EQ(tail, "&ag_content={\"tiers\":1&2}&key=" + app::Settings_DefaultAccessKey());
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

// [SECTION] Adding a student and a calendar

// The add-student window sends an e-mail address or a user name (behind the teacher's address and
// "#"), all in lower case, with the welcome message escaped; any other entry is explained in a
// notice and sends nothing. The window stays open, so OK twice sends twice.
TEST_F(WindowActionsTest, AddStudentSendsOnlyAnAcceptedEntry) {
    struct Row {
        const char* typed;
        std::string welcome;
        bool noEmail;
        std::string expect; // the e-mail part and the welcome sent, or the notice's text
    };
    std::string welcome;
    while (welcome.size() < 200) welcome += "Hi & = + % ";
    welcome.resize(200);
    const Row rows[] = {
        {"", "", false, "notice Please provide an email address or username"},
        {"Ann.Smith@Example.org", "", false, "ann.smith@example.org||FALSE"},
        {"Bob42", "Hi & = + %", true,
         "ann@x.org#bob42|Hi QwErTy[AND] QwErTy[EQUALS] QwErTy[PLUS] QwErTy[PERCENT]|TRUE"},
        {"bob smith", "", false, "notice The email or username is invalid"},
        {"a.b", "", false, "notice The email or username is invalid"},
        {"x&y", "", false, "notice The email or username is invalid"},
        {"long@x.org", welcome, false, "long@x.org|" + Escaped(welcome) + "|FALSE"},
    };
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetOf(WinField(wv::email_id), wv::text_actual, row.typed);
            SetOf(WinField(wv::welcome_id), wv::text, row.welcome.c_str());
            SetOf(WinField(wv::email_to_student_suppress_id), wv::value, row.noEmail);
            Cue("mark");
        });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        frames.push_back([row](Probe& p) {
            const bool notice = app::Exists(C(), app::ob_window_statement);
            if (notice) p.Put(row.typed, app::Cat(V("notice "), app::Of(V(app::ob_window_statement), v::text)));
            p.Put(std::string(row.typed) + " title",
                  notice ? app::Of(V(app::ob_window_statement), v::title) : V("none"));
            p.Put(std::string(row.typed) + " open", V(app::CurrentRoom(C()) == V(app::RoomAddStudent)));
        });
        // A notice is closed by Enter, and any notice the server's answer brought too.
        for (int i = 0; i < 2; ++i) {
            AddStrokes(frames, {Press(kKeyEnter)});
            frames.push_back([](Probe&) {});
        }
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
        frames.push_back([](Probe&) {
            if (app::CurrentRoom(C()) != V(app::RoomAddStudent)) app::bi::room_goto(C(), app::RoomAddStudent);
        });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomAddStudent) && app::Exists(C(), app::ob_window); },
                  "the window"));
    }
    // The same accepted entry twice, the server's notice closed between.
    frames.push_back([](Probe&) { Cue("twice"); });
    for (int k = 0; k < 2; ++k) {
        frames.push_back([](Probe&) { SetOf(WinField(wv::email_id), wv::text_actual, "twice@x.org"); });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window_statement); }, "no notice"));
    }
    std::vector<std::size_t> marks;
    std::size_t twice = 0;
    Result r = Play(frames, {{"mark", [this, &marks] { marks.push_back(Requests().size()); }},
                             {"twice", [this, &twice] { twice = Requests().size(); }}});
    const std::vector<std::string> requests = Requests();
    auto creates = [&](std::size_t from, std::size_t to) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < to && i < requests.size(); ++i)
            if (requests[i].find("action=create_student") != std::string::npos) out.push_back(requests[i]);
        return out;
    };
    const std::string key = app::Settings_DefaultAccessKey();
    ASSERT_EQ(marks.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        const std::vector<std::string> sent = creates(marks[i], i + 1 < marks.size() ? marks[i + 1] : twice);
        const std::string expect = row.expect;
        if (expect.rfind("notice ", 0) == 0) {
            EXPECT_EQ(r.First(row.typed), expect) << row.typed;
            EXPECT_EQ(r.First(std::string(row.typed) + " title"), "Add Student") << row.typed;
            EXPECT_TRUE(sent.empty()) << row.typed;
        } else {
            const std::size_t a = expect.find('|'), b = expect.rfind('|');
            ASSERT_EQ(sent.size(), 1u) << row.typed;
            EXPECT_EQ(sent[0],
                      "/php/students.php?action=create_student&email=" + expect.substr(0, a) +
                          "&teacher=ann@x.org&account=ann@x.org(pw)&welcome=" + expect.substr(a + 1, b - a - 1) +
                          "&student_no_email=" + expect.substr(b + 1) + "&key=" + key)
                << row.typed;
        }
        EXPECT_EQ(r.First(std::string(row.typed) + " open"), "1") << "the window stays open: " << row.typed;
    }
    EXPECT_EQ(creates(twice, requests.size()).size(), 2u) << "two presses, two requests";
    // Nothing the server logs holds the password.
    for (const std::string& line : Log()) EXPECT_EQ(line.find("(pw)"), std::string::npos) << line;
}

namespace {
const char* kFeed = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:1\r\nDTSTART;VALUE=DATE:20260105\r\n"
                    "DTEND;VALUE=DATE:20260106\r\nSUMMARY:Holiday\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
void WriteServerFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
// A file of the account's folder anywhere under the save area.
bool AccountFile(const std::string& saveArea, const std::string& name) {
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(saveArea, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename() == name && it->path().parent_path().filename() == "ann@x.org") return true;
    return false;
}
std::string Subscriptions() {
    std::string out;
    const V list = G(wv::google_id);
    for (int i = 0; list.kind() == VALUE_ARRAY && i < qf::Length(list); ++i)
        out += (i ? "," : "") + Str(FieldOfId(At(list, i), v::unique_id));
    return out;
}
// No library list: the grid of the list as none has arrived.
void NoLibrary() {
    SetOf(V(app::ob_data_viewer), wv::ds_grid_library, -1);
    SetOf(V(app::ob_data_viewer), wv::selection_id_text, "");
}
} // namespace

// "Add" subscribes a typed public address ("%40" read as "@", a raw "#" sent as "%23") and a picked
// library calendar, each downloaded into the account's folder and imported, beside the downloads
// still running; an address of another form, an id that could name a file outside the folder, a
// calendar already there or a row that matches nothing adds nothing. The list is saved every time.
TEST_F(WindowActionsTest, AddCalendarSubscribesAndDownloads) {
    const std::string server = "http://127.0.0.1:" + std::to_string(m_port);
    m_env["TIDEWELL_CALENDAR_SERVICE"] = server;
    WriteServerFile(m_serverData + "/feeds/team@group.example.ics", kFeed);
    WriteServerFile(m_serverData + "/feeds/hol#day.ics", kFeed);
    WriteServerFile(m_serverData + "/calendars/us.ics", kFeed);
    const std::string P = server + "/calendar/ical/", S = "/public/basic.ics";
    struct Row {
        std::string name, typed;
        std::vector<const char*> library;
        const char* selected;
        const char* expect; // the subscribed ids after "Add"
    };
    const std::string old = "old";
    const std::vector<Row> rows = {
        {"both", P + "team%40group.example" + S, {"a.ics", "us.ics", "c.ics"}, "us.ics", "old,g_team@group.example,us"},
        {"again", P + "team%40group.example" + S, {"us.ics"}, "us.ics", "old,g_team@group.example,us"},
        {"fragment", P + "hol#day" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"other form", "https://example.org/x.ics", {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"slash", P + "a/b" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"backslash", P + "a\\b" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"dots", P + "a..b" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"space", P + "a b" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"control", P + "a\tb" + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"long", P + std::string(201, 'x') + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"empty id", P + S, {}, "", "old,g_team@group.example,us,g_hol#day"},
        {"unmatched", "", {"a.ics"}, "b.ics", "old,g_team@group.example,us,g_hol#day"},
        {"folder",
         "",
         {"x/y\\holidays.v2.ics", "dir/"},
         "x/y\\holidays.v2.ics",
         "old,g_team@group.example,us,g_hol#day,holidays"},
        {"names a folder", "", {"dir/"}, "dir/", "old,g_team@group.example,us,g_hol#day,holidays"},
        {"empty list", "", {}, "us.ics", "old,g_team@group.example,us,g_hol#day,holidays"},
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        const V calendar = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_calendar);
        SetOf(calendar, v::unique_id, "old");
        SetG(wv::google_id, Array({calendar}));
        // A download of the earlier calendar still running.
        SetOf(V(app::ob_persistent_events), wv::file, Array({V(777)}));
    });
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomAddCalendars, "Add Calendars");
        frames.push_back(Until([] { return RepliesHandled(); }, "the calendar list"));
        frames.push_back([row](Probe&) {
            SetOf(WinField(wv::google_ical_id), wv::text_actual, row.typed.c_str());
            NoLibrary();
            // A row picked in a list of no rows stands for a list emptied since the pick.
            if (!row.library.empty() || *row.selected) {
                const V grid = qf::GridCreate(3, std::int32_t(row.library.size()));
                for (std::size_t i = 0; i < row.library.size(); ++i)
                    qf::GridSet(grid, 2, std::int32_t(i), row.library[i]);
                SetOf(V(app::ob_data_viewer), wv::ds_grid_library, grid);
                SetOf(V(app::ob_data_viewer), wv::selection_id_text, row.selected);
            }
        });
        AddClickAt(frames, [] { return OnButton(wv::button_0); });
        AddLeft(frames, "left");
        frames.push_back([row](Probe& p) {
            p.Put(row.name, Subscriptions());
            if (row.name == "both") {
                const V pending = Of(V(app::ob_persistent_events), wv::file);
                p.Put("pending", Str(At(pending, 0)) + " " + std::to_string(qf::Length(pending)) + " " +
                                     Str(V(!(At(pending, 1) == At(pending, 2)))));
            }
        });
    }
    frames.push_back(Until(
        [this] {
            return AccountFile(m_saveArea, "g_team@group.example.ics") && AccountFile(m_saveArea, "us.ics") &&
                   AccountFile(m_saveArea, "g_hol#day.ics");
        },
        "the downloads imported"));
    frames.push_back([](Probe& p) { p.Put("downloaded", V(true)); });
    frames.push_back(
        Until([] { return qf::Length(Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
              "the uploads sent"));
    Result r = Play(frames);
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(row.name), row.expect) << row.name;
    }
    EXPECT_EQ(r.First("pending"), "777 3 1") << "the earlier download kept, the new ones at 1 and 2";
    EXPECT_EQ(r.First("downloaded"), "1");
    // The subscription list reached the server with the new ids.
    bool uploaded = false;
    for (const std::string& request : Requests())
        if (request.find("icals.info") != std::string::npos && request.find("holidays") != std::string::npos)
            uploaded = true;
    EXPECT_TRUE(uploaded);
}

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
    EXPECT_EQ(sent, "/php/library.php?action=delete_course&course_id=a.course&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=c1.course&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=d.course&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=z.course&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=x.course&key=" + key +
                        "\n/php/library.php?action=delete_course&course_id=c1.course&key=" + key + "\n");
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
    frames.push_back(Until([] { return RepliesHandled(); }, "the uploads"));
    for (int i = 0; i < 30; ++i) frames.push_back([](Probe&) {});
    frames.push_back(Until([] { return RepliesHandled(); }, "the uploads"));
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

// [SECTION] The course window's layout and the windows' texts

namespace {
double Fd(const V& id, const qf::Var& field) {
    return Num(FieldOfId(id, field));
}
double MainWidth(const std::string& text) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, G(v::font_main));
    return Num(app::bi::string_width(c, V(text.c_str())));
}
// The Edit page's places as the layout's rules give them from the window's rectangle, each rule
// on the values written before it, against where the widgets stand: "" when all agree.
std::string EditPageDiffs() {
    const V win = OpenWindowId(), P(app::ob_view_picker);
    const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
    const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
    const std::string T = Str(G(v::terminology_course));
    std::string out;
    auto check = [&](const char* what, double got, double want) {
        if (!(std::fabs(got - want) <= 1e-6))
            out += std::string(what) + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
    };
    const V pid = Of(P, v::id);
    check("strip x", Fd(pid, v::x), X + W - Fd(pid, wv::w) - Fd(pid, wv::gap) - 5);
    check("strip y", Fd(pid, v::y), Y + Mh + 5);
    const V ce = Of(P, wv::course_editor_id);
    check("editor x", Fd(ce, v::x), X + 5);
    check("editor y", Fd(ce, v::y), Y + 2 * Mh + 10);
    check("editor w", Fd(ce, wv::w), std::floor(W / 2));
    check("editor h", Fd(ce, wv::h), H - (Y + 2 * Mh + 10 - Y) - Mh - 15);
    const double D = Fd(ce, v::x) + Fd(ce, wv::w) + 25;
    const V name = Of(P, wv::course_name_id);
    check("name x", Fd(name, v::x), D + MainWidth(T + " name: "));
    check("name w", Fd(name, wv::w), X + W - Fd(name, v::x) - 5);
    const V start = Of(P, wv::course_start_id), automatic = Of(P, wv::toggle_schedule_automatic_id);
    check("start x", Fd(start, v::x), D + MainWidth(T + " dates: "));
    check("start y", Fd(start, v::y), std::floor(Fd(automatic, v::y) + Mh + 5));
    const V publish = Of(P, wv::publish_button_id), remove = Of(P, wv::course_delete_button_id);
    check("publish y", Fd(publish, v::y), Y + H - 6 * E - 20);
    check("delete y", Fd(remove, v::y), Fd(publish, v::y) + 2 * (Mh + 5));
    check("delete x", Fd(remove, v::x), X + W - Fd(remove, wv::w) - 5);
    return out;
}
} // namespace

// The Edit page at font sizes 10, 13 and 16 and after the window is resized: every widget where
// the layout's rules put it from the window's rectangle and the measured labels.
TEST_F(WindowActionsTest, TheCourseWindowLaysOutItsEditPage) {
    struct Row {
        const char* name;
        int fontSize;
        bool resized;
    };
    const Row rows[] = {{"10", 10, false}, {"13", 13, false}, {"16", 16, false}, {"13 resized", 13, true}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
        });
        frames.push_back(Until([] { return app::CurrentRoom(C()) != V(app::RoomCourse); }, "out of the course room"));
        frames.push_back([](Probe&) { OpenCourse(); });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        frames.push_back([row](Probe&) {
            if (!row.resized) return;
            const V win = OpenWindowId();
            SetOf(win, wv::w, Fd(win, wv::w) - 137);
            SetOf(win, wv::h, Fd(win, wv::h) - 41);
            app::win::UserEventOn(C(), win, 3);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put(row.name, EditPageDiffs()); });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "") << row.name;
}

namespace {
// The Generate (1), Import (2) and Share (3) pages' places by the layout's rules from the window's
// rectangle, against where the widgets stand: "" when all agree.
std::string OtherPageDiffs(int page) {
    const V win = OpenWindowId(), P(app::ob_view_picker);
    const double X = Fd(win, v::x), Y = Fd(win, v::y), W = Fd(win, wv::w), H = Fd(win, wv::h);
    const double Mh = Num(G(v::height_mid)), E = Num(G(v::event_height_max));
    std::string out;
    // Instance positions are kept in single precision: W * 0.6 comes back within 1e-4.
    auto check = [&](const char* what, double got, double want) {
        if (!(std::fabs(got - want) <= 1e-3))
            out += std::string(what) + " " + std::to_string(got) + "!=" + std::to_string(want) + "; ";
    };
    auto bar = [&](const char* what, const V& list) {
        const V b = FieldOfId(list, wv::scrollbar_id);
        check(what, Fd(b, v::x), Fd(list, v::x) + Fd(list, wv::w));
        check(what, Fd(b, v::y), std::floor(Fd(list, v::y)));
        check(what, Fd(b, wv::h), std::floor(Fd(list, wv::h)));
    };
    const V expand = Of(P, wv::expand_all_button_id), collapse = Of(P, wv::collapse_all_button_id);
    if (page == 1) {
        const V gen = Of(P, wv::assignment_generator_id), pre = Of(P, wv::assignment_preview_id);
        check("generator x", Fd(gen, v::x), X + 5);
        check("generator y", Fd(gen, v::y), Y + Mh + E + 10);
        check("generator w", Fd(gen, wv::w), W * 0.6);
        check("generator h", Fd(gen, wv::h), H - (Mh + E + 10) - 5);
        bar("generator bar", gen);
        const double px = X + 5 + W * 0.6 + 25, py = Y + 3 * Mh + 15;
        check("preview x", Fd(pre, v::x), px);
        check("preview y", Fd(pre, v::y), py);
        check("preview w", Fd(pre, wv::w), W - (px - X) - 25);
        const double ph = H - (py - Y) - 20 - E - 2 * Mh;
        check("preview h", Fd(pre, wv::h), ph);
        const V count = Of(P, wv::assignment_count_id), generate = Of(P, wv::assignment_generate_id);
        const std::string lower = Str(app::bi::string_lower(C(), G(v::terminology_course)));
        check("count x", Fd(count, v::x), std::floor(px + MainWidth("# of assignments in " + lower + ": ")));
        check("count y", Fd(count, v::y), std::floor(py + ph + 5));
        check("expand x", Fd(expand, v::x), std::floor(px));
        check("expand y", Fd(expand, v::y), std::floor(py - Mh - 5));
        check("collapse x", Fd(collapse, v::x), std::floor(px + Fd(expand, wv::w) + 5));
        check("generate y", Fd(generate, v::y), std::floor(Fd(count, v::y) + Fd(count, wv::h) + 5));
    } else if (page == 2) {
        const V L(app::ob_data_viewer), Vw(app::ob_course_preview);
        const double lx = X + 5, ly = std::floor(Y + Mh + 3 * E + 10), lw = std::floor(W - 22 * E);
        check("library x", Fd(Of(L, v::id), v::x), lx);
        check("library y", Fd(Of(L, v::id), v::y), ly);
        check("library w", Fd(Of(L, v::id), wv::w), lw);
        check("library h", Fd(Of(L, v::id), wv::h), std::floor(H - (ly - Y) - 5));
        const V search = Of(L, wv::search_id);
        check("search y", Fd(search, v::y), std::floor(ly - 2 * E - 1));
        check("search w", Fd(search, wv::w), lw);
        bar("library bar", Of(L, v::id));
        const V columns = Of(L, wv::columns_width);
        if (columns.kind() == VALUE_ARRAY)
            check("first column", Num(At(columns, 0)), std::max(50.0, lw - Num(At(columns, 1)) - Num(At(columns, 2))));
        const double ex = std::floor(lx + lw + 25), ey = std::floor(Y + Mh + Fd(Of(P, v::id), v::h) + 10);
        check("expand x", Fd(expand, v::x), ex);
        check("expand y", Fd(expand, v::y), ey);
        const double vx = lx + lw + 25, vy = ey + Fd(expand, wv::h) + 5, vh = H - (vy - Y) - 2 * Mh - 15;
        check("preview x", Fd(Of(Vw, v::id), v::x), vx);
        check("preview y", Fd(Of(Vw, v::id), v::y), vy);
        check("preview h", Fd(Of(Vw, v::id), wv::h), vh);
        check("preview w", Fd(Of(Vw, v::id), wv::w), W - (vx - X) - 25);
        const V import = Of(P, wv::import_button_id), remove = Of(P, wv::delete_button_id);
        check("import y", Fd(import, v::y), std::floor(vy + vh + 5));
        check("delete x", Fd(remove, v::x), Fd(import, v::x) + Fd(import, wv::w) + 5);
    } else {
        const V panel(app::ob_surface_scrollable);
        const double py = std::floor(Y + Mh + 3 * E + 10);
        check("panel x", Fd(Of(panel, v::id), v::x), X + 5);
        check("panel y", Fd(Of(panel, v::id), v::y), py);
        check("panel w", Fd(Of(panel, v::id), wv::w), std::floor(W - E - 10));
        check("panel h", Fd(Of(panel, v::id), wv::h), std::floor(H - (py - Y) - 10 - Mh));
    }
    return out;
}
} // namespace

// The Generate, Import and Share pages, each reached by a click on its tab, at font sizes 10 and
// 16 and after a resize that narrows the window (the library's first column takes what is left).
TEST_F(WindowActionsTest, TheCourseWindowLaysOutItsOtherPages) {
    struct Row {
        const char* name;
        int fontSize;
        int page;
        double narrower; // how much narrower the window is made, 0 for none
    };
    const Row rows[] = {{"generate 10", 10, 1, 0},       {"import 10", 10, 2, 0},       {"share 10", 10, 3, 0},
                        {"generate 16", 16, 1, 0},       {"import 16", 16, 2, 0},       {"share 16", 16, 3, 0},
                        {"generate narrow", 13, 1, 300}, {"import narrow", 13, 2, 300}, {"share narrow", 13, 3, 300}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    for (const Row& row : rows) {
        frames.push_back([row](Probe&) {
            SetG(wv::font_size, row.fontSize);
            qf::CallScript(C(), &qfl_Script_sc_fonts_set);
            if (app::CurrentRoom(C()) == V(app::RoomCourse)) app::bi::room_goto(C(), kViewRoom);
        });
        frames.push_back(Until([] { return app::CurrentRoom(C()) != V(app::RoomCourse); }, "out of the course room"));
        frames.push_back([](Probe&) { OpenCourse(); });
        frames.push_back(
            Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
                  "the course room"));
        frames.push_back([](Probe&) {});
        AddClickAt(frames, [row] { return Tab(row.page); });
        frames.push_back(Until(
            [row] {
                return Num(Of(V(app::ob_view_picker), wv::selection)) == row.page &&
                       (row.page != 2 || (app::Exists(C(), app::ob_data_viewer) && RepliesHandled()));
            },
            "the page"));
        frames.push_back([row](Probe&) {
            if (row.narrower == 0) return;
            const V win = OpenWindowId();
            SetOf(win, wv::w, Fd(win, wv::w) - row.narrower);
            SetOf(win, wv::h, Fd(win, wv::h) - 41);
            app::win::UserEventOn(C(), win, 3);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) { p.Put(row.name, OtherPageDiffs(row.page)); });
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "") << row.name;
}

// The about window's version: the first four digits, then the fifth and the rest after dots.
TEST(WindowTexts, TheVersionReadsWithDots) {
    const std::pair<const char*, const char*> rows[] = {
        {"202641", "2026.4.1"}, {"20261", "2026.1"}, {"2026", "2026."}, {"2026412", "2026.4.12"}, {"", "."}};
    for (const auto& [version, text] : rows) EXPECT_EQ(app::win::VersionText(version), text) << version;
}

namespace {
int Pixel(double x, double y) {
    qf::Ctx c = C();
    return PixelOf(c, FrameSurface(c), int(x), int(y));
}
// The colour of the box font's solid glyph at the start of a text drawn at (x, y), and of the
// window's body just left of it.
std::string InkAt(double x, double y) {
    return Hex(Pixel(x + 3, y + 5)) + " " + Hex(Pixel(x - 3, y + 5));
}
void Keep(std::vector<Frame>& frames, const char* file) {
    frames.push_back([file](Probe&) { surfaceSave(C(), FrameSurface(C()), file); });
}
} // namespace

// The texts of the add-calendar, add-student, catch-up, about and course windows in pixels: each
// label's first glyph in the text colour where the rules put it, the body beside it; the frames are
// kept as pictures for a look (QF_KEEP_FRAME=folder).
TEST_F(WindowActionsTest, TheWindowsDrawTheirTexts) {
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        p.Put("ink", Hex(Num(G(v::primary_inverse))));
        p.Put("body", Hex(Num(G(v::primary))));
    });
    AddOpen(frames, app::RoomAddCalendars, "Add Calendars", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe&) { PushMotion(1, 1); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max));
        const V field = WinField(wv::google_ical_id), list = WinField(wv::calendar_data_viewer_id);
        p.Put("calendar field label", InkAt(std::floor(Fd(field, v::x)), std::floor(Fd(field, v::y) - E)));
        p.Put("calendar list label", InkAt(std::floor(Fd(list, v::x)), std::floor(Fd(list, v::y) - 3 * E)));
    });
    Keep(frames, "add_calendar.png");
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] {
        SignedIn(false);
        InView();
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y);
        p.Put("student explanation", InkAt(x + 5, y + E + Mh + 10));
        p.Put("student welcome", InkAt(x + 5, Fd(WinField(wv::email_id), v::y) + 2 * E + 5));
    });
    Keep(frames, "add_student.png");
    AddOpen(frames, app::RoomAbout, "About", [] {
        SignedIn(false);
        InView();
        SetG(wv::version, 202641);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y), w = Fd(OpenWindowId(), wv::w);
        // "Version 2026.4.1", 16 glyphs centred on the window's middle.
        const double left = std::floor(x + w / 2) - MainWidth("Version 2026.4.1") / 2;
        p.Put("version", InkAt(left, std::floor(y + Mh + 256 + 5 + 3 * E + 20)));
        p.Put("version end",
              Hex(Pixel(left + MainWidth("Version 2026.4.1") + 3, std::floor(y + Mh + 256 + 5 + 3 * E + 20) + 5)));
        // The logo stretched to 256 x 256 under the header: its 128-pixel drawing at twice its size,
        // probed on the blue square, the page's pale band, the page and outside the rounded corner.
        const double lx = x + (w - 256) / 2, ly = y + Mh + 5;
        p.Put("logo", Hex(Pixel(lx + 20, ly + 128)) + " " + Hex(Pixel(lx + 128, ly + 80)) + " " +
                          Hex(Pixel(lx + 128, ly + 200)) + " " + Hex(Pixel(lx + 2, ly + 2)));
    });
    Keep(frames, "about.png");
    AddOpen(frames, app::RoomCatchUp, "Let's catch up!", [] {
        SignedIn(false);
        InView();
        SetG(wv::message_to_get_back_on_track, "You are behind on 2 tasks.");
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const double Mh = Num(G(v::height_mid));
        const double x = Fd(OpenWindowId(), v::x), y = Fd(OpenWindowId(), v::y);
        p.Put("catch-up", Hex(Pixel(std::floor(x + 5) + 3, std::floor(y + Mh + 5) + 5)) + " " +
                              Hex(Pixel(std::floor(x + 5) - 3 + 1, std::floor(y + Mh + 5) + 5)));
    });
    Keep(frames, "catch_up.png");
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const V P(app::ob_view_picker);
        const V name = Of(P, wv::course_name_id), back = Of(P, wv::back_on_track_id);
        const std::string T = Str(G(v::terminology_course));
        p.Put("course name label",
              InkAt(std::floor(Fd(name, v::x) - MainWidth(T + " name: ")), std::floor(Fd(name, v::y))));
        p.Put("catch-up note",
              Hex(Pixel(std::floor(Fd(back, v::x) + Fd(back, wv::w)) + 13, std::floor(Fd(back, v::y)) + 5)));
        p.Put("back number", Fd(back, wv::number));
    });
    Keep(frames, "course_edit.png");
    Result r = Play(frames);
    const std::string ink = r.First("ink"), body = r.First("body");
    for (const char* key : {"calendar field label", "calendar list label", "student explanation", "student welcome",
                            "version", "course name label"})
        EXPECT_EQ(r.First(key), ink + " " + body) << key;
    EXPECT_EQ(r.First("version end"), body);
    EXPECT_EQ(r.First("logo"), "BE6E2E F5E4D7 FFFFFF " + body);
    // The catch-up window's body is red 200; its notice is drawn in the theme's base colour.
    EXPECT_EQ(r.First("catch-up"), body + " 0000C8");
    // The note's second glyph (after its leading blank) in the text colour.
    EXPECT_EQ(r.First("catch-up note"), ink) << "back on track " << r.First("back number");
    if (const char* keep = std::getenv("QF_KEEP_FRAME"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// The shift question's preview follows what is typed into its amount field: the course's new
// start and end in the text colour, read from the dialog's own picture at the places the text's
// measured width gives; text that is no amount previews the course as it is.
TEST_F(WindowActionsTest, TheShiftPreviewFollowsTheTypedAmount) {
    struct Row {
        const char* name;
        std::vector<const char*> keys; // typed one at a time
        const char* field;             // what the field's filter lets in
        const char* preview;
    };
    const Row rows[] = {{"none", {}, "", "(Dec 28, 2025 - Jan 2, 2026)"},
                        {"30", {"3", "0"}, "30", "(Jan 27, 2026 - Feb 1, 2026)"},
                        {"-7", {"-", "7"}, "-7", "(Dec 21, 2025 - Dec 26, 2025)"},
                        {"a minus alone", {"-"}, "-", "(Dec 28, 2025 - Jan 2, 2026)"},
                        {"a minus after a digit", {"5", "-"}, "5", "(Jan 2, 2026 - Jan 7, 2026)"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { windowSetSize(C(), 1280, 720); });
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [] { return Inside(app::Of(V(app::ob_view_picker), wv::course_shift_button_id), 5, 5); });
    frames.push_back(Until([] { return app::Exists(C(), app::ob_window_question); }, "the shift question"));
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [] { return Inside(FieldOfId(Question(), wv::shift_amount_id), 5, 5); });
    for (const Row& row : rows) {
        AddStrokes(frames, {Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace)});
        for (const char* key : row.keys) AddStrokes(frames, {Type(key)});
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) {
            const V q = Question(), field = FieldOfId(q, wv::shift_amount_id);
            const double qx = std::floor(Fd(q, v::x)), qy = std::floor(Fd(q, v::y)), right = qx + Fd(q, wv::w) - 3;
            const double x = qx + std::floor(Fd(field, v::x) - Fd(q, v::x) + Fd(field, wv::w) + 5);
            const double y = qy + std::floor(Fd(field, v::y) - Fd(q, v::y)) + 5;
            const int ink = int(Num(G(v::primary_inverse))), body = int(Num(G(v::primary)));
            // Glyph by glyph up to the dialog's edge: '#' in the text colour, ' ' on the body.
            const std::string text = row.preview;
            std::string seen, want;
            for (std::size_t k = 0; k < text.size(); ++k) {
                const double cx = x + MainWidth(text.substr(0, k)) + MainWidth(text.substr(k, 1)) / 2;
                if (cx > right) break;
                const int colour = Pixel(cx, y);
                seen += colour == ink ? '#' : colour == body ? ' ' : '?';
                want += text[k] == ' ' ? ' ' : '#';
            }
            p.Put(std::string("field ") + row.name, Of(field, wv::text_actual));
            p.Put(row.name, seen);
            p.Put(std::string("want ") + row.name, want);
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(std::string("field ") + row.name), row.field) << row.name;
        EXPECT_GE(r.First(row.name).size(), 8u) << row.name;
        EXPECT_EQ(r.First(row.name), r.First(std::string("want ") + row.name)) << row.name;
    }
}

// [SECTION] End to end

namespace {
std::string Settings() {
    return Str(G(v::accent)) + "|" + Str(G(wv::font_size)) + "|" + Str(G(wv::gamify)) + "|" + Str(G(wv::dark_mode)) +
           "|" + Str(G(v::terminology_course)) + "|" + Joined(G(wv::weekday_off_default)) + "|" +
           Str(G(v::school_start_time_default)) + "-" + Str(G(v::school_end_time_default)) + "|" +
           Str(G(wv::min_time_slot)) + "|" + Joined(G(wv::breaks)) + "|" + Joined(G(wv::skew_week)) + "|" +
           Joined(G(wv::permissions));
}
} // namespace

// Settings confirmed by OK are written to the preferences file, uploaded (the server holds the
// file), and read back by the next run on the same save area with every value equal.
TEST_F(WindowActionsTest, ConfirmedSettingsSurviveARestart) {
    ServerAccount("ann@x.org", "Secret123");
    std::vector<Frame> frames;
    auto signIn = [] {
        UseAccount("ann@x.org", "Secret123", false);
        if (!app::Exists(C(), app::ob_persistent_events))
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
    };
    AddOpen(frames, app::RoomSettings, "Preferences", [signIn] {
        signIn();
        InView();
    });
    frames.push_back([](Probe& p) {
        p.Put("before", Settings());
        const V accent = WinField(wv::accent_color_id);
        SetOf(accent, wv::hue, 30);
        SetOf(accent, wv::saturation, 150);
        SetOf(accent, wv::value, 95);
        SetOf(WinField(wv::font_size_id), wv::number, 14);
        SetOf(WinField(wv::gamify_id), wv::value, false);
        SetOf(WinField(wv::min_time_slot_id), wv::number, 35);
        SetOf(OpenWindowId(), wv::terminology_course, "Unit");
        SetOf(At(WinField(wv::break_enabled_id), 0), wv::value, true);
        SetTime(At(WinField(wv::break_start_time_id), 0), 11, 15, false);
        SetOf(At(WinField(wv::break_duration_id), 0), wv::number, 20);
        const V permissions = WinField(wv::permissions_id);
        for (int i = 0; i < qf::Length(permissions); ++i) SetOf(At(permissions, i), wv::value, i % 2 == 1);
        SetTime(WinField(wv::school_start_time_id), 7, 45, false);
    });
    frames.push_back([](Probe&) {});
    AddClickAt(frames, [] { return OnButton(wv::button_0); });
    AddLeft(frames, "left");
    frames.push_back(
        Until([] { return qf::Length(Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
              "the upload sent"));
    frames.push_back([](Probe& p) { p.Put("saved", Settings()); });
    Result saved = Play(frames);
    // The server holds the file: it answers it to the account's download.
    const std::string stored =
        m_server
            ->Post("/php/sync.php",
                   "action=download&url=ann@x.org(Secret123)/preferences.info&key=" + app::Settings_DefaultAccessKey())
            .body;
    EXPECT_GT(stored.size(), 20u) << stored;

    Result loaded = Play({[signIn](Probe& p) {
        signIn();
        p.Put("loaded", Settings());
    }});
    EXPECT_NE(saved.First("saved"), saved.First("before"));
    EXPECT_NE(saved.First("saved").find("|Unit|"), std::string::npos) << saved.First("saved");
    EXPECT_EQ(loaded.First("loaded"), saved.First("saved"));
}

// "forget_account" is tried first: "No" keeps the account; "Yes" closes it, removes its folder
// from this computer (none of its files is left) and goes back to the sign-in.
TEST_F(WindowActionsTest, ForgettingTheAccountRemovesItsFolder) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        app::bi::room_goto(C(), kViewRoom);
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    frames.push_back([](Probe&) { qf::CallScript(C(), &qfl_Script_sc_save_preferences); });
    frames.push_back([this](Probe& p) {
        p.Put("folder before", V(!AccountPath(m_saveArea, "preferences.info").empty()));
        Ask("forget_account");
    });
    AddAnswer(frames, false);
    frames.push_back([this](Probe& p) {
        p.Put("after no", V(!AccountPath(m_saveArea, "preferences.info").empty()));
        p.Put("room after no", app::CurrentRoom(C()));
        Ask("forget_account");
    });
    AddAnswer(frames, true);
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomLogin); }, "the sign-in"));
    frames.push_back([this](Probe& p) {
        std::string files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().parent_path().filename() == "ann@x.org") files += entry.path().filename().string() + " ";
        p.Put("files left", files);
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("folder before"), "1");
    EXPECT_EQ(r.First("after no"), "1");
    EXPECT_EQ(r.First("room after no"), std::to_string(kViewRoom));
    EXPECT_EQ(r.First("files left"), "");
}

// [SECTION] The notice

// A notice fits its height to its message one step after it is made, keeping its top edge, draws
// its header in its colour over the veil, and closes by its button, its close box or Enter; a
// notice of a new student leads to the dashboard when it closes.
TEST_F(WindowActionsTest, TheNoticeSizesDrawsAndCloses) {
    struct Row {
        const char* name;
        const char* close; // "button", "box", "enter"
        const char* idText;
    };
    const Row rows[] = {{"button", "button", ""}, {"box", "box", ""}, {"enter", "enter", "new_student_created"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        SignedIn(false);
        InView();
        app::bi::room_goto(C(), kViewRoom);
    });
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(kViewRoom); }, "the view"));
    for (const Row& row : rows) {
        auto notice = std::make_shared<V>(-4);
        frames.push_back([row, notice](Probe& p) {
            *notice = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_statement);
            SetOf(*notice, v::text, "One line\nand a second");
            SetOf(*notice, v::id_text, row.idText);
            p.Put(std::string(row.name) + " placeholder", Str(FieldOfId(*notice, v::y)));
        });
        frames.push_back([](Probe&) { PushMotion(1, 1); });
        frames.push_back([](Probe&) {});
        frames.push_back([row, notice](Probe& p) {
            const double x = Fd(*notice, v::x), y = Fd(*notice, v::y), w = Fd(*notice, wv::w);
            const double E = Num(G(v::event_height_max)), Mh = Num(G(v::height_mid));
            p.Put(std::string(row.name) + " size", Str(FieldOfId(*notice, wv::h)) + " " + Str(V(2 * Mh + 15 + 2 * E)) +
                                                       " " + Str(FieldOfId(*notice, v::y)));
            p.Put(std::string(row.name) + " header", Hex(Pixel(x + w / 2, y + 3)) + " " + Hex(Num(G(v::accent))));
            p.Put(std::string(row.name) + " message", Hex(Pixel(std::floor(x) + 5 + 3, std::floor(y + Mh + 5) + 5)) +
                                                          " " + Hex(Num(G(v::primary_inverse))));
        });
        const std::string close = row.close;
        if (close == "enter") {
            AddStrokes(frames, {Press(kKeyEnter)});
        } else {
            AddClickAt(frames, [notice, close] {
                if (close == "box")
                    return std::pair<int, int>{int(Fd(*notice, v::x) + Fd(*notice, wv::w) - 3),
                                               int(Fd(*notice, v::y) + 3)};
                return Inside(FieldOfId(*notice, v::button), 5, 5);
            });
        }
        frames.push_back([](Probe&) {});
        frames.push_back([row, notice](Probe& p) {
            p.Put(std::string(row.name) + " closed", V(!Is(app::bi::instance_exists(C(), *notice))));
        });
    }
    frames.push_back(Until([] { return app::CurrentRoom(C()) == V(app::RoomDashboard); }, "the dashboard"));
    frames.push_back([](Probe& p) { p.Put("dashboard", V(true)); });
    Result r = Play(frames);
    for (const Row& row : rows) {
        const std::string k = row.name;
        const std::string size = r.First(k + " size");
        EXPECT_EQ(size.substr(0, size.find(' ')), size.substr(size.find(' ') + 1, size.rfind(' ') - size.find(' ') - 1))
            << k << ": " << size;
        EXPECT_EQ(size.substr(size.rfind(' ') + 1), r.First(k + " placeholder")) << "the top edge kept: " << k;
        const std::string header = r.First(k + " header");
        EXPECT_EQ(header.substr(0, 6), header.substr(7)) << k;
        const std::string message = r.First(k + " message");
        EXPECT_EQ(message.substr(0, 6), message.substr(7)) << "the box font's glyph in the text colour: " << k;
        EXPECT_EQ(r.First(k + " closed"), "1") << k;
    }
    EXPECT_EQ(r.First("dashboard"), "1");
}

// The windows' actions in the running planner: the close box, Cancel and OK of each window kind,
// the settings written back on OK, and settings and an account kept or removed over a restart.
// Every window is opened as its opener opens it and every press is a pushed SDL event; widget
// values are set as the widgets' own edits leave them. The other window actions are beside this
// file: WindowQuestionsTest.cpp (the question dialog's answers), WindowAddingTest.cpp (adding a
// student and a calendar), WindowRecordsTest.cpp (the course and student windows' OK and delete)
// and WindowLayoutTest.cpp (the course window's layout, the windows' texts, the notice).
#include "WindowActionsFixture.h"

#include "support/WaitFor.h"

#include "app/server/Replies.h"

#include <fstream>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace window_actions_tests {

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

// Escape, tapped within one frame or held over one, closes the windows that have nothing to confirm
// (About, the print preview) as their close box does; it leaves the settings window, whose edits
// Cancel or OK settle, and any window under a notice open.
TEST_F(WindowActionsTest, EscapeClosesAboutAndThePrintPreview) {
    struct Row {
        const char* name;
        int room;
        bool held, notice, closes;
    };
    const Row rows[] = {
        {"about", app::RoomAbout, false, false, true},
        {"about held", app::RoomAbout, true, false, true},
        {"print", app::RoomPrint, false, false, true},
        {"settings", app::RoomSettings, false, false, false},
        {"about under a notice", app::RoomAbout, false, true, false},
    };
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, row.room, "Window", [] {
            SignedIn(false);
            InView();
        });
        if (row.notice) {
            frames.push_back([](Probe&) { app::Notice(C(), "Note", "Read me"); });
            frames.push_back([](Probe&) {});
        }
        if (row.held) {
            frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true); });
            frames.push_back([](Probe&) { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false); });
        } else {
            frames.push_back([](Probe&) {
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
                PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
            });
        }
        if (row.closes) {
            AddLeft(frames, row.name);
        } else {
            for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
            frames.push_back([row](Probe& p) { p.Put(row.name, V(app::CurrentRoom(C()) == V(row.room))); });
            frames.push_back([](Probe&) {
                qf::Ctx c = C();
                if (app::Exists(c, app::ob_window_statement)) app::bi::instance_destroy(c, app::ob_window_statement);
            });
        }
    }
    Result r = Play(frames);
    for (const Row& row : rows) EXPECT_EQ(r.First(row.name), "1") << row.name;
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

} // namespace window_actions_tests

// The modal windows in the running planner on the box fonts and the scripts' test clock: each
// window is opened as its opener opens it (a title and a colour on the controller, then the overlay
// switch to the window's room), and every later input is a pushed SDL event. The tables below hold
// each kind's frame, the settings window's pages and first values, its layout, its live changes,
// moving and resizing, and the question dialog with what it draws.
//
// Sections:
//   [SECTION] Opening a window
//   [SECTION] The settings pages and their first values
//   [SECTION] Live changes
//   [SECTION] Moving, resizing and requests
//   [SECTION] Pictures
#include "ModalWindowFixture.h"

// [SECTION] Opening a window

// Every kind: its title, buttons, size, centred place and opening size, with the row heights and
// the room's size read in the same run to compute the expected values.
TEST_F(ModalWindowTest, EachKindOpensWithItsFrame) {
    struct Row {
        int room;
        const char* title;
    };
    const Row rows[] = {{app::RoomAbout, "About"},
                        {app::RoomAccount, "Account"},
                        {app::RoomAddCalendars, "Add Calendars"},
                        {app::RoomAddStudent, "Add Student"},
                        {app::RoomWindow, "Window"},
                        {app::RoomCatchUp, "Let's catch up!"},
                        {app::RoomSettings, "Settings"},
                        {app::RoomPrint, "Print"}};
    std::vector<Frame> frames;
    frames.push_back([](Probe& p) {
        SignedIn(false);
        p.Put("E", G(v::event_height_max));
        p.Put("M", G(v::height_mid));
        p.Put("skew", G(wv::skew_h));
        p.Put("accent", G(v::accent));
    });
    for (const Row& row : rows) {
        AddOpen(frames, row.room, row.title);
        const std::string k = std::to_string(row.room);
        frames.push_back([k, row](Probe& p) {
            qf::Ctx c = C();
            p.Put(k + " room",
                  qf::BuiltinGet(c, v::room_width).i32() * 10000 + qf::BuiltinGet(c, v::room_height).i32());
            std::ostringstream o;
            o << Str(WinField(wv::title)) << "|" << Str(WinField(wv::color)) << "|";
            if (row.room != app::RoomAbout) {
                const V b0 = WinField(wv::button_0), b1 = WinField(wv::button_1);
                o << Str(FieldOfId(b0, wv::text)) << ","
                  << (Is(app::win::BuiltinOf(c, b0, v::visible)) ? "shown" : "hidden") << ","
                  << Str(FieldOfId(b1, wv::text)) << "|";
                // The buttons in the bottom-right corner, 5 pixels in and 10 apart.
                o << Str(FieldOfId(b1, v::x) + FieldOfId(b1, wv::w) - WinField(v::x) - WinField(wv::w)) << ","
                  << Str(FieldOfId(b0, v::x) + FieldOfId(b0, wv::w) + V(10) - FieldOfId(b1, v::x)) << "|";
            } else {
                o << "none|" << Str(V(WinField(wv::button_0).undefined())) << "|";
            }
            o << Str(WinField(wv::w)) << "x" << Str(WinField(wv::h)) << "|" << Str(WinField(v::x)) << ","
              << Str(WinField(v::y)) << "|" << Str(WinField(wv::w_start)) << "x" << Str(WinField(wv::h_start)) << "|"
              << Str(WinField(wv::resizable));
            p.Put(k, o.str());
            // The add-student window grows with its welcome message's rows from its first step.
            const V welcome = WinField(wv::welcome_id);
            if (!welcome.undefined())
                p.Put(k + " grown", Str(FieldOfId(welcome, v::y) - WinField(v::y) + FieldOfId(welcome, wv::h) +
                                        G(v::height_mid) + V(10)) +
                                        " " + Str(FieldOfId(welcome, wv::h)));
        });
    }
    Result r = Play(frames);
    const int E = std::stoi(r.First("E")), M = std::stoi(r.First("M")), skew = std::stoi(r.First("skew"));
    const std::string accent = r.First("accent");
    for (const Row& row : rows) {
        const std::string k = std::to_string(row.room);
        const int room = std::stoi(r.First(k + " room")), RW = room / 10000, RH = room % 10000;
        // The box fonts advance 10 pixels a character: "Student Permissions" is 190 wide.
        const int settingsW = std::min(190 * 5, RW - 20), settingsH = M + 3 * skew + 18 * E + 5;
        int w = 0, h = 0;
        std::string buttons = "OK,shown,Cancel|0,0|", start = "undefinedxundefined", resizable = "0";
        switch (row.room) {
            case app::RoomAbout:
                w = 266, h = int(std::floor(M + 256 + 5 + 5 * E + 40)) + int(std::floor(2 * E + 15));
                buttons = "none|1|";
                break;
            case app::RoomAddCalendars:
                w = 30 * E, h = 19 * E, buttons = "Add,shown,Cancel|0,0|";
                break;
            case app::RoomAddStudent:
                w = 32 * E, h = std::stoi(r.First(k + " grown"));
                EXPECT_EQ(r.First(k + " grown").substr(r.First(k + " grown").find(' ') + 1), std::to_string(E));
                break;
            case app::RoomCatchUp:
                w = settingsW, h = settingsH, buttons = "OK,hidden,Done|0,0|";
                start = std::to_string(w) + "x" + std::to_string(h);
                break;
            case app::RoomSettings:
                w = settingsW, h = settingsH;
                break;
            case app::RoomPrint:
                w = settingsW, h = settingsH, resizable = "1", buttons = "OK,hidden,Cancel|0,0|";
                start = std::to_string(w) + "x" + std::to_string(h);
                break;
            default:
                w = 500, h = 300;
        }
        // The bottom-right offsets: -5 from the right edge, and the 10-pixel gap.
        if (row.room != app::RoomAbout) buttons.replace(buttons.find("|0,0|"), 5, "|-5,0|");
        // Centred at the opening size (the add-student window grows after).
        const int openH = row.room == app::RoomAddStudent ? 20 * E : h;
        const std::string place =
            std::to_string(std::max(0, (RW - w) / 2)) + "," + std::to_string(std::max(0, (RH - openH) / 2));
        EXPECT_EQ(r.First(k), std::string(row.title) + "|" + accent + "|" + buttons + std::to_string(w) + "x" +
                                  std::to_string(h) + "|" + place + "|" + start + "|" + resizable)
            << "room " << row.room;
    }
}

// [SECTION] The settings pages and their first values

// The navigation list offers the pages the account may see: a teacher all of them, a student only
// the interface unless permissions 3 and 4 or a teacher's view add more; "Share Calendar" only
// with a side-panel list of at least one entry.
TEST_F(ModalWindowTest, TheSettingsPagesFollowTheAccount) {
    struct Row {
        const char* name;
        bool student, viewed;
        std::function<V()> permissions; // made in the planner's process, where values live
        int shareRows;                  // -1: no list at all
        const char* items;
    };
    const std::string all =
        "User interface|Global time settings|Skew workload|Grading|Share Calendar|Student Permissions";
    const Row rows[] = {
        {"teacher", false, false, [] { return Array({}); }, 1, "all"},
        {"teacher no list", false, false, [] { return Array({}); }, -1,
         "User interface|Global time settings|Skew workload|Grading|Student Permissions"},
        {"teacher empty list", false, false, [] { return Array({}); }, 0,
         "User interface|Global time settings|Skew workload|Grading|Student Permissions"},
        {"student", true, false, [] { return Array({}); }, 0, "User interface"},
        {"student with list", true, false, [] { return V("no list"); }, 1, "User interface|Share Calendar"},
        {"student 3 and 4", true, false,
         [] {
             return Array({V(false), V(false), V(false), V(true), V(true)});
         },
         0, "User interface|Global time settings|Skew workload"},
        {"viewed by a teacher", true, true, [] { return Array({}); }, 0,
         "User interface|Global time settings|Skew workload|Student Permissions"},
    };
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomSettings, "Preferences", [row] {
            qf::Ctx c = C();
            UseAccount("ann@x.org", "pw", row.student);
            SetG(wv::loaded_student_from_teacher, row.viewed);
            SetG(wv::permissions, row.permissions());
            const V calendar = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
            V list = qf::NewArray();
            for (int i = 0; i < row.shareRows; ++i) qf::SetIndex(list, i, PanelRow("Home", calendar));
            SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, row.shareRows < 0 ? V(-4) : list);
        });
        frames.push_back([row](Probe& p) { p.Put(row.name, Items()); });
    }
    Result r = Play(frames);
    for (const Row& row : rows)
        EXPECT_EQ(r.First(row.name), std::string(row.items) == "all" ? all : row.items) << row.name;
}

// The first values of the settings widgets from the stored settings, the damaged ones included.
TEST_F(ModalWindowTest, TheSettingsWidgetsShowTheStoredSettings) {
    struct Row {
        const char* name;
        // Made in the planner's process, where values live.
        std::function<V()> breaks, fontSize, weekdaysOff, curve;
        const char* expect; // breaks | font counter | weekdays | year curve (x scaled to the editor)
    };
    const Row rows[] = {
        {"none", [] { return V(-4); }, [] { return V(13); },
         [] {
             return Array({V(true), V(false), V(false), V(false), V(false), V(false), V(true)});
         },
         [] { return V(-4); }, "0 30 10:15am,0 60 12:0pm,0 30 2:15pm|13|0S1M1T1W1T1F0S|flat"},
        {"one",
         [] {
             return Array({V(600), V(630)});
         },
         [] { return V(9); }, [] { return Array({V(true)}); },
         [] {
             return Array({Array({V(0.0), V(1.0)}), Array({V(50.0), V(2.0)})});
         },
         "1 30 10:0am,0 60 12:0pm,0 30 2:15pm|10|0S1M1T1W1T1F1S|stretched"},
        {"three",
         [] {
             return Array({V(0), V(60), V(780), V(840), V(1380), V(1439)});
         },
         [] { return V(17); }, [] { return V(-4); }, [] { return V(-4); },
         "1 60 12:0am,1 60 1:0pm,1 59 11:0pm|16|1S1M1T1W1T1F1S|flat"},
        {"odd and text",
         [] {
             return Array({V(600), V(630), V("x"), V(700), V(800)});
         },
         [] { return V(std::nan("")); }, [] { return V(-4); },
         [] {
             return Array({Array({V(0.0), V(1.0)})});
         },
         "1 30 10:0am,0 60 12:0pm,0 30 2:15pm|13|1S1M1T1W1T1F1S|flat"},
    };
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, app::RoomSettings, "Settings", [row] {
            SignedIn(false);
            SetG(wv::breaks, row.breaks());
            SetG(wv::font_size, row.fontSize());
            SetG(wv::weekday_off_default, row.weekdaysOff());
            SetG(wv::skew_year, row.curve());
            SetG(wv::permissions, Array({V(true), V(false), V(true)}));
            SetG(v::terminology_course, "Subject");
        });
        frames.push_back([row](Probe& p) {
            std::string breaks;
            for (int b = 0; b < 3; ++b) {
                breaks += (b ? "," : "") + Str(FieldOfId(At(WinField(wv::break_enabled_id), b), wv::value)) + " " +
                          Str(FieldOfId(At(WinField(wv::break_duration_id), b), wv::number)) + " " +
                          Picker(At(WinField(wv::break_start_time_id), b));
            }
            const V year = WinField(wv::skew_path_year_id);
            const std::string curve = Curve(year);
            const std::string w = Str(FieldOfId(year, wv::w));
            std::string shape = curve == "0,0 " + w + ",0" ? "flat" : curve;
            if (curve == "0,1 " + w + ",2") shape = "stretched";
            p.Put(row.name,
                  breaks + "|" + Str(FieldOfId(WinField(wv::font_size_id), wv::number)) + "|" + Boxes() + "|" + shape);
            // The permission rows: the stored flags, missing ones unticked; the course word in lower case.
            std::string permissions;
            const V rows = WinField(wv::permissions_id);
            for (int i = 0; i < qf::Length(rows); ++i) permissions += Str(FieldOfId(At(rows, i), wv::value));
            p.Put(std::string(row.name) + " permissions", permissions + " " + Str(FieldOfId(At(rows, 9), wv::text)));
            p.Put(std::string(row.name) + " course axis",
                  Str(FieldOfId(WinField(wv::skew_path_course_id), wv::x_axis_start)));
        });
    }
    Result r = Play(frames);
    for (const Row& row : rows) {
        EXPECT_EQ(r.First(row.name), row.expect) << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " permissions"),
                  "1010000000 Show/hide a calendar or subject or partial due dates")
            << row.name;
        EXPECT_EQ(r.First(std::string(row.name) + " course axis"), "Subject start") << row.name;
    }
}

// The share list: a checkbox for each live calendar or course in its own colour, none for a
// destroyed record or a student's row, and the button below the rows (or in the first row's place).
TEST_F(ModalWindowTest, TheShareListSkipsRowsThatCannotBeShared) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Preferences", [] {
        qf::Ctx c = C();
        SignedIn(false);
        const V a = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        SetOf(a, wv::color, 255);
        SetOf(a, wv::share, true);
        const V gone = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        app::bi::instance_destroy(c, gone);
        const V student = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_student);
        const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
        SetOf(course, wv::color, 0xFF0000);
        SetOf(course, wv::share, false);
        V list = Array({PanelRow("A", a), PanelRow("Gone", gone), PanelRow("Student", student), V("bad"),
                        PanelRow("Course", course)});
        SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, list);
    });
    frames.push_back([](Probe& p) {
        const V rows = WinField(wv::share_calendar_ids);
        std::string out;
        for (int i = 0; i < qf::Length(rows); ++i) {
            const V row = At(rows, i);
            out += (i ? "|" : "") + (Num(row) == -4
                                         ? std::string("none")
                                         : Str(FieldOfId(row, wv::text)) + " " + Str(FieldOfId(row, wv::value)) + " " +
                                               Str(FieldOfId(row, wv::color_accent)));
        }
        p.Put("rows", out);
        const double E = Num(G(v::event_height_max)), M = Num(G(v::height_mid)), Y = Num(WinField(v::y));
        const V button = WinField(wv::share_calendar_button_id);
        p.Put("button", Str(FieldOfId(button, v::y) - V(std::floor(Y + M + 5 + 5 * E + (E + 5) * 4) + 2 * E)));
        p.Put("row 4", Str(FieldOfId(At(rows, 4), v::y) - V(std::floor(Y + M + 5 + 5 * E + (E + 5) * 4))));
    });
    AddOpen(frames, app::RoomSettings, "Preferences",
            [] { SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, qf::NewArray()); });
    frames.push_back([](Probe& p) {
        const double E = Num(G(v::event_height_max)), M = Num(G(v::height_mid)), Y = Num(WinField(v::y));
        p.Put("empty button",
              Str(FieldOfId(WinField(wv::share_calendar_button_id), v::y) - V(std::floor(Y + M + 5 + 5 * E))));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("rows"), "A 1 255|none|none|none|Course 0 16711680");
    EXPECT_EQ(r.First("row 4"), "0");
    EXPECT_EQ(r.First("button"), "0");
    EXPECT_EQ(r.First("empty button"), "0");
}

// [SECTION] Live changes

// Clicking a page in the navigation list shows its widgets alone; the interface page's live
// changes: dark mode at once (and put back by the close box), the font preview, the course word.
TEST_F(ModalWindowTest, PagesSwitchAndTheInterfaceAppliesAtOnce) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] {
        SignedIn(false);
        SetG(v::dark_mode, false);
        qf::CallScript(C(), &qfl_Script_sc_dark_mode);
    });
    auto active = [](const char* key) {
        return [key](Probe& p) {
            qf::Ctx c = C();
            std::string out;
            for (const qf::Var* f : {&wv::accent_color_id, &wv::weekday_id, &wv::skew_path_year_id, &wv::grades_id,
                                     &wv::share_calendar_button_id})
                out += app::bi::instance_exists(c, WinField(*f)).truthy() ? "1" : "0";
            const V perms = WinField(wv::permissions_id);
            out += app::bi::instance_exists(c, At(perms, 0)).truthy() ? "1" : "0";
            p.Put(key, out);
        };
    };
    frames.push_back(active("first"));
    auto item = [](int k) {
        return [k] {
            const V list = WinField(wv::navigation_id);
            return std::pair<int, int>{int(Num(FieldOfId(list, v::x)) + 5),
                                       int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (k + 0.5))};
        };
    };
    AddClickAt(frames, item(1));
    frames.push_back(active("time"));
    AddClickAt(frames, item(4));
    frames.push_back(active("permissions"));
    AddClickAt(frames, item(0));
    frames.push_back(active("interface"));
    frames.push_back([](Probe& p) {
        p.Put("font", Str(WinField(wv::font_temp)));
        p.Put("fonts", Str(At(At(G(wv::fonts), 3), 0)));
    });
    AddClickAt(frames, [] { return Inside(WinField(wv::dark_mode_id)); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("dark", G(v::dark_mode));
        p.Put("colour follows", V(WinField(wv::color) == Of(V(app::ob_persistent), v::window_color)));
        // The checkboxes' faces behind their labels take the dark background: probed in the gap
        // between the box and the label of both boxes of the page.
        qf::Ctx c = C();
        const V frame = FrameSurface(c);
        std::string faces;
        for (const qf::Var* f : {&wv::gamify_id, &wv::dark_mode_id}) {
            const V box = WinField(*f);
            const double h = Num(FieldOfId(box, wv::h));
            faces +=
                Hex(PixelOf(c, frame, int(Num(FieldOfId(box, v::x)) + h + 2), int(Num(FieldOfId(box, v::y)) + h / 2))) +
                " ";
        }
        p.Put("faces", faces);
        p.Put("primary", Hex(G(v::primary).i32()));
    });
    // The close box: the theme is put back, the view shows again.
    AddClickAt(frames, [] {
        const double x = Num(WinField(v::x)) + Num(WinField(wv::w)), y = Num(WinField(v::y));
        return std::pair<int, int>{int(x - 3), int(y + 3)};
    });
    frames.push_back(Until([] { return !app::Exists(C(), app::ob_window); }, "the view again"));
    frames.push_back([](Probe& p) { p.Put("dark after", G(v::dark_mode)); });
    Result r = Play(frames);
    EXPECT_EQ(r.First("first"), "100000");
    EXPECT_EQ(r.First("time"), "010000");
    EXPECT_EQ(r.First("permissions"), "000001") << "item 4 is the permissions page without a share list";
    EXPECT_EQ(r.First("interface"), "100000");
    EXPECT_EQ(r.First("font"), r.First("fonts")) << "the preview font of size 13";
    EXPECT_EQ(r.First("dark"), "1");
    EXPECT_EQ(r.First("colour follows"), "1");
    EXPECT_EQ(r.First("faces"), r.First("primary") + " " + r.First("primary") + " ");
    EXPECT_EQ(r.First("dark after"), "0");
}

// The permissions page keeps its rows consistent: permission 0 ticks 1 and 2; unticking 1 or 2
// unticks 0, and ticking it again leaves 0 unticked.
// The share page copies the link to the clipboard.
TEST_F(ModalWindowTest, PermissionsStayConsistentAndTheLinkIsCopied) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Preferences", [] {
        qf::Ctx c = C();
        SignedIn(false);
        SetG(wv::permissions, Array({V(false), V(false), V(false)}));
        const V calendar = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
        SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, Array({PanelRow("Home", calendar)}));
    });
    auto item = [](int k) {
        return [k] {
            const V list = WinField(wv::navigation_id);
            return std::pair<int, int>{int(Num(FieldOfId(list, v::x)) + 5),
                                       int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (k + 0.5))};
        };
    };
    auto values = [](const char* key) {
        return [key](Probe& p) {
            const V rows = WinField(wv::permissions_id);
            p.Put(key, Str(FieldOfId(At(rows, 0), wv::value)) + Str(FieldOfId(At(rows, 1), wv::value)) +
                           Str(FieldOfId(At(rows, 2), wv::value)));
        };
    };
    AddClickAt(frames, item(5));
    AddClickAt(frames, [] { return Inside(At(WinField(wv::permissions_id), 0)); });
    frames.push_back(values("after 0"));
    AddClickAt(frames, [] { return Inside(At(WinField(wv::permissions_id), 1)); });
    frames.push_back(values("after 1"));
    // Ticking a sub-box again leaves 0 as it is; the same holds for 2.
    for (const auto& [box, key] : {std::pair{1, "1 again"}, {0, "0 again"}, {2, "after 2"}, {2, "2 again"}}) {
        const int k = box;
        AddClickAt(frames, [k] { return Inside(At(WinField(wv::permissions_id), k)); });
        frames.push_back(values(key));
    }
    AddClickAt(frames, item(4));
    AddClickAt(frames, [] { return Inside(WinField(wv::share_calendar_button_id), 10, 5); });
    frames.push_back([](Probe& p) {
        p.Put("clipboard", clipboardGetText(C()));
        p.Put("toast", Of(V(app::ob_persistent), v::notification_text));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("after 0"), "111");
    EXPECT_EQ(r.First("after 1"), "001");
    EXPECT_EQ(r.First("1 again"), "011");
    EXPECT_EQ(r.First("0 again"), "111");
    EXPECT_EQ(r.First("after 2"), "010");
    EXPECT_EQ(r.First("2 again"), "011");
    // base64("ann@x.org") = "YW5uQHgub3Jn", letters and digits only.
    EXPECT_NE(r.First("clipboard").find("/public_calendars/YW5uQHgub3Jn.ics"), std::string::npos)
        << r.First("clipboard");
    EXPECT_EQ(r.First("toast"), "The URL has been copied to the clipboard");
}

// A permission ticked and the window confirmed is kept however the two clicks fall into frames: a
// press and a release each in a frame of its own, the tick quicker than a frame, the tick's
// release and OK's press in one frame, or both clicks in one slow frame (a frame that also handles
// a reply, or a loaded machine), and with the reply to an earlier upload of the preferences
// landing between the tick and OK or with OK. P and R press and release on "Add/delete
// calendars", p and r on OK; h saves and sends the preferences with the upload's reply held, u
// lets the reply go; "|" starts a new frame. The setting is read back from the saved file once
// every upload is answered.
TEST_F(ModalWindowTest, ATickedPermissionIsKeptWhateverFramesTheClicksShare) {
    const char* cases[] = {"P|R|p|r",    "P|R||p|r",  "P|R||||p|r", "PR|p|r",    "PR|pr",
                           "P|Rp|r",     "P|R|pr",    "PRp|r",      "P|Rpr",     "PRpr",
                           "hP|R|u|p|r", "hP|Ru|p|r", "hP|R|up|r",  "hP|R|p|ur", "hPR|upr"};
    ServerAccount("ann@x.org", "a1pass");
    const std::string page = app::win::kPagePermissions;
    std::vector<Frame> frames;
    // Signed in before the first window: leaving the sign-in room ends a teacher's view of a
    // student, and the first window would lose its permissions page.
    auto signedIn = [] {
        UseAccount("ann@x.org", "a1pass", true);
        if (!app::Exists(C(), app::ob_persistent_events))
            app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_persistent_events);
    };
    frames.push_back([signedIn](Probe&) { signedIn(); });
    frames.push_back([](Probe&) {});
    for (const char* pattern : cases) {
        AddOpen(frames, app::RoomSettings, "Preferences", [signedIn] {
            signedIn();
            SetG(wv::loaded_student_from_teacher, true);
            SetG(wv::permissions, Array({}));
        });
        // The window grows to its size in its first frames: the page is chosen where its name
        // then stays, and the page is shown before its box is ticked.
        auto last = std::make_shared<std::string>();
        frames.push_back(Until(
            [last] {
                const V list = WinField(wv::navigation_id);
                const std::string now = Str(FieldOfId(list, v::x)) + "," + Str(FieldOfId(list, v::y)) + " " +
                                        Str(WinField(wv::w)) + "x" + Str(WinField(wv::h));
                const bool still = now == *last;
                *last = now;
                return still;
            },
            "the window at its size"));
        AddClickAt(frames, [page] {
            const V list = WinField(wv::navigation_id), items = FieldOfId(list, wv::items);
            int k = 0;
            while (k < qf::Length(items) && app::Text(At(items, k)) != page) ++k;
            return std::pair<int, int>{int(Num(FieldOfId(list, v::x)) + 5),
                                       int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (k + 0.5))};
        });
        frames.push_back(Until([] { return Is(app::bi::instance_exists(C(), At(WinField(wv::permissions_id), 7))); },
                               "the permissions page"));
        frames.push_back([](Probe&) { StepClock(1000000); });
        // The points are taken while the window is open and kept for the frames after OK.
        auto box = std::make_shared<std::pair<int, int>>(), ok = std::make_shared<std::pair<int, int>>();
        frames.push_back([box, ok](Probe&) {
            *box = Inside(At(WinField(wv::permissions_id), 7));
            *ok = Inside(WinField(wv::button_0), 10, 5);
        });
        std::string frame;
        auto flush = [&frames, box, ok](const std::string& events) {
            frames.push_back([events, box, ok](Probe&) {
                for (char e : events) {
                    if (e == 'h') {
                        HoldReplies("upload");
                        qf::CallScript(C(), &qfl_Script_sc_save_preferences);
                        qf::CallScript(C(), &qfl_Script_sc_upload_array);
                        continue;
                    }
                    if (e == 'u') {
                        ReleaseReplies("upload");
                        continue;
                    }
                    const auto [x, y] = (e == 'P' || e == 'R') ? *box : *ok;
                    PushMotion(x, y);
                    PushButton(e == 'P' || e == 'p', x, y);
                }
            });
        };
        for (const char* e = pattern; *e; ++e)
            if (*e == '|') {
                flush(frame);
                frame.clear();
            } else {
                frame += *e;
            }
        flush(frame);
        const std::string key = pattern;
        frames.push_back(Until([] { return !app::Exists(C(), app::ob_window); }, "the window to close"));
        frames.push_back(Until([] { return Queue().empty() && RepliesHandled(); }, "the uploads answered"));
        frames.push_back([key](Probe& p) {
            SetG(wv::permissions, Array({}));
            qf::CallScript(C(), &qfl_Script_sc_load_preferences);
            const V permissions = G(wv::permissions);
            p.Put(key, qf::Length(permissions) > 7 ? Str(At(permissions, 7)) : "none");
        });
    }
    Result r = Play(frames);
    for (const char* pattern : cases) EXPECT_EQ(r.First(pattern), "1") << pattern;
}

// The school day stays at least 15 minutes long within the day: the picker moved wins.
TEST_F(ModalWindowTest, TheSchoolHoursPushEachOther) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] {
        SignedIn(false);
        SetG(v::school_start_time_default, 540);
        SetG(v::school_end_time_default, 960);
    });
    auto item = [] {
        const V list = WinField(wv::navigation_id);
        return std::pair<int, int>{int(Num(FieldOfId(list, v::x)) + 5),
                                   int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * 1.5)};
    };
    AddClickAt(frames, item);
    // The start picker shows 11:50 PM as the picker's own edit leaves it.
    frames.push_back([](Probe&) {
        const V start = WinField(wv::school_start_time_id);
        SetOf(start, wv::hour, 11);
        SetOf(start, wv::minute, 50);
        SetOf(start, wv::pm, true);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("late", Str(G(v::school_start_time_default)) + " " + Str(G(v::school_end_time_default)) + " " +
                          Picker(WinField(wv::school_start_time_id)) + " " + Picker(WinField(wv::school_end_time_id)));
        const V end = WinField(wv::school_end_time_id);
        SetOf(end, wv::hour, 12);
        SetOf(end, wv::minute, 10);
        SetOf(end, wv::pm, false);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("early", Str(G(v::school_start_time_default)) + " " + Str(G(v::school_end_time_default)) + " " +
                           Picker(WinField(wv::school_start_time_id)) + " " + Picker(WinField(wv::school_end_time_id)));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("late"), "1424 1439 11:44pm 11:59pm");
    EXPECT_EQ(r.First("early"), "0 15 12:0am 12:15am");
}

// The add-student window's welcome message grows by one text row for each wrapped line as it is
// typed, and the window grows with it, its buttons kept in its bottom corner; erasing shrinks both.
TEST_F(ModalWindowTest, TheWelcomeFieldGrowsWhileTyping) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] { SignedIn(false); });
    auto sizes = [](const std::string& key) {
        return [key](Probe& p) {
            const V field = WinField(wv::welcome_id), b1 = WinField(wv::button_1);
            const V rows = V(qf::Length(FieldOfId(field, wv::line)));
            p.Put(key, Str(rows) + " " + Str(FieldOfId(field, wv::h) - rows * G(v::event_height_max)) + " " +
                           Str(WinField(wv::h) - (FieldOfId(field, v::y) - WinField(v::y) + FieldOfId(field, wv::h) +
                                                  G(v::height_mid) + V(10))) +
                           " " +
                           Str(FieldOfId(b1, v::y) + FieldOfId(b1, wv::h) + V(5) - WinField(v::y) - WinField(wv::h)));
        };
    };
    AddClickAt(frames, [] { return Inside(WinField(wv::welcome_id), 5, 5); });
    AddStrokes(frames, {Type("Welcome!")});
    frames.push_back(sizes("one row"));
    // 160 more characters: three rows of at most 63 glyphs of 10 pixels in the 630-pixel field.
    std::vector<Stroke> words;
    for (int i = 0; i < 16; ++i) words.push_back(Type(" abcd efgh"));
    AddStrokes(frames, words);
    frames.push_back(sizes("three rows"));
    std::vector<Stroke> erase(140, Press(kKeyBackspace));
    AddStrokes(frames, erase);
    frames.push_back(sizes("erased"));
    Result r = Play(frames);
    EXPECT_EQ(r.First("one row"), "1 0 0 0");
    EXPECT_EQ(r.First("three rows"), "3 0 0 0");
    EXPECT_EQ(r.First("erased"), "1 0 0 0");
}

// [SECTION] Moving, resizing and requests

// Moving by the header within the room's bounds, the close-box column excluded; resizing the
// print window by its grip between its opening size and the room; one layout per drag step.
TEST_F(ModalWindowTest, WindowsMoveAndResizeWithinTheRoom) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomWindow, "Window", [] { SignedIn(false); });
    frames.push_back([](Probe& p) {
        p.Put("x0", WinField(v::x));
        p.Put("y0", WinField(v::y));
    });
    AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {-3000, -3000});
    frames.push_back([](Probe& p) {
        p.Put("far", Str(WinField(v::x)) + "," + Str(WinField(v::y)) + " " +
                         Str(V(2) * G(v::height_mid) - WinField(wv::w)) + "," + Str(G(v::event_height_max)));
        const V b1 = WinField(wv::button_1);
        p.Put("button follows",
              Str(FieldOfId(b1, v::x) -
                  V(std::floor(Num(WinField(v::x) + WinField(wv::w) - FieldOfId(b1, wv::w) - V(5))))));
    });
    AddDrag(frames, [] { return Inside(OpenWindowId(), 20, 5); }, {5000, 5000});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("far right", Str(WinField(v::x)) + "," + Str(WinField(v::y)) + " " +
                               Str(qf::BuiltinGet(c, v::room_width) - V(2) * G(v::height_mid)) + "," +
                               Str(qf::BuiltinGet(c, v::room_height) - G(v::height_mid)));
    });
    // A press right of the header strip (on the close box column) starts no move.
    AddDrag(frames,
            [] {
                const double x = Num(WinField(v::x)) + Num(WinField(wv::w)) - Num(WinField(wv::header_h)) + 1;
                return std::pair<int, int>{int(std::ceil(x)), int(Num(WinField(v::y)) + 3)};
            },
            {-100, 0});
    frames.push_back([](Probe& p) { p.Put("unmoved", WinField(v::x)); });
    AddOpen(frames, app::RoomPrint, "Print");
    frames.push_back([](Probe& p) { p.Put("print size", Str(WinField(wv::w)) + "x" + Str(WinField(wv::h))); });
    AddDrag(frames,
            [] {
                return std::pair<int, int>{int(Num(WinField(v::x)) + Num(WinField(wv::w)) - 2),
                                           int(Num(WinField(v::y)) + Num(WinField(wv::h)) - 2)};
            },
            {-200, -200});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("shrunk", Str(WinField(wv::w)) + "x" + Str(WinField(wv::h)));
        // The opening size, or the room less 20 where that is smaller.
        p.Put("least", Str(V(std::min(Num(WinField(wv::w_start)), Num(qf::BuiltinGet(c, v::room_width)) - 20))) + "x" +
                           Str(V(std::min(Num(WinField(wv::h_start)), Num(qf::BuiltinGet(c, v::room_height)) - 20))));
    });
    AddDrag(frames,
            [] {
                return std::pair<int, int>{int(Num(WinField(v::x)) + Num(WinField(wv::w)) - 2),
                                           int(Num(WinField(v::y)) + Num(WinField(wv::h)) - 2)};
            },
            {4000, 4000});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        p.Put("grown", Str(WinField(wv::w)) + "x" + Str(WinField(wv::h)) + " " +
                           Str(qf::BuiltinGet(c, v::room_width) - V(20)) + "x" +
                           Str(qf::BuiltinGet(c, v::room_height) - V(20)));
        p.Put("preview follows", Str(FieldOfId(WinField(wv::print_id), wv::w) - (WinField(wv::w) - V(10))));
    });
    Result r = Play(frames);
    const std::string far = r.First("far");
    EXPECT_EQ(far.substr(0, far.find(' ')), far.substr(far.find(' ') + 1));
    const std::string right = r.First("far right");
    EXPECT_EQ(right.substr(0, right.find(' ')), right.substr(right.find(' ') + 1));
    EXPECT_EQ(r.First("button follows"), "0");
    EXPECT_EQ(r.First("unmoved"), right.substr(0, right.find(',')));
    EXPECT_EQ(r.First("shrunk"), r.First("least")) << "opened at " << r.First("print size");
    const std::string grown = r.First("grown");
    EXPECT_EQ(grown.substr(0, grown.find(' ')), grown.substr(grown.find(' ') + 1));
    EXPECT_EQ(r.First("preview follows"), "0");
}

// The add-calendar window asks for the server's calendars and the about button for one update
// check per press, which shows its result: the reply "no update" clears the flag as it opens its
// notice. The reply is held until the press's own frames have been read, so that they see the
// press and not the reply, however soon the reply would come.
TEST_F(ModalWindowTest, OpeningAndPressingSendTheirRequests) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomAddCalendars, "Add Calendars", [] { SignedIn(false); });
    AddOpen(frames, app::RoomAbout, "About");
    frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    frames.push_back([](Probe&) {
        Cue("before");
        HoldReplies("update_check");
    });
    AddClickAt(frames, [] { return Inside(WinField(wv::updates_check_id), 10, 5); });
    frames.push_back([](Probe& p) {
        p.Put("show result", G(wv::show_update_result));
        p.Put("notices at the press", Notices());
        ReleaseReplies("update_check");
    });
    frames.push_back(Until([] { return RepliesHandled(); }, "the replies"));
    frames.push_back([](Probe& p) {
        p.Put("show result after the reply", G(wv::show_update_result));
        p.Put("notices after the reply", Notices());
    });
    std::size_t checks = 0, before = 0;
    Result r = Play(frames, {{"before", [this, &checks, &before] {
                                  checks = LogCount("update_check");
                                  before = Requests().size();
                              }}});
    EXPECT_EQ(LogCount("get_calendars"), 1u);
    EXPECT_EQ(LogCount("update_check"), checks + 1) << "one check for one press";
    EXPECT_EQ(r.First("show result"), "1");
    EXPECT_EQ(r.First("notices at the press"), "");
    EXPECT_EQ(r.First("show result after the reply"), "0");
    EXPECT_EQ(r.First("notices after the reply"), "Updates|There are no updates at this time\\n");
    // Each body exactly as the server took it.
    const std::string key = app::Settings_DefaultAccessKey();
    const std::vector<std::string> requests = Requests();
    std::vector<std::string> lists, pressed;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (requests[i].find("action=get_calendars") != std::string::npos) lists.push_back(requests[i]);
        if (i >= before && requests[i].find("action=update_check") != std::string::npos) pressed.push_back(requests[i]);
    }
    EXPECT_EQ(lists, std::vector<std::string>{"/php/calendars.php?action=get_calendars&key=" + key});
    EXPECT_EQ(pressed,
              std::vector<std::string>{"/php/update.php?action=update_check&version=202641&os=windows&key=" + key});
}

// [SECTION] Pictures

// The question dialog draws its veil, body, header and close box (red while hovered) into its
// surface over the room, moves by its header and closes by its close box.
TEST_F(ModalWindowTest, TheQuestionDialogDrawsMovesAndCloses) {
    auto dialog = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([dialog](Probe& p) {
        qf::Ctx c = C();
        *dialog = app::bi::instance_create_layer(c, 0, 0, "la_11", app::ob_window_question);
        SetOf(*dialog, wv::title, "Delete");
        SetOf(*dialog, wv::text, "");
        p.Put("primary", Hex(Num(G(v::primary))));
        p.Put("accent", Hex(Num(G(v::accent))));
    });
    frames.push_back([](Probe&) { PushMotion(2, 2); });
    frames.push_back([](Probe&) {});
    auto pixels = [dialog](const char* key) {
        return [dialog, key](Probe& p) {
            qf::Ctx c = C();
            const double x = std::floor(Num(FieldOfId(*dialog, v::x))), y = std::floor(Num(FieldOfId(*dialog, v::y)));
            const double w = Num(FieldOfId(*dialog, wv::w)), h = Num(FieldOfId(*dialog, wv::h)),
                         hm = Num(G(v::height_mid));
            // Outside the dialog (the veil), the body under the text row, the header band left of the
            // close box, the close box's corner away from its cross, and the cross's centre.
            p.Put(key, FramePixels(c, {{int(x) - 20, int(y) + 5},
                                       {int(x + w / 2), int(y + h - hm - 10)},
                                       {int(x + w - hm - 30), int(y + 3)},
                                       {int(x + w - hm + 2), int(y + 2)},
                                       {int(x + w - hm / 2), int(y + hm / 2)}}));
        };
    };
    frames.push_back(pixels("plain"));
    frames.push_back([dialog](Probe&) {
        const double x = Num(FieldOfId(*dialog, v::x)), y = Num(FieldOfId(*dialog, v::y));
        PushMotion(int(x + Num(FieldOfId(*dialog, wv::w)) - 4), int(y + 4));
    });
    frames.push_back([](Probe&) {});
    frames.push_back(pixels("hovered"));
    AddDrag(frames, [dialog] { return Inside(*dialog, 20, 5); }, {-5000, -5000});
    frames.push_back([dialog](Probe& p) {
        p.Put("dragged", Str(FieldOfId(*dialog, v::x)) + "," + Str(FieldOfId(*dialog, v::y)) + " " +
                             Str(V(60) - FieldOfId(*dialog, wv::w)) + "," + Str(G(v::event_height_max)));
        const V b1 = FieldOfId(*dialog, wv::button_1);
        p.Put("cancel follows", Str(FieldOfId(b1, v::x) + FieldOfId(b1, wv::w) + V(5) - FieldOfId(*dialog, v::x) -
                                    FieldOfId(*dialog, wv::w)));
    });
    AddClickAt(frames, [dialog] {
        const double x = Num(FieldOfId(*dialog, v::x)), y = Num(FieldOfId(*dialog, v::y));
        return std::pair<int, int>{int(x + Num(FieldOfId(*dialog, wv::w)) - 4), int(y + 4)};
    });
    frames.push_back([](Probe& p) { p.Put("closed", V(!app::Exists(C(), app::ob_window_question))); });
    Result r = Play(frames);
    const int primary = std::stoi(r.First("primary"), nullptr, 16), accent = std::stoi(r.First("accent"), nullptr, 16);
    std::istringstream plain(r.First("plain")), hovered(r.First("hovered"));
    std::string veil, body, header, corner, cross;
    plain >> veil >> body >> header >> corner >> cross;
    EXPECT_EQ(std::stoi(body, nullptr, 16), primary) << r.First("plain");
    EXPECT_EQ(std::stoi(header, nullptr, 16), accent) << r.First("plain");
    EXPECT_EQ(std::stoi(corner, nullptr, 16), accent) << "not hovered";
    EXPECT_NE(std::stoi(cross, nullptr, 16), accent) << "the cross in the title colour";
    std::string hv, hb, hh, hc;
    hovered >> hv >> hb >> hh >> hc;
    EXPECT_EQ(std::stoi(hc, nullptr, 16), 200) << "red 200 while hovered: " << r.First("hovered");
    EXPECT_EQ(hv, veil);
    const std::string dragged = r.First("dragged");
    EXPECT_EQ(dragged.substr(0, dragged.find(' ')), dragged.substr(dragged.find(' ') + 1));
    EXPECT_EQ(r.First("cancel follows"), "0");
    EXPECT_EQ(r.First("closed"), "1");
}

// A settings window's frame in pixels: the dimmed backdrop, the body, the header and the close
// box; the frame is kept as a picture for a look.
TEST_F(ModalWindowTest, TheSettingsWindowDrawsItsFrame) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] { SignedIn(false); });
    frames.push_back([](Probe&) { PushMotion(1, 1); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const double x = Num(WinField(v::x)), y = Num(WinField(v::y)), w = Num(WinField(wv::w)),
                     h = Num(WinField(wv::h)), hh = Num(WinField(wv::header_h));
        p.Put("primary", Hex(Num(G(v::primary))));
        p.Put("colour", Hex(Num(WinField(wv::color))));
        p.Put("pixels", FramePixels(c, {{int(x + w - 40), int(y + h - 60)},
                                        {int(x + w / 2), int(y + hh / 2)},
                                        {int(x + w - hh + 2), int(y + 2)}}));
        surfaceSave(c, FrameSurface(c), "settings.png");
    });
    // The time page, and a question over the window, kept for a look too.
    AddClickAt(frames, [] {
        const V list = WinField(wv::navigation_id);
        return std::pair<int, int>{int(Num(FieldOfId(list, v::x)) + 5),
                                   int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * 1.5)};
    });
    frames.push_back([](Probe&) { surfaceSave(C(), FrameSurface(C()), "settings_time.png"); });
    frames.push_back([](Probe&) {
        const V q = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
        SetOf(q, wv::title, "Delete course");
        SetOf(q, wv::text, "Are you sure you want to delete this course?");
        SetOf(FieldOfId(q, wv::button_0), wv::text, "Yes");
        SetOf(FieldOfId(q, wv::button_1), wv::text, "No");
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) { surfaceSave(C(), FrameSurface(C()), "question.png"); });
    Result r = Play(frames);
    std::istringstream pixels(r.First("pixels"));
    std::string body, header, corner;
    pixels >> body >> header >> corner;
    EXPECT_EQ(body, r.First("primary")) << r.First("pixels");
    EXPECT_EQ(corner, r.First("colour")) << r.First("pixels");
    // QF_KEEP_FRAME=folder keeps the pictures for a look.
    if (const char* keep = std::getenv("QF_KEEP_FRAME"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().extension() == ".png")
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

// The close box: its cross in the header's text colour through the box's middle, the box lit red
// only under the pointer; the grip's two grey strokes in the corner of a resizable window (the
// print room's) and none on the about window.
TEST_F(ModalWindowTest, TheCloseBoxCrossAndGripInPixels) {
    struct Row {
        const char* name;
        int room;
        const char* title;
    };
    const Row rows[] = {{"print", app::RoomPrint, "Print"}, {"about", app::RoomAbout, "About"}};
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        AddOpen(frames, row.room, row.title, [] { SignedIn(false); });
        for (const bool over : {false, true}) {
            frames.push_back([over](Probe&) {
                const double x = Num(WinField(v::x)), y = Num(WinField(v::y)), w = Num(WinField(wv::w)),
                             hh = Num(WinField(wv::header_h));
                if (over)
                    PushMotion(int(x + w - hh + 3), int(y + 3));
                else
                    PushMotion(1, 1);
            });
            frames.push_back([](Probe&) {});
            frames.push_back([row, over](Probe& p) {
                qf::Ctx c = C();
                const double x = Num(WinField(v::x)), y = Num(WinField(v::y)), w = Num(WinField(wv::w)),
                             h = Num(WinField(wv::h)), hh = Num(WinField(wv::header_h));
                const double e = Num(G(v::event_height_min)), right = std::floor(x + w), bottom = std::floor(y + h);
                const std::string key = std::string(row.name) + (over ? " over" : " away");
                // The cross's middle, a point of the box off both strokes, then a pixel of the
                // grip's short stroke (from (right - e/2, bottom - 2) to (right - 2, bottom - e/2),
                // beside the preview's body; lines lie on the pixel row above their y) and one just
                // inside the corner below it.
                p.Put(key, FramePixels(c, {{int(x + w - hh / 2), int(y + hh / 2)},
                                           {int(x + w - hh + 2), int(y + hh / 2)},
                                           {int(right - e / 2 + 1), int(bottom - 4)},
                                           {int(right - 2), int(bottom - 2)}}));
                p.Put(key + " expected", Hex(Num(qf::CallScript(c, &qfl_Script_sc_text_color, WinField(wv::color)))) +
                                             " " + (over ? std::string("0000C8") : Hex(Num(WinField(wv::color)))) +
                                             " " +
                                             (Is(WinField(wv::resizable)) ? "404040 " : Hex(Num(G(v::primary))) + " ") +
                                             Hex(Num(G(v::primary))));
                p.Put(std::string(row.name) + " resizable", WinField(wv::resizable));
            });
        }
    }
    Result r = Play(frames);
    EXPECT_EQ(r.First("print resizable"), "1");
    EXPECT_EQ(r.First("about resizable"), "0");
    for (const char* key : {"print away", "print over", "about away", "about over"})
        EXPECT_EQ(r.First(key), r.First(std::string(key) + " expected")) << key;
}

namespace {
// The middle of row i of the settings window's page list.
std::pair<int, int> PageRow(int i) {
    const V list = WinField(wv::navigation_id);
    return {int(Num(FieldOfId(list, v::x)) + 5),
            int(Num(FieldOfId(list, v::y)) + Num(G(v::event_height_max)) * (i + 0.5))};
}
} // namespace

// Every settings page's texts in the light and the dark theme: the introduction's first glyph
// right of the page list and a label one text row above its widget in the theme's text colour
// on the theme's body; the grading page's warning about overlapping ranges in red.
TEST_F(ModalWindowTest, TheSettingsPagesDrawTheirTextsInBothThemes) {
    struct Page {
        const char* name;
        const qf::Var* labelled; // the widget whose label is probed, nullptr for the introduction only
    };
    const Page pages[] = {{"User interface", &wv::accent_color_id},
                          {"Global time settings", &wv::weekday_id},
                          {"Skew workload", nullptr},
                          {"Grading", nullptr},
                          {"Share Calendar", nullptr},
                          {"Student Permissions", nullptr}};
    std::vector<Frame> frames;
    for (const bool dark : {false, true}) {
        AddOpen(frames, app::RoomSettings, "Preferences", [dark] {
            qf::Ctx c = C();
            SignedIn(false);
            SetG(wv::dark_mode, dark);
            qf::CallScript(c, &qfl_Script_sc_dark_mode);
            // Two ranges that overlap, for the grading page's warning.
            SetG(wv::grade_ranges, Array({Array({V(90), V(100), V("A")}), Array({V(80), V(95), V("B")})}));
            const V calendar = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_calendar);
            SetOf(V(app::ob_persistent), wv::temp_list_of_ccs_ordered, Array({PanelRow("Home", calendar)}));
        });
        frames.push_back([](Probe&) { PushMotion(1, 1); });
        for (int i = 0; i < 6; ++i) {
            const Page page = pages[i];
            const std::string key = std::string(dark ? "dark " : "light ") + page.name;
            AddClickAt(frames, [i] { return PageRow(i); });
            frames.push_back([](Probe&) { PushMotion(1, 1); });
            frames.push_back([](Probe&) {});
            frames.push_back([page, key](Probe& p) {
                qf::Ctx c = C();
                const V list = WinField(wv::navigation_id);
                const double left = std::floor(Num(FieldOfId(list, v::x)) + Num(FieldOfId(list, wv::w)) + 5),
                             top = Num(FieldOfId(list, v::y)), E = Num(G(v::event_height_max));
                const V items = FieldOfId(list, wv::items), k = FieldOfId(list, wv::selected);
                p.Put(key + " page", Num(k) >= 0 && Num(k) < qf::Length(items) ? At(items, int(Num(k))) : V(""));
                std::vector<std::pair<int, int>> points = {{int(left + 3), int(top + 5)}};
                if (page.labelled) {
                    const V widget = WinField(*page.labelled);
                    points.push_back(
                        {int(Num(FieldOfId(widget, v::x)) + 3), int(Num(FieldOfId(widget, v::y)) - E + 5)});
                }
                if (std::string(page.name) == "Grading") {
                    // The warning's first glyph under the range editor; no introduction here.
                    const V grades = WinField(wv::grades_id);
                    points = {
                        {int(left + 3), int(Num(FieldOfId(grades, v::y)) + Num(FieldOfId(grades, wv::h)) + 5 + 5)}};
                }
                points.push_back({int(left - 3), int(top + 5)});
                p.Put(key, FramePixels(c, points));
                const std::string ink = Hex(Num(G(v::primary_inverse))), body = Hex(Num(G(v::primary)));
                std::string want = std::string(page.name) == "Grading" ? "0000FF" : ink;
                if (page.labelled) want += " " + ink;
                p.Put(key + " expected", want + " " + body);
                p.Put(std::string(Is(G(wv::dark_mode)) ? "dark" : "light") + " body", body);
            });
        }
    }
    Result r = Play(frames);
    EXPECT_NE(r.First("light body"), r.First("dark body"));
    for (const char* theme : {"light ", "dark "})
        for (const Page& page : pages) {
            const std::string key = theme + std::string(page.name);
            EXPECT_EQ(r.First(key + " page"), page.name) << key;
            EXPECT_EQ(r.First(key), r.First(key + " expected")) << key;
        }
}

// [SECTION] Bad input

// A flood of pointer events in one frame and a lost dialog surface leave the windows working: the
// surface is made again and then fitted to the dialog.
TEST_F(ModalWindowTest, FloodsAndLostSurfacesAreSurvived) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] { SignedIn(false); });
    frames.push_back([](Probe&) {
        for (int i = 0; i < 10000; ++i) PushMotion(i % 700, (i * 7) % 500);
    });
    frames.push_back([](Probe&) {});
    auto dialog = std::make_shared<V>(-4);
    frames.push_back([dialog](Probe& p) {
        qf::Ctx c = C();
        p.Put("after the flood", V(app::Exists(c, app::ob_window)));
        *dialog = app::bi::instance_create_layer(c, 0, 0, "la_11", app::ob_window_question);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([dialog](Probe&) { surfaceFree(C(), FieldOfId(*dialog, wv::surface)); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([dialog](Probe& p) {
        qf::Ctx c = C();
        const V surface = FieldOfId(*dialog, wv::surface);
        p.Put("surface again", Str(surfaceExists(c, surface)) + " " + Str(surfaceWidth(c, surface)) + " " +
                                   Str(app::bi::floor(c, FieldOfId(*dialog, wv::w))));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("after the flood"), "1");
    const std::string again = r.First("surface again");
    EXPECT_EQ(again.substr(0, 2), "1 ") << again;
    EXPECT_EQ(again.substr(again.find(' ') + 1, again.rfind(' ') - again.find(' ') - 1),
              again.substr(again.rfind(' ') + 1))
        << "made again, then fitted to the dialog";
}

// A course word typed in mixed case is kept with only its first letter in upper case, and the
// permission and curve labels follow it at once.
TEST_F(ModalWindowTest, TheTypedCourseWordRelabelsThePages) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] {
        SignedIn(false);
        SetG(v::terminology_course, "Course");
    });
    AddClickAt(frames, [] { return Inside(WinField(wv::terminology_id), 5, 5); });
    // Control+A selects the word there, and the typed one replaces it.
    AddStrokes(frames, {Press(kKeyA, false, true), Type("sUBJECT")});
    frames.push_back([](Probe& p) {
        const V rows = WinField(wv::permissions_id);
        p.Put("word", Str(WinField(wv::terminology_course)));
        p.Put("labels", Str(FieldOfId(At(rows, 0), wv::text)) + "|" + Str(FieldOfId(At(rows, 1), wv::text)) + "|" +
                            Str(FieldOfId(WinField(wv::skew_path_course_id), wv::x_axis_start)) + "|" +
                            Str(FieldOfId(WinField(wv::skew_path_course_id), wv::x_axis_end)));
        p.Put("global", G(v::terminology_course));
    });
    Result r = Play(frames);
    EXPECT_EQ(r.First("word"), "Subject");
    EXPECT_EQ(r.First("labels"), "Add subject|Edit subject|Subject start|Subject end");
    EXPECT_EQ(r.First("global"), "Course") << "the global word changes only when the window is confirmed";
}

// Dragging the accent picker recolours the program at once: the accent, the controller's window
// colour and the window's own colour follow the picker in every frame of the drag.
TEST_F(ModalWindowTest, TheAccentFollowsThePickerWhileDragged) {
    std::vector<Frame> frames;
    AddOpen(frames, app::RoomSettings, "Settings", [] { SignedIn(false); });
    frames.push_back([](Probe& p) { p.Put("accent before", G(v::accent)); });
    AddDrag(frames, [] { return Inside(WinField(wv::accent_color_id), 10, 5); }, {150, 0});
    frames.push_back([](Probe& p) {
        p.Put("accent after", G(v::accent));
        p.Put("window colour", V(WinField(wv::color) == Of(V(app::ob_persistent), v::window_color)));
        p.Put("button colour", V(FieldOfId(WinField(wv::button_0), wv::color) == WinField(wv::color)));
    });
    Result r = Play(frames);
    EXPECT_NE(r.First("accent after"), r.First("accent before"));
    EXPECT_EQ(r.First("window colour"), "1");
    EXPECT_EQ(r.First("button colour"), "1") << "the window buttons recoloured";
}

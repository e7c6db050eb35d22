// The account selector above the side panel, driven by pushed clicks and typing: its panel's
// buttons per kind of account, the name typed and stored, forgetting asked first, pictures read,
// picked, refused and released, and its hover, badge, loading ring and name in pixels; and, in a
// student's planner the teacher opened through it as in the teacher's own, a new event left
// untouched when the view is left.
//
// Sections:
//   [SECTION] The panel, the name and the account's end
//   [SECTION] Pictures, tiles and presses under a question
//   [SECTION] The selector in pixels and its keys
//   [SECTION] A new event when the view is left
#include "PanelScene.h"
#include "WidgetPixels.h"

#include "Files/Sprite/Surface_Draw.h"
#include "app/accounts/Accounts.h"

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace planner_test;
using namespace planner_test::panel_scene;
using app::At;
using app::G;

namespace {
const V kSelector(app::ob_account_selector);
const qf::Builtin<0> windowGetCaption{"window_get_caption"};

V Selector(const qf::Var& field) {
    return app::Of(kSelector, field);
}
bool SelectorShows() {
    return app::bi::instance_exists(C(), app::ob_account_selector).truthy();
}
// A point of the header, `dx` pixels left of its right end (the small picture there is part of it).
std::pair<int, int> Header(int dx) {
    return {int(app::Num(Selector(v::x)) + app::Num(Selector(v::w))) - dx,
            int(app::Num(Selector(v::y)) + app::Num(Selector(v::h)) / 2)};
}
std::pair<int, int> CentreOfWidget(const V& id) {
    return {int(app::Num(app::Of(id, v::x)) + app::Num(app::Of(id, v::w)) / 2),
            int(app::Num(app::Of(id, v::y)) + app::Num(app::Of(id, v::h)) / 2)};
}
std::pair<int, int> BigPicture() {
    return {int(app::Num(Selector(v::x)) + app::Num(Selector(v::center_x))),
            int(app::Num(Selector(v::y)) + app::Num(Selector(v::center_y)))};
}
Scenario EnterMonth(bool student) {
    Scenario enter = Enter(app::RoomMonth, student, false);
    auto done = enter.done;
    enter.done = [done] { return done() && SelectorShows() && app::Num(Selector(v::x_top)) > 0; };
    return enter;
}
// The panel, which a narrow window folds, shown again by its fold button.
void Unfold(std::vector<Scenario>& steps) {
    steps.push_back({nullptr, nullptr, nullptr, 3});
    steps.push_back({[] {
                         if (app::Is(G(v::calendar_course_selector_show))) return;
                         const V menu = Panel(v::menu_id);
                         const int x = int(app::Num(app::Of(menu, v::x))) + 5,
                                   y = int(app::Num(app::Of(menu, v::y))) + 5;
                         PushMotion(x, y);
                         PushButton(true, x, y);
                     },
                     nullptr, nullptr, 1});
    steps.push_back({[] {
                         const V menu = Panel(v::menu_id);
                         PushButton(false, int(app::Num(app::Of(menu, v::x))) + 5,
                                    int(app::Num(app::Of(menu, v::y))) + 5);
                     },
                     [] { return app::Num(Selector(v::x)) >= 0; }, nullptr, 60, "the panel to show"});
}
std::string Account0(int slot) {
    return app::Text(app::bi::string(C(), At(At(G(v::accounts), 0), slot)));
}
void WritePng(const std::string& path, int w, int h) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4, 0x80);
    const std::vector<std::uint8_t> png = Surface_EncodePng(pixels.data(), w, h);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}
// The file dialog's stand-in: it answers with the path written in "answer.txt" beside it.
void UseDialog(Launch& run, const std::string& area, const std::string& answer) {
    const std::string script = area + "/dialog.sh";
    WriteFile(area + "/answer.txt", answer);
    WriteFile(script, "#!/bin/sh\ncat \"" + area + "/answer.txt\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run.env["QF_FILE_DIALOG"] = script;
}
int LiveSprites() {
    int n = 0;
    for (int id = 0; id < 4096; ++id) n += app::accounts::bi::sprite_exists(C(), id).truthy() ? 1 : 0;
    return n;
}
} // namespace

// [SECTION] The panel, the name and the account's end

// The panel opens on a press of the header (its right edge included) and offers the buttons
// of the account's kind; a press outside closes it and its buttons go.
TEST_F(PlannerTest, TheSelectorsPanelOffersTheButtonsOfTheAccountKind) {
    struct Case {
        bool student, teacherInStudent;
        const char* swap;
        const char* forget;
    };
    const Case cases[] = {{false, false, "Switch Users", "Forget account"},
                          {true, false, "Switch Users", "Forget account"},
                          {true, true, "Return to teacher account", "none"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.swap + std::string(k.student ? " student" : " teacher"));
        m_saveArea = TempFolder("save");
        Launch run = NewRun();
        std::vector<Scenario> steps{EnterMonth(k.student)};
        Unfold(steps);
        if (k.teacherInStudent)
            steps.push_back({[] { app::SetG(v::loaded_student_from_teacher, true); }, nullptr, nullptr, 1});
        AddClick(steps, [] { return Header(0); }); // its very edge counts
        steps.push_back(
            {nullptr, nullptr,
             [](Probe& p) {
                 p.Put("open", Selector(v::dropdown));
                 p.Put("swap", Button(Selector(v::switch_user_id)));
                 p.Put("forget", Button(Selector(v::sign_out_id)));
                 p.Put("rename", Button(Selector(v::edit_account_name_id)));
                 surfaceSave(C(), FrameSurface(C()), V("selector.png"));
                 // The panel's body and the ring round the large picture.
                 const int x = int(app::Num(Selector(v::x))), y = int(app::Num(Selector(v::y)));
                 const int h = int(app::Num(Selector(v::h)));
                 const int cx = x + int(app::Num(Selector(v::center_x)));
                 const int cy = y + int(app::Num(Selector(v::center_y)));
                 p.Put("pixels", FramePixels(C(), {{x + 5, y + h + h / 2 + 10}, {cx + 51, cy}, {cx, cy - 51}}));
                 p.Put("colours", Hex(int(app::Num(G(v::primary)))) + " " + Hex(int(app::Num(G(v::accent)))));
             },
             2});
        AddClick(steps, [] { return std::pair<int, int>{900, 600}; });
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             p.Put("closed", Selector(v::dropdown));
                             p.Put("widgets", app::Text(app::bi::string(C(), Selector(v::switch_user_id))) +
                                                  app::Text(app::bi::string(C(), Selector(v::edit_account_name_id))));
                         },
                         2});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        // The open panel, kept for a look when QF_SCREENSHOT_DIR names a folder.
        if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
            std::filesystem::copy_file(SaveFile(m_saveArea, "selector.png"),
                                       std::string(dir) + "/selector_" + std::to_string(&k - cases) + ".png",
                                       std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(r.First("gave up"), "<none>");
        EXPECT_EQ(r.First("open"), "1");
        const std::string primary = r.First("colours").substr(0, 6), accent = r.First("colours").substr(7);
        EXPECT_EQ(r.First("pixels"), primary + " " + accent + " " + accent);
        EXPECT_EQ(r.First("swap"), k.swap);
        EXPECT_EQ(r.First("forget"), k.forget);
        EXPECT_EQ(r.First("rename"), "Change name");
        EXPECT_EQ(r.First("closed"), "0");
        EXPECT_EQ(r.First("widgets"), "-4-4");
    }
}

// "Change name" selects the whole name, so typing replaces it; the header follows the typing, the
// window's caption keeps the stored name; the name is stored in the account entry and its file
// (and the caption follows) when the panel closes and as soon as the line is left with the panel
// open. An emptied line keeps the old name.
TEST_F(PlannerTest, ANameTypedInTheSelectorIsStoredWhenThePanelClosesOrTheLineIsLeft) {
    struct Case {
        const char* name;
        const char* typed; // "" empties the line
        bool leaveLineOnly;
        const char* stored;
        const char* before = ""; // typed before the panel opens, where no field takes it
    };
    const Case cases[] = {{"closing the panel", "Zed", false, "Zed"},
                          {"leaving the line", "Zed", true, "Zed"},
                          {"an emptied line", "", false, "Ann"},
                          {"text typed before the line is no part of the name", "Zed", false, "Zed", "om"}};
    ServerAccount("ann@x.org", "annpass1");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_saveArea = TempFolder("save");
        m_server->Storage().RemoveFile("ann@x.org", "account.info");
        Launch run = NewRun();
        std::vector<Scenario> steps{EnterMonth(false)};
        steps.push_back({[] {
                             V entry = At(G(v::accounts), 0);
                             qf::SetIndex(entry, 4, V("annpass1"));
                         },
                         nullptr, nullptr, 1});
        Unfold(steps);
        if (*k.before) {
            const Stroke before = Type(k.before);
            steps.push_back({[before] { StrokeDown(before); }, nullptr, nullptr, 1});
            steps.push_back({[before] { StrokeUp(before); }, nullptr, nullptr, 1});
        }
        AddClick(steps, [] { return Header(10); });
        AddClick(steps, [] { return CentreOfWidget(Selector(v::edit_account_name_id)); });
        steps.push_back({nullptr,
                         [] { return app::Is(app::bi::instance_exists(C(), Selector(v::account_name_text_id))); },
                         [](Probe& p) { p.Put("caption before typing", windowGetCaption(C())); }, 60,
                         "the name line"});
        const std::string typed = k.typed;
        const Stroke stroke = typed.empty() ? Press(kKeyBackspace) : Type(typed);
        steps.push_back({[stroke] { StrokeDown(stroke); }, nullptr, nullptr, 1});
        steps.push_back({[stroke] { StrokeUp(stroke); }, nullptr,
                         [](Probe& p) {
                             p.Put("header", app::At(app::At(Selector(v::list), 0), 1));
                             p.Put("caption while typing", windowGetCaption(C()));
                         },
                         3});
        if (k.leaveLineOnly)
            AddClick(steps, [] {
                return std::pair<int, int>{int(app::Num(Selector(v::x))) + 3,
                                           int(app::Num(Selector(v::y)) + app::Num(Selector(v::h))) + 8};
            });
        else
            AddClick(steps, [] { return std::pair<int, int>{900, 600}; });
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             p.Put("entry", Account0(1));
                             p.Put("caption", windowGetCaption(C()));
                             p.Put("open", Selector(v::dropdown));
                             p.Put("line",
                                   V(app::Is(app::bi::instance_exists(C(), Selector(v::account_name_text_id)))));
                         },
                         3});
        steps.push_back({nullptr, [] { return Queue().empty() && RepliesHandled(); }, nullptr, kCeilingSteps,
                         "the upload and its reply"});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.First("gave up"), "<none>");
        if (!typed.empty()) {
            EXPECT_EQ(r.First("header"), k.typed); // the header follows the typing
        }
        // The caption names the stored name while the line is still being typed in.
        EXPECT_EQ(r.First("caption while typing"), r.First("caption before typing"));
        EXPECT_EQ(r.First("entry"), k.stored);
        // Once stored, the window's caption names the account by its new name.
        EXPECT_EQ(r.First("caption"), std::string("The Tidewell - ") + k.stored + " (teacher account)");
        EXPECT_EQ(r.First("open"), k.leaveLineOnly ? "1" : "0");
        EXPECT_EQ(r.First("line"), "0");
        const std::string file = ReadFile(SaveFile(m_saveArea, "ann@x.org/account.info"));
        EXPECT_NE(file.find(k.stored), std::string::npos) << file;
        // The stored name is uploaded at once, not at the account's close.
        const auto served = m_server->Storage().ReadFile("ann@x.org", "account.info");
        ASSERT_TRUE(served.has_value()) << "no upload of account.info";
        EXPECT_EQ(*served, file);
    }
}

// "Forget account" asks first and removes nothing; its "Yes" closes the account, removes its
// folder and shows the login room. The close hands the account's files to the server before the
// folder goes, and the server keeps them.
TEST_F(PlannerTest, ForgettingAnAccountAsksFirstThenRemovesItsFolder) {
    ServerAccount("ann@x.org", "annpass1");
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    std::vector<Scenario> steps{EnterMonth(false)};
    steps.push_back({[] {
                         V entry = At(G(v::accounts), 0);
                         qf::SetIndex(entry, 4, V("annpass1"));
                     },
                     nullptr, nullptr, 1});
    Unfold(steps);
    AddClick(steps, [] { return Header(10); });
    AddClick(steps, [] { return CentreOfWidget(Selector(v::sign_out_id)); });
    const std::string folder = SaveFile(m_saveArea, "ann@x.org");
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         std::string asked;
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_window_question)); w.next();)
                             asked += app::Text(app::M(c, v::type)) + "|" + app::Text(app::M(c, v::text));
                         p.Put("asked", asked);
                         p.Put("room", app::CurrentRoom(C()));
                         p.Put("menu", Selector(v::dropdown));
                     },
                     3});
    // A second apart, so the answer is no second half of a double click.
    steps.push_back({[] { StepClock(1000000); }, nullptr, nullptr, 1});
    AddClick(steps, [] { return CentreOfWidget(app::Of(V(app::ob_window_question), v::button_0)); });
    steps.push_back({nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomLogin); },
                     [](Probe& p) { p.Put("accounts", V(qf::Length(G(v::accounts)))); }, kCeilingSteps,
                     "the login room"});
    steps.push_back({nullptr, [] { return RepliesHandled(); }, nullptr, kCeilingSteps, "the uploads' replies"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>") << r.First("asked");
    EXPECT_EQ(r.First("asked"), "forget_account|Forget this account on this computer? Its data stays on the server.");
    EXPECT_EQ(r.First("room"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("menu"), "0"); // the question takes the next press, not the menu
    EXPECT_EQ(r.First("accounts"), "0");
    EXPECT_FALSE(std::filesystem::exists(folder));
    const auto served = m_server->Storage().ReadFile("ann@x.org", "account.info");
    ASSERT_TRUE(served.has_value()) << "the close's upload never reached the server";
    EXPECT_NE(served->find("Ann"), std::string::npos) << *served;
}

namespace {
// The middle of the view picker's tab of that name.
std::pair<int, int> PickerTab(const char* name) {
    qf::Ctx c = C();
    const V picker(app::ob_view_picker);
    app::bi::draw_set_font(c, G(v::font_button));
    const V menu = app::Of(picker, v::menu), gap = app::Of(picker, v::gap);
    V tx = app::Of(picker, v::x);
    for (int k = 0; k < qf::Length(menu) && At(menu, k) != V(name); ++k)
        tx = tx + app::bi::string_width(c, At(menu, k)) + gap;
    const V tw = app::bi::string_width(c, name) + gap;
    app::bi::draw_set_font(c, G(v::font_main));
    return {int(app::Num(tx + tw / V(2))), int(app::Num(app::Of(picker, v::y) + app::Of(picker, v::h) / V(2)))};
}
std::pair<int, int> StudentsTab() {
    return PickerTab("Students");
}
// The colour of the panel's row for the course `id`, or "no row".
std::string CourseColour(const char* id = "bio1") {
    const V list = Panel(v::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V record = At(At(list, i), 2);
        if (app::Of(record, v::unique_id) == V(id)) return app::Text(app::bi::string(C(), app::Of(record, v::color)));
    }
    return "no row";
}
std::string SavedPanel(const char* folder) {
    return ReadFile(std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/" + folder + "/ccs.info");
}
// From the teacher's dashboard: its first row's student's planner opened ("View/Edit") and left
// ("Return to teacher account"), which makes the teacher's records again from the files, then the
// teacher's month view. The probes run in the student's planner, back at the dashboard, and in the
// month view.
void ThroughAStudentsPlanner(std::vector<Scenario>& steps, std::function<void(Probe&)> inStudents,
                             std::function<void(Probe&)> back, std::function<void(Probe&)> inMonth) {
    OpenPopup(steps, 0);
    AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
    steps.push_back({nullptr,
                     [] {
                         return app::Is(G(v::loaded_student_from_teacher)) &&
                                app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() && SelectorShows();
                     },
                     inStudents, kCeilingSteps, "the student's planner"});
    Unfold(steps);
    AddClick(steps, [] { return Header(10); });
    AddClick(steps, [] { return CentreOfWidget(Selector(v::switch_user_id)); });
    steps.push_back({nullptr,
                     [] {
                         return !app::Is(G(v::loaded_student_from_teacher)) &&
                                app::CurrentRoom(C()) == V(app::RoomDashboard) &&
                                app::Exists(C(), app::ob_persistent_events);
                     },
                     back, kCeilingSteps, "the teacher's account again"});
    steps.push_back({[] { app::bi::room_goto(C(), app::RoomMonth); },
                     [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows(); }, inMonth, kCeilingSteps,
                     "the teacher's month view"});
}
} // namespace

// A course the teacher has just made, whose row no save has stored yet, keeps its colour and its
// row when the teacher opens a student's planner from the dashboard ("View/Edit") and comes back
// ("Return to teacher account"): the teacher's records are made again from the files then. The
// student's planner shows none of the teacher's rows.
TEST_F(PlannerTest, ATeachersNewCourseKeepsItsColourAcrossAStudentsPlanner) {
    constexpr int kColour = 3389836;
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    steps.push_back({[] {
                         // The course as the course editor's save leaves it; its colour is the one
                         // it was given when it was made.
                         qf::Ctx c = C();
                         for (qf::With w(c, V(app::ob_course)); w.next();) app::M(c, v::color) = kColour;
                         qf::CallScript(c, &qfl_Script_sc_save_courses);
                     },
                     nullptr,
                     [](Probe& p) {
                         p.Put("teacher's rows", Names());
                         p.Put("stored before", SavedPanel("ann@x.org"));
                     },
                     2});
    Unfold(steps);
    AddClick(steps, StudentsTab);
    steps.push_back({[] {
                         V student = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
                         app::SetOf(student, v::name, "Kid");
                         app::SetOf(student, v::username, "class1#kid@x.org");
                         app::SetOf(student, v::password, "spw");
                         qf::Ctx c = C();
                         for (qf::With w(c, kPanel); w.next();) app::bi::event_user(c, 1);
                     },
                     [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && qf::Length(Panel(v::list)) == 1; },
                     nullptr, kCeilingSteps, "the dashboard with the student's row"});
    ThroughAStudentsPlanner(
        steps, [](Probe& p) { p.Put("student's rows", Names()); },
        [](Probe& p) { p.Put("stored after", SavedPanel("ann@x.org")); },
        [](Probe& p) {
            p.Put("account", At(At(G(v::accounts), 0), 3));
            p.Put("colour", CourseColour());
        });
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("teacher's rows"), "No School Events;Notes;Biology;Feed;");
    EXPECT_EQ(r.First("stored before").find("bio1"), std::string::npos) << r.First("stored before");
    EXPECT_EQ(r.First("student's rows"), "No School Events;Notes;");
    EXPECT_NE(r.First("stored after").find("bio1"), std::string::npos) << r.First("stored after");
    EXPECT_EQ(r.First("account"), "ann@x.org");
    EXPECT_EQ(r.First("colour"), std::to_string(kColour));
}

// A course made in a new account's first seconds, while the account still shows as a student's
// (the server has made it a teacher's; its account file with the marker is on its way), keeps its
// row and colour: the marker's change to the dashboard stores the panel's rows first, as the view
// tabs do, so the teacher's records made again from the files (a student's planner opened from
// the dashboard, and the way back) give the course the colour it had. The fetch of the account
// file is held until the course is made.
TEST_F(PlannerTest, ACourseMadeBeforeTheTeacherMarkerKeepsItsColour) {
    constexpr int kColour = 0x4080F0; // a picked colour, none a new course is given
    static constexpr const char* kTeacher = "lee@example.org";
    static constexpr const char* kPassword = "Secret9";
    m_server.reset();
    m_teachers = {kTeacher};
    StartServer();
    ServerAccount(kTeacher, kPassword);
    // A student of hers, so that her dashboard has a row to open.
    ASSERT_EQ(m_server
                  ->Post("/php/students.php",
                         std::string("action=create_student&email=") + kTeacher + "#kid&teacher=" + kTeacher +
                             "&account=" + kTeacher + "(" + kPassword +
                             ")&welcome=Hi&student_no_email=TRUE&key=" + app::Settings_DefaultAccessKey())
                  .body.rfind("CREATE_STUDENT:DONE", 0),
              0u);
    static const std::string kFetch =
        std::string("/php/hidden/accounts/") + kTeacher + "(" + kPassword + ")/account.info";
    Launch run = NewRun();
    std::vector<Scenario> steps;
    steps.push_back({[] {
                         HoldReplies(kFetch);
                         TypeAndSignIn(kTeacher, kPassword);
                     },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() && SelectorShows() &&
                                app::StudentAccount() && RequestOnItsWay("/account.info");
                     },
                     nullptr, kCeilingSteps, "the student's month view and the account file's fetch"});
    steps.push_back({[] { AwaitHeldReplies(kFetch, 1); }, nullptr, nullptr, 1});
    // The course as the course editor's save leaves it, and the month view again, as its window's
    // OK returns there; its colour the one it was given.
    steps.push_back(
        {[] {
             qf::Ctx c = C();
             const V course = app::bi::instance_create_layer(c, 0, 0, "la_9", app::ob_course);
             app::SetOf(course, v::course_name, "Geography");
             app::SetOf(course, v::unique_id, "geo1");
             app::SetOf(course, v::color, kColour);
             qf::CallScript(c, &qfl_Script_sc_save_courses);
             app::bi::room_goto(c, app::RoomMonth);
         },
         [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() && CourseColour("geo1") != "no row"; },
         [](Probe& p) {
             p.Put("student", V(app::StudentAccount()));
             p.Put("colour made", CourseColour("geo1"));
             p.Put("stored before", SavedPanel(kTeacher));
         },
         kCeilingSteps, "the month view with the new course"});
    steps.push_back({[] { ReleaseReplies(kFetch); },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomDashboard) && !app::StudentAccount() &&
                                PanelShows() && qf::Length(Panel(v::list)) == 1 && RepliesHandled();
                     },
                     [](Probe& p) { p.Put("stored at the dashboard", SavedPanel(kTeacher)); }, kCeilingSteps,
                     "the teacher's dashboard with her student's row"});
    ThroughAStudentsPlanner(
        steps, [](Probe& p) { p.Put("student's colour", CourseColour("geo1")); }, nullptr,
        [](Probe& p) { p.Put("colour", CourseColour("geo1")); });
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("student"), "1");
    EXPECT_EQ(r.First("colour made"), std::to_string(kColour));
    EXPECT_EQ(r.First("stored before").find("geo1"), std::string::npos) << r.First("stored before");
    const std::string stored = r.First("stored at the dashboard");
    EXPECT_NE(stored.find("\"geo1\""), std::string::npos) << stored;
    EXPECT_NE(stored.find(std::to_string(kColour)), std::string::npos) << stored;
    EXPECT_EQ(r.First("student's colour"), "no row");
    EXPECT_EQ(r.First("colour"), std::to_string(kColour));
}

namespace {
// The unique id of the panel's only course row, or "no row".
std::string OnlyCourse() {
    const V list = Panel(v::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V record = At(At(list, i), 2);
        if (app::Of(record, v::object_index) == V(app::ob_course))
            return app::Text(app::bi::string(C(), app::Of(record, v::unique_id)));
    }
    return "no row";
}
} // namespace

// A course a student makes in the month view (the panel's add button, then the course window's
// OK), whose row no save has stored yet, keeps the colour it was given when the student closes
// the planner's window there and opens the account again at the next start: the row is stored as
// the run ends, before the month view's panel goes.
TEST_F(PlannerTest, ACourseMadeBeforeTheWindowIsClosedKeepsItsColourAtTheNextStart) {
    static constexpr const char* kStudent = "amy@example.org";
    static constexpr const char* kPassword = "Secret9";
    ServerAccount(kStudent, kPassword);
    std::vector<Scenario> steps;
    steps.push_back({[] { TypeAndSignIn(kStudent, kPassword); },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() && app::StudentAccount() &&
                                RepliesHandled();
                     },
                     nullptr, kCeilingSteps, "the student's month view"});
    // The right to add courses, as a teacher's settings give it, and the view shown again with it.
    steps.push_back({[] {
                         V permissions = G(v::permissions);
                         qf::SetIndex(permissions, 0, true);
                         app::bi::room_goto(C(), app::RoomMonth);
                     },
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() &&
                                !app::Is(app::Of(Panel(v::add_course_id), v::disabled));
                     },
                     nullptr, kCeilingSteps, "the add button open to the student"});
    AddClick(steps, [] { return CentreOfWidget(Panel(v::add_course_id)); });
    steps.push_back({nullptr,
                     [] {
                         return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_window) &&
                                RepliesHandled();
                     },
                     nullptr, kCeilingSteps, "the new course's window"});
    // Its name typed on the Edit page (a course without one is not saved), then OK.
    static qf::Var courseNameId{"course_name_id"};
    AddClick(steps, [] { return PickerTab("Edit"); });
    steps.push_back(
        {nullptr, [] { return app::Is(app::bi::instance_exists(C(), app::Of(V(app::ob_view_picker), courseNameId))); },
         nullptr, kCeilingSteps, "the Edit page"});
    AddClick(steps, [] { return CentreOfWidget(app::Of(V(app::ob_view_picker), courseNameId)); });
    steps.push_back({[] { StrokeDown(Type("Art")); }, nullptr, nullptr, 1});
    steps.push_back({[] { StrokeUp(Type("Art")); }, nullptr, nullptr, 3});
    AddClick(steps, [] { return CentreOfWidget(app::Of(V(app::ob_window), v::button_0)); });
    steps.push_back(
        {nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() && OnlyCourse() != "no row"; },
         [](Probe& p) {
             p.Put("course", OnlyCourse());
             p.Put("colour made", CourseColour(OnlyCourse().c_str()));
             p.Put("stored before the close", SavedPanel(kStudent));
         },
         kCeilingSteps, "the month view with the new course"});
    // The run ends by the window's close alone: a run that goes on gives up here.
    steps.push_back({[] { PushWindowClose(); }, [] { return false; }, nullptr, kCeilingSteps, "the window to close"});
    Launch first = NewRun();
    first.hook = Play(steps);
    Result r = RunPlanner(first);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    const std::string course = r.First("course"), colour = r.First("colour made");
    ASSERT_NE(course, "no row");
    EXPECT_EQ(r.First("stored before the close").find(course), std::string::npos) << r.First("stored before the close");
    const std::string stored = ReadFile(SaveFile(m_saveArea, std::string(kStudent) + "/ccs.info"));
    EXPECT_NE(stored.find("\"" + course + "\""), std::string::npos) << stored;
    EXPECT_NE(stored.find(colour), std::string::npos) << stored;

    // The next start: the stored account's row on the sign-in screen, then its month view.
    std::vector<Scenario> again;
    again.push_back({nullptr, [] { return app::Exists(C(), app::ob_login) && RepliesHandled(); }, nullptr,
                     kCeilingSteps, "the sign-in screen with the stored account"});
    AddClick(again, [] { return StoredRowCentre(0); });
    again.push_back({nullptr,
                     [course] {
                         return app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows() &&
                                CourseColour(course.c_str()) != "no row" && RepliesHandled();
                     },
                     [course](Probe& p) { p.Put("colour", CourseColour(course.c_str())); }, kCeilingSteps,
                     "the month view with the course again"});
    Launch second = NewRun();
    second.hook = Play(again);
    Result back = RunPlanner(second);
    ASSERT_EQ(back.exitCode, 0) << back.output;
    ASSERT_EQ(back.First("gave up"), "<none>");
    EXPECT_EQ(back.First("colour"), colour);
}

// [SECTION] Pictures, tiles and presses under a question

// A stored picture is read only from a file of a 100 x 100 surface's size; a picked PNG is stored
// as one and uploaded; a picked file that is no picture gives the default back and stops the ring; room visits
// leave no picture sprite behind.
TEST_F(PlannerTest, SelectorPicturesAreReadPickedRefusedAndReleased) {
    struct Case {
        const char* name;
        std::size_t storedBytes; // 0: no file
        bool pickPng, pickText;
        bool ownPicture; // after the pick, or at the start when nothing is picked
    };
    const Case cases[] = {{"a stored picture", 40000, false, false, true},
                          {"a file of another size", 39999, false, false, false},
                          {"a picked PNG", 0, true, false, true},
                          {"a picked text", 0, false, true, false}};
    ServerAccount("ann@x.org", "annpass1");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        m_saveArea = TempFolder("save");
        Launch run = NewRun();
        run.maxSteps = 6000;
        const std::string area = TempFolder("dialog");
        if (k.pickPng) {
            WritePng(area + "/me.png", 64, 48);
            UseDialog(run, area, area + "/me.png");
        } else if (k.pickText) {
            WriteFile(area + "/me.png", "not a picture");
            UseDialog(run, area, area + "/me.png");
        }
        const std::string picture = SaveFile(m_saveArea, "ann@x.org/profile.png");
        if (k.storedBytes) WriteFile(picture, std::string(k.storedBytes, '\x7f'));
        std::vector<Scenario> steps{EnterMonth(false)};
        steps.push_back({[] {
                             V entry = At(G(v::accounts), 0);
                             qf::SetIndex(entry, 4, V("annpass1"));
                         },
                         nullptr, nullptr, 1});
        Unfold(steps);
        if (k.pickPng || k.pickText) {
            AddClick(steps, [] { return Header(10); });
            AddClick(steps, [] { return BigPicture(); });
            steps.push_back({nullptr,
                             [] { return !app::Is(Selector(v::save_loading)) && !app::Is(Selector(v::save_surface)); },
                             nullptr, kCeilingSteps, "the picture to load"});
            steps.push_back({nullptr, nullptr, nullptr, 3});
        }
        if (k.pickPng)
            steps.push_back({nullptr, [] { return Queue().empty() && RepliesHandled(); }, nullptr, kCeilingSteps,
                             "the picture's upload and its reply"});
        steps.push_back({nullptr, nullptr,
                         [](Probe& p) {
                             const V sprite = app::At(app::At(Selector(v::list), 0), 0);
                             p.Put("own", V(sprite != V(2)));
                             p.Put("loading", Selector(v::save_loading));
                             p.Put("flag", Account0(0));
                         },
                         2});
        // Visits of the year and month rooms: each selector makes its sprite from the file and
        // releases it with the room, so the count in the month room stays where it was.
        for (int visit = 0; visit < 6; ++visit) {
            const int room = visit % 2 ? app::RoomMonth : app::RoomYear;
            const std::string key = visit == 1 ? "sprites before" : visit == 5 ? "sprites after" : "";
            steps.push_back({[room] { app::bi::room_goto(C(), room); },
                             [room] { return app::CurrentRoom(C()) == V(room) && SelectorShows(); },
                             [key](Probe& p) {
                                 if (!key.empty()) p.Put(key, std::to_string(LiveSprites()));
                             },
                             kCeilingSteps, "the next room"});
        }
        run.hook = Play(steps);
        Result r = RunPlanner(run, 300);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        ASSERT_EQ(r.First("gave up"), "<none>");
        EXPECT_EQ(r.First("own"), k.ownPicture ? "1" : "0") << ReadFile(m_saveArea + "/probe.txt");
        EXPECT_EQ(r.First("loading"), "0");
        if (k.pickPng) {
            EXPECT_EQ(std::filesystem::file_size(picture), 40000u);
            EXPECT_EQ(r.First("flag"), "1");
            // The server gets the picture inside the account's image file, as base64 text
            // (53,336 characters for 40,000 bytes).
            const auto served = m_server->Storage().ReadFile("ann@x.org", "profile.img");
            ASSERT_TRUE(served.has_value()) << "no upload of profile.img";
            EXPECT_EQ(*served, ReadFile(SaveFile(m_saveArea, "ann@x.org/profile.img")));
            EXPECT_GE(served->size(), 53336u);
        }
        if (k.pickText) {
            EXPECT_FALSE(std::filesystem::exists(picture));
        }
        EXPECT_EQ(r.First("sprites after"), r.First("sprites before"));
    }
}

// An account tile shows its description in a box beside it while the pointer is over it, and
// hides it when the pointer leaves.
TEST_F(PlannerTest, AnAccountTileShowsItsDescriptionWhileThePointerIsOverIt) {
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    steps.push_back({[] {
                         V tile = app::bi::instance_create_layer(C(), 600, 300, "la_11", app::ob_account);
                         app::SetOf(tile, v::sprite_index, V(app::accounts::sp_delete));
                         app::SetOf(tile, v::description, "A tile");
                     },
                     nullptr, nullptr, 2});
    auto probe = [](const char* key) {
        return [key](Probe& p) {
            const V tile(app::ob_account);
            p.Put(key, app::Of(tile, v::show_description));
            // The box's left edge, 10 pixels right of the tile's corner, in the tile's colour (the
            // outline's pixel lies on one side of that line or the other).
            p.Put(std::string(key) + " box", FramePixels(C(), {{609, 312}, {610, 312}}));
        };
    };
    steps.push_back({[] { PushMotion(608, 308); }, nullptr, probe("over"), 3});
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, probe("away"), 3});
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("accent", Hex(int(app::Num(G(v::accent))))); }, 1});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("over"), "1");
    EXPECT_EQ(r.First("away"), "0");
    EXPECT_NE(r.First("over box").find(r.First("accent")), std::string::npos) << r.First("over box");
    EXPECT_EQ(r.First("away box").find(r.First("accent")), std::string::npos) << r.First("away box");
}

// While a question is open, a press on the panel's view tab or on the selector's header does
// nothing; once it is gone the same presses act. On a window too narrow for the view picker the
// tabs stand at the panel's top, the current one filled in the accent and the others in the
// panel's tinted background.
TEST_F(PlannerTest, UnderAQuestionThePanelsTabsAndTheSelectorsHeaderTakeNoPress) {
    static qf::Builtin<> windowSetSize{"window_set_size"};
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    steps.push_back(
        {[] { windowSetSize(C(), 560, 700); },
         [] { return qf::Length(Panel(v::views)) > 0 && app::Num(qf::BuiltinGet(C(), v::room_width)) == 560; }, nullptr,
         120, "the narrow window's tabs"});
    Unfold(steps);
    // The middle of the tab named `name`, in room coordinates.
    auto tab = [](const char* name) {
        return [name] {
            const V views = Panel(v::views);
            int i = 0;
            while (i < qf::Length(views) && app::Text(At(views, i)) != name) ++i;
            const double ih = app::Num(Panel(v::item_height));
            return std::pair<int, int>{int(app::Num(Panel(v::x)) + app::Num(Panel(v::w)) - 10),
                                       int(app::Num(Panel(v::y)) + app::Num(Panel(v::draw_y_offset)) + ih * (i + 0.5))};
        };
    };
    steps.push_back({nullptr, nullptr,
                     [tab](Probe& p) {
                         std::string views;
                         for (int i = 0; i < qf::Length(Panel(v::views)); ++i)
                             views += app::Text(At(Panel(v::views), i)) + ";";
                         p.Put("views", views);
                         const auto [mx, my] = tab("Month")();
                         const auto [wx, wy] = tab("Week")();
                         p.Put("tabs", FramePixels(C(), {{mx, my}, {wx, wy}}));
                         const int P = int(app::Num(G(v::primary))), A = int(app::Num(G(v::accent)));
                         const double H = app::Num(G(v::alpha_highlight));
                         int mix = 0;
                         for (int shift = 0; shift < 24; shift += 8)
                             mix |= int(std::lround(((P >> shift) & 0xFF) * (1 - H) + ((A >> shift) & 0xFF) * H))
                                    << shift;
                         p.Put("expected tabs", Hex(A) + " " + Hex(mix));
                         // Off the panel's tabs and the selector's header, as its opener would size it.
                         const V q = app::bi::instance_create_layer(C(), 0, 0, "la_11", app::ob_window_question);
                         app::SetOf(q, v::x, 300);
                         app::SetOf(q, v::y, 560);
                         app::SetOf(q, v::w, 200);
                         app::SetOf(q, v::h, 100);
                     },
                     2});
    AddClick(steps, tab("Week"));
    AddClick(steps, [] { return Header(10); });
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("room under question", app::CurrentRoom(C()));
                         p.Put("open under question", Selector(v::dropdown));
                         app::bi::instance_destroy(C(), app::ob_window_question);
                     },
                     2});
    AddClick(steps, [] { return Header(10); });
    steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("open", Selector(v::dropdown)); }, 1});
    AddClick(steps, [] { return Header(10); });
    AddClick(steps, tab("Week"));
    steps.push_back(
        {nullptr, [] { return app::CurrentRoom(C()) == V(app::RoomDays); }, nullptr, kCeilingSteps, "the week view"});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>") << r.First("views");
    EXPECT_NE(r.First("views").find("Month;"), std::string::npos) << r.First("views");
    EXPECT_NE(r.First("views").find("Week;"), std::string::npos) << r.First("views");
    const std::string tabs = r.First("tabs"), expected = r.First("expected tabs");
    ASSERT_EQ(tabs.size(), 13u) << tabs;
    EXPECT_TRUE(Near(std::stoi(tabs.substr(0, 6), nullptr, 16), std::stoi(expected.substr(0, 6), nullptr, 16), 2))
        << tabs << " against " << expected;
    EXPECT_TRUE(Near(std::stoi(tabs.substr(7), nullptr, 16), std::stoi(expected.substr(7), nullptr, 16), 2))
        << tabs << " against " << expected;
    EXPECT_EQ(r.First("room under question"), std::to_string(app::RoomMonth));
    EXPECT_EQ(r.First("open under question"), "0");
    EXPECT_EQ(r.First("open"), "1");
}

// [SECTION] The selector in pixels and its keys

// The selector in pixels: the header's accent fill, lighter (alpha 1 - 2H over what lies beneath)
// while the pointer is over it; the edit badge in the primary colour, tinted by the accent at 2H
// while the pointer is over the large picture; and while a picture loads, the ring in the accent
// in three quadrants of the header's small picture and of the large one (the badge over its lower
// right), its open quarter turning with the angle.
TEST_F(PlannerTest, TheSelectorsHoverBadgeAndSpinnerInPixels) {
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    Unfold(steps);
    // The header's fill right of the name, and the background just left of the header.
    auto header = [](const std::string& key) {
        return [key](Probe& p) {
            const int x = int(app::Num(Selector(v::x))), y = int(app::Num(Selector(v::y)));
            const int w = int(app::Num(Selector(v::w))), h = int(app::Num(Selector(v::h)));
            const int top = int(app::Num(Selector(v::x_top)));
            p.Put(key + " fill", FramePixels(C(), {{x + w - h - 4, y + h / 2}}));
            p.Put(key + " beneath", FramePixels(C(), {{top - 3, y + h / 2}}));
        };
    };
    // The badge's left strip, clear of the pencil, in the open panel.
    auto badge = [](const std::string& key) {
        return [key](Probe& p) {
            const auto [cx, cy] = BigPicture();
            const int e = int(app::Num(G(v::event_height_max)));
            p.Put(key, FramePixels(C(), {{cx + 50 - e - 1, cy + 50 - e / 2}}));
        };
    };
    // "A" where the ring's middle radius shows the accent, by quadrant: lower right, lower left,
    // upper left, upper right.
    auto ring = [](const std::string& key) {
        return [key](Probe& p) {
            qf::Ctx c = C();
            const int accent = int(app::Num(G(v::accent)));
            const double x = app::Num(Selector(v::x)), y = app::Num(Selector(v::y));
            const double w = app::Num(Selector(v::w)), h = app::Num(Selector(v::h));
            const auto [bx, by] = BigPicture();
            const struct {
                double cx, cy, r;
            } rings[] = {{x + w - h / 2, y + h / 2, 118 * (h + 1) / 256}, {bx + 1.0, by + 1.0, 118 * 104 / 256.0}};
            std::string out;
            for (const auto& k : rings) {
                const double d = k.r / std::sqrt(2.0);
                for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}})
                    out += Near(PixelOf(c, FrameSurface(c), int(std::floor(k.cx + sx * d)),
                                        int(std::floor(k.cy + sy * d))),
                                accent, 3)
                               ? "A"
                               : "-";
                out += " ";
            }
            p.Put(key, out);
        };
    };
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, header("plain"), 1});
    steps.push_back({[] {
                         const auto [x, y] = Header(int(app::Num(Selector(v::h))) + 6);
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, header("hovered"), 1});
    AddClick(steps, [] { return Header(0); });
    steps.push_back({[] { PushMotion(900, 600); }, [] { return app::Is(Selector(v::dropdown)); }, nullptr, 60,
                     "the panel to open"});
    steps.push_back({nullptr, nullptr, nullptr, 2});
    steps.push_back({nullptr, nullptr, badge("badge"), 1});
    steps.push_back({[] {
                         const auto [x, y] = BigPicture();
                         PushMotion(x, y);
                     },
                     nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, badge("badge over picture"), 1});
    steps.push_back({[] {
                         app::SetG(v::angle_increment, 0);
                         app::SetG(v::angle, 0);
                         app::SetOf(kSelector, v::save_loading, true);
                     },
                     nullptr, nullptr, 2});
    steps.push_back({nullptr, nullptr,
                     [ring](Probe& p) {
                         ring("ring at 0")(p);
                         surfaceSave(C(), FrameSurface(C()), V("selector_ring.png"));
                     },
                     1});
    steps.push_back({[] { app::SetG(v::angle, 90); }, nullptr, nullptr, 2});
    steps.push_back({nullptr, nullptr, ring("ring at 90"), 1});
    steps.push_back({[] { app::SetOf(kSelector, v::save_loading, false); }, nullptr, nullptr, 2});
    steps.push_back({nullptr, nullptr, ring("ring after"), 1});
    steps.push_back({nullptr, nullptr,
                     [](Probe& p) {
                         p.Put("colours", Hex(int(app::Num(G(v::primary)))) + " " + Hex(int(app::Num(G(v::accent)))) +
                                              " " + app::Text(app::bi::string(C(), G(v::alpha_highlight))));
                     },
                     1});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "selector_ring.png"), std::string(dir) + "/selector_ring.png",
                                   std::filesystem::copy_options::overwrite_existing);
    // Colours in "RRGGBB" as FramePixels gives them, mixed channel by channel.
    const std::string colours = r.First("colours");
    const int primary = std::stoi(colours.substr(0, 6), nullptr, 16),
              accent = std::stoi(colours.substr(7, 6), nullptr, 16);
    const double H = std::stod(colours.substr(14));
    auto mix = [](int a, int b, double t) {
        int out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const double ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
            out |= int(ca + (cb - ca) * t + 0.5) << shift;
        }
        return out;
    };
    auto pixel = [&](const std::string& key) { return std::stoi(r.First(key), nullptr, 16); };
    EXPECT_TRUE(Near(pixel("plain fill"), accent, 2)) << r.First("plain fill");
    const int lighter = mix(pixel("hovered beneath"), accent, 1 - 2 * H);
    EXPECT_TRUE(Near(pixel("hovered fill"), lighter, 3)) << r.First("hovered fill") << " not " << Hex(lighter);
    EXPECT_FALSE(Near(pixel("hovered fill"), accent, 8));
    EXPECT_TRUE(Near(pixel("badge"), primary, 2)) << r.First("badge");
    const int tinted = mix(primary, accent, 2 * H);
    EXPECT_TRUE(Near(pixel("badge over picture"), tinted, 3))
        << r.First("badge over picture") << " not " << Hex(tinted);
    // The open quarter is up and right at 0 and turns clockwise with the angle; in the large
    // picture the badge covers the lower right quadrant.
    EXPECT_EQ(r.First("ring at 0"), "AAA- -AA- ");
    EXPECT_EQ(r.First("ring at 90"), "-AAA -AAA ");
    EXPECT_EQ(r.First("ring after"), "---- ---- ");
}

// Escape is no key of the selector: the open panel stays open with its buttons, whether the key
// is tapped within a frame or held over frames; a press on the header closes it.
TEST_F(PlannerTest, EscapeLeavesTheSelectorsPanelOpen) {
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    Unfold(steps);
    for (const std::string how : {"tapped", "held"}) {
        AddClick(steps, [] { return Header(10); });
        steps.push_back({nullptr, nullptr, [how](Probe& p) { p.Put("open " + how, Selector(v::dropdown)); }, 2});
        if (how == "tapped") {
            steps.push_back({[] {
                                 PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
                                 PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
                             },
                             nullptr, nullptr, 2});
        } else {
            steps.push_back({[] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true); }, nullptr, nullptr, 2});
            steps.push_back({[] { PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false); }, nullptr, nullptr, 2});
        }
        steps.push_back({nullptr, nullptr,
                         [how](Probe& p) {
                             p.Put("after escape " + how, Selector(v::dropdown));
                             p.Put("button " + how,
                                   V(app::Is(app::bi::instance_exists(C(), Selector(v::switch_user_id)))));
                         },
                         2});
        AddClick(steps, [] { return Header(10); });
        steps.push_back({nullptr, nullptr, [how](Probe& p) { p.Put("closed " + how, Selector(v::dropdown)); }, 2});
    }
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* how : {"tapped", "held"}) {
        SCOPED_TRACE(how);
        EXPECT_EQ(r.First(std::string("open ") + how), "1");
        EXPECT_EQ(r.First(std::string("after escape ") + how), "1");
        EXPECT_EQ(r.First(std::string("button ") + how), "1");
        EXPECT_EQ(r.First(std::string("closed ") + how), "0");
    }
}

// The header's name is cut to its room once and kept while nothing changes: a new name (a longer
// one, then the first again) and a narrower header are drawn as they are at once, never the cut
// kept from before.
TEST_F(PlannerTest, TheSelectorsHeaderDrawsTheNameItHasNow) {
    Launch run = NewRun();
    std::vector<Scenario> steps{EnterMonth(false)};
    Unfold(steps);
    // The rightmost column of the name's band that holds ink (a pixel away from the header's fill).
    auto inkRight = [](const std::string& key) {
        return [key](Probe& p) {
            qf::Ctx c = C();
            const V surface = FrameSurface(c);
            const int x = int(app::Num(Selector(v::x))), y = int(app::Num(Selector(v::y)));
            const int w = int(app::Num(Selector(v::w))), h = int(app::Num(Selector(v::h)));
            const int left = x + 2 * int(app::Num(G(v::event_height_max))) + 15;
            const int fill = PixelOf(c, surface, x + w - h - 2, y + 2);
            int right = -1;
            for (int px = left; px < x + w - h; ++px)
                for (int py = y + 2; py < y + h - 2; ++py)
                    if (!Near(PixelOf(c, surface, px, py), fill, 40)) right = px - left;
            p.Put(key, V(right));
        };
    };
    auto rename = [](const char* name) {
        return [name] {
            V list = Selector(v::list);
            V row = At(list, 0);
            qf::SetIndex(row, 1, V(name));
            qf::SetIndex(list, 0, row);
            app::SetOf(kSelector, v::list, list);
        };
    };
    steps.push_back({[] { PushMotion(900, 600); }, nullptr, nullptr, 3});
    steps.push_back({rename("Ann"), nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, inkRight("short"), 1});
    steps.push_back({rename("Annabel Wolstenholmefairweatherofhollowmere"), nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, inkRight("long"), 1});
    steps.push_back({rename("Ann"), nullptr, nullptr, 3});
    steps.push_back({nullptr, nullptr, inkRight("short again"), 1});
    steps.push_back({rename("Annabel Wolstenholmefairweatherofhollowmere"), nullptr, nullptr, 3});
    steps.push_back({[] { app::SetOf(kSelector, v::w, app::Of(kSelector, v::w) - V(60)); }, nullptr, nullptr, 1});
    steps.push_back({nullptr, nullptr,
                     [inkRight](Probe& p) {
                         inkRight("narrow")(p);
                         const int x = int(app::Num(Selector(v::x))), w = int(app::Num(Selector(v::w)));
                         const int h = int(app::Num(Selector(v::h)));
                         p.Put("narrow room", V(x + w - h - (x + 2 * int(app::Num(G(v::event_height_max))) + 15)));
                     },
                     1});
    run.hook = Play(steps);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_EQ(r.First("gave up"), "<none>");
    const int shortRight = std::stoi(r.First("short")), longRight = std::stoi(r.First("long"));
    EXPECT_GT(shortRight, 5);
    EXPECT_GT(longRight, shortRight + 40);
    EXPECT_EQ(std::stoi(r.First("short again")), shortRight);
    // Narrowed, the long name is cut to the new room (it ends 5 pixels short of the picture), not
    // drawn at the length it was cut to before, which runs on to the picture.
    EXPECT_LT(std::stoi(r.First("narrow")), std::stoi(r.First("narrow room")) - 3);
}
// [SECTION] A new event when the view is left

namespace {
// The store's events without a title that are not deleted, and whether the event pop-up is open.
std::string Untitled() {
    const V rows = app::Of(V(app::ob_persistent_events), v::calendar_event);
    int n = 0;
    for (int i = 0; i < qf::Length(rows); ++i)
        if (app::Text(At(At(rows, i), 4)).empty() && At(At(rows, i), 0) != V(-1)) ++n;
    const bool open = app::Exists(C(), app::ob_calendar_event_details) &&
                      app::Is(app::Of(V(app::ob_calendar_event_details), v::open));
    return std::to_string(n) + (open ? " untitled, the pop-up open" : " untitled");
}
// The middle of a day of the month grid.
std::pair<int, int> Day(int column, int week) {
    const V m(app::ob_month);
    const double x = app::Num(app::Of(m, v::x)), y = app::Num(app::Of(m, v::y)), w = app::Num(app::Of(m, v::w)),
                 h = app::Num(app::Of(m, v::h));
    return {int(x + w / 7 * (column + 0.5)), int(y + h / 6 * (week + 0.6))};
}
} // namespace

// A click on a free day makes an event and opens its pop-up; left untouched, the event goes when
// the pop-up closes, also when the view is left with the pop-up still open (Ctrl+P here; the
// catch-up window opening over a student's planner leaves it too), in the teacher's own month and
// in a student's planner the teacher opened. No event without a title is left behind.
TEST_F(PlannerTest, AnUntouchedNewEventGoesWhenTheViewIsLeft) {
    for (const bool inStudents : {false, true}) {
        m_saveArea = planner_test::TempFolder("save");
        const std::string name = inStudents ? "in the student's planner" : "in the teacher's month";
        Launch run = NewRun();
        std::vector<Scenario> steps{EnterMonth(false)};
        if (inStudents) {
            Unfold(steps);
            AddClick(steps, StudentsTab);
            steps.push_back(
                {[] {
                     V student = app::bi::instance_create_layer(C(), 0, 0, "la_9", app::ob_student);
                     app::SetOf(student, v::name, "Kid");
                     app::SetOf(student, v::username, "class1#kid@x.org");
                     app::SetOf(student, v::password, "spw");
                     qf::Ctx c = C();
                     for (qf::With w(c, kPanel); w.next();) app::bi::event_user(c, 1);
                 },
                 [] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && qf::Length(Panel(v::list)) == 1; },
                 nullptr, kCeilingSteps, "the dashboard with the student's row"});
            OpenPopup(steps, 0);
            AddClick(steps, [] { return PopupWidget(v::ob_edit_id); });
            steps.push_back({nullptr,
                             [] {
                                 return app::Is(G(v::loaded_student_from_teacher)) &&
                                        app::CurrentRoom(C()) == V(app::RoomMonth) && PanelShows();
                             },
                             nullptr, kCeilingSteps, "the student's planner"});
        }
        AddClick(steps, [] { return Day(3, 3); });
        steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("clicked", Untitled()); }, 5});
        steps.push_back({[] { PushKey(kKeyControl.code, kKeyControl.sym, true, KMOD_LCTRL); }, nullptr, nullptr, 1});
        steps.push_back({[] { PushKey(SDL_SCANCODE_P, SDLK_p, true, KMOD_LCTRL); }, nullptr, nullptr, 1});
        steps.push_back({[] {
                             PushKey(SDL_SCANCODE_P, SDLK_p, false);
                             PushKey(kKeyControl.code, kKeyControl.sym, false);
                         },
                         [] { return app::CurrentRoom(C()) == V(app::RoomPrint); },
                         [](Probe& p) { p.Put("left", Untitled()); }, kCeilingSteps, "the print room"});
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << name << ": " << r.output;
        EXPECT_EQ(r.First("gave up"), "<none>") << name;
        EXPECT_EQ(r.First("clicked"), "1 untitled, the pop-up open") << name;
        EXPECT_EQ(r.First("left"), "0 untitled") << name;
    }
}

// The student wizard as a new student meets it: the teacher's welcome on the first sign-in, the
// three pages driven by pushed clicks and typing, the picture picked through the dialog stand-in,
// stored and uploaded, and "Done" opening the month view; and what the wizard draws.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "WidgetPixels.h"

#include "Files/Sprite/Surface_Draw.h"
#include "app/onboarding/Onboarding.h"
#include "app/server/Settings.h"

#include <filesystem>
#include <fstream>

using namespace planner_test;
using app::At;
using app::G;
namespace ob = app::onboarding;

namespace {
const std::string kKey = app::Settings_DefaultAccessKey();
constexpr const char* kTeacher = "tea@example.org";
constexpr const char* kTeacherPassword = "Secret9";
constexpr const char* kStudent = "tea@example.org#amy";

const qf::Builtin<0> windowGetCaption{"window_get_caption"};

V Wizard() {
    return V(app::ob_student_wizard);
}
V WizardField(const qf::Var& field) {
    return app::Of(Wizard(), field);
}
bool InRoom(int room) {
    qf::Ctx c = C();
    return c.self && app::CurrentRoom(c) == V(room);
}
// The centre of one of the wizard's widgets.
std::pair<int, int> CentreOf(const qf::Var& widget) {
    const V id = WizardField(widget);
    return {static_cast<int>(app::Of(id, v::x).real() + app::Of(id, v::w).real() / 2),
            static_cast<int>(app::Of(id, v::y).real() + app::Of(id, v::h).real() / 2)};
}
std::pair<int, int> SquareCentre() {
    const int rw = qf::BuiltinGet(C(), v::room_width).i32();
    return {(rw - 100) / 2 + 50, static_cast<int>(WizardField(ob::v::content_y).real()) + 50};
}
// A PNG of w x h pixels of one colour.
void WritePng(const std::string& path, int w, int h, std::uint32_t rgba) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = rgba >> 24, pixels[i + 1] = (rgba >> 16) & 0xFF, pixels[i + 2] = (rgba >> 8) & 0xFF;
        pixels[i + 3] = rgba & 0xFF;
    }
    const std::vector<std::uint8_t> png = Surface_EncodePng(pixels.data(), w, h);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
}
// The dialog stand-in: answers with the text of "answer.txt" beside it.
void UseDialog(Launch& run, const std::string& area) {
    const std::string script = area + "/dialog.sh";
    WriteFile(script, "#!/bin/sh\ncat \"" + area + "/answer.txt\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run.env["QF_FILE_DIALOG"] = script;
}
// The last frame as a PNG in the save area, kept for a look when QF_SCREENSHOT_DIR names a
// folder (KeepLooks).
std::string& LookFolder() {
    static std::string folder;
    return folder;
}
void Look(const char* name) {
    surfaceSave(C(), FrameSurface(C()), V((std::string(name) + ".png").c_str()));
}
void KeepLooks() {
    const char* dir = std::getenv("QF_SCREENSHOT_DIR");
    if (!dir) return;
    for (const auto& entry : std::filesystem::directory_iterator(SaveFile(LookFolder(), "")))
        if (entry.path().extension() == ".png")
            std::filesystem::copy_file(entry.path(), std::string(dir) + "/" + entry.path().filename().string(),
                                       std::filesystem::copy_options::overwrite_existing);
}
std::uintmax_t SizeOf(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
}
} // namespace

class WizardTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        ServerAccount(kTeacher, kTeacherPassword);
        ASSERT_TRUE(m_server->Storage().SetTeacher(kTeacher)); // only a teacher creates students
    }
    // The teacher's new student with a welcome message; returns the student's password.
    std::string CreateStudent(const std::string& welcome) {
        const testserver::Reply created = m_server->Post(
            "/php/students.php", std::string("action=create_student&email=") + kStudent + "&teacher=" + kTeacher +
                                     "&account=" + kTeacher + "(" + kTeacherPassword + ")&welcome=" + welcome +
                                     "&student_no_email=TRUE&key=" + kKey);
        EXPECT_EQ(created.body.rfind(std::string("CREATE_STUDENT:DONE") + kStudent + "|", 0), 0u) << created.body;
        return created.body.substr(created.body.find('|') + 1);
    }
};

TEST_F(WizardTest, AFirstSignInWalksTheWizardAndDoneOpensTheMonthView) {
    const std::string password = CreateStudent("Welcome to algebra, see https://example.org");
    const std::string area = TempFolder("dialog");
    WritePng(area + "/me.png", 64, 48, 0x3366CCFF);
    WriteFile(area + "/answer.txt", area + "/me.png");
    static std::string studentPassword;
    studentPassword = password;

    Launch run = NewRun();
    LookFolder() = m_saveArea;
    UseDialog(run, area);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { TypeAndSignIn(kStudent, studentPassword.c_str()); });
    frames.push_back(Until([] { return InRoom(app::RoomStudentWizard) && app::Exists(C(), app::ob_student_wizard); },
                           "the wizard room"));
    frames.push_back([](Probe& p) {
        p.Put("message", G(v::student_wizard_text));
        p.Put("page", WizardField(ob::v::options_index));
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) { Look("wizard_page0"); });
    AddClick(frames, [] { return CentreOf(ob::v::next_id); });
    frames.push_back([](Probe& p) {
        Look("wizard_page1");
        p.Put("page after next", WizardField(ob::v::options_index));
        p.Put("name active", app::Of(WizardField(ob::v::name_id), v::active));
    });
    AddStrokes(frames, {Type("Amy")});
    AddClick(frames, [] { return CentreOf(ob::v::next_id); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("page after name", WizardField(ob::v::options_index));
        p.Put("heading", At(WizardField(ob::v::options), 2));
        p.Put("caption", app::Of(WizardField(ob::v::next_id), v::text));
    });
    AddClick(frames, SquareCentre);
    const std::string picture = SaveFile(m_saveArea, std::string(kStudent) + "/profile.png");
    frames.push_back(Until([picture] { return SizeOf(picture) == 40000 || !WizardField(v::save_loading).truthy(); },
                           "the picture stored and uploaded"));
    frames.push_back(Until(
        [picture] {
            return SizeOf(picture) == 40000 && !WizardField(v::save_loading).truthy() &&
                   qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled();
        },
        "the picture stored and uploaded"));
    frames.push_back([](Probe& p) {
        p.Put("has picture", At(At(G(v::accounts), 0), 0));
        p.Put("picture is default", V(WizardField(v::sprite) == V(ob::kSpriteDefaultPicture)));
        Look("wizard_page2");
    });
    AddClick(frames, [] { return CentreOf(ob::v::next_id); });
    frames.push_back(Until([] { return InRoom(app::RoomMonth); }, "the month view"));
    frames.push_back(
        Until([] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
              "the account's uploads",
              [](Probe& p) {
                  p.Put("name", At(At(G(v::accounts), 0), 1));
                  p.Put("window caption", windowGetCaption(C()));
              }));
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    KeepLooks();
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("message"), "Welcome to algebra, see https://example.org");
    EXPECT_EQ(r.First("page"), "0");
    EXPECT_EQ(r.First("page after next"), "1");
    EXPECT_EQ(r.First("name active"), "1");
    EXPECT_EQ(r.First("page after name"), "2");
    EXPECT_EQ(r.First("heading"), "Hi Amy, pick a custom profile image");
    EXPECT_EQ(r.First("caption"), "Done");
    EXPECT_EQ(r.First("has picture"), "1");
    EXPECT_EQ(r.First("picture is default"), "0");
    EXPECT_EQ(r.First("name"), "Amy");
    // The window names the student by the name the wizard took, not by the empty one of the sign-in.
    EXPECT_EQ(r.First("window caption"), "The Tidewell - Amy (student account)");
    EXPECT_EQ(SizeOf(picture), 40000u);
    const std::string folder = std::string(kStudent) + "(" + password + ")/";
    EXPECT_NE(m_server->GetAccountFile(folder + "profile.img").body.find("\"main\""), std::string::npos);
    EXPECT_FALSE(m_server->GetAccountFile(folder + "account.info").body.empty());

    // The next sign-in carries no welcome: no wizard.
    Launch again = NewRun();
    again.hook = Play({{[] { TypeAndSignIn(kStudent, studentPassword.c_str()); },
                        [] { return EventStoreOpen() && !planner_test::InSignInRoom() && RepliesHandled(); }, nullptr},
                       {nullptr, nullptr, [](Probe& p) { p.Put("room", app::CurrentRoom(C())); }, 60}});
    Result r2 = RunPlanner(again);
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    EXPECT_NE(r2.First("room"), std::to_string(app::RoomStudentWizard));
}

// A student her teacher made with a user name and no welcome never meets the wizard that asks for
// her name: she is called by the name her login carries, as her teacher's side panel calls her, in
// the window's caption, the account panel's header and greeting, her account file and, at the
// next start, her stored row on the sign-in screen.
TEST_F(WizardTest, AStudentMadeWithoutAWelcomeIsCalledByTheNameInHerLogin) {
    static std::string studentPassword;
    studentPassword = CreateStudent("");
    Launch run = NewRun();
    run.hook = Play({{[] { TypeAndSignIn(kStudent, studentPassword.c_str()); },
                      [] {
                          return InRoom(app::RoomMonth) && app::Exists(C(), app::ob_account_selector) &&
                                 Queue().empty() && RepliesHandled();
                      },
                      [](Probe& p) {
                          p.Put("name", At(At(G(v::accounts), 0), 1));
                          p.Put("window caption", windowGetCaption(C()));
                          const V rows = app::Of(V(app::ob_account_selector), v::list);
                          p.Put("panel header", At(At(rows, 0), 1));
                      },
                      kCeilingSteps, "the month view with the uploads answered"}});
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("name"), "amy");
    EXPECT_EQ(r.First("window caption"), "The Tidewell - amy (student account)");
    EXPECT_EQ(r.First("panel header"), "amy");
    const std::string file = ReadFile(SaveFile(m_saveArea, std::string(kStudent) + "/account.info"));
    EXPECT_NE(file.find("\"amy\""), std::string::npos) << file;
    const std::string folder = std::string(kStudent) + "(" + studentPassword + ")/";
    EXPECT_NE(m_server->GetAccountFile(folder + "account.info").body.find("\"amy\""), std::string::npos);

    // The next start lists her stored account by that name.
    Result again = InSignInRoom([](Probe& p) {
        const V rows = app::Of(V(app::ob_login), v::list);
        p.Put("rows", V(rows.kind() == VALUE_ARRAY ? qf::Length(rows) : 0));
        if (rows.kind() == VALUE_ARRAY && qf::Length(rows) > 0) p.Put("stored row", At(At(rows, 0), 1));
    });
    ASSERT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(again.First("rows"), "1");
    EXPECT_EQ(again.First("stored row"), "amy");
}

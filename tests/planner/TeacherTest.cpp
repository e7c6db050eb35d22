// Teachers and students: the role an account gets from its downloaded account file (also in the
// session whose upload made the server mark it), a teacher's refresh of the students' files
// (online through the server, offline from the local list).
#include "InputScene.h"
#include "PlannerFixture.h"
#include "Scenario.h"

#include "Files/Code/Function.h"
#include "app/server/Settings.h"
#include "app/signin/SignIn.h"
#include "support/CaseName.h"

#include <algorithm>
#include <filesystem>
#include <thread>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace teacher_tests {

using namespace planner_test;
using app::At;
using app::G;

namespace {
const std::string kKey = app::Settings_DefaultAccessKey();
constexpr const char* kEmail = "ann@example.org";
constexpr const char* kPassword = "Secret9";
void Offline(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result.InitBool(false);
}
} // namespace

class TeacherTest : public PlannerTest {
protected:
    void SetUp() override {
        PlannerTest::SetUp();
        ServerAccount(kEmail, kPassword);
    }
    // A run that signs in (and with `save` saves the account file and waits for its upload's answer):
    // the account's student flag as the planner then holds it, "1" for a student's.
    std::string StudentFlagAfterSignIn(bool save) {
        std::vector<Scenario> steps{
            {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr}};
        if (save)
            steps.push_back(
                {[] { qf::CallScript(C(), &qfl_Script_sc_save_account); },
                 [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
                 nullptr, kCeilingSteps, "the account file's upload to be answered"});
        steps.push_back({nullptr, nullptr, [](Probe& p) { p.Put("student", At(At(G(v::accounts), 0), 2)); }, 30});
        Launch run = NewRun();
        run.hook = Play(steps);
        Result r = RunPlanner(run);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return r.First("student");
    }
};

TEST_F(TeacherTest, AnAccountMadeATeachersOnTheServerIsOneAfterTheNextDownload) {
    EXPECT_EQ(StudentFlagAfterSignIn(true), "1");
    std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // a later stamp
    std::string error;
    ASSERT_TRUE(m_server->MakeTeacher(kEmail, error)) << error;
    EXPECT_EQ(StudentFlagAfterSignIn(false), "0");
}

// A listed teacher's planner uploads the student's account file it made; the server keeps it with
// the marker, stamped past the upload, and answers the planner's fetch with it: the session is a
// teacher's from then on, and so is the next sign-in at once.
TEST_F(TeacherTest, AListedTeacherIsOneInItsFirstSessionAndAtTheNextSignIn) {
    m_server.reset();
    m_teachers = {kEmail};
    StartServer();
    EXPECT_EQ(StudentFlagAfterSignIn(true), "0");
    EXPECT_EQ(StudentFlagAfterSignIn(false), "0");
}

namespace {
constexpr KeyName kKeyTab{SDL_SCANCODE_TAB, SDLK_TAB};
const qf::Builtin<0> window_get_caption{"window_get_caption"};
struct MarkerCase {
    const char* name;
    bool registers; // registered on the sign-in screen, else registered before and signed in
    const char* email;
    friend void PrintTo(const MarkerCase& c, std::ostream* os) { *os << c.name; }
};
std::pair<int, int> Corner(const qf::Var& field) {
    const V id = app::Of(V(app::ob_login), field);
    return {int(app::Num(app::Of(id, v::x))) + 5, int(app::Num(app::Of(id, v::y))) + 5};
}
} // namespace

class TeacherMarkerTest : public TeacherTest, public ::testing::WithParamInterface<MarkerCase> {};

// An address the server holds as a teacher's, first used on this computer: the account opens as
// a student's (its file is not on the server, or says student), its file goes up, the server
// marks it and answers the planner's fetch with the marker, and the same session becomes the
// teacher's: the dashboard with its Students tab and a teacher's caption, with no second
// sign-in.
TEST_P(TeacherMarkerTest, TheTeachersScreensComeInTheFirstSession) {
    const MarkerCase k = GetParam();
    m_server.reset();
    m_teachers = {kEmail, "nia@example.org"};
    StartServer();
    auto rooms = std::make_shared<std::string>();
    auto seen = [rooms] {
        const V room = app::CurrentRoom(C());
        const std::string name = room == V(app::RoomMonth)       ? "month"
                                 : room == V(app::RoomDashboard) ? "dashboard"
                                 : room == V(app::RoomLogin)     ? "sign-in"
                                                                 : "other";
        if (rooms->size() < name.size() || rooms->compare(rooms->size() - name.size(), name.size(), name) != 0)
            *rooms += (rooms->empty() ? "" : ",") + name;
    };
    std::vector<Frame> frames;
    if (k.registers) {
        AddStrokes(frames, {Type(k.email), Press(kKeyTab), Type(kPassword)});
        AddClick(frames, [] { return Corner(v::new_id); });
        AddStrokes(frames, {Type("Nia"), Press(kKeyTab), Type("Lee"), Press(kKeyTab), Type(kPassword)});
        AddStrokes(frames, {Press(kKeyEnter)});
        frames.push_back(Until([] { return app::Of(V(app::ob_login), v::mode) == V(2); }, "the account-created form"));
        AddStrokes(frames, {Press(kKeyEnter)});
    } else {
        frames.push_back([k](Probe&) { TypeAndSignIn(k.email, kPassword); });
    }
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open", [seen](Probe&) { seen(); }));
    frames.push_back(Until(
        [] {
            return app::CurrentRoom(C()) == V(app::RoomDashboard) && app::Exists(C(), app::ob_dashboard) &&
                   !app::Is(At(At(G(v::accounts), 0), 2));
        },
        "the teacher's dashboard", [seen](Probe&) { seen(); }));
    frames.push_back([rooms](Probe& p) {
        qf::Ctx c = C();
        p.Put("rooms", *rooms);
        p.Put("caption", window_get_caption(c));
        const V menu = app::Of(V(app::ob_view_picker), v::menu);
        std::string tabs;
        for (int i = 0; i < qf::Length(menu); ++i) tabs += (i ? "," : "") + app::Text(At(menu, i));
        p.Put("tabs", tabs);
        p.Put("stored role", qf::CallScript(c, &qfl_Script_sc_account_type, At(At(G(v::accounts), 0), 3)));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    // A student's month view first, then the teacher's dashboard.
    const std::string visited = r.First("rooms");
    EXPECT_EQ(visited.substr(visited.size() < 15 ? 0 : visited.size() - 15), "month,dashboard") << visited;
    EXPECT_NE(r.First("caption").find("(teacher account)"), std::string::npos) << r.First("caption");
    EXPECT_NE(("," + r.First("tabs") + ",").find(",Students,"), std::string::npos) << r.First("tabs");
    EXPECT_EQ(r.First("stored role"), "teacher");
    // One sign-in at most: the one the case starts with.
    EXPECT_EQ(LogCount("login "), k.registers ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(FirstUse, TeacherMarkerTest,
                         ::testing::Values(MarkerCase{"SignsInAfterRegisteringElsewhere", false, kEmail},
                                           MarkerCase{"RegistersOnTheSignInScreen", true, "nia@example.org"}),
                         test_support::CaseTestName<MarkerCase>);

// The server's copy that the planner fetches after the account file's upload is the file as it
// was uploaded: an edit of the account made before it comes (a new name) stays, on screen and in
// the account file, and the copy's teacher marker alone is taken. The planner's clock stands
// before the server's, so that the copy is the newer file by its stamp.
TEST_F(TeacherTest, AnEditBeforeTheFetchedAccountFileComesStaysAndTheMarkerIsTaken) {
    m_server.reset();
    m_teachers = {kEmail};
    StartServer();
    const auto storedName = [] {
        const V folder = At(At(G(v::accounts), 0), 3);
        const V file = app::bi::file_text_open_read(C(), app::Cat(folder, G(v::slash), "account.info"));
        const V map = app::bi::json_decode(C(), app::bi::file_text_read_string(C(), file));
        app::bi::file_text_close(C(), file);
        const V name =
            qf::CallScript(C(), &qfl_Script_sc_safe_for_server_reverse,
                           app::bi::ds_list_find_value(C(), app::bi::ds_map_find_value(C(), map, "main"), 1));
        app::bi::ds_map_destroy(C(), map);
        return name;
    };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        // The account file's upload waits until the account is open, so that its fetched copy comes
        // to an open account.
        HoldReplies("upload");
        TypeAndSignIn(kEmail, kPassword);
    });
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open"));
    frames.push_back([](Probe&) {
        HoldReplies("/php/hidden/accounts/");
        ReleaseReplies("upload");
    });
    frames.push_back(
        Until([] { return app::bi::ds_list_size(C(), app::Of(V(app::ob_persistent), v::list_of_downloads)) > V(0); },
              "the server's copy asked for"));
    frames.push_back([](Probe&) {
        AwaitHeldReplies("/php/hidden/accounts/", 1);
        // The edit's own upload stays on its way, so that the server's copy is the first upload's.
        HoldReplies("upload");
        V entry = At(G(v::accounts), 0);
        qf::SetIndex(entry, 1, "Ann Edited");
        qf::CallScript(C(), &qfl_Script_sc_save_account);
    });
    frames.push_back([](Probe&) { ReleaseReplies("/php/hidden/accounts/"); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomDashboard) && !app::Is(At(At(G(v::accounts), 0), 2)); },
              "the teacher's dashboard"));
    frames.push_back([storedName](Probe& p) {
        p.Put("name", At(At(G(v::accounts), 0), 1));
        p.Put("stored name", storedName());
        p.Put("stored role", qf::CallScript(C(), &qfl_Script_sc_account_type, At(At(G(v::accounts), 0), 3)));
        ReleaseReplies("upload");
    });
    frames.push_back(Until([] { return Queue().empty() && RepliesHandled(); }, "the uploads answered"));
    frames.push_back([storedName](Probe& p) { p.Put("stored name at the end", storedName()); });
    Launch run = NewRun();
    run.clockSeconds = 1767225600; // 1 January 2026
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("name"), "Ann Edited");
    EXPECT_EQ(r.First("stored name"), "Ann Edited");
    EXPECT_EQ(r.First("stored role"), "teacher");
    EXPECT_EQ(r.First("stored name at the end"), "Ann Edited");
}

TEST_F(TeacherTest, TheStudentsFilesComeIntoTheirFoldersOnline) {
    ASSERT_TRUE(m_server->Storage().SetTeacher(kEmail)); // only a teacher creates students
    const testserver::Reply created =
        m_server->Post("/php/students.php", std::string("action=create_student&email=ann@example.org#amy&teacher=") +
                                                kEmail + "&account=" + kEmail + "(" + kPassword +
                                                ")&welcome=Hi&student_no_email=TRUE&key=" + kKey);
    ASSERT_EQ(created.body.rfind("CREATE_STUDENT:DONEann@example.org#amy|", 0), 0u) << created.body;
    const std::string studentPassword = created.body.substr(created.body.find('|') + 1);
    const std::string course = "{\"sync_time\":[202510000]}";
    // A student without an address of her own, and a file name with "#": both travel as "%23".
    ASSERT_EQ(m_server
                  ->Post("/php/sync.php", "action=upload&url=ann@example.org#amy(" + studentPassword +
                                              ")/c#1.course&text=" + course + "&sync_id=1&override=true&key=" + kKey)
                  .body,
              "UPLOADED:c#1.course");
    Launch run = NewRun();
    run.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr},
        {[] { qf::CallScript(C(), &qfl_Script_sc_download_dashboard); },
         [] {
             return app::bi::instance_number(C(), app::ob_student) == V(1) &&
                    app::bi::ds_list_size(C(), app::M(C(), v::list_of_downloads)) == V(0);
         },
         [](Probe& p) {
             qf::Ctx c = C();
             for (qf::With w(c, V(app::ob_student)); w.next();)
                 p.Put("student", app::Cat(app::M(c, v::username), "|", app::M(c, v::name)));
         },
         kCeilingSteps, "the student's record and files"},
        // A second refresh makes no second record.
        {[] { qf::CallScript(C(), &qfl_Script_sc_download_dashboard); }, nullptr,
         [](Probe& p) { p.Put("students", app::bi::instance_number(C(), app::ob_student)); }, 60},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // No panel settings name her yet: her label is the name her account name carries.
    EXPECT_EQ(r.First("student"), "ann@example.org#amy|amy");
    EXPECT_EQ(r.First("students"), "1");
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "ann@example.org#amy/c#1.course")), course);
    EXPECT_TRUE(std::filesystem::exists(SaveFile(m_saveArea, "ann@example.org#amy/noaccess.txt")));
    // A raw "#" would have ended the address (a fragment): the file came, so it went as "%23".
}

TEST_F(PlannerTest, OfflineTheStudentsComeFromTheLocalListOnce) {
    Result r = InSignInRoom([](Probe& p) {
        qf::Ctx c = C();
        int id = -1;
        Function_FindIdByName("os_is_network_connected", &id);
        g_FunctionTable[id].function = &Offline;
        V entry = qf::NewArray();
        const V slots[] = {V(false), V("T"), V(false), V("tea@x.org"), V("pw"), V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        V accounts = qf::NewArray();
        qf::SetIndex(accounts, 0, entry);
        app::SetG(v::accounts, accounts);
        const std::string root = std::string(std::getenv("XDG_DATA_HOME")) + "/Tidewell/";
        WriteFile(root + "tea@x.org/ss.info",
                  "{\"order\":[\"tea@x.org#amy\",\"bo@x.org\",\"cy@x.org\"],\"colors\":[1,2,3]}");
        V secret = qf::CallScript(c, &qfl_Script_sc_safe_for_server, qf::CallScript(c, &qfl_Script_sc_encipher, "k&1"));
        WriteFile(root + "bo@x.org/account.info",
                  "{\"main\":[false,\"\",\"\",\"bo@x.org\",\"" + app::Text(secret) + "\",\"0\"]}");
        qf::CallScript(c, &qfl_Script_sc_download_dashboard);
        qf::CallScript(c, &qfl_Script_sc_download_dashboard);
        for (qf::With w(c, V(app::ob_student)); w.next();)
            p.Put("student", app::Cat(app::M(c, v::username), "|", app::M(c, v::name), "|", app::M(c, v::password), "|",
                                      app::bi::string(c, app::M(c, v::color))));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::vector<std::string> students;
    for (auto [it, end] = r.probe.equal_range("student"); it != end; ++it) students.push_back(it->second);
    std::sort(students.begin(), students.end());
    EXPECT_EQ(students,
              (std::vector<std::string>{"bo@x.org|bo@x.org|k&1|2", "cy@x.org|cy@x.org||3", "tea@x.org#amy|amy||1"}));
}

TEST_F(TeacherTest, TheSignInScreenRefreshesASavedAccountFromTheServer) {
    Launch first = NewRun();
    first.hook = Play({
        {[] { TypeAndSignIn(kEmail, kPassword); }, [] { return EventStoreOpen(); }, nullptr},
        {[] {
             V entry = At(G(v::accounts), 0);
             qf::SetIndex(entry, 1, "Old");
             qf::CallScript(C(), &qfl_Script_sc_save_account);
         },
         [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); }, nullptr,
         kCeilingSteps, "the account file's upload to be answered"},
    });
    Result r1 = RunPlanner(first);
    ASSERT_EQ(r1.exitCode, 0) << r1.output;
    // A newer account file on the server, with another display name.
    const std::string newer =
        "{\"main\":[true,\"NewQwErTy[AND]Co\",\"\",\"ann@example.org\",\"x\",\"1\"],\"sync_time\":[209900000000]}";
    ASSERT_EQ(m_server
                  ->Post("/php/sync.php", std::string("action=upload&url=") + kEmail + "(" + kPassword +
                                              ")/account.info&text=" + newer + "&sync_id=1&override=true&key=" + kKey)
                  .body,
              "UPLOADED:account.info");
    Launch second = NewRun();
    second.hook = Play({{nullptr, [] { return app::Text(At(At(G(v::accounts), 0), 1)) == "New&Co"; },
                         [](Probe& p) {
                             p.Put("entry", At(At(G(v::accounts), 0), 1));
                             p.Put("row", At(At(app::Of(V(app::ob_login), v::list), 0), 1));
                         },
                         kCeilingSteps, "the refreshed display name"}});
    Result r2 = RunPlanner(second);
    ASSERT_EQ(r2.exitCode, 0) << r2.output;
    EXPECT_EQ(r2.First("entry"), "New&Co");
    EXPECT_EQ(r2.First("row"), "New&Co");
    EXPECT_EQ(ReadFile(SaveFile(m_saveArea, "ann@example.org/account.info")), newer);
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "ann@example.org/account_temp.info")));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "ann@example.org/profile_temp.img")));
}

// The sign-in screen's refresh of a stored account's picture makes the row's picture only from a
// picture file of the size the screen writes (100 x 100 pixels, 40,000 bytes), as the screen's own
// rows are made; a file of another size gives the default avatar, not a sprite of whatever the
// surface held.
TEST_F(TeacherTest, TheSignInScreensRefreshTakesAPictureOnlyOfItsSize) {
    struct Case {
        const char* email;
        std::size_t bytes; // of the picture the server's profile file holds
        const char* row;
    };
    const Case cases[] = {{"pia@example.org", 40000, "picture"}, {"tom@example.org", 3, "default avatar"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.email);
        ServerAccount(k.email, kPassword);
        const std::string email = k.email;
        Launch first = NewRun();
        first.hook = Play({
            {[email] { TypeAndSignIn(email.c_str(), kPassword); }, [] { return EventStoreOpen(); }, nullptr},
            {[] { qf::CallScript(C(), &qfl_Script_sc_save_account); },
             [] { return qf::Length(app::Of(V(app::ob_persistent), v::upload_array)) == 0 && RepliesHandled(); },
             nullptr, kCeilingSteps, "the account file's upload to be answered"},
        });
        Result r1 = RunPlanner(first);
        ASSERT_EQ(r1.exitCode, 0) << r1.output;
        // An older picture file here, and on the server a newer one. Zero bytes in base64: "AAAA"
        // is three of them, "AA" and two escaped "=" one more.
        WriteFile(SaveFile(m_saveArea, email + "/profile.img"), "{\"sync_time\":[202001000000],\"main\":[\"\"]}");
        std::string picture;
        for (std::size_t i = 0; i < k.bytes / 3; ++i) picture += "AAAA";
        if (k.bytes % 3 == 1) picture += "AAQwErTy[EQUALS]QwErTy[EQUALS]";
        const std::string file = "{\"sync_time\":[209900000000],\"main\":[\"" + picture + "\"]}";
        ASSERT_EQ(m_server
                      ->Post("/php/sync.php", "action=upload&url=" + email + "(" + kPassword +
                                                  ")/profile.img&text=" + file + "&sync_id=1&override=true&key=" + kKey)
                      .body,
                  "UPLOADED:profile.img");
        Launch second = NewRun();
        second.hook =
            Play({{nullptr,
                   [email] {
                       qf::Ctx c = C();
                       const V pending = app::Of(V(app::ob_persistent), v::list_of_downloads_login);
                       const V png = app::Cat(V(email.c_str()), G(v::slash), "profile.png");
                       return app::bi::ds_list_size(c, pending) == V(0) && app::bi::file_exists(c, png).truthy();
                   },
                   [email](Probe& p) {
                       // The account's row, in the order of the accounts stored.
                       const V accounts = G(v::accounts), rows = app::Of(V(app::ob_login), v::list);
                       V sprite = -1;
                       for (int i = 0; i < qf::Length(accounts); ++i)
                           if (app::Text(At(At(accounts, i), 3)) == email) sprite = At(At(rows, i), 0);
                       const bool made = app::signin::bi::sprite_exists(C(), sprite).truthy();
                       p.Put("row", V(sprite == V(2) ? "default avatar" : made ? "picture" : "no sprite"));
                   },
                   kCeilingSteps, "the refreshed picture"}});
        Result r2 = RunPlanner(second);
        ASSERT_EQ(r2.exitCode, 0) << r2.output;
        EXPECT_EQ(r2.First("gave up"), "<none>");
        EXPECT_EQ(r2.First("row"), k.row);
    }
}

} // namespace teacher_tests

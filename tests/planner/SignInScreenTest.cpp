// The sign-in screen: what each button makes of the typed values (a notice, or the body sent), the
// panel's layout with its account rows for several room sizes, fonts and account counts, and the
// screen played through pushed keys against the test server.
// Sections:
//   the typed values' outcomes and the layout (tables);
//   typed sign-ins, "NO LOGIN" and the notice's Enter;
//   the panel's picture, stored rows, registration to Finish with and without a picture;
//   the double click, the cursor codes, no stored accounts;
//   Forgot, offline and server-down stored rows, the start-up check of the built-ins.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "Scenario.h"
#include "StoreScene.h"
#include "support/ImageFiles.h"
#include "WidgetPixels.h"

#include "Files/Code/Function.h"
#include "app/server/Settings.h"
#include "app/signin/SignIn.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace sign_in_screen_tests {

using namespace planner_test;
namespace v = app::v;
using app::Of;
using app::SetOf;
using app::signin::Outcome;

namespace {
std::string Key() {
    return "&key=" + app::Settings_DefaultAccessKey();
}
std::string Describe(const Outcome& o) {
    const char* kinds[] = {"notice", "send", "send+notice", "open stored", "to registration"};
    std::string out = kinds[o.kind];
    if (!o.title.empty()) out += "|" + o.title + "|" + o.text;
    if (o.body.kind() == VALUE_STRING) out += "|" + app::Text(o.body);
    return out;
}
std::string Num(const V& value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", value.real());
    return text;
}
constexpr KeyName kKeyTab{SDL_SCANCODE_TAB, SDLK_TAB};

const char* const kInvalid =
    "Login|The email or password is invalid. The email can contain a combination of letters and numbers.";
const char* const kFillLogin = "Login|Please fill in the email and password fields";
const char* const kPasswordRule =
    "New account|The password must be at least 6 character in length and may not include '&', '=', or '+'";
const char* const kBadEmail = "New account|Your email address is invalid. Make sure you typed it in properly. Also "
                              "avoid using the '&', '=', and '+' symbols.";

// Stored accounts as the sign-in room reads them at its start; the room is entered again.
void StoreAccounts(std::initializer_list<std::pair<const char*, bool>> accounts) {
    V list = qf::NewArray();
    int i = 0;
    for (const auto& [email, student] : accounts) {
        V entry = qf::NewArray();
        const V slots[] = {V(false), V(email), V(student), V(email), V("right9"), V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        qf::SetIndex(list, i++, entry);
    }
    app::SetG(v::accounts, list);
    app::bi::room_goto(C(), app::RoomLogin);
}
// A left click where `at` says, pressed in one frame and released in the next.
void ClickAt(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    auto point = std::make_shared<std::pair<int, int>>();
    frames.push_back([=](Probe&) {
        *point = at();
        PushMotion(point->first, point->second);
        PushButton(true, point->first, point->second);
    });
    frames.push_back([=](Probe&) { PushButton(false, point->first, point->second); });
    frames.push_back([](Probe&) { StepClock(1000000); });
    frames.push_back([](Probe&) {});
}
V Login(const qf::Var& field) {
    return Of(V(app::ob_login), field);
}
// The same click quicker than a frame: the pointer there in one frame, pressed and released
// before the next (as a program clicking gives it).
void TapAt(std::vector<Frame>& frames, std::function<std::pair<int, int>()> at) {
    auto point = std::make_shared<std::pair<int, int>>();
    frames.push_back([=](Probe&) {
        *point = at();
        PushMotion(point->first, point->second);
    });
    frames.push_back([=](Probe&) {
        PushButton(true, point->first, point->second);
        PushButton(false, point->first, point->second);
    });
    frames.push_back([](Probe&) { StepClock(1000000); });
    frames.push_back([](Probe&) {});
}
} // namespace

class SignInScreenTest : public PlannerTest {};

TEST_F(SignInScreenTest, TypedValuesGiveANoticeOrARequestBody) {
    struct Row {
        const char* action; // login, forgot, register, create
        const char* email;
        const char* password;
        const char* first = "";
        const char* last = "";
        const char* repeat = "";
        const char* teacherEmail = "";
        const char* teacherPassword = "";
    };
    const Row rows[] = {
        {"login", "Ann@Example.org", "Secret9"},
        {"login", "", "Secret9"},
        {"login", "ann@example.org", ""},
        {"login", "not an address", "Secret9"},
        {"login", "ann@example.org", "50%off"},
        {"login", "ann@example.org", "a&b"},
        {"login", "teacher@x.org#Bo", "pw"},
        {"login", "t@x.org", "", "", "", "", "t@x.org", "right"},
        {"login", "t@x.org", "right", "", "", "", "t@x.org", "right"},
        {"login", "", "", "", "", "", "", "x"},
        {"forgot", "Ann@Example.org", ""},
        {"forgot", "", ""},
        {"forgot", "nope", ""},
        {"register", "ann@example.org", "123456"},
        {"register", "ann@example.org", "12345"},
        {"register", "ann@example.org", "abc%def"},
        {"register", "ann@example.org", "abc(def"},
        {"register", "teacher@x.org#Bo", "123456"},
        {"register", "", "123456"},
        {"create", "Ann@Example.org", "Secret9", "Ann", "", "Secret9"},
        {"create", "ann@example.org", "Secret9", "Ann", "O=Neil", "Secret9"},
        {"create", "ann@example.org", "Secret9", "Ann", "", "Secret8"},
        {"create", "ann@example.org", "Secret9", "", "", "Secret9"},
        {"create", "ann@example.org", "Secret9", "Ann", "", ""},
    };
    Result r = InSignInRoom([&](Probe& p) {
        qf::Ctx c = C();
        int i = 0;
        for (const Row& row : rows) {
            Outcome o;
            const std::string a = row.action;
            if (a == "login")
                o = app::signin::CheckLogin(c, row.email, row.password, row.teacherEmail, row.teacherPassword);
            else if (a == "forgot")
                o = app::signin::CheckForgot(c, row.email);
            else if (a == "register")
                o = app::signin::CheckRegister(c, row.email, row.password);
            else
                o = app::signin::CheckCreate(c, row.email, row.password, row.first, row.last, row.repeat);
            p.Put("row " + std::to_string(i++), Describe(o));
        }
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string expected[] = {
        "send|action=login&url=ann@example.org(Secret9)" + Key(),
        std::string("notice|") + kFillLogin,
        std::string("notice|") + kFillLogin,
        std::string("notice|") + kInvalid,
        std::string("notice|") + kInvalid,
        std::string("notice|") + kInvalid,
        "send|action=login&url=teacher@x.org#bo(pw)" + Key(),
        "notice|Login|The password is invalid",
        "open stored",
        std::string("notice|") + kFillLogin,
        "send+notice|Forgot email|Please check your email. If your teacher did not use an email for your account it "
        "will be sent to them instead.|action=forgot_password&email=ann@example.org" +
            Key(),
        "notice|Forgot email|Please fill in the email address you wish to recover the password of",
        "notice|Forgot email|Please fill in the email address you wish to recover the password of",
        "to registration",
        std::string("notice|") + kPasswordRule,
        std::string("notice|") + kPasswordRule,
        std::string("notice|") + kPasswordRule,
        std::string("notice|") + kBadEmail,
        "notice|New account|Please fill in the email and password you want to use for your new account",
        "send|action=new&argument0=ann@example.org&argument1=Secret9" + Key(),
        "notice|New account|You may not include '&', '=', or '+' in any of the fields",
        "notice|New account|The passwords do not match",
        "notice|New account|Please fill in all the fields",
        "notice|New account|Please fill in all the fields",
    };
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(r.First("row " + std::to_string(i)), expected[i]) << "row " << i << " (" << rows[i].action << ")";
}

// The panel takes as many rows as leave the form inside the room, and the form follows it.
TEST_F(SignInScreenTest, LayoutFitsTheAccountRowsToTheRoom) {
    struct Size {
        int w, h, accounts;
    };
    const Size sizes[] = {{800, 600, 0},   {800, 600, 1},   {800, 600, 7},  {800, 600, 9}, {1280, 720, 7},
                          {1280, 720, 15}, {1280, 720, 40}, {1200, 800, 3}, {400, 300, 2}};
    for (bool boxFonts : {true, false}) {
        Launch run = boxFonts ? BoxFontRun() : NewRun();
        Result r = InSignInRoom(
            [&](Probe& p) {
                qf::Ctx c = C();
                V login(app::ob_login);
                p.Put("e", app::G(v::event_height_max));
                for (const Size& size : sizes) {
                    V rows = qf::NewArray();
                    for (int i = 0; i < size.accounts; ++i) {
                        V row = qf::NewArray();
                        const V slots[] = {V(2), V("Ann"), V(true), V("a@x.org"), V("pw"), V(true)};
                        for (int k = 0; k < 6; ++k) qf::SetIndex(row, k, slots[k]);
                        qf::SetIndex(rows, i, row);
                    }
                    app::SetOf(login, v::list, size.accounts > 0 ? rows : V(0));
                    app::SetOf(login, v::h_offset, 0);
                    app::SetOf(login, app::signin::v::rows_shown, 0);
                    qf::BuiltinSet(c, v::room_width, size.w);
                    qf::BuiltinSet(c, v::room_height, size.h);
                    qf::CallScript(c, &qfl_Script_sc_rm_login_arrange_objects);
                    const std::string key =
                        std::to_string(size.w) + "x" + std::to_string(size.h) + " " + std::to_string(size.accounts);
                    p.Put(key, Num(Of(login, app::signin::v::rows_shown)) + " " + Num(Of(login, v::h_offset)) + " " +
                                   Num(Of(Of(login, v::username_id), v::y)) + " " + Num(Of(login, v::center_y)) + " " +
                                   Num(Of(Of(login, v::scrollbar_id), v::y)));
                }
            },
            run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const double e = std::stod(r.First("e"));
        if (boxFonts) {
            EXPECT_EQ(e, 20);
        }
        for (const Size& size : sizes) {
            const double H = size.h, R = 130;
            int shown = static_cast<int>(std::floor((H - 3 * R) / (2 * e + 10)));
            shown = std::max(0, std::min(size.accounts, shown));
            // With no rows the layout keeps the half-length it was given (0 here).
            const double h = shown > 0 ? (R + shown * (2 * e + 10)) / 2 : 0;
            const double top = H / 2 + h - R;
            char expected[160];
            std::snprintf(expected, sizeof expected, "%d %.10g %.10g %.10g %.10g", size.accounts > 0 ? shown : 0, h,
                          std::floor(top + e * 4.5), std::floor(H / 2 + h - e * 2.5 + 70), std::ceil(H / 2 - h));
            const std::string key =
                std::to_string(size.w) + "x" + std::to_string(size.h) + " " + std::to_string(size.accounts);
            EXPECT_EQ(r.First(key), expected) << key << (boxFonts ? " box fonts" : " real fonts");
            // The whole form (the lower disc) stays inside the room whenever any row is shown.
            if (shown > 0) {
                EXPECT_LE(std::ceil(H / 2 + h) + R, H + 1) << key;
            }
        }
    }
}

// Typed through pushed keys: the e-mail field has the focus, Tab moves it to the password, Enter
// signs in, and the account opens.
TEST_F(SignInScreenTest, TypedSignInThroughKeysOpensTheAccount) {
    ServerAccount("ann@example.org", "Secret9");
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("Ann@Example.org"), Press(kKeyTab), Type("Secret9"), Press(kKeyEnter)});
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open", nullptr));
    frames.push_back([](Probe& p) {
        V entry = app::At(app::G(v::accounts), 0);
        p.Put("email", app::At(entry, 3));
        p.Put("password", app::At(entry, 4));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("email"), "Ann@Example.org");
    EXPECT_EQ(r.First("password"), "Secret9");
    EXPECT_EQ(LogCount("login"), 1u);
    for (const std::string& line : Log()) EXPECT_EQ(line.find("Secret9"), std::string::npos) << line;
}

// An address as long as the server takes (254 characters) is typed whole into the e-mail field and
// signs in; none is cut short, to be refused as invalid.
TEST_F(SignInScreenTest, ALongAddressIsTypedWholeAndSignsIn) {
    for (const std::size_t length : {41u, 120u, 254u}) {
        const std::string domain = "@example.org", email = std::string(length - domain.size(), 'a') + domain;
        ServerAccount(email.c_str(), "Secret9");
        m_saveArea = planner_test::TempFolder("save");
        std::vector<Frame> frames;
        AddStrokes(frames, {Type(email), Press(kKeyTab), Type("Secret9"), Press(kKeyEnter)});
        frames.push_back(Until([] { return EventStoreOpen() || !Notices().empty(); }, "the account to open"));
        frames.push_back([](Probe& p) {
            p.Put("notices", Notices());
            p.Put("email", EventStoreOpen() ? app::At(app::At(app::G(v::accounts), 0), 3) : V(""));
        });
        Launch run = NewRun();
        run.hook = PlayFrames(frames);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << length << ": " << r.First("gave up");
        EXPECT_EQ(r.First("notices"), "") << length;
        EXPECT_EQ(r.First("email"), email) << length;
    }
}

// A typed sign-in the server does not know: its "NO LOGIN" ends the wait with a notice, the
// screen stays, and the next sign-in is taken again.
TEST_F(SignInScreenTest, AnUnknownSignInGetsTheServersNoLoginNotice) {
    ServerAccount("ann@example.org", "Secret9");
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("ann@example.org"), Press(kKeyTab), Type("Wrong99"), Press(kKeyEnter)});
    frames.push_back(Until([] { return !Notices().empty(); }, "the server's answer"));
    frames.push_back([](Probe& p) {
        p.Put("notice", Notices());
        p.Put("waiting", app::AlarmOf(app::ob_persistent, 1));
        p.Put("in the sign-in room", V(planner_test::InSignInRoom()));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("notice"), "Login|Incorrect email and/or password\\n");
    EXPECT_LE(std::stoi(r.First("waiting")), 0);
    EXPECT_EQ(r.First("in the sign-in room"), "1");
    EXPECT_EQ(LogCount("login"), 1u);
}

// Enter with empty fields opens a notice; the next Enter only closes it, and the one after that
// opens it again. Keys typed while it was open do not reach the field afterwards.
TEST_F(SignInScreenTest, EnterOpensANoticeAndTheNextEnterClosesIt) {
    std::vector<Frame> frames;
    auto notices = [](const char* key) { return [key](Probe& p) { p.Put(key, Notices()); }; };
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(notices("after one"));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(notices("after two"));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(notices("after three"));
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string notice = std::string(kFillLogin) + "\\n";
    EXPECT_EQ(r.First("after one"), notice);
    EXPECT_EQ(r.First("after two"), "");
    EXPECT_EQ(r.First("after three"), notice);
    EXPECT_EQ(LogCount("login"), 0u);
}

// The drawn panel with three stored accounts, the pointer over the second row: the capsule's body
// in the brand colour, the hovered row lightened towards the panel colour, the form's disc in the
// panel colour inside its brand ring. The frame is kept as a PNG in the save area.
TEST_F(SignInScreenTest, ThePanelItsRowsAndAHoveredRowAreDrawn) {
    const std::string png = m_saveArea + "/signin.png";
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        V accounts = qf::NewArray();
        const char* names[] = {"Ann", "Bo the teacher", "A name far too long to fit on the panel at all, really"};
        for (int i = 0; i < 3; ++i) {
            V entry = qf::NewArray();
            const V slots[] = {V(false), V(names[i]), V(i != 1), V("a@x.org"), V("pw"), V(true)};
            for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
            qf::SetIndex(accounts, i, entry);
        }
        app::SetG(v::accounts, accounts);
        app::bi::room_goto(C(), app::RoomLogin);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {
        qf::Ctx c = C();
        const double W = app::Num(qf::BuiltinGet(c, v::room_width)), H = app::Num(qf::BuiltinGet(c, v::room_height));
        const double h = app::Num(Of(V(app::ob_login), v::h_offset)), e = app::Num(app::G(v::event_height_max));
        PushMotion(static_cast<int>(W / 2), static_cast<int>(H / 2 - h + 2 * e + 10 + e));
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([png](Probe& p) {
        qf::Ctx c = C();
        const double W = app::Num(qf::BuiltinGet(c, v::room_width)), H = app::Num(qf::BuiltinGet(c, v::room_height));
        const double h = app::Num(Of(V(app::ob_login), v::h_offset)), e = app::Num(app::G(v::event_height_max));
        const double R = 130;
        const int x = static_cast<int>(W / 2 + R - 6);
        auto top = [&](int i) { return H / 2 - h + i * (2 * e + 10); };
        const V surface = FrameSurface(c);
        p.Put("rows", Of(V(app::ob_login), app::signin::v::rows_shown));
        p.Put("row 0", PixelOf(c, surface, x, static_cast<int>(top(0) + e)));
        p.Put("row 1", PixelOf(c, surface, x, static_cast<int>(top(1) + e)));
        p.Put("gap", PixelOf(c, surface, x, static_cast<int>(top(1) - 5)));
        const double lower = std::ceil(H / 2 + h);
        p.Put("ring", PixelOf(c, surface, static_cast<int>(W / 2), static_cast<int>(lower + R - 4)));
        p.Put("disc", PixelOf(c, surface, static_cast<int>(W / 2 - R + 16), static_cast<int>(lower)));
        p.Put("primary", app::G(v::primary));
        p.Put("alpha", app::G(v::alpha_highlight));
        surfaceSave(c, surface, png.c_str());
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("rows"), "3");
    const int primary = std::stoi(r.First("primary")) & 0xFFFFFF;
    EXPECT_EQ(std::stoi(r.First("row 0")), app::signin::kBrand) << png;
    EXPECT_EQ(std::stoi(r.First("gap")), app::signin::kBrand) << png;
    EXPECT_EQ(std::stoi(r.First("ring")), app::signin::kBrand) << png;
    EXPECT_EQ(std::stoi(r.First("disc")), primary) << png;
    // The hovered row: the panel colour at twice the highlight alpha over the brand colour.
    const double a = 2 * std::stod(r.First("alpha"));
    int expected = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const double over = (primary >> shift) & 0xFF, under = (app::signin::kBrand >> shift) & 0xFF;
        expected |= static_cast<int>(std::lround(over * a + under * (1 - a))) << shift;
    }
    EXPECT_TRUE(Near(std::stoi(r.First("row 1")), expected, 2))
        << Hex(std::stoi(r.First("row 1"))) << " against " << Hex(expected) << " " << png;
}

// A teacher's stored row fills the address and asks for the password: a wrong one gives a notice,
// the right one opens the account (through the download of its files).
TEST_F(SignInScreenTest, StoredRowsOpenAStudentAndAskATeacherForThePassword) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { StoreAccounts({{"stu@x.org", true}, {"teach@x.org", false}}); });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    ClickAt(frames, [] { return StoredRowCentre(1); });
    frames.push_back([](Probe& p) {
        p.Put("address", Of(Login(v::username_id), v::text_actual));
        p.Put("password active", Of(Login(v::password_id), v::active));
        p.Put("alarm after teacher row", app::AlarmOf(app::ob_persistent, 1));
    });
    AddStrokes(frames, {Type("wrong9"), Press(kKeyEnter)});
    frames.push_back([](Probe& p) { p.Put("wrong", Notices()); });
    AddStrokes(frames, {Press(kKeyEnter), Press(kKeyA, false, true), Type("right9"), Press(kKeyEnter)});
    frames.push_back([](Probe& p) {
        p.Put("right", Notices());
        p.Put("alarm after right", V(app::AlarmOf(app::ob_persistent, 1) > V(0)));
        p.Put("entry 0", app::At(app::At(app::G(v::accounts), 0), 3));
    });
    // The student row, on a fresh visit: it opens at once, without a password.
    frames.push_back([](Probe&) {
        app::SetAlarmOf(app::ob_persistent, 1, -1);
        StoreAccounts({{"teach@x.org", false}, {"stu@x.org", true}});
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    ClickAt(frames, [] { return StoredRowCentre(1); });
    frames.push_back([](Probe& p) {
        p.Put("student alarm", V(app::AlarmOf(app::ob_persistent, 1) > V(0)));
        p.Put("student entry 0", app::At(app::At(app::G(v::accounts), 0), 3));
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("address"), "teach@x.org");
    EXPECT_EQ(r.First("password active"), "1");
    EXPECT_EQ(r.First("alarm after teacher row"), "-1");
    EXPECT_EQ(r.First("wrong"), "Login|The password is invalid\\n");
    EXPECT_EQ(r.First("right"), "");
    EXPECT_EQ(r.First("alarm after right"), "1");
    EXPECT_EQ(r.First("entry 0"), "teach@x.org");
    EXPECT_EQ(r.First("student alarm"), "1");
    EXPECT_EQ(r.First("student entry 0"), "stu@x.org");
    EXPECT_EQ(LogCount("login"), 0u);
    for (const std::string& line : Log()) EXPECT_EQ(line.find("right9"), std::string::npos) << line;
}

// A teacher's stored row clicked, then the password typed and Enter: the right password opens the
// account at the first try, also when text was typed before where no field took it (on the last
// screen, or here before the click), and with the click and keys quicker than a frame.
TEST_F(SignInScreenTest, TheRightPasswordTypedAfterAClickOnATeachersRowOpensIt) {
    for (const StrokeTiming timing : {StrokeTiming::kHeld, StrokeTiming::kTapped}) {
        SCOPED_TRACE(timing == StrokeTiming::kHeld ? "held keys" : "tapped keys");
        std::vector<Frame> frames;
        frames.push_back([](Probe&) { StoreAccounts({{"stu@x.org", true}, {"teach@x.org", false}}); });
        for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
        // Typed with no field active: the e-mail field lets go at a press beside the form.
        frames.push_back([](Probe&) { SetOf(Login(v::username_id), v::active, false); });
        AddStrokes(frames, {Type("zz")}, 1, timing);
        TapAt(frames, [] { return StoredRowCentre(1); });
        frames.push_back([](Probe& p) { p.Put("password active", Of(Login(v::password_id), v::active)); });
        AddStrokes(frames, {Type("r"), Type("i"), Type("g"), Type("h"), Type("t"), Type("9")}, 0, timing);
        frames.push_back([](Probe& p) { p.Put("typed", Of(Login(v::password_id), v::text_actual)); });
        AddStrokes(frames, {Press(kKeyEnter)}, 2, timing);
        frames.push_back([](Probe& p) {
            p.Put("notices", Notices());
            p.Put("opening", V(app::AlarmOf(app::ob_persistent, 1) > V(0)));
        });
        Launch run = NewRun();
        run.clockSeconds = 1767225600;
        run.hook = PlayFrames(frames);
        Result r = RunPlanner(run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("password active"), "1");
        EXPECT_EQ(r.First("typed"), "right9");
        EXPECT_EQ(r.First("notices"), "");
        EXPECT_EQ(r.First("opening"), "1");
    }
}

// "Register" with a valid address and password opens the registration form, whose "Create User"
// caption keeps clear of its button's edges; "Login instead" goes back, the typed texts kept.
TEST_F(SignInScreenTest, RegisterOpensTheRegistrationFormAndLoginInsteadGoesBack) {
    const std::string folder = m_saveArea;
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("new@x.org"), Press(kKeyTab), Type("abcdef")});
    auto centre = [](const qf::Var& button) {
        return [&button] {
            V id = Login(button);
            return std::pair<int, int>(static_cast<int>(app::Num(Of(id, v::x)) + app::Num(Of(id, v::w)) / 2),
                                       static_cast<int>(app::Num(Of(id, v::y)) + app::Num(Of(id, v::h)) / 2));
        };
    };
    ClickAt(frames, centre(v::new_id));
    frames.push_back([](Probe& p) {
        p.Put("mode after register", Login(v::mode));
        p.Put("first name active", Of(Login(v::first_name_id), v::active));
        PushMotion(5, 5);
    });
    frames.push_back([](Probe&) {});
    // The "Create User" and "Login instead" captions keep clear of both edges of their buttons (in
    // the buttons' font "Login instead" would lose its last letter's edge): the columns from each
    // edge to the first of its ink, in the frame.
    frames.push_back([folder](Probe& p) {
        qf::Ctx c = C();
        for (const auto& [key, field] :
             {std::pair{"create", &v::create_id}, std::pair{"instead", &v::login_instead_id}}) {
            const V id = Login(*field);
            const int x = int(app::Num(Of(id, v::x))), y = int(app::Num(Of(id, v::y)));
            const int w = int(app::Num(Of(id, v::w))), h = int(app::Num(Of(id, v::h)));
            const int fill = PixelOf(c, FrameSurface(c), x + 1, y + 1);
            int first = -1, last = -1;
            for (int dx = 0; dx < w; ++dx)
                for (int dy = 2; dy < h - 2; ++dy)
                    if (!Near(PixelOf(c, FrameSurface(c), x + dx, y + dy), fill, 40)) {
                        if (first < 0) first = dx;
                        last = dx;
                        break;
                    }
            p.Put(std::string(key) + " margins",
                  V(first < 0 ? "no caption" : std::to_string(std::min(first, w - 1 - last)).c_str()));
        }
        // The form, kept in the save area for a look (and in QF_TEST_FRAMES when it names a folder).
        surfaceSave(c, FrameSurface(c), "registration_form.png");
        const std::string saved = SaveFile(folder, "registration_form.png");
        if (const char* keep = std::getenv("QF_TEST_FRAMES"); keep && std::filesystem::exists(saved))
            std::filesystem::copy_file(saved, std::string(keep) + "/registration_form.png",
                                       std::filesystem::copy_options::overwrite_existing);
    });
    AddStrokes(frames, {Type("Nia"), Press(kKeyTab), Press(kKeyTab), Type("abcdeX"), Press(kKeyEnter)});
    frames.push_back([](Probe& p) { p.Put("mismatch", Notices()); });
    AddStrokes(frames, {Press(kKeyEnter)});
    ClickAt(frames, centre(v::login_instead_id));
    frames.push_back([](Probe& p) {
        p.Put("mode after instead", Login(v::mode));
        p.Put("address kept", Of(Login(v::username_id), v::text_actual));
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("mode after register"), "1");
    EXPECT_EQ(r.First("first name active"), "1");
    for (const char* key : {"create", "instead"}) {
        EXPECT_NE(r.First(std::string(key) + " margins"), "no caption") << key;
        EXPECT_GE(std::atoi(r.First(std::string(key) + " margins").c_str()), 5) << key;
    }
    EXPECT_EQ(r.First("mismatch"), "New account|The passwords do not match\\n");
    EXPECT_EQ(r.First("mode after instead"), "0");
    EXPECT_EQ(r.First("address kept"), "new@x.org");
    EXPECT_EQ(LogCount("new"), 0u);
}

// A name of 20,404 characters, typed and then pasted over the first, is cut to the most the name
// field holds (40 characters).
TEST_F(SignInScreenTest, ALongNameIsCutToTheNameFieldsLength) {
    const std::string name(20404, 'n');
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("new@x.org"), Press(kKeyTab), Type("abcdef")});
    ClickAt(frames, [] {
        V id = Login(v::new_id);
        return std::pair<int, int>(static_cast<int>(app::Num(Of(id, v::x)) + app::Num(Of(id, v::w)) / 2),
                                   static_cast<int>(app::Num(Of(id, v::y)) + app::Num(Of(id, v::h)) / 2));
    });
    AddStrokes(frames, {Type(name)});
    frames.push_back(
        [](Probe& p) { p.Put("typed", app::bi::string_length(C(), Of(Login(v::first_name_id), v::text_actual))); });
    frames.push_back([name](Probe&) { SDL_SetClipboardText(("p" + name).c_str()); });
    AddStrokes(frames, {Press(kKeyA, false, true), Press(kKeyV, false, true)});
    frames.push_back([](Probe& p) {
        const V text = Of(Login(v::first_name_id), v::text_actual);
        p.Put("pasted", app::Cat(app::bi::string(C(), app::bi::string_length(C(), text)), " ",
                                 app::bi::string_copy(C(), text, 1, 2)));
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("typed"), "40");
    EXPECT_EQ(r.First("pasted"), "40 pn");
}

// With the server down, a typed sign-in stops waiting when its request fails and says so, and
// the screen takes input again.
TEST_F(SignInScreenTest, AnUnreachableServerEndsTheSignInWaitWithANotice) {
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("ann@example.org"), Press(kKeyTab), Type("Secret9"), Press(kKeyEnter)}, 0);
    frames.push_back(Until([] { return !Notices().empty(); }, "the notice"));
    frames.push_back([](Probe& p) {
        p.Put("notice", Notices());
        p.Put("waiting", V(app::AlarmOf(app::ob_persistent, 1) > V(0)));
        p.Put("request", Of(V(app::ob_persistent), app::signin::v::login_request_id));
        p.Put("accounts", V(qf::Length(app::G(v::accounts))));
    });
    Launch run = NewRun();
    m_server->StopListening();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("notice"),
              "Login|The server could not be reached. Please check your connection and try again.\\n");
    EXPECT_EQ(r.First("waiting"), "0");
    EXPECT_EQ(r.First("request"), "-1");
    EXPECT_EQ(r.First("accounts"), "0");
}

// A registration to Finish without a picture: Enter held down sends one registration, the
// server's confirmation shows the account-created form, and Finish stores and opens the account.
TEST_F(SignInScreenTest, RegistrationToFinishWithoutAPicture) {
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("Nia@X.org"), Press(kKeyTab), Type("abcdef")});
    ClickAt(frames, [] {
        V id = Login(v::new_id);
        return std::pair<int, int>(static_cast<int>(app::Num(Of(id, v::x)) + 5),
                                   static_cast<int>(app::Num(Of(id, v::y)) + 5));
    });
    AddStrokes(frames, {Type("Nia"), Press(kKeyTab), Type("Lee"), Press(kKeyTab), Type("abcdef")});
    // Enter held: one press, then repeats over several frames.
    frames.push_back([](Probe&) { PushKey(kKeyEnter.code, kKeyEnter.sym, true); });
    for (int i = 0; i < 6; ++i) frames.push_back([](Probe&) { PushKey(kKeyEnter.code, kKeyEnter.sym, true, 0, true); });
    frames.push_back([](Probe&) { PushKey(kKeyEnter.code, kKeyEnter.sym, false); });
    frames.push_back(Until([] { return Login(v::mode) == V(2); }, "the account-created form"));
    frames.push_back([](Probe& p) { p.Put("notices at 2", Notices()); });
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(Until([] { return EventStoreOpen(); }, "the new account to open"));
    frames.push_back([](Probe& p) {
        V entry = app::At(app::G(v::accounts), 0);
        std::string slots;
        for (int k = 0; k < 6; ++k) slots += app::Text(app::bi::string(C(), app::At(entry, k))) + ";";
        p.Put("entry", slots);
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("notices at 2"), "");
    EXPECT_EQ(r.First("entry"), "0;Nia Lee;1;Nia@X.org;abcdef;1;");
    std::size_t registrations = 0;
    for (const std::string& line : Log()) registrations += line.rfind("new ", 0) == 0;
    EXPECT_EQ(registrations, 1u);
    EXPECT_TRUE(m_server->Storage().AccountExists("nia@x.org"));
    EXPECT_FALSE(std::filesystem::exists(SaveFile(m_saveArea, "Nia@X.org/profile.png")));
}

// A registration to Finish with a picture picked through the file dialog: a click on the picture
// opens the dialog, the picture loads, and Finish stores its 100 x 100 pixels as the account's
// profile picture.
TEST_F(SignInScreenTest, RegistrationToFinishWithAPicture) {
    const std::string picks = TempFolder("picks");
    // A 120 x 80 magenta picture: Finish keeps a 100 x 100 copy of it.
    std::vector<std::uint8_t> rgba(120 * 80 * 4, 0xFF);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i + 1] = 0;
    const std::vector<std::uint8_t> png = ImageFiles::PngRgba(120, 80, rgba);
    WriteFile(picks + "/me.png", std::string(png.begin(), png.end()));
    WriteFile(m_saveArea + "/answer.txt", picks + "/me.png\n");
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("Ona@X.org"), Press(kKeyTab), Type("abcdef")});
    ClickAt(frames, [] {
        V id = Login(v::new_id);
        return std::pair<int, int>(static_cast<int>(app::Num(Of(id, v::x)) + 5),
                                   static_cast<int>(app::Num(Of(id, v::y)) + 5));
    });
    AddStrokes(frames, {Type("Ona"), Press(kKeyTab), Type("Lee"), Press(kKeyTab), Type("abcdef"), Press(kKeyEnter)});
    frames.push_back(Until([] { return Login(v::mode) == V(2); }, "the account-created form"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    auto image = [](const char* key) { return [key](Probe& p) { p.Put(key, Login(v::image)); }; };
    frames.push_back([](Probe&) {
        const int x = static_cast<int>(app::Num(Login(v::center_x))),
                  y = static_cast<int>(app::Num(Login(v::center_y)));
        PushMotion(x, y);
        PushButton(true, x, y);
    });
    frames.push_back(image("pressed"));
    frames.push_back([](Probe&) {
        const int x = static_cast<int>(app::Num(Login(v::center_x))),
                  y = static_cast<int>(app::Num(Login(v::center_y)));
        PushButton(false, x, y);
    });
    frames.push_back(image("released"));
    frames.push_back(image("later"));
    frames.push_back(Until([] { return !app::Is(Of(Login(v::finish_id), v::disabled)); }, "the picture to load"));
    frames.push_back(image("loaded"));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back(Until([] { return EventStoreOpen(); }, "the new account to open"));
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    planner_test::store::UseDialog(run, m_saveArea);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_NE(r.First("loaded"), "-1") << r.First("pressed") << " " << r.First("released") << " " << r.First("later")
                                       << r.output;
    const std::string profile = SaveFile(m_saveArea, "Ona@X.org/profile.png");
    ASSERT_TRUE(std::filesystem::exists(profile));
    EXPECT_EQ(std::filesystem::file_size(profile), 40000u);
    std::filesystem::remove_all(picks);
}

// A double click on a student row opens that account once: the second click meets the sign-in on
// its way and does nothing, so the accounts are not exchanged back.
TEST_F(SignInScreenTest, ADoubleClickOnAStudentRowOpensThatAccountOnce) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { StoreAccounts({{"first@x.org", true}, {"second@x.org", true}}); });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    ClickAt(frames, [] { return StoredRowCentre(1); });
    ClickAt(frames, [] { return StoredRowCentre(1); });
    frames.push_back([](Probe& p) { p.Put("entry 0", app::At(app::At(app::G(v::accounts), 0), 3)); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the download to be answered"));
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("entry 0"), "second@x.org");
    std::size_t downloads = 0;
    for (const std::string& line : Log()) downloads += line == "download" || line.rfind("download ", 0) == 0;
    EXPECT_EQ(downloads, 1u);
}

// The controller's cursor, read back through window_get_cursor: the I-beam over the sign-in
// screen's e-mail field, the arrow elsewhere, the hand over a link, the sideways and four-way
// arrows while a month event's end is dragged or the event moved, the diagonal arrow at a
// resizable window's corner.
TEST_F(SignInScreenTest, TheCursorFollowsWhatIsUnderThePointer) {
    auto cursor = [](const char* name) { return [name](Probe& p) { p.Put(name, app::bi::window_get_cursor(C())); }; };
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        V field = Login(v::username_id);
        PushMotion(static_cast<int>(app::Num(Of(field, v::x)) + 20), static_cast<int>(app::Num(Of(field, v::y)) + 5));
    });
    frames.push_back([](Probe&) {});
    frames.push_back(cursor("field"));
    frames.push_back([](Probe&) { PushMotion(3, 3); });
    frames.push_back([](Probe&) {});
    frames.push_back(cursor("elsewhere"));
    frames.push_back([](Probe&) { app::SetOf(V(app::ob_persistent), v::url_link, "https://example.org"); });
    frames.push_back(cursor("link"));
    auto item = std::make_shared<V>(-4);
    frames.push_back([item](Probe&) {
        *item = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_month_calendar_event);
        app::SetOf(*item, app::signin::v::change_end, true);
    });
    frames.push_back(cursor("end dragged"));
    frames.push_back([item](Probe&) {
        app::SetOf(*item, app::signin::v::change_end, false);
        app::SetOf(*item, app::signin::v::change_middle, true);
    });
    frames.push_back(cursor("moved"));
    frames.push_back([item](Probe&) {
        app::bi::instance_destroy(C(), *item);
        V window = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window);
        const std::pair<const qf::Var*, int> fields[] = {{&v::x, 100}, {&v::y, 100}, {&v::w, 200}, {&v::h, 150}};
        for (const auto& [field, value] : fields) app::SetOf(window, *field, value);
        app::SetOf(window, app::signin::v::resizable, true);
        PushMotion(298, 248);
    });
    frames.push_back([](Probe&) {});
    frames.push_back(cursor("corner"));
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("field"), "-4");
    EXPECT_EQ(r.First("elsewhere"), "0");
    EXPECT_EQ(r.First("link"), "-21");
    EXPECT_EQ(r.First("end dragged"), "-9");
    EXPECT_EQ(r.First("moved"), "-22");
    EXPECT_EQ(r.First("corner"), "-8");
}

// No stored accounts: both discs share the room's centre, so only the brand ring and the form's
// disc show, and nothing is drawn where rows would be.
TEST_F(SignInScreenTest, WithNoStoredAccountsTheDiscsAreConcentric) {
    std::vector<Frame> frames;
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        qf::Ctx c = C();
        const double W = app::Num(qf::BuiltinGet(c, v::room_width)), H = app::Num(qf::BuiltinGet(c, v::room_height));
        const V surface = FrameSurface(c);
        p.Put("offset", Of(V(app::ob_login), v::h_offset));
        p.Put("ring top", PixelOf(c, surface, static_cast<int>(W / 2), static_cast<int>(H / 2 - 130 + 4)));
        p.Put("ring left", PixelOf(c, surface, static_cast<int>(W / 2 - 130 + 4), static_cast<int>(H / 2)));
        p.Put("disc", PixelOf(c, surface, static_cast<int>(W / 2 - 130 + 16), static_cast<int>(H / 2)));
        p.Put("outside", PixelOf(c, surface, static_cast<int>(W / 2 - 130 - 4), static_cast<int>(H / 2 - 60)));
        p.Put("primary", app::G(v::primary));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const int primary = std::stoi(r.First("primary")) & 0xFFFFFF;
    EXPECT_EQ(r.First("offset"), "0");
    EXPECT_EQ(std::stoi(r.First("ring top")), app::signin::kBrand);
    EXPECT_EQ(std::stoi(r.First("ring left")), app::signin::kBrand);
    EXPECT_EQ(std::stoi(r.First("disc")), primary);
    EXPECT_NE(std::stoi(r.First("outside")), app::signin::kBrand);
}

// "Forgot password" with a typed address: the notice says to look for the e-mail, the server is
// asked once with the address in lower case, and it queues the reminder; Enter closes the notice.
TEST_F(SignInScreenTest, ForgotPasswordAsksTheServerOnceAndSaysSo) {
    ServerAccount("ann@example.org", "Secret9");
    std::vector<Frame> frames;
    AddStrokes(frames, {Type("Ann@Example.org")});
    ClickAt(frames, [] {
        V id = Login(v::forgot_id);
        return std::pair<int, int>(static_cast<int>(app::Num(Of(id, v::x)) + app::Num(Of(id, v::w)) / 2),
                                   static_cast<int>(app::Num(Of(id, v::y)) + app::Num(Of(id, v::h)) / 2));
    });
    frames.push_back([](Probe& p) { p.Put("notice", Notices()); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the server's answer"));
    AddStrokes(frames, {Press(kKeyEnter)});
    frames.push_back([](Probe& p) {
        p.Put("after enter", Notices());
        p.Put("mode", Login(v::mode));
    });
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("notice"), "Forgot email|Please check your email. If your teacher did not use an email for your "
                                 "account it will be sent to them instead.\\n");
    EXPECT_EQ(r.First("after enter"), "");
    EXPECT_EQ(r.First("mode"), "0");
    EXPECT_EQ(LogCount("forgot_password ann@example.org"), 1u);
    EXPECT_EQ(m_server->Storage().OutboxCount("forgot_password"), 1u);
    std::size_t asked = 0;
    for (const std::string& request : Requests())
        asked += request.find("action=forgot_password&email=ann@example.org" + Key()) != std::string::npos;
    EXPECT_EQ(asked, 1u);
}

// A stored student row on a machine without a network: the account opens from its own files and
// nothing is asked of the server from the click on.
TEST_F(SignInScreenTest, OfflineAStoredStudentRowOpensFromItsOwnFiles) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { StoreAccounts({{"stu@x.org", true}}); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the room's refresh downloads"));
    frames.push_back([](Probe&) { Cue("click"); });
    ClickAt(frames, [] { return StoredRowCentre(0); });
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open"));
    frames.push_back([](Probe& p) {
        p.Put("entry 0", app::At(app::At(app::G(v::accounts), 0), 3));
        p.Put("request", Of(V(app::ob_persistent), app::signin::v::login_request_id));
        p.Put("notices", Notices());
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    // No interface but the loopback: the planner counts the machine as offline.
    run.inChild = [] { Network_SetInterfaceSource([] { return std::vector<NetInterface>{}; }); };
    std::size_t logAtClick = 0, requestsAtClick = 0;
    run.cues["click"] = [&] {
        logAtClick = Log().size();
        requestsAtClick = Requests().size();
    };
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("entry 0"), "stu@x.org");
    EXPECT_EQ(r.First("request"), "-1");
    EXPECT_EQ(r.First("notices"), "");
    const std::vector<std::string> log = Log();
    for (std::size_t i = logAtClick; i < log.size(); ++i) ADD_FAILURE() << "asked after the click: " << log[i];
    EXPECT_EQ(Requests().size(), requestsAtClick);
}

// With the server down, a stored student row still opens: its download fails at once, and the
// account that was waited for opens from its local files, with no notice.
TEST_F(SignInScreenTest, AStoredRowOpensFromItsFilesWhenTheServerIsDown) {
    std::vector<Frame> frames;
    frames.push_back([](Probe&) { StoreAccounts({{"stu@x.org", true}}); });
    frames.push_back(Until([] { return RepliesHandled(); }, "the room's refresh downloads"));
    frames.push_back([](Probe&) { Cue("server down"); });
    ClickAt(frames, [] { return StoredRowCentre(0); });
    // Without its end on the failed request the wait would last 30,000 frames, past this ceiling.
    frames.push_back(Until([] { return EventStoreOpen(); }, "the account to open"));
    frames.push_back([](Probe& p) {
        p.Put("entry 0", app::At(app::At(app::G(v::accounts), 0), 3));
        p.Put("request", Of(V(app::ob_persistent), app::signin::v::login_request_id));
        p.Put("notices", Notices());
    });
    Launch run = NewRun();
    run.clockSeconds = 1767225600;
    run.cues["server down"] = [this] { m_server->StopListening(); };
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("entry 0"), "stu@x.org");
    EXPECT_EQ(r.First("request"), "-1");
    EXPECT_EQ(r.First("notices"), "");
    EXPECT_EQ(LogCount("download"), 0u);
}

// Every built-in the planner's code names resolves at start-up, and none of them is one of the
// fixed-result stand-ins of other platforms (the families that give -1 or 0 and do nothing).
TEST_F(SignInScreenTest, EveryBuiltInThePlannerCallsIsResolvedAndReal) {
    Result r = InSignInRoom([](Probe& p) {
        p.Put("resolved", V(qf::CheckResolved()));
        auto body = [](int id) {
            const char* name = nullptr;
            BuiltinFunction function = nullptr;
            int argc = 0;
            Function_GetEntry(id, &name, &function, &argc);
            return function;
        };
        std::vector<BuiltinFunction> stubs;
        for (const char* family : {"ps4_share_screenshot_enable", "push_local_notification", "win8_livetile_tile_clear",
                                   "uwp_livetile_tile_clear"}) {
            int id = -1;
            if (Function_FindIdByName(family, &id) && body(id)) stubs.push_back(body(id));
        }
        p.Put("stub families", V(static_cast<int>(stubs.size())));
        int named = 0;
        for (CompiledRecord* record : qf::FunctionRecords()) {
            if (!record || record->id < 0) continue;
            ++named;
            const BuiltinFunction function = body(record->id);
            if (function && std::find(stubs.begin(), stubs.end(), function) != stubs.end())
                p.Put("stub", std::string(record->name));
        }
        p.Put("named", V(named));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("resolved"), "1");
    EXPECT_EQ(r.First("stub families"), "4");
    EXPECT_GT(std::stoi(r.First("named")), 300);
    auto [from, to] = r.probe.equal_range("stub");
    for (auto it = from; it != to; ++it) ADD_FAILURE() << "a stand-in built-in: " << it->second;
}

} // namespace sign_in_screen_tests

// The planner starts from its data file: the boot room makes the globals, the controller and the
// gesture object, Game Start runs once (the update check goes out), and the sign-in room follows.
#include "PlannerFixture.h"

#include "app/server/Settings.h"

using namespace planner_test;
using app::At;
using app::G;
namespace v = app::v;

namespace {
// Runs until the sign-in room has shown and the start's requests are answered, and lets `probe`
// look once there.
Launch UntilSignIn(Launch run, std::function<void(Probe&)> probe) {
    run.hook = OnceInSignInRoom(std::move(probe));
    return run;
}
} // namespace

TEST_F(PlannerTest, StartReachesTheSignInRoomWithOneControllerAndRunsGameStartOnce) {
    Launch run = UntilSignIn(NewRun(), [](Probe& p) {
        qf::Ctx c = Controller();
        p.Put("logins", app::bi::instance_number(c, app::ob_login));
        p.Put("controllers", app::bi::instance_number(c, app::ob_persistent));
        p.Put("globals objects", app::bi::instance_number(c, app::ob_globals));
        p.Put("gestures", app::bi::instance_number(c, app::ob_gestures));
        p.Put("calendars", app::bi::instance_number(c, app::ob_calendar));
        p.Put("alarm 2", app::Alarm(c, 2));
    });
    Result r = RunPlanner(run);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("logins"), "1");
    EXPECT_EQ(r.First("controllers"), "1");
    EXPECT_EQ(r.First("globals objects"), "0"); // it destroys itself
    EXPECT_EQ(r.First("gestures"), "1");
    EXPECT_EQ(r.First("calendars"), "2"); // the two built-in calendars
    EXPECT_EQ(LogCount("update_check"), 1u);
    EXPECT_EQ(r.output.find("is missing"), std::string::npos);
}

TEST_F(PlannerTest, GlobalsHaveTheirFirstValues) {
    Launch run = UntilSignIn(NewRun(), [](Probe& p) {
        qf::Ctx c = Controller();
        V ranges = G(v::grade_ranges);
        p.Put("ranges", V(qf::Length(ranges)));
        p.Put("range 0", app::Cat(app::bi::string(c, At(At(ranges, 0), 0)), "-",
                                  app::bi::string(c, At(At(ranges, 0), 1)), At(At(ranges, 0), 2)));
        p.Put("range 11", app::Cat(app::bi::string(c, At(At(ranges, 11), 0)), "-",
                                   app::bi::string(c, At(At(ranges, 11), 1)), At(At(ranges, 11), 2)));
        p.Put("u60 kind", V(G(v::u60_ones).kind() == VALUE_INT64));
        p.Put("u60", app::bi::string(c, G(v::u60_ones)));
        p.Put("font_main", G(v::font_main));
        p.Put("font_button_bold", G(v::font_button_bold));
        V today = G(v::today);
        p.Put("today whole", V(today.real() == static_cast<double>(static_cast<long long>(today.real()))));
        p.Put("sync_first_time", G(v::sync_first_time));
        V off = G(v::weekday_off_default);
        std::string offText;
        for (int i = 0; i < 7; ++i) offText += At(off, i).truthy() ? "1" : "0";
        p.Put("weekday_off_default", offText);
        p.Put("slash", G(v::slash));
        p.Put("epsilon set", V(V(1.0) == V(1.00005)));
        // A changed permission leaves the defaults alone.
        V permissions = G(v::permissions);
        qf::SetIndex(permissions, 3, true);
        p.Put("default 3", At(G(v::permissions_default), 3));
        p.Put("permissions", V(qf::Length(permissions)));
        p.Put("month 11", At(G(v::month), 11));
        p.Put("weekday_letter 4", At(G(v::weekday_letter), 4));
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::vector<std::pair<const char*, const char*>> expected = {
        {"ranges", "12"},
        {"range 0", "90-100A+"},
        {"range 11", "0-49F"},
        {"u60 kind", "1"},
        {"u60", "1152921504606846975"},
        {"font_main", "6"},
        {"font_button_bold", "11"},
        {"today whole", "1"},
        {"sync_first_time", "true"},
        {"weekday_off_default", "1000001"},
        {"slash", "\\"},
        {"epsilon set", "1"},
        {"default 3", "0"},
        {"permissions", "10"},
        {"month 11", "December"},
        {"weekday_letter 4", "T"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(r.First(key), value) << key;
}

TEST(PlannerSettings, AddressesAndKeys) {
    struct Case {
        const char* address;
        bool accepted;
    };
    for (const Case& c : std::vector<Case>{{"https://planner.example", true},
                                           {"https://planner.example:8443", true},
                                           {"http://127.0.0.1:47800", true},
                                           {"http://localhost", true},
                                           {"http://[::1]:80", true},
                                           {"http://planner.example", false},
                                           {"http://127.0.0.1.example", false},
                                           {"https://planner.example/", false},
                                           {"ftp://127.0.0.1", false},
                                           {"https://", false},
                                           {"https://a b", false},
                                           {"", false},
                                           // The host is the one connected to, never a name before it.
                                           {"http://127.0.0.1:x@evil.example:47800", false},
                                           {"http://localhost@evil.example", false},
                                           {"http://[::1]@evil.example", false},
                                           {"https://user:pass@planner.example", false},
                                           {"http://evil.example#@127.0.0.1", false},
                                           {"http://evil.example?127.0.0.1", false},
                                           {"http://evil.example/127.0.0.1", false},
                                           {"http://127.0.0.1\\@evil.example", false},
                                           {"http://127.0.0.1%2f@evil.example", false},
                                           {"http://[::1].evil.example", false},
                                           {"http://[::1]evil.example", false},
                                           {"http://[::ffff:127.0.0.1]", false},
                                           {"http://127.0.0.1:47800:80", false},
                                           {"http://127.0.0.1:", false},
                                           {"http://127.0.0.1:0", false},
                                           {"http://127.0.0.1:65536", false},
                                           {"http://127.0.0.1:80x", false},
                                           {"http://128.0.0.1", false},
                                           {"http://127.0.0.256", false},
                                           {"http://127.0.0", false},
                                           {"http://127.0.0.1.", false},
                                           {"http://localhost.evil.example", false},
                                           {"http://:47800", false},
                                           {"https://:8443", false},
                                           // Loopback is all of 127.0.0.0/8, and a path may follow.
                                           {"http://127.1.2.3:47800", true},
                                           {"http://LocalHost:8080", true},
                                           {"http://127.0.0.1:47800/php/update/file.zip", true},
                                           {"https://planner.example/files/setup.zip", true}})
        EXPECT_EQ(app::Settings_AddressAccepted(c.address), c.accepted) << c.address;
    EXPECT_TRUE(app::Settings_KeyAccepted(app::Settings_DefaultAccessKey(), 54));
    EXPECT_FALSE(app::Settings_KeyAccepted(std::string(53, 'k'), 54));
    const std::string withBreak = std::string(53, 'k').append(1, '\n');
    EXPECT_FALSE(app::Settings_KeyAccepted(withBreak, 54));
    const std::string scrambler = app::Settings_DefaultScramblerKey();
    ASSERT_TRUE(app::Settings_KeyAccepted(scrambler, 991));
    EXPECT_EQ(scrambler[0], static_cast<char>(32 + 11));
    EXPECT_EQ(scrambler[990], static_cast<char>(32 + (7 * 990 + 11) % 95));
}

TEST_F(PlannerTest, RefusedSettingsKeepTheDefaultsAndAreNotLogged) {
    Launch run = UntilSignIn(NewRun(), [](Probe& p) {
        p.Put("server", app::Settings_Get().server);
        p.Put("key default", V(app::Settings_Get().accessKey == app::Settings_DefaultAccessKey()));
    });
    run.env["TIDEWELL_SERVER"] = "http://planner.example";
    run.env["TIDEWELL_ACCESS_KEY"] = "secret-but-too-short";
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("server"), "http://127.0.0.1:47800");
    EXPECT_EQ(r.First("key default"), "1");
    EXPECT_NE(r.output.find("Setting TIDEWELL_SERVER was refused"), std::string::npos);
    EXPECT_EQ(r.output.find("planner.example"), std::string::npos);
    EXPECT_EQ(r.output.find("secret-but-too-short"), std::string::npos);
}

// The planner starts from its data file: the boot room makes the globals, the controller and the
// gesture object, Game Start runs once (the update check goes out), and the sign-in room follows.
#include "PlannerFixture.h"

#include "app/server/Settings.h"
#include "Host/Net/HttpClient.h"

#include <httplib.h>

#include <memory>
#include <thread>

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

namespace {
// Records which of the listeners a request reached.
class WhereSink final : public Host::HttpSink {
public:
    void OnStatus(int) override {}
    void OnHeaderLine(const char*, std::size_t) override {}
    bool OnHeadersDone(long long) override { return true; }
    bool OnBody(const void* bytes, std::size_t n) override {
        body.append(static_cast<const char*>(bytes), n);
        return true;
    }
    std::string body;
};
} // namespace

// One reading of an address decides whether it is a loopback server's, and the planner connects to
// what that reading decided: each form of a loopback host either is refused or is connected to
// the listener it names, by number, with no name looked up.
TEST(PlannerSettings, ALoopbackAddressIsConnectedWhereItWasRead) {
    // A listener on 127.0.0.1, one on 127.0.0.8 and, where the machine has it, one on ::1: each
    // answers with its own address.
    struct Listener {
        std::string address;
        httplib::Server server;
        std::thread thread;
        int port = -1;
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    for (const char* address : {"127.0.0.1", "127.0.0.8", "::1"}) {
        auto l = std::make_unique<Listener>();
        l->address = address;
        l->server.Get("/where", [address](const httplib::Request&, httplib::Response& r) {
            r.set_content(address, "text/plain");
        });
        l->port = l->server.bind_to_any_port(address);
        if (l->port <= 0) continue;
        Listener* raw = l.get();
        l->thread = std::thread([raw] { raw->server.listen_after_bind(); });
        listeners.push_back(std::move(l));
    }
    ASSERT_GE(listeners.size(), 2u) << "no loopback listeners";
    const auto portOf = [&](const std::string& address) {
        for (const auto& l : listeners)
            if (l->address == address) return l->port;
        return -1;
    };
    struct Case {
        const char* host;    // as written in the setting
        const char* reached; // the listener connected to, or "" when refused
    };
    for (const Case& c : std::vector<Case>{
             {"127.0.0.1", "127.0.0.1"},
             {"127.0.0.8", "127.0.0.8"},
             {"localhost", "127.0.0.1"},
             {"LOCALHOST", "127.0.0.1"},
             {"[::1]", "::1"},
             // Leading zeros: octal to the transfer library ("010" is 8), or no number at all ("08"),
             // which makes the host a name for the network's resolver.
             {"127.0.0.08", ""},
             {"127.0.0.010", ""},
             {"127.0.0.01", ""},
             {"0177.0.0.1", ""},
             {"127.000.000.001", ""},
             // Hexadecimal, short and single-number forms.
             {"0x7f.0.0.1", ""},
             {"0x7f000001", ""},
             {"2130706433", ""},
             {"127.1", ""},
             {"127.0.8", ""},
             // A trailing dot, and names that merely look loopback.
             {"127.0.0.1.", ""},
             {"localhost.", ""},
             {"localhost.localdomain", ""},
             {"127.0.0.1.nip.io", ""},
             // Other IPv6 forms of loopback, a mapped address and a zone.
             {"[0:0:0:0:0:0:0:1]", ""},
             {"[::0:1]", ""},
             {"[::ffff:127.0.0.1]", ""},
             {"[::1%25lo]", ""},
         }) {
        const std::string reached = c.reached;
        const int port = reached.empty() ? portOf("127.0.0.1") : portOf(reached);
        const std::string address = std::string("http://") + c.host + ":" + std::to_string(port);
        const std::string connect = app::Settings_ConnectAddress(address);
        EXPECT_EQ(app::Settings_AddressAccepted(address), !reached.empty()) << address;
        if (reached.empty()) {
            EXPECT_EQ(connect, "") << address;
            continue;
        }
        const std::string numeric = reached == "::1" ? "[::1]" : reached;
        EXPECT_EQ(connect, "http://" + numeric + ":" + std::to_string(port)) << address;
        if (port < 0) continue; // no such listener on this machine
        Host::HttpTransfer t;
        t.url = connect + "/where";
        t.connectTimeoutMs = 10000;
        WhereSink sink;
        const Host::HttpOutcome outcome = Host::HttpPerform(t, sink);
        EXPECT_TRUE(outcome.completed) << address << ": " << outcome.step << " " << outcome.message;
        EXPECT_EQ(sink.body, reached) << address;
    }
    // A path stays as it was written; an https address is taken as it is.
    EXPECT_EQ(app::Settings_ConnectAddress("http://localhost:8080/files/a.zip"), "http://127.0.0.1:8080/files/a.zip");
    EXPECT_EQ(app::Settings_ConnectAddress("http://localhost"), "http://127.0.0.1");
    EXPECT_EQ(app::Settings_ConnectAddress("https://127.0.0.08"), "https://127.0.0.08");
    for (auto& l : listeners) {
        l->server.stop();
        l->thread.join();
    }
}

TEST_F(PlannerTest, RefusedSettingsKeepTheDefaultsAndAreNotLogged) {
    Launch run = UntilSignIn(NewRun(), [](Probe& p) {
        p.Put("server", app::Settings_Get().server);
        p.Put("calendars", app::Settings_Get().calendarService);
        p.Put("public", app::Settings_Get().publicSite);
        p.Put("key default", V(app::Settings_Get().accessKey == app::Settings_DefaultAccessKey()));
    });
    run.env["TIDEWELL_SERVER"] = "http://planner.example";
    run.env["TIDEWELL_ACCESS_KEY"] = "secret-but-too-short";
    // A loopback name is kept as the number it is read as; a leading zero is refused.
    run.env["TIDEWELL_CALENDAR_SERVICE"] = "http://LocalHost:47801";
    run.env["TIDEWELL_PUBLIC_SITE"] = "http://127.0.0.08:47800";
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("server"), "http://127.0.0.1:47800");
    EXPECT_EQ(r.First("calendars"), "http://127.0.0.1:47801");
    EXPECT_EQ(r.First("public"), "http://127.0.0.1:47800");
    EXPECT_NE(r.output.find("Setting TIDEWELL_PUBLIC_SITE was refused"), std::string::npos);
    EXPECT_EQ(r.First("key default"), "1");
    EXPECT_NE(r.output.find("Setting TIDEWELL_SERVER was refused"), std::string::npos);
    EXPECT_EQ(r.output.find("planner.example"), std::string::npos);
    EXPECT_EQ(r.output.find("secret-but-too-short"), std::string::npos);
}

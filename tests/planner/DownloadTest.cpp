// The download phase after a sign-in: every listed file is staged, compared by its stamp with the
// local copy and taken only when it is newer (or there is none); newer local copies are listed as
// outdated on the server; files that do not read as their kind are given up.
#include "PlannerFixture.h"
#include "Scenario.h"

#include "app/server/Protocol.h"
#include "app/server/Settings.h"

#include <filesystem>

using namespace planner_test;
using app::At;
using app::G;
namespace v = app::v;

namespace {
const std::string kKey = app::Settings_DefaultAccessKey();
std::string Course(const std::string& stamp, const std::string& what) {
    return "{\"sync_time\":[" + stamp + "],\"content\":{},\"what\":\"" + what + "\"}";
}
} // namespace

class DownloadTest : public PlannerTest {
protected:
    void Upload(const std::string& name, const std::string& text) {
        const std::string body = "action=upload&url=ann@example.org(Secret9)/" + name + "&text=" + text +
                                 "&sync_id=1&override=true&key=" + kKey;
        ASSERT_EQ(m_server->Post("/php/sync.php", body).body, "UPLOADED:" + name) << name;
    }
    void SetUp() override {
        PlannerTest::SetUp();
        ASSERT_EQ(
            m_server->Post("/php/login.php", "action=new&argument0=ann@example.org&argument1=Secret9&key=" + kKey).body,
            "USER CREATED");
    }
    Result SignIn() {
        Launch run = NewRun();
        run.hook =
            // The upload pump stays off: the account's room start queues its outdated files, and
            // the queue is read below.
            Play({{[] {
                       app::SetAlarm(Controller(), 2, -1);
                       KeepDownloadedCopies();
                       TypeAndSignIn("Ann@Example.org", "Secret9");
                   },
                   [] { return EventStoreOpen(); },
                   [](Probe& p) {
                       qf::Ctx c = Controller();
                       p.Put("opened", V(app::Exists(c, app::ob_persistent_events)));
                       V outdated = G(v::files_outdated_on_server);
                       for (int i = 0; i < app::bi::ds_list_size(c, outdated).i32(); ++i)
                           p.Put("outdated", app::bi::ds_list_find_value(c, outdated, i));
                       // Those of the account in use go to the upload queue when its room starts.
                       V queue = app::M(c, v::upload_array);
                       for (int i = 0; i < qf::Length(queue); ++i) {
                           std::string path = app::Text(app::At(queue, i));
                           const std::size_t open = path.find('('), close = path.find(")/");
                           if (open == std::string::npos || close == std::string::npos) continue;
                           p.Put("outdated", path.substr(0, open) + "\\" + path.substr(close + 2));
                       }
                       p.Put("pending", app::bi::ds_list_size(c, app::M(c, v::list_of_downloads)));
                       // The copies as the download left them: the end of the run saves the
                       // loaded records.
                       const std::string folder = SaveFile(std::getenv("XDG_DATA_HOME"), "Ann@Example.org");
                       if (std::filesystem::exists(folder))
                           for (const auto& entry : std::filesystem::directory_iterator(folder))
                               p.Put("local " + entry.path().filename().string(), ReadFile(entry.path().string()));
                   },
                   kCeilingSteps, "the event store to open"}});
        return RunPlanner(run);
    }
    void PutLocal(const std::string& name, const std::string& text) {
        WriteFile(SaveFile(m_saveArea, "Ann@Example.org/" + name), text);
    }
};

TEST_F(DownloadTest, NewerOlderMissingAndDamagedCopies) {
    struct Case {
        std::string name, server, local; // local "" : no local copy
        std::string after;               // the local copy after the download, "" for none
        bool outdated;
    };
    const std::vector<Case> cases = {
        // The local copy is newer: it stays, and is listed for upload.
        {"newer.course", Course("202400000001", "server"), Course("202500000001", "local"),
         Course("202500000001", "local"), true},
        // Early in a year is newer than late in the year before (202510000 against 202431000000).
        {"older.course", Course("202510000", "server"), Course("202431000000", "local"), Course("202510000", "server"),
         false},
        {"missing.course", Course("202510000", "server"), "", Course("202510000", "server"), false},
        {"same.course", Course("202510000", "server"), Course("202510000", "local"), Course("202510000", "local"),
         false},
        // Not a data file of its kind: given up, nothing made.
        {"damaged.course", "<html>proxy</html>", "", "", false},
        {"nostamp.course", "{\"content\":{}}", "", "", false},
        {"feed.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", "BEGIN:VCALENDAR\nX-OLD\nEND:VCALENDAR\n",
         "BEGIN:VCALENDAR\nEND:VCALENDAR\n", false},
        {"badfeed.ics", "not a calendar", "", "", false},
    };
    for (const Case& c : cases) {
        Upload(c.name, c.server);
        if (!c.local.empty()) PutLocal(c.name, c.local);
    }
    Result r = SignIn();
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("opened"), "1") << r.output;
    EXPECT_EQ(r.First("pending"), "0");
    std::vector<std::string> outdated;
    for (auto [it, end] = r.probe.equal_range("outdated"); it != end; ++it) outdated.push_back(it->second);
    for (const Case& c : cases) {
        const std::string local = r.Count("local " + c.name) ? r.First("local " + c.name) : "";
        std::string after; // as the probe writes it, line ends escaped
        for (char ch : c.after) after += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        EXPECT_EQ(local, after) << c.name;
        const bool listed = std::find(outdated.begin(), outdated.end(), "Ann@Example.org\\" + c.name) != outdated.end();
        EXPECT_EQ(listed, c.outdated) << c.name;
    }
    // The fetch addresses hold the identity; no log line shows it.
    EXPECT_EQ(r.output.find("Secret9"), std::string::npos);
    for (const std::string& line : Log()) EXPECT_EQ(line.find("Secret9"), std::string::npos) << line;
    // Nothing stays staged.
    std::size_t staged = 0;
    const std::string downloads = SaveFile(m_saveArea, "downloads");
    if (std::filesystem::exists(downloads))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(downloads))
            if (entry.is_regular_file()) ++staged;
    EXPECT_EQ(staged, 0u);
}

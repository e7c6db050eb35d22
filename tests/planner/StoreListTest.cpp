// The list of files on disk, written only when its bytes change, its check against the disk, the version backup of
// every recorded file, the scrambler with text beyond ASCII and the sync stamp at the turn of the year.
#include "Scenario.h"
#include "StoreScene.h"

#include "Files/IO/Zip_Archive.h"

#include <filesystem>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

using namespace planner_test;
using namespace planner_test::store;

TEST_F(StoreTest, TheListFileHoldsEachPathWithALineFeedAndListsItselfOnAFreshSaveArea) {
    const std::string area = m_saveArea;
    Result r = InSignInRoom(
        [area](Probe& p) {
            const std::string list = SaveFile(area, "list_of_files.txt");
            p.Put("fresh", V(ReadFile(list) == "list_of_files.txt\n"));
            qf::Ctx c = C();
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\x.course");
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\y.info");
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "alpha\\x.course");
            p.Put("two", V(ReadFile(list) == "list_of_files.txt\nalpha\\x.course\nalpha\\y.info\n"));
            qf::CallScript(c, &qfl_Script_sc_remove_from_list_of_files, "alpha\\x.course");
            p.Put("one", V(ReadFile(list) == "list_of_files.txt\nalpha\\y.info\n"));
            // The check against the disk: a recorded file that is not there, and the sorted record.
            p.Put("mistake", qf::CallScript(c, &qfl_Script_sc_list_of_files_mistake));
            V record = G(v::list_of_files);
            p.Put("sorted", app::Cat(At(record, 0), "|", At(record, 1)));
        },
        Berlin());
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("fresh"), "1");
    EXPECT_EQ(r.First("two"), "1");
    EXPECT_EQ(r.First("one"), "1");
    EXPECT_EQ(r.First("mistake"), "1");
    EXPECT_EQ(r.First("sorted"), "alpha\\y.info|list_of_files.txt");
    // A list file written with CR LF reads as the same paths.
    WriteFile(SaveFile(area, "list_of_files.txt"), "list_of_files.txt\r\nalpha\\y.info\r\n");
    Result again = InSignInRoom(
        [](Probe& p) {
            V record = G(v::list_of_files);
            p.Put("record", V((std::to_string(qf::Length(record)) + "|" + app::Text(At(record, 0)) + "|" +
                               app::Text(At(record, 1)))
                                  .c_str()));
        },
        Berlin());
    EXPECT_EQ(again.First("record"), "2|list_of_files.txt|alpha\\y.info");
}

namespace {
// How many times the list file was written in the watched folder since the last call: every
// replacing write makes a temporary file of its own name beside it (equal events that wait unread
// are merged into one, so the renames could not be counted).
int ListFileWritesSince(int watch) {
    int count = 0;
    alignas(inotify_event) char bytes[4096];
    for (ssize_t n; (n = read(watch, bytes, sizeof bytes)) > 0;)
        for (const char* at = bytes; at < bytes + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            if (e->len && std::string(e->name).rfind(".list_of_files.txt.", 0) == 0) ++count;
            at += sizeof(inotify_event) + e->len;
        }
    return count;
}
} // namespace

TEST_F(StoreTest, TheListFileIsWrittenOnceOnAFreshSaveAreaAndThenOnlyWhenItsBytesChange) {
    const std::string area = m_saveArea, folder = SaveFile(m_saveArea, "");
    std::filesystem::create_directories(folder);
    // The planner runs in a child of this process, which inherits the watch.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
    Result r = InSignInRoom(
        [area, watch](Probe& p) {
            // The writes of the start, then of each step.
            std::string writes = std::to_string(ListFileWritesSince(watch));
            qf::Ctx c = C();
            auto step = [&](void (*call)(qf::Ctx&)) {
                call(c);
                writes += " " + std::to_string(ListFileWritesSince(watch));
            };
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "list_of_files.txt"); });
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_remove_from_list_of_files, "never.txt"); });
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "b.txt"); });
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "a.txt"); });
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "b.txt"); });
            // The check sorts the record and leaves the file; recording a known path then writes
            // the new order.
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_list_of_files_mistake); });
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "b.txt"); });
            const std::string list = SaveFile(area, "list_of_files.txt"), sorted = "a.txt\nb.txt\nlist_of_files.txt\n";
            p.Put("sorted", V(ReadFile(list) == sorted));
            // A list file changed by someone else is written again, though the record is the same.
            WriteFile(list, "a.txt\r\nb.txt\r\nlist_of_files.txt\r\n");
            ListFileWritesSince(watch);
            step([](qf::Ctx& c) { qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "a.txt"); });
            p.Put("mended", V(ReadFile(list) == sorted));
            p.Put("writes", V(writes.c_str()));
        },
        Berlin());
    close(watch);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Made once; a known path, a path never recorded: nothing; two new paths; a known one; the
    // sort; the known path in the new order; the known path over the changed file.
    EXPECT_EQ(r.First("writes"), "1 0 0 1 1 0 0 1 1");
    EXPECT_EQ(r.First("sorted"), "1");
    EXPECT_EQ(r.First("mended"), "1");
}

namespace {
// Whether the list file was opened in the watched folder since the last call.
bool ListFileOpenedSince(int watch) {
    bool opened = false;
    alignas(inotify_event) char bytes[4096];
    for (ssize_t n; (n = read(watch, bytes, sizeof bytes)) > 0;)
        for (const char* at = bytes; at < bytes + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            if (e->len && std::string(e->name) == "list_of_files.txt") opened = true;
            at += sizeof(inotify_event) + e->len;
        }
    return opened;
}
} // namespace

// A save that rewrites many files records each of them: once the list file's bytes are known,
// recording paths already listed opens no file, and a path new to the list still reaches the disk.
TEST_F(StoreTest, RecordingPathsAlreadyListedOpensTheListFileNoMore) {
    const std::string area = m_saveArea, folder = SaveFile(m_saveArea, "");
    std::filesystem::create_directories(folder);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, folder.c_str(), IN_OPEN), 0);
    Result r = InSignInRoom(
        [area, watch](Probe& p) {
            qf::Ctx c = C();
            for (const char* path : {"a.course", "b.course"})
                qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, path);
            // The first recording after a write may read the file back once.
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "a.course");
            ListFileOpenedSince(watch);
            int opened = 0;
            for (int k = 0; k < 20; ++k) {
                qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, k % 2 ? "a.course" : "b.course");
                opened += ListFileOpenedSince(watch);
            }
            qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, "c.course");
            p.Put("opened", V(opened));
            p.Put("listed", V(ReadFile(SaveFile(area, "list_of_files.txt")) ==
                              "list_of_files.txt\na.course\nb.course\nc.course\n"));
        },
        Berlin());
    close(watch);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("opened"), "0");
    EXPECT_EQ(r.First("listed"), "1");
}

TEST_F(StoreTest, ANewVersionBacksUpEveryRecordedFileIntoTheNextFreeArchiveAndStoresItsVersion) {
    const std::string area = m_saveArea;
    WriteFile(SaveFile(area, "state.info"), R"({"version":[202600],"sync_id":["77"]})");
    WriteFile(SaveFile(area, "ann@x.org/a.info"), "{}");
    WriteFile(SaveFile(area, "backup_of_everything_0.zip"), "old");
    WriteFile(SaveFile(area, "list_of_files.txt"),
              "list_of_files.txt\nstate.info\nann@x.org\\a.info\nann@x.org\\gone.info\nbackup_of_everything_0.zip\n");
    Launch run = Berlin();
    run.hook = [area](int, Probe& p) {
        qf::Ctx c = Controller();
        if (!c.self) return false;
        p.Put("sync_id", G(v::sync_id));
        p.Put("state", V(ReadFile(SaveFile(area, "state.info")).c_str()));
        V record = G(v::list_of_files);
        p.Put("recorded", V(app::bi::array_get_index(c, record, "backup_of_everything_1.zip") >= V(0)));
        return true;
    };
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("sync_id"), "77");
    EXPECT_NE(r.First("state").find("\"version\":[202641.0]"), std::string::npos) << r.First("state");
    EXPECT_NE(r.First("state").find("\"sync_id\":[\"77\"]"), std::string::npos) << r.First("state");
    EXPECT_EQ(r.First("recorded"), "1");
    const std::string bytes = ReadFile(SaveFile(area, "backup_of_everything_1.zip"));
    std::vector<ZipEntryData> entries;
    ASSERT_TRUE(Zip_ReadMemory(bytes.data(), bytes.size(), entries));
    std::set<std::string> names;
    for (const ZipEntryData& e : entries) names.insert(e.name);
    EXPECT_EQ(names, (std::set<std::string>{"list_of_files.txt", "state.info", "ann@x.org/a.info"}));
}

// The backup walks the folders from the root, each folder's names in the order the list first
// records them: a path recorded twice goes in once, a folder named first deep in the list still
// comes after the root's files, a folder's folders after its files, and neither a missing file nor
// a name holding the earlier backups' marker goes in.
TEST_F(StoreTest, TheBackupTakesTheRecordedFilesFolderByFolderInTheListsOrder) {
    const std::string area = m_saveArea;
    WriteFile(SaveFile(area, "state.info"), R"({"version":[202600]})");
    for (const char* file : {"ann@x.org/a.info", "ann@x.org/b.course", "ann@x.org/backup_of_everything_x.info",
                             "bo@x.org/sub/deep.info", "bo@x.org/top.info", "dee@x.org/x.info"})
        WriteFile(SaveFile(area, file), "{}");
    WriteFile(SaveFile(area, "list_of_files.txt"), "list_of_files.txt\nbo@x.org\\sub\\deep.info\nstate.info\n"
                                                   "ann@x.org\\a.info\nann@x.org\\b.course\nann@x.org\\a.info\n"
                                                   "ann@x.org\\backup_of_everything_x.info\nann@x.org\\gone.info\n"
                                                   "bo@x.org\\top.info\ndee@x.org\\x.info\n");
    Launch run = Berlin();
    run.hook = [](int, Probe&) { return Controller().self != nullptr; };
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string bytes = ReadFile(SaveFile(area, "backup_of_everything_0.zip"));
    std::vector<ZipEntryData> entries;
    ASSERT_TRUE(Zip_ReadMemory(bytes.data(), bytes.size(), entries));
    std::vector<std::string> names;
    for (const ZipEntryData& e : entries) names.push_back(e.name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"list_of_files.txt", "state.info", "bo@x.org/top.info", "ann@x.org/a.info",
                                        "ann@x.org/b.course", "dee@x.org/x.info", "bo@x.org/sub/deep.info"}));
}

TEST_F(StoreTest, TextBeyondAsciiSurvivesTheScramblerAndTheStampReadsTheClockOnce) {
    // The stamp is of universal time, whatever the zone.
    for (const char* zone : {"Europe/Berlin", "America/New_York", "UTC"}) {
        SCOPED_TRACE(zone);
        Launch run = Berlin();
        run.env["TZ"] = zone;
        Result r = InSignInRoom(
            [](Probe& p) {
                qf::Ctx c = C();
                const V text = "Matière 😀 & x=1";
                V there = qf::CallScript(c, &qfl_Script_sc_encipher, text);
                p.Put("scrambled", V(there != text));
                p.Put("back", qf::CallScript(c, &qfl_Script_sc_decipher, there));
                UseAccount();
                SetG(v::terminology_course, "Matière 😀");
                qf::CallScript(c, &qfl_Script_sc_save_preferences);
                SetG(v::terminology_course, "Course");
                qf::CallScript(c, &qfl_Script_sc_load_preferences);
                p.Put("word", G(v::terminology_course));
                // One second later at every reading, from 31 December 2026 23:59:59 UTC on.
                Platform_SetTestClock(1798761599);
                Platform_StepTestClockOnWallReads(1000000);
                p.Put("stamp", app::bi::string(c, qf::CallScript(c, &qfl_Script_sc_time_now_utc)));
                Platform_StepTestClockOnWallReads(0);
                Platform_SetTestClock(kFixedMoment);
            },
            run);
        ASSERT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.First("scrambled"), "1");
        EXPECT_EQ(r.First("back"), "Matière 😀 & x=1");
        EXPECT_EQ(r.First("word"), "Matière 😀");
        // The last second of 2026: 364 days and 86,399 seconds into the year.
        EXPECT_EQ(r.First("stamp"), "202631535999");
    }
}

// A planner that saves every file at every step, killed with SIGKILL at random points: afterwards
// every data file still reads whole as its kind, and the list of files parses. An import killed
// the same way leaves the account untouched or a whole backup of every file it replaced.
#include "StoreScene.h"

#include "Files/IO/Zip_Archive.h"

#include <filesystem>
#include <map>
#include <random>

using namespace planner_test;
using namespace planner_test::store;

TEST_F(StoreTest, KilledWhileSavingEveryFileStaysWhole) {
    std::mt19937 random(20260314);
    const std::string area = m_saveArea;
    for (int kill = 0; kill < 20; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        Launch saver = Berlin();
        saver.maxSteps = 100000;
        saver.killAfterKey = "saving";
        saver.killAfterMs = std::uniform_int_distribution<int>(0, 400)(random);
        auto round = std::make_shared<int>(0);
        saver.hook = [round](int, Probe& p) {
            if (!C().self || app::CurrentRoom(C()) != V(app::RoomLogin)) return false;
            if (*round == 0) BuildWorld();
            ++*round;
            SetOf(TheCourse(), v::course_name, V(("v" + std::to_string(*round)).c_str()));
            SetG(v::terminology_course, V(("w" + std::to_string(*round)).c_str()));
            SaveAll();
            if (*round == 1) {
                // The earlier runs' files are loaded by the event store: still one record of the course.
                int records = 0;
                qf::Ctx c = C();
                for (qf::With w(c, V(app::ob_course)); w.next();)
                    records += app::Text(app::M(c, v::unique_id)) == "alg1";
                p.Put("records", V(records));
                p.Put("saving", V(1));
            }
            return false;
        };
        Result killed = RunPlanner(saver);
        ASSERT_EQ(killed.Count("saving"), 1u) << killed.output.substr(0, 3000);
        EXPECT_EQ(killed.exitCode, -1); // it did not end by itself
        EXPECT_EQ(killed.First("records"), "1");
        // Every line of the list file is a path with its line feed.
        const std::string list = ReadFile(SaveFile(area, "list_of_files.txt"));
        ASSERT_FALSE(list.empty());
        EXPECT_EQ(list.back(), '\n');
        EXPECT_EQ(list.find("\n\n"), std::string::npos);
        EXPECT_EQ(list.find('\r'), std::string::npos);
        // The next start reads every file as its kind: none is kept aside as unreadable.
        Result loaded = InSignInRoom(
            [](Probe& p) {
                UseAccount();
                Make(app::ob_persistent_events);
                Forget();
                LoadAll();
                p.Put("course", app::Of(TheCourse(), v::course_name));
                p.Put("word", G(v::terminology_course));
            },
            Berlin());
        ASSERT_EQ(loaded.exitCode, 0) << loaded.output.substr(0, 3000);
        EXPECT_EQ(loaded.First("course").substr(0, 1), "v");
        EXPECT_EQ(loaded.First("word").substr(0, 1), "w");
        for (const auto& entry : std::filesystem::recursive_directory_iterator(area))
            EXPECT_NE(entry.path().extension(), ".unreadable") << entry.path();
    }
}

namespace {
// The bytes of every file directly in a folder, by name.
std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
}
} // namespace

TEST_F(StoreTest, AKilledImportLeavesTheAccountUntouchedOrAWholeBackupOfWhatItReplaced) {
    const std::string area = m_saveArea, archive = TempFolder("import") + "/exported.zip";
    // The account's files as exported, then changed, so that an import replaces every one of them.
    Result made = InSignInRoom(
        [](Probe& p) {
            BuildWorld();
            qf::Ctx c = C();
            qf::CallScript(c, &qfl_Script_sc_save_account);
            SaveAll();
            qf::CallScript(c, &qfl_Script_sc_zip_account, "exported");
            SetOf(TheCourse(), v::course_name, "changed");
            SetG(v::terminology_course, "changed");
            SaveAll();
            p.Put("made", V(1));
        },
        Berlin());
    ASSERT_EQ(made.First("made"), "1") << made.output.substr(0, 3000);
    std::filesystem::rename(SaveFile(area, "exported.zip"), archive);
    const std::string saved = TempFolder("pristine");
    std::filesystem::copy(SaveFile(area, ""), saved, std::filesystem::copy_options::recursive);
    const std::map<std::string, std::string> before = FilesIn(SaveFile(area, "ann@x.org"));
    const std::string backup = SaveFile(area, "backup_ann@x.org.zip");
    std::mt19937 random(20260315);
    int replaced = 0;
    for (int kill = 0; kill < 12; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        std::filesystem::remove_all(SaveFile(area, ""));
        std::filesystem::copy(saved, SaveFile(area, ""), std::filesystem::copy_options::recursive);
        Launch importer = Berlin();
        UseDialog(importer, area);
        WriteFile(area + "/answer.txt", archive + "\n");
        // The last round is not killed, so at least one import is seen to replace the files.
        if (kill < 11) {
            importer.killAfterKey = "importing";
            importer.killAfterMs = std::uniform_int_distribution<int>(0, 40)(random);
        }
        importer.hook = [](int, Probe& p) {
            if (!C().self || app::CurrentRoom(C()) != V(app::RoomLogin)) return false;
            UseAccount();
            p.Put("importing", V(1));
            qf::CallScript(C(), &qfl_Script_sc_unzip_account);
            return true;
        };
        RunPlanner(importer);
        const std::map<std::string, std::string> after = FilesIn(SaveFile(area, "ann@x.org"));
        if (after == before) continue;
        ++replaced;
        const std::string bytes = ReadFile(backup);
        std::vector<ZipEntryData> entries;
        ASSERT_TRUE(Zip_ReadMemory(bytes.data(), bytes.size(), entries)) << "no whole backup";
        std::map<std::string, std::string> kept;
        for (const ZipEntryData& e : entries) kept[e.name] = std::string(e.bytes.begin(), e.bytes.end());
        for (const auto& [name, text] : before) {
            if (!after.count(name) || after.at(name) != text) {
                EXPECT_EQ(kept[name], text) << name;
            }
        }
    }
    EXPECT_GE(replaced, 1);
    std::filesystem::remove_all(saved);
}

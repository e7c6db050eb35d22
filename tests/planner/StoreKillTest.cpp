// A planner that saves every file at every step, killed with SIGKILL at random points: afterwards
// every data file still reads whole as its kind, and the list of files parses.
#include "StoreScene.h"

#include <filesystem>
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
            if (*round == 1) p.Put("saving", V(1));
            return false;
        };
        Result killed = RunPlanner(saver);
        ASSERT_EQ(killed.Count("saving"), 1u) << killed.output.substr(0, 3000);
        EXPECT_EQ(killed.exitCode, -1); // it did not end by itself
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

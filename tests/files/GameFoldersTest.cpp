// The game's temporary folder (new each run, "<name>.<counter>", deleted at shutdown) and its cache
// folder (made on first use under the cache base, kept), placed by TMPDIR and XDG_CACHE_HOME.
#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Runner/ShellServices.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class GameFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_consoles.To(g_DebugConsole, &m_console);
        setenv("TMPDIR", (m_root / "tmp").c_str(), 1);
        setenv("XDG_CACHE_HOME", (m_root / "cache").c_str(), 1);
        g_GameHeader.projectName = "Game";
    }
    void TearDown() override {
        Runner_DeleteTempDirectory();
        unsetenv("TMPDIR");
        unsetenv("XDG_CACHE_HOME");
        g_GameHeader.projectName.clear();
        m_consoles.Restore();
    }
    static std::string System(const char* runnerPath) { return Host::Path::ToSystem(runnerPath); }

    ShellTempFolder m_root;
    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
};

TEST_F(GameFoldersTest, TheTemporaryFolderIsNewForEachRunAndGoesWithItsContents) {
    // Folders of runs that started in the coming seconds are taken already: the counter moves on.
    const long long now = static_cast<long long>(std::time(nullptr));
    for (long long k = 0; k < 3; ++k)
        std::filesystem::create_directories(m_root / ("tmp/Game." + std::to_string(now + k)));
    Runner_CreateTempDirectory();
    const char* folder = Runner_GetTempDirectory();
    ASSERT_NE(folder, nullptr);
    const std::string text = folder;
    EXPECT_EQ(text.back(), '\\');
    const std::string name = std::filesystem::path(System(folder)).parent_path().filename().string();
    ASSERT_EQ(name.rfind("Game.", 0), 0u) << name;
    EXPECT_GE(std::stoll(name.substr(5)), now + 3);
    ASSERT_TRUE(std::filesystem::is_directory(System(folder)));
    // Files of the run inside it go with it.
    std::filesystem::create_directories(System(folder) + "sub");
    std::ofstream(System(folder) + "sub/a.txt") << "x";
    const std::string made = System(folder);
    Runner_DeleteTempDirectory();
    EXPECT_FALSE(std::filesystem::exists(made));
    EXPECT_EQ(Runner_GetTempDirectory(), nullptr);
}

TEST_F(GameFoldersTest, AFolderAnotherRunMadeAfterTheCheckIsNotShared) {
    // Another run started in the same second makes its folders just after this run looked: this
    // run's look finds none of them, and only the making itself can tell they are taken.
    struct LateFolders : Host::FileSystem {
        std::string prefix;
        std::uint32_t Attributes(std::string_view path) override {
            if (path.substr(0, prefix.size()) == prefix) return Host::kNoAttributes;
            return Host::FileSystem::Attributes(path);
        }
    } late;
    late.prefix = m_root / "tmp/Game.";
    const long long now = static_cast<long long>(std::time(nullptr));
    for (long long k = -1; k < 5; ++k) {
        std::filesystem::create_directories(m_root / ("tmp/Game." + std::to_string(now + k)));
        m_root.Write("tmp/Game." + std::to_string(now + k) + "/other.txt", "the other run's");
    }
    Host::SetFS(&late);
    Runner_CreateTempDirectory();
    Host::SetFS(nullptr);
    ASSERT_NE(Runner_GetTempDirectory(), nullptr);
    const std::string made = System(Runner_GetTempDirectory());
    EXPECT_FALSE(std::filesystem::exists(made + "other.txt")) << made;
    Runner_DeleteTempDirectory();
    for (long long k = -1; k < 5; ++k)
        EXPECT_TRUE(std::filesystem::exists(m_root / ("tmp/Game." + std::to_string(now + k) + "/other.txt")));
}

TEST_F(GameFoldersTest, TheCacheFolderIsMadeOnFirstUseUnderTheCacheBase) {
    const char* cache = Runner_GetCacheDirectory();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(System(cache), m_root / "cache/Game/");
    EXPECT_TRUE(std::filesystem::is_directory(m_root / "cache/Game"));
    EXPECT_EQ(Runner_GetCacheDirectory(), cache) << "made once";
    // Scripts may write there.
    EXPECT_TRUE(PathList_MatchPrefix(g_WriteAccessList, (m_root / "cache/Game/file.txt").c_str()));
}

TEST_F(GameFoldersTest, NamesThatCannotBeFoldersGiveNoCacheFolder) {
    for (const char* project : {"", "..", "a/b", "a\\b"}) {
        Runner_DeleteTempDirectory(); // forgets the folders of the pass
        g_GameHeader.projectName = project;
        EXPECT_EQ(Runner_GetCacheDirectory(), nullptr) << project;
    }
    // The temporary folder takes the runner's own name instead.
    g_GameHeader.projectName = "../up";
    Runner_CreateTempDirectory();
    ASSERT_NE(Runner_GetTempDirectory(), nullptr);
    EXPECT_NE(System(Runner_GetTempDirectory()).find("/tmp/Quillfen."), std::string::npos);
}

TEST_F(GameFoldersTest, ATemporaryPathThatIsAFileGivesNoFolder) {
    m_root.Write("tmp", "a file, not a folder");
    Runner_CreateTempDirectory();
    EXPECT_EQ(Runner_GetTempDirectory(), nullptr);
    EXPECT_NE(m_console.text.find("Unable to create temporary directory"), std::string::npos);
}

} // namespace

/*
 * Runs the calls behind FS() on real files, each test in a temporary folder of its own, and checks
 * both the result and what is left on disk. Where the reason for a refusal matters, LastError() is
 * read straight after the failed call, as an errno value. Case folding is switched by a free
 * function rather than through the folder, so the test that turns it on also turns it off again.
 */
#include "Host/FS/FileSystem.h"
#include "support/ShellTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/stat.h>

namespace {

using namespace Host;

TEST(HostFileSystem, RenameNeverOverwritesAnExistingTarget) {
    ShellTempFolder dir;
    dir.Write("a.txt", "A");
    dir.Write("b.txt", "B");
    EXPECT_FALSE(FS().RenameNoReplace(dir / "a.txt", dir / "b.txt"));
    EXPECT_EQ(FS().LastError(), EEXIST);
    EXPECT_EQ(dir.Read("b.txt"), "B");
    // The source must have survived the refused rename above, or this one would have nothing to
    // move.
    EXPECT_TRUE(FS().RenameNoReplace(dir / "a.txt", dir / "c.txt"));
    EXPECT_EQ(dir.Read("c.txt"), "A");
    EXPECT_FALSE(dir.Exists("a.txt"));
}

TEST(HostFileSystem, WindowsAttributesAreEmulated) {
    ShellTempFolder dir;
    dir.Write("file", "x");
    dir.Write(".hidden", "x");
    dir.Write("ro", "x");
    ::chmod((dir / "ro").c_str(), 0444);
    std::filesystem::create_directory(dir / "sub");
    EXPECT_EQ(FS().Attributes(dir / "file"), kAttrArchive);
    EXPECT_EQ(FS().Attributes(dir / ".hidden"), kAttrArchive | kAttrHidden);
    // Mode 0444 has no write bit, which shows as the read-only attribute on top of the archive one
    // that plain files carry.
    EXPECT_EQ(FS().Attributes(dir / "ro"), kAttrArchive | kAttrReadOnly);
    EXPECT_EQ(FS().Attributes(dir / "sub"), kAttrDirectory);
    EXPECT_EQ(FS().Attributes(dir / "none"), kNoAttributes);
    // Runner paths with "\\" reach the same file.
    std::string runnerPath = dir / "sub";
    std::replace(runnerPath.begin(), runnerPath.end(), '/', '\\');
    EXPECT_TRUE(FS().IsDirectory(runnerPath));

    auto entries = FS().List(dir.Path());
    std::vector<std::string> names;
    for (const auto& e : entries) names.push_back(e.name);
    // Sorted first, so the check does not depend on the order of the listing. The hidden file is
    // listed, while "." and ".." are not.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "file", "ro", "sub"}));
}

TEST(HostFileSystem, MakeDirectoryAcceptsAnExistingFolderOnly) {
    ShellTempFolder dir;
    EXPECT_TRUE(FS().MakeDirectory(dir / "new"));
    EXPECT_TRUE(FS().MakeDirectory(dir / "new"));
    dir.Write("file", "x");
    EXPECT_FALSE(FS().MakeDirectory(dir / "file"));
    // Only the last level is made: a missing parent is a failure.
    EXPECT_FALSE(FS().MakeDirectory(dir / "missing/deeper"));
}

TEST(HostFileSystem, MakeNewDirectoryRefusesAnythingAlreadyThere) {
    ShellTempFolder dir;
    EXPECT_TRUE(FS().MakeNewDirectory(dir / "new"));
    // Success here means that this very call made the folder, which MakeDirectory does not tell
    // its caller.
    EXPECT_FALSE(FS().MakeNewDirectory(dir / "new"));
    EXPECT_EQ(FS().LastError(), EEXIST);
    dir.Write("file", "x");
    EXPECT_FALSE(FS().MakeNewDirectory(dir / "file"));
    EXPECT_EQ(FS().LastError(), EEXIST);
    EXPECT_FALSE(FS().MakeNewDirectory(dir / "missing/deeper"));
    EXPECT_EQ(FS().LastError(), ENOENT);
}

TEST(HostFileSystem, CaseFoldingFindsAFileTypedInAnotherCase) {
    ShellTempFolder dir;
    std::filesystem::create_directory(dir / "Accounts");
    dir.Write("Accounts/Ann.json", "{}");
    // Both the folder and the file name differ in case from what is on disk, so folding has to
    // work on every level of the path.
    const std::string typed = dir / "accounts/ANN.json";
    EXPECT_FALSE(FS().Exists(typed)); // off by default
    SetCaseFolding(true);
    EXPECT_TRUE(FS().Exists(typed));
    std::FILE* f = FS().Open(typed, "rb");
    EXPECT_NE(f, nullptr);
    if (f) std::fclose(f);
    SetCaseFolding(false);
}

} // namespace

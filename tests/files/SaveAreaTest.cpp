// The save area: resolution and the sandbox, reads preferring the save area, writes that never
// lose the old file, and the text and binary file built-ins.
#include "FilesFixture.h"

#include "Files/IO/LaterWrites.h"
#include "Host/FS/FileSystem.h"
#include "Host/FS/Path.h"
#include "Host/FS/SafeWrite.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"

#include <csignal>
#include <functional>
#include <future>
#include <thread>
#include <ctime>
#include <sys/stat.h>
#include <fcntl.h>
#include <sys/file.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

using SaveAreaTest = FilesTest;

namespace {
std::string Resolve(const char* name) {
    char path[2048];
    return LoadSave_SavePath(path, sizeof path, name) == 0 ? std::string(path) : std::string("<refused>");
}
} // namespace

TEST_F(SaveAreaTest, NamesResolveIntoTheSaveAreaWhateverTheWorkingFolder) {
    const std::string expected = Save("notes\\a.txt").substr(0, Save("").size()) + "notes/a.txt";
    const std::string home = std::filesystem::current_path();
    for (const std::string& cwd : {m_root.string(), (m_root / "bundle").string(), std::string("/"), home}) {
        std::filesystem::current_path(cwd);
        Host::ForgetWorkingDirectory();
        EXPECT_EQ(Resolve("notes\\a.txt"), expected) << cwd;
        EXPECT_EQ(Resolve(expected.c_str()), expected) << "an already resolved path stays";
    }
    std::filesystem::current_path(home);
    Host::ForgetWorkingDirectory();
}

TEST_F(SaveAreaTest, PathsLeavingTheSaveAreaAreRefused) {
    std::filesystem::create_directories(m_root / "outside");
    std::filesystem::create_symlink(m_root / "outside", m_root / "save" / "link");
    for (const char* name : {"../outside/x.txt", "/etc/passwd", "a/../../../x", "link/x.txt"}) {
        EXPECT_EQ(Resolve(name), "<refused>") << name;
        EXPECT_FALSE(LoadSave_WriteSaveFile(name, "x", 1)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(m_root / "outside" / "x.txt"));
    EXPECT_NE(m_console.text.find("Error! not allowing file operation with filename"), std::string::npos);
    EXPECT_EQ(Resolve(""), "<refused>");
    char bundlePath[2048] = "x";
    EXPECT_EQ(LoadSave_BundlePath(bundlePath, sizeof bundlePath, ""), -1);
    EXPECT_STREQ(bundlePath, "");
    // A refused name still gives a text handle; nothing is written and the close says so.
    const double h = Num("file_text_open_write", {S("../outside/y.txt")});
    EXPECT_GE(h, 1);
    Call("file_text_write_string", {N(h), S("lost")});
    EXPECT_EQ(Num("file_text_close", {N(h)}), 0);
    EXPECT_FALSE(std::filesystem::exists(m_root / "outside" / "y.txt"));
    // The bundle redirects into the save area; a listed path is written where it is.
    EXPECT_EQ(Resolve(Bundle("b.txt").c_str()), Save("b.txt"));
    const std::string listed = (m_root / "outside" / "ok.txt").string();
    LoadSave_AllowWriteExact(listed.c_str());
    EXPECT_TRUE(LoadSave_WriteSaveFile(listed.c_str(), "ok", 2));
    EXPECT_EQ(ReadFile(listed), "ok");
    LoadSave_SetSandbox(0);
    EXPECT_EQ(Resolve("/tmp/free.txt"), "/tmp/free.txt");
}

// Each component below the save area is looked at: a link anywhere in it (to a folder or a file
// outside, at any depth) is refused, a link that stays inside is followed, and names below a
// missing folder or below a file resolve as they are.
TEST_F(SaveAreaTest, LinksBelowTheSaveAreaAreFoundAtAnyDepth) {
    namespace fs = std::filesystem;
    fs::create_directories(m_root / "outside");
    fs::create_directories(m_root / "save" / "sub" / "deep");
    fs::create_directories(m_root / "save" / "other");
    WriteFile((m_root / "outside" / "secret.txt").string(), "secret");
    WriteFile(Save("sub/file.txt"), "plain");
    fs::create_symlink(m_root / "outside", m_root / "save" / "sub" / "deep" / "away");
    fs::create_symlink(m_root / "outside" / "secret.txt", m_root / "save" / "sub" / "secret.txt");
    fs::create_symlink(m_root / "save" / "other", m_root / "save" / "sub" / "near");
    const struct {
        const char* name;
        bool allowed;
    } cases[] = {
        {"sub/deep/away/secret.txt", false},
        {"sub/deep/away", false},
        {"sub/secret.txt", false},
        {"sub/near/x.txt", true},
        {"sub/file.txt", true},
        {"sub/deep/new.txt", true},
        {"missing/deeper/x.txt", true},
        {"sub/file.txt/x", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Resolve(k.name) != "<refused>", k.allowed) << Resolve(k.name);
    }
    EXPECT_EQ(Num("file_exists", {S("sub/secret.txt")}), 0);
    EXPECT_EQ(Num("file_text_open_read", {S("sub/deep/away/secret.txt")}), -1);
    const double h = Num("file_text_open_read", {S("sub/file.txt")});
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "plain");
    Call("file_text_close", {N(h)});
}

// The existence checks and the text open answer from one look at each place: a file, a folder, a
// name below a missing folder or below a file, a link that stays inside (followed) and one that
// leaves (refused), in the save area and in the bundle alike.
TEST_F(SaveAreaTest, ExistenceChecksTellFilesFromFoldersThroughLinksAndMissingParts) {
    namespace fs = std::filesystem;
    fs::create_directories(m_root / "outside");
    fs::create_directories(m_root / "save" / "sub" / "folder");
    fs::create_directories(m_root / "bundle" / "packed" / "inner");
    WriteFile((m_root / "outside" / "secret.txt").string(), "secret");
    WriteFile(Save("sub/file.txt"), "saved");
    WriteFile(Bundle("packed/file.txt"), "packed");
    fs::create_symlink(m_root / "save" / "sub" / "file.txt", m_root / "save" / "sub" / "near.txt");
    fs::create_symlink(m_root / "save" / "sub" / "folder", m_root / "save" / "sub" / "near");
    fs::create_symlink(m_root / "outside" / "secret.txt", m_root / "save" / "sub" / "away.txt");
    fs::create_symlink(m_root / "outside", m_root / "save" / "sub" / "away");
    WriteFile(Save("top.txt"), "top");
    fs::create_symlink(m_root / "save" / "sub" / "file.txt", m_root / "save" / "near-top.txt");
    fs::create_symlink(m_root / "outside" / "secret.txt", m_root / "save" / "away-top.txt");
    const struct {
        const char* name;
        double file, folder;
        const char* text; // the first line read, or null when the open fails
    } cases[] = {
        {"sub/file.txt", 1, 0, "saved"},
        {"sub/folder", 0, 1, nullptr},
        {"sub", 0, 1, nullptr},
        {"sub/missing.txt", 0, 0, nullptr},
        {"missing/deeper/x.txt", 0, 0, nullptr},
        {"sub/file.txt/x", 0, 0, nullptr},
        {"sub/near.txt", 1, 0, "saved"},
        {"sub/near", 0, 1, nullptr},
        {"sub/away.txt", 0, 0, nullptr},
        {"sub/away", 0, 0, nullptr},
        {"packed/file.txt", 1, 0, "packed"},
        {"packed/inner", 0, 1, nullptr},
        {"packed/missing.txt", 0, 0, nullptr},
        {"top.txt", 1, 0, "top"},
        {"near-top.txt", 1, 0, "saved"},
        {"away-top.txt", 0, 0, nullptr},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The save area's whole-file read agrees with the text open.
        std::size_t n = 0;
        void* bytes = LoadSave_ReadSaveFile(k.name, &n);
        const bool saved = k.text && std::string_view(k.name).substr(0, 6) != "packed";
        EXPECT_EQ(bytes ? std::string(static_cast<const char*>(bytes), n) : "-", saved ? k.text : "-");
        if (bytes) MemoryManager_Free(bytes);
        EXPECT_EQ(Num("file_exists", {S(k.name)}), k.file);
        EXPECT_EQ(Num("directory_exists", {S(k.name)}), k.folder);
        const double h = Num("file_text_open_read", {S(k.name)});
        if (!k.text) {
            EXPECT_EQ(h, -1);
            continue;
        }
        ASSERT_GE(h, 1);
        EXPECT_EQ(Text("file_text_read_string", {N(h)}), k.text);
        Call("file_text_close", {N(h)});
    }
}

// The bundle's names are listed once and answer for what is not there; what is there is still
// looked at through every component, so a link out of the bundle stays refused at any depth.
TEST_F(SaveAreaTest, TheBundlesKeptNamesAnswerMissingFilesAndLinksStayRefused) {
    namespace fs = std::filesystem;
    fs::create_directories(m_root / "outside" / "deeper");
    fs::create_directories(m_root / "bundle" / "packed");
    WriteFile((m_root / "outside" / "secret.txt").string(), "secret");
    WriteFile((m_root / "outside" / "deeper" / "secret.txt").string(), "secret");
    WriteFile(Bundle("top.txt"), "top");
    WriteFile(Bundle("packed/file.txt"), "packed");
    fs::create_symlink(m_root / "outside", m_root / "bundle" / "away");
    fs::create_symlink(m_root / "outside" / "secret.txt", m_root / "bundle" / "away.txt");
    fs::create_symlink(m_root / "outside", m_root / "bundle" / "packed" / "away");
    const struct {
        const char* name;
        bool there;
    } cases[] = {
        {"top.txt", true},
        {"packed/file.txt", true},
        {"missing.txt", false},
        {"missing/file.txt", false},
        {"packed/missing.txt", false},
        {"away/secret.txt", false},
        {"away.txt", false},
        {"away/deeper/secret.txt", false},
        {"packed/away/secret.txt", false},
        {"../outside/secret.txt", false},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " round " + std::to_string(round));
            EXPECT_EQ(LoadSave_BundleFileExists(k.name), k.there);
            EXPECT_EQ(Num("file_exists", {S(k.name)}), k.there ? 1 : 0);
        }
    EXPECT_TRUE(LoadSave_BundleFolderExists("packed"));
    EXPECT_FALSE(LoadSave_BundleFolderExists("away"));
    // Setting the folders lists the bundle again.
    WriteFile(Bundle("late.txt"), "late");
    LoadSave_SetFolders((m_root / "save").c_str(), (m_root / "bundle").c_str());
    EXPECT_TRUE(LoadSave_BundleFileExists("late.txt"));
}

// What is put into the bundle after the program looked there is found by every look that the kept
// names could answer: the list is taken again when the folder changed. A list taken within a
// moment of the folder's last change answers nothing, since a change in the same tick of the file
// system's clock leaves the change time as it was.
TEST_F(SaveAreaTest, WhatIsPutIntoTheBundleLaterIsFound) {
    namespace fs = std::filesystem;
    const std::string bundle = (m_root / "bundle").string();
    auto setChangeTime = [&](std::int64_t secondsAgo, long nanoseconds = 0) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const timespec when{now.tv_sec - secondsAgo, nanoseconds};
        const timespec times[2] = {when, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, bundle.c_str(), times, 0), 0);
    };
    const struct {
        const char* name;
        std::function<bool()> finds; // the look, answering whether it found the late file or folder
    } looks[] = {
        {"file_exists", [&] { return Num("file_exists", {S("late.txt")}) == 1; }},
        {"directory_exists", [&] { return Num("directory_exists", {S("later")}) == 1; }},
        {"filename_path", [&] { return Text("filename_path", {S("late.txt")}) != ""; }},
        {"buffer_load_ext",
         [&] {
             const double b = Num("buffer_create", {N(8), N(0), N(1)});
             Call("buffer_load_ext", {BufRef(int(b)), S("late.txt"), N(0)});
             const bool found = Num("buffer_peek", {BufRef(int(b)), N(0), N(1)}) == 'l';
             Call("buffer_delete", {BufRef(int(b))});
             return found;
         }},
        {"buffer_load_partial",
         [&] {
             const double b = Num("buffer_create", {N(8), N(0), N(1)});
             Call("buffer_load_partial", {BufRef(int(b)), S("late.txt"), N(1), N(2), N(0)});
             const bool found = Num("buffer_peek", {BufRef(int(b)), N(0), N(1)}) == 'a';
             Call("buffer_delete", {BufRef(int(b))});
             return found;
         }},
    };
    for (const auto& look : looks) {
        SCOPED_TRACE(look.name);
        std::error_code ec;
        fs::remove(Bundle("late.txt"), ec);
        fs::remove(Bundle("later"), ec);
        // A folder unchanged for a while: its names are kept and answer for what is missing.
        setChangeTime(60);
        EXPECT_FALSE(look.finds());
        EXPECT_FALSE(LoadSave_BundleFileExists("late.txt"));
        WriteFile(Bundle("late.txt"), "late");
        fs::create_directories(Bundle("later"));
        EXPECT_TRUE(look.finds()) << "added after the names were kept";
        EXPECT_TRUE(LoadSave_BundleFileExists("late.txt"));
        // Listed while its change was recent, then changed again in the same tick.
        fs::remove(Bundle("late.txt"));
        fs::remove(Bundle("later"));
        setChangeTime(0, 5);
        EXPECT_FALSE(look.finds());
        WriteFile(Bundle("late.txt"), "late");
        fs::create_directories(Bundle("later"));
        setChangeTime(0, 5);
        EXPECT_TRUE(look.finds()) << "added in the tick of the listing";
    }
}

// The working folder is kept, and a change through the runner's call is seen by every thread,
// including one that asked before it.
TEST_F(SaveAreaTest, AChangedWorkingFolderIsSeenByEveryThread) {
    namespace fs = std::filesystem;
    const std::string home = fs::current_path();
    const std::string bundle = fs::canonical(m_root / "bundle").string();
    const std::string save = fs::canonical(m_root / "save").string();
    ASSERT_TRUE(Host::SetWorkingDirectory(bundle));
    EXPECT_EQ(Host::FS().WorkingDirectory(), bundle);
    std::promise<void> asked, moved;
    std::future<void> askedFuture = asked.get_future();
    std::string before, after;
    std::thread other([&, movedFuture = moved.get_future()] {
        before = Host::FS().WorkingDirectory();
        asked.set_value();
        movedFuture.wait();
        after = Host::FS().WorkingDirectory();
    });
    askedFuture.wait();
    EXPECT_TRUE(Host::SetWorkingDirectory(save));
    EXPECT_EQ(Host::FS().WorkingDirectory(), save);
    moved.set_value();
    other.join();
    EXPECT_EQ(before, bundle);
    EXPECT_EQ(after, save);
    EXPECT_FALSE(Host::SetWorkingDirectory((m_root / "no such folder").string()));
    EXPECT_EQ(Host::FS().WorkingDirectory(), save);
    ASSERT_TRUE(Host::SetWorkingDirectory(home));
}

// A file check made every few frames (the planner looks for an unsent report) asks for no memory
// once its folders are known, with the folders set or taken from the working folder and the data
// file, and its answers stay those of the sandbox: a link out of the save area is still refused.
TEST_F(SaveAreaTest, FileChecksAskForNoMemoryOnceWarm) {
    namespace fs = std::filesystem;
    fs::create_directories(m_root / "outside");
    fs::create_directories(m_root / "save" / "sub" / "deeper");
    WriteFile((m_root / "outside" / "x.txt").string(), "x");
    WriteFile(Save("sub/deeper/kept_in_the_save_area.txt"), "s");
    WriteFile(Bundle("kept_in_the_bundle_folder.txt"), "b");
    fs::create_symlink(m_root / "outside", m_root / "save" / "link");
    const struct {
        const char* name;
        bool exists, steady;
    } cases[] = {
        {"sub/deeper/kept_in_the_save_area.txt", true, true},
        {"kept_in_the_bundle_folder.txt", true, true},
        {"crash_current_not_written_yet.txt", false, true},
        {"sub\\deeper\\missing_below_a_folder.txt", false, true},
        {"../outside/x.txt", false, true},
        {"link/x.txt", false, false}, // refused through the link: the resolving look may allocate
    };
    const std::string home = fs::current_path();
    const std::string gameFile = g_GameFileName;
    for (const bool fromWorkingFolder : {false, true}) {
        if (fromWorkingFolder) {
            // No folders set: the save area is the working folder, the bundle the data file's.
            LoadSave_SetFolders(nullptr, nullptr);
            g_GameFileName = Bundle("game.data");
            fs::current_path(m_root / "save");
            Host::ForgetWorkingDirectory();
        }
        for (const auto& c : cases) {
            auto exists = [&] { return LoadSave_BundleFileExists(c.name) || LoadSave_SaveFileExists(c.name); };
            EXPECT_EQ(exists(), c.exists) << c.name;
            const std::int64_t before = MemoryManager_ThreadRequests();
            for (int i = 0; i < 5; ++i) EXPECT_EQ(exists(), c.exists) << c.name;
            if (c.steady) {
                EXPECT_EQ(MemoryManager_ThreadRequests() - before, 0) << c.name << " " << fromWorkingFolder;
            }
        }
    }
    fs::current_path(home);
    Host::ForgetWorkingDirectory();
    g_GameFileName = gameFile;
}

// A folder goes with everything in it, the save area's own folder too when a script names it.
TEST_F(SaveAreaTest, DirectoryDestroyTakesTheNamedFolderWithItsContents) {
    WriteFile(Save("keep.txt"), "k");
    WriteFile(Save("old/a/b.txt"), "b");
    Call("directory_destroy", {S("old")});
    EXPECT_FALSE(std::filesystem::exists(m_root / "save" / "old"));
    EXPECT_EQ(ReadFile(Save("keep.txt")), "k");
    Call("directory_destroy", {S(".")});
    EXPECT_FALSE(std::filesystem::exists(m_root / "save"));
}

TEST_F(SaveAreaTest, ReadsPreferTheSaveAreaAndRenameNeverOverwrites) {
    WriteFile(Bundle("scores.txt"), "bundle");
    EXPECT_EQ(Num("file_exists", {S("scores.txt")}), 1);
    double h = Num("file_text_open_read", {S("scores.txt")});
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "bundle");
    Call("file_text_close", {N(h)});
    WriteFile(Save("scores.txt"), "save");
    h = Num("file_text_open_read", {S("scores.txt")});
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "save");
    EXPECT_EQ(Num("file_text_close", {N(h)}), 0);
    WriteFile(Save("other.txt"), "other");
    EXPECT_EQ(Num("file_rename", {S("scores.txt"), S("other.txt")}), 0);
    EXPECT_EQ(ReadFile(Save("other.txt")), "other");
    EXPECT_EQ(Num("file_rename", {S("scores.txt"), S("moved.txt")}), 1);
    EXPECT_EQ(Num("file_delete", {S("scores.txt")}), 0); // only the bundle copy is left
    EXPECT_EQ(ReadFile(Bundle("scores.txt")), "bundle");
    EXPECT_EQ(Num("file_text_open_read", {S("missing.txt")}), -1);
    EXPECT_NE(m_console.text.find("ERROR!!! :: Failed to open file: missing.txt"), std::string::npos);
}

TEST_F(SaveAreaTest, TextFilesReadAndWriteAsSpecified) {
    WriteFile(Save("t.txt"), "12 abc\r\nx");
    const double h = Num("file_text_open_read", {S("t.txt")});
    EXPECT_EQ(Num("file_text_read_real", {N(h)}), 12);
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), " abc");
    EXPECT_EQ(Num("file_text_eoln", {N(h)}), 1);
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "\r\n");
    EXPECT_EQ(Text("file_text_read_string", {N(h)}), "x");
    EXPECT_EQ(Num("file_text_eof", {N(h)}), 1);
    EXPECT_EQ(Text("file_text_readln", {N(h)}), "");
    const double w = Num("file_text_open_write", {S("dir/out.txt")});
    Call("file_text_write_string", {N(w), S("a\nb\r\nc")});
    Call("file_text_writeln", {N(w)});
    Call("file_text_write_real", {N(w), N(0.1)});
    Call("file_text_write_real", {N(w), N(1e20)});
    EXPECT_EQ(Num("file_text_close", {N(w)}), 1);
    EXPECT_EQ(ReadFile(Save("dir/out.txt")), "a\r\nb\r\nc\r\n0.1 1e+20 ");
    WriteFile(Save("bom.txt"), "\xEF\xBB\xBFhi");
    const double bom = Num("file_text_open_read", {S("bom.txt")});
    EXPECT_EQ(Text("file_text_read_string", {N(bom)}), "hi");
    const double bin = Num("file_bin_open", {S("bom.txt"), N(0)});
    EXPECT_EQ(Num("file_bin_read_byte", {N(bin)}), 0xEF);
    const double wb = Num("file_bin_open", {S("new.bin"), N(1)});
    EXPECT_EQ(Num("file_bin_read_byte", {N(wb)}), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Error reading byte."});
    Call("file_bin_write_byte", {N(wb), N(0x141)});
    EXPECT_EQ(Num("file_bin_close", {N(wb)}), 1);
    EXPECT_EQ(ReadFile(Save("new.bin")), "A");
    const double rw = Num("file_bin_open", {S("new.bin"), N(2)});
    Call("file_bin_seek", {N(rw), N(1)});
    Call("file_bin_write_byte", {N(rw), N('B')});
    EXPECT_EQ(Num("file_bin_size", {N(rw)}), 2);
    Call("file_bin_close", {N(rw)});
    EXPECT_EQ(ReadFile(Save("new.bin")), "AB");
    EXPECT_EQ(Text("filename_change_ext", {S("a\\b"), S("txt")}), "a\\b.txt");
    EXPECT_EQ(Text("filename_change_ext", {S("a\\b"), S(".txt")}), "a\\b.txt");
    EXPECT_EQ(Text("filename_ext", {S("x.y\\z")}), ".y\\z");
    EXPECT_EQ(Text("filename_name", {S("c\\d/e.txt")}), "e.txt");
    EXPECT_EQ(Text("filename_path", {S("t.txt")}).back(), '\\');
}

TEST_F(SaveAreaTest, ReadStringStopsAtTheBreakAndDropsFFBytes) {
    struct Case {
        std::string bytes;
        std::vector<std::string> reads; // successive file_text_read_string results
    };
    const std::vector<Case> cases = {
        {"a\xff"
         "b\xff\xff"
         "c\nd",
         {"abc", "", ""}},
        {"\xff\xff", {"", ""}},
        {"\r\nx", {"", ""}},
        {"", {"", ""}},
        {std::string(3u << 20, 'q') + "\n", {std::string(3u << 20, 'q'), ""}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        WriteFile(Save("r.txt"), cases[i].bytes);
        const double h = Num("file_text_open_read", {S("r.txt")});
        for (const std::string& want : cases[i].reads) EXPECT_EQ(Text("file_text_read_string", {N(h)}), want) << i;
        // What is left after the reads is the break, if any: readln takes it.
        const bool broken = cases[i].bytes.find_first_of("\r\n") != std::string::npos;
        EXPECT_EQ(Num("file_text_eof", {N(h)}), broken ? 0 : 1) << i;
        Call("file_text_close", {N(h)});
    }
}

TEST_F(SaveAreaTest, HandleLimitAndFileSearch) {
    for (int i = 0; i < 31; ++i) Call("file_text_open_write", {S("f" + std::to_string(i) + ".txt")});
    EXPECT_EQ(Num("file_text_open_write", {S("extra.txt")}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"Cannot open another file (maximum exceeded)."});
    Files_ResetHandles();
    WriteFile(Save("a.dat"), "1");
    WriteFile(Bundle("a.dat"), "2");
    WriteFile(Bundle("b.dat"), "3");
    std::filesystem::create_directories(m_root / "save" / "sub.dat");
    std::vector<std::string> names{Text("file_find_first", {S("*.dat"), N(0)})};
    for (std::string n; !(n = Text("file_find_next")).empty();) names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"a.dat", "b.dat"}));
    std::vector<std::string> withFolders{Text("file_find_first", {S("*"), N(16)})};
    for (std::string n; !(n = Text("file_find_next")).empty();) withFolders.push_back(n);
    EXPECT_EQ(std::count(withFolders.begin(), withFolders.end(), "sub.dat"), 1);
    Call("file_find_close");
    EXPECT_EQ(Text("file_find_next"), "");
}

// A writer process replaces a file again and again and is killed at random moments; the file is
// always either the old contents or the new, whole.
TEST_F(SaveAreaTest, AKilledWriterNeverLeavesAPartialFile) {
    const std::string target = Save("state.json");
    const std::string oldText(200000, 'o'), newText(300000, 'n');
    ASSERT_TRUE(Host::WriteFileReplacing(target, oldText.data(), oldText.size()));
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < 1000; ++i) {
                const std::string& text = (i % 2) ? oldText : newText;
                Host::WriteFileReplacing(target, text.data(), text.size());
            }
            ::_exit(0);
        }
        ::usleep(std::uniform_int_distribution<int>(0, 20000)(random));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadFile(target);
        EXPECT_TRUE(now == oldText || now == newText) << "round " << round << ": " << now.size() << " bytes";
    }
}

// The temporary files killed writers leave beside their targets go at the folder's next write (a
// live writer's, whose lock is held, stays), and no listing shows any of them.
TEST_F(SaveAreaTest, TemporaryFilesOfKilledWritersAreSweptAndNeverListed) {
    const std::string folder = Save("swept") + "/";
    std::filesystem::create_directories(folder);
    // A writer killed in the middle of its loop, in this folder, before this process writes there.
    const std::string big(4 << 20, 'k');
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (;;) Host::WriteFileReplacing(folder + "killed.txt", big.data(), big.size());
    }
    auto temps = [&] {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (Host::IsReplacingWriteTemp(e.path().filename().string())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    };
    // Kills the writer once it is inside a write.
    EXPECT_TRUE(test_support::WaitFor([&] { return !temps().empty(); }, "the writer to start a write"));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_FALSE(temps().empty());
    WriteFile(folder + ".old.txt.Ab12Cd", "left by an earlier run");
    WriteFile(folder + ".notes", "a hidden file of the user's");
    WriteFile(folder + "x.Ab12Cd", "a plain name");
    const int live = ::open((folder + ".live.txt.Zz99zz").c_str(), O_CREAT | O_RDWR, 0600);
    ASSERT_GE(live, 0);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);
    std::vector<std::string> listed{Text("file_find_first", {S("swept\\*"), N(0)})};
    for (std::string n; !(n = Text("file_find_next")).empty();) listed.push_back(n);
    // The target is there too when a whole write ended before the kill.
    listed.erase(std::remove(listed.begin(), listed.end(), "killed.txt"), listed.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, (std::vector<std::string>{".notes", "x.Ab12Cd"}));

    ASSERT_TRUE(LoadSave_WriteSaveFile("swept/new.txt", "n", 1));
    EXPECT_EQ(temps(), (std::vector<std::string>{".live.txt.Zz99zz"}));
    for (const char* kept : {".notes", "x.Ab12Cd", "new.txt"})
        EXPECT_TRUE(std::filesystem::exists(folder + kept)) << kept;
    ::close(live);
}

// The relaunch to the -exit game forgets the save folder it was given: names resolve under the
// runner's own save area again, and the bundle folder stays.
TEST_F(SaveAreaTest, ForgettingThePrefixReturnsToTheRunnersSaveArea) {
    const std::string given = Resolve("a.txt");
    ASSERT_EQ(given, (m_root / "save" / "a.txt").string());
    char bundle[2048];
    ASSERT_EQ(LoadSave_BundlePath(bundle, sizeof bundle, "b.txt"), 0);
    LoadSave_ForgetPrefix();
    const std::string save = Runner_GetSavePath();
    const std::string now = Resolve("a.txt");
    EXPECT_NE(now, given);
    if (!save.empty()) {
        EXPECT_EQ(now.rfind(Host::Path::ToSystem(save), 0), 0u) << now;
    }
    char after[2048];
    ASSERT_EQ(LoadSave_BundlePath(after, sizeof after, "b.txt"), 0);
    EXPECT_STREQ(after, bundle);
}

// A move replaces its target at once and takes only a plain file; what it refuses stays as it was.
// Outside a batch the file and its folder reach the disk before the answer; in a batch, at its end.
TEST_F(SaveAreaTest, AMoveReplacesItsTargetAtOnceAndTakesOnlyPlainFiles) {
    const std::string folder = Save("moves") + "/";
    std::filesystem::create_directories(folder + "inner");
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make; // the source
        bool moves;
    };
    const Case cases[] = {
        {"file", [](const std::string& p) { WriteFile(p, "new"); }, true},
        {"link", [&](const std::string& p) { std::filesystem::create_symlink(folder + "inner", p); }, false},
        {"folder", [](const std::string& p) { std::filesystem::create_directory(p); }, false},
        {"missing", [](const std::string&) {}, false},
    };
    for (const Case& c : cases) {
        const std::string from = folder + c.name + ".src", to = folder + c.name + ".txt";
        c.make(from);
        WriteFile(to, "old");
        const std::uint64_t before = Host::SyncCount();
        EXPECT_EQ(Host::MoveFileReplacing(from, to), c.moves) << c.name;
        EXPECT_EQ(ReadFile(to), c.moves ? "new" : "old") << c.name;
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(from)),
                  !c.moves && std::string(c.name) != "missing")
            << c.name;
        EXPECT_EQ(Host::SyncCount() - before, c.moves ? 2u : 0u) << c.name;
    }
    // In a batch: no flush per move; the batch's end flushes the file system and the folder.
    std::uint64_t before = Host::SyncCount();
    {
        Host::SyncBatch batch;
        for (int i = 0; i < 5; ++i) {
            WriteFile(folder + "b" + std::to_string(i), "b");
            ASSERT_TRUE(
                Host::MoveFileReplacing(folder + "b" + std::to_string(i), folder + "inner/b" + std::to_string(i)));
        }
        EXPECT_EQ(Host::SyncCount(), before);
    }
    EXPECT_EQ(Host::SyncCount() - before, 3u); // one file system, two folders
    EXPECT_EQ(ReadFile(folder + "inner/b4"), "b");
}

// A file queued to be written after the frame exists for every check made after the queueing, even
// while the writer has not finished it: the existence checks wait for it and then look again (a new
// file's "missing" from before the wait would hide it). Several large files keep the writer busy.
TEST_F(SaveAreaTest, AFileQueuedForLaterIsSeenByTheChecksThatFollow) {
    const std::string bytes(8u << 20, 'x');
    for (int i = 0; i < 4; ++i) {
        const std::string name = "later/file" + std::to_string(i) + ".bin";
        ASSERT_TRUE(LoadSave_WriteSaveFileLater(name.c_str(), bytes));
        EXPECT_TRUE(LoadSave_SaveFileExists(name.c_str())) << name;
        EXPECT_EQ(std::filesystem::file_size(Save(name)), bytes.size()) << name;
    }
    LoadSave_FinishLaterWrites();
}

// zip_unzip_async: the archive is inflated and written on job workers while the frame only
// resolves the names and delivers the one save-load event {"id", "status"}.
#include "FilesFixture.h"

#include "Files/IO/Zip_Archive.h"
#include "Host/FS/SafeWrite.h"
#include "Platform/JobManager.h"

#include <algorithm>
#include <random>
#include <unistd.h>

namespace {

// Runs archives through zip_unzip_async and checks the event it ends with, the files it leaves and
// the console text. The extraction tests put an archive in the save folder, start the call through
// Num, which gives back the id, and then turn Frames until the event with that id arrives. Files
// and status are checked only after that, because workers may still be writing before it. The rule
// for paths that leave the destination is also tested alone, on plain strings and without the
// fixture.
class UnzipAsyncTest : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        // The job manager is a global made only when none exists, so later tests in the same
        // process reuse it.
        if (!g_JobManager) JobManager_CreateAndInit();
    }
    // Frames (main-thread jobs, then the delivery) until the event came.
    Result Frames(double id, int* subtype = nullptr) {
        std::map<int, Result> results;
        // The bound turns a lost event into a failed expectation instead of a hang: 1000000 empty
        // frames of at least 0.5 ms each give up after 500 seconds or more.
        for (int frame = 0; frame < 1000000 && results.empty(); ++frame) {
            JobManager_RunMainThreadJobs(2000);
            DeliveryTurn(results, nullptr, subtype);
            if (results.empty()) usleep(500);
        }
        EXPECT_EQ(results.size(), 1u);
        // 99 is neither the 0 nor the -1 the tests expect, so a missing event also fails the
        // caller's status check.
        if (results.empty()) return Result{{"status", DsMapValue{false, 99, ""}}};
        const Result r = results.begin()->second;
        // An event without an id compares as -99 and fails here, where at() alone would throw.
        EXPECT_EQ(r.count("id") ? r.at("id").number : -99, id);
        return r;
    }
    void WriteArchive(const std::string& name, const std::vector<ZipEntryData>& entries) {
        const std::vector<std::uint8_t> archive = Zip_BuildMemory(entries);
        // ASSERT_ needs a void function and returns only from this helper; the calling test runs
        // on.
        ASSERT_FALSE(archive.empty());
        WriteFile(Save(name), std::string(archive.begin(), archive.end()));
    }
};

TEST_F(UnzipAsyncTest, EntriesAreWrittenBelowTheDestinationAndSuspiciousOnesRefused) {
    // "dir/../../evil2.txt" goes down one level and up two, ending beside "out".
    // "dir\..\evil3.txt" would end inside it, yet is refused as well: a ".." component is enough.
    // "..." is an ordinary name.
    WriteArchive("in.zip", {{"a.txt", {'h', 'i'}},
                            {"dir/b.txt", {'x'}},
                            {"../evil.txt", {'e'}},
                            {"dir/../../evil2.txt", {'e'}},
                            {"dir\\..\\evil3.txt", {'e'}},
                            {".../dots.txt", {'d'}},
                            {"/lead.txt", {'l'}}, // below the destination all the same
                            {"empty.txt", {}}});
    const double id = Num("zip_unzip_async", {S("in.zip"), S("out")});
    EXPECT_GE(id, 0);
    int subtype = 0;
    const Result r = Frames(id, &subtype);
    EXPECT_EQ(subtype, 72);
    EXPECT_EQ(r.at("id").number, id);
    // Refused entries and the empty one, which leaves no file, do not count as failures.
    EXPECT_EQ(r.at("status").number, 0);
    EXPECT_EQ(ReadFile(Save("out/a.txt")), "hi");
    EXPECT_EQ(ReadFile(Save("out/dir/b.txt")), "x");
    EXPECT_EQ(ReadFile(Save("out/.../dots.txt")), "d");
    EXPECT_EQ(ReadFile(Save("out/lead.txt")), "l");
    EXPECT_FALSE(std::filesystem::exists(Save("out/empty.txt")));
    // evil3 is looked for in both places, since "out/evil3.txt" is where its name leads once
    // backslashes separate folders.
    for (const char* name : {"evil.txt", "evil2.txt", "evil3.txt", "out/evil3.txt"})
        EXPECT_FALSE(std::filesystem::exists(m_root / "save" / name)) << name;
    for (const char* name : {"../evil.txt", "dir/../../evil2.txt", "dir\\..\\evil3.txt"})
        EXPECT_NE(m_console.text.find("UNZIP: Suspicious zip entry file will be ignored: " + Save("out") + "/" + name),
                  std::string::npos)
            << name << "\n"
            << m_console.text;
}

// A matching prefix is not enough: in "/s/outer/a.txt" the six characters of "/s/out" match, but
// the next is "e" and no separator. ".." counts only as a whole component, so "..a" and "b.."
// pass.
TEST(UnzipInsideFolder, AFullPathIsInsideWhenItGoesOnWithASeparatorAndClimbsNoLevel) {
    const struct {
        const char* folder;
        const char* path;
        bool inside;
    } cases[] = {
        {"/s/out", "/s/out/a.txt", true},
        {"/s/out", "/s/out\\dir\\b.txt", true},
        {"/s/OUT", "/s/out/a.txt", true},    // the folder's letters in another case
        {"/s/out", "/s/outer/a.txt", false}, // a sibling whose name begins the same
        {"/s/out", "/s/out", false},
        {"/s/out", "/s/out/", true},
        {"/s/out", "/s/out/../a.txt", false},
        {"/s/out", "/s/out/dir/../../a.txt", false},
        {"/s/out", "/s/out/dir\\..\\a.txt", false},
        {"/s/out", "/s/out/dir/..", false}, // as the last component
        {"/s/out", "/s/out/.../a.txt", true},
        {"/s/out", "/s/out/..a/b..", true},
        {"/s/out", "/s/out//lead.txt", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Unzip_IsInsideFolder(c.folder, c.path), c.inside) << c.folder << " " << c.path;
}

TEST_F(UnzipAsyncTest, FailuresEndWithStatusMinusOne) {
    struct Case {
        const char* archive;
        const char* content; // null: no file
        const char* line;
    };
    // The space after \x04 ends the hex escape; a letter from a to f directly behind it would be
    // read as part of the number.
    const Case cases[] = {
        {"missing.zip", nullptr, "Couldn't load zip file: "},
        {"not.zip", "this is not a zip file at all", "Unable to open "},
        {"cut.zip", "PK\x03\x04 a damaged local header", "Unable to open "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        if (c.content) WriteFile(Save(c.archive), c.content);
        // Two cases expect the same line, so text left from the first would let the second pass.
        m_console.text.clear();
        const double id = Num("zip_unzip_async", {S(c.archive), S("out")});
        EXPECT_EQ(Frames(id).at("status").number, -1);
        EXPECT_NE(m_console.text.find(c.line), std::string::npos) << m_console.text;
    }
}

TEST_F(UnzipAsyncTest, AFailedWriteOfOneFileStillWritesTheOthers) {
    WriteArchive("three.zip", {{"one.txt", {'1'}}, {"two.txt", {'2'}}, {"three.txt", {'3'}}});
    // The folder makes only this entry's write fail; one failure is enough for status -1.
    std::filesystem::create_directories(m_root / "save" / "out" / "two.txt"); // a folder where a file goes
    const double id = Num("zip_unzip_async", {S("three.zip"), S("out")});
    EXPECT_EQ(Frames(id).at("status").number, -1);
    EXPECT_EQ(ReadFile(Save("out/one.txt")), "1");
    EXPECT_EQ(ReadFile(Save("out/three.txt")), "3");
    EXPECT_NE(m_console.text.find("Couldn't write file: "), std::string::npos);
}

TEST_F(UnzipAsyncTest, InsideAnAsyncGroupItIsRefused) {
    Call("buffer_async_group_begin", {S("group")});
    // The refusal is the return value itself, so no frames are turned and "in.zip" need not exist.
    EXPECT_EQ(Num("zip_unzip_async", {S("in.zip"), S("out")}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"zip_unzip_async() not supported within "
                                                 "buffer_async_group_begin()/buffer_async_group_end() block"});
    Call("buffer_async_group_end", {});
    m_console.text.clear();
}

// 50 MB stored (not compressed) in five files: the files are written off the main thread, so the
// frames around the extraction stay short however long the workers take. (What the main thread
// writes is counted, not timed: a time bound fails on a busy machine.)
TEST_F(UnzipAsyncTest, FiftyMegabytesKeepTheFramesShort) {
    // The fixed seed repeats the same bytes on every run, while the generator runs on from file to
    // file, so swapped contents would show.
    std::mt19937 random(7);
    std::vector<ZipEntryData> entries(5);
    std::filesystem::create_directories(m_root / "src");
    std::string list;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::string bytes(10u << 20, '\0');
        for (char& c : bytes) c = static_cast<char>(random());
        const std::string name = "part" + std::to_string(i) + ".bin";
        WriteFile((m_root / "src" / name).string(), bytes);
        list += " " + name;
    }
    // Changing into the folder first keeps the entry names bare, so they land directly in "big".
    const std::string command = "cd '" + (m_root / "src").string() + "' && zip -0 -q '" + Save("big.zip") + "'" + list;
    ASSERT_EQ(std::system(command.c_str()), 0);
    ASSERT_GE(std::filesystem::file_size(Save("big.zip")), 50u << 20);
    // Taken after the source files are written, so that this thread's own setup writes cannot
    // count.
    const std::uint64_t writesBefore = Host::ReplacingWritesOnThisThread();
    const double id = Num("zip_unzip_async", {S("big.zip"), S("big")});
    EXPECT_EQ(Frames(id).at("status").number, 0);
    EXPECT_EQ(Host::ReplacingWritesOnThisThread(), writesBefore) << "files written by the main thread";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string name = "part" + std::to_string(i) + ".bin";
        EXPECT_EQ(std::filesystem::file_size(Save("big/" + name)), 10u << 20) << name;
        EXPECT_EQ(ReadFile(Save("big/" + name)), ReadFile((m_root / "src" / name).string())) << name;
    }
}

} // namespace

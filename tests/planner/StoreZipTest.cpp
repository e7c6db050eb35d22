// The account's zip export and import through a stand-in file dialog: which files an archive
// holds, the default names, an export restored by an import byte for byte with a backup made
// first, and the archives an import refuses or only partly takes.
#include "Scenario.h"
#include "StoreScene.h"

#include "Files/IO/Zip_Archive.h"
#include "Host/FS/SafeWrite.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>

using namespace planner_test;
using namespace planner_test::store;

namespace {
std::set<std::string> EntryNames(const std::string& path) {
    const std::string bytes = ReadFile(path);
    std::vector<ZipEntryData> entries;
    Zip_ReadMemory(bytes.data(), bytes.size(), entries);
    std::set<std::string> names;
    for (const ZipEntryData& e : entries) names.insert(e.name);
    return names;
}
std::string WithoutStamp(const std::string& text) {
    return std::regex_replace(text, std::regex("\"sync_time\":\\[[0-9.]*\\]"), "\"sync_time\":[*]");
}
// Marks the named entry of a built archive as a Unix symbolic link (its bytes are the link's target).
std::vector<std::uint8_t> MarkSymlink(std::vector<std::uint8_t> bytes, const std::string& name) {
    for (std::size_t at = 0; at + 46 <= bytes.size(); ++at) {
        if (bytes[at] != 0x50 || bytes[at + 1] != 0x4b || bytes[at + 2] != 0x01 || bytes[at + 3] != 0x02) continue;
        const std::size_t length = bytes[at + 28] | (bytes[at + 29] << 8);
        if (std::string(bytes.begin() + at + 46, bytes.begin() + at + 46 + length) != name) continue;
        bytes[at + 5] = 3; // made on Unix
        const std::uint32_t attributes = 0120777u << 16;
        for (int i = 0; i < 4; ++i) bytes[at + 38 + i] = static_cast<std::uint8_t>(attributes >> (8 * i));
    }
    return bytes;
}
// An entry named "link.info" is stored as a symbolic link.
void Archive(const std::string& path, const std::vector<ZipEntryData>& entries) {
    const std::vector<std::uint8_t> bytes = MarkSymlink(Zip_BuildMemory(entries), "link.info");
    WriteFile(path, std::string(bytes.begin(), bytes.end()));
}
ZipEntryData Entry(const std::string& name, const std::string& text) {
    return {name, std::vector<std::uint8_t>(text.begin(), text.end())};
}
std::string StudentAccount(const std::string& email) {
    return R"({"main":["x","Ann","",")" + email + R"(","pw",""]})";
}
} // namespace

TEST_F(StoreTest, AnExportHoldsTheRecordedDataFilesAndAnImportRestoresThemAfterABackup) {
    const std::string area = m_saveArea, out = TempFolder("exports");
    Launch run = Berlin();
    UseDialog(run, area);
    run.hook = Play({
        {[area, out] {
             BuildWorld();
             SaveAll();
             qf::Ctx c = C();
             qf::CallScript(c, &qfl_Script_sc_save_account);
             // A name without a dot counts by its whole name; other kinds, unrecorded and missing
             // files stay out.
             for (const char* name : {"ann@x.org\\info", "ann@x.org\\notes.txt", "ann@x.org\\gone.info"}) {
                 V file = qf::CallScript(c, &qfl_Script_sc_file_text_open_write, name);
                 app::bi::file_text_write_string(c, file, "{}");
                 app::bi::file_text_close(c, file);
             }
             std::filesystem::remove(SaveFile(area, "ann@x.org/gone.info"));
             WriteFile(SaveFile(area, "ann@x.org/stray.info"), "{}");
             WriteFile(area + "/answer.txt", out + "/out.zip\n");
             qf::CallScript(c, &qfl_Script_sc_zip_account);
             WriteFile(area + "/answer.txt", out + "/course.zip\n");
             qf::CallScript(c, &qfl_Script_sc_zip_course);
             // The account's files go, then come back from the archive.
             for (const char* name : {"alg1.course", "calendar.events", "icals.info", "ccs.info", "preferences.info",
                                      "view.info", "alg1.ag", "info"})
                 qf::CallScript(c, &qfl_Script_sc_file_delete, V((std::string("ann@x.org\\") + name).c_str()));
             WriteFile(area + "/answer.txt", out + "/out.zip\n");
             qf::CallScript(c, &qfl_Script_sc_unzip_account);
         },
         nullptr,
         [](Probe& p) {
             p.Put("notices", Notices());
             p.Put("accounts", V(qf::Length(G(v::accounts))));
         },
         2},
    });
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    const std::set<std::string> exported = {"alg1.course",      "calendar.events", "icals.info", "ccs.info",
                                            "preferences.info", "view.info",       "alg1.ag",    "info",
                                            "account.info"};
    EXPECT_EQ(EntryNames(out + "/out.zip"), exported);
    EXPECT_EQ(EntryNames(out + "/course.zip"), exported);
    const std::string log = ReadFile(area + "/dialog.log");
    EXPECT_NE(log.find("Tidewell_Mar_2026_Ann_Lee"), std::string::npos) << log;
    EXPECT_NE(log.find("Ann_Lee_Tidewell_Mar_2026"), std::string::npos) << log;
    EXPECT_EQ(r.First("notices"), "");
    EXPECT_EQ(r.First("accounts"), "1");
    // Byte for byte but for the stamp of the import; the backup holds the account as it was.
    const std::string bytes = ReadFile(out + "/out.zip");
    std::vector<ZipEntryData> entries;
    ASSERT_TRUE(Zip_ReadMemory(bytes.data(), bytes.size(), entries));
    for (const ZipEntryData& e : entries)
        EXPECT_EQ(WithoutStamp(ReadFile(SaveFile(area, "ann@x.org/" + e.name))),
                  WithoutStamp(std::string(e.bytes.begin(), e.bytes.end())))
            << e.name;
    // The files had gone before the import, all but the account file.
    EXPECT_EQ(EntryNames(SaveFile(area, "backup_ann@x.org.zip")), std::set<std::string>{"account.info"});
    EXPECT_FALSE(std::filesystem::exists(SaveFile(area, "temp")) && !std::filesystem::is_empty(SaveFile(area, "temp")));
}

TEST_F(StoreTest, AnImportRefusesForeignAndOversizedArchivesAndTakesOnlyPlainDataFiles) {
    struct Case {
        const char* name;
        bool student; // the account in use
        std::vector<ZipEntryData> entries;
        const char* notice; // "" for an import that went ahead
    };
    const std::string refused = "Import account|The account could not be imported ";
    std::vector<ZipEntryData> many;
    for (int i = 0; i < 10001; ++i) many.push_back(Entry("f" + std::to_string(i) + ".info", "{}"));
    many.push_back(Entry("account.info", StudentAccount("ann@x.org")));
    const std::vector<Case> cases = {
        {"wrong role",
         false,
         {Entry("account.info", StudentAccount("ann@x.org"))},
         "because you are trying to import a student account"},
        {"another account",
         true,
         {Entry("account.info", StudentAccount("Bob@x.org"))},
         "because it belongs to another account."},
        {"no account file", true, {Entry("alg1.course", "{}")}, "for some unknown reason."},
        {"not a zip", true, {}, "for some unknown reason."},
        {"zip bomb",
         true,
         {Entry("account.info", StudentAccount("ann@x.org")), Entry("big.info", std::string((257u << 20), '0'))},
         "for some unknown reason."},
        {"many entries", true, many, "for some unknown reason."},
        {"unsafe names",
         true,
         {Entry("account.info", StudentAccount("ANN@x.org")), Entry("../x.info", "up"), Entry("..\\y.info", "up"),
          Entry("/abs.info", "abs"), Entry("a/../../z.info", "up"), Entry("delete.info", "mark"),
          Entry("noaccess.txt", "mark"), Entry("sub/inner.info", "deep"), Entry("kept.course", "{}"),
          Entry("link.info", "/etc/passwd"), Entry("twice.info", "first"), Entry("twice.info", "second")},
         ""},
    };
    const std::string area = m_saveArea, zips = TempFolder("zips");
    for (const Case& c : cases) {
        const std::string path = zips + "/" + c.name + ".zip";
        if (c.entries.empty())
            WriteFile(path, "not a zip at all");
        else
            Archive(path, c.entries);
    }
    Launch run = Berlin();
    UseDialog(run, area);
    Result r = InSignInRoom(
        [&](Probe& p) {
            for (const Case& c : cases) {
                UseAccount(c.student);
                qf::Ctx ctx = C();
                qf::CallScript(ctx, &qfl_Script_sc_save_account);
                WriteFile(area + "/answer.txt", zips + "/" + c.name + ".zip\n");
                qf::CallScript(ctx, &qfl_Script_sc_unzip_account);
                p.Put(std::string("notice ") + c.name, Notices());
                for (qf::With w(ctx, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(ctx);
            }
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    for (const Case& c : cases) {
        const std::string expected = *c.notice ? refused + c.notice + "\\n" : "";
        EXPECT_EQ(r.First(std::string("notice ") + c.name), expected) << c.name;
    }
    const std::string account = SaveFile(area, "ann@x.org/");
    EXPECT_TRUE(std::filesystem::exists(account + "kept.course"));
    // A link entry arrives as a plain file at most, and of two entries of one name the first is kept.
    EXPECT_FALSE(std::filesystem::is_symlink(account + "link.info"));
    EXPECT_EQ(ReadFile(account + "twice.info"), "first");
    for (const char* absent : {"delete.info", "noaccess.txt", "inner.info", "big.info", "f0.info"})
        EXPECT_FALSE(std::filesystem::exists(account + absent)) << absent;
    for (const char* outside : {"x.info", "y.info", "z.info", "abs.info", "../x.info"})
        EXPECT_FALSE(std::filesystem::exists(SaveFile(area, outside))) << outside;
    EXPECT_FALSE(std::filesystem::exists("/abs.info"));
    EXPECT_TRUE(!std::filesystem::exists(SaveFile(area, "temp")) || std::filesystem::is_empty(SaveFile(area, "temp")));
}

// An import stamps the scrambled preferences as it stamps every other data file: with its old
// stamp, the server's copy would count as newer and come back over the imported one.
TEST_F(StoreTest, AnImportStampsTheScrambledPreferencesAsItStampsEveryDataFile) {
    const std::string area = m_saveArea, archive = TempFolder("zips") + "/stamps.zip";
    Launch run = Berlin();
    UseDialog(run, area);
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount(true);
            qf::Ctx ctx = C();
            qf::CallScript(ctx, &qfl_Script_sc_save_account);
            const V scrambled = qf::CallScript(
                ctx, &qfl_Script_sc_safe_for_server,
                qf::CallScript(ctx, &qfl_Script_sc_encipher, V(R"({"sync_time":[1],"ui":[1,13,1,0,"Course"]})")));
            Archive(archive, {Entry("account.info", ReadFile(SaveFile(area, "ann@x.org/account.info"))),
                              Entry("alg1.course", R"({"sync_time":[1],"content":{}})"),
                              Entry("preferences.info", app::Text(scrambled))});
            WriteFile(area + "/answer.txt", archive + "\n");
            qf::CallScript(ctx, &qfl_Script_sc_unzip_account);
            const V preferences =
                qf::CallScript(ctx, &qfl_Script_sc_decipher,
                               qf::CallScript(ctx, &qfl_Script_sc_safe_for_server_reverse,
                                              V(ReadFile(SaveFile(area, "ann@x.org/preferences.info")).c_str())));
            p.Put("preferences", preferences);
            p.Put("course", V(ReadFile(SaveFile(area, "ann@x.org/alg1.course")).c_str()));
            p.Put("now", app::bi::string(ctx, qf::CallScript(ctx, &qfl_Script_sc_time_now_utc)));
            p.Put("notices", Notices());
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("notices"), "");
    const std::string stamp = "\"sync_time\":[" + r.First("now");
    EXPECT_NE(r.First("course").find(stamp), std::string::npos) << r.First("course");
    EXPECT_NE(r.First("preferences").find(stamp), std::string::npos) << r.First("preferences");
    EXPECT_NE(r.First("preferences").find(R"("ui":[1,13,1,0,"Course"])"), std::string::npos) << r.First("preferences");
}

// An import whose file cannot replace the account's own stops there: the account stays signed in,
// and the notice names the backup that holds the files as they were.
TEST_F(StoreTest, AnImportThatCannotReplaceAFileStopsAndNamesTheBackup) {
    const std::string area = m_saveArea, archive = TempFolder("zips") + "/blocked.zip";
    Launch run = Berlin();
    UseDialog(run, area);
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount(true);
            qf::Ctx ctx = C();
            qf::CallScript(ctx, &qfl_Script_sc_save_account);
            // A folder where the course file would go: neither a move nor a copy can replace it.
            std::filesystem::create_directories(SaveFile(area, "ann@x.org/alg1.course"));
            Archive(archive, {Entry("account.info", ReadFile(SaveFile(area, "ann@x.org/account.info"))),
                              Entry("alg1.course", R"({"sync_time":[1],"content":{}})")});
            WriteFile(area + "/answer.txt", archive + "\n");
            qf::CallScript(ctx, &qfl_Script_sc_unzip_account);
            p.Put("notices", Notices());
            p.Put("accounts", V(qf::Length(G(v::accounts))));
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("notices"), "Import account|The account could not be imported completely. Your previous files "
                                  "are in backup_ann@x.org.zip\\n");
    EXPECT_EQ(r.First("accounts"), "1");
    EXPECT_EQ(EntryNames(SaveFile(area, "backup_ann@x.org.zip")), std::set<std::string>{"account.info"});
}

// An archive at the bound of entries, each of one byte: the files reach the disk together after
// the last of them (a few flushes, not one or more per entry), and the list of files is written
// once; the import is whole.
TEST_F(StoreTest, AnImportOfManySmallFilesFlushesThemTogether) {
    const std::string area = m_saveArea, archive = TempFolder("zips") + "/many.zip";
    Launch run = Berlin();
    UseDialog(run, area);
    Result r = InSignInRoom(
        [&](Probe& p) {
            UseAccount(true);
            qf::Ctx ctx = C();
            qf::CallScript(ctx, &qfl_Script_sc_save_account);
            // The account's own file, and one-byte files up to the bound of entries.
            std::vector<ZipEntryData> entries = {
                Entry("account.info", ReadFile(SaveFile(area, "ann@x.org/account.info")))};
            for (std::size_t i = 1; i < kUnzipMostEntries; ++i)
                entries.push_back(Entry("e" + std::to_string(i) + ".ag", "x"));
            Archive(archive, entries);
            WriteFile(area + "/answer.txt", archive + "\n");
            const std::uint64_t before = Host::SyncCount();
            const auto start = std::chrono::steady_clock::now();
            qf::CallScript(ctx, &qfl_Script_sc_unzip_account);
            p.Put("ms", V(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count()));
            p.Put("flushes", V(double(Host::SyncCount() - before)));
            p.Put("notices", Notices());
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("notices"), "");
    // The backup flushes on its own; the unpacking and the copies once per folder each.
    EXPECT_LT(std::atof(r.First("flushes").c_str()), 30.0) << r.First("flushes");
    const std::string account = SaveFile(area, "ann@x.org/");
    for (const char* name : {"e1.ag", "e5000.ag", "e9999.ag"}) EXPECT_EQ(ReadFile(account + name), "x") << name;
    const std::string list = ReadFile(SaveFile(area, "list_of_files.txt"));
    EXPECT_NE(list.find("e9999.ag"), std::string::npos);
    EXPECT_NE(list.find("e1.ag"), std::string::npos);
    std::printf("import of %zu entries: %s ms, %s flushes\n", kUnzipMostEntries, r.First("ms").c_str(),
                r.First("flushes").c_str());
}

// The picture picker through the same dialog: a picture becomes the sign-in screen's, while a file
// too large to hold as text counts as a cancel, whether it can be loaded at all or not.
TEST_F(StoreTest, APickedFileTooLargeToHoldCountsAsACancel) {
    const std::string area = m_saveArea;
    const std::string picks = TempFolder("picks");
    std::filesystem::copy_file(std::string(QF_PLANNER_GOLDEN) + "/../../fuzz/sprite_image/rgba.png",
                               picks + "/small.png");
    for (const auto& [name, size] : {std::pair<const char*, std::uintmax_t>{"17mib", 17u << 20}, {"2gb", 2ull << 30}}) {
        WriteFile(picks + "/" + name + ".png", "");
        std::filesystem::resize_file(picks + "/" + name + ".png", size); // sparse: no disk is used
    }
    const char* const names[] = {"2gb", "17mib", "small"};
    Launch run = Berlin();
    UseDialog(run, area);
    Result r = InSignInRoom(
        [&](Probe& p) {
            qf::Ctx c = C();
            for (qf::With w(c, V(app::ob_login)); w.next();)
                for (const char* name : names) {
                    const double before = app::Num(app::M(c, v::image));
                    WriteFile(area + "/answer.txt", picks + "/" + name + ".png\n");
                    qf::CallScript(c, &qfl_Script_sc_get_open_filename, "Image|*.png", "", true);
                    p.Put(name, V(app::Num(app::M(c, v::image)) != before));
                    // As text, the same picks: nothing is read and nothing fails.
                    qf::CallScript(c, &qfl_Script_sc_get_open_filename, "Text|*.txt", "", false);
                }
        },
        run);
    ASSERT_EQ(r.exitCode, 0) << r.output.substr(0, 3000);
    EXPECT_EQ(r.First("2gb"), "0");
    EXPECT_EQ(r.First("17mib"), "0");
    EXPECT_EQ(r.First("small"), "1");
    EXPECT_FALSE(std::filesystem::exists(SaveFile(area, "crash.txt")));
    EXPECT_EQ(r.output.find("ERROR in"), std::string::npos);
    std::filesystem::remove_all(picks);
}

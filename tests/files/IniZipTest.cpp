// Ini files and zip archives.
#include "FilesFixture.h"

#include "Files/Base/IniFile.h"
#include "Files/IO/Zip_Archive.h"

#include <cstdlib>

using IniZipTest = FilesTest;

// One text packs the parser's edge cases, and each lookup below settles one of them.
TEST_F(IniZipTest, IniParsesTheFormatAsWritten) {
    // In [s] the first "key" wins: neither "key=second" nor the "key=dropped" under the repeated
    // [s] replaces "value".
    const std::string text = "ignored=1\n[s]\nkey = value ; note\nq=\"a ; b\"\nempty=\n  # comment\ncomment= ;x\n"
                             "Key=upper\nkey=second\nno equals\nnext=v\n[s]\nkey=dropped\n[t]\nk='quoted' tail\n";
    IniFile ini(text.c_str(), text.size());
    auto value = [&](const char* s, const char* k) {
        const IniPair* p = ini.FindPair(s, k);
        return p ? p->value : std::string("<none>");
    };
    EXPECT_EQ(value("s", "key"), "value");
    // Quotes protect the semicolon, which in the unquoted "value ; note" starts a comment.
    EXPECT_EQ(value("s", "q"), "a ; b");
    // A key with nothing after the equals sign, or only a comment there, leaves no pair at all.
    EXPECT_EQ(value("s", "empty"), "<none>");
    EXPECT_EQ(value("s", "comment"), "<none>");
    EXPECT_EQ(value("s", "Key"), "upper");
    // A key runs up to the next equals sign even across a line break, so the line without one
    // joins the name after it.
    EXPECT_EQ(value("s", "no equals\nnext"), "v");
    // The value ends at the closing quote, so " tail" is dropped.
    EXPECT_EQ(value("t", "k"), "quoted");
    EXPECT_EQ(value("s", "ignored"), "<none>");
    ini.SetValue("t", "z", "1");
    // Sixteen characters are "[s]\r\n" (5) plus key="value" (11): values are written back in
    // quotes, with CRLF line ends.
    EXPECT_EQ(ini.Serialise().substr(0, 16), "[s]\r\nkey=\"value\"");
}

TEST_F(IniZipTest, IniBuiltinsRoundTripAndReportWithoutAFile) {
    // Closing with nothing open returns an empty string and adds no error, so the list below holds
    // just the three calls after it.
    EXPECT_EQ(Text("ini_close"), "");
    Call("ini_read_string", {S("a"), S("b"), S("c")});
    Call("ini_write_real", {S("a"), S("b"), N(1)});
    Call("ini_key_delete", {S("a"), S("b")});
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Trying to read from undefined INI file",
                                                  "Trying to write to undefined INI file",
                                                  "Trying to change undefined INI file"}));
    Call("ini_open", {S("settings.ini")});
    // The default comes back as text even when it was passed as a number.
    EXPECT_EQ(Text("ini_read_string", {S("x"), S("y"), N(5)}), "5");
    Call("ini_write_string", {S("main"), S("name"), S("  padded ; kept ")});
    Call("ini_write_real", {S("main"), S("ratio"), N(0.1)});
    // Closing and reopening sends the values through the file, so the reads below don't depend on
    // what the first open held in memory.
    Call("ini_close");
    Call("ini_open", {S("settings.ini")});
    // The outer spaces and the semicolon survive because the value is stored in quotes.
    EXPECT_EQ(Text("ini_read_string", {S("main"), S("name"), S("")}), "  padded ; kept ");
    EXPECT_EQ(Text("ini_read_string", {S("main"), S("ratio"), S("")}), "0.100000");
    EXPECT_EQ(Num("ini_read_real", {S("main"), S("ratio"), N(0)}), 0.1);
    Call("ini_write_string", {S("SYSTEM_COMMAND"), S("INI_FILE_FLUSH"), S("NOW")});
    EXPECT_NE(ReadFile(Save("settings.ini")).find("ratio=\"0.100000\""), std::string::npos);
    Call("ini_close");
    // An ini that is opened and closed without a write must not create its file.
    Call("ini_open", {S("untouched.ini")});
    Call("ini_close");
    EXPECT_FALSE(std::filesystem::exists(Save("untouched.ini")));
}

TEST_F(IniZipTest, ZipRoundTripAndRefusals) {
    const std::vector<ZipEntryData> entries{
        {"a.txt", {'h', 'i'}}, {"dir/b.txt", {'x'}}, {"../evil.txt", {'e'}}, {"empty.txt", {}}, {"kept.txt", {}}};
    const std::vector<std::uint8_t> archive = Zip_BuildMemory(entries);
    ASSERT_FALSE(archive.empty());
    WriteFile(Save("in.zip"), std::string(archive.begin(), archive.end()));
    WriteFile(Save("out/kept.txt"), "before");
    // Every entry counts; the empty ones write nothing, and a file at such a path keeps its bytes.
    EXPECT_EQ(Num("zip_unzip", {S("in.zip"), S("out")}), 5);
    EXPECT_EQ(ReadFile(Save("out/a.txt")), "hi");
    EXPECT_EQ(ReadFile(Save("out/dir/b.txt")), "x");
    EXPECT_FALSE(std::filesystem::exists(Save("out/empty.txt")));
    EXPECT_EQ(ReadFile(Save("out/kept.txt")), "before");
    // "out/../evil.txt" would land in the save folder itself. The entry is skipped yet still
    // counted in the 5.
    EXPECT_FALSE(std::filesystem::exists(m_root / "save" / "evil.txt"));
    // The refusal names the full path, on the debug console.
    EXPECT_NE(
        m_console.text.find("UNZIP: Suspicious zip entry file will be ignored: " + Save("out") + "/../evil.txt\n"),
        std::string::npos)
        << m_console.text;
    WriteFile(Save("not.zip"), "this is not a zip file at all");
    EXPECT_EQ(Num("zip_unzip", {S("not.zip"), S("out2")}), 0);
    EXPECT_EQ(Num("zip_unzip", {S("missing.zip"), S("out3")}), 0);
    std::vector<ZipEntryData> back;
    // A zip keeps its central directory at the end, so the first half of the archive can't be
    // read.
    EXPECT_FALSE(Zip_ReadMemory(archive.data(), archive.size() / 2, back));
}

TEST_F(IniZipTest, ZipSaveWritesTheArchiveAndPostsItsEvent) {
    WriteFile(Save("one.txt"), "first");
    // The second source exists just in the bundle, so adding it shows that sources are looked up
    // there too.
    WriteFile(Bundle("two.txt"), "second");
    // A level out of range is reported on the console, not in the error list, and the object stays
    // usable.
    RValue zip = Call("zip_create", {N(12)});
    EXPECT_NE(m_console.text.find("compression level must be between 0 and 9"), std::string::npos);
    // A zip without entries refuses to save and returns -1, with no error raised.
    EXPECT_EQ(Num("zip_save", {zip, S("empty.zip")}), -1);
    EXPECT_EQ(Num("zip_add_file", {zip, S("one.txt"), S("one.txt")}), 0);
    // The name inside the archive comes first, then the source file.
    EXPECT_EQ(Num("zip_add_file", {zip, S("sub/two.txt"), S("two.txt")}), 0);
    EXPECT_EQ(Num("zip_add_file", {zip, N(1), S("two.txt")}), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "zip_add_file() - second argument should be path to destination location in zip file"});
    const double id = Num("zip_save", {zip, S("out/pack.zip")});
    EXPECT_GE(id, 0);
    const std::string bytes = ReadFile(Save("out/pack.zip"));
    std::vector<ZipEntryData> back;
    ASSERT_TRUE(Zip_ReadMemory(bytes.data(), bytes.size(), back));
    // Two entries: the refused add left nothing behind. This must hold before back[1] is read.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].name, "sub/two.txt");
    EXPECT_EQ(std::string(back[1].bytes.begin(), back[1].bytes.end()), "second");
    // The zip command reads it too.
    const std::string command = "unzip -tq '" + Save("out/pack.zip") + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

// A zip object stays saving until its event is delivered: a second save and new entries are
// refused meanwhile, and once the event is there the object saves again.
TEST_F(IniZipTest, AZipBeingSavedRefusesEntriesAndSavesUntilItsEvent) {
    WriteFile(Save("one.txt"), "first");
    RValue zip = Call("zip_create");
    // The entry is needed, since an empty zip would refuse the save below.
    ASSERT_EQ(Num("zip_add_file", {zip, S("one.txt"), S("one.txt")}), 0);
    const double id = Num("zip_save", {zip, S("a.zip")});
    ASSERT_GE(id, 0);
    // Both refusals must be tried before Deliver, which ends the saving state.
    EXPECT_EQ(Num("zip_save", {zip, S("b.zip")}), -1);
    EXPECT_EQ(Num("zip_add_file", {zip, S("two.txt"), S("one.txt")}), -1);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{
                  "zip_save() - can't trigger save as a save of the specified zip file is currently in progress",
                  "zip_add_file() - can't add new file as specified zip file is currently being saved"}));
    int subtype = 0;
    const auto results = Deliver(1, nullptr, &subtype);
    EXPECT_EQ(subtype, 72);
    ASSERT_EQ(results.size(), 1u);
    // The event carries the id that zip_save returned, which lets a script match it to its save.
    EXPECT_EQ(results.begin()->second.at("id").number, id);
    EXPECT_EQ(results.begin()->second.at("status").number, 0);
    EXPECT_GE(Num("zip_save", {zip, S("b.zip")}), 0);
    EXPECT_NE(ReadFile(Save("b.zip")), "<missing>");
}

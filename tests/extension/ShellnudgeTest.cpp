// shellnudge_raw reached through the extension mechanism from a data file declared in the
// builder's JSON form, with a stub opener on PATH that records the arguments it was given.
#include "ExtensionFixture.h"

#include "builder/Project.h"
#include "support/WaitFor.h"

#include <cstdlib>
#include <fstream>

namespace {

// Each test calls Open, which goes through the bound library function to the stub opener, and then
// reads what the stub received with Record. PATH and QF_STUB_RECORD carry the setup to the stub
// through the process environment.
class Shellnudge : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        Install(QF_SHELLNUDGE_LIBRARY, "shellnudge_ext.so");
        std::filesystem::create_directory(program_ / "bin");
        // The stub writes its arguments, each ended by a line feed, and a count line.
        std::ofstream(program_ / "bin/xdg-open") << "#!/bin/sh\n"
                                                    "out=\"$QF_STUB_RECORD\"\n"
                                                    "{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } "
                                                    "> \"$out.tmp\"\n"
                                                    "mv \"$out.tmp\" \"$out\"\n";
        // A newly written file is not executable, and a PATH search would not run the stub without
        // this permission.
        std::filesystem::permissions(program_ / "bin/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied at once, because the setenv below may invalidate the pointer from getenv.
        savedPath_ = path ? path : "";
        // The stub's folder comes first so that it wins over an installed opener. The old folders
        // stay because the stub itself needs mv.
        stubPath_ = (program_ / "bin") + ":" + savedPath_;
        setenv("PATH", stubPath_.c_str(), 1);
        setenv("QF_STUB_RECORD", (program_ / "record.txt").c_str(), 1);

        const std::string json = R"({
          "header": { "project_name": "ShellnudgeTest" },
          "extensions": [{ "name": "shellnudge_ext", "version": "1.0.0",
                           "files": [{ "file": "shellnudge_ext.dll",
                                       "functions": [{ "name": "shellnudge_raw", "returns": "number",
                                                       "args": ["string", "string", "string", "number"] }] }] }]
        })";
        qfbuild::Project project;
        std::string error;
        ASSERT_TRUE(qfbuild::Project_Parse(json, "test.json", program_.Path(), project, error)) << error;
        // The builder gives the function the first id, 1.
        ASSERT_EQ(project.extensions[0]->files[0].functions[0].id, 1);
        ASSERT_TRUE(Load(qfbuild::Project_Build(project)));
        // An unbound function also returns 0, so without this check the tests that expect 0 could
        // pass with no library loaded.
        ASSERT_GE(g_ExtensionBoundIndex[1], 0) << AllText();
    }
    void TearDown() override {
        // The environment belongs to the whole process, so later tests would otherwise still find
        // the stub's folder on PATH.
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("QF_STUB_RECORD");
        ExtensionTest::TearDown();
    }

    // The recorded argument lines, once the stub has run (it moves the whole record into place).
    std::vector<std::string> Record() const {
        const std::string file = program_ / "record.txt";
        // The opener runs on its own, so the file may appear after the call has returned. The
        // first line read is the argument count, and the arguments follow.
        EXPECT_TRUE(test_support::WaitFor([&] { return std::filesystem::exists(file); }, "the opener's record"));
        std::vector<std::string> lines;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Gives 1 when the opener was started and 0 when not. The second text is passed along, but the
    // recorded single argument shows that it does not reach the opener.
    double Open(const std::string& file, const char* verb) {
        return Number(1, {Str(file.c_str()), Str("--ignored params"), Str(verb), Num(1)});
    }

    std::string savedPath_, stubPath_;
};

TEST_F(Shellnudge, HostileTextArrivesAsOneArgument) {
    // Spaces, quotes, substitutions, a pipe and a semicolon would be split or expanded if a shell
    // parsed the text. One argument equal to the input shows that none did.
    const std::string text = "/tmp/a b/it's \"quoted\"; touch pwned; $(id) `id` | cat &";
    EXPECT_EQ(Open(text, "open"), 1);
    const std::vector<std::string> lines = Record();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[1], text);
    // The touch names a relative path, so its file would land in the working directory; the
    // program folder is checked as well.
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_FALSE(program_.Exists("pwned"));
}

TEST_F(Shellnudge, EmptyVerbOpensAndLongTextsAreCut) {
    // 20 characters plus 2000 give 2020, of which the opener receives the first 1023: the 20 and
    // then 1003 of the q's.
    const std::string text = "https://example.org/" + std::string(2000, 'q');
    EXPECT_EQ(Open(text, ""), 1);
    const std::vector<std::string> lines = Record();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], text.substr(0, 1023));
}

TEST_F(Shellnudge, OtherVerbsAndAMissingOpenerGiveZero) {
    struct Case {
        const char* file;
        const char* verb;
        bool openerOnPath;
    };
    // Two verbs other than open, an empty file name, and a valid request with no opener to be
    // found.
    const Case cases[] = {
        {"notes.txt", "print", true}, {"notes.txt", "edit", true}, {"", "open", true}, {"notes.txt", "open", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.verb);
        // The folder "nothing" is never created, so a search of this PATH finds no program at all.
        setenv("PATH", c.openerOnPath ? stubPath_.c_str() : (program_ / "nothing").c_str(), 1);
        EXPECT_EQ(Open(c.file, c.verb), 0);
    }
    EXPECT_FALSE(program_.Exists("record.txt"));
}

} // namespace

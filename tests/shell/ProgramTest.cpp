// The real program, run from a scratch working folder as a user would.
#include "support/ShellTempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ProgramPath() {
    char self[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", self, PATH_MAX);
    if (n <= 0) return {};
    // tests/test_shell -> ../Tidewell
    return (std::filesystem::path(std::string(self, static_cast<std::size_t>(n))).parent_path().parent_path() /
            "Tidewell")
        .string();
}

// Runs the program in the folder; its standard output goes to "stdout.txt" there.
int RunProgram(const ShellTempFolder& dir, const std::string& arguments) {
    const std::string command =
        "cd '" + dir.Path() + "' && '" + ProgramPath() + "' " + arguments + " > stdout.txt 2> stderr.txt < /dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Program : public testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ProgramPath())) GTEST_SKIP() << "no Tidewell beside the tests";
    }
    ShellTempFolder m_dir;
};

TEST_F(Program, HeadlessWithAMissingGameEndsWithExitCodeOneAfterTheStartUpLines) {
    m_dir.Write("icon@2x.png", "png");
    m_dir.Write("@escape.txt", "stays");
    EXPECT_EQ(RunProgram(m_dir, "-headless -game missing.win -output out.log -debugoutput debug.log"), 1);
    const std::string out = m_dir.Read("stdout.txt");
    EXPECT_EQ(out.find("\n***************************************\n *     Quillfen v"), 0u);
    EXPECT_NE(out.find("Setting scheduler resolution to 1\n"), std::string::npos);
    EXPECT_NE(out.find("Create Error Form\n"), std::string::npos);
    EXPECT_NE(m_dir.Read("debug.log").find("Create Error Form\n"), std::string::npos);
    EXPECT_EQ(m_dir.Read("icon/2x.png"), "png");
    EXPECT_EQ(m_dir.Read("@escape.txt"), "stays");
}

TEST_F(Program, HeadlessWithTheDataFileBesideTheProgramStartsAndEnds) {
    const bool haveData = std::filesystem::exists(std::filesystem::path(ProgramPath()).parent_path() / "data.win");
    const int code = RunProgram(m_dir, "-headless -output out.log");
    EXPECT_EQ(code, haveData ? 0 : 1);
    if (haveData) {
        EXPECT_NE(m_dir.Read("out.log").find("Run_Start\n"), std::string::npos);
    }
}

} // namespace

// A child process that dereferences null with the crash handler installed: it ends with exit code
// 1, prints the header lines, and leaves one report (the message, the script stack, the native
// stack, the log tail) in the folder; the next start offers it once.
#include "Files/Code/Console.h"
#include "Files/Code/StackTrace.h"
#include "Files/Runner/ShellServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Writes through null and never comes back. Where the compiler sees a callee that never returns
// and reads nothing, it may drop the caller's stores that only the crash handler reads (GCC does
// at -O1 already): the crash then shows whether every trace record is complete once the head
// names it.
[[noreturn, gnu::noinline]] void DereferenceNull() {
    *static_cast<volatile int*>(nullptr) = 1;
    __builtin_trap();
}

// The script stack of the crashing child, innermost first, as the report lists it.
std::string ExpectedStack(bool inScript) {
    return inScript ? "string_length\nqfl_Script_crashy:13\nqfl_Object_planner_Step_0:4\n"
                    : "qfl_Object_planner_Step_0:4\n";
}

class CrashReport : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/qf_crash_XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Runs a child that crashes in an event or, with inScript, in a built-in that a script called
    // from the event; its standard output goes to "out.txt". Returns its exit code.
    int CrashChild(bool fullDump, const std::string& dumpFolder, bool inScript) {
        const std::string out = m_folder + "/out.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(fd, 1);
            Crash_InstallHandlers(fullDump, dumpFolder.c_str());
            g_OutputConsole->Output("the line before the crash, %d\n", 42);
            // Not zeroed, as a compiled function's record is not: what the push leaves unwritten
            // is whatever the stack held.
            StackTraceRecord event, script, builtin;
            StackTrace_Push(&event, "qfl_Object_planner_Step_0", 3);
            if (inScript) {
                StackTrace_Push(&script, "qfl_Script_crashy", 12);
                script.argumentCount = 0;
                StackTrace_Push(&builtin, "string_length", -1);
            }
            DereferenceNull();
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
        }
        m_out = ReadAll(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::vector<std::filesystem::path> Reports(const std::string& folder) {
        std::vector<std::filesystem::path> found;
        for (const auto& e : std::filesystem::directory_iterator(folder))
            if (e.path().extension() == ".dmp") found.push_back(e.path());
        return found;
    }
    std::string m_folder;
    std::string m_out;
};

TEST_F(CrashReport, ACrashLeavesOneReportAndEndsWithCodeOne) {
    struct Case {
        bool fullDump;
        const char* sub; // the dump folder under the test's, with or without a separator at the end
        bool inScript;
    };
    const Case cases[] = {{false, "dumps", true}, {true, "full/", true}, {false, "outside", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sub);
        const std::string folder = m_folder + "/" + c.sub;
        ASSERT_EQ(CrashChild(c.fullDump, folder, c.inScript), 1) << m_out;
        // Every record whole, in order, and nothing else; the failing function is the script, not
        // the built-in above it.
        const std::string failing = c.inScript ? "Failing function is\nqfl_Script_crashy\n" : "";
        EXPECT_TRUE(Has(m_out, "\nException detected during headless!\nQFL stack frame is!\n" +
                                   ExpectedStack(c.inScript) + failing))
            << m_out;
        EXPECT_EQ(Has(m_out, "Failing function is\nqfl_Script_crashy\n"), c.inScript) << m_out;
        EXPECT_TRUE(Has(m_out, "Exception happened code=0000000b address=0x0\n")) << m_out;
        const std::vector<std::filesystem::path> reports = Reports(folder);
        ASSERT_EQ(reports.size(), 1u);
        // One separator between the folder and the name, whether the folder ended with one or not.
        std::string dir = folder;
        if (dir.back() != '/') dir += '/';
        EXPECT_TRUE(Has(m_out, "Minidump filepath is " + dir + reports[0].filename().string() + ".\n")) << m_out;
        EXPECT_EQ(reports[0].filename().string().size(), 36u + 4u);
        const std::string report = ReadAll(reports[0].string());
        EXPECT_EQ(report.rfind("Quillfen crash report\nException happened code=0000000b (SIGSEGV) address=0x0\n", 0),
                  0u)
            << report;
        EXPECT_TRUE(Has(report, "\n\nScript stack:\n" + ExpectedStack(c.inScript) + "\nNative stack:\n")) << report;
        EXPECT_TRUE(Has(report, "test_shell")) << "the native stack names the program";
        EXPECT_TRUE(Has(report, "\nLog tail:\n"));
        EXPECT_TRUE(Has(report, "the line before the crash, 42\n"));
        EXPECT_EQ(Has(report, "\nMemory map:\n"), c.fullDump);
    }
}

TEST_F(CrashReport, TheNextStartOffersAReportOnce) {
    const std::string folder = m_folder + "/dumps";
    ASSERT_EQ(CrashChild(false, folder, true), 1);
    const std::vector<std::filesystem::path> reports = Reports(folder);
    ASSERT_EQ(reports.size(), 1u);
    // Not ours: a file with the same ending is left alone.
    std::ofstream(folder + "/other.dmp") << "MDMP";
    testing::internal::CaptureStdout();
    const std::vector<std::string> offered = Crash_OfferEarlierReports(folder, false);
    const std::string said = testing::internal::GetCapturedStdout();
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0], reports[0].string());
    EXPECT_TRUE(Has(said, "The last run ended with a crash; its report is " + reports[0].string() + "\n")) << said;
    EXPECT_TRUE(std::filesystem::exists(reports[0].string() + ".seen"));
    EXPECT_TRUE(std::filesystem::exists(folder + "/other.dmp"));
    EXPECT_TRUE(Crash_OfferEarlierReports(folder, false).empty());
    EXPECT_TRUE(Crash_OfferEarlierReports(m_folder + "/missing", false).empty());
}

} // namespace

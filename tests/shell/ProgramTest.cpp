// The real program, run from a scratch working folder as a user would.
#include "support/ShellTempFolder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>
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

// Runs the program in the folder (after `launcher`, e.g. "env NAME=VALUE"); its standard output
// goes to "stdout.txt" there, its standard error to "stderr.txt".
int RunProgram(const ShellTempFolder& dir, const std::string& arguments, const std::string& launcher = "") {
    const std::string command = "cd '" + dir.Path() + "' && " + launcher + " '" + ProgramPath() + "' " + arguments +
                                " > stdout.txt 2> stderr.txt < /dev/null";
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
    const int code = RunProgram(m_dir, "-headless -output out.log -debugoutput debug.log");
    EXPECT_EQ(code, haveData ? 0 : 1);
    if (haveData) {
        EXPECT_NE(m_dir.Read("out.log").find("Run_Start\n"), std::string::npos);
        // Paths in the log are in this system's form.
        const std::string debug = m_dir.Read("debug.log");
        EXPECT_NE(debug.find("SavePrePend = /"), std::string::npos) << debug;
        EXPECT_EQ(debug.find('\\'), std::string::npos) << debug;
    }
}

// The messages of a missing game name the file the user gave, whatever form the name took.
TEST_F(Program, AMissingGameIsNamedAsGiven) {
    const std::string folder = std::filesystem::canonical(m_dir.Path()).string();
    const struct {
        std::string given, named;
    } cases[] = {
        {"sub/missing.win", folder + "/sub/missing.win"},
        {"'sub\\missing.win'", folder + "/sub/missing.win"},
        {"./sub/../missing.win", folder + "/missing.win"},
        {"/nonexistent/qf/missing.win", "/nonexistent/qf/missing.win"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunProgram(m_dir, "-headless -game " + c.given), 1) << c.given;
        const std::string said = m_dir.Read("stdout.txt") + m_dir.Read("stderr.txt");
        EXPECT_NE(said.find("FAILED to load File " + c.named + "\n"), std::string::npos) << c.given << "\n" << said;
        EXPECT_NE(said.find("Unable to find game!!: " + c.named), std::string::npos) << c.given << "\n" << said;
    }
}

// A user whose DISPLAY names no X server is told so, instead of a window that nobody sees.
TEST_F(Program, ADisplayThatCannotBeOpenedEndsWithExitCodeOneAndSaysWhich) {
    EXPECT_EQ(RunProgram(m_dir, "", "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:qf-none"), 1);
    EXPECT_NE(
        m_dir.Read("stderr.txt").find("Cannot open the display DISPLAY=:qf-none: no display server answers there"),
        std::string::npos)
        << m_dir.Read("stderr.txt");
}

// The dynamic loader's account of the libraries a run opened (LD_DEBUG_OUTPUT files in `dir`).
std::string LoaderLog(const ShellTempFolder& dir) {
    std::string all;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) {
            std::ifstream in(entry.path());
            all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    return all;
}

// On an X display the window's GL library is loaded on a thread of its own as the window system
// starts, so a start whose display cannot be opened (which ends before any window) has opened it;
// a headless one, which makes no window, never does.
TEST_F(Program, TheGLLibraryIsLoadedAheadOnlyForAWindowOnAnXDisplay) {
    const std::string loader = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY -u SDL_OPENGL_LIBRARY "
                               "-u SDL_VIDEO_X11_FORCE_EGL DISPLAY=:qf-none LD_DEBUG=files LD_DEBUG_OUTPUT='" +
                               m_dir.Path() + "/ld'";
    EXPECT_EQ(RunProgram(m_dir, "", loader), 1);
    EXPECT_NE(m_dir.Read("stderr.txt").find("Cannot open the display DISPLAY=:qf-none"), std::string::npos)
        << m_dir.Read("stderr.txt");
    EXPECT_NE(LoaderLog(m_dir).find("file=libGL.so.1 [0];  dynamically loaded by " + ProgramPath()), std::string::npos);
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        if (entry.path().filename().string().rfind("ld.", 0) == 0) std::filesystem::remove(entry.path());
    EXPECT_EQ(RunProgram(m_dir, "-headless -game missing.win", loader), 1);
    const std::string log = LoaderLog(m_dir);
    EXPECT_NE(log.find("calling init"), std::string::npos);
    EXPECT_EQ(log.find("libGL.so.1"), std::string::npos);
}

// The bytes of a data file: "FORM", its length (file size - 8, plus delta) and the chunks.
std::string DataFileBytes(const std::vector<std::pair<std::string, std::string>>& chunks, int delta = 0) {
    std::string body;
    auto put32 = [](std::string& to, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) to += char((v >> (8 * i)) & 0xFF);
    };
    for (const auto& [tag, data] : chunks) {
        body += tag;
        put32(body, std::uint32_t(data.size()));
        body += data;
    }
    std::string file = "FORM";
    put32(file, std::uint32_t(int(body.size()) + delta));
    return file + body;
}

// A version-17 header chunk with a project name (the string sits after the header's 176 bytes).
std::string HeaderChunk() {
    std::string header(176, '\0');
    header[0] = 1;
    header[1] = 17;
    return header;
}

struct MalformedCase {
    const char* name;
    std::string bytes;
    std::vector<const char*> expected; // on the standard output or error
};

void PrintTo(const MalformedCase& c, std::ostream* os) {
    *os << c.name;
}

class MalformedDataFile : public Program, public testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedDataFile, ReportsAndEndsWithExitCodeOne) {
    const MalformedCase& c = GetParam();
    {
        std::ofstream out(m_dir / "some.win", std::ios::binary);
        out << c.bytes;
    }
    EXPECT_EQ(RunProgram(m_dir, "-headless -game some.win"), 1);
    // The message box of a headless run is the standard error.
    const std::string out = m_dir.Read("stdout.txt") + m_dir.Read("stderr.txt");
    for (const char* e : c.expected) EXPECT_NE(out.find(e), std::string::npos) << e << "\n---\n" << out;
    EXPECT_EQ(out.find("Run_Start"), std::string::npos);
}

const MalformedCase kMalformedCases[] = {
    {"wrong container length",
     DataFileBytes({{"GEN8", HeaderChunk()}}, -1),
     {"Error attempting to load wad file with unexpected size 192 szFORM 183"}},
    {"unknown chunk",
     DataFileBytes({{"GEN8", HeaderChunk()}, {"ABCD", "1234"}}),
     {"unknown Chunk ABCD:1145258561\n", "Failed to load the game\n"}},
    {"chunk past the end",
     [] {
         std::string bytes = DataFileBytes({{"GEN8", HeaderChunk()}, {"OPTN", std::string(64, '\0')}});
         bytes[8 + 8 + 176 + 4] = 65; // one byte more than the file holds
         return bytes;
     }(),
     {"Chunk OPTN at offset 192 runs past the end of the file"}},
    {"not a data file at all", "FOR", {"unexpected size 3 szFORM 0"}},
    // A load error that ends the process from inside the chunk pass, after loading has started the
    // collector thread: the exit code stays 1 (an exit that met the running thread would abort).
    {"unknown function in the function chunk",
     [] {
         // The chunk's data starts at 200: one record whose name is the text after it, at 216.
         std::string func;
         for (std::uint32_t v : {1u, 216u, 0u, 0u})
             for (int i = 0; i < 4; ++i) func += char((v >> (8 * i)) & 0xFF);
         func += std::string("no_such_function\0\0\0\0", 20);
         return DataFileBytes({{"GEN8", HeaderChunk()}, {"FUNC", func}});
     }(),
     {"Unable to find function no_such_function"}},
    {"empty file", "", {"FAILED to load File", "Unable to find game!!"}},
};

INSTANTIATE_TEST_SUITE_P(Program, MalformedDataFile, testing::ValuesIn(kMalformedCases), [](const auto& info) {
    std::string name = info.param.name;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

TEST_F(Program, GameFileFromTheCommandLineWithItsOptionsIniBesideIt) {
    std::filesystem::create_directory(m_dir / "game");
    {
        std::ofstream out(m_dir / "game/some.win", std::ios::binary);
        out << DataFileBytes({{"GEN8", HeaderChunk()}});
    }
    m_dir.Write("game/options.ini", "[Windows]\nSleepMargin=3\n[DEFAULT]\nTrace=1\n");
    EXPECT_EQ(RunProgram(m_dir, "-headless -game game/some.win -debugoutput debug.log"), 0);
    const std::string log = m_dir.Read("debug.log");
    const std::string folder = std::filesystem::canonical(m_dir.Path()).string() + "/game";
    EXPECT_NE(log.find("RunnerLoadGame: " + folder + "/some.win\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Checking if INIFile exists at " + folder + "/options.ini\n"), std::string::npos);
    EXPECT_NE(log.find("INIFile " + folder + "/options.ini Exists, loading....\n"), std::string::npos);
    EXPECT_NE(log.find("Loaded File " + folder + "/some.win(192)\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Get Header Information\n"), std::string::npos);
    EXPECT_NE(log.find("Process Chunk: GEN8   176"), std::string::npos);
    EXPECT_NE(m_dir.Read("stdout.txt").find("Run_Start\n"), std::string::npos);
}

// The debug information is read from the game file's name with everything from its last "."
// replaced by ".zddebug". For a game file without an extension in a folder whose name holds a dot
// that names a file beside the folder, outside the game's folder: it is not read.
TEST_F(Program, TheDebugInformationFileIsTheGameFilesNameWithItsExtensionReplaced) {
    const struct {
        const char* game;
        const char* debug;
        bool read;
    } cases[] = {
        {"g.d/game.win", "g.d/game.zddebug", true},
        {"g.d/game", "g.zddebug", false},
    };
    std::filesystem::create_directory(m_dir / "g.d");
    for (const auto& c : cases) {
        {
            std::ofstream out(m_dir / c.game, std::ios::binary);
            out << DataFileBytes({{"GEN8", HeaderChunk()}});
        }
        {
            std::ofstream out(m_dir / c.debug, std::ios::binary);
            out << DataFileBytes({{"DBGI", std::string(8, '\0')}});
        }
        EXPECT_EQ(RunProgram(m_dir, std::string("-headless -game ") + c.game + " -debugoutput debug.log"), 0) << c.game;
        const std::string log = m_dir.Read("debug.log");
        EXPECT_EQ(log.find("Process Chunk: DBGI   8\n") != std::string::npos, c.read) << c.game << "\n" << log;
        std::filesystem::remove(m_dir / c.debug);
        std::filesystem::remove(m_dir / "debug.log");
    }
}

} // namespace

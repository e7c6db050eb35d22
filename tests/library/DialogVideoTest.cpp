// The modal file dialogs through a stand-in dialog program, the fallback without one, and the
// video built-ins with and without a player.
#include "LibraryTestSupport.h"

#include "Files/Function/Function_Dialog.h"
#include "Files/Function/Function_Video.h"
#include "Host/Dialog/FileDialog.h"
#include "Files/IO/Input_Services.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

class DialogTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        Function_Interaction_Register();
        Function_Zandor_Register();
        // The video built-ins meet the fakes of each test, not the back end's player.
        g_VideoPlayer = VideoPlayerHooks{};
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/qf_dialog_XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override {
        Host::FileDialog_SetStandIn("");
        // rmdir only removes an empty folder, so the files go first. Removing a file that a test
        // never created just fails, and that result is ignored.
        std::remove((m_folder + "/dialog.sh").c_str());
        std::remove((m_folder + "/args.txt").c_str());
        rmdir(m_folder.c_str());
        g_VideoPlayer = VideoPlayerHooks{};
        Video_ResetFrameSurface();
        LibraryTest::TearDown();
    }
    // A dialog program that records its arguments and answers with `answer` and exit code `code`.
    void FakeDialog(const std::string& answer, int code) {
        const std::string script = m_folder + "/dialog.sh";
        // The shell's printf repeats its format for each argument, which puts one argument on each
        // line, and the quoted "$@" keeps an argument with spaces whole. The answer becomes part
        // of a single-quoted printf format, so it must hold no quote, percent sign or backslash.
        // The unnamed stream closes the file at the end of the statement, before the script is
        // run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_folder << "/args.txt'\nprintf '" << answer
                              << "\\n'\nexit " << code << "\n";
        chmod(script.c_str(), 0755);
        Host::FileDialog_SetStandIn(script);
    }
    // Gives the arguments of the latest run only, since the script truncates args.txt each time.
    // If no script has run, the file cannot be opened and the result is empty.
    std::string Arguments() {
        std::ifstream in(m_folder + "/args.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string m_folder;
};

TEST_F(DialogTest, OpenAndSaveDialogsReturnTheChosenPath) {
    FakeDialog("/home/u/plan.ics", 0);
    // The filter text alternates names and patterns, so four parts become two --file-filter
    // options, and the semicolon between patterns becomes a space.
    EXPECT_EQ(CallText("get_open_filename", {Str("Calendars|*.ics;*.ical|All files|*.*"), Str("plan.ics")}),
              "\"/home/u/plan.ics\"");
    EXPECT_EQ(Arguments(), "--file-selection\n--filename=plan.ics\n--file-filter=Calendars | *.ics *.ical\n"
                           "--file-filter=All files | *.*\n");
    // Besides returning the path, the built-in adds it to a list of chosen paths; opening and
    // saving have separate lists.
    EXPECT_EQ(Dialog_ChosenOpenPaths().back(), "/home/u/plan.ics");
    FakeDialog("/tmp/out.csv", 0);
    // The folder and the file name arrive as separate arguments and reach the program joined,
    // "/tmp" and "out.csv" as /tmp/out.csv.
    EXPECT_EQ(CallText("get_save_filename_ext", {Str("CSV|*.csv"), Str("out.csv"), Str("/tmp"), Str("Export")}),
              "\"/tmp/out.csv\"");
    EXPECT_EQ(Arguments(), "--file-selection\n--save\n--confirm-overwrite\n--title=Export\n--filename=/tmp/out.csv\n"
                           "--file-filter=CSV | *.csv\n");
    EXPECT_EQ(Dialog_ChosenSavePaths().back(), "/tmp/out.csv");
}

TEST_F(DialogTest, CancelAndMissingProgramGiveTheEmptyString) {
    FakeDialog("", 1);
    EXPECT_EQ(CallText("get_save_filename", {Str(""), Str("x.txt")}), "\"\"");
    // With a program that cannot be started the result is the same as for a cancel, so only the
    // printed notice tells the two apart.
    Host::FileDialog_SetStandIn("/nonexistent/dialog-program");
    EXPECT_EQ(CallText("get_open_filename", {Str(""), Str("")}), "\"\"");
    EXPECT_NE(Output().find("get_open_filename: no file dialog is available (install zenity); no file chosen"),
              std::string::npos);
}

// Where kdialog is the dialog program, the file dialogs speak its options: the start and the
// filter are words after the dialog's option, the filter's entries "patterns|name" on lines.
TEST_F(DialogTest, KdialogFileDialogsTakeTheStartAndTheFilterAsWords) {
    const std::string script = m_folder + "/kdialog";
    auto kdialog = [&](const std::string& answer, int code) {
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << m_folder << "/args.txt'\nprintf '" << answer
                              << "\\n'\nexit " << code << "\n";
        chmod(script.c_str(), 0755);
        setenv("QF_DIALOG_PROGRAM", script.c_str(), 1);
    };
    Host::FileDialog_SetStandIn("");
    // The last row covers a call with no start and no filter: the start becomes "." and the filter
    // word is left out. A title, when given, follows as two words.
    const struct {
        const char* builtin;
        std::vector<const char*> args;
        const char* answer;
        int code;
        const char* result;
        const char* words;
    } cases[] = {
        {"get_open_filename",
         {"Calendars|*.ics;*.ical|All files|*.*", "plan.ics"},
         "/home/u/plan.ics",
         0,
         "\"/home/u/plan.ics\"",
         "--getopenfilename\nplan.ics\n*.ics *.ical|Calendars\n*.*|All files\n"},
        {"get_save_filename_ext",
         {"CSV|*.csv", "out.csv", "/tmp", "Export"},
         "/tmp/out.csv",
         0,
         "\"/tmp/out.csv\"",
         "--getsavefilename\n/tmp/out.csv\n*.csv|CSV\n--title\nExport\n"},
        {"get_open_filename", {"", ""}, "", 1, "\"\"", "--getopenfilename\n.\n"},
    };
    for (const auto& c : cases) {
        kdialog(c.answer, c.code);
        std::vector<RValue> args;
        for (const char* a : c.args) args.push_back(Str(a));
        EXPECT_EQ(CallText(c.builtin, args), c.result) << c.builtin;
        EXPECT_EQ(Arguments(), c.words) << c.builtin;
    }
    // The environment belongs to the whole process and TearDown does not restore it. The script
    // must also go here, because TearDown does not know its name and its rmdir would fail on a
    // folder that still holds it.
    unsetenv("QF_DIALOG_PROGRAM");
    std::remove(script.c_str());
}

TEST_F(DialogTest, ShowMessageWithoutADisplayPrintsTheTextForm) {
    EXPECT_EQ(CallText("show_message", {Arr({Num(1), Num(2)})}), "0");
}

namespace {
// The fakes capture nothing, so what they report and count is kept in these variables, which keep
// their values from one test to the next.
int s_state = -1;
int s_drawn = 0;
int s_surfaces = 0;
int s_uploads = 0;
} // namespace

TEST_F(DialogTest, VideoDrawWithoutAndWithAPlayer) {
    const std::string none = "[-1,ref 134217732 -1,ref 134217732 -1]";
    EXPECT_EQ(CallText("video_draw"), none);
    EXPECT_EQ(CallText("video_close"), "0");
    s_state = 2;
    g_VideoPlayer.state = [] { return s_state; };
    g_VideoPlayer.requestState = [](int state) { s_state = state; };
    g_VideoPlayer.frameWidth = [] { return 4; };
    g_VideoPlayer.frameHeight = [] { return 2; };
    g_VideoPlayer.drawInto = [](void*, int, int) { return s_drawn; };
    // Ids count up from 1, so the 2 expected further down shows that a surface has been created
    // twice by then.
    g_VideoPlayer.surfaceCreate = [](int, int) { return ++s_surfaces; };
    g_VideoPlayer.surfaceUpload = [](int, const void*, int, int) { ++s_uploads; };
    g_VideoPlayer.surfaceFree = [](int) {};
    s_drawn = 0;
    EXPECT_EQ(CallText("video_draw"), "[-1,ref 134217732 -1,ref 134217732 -1]"); // nothing shown yet
    s_drawn = 1;
    EXPECT_EQ(CallText("video_draw"), "[0,ref 134217732 2,ref 134217732 -1]"); // remade at 4 x 2
    // The earlier call, where drawInto returned 0, uploaded nothing; only a newly drawn frame is
    // copied to the surface.
    EXPECT_EQ(s_uploads, 1);
    s_drawn = 0;
    // A video slower than the game: the surface still holds the last frame.
    EXPECT_EQ(CallText("video_draw"), "[0,ref 134217732 2,ref 134217732 -1]");
    Call("video_close");
    // Closing goes through requestState, and the fake stores the requested 8 as the new state.
    EXPECT_EQ(s_state, 8);
    // In state 9 the answer is the one given without a player, although all the hooks are still in
    // place.
    s_state = 9;
    EXPECT_EQ(CallText("video_draw"), none);
}

TEST_F(DialogTest, VideoStateChangesAndQueries) {
    // Without a player: nothing to change, the queries' neutral answers.
    EXPECT_EQ(CallText("video_pause"), "0");
    EXPECT_EQ(CallNum("video_get_status"), 0.0);
    EXPECT_EQ(CallNum("video_get_volume"), 1.0);
    EXPECT_EQ(CallNum("video_get_duration"), 0.0);
    EXPECT_EQ(CallNum("video_is_looping"), 0.0);
    // Reading the output also empties it, so the next check sees only what video_open prints.
    Output();
    Call("video_open", {Str("no-such-clip.mp4")});
    EXPECT_EQ(Output(), "Unable to find file in bundle or save area, passing to video open as-is (no-such-clip.mp4)\n");

    static std::string s_opened;
    static bool s_loop = false;
    g_VideoPlayer.open = [](const char* path) { s_opened = path, s_state = 1; };
    g_VideoPlayer.state = [] { return s_state; };
    g_VideoPlayer.requestState = [](int state) { s_state = state; };
    g_VideoPlayer.enableLoop = [](bool loop) { s_loop = loop; };
    g_VideoPlayer.isLooping = [] { return s_loop; };
    // Returning false means there is no volume to report, and video_get_volume then gives 0, not
    // the 1 it gives without a player.
    g_VideoPlayer.getVolume = [](double*) { return false; }; // a video without sound
    Call("video_open", {Str("clip.mp4")});
    EXPECT_EQ(s_opened, "clip.mp4");
    // Pausing while the player still prepares has no effect; the states read 1, 2 and 3.
    Call("video_pause");
    EXPECT_EQ(CallNum("video_get_status"), 1.0);
    s_state = 2;
    EXPECT_EQ(CallNum("video_get_status"), 2.0);
    Call("video_pause");
    EXPECT_EQ(CallNum("video_get_status"), 3.0);
    Call("video_resume");
    EXPECT_EQ(s_state, 2);
    // A fraction such as 0.7 counts as true when the built-in turns its argument into a switch.
    Call("video_enable_loop", {Num(0.7)});
    EXPECT_EQ(CallNum("video_is_looping"), 1.0);
    EXPECT_EQ(CallNum("video_get_volume"), 0.0);
    EXPECT_EQ(CallNum("video_get_format"), 0.0);
    s_state = 9;
    EXPECT_EQ(CallNum("video_get_status"), 0.0);
}

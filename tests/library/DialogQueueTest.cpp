// The script dialogs through a recording dialog back end: what each built-in asks, what it returns,
// the asynchronous queue (one dialog on screen, the next after the answer is delivered), the maps of
// the dialog event, a dialog that never answers, and no dialog program at all. Then the system back
// end with stand-in dialog programs: their argument lists and a child answering or never answering.
#include "LibraryTestSupport.h"

#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/InputQuery.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Option/Options.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/ShellServices.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Host/Dialog/SystemDialog.h"

#include <filesystem>
#include <fstream>
#include <csignal>
#include <map>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A dialog whose answer the test gives; Waiting until then.
struct ScriptedDialog {
    Host::DialogRequest request;
    Host::DialogState state = Host::DialogState::Waiting;
    Host::DialogAnswer answer;
    // Set when the session is destroyed, which lets a test see that a dialog was closed while it
    // still holds this record.
    bool closed = false;
    // Takes effect at the next Poll of the session, which copies out the answer and the state.
    void Answer(Host::DialogState s, std::string text = "", std::string password = "") {
        state = s;
        answer.text = std::move(text);
        answer.password = std::move(password);
    }
};

// Stands in for the system's dialogs: it keeps each request for inspection and shows nothing.
// Asynchronous dialogs stay Waiting until the test calls Answer, while modal ones need their
// answer placed in ready beforehand, since the built-in does not return to the test in between.
class RecordingBackend final : public Host::DialogBackend {
public:
    // Shared with the sessions, so an entry stays readable after its session is gone. The index is
    // the order of opening.
    std::vector<std::shared_ptr<ScriptedDialog>> opened;
    std::vector<Host::FileDialogRequest> files;
    // Answers given at once to the next dialogs opened (modal ones), in order.
    std::vector<std::pair<Host::DialogState, Host::DialogAnswer>> ready;
    Host::FileDialogResult fileResult = Host::FileDialogResult::Cancelled;
    std::string filePath;

    std::unique_ptr<Host::DialogSession> Open(const Host::DialogRequest& request) override {
        auto dialog = std::make_shared<ScriptedDialog>();
        dialog->request = request;
        if (!ready.empty()) {
            dialog->state = ready.front().first;
            dialog->answer = ready.front().second;
            // Each prepared answer serves one dialog. Once the list is empty, further dialogs
            // start as Waiting.
            ready.erase(ready.begin());
        }
        opened.push_back(dialog);
        // The session shares the record instead of owning it alone. Its destructor is the one
        // place that sets closed.
        struct Session final : Host::DialogSession {
            std::shared_ptr<ScriptedDialog> d;
            ~Session() override { d->closed = true; }
            // The answer is copied out on every call, even while Waiting, so the state decides
            // whether it means anything.
            Host::DialogState Poll(Host::DialogAnswer& answer) override {
                answer = d->answer;
                return d->state;
            }
        };
        auto session = std::make_unique<Session>();
        session->d = dialog;
        return session;
    }
    std::vector<std::pair<std::string, bool>> errorForms;
    int errorAnswer = 1;
    int ErrorForm(const std::string& text, bool canIgnore) override {
        errorForms.emplace_back(text, canIgnore);
        return errorAnswer;
    }
    Host::FileDialogResult ChooseFile(const Host::FileDialogRequest& request, std::string& path) override {
        files.push_back(request);
        // The path is emptied unless a file was chosen, so a leftover filePath cannot pass for a
        // choice after a cancel.
        path = fileResult == Host::FileDialogResult::Chosen ? filePath : "";
        return fileResult;
    }
};

// Global because the delivery hook is a plain function pointer and cannot carry the fixture with
// it.
std::vector<std::map<std::string, std::string>> s_events;

// Runs during delivery and copies the event's map into a row of its own, so the tests need not
// touch the map later. Text is put in quotes and numbers are not: the text 1 becomes "1" with its
// quotes, the number 1 stays bare. A comparison therefore checks the type as well as the value.
void RecordEvent(int map) {
    std::map<std::string, std::string> row;
    DsMap_ForEach(map, [&](const char* key, const DsMapValue& v) {
        char number[64];
        std::snprintf(number, sizeof number, "%g", v.number);
        row[key] = v.isText ? "\"" + v.text + "\"" : number;
    });
    s_events.push_back(row);
}

} // namespace

class DialogQueueTest : public LibraryTest {
public:
    void SetUp() override {
        LibraryTest::SetUp();
        Function_Dialog_Register();
        // Comes after the base SetUp and the registration, so the built-ins called by the test
        // body reach the recorder. The caption set below is what the dialogs are later expected to
        // carry as their title.
        Host::Dialog_SetBackend(&m_backend);
        g_DialogDelivered = &RecordEvent;
        s_events.clear();
        Window_SetCaption("Planner");
    }
    void TearDown() override {
        // Ends any open or queued dialog first, while the hook and the back end it may use are
        // still in place. m_backend belongs to the fixture, so the global pointer to it has to be
        // cleared before the fixture is destroyed.
        Http_FreeAllRequests();
        g_DialogDelivered = nullptr;
        Host::Dialog_SetBackend(nullptr);
        LibraryTest::TearDown();
    }
    // One frame's asynchronous delivery.
    void Frame() { Event_AsyncPass(); }
    Host::DialogAnswer Text(std::string text, std::string password = "") {
        Host::DialogAnswer a;
        a.text = std::move(text);
        a.password = std::move(password);
        return a;
    }
    RecordingBackend m_backend;
};

TEST_F(DialogQueueTest, EachAsynchronousKindAnswersWithItsMap) {
    using S = Host::DialogState;
    // One dialog per row: the call, the answer given to it, and the map the event must carry. A
    // cancelled dialog drops whatever was typed, so "ignored" comes back as empty text with value
    // 0. A login reports status 4 with a user name, and 0 when the name is empty or the dialog was
    // cancelled, but an empty name still leaves the password in the map.
    struct Case {
        const char* builtin;
        std::vector<const char*> args;
        S state;
        const char* text;
        const char* password;
        std::map<std::string, std::string> expected; // without "id"
    };
    const Case cases[] = {
        {"get_string_async",
         {"Name?", "x"},
         S::Ok,
         "12.5",
         "",
         {{"result", "\"12.5\""}, {"value", "12.5"}, {"status", "1"}}},
        {"get_integer_async",
         {"N?", "3"},
         S::Cancelled,
         "ignored",
         "",
         {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}},
        {"show_question_async", {"Sure?"}, S::Ok, "", "", {{"result", "\"1\""}, {"value", "1"}, {"status", "1"}}},
        {"show_question_async", {"Sure?"}, S::Cancelled, "", "", {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}},
        {"show_message_async", {"Hello"}, S::Ok, "", "", {{"status", "1"}}},
        {"get_login_async",
         {"ann", "pw"},
         S::Ok,
         "bob",
         "s3cret",
         {{"username", "\"bob\""}, {"password", "\"s3cret\""}, {"status", "4"}}},
        {"get_login_async",
         {"ann", "pw"},
         S::Ok,
         "",
         "s3cret",
         {{"username", "\"\""}, {"password", "\"s3cret\""}, {"status", "0"}}},
        {"get_login_async",
         {"ann", "pw"},
         S::Cancelled,
         "bob",
         "x",
         {{"username", "\"\""}, {"password", "\"\""}, {"status", "0"}}},
        // No dialog program: the cancel result, and one console line.
        {"get_string_async",
         {"Name?", ""},
         S::Unavailable,
         "",
         "",
         {{"result", "\"\""}, {"value", "0"}, {"status", "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        std::vector<RValue> args;
        for (const char* a : c.args) args.push_back(Str(a));
        const double id = CallNum(c.builtin, args);
        ASSERT_FALSE(m_backend.opened.empty());
        // The queue is empty at the start of each round, so the newest record is the dialog just
        // asked for.
        m_backend.opened.back()->Answer(c.state, c.text, c.password);
        Frame(); // the answer is seen
        Frame(); // and delivered
        ASSERT_EQ(s_events.size(), 1u);
        std::map<std::string, std::string> expected = c.expected;
        // The id is known only after the call, so it joins the expected map here. The whole maps
        // are then compared, and an extra or missing key fails too.
        expected["id"] = LibraryTest::Show(Num(id));
        EXPECT_EQ(s_events[0], expected);
        EXPECT_EQ(Dialog_QueuedCount(), 0);
        // Compared as a truth value, so the console line must be there for the unavailable case
        // and absent for all the others.
        const bool unavailable = c.state == S::Unavailable;
        EXPECT_EQ(Output().find("no dialog program is available (install zenity or kdialog)") != std::string::npos,
                  unavailable);
        // Each round expects exactly one event, so the row of this one has to go.
        s_events.clear();
    }
}

TEST_F(DialogQueueTest, AsynchronousDialogsShowOneAtATimeInOrder) {
    const double first = CallNum("show_message_async", {Str("one")});
    const double second = CallNum("get_string_async", {Str("two"), Num(7)});
    EXPECT_LT(first, second);
    // The first dialog opens within the call itself, with no frame run yet. The second gets its id
    // at once but is not opened.
    ASSERT_EQ(m_backend.opened.size(), 1u);
    EXPECT_EQ(m_backend.opened[0]->request.prompt, "one");
    EXPECT_EQ(m_backend.opened[0]->request.caption, "Planner");
    EXPECT_FALSE(m_backend.opened[0]->request.modal);
    EXPECT_EQ(Dialog_ShownId(), int(first));
    for (int frame = 0; frame < 3; ++frame) Frame();
    EXPECT_EQ(m_backend.opened.size(), 1u); // the second waits for the first's answer
    m_backend.opened[0]->Answer(Host::DialogState::Ok);
    Frame();
    // The first event is delivered in the frame after the answer; the second is shown with it.
    ASSERT_EQ(s_events.size(), 1u);
    EXPECT_EQ(s_events[0]["id"], LibraryTest::Show(Num(first)));
    ASSERT_EQ(m_backend.opened.size(), 2u);
    EXPECT_EQ(m_backend.opened[1]->request.prompt, "two");
    EXPECT_EQ(m_backend.opened[1]->request.defaultText, "7"); // the formatted default
    m_backend.opened[1]->Answer(Host::DialogState::Ok, "x");
    Frame();
    Frame();
    ASSERT_EQ(s_events.size(), 2u);
    EXPECT_EQ(s_events[1]["id"], LibraryTest::Show(Num(second)));
}

TEST_F(DialogQueueTest, ADialogThatNeverAnswersHoldsOnlyTheQueue) {
    CallNum("show_question_async", {Str("waiting")});
    CallNum("show_message_async", {Str("behind")});
    for (int frame = 0; frame < 200; ++frame) Frame();
    EXPECT_TRUE(s_events.empty());
    EXPECT_EQ(m_backend.opened.size(), 1u);
    // The count includes the dialog on screen, so one shown and one waiting make 2. The first kind
    // of event stays undelivered without holding up the frames themselves.
    EXPECT_EQ(Dialog_QueuedCount(), 2);
    // The end of the run closes it and forgets the queue.
    Http_FreeAllRequests();
    // The flag comes from the session's destructor, so this shows the session was really destroyed
    // and not merely forgotten.
    EXPECT_TRUE(m_backend.opened[0]->closed);
    EXPECT_EQ(Dialog_QueuedCount(), 0);
    // -1 means that no dialog is on screen.
    EXPECT_EQ(Dialog_ShownId(), -1);
}

TEST_F(DialogQueueTest, ModalQueriesAndQuestions) {
    using S = Host::DialogState;
    // Seven answers for the seven modal calls below, taken in order. Adding or moving a call
    // shifts every answer after it, as well as the index 2 used to look at the third dialog.
    m_backend.ready = {{S::Ok, Text("12.5")}, {S::Ok, Text("letters")}, {S::Ok, Text("hello")}, {S::Cancelled, {}},
                       {S::Ok, {}},           {S::Cancelled, {}},       {S::Unavailable, {}}};
    // The typed number comes back as it is, without rounding to an integer. Text that is no number
    // gives 0 and not the default of 4.
    EXPECT_EQ(CallText("get_integer", {Str("How many?"), Num(4)}), "12.5");
    EXPECT_EQ(CallText("get_integer", {Str("How many?"), Num(4)}), "0");
    EXPECT_EQ(CallText("get_string", {Str("Name?"), Arr({Num(1), Num(2)})}), "\"hello\"");
    // A default that is not text is formatted first, here an array of two numbers.
    EXPECT_EQ(m_backend.opened[2]->request.defaultText, "[ 1,2 ]");
    EXPECT_EQ(m_backend.opened[2]->request.prompt, "Name?");
    EXPECT_EQ(m_backend.opened[2]->request.caption, "Planner");
    EXPECT_TRUE(m_backend.opened[2]->request.modal);
    EXPECT_EQ(CallText("get_string", {Str("Name?"), Str("")}), "\"\"");
    // Drops the debug text of the queries above, so the two lines sought below come from the
    // questions.
    m_debug.text.clear();
    EXPECT_EQ(CallText("show_question", {Str("Sure?")}), "1");
    EXPECT_NE(m_debug.text.find("Finished dialog - IDOK\n"), std::string::npos);
    EXPECT_EQ(CallText("show_question", {Str("Sure?")}), "0");
    EXPECT_NE(m_debug.text.find("Finished dialog - IDCANCEL\n"), std::string::npos);
    // Takes the output gathered so far, so the line found next belongs to the last call.
    Output();
    EXPECT_EQ(CallText("get_string", {Str("Name?"), Str("")}), "\"\"");
    EXPECT_NE(Output().find("no dialog program is available"), std::string::npos);
}

// Differs from a cancelled get_string, which returns empty text: here the result is not written at
// all and stays undefined.
TEST_F(DialogQueueTest, ACancelledIntegerQueryLeavesTheResultAlone) {
    m_backend.ready = {{Host::DialogState::Cancelled, {}}};
    EXPECT_EQ(CallText("get_integer", {Str("N?"), Num(1)}), "undefined");
}

TEST_F(DialogQueueTest, ShowErrorReportsTheTextLiterallyAndInfoIsUnsupported) {
    // The percent signs must come through unchanged. If the message were used as a format, %s and
    // %d would read arguments that do not exist.
    Call("show_error", {Str("bad %s %d"), Bool(true)});
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad %s %d"), std::string::npos);
    Call("show_info", {});
    EXPECT_EQ(CallText("load_info", {Str("x")}), "0");
    const std::string out = Output();
    EXPECT_NE(out.find("show_info(str) not supported\n"), std::string::npos);
    EXPECT_NE(out.find("load_info(str) not supported\n"), std::string::npos);
}

// The debugger hears of each modal message, question and shown error, unless the game is built
// quiet (the header's first byte).
TEST_F(DialogQueueTest, TheDebuggerHearsOfDialogsUnlessTheGameIsQuiet) {
    using S = Host::DialogState;
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        g_GameHeader.debuggerOff = quiet;
        g_DebugLink.messages.clear();
        // The question is modal and needs its answer ready in each round. Without one its session
        // would stay Waiting.
        m_backend.ready = {{S::Ok, {}}};
        Call("show_question", {Str("Sure?")});
        Call("show_error", {Str("bad"), Bool(false)});
        std::vector<std::string> texts;
        // Messages of other kinds are passed over, so the order and number of kind 1 alone are
        // compared.
        for (const DebugMessage& m : g_DebugLink.messages)
            if (m.kind == 1) texts.push_back(m.text);
        const std::vector<std::string> expected = {"Show modal dialog", "Show error"};
        EXPECT_EQ(texts, quiet ? std::vector<std::string>() : expected);
    }
    // The last round leaves the flag on, and the header is global, so later tests would run quiet.
    g_GameHeader.debuggerOff = false;
    g_DebugLink.messages.clear();
}

// A file chosen to open may be read outside the save area, one chosen to save may be written
// there; neither more.
TEST_F(DialogQueueTest, AChosenFileMayBeReadWhenOpenedAndWrittenWhenSaved) {
    m_backend.fileResult = Host::FileDialogResult::Chosen;
    m_backend.filePath = "/elsewhere/opened.ics";
    // The returned path is not looked at here; what counts is the access list the call adds it to.
    // Each path is then looked up in both lists, which shows that opening grants no writing and
    // saving grants no reading.
    Call("get_open_filename", {Str("Any|*"), Str("")});
    m_backend.filePath = "/elsewhere/saved.csv";
    Call("get_save_filename", {Str("CSV|*.csv"), Str("")});
    EXPECT_TRUE(PathList_Match(g_ReadAccessList, "/elsewhere/opened.ics"));
    EXPECT_FALSE(PathList_Match(g_WriteAccessList, "/elsewhere/opened.ics"));
    EXPECT_TRUE(PathList_Match(g_WriteAccessList, "/elsewhere/saved.csv"));
    EXPECT_FALSE(PathList_Match(g_ReadAccessList, "/elsewhere/saved.csv"));
}

TEST_F(DialogQueueTest, TheSaveDialogTakesTheFilterFirstExtension) {
    // The extension comes from the first pattern of the first pair, up to a semicolon, with the
    // leading "*." removed. "*.png;*.jpg" gives png, and "*.log.gz" gives log.gz since the cut is
    // at the first dot. A bare "*" or a filter without a pattern gives none.
    const std::pair<const char*, const char*> extensions[] = {
        {"Text files|*.txt|All files|*.*", "txt"},
        {"Pictures|*.png;*.jpg", "png"},
        {"Any|*", ""},
        {"No pattern", ""},
        {"", ""},
        {"Logs|*.log.gz|x|*.*", "log.gz"},
    };
    for (const auto& [filter, extension] : extensions) EXPECT_EQ(Dialog_DefaultExtension(filter), extension) << filter;
    // The working directory is noted before and after, because a file dialog with a start folder
    // must not move the process there.
    char before[4096], after[4096];
    ASSERT_TRUE(getcwd(before, sizeof before));
    m_backend.fileResult = Host::FileDialogResult::Chosen;
    m_backend.filePath = "/tmp/notes";
    // The chosen name has no extension, so txt from the filter is added. The next call returns
    // notes.md unchanged, as a name with an extension keeps its own.
    EXPECT_EQ(CallText("get_save_filename", {Str("Text files|*.txt|All files|*.*"), Str("notes")}),
              "\"/tmp/notes.txt\"");
    m_backend.filePath = "/tmp/notes.md";
    EXPECT_EQ(CallText("get_save_filename", {Str("Text files|*.txt|All files|*.*"), Str("notes")}),
              "\"/tmp/notes.md\"");
    m_backend.filePath = "/tmp/plan.ics";
    EXPECT_EQ(CallText("get_open_filename_ext", {Str("Any|*"), Str("x"), Str("/tmp"), Str("Open")}),
              "\"/tmp/plan.ics\"");
    EXPECT_EQ(m_backend.files.back().title, "Open");
    EXPECT_EQ(m_backend.files.back().folder, "/tmp");
    ASSERT_TRUE(getcwd(after, sizeof after));
    EXPECT_STREQ(before, after);
}

TEST_F(DialogQueueTest, ChoosingAGameFileOpensAnAllFilesDialog) {
    // The recorder answers Cancelled by default, which arrives here as a null pointer.
    EXPECT_EQ(Platform_ChooseGameFile(), nullptr);
    ASSERT_EQ(m_backend.files.size(), 1u);
    EXPECT_EQ(m_backend.files[0].filter, "All Files (*.*)|*.*");
    EXPECT_FALSE(m_backend.files[0].save);
    m_backend.fileResult = Host::FileDialogResult::Chosen;
    m_backend.filePath = "/games/" + std::string(1500, 'a') + "/data.win"; // longer than the system's buffer
    // The path is 7 + 1500 + 9 = 1516 characters long and must come back uncut.
    EXPECT_EQ(std::string(Platform_ChooseGameFile()), m_backend.filePath);
}

// ---- The system back end with stand-in dialog programs.

class SystemDialogTest : public DialogQueueTest {
public:
    void SetUp() override {
        DialogQueueTest::SetUp();
        // The base class has just installed the recorder. Clearing it makes the built-ins use the
        // system back end, which starts real child processes.
        Host::Dialog_SetBackend(nullptr);
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/qf_sysdialog_XXXXXX";
        m_folder = mkdtemp(pattern);
    }
    void TearDown() override {
        // Ends children that are still running before their script and folder are removed.
        Http_FreeAllRequests();
        unsetenv("QF_DIALOG_PROGRAM");
        std::filesystem::remove_all(m_folder);
        DialogQueueTest::TearDown();
    }
    // Writes a shell script and names it as the dialog program. The file name matters: the
    // argument style follows the last part of the path, so a script called kdialog is driven like
    // kdialog.
    void Program(const std::string& name, const std::string& body) {
        const std::string path = m_folder + "/" + name;
        // The temporary stream closes at the end of this statement. Were it still open for
        // writing, starting the script could fail with "text file busy".
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        chmod(path.c_str(), 0755);
        setenv("QF_DIALOG_PROGRAM", path.c_str(), 1);
    }
    // Frames until the dialog event came (the child answers in its own time).
    bool FramesUntilEvent() {
        // Gives up after 60000 rounds of at least a millisecond, so about a minute or more. The
        // result is then false, and the caller's assertion stops the test before it reads
        // s_events[0].
        for (int i = 0; i < 60000 && s_events.empty(); ++i) {
            Frame();
            usleep(1000);
        }
        return !s_events.empty();
    }
    std::string m_folder;
};

TEST(SystemDialogArguments, ZenityAndKdialogArgumentLists) {
    Host::DialogRequest text;
    text.kind = Host::DialogKind::Text;
    text.caption = "Planner";
    text.prompt = "a <b> & c";
    text.defaultText = "d";
    // No caption is set, so the expected title is Login.
    Host::DialogRequest login;
    login.kind = Host::DialogKind::Login;
    login.defaultText = "ann";
    using Steps = std::vector<std::vector<std::string>>;
    // zenity reads its text as markup, so <, > and & are escaped for it, while kdialog gets the
    // prompt raw. Each argument is a list element of its own, which means spaces need no quoting.
    EXPECT_EQ(Host::Dialog_ProgramSteps("zenity", text),
              (Steps{{"zenity", "--entry", "--title=Planner", "--text=a &lt;b&gt; &amp; c", "--entry-text=d"}}));
    EXPECT_EQ(Host::Dialog_ProgramSteps("/usr/bin/kdialog", text),
              (Steps{{"/usr/bin/kdialog", "--title", "Planner", "--inputbox", "a <b> & c", "d"}}));
    // kdialog has no form with two fields, so a login becomes two runs, first the name and then
    // the password. zenity does it in one.
    EXPECT_EQ(Host::Dialog_ProgramSteps("kdialog", login),
              (Steps{{"kdialog", "--title", "Login", "--inputbox", "Username", "ann"},
                     {"kdialog", "--title", "Login", "--password", "Password"}}));
    EXPECT_EQ(Host::Dialog_ProgramSteps("zenity", login).at(0).at(1), "--forms");
}

TEST_F(SystemDialogTest, AChildProgramAnswersAnAsynchronousQuery) {
    // The script saves its arguments beside itself, one per line, and then prints the answer. The
    // line end that echo adds must not show up in the result.
    Program("zenity", "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"; echo 'two words'");
    const double id = CallNum("get_string_async", {Str("Name?"), Str("x")});
    ASSERT_TRUE(FramesUntilEvent());
    EXPECT_EQ(s_events[0]["id"], LibraryTest::Show(Num(id)));
    EXPECT_EQ(s_events[0]["result"], "\"two words\"");
    EXPECT_EQ(s_events[0]["status"], "1");
    std::ifstream in(m_folder + "/args");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "--entry\n--title=Planner\n--text=Name?\n--entry-text=x\n");
}

TEST_F(SystemDialogTest, AKdialogLoginTakesTwoSteps) {
    // The third argument tells the two runs apart, since --title and its value come first. The
    // first run prints the name and the second the password, and one event carries both.
    Program("kdialog", "case \"$3\" in --inputbox) echo bob ;; --password) echo pw ;; esac");
    CallNum("get_login_async", {Str("ann"), Str("")});
    ASSERT_TRUE(FramesUntilEvent());
    EXPECT_EQ(s_events[0]["username"], "\"bob\"");
    EXPECT_EQ(s_events[0]["password"], "\"pw\"");
    EXPECT_EQ(s_events[0]["status"], "4");
}

TEST_F(SystemDialogTest, ACancelledOrMissingProgramGivesTheCancelResult) {
    // An exit status of 1 with no output counts as a cancel. A program that cannot be started
    // gives the same empty result but also the console line.
    Program("zenity", "exit 1");
    CallNum("get_string_async", {Str("Name?"), Str("x")});
    ASSERT_TRUE(FramesUntilEvent());
    EXPECT_EQ(s_events[0]["status"], "0");
    s_events.clear();
    setenv("QF_DIALOG_PROGRAM", "/nonexistent/zenity", 1);
    EXPECT_EQ(CallText("get_string", {Str("Name?"), Str("x")}), "\"\"");
    EXPECT_NE(Output().find("no dialog program is available"), std::string::npos);
}

TEST_F(SystemDialogTest, AChildThatNeverAnswersIsEndedWithTheRun) {
    // exec replaces the shell with sleep under the same process id, so the number in the file is
    // that of the process which has to end.
    Program("zenity", "echo $$ > \"$(dirname \"$0\")/pid\"; exec sleep 1000");
    CallNum("show_message_async", {Str("hello")});
    std::string pidText;
    // Waits for the child to write its id. Without that there would be nothing to check after the
    // end of the run.
    for (int i = 0; i < 60000 && pidText.empty(); ++i) {
        Frame();
        std::ifstream in(m_folder + "/pid");
        std::getline(in, pidText);
        if (pidText.empty()) usleep(1000);
    }
    ASSERT_FALSE(pidText.empty());
    EXPECT_TRUE(s_events.empty());
    Http_FreeAllRequests(); // ends and reaps the child
    // Signal 0 sends nothing and just asks whether the process exists. A child that was ended but
    // not reaped would still be found, so a failure here shows that both happened.
    EXPECT_NE(kill(std::stoi(pidText), 0), 0);
}

// The real zenity on a virtual X server of the test's own, answered by xdotool typing into it.
TEST_F(SystemDialogTest, ZenityOnAVirtualDisplayAnswersAQuery) {
    if (system("command -v zenity && command -v xdotool && command -v Xvfb") != 0)
        GTEST_SKIP() << "zenity, xdotool or Xvfb is not installed (scripts/install-packages.sh tests)";
    const std::string displayFile = m_folder + "/display";
    const std::string pidFile = m_folder + "/xvfb.pid";
    // Xvfb picks a free display and writes its number to descriptor 1, which goes to the file. It
    // runs in the background, so the command returns at once with the status of the last echo, and
    // $! keeps its process id for the kill below.
    ASSERT_EQ(system(("Xvfb -displayfd 1 -nolisten tcp -screen 0 800x600x24 >'" + displayFile +
                      "' 2>/dev/null & echo $! >'" + pidFile + "'")
                         .c_str()),
              0);
    std::string display;
    // The number appears once the server is ready for clients, so waiting for it also keeps the
    // dialog from starting too early.
    for (int i = 0; i < 60000 && display.empty(); ++i) {
        std::ifstream in(displayFile);
        std::getline(in, display);
        if (display.empty()) usleep(1000);
    }
    std::string xvfbPid;
    std::getline(std::ifstream(pidFile), xvfbPid);
    ASSERT_FALSE(display.empty());
    const char* previous = std::getenv("DISPLAY");
    const std::string saved = previous ? previous : "";
    setenv("DISPLAY", (":" + display).c_str(), 1);

    const double id = CallNum("get_string_async", {Str("Your name?"), Str("x")});
    // Typing needs a thread of its own, as xdotool blocks until the window appears while this
    // thread has to keep running frames to receive the answer. The window is found by the caption
    // Planner set in the fixture.
    std::thread typist([] {
        // Waits for the dialog's window, then replaces the default text and presses Enter.
        (void)system("timeout 120 xdotool search --sync --name '^Planner$' windowfocus --sync >/dev/null 2>&1;"
                     "xdotool key ctrl+a type 'hello there'; xdotool key Return");
    });
    // Kept in a variable and asserted later, because a failed ASSERT leaves the function at once.
    // The thread must be joined, the server ended and DISPLAY restored before that can happen.
    const bool delivered = FramesUntilEvent();
    typist.join();
    kill(std::stoi(xvfbPid), SIGTERM);
    if (saved.empty())
        unsetenv("DISPLAY");
    else
        setenv("DISPLAY", saved.c_str(), 1);
    ASSERT_TRUE(delivered);
    EXPECT_EQ(s_events[0]["id"], LibraryTest::Show(Num(id)));
    EXPECT_EQ(s_events[0]["result"], "\"hello there\"");
    EXPECT_EQ(s_events[0]["status"], "1");
}

// ---- The error form.

TEST(ErrorFormText, LinesGoBelowARuleWithEveryLineEndAsCrLf) {
    // The rule is 43 underscores with a line end before and after it, and it is there even for
    // empty text.
    const std::string rule = "\r\n" + std::string(43, '_') + "\r\n";
    // Two line end characters in a row count as one end in whatever mix: LF LF, LF CR and CR CR
    // each give a single CR LF. The tab after x becomes seven spaces, which puts y at column 8
    // counted from 0.
    const std::pair<const char*, std::string> cases[] = {
        {"a\r\nb\n\nc", rule + "a\r\nb\r\nc"}, // CR LF and LF LF each end one line
        {"x\ty", rule + "x       y"},
        {"one\rtwo\n\rthree\r\r", rule + "one\r\ntwo\r\nthree\r\n"},
        {"", rule},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(ErrorForm_LayoutText(text), shown) << text;
}

TEST_F(DialogQueueTest, AnErrorShowsTheCodeErrorFormUnlessNoErrorsOrHeadless) {
    ErrorForm_CreateData();
    // Both settings are global and are changed below, so their values are kept for the end of the
    // test.
    const bool dialogs = g_Options.errorDialogs, headless = g_CommandLine.headless;
    // An aborting error asks for the game to quit. The empty hook lets the test program carry on.
    g_ErrorDisplayHooks.quitGame = [] {};
    g_ErrorDisplayHooks.shutdown = nullptr;
    Error_DisplayText("broken\nthing", true);
    ASSERT_EQ(m_backend.errorForms.size(), 1u);
    EXPECT_EQ(m_backend.errorForms[0].first, ErrorForm_LayoutText("broken\nthing"));
    EXPECT_FALSE(m_backend.errorForms[0].second); // an aborting error offers no Ignore
    // Clears the quitting state that the aborting error left behind, so the next error is handled
    // as a first one. The same is done after each error below.
    ErrorDisplay_ClearQuitting();
    g_Options.errorDialogs = false;
    Error_DisplayText("again", true);
    ErrorDisplay_ClearQuitting();
    // Switched on again so that headless alone is the reason no form appears for the third error.
    g_Options.errorDialogs = true;
    g_CommandLine.headless = true;
    Error_DisplayText("and again", true);
    ErrorDisplay_ClearQuitting();
    // Still the one form from the first error. The headless one must reach the console all the
    // same, as the next check shows.
    EXPECT_EQ(m_backend.errorForms.size(), 1u);
    EXPECT_NE(Output().find("ERROR!!! :: and again"), std::string::npos);
    g_Options.errorDialogs = dialogs;
    g_CommandLine.headless = headless;
    // The hooks are global too, and later tests must not inherit the empty quit function.
    g_ErrorDisplayHooks = {};
}

// Room and game commands on a builder-made file with three rooms (order R2, R0, R1) and two
// game-end scripts: each request only sets the pending room value, in the cases the scripts meet.
#include "support/DataFileFixture.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/Error.h"
#include "Files/Code/String.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Run/Run_Command.h"
#include "Files/Variable/Variable.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Win32/QuillfenM.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Host/Process/Process.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace qfbuild;

// Row numbers in the order they ran. Each row adds itself before its body runs, so a nested run
// would show up as extra entries.
std::vector<int> g_ran;
// An optional action per row, empty unless a test sets one. A lambda stored here may capture a
// test's locals by reference, so SetUp empties all four before the next test.
std::function<void()> g_body[4];

// Game-end code units are scripts: they are called with the script signature.
template <int N> RValue& Row(CInstance*, CInstance*, RValue& result, int, RValue**) {
    g_ran.push_back(N);
    if (g_body[N]) g_body[N]();
    return result;
}
// The table is static, so the returned pointer stays valid after the call. A row's position is its
// code index: the list {1, 3} in the data file picks Row<1> and Row<3>. The casts drop the script
// signature, so a caller has to cast back to it before calling.
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {{"qfl_Script_end0", reinterpret_cast<void (*)()>(&Row<0>), nullptr},
                                         {"qfl_Script_end1", reinterpret_cast<void (*)()>(&Row<1>), nullptr},
                                         {"qfl_Script_end2", reinterpret_cast<void (*)()>(&Row<2>), nullptr},
                                         {"qfl_Script_end3", reinterpret_cast<void (*)()>(&Row<3>), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    // Has to match the number of rows above, as a plain pointer carries no length.
    info.codeEntryCount = 4;
    return &info;
}

class RoomCommandsTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Object_FreeAll();
        g_ran.clear();
        for (auto& b : g_body) b = nullptr;
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "commands";
        // The order differs from the room numbers on purpose: after room 2 comes room 0, and after
        // 0 comes 1, so a command that just added one to the index would fail these tests.
        h.roomOrder = {2, 0, 1};
        WriteHeader(w, h);
        std::vector<RoomDesc> rooms(3);
        for (int k = 0; k < 3; ++k) rooms[k].name = "R" + std::to_string(k);
        WriteRooms(w, rooms);
        // Rows 0 and 2 are left out of the list, so running the whole table instead of the listed
        // units would show in g_ran.
        WriteCodeIdList(w, "QFEN", {1, 3});
        // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no test
        // runs on a half-loaded file.
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_EQ(Room_Count(), 3);
        // These globals outlive a test. Each one starts with room 0 in play, nothing pending and
        // no game end under way.
        g_PendingRoom = kRoomNone;
        g_RunRoomIndex = 0;
        g_GameEndUnderWay = false;
    }
    void TearDown() override {
        Room_FreeAll();
        g_PendingRoom = kRoomNone;
        g_RunRoomIndex = -1;
        DataFileTest::TearDown();
    }
    // Matches a part of the text, so an expected message need not include what is printed around
    // it.
    bool Said(const std::string& text) const { return AllText().find(text) != std::string::npos; }
};

TEST_F(RoomCommandsTest, RequestsSetThePendingRoom) {
    // The request is a plain function pointer: the commands themselves fit, and so do lambdas that
    // capture nothing.
    struct Case {
        const char* name;
        int current; // room in play
        int pending; // pending value before the request
        void (*request)();
        int expected;
        const char* message; // null: none
    };
    // A pending end is not treated alike by all requests. With kRoomEndGame pending, room_goto is
    // refused and the value stays, while going past the last room replaces it with kRoomQuit. A
    // restart replaces even kRoomQuit.
    const Case cases[] = {
        {"goto existing", 0, kRoomNone, [] { Command_RoomGoto(1); }, 1, nullptr},
        {"goto missing", 0, kRoomNone, [] { Command_RoomGoto(7); }, kRoomQuit, "Unexisting room number: 7"},
        {"goto negative", 0, kRoomNone, [] { Command_RoomGoto(-5); }, kRoomQuit, "Unexisting room number: -5"},
        {"goto after game_end", 0, kRoomEndGame, [] { Command_RoomGoto(1); }, kRoomEndGame,
         "Unable to change room when exiting the game\n"},
        {"goto after quit", 0, kRoomQuit, [] { Command_RoomGoto(1); }, kRoomQuit,
         "Unable to change room when exiting the game\n"},
        {"later request replaces", 0, 2, [] { Command_RoomGoto(0); }, 0, nullptr},
        {"next in order", 2, kRoomNone, Command_RoomGotoNext, 0, nullptr},
        {"next of middle", 0, kRoomNone, Command_RoomGotoNext, 1, nullptr},
        {"next after last", 1, kRoomNone, Command_RoomGotoNext, kRoomQuit, "Moving to next room after the last room."},
        {"next after last with end pending", 1, kRoomEndGame, Command_RoomGotoNext, kRoomQuit,
         "Moving to next room after the last room."},
        {"previous in order", 1, kRoomNone, Command_RoomGotoPrevious, 0, nullptr},
        {"previous before first", 2, kRoomNone, Command_RoomGotoPrevious, kRoomQuit,
         "Moving to previous room before the first room."},
        {"restart room", 1, kRoomNone, Command_RoomRestart, 1, nullptr},
        {"game_restart in any case", 0, kRoomQuit, Command_GameRestart, kRoomRestart, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, because a case without a message expects no text at all and would
        // trip over the previous case's output.
        debug_.text.clear();
        output_.text.clear();
        startup_.text.clear();
        g_RunRoomIndex = c.current;
        g_PendingRoom = c.pending;
        g_TransitionKind = 5;
        c.request();
        EXPECT_EQ(g_PendingRoom, c.expected);
        if (c.message)
            EXPECT_TRUE(Said(c.message)) << AllText();
        else
            EXPECT_EQ(AllText(), "");
    }
}

TEST_F(RoomCommandsTest, GameEndRunsItsScriptsOnceInOrder) {
    Command_GameEnd();
    EXPECT_EQ(g_ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
    EXPECT_FALSE(g_GameEndUnderWay);
    // room_goto in the same frame is refused and the game still ends.
    Command_RoomGoto(0);
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
    EXPECT_TRUE(Said("Unable to change room when exiting the game\n"));
    // A second game_end does not run them again.
    g_PendingRoom = kRoomNone;
    // The pending value was reset by hand, so this shows both halves: the request is made again,
    // but g_ran still holds just the first run.
    Command_GameEnd();
    EXPECT_EQ(g_ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
}

TEST_F(RoomCommandsTest, GameEndFromAGameEndScriptDoesNotRecurse) {
    int depth = 0;
    // Row 1 calls game_end while the outer call is still going through the list. The inner call
    // has to return without starting the list again: depth stays 1, and row 3 still runs once
    // afterwards.
    g_body[1] = [&] {
        ++depth;
        Command_GameEnd();
    };
    Command_GameEnd();
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(g_ran, (std::vector<int>{1, 3}));
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
}

TEST_F(RoomCommandsTest, GameEndDoesNothingWhileTheDebuggerRestarts) {
    g_DebuggerRestarting = true;
    Command_GameEnd();
    // Put back before the checks, since the flag is global and would silence game_end in later
    // tests.
    g_DebuggerRestarting = false;
    EXPECT_TRUE(g_ran.empty());
    EXPECT_EQ(g_PendingRoom, kRoomNone);
}

// The game control built-ins over the commands: results, pending values and messages.
TEST_F(RoomCommandsTest, GameControlBuiltins) {
    Function_ResetRegistry();
    Function_Game_Register();
    // Calls a built-in by its registered name, with no self or other. The argument pointers lead
    // into the by-value vector, so they hold only during the call.
    auto call = [](const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        // Starts as undefined, so a built-in that sets no result cannot pass for one that returned
        // a room.
        result.InitUndefined();
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
        return result;
    };
    auto num = [](double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    };
    // A room reference holds its type in the upper 32 bits and the room index in the lower 32.
    // Anything else gives -99, which stays distinct from -1, the answer for no such room.
    auto ref = [](const RValue& r) {
        return r.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(r.v64) >> 32) == REFTYPE_ROOM ? r.v32 : -99;
    };
    debug_.text.clear();
    output_.text.clear();
    startup_.text.clear();
    // The room order is R2, R0, R1.
    EXPECT_EQ(ref(call("room_next", {num(2)})), 0);
    EXPECT_EQ(ref(call("room_next", {num(1)})), -1); // the last room
    EXPECT_EQ(ref(call("room_previous", {num(0)})), 2);
    EXPECT_EQ(ref(call("room_previous", {num(2)})), -1); // the first room
    EXPECT_TRUE(AllText().empty()) << AllText();
    // The result is -1 just as at the end of the order; the message alone tells a bad room number
    // from a missing neighbour.
    EXPECT_EQ(ref(call("room_next", {num(-5)})), -1);
    EXPECT_TRUE(Said("room_next argument 1 invalid reference to (room) - requested -5 max is 3")) << AllText();
    g_RunRoomIndex = 0;
    call("room_goto_next", {});
    EXPECT_EQ(g_PendingRoom, 1);
    call("room_goto", {num(2)});
    EXPECT_EQ(g_PendingRoom, 2);
    call("game_restart", {});
    EXPECT_EQ(g_PendingRoom, kRoomRestart);
    g_PendingRoom = kRoomNone;
    // The argument becomes the exit code and is also printed in the end marker.
    call("game_end", {num(3)});
    EXPECT_EQ(g_PendingRoom, kRoomEndGame);
    EXPECT_EQ(g_ExitCode, 3);
    EXPECT_TRUE(Said("###game_end###3\n")) << AllText();
    // The exit code is global to the test program, so it goes back to 0.
    g_ExitCode = 0;
    EXPECT_EQ(call("scheduler_resolution_get", {}).val, Runner_GetSchedulerResolution());
    call("sleep", {num(0)});
    Function_ResetRegistry();
}

// A game_change whose program cannot be started says so on the debug console and the game goes
// on: nothing is raised and no room change is asked for.
TEST_F(RoomCommandsTest, AGameChangeThatCannotStartLetsTheGameGoOn) {
    struct MissingProgram : Host::Process {
        std::string ExePath() override { return "/nonexistent/folder/Tidewell"; }
    } missing;
    Host::SetProcess(&missing);
    Function_ResetRegistry();
    Function_Game_Register();
    int id = -1;
    ASSERT_TRUE(Function_FindIdByName("game_change", &id));
    RValue args[2];
    args[0].InitUndefined();
    args[0].SetString("");
    args[1].InitUndefined();
    args[1].SetString("-game other.win");
    RValue* argv[2] = {&args[0], &args[1]};
    RValue result;
    result.InitUndefined();
    Error_SetGameLoaded(true);
    EXPECT_NO_THROW(Builtin_Call(nullptr, nullptr, result, 2, id, argv));
    Error_SetGameLoaded(false);
    // The host was given the address of a local, so it is taken back before that local goes out of
    // scope.
    Host::SetProcess(nullptr);
    EXPECT_TRUE(Said("CreateProcess() failed with error code: 0x2\n")) << AllText();
    EXPECT_FALSE(Said("ERROR!!!")) << AllText();
    EXPECT_EQ(g_PendingRoom, kRoomNone);
    // The arguments still belong to the caller after the call, and the strings they hold need
    // releasing.
    for (RValue& a : args) a.Release();
    Function_ResetRegistry();
}

// The frame driver acts on the requests: the next room in the order, then the end of the game.
TEST_F(RoomCommandsTest, TheRoomSwitchFollowsTheRequests) {
    g_RunServices = RunServices_Defaults();
    g_Running = true;
    ASSERT_TRUE(Run_StartGame(false));
    // The game starts in the first room of the order, which is room 2, not room 0.
    EXPECT_EQ(g_RunRoomIndex, 2);
    Command_RoomGotoNext();
    // False means the game goes on. The switch moves from room 2 to room 0 and clears the request.
    EXPECT_FALSE(Run_HandlePendingRoom());
    EXPECT_EQ(g_RunRoomIndex, 0);
    EXPECT_EQ(g_PendingRoom, kRoomNone);
    Command_RoomRestart();
    EXPECT_FALSE(Run_HandlePendingRoom());
    EXPECT_EQ(g_RunRoomIndex, 0);
    Command_GameEnd();
    // The scripts have already run at the request itself, before the driver handles the pending
    // end.
    EXPECT_EQ(g_ran, (std::vector<int>{1, 3}));
    EXPECT_TRUE(Run_HandlePendingRoom());
    EXPECT_FALSE(g_Running);
    // Ends the room and empties the run lists while the rooms still exist; TearDown frees them
    // next.
    Run_RoomEnd(false);
    Run_FreeCarriedLists();
    Run_ClearInstanceLists();
}

TEST(GameStateTest, StartValuesAndFree) {
    // Values unlike the start values, so the checks below prove that Game_InitState sets them.
    g_Score = 12;
    g_Lives = 3;
    g_ShowScore = false;
    Game_InitState();
    // Fatal, because the checks that follow dereference all three captions.
    ASSERT_TRUE(g_CaptionScore && g_CaptionLives && g_CaptionHealth);
    EXPECT_STREQ(g_CaptionScore->TextOrEmpty(), "Score: '");
    EXPECT_STREQ(g_CaptionLives->TextOrEmpty(), "Lives: ");
    EXPECT_STREQ(g_CaptionHealth->TextOrEmpty(), "Health: ");
    EXPECT_EQ(g_CaptionHealth->Length(), 8u);
    EXPECT_EQ(g_CaptionHealth->count, 1);
    EXPECT_EQ(g_Score, 0);
    EXPECT_EQ(g_Lives, -1);
    EXPECT_EQ(g_Health, 100.0);
    EXPECT_TRUE(g_ShowScore);
    EXPECT_FALSE(g_ShowLives);
    EXPECT_EQ(g_CursorSprite, -1);
    Game_FreeState();
    EXPECT_EQ(g_CaptionScore, nullptr);
}

TEST(GameStateTest, FreeingResetsTheWorkingDirectoryAndTheStartValues) {
    Game_InitState();
    // The directory is the path up to and including its last slash.
    Runner_LogWorkingDirectory("/games/one/game.qfd");
    ASSERT_NE(g_WorkingDirectoryText, nullptr);
    EXPECT_STREQ(g_WorkingDirectoryText, "/games/one/");
    // Set once per pass.
    Runner_LogWorkingDirectory("/games/two/game.qfd");
    EXPECT_STREQ(g_WorkingDirectoryText, "/games/one/");
    g_RunDrawCounter = 7;
    g_RunDrawEventEnabled = false;
    g_Score = 5;
    // Kept just to know whether a global object existed. Freeing the state clears g_GlobalObject,
    // so this copy must not be dereferenced afterwards.
    ZDObjectBase* const global = g_GlobalObject;
    Game_FreeState();
    EXPECT_EQ(g_WorkingDirectoryText, nullptr);
    EXPECT_EQ(g_RunDrawCounter, 0);
    EXPECT_TRUE(g_RunDrawEventEnabled);
    EXPECT_EQ(g_Score, 0);
    EXPECT_EQ(g_GlobalObject, nullptr);
    // The next pass sets it again from its own game file.
    Runner_LogWorkingDirectory("/games/two/game.qfd");
    EXPECT_STREQ(g_WorkingDirectoryText, "/games/two/");
    Game_FreeState();
    if (global) Runner_CreateGlobalObject(0); // later tests of this program expect one
}

} // namespace

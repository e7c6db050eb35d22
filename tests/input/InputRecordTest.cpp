// Input recordings: a builder-made game played with -record and replayed with -playback gives the
// same instance states frame by frame; the script's recorder saves, loads and plays its files with
// their messages and end event; damaged files are refused.
#include "support/DataFileFixture.h"
#include "support/RoomRunReset.h"
#include "support/InputStart.h"
#include "support/OneRoomGame.h"
#include "support/ShellTempFolder.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/IO_Record.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Support/Support_Random.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "Files/Buffer/SavedFields.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace input_record_tests {

namespace {

using namespace qfbuild;

enum Rows : int { rStep, rSpacePressed, kRows };
constexpr int kPlayer = 100001, kFollower = 100002;
std::function<void(CInstance*)> g_rows[kRows];
std::int64_t g_jumps = 0;

template <int N> void Row(CInstance* self, CInstance*) {
    if (g_rows[N]) g_rows[N](self);
}
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {{"qfl_step", reinterpret_cast<void (*)()>(&Row<rStep>), nullptr},
                                         {"qfl_space", reinterpret_cast<void (*)()>(&Row<rSpacePressed>), nullptr}};
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = kRows;
    return &info;
}

// The input of frame k: arrows held in stretches, space tapped, the mouse moved and clicked.
void PushInput(int k) {
    if (k == 3) IO_KeyDownMsg(39, 0, false);
    if (k == 9) IO_KeyUpMsg(39, 0);
    if (k == 12) IO_KeyDownMsg(37, 0, false);
    if (k == 15) IO_KeyUpMsg(37, 0);
    if (k % 7 == 2) IO_KeyDownMsg(32, 0, false), IO_KeyUpMsg(32, 0);
    g_WindowMouseX = 10 + 3 * k;
    g_WindowMouseY = 200 - k;
    if (k == 5) IO_ButtonDownMsg(1, g_WindowMouseX, g_WindowMouseY);
    if (k == 8) IO_ButtonUpMsg(1, g_WindowMouseX, g_WindowMouseY);
}

class InputRecordTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        LoadSave_SetFolders((folder_.Path() + "/save").c_str(), (folder_.Path() + "/bundle").c_str());
        InputRecord_Reset();
        Http_FreeAllRequests();
        g_rows[rStep] = [](CInstance* self) {
            // The player walks with the arrows and follows the mouse while its button is held;
            // the follower trails the player.
            if (self->id == kPlayer) {
                self->SetPosition(self->x + 4 * (IO_KeyDown(39) - IO_KeyDown(37)), self->y);
                if (IO_ButtonDown(1, 0)) self->SetPosition(self->x, float(Input_GetDeviceRawY(0)));
            } else if (CInstance* p = Instance_FindById(kPlayer)) {
                self->SetPosition(self->x + (p->x - self->x) / 2, self->y + (p->y - self->y) / 2);
            }
        };
        g_rows[rSpacePressed] = [](CInstance* self) {
            if (self->id == kPlayer) ++g_jumps;
        };
    }
    void TearDown() override {
        IO_Shutdown();
        test_support::RoomRun_Reset();
        for (auto& r : g_rows) r = nullptr;
        InputRecord_Reset();
        Http_FreeAllRequests();
        g_CommandLine = CommandLineSettings();
        LoadSave_SetFolders(nullptr, nullptr);
        DataFileTest::TearDown();
    }
    void LoadGame() {
        Code_SetCompiledCode(Code());
        ObjectDesc mover;
        mover.name = "ob_mover";
        mover.events = {{3, 0, rStep}, {9, 32, rSpacePressed}};
        ASSERT_TRUE(Load(test_support::OneRoomGame(
            "record", {mover},
            {test_support::PlacedInstance(0, kPlayer, 100, 100), test_support::PlacedInstance(0, kFollower, 0, 0)})))
            << AllText();
        ObjectLists_Build();
    }
    // One run of the game: input pushed between frames when asked, a checksum of the instances'
    // states after each frame.
    std::vector<std::uint64_t> Play(bool pushInput, int frames) {
        g_jumps = 0;
        IO_Init(); // no step before the game's: every frame of the run goes into the file
        LoadGame();
        EXPECT_TRUE(Run_StartGame(false));
        std::vector<std::uint64_t> sums;
        for (int k = 0; k < frames; ++k) {
            if (pushInput) PushInput(k);
            Run_FrameStep();
            Run_HandlePendingRoom();
            std::uint64_t sum = static_cast<std::uint64_t>(g_jumps);
            for (int id : {kPlayer, kFollower})
                if (const CInstance* i = Instance_FindById(id))
                    sum = sum * 1000003u +
                          static_cast<std::uint64_t>(std::int64_t(i->x * 16) * 65536 + std::int64_t(i->y * 16));
            sums.push_back(sum);
        }
        IO_Shutdown();
        test_support::RoomRun_Reset();
        test_support::RoomRun_Prepare();
        Runner_FreeGameData();
        return sums;
    }
    ShellTempFolder folder_;
};

TEST_F(InputRecordTest, RawRecordingReplaysTheSameInstanceStatesFrameByFrame) {
    const std::string file = folder_.Path() + "/session.rec";
    g_CommandLine.recordInput = true;
    g_CommandLine.inputFile = file;
    const std::vector<std::uint64_t> live = Play(true, 24);
    const std::int64_t liveJumps = g_jumps;
    EXPECT_EQ(liveJumps, 4); // frames 2, 9, 16, 23
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long long>(in.tellg()), 24LL * kInputRawFrameBytes);

    // Both options given: only playback happens, and no live input is read.
    g_CommandLine.playbackInput = true;
    const std::vector<std::uint64_t> replay = Play(false, 24);
    EXPECT_EQ(replay, live);
    EXPECT_EQ(g_jumps, liveJumps);
    std::ifstream again(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<long long>(again.tellg()), 24LL * kInputRawFrameBytes);
    // A playback file that cannot be opened still stands in for the live input: no key message
    // reaches the frame.
    g_CommandLine.inputFile = folder_.Path() + "/missing/none.rec";
    g_CommandLine.recordInput = false;
    IO_Init();
    IO_KeyDownMsg(65, 0, false);
    IO_Step();
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(InputRaw_PlaybackStep());
}

TEST_F(InputRecordTest, RawFrameRecordKeepsEveryField) {
    test_support::Input_StartClean();
    IO_KeyDownMsg(65, 0, false);
    IO_CharMsg('h'), IO_CharMsg('i');
    g_WindowMouseX = 321, g_WindowMouseY = -7;
    IO_ButtonDownMsg(2, 321, -7);
    IO_Step();
    std::uint8_t record[kInputRawFrameBytes], again[kInputRawFrameBytes];
    InputRaw_PackFrame(record);
    EXPECT_EQ(record[4], 'h');
    EXPECT_EQ(record[8], 'i');
    IO_Clear();
    IO_Step();
    InputRaw_UnpackFrame(record);
    InputRaw_PackFrame(again);
    EXPECT_EQ(std::vector<std::uint8_t>(record, record + kInputRawFrameBytes),
              std::vector<std::uint8_t>(again, again + kInputRawFrameBytes));
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_TRUE(IO_ButtonPressed(2, 0));
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
    // A record of all-ones bytes has no string end: the last cell ends it.
    std::vector<std::uint8_t> damaged(kInputRawFrameBytes, 0xFF);
    InputRaw_UnpackFrame(damaged.data());
    EXPECT_TRUE(IO_KeyDown(200));
}

TEST_F(InputRecordTest, ScriptRecorderSavesLoadsAndPlaysBack) {
    test_support::Input_StartClean();
    Function_ResetRegistry();
    Function_InputRecording_Register();
    Random_SetSeed(1234);
    const std::uint32_t firstDraw = (Random_SetSeed(1234), Random_Next());
    Random_SetSeed(1234);
    InputRecord_Start(kInputRecordMouse | kInputRecordKeyboard);
    InputRecord_Start(1);
    EXPECT_EQ(output_.Count("Input already recording, can't record\n"), 1);
    std::vector<std::vector<int>> seen;
    auto snapshot = [] {
        return std::vector<int>{IO_KeyDown(65), IO_KeyPressed(65), IO_ButtonDown(1, 0), Input_GetDeviceRawX(0),
                                IO_GetLastKey()};
    };
    for (int k = 0; k < 6; ++k) {
        if (k == 1) IO_KeyDownMsg(65, 0, false), IO_CharMsg('a'), IO_CharMsg('b');
        if (k == 3) IO_KeyUpMsg(65, 0), IO_CharMsg(8);
        g_WindowMouseX = 50 + k;
        if (k == 2) IO_ButtonDownMsg(1, 50 + k, 0);
        if (k == 4) IO_ButtonUpMsg(1, 50 + k, 0);
        IO_Step();
        seen.push_back(snapshot());
    }
    EXPECT_EQ(InputRecord_FrameCount(), 6);
    InputRecord_Save("rec.bin");
    EXPECT_TRUE(LoadSave_SaveFileExists("rec.bin"));

    IO_Clear();
    Random_SetSeed(99);
    IO_ButtonUpMsg(1, 0, 0);
    EXPECT_TRUE(InputPlayback_Load("rec.bin"));
    EXPECT_EQ(output_.Count("Found input playback of 6 frames \n"), 1);
    EXPECT_EQ(Random_Next(), firstDraw); // the generator is back where the recording began
    InputPlayback_Request();
    std::vector<std::vector<int>> played;
    for (int k = 0; k < 6; ++k) {
        IO_Step();
        played.push_back(snapshot());
    }
    EXPECT_EQ(played, seen);
    EXPECT_STREQ(IO_GetKeyboardString(), "a"); // "ab", then one deleted: n = -1 in frame 3
    // The end: a message and the system event.
    IO_Step();
    EXPECT_FALSE(InputPlayback_IsPlaying());
    EXPECT_EQ(output_.Count("Ending playback as we have reached the end of the buffer"), 1);
    int stopped = 0;
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
        int map = -1;
        if (r->complete(r, r->userData, &map) != 75) continue;
        DsMapValue v;
        if (DsMap_FindValue(map, "event_type", &v) && v.text == "debug_input_playback_stopped") ++stopped;
        DestroyDsMap(map, true);
    }
    EXPECT_EQ(stopped, 1);

    // A second recording goes on counting; with no frames its file is the header alone.
    InputRecord_Start(0);
    InputRecord_Save("second.bin");
    EXPECT_TRUE(InputPlayback_Load("second.bin"));
    EXPECT_EQ(output_.Count("Found input playback of 6 frames \n"), 2);
    InputRecord_Save("third.bin");
    EXPECT_EQ(output_.Count("Unable to find RecordBuffer, can't save recording\n"), 1);
}

TEST_F(InputRecordTest, DamagedRecordingsAreRefusedWithAMessage) {
    IO_Init();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* message;
    };
    // A valid compressed header with another version.
    IBuffer header(64, buffer_grow, 1);
    SavedWriter{&header}.I32(20832);
    int packedSize = 0;
    void* packed = header.Compress(0, header.UsedSize(), &packedSize);
    std::vector<std::uint8_t> oldVersion(static_cast<std::uint8_t*>(packed),
                                         static_cast<std::uint8_t*>(packed) + packedSize);
    MemoryManager_Free(packed);
    IBuffer cut(64, buffer_grow, 1);
    SavedWriter{&cut}.I32(20833);
    SavedWriter{&cut}.I32(5);
    packed = cut.Compress(0, cut.UsedSize(), &packedSize);
    std::vector<std::uint8_t> cutHeader(static_cast<std::uint8_t*>(packed),
                                        static_cast<std::uint8_t*>(packed) + packedSize);
    MemoryManager_Free(packed);
    const Case cases[] = {
        {"not compressed", {1, 2, 3, 4, 5}, "Unable to decompress input playback\n"},
        {"empty", {}, "Unable to decompress input playback\n"},
        {"old version", oldVersion, "Version mismatch in input playback 20832 to 20833 \n"},
        {"cut header", cutHeader, "Input playback is cut short in its header\n"},
    };
    for (const Case& c : cases) {
        output_.text.clear();
        EXPECT_FALSE(InputPlayback_LoadBytes(c.bytes.data(), c.bytes.size())) << c.what;
        EXPECT_EQ(output_.Count(c.message), 1) << c.what << ": " << output_.text;
    }
    // Played after a failed load: one message, and the playback ends.
    InputPlayback_Request();
    IO_Step();
    IO_Step();
    EXPECT_EQ(output_.Count("Unable to find PlayBuffer, can't playback frame\n"), 1);
    EXPECT_FALSE(InputPlayback_IsPlaying());
    EXPECT_FALSE(InputPlayback_Load("nothing.bin"));
    EXPECT_EQ(output_.Count("Unable to load file unable to playback input nothing.bin\n"), 1);
}

// Frames of a recording whose flags record nothing hold no bytes, so its read position would never
// come near its end: such a playback ends at its first frame, with the end event, however many
// bytes follow the header.
TEST_F(InputRecordTest, ARecordingWhoseFramesHoldNothingEndsAtOnce) {
    IO_Init();
    IBuffer file(256, buffer_grow, 1);
    const SavedWriter w{&file};
    w.I32(20833);
    for (int word = 0; word < 18; ++word) w.U32(0); // seed, index and the generator's words
    w.I32(0);                                       // reserved
    w.I32(5);                                       // frames
    w.I32(0);                                       // flags: nothing recorded
    w.Text(nullptr);
    for (int k = 0; k < 16; ++k) w.I32(0);
    int packedSize = 0;
    void* packed = file.Compress(0, file.UsedSize(), &packedSize);
    ASSERT_TRUE(InputPlayback_LoadBytes(packed, static_cast<std::size_t>(packedSize)));
    MemoryManager_Free(packed);
    InputPlayback_Request();
    IO_Step();
    EXPECT_FALSE(InputPlayback_IsPlaying());
    EXPECT_EQ(output_.Count("Ending playback as we have reached the end of the buffer"), 1);
}

} // namespace

} // namespace input_record_tests

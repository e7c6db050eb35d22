// A builder-made game run frame by frame on the disk driver: a key press plays the room's
// sound, the object's Audio Playback Ended event reads the ended voice from async_load, and the
// availability event arrives once. The engine mixes on its own thread, so the frames run until
// the event arrives, up to the shared ceiling.
#include "AudioTestSupport.h"

#include "support/BuiltinByName.h"
#include "support/DataFileFixture.h"
#include "support/InputStart.h"
#include "support/OneRoomGame.h"
#include "support/RoomRunReset.h"
#include "support/WaitFor.h"

#include "Files/Code/CodeTable.h"
#include "Files/IO/Input_Services.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Run/Run_Room.h"
#include "ZDAL/ZDAL.h"
#include "builder/Sounds.h"

#include <functional>

namespace {

std::vector<std::string> g_log;

// The object's events, as compiled code rows.
void KeyPress(CInstance*, CInstance*) {
    std::vector<RValue> args(3);
    args[0].InitRef(REFTYPE_SOUND, 0);
    args[1].InitNumber(0);
    args[2].InitBool(false);
    const RValue voice = test_support::CallBuiltinByName("audio_play_sound", args);
    g_log.push_back("play " + std::to_string(int(voice.val)));
}
std::string AsyncText(const char* key) {
    DsMapValue v;
    if (!DsMap_FindValue(g_AsyncLoadId, key, &v)) return "?";
    return v.isText ? v.text : std::to_string(int(v.number));
}
void PlaybackEnded(CInstance*, CInstance*) {
    g_log.push_back("ended " + AsyncText("sound_id") + " of " + AsyncText("asset_id") + " stopped " +
                    AsyncText("was_stopped"));
}
void SystemEvent(CInstance*, CInstance*) {
    g_log.push_back(AsyncText("event_type") + " " + AsyncText("status"));
}
CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&KeyPress), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&PlaybackEnded), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&SystemEvent), nullptr},
    };
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 3;
    return &info;
}

class AudioGameTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        g_log.clear();
        Audio_ResetForTests();
        Http_FreeAllRequests();
        test_support::RoomRun_Prepare();
        test_support::Input_StartClean();
        Code_SetCompiledCode(Code());
    }
    void TearDown() override {
        test_support::RoomRun_Reset();
        Audio_ResetForTests();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        DataFileTest::TearDown();
    }
    ShellTempFolder m_folder;
};

TEST_F(AudioGameTest, AKeyPressPlaysTheSoundAndItsEndIsAnAsyncEvent) {
    qfbuild::ObjectDesc player;
    player.name = "obj_player";
    player.events = {{EVENT_KEYPRESS, 32, 0}, {EVENT_OTHER, 80, 1}, {EVENT_OTHER, 75, 2}};
    // One room with the player, and the game's one sound.
    qfbuild::DataFileWriter w;
    qfbuild::HeaderDesc h;
    h.projectName = "audio";
    h.roomOrder = {0};
    h.lastInstanceId = 100010;
    qfbuild::WriteHeader(w, h);
    qfbuild::WriteObjects(w, {player}, 17);
    qfbuild::SoundDesc click;
    click.name = "snd_click";
    click.duration = 0.05f;
    click.image = audio_test::Wav(48000, 2400, 8192);
    qfbuild::WriteSounds(w, {click}, {{true, "audiogroup_default", ""}});
    qfbuild::RoomDesc room;
    room.name = "rm_audio";
    room.width = 64;
    room.height = 64;
    room.instances = {test_support::PlacedInstance(0, 100001, 10, 10)};
    qfbuild::LayerDesc layer;
    layer.name = "Instances";
    layer.id = 1;
    layer.instances = {100001};
    room.layers = {layer};
    qfbuild::WriteRooms(w, {room});
    ASSERT_TRUE(Load(w.Finish(true))) << AllText();

    const std::string out = m_folder / "mix.raw";
    audio_test::UseDiskDriver(out);
    Audio_Init();
    ASSERT_TRUE(Run_StartGame(false));
    Audio_PostAvailabilityEvent();
    const auto frame = [] {
        Audio_Tick();
        Run_FrameStep();
        Run_HandlePendingRoom();
    };
    frame();
    IO_KeyDownMsg(32, 0, false);
    frame();
    IO_KeyUpMsg(32, 0);
    ASSERT_FALSE(g_log.empty()) << AllText();
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            frame();
            return std::any_of(g_log.begin(), g_log.end(),
                               [](const std::string& s) { return s.rfind("ended", 0) == 0; });
        },
        "the click's end event"));
    std::vector<std::string> plays, ends, system;
    for (const std::string& s : g_log)
        (s.rfind("play", 0) == 0 ? plays : s.rfind("ended", 0) == 0 ? ends : system).push_back(s);
    ASSERT_EQ(plays.size(), 1u);
    const std::string voice = plays[0].substr(5);
    EXPECT_GT(std::stoi(voice), kZdalFirstVoiceId);
    EXPECT_EQ(ends, std::vector<std::string>{"ended " + voice + " of 0 stopped 0"});
    EXPECT_EQ(system, std::vector<std::string>{"audio_system_status available"});
    // The click reached the disk driver's file.
    const std::vector<float> samples = audio_test::DiskDriverSamples(out);
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float s) { return s > 0.1f; }));
}

} // namespace

// Builder-made games run frame by frame on the disk driver. In one, a key press plays the room's
// sound, the object's Audio Playback Ended event reads the ended voice from async_load, and the
// availability event arrives once. In the other, the room's music loops on an emitter routed to a
// bus whose gain effect a key press switches on, another key fades the music out, and the
// Audio Recording event collects the capture into its buffers. The engine mixes on its own
// thread, so the frames run until each condition holds, up to the shared ceiling.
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
#include "Files/Sound/Audio_Bus.h"
#include "ZDAL/ZDAL.h"
#include "builder/Sounds.h"

#include <functional>
#include <map>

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

// The mixing room's object: what its script holds, and the bytes its recording events brought.
struct Mixer {
    AudioBusStruct* bus = nullptr;
    AudioEffectStruct* gain = nullptr;
    double voice = -1;
    std::string captured;
} g_mixer;

RValue Call(const char* name, std::vector<RValue> args) {
    return test_support::CallBuiltinByName(name, args);
}
RValue Number(double x) {
    RValue v;
    v.InitNumber(x);
    return v;
}
void MixerCreate(CInstance*, CInstance*) {
    RValue bus = Call("audio_bus_create", {});
    g_mixer.bus = static_cast<AudioBusStruct*>(bus.pObject);
    // The object's variable holds the bus, and the bus its effect.
    GC_PinObject(g_mixer.bus);
    RValue gain = Call(
        "audio_effect_create",
        {Number(kAudioEffectGain), ObjectValue(audio_test::NewStruct({{"gain", Number(0.5)}, {"bypass", Number(1)}}))});
    g_mixer.gain = static_cast<AudioEffectStruct*>(gain.pObject);
    WriteProperty(g_mixer.bus, "effects", gain, 0);
    const RValue emitter = Call("audio_emitter_create", {});
    Call("audio_emitter_bus", {emitter, bus});
    RValue music;
    music.InitRef(REFTYPE_SOUND, 0);
    g_mixer.voice = Call("audio_play_sound_on", {emitter, music, Number(1), Number(0)}).val;
    g_log.push_back("recording " + std::to_string(int(Call("audio_start_recording", {Number(0)}).val)));
}
void MixerSwitchOn(CInstance*, CInstance*) {
    RValue off;
    off.InitBool(false);
    WriteProperty(g_mixer.gain, "bypass", off);
}
void MixerFade(CInstance*, CInstance*) {
    Call("audio_sound_gain", {Number(g_mixer.voice), Number(0), Number(50)});
}
void MixerRecorded(CInstance*, CInstance*) {
    DsMapValue id;
    if (!DsMap_FindValue(g_AsyncLoadId, "buffer_id", &id)) return;
    if (IBuffer* b = Buffer_Get(int(id.number)))
        g_mixer.captured.append(reinterpret_cast<const char*>(b->Data()), std::size_t(b->UsedSize()));
}

CompiledCodeInfo* Code() {
    static CompiledFunctionRow rows[] = {
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&KeyPress), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&PlaybackEnded), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&SystemEvent), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&MixerCreate), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&MixerSwitchOn), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&MixerFade), nullptr},
        {"qfl_Object_row", reinterpret_cast<void (*)()>(&MixerRecorded), nullptr},
    };
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 7;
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
        if (g_mixer.bus) GC_UnpinObject(g_mixer.bus);
        g_mixer = Mixer{};
        test_support::RoomRun_Reset();
        Audio_ResetForTests();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("SDL_DISKAUDIOFILEIN");
        DataFileTest::TearDown();
    }
    // One room with one instance of the object, and the game's sounds; then the engine on the
    // disk driver (writing the mix to mix.raw) and the first room.
    void StartGame(const qfbuild::ObjectDesc& object, const std::vector<qfbuild::SoundDesc>& sounds) {
        qfbuild::DataFileWriter w;
        qfbuild::HeaderDesc h;
        h.projectName = "audio";
        h.roomOrder = {0};
        h.lastInstanceId = 100010;
        qfbuild::WriteHeader(w, h);
        qfbuild::WriteObjects(w, {object}, 17);
        qfbuild::WriteSounds(w, sounds, {{true, "audiogroup_default", ""}});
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
        audio_test::UseDiskDriver(Mix());
        Audio_Init();
        ASSERT_TRUE(Run_StartGame(false));
        Audio_PostAvailabilityEvent();
    }
    static void Frame() {
        Audio_Tick();
        Run_FrameStep();
        Run_HandlePendingRoom();
    }
    static void Press(int key) {
        IO_KeyDownMsg(key, 0, false);
        Frame();
        IO_KeyUpMsg(key, 0);
    }
    // Runs frames until the condition holds.
    static bool FramesUntil(const std::function<bool()>& condition, const char* what) {
        return test_support::WaitFor(
            [&] {
                Frame();
                return condition();
            },
            what);
    }
    std::string Mix() const { return m_folder / "mix.raw"; }
    ShellTempFolder m_folder;
};

TEST_F(AudioGameTest, AKeyPressPlaysTheSoundAndItsEndIsAnAsyncEvent) {
    qfbuild::ObjectDesc player;
    player.name = "obj_player";
    player.events = {{EVENT_KEYPRESS, 32, 0}, {EVENT_OTHER, 80, 1}, {EVENT_OTHER, 75, 2}};
    qfbuild::SoundDesc click;
    click.name = "snd_click";
    click.duration = 0.05f;
    click.image = audio_test::Wav(48000, 2400, 8192);
    StartGame(player, {click});
    Frame();
    Press(32);
    ASSERT_FALSE(g_log.empty()) << AllText();
    ASSERT_TRUE(FramesUntil(
        [] {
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
    const std::vector<float> samples = audio_test::DiskDriverSamples(Mix());
    EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](float s) { return s > 0.1f; }));
}

// The mixed file, frame by frame: silence, the looping music as it is, the music through the gain
// effect once a key switched it on (exactly half), then the fade, never rising, down to silence;
// meanwhile the recording events have brought the capture device's bytes.
TEST_F(AudioGameTest, MusicLoopsThroughABusEffectFadesOutAndACaptureIsRecorded) {
    std::string input(64000, '\0');
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = static_cast<char>(1 + (i * 7) % 251);
    std::ofstream(m_folder / "in.raw", std::ios::binary) << input;
    setenv("SDL_DISKAUDIOFILEIN", (m_folder / "in.raw").c_str(), 1);
    qfbuild::ObjectDesc mixer;
    mixer.name = "obj_mixer";
    mixer.events = {{EVENT_CREATE, 0, 3}, {EVENT_KEYPRESS, 32, 4}, {EVENT_KEYPRESS, 70, 5}, {EVENT_OTHER, 73, 6}};
    qfbuild::SoundDesc music;
    music.name = "snd_music";
    music.duration = 0.1f;
    music.image = audio_test::Wav(48000, 4800, 16384);
    StartGame(mixer, {music});
    ASSERT_TRUE(g_mixer.bus && g_mixer.gain) << AllText();
    EXPECT_EQ(g_log, std::vector<std::string>{"recording 0"});
    ASSERT_EQ(g_mixer.gain->layerEffects.size(), 1u);

    // Left and right are the same for a centred emitter: the left samples, in order.
    const auto left = [&] {
        const std::vector<float> v = audio_test::DiskDriverSamples(Mix());
        std::vector<float> out;
        for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
            EXPECT_EQ(v[i], v[i + 1]) << "frame " << i / 2;
            out.push_back(v[i]);
        }
        return out;
    };
    const auto first = [](const std::vector<float>& v) {
        return std::size_t(std::find_if(v.begin(), v.end(), [](float x) { return x != 0; }) - v.begin());
    };
    // Three lengths of the music, looped.
    ASSERT_TRUE(FramesUntil(
        [&] {
            const std::vector<float> v = left();
            return first(v) + 3 * 4800 < v.size();
        },
        "the music looping"));
    // The music's level: the one value of its loops.
    const float level = [&] {
        const std::vector<float> v = left();
        std::map<float, int> counts;
        for (float x : v) counts[x] += x != 0;
        return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
            ->first;
    }();
    Press(32);
    ASSERT_TRUE(FramesUntil(
        [&] {
            const std::vector<float> v = left();
            return std::count(v.begin(), v.end(), level * 0.5f) > 4 * 4800;
        },
        "the music through the effect"));
    Press(70);
    ASSERT_TRUE(FramesUntil(
        [&] {
            const std::vector<float> v = left();
            return v.size() > 2048 && std::all_of(v.end() - 2048, v.end(), [](float x) { return x == 0; });
        },
        "the music faded out"));
    EXPECT_EQ(Call("audio_is_playing", {Number(g_mixer.voice)}).val, 1) << "faded, not stopped";
    ASSERT_TRUE(FramesUntil(
        [&] { return g_mixer.captured.find_first_not_of('\0') != std::string::npos && g_mixer.captured.size() > 4000; },
        "captured bytes"));

    const std::vector<float> v = left();
    std::size_t i = first(v);
    EXPECT_GT(level, 0.1f);
    std::size_t full = 0;
    while (i < v.size() && v[i] != level * 0.5f) full += v[i++] == level;
    EXPECT_GE(full, 3u * 4800) << "the music loops at one level";
    std::size_t half = 0;
    while (i < v.size() && v[i] == level * 0.5f) ++i, ++half;
    EXPECT_GE(half, 4u * 4800) << "the gain effect halves the music, at " << i;
    // The fade passes through lower levels, never rising, to silence.
    std::size_t between = 0;
    for (std::size_t k = i; k < v.size(); ++k) {
        ASSERT_LE(v[k], k > i ? v[k - 1] : level * 0.5f) << "frame " << k;
        between += v[k] > 0;
    }
    EXPECT_GT(between, 512u) << "a fade over more than one period";
    EXPECT_EQ(v.back(), 0);

    const std::size_t at = g_mixer.captured.find_first_not_of('\0');
    EXPECT_EQ(at % 2, 0u);
    const std::size_t n = std::min<std::size_t>(g_mixer.captured.size() - at, 2000);
    EXPECT_EQ(g_mixer.captured.compare(at, n, input, at, n), 0) << "the input file's bytes";
    EXPECT_EQ(AllText().find("Warning!"), std::string::npos) << AllText();
}

} // namespace

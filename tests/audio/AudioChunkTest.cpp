// The sound, audio-group and embedded-audio chunks as the builder writes them and the runner reads
// them: positions kept across empty slots, streamed sounds named by their bundle path, groups
// with their files; damaged chunks reported and read as empty slots; audio-group files loaded
// on request.
#include "AudioTestSupport.h"

#include "ZDAL/ZDAL.h"
#include "support/WaitFor.h"

#include <cmath>

namespace {

using audio_test::AudioFixture;
using audio_test::Wav;
using audio_test::WriteFile;

class AudioChunkTest : public AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        WriteFile(m_folder / "click.wav", Wav(48000, 4800, 1000));
        WriteFile(m_folder / "theme.wav", Wav(22050, 22050, 2000));
        WriteFile(m_folder / "rain.wav", Wav(48000, 480, 3000));
    }
    void LoadGame() {
        LoadProject(R"({"header": {},
            "audio_groups": [{"name": "audiogroup_default"}, {"name": "music", "file": "music.dat"}, null],
            "sounds": [{"name": "click", "file": "click.wav", "gain": 0.5, "duration": 0.1},
                       null,
                       {"name": "theme", "file": "theme.wav", "group": 1, "duration": 1},
                       {"name": "radio", "file": "radio.ogg", "streamed": true, "duration": 3},
                       {"name": "rain", "file": "rain.wav", "group": 1, "duration": 0.01}]})");
    }
};

TEST_F(AudioChunkTest, SoundsKeepTheirPositionsAndGroupsTheirNames) {
    LoadGame();
    Audio_Init();
    Output();
    // Asset ids are chunk positions; the empty slot is a placeholder that is neither listed nor counted.
    EXPECT_EQ(CallText("audio_get_name", {Num(0)}), "\"click\"");
    EXPECT_EQ(CallText("audio_get_name", {Num(2)}), "\"theme\"");
    EXPECT_EQ(CallText("audio_get_name", {Num(4)}), "\"rain\"");
    EXPECT_EQ(CallNum("audio_exists", {Num(0)}), 1);
    EXPECT_EQ(CallText("audio_get_name", {Num(1)}), "\"unused\"");
    EXPECT_EQ(CallNum("audio_sound_length", {Num(1)}), -1);
    EXPECT_EQ(CallNum("audio_sound_get_audio_group", {Num(1)}), -1);
    EXPECT_EQ(CallNum("audio_sound_get_audio_group", {Num(4)}), 1);
    EXPECT_EQ(CallNum("audio_sound_get_gain", {Num(0)}), 0.5);
    std::vector<int> ids;
    Audio_SoundList(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 3, 4}));
    EXPECT_EQ(Audio_Find("rain"), 4);
    EXPECT_EQ(Audio_Find("nothing"), -1);
    // Groups: positions, names, and "unused" for the empty slot.
    EXPECT_EQ(CallText("audio_group_name", {Num(1)}), "\"music\"");
    EXPECT_EQ(CallText("audio_group_name", {Num(2)}), "\"unused\"");
    EXPECT_EQ(CallText("audio_group_get_assets", {Num(1)}), "[2i,4i]");
    // The streamed sound names its file beside the program; it is only looked for when played.
    const char* file = nullptr;
    ASSERT_EQ(ZDAL_AudioGetFileName(3, &file), kZdalOk);
    EXPECT_EQ(std::string(file), m_folder / "radio.ogg");
    EXPECT_EQ(CallNum("audio_play_sound", {Num(3), Num(0), Num(0)}), -1);
    EXPECT_NE(Output().find("Failed to find streamed sound with path '" + (m_folder / "radio.ogg") + "'"),
              std::string::npos);
    // The default group's sound plays from the data file's own image.
    EXPECT_GT(CallNum("audio_play_sound", {Num(0), Num(0), Num(0)}), kZdalFirstVoiceId);
    EXPECT_EQ(Output(), "");
}

TEST_F(AudioChunkTest, WithAudioOffNothingIsRegistered) {
    g_CommandLine.noAudio = true;
    LoadGame();
    g_CommandLine.noAudio = false;
    Audio_Init();
    Output();
    std::vector<int> ids;
    Audio_SoundList(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(CallNum("audio_exists", {Num(0)}), 0);
    EXPECT_EQ(CallText("audio_group_name", {Num(1)}), "\"\"");
}

TEST_F(AudioChunkTest, AGroupLoadsFromItsFileOnceAndPostsOneEvent) {
    LoadGame();
    Audio_Init();
    Audio_Tick();
    audio_test::TakePosted(); // the default group
    Output();
    EXPECT_FALSE(Audio_GroupLoad(0));
    EXPECT_FALSE(Audio_GroupLoad(3)); // the number of groups
    EXPECT_EQ(Output(), "");
    // A negative id is no group of the engine's, which says so.
    Audio_SetThrowOnError(false);
    EXPECT_FALSE(Audio_GroupLoad(-1));
    EXPECT_EQ(Output(), "Warning! - <unknown>(0) : Error: Index did not map to an existing audio group\n\n");
    EXPECT_EQ(CallNum("audio_play_sound", {Num(2), Num(0), Num(0)}), -1); // not loaded yet
    Output();
    ASSERT_EQ(CallText("audio_group_load", {Num(1)}), "true");
    EXPECT_EQ(CallText("audio_group_load", {Num(1)}), "false");
    const std::string again = Output();
    EXPECT_TRUE(again.find("audio_group_load() -> Group 'music' is currently loading\n") != std::string::npos ||
                again.find("audio_group_load() -> Group 'music' is already loaded\n") != std::string::npos)
        << again;
    std::vector<audio_test::Posted> events;
    ASSERT_TRUE(test_support::WaitFor(
        [&] {
            Audio_Tick();
            for (const audio_test::Posted& p : audio_test::TakePosted()) events.push_back(p);
            return !events.empty();
        },
        "the group's load event"));
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 72);
    EXPECT_EQ(events[0].map, "group_id=1,type=audiogroup_load");
    EXPECT_EQ(CallText("audio_group_is_loaded", {Num(1)}), "true");
    EXPECT_GT(CallNum("audio_play_sound", {Num(4), Num(0), Num(0)}), kZdalFirstVoiceId);
}

TEST_F(AudioChunkTest, GroupFilesThatAreMissingOrOfTheWrongKindAreReported) {
    LoadGame();
    std::filesystem::remove(m_folder / "music.dat");
    Audio_Init();
    Output();
    EXPECT_FALSE(Audio_GroupLoad(1));
    EXPECT_NE(Output().find("Failed to load music.dat\n"), std::string::npos);
    // A file whose chunk is not "AUDO": the tag and size as eight hex digits; the group stays unloaded.
    std::vector<std::uint8_t> wrong(32, 0);
    std::memcpy(wrong.data() + 8, "TXTR", 4);
    wrong[12] = 0x10;
    WriteFile(m_folder / "music.dat", wrong);
    EXPECT_TRUE(Audio_GroupLoad(1));
    EXPECT_NE(Output().find("Format error loading music.dat, id=52545854, size=00000010\n"), std::string::npos);
    EXPECT_EQ(CallText("audio_group_is_loaded", {Num(1)}), "false");
    // An "AUDO" chunk of size 0 is refused the same way.
    std::memcpy(wrong.data() + 8, "AUDO", 4);
    wrong[12] = 0;
    WriteFile(m_folder / "music.dat", wrong);
    EXPECT_TRUE(Audio_GroupLoad(1));
    EXPECT_NE(Output().find("Format error loading music.dat, id=4f445541, size=00000000\n"), std::string::npos);
}

// A group file whose image offsets or lengths run past its end hands over no image for them.
TEST_F(AudioChunkTest, GroupFileImagesPastTheEndAreNoImages) {
    LoadGame();
    std::vector<std::uint8_t> file(28, 0);
    std::memcpy(file.data(), "FORM", 4);
    std::memcpy(file.data() + 8, "AUDO", 4);
    file[12] = 12;
    file[16] = 2;    // two images
    file[20] = 0xF0; // the first past the end
    file[24] = 24;   // the second: a length of 0x7FFFFFFF from offset 24
    file.insert(file.end(), {0xFF, 0xFF, 0xFF, 0x7F});
    WriteFile(m_folder / "music.dat", file);
    Audio_Init();
    Output();
    EXPECT_TRUE(Audio_GroupLoad(1));
    const std::string out = Output();
    EXPECT_NE(out.find("music.dat: audio image 0 at offset 240 runs past its end; no image\n"), std::string::npos);
    EXPECT_NE(out.find("music.dat: audio image 1 at offset 24 runs past its end; no image\n"), std::string::npos);
}

// Hand-made chunks with damage: a message on the debug console, and the slot read as empty.
TEST_F(AudioChunkTest, DamagedChunksAreReportedAndReadAsEmptySlots) {
    struct Case {
        const char* tag;
        std::vector<std::uint32_t> words; // the chunk's body, from image offset 16
        const char* message;
        int sounds; // what the engine lists afterwards
    };
    const std::vector<Case> cases = {
        {"SOND", {1000}, "Chunk SOND: the list of 1000 entries runs past the chunk (4 bytes); nothing read\n", 0},
        {"SOND", {2, 0, 4096}, "Chunk SOND: sound 1 at offset 4096 lies outside the chunk; an empty slot\n", 0},
        {"SOND", {1, 20, 0, 0}, "Chunk SOND: sound 0 at offset 20 lies outside the chunk; an empty slot\n", 0},
        {"AGRP", {1, 4096}, "Chunk AGRP: group 0 at offset 4096 lies outside the chunk; an empty slot\n", 0},
        {"AUDO", {1, 24, 100}, "Chunk AUDO: audio image 0 at offset 24 runs past its end; no image\n", 0},
        {"AUDO", {0x40000001}, "Chunk AUDO: the list of 1073741825 audio images runs past its end; no images\n", 0},
    };
    for (const Case& c : cases) {
        Audio_ResetForTests();
        std::vector<std::uint8_t> image(16, 0);
        for (std::uint32_t w : c.words) audio_test::Put(image, w, 4);
        const auto read = std::string(c.tag) == "SOND"   ? AudioSoundChunk_Load
                          : std::string(c.tag) == "AGRP" ? AudioGroupChunk_Load
                                                         : AudioDataChunk_Load;
        g_DataFile.base = image.data();
        g_DataFile.size = std::uint32_t(image.size());
        EXPECT_TRUE(read(image.data() + 16, std::uint32_t(image.size() - 16), image.data())) << c.message;
        EXPECT_NE(Output().find(c.message), std::string::npos) << c.message;
        int count = -1;
        ZDAL_AudioGetCount(&count);
        EXPECT_EQ(count, c.sounds) << c.message;
    }
}

} // namespace

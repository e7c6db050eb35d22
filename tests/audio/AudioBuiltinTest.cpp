// The audio built-ins over the engine on the dummy driver: the guards with audio off and before
// start-up, the error table, the checks of buffer sounds and play queues, the play parameters'
// value rules and argument counts, and the names registered.
#include "AudioTestSupport.h"

#include "Files/Code/Function.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Run/Run_Frame.h"
#include "Host/FS/FileSystem.h"
#include "Platform/MemoryManager.h"
#include "ZDAL/ZDAL.h"

#include <cfloat>
#include <cmath>

namespace {

using audio_test::AudioFixture;

// Start-up is left to each test instead of SetUp, because some tests need the state before it: one
// makes calls on an engine that was never started, and another sets the no-audio switch first.
class AudioBuiltinTest : public AudioFixture {
protected:
    // Throwing is turned off, so an engine error is a line in the output and not a raised script
    // error. Output() returns the text so far and clears it, so dropping its result here keeps the
    // start-up lines out of a test's later exact comparisons.
    void Start() {
        Audio_Init();
        Audio_SetThrowOnError(false);
        Output();
    }
    // The engine's view of a voice.
    static float Gain(int voice) { return Audio_SoundGetGain(voice); }
};

// The table is read back in its registration order, so a built-in added, removed or moved shows up
// here. A new one means changing the count below and, if it goes next to a checked name, the
// neighbour checks too.
TEST_F(AudioBuiltinTest, TheNamesAreRegisteredOnceEachInOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &name, &f, &argc);
        names.emplace_back(name);
    }
    // An assertion and not an expectation, because the fixed indexes below need the entries to
    // exist.
    ASSERT_EQ(names.size(), 117u);
    // A set drops duplicates, so a name registered twice makes the set smaller than the list.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names[0], "audio_play_sound");
    EXPECT_EQ(names[3], "audio_play_sound_ext");
    // The bus and effect built-ins follow the emitters'.
    const auto bus = std::find(names.begin(), names.end(), "audio_bus_create");
    // The search must have succeeded before the next lines step one entry back and six forward
    // from its result; with end() those reads would leave the vector.
    ASSERT_NE(bus, names.end());
    EXPECT_EQ(*(bus - 1), "audio_emitter_set_listener_mask");
    EXPECT_EQ(std::vector<std::string>(bus, bus + 6),
              (std::vector<std::string>{"audio_bus_create", "audio_effect_create", "audio_bus_get_emitters",
                                        "audio_bus_clear_emitters", "audio_emitter_bus", "audio_emitter_get_bus"}));
    EXPECT_EQ(names.back(), "audio_music_is_playing");
}

// With "-noaudio" every built-in answers its refusal value without a word; the availability
// event is still posted.
TEST_F(AudioBuiltinTest, WithAudioOffEveryBuiltinRefusesQuietly) {
    // The switch has to be set before Audio_Init, so that start-up itself already runs with audio
    // off.
    g_CommandLine.noAudio = true;
    Audio_Init();
    EXPECT_EQ(CallNum("audio_exists", {Num(0)}), 0);
    EXPECT_EQ(CallNum("audio_sound_get_pitch", {Num(0)}), 1);
    // This and the next answer are fixed refusal values, not conversions: a linear 1 is 0 dB and 0
    // dB is a linear 1, so a working conversion would give 0 here and 1 below.
    EXPECT_EQ(CallNum("lin_to_db", {Num(1)}), -INFINITY);
    EXPECT_EQ(CallNum("db_to_lin", {Num(0)}), 0);
    EXPECT_EQ(CallText("audio_get_name", {Num(0)}), "\"<undefined>\"");
    // With audio off the system still counts as initialised; the lack of sound shows in the
    // availability answer alone.
    EXPECT_EQ(CallText("audio_system_is_initialised"), "true");
    EXPECT_EQ(CallText("audio_system_is_available"), "false");
    EXPECT_EQ(CallText("audio_group_get_assets", {Num(0)}), "[]");
    EXPECT_EQ(CallText("audio_create_stream", {Str("a.ogg")}), "ref 1000002 -1");
    EXPECT_EQ(CallNum("audio_play_sound", {Num(0), Num(0), Num(0)}), -1);
    // Every other one, with numbers for its arguments.
    for (int i = 0; i < Function_Count(); ++i) {
        const char* name = nullptr;
        BuiltinFunction f = nullptr;
        int argc = 0;
        Function_GetEntry(i, &name, &f, &argc);
        // With a started engine the first of these raises an error for an argument that is not a
        // struct, and the music calls print a deprecation line. They are left out so that the
        // empty-output check below stays valid for the rest.
        if (std::string(name) == "audio_play_sound_ext" || std::string(name).find("music") != std::string::npos)
            continue;
        // A negative count marks a built-in that takes a varying number of arguments. It gets nine
        // zeros, which is enough for audio_play_sound_at, whose minimum is 9; the others get
        // exactly the number they registered.
        Call(name, std::vector<RValue>(argc < 0 ? 9 : argc, Num(0)));
    }
    // Nothing has drained the output since the test began, so this covers Audio_Init as well as
    // the calls made by name and in the loop.
    EXPECT_EQ(Output(), "");
    Audio_PostAvailabilityEvent();
    const std::vector<audio_test::Posted> posted = audio_test::TakePosted();
    // Exactly one event must be there before the first is read.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].subtype, 75);
    EXPECT_EQ(posted[0].map, "event_type=audio_system_status,status=unavailable");
}

// A program that ends through exit() with sound playing, without the shutdown's Audio_Quit (a
// fatal start-up error, an exit from a script), still ends cleanly: the engine stops first, so its
// mixing thread no longer runs (the short sounds ending there) while the process's globals go,
// which ThreadSanitizer reports otherwise.
TEST_F(AudioBuiltinTest, AnExitWhilePlayingEndsCleanly) {
    // The threadsafe style runs the test program afresh for the child. The default style only
    // forks, and a fork carries over just the calling thread, which does not suit a program with a
    // mixing thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child alone, so the child has to call Start itself. The parent
    // looks at how the child ended: a crash during the exit ends it by a signal, which does not
    // match exit code 0.
    EXPECT_EXIT(
        {
            Start();
            const int sound = BufferSound(48000);
            const int click = BufferSound(48);
            CallNum("audio_play_sound", {Num(sound), Num(0), Num(1)});
            for (int i = 0; i < 100; ++i) CallNum("audio_play_sound", {Num(click), Num(0), Num(0)});
            // The child (the test program started again) made a fixture folder of its own, whose
            // destructor the exit skips.
            std::error_code ec;
            std::filesystem::remove_all(m_folder.Path(), ec);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Start-up hands the engine the runner's services: its sample memory comes from the memory
// manager and its files are opened as the runner opens its own.
TEST_F(AudioBuiltinTest, TheEngineRunsOnTheRunnersServices) {
    // Counts the opens and passes each on to the base class, so the file is really opened while
    // the test can tell which way the engine went.
    struct CountingFileSystem : Host::FileSystem {
        int opens = 0;
        std::FILE* Open(std::string_view path, const char* mode) override {
            ++opens;
            return Host::FileSystem::Open(path, mode);
        }
    } files;
    Start();
    // A block the engine allocates must be one the memory manager knows, which shows that start-up
    // replaced the engine's allocator. It goes back through the engine's own free.
    void* block = Zdal_Alloc(64);
    EXPECT_TRUE(MemoryManager_IsBlock(block));
    Zdal_Free(block);
    const std::string path = m_folder / "stream.ogg";
    // Three arbitrary bytes are enough, since the file is opened and closed here but never
    // decoded.
    audio_test::WriteFile(path, {1, 2, 3});
    // Installed only after the file has been written, so the count of 1 below can come from
    // nothing but the engine's open.
    Host::SetFS(&files);
    std::FILE* opened = nullptr;
    // The open callback hands the file out through the user pointer, which is the address of
    // opened, and returns 1, the value the whole call is then expected to give.
    const int r = Zdal_Files().Open(
        path.c_str(), &opened,
        [](void* file, void* user) {
            *static_cast<std::FILE**>(user) = static_cast<std::FILE*>(file);
            return 1;
        },
        [](void*) { return 0; });
    // Taken out before the checks: files is a local object, and a failing assertion returns from
    // the test at once, which would leave the host pointing at an object that no longer exists.
    Host::SetFS(nullptr);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(files.opens, 1);
    ASSERT_NE(opened, nullptr);
    // The file goes back through the engine's own close, which completes the round trip; 0 is its
    // success result.
    EXPECT_EQ(Zdal_Files().Close(opened), 0);
}

// Follows the engine through its three states: not started, running and shut down. The warning
// names the engine-side operation and not the built-in that was called, so audio_exists is
// reported as Audio_SoundExists.
TEST_F(AudioBuiltinTest, BeforeStartUpEachCallWarnsWithItsOperation) {
    EXPECT_EQ(CallNum("audio_exists", {Num(0)}), 0);
    EXPECT_NE(Output().find("Warning: Prevented call into an uninitialised zdal from Audio_SoundExists\n"),
              std::string::npos);
    // Each built-in has a refusal value of its own: 0 for the existence question above, -1 here
    // where an id would be returned.
    EXPECT_EQ(CallNum("audio_emitter_create"), -1);
    EXPECT_NE(Output().find("from Audio_EmitterCreate\n"), std::string::npos);
    Start();
    EXPECT_EQ(CallText("audio_system_is_available"), "true");
    Audio_PostAvailabilityEvent();
    // at() is used so that a missing event fails the test with an exception and does not read past
    // the end.
    EXPECT_EQ(audio_test::TakePosted().at(0).map, "event_type=audio_system_status,status=available");
    Audio_Quit();
    Audio_Quit(); // silent once shut down
    // Start drained the output, so this also shows that posting the event and both shutdowns
    // printed nothing.
    EXPECT_EQ(Output(), "");
    // After shutdown the calls are refused as they were before start-up, again with a warning that
    // names the operation.
    EXPECT_EQ(CallNum("audio_sound_length", {Num(0)}), -1);
    EXPECT_NE(Output().find("from Audio_SoundGetDuration\n"), std::string::npos);
}

// Checks what Audio_CheckError does with an engine code: stay silent, write a line, or raise a
// script error. The result depends on the code and, for some codes, on the throw setting.
TEST_F(AudioBuiltinTest, EngineCodesAreReportedByTheirKind) {
    Start();
    struct Case {
        int code;
        bool throwing;
        const char* warning; // expected in the output, or "" for nothing
        bool error;          // raised as an error
    };
    // Codes 0 and 8 say nothing. Codes 1, 3 and 6 are written as a line even with throwing on,
    // while 4 is raised. Codes 9 and 12 are unknown, so a fixed sentence replaces the engine's
    // text; the throw setting then decides, with 9 written and 12 raised.
    const std::vector<Case> cases = {
        {0, true, "", false},
        {8, true, "", false},
        {1, true, "Error: boom", false},
        {6, true, "Error: boom", false},
        {3, true, "Error: boom", false},
        {5, false, "Error: boom", false},
        {7, false, "Error: boom", false},
        {4, true, "boom", true},
        {9, false, "Error: Unknown zdal error - please report this as a bug!", false},
        {12, true, "Unknown zdal error - please report this as a bug!", true},
    };
    for (const Case& c : cases) {
        Audio_SetThrowOnError(c.throwing);
        // The text is stored first because Audio_CheckError receives only the code and has to
        // fetch the message from the engine. The %s shows that the arguments are formatted into
        // it.
        ZDAL_SetLastError(c.code, "boom%s", "\n");
        // The code comes back unchanged in each case, so a caller can report an error and test it
        // in one expression.
        EXPECT_EQ(Audio_CheckError(c.code), c.code);
        const std::string out = Output();
        // TakeErrorLines works on a copy, so out keeps the full text for the search below.
        std::string errors = out;
        EXPECT_EQ(!test_support::TakeErrorLines(errors).empty(), c.error) << c.code;
        // An empty expectation is the stricter case: it demands no output at all, where the others
        // only look for their text.
        if (*c.warning)
            EXPECT_NE(out.find(c.warning), std::string::npos) << c.code << ": " << out;
        else
            EXPECT_EQ(out, "") << c.code;
    }
}

// The checks of a buffer sound, in their order, each with its message and -1.
TEST_F(AudioBuiltinTest, BufferSoundsCheckTheirBufferAndFormat) {
    Start();
    const int good = PcmBuffer(4800);
    const int grow = Buffer_Create(16, buffer_grow, 1);
    // Gives the growing buffer contents, so that its type is what is wrong with it and not
    // emptiness.
    Buffer_Get(grow)->SetUsedSize(16);
    // This buffer has a size of 16 but was never written to, and it is the used size that makes a
    // buffer count as empty.
    const int empty = Buffer_Create(16, buffer_fixed, 1);
    m_buffers.push_back(grow);
    m_buffers.push_back(empty);
    struct Case {
        int buffer, format, rate;
        // With 64 bits the sum 2147483632 + 32 is 2147483664, plainly more than the buffer holds.
        // In 32 bits it would wrap to -2147483632 and pass a comparison with the size.
        std::int64_t offset, length;
        int channels;
        std::string message; // empty: accepted
    };
    // Both ends of the rate range are inclusive: 7999 and 48001 are refused, while the two
    // accepted rows use 8000 and 48000. Those rows also take the whole buffer, 4800 samples of 16
    // bits being 9600 bytes.
    const std::vector<Case> cases = {
        {99, 4, 48000, 0, 2, 0, "audio_create_buffer_sound: invalid buffer id: 99\n"},
        {grow, 4, 48000, 0, 2, 0, "audio_create_buffer_sound: unsupported buffer type (buffer_grow)\n"},
        {empty, 4, 48000, 0, 2, 0,
         "audio_create_buffer_sound: buffer with index " + std::to_string(empty) + " is empty\n"},
        {good, 2, 48000, 0, 2, 0, "audio_create_buffer_sound: unsupported format (use buffer_u8 or buffer_s16)\n"},
        {good, 4, 7999, 0, 2, 0, "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {good, 4, 48001, 0, 2, 0, "unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {good, 4, 48000, -2, 2, 0, "audio_create_buffer_sound: offset cannot be a negative value\n"},
        // 64-bit: an offset near 2^31 plus a length must not wrap past the check.
        {good, 4, 48000, 2147483632, 32, 0,
         "not enough data in buffer to create sound with offset 2147483632 length 32\n"},
        {good, 4, 48000, 0, 2, 3, "channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {good, 4, 48000, 0, 0, 0, "audio_create_buffer_sound: length must be greater than zero\n"},
        {good, 4, 8000, 0, 9600, 0, ""},
        {good, 1, 48000, 0, 9600, 1, ""},
    };
    for (const Case& c : cases) {
        // Calls the function behind the built-in directly, so the 64-bit offsets and lengths
        // arrive exactly as the table has them.
        const std::int32_t id = Audio_BufferSoundCreate(c.buffer, c.format, c.rate, c.offset, c.length, c.channels);
        const std::string out = Output();
        if (!c.message.empty()) {
            EXPECT_EQ(id, -1) << c.message;
            EXPECT_NE(out.find(c.message), std::string::npos) << c.message << " in " << out;
        } else {
            EXPECT_GE(id, kZdalBufferSoundBase) << out;
        }
    }
    // Two sounds over one buffer hold it twice; freeing them gives it back.
    EXPECT_EQ(Buffer_Get(good)->m_userCount, 2);
    // The accepted sounds have the first two ids of the range, so the refused calls before them
    // used up none. The count of 2 above likewise shows that a refused call leaves no hold on the
    // buffer.
    EXPECT_TRUE(CallText("audio_free_buffer_sound", {Num(kZdalBufferSoundBase)}) == "true");
    EXPECT_TRUE(CallText("audio_free_buffer_sound", {Num(kZdalBufferSoundBase + 1)}) == "true");
    EXPECT_EQ(Buffer_Get(good)->m_userCount, 0);
    // Freeing the same id again answers false and must not lower the buffer's count a second time.
    EXPECT_EQ(CallText("audio_free_buffer_sound", {Num(kZdalBufferSoundBase)}), "false");
}

TEST_F(AudioBuiltinTest, PlayQueuesCheckTheirArguments) {
    Start();
    const int good = PcmBuffer(100);
    // The numbers are format, sample rate and channels, in the order the built-in takes them. Each
    // row has one bad value, so its message can come from one check alone.
    const std::vector<std::pair<std::vector<double>, const char*>> creates = {
        {{4, 48000, 3}, "audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d\n"},
        {{4, 7999, 0}, "audio_create_play_queue: unsupported sample rate (use a value between 8kHz and 48kHz)\n"},
        {{5, 48000, 0}, "audio_create_play_queue: unsupported format (use buffer_u8 or buffer_s16)\n"},
    };
    for (const auto& [a, message] : creates) {
        EXPECT_EQ(CallNum("audio_create_play_queue", {Num(a[0]), Num(a[1]), Num(a[2])}), -1);
        EXPECT_NE(Output().find(message), std::string::npos) << message;
    }
    const double queue = CallNum("audio_create_play_queue", {Num(4), Num(48000), Num(0)});
    ASSERT_GE(queue, kZdalQueueBase);
    // The numbers are buffer, offset and length. The good buffer holds 100 samples of 16 bits, 200
    // bytes, so offset 100 with length 101 ends at 201, one byte too far.
    const std::vector<std::pair<std::vector<double>, std::string>> queues = {
        {{99, 0, 2}, "audio_queue_sound: invalid buffer id: 99\n"},
        {{double(good), -1, 2}, "audio_queue_sound: offset cannot be a negative value\n"},
        {{double(good), 100, 101},
         "audio_queue_sound: not enough data in buffer to queue sound with offset 100 and length 101\n"},
        {{double(good), 0, 0}, "audio_queue_sound: length must be greater than zero\n"},
    };
    for (const auto& [a, message] : queues) {
        EXPECT_EQ(CallNum("audio_queue_sound", {Num(queue), Num(a[0]), Num(a[1]), Num(a[2])}), -1);
        EXPECT_NE(Output().find(message), std::string::npos) << message;
    }
    // The two blocks cover bytes 0 to 99 and 100 to 199. The second ends exactly at the buffer's
    // end, which is still allowed.
    ASSERT_NE(CallNum("audio_queue_sound", {Num(queue), Num(good), Num(0), Num(100)}), -1);
    ASSERT_NE(CallNum("audio_queue_sound", {Num(queue), Num(good), Num(100), Num(100)}), -1);
    // Each queued block holds the buffer once, even when two blocks share it; the refused calls
    // above added nothing.
    EXPECT_EQ(Buffer_Get(good)->m_userCount, 2);
    // Freeing the queue posts its blocks' events at once, each giving its buffer back.
    EXPECT_EQ(CallText("audio_free_play_queue", {Num(queue)}), "true");
    const std::vector<audio_test::Posted> posted = audio_test::TakePosted();
    ASSERT_EQ(posted.size(), 2u);
    // Both events carry the same map, because the blocks share buffer and queue and the map says
    // nothing about which part was queued. The queue id is cast because the built-in returned it
    // as a double, which would print with decimals.
    const std::string map =
        "buffer_id=" + std::to_string(good) + ",queue_id=" + std::to_string(int(queue)) + ",queue_shutdown=1";
    EXPECT_EQ(posted[0].subtype, 74);
    EXPECT_EQ(posted[0].map, map);
    EXPECT_EQ(posted[1].map, map);
    EXPECT_EQ(Buffer_Get(good)->m_userCount, 0);
}

TEST_F(AudioBuiltinTest, PlayParametersFollowTheValueRules) {
    // These rules are plain functions of their value, so they are checked before the engine is
    // started. A negative gain and NaN both become 0.
    EXPECT_EQ(AudioPlay_Gain(-2), 0);
    EXPECT_EQ(AudioPlay_Gain(std::nan("")), 0);
    EXPECT_EQ(AudioPlay_Gain(0.5), 0.5);
    // Exactly -1 passes through unchanged, while -0.5 is raised to 0, and NaN becomes 0 too.
    EXPECT_EQ(AudioPlay_Offset(-1), -1);
    EXPECT_EQ(AudioPlay_Offset(-0.5), 0);
    EXPECT_EQ(AudioPlay_Offset(std::nan("")), 0);
    EXPECT_EQ(AudioPlay_Offset(2), 2);
    // The expected number is the smallest positive normal double, so a pitch of zero, below zero
    // or NaN still ends up above zero.
    EXPECT_EQ(AudioPlay_Pitch(0), 2.2250738585072014e-308);
    EXPECT_EQ(AudioPlay_Pitch(-3), 2.2250738585072014e-308);
    EXPECT_EQ(AudioPlay_Pitch(std::nan("")), 2.2250738585072014e-308);
    EXPECT_EQ(AudioPlay_Pitch(1.5), 1.5);

    Start();
    const int sound = BufferSound(48000);
    ASSERT_GE(sound, kZdalBufferSoundBase);
    // A gain of -2 plays at 0; with 8 arguments the optional ones are not read.
    const double quiet = CallNum("audio_play_sound", {Num(sound), Num(0), Num(0), Num(-2)});
    EXPECT_EQ(Gain(int(quiet)), 0);
    const double eight =
        CallNum("audio_play_sound", {Num(sound), Num(0), Num(0), Num(0.25), Num(0), Num(1), Num(2), Num(0)});
    // The call passed a gain of 0.25 and a mask of 2, but both read back as 1, the defaults,
    // because the eighth argument turned the optional ones off.
    EXPECT_EQ(Gain(int(eight)), 1);
    EXPECT_EQ(Audio_SoundGetListenerMask(int(eight)), 1);
    // The same values without the eighth argument are used: the fourth is the gain and the seventh
    // the listener mask.
    const double seven = CallNum("audio_play_sound", {Num(sound), Num(0), Num(0), Num(0.25), Num(0), Num(1), Num(2)});
    EXPECT_EQ(Gain(int(seven)), 0.25f);
    EXPECT_EQ(Audio_SoundGetListenerMask(int(seven)), 2);
    // NaN gain: silence, not a fault.
    const double nan = CallNum("audio_play_sound", {Num(sound), Num(0), Num(0), Num(std::nan(""))});
    EXPECT_EQ(Gain(int(nan)), 0);
    // An undefined optional argument keeps its default.
    const double undef = CallNum("audio_play_sound", {Num(sound), Num(0), Num(0), Undef()});
    EXPECT_EQ(Gain(int(undef)), 1);
    // Replacing a bad value or ignoring an argument is silent.
    EXPECT_EQ(Output(), "");
}

// Argument mistakes are raised as script errors here, unlike the engine refusals in the other
// tests, which are output lines and a neutral result.
TEST_F(AudioBuiltinTest, PlayBuiltinsCheckTheirArguments) {
    Start();
    const int sound = BufferSound(4800);
    const struct {
        const char* name;
        int argc;
        const char* error;
    } minimum[] = {
        {"audio_play_sound", 2, "audio_play_sound requires at least 3 arguments"},
        {"audio_play_sound_at", 8, "audio_play_sound_at requires at least 9 arguments"},
        {"audio_play_sound_on", 3, "audio_play_sound_on requires at least 4 arguments"},
    };
    // Each row passes one argument fewer than the minimum. Exactly one error must follow, so the
    // call stops at the count and does not go on to look at the values.
    for (const auto& m : minimum) {
        EXPECT_EQ(CallText(m.name, std::vector<RValue>(m.argc, Num(0))), "undefined");
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << m.name;
        EXPECT_NE(errors[0].find(m.error), std::string::npos) << errors[0];
    }
    EXPECT_EQ(CallText("audio_play_sound_ext", {Num(1)}), "undefined");
    EXPECT_NE(Errors().at(0).find("Error: audio_play_sound_ext -> argument must be a struct"), std::string::npos);
    // Three arguments satisfy the count, so this reaches the type check. The message numbers
    // arguments from 1.
    Call("audio_play_sound", {Undef(), Num(0), Num(0)});
    EXPECT_NE(Errors().at(0).find("audio_play_sound argument 1 incorrect type (undefined) expecting a"),
              std::string::npos);
    // audio_exists is lenient: undefined is simply no sound.
    EXPECT_EQ(CallNum("audio_exists", {Undef()}), 0);
    EXPECT_TRUE(Errors().empty());
    // On an emitter: its mask unless one is given; a missing emitter gives 1.
    const double emitter = CallNum("audio_emitter_create");
    Call("audio_emitter_set_listener_mask", {Num(emitter), Num(2)});
    const double on = CallNum("audio_play_sound_on", {Num(emitter), Num(sound), Num(0), Num(0)});
    EXPECT_EQ(Audio_SoundGetListenerMask(int(on)), 2);
    const double at =
        CallNum("audio_play_sound_at", {Num(sound), Num(1), Num(2), Num(3), Num(10), Num(100), Num(1), Num(0), Num(0)});
    // Strictly greater, because the sound played on the emitter just before has already taken a
    // voice id.
    EXPECT_GT(at, kZdalFirstVoiceId);
    EXPECT_EQ(CallNum("audio_sound_get_asset", {Num(at)}), sound);
    // A voice id that was not handed out gives undefined, not an error.
    EXPECT_EQ(CallText("audio_sound_get_asset", {Num(kZdalFirstVoiceId + 999)}), "undefined");
    Output();
    // The deprecated music calls print their line each time.
    Call("audio_stop_music");
    Call("audio_stop_music");
    EXPECT_EQ(Output(), "audio_stop_music :: deprecated function\naudio_stop_music :: deprecated function\n");
    EXPECT_EQ(CallText("audio_music_is_playing"), "false");
}

TEST_F(AudioBuiltinTest, ListenerAndRecorderInfoAreMaps) {
    Start();
    const double data = CallNum("audio_listener_get_data", {Num(0)});
    ASSERT_GE(data, 0);
    DsMapValue v;
    ASSERT_TRUE(DsMap_FindValue(int(data), "lookat_z", &v));
    ASSERT_TRUE(DsMap_FindValue(int(data), "up_y", &v));
    // Each query makes a map that then belongs to the caller, so the test destroys both maps
    // itself.
    DestroyDsMap(int(data), true);
    const double info = CallNum("audio_get_listener_info", {Num(0)});
    ASSERT_TRUE(DsMap_FindValue(int(info), "name", &v));
    EXPECT_EQ(v.text, "default");
    DestroyDsMap(int(info), true);
    EXPECT_EQ(CallNum("audio_get_listener_count"), 1);
    EXPECT_EQ(CallNum("audio_system"), 1);
    // -6 dB is 10^(-6/20), about 0.5012, which the tolerance of 0.001 covers.
    EXPECT_NEAR(CallNum("db_to_lin", {Num(-6)}), 0.501, 0.001);
}

} // namespace

namespace {

TEST_F(AudioBuiltinTest, ALiveWallpaperRefusesRecording) {
    Start();
    g_RunWallpaperMode = true;
    EXPECT_EQ(CallText("audio_get_recorder_count"), "0i");
    Call("audio_stop_recording", {Num(5)});
    // One list of errors covers both calls, so the single entry expected below also shows that
    // asking for the recorder count is answered with 0 and raises nothing.
    const std::vector<std::string> errors = Errors();
    // The mode is a global, so it is put back before the assertion, which may leave the test
    // early.
    g_RunWallpaperMode = false;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Error :: audio_stop_recording invalid in a Live Wallpaper"), std::string::npos);
}

TEST_F(AudioBuiltinTest, DebugQueriesDescribeSourcesAndEmitters) {
    // Both start at -1, so the 0 expected in last further down must have been written by the call.
    int last = -1, size = -1;
    EXPECT_EQ(Audio_EngineGetNumEmitters(&last, &size), 0);
    EXPECT_TRUE(Audio_EngineGetDebugInfo().empty());
    Start();
    Call("audio_emitter_create");
    EXPECT_EQ(Audio_EngineGetNumEmitters(&last, &size), 1);
    EXPECT_EQ(last, 0);
    const int sound = BufferSound(48000);
    CallNum("audio_play_sound", {Num(sound), Num(0), Num(0)});
    const std::vector<ZdalSourceDebugInfo> records = Audio_EngineGetDebugInfo();
    EXPECT_FALSE(records.empty());
    const ZdalDebugSignal none = Audio_EngineAcquireDebugSignal();
    EXPECT_EQ(none.frames, 0) << "no mix is kept while debug mode is off";
    // Gives back the signal acquired above; the pair belongs together even when the signal holds
    // no frames.
    Audio_EngineReleaseDebugSignal();
    Output();
}

// audio_debug opens the debug overlay with the audio window alone, and closes it again.
TEST_F(AudioBuiltinTest, TheAudioDebugSwitchSetsTheOverlaysWindows) {
    Start();
    // The overlay's mask is a global that outlives the test, so it is saved here and restored at
    // the end.
    const std::uint32_t before = g_DebugOverlay.openMask;
    g_DebugOverlay.openMask = 0x40000006u; // the overlay with its FPS and log windows
    Call("audio_debug", {Num(1)});
    // The two window bits set before (0x6) are gone and 0x10, the audio window, has taken their
    // place, while the top bit for the overlay itself stays. The switch replaces the set of
    // windows and does not add to it.
    EXPECT_EQ(g_DebugOverlay.openMask, 0x40000010u);
    Call("audio_debug", {Num(0)});
    EXPECT_EQ(g_DebugOverlay.openMask, 0u);
    g_DebugOverlay.openMask = before;
    EXPECT_EQ(Output(), "");
}

} // namespace

namespace {

// Outside values that must give a message or a neutral result, never a fault: NaN arguments,
// destroyed and never-made ids, a huge voice count, a flood of plays in one frame.
TEST_F(AudioBuiltinTest, BadArgumentsGiveNeutralResults) {
    Start();
    const int sound = BufferSound(4800);
    const double voice = CallNum("audio_play_sound", {Num(sound), Num(0), Num(1)});
    const double nan = std::nan("");
    const double emitter = CallNum("audio_emitter_create");
    const std::vector<std::pair<const char*, std::vector<RValue>>> calls = {
        {"audio_sound_pitch", {Num(voice), Num(nan)}},
        {"audio_sound_gain", {Num(voice), Num(nan), Num(nan)}},
        {"audio_sound_set_track_position", {Num(voice), Num(nan)}},
        {"audio_sound_loop_start", {Num(sound), Num(nan)}},
        {"audio_emitter_position", {Num(emitter), Num(nan), Num(nan), Num(nan)}},
        {"audio_emitter_falloff", {Num(emitter), Num(nan), Num(nan), Num(nan)}},
        {"audio_emitter_gain", {Num(emitter), Num(nan)}},
        {"audio_listener_orientation", {Num(nan), Num(nan), Num(nan), Num(nan), Num(nan), Num(nan)}},
        {"audio_master_gain", {Num(nan)}},
        {"audio_play_sound_at",
         {Num(sound), Num(nan), Num(nan), Num(nan), Num(nan), Num(nan), Num(nan), Num(0), Num(nan), Num(nan), Num(nan),
          Num(nan)}},
        {"audio_stop_sound", {Num(kZdalFirstVoiceId + 12345)}},
        {"audio_sound_get_gain", {Num(99999)}},
        {"audio_free_buffer_sound", {Num(kZdalBufferSoundBase + 77)}},
        {"audio_group_stop_all", {Num(-5)}},
        {"audio_destroy_sync_group", {Num(1 << 30)}},
        {"audio_channel_num", {Num(1e9)}},
    };
    // The results are not compared, because what matters is that each call returns. The output is
    // dropped since some calls may print a message.
    for (const auto& [name, args] : calls) {
        Call(name, args);
        Output();
    }
    int voices = 0;
    ASSERT_EQ(ZDAL_EngineGetVoiceCount(&voices), kZdalOk);
    // The last row asked for a billion channels; the count must have been cut down to the engine's
    // maximum.
    EXPECT_EQ(voices, kZdalMaxVoices);
    // Ten times more plays in one frame than there are voices: the voices run out and later plays
    // answer -1.
    int refused = 0;
    // No tick runs inside the loop, so the plays all fall into one frame.
    for (int i = 0; i < 10 * kZdalMaxVoices; ++i)
        refused += Audio_SoundPlay([&] {
                       AudioPlayParams p;
                       p.sound = sound;
                       return p;
                   }()) == -1;
    EXPECT_GT(refused, 0);
    // The tick after the flood must also get through with the voices used up.
    Audio_Tick();
    Output();
    // A freed buffer sound is gone: its plays are refused with the engine's message.
    ASSERT_EQ(CallText("audio_free_buffer_sound", {Num(sound)}), "true");
    EXPECT_EQ(CallNum("audio_play_sound", {Num(sound), Num(0), Num(0)}), -1);
    EXPECT_EQ(CallNum("audio_exists", {Num(sound)}), 0);
}

} // namespace

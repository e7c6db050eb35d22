// Audio tracks against a recording stand-in for the audio engine: the emitters of the first
// update, sounds started where the head entered their keyframe in either direction, restarted when
// the head turns, stopped when it leaves or the track is hidden, linked tracks playing their
// source's keys, and the instance's pause, play, finish and destroy; the effect sub-tracks that
// fill the track's bus and drive their effects and the bus, and their channels' look-up.
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Bus.h"
#include "Files/Sound/Audio_Interface.h"
#include "support/PropertyAccess.h"
#include "support/SequencePlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// What the stand-in was asked, in order; gain, pitch and position are kept per emitter instead.
std::vector<std::string> s_log;
int s_nextEmitter, s_nextVoice;
std::set<int> s_emitters, s_paused;
struct EmitterState {
    double gain = -1, pitch = -1, x = 0, y = 0;
};
std::map<int, EmitterState> s_state;
int s_nextBus;
std::map<int, AudioBusStruct*> s_routes; // emitter -> bus

void Log(const char* format, int a, int b = 0, double c = 0) {
    char text[96];
    std::snprintf(text, sizeof text, format, a, b, c);
    s_log.push_back(text);
}
const SequenceAudioCalls kRecorder = {
    [](const AudioPlayParams& p) {
        char text[96];
        std::snprintf(text, sizeof text, "play %d on %d mode %d loop %d at %.6f", p.sound, p.emitter, p.mode,
                      int(p.loop), p.offset);
        s_log.push_back(text);
        return std::int32_t(s_nextVoice++);
    },
    [](int sound) { Log("stop %d", sound); },
    [](int sound) {
        Log("pause %d", sound);
        s_paused.insert(sound);
    },
    [](int sound) {
        Log("resume %d", sound);
        s_paused.erase(sound);
    },
    [](int sound) { return s_paused.count(sound) != 0; },
    [] {
        s_emitters.insert(s_nextEmitter);
        return std::int32_t(s_nextEmitter++);
    },
    [](int emitter) { return s_emitters.count(emitter) != 0; },
    [](int emitter) {
        Log("free %d", emitter);
        s_emitters.erase(emitter);
    },
    [](int emitter, double gain, std::int32_t) { s_state[emitter].gain = gain; },
    [](int emitter, double pitch) { s_state[emitter].pitch = pitch; },
    [](int, double, double, double) {},
    [](int emitter, double x, double y, double) {
        s_state[emitter].x = x;
        s_state[emitter].y = y;
    },
    [] {
        auto* bus = new AudioBusStruct(s_nextBus++);
        bus->run = -1; // of no engine run: freeing it leaves the engine alone
        Log("bus %d", bus->handle);
        return bus;
    },
    [](int type) { return AudioEffectStruct_Create(type, nullptr); },
    [](AudioBusStruct* bus, int slot, AudioEffectStruct* effect) {
        Log(effect ? "slot %d of bus %d filled" : "slot %d of bus %d emptied", slot, bus->handle);
        bus->effects[slot] = effect;
    },
    [](AudioBusStruct* bus, int index, double value) { bus->params[std::size_t(index)] = value; },
    [](const AudioBusStruct* bus) {
        Log("clear bus %d", bus->handle);
        for (auto& [emitter, routed] : s_routes)
            if (routed == bus) routed = nullptr;
    },
    [](int emitter, const AudioBusStruct* bus) {
        Log("route %d to bus %d", emitter, bus->handle);
        s_routes[emitter] = const_cast<AudioBusStruct*>(bus);
    },
    [](int emitter) { return s_routes.count(emitter) ? s_routes[emitter] : nullptr; },
    [] { return static_cast<AudioBusStruct*>(nullptr); },
};

class AudioTrackTest : public PropertyFixture {
protected:
    void SetUp() override {
        PropertyFixture::SetUp();
        m_saved = SequenceAudio_Calls();
        SequenceAudio_Calls() = kRecorder;
        s_log.clear(), s_emitters.clear(), s_paused.clear(), s_state.clear(), s_routes.clear();
        s_nextEmitter = 100, s_nextVoice = 500, s_nextBus = 1;
        sequence = new CSequence;
        sequence->length = 100;
        sequence->playbackSpeed = 60; // frames a second: an offset of n frames is n/60 s
        Sequence_Add(sequence);
    }
    void TearDown() override {
        SequenceInstance_Destroy(element.sequenceInstance);
        Sequences_FreeAll();
        SequenceAudio_Calls() = m_saved;
        PropertyFixture::TearDown();
    }
    // An audio track with one keyframe from 20 to 60 whose channel loops sound 7.
    CSequenceBaseTrack* Audio(const char* name) {
        CSequenceBaseTrack* t = sequence->AddTrack(kTrackAudio, nullptr, name);
        SequenceKeyChannel& ch = test_support::AddKey(t, 20, 40);
        ch.asset = 7;
        ch.playbackMode = 1;
        return t;
    }
    // The first update's walk, which makes the emitters.
    CSequenceInstance* Play() { return test_support::PlaySequence(sequence, element); }
    // One evaluation of every track with the head moved from previous to head.
    void Evaluate(CSequenceInstance* inst, float head, float previous, float direction) {
        test_support::EvaluateSequence(element, sequence, inst, head, previous, direction, 3, 4);
    }
    // An audio-effect sub-track of the kind its name gives, with one key per (frame, channel,
    // value).
    CSequenceBaseTrack* Effect(CSequenceBaseTrack* parent, const char* name,
                               std::vector<std::tuple<float, int, float>> keys = {}) {
        CSequenceBaseTrack* t = sequence->AddTrack(kTrackAudioEffect, parent, name);
        t->parameterKind = Track_ParameterKindFromName(name);
        for (const auto& [frame, channel, value] : keys) test_support::AddKey(t, frame, 1, channel).value = value;
        return t;
    }
    std::vector<std::string> Taken() {
        std::vector<std::string> out;
        out.swap(s_log);
        return out;
    }
    CSequence* sequence = nullptr;
    CLayerSequenceElement element;
    SequenceAudioCalls m_saved{};
};

TEST_F(AudioTrackTest, SoundsStartWhereTheHeadEnteredAndStopWhenItLeavesOrTurns) {
    CSequenceBaseTrack* track = Audio("a");
    CSequenceInstance* inst = Play();
    EXPECT_EQ(inst->audio.size(), 1u);
    EXPECT_EQ(s_emitters, (std::set<int>{100}));
    inst->volume = 0.5;
    struct Step {
        float head, previous, direction;
        std::vector<std::string> calls;
        int voice; // what the node shows as its sound afterwards
    } steps[] = {
        {10, 0, 1, {}, -1},
        // Entered going forward at 30: 10 frames into the key.
        {30, 10, 1, {"play 7 on 100 mode 2 loop 1 at 0.166667"}, 500},
        {31, 30, 1, {}, 500},
        // The head turned: started again from the key's last frame.
        {30, 31, -1, {"stop 500", "play 7 on 100 mode 2 loop 1 at 0.483333"}, 501},
        {65, 30, 1, {"stop 501"}, -1},
        // Entered going back at 50: max(0, 40 - 1 + 20 - 50) = 9 frames.
        {50, 65, -1, {"play 7 on 100 mode 2 loop 1 at 0.150000"}, 502},
    };
    for (const Step& s : steps) {
        Evaluate(inst, s.head, s.previous, s.direction);
        EXPECT_EQ(Taken(), s.calls) << s.head;
        EXPECT_EQ(inst->evalRoot->soundIndex, s.voice) << s.head;
        EXPECT_EQ(inst->evalRoot->emitterIndex, s.voice == -1 ? -1 : 100) << s.head; // the active key's only
    }
    // Scripts read the node's emitter and voice; an audio node shows no sprite.
    EXPECT_EQ(Show(Get(inst->evalRoot, "soundIndex")), "502");
    EXPECT_EQ(Show(Get(inst->evalRoot, "emitterIndex")), "100");
    EXPECT_EQ(Show(Get(inst->evalRoot, "spriteIndex")), "-1");
    EXPECT_DOUBLE_EQ(s_state[100].gain, 0.5);
    EXPECT_DOUBLE_EQ(s_state[100].pitch, 1);
    EXPECT_DOUBLE_EQ(s_state[100].x, 3);
    EXPECT_DOUBLE_EQ(s_state[100].y, 4);
    // A hidden track plays nothing and stops what it played.
    track->tags |= kTrackTagInvisible;
    Evaluate(inst, 49, 50, -1);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"stop 502"}));
}

TEST_F(AudioTrackTest, ASequenceTimedInGameFramesStartsItsSoundInSecondsToo) {
    sequence->playbackSpeedType = kSequenceSpeedPerGameFrame;
    sequence->playbackSpeed = 2; // 2 frames a game frame: 10 frames are 5 game frames
    Audio("a");
    CSequenceInstance* inst = Play();
    Evaluate(inst, 30, 10, 1);
    char expected[80];
    std::snprintf(expected, sizeof expected, "play 7 on 100 mode 2 loop 1 at %f", 10 / (2 * Sequences_GameSpeed()));
    EXPECT_EQ(Taken(), (std::vector<std::string>{expected}));
}

TEST_F(AudioTrackTest, ALinkedTrackMakesNoEmitterAndTheInstanceStopsWhatItPlays) {
    CSequenceBaseTrack* source = Audio("a");
    CSequenceBaseTrack* linked = sequence->AddTrack(kTrackAudio, nullptr, "b");
    linked->linkedStore = source; // emitters come from a track's own keys only
    Audio("c");
    CSequenceInstance* inst = Play();
    EXPECT_EQ(inst->audio.size(), 2u);
    Evaluate(inst, 20, 0, 1);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"play 7 on 100 mode 2 loop 1 at 0.000000",
                                                 "play 7 on 101 mode 2 loop 1 at 0.000000"}));
    SequenceInstance_Pause(inst);
    SequenceInstance_Pause(inst);
    SequenceInstance_Play(inst);
    const std::vector<std::string> calls = Taken();
    EXPECT_EQ(calls.size(), 4u); // each sound paused once and resumed once
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "pause 500"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "resume 501"), 1);
    // Finishing stops the sounds and keeps the emitters; destroying frees them.
    SequenceAudio_StopAll(inst);
    EXPECT_EQ(Taken().size(), 2u);
    EXPECT_EQ(s_emitters.size(), 2u);
    SequenceInstance_Destroy(element.sequenceInstance);
    EXPECT_EQ(Taken().size(), 2u);
    EXPECT_TRUE(s_emitters.empty());
}

// Nine gain effects for eight slots: they fill 7 down to 0 in track order and the ninth is
// reported each frame the key plays; keys drive their parameters; fewer effects empty the
// slots below; the emitter plays through the bus until the sound stops or the instance finishes.
TEST_F(AudioTrackTest, EffectTracksFillTheBusFromTheTopSlotAndTheirKeysDriveTheEffects) {
    CSequenceBaseTrack* track = Audio("a");
    std::vector<CSequenceBaseTrack*> effects;
    // Gain rises from 0.2 at 20 to 0.6 at 40; bypass is set at 20 and never interpolated.
    effects.push_back(Effect(track, "audioEffect_gain", {{20, 1, 0.2f}, {40, 1, 0.6f}, {20, 0, 1}, {40, 0, 0}}));
    for (int i = 1; i < 9; ++i) effects.push_back(Effect(track, "audioEffect_gain"));
    CSequenceInstance* inst = Play();
    Evaluate(inst, 30, 10, 1);
    std::vector<std::string> expected = {"bus 1"};
    for (int slot = 7; slot >= 0; --slot) expected.push_back("slot " + std::to_string(slot) + " of bus 1 filled");
    expected.push_back("route 100 to bus 1");
    expected.push_back("play 7 on 100 mode 2 loop 1 at 0.166667");
    EXPECT_EQ(Taken(), expected);
    const std::string full = "cannot hold more than 8 audio effect tracks";
    std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Failed to push effect to bus. Audio tracks " + full), std::string::npos);
    EXPECT_NE(errors[1].find("Failed to assign effect to bus. Audio tracks " + full), std::string::npos);
    AudioBusStruct* bus = track->bus;
    ASSERT_TRUE(bus);
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(effects[std::size_t(i)]->effect);
        EXPECT_EQ(AudioBusStruct_GetEffect(bus, 7 - i), effects[std::size_t(i)]->effect) << i;
    }
    ASSERT_TRUE(effects[8]->effect);
    EXPECT_EQ(effects[0]->effect->type, kAudioEffectGain);
    EXPECT_DOUBLE_EQ(effects[0]->effect->params[1], double(0.4f));
    EXPECT_EQ(effects[0]->effect->params[0], 1);
    EXPECT_DOUBLE_EQ(effects[1]->effect->params[1], 0.5); // no keys: the default stays
    // The next frame reports the ninth again and changes nothing.
    Evaluate(inst, 31, 30, 1);
    EXPECT_TRUE(Taken().empty());
    errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to assign"), std::string::npos);
    // Two fewer: the seven left move up to 7..1 and slot 0 is emptied.
    Track_RemoveSubTrack(track, effects[0]);
    Track_RemoveSubTrack(track, effects[1]);
    Evaluate(inst, 32, 31, 1);
    EXPECT_EQ(Taken(),
              (std::vector<std::string>{"slot 7 of bus 1 filled", "slot 6 of bus 1 filled", "slot 5 of bus 1 filled",
                                        "slot 4 of bus 1 filled", "slot 3 of bus 1 filled", "slot 2 of bus 1 filled",
                                        "slot 1 of bus 1 filled", "slot 0 of bus 1 emptied"}));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(AudioBusStruct_GetEffect(bus, 1), effects[8]->effect);
    EXPECT_EQ(AudioBusStruct_GetEffect(bus, 0), nullptr);
    // Leaving the key stops the sound and empties the bus of emitters; playing again routes the
    // emitter back, and finishing takes it off the bus.
    Evaluate(inst, 65, 32, 1);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"stop 500", "clear bus 1"}));
    Evaluate(inst, 40, 65, -1);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"route 100 to bus 1", "play 7 on 100 mode 2 loop 1 at 0.316667"}));
    SequenceAudio_StopAll(inst);
    EXPECT_EQ(Taken(), (std::vector<std::string>{"stop 501", "clear bus 1"}));
}

// "audioEffect_bus" drives the audio track's own bus: its gain from channel 1, its bypass left
// as it was for want of keys; a creation track writes its values on the first evaluation only.
TEST_F(AudioTrackTest, TheBusTrackDrivesTheBusAndACreationTrackWritesOnce) {
    CSequenceBaseTrack* track = Audio("a");
    Effect(track, "audioEffect_bus", {{20, 1, 0.25f}, {60, 1, 0.75f}});
    CSequenceBaseTrack* once = Effect(track, "audioEffect_lpf2", {{0, 1, 800}, {100, 1, 1800}});
    once->creation = true;
    CSequenceInstance* inst = Play();
    Evaluate(inst, 40, 30, 1);
    ASSERT_TRUE(track->bus);
    EXPECT_DOUBLE_EQ(track->bus->params[1], 0.5);
    EXPECT_EQ(track->bus->params[0], 0);
    ASSERT_TRUE(once->effect);
    EXPECT_EQ(once->effect->type, kAudioEffectLPF2);
    EXPECT_DOUBLE_EQ(once->effect->params[1], 1200);
    Evaluate(inst, 50, 40, 1);
    EXPECT_DOUBLE_EQ(track->bus->params[1], 0.625);
    EXPECT_DOUBLE_EQ(once->effect->params[1], 1200);
    EXPECT_EQ(AudioBusStruct_GetEffect(track->bus, 7), once->effect);
}

// An effect channel's look-up: from the parameter's default at 0 to the first point, channel 0
// held, whole-number parameters floored, the default before the first point without interpolation.
TEST_F(AudioTrackTest, EffectChannelsStartFromTheDefaultAndHoldTheBypass) {
    CSequenceBaseTrack* t = Effect(nullptr, "audioEffect_bitcrusher", {{10, 1, 4}, {20, 1, 8}, {10, 0, 1}, {20, 0, 0}});
    struct Case {
        int channel;
        float head;
        bool interpolate, whole;
        float expected;
    } cases[] = {
        {1, 5, true, false, 3}, // halfway from (0, default 2) to (10, 4)
        {1, 13, true, false, 5.2f}, {1, 13, true, true, 5},
        {1, 25, true, false, 8},    {0, 15, true, false, 1}, // the bypass is not interpolated
        {0, 5, true, false, 2},                              // before the first point: the default
        {1, 5, false, false, 2},    {1, 15, false, false, 4},
    };
    for (const Case& c : cases) {
        t->interpolation = c.interpolate ? 1 : 0;
        float out = -1;
        EXPECT_TRUE(AudioEffectTrack_EvaluateChannel(t, c.channel, c.head, 100, 2, c.whole, &out)) << c.head;
        EXPECT_FLOAT_EQ(out, c.expected) << c.channel << " at " << c.head;
    }
    float out = -1;
    EXPECT_FALSE(AudioEffectTrack_EvaluateChannel(t, 3, 15, 100, 2, false, &out));
    EXPECT_EQ(out, -1);
}

} // namespace

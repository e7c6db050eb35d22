// Audio tracks against a recording stand-in for the audio engine: the emitters of the first
// update, sounds started where the head entered their keyframe in either direction, restarted when
// the head turns, stopped when it leaves or the track is hidden, linked tracks playing their
// source's keys, and the instance's pause, play, finish and destroy.
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Interface.h"
#include "support/PropertyAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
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
};

class AudioTrackTest : public PropertyFixture {
protected:
    void SetUp() override {
        PropertyFixture::SetUp();
        m_saved = SequenceAudio_Calls();
        SequenceAudio_Calls() = kRecorder;
        s_log.clear(), s_emitters.clear(), s_paused.clear(), s_state.clear();
        s_nextEmitter = 100, s_nextVoice = 500;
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
        SequenceKeyframe key;
        key.start = 20;
        key.length = 40;
        SequenceKeyChannel ch;
        ch.asset = 7;
        ch.playbackMode = 1;
        key.channels.push_back(ch);
        t->keys.push_back(key);
        return t;
    }
    // The first update's walk, which makes the emitters.
    CSequenceInstance* Play() {
        element.sequence = sequence->index;
        element.sequenceInstance = SequenceInstance_Create(sequence->index, 1, 0);
        CSequenceInstance* inst = SequenceInstance_Get(element.sequenceInstance);
        SequenceInstance_CreateInstances(inst, &element);
        return inst;
    }
    // One evaluation of every track with the head moved from previous to head.
    void Evaluate(CSequenceInstance* inst, float head, float previous, float direction) {
        float m[16];
        Matrix_Identity(m);
        m[12] = 3, m[13] = 4;
        const TrackEvalContext c{&element, sequence, inst, head, previous, direction};
        Track_Evaluate(c, &inst->evalRoot, nullptr, m, nullptr, sequence->firstTrack, true);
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

TEST_F(AudioTrackTest, ALinkedTrackPlaysItsSourcesKeysAndTheInstanceStopsWhatItPlays) {
    CSequenceBaseTrack* source = Audio("a");
    CSequenceBaseTrack* linked = sequence->AddTrack(kTrackAudio, nullptr, "b");
    linked->linkedStore = source;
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

} // namespace

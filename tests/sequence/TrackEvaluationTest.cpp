// Evaluating a playing sequence: the polylines of parameter channels, the values a node takes
// from its parameter tracks and its parent's, its local matrix, when the walk evaluates at all,
// nested sequences and reused nodes.
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Key {
    float start, length;
    std::vector<double> values; // one per channel; for colour tracks the word
    bool stretch = false;
};

// A parameter track of real or colour keys under its owner (null: the top level).
CSequenceBaseTrack* Param(CSequence* s, CSequenceBaseTrack* owner, int type, int kind, const std::vector<Key>& keys,
                          int interpolation = 1) {
    CSequenceBaseTrack* t = s->AddTrack(type, owner, "p");
    t->parameterKind = kind;
    t->interpolation = interpolation;
    for (const Key& k : keys) {
        SequenceKeyframe key;
        key.start = k.start;
        key.length = k.length;
        key.stretch = k.stretch;
        // A colour key carries its word in each of its four channels.
        const std::size_t channels = type == kTrackColour ? 4 : k.values.size();
        for (std::size_t c = 0; c < channels; ++c) {
            const double v = type == kTrackColour ? k.values[0] : k.values[c];
            SequenceKeyChannel ch;
            ch.channel = int(c);
            ch.value = float(v);
            ch.colour = std::uint32_t(std::llround(v));
            key.channels.push_back(ch);
        }
        t->keys.push_back(key);
    }
    return t;
}

CSequenceBaseTrack* Group(CSequence* s, CSequenceBaseTrack* parent = nullptr, int type = kTrackGroup) {
    CSequenceBaseTrack* t = s->AddTrack(type, parent, "g");
    SequenceKeyframe key;
    key.start = 0;
    key.length = s->length;
    key.channels.push_back({});
    t->keys.push_back(key);
    return t;
}

class TrackEvaluationTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runner_MarkMainThread();
        sequence = new CSequence;
        sequence->playbackSpeedType = kSequenceSpeedPerGameFrame;
        sequence->playbackSpeed = 1;
        Sequence_Add(sequence);
    }
    void TearDown() override { Sequences_FreeAll(); }
    // An element playing the sequence from head.
    CSequenceInstance* Play(float head = 0) {
        element.sequence = sequence->index;
        element.sequenceInstance = SequenceInstance_Create(sequence->index, 1, head);
        return SequenceInstance_Get(element.sequenceInstance);
    }
    std::uint64_t Evaluations(bool forDrawing = false) {
        const std::uint64_t before = g_TrackEvaluateCount;
        SequenceInstance_Update(&element, forDrawing);
        return g_TrackEvaluateCount - before;
    }
    CSequence* sequence = nullptr;
    CLayerSequenceElement element;
};

TEST_F(TrackEvaluationTest, ChannelsHoldOrInterpolateTheirPointsAndColoursPackIntoAWord) {
    sequence->length = 60;
    struct Case {
        int interpolation;
        float head, want;
    } cases[] = {
        // No point lies after a head that is not a number: the search ends at the last.
        {1, 15, 6}, {0, 15, 5}, {1, 30, 7}, {1, -2, 5}, {1, 10, 5}, {1, 5, 5}, {1, NAN, 7},
    };
    for (const Case& c : cases) {
        CSequenceBaseTrack* t =
            Param(sequence, nullptr, kTrackReal, kParamGain, {{0, 10, {5}}, {20, 1, {7}}}, c.interpolation);
        float out = -1;
        ASSERT_TRUE(ParameterTrack_Evaluate(t, 0, c.head, sequence->length, &out)) << c.head;
        EXPECT_FLOAT_EQ(out, c.want) << c.interpolation << " " << c.head;
        ASSERT_EQ(t->rows[0].points.size(), 3u);
        EXPECT_EQ(t->rows[0].points[1].x, 10);
    }
    // A channel without points answers false and leaves the value.
    CSequenceBaseTrack* empty = Param(sequence, nullptr, kTrackReal, kParamGain, {{0, 10, {5}}});
    float out = -1;
    EXPECT_FALSE(ParameterTrack_Evaluate(empty, 3, 0, 60, &out));
    EXPECT_EQ(out, -1);
    // A stretched last key reaches one past the end.
    CSequenceBaseTrack* stretched = Param(sequence, nullptr, kTrackReal, kParamGain, {{40, 1, {2}, true}});
    ASSERT_TRUE(ParameterTrack_Evaluate(stretched, 0, 50, 60, &out));
    EXPECT_EQ(stretched->rows[0].points.back().x, 61);
    // Colour keys: a channel per byte, holding one frame shorter than a real key.
    const double word = 0x80FF0000u; // alpha 128, blue 255
    CSequenceBaseTrack* colour = Param(sequence, nullptr, kTrackColour, kParamColourMultiply, {{0, 10, {word}}});
    const float wantChannel[4] = {128 / 255.0f, 0, 0, 1};
    for (int ch = 0; ch < 4; ++ch) {
        ASSERT_TRUE(ParameterTrack_EvaluateChannel(colour, ch, 3, 60, &out));
        EXPECT_FLOAT_EQ(out, wantChannel[ch]) << ch;
    }
    EXPECT_EQ(colour->rows[0].points.back().x, 9);
    // Alpha 1, red 0.5, green 0.25, blue 0 pack to alpha 255, blue 0, green 63, red 127.
    CSequenceBaseTrack* packed = Param(sequence, nullptr, kTrackColour, kParamColourMultiply, {{0, 10, {0.0}}});
    packed->rows.resize(4);
    const float channels[4] = {1, 0.5f, 0.25f, 0};
    for (int ch = 0; ch < 4; ++ch) packed->rows[std::size_t(ch)] = {true, {{0, channels[ch]}}};
    std::uint32_t w = 0;
    ASSERT_TRUE(ParameterTrack_EvaluateColour(packed, 0, 60, &w));
    EXPECT_EQ(w, 0xFF003F7Fu);
    // A key naming an empty curve slot adds nothing: the other keys' points stay.
    CSequenceBaseTrack* curve = Param(sequence, nullptr, kTrackReal, kParamGain, {{0, 1, {4}}, {10, 1, {0}}});
    curve->keys[1].channels[0].curveIndex = 999;
    ASSERT_TRUE(ParameterTrack_Evaluate(curve, 0, 20, 60, &out));
    EXPECT_EQ(out, 4);
    EXPECT_EQ(curve->rows[0].points.size(), 1u);
}

TEST_F(TrackEvaluationTest, OnlyInterpolationOneIntegratesAlongTheLineBetweenPoints) {
    sequence->length = 60;
    for (int interpolation : {1, 2}) {
        CSequenceBaseTrack* speed =
            Param(sequence, nullptr, kTrackReal, kParamImageSpeed, {{0, 0, {0}}, {10, 0, {10}}}, interpolation);
        float value = 0, sum = -1;
        ASSERT_TRUE(ParameterTrack_EvaluateChannel(speed, 0, 5, 60, &value)); // builds the row
        EXPECT_FLOAT_EQ(value, 5) << interpolation; // any interpolation but 0 looks up along the line
        ASSERT_TRUE(ParameterTrack_IntegrateChannel(speed, 0, 0, 10, &sum));
        EXPECT_FLOAT_EQ(sum, interpolation == 1 ? 50 : 0) << interpolation;
    }
}

TEST_F(TrackEvaluationTest, NodesTakeTheirParametersAndMergeTheParentsByItsRule) {
    struct Case {
        const char* what;
        int kind;
        std::vector<double> parent, child; // empty: not written
        int read;                          // 0 colour multiply, 1 image index, 2 image speed, 3 gain
        std::vector<float> want;
    } cases[] = {
        {"copied colour",
         kParamColourMultiply,
         {double(0xFF7F7F7Fu)},
         {},
         0,
         {127 / 255.f, 127 / 255.f, 127 / 255.f, 1}},
        {"multiplied colour",
         kParamColourMultiply,
         {double(0xFF7F7F7Fu)},
         {double(0xFFFFFF7Fu)},
         0,
         {127 / 255.f * 127 / 255.f, 127 / 255.f, 127 / 255.f, 1}},
        {"added image index", kParamImageIndex, {3}, {2}, 1, {5}},
        {"multiplied image speed", kParamImageSpeed, {3}, {2}, 2, {6}},
        {"copied gain", kParamGain, {0.5f}, {}, 3, {0.5f}},
    };
    for (const Case& c : cases) {
        Sequences_FreeAll();
        SetUp();
        const int type = c.kind == kParamColourMultiply ? kTrackColour : kTrackReal;
        CSequenceBaseTrack* parent = Group(sequence);
        CSequenceBaseTrack* child = Group(sequence, parent, kTrackGraphic);
        if (!c.parent.empty()) Param(sequence, parent, type, c.kind, {{0, 60, c.parent}});
        if (!c.child.empty()) Param(sequence, child, type, c.kind, {{0, 60, c.child}});
        CSequenceInstance* inst = Play(1);
        SequenceInstance_Update(&element, false);
        ASSERT_TRUE(inst->evalRoot && inst->evalRoot->firstChild) << c.what;
        const TrackEvalNode& n = *inst->evalRoot->firstChild;
        const float* got = c.read == 0   ? n.colourA
                           : c.read == 1 ? &n.imageIndex
                           : c.read == 2 ? &n.imageSpeed
                                         : &n.gain;
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_NEAR(got[i], c.want[i], 1e-5) << c.what << " " << i;
    }
}

TEST_F(TrackEvaluationTest, AParameterOnATrackOfTheWrongKindIsIgnoredAndTheParentsValueIsCopied) {
    sequence->length = 60;
    CSequenceBaseTrack* parent = Group(sequence);
    CSequenceBaseTrack* child = Group(sequence, parent, kTrackGraphic);
    Param(sequence, parent, kTrackReal, kParamGain, {{0, 60, {0.5f}}});
    Param(sequence, child, kTrackColour, kParamGain, {{0, 60, {double(0xFF000000u)}}}); // gain takes real tracks
    CSequenceInstance* inst = Play(1);
    for (int pass = 0; pass < 2; ++pass) {
        element.changeMask = 1;
        SequenceInstance_Update(&element, false);
        ASSERT_TRUE(inst->evalRoot && inst->evalRoot->firstChild);
        EXPECT_FLOAT_EQ(inst->evalRoot->firstChild->gain, 0.5f) << "pass " << pass; // not 0.5 x 0.5
    }
}

TEST_F(TrackEvaluationTest, MatricesPlaceChildrenOnTheParentAndCreationValuesApplyOnce) {
    sequence->length = 60;
    CSequenceBaseTrack* parent = Group(sequence);
    Param(sequence, parent, kTrackReal, kParamPosition, {{0, 60, {10, 20}}});
    Param(sequence, parent, kTrackReal, kParamOrigin, {{0, 60, {4, 4}}});
    CSequenceBaseTrack* child = Group(sequence, parent);
    CSequenceBaseTrack* scale = Param(sequence, child, kTrackReal, kParamScale, {{0, 60, {2, 2}}});
    scale->creation = true;
    CSequenceInstance* inst = Play(0);
    SequenceInstance_Update(&element, false);
    TrackEvalNode* p = inst->evalRoot;
    ASSERT_TRUE(p && p->firstChild);
    // The parent's origin moves its own drawing, not where its children sit.
    EXPECT_FLOAT_EQ(p->matrix[12], 6);
    EXPECT_FLOAT_EQ(p->matrix[13], 16);
    float world[16];
    Matrix_Multiply(world, p->firstChild->matrix, p->matrix);
    EXPECT_FLOAT_EQ(world[12], 10);
    EXPECT_FLOAT_EQ(world[13], 20);
    EXPECT_FLOAT_EQ(p->firstChild->scalex, 2);
    // The creation scale is written once: a later change of its key is not read.
    scale->keys[0].channels[0].value = 5;
    scale->MarkKeysChanged();
    SequenceInstance_Update(&element, false);
    EXPECT_FLOAT_EQ(p->firstChild->scalex, 2);
    // With the parent's trait set, the child sits at the parent's position minus its origin.
    parent->traits = 1;
    SequenceInstance_Update(&element, false);
    Matrix_Multiply(world, p->firstChild->matrix, p->matrix);
    EXPECT_FLOAT_EQ(world[12], 6);
}

TEST_F(TrackEvaluationTest, UpdatesEvaluateOnlyWhatPlaybackAsksFor) {
    sequence->length = 10;
    Group(sequence);
    CSequenceInstance* inst = Play(0);
    // A paused instance never updated gets one update, at its head, and then stays still.
    inst->paused = true;
    EXPECT_EQ(Evaluations(), 1u);
    EXPECT_EQ(inst->head, 0);
    EXPECT_EQ(Evaluations(), 0u);
    // Playing: the head moves; the draw pass of an unchanged element evaluates nothing.
    inst->paused = false;
    EXPECT_EQ(Evaluations(), 1u);
    EXPECT_EQ(inst->head, 1);
    EXPECT_EQ(Evaluations(true), 0u);
    // Play once ends at the length and then stands; a script's change evaluates it once more,
    // without moving it.
    inst->head = 9.5f;
    SequenceInstance_Update(&element, false);
    EXPECT_TRUE(inst->finished);
    EXPECT_EQ(inst->head, 10);
    EXPECT_EQ(Evaluations(), 0u);
    inst->head = 4;
    element.changeMask = std::uint64_t{1} << 48;
    EXPECT_EQ(Evaluations(true), 1u);
    EXPECT_EQ(inst->head, 4);
    EXPECT_FALSE(inst->finished);
    EXPECT_EQ(element.changeMask, 0u);
    // An unmoved head re-evaluates nothing (the walk still runs).
    inst->paused = true;
    element.changeMask = 1;
    EXPECT_EQ(Evaluations(), 0u);
}

TEST_F(TrackEvaluationTest, NestedSequencesPlayInsideTheirKeyAndNeverInsideThemselves) {
    sequence->length = 60;
    auto* nested = new CSequence;
    nested->length = 30;
    nested->playbackSpeed = 1;
    nested->playbackSpeedType = kSequenceSpeedPerGameFrame;
    Sequence_Add(nested);
    Param(nested, Group(nested), kTrackReal, kParamPosition, {{0, 30, {3, 4}}});
    CSequenceBaseTrack* outer = sequence->AddTrack(kTrackSequence, nullptr, "n");
    SequenceKeyframe key;
    key.start = 10;
    key.length = 20;
    key.channels.emplace_back();
    key.channels[0].asset = nested->index;
    outer->keys.push_back(key);
    // The nested sequence also shows itself and the outer one: neither walk recurses.
    CSequenceBaseTrack* loop = nested->AddTrack(kTrackSequence, nullptr, "loop");
    SequenceKeyframe self = key;
    self.start = 0;
    self.length = 30;
    self.channels[0].asset = sequence->index;
    loop->keys.push_back(self);
    CSequenceInstance* inst = Play(12);
    inst->paused = true;
    SequenceInstance_Update(&element, false);
    ASSERT_TRUE(inst->evalRoot);
    EXPECT_EQ(inst->evalRoot->sequenceId, nested->index);
    ASSERT_TRUE(inst->evalRoot->firstChild);
    EXPECT_FLOAT_EQ(inst->evalRoot->firstChild->posx, 3);
    EXPECT_FLOAT_EQ(inst->evalRoot->firstChild->lastHead, 2);
}

TEST_F(TrackEvaluationTest, ANestedSequencePlaysOnlyWhileItsKeyHoldsTheWholeFrameOfTheHead) {
    struct Case {
        const char* what;
        float start, length, head;
        bool plays;
    } cases[] = {
        {"inside", 10, 20, 12.5f, true},
        {"the frame began before the key", 10.5f, 5, 10.7f, false},
        {"at the end of the sequence", 0, 60, 60, false},
    };
    for (const Case& c : cases) {
        Sequences_FreeAll();
        SetUp();
        sequence->length = 60;
        auto* nested = new CSequence;
        nested->length = 30;
        Sequence_Add(nested);
        CSequenceBaseTrack* outer = sequence->AddTrack(kTrackSequence, nullptr, "n");
        SequenceKeyframe key;
        key.start = c.start;
        key.length = c.length;
        key.channels.emplace_back();
        key.channels[0].asset = nested->index;
        outer->keys.push_back(key);
        CSequenceInstance* inst = Play(c.head);
        inst->paused = true; // evaluated where it stands
        SequenceInstance_Update(&element, false);
        ASSERT_TRUE(inst->evalRoot) << c.what;
        EXPECT_EQ(inst->evalRoot->sequenceId, c.plays ? nested->index : -1) << c.what;
    }
}

TEST_F(TrackEvaluationTest, AGraphicNodeShowsTheSpriteOfTheKeyUnderTheHeadOrNone) {
    Sprite_Init();
    const int sprite = Sprite_New(nullptr);
    sequence->length = 60;
    CSequenceBaseTrack* graphic = sequence->AddTrack(kTrackGraphic, nullptr, "g");
    SequenceKeyframe key;
    key.start = 0;
    key.length = 10;
    key.channels.emplace_back();
    key.channels[0].asset = sprite;
    graphic->keys.push_back(key);
    CSequenceInstance* inst = Play(2);
    inst->paused = true;
    SequenceInstance_Update(&element, false);
    ASSERT_TRUE(inst->evalRoot);
    EXPECT_EQ(inst->evalRoot->spriteIndex, sprite);
    inst->head = 20; // past the key
    element.changeMask = 1;
    SequenceInstance_Update(&element, false);
    EXPECT_EQ(inst->evalRoot->spriteIndex, -1);
    Sequences_FreeAll();
    Sprite_FreeAll();
}

TEST_F(TrackEvaluationTest, ANodeTakenOverByAnotherTrackKeepsItsValues) {
    sequence->length = 60;
    CSequenceBaseTrack* first = Group(sequence);
    Param(sequence, first, kTrackReal, kParamGain, {{0, 60, {0.25f}}});
    Group(sequence);
    CSequenceInstance* inst = Play(0);
    SequenceInstance_Update(&element, false);
    ASSERT_TRUE(inst->evalRoot);
    EXPECT_FLOAT_EQ(inst->evalRoot->gain, 0.25f);
    // The first track is disabled: the second takes its node with the values left in it.
    first->tags |= kTrackTagDisabled;
    element.changeMask = 1;
    SequenceInstance_Update(&element, false);
    EXPECT_FLOAT_EQ(inst->evalRoot->gain, 0.25f);
    EXPECT_EQ(inst->evalRoot->track, first->next);
}

TEST_F(TrackEvaluationTest, TextParametersSwitchOnTheEffectsTheyChange) {
    struct Case {
        const char* what;
        int kind;
        std::vector<double> values;
        bool enabled, glow, outline, shadow;
    } cases[] = {
        {"no text parameter", kParamGain, {1}, false, false, false, false},
        {"zero thickness", kParamTextThickness, {0}, false, false, false, false},
        {"thickness", kParamTextThickness, {2}, true, false, false, false},
        {"glow end", kParamTextGlowEnd, {8}, true, true, false, false},
        {"outline", kParamTextOutlineDist, {3}, true, false, true, false},
        {"shadow offset", kParamTextShadowOffset, {0, 4}, true, false, false, true},
    };
    for (const Case& c : cases) {
        Sequences_FreeAll();
        SetUp();
        CSequenceBaseTrack* text = Group(sequence, nullptr, kTrackText);
        Param(sequence, text, kTrackReal, c.kind, {{0, 60, c.values}});
        CSequenceInstance* inst = Play(1);
        SequenceInstance_Update(&element, false);
        ASSERT_TRUE(inst->evalRoot) << c.what;
        const TextEffectValues& e = inst->evalRoot->textEffects;
        EXPECT_EQ(e.enabled, c.enabled) << c.what;
        EXPECT_EQ(e.glowEnable, c.glow) << c.what;
        EXPECT_EQ(e.outlineEnable, c.outline) << c.what;
        EXPECT_EQ(e.dropShadowEnable, c.shadow) << c.what;
        EXPECT_EQ(e.outlineColour, 0xFF000000u) << c.what;
    }
}

} // namespace

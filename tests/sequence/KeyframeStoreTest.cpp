// Keyframe stores: keyframes kept in frame order, the keyframes a moving head crossed in each loop
// mode, the keyframe at a position, and the change stamps a new keyframe moves.
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Builds small stores of keyframes and asks them what playback asks: which keyframes a head's move
// crossed, which one covers a position, and whether anything changed since a remembered stamp.
// Most expectations are keyframe indices in frame order, with -1 for none. The last two tests hang
// keys and curves below the stores and follow how a change there shows in the stamps above.
struct K {
    float frame, length;
    bool stretch = false;
};

// Adds the keyframes in the order given, which need not be frame order. Each must be accepted, so
// two entries may not share a frame. The channel maps stay empty, as these tests look only at
// frames and spans.
CKeyFrameStore<CTrackKeyBase>* MakeStore(const std::vector<K>& keys) {
    Runner_MarkMainThread(); // stores are collected objects
    auto* store = new CKeyFrameStore<CTrackKeyBase>;
    for (const K& k : keys) EXPECT_TRUE(store->AddKeyframe(k.frame, k.length, k.stretch, {}));
    return store;
}

TEST(KeyframeStore, CrossedKeysFollowTheLoopModeAndTheHeadsDirection) {
    constexpr int kNone = -1;
    struct Case {
        const char* what;
        std::vector<K> keys;
        int loopMode;
        // The direction is the one the head has after the move. In ping-pong, 0.5 to 0.3 with
        // direction 1 means down to 0 and up again: a key at 0.4 is passed once, one at 0.2 twice.
        // The rate bears on short ping-pong steps: at rate 10, a step of 0.05 is reported in the
        // second range and one of 0.15 in the first.
        float rate, length, from, to, direction;
        bool includeEnds, wrapped;
        bool found;
        // Two inclusive index ranges, the second for the part of a move after a wrap or bounce.
        // From 28 to 2 in a loop of 30, the first holds the key at 29 and the second the key at 1.
        // Going backward, first may be above last: 25 to 5 gives 2 down to 1.
        int first0, last0, first1, last1;
    } cases[] = {
        // clang-format off
        {"forward: the start counts, the end not", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 100, 10, 20, 1, false, false, true, 1, 1, kNone, kNone},
        {"forward to the sequence end with ends", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 20, 10, 20, 1, true, false, true, 1, 2, kNone, kNone},
        {"backward: the high end counts", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 100, 20, 10, -1, false, false, true, 2, 2, kNone, kNone},
        {"backward: in the order met", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 100, 25, 5, -1, false, false, true, 2, 1, kNone, kNone},
        {"backward to 0 with ends", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 100, 10, 0, -1, true, false, true, 1, 0, kNone, kNone},
        {"backward to 0 without ends", {{0, 0}, {10, 0}, {20, 0}}, 0, 0, 100, 10, 0, -1, false, false, true, 1, 1, kNone, kNone},
        {"a span reaching into the move", {{5, 10}}, 0, 0, 100, 12, 14, 1, false, false, true, 0, 0, kNone, kNone},
        {"a span ending before the move", {{5, 5}}, 0, 0, 100, 12, 14, 1, false, false, false, kNone, kNone, kNone, kNone},
        {"all keys past the move", {{30, 1}}, 0, 0, 100, 12, 14, 1, false, false, false, kNone, kNone, kNone, kNone},
        {"empty store", {}, 0, 0, 100, 0, 50, 1, true, false, false, kNone, kNone, kNone, kNone},
        {"loop wrapping forward", {{1, 0}, {29, 0}}, 1, 0, 30, 28, 2, 1, false, true, true, 1, 1, 0, 0},
        {"loop wrapping backward", {{1, 0}, {29, 0}}, 1, 0, 30, 2, 28, -1, false, true, true, 0, 0, 1, 1},
        {"loop without a wrap", {{1, 0}, {29, 0}}, 1, 0, 30, 0, 2, 1, false, false, true, 0, 0, kNone, kNone},
        {"loop wrap from the end with ends", {{1, 0}, {29, 0}}, 1, 0, 30, 30, 2, 1, true, true, true, kNone, kNone, 0, 0},
        {"ping-pong bounce at 0: a key passed once", {{0.4f, 0}}, 2, 0, 1, 0.5f, 0.3f, 1, false, false, true, 0, 0, kNone, kNone},
        {"ping-pong bounce at 0: a key passed twice", {{0.2f, 0}}, 2, 0, 1, 0.5f, 0.3f, 1, false, false, true, 0, 0, 0, 0},
        {"ping-pong step below the bounce threshold", {{0.12f, 0}}, 2, 10, 1, 0.1f, 0.15f, 1, false, false, true, kNone, kNone, 0, 0},
        {"ping-pong step above it", {{0.12f, 0}}, 2, 10, 1, 0.1f, 0.25f, 1, false, false, true, 0, 0, kNone, kNone},
        {"ping-pong bounce at the end", {{9.5f, 0}}, 2, 0, 10, 9, 7, -1, false, true, true, 0, 0, 0, 0},
        {"unknown loop mode", {{1, 0}}, 3, 0, 30, 0, 2, 1, false, false, false, kNone, kNone, kNone, kNone},
        {"NaN head", {{1, 0}}, 1, 0, 30, NAN, 2, 1, false, false, false, kNone, kNone, kNone, kNone},
        {"NaN target", {{1, 0}}, 2, 0, 30, 0, NAN, 1, false, true, false, kNone, kNone, kNone, kNone},
        // clang-format on
    };
    for (const Case& c : cases) {
        KeyframeStoreBase* store = MakeStore(c.keys);
        // No row expects 7, so a slot left unwritten shows up, also in the rows where nothing is
        // found.
        int first[2] = {7, 7}, last[2] = {7, 7};
        EXPECT_EQ(store->FindCrossedKeys(c.loopMode, c.rate, c.length, c.from, c.to, c.direction, first, last,
                                         c.includeEnds, c.wrapped),
                  c.found)
            << c.what;
        EXPECT_EQ((std::vector<int>{first[0], last[0], first[1], last[1]}),
                  (std::vector<int>{c.first0, c.last0, c.first1, c.last1}))
            << c.what;
    }
}

TEST(KeyframeStore, KeyframesStayInFrameOrderAndAFrameIsTakenOnce) {
    CKeyFrameStore<CTrackKeyBase>* store = MakeStore({{20, 1}, {5, 1}, {10, 1}});
    EXPECT_EQ(store->GetKeyCount(), 3);
    EXPECT_EQ(store->Capacity(), 4); // 1, 2, 4
    EXPECT_EQ((std::vector<float>{store->Key(0)->frame, store->Key(1)->frame, store->Key(2)->frame}),
              (std::vector<float>{5, 10, 20}));
    // A second keyframe at a frame is refused, and the channel map stays with the caller.
    auto* key = new CTrackKeyBase;
    KeyframeChannelMap channels{{0, key}};
    // The move only offers the map; a refused call must leave it whole, or the key in it would be
    // lost to the caller. It is offered again below at a free frame.
    EXPECT_FALSE(store->AddKeyframe(10, 3, false, std::move(channels)));
    EXPECT_EQ(store->GetKeyCount(), 3);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_TRUE(store->AddKeyframe(15, 3, true, std::move(channels)));
    // Frame 15 goes in between 10 and 20, so the keyframe at 20 moves up to index 3. Indices are
    // therefore not lasting names for keyframes.
    EXPECT_EQ(store->Key(2)->frame, 15);
    ASSERT_EQ(store->Key(2)->channels.size(), 1u);
    EXPECT_EQ(store->Key(2)->channels[0].key, key);
    EXPECT_EQ(store->Key(-1), nullptr);
    EXPECT_EQ(store->Key(4), nullptr);
}

TEST(KeyframeStore, TheKeyframeAtAPositionHonoursSpansStretchAndTheSequenceEnd) {
    const std::vector<K> keys = {{0, 10}, {20, 5, true}, {40, 20}};
    struct Case {
        float t, sequenceLength;
        int expected;
    } cases[] = {
        {0, 60, 0},   {9.5f, 60, 0}, {10, 60, -1},
        {-1, 60, -1}, {20, 60, 1},   {39, 60, 1}, // stretched to the next keyframe, not its own length
        {59, 60, 2},  {60, 60, 2},                // the end of the sequence shows the keyframe ending there
        {60, 70, -1}, {NAN, 60, -1},
    };
    KeyframeStoreBase* store = MakeStore(keys);
    // A span holds its start but not its end: the first keyframe covers 9.5 but not 10. The last
    // one ends at 60 and still counts at 60 when the sequence is 60 long, but not when it is 70
    // long.
    for (const Case& c : cases) EXPECT_EQ(store->KeyAt(c.t, c.sequenceLength), c.expected) << c.t;
    EXPECT_EQ(MakeStore({{0, 1, true}})->KeyAt(1e9f, 10), 0); // the last stretched keyframe never ends
    EXPECT_EQ(MakeStore({})->KeyAt(0, 0), -1);
}

TEST(KeyframeStore, ANewKeyframeIsAChangeOfTheStoreAndAChangedKeyIsSeenThroughIt) {
    CKeyFrameStore<CTrackKeyBase>* store = MakeStore({});
    // Stamps are plain numbers that a reader remembers and later hands to ChangedSince.
    const std::int32_t before = store->changeStamp;
    auto* key = new CTrackKeyBase;
    ASSERT_TRUE(store->AddKeyframe(3, 1, false, {{0, key}}));
    EXPECT_TRUE(store->ChangedSince(before));
    EXPECT_GT(store->changeStamp, store->Key(0)->changeStamp); // the keyframe first, then the store
    const std::int32_t added = store->changeStamp;
    // Asking with the store's current stamp answers no, so a reader is not told of the same change
    // twice.
    EXPECT_FALSE(store->ChangedSince(added));
    key->MarkChanged();
    EXPECT_TRUE(store->ChangedSince(added));
    // After the question, the store carries the key's own stamp, not a newer one.
    EXPECT_EQ(store->changeStamp, key->changeStamp);
}

TEST(KeyframeStore, RealKeyframesChangeWithTheTableCurvesTheirKeysNameAndColourOnesWithTheirKeys) {
    // This test makes its collected objects itself instead of through MakeStore, so it has to mark
    // the main thread too.
    Runner_MarkMainThread();
    CAnimCurve* curve = AnimCurveList_AddNew();
    auto* channel = new CAnimCurveChannel;
    auto* point = new CCurvePoint;
    AnimCurveChannel_SetPoints(channel, {point});
    AnimCurve_SetChannels(curve, {channel});
    auto* real = new CRealTrackKey;
    auto* colour = new CColorTrackKey;
    real->curveIndex = colour->curveIndex = curve->index;
    auto* reals = new CKeyFrameStore<CRealTrackKey>;
    auto* colours = new CKeyFrameStore<CColorTrackKey>;
    ASSERT_TRUE(reals->AddKeyframe(0, 1, false, {{0, real}}));
    ASSERT_TRUE(colours->AddKeyframe(0, 1, false, {{0, colour}}));
    // Taken after the keyframes are added, since adding moves stamps as well.
    const std::int32_t realStamp = reals->Key(0)->changeStamp, colourStamp = colours->Key(0)->changeStamp;
    // The change is made at the far end of the chain: key to curve by table index, then channel,
    // then point.
    point->MarkChanged();
    EXPECT_TRUE(reals->Key(0)->ChangedSince(realStamp));
    EXPECT_FALSE(colours->Key(0)->ChangedSince(colourStamp));
    // A key change is the colour keyframe's; the real keyframe does not look at its keys.
    const std::int32_t realNow = reals->Key(0)->changeStamp;
    real->MarkChanged();
    colour->MarkChanged();
    EXPECT_FALSE(reals->Key(0)->ChangedSince(realNow));
    EXPECT_TRUE(colours->Key(0)->ChangedSince(colourStamp));
    // There is no fixture here to empty the curve table, so the test does it before the next one
    // runs.
    AnimCurveList_Clear();
}

} // namespace

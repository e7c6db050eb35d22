// Tracks as scripts build and see them: the kinds sequence_track_new makes, the lists of
// sequences and tracks written entry by entry or as a whole, moves between holders, refused
// writes, the tags behind "visible" and "enabled", the keyframe stores, the evaluation nodes, and
// the collector keeping what a list holds.
#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Function/Function_Array.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sequence/Sequence_Services.h"
#include "support/BuiltinFixture.h"
#include "support/SpriteTestSupport.h"
#include "support/PropertyAccess.h"

#include <cstring>

namespace {

// Fixture for the tests below. SetUp leaves one empty sequence in place, and the helpers follow a
// holder's links directly, so that what a script reads can be compared with the real list.
class TrackPropertyTest : public PropertyFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_Sequence_Register();
        sequence = new CSequence;
        Sequence_Add(sequence);
    }
    // The sequences go first and the base fixture last, the reverse of the order in SetUp.
    void TearDown() override {
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    CSequenceInstance* Played();
    // Played fills this in and passes its address to SequenceInstance_Update. As a member it lasts
    // as long as the test, not just until Played returns.
    CLayerSequenceElement element;
    // Builds through the script function, so the type must be one that it makes. For a refused
    // type the result is the number -1, and pObject must not be read from it.
    CSequenceBaseTrack* Track(int type = kTrackGroup) {
        return static_cast<CSequenceBaseTrack*>(Call("sequence_track_new", {Num(type)}).pObject);
    }
    // The list a holder keeps, walked forward and checked against its backward links.
    static std::vector<ZDObjectBase*> Walk(ZDObjectBase* holder, CSequenceBaseTrack* first, CSequenceBaseTrack* last) {
        std::vector<ZDObjectBase*> out;
        // Starts null because the first track must have no previous one. For a list of a and b,
        // a->previous has to be null, b->previous has to be a, and last has to be b.
        const CSequenceBaseTrack* before = nullptr;
        for (CSequenceBaseTrack* t = first; t; t = t->next) {
            EXPECT_EQ(t->previous, before);
            EXPECT_EQ(t->parent, holder);
            before = t;
            out.push_back(t);
        }
        // This also covers an empty list: the loop does not run, before is still null, and so last
        // must be null too.
        EXPECT_EQ(last, before);
        return out;
    }
    std::vector<ZDObjectBase*> Top() { return Walk(sequence, sequence->firstTrack, sequence->lastTrack); }
    static std::vector<ZDObjectBase*> Subs(CSequenceBaseTrack* t) { return Walk(t, t->firstSubTrack, t->lastSubTrack); }
    // A track taken out of its list must keep none of its three links. With a stale next, for
    // instance, a later Walk through its new list would run on into the old one.
    static void ExpectLoose(const CSequenceBaseTrack* t) {
        EXPECT_EQ(t->parent, nullptr);
        EXPECT_EQ(t->next, nullptr);
        EXPECT_EQ(t->previous, nullptr);
    }
    CSequence* sequence = nullptr;
};

TEST_F(TrackPropertyTest, EachKindGetsItsClassAndOtherNumbersNone) {
    struct Case {
        int type;
        const char* className; // null: no track
        bool interpolation, clipParts;
    } cases[] = {
        {1, "SequenceTrack", false, false},
        {3, "SequenceRealTrack", true, false},
        {4, "SequenceColourTrack", true, false},
        {8, "SequenceClipMaskTrack", false, true},
        {11, "SequenceTrack", false, false},
        {14, "SequenceTrack", false, false},
        {19, "SequenceAudioEffectTrack", true, false},
        {0, nullptr, false, false},
        {12, nullptr, false, false},
        {15, nullptr, false, false},
        {16, nullptr, false, false},
        {20, nullptr, false, false},
    };
    // -1 means that no track has been built yet, so the first row has no earlier id to be compared
    // with.
    int lastId = -1;
    for (const Case& c : cases) {
        const RValue r = Call("sequence_track_new", {Num(c.type)});
        if (!c.className) {
            EXPECT_EQ(Show(r), "-1") << c.type;
            // Errors() hands over the messages gathered so far and empties the store. That is why
            // each refused type can expect a list of exactly one.
            EXPECT_EQ(Errors(), (std::vector<std::string>{"Unsupported track type"})) << c.type;
            continue;
        }
        auto* t = static_cast<CSequenceBaseTrack*>(r.pObject);
        ASSERT_NE(t, nullptr) << c.type;
        EXPECT_STREQ(t->m_pClassName, c.className);
        EXPECT_EQ(Show(Get(t, "type")), Show(Num(c.type)));
        EXPECT_EQ(Show(Get(t, "name")), "\"\"");
        EXPECT_EQ(Show(Get(t, "linkedTrack")), "-1");
        // Whatever a missing property reads as serves as the yardstick. A kind has "interpolation"
        // or "mask" when its reading differs from this one.
        const std::string absent = Show(Get(t, "noSuchProperty"));
        EXPECT_EQ(Show(Get(t, "interpolation")) != absent, c.interpolation) << c.type;
        EXPECT_EQ(Show(Get(t, "mask")) != absent, c.clipParts) << c.type;
        // Ids count the tracks built in the run; the registry finds each.
        if (lastId >= 0) {
            // Holds only while nothing else builds a track between two rows, so a helper that
            // makes one inside the loop would break it.
            EXPECT_EQ(t->id, lastId + 1);
        }
        lastId = t->id;
        EXPECT_EQ(TrackRegistry_Find(t->id), t);
        EXPECT_TRUE(Errors().empty()) << c.type;
    }
    // Without an argument the function reports that one is required and still goes on to choose a
    // kind, so the second message follows the first.
    Call("sequence_track_new");
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"sequencetrack_new() - requires a type parameter", "Unsupported track type"}));
}

TEST_F(TrackPropertyTest, ListsAppendReplaceAndTakeWholeArrays) {
    CSequenceBaseTrack *a = Track(), *b = Track(), *c = Track(), *d = Track();
    // Element n appends; n + 1 is refused.
    Set(sequence, "tracks", Obj(a), 0);
    Set(sequence, "tracks", Obj(b), 1);
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{a, b}));
    // The list holds two tracks here, so 0 and 1 replace, 2 would append, and 3 is the first index
    // refused.
    Set(sequence, "tracks", Obj(c), 3);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    // rfind with position 0 matches only at the very start, so the message may go on after this
    // text.
    EXPECT_EQ(errors[0].rfind("Array index 3 passed to tracks property is invalid", 0), 0u);
    // A replaced track leaves with its links cleared; a track in the list moves to the new place.
    Set(sequence, "tracks", Obj(c), 0);
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{c, b}));
    ExpectLoose(a);
    // b sits at index 1 and is written to index 0. It leaves its old place and pushes c out, so
    // the list shrinks from two tracks to one.
    Set(sequence, "tracks", Obj(b), 0);
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{b}));
    ExpectLoose(c);
    Set(sequence, "tracks", Obj(b), 0); // its own place: nothing moves
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{b}));
    // Whole writes: a sequence's list ends reversed, a track's keeps the order.
    Set(sequence, "tracks", Objects({a, c, d}));
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{d, c, a}));
    ExpectLoose(b);
    // The script's array is built in list order, so it shows the reversed order and not the order
    // that was written.
    EXPECT_EQ(Items(Get(sequence, "tracks")), (std::vector<ZDObjectBase*>{d, c, a}));
    EXPECT_EQ(Get(sequence, "tracks", 1).pObject, c);
    // b is loose by now and can take the three as subtracks. A track has one holder at a time, so
    // this write also empties the sequence's list.
    Set(b, "tracks", Objects({a, c, d}));
    EXPECT_EQ(Subs(b), (std::vector<ZDObjectBase*>{a, c, d}));
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{})); // moved out of the sequence
    // Another sequence's element write takes a track out of this list.
    CSequence* other = Sequence_Create();
    // The other sequence has no tracks yet, so index 0 is its append position.
    Set(other, "tracks", Obj(c), 0);
    // c was in the middle of a, c, d. Walk also checks that d->previous is now a, so both sides of
    // the gap must have been joined.
    EXPECT_EQ(Subs(b), (std::vector<ZDObjectBase*>{a, d}));
    EXPECT_EQ(Walk(other, other->firstTrack, other->lastTrack), (std::vector<ZDObjectBase*>{c}));
    // The store was last emptied right after the refused index 3, so this covers every write since
    // then.
    EXPECT_TRUE(Errors().empty());
}

// The rows share one small tree: a in the sequence, b under a, and clip on its own. The tree is
// checked once after the loop, which works because no row may change it.
TEST_F(TrackPropertyTest, RefusedWritesReportAndChangeNothing) {
    CSequenceBaseTrack *a = Track(), *b = Track(), *clip = Track(kTrackClipMask);
    Set(sequence, "tracks", Obj(a), 0);
    Track_AddSubTrack(a, b, true);
    struct Case {
        ZDObjectBase* object;
        const char* name;
        RValue value;
        // ARRAY_INDEX_NONE stands for a write to the property as a whole, and any other value for
        // a write to one element.
        int index;
        const char* message;
    };
    // In the {b, sequence} row the first entry is a good track and the second is not. b must still
    // be under a afterwards, so the whole array has to be checked before any track is moved.
    const std::vector<Case> cases = {
        {sequence, "tracks", Num(3), 0, "Parameter passed to tracks property is not a track"},
        {sequence, "tracks", Objects({b, sequence}), ARRAY_INDEX_NONE,
         "Entry 1 in array passed to tracks property is not a track"},
        // A track inside itself, or inside a track below it, would make the tree a loop.
        {a, "tracks", Objects({a}), ARRAY_INDEX_NONE, "A track cannot be put inside itself"},
        {b, "tracks", Obj(a), 0, "A track cannot be put inside itself"},
        {clip, "mask", Obj(b), ARRAY_INDEX_NONE, "Attempting to set mask track to an invalid value"},
        {clip, "subject", Num(1), ARRAY_INDEX_NONE, "Attempting to set subject track to an invalid value"},
        {a, "name", Str("x"), 0, "trying to index a property which is not an array"},
    };
    for (const Case& c : cases) {
        Set(c.object, c.name, c.value, c.index);
        const std::vector<std::string> errors = Errors();
        // Stops the test unless there is exactly one message, since the next line reads errors[0].
        ASSERT_EQ(errors.size(), 1u) << c.message;
        EXPECT_EQ(errors[0], c.message);
    }
    EXPECT_EQ(Top(), (std::vector<ZDObjectBase*>{a}));
    EXPECT_EQ(Subs(a), (std::vector<ZDObjectBase*>{b}));
    EXPECT_EQ(Subs(clip), (std::vector<ZDObjectBase*>{}));
    Get(sequence, "tracks", 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"trying to access index 1 from an array with 1 elements"}));
    // The console takes an out-of-range interpolation; the old value stays.
    CSequenceBaseTrack* real = Track(kTrackReal);
    // 1 is accepted and gives the old value that must survive. The refused 2 is reported through
    // Output() and not through Errors().
    Set(real, "interpolation", Num(1));
    Set(real, "interpolation", Num(2));
    EXPECT_EQ(Show(Get(real, "interpolation")), "1");
    EXPECT_EQ(Output(), "Trying to set interpolation property of track to out-of-bounds value 2.000000\n");
}

TEST_F(TrackPropertyTest, NamesTagsAndClipMaskParts) {
    CSequenceBaseTrack* t = Track(kTrackReal);
    // Writing the name also sets the subtype: "position" is looked up and gives kParamPosition.
    Set(t, "name", Str("position"));
    EXPECT_EQ(Show(Get(t, "subType")), Show(Num(kParamPosition)));
    Set(t, "traits", Num(1));
    EXPECT_EQ(t->traits, 1u);
    // Writing the same reading twice changes nothing; true takes the tag away.
    Set(t, "enabled", Num(0));
    Set(t, "enabled", Num(0));
    EXPECT_EQ(t->tags, kTrackTagDisabled);
    EXPECT_EQ(Show(Get(t, "enabled")), "0");
    EXPECT_EQ(Show(Get(t, "visible")), "1");
    Set(t, "enabled", Num(1));
    Set(t, "visible", Num(0));
    // Compares the whole tag word, so it proves two things: writing 1 to "enabled" cleared that
    // tag, and "visible" set its own without touching the other.
    EXPECT_EQ(t->tags, kTrackTagInvisible);
    // A link is read through "linked" and "linkedTrack".
    CSequenceBaseTrack* source = Track(kTrackReal);
    // The link is set on the field itself. Without one, "linkedTrack" reads -1, as the test of the
    // kinds shows.
    t->linkedStore = source;
    EXPECT_EQ(Show(Get(t, "linked")), "1");
    EXPECT_EQ(Get(t, "linkedTrack").pObject, source);
    // A clip mask's parts: added at the front, then replaced in place.
    CSequenceBaseTrack *clip = Track(kTrackClipMask), *group = Track(), *mask = Track(kTrackClipMaskMask),
                       *mask2 = Track(kTrackClipMaskMask), *subject = Track(kTrackClipMaskSubject);
    // The group is there first, so that the order shows where new parts go. mask is put before it
    // and subject before mask, which gives subject, mask, group.
    Track_AddSubTrack(clip, group, true);
    Set(clip, "mask", Obj(mask));
    Set(clip, "subject", Obj(subject));
    EXPECT_EQ(Subs(clip), (std::vector<ZDObjectBase*>{subject, mask, group}));
    Set(clip, "mask", Obj(mask2));
    // mask2 stands where mask stood, between subject and group. Removing the old part and adding
    // the new one at the front would give mask2, subject, group.
    EXPECT_EQ(Subs(clip), (std::vector<ZDObjectBase*>{subject, mask2, group}));
    ExpectLoose(mask);
    EXPECT_EQ(Get(clip, "mask").pObject, mask2);
    EXPECT_EQ(Get(clip, "subject").pObject, subject);
    EXPECT_TRUE(Errors().empty());
}

// A key of the data file's kind: a frame, a length and one channel.
SequenceKeyframe Key(float start, float length, int asset, float value = 0) {
    // With a single channel, element 0 of "channels" is the one to read. Sprite keys carry their
    // number in asset, while the value track passes -1 there and uses value.
    SequenceKeyframe k;
    k.start = start, k.length = length;
    SequenceKeyChannel c;
    c.asset = asset;
    c.value = value;
    k.channels.push_back(c);
    return k;
}

TEST_F(TrackPropertyTest, KeyframesReadTheKeysAndScriptEditsReachPlayback) {
    CSequenceBaseTrack* frames = sequence->AddTrack(kTrackSpriteFrames);
    // The two keys cover frames 0 to 10 and 10 to 20, so position 12 falls in the second and gives
    // 5.
    frames->keys = {Key(0, 10, 2), Key(10, 10, 5)};
    EXPECT_EQ(Track_FrameAtPosition(frames, 12), 5);
    // Reading the property gives script objects for the keys set above. From here on the test
    // edits those objects and expects playback to follow them.
    const std::vector<ZDObjectBase*> keyframes = Items(Get(frames, "keyframes"));
    ASSERT_EQ(keyframes.size(), 2u);
    EXPECT_EQ(Show(Get(keyframes[1], "frame")), "10");
    ZDObjectBase* data = Get(keyframes[1], "channels", 0).pObject;
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(Show(Get(data, "imageIndex")), "5");
    // The same objects on the next read; an edit of the data, then of the array, is what plays.
    EXPECT_EQ(Get(frames, "keyframes", 1).pObject, keyframes[1]);
    Set(data, "imageIndex", Num(7));
    EXPECT_EQ(Track_FrameAtPosition(frames, 12), 7);
    // With the second key gone nothing covers position 12, which gives -1, while position 3 still
    // finds the first key.
    Set(frames, "keyframes", Objects({keyframes[0]}));
    EXPECT_EQ(Track_FrameAtPosition(frames, 12), -1);
    EXPECT_EQ(Track_FrameAtPosition(frames, 3), 2);
    // The store's own member: whole writes only.
    ZDObjectBase* store = Track_KeyframeStore(frames);
    EXPECT_STREQ(store->m_pClassName, "SequenceKeyframeStore");
    EXPECT_EQ(Items(Get(store, "keyframes")), (std::vector<ZDObjectBase*>{keyframes[0]}));
    // An element write is refused on the store itself, although the track's own "keyframes"
    // property takes one, as the script-built track below relies on.
    Set(store, "keyframes", Obj(keyframes[1]), 0);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Can't currently set an individual element of the keyframes property"}));
    // keyframes[1] comes back with the 7 written to its data and not the 5 it was made from,
    // because the edit lives in the object.
    Set(store, "keyframes", Objects({keyframes[0], keyframes[1]}));
    EXPECT_EQ(Track_FrameAtPosition(frames, 12), 7);
    // Back to one keyframe, which is what the linked track below has to show.
    Set(frames, "keyframes", Objects({keyframes[0]}));
    // A linked track reads the store of the track its link ends at.
    CSequenceBaseTrack* linked = sequence->AddTrack(kTrackSpriteFrames);
    linked->linkedStore = frames;
    EXPECT_EQ(Items(Get(linked, "keyframes")), (std::vector<ZDObjectBase*>{keyframes[0]}));
    // A parameter track's value follows its keys' values.
    CSequenceBaseTrack* real = sequence->AddTrack(kTrackReal, nullptr, "rotation");
    real->keys = {Key(0, 60, -1, 3)};
    float out = 0;
    // Evaluated once before the script touches the keys. The later result of 9 then proves that a
    // value already played is not kept after an edit.
    ASSERT_TRUE(ParameterTrack_Evaluate(real, 0, 5, 60, &out));
    EXPECT_FLOAT_EQ(out, 3);
    ZDObjectBase* value = Get(Get(real, "keyframes", 0).pObject, "channels", 0).pObject;
    Set(value, "value", Num(9));
    ASSERT_TRUE(ParameterTrack_Evaluate(real, 0, 5, 60, &out));
    EXPECT_FLOAT_EQ(out, 9);
    // A kind without keyframes reads none and refuses a write.
    CSequenceBaseTrack* group = sequence->AddTrack(kTrackGroup);
    // The read gives -1 without any message, and only the write is reported. The empty Errors()
    // between the two keeps them apart.
    EXPECT_EQ(Show(Get(group, "keyframes")), "-1");
    EXPECT_TRUE(Errors().empty());
    Set(group, "keyframes", Objects({keyframes[0]}));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Track data is corrupted"}));
}

// Here nothing is filled in from C++: the keyframe, its data and the track all come from script
// functions, and each holder starts empty.
TEST_F(TrackPropertyTest, AScriptBuiltTrackPlaysTheKeyframesItIsGiven) {
    CSequenceBaseTrack* t = Track(kTrackSpriteFrames);
    ZDObjectBase* keyframe = Call("sequence_keyframe_new", {Num(kTrackSpriteFrames)}).pObject;
    ZDObjectBase* data = Call("sequence_keyframedata_new", {Num(kTrackSpriteFrames)}).pObject;
    Set(data, "imageIndex", Num(4));
    Set(keyframe, "frame", Num(5));
    Set(keyframe, "length", Num(5));
    // Index 0 of an empty list appends, and so do the two element writes that follow.
    Set(keyframe, "channels", Obj(data), 0);
    Set(t, "keyframes", Obj(keyframe), 0);
    Set(sequence, "tracks", Obj(t), 0);
    // The key starts at frame 5 and lasts 5, so position 7 is inside it and position 2 comes
    // before it.
    EXPECT_EQ(Track_FrameAtPosition(t, 7), 4);
    EXPECT_EQ(Track_FrameAtPosition(t, 2), -1);
    EXPECT_TRUE(Errors().empty());
}

// An instance of the sequence after one update.
CSequenceInstance* TrackPropertyTest::Played() {
    // The order matters: the element must carry the sequence and instance numbers before the
    // update, and the update must run before a test reads the evaluation nodes.
    element.sequence = sequence->index;
    element.sequenceInstance = SequenceInstance_Create(sequence->index, 1, 0);
    CSequenceInstance* inst = SequenceInstance_Get(element.sequenceInstance);
    SequenceInstance_Update(&element, false);
    return inst;
}

TEST_F(TrackPropertyTest, EvaluationNodesShowTheTreeAndTakeWrites) {
    // Numbers 0 to 2 are left empty so that the one test sprite gets number 3, the asset in the
    // graphic track's key.
    test_support::SetTestSprites({std::nullopt, std::nullopt, std::nullopt, test_support::TestSprite{}});
    CSequenceBaseTrack* group = sequence->AddTrack(kTrackGroup, nullptr, "g");
    group->keys = {Key(0, 60, 0)};
    CSequenceBaseTrack* sprite = sequence->AddTrack(kTrackGraphic, group, "s");
    sprite->keys = {Key(0, 60, 3)};
    CSequenceInstance* inst = Played();
    const std::vector<ZDObjectBase*> roots = Items(Get(inst, "activeTracks"));
    ASSERT_EQ(roots.size(), 1u);
    auto* node = static_cast<TrackEvalNode*>(roots[0]);
    EXPECT_STREQ(node->m_pClassName, "SequenceEvalNode");
    EXPECT_EQ(Get(node, "track").pObject, group);
    EXPECT_EQ(Show(Get(node, "parent")), "-1");
    auto* child = static_cast<TrackEvalNode*>(Get(node, "activeTracks", 0).pObject);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(Get(child, "parent").pObject, node);
    EXPECT_EQ(Show(Get(child, "spriteIndex")), "3");
    EXPECT_EQ(Show(Get(child, "instanceID")), "ref 4000001 -4");
    // Values of other kinds read neutral and text-only writes are ignored.
    EXPECT_EQ(Show(Get(node, "spriteIndex")), "-1");
    EXPECT_EQ(Show(Get(node, "characterSpacing")), "-1");
    // The group's node is not a text node, so the write is dropped without a message and the next
    // read still gives 0.
    Set(node, "thickness", Num(3));
    EXPECT_EQ(Show(Get(node, "thickness")), "0");
    EXPECT_EQ(Show(Get(node, "coreColor")), "[0,0,0,0]");

    // Each write marks its parameter; transform writes rebuild the matrix.
    struct Write {
        const char* name;
        RValue value;
        int index;
        // The exact setMask expected after the write, one bit per parameter. An element write to
        // "coloradd" marks none, while one to "matrix" marks position, scale and rotation
        // together.
        std::uint64_t marks;
        std::uint8_t flags;
    } writes[] = {
        {"posx", Num(10), ARRAY_INDEX_NONE, 1u << kParamPosition, 0},
        {"scaley", Num(2), ARRAY_INDEX_NONE, 1u << kParamScale, 0},
        {"rotation", Num(0), ARRAY_INDEX_NONE, 1u << kParamRotation, 0},
        {"xorigin", Num(0), ARRAY_INDEX_NONE, 1u << kParamOrigin, 1},
        {"imageindex", Num(2), ARRAY_INDEX_NONE, 1u << kParamImageIndex, 8},
        {"colourmultiply", Num(double(64u << 24 | 255u << 16)), ARRAY_INDEX_NONE, 1u << kParamColourMultiply, 0},
        {"coloradd", Num(0.5), 3, 0, 0},
        {"matrix", Num(0), 10, (1u << kParamRotation) | (1u << kParamPosition) | (1u << kParamScale), 0},
    };
    for (Write& w : writes) {
        // Both fields are cleared before each write, since the marks of earlier rows would
        // otherwise still be in the masks compared below.
        node->setMask = 0;
        node->valueFlags = 0;
        Set(node, w.name, w.value, w.index);
        EXPECT_EQ(node->setMask, w.marks) << w.name;
        EXPECT_EQ(node->valueFlags, w.flags) << w.name;
    }
    // posx 10 is in matrix[12] and scaley 2 in matrix[5]. The rotation and origin rows write 0 so
    // that they leave these numbers plain, and the last row changes element 10 alone.
    EXPECT_FLOAT_EQ(node->matrix[12], 10);
    EXPECT_FLOAT_EQ(node->matrix[5], 2);
    EXPECT_EQ(Show(Get(node, "matrix", 12)), "10");
    EXPECT_EQ(Show(Get(node, "colormultiply", 1)), "1");
    // Scripts put alpha first and the node puts it last. In the packed value, the top byte 64
    // becomes colourA[3] = 64/255, and the 255 below it reads as script entry 1. In the same way,
    // entry 3 of "coloradd" lands in colourAdd[2].
    EXPECT_FLOAT_EQ(node->colourA[3], 64.0f / 255);
    EXPECT_FLOAT_EQ(node->colourA[1], 0);
    EXPECT_FLOAT_EQ(node->colourAdd[2], 0.5f);
    EXPECT_TRUE(Errors().empty());

    struct Refusal {
        const char* name;
        RValue value;
        int index;
        const char* message;
    } refusals[] = {
        {"coloradd", Num(1), 4, "Trying to access index 4 from an array with 4 elements"},
        {"colormultiply", Objects({node}), ARRAY_INDEX_NONE, "Invalid array passed to colorMultiply property"},
        {"matrix", Objects({node}), ARRAY_INDEX_NONE, "Invalid array passed to matrix property"},
        {"matrix", Num(0), 16, "Trying to access index 16 from an array with 16 elements"},
        {"posx", Num(1), 0, "trying to index a property which is not an array"},
    };
    for (Refusal& r : refusals) {
        Set(node, r.name, r.value, r.index);
        EXPECT_EQ(Errors(), (std::vector<std::string>{r.message})) << r.name;
    }
    // The refused indexed write to "posx" carried 1, so the 10 from the table above must still be
    // there.
    EXPECT_FLOAT_EQ(node->posx, 10);
    Get(inst, "activeTracks", 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"trying to access index 1 from an array with 1 elements"}));
    // The sprites were set through a free function and not by the fixture, so the test empties
    // them itself.
    test_support::SetTestSprites({});
}

TEST_F(TrackPropertyTest, TextNodesKeepTheirEffects) {
    sequence->AddTrack(kTrackText, nullptr, "t")->keys = {Key(0, 60, -1)};
    CSequenceInstance* inst = Played();
    const std::vector<ZDObjectBase*> roots = Items(Get(inst, "activeTracks"));
    ASSERT_EQ(roots.size(), 1u);
    auto* node = static_cast<TrackEvalNode*>(roots[0]);
    node->setMask = 0;
    // The same write that a group's node ignores is kept here, because this node belongs to a text
    // track.
    Set(node, "thickness", Num(3));
    EXPECT_EQ(Show(Get(node, "thickness")), "3");
    // The defaults are read before the table runs, as its element writes build on them. Alpha
    // comes first, so the outline starts as opaque black.
    EXPECT_EQ(Show(Get(node, "coreColor")), "[1,1,1,1]");
    EXPECT_EQ(Show(Get(node, "outlineColour")), "[1,0,0,0]");
    Set(node, "glowColor", Objects({})); // wrong length: refused
    EXPECT_EQ(Errors().size(), 1u);
    struct Case {
        const char* name;
        RValue value;
        int index;
        // For 0x40FF8000 the bytes 40, FF, 80, 00 read as alpha 64/255, red 1, green 128/255 and
        // blue 0. Writing 0.5 to a colour entry gives 127.5, which is cut to the byte 127. Alpha
        // written alone reads back as exactly 0.5, so it is not cut to a byte.
        std::vector<float> reads;
        // The parameter whose bit the write must set, or -1 where it sets none.
        int mark;
    } cases[] = {
        {"glowColour",
         Num(double(0x40FF8000u)),
         ARRAY_INDEX_NONE,
         {64 / 255.f, 1, 128 / 255.f, 0},
         kParamTextGlowColour},
        {"shadowColor", Num(0.5), 2, {1, 0, 127 / 255.f, 0}, kParamTextShadowColour},
        {"outlineColor", Num(0.5), 0, {0.5f, 0, 0, 0}, kParamTextOutlineColour},
        {"shadowOffsetY", Num(4), ARRAY_INDEX_NONE, {4}, kParamTextShadowOffset},
        {"glowEnabled", Num(1), ARRAY_INDEX_NONE, {1}, -1},
        {"characterSpacing", Num(2), ARRAY_INDEX_NONE, {2}, kParamCharSpacing},
    };
    for (Case& c : cases) {
        node->setMask = 0;
        Set(node, c.name, c.value, c.index);
        const RValue read = Get(node, c.name);
        std::vector<float> got;
        // A plain number becomes a list of one, so that colours and single values can share the
        // comparison below. Floats are compared exactly, which is why the table repeats the
        // division by 255.
        if (read.Kind() == VALUE_ARRAY)
            for (int i = 0; i < ArrayPayload::Length(read.pArray); ++i) got.push_back(float(read.pArray->items[i].val));
        else
            got.push_back(float(read.val));
        EXPECT_EQ(got, c.reads) << c.name;
        EXPECT_EQ(node->setMask, c.mark < 0 ? 0 : std::uint64_t{1} << c.mark) << c.name;
    }
    // The script's value has red in bits 16 to 23, while the stored one has it in bits 0 to 7. So
    // 0x40FF8000 is kept as 0x400080FF: red and blue change places, green and alpha stay.
    EXPECT_EQ(node->textEffects.glowColour, 0x000080FFu | 0x40000000u); // red in the low byte
    Set(node, "coreColor", Num(2), 4);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Trying to access index 4 from an array with 4 elements"}));
}

TEST_F(TrackPropertyTest, TheCollectorKeepsWhatAListHoldsAndFreesTheRest) {
    CSequenceBaseTrack* top = sequence->AddTrack(kTrackGroup, nullptr, "top");
    CSequenceBaseTrack* sub = sequence->AddTrack(kTrackGraphic, top, "sub");
    // Only the id is kept, because the object is expected to be gone after the collection and a
    // pointer to it could not be used.
    const int loose = (new CSequenceBaseTrack)->id;
    GC_Collect(4, 0, true);
    EXPECT_EQ(TrackRegistry_Find(top->id), top);
    // The sequence does not list sub directly. It is reached through top, so the collector has to
    // follow subtracks as well.
    EXPECT_EQ(TrackRegistry_Find(sub->id), sub);
    EXPECT_EQ(sub->name, "sub");
    EXPECT_EQ(TrackRegistry_Find(loose), nullptr);
    // Evaluation nodes live while their instance does, and keep their tracks.
    const TrackEvalNode* node = Played()->evalRoot;
    ASSERT_NE(node, nullptr);
    GC_Collect(4, 0, true);
    EXPECT_EQ(node->track, top);
    EXPECT_EQ(node->firstChild->track, sub);
}

} // namespace

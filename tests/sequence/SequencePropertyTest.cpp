// Sequences and keyframes as scripts see them: bounded and floored writes with the console's
// answers, keyframe arrays written entry by entry or as a whole without sorting, and a keyframe's
// channels looked up by channel number.
#include "Files/Code/ObjectServices.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Variable/Variable.h"
#include "support/BuiltinFixture.h"
#include "support/PropertyAccess.h"

#include <cstring>

namespace {

// Properties are written and read through the Set and Get helpers, as a script would, and each
// result is checked against both the value read back and the text or errors reported. The fixture
// owns one sequence, listed in the table of sequences, so that Sequences_FreeAll releases it after
// each test. Stores and channels share one pattern: an access with an index touches one element,
// one without takes the whole array, and a refused write must leave the number of elements as it
// was.
class SequencePropertyTest : public PropertyFixture {
protected:
    void SetUp() override {
        BuiltinFixture::SetUp();
        sequence = new CSequence;
        Sequence_Add(sequence);
    }
    void TearDown() override {
        Sequences_FreeAll();
        BuiltinFixture::TearDown();
    }
    // AddKeyframe does not hand back the keyframe it makes, so it is looked up by its frame. The
    // exact float comparison works because callers pass whole numbers such as 10 and 20; the first
    // match wins, and null means none was found.
    KeyframeBase* Moment(float frame) {
        sequence->momentKeyframes->AddKeyframe(frame, 1, false, {});
        for (int i = 0; i < sequence->momentKeyframes->GetKeyCount(); ++i)
            if (sequence->momentKeyframes->Key(i)->frame == frame) return sequence->momentKeyframes->Key(i);
        return nullptr;
    }
    CSequence* sequence = nullptr;
};

TEST_F(SequencePropertyTest, ScalarWritesAreBoundedFlooredOrStored) {
    EXPECT_STREQ(sequence->m_pClassName, "Sequence");
    struct Case {
        const char* name;
        double write, read;
        // Compared with all the output of the row, so a null also proves that an accepted write
        // prints nothing.
        const char* console; // null: nothing written
    } cases[] = {
        {"loopmode", 2, 2, nullptr},
        {"loopmode", 3, 2, "Trying to set loopmode property of sequence to out-of-bounds value 3.000000\n"},
        {"playbackSpeedType", 1, 1, nullptr},
        {"playbackSpeedType", -1, 1,
         "Trying to set playbackSpeedType property of sequence to out-of-bounds value -1.000000\n"},
        {"playbackSpeed", 0.5, 0.5, nullptr},
        {"length", -4, 0, nullptr},
        {"length", 90, 90, nullptr},
        {"volume", std::nan(""), 0, nullptr},
        {"volume", 0.75, 0.75, nullptr},
        {"xorigin", -3.5, -3.5, nullptr},
        {"yorigin", 7, 7, nullptr},
    };
    // The rows run in order on the same sequence, and some rely on the one before: the refused
    // loopmode 3 reads back as 2 because the previous row stored 2.
    for (const Case& c : cases) {
        Set(sequence, c.name, Num(c.write));
        EXPECT_EQ(Show(Get(sequence, c.name)), Show(Num(c.read))) << c.name << " " << c.write;
        EXPECT_EQ(Output(), c.console ? c.console : "") << c.name << " " << c.write;
    }
    Set(sequence, "name", Str("walk"));
    EXPECT_EQ(sequence->name, "walk");
    EXPECT_EQ(Show(Get(sequence, "name")), "\"walk\"");
    // An index on a scalar property is an error, even index 0.
    Get(sequence, "length", 0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"trying to index a property which is not an array"}));
}

TEST_F(SequencePropertyTest, KeyframeArraysAppendOverwriteAndReplaceWithoutSorting) {
    KeyframeBase* a = Moment(10);
    KeyframeBase* b = Moment(20);
    EXPECT_STREQ(a->m_pClassName, "SequenceKeyframe");
    EXPECT_EQ(Items(Get(sequence, "momentKeyframes")), (std::vector<ZDObjectBase*>{a, b}));
    EXPECT_EQ(Get(sequence, "momentKeyframes", 1).pObject, b);
    // A store takes keyframes of its own key class only: a message keyframe is no moment.
    auto* message = new Keyframe<CMessageEventKey>;
    auto* later = new Keyframe<CMessageEventKey>;
    struct Refusal {
        RValue value;
        // ARRAY_INDEX_NONE writes the whole array. With two keyframes present, index 2 would
        // append, but 3 would leave a gap and is refused.
        int index;
        const char* error;
    } refusals[] = {
        {Num(1), 0, "Parameter passed to momentKeyframes property is not a keyframe"},
        {Obj(a), 3, "Array index 3 passed to momentKeyframes property is invalid"},
        {Objects({a, sequence}), ARRAY_INDEX_NONE,
         "Invalid value found in keyframe array passed to momentKeyframes property"},
        {Obj(message), 1, "Parameter passed to momentKeyframes property is not a keyframe"},
        {Objects({a, message}), ARRAY_INDEX_NONE,
         "Invalid value found in keyframe array passed to momentKeyframes property"},
    };
    for (Refusal& r : refusals) {
        Set(sequence, "momentKeyframes", r.value, r.index);
        const std::vector<std::string> errors = Errors();
        // Stops the test here, since front() on an empty vector is undefined.
        ASSERT_FALSE(errors.empty()) << r.error;
        // Only the start of the first error is compared, so further text or further errors do not
        // fail the row.
        EXPECT_EQ(errors.front().substr(0, std::strlen(r.error)), r.error);
        // Holds for the array rows as well: their first entry is a valid keyframe, yet one bad
        // entry is enough to keep the count at 2.
        EXPECT_EQ(sequence->momentKeyframes->GetKeyCount(), 2);
    }
    Get(sequence, "momentKeyframes", 2);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"trying to access index 2 from an array with 2 elements"}));
    // Index 2 appends; the whole write keeps the array's order even when it is not the frames'.
    later->frame = 20;
    // The message store is still empty, so index 0 equals its count and appends; index 1 then does
    // the same.
    Set(sequence, "messageEventKeyframes", Obj(later), 0);
    Set(sequence, "messageEventKeyframes", Obj(message), 1);
    EXPECT_EQ(Items(Get(sequence, "messageEventKeyframes")), (std::vector<ZDObjectBase*>{later, message}));
    // The same keyframe may be listed twice, and frames 20, 10, 20 stay in that order.
    Set(sequence, "momentKeyframes", Objects({b, a, b}));
    EXPECT_EQ(Items(Get(sequence, "momentKeyframes")), (std::vector<ZDObjectBase*>{b, a, b}));
    // Three entries are stored, but the capacity must be at least 4.
    EXPECT_GE(sequence->momentKeyframes->Capacity(), 4);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(SequencePropertyTest, KeyframeFieldsAndChannelsByNumber) {
    auto* k0 = new CMessageEventKey;
    auto* k2 = new CMessageEventKey;
    // Channel 2 is given before channel 0, yet the array read below lists them by ascending
    // number: k0, then k2.
    sequence->messageEventKeyframes->AddKeyframe(4, 2, false, {{2, k2}, {0, k0}});
    KeyframeBase* key = sequence->messageEventKeyframes->Key(0);
    struct Case {
        const char* name;
        double write, read;
    } cases[] = {{"frame", 6.5, 6.5}, {"length", 3, 3}, {"stretch", 1, 1}, {"disabled", 1, 1}, {"disabled", 0, 0}};
    for (const Case& c : cases) {
        Set(key, c.name, Num(c.write));
        EXPECT_EQ(Show(Get(key, c.name)), Show(Num(c.read))) << c.name;
    }
    EXPECT_EQ(Items(Get(key, "channels")), (std::vector<ZDObjectBase*>{k0, k2}));
    // The index is a channel number, not a position: 2 finds k2 although only two channels exist,
    // and 1 finds nothing.
    EXPECT_EQ(Get(key, "channels", 2).pObject, k2);
    Get(key, "channels", 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Channel with index 1 not found in keyframe"}));
    // An element write stores under its number, replacing what was there.
    auto* k5 = new CMessageEventKey;
    Set(key, "channels", Obj(k5), 5);
    // Channel 2 now holds k0 instead of k2, while channel 0 still holds it too, so the same key
    // appears twice in the list.
    Set(key, "channels", Obj(k0), 2);
    EXPECT_EQ(Items(Get(key, "channels")), (std::vector<ZDObjectBase*>{k0, k0, k5}));
    Set(key, "channels", Num(3), 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Parameter passed to channels property is not a keyframe channel"}));
    // The first entry is a proper message key; the error names entry 1, the keyframe itself, which
    // is no channel key.
    Set(key, "channels", Objects({k5, key}));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Entry 1 in array passed to channels property is not an keyframe channel"}));
    // Keys of another class are refused alike: a message keyframe holds message keys only.
    auto* real = new CRealTrackKey;
    Set(key, "channels", Obj(real), 1);
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Parameter passed to channels property is not a keyframe channel"}));
    Set(key, "channels", Objects({real}));
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Entry 0 in array passed to channels property is not an keyframe channel"}));
    // Channels 0, 2 and 5 remain: the refused writes neither created channel 1 nor replaced the
    // set.
    EXPECT_EQ(key->channels.size(), 3u);
}

} // namespace

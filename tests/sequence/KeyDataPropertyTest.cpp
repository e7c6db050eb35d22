// Keyframes and keyframe data made by type, and keyframe data as scripts see it: the colour as
// four fractions, curves by index or held by the key, the texts of a message key, the alignment
// bytes of a text key and the sequence of a sequence key.
#include "Files/Code/ObjectServices.h"
#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Variable/Variable.h"
#include "support/BuiltinFixture.h"
#include "support/PropertyAccess.h"

#include <cstring>

namespace {

// Drives keyframe data the way scripts do: objects are made by type number through script calls,
// then read and written as named properties, with or without an index. Results are compared as the
// text Show gives, and Errors hands over the messages gathered since it was last asked, so each
// exact list also proves that nothing else was reported. One test goes further and evaluates
// playing tracks, to show that a script's write reaches the values a track plays.
class KeyDataPropertyTest : public PropertyFixture {
protected:
    // The base fixture comes first, then the curve and sequence functions that the script calls
    // here rely on.
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_AnimCurve_Register();
        Function_Sequence_Register();
    }
    // Sequences and curves live in tables outside the fixture, so both are emptied here or the
    // next test would find them; the base goes last, in the reverse order of SetUp.
    void TearDown() override {
        Sequences_FreeAll();
        AnimCurveList_Clear();
        BuiltinFixture::TearDown();
    }
    // Takes the object straight from the result without looking at its kind, so it is only for
    // supported types: a refused type comes back as the number -1, not as an object.
    ZDObjectBase* Data(int type) { return Call("sequence_keyframedata_new", {Num(type)}).pObject; }
    // Makes the array value before filling it, so an empty list still gives a real array of no
    // entries rather than an undefined value.
    RValue Strings(const std::vector<const char*>& items) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        for (std::size_t i = 0; i < items.size(); ++i) Array_StoreElement(v, Str(items[i]), nullptr, int(i));
        return Keep(v);
    }
};

TEST_F(KeyDataPropertyTest, TypesMakeTheirClassesAndOthersAreRefused) {
    struct Case {
        int type;
        const char* data; // null: refused
    } cases[] = {
        {1, "SequenceGraphicKeyframeData"},
        {2, "SequenceAudioKeyframeData"},
        {3, "SequenceRealKeyframeData"},
        {4, "SequenceColourKeyframeData"},
        {5, "SequenceBoolKeyframeData"},
        {6, "SequenceStringKeyframeData"},
        {7, "SequenceSequenceKeyframeData"},
        {13, "SequenceSpriteFramesKeyframeData"},
        {14, "SequenceInstanceKeyframeData"},
        {15, "SequenceMessageEventKeyframeData"},
        {16, "SequenceKeyframeData"},
        {17, "SequenceTextKeyframeData"},
        {18, "SequenceParticleKeyframeData"},
        {8, nullptr},
        {12, nullptr},
        {19, nullptr},
    };
    for (const Case& c : cases) {
        const RValue data = Call("sequence_keyframedata_new", {Num(c.type)});
        const RValue keyframe = Call("sequence_keyframe_new", {Num(c.type)});
        if (!c.data) {
            EXPECT_EQ(Show(data), "-1") << c.type;
            EXPECT_EQ(Show(keyframe), "-1") << c.type;
            // Two equal messages, one from each call above. The comparison is exact on every pass,
            // so messages must not pile up from one refused type to the next.
            EXPECT_EQ(Errors(), (std::vector<std::string>{"Unsupported keyframe type", "Unsupported keyframe type"}));
            continue;
        }
        ASSERT_EQ(data.Kind(), VALUE_OBJECT) << c.type;
        EXPECT_STREQ(data.pObject->m_pClassName, c.data) << c.type;
        // New data belongs to no channel yet and says so with -1.
        EXPECT_EQ(Show(Get(data.pObject, "channel")), "-1") << c.type;
        ASSERT_EQ(keyframe.Kind(), VALUE_OBJECT) << c.type;
        EXPECT_STREQ(keyframe.pObject->m_pClassName, "SequenceKeyframe") << c.type;
        EXPECT_EQ(Show(Get(keyframe.pObject, "channels")), "[]") << c.type;
    }
    // The missing argument is reported but does not end the call: it goes on to be refused as an
    // unsupported type as well, hence two messages.
    Call("sequence_keyframe_new");
    EXPECT_EQ(Errors(), (std::vector<std::string>{"sequencekeyframe_new() - requires a type parameter",
                                                  "Unsupported keyframe type"}));
}

TEST_F(KeyDataPropertyTest, ColourElementsAreFractionsOfTheirByte) {
    ZDObjectBase* key = Data(4);
    struct Step {
        RValue value;
        int index;
        const char* read;
    } steps[] = {
        {Strings({}), ARRAY_INDEX_NONE, "[1,1,1,1]"}, // refused: not four entries
        {Num(0), ARRAY_INDEX_NONE, "[0,0,0,0]"},
        {Num(255), ARRAY_INDEX_NONE, "[0,1,0,0]"}, // an integer word without its alpha byte
        {Num(2), 0, "[1,1,0,0]"},                  // a number is multiplied by 255, then capped
        {Num(0.5), 3, "[1,1,0,0.498039215803146]"},
    };
    // The rows share one key and build on each other, so their order matters. Element 0 is alpha
    // and element 1 the lowest byte: 255 is 0x000000FF and reads [0,1,0,0]. Then 2 at index 0
    // becomes 510, capped to 255, and reads 1; 0.5 at index 3 becomes 127.5, kept as 127, and
    // 127/255 is about 0.498. Writing "colour" and reading "color" shows that both spellings reach
    // the same value.
    for (Step& s : steps) {
        Set(key, "colour", s.value, s.index);
        EXPECT_EQ(Show(Get(key, "color")), s.read);
    }
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Invalid array passed to color property"}));
    RValue word;
    // An integer above a byte's range is capped, not wrapped: the low byte of 300 is 44, which
    // would read as about 0.17 instead of 1.
    word.InitInt32(300);
    Set(key, "colour", word, 2);
    EXPECT_EQ(Show(Get(key, "colour", 2)), "1");
    Set(key, "colour", Num(1), 4);
    Get(key, "colour", 4);
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{"Specified array index 4 out of range trying to set colour track key value",
                                        "trying to access index 4 from an array with 4 elements"}));
}

TEST_F(KeyDataPropertyTest, CurvesByIndexOrHeldAndAValueDropsThem) {
    ZDObjectBase* key = Data(3);
    auto* tableCurve = new CAnimCurve;
    AnimCurveList_Add(tableCurve);
    auto* loose = new CAnimCurve; // in no table: the key holds it
    // A number is taken as an index into the curve table, yet the property reads back as the curve
    // object.
    Set(key, "curve", Num(tableCurve->index));
    EXPECT_EQ(Get(key, "curve").pObject, tableCurve);
    Set(key, "curve", Obj(loose));
    EXPECT_EQ(Get(key, "curve").pObject, loose);
    // No curve has index 7, so the write is refused and the curve held before stays.
    Set(key, "curve", Num(7));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Invalid curve passed to curve property of keyframe channel"}));
    EXPECT_EQ(Get(key, "curve").pObject, loose);
    Set(key, "value", Num(2.5));
    EXPECT_EQ(Show(Get(key, "value")), "2.5");
    EXPECT_EQ(Show(Get(key, "curve")), "-1");
}

TEST_F(KeyDataPropertyTest, APlayingTrackReadsTheValuesScriptsWriteIntoItsKeysAndTheirCurves) {
    auto* sequence = new CSequence;
    sequence->length = 10;
    Sequence_Add(sequence);
    // Adds a track with one keyframe over frames 0 to 10, the whole sequence. The data is copied
    // into the keyframe, so later changes to the caller's variable do not reach the track.
    auto keyed = [&](int type, const SequenceKeyChannel& data) {
        CSequenceBaseTrack* t = sequence->AddTrack(type);
        SequenceKeyframe key;
        key.start = 0;
        key.length = 10;
        key.channels.push_back(data);
        t->keys.push_back(key);
        return t;
    };
    SequenceKeyChannel plain;
    plain.value = 5;
    CSequenceBaseTrack* real = keyed(kTrackReal, plain);
    float out = 0;
    ASSERT_TRUE(ParameterTrack_Evaluate(real, 0, 2, 10, &out));
    EXPECT_FLOAT_EQ(out, 5);
    // The write goes to the script-side key of channel 0, and the same evaluation at frame 2 must
    // then give 9 instead of 5.
    Set(Track_KeyframeStore(real)->Key(0)->channels[0].key, "value", Num(9));
    ASSERT_TRUE(ParameterTrack_Evaluate(real, 0, 2, 10, &out));
    EXPECT_FLOAT_EQ(out, 9);
    // A colour key shaped by a table curve: a moved point is seen at the next look-up.
    auto* curve = new CAnimCurve;
    AnimCurveList_Add(curve);
    auto* channel = new CAnimCurveChannel;
    for (float x : {0.f, 1.f}) {
        auto* point = new CCurvePoint;
        point->posx = x;
        point->value = 255;
        channel->points.push_back(point);
    }
    curve->channels.push_back(channel);
    SequenceKeyChannel shaped;
    shaped.curveIndex = curve->index;
    CSequenceBaseTrack* colour = keyed(kTrackColour, shaped);
    std::uint32_t word = 0;
    ASSERT_TRUE(ParameterTrack_EvaluateColour(colour, 5, 10, &word));
    EXPECT_EQ(word, 0xFFFFFFFFu);
    // Frame 5 of 10 falls midway between the two points, so both are lowered; then the result is 0
    // whatever mix of them is taken.
    Set(channel->points[0], "value", Num(0));
    Set(channel->points[1], "value", Num(0));
    ASSERT_TRUE(ParameterTrack_EvaluateColour(colour, 5, 10, &word));
    EXPECT_EQ(word, 0u);
}

TEST_F(KeyDataPropertyTest, EventsAlignmentAndSequence) {
    ZDObjectBase* message = Data(15);
    Set(message, "events", Strings({"a", "b"}));
    Set(message, "events", Str("c"), 2);
    EXPECT_EQ(Show(Get(message, "events")), "[\"a\",\"b\",\"c\"]");
    // With three entries, index 2 replaced nothing and extended the list, but 4 would leave a gap
    // and is refused.
    Set(message, "events", Str("e"), 4);
    Set(message, "events", Strings({"x", ""}));
    Get(message, "events", 3);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 3u);
    // Only the first 44 characters are compared; the rest of the wording is left open.
    EXPECT_EQ(errors[0].substr(0, 44), "Array index 4 passed to events property is i");
    EXPECT_EQ(errors[1], "Entry 1 in array passed to events property is not a string");
    EXPECT_EQ(errors[2], "Trying to access entry 3 in an array with 3 elements");
    EXPECT_EQ(Show(Get(message, "events", 1)), "\"b\"");

    ZDObjectBase* text = Data(17);
    Set(text, "alignmentV", Num(1));
    Set(text, "alignmentH", Num(2));
    // Each alignment keeps its own value: writing H as 2 leaves V at 1.
    EXPECT_EQ(Show(Get(text, "alignmentH")) + Show(Get(text, "alignmentV")), "21");
    Set(text, "alignmentV", Num(257));
    EXPECT_EQ(Show(Get(text, "alignmentV")), "1");
    Set(text, "wrapMode", Num(3));
    // Behaves as a flag: 3 is read back as 1.
    EXPECT_EQ(Show(Get(text, "wrapMode")), "1");

    ZDObjectBase* key = Data(7);
    auto* sequence = new CSequence;
    Sequence_Add(sequence);
    Set(key, "sequence", Obj(sequence));
    EXPECT_EQ(Get(key, "sequence").pObject, sequence);
    Sequence_Destroy(sequence);
    // The key must not go on handing out a destroyed sequence; it reads as -1, as if none were
    // set.
    EXPECT_EQ(Show(Get(key, "sequence")), "-1");
    Set(key, "sequence", Num(40));
    EXPECT_EQ(Errors(), (std::vector<std::string>{"Invalid sequence passed to sequence property of keyframe channel"}));
}

TEST_F(KeyDataPropertyTest, AKeyframeStoresDataUnderTheirChannelNumbers) {
    ZDObjectBase* keyframe = Call("sequence_keyframe_new", {Num(3)}).pObject;
    ZDObjectBase* a = Data(3);
    ZDObjectBase* b = Data(3);
    // The channel numbers are set before the array is stored, since they, not the array positions,
    // decide where each entry goes: a sits at position 0 but is found under 5.
    Set(a, "channel", Num(5));
    Set(b, "channel", Num(1));
    RValue both;
    both.InitUndefined();
    Array_NewValue(both);
    Array_StoreElement(both, Obj(a), nullptr, 0);
    Array_StoreElement(both, Obj(b), nullptr, 1);
    Keep(both);
    Set(keyframe, "channels", both);
    EXPECT_EQ(Get(keyframe, "channels", 5).pObject, a);
    EXPECT_EQ(Get(keyframe, "channels", 1).pObject, b);
    // An element write gives the data that channel.
    Set(keyframe, "channels", Obj(b), 3);
    EXPECT_EQ(Show(Get(b, "channel")), "3");
    EXPECT_TRUE(Errors().empty());
}

} // namespace

// The script properties of curves, channels and points as a script reads and writes them: the
// values, the refused writes with their messages, and the samples built again after a change.
#include "Files/Code/Array.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Variable/Variable.h"
#include "support/BuiltinFixture.h"
#include "support/PropertyAccess.h"

namespace {

// Drives curves, channels and points through the property access that scripts use, then checks
// both the stored fields and what a channel evaluates to. A curve holds channels and a channel
// holds points, and each list can be written whole or one entry at a time. Evaluation builds a
// channel's samples, so the tests change data after evaluating to prove that old samples are not
// reused. Refused writes are checked by their message and by the data staying as it was.
class CurvePropertyTest : public PropertyFixture {
protected:
    void TearDown() override {
        AnimCurveList_Clear();
        BuiltinFixture::TearDown();
    }
    // Sets the values through the properties rather than the fields, so every point built here
    // also exercises those setters.
    CCurvePoint* Point(float x, float y) {
        auto* p = new CCurvePoint;
        Set(p, "posx", Num(x));
        Set(p, "value", Num(y));
        return p;
    }
};

TEST_F(CurvePropertyTest, AScriptBuildsACurveAndItsChannelSamplesWhatItWasGiven) {
    auto* curve = AnimCurveList_AddNew();
    auto* channel = new CAnimCurveChannel;
    EXPECT_STREQ(channel->m_pClassName, "AnimationCurveChannel");
    Set(curve, "name", Str("ease"));
    Set(channel, "name", Str("x"));
    Set(curve, "channels", Objects({channel}));
    Set(channel, "points", Objects({Point(0, 0), Point(1, 10)}));
    EXPECT_EQ(Show(Get(curve, "name")), "\"ease\"");
    EXPECT_EQ(AnimCurveList_FindByName("ease"), curve->index);
    EXPECT_EQ(Get(curve, "channels", 0).pObject, channel);
    // Nothing has written iterations yet, so this is the default of a new channel.
    EXPECT_EQ(Show(Get(channel, "iterations")), "16");
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 5);
    // A point's new value, an appended point, a new type: each is sampled at the next evaluation.
    CCurvePoint* end = static_cast<CCurvePoint*>(Get(channel, "points", 1).pObject);
    // The write goes to the point alone, not to the channel, whose samples were built by the
    // evaluation above. The channel must still notice it: halfway from 0 to 20 is 10, where stale
    // samples would give 5.
    Set(end, "value", Num(20));
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 10);
    // Index 2 equals the length of the list, so this appends instead of overwriting.
    Set(channel, "points", Obj(Point(2, 0)), 2);
    Set(channel, "points", Obj(Point(1, 30)), 1); // an overwrite, its stamp newer than the samples
    // The segment from 0 to 1 now runs between the values 0 and 30, which gives 15; the appended
    // point at 2 has no part in it.
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 15);
    Set(channel, "type", Num(kCurveSmooth));
    EXPECT_TRUE(channel->samples.empty());
    Set(channel, "iterations", Num(4));
    AnimCurveChannel_Evaluate(channel, 0.5f);
    // Three points make two segments; with 4 steps each and one closing sample that is 2 * 4 + 1 =
    // 9.
    EXPECT_EQ(channel->samples.size(), 9u);
    EXPECT_EQ(Show(Get(channel, "points")), "[object,object,object]");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(CurvePropertyTest, RefusedWritesReportAndChangeNothing) {
    auto* curve = AnimCurveList_AddNew();
    auto* channel = new CAnimCurveChannel;
    auto* point = Point(0, 1);
    Set(curve, "channels", Objects({channel}));
    Set(channel, "points", Objects({point}));
    struct Case {
        ZDObjectBase* object;
        const char* name;
        RValue value;
        int index;
        const char* message;
    };
    // With one entry in the list, indices 0 and 1 can be written and 2 would leave a gap. In the
    // whole-array cases the first entry is valid and the second is not, so a setter that stored
    // entries as it checked them would leave a changed list behind. The last three show that a
    // plain property refuses an index, even 0.
    const std::vector<Case> cases = {
        {curve, "channels", Obj(point), 0, "Parameter passed to channels property is not an animation curve channel"},
        {curve, "channels", Obj(channel), 2,
         "Array index 2 passed to channels property is invalid\nYou can only overwrite an existing entry or add a new "
         "one just following the existing entries"},
        {curve, "channels", Objects({channel, point}), ARRAY_INDEX_NONE,
         "Entry 1 in array passed to channels property is not an animation curve channel"},
        {channel, "points", Obj(channel), 0, "Parameter passed to points property is not a point"},
        {channel, "points", Objects({point, curve}), ARRAY_INDEX_NONE,
         "Entry 1 in array passed to points property is not a point"},
        {curve, "name", Str("other"), 0, "trying to index a property which is not an array"},
        {channel, "type", Num(2), 3, "trying to index a property which is not an array"},
        {point, "posx", Num(5), 1, "trying to index a property which is not an array"},
    };
    for (const Case& c : cases) {
        Set(c.object, c.name, c.value, c.index);
        // Errors hands over only what was reported since the last call, so each case must yield
        // exactly one.
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u) << c.message;
        EXPECT_NE(errors[0].find(c.message), std::string::npos) << errors[0];
    }
    EXPECT_EQ(curve->channels, (std::vector<CAnimCurveChannel*>{channel}));
    EXPECT_EQ(channel->points, (std::vector<CCurvePoint*>{point}));
    // The type was never written successfully, so it is still the default, linear.
    EXPECT_EQ(channel->type, kCurveLinear);
    EXPECT_EQ(point->posx, 0);
    EXPECT_FALSE(curve->name.has_value());
    // A read past the list, and a whole write of something that is no array (ignored quietly).
    EXPECT_EQ(Show(Get(curve, "channels", 1)), "undefined");
    ASSERT_EQ(Errors().size(), 1u);
    Set(curve, "channels", Num(3));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(curve->channels.size(), 1u);
}

} // namespace

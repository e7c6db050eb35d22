// Animation curves: the value of a channel by its type, the samples it builds, when it builds them
// again, the change stamps they rely on, and the curve table with its look-ups.
#include "Files/Code/RValue.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Win32/QuillfenM.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct P {
    float x, y, inDx = 0, inDy = 0, outDx = 0, outDy = 0;
};

CAnimCurveChannel* MakeChannel(int type, const std::vector<P>& points, int iterations = 16) {
    Runner_MarkMainThread(); // curves are collected objects
    auto* c = new CAnimCurveChannel;
    c->type = type;
    c->iterations = iterations;
    std::vector<CCurvePoint*> made;
    for (const P& p : points) {
        auto* cp = new CCurvePoint;
        cp->posx = p.x;
        cp->value = p.y;
        cp->inDx = p.inDx, cp->inDy = p.inDy, cp->outDx = p.outDx, cp->outDy = p.outDy;
        made.push_back(cp);
    }
    AnimCurveChannel_SetPoints(c, made);
    return c;
}

TEST(AnimCurveChannel, EvaluatesOverItsSamplesWithClampedPositions) {
    struct Case {
        const char* what;
        int type;
        std::vector<P> points;
        float position, expected;
    } cases[] = {
        {"linear inside", kCurveLinear, {{0, 0}, {1, 10}}, 0.25f, 2.5f},
        {"linear before 0 clamps", kCurveLinear, {{0, 0}, {1, 10}}, -3, 0},
        {"linear past 1 clamps", kCurveLinear, {{0, 0}, {1, 10}}, 7, 10},
        {"NaN reads the start", kCurveLinear, {{0, 4}, {1, 10}}, NAN, 4},
        {"equal x: no division", kCurveLinear, {{0, 1}, {0.5f, 2}, {0.5f, 3}}, 0.7f, 2},
        {"past the last sample extrapolates", kCurveLinear, {{0, 0}, {0.5f, 5}}, 1, 10},
        {"unknown type samples as linear", 7, {{0, 0}, {1, 10}}, 0.5f, 5},
        {"no points", kCurveLinear, {}, 0.5f, 0},
        {"one point", kCurveLinear, {{0.3f, 8}}, 0.9f, 8},
        {"smooth with one point", kCurveSmooth, {{0.3f, 8}}, 0.9f, 0},
        {"bezier with one point", kCurveBezier, {{0.3f, 8}}, 0.9f, 0},
        {"smooth ends on its points", kCurveSmooth, {{0, 2}, {0.5f, 9}, {1, 4}}, 1, 4},
        {"bezier ends on its points", kCurveBezier, {{0, 2, 0, 0, 0.2f, 5}, {1, 4, -0.2f, 5}}, 0, 2},
    };
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = MakeChannel(c.type, c.points);
        EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, c.position), c.expected) << c.what;
    }
    EXPECT_EQ(AnimCurveChannel_Evaluate(nullptr, 0.5f), 0);
}

TEST(AnimCurveChannel, SplinesGiveTheirSampleCountsAndFollowAStraightLine) {
    // Through points of the line y = 10x both splines stay on it; the smooth one keeps x rising
    // inside each segment so that the lookup's bisection holds (the Bezier one follows its
    // parameter, and its x may stand still in single precision).
    struct Case {
        int type, iterations;
        std::vector<P> points;
        std::size_t samples;
    } cases[] = {
        {kCurveSmooth, 4, {{0, 0}, {1, 10}}, 5},
        {kCurveSmooth, 3, {{0, 0}, {0.25f, 2.5f}, {1, 10}}, 7},
        {kCurveSmooth, 0, {{0, 0}, {1, 10}}, 1},
        {kCurveBezier, 4, {{0, 0}, {1, 10}}, 9},
        {kCurveBezier, 2, {{0, 0}, {0.5f, 5}, {1, 10}}, 9},
        // A huge iteration count is cut to about a million samples a channel.
        {kCurveSmooth, 0x7FFFFFFF, {{0, 0}, {1, 10}}, (1 << 20) + 1},
        {kCurveBezier, 0x7FFFFFFF, {{0, 0}, {0.5f, 5}, {1, 10}}, (1 << 20) + 1},
        // A negative count (a script or a data file may hold one) adds nothing to a segment.
        {kCurveSmooth, -0x7FFFFFF8, {{0, 0}, {1, 10}}, 1},
        {kCurveBezier, -0x7FFFFFF8, {{0, 0}, {0.5f, 5}, {1, 10}}, 1},
        {kCurveBezier, -1, {{0, 0}, {1, 10}}, 1},
    };
    for (const Case& c : cases) {
        CAnimCurveChannel* channel = MakeChannel(c.type, c.points, c.iterations);
        AnimCurveChannel_BuildSamples(channel);
        const std::vector<CurveSample>& s = channel->samples;
        ASSERT_EQ(s.size(), c.samples) << c.type << "/" << c.iterations;
        EXPECT_EQ(s.front().x, c.samples > 1 ? 0 : 1); // no iterations: only the last point
        EXPECT_EQ(s.back().x, 1);
        EXPECT_EQ(s.back().y, 10);
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_NEAR(s[i].y, 10 * s[i].x, 1e-4) << c.type << " sample " << i;
            if (i && c.type == kCurveSmooth) {
                EXPECT_LE(s[i - 1].x, s[i].x) << c.type << " sample " << i;
            }
        }
    }
}

TEST(AnimCurveChannel, HandlesBendTheBezierAndLargeValuesStillPassThroughTheSmoothCurvesPoints) {
    CAnimCurveChannel* bent = MakeChannel(kCurveBezier, {{0, 0, 0, 0, 0, 10}, {1, 0}}, 1);
    AnimCurveChannel_BuildSamples(bent);
    ASSERT_EQ(bent->samples.size(), 3u);
    // t = 0.5 with C1 = (0, 10), C2 = (1, 0): x = 0.375 + 0.125, y = 3 * 0.125 * 10.
    EXPECT_FLOAT_EQ(bent->samples[1].x, 0.5f);
    EXPECT_FLOAT_EQ(bent->samples[1].y, 3.75f);
    // Values far from 0..1 are normalised for the knots and scaled back for the samples.
    CAnimCurveChannel* smooth = MakeChannel(kCurveSmooth, {{0, 100}, {0.5f, 300}, {1, 200}}, 4);
    AnimCurveChannel_BuildSamples(smooth);
    ASSERT_EQ(smooth->samples.size(), 9u);
    EXPECT_FLOAT_EQ(smooth->samples[0].y, 100);
    EXPECT_FLOAT_EQ(smooth->samples[4].x, 0.5f);
    EXPECT_FLOAT_EQ(smooth->samples[4].y, 300);
}

TEST(AnimCurveChannel, ChangedPointsAreSampledAgainAndUnchangedOnesAreNot) {
    CAnimCurveChannel* channel = MakeChannel(kCurveLinear, {{0, 0}, {1, 10}});
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 5);
    CCurvePoint* end = channel->points[1];
    // A write without a new stamp is not seen: the samples are a cache of the stamped state.
    end->value = 30;
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 5);
    end->MarkChanged(); // in the generation of the last build: still newer than the samples
    EXPECT_FLOAT_EQ(AnimCurveChannel_Evaluate(channel, 0.5f), 15);
    // A new type empties the samples through SetPoints' stamp as any change of the list does.
    channel->type = kCurveBezier;
    AnimCurveChannel_SetPoints(channel, channel->points);
    EXPECT_TRUE(channel->samples.empty());
    AnimCurveChannel_Evaluate(channel, 0.5f);
    EXPECT_EQ(channel->samples.size(), 33u);
}

TEST(SequenceChangeStamps, ObjectsAnswerWhetherTheyOrTheirContentsChangedAfterAStamp) {
    Runner_MarkMainThread();
    auto* point = new CCurvePoint;
    auto* next = new CCurvePoint;
    EXPECT_EQ(next->changeStamp, point->changeStamp + 1); // consecutive objects, consecutive stamps
    const std::int32_t stamp = point->changeStamp;
    EXPECT_FALSE(point->ChangedSince(stamp));
    EXPECT_TRUE(point->ChangedSince(stamp - 1));
    point->MarkChanged();
    EXPECT_TRUE(point->ChangedSince(stamp));
    // A curve learns of a changed point through its channel, and takes the point's stamp.
    CAnimCurveChannel* channel = MakeChannel(kCurveLinear, {{0, 0}, {1, 1}});
    auto* curve = new CAnimCurve;
    AnimCurve_SetChannels(curve, {channel});
    const std::int32_t curveStamp = curve->changeStamp;
    EXPECT_FALSE(curve->ChangedSince(curveStamp));
    channel->points[0]->MarkChanged();
    EXPECT_TRUE(curve->ChangedSince(curveStamp));
    EXPECT_EQ(curve->changeStamp, channel->points[0]->changeStamp);
    EXPECT_FALSE(channel->samples.empty()); // the channel sampled its points again on the way
}

class AnimCurveListTest : public ::testing::Test {
protected:
    void SetUp() override { Runner_MarkMainThread(); }
    void TearDown() override { AnimCurveList_Clear(); }
    static CAnimCurve* Named(const char* name) {
        CAnimCurve* c = AnimCurveList_AddNew();
        if (name) c->name = name;
        return c;
    }
};

TEST_F(AnimCurveListTest, CurvesTakeTheLowestFreeSlotAndAreFoundByExactName) {
    CAnimCurve* a = Named("ease");
    CAnimCurve* b = Named(nullptr);
    CAnimCurve* c = Named("Ease");
    CAnimCurve* d = Named("ease");
    EXPECT_EQ(AnimCurveList_Capacity(), 4); // 1, 2, 4
    EXPECT_EQ((std::vector<int>{a->index, b->index, c->index, d->index}), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(AnimCurveList_FindByName("ease"), 0);
    EXPECT_EQ(AnimCurveList_FindByName("Ease"), 2);
    EXPECT_EQ(AnimCurveList_FindByName("EASE"), -1);
    EXPECT_EQ(AnimCurveList_FindByName(nullptr), -1);
    EXPECT_EQ(AnimCurveList_GetName(1), nullptr);
    EXPECT_STREQ(AnimCurveList_GetName(2), "Ease");
    EXPECT_EQ(AnimCurveList_GetName(4), nullptr);
    AnimCurveList_Remove(b);
    EXPECT_FALSE(AnimCurveList_Exists(1));
    EXPECT_FALSE(AnimCurveList_Contains(b));
    EXPECT_EQ(AnimCurveList_Count(), 3);
    std::vector<int> ids;
    AnimCurveList_CollectIndices(ids);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 3}));
    AnimCurveList_Remove(b); // not there: the count stays
    EXPECT_EQ(AnimCurveList_Count(), 3);
    EXPECT_EQ(Named("again")->index, 1);
    EXPECT_EQ(Named("more")->index, 4);
    EXPECT_EQ(AnimCurveList_Capacity(), 8);
}

TEST_F(AnimCurveListTest, ScriptValuesNameCurvesByObjectOrIndex) {
    CAnimCurve* curve = Named("bounce");
    auto* channel = new CAnimCurveChannel;
    struct Case {
        const char* what;
        RValue value;
        CAnimCurve* expected;
    } cases[] = {
        {"the curve object", {}, curve}, {"another kind of object", {}, nullptr},  {"its index", {}, curve},
        {"its reference", {}, curve},    {"an index past the table", {}, nullptr}, {"a negative index", {}, nullptr},
    };
    cases[0].value.InitObject(curve);
    cases[1].value.InitObject(channel);
    cases[2].value.InitNumber(0);
    cases[3].value.InitRef(REFTYPE_ANIMCURVE, 0);
    cases[4].value.InitNumber(5);
    cases[5].value.InitNumber(-1);
    for (Case& c : cases) EXPECT_EQ(AnimCurve_FromValue(&c.value), c.expected) << c.what;
    EXPECT_EQ(AnimCurve_FromValue(nullptr), nullptr);
}

} // namespace

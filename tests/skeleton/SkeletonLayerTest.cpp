// The skeleton layer on its own: reading (and refusing) skeleton and atlas texts, world
// transforms of poses, animations played in steps, mixing, events, skins and bounds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Sprite/Skeleton_Runtime.h"
#include "support/SkeletonFiles.h"
#include "support/SkeletonPoses.h"

namespace {

// Exercises the skeleton layer without a sprite or an instance. Load reads the fixture's atlas and
// JSON into one heap object, so the atlas keeps its address while the data read against it is in
// use. From that data a test builds a pose, and where it plays animations also a state data with
// the mix times and an animation state on top. Update moves the time, Apply writes the animated
// values into the pose and fires events, and UpdateWorldTransform turns the bones' local values
// into world ones, so world positions, vertices and bounds are right only after these steps in
// this order. The refusal tests edit the fixture's text and look for part of the error message.
struct Loaded {
    SkeletonAtlas atlas;
    std::unique_ptr<SkeletonData> data;
};

// Reads the atlas first because the JSON's attachments look up their regions in it. EXPECT is used
// since gtest's ASSERT macros return without a value and cannot stand in a function that returns
// one. The reader hands over ownership of the data, which the unique_ptr takes.
std::unique_ptr<Loaded> Load(const char* json = test_support::kSkeletonJson) {
    auto l = std::make_unique<Loaded>();
    std::string error;
    EXPECT_TRUE(
        Skeleton_ReadAtlas(test_support::kSkeletonAtlas, std::strlen(test_support::kSkeletonAtlas), l->atlas, error))
        << error;
    l->data.reset(Skeleton_ReadJson(json, std::strlen(json), &l->atlas, error));
    EXPECT_TRUE(l->data) << error;
    return l;
}

// Changes the first occurrence only, so the text to find must be long enough to pick out the right
// place. The ASSERT catches a fixture that no longer holds that text, which would otherwise leave
// the JSON unedited. It ends this helper, not the calling test.
void Replace(std::string& text, const char* from, const char* to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, std::strlen(from), to);
}

using test_support::YDown;

// ---- World transforms after n steps of an animation.

struct StepCase {
    const char* name;
    const char* animation;
    bool loop, yDown;
    int steps; // of 0.25 s
    float lowerX, lowerY, lowerScaleX;
    // gtest finds this by argument lookup and prints the case's name in failures instead of the
    // raw bytes of the struct.
    friend void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }
};

class SkeletonSteps : public testing::TestWithParam<StepCase> {};

TEST_P(SkeletonSteps, LowerBoneLandsWhereTheChainPutsIt) {
    const StepCase& c = GetParam();
    YDown yDown(c.yDown);
    auto l = Load();
    SkeletonPose pose(l->data.get());
    SkeletonStateData stateData(l->data.get());
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &l->data->animations[l->data->FindAnimation(c.animation)], c.loop);
    // Time is added in steps without applying in between, so a single Apply must land on the right
    // pose from the summed time alone. With no steps it poses at time 0.
    for (int i = 0; i < c.steps; ++i) state.Update(0.25f);
    state.Apply(pose);
    // Apply leaves the world values alone as far as this test relies on it: the position read
    // below is computed here from root, upper and lower in turn.
    pose.UpdateWorldTransform();
    const SkeletonBone& lower = pose.bones[2];
    EXPECT_NEAR(lower.worldX, c.lowerX, 1e-3);
    EXPECT_NEAR(lower.worldY, c.lowerY, 1e-3);
    EXPECT_NEAR(lower.WorldScaleX(), c.lowerScaleX, 1e-4);
}

const float kS45 = 5 * std::sqrt(0.5f), kC22 = 5 * std::cos(0.39269908f), kS22 = 5 * std::sin(0.39269908f);

// Four steps are exactly the length of swing, so the looping case is back at its first key while
// the unlooped one stays at 90 degrees, with lower at 10, 5. Five steps are 0.25 s into the second
// pass. Stepped keys do not blend: the scale is still 1 at 0.75 s and jumps to 2 at 1 s. Lift
// raises root by 10 and turns upper to -90, so lower ends at y 10 - 5 = 5. With y down the same
// pose has its y negated.
INSTANTIATE_TEST_SUITE_P(Cases, SkeletonSteps,
                         testing::Values(StepCase{"setup", "swing", true, false, 0, 15, 0, 1},
                                         StepCase{"halfway", "swing", true, false, 2, 10 + kS45, kS45, 1},
                                         StepCase{"halfway_y_down", "swing", true, true, 2, 10 + kS45, -kS45, 1},
                                         StepCase{"loop_wraps_at_end", "swing", true, false, 4, 15, 0, 1},
                                         StepCase{"loop_second_pass", "swing", true, false, 5, 10 + kC22, kS22, 1},
                                         StepCase{"once_holds_last_key", "swing", false, false, 6, 10, 5, 1},
                                         StepCase{"stepped_keeps_first_key", "grow", false, false, 3, 15, 0, 1},
                                         StepCase{"stepped_reaches_second_key", "grow", false, false, 4, 15, 0, 2},
                                         StepCase{"translate_and_turn", "lift", true, false, 1, 10, 5, 1}),
                         [](const testing::TestParamInfo<StepCase>& i) { return std::string(i.param.name); });

// ---- Mixing between two animations, and out to the setup pose.

TEST(SkeletonMix, CrossFadesKeyedPropertiesAndFadesOutToSetup) {
    auto l = Load();
    const SkeletonData& d = *l->data;
    SkeletonPose pose(&d);
    SkeletonStateData stateData(&d);
    ASSERT_TRUE(stateData.SetMix("swing", "lift", 0.5f));
    // A mix needs both animations to exist; an unknown name is answered with false.
    EXPECT_FALSE(stateData.SetMix("swing", "missing", 0.5f));
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &d.animations[d.FindAnimation("swing")], true);
    // Brings swing to 0.5 s before the change, so that the first row can show it playing on while
    // it fades out.
    state.Update(0.5f);

    struct Row {
        const char* what;
        float step, rootY, upperRotation;
        bool mixing;
    };
    // Swing turns upper 90 degrees a second; lift holds root 10 up and upper at -90. After
    // 0.25 s of a 0.5 s mix each side weighs one half.
    const Row rows[] = {
        {"mix begins", 0.25f, 5, (67.5f - 90) / 2, true},
        {"mix reaches its end", 0.3f, 10, -90, true},
        {"lift plays alone", 0, 10, -90, false},
    };
    state.SetAnimation(0, &d.animations[d.FindAnimation("lift")], true);
    for (const Row& r : rows) {
        state.Update(r.step);
        state.Apply(pose);
        EXPECT_NEAR(pose.bones[0].y, r.rootY, 1e-3) << r.what;
        EXPECT_NEAR(pose.bones[1].rotation, r.upperRotation, 1e-3) << r.what;
        EXPECT_EQ(state.GetCurrent(0)->mixingFrom != nullptr, r.mixing) << r.what;
    }
    // Fades lift out over 1 s. After 0.25 s three quarters of it remain, which gives 7.5 for
    // root's 10 and -67.5 for upper's -90.
    state.SetEmptyAnimation(0, 1);
    state.Update(0.25f);
    state.Apply(pose);
    EXPECT_NEAR(pose.bones[0].y, 7.5f, 1e-3);
    EXPECT_NEAR(pose.bones[1].rotation, -67.5f, 1e-3);
    state.Update(1);
    state.Apply(pose);
    EXPECT_NEAR(pose.bones[0].y, 0, 1e-3) << "faded back to the setup pose";
    EXPECT_NEAR(pose.bones[1].rotation, 0, 1e-3);
    // The fade ended in the step before, but the entry being faded out is let go by the following
    // Update, so a step of 0 is needed before the checks.
    state.Update(0);
    EXPECT_EQ(state.GetCurrent(0)->mixingFrom, nullptr);
    // The track is not cleared by the fade: it goes on holding the shared empty animation, which
    // is recognised by its address.
    EXPECT_EQ(state.GetCurrent(0)->animation, SkeletonAnimState::Empty());
}

TEST(SkeletonMix, HigherTrackOverridesOnlyWhatItKeys) {
    auto l = Load();
    const SkeletonData& d = *l->data;
    SkeletonPose pose(&d);
    SkeletonStateData stateData(&d);
    SkeletonAnimState state(&stateData);
    // The two animations key different things. Grow scales lower, while lift moves root and turns
    // upper, so the scale of 2 from track 0 must survive the higher track being applied after it.
    state.SetAnimation(0, &d.animations[d.FindAnimation("grow")], false);
    state.SetAnimation(1, &d.animations[d.FindAnimation("lift")], true);
    state.Update(1);
    state.Apply(pose);
    EXPECT_FLOAT_EQ(pose.bones[2].scaleX, 2);
    EXPECT_FLOAT_EQ(pose.bones[0].y, 10);
    EXPECT_FLOAT_EQ(pose.bones[1].rotation, -90);
    // Track numbers run from 0 to kSkeletonMaxTracks - 1. Outside that range no entry is made and
    // the answer is null.
    EXPECT_EQ(state.SetAnimation(kSkeletonMaxTracks, &d.animations[0], true), nullptr);
    EXPECT_EQ(state.SetAnimation(-1, &d.animations[0], true), nullptr);
}

// ---- Event times.

struct Fired {
    std::string name;
    // The track's time when the event was delivered, not the time of its key: land is keyed at 0.5
    // s but is recorded as 0.75 after a step that long.
    float trackTime;
    int intValue;
    float floatValue;
    std::string text;
};
// The listener is a plain function whose arguments carry no pointer back to the test, so the
// current Recording publishes its list here.
std::vector<Fired>* g_fired = nullptr;
// Copies the event's values into the current list. The ASSERT fails the test if a notification of
// another kind arrives for these animations.
void Record(SkeletonAnimState*, int kind, SkeletonTrackEntry* entry, const SkeletonEvent* e) {
    ASSERT_EQ(kind, kSkeletonEventFired);
    g_fired->push_back({e->data->name, entry->trackTime, e->intValue, e->floatValue, e->stringValue});
}

// Swing playing on track 0, its events recorded.
struct Recording {
    // The list and the listener are in place before the animation starts, so nothing can fire
    // unrecorded. A second Recording alive at the same time would take over the shared pointer, so
    // a test makes just one.
    explicit Recording(bool loop) {
        g_fired = &fired;
        state.listener = Record;
        state.SetAnimation(0, &l->data->animations[l->data->FindAnimation("swing")], loop);
    }
    ~Recording() { g_fired = nullptr; }
    // The order of these members matters. Pose and state data are initialised from the loaded
    // data, the state from the state data, and they are destroyed in reverse, so the data outlives
    // its users.
    std::unique_ptr<Loaded> l = Load();
    SkeletonPose pose{l->data.get()};
    SkeletonStateData stateData{l->data.get()};
    SkeletonAnimState state{&stateData};
    std::vector<Fired> fired;
};

struct EventCase {
    const char* name;
    bool loop;
    std::vector<float> steps;
    std::vector<std::string> expected; // "name@trackTime"
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

class SkeletonEvents : public testing::TestWithParam<EventCase> {};

TEST_P(SkeletonEvents, FireOnceWhenTheirTimeIsPassed) {
    const EventCase& c = GetParam();
    Recording r(c.loop);
    // Applying at time 0 before any step is what fires the event keyed at 0, hence the "step@0"
    // that opens each expected list.
    r.state.Apply(r.pose);
    for (float step : c.steps) {
        r.state.Update(step);
        r.state.Apply(r.pose);
    }
    std::vector<std::string> got;
    for (const Fired& f : r.fired) {
        char at[32];
        // %g drops trailing zeros, so 0.5 prints as "0.5" and 1 as "1". The steps are multiples of
        // a quarter, which a float adds up exactly, so the texts can be compared as they are.
        std::snprintf(at, sizeof at, "@%g", f.trackTime);
        got.push_back(f.name + at);
    }
    EXPECT_EQ(got, c.expected);
}

// A repeated Apply at the same time fires nothing new, and going back from 0.75 to 0.25 s is
// silent but lets land fire again on the way forward. The long jump passes ten complete loops,
// which would be ten of each event; instead land of the first pass and both events of three more
// loops are delivered, seven in total, all carrying the track time of 10.25.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonEvents,
    testing::Values(EventCase{"loop_in_quarters",
                              true,
                              {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
                              {"step@0", "land@0.5", "step@1", "land@1.5"}},
                    EventCase{"once_fires_each_once", false, {0.75f, 1, 1}, {"step@0", "land@0.75"}},
                    EventCase{"same_time_twice", true, {0.5f, 0, 0}, {"step@0", "land@0.5"}},
                    EventCase{"rewind_fires_nothing", true, {0.75f, -0.5f, 0.5f}, {"step@0", "land@0.75", "land@0.75"}},
                    EventCase{"long_jump_is_capped",
                              true,
                              {10.25f},
                              {"step@0", "land@10.25", "step@10.25", "land@10.25", "step@10.25", "land@10.25",
                               "step@10.25", "land@10.25"}}),
    [](const testing::TestParamInfo<EventCase>& i) { return std::string(i.param.name); });

TEST(SkeletonEvents, CarryTheirDataOrTheKeysValues) {
    Recording r(false);
    // Nothing was applied at time 0, so this one step covers both keys, at 0 and at 0.5 s, and
    // they arrive in time order.
    r.state.Update(0.6f);
    r.state.Apply(r.pose);
    const std::vector<Fired>& fired = r.fired;
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].intValue, 3);
    EXPECT_FLOAT_EQ(fired[0].floatValue, 0.5f);
    EXPECT_EQ(fired[0].text, "left");
    EXPECT_EQ(fired[1].intValue, 7) << "a key's own value replaces the event's";
    // Land's event has no text of its own and neither does its key, so an empty string arrives and
    // not a leftover from the event before.
    EXPECT_EQ(fired[1].text, "");
}

// ---- Skins, attachments, world vertices and bounds.

TEST(SkeletonAttachments, RegionsSkinsAndTimelinesChooseWhatSlotsShow) {
    auto l = Load();
    const SkeletonData& d = *l->data;
    SkeletonPose pose(&d);
    // The corners below are computed from the bones' world values, so those have to be there
    // first.
    pose.UpdateWorldTransform();
    const SkeletonSlot& arm = pose.slots[d.FindSlot("arm")];
    ASSERT_TRUE(arm.attachment);
    float v[8];
    pose.RegionWorldVertices(arm, *arm.attachment, v);
    // Corner pairs starting at the lower left and going by way of the upper left, with y up. The
    // region is 8 by 4, centred 4 out from upper's origin at x 10, which gives 10..18 by -2..2.
    const float corners[8] = {10, -2, 10, 2, 18, 2, 18, -2};
    // In the same corner order as the positions. V grows downwards on the page, so the lower left
    // corner has v 0.25 and the upper left has v 0.
    const float uvs[8] = {0, 0.25f, 0, 0, 0.5f, 0, 0.5f, 0.25f};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(v[i], corners[i], 1e-4) << i;
        EXPECT_FLOAT_EQ(arm.attachment->uvs[i], uvs[i]) << i;
    }
    const int hand = d.FindSlot("hand");
    EXPECT_EQ(pose.slots[hand].data->blend, kSkeletonBlendAdditive);
    EXPECT_FLOAT_EQ(pose.slots[hand].colour.g, 128.0f / 255);
    // The skin is used when an attachment is looked up by name, so the slots are set up again
    // after the change. The skin replaces what hand shows, and arm, which it does not define,
    // falls back to the default skin.
    pose.skin = &d.skins[d.FindSkin("gloved")];
    pose.SetSlotsToSetupPose();
    EXPECT_EQ(pose.slots[hand].attachment->region->name, "lower-alt") << "the skin's own attachment";
    EXPECT_EQ(pose.slots[d.FindSlot("arm")].attachment->name, "upper") << "the default skin fills the gaps";

    SkeletonStateData stateData(&d);
    SkeletonAnimState state(&stateData);
    // Back to the default skin, so that the result below comes from lift's attachment timeline and
    // not from the gloved skin, whose hand shows the same region.
    pose.skin = d.DefaultSkin();
    pose.SetSlotsToSetupPose();
    state.SetAnimation(0, &d.animations[d.FindAnimation("lift")], true);
    state.Update(1);
    state.Apply(pose);
    EXPECT_EQ(pose.slots[hand].attachment->name, "lower-alt");
    EXPECT_NEAR(pose.slots[hand].colour.a, 0.5f, 1e-4);
}

TEST(SkeletonAttachments, MissingOnesShowNothing) {
    std::string json = test_support::kSkeletonJson;
    // Two names that no skin has: one is the arm's setup attachment, the other is in a key of
    // lift's attachment timeline. Neither stops the load.
    Replace(json, "\"attachment\": \"upper\"", "\"attachment\": \"ghost\"");
    Replace(json, "\"name\": \"lower-alt\"}]", "\"name\": \"nowhere\"}]");
    auto l = Load(json.c_str());
    const SkeletonData& d = *l->data;
    SkeletonPose pose(&d);
    EXPECT_EQ(pose.slots[d.FindSlot("arm")].attachment, nullptr);
    SkeletonStateData stateData(&d);
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &d.animations[d.FindAnimation("lift")], true);
    state.Update(1);
    state.Apply(pose);
    // The key with the unknown name empties the slot; the attachment shown before it does not
    // stay.
    EXPECT_EQ(pose.slots[d.FindSlot("hand")].attachment, nullptr);
}

TEST(SkeletonBoundsTest, PolygonsFollowTheBonesAndAnswerPointsAndSegments) {
    auto l = Load();
    SkeletonPose pose(l->data.get());
    pose.UpdateWorldTransform();
    SkeletonBounds bounds;
    // The bounds keep polygons worked out from the pose at this moment, so they need the world
    // transform first and another Update after the pose changes, as at the end of this test.
    bounds.Update(pose);
    ASSERT_EQ(bounds.polygons.size(), 1u);
    EXPECT_FLOAT_EQ(bounds.minX, 15);
    EXPECT_FLOAT_EQ(bounds.maxX, 23);
    EXPECT_FLOAT_EQ(bounds.minY, -2);
    EXPECT_FLOAT_EQ(bounds.maxY, 2);
    struct Probe {
        float x1, y1, x2, y2;
        bool point, segment;
    };
    // Each row is asked twice: its first point against the polygon's inside, and the whole segment
    // against the edges. A segment of no length inside the box crosses no edge and so misses, and
    // so does 16,1 to 17,1, while 10,0 to 16,0 crosses the left edge at x 15.
    const Probe probes[] = {
        {16, 0, 16, 0, true, false}, {14, 0, 14, 0, false, false},  {10, 5, 20, 5, false, false},
        {10, 0, 16, 0, false, true}, {23, -3, 23, -2, false, true}, // touching a corner counts
        {16, 1, 17, 1, true, false},                                // inside without crossing an edge
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(bounds.ContainsPoint(p.x1, p.y1) != nullptr, p.point) << p.x1 << "," << p.y1;
        EXPECT_EQ(bounds.IntersectsSegment(p.x1, p.y1, p.x2, p.y2) != nullptr, p.segment) << p.x1 << "," << p.y1;
    }
    pose.bones[0].rotation = 90;
    pose.UpdateWorldTransform();
    bounds.Update(pose);
    // The box that ran from x 15 to 23 now runs from y 15 to 23.
    EXPECT_NEAR(bounds.minY, 15, 1e-4) << "turned with the root";
}

TEST(SkeletonBonesTest, WorldToLocalUndoesTheParentsTransform) {
    auto l = Load();
    SkeletonPose pose(l->data.get());
    // With a scale of 2 and a turn of 30 degrees, lower's origin lies at about 28.66, 5 in the
    // world. Mapping it back through upper must undo both and give the plain offset of 5, 0.
    pose.scaleX = pose.scaleY = 2;
    pose.bones[1].rotation = 30;
    pose.UpdateWorldTransform();
    float lx = 0, ly = 0;
    pose.bones[1].WorldToLocal(pose.bones[2].worldX, pose.bones[2].worldY, lx, ly);
    EXPECT_NEAR(lx, 5, 1e-4);
    EXPECT_NEAR(ly, 0, 1e-4);
    EXPECT_NEAR(pose.bones[2].WorldRotationX(), 30, 1e-3);
    // With both scales at 0 the bone's matrix has no inverse, so the conversion must give a fixed
    // answer instead of dividing by zero.
    pose.bones[1].scaleX = 0;
    pose.bones[1].scaleY = 0;
    pose.UpdateWorldTransform();
    pose.bones[1].WorldToLocal(3, 4, lx, ly);
    EXPECT_EQ(lx, 0) << "a collapsed bone maps everything to its origin";
}

// ---- Refusals.

struct BadCase {
    const char* name;
    const char* from; // replaced in the fixture's text
    const char* to;
    // A part of the message is enough, so the wording around it can change without breaking the
    // case.
    const char* message;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class SkeletonRefusals : public testing::TestWithParam<BadCase> {};

TEST_P(SkeletonRefusals, NameTheFault) {
    const BadCase& c = GetParam();
    std::string json = test_support::kSkeletonJson;
    // An empty text to find means that the replacement is the whole JSON. The other cases edit one
    // spot of the valid fixture, so that fault alone can cause the refusal.
    if (*c.from) {
        Replace(json, c.from, c.to);
    } else {
        json = c.to;
    }
    std::string error;
    // No atlas is given, so the reader must get through the rest of the fixture without one for
    // the faults to be found. The unique_ptr frees the data should a case be accepted by mistake.
    std::unique_ptr<SkeletonData> data(Skeleton_ReadJson(json.data(), json.size(), nullptr, error));
    EXPECT_FALSE(data);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// Some values need care when edited. 1e999 is a valid JSON number but too large for a double. The
// weighted list reads as a bone count, then bone, x, y and weight for each, so its first vertex
// names bone 9. The mesh has four uv pairs, so 3 is the last vertex a triangle may name, and the
// case uses 4. The curve gets two numbers where four are needed.
INSTANTIATE_TEST_SUITE_P(
    Cases, SkeletonRefusals,
    testing::Values(
        BadCase{"not_json", "", "{\"bones\": [", "ends too early"},
        BadCase{"not_an_object", "", "[1, 2]", "not a JSON object"}, BadCase{"no_bones", "", "{}", "no \"bones\""},
        BadCase{"parent_later", "{\"name\": \"upper\", \"parent\": \"root\"",
                "{\"name\": \"upper\", \"parent\": \"lower\"", "parent \"lower\" is not an earlier bone"},
        BadCase{"own_parent", "{\"name\": \"upper\", \"parent\": \"root\"",
                "{\"name\": \"upper\", \"parent\": \"upper\"", "not an earlier bone"},
        BadCase{"two_roots", "\"parent\": \"upper\", \"x\": 5", "\"x\": 5", "only the first bone is the root"},
        BadCase{"nan_number", "\"x\": 10,", "\"x\": NaN,", "not a finite number"},
        BadCase{"infinite_number", "\"x\": 10,", "\"x\": 1e999,", "not a finite number"},
        BadCase{"nan_time", "{\"time\": 1, \"angle\": 90}", "{\"time\": NaN, \"angle\": 90}", "not a finite number"},
        BadCase{"text_for_number", "\"length\": 5}", "\"length\": \"5\"}", "\"length\" is not a number"},
        BadCase{"slot_bone_missing", "\"bone\": \"upper\"", "\"bone\": \"elbow\"", "bone \"elbow\" not found"},
        BadCase{"bad_blend", "\"additive\"", "\"glow\"", "unknown blend \"glow\""},
        BadCase{"bad_colour", "\"ff8000ff\"", "\"orange\"", "not RRGGBBAA"},
        BadCase{"key_before_zero", "{\"time\": 1, \"angle\": 90}", "{\"time\": -1, \"angle\": 90}", "before time 0"},
        BadCase{"keys_out_of_order", "{\"time\": 0, \"x\": 1, \"y\": 1,", "{\"time\": 2, \"x\": 1, \"y\": 1,",
                "keys out of time order"},
        BadCase{"event_missing", "\"name\": \"land\"", "\"name\": \"jump\"", "event \"jump\" not found"},
        BadCase{"animation_bone_missing", "\"bones\": {\"upper\": {\"rotate\"", "\"bones\": {\"elbow\": {\"rotate\"",
                "bone \"elbow\" not found"},
        BadCase{"skin_slot_missing", "\"arm\": {\"upper\"", "\"leg\": {\"upper\"", "slot \"leg\" not found"},
        BadCase{"polygon_too_small", "\"vertexCount\": 4", "\"vertexCount\": 2", "three vertices"},
        BadCase{"vertices_short", "[0, -2, 8, -2, 8, 2, 0, 2]", "[0, -2, 8, -2, 8, 2, 0]",
                "fewer vertices than its uvs or vertex count"},
        BadCase{"weighted_bone_missing", "[0, -2, 8, -2, 8, 2, 0, 2]",
                "[1, 9, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 2, 2, 1, 1, 0, 3, 3, 1]", "names a bone that does not exist"},
        BadCase{"mesh_triangle_missing", "{\"type\": \"boundingbox\", \"vertexCount\": 4,",
                "{\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 1, 1, 0, 1], \"triangles\": [0, 1, 4],",
                "names a vertex that does not exist"},
        BadCase{"curve_short", "\"curve\": \"stepped\"", "\"curve\": [0.5, 0]", "four numbers"},
        BadCase{"slot_named_twice", "{\"name\": \"hit\"", "{\"name\": \"arm\"", "slot \"arm\" is named twice"}),
    [](const testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

TEST(SkeletonMeshes, WeightedVerticesBlendTheirBones) {
    std::string json = test_support::kSkeletonJson;
    const char* box = "{\"type\": \"boundingbox\", \"vertexCount\": 4, \"vertices\": [0, -2, 8, -2, 8, 2, 0, 2]}";
    // One vertex half on upper, half on lower, at each bone's origin; two vertices on root.
    const char* mesh = "{\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 1, 1], \"triangles\": [0, 1, 2], "
                       "\"vertices\": [2, 1, 0, 0, 0.5, 2, 0, 0, 0.5, 1, 0, 1, 2, 1, 1, 0, 0, 3, 1]}";
    // The mesh takes the place of the hit box, so it hangs on the same slot and bone. Its vertices
    // still follow the bones named in their weights.
    Replace(json, box, mesh);
    auto l = Load(json.c_str());
    SkeletonPose pose(l->data.get());
    pose.UpdateWorldTransform();
    const SkeletonSlot& hit = pose.slots[l->data->FindSlot("hit")];
    ASSERT_TRUE(hit.attachment);
    ASSERT_TRUE(hit.attachment->weighted);
    float v[6];
    pose.VertexWorldVertices(hit, *hit.attachment, v);
    // The first vertex is half of upper's origin at x 10 and half of lower's at x 15, which makes
    // 12.5. The other two have full weight on root, which is at 0, 0, and come out as written.
    const float want[6] = {12.5f, 0, 1, 2, 0, 3};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[i], want[i], 1e-4) << i;
}

// ---- Atlas text.

TEST(SkeletonAtlasText, ReadsPagesRegionsAndRefusesBrokenLines) {
    SkeletonAtlas atlas;
    std::string error;
    // Adds a second page after an empty line, 4 by 2 in size, with one region whose bounds are x
    // 1, y 1, width 2 and height 1.
    const std::string two =
        std::string(test_support::kSkeletonAtlas) + "\nsecond.png\nsize: 4,2\npma: true\ndot\n bounds: 1,1,2,1\n";
    ASSERT_TRUE(Skeleton_ReadAtlas(two.data(), two.size(), atlas, error)) << error;
    ASSERT_EQ(atlas.pages.size(), 2u);
    EXPECT_EQ(atlas.pages[1].name, "second.png");
    EXPECT_TRUE(atlas.pages[1].premultiplied);
    EXPECT_FALSE(atlas.pages[0].premultiplied);
    const SkeletonAtlasRegion* dot = atlas.FindRegion("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->page, 1);
    // Texture coordinates are divided by the region's own page: 1 / 4 is 0.25 across, and the
    // bottom edge at (1 + 1) / 2 is 1.
    EXPECT_FLOAT_EQ(dot->u, 0.25f);
    EXPECT_FLOAT_EQ(dot->v2, 1);
    EXPECT_FLOAT_EQ(atlas.FindRegion("lower-alt")->v, 0.5f);
    // Each text breaks one rule: a region may not come before its page has a size, a page size of
    // 0 is not positive, coordinates must be numbers, and a region's size may not be negative.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {{"page.png\nformat: RGBA8888\nregion\n", "page without size"},
               {"page.png\nsize: 0,4\n", "two positive numbers"},
               {"page.png\nsize: 4,4\nregion\n  xy: a, b\n", "not a list of numbers"},
               {"page.png\nsize: 4,4\nregion\n  size: -1, 2\n", "negative size"}};
    for (const auto& b : bad) {
        EXPECT_FALSE(Skeleton_ReadAtlas(b.text, std::strlen(b.text), atlas, error)) << b.text;
        EXPECT_NE(error.find(b.message), std::string::npos) << error;
    }
}

} // namespace

namespace {

TEST(SkeletonDrawOrder, KeysMoveSlotsAndAnEmptyKeyRestoresTheSetupOrder) {
    std::string json = test_support::kSkeletonJson;
    // Puts a new animation in front of grow. At 0.5 s it moves hit two places towards the back,
    // and its key at 1 s lists no offsets.
    Replace(json, "\"grow\": {",
            "\"order\": {\"drawOrder\": [{\"time\": 0.5, \"offsets\": [{\"slot\": \"hit\", \"offset\": -2}]}, "
            "{\"time\": 1}]},\n    \"grow\": {");
    auto l = Load(json.c_str());
    const SkeletonData& d = *l->data;
    SkeletonPose pose(&d);
    SkeletonStateData stateData(&d);
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &d.animations[d.FindAnimation("order")], false);
    const struct {
        float step;
        std::vector<int> order;
    } rows[] = {{0.25f, {0, 1, 2}}, {0.25f, {2, 0, 1}}, {0.5f, {0, 1, 2}}};
    for (const auto& r : rows) {
        state.Update(r.step);
        state.Apply(pose);
        EXPECT_EQ(pose.drawOrder, r.order);
    }
    // From place 2 an offset of -3 would lead to place -1, so the reader must refuse the text. The
    // data loaded above came from the earlier text and is not touched by this edit.
    Replace(json, "\"offset\": -2", "\"offset\": -3");
    std::string error;
    EXPECT_FALSE(Skeleton_ReadJson(json.data(), json.size(), nullptr, error));
    EXPECT_NE(error.find("draw order offset"), std::string::npos) << error;
}

} // namespace

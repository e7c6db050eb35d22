// The skeleton state of one instance: frames to animation time, track changes and mixes, slot
// colours and attachments, bounds, collisions and the slot search.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Run/Run_Main.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Class.h"
#include "support/SkeletonFiles.h"

namespace {

// Checks one skeleton instance against a small fixture sprite that is loaded from text for each
// test. SetUp fixes two globals the expected numbers rest on, the game's frame rate at 30 and the
// y-down switch, and TearDown puts the switch back and sets the rate to 0. The tests then change
// the instance through its setters or UpdatePose and read back its tracks, bones, slots or
// collision answers. Table rows run in sequence on the same instance, so in the frame tests a row
// starts from the state its predecessor left. The instance is built on the address of the sprite,
// so it has to go first.
class SkeletonInstanceTest : public testing::Test {
protected:
    void SetUp() override {
        FrameTimer_SetFPS(&g_MainFrameTimer, 30);
        // Read before anything changes it and before the ASSERT below, which leaves SetUp early on
        // a failed load. TearDown still runs then and needs the old value.
        wasYDown_ = Skeleton_YDown();
        Skeleton_SetYDown(true);
        const char* a = test_support::kSkeletonAtlas;
        const char* j = test_support::kSkeletonJson;
        ASSERT_TRUE(sprite_.LoadFromTexts(a, std::strlen(a), j, std::strlen(j), nullptr)) << sprite_.LastError();
        skeleton_ = std::make_unique<CSkeletonInstance>(&sprite_);
    }
    void TearDown() override {
        skeleton_.reset();
        Skeleton_SetYDown(wasYDown_);
        FrameTimer_SetFPS(&g_MainFrameTimer, 0);
    }
    // The raw time of track 0, which keeps growing over the loops: 31 / 30 s is one frame into the
    // second pass of a 1 s animation. It reads the entry without a null check, so track 0 must
    // have one; a new instance already plays swing there.
    float TrackTime() { return skeleton_->state->GetCurrent(0)->trackTime; }

    CSkeletonSprite sprite_;
    std::unique_ptr<CSkeletonInstance> skeleton_;
    bool wasYDown_ = false;
};

TEST_F(SkeletonInstanceTest, FramesAdvanceTheShortWayRoundTheLoop) {
    // swing lasts 1 s: 30 frames at the game's 30 frames a second.
    struct Row {
        float frame, trackTime;
        int direction;
    };
    // The rows are one continuous sequence, and both the last frame and the last direction feed
    // the next step. Going from 29 to 1 counts as +2 because the step before it went forward;
    // going from 3 to 28 counts as -5 because the step before it went back, so 33 / 30 becomes 28
    // / 30.
    const Row rows[] = {
        {0, 0, 0},           {27, 0.9f, 0}, // a long jump forward moves by the plain difference
        {29, 29 / 30.0f, 1},                // a short step forward sets the direction
        {1, 31 / 30.0f, 0},                 // 29 to 1 going forward is 2 frames on, not 28 back
        {20, 50 / 30.0f, 0},                // a jump of more than half the length: no direction
        {5, 35 / 30.0f, 0},                 // back by the difference, exactly half: no direction
        {3, 33 / 30.0f, -1},                // a short step back
        {28, 28 / 30.0f, 0},                // going back past 0 wraps to the end
    };
    for (const Row& r : rows) {
        skeleton_->UpdatePose(r.frame, 1, 1, 0, nullptr, nullptr);
        EXPECT_NEAR(TrackTime(), r.trackTime, 1e-4) << "frame " << r.frame;
        EXPECT_EQ(skeleton_->direction, r.direction) << "frame " << r.frame;
        // Swing turns bone 1 by 90 degrees over its 1 s, so the pose follows the time within the
        // loop: 31 / 30 s leaves 1 / 30 s, which is 3 degrees.
        EXPECT_NEAR(skeleton_->skeleton->bones[1].rotation, 90 * std::fmod(r.trackTime, 1.0f), 1e-2) << r.frame;
    }
    EXPECT_FALSE(skeleton_->UpdatePose(28, 1, 1, 0, nullptr, nullptr)) << "nothing changed: no work";
    // The frame is still 28, so the scale alone must be enough to make UpdatePose work again.
    EXPECT_TRUE(skeleton_->UpdatePose(28, 2, 1, 0, nullptr, nullptr)) << "a new scale poses again";
    EXPECT_FLOAT_EQ(skeleton_->skeleton->scaleX, 2);
}

TEST_F(SkeletonInstanceTest, AFrameRateOfZeroTakesTheFrameButMovesNoTrack) {
    skeleton_->UpdatePose(12, 1, 1, 0, nullptr, nullptr); // 0.4 s at the game's 30 frames a second
    CSprite still;
    still.playbackSpeed = 0;
    still.playbackSpeedType = 0;
    // From 12, frame 20 would be a short step forward and would set the direction at a normal
    // rate. At speed 0 the frame is stored and the call still reports work, but the time stays at
    // 0.4 s and the direction at 0.
    for (float f : {20.0f, 3.0f}) {
        EXPECT_TRUE(skeleton_->UpdatePose(f, 1, 1, 0, nullptr, &still));
        EXPECT_NEAR(TrackTime(), 0.4f, 1e-5) << f;
        EXPECT_EQ(skeleton_->frame, f);
        EXPECT_EQ(skeleton_->direction, 0);
    }
}

TEST_F(SkeletonInstanceTest, ZeroMixRestartsTheFrameAndAConfiguredMixKeepsIt) {
    skeleton_->UpdatePose(12, 1, 1, 0, nullptr, nullptr);
    // False here means that the new animation starts over: no mix is set from swing to lift, so
    // the frame goes back to 0 and the instance is marked dirty. Callers that keep a frame of
    // their own can tell from the result whether to restart it.
    EXPECT_FALSE(skeleton_->SetAnimation("lift", true, nullptr));
    EXPECT_EQ(skeleton_->frame, 0);
    EXPECT_TRUE(skeleton_->dirty);
    EXPECT_EQ(skeleton_->GetTrackAnimationName(0), "lift");
    skeleton_->UpdatePose(12, 1, 1, 0, nullptr, nullptr);
    // Mixes are directed, from the first name to the second, so this one covers the change back to
    // swing and not the change to lift above.
    skeleton_->SetMix("lift", "swing", 0.2f);
    EXPECT_TRUE(skeleton_->SetAnimation("swing", true, nullptr));
    EXPECT_EQ(skeleton_->frame, 12);
    // An unknown name also answers false, but the playing animation stays.
    EXPECT_FALSE(skeleton_->SetAnimation("missing", true, nullptr));
    EXPECT_EQ(skeleton_->GetTrackAnimationName(0), "swing");
    EXPECT_FALSE(skeleton_->SetTrackAnimation("grow", 1, false, nullptr)) << "other tracks answer false";
    EXPECT_EQ(skeleton_->GetTrackAnimationName(1), "grow");
    // With a mix time the track fades out through an empty animation and so still has an entry,
    // named "<empty>". Without one the entry goes at once and the name is an empty string.
    skeleton_->ClearTrack(1, true, 0.5f);
    EXPECT_EQ(skeleton_->GetTrackAnimationName(1), "<empty>");
    skeleton_->ClearTrack(1, false, 0);
    EXPECT_EQ(skeleton_->GetTrackAnimationName(1), "");
}

TEST_F(SkeletonInstanceTest, TrackFramesWrapAndNeedAFrameRate) {
    struct Row {
        double fps;
        float set, trackTime, frame;
    };
    // A frame that is no number moves nothing.
    const Row rows[] = {{30, 45, 0.5f, 15}, {30, -3, 0.9f, 27}, {0.5, 10, 0.9f, 0}, {30, NAN, 0.9f, 27}};
    for (const Row& r : rows) {
        FrameTimer_SetFPS(&g_MainFrameTimer, r.fps);
        skeleton_->SetTrackFrame(0, r.set);
        EXPECT_NEAR(TrackTime(), r.trackTime, 1e-5) << r.set;
        EXPECT_NEAR(skeleton_->GetTrackFrame(0), r.frame, 1e-3) << r.set;
    }
    FrameTimer_SetFPS(&g_MainFrameTimer, 30);
    EXPECT_EQ(skeleton_->GetAnimationLengthFrames("swing"), 30);
    EXPECT_EQ(skeleton_->GetAnimationLengthFrames("missing"), 0);
    // A duration is in seconds and does not depend on the frame rate, unlike the lengths above:
    // swing's 30 frames are 1 s at 30 frames a second.
    EXPECT_FLOAT_EQ(skeleton_->GetAnimationDuration("lift"), 2);
    std::vector<float> frames;
    // The event is keyed at 0.5 s, which is frame 15 at the current rate.
    EXPECT_TRUE(skeleton_->GetEventFrames("swing", "land", frames));
    EXPECT_EQ(frames, std::vector<float>{15});
    EXPECT_FALSE(skeleton_->GetEventFrames("lift", "land", frames)) << "no event timeline";
    EXPECT_FALSE(skeleton_->GetEventFrames("swing", "jump", frames));
    EXPECT_TRUE(skeleton_->IsTrackLooping(0));
    EXPECT_FALSE(skeleton_->IsTrackFinished(0));
    skeleton_->SetAnimation("grow", false, nullptr);
    // Frame 45 puts the track at 1.5 s, past the end of grow, which does not loop.
    skeleton_->UpdatePose(45, 1, 1, 0, nullptr, nullptr);
    EXPECT_TRUE(skeleton_->IsTrackFinished(0));
}

TEST_F(SkeletonInstanceTest, SlotColoursAndAttachments) {
    EXPECT_EQ(skeleton_->GetSlotColour("arm"), 0xFFFFFFFFu);
    EXPECT_EQ(skeleton_->GetSlotColour("nowhere"), 0xFFFFFFFFu);
    // The colour is packed with red in the lowest byte: ff8000ff in the file, as RRGGBBAA, becomes
    // 0xFF0080FF.
    EXPECT_EQ(skeleton_->GetSlotColour("hand"), 0xFF0080FFu);
    skeleton_->SetSlotColour("hand", 0x00FF00);
    skeleton_->SetSlotAlpha("hand", 0.25f);
    // The top byte stays FF although the slot's alpha is now 0.25, so alpha has to be read through
    // GetSlotAlpha.
    EXPECT_EQ(skeleton_->GetSlotColour("hand"), 0xFF00FF00u);
    EXPECT_FLOAT_EQ(skeleton_->GetSlotAlpha("hand"), 0.25f);
    EXPECT_FLOAT_EQ(skeleton_->GetSlotAlpha("nowhere"), 1);

    EXPECT_EQ(skeleton_->GetSlotAttachmentName("hand"), "lower");
    skeleton_->SetSlotAttachment("hand", "lower-alt", false);
    EXPECT_EQ(skeleton_->GetSlotAttachmentName("hand"), "lower-alt");
    skeleton_->SetSlotAttachment("hand", "missing", false);
    EXPECT_EQ(skeleton_->GetSlotAttachmentName("hand"), "lower-alt") << "an unknown name changes nothing";
    skeleton_->SetSlotAttachment("hand", nullptr, false);
    EXPECT_EQ(skeleton_->GetSlotAttachmentName("hand"), "");

    const SkeletonColour white;
    skeleton_->AddCustomAttachment("patch", "page", -1, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false);
    // The last argument limits the search to custom attachments; with false the skins are searched
    // too.
    EXPECT_TRUE(skeleton_->FindAttachment("arm", "patch", true));
    EXPECT_FALSE(skeleton_->FindAttachment("arm", "upper", true)) << "skins are not custom";
    EXPECT_TRUE(skeleton_->FindAttachment("arm", "upper", false));
    skeleton_->SetSlotAttachment("arm", "patch", true);
    skeleton_->SetSlotAttachment("hand", "patch", true);
    // Kept as an address to compare with and not read again after the replacement.
    const SkeletonAttachment* first = skeleton_->skeleton->slots[0].attachment;
    // The final true replaces the attachment already stored under this name, and the slots that
    // show it must move to the new one or they would keep pointing at the old.
    skeleton_->AddCustomAttachment("patch", "page", -1, 6, 6, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, true);
    EXPECT_NE(skeleton_->skeleton->slots[0].attachment, first);
    EXPECT_EQ(skeleton_->skeleton->slots[0].attachment, skeleton_->skeleton->slots[1].attachment)
        << "every slot showing the replaced one shows the new one";
    EXPECT_FLOAT_EQ(skeleton_->skeleton->slots[0].attachment->width, 6);
    // Removing it also empties the slots that show it. The second removal finds nothing and
    // answers false.
    EXPECT_TRUE(skeleton_->RemoveCustomAttachment("patch"));
    EXPECT_EQ(skeleton_->GetSlotAttachmentName("arm"), "");
    EXPECT_FALSE(skeleton_->RemoveCustomAttachment("patch"));

    skeleton_->SetSkinByName("gloved");
    EXPECT_EQ(skeleton_->GetSkinName(), "gloved");
    EXPECT_EQ(skeleton_->GetSlotAttachmentName("arm"), "upper") << "a skin change resets the slots";
    EXPECT_EQ(skeleton_->GetSlotColour("hand"), 0xFF0080FFu);
    skeleton_->SetSkinByName("missing");
    EXPECT_EQ(skeleton_->GetSkinName(), "gloved");
}

TEST_F(SkeletonInstanceTest, CollisionsTestTheTurnedBoundsAtThePose) {
    // The hit box spans 15..23 across and -2..2 down from the instance in the setup pose.
    const SkeletonPoseArgs at{0, 100, 50, 1, 1, 0};
    float box[4];
    ASSERT_TRUE(skeleton_->GetBoundingBox(box, at));
    EXPECT_FLOAT_EQ(box[0], 115);
    // The box is in room coordinates, 115..123 across and 48..52 down, and its last element is the
    // bottom edge.
    EXPECT_FLOAT_EQ(box[3], 52);
    struct Row {
        const char* what;
        char test;
        float a, b, c, d;
        bool hit;
    };
    // For points the last two numbers are unused. The rectangle rows turn on the line from the
    // first corner to the second: from 110,40 to 124,80 it passes x 112.8 to 114.2 while y runs
    // from 48 to 52, left of the box's edge at 115, so the answer is a miss.
    const Row rows[] = {
        {"point inside", 'p', 116, 50, 0, 0, true},
        {"point outside", 'p', 114, 50, 0, 0, false},
        {"line across", 'l', 110, 50, 130, 50, true},
        {"line above", 'l', 110, 40, 130, 40, false},
        {"rectangle crossing", 'r', 120, 50, 130, 60, true},
        {"rectangle holding it, diagonal clear", 'r', 110, 40, 124, 80, false},
        {"ellipse over it", 'e', 110, 45, 130, 55, true},
        {"ellipse beside it", 'e', 80, 45, 110, 55, false},
    };
    for (const Row& r : rows) {
        bool hit = false;
        if (r.test == 'p') hit = skeleton_->CollidePoint(at, r.a, r.b);
        if (r.test == 'l') hit = skeleton_->CollideLine(at, r.a, r.b, r.c, r.d);
        if (r.test == 'r') hit = skeleton_->CollideRectangle(at, r.a, r.b, r.c, r.d);
        if (r.test == 'e') hit = skeleton_->CollideEllipse(at, r.a, r.b, r.c, r.d);
        EXPECT_EQ(hit, r.hit) << r.what;
    }
    const SkeletonPoseArgs turned{0, 100, 50, 1, 1, 90};
    // The box that reached 15..23 to the right now reaches 15..23 up, which is y 27..35 at x
    // 98..102, so y 34 lies inside.
    EXPECT_TRUE(skeleton_->CollidePoint(turned, 100, 50 - 16)) << "turned a quarter anticlockwise on screen";
    EXPECT_TRUE(skeleton_->CollideEllipse(turned, 95, 25, 105, 40));

    CSkeletonInstance other(&sprite_);
    // Moved by 4 and 1, the other box covers 119..127 by 49..53 and overlaps this one; at x 140 it
    // starts at 155.
    EXPECT_TRUE(skeleton_->CollideSkeleton(at, other, SkeletonPoseArgs{0, 104, 51, 1, 1, 0}));
    EXPECT_FALSE(skeleton_->CollideSkeleton(at, other, SkeletonPoseArgs{0, 140, 50, 1, 1, 0}));
    EXPECT_EQ(skeleton_->GetBoundsCount(), 1);
    std::string name;
    std::vector<float> vertices;
    EXPECT_TRUE(skeleton_->GetBoundsPolygon(0, name, vertices));
    EXPECT_EQ(name, "box");
    // Four corners as x and y pairs.
    EXPECT_EQ(vertices.size(), 8u);
    EXPECT_FALSE(skeleton_->GetBoundsPolygon(1, name, vertices));

    // A sprite without masks is solid over its box, also when a scale of 0 makes that box a point.
    CSprite solid;
    solid.frameCount = 1;
    for (const float x : {116.0f, 130.0f}) {
        const float point[4] = {x, 50, x, 50};
        EXPECT_EQ(skeleton_->CollideSprite(at, &solid, point, 0, SkeletonPoseArgs{0, x, 50, 0, 0, 0}), x == 116) << x;
    }
}

TEST_F(SkeletonInstanceTest, SlotSearchListsTopmostFirst) {
    // Posing at position 0, 0 with scale 1 makes the probe points below plain skeleton
    // coordinates.
    skeleton_->UpdatePose(0, 1, 1, 0, nullptr, nullptr);
    struct Row {
        float x, y;
        std::vector<std::string> slots;
    };
    // The arm's region covers 10..18 by -2..2, so 12,3 is outside it, and 10,0 lies on its edge,
    // which does not count as a hit.
    const Row rows[] = {{16, 0, {"hit", "hand", "arm"}}, {12, 0, {"arm"}}, {12, 3, {}}, {10, 0, {}}};
    for (const Row& r : rows) EXPECT_EQ(skeleton_->SlotsAtPoint(r.x, r.y), r.slots) << r.x << "," << r.y;
}

TEST_F(SkeletonInstanceTest, ACopyPlaysAndShowsWhatTheOriginalDoes) {
    skeleton_->SetMix("swing", "lift", 0.25f);
    skeleton_->SetAnimation("lift", true, nullptr);
    // The skin comes before the custom attachment is shown, because a skin change resets the slots
    // and would take the patch off the arm again.
    skeleton_->SetSkinByName("gloved");
    const SkeletonColour white;
    skeleton_->AddCustomAttachment("patch", "page", -1, 4, 4, 0, 0, 1, 1, 0, 0, 1, 1, 0, white, false);
    skeleton_->SetSlotAttachment("arm", "patch", true);
    skeleton_->UpdatePose(10, 1, 1, 0, nullptr, nullptr);
    CSkeletonInstance copy(&sprite_);
    copy.CopyFrom(*skeleton_);
    EXPECT_EQ(copy.GetTrackAnimationName(0), "lift");
    EXPECT_EQ(copy.GetSkinName(), "gloved");
    EXPECT_EQ(copy.GetSlotAttachmentName("arm"), "patch");
    // The copy must hold an attachment of its own, so that replacing or removing the patch on one
    // instance cannot leave the other with a stale pointer.
    EXPECT_NE(copy.skeleton->slots[0].attachment, skeleton_->skeleton->slots[0].attachment) << "its own custom";
    EXPECT_EQ(copy.stateData->mixes.size(), 1u);
    EXPECT_EQ(copy.frame, 10);
}

} // namespace

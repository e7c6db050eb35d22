// Bones that take only part of their parent's transform, IK and transform constraints, meshes
// deformed by animations, regions turned on their atlas page, and the refusals of such data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Sprite/Skeleton_Runtime.h"
#include "support/SkeletonPoses.h"

namespace {

using test_support::ReadSkeleton;
using test_support::YDown;

// The end of a bone of that length in the world.
void TipOf(const SkeletonBone& b, float length, float& x, float& y) {
    // The matrix's first column (a, c) is where the bone's x axis points, scale included, so the
    // bone-space point (length, 0) lands here. A bone stretched to 1.5 therefore has its tip at
    // 1.5 times the length. Columns b and d play no part because the point's y is 0.
    x = b.worldX + b.a * length, y = b.worldY + b.c * length;
}

// Each row builds a root, a parent "p" and a child "c", updates the pose once and compares the
// child's world matrix with the part of the parent's that its mode lets through. The child has no
// rotation or scale of its own, so what shows up in its matrix came from the parent.
TEST(SkeletonInherit, ChildrenTakeOnlyWhatTheirModeInherits) {
    // A parent turned a quarter and scaled by 2 (or mirrored), a child 10 along it.
    struct Row {
        const char* mode;
        const char* parent; // the parent's transform
        bool yDown;
        // Rotation and x scale do not tell a mirrored child from a plain one: mirrored with
        // noScale and with noScaleOrReflection, both give 0 degrees and scale 1. The sign of d
        // separates them, -1 against 1.
        float rotation, scaleX, d; // the child's world rotation and x scale, and its matrix's d
    };
    // In matrix terms a = 0, b = -2, c = 2, d = 0, which is why the normal row expects d to be 0
    // although the y scale is 2.
    const char* turned = "\"rotation\": 90, \"scaleX\": 2, \"scaleY\": 2";
    const char* mirrored = "\"scaleX\": 2, \"scaleY\": -2";
    // With noRotationOrReflection the scale survives without the turn, so d becomes 2 for both
    // parents: the quarter turn and the minus sign are dropped alike.
    const Row rows[] = {
        {"normal", turned, false, 90, 2, 0},
        {"onlyTranslation", turned, false, 0, 1, 1},
        {"noRotationOrReflection", turned, false, 0, 2, 2},
        {"noScale", turned, false, 90, 1, 0},
        {"noScaleOrReflection", turned, false, 90, 1, 0},
        {"normal", mirrored, false, 0, 2, -2},
        {"noRotationOrReflection", mirrored, false, 0, 2, 2},
        {"noScale", mirrored, false, 0, 1, -1},
        {"noScaleOrReflection", mirrored, false, 0, 1, 1},
        // Y down: the parent points up the screen (-90); the child keeps that, at scale 1.
        {"noScale", turned, true, -90, 1, 0},
    };
    for (const Row& r : rows) {
        // Declared before the skeleton is read and alive until the iteration ends, so reading and
        // posing both run under the row's y direction.
        YDown yDown(r.yDown);
        // The parent's text is a bare list of members without braces, spliced into the object of
        // "p". The child's mode goes in as the bone's "transform" value.
        auto data = ReadSkeleton(
            std::string("{\"bones\": [{\"name\": \"root\"}, {\"name\": \"p\", \"parent\": \"root\", ") + r.parent +
            "}, {\"name\": \"c\", \"parent\": \"p\", \"x\": 10, \"transform\": \"" + r.mode + "\"}]}");
        ASSERT_TRUE(data);
        // Root and "p" name no mode, so the flag depends on the child alone: one bone with another
        // mode is enough to clear it.
        EXPECT_EQ(data->plainBones, std::strcmp(r.mode, "normal") == 0) << r.mode;
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        // Bones keep the order of the JSON list: 0 is the root, 1 is "p", 2 is "c".
        const SkeletonBone &p = pose.bones[1], &c = pose.bones[2];
        // Comparing pointers is enough here, since the rows hold the very pointers "turned" and
        // "mirrored".
        const std::string name = std::string(r.mode) + (r.parent == turned ? " turned" : " mirrored");
        // The mode limits the child's axes, not its place. Under the turned parent, x = 10 goes
        // through a = 0 and c = 2 to (0, 20), with onlyTranslation too. The parent itself sits at
        // the origin, so no offset is added.
        EXPECT_NEAR(c.worldX, p.a * 10, 1e-4) << name << ": placed by the whole parent";
        EXPECT_NEAR(c.worldY, p.c * 10, 1e-4) << name;
        EXPECT_NEAR(c.WorldRotationX(), r.rotation, 1e-3) << name;
        EXPECT_NEAR(c.WorldScaleX(), r.scaleX, 1e-4) << name;
        EXPECT_NEAR(c.d, r.d, 1e-4) << name << ": mirrored or not";
    }
}

// A root, a bone "a" (length 10) with its child "b" 10 along it (length 10), and a target "t".
std::string IkSkeleton(float tx, float ty, const std::string& ik) {
    // snprintf cuts off what does not fit, which would leave broken JSON, so this must grow with
    // the bone text. The constraint text is appended afterwards as a string and is not bound by
    // this size.
    char bones[400];
    std::snprintf(bones, sizeof bones,
                  "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"a\", \"parent\": \"root\", \"length\": 10}, "
                  "{\"name\": \"b\", \"parent\": \"a\", \"x\": 10, \"length\": 10}, "
                  "{\"name\": \"t\", \"parent\": \"root\", \"x\": %g, \"y\": %g}], ",
                  double(tx), double(ty));
    // The caller passes complete constraint objects; the list and the outer object are closed
    // here. Bone indices in the results are 1 for "a", 2 for "b" and 3 for "t".
    return std::string(bones) + "\"ik\": [" + ik + "]}";
}

// One bone of length 10 at the origin aims at "t". The mix scales the turn from the posed 0
// degrees, so half of a 90 degree turn is 45. Stretch and compress set the x scale to distance
// over length: 20 / 10 = 2 and 5 / 10 = 0.5. Without those options the scale stays 1 and the tip
// misses the target.
TEST(SkeletonIk, OneBoneTurnsToItsTargetByTheMix) {
    struct Row {
        const char* name;
        float tx, ty;
        const char* extra;
        float rotation, scaleX;
    };
    const Row rows[] = {
        {"straight_up", 0, 10, "", 90, 1},
        {"half_mix", 0, 10, ", \"mix\": 0.5", 45, 1},
        {"behind", -10, 0.0001f, "", 180, 1},
        {"no_mix", 0, 10, ", \"mix\": 0", 0, 1},
        {"stretched", 0, 20, ", \"stretch\": true", 90, 2},
        {"not_compressed_without_asking", 0, 5, "", 90, 1},
        {"compressed", 0, 5, ", \"compress\": true", 90, 0.5f},
    };
    for (const Row& r : rows) {
        // The extra options begin with their own comma, so an empty string leaves valid JSON.
        auto data = ReadSkeleton(IkSkeleton(
            r.tx, r.ty, std::string("{\"name\": \"k\", \"bones\": [\"a\"], \"target\": \"t\"") + r.extra + "}"));
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        const SkeletonBone& a = pose.bones[1];
        // A half turn may come out as 180 or -180; taking the absolute value lets the "behind" row
        // accept either.
        EXPECT_NEAR(std::fabs(a.WorldRotationX()), r.rotation, 1e-2) << r.name;
        EXPECT_NEAR(a.WorldScaleX(), r.scaleX, 1e-4) << r.name;
        // The parent is an unturned root, so local and world rotation must agree after the
        // constraint has run.
        EXPECT_NEAR(a.AppliedRotation(), a.WorldRotationX(), 1e-2) << r.name << ": the applied rotation";
        // The solver's result goes into the applied values and the matrix. If it were written into
        // the pose's own rotation, the next update would start from the already turned bone and
        // the mix would build up.
        EXPECT_EQ(a.rotation, 0) << r.name << ": the pose itself is left alone";
        // The child follows its turned parent.
        EXPECT_NEAR(pose.bones[2].worldX, a.worldX + a.a * 10, 1e-3) << r.name;
    }
}

// Both bones are 10 long, so a target at (10, 10), 14.14 away, needs a right angle at the elbow.
// There are two such solutions: elbow at (10, 0) with the lower bone turned up, or elbow at (0,
// 10) with the lower bone lying level. The bend direction picks one.
TEST(SkeletonIk, TwoBonesBendToReachTheirTarget) {
    struct Row {
        const char* name;
        float tx, ty;
        const char* extra;
        float elbowX, elbowY, tipX, tipY;
    };
    // Out of reach, the chain lies straight and ends at 20; stretching scales both bones by 30 /
    // 20 = 1.5, so the elbow is at 15. For the half mix, the negative bend's full solution is 90
    // for the upper bone and -90 for the lower one relative to it. Halved to 45 and -45, the lower
    // bone is level in the world and starts at (7.07, 7.07), so the tip misses the target.
    const Row rows[] = {
        {"bend_positive", 10, 10, "", 10, 0, 10, 10},
        {"bend_negative", 10, 10, ", \"bendPositive\": false", 0, 10, 10, 10},
        {"out_of_reach", 30, 0, "", 10, 0, 20, 0},
        {"stretched_to_reach", 30, 0, ", \"stretch\": true", 15, 0, 30, 0},
        {"half_mix_from_straight", 10, 10, ", \"mix\": 0.5, \"bendPositive\": false", 10 * 0.70710678f,
         10 * 0.70710678f, 10 * 0.70710678f + 10, 10 * 0.70710678f},
    };
    for (const Row& r : rows) {
        auto data = ReadSkeleton(IkSkeleton(
            r.tx, r.ty, std::string("{\"name\": \"k\", \"bones\": [\"a\", \"b\"], \"target\": \"t\"") + r.extra + "}"));
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        // "b" sits at the end of "a", so its world position is the elbow and its own far end is
        // the tip of the chain.
        const SkeletonBone& b = pose.bones[2];
        float x, y;
        TipOf(b, 10, x, y);
        EXPECT_NEAR(b.worldX, r.elbowX, 1e-3) << r.name;
        EXPECT_NEAR(b.worldY, r.elbowY, 1e-3) << r.name;
        EXPECT_NEAR(x, r.tipX, 1e-3) << r.name;
        EXPECT_NEAR(y, r.tipY, 1e-3) << r.name;
    }
}

TEST(SkeletonTransformConstraint, FollowersMoveTowardsTheTargetByTheirMixes) {
    // The target "t": at (0, 10), turned 30 and scaled 2; the follower "f": at (5, 0), turned 10.
    const char* bones = "{\"bones\": [{\"name\": \"root\"}, "
                        "{\"name\": \"t\", \"parent\": \"root\", \"y\": 10, \"rotation\": 30, \"scaleX\": 2, "
                        "\"scaleY\": 2}, "
                        "{\"name\": \"f\", \"parent\": \"root\", \"x\": 5, \"rotation\": 10}, "
                        "{\"name\": \"g\", \"parent\": \"f\", \"x\": 1}], \"transform\": [{\"name\": \"c\", "
                        "\"bones\": [\"f\"], \"target\": \"t\"";
    // The offsets row needs these: the offset x = 3 is measured in the target's space, which is
    // scaled by 2 and turned 30, so the follower lands 6 along that direction from (0, 10), at
    // about (5.2, 13).
    const float c30 = std::cos(30 * 3.14159265f / 180), s30 = std::sin(30 * 3.14159265f / 180);
    struct Row {
        const char* name;
        const char* options;
        float x, y, rotation, scaleX;
    };
    // An absolute mix goes from the follower's value towards the target's: at 0.5, x goes from 5
    // to 2.5, y from 0 to 5 and rotation from 10 to 20. A relative constraint adds the target's
    // values instead, giving 5 + 0, 0 + 10 and 10 + 30. The local rows match the world ones
    // because both bones hang directly on an untransformed root.
    const Row rows[] = {
        {"whole", "", 0, 10, 30, 2},
        {"older_mix_names", ", \"rotateMix\": 0.5, \"translateMix\": 0.5, \"scaleMix\": 0", 2.5f, 5, 20, 1},
        {"newer_mix_names", ", \"mixRotate\": 0, \"mixX\": 1, \"mixY\": 0, \"mixScaleX\": 0.5", 0, 0, 10, 1.5f},
        {"offsets", ", \"x\": 3, \"rotation\": 15", 6 * c30, 10 + 6 * s30, 45, 2},
        {"relative_world", ", \"relative\": true, \"mixScaleX\": 0, \"mixScaleY\": 0", 5, 10, 40, 1},
        {"absolute_local", ", \"local\": true", 0, 10, 30, 2},
        {"relative_local", ", \"local\": true, \"relative\": true, \"mixScaleX\": 0", 5, 10, 40, 1},
    };
    for (const Row& r : rows) {
        auto data = ReadSkeleton(std::string(bones) + r.options + "}]}");
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        const SkeletonBone &f = pose.bones[2], &g = pose.bones[3];
        EXPECT_NEAR(f.worldX, r.x, 1e-3) << r.name;
        EXPECT_NEAR(f.worldY, r.y, 1e-3) << r.name;
        EXPECT_NEAR(f.WorldRotationX(), r.rotation, 1e-2) << r.name;
        EXPECT_NEAR(f.WorldScaleX(), r.scaleX, 1e-3) << r.name;
        // "g" is 1 along "f" and is not named by the constraint. It must still be placed from the
        // matrix the constraint left, not from the one "f" had before.
        EXPECT_NEAR(g.worldX, f.worldX + f.a, 1e-3) << r.name << ": the child follows";
        EXPECT_NEAR(g.worldY, f.worldY + f.c, 1e-3) << r.name;
    }
}

TEST(SkeletonConstraintOrder, ALaterConstraintWorksOnWhatAnEarlierOneLeft) {
    // "f" copies the target's place first (order 0), then an IK turns its child bone "a" to "t2";
    // in the other order the IK aims from where "f" was.
    const char* json = "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"t\", \"parent\": \"root\", \"y\": 10}, "
                       "{\"name\": \"t2\", \"parent\": \"root\", \"x\": 10, \"y\": 20}, "
                       "{\"name\": \"f\", \"parent\": \"root\"}, {\"name\": \"a\", \"parent\": \"f\", \"length\": 5}], "
                       "\"transform\": [{\"name\": \"c\", \"order\": %d, \"bones\": [\"f\"], \"target\": \"t\", "
                       "\"mixRotate\": 0, \"mixScaleX\": 0, \"mixScaleY\": 0, \"mixShearY\": 0}], "
                       "\"ik\": [{\"name\": \"k\", \"order\": %d, \"bones\": [\"a\"], \"target\": \"t2\"}]}";
    struct Row {
        int transformOrder, ikOrder;
        float rotation;
    };
    // With the transform first, "a" stands at (0, 10) and sees "t2" at (10, 20) under 45 degrees.
    // With the IK first, it aims from the origin, atan2(20, 10) = 63.43 degrees, and then keeps
    // that angle when "f" moves.
    for (const Row& r : {Row{0, 1, 45}, Row{1, 0, 63.4349f}}) {
        char text[800];
        std::snprintf(text, sizeof text, json, r.transformOrder, r.ikOrder);
        auto data = ReadSkeleton(text);
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        // Holds in both orders: the bone ends up at the same place, so the angle below is what
        // tells the orders apart.
        EXPECT_NEAR(pose.bones[4].worldY, 10, 1e-3) << "moved with f";
        EXPECT_NEAR(pose.bones[4].WorldRotationX(), r.rotation, 1e-2) << r.ikOrder;
    }
}

TEST(SkeletonConstraintKeys, AnimationsChangeConstraintMixesAndBends) {
    // The two-bone chain of IkSkeleton reaching (10, 10), and a transform constraint turning "f"
    // to the target's 30 degrees; animations key the IK's mix and bend and the transform's mixes.
    const std::string json =
        "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"a\", \"parent\": \"root\", \"length\": 10}, "
        "{\"name\": \"b\", \"parent\": \"a\", \"x\": 10, \"length\": 10}, "
        "{\"name\": \"t\", \"parent\": \"root\", \"x\": 10, \"y\": 10, \"rotation\": 30}, "
        "{\"name\": \"f\", \"parent\": \"root\"}], "
        "\"ik\": [{\"name\": \"reach\", \"bones\": [\"a\", \"b\"], \"target\": \"t\"}], "
        "\"transform\": [{\"name\": \"turn\", \"bones\": [\"f\"], \"target\": \"t\", \"mixX\": 0, \"mixScaleX\": 0, "
        "\"mixShearY\": 0}], \"animations\": {"
        "\"fade_in\": {\"ik\": {\"reach\": [{\"time\": 0, \"mix\": 0}, {\"time\": 1, \"mix\": 1}]}}, "
        "\"flip\": {\"ik\": {\"reach\": [{\"time\": 0, \"bendPositive\": false}, {\"time\": 1}]}}, "
        "\"loosen\": {\"transform\": {\"turn\": [{\"time\": 0, \"mixRotate\": 0}, {\"time\": 1, \"rotateMix\": "
        "0.5}]}}}}";
    // The second "flip" key names no bend and so falls back to bending positively. "loosen" spells
    // its mix once as mixRotate and once as rotateMix, and both must feed the same value.
    auto data = ReadSkeleton(json);
    ASSERT_TRUE(data);
    struct Row {
        const char* name;
        const char* animation;
        float time;
        float upperRotation, followerRotation;
    };
    // Mixes are interpolated between keys, while the bend is held until the next key's time. For
    // "loosen" at 0.5 s the mix is 0.25, and 0.25 of 30 degrees is 7.5; past the last key it stays
    // at 0.5, giving 15. The flipped bend puts the upper bone at 90, up to and including 0.99 s.
    const Row rows[] = {
        {"setup", nullptr, 0, 0, 30},
        {"ik_half_in", "fade_in", 0.5f, 0, 30}, // half of the bend-positive solution's 0 for the upper bone
        {"ik_flipped", "flip", 0.5f, 90, 30},
        {"ik_flip_key_held_until_the_next", "flip", 0.99f, 90, 30},
        {"ik_next_key_bends_back", "flip", 1, 0, 30},
        {"transform_half_way", "loosen", 0.5f, 0, 7.5f},
        {"transform_last_key", "loosen", 2, 0, 15},
    };
    for (const Row& r : rows) {
        // The "setup" row has no animation name and expects the constraints' own mixes: a full
        // reach and a full turn to 30.
        SkeletonPose pose = test_support::PosedAt(*data, r.animation, r.time);
        pose.UpdateWorldTransform();
        EXPECT_NEAR(pose.bones[1].WorldRotationX(), r.upperRotation, 1e-2) << r.name;
        EXPECT_NEAR(pose.bones[4].WorldRotationX(), r.followerRotation, 1e-2) << r.name;
    }
    // Half the mix: the lower bone turns half of its 90.
    SkeletonPose pose(data.get());
    // The state keeps working from this object, so it is declared first and outlives it.
    SkeletonStateData stateData(data.get());
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &data->animations[std::size_t(data->FindAnimation("fade_in"))], false);
    state.Update(0.5f);
    state.Apply(pose);
    EXPECT_FLOAT_EQ(pose.iks[0].mix, 0.5f);
    pose.UpdateWorldTransform();
    // The upper bone is at 0 in this solution whatever the mix, so the rows above cannot show that
    // the mix took effect. The lower bone can.
    EXPECT_NEAR(pose.bones[2].WorldRotationX(), 45, 1e-2);
    pose.SetBonesToSetupPose();
    // Constraint mixes are part of what animations change, so resetting the bones has to restore
    // them too; otherwise a faded mix would carry over into the next animation.
    EXPECT_EQ(pose.iks[0].mix, 1) << "set back with the bones";
}

TEST(SkeletonDeform, KeysMoveMeshVerticesWhileTheSlotShowsTheMesh) {
    // A triangle on the root; its first vertex moved by (1, 1) at 0 s and (3, 3) at 1 s; the
    // weighted box moves its only share by (0, 4) at 0 s.
    const std::string json =
        "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"attachment\": "
        "\"m\"}, {\"name\": \"w\", \"bone\": \"root\", \"attachment\": \"box\"}], \"skins\": {\"default\": "
        "{\"s\": {\"m\": {\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 0, 1], \"triangles\": [0, 1, 2], \"vertices\": "
        "[0, 0, 10, 0, 0, 10]}, \"other\": {\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 0, 1], \"triangles\": [0, 1, "
        "2], \"vertices\": [0, 0, 10, 0, 0, 10]}}, \"w\": {\"box\": {\"type\": \"boundingbox\", \"vertexCount\": 3, "
        "\"vertices\": [1, 0, 0, 0, 1, 1, 0, 5, 0, 1, 1, 0, 0, 5, 1]}}}}, \"animations\": {\"move\": {\"deform\": "
        "{\"default\": {\"s\": {\"m\": [{\"time\": 0, \"vertices\": [1, 1]}, {\"time\": 1, \"offset\": 0, "
        "\"vertices\": [3, 3]}]}, \"w\": {\"box\": [{\"time\": 0, \"offset\": 2, \"vertices\": [0, 4]}]}}}}, "
        "\"swap\": {\"slots\": {\"s\": {\"attachment\": [{\"time\": 0, \"name\": \"other\"}]}}, \"deform\": "
        "{\"default\": {\"s\": {\"m\": [{\"time\": 0, \"vertices\": [9, 9]}]}}}}}}";
    // Each weighted box vertex is five numbers: share count, bone, x, y, weight. Fifteen numbers
    // for three vertices, instead of six, mark the list as weighted. Deform offsets count just the
    // x, y pairs of the shares, so offset 2 with (0, 4) moves the second vertex from (5, 0) to (5,
    // 4).
    auto data = ReadSkeleton(json);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->hasDeform);
    struct Row {
        const char* name;
        const char* animation;
        float time;
        float firstX, firstY, boxY;
    };
    // Halfway, (1, 1) and (3, 3) blend to (2, 2), and the box's single key holds for the whole
    // animation. In "swap" the slot shows "other", so the keys for "m" must not touch it, even
    // though both meshes have the same number of vertices.
    const Row rows[] = {
        {"start", "move", 0, 1, 1, 4},
        {"halfway", "move", 0.5f, 2, 2, 4},
        {"after_the_last_key", "move", 3, 3, 3, 4},
        {"another_attachment_shown", "swap", 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SkeletonPose pose(data.get());
        SkeletonStateData stateData(data.get());
        SkeletonAnimState state(&stateData);
        state.SetAnimation(0, &data->animations[std::size_t(data->FindAnimation(r.animation))], false);
        state.Update(r.time);
        state.Apply(pose);
        pose.UpdateWorldTransform();
        // Room for three vertices of two floats, which fits both attachments. The call below gets
        // no size, so a larger attachment would need a larger array.
        float v[6];
        pose.VertexWorldVertices(pose.slots[0], *pose.slots[0].attachment, v);
        EXPECT_NEAR(v[0], r.firstX, 1e-4) << r.name;
        EXPECT_NEAR(v[1], r.firstY, 1e-4) << r.name;
        EXPECT_NEAR(v[2], 10, 1e-4) << r.name << ": the others stay";
        pose.VertexWorldVertices(pose.slots[1], *pose.slots[1].attachment, v);
        EXPECT_NEAR(v[3], r.boxY, 1e-4) << r.name << ": the weighted box's second vertex";
    }
    // Set back to the setup pose, the offsets go.
    SkeletonPose pose(data.get());
    SkeletonStateData stateData(data.get());
    SkeletonAnimState state(&stateData);
    // Both animations have keys at 0 s, so applying without an update first is enough to change
    // the pose before it is reset.
    state.SetAnimation(0, &data->animations[0], false);
    state.Apply(pose);
    pose.SetSlotsToSetupPose();
    float v[6];
    pose.VertexWorldVertices(pose.slots[0], *pose.slots[0].attachment, v);
    EXPECT_EQ(v[0], 0);
}

TEST(SkeletonAtlasTurn, TurnedRegionsMapTheirImageOntoTheSwappedRectangle) {
    // A 16 x 32 image stored turned a quarter on a 64 x 64 page: 32 wide and 16 high there.
    const char* atlasText = "page.png\nsize: 64,64\nimg\n  rotate: %s\n  xy: 0, 0\n  size: 16, 32\n";
    // The attachment "r" names no type and is read as a region. The mesh has no triangles because
    // the test looks at its two uv pairs, the image's top-right corner and its middle.
    const std::string json = "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\"}], "
                             "\"skins\": {\"default\": {\"s\": {\"r\": {\"path\": \"img\", \"width\": 16, \"height\": "
                             "32}, \"m\": {\"type\": \"mesh\", \"path\": \"img\", \"uvs\": [1, 0, 0.5, 0.5], "
                             "\"triangles\": [], \"vertices\": [0, 0, 1, 1]}}}}}";
    struct Row {
        const char* rotate;
        float u2, v2;
        float corners[8]; // bottom-left, top-left, top-right, bottom-right
        float mesh[4];    // the image's top-right corner and its middle
    };
    // Unturned, the far edge is 16 / 64 = 0.25 across and 32 / 64 = 0.5 down; a quarter turn swaps
    // the two. "true" means the same as "90". The mesh's first uv must equal the region's
    // top-right corner in each row, for instance (0, 0) when turned 90, which ties the two
    // mappings together.
    const Row rows[] = {
        {"false", 0.25f, 0.5f, {0, 0.5f, 0, 0, 0.25f, 0, 0.25f, 0.5f}, {0.25f, 0, 0.125f, 0.25f}},
        {"true", 0.5f, 0.25f, {0.5f, 0.25f, 0, 0.25f, 0, 0, 0.5f, 0}, {0, 0, 0.25f, 0.125f}},
        {"90", 0.5f, 0.25f, {0.5f, 0.25f, 0, 0.25f, 0, 0, 0.5f, 0}, {0, 0, 0.25f, 0.125f}},
        {"180", 0.25f, 0.5f, {0.25f, 0, 0.25f, 0.5f, 0, 0.5f, 0, 0}, {0, 0.5f, 0.125f, 0.25f}},
    };
    for (const Row& r : rows) {
        char text[200];
        std::snprintf(text, sizeof text, atlasText, r.rotate);
        SkeletonAtlas atlas;
        std::string error;
        ASSERT_TRUE(Skeleton_ReadAtlas(text, std::strlen(text), atlas, error)) << error;
        const SkeletonAtlasRegion* img = atlas.FindRegion("img");
        ASSERT_TRUE(img);
        EXPECT_FLOAT_EQ(img->u2, r.u2) << r.rotate;
        EXPECT_FLOAT_EQ(img->v2, r.v2) << r.rotate;
        // The atlas has to be read first: page uvs are worked out while the skeleton is read, from
        // the region its "path" names.
        auto data = ReadSkeleton(json, &atlas);
        ASSERT_TRUE(data);
        const SkeletonAttachment* region = data->DefaultSkin()->Find(0, "r");
        const SkeletonAttachment* mesh = data->DefaultSkin()->Find(0, "m");
        ASSERT_TRUE(region && mesh);
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], r.corners[i]) << r.rotate << " corner " << i;
        // The JSON uvs run from 0 to 1 over the image; what is stored runs over the page, with the
        // turn already applied.
        for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(mesh->meshUvs[std::size_t(i)], r.mesh[i]) << r.rotate << " " << i;
    }
    SkeletonAtlas atlas;
    std::string error;
    const char* bad = "page.png\nsize: 64,64\nimg\n  rotate: 45\n";
    EXPECT_FALSE(Skeleton_ReadAtlas(bad, std::strlen(bad), atlas, error));
    EXPECT_NE(error.find("turn"), std::string::npos) << error;
}

TEST(SkeletonAtlasBorder, RegionsPackedWithoutTheirBorderCoverOnlyTheirPart) {
    // A 4 x 4 region of an 8 x 8 image, 2 from its left and 1 from its bottom, on a 16 x 16 page;
    // the attachment is 8 x 8 about its bone. A mesh's uv (0.5, 0.5) of the image lies at
    // (0.5, 0.25) of the region.
    const std::string json = "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\"}], "
                             "\"skins\": {\"default\": {\"s\": {\"r\": {\"path\": \"img\", \"width\": 8, \"height\": "
                             "8}, \"m\": {\"type\": \"mesh\", \"path\": \"img\", \"uvs\": [0.5, 0.5], \"triangles\": "
                             "[], \"vertices\": [0, 0]}}}}}";
    struct Row {
        const char* name;
        const char* lines;
        float meshU, meshV;
    };
    // The image's middle is pixel (4, 4). The region starts 2 from the left and 8 - 4 - 1 = 3 from
    // the top, so that is pixel (2, 1) of the region, or 2 / 16 = 0.125 and 1 / 16 = 0.0625 on the
    // page. Turned a quarter, the pair swaps. "offsets" carries the offset and the full size in a
    // single line.
    const Row rows[] = {
        {"orig_and_offset", "  orig: 8, 8\n  offset: 2, 1\n", 0.125f, 0.0625f},
        {"offsets", "  offsets: 2, 1, 8, 8\n", 0.125f, 0.0625f},
        {"turned", "  offsets: 2, 1, 8, 8\n  rotate: 90\n", 0.0625f, 0.125f},
    };
    for (const Row& r : rows) {
        const std::string text = std::string("page.png\nsize: 16,16\nimg\n  xy: 0, 0\n  size: 4, 4\n") + r.lines;
        SkeletonAtlas atlas;
        std::string error;
        ASSERT_TRUE(Skeleton_ReadAtlas(text.data(), text.size(), atlas, error)) << error;
        auto data = ReadSkeleton(json, &atlas);
        ASSERT_TRUE(data);
        const SkeletonAttachment* region = data->DefaultSkin()->Find(0, "r");
        const SkeletonAttachment* mesh = data->DefaultSkin()->Find(0, "m");
        ASSERT_TRUE(region && mesh);
        // Corners bottom-left, top-left, top-right, bottom-right: x -2..2, y -3..1.
        const float corners[8] = {-2, -3, -2, 1, 2, 1, 2, -3};
        // The full image spans -4..4 about the bone; the region starts 2 in from the left and 1 up
        // from the bottom, hence -2 and -3. The turned row expects the same corners, since turning
        // changes where the image is read, not where it is drawn.
        for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->offset[i], corners[i]) << r.name << " " << i;
        EXPECT_FLOAT_EQ(mesh->meshUvs[0], r.meshU) << r.name;
        EXPECT_FLOAT_EQ(mesh->meshUvs[1], r.meshV) << r.name;
    }
    SkeletonAtlas atlas;
    std::string error;
    // Two of the four numbers leave the full size unknown, so the line is refused.
    const char* bad = "page.png\nsize: 16,16\nimg\n  offsets: 2, 1\n";
    EXPECT_FALSE(Skeleton_ReadAtlas(bad, std::strlen(bad), atlas, error));
    EXPECT_NE(error.find("border"), std::string::npos) << error;
}

TEST(SkeletonConstraintRefusals, NameTheFault) {
    // The text stops after the bone list; each tail adds its constraint list and closes the
    // object. "b" is the child of "a", while "c" is a sibling of "a", which makes "a", "c" an
    // invalid two-bone chain.
    const std::string bones = "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"a\", \"parent\": \"root\"}, "
                              "{\"name\": \"b\", \"parent\": \"a\"}, {\"name\": \"c\", \"parent\": \"root\"}]";
    const struct {
        const char* tail;
        const char* message;
    } rows[] = {
        {", \"ik\": [{\"bones\": [\"a\", \"b\", \"c\"], \"target\": \"root\"}]}", "more than two bones"},
        {", \"ik\": [{\"bones\": [\"a\", \"c\"], \"target\": \"root\"}]}", "not the child of its first"},
        {", \"ik\": [{\"bones\": [\"a\"], \"target\": \"a\"}]}", "the target is one of its own bones"},
        {", \"ik\": [{\"bones\": [\"a\"], \"target\": \"nobody\"}]}", "target \"nobody\" not found"},
        {", \"ik\": [{\"bones\": [], \"target\": \"c\"}]}", "has no list of bones"},
        {", \"ik\": [{\"bones\": [\"a\"], \"target\": \"c\", \"bendPositive\": 1}]}", "not true or false"},
        {", \"transform\": [{\"bones\": [\"a\", \"a\"], \"target\": \"c\"}]}", "names a bone twice"},
        {", \"transform\": [{\"bones\": [\"zz\"], \"target\": \"c\"}]}", "names a bone that does not exist"},
    };
    for (const auto& r : rows) {
        const std::string json = bones + r.tail;
        std::string error;
        // The reader hands over ownership and returns null on refusal, so the pointer frees the
        // data if a row is read after all. No atlas is given, as none of these refusals depends on
        // one.
        std::unique_ptr<SkeletonData> d(Skeleton_ReadJson(json.data(), json.size(), nullptr, error));
        EXPECT_FALSE(d) << r.tail;
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
    const std::string mode = "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"a\", \"parent\": \"root\", "
                             "\"transform\": \"sideways\"}]}";
    std::string error;
    EXPECT_FALSE(std::unique_ptr<SkeletonData>(Skeleton_ReadJson(mode.data(), mode.size(), nullptr, error)));
    EXPECT_NE(error.find("unknown inherit mode \"sideways\""), std::string::npos) << error;
    const std::string deform =
        "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\"}], \"skins\": "
        "{\"default\": {\"s\": {\"m\": {\"type\": \"mesh\", \"uvs\": [0, 0, 1, 0, 0, 1], \"triangles\": [0, 1, 2], "
        "\"vertices\": [0, 0, 10, 0, 0, 10]}, \"r\": {}}}}, \"animations\": {\"x\": {\"deform\": {\"default\": "
        "{\"s\": {\"%s\": [{\"time\": 0, \"offset\": %s, \"vertices\": [1, 1]}]}}}}}}";
    // The mesh has three vertices, six floats. Two values at offset 5 would reach float 6, one
    // past the end. A negative offset and a fractional one get the same message as one that runs
    // over.
    const struct {
        const char* attachment;
        const char* offset;
        const char* message;
    } deforms[] = {{"m", "5", "run past the attachment's"},
                   {"m", "-1", "run past the attachment's"},
                   {"m", "0.5", "run past the attachment's"},
                   {"r", "0", "a region has no vertices"},
                   {"q", "0", "holds no such attachment"}};
    for (const auto& r : deforms) {
        char text[900];
        std::snprintf(text, sizeof text, deform.c_str(), r.attachment, r.offset);
        EXPECT_FALSE(std::unique_ptr<SkeletonData>(Skeleton_ReadJson(text, std::strlen(text), nullptr, error)))
            << r.offset;
        EXPECT_NE(error.find(r.message), std::string::npos) << error;
    }
}

// A polygon's vertex count is refused out of range before it becomes an int (a finite number past
// the int range would not convert).
TEST(SkeletonReadRefusals, APolygonsVertexCountOutOfRange) {
    const char* const skeleton =
        "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\"}], "
        "\"skins\": {\"default\": {\"s\": {\"b\": {\"type\": \"%s\", \"vertexCount\": %s, "
        "\"vertices\": [0, 0, 1, 0, 0, 1]}}}}}";
    // The counts are passed as text so they reach the reader exactly as written. 65536 fits an int
    // with ease and is refused all the same, so the limit is a range of its own and not just what
    // the conversion can hold. Both kinds that carry a vertex count are tried.
    for (const char* kind : {"boundingbox", "clipping"})
        for (const char* count : {"1e30", "18446744073709551615", "65536"}) {
            char text[600];
            std::snprintf(text, sizeof text, skeleton, kind, count);
            std::string error;
            EXPECT_FALSE(std::unique_ptr<SkeletonData>(Skeleton_ReadJson(text, std::strlen(text), nullptr, error)))
                << kind << " " << count;
            EXPECT_NE(error.find("vertex count out of range"), std::string::npos) << count << ": " << error;
        }
    // Three, as the vertices hold, reads.
    char text[600];
    // Six numbers are three x, y pairs, so this count matches. It shows that the refusals above
    // come from the count and not from the rest of the skeleton text.
    std::snprintf(text, sizeof text, skeleton, "boundingbox", "3");
    std::string error;
    EXPECT_TRUE(std::unique_ptr<SkeletonData>(Skeleton_ReadJson(text, std::strlen(text), nullptr, error))) << error;
}

} // namespace

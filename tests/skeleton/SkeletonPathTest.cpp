// Path constraints placing bones along path attachments: straight and curved paths in each
// position, spacing and rotate mode, open and closed paths past their ends, the mixes and their
// animation keys, and the refusals of bad paths and constraints.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "Files/Sprite/Skeleton_Runtime.h"
#include "support/SkeletonPoses.h"

namespace {

using test_support::PosedAt;
using test_support::ReadSkeleton;
using test_support::YDown;

// Three chained bones "b1" (length 50, at (0, 40) turned 90), "b2" (length 100) and "b3" (length
// 150), each at the tip of the one before; the slot "s" on the root shows the path attachment
// "p" (the given type fields) and the constraint "c" moves the three bones along it.
std::string PathSkeleton(const std::string& path, const std::string& constraint, const std::string& tail = "") {
    return "{\"bones\": [{\"name\": \"root\"}, "
           "{\"name\": \"b1\", \"parent\": \"root\", \"y\": 40, \"rotation\": 90, \"length\": 50}, "
           "{\"name\": \"b2\", \"parent\": \"b1\", \"x\": 50, \"length\": 100}, "
           "{\"name\": \"b3\", \"parent\": \"b2\", \"x\": 100, \"length\": 150}], "
           "\"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"attachment\": \"p\"}], "
           "\"skins\": {\"default\": {\"s\": {\"p\": {\"type\": \"path\", " +
           path + "}}}}, \"path\": [{\"name\": \"c\", \"bones\": [\"b1\", \"b2\", \"b3\"], \"target\": \"s\"" +
           constraint + "}]" + tail + "}";
}

// A straight open path from (0, 0) to (300, 0), its handles at the thirds: the curve's parameter
// runs evenly along it, so a place d along it is (d, 0), going on straight past both ends.
const char* const kStraight = "\"vertexCount\": 6, \"lengths\": [300], "
                              "\"vertices\": [-100, 0, 0, 0, 100, 0, 200, 0, 300, 0, 400, 0]";

struct Expected {
    float x, y, rotation, scaleX;
};

void ExpectBones(const SkeletonPose& pose, const Expected (&want)[3], const std::string& name) {
    for (int i = 0; i < 3; ++i) {
        const SkeletonBone& b = pose.bones[std::size_t(i) + 1];
        EXPECT_NEAR(b.worldX, want[i].x, 1e-2) << name << " bone " << i + 1;
        EXPECT_NEAR(b.worldY, want[i].y, 1e-2) << name << " bone " << i + 1;
        EXPECT_NEAR(b.WorldRotationX(), want[i].rotation, 1e-2) << name << " bone " << i + 1;
        EXPECT_NEAR(b.WorldScaleX(), want[i].scaleX, 1e-3) << name << " bone " << i + 1;
    }
}

TEST(SkeletonPathConstraint, BonesFollowAStraightPathInEachMode) {
    struct Row {
        const char* name;
        const char* constraint;
        bool yDown;
        Expected bones[3];
    };
    const Row rows[] = {
        // Length spacing: each bone's length plus the spacing.
        {"start", "", false, {{0, 0, 0, 1}, {50, 0, 0, 1}, {150, 0, 0, 1}}},
        {"percent_position", ", \"position\": 0.25", false, {{75, 0, 0, 1}, {125, 0, 0, 1}, {225, 0, 0, 1}}},
        {"fixed_position",
         ", \"positionMode\": \"fixed\", \"position\": 30",
         false,
         {{30, 0, 0, 1}, {80, 0, 0, 1}, {180, 0, 0, 1}}},
        {"length_spacing", ", \"spacing\": 10", false, {{0, 0, 0, 1}, {60, 0, 0, 1}, {170, 0, 0, 1}}},
        {"fixed_spacing",
         ", \"spacingMode\": \"fixed\", \"spacing\": 20",
         false,
         {{0, 0, 0, 1}, {20, 0, 0, 1}, {40, 0, 0, 1}}},
        {"percent_spacing",
         ", \"spacingMode\": \"percent\", \"spacing\": 0.1",
         false,
         {{0, 0, 0, 1}, {30, 0, 0, 1}, {60, 0, 0, 1}}},
        // Shares of 50, 100 and 150 in 300: a sixth and a third of half the path.
        {"proportional_spacing",
         ", \"spacingMode\": \"proportional\", \"spacing\": 0.5",
         false,
         {{0, 0, 0, 1}, {25, 0, 0, 1}, {75, 0, 0, 1}}},
        // Past the ends the path goes on straight.
        {"past_the_end",
         ", \"positionMode\": \"fixed\", \"position\": 280",
         false,
         {{280, 0, 0, 1}, {330, 0, 0, 1}, {430, 0, 0, 1}}},
        {"before_the_start",
         ", \"positionMode\": \"fixed\", \"position\": -20",
         false,
         {{-20, 0, 0, 1}, {30, 0, 0, 1}, {130, 0, 0, 1}}},
        {"offset_rotation", ", \"rotation\": 30", false, {{0, 0, 30, 1}, {50, 0, 30, 1}, {150, 0, 30, 1}}},
        // Y down: the slot's bone mirrors, so the offset turns the other way.
        {"offset_rotation_y_down", ", \"rotation\": 30", true, {{0, 0, -30, 1}, {50, 0, -30, 1}, {150, 0, -30, 1}}},
        {"chain", ", \"rotateMode\": \"chain\", \"spacing\": 10", false, {{0, 0, 0, 1}, {60, 0, 0, 1}, {170, 0, 0, 1}}},
        // Each bone stretched to reach the next place: 60 / 50, 110 / 100, 160 / 150.
        {"chain_scale",
         ", \"rotateMode\": \"chainScale\", \"spacing\": 10",
         false,
         {{0, 0, 0, 1.2f}, {60, 0, 0, 1.1f}, {170, 0, 0, 160.0f / 150}}},
        // Half of every mix: half way from the setup pose (b1 at (0, 40), b2 at (0, 90), b3 at
        // (0, 190), all turned 90) to the places, turned half way.
        {"half_mixes",
         ", \"mixRotate\": 0.5, \"mixX\": 0.5, \"mixY\": 0.5",
         false,
         {{0, 20, 45, 1}, {25, 45, 45, 1}, {75, 95, 45, 1}}},
        {"older_mix_names",
         ", \"rotateMix\": 0, \"translateMix\": 0",
         false,
         {{0, 40, 90, 1}, {0, 90, 90, 1}, {0, 190, 90, 1}}},
        // Places past the float range move nothing.
        {"spacing_past_floats", ", \"spacing\": 3e38", false, {{0, 40, 90, 1}, {0, 90, 90, 1}, {0, 190, 90, 1}}},
        {"mix_y_apart", ", \"mixRotate\": 0, \"mixY\": 0", false, {{0, 40, 90, 1}, {50, 90, 90, 1}, {150, 190, 90, 1}}},
    };
    for (const Row& r : rows) {
        YDown yDown(r.yDown);
        auto data = ReadSkeleton(PathSkeleton(kStraight, r.constraint));
        ASSERT_TRUE(data);
        EXPECT_FALSE(data->plainBones);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        Expected want[3];
        for (int i = 0; i < 3; ++i) want[i] = r.bones[i];
        if (r.yDown)
            for (Expected& e : want) e.y = -e.y;
        ExpectBones(pose, want, r.name);
    }
}

// One curve (0, 0) -> handles (0, 100), (100, 100) -> (100, 0): up, over and down, symmetric
// about x = 50. Its point at parameter t is (300 t^2 - 200 t^3, 300 t - 300 t^2) and its
// direction (600 t - 600 t^2, 300 - 600 t).
const char* const kArch = "\"vertexCount\": 6, \"lengths\": [200], "
                          "\"vertices\": [0, -100, 0, 0, 0, 100, 100, 100, 100, 0, 100, -100]";

TEST(SkeletonPathConstraint, TheFirstBoneLiesOnCurvesAndPastTheirEnds) {
    // Two straight curves, (0, 0) to (100, 0) and on to (100, 300), handles at the thirds; the
    // data says the first is 200 long and both 400.
    const std::string corner = "\"vertexCount\": 9, \"lengths\": [200, 400], \"vertices\": [0, 0, 0, 0, "
                               "33.333333, 0, 66.666667, 0, 100, 0, 100, 100, 100, 200, 100, 300, 100, 300]";
    // Knots at (0, 0), (100, 0) and (100, 300), each handle a third along its straight curve; the
    // closed path comes back from (100, 300) to (0, 0), 316.23 long. 50 before the start is 50
    // back along that last curve: (0, 0) + 50 (0.31623, 0.94868).
    const std::string knots = "\"vertices\": [33.333333, 100, 0, 0, 33.333333, 0, 66.666667, 0, 100, 0, 100, "
                              "100, 100, 200, 100, 300, 66.666667, 200]";
    const std::string closed = "\"closed\": true, \"vertexCount\": 9, \"lengths\": [100, 400, 716.23], " + knots;
    const std::string open = "\"vertexCount\": 9, \"lengths\": [100, 400], " + knots;
    const std::string arch = kArch, bySpeed = ", \"constantSpeed\": true", byData = ", \"constantSpeed\": false";
    const char* before = ", \"positionMode\": \"fixed\", \"position\": -50";
    struct Row {
        const char* name;
        std::string path;
        const char* constraint;
        float x, y, rotation;
    };
    const Row rows[] = {
        {"arch_start", arch + bySpeed, "", 0, 0, 90},
        {"arch_end", arch + bySpeed, ", \"position\": 1", 100, 0, -90},
        // Half the arc's length is its middle, by symmetry: t = 0.5.
        {"arch_middle", arch + bySpeed, ", \"position\": 0.5", 50, 75, 0},
        // Without constant speed a quarter of the data's length is a quarter of the parameter.
        {"arch_quarter_of_the_parameter", arch + byData, ", \"position\": 0.25", 15.625f, 56.25f, 53.1301f},
        {"arch_three_quarters_of_the_parameter", arch + byData, ", \"position\": 0.75", 84.375f, 56.25f, -53.1301f},
        // By arc length the curves share the path 100 to 300; by the data's lengths 200 to 200.
        {"by_arc_on_the_first", corner + bySpeed, ", \"position\": 0.125", 50, 0, 0},
        {"by_arc_near_the_corner", corner + bySpeed, ", \"position\": 0.2", 80, 0, 0},
        {"by_arc_on_the_second", corner + bySpeed, ", \"position\": 0.5", 100, 100, 90},
        {"by_data_on_the_first", corner + byData, ", \"position\": 0.25", 50, 0, 0},
        {"by_data_on_the_second", corner + byData, ", \"position\": 0.75", 100, 150, 90},
        // Before the start a closed path wraps round, an open one goes on straight.
        {"closed_wraps", closed, before, 15.8114f, 47.4342f, -108.4349f},
        {"open_goes_on", open, before, -50, 0, 0},
    };
    for (const Row& r : rows) {
        auto data = ReadSkeleton(PathSkeleton(r.path, r.constraint));
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        const SkeletonBone& b = pose.bones[1];
        EXPECT_NEAR(b.worldX, r.x, 1e-2) << r.name;
        EXPECT_NEAR(b.worldY, r.y, 1e-2) << r.name;
        EXPECT_NEAR(b.WorldRotationX(), r.rotation, 1e-2) << r.name;
    }
}

TEST(SkeletonPathConstraint, BonesOnACurveKeepTheirChainInTheirAppliedPose) {
    // On the arch each bone sits its length along the arc from the one before (a chord shorter
    // than that), and its applied local position in its moved parent's space gives that place.
    auto data = ReadSkeleton(PathSkeleton(kArch, ""));
    ASSERT_TRUE(data);
    SkeletonPose pose(data.get());
    pose.UpdateWorldTransform();
    const SkeletonBone &b1 = pose.bones[1], &b2 = pose.bones[2];
    float lx, ly;
    b1.WorldToLocal(b2.worldX, b2.worldY, lx, ly);
    EXPECT_NEAR(b2.ax, lx, 1e-3) << "the applied position gives the world one";
    EXPECT_NEAR(b2.ay, ly, 1e-3);
    EXPECT_GT(std::hypot(b2.worldX - b1.worldX, b2.worldY - b1.worldY), 40) << "50 along the arc";
    EXPECT_LT(std::hypot(b2.worldX - b1.worldX, b2.worldY - b1.worldY), 50) << "a chord is shorter";
}

TEST(SkeletonPathConstraint, PathsOnBonesAndWeightedPathsMoveWithTheirBones) {
    // The path's own bone "pb" (at (0, 100), turned 90) carries it: the path runs up the world's
    // y axis from (0, 100). Weighted on "pb" alone, the same.
    const std::string bones = "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"pb\", \"parent\": \"root\", \"y\": "
                              "100, \"rotation\": 90}, {\"name\": \"b\", \"parent\": \"root\", \"length\": 10}], "
                              "\"slots\": [{\"name\": \"s\", \"bone\": \"pb\", \"attachment\": \"p\"}], "
                              "\"skins\": {\"default\": {\"s\": {\"p\": {\"type\": \"path\", \"vertexCount\": 6, "
                              "\"lengths\": [300], \"vertices\": ";
    const std::string tail = "}}}}, \"path\": [{\"name\": \"c\", \"bones\": [\"b\"], \"target\": \"s\", "
                             "\"position\": 0.5}]}";
    const char* plain = "[-100, 0, 0, 0, 100, 0, 200, 0, 300, 0, 400, 0]";
    const char* weighted = "[1, 1, -100, 0, 1, 1, 1, 0, 0, 1, 1, 1, 100, 0, 1, 1, 1, 200, 0, 1, 1, 1, 300, 0, 1, "
                           "1, 1, 400, 0, 1]";
    for (const char* vertices : {plain, weighted}) {
        auto data = ReadSkeleton(bones + vertices + tail);
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        const SkeletonBone& b = pose.bones[2];
        EXPECT_NEAR(b.worldX, 0, 1e-2) << vertices;
        EXPECT_NEAR(b.worldY, 250, 1e-2) << vertices;
        EXPECT_NEAR(b.WorldRotationX(), 90, 1e-2) << vertices;
    }
}

TEST(SkeletonPathConstraint, NothingMovesWhileTheSlotShowsNoPath) {
    // The slot's setup attachment is a region; an animation key shows the path.
    const std::string json =
        "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"b\", \"parent\": \"root\", \"y\": 40, \"length\": 10}], "
        "\"slots\": [{\"name\": \"s\", \"bone\": \"root\", \"attachment\": \"r\"}], \"skins\": {\"default\": "
        "{\"s\": {\"r\": {\"width\": 4, \"height\": 4}, \"p\": {\"type\": \"path\", " +
        std::string(kStraight) +
        "}}}}, \"path\": [{\"name\": \"c\", \"bones\": [\"b\"], \"target\": \"s\", \"position\": 0.5}], "
        "\"animations\": {\"show\": {\"slots\": {\"s\": {\"attachment\": [{\"time\": 0, \"name\": \"p\"}]}}}}}";
    auto data = ReadSkeleton(json);
    ASSERT_TRUE(data);
    SkeletonPose pose(data.get());
    pose.UpdateWorldTransform();
    EXPECT_NEAR(pose.bones[1].worldX, 0, 1e-4);
    EXPECT_NEAR(pose.bones[1].worldY, 40, 1e-4) << "a region is no path";
    SkeletonStateData stateData(data.get());
    SkeletonAnimState state(&stateData);
    state.SetAnimation(0, &data->animations[0], false);
    state.Apply(pose);
    pose.UpdateWorldTransform();
    EXPECT_NEAR(pose.bones[1].worldX, 150, 1e-2) << "shown, the path places the bone";
    EXPECT_NEAR(pose.bones[1].worldY, 0, 1e-2);
}

TEST(SkeletonPathConstraint, AnimationsKeyPositionSpacingAndMixes) {
    const std::string keys =
        ", \"animations\": {"
        "\"slide\": {\"path\": {\"c\": {\"position\": [{\"time\": 0}, {\"time\": 1, \"position\": 0.5}]}}}, "
        "\"spread\": {\"path\": {\"c\": {\"spacing\": [{\"time\": 0, \"value\": 10}, {\"time\": 1, \"value\": 30}]}}}, "
        "\"loosen\": {\"path\": {\"c\": {\"mix\": [{\"time\": 0, \"mixRotate\": 0, \"mixX\": 0, \"mixY\": 0}, "
        "{\"time\": 1, \"rotateMix\": 0.5, \"translateMix\": 0.5}]}}}}";
    auto data = ReadSkeleton(PathSkeleton(kStraight, "", keys));
    ASSERT_TRUE(data);
    struct Row {
        const char* name;
        const char* animation;
        float time;
        Expected bones[3];
    };
    const Row rows[] = {
        {"setup", nullptr, 0, {{0, 0, 0, 1}, {50, 0, 0, 1}, {150, 0, 0, 1}}},
        {"slid_half_way", "slide", 0.5f, {{75, 0, 0, 1}, {125, 0, 0, 1}, {225, 0, 0, 1}}},
        {"slid_to_the_last_key", "slide", 3, {{150, 0, 0, 1}, {200, 0, 0, 1}, {300, 0, 0, 1}}},
        {"spread_half_way", "spread", 0.5f, {{0, 0, 0, 1}, {70, 0, 0, 1}, {190, 0, 0, 1}}},
        {"mixes_off", "loosen", 0, {{0, 40, 90, 1}, {0, 90, 90, 1}, {0, 190, 90, 1}}},
        {"mixes_half", "loosen", 1, {{0, 20, 45, 1}, {25, 45, 45, 1}, {75, 95, 45, 1}}},
    };
    for (const Row& r : rows) {
        SkeletonPose pose = PosedAt(*data, r.animation, r.time);
        pose.UpdateWorldTransform();
        ExpectBones(pose, r.bones, r.name);
    }
    // The keyed values go back with the bones' setup pose.
    SkeletonPose pose = PosedAt(*data, "slide", 1);
    EXPECT_FLOAT_EQ(pose.paths[0].position, 0.5f);
    pose.SetBonesToSetupPose();
    EXPECT_EQ(pose.paths[0].position, 0);
}

TEST(SkeletonPathConstraint, OrdersWithIkAndTransformConstraints) {
    // "t" copies the place of "m" (a transform constraint); the path constraint places "m" at the
    // path's middle. Path first: "t" ends at (150, 0); transform first: "t" copies m's setup place.
    const char* json =
        "{\"bones\": [{\"name\": \"root\"}, {\"name\": \"m\", \"parent\": \"root\", \"y\": 40, \"length\": 10}, "
        "{\"name\": \"t\", \"parent\": \"root\"}], \"slots\": [{\"name\": \"s\", \"bone\": \"root\", "
        "\"attachment\": \"p\"}], \"skins\": {\"default\": {\"s\": {\"p\": {\"type\": \"path\", %s}}}}, "
        "\"path\": [{\"name\": \"c\", \"order\": %d, \"bones\": [\"m\"], \"target\": \"s\", \"position\": 0.5}], "
        "\"transform\": [{\"name\": \"k\", \"order\": %d, \"bones\": [\"t\"], \"target\": \"m\", \"mixRotate\": 0, "
        "\"mixScaleX\": 0, \"mixScaleY\": 0, \"mixShearY\": 0}]}";
    struct Row {
        int pathOrder, transformOrder;
        float x, y;
    };
    for (const Row& r : {Row{0, 1, 150, 0}, Row{1, 0, 0, 40}, Row{0, 0, 0, 40}}) {
        char text[1200];
        std::snprintf(text, sizeof text, json, kStraight, r.pathOrder, r.transformOrder);
        auto data = ReadSkeleton(text);
        ASSERT_TRUE(data);
        SkeletonPose pose(data.get());
        pose.UpdateWorldTransform();
        EXPECT_NEAR(pose.bones[1].worldX, 150, 1e-2);
        EXPECT_NEAR(pose.bones[2].worldX, r.x, 1e-2) << r.pathOrder << " " << r.transformOrder;
        EXPECT_NEAR(pose.bones[2].worldY, r.y, 1e-2) << r.pathOrder << " " << r.transformOrder;
    }
}

TEST(SkeletonPathRefusals, NameTheFault) {
    const struct {
        const char* name;
        std::string json;
        const char* message;
    } rows[] = {
        {"too_few_vertices", PathSkeleton("\"vertexCount\": 3, \"lengths\": [], \"vertices\": [0, 0, 0, 0, 1, 0]", ""),
         "needs two knots"},
        {"not_in_threes",
         PathSkeleton("\"vertexCount\": 7, \"lengths\": [1], \"vertices\": [0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0]",
                      ""),
         "come in threes"},
        {"count_out_of_range", PathSkeleton("\"vertexCount\": 1e30, \"lengths\": [], \"vertices\": []", ""),
         "vertex count out of range"},
        {"lengths_missing", PathSkeleton("\"vertexCount\": 6, \"vertices\": [0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0]", ""),
         "one length for each of its curves"},
        {"lengths_falling",
         PathSkeleton("\"closed\": true, \"vertexCount\": 6, \"lengths\": [5, 3], "
                      "\"vertices\": [0, 0, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0]",
                      ""),
         "lengths are negative or fall"},
        {"vertices_short", PathSkeleton("\"vertexCount\": 6, \"lengths\": [3], \"vertices\": [0, 0, 0, 0]", ""),
         "fewer vertices"},
        {"missing_slot", PathSkeleton(kStraight, ", \"target\": \"nowhere\""), "target slot \"nowhere\" not found"},
        {"unknown_rotate_mode", PathSkeleton(kStraight, ", \"rotateMode\": \"sideways\""),
         "unknown rotateMode \"sideways\""},
        {"unknown_spacing_mode", PathSkeleton(kStraight, ", \"spacingMode\": 3"), "\"spacingMode\" is not a text"},
        {"unknown_position_mode", PathSkeleton(kStraight, ", \"positionMode\": \"middle\""),
         "unknown positionMode \"middle\""},
        {"bone_twice", PathSkeleton(kStraight, ", \"bones\": [\"b1\", \"b1\"]"), "names a bone twice"},
        {"keys_of_no_constraint",
         PathSkeleton(kStraight, "", ", \"animations\": {\"a\": {\"path\": {\"d\": {\"position\": [{\"time\": 0}]}}}}"),
         "path \"d\": no such constraint"},
    };
    for (const auto& r : rows) {
        std::string error;
        EXPECT_FALSE(std::unique_ptr<SkeletonData>(Skeleton_ReadJson(r.json.data(), r.json.size(), nullptr, error)))
            << r.name;
        EXPECT_NE(error.find(r.message), std::string::npos) << r.name << ": " << error;
    }
}

} // namespace

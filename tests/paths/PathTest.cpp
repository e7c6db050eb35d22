// Paths: the computed polyline and smoothing, positions along it, the table and its PATH chunk,
// the path built-ins with their errors, and instances following a path with each end action.
#include "support/AssetChunks.h"
#include "support/EventsTestSupport.h"

#include "Files/Code/Function.h"
#include "Files/Path/Path_Class.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace events_test;

namespace {

// Gives each test an empty path table and a freshly filled function registry, so a test can count
// on its first path having index 0. Call finds a built-in in g_FunctionTable by name and runs it
// the way a script would, and Real reduces its result to a number. Reported looks for error text
// in the console capture. Some tests skip the built-ins and work on CPath or the loader directly.
class PathTest : public EventsTest {
protected:
    // The base set-up runs first. The registry is emptied before the two registration calls fill
    // it again, since resetting afterwards would remove the built-ins that Call looks up.
    void SetUp() override {
        EventsTest::SetUp();
        Path_FreeAll();
        Function_ResetRegistry();
        Path_RegisterFunctions();
        Path_RegisterStartEnd([](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
    }
    void TearDown() override {
        Function_ResetRegistry();
        Path_FreeAll();
        EventsTest::TearDown();
    }
    // The instance is passed as both self and other; null stands for a call made outside any
    // instance.
    RValue Call(const char* name, CInstance* self, std::vector<double> numbers) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue> args(numbers.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) args[k].InitNumber(numbers[k]);
        RValue r;
        // Set beforehand so that a built-in which writes no result still leaves a defined value to
        // return.
        r.InitUndefined();
        g_FunctionTable[id].function(r, self, self, static_cast<int>(args.size()), args.data());
        return r;
    }
    // A path handle can come back as a reference, whose low 32 bits hold the index. Going through
    // int32 keeps the sign, so a low half of 0xFFFFFFFF reads as -1. The number can be passed
    // straight back as an argument.
    double Real(const char* name, std::vector<double> numbers, CInstance* self = nullptr) {
        RValue r = Call(name, self, std::move(numbers));
        return r.Kind() == VALUE_REF ? double(std::int32_t(r.v64 & 0xFFFFFFFF)) : r.AsReal();
    }
    bool Reported(const char* text) const { return console_.text.find(text) != std::string::npos; }
};

TEST_F(PathTest, NewPathsAreClosedStraightAndComputedOnEveryChange) {
    const double p = Real("path_add", {});
    EXPECT_EQ(Real("path_get_closed", {p}), 1);
    EXPECT_EQ(Real("path_get_kind", {p}), 0);
    EXPECT_EQ(Real("path_get_precision", {p}), 4);
    Call("path_add_point", nullptr, {p, 0, 0, 100});
    Call("path_add_point", nullptr, {p, 100, 0, 50});
    // Two points give three computed ones because a closed path returns to its first point: 100
    // out and 100 back make the length 200. Opening it drops the return leg.
    EXPECT_EQ(Path_Get(int(p))->GetComputedCount(), 3);
    EXPECT_EQ(Real("path_get_length", {p}), 200);
    Call("path_set_closed", nullptr, {p, 0});
    EXPECT_EQ(Path_Get(int(p))->GetComputedCount(), 2);
    EXPECT_EQ(Real("path_get_length", {p}), 100);
    EXPECT_EQ(Real("path_get_x", {p, 0.5}), 50);
    // Speed is interpolated like position: halfway between 100 and 50 is 75.
    EXPECT_EQ(Real("path_get_speed", {p, 0.5}), 75);
    EXPECT_EQ(Real("path_get_x", {p, 7}), 100); // clamped
    Call("path_set_precision", nullptr, {p, 20});
    // The built-in limits precision to 8, while CPath::Load further down keeps whatever number it
    // is given.
    EXPECT_EQ(Real("path_get_precision", {p}), 8);
    Call("path_set_kind", nullptr, {p, 2});
    EXPECT_EQ(Real("path_get_kind", {p}), 0);
    EXPECT_EQ(Real("path_get_point_x", {p, 99}), 0);
    // A point index out of range gives speed 1, whereas a position on a path without points gives
    // speed 100.
    EXPECT_EQ(Real("path_get_point_speed", {p, 99}), 1);
    const double empty = Real("path_add", {});
    EXPECT_EQ(Real("path_get_x", {empty, 0.5}), 0);
    EXPECT_EQ(Real("path_get_speed", {empty, 0.5}), 100);
}

TEST_F(PathTest, SmoothingKeepsTheEndsAndPrecisionBoundsTheDepth) {
    CPath path;
    path.SetClosed(false);
    path.SetKind(kPathKindSmooth);
    path.AddPoint(0, 0, 100);
    path.AddPoint(100, 0, 100);
    path.AddPoint(100, 100, 100);
    path.SetPrecision(0);
    // At precision 0 only the two ends remain, so the middle point, which merely pulls the curve,
    // does not appear among the computed points.
    EXPECT_EQ(path.GetComputedCount(), 2);
    EXPECT_EQ(path.GetComputed(1).x, 100);
    EXPECT_EQ(path.GetComputed(1).y, 100);
    path.SetPrecision(1);
    EXPECT_EQ(path.GetComputedCount(), 3); // one midpoint between the ends
    path.SetPrecision(8);
    EXPECT_GT(path.GetComputedCount(), 10);
    // The curve stays inside the hull of its control points and shorter than the polyline.
    EXPECT_LT(path.GetLength(), 200);
    // The hull is the triangle (0,0), (100,0), (100,100), where x is never less than y; the small
    // tolerance absorbs float rounding.
    for (int i = 0; i < path.GetComputedCount(); ++i) EXPECT_GE(path.GetComputed(i).x, path.GetComputed(i).y - 1e-3);
    // A precision from a damaged data file is kept but bounds no deeper smoothing than 16 levels;
    // a negative one smooths nothing.
    const PathPoint far[3] = {{0, 0, 100}, {1e30f, 0, 100}, {1e30f, 1e30f, 100}};
    path.Load(kPathKindSmooth, false, 1000000, far, 3);
    EXPECT_EQ(path.GetPrecision(), 1000000);
    // Sixteen halvings make 65536 pieces and so 65537 points. With coordinates of 1e30 the pieces
    // are still huge at that depth, so the level limit alone decides the count.
    EXPECT_EQ(path.GetComputedCount(), (1 << 16) + 1);
    path.Load(kPathKindSmooth, false, -3, far, 3);
    EXPECT_EQ(path.GetComputedCount(), 2);
}

TEST_F(PathTest, TransformsWorkAboutTheCentre) {
    CPath path;
    path.AddPoint(0, 0, 100);
    path.AddPoint(10, 0, 100);
    path.Mirror();
    // The centre is (5,0), so mirroring swaps the two x values and point 0 moves from 0 to 10.
    EXPECT_EQ(path.GetPoint(0).x, 10);
    // A quarter turn counter-clockwise on a screen whose y axis points down: up.
    path.Rotate(90);
    EXPECT_NEAR(path.GetPoint(0).x, 5, 1e-4);
    EXPECT_NEAR(path.GetPoint(0).y, -5, 1e-4);
    path.Reverse();
    EXPECT_NEAR(path.GetPoint(1).y, -5, 1e-4);
    path.Shift(1, 2);
    path.Scale(2, 2);
    // After reversing, the points are (5,5) and (5,-5); the shift makes them (6,7) and (6,-3).
    // Their centre is y = 2, and doubling the offsets of 5 gives 12 and -8.
    EXPECT_NEAR(path.GetPoint(0).y, 12, 1e-4);
    EXPECT_NEAR(path.GetPoint(1).y, -8, 1e-4);
}

TEST_F(PathTest, TableErrorsAndNames) {
    const double p = Real("path_add", {});
    EXPECT_STREQ(Path_GetName(int(p)), "__newpath0");
    Call("path_assign", nullptr, {p, p});
    EXPECT_TRUE(Reported("ERROR: Can not assign a path to itself!"));
    EXPECT_TRUE(Reported("Error assigning a path."));
    EXPECT_EQ(Real("path_delete", {p}), 1);
    EXPECT_EQ(Real("path_delete", {p}), 0);
    EXPECT_TRUE(Reported("Trying to delete non-existing path."));
    EXPECT_EQ(Real("path_duplicate", {p}), 0);
    EXPECT_TRUE(Reported("Trying to duplicate non-existing path."));
    EXPECT_EQ(Real("path_exists", {p}), 0);
    EXPECT_EQ(Real("path_get_length", {p}), -1);
    Call("path_append", nullptr, {p, p});
    EXPECT_TRUE(Reported("Appending to non-existing path."));
    Call("path_get_length", nullptr, {50});
    // The deleted path still occupies its slot, so the table size reads 1.
    EXPECT_TRUE(Reported("invalid reference to (path) - requested 50 max is 1")) << console_.text;
    const double q = Real("path_duplicate", {Real("path_add", {})});
    // Index 0 is not reused: the new path takes 1 and its duplicate 2, and the duplicate gets a
    // generated name of its own.
    EXPECT_STREQ(Path_GetName(int(q)), "__newpath2");
}

TEST_F(PathTest, TheChunkLoadsPathsNamesAndEmptySlots) {
    qfbuild::PathDesc square{true, "pa_square", 0, true, 4, {{0, 0, 100}, {10, 0, 100}, {10, 10, 100}, {0, 10, 100}}};
    qfbuild::PathDesc none;
    none.present = false;
    test_support::LoadAssets({square, none}, {});
    ASSERT_EQ(Path_Count(), 2);
    EXPECT_STREQ(Path_GetName(0), "pa_square");
    EXPECT_EQ(Path_FindByName("pa_square"), 0);
    // Four sides of 10, the last being the closing one.
    EXPECT_EQ(Path_Get(0)->GetLength(), 40);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    g_DataFile = DataFileImage{};
}

TEST_F(PathTest, TheChunkRefusesPointsPastItsEnd) {
    qfbuild::PathDesc p{true, "pa", 0, false, 4, {{0, 0, 100}, {5, 5, 100}}};
    std::vector<std::uint8_t> image = test_support::AssetImage({p}, {});
    std::uint32_t len = 0;
    std::uint8_t* chunk = test_support::AssetChunk(image, "PATH", &len);
    ASSERT_NE(chunk, nullptr);
    // The entry's point count (after name, kind, closed, precision) made far too large.
    std::uint32_t entry;
    // The chunk starts with a count, then entry offsets measured from the start of the image, not
    // of the chunk. Four 4-byte fields precede the point count, hence the 16 below.
    std::memcpy(&entry, chunk + 4, 4);
    const std::uint32_t huge = 0x10000000;
    std::memcpy(image.data() + entry + 16, &huge, 4);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    // One bad entry does not fail the load; its slot is left empty and the error is reported.
    EXPECT_TRUE(Path_Load(chunk, len, image.data()));
    EXPECT_FALSE(Path_Exists(0));
    EXPECT_TRUE(Reported("Chunk PATH: path 0's 268435456 points run past the chunk")) << console_.text;
    // The global points into the local image, so it must be cleared before that vector goes away.
    g_DataFile = DataFileImage{};
}

TEST_F(PathTest, FollowingWithEachEndAction) {
    LoadObjects({Obj("A")});
    CPath* line = Path_Get(Path_Add());
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(10, 0, 100);
    struct Case {
        const char* name;
        int action;
        float speed;
        int steps;
        float x, position;
        int index; // -1: stopped
        bool endedOnLastStep;
    };
    // On a line of length 10, speed 5 advances the position by 0.5 a step. Reversing at speed 4
    // goes 0.4, 0.8, then 1.2 held at 1; the way back gives 0.6 and 0.2, and the sixth step is
    // held at 0.
    const Case cases[] = {
        {"stop at the end", 0, 5, 2, 10, 1, -1, true},
        {"restart", 1, 5, 3, 5, 0.5f, 0, false},
        {"continue moves the start on", 2, 5, 3, 15, 0.5f, 0, false},
        {"reverse turns at the end", 3, 4, 3, 10, 1, 0, true},
        {"reverse comes back", 3, 4, 5, 2, 0.2f, 0, false},
        {"reverse turns again at the start", 3, 4, 6, 0, 0, 0, true},
        {"backwards from the end", 0, -5, 2, 0, 0, -1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CInstance* i = Make(0, 100, 100);
        i->StartPath(0, k.speed, 1, 0, false, k.action);
        // An absolute start moves the instance from (100,100) onto the path, and a negative speed
        // begins at the far end.
        EXPECT_EQ(i->x, k.speed < 0 ? 10 : 0);
        bool ended = false;
        // Each step overwrites the flag, so only the last step's result is compared; an end
        // reached earlier, as in the restart case, does not show.
        for (int s = 0; s < k.steps; ++s) ended = i->StepPath();
        EXPECT_NEAR(i->x, k.x, 1e-4);
        EXPECT_NEAR(i->m_pPathTimeline->pathPosition, k.position, 1e-4);
        EXPECT_EQ(i->m_pPathTimeline->pathIndex, k.index);
        EXPECT_EQ(ended, k.endedOnLastStep);
        // Path movement leaves the instance's own speed at zero.
        EXPECT_EQ(i->speed, 0);
    }
}

TEST_F(PathTest, RelativeStartsScaleAndMissingPaths) {
    LoadObjects({Obj("A")});
    CPath* line = Path_Get(Path_Add());
    line->SetClosed(false);
    line->AddPoint(0, 0, 100);
    line->AddPoint(0, 10, 50); // half speed at the end
    CInstance* i = Make(0, 100, 100);
    // The last argument here means absolute, the opposite sense of StartPath's relative flag, so 0
    // keeps the instance where it stands.
    Call("path_start", i, {0, 2, 0, 0}); // relative
    EXPECT_EQ(i->x, 100);
    i->StepPath();
    EXPECT_NEAR(i->y, 102, 1e-4);
    EXPECT_EQ(i->direction, 270);
    i->StartPath(0, 2, 2, 90, true, 0); // twice the size, turned a quarter
    i->StepPath();
    // One step of the path's first tenth, doubled, turned from down to the right.
    EXPECT_NEAR(i->x, 102, 1e-3);
    EXPECT_NEAR(i->y, 102, 1e-3);
    // A path that does not exist, one deleted while followed, and path_end.
    i->StartPath(7, 1, 1, 0, false, 0);
    EXPECT_EQ(i->m_pPathTimeline->pathIndex, -1);
    i->StartPath(0, 1, 1, 0, false, 0);
    Path_Delete(0);
    // The step finds the path gone and reports no end reached. The line pointer must not be used
    // after the delete.
    EXPECT_FALSE(i->StepPath());
    Call("path_end", i, {});
    EXPECT_EQ(i->m_pPathTimeline->pathIndex, -1);
    Call("path_start", nullptr, {0, 1, 0, 0});
    EXPECT_TRUE(Reported("path_start :: function cannot be called from outside the scope of an instance"));
}

// The fuzz target's seeds; QF_WRITE_FUZZ_SEEDS=<folder> writes them.
TEST(PathFuzzSeeds, WrittenWhenAsked) {
    const char* folder = std::getenv("QF_WRITE_FUZZ_SEEDS");
    if (!folder) GTEST_SKIP() << "QF_WRITE_FUZZ_SEEDS not set";
    qfbuild::PathDesc p{true, "pa", 1, true, 4, {{0, 0, 100}, {32, 0, 50}, {32, 32, 100}}};
    qfbuild::TimeLineDesc t{true, "tl", {{0, 0}, {10, -1}, {20, 1}}};
    qfbuild::PathDesc noPath;
    noPath.present = false;
    qfbuild::TimeLineDesc noTimeline;
    noTimeline.present = false;
    // Each seed pairs a filled entry with an absent one, so both kinds of slot are represented.
    const std::pair<const char*, std::vector<std::uint8_t>> seeds[] = {
        {"seed-path.bin", test_support::AssetImage({p, noPath}, {})},
        {"seed-timeline.bin", test_support::AssetImage({}, {t, noTimeline})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // A failed open also leaves the stream in a failed state, so this one check covers opening
        // and writing. The folder has to exist already, as ofstream does not create it.
        ASSERT_TRUE(out.good());
    }
}

} // namespace

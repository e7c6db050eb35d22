// Motion planning as scripts call it: grids of blocked cells and their breadth-first paths, the
// conversions with data-structure grids, and linear and potential stepping of self around solid
// instances, one step a call or simulated into a path.
#include "TestSprites.h"
#include "support/BuiltinByName.h"
#include "support/EventsTestSupport.h"

#include "Files/Code/Function.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Motion/MotionPlanning.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Object/Object_Services.h"
#include "Files/Path/Path_Class.h"

#include <cmath>
#include <string>

using namespace events_test;

namespace {

enum : int { Walker = 0, Wall = 1 };

class MotionPlanningTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        qfbuild::ObjectDesc wall = Obj("Wall");
        wall.solid = true;
        LoadObjects({Obj("Walker"), wall});
        TestSprites_Install();
        Function_ResetRegistry();
        Function_Motion_Register([](const char* n, BuiltinFunction fn, int argc) { Function_Add(n, fn, argc, false); });
        Function_DS_Register();
        path = Path_Add();
    }
    void TearDown() override {
        MotionGrid_FreeAll();
        Path_FreeAll();
        Function_ResetRegistry();
        EventsTest::TearDown();
    }
    CInstance* Put(int object, float x, float y, int sprite = kSprite16) {
        CInstance* i = Make(object, x, y);
        i->sprite_index = sprite;
        i->ComputeBoundingBox();
        return i;
    }
    double Call(const char* name, std::vector<double> numbers, CInstance* self = nullptr) {
        std::vector<RValue> args(numbers.size());
        for (std::size_t k = 0; k < numbers.size(); ++k) args[k].InitNumber(numbers[k]);
        RValue r = test_support::CallBuiltinByName(name, args, self, self);
        const double out = r.Kind() == VALUE_UNDEFINED ? NAN : r.ToReal();
        r.Release();
        return out;
    }
    // The path's points as "x,y" joined by spaces.
    std::string Points() const {
        std::string out;
        const CPath* p = Path_Get(path);
        for (int k = 0; k < p->GetNumber(); ++k) {
            const PathPoint q = p->GetPoint(k);
            out += (out.empty() ? "" : " ") + std::to_string(int(std::lround(q.x))) + "," +
                   std::to_string(int(std::lround(q.y)));
        }
        return out;
    }
    // A 5 x 5 grid of 10-pixel cells at (0, 0) with a wall down column 2, rows 0 to 3.
    double WalledGrid() {
        const double g = Call("mp_grid_create", {0, 0, 5, 5, 10, 10});
        Call("mp_grid_add_rectangle", {g, 20, 0, 29, 39});
        return g;
    }
    int path = -1;
};

TEST_F(MotionPlanningTest, GridCellsRectanglesAndTheTable) {
    const double g = Call("mp_grid_create", {0, 0, 4, 3, 32, 32});
    EXPECT_EQ(g, 0);
    // A rectangle reaching before the grid is clamped to its first cell only.
    Call("mp_grid_add_rectangle", {g, -5, -5, 5, 5});
    std::string cells;
    for (int v = 0; v < 3; ++v)
        for (int h = 0; h < 4; ++h) cells += Call("mp_grid_get_cell", {g, double(h), double(v)}) < 0 ? '#' : '.';
    EXPECT_EQ(cells, "#..."
                     "...."
                     "....");
    Call("mp_grid_add_cell", {g, 3, 2});
    Call("mp_grid_add_cell", {g, 4, 2}); // outside: ignored
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 3, 2}), -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 4, 2}), -1); // outside reads -1
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 1, 1}), 0);
    Call("mp_grid_clear_rectangle", {g, 0, 0, 200, 200});
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 3, 2}), 0);
    // Destroyed grids leave a slot the next one takes; their built-ins do nothing.
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 2, 2, 8, 8}), 1);
    Call("mp_grid_destroy", {0});
    EXPECT_EQ(Call("mp_grid_get_cell", {0, 0, 0}), -1);
    int highest = 0, size = 0;
    EXPECT_EQ(MotionGrid_Count(&highest, &size), 1);
    EXPECT_EQ(highest, 1);
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 2, 2, 8, 8}), 0);
    // Grids of no cells, and of more cells than memory holds, are neutral.
    const double empty = Call("mp_grid_create", {0, 0, 0, 0, 8, 8});
    Call("mp_grid_add_rectangle", {empty, 0, 0, 100, 100});
    EXPECT_EQ(Call("mp_grid_path", {empty, double(path), 1, 1, 2, 2, 1}), 0);
    console_.text.clear();
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 100000, 100000, 1, 1}), -1);
    EXPECT_EQ(console_.Count("too large"), 1) << console_.text;
}

// A grid of cells of no size is made of one-pixel cells (no cell index divides by zero), and one
// of more cells than a grid can hold is refused with -1 and a message instead of an allocation.
TEST_F(MotionPlanningTest, GridSizesThatCannotBeSearchedAreRefusedOrBounded) {
    const double g = Call("mp_grid_create", {0, 0, 4, 4, 0, -3});
    ASSERT_GE(g, 0);
    Call("mp_grid_add_cell", {g, 2, 2});
    EXPECT_EQ(Call("mp_grid_path", {g, double(path), 0, 0, 3, 3, 1}), 1);
    EXPECT_EQ(Call("mp_grid_create", {0, 0, 100000, 100000, 8, 8}), -1);
    EXPECT_NE(console_.text.find("mp_grid_create :: a grid of 100000 x 100000 cells is too large"), std::string::npos);
}

TEST_F(MotionPlanningTest, GridPathsGoRoundWallsThroughCellCentres) {
    const double g = WalledGrid();
    const struct {
        const char* name;
        double xs, ys, xg, yg, diagonal, found;
        const char* points;
    } cases[] = {
        {"start and goal in one cell", 1, 1, 8, 8, 0, 1, "1,1 8,8"},
        // Back from the goal trying left, right, up, down: up column 3, along row 4 under the wall,
        // up column 0 from the start; only axis moves.
        {"round the wall", 5, 5, 45, 5, 0, 1, "5,5 5,15 5,25 5,35 5,45 15,45 25,45 35,45 35,35 35,25 35,15 35,5 45,5"},
        // With diagonals (12 moves become 10): none cuts a corner of the wall's bottom cell, so
        // the route turns under it through (2, 4) and (3, 4) before the diagonal to (4, 3).
        {"round the wall, diagonals", 5, 5, 45, 5, 1, 1,
         "5,5 15,15 15,25 15,35 15,45 25,45 35,45 45,35 45,25 45,15 45,5"},
        {"goal in the wall", 5, 5, 25, 5, 0, 0, ""},
        {"start outside", -20, 5, 45, 5, 0, 0, ""},
    };
    for (const auto& c : cases) {
        Path_Get(path)->Clear();
        EXPECT_EQ(Call("mp_grid_path", {g, double(path), c.xs, c.ys, c.xg, c.yg, c.diagonal}), c.found) << c.name;
        EXPECT_EQ(Points(), c.points) << c.name;
    }
    // The marks of a search are cleared: the same call twice gives the same path, and a failed
    // search leaves the last path as it was.
    Call("mp_grid_path", {g, double(path), 5, 5, 45, 5, 1});
    const std::string first = Points();
    EXPECT_EQ(Call("mp_grid_path", {g, double(path), 5, 5, 45, 5, 1}), 1);
    EXPECT_EQ(Points(), first);
    EXPECT_EQ(Call("mp_grid_path", {g, double(path), 5, 5, 25, 5, 1}), 0);
    EXPECT_EQ(Points(), first);
    for (int h = 0; h < 5; ++h)
        for (int v = 0; v < 5; ++v) EXPECT_LE(Call("mp_grid_get_cell", {g, double(h), double(v)}), 0);
    // A missing path is reported and nothing is returned.
    console_.text.clear();
    EXPECT_TRUE(std::isnan(Call("mp_grid_path", {g, 99, 5, 5, 45, 5, 1})));
    EXPECT_EQ(console_.Count("Trying to assign to a non-existing path."), 1);
}

TEST_F(MotionPlanningTest, InstancesBlockTheCellsTheyCover) {
    const double g = Call("mp_grid_create", {0, 0, 6, 2, 10, 10});
    Put(Wall, 10, 0); // [10, 26) x [0, 16): columns 1 and 2, rows 0 and 1
    Put(Walker, 45, 5, kSprite32x8);
    Call("mp_grid_add_instances", {g, double(Wall), 0});
    std::string cells;
    for (int v = 0; v < 2; ++v)
        for (int h = 0; h < 6; ++h) cells += Call("mp_grid_get_cell", {g, double(h), double(v)}) < 0 ? '#' : '.';
    EXPECT_EQ(cells, ".##..."
                     ".##...");
}

TEST_F(MotionPlanningTest, DataStructureGridsBothWays) {
    const double g = WalledGrid();
    RValue size[2];
    size[0].InitNumber(5);
    size[1].InitNumber(5);
    std::vector<RValue> create(size, size + 2);
    const double ds = test_support::CallBuiltinByName("ds_grid_create", create, nullptr, nullptr).ToReal();
    Call("mp_grid_to_ds_grid", {g, ds});
    EXPECT_EQ(Call("ds_grid_get", {ds, 2, 0}), -1);
    EXPECT_EQ(Call("ds_grid_get", {ds, 0, 0}), 0);
    // Back with every value that is not 0 blocking: the wall moves to row 4.
    Call("ds_grid_clear", {ds, 0});
    Call("ds_grid_set", {ds, 4, 4, 7});
    Call("ds_grid_to_mp_grid", {ds, g});
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 2, 0}), 0);
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 4, 4}), -1);
    // Grids of other sizes are refused with their messages.
    size[0].InitNumber(3);
    std::vector<RValue> small(size, size + 2);
    const double other = test_support::CallBuiltinByName("ds_grid_create", small, nullptr, nullptr).ToReal();
    console_.text.clear();
    Call("ds_grid_to_mp_grid", {other, g});
    Call("mp_grid_to_ds_grid", {g, other});
    Call("mp_grid_to_ds_grid", {g, 1234});
    EXPECT_EQ(console_.Count("ds_grid_to_mp_grid :: Error, grid sizes do not match"), 1) << console_.text;
    EXPECT_EQ(console_.Count("Error, grid sizes do not match (mp_grid_to_ds_grid) "), 1) << console_.text;
    EXPECT_EQ(console_.Count("Invalid source or destination grid"), 1) << console_.text;
    EXPECT_EQ(Call("mp_grid_get_cell", {g, 4, 4}), -1);
}

TEST_F(MotionPlanningTest, LinearAndPotentialSteps) {
    CInstance* self = Put(Walker, 0, 0);
    // Within the step: onto the goal, 1.
    EXPECT_EQ(Call("mp_linear_step", {2, 0, 5, 0}, self), 1);
    EXPECT_EQ(self->x, 2);
    // A blocked goal within the step: stays, still 1.
    Put(Wall, 40, 0);
    self->SetPosition(36, 0);
    EXPECT_EQ(Call("mp_linear_step", {40, 0, 5, 0}, self), 1);
    EXPECT_EQ(self->x, 36);
    // A step towards a far goal moves by the step and turns self towards it.
    self->SetPosition(0, 100);
    EXPECT_EQ(Call("mp_linear_step", {0, 200, 10, 0}, self), 0);
    EXPECT_EQ(self->y, 110);
    EXPECT_EQ(self->direction, 270);
    // The potential step: it keeps three steps of room ahead (settings 30, 10, 3), turns at most
    // 30 degrees a step (on the spot when nothing is free) and so goes round the wall to the goal,
    // never stepping into it.
    self->SetPosition(0, 0);
    self->SetDirection(0);
    EXPECT_EQ(Call("mp_potential_step", {100, 0, 8, 0}, self), 0);
    EXPECT_EQ(self->x, 8); // the way ahead is free
    EXPECT_EQ(Call("mp_potential_step", {100, 0, 8, 0}, self), 0);
    EXPECT_EQ(self->x, 8); // the look-ahead meets the wall at every turn allowed: it turns on the spot
    EXPECT_EQ(self->direction, 30);
    int steps = 0;
    bool reached = false;
    while (!reached && steps++ < 200) {
        reached = Call("mp_potential_step", {100, 0, 8, 0}, self) == 1;
        EXPECT_TRUE(Command_PlaceFree(self, self->x, self->y)) << steps;
    }
    EXPECT_TRUE(reached);
    EXPECT_EQ(self->x, 100);
    EXPECT_EQ(self->y, 0);
    // Settings below 1 are raised to 1: a turn of 1 degree a call and no turn on the spot.
    Call("mp_potential_settings", {0, 0, 0, 0});
    self->SetPosition(36, 0);
    self->SetDirection(90);
    EXPECT_EQ(Call("mp_potential_step", {100, 0, 8, 0}, self), 0);
    EXPECT_EQ(self->direction, 90);
    EXPECT_EQ(self->x, 36);
    Call("mp_potential_settings", {30, 10, 3, 1});
}

TEST_F(MotionPlanningTest, SimulatedPathsPutSelfBack) {
    CInstance* self = Put(Walker, 0, 0);
    self->SetDirection(45);
    EXPECT_EQ(Call("mp_linear_path", {double(path), 25, 0, 10, 0}, self), 1);
    EXPECT_EQ(Points(), "0,0 10,0 20,0 25,0");
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->direction, 45);
    EXPECT_EQ(Call("mp_linear_path", {double(path), 25, 0, 0, 0}, self), 0); // no step
    // A wall across the way: the linear path stops, the potential one goes round.
    for (int y = -64; y <= 64; y += 16) Put(Wall, 40, float(y));
    EXPECT_EQ(Call("mp_linear_path", {double(path), 100, 0, 8, 0}, self), 0);
    EXPECT_EQ(Call("mp_potential_path", {double(path), 100, 0, 8, 4, 0}, self), 1);
    EXPECT_EQ(Points().substr(Points().rfind(' ') + 1), "100,0");
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 0);
    // A factor below 1 fails at once; a goal inside the wall fails once past the length limit,
    // and self is back.
    EXPECT_EQ(Call("mp_potential_path", {double(path), 100, 0, 8, 0.5, 0}, self), 0);
    EXPECT_EQ(Call("mp_potential_path", {double(path), 44, 4, 8, 2, 0}, self), 0);
    EXPECT_EQ(self->x, 0);
    EXPECT_EQ(self->y, 0);
    // The object forms avoid that object, solid or not.
    EXPECT_EQ(Call("mp_linear_path_object", {double(path), 100, 0, 8, double(Wall)}, self), 0);
    console_.text.clear();
    EXPECT_TRUE(std::isnan(Call("mp_linear_path", {99, 100, 0, 8, 0}, self)));
    EXPECT_EQ(console_.Count("Trying to assign to a non-existing path."), 1);
}

} // namespace

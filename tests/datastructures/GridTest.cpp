// Grid built-ins and the direct grid entries.
#include "DsTestSupport.h"

#include "Files/Support/Support_Random.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

namespace {
// Rows come out one after the other, so cell (x, y) lands at index y * width + x. The number field
// is read without a look at the kind, so this suits grids whose cells are all numbers.
std::vector<double> Cells(const CDS_Grid& g) {
    std::vector<double> out;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x) out.push_back(g.Cell(x, y)->val);
    return out;
}
} // namespace

TEST_F(DsTest, GridCreateAndBounds) {
    EXPECT_EQ(Call("ds_grid_width", {Call("ds_grid_create", {N(0), N(5)})}).val, 0);
    const RValue& bad = Call("ds_grid_create", {N(-1), N(5)});
    EXPECT_EQ(IdOf(bad), -1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"ds_grid_create :: invalid ds_grid size (-1, 5)"});
    // This grid has id 1: the 0 x 5 grid above holds id 0 and the refused one took none. The
    // message below and the direct calls that pass a bare 1 rely on that.
    const RValue g = Call("ds_grid_create", {N(3), N(3)});
    EXPECT_EQ(Call("ds_grid_get", {g, N(3), N(0)}).Kind(), VALUE_UNDEFINED);
    // Output() empties the console text as it returns it, so each later check sees just what was
    // printed since.
    EXPECT_NE(Output().find("Grid 1, index out of bounds reading [3,0] - size is [3,3]"), std::string::npos);
    // The call returns the value the cell held before, here the 0 of a new grid, and then stores
    // 5.
    EXPECT_EQ(Call("ds_grid_set_post", {g, N(0), N(0), N(5)}).val, 0);
    EXPECT_EQ(Call("ds_grid_get", {g, N(0), N(0)}).val, 5);
    RValue out;
    out.InitUndefined();
    DsGrid_GetValue(out, 1, -1, 0);
    EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
    EXPECT_NE(Output().find("reading [-1,0]"), std::string::npos);
    // With the accessors switched to false, an out-of-range read prints nothing. SetUp does not
    // call this selector, so the test sets it back to true itself before it ends.
    DsGrid_SelectAccessors(false);
    DsGrid_GetValue(out, 1, 7, 0);
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Call("ds_grid_get", {g, N(0), N(0)}).val, 5);
    DsGrid_SelectAccessors(true);
    DsGrid_SetValue(9, 0, 0, N(1));
    EXPECT_EQ(Errors(), std::vector<std::string>{"Data structure with index does not exist."});
}

TEST_F(DsTest, GridDiskAndOperations) {
    const RValue g = Call("ds_grid_create", {N(3), N(3)});
    // Centre (1,1), radius 1, value 1: the corners lie at squared distance 2, beyond 1, so a plus
    // shape is filled.
    Call("ds_grid_set_disk", {g, N(1), N(1), N(1), N(1)});
    EXPECT_EQ(Cells(*g_DsGrids.slots[0]), (std::vector<double>{0, 1, 0, 1, 1, 1, 0, 1, 0}));
    // Radius 1.5 squares to 2.25, which takes in the corners too: nine cells of 2 add up to 18.
    Call("ds_grid_set_disk", {g, N(1), N(1), N(1.5), N(2)});
    EXPECT_EQ(Call("ds_grid_get_sum", {g, N(0), N(0), N(2), N(2)}).val, 18);
    Call("ds_grid_set", {g, N(0), N(0), S("a")});
    Call("ds_grid_add", {g, N(0), N(0), S("b")});
    EXPECT_EQ(Text(Call("ds_grid_get", {g, N(0), N(0)})), "ab");
    // Multiplying leaves a string cell as it is, while adding a number to one, as below, replaces
    // the text with the number.
    Call("ds_grid_multiply", {g, N(0), N(0), N(3)});
    EXPECT_EQ(Text(Call("ds_grid_get", {g, N(0), N(0)})), "ab");
    Call("ds_grid_add", {g, N(0), N(0), N(1)});
    EXPECT_EQ(Call("ds_grid_get", {g, N(0), N(0)}).val, 1);
    EXPECT_EQ(Call("ds_grid_value_x", {g, N(0), N(0), N(2), N(2), N(9)}).val, -1);
    // Cell (0,0) now holds 1 and the others 2. The answer 1 shows that the search goes down each
    // column first: (0,1) is met before (1,0), which would give 0.
    EXPECT_EQ(Call("ds_grid_value_y", {g, N(0), N(0), N(2), N(2), N(2)}).val, 1);
}

TEST_F(DsTest, GridStatisticsAndMixedWarning) {
    const RValue g = Call("ds_grid_create", {N(3), N(1)});
    Call("ds_grid_set", {g, N(0), N(0), N(2)});
    Call("ds_grid_set", {g, N(1), N(0), N(4)});
    Call("ds_grid_set", {g, N(2), N(0), S("6")});
    // The two means treat the string "6" differently: the disk mean skips it, (2 + 4) / 2 = 3, and
    // the region mean counts it as a number, (2 + 4 + 6) / 3 = 4.
    EXPECT_EQ(Call("ds_grid_get_disk_mean", {g, N(1), N(0), N(1)}).val, 3);
    EXPECT_EQ(Call("ds_grid_get_mean", {g, N(0), N(0), N(2), N(0)}).val, 4);
    Output();
    Call("ds_grid_get_max", {g, N(0), N(0), N(2), N(0)});
    EXPECT_EQ(Output(), "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n");
}

// Numbers, NaN and strings in one column compare in no consistent order; sorting must still
// move whole rows and lose none of them.
TEST_F(DsTest, GridSortOfMixedKindsKeepsEveryRow) {
    constexpr int kRows = 97;
    const RValue g = Call("ds_grid_create", {N(2), N(kRows)});
    for (int y = 0; y < kRows; ++y) {
        const RValue key = y % 3 == 0 ? N(std::nan("")) : y % 3 == 1 ? S(std::to_string(y).c_str()) : N(kRows - y);
        // Call releases its arguments, so the key's string is given up here and key must not be
        // used again.
        Call("ds_grid_set", {g, N(0), N(y), key});
        // Column 1 keeps each row's original number, by which the rows are recognised after
        // sorting.
        Call("ds_grid_set", {g, N(1), N(y), N(y)});
    }
    for (const bool ascending : {true, false}) {
        Call("ds_grid_sort", {g, N(0), B(ascending)});
        std::vector<int> rows;
        for (int y = 0; y < kRows; ++y) rows.push_back(int(Call("ds_grid_get", {g, N(1), N(y)}).val));
        // The order the sort chose is not checked, just that the row numbers are still 0 to 96,
        // each once.
        std::sort(rows.begin(), rows.end());
        for (int y = 0; y < kRows; ++y) ASSERT_EQ(rows[y], y);
    }
}

TEST_F(DsTest, GridRegionCopyWithinOneGridAndResizeAndSort) {
    const RValue g = Call("ds_grid_create", {N(4), N(1)});
    for (int x = 0; x < 4; ++x) Call("ds_grid_set", {g, N(x), N(0), N(x)});
    // Cells 0 to 2 move one place right over themselves. A plain left-to-right copy would read
    // cells it had already overwritten and give 0, 0, 0, 0.
    Call("ds_grid_set_grid_region", {g, g, N(0), N(0), N(2), N(0), N(1), N(0)});
    EXPECT_EQ(Cells(*g_DsGrids.slots[0]), (std::vector<double>{0, 0, 1, 2}));
    const RValue r = Call("ds_grid_create", {N(4), N(4)});
    Call("ds_grid_clear", {r, N(7)});
    // From 4 x 4 to 2 x 6: the four old rows keep two cells each, eight sevens, and the two new
    // rows are filled with 0.
    Call("ds_grid_resize", {r, N(2), N(6)});
    EXPECT_EQ(Cells(*g_DsGrids.slots[1]), (std::vector<double>{7, 7, 7, 7, 7, 7, 7, 7, 0, 0, 0, 0}));
    const RValue s = Call("ds_grid_create", {N(2), N(3)});
    for (int y = 0; y < 3; ++y) {
        Call("ds_grid_set", {s, N(0), N(y), N(y)});
        Call("ds_grid_set", {s, N(1), N(y), N(10 + y)});
    }
    Call("ds_grid_sort", {s, N(0), B(false)});
    EXPECT_EQ(Cells(*g_DsGrids.slots[2]), (std::vector<double>{2, 12, 1, 11, 0, 10}));
    // Column 2 is outside a grid two cells wide, and the sort leaves the rows as they were.
    Call("ds_grid_sort", {s, N(2), B(true)});
    EXPECT_EQ(Cells(*g_DsGrids.slots[2]), (std::vector<double>{2, 12, 1, 11, 0, 10}));
    const RValue t = Call("ds_grid_create", {N(1), N(1)});
    // The written text belongs to m_keep and is released in TearDown, while Call releases its
    // arguments, so Own passes a reference of its own. Reading also replaces the 1 x 1 size with
    // the written 2 x 3.
    Call("ds_grid_read", {t, Own(Call("ds_grid_write", {s}))});
    EXPECT_EQ(Cells(*g_DsGrids.slots[3]), (std::vector<double>{2, 12, 1, 11, 0, 10}));
}

// List and grid shuffles draw from the game's one generator: a list draws two indices per swap
// (first, then second) 8 x count times, a grid x1, x2, y1, y2 per swap 8 x width x height times
// and wastes a draw of one cell twice. So a seed repeats a shuffle and the shuffle advances the
// sequence that every other random choice reads.
TEST_F(DsTest, ShufflesDrawFromTheGameGenerator) {
    constexpr int kWidth = 3, kHeight = 4, kCells = kWidth * kHeight;
    struct Shuffle {
        const char* name;
        const char* create;
        // Gives the arguments that read the k-th cell; expect replays the shuffle's draws on a
        // plain vector.
        std::vector<RValue> (*at)(const RValue& ds, int k);
        void (*expect)(std::vector<int>& cells);
    };
    const Shuffle shuffles[] = {
        {"ds_list_shuffle", "ds_list_create",
         [](const RValue& ds, int k) {
             return std::vector<RValue>{ds, N(k)};
         },
         [](std::vector<int>& cells) {
             for (int s = 0; s < 8 * kCells; ++s) {
                 // Declarators are initialised from left to right, so a is drawn before b. As two
                 // arguments of one call their order would be unspecified.
                 const std::uint32_t a = Random_Int(kCells), b = Random_Int(kCells);
                 std::swap(cells[a], cells[b]);
             }
         }},
        {"ds_grid_shuffle", "ds_grid_create",
         [](const RValue& ds, int k) {
             // Cell 7 of the 3 x 4 grid is x = 1, y = 2, matching the y * kWidth + x index used in
             // the replay.
             return std::vector<RValue>{ds, N(k % kWidth), N(k / kWidth)};
         },
         [](std::vector<int>& cells) {
             for (int s = 0; s < 8 * kCells; ++s) {
                 const std::uint32_t x1 = Random_Int(kWidth), x2 = Random_Int(kWidth);
                 const std::uint32_t y1 = Random_Int(kHeight), y2 = Random_Int(kHeight);
                 std::swap(cells[y1 * kWidth + x1], cells[y2 * kWidth + x2]);
             }
         }},
    };
    for (const Shuffle& shuffle : shuffles) {
        const bool grid = std::string(shuffle.create) == "ds_grid_create";
        const RValue ds = grid ? Call(shuffle.create, {N(kWidth), N(kHeight)}) : Call(shuffle.create);
        for (int k = 0; k < kCells; ++k) {
            std::vector<RValue> at = shuffle.at(ds, k);
            if (grid)
                Call("ds_grid_set", {at[0], at[1], at[2], N(k)});
            else
                Call("ds_list_add", {ds, N(k)});
        }
        Random_SetSeedLegacy(1234);
        Call(shuffle.name, {ds});
        // The draw after the shuffle marks where the generator stopped; the replay must end at the
        // same place, which equal cells alone would not prove.
        const std::uint32_t next = Random_Next();
        std::vector<int> cells;
        for (int k = 0; k < kCells; ++k)
            cells.push_back(int(Call(grid ? "ds_grid_get" : "ds_list_find_value", shuffle.at(ds, k)).val));
        std::vector<int> expected(kCells);
        std::iota(expected.begin(), expected.end(), 0);
        Random_SetSeedLegacy(1234);
        shuffle.expect(expected);
        EXPECT_EQ(cells, expected) << shuffle.name;
        EXPECT_EQ(Random_Next(), next) << shuffle.name;
    }
}

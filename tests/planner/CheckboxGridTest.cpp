// The checkbox grid driven by pushed SDL presses: the select-all row, the boxes' edges, the row
// buttons, removing a row, its scrollbar's place and its ticks and dashes read back from the frame,
// in box fonts (glyphs 10 wide).
#include "WidgetFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;
using app::At;
using app::Is;

namespace {
V Texts(std::initializer_list<const char*> texts) {
    V list = qf::NewArray();
    int i = 0;
    for (const char* t : texts) qf::SetIndex(list, i++, t);
    return list;
}
void Build(const qf::Ctx& c, const V& grid) {
    qf::Ctx in = c;
    app::bi::draw_set_font(in, app::G(v::font_main));
    for (qf::With w(in, grid); w.next();) app::bi::event_user(in, 0);
}
void Tick(const V& grid, int i, int j) {
    V row = At(app::Of(grid, v::grid), i);
    qf::SetIndex(row, j, true);
}
// The grid G at (100, 100), 400 x 300, boxes 20 high: headers "AAAA" ... make the columns 50
// apart and the labels ("All", "r1" ...) a column 40 wide, so that column j's boxes span
// x 155 + 50j .. 175 + 50j and row i's y 130 + 30i .. 150 + 30i. The delete icon spans x 470-490;
// with E = 20 Decline spans x 320-410 and Accept 420-500.
void Configure(const qf::Ctx& c, const V& g, const std::string& setup, int columns) {
    app::SetG(v::event_height_max, 20);
    const std::pair<const qf::Var*, V> fields[] = {
        {&v::x, 100},
        {&v::y, 100},
        {&v::w, 400},
        {&v::h, 300},
        {&v::box_h, 20},
        {&v::grid_w, columns},
        {&v::grid_h, 5},
        {&v::color, 0},
        {&v::change, -1},
        {&v::delete_item, -1},
        {&v::ad_item, -1},
        {&v::ad_value, false},
        {&v::delete_var, false},
        {&v::default_row, true},
        {&v::accept_decline, false},
        {&v::draw_y_offset, 0},
    };
    for (const auto& [field, value] : fields) app::SetOf(g, *field, value);
    app::SetOf(g, v::grid_text_h, HasWord(setup, "noheaders") ? V(0) : Texts({"AAAA", "BBBB", "CCCC"}));
    app::SetOf(g, v::grid_text_v, HasWord(setup, "short") ? Texts({"All"}) : Texts({"All", "r1", "r2", "r3", "r4"}));
    if (HasWord(setup, "delete")) app::SetOf(g, v::delete_var, true);
    if (HasWord(setup, "nodefault")) app::SetOf(g, v::default_row, false);
    if (HasWord(setup, "pair")) app::SetOf(g, v::accept_decline, true);
    if (HasWord(setup, "single")) app::SetOf(g, v::grid_h, 1);
    if (HasWord(setup, "unbuilt")) {
        app::SetOf(g, v::grid, 0);
        return;
    }
    Build(c, g);
    if (HasWord(setup, "flat")) app::SetOf(g, v::h, 0);
    if (HasWord(setup, "half")) Tick(g, 1, 0), Tick(g, 2, 0);
    if (HasWord(setup, "quarter")) Tick(g, 1, 0);
}
std::string Column(const V& g, int j) {
    std::string out;
    const V grid = app::Of(g, v::grid);
    for (int i = 0; i < qf::Length(grid); ++i) out += Is(At(At(grid, i), j)) ? "1" : "0";
    return out;
}

class CheckboxGridTest : public WidgetTest {};
} // namespace

// Row 0 by the ratio of its column (exactly half unticks), the boxes' edges, the delete icon and
// the Decline / Accept pair (and row 0 without them), what a later box press resets, removing the
// marked row, a grid of one row, no height, the scrollbar's side, and damaged input.
TEST_F(CheckboxGridTest, Presses) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* result; // column 0, column 1, change, delete_item, ad_item, ad_value, grid_h
    };
    static const Row kRows[] = {
        {"row 0 of a column half ticked", "half", "m 165 140 d|u", "00000 00000 1 -1 -1 0 5"},
        {"row 0 of a column a quarter ticked", "quarter", "m 165 140 d|u", "11111 00000 1 -1 -1 0 5"},
        {"a box's top-left corner", "", "m 155 160 d|u", "01000 00000 1 -1 -1 0 5"},
        {"a box's bottom-right corner", "", "m 175 180 d|u", "01000 00000 1 -1 -1 0 5"},
        {"a pixel right of a box", "", "m 176 180 d|u", "00000 00000 -1 -1 -1 0 5"},
        {"the last row's second box", "", "m 215 260 d|u", "00000 00001 1 -1 -1 0 5"},
        {"the delete icon of row 2", "delete", "m 480 200 d|u", "00000 00000 1 2 -1 0 5"},
        {"row 0's delete icon, a default row", "delete", "m 480 140 d|u", "00000 00000 -1 -1 -1 0 5"},
        {"row 0's delete icon", "delete nodefault", "m 490 150 d|u", "00000 00000 1 0 -1 0 5"},
        {"a box after the delete icon", "delete", "m 480 200 d|u|m 155 160 d|u", "01000 00000 1 -1 -1 0 5"},
        {"Decline of row 3", "delete pair", "m 320 230 d|u", "00000 00000 1 -1 3 0 5"},
        {"Accept of row 3", "delete pair", "m 500 240 d|u", "00000 00000 1 -1 3 1 5"},
        {"between Decline and Accept", "delete pair", "m 415 230 d|u", "00000 00000 -1 -1 -1 0 5"},
        {"a box after Accept", "delete pair", "m 450 230 d|u|m 155 160 d|u", "01000 00000 1 -1 3 1 5"},
        {"the deleted row removed", "delete half", "m 480 200 d|u|do remove|", "0000 0000 1 2 -1 0 4"},
        {"nothing marked, removed", "half", "do remove|", "00000 00000 -1 -1 -1 0 5"},
        {"a grid of one row", "single", "m 165 140 d|u", "1 0 1 -1 -1 0 1"},
        {"a grid of no height", "flat", "m 165 140 d|u", "00000 00000 -1 -1 -1 0 5"},
        {"over its scrollbar", "", "m 510 140 d|u", "00000 00000 -1 -1 -1 0 5"},
        {"a grid not built", "unbuilt", "m 155 160 d|u", "  1 -1 -1 0 5"},
        {"labels missing", "short", "m 155 160 d|u", "01000 00000 1 -1 -1 0 5"},
        {"no headers", "noheaders delete", "m 480 140 d|u|do remove|", "0000 0000 1 1 -1 0 4"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    auto grid = std::make_shared<V>(-4);
    driver->roles = [grid](const qf::Ctx& c) {
        *grid = Create(c, app::ob_checkboxgrid, 100, 100);
        return Roles{{"G", *grid}};
    };
    driver->actions["remove"] = [grid](const qf::Ctx& c) {
        qf::Ctx in = c;
        for (qf::With w(in, *grid); w.next();) app::bi::event_user(in, 1);
    };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        Configure(c, roles[0].second, setup, 2);
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V g = roles[0].second;
        const auto number = [&](const qf::Var& field) { return app::Text(app::bi::string(c, app::Of(g, field))); };
        p.Put(name + " result", Column(g, 0) + " " + Column(g, 1) + " " + number(v::change) + " " +
                                    number(v::delete_item) + " " + number(v::ad_item) + " " +
                                    (Is(app::Of(g, v::ad_value)) ? "1" : "0") + " " + number(v::grid_h));
        std::string labels;
        const V texts = app::Of(g, v::grid_text_v);
        for (int i = 0; i < qf::Length(texts); ++i) labels += app::Text(At(texts, i)) + " ";
        p.Put(name + " labels", labels);
        const V bar = app::Of(g, v::scrollbar_id);
        p.Put(name + " layout", number(v::h_space) + " " + number(v::v_space) + " " + number(v::surface_total_h) + " " +
                                    app::Text(app::bi::string(c, app::Of(bar, v::x))) + " " +
                                    app::Text(app::bi::string(c, app::Of(bar, v::y))) + " " +
                                    app::Text(app::bi::string(c, app::Of(bar, v::h))));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " result"), row.result);
    }
    EXPECT_EQ(r.First("the deleted row removed labels"), "All r1 r3 r4 ");
    EXPECT_EQ(r.First("nothing marked, removed labels"), "All r1 r2 r3 r4 ");
    EXPECT_EQ(r.First("a box's top-left corner layout"), "50 40 170 500 100 300");
    // Four rows left, no header line: 4 x 30 - 10.
    EXPECT_EQ(r.First("no headers layout"), "10 40 110 500 100 300");
}

// The select-all row's marks: a dash over a column partly ticked, a tick over one fully ticked,
// nothing over one with none (its own cell ticked); the other rows' ticks and the box outlines.
TEST_F(CheckboxGridTest, TicksAndDashes) {
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("marks", "m 600 600||", "");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"G", Create(c, app::ob_checkboxgrid, 100, 100)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string&, Roles& roles) {
        const V g = roles[0].second;
        Configure(c, g, "", 3);
        Tick(g, 1, 0), Tick(g, 2, 0);
        for (int i = 1; i < 5; ++i) Tick(g, i, 1);
        Tick(g, 0, 2);
        return std::vector<V>{};
    };
    driver->after = [](const std::string&, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        std::vector<std::pair<int, int>> points;
        // Per column: row 0's dash point (0.8b, 0.5b) and tick point (0.85b, 0.15b); row 1's tick
        // point; row 1's box outline halfway down (the runtime's outline rectangle runs a pixel
        // left of and above its corners).
        for (int j = 0; j < 3; ++j) {
            const int left = 155 + 50 * j;
            points.insert(points.end(), {{left + 16, 140}, {left + 17, 133}, {left + 17, 163}, {left - 1, 170}});
        }
        p.Put("pixels", FramePixels(c, points));
        p.Put("background", Hex(app::G(v::primary).i32()));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string b = r.First("background"), k = "000000";
    const std::string expected[] = {k, b, k, k, b, k, k, k, b, b, b, k};
    std::string want;
    for (const std::string& e : expected) want += (want.empty() ? "" : " ") + e;
    EXPECT_EQ(r.First("pixels"), want);
}

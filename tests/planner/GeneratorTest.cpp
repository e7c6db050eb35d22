// The Generate page driven by pushed pointer and key events: the editor's types added, edited and
// deleted, each edit reaching the preview; the preview's type boxes renumbering the items; a
// dialog holding both off; saved states of every shape loaded into the two panels; and the
// pixels of the editor's headers, separators and add row and of the preview's boxes.
#include "GeneratorFixture.h"

using namespace planner_test;

namespace {
constexpr int kEdX = 20, kEdY = 60, kEdW = 400, kEdH = 560;
constexpr int kPvX = 470, kPvY = 60, kPvW = 300, kPvH = 560;

V E() {
    return G(v::event_height_max);
}
V Hm() {
    return G(v::height_mid);
}
V Editor(const qf::Var& field) {
    return Field(app::ob_assignment_generator, field);
}
V Preview(const qf::Var& field) {
    return Field(app::ob_assignment_generator_preview, field);
}
V EditorWidget(int k, int j) {
    return At(At(Editor(gv::list), k), j);
}
// The height of type k's panel, as the redraw computes it.
V TypeHeight(int k) {
    return Hm() + V(3) * E() + V(55) + app::Of(EditorWidget(k, 1), v::h) + app::Of(EditorWidget(k, 2), v::h);
}
// The top of type k's header, in the editor's surface.
V TypeTop(int k) {
    V cy = Editor(gv::draw_y_offset);
    for (int i = 0; i < k; ++i) cy = cy + TypeHeight(i) + V(2);
    return cy;
}
std::pair<int, int> AddButton() {
    const V cy = TypeTop(qf::Length(Editor(gv::list)));
    return {kEdX + kEdW / 2 - 120, int(Num(V(kEdY) + cy + V(1.5) * E()))};
}
std::pair<int, int> DeleteLink(int k) {
    return {kEdX + kEdW - 3, int(Num(V(kEdY) + TypeTop(k) + TypeHeight(k) - E() / V(2)))};
}
// Box `type` of preview item i while collapsed: its left and top in the room.
std::pair<int, int> CollapsedBox(int i, int type) {
    const int tiers = Preview(gv::tiers).i32();
    const V e = E(), hh = e - V(4);
    const V ww = V(kPvW - 4) - V(tiers - 1 - type) * (e + V(2));
    const V cy = Preview(gv::draw_y_offset) + V(i) * (e + V(2));
    return {int(Num(V(kPvX) + ww - hh)), int(Num(V(kPvY) + cy + V(2)))};
}
// A point inside a box, left of its centred label.
std::pair<int, int> Inside(std::pair<int, int> corner, int dx = 1, int dy = 3) {
    return {corner.first + dx, corner.second + dy};
}
// What the room shows beside the panels, under their surfaces.
int Background() {
    return Pixel(kPvX - 10, kPvY + 5);
}
// A tint drawn at an alpha into a panel's surface over its fill, seen in the frame: the surface
// keeps the blended alpha too (a x a + (1 - a)), so the room below shows through it.
int Through(int below, int fill, int tint, double alpha) {
    const double a = std::round(std::min(1.0, alpha) * 255) / 255;
    return Blend(below, Blend(fill, tint, a), a * a + (1 - a));
}
void PlacePanels() {
    PlacePanel(app::ob_assignment_generator, kEdX, kEdY, kEdW, kEdH);
    PlacePanel(app::ob_assignment_generator_preview, kPvX, kPvY, kPvW, kPvH);
    PlaceButton(gv::expand_all_button_id, 800, 100);
    PlaceButton(gv::collapse_all_button_id, 800, 160);
    PointerAway();
}
std::string TypeText(const V& type) {
    return Show(At(type, 0)) + "|" + Show(At(type, 1)) + "|" + Show(At(type, 3)) + "|" + Show(At(type, 4));
}
void PutState(Probe& p, const std::string& key) {
    const V data = Editor(gv::list_data);
    std::string types;
    for (int k = 0; k < qf::Length(data); ++k) types += (k ? ";" : "") + TypeText(At(data, k));
    p.Put(key + " types", types);
    p.Put(key + " tiers", Show(Editor(gv::tiers)) + " " + Show(Preview(gv::tiers)) + " " +
                              std::to_string(qf::Length(Editor(gv::list))));
    p.Put(key + " names", Slots(Preview(gv::list), 0, 4));
    p.Put(key + " indent", Elements(Preview(gv::indent)));
}
void AddOpenGenerator(std::vector<Frame>& frames) {
    AddCourseRoom(frames);
    AddPage(
        frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator_preview); }, "the Generate page");
    frames.push_back([](Probe&) { PlacePanels(); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
}
} // namespace

// Types added and deleted with the pointer, a name typed, the preview's boxes clicked: the
// type list, the editor's rows and the preview's items follow at once, and an open dialog holds
// every click off.
TEST_F(WidgetTest, GeneratePageEditsReachThePreview) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddOpenGenerator(frames);
    frames.push_back([](Probe& p) {
        PutState(p, "start");
        p.Put("start tasks", Show(At(At(Editor(gv::list_data), 0), 2)) == Show(G(v::one_blank_entry_ds_list_string))
                                 ? "one empty task"
                                 : Show(At(At(Editor(gv::list_data), 0), 2)));
        p.Put("start items", V(qf::Length(Preview(gv::list))));
    });
    AddClick(frames, AddButton);
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        PutState(p, "added");
        p.Put("added field", Show(app::Of(EditorWidget(1, 0), v::text_actual)) + "|" +
                                 Show(app::Of(EditorWidget(1, 0), v::text_initial)));
    });
    // Item 1 moved to type 2: the items of both types renumbered.
    AddClick(frames, [] { return Inside(CollapsedBox(1, 1)); });
    frames.push_back([](Probe& p) { PutState(p, "boxed"); });
    // Under a question window neither the boxes nor the add button take a press.
    frames.push_back([](Probe&) {
        const V dialog = Make(app::ob_window_question);
        app::SetOf(dialog, v::x, 800);
        app::SetOf(dialog, v::y, 400);
        app::SetOf(dialog, v::w, 100);
        app::SetOf(dialog, v::h, 100);
    });
    AddClick(frames, [] { return Inside(CollapsedBox(2, 1)); });
    AddClick(frames, AddButton);
    AddClick(frames, [] { return DeleteLink(0); });
    frames.push_back([](Probe& p) {
        PutState(p, "dialog");
        app::bi::instance_destroy(C(), app::ob_window_question);
    });
    // Type 1 deleted: type 2 moves up, item 1 keeps its stored type and shows the last type.
    AddClick(frames, [] { return DeleteLink(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { PutState(p, "deleted"); });
    // The only type deleted: one blank type stays.
    AddClick(frames, [] { return DeleteLink(0); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { PutState(p, "last"); });
    // A name typed into the first type's field.
    AddClick(frames, [] {
        const V field = EditorWidget(0, 0);
        return std::pair<int, int>{kEdX + 20, int(Num(app::Of(field, v::y) + E() / V(2)))};
    });
    AddStrokes(frames, {Type("Quiz")}, 3);
    frames.push_back([](Probe& p) { PutState(p, "typed"); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_EQ(r.First("start types"), "Assignment <basic,1,n,1>||30|1");
    EXPECT_EQ(r.First("start tasks"), "one empty task");
    EXPECT_EQ(r.First("start tiers"), "1 1 1");
    EXPECT_EQ(r.First("start names"), "Assignment 1|Assignment 2|Assignment 3|Assignment 4");
    EXPECT_EQ(r.First("start items"), "20");
    EXPECT_EQ(r.First("added types"), "Assignment <basic,1,n,1>||30|1;||30|1");
    EXPECT_EQ(r.First("added tiers"), "2 2 2");
    EXPECT_EQ(r.First("added field"), "|Add Name");
    EXPECT_EQ(r.First("boxed names"), "Assignment 1||Assignment 2|Assignment 3");
    EXPECT_EQ(r.First("boxed indent"), "0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(r.First("dialog types"), r.First("added types"));
    EXPECT_EQ(r.First("dialog indent"), r.First("boxed indent"));
    EXPECT_EQ(r.First("deleted types"), "||30|1");
    EXPECT_EQ(r.First("deleted tiers"), "1 1 1");
    EXPECT_EQ(r.First("deleted names"), "|||");
    EXPECT_EQ(r.First("deleted indent"), r.First("boxed indent"));
    EXPECT_EQ(r.First("last types"), "||30|1");
    EXPECT_EQ(r.First("last tiers"), "1 1 1");
    EXPECT_EQ(r.First("typed types"), "Quiz||30|1");
    EXPECT_EQ(r.First("typed names"), "Quiz|Quiz|Quiz|Quiz");
}

namespace {
// A saved generator state as the data store writes it: types by index, the preview's types per
// item, and [type count, item count, collapse].
std::string State(const std::vector<std::string>& types, const std::string& indent, const std::string& sizes) {
    std::string out = R"({"sync_time":0,"tiers":{)";
    for (std::size_t k = 0; k < types.size(); ++k)
        out += (k ? "," : "") + ("\"" + std::to_string(k) + "\":" + types[k]);
    return out + R"(},"indent":)" + indent + R"(,"sizes":)" + sizes + "}";
}
std::string Type(const char* name, const std::string& tasks = "") {
    return std::string("[\"") + name + "\",\"\",\"" + tasks + "\",30,1]";
}
struct SavedCase {
    const char* name;
    std::vector<std::string> types;
    const char* indent;
    const char* sizes;
    const char* tiers; // editor, preview, editor rows
    const char* names; // the first four items
    int items;
};
} // namespace

// Saved states of every shape opened on the Generate page: types numbered per type by the items'
// types, types and items held within what the buttons and the counter allow, types asked for
// that do not exist read as the nearest one; and the pixels of both panels.
TEST_F(WidgetTest, SavedGeneratorStatesOpenInBothPanels) {
    const std::vector<SavedCase> cases = {
        {"three types",
         {Type("A<basic,1,n,1>"), Type("B<basic,1,n,1>"), Type("C<basic,1,n,1>")},
         "[2,0,2]",
         "[3,3,1]",
         "3 3 3",
         "C1|A1|C2",
         3},
        {"odd indents",
         {Type("A<basic,1,n,1>"), Type("B<basic,1,n,1>")},
         R"([-1,"x",1.7,40])",
         "[2,4,1]",
         "2 2 2",
         "A1|A2|B1|B2",
         4},
        {"no types", {Type("A<basic,1,n,1>")}, "[0]", "[0,2,1]", "1 1 1", "A1|A2", 2},
        {"forty types", {Type("A<basic,1,n,1>")}, "[0]", "[40,2,1]", "9 9 9", "A1|A2", 2},
        {"a million items", {Type("A<basic,1,n,1>")}, "[0]", "[1,1000000,1]", "1 1 1", "A1|A2|A3|A4", 1000},
        {"tasks", {Type("A<basic,1,n,1>", "@TASKS@")}, "[0]", "[1,2,0]", "1 1 1", "A1|A2", 2},
    };
    auto states = std::make_shared<std::vector<std::string>>();
    for (const SavedCase& k : cases) states->push_back(State(k.types, k.indent, k.sizes));
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddCourseRoom(frames);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string name = cases[i].name;
        frames.push_back([states, i](Probe&) {
            std::string state = (*states)[i];
            const std::string tasks = Show(TaskList({"Read <basic,1,n,1>", "", "Sum"}));
            const std::size_t at = state.find("@TASKS@");
            if (at != std::string::npos) state.replace(at, 7, Escaped(tasks));
            app::SetOf(V(app::ob_persistent), v::loaded_assignment_generator, state.c_str());
        });
        AddPage(
            frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator_preview); }, "the Generate page");
        frames.push_back([](Probe&) { PlacePanels(); });
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        frames.push_back([name](Probe& p) {
            PutState(p, name);
            p.Put(name + " items", V(qf::Length(Preview(gv::list))));
            if (name == "tasks") {
                p.Put("tasks flat", Show(At(At(Preview(gv::list_tasks_no_wrap), 1), 2)));
                p.Put("tasks wrapped", Show(At(At(Preview(gv::list), 1), 2)));
                p.Put("tasks rows", Show(At(Preview(gv::list_h), 0) / E()));
            }
            const int primary = G(v::primary).i32(), accent = G(v::accent).i32();
            const double alpha = Num(G(v::alpha_highlight));
            if (name == "three types") {
                // Item 0 is of type 3: its box filled, the others not; box 2 hovered below.
                p.Put("chosen box", V(Near(Pixel(Inside(CollapsedBox(0, 2)).first, Inside(CollapsedBox(0, 2)).second),
                                           Through(Background(), primary, accent, 3 * alpha), 3)));
                p.Put("plain box", Hex(Pixel(Inside(CollapsedBox(0, 0)).first, Inside(CollapsedBox(0, 0)).second)) +
                                       " " + Hex(primary));
                const auto [hx, hy] = Inside(CollapsedBox(0, 1));
                PushMotion(hx, hy);
            }
            if (name == "tasks") {
                // One type, expanded: its box at the right edge, filled.
                const V e = E(), hh = e - V(4);
                const int bx = int(Num(V(kPvX + kPvW - 4) - hh)) + 1, by = int(Num(V(kPvY) + V(2))) + 3;
                p.Put("expanded box", V(Near(Pixel(bx, by), Through(Background(), primary, accent, 3 * alpha), 3)));

                // The editor: a header in the lightened accent, the separator under the type,
                // the add row in the accent's light tint.
                const int header = app::bi::merge_colour(C(), accent, 16777215, 0.25).i32() & 0xFFFFFF;
                p.Put("header", Hex(Pixel(kEdX + 10, kEdY + 2)) + " " + Hex(header));
                const int line = int(Num(app::bi::floor(C(), TypeHeight(0) + V(1))));
                // A one-pixel line at row y fills the row above it on this runner's device.
                p.Put("separator", Hex(Pixel(kEdX + 10, kEdY + line - 1)) + " " + Hex(G(v::primary_inverse).i32()));

                const int add = app::bi::merge_colour(C(), primary, accent, alpha).i32() & 0xFFFFFF;
                p.Put("add row", Hex(Pixel(kEdX + 10, int(Num(V(kEdY) + TypeTop(1) + V(3))))) + " " + Hex(add));
            }
        });
        if (name == "three types") frames.push_back([](Probe&) {});
        if (name == "three types")
            frames.push_back([](Probe& p) {
                const int primary = G(v::primary).i32(), accent = G(v::accent).i32();
                const auto [hx, hy] = Inside(CollapsedBox(0, 1));
                p.Put("hovered box",
                      V(Near(Pixel(hx, hy), Through(Background(), primary, accent, Num(G(v::alpha_highlight))), 3)));
                PointerAway();
            });
        AddPage(
            frames, 2, [] { return !app::Exists(C(), app::ob_assignment_generator_preview); }, "the Import page");
    }
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (const SavedCase& k : cases) {
        const std::string name = k.name;
        EXPECT_EQ(r.First(name + " tiers"), k.tiers) << name;
        EXPECT_EQ(r.First(name + " names"), k.names) << name;
        EXPECT_EQ(r.First(name + " items"), std::to_string(k.items)) << name;
    }
    EXPECT_EQ(r.First("tasks flat"), "QwErTy[DASH]Read 2QwErTy[DASH]QwErTy[DASH]Sum");
    EXPECT_EQ(r.First("tasks wrapped"), "QwErTy[DASH]Read 2QwErTy[DASH]QwErTy[DASH]Sum");
    EXPECT_EQ(r.First("tasks rows"), "8") << "name, description, three tasks, the tasks, time and weight rows";
    EXPECT_EQ(r.First("chosen box"), "1");
    const std::string plain = r.First("plain box");
    EXPECT_EQ(plain.substr(0, 6), plain.substr(7));
    EXPECT_EQ(r.First("hovered box"), "1");
    EXPECT_EQ(r.First("expanded box"), "1");
    for (const char* probe : {"header", "separator", "add row"}) {
        const std::string got = r.First(probe);
        EXPECT_EQ(got.substr(0, 6), got.substr(7)) << probe;
    }
}

// Types added up to the limit: two steps after each add the panel is scrolled to its end, where
// the new type is; the ninth type takes the add button away.
TEST_F(WidgetTest, AddedTypesScrollIntoViewUpToNine) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddOpenGenerator(frames);
    for (int k = 2; k <= 9; ++k) {
        frames.push_back([](Probe&) { StepClock(1000000); });
        AddClick(frames, AddButton);
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        frames.push_back([k](Probe& p) {
            const V end = Editor(v::h) - Editor(gv::surface_total_h);
            p.Put("scrolled " + std::to_string(k),
                  Show(Editor(gv::tiers)) + " " +
                      (Editor(gv::draw_y_offset) == (end < V(0) ? end : V(0)) ? "at the end" : "not at the end"));
        });
    }
    frames.push_back([](Probe&) { StepClock(1000000); });
    AddClick(frames, [] { return std::pair<int, int>{kEdX + 20, kEdY + kEdH - 10}; });
    frames.push_back([](Probe& p) { p.Put("ninth", Show(Editor(gv::tiers)) + " " + Show(Preview(gv::tiers))); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    for (int k = 2; k <= 9; ++k)
        EXPECT_EQ(r.First("scrolled " + std::to_string(k)), std::to_string(k) + " at the end") << k;
    EXPECT_EQ(r.First("ninth"), "9 9") << "no add button after the ninth type";
}

// Panels given less than a pixel, or a size that is no number, render nothing and keep their
// content height; back at a size they render again.
TEST_F(WidgetTest, PanelsTooSmallToDrawKeepTheirContent) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddOpenGenerator(frames);
    frames.push_back([](Probe& p) {
        p.Put("before", Show(Preview(gv::surface_total_h)) + " " + Show(Editor(gv::surface_total_h)));
        app::SetOf(Field(app::ob_assignment_generator_preview, v::id), v::w, 0.5);
        app::SetOf(Field(app::ob_assignment_generator, v::id), v::h, V(std::nan("")));
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("small", Show(Preview(gv::surface_total_h)) + " " + Show(Editor(gv::surface_total_h)));
        PlacePanels();
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("again", Show(Preview(gv::surface_total_h)) + " " + Show(Editor(gv::surface_total_h)));
        qf::Ctx c = C();
        p.Put("surfaces", V(app::Is(app::bi::surface_exists(c, Preview(gv::surface))) &&
                            app::Is(app::bi::surface_exists(c, Editor(gv::surface)))));
    });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    EXPECT_NE(r.First("before"), "0 0");
    EXPECT_EQ(r.First("small"), r.First("before"));
    EXPECT_EQ(r.First("again"), r.First("before"));
    EXPECT_EQ(r.First("surfaces"), "1");
}

// A long description typed into the first type: the preview's items are as tall as its rows at
// the preview's width, and once the preview is narrower a rebuild (a type added) wraps the same
// text into more rows; back at the first width the items are as tall as at first.
TEST_F(WidgetTest, PreviewItemsWrapAtThePreviewsWidth) {
    auto driver = std::make_shared<GestureDriver>();
    std::vector<Frame> frames;
    AddOpenGenerator(frames);
    AddClick(frames, [] {
        const V field = EditorWidget(0, 1);
        return std::pair<int, int>{kEdX + 20, int(Num(app::Of(field, v::y) + E() / V(2)))};
    });
    AddStrokes(frames, {planner_test::Type(std::string("one two three four five six seven eight nine ten"))}, 3);
    frames.push_back([](Probe& p) {
        p.Put("wide", Show(At(Preview(gv::list_h), 0)));
        PlacePanel(app::ob_assignment_generator_preview, kPvX, kPvY, kPvW / 2, kPvH);
    });
    AddClick(frames, AddButton);
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        p.Put("narrow", Show(At(Preview(gv::list_h), 0)));
        PlacePanel(app::ob_assignment_generator_preview, kPvX, kPvY, kPvW, kPvH);
    });
    AddClick(frames, [] { return DeleteLink(1); });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("wide again", Show(At(Preview(gv::list_h), 0))); });
    Launch run = Run(driver);
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
    // 48 characters of 10 pixels: 2 rows in 290 pixels, 4 in 140; E is 20 in the box fonts.
    const int wide = std::atoi(r.First("wide").c_str()), narrow = std::atoi(r.First("narrow").c_str());
    EXPECT_GE(narrow - wide, 2 * 20) << wide << " " << narrow;
    EXPECT_EQ(r.First("wide again"), r.First("wide"));
}

// The preview keeps what it expanded and wrapped between rebuilds; after each change of a table
// of changes its items, heights and task texts are those a new preview builds from the same state.
TEST_F(WidgetTest, KeptExpansionsMatchAFreshPreviewAfterEachChange) {
    Result r = InBoxFonts([](Probe& p) {
        qf::Ctx c = C();
        app::bi::draw_set_font(c, G(v::font_main));
        auto texts = [](std::initializer_list<V> values) {
            V array = qf::NewArray();
            int i = 0;
            for (const V& value : values) qf::SetIndex(array, i++, value);
            return array;
        };
        // Type k's texts as the editor writes them, and the preview's other fields.
        struct State {
            V names, descriptions, tasks, times, marks, indent;
            double w = 300, tiers = 3, items = 10;
        } state;
        state.names = texts({"Quiz <basic,1,n,1>", "Essay <basic,1,n,1>", "Lab"});
        state.descriptions = texts({"Read chapter <basic,1,n,1> and answer the questions at its end", "", "Write"});
        state.tasks = texts({TaskList({"Read section <basic,1,n,1>", "Summarise"}), TaskList({}),
                             TaskList({"Measure <basic,1,n,1> twice"})});
        state.times = texts({"30", "45", "60"});
        state.marks = texts({"1", "2", "0"});
        state.indent = texts({0, 1, 2, 0, 1, 2, 0, 0, 1, 2});
        auto copy = [&](const V& array) {
            V out = qf::NewArray();
            for (int i = 0; i < qf::Length(array); ++i) qf::SetIndex(out, i, At(array, i));
            return out;
        };
        auto apply = [&](const V& preview) {
            app::SetOf(preview, v::w, state.w);
            app::SetOf(preview, gv::tiers, state.tiers);
            app::SetOf(preview, gv::item_count, state.items);
            app::SetOf(preview, gv::name, copy(state.names));
            app::SetOf(preview, gv::description, copy(state.descriptions));
            app::SetOf(preview, gv::tasks, copy(state.tasks));
            app::SetOf(preview, gv::time_weight, copy(state.times));
            app::SetOf(preview, gv::mark_weight, copy(state.marks));
            app::SetOf(preview, gv::indent, copy(state.indent));
            qf::Ctx in = c;
            for (qf::With w(in, preview); w.next();) app::bi::event_user(in, 0);
        };
        auto shown = [](const V& preview) {
            const V list = app::Of(preview, gv::list);
            std::string out;
            for (int slot = 0; slot < 5; ++slot) out += Slots(list, slot) + "\n";
            return out + Elements(app::Of(preview, gv::list_h)) + "\n" +
                   Slots(app::Of(preview, gv::list_tasks_no_wrap), 2);
        };
        const V kept = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_assignment_generator_preview);
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"first", [] {}},
            {"name", [&] { qf::SetIndex(state.names, 1, "Essay <basic,1,n,1> draft"); }},
            {"description", [&] { qf::SetIndex(state.descriptions, 0, "Only <basic,1,n,1>"); }},
            {"tasks",
             [&] {
                 qf::SetIndex(state.tasks, 2, TaskList({"Weigh <basic,1,n,1>", "Clean up"}));
             }},
            {"time", [&] { qf::SetIndex(state.times, 1, "50"); }},
            {"mark", [&] { qf::SetIndex(state.marks, 0, "0"); }},
            {"narrower", [&] { state.w = 120; }},
            {"renumbered", [&] { qf::SetIndex(state.indent, 3, 2); }},
            {"more items", [&] { state.items = 14; }},
            {"fewer types", [&] { state.tiers = 2; }},
            {"name back", [&] { qf::SetIndex(state.names, 1, "Essay <basic,1,n,1>"); }},
        };
        int same = 0;
        for (const auto& [what, change] : changes) {
            change();
            apply(kept);
            const V fresh = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_assignment_generator_preview);
            apply(fresh);
            const std::string a = shown(kept), b = shown(fresh);
            if (a == b)
                ++same;
            else
                p.Put(std::string("differs after ") + what, a + "\n--- fresh:\n" + b);
            p.Put(std::string("names after ") + what, Slots(app::Of(kept, gv::list), 0, 4));
            qf::Ctx in = c;
            for (qf::With w(in, fresh); w.next();) app::bi::instance_destroy(in);
        }
        p.Put("same", V(same));
    });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("same"), "11") << r.output;
    EXPECT_EQ(r.First("names after first"), "Quiz 1|Essay 1|Lab|Quiz 2");
    EXPECT_EQ(r.First("names after name"), "Quiz 1|Essay 1 draft|Lab|Quiz 2");
    EXPECT_EQ(r.First("names after renumbered"), "Quiz 1|Essay 1 draft|Lab|Lab");
    EXPECT_EQ(r.First("names after name back"), "Quiz 1|Essay 1|Essay 2|Essay 3");
}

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
std::pair<int, int> Inside(std::pair<int, int> corner, int dx = 3, int dy = 3) {
    return {corner.first + dx, corner.second + dy};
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

// The context menu opened by a right press on a text field, driven by pushed SDL events: its
// layout in box fonts (glyphs 10 wide, rows 20 high), the hover delay, presses on sub-menu and
// command rows, the edit requests and the numbering marker handed to the field, the closing rules,
// damaged menu tables, and its levels drawn with the highlighted row.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;

namespace {
V TheMenu() {
    return app::Exists(Controller(), app::ob_context_menu) ? V(app::ob_context_menu) : V(-4);
}
// What the owner does on the course page's generator tab, and two damaged tables.
V Table(const std::string& name) {
    if (name == "generator")
        return Array({Array({"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"}),
                      Array({"Add Incrementing Text", "Basic", "Looping", "Page Ranges"}),
                      Array({"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."}),
                      Array({"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."})});
    if (name == "cycle") return Array({Array({"", "A"}), Array({"A", "B"}), Array({"B", "A"})});
    return Array({Array({""})}); // a root without rows
}
std::string Join(const qf::Ctx& c, const V& array) {
    std::string out;
    for (int i = 0; i < qf::Length(array); ++i) {
        const V item = app::At(array, i);
        out += (i ? " " : "") + (item.kind() == VALUE_ARRAY ? Join(c, item) : app::Text(app::bi::string(c, item)));
    }
    return out;
}
std::string Frames(const std::string& head, int idle) {
    std::string out = head;
    for (int i = 0; i < idle; ++i) out += "|";
    return out;
}

class ContextMenuTest : public WidgetTest {};

// The field F at (100, 100), 200 x 20, holding "word " with the cursor at its end; a right press
// focuses it, so a later press that closes the menu off the field unfocuses it and resets its
// positions to 0 (the menu handles the press before the fields do). A right press
// at (150, 110) opens the menu at (151, 111): rows "Cut" 111-131, "Copy", "Paste", "Select All"
// 171-191, and on the generator tab "Add Incrementing Text" 191-211.
const char* kOpen = "m 150 110 rd|ru";
const char* kOpenGenerator = "m 150 110 rd|ru do generator";
// A right press at (130, 110) lands inside the selection 0-4 and keeps it; its menu's "Cut" row is
// 111-131 and "Copy" 131-151.
const char* kOpenInSelection = "m 130 110 rd|ru";

std::shared_ptr<GestureDriver> MenuDriver() {
    auto driver = std::make_shared<GestureDriver>();
    auto field = std::make_shared<V>(-4);
    driver->roles = [](const qf::Ctx&) { return Roles{{"F", V(-4)}}; };
    driver->scene = [field](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        if (app::Exists(c, app::ob_context_menu)) app::bi::instance_destroy(c, V(app::ob_context_menu));
        if (app::Exists(c, app::ob_smart_text)) app::bi::instance_destroy(c, V(app::ob_smart_text));
        // One field for every row: a new one only once a row destroyed it.
        if (!app::bi::instance_exists(c, *field).truthy()) *field = Create(c, app::ob_text_line, 100, 100);
        V f = *field;
        roles[0].second = f;
        const std::pair<const qf::Var*, V> fields[] = {
            {&v::w, 200},
            {&v::h, 20},
            {&v::text_actual, "word "},
            {&v::cursor_position_1, 5},
            {&v::cursor_position_2, 5},
            {&v::change, false},
            {&v::active, false},
        };
        for (const auto& [field, value] : fields) app::SetOf(f, *field, value);
        if (HasWord(setup, "selected")) app::SetOf(f, v::cursor_position_1, 0), app::SetOf(f, v::cursor_position_2, 4);
        // Every marker number from 001 to 999 carried by a smart text of another field.
        std::vector<V> made;
        for (int n = 1; HasWord(setup, "full") && n <= 999; ++n) {
            char marker[24];
            std::snprintf(marker, sizeof marker, " SmCoDe[%03d] ", n);
            made.push_back(Create(c, app::ob_smart_text, -1000, -1000));
            app::SetOf(made.back(), v::title, marker);
        }
        return made;
    };
    for (const char* table : {"generator", "cycle", "empty"})
        driver->actions[table] = [table](const qf::Ctx& c) {
            const V menu = TheMenu();
            app::SetOf(menu, v::context_menu, Table(table));
            qf::Ctx in = c;
            for (qf::With w(in, menu); w.next();) app::bi::event_user(in, 0);
        };
    driver->actions["gone"] = [field](const qf::Ctx& c) { app::bi::instance_destroy(c, *field); };
    driver->actions["escape"] = [](const qf::Ctx&) {
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
        PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    };
    return driver;
}
} // namespace

// Layout of the generator table: the root at the press point, each sub-menu beside its row.
TEST_F(ContextMenuTest, Layout) {
    auto driver = MenuDriver();
    driver->Add("root", std::string(kOpen) + "|");
    driver->Add("generator", std::string(kOpenGenerator) + "|");
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V menu = TheMenu();
        if (menu == V(-4)) return p.Put(name + " layout", std::string("no menu"));
        p.Put(name + " layout", Join(c, app::Of(menu, v::context_menu_path_sizes)));
        p.Put(name + " rights", Join(c, app::At(app::Of(menu, v::context_menu_right), 0)));
        p.Put(name + " parent", V(app::Of(menu, v::parent) == roles[0].second));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("root layout"), "151 111 230 80");
    EXPECT_EQ(r.First("root rights"), " Ctrl+X Ctrl+C Ctrl+V Ctrl+A");
    EXPECT_EQ(r.First("root parent"), "1");
    EXPECT_EQ(r.First("generator layout"), "151 111 290 100 441 191 150 60 591 191 150 100 591 211 150 80");
    EXPECT_EQ(r.First("generator rights"), " Ctrl+X Ctrl+C Ctrl+V Ctrl+A >");
}

// Presses and the pointer: what each leaves of the menu (open or gone, its open path), and what the
// field holds after (text, cursors, change).
TEST_F(ContextMenuTest, PressesAndHover) {
    struct Row {
        const char* name;
        std::string frames;
        const char* setup;
        const char* menu;  // "gone", or the open path
        const char* field; // text|p1 p2|change
    };
    const std::string hoverAdd = std::string(kOpenGenerator) + "|m 160 200";
    const Row rows[] = {
        {"a left press outside", std::string(kOpen) + "|m 600 600 d|u", "", "gone", "word |0 0|0"},
        {"a right press outside", std::string(kOpen) + "|m 600 600 rd|ru", "", "gone", "word |0 0|0"},
        {"a middle press outside", std::string(kOpen) + "|m 600 600 md|mu", "", "gone", "word |5 5|0"},
        {"a right press inside", std::string(kOpen) + "|m 160 120 rd|ru", "", "0", "word |5 5|0"},
        {"a press on the bottom edge", std::string(kOpen) + "|m 160 191 d|u", "", "gone", "word |0 0|0"},
        {"Select All, held", std::string(kOpen) + "|m 381 185 d", "", "0", "word |0 5|0"},
        {"Select All, released", std::string(kOpen) + "|m 381 185 d|u|", "", "gone", "word |0 5|0"},
        {"Cut of a selection", std::string(kOpenInSelection) + "|m 160 115 d|u|", "selected", "gone", " |0 0|1"},
        {"Copy", std::string(kOpenInSelection) + "|m 160 135 d|u|", "selected", "gone", "word |0 4|0"},
        {"a field gone under its menu", std::string(kOpen) + "|do gone m 160 115 d|u", "", "gone", "-"},
        {"hovered 14 steps", Frames(hoverAdd, 14), "", "0", "word |5 5|0"},
        {"hovered 15 steps", Frames(hoverAdd, 15), "", "0 1", "word |5 5|0"},
        {"hovered, then off the menu", Frames(hoverAdd + "|m 700 600", 16), "", "0 1", "word |5 5|0"},
        {"a press on a sub-menu row", hoverAdd + "|d|u|", "", "0 1", "word |5 5|0"},
        {"a numbering row", Frames(Frames(hoverAdd, 16) + "m 450 200", 16) + "m 600 200 d", "", "0 1 2",
         "word  SmCoDe[001] |18 18|1"},
        {"a numbering row, released", Frames(Frames(hoverAdd, 16) + "m 450 200", 16) + "m 600 200 d|u|", "", "gone",
         "word  SmCoDe[001] |18 18|1"},
        // No marker number is free: the code goes in as plain text and no smart text is made.
        {"a numbering row, every number taken", Frames(Frames(hoverAdd, 16) + "m 450 200", 16) + "m 600 200 d|u|",
         "full", "gone", "word <basic,1,n,1>|18 18|1"},
        // From the root's "Cut" straight onto the third level for one step (no step over the
        // second between), then off the menu: the open levels stay a chain, never the root twice.
        {"from the root's row onto the third level and off",
         Frames(Frames(Frames(hoverAdd, 16) + "m 450 200", 16) + "m 160 115|m 600 250|m 700 600", 16), "", "0 1 2",
         "word |5 5|0"},
        {"a cycle of sub-menus",
         Frames(Frames(Frames(std::string(kOpen) + " do cycle|m 160 115", 16) + "m 250 115", 16) + "m 340 115", 16), "",
         "0 1 2", "word |5 5|0"},
        {"a root without rows", std::string(kOpen) + " do empty|m 160 115 d|u", "", "gone", "word |5 5|0"},
        // Keys do not close the menu: only a press outside it, or a release after a command row.
        {"Escape tapped", std::string(kOpen) + "|m 160 115 do escape||", "", "0", "word |5 5|0"},
    };
    auto driver = MenuDriver();
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V menu = TheMenu();
        p.Put(name + " menu", menu == V(-4) ? std::string("gone") : Join(c, app::Of(menu, v::context_menu_path)));
        const V f = roles[0].second;
        if (!app::bi::instance_exists(c, f).truthy()) return p.Put(name + " field", std::string("-"));
        p.Put(name + " field", app::Text(app::Of(f, v::text_actual)) + "|" +
                                   app::Text(app::Cat(app::bi::string(c, app::Of(f, v::cursor_position_1)), " ",
                                                      app::bi::string(c, app::Of(f, v::cursor_position_2)))) +
                                   "|" + (app::Of(f, v::change).truthy() ? "1" : "0"));
        p.Put(name + " smart texts", app::bi::instance_number(c, app::ob_smart_text));
        if (app::Exists(c, app::ob_smart_text)) {
            const V smart(app::ob_smart_text);
            p.Put(name + " smart", app::Text(app::Of(smart, v::code)) + "|" + app::Text(app::Of(smart, v::title)) +
                                       "|" + (app::Of(smart, v::dropdown).truthy() ? "open" : "closed") + "|" +
                                       (app::Of(smart, v::parent) == app::Of(f, v::id) ? "field" : "?"));
        }
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " menu"), row.menu);
        EXPECT_EQ(r.First(std::string(row.name) + " field"), row.field);
    }
    EXPECT_EQ(r.First("a numbering row smart"), "<basic,1,n,1>| SmCoDe[001] |closed|field");
    EXPECT_EQ(r.First("a numbering row, released smart"), "<basic,1,n,1>| SmCoDe[001] |open|field");
    EXPECT_EQ(r.First("a numbering row, every number taken smart texts"), "999");
}

// The open levels drawn through the menu's own GUI drawing into a white surface: the row whose
// sub-menu is open highlighted, the others in the background, labels in the text colour.
TEST_F(ContextMenuTest, Levels) {
    auto driver = MenuDriver();
    driver->Add("sub-menu open", Frames(std::string(kOpenGenerator) + "|m 160 200", 16));
    driver->Add("row under the pointer", Frames(std::string(kOpen) + "|m 300 145", 2));
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        V surface = surfaceCreateForTest(c, 800, 400);
        surfaceSetTargetForTest(c, surface);
        drawClearForTest(c, 0xFFFFFF);
        qf::Ctx in = c;
        for (qf::With w(in, TheMenu()); w.next();) app::bi::event_perform(in, 8, 74);
        surfaceResetTargetForTest(c);
        std::string out;
        for (auto [x, y] : std::vector<std::pair<int, int>>{{400, 205}, {300, 185}, {165, 200}, {560, 200}, {300, 145}})
            out += (out.empty() ? "" : " ") + Hex(PixelOf(c, surface, x, y));
        p.Put(name + " pixels", out);
        app::bi::surface_free(c, surface);
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // The open row in the accent, "Select All"'s gap in the background, "Add"'s first glyph in ink,
    // the sub-menu's "Basic" row not highlighted, and "Copy" (under no pointer) plain.
    EXPECT_EQ(r.First("sub-menu open pixels"), "C0C0C0 FFFFFF 000000 FFFFFF FFFFFF");
    EXPECT_EQ(r.First("row under the pointer pixels").substr(28), "C0C0C0");
}

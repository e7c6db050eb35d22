// The checkbox and the checkbox row driven by pushed SDL events: what toggles them (the days
// room's rule among it), and their faces read back from the frame, in box fonts.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;

namespace {
constexpr int kRed = 0x0000FF, kGreen = 0x00FF00, kBlue = 0xFF0000, kWhite = 0xFFFFFF, kBlack = 0;

V RoleOf(const Roles& roles, const std::string& name) {
    for (const auto& [n, id] : roles)
        if (n == name) return id;
    return V(-4);
}
// A panel record at (x, y), w x h, with a white surface of its own when `surface`.
V Panel(const qf::Ctx& c, int x, int y, int w, int h, bool surface) {
    V panel = Create(c, app::ob_radial, x, y);
    app::SetOf(panel, v::w, w);
    app::SetOf(panel, v::h, h);
    V made = -1;
    if (surface) {
        made = surfaceCreateForTest(c, w, h);
        surfaceSetTargetForTest(c, made);
        drawClearForTest(c, kWhite);
        surfaceResetTargetForTest(c);
    }
    app::SetOf(panel, v::surface, made);
    return panel;
}
// The checkbox K at (200, 200), 100 x 20, green accent, labelled "ab" in black.
void Configure(const V& k) {
    const std::pair<const qf::Var*, V> fields[] = {
        {&v::x, 200},          {&v::y, 200},
        {&v::w, 100},          {&v::h, 20},
        {&v::value, false},    {&v::change, false},
        {&v::disabled, false}, {&v::readonly, false},
        {&v::show_x, false},   {&v::color_accent, kGreen},
        {&v::color, kBlack},   {&v::color_background, -1},
        {&v::text, "ab"},      {&v::draw_to_surface, -4},
        {&v::update, true},
    };
    for (const auto& [field, value] : fields) app::SetOf(k, *field, value);
}
std::string State(const V& k) {
    return std::string(app::Of(k, v::value).truthy() ? "1" : "0") + (app::Of(k, v::change).truthy() ? "1" : "0");
}

class CheckboxTest : public WidgetTest {};
} // namespace

// A click anywhere on the checkbox, label and edges included, toggles it, also when the press lay
// just outside; nothing toggles it while disabled, readonly, under a dialog or outside its owner.
TEST_F(CheckboxTest, WhatTogglesIt) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* state; // value, change
    };
    static const Row kRows[] = {
        {"a click on the box", "", "m 205 205 d|u", "11"},
        {"a click on the box within one frame", "", "m 205 205 d u", "11"},
        {"two clicks within one frame each", "", "m 205 205 d u|t 1000000 d u", "01"},
        {"a click on the label", "", "m 290 210 d|u", "11"},
        {"a click on the right and bottom edges", "", "m 300 220 d|u", "11"},
        {"a click a pixel below", "", "m 250 221 d|u", "00"},
        {"pressed just outside, released on it", "", "m 197 210 d|m 202 210|u", "11"},
        {"two clicks before the owner polls", "", "m 205 205 d|u|t 700000 d|u", "01"},
        {"disabled", "disabled", "m 205 205 d|u", "00"},
        {"readonly", "readonly", "m 205 205 d|u", "00"},
        {"under a question", "question", "m 205 205 d|u", "00"},
        {"in an owner away from the pointer", "owner", "m 205 205 d|u", "00"},
        {"in an owner that is gone", "owner gone", "m 205 205 d|u", "11"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"K", Create(c, app::ob_checkbox)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        V k = RoleOf(roles, "K");
        Configure(k);
        app::SetOf(k, v::disabled, HasWord(setup, "disabled"));
        app::SetOf(k, v::readonly, HasWord(setup, "readonly"));
        if (HasWord(setup, "question")) made.push_back(Create(c, app::ob_window_question));
        if (HasWord(setup, "owner")) {
            V panel = Panel(c, 500, 500, 10, 10, false);
            made.push_back(panel);
            app::SetOf(k, v::draw_to_surface, panel);
            if (HasWord(setup, "gone")) app::bi::instance_destroy(c, panel);
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        p.Put(name + " state", State(RoleOf(roles, "K")));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " state"), row.state);
    }
}

// In the days room, right of the side panel: only over the lower day panel while no event is open,
// except the view's own checkbox and the event pop-up's two; left of the panel's width, anywhere.
TEST_F(CheckboxTest, DaysRoomRule) {
    struct Row {
        const char* name;
        const char* setup;
        const char* state;
    };
    static const Row kRows[] = {
        {"over the lower panel", "bottom", "11"},
        {"away from the lower panel", "", "00"},
        {"over the lower panel while an event is open", "bottom event", "00"},
        {"the view's own checkbox", "own", "11"},
        {"the pop-up's all-day checkbox", "allday", "11"},
        {"left of the side panel's width", "left", "11"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, "m 405 405 d|u", row.setup);
    driver->ready = [] { return app::CurrentRoom(Controller()) == V(app::RoomDays); };
    driver->prepare = [] {
        SignedIn(true);
        app::bi::room_goto(Controller(), app::RoomDays);
    };
    driver->roles = [](const qf::Ctx& c) { return Roles{{"K", Create(c, app::ob_checkbox)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        V k = RoleOf(roles, "K");
        if (HasWord(setup, "own")) k = app::Of(V(app::ob_days), v::only_due_dates_id);
        Configure(k);
        roles.emplace_back("K", k);
        // The checkbox under the pointer at (405, 405), right of the side panel unless "left".
        app::SetOf(k, v::x, HasWord(setup, "left") ? V(app::G(v::ob_calendar_course_selector_width)) - V(100) : V(400));
        app::SetOf(k, v::y, 400);
        app::SetOf(k, v::w, HasWord(setup, "left") ? 600 : 100);
        V bottom(app::ob_days_bottom);
        app::SetOf(bottom, v::x, HasWord(setup, "bottom") ? 300 : 900);
        app::SetOf(bottom, v::y, 300);
        app::SetOf(bottom, v::w, 300);
        app::SetOf(bottom, v::h, 300);
        // The pop-up room 4 places is replaced by the row's own, or by none.
        app::bi::instance_destroy(c, app::ob_calendar_event_details);
        if (HasWord(setup, "event") || HasWord(setup, "allday")) {
            V details = Create(c, app::ob_calendar_event_details);
            made.push_back(details);
            // Over the whole room, so that the press does not close it.
            for (const qf::Var* field : {&v::x, &v::y}) app::SetOf(details, *field, 0);
            for (const qf::Var* field : {&v::w, &v::h}) app::SetOf(details, *field, 1000);
            if (HasWord(setup, "event")) app::SetOf(details, v::active_event, RoleOf(roles, "K"));
            // A pop-up keeps its widgets only while its event exists.
            if (HasWord(setup, "allday")) {
                const V block = Create(c, app::ob_day_calendar_event);
                made.push_back(block);
                app::SetOf(details, v::active_event, block);
                app::SetOf(details, v::all_day_id, k);
            }
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        p.Put(name + " state", State(roles.back().second));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " state"), row.state);
    }
}

// The faces: box, tick, cross over the tick, the highlight over the box only (not while readonly or
// under a dialog), the box's fill on a box-only checkbox, and the face in an owner's surface.
TEST_F(CheckboxTest, Faces) {
    struct Row {
        const char* name;
        const char* setup;
        int x, y;                      // the pointer
        int inside, tick, label, edge; // box inside (215, 215), tick (212, 208), label (227, 205), box edge
        int tolerance;
    };
    static const Row kRows[] = {
        {"unticked", "", 600, 600, kWhite, kWhite, kBlack, kGreen, 0},
        {"ticked", "ticked", 600, 600, kWhite, kGreen, kBlack, kGreen, 0},
        {"a cross over the tick", "ticked cross", 600, 600, 0x808080, 0x808080, kBlack, kGreen, 0},
        {"hovered on the label", "", 290, 210, 0xE6FFE6, 0xE6FFE6, kBlack, kGreen, 2},
        {"hovered, readonly", "readonly", 290, 210, kWhite, kWhite, kBlack, kGreen, 0},
        // The question's veil: the room's light background at half opacity over the face.
        {"hovered, under a question", "question", 290, 210, kWhite, kWhite, 0x7F7F7F, 0x7FFF7F, 1},
        {"box only, red fill", "narrow", 600, 600, kRed, kRed, kWhite, kGreen, 0},
        {"disabled", "disabled", 600, 600, kWhite, kWhite, kWhite, kWhite, 0},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows)
        driver->Add(row.name, "m " + std::to_string(row.x) + " " + std::to_string(row.y) + "||", row.setup);
    driver->Add("in an owner's surface", "m 600 600||", "owner");
    auto owner = std::make_shared<V>(-4);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"K", Create(c, app::ob_checkbox)}}; };
    driver->scene = [owner](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        V k = RoleOf(roles, "K");
        Configure(k);
        app::SetOf(k, v::value, HasWord(setup, "ticked"));
        app::SetOf(k, v::show_x, HasWord(setup, "cross"));
        app::SetOf(k, v::readonly, HasWord(setup, "readonly"));
        app::SetOf(k, v::disabled, HasWord(setup, "disabled"));
        if (HasWord(setup, "narrow")) {
            app::SetOf(k, v::w, 20);
            app::SetOf(k, v::color_background, kRed);
            app::bi::surface_free(c, app::Of(k, v::surface));
        }
        if (HasWord(setup, "question")) made.push_back(Create(c, app::ob_window_question));
        *owner = V(-4);
        if (HasWord(setup, "owner")) {
            V panel = Panel(c, 100, 100, 300, 300, true);
            made.push_back(panel);
            app::SetOf(k, v::draw_to_surface, panel);
            *owner = app::Of(panel, v::surface);
        }
        return made;
    };
    driver->after = [owner](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        p.Put(name + " frame",
              FramePixels(c, {{215, 215}, {212, 208}, {227, 205}, {200, 210}, {201, 210}, {202, 210}}));
        if (*owner != V(-4)) {
            p.Put(name + " owner", FramePixels(c, {}) + Hex(PixelOf(c, *owner, 112, 108)));
            app::bi::surface_free(c, *owner);
        }
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto at = [](const std::string& pixels, int i) { return std::stoi(pixels.substr(i * 7, 6), nullptr, 16); };
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const std::string f = r.First(std::string(row.name) + " frame");
        ASSERT_EQ(f.size(), 41u) << f;
        EXPECT_TRUE(Near(at(f, 0), row.inside, row.tolerance)) << f;
        EXPECT_TRUE(Near(at(f, 1), row.tick, row.tolerance)) << f;
        EXPECT_TRUE(Near(at(f, 2), row.label, row.tolerance)) << f;
        // The outline's left edge at x 1: a one-pixel line lit on that column or one beside it.
        EXPECT_TRUE(at(f, 3) == row.edge || at(f, 4) == row.edge || at(f, 5) == row.edge) << f;
    }
    EXPECT_EQ(r.First("in an owner's surface owner"), Hex(kWhite));
    EXPECT_EQ(r.First("in an owner's surface frame").substr(0, 6), Hex(kWhite));
}

// The row: a click toggles only the box under the pointer (not its gap or label), `change` holds
// the last index; nothing while readonly; boxes that are no array or short rows toggle nothing and
// break nothing. Its face: the outlines, the tick, the highlight and the labels under the boxes,
// which a lit box leaves opaque after it.
TEST_F(CheckboxTest, Row) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* result; // the three states, then change
    };
    static const Row kRows[] = {
        {"box 0", "", "m 205 305 d|u", "110 0"},
        {"box 2", "", "m 270 305 d|u", "011 2"},
        {"the gap between 0 and 1", "", "m 222 310 d|u", "010 -1"},
        {"a label", "", "m 210 330 d|u", "010 -1"},
        {"two boxes before the owner polls", "", "m 205 305 d|u|t 700000 m 255 305 d|u", "111 2"},
        {"readonly", "readonly", "m 205 305 d|u", "010 -1"},
        {"boxes no array", "notarray", "m 205 305 d|u", " -1"},
        {"a short row", "short", "m 205 305 d|u", "- -1"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->Add("face", "m 208 308||", "");
    driver->Add("translucent face", "m 208 308||", "half");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"R", Create(c, app::ob_checkboxes, 200, 300)}}; };
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles& roles) {
        V row = RoleOf(roles, "R");
        app::SetOf(row, v::h, 20);
        app::SetOf(row, v::change, -1);
        app::SetOf(row, v::update, true);
        app::SetOf(row, v::readonly, HasWord(setup, "readonly"));
        app::SetOf(row, v::alpha, HasWord(setup, "half") ? 0.5 : 1);
        V boxes = Array({Array({false, "a", kRed}), Array({true, "b", kGreen}), Array({false, "c", kBlue})});
        if (HasWord(setup, "notarray")) boxes = V(5);
        if (HasWord(setup, "short")) boxes = Array({Array({true})});
        app::SetOf(row, v::boxes, boxes);
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        const V row = RoleOf(roles, "R"), boxes = app::Of(row, v::boxes);
        std::string states;
        for (int i = 0; i < qf::Length(boxes); ++i) {
            const V box = app::At(boxes, i);
            states += qf::Length(box) >= 3 ? (app::At(box, 0).truthy() ? "1" : "0") : "-";
        }
        p.Put(name + " result", states + " " + std::to_string(app::Of(row, v::change).i32()));
        if (name == "face")
            p.Put("face pixels",
                  FramePixels(Controller(), {{210, 310}, {237, 308}, {235, 325}, {240, 316}, {222, 310}}));
        if (name == "translucent face")
            p.Put("labels", FramePixels(Controller(), {{210, 325}, {235, 325}, {260, 325}}));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " result"), row.result);
    }
    // Box 0 hovered (red at the highlight's alpha), box 1's tick, its label under it, the inside of
    // box 1 (white: boxes are not filled) and the gap.
    const std::string f = r.First("face pixels");
    ASSERT_EQ(f.size(), 34u) << f;
    EXPECT_TRUE(Near(std::stoi(f.substr(0, 6), nullptr, 16), 0xE6E6FF, 2)) << f;
    EXPECT_EQ(f.substr(7), "00FF00 000000 FFFFFF FFFFFF");
    // At alpha 0.5 with box 0 lit: its label in the row's alpha, those after it opaque.
    const std::string labels = r.First("labels");
    ASSERT_EQ(labels.size(), 20u) << labels;
    EXPECT_TRUE(Near(std::stoi(labels.substr(0, 6), nullptr, 16), 0x808080, 2)) << labels;
    EXPECT_EQ(labels.substr(7), "000000 000000") << labels;
}

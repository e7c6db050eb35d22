// Every widget of the kit with a size of nothing, below nothing or no number, pressed and drawn:
// the planner keeps running and no surface is made (the colour picker keeps the one its Create
// made); and every widget whose surface is lost makes it again at the next Draw.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include <cmath>
#include <map>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace widget_surface_tests {

using namespace planner_test;
namespace v = app::v;

namespace {
const std::map<std::string, int>& Objects() {
    static const std::map<std::string, int> objects = {
        {"button", app::ob_button},     {"checkbox", app::ob_checkbox},   {"checkboxes", app::ob_checkboxes},
        {"counter", app::ob_counter},   {"picker", app::ob_color_picker}, {"calendar", app::ob_date_picker},
        {"grid", app::ob_checkboxgrid},
    };
    return objects;
}
// The widget named by the first setup word at (600, 400), 100 x 60, with the size the second
// word names; the date picker open on its calendar, the grid built.
V Make(const qf::Ctx& c, const std::string& setup) {
    const std::string name = setup.substr(0, setup.find(' '));
    const V w = Create(c, Objects().at(name), 600, 400);
    app::SetOf(w, v::w, 100);
    app::SetOf(w, v::h, 60);
    if (name == "calendar") {
        const V day = app::bi::date_create_datetime(c, 2025, 3, 12, 0, 0, 0);
        app::SetOf(w, v::date, day);
        app::SetOf(w, v::view_date, day);
        app::SetOf(w, v::mode, 1);
    }
    if (name == "grid") {
        V texts = qf::NewArray();
        for (int i = 0; i < 9; ++i) qf::SetIndex(texts, i, "t");
        app::SetOf(w, v::grid_text_h, texts);
        app::SetOf(w, v::grid_text_v, texts);
        qf::Ctx in = c;
        for (qf::With each(in, w); each.next();) app::bi::event_user(in, 0);
    }
    const std::pair<const char*, std::pair<double, double>> sizes[] = {
        {"zero", {0, 0}}, {"negative", {-5, -5}}, {"nan", {std::nan(""), 20}}, {"thin", {0.5, 60}}};
    for (const auto& [word, size] : sizes)
        if (HasWord(setup, word)) app::SetOf(w, v::w, size.first), app::SetOf(w, v::h, size.second);
    return w;
}

class WidgetSurfaceTest : public WidgetTest {};
} // namespace

TEST_F(WidgetSurfaceTest, BadSizesAndLostSurfaces) {
    struct Row {
        std::string name, setup, frames, surface; // whether the widget has a surface at the end
    };
    std::vector<Row> rows;
    for (const auto& [name, object] : Objects()) {
        for (const char* size : {"zero", "negative", "nan", "thin"})
            rows.push_back({name + " " + size, name + " " + size, "m 610 410 d|u||", name == "picker" ? "1" : "0"});
        rows.push_back({name + " lost", name, "m 610 410||do lose||", "1"});
    }
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : rows) driver->Add(row.name, row.frames, row.setup);
    auto widget = std::make_shared<V>(-4);
    driver->scene = [widget](const qf::Ctx& c, const std::string& setup, Roles&) {
        *widget = Make(c, setup);
        return std::vector<V>{*widget};
    };
    driver->actions["lose"] = [widget](const qf::Ctx& c) { app::bi::surface_free(c, app::Of(*widget, v::surface)); };
    driver->after = [widget](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        p.Put(name + " surface",
              std::string(app::bi::surface_exists(c, app::Of(*widget, v::surface)).truthy() ? "1" : "0"));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(row.name + " surface"), row.surface);
    }
}

// Every other widget that draws into an owner's surface: at its offset there and not in the room;
// in the room once the owner is gone; nowhere while the owner's surface is missing, and into it
// at the next frame once it is back. The widget stands at (600, 400) in the room and its owner
// at (500, 300), so it lands at (100, 100) in the owner's 300 x 300 white surface. An owner
// deactivated, or named by its object's index or by its id as a plain number, is judged as the
// runtime judges such a target.
TEST_F(WidgetSurfaceTest, OwnersAtAnOffsetAndOwnersGone) {
    static const std::pair<const char*, int> kWidgets[] = {
        {"checkboxes", app::ob_checkboxes}, {"counter", app::ob_counter},
        {"picker", app::ob_color_picker},   {"info", app::ob_info},
        {"line", app::ob_text_line},        {"multiline", app::ob_text_multiline},
    };
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("room alone", "m 0 0||", "none");
    for (const auto& [name, object] : kWidgets) {
        const std::string n = name;
        driver->Add(n + " in the owner", "m 0 0||", n + " owner");
        driver->Add(n + " owner gone", "m 0 0||", n + " owner gone");
        driver->Add(n + " owner's surface missing", "m 0 0||", n + " owner nosurface");
        driver->Add(n + " owner's surface back", "m 0 0||do back|m 0 0||", n + " owner nosurface");
        driver->Add(n + " owner deactivated", "m 0 0||", n + " owner asleep");
        driver->Add(n + " owner named by its object", "m 0 0||", n + " owner byobject");
        driver->Add(n + " owner named by its id's number", "m 0 0||", n + " owner bynumber");
    }
    struct Scene {
        V panel = -4, surface = -4;
    };
    auto scene = std::make_shared<Scene>();
    driver->scene = [scene](const qf::Ctx& c, const std::string& setup, Roles&) {
        std::vector<V> made;
        *scene = Scene{};
        const std::string name = setup.substr(0, setup.find(' '));
        for (const auto& [widgetName, object] : kWidgets) {
            if (name != widgetName) continue;
            const V w = Create(c, object, 600, 400);
            made.push_back(w);
            app::SetOf(w, v::w, 100);
            app::SetOf(w, v::h, 60);
            if (object == app::ob_text_line || object == app::ob_text_multiline) app::SetOf(w, v::text, "MMMM MMMM");
            const V panel = Create(c, app::ob_radial, 500, 300);
            made.push_back(panel);
            app::SetOf(panel, v::w, 300);
            app::SetOf(panel, v::h, 300);
            const V surface = surfaceCreateForTest(c, 300, 300);
            surfaceSetTargetForTest(c, surface);
            drawClearForTest(c, 0xFFFFFF);
            surfaceResetTargetForTest(c);
            app::SetOf(panel, v::surface, HasWord(setup, "nosurface") ? V(-1) : surface);
            app::SetOf(w, v::draw_to_surface,
                       HasWord(setup, "byobject")   ? V(app::ob_radial)
                       : HasWord(setup, "bynumber") ? V(panel.real())
                                                    : panel);
            if (HasWord(setup, "gone")) app::bi::instance_destroy(c, panel);
            if (HasWord(setup, "asleep")) app::bi::instance_deactivate_object(c, panel);
            *scene = Scene{panel, surface};
        }
        return made;
    };
    driver->actions["back"] = [scene](const qf::Ctx&) { app::SetOf(scene->panel, v::surface, scene->surface); };
    // Samples every 5 pixels over the widget's rectangle: in the frame as they are, in the owner's
    // surface as the count of those no longer white.
    driver->after = [scene](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        std::string frame;
        int marked = 0;
        for (int y = 0; y <= 60; y += 5)
            for (int x = 0; x <= 100; x += 5) {
                frame += Hex(PixelOf(c, FrameSurface(c), 600 + x, 400 + y));
                if (scene->surface != V(-4) && PixelOf(c, scene->surface, 100 + x, 100 + y) != 0xFFFFFF) ++marked;
            }
        p.Put(name + " frame", frame);
        p.Put(name + " owner", marked);
        if (scene->surface != V(-4)) app::bi::surface_free(c, scene->surface);
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string room = r.First("room alone frame");
    ASSERT_FALSE(room.empty());
    for (const auto& [name, object] : kWidgets) {
        SCOPED_TRACE(name);
        const std::string n = name;
        EXPECT_EQ(r.First(n + " in the owner frame"), room);
        EXPECT_GT(std::stoi(r.First(n + " in the owner owner")), 0);
        EXPECT_NE(r.First(n + " owner gone frame"), room);
        EXPECT_EQ(r.First(n + " owner's surface missing frame"), room);
        EXPECT_EQ(r.First(n + " owner's surface missing owner"), "0");
        EXPECT_EQ(r.First(n + " owner's surface back frame"), room);
        EXPECT_GT(std::stoi(r.First(n + " owner's surface back owner")), 0);
        // A deactivated owner is no owner: the widget is drawn in the room. An object's index
        // names no instance whose surface could be found: the widget is drawn nowhere.
        EXPECT_EQ(r.First(n + " owner deactivated frame"), r.First(n + " owner gone frame"));
        EXPECT_EQ(r.First(n + " owner deactivated owner"), "0");
        EXPECT_EQ(r.First(n + " owner named by its object frame"), room);
        EXPECT_EQ(r.First(n + " owner named by its object owner"), "0");
        EXPECT_EQ(r.First(n + " owner named by its id's number frame"), room);
        EXPECT_EQ(r.First(n + " owner named by its id's number owner"), r.First(n + " in the owner owner"));
    }
}

} // namespace widget_surface_tests

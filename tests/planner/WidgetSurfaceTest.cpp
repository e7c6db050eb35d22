// Every widget of the kit with a size of nothing, below nothing or no number, pressed and drawn:
// the planner keeps running and no surface is made (the colour picker keeps the one its Create
// made); and every widget whose surface is lost makes it again at the next Draw.
#include "WidgetFixture.h"

#include <cmath>
#include <map>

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

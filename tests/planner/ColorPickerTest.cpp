// The colour picker driven by pushed SDL events: which bar a press picks, the drag's mapping and
// clamps, the guards, and its bars and markers read back from the frame.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

using namespace planner_test;
namespace v = app::v;

namespace {
constexpr int kGrey = 0x404040;

// The picker P at (100, 100), 300 x 52 with two bars 20 high and markers 24 across (the settings
// pop-up's geometry for E = 20): its track runs from x 112 to 388, the press split at y 126.
void Configure(const V& p, const std::string& setup) {
    const std::pair<const qf::Var*, V> fields[] = {
        {&v::x, 100},
        {&v::y, 100},
        {&v::w, 300},
        {&v::h, 52},
        {&v::h_bar, 20},
        {&v::d, 24},
        {&v::secondary_value, 128},
        {&v::hue, 40},
        {&v::saturation, 255},
        {&v::value, 200},
        {&v::value_min, 75},
        {&v::change, false},
        {&v::primary_change, false},
        {&v::secondary_change, false},
        {&v::color_background, kGrey},
        {&v::draw_to_surface, -4},
        {&v::update, true},
    };
    for (const auto& [field, value] : fields) app::SetOf(p, *field, value);
    if (HasWord(setup, "single")) app::SetOf(p, v::secondary_value, -1);
    if (HasWord(setup, "narrow")) app::SetOf(p, v::w, 24);
    if (HasWord(setup, "flat")) app::SetOf(p, v::value_min, 255);
    if (HasWord(setup, "wide")) app::SetOf(p, v::d, 31);
}

class ColorPickerTest : public WidgetTest {};
} // namespace

// The press split (the middle row picks the hue), one bar taking every press, the drag keeping
// its bar and clamping, a click without movement, the guards (dialogs, outside, a track of no
// length) and the flags cleared by every release, a settings pop-up's included.
TEST_F(ColorPickerTest, PressDragAndRelease) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* result; // hue, value, change, primary_change, secondary_change
    };
    static const Row kRows[] = {
        {"with a settings pop-up", "settings", "m 250 110 d|u", "127.50 200 000 saved"},
        {"a click on the middle row", "", "m 250 126 d|u", "127.50 200 000"},
        {"a click within one frame", "", "m 250 110 d u|", "127.50 200 000"},
        {"with a settings pop-up, a click within one frame", "settings", "m 250 110 d u|", "127.50 200 000 saved"},
        {"a click a row below it", "", "m 250 127 d|u", "40 165 000"},
        {"one bar, a click low down", "single", "m 250 150 d|u", "127.50 200 000"},
        {"the hue dragged into the value bar", "", "m 250 110 d|m 181 145|u", "63.75 200 000"},
        {"the hue dragged past the left end", "", "m 250 110 d|m 0 110|u", "0 200 000"},
        {"the hue dragged past the right end", "", "m 250 110 d|m 900 110|u", "255 200 000"},
        {"the value dragged past the left end", "", "m 250 140 d|m 0 140|u", "40 75 000"},
        {"the value dragged past the right end", "", "m 250 140 d|m 900 140|u", "40 255 000"},
        {"held", "", "m 250 140 d|m 181 140|", "40 120 101"},
        {"under a question", "question", "m 250 110 d|u", "40 200 000"},
        {"under a statement", "statement", "m 250 110 d|u", "40 200 000"},
        {"outside", "", "m 50 50 d|m 250 110|u", "40 200 000"},
        {"no wider than its marker", "narrow", "m 110 110 d|m 120 110|u", "40 200 000"},
        {"a value bar of no length", "flat", "m 250 140 d|m 300 140|u", "40 200 000"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_color_picker)}}; };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        Configure(roles[0].second, setup);
        if (HasWord(setup, "question")) made.push_back(Create(c, app::ob_window_question));
        if (HasWord(setup, "statement")) made.push_back(Create(c, app::ob_window_statement));
        if (HasWord(setup, "settings")) {
            UseAccount("ann@x.org", "pw", false);
            // Under the press, which a press outside it would close.
            made.push_back(Create(c, app::ob_calendar_course_selector_settings, 200, 90));
        }
        app::bi::file_delete(c, "ann@x.org/ccs.info");
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V k = roles[0].second;
        const auto flag = [&](const qf::Var& field) { return app::Of(k, field).truthy() ? "1" : "0"; };
        const std::string numbers =
            app::Text(app::Cat(app::bi::string(c, app::Of(k, v::hue)), " ", app::bi::string(c, app::Of(k, v::value))));
        // The side panel's settings saved: their file written.
        const bool saved = app::bi::file_exists(c, "ann@x.org/ccs.info").truthy();
        p.Put(name + " result", numbers + " " + flag(v::change) + flag(v::primary_change) + flag(v::secondary_change) +
                                    (saved ? " saved" : ""));
        app::SetOf(k, v::change, false);
        app::SetOf(k, v::primary_change, false);
        app::SetOf(k, v::secondary_change, false);
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " result"), row.result);
    }
}

// The face: the cleared background in the gap, the hue gradient (cyan halfway), the value bar at
// full saturation whatever `saturation` holds, the hue marker's disc in the chosen colour, and its
// ring widened to d / 2 + 2 while the pointer is over the upper half.
TEST_F(ColorPickerTest, Face) {
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("away", "m 600 600||", "");
    driver->Add("hovered", "m 250 105||", "");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"P", Create(c, app::ob_color_picker)}}; };
    driver->scene = [](const qf::Ctx&, const std::string&, Roles& roles) {
        const V k = roles[0].second;
        Configure(k, "wide");
        app::SetOf(k, v::hue, 127.5);
        app::SetOf(k, v::saturation, 100);
        app::SetOf(k, v::value, 255);
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        // Gap, hue bar a quarter in, value bar at the middle, the hue marker's centre (250, 112)
        // and a pixel 17 left of it (outside its ring of 16.5, inside the widened one of 17.5).
        p.Put(name + " pixels", FramePixels(c, {{120, 126}, {120, 112}, {250, 139}, {250, 112}, {233, 112}}));
        p.Put(name + " expect", Hex(app::bi::make_color_hsv(c, 127.5, 100, 255).i32()) + " " +
                                    Hex(app::bi::make_color_hsv(c, 127.5, 255, 165).i32()) + " " +
                                    Hex(app::G(v::primary).i32()));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string expect = r.First("away expect");
    ASSERT_EQ(expect.size(), 20u) << expect;
    const std::string disc = expect.substr(0, 6), value = expect.substr(7, 6), primary = expect.substr(14, 6);
    for (const char* name : {"away", "hovered"}) {
        SCOPED_TRACE(name);
        const std::string pixels = r.First(std::string(name) + " pixels");
        ASSERT_EQ(pixels.size(), 34u) << pixels;
        EXPECT_EQ(pixels.substr(0, 6), Hex(kGrey)) << pixels;
        EXPECT_NE(pixels.substr(7, 6), Hex(kGrey)) << pixels;
        EXPECT_TRUE(Near(std::stoi(pixels.substr(14, 6), nullptr, 16), std::stoi(value, nullptr, 16), 8)) << pixels;
        EXPECT_EQ(pixels.substr(21, 6), disc) << pixels;
    }
    EXPECT_NE(r.First("away pixels").substr(28, 6), primary);
    EXPECT_EQ(r.First("hovered pixels").substr(28, 6), primary);
}

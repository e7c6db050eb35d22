// The counter driven by pushed SDL events on the scripts' test clock: its steps, bounds and hold
// repeat, and its face read back from the frame, in box fonts.
#include "WidgetFixture.h"
#include "WidgetPixels.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace planner_test;
namespace v = app::v;

namespace {
constexpr int kGreen = 0x00FF00, kBlack = 0;

// The counter C at (200, 200), 80 x 20 (its arrows x 260-280), 5 within 0 .. 10, green accent.
void Configure(const V& k, const std::string& setup) {
    const std::pair<const qf::Var*, V> fields[] = {
        {&v::x, 200},
        {&v::y, 200},
        {&v::w, 80},
        {&v::h, 20},
        {&v::number, 5},
        {&v::number_min, 0},
        {&v::number_max, 10},
        {&v::increment, 1},
        {&v::change, false},
        {&v::readonly, false},
        {&v::percent, false},
        {&v::zero_is_not_graded, false},
        {&v::color_accent, kGreen},
        {&v::hold_timer, -1},
        {&v::update, true},
        {&v::draw_to_surface, -4},
    };
    for (const auto& [field, value] : fields) app::SetOf(k, *field, value);
    if (HasWord(setup, "top")) app::SetOf(k, v::number, 10);
    if (HasWord(setup, "crossed")) {
        app::SetOf(k, v::number_min, 8);
        app::SetOf(k, v::number_max, 3);
    }
    if (HasWord(setup, "nan")) app::SetOf(k, v::number_max, std::nan(""));
    if (HasWord(setup, "defaults")) {
        app::SetOf(k, v::number_min, -1);
        app::SetOf(k, v::number_max, -1);
    }
    if (HasWord(setup, "readonly")) app::SetOf(k, v::readonly, true);
    if (HasWord(setup, "notset")) {
        app::SetOf(k, v::percent, true);
        app::SetOf(k, v::number, -1);
    }
    if (HasWord(setup, "graded")) {
        app::SetOf(k, v::zero_is_not_graded, true);
        app::SetOf(k, v::number, 1);
    }
}

class CounterTest : public WidgetTest {};
} // namespace

// Presses on the arrows (edges and the middle row included), the bounds (crossed, missing, not a
// number), the texts, dialogs and readonly (which refuses nothing), and the hold: the first repeat
// after 0.45 s, then every 56.25 ms, its direction taken at each repeat; a hold armed before a
// dialog opened, or by a press outside the counter's owner, repeats all the same; a press under a
// dialog ends an earlier hold.
TEST_F(CounterTest, StepsBoundsAndHold) {
    struct Row {
        const char* name;
        const char* setup;
        const char* frames;
        const char* result; // number, change
    };
    static const Row kRows[] = {
        {"the upper half", "", "m 270 205 d|u", "6 1"},
        {"the middle row", "", "m 270 210 d|u", "6 1"},
        {"the lower half", "", "m 270 215 d|u", "4 1"},
        {"the square's left edge", "", "m 260 215 d|u", "4 1"},
        {"the square's right and bottom edges", "", "m 280 220 d|u", "4 1"},
        {"a pixel left of the square", "", "m 259 205 d|u", "5 0"},
        {"at the upper bound", "top", "m 270 205 d|u", "10 1"},
        {"crossed bounds", "crossed", "m 270 215 d|u", "3 1"},
        {"an upper bound that is no number", "nan", "m 270 205 d|u", "6 1"},
        {"bounds left at their defaults", "defaults", "m 270 205 d|u", "-1 1"},
        {"not set, stepped", "notset", "m 270 205 d|u", "0 1"},
        {"no grade, stepped down twice", "graded", "m 270 215 d|u|m 270 215 d|u", "0 1"},
        {"under a question", "question", "m 270 205 d|u", "5 0"},
        {"under a question, an earlier hold due", "question stale", "m 270 205 d|t 60000|u", "5 0"},
        {"readonly", "readonly", "m 270 205 d|u", "6 1"},
        {"held", "", "m 270 205 d|t 400000|t 60000|t 10000|t 50000|u", "8 1"},
        {"held, then moved to the lower half", "", "m 270 205 d|t 460000|m 270 215 t 60000|u", "6 1"},
        {"held while a dialog opens", "", "m 270 205 d|do question t 500000|t 60000|do close u", "8 1"},
        {"held outside the square", "", "m 270 205 d|m 240 205 t 500000|u", "6 1"},
        {"pressed and held outside its owner", "owner", "m 270 205 d|t 500000|u", "6 1"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, row.frames, row.setup);
    driver->roles = [](const qf::Ctx& c) { return Roles{{"C", Create(c, app::ob_counter)}}; };
    auto dialog = std::make_shared<V>(-4);
    driver->actions["question"] = [dialog](const qf::Ctx& c) { *dialog = Create(c, app::ob_window_question); };
    driver->actions["close"] = [dialog](const qf::Ctx& c) { app::bi::instance_destroy(c, *dialog); };
    driver->scene = [](const qf::Ctx& c, const std::string& setup, Roles& roles) {
        std::vector<V> made;
        Configure(roles[0].second, setup);
        if (HasWord(setup, "question")) made.push_back(Create(c, app::ob_window_question));
        // A hold armed by a press a second ago, since let go: due at once.
        if (HasWord(setup, "stale")) app::SetOf(roles[0].second, v::hold_timer, app::bi::get_timer(c) - V(1000000));
        if (HasWord(setup, "owner")) {
            // An owner at (0, 0), 10 x 10: the press on the arrows lies outside it.
            const V owner = Create(c, app::ob_radial);
            app::SetOf(owner, v::w, 10);
            app::SetOf(owner, v::h, 10);
            app::SetOf(roles[0].second, v::draw_to_surface, owner);
            made.push_back(owner);
        }
        return made;
    };
    driver->after = [](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        const V k = roles[0].second;
        p.Put(name + " result", app::Text(app::Cat(app::bi::string(c, app::Of(k, v::number)), " ",
                                                   V(app::Of(k, v::change).truthy() ? "1" : "0"))));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " result"), row.result);
    }
}

// The face: the number's text (glyphs 10 wide, the space blank), the arrow box in the theme's
// accent mixed into the background, the up arrow, the underline, and the hover.
TEST_F(CounterTest, Face) {
    struct Row {
        const char* name;
        const char* setup;
        const char* ink; // the glyph cells 0-4 of the text inked (1) or not (0)
    };
    static const Row kRows[] = {
        {"a number", "", "10000"},
        {"not set", "notset", "11101"},
        {"a percentage", "percent", "11000"},
        {"no grade", "nograde", "11011"},
    };
    auto driver = std::make_shared<GestureDriver>();
    for (const Row& row : kRows) driver->Add(row.name, "m 600 600||", row.setup);
    driver->Add("hovered", "m 230 210||", "");
    driver->roles = [](const qf::Ctx& c) { return Roles{{"C", Create(c, app::ob_counter)}}; };
    driver->scene = [](const qf::Ctx&, const std::string& setup, Roles& roles) {
        const V k = roles[0].second;
        Configure(k, setup == "notset" ? "notset" : "");
        if (setup == "percent") {
            app::SetOf(k, v::percent, true);
            app::SetOf(k, v::number, 0);
        }
        if (setup == "nograde") {
            app::SetOf(k, v::zero_is_not_graded, true);
            app::SetOf(k, v::number, 0);
        }
        return std::vector<V>{};
    };
    driver->after = [](const std::string& name, Probe& p, const Roles&) {
        qf::Ctx c = Controller();
        const V surface = FrameSurface(c);
        std::string ink;
        for (int cell = 0; cell < 5; ++cell) ink += PixelOf(c, surface, 205 + 10 * cell, 205) == kBlack ? "1" : "0";
        p.Put(name + " ink", ink);
        p.Put(name + " pixels", FramePixels(c, {{270, 205}, {263, 217}, {230, 220}, {230, 221}, {205, 205}}));
        p.Put(name + " box", Hex(app::bi::merge_colour(c, app::G(v::primary), app::G(v::accent), 0.2).i32()));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(r.First(std::string(row.name) + " ink"), row.ink);
    }
    const std::string plain = r.First("a number pixels");
    ASSERT_EQ(plain.size(), 34u) << plain;
    EXPECT_EQ(plain.substr(0, 6), Hex(kBlack)) << "the up arrow";
    EXPECT_TRUE(Near(std::stoi(plain.substr(7, 6), nullptr, 16), std::stoi(r.First("a number box"), nullptr, 16), 1))
        << plain;
    EXPECT_TRUE(plain.substr(14, 6) == Hex(kGreen) || plain.substr(21, 6) == Hex(kGreen)) << "the underline " << plain;
    const std::string hovered = r.First("hovered pixels");
    ASSERT_EQ(hovered.size(), 34u) << hovered;
    EXPECT_TRUE(Near(std::stoi(hovered.substr(28, 6), nullptr, 16), 0x001A00, 2)) << hovered;
}

// The number is drawn in the font current when the counter renders, whichever it is: a counter
// drawn first in the frame (on the room's back layer) renders after the font was set to the main
// font, then to one of another height; the first glyph of its face is inked as high as that font
// inks it.
TEST_F(CounterTest, TheNumberTakesTheFontCurrentWhenItRenders) {
    auto driver = std::make_shared<GestureDriver>();
    driver->Add("main", "m 600 600|do main||");
    driver->Add("other", "m 600 600|do other||");
    driver->roles = [](const qf::Ctx& c) {
        return Roles{{"C", app::bi::instance_create_layer(c, 0, 0, "Background", app::ob_counter)}};
    };
    driver->scene = [](const qf::Ctx&, const std::string&, Roles& roles) {
        Configure(roles[0].second, "");
        return std::vector<V>{};
    };
    // Box fonts ink the top three quarters of their height: the other font is the first whose
    // height differs from the main font's.
    auto other = [](const qf::Ctx& c) {
        const V before = app::bi::draw_get_font(c);
        app::bi::draw_set_font(c, app::G(v::font_main));
        const V main = app::bi::string_height(c, "0");
        V font = -1;
        for (int f = 0; f < 20 && font == V(-1); ++f) {
            app::bi::draw_set_font(c, f);
            if (!(app::bi::string_height(c, "0") == main)) font = f;
        }
        app::bi::draw_set_font(c, before);
        return font;
    };
    // The rows each font inks, within the counter's 20.
    auto inked = std::make_shared<int>(0);
    for (const char* which : {"main", "other"}) {
        const bool main = std::string(which) == "main";
        driver->actions[which] = [main, other, inked](const qf::Ctx& c) {
            app::bi::draw_set_font(c, main ? app::G(v::font_main) : other(c));
            *inked = std::min(20, int(app::Num(app::bi::string_height(c, "0"))) * 3 / 4);
            app::SetOf(V(app::ob_counter), v::update, true);
        };
    }
    driver->after = [inked](const std::string& name, Probe& p, const Roles& roles) {
        qf::Ctx c = Controller();
        // The face as rendered, in the counter's own surface (the sign-in page covers the back layer).
        const V surface = app::Of(roles[0].second, v::surface);
        int rows = 0;
        for (int y = 0; y < 20; ++y) rows += PixelOf(c, surface, 5, y) == kBlack;
        p.Put(name + " rows", V(rows));
        p.Put(name + " inked", V(*inked));
    };
    Result r = RunPlanner(Run(driver));
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ASSERT_NE(r.First("main inked"), r.First("other inked"));
    EXPECT_EQ(r.First("main rows"), r.First("main inked"));
    EXPECT_EQ(r.First("other rows"), r.First("other inked"));
}

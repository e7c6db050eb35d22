// The smart-text chip over its marker in a single-line and a multi-line field, its list opened
// and edited by pushed clicks, the picture in its own surface, and the controller's arrow over it.
#include "InputScene.h"
#include "PlannerFixture.h"
#include "WidgetPixels.h"

#include "app/ui/TextEntry.h"

#include <algorithm>
#include <cstdio>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace smart_text_tests {

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
constexpr const char* kMarker = " SmCoDe[001] ";
qf::Var objectsVar{"objects"}, numberVar{"number"};
qf::Builtin<> instanceNumber{"instance_number"}, pixelExt{"surface_getpixel_ext"};

std::string Num(const V& value) {
    return app::Text(app::bi::string(C(), value));
}
// x y w and whether the chip is on `host`.
std::string Place(const V& chip, const V& host) {
    return Num(Of(chip, tv::x)) + " " + Num(Of(chip, tv::y)) + " " + Num(Of(chip, tv::w)) + " " +
           (Of(chip, tv::parent) == host    ? "on"
            : Of(chip, tv::parent) == V(-4) ? "off"
                                            : "?");
}
// "closed", or "open" with the counters' numbers.
std::string List(const V& chip) {
    if (!Of(chip, tv::dropdown).truthy()) return "closed " + Num(qf::Length(Of(chip, objectsVar)));
    std::string out = "open";
    const V list = Of(chip, objectsVar);
    for (int i = 0; i < qf::Length(list); ++i) out += " " + Num(Of(app::At(list, i), numberVar));
    return out;
}
V Chip(const V& host, const char* code) {
    qf::Ctx c = C();
    V chip = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_smart_text);
    SetOf(chip, tv::code, code);
    SetOf(chip, tv::title, kMarker);
    SetOf(chip, tv::w_original, app::bi::string_width(c, kMarker));
    SetOf(chip, tv::parent, host);
    return chip;
}
V Line(int x, int y, int w, const std::string& text) {
    qf::Ctx c = C();
    SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
    V field = app::bi::instance_create_layer(c, x, y, "la_10", app::ob_text_line);
    SetOf(field, tv::w, w);
    SetOf(field, tv::text_actual, text.c_str());
    return field;
}
std::pair<int, int> Point(const V& instance, int dx, int dy) {
    return {static_cast<int>(app::Num(Of(instance, tv::x))) + dx, static_cast<int>(app::Num(Of(instance, tv::y))) + dy};
}
} // namespace

// The chip over a single-line host at (100, 50), after "Assignment": scrolled, cut at both
// edges, hidden when nothing is left, following typed text; detached when the marker goes and
// attached again, the host told, when it comes back. In a multi-line host: the row, the blank
// before the marker, and a marker whose blank the wrap took. A host that is no field, or no
// instance, is let go.
TEST_F(PlannerTest, SmartTextStandsOverItsMarker) {
    struct Row {
        const char* name;
        int textX, hostW;
    };
    const Row rows[] = {
        {"in view", 0, 400},
        {"scrolled 120 to the left", -120, 400},
        {"past the right edge", 0, 150},
        {"scrolled out of the field", -240, 400},
    };
    auto host = std::make_shared<V>(-4);
    auto chip = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([host, chip](Probe&) {
        *host = Line(100, 50, 400, std::string("Assignment") + kMarker + "x");
        *chip = Chip(*host, "<basic,1,n,1>");
    });
    for (const Row& row : rows) {
        frames.push_back([host, row](Probe&) {
            SetOf(*host, tv::text_x, row.textX);
            SetOf(*host, tv::w, row.hostW);
        });
        frames.push_back([host, chip, row](Probe& p) {
            p.Put(row.name, Place(*chip, *host));
            // The box in the chip's own surface ends two pixels before the chip's width.
            qf::Ctx c = C();
            const V surface = Of(*chip, tv::surface);
            const int w = static_cast<int>(app::Num(Of(*chip, tv::w))),
                      h = static_cast<int>(app::Num(Of(*chip, tv::h)));
            auto at = [&](int x) {
                const long long alpha = static_cast<long long>(app::Num(pixelExt(c, surface, x, h / 2))) >> 24;
                return std::string(alpha == 0 ? "clear" : "box");
            };
            p.Put(std::string(row.name) + " box", w > 4 ? at(w - 4) + " " + at(w + 1) : std::string("-"));
        });
    }
    frames.push_back([host](Probe&) {
        SetOf(*host, tv::text_x, 0);
        SetOf(*host, tv::active, true);
        SetOf(*host, tv::cursor_position_1, 0);
        SetOf(*host, tv::cursor_position_2, 0);
        StrokeDown(Type("ab"));
    });
    frames.push_back([](Probe&) { StrokeUp(Type("ab")); });
    frames.push_back([host, chip](Probe& p) {
        p.Put("typed before", Place(*chip, *host));
        SetOf(*host, tv::active, false);
        SetOf(*host, tv::text_actual, "Assignment x");
    });
    frames.push_back([host, chip](Probe& p) {
        p.Put("marker deleted", Place(*chip, *host));
        SetOf(*host, tv::change, false);
        SetOf(*host, tv::text_actual, (std::string("Assignment") + kMarker).c_str());
    });
    frames.push_back([host, chip](Probe& p) {
        p.Put("marker back", Place(*chip, *host) + " " + (Of(*host, tv::change).truthy() ? "told" : "untold"));
        app::bi::instance_destroy(C(), *host);
        qf::Ctx c = C();
        *host = app::bi::instance_create_layer(c, 100, 300, "la_10", app::ob_text_multiline);
        SetOf(*host, tv::w, 400);
        SetOf(*host, tv::text, (std::string("one\ntwo\nthree") + kMarker + "end").c_str());
        *chip = Chip(*host, "<basic,1,n,1>");
    });
    frames.push_back([](Probe&) {});
    frames.push_back([host, chip](Probe& p) {
        p.Put("third row", Place(*chip, *host));
        SetOf(*host, tv::text, (std::string(35, 'a') + kMarker + "end").c_str());
        SetOf(*host, tv::update, true);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([host, chip](Probe& p) {
        p.Put("wrapped", Place(*chip, *host));
        p.Put("second row", app::At(app::At(Of(*host, tv::line), 1), 0));
        SetOf(*host, tv::text, "no marker");
        SetOf(*host, tv::update, true);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([host, chip](Probe& p) {
        p.Put("gone from the rows", Place(*chip, *host));
        p.Put("e", G(tv::event_height_max));
        SetOf(*chip, tv::parent, Of(V(app::ob_login), tv::id));
    });
    frames.push_back([](Probe&) {});
    frames.push_back([chip](Probe& p) {
        p.Put("on no field", Place(*chip, Of(V(app::ob_login), tv::id)));
        SetOf(*chip, tv::parent, 987654321);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([chip](Probe& p) { p.Put("on no instance", Place(*chip, V(987654321))); });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("in view"), "200 50 130 on");
    EXPECT_EQ(r.First("in view box"), "box clear");
    EXPECT_EQ(r.First("past the right edge box"), "box clear");
    EXPECT_EQ(r.First("scrolled 120 to the left"), "100 50 110 on");
    EXPECT_EQ(r.First("past the right edge"), "200 50 50 on");
    EXPECT_EQ(r.First("scrolled out of the field"), "100 -100 1 on");
    EXPECT_EQ(r.First("typed before"), "220 50 130 on");
    EXPECT_EQ(r.First("marker deleted"), "220 -100 1 off");
    EXPECT_EQ(r.First("marker back"), "200 50 130 on told");
    const int e = std::stoi(r.First("e"));
    EXPECT_EQ(r.First("third row"), "150 " + std::to_string(300 + 2 * e) + " 130 on");
    EXPECT_EQ(r.First("second row"), "SmCoDe[001] end");
    EXPECT_EQ(r.First("wrapped"), "100 " + std::to_string(300 + e) + " 120 on");
    EXPECT_EQ(r.First("gone from the rows"), "100 -100 1 off");
    EXPECT_EQ(r.First("on no field"), "100 -100 1 off");
    EXPECT_EQ(r.First("on no instance"), "100 -100 1 off");
}

// A chip that lost its multi-line host finds it again wherever the wrap put its marker: within a
// row, at the start of a row (its leading blank taken by the wrap) and at the end of a row (its
// trailing blank taken); the host is told each time. Rows of 10-pixel glyphs in a host 400 wide.
TEST_F(PlannerTest, SmartTextFindsItsMarkerOnEveryRowOfAMultilineHost) {
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {
        {"within a row", std::string("aa") + kMarker + "bb"},
        {"at the start of a row", std::string(35, 'a') + kMarker + "end"},
        {"at the end of a row", std::string(20, 'a') + kMarker + std::string(30, 'b')},
    };
    auto host = std::make_shared<V>(-4);
    auto chip = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    for (const Row& row : rows) {
        frames.push_back([host, chip, row](Probe&) {
            qf::Ctx c = C();
            if (*host != V(-4)) app::bi::instance_destroy(c, *host);
            *host = app::bi::instance_create_layer(c, 100, 300, "la_10", app::ob_text_multiline);
            SetOf(*host, tv::w, 400);
            SetOf(*host, tv::text, row.text.c_str());
            // Made without a host: the chip looks for one.
            *chip = Chip(V(-4), "<basic,1,n,1>");
        });
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        frames.push_back([host, chip, row](Probe& p) {
            p.Put(row.name, Place(*chip, *host) + " " + (Of(*host, tv::change).truthy() ? "told" : "untold"));
            p.Put("e", G(tv::event_height_max));
        });
    }
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const int e = std::stoi(r.First("e"));
    EXPECT_EQ(r.First("within a row"), "120 300 130 on told");
    EXPECT_EQ(r.First("at the start of a row"), "100 " + std::to_string(300 + e) + " 120 on told");
    EXPECT_EQ(r.First("at the end of a row"), "300 300 130 on told");
}

// The list opened by a click on the chip, per kind of code: its counters' numbers, and a code
// the counters cannot read (too short, not numbers, an unknown kind) giving none. Then one chip's
// list worked by clicks: a press on the second counter's upper arrow rewrites the code and tells
// the host; a click in the list's box off the counters keeps it open; a click on the chip and
// one elsewhere close it and destroy the counters; reopening makes exactly two.
TEST_F(PlannerTest, SmartTextListEditsTheCode) {
    struct Row {
        const char* code;
        const char* list;
    };
    const Row rows[] = {
        {"<basic,1,n,1>", "open 1 1"},
        {"<loop,1,n,A,2>", "open 1 2"},
        {"<range,1,10>", "open 1 10"},
        {"<basic,1,n>", "open"},
        {"<basic,x,n,1>", "open"},
        {"<zzz,1,2>", "open"},
        {"", "open"},
    };
    auto host = std::make_shared<V>(-4);
    auto chip = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto onChip = [chip]() { return Point(*chip, 30, 5); };
    for (const Row& row : rows) {
        frames.push_back([host, chip, row](Probe&) {
            if (app::bi::instance_exists(C(), *host).truthy()) app::bi::instance_destroy(C(), *host);
            *host = Line(100, 50, 400, std::string("Assignment") + kMarker);
            *chip = Chip(*host, row.code);
        });
        frames.push_back([](Probe&) {});
        AddClick(frames, onChip);
        frames.push_back([chip, row](Probe& p) { p.Put(row.code, List(*chip)); });
    }
    // The last chip is re-coded and worked by hand.
    frames.push_back([host, chip](Probe&) {
        app::bi::instance_destroy(C(), *host);
        *host = Line(100, 50, 400, std::string("Assignment") + kMarker);
        *chip = Chip(*host, "<basic,1,n,1>");
    });
    frames.push_back([](Probe&) {});
    AddClick(frames, onChip);
    // The picture is kept in the save area for a look at it: "chip.png".
    frames.push_back([host, chip](Probe& p) {
        p.Put("opened", List(*chip));
        SetOf(*host, tv::change, false);
        surfaceSave(C(), Of(*chip, tv::surface), "chip.png");
        qf::Ctx c = C();
        const V surface = Of(*chip, tv::surface);
        const int h = static_cast<int>(app::Num(Of(*chip, tv::h)));
        const int hd = static_cast<int>(app::Num(Of(*chip, tv::h_dropdown)));
        auto name = [&](int x, int y) {
            const int px = PixelOf(c, surface, x, y);
            const V highlight = app::bi::merge_colour(c, G(tv::accent), G(tv::primary), G(tv::alpha_highlight) * V(2));
            for (auto [n, colour] : {std::pair{"accent", G(tv::accent)},
                                     {"highlight", highlight},
                                     {"primary", G(tv::primary)},
                                     {"inverse", G(tv::primary_inverse)}})
                if (px == (colour.i32() & 0xFFFFFF)) return std::string(n);
            return Hex(px);
        };
        // The chip's box beside its preview, the list's fill, its first label, its outline.
        // A one-pixel outline lights the column at its edge or the one before it.
        const std::string edge = name(1, h + 4) == "accent" ? "accent" : name(0, h + 4);
        p.Put("pixels", name(3, h / 2) + " " + name(8, h + hd - 5) + " " + name(7, h + 8) + " " + edge);
    });
    auto upperArrow = [chip]() {
        const V second = app::At(Of(*chip, objectsVar), 1);
        const int w = static_cast<int>(app::Num(Of(second, tv::w))), h = static_cast<int>(app::Num(Of(second, tv::h)));
        return Point(second, w - h / 2, 2);
    };
    AddClick(frames, upperArrow);
    frames.push_back([host, chip](Probe& p) {
        p.Put("raised", app::Text(Of(*chip, tv::code)) + " " + (Of(*host, tv::change).truthy() ? "told" : "untold"));
        p.Put("raised list", List(*chip));
    });
    AddClick(frames, [chip]() { return Point(*chip, 3, static_cast<int>(app::Num(Of(*chip, tv::h))) + 40); });
    frames.push_back([chip](Probe& p) { p.Put("in the box", List(*chip)); });
    AddClick(frames, onChip);
    frames.push_back(
        [chip](Probe& p) { p.Put("on the chip", List(*chip) + " " + Num(instanceNumber(C(), app::ob_counter))); });
    AddClick(frames, onChip);
    frames.push_back([chip](Probe& p) { p.Put("reopened", List(*chip)); });
    AddClick(frames, []() { return std::pair{700, 600}; });
    frames.push_back(
        [chip](Probe& p) { p.Put("elsewhere", List(*chip) + " " + Num(instanceNumber(C(), app::ob_counter))); });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const Row& row : rows) EXPECT_EQ(r.First(row.code), row.list) << row.code;
    EXPECT_EQ(r.First("opened"), "open 1 1");
    EXPECT_EQ(r.First("pixels"), "highlight primary inverse accent");
    EXPECT_EQ(r.First("raised"), "<basic,1,n,2> told");
    EXPECT_EQ(r.First("raised list"), "open 1 2");
    EXPECT_EQ(r.First("in the box"), "open 1 2");
    EXPECT_EQ(r.First("on the chip"), "closed 0 0");
    EXPECT_EQ(r.First("reopened"), "open 1 2");
    EXPECT_EQ(r.First("elsewhere"), "closed 0 0");
}

// The controller's cursor: the arrow over a chip inside an editable field and over its open list
// below the field, the I-beam over the rest of the field.
TEST_F(PlannerTest, TheArrowShowsOverASmartText) {
    auto host = std::make_shared<V>(-4);
    auto chip = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([host, chip](Probe&) {
        *host = Line(100, 50, 400, std::string("Assignment") + kMarker + "x");
        *chip = Chip(*host, "<basic,1,n,1>");
    });
    frames.push_back([](Probe&) {});
    auto at = [&](const char* name, std::function<std::pair<int, int>()> where) {
        frames.push_back([where](Probe&) {
            const auto [x, y] = where();
            PushMotion(x, y);
        });
        frames.push_back([](Probe&) {});
        frames.push_back([name](Probe& p) { p.Put(name, app::bi::window_get_cursor(C())); });
    };
    at("on the chip", [chip]() { return Point(*chip, 30, 5); });
    at("on the field", [host]() { return Point(*host, 20, 5); });
    AddClick(frames, [chip]() { return Point(*chip, 30, 5); });
    at("on the open list", [chip]() { return Point(*chip, 3, static_cast<int>(app::Num(Of(*chip, tv::h))) + 40); });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("on the chip"), "0");
    EXPECT_EQ(r.First("on the field"), "-4");
    EXPECT_EQ(r.First("on the open list"), "0");
}

// A stored text's codes turned into markers, each with a chip of its own numbered by the smallest
// free number (001 is taken by a chip already there); texts that are no code stay as they are,
// and with 1 to 999 all taken the next marker has four digits. The chips then stand over their
// markers.
TEST_F(PlannerTest, StoredCodesBecomeChips) {
    auto host = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([host](Probe& p) {
        *host = Line(100, 50, 900, "W<basic,1,n,1> <zzz,1> <range,1,10> <basic,x,n,1>");
        Chip(Of(V(app::ob_login), tv::id), "<basic,1,n,1>");
        qf::Ctx in = C();
        SetOf(*host, tv::text_actual,
              qf::CallScript(in, &qfl_Script_sc_convert_to_smart_text, *host, Of(*host, tv::text_actual)));
        p.Put("text", Of(*host, tv::text_actual));
        p.Put("changed", V(Of(*host, tv::change).truthy()));
    });
    frames.push_back([](Probe&) {});
    frames.push_back([host](Probe& p) {
        qf::Ctx c = C();
        std::vector<std::string> chips;
        qf::Ctx in = c;
        for (qf::With w(in, V(app::ob_smart_text)); w.next();)
            if (app::Of(qf::BuiltinGet(in, tv::id), tv::parent) == *host)
                chips.push_back(app::Text(app::Cat(app::Of(qf::BuiltinGet(in, tv::id), tv::code), "@",
                                                   app::bi::string(c, qf::BuiltinGet(in, tv::x)))));
        std::sort(chips.begin(), chips.end());
        std::string all;
        for (const std::string& chip : chips) all += chip + " ";
        p.Put("chips", all);
        // With every number from 1 to 999 taken, the next is 1000.
        for (int n = 1; n <= 999; ++n) {
            char marker[16];
            std::snprintf(marker, sizeof marker, " SmCoDe[%03d] ", n);
            SetOf(app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_smart_text), tv::title, marker);
        }
        const V full = Line(100, 120, 400, "<basic,1,n,1>");
        SetOf(full, tv::text_actual,
              qf::CallScript(c, &qfl_Script_sc_convert_to_smart_text, full, Of(full, tv::text_actual)));
        p.Put("all taken", Of(full, tv::text_actual));
    });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("text"), "W SmCoDe[002]  <zzz,1>  SmCoDe[003]  <basic,x,n,1>");
    EXPECT_EQ(r.First("changed"), "1");
    EXPECT_EQ(r.First("chips"), "<basic,1,n,1>@110 <range,1,10>@330 ");
    EXPECT_EQ(r.First("all taken"), " SmCoDe[1000] ");
}

} // namespace smart_text_tests

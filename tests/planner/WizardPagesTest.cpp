// The wizard in box fonts (its heading and text fonts 10 x 20 a glyph, so M = 20): the page
// machine driven by clicks on its buttons and typing, the layout with teachers' messages of
// several lengths, the picture square's hit edges, a picture that fails to load, the spinner's
// angle, and what the screen shows at points computed from the layout.
#include "CalendarFixture.h"
#include "InputScene.h"
#include "WidgetPixels.h"

#include "app/onboarding/Onboarding.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace wizard_pages_tests {

using namespace planner_test;
namespace ob = app::onboarding;

namespace {
V Wizard() {
    return V(app::ob_student_wizard);
}
V Field(const qf::Var& field) {
    return app::Of(Wizard(), field);
}
V Widget(const qf::Var& widget, const qf::Var& field) {
    return app::Of(Field(widget), field);
}
int RoomWidth() {
    return qf::BuiltinGet(C(), v::room_width).i32();
}
std::pair<int, int> CentreOf(const qf::Var& widget) {
    return {int(Widget(widget, v::x).real() + Widget(widget, v::w).real() / 2),
            int(Widget(widget, v::y).real() + Widget(widget, v::h).real() / 2)};
}
// The wizard's room opened with a teacher's message.
void Open(std::vector<Frame>& frames, const std::string& message) {
    frames.push_back([message](Probe&) {
        UseAccount("ann@x.org", "pw", true);
        app::SetG(v::student_wizard_text, message.c_str());
        app::bi::room_goto(C(), app::RoomStudentWizard);
    });
    frames.push_back(Until(
        [] { return app::CurrentRoom(C()) == V(app::RoomStudentWizard) && app::Exists(C(), app::ob_student_wizard); },
        "the wizard"));
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
}
std::string State() {
    return app::Text(app::Cat(app::bi::string(C(), Field(ob::v::options_index)), " ",
                              app::bi::string(C(), Widget(ob::v::previous_id, v::disabled)), " ",
                              Widget(ob::v::next_id, v::text)));
}
std::string Lines(int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += (i ? "\n" : "") + std::string("line");
    return text;
}
} // namespace

class WizardPagesTest : public PlannerTest {
protected:
    // On the scripts' test clock: a double click is a matter of the clicks' order alone, never of
    // how long a frame or the file dialog's stand-in took.
    Result Run(std::vector<Frame> frames, Launch run) {
        run.clockSeconds = 1767225600;
        run.hook = PlayFrames(std::move(frames));
        Result r = RunPlanner(run);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.Count("gave up"), 0u) << r.First("gave up");
        return r;
    }
};

TEST_F(WizardPagesTest, NextAndBackWalkThePages) {
    std::vector<Frame> frames;
    Open(frames, "");
    auto state = [](const std::string& key) { return [key](Probe& p) { p.Put(key, State()); }; };
    auto next = [] { return CentreOf(ob::v::next_id); };
    auto back = [] { return CentreOf(ob::v::previous_id); };
    frames.push_back(state("start"));
    AddClick(frames, back); // disabled: nothing
    frames.push_back(state("back on page 0"));
    AddClick(frames, next);
    frames.push_back([](Probe& p) {
        p.Put("page 1", State());
        p.Put("name active", Widget(ob::v::name_id, v::active));
    });
    AddClick(frames, next); // an empty name holds the page
    frames.push_back(state("empty name"));
    AddStrokes(frames, {Type(" ")});
    AddClick(frames, next); // a blank name passes
    frames.push_back([](Probe& p) {
        p.Put("page 2", State());
        p.Put("heading", At(Field(ob::v::options), 2));
    });
    AddClick(frames, back);
    frames.push_back([](Probe& p) {
        p.Put("back to 1", State());
        p.Put("selection", app::Cat(app::bi::string(C(), Widget(ob::v::name_id, v::cursor_position_1)), "-",
                                    app::bi::string(C(), Widget(ob::v::name_id, v::cursor_position_2))));
    });
    AddClick(frames, back);
    frames.push_back(state("back to 0"));
    Result r = Run(std::move(frames), BoxFontRun());
    EXPECT_EQ(r.First("start"), "0 1 Next");
    EXPECT_EQ(r.First("back on page 0"), "0 1 Next");
    EXPECT_EQ(r.First("page 1"), "1 0 Next");
    EXPECT_EQ(r.First("name active"), "1");
    EXPECT_EQ(r.First("empty name"), "1 0 Next");
    EXPECT_EQ(r.First("page 2"), "2 0 Done");
    EXPECT_EQ(r.First("heading"), "Hi  , pick a custom profile image");
    EXPECT_EQ(r.First("back to 1"), "1 0 Next");
    EXPECT_EQ(r.First("selection"), "0-1");
    EXPECT_EQ(r.First("back to 0"), "0 1 Next");
}

// A click on the colour picker, held across a frame or quicker than one (as a program clicks), and
// a drag: the accent, the frame drawn in it, both buttons and the name field's accent take the
// colour picked, at the picker's saturation and value.
TEST_F(WizardPagesTest, TheColourPickedRecoloursTheWizard) {
    struct Row {
        const char* name;
        double along; // where along the hue track the press lands
        bool quick, drag;
    };
    const Row rows[] = {{"a click", 0.75, false, false},
                        {"a click quicker than a frame", 0.25, true, false},
                        {"a drag", 0.1, false, true}};
    std::vector<Frame> frames;
    Open(frames, "");
    for (const Row& row : rows) {
        auto at = [row] {
            const double x = Widget(ob::v::color_id, v::x).real(), w = Widget(ob::v::color_id, v::w).real();
            const double d = Widget(ob::v::color_id, v::d).real(), y = Widget(ob::v::color_id, v::y).real();
            return std::pair<int, int>(int(x + d / 2 + row.along * (w - d)), int(y + 5));
        };
        frames.push_back([at](Probe&) { PushMotion(at().first, at().second); });
        if (row.quick) {
            frames.push_back([at](Probe&) {
                PushButton(true, at().first, at().second);
                PushButton(false, at().first, at().second);
            });
        } else {
            frames.push_back([at](Probe&) { PushButton(true, at().first, at().second); });
            if (row.drag) frames.push_back([at](Probe&) { PushMotion(at().first + 60, at().second); });
            frames.push_back([at, row](Probe&) { PushButton(false, at().first + (row.drag ? 60 : 0), at().second); });
        }
        frames.push_back([](Probe&) {});
        frames.push_back([](Probe&) {});
        frames.push_back([row](Probe& p) {
            qf::Ctx c = C();
            const V picked =
                app::bi::make_color_hsv(c, Widget(ob::v::color_id, v::hue), Widget(ob::v::color_id, v::saturation),
                                        Widget(ob::v::color_id, v::value));
            const std::string name = row.name;
            p.Put(name + " hue", Widget(ob::v::color_id, v::hue));
            p.Put(name + " picked", picked);
            p.Put(name + " accent", app::G(v::accent));
            p.Put(name + " buttons", app::Cat(app::bi::string(c, Widget(ob::v::previous_id, v::color)), " ",
                                              app::bi::string(c, Widget(ob::v::next_id, v::color)), " ",
                                              app::bi::string(c, Widget(ob::v::name_id, v::color_accent))));
            p.Put(name + " frame", V(PixelOf(c, FrameSurface(c), 10, 10)));
        });
    }
    Result r = Run(std::move(frames), BoxFontRun());
    std::set<std::string> hues;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = row.name, picked = r.First(name + " picked");
        hues.insert(r.First(name + " hue"));
        EXPECT_EQ(r.First(name + " accent"), picked);
        EXPECT_EQ(r.First(name + " buttons"), picked + " " + picked + " " + picked);
        EXPECT_EQ(std::stoi(r.First(name + " frame")), std::stoi(picked) & 0xFFFFFF);
    }
    EXPECT_EQ(hues.size(), std::size(rows)) << "each press picked a hue of its own";
}

// The page heading stands at half the room's height (720 / 2) until a message pushes it lower:
// title at 80, label at 110, box from 140 holding n lines of 20, then a line's gap; so the content
// begins at max(170 + 20 n, 360) + 30.
TEST_F(WizardPagesTest, TheLayoutMakesRoomForTheMessage) {
    std::vector<Frame> frames;
    for (int n : {0, 1, 9, 12}) {
        Open(frames, Lines(n));
        frames.push_back([n](Probe& p) {
            p.Put("content " + std::to_string(n), Field(ob::v::content_y));
            p.Put("buttons " + std::to_string(n), Widget(ob::v::next_id, v::y));
        });
    }
    Result r = Run(std::move(frames), BoxFontRun());
    EXPECT_EQ(r.First("content 0"), "390");
    EXPECT_EQ(r.First("content 1"), "390");
    EXPECT_EQ(r.First("content 9"), "390");
    EXPECT_EQ(r.First("content 12"), "440");
    // Page 0: the picker (M + 10 high) and a gap of 10 above the buttons.
    EXPECT_EQ(r.First("buttons 0"), "430");
    EXPECT_EQ(r.First("buttons 12"), "480");
}

// Page 2: the picture square (100 x 100, centred, top at content_y) opens the chooser from its
// edges in; a picked file that is no picture gives the default picture back and stops the spinner.
TEST_F(WizardPagesTest, ThePictureSquareAndAFailedPicture) {
    const std::string area = TempFolder("dialog");
    WriteFile(area + "/not-a-picture.png", "this is text, not an image");
    WriteFile(area + "/answer.txt", "");
    Launch run = BoxFontRun();
    const std::string script = area + "/dialog.sh";
    WriteFile(script, "#!/bin/sh\necho x >> \"" + area + "/calls.txt\"\ncat \"" + area + "/answer.txt\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run.env["QF_FILE_DIALOG"] = script;
    static std::string calls, answer, bad;
    calls = area + "/calls.txt", answer = area + "/answer.txt", bad = area + "/not-a-picture.png";
    auto count = [] {
        const std::string text = ReadFile(calls);
        return std::to_string(std::count(text.begin(), text.end(), 'x'));
    };

    std::vector<Frame> frames;
    Open(frames, "");
    AddClick(frames, [] { return CentreOf(ob::v::next_id); });
    AddStrokes(frames, {Type("Amy")});
    AddClick(frames, [] { return CentreOf(ob::v::next_id); });
    frames.push_back([](Probe&) {});
    const std::pair<const char*, std::pair<int, int>> points[] = {
        {"left of", {-1, 50}}, {"left edge", {0, 50}}, {"bottom right", {100, 100}}, {"below", {50, 101}}};
    for (const auto& [name, offset] : points) {
        const std::string key = name;
        const auto at = offset;
        AddApartClick(frames, [at] {
            return std::pair{(RoomWidth() - 100) / 2 + at.first, Field(ob::v::content_y).i32() + at.second};
        });
        frames.push_back([key, count](Probe& p) { p.Put(key, count()); });
    }
    // A picked file that decodes to nothing.
    frames.push_back([](Probe&) { WriteFile(answer, bad); });
    AddApartClick(frames, [] { return std::pair{RoomWidth() / 2, Field(ob::v::content_y).i32() + 50}; });
    frames.push_back(Until([] { return !Field(v::save_loading).truthy(); }, "the failed load"));
    frames.push_back([](Probe& p) {
        p.Put("after failure",
              app::Cat(app::bi::string(C(), Field(v::sprite)), " ", app::bi::string(C(), Field(v::save_loading))));
        // The spinner's angle wraps past 365 by losing 365.
        app::SetG(v::angle, 364);
        app::SetG(v::angle_increment, 2);
        app::SetOf(Wizard(), v::save_loading, true);
    });
    frames.push_back([](Probe& p) { // one Draw later
        p.Put("angle", app::G(v::angle));
        app::SetOf(Wizard(), v::save_loading, false);
        PushMotion(5, 5);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    // The screen: accent frame, panel, title ink, the ring above the square, the badge's backing.
    frames.push_back([](Probe& p) {
        const qf::Ctx c = C();
        const V frame = FrameSurface(c);
        const int rw = RoomWidth(), top = Field(ob::v::content_y).i32(), px = (rw - 100) / 2;
        const int hh = int(app::G(v::event_height_max).real() * 1.5);
        p.Put("pixels", Hex(PixelOf(c, frame, 10, 10)) + " " + Hex(PixelOf(c, frame, 50, 50)) + " " +
                            Hex(PixelOf(c, frame, rw / 2, top - 2)) + " " +
                            Hex(PixelOf(c, frame, px + 100 - hh - 1, top + 95)));
        p.Put("colours", Hex(app::G(v::accent).i32()) + " " + Hex(app::G(v::primary).i32()));
        surfaceSave(c, frame, "wizard_boxes.png");
    });
    Result r = Run(std::move(frames), run);
    EXPECT_EQ(r.First("left of"), "0");
    EXPECT_EQ(r.First("left edge"), "1");
    EXPECT_EQ(r.First("bottom right"), "2");
    EXPECT_EQ(r.First("below"), "2");
    EXPECT_EQ(r.First("after failure"), std::to_string(ob::kSpriteDefaultPicture) + " 0");
    EXPECT_EQ(r.First("angle"), "1");
    const std::string accent = r.First("colours").substr(0, 6), primary = r.First("colours").substr(7);
    EXPECT_EQ(r.First("pixels"), accent + " " + primary + " " + accent + " " + primary);
    if (const char* dir = std::getenv("QF_SCREENSHOT_DIR"))
        std::filesystem::copy_file(SaveFile(m_saveArea, "wizard_boxes.png"), std::string(dir) + "/wizard_boxes.png",
                                   std::filesystem::copy_options::overwrite_existing);
}

// Bad input leaves the wizard working: a picked file of 0 bytes (no picture: the default comes
// back and the spinner stops), one of 20 MB (over the 16 MiB limit: as a cancel, nothing loads), a
// cancelled dialog; and a teacher's message of 10,000 characters or of one 500-letter word, under
// which the pages still lay out below the message and walk on.
TEST_F(WizardPagesTest, BadPicturesAndHugeMessagesAreNeutral) {
    const std::string area = TempFolder("dialog");
    WriteFile(area + "/empty.png", "");
    {
        std::ofstream big(area + "/big.png", std::ios::binary);
        big << "\x89PNG\r\n\x1a\n";
        big << std::string(20 * 1024 * 1024, 'x');
    }
    WriteFile(area + "/answer.txt", "");
    Launch run = BoxFontRun();
    const std::string script = area + "/dialog.sh";
    WriteFile(script, "#!/bin/sh\ncat \"" + area + "/answer.txt\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run.env["QF_FILE_DIALOG"] = script;
    static std::string answer, folder;
    answer = area + "/answer.txt", folder = area;

    std::vector<Frame> frames;
    for (const std::string& message : {std::string(10000, 'a') + "", std::string(500, 'w')}) {
        std::string text = message;
        if (text.size() == 10000)
            for (std::size_t i = 7; i < text.size(); i += 8) text[i] = ' '; // words of seven letters
        Open(frames, text);
        AddClick(frames, [] { return CentreOf(ob::v::next_id); });
        AddStrokes(frames, {Type("Amy")});
        AddClick(frames, [] { return CentreOf(ob::v::next_id); });
        frames.push_back([](Probe&) {});
        const std::string key = std::to_string(message.size());
        frames.push_back([key](Probe& p) {
            p.Put(key + " page", Field(ob::v::options_index));
            p.Put(key + " content below the message", V(Field(ob::v::content_y).real() >= 360));
        });
    }
    for (const char* pick : {"empty.png", "big.png", ""}) {
        const std::string name = *pick ? pick : "cancelled";
        frames.push_back([pick](Probe&) { WriteFile(answer, *pick ? folder + "/" + pick : ""); });
        AddApartClick(frames, [] { return std::pair{RoomWidth() / 2, Field(ob::v::content_y).i32() + 50}; });
        frames.push_back(Until([] { return !Field(v::save_loading).truthy(); }, "no load pending"));
        for (int i = 0; i < 5; ++i) frames.push_back([](Probe&) {});
        frames.push_back([name](Probe& p) {
            p.Put(name,
                  app::Cat(app::bi::string(C(), Field(v::sprite)), " ", app::bi::string(C(), Field(v::save_loading))));
        });
    }
    Result r = Run(std::move(frames), run);
    for (const char* key : {"10000", "500"}) {
        EXPECT_EQ(r.First(std::string(key) + " page"), "2") << key;
        EXPECT_EQ(r.First(std::string(key) + " content below the message"), "1") << key;
    }
    const std::string unchanged = std::to_string(ob::kSpriteDefaultPicture) + " 0";
    for (const char* key : {"empty.png", "big.png", "cancelled"}) EXPECT_EQ(r.First(key), unchanged) << key;
}

} // namespace wizard_pages_tests

// The multi-line text field driven by pushed SDL key, text and button events: the keys over the
// line list (the rows checked after every edit), the position from the pointer by rows, and its
// pictures read back from the frame.
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

// This file's helpers keep names of their own when the file shares a unit with others.
namespace text_multiline_tests {

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
qf::Var columnIdeal{"column_ideal"}, changeH{"change_h"}, blue{"blue"};
qf::Builtin<> surfaceGetPixel{"surface_getpixel"};
constexpr const char* kMarker = " SmCoDe[001] ";

struct Setup {
    std::string text;
    int p1 = 0, p2 = 0;
    int maximum = 1000, w = 400;
    bool readonly = false, statement = false, chip = false;
    std::string clipboard = "keep";
    // Set after the field's first Draw, as an owner would, with the rows still of the old text.
    std::string ownerText;
};
struct Case {
    const char* name;
    Setup setup;
    std::vector<Stroke> strokes;
    // text|position 1|position 2|change|column_ideal, and the rows as "start:text" after it (each row
    // as the wrap gives it, with the separator that ended it as a trailing space).
    std::string expected, rows;
    std::string clipboard = "keep";
};
Setup T(const char* text, int p1, int p2, std::function<void(Setup&)> more = nullptr) {
    Setup s;
    s.text = text;
    s.p1 = p1;
    s.p2 = p2;
    if (more) more(s);
    return s;
}
std::string LineEnds(std::string text) {
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.replace(at, 1, "\\n");
    return text;
}
std::string Rows(const V& field) {
    V rows = Of(field, tv::line);
    std::string out;
    for (int i = 0; i < qf::Length(rows); ++i) {
        V row = app::At(rows, i);
        out += (i ? ";" : "") + std::to_string(app::At(row, 1).i32()) + ":" + app::Text(app::At(row, 0));
    }
    return out;
}
std::string Clipboard() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}
V NewField(int x, int y, int w, const char* text) {
    qf::Ctx c = C();
    V field = app::bi::instance_create_layer(c, x, y, "la_10", app::ob_text_multiline);
    SetOf(field, tv::w, w);
    SetOf(field, tv::text, text);
    CInstance* instance = Instance_FindById(field.i32());
    qf::BuiltinSet(qf::Ctx{instance, instance}, tv::alarm, 100000, 0);
    return field;
}

const std::string kMarked = std::string("ab") + kMarker + "cd";
const char* kThree = "aaaaaaaaaa\nbbb\ncccccccccc"; // rows start at 0, 11 and 15

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"left", T("abc\ndef", 5, 5), {Press(kKeyLeft)}, "abc\ndef|4|4|0|0", "0:abc ;4:def"},
        {"left over a selection", T("abc\ndef", 6, 2), {Press(kKeyLeft)}, "abc\ndef|2|2|0|2", "0:abc ;4:def"},
        {"right over a selection", T("abc\ndef", 2, 6), {Press(kKeyRight)}, "abc\ndef|6|6|0|2", "0:abc ;4:def"},
        {"shift right", T("abc\ndef", 2, 2), {Press(kKeyRight, true)}, "abc\ndef|2|3|0|3", "0:abc ;4:def"},
        {"enter", T("abcdef", 3, 3), {Press(kKeyEnter)}, "abc\ndef|4|4|1|0", "0:abc ;4:def"},
        {"enter over a selection", T("abcdef", 1, 5), {Press(kKeyEnter)}, "a\nf|2|2|1|0", "0:a ;2:f"},
        {"enter in a full field",
         T("abcdef", 3, 3, [](Setup& s) { s.maximum = 6; }),
         {Press(kKeyEnter)},
         "abcdef|3|3|0|0",
         "0:abcdef"},
        {"backspace over a line break", T("abc\ndef", 4, 4), {Press(kKeyBackspace)}, "abcdef|3|3|1|0", "0:abcdef"},
        {"delete at the end", T("abc\ndef", 7, 7), {Press(kKeyDelete)}, "abc\ndef|7|7|1|0", "0:abc ;4:def"},
        {"backspace at the start", T("abc", 0, 0), {Press(kKeyBackspace)}, "abc|0|0|1|0", "0:abc"},
        {"backspace after a marker",
         T("", 15, 15, [](Setup& s) { s.text = kMarked, s.chip = true; }),
         {Press(kKeyBackspace)},
         "abcd|2|2|1|0",
         "0:abcd"},
        {"right over a marker",
         T("", 2, 2, [](Setup& s) { s.text = kMarked, s.chip = true; }),
         {Press(kKeyRight)},
         kMarked + "|15|15|0|15",
         "0:" + kMarked},
        // Up and Down keep aiming at the column of the last horizontal move.
        {"down to a short row",
         T(kThree, 7, 7),
         {Press(kKeyRight), Press(kKeyDown)},
         std::string(kThree) + "|14|14|0|8",
         "0:aaaaaaaaaa ;11:bbb ;15:cccccccccc"},
        {"down twice",
         T(kThree, 7, 7),
         {Press(kKeyRight), Press(kKeyDown), Press(kKeyDown)},
         std::string(kThree) + "|23|23|0|8",
         "0:aaaaaaaaaa ;11:bbb ;15:cccccccccc"},
        {"down twice and up",
         T(kThree, 7, 7),
         {Press(kKeyRight), Press(kKeyDown), Press(kKeyDown), Press(kKeyUp)},
         std::string(kThree) + "|13|13|0|8",
         "0:aaaaaaaaaa ;11:bbb ;15:cccccccccc"},
        {"down twice and up twice",
         T(kThree, 7, 7),
         {Press(kKeyRight), Press(kKeyDown), Press(kKeyDown), Press(kKeyUp), Press(kKeyUp)},
         std::string(kThree) + "|8|8|0|8",
         "0:aaaaaaaaaa ;11:bbb ;15:cccccccccc"},
        {"up on the first row", T("abc\ndef", 2, 2), {Press(kKeyUp)}, "abc\ndef|0|0|0|0", "0:abc ;4:def"},
        {"down on the last row", T("abc\ndef", 5, 5), {Press(kKeyDown)}, "abc\ndef|7|7|0|0", "0:abc ;4:def"},
        {"shift down",
         T("abc\ndef", 1, 1),
         {Press(kKeyRight, true), Press(kKeyDown, true)},
         "abc\ndef|1|6|0|2",
         "0:abc ;4:def"},
        // Typing, the room and the clipboard.
        {"typing at the start of the second row",
         T("abc\ndef", 4, 4),
         {Type("xy")},
         "abc\nxydef|6|6|1|2",
         "0:abc ;4:xydef"},
        {"typing wraps",
         T("abc def", 7, 7, [](Setup& s) { s.w = 70; }),
         {Type(" ghi")},
         "abc def ghi|11|11|1|3",
         "0:abc def ;8:ghi"},
        {"select all and type", T("abc\ndef", 2, 2), {Press(kKeyA, false, true), Type("z")}, "z|1|1|1|1", "0:z"},
        {"a full field with a selection",
         T("abcdefghij", 2, 5, [](Setup& s) { s.maximum = 10; }),
         {Type("xy")},
         "abxyfghij|4|4|1|4",
         "0:abxyfghij"},
        {"a full field",
         T("abcdefghij", 2, 2, [](Setup& s) { s.maximum = 10; }),
         {Type("x")},
         "abcdefghij|2|2|1|2",
         "0:abcdefghij"},
        {"a text longer than the most",
         T("abcdefghij", 10, 10, [](Setup& s) { s.maximum = 4; }),
         {Press(kKeyLeft)},
         "abcd|4|4|0|9",
         "0:abcd"},
        {"cut", T("abc\ndef", 2, 5), {Press(kKeyX, false, true)}, "abef|2|2|1|2", "0:abef", "c\nd"},
        {"copy nothing", T("abc", 1, 1), {Press(kKeyC, false, true)}, "abc|1|1|0|0", "0:abc", "keep"},
        // There is no undo: Control+Z neither edits nor types.
        {"control z", T("abc", 1, 1), {Press(kKeyZ, false, true)}, "abc|1|1|0|0", "0:abc", "keep"},
        {"paste line ends",
         T("", 0, 0, [](Setup& s) { s.clipboard = "a\r\nb\rc"; }),
         {Press(kKeyV, false, true)},
         "a\nb\nc|5|5|1|1",
         "0:a ;2:b ;4:c",
         "a\r\nb\rc"},
        // A read-only field moves and copies, and edits nothing.
        {"read-only typing and enter",
         T("abc", 1, 1, [](Setup& s) { s.readonly = true; }),
         {Type("x"), Press(kKeyEnter), Press(kKeyBackspace)},
         "abc|1|1|0|0",
         "0:abc"},
        {"read-only right",
         T("abc", 1, 1, [](Setup& s) { s.readonly = true; }),
         {Press(kKeyRight)},
         "abc|2|2|0|2",
         "0:abc"},
        {"behind a statement",
         T("abc", 1, 1, [](Setup& s) { s.statement = true; }),
         {Type("x"), Press(kKeyLeft)},
         "abc|1|1|0|0",
         "0:abc"},
        // A text set by the owner after the last Draw: the keys move through its own rows.
        {"down through a text set since the last draw",
         T("x", 0, 0, [](Setup& s) { s.ownerText = "abc\ndefgh"; }),
         {Press(kKeyDown)},
         "abc\ndefgh|4|4|0|0",
         "0:abc ;4:defgh"},
    };
    return cases;
}

std::vector<Frame> Frames(const std::vector<Case>& cases, StrokeTiming timing = StrokeTiming::kHeld) {
    auto field = std::make_shared<V>(-4);
    auto extras = std::make_shared<std::vector<V>>();
    std::vector<Frame> frames;
    for (const Case& k : cases) {
        frames.push_back([k, field, extras](Probe&) {
            qf::Ctx c = C();
            // The sign-in screen would take the Enter keys of these cases as its own.
            if (app::Exists(c, app::ob_login)) {
                SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
                app::bi::instance_deactivate_object(c, app::ob_login);
            }
            *field = NewField(100, 100, k.setup.w, k.setup.text.c_str());
            SetOf(*field, tv::cursor_position_1, k.setup.p1);
            SetOf(*field, tv::cursor_position_2, k.setup.p2);
            SetOf(*field, tv::maximum_characters, k.setup.maximum);
            SetOf(*field, tv::readonly, k.setup.readonly);
            SetOf(*field, tv::active, true);
            SDL_SetClipboardText(k.setup.clipboard.c_str());
        });
        frames.push_back([k, field, extras](Probe&) {
            // The chip comes once the field has drawn its rows: a chip that finds no row with its
            // marker lets go of the field and, finding it again, marks the field changed.
            if (k.setup.chip) {
                V chip = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_smart_text);
                SetOf(chip, tv::title, kMarker);
                SetOf(chip, tv::parent, *field);
                extras->push_back(chip);
            }
            if (k.setup.statement)
                extras->push_back(app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement));
            if (!k.setup.ownerText.empty()) SetOf(*field, tv::text, k.setup.ownerText.c_str());
        });
        AddStrokes(frames, k.strokes, 1, timing);
        frames.push_back([k, field, extras](Probe& p) {
            qf::Ctx c = C();
            p.Put(k.name, app::Cat(Of(*field, tv::text), "|", app::bi::string(c, Of(*field, tv::cursor_position_1)),
                                   "|", app::bi::string(c, Of(*field, tv::cursor_position_2)), "|",
                                   V(Of(*field, tv::change).truthy() ? "1" : "0"), "|",
                                   app::bi::string(c, Of(*field, columnIdeal))));
            p.Put(std::string(k.name) + " rows", Rows(*field));
            p.Put(std::string(k.name) + " clipboard", Clipboard());
            p.Put(std::string(k.name) + " pending", qf::BuiltinGet(c, tv::keyboard_string));
            for (const V& extra : *extras)
                if (app::bi::instance_exists(c, extra).truthy()) app::bi::instance_destroy(c, extra);
            extras->clear();
            app::bi::instance_destroy(c, *field);
        });
    }
    return frames;
}
std::string Hex(int colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}
int FramePixel(int x, int y) {
    qf::Ctx c = C();
    return surfaceGetPixel(c, qf::BuiltinGet(c, tv::application_surface), x, y).i32() & 0xFFFFFF;
}
// What every case leaves: the field's text, selection and rows, the clipboard, nothing pending.
void ExpectCases(const Result& r) {
    for (const Case& k : Cases()) {
        EXPECT_EQ(r.First(k.name), LineEnds(k.expected)) << k.name;
        EXPECT_EQ(r.First(std::string(k.name) + " rows"), k.rows) << k.name;
        EXPECT_EQ(r.First(std::string(k.name) + " clipboard"),
                  LineEnds(k.clipboard == "keep" ? k.setup.clipboard : k.clipboard))
            << k.name;
        EXPECT_EQ(r.First(std::string(k.name) + " pending"), "") << k.name;
    }
}
} // namespace

namespace {
// Every case played with its strokes timed as `timing`.
void PlayCases(Launch run, StrokeTiming timing) {
    run.hook = PlayFrames(Frames(Cases(), timing));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ExpectCases(r);
}
} // namespace

// Every key with and without Shift and Control, at the start, the middle and the end, over a
// marker and across rows; the rows of the line list after each edit (a key that is no typing
// leaves them to the next Draw, which re-wraps).
TEST_F(PlannerTest, TextMultilineKeys) {
    PlayCases(BoxFontRun(), StrokeTiming::kHeld);
}

// The same strokes, each down and up again between two frames (a quick tap): every one acts as
// the slow one does.
TEST_F(PlannerTest, TextMultilineKeysTappedWithinOneFrame) {
    PlayCases(BoxFontRun(), StrokeTiming::kTapped);
}

// The same strokes with Shift or Control down a frame before the key, which is then tapped and let
// go with them before the next frame (a program sending "ctrl+a"): the chords still act.
TEST_F(PlannerTest, TextMultilineKeysChordedAcrossAFrame) {
    PlayCases(BoxFontRun(), StrokeTiming::kChordAcrossFrames);
}

// The same, with the stroke after each chord sent before the next frame too: nothing typed
// straight after a chord is lost.
TEST_F(PlannerTest, TextMultilineKeysTypedRightAfterAChord) {
    PlayCases(BoxFontRun(), StrokeTiming::kChordThenNext);
}

// Presses by rows 20 high (the row height), the character by half widths; a drag below the field
// reaches into its last row; the height follows the rows, and change_h is true for one Draw.
TEST_F(PlannerTest, TextMultilineMouseAndHeight) {
    auto field = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto state = [field](Probe& p, const char* name) {
        qf::Ctx c = C();
        p.Put(name, app::Cat(app::bi::string(c, Of(*field, tv::active)), " ",
                             app::bi::string(c, Of(*field, tv::cursor_position_1)), " ",
                             app::bi::string(c, Of(*field, tv::cursor_position_2)), " ",
                             app::bi::string(c, Of(*field, columnIdeal))));
    };
    auto click = [&frames](int x, int y) {
        frames.push_back([=](Probe&) {
            PushMotion(x, y);
            PushButton(true, x, y);
        });
        frames.push_back([=](Probe&) { PushButton(false, x, y); });
        frames.push_back([](Probe&) { StepClock(1000000); });
    };
    frames.push_back([field](Probe&) {
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        *field = NewField(900, 300, 80, "hello world foo");
    });
    frames.push_back([field](Probe& p) {
        qf::Ctx c = C();
        p.Put("height", app::Cat(app::bi::string(c, Of(*field, tv::h)), " ", app::bi::string(c, Of(*field, changeH))));
    });
    frames.push_back([field](Probe& p) { p.Put("height after", Of(*field, changeH)); });
    click(925, 325);
    frames.push_back([state](Probe& p) { state(p, "second row"); });
    click(975, 305);
    frames.push_back([state](Probe& p) { state(p, "right of the first row"); });
    click(950, 360);
    frames.push_back([state](Probe& p) { state(p, "on the bottom edge"); });
    frames.push_back([](Probe&) {
        PushMotion(902, 305);
        PushButton(true, 902, 305);
    });
    frames.push_back([](Probe&) { PushMotion(950, 500); });
    frames.push_back([](Probe&) {});
    frames.push_back([state](Probe& p) { state(p, "dragged below"); });
    frames.push_back([](Probe&) { PushButton(false, 950, 500); });
    frames.push_back([](Probe&) { StepClock(1000000); });
    click(700, 305);
    frames.push_back([state](Probe& p) { state(p, "press outside"); });
    // A new width alone keeps the rows (its new surface is rendered from them); the field asked to
    // render wraps at the new width: "hell", "o", "worl", "d", "foo" at 40.
    frames.push_back([field](Probe&) { SetOf(*field, tv::w, 40); });
    frames.push_back([](Probe&) {});
    frames.push_back([field](Probe& p) {
        p.Put("height at 40", Of(*field, tv::h));
        SetOf(*field, tv::update, true);
    });
    frames.push_back([field](Probe& p) { p.Put("height at 40 rendered", Of(*field, tv::h)); });
    frames.push_back([field](Probe&) {
        SetOf(*field, tv::w, 80);
        SetOf(*field, tv::update, true);
    });
    frames.push_back([field](Probe& p) { p.Put("height at 80 again", Of(*field, tv::h)); });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("height"), "60 1");
    EXPECT_EQ(r.First("height after"), "0");
    EXPECT_EQ(r.First("second row"), "1 9 9 3");
    EXPECT_EQ(r.First("right of the first row"), "1 5 5 5");
    EXPECT_EQ(r.First("on the bottom edge"), "1 15 15 3");
    EXPECT_EQ(r.First("dragged below"), "1 0 15 3");
    EXPECT_EQ(r.First("press outside"), "0 0 0 3");
    EXPECT_EQ(r.First("height at 40"), "60");
    EXPECT_EQ(r.First("height at 40 rendered"), "100");
    EXPECT_EQ(r.First("height at 80 again"), "60");
}

// Bands of a selection over three rows (from the anchor to the first row's end, the whole middle
// row, the last row's start to the caret), the caret on a wrapped row, a link in global.blue.
TEST_F(PlannerTest, TextMultilinePictures) {
    auto fields = std::make_shared<std::vector<V>>();
    std::vector<Frame> frames;
    frames.push_back([fields](Probe&) {
        app::SetG(tv::alpha_highlight, 0);
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        V selected = NewField(900, 300, 80, "hello world foo");
        SetOf(selected, tv::cursor_position_1, 2);
        SetOf(selected, tv::cursor_position_2, 14);
        V caret = NewField(900, 400, 80, "hello world foo");
        SetOf(caret, tv::cursor_position_1, 9);
        SetOf(caret, tv::cursor_position_2, 9);
        SetOf(caret, tv::active, true);
        SetOf(caret, tv::cursor, true);
        V link = NewField(900, 500, 300, "go www.ab.cd x");
        *fields = {selected, caret, link};
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) {
        const std::pair<const char*, std::pair<int, int>> points[] = {
            {"first row before the anchor", {905, 317}},
            {"first row band", {925, 317}},
            {"first row after its text", {955, 317}},
            {"middle row band start", {905, 337}},
            {"middle row band end", {945, 337}},
            {"last row band", {905, 357}},
            {"last row after the caret", {925, 357}},
            {"glyph", {905, 305}},
            {"caret on the second row", {929, 435}},
            {"caret row below", {929, 455}},
            {"link", {935, 505}},
            {"plain word", {905, 505}},
        };
        for (const auto& [name, at] : points) p.Put(name, Hex(FramePixel(at.first, at.second)));
        p.Put("blue", Hex(G(blue).i32()));
    });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("first row before the anchor"), "FFFFFF");
    EXPECT_EQ(r.First("first row band"), "C0C0C0");
    EXPECT_EQ(r.First("first row after its text"), "FFFFFF");
    EXPECT_EQ(r.First("middle row band start"), "C0C0C0");
    EXPECT_EQ(r.First("middle row band end"), "C0C0C0");
    EXPECT_EQ(r.First("last row band"), "C0C0C0");
    EXPECT_EQ(r.First("last row after the caret"), "FFFFFF");
    EXPECT_EQ(r.First("glyph"), "000000");
    EXPECT_EQ(r.First("caret on the second row"), "000000");
    EXPECT_EQ(r.First("caret row below"), "FFFFFF");
    EXPECT_EQ(r.First("link"), r.First("blue"));
    EXPECT_EQ(r.First("plain word"), "000000");
}

} // namespace text_multiline_tests

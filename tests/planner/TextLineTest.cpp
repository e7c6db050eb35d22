// The single-line text field driven as a user drives it: SDL key and text events pushed into the
// offscreen window, the clipboard SDL's own store, the pictures read back from the frame.
//
// Sections:
//   [SECTION] Keys
//   [SECTION] Pictures
//   [SECTION] The mouse
#include "InputScene.h"
#include "PlannerFixture.h"

#include "app/ui/TextEntry.h"

#include <filesystem>
#include <set>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace text_line_tests {

using namespace planner_test;
namespace tv = app::te::v;
using app::G;
using app::Of;
using app::SetOf;

namespace {
constexpr const char* kMarker = " SmCoDe[001] ";

struct FieldSetup {
    std::string text;
    int p1 = 0, p2 = 0;
    std::string type = "all", typeSpecific;
    int maximum = 200;
    bool readonly = false, disabled = false;
    std::string clipboard = "keep";
    // A statement window open during the strokes; the field drawn into a question window.
    bool statement = false, inQuestion = false;
    // A chip whose marker kMarker the text holds.
    bool chip = false;
};
struct KeyCase {
    const char* name;
    FieldSetup setup;
    std::vector<Stroke> strokes;
    // text|position 1|position 2|change, and the clipboard after.
    std::string expected;
    std::string clipboard = "keep";
};

std::string Clipboard() {
    char* text = SDL_GetClipboardText();
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

// Frames that run each case on a fresh field at (100, 100), 400 wide.
std::vector<Frame> KeyFrames(const std::vector<KeyCase>& cases, StrokeTiming timing = StrokeTiming::kHeld) {
    auto field = std::make_shared<V>(-4);
    auto extras = std::make_shared<std::vector<V>>();
    std::vector<Frame> frames;
    for (const KeyCase& kc : cases) {
        frames.push_back([kc, field, extras](Probe&) {
            qf::Ctx c = C();
            SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
            *field = app::bi::instance_create_layer(c, 100, 100, "la_10", app::ob_text_line);
            const FieldSetup& f = kc.setup;
            SetOf(*field, tv::w, 400);
            SetOf(*field, tv::text_actual, f.text.c_str());
            SetOf(*field, tv::cursor_position_1, f.p1);
            SetOf(*field, tv::cursor_position_2, f.p2);
            SetOf(*field, tv::type, f.type.c_str());
            SetOf(*field, tv::type_specific, f.typeSpecific.c_str());
            SetOf(*field, tv::maximum_characters, f.maximum);
            SetOf(*field, tv::readonly, f.readonly);
            SetOf(*field, tv::disabled, f.disabled);
            SetOf(*field, tv::active, true);
            SDL_SetClipboardText(f.clipboard.c_str());
            if (f.chip) {
                V chip = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_smart_text);
                SetOf(chip, tv::title, kMarker);
                SetOf(chip, tv::parent, *field);
                extras->push_back(chip);
            }
            if (f.inQuestion) {
                V question = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window_question);
                SetOf(*field, tv::draw_to_surface, question);
                extras->push_back(question);
            }
        });
        // One frame for the field's first Draw (the keys measure the text as drawn), and the
        // dialog opened after it.
        frames.push_back([kc, extras](Probe&) {
            if (kc.setup.statement)
                extras->push_back(app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement));
        });
        AddStrokes(frames, kc.strokes, 2, timing);
        frames.push_back([kc, field, extras](Probe& p) {
            qf::Ctx c = C();
            p.Put(kc.name,
                  app::Cat(Of(*field, tv::text_actual), "|", app::bi::string(c, Of(*field, tv::cursor_position_1)), "|",
                           app::bi::string(c, Of(*field, tv::cursor_position_2)), "|",
                           V(Of(*field, tv::change).truthy() ? "1" : "0")));
            p.Put(std::string(kc.name) + " clipboard", Clipboard());
            p.Put(std::string(kc.name) + " pending", qf::BuiltinGet(c, tv::keyboard_string));
            for (const V& extra : *extras)
                if (app::bi::instance_exists(c, extra).truthy()) app::bi::instance_destroy(c, extra);
            extras->clear();
            app::bi::instance_destroy(c, *field);
        });
    }
    return frames;
}

FieldSetup Text(const char* text, int p1, int p2) {
    FieldSetup f;
    f.text = text;
    f.p1 = p1;
    f.p2 = p2;
    return f;
}
FieldSetup With(FieldSetup f, const std::function<void(FieldSetup&)>& change) {
    change(f);
    return f;
}
const std::string kMarked = std::string("ab") + kMarker + "cd"; // the marker spans 2 .. 15

// [SECTION] Keys

const std::vector<KeyCase>& KeyCases() {
    static const std::vector<KeyCase> cases = {
        // Caret keys at the start, the middle and the end, with and without Shift.
        {"left at the end", Text("hello", 5, 5), {Press(kKeyLeft)}, "hello|4|4|0"},
        {"left at the start", Text("hello", 0, 0), {Press(kKeyLeft)}, "hello|0|0|0"},
        {"shift left", Text("hello", 4, 4), {Press(kKeyLeft, true)}, "hello|4|3|0"},
        {"shift left twice then right",
         Text("hello", 5, 5),
         {Press(kKeyLeft, true), Press(kKeyLeft, true), Press(kKeyRight)},
         "hello|5|5|0"},
        {"right collapses a selection to its right end", Text("hello", 1, 4), {Press(kKeyRight)}, "hello|4|4|0"},
        {"left collapses a selection to its left end", Text("hello", 4, 1), {Press(kKeyLeft)}, "hello|1|1|0"},
        {"right at the end", Text("hello", 5, 5), {Press(kKeyRight)}, "hello|5|5|0"},
        {"shift right at the end", Text("hello", 3, 5), {Press(kKeyRight, true)}, "hello|3|5|0"},
        // Backspace and Delete.
        {"backspace at the start", Text("hello", 0, 0), {Press(kKeyBackspace)}, "hello|0|0|1"},
        {"backspace in the middle", Text("hello", 3, 3), {Press(kKeyBackspace)}, "helo|2|2|1"},
        {"backspace over a selection", Text("hello", 4, 1), {Press(kKeyBackspace)}, "ho|1|1|1"},
        {"five backspaces",
         Text("hello world", 11, 11),
         {Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace), Press(kKeyBackspace)},
         "hello |6|6|1"},
        {"delete at the end", Text("hello", 5, 5), {Press(kKeyDelete)}, "hello|5|5|1"},
        {"delete in the middle", Text("hello", 2, 2), {Press(kKeyDelete)}, "helo|2|2|1"},
        {"delete over a selection", Text("hello", 1, 4), {Press(kKeyDelete)}, "ho|1|1|1"},
        // Markers are one unit.
        {"backspace after a marker",
         With(Text("", 15, 15), [](FieldSetup& f) { f.text = kMarked, f.chip = true; }),
         {Press(kKeyBackspace)},
         "abcd|2|2|1"},
        {"delete before a marker",
         With(Text("", 2, 2), [](FieldSetup& f) { f.text = kMarked, f.chip = true; }),
         {Press(kKeyDelete)},
         "abcd|2|2|1"},
        {"left over a marker",
         With(Text("", 15, 15), [](FieldSetup& f) { f.text = kMarked, f.chip = true; }),
         {Press(kKeyLeft)},
         kMarked + "|2|2|0"},
        {"right over a marker",
         With(Text("", 2, 2), [](FieldSetup& f) { f.text = kMarked, f.chip = true; }),
         {Press(kKeyRight)},
         kMarked + "|15|15|0"},
        // Typing replaces the selection.
        {"typing in the middle", Text("hello", 2, 2), {Type("xy")}, "hexyllo|4|4|1"},
        {"typing over a selection", Text("hello", 4, 1), {Type("Z")}, "hZo|2|2|1"},
        {"typing into a full field",
         With(Text("abc", 3, 3), [](FieldSetup& f) { f.maximum = 3; }),
         {Type("d")},
         "abc|3|3|1"},
        {"typing over a selection of a full field",
         With(Text("abc", 0, 3), [](FieldSetup& f) { f.maximum = 3; }),
         {Type("xyzw")},
         "xyz|3|3|1"},
        {"most characters 0", With(Text("", 0, 0), [](FieldSetup& f) { f.maximum = 0; }), {Type("a")}, "|0|0|1"},
        {"a text longer than the most, then left",
         With(Text("hello", 5, 5), [](FieldSetup& f) { f.maximum = 3; }),
         {Press(kKeyLeft)},
         "hel|3|3|0"},
        // Filters.
        {"digits", With(Text("", 0, 0), [](FieldSetup& f) { f.type = "digits"; }), {Type("a1b2")}, "12|2|2|1"},
        {"digits capped", With(Text("99", 2, 2), [](FieldSetup& f) { f.type = "digits"; }), {Type("5")}, "100|3|3|1"},
        {"digits at the cap",
         With(Text("10", 2, 2), [](FieldSetup& f) { f.type = "digits"; }),
         {Type("0")},
         "100|3|3|1"},
        {"a letter over a selection of digits",
         With(Text("123", 0, 2), [](FieldSetup& f) { f.type = "digits"; }),
         {Type("x")},
         "3|0|0|1"},
        {"letters", With(Text("", 0, 0), [](FieldSetup& f) { f.type = "letters"; }), {Type("a1b-c")}, "abc|3|3|1"},
        {"letters and digits",
         With(Text("", 0, 0), [](FieldSetup& f) { f.type = "lettersdigits"; }),
         {Type("a1 b-")},
         "a1b|3|3|1"},
        {"password keeps everything",
         With(Text("", 0, 0), [](FieldSetup& f) { f.type = "password"; }),
         {Type("a 1-")},
         "a 1-|4|4|1"},
        {"minus at the start",
         With(Text("12", 0, 0), [](FieldSetup& f) { f.typeSpecific = "negative_digits", f.maximum = 4; }),
         {Type("-")},
         "-12|1|1|1"},
        {"minus inside",
         With(Text("12", 1, 1), [](FieldSetup& f) { f.typeSpecific = "negative_digits", f.maximum = 4; }),
         {Type("-")},
         "12|1|1|1"},
        {"a second minus",
         With(Text("-12", 0, 0), [](FieldSetup& f) { f.typeSpecific = "negative_digits", f.maximum = 4; }),
         {Type("-")},
         "-12|0|0|1"},
        {"a digit at three without a minus",
         With(Text("123", 3, 3), [](FieldSetup& f) { f.typeSpecific = "negative_digits", f.maximum = 4; }),
         {Type("4")},
         "123|3|3|1"},
        {"a minus at three without one",
         With(Text("123", 0, 0), [](FieldSetup& f) { f.typeSpecific = "negative_digits", f.maximum = 4; }),
         {Type("-")},
         "-123|1|1|1"},
        // The clipboard.
        {"select all", Text("hello", 2, 2), {Press(kKeyA, false, true)}, "hello|0|5|0"},
        {"copy nothing", Text("hello", 2, 2), {Press(kKeyC, false, true)}, "hello|2|2|0", "keep"},
        // There is no undo: Control+Z neither edits nor types.
        {"control z", Text("hello", 2, 2), {Press(kKeyZ, false, true)}, "hello|2|2|0", "keep"},
        {"select all and type over it", Text("Tom", 3, 3), {Press(kKeyA, false, true), Type("Ann")}, "Ann|3|3|1"},
        {"copy", Text("hello", 1, 3), {Press(kKeyC, false, true)}, "hello|1|3|0", "el"},
        {"cut nothing", Text("hello", 2, 2), {Press(kKeyX, false, true)}, "hello|2|2|0", "keep"},
        {"cut", Text("hello", 3, 1), {Press(kKeyX, false, true)}, "hlo|1|1|1", "el"},
        {"copy from a password",
         With(Text("abc", 0, 3), [](FieldSetup& f) { f.type = "password"; }),
         {Press(kKeyC, false, true)},
         "abc|0|3|0",
         "***"},
        {"cut from a password",
         With(Text("abc", 0, 3), [](FieldSetup& f) { f.type = "password"; }),
         {Press(kKeyX, false, true)},
         "|0|0|1",
         "***"},
        {"paste three lines",
         With(Text("", 0, 0), [](FieldSetup& f) { f.clipboard = "a\r\nb\nc\rd"; }),
         {Press(kKeyV, false, true)},
         "a b c d|7|7|1",
         "a\r\nb\nc\rd"},
        {"paste into the room left",
         With(
             Text("aaaaaaaaaaaaaaa", 0, 5),
             [](FieldSetup& f) { f.maximum = 20, f.clipboard = "01234567890123456789012345678901234567890123456789"; }),
         {Press(kKeyV, false, true)},
         "0123456789aaaaaaaaaa|10|10|1",
         "01234567890123456789012345678901234567890123456789"},
        {"paste an empty clipboard",
         With(Text("ab", 1, 1), [](FieldSetup& f) { f.clipboard = ""; }),
         {Press(kKeyV, false, true)},
         "ab|1|1|1",
         ""},
        {"paste a number",
         With(Text("", 0, 0), [](FieldSetup& f) { f.clipboard = "12.5"; }),
         {Press(kKeyV, false, true)},
         "12.5|4|4|1",
         "12.5"},
        // A read-only field selects, copies and moves its caret, and edits nothing.
        {"read-only typing",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.readonly = true; }),
         {Type("x")},
         "hello|2|2|0"},
        {"read-only backspace",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.readonly = true; }),
         {Press(kKeyBackspace)},
         "hello|2|2|0"},
        {"read-only delete",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.readonly = true; }),
         {Press(kKeyDelete)},
         "hello|2|2|0"},
        {"read-only cut",
         With(Text("hello", 1, 3), [](FieldSetup& f) { f.readonly = true; }),
         {Press(kKeyX, false, true)},
         "hello|1|3|0",
         "keep"},
        {"read-only paste",
         With(Text("hello", 1, 3), [](FieldSetup& f) { f.readonly = true, f.clipboard = "zz"; }),
         {Press(kKeyV, false, true)},
         "hello|1|3|0",
         "zz"},
        {"read-only copy",
         With(Text("hello", 1, 3), [](FieldSetup& f) { f.readonly = true; }),
         {Press(kKeyC, false, true)},
         "hello|1|3|0",
         "el"},
        {"read-only select all and left",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.readonly = true; }),
         {Press(kKeyA, false, true), Press(kKeyLeft)},
         "hello|0|0|0"},
        // Fields that take no keys.
        {"disabled",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.disabled = true; }),
         {Type("x"), Press(kKeyBackspace)},
         "hello|2|2|0"},
        {"behind a statement",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.statement = true; }),
         {Type("x"), Press(kKeyBackspace)},
         "hello|2|2|0"},
        {"in a question window",
         With(Text("hello", 2, 2), [](FieldSetup& f) { f.statement = true, f.inQuestion = true; }),
         {Type("x")},
         "hexllo|3|3|1"},
    };
    return cases;
}
// What every key case leaves: the field's text and selection, the clipboard, nothing pending.
void ExpectKeyCases(const Result& r) {
    for (const KeyCase& kc : KeyCases()) {
        EXPECT_EQ(r.First(kc.name), kc.expected) << kc.name;
        // The probe writes line ends as \n.
        std::string clipboard = kc.clipboard == "keep" ? kc.setup.clipboard : kc.clipboard;
        for (std::size_t at = 0; (at = clipboard.find('\n', at)) != std::string::npos; at += 2)
            clipboard.replace(at, 1, "\\n");
        EXPECT_EQ(r.First(std::string(kc.name) + " clipboard"), clipboard) << kc.name;
        EXPECT_EQ(r.First(std::string(kc.name) + " pending"), "") << kc.name;
    }
}
} // namespace

namespace {
// Every key case played with its strokes timed as `timing`.
void PlayKeyCases(Launch run, StrokeTiming timing) {
    run.hook = PlayFrames(KeyFrames(KeyCases(), timing));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    ExpectKeyCases(r);
}
} // namespace

// Every key with and without Shift and Control, at the start, the middle and the end and over a
// marker; the filters, the room left, the clipboard, and the fields that refuse keys.
TEST_F(PlannerTest, TextLineKeys) {
    PlayKeyCases(BoxFontRun(), StrokeTiming::kHeld);
}

// The same strokes, each down and up again between two frames (as a quick tap or a program
// typing gives them): every one acts as the slow one does.
TEST_F(PlannerTest, TextLineKeysTappedWithinOneFrame) {
    PlayKeyCases(BoxFontRun(), StrokeTiming::kTapped);
}

// The same strokes with Shift or Control down a frame before the key, which is then tapped and let
// go with them before the next frame (a program sending "ctrl+a"): the chords still act, so a
// name selected with Control+A is replaced, not added to.
TEST_F(PlannerTest, TextLineKeysChordedAcrossAFrame) {
    PlayKeyCases(BoxFontRun(), StrokeTiming::kChordAcrossFrames);
}

// The same, with the stroke after each chord sent before the next frame too (Control+A and the
// new name typed at once): the chord acts first, so the typed letters replace the selection and
// none of them is lost.
TEST_F(PlannerTest, TextLineKeysTypedRightAfterAChord) {
    PlayKeyCases(BoxFontRun(), StrokeTiming::kChordThenNext);
}

namespace {
// One message of a user's keyboard: a key going down (with the text it types) or up.
struct KeyMessage {
    KeyName key;
    bool down;
    std::string text;
};
constexpr KeyName kKeyH{SDL_SCANCODE_H, SDLK_h}, kKeyI{SDL_SCANCODE_I, SDLK_i};
// Control+A, BackSpace and "hi" as a user types them: `rolled` lets BackSpace go after H went
// down, `late` lets A go after Control did.
std::vector<KeyMessage> SelectEraseAndType(bool rolled, bool late) {
    std::vector<KeyMessage> m = {{kKeyControl, true, ""}, {kKeyA, true, ""}};
    if (late)
        m.insert(m.end(), {{kKeyControl, false, ""}, {kKeyA, false, ""}});
    else
        m.insert(m.end(), {{kKeyA, false, ""}, {kKeyControl, false, ""}});
    m.push_back({kKeyBackspace, true, ""});
    if (rolled)
        m.insert(m.end(), {{kKeyH, true, "h"}, {kKeyBackspace, false, ""}});
    else
        m.insert(m.end(), {{kKeyBackspace, false, ""}, {kKeyH, true, "h"}});
    m.insert(m.end(), {{kKeyH, false, ""}, {kKeyI, true, "i"}, {kKeyI, false, ""}});
    return m;
}
// Pushes the messages of one gap, each key with Control in its modifiers while Control is down.
void PushKeyMessages(const std::vector<KeyMessage>& gap, bool& control) {
    for (const KeyMessage& m : gap) {
        if (m.key.code == kKeyControl.code) control = m.down;
        PushKey(m.key.code, m.key.sym, m.down, control ? KMOD_LCTRL : 0);
        if (!m.text.empty()) PushText(m.text);
    }
}
// The messages split into the frames' gaps: a frame starts before each message whose bit is set in
// `cuts` (bit i: before message i + 1).
std::vector<std::vector<KeyMessage>> Split(const std::vector<KeyMessage>& messages, unsigned cuts) {
    std::vector<std::vector<KeyMessage>> gaps(1);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i > 0 && (cuts >> (i - 1) & 1u)) gaps.emplace_back();
        gaps.back().push_back(messages[i]);
    }
    return gaps;
}
} // namespace

// Control+A, BackSpace, then "hi" typed into a named field, single-line and multi-line, the
// messages falling into the frames' gaps at every offset: all in one gap, each in its own, cut in
// two at every place and in one gap less than messages at every place; with BackSpace let go
// before H and Control after A, or BackSpace after H and Control before A. Every way leaves "hi": no letter is lost to
// the BackSpace before it.
TEST_F(PlannerTest, TextFieldsSelectAllEraseAndTypeAtEveryFrameOffset) {
    auto field = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    std::vector<std::string> names;
    struct Object {
        const char* name;
        int index;
        const qf::Var* text; // the field that holds the text
    };
    const Object objects[] = {{"line", app::ob_text_line, &tv::text_actual},
                              {"multi-line", app::ob_text_multiline, &tv::text}};
    const std::pair<bool, bool> orders[] = {{false, false}, {true, true}};
    for (const Object& object : objects)
        for (const auto& [rolled, late] : orders) {
            const std::vector<KeyMessage> messages = SelectEraseAndType(rolled, late);
            const unsigned gaps = unsigned(messages.size() - 1), all = (1u << gaps) - 1u;
            std::set<unsigned> cutSets = {0u, all};
            for (unsigned a = 0; a < gaps; ++a) cutSets.insert({1u << a, all & ~(1u << a)});
            for (unsigned cuts : cutSets) {
                const std::string name = std::string(object.name) + (rolled ? " rolled" : " apart") +
                                         (late ? " late" : "") + " cuts " + std::to_string(cuts);
                names.push_back(name);
                frames.push_back([field, object](Probe&) {
                    qf::Ctx c = C();
                    SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
                    *field = app::bi::instance_create_layer(c, 100, 100, "la_10", object.index);
                    SetOf(*field, tv::w, 400);
                    SetOf(*field, *object.text, "Tom Jones");
                    SetOf(*field, tv::active, true);
                });
                frames.push_back([](Probe&) {});
                auto control = std::make_shared<bool>(false);
                for (const auto& gap : Split(messages, cuts))
                    frames.push_back([gap, control](Probe&) { PushKeyMessages(gap, *control); });
                for (int i = 0; i < 2; ++i) frames.push_back([](Probe&) {});
                frames.push_back([field, name, object](Probe& p) {
                    qf::Ctx c = C();
                    p.Put(name, app::Text(Of(*field, *object.text)));
                    app::bi::instance_destroy(c, *field);
                });
            }
        }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const std::string& name : names) EXPECT_EQ(r.First(name), "hi") << name;
}

// "hi" typed into one field, a click on another and "ih" typed there, the messages falling into
// the frames' gaps at every offset: all in one gap (a frame held up by a busy machine), each in its
// own, and cut once at every place. Each field keeps the letters typed while it had the focus.
TEST_F(PlannerTest, LettersTypedAroundAClickOnAnotherFieldStayWhereTheyWereTyped) {
    constexpr KeyName kPointer{SDL_SCANCODE_UNKNOWN, 0}; // the left button's press or release
    const std::vector<KeyMessage> messages = {
        {kKeyH, true, "h"},    {kKeyH, false, ""}, {kKeyI, true, "i"}, {kKeyI, false, ""}, {kPointer, true, ""},
        {kPointer, false, ""}, {kKeyI, true, "i"}, {kKeyI, false, ""}, {kKeyH, true, "h"}, {kKeyH, false, ""}};
    const unsigned gaps = unsigned(messages.size() - 1), all = (1u << gaps) - 1u;
    std::set<unsigned> cutSets = {0u, all};
    for (unsigned a = 0; a < gaps; ++a) cutSets.insert(1u << a);
    auto fields = std::make_shared<std::pair<V, V>>();
    std::vector<Frame> frames;
    std::vector<std::string> names;
    for (unsigned cuts : cutSets) {
        const std::string name = "cuts " + std::to_string(cuts);
        names.push_back(name);
        frames.push_back([fields](Probe&) {
            qf::Ctx c = C();
            SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
            fields->first = app::bi::instance_create_layer(c, 100, 100, "la_10", app::ob_text_line);
            fields->second = app::bi::instance_create_layer(c, 100, 300, "la_10", app::ob_text_line);
            for (const V& field : {fields->first, fields->second}) SetOf(field, tv::w, 400);
            SetOf(fields->first, tv::active, true);
        });
        frames.push_back([](Probe&) {});
        for (const auto& gap : Split(messages, cuts))
            frames.push_back([gap](Probe&) {
                for (const KeyMessage& m : gap) {
                    if (m.key.code == SDL_SCANCODE_UNKNOWN) {
                        PushMotion(150, 310);
                        PushButton(m.down, 150, 310);
                        continue;
                    }
                    PushKey(m.key.code, m.key.sym, m.down);
                    if (!m.text.empty()) PushText(m.text);
                }
            });
        // The pump may leave a click's messages a frame each: the rest is read in these.
        for (int i = 0; i < 8; ++i) frames.push_back([](Probe&) {});
        frames.push_back([fields, name](Probe& p) {
            qf::Ctx c = C();
            p.Put(name,
                  app::Text(Of(fields->first, tv::text_actual)) + "|" + app::Text(Of(fields->second, tv::text_actual)));
            app::bi::instance_destroy(c, fields->first);
            app::bi::instance_destroy(c, fields->second);
        });
    }
    Launch run = BoxFontRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const std::string& name : names) EXPECT_EQ(r.First(name), "hi|ih") << name;
}

// The sign-in screen's e-mail and password filled as a quick hand or a program does it: a click on
// the e-mail, "ab@c", a click on the password, "xy1"; all in one frame, each click with the letters
// after it, or each message in a frame of its own. The letters stay in the field they were typed in.
TEST_F(PlannerTest, TheSignInFieldsKeepTheirLettersHoweverTheFramesFall) {
    const char* cases[] = {"E ab@c P xy1", "E|ab@c|P|xy1", "Eab@c|Pxy1", "|E|a|b|@|c|P|x|y|1"};
    std::vector<Frame> frames;
    frames.push_back(
        Until([] { return app::Exists(C(), app::ob_login) && app::Is(Of(V(app::ob_login), app::v::username_id)); },
              "the sign-in form"));
    for (int i = 0; i < 4; ++i) frames.push_back([](Probe&) {});
    auto point = [](const qf::Var& field) {
        const V id = Of(V(app::ob_login), field);
        return std::pair<int, int>{int(app::Num(Of(id, tv::x))) + 10, int(app::Num(Of(id, tv::y))) + 10};
    };
    for (const char* pattern : cases) {
        frames.push_back([](Probe&) {
            for (const qf::Var* field : {&app::v::username_id, &app::v::password_id})
                SetOf(Of(V(app::ob_login), *field), tv::text_actual, "");
        });
        frames.push_back([](Probe&) {});
        std::string gap;
        auto flush = [&frames, point](const std::string& messages) {
            frames.push_back([messages, point](Probe&) {
                for (char m : messages) {
                    if (m == ' ') continue;
                    if (m == 'E' || m == 'P') {
                        const auto [x, y] = point(m == 'E' ? app::v::username_id : app::v::password_id);
                        PushMotion(x, y);
                        PushButton(true, x, y);
                        PushButton(false, x, y);
                        continue;
                    }
                    const SDL_Keycode sym = m;
                    PushKey(SDL_GetScancodeFromKey(sym), sym, true, m == '@' ? KMOD_LSHIFT : 0);
                    PushText(std::string(1, m));
                    PushKey(SDL_GetScancodeFromKey(sym), sym, false);
                }
            });
        };
        for (const char* m = pattern; *m; ++m)
            if (*m == '|') {
                flush(gap);
                gap.clear();
            } else {
                gap += *m;
            }
        flush(gap);
        for (int i = 0; i < 30; ++i) frames.push_back([](Probe&) {});
        const std::string key = pattern;
        frames.push_back([key](Probe& p) {
            p.Put(key, app::Text(Of(Of(V(app::ob_login), app::v::username_id), tv::text_actual)) + " " +
                           app::Text(Of(Of(V(app::ob_login), app::v::password_id), tv::text_actual)));
        });
    }
    Launch run = NewRun();
    run.hook = PlayFrames(std::move(frames));
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const char* pattern : cases) EXPECT_EQ(r.First(pattern), "ab@c xy1") << pattern;
}

namespace {
qf::Builtin<> surfaceGetPixel{"surface_getpixel"}, surfaceSave{"surface_save"};

int FramePixel(int x, int y) {
    qf::Ctx c = C();
    return surfaceGetPixel(c, qf::BuiltinGet(c, tv::application_surface), x, y).i32() & 0xFFFFFF;
}
std::string Hex(int colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour);
    return text;
}
V NewField(int x, int y, int w, const char* text) {
    qf::Ctx c = C();
    V field = app::bi::instance_create_layer(c, x, y, "la_10", app::ob_text_line);
    SetOf(field, tv::w, w);
    SetOf(field, tv::text_actual, text);
    // The blink stays where the test puts it.
    CInstance* instance = Instance_FindById(field.i32());
    qf::BuiltinSet(qf::Ctx{instance, instance}, tv::alarm, 100000, 0);
    return field;
}
std::string State(const V& field) {
    qf::Ctx c = C();
    return app::Text(app::Cat(
        app::bi::string(c, Of(field, tv::active)), " ", app::bi::string(c, Of(field, tv::cursor_position_1)), " ",
        app::bi::string(c, Of(field, tv::cursor_position_2)), " ", app::bi::string(c, Of(field, tv::text_x))));
}
} // namespace

// [SECTION] Pictures

// In box fonts (glyphs 10 wide, inked in their top 15 rows): the placeholder in grey, a text
// scrolled by text_x and clipped at the field's left edge, the selection band under it, the caret
// on and off, the underline in the accent colour. The highlight is turned off (alpha 0) so that
// the colours are exact.
TEST_F(PlannerTest, TextLinePictures) {
    const std::string png = m_saveArea + "/text_line.png";
    auto fields = std::make_shared<std::vector<V>>();
    std::vector<Frame> frames;
    frames.push_back([fields](Probe&) {
        app::SetG(tv::alpha_highlight, 0);
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        V empty = NewField(900, 560, 200, "");
        SetOf(empty, tv::text_initial, "Enter");
        V scrolled = NewField(900, 600, 200, "abcdefghijklmnopqrstuvwxyz");
        SetOf(scrolled, tv::text_x, -30);
        SetOf(scrolled, tv::cursor_position_1, 5);
        SetOf(scrolled, tv::cursor_position_2, 8);
        SetOf(scrolled, tv::active, true);
        SetOf(scrolled, tv::cursor, true);
        *fields = {empty, scrolled};
    });
    frames.push_back([](Probe&) {});
    frames.push_back([fields, png](Probe& p) {
        const std::pair<const char*, std::pair<int, int>> points[] = {
            {"placeholder", {905, 565}},         {"after the placeholder", {955, 565}},
            {"first glyph shown", {905, 605}},   {"band under a glyph", {925, 617}},
            {"glyph over the band", {925, 605}}, {"after the band", {955, 617}},
            {"left of the field", {895, 605}},   {"caret", {949, 617}},
            {"underline", {1000, 620}},
        };
        for (const auto& [name, at] : points) p.Put(name, Hex(FramePixel(at.first, at.second)));
        p.Put("accent", Hex(G(tv::accent).i32()));
        qf::Ctx c = C();
        surfaceSave(c, qf::BuiltinGet(c, tv::application_surface), png.c_str());
        SetOf((*fields)[1], tv::cursor, false);
    });
    frames.push_back([](Probe&) {});
    frames.push_back([](Probe& p) { p.Put("caret off", Hex(FramePixel(949, 617))); });
    Launch run = BoxFontRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("placeholder"), "404040");
    EXPECT_EQ(r.First("after the placeholder"), "FFFFFF");
    EXPECT_EQ(r.First("first glyph shown"), "000000");
    EXPECT_EQ(r.First("band under a glyph"), "C0C0C0");
    EXPECT_EQ(r.First("glyph over the band"), "000000");
    EXPECT_EQ(r.First("after the band"), "FFFFFF");
    EXPECT_EQ(r.First("left of the field"), "FFFFFF");
    EXPECT_EQ(r.First("caret"), "000000");
    EXPECT_EQ(r.First("caret off"), "C0C0C0");
    EXPECT_EQ(r.First("underline"), r.First("accent"));
}

namespace {
qf::Builtin<> fontInfoForTest{"font_get_info"}, structGetForTest{"variable_struct_get"};

// The UTF-8 characters of a text, one string each (the glyph table's member names).
std::vector<std::string> Characters(const std::string& text) {
    std::vector<std::string> out;
    for (unsigned char ch : text)
        if ((ch & 0xC0) == 0x80 && !out.empty())
            out.back() += char(ch);
        else
            out.push_back(std::string(1, char(ch)));
    return out;
}
// The rows the glyphs of `text` ink, in the planner's main font, below the top of the text as
// drawn: the first and the one after the last, from the font's glyph table.
std::pair<int, int> InkRows(const std::string& text) {
    qf::Ctx c = C();
    const V glyphs = structGetForTest(c, fontInfoForTest(c, G(tv::font_main)), "glyphs");
    int top = 1 << 20, bottom = -(1 << 20);
    for (const std::string& ch : Characters(text)) {
        const V glyph = structGetForTest(c, glyphs, ch.c_str());
        const int y = int(app::Num(structGetForTest(c, glyph, "yoffset")));
        const int h = int(app::Num(structGetForTest(c, glyph, "h")));
        if (h <= 0) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y + h);
    }
    return {top, bottom};
}
} // namespace

// In the planner's own font, whose line height (the fields' height) is below its letters' ink:
// each text typed into a field of the default height, and a placeholder, shows every inked row of
// its glyphs within the field and above its underline. "Berg" keeps the tail of its g, and an
// accented capital keeps its accent.
TEST_F(PlannerTest, TextLineShowsItsDescendersAboveTheUnderline) {
    const std::vector<std::string> texts = {"Berg", "gjpqy", "Greta", "\xC3\x89mile", ""};
    const std::string placeholder = "Repeat password";
    const std::string folder = m_saveArea;
    auto field = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    frames.push_back([](Probe&) {
        app::SetG(tv::alpha_highlight, 0);
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
    });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string text = texts[i];
        const int y = 120 + 40 * int(i);
        frames.push_back([field, y, placeholder](Probe&) {
            *field = NewField(60, y, 300, "");
            SetOf(*field, tv::text_initial, placeholder.c_str());
            SetOf(*field, tv::active, true);
        });
        frames.push_back([](Probe&) {});
        if (!text.empty()) AddStrokes(frames, {Type(text)});
        // Unfocused, so that no caret is drawn over the text.
        frames.push_back([field](Probe&) { SetOf(*field, tv::active, false); });
        frames.push_back([](Probe&) {});
        frames.push_back([field, text, y, placeholder, folder](Probe& p) {
            const int h = int(app::Num(Of(*field, tv::h)));
            const int background = FramePixel(355, y + 2);
            // The rows above the underline (its two rows are the field's last and the one below).
            int first = -1, last = -1;
            for (int row = y; row <= y + h - 2; ++row)
                for (int x = 60; x < 350; ++x)
                    if (FramePixel(x, row) != background) {
                        if (first < 0) first = row;
                        last = row;
                        break;
                    }
            const std::string shown = text.empty() ? placeholder : text;
            const auto [top, bottom] = InkRows(shown);
            p.Put(shown + " typed", Of(*field, tv::text_actual));
            p.Put(shown + " rows", V(first < 0 ? 0 : last - first + 1));
            p.Put(shown + " glyph rows", V(bottom - top));
            // The frame, kept in the save area (and in QF_TEST_FRAMES when it names a folder).
            qf::Ctx c = C();
            const std::string file = "text_line_ink_" + std::to_string(y) + ".png";
            surfaceSave(c, qf::BuiltinGet(c, tv::application_surface), file.c_str());
            const std::string saved = SaveFile(folder, file);
            if (const char* keep = std::getenv("QF_TEST_FRAMES"); keep && std::filesystem::exists(saved))
                std::filesystem::copy_file(saved, std::string(keep) + "/" + file,
                                           std::filesystem::copy_options::overwrite_existing);
            app::bi::instance_destroy(c, *field);
        });
    }
    Launch run = NewRun();
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    for (const std::string& text : texts) {
        const std::string shown = text.empty() ? placeholder : text;
        SCOPED_TRACE(shown + " (its frame is kept in the save area's Tidewell folder)");
        EXPECT_EQ(r.First(shown + " typed"), text);
        EXPECT_NE(r.First(shown + " glyph rows"), "0");
        EXPECT_EQ(r.First(shown + " rows"), r.First(shown + " glyph rows"));
    }
}

// [SECTION] The mouse

// Presses given as SDL button events: the caret from the pointer (a press on a glyph's middle
// puts it after the glyph), focus taken and lost, Shift extending the selection, a drag past the
// right edge scrolling until the text's end meets it, and the right press with its menu.
TEST_F(PlannerTest, TextLineMouse) {
    auto field = std::make_shared<V>(-4);
    auto readonly = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto click = [&frames](int x, int y, Uint8 button = SDL_BUTTON_LEFT, bool shift = false) {
        frames.push_back([=](Probe&) {
            if (shift) PushKey(kKeyShift.code, kKeyShift.sym, true, KMOD_LSHIFT);
            PushMotion(x, y);
            PushButton(true, x, y, button);
        });
        frames.push_back([=](Probe&) {
            PushButton(false, x, y, button);
            if (shift) PushKey(kKeyShift.code, kKeyShift.sym, false);
        });
        // A second apart on the scripts' clock: no two clicks make a double click.
        frames.push_back([](Probe&) { StepClock(1000000); });
    };
    // The press and the release between the same two frames, as a quick tap gives them.
    auto quickClick = [&frames](int x, int y) {
        frames.push_back([=](Probe&) {
            PushMotion(x, y);
            PushButton(true, x, y);
            PushButton(false, x, y);
        });
        frames.push_back([](Probe&) { StepClock(1000000); });
    };
    auto probe = [&frames, field](const char* name) {
        frames.push_back([field, name](Probe& p) { p.Put(name, State(*field)); });
    };
    frames.push_back([field, readonly](Probe&) {
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        *field = NewField(900, 500, 200, "abcdefghij");
        *readonly = NewField(900, 540, 200, "read only");
        SetOf(*readonly, tv::readonly, true);
    });
    click(924, 505);
    probe("left of a middle");
    click(925, 505);
    probe("on a middle");
    click(1050, 505);
    probe("right of the text");
    click(915, 505, SDL_BUTTON_LEFT, true);
    probe("shift press");
    click(890, 505);
    probe("press outside");
    quickClick(935, 505);
    probe("quick click on a glyph");
    quickClick(890, 505);
    probe("quick click outside");
    // A drag from the first glyph to beyond the right edge of a text wider than the field.
    frames.push_back([field](Probe&) {
        SetOf(*field, tv::text_actual, "abcdefghijklmnopqrstuvwxyz0123");
        PushMotion(905, 505);
        PushButton(true, 905, 505);
    });
    frames.push_back([](Probe&) { PushMotion(1150, 505); });
    frames.push_back(
        Until([field] { return Of(*field, tv::text_x) == V(-100); }, "the drag to scroll to the text's end"));
    frames.push_back([](Probe&) {});
    probe("dragged past the right edge");
    frames.push_back([](Probe&) { PushButton(false, 1150, 505); });
    frames.push_back([field](Probe&) {
        SetOf(*field, tv::text_actual, "abcdefghij");
        SetOf(*field, tv::text_x, 0);
        SetOf(*field, tv::cursor_position_1, 2);
        SetOf(*field, tv::cursor_position_2, 6);
    });
    click(935, 505, SDL_BUTTON_RIGHT);
    frames.push_back([field](Probe& p) {
        p.Put("right press inside the selection", State(*field));
        V menu = Of(*field, tv::context_menu_id);
        p.Put("menu", app::Cat(V(app::te::ObjectOf(menu) == app::ob_context_menu ? "menu" : "none"), " ",
                               V(Of(menu, tv::parent) == *field ? "of the field" : "of another"), " ",
                               app::At(app::At(Of(menu, tv::context_menu), 0), 4)));
    });
    // A left press off the menu closes it before the fields see the press, so the field takes it.
    click(905, 505);
    probe("press that closes the menu");
    frames.push_back([field](Probe&) {
        qf::Ctx c = C();
        app::bi::instance_destroy(c, Of(*field, tv::context_menu_id));
    });
    click(975, 505, SDL_BUTTON_RIGHT);
    probe("right press outside the selection");
    frames.push_back([field](Probe&) { app::bi::instance_destroy(C(), Of(*field, tv::context_menu_id)); });
    // A read-only field takes no left press, but a right press focuses it to copy from.
    click(905, 545);
    frames.push_back([readonly](Probe& p) { p.Put("read-only left press", State(*readonly)); });
    click(905, 545, SDL_BUTTON_RIGHT);
    frames.push_back([readonly](Probe& p) {
        p.Put("read-only right press", State(*readonly));
        app::bi::instance_destroy(C(), Of(*readonly, tv::context_menu_id));
        SetOf(*readonly, tv::active, false);
    });
    // Behind a dialog neither press reaches a field, and no menu opens.
    auto dialog = std::make_shared<V>(-4);
    frames.push_back(
        [dialog](Probe&) { *dialog = app::bi::instance_create_layer(C(), 0, 0, "la_10", app::ob_window_statement); });
    click(905, 545);
    click(905, 545, SDL_BUTTON_RIGHT);
    frames.push_back([readonly, dialog](Probe& p) {
        p.Put("presses behind a dialog", State(*readonly));
        p.Put("menu behind a dialog", app::bi::instance_exists(C(), app::ob_context_menu));
        app::bi::instance_destroy(C(), *dialog);
    });
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("left of a middle"), "1 2 2 0");
    EXPECT_EQ(r.First("on a middle"), "1 3 3 0");
    EXPECT_EQ(r.First("right of the text"), "1 10 10 0");
    EXPECT_EQ(r.First("shift press"), "1 10 2 0");
    EXPECT_EQ(r.First("press outside"), "0 0 0 0");
    EXPECT_EQ(r.First("quick click on a glyph"), "1 4 4 0");
    EXPECT_EQ(r.First("quick click outside"), "0 0 0 0");
    EXPECT_EQ(r.First("dragged past the right edge"), "1 1 30 -100");
    EXPECT_EQ(r.First("right press inside the selection"), "1 2 6 0");
    EXPECT_EQ(r.First("menu"), "menu of the field Select All");
    EXPECT_EQ(r.First("press that closes the menu"), "1 1 1 0");
    EXPECT_EQ(r.First("right press outside the selection"), "1 8 8 0");
    EXPECT_EQ(r.First("read-only left press"), "0 0 0 0");
    EXPECT_EQ(r.First("read-only right press"), "1 0 0 0");
    EXPECT_EQ(r.First("presses behind a dialog"), "0 0 0 0");
    EXPECT_EQ(r.First("menu behind a dialog"), "0");
}

namespace {
// The caret the rule's walk finds for a pointer t pixels right of the text's start: before the
// first character whose prefix width plus half its own width passes t.
int WalkedCaret(const V& field, double t) {
    qf::Ctx c = C();
    app::bi::draw_set_font(c, Of(field, tv::font));
    const V drawn = Of(field, tv::text_drawn);
    const int length = app::bi::string_length(c, drawn).i32();
    int p = 0;
    while (p < length) {
        const double a = app::Num(app::bi::string_width(c, app::bi::string_copy(c, drawn, 1, p)));
        const double b = app::Num(app::bi::string_width(c, app::bi::string_char_at(c, drawn, p + 1)));
        if (a + b / 2 > t) break;
        ++p;
    }
    app::bi::draw_set_font(c, G(tv::font_main));
    return p;
}
} // namespace

// In the planner's own proportional fonts, kerned pairs among the glyphs, a press and then a drag
// across the text one pixel at a time from its left edge: at every pixel the caret is where the rule's walk over the
// prefix widths puts it, in a plain and in a bold field, and in a text holding a line break.
TEST_F(PlannerTest, TextLineCaretAtEveryPixelOfAProportionalText) {
    struct Text {
        const char* name;
        const char* text;
        bool bold;
    };
    const std::vector<Text> texts = {{"plain", "AVAWAT To, Wolf ffi.Ty LT", false},
                                     {"bold", "AVAWAT To, Wolf ffi.Ty LT", true},
                                     {"line break", "Wa\nTo yAv", false}};
    auto field = std::make_shared<V>(-4);
    auto width = std::make_shared<int>(0);
    auto t = std::make_shared<int>(0);
    auto wrong = std::make_shared<std::string>();
    auto reached = std::make_shared<std::set<int>>();
    std::vector<Frame> frames;
    for (const Text& text : texts) {
        frames.push_back([field, text](Probe&) {
            SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
            *field = NewField(900, 500, 300, text.text);
            if (text.bold) SetOf(*field, tv::font, G(app::v::font_button_bold));
        });
        frames.push_back([](Probe&) {});
        frames.push_back([field, width, t, reached](Probe&) {
            qf::Ctx c = C();
            app::bi::draw_set_font(c, Of(*field, tv::font));
            *width = app::bi::string_width(c, Of(*field, tv::text_drawn)).i32();
            app::bi::draw_set_font(c, G(tv::font_main));
            *t = 0;
            reached->clear();
            PushMotion(900 + *t, 505);
            PushButton(true, 900 + *t, 505);
        });
        // Each frame reads the caret the last motion gave and moves the pointer on by a pixel.
        frames.push_back(Until(
            [field, width, t, wrong, reached, text] {
                const int got = Of(*field, tv::cursor_position_2).i32();
                const int expected = WalkedCaret(*field, *t);
                reached->insert(got);
                if (got != expected)
                    *wrong += std::string(text.name) + " at " + std::to_string(*t) + ": " + std::to_string(got) +
                              " for " + std::to_string(expected) + "; ";
                if (++*t > *width + 2) return true;
                PushMotion(900 + *t, 505);
                return false;
            },
            "the drag across the text"));
        frames.push_back([field, reached, text](Probe& p) {
            PushButton(false, 1210, 505);
            qf::Ctx c = C();
            const int length = app::bi::string_length(c, Of(*field, tv::text_drawn)).i32();
            p.Put(std::string(text.name) + " positions",
                  std::to_string(reached->size()) + " of " + std::to_string(length + 1));
            app::bi::instance_destroy(c, *field);
        });
        frames.push_back([](Probe&) { StepClock(1000000); });
    }
    frames.push_back([wrong](Probe& p) { p.Put("wrong carets", *wrong); });
    Launch run = NewRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("gave up"), "<none>");
    EXPECT_EQ(r.First("wrong carets"), "");
    EXPECT_EQ(r.First("plain positions"), "26 of 26");
    EXPECT_EQ(r.First("bold positions"), "26 of 26");
}

// A double click (two quick presses at one spot, through the gestures) widens the caret to the
// word around it; in a password field the whole mask is one word; inside an open smart-text
// list it changes nothing.
TEST_F(PlannerTest, TextLineDoubleClickSelectsAWord) {
    auto field = std::make_shared<V>(-4);
    auto chip = std::make_shared<V>(-4);
    std::vector<Frame> frames;
    auto doubleClick = [&frames](int x, int y) {
        for (int i = 0; i < 2; ++i) {
            frames.push_back([=](Probe&) {
                PushMotion(x, y);
                PushButton(true, x, y);
            });
            frames.push_back([=](Probe&) { PushButton(false, x, y); });
        }
        frames.push_back([](Probe&) {});
        // Later presses start afresh.
        frames.push_back([](Probe&) { StepClock(2000000); });
    };
    auto probe = [&frames, field](const char* name) {
        frames.push_back([field, name](Probe& p) { p.Put(name, State(*field)); });
    };
    frames.push_back([field](Probe&) {
        SetOf(Of(V(app::ob_login), app::v::username_id), tv::active, false);
        *field = NewField(900, 500, 200, "hello world");
    });
    frames.push_back([](Probe&) {});
    doubleClick(985, 505);
    probe("second word");
    doubleClick(950, 505);
    probe("just after the first word");
    frames.push_back([field](Probe&) {
        SetOf(*field, tv::type, "password");
        SetOf(*field, tv::update, true);
    });
    frames.push_back([](Probe&) {});
    doubleClick(935, 505);
    probe("password");
    frames.push_back([field, chip](Probe&) {
        SetOf(*field, tv::type, "all");
        SetOf(*field, tv::update, true);
        SetOf(*field, tv::cursor_position_1, 2);
        SetOf(*field, tv::cursor_position_2, 2);
        *chip = app::bi::instance_create_layer(C(), 900, 480, "la_10", app::ob_smart_text);
        // Its marker stands in no field's text, so the chip keeps its place and its open list.
        SetOf(*chip, tv::title, kMarker);
        SetOf(*chip, tv::h, 10);
        // An open list is as wide as its chip at least: the chip's step makes it so.
        SetOf(*chip, tv::w, 100);
        SetOf(*chip, tv::w_dropdown, 100);
        SetOf(*chip, tv::h_dropdown, 40);
        SetOf(*chip, tv::dropdown, true);
    });
    frames.push_back([](Probe&) {});
    doubleClick(985, 505);
    probe("inside an open list");
    Launch run = BoxFontRun();
    run.clockSeconds = 1800000000;
    run.hook = PlayFrames(frames);
    Result r = RunPlanner(run);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.First("second word"), "1 6 11 0");
    EXPECT_EQ(r.First("just after the first word"), "1 0 5 0");
    EXPECT_EQ(r.First("password"), "1 0 11 0");
    EXPECT_EQ(r.First("inside an open list"), "1 2 2 0");
}

} // namespace text_line_tests

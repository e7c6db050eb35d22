// Every single-line field of every window shows the tails of its letters: in the planner's own
// font, whose line (the fields' height) is shorter than its letters' ink, a line of "gjpqy" typed
// into each text field of the course room's pages, the add-calendar, add-student and settings
// windows keeps every inked row of its glyphs above the field's underline (all but the calendar
// list's search field, whose last row the list's header covers).
#include "GeneratorFixture.h"
#include "WindowActionsFixture.h"

#include <filesystem>

// This file's helpers keep names of their own when the file shares a unit with others.
namespace field_descenders_tests {

namespace {
constexpr const char* kTails = "gjpqy";
qf::Builtin<> fontInfo{"font_get_info"}, structGet{"variable_struct_get"};
qf::Var textVar{"text"}, textActualVar{"text_actual"}, updateVar{"update"}, activeVar{"active"}, hVar{"h"}, wVar{"w"},
    alphaHighlightVar{"alpha_highlight"}, caret1Var{"cursor_position_1"}, caret2Var{"cursor_position_2"},
    initialVar{"text_initial"};

// The rows the glyphs of `text` ink in the planner's main font: the one after the last, less the
// first, from the font's glyph table.
int GlyphRows(const std::string& text) {
    qf::Ctx c = C();
    const V glyphs = structGet(c, fontInfo(c, G(v::font_main)), "glyphs");
    int top = 1 << 20, bottom = -(1 << 20);
    for (char ch : text) {
        const V glyph = structGet(c, glyphs, std::string(1, ch).c_str());
        const int y = int(Num(structGet(c, glyph, "yoffset"))), h = int(Num(structGet(c, glyph, "h")));
        if (h <= 0) continue;
        top = std::min(top, y);
        bottom = std::max(bottom, y + h);
    }
    return bottom - top;
}
// The text fields shown now: single-line fields and multi-line ones, wide enough for the line,
// but the one left out.
std::vector<V> ShownFields(const V& leftOut) {
    std::vector<V> out;
    qf::Ctx c = C();
    for (int object : {app::ob_text_line, app::ob_text_multiline})
        for (qf::With w(c, V(object)); w.next();)
            if (Num(app::M(c, wVar)) >= 80 && Num(app::M(c, hVar)) > 0 && !(qf::BuiltinGet(c, v::id) == leftOut))
                out.push_back(qf::BuiltinGet(c, v::id));
    return out;
}
// Each shown field gets `text` (and no placeholder), unfocused and with nothing selected (no caret
// or band over it), and is drawn again.
void SetTexts(const std::vector<V>& fields, const char* text) {
    for (const V& field : fields) {
        const bool line = Of(field, v::object_index) == V(app::ob_text_line);
        SetOf(field, line ? textActualVar : textVar, text);
        SetOf(field, initialVar, "");
        SetOf(field, activeVar, false);
        SetOf(field, caret1Var, 0);
        SetOf(field, caret2Var, 0);
        SetOf(field, updateVar, true);
    }
}
// The pixels of a field's box above its underline (the field's last row and the one below it),
// one string of colours per row.
std::vector<std::string> Box(const V& field) {
    qf::Ctx c = C();
    const V frame = FrameSurface(c);
    const int x = int(std::floor(Num(Of(field, v::x)))), y = int(std::floor(Num(Of(field, v::y))));
    const int w = int(Num(Of(field, wVar))), h = int(Num(Of(field, hVar)));
    std::vector<std::string> rows;
    for (int row = y; row <= y + h - 2; ++row) {
        std::string colours;
        for (int px = x; px < x + std::min(w, 120); ++px) colours += Hex(PixelOf(c, frame, px, row));
        rows.push_back(colours);
    }
    return rows;
}
// The frames that read each shown field (but the one `leftOut` names) empty, then with the line
// typed, and compare: the rows the line changed must be as many as its glyphs ink. "" when every
// field shows them all.
void ProbeFields(std::vector<Frame>& frames, const std::string& where, std::function<V()> leftOut = nullptr) {
    auto fields = std::make_shared<std::vector<V>>();
    auto empty = std::make_shared<std::vector<std::vector<std::string>>>();
    frames.push_back([fields, leftOut](Probe&) {
        SetG(alphaHighlightVar, 0);
        PushMotion(2, 2);
        *fields = ShownFields(leftOut ? leftOut() : V(-4));
        SetTexts(*fields, "");
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([fields, empty](Probe&) {
        empty->clear();
        for (const V& field : *fields) empty->push_back(Box(field));
        SetTexts(*fields, kTails);
    });
    for (int i = 0; i < 3; ++i) frames.push_back([](Probe&) {});
    frames.push_back([fields, empty, where](Probe& p) {
        const int glyphRows = GlyphRows(kTails);
        std::string cut;
        for (std::size_t i = 0; i < fields->size(); ++i) {
            const V field = (*fields)[i];
            const std::vector<std::string> now = Box(field), before = (*empty)[i];
            int first = -1, last = -1;
            for (std::size_t row = 0; row < now.size() && row < before.size(); ++row)
                if (now[row] != before[row]) {
                    if (first < 0) first = int(row);
                    last = int(row);
                }
            const int shown = first < 0 ? 0 : last - first + 1;
            if (shown == glyphRows) continue;
            cut += (Of(field, v::object_index) == V(app::ob_text_line) ? "line" : "multi-line") + std::string(" at ") +
                   Str(Of(field, v::x)) + "," + Str(Of(field, v::y)) + " shows " + std::to_string(shown) + " of " +
                   std::to_string(glyphRows) + " rows; ";
        }
        p.Put(where + " fields", V(double(fields->size())));
        p.Put(where, cut);
        std::string file = "tails_" + where + ".png";
        for (char& ch : file)
            if (ch == ' ') ch = '_';
        surfaceSave(C(), FrameSurface(C()), file.c_str());
    });
}
} // namespace

TEST_F(WindowActionsTest, EveryWindowsTextFieldsShowTheTailsOfTheirLetters) {
    m_plannerFont = true;
    std::vector<Frame> frames;
    // The course room: the Edit page with an item open, then the Generate page.
    frames.push_back([](Probe&) { OpenCourse(); });
    frames.push_back(
        Until([] { return app::CurrentRoom(C()) == V(app::RoomCourse) && app::Exists(C(), app::ob_course_editor); },
              "the course room"));
    frames.push_back([](Probe&) {
        qf::Ctx c = C();
        for (qf::With w(c, V(app::ob_course_editor)); w.next();) app::bi::event_user(c, 1);
    });
    frames.push_back([](Probe&) {});
    ProbeFields(frames, "course edit page");
    AddPage(
        frames, 1, [] { return app::Exists(C(), app::ob_assignment_generator); }, "the Generate page");
    ProbeFields(frames, "course generate page");
    AddPage(
        frames, 2, [] { return app::Exists(C(), app::ob_data_viewer); }, "the Import page");
    ProbeFields(frames, "course import page");
    AddOpen(frames, app::RoomAddCalendars, "Add Calendars", [] { SignedIn(false); });
    // The calendar list's search field stands two rows above the list, where the list's header
    // covers its last row.
    ProbeFields(frames, "add calendars",
                [] { return FieldOfId(WinField(wv::calendar_data_viewer_id), wv::search_id); });
    AddOpen(frames, app::RoomAddStudent, "Add Student", [] { SignedIn(false); });
    ProbeFields(frames, "add student");
    AddOpen(frames, app::RoomSettings, "Settings", [] { SignedIn(false); });
    ProbeFields(frames, "settings");
    Result r = Play(frames);
    for (const char* where : {"course edit page", "course generate page", "course import page", "add calendars",
                              "add student", "settings"}) {
        EXPECT_NE(r.First(std::string(where) + " fields"), "0") << where;
        EXPECT_EQ(r.First(where), "") << "(the frames are kept in the save area as tails_*.png)";
    }
    if (const char* keep = std::getenv("QF_TEST_FRAMES"))
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_saveArea))
            if (entry.path().filename().string().rfind("tails_", 0) == 0)
                std::filesystem::copy_file(entry.path(), std::string(keep) + "/" + entry.path().filename().string(),
                                           std::filesystem::copy_options::overwrite_existing);
}

} // namespace field_descenders_tests

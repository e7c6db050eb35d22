// Typing into a long description inside the running planner (its data file): a multi-line field
// of 5,000 characters at width 400, drawn into its window's surface, that takes one typed
// character a frame in the middle of its text (its key press and Draw handlers, as the runner
// raises them), and the same field with Down and Up held, the caret moving a row a frame. Beside
// them, in the same run, the field left alone (its Draw only) and a plain C++ loop that wraps the
// same text at the same width by measuring its words and draws the rows into a surface, every
// frame. Then the fields of a form at their usual size, 1,000 frames each (`FrameFigures.h`): a
// single-line field of 200 characters and a multi-line field of 30 rows, each typed into (a
// character, then a Backspace, so that the text keeps its size) and with its arrows held. The
// planner starts in this process; the benchmarks run in its first step in the sign-in room.
#include "FrameFigures.h"
#include "PlannerBench.h"

#include "Files/IO/IO_Main.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using qf::V;

qf::Builtin<> surfaceCreate{"surface_create"}, keyPress{"keyboard_key_press"}, keyRelease{"keyboard_key_release"},
    surfaceSetTarget{"surface_set_target"}, surfaceResetTarget{"surface_reset_target"},
    drawClearAlpha{"draw_clear_alpha"};
qf::Var text{"text"}, textActual{"text_actual"}, line{"line"}, keyboardString{"keyboard_string"};

constexpr int kWidth = 400, kDown = 40, kUp = 38, kLeft = 37, kRight = 39, kBackspace = 8;
std::string g_text;
V g_field = -4, g_window = -4;
CInstance* g_self = nullptr;

// Words of three to nine letters, 5,000 characters in all.
std::string Text() {
    std::string out;
    for (int i = 0; out.size() < 5000; ++i) {
        out += std::string(3 + (i * 7) % 7, static_cast<char>('a' + i % 26));
        out += ' ';
    }
    out.resize(5000);
    return out;
}

void Scene() {
    const qf::Ctx c = C();
    app::SetOf(app::Of(V(app::ob_login), v::username_id), v::active, false);
    g_window = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_window);
    app::SetOf(g_window, v::w, 1280);
    app::SetOf(g_window, v::h, 720);
    app::SetOf(g_window, v::surface, surfaceCreate(c, 1280, 2400));
    // The field inside the window, 10 pixels from its corner: the window places itself.
    g_field = app::bi::instance_create_layer(c, app::Of(g_window, v::x) + V(10), app::Of(g_window, v::y) + V(10),
                                             "la_10", app::ob_text_multiline);
    g_self = Instance_FindById(g_field.i32());
    app::SetOf(g_field, v::w, kWidth);
    app::SetOf(g_field, v::maximum_characters, 100000);
    app::SetOf(g_field, v::draw_to_surface, g_window);
    app::SetOf(g_field, v::active, true);
    g_text = Text();
}
void Reset(int caret) {
    app::SetOf(g_field, text, g_text.c_str());
    app::SetOf(g_field, v::cursor_position_1, caret);
    app::SetOf(g_field, v::cursor_position_2, caret);
    app::SetOf(g_field, v::update, true);
    qfl_Object_ob_text_multiline_Draw_0(g_self, g_self);
}
void Draw() {
    qfl_Object_ob_text_multiline_Draw_0(g_self, g_self);
}

void BM_Typing(benchmark::State& state) {
    const qf::Ctx c = C();
    Reset(2500);
    int typed = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        qf::BuiltinSet(c, keyboardString, "x");
        qfl_Object_ob_text_multiline_KeyPress_1(g_self, g_self);
        Draw();
        if (++typed == 200) {
            state.PauseTiming();
            Reset(2500);
            typed = 0;
            state.ResumeTiming();
        }
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["rows"] = qf::Length(app::Of(g_field, line));
}

void BM_HeldArrows(benchmark::State& state) {
    const qf::Ctx c = C();
    Reset(0);
    int row = 0, moved = 0;
    V last = app::Of(g_field, v::cursor_position_2);
    for (auto _ : state) {
        // Down to the last row, then up again, one row a frame.
        const int key = (row++ / 99) % 2 == 0 ? kDown : kUp;
        // The key goes down as the system's auto-repeat sends it; the frame's key state takes it.
        keyPress(c, key);
        IO_RefreshKeyState();
        qfl_Object_ob_text_multiline_KeyPress_1(g_self, g_self);
        keyRelease(c, key);
        IO_RefreshKeyState();
        Draw();
        const V now = app::Of(g_field, v::cursor_position_2);
        if (now != last) ++moved;
        last = now;
    }
    state.counters["caret_moves_per_frame"] =
        double(moved) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

// The field left alone: its Draw only.
void BM_Idle(benchmark::State& state) {
    Reset(2500);
    int rendered = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        if (app::Of(g_field, v::update).truthy()) ++rendered;
        Draw();
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["rendered_per_frame"] = double(rendered) / frames;
}

// The rows of the text at the width: words measured and put on a row while they fit.
void BM_PlainWrapAndDraw(benchmark::State& state) {
    const qf::Ctx c = C();
    const V surface = app::Of(g_window, v::surface);
    const V e = app::G(v::event_height_max);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < g_text.size();) {
        const std::size_t end = std::min(g_text.find(' ', at), g_text.size());
        words.push_back(g_text.substr(at, end - at + 1));
        at = end + 1;
    }
    int rows = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        surfaceSetTarget(c, surface);
        drawClearAlpha(c, app::G(v::primary), 1);
        std::string row;
        double width = 0;
        rows = 0;
        for (const std::string& word : words) {
            const double w = app::Num(app::bi::string_width(c, word.c_str()));
            if (width + w > kWidth && !row.empty()) {
                app::bi::draw_text(c, 10, 10 + rows++ * app::Num(e), row.c_str());
                row.clear();
                width = 0;
            }
            row += word;
            width += w;
        }
        app::bi::draw_text(c, 10, 10 + rows++ * app::Num(e), row.c_str());
        surfaceResetTarget(c);
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["rows"] = rows;
}

// The same rows with the drawing calls the field's frame makes: rendered into a surface of the
// field's size, that surface copied into the window's surface, the accent underline and the
// highlight band of an active field over it.
void BM_PlainWrapDrawAndCopy(benchmark::State& state) {
    const qf::Ctx c = C();
    const V window = app::Of(g_window, v::surface);
    const V e = app::G(v::event_height_max);
    const double rowH = app::Num(e);
    std::vector<std::string> words;
    for (std::size_t at = 0; at < g_text.size();) {
        const std::size_t end = std::min(g_text.find(' ', at), g_text.size());
        words.push_back(g_text.substr(at, end - at + 1));
        at = end + 1;
    }
    const int fieldRows = qf::Length(app::Of(g_field, line));
    const V surface = surfaceCreate(c, kWidth, fieldRows * rowH);
    const V accent = app::G(v::accent), paper = app::G(v::primary), ink = app::G(v::primary_inverse);
    int rows = 0;
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        surfaceSetTarget(c, surface);
        drawClearAlpha(c, paper, 1);
        app::bi::draw_set_colour(c, ink);
        std::string row;
        double width = 0;
        rows = 0;
        for (const std::string& word : words) {
            const double w = app::Num(app::bi::string_width(c, word.c_str()));
            if (width + w > kWidth && !row.empty()) {
                app::bi::draw_text(c, 0, rows++ * rowH, row.c_str());
                row.clear();
                width = 0;
            }
            row += word;
            width += w;
        }
        app::bi::draw_text(c, 0, rows++ * rowH, row.c_str());
        surfaceResetTarget(c);
        surfaceSetTarget(c, window);
        const double h = rows * rowH;
        app::bi::draw_surface(c, surface, 10, 10);
        app::bi::draw_set_colour(c, accent);
        app::bi::draw_line_width(c, 10, 10 + h, 10 + kWidth, 10 + h, 2);
        app::bi::draw_set_alpha(c, app::G(v::alpha_highlight));
        app::bi::draw_rectangle(c, 10, 10, 10 + kWidth, 10 + h, false);
        app::bi::draw_set_alpha(c, 1);
        surfaceResetTarget(c);
    }
    const double frames = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / frames;
    state.counters["rows"] = rows;
    app::bi::surface_free(c, surface);
}

// ---- A form's fields, 1,000 frames each.

// A field of the form beside the long one, with its text; `single`: a single-line field.
struct FormField {
    V id = -4;
    CInstance* self = nullptr;
    bool single = false;
};
FormField g_line, g_lines;

FormField MakeFormField(bool single, int y) {
    const qf::Ctx c = C();
    FormField f;
    f.single = single;
    f.id = app::bi::instance_create_layer(c, app::Of(g_window, v::x) + V(450), app::Of(g_window, v::y) + V(y), "la_10",
                                          single ? app::ob_text_line : app::ob_text_multiline);
    f.self = Instance_FindById(f.id.i32());
    app::SetOf(f.id, v::w, kWidth);
    app::SetOf(f.id, v::maximum_characters, 1000);
    app::SetOf(f.id, v::draw_to_surface, g_window);
    std::string body;
    if (single) {
        // 200 characters: the field scrolls its text to keep the caret in view.
        for (int i = 0; body.size() < 200; ++i) body += std::string(3 + i % 6, char('a' + i % 26)) + ' ';
        body.resize(200);
        app::SetOf(f.id, textActual, body.c_str());
    } else {
        // 30 short rows, each ended by a line break.
        for (int row = 0; row < 30; ++row)
            body += "Row " + std::to_string(row) + " of the notes" + (row < 29 ? "\n" : "");
        app::SetOf(f.id, text, body.c_str());
    }
    app::SetOf(f.id, v::cursor_position_1, single ? 100 : 0);
    app::SetOf(f.id, v::cursor_position_2, single ? 100 : 0);
    app::SetOf(f.id, v::update, true);
    return f;
}
// One frame of the field's events as the runner raises them: Step (the single-line field has
// one), the key press with what the frame's keys left, Draw.
void FieldFrame(const FormField& f) {
    if (f.single) {
        qfl_Object_ob_text_line_Step_0(f.self, f.self);
        qfl_Object_ob_text_line_KeyPress_1(f.self, f.self);
        qfl_Object_ob_text_line_Draw_0(f.self, f.self);
    } else {
        qfl_Object_ob_text_multiline_KeyPress_1(f.self, f.self);
        qfl_Object_ob_text_multiline_Draw_0(f.self, f.self);
    }
}
// A key down for one frame, as the system's auto-repeat sends it.
void KeyFrame(const FormField& f, int key) {
    const qf::Ctx c = C();
    keyPress(c, key);
    IO_RefreshKeyState();
    FieldFrame(f);
    keyRelease(c, key);
    IO_RefreshKeyState();
}
// The field that takes the keys (one at a time, as focus gives them).
void Focus(const FormField& f) {
    app::SetOf(g_field, v::active, false);
    app::SetOf(g_line.id, v::active, &f == &g_line);
    app::SetOf(g_lines.id, v::active, &f == &g_lines);
}
// Even frames type a character at the caret, odd ones take it back with Backspace.
void TypingFrames(benchmark::State& state, FormField& f) {
    Focus(f);
    FrameFigures(state, 1000, [&f](int frame) {
        if (frame % 2 == 0) {
            qf::BuiltinSet(C(), keyboardString, "x");
            FieldFrame(f);
        } else {
            KeyFrame(f, kBackspace);
        }
        planner_bench::NextFrame();
    });
    state.counters["characters"] = app::Num(app::bi::string_length(C(), app::Of(f.id, f.single ? textActual : text)));
}
// The caret held one way for `span` frames, then back: across the single-line field's text, or
// down and up its rows.
void ArrowFrames(benchmark::State& state, FormField& f, int span) {
    Focus(f);
    int moved = 0;
    V last = app::Of(f.id, v::cursor_position_2);
    FrameFigures(state, 1000, [&](int frame) {
        const bool forward = (frame / span) % 2 == 0;
        KeyFrame(f, f.single ? (forward ? kRight : kLeft) : (forward ? kDown : kUp));
        planner_bench::NextFrame();
        const V now = app::Of(f.id, v::cursor_position_2);
        if (now != last) ++moved;
        last = now;
    });
    state.counters["caret_moves"] = moved;
}
void BM_LineTypingFrames(benchmark::State& state) {
    TypingFrames(state, g_line);
}
void BM_LineArrowFrames(benchmark::State& state) {
    app::SetOf(g_line.id, v::cursor_position_1, 0);
    app::SetOf(g_line.id, v::cursor_position_2, 0);
    ArrowFrames(state, g_line, 200);
}
void BM_LinesTypingFrames(benchmark::State& state) {
    app::SetOf(g_lines.id, v::cursor_position_1, 200);
    app::SetOf(g_lines.id, v::cursor_position_2, 200);
    TypingFrames(state, g_lines);
    state.counters["rows"] = qf::Length(app::Of(g_lines.id, line));
}
void BM_LinesArrowFrames(benchmark::State& state) {
    app::SetOf(g_lines.id, v::cursor_position_1, 0);
    app::SetOf(g_lines.id, v::cursor_position_2, 0);
    ArrowFrames(state, g_lines, 29);
}

void RunBenchmarks() {
    app::bi::draw_set_font(C(), app::G(v::font_main));
    Scene();
    benchmark::RegisterBenchmark("multiline_5000_typing", BM_Typing)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("multiline_5000_held_arrows", BM_HeldArrows)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("multiline_5000_idle", BM_Idle)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_wrap_and_draw", BM_PlainWrapAndDraw)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_wrap_draw_and_copy", BM_PlainWrapDrawAndCopy)
        ->Unit(benchmark::kMillisecond);
    g_line = MakeFormField(true, 10);
    g_lines = MakeFormField(false, 60);
    benchmark::RegisterBenchmark("line_200_typing_1000_frames", BM_LineTypingFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("line_200_held_arrows_1000_frames", BM_LineArrowFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("multiline_30_rows_typing_1000_frames", BM_LinesTypingFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark("multiline_30_rows_held_arrows_1000_frames", BM_LinesArrowFrames)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    planner_bench::RunRegistered();
}

} // namespace

int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}

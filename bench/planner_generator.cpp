// The Generate and Import pages' panels inside the running planner (its data file). The preview
// of 1,000 items of nine types with three tasks each rebuilt as one keystroke in a type's name
// rebuilds it (codes expanded, every description and task wrapped and measured), beside a plain
// C++ loop that expands the same codes and wraps the same texts greedily by measured words. The
// library browser of 10,000 rows filtered for a changed search text and rendered while hovered,
// beside a plain C++ loop that lowers and searches the same cells and draws the rows in view.
// The planner starts in this process; the benchmarks run in its first step in the sign-in room.
#include "FrameFigures.h"
#include "PlannerBench.h"

#include "Platform/MemoryManager.h"
#include "app/dashboard/Generator.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
namespace gv = app::gen::v;
namespace gb = app::gen::bi;
using planner_bench::C;
using qf::V;

// 1,000 items over nine types do not divide evenly: type 0 gets 112 items and the other eight get
// 111. Texts are wrapped at kWidth - 10, so 390 pixels.
constexpr int kItems = 1000, kTypes = 9, kRows = 10000, kWidth = 400;
// Expand replaces exactly 13 characters, the length of this code, so a change here must change
// that count too. The same code is also written out inside the description, the first task and the
// type names.
const char* const kCode = "<basic,1,n,1>";
const char* const kDescription = "Read the pages of chapter <basic,1,n,1> and answer every question at its end";
const char* const kTasks[] = {"Read section <basic,1,n,1> twice", "Write a summary of the main ideas",
                              "Check the answers with a partner"};

// -4 is the runner's "noone": the ids refer to no instance until the scene functions have run.
V g_preview = -4, g_viewer = -4;
CInstance* g_previewSelf = nullptr;
CInstance* g_viewerSelf = nullptr;

// Packs the tasks into the single string that ds_list_write makes of a list. The list is destroyed
// before returning because the runner does not collect lists by itself; the string outlives it.
V TaskText(const qf::Ctx& c) {
    const V list = app::bi::ds_list_create(c);
    for (const char* t : kTasks) app::bi::ds_list_add(c, list, t);
    const V text = app::bi::ds_list_write(c, list);
    app::bi::ds_list_destroy(c, list);
    return text;
}
// Builds a new array on each call, so every field of the preview has its own and a later write to
// one type's name leaves the other fields alone.
V Filled(const V& value, int n) {
    V array = qf::NewArray();
    for (int i = 0; i < n; ++i) qf::SetIndex(array, i, value);
    return array;
}
// Creates the preview with one array entry per type and one indent entry per item. It needs a room
// that has the layer "la_10", and it must run before the preview benchmarks, which use the id and
// pointer kept here.
void PreviewScene() {
    const qf::Ctx c = C();
    g_preview = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_assignment_generator_preview);
    g_previewSelf = Instance_FindById(g_preview.i32());
    app::SetOf(g_preview, v::w, kWidth);
    app::SetOf(g_preview, gv::tiers, kTypes);
    app::SetOf(g_preview, gv::item_count, kItems);
    app::SetOf(g_preview, gv::name, Filled(V("Quiz <basic,1,n,1>"), kTypes));
    app::SetOf(g_preview, gv::description, Filled(V(kDescription), kTypes));
    app::SetOf(g_preview, gv::tasks, Filled(TaskText(c), kTypes));
    app::SetOf(g_preview, gv::time_weight, Filled(V("30"), kTypes));
    app::SetOf(g_preview, gv::mark_weight, Filled(V("1"), kTypes));
    V indent = qf::NewArray();
    // Spreads the types in turn: items 0 to 8 take types 0 to 8, and item 9 is type 0 again.
    // BM_PlainPreview picks its counters by the same remainder.
    for (int i = 0; i < kItems; ++i) qf::SetIndex(indent, i, i % kTypes);
    app::SetOf(g_preview, gv::indent, indent);
}

void BM_PreviewRebuild(benchmark::State& state) {
    const qf::Ctx c = C();
    int key = 0;
    // Read after the setup and before the loop, so the difference taken at the end covers the
    // iterations only.
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        // One keystroke in type 1's name: the editor writes it and raises the rebuild.
        V names = app::Of(g_preview, gv::name);
        // The letter steps from a to z and then starts again, so two rebuilds in a row never see
        // the same name. The array is not stored back on the instance, so the edit relies on it
        // being the instance's own array.
        qf::SetIndex(names, 0, (std::string("Quiz ") + char('a' + key++ % 26) + " " + kCode).c_str());
        qfl_Object_ob_assignment_generator_preview_Other_10(g_previewSelf, g_previewSelf);
    }
    // At least 1, so that a run with no iterations does not divide by zero.
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_keystroke"] = double(MemoryManager_ThreadRequests() - first) / n;
    // The length of the list after the last rebuild, reported so that a change in the amount of
    // work shows beside the time.
    state.counters["items"] = qf::Length(app::Of(g_preview, gv::list));
    (void)c;
}

// The same keystroke, one a frame for 1,000 frames.
void BM_PreviewKeystrokeFrames(benchmark::State& state) {
    // The 1,000 frames are run inside one benchmark iteration, which is why the registration fixes
    // the iterations at 1.
    FrameFigures(state, 1000, [](int key) {
        V names = app::Of(g_preview, gv::name);
        qf::SetIndex(names, 0, (std::string("Quiz ") + char('a' + key % 26) + " " + kCode).c_str());
        qfl_Object_ob_assignment_generator_preview_Other_10(g_previewSelf, g_previewSelf);
    });
}

// Widths of the printable characters in the main font, measured once.
std::vector<double> CharWidths(const qf::Ctx& c) {
    // Indexed by character code. Control characters and code 127 keep width 0. string_width
    // measures in the current font, so the caller has to set the font first.
    std::vector<double> widths(128, 0);
    for (int ch = 32; ch < 127; ++ch) widths[ch] = app::Num(app::bi::string_width(c, std::string(1, char(ch)).c_str()));
    return widths;
}
// Replaces every code in the text with n: "Quiz <basic,1,n,1>" with n = 3 has its code at 5 and
// becomes "Quiz 3". Each search starts again from the beginning, and the loop ends because the
// digits put in can never form another code.
std::string Expand(std::string text, int n) {
    for (std::size_t at; (at = text.find(kCode)) != std::string::npos;) text.replace(at, 13, std::to_string(n));
    return text;
}
// Counts rows without building them. With characters 10 wide and a limit of 50, "ab cd ef" puts
// "ab cd" (exactly 50) on the first row; the row then stands at 60 with its trailing space, so
// "ef" moves to a second and the result is 2. An empty text still counts as one row.
int GreedyRows(const std::string& text, const std::vector<double>& widths, double limit) {
    int rows = 1;
    double row = 0, word = 0;
    for (char ch : text) {
        // The cast and the mask keep the index within 0 to 127 even where char is signed. The
        // texts used here are plain ASCII, so the mask changes none of them.
        const double w = widths[static_cast<unsigned char>(ch) & 127];
        if (ch == ' ') {
            // A word is placed only when the space after it is reached, and that space is left out
            // of the test. The check for row > 0 keeps a word wider than the limit from leaving an
            // empty row before it.
            if (row + word > limit && row > 0) ++rows, row = 0;
            row += word + w;
            word = 0;
        } else {
            word += w;
        }
    }
    // The last word has no space after it, so it is tested here.
    if (row + word > limit && row > 0) ++rows;
    return rows;
}
void BM_PlainPreview(benchmark::State& state) {
    const qf::Ctx c = C();
    // CharWidths measures in the current font, so this comes first.
    app::bi::draw_set_font(c, app::G(v::font_main));
    const std::vector<double> widths = CharWidths(c);
    std::vector<std::string> names(kItems), flat(kItems);
    std::vector<int> heights(kItems);
    for (auto _ : state) {
        // Each type numbers its own items from 1, afresh on every pass: item 0 gets 1, item 9 gets
        // 2 and item 999, also of type 0, gets 112.
        std::vector<int> counters(kTypes, 1);
        for (int i = 0; i < kItems; ++i) {
            const int n = counters[i % kTypes]++;
            names[i] = Expand("Quiz <basic,1,n,1>", n);
            // Four fixed rows are counted on top of the wrapped description; the tasks add theirs
            // below.
            int rows = 4 + GreedyRows(Expand(kDescription, n), widths, kWidth - 10);
            flat[i].clear();
            for (const char* task : kTasks) {
                const std::string t = Expand(std::string(" - ") + task, n);
                // The task is measured with its leading " - " but stored with the marker in its
                // place. substr(3) drops just those three characters, so the two lengths must stay
                // in step.
                flat[i] += "QwErTy[DASH]" + t.substr(3);
                rows += GreedyRows(t, widths, kWidth - 10);
            }
            heights[i] = rows;
        }
        // Keeps the compiler from dropping the work, since nothing else reads the heights.
        benchmark::DoNotOptimize(heights.data());
    }
}

// Since 7919 shares no factor with 10,000, each course number from 0 to 9999 appears exactly once,
// in scattered order: row 1 is 7919 and row 2 is 5838. BM_PlainLibrary builds its cells from the
// same formulas, so a change here belongs there as well.
std::string LibraryJson() {
    std::string out = "{\"courses\":[";
    for (int i = 0; i < kRows; ++i) {
        out += (i ? "," : "") + std::string("{\"course_name\":\"Course ") + std::to_string(i * 7919 % kRows) +
               " algebra\",\"downloads\":" + std::to_string(i % 500) + ",\"user\":\"user" + std::to_string(i % 97) +
               "@x.org\",\"course_id\":\"c" + std::to_string(i) + ".course\",\"course_description\":\"notes " +
               std::to_string(i) + "\"}";
    }
    return out + "]}";
}
// Places the viewer and gives it its content before raising Other_10. BM_PlainLibrary later reads
// the place, columns, widths and surface from this instance, so the scene has to exist first.
void ViewerScene() {
    const qf::Ctx c = C();
    g_viewer = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_data_viewer);
    g_viewerSelf = Instance_FindById(g_viewer.i32());
    app::SetOf(g_viewer, v::x, 20);
    app::SetOf(g_viewer, v::y, 60);
    app::SetOf(g_viewer, v::w, 600);
    app::SetOf(g_viewer, v::h, 500);
    app::SetOf(g_viewer, gv::raw_content, LibraryJson().c_str());
    qfl_Object_ob_data_viewer_Other_10(g_viewerSelf, g_viewerSelf);
}
// Every course name contains "algebra", so the first three searches keep all 10,000 rows, while
// "1" and "12" keep fewer. Both library loops step through the list with % 6, which must match its
// length.
const char* const kSearches[] = {"a", "al", "alg", "1", "12", ""};

void BM_LibraryKeystroke(benchmark::State& state) {
    const V search = app::Of(g_viewer, gv::search_id);
    int k = 0;
    // Warm-up: the first filter pass lowers the list's cells once, as a list's arrival does.
    app::SetOf(search, gv::text_actual, "warm");
    app::SetOf(search, gv::change, true);
    qfl_Object_ob_data_viewer_Step_0(g_viewerSelf, g_viewerSelf);
    // Counted from after the warm-up, so the one-time lowering of the cells is not charged to the
    // keystrokes.
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) {
        // The text and the change flag are both written before the step event, which is where the
        // filter runs.
        app::SetOf(search, gv::text_actual, kSearches[k++ % 6]);
        app::SetOf(search, gv::change, true);
        qfl_Object_ob_data_viewer_Step_0(g_viewerSelf, g_viewerSelf);
        // Hovered: the rows are rendered again every frame.
        app::SetOf(g_viewer, gv::hover, true);
        qfl_Object_ob_data_viewer_Draw_0(g_viewerSelf, g_viewerSelf);
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_keystroke"] = double(MemoryManager_ThreadRequests() - first) / n;
}

void BM_PlainLibrary(benchmark::State& state) {
    const qf::Ctx c = C();
    // Four cells are searched in each row, but only the first three are drawn as columns. The rows
    // are built before the timed loop.
    std::vector<std::array<std::string, 4>> rows(kRows);
    for (int i = 0; i < kRows; ++i)
        rows[i] = {"Course " + std::to_string(i * 7919 % kRows) + " algebra", std::to_string(i % 500),
                   "user" + std::to_string(i % 97), "notes " + std::to_string(i)};
    const V surface = app::Of(g_viewer, gv::surface);
    const double e = app::Num(app::G(v::event_height_max));
    // The viewer's own place, column names and widths, read once.
    const double vx = app::Num(app::Of(g_viewer, v::x)), vy = app::Num(app::Of(g_viewer, v::y));
    const double vw = app::Num(app::Of(g_viewer, v::w)), vh = app::Num(app::Of(g_viewer, v::h));
    std::vector<double> widths;
    std::vector<std::string> names;
    for (int i = 0; i < 3; ++i) {
        widths.push_back(app::Num(app::At(app::Of(g_viewer, gv::columns_width), i)));
        names.push_back(app::Text(app::At(app::Of(g_viewer, gv::columns), i)));
    }
    const V primary = app::G(v::primary), inverse = app::G(v::primary_inverse), accent = app::G(v::accent);
    const double highlight = app::Num(app::G(gv::alpha_highlight));
    int k = 0;
    std::vector<int> kept;
    for (auto _ : state) {
        std::string needle = kSearches[k++ % 6];
        std::transform(needle.begin(), needle.end(), needle.begin(), ::tolower);
        kept.clear();
        for (int i = 0; i < kRows; ++i)
            for (const std::string& cell : rows[i]) {
                // The cell is copied and lowered again on every pass, so this loop pays for
                // lowering each time, where the viewer does it once in its warm-up.
                std::string low = cell;
                std::transform(low.begin(), low.end(), low.begin(), ::tolower);
                if (low.find(needle) != std::string::npos) {
                    kept.push_back(i);
                    // One matching cell is enough, and stopping keeps a row from being listed
                    // twice. For "12", row 12 fails on "Course 5028 algebra", matches on its
                    // downloads, "12", and goes no further.
                    break;
                }
            }
        // The same drawing as the viewer's frame: its header, the rows in view into its surface,
        // the surface's blit and the outline.
        gb::draw_set_font(c, app::G(v::font_main));
        gb::draw_set_halign(c, 1);
        double x = vx;
        for (int col = 0; col < 3; ++col) {
            gb::draw_set_colour(c, primary);
            gb::draw_rectangle(c, x, vy - e, x + widths[col], vy, false);
            // The accent is laid translucently over the primary fill, three times as strong on the
            // first column. Alpha goes back to 1 straight after, or everything drawn later would
            // be translucent too.
            gb::draw_set_alpha(c, highlight * (col == 0 ? 3 : 1));
            gb::draw_set_colour(c, accent);
            gb::draw_rectangle(c, x, vy - e, x + widths[col], vy, false);
            gb::draw_set_alpha(c, 1);
            gb::draw_set_colour(c, inverse);
            gb::draw_rectangle(c, x, vy - e, x + widths[col], vy, true);
            // The name is centred half a row height left of the middle, leaving room for the
            // sprite at the right: a column 200 wide with e = 30 centres the name at x + 85 and
            // puts the sprite at x + 185.
            gb::draw_text(c, x + widths[col] / 2 - e / 2, vy - e, names[col].c_str());
            gb::draw_sprite_ext(c, 21, -1, x + widths[col] - e / 2, vy - e / 2, e / 128, e / 128, 0, inverse, 1);
            x += widths[col];
        }
        // Back to left alignment, because the cells below are placed by their left edge.
        gb::draw_set_halign(c, 0);
        gb::surface_set_target(c, surface);
        gb::draw_clear(c, primary);
        // Inside the surface, coordinates start at its own corner, so x restarts at 0 instead of
        // vx.
        x = 0;
        for (int col = 0; col < 3; ++col) {
            // Stops at the last row that starts within the height: with e = 30 and a height of 500
            // that is row 16, at 480, so at most 17 rows are drawn however many were kept.
            for (std::size_t j = 0; j < kept.size() && j * e <= vh; ++j) {
                const double y = double(j) * e;
                gb::draw_set_colour(c, primary);
                gb::draw_rectangle(c, x, y, x + widths[col], y + e, false);
                gb::draw_set_colour(c, inverse);
                gb::draw_rectangle(c, x, y, x + widths[col], y + e, true);
                gb::draw_text(c, x + 5, y, rows[kept[j]][col].c_str());
            }
            x += widths[col];
        }
        // The target must be released before the blit, which draws this same surface to the
        // screen.
        gb::surface_reset_target(c);
        gb::draw_surface(c, surface, vx, vy);
        gb::draw_set_colour(c, inverse);
        gb::draw_rectangle(c, vx, vy - e - 1, vx + vw, vy + vh, true);
    }
}

// The imported course preview (300 x 540) with a package of 2,000 items, every row open: a
// description of 14 words and three tasks each. A frame scrolls it 7 pixels and renders it as the
// hovered panel does (Draw 72, then the blit and outline of Draw 73), after a first frame that
// measures every row.
constexpr int kImportItems = 2000, kImportW = 300, kImportH = 540;
V g_import = -4;
CInstance* g_importSelf = nullptr;
double g_importOffset = 0;

// Creates the preview and fills it with items of eleven slots each. The descriptions carry the
// numbers 1 to 2,000, so their texts differ, while the task text is built once and reused.
void ImportScene() {
    const qf::Ctx c = C();
    g_import = app::bi::instance_create_layer(c, 0, 0, "la_10", app::ob_course_preview);
    g_importSelf = Instance_FindById(g_import.i32());
    app::SetOf(g_import, v::x, 480);
    app::SetOf(g_import, v::y, 60);
    app::SetOf(g_import, v::w, kImportW);
    app::SetOf(g_import, v::h, kImportH);
    V list = qf::NewArray(), dropdown = qf::NewArray();
    const V tasks = TaskText(c);
    for (int i = 0; i < kImportItems; ++i) {
        V item = qf::NewArray();
        const V values[] = {V(("Item " + std::to_string(i + 1)).c_str()),
                            V(Expand(kDescription, i + 1).c_str()),
                            V(30),
                            V(-1),
                            V(1),
                            V(""),
                            V(0),
                            V(""),
                            V(-1),
                            V(-1),
                            tasks};
        // The 11 has to match the number of entries in values.
        for (int k = 0; k < 11; ++k) qf::SetIndex(item, k, values[k]);
        qf::SetIndex(list, i, item);
        // Each list item needs its own dropdown entry at the same index; the instance's full
        // dropdown height marks the row as open.
        qf::SetIndex(dropdown, i, app::Of(g_import, gv::dropdown_height));
    }
    app::SetOf(g_import, gv::list, list);
    app::SetOf(g_import, gv::dropdown, dropdown);
}
// The offset and the update flag are set before Draw 72 so that it renders the new position, and
// Draw 73 follows to show it. At 7 pixels a frame the offset passes -200,000 on the 28,572nd frame
// and returns to 0.
void ImportFrame() {
    // Down through the middle of the list and back to its start.
    g_importOffset -= 7;
    if (g_importOffset < -200000) g_importOffset = 0;
    app::SetOf(g_import, gv::draw_y_offset, g_importOffset);
    app::SetOf(g_import, gv::update, true);
    qfl_Object_ob_course_preview_Draw_72(g_importSelf, g_importSelf);
    qfl_Object_ob_course_preview_Draw_73(g_importSelf, g_importSelf);
}
void BM_ImportExpanded(benchmark::State& state) {
    ImportFrame();
    const std::int64_t first = MemoryManager_ThreadRequests();
    for (auto _ : state) ImportFrame();
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["allocs_per_frame"] = double(MemoryManager_ThreadRequests() - first) / n;
}

// The same frame from C++: each row's place from the heights its details take (wrapped once,
// greedily, by measured character widths), and for the rows in the surface the drawing built-ins
// the preview calls (header, marks, title, details, arrow), then the blit and the outline.
void BM_PlainImport(benchmark::State& state) {
    const qf::Ctx c = C();
    gb::draw_set_font(c, app::G(v::font_main));
    const std::vector<double> widths = CharWidths(c);
    const double ih = app::Num(app::Of(g_import, gv::item_height)), e = app::Num(app::G(v::event_height_max));
    const double w = kImportW, h = kImportH;
    std::vector<double> heights(kImportItems);
    std::vector<std::vector<std::string>> details(kImportItems);
    for (int i = 0; i < kImportItems; ++i) {
        const std::string text = Expand(kDescription, i + 1);
        const int rows = GreedyRows(text, widths, w - 10);
        // The description's rows as the greedy wrap cuts them (by words), then the fixed lines.
        std::vector<std::string>& lines = details[i];
        std::string row;
        double used = 0;
        std::size_t at = 0;
        // The bound includes text.size() so that the last word is handled; the step past its end
        // then finishes the loop. For "ab cd" the words start at 0 and 3, and the next start, 6,
        // is beyond the size of 5.
        while (at <= text.size()) {
            std::size_t end = text.find(' ', at);
            if (end == std::string::npos) end = text.size();
            const std::string word = text.substr(at, end - at);
            double ww = 0;
            for (char ch : word) ww += widths[static_cast<unsigned char>(ch) & 127];
            // The same test as in GreedyRows: used already holds the spaces after earlier words,
            // and a word too wide for any row stays on an empty one.
            if (used + ww > w - 10 && !row.empty()) {
                lines.push_back(row);
                row.clear();
                used = 0;
            }
            row += (row.empty() ? "" : " ") + word;
            used += ww + widths[' '];
            at = end + 1;
        }
        if (!row.empty()) lines.push_back(row);
        (void)rows;
        lines.push_back("Estimated time: 30");
        lines.push_back("Mark weight of 1");
        lines.push_back("Tasks:");
        for (const char* task : kTasks) lines.push_back(task);
        // One row height per line and one spare. Three description lines and the six fixed ones
        // make 9, so with e = 30 the details take 300 pixels.
        heights[i] = double(lines.size()) * e + e;
    }
    const V surface = app::Of(g_import, gv::surface);
    const V primary = app::G(v::primary), accent = app::G(v::accent), ink = app::G(v::primary_inverse);
    const V header = gb::merge_colour(c, primary, accent, app::G(v::alpha_highlight));
    double offset = 0;
    for (auto _ : state) {
        offset -= 7;
        if (offset < -200000) offset = 0;
        gb::surface_set_target(c, surface);
        gb::draw_clear(c, primary);
        double opened = 0;
        for (int i = 0; i < kImportItems; ++i) {
            const double ry = std::floor(offset + i * ih) + opened;
            // Added before the test below, because skipped rows still push down those after them.
            // With ih = 40, every height 300 and an offset of -7, rows 0, 1 and 2 lie at -7, 333
            // and 673, and the last is below the 540 pixels of the surface.
            opened += heights[i];
            // Skips only rows wholly below or wholly above the surface; partly visible ones are
            // drawn and cut off at its edge.
            if (ry > h || ry + ih + heights[i] < 0) continue;
            gb::draw_set_colour(c, accent);
            gb::draw_rectangle(c, 0, ry, w, ry + ih, false);
            gb::draw_set_colour(c, 0x808080);
            gb::draw_line(c, w / 2 - 10, ry + ih - 2, w / 2 + 10, ry + ih - 2);
            gb::draw_line(c, w / 2 - 10, ry + ih - 4, w / 2 + 10, ry + ih - 4);
            gb::draw_set_colour(c, ink);
            gb::draw_text(c, 5, std::floor(ry + ih / 2), ("Item " + std::to_string(i + 1)).c_str());
            double ty = ry + ih + 5;
            for (const std::string& line : details[i]) {
                gb::draw_text(c, 5, ty, line.c_str());
                ty += e;
            }
            // The arrow points up, as y grows downwards, and its centre lies half a header height
            // in from the right edge.
            const double t = e / 4, cx = w - ih / 2, cy = ry + ih / 2;
            gb::draw_triangle(c, cx - t, cy + t, cx + t, cy + t, cx, cy - t, false);
            gb::draw_line(c, 0, ry + ih, w, ry + ih);
        }
        gb::surface_reset_target(c);
        // The same place that ImportScene gives the panel; the two must be changed together.
        gb::draw_surface(c, surface, 480, 60);
        gb::draw_set_colour(c, ink);
        gb::draw_rectangle(c, 480, 60, 480 + w, 60 + h, true);
    }
}

// The font and the three scenes come before anything is run, because the benchmarks work on those
// instances and the plain loops read sizes and surfaces from them.
void RunBenchmarks() {
    app::bi::draw_set_font(C(), app::G(v::font_main));
    PreviewScene();
    ViewerScene();
    ImportScene();
    benchmark::RegisterBenchmark("preview_1000_items_keystroke", BM_PreviewRebuild)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_preview_expand_and_wrap", BM_PlainPreview)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("preview_1000_items_keystroke_1000_frames", BM_PreviewKeystrokeFrames)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("library_10000_rows_keystroke_hovered", BM_LibraryKeystroke)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_library_filter_and_draw", BM_PlainLibrary)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("import_2000_expanded_rows_scrolling", BM_ImportExpanded)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("plain_cpp_import_rows_in_view", BM_PlainImport)->Unit(benchmark::kMillisecond);
    planner_bench::RunRegistered();
}

} // namespace

// RunBenchmarks is handed over as a callback because its scenes need the planner's room and
// instances, which do not exist yet here.
int main(int argc, char** argv) {
    return planner_bench::Main(argc, argv, &RunBenchmarks);
}

// The sign-in screen's whole frames inside the running planner (its data file), at 1280 x 720 with
// seven stored accounts: the screen idle in its first form, then with the pointer over a row, the
// sign-in wait's spinner turning and a notice open. A frame is the runner's own, from one start of
// a step to the next (events, the step passes, the draw and the present), timed as this thread's
// CPU time; the runner is let run unpaced. Per frame: the median and the 99th percentile, the
// drawing built-ins called, the render-target switches and the vertex batches sent to the device. Then what must not
// grow: live sprites, textures, surfaces and the resident size (with its anonymous and file-backed
// parts), before and after 10,000 idle frames and over 200 visits of the room that follow 50
// visits of warming up. Last, a press in the e-mail field holding 200 characters, scrolled to its end,
// with the pointer at the end: the caret found from the pointer (the field's press handler, run
// 200 times in one step). Then 30 characters typed into the emptied field, each pushed before a
// frame and counted when that frame drew it. The planner starts in this process; the benchmark drives it from its
// hook.
#include "PlannerBench.h"
#include "ThreadCpu.h"

#include "Host/Sys/FilePages.h"

#include "Files/Code/Function.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"
#include "app/server/Replies.h"
#include "app/ui/TextEntry.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
namespace v = app::v;
using planner_bench::C;
using qf::V;

qf::Builtin<> windowSetSize{"window_set_size"}, gameSetSpeed{"game_set_speed"}, surfaceExists{"surface_exists"};

// ---- The drawing built-ins, counted.
std::map<const BuiltinFunctionEntry*, BuiltinFunction> g_originals;
std::map<const BuiltinFunctionEntry*, bool> g_isTarget;
long g_draws = 0, g_targets = 0;
void Counting(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    g_originals[Function_CurrentEntry](result, self, other, argc, args);
    ++g_draws;
    if (g_isTarget[Function_CurrentEntry]) ++g_targets;
}
void WrapDrawing() {
    for (int i = 0; i < g_FunctionCount; ++i) {
        BuiltinFunctionEntry* e = &g_FunctionTable[i];
        if (!e->name || g_originals.count(e)) continue;
        const std::string name = e->name;
        if (name.rfind("draw_", 0) != 0 && name != "surface_set_target") continue;
        g_originals[e] = e->function;
        g_isTarget[e] = name == "surface_set_target";
        e->function = &Counting;
    }
}

long RssKb() {
    std::ifstream in("/proc/self/statm");
    long pages = 0, resident = 0;
    in >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
// One line of /proc/self/status in KB ("RssAnon:", "RssFile:"), 0 when missing.
long StatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string word;
    long kb = 0;
    while (in >> word)
        if (word == key) return (in >> kb) ? kb : 0;
    return 0;
}
int LiveSurfaces() {
    int n = 0;
    for (int id = 0; id < 4096; ++id) n += surfaceExists(C(), id).truthy();
    return n;
}

struct Row {
    std::string name;
    std::map<std::string, double> counters;
    double ms = 0;
};
std::vector<Row> g_rows;

// One scene's frames: the CPU time of each, with the drawing calls and switches they made.
struct Frames {
    std::vector<double> ms;
    long draws = 0, targets = 0, batches = 0, unchanged = 0;
    std::map<std::string, long> madeBecause;
};
Frames g_frames;
double g_last = 0;
long g_lastDraws = 0, g_lastTargets = 0, g_lastBatches = 0, g_lastUnchanged = 0, g_lastMade = 0;
void Tick() {
    const double now = ThreadCpuMs();
    if (g_last > 0) {
        g_frames.ms.push_back(now - g_last);
        g_frames.draws += g_draws - g_lastDraws;
        g_frames.targets += g_targets - g_lastTargets;
        g_frames.batches += long(g_VertexBuilderStats.batches) - g_lastBatches;
        g_frames.unchanged += long(g_GLRecorderStats.unchangedFrames) - g_lastUnchanged;
        if (long(g_GLRecorderStats.recordedFrames) != g_lastMade)
            ++g_frames.madeBecause[g_GLRecorderStats.lastMadeBecause];
    }
    g_last = now;
    g_lastDraws = g_draws;
    g_lastTargets = g_targets;
    g_lastBatches = long(g_VertexBuilderStats.batches);
    g_lastUnchanged = long(g_GLRecorderStats.unchangedFrames);
    g_lastMade = long(g_GLRecorderStats.recordedFrames);
}
// The run is long (some 17,000 frames): each finished part says so on the error stream.
void Say(const std::string& what) {
    std::fprintf(stderr, "bench_planner_signin: %s done\n", what.c_str());
}
void Keep(const std::string& name) {
    Say(name);
    std::vector<double> ms = g_frames.ms;
    std::sort(ms.begin(), ms.end());
    const double n = double(ms.size());
    Row row{name, {}, ms.empty() ? 0 : ms[ms.size() / 2]};
    row.counters["frames"] = n;
    row.counters["p99_ms"] = ms.empty() ? 0 : ms[std::min(ms.size() - 1, std::size_t(n * 0.99))];
    row.counters["draws_per_frame"] = n > 0 ? double(g_frames.draws) / n : 0;
    row.counters["targets_per_frame"] = n > 0 ? double(g_frames.targets) / n : 0;
    row.counters["batches_per_frame"] = n > 0 ? double(g_frames.batches) / n : 0;
    // Frames the device dropped as drawing what the window already shows, and why the others were
    // made (for each reason, the share of frames).
    row.counters["unchanged_share"] = n > 0 ? double(g_frames.unchanged) / n : 0;
    for (const auto& [why, count] : g_frames.madeBecause) {
        std::string key = "made_" + why;
        std::replace(key.begin(), key.end(), ' ', '_');
        row.counters[key] = n > 0 ? double(count) / n : 0;
    }
    g_rows.push_back(row);
    g_frames = Frames{};
    g_last = 0;
}
// What the resident size is made of: the C heap's bytes handed out and those it holds (in use or
// kept free in its arenas), the runner's memory manager's own live bytes and blocks, and the GL
// state the frame recorder mirrors.
struct Counts {
    double sprites, textures, surfaces, rssKb, anonKb, fileKb;
    double heapInUseKb, heapHeldKb, managerKb, managerBlocks, recorderEntries;
};
Counts Now() {
    const struct mallinfo2 heap = mallinfo2();
    const MemoryManagerCounters manager = MemoryManager_GetCounters();
    return {double(Sprite_CountLive()),
            double(GR_D3D_TextureCount()),
            double(LiveSurfaces()),
            double(RssKb()),
            double(StatusKb("RssAnon:")),
            double(StatusKb("RssFile:")),
            double(heap.uordblks + heap.hblkhd) / 1024,
            double(heap.arena + heap.hblkhd) / 1024,
            double(manager.bytesInUse) / 1024,
            double(manager.liveBlocks),
            double(GLRecorder_StateEntries())};
}
// A reading at the same point of the runner's cycle of giving file pages back (the code and
// constant pages start-up touched leave the resident set after the first 120 frames and after
// every idle run, and come back as they are touched): both readings of a row take them out just
// before, so that the row counts what its frames or visits kept, not where the cycle stood. A
// reading is taken and thrown away first: the first call of a library function binds its symbol,
// and the dynamic loader's search touches the symbol tables of every library again.
Counts Settled() {
    Now();
    Host::ReleaseFilePages();
    return Now();
}
void KeepCounts(const std::string& name, const Counts& before, const Counts& after, double repeats) {
    Say(name);
    Row row{name, {}, 0};
    row.counters["repeats"] = repeats;
    row.counters["sprites_grown"] = after.sprites - before.sprites;
    row.counters["textures_grown"] = after.textures - before.textures;
    row.counters["surfaces_grown"] = after.surfaces - before.surfaces;
    row.counters["rss_grown_kb"] = after.rssKb - before.rssKb;
    row.counters["rss_anon_grown_kb"] = after.anonKb - before.anonKb;
    row.counters["rss_file_grown_kb"] = after.fileKb - before.fileKb;
    row.counters["heap_in_use_grown_kb"] = after.heapInUseKb - before.heapInUseKb;
    row.counters["heap_held_grown_kb"] = after.heapHeldKb - before.heapHeldKb;
    row.counters["manager_grown_kb"] = after.managerKb - before.managerKb;
    row.counters["manager_blocks_grown"] = after.managerBlocks - before.managerBlocks;
    row.counters["recorder_state_entries_grown"] = after.recorderEntries - before.recorderEntries;
    g_rows.push_back(row);
}

void Report(benchmark::State& state, const Row& row) {
    for (auto _ : state) state.SetIterationTime(row.ms / 1000);
    for (const auto& [key, value] : row.counters) state.counters[key] = value;
}
void ReportAndEnd() {
    for (const Row& row : g_rows)
        benchmark::RegisterBenchmark(row.name.c_str(), [row](benchmark::State& state) { Report(state, row); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

void StoreAccounts(int n) {
    V list = qf::NewArray();
    for (int i = 0; i < n; ++i) {
        V entry = qf::NewArray();
        const std::string name = "Student " + std::to_string(i + 1);
        const V slots[] = {V(false), V(name.c_str()), V(true), V("a@x.org"), V("pw1234"), V(true)};
        for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
        qf::SetIndex(list, i, entry);
    }
    app::SetG(v::accounts, list);
}
void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
}
int g_typedInFrame = 0;
bool g_arrived = false;
void PushKeyEvent(bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.keysym.sym = SDLK_a;
    SDL_PushEvent(&e);
}
void PushTextEvent(const std::string& text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.windowID = SDL_GetWindowID(SDL_GL_GetCurrentWindow());
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text.c_str());
    SDL_PushEvent(&e);
}
bool Ready() {
    const qf::Ctx c = C();
    return app::CurrentRoom(c) == V(app::RoomLogin) && qf::BuiltinGet(c, v::room_width) == V(1280) &&
           qf::BuiltinGet(c, v::room_height) == V(720) && qf::Length(app::Of(V(app::ob_login), v::list)) == 7;
}

enum class Phase { Start, Entering, Idle, Busy, Flat, Visits, CaretSetUp, Caret, Typing, Done };
Phase g_phase = Phase::Start;
int g_count = 0;
Counts g_before{};

int Scale(int frames) {
    return planner_bench::Smoke() ? std::max(2, frames / 100) : frames;
}

void Hook(CInstance* controller) {
    planner_bench::g_controller = controller;
    if (!controller) return;
    qf::Ctx c = C();
    switch (g_phase) {
        case Phase::Start:
            if (app::CurrentRoom(c) != V(app::RoomLogin)) return;
            gameSetSpeed(c, 100000, 0);
            windowSetSize(c, 1280, 720);
            StoreAccounts(7);
            app::bi::room_goto(c, app::RoomLogin);
            PushMotion(3, 3);
            g_phase = Phase::Entering;
            return;
        case Phase::Entering:
            if (!Ready() || ++g_count < 30) return;
            WrapDrawing();
            g_count = 0;
            g_phase = Phase::Idle;
            return;
        case Phase::Idle:
            Tick();
            if (++g_count <= Scale(3000)) return;
            Keep("signin_idle_mode0_7_accounts_1280x720");
            {
                // The pointer over the third row, a sign-in waiting (the spinner), a notice open.
                const double h = app::Num(app::Of(V(app::ob_login), v::h_offset));
                const double e = app::Num(app::G(v::event_height_max));
                PushMotion(640, int(360 - h + 2 * (2 * e + 10) + e));
                app::SetAlarmOf(app::ob_persistent, 1, 30000);
                app::Notice(c, "Login", V("Please fill in the email and password fields"));
            }
            g_count = 0;
            g_phase = Phase::Busy;
            return;
        case Phase::Busy:
            // The wait is kept going: its alarm would end it after 30,000 frames.
            app::SetAlarmOf(app::ob_persistent, 1, 30000);
            Tick();
            if (++g_count <= Scale(3000)) return;
            Keep("signin_hover_spinner_notice");
            app::SetAlarmOf(app::ob_persistent, 1, -1);
            for (qf::With w(c, V(app::ob_window_statement)); w.next();) app::bi::instance_destroy(c);
            PushMotion(3, 3);
            g_count = 0;
            g_phase = Phase::Flat;
            return;
        case Phase::Flat:
            if (g_count == 10) g_before = Settled();
            if (++g_count < Scale(10000) + 10) return;
            KeepCounts("signin_counts_over_idle_frames", g_before, Settled(), Scale(10000));
            g_count = 0;
            g_phase = Phase::Visits;
            return;
        case Phase::Visits: {
            // A visit every fifth step: the room change, its start and a few frames. The first
            // visits fill what every later one reuses (the heap's free lists, the driver's pools,
            // the caches of texts and layouts), so the row starts after them; both readings come
            // at the same step of a visit, the third after its room change.
            const int warm = Scale(50), visits = Scale(200);
            if (++g_count % 5 == 0 && g_count <= 5 * (warm + visits)) app::bi::room_goto(c, app::RoomLogin);
            if (g_count == 5 * warm + 3) g_before = Settled();
            if (g_count < 5 * (warm + visits) + 3) return;
            KeepCounts("signin_counts_over_room_visits", g_before, Settled(), visits);
            g_count = 0;
            g_phase = Phase::CaretSetUp;
            return;
        }
        case Phase::CaretSetUp: {
            if (!Ready()) return;
            namespace tv = app::te::v;
            const V field = app::Of(V(app::ob_login), v::username_id);
            std::string text;
            for (int i = 0; i < 200; ++i) text += char('a' + i % 26);
            app::SetOf(field, tv::text_actual, text.c_str());
            app::SetOf(field, tv::active, true);
            app::SetOf(field, tv::update, true);
            PushMotion(int(app::Num(app::Of(field, v::x)) + app::Num(app::Of(field, v::w)) - 2),
                       int(app::Num(app::Of(field, v::y)) + 5));
            g_phase = Phase::Caret;
            return;
        }
        case Phase::Caret: {
            if (++g_count < 5) return;
            namespace tv = app::te::v;
            const V field = app::Of(V(app::ob_login), v::username_id);
            qf::Ctx in = c;
            Row row{"signin_caret_from_mouse_200_chars", {}, 0};
            const int presses = planner_bench::Smoke() ? 5 : 200;
            double total = 0;
            for (qf::With w(in, field); w.next();) {
                app::te::bi::draw_set_font(in, app::Of(field, tv::font));
                const V width = app::te::bi::string_width(in, app::Of(field, tv::text_drawn));
                for (int i = 0; i < presses; ++i) {
                    app::SetOf(field, tv::text_x, app::Of(field, v::w) - width);
                    const double t0 = ThreadCpuMs();
                    app::te::bi::event_perform(in, 6, 53);
                    total += ThreadCpuMs() - t0;
                }
            }
            row.ms = total / presses;
            row.counters["caret"] = app::Num(app::Of(field, tv::cursor_position_1));
            row.counters["length"] = app::Num(app::te::bi::string_length(in, app::Of(field, tv::text_drawn)));
            g_rows.push_back(row);
            app::SetOf(field, tv::text_actual, "");
            app::SetOf(field, tv::text_x, 0);
            app::SetOf(field, tv::cursor_position_1, 0);
            app::SetOf(field, tv::cursor_position_2, 0);
            app::SetOf(field, tv::update, true);
            g_count = 0;
            g_phase = Phase::Typing;
            return;
        }
        case Phase::Typing: {
            // A key with its character pushed before a frame: the hook of that frame (which runs after
            // the key events) finds it in the field's text, and the next one finds it in the text the
            // frame drew, the field's picture rendered (update cleared).
            namespace tv = app::te::v;
            const V field = app::Of(V(app::ob_login), v::username_id);
            const int typed = 30, k = g_count / 3;
            const char expected = char('a' + k % 26);
            auto endsWith = [&](const qf::Var& var) {
                const std::string text = app::Text(app::Of(field, var));
                return !text.empty() && text.back() == expected;
            };
            if (g_count % 3 == 0 && k < typed) {
                PushKeyEvent(true);
                PushTextEvent(std::string(1, expected));
            } else if (g_count % 3 == 1) {
                g_arrived = endsWith(tv::text_actual) && !endsWith(tv::text_drawn);
                PushKeyEvent(false);
            } else if (g_count % 3 == 2) {
                g_typedInFrame += g_arrived && endsWith(tv::text_drawn) && !app::Is(app::Of(field, tv::update));
            }
            if (++g_count < 3 * typed) return;
            Row row{"signin_characters_drawn_in_their_frame", {}, 0};
            row.counters["typed"] = typed;
            row.counters["drawn_in_their_frame"] = g_typedInFrame;
            g_rows.push_back(row);
            g_phase = Phase::Done;
            ReportAndEnd();
            return;
        }
        case Phase::Done:
            return;
    }
}
} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_signin", argc, argv, &Hook);
}

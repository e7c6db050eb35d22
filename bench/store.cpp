// The data store's costs inside the running planner, on a year of data: 8 courses of 180 items,
// 1,200 own events, 3 feeds of 1,000 events, 3 skew curves of 50 points and 40 panel rows. Rows:
// the set of files the game's end saves, the sign-in load (the event store's Create), the export
// and the import of the account, the check of the list of files over 5,000 recorded files, the
// first start of a new version's backup of 2,000 and 10,000 recorded files beside the way it was
// made before, and the import of an archive of 10,000 one-byte entries.
// The planner starts in this process (PlannerBench.h); the benchmarks run in its first step in the
// sign-in room, then the planner ends. QF_BENCH_SMOKE shrinks the year to a few of everything.
#include "PlannerBench.h"

#include "Files/IO/Zip_Archive.h"
#include "Host/Dialog/FileDialog.h"
#include "app/store/Store.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
namespace v = app::v;
using app::At;
using app::G;
using app::SetG;
using app::SetOf;
using qf::V;

CInstance* g_controller = nullptr;
bool g_ran = false;
const char kEmail[] = "ann@x.org";

qf::Ctx C() {
    return qf::Ctx{g_controller, g_controller};
}
bool Smoke() {
    return std::getenv("QF_BENCH_SMOKE") != nullptr;
}
struct Year {
    int courses, items, events, feeds, feedEvents, curvePoints, panelRows, listedFiles;
};
Year Sizes() {
    return Smoke() ? Year{2, 10, 20, 1, 20, 5, 8, 100} : Year{8, 180, 1200, 3, 1000, 50, 40, 5000};
}

V Array(std::initializer_list<V> values) {
    V out = qf::NewArray();
    int i = 0;
    for (const V& value : values) qf::SetIndex(out, i++, value);
    return out;
}
V Make(int object) {
    return app::bi::instance_create_layer(C(), 0, 0, "la_10", object);
}
void UseAccount() {
    planner_bench::UseAccount(kEmail);
}
void WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
std::string Two(int n) {
    return (n < 10 ? "0" : "") + std::to_string(n);
}

// A feed of `count` events, one a day from 1 September 2025, 08:00-09:30 UTC.
std::string Feed(int feed, int count) {
    std::string text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nX-WR-CALNAME:Feed " + std::to_string(feed) + "\r\n";
    for (int i = 0; i < count; ++i) {
        const int day = i % 28 + 1, month = (i / 28) % 12 + 1, year = 2025 + i / 336;
        const std::string date = std::to_string(year) + Two(month) + Two(day);
        text += "BEGIN:VEVENT\r\nUID:f" + std::to_string(feed) + "-" + std::to_string(i) + "\r\nDTSTART:" + date +
                "T080000Z\r\nDTEND:" + date + "T093000Z\r\nSUMMARY:Lecture " + std::to_string(i) +
                "\r\nDESCRIPTION:Room 4\\, building B\r\nEND:VEVENT\r\n";
    }
    return text + "END:VCALENDAR\r\n";
}

V Curve(int points) {
    V curve = qf::NewArray();
    for (int i = 0; i < points; ++i) qf::SetIndex(curve, i, Array({V(i * 2), V(1 + i % 5 * 0.25)}));
    return curve;
}

// The year of data as records and globals, then saved once so that every file exists.
void BuildYear() {
    const Year y = Sizes();
    qf::Ctx c = C();
    UseAccount();
    Make(app::ob_persistent_events);
    std::vector<V> items;
    for (int k = 0; k < y.courses; ++k) {
        V course = Make(app::ob_course);
        SetOf(course, v::unique_id, V(("course" + std::to_string(k)).c_str()));
        SetOf(course, v::course_name, V(("Course " + std::to_string(k) + " & more").c_str()));
        SetOf(course, v::course_description, "Chapters, exercises and projects");
        SetOf(course, v::course_start, 45900);
        SetOf(course, v::course_end, 46200);
        SetOf(course, v::color, 4227327 + k);
        SetOf(course, v::course_weekdays, Array({V(true), V(false), V(false), V(false), V(false), V(true), V(true)}));
        SetOf(course, v::course_start_time, 510);
        SetOf(course, v::course_end_time, 900);
        V content = qf::NewArray();
        for (int i = 0; i < y.items; ++i) {
            V item = qf::NewArray();
            for (int slot = 0; slot < 14; ++slot)
                qf::SetIndex(item, slot,
                             slot == 0   ? V(("Chapter " + std::to_string(i) + " reading").c_str())
                             : slot == 1 ? V("Read and take notes")
                                         : V(45900 + i + slot));
            qf::SetIndex(item, 10, G(v::blank_ds_list_string));
            qf::SetIndex(content, i, item);
        }
        SetOf(course, v::course_content, content);
        items.push_back(course);
    }
    V rows = qf::NewArray();
    V impactful = G(v::impactful_id), neutral = G(v::neutral_id);
    for (int i = 0; i < y.events; ++i)
        qf::SetIndex(
            rows, i,
            Array({V(45900 + i % 300), V(45900 + i % 300), V(600 + i % 8 * 30), V(660 + i % 8 * 30),
                   V(("Event " + std::to_string(i)).c_str()), V("desc"), i % 2 ? impactful : neutral, V(0), V(true)}));
    SetOf(V(app::ob_persistent_events), v::calendar_event, rows);
    V feeds = qf::NewArray();
    for (int f = 0; f < y.feeds; ++f) {
        const std::string id = "feed" + std::to_string(f);
        V feed = Make(app::ob_calendar);
        SetOf(feed, v::unique_id, V(id.c_str()));
        SetOf(feed, v::google, true);
        qf::SetIndex(feeds, f, feed);
        WriteFile(planner_bench::SaveFolder() / kEmail / (id + ".ics"), Feed(f, y.feedEvents));
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, V((std::string(kEmail) + "\\" + id + ".ics").c_str()));
        items.push_back(feed);
    }
    SetG(v::google_id, feeds);
    SetG(v::skew_year, Curve(y.curvePoints));
    SetG(v::skew_course, Curve(y.curvePoints));
    SetG(v::skew_week, Curve(y.curvePoints));
    // The panel: the built-in calendars, the courses and feeds, then calendars of the user's own.
    items.insert(items.begin(), {neutral, impactful});
    while (static_cast<int>(items.size()) < y.panelRows) {
        V own = Make(app::ob_calendar);
        SetOf(own, v::unique_id, V(("own" + std::to_string(items.size())).c_str()));
        items.push_back(own);
    }
    V panel = qf::NewArray();
    for (int r = 0; r < y.panelRows; ++r) qf::SetIndex(panel, r, Array({V("row"), V(0), items[std::size_t(r)], V(0)}));
    Make(app::ob_calendar_course_selector);
    SetOf(V(app::ob_calendar_course_selector), v::list, panel);
    SetOf(V(app::ob_persistent), v::view_room, app::RoomDays);
    qf::CallScript(c, &qfl_Script_sc_save_account);
    for (auto script : {&qfl_Script_sc_save_courses, &qfl_Script_sc_save_calendars, &qfl_Script_sc_save_icals,
                        &qfl_Script_sc_save_ccs, &qfl_Script_sc_save_preferences, &qfl_Script_sc_save_view,
                        &qfl_Script_sc_save_state})
        qf::CallScript(c, script);
}

// The upload queue the savers fill would grow over the iterations.
void EmptyQueue() {
    SetOf(V(app::ob_persistent), v::upload_array, qf::NewArray());
}

void BM_GameEndSaveSet(benchmark::State& state) {
    qf::Ctx c = C();
    for (auto _ : state) {
        for (auto script : {&qfl_Script_sc_save_calendars, &qfl_Script_sc_save_courses, &qfl_Script_sc_save_view,
                            &qfl_Script_sc_save_state})
            qf::CallScript(c, script);
        state.PauseTiming();
        EmptyQueue();
        state.ResumeTiming();
    }
}

// What the sign-in load makes, gone again: the courses, the feeds and the event store.
void ForgetLoaded() {
    qf::Ctx c = C();
    app::bi::instance_destroy(c, app::ob_persistent_events);
    app::bi::instance_destroy(c, app::ob_course);
    V feeds = G(v::google_id);
    if (feeds.kind() == VALUE_ARRAY)
        for (int i = 0; i < qf::Length(feeds); ++i) app::bi::instance_destroy(c, At(feeds, i));
    SetG(v::google_id, 0);
}
void BM_SignInLoad(benchmark::State& state) {
    int events = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ForgetLoaded();
        state.ResumeTiming();
        Make(app::ob_persistent_events);
        state.PauseTiming();
        events = qf::Length(app::Of(V(app::ob_persistent_events), v::calendar_event));
        g_PendingRoom = kRoomNone; // the view it restores is not entered
        EmptyQueue();
        state.ResumeTiming();
    }
    state.counters["courses"] = app::bi::instance_number(C(), app::ob_course).real();
    state.counters["event_rows"] = events;
}

void BM_Export(benchmark::State& state) {
    for (auto _ : state) qf::CallScript(C(), &qfl_Script_sc_zip_account, "bench_export");
    state.counters["bytes"] = double(std::filesystem::file_size(planner_bench::SaveFolder() / "bench_export.zip"));
}

// The open dialog's stand-in answers with the export, or with the archive named.
void UseDialog(const char* archive = "bench_export.zip") {
    const std::filesystem::path script = planner_bench::SaveFolder() / "dialog.sh";
    WriteFile(script, "#!/bin/sh\necho '" + (planner_bench::SaveFolder() / archive).string() + "'\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Host::FileDialog_SetStandIn(script);
}
void BM_Import(benchmark::State& state) {
    // Run alone (a filter of "import"), there is no export to read yet: make it, untimed.
    if (!std::filesystem::exists(planner_bench::SaveFolder() / "bench_export.zip"))
        qf::CallScript(C(), &qfl_Script_sc_zip_account, "bench_export");
    UseDialog();
    for (auto _ : state) {
        state.PauseTiming();
        UseAccount();
        state.ResumeTiming();
        qf::CallScript(C(), &qfl_Script_sc_unzip_account);
        state.PauseTiming();
        g_PendingRoom = kRoomNone;
        const bool refused = app::Exists(C(), app::ob_window_statement);
        if (refused) state.SkipWithError("the import was refused");
        state.ResumeTiming();
        if (refused) break;
    }
}

// An archive of the account's own file and one-byte data files up to the import's bound of entries,
// imported into the account while it holds none of them (they are removed, untimed, after each).
void BM_ImportManyEntries(benchmark::State& state) {
    const std::size_t count = Smoke() ? 100 : kUnzipMostEntries;
    const std::filesystem::path account = planner_bench::SaveFolder() / kEmail;
    UseAccount();
    qf::CallScript(C(), &qfl_Script_sc_save_account);
    std::ifstream own(account / "account.info", std::ios::binary);
    std::vector<ZipEntryData> entries{{"account.info", {std::istreambuf_iterator<char>(own), {}}}};
    for (std::size_t i = 1; i < count; ++i) entries.push_back({"many" + std::to_string(i) + ".ag", {'x'}});
    const std::vector<std::uint8_t> bytes = Zip_BuildMemory(entries);
    std::ofstream(planner_bench::SaveFolder() / "bench_many.zip", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    UseDialog("bench_many.zip");
    for (auto _ : state) {
        qf::CallScript(C(), &qfl_Script_sc_unzip_account);
        state.PauseTiming();
        g_PendingRoom = kRoomNone;
        if (app::Exists(C(), app::ob_window_statement)) {
            state.SkipWithError(app::Text(app::Of(V(app::ob_window_statement), v::text)).c_str());
            break;
        }
        for (std::size_t i = 1; i < count; ++i) std::filesystem::remove(account / ("many" + std::to_string(i) + ".ag"));
        UseAccount();
        state.ResumeTiming();
    }
    state.counters["entries"] = double(count);
}

// 5,000 recorded files in 10 account folders, on disk and in the list, which then match.
void BM_ListOfFilesMistake(benchmark::State& state) {
    const int count = Sizes().listedFiles;
    for (int i = 0; i < count; ++i)
        WriteFile(planner_bench::SaveFolder() / ("user" + std::to_string(i % 10) + "@x.org") /
                      ("file" + std::to_string(i) + ".info"),
                  "{}");
    // Every file of the recorded kinds, walked as the check walks them.
    V list = qf::NewArray();
    int n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(planner_bench::SaveFolder())) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".ag" && ext != ".events" && ext != ".course" && ext != ".img" &&
                                         ext != ".info" && ext != ".ics" && ext != ".txt" && ext != ".png"))
            continue;
        std::string name = std::filesystem::relative(entry.path(), planner_bench::SaveFolder()).string();
        std::replace(name.begin(), name.end(), '/', '\\');
        qf::SetIndex(list, n++, V(name.c_str()));
    }
    SetG(v::list_of_files, list);
    bool mistake = false;
    for (auto _ : state) mistake = app::Is(qf::CallScript(C(), &qfl_Script_sc_list_of_files_mistake));
    state.counters["files"] = n;
    if (mistake) state.SkipWithError("the list and the disk differ");
}

// The backup as it was made before: the same walk, but each folder's names found by a walk of the
// whole list, each kept once by a look through those found so far, and each name asked whether it
// is a folder by a walk of the whole list again (sc_directory_exists), so its cost grew with the
// square of the files recorded. Kept as the rows' baseline.
namespace before {
std::vector<V> RecordedNames(const V& f) {
    std::vector<V> names;
    V list = G(v::list_of_files);
    const std::string prefix = app::Text(f), slash = app::Text(G(v::slash));
    for (int i = 0; i < qf::Length(list); ++i) {
        const std::string entry = app::Text(At(list, i));
        if (entry.compare(0, prefix.size(), prefix) != 0 || entry.size() == prefix.size()) continue;
        const std::string rest = entry.substr(prefix.size());
        const std::string name = rest.substr(0, rest.find(slash));
        if (std::none_of(names.begin(), names.end(), [&](const V& n) { return app::Text(n) == name; }))
            names.emplace_back(name.c_str());
    }
    return names;
}
bool BackUpEverything(const qf::Ctx& s) {
    namespace sb = app::store::bi;
    V archive;
    std::vector<V> queue{V("")};
    for (std::size_t q = 0; q < queue.size(); ++q) {
        const V f = queue[q];
        for (const V& n : RecordedNames(f)) {
            V path = f + n;
            if (app::Is(qf::CallScript(s, &qfl_Script_sc_directory_exists, path))) {
                queue.push_back(path + G(v::slash));
            } else if (app::Is(qf::CallScript(s, &qfl_Script_sc_file_exists, path)) &&
                       app::bi::string_count(s, "backup_of_everything", n) == V(0)) {
                if (archive.undefined()) archive = sb::zip_create(s);
                sb::zip_add_file(s, archive, app::bi::string_replace_all(s, path, G(v::slash), "/"), path);
            }
        }
    }
    if (archive.undefined()) return true;
    int n = 0;
    V name = app::Cat(V("backup_of_everything_"), app::bi::string(s, n), ".zip");
    while (app::Is(qf::CallScript(s, &qfl_Script_sc_file_exists, name)))
        name = app::Cat(V("backup_of_everything_"), app::bi::string(s, ++n), ".zip");
    sb::zip_save(s, archive, name);
    if (!app::Is(qf::CallScript(s, &qfl_Script_sc_file_exists, name))) return false;
    qf::CallScript(s, &qfl_Script_sc_add_to_list_of_files, name);
    return true;
}
} // namespace before

// An account of `files` recorded files (a course file's size each) beside the installation's own
// two, on disk and in the list; the list as it was is given back after the row.
void BM_VersionBackup(benchmark::State& state, bool old) {
    const int files = static_cast<int>(state.range(0));
    const char folder[] = "backup@x.org";
    const std::string text(400, 'x');
    V kept = G(v::list_of_files);
    V list = Array({V("list_of_files.txt"), V("state.info")});
    for (int i = 0; i < files; ++i) {
        const std::string name = "course" + std::to_string(i) + ".course";
        WriteFile(planner_bench::SaveFolder() / folder / name, text);
        qf::SetIndex(list, qf::Length(list), V((std::string(folder) + "\\" + name).c_str()));
    }
    const std::filesystem::path archive = planner_bench::SaveFolder() / "backup_of_everything_0.zip";
    bool made = true;
    for (auto _ : state) {
        state.PauseTiming();
        SetG(v::list_of_files, app::bi::array_union(C(), list, list));
        std::filesystem::remove(archive);
        state.ResumeTiming();
        made = old ? before::BackUpEverything(C()) : app::store::BackUpEverything(C());
        if (!made) break;
    }
    state.counters["entries"] = 0;
    if (made) {
        const std::string bytes = [&] {
            std::ifstream in(archive, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }();
        std::vector<ZipEntryData> entries;
        if (Zip_ReadMemory(bytes.data(), bytes.size(), entries)) state.counters["entries"] = double(entries.size());
    }
    std::filesystem::remove(archive);
    std::filesystem::remove_all(planner_bench::SaveFolder() / folder);
    SetG(v::list_of_files, kept);
    app::store::ForgetListFile();
    qf::CallScript(C(), &qfl_Script_sc_add_to_list_of_files, "list_of_files.txt");
    if (!made) state.SkipWithError("no backup was written");
}

void RunBenchmarks() {
    BuildYear();
    EmptyQueue();
    benchmark::RegisterBenchmark("game_end_save_set", BM_GameEndSaveSet)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("sign_in_load", BM_SignInLoad)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("export_account", BM_Export)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("import_account", BM_Import)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("list_of_files_mistake_5000", BM_ListOfFilesMistake)->Unit(benchmark::kMillisecond);
    // After the check above, whose walk of the disk would take its files; it gives the list back.
    const int fewer = Smoke() ? 50 : 2000, more = Smoke() ? 250 : 10000;
    benchmark::RegisterBenchmark("version_backup", BM_VersionBackup, false)
        ->ArgName("files")
        ->Arg(fewer)
        ->Arg(more)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("version_backup_before", BM_VersionBackup, true)
        ->ArgName("files")
        ->Arg(fewer)
        ->Arg(more)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // Last: its files would be among those the check above walks.
    benchmark::RegisterBenchmark("import_account_10000_entries", BM_ImportManyEntries)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    planner_bench::RunRegisteredAndEnd();
}

void Step(CInstance* controller) {
    g_controller = controller;
    if (g_ran || !controller || app::CurrentRoom(C()) != V(app::RoomLogin)) return;
    g_ran = true;
    RunBenchmarks();
}
} // namespace

int main(int argc, char** argv) {
    return planner_bench::Run("qf_bench_store", argc, argv, &Step);
}

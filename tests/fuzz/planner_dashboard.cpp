// Fuzz target of the dashboard's readers of the files students write: the first byte picks one of
// a shown student's files (a course, the calendar, a feed, the preferences as stored or as plain
// text scrambled first, the side-panel settings) or all five at once (the rest cut at its zero
// bytes); the rest becomes that file, recorded in the list of files, the others listed but gone.
// With the first byte's top bit set, the dashboard first builds its pages from those files, as it
// does once its wait for a download is over (its own wait is restarted at every input, so that it
// never ends by itself after some thousand inputs). Then the known colours, the four pages' data
// scripts and the filter titles run inside a panel, and every page's drawer and hover text draws
// it. The planner must not stop; the data scripts must leave their arrays as arrays, and each
// drawer must answer a number. The planner runs in this process (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"

#include "app/dashboard/Dashboard.h"
#include "app/dashboard/Panels.h"

#include <cstdlib>
#include <filesystem>
#include <string>

using namespace app;
using planner_fuzz::WriteSaveFile;

namespace {
const char kTeacher[] = "fuzz@x.org";
const char kStudent[] = "amy@x.org";
const char* const kFiles[] = {"c1.course", "calendar.events", "g_club.ics", "preferences.info", "ccs.info"};
enum Pick : unsigned { kCourse, kCalendar, kFeed, kPreferences, kPlainPreferences, kPanelSettings, kAll, kPicks };

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}
V Make(const qf::Ctx& c, int object) {
    return bi::instance_create_layer(c, 0, 0, "la_10", object);
}

// The teacher's side panel with one shown student, and the controller, made once.
void Scene(const qf::Ctx& c) {
    if (!Exists(c, ob_dashboard)) Make(c, ob_dashboard);
    if (!Exists(c, ob_calendar_course_selector)) Make(c, ob_calendar_course_selector);
    static V record;
    if (!dash::Live(c, record)) {
        record = Make(c, ob_student);
        SetOf(record, v::name, "Amy");
        SetOf(record, v::username, kStudent);
        SetOf(record, v::color, 0x0000FF);
        SetOf(record, v::show, true);
    }
    V row = qf::NewArray();
    const V slots[] = {V("Amy"), V("Nothing"), record, V(true)};
    for (int k = 0; k < 4; ++k) qf::SetIndex(row, k, slots[k]);
    V rows = qf::NewArray();
    qf::SetIndex(rows, 0, row);
    SetOf(V(ob_calendar_course_selector), v::list, rows);
    SetOf(V(ob_dashboard), v::date_showing, G(v::today));
    SetOf(V(ob_dashboard), pnv::build_wait, 0);
}

// The student's folder holds only the files of this input; all five stay listed.
void WriteFiles(const qf::Ctx& c, unsigned pick, const std::string& rest) {
    std::error_code ec;
    std::filesystem::remove_all(planner_fuzz::SaveFolder() / kStudent, ec);
    std::string texts[5];
    if (pick == kAll) {
        std::size_t from = 0;
        for (int k = 0; k < 5 && from <= rest.size(); ++k) {
            const std::size_t cut = std::min(rest.find('\0', from), rest.size());
            texts[k] = rest.substr(from, cut - from);
            from = cut + 1;
        }
    }
    // The file a single pick writes: the scrambled preferences are the preferences file too.
    const int only[] = {0, 1, 2, 3, 3, 4};
    for (int k = 0; k < 5; ++k) {
        const V path = Cat(V(kStudent), G(v::slash), kFiles[k]);
        qf::CallScript(c, &qfl_Script_sc_add_to_list_of_files, path);
        if (pick != kAll && only[pick] != k) continue;
        std::string text = pick == kAll ? texts[k] : rest;
        if (pick == kPlainPreferences)
            text = Text(qf::CallScript(c, &qfl_Script_sc_safe_for_server,
                                       qf::CallScript(c, &qfl_Script_sc_encipher, V(text.c_str()))));
        WriteSaveFile(std::string(kStudent) + "/" + kFiles[k], text);
    }
}

void MustBeArray(const V& panel, const qf::Var& field, const char* what) {
    if (Of(panel, field).kind() != VALUE_ARRAY) Fail(what);
}

// A page's data script inside a new panel of that kind, then its drawer and hover text into a
// surface; the panel goes (with the lists and widgets it holds) before the next page.
void Page(const qf::Ctx& c, const char* kind, CompiledScript data, CompiledScript drawer, CompiledScript end) {
    V panel = Make(c, ob_surface_scrollable);
    SetOf(panel, v::version, kind);
    SetOf(panel, v::x, 10);
    SetOf(panel, v::y, 10);
    SetOf(panel, v::w, 600);
    SetOf(panel, v::h, 400);
    qf::Ctx here = c;
    for (qf::With w(here, panel); w.next();) qf::CallScript(here, data);
    if (std::string(kind) == "assignments") {
        MustBeArray(panel, v::assignments_array, "assignments left no array");
        for (qf::With w(here, V(ob_dashboard)); w.next();)
            qf::CallScript(here, &qfl_Script_sc_dashboard_assignments_button_titles);
    }
    if (std::string(kind) == "today") MustBeArray(panel, v::today_array, "today left no array");
    V surface = bi::surface_create(c, 600, 400);
    bi::surface_set_target(c, surface);
    for (qf::With w(here, panel); w.next();) {
        const V y = qf::CallScript(here, drawer, panel, 0);
        if (y.kind() != VALUE_REAL && y.kind() != VALUE_INT32 && y.kind() != VALUE_INT64)
            Fail("a drawer answered no number");
        if (end) qf::CallScript(here, end);
    }
    bi::surface_reset_target(c);
    bi::surface_free(c, surface);
    dash::Destroy(c, panel);
}

void Handle(const qf::Ctx& c, const std::string& input) {
    planner_fuzz::UseAccount(kTeacher, false);
    const unsigned char first = static_cast<unsigned char>(input[0]);
    const unsigned pick = (first & 0x7F) % kPicks;
    Scene(c);
    WriteFiles(c, pick, input.substr(1));
    qf::Ctx here = c;
    if (first & 0x80)
        for (qf::With w(here, V(ob_dashboard)); w.next();) bi::event_user(here, 0);
    for (qf::With w(here, V(ob_dashboard)); w.next();) qf::CallScript(here, &qfl_Script_sc_dashboard_known_colors);
    Page(c, "today", &qfl_Script_sc_dashboard_today_data, &qfl_Script_sc_draw_dashboard_today, nullptr);
    Page(c, "progress", &qfl_Script_sc_dashboard_progress_data, &qfl_Script_sc_draw_dashboard_progress,
         &qfl_Script_sc_draw_dashboard_progress_end);
    Page(c, "grades", &qfl_Script_sc_dashboard_grades_data, &qfl_Script_sc_draw_dashboard_grades,
         &qfl_Script_sc_draw_dashboard_grades_end);
    Page(c, "assignments", &qfl_Script_sc_dashboard_assignments_data, &qfl_Script_sc_draw_dashboard_assignments,
         nullptr);
}

void Start() {
    planner_fuzz::Start("planner_dashboard", &Handle, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, &Start);
}

// Fuzz target of the data store's loaders: the first byte picks a kind of file (a course, the own
// or the teacher's calendar, the feed list, the side panel, the preferences as they are or as the
// scrambled text the rest becomes, the view, the window state, a generator, a dashboard copy), the
// rest becomes that file of a signed-in account and its loader runs; or the rest is an archive the
// account import is given (as bytes, or as "name:content" lines packed into a zip here). A course
// record without an id is a finding, as is anything written outside the save area's account and
// "temp", or a "temp" left holding files. The planner runs in this process (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"

#include "Files/IO/Zip_Archive.h"
#include "Host/Dialog/FileDialog.h"
#include "app/store/Store.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace app;
namespace sv = app::store::v;
using planner_fuzz::WriteSaveFile;

namespace {
const char kEmail[] = "fuzz@x.org";
enum Pick : unsigned {
    kCourse,
    kCalendar,
    kTeacherCalendar,
    kFeeds,
    kPanel,
    kPreferences,
    kScrambledPreferences,
    kView,
    kState,
    kGenerator,
    kDashboardCopy,
    kArchive,
    kArchiveLines,
    kPicks
};
std::string g_archive; // where the dialog stand-in's answer points
std::string g_dialogFolder;

V Make(const qf::Ctx& c, int object) {
    return bi::instance_create_layer(c, 0, 0, "la_10", object);
}
V Array(std::initializer_list<V> values) {
    V out = qf::NewArray();
    int i = 0;
    for (const V& value : values) qf::SetIndex(out, i++, value);
    return out;
}
void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// The records the loaders fill, fresh for every input: no course, an empty event store, no feeds.
// The account is a student's for the import, whose archives' account files are easier made so.
void Reset(const qf::Ctx& c, bool student) {
    planner_fuzz::UseAccount(kEmail, student);
    bi::instance_destroy(c, ob_course);
    V feeds = G(v::google_id);
    if (feeds.kind() == VALUE_ARRAY)
        for (int i = 0; i < qf::Length(feeds); ++i) bi::instance_destroy(c, At(feeds, i));
    SetG(v::google_id, 0);
    if (!Exists(c, ob_persistent_events)) {
        Make(c, ob_persistent_events);
        // Its Create goes to the stored view's room; the inputs stay where they are (a pending
        // room change would hold back the events of what the loaders create).
        g_PendingRoom = kRoomNone;
    }
    SetOf(V(ob_persistent_events), v::calendar_event, qf::NewArray());
    SetOf(V(ob_persistent), v::loaded_assignment_generator, "");
}

void LoadCourse(const qf::Ctx& c) {
    V ids = bi::ds_list_create(c);
    bi::ds_list_add(c, ids, "alg1");
    qf::CallScript(c, &qfl_Script_sc_load_courses, ids);
    bi::ds_list_destroy(c, ids);
}
// A course read from a damaged file would be saved and uploaded as "<folder>\.course".
void NoCourseWithoutId(const qf::Ctx& c) {
    qf::Ctx here = c;
    for (qf::With w(here, V(ob_course)); w.next();)
        if (Text(M(here, v::unique_id)).empty()) Fail("a course record without an id");
}

// The side panel's rows: the two built-in calendars and a course.
void PanelRows(const qf::Ctx& c) {
    if (!Exists(c, ob_calendar_course_selector)) Make(c, ob_calendar_course_selector);
    V course = Make(c, ob_course);
    SetOf(course, v::unique_id, "alg1");
    V rows = qf::NewArray();
    int i = 0;
    for (const V& item : {G(v::neutral_id), G(v::impactful_id), course})
        qf::SetIndex(rows, i++, Array({V("row"), V(0), item, V(0)}));
    SetOf(V(ob_calendar_course_selector), v::list, rows);
}

void Import(const qf::Ctx& c, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(g_archive, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A recorded account file, so that the backup has something to hold.
    qf::CallScript(c, &qfl_Script_sc_save_account);
    std::error_code ec;
    const std::filesystem::path root = planner_fuzz::SaveFolder();
    // What earlier inputs left at the top (the state file's backups of everything, say) is not the
    // import's doing.
    std::set<std::string> before;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec))
        before.insert(entry.path().filename().string());
    qf::CallScript(c, &qfl_Script_sc_unzip_account);
    if (std::filesystem::exists(root / "temp", ec) && !std::filesystem::is_empty(root / "temp", ec))
        Fail("the import left files in temp");
    // Only the account's folder, "temp" and the backup may have been written to.
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (!before.count(name) && name != kEmail && name != "temp" &&
            name != std::string("backup_") + kEmail + ".zip" && name != "list_of_files.txt" && name != "state.info" &&
            name != "state.info.unreadable" && name != "copies")
            Fail(("the import wrote " + name).c_str());
    }
    // Only plain data files reach the account (and the copies kept aside of unreadable ones).
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / kEmail, ec)) {
        const std::string name = entry.path().filename().string();
        const std::string ext = entry.path().extension().string();
        if (entry.is_directory() ||
            (ext != ".info" && ext != ".events" && ext != ".course" && ext != ".ag" && ext != ".img" && ext != ".ics" &&
             ext != ".unreadable") ||
            name == "delete.info" || name == "noaccess.txt")
            Fail(("the import brought " + name + " into the account").c_str());
    }
    std::filesystem::remove(g_archive, ec);
}
// "name:content" lines as the entries of an archive.
std::vector<std::uint8_t> Pack(const std::string& text) {
    std::vector<ZipEntryData> entries;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(from, end - from);
        const std::size_t colon = line.find(':');
        const std::string content = colon == std::string::npos ? "" : line.substr(colon + 1);
        entries.push_back({line.substr(0, colon), std::vector<std::uint8_t>(content.begin(), content.end())});
        from = end + 1;
    }
    return Zip_BuildMemory(entries);
}

void Handle(const qf::Ctx& c, const std::string& input) {
    const unsigned pick = static_cast<unsigned char>(input[0]) % kPicks;
    const std::string rest = input.substr(1);
    const std::string folder = std::string(kEmail) + "/";
    Reset(c, pick >= kArchive);
    switch (pick) {
        case kCourse:
            WriteSaveFile(folder + "alg1.course", rest);
            LoadCourse(c);
            NoCourseWithoutId(c);
            qf::CallScript(c, &qfl_Script_sc_load_calendars);
            break;
        case kCalendar:
        case kTeacherCalendar:
            WriteSaveFile(folder + (pick == kCalendar ? "calendar.events" : "teacher_calendar.events"), rest);
            qf::CallScript(c, &qfl_Script_sc_load_calendars);
            break;
        case kFeeds:
            WriteSaveFile(folder + "icals.info", rest);
            qf::CallScript(c, &qfl_Script_sc_load_icals);
            break;
        case kPanel:
            WriteSaveFile(folder + "ccs.info", rest);
            PanelRows(c);
            qf::CallScript(c, &qfl_Script_sc_load_ccs);
            break;
        case kPreferences:
        case kScrambledPreferences: {
            std::string text = rest;
            if (pick == kScrambledPreferences)
                text = Text(qf::CallScript(c, &qfl_Script_sc_safe_for_server,
                                           qf::CallScript(c, &qfl_Script_sc_encipher, V(rest.c_str()))));
            WriteSaveFile(folder + "preferences.info", text);
            qf::CallScript(c, &qfl_Script_sc_load_preferences);
            break;
        }
        case kView:
            WriteSaveFile(folder + "view.info", rest);
            qf::CallScript(c, &qfl_Script_sc_load_view);
            break;
        case kState:
            WriteSaveFile("state.info", rest);
            qf::CallScript(c, &qfl_Script_sc_load_state);
            break;
        case kGenerator: {
            WriteSaveFile(folder + "alg1.ag", rest);
            V course = Make(c, ob_course);
            SetOf(course, v::unique_id, "alg1");
            SetOf(V(ob_persistent), v::course_id, course);
            if (!Exists(c, ob_assignment_generator)) Make(c, ob_assignment_generator);
            if (!Exists(c, ob_assignment_generator_preview)) Make(c, ob_assignment_generator_preview);
            qf::CallScript(c, &qfl_Script_sc_load_assignment_generator);
            break;
        }
        case kDashboardCopy:
            WriteSaveFile("copies/alg1.course", rest);
            qf::CallScript(c, &qfl_Script_sc_load_course_for_dashboard, "copies\\alg1.course");
            NoCourseWithoutId(c);
            // The same bytes as a student's course file that a grade is pushed into.
            WriteSaveFile("amy@x.org/alg1.course", rest);
            qf::CallScript(c, &qfl_Script_sc_push_grade_to_student, "amy@x.org\\alg1.course", 0, 77, "amy@x.org");
            break;
        case kArchive:
            Import(c, std::vector<std::uint8_t>(rest.begin(), rest.end()));
            break;
        default:
            Import(c, Pack(rest));
            break;
    }
}

void Start() {
    // The open dialog's stand-in answers with the archive's path.
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("qf_fuzz_store_dialog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(base);
    g_dialogFolder = base.string();
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(g_dialogFolder, ec);
    });
    g_archive = (base / "in.zip").string();
    const std::string script = (base / "dialog.sh").string();
    std::ofstream(script) << "#!/bin/sh\necho '" << g_archive << "'\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    Host::FileDialog_SetStandIn(script);
    planner_fuzz::Start("planner_store", &Handle, true);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, &Start);
}

// What the window's click does: the close box, Cancel and OK of every kind. Every action that
// finishes a window goes back to the calendar view, and the window with its buttons and widgets
// ends with its room. Dismissing the settings window puts back what it applied while open.
#include "app/windows/Windows.h"

#include "app/server/Replies.h"

using namespace app;
using namespace app::win;

namespace {
// The settings that the window applied while open, as they were when it opened; then the theme
// made again from them.
void RestoreSettings(const qf::Ctx& c) {
    const qf::Member ranges(c.self, wv::grade_ranges);
    if (ranges.exists()) SetG(wv::grade_ranges, ranges.get());
    SetG(wv::dark_mode, M(c, wv::dark_mode));
    SetG(wv::accent, M(c, wv::accent_open));
    SetG(wv::accent_saturation, M(c, wv::accent_saturation_open));
    SetG(wv::accent_value, M(c, wv::accent_value_open));
    SetG(wv::school_start_time_default, M(c, wv::school_start_open));
    SetG(wv::school_end_time_default, M(c, wv::school_end_open));
    WIN_CALL(c, sc_dark_mode);
    SetOf(V(ob_persistent), wv::window_color, ThemeWindowColour(c));
}

// A course that was being created goes, with its files, when its window is dismissed.
void DropNewCourse(const qf::Ctx& c) {
    if (Is(ControllerField(wv::new_course))) WIN_CALL(c, sc_delete_course);
}

// The generator file of the course open in the window, written again from what is known: the
// generator being edited on the "Generate" page, else the one in memory, else the file's own first
// line (an empty file when there is none), and queued for upload.
void SaveGenerator(const qf::Ctx& c) {
    const V course = ControllerField(wv::course_id);
    if (!LiveId(c, course)) return;
    const V id = FieldOf(course, wv::unique_id);
    V picker = -4;
    {
        qf::Ctx in = c;
        for (qf::With w(in, V(ob_view_picker)); w.next();) picker = qf::BuiltinGet(in, v::id);
    }
    if (LiveId(c, picker) && FieldOf(picker, wv::selection) == V(1)) {
        WIN_CALL(c, sc_save_assignment_generator, true);
        return;
    }
    const V slash = G(wv::slash);
    const V path = Cat(AccountSlot(3), slash, id, ".ag");
    const V loaded = ControllerField(wv::loaded_assignment_generator);
    V text = "";
    if (Text(loaded).empty()) {
        if (Is(bi::file_exists(c, path))) {
            const V file = bi::file_text_open_read(c, path);
            if (Num(file) >= 0) {
                text = bi::file_text_read_string(c, file);
                bi::file_text_close(c, file);
            }
        }
    } else {
        text = loaded;
    }
    const V file = WIN_CALL(c, sc_file_text_open_write, path);
    if (Num(file) >= 0) {
        bi::file_text_write_string(c, file, text);
        bi::file_text_close(c, file);
    }
    WIN_CALL(c, sc_upload, Cat(AccountIdentity(), slash, id, ".ag"));
}

// The name the course is about to be saved with: the course editor's, or the one an editor made for
// the save takes (the kept copy's, or the course's own).
V NameToSave(const qf::Ctx& c) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_course_editor)); w.next();) return M(in, wv::course_name);
    if (Is(ControllerField(v::load_course_from_temporary))) return ControllerField(wv::course_name);
    const V course = ControllerField(wv::course_id);
    return LiveId(c, course) ? FieldOf(course, wv::course_name) : V("");
}

// The course window's OK: the generator saved, then the course through the course editor (made
// for the purpose when the room has none). A course without a name would be a row without a
// label in the side panel: it is not saved, the user is told why, and the window stays open.
void ConfirmCourse(const qf::Ctx& c) {
    const V name = NameToSave(c);
    if (name.kind() != VALUE_STRING || Text(name).find_first_not_of(" \t\n") == std::string::npos) {
        const V word = G(wv::terminology_course);
        Notice(c, nullptr,
               Cat(V("This "), wb::string_lower(c, word),
                   V(" has no name, so it was not saved: type its name on the "
                     "Edit page, then OK (Cancel leaves it).")));
        return;
    }
    SaveGenerator(c);
    if (!Exists(c, ob_course_editor)) wb::instance_create_layer(c, 0, 0, "la_10", ob_course_editor);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_course_editor)); w.next();) wb::event_user(in, 0);
    LeaveWindow(c);
}
} // namespace

namespace app::win {

V AccountSlot(int i) {
    const V accounts = G(wv::accounts);
    const V account = accounts.kind() == VALUE_ARRAY && qf::Length(accounts) > 0 ? At(accounts, 0) : V();
    return account.kind() == VALUE_ARRAY && qf::Length(account) > i ? At(account, i) : V("");
}

V AccountIdentity() {
    return Cat(AccountSlot(3), "(", AccountSlot(4), ")");
}

void LeaveWindow(const qf::Ctx& c) {
    M(c, wv::closing) = true;
    wb::room_goto(c, ControllerField(wv::view_room));
}

void CloseWindow(const qf::Ctx& c) {
    switch (KindOf(c)) {
        case kCourse:
            DropNewCourse(c);
            break;
        case kSettings:
            RestoreSettings(c);
            break;
        default:
            break;
    }
    LeaveWindow(c);
}

// The print window's buttons are hidden and act on nothing; the bare window's return to the view.
void CancelWindow(const qf::Ctx& c) {
    switch (KindOf(c)) {
        case kSettings:
            RestoreSettings(c);
            break;
        case kCourse:
            DropNewCourse(c);
            break;
        case kPrint:
            return;
        default:
            break;
    }
    LeaveWindow(c);
}

void ConfirmWindow(const qf::Ctx& c) {
    switch (KindOf(c)) {
        case kAddStudent:
            ConfirmAddStudent(c);
            break;
        case kAddCalendar:
            ConfirmAddCalendar(c);
            break;
        case kCourse:
            ConfirmCourse(c);
            break;
        case kSettings:
            SaveSettings(c);
            break;
        case kBare:
            LeaveWindow(c);
            break;
        default:
            break;
    }
}

} // namespace app::win

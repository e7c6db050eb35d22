// The question dialog's answer: which kind of question it is (by its type, or in the course window
// by the page shown), the kind's action when the confirm button was pressed, and the dialog gone
// whatever the answer. A question that fits no kind is closed without action, so that no dialog can
// hold the program.
#include "app/windows/Windows.h"

#include "app/server/Protocol.h"
#include "app/server/Replies.h"
#include "app/ui/TextMeasure.h"

using namespace app;
using namespace app::win;

namespace {
V First(const qf::Ctx& c, int object) {
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) return qf::BuiltinGet(in, v::id);
    return V(-4);
}

// The whole of a text file, lines joined as they were read; "" when it cannot be read.
V ReadAll(const qf::Ctx& c, const V& path) {
    V text = "";
    if (!Is(bi::file_exists(c, path))) return text;
    const V file = bi::file_text_open_read(c, path);
    if (!(Num(file) >= 0)) return text;
    while (!Is(bi::file_text_eof(c, file))) text = text + bi::file_text_readln(c, file);
    bi::file_text_close(c, file);
    return text;
}

// The course open in the editor, stored first, goes to the public course library with its
// generator. A course file that cannot be read is not sent: an empty course would replace the
// library's copy for everyone who imports it.
void Publish(const qf::Ctx& c) {
    {
        qf::Ctx in = c;
        for (qf::With w(in, V(ob_course_editor)); w.next();) wb::event_user(in, 0);
    }
    const V course = ControllerField(wv::course_id);
    const V id = FieldOf(course, wv::unique_id);
    const V folder = Cat(AccountSlot(3), G(wv::slash));
    const V content = LiveId(c, course) ? ReadAll(c, Cat(folder, id, ".course")) : V("");
    if (Text(content).empty()) {
        Notice(c, "Publish", "The course could not be read, so nothing was published.");
        return;
    }
    V account = AccountSlot(3);
    if (Is(G(wv::loaded_student_from_teacher))) account = G(wv::loaded_teacher_username);
    V generator = "";
    const V loaded = ControllerField(wv::loaded_assignment_generator);
    if (Text(loaded).empty()) {
        const V path = Cat(folder, id, ".ag");
        if (Is(bi::file_exists(c, path))) {
            const V file = bi::file_text_open_read(c, path);
            if (Num(file) >= 0) {
                generator = bi::file_text_read_string(c, file);
                bi::file_text_close(c, file);
            }
        }
    } else {
        generator = loaded;
    }
    const V editor = First(c, ob_course_editor);
    Post(c, kPathLibrary,
         Body_upload_course_files(c, id, FieldOf(editor, wv::course_name), FieldOf(editor, wv::course_description),
                                  account, AccountIdentity(), content, generator));
}

// The selected course leaves every library list (the rows below move up one), the previews are
// emptied, and the server is asked to remove it.
void RemovePublished(const qf::Ctx& c) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_data_viewer)); w.next();) {
        const V grid = M(in, wv::ds_grid_library), selected = M(in, wv::selection_id_text);
        if (!(grid == V(-1)) && Is(bi::ds_exists(in, grid, 5))) {
            const V rows = wb::ds_grid_height(in, grid), columns = wb::ds_grid_width(in, grid);
            const double row = Num(rows) > 0 ? Num(wb::ds_grid_value_y(in, grid, 3, 0, 3, rows - V(1), selected)) : -1;
            if (row >= 0) {
                if (row + 1 < Num(rows))
                    wb::ds_grid_set_grid_region(in, grid, grid, 0, row + 1, columns - V(1), rows - V(1), 0, row);
                wb::ds_grid_resize(in, grid, columns, rows - V(1));
                SetField(M(in, wv::search_id), wv::change, true);
            }
        }
        qf::Ctx pv = in;
        for (qf::With p(pv, V(ob_course_preview)); p.next();) {
            M(pv, wv::library_download) = "";
            M(pv, wv::list) = 0;
            M(pv, wv::dropdown) = 0;
            M(pv, wv::update) = true;
        }
        const V picker = First(in, ob_view_picker);
        SetField(FieldOf(picker, wv::delete_button_id), wv::disabled, true);
        Post(in, kPathLibrary, Body_delete_course(in, selected, AccountIdentity()));
        const V course = ControllerField(wv::course_id);
        if (selected == Cat(FieldOf(course, wv::unique_id), ".course"))
            SetOf(V(ob_persistent), wv::is_in_library, false);
    }
}

// The student the question was asked about, found again by its record: the side panel may have
// been rebuilt meanwhile, and a row number would name another student by then.
void RemoveStudent(const qf::Ctx& c) {
    const qf::Member kept(c.self, wv::selected_student);
    const V student = kept.exists() ? kept.get() : V(-4);
    if (!LiveId(c, student)) return;
    bool removed = false;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_calendar_course_selector)); w.next();) {
        V list = M(in, wv::list);
        for (int i = 0; list.kind() == VALUE_ARRAY && i < qf::Length(list); ++i) {
            const V row = At(list, i);
            if (row.kind() != VALUE_ARRAY || qf::Length(row) < 3 || !(At(row, 2) == student)) continue;
            if (!removed) {
                Post(
                    in, kPathStudents,
                    Body_remove_student(in, AccountIdentity(),
                                        Cat(FieldOf(student, wv::username), "(", FieldOf(student, wv::password), ")")));
                wb::instance_destroy(in, student);
                removed = true;
            }
            wb::array_delete(in, list, i, 1);
            M(in, wv::list) = list;
            break;
        }
    }
    if (!removed) return;
    WIN_CALL(c, sc_save_ccs);
    wb::room_restart(c);
}

// The account in use is closed and its folder removed from this computer (the accounts' steps).
void ForgetAccount(const qf::Ctx& c) {
    APP_CALL_IN(c, sc_forget_account);
}

// The page of the course window's tab strip; undefined without one.
V CoursePage(const qf::Ctx& c) {
    return FieldOf(First(c, ob_view_picker), wv::selection);
}
} // namespace

void app::win::AnswerQuestion(const qf::Ctx& c) {
    const std::string type = Text(M(c, wv::type));
    const bool yes = Is(FieldOf(M(c, wv::button_0), wv::pressed));
    if (type == "forget_account") {
        if (yes) ForgetAccount(c);
    } else if (type == "import_course") {
        if (yes) WIN_CALL(c, sc_button_import_course);
    } else if (type == "generate_assignments") {
        if (yes) WIN_CALL(c, sc_button_generate_assignmnets);
    } else if (CurrentRoom(c) == V(RoomCourse) && CoursePage(c) == V(0)) {
        const V publish = FieldOf(First(c, ob_view_picker), wv::publish_button_id);
        double amount = 0;
        if (Is(FieldOf(publish, wv::pressed))) {
            SetField(publish, wv::pressed, false);
            if (yes) Publish(c);
        } else if (type == "shift_course") {
            if (yes && ShiftAmount(c, amount)) ShiftCourseDates(c, amount);
        } else if (type == "delete_course") {
            if (yes) WIN_CALL(c, sc_delete_course);
        }
    } else if (CurrentRoom(c) == V(RoomCourse) && CoursePage(c) == V(2)) {
        if (yes) RemovePublished(c);
    } else if (type == "update") {
        const V address = G(wv::update_server_file);
        if (yes && SafeAddress(Text(address))) wb::url_open_ext(c, address, "_blank");
    } else if (type == "delete student") {
        if (yes) RemoveStudent(c);
    }
    wb::instance_destroy(c);
}

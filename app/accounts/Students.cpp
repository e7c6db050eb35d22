// A teacher's students: their account entries built from the folders on this computer, a course
// and a grade pushed into a student's files (and queued under the student's identity), and the
// way back from a student's data to the teacher's own account.
#include "app/accounts/Accounts.h"
#include "app/store/Store.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <vector>

using namespace app;

namespace app {
namespace accounts {
namespace extra {
qf::Builtin<> ds_map_add_map{"ds_map_add_map"}, ds_map_size{"ds_map_size"}, string_replace{"string_replace"};
} // namespace extra
} // namespace accounts
} // namespace app

namespace {
namespace students {
namespace ab = app::accounts::extra;

// A student's user name comes from the server and becomes a folder and the first part of upload
// paths: only a real address (with its optional "#" part) is taken.
bool SafeUsername(const qf::Ctx& s, const V& username) {
    return username.kind() == VALUE_STRING && Is(APP_CALL(sc_valid_email_with_hashtag, username));
}
bool IsInstance(const qf::Ctx& c, const V& id) {
    if (id.undefined()) return false;
    const double n = Num(id);
    if (n == n && n < 100000) return false;
    return Is(bi::instance_exists(c, id));
}
V Field(const V& target, const qf::Var& field) {
    return Of(target, field);
}
} // namespace students
} // namespace

QF_SCRIPT(sc_load_student_accounts_from_file) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1. The folders, as the account list finds them.
    V folders = qf::NewArray();
    for (V name = APP_CALL(sc_file_find_first, "", 16); !Text(name).empty(); name = APP_CALL(sc_file_find_next))
        if (Is(APP_CALL(sc_directory_exists, name))) bi::array_push(s, folders, name);
    // 2. Only the students from here on.
    V accounts = qf::NewArray();
    SetG(v::accounts, accounts);
    // 3. One entry per folder that is a student's of the panel.
    const bool panel = Exists(s, ob_calendar_course_selector);
    for (int f = 0; f < qf::Length(folders) && panel; ++f) {
        const V folder = At(folders, f);
        for (int r = 0; r < qf::Length(Of(V(ob_calendar_course_selector), v::list)); ++r) {
            const V row = At(Of(V(ob_calendar_course_selector), v::list), r);
            const V student = At(row, 2);
            if (!students::IsInstance(s, student) || students::Field(student, v::username) != folder) continue;
            if (!students::SafeUsername(s, folder)) break;
            V entry = qf::NewArray();
            const V slots[] = {V(false), At(row, 0), V(true), folder, students::Field(student, v::password), V(false)};
            for (int k = 0; k < 6; ++k) qf::SetIndex(entry, k, slots[k]);
            qf::SetIndex(accounts, qf::Length(accounts), entry);
            break;
        }
    }
    SetG(v::accounts, accounts);
    return s.ret();
}

QF_SCRIPT(sc_push_course_to_student) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V file = s.arg(0), student = s.arg(1);
    if (!students::IsInstance(s, student)) return s.ret();
    const V username = students::Field(student, v::username), password = students::Field(student, v::password);
    if (!students::SafeUsername(s, username)) return s.ret();
    // The course open in the course pages: its unsaved copy while the editor keeps one, else the
    // record itself (a copy left by another course or an import is not this course's).
    const V controller(ob_persistent);
    V source = controller;
    if (!Is(Of(controller, v::load_course_from_temporary))) {
        source = Of(controller, v::course_id);
        if (!students::IsInstance(s, source)) return s.ret();
    }
    // 1. The root: a new course of the student's, not yet in the student's public feed.
    V map = bi::ds_map_create(s);
    V stamp = bi::ds_list_create(s);
    bi::ds_list_add(s, stamp, APP_CALL(sc_time_now_utc));
    bi::ds_map_add_list(s, map, "sync_time", stamp);
    V share = bi::ds_list_create(s);
    bi::ds_list_add(s, share, false);
    bi::ds_map_add_list(s, map, "share", share);
    V content = bi::ds_map_create(s);
    students::ab::ds_map_add_map(s, map, "content", content);
    // 2. The items, with no task done and no completion date.
    const V items = Of(source, v::course_content);
    V progress = bi::ds_list_create(s);
    for (int i = 0; i < qf::Length(items); ++i) {
        const V item = At(items, i);
        V list = bi::ds_list_create(s);
        bi::ds_list_clear(s, progress);
        bi::ds_list_read(s, progress, At(item, 5));
        for (int k = 0; k < Num(bi::ds_list_size(s, progress)); ++k) bi::ds_list_replace(s, progress, k, false);
        for (int k = 0; k < 5; ++k) bi::ds_list_add(s, list, At(item, k));
        bi::ds_list_add(s, list, bi::ds_list_write(s, progress));
        bi::ds_list_add(s, list, -1);
        for (int k = 7; k < 14; ++k) bi::ds_list_add(s, list, At(item, k));
        bi::ds_map_add_list(s, content, students::ab::ds_map_size(s, content), list);
    }
    bi::ds_list_destroy(s, progress);
    // 3. The settings.
    V settings = bi::ds_map_create(s);
    students::ab::ds_map_add_map(s, map, "settings", settings);
    V main = bi::ds_list_create(s);
    for (const qf::Var* field : {&v::course_name, &v::course_description, &v::course_start, &v::course_end,
                                 &v::course_assignments_per_day, &v::schedule_type, &v::days_to_get_back_on_track,
                                 &v::course_weekdays, &v::course_start_time, &v::course_end_time})
        bi::ds_list_add(s, main, Of(source, *field));
    bi::ds_map_add_list(s, settings, "main", main);
    // 4. The student's copy, replaced whole.
    const V slash = G(v::slash);
    V out = APP_CALL(sc_file_text_open_write, Cat(username, slash, file));
    bi::file_text_write_string(s, out, bi::json_encode(s, map));
    bi::file_text_close(s, out);
    bi::ds_map_destroy(s, map);
    // 5-6. The generator beside it when the teacher has one; both queued as the student's.
    const V generator = students::ab::string_replace(s, file, ".course", ".ag");
    const V accounts = G(v::accounts);
    const V teacher = qf::Length(accounts) > 0 ? At(At(accounts, 0), 3) : V("");
    const V teachers = Cat(teacher, slash, generator);
    const V identity = Cat(username, "(", password, ")/");
    if (Is(APP_CALL(sc_file_exists, teachers))) {
        APP_CALL(sc_file_copy, teachers, Cat(username, slash, generator));
        APP_CALL(sc_upload, Cat(identity, generator));
    }
    APP_CALL(sc_upload, Cat(identity, file));
    return s.ret();
}

QF_SCRIPT(sc_push_grade_to_student) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V path = s.arg(0), index = s.arg(1), grade = s.arg(2), username = s.arg(3);
    if (path.kind() != VALUE_STRING) return s.ret();
    const V slash = G(v::slash);
    const V cut = bi::string_pos(s, slash, path);
    const V folder = cut > V(0) ? bi::string_copy(s, path, 1, cut - V(1)) : V("");
    if (!students::SafeUsername(s, folder)) return s.ret();
    // 1-3. The student's file read into a record of its own, by the store's reader (which leaves
    // no record for a missing, undecodable or empty file); items of older layouts come filled.
    std::vector<int> before;
    for (qf::With w(s, V(ob_course)); w.next();) before.push_back(SelfId(s).i32());
    store::LoadPushedCourse(s, path);
    V record = -4;
    for (qf::With w(s, V(ob_course)); w.next();)
        if (std::find(before.begin(), before.end(), SelfId(s).i32()) == before.end()) record = SelfId(s);
    if (!students::IsInstance(s, record)) return s.ret();
    // 4. The grade, only into an item that exists: anything else would overwrite the student's
    // file (and its server copy) with a course that lost its items.
    V items = Of(record, v::course_content);
    const double i = Num(index);
    if (i == i && i >= 0 && i < qf::Length(items) && i == static_cast<int>(i)) {
        V item = At(items, static_cast<int>(i));
        qf::SetIndex(item, 9, grade);
        qf::SetIndex(items, static_cast<int>(i), item);
        SetOf(record, v::course_content, items);
        // 5. Written back in place by the store's writer, for this record and this file.
        const V controller(ob_persistent);
        const V keptFile = Of(controller, v::course_file), keptCourse = Of(controller, v::course_id);
        SetOf(controller, v::course_file, path);
        SetOf(controller, v::course_id, record);
        APP_CALL(sc_save_course_for_dashboard);
        SetOf(controller, v::course_file, keptFile);
        SetOf(controller, v::course_id, keptCourse);
        // 6. Queued under the student's identity.
        V password = "";
        for (qf::With w(s, V(ob_student)); w.next();)
            if (M(s, v::username) == username) {
                password = M(s, v::password);
                break;
            }
        V name = bi::string_delete(s, path, 1, bi::string_last_pos(s, slash, path));
        APP_CALL(sc_upload, Cat(folder, "(", password, ")", slash, name));
    }
    // 7. The temporary record goes.
    bi::instance_destroy(s, record);
    return s.ret();
}

QF_SCRIPT(sc_return_to_teacher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // 1-4. The student's data saved and sent; the dashboard requested.
    SetOf(V(ob_persistent), v::list_of_tasks_to_get_back_on_track_first_time, true);
    APP_CALL(sc_close_account_now);
    bi::instance_destroy(s, ob_day_course_event);
    bi::room_goto(s, RoomDashboard);
    // 5-7. The accounts of this computer again, the teacher's first.
    SetG(v::accounts, qf::NewArray());
    APP_CALL(sc_load_accounts_from_file);
    V accounts = G(v::accounts);
    int found = -1;
    for (int c = 0; c < qf::Length(accounts) && found < 0; ++c)
        if (G(v::loaded_teacher_username) == At(At(accounts, c), 3)) found = c;
    if (found > 0) {
        const V first = At(accounts, 0), teacher = At(accounts, found);
        qf::SetIndex(accounts, 0, teacher);
        qf::SetIndex(accounts, found, first);
        SetG(v::accounts, accounts);
    }
    // 8-9. Teacher mode; the account opens one step later, in the dashboard.
    SetG(v::loaded_student_from_teacher, false);
    SetG(v::loaded_teacher_username, "");
    SetAlarmOf(ob_persistent, 11, 1);
    return s.ret();
}

// The dashboard's shared readers: the side panel's students, their files and documents, the
// members of decoded documents, and the students' own course colours.
#include "app/dashboard/Dashboard.h"

#include "app/rt/qf_numbers.h"
#include "app/store/Store.h"

namespace app::dash {

// A field of any kind but array is answered with a new empty array, so callers can take the length
// and loop without a check of their own.
V PanelRows(const qf::Ctx& c) {
    V rows = store::Field(c, V(ob_calendar_course_selector), v::list);
    return rows.kind() == VALUE_ARRAY ? rows : qf::NewArray();
}

// A row counts only with at least three slots and a live instance in slot 2. Every other case, a
// negative index included, comes back undefined, which FieldOf in turn passes on as undefined.
V RecordAt(const qf::Ctx& c, const V& rows, int i) {
    if (i < 0 || i >= qf::Length(rows)) return V();
    V row = At(rows, i);
    if (row.kind() != VALUE_ARRAY || qf::Length(row) < 3) return V();
    V record = At(row, 2);
    return Live(c, record) ? record : V();
}

// The kind is tested first so that strings, arrays and undefined never reach instance_exists.
bool Live(const qf::Ctx& c, const V& instance) {
    switch (instance.kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
        case VALUE_OBJECT:
            return Is(bi::instance_exists(c, instance));
        default:
            return false;
    }
}

void Destroy(const qf::Ctx& c, const V& instance) {
    if (instance.kind() != VALUE_REAL && instance.kind() != VALUE_REF && instance.kind() != VALUE_INT32 &&
        instance.kind() != VALUE_INT64 && instance.kind() != VALUE_OBJECT)
        return;
    // The placeholder for a row without a widget is itself a number, so it passes the kind test
    // above and has to be stopped here.
    if (instance == V(kNoWidget)) return;
    // Activation comes first because a with loop visits active instances only; a deactivated
    // widget would otherwise be skipped and stay.
    bi::instance_activate_object(c, instance);
    qf::Ctx here = c;
    for (qf::With w(here, instance); w.next();) bi::instance_destroy(here);
}

V FieldOf(const qf::Ctx& c, const V& instance, const qf::Var& var) {
    if (!Live(c, instance)) return V();
    return store::Field(c, instance, var);
}

// `index` is the place in the side panel, not in the result: with rows 0 to 2 and row 1 hidden,
// the two students carry 0 and 2.
std::vector<Student> ShownStudents(qf::Script& s) {
    std::vector<Student> out;
    V rows = PanelRows(s);
    for (int i = 0; i < APP_CALL(sc_array_length, rows).i32(); ++i) {
        V record = RecordAt(s, rows, i);
        if (!Is(FieldOf(s, record, v::show))) continue;
        V folder = FieldOf(s, record, v::username);
        if (folder.kind() != VALUE_STRING || Text(folder).empty()) continue;
        if (!Is(APP_CALL(sc_directory_exists, folder))) continue;
        out.push_back({i, record, folder});
    }
    return out;
}

std::vector<V> FilesIn(qf::Script& s, const V& folder, std::initializer_list<const char*> endings) {
    std::vector<V> out;
    V prefix = Cat(folder, G(v::slash));
    // The next-name call takes no handle, so it carries on the one search in progress. All names
    // are collected before returning, which lets a caller open files without disturbing that
    // search.
    for (V name = APP_CALL(sc_file_find_first, prefix, 0); !Text(name).empty(); name = APP_CALL(sc_file_find_next)) {
        for (const char* ending : endings)
            if (Is(bi::string_ends_with(s, name, ending))) {
                out.push_back(Cat(prefix, name));
                // A name that matches two endings is listed once.
                break;
            }
    }
    return out;
}

V ReadDocument(qf::Script& s, const V& path, bool enciphered) {
    // A listed file may be gone or unreadable: its handle is -1 and nothing is read from it.
    V file = bi::file_text_open_read(s, path);
    if (file.undefined() || file == V(-1)) return V(-1);
    V text = bi::file_text_read_string(s, file);
    bi::file_text_close(s, file);
    if (enciphered) {
        V plain = APP_CALL(sc_safe_for_server_reverse, text);
        text = APP_CALL(sc_decipher, plain);
    }
    // A map returned from here belongs to the caller, since nothing in this function destroys it.
    V document = bi::json_decode(s, text);
    return IsMap(s, document) ? document : V(-1);
}

// A data-structure id is a typed reference or, from older files, a plain number.
bool IsMap(const qf::Ctx& c, const V& document) {
    // A typed reference is not turned into a number; 0 merely lets it through the range test and
    // ds_exists decides. The n == n test drops NaN. Maps and lists are numbered separately, so the
    // type passed to ds_exists matters.
    const double n = document.kind() == VALUE_REF ? 0 : Num(document);
    return n == n && n >= 0 && bi::ds_exists(c, document, 1).truthy();
}

bool IsListId(const qf::Ctx& c, const V& list) {
    const double n = list.kind() == VALUE_REF ? 0 : Num(list);
    return n == n && n >= 0 && bi::ds_exists(c, list, 2).truthy();
}

V ListIn(const qf::Ctx& c, const V& map, const V& key) {
    return store::ListOf(c, map, key);
}
V MapIn(const qf::Ctx& c, const V& map, const V& key) {
    return store::MapOf(c, map, key);
}
V EntryOf(const qf::Ctx& c, const V& list, int i) {
    return i < 0 ? V() : store::Entry(c, list, i);
}
int SizeOf(const qf::Ctx& c, const V& list) {
    return IsListId(c, list) ? bi::ds_list_size(c, list).i32() : 0;
}

V CourseItem(const qf::Script& s, const V& content, int n) {
    return ListIn(s, content, bi::string(s, n));
}

double Number(const qf::Ctx& c, const V& item, int slot, double otherwise) {
    const double n = Num(EntryOf(c, item, slot));
    return n == n ? n : otherwise;
}

// The list is made even when the slot is missing or empty, so the caller destroys it in every
// case.
V FlagList(const qf::Script& s, const V& item, int slot) {
    V list = bi::ds_list_create(s);
    V text = EntryOf(s, item, slot);
    if (text.kind() == VALUE_STRING && !Text(text).empty()) bi::ds_list_read(s, list, text);
    return list;
}

// Both arrays end up equally long, whatever the number of flags. Three tasks with the single flag
// true give true, false, false, because an entry past the end is undefined and does not equal
// true.
void TaskNamesAndFlags(qf::Script& s, const V& item, V& names, V& done) {
    names = qf::NewArray();
    done = qf::NewArray();
    V tasks = FlagList(s, item, 10), progress = FlagList(s, item, 5);
    if (SizeOf(s, tasks) == 0) {
        qf::SetIndex(names, 0, "Completed");
        qf::SetIndex(done, 0, V(EntryOf(s, progress, 0) == V(true)));
    } else {
        for (int t = 0; t < SizeOf(s, tasks); ++t) {
            qf::SetIndex(names, t, APP_CALL(sc_safe_for_server_reverse, EntryOf(s, tasks, t)));
            qf::SetIndex(done, t, V(EntryOf(s, progress, t) == V(true)));
        }
    }
    bi::ds_list_destroy(s, tasks);
    bi::ds_list_destroy(s, progress);
}

bool AllTrue(const qf::Ctx& c, const V& list) {
    for (int t = 0; t < SizeOf(c, list); ++t)
        if (!(bi::ds_list_find_value(c, list, t) == V(true))) return false;
    return true;
}

V CourseName(const qf::Script& s, const V& main) {
    V name = store::Unescape(s, EntryOf(s, main, 0));
    return name.kind() == VALUE_STRING ? name : V("");
}

V KnownColour(const qf::Ctx& c, const V& key, const V& fallback) {
    return KnownColourOf(c, {key}, fallback);
}

// The order of the known colours decides, not that of `keys`: with b stored before a, asking for
// {a, b} gives b's colour.
V KnownColourOf(const qf::Ctx& c, std::initializer_list<V> keys, const V& fallback) {
    V known = store::Field(c, V(ob_dashboard), v::known_colors);
    for (int i = 0; i < qf::Length(known); ++i) {
        V entry = At(known, i);
        if (qf::Length(entry) < 2) continue;
        V key = At(entry, 0);
        for (const V& wanted : keys)
            if (key == wanted) return At(entry, 1);
    }
    return fallback;
}

// The records keep the ids of the destroyed lists, and a later list may get the same number, so
// these slots must not be read as lists afterwards.
void DestroyLists(const qf::Ctx& c, const V& records, int slot) {
    for (int i = 0; i < qf::Length(records); ++i) {
        V record = At(records, i);
        if (qf::Length(record) <= slot) continue;
        V list = At(record, slot);
        if (IsListId(c, list)) bi::ds_list_destroy(c, list);
    }
}

void Push(const qf::Ctx& c, const qf::Var& field, const V& value) {
    V array = M(c, field);
    if (array.kind() != VALUE_ARRAY) {
        array = qf::NewArray();
        M(c, field) = array;
    }
    // Writing at the current length appends: an array of two gets its value in slot 2.
    qf::SetIndex(array, qf::Length(array), value);
    M(c, field) = array;
}

V Array(std::initializer_list<V> items) {
    // Made at its length once, each element taken over, not grown a store at a time.
    return qf::NewArrayOf(items);
}

} // namespace app::dash

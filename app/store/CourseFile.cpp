// The courses files: one "<unique_id>.course" per course of the account, and the dashboard's copy of
// one course at a path of the caller's choosing. Both hold one line of JSON: "sync_time", "share",
// "content" (one array per course item, keyed by its index) and "settings" with the ten-entry "main".
#include "app/rt/qf_json.h"
#include "app/store/Store.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace app;
namespace sb = app::store::bi;
namespace sv = app::store::v;
using store::Entry;
using store::IsNumber;
using store::Size;
using store::Unescape;

namespace {
const std::initializer_list<const char*> kCourseKeys = {"sync_time", "share", "content", "settings"};

// Slot k of an item, 0 past its end (an item shorter than its layout is written whole).
V Slot(const V& item, int k) {
    return k < qf::Length(item) ? At(item, k) : V(0);
}

// The slots of an item its file holds: the 11-, 12- and 14-entry layouts.
int SlotsOfLength(int length) {
    return length >= 14 ? 14 : length >= 12 ? 12 : 11;
}
int SavedSlots(const V& item) {
    return SlotsOfLength(qf::Length(item));
}

// The root map of the course in context; `full` writes all fourteen slots of every item.
V CourseMap(const qf::Script& s, bool full) {
    V map = store::StampedMap(s);
    V share = bi::ds_list_create(s);
    bi::ds_list_add(s, share, M(s, v::share));
    bi::ds_map_add_list(s, map, "share", share);
    V content = bi::ds_map_create(s);
    sb::ds_map_add_map(s, map, "content", content);
    V items = M(s, v::course_content);
    for (int i = 0; i < qf::Length(items); ++i) {
        V item = At(items, i), list = bi::ds_list_create(s);
        const int count = full ? 14 : SavedSlots(item);
        for (int k = 0; k < count; ++k) bi::ds_list_add(s, list, Slot(item, k));
        bi::ds_map_add_list(s, content, sb::ds_map_size(s, content), list);
    }
    V settings = bi::ds_map_create(s);
    sb::ds_map_add_map(s, map, "settings", settings);
    V main = bi::ds_list_create(s), weekdays = bi::ds_list_create(s);
    V days = M(s, v::course_weekdays);
    for (int i = 0; i < qf::Length(days); ++i) bi::ds_list_add(s, weekdays, At(days, i));
    for (const qf::Var* field : {&v::course_name, &v::course_description, &v::course_start, &v::course_end,
                                 &v::course_assignments_per_day, &v::schedule_type, &v::days_to_get_back_on_track})
        bi::ds_list_add(s, main, M(s, *field));
    bi::ds_list_add(s, main, bi::ds_list_write(s, weekdays));
    bi::ds_list_add(s, main, M(s, v::course_start_time));
    bi::ds_list_add(s, main, M(s, v::course_end_time));
    bi::ds_list_destroy(s, weekdays);
    bi::ds_map_add_list(s, settings, "main", main);
    return map;
}

// The items' bytes and texts as a course file this run wrote holds them (ItemValues, CourseText):
// item i's bytes lie in `bytes` from `ends[i]` to `ends[i + 1]` (their count's before), `texts[i]`
// is its entry as the file holds it (empty when the file's text was not built here).
struct ItemTexts {
    std::string bytes;
    std::vector<std::size_t> ends;
    std::vector<std::string> texts;
};
// Whether item i holds in `now` what it holds in `was` (both as ItemValues gives them).
bool SameItem(const ItemTexts& now, const ItemTexts* was, std::size_t i) {
    if (!was || i + 1 >= was->ends.size() || i >= was->texts.size() || was->texts[i].empty()) return false;
    const std::size_t from = now.ends[i], length = now.ends[i + 1] - from;
    return was->ends[i + 1] - was->ends[i] == length &&
           now.bytes.compare(from, length, was->bytes, was->ends[i], length) == 0;
}
// The order json_encode writes the keys 0 to n-1 of a map made in that order (the last count asked
// kept: a course's items keep their count from save to save).
const std::vector<int>& IndexOrder(int n) {
    static int count = -1;
    static std::vector<int> order;
    if (n != count) {
        std::vector<V> keys;
        keys.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) keys.emplace_back(i);
        order = qf::MapOrder(keys), count = n;
    }
    return order;
}

// The text of the course in context byte for byte as json_encode writes CourseMap(s, false), with
// `stamp` as its sync time, straight from the values; false when a value is one json_encode writes
// otherwise (qf::AppendJson). Each item's entry is taken from `was` when the item holds what it held
// there (`now` holds the items' values, and gets their entries; `was` is left without them).
bool CourseText(const qf::Script& s, const V& stamp, ItemTexts& now, ItemTexts* was, std::string& out) {
    // The root's four entries, each written whole, then joined in the map's order.
    std::string parts[4];
    parts[0] = "\"sync_time\":[";
    if (!qf::AppendJson(parts[0], stamp)) return false;
    parts[0] += ']';
    parts[1] = "\"share\":[";
    if (!qf::AppendJson(parts[1], M(s, v::share))) return false;
    parts[1] += ']';
    std::string& content = parts[2];
    content = "\"content\":{";
    V items = M(s, v::course_content);
    const int n = qf::Length(items);
    now.texts.resize(static_cast<std::size_t>(n));
    std::size_t size = content.size() + static_cast<std::size_t>(n) + 1;
    for (int i = 0; i < n; ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        std::string& entry = now.texts[at];
        if (SameItem(now, was, at)) {
            entry.swap(was->texts[at]);
        } else {
            const V item = At(items, i);
            entry = '"';
            entry += std::to_string(i);
            entry += "\":[";
            if (!qf::AppendJsonEntries(entry, item, SavedSlots(item))) return false;
            entry += ']';
        }
        size += entry.size();
    }
    content.reserve(size);
    bool first = true;
    for (const int i : IndexOrder(n)) {
        if (!first) content += ',';
        first = false;
        content += now.texts[static_cast<std::size_t>(i)];
    }
    content += '}';
    std::string& settings = parts[3];
    settings = "\"settings\":{\"main\":[";
    for (const qf::Var* field : {&v::course_name, &v::course_description, &v::course_start, &v::course_end,
                                 &v::course_assignments_per_day, &v::schedule_type, &v::days_to_get_back_on_track}) {
        if (!qf::AppendJson(settings, M(s, *field))) return false;
        settings += ',';
    }
    V weekdays = bi::ds_list_create(s), days = M(s, v::course_weekdays);
    for (int i = 0; i < qf::Length(days); ++i) bi::ds_list_add(s, weekdays, At(days, i));
    const V weekdayText = bi::ds_list_write(s, weekdays);
    bi::ds_list_destroy(s, weekdays);
    if (!qf::AppendJson(settings, weekdayText)) return false;
    settings += ',';
    if (!qf::AppendJson(settings, M(s, v::course_start_time))) return false;
    settings += ',';
    if (!qf::AppendJson(settings, M(s, v::course_end_time))) return false;
    settings += "]}";
    static const std::vector<int> order = qf::MapOrder({V("sync_time"), V("share"), V("content"), V("settings")});
    out = "{";
    out.reserve(parts[0].size() + parts[1].size() + parts[2].size() + parts[3].size() + 5);
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k) out += ',';
        out += parts[order[k]];
    }
    out += '}';
    return true;
}

// What the course in context writes to its file, but for the stamp and its items: equal bytes
// and equal items, equal files.
void CourseFields(const qf::Script& s, qf::ValueBytes& f) {
    f.Clear();
    f.Add(M(s, v::share));
    for (const qf::Var* field : {&v::course_name, &v::course_description, &v::course_start, &v::course_end,
                                 &v::course_assignments_per_day, &v::schedule_type, &v::days_to_get_back_on_track,
                                 &v::course_weekdays, &v::course_start_time, &v::course_end_time})
        f.Add(M(s, *field));
}
// The items of the course in context as its file holds them: equal bytes, equal items (where each
// item's end, into `out`).
void ItemValues(const V& items, qf::ValueBytes& f, ItemTexts& out) {
    f.Clear();
    const int n = qf::Length(items);
    f.Add(V(n));
    out.ends.clear();
    out.ends.push_back(f.Bytes().size());
    for (int i = 0; i < n; ++i) {
        const V item = At(items, i);
        f.AddEntries(item, SavedSlots(item));
        out.ends.push_back(f.Bytes().size());
    }
}
// Whether the items hold what ItemValues gave for them when `was` was written, looked at in place:
// most courses do not change between two saves, and none of their bytes need be made.
bool ItemsHeld(const V& items, const ItemTexts& was) {
    std::size_t at = 0;
    const int n = qf::Length(items);
    return qf::ValueBytes::Holds(was.bytes, at, V(n)) &&
           qf::ValueBytes::HoldsRows(was.bytes, at, items, &SlotsOfLength) && at == was.bytes.size();
}

// A course file this run wrote: the values it holds (CourseFields, ItemValues) and its items' texts;
// and, where the last save found the course's items holding them, the arrays they lay in (Note).
struct SavedCourse {
    std::string fields;
    ItemTexts items;
    const ArrayPayload* content = nullptr; // null: compare the items' values at the next save
    std::vector<const ArrayPayload*> rows; // the items' own arrays, sorted
    std::uint64_t save = 0;                // the save that found them so
};

// Whether an item's saved entries are plain values (no array or struct inside, whose writes no one
// counts).
bool PlainEntries(const RValue& item) {
    const auto plain = [](const RValue& v) {
        const auto kind = v.Kind();
        return kind != VALUE_ARRAY && kind != VALUE_OBJECT && kind != VALUE_PTR && kind != VALUE_REF &&
               kind != VALUE_ACCESSOR && kind != VALUE_ITERATOR;
    };
    if (item.Kind() != VALUE_ARRAY) return plain(item);
    const ArrayPayload* p = item.pArray;
    const int count = std::min(ArrayPayload::Length(p), SlotsOfLength(ArrayPayload::Length(p)));
    for (int k = 0; k < count; ++k)
        if (!plain(p->items[k])) return false;
    return true;
}
// Notes, after save `serial` found `was` holding what the items hold, the arrays they lie in: each
// watched (its element writes counted and named) and marked (qf::Mark). A course whose items hold
// anything else than plain values in arrays of their own is compared by value at each save.
void Note(SavedCourse& was, const V& items, std::uint64_t serial) {
    was.content = nullptr, was.rows.clear(), was.save = serial;
    const RValue& raw = items.raw();
    if (raw.Kind() != VALUE_ARRAY || !raw.pArray) return;
    const ArrayPayload* p = raw.pArray;
    for (int i = 0; i < p->length; ++i) {
        const RValue& item = p->items[i];
        if (!PlainEntries(item)) return was.rows.clear();
        if (item.Kind() != VALUE_ARRAY || !item.pArray) continue;
        qf::Watch(item), qf::Mark(item);
        was.rows.push_back(item.pArray);
    }
    std::sort(was.rows.begin(), was.rows.end());
    qf::Watch(raw), qf::Mark(raw);
    was.content = p;
}
// Whether the items still hold what save `serial - 1` found in them, known without reading them:
// they lie in the very arrays it noted (the items' array carries the mark, so it is no array made
// since at its address, and it holds the rows it held, none of them gone), and no element write
// since (`written`, when `logged`: every counted write was a named one) went into any of them.
bool Untouched(const SavedCourse& was, const V& items, std::uint64_t serial, bool logged,
               const std::vector<const ArrayPayload*>& written) {
    const RValue& raw = items.raw();
    if (!logged || !was.content || was.save + 1 != serial || raw.Kind() != VALUE_ARRAY || raw.pArray != was.content ||
        !qf::Marked(was.content))
        return false;
    for (const ArrayPayload* p : written)
        if (p == was.content || std::binary_search(was.rows.begin(), was.rows.end(), p)) return false;
    return true;
}
// The course files this run wrote, by local path. A save leaves a file whose course has not changed
// since as it is (its stamp too: it still says when its contents last changed). Any other write,
// copy, rename, deletion, download or load of a path forgets it (store::ForgetSavedFile), so the
// next save writes it whatever it holds.
std::unordered_map<std::string, SavedCourse>& SavedCourses() {
    static std::unordered_map<std::string, SavedCourse> saved;
    return saved;
}
// A path as the table keeps it: the planner names one file with either separator.
std::string SavedKey(const V& path) {
    std::string key = Text(path);
    std::replace(key.begin(), key.end(), '\\', '/');
    return key;
}

// Item j of the course in context from its list, by the list's length: the 9-, 10- and 11-entry
// layouts of older writers (13 slots, the last two 0), and every other one, whose slots up to 13
// that the list lacks read as undefined, as entries past a list's end do.
void FillItem(const qf::Script& s, const V& list, int j) {
    const int n = Size(s, list);
    auto e = [&](int k) { return k < n ? Entry(s, list, k) : V(); };
    V item = qf::NewArray();
    V name = Unescape(s, e(0)), description = Unescape(s, e(1));
    qf::SetIndex(item, 0, name.kind() == VALUE_STRING ? name : V(""));
    qf::SetIndex(item, 1, description.kind() == VALUE_STRING ? description : V(""));
    for (int k = 2; k <= 6; ++k) qf::SetIndex(item, k, e(k));
    if (n == 9) {
        qf::SetIndex(item, 7, 0);
        qf::SetIndex(item, 8, e(7));
        qf::SetIndex(item, 9, e(8));
    } else {
        for (int k = 7; k <= 9; ++k) qf::SetIndex(item, k, e(k));
    }
    const bool oldLayout = n >= 9 && n <= 11;
    qf::SetIndex(item, 10, oldLayout && n <= 10 ? G(v::blank_ds_list_string) : e(10));
    if (oldLayout) {
        qf::SetIndex(item, 11, 0);
        qf::SetIndex(item, 12, 0);
    } else {
        for (int k = 11; k <= 13; ++k) qf::SetIndex(item, k, e(k));
    }
    V content = M(s, v::course_content);
    qf::SetIndex(content, j, item);
    M(s, v::course_content) = content;
}

// Item j of the course in context from a dashboard copy's list, slot for slot: slots 2 to 13 are
// entries 2 to 13 as they are, undefined past the list's end, whatever the list's length.
void CopyItem(const qf::Script& s, const V& list, int j) {
    V item = qf::NewArray();
    V name = Unescape(s, Entry(s, list, 0)), description = Unescape(s, Entry(s, list, 1));
    qf::SetIndex(item, 0, name.kind() == VALUE_STRING ? name : V(""));
    qf::SetIndex(item, 1, description.kind() == VALUE_STRING ? description : V(""));
    for (int k = 2; k <= 13; ++k) qf::SetIndex(item, k, Entry(s, list, k));
    V content = M(s, v::course_content);
    qf::SetIndex(content, j, item);
    M(s, v::course_content) = content;
}

// Item j of the course in context from a list the grade push reads: the older 9- to 12-entry
// layouts are filled to fourteen slots (0 in the numeric slots, the blank list text in slot 10;
// the 9-entry layout had no slot 7), any other list is taken slot for slot.
void PushItem(const qf::Script& s, const V& list, int j) {
    const int n = Size(s, list);
    V item = qf::NewArray();
    V name = Unescape(s, Entry(s, list, 0)), description = Unescape(s, Entry(s, list, 1));
    qf::SetIndex(item, 0, name.kind() == VALUE_STRING ? name : V(""));
    qf::SetIndex(item, 1, description.kind() == VALUE_STRING ? description : V(""));
    const bool old = n >= 9 && n <= 12;
    // Slots up to `filled` come from the list (the 9-entry layout's shifted by one past slot 6).
    const int filled = !old ? 14 : n == 9 ? 10 : n;
    for (int k = 2; k < filled; ++k) qf::SetIndex(item, k, Entry(s, list, n == 9 && k >= 8 ? k - 1 : k));
    if (n == 9) qf::SetIndex(item, 7, 0);
    for (int k = filled; k < 14; ++k) qf::SetIndex(item, k, k == 10 ? G(v::blank_ds_list_string) : V(0));
    V content = M(s, v::course_content);
    qf::SetIndex(content, j, item);
    M(s, v::course_content) = content;
}

// The weekday flags from "main" entry 7: serialised-list text, or a decoded list; a flag that is
// missing or not a number takes the default flag of its day.
V Weekdays(const qf::Script& s, const V& main) {
    V defaults = G(v::weekday_off_default);
    V days = qf::NewArray();
    V list = bi::ds_list_create(s);
    const bool decoded = Is(sb::ds_list_is_list(s, main, 7));
    V text = Entry(s, main, 7);
    if (!decoded && text.kind() == VALUE_STRING) bi::ds_list_read(s, list, text);
    V source = decoded ? text : list;
    for (int k = 0; k < 7; ++k) {
        V flag = Entry(s, source, k);
        qf::SetIndex(days, k, IsNumber(flag) ? flag : At(defaults, k));
    }
    bi::ds_list_destroy(s, list);
    return days;
}

// The settings of the course in context from "main" (7 entries: the layout before weekdays and
// times); fields of the wrong kind keep their creation values.
void ApplyMain(const qf::Script& s, const V& main) {
    const int n = Size(s, main);
    V name = Unescape(s, Entry(s, main, 0)), description = Unescape(s, Entry(s, main, 1));
    if (name.kind() == VALUE_STRING) M(s, v::course_name) = name;
    if (description.kind() == VALUE_STRING) M(s, v::course_description) = description;
    if (IsNumber(Entry(s, main, 2))) M(s, v::course_start) = Entry(s, main, 2);
    if (IsNumber(Entry(s, main, 3))) M(s, v::course_end) = Entry(s, main, 3);
    V perDay = Entry(s, main, 4);
    if (IsNumber(perDay)) M(s, v::course_assignments_per_day) = perDay == V(-1) ? V(1) : perDay;
    V type = Entry(s, main, 5);
    if (type == V(-1)) type = "automatic";
    if (type.kind() == VALUE_STRING) M(s, v::schedule_type) = type;
    V catchUp = Entry(s, main, 6);
    M(s, v::days_to_get_back_on_track) =
        Is(sb::is_real(s, catchUp)) ? catchUp : G(v::days_to_get_back_on_track_default);
    if (n == 7) {
        V days = qf::NewArray(), defaults = G(v::weekday_off_default);
        for (int k = 0; k < 7; ++k) qf::SetIndex(days, k, At(defaults, k));
        M(s, v::course_weekdays) = days;
        M(s, v::course_start_time) = G(v::school_start_time_default);
        M(s, v::course_end_time) = G(v::school_end_time_default);
        return;
    }
    M(s, v::course_weekdays) = Weekdays(s, main);
    if (IsNumber(Entry(s, main, 8))) M(s, v::course_start_time) = Entry(s, main, 8);
    if (IsNumber(Entry(s, main, 9))) M(s, v::course_end_time) = Entry(s, main, 9);
}

using ItemReader = void (*)(const qf::Script&, const V&, int);

// One course from a decoded map into a new record; `label` names it in the reports, and `read`
// takes each item from its list (by the courses file's layouts, slot for slot for the dashboard
// copy, or by the grade push's table). A map with neither "content" nor "settings" makes no record.
void LoadCourse(qf::Script& s, const V& map, const V& label, const V& uniqueId, ItemReader read) {
    V content = store::MapOf(s, map, "content"), settings = store::MapOf(s, map, "settings");
    if (content.undefined() && settings.undefined()) {
        APP_CALL(sc_corrupt, Cat(V("course "), label, " load main"));
        APP_CALL(sc_corrupt, Cat(V("course settings "), label, " load main"));
        return;
    }
    V course = bi::instance_create_layer(s, 0, 0, "la_10", ob_course);
    for (qf::With w(s, course); w.next();) {
        // A flag the list does not hold reads as undefined; a text is no flag.
        V shared = store::ListOf(s, map, "share"), share = Entry(s, shared, 0);
        if (!shared.undefined() && (share.undefined() || IsNumber(share))) M(s, v::share) = share;
        // The record keeps its file's name even when its items are lost, or its next save would
        // write and upload a file without one.
        M(s, v::unique_id) = uniqueId;
        if (content.undefined()) {
            APP_CALL(sc_corrupt, Cat(V("course "), label, " load main"));
        } else {
            const int count = store::bi::ds_map_size(s, content).i32();
            for (int j = 0; j < count; ++j) {
                V key = bi::string(s, j);
                if (!Is(sb::ds_map_is_list(s, content, key))) {
                    APP_CALL(sc_corrupt, Cat(V("course "), label, " load event"));
                    continue;
                }
                read(s, bi::ds_map_find_value(s, content, key), j);
            }
        }
        V main = store::ListOf(s, settings, "main");
        if (main.undefined())
            APP_CALL(sc_corrupt, Cat(V("course settings "), label, " load main"));
        else
            ApplyMain(s, main);
    }
}
} // namespace

// Each course's file written after the frame, and only when the course changed since this run last
// wrote it; its upload is queued either way, as before.
QF_SCRIPT(sc_save_courses) {
    qf::Script s(__func__, self, other, result, argc, argv);
    std::string text;
    static qf::ValueBytes fields, values; // kept between saves, as their room is
    ItemTexts items;
    // The element writes since the last save began, when every counted one was named: the items
    // no write went into are known to hold what that save found in them.
    static std::uint64_t serial = 0, writes = 0, named = 0;
    static std::vector<const ArrayPayload*> written;
    const bool logged = serial > 0 && qf::WrittenArraysSince(writes, named, written);
    ++serial, writes = qf::WatchedWrites(), named = qf::NamedArrayWrites();
    for (qf::With w(s, V(ob_course)); w.next();) {
        V file = V(M(s, v::unique_id)) + V(".course");
        const V path = store::PathIn(file);
        const V content = M(s, v::course_content);
        CourseFields(s, fields);
        const std::string local = SavedKey(path);
        auto at = SavedCourses().find(local);
        SavedCourse* was = at != SavedCourses().end() ? &at->second : nullptr;
        if (was && was->fields == fields.Bytes() && Untouched(*was, content, serial, logged, written)) {
            was->save = serial; // the arrays noted still hold the items
        } else if (was && was->fields == fields.Bytes() && ItemsHeld(content, was->items)) {
            Note(*was, content, serial);
        } else {
            ItemValues(content, values, items);
            items.bytes = values.Bytes();
            if (!CourseText(s, APP_CALL(sc_time_now_utc), items, was ? &was->items : nullptr, text)) {
                V map = CourseMap(s, false);
                text = Text(bi::json_encode(s, map));
                bi::ds_map_destroy(s, map);
                items.texts.clear();
            }
            if (store::WriteLineLater(s, path, std::move(text))) {
                SavedCourse& saved = SavedCourses()[local];
                saved.fields = fields.Bytes();
                std::swap(saved.items, items);
                Note(saved, content, serial);
            } else if (was) {
                // Not handed over: compared by value at the next save.
                was->content = nullptr;
            }
        }
        store::Upload(s, file);
    }
    return s.ret();
}

QF_SCRIPT(sc_load_courses) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V ids = s.arg(0);
    for (int i = 0; i < Size(s, ids); ++i) {
        V id = Entry(s, ids, i);
        V path = store::PathIn(id + V(".course"));
        store::ForgetSavedFile(path);
        if (!Is(APP_CALL(sc_file_exists, path))) continue;
        V map = store::ReadMap(s, path);
        if (map == V(-1)) {
            APP_CALL(sc_corrupt, "failed course load event");
            continue;
        }
        // An unreadable file is kept aside, and its load goes on: it makes no record, only reports.
        store::Readable(s, map, path, kCourseKeys);
        LoadCourse(s, map, id, id, FillItem);
        bi::ds_map_destroy(s, map);
    }
    return s.ret();
}

QF_SCRIPT(sc_save_course_for_dashboard) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = Of(V(ob_persistent), v::course_file);
    for (qf::With w(s, Of(V(ob_persistent), v::course_id)); w.next();) {
        V map = CourseMap(s, true);
        store::WriteLine(s, path, bi::json_encode(s, map));
        bi::ds_map_destroy(s, map);
    }
    return s.ret();
}

namespace {
// A course file at a path of the caller's choosing into a new record, its items taken by `read`.
void LoadCourseAt(qf::Script& s, const V& path, ItemReader read) {
    store::ForgetSavedFile(path);
    if (!Is(APP_CALL(sc_file_exists, path))) return;
    V map = store::ReadMap(s, path);
    if (map == V(-1)) {
        APP_CALL(sc_corrupt, "failed course load event");
        return;
    }
    // The identifier is the file name between the first separator and ".course".
    V name = path;
    V cut = bi::string_pos(s, G(v::slash), name);
    if (cut > V(0)) name = bi::string_delete(s, name, 1, cut);
    V end = bi::string_pos(s, ".course", name);
    if (end > V(0)) name = bi::string_copy(s, name, 1, end - V(1));
    store::Readable(s, map, path, kCourseKeys);
    LoadCourse(s, map, path, name, read);
    bi::ds_map_destroy(s, map);
}
} // namespace

QF_SCRIPT(sc_load_course_for_dashboard) {
    qf::Script s(__func__, self, other, result, argc, argv);
    LoadCourseAt(s, s.arg(0), CopyItem);
    return s.ret();
}

namespace app::store {
void LoadPushedCourse(qf::Script& s, const V& path) {
    LoadCourseAt(s, path, PushItem);
}
void ForgetSavedFile(const V& path) {
    if (!SavedCourses().empty()) SavedCourses().erase(SavedKey(path));
}
void ForgetSavedFiles() {
    SavedCourses().clear();
    ForgetListFile();
}
} // namespace app::store

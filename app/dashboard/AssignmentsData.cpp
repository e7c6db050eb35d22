// The assignments page's data: one entry per course item of every shown student, each with its
// grade field and "Completed" checkbox while its row is in view (or while they hold an edit not
// yet sent); and the filter that picks the entries shown, with the count of every filter in its
// button's title.
#include "app/dashboard/Dashboard.h"
#include "app/rt/qf_numbers.h"
#include "app/store/Store.h"

#include <vector>

using namespace app;
using namespace app::dash;

namespace {
// A widget of the panel's rows, made at (0, 0) and placed by the drawer.
V NewRowWidget(const qf::Ctx& c, int object) {
    return bi::instance_create_layer(c, 0, 0, "la_9", object);
}

void DestroyAll(const qf::Ctx& c, const V& instances) {
    for (int i = 0; i < qf::Length(instances); ++i) Destroy(c, At(instances, i));
}

struct Title {
    const char* version;
    const char* text;
};
constexpr Title kTitles[] = {{"all", "All ("},
                             {"not_marked", "Not marked ("},
                             {"marked", "Marked ("},
                             {"overdue", "Overdue ("},
                             {"needs_marking", "Needs Marking ("}};
constexpr int kFilters = 5;

// The filters an entry belongs to, one bit per filter in kTitles' order.
unsigned FilterBits(const V& entry) {
    const bool completed = Is(At(entry, 6)), overdue = Is(At(entry, 7)), ungraded = At(entry, 9) == V(-1);
    return 1u | (ungraded ? 2u : 0u) | (!ungraded ? 4u : 0u) | (!completed && overdue ? 8u : 0u) |
           (completed && ungraded ? 16u : 0u);
}
// The bit of a filter's name; 0 for a name that is none of them.
unsigned FilterBit(const std::string& filter) {
    for (int i = 0; i < kFilters; ++i)
        if (filter == kTitles[i].version) return 1u << i;
    return 0;
}

// Each entry's course file and student folder, for its widgets when they are made.
qf::Var sourcesVar{"assignments_sources"};
// What a grade field says when it refuses what was typed (a point, a sign, a letter, a fourth
// digit, a number over 100), keeping the grade it held: never a different number in silence.
qf::Var refusedTextVar{"refused_text"};
constexpr const char* kGradeRefused = "A grade is a whole number from 0 to 100";
} // namespace

namespace app::dash {
void AssignmentRowWidgets(qf::Script& s, int k) {
    V fields = M(s, v::assignments_grade_id_array), boxes = M(s, v::assignments_completed_id_array);
    if (k < 0 || k >= qf::Length(fields) || k >= qf::Length(boxes)) return;
    const V made = At(fields, k);
    if (made != V(kNoWidget)) {
        // Put away when its row left the view: back in the room.
        if (!Live(s, made)) {
            bi::instance_activate_object(s, made);
            bi::instance_activate_object(s, At(boxes, k));
        }
        return;
    }
    const V entries = M(s, v::assignments_array), sources = M(s, sourcesVar), colours = M(s, v::assignments_color);
    if (k >= qf::Length(entries) || k >= qf::Length(sources) || k >= qf::Length(colours)) return;
    const V entry = At(entries, k), source = At(sources, k);
    if (qf::Length(entry) < 12 || qf::Length(source) < 2) return;
    const V colour = At(colours, k), grade = At(entry, 9);
    const V panel = qf::BuiltinGet(s, v::id), rowHeight = G(v::event_height_max);
    V field = NewRowWidget(s, ob_text_line);
    qf::SetIndex(fields, k, field);
    M(s, v::assignments_grade_id_array) = fields;
    SetOf(field, v::draw_to_surface, panel);
    SetOf(field, v::color_accent, colour);
    SetOf(field, v::maximum_characters, 3);
    SetOf(field, v::type, "digits");
    SetOf(field, refusedTextVar, kGradeRefused);
    SetOf(field, v::select_all_on_active, true);
    SetOf(field, v::text_initial, "Grade");
    SetOf(field, v::course_file, At(source, 0));
    SetOf(field, v::course_event_index, At(entry, 4));
    SetOf(field, v::username_connected, At(source, 1));
    SetOf(field, v::w, bi::floor(s, rowHeight * V(2.5)));
    const bool inRange = Num(grade) >= 0 && Num(grade) <= 100;
    SetOf(field, v::text_actual, inRange ? bi::string(s, grade) : V(""));
    SetOf(field, v::disabled, V(!Is(At(entry, 8))));
    V box = NewRowWidget(s, ob_checkbox);
    qf::SetIndex(boxes, k, box);
    M(s, v::assignments_completed_id_array) = boxes;
    SetOf(box, v::draw_to_surface, panel);
    SetOf(box, v::color_accent, colour);
    SetOf(box, v::value, V(inRange));
    SetOf(box, v::text, "Completed");
    // The label is measured in the main font, which the dashboard leaves current.
    bi::draw_set_font(s, G(v::font_main));
    SetOf(box, v::w, bi::string_width(s, "Completed") + rowHeight + V(5) + V(5));
}

void PutAwayRowWidgets(qf::Script& s, int k) {
    V fields = M(s, v::assignments_grade_id_array), boxes = M(s, v::assignments_completed_id_array);
    const V entries = M(s, v::assignments_array);
    if (k < 0 || k >= qf::Length(fields) || k >= qf::Length(boxes)) return;
    const V field = At(fields, k), box = At(boxes, k);
    if (field == V(kNoWidget) || !Live(s, field)) return;
    // What the widgets show when they are made for the entry as it is now.
    const V entry = k < qf::Length(entries) ? At(entries, k) : V();
    const V grade = entry.kind() == VALUE_ARRAY && qf::Length(entry) >= 12 ? At(entry, 9) : V(-1);
    const bool inRange = Num(grade) >= 0 && Num(grade) <= 100;
    const bool holds = Is(FieldOf(s, field, v::active)) || Is(FieldOf(s, field, v::change)) ||
                       Is(FieldOf(s, box, v::change)) ||
                       FieldOf(s, field, v::text_actual) != (inRange ? bi::string(s, grade) : V("")) ||
                       Is(FieldOf(s, box, v::value)) != inRange;
    if (holds) {
        bi::instance_deactivate_object(s, field);
        bi::instance_deactivate_object(s, box);
        return;
    }
    Destroy(s, field);
    Destroy(s, box);
    qf::SetIndex(fields, k, kNoWidget);
    qf::SetIndex(boxes, k, kNoWidget);
    M(s, v::assignments_grade_id_array) = fields;
    M(s, v::assignments_completed_id_array) = boxes;
}
} // namespace app::dash

// sc_dashboard_assignments_data(): the panel's assignments_array and assignments_color. A
// student's list may hold tens of thousands of items, so a row's grade field and checkbox are
// made only when the row first comes into view (AssignmentRowWidgets); until then its place in
// the two widget arrays holds noone.
QF_SCRIPT(sc_dashboard_assignments_data) {
    qf::Script s(__func__, self, other, result, argc, argv);
    DestroyLists(s, M(s, v::assignments_array), 11);
    M(s, v::assignments_array) = qf::NewArray();
    M(s, v::assignments_color) = qf::NewArray();
    DestroyAll(s, M(s, v::assignments_grade_id_array));
    DestroyAll(s, M(s, v::assignments_completed_id_array));
    M(s, v::assignments_grade_id_array) = qf::NewArray();
    M(s, v::assignments_completed_id_array) = qf::NewArray();
    // Gathered first and stored once: an array grown an element at a time is copied at each step.
    std::vector<V> entries, colours, sources;
    const V today = G(v::today), none = V(kNoWidget);
    V ticks;
    for (const Student& student : ShownStudents(s)) {
        V prefix = Cat(student.folder, G(v::slash));
        for (const V& path : FilesIn(s, student.folder, {".course"})) {
            V doc = ReadDocument(s, path);
            if (!IsMap(s, doc)) continue;
            V settings = MapIn(s, doc, "settings");
            // A damaged course leaves out that course only.
            if (settings.undefined()) {
                bi::ds_map_destroy(s, doc);
                continue;
            }
            V colour = KnownColour(s, path, FieldOf(s, student.record, v::color));
            V name = CourseName(s, ListIn(s, settings, "main"));
            V courseId = bi::string_trim(s, path, Array({prefix, ".course"}));
            V source = Array({path, student.folder});
            V content = MapIn(s, doc, "content");
            const int count = content.undefined() ? 0 : bi::ds_map_size(s, content).i32();
            for (int n = 0; n < count; ++n) {
                const V key = bi::string(s, n);
                // The content is a live map (MapIn): only the item's kind is asked.
                if (!Is(store::bi::ds_map_is_list(s, content, key))) continue;
                V item = bi::ds_map_find_value(s, content, key);
                // The slots read, up to the due date, in one call.
                V slots[12];
                qf::ListFirst(item, slots, 12);
                const V &due = slots[11], &grade = slots[9], &weight = slots[4], &flags = slots[5];
                bool completed = true;
                if (flags.kind() == VALUE_STRING && !Text(flags).empty()) {
                    // One list holds each item's ticks in turn, emptied first: a text that does
                    // not read leaves it empty, not holding the item before's.
                    if (ticks.undefined()) ticks = bi::ds_list_create(s);
                    bi::ds_list_clear(s, ticks);
                    bi::ds_list_read(s, ticks, flags);
                    completed = AllTrue(s, ticks);
                }
                const bool overdue = !completed && due < today;
                // The entry takes the decoded item itself rather than a copy: the document lets
                // go of it (its place now holds 0), so destroying the document leaves it whole.
                bi::ds_map_replace(s, content, key, 0);
                const int k = static_cast<int>(entries.size());
                entries.push_back(Array({k, student.index, courseId, name, n, slots[0], completed, overdue,
                                         V(weight != V(0)), grade, due, item}));
                colours.push_back(colour);
                sources.push_back(source);
            }
            bi::ds_map_destroy(s, doc);
        }
    }
    if (!ticks.undefined()) bi::ds_list_destroy(s, ticks);
    const int count = static_cast<int>(entries.size());
    M(s, v::assignments_array) = qf::NewArrayFrom(std::move(entries));
    M(s, v::assignments_color) = qf::NewArrayFrom(std::move(colours));
    M(s, v::assignments_grade_id_array) = bi::array_create(s, count, none);
    M(s, v::assignments_completed_id_array) = bi::array_create(s, count, none);
    M(s, sourcesVar) = qf::NewArrayFrom(std::move(sources));
    return s.ret();
}

namespace {
// The count of each filter over the panel's whole assignments_array; with `filtered`, the entries
// of the filter `wanted` too.
void CountFilters(const V& entries, int (&counts)[kFilters], unsigned wanted = 0, std::vector<V>* filtered = nullptr) {
    for (int& n : counts) n = 0;
    for (int i = 0; i < qf::Length(entries); ++i) {
        V entry = At(entries, i);
        if (qf::Length(entry) < 12) continue;
        const unsigned bits = FilterBits(entry);
        for (int f = 0; f < kFilters; ++f)
            if (bits & (1u << f)) ++counts[f];
        if (filtered && (bits & wanted)) filtered->push_back(entry);
    }
}
void WriteTitles(const qf::Ctx& c, const V& buttons, const int (&counts)[kFilters]) {
    for (int i = 0; i < qf::Length(buttons); ++i) {
        V button = At(buttons, i);
        const std::string version = Text(FieldOf(c, button, v::version));
        for (int f = 0; f < kFilters; ++f)
            if (version == kTitles[f].version) {
                const V title = Cat(kTitles[f].text, bi::string(c, counts[f]), ")");
                if (FieldOf(c, button, v::text) == title) continue;
                SetOf(button, v::text, title);
                SetOf(button, v::update, true);
            }
    }
}
} // namespace

// sc_dashboard_assignments_button_titles(): the panel's assignments_array_filtered for the
// controller's filter, and every filter button's title with its count.
QF_SCRIPT(sc_dashboard_assignments_button_titles) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const std::string filter = Text(FieldOf(s, V(ob_dashboard), v::filter));
    V panel = FieldOf(s, V(ob_dashboard), v::surface_scrollable_id);
    // Each entry's filters found once: they give the shown list and every button's count.
    int counts[kFilters] = {};
    for (qf::With w(s, panel); w.next();) {
        std::vector<V> filtered;
        CountFilters(M(s, v::assignments_array), counts, FilterBit(filter), &filtered);
        M(s, v::assignments_array_filtered) = qf::NewArrayFrom(std::move(filtered));
    }
    WriteTitles(s, M(s, v::filter_buttons_array), counts);
    return s.ret();
}

void app::dash::RecountFilterTitles(const qf::Ctx& c, const V& dashboard) {
    int counts[kFilters] = {};
    CountFilters(FieldOf(c, FieldOf(c, dashboard, v::surface_scrollable_id), v::assignments_array), counts);
    WriteTitles(c, FieldOf(c, dashboard, v::filter_buttons_array), counts);
}

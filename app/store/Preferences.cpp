// The preferences file "preferences.info": the settings window's globals as one JSON line,
// scrambled and escaped. Reading keeps every global whose stored value is missing or of the wrong
// kind, so a damaged or foreign file never puts undefined or text where the planner computes.
#include "app/store/Store.h"

#include <algorithm>
#include <vector>

using namespace app;
namespace sb = app::store::bi;
using store::Entry;
using store::IsNumber;
using store::Size;

namespace {
// Index c pairs a global here with its key in kCurveKeys, for the save and the load alike, so both
// arrays must keep the same order.
const qf::Var* const kCurves[] = {&v::skew_year, &v::skew_course, &v::skew_week};
const char* const kCurveKeys[] = {"skew_year", "skew_course", "skew_week"};

// The map takes over the list, so the caller's ds_map_destroy frees it as well.
void AddList(const qf::Script& s, const V& map, const char* key, const std::vector<V>& values) {
    V list = bi::ds_list_create(s);
    for (const V& value : values) bi::ds_list_add(s, list, value);
    bi::ds_map_add_list(s, map, key, list);
}
std::vector<V> Elements(const V& array) {
    std::vector<V> out;
    for (int i = 0; i < qf::Length(array); ++i) out.push_back(At(array, i));
    return out;
}
// The grade ranges, highest lowest percent first (a range without a number sorts last).
void SortGradeRanges() {
    std::vector<V> ranges = Elements(G(v::grade_ranges));
    auto low = [](const V& range) {
        const double n = Num(At(range, 0));
        // NaN fails n == n. It is replaced because comparisons with NaN would break the ordering
        // std::stable_sort requires; lows of 80, NaN and 90 come out as 90, 80, NaN.
        return n == n ? n : -1e300;
    };
    std::stable_sort(ranges.begin(), ranges.end(), [&](const V& a, const V& b) { return low(a) > low(b); });
    V sorted = qf::NewArray();
    for (std::size_t i = 0; i < ranges.size(); ++i) qf::SetIndex(sorted, static_cast<int>(i), ranges[i]);
    SetG(v::grade_ranges, sorted);
}
// global = list[i] when that entry is present and of the kind the global holds.
void SetIfNumber(const qf::Ctx& c, const qf::Var& var, const V& list, int i) {
    // IsNumber also accepts truth values, and Entry past the end is undefined, so a short list
    // leaves the remaining globals alone.
    if (IsNumber(Entry(c, list, i))) SetG(var, Entry(c, list, i));
}
} // namespace

QF_SCRIPT(sc_save_preferences) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V map = bi::ds_map_create(s);
    AddList(s, map, "sync_time", {APP_CALL(sc_time_now_utc)});
    // The positions are the format: sc_load_preferences reads accent at 0, font size at 1, gamify
    // at 2, dark mode at 3 and the course word at 4.
    AddList(s, map, "ui", {G(v::accent), G(v::font_size), G(v::gamify), G(v::dark_mode), G(v::terminology_course)});
    // Positions 0 to 6 are the weekdays and 7 to 9 the start, the end and the minimum slot, as the
    // loader indexes them.
    std::vector<V> time;
    for (int k = 0; k < 7; ++k) time.push_back(At(G(v::weekday_off_default), k));
    for (const qf::Var* var : {&v::school_start_time_default, &v::school_end_time_default, &v::min_time_slot})
        time.push_back(G(*var));
    AddList(s, map, "time", time);
    AddList(s, map, "breaks", Elements(G(v::breaks)));
    for (int c = 0; c < 3; ++c) {
        V curve = G(*kCurves[c]);
        // A global holding no curve is not an array and gets no key; the loader then leaves that
        // global unchanged.
        if (!Is(bi::is_array(s, curve))) continue;
        std::vector<V> flat;
        for (int i = 0; i < qf::Length(curve); ++i) {
            flat.push_back(At(At(curve, i), 0));
            flat.push_back(At(At(curve, i), 1));
        }
        AddList(s, map, kCurveKeys[c], flat);
    }
    // Reorders the global itself, not just the stored copy, and must come before the triples are
    // read from it.
    SortGradeRanges();
    std::vector<V> ranges;
    for (const V& range : Elements(G(v::grade_ranges)))
        for (int k = 0; k < 3; ++k) ranges.push_back(At(range, k));
    AddList(s, map, "grade_ranges", ranges);
    AddList(s, map, "permissions", Elements(G(v::permissions)));
    V text = bi::json_encode(s, map);
    // Scrambled first, escaped second; reading has to undo the escape before deciphering, since
    // the key position depends on each character's place in the scrambled text.
    text = APP_CALL(sc_safe_for_server, qf::CallScript(s, &qfl_Script_sc_encipher, text));
    store::WriteLine(s, store::PathIn("preferences.info"), text);
    bi::ds_map_destroy(s, map);
    store::Upload(s, "preferences.info");
    return s.ret();
}

QF_SCRIPT(sc_load_preferences) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V path = store::PathIn("preferences.info");
    if (!Is(APP_CALL(sc_file_exists, path))) return s.ret();
    V map = store::ReadMap(s, path, true);
    if (map == V(-1)) {
        APP_CALL(sc_corrupt, "failed settings load event");
        return s.ret();
    }
    if (!store::Readable(s, map, path,
                         {"sync_time", "ui", "time", "breaks", "skew_year", "skew_course", "skew_week", "grade_ranges",
                          "permissions"})) {
        bi::ds_map_destroy(s, map);
        return s.ret();
    }
    V ui = store::ListOf(s, map, "ui");
    if (!ui.undefined()) {
        // Exactly four entries means no dark mode was stored, and the course word sits at 3
        // instead of 4; the scheme in use then stays.
        const bool withDark = Size(s, ui) != 4;
        SetIfNumber(s, v::accent, ui, 0);
        SetIfNumber(s, v::font_size, ui, 1);
        APP_CALL(sc_fonts_set);
        SetIfNumber(s, v::gamify, ui, 2);
        if (withDark) {
            SetIfNumber(s, v::dark_mode, ui, 3);
            APP_CALL(sc_dark_mode);
            if (Exists(s, ob_calendar_course_selector) && CurrentRoom(s) == V(RoomDashboard))
                store::SetField(s, store::Field(s, V(ob_calendar_course_selector), store::v::add_student_id), v::color,
                                G(v::accent));
        }
        V word = Entry(s, ui, withDark ? 4 : 3);
        if (word.kind() == VALUE_STRING) SetG(v::terminology_course, word);
    }
    V time = store::ListOf(s, map, "time");
    if (!time.undefined()) {
        V weekdays = G(v::weekday_off_default);
        // An entry that is no number leaves its own weekday as held; the positions do not shift.
        for (int k = 0; k < 7; ++k)
            if (IsNumber(Entry(s, time, k))) qf::SetIndex(weekdays, k, Entry(s, time, k));
        SetG(v::weekday_off_default, weekdays);
        SetIfNumber(s, v::school_start_time_default, time, 7);
        SetIfNumber(s, v::school_end_time_default, time, 8);
        SetIfNumber(s, v::min_time_slot, time, 9);
    }
    V breaks = store::ListOf(s, map, "breaks");
    if (!breaks.undefined()) {
        V list = qf::NewArray();
        // Unlike with the weekdays, a dropped entry closes the gap: 3, undefined, 5 becomes 3, 5.
        for (int k = 0; k < Size(s, breaks); ++k)
            if (IsNumber(Entry(s, breaks, k))) bi::array_push(s, list, Entry(s, breaks, k));
        SetG(v::breaks, list);
    }
    for (int c = 0; c < 3; ++c) {
        V flat = store::ListOf(s, map, kCurveKeys[c]);
        if (flat.undefined()) continue;
        // A point with a missing part is dropped; no point at all is no curve (the number 0).
        V curve = 0;
        int points = 0;
        // Stops before an unpaired last value: five entries give pairs at 0 and 2, and the fifth
        // is ignored. points advances only for kept pairs, so the curve has no holes.
        for (int k = 0; k + 1 < Size(s, flat); k += 2) {
            V x = Entry(s, flat, k), y = Entry(s, flat, k + 1);
            if (!IsNumber(x) || !IsNumber(y)) continue;
            V point = qf::NewArray();
            qf::SetIndex(point, 0, x);
            qf::SetIndex(point, 1, y);
            qf::SetIndex(curve, points++, point);
        }
        SetG(*kCurves[c], curve);
    }
    V ranges = store::ListOf(s, map, "grade_ranges");
    if (!ranges.undefined()) {
        V list = qf::NewArray();
        int n = 0;
        // Steps over low, high and letter; seven entries give two ranges. One bad part drops the
        // whole triple, and n advances only for kept ones, so the array stays dense. The order is
        // that of the file.
        for (int k = 0; k + 2 < Size(s, ranges); k += 3) {
            V low = Entry(s, ranges, k), high = Entry(s, ranges, k + 1), letter = Entry(s, ranges, k + 2);
            if (!IsNumber(low) || !IsNumber(high) || letter.kind() != VALUE_STRING) continue;
            V range = qf::NewArray();
            qf::SetIndex(range, 0, low);
            qf::SetIndex(range, 1, high);
            qf::SetIndex(range, 2, letter);
            qf::SetIndex(list, n++, range);
        }
        SetG(v::grade_ranges, list);
    }
    V permissions = store::ListOf(s, map, "permissions");
    if (!permissions.undefined()) {
        // The defaults copied over the held permissions: what lies past them stays.
        V list = G(v::permissions), defaults = G(v::permissions_default);
        if (list.kind() != VALUE_ARRAY) list = qf::NewArray();
        // Defaults first, stored numbers second, so a short or damaged list falls back to the
        // default at each gap. Defaults 1, 1, 0 with a single stored 0 give 0, 1, 0, and a held
        // fourth value stays.
        for (int k = 0; k < qf::Length(defaults); ++k) qf::SetIndex(list, k, At(defaults, k));
        for (int k = 0; k < Size(s, permissions); ++k)
            if (IsNumber(Entry(s, permissions, k))) qf::SetIndex(list, k, Entry(s, permissions, k));
        SetG(v::permissions, list);
    }
    bi::ds_map_destroy(s, map);
    return s.ret();
}

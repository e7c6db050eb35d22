// The settings window's OK: every widget of every page, shown or not, is read back into the
// settings globals (the breaks placed in the order of their starts and merged where they touch, the
// curves and the permissions copied afresh), the preferences are saved and queued for upload, and
// the window goes back to the view. The grade ranges are not written here: their editor edits the
// global itself.
#include "app/windows/Windows.h"

#include <algorithm>
#include <vector>

using namespace app;
using namespace app::win;

namespace {
V Element(const V& array, int i) {
    return array.kind() == VALUE_ARRAY && i < qf::Length(array) ? At(array, i) : V(-4);
}

// The seven school days, Sunday first, as "no school" flags; a day the toggles do not hold is a
// school day.
V WeekdaysOff(const V& toggles) {
    const V boxes = FieldOf(toggles, wv::boxes);
    V off = qf::NewArray();
    for (int d = 0; d < 7; ++d) {
        const V box = Element(boxes, d);
        const bool school = box.kind() == VALUE_ARRAY ? Is(At(box, 0)) : true;
        qf::SetIndex(off, d, !school);
    }
    return off;
}

// Up to three enabled breaks as [start, end] pairs in the order of their starts, then the third
// merged into the second and the second into the first where they touch or overlap.
V Breaks(const qf::Ctx& c) {
    std::vector<double> b;
    int count = 0;
    for (int k = 0; k < 3; ++k) {
        if (!Is(FieldOf(Element(M(c, wv::break_enabled_id), k), wv::value))) continue;
        const double s = Num(PickerTime(Element(M(c, wv::break_start_time_id), k)));
        const double e = s + Num(FieldOf(Element(M(c, wv::break_duration_id), k), wv::number));
        std::size_t at = b.size();
        if (count == 1 && !(s >= b[0])) at = 0;
        if (count == 2 && !(s >= b[2])) at = s >= b[0] ? 2 : 0;
        b.insert(b.begin() + static_cast<long>(at), {s, e});
        ++count;
    }
    if (b.size() > 4 && b[4] <= b[3]) {
        b[3] = std::max(b[3], b[5]);
        b.erase(b.begin() + 4, b.begin() + 6);
    }
    if (b.size() > 2 && b[2] <= b[1]) {
        b[1] = std::max(b[1], b[3]);
        b.erase(b.begin() + 2, b.begin() + 4);
    }
    V breaks = qf::NewArray();
    for (std::size_t i = 0; i < b.size(); ++i) qf::SetIndex(breaks, static_cast<int>(i), b[i]);
    return breaks;
}

// A curve editor's path as a new array of [x, y] points, in path order.
V Curve(const qf::Ctx& c, const V& editor) {
    V points = qf::NewArray();
    const V path = FieldOf(editor, wv::path);
    if (!Made(editor) || path.undefined()) return points;
    for (int i = 0; i < Num(wb::path_get_number(c, path)); ++i) {
        V point = qf::NewArray();
        qf::SetIndex(point, 0, wb::path_get_point_x(c, path, i));
        qf::SetIndex(point, 1, wb::path_get_point_y(c, path, i));
        qf::SetIndex(points, i, point);
    }
    return points;
}

// Each shared calendar or course takes its checkbox's flag; a row that had no checkbox (a student,
// a record gone since the list was copied) is left alone.
void ShareFlags(const qf::Ctx& c) {
    const V list = ControllerField(wv::temp_list_of_ccs_ordered), boxes = M(c, wv::share_calendar_ids);
    const int n = list.kind() == VALUE_ARRAY ? qf::Length(list) : 0;
    for (int i = 0; i < n; ++i) {
        const V box = Element(boxes, i), entry = At(list, i);
        if (!Made(box) || entry.kind() != VALUE_ARRAY || qf::Length(entry) < 3) continue;
        const V record = At(entry, 2);
        if (!LiveId(c, record)) continue;
        SetOf(record, wv::share, FieldOf(box, wv::value));
    }
}
} // namespace

void app::win::SaveSettings(const qf::Ctx& c) {
    const V picker = M(c, wv::accent_color_id);
    if (Made(picker))
        SetG(wv::accent, wb::make_color_hsv(c, FieldOf(picker, wv::hue), FieldOf(picker, wv::saturation),
                                            FieldOf(picker, wv::value)));
    const V size = M(c, wv::font_size_id);
    if (Made(size)) SetG(wv::font_size, FieldOf(size, wv::number));
    WIN_CALL(c, sc_fonts_set);
    if (Made(M(c, wv::gamify_id))) SetG(wv::gamify, FieldOf(M(c, wv::gamify_id), wv::value));
    if (Made(M(c, wv::dark_mode_id))) SetG(wv::dark_mode, FieldOf(M(c, wv::dark_mode_id), wv::value));
    SetG(wv::terminology_course, M(c, wv::terminology_course));
    if (Made(M(c, wv::weekday_id))) SetG(wv::weekday_off_default, WeekdaysOff(M(c, wv::weekday_id)));
    if (Made(M(c, wv::school_start_time_id)))
        SetG(wv::school_start_time_default, PickerTime(M(c, wv::school_start_time_id)));
    if (Made(M(c, wv::school_end_time_id))) SetG(wv::school_end_time_default, PickerTime(M(c, wv::school_end_time_id)));
    if (Made(M(c, wv::min_time_slot_id))) SetG(wv::min_time_slot, FieldOf(M(c, wv::min_time_slot_id), wv::number));
    SetG(wv::breaks, Breaks(c));
    SetG(wv::skew_year, Curve(c, M(c, wv::skew_path_year_id)));
    SetG(wv::skew_course, Curve(c, M(c, wv::skew_path_course_id)));
    SetG(wv::skew_week, Curve(c, M(c, wv::skew_path_week_id)));
    ShareFlags(c);
    V permissions = qf::NewArray();
    const V rows = M(c, wv::permissions_id);
    for (int i = 0; i < qf::Length(rows); ++i) qf::SetIndex(permissions, i, Is(FieldOf(At(rows, i), wv::value)));
    SetG(wv::permissions, permissions);
    WIN_CALL(c, sc_save_preferences);
    if (Exists(c, ob_persistent_events)) SetOf(V(ob_persistent_events), wv::uninitiated, true);
    LeaveWindow(c);
}

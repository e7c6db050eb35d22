// The settings window's widgets: every page's widgets made at once, each showing the setting as it
// stands when the window opens. Stored settings may be short, damaged or absent; each then shows
// its neutral value (a missing permission unticked, a missing day a school day, breaks not set, the
// flat curve).
#include "app/windows/Windows.h"

#include "app/ui/Controls.h"

#include <algorithm>
#include <cmath>

using namespace app;
using namespace app::win;

namespace {
// New widgets start at 0, 0 on layer "la_10", and nothing in the builder below places them. The
// returned instance has to be kept in a window field, as SaveSettings finds the widgets through
// those fields.
V NewWidget(const qf::Ctx& c, int object) {
    return wb::instance_create_layer(c, 0, 0, "la_10", object);
}
V WindowColour() {
    return Of(V(ob_persistent), wv::window_color);
}
// A checkbox as wide as its text in the main font and two boxes.
V NewCheckbox(const qf::Ctx& c, const V& text, const V& value, const V& accent) {
    const V box = NewWidget(c, ob_checkbox);
    SetOf(box, wv::text, text);
    SetOf(box, wv::value, value);
    // The height is read from the box just made, so the width follows the object's own h: a text
    // 80 wide with h 20 gives 120.
    SetOf(box, wv::w, MainFontWidth(c, text) + V(2) * Of(box, wv::h));
    SetOf(box, wv::color_accent, accent);
    return box;
}
V NewInfo(const qf::Ctx& c, const char* description) {
    const V info = NewWidget(c, ob_info);
    SetOf(info, wv::description, description);
    return info;
}
// The number is stored as given and the limits only go to the widget, so a caller that wants a
// value held inside them clamps it first, as the font size does.
V NewCounter(const qf::Ctx& c, const V& number, int low, int high, int step) {
    const V counter = NewWidget(c, ob_counter);
    SetOf(counter, wv::number, number);
    SetOf(counter, wv::number_min, low);
    SetOf(counter, wv::number_max, high);
    SetOf(counter, wv::increment, step);
    return counter;
}
// Takes minutes since midnight, so 615 shows as 10:15. SaveSettings reads the time back through
// PickerTime.
V NewPicker(const qf::Ctx& c, const V& minutes) {
    const V picker = NewWidget(c, ob_time_picker);
    SetPickerTime(picker, minutes);
    SetOf(picker, wv::color_accent, WindowColour());
    return picker;
}
// The kind is tested before real() is called, so text and arrays are turned away without being
// converted. NaN and the infinities fail as well.
bool IsNumber(const V& value) {
    const auto kind = value.kind();
    return (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64) && std::isfinite(value.real());
}
// How many daily breaks are stored: the whole leading pairs of numbers, at most three.
int StoredBreaks() {
    const V breaks = G(wv::breaks);
    if (breaks.kind() != VALUE_ARRAY) return 0;
    int pairs = 0;
    // Breaks lie flat as start, end, start, end. The index test needs both halves of a pair, so
    // five numbers count as two breaks, and counting stops at the first bad pair even if a good
    // one follows. The builder can therefore read every pair below the count unchecked.
    while (pairs < 3 && 2 * pairs + 1 < qf::Length(breaks) && IsNumber(At(breaks, 2 * pairs)) &&
           IsNumber(At(breaks, 2 * pairs + 1)))
        ++pairs;
    return pairs;
}
// A curve editor of width w holding a stored curve, or the flat curve when the stored one cannot
// be used.
V NewCurve(const qf::Ctx& c, const V& w, const V& curve) {
    const V path = NewWidget(c, ob_path);
    SetOf(path, wv::w, w);
    qf::Ctx in = c;
    // The fill runs with the editor as self, through a copy of the context, so c still means the
    // window afterwards.
    for (qf::With with(in, path); with.next();) co::PathFill(in, curve);
    SetOf(path, wv::y_axis, "");
    return path;
}
void Axis(const V& path, const V& start, const char* middle, const V& end, int ticks) {
    SetOf(path, wv::x_axis_start, start);
    SetOf(path, wv::x_axis_middle, middle);
    SetOf(path, wv::x_axis_end, end);
    SetOf(path, wv::x_axis_ticks, ticks);
}
// A side-panel row that can be shared: a live calendar or course record in slot 2.
bool Shareable(const qf::Ctx& c, const V& entry) {
    // The order matters: the length is checked before slot 2 is read, and the record must be live
    // before its object_index is.
    if (entry.kind() != VALUE_ARRAY || qf::Length(entry) < 3) return false;
    const V record = At(entry, 2);
    if (!LiveId(c, record)) return false;
    const V object = Of(record, v::object_index);
    return object == V(ob_calendar) || object == V(ob_course);
}
} // namespace

// Stores each widget in the window field that SaveSettings and its helpers read on OK. The
// window's w, navigation_id and terminology_course must be set before the call, because widths and
// labels are worked out from them.
void app::win::BuildSettingsWidgets(const qf::Ctx& c) {
    const V E = G(wv::event_height_max), WC = WindowColour();

    const V accent = NewWidget(c, ob_color_picker);
    M(c, wv::accent_color_id) = accent;
    SetOf(accent, wv::w, V(12) * E);
    SetOf(accent, wv::h, E + V(5));
    // Only the hue is taken from the accent colour; saturation and value have globals of their
    // own. SaveSettings joins the three again into one colour.
    SetOf(accent, wv::hue, wb::color_get_hue(c, G(wv::accent)));
    SetOf(accent, wv::saturation, G(wv::accent_saturation));
    SetOf(accent, wv::value, G(wv::accent_value));
    SetOf(accent, wv::selection_color, G(wv::primary_inverse));

    // A stored size outside the font table's rows reads as its nearest row; no number as 13.
    const double size = Num(G(wv::font_size));
    // NaN is the one value unequal to itself, and clamp would let it through, so it is tested
    // first. A stored 8 gives 10, 20 gives 16 and 12 stays 12.
    const V counter = NewCounter(c, size == size ? std::clamp(size, 10.0, 16.0) : 13.0, 10, 16, 1);
    M(c, wv::font_size_id) = counter;
    SetOf(counter, wv::change, true);

    M(c, wv::gamify_id) = NewCheckbox(c, "Celebrate on task completion", G(wv::gamify), WC);
    M(c, wv::dark_mode_id) = NewCheckbox(c, "Dark mode", G(wv::dark_mode), WC);

    const V word = NewWidget(c, ob_text_line);
    M(c, wv::terminology_id) = word;
    // SaveSettings stores the window's terminology_course, not this widget's text; the two start
    // out equal here.
    SetOf(word, wv::text_actual, M(c, wv::terminology_course));
    SetOf(word, wv::text_initial, "Terminology");
    SetOf(word, wv::type, "letters");
    SetOf(word, wv::maximum_characters, 20);
    SetOf(word, wv::color_accent, WC);
    M(c, wv::terminology_info_id) = NewInfo(c, "Course, Subject, Curriculum, etc.");

    const V days = NewWidget(c, ob_checkboxes);
    M(c, wv::weekday_id) = days;
    const V off = G(wv::weekday_off_default), letters = G(wv::weekday_letter);
    V boxes = qf::NewArray();
    for (int d = 0; d < 7; ++d) {
        const bool dayOff = off.kind() == VALUE_ARRAY && d < qf::Length(off) && Is(At(off, d));
        const V letter = letters.kind() == VALUE_ARRAY && d < qf::Length(letters) ? At(letters, d) : V("");
        V box = qf::NewArray();
        // The setting stores days off while the box shows school days, so the flag is turned round
        // here and again in WeekdaysOff. Slot 0 must stay the tick, since that is the slot read
        // back.
        qf::SetIndex(box, 0, !dayOff);
        qf::SetIndex(box, 1, letter);
        qf::SetIndex(box, 2, WC);
        qf::SetIndex(boxes, d, box);
    }
    SetOf(days, wv::boxes, boxes);

    M(c, wv::min_time_slot_id) = NewCounter(c, G(wv::min_time_slot), 5, 60, 5);
    M(c, wv::min_time_slot_info_id) =
        NewInfo(c, "If there is a gap in your schedule smaller than this amount of time, no school work will be "
                   "scheduled during that time. This allows breathing room between scheduled events.");

    const int stored = StoredBreaks();
    const V breaks = G(wv::breaks);
    V enabled = qf::NewArray(), durations = qf::NewArray(), starts = qf::NewArray();
    // Minutes again: the unset rows offer 10:15, 12:00 and 14:15, lasting 30, 60 and 30.
    const double defaultStart[3] = {615, 720, 855}, defaultLength[3] = {30, 60, 30};
    for (int b = 0; b < 3; ++b) {
        const bool set = b < stored;
        qf::SetIndex(enabled, b, NewCheckbox(c, "Enable", set, WC));
        // Stored as start and end but edited as a length: 615 and 645 show 30. Breaks that touched
        // were merged on saving, so 720 to 780 and 780 to 810 come back as one row of 90, with the
        // other two rows unticked at their defaults.
        const V length = set ? At(breaks, 2 * b + 1) - At(breaks, 2 * b) : V(defaultLength[b]);
        qf::SetIndex(durations, b, NewCounter(c, length, 5, 120, 5));
        qf::SetIndex(starts, b, NewPicker(c, set ? At(breaks, 2 * b) : V(defaultStart[b])));
    }
    // The three arrays share one index: Breaks joins the tick, start and duration found at the
    // same position.
    M(c, wv::break_enabled_id) = enabled;
    M(c, wv::break_duration_id) = durations;
    M(c, wv::break_start_time_id) = starts;

    M(c, wv::school_start_time_id) = NewPicker(c, G(wv::school_start_time_default));
    M(c, wv::school_end_time_id) = NewPicker(c, G(wv::school_end_time_default));
    M(c, wv::school_time_info_id) = NewInfo(c, "This will also set the zoom level of the day view.");

    // What the navigation, four event heights and 20 leave of the window: with w 1000, navigation
    // 200 and E 20, the curves are 700 wide.
    const V curveW = M(c, wv::w) - (Of(M(c, wv::navigation_id), wv::w) + V(4) * E + V(20));
    const V term = M(c, wv::terminology_course);
    const V year = NewCurve(c, curveW, G(wv::skew_year));
    M(c, wv::skew_path_year_id) = year;
    Axis(year, "January", "June/July", "December", 12);
    const V course = NewCurve(c, curveW, G(wv::skew_course));
    M(c, wv::skew_path_course_id) = course;
    Axis(course, Cat(term, " start"), "Middle", Cat(term, " end"), 2);
    const V week = NewCurve(c, curveW, G(wv::skew_week));
    M(c, wv::skew_path_week_id) = week;
    Axis(week, "Sunday", "Wednesday", "Saturday", 7);
    M(c, wv::skew_path_info_id) =
        NewInfo(c, "Click and drag any point on the graph to adjust. Double click an existing point to reset it to "
                   "the middle. Drag it off the graph to the right to delete it.");

    // SaveSettings reads nothing from this widget. On Cancel, RestoreSettings puts the global back
    // from the copy kept in the window.
    M(c, wv::grades_id) = NewWidget(c, ob_grade_ranges);

    // Rows of the side panel that are not a live calendar or course get no checkbox; their index
    // holds no instance.
    V shares = qf::NewArray();
    const V panel = ControllerField(wv::temp_list_of_ccs_ordered);
    const int rows = panel.kind() == VALUE_ARRAY ? qf::Length(panel) : 0;
    for (int k = 0; k < rows; ++k) {
        const V entry = At(panel, k);
        if (!Shareable(c, entry)) {
            // The slot is filled, not skipped, because ShareFlags pairs box i with panel row i.
            // With a student in row 1, the box for row 2 must still be at index 2; -4 marks the
            // row to pass over.
            qf::SetIndex(shares, k, -4);
            continue;
        }
        const V record = At(entry, 2);
        // The tick takes the record's own colour, unlike the other checkboxes, which use the
        // window's.
        qf::SetIndex(shares, k, NewCheckbox(c, At(entry, 0), Of(record, wv::share), Of(record, wv::color)));
    }
    M(c, wv::share_calendar_ids) = shares;

    const V share = NewWidget(c, ob_button);
    M(c, wv::share_calendar_button_id) = share;
    SetOf(share, wv::text, "Copy Calendar Link");
    // Measured from the same words as the label above, so the two literals must change together.
    SetOf(share, wv::w, ButtonFontWidth(c, "Copy Calendar Link") + G(wv::height_mid));
    SetOf(share, wv::color, WC);

    // Lower case because the word falls inside a phrase: "Course" gives "Add course".
    const V T = wb::string_lower(c, term);
    // The position is the permission's number: label i shows Permission(i), and SaveSettings
    // writes the ticks back in this order. Moving or inserting a label would tie stored flags to
    // the wrong permission.
    const V texts[10] = {Cat(V("Add "), T),
                         Cat(V("Edit "), T),
                         V("Change due dates"),
                         V("Global time settings"),
                         V("Skew workload"),
                         V("Edit/create No School events"),
                         V("Edit/create notes"),
                         V("Add/delete calendars"),
                         Cat(V("Change "), T, " order"),
                         Cat(V("Show/hide a calendar or "), T, " or partial due dates")};
    V permissions = qf::NewArray();
    for (int i = 0; i < 10; ++i) qf::SetIndex(permissions, i, NewCheckbox(c, texts[i], Permission(i), WC));
    M(c, wv::permissions_id) = permissions;

    // Runs last, so the window's event finds every widget field filled.
    wb::event_user(c, 3);
}

// Least forms of the course editor's row widgets, temporary copy and drawing (until they are
// built): user event 3 makes every item's six widgets again, 4 keeps the edited course in the
// controller, 5 fits the widths, 7 destroys the widgets; Draw Begin paints the headers into the
// editor's surface (which the widgets then draw into) and Draw End shows it.
#include "app/courses/Pages.h"

using namespace app;
namespace pv = app::cp::v;

namespace {
// DropWidgets walks this table, so a widget kind added to a row must be listed here too or its
// instances outlive the row.
const qf::Var* const kWidgetArrays[] = {&pv::title_id,       &pv::description_id, &pv::weight_time_id,
                                        &pv::weight_mark_id, &pv::due_date_id,    &pv::tasks_id};

// The editor's own widgets only (other owners' widgets in the same area stay), deactivated ones
// included; a task list's rows go with it.
void DropWidgets(const qf::Ctx& c) {
    for (const qf::Var* array : kWidgetArrays) {
        const V widgets = M(c, *array);
        // A field that holds no array yet counts as empty, so the first rebuild passes through
        // here without reading an index.
        for (int i = 0; i < qf::Length(widgets.kind() == VALUE_ARRAY ? widgets : qf::NewArray()); ++i) {
            const V widget = At(widgets, i);
            // The rows' ids are held by the task list itself, so they have to be dropped while
            // that list can still be read.
            if (array == &pv::tasks_id) {
                const V rows = cp::Field(widget, pv::ds_list_ids, qf::NewArray());
                for (int k = 0; k < qf::Length(rows); ++k) cp::Drop(c, At(rows, k));
            }
            cp::Drop(c, widget);
        }
        // A fresh array takes the place of the old ids, so Push starts again at index 0 and
        // position i keeps meaning item i.
        M(c, *array) = qf::NewArray();
    }
}
// Appends at the current length. The field must already hold an array, which DropWidgets sees to
// before a rebuild.
void Push(const qf::Ctx& c, const qf::Var& array, const V& widget) {
    V widgets = M(c, array);
    qf::SetIndex(widgets, qf::Length(widgets), widget);
    M(c, array) = widgets;
}
// Gives none when item is no array or is too short, so Slot(dropdown, 2, 0) is 0 for a dropdown
// that is still the number 0. k must not be negative.
V Slot(const V& item, int k, const V& none) {
    return item.kind() == VALUE_ARRAY && k < qf::Length(item) ? At(item, k) : none;
}
} // namespace

QF_EVENT(ob_course_editor, Other, 13) {
    qf::Event s(__func__, self, other);
    // Tasks typed since the last rebuild are kept in their items first, unless the caller (a
    // removal or an exchange) has just done so for the items' old order.
    if (!Is(M(s, pv::tasks_taken))) cp::KeepTasks(s);
    // Cleared on each rebuild, so a caller's skip holds for one rebuild.
    M(s, pv::tasks_taken) = false;
    DropWidgets(s);
    // The list is read after the typed tasks have been kept, so the new widgets start from the
    // kept texts.
    const V list = M(s, pv::list), editor = SelfId(s), accent = G(pv::accent), e = G(pv::event_height_max);
    const V iw = M(s, pv::item_width);
    for (int i = 0; i < qf::Length(list); ++i) {
        // Slots used here: 0 title, 1 description, 2 time, 3 due date, 4 mark, 5 task flags, 10
        // task texts. User event 4 writes the same slots back, so the two must change together.
        const V item = At(list, i);
        const V title = cp::Make(s, ob_text_line);
        Push(s, pv::title_id, title);
        SetOf(title, pv::w, iw - V(20));
        SetOf(title, pv::text_actual, Slot(item, 0, ""));
        SetOf(title, pv::text_initial, "Add name");
        const V description = cp::Make(s, ob_text_multiline);
        Push(s, pv::description_id, description);
        SetOf(description, pv::w, iw - V(40));
        SetOf(description, pv::text, Slot(item, 1, ""));
        SetOf(description, pv::text_initial, "Add description");
        const V time = cp::Make(s, ob_counter);
        Push(s, pv::weight_time_id, time);
        SetOf(time, pv::w, e * V(5));
        SetOf(time, pv::number, Slot(item, 2, 0));
        SetOf(time, pv::number_min, 5);
        SetOf(time, pv::number_max, 600);
        SetOf(time, pv::increment, 5);
        const V mark = cp::Make(s, ob_counter);
        Push(s, pv::weight_mark_id, mark);
        SetOf(mark, pv::w, e * V(5));
        SetOf(mark, pv::number, Slot(item, 4, 0));
        SetOf(mark, pv::number_min, 0);
        SetOf(mark, pv::number_max, 100);
        SetOf(mark, pv::zero_is_not_graded, true);
        const V due = cp::Make(s, ob_date_picker);
        Push(s, pv::due_date_id, due);
        // A due date of -1 means none: the picker gets the flag and no date, so -1 is not passed
        // to it as a day.
        if (Slot(item, 3, -1) == V(-1))
            SetOf(due, pv::allow_no_date_value, true);
        else
            SetOf(due, pv::date, Slot(item, 3, -1));
        SetOf(due, pv::allow_no_date, true);
        SetOf(due, pv::allow_no_date_text, "No due date");
        const V tasks = cp::Make(s, ob_ce_list_of_tasks);
        Push(s, pv::tasks_id, tasks);
        SetOf(tasks, pv::w, iw - V(20));
        const V taskText = Slot(item, 10, G(pv::blank_ds_list_string));
        // Without tasks both strings are replaced together, one blank text with one false flag, so
        // that texts and flags stay paired by index; flags stored in slot 5 are then ignored.
        const bool empty = taskText == G(pv::blank_ds_list_string) || cp::ListCount(s, taskText) == 0;
        SetOf(tasks, pv::ds_list_string, empty ? G(pv::one_blank_entry_ds_list_string) : taskText);
        SetOf(tasks, pv::ds_progress_string,
              empty ? G(pv::one_false_entry_ds_list_string) : Slot(item, 5, G(pv::one_false_entry_ds_list_string)));
        SetOf(tasks, pv::color, accent);
        // The task list takes its colour through another field, set above, so it is left out of
        // this loop but joins the next one.
        for (const V& widget : {title, description, time, mark, due}) SetOf(widget, pv::color_accent, accent);
        for (const V& widget : {title, description, time, mark, due, tasks}) SetOf(widget, pv::draw_to_surface, editor);
        // The loop moves a copy of the context into the task list; s stays on the editor for the
        // calls that follow. The event runs once the list's strings, width and surface owner are
        // set.
        qf::Ctx in = s;
        for (qf::With w(in, tasks); w.next();) bi::event_user(in, 1);
    }
    // Runs after the last row is made and replaces the widths given above to titles, descriptions
    // and task lists: with an item_width of 400 a title goes from 380 to 390.
    bi::event_user(s, 5);
    SetAlarm(s, 0, 1);
}

// The edited course kept in the controller, read from the row widgets.
QF_EVENT(ob_course_editor, Other, 14) {
    qf::Event s(__func__, self, other);
    const V controller(ob_persistent);
    if (!Exists(s, ob_persistent)) return;
    SetOf(controller, pv::load_course_from_temporary, true);
    for (const qf::Var* field : {&pv::course_name, &pv::course_description, &pv::course_start, &pv::course_end,
                                 &pv::course_weekdays, &pv::course_start_time, &pv::course_end_time,
                                 &pv::days_to_get_back_on_track, &pv::course_assignments_per_day, &pv::schedule_type})
        SetOf(controller, *field, M(s, *field));
    // The course comes from the controller, not from the editor; colour 0 is used when the field
    // can't be read.
    const V course = Of(controller, pv::course_id);
    SetOf(controller, pv::course_color, cp::Field(course, pv::color, 0));
    V content = qf::NewArray();
    // Stays the number 0 when the list is empty; Slot reads that as closed panels.
    V dropdown = 0;
    const V list = M(s, pv::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        // The stored item is the fallback for each field whose widget is gone.
        const V from = At(list, i);
        const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
        // A due date is held within the course: with a start of 100 and an end of 200, 50 becomes
        // 100 and 250 becomes 200. The no-date flag gives -1, which is not clamped.
        const V tasks = cp::Widget(s, pv::tasks_id, i), due = cp::Widget(s, pv::due_date_id, i);
        V item = qf::NewArray();
        qf::SetIndex(item, 0, cp::Field(title, pv::text_actual, Slot(from, 0, "")));
        qf::SetIndex(item, 1, cp::Field(description, pv::text, Slot(from, 1, "")));
        qf::SetIndex(item, 2, cp::Field(cp::Widget(s, pv::weight_time_id, i), pv::number, Slot(from, 2, 0)));
        // Without its date picker a row keeps the due date it came with.
        qf::SetIndex(
            item, 3,
            !cp::Kept(due) ? Slot(from, 3, -1)
            : Is(cp::Field(due, pv::allow_no_date_value, false))
                ? V(-1)
                : bi::min(s, bi::max(s, cp::Field(due, pv::date, -1), M(s, pv::course_start)), M(s, pv::course_end)));
        qf::SetIndex(item, 4, cp::Field(cp::Widget(s, pv::weight_mark_id, i), pv::number, Slot(from, 4, 0)));
        // These slots have no widget in the row and are carried over as they are, or as 0 where
        // the item is shorter.
        for (int k : {6, 7, 8, 9, 11, 12, 13}) qf::SetIndex(item, k, Slot(from, k, 0));
        // The task rows' texts (with their codes) and the flags of the tasks that have text.
        V texts = bi::ds_list_create(s);
        if (cp::Kept(tasks)) {
            // Collecting comes first because the list's string field is read right after it.
            cp::CollectTasks(s, tasks);
            bi::ds_list_read(s, texts, cp::Field(tasks, pv::ds_list_string, ""));
        } else {
            bi::ds_list_read(s, texts, Slot(from, 10, G(pv::one_blank_entry_ds_list_string)));
        }
        const V flags = bi::ds_list_create(s), keptTexts = bi::ds_list_create(s), keptFlags = bi::ds_list_create(s);
        const V progress = cp::Field(tasks, pv::ds_progress_string, Slot(from, 5, ""));
        if (progress.kind() == VALUE_STRING) bi::ds_list_read(s, flags, progress);
        // Texts and flags are filtered by the same index to stay paired: texts "Read", "", "Essay"
        // with flags 1, 0, 1 leave "Read", "Essay" with 1, 1.
        for (int j = 0; j < bi::ds_list_size(s, texts).i32(); ++j)
            if (bi::ds_list_find_value(s, texts, j) != V("")) {
                bi::ds_list_add(s, keptTexts, bi::ds_list_find_value(s, texts, j));
                bi::ds_list_add(s, keptFlags, bi::ds_list_find_value(s, flags, j));
            }
        // When no task has text, the first entry and its flag are kept, so the item still has one
        // row to type in.
        if (bi::ds_list_size(s, keptTexts).i32() == 0) {
            bi::ds_list_add(s, keptTexts, bi::ds_list_find_value(s, texts, 0));
            bi::ds_list_add(s, keptFlags, bi::ds_list_find_value(s, flags, 0));
        }
        qf::SetIndex(item, 5, bi::ds_list_write(s, keptFlags));
        qf::SetIndex(item, 10, bi::ds_list_write(s, keptTexts));
        // Data structure lists are not freed on their own, so the four made for this item are
        // destroyed once they are written out as strings.
        for (const V& l : {texts, flags, keptTexts, keptFlags}) bi::ds_list_destroy(s, l);
        qf::SetIndex(content, i, item);
        qf::SetIndex(dropdown, i, At(M(s, pv::dropdown), i));
    }
    SetOf(controller, pv::course_content, content);
    SetOf(controller, pv::dropdown, dropdown);
}

// Counters and date pickers are not touched here and keep the width they were made with.
QF_EVENT(ob_course_editor, Other, 15) {
    qf::Event s(__func__, self, other);
    const V w = V(M(s, pv::item_width)) - V(10);
    for (const qf::Var* array : {&pv::title_id, &pv::description_id, &pv::tasks_id}) {
        const V widgets = M(s, *array);
        for (int i = 0; i < qf::Length(widgets); ++i) SetOf(At(widgets, i), pv::w, w);
    }
    // Descriptions are told to update once their new width is in place.
    const V descriptions = M(s, pv::description_id);
    for (int i = 0; i < qf::Length(descriptions); ++i) SetOf(At(descriptions, i), pv::update, true);
}

QF_EVENT(ob_course_editor, Other, 17) {
    qf::Event s(__func__, self, other);
    // The activation script gets each row while the arrays still hold its widgets; DropWidgets
    // then empties them.
    for (int i = 0; i < cp::Rows(s); ++i) qf::CallScript(s, &qfl_Script_sc_course_editor_activate, V(i), M(s, pv::y));
    DropWidgets(s);
}

// The headers and open panels into the editor's surface; the widgets draw into it after this.
QF_EVENT(ob_course_editor, Draw, 72) {
    qf::Event s(__func__, self, other);
    // A surface can't have a size of zero, so an editor not yet laid out gets one pixel.
    const V w = bi::max(s, M(s, pv::w), 1), h = bi::max(s, M(s, pv::h), 1);
    // Surfaces can be lost at any time, so existence is checked on each draw. Sizes are compared
    // rounded down because a surface has whole pixels: a width of 300.5 would otherwise differ
    // from 300 and resize each time.
    if (!Is(bi::surface_exists(s, M(s, pv::surface))))
        M(s, pv::surface) = bi::surface_create(s, w, h);
    else if (bi::surface_get_width(s, M(s, pv::surface)) != bi::floor(s, w) ||
             bi::surface_get_height(s, M(s, pv::surface)) != bi::floor(s, h))
        bi::surface_resize(s, M(s, pv::surface), w, h);
    const V ih = M(s, pv::item_height), iw = M(s, pv::item_width), e = G(pv::event_height_max);
    V total = 0;
    // A row is its header plus its open panel: with headers of 40 and panels of 0 and 300 the
    // total is 40 + 340 = 380.
    for (int i = 0; i < cp::Rows(s); ++i) total = total + ih + Slot(M(s, pv::dropdown), i, 0);
    M(s, pv::surface_total_h) = total;
    // The offset runs from 0 down to height minus total: a height of 200 and a total of 380 allow
    // -180 to 0. Content shorter than the editor is pinned at 0.
    M(s, pv::draw_y_offset) = bi::clamp(s, M(s, pv::draw_y_offset), bi::min(s, V(M(s, pv::h)) - total, 0), 0);
    bi::surface_set_target(s, M(s, pv::surface));
    bi::draw_clear(s, G(pv::primary));
    V t = M(s, pv::draw_y_offset);
    const V list = M(s, pv::list);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V d = Slot(M(s, pv::dropdown), i, 0);
        const V course = FieldOr(s, ob_persistent, pv::course_id, -4);
        // The selected row takes the accent colour; the others take the course's colour, or the
        // accent when no course can be read.
        const V colour = V(M(s, pv::selected)) == V(i) ? G(pv::accent) : cp::Field(course, pv::color, G(pv::accent));
        bi::draw_set_colour(s, colour);
        // Rectangle corners are inclusive, hence the -1: a header of 40 at 0 fills 0 to 39 and the
        // next band starts at 40.
        bi::draw_rectangle(s, 0, t, iw - V(1), t + ih - V(1), false);
        bi::draw_set_colour(s, qf::CallScript(s, &qfl_Script_sc_text_color, colour));
        bi::draw_set_valign(s, 1);
        bi::draw_text(s, 5, t + ih / V(2), Slot(At(list, i), 0, ""));
        if (d != V(0)) {
            bi::draw_set_halign(s, 2);
            bi::draw_set_colour(s, G(pv::primary_inverse));
            // Centred half an event height above the panel's bottom edge: with t 0, header 40,
            // panel 300 and e 30 it sits at 325.
            bi::draw_text(s, iw - V(5), t + ih + d - e / V(2), "Delete item");
            bi::draw_set_halign(s, 0);
        }
        // Text alignment is shared drawing state, so it is put back for whatever draws next.
        bi::draw_set_valign(s, 0);
        t = t + ih + d;
    }
    // Until this call, drawing goes to the surface and not to the screen.
    bi::surface_reset_target(s);
    M(s, pv::update) = false;
}

QF_EVENT(ob_course_editor, Draw, 73) {
    qf::Event s(__func__, self, other);
    if (Is(bi::surface_exists(s, M(s, pv::surface)))) bi::draw_surface(s, M(s, pv::surface), M(s, pv::x), M(s, pv::y));
}

// The six widgets of one course editor item switched on and laid out in a column under the item's
// header, or switched off: only the items open and in view keep active widgets, so a long course
// costs per frame only what is shown.
#include "app/courses/Pages.h"

using namespace app;
namespace pv = app::cp::v;

namespace {
void ActivateAndPlace(const qf::Ctx& c, const V& widget, const V& x, const V& y, const V* w) {
    if (!cp::Kept(widget)) return;
    // Activated only when it is deactivated: an active widget is only placed again.
    cp::Wake(c, widget);
    SetOf(widget, pv::x, x);
    SetOf(widget, pv::y, y);
    if (w) SetOf(widget, pv::w, *w);
}
V WidgetBottom(const V& widget) {
    return cp::Field(widget, pv::y, 0) + cp::Field(widget, pv::h, 0);
}
} // namespace

// (index, top): top is the room y of the bottom of the item's header row.
QF_SCRIPT(sc_course_editor_activate) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const int i = s.arg(0).i32();
    const V t = s.arg(1);
    // The editor's step keeps a list of the rows it left active; a row woken from anywhere else
    // has it look at every row at its next pass.
    M(s, pv::awake_all) = true;
    const V e = G(pv::event_height_max);
    const V left = V(M(s, pv::x)) + V(5);
    const V width = V(M(s, pv::item_width)) - V(10);
    const V title = cp::Widget(s, pv::title_id, i), description = cp::Widget(s, pv::description_id, i);
    const V tasks = cp::Widget(s, pv::tasks_id, i), time = cp::Widget(s, pv::weight_time_id, i);
    const V mark = cp::Widget(s, pv::weight_mark_id, i), due = cp::Widget(s, pv::due_date_id, i);
    ActivateAndPlace(s, title, left, t + V(10), &width);
    ActivateAndPlace(s, description, left, t + e + V(20), &width);
    const V listWidth = width - e - V(5);
    ActivateAndPlace(s, tasks, left, WidgetBottom(description) + V(10), &listWidth);
    if (cp::Kept(tasks)) {
        // No stand-in list for a missing field: this runs for every open row in view every step.
        const V rows = cp::Field(tasks, pv::ds_list_ids);
        for (int k = 0; k < qf::Length(rows); ++k) cp::Wake(s, At(rows, k));
        qf::Ctx in = s;
        for (qf::With w(in, tasks); w.next();) bi::event_user(in, 0);
    }
    ActivateAndPlace(s, time, left, WidgetBottom(tasks) + V(10), nullptr);
    ActivateAndPlace(s, mark, left, WidgetBottom(time) + V(10), nullptr);
    ActivateAndPlace(s, due, V(M(s, pv::x)) + V(M(s, pv::item_width)) / V(2) - cp::Field(due, pv::w_min, 0) / V(2),
                     WidgetBottom(mark) + V(10), nullptr);
    return s.ret();
}

// (index): the item's widgets, the task rows before the list that holds them.
QF_SCRIPT(sc_course_editor_deactivate) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const int i = s.arg(0).i32();
    for (const qf::Var* array :
         {&pv::title_id, &pv::description_id, &pv::weight_time_id, &pv::weight_mark_id, &pv::due_date_id})
        cp::Sleep(s, cp::Widget(s, *array, i));
    const V tasks = cp::Widget(s, pv::tasks_id, i);
    const V rows = cp::Field(tasks, pv::ds_list_ids);
    for (int k = 0; k < qf::Length(rows); ++k) cp::Sleep(s, At(rows, k));
    cp::Sleep(s, tasks);
    return s.ret();
}

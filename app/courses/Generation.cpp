// Generated assignments: every row of the generator's preview becomes an item of the course being
// edited, kept in the controller's temporary course, and the Edit page opens on them.
#include "app/courses/Pages.h"

using namespace app;
namespace pv = app::cp::v;

// For the view picker it walks the preview's rows, builds one item array per row, and rewrites the
// controller's course_content and dropdown after each one. An empty preview leaves the values set
// beforehand, an empty array and 0. Only when all rows are stored does it raise the load flag,
// switch the selection and run user event 1.
QF_SCRIPT(sc_button_generate_assignmnets) {
    qf::Script s(__func__, self, other, result, argc, argv);
    for (qf::With w(s, V(ob_view_picker)); w.next();) {
        const V controller(ob_persistent);
        SetOf(controller, pv::course_content, qf::NewArray());
        SetOf(controller, pv::dropdown, 0);
        const V preview = M(s, pv::assignment_preview_id);
        const V list = bi::ds_list_create(s);
        V content = qf::NewArray(), dropdown = 0;
        for (int i = 0;; ++i) {
            const V rows = cp::Field(preview, pv::list, qf::NewArray());
            if (rows.kind() != VALUE_ARRAY || i >= qf::Length(rows)) break;
            const V row = At(rows, i);
            // A short row, or one that is no array, gives "" for the column it lacks.
            auto element = [&row](int k) {
                return row.kind() == VALUE_ARRAY && k < qf::Length(row) ? At(row, k) : V("");
            };
            V item = qf::NewArray();
            qf::SetIndex(item, 0, element(0));
            qf::SetIndex(item, 1, element(1));
            // Column 2 of the row is passed over; the tasks come from element 2 of the entry at
            // the same index in list_tasks_no_wrap.
            qf::SetIndex(item, 2, bi::real(s, element(3)));
            qf::SetIndex(item, 3, -1);
            qf::SetIndex(item, 4, bi::real(s, element(4)));
            const V noWrap = cp::Field(preview, pv::list_tasks_no_wrap, qf::NewArray());
            const V tasksRow = noWrap.kind() == VALUE_ARRAY && i < qf::Length(noWrap) ? At(noWrap, i) : V();
            const V tasks = tasksRow.kind() == VALUE_ARRAY && qf::Length(tasksRow) > 2 ? At(tasksRow, 2) : V("");
            if (tasks.kind() == VALUE_STRING) {
                // Empty pieces are dropped, so a leading, trailing or doubled separator adds no
                // blank task.
                const V pieces = bi::string_split(s, tasks, "QwErTy[DASH]");
                for (int k = 0; k < qf::Length(pieces); ++k)
                    if (At(pieces, k) != V("")) bi::ds_list_add(s, list, At(pieces, k));
            }
            qf::SetIndex(item, 10, bi::ds_list_write(s, list));
            // Slot 10 already holds the task texts, so the list can be overwritten in place: three
            // tasks give three false entries in slot 5, index for index.
            for (int k = 0; k < bi::ds_list_size(s, list).i32(); ++k) cp::bi::ds_list_set(s, list, k, false);
            qf::SetIndex(item, 5, bi::ds_list_write(s, list));
            // One list serves all rows; uncleared, it would carry this row's tasks into the next
            // item.
            bi::ds_list_clear(s, list);
            const V rest[] = {V(-1), V(0), V(""), V(-1)};
            for (int k = 6; k <= 9; ++k) qf::SetIndex(item, k, rest[k - 6]);
            for (int k = 11; k <= 13; ++k) qf::SetIndex(item, k, 0);
            qf::SetIndex(content, i, item);
            qf::SetIndex(dropdown, i, 0);
            SetOf(controller, pv::course_content, content);
            SetOf(controller, pv::dropdown, dropdown);
        }
        bi::ds_list_destroy(s, list);
        SetOf(controller, pv::load_course_from_temporary, true);
        // The old selection has to be saved before the next line overwrites it.
        M(s, pv::selection_was) = M(s, pv::selection).get();
        M(s, pv::selection) = 0;
        bi::event_user(s, 1);
    }
    return s.ret();
}

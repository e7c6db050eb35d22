// The checklist of a course item's tasks: one row per mark, a checkbox at the left and the task's
// text wrapped beside it, the open tasks first and the ticked ones after them in grey, struck
// through. A tick writes the item's marks back, plans the course work again (or, in the catch-up
// room, removes a finished row) and may start a celebration. It serves the month view's pop-up,
// the day view's work blocks and the catch-up rows, and tells them apart by the room.
//
// Sections:
//   [SECTION] Rows and measures
//   [SECTION] Create, Destroy and Clean Up
//   [SECTION] Placing, rebuilding and the scrollbar check
//   [SECTION] A tick or an untick
//   [SECTION] Drawing
#include "app/calendar/CourseItems.h"
#include "app/calendar/Events.h"
#include "app/ui/Widget.h"

#include <array>
#include <cmath>

using namespace app;
using items::ReadList;

// [SECTION] Rows and measures

namespace {
constexpr int kGrey = 8421504;

bool Live(const qf::Ctx& c, const V& id) {
    return events::LiveId(c, id);
}
V E() {
    return G(v::event_height_max);
}
// The number of display lines of a text wrapped to `width`; the lines stay in the list's `line`.
int Lines(const qf::Ctx& c, const V& text, const V& width) {
    qf::CallScript(c, &qfl_Script_sc_text_multiline, text, width, true);
    return qf::Length(M(c, v::line));
}
V OpenWidth(const qf::Ctx& c) {
    return M(c, v::w) - E() - V(5);
}
// Whether a mark counts as ticked: the number 1 (true); anything else is open.
bool Ticked(const V& mark) {
    return V(Num(mark)) == V(1);
}
std::vector<int> Indices(const V& array) {
    std::vector<int> out;
    for (int k = 0; k < qf::Length(array); ++k) out.push_back(At(array, k).i32());
    return out;
}
// The task text of index i; a mark beyond the tasks has the empty text.
V TaskText(const qf::Ctx& c, int i) {
    const V texts = M(c, v::tasks_text);
    return i >= 0 && i < qf::Length(texts) ? At(texts, i) : V("");
}
V Box(const qf::Ctx& c, int k) {
    const V boxes = M(c, v::checkbox_list);
    return k < qf::Length(boxes) ? At(boxes, k) : V(-4);
}
// The rows in drawing order: the open ones, then the ticked ones, as task indices.
std::vector<int> Rows(const qf::Ctx& c) {
    std::vector<int> rows = Indices(M(c, v::tasks_uncompleted));
    for (int i : Indices(M(c, v::tasks_completed))) rows.push_back(i);
    return rows;
}
bool OneBlank(const qf::Ctx& c) {
    return V(M(c, v::ds_list_string)) == G(v::one_blank_entry_ds_list_string);
}
} // namespace

// [SECTION] Create, Destroy and Clean Up

QF_EVENT(ob_course_event_details_list_of_tasks, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::w) = 1;
    M(s, v::h) = 1;
    M(s, v::h_max) = E() * V(12);
    M(s, v::ds_list_string) = G(v::one_blank_entry_ds_list_string);
    M(s, v::ds_progress_string) = G(v::one_blank_entry_ds_list_string);
    M(s, v::tasks_text) = qf::NewArray();
    M(s, v::tasks_uncompleted) = qf::NewArray();
    M(s, v::tasks_completed) = qf::NewArray();
    M(s, v::checkbox_list) = qf::NewArray();
    M(s, v::checkbox_list_length) = 0;
    M(s, v::surface) = -1;
    M(s, v::surface_total_h) = 0;
    M(s, v::draw_y_offset) = 0;
    M(s, v::scrollbar_id) = -4;
    M(s, v::update) = true;
    M(s, v::hover) = false;
    M(s, v::day_course_event_id) = -4;
    M(s, v::course_color) = G(v::primary);
    M(s, v::done_all) = false;
    M(s, v::ds_list_ids) = qf::NewArray();
    M(s, v::line) = qf::NewArray();
    M(s, v::line_links) = qf::NewArray();
    M(s, v::layout_key) = -1;
}

QF_EVENT(ob_course_event_details_list_of_tasks, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetPicture(s);
    ForgetCopy(s);
    M(s, v::surface) = -1;
    const V boxes = M(s, v::checkbox_list);
    for (int k = 0; k < qf::Length(boxes); ++k)
        if (Live(s, At(boxes, k))) bi::instance_destroy(s, At(boxes, k));
    M(s, v::checkbox_list) = qf::NewArray();
    if (Live(s, M(s, v::scrollbar_id))) bi::instance_destroy(s, M(s, v::scrollbar_id));
    M(s, v::scrollbar_id) = -4;
}

// The room ends without Destroy events: the surface is freed here instead.
QF_EVENT(ob_course_event_details_list_of_tasks, CleanUp, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetPicture(s);
    ForgetCopy(s);
    M(s, v::surface) = -1;
}

// [SECTION] Placing, rebuilding and the scrollbar check

// User event 0: each box on its row, from the scroll offset down.
QF_EVENT(ob_course_event_details_list_of_tasks, Other, 10) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), width = OpenWidth(s);
    V top = M(s, v::draw_y_offset);
    const std::vector<int> rows = Rows(s);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const V box = Box(s, static_cast<int>(k));
        if (Live(s, box)) {
            SetOf(box, v::x, x);
            SetOf(box, v::y, y + top);
        }
        top = top + V(Lines(s, TaskText(s, rows[k]), width)) * E() + V(5);
    }
}

// User event 1: the tasks read and measured, the height set, the rows sorted into open and
// ticked, and the boxes made again (when their number changed) and filled.
QF_EVENT(ob_course_event_details_list_of_tasks, Other, 11) {
    qf::Event s(__func__, self, other);
    const bool scrolled = Live(s, M(s, v::scrollbar_id));
    const V width = scrolled ? M(s, v::w) - E() - V(25) : OpenWidth(s);
    const std::vector<V> tasks = ReadList(s, M(s, v::ds_list_string));
    V texts = qf::NewArray();
    V total = 0;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        total = total + V(Lines(s, tasks[i], width)) * E() + V(5);
        qf::SetIndex(texts, static_cast<int>(i), tasks[i]);
    }
    total = total - V(5) + V(1);
    M(s, v::surface_total_h) = total;
    M(s, v::h) = total < M(s, v::h_max) ? total : M(s, v::h_max).get();
    const V bar = M(s, v::scrollbar_id);
    if (scrolled) {
        SetOf(bar, v::h, M(s, v::h));
        SetOf(bar, v::x, M(s, v::x).get() + M(s, v::w).get());
        SetOf(bar, v::y, M(s, v::y));
        qf::Ctx in = s;
        for (qf::With w(in, bar); w.next();) bi::event_user(in, 0);
    }
    const std::vector<V> marks = ReadList(s, M(s, v::ds_progress_string));
    const int n = static_cast<int>(marks.size());
    // Marks beyond the tasks keep their rows, with the empty text.
    for (int i = static_cast<int>(tasks.size()); i < n; ++i) qf::SetIndex(texts, i, "");
    M(s, v::tasks_text) = texts;
    V open = qf::NewArray(), done = qf::NewArray();
    bool all = n > 0;
    for (int i = 0; i < n; ++i) {
        const bool ticked = Ticked(marks[i]);
        V& into = ticked ? done : open;
        qf::SetIndex(into, qf::Length(into), i);
        all = all && ticked;
    }
    M(s, v::tasks_uncompleted) = open;
    M(s, v::tasks_completed) = done;
    M(s, v::done_all) = all;
    bool rebuild = M(s, v::checkbox_list_length) != V(n) || qf::Length(M(s, v::checkbox_list)) != n;
    for (int k = 0; k < n && !rebuild; ++k) rebuild = !Live(s, Box(s, k));
    if (rebuild) {
        M(s, v::checkbox_list_length) = n;
        const V old = M(s, v::checkbox_list);
        for (int k = 0; k < qf::Length(old); ++k)
            if (Live(s, At(old, k))) bi::instance_destroy(s, At(old, k));
        M(s, v::checkbox_list) = qf::NewArray();
    }
    const V owner = items::ListOwner(s);
    const V course = Live(s, owner) ? Of(owner, v::course) : V(-4);
    const V accent = Live(s, course) ? Of(course, v::color) : G(v::accent);
    const V self_id = SelfId(s);
    const std::vector<int> rows = Rows(s);
    V boxes = M(s, v::checkbox_list);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        V box;
        if (rebuild) {
            box = bi::instance_create_layer(s, M(s, v::x), M(s, v::y), "la_9", ob_checkbox);
            qf::SetIndex(boxes, static_cast<int>(k), box);
        } else {
            box = At(boxes, static_cast<int>(k));
        }
        SetOf(box, v::value, Ticked(marks[static_cast<std::size_t>(rows[k])]));
        SetOf(box, v::update, true);
        SetOf(box, v::w, Of(box, v::h));
        SetOf(box, v::draw_to_surface, self_id);
        SetOf(box, v::color_accent, accent);
    }
    M(s, v::checkbox_list) = boxes;
}

// User event 2: a scrollbar made while the content is taller than the list may be, removed once
// it fits again (the scroll offset stays).
QF_EVENT(ob_course_event_details_list_of_tasks, Other, 12) {
    qf::Event s(__func__, self, other);
    V total = 0;
    const V width = OpenWidth(s);
    for (const V& task : ReadList(s, M(s, v::ds_list_string))) total = total + V(Lines(s, task, width)) * E() + V(5);
    total = total - V(5) + V(1);
    const V bar = M(s, v::scrollbar_id);
    if (Live(s, bar)) {
        if (total <= M(s, v::h_max)) {
            bi::instance_destroy(s, bar);
            M(s, v::scrollbar_id) = -4;
        }
    } else if (total > M(s, v::h_max)) {
        const V made =
            bi::instance_create_layer(s, M(s, v::x).get() + M(s, v::w).get(), M(s, v::y), "la_12", ob_scrollbar);
        M(s, v::scrollbar_id) = made;
        SetOf(made, v::h, M(s, v::h_max));
        SetOf(made, v::parent_id, SelfId(s));
    }
}

namespace app::items {
bool LayOutTasks(const qf::Ctx& c, bool refresh) {
    const V owner = ListOwner(c);
    const V course = Live(c, owner) ? Of(owner, v::course) : V(-4);
    const auto inputs = [&] {
        return std::array<V, 8>{M(c, v::w),
                                M(c, v::h_max),
                                M(c, v::ds_list_string),
                                M(c, v::ds_progress_string),
                                bi::draw_get_font(c),
                                E(),
                                Live(c, course) ? Of(course, v::color) : G(v::accent),
                                V(Live(c, M(c, v::scrollbar_id)))};
    };
    const V boxes = M(c, v::checkbox_list);
    const int n = qf::Length(boxes);
    bool same = V(M(c, v::checkbox_list_length)) == V(n);
    for (int k = 0; same && k < n; ++k) same = Live(c, At(boxes, k));
    V key = M(c, v::layout_key);
    if (same && qf::Length(key) == 8) {
        const auto now = inputs();
        for (std::size_t i = 0; same && i < now.size(); ++i) same = At(key, int(i)) == now[i];
        if (same) {
            if (refresh)
                for (int k = 0; k < n; ++k) SetOf(At(boxes, k), v::update, true);
            return false;
        }
    }
    bi::event_user(c, 2);
    bi::event_user(c, 1);
    // Kept as the layout left them: the scrollbar check may have made or removed the bar.
    if (qf::Length(key) != 8) {
        key = qf::NewArray();
        M(c, v::layout_key) = key;
    }
    const auto now = inputs();
    for (std::size_t i = 0; i < now.size(); ++i) qf::SetIndex(key, int(i), now[i]);
    return true;
}
} // namespace app::items

// [SECTION] A tick or an untick

namespace {
void Undo(const V& box) {
    SetOf(box, v::change, false);
    SetOf(box, v::value, !Is(Of(box, v::value)));
    SetOf(box, v::update, true);
}
bool OutsideCatchUpPanel(const qf::Ctx& c) {
    if (!Exists(c, ob_surface_scrollable)) return true;
    const V p(ob_surface_scrollable);
    return !PointIn(MouseX(c), MouseY(c), Of(p, v::x), Of(p, v::y), Of(p, v::w), Of(p, v::h));
}
void Celebrate(const qf::Ctx& c) {
    const int n = static_cast<int>(std::floor(Num(bi::random_range(c, 1, 5.99))));
    const int kinds[] = {ob_gamify_type_1, ob_gamify_type_2, ob_gamify_type_3, ob_gamify_type_4, ob_gamify_type_5};
    bi::instance_create_layer(c, 0, 0, "la_12", kinds[std::min(4, std::max(0, n - 1))]);
}
// The marks from the boxes, by task index.
V Marks(const qf::Ctx& c) {
    const int n = qf::Length(M(c, v::checkbox_list));
    std::vector<V> marks(static_cast<std::size_t>(n), V(0));
    const std::vector<int> rows = Rows(c);
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k] >= 0 && rows[k] < n)
            marks[static_cast<std::size_t>(rows[k])] = V(Is(Of(Box(c, int(k)), v::value)) ? 1 : 0);
    return items::WriteList(c, marks);
}
// In the catch-up room: the row removed once its item is done (or not due yet), the later rows
// moved up, and the courses saved either way.
void CatchUpTick(const qf::Ctx& c, const V& row) {
    SetOf(row, v::update, true);
    const V item = items::OwnerItem(c, row);
    bool allDone = true;
    if (items::ItemSlot(item, 11) <= G(v::today))
        for (const V& mark : ReadList(c, items::ItemSlot(item, 5)))
            if (!Ticked(mark)) {
                allDone = false;
                break;
            }
    if (allDone) {
        const V keeper(ob_persistent);
        const V ids = Of(keeper, v::list_of_tasks_to_get_back_on_track_ids);
        for (int k = 0; k < qf::Length(ids); ++k) {
            const V id = At(ids, k);
            bi::instance_activate_object(c, id);
            const V tasks = events::FieldOf(id, v::tasks_id, -4);
            if (tasks == V(-4)) continue;
            bi::instance_activate_object(c, tasks);
            const V more = events::FieldOf(tasks, v::ds_list_ids, qf::NewArray());
            for (int j = 0; j < qf::Length(more); ++j) bi::instance_activate_object(c, At(more, j));
        }
        const V d = Of(row, v::draw_order);
        for (const qf::Var* field :
             {&v::list_of_tasks_to_get_back_on_track, &v::list_of_tasks_to_get_back_on_track_ids}) {
            V list = Of(keeper, *field);
            if (Num(d) >= 0 && Num(d) < qf::Length(list)) bi::array_delete(c, list, d, 1);
            SetOf(keeper, *field, list);
        }
        const V name = items::ItemSlot(item, 0);
        qf::Ctx in = c;
        for (qf::With w(in, V(ob_get_back_on_track_course_event)); w.next();) {
            const V order = M(in, v::draw_order);
            if (order == d) {
                qf::CallScript(in, &qfl_Script_sc_notification_text,
                               Cat("You have completed ", bi::string(in, name), "!"));
                bi::instance_destroy(in);
            } else if (order > d) {
                M(in, v::draw_order) = order - V(1);
                M(in, v::update) = true;
            }
        }
        SetOf(V(ob_surface_scrollable), v::update, true);
    }
    qf::CallScript(c, &qfl_Script_sc_save_courses);
}
} // namespace

// User event 11: the box whose click flipped it writes the item's marks.
QF_EVENT(ob_course_event_details_list_of_tasks, Other, 21) {
    qf::Event s(__func__, self, other);
    const V room = CurrentRoom(s);
    if (room == V(RoomDays) && events::PopupOpen(s)) return;
    for (int k = 0; k < qf::Length(M(s, v::checkbox_list)); ++k) {
        const V box = Box(s, k);
        if (!Live(s, box)) return;
        if (!Is(Of(box, v::change))) continue;
        const V owner = items::ListOwner(s);
        // A tick outside the catch-up panel, or for an item whose block a re-plan took away, is
        // taken back and writes nothing.
        if ((room == V(RoomCatchUp) && OutsideCatchUpPanel(s)) || owner == V(-4) ||
            items::OwnerItem(s, owner).undefined()) {
            Undo(box);
            M(s, v::update) = true;
            return;
        }
        if (Is(G(v::gamify)) && Is(Of(box, v::value))) Celebrate(s);
        SetOf(box, v::change, false);
        M(s, v::ds_progress_string) = Marks(s);
        V item = items::OwnerItem(s, owner);
        qf::SetIndex(item, 5, M(s, v::ds_progress_string));
        bi::event_user(s, 1);
        bi::event_user(s, 0);
        M(s, v::update) = true;
        const V course = Of(owner, v::course), index = Of(owner, v::course_item);
        if (room == V(RoomMonth)) {
            SetOf(owner, v::update, true);
        } else {
            const V progress = M(s, v::ds_progress_string);
            qf::Ctx in = s;
            for (qf::With w(in, V(ob_day_course_event_partial)); w.next();)
                if (V(M(in, v::course)) == course && V(M(in, v::course_item)) == index) {
                    M(in, v::ds_progress_string) = progress;
                    SetOf(V(ob_day_course_event_partial), v::update, true);
                }
        }
        if (room == V(RoomMonth)) {
            qf::CallScript(s, &qfl_Script_sc_ai_change, false, true);
            V found = -4;
            qf::Ctx in = s;
            for (qf::With w(in, V(ob_month_course_event)); w.next();)
                if (V(M(in, v::course)) == course && V(M(in, v::course_item)) == index) {
                    found = SelfId(in);
                    break;
                }
            const V popup(ob_course_event_details);
            SetOf(popup, v::active_event, found);
            qf::Ctx at = s;
            for (qf::With w(at, popup); w.next();) {
                if (found == V(-4)) {
                    bi::event_user(at, 0);
                } else {
                    SetOf(found, v::update, true);
                    bi::event_user(at, 1);
                }
            }
            if (found == V(-4)) return;
            continue;
        }
        if (room == V(RoomCatchUp)) {
            CatchUpTick(s, owner);
            return;
        }
        // Elsewhere the plan is made again, which makes the blocks, and this list, anew.
        qf::CallScript(s, &qfl_Script_sc_ai_change, false, true);
        return;
    }
    if (Is(M(s, v::update)))
        for (int k = 0; k < qf::Length(M(s, v::checkbox_list)); ++k) SetOf(Box(s, k), v::update, true);
}

// [SECTION] Drawing

namespace {
// One part of the rows from `top` down, each wrapped beside its box; returns the next top.
V DrawRows(const qf::Ctx& c, const std::vector<int>& rows, V top, const V& linkColour, bool struck) {
    const V width = OpenWidth(c), left = E() + V(5);
    for (int i : rows) {
        const int lines = Lines(c, TaskText(c, i), width);
        qf::CallScript(c, &qfl_Script_sc_draw_text_links, left, top, M(c, v::line), M(c, v::line_links), M(c, v::x),
                       M(c, v::y), linkColour, struck, true);
        top = top + V(lines) * E() + V(5);
    }
    return top;
}
} // namespace

// Draw Begin: the rows rendered into the list's surface when asked, when the pointer moved over
// the list or left it (its links light up under the pointer), and at a press over it, which opens
// the link under the pointer also when the pointer rests.
QF_EVENT(ob_course_event_details_list_of_tasks, Draw, 72) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s)) return;
    KeepSurface(s, true, true);
    const bool over = MouseOver(s);
    M(s, v::hover) = over;
    PictureKey pointer;
    pointer << V(over);
    if (over) pointer << MouseX(s) << MouseY(s);
    const bool moved = !SameKey(s, std::move(pointer));
    const bool pressed = over && Is(bi::mouse_check_button_pressed(s, 1));
    if (Is(M(s, v::update)) || moved || pressed) {
        NoteOwnerRendered(s);
        M(s, v::update) = false;
        bi::event_user(s, 0);
        bi::surface_set_target(s, M(s, v::surface));
        bi::draw_clear(s, M(s, v::course_color));
        bi::draw_set_colour(s, G(v::primary_inverse));
        bi::draw_set_halign(s, 0);
        bi::draw_set_valign(s, 0);
        V top = M(s, v::draw_y_offset);
        const std::vector<int> open = Indices(M(s, v::tasks_uncompleted));
        const std::vector<int> done = Indices(M(s, v::tasks_completed));
        if (OneBlank(s) && open.size() == 1)
            bi::draw_text(s, E() + V(5), top, "Completed");
        else
            top = DrawRows(s, open, top, G(v::blue), false);
        bi::draw_set_colour(s, kGrey);
        if (OneBlank(s) && done.size() == 1)
            qf::CallScript(s, &qfl_Script_sc_draw_text_strikethrough, E() + V(5), top, "Completed");
        else
            DrawRows(s, done, top, bi::merge_colour(s, G(v::blue), kGrey, 0.75), true);
        bi::surface_reset_target(s);
    }
}

// Draw: the surface where the room shows it: into the catch-up panel or the day view's lower panel
// (when the list's picture, its place or the panel's picture changed), or straight into the room.
QF_EVENT(ob_course_event_details_list_of_tasks, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s) || !Is(bi::surface_exists(s, M(s, v::surface)))) return;
    const V room = CurrentRoom(s), surface = M(s, v::surface), x = M(s, v::x), y = M(s, v::y);
    int host = -1;
    if (room == V(RoomCatchUp)) host = ob_surface_scrollable;
    if (room == V(RoomDays)) host = ob_days_bottom;
    if (host < 0) {
        bi::draw_surface(s, surface, x, y);
        return;
    }
    if (!Exists(s, host)) return;
    const V panel(host), target = Of(panel, v::surface);
    if (!Is(bi::surface_exists(s, target))) return;
    const V px = x - Of(panel, v::x), py = y - Of(panel, v::y);
    if (!CopyNeeded(s, Of(panel, v::id), px, py, false)) return;
    bi::surface_set_target(s, target);
    bi::draw_surface(s, surface, px, py);
    bi::surface_reset_target(s);
}

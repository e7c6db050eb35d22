// A course work block of the day and week view: one item on the day the scheduler planned for it,
// drawn into its own surface and copied onto the course-work panel's; dragged by its header band
// to another day column (the item's due date follows and the plan is made again), and cleared of
// its due date by its corner button. Coordinates are the panel surface's unless said otherwise.
#include "app/calendar/WorkBlock.h"
#include "app/calendar/CourseItems.h"
#include "app/calendar/DayView.h"
#include "app/courses/Courses.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/TextEntry.h"
#include "app/ui/Widget.h"

#include <cmath>
#include <exception>
#include <vector>

using namespace app;

namespace {
constexpr int kDueIcon = 11, kDoneIcon = 15;
constexpr double kRed = 255, kGrey = 8421504;
// Every block asks this every frame: a plain number is floored here, anything else by the built-in.
V Floor(const qf::Ctx& c, const V& x) {
    return x.kind() == VALUE_REAL ? V(std::floor(x.real())) : bi::floor(c, x);
}
} // namespace

namespace app::blocks {
V Panel() {
    return V(ob_days_bottom);
}
V Hm() {
    return G(v::height_mid);
}
V Ehm() {
    return G(v::event_height_max);
}
V Item(const qf::Ctx& c) {
    const V course = M(c, v::course);
    if (!sched::LiveInstance(c, course)) return V();
    return sched::Slot(Of(course, v::course_content), M(c, v::course_item).get().i32());
}
// A slot of the block's item, -1 when the item or the slot is missing.
V ItemSlot(const qf::Ctx& c, int k) {
    const V item = Item(c);
    if (!bi::is_array(c, item).truthy() || qf::Length(item) <= k) return V(-1);
    return At(item, k);
}
void SetItemSlot(const qf::Ctx& c, int k, const V& value) {
    const V course = M(c, v::course);
    if (!sched::LiveInstance(c, course)) return;
    V items = Of(course, v::course_content);
    V item = sched::Slot(items, M(c, v::course_item).get().i32());
    if (!bi::is_array(c, item).truthy()) return;
    qf::SetIndex(item, k, value);
    qf::SetIndex(items, M(c, v::course_item).get().i32(), item);
    SetOf(course, v::course_content, items);
}
// The pointer inside [left, left + w] x [top, top + h] of the room, every edge included.
bool PointerIn(const qf::Ctx& c, const V& left, const V& top, const V& w, const V& h) {
    return PointIn(MouseX(c), MouseY(c), left, top, w, h);
}
// The pointer over the panel, which is known to exist.
bool InLivePanel(const qf::Ctx& c) {
    const V p = Panel();
    return PointerIn(c, Of(p, v::x), Of(p, v::y), Of(p, v::w), Of(p, v::h));
}
bool InPanel(const qf::Ctx& c) {
    return Exists(c, ob_days_bottom) && InLivePanel(c);
}
V Left(const qf::Ctx& c) {
    return Of(Panel(), v::x) + V(M(c, v::x));
}
V Top(const qf::Ctx& c) {
    return Of(Panel(), v::y) + V(M(c, v::y));
}
bool OverBlock(const qf::Ctx& c) {
    return PointerIn(c, Left(c), Top(c), M(c, v::w), M(c, v::h));
}
bool InCorner(const qf::Ctx& c) {
    const V hm = Hm();
    return PointerIn(c, Left(c) + V(M(c, v::w)) - hm, Top(c), hm, hm);
}
// The calendar event pop-up is showing an event; never while there is no pop-up.
bool EventOpen(const qf::Ctx& c) {
    return Exists(c, ob_calendar_event_details) &&
           Is(bi::instance_exists(c, Of(V(ob_calendar_event_details), v::active_event)));
}
// A student without the permission to move course items, on their own data.
bool StudentMayNotDrag() {
    if (!StudentAccount() || Is(G(v::loaded_student_from_teacher))) return false;
    return !Is(sched::Slot(G(v::permissions), 2));
}
int ViewDays() {
    return Of(V(ob_days), v::days).i32();
}
// The share of true flags in a serialised progress list; 0 for a list that holds none.
double Progress(const qf::Ctx& c, const V& text) {
    if (text.kind() != VALUE_STRING || Text(text).empty()) return 0;
    const V list = bi::ds_list_create(c);
    bi::ds_list_read(c, list, text);
    const int n = bi::ds_list_size(c, list).i32();
    double done = 0;
    for (int i = 0; i < n; ++i)
        if (bi::ds_list_find_value(c, list, i) == V(true)) ++done;
    bi::ds_list_destroy(c, list);
    return n > 0 ? done / n : 0;
}
// Draw Begin's start: the surface kept, the hover flag; false when nothing is to be rendered.
// Otherwise the block's surface is the target and the draw colour the base colour.
void KeepSurface(const qf::Ctx& c, bool partial) {
    const V surface = M(c, v::surface);
    if (!Is(bi::surface_exists(c, surface))) {
        M(c, v::surface) = bi::surface_create(c, V(M(c, v::w)) + V(1), V(M(c, v::h)) + V(1));
        M(c, v::update) = true;
    } else if (bi::surface_get_width(c, surface) != Floor(c, M(c, v::w)) ||
               bi::surface_get_height(c, surface) != Floor(c, M(c, v::h))) {
        bi::surface_resize(c, M(c, v::surface), M(c, v::w), partial ? bi::max(c, M(c, v::h), 1) : V(M(c, v::h)));
        M(c, v::update) = true;
    }
}
bool HoverMoved(const qf::Ctx& c, bool over) {
    PictureKey key;
    key << V(over);
    if (over) key << MouseX(c) << MouseY(c);
    return !SameKey(c, std::move(key));
}
bool BeginRender(const qf::Ctx& c, bool partial) {
    if (!Exists(c, ob_days_bottom) || !Exists(c, ob_days)) return false;
    if (days::BlocksPainted() && !Is(M(c, v::update))) return false;
    if (!Drawable(c) && !partial) return false;
    KeepSurface(c, partial);
    const bool over = InLivePanel(c) && OverBlock(c);
    if (over && !EventOpen(c)) M(c, v::mouse_hover) = true;
    const bool asked = Is(M(c, v::update)) || Is(Of(Panel(), v::update));
    if (!Is(M(c, v::mouse_hover)) && !asked) return false;
    // Under a resting pointer the picture stands.
    if (!HoverMoved(c, over) && !asked) return false;
    const V course = M(c, v::course);
    if (!sched::LiveInstance(c, course)) return false;
    bi::surface_set_target(c, M(c, v::surface));
    M(c, v::update) = false;
    const V color = Of(course, v::color);
    bi::draw_set_colour(c, over ? qf::CallScript(c, &qfl_Script_sc_color_selected_darker, color) : color);
    return true;
}
// The name after the header's label: with the course and the estimate in the one-day view.
V Name(const qf::Ctx& c) {
    V name = M(c, v::title);
    if (ViewDays() == 1)
        name = Cat(name, " (", Of(M(c, v::course), v::course_name), ") ~ ",
                   qf::CallScript(c, &qfl_Script_sc_time_duration_to_text, ItemSlot(c, 2)));
    return name;
}
// Draw Begin's end: the hover flag cleared once the pointer left, the picture copied to the panel.
void EndRender(const qf::Ctx& c) {
    bi::surface_reset_target(c);
    CopyToPanel(c);
}
void CopyToPanel(const qf::Ctx& c) {
    if (!(InPanel(c) && OverBlock(c))) M(c, v::mouse_hover) = false;
    bi::surface_set_target(c, Of(Panel(), v::surface));
    bi::draw_surface(c, M(c, v::surface), M(c, v::x), M(c, v::y));
    bi::surface_reset_target(c);
}
} // namespace app::blocks

using namespace app::blocks;

QF_EVENT(ob_day_course_event, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::surface) = bi::surface_create(s, 1, 1);
    M(s, v::start_date) = -1;
    M(s, v::course) = -1;
    M(s, v::course_item) = -1;
    M(s, v::item_occurence) = 0;
    M(s, v::time_weight) = 0;
    M(s, v::time_to_spend) = 0;
    M(s, v::title) = "";
    M(s, v::description) = "";
    M(s, v::line) = qf::NewArray();
    M(s, v::line_links) = qf::NewArray();
    M(s, v::w) = Exists(s, ob_days_bottom) ? Of(Panel(), v::day_w) - V(10) : V(200);
    M(s, v::h) = 0;
    M(s, v::h_old) = 0;
    for (const qf::Var* field : {&v::time_array, &v::draw_x, &v::draw_y, &v::draw_h, &v::draw_t}) M(s, *field) = 0;
    M(s, v::draw_order) = -1;
    M(s, v::update) = true;
    M(s, v::mouse_hover) = false;
    M(s, v::change) = false;
    const V tasks = bi::instance_create_layer(s, qf::BuiltinGet(s, v::x), qf::BuiltinGet(s, v::y), "la_10",
                                              ob_course_event_details_list_of_tasks);
    SetOf(tasks, v::day_course_event_id, SelfId(s));
    SetOf(tasks, v::h_max, V(INFINITY));
    M(s, v::tasks_id) = tasks;
}

QF_EVENT(ob_day_course_event, Destroy, 0) {
    qf::Event s(__func__, self, other);
    // A drag that reruns the plan goes on with the new block of the same item.
    if (Is(M(s, v::change))) {
        V drag = qf::NewArray();
        qf::SetIndex(drag, 0, M(s, v::course));
        qf::SetIndex(drag, 1, M(s, v::course_item));
        SetG(v::course_drag, drag);
    }
    FreeSurface(s);
    ForgetPicture(s);
    const V tasks = M(s, v::tasks_id);
    if (sched::LiveInstance(s, tasks)) bi::instance_destroy(s, tasks);
}

// The corner button's work, one step after the click: the item loses its due date.
QF_EVENT(ob_day_course_event, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::start_date) = -1;
    SetItemSlot(s, 3, -1);
    APP_CALL(sc_ai_change, true, true);
}

// Click: the corner button, taken only where a drag could start and with the block in view.
QF_EVENT(ob_day_course_event, Other, 21) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_days_bottom) || EventOpen(s) || StudentMayNotDrag() || !InPanel(s)) return;
    if (InCorner(s)) SetAlarm(s, 0, 1);
}

// Drag start: a press in the header band of a block in the week view.
QF_EVENT(ob_day_course_event, Other, 23) {
    qf::Event s(__func__, self, other);
    if (!Exists(s, ob_days_bottom) || !Exists(s, ob_days) || ViewDays() == 1) return;
    if (StudentMayNotDrag() || EventOpen(s)) return;
    M(s, v::change) = false;
    const V gestures(ob_gestures);
    if (!Exists(s, ob_gestures)) return;
    if (PointIn(Of(gestures, v::start_pos_x), Of(gestures, v::start_pos_y), Left(s), Top(s), M(s, v::w), Hm()) &&
        InPanel(s))
        M(s, v::change) = true;
}

// Drag move: the day column under the pointer, within the neighbouring items' due dates, becomes
// the item's due date; the plan is made again only when that day changes.
QF_EVENT(ob_day_course_event, Other, 24) {
    qf::Event s(__func__, self, other);
    if (!Is(M(s, v::change)) || EventOpen(s) || !Exists(s, ob_days_bottom) || !Exists(s, ob_days)) return;
    const V p = Panel();
    const V column = bi::clamp(s, bi::floor(s, (MouseX(s) - Of(p, v::x)) / Of(p, v::day_w)), 0, V(ViewDays() - 1));
    V d = Of(V(ob_days), v::view_start_date) + column;
    d = APP_CALL(sc_due_date_clamp, d, M(s, v::course), M(s, v::course_item));
    if (d == M(s, v::start_date).get()) return;
    M(s, v::start_date) = d;
    SetItemSlot(s, 3, d);
    APP_CALL(sc_ai_change, true, true);
}

// Drag end: the block is no longer dragged, whatever else is open.
QF_EVENT(ob_day_course_event, Other, 25) {
    qf::Event s(__func__, self, other);
    M(s, v::change) = false;
}

namespace {
// What a block's picture is made from, beside the pointer: while it is the same, the block keeps
// its picture, its texts and its wrapped description, and a redraw of the panel (a scroll)
// only copies the picture again. The pointer over the block still renders it every frame (its
// links light up under the pointer), from the kept texts.
bool SamePicture(const qf::Ctx& c, const V& course, const V& tasks, bool hasTasks) {
    const int k = M(c, v::course_item).get().i32();
    const V inputs[] = {M(c, v::w),
                        M(c, v::h),
                        Of(course, v::color),
                        Of(course, v::course_name),
                        sched::Slot(Of(course, v::start_times), k),
                        sched::Slot(Of(course, v::end_times), k),
                        ViewDays(),
                        M(c, v::title),
                        M(c, v::description),
                        M(c, v::start_date),
                        G(v::today),
                        ItemSlot(c, 2),
                        ItemSlot(c, 3),
                        ItemSlot(c, 4),
                        ItemSlot(c, 6),
                        ItemSlot(c, 9),
                        hasTasks ? te::FieldOr(tasks, v::ds_progress_string, Literal("")) : V(),
                        hasTasks ? te::FieldOr(tasks, v::ds_list_string, Literal("")) : V(),
                        G(v::primary),
                        G(v::primary_inverse),
                        G(v::alpha_highlight),
                        G(v::blue),
                        G(v::font_main),
                        G(v::font_main_bold),
                        Hm(),
                        Ehm()};
    constexpr int n = sizeof inputs / sizeof inputs[0];
    V key = M(c, v::picture_key);
    bool same = qf::Length(key) == n;
    for (int i = 0; same && i < n; ++i) same = At(key, i) == inputs[i];
    if (same) return true;
    if (qf::Length(key) != n) {
        key = qf::NewArray();
        M(c, v::picture_key) = key;
    }
    for (int i = 0; i < n; ++i) qf::SetIndex(key, i, inputs[i]);
    return false;
}
// The texts of a changed picture: the planned time and its width in the bold font, the name,
// the grade line and the wrapped description (into `line` and `line_links`).
void MakeTexts(const qf::Ctx& c, const V& course, const V& tasks, bool hasTasks) {
    const qf::Ctx& s = c;
    M(c, v::picture_progress) = Progress(c, hasTasks ? te::FieldOr(tasks, v::ds_progress_string, Literal("")) : V());
    const int k = M(c, v::course_item).get().i32();
    const V start = sched::Slot(Of(course, v::start_times), k), end = sched::Slot(Of(course, v::end_times), k);
    V time = Literal("");
    if (!(start == V(1439) && end == V(1439))) {
        time = APP_CALL(sc_time_to_text, end);
        if (ViewDays() == 1) time = Cat(APP_CALL(sc_time_to_text, start), "-", time);
    }
    M(c, v::picture_time) = time;
    bi::draw_set_font(c, G(v::font_main_bold));
    M(c, v::picture_time_w) = bi::string_width(c, Cat(time, " "));
    bi::draw_set_font(c, G(v::font_main));
    V name = M(c, v::title);
    if (ViewDays() == 1)
        name = Cat(name, " (", Of(course, v::course_name), ") ~ ", APP_CALL(sc_time_duration_to_text, ItemSlot(c, 2)));
    M(c, v::picture_name) = name;
    // The grade line in the longest form the block's width holds: right-aligned, a cut would fall
    // on its start and leave "ur grade: 88%".
    const V grade = ItemSlot(c, 9);
    M(c, v::picture_grade) = Literal("");
    if (grade != V(-1)) {
        const V percent = Cat(bi::string(c, grade), "%");
        const std::vector<V> forms =
            ItemSlot(c, 4) == V(0) ? std::vector<V>{V("Verified as completed"), V("Verified")}
                                   : std::vector<V>{Cat("Your grade: ", percent), Cat("Grade: ", percent), percent};
        const V room = V(M(c, v::w)) - V(10);
        M(c, v::picture_grade) = forms.back();
        for (const V& form : forms)
            if (!(bi::string_width(c, form) > room)) {
                M(c, v::picture_grade) = form;
                break;
            }
    }
    APP_CALL(sc_text_multiline, M(c, v::description), V(M(c, v::w)) - V(10), true);
}
// Where the task list stands: below the header, the grade line and the description's rows.
V TasksY(const qf::Ctx& c) {
    const V hm = Hm(), ehm = Ehm();
    V tasksY = Top(c) + hm + V(5);
    if (ItemSlot(c, 9) != V(-1)) tasksY = tasksY + ehm;
    const V line = M(c, v::line);
    const int rows = qf::Length(line);
    if (rows > 0 && !(rows == 1 && sched::Slot(At(line, 0), 0) == Literal(""))) tasksY = tasksY + V(rows) * ehm + V(5);
    return tasksY;
}
void PlaceTasks(const qf::Ctx& c, const V& tasks) {
    const V tasksY = TasksY(c);
    SetOf(tasks, v::x, Left(c) + V(5));
    SetOf(tasks, v::y, tasksY);
    const V bar = te::FieldOr(tasks, v::scrollbar_id, -4);
    if (sched::LiveInstance(c, bar)) {
        SetOf(bar, v::x, Of(tasks, v::x) + Of(tasks, v::w));
        SetOf(bar, v::y, tasksY);
    }
}
} // namespace

QF_EVENT(ob_day_course_event, Draw, 72) {
    qf::Event s(__func__, self, other);
    // While the blocks are quiet and the pointer is off the panel, this block is known to find
    // nothing to do, without a look at it.
    if (bool inPanel = true; days::BlocksQuiet() && days::PointerInPanelNoted(&inPanel) && !inPanel) {
        days::NoteBlockVisit(false);
        return;
    }
    // Every return up to the one where nothing is asked finds nothing to do; an error that leaves
    // the event counts as something done, so that it is met again in the next frame.
    struct Visit {
        bool acting = false;
        ~Visit() { days::NoteBlockVisit(acting || std::uncaught_exceptions() > 0); }
    } visit;
    const days::ViewAsks& asks = days::Asks(s);
    if (!asks.panel || !asks.controller || !Drawable(s)) return;
    // Painted by the panel's own Draw Begin in this frame, unless asked again since.
    if (days::BlocksPainted() && !Is(M(s, v::update))) return;
    // The panel's test first (as the panel noted it in this step's drawing): while the pointer is
    // elsewhere it answers for every block; the open-event test is asked only of the block under
    // the pointer.
    bool inPanel = false;
    if (!days::PointerInPanelNoted(&inPanel)) inPanel = InLivePanel(s);
    const bool over = inPanel && OverBlock(s);
    if (over && !EventOpen(s)) M(s, v::mouse_hover) = true;
    // Nothing asked: the panel's picture holds the block's, and the block's own surface is looked
    // at (made again, or resized, which asks for a render) when the block or the panel next asks.
    if (!Is(M(s, v::mouse_hover)) && !Is(M(s, v::update)) && !days::Asks(s).panelUpdate) return;
    // Under a resting pointer the picture stands: the block renders when the pointer came, went or
    // moved over it (its darker band, the corner and the links follow the pointer).
    const bool hoverMoved = HoverMoved(s, over);
    if (!hoverMoved && !Is(M(s, v::update)) && !days::Asks(s).panelUpdate) return;
    visit.acting = true;
    KeepSurface(s, false);
    const bool asked = hoverMoved || Is(M(s, v::update));
    const V course = M(s, v::course);
    if (!sched::LiveInstance(s, course)) return;
    const V tasks = M(s, v::tasks_id);
    const bool hasTasks = sched::LiveInstance(s, tasks);
    const bool same = SamePicture(s, course, tasks, hasTasks);
    if (!same) MakeTexts(s, course, tasks, hasTasks);
    if (same && !asked) {
        // The panel redraws, the block did not change: its picture is copied where it now stands.
        if (hasTasks) {
            PlaceTasks(s, tasks);
            SetOf(tasks, v::update, true);
        }
        CopyToPanel(s);
        return;
    }
    bi::surface_set_target(s, M(s, v::surface));
    M(s, v::update) = false;
    const V color = Of(course, v::color);
    bi::draw_set_colour(s, over ? APP_CALL(sc_color_selected_darker, color) : color);
    const double progress = Num(M(s, v::picture_progress));
    const V w = M(s, v::w), h = M(s, v::h), hm = Hm(), ehm = Ehm();
    V band = bi::draw_get_colour(s);
    V back = bi::merge_colour(s, G(v::primary), color, G(v::alpha_highlight));
    if (!(progress < 1)) {
        back = bi::merge_colour(s, G(v::primary), color, G(v::alpha_highlight) / V(2));
        band = bi::merge_colour(s, G(v::primary), band, 0.5);
        bi::draw_set_colour(s, band);
    }
    bi::draw_clear(s, back);
    bi::draw_rectangle(s, 1, 1, w - V(1), hm - V(1), false);
    if (M(s, v::start_date).get() < G(v::today) && progress < 1) {
        bi::draw_set_colour(s, kRed);
        bi::draw_rectangle(s, 1, 1, w - V(2), h - V(2), true);
    }
    // The header: the planned time in bold, then the name.
    const V textColor = APP_CALL(sc_text_color, color);
    bi::draw_set_colour(s, textColor);
    bi::draw_set_valign(s, 1);
    bi::draw_set_halign(s, 0);
    bi::draw_set_font(s, G(v::font_main_bold));
    bi::draw_text(s, 5, hm / V(2), M(s, v::picture_time));
    bi::draw_set_font(s, G(v::font_main));
    bi::draw_text(s, V(5) + V(M(s, v::picture_time_w)), hm / V(2), M(s, v::picture_name));
    // The corner: the due-date button, or the completion mark.
    if (ItemSlot(s, 3) != V(-1) || ItemSlot(s, 6) != V(-1)) {
        bi::draw_set_colour(s, band);
        bi::draw_rectangle(s, w - hm, 1, w - V(1), hm - V(1), false);
        int icon = kDoneIcon;
        if (ItemSlot(s, 3) != V(-1)) {
            if (InCorner(s)) {
                bi::draw_set_colour(s, bi::merge_colour(s, color, APP_CALL(sc_color_selected_darker, color), 0.25));
                bi::draw_rectangle(s, w - hm, 1, w - V(1), hm - V(1), false);
            }
            icon = kDueIcon;
        }
        bi::draw_sprite_stretched_ext(s, icon, -1, w - hm + V(1), 2, hm - V(4), hm - V(4),
                                      bi::merge_colour(s, kGrey, textColor, 0.5), 1);
    }
    bi::draw_set_valign(s, 0);
    bi::draw_set_colour(s, G(v::primary_inverse));
    const V grade = ItemSlot(s, 9);
    if (grade != V(-1)) {
        // Even the shortest form too wide: it starts at the left, so the cut falls at its end.
        const V line = M(s, v::picture_grade);
        if (bi::string_width(s, line) > w - V(10)) {
            bi::draw_text(s, 5, hm + V(5), line);
        } else {
            bi::draw_set_halign(s, 2);
            bi::draw_text(s, w - V(5), hm + V(5), line);
            bi::draw_set_halign(s, 0);
        }
    }
    if (hasTasks) {
        qf::Ctx in = s;
        for (qf::With with(in, tasks); with.next();) {
            M(in, v::course_color) = back;
            M(in, v::w) = w - V(10);
            // The list reads and lays out its tasks again only when the picture changed, and then
            // only when what its rows are made from changed too (a resize has laid it out already).
            if (!same) items::LayOutTasks(in, true);
            M(in, v::update) = true;
        }
    }
    const V line = M(s, v::line);
    const int rows = qf::Length(line);
    if (rows > 0 && !(rows == 1 && sched::Slot(At(line, 0), 0) == Literal(""))) {
        const V ty = grade != V(-1) ? hm + V(5) + ehm : hm + V(5);
        APP_CALL(sc_draw_text_links, 5, ty, line, M(s, v::line_links), Left(s), Top(s), G(v::blue), false, true);
    }
    if (hasTasks) PlaceTasks(s, tasks);
    EndRender(s);
}

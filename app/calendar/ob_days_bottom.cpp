// The course-work panel of the day and week view: the scheduler's work blocks of each day stacked
// in its column, by day, course order and item; its days off hatched; in the one-day view the line
// that sets the day's free time against its school work.
#include "app/calendar/DayView.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

using namespace app;

namespace {
using days::ViewDays;
using days::ViewStart;
double Number(const V& value) {
    const double x = Num(value);
    return std::isfinite(x) ? x : 0;
}

// Every block's height from its task list, grade row and text rows; a changed height asks the
// panel to place the blocks again in this frame. False when a block's rows or its course's items
// cannot be watched.
bool MeasureBlocks(const qf::Ctx& c) {
    const V mid = G(v::height_mid), e = G(v::event_height_max);
    bool changed = false, watched = true;
    // Blocks of one course follow each other: its items are looked up once for them (nothing
    // runs between two blocks of the pass that could end the course or change its items).
    V lastCourse, lastItems;
    bool lastLive = false;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_day_course_event)); w.next();) {
        const V tasks = M(in, v::tasks_id);
        V h;
        if (tasks != V(-4) && sched::LiveInstance(in, tasks)) {
            h = Of(tasks, v::h) + mid + V(10);
            const V course = M(in, v::course);
            const double item = Num(M(in, v::course_item));
            if (!(course.kind() == lastCourse.kind() && course == lastCourse)) {
                lastCourse = course;
                lastLive = sched::LiveInstance(in, course);
                lastItems = lastLive ? Of(course, v::course_content) : V();
                watched = days::WatchRows(lastItems) && watched;
            }
            if (lastLive && item >= 0) {
                const V grade = sched::Slot(sched::Slot(lastItems, int(item)), 9);
                if (!grade.undefined() && grade != V(-1)) h = h + e;
            }
        } else {
            h = mid + V(5);
        }
        const V line = M(in, v::line);
        watched = days::WatchRows(line) && watched;
        const int rows = qf::Length(line);
        const V first = rows == 1 ? sched::Slot(At(line, 0), 0) : V();
        const bool empty = first.kind() == VALUE_STRING && first.text()[0] == '\0';
        if (rows >= 1 && !empty) h = h + V(rows) * e + V(5);
        M(in, v::h) = h;
        if (h != V(M(in, v::h_old))) {
            M(in, v::h_old) = h;
            changed = true;
        }
    }
    if (changed) M(c, v::update) = true;
    return watched;
}

// Asked in every Draw Begin, the heights are taken again only when something the pass reads may
// have changed: the live instances (a block, a task list or a course made or destroyed), a
// block's task list, course, item, rows or heights, a task list's height, a course's items, the
// two row heights. Otherwise every block holds the height the last pass wrote, equal to its
// `h_old`, and the pass would write the same and ask nothing.
days::KeptPass g_heightsKept;
void HeightPass(const qf::Ctx& c) {
    if (g_heightsKept.Holds(c, days::kHeightPass)) return;
    for (const qf::Var* slot : {&v::tasks_id, &v::h, &v::h_old, &v::course, &v::course_item, &v::course_content,
                                &v::line, &v::height_mid, &v::event_height_max})
        qf::WatchSlot(slot->id, days::kHeightPass);
    if (MeasureBlocks(c))
        g_heightsKept.Take(c, days::kHeightPass);
    else
        g_heightsKept = {};
}

// The blocks stacked per day, 5 pixels apart from 5 below the top, sorted by their day, their
// course's order and their item, compared as numbers.
void Place(const qf::Ctx& c) {
    struct Entry {
        double day, order, item;
        V id;
    };
    std::vector<Entry> entries;
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_day_course_event)); w.next();) {
        const V course = M(in, v::course);
        const double order = sched::LiveInstance(in, course) ? Number(Of(course, v::order)) : 0;
        entries.push_back({std::floor(Number(M(in, v::start_date))), order, Number(M(in, v::course_item)), SelfId(in)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return std::tie(a.day, a.order, a.item) < std::tie(b.day, b.order, b.item);
    });
    const V offset = M(c, v::draw_y_offset), dayW = M(c, v::day_w), start = ViewStart(c);
    V acc = 0, prev = -1, total = M(c, v::h);
    for (const Entry& entry : entries) {
        if (!sched::LiveInstance(c, entry.id)) continue;
        // The block's day: a start with a time of day stacks and stands in the column of its day.
        const V day = entry.day;
        if (day != prev) {
            prev = day;
            acc = offset + V(5);
        }
        SetOf(entry.id, v::x, (day - start) * dayW + V(5));
        SetOf(entry.id, v::y, acc);
        acc = acc + Of(entry.id, v::h) + V(5);
        if (acc - offset > total) total = acc - offset;
    }
    M(c, v::surface_total_h) = total;
    // Content that shrank leaves the offset past its end: it is brought back and the blocks placed
    // again at once (the content's height does not depend on the offset, so once is enough).
    const V clamped = bi::clamp(c, offset, V(M(c, v::h)) - total, 0);
    if (clamped != offset) {
        M(c, v::draw_y_offset) = clamped;
        Place(c);
    }
}

// After a render every block copies its picture into the panel (its Draw Begin comes after this
// one). They do it here, inside one switch to the panel's surface: the switch each block makes to
// copy then finds that surface set already, where the graphics driver would otherwise finish its
// work and bind the surface again once a block. Blocks do not overlap, so the order of the copies
// does not show.
void PaintBlocks(const qf::Ctx& c) {
    if (days::PaintInside(c, ob_day_course_event)) days::NoteBlocksPainted(true);
}

void Render(const qf::Ctx& c) {
    // The work blocks are not asked to render: each renders when what it shows changed and
    // otherwise copies its kept picture into the new background.
    days::BeginBackground(c, -1);
    days::Separators(c);
    bi::surface_reset_target(c);
    // The task lists copy themselves into the new background (see CopyNeeded).
    NoteOwnerRendered(c);
}

// The day's free time against its school work, or nothing when the day lies outside the arrays.
void FreeTimeLine(const qf::Ctx& c) {
    V store(ob_persistent_events);
    if (!Exists(c, ob_persistent_events)) return;
    const double earliest = Num(Of(store, v::earliest_course_date));
    if (!std::isfinite(earliest) || earliest == -1) return;
    const double k = std::trunc(Num(ViewStart(c)) - earliest);
    // The daily figures come with the account's first plan: a store made since has none yet.
    V freeList, workList;
    {
        qf::Ctx in = c;
        for (qf::With w(in, store); w.next();)
            if (M(in, v::minutes_free).exists() && M(in, v::minutes_school_work).exists())
                freeList = M(in, v::minutes_free), workList = M(in, v::minutes_school_work);
    }
    if (!(k >= 0 && k < qf::Length(freeList) && k < qf::Length(workList))) return;
    const double free = Number(At(freeList, int(k))), work = Number(At(workList, int(k)));
    // Drawn every frame: the sentence is joined again only when the two durations change.
    const V key = M(c, v::free_time_key);
    if (!(qf::Length(key) == 2 && At(key, 0) == V(free) && At(key, 1) == V(work))) {
        V made = qf::NewArray();
        qf::SetIndex(made, 0, free);
        qf::SetIndex(made, 1, work);
        M(c, v::free_time_key) = made;
        if (V(free) == V(0))
            M(c, v::free_time_text) = "It looks like you have no free time to do your school work";
        else
            M(c, v::free_time_text) =
                V("You have ") + qf::CallScript(c, &qfl_Script_sc_time_duration_to_text, std::floor(free)) +
                V(" to finish ") + qf::CallScript(c, &qfl_Script_sc_time_duration_to_text, std::floor(work)) +
                V(" of school work");
    }
    const V text = M(c, v::free_time_text);
    // Font, alpha and vertical alignment are whatever the draws before this one left.
    bi::draw_set_colour(c, std::floor(free) >= std::floor(work) ? G(v::primary_inverse) : V(255));
    bi::draw_set_halign(c, 1);
    bi::draw_text(c, V(M(c, v::x)) + V(M(c, v::w)) / V(2), V(M(c, v::y)) - G(v::event_height_max), text);
    bi::draw_set_halign(c, 0);
}
} // namespace

QF_EVENT(ob_days_bottom, Create, 0) {
    qf::Event s(__func__, self, other);
    qf::BuiltinSet(s, v::depth, qf::BuiltinGet(s, v::depth) + V(1));
    M(s, v::days) = days::ShownDays(Of(V(ob_persistent), v::days));
    M(s, v::surface) = bi::surface_create(s, 1, 1);
    M(s, v::w) = 950;
    M(s, v::h) = 10;
    M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
    M(s, v::update) = true;
    M(s, v::surface_total_h) = M(s, v::h);
    M(s, v::draw_y_offset) = 0;
    M(s, v::scrollbar_id) = days::NewScrollbar(s);
    M(s, v::show_string) = false;
    M(s, v::free_time_key) = -1;
}

QF_EVENT(ob_days_bottom, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    ForgetOwner(s);
}

// The re-clamp timer the side panel arms after its list changed the content.
QF_EVENT(ob_days_bottom, Alarm, 0) {
    qf::Event s(__func__, self, other);
    const V offset = M(s, v::draw_y_offset);
    const V clamped = bi::clamp(s, offset, V(M(s, v::h)) - V(M(s, v::surface_total_h)), 0);
    if (clamped != offset) {
        M(s, v::draw_y_offset) = clamped;
        M(s, v::update) = true;
    }
}

QF_EVENT(ob_days_bottom, Draw, 72) {
    qf::Event s(__func__, self, other);
    days::NoteBlocksPainted(false);
    days::BeginBlockPass(s);
    days::NotePointerInPanel(PointIn(MouseX(s), MouseY(s), M(s, v::x), M(s, v::y), M(s, v::w), M(s, v::h)));
    // A panel of no size keeps its surface and draws nothing until it has one again.
    if (!days::Drawable(M(s, v::w), M(s, v::h))) return;
    const V surface = M(s, v::surface);
    if (!Is(bi::surface_exists(s, surface))) {
        M(s, v::surface) = bi::surface_create(s, V(M(s, v::w)) + V(1), V(M(s, v::h)) + V(1));
        M(s, v::update) = true;
    } else if (bi::surface_get_width(s, surface) != bi::floor(s, M(s, v::w)) ||
               bi::surface_get_height(s, surface) != bi::floor(s, M(s, v::h))) {
        bi::surface_resize(s, surface, M(s, v::w), M(s, v::h));
        M(s, v::day_w) = V(M(s, v::w)) / V(M(s, v::days));
        M(s, v::update) = true;
    }
    HeightPass(s);
    if (!Is(M(s, v::update))) return;
    Render(s);
    Place(s);
    const V bar = M(s, v::scrollbar_id);
    qf::Ctx in = s;
    if (sched::LiveInstance(s, bar))
        for (qf::With w(in, bar); w.next();) bi::event_user(in, 0);
    PaintBlocks(s);
}

QF_EVENT(ob_days_bottom, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V x = M(s, v::x), y = M(s, v::y), w = M(s, v::w);
    if (days::Drawable(w, M(s, v::h)) && Is(bi::surface_exists(s, M(s, v::surface)))) {
        bi::draw_surface(s, M(s, v::surface), x, y);
        bi::draw_set_colour(s, G(v::accent));
        bi::draw_line(s, x, y, x + w, y);
        if (ViewDays(s) == 1 && days::True(M(s, v::show_string))) FreeTimeLine(s);
    }
    // Cleared only when it asks, as the strip's is.
    if (Is(M(s, v::update))) M(s, v::update) = false;
}

// The day and week view's shared readers and the hatching its two panels draw.
#include "app/calendar/DayView.h"
#include "app/calendar/Calendar.h"
#include "app/scheduler/Scheduler.h"
#include "app/ui/Widget.h"

#include <algorithm>
#include <cmath>

namespace app::days {

int ShownDays(const V& days) {
    return Num(days) == 1 ? 1 : 7;
}

V Anchor(const V& anchor) {
    const double a = Num(anchor);
    return std::isfinite(a) && a >= 0 ? anchor : G(v::today);
}

V FirstShownDay(const qf::Ctx& c, const V& anchor, int days) {
    const V a = Anchor(anchor);
    const V day = WholeDayOf(c, a);
    // The Monday of the anchor's week; a Sunday anchor has weekday 0 and so gives the next Monday,
    // in the one-day view as in the week view.
    const V monday = day - V(sched::Weekday(c, Num(day))) + V(1);
    const V runStart = WholeDayOf(c, a - V(days) + V(1));
    return runStart > monday ? runStart : monday;
}

Axis TimeAxis() {
    Axis axis;
    V type = G(v::day_display_type);
    if (type.kind() == VALUE_STRING && std::string(type.text()) == "24") return axis;
    const double start = Num(G(v::school_start_time_default)), end = Num(G(v::school_end_time_default));
    // A school day that ends at or before its start has no span to divide by: the whole day.
    if (!(std::isfinite(start) && std::isfinite(end)) || !(V(end) > V(start))) return axis;
    axis.start = start;
    axis.end = end;
    axis.school = true;
    return axis;
}

std::vector<std::pair<double, double>> Breaks() {
    return sched::SortedBreaks();
}

bool Flag(const qf::Var& global, int k) {
    return True(sched::Slot(G(global), k));
}

bool DayOff(const qf::Ctx& c, const V& day) {
    if (!std::isfinite(Num(day))) return false;
    return Flag(v::weekday_off_default, sched::Weekday(c, Num(day)));
}

bool Restricted() {
    return True(sched::Slot(sched::Slot(G(v::accounts), 0), 2)) && !True(G(v::loaded_student_from_teacher));
}

V HatchAlpha(const qf::Ctx& c) {
    return bi::clamp(c, V(Num(G(v::alpha_highlight))) * V(5), 0, 1);
}

void Hatch(const qf::Ctx& c, double a, double b, double H) {
    const double s = b - a;
    if (!(s > 0) || !(H > 0)) return;
    for (double j = 0; j < H + s; j += 10) {
        if (j < s)
            bi::draw_line(c, a + j, 0, a, j);
        else if (j > H)
            bi::draw_line(c, b, j - s, a + j - H, H);
        else
            bi::draw_line(c, b, j - s, a, j);
    }
}

int ViewDays(const qf::Ctx& c) {
    return ShownDays(FieldOr(c, ob_days, v::days, 7));
}

V ViewStart(const qf::Ctx& c) {
    return FieldOr(c, ob_days, v::view_start_date, G(v::today));
}

void BeginBackground(const qf::Ctx& c, int blocks) {
    qf::Ctx in = c;
    if (blocks >= 0)
        for (qf::With w(in, V(blocks)); w.next();) M(in, v::update) = true;
    const double width = Num(M(c, v::w)), H = Num(M(c, v::h));
    const int D = ViewDays(c);
    const V start = ViewStart(c);
    bi::surface_set_target(c, M(c, v::surface));
    bi::draw_clear(c, G(v::primary));
    bi::draw_set_colour(c, G(v::accent));
    bi::draw_set_alpha(c, HatchAlpha(c));
    for (int i = 0; i < D; ++i)
        if (DayOff(c, start + V(i))) Hatch(c, width / D * i, width / D * (i + 1), H);
}

namespace {
bool g_barsPainted = false, g_blocksPainted = false;
} // namespace

void NoteBarsPainted(bool painted) {
    g_barsPainted = painted;
}

bool BarsPainted() {
    return g_barsPainted;
}

void NoteBlocksPainted(bool painted) {
    g_blocksPainted = painted;
}

bool BlocksPainted() {
    return g_blocksPainted;
}

namespace {
std::int64_t g_pointerStep = -1;
bool g_pointerInPanel = false;
} // namespace

void NotePointerInPanel(bool inside) {
    g_pointerStep = qf::StepNumber();
    g_pointerInPanel = inside;
}

bool PointerInPanelNoted(bool* inside) {
    if (g_pointerStep != qf::StepNumber()) return false;
    *inside = g_pointerInPanel;
    return true;
}

namespace {
struct KeptAsks {
    bool taken = false;
    std::uint64_t instances = 0, writes = 0;
    ViewAsks asks;
} g_asks;
} // namespace

const ViewAsks& Asks(const qf::Ctx& c) {
    KeptAsks& k = g_asks;
    if (k.taken && k.instances == qf::InstanceListChanges() && k.writes == qf::WatchedSlotWrites(kAsksPass))
        return k.asks;
    qf::WatchSlot(v::update.id, kAsksPass);
    ViewAsks a;
    a.strip = Exists(c, ob_days_top);
    a.panel = Exists(c, ob_days_bottom);
    a.controller = Exists(c, ob_days);
    a.stripUpdate = a.strip && Is(Of(V(ob_days_top), v::update));
    a.panelUpdate = a.panel && Is(Of(V(ob_days_bottom), v::update));
    // Taken after the reads, which write nothing.
    k = {true, qf::InstanceListChanges(), qf::WatchedSlotWrites(kAsksPass), a};
    return k.asks;
}

namespace {
// The live instances of a kind, counted again only after a change of the live instances.
struct LiveCount {
    std::uint64_t countedAt = 0;
    int count = -1;
    template <typename Count> int Get(Count counted) {
        if (count < 0 || countedAt != qf::InstanceListChanges()) {
            count = counted();
            countedAt = qf::InstanceListChanges();
        }
        return count;
    }
};

// One pass of like instances' Draw Begins from one start to the next (the bars, the full work
// blocks): quiet after a whole pass in which none of them found anything to do, while the live
// instances are the same and no slot of the pass's watch group has been written. A pass is whole
// when it saw as many instances as are live (a hidden one is not drawn, so it is not seen, and may
// still be asking).
struct QuietPass {
    PassGroup group;
    bool open = false, acting = false, quiet = false;
    std::uint64_t instances = 0, writes = 0;
    int visits = 0;

    explicit QuietPass(PassGroup g) : group(g) {}
    // `live` gives the live instances' number, asked only when the rest holds.
    template <typename Live> void Begin(Live live) {
        const std::uint64_t nowInstances = qf::InstanceListChanges(), nowWrites = qf::WatchedSlotWrites(group);
        quiet = open && !acting && instances == nowInstances && writes == nowWrites && visits == live();
        open = true;
        acting = false;
        instances = nowInstances;
        writes = nowWrites;
        visits = 0;
    }
    bool Quiet() const {
        return quiet && instances == qf::InstanceListChanges() && writes == qf::WatchedSlotWrites(group);
    }
    void Visit(bool acted) {
        ++visits;
        if (acted) acting = true;
    }
};

QuietPass g_barPass(kAsksPass), g_blockPass(kBlocksPass);
LiveCount g_bars, g_fullBlocks;
} // namespace

void BeginBarPass(const qf::Ctx& c) {
    qf::WatchSlot(v::update.id, kAsksPass);
    g_barPass.Begin([&c] { return g_bars.Get([&c] { return bi::instance_number(c, ob_day_calendar_event).i32(); }); });
}

bool BarsQuiet() {
    return g_barPass.Quiet();
}

void NoteBarVisit(bool painting) {
    g_barPass.Visit(painting);
}

void BeginBlockPass(const qf::Ctx& c) {
    for (const qf::Var* read : {&v::update, &v::mouse_hover, &v::w, &v::h}) qf::WatchSlot(read->id, kBlocksPass);
    // The full blocks: the partial ones are the object's children, with a Draw Begin of their own.
    g_blockPass.Begin([&c] {
        return g_fullBlocks.Get([&c] {
            return bi::instance_number(c, ob_day_course_event).i32() -
                   bi::instance_number(c, ob_day_course_event_partial).i32();
        });
    });
}

bool BlocksQuiet() {
    return g_blockPass.Quiet();
}

void NoteBlockVisit(bool acting) {
    g_blockPass.Visit(acting);
}

bool PaintInside(const qf::Ctx& c, int object) {
    const V surface = M(c, v::surface);
    if (!Is(bi::surface_exists(c, surface))) return false;
    bi::surface_set_target(c, surface);
    qf::Ctx in = c;
    for (qf::With w(in, V(object)); w.next();) bi::event_perform(in, 8, 72);
    bi::surface_reset_target(c);
    return true;
}

bool WatchRows(const V& array) {
    if (array.kind() == VALUE_OBJECT) return false;
    qf::Watch(array.raw());
    for (int k = 0; k < qf::Length(array); ++k) {
        const RValue* row = qf::ItemAt(array, k);
        if (!row) return false;
        qf::Watch(*row);
    }
    return true;
}

void UserEventOf(const qf::Ctx& c, const V& target, int n) {
    const RValue& raw = target.raw();
    std::int32_t id = -1;
    if (target.kind() == VALUE_REF)
        id = static_cast<std::int32_t>(raw.v64);
    else if (target.kind() == VALUE_REAL || target.kind() == VALUE_INT32 || target.kind() == VALUE_INT64)
        id = target.i32();
    if (id < FUNCTION_ID_SCRIPT_BASE) {
        qf::Ctx in = c;
        for (qf::With w(in, target); w.next();) bi::event_user(in, n);
        return;
    }
    CInstance* instance = Instance_FindById(id);
    if (!instance) return;
    const std::uint32_t flags = Instance_GetFlags(instance);
    if ((flags & kInstanceCreated) == 0 || (flags & kInstanceNotLive) != 0) return;
    bi::event_user(qf::Ctx{instance, c.self}, n);
}

void Separators(const qf::Ctx& c) {
    bi::draw_set_alpha(c, 1);
    const V dayW = M(c, v::day_w), H = M(c, v::h);
    for (int i = 1; i < ViewDays(c); ++i) bi::draw_line(c, dayW * V(i), 0, dayW * V(i), H);
}

V NewScrollbar(const qf::Ctx& c) {
    const V id = qf::BuiltinGet(c, v::id), h = M(c, v::h);
    const V bar = bi::instance_create_layer(c, M(c, v::x), V(M(c, v::y)) + h, "la_10", ob_scrollbar);
    qf::Ctx in = c;
    for (qf::With w(in, bar); w.next();) {
        M(in, v::h) = h;
        M(in, v::parent_id) = id;
        bi::event_user(in, 0);
    }
    return bar;
}

bool Drawable(const V& w, const V& h) {
    return std::floor(Num(w)) >= 1 && std::floor(Num(h)) >= 1;
}

} // namespace app::days

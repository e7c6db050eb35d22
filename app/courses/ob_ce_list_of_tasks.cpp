// The editable task list of a course item: one multi-line row per task, a remove button left of
// each row, an add button beside each row's lower right corner and one above the first row. The
// tasks and their progress flags are kept as serialised lists of the same length; every insert
// and removal changes both at the same index. The list draws into its owner's surface.
#include "app/courses/Pages.h"
#include "app/ui/Widget.h"

using namespace app;
namespace pv = app::cp::v;
namespace pb = app::cp::bi;

namespace {
constexpr int kAddIcon = 3, kRemoveIcon = 7;
constexpr double kRed = 255;

V E() {
    return G(pv::event_height_max);
}
V Rows(const qf::Ctx& c) {
    const V rows = M(c, pv::ds_list_ids);
    return rows.kind() == VALUE_ARRAY ? rows : qf::NewArray();
}
V Owner(const qf::Ctx& c) {
    return M(c, pv::draw_to_surface);
}
// A row's text with its chips' markers written back as their codes.
V StoredText(const qf::Ctx& c, const V& row) {
    V t = cp::Field(row, pv::text, "");
    if (t.kind() != VALUE_STRING) t = bi::string(c, t);
    for (const V& chip : cp::ChipsOf(c, row))
        t = bi::string_replace_all(c, t, cp::Field(chip, pv::title, ""), cp::Field(chip, pv::code, ""));
    return t;
}
// The buttons' corners relative to the owner: the add buttons right of the rows, above the
// first row and below each row; each row's remove button level with its top.
V AddX(const qf::Ctx& c, const V& row) {
    const V owner = Owner(c);
    return V(M(c, pv::x)) - Of(owner, pv::x) + E() + V(5) + cp::Field(row, pv::w, 0) + V(5);
}
V AddBelowY(const qf::Ctx& c, const V& row) {
    return cp::Field(row, pv::y, 0) + cp::Field(row, pv::h, 0) - Of(Owner(c), pv::y) - E() / V(2) + V(5);
}
V RemoveX(const qf::Ctx& c) {
    return V(M(c, pv::x)) - Of(Owner(c), pv::x);
}
V RemoveY(const qf::Ctx& c, const V& row) {
    return cp::Field(row, pv::y, 0) - Of(Owner(c), pv::y);
}
// A button's square (corner relative to the owner) under the pointer inside the owner.
bool Hit(const qf::Ctx& c, const V& bx, const V& by) {
    const V owner = Owner(c);
    const V left = Of(owner, pv::x) + bx, top = Of(owner, pv::y) + by;
    return PointIn(MouseX(c), MouseY(c), left, top, E(), E()) && MouseInSurface(c);
}
void AddAt(const qf::Ctx& c, int p) {
    bi::event_user(c, 2);
    const V list = bi::ds_list_create(c);
    bi::ds_list_read(c, list, M(c, pv::ds_list_string));
    M(c, pv::activate_index) = p;
    pb::ds_list_insert(c, list, p, "");
    M(c, pv::ds_list_string) = bi::ds_list_write(c, list);
    bi::ds_list_read(c, list, M(c, pv::ds_progress_string));
    pb::ds_list_insert(c, list, p, false);
    M(c, pv::ds_progress_string) = bi::ds_list_write(c, list);
    bi::ds_list_destroy(c, list);
    bi::event_user(c, 1);
}
void RemoveAt(const qf::Ctx& c, int r) {
    const V rows = Rows(c);
    if (qf::Length(rows) == 1) {
        const V row = At(rows, 0);
        SetOf(row, pv::text, "");
        SetOf(row, pv::change, true);
        SetOf(row, pv::update, true);
        M(c, pv::ds_progress_string) = G(pv::one_false_entry_ds_list_string);
        bi::event_user(c, 2);
        return;
    }
    for (int k = 0; k < qf::Length(rows); ++k) SetOf(At(rows, k), pv::text, StoredText(c, At(rows, k)));
    bi::event_user(c, 2);
    V list = bi::ds_list_create(c);
    for (int k = 0; k < qf::Length(rows); ++k)
        if (k != r) bi::ds_list_add(c, list, cp::Field(At(rows, k), pv::text, ""));
    M(c, pv::ds_list_string) = bi::ds_list_write(c, list);
    bi::ds_list_destroy(c, list);
    list = bi::ds_list_create(c);
    bi::ds_list_read(c, list, M(c, pv::ds_progress_string));
    bi::ds_list_delete(c, list, r);
    M(c, pv::ds_progress_string) = bi::ds_list_write(c, list);
    bi::ds_list_destroy(c, list);
    bi::event_user(c, 1);
}
// The progress list made as long as the task list: padded with false, or cut (older files and
// the dashboard's edits may hold fewer or more flags than tasks).
void FitProgress(const qf::Ctx& c, int tasks) {
    const V list = bi::ds_list_create(c);
    const V progress = M(c, pv::ds_progress_string);
    if (progress.kind() == VALUE_STRING) bi::ds_list_read(c, list, progress);
    int n = bi::ds_list_size(c, list).i32();
    if (n != tasks) {
        while (n < tasks) bi::ds_list_add(c, list, false), ++n;
        while (n > tasks) bi::ds_list_delete(c, list, --n);
        M(c, pv::ds_progress_string) = bi::ds_list_write(c, list);
    }
    bi::ds_list_destroy(c, list);
}
} // namespace

QF_EVENT(ob_ce_list_of_tasks, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, pv::color) = 0;
    M(s, pv::w) = V(100) + V(2) * E();
    M(s, pv::h) = E();
    M(s, pv::ds_list_string) = G(pv::one_blank_entry_ds_list_string);
    M(s, pv::ds_progress_string) = G(pv::one_false_entry_ds_list_string);
    M(s, pv::ds_list_ids) = qf::NewArray();
    M(s, pv::draw_to_surface) = -4;
    M(s, pv::change) = false;
    M(s, pv::activate_index) = -1;
}

QF_EVENT(ob_ce_list_of_tasks, Destroy, 0) {
    qf::Event s(__func__, self, other);
    const V rows = Rows(s);
    for (int k = 0; k < qf::Length(rows); ++k) {
        cp::DropChips(s, At(rows, k));
        cp::Drop(s, At(rows, k));
    }
}

// The add and remove buttons act on the press.
QF_EVENT(ob_ce_list_of_tasks, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (DialogOpen(s) || !cp::Live(s, Owner(s))) return;
    const V rows = Rows(s);
    if (qf::Length(rows) == 0) return;
    const V first = At(rows, 0);
    if (Hit(s, AddX(s, first), V(M(s, pv::y)) - Of(Owner(s), pv::y))) return AddAt(s, 0);
    for (int k = 0; k < qf::Length(rows); ++k) {
        const V row = At(rows, k);
        if (Hit(s, AddX(s, row), AddBelowY(s, row))) return AddAt(s, k + 1);
        if (Hit(s, RemoveX(s), RemoveY(s, row))) return RemoveAt(s, k);
    }
}

// Layout: rows 10 pixels apart from E / 2 + 5 below the top, right of the remove buttons.
QF_EVENT(ob_ce_list_of_tasks, Other, 10) {
    qf::Event s(__func__, self, other);
    const V before = M(s, pv::h);
    V top = E() / V(2) + V(5);
    const V rows = Rows(s);
    const V owner = Owner(s);
    for (int k = 0; k < qf::Length(rows); ++k) {
        const V row = At(rows, k);
        if (!cp::Kept(row)) continue;
        const V rowOwner = cp::Field(row, pv::draw_to_surface, -4);
        const V ox = cp::Kept(rowOwner) ? Of(rowOwner, pv::x) : V(0);
        const V lx = cp::Kept(owner) ? Of(owner, pv::x) : V(0);
        SetOf(row, pv::x, ox + (V(M(s, pv::x)) - lx) + V(5) + E());
        SetOf(row, pv::y, V(M(s, pv::y)) + top);
        SetOf(row, pv::w, V(M(s, pv::w)) - E() - V(5));
        // A row keeps its lines while its text, width and font are those it was last wrapped at.
        const V text = cp::Field(row, pv::text, Literal("")), width = cp::Field(row, pv::w, 0),
                font = bi::draw_get_font(s);
        if (!(cp::Field(row, pv::layout_text, V()) == text && cp::Field(row, pv::layout_w, V()) == width &&
              cp::Field(row, pv::layout_font, V()) == font)) {
            qf::Ctx in = s;
            for (qf::With w(in, row); w.next();) {
                APP_CALL_IN(in, sc_text_multiline, M(in, pv::text).get(), M(in, pv::w).get(), false);
                M(in, pv::h) = E() * V(APP_CALL_IN(in, sc_array_length, M(in, pv::line).get()));
            }
            SetOf(row, pv::layout_text, text);
            SetOf(row, pv::layout_w, width);
            SetOf(row, pv::layout_font, font);
        }
        top = top + cp::Field(row, pv::h, 0) + V(10);
        SetOf(row, pv::update, true);
    }
    M(s, pv::h) = bi::max(s, E(), top);
    if (V(M(s, pv::h)) != before) M(s, pv::change) = true;
}

// Rebuild: every row made again from the serialised tasks.
QF_EVENT(ob_ce_list_of_tasks, Other, 11) {
    qf::Event s(__func__, self, other);
    const V list = bi::ds_list_create(s);
    const V tasks = M(s, pv::ds_list_string);
    if (tasks.kind() == VALUE_STRING) bi::ds_list_read(s, list, tasks);
    const V old = Rows(s);
    for (int k = 0; k < qf::Length(old); ++k) {
        cp::DropChips(s, At(old, k));
        cp::Drop(s, At(old, k));
    }
    V rows = qf::NewArray();
    M(s, pv::ds_list_ids) = rows;
    const int n = bi::ds_list_size(s, list).i32();
    FitProgress(s, n);
    for (int k = 0; k < n; ++k) {
        const V row = cp::Make(s, ob_text_multiline);
        rows = M(s, pv::ds_list_ids);
        qf::SetIndex(rows, k, row);
        M(s, pv::ds_list_ids) = rows;
        const V entry = bi::ds_list_find_value(s, list, k);
        const V color = M(s, pv::color), owner = Owner(s);
        qf::Ctx in = s;
        for (qf::With w(in, row); w.next();) {
            M(in, pv::text) = APP_CALL_IN(in, sc_convert_to_smart_text, SelfId(in), entry);
            M(in, pv::text_initial) = "Task";
            M(in, pv::color_accent) = color;
            M(in, pv::draw_to_surface) = owner;
            APP_CALL_IN(in, sc_text_multiline, M(in, pv::text).get(), M(in, pv::w).get(), false);
            M(in, pv::h) = E() * V(APP_CALL_IN(in, sc_array_length, M(in, pv::line).get()));
        }
        if (V(M(s, pv::activate_index)) == V(k)) {
            M(s, pv::activate_index) = -1;
            SetOf(row, pv::active, true);
        }
    }
    bi::event_user(s, 2);
    bi::ds_list_destroy(s, list);
    bi::event_user(s, 0);
    if (CurrentRoom(s) == V(RoomCourse) && Exists(s, ob_view_picker) &&
        cp::Field(Of(V(ob_view_picker), pv::id), pv::selection, -1) == V(0)) {
        M(s, pv::update) = true;
        SetOf(V(ob_course_editor), pv::update, true);
    }
}

// Collect: the rows' texts, markers written back as their codes.
QF_EVENT(ob_ce_list_of_tasks, Other, 12) {
    qf::Event s(__func__, self, other);
    const V list = bi::ds_list_create(s);
    const V rows = Rows(s);
    for (int k = 0; k < qf::Length(rows); ++k) bi::ds_list_add(s, list, StoredText(s, At(rows, k)));
    M(s, pv::ds_list_string) = bi::ds_list_write(s, list);
    bi::ds_list_destroy(s, list);
    M(s, pv::change) = true;
}

QF_EVENT(ob_ce_list_of_tasks, Draw, 0) {
    qf::Event s(__func__, self, other);
    const V owner = Owner(s);
    if (!cp::Live(s, owner)) return;
    const V surface = OwnerSurface(owner);
    if (!Is(bi::surface_exists(s, surface))) return;
    const V rows = Rows(s);
    if (qf::Length(rows) == 0) return;
    const V e = E();
    // Each icon in turn: the add icon above the first row, then each row's remove and add icons.
    auto icons = [&](auto&& each) {
        each(kAddIcon, AddX(s, At(rows, 0)), V(M(s, pv::y)) - Of(owner, pv::y), V(M(s, pv::color)));
        for (int k = 0; k < qf::Length(rows); ++k) {
            const V row = At(rows, k);
            each(kRemoveIcon, RemoveX(s), RemoveY(s, row), V(kRed));
            each(kAddIcon, AddX(s, row), AddBelowY(s, row), V(M(s, pv::color)));
        }
    };
    // The icons are drawn half seen, full under the pointer: into an owner that counts its
    // renders they go again only when one of them, its place or its hover changed, or the owner
    // rendered.
    PictureKey look;
    look << e;
    icons([&](int sprite, const V& x, const V& y, const V& colour) {
        look << sprite << x << y << colour << V(Hit(s, x, y));
    });
    if (!CopyNeeded(s, owner, 0, 0, false, look.Hash())) return;
    bi::surface_set_target(s, surface);
    bi::draw_set_colour(s, M(s, pv::color));
    icons([&](int sprite, const V& x, const V& y, const V& colour) {
        bi::draw_sprite_stretched_ext(s, sprite, 0, x, y, e, e, colour, Hit(s, x, y) ? V(1) : V(0.5));
    });
    bi::surface_reset_target(s);
}

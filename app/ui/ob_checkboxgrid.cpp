// A grid of check boxes: row labels down the left, column headers across the top, one box per row
// and column. Row 0 ticks or unticks its whole column; every row after it (or every row) may carry
// a delete icon or a Decline / Accept pair at its right end. The grid renders into its own surface
// each Draw, scrolls through its own scrollbar and reads presses itself.
#include "app/ui/Widget.h"

using namespace app;

namespace {
constexpr int kDeleteSprite = 7;

// A cell of the tick state; a grid not built, or a short row, holds no tick there.
V RowOf(const V& grid, int i) {
    return grid.kind() == VALUE_ARRAY && i < qf::Length(grid) ? At(grid, i) : V(0);
}
bool Cell(const V& grid, int i, int j) {
    const V row = RowOf(grid, i);
    return row.kind() == VALUE_ARRAY && j < qf::Length(row) && Is(At(row, j));
}
void SetCell(const V& grid, int i, int j, bool tick) {
    V row = RowOf(grid, i);
    if (row.kind() == VALUE_ARRAY && j < qf::Length(row)) qf::SetIndex(row, j, tick);
}
// The ticks of column j in the rows after row 0.
int Ticked(const qf::Ctx& c, int j) {
    const V grid = M(c, v::grid);
    int sum = 0;
    for (int k = 1; k < Num(M(c, v::grid_h)); ++k) sum += Cell(grid, k, j);
    return sum;
}
// Text i of a list of texts; a missing one is empty.
V TextAt(const V& texts, int i) {
    return texts.kind() == VALUE_ARRAY && i < qf::Length(texts) ? At(texts, i) : V("");
}
int Count(const qf::Ctx& c, const qf::Var& field) {
    const double n = Num(M(c, field));
    return n > 0 ? int(n) : 0;
}

struct Layout {
    V pitch, header, boxSide, vSpace, hSpace, offset, w;
    V Row(int i) const { return offset + header + pitch * V(i); }
    V Column(int j) const { return vSpace + hSpace * V(j) + (hSpace - boxSide) / V(2); }
};
Layout LayoutOf(const qf::Ctx& c) {
    const V box = M(c, v::box_h), pitch = box + V(10);
    const bool headers = V(M(c, v::grid_text_h)).kind() == VALUE_ARRAY;
    return {pitch, headers ? pitch : V(0), box, M(c, v::v_space), M(c, v::h_space), M(c, v::draw_y_offset), M(c, v::w)};
}
bool RowButton(const qf::Ctx& c, int i) {
    return Is(M(c, v::delete_var)) && (!Is(M(c, v::default_row)) || i > 0);
}
// The Decline and Accept buttons' left and right edges (surface coordinates).
struct Pair {
    V declineLeft, declineRight, acceptLeft, acceptRight, declineText, acceptText;
};
Pair PairOf(const qf::Ctx& c, const V& w) {
    const V e = G(v::event_height_max), small = G(v::event_height_min);
    const V both = bi::string_width(c, "DeclineAccept"), accept = bi::string_width(c, "Accept");
    return {w - V(10) - both - V(2) * e,  w - V(10) - accept - e, w - accept - e, w,
            w - V(10) - both - e - small, w - accept - small};
}

void PressBox(const qf::Ctx& c, int i, int j) {
    const V grid = M(c, v::grid);
    if (i == 0) {
        const int others = Count(c, v::grid_h) - 1;
        // One row only: the ratio is no number and counts as below one half.
        const bool unticked = others > 0 && double(Ticked(c, j)) / others >= 0.5;
        SetCell(grid, 0, j, !unticked);
        for (int k = 1; k <= others; ++k) SetCell(grid, k, j, !unticked);
    } else {
        SetCell(grid, i, j, !Cell(grid, i, j));
    }
    M(c, v::change) = true;
    M(c, v::delete_item) = -1;
}

void Render(const qf::Ctx& c) {
    const Layout l = LayoutOf(c);
    const int rows = Count(c, v::grid_h), columns = Count(c, v::grid_w);
    const V grid = M(c, v::grid), headers = M(c, v::grid_text_h), labels = M(c, v::grid_text_v);
    const V colour = M(c, v::color), b = l.boxSide;
    bi::surface_set_target(c, M(c, v::surface));
    bi::draw_clear(c, G(v::primary));
    bi::draw_set_alpha(c, M(c, v::alpha));
    bi::draw_set_colour(c, colour);
    bi::draw_set_halign(c, 1);
    if (headers.kind() == VALUE_ARRAY)
        for (int j = 0; j < columns; ++j)
            bi::draw_text(c, l.vSpace + l.hSpace * (V(j) + V(0.5)), 0, TextAt(headers, j));
    bi::draw_set_halign(c, 0);
    const Pair pair = PairOf(c, l.w);
    for (int i = 0; i < rows; ++i) {
        const V top = l.Row(i);
        bi::draw_text(c, 0, top, TextAt(labels, i));
        for (int j = 0; j < columns; ++j) {
            const V left = l.Column(j);
            bi::draw_rectangle(c, left, top, left + b, top + b, true);
            if (i > 0) {
                if (Cell(grid, i, j)) DrawTick(c, left, top, b);
                continue;
            }
            const int ticked = Ticked(c, j);
            if (ticked > 0 && ticked == rows - 1)
                DrawTick(c, left, top, b);
            else if (ticked > 0)
                bi::draw_line_width(c, left + b * V(0.1), top + b * V(0.5), left + b * V(0.9), top + b * V(0.5), 3);
        }
        if (!RowButton(c, i)) continue;
        if (Is(M(c, v::accept_decline))) {
            bi::draw_rectangle(c, pair.declineLeft, top, pair.declineRight, top + b, false);
            bi::draw_rectangle(c, pair.acceptLeft, top, pair.acceptRight, top + b, false);
            bi::draw_set_colour(c, qf::CallScript(c, &qfl_Script_sc_text_color, colour));
            bi::draw_text(c, pair.declineText, top, "Decline");
            bi::draw_text(c, pair.acceptText, top, "Accept");
            bi::draw_set_colour(c, colour);
        } else {
            bi::draw_sprite_stretched_ext(c, kDeleteSprite, -1, l.w - b - V(10), top, b, b, 255, 1);
        }
    }
    bi::draw_set_alpha(c, 1);
    bi::surface_reset_target(c);
}
} // namespace

QF_EVENT(ob_checkboxgrid, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, v::readonly) = false;
    M(s, v::color) = 0;
    M(s, v::grid) = 0;
    M(s, v::grid_w) = 5;
    M(s, v::grid_h) = 9;
    M(s, v::grid_text_h) = 0;
    M(s, v::grid_text_v) = 0;
    M(s, v::w) = 0;
    M(s, v::h) = 0;
    M(s, v::box_h) = G(v::event_height_max);
    M(s, v::h_space) = 10;
    M(s, v::v_space) = 10;
    M(s, v::alpha) = 1;
    M(s, v::change) = -1;
    const V bar = bi::instance_create_layer(s, 0, 0, "la_10", ob_scrollbar);
    M(s, v::scrollbar_id) = bar;
    SetOf(bar, v::parent_id, SelfId(s));
    M(s, v::surface) = -1;
    M(s, v::surface_total_h) = 0;
    M(s, v::update) = true;
    M(s, v::draw_y_offset) = 0;
    M(s, v::delete_var) = false;
    M(s, v::delete_item) = -1;
    M(s, v::default_row) = true;
    M(s, v::accept_decline) = false;
    M(s, v::ad_item) = -1;
    M(s, v::ad_value) = false;
}

QF_EVENT(ob_checkboxgrid, Destroy, 0) {
    qf::Event s(__func__, self, other);
    FreeSurface(s);
    const V bar = M(s, v::scrollbar_id);
    if (Is(bi::instance_exists(s, bar))) bi::instance_destroy(s, bar);
}

// Build: every tick cleared, the column and label widths measured in the current font, the
// content's height, and the scrollbar placed just right of the grid.
QF_EVENT(ob_checkboxgrid, Other, 10) {
    qf::Event s(__func__, self, other);
    const int rows = Count(s, v::grid_h), columns = Count(s, v::grid_w);
    V grid = qf::NewArray();
    for (int i = 0; i < rows; ++i) {
        V row = qf::NewArray();
        for (int j = 0; j < columns; ++j) qf::SetIndex(row, j, false);
        qf::SetIndex(grid, i, row);
    }
    M(s, v::grid) = grid;
    const V headers = M(s, v::grid_text_h), labels = M(s, v::grid_text_v);
    V widest = 0;
    for (int j = 0; j < columns; ++j) widest = bi::max(s, widest, bi::string_width(s, TextAt(headers, j)));
    M(s, v::h_space) = widest + V(10);
    widest = 0;
    for (int i = 0; i < rows; ++i) widest = bi::max(s, widest, bi::string_width(s, TextAt(labels, i)));
    M(s, v::v_space) = widest + V(10);
    const V pitch = V(M(s, v::box_h)) + V(10);
    const int lines = headers.kind() == VALUE_ARRAY ? rows + 1 : rows;
    M(s, v::surface_total_h) = V(lines) * pitch - V(10);
    const V bar = M(s, v::scrollbar_id);
    if (Is(bi::instance_exists(s, bar))) {
        SetOf(bar, v::h, M(s, v::h));
        SetOf(bar, v::x, V(M(s, v::x)) + V(M(s, v::w)));
        SetOf(bar, v::y, M(s, v::y));
    }
}

// Remove the marked row's label (none for -1 or an index out of range), then build again.
QF_EVENT(ob_checkboxgrid, Other, 11) {
    qf::Event s(__func__, self, other);
    const V marked = Is(M(s, v::accept_decline)) ? M(s, v::ad_item) : M(s, v::delete_item);
    const V labels = M(s, v::grid_text_v);
    V kept = qf::NewArray();
    int n = 0;
    for (int i = 0; i < Count(s, v::grid_h); ++i)
        if (marked != V(i)) qf::SetIndex(kept, n++, TextAt(labels, i));
    M(s, v::grid_h) = APP_CALL(sc_array_length, kept);
    M(s, v::grid_text_v) = kept;
    bi::event_user(s, 0);
}

// Every press anywhere: inside the grid's rectangle, the first box under the pointer in each row
// toggles, and a row's button marks its row and ends the press.
QF_EVENT(ob_checkboxgrid, Mouse, 53) {
    qf::Event s(__func__, self, other);
    if (PointerInContextMenu(s)) return;
    const V x = M(s, v::x), y = M(s, v::y), mx = MouseX(s), my = MouseY(s);
    if (V(M(s, v::h)) == V(0) || !PointIn(mx, my, x, y, M(s, v::w), M(s, v::h))) return;
    const Layout l = LayoutOf(s);
    const Pair pair = PairOf(s, l.w);
    const V b = l.boxSide;
    for (int i = 0; i < Count(s, v::grid_h); ++i) {
        const V top = y + l.Row(i);
        for (int j = 0; j < Count(s, v::grid_w); ++j) {
            if (!PointIn(mx, my, x + l.Column(j), top, b, b)) continue;
            PressBox(s, i, j);
            break;
        }
        if (!RowButton(s, i)) continue;
        const auto mark = [&](const V& left, const V& right) {
            return PointIn(mx, my, x + left, top, right - left, b);
        };
        if (Is(M(s, v::accept_decline))) {
            for (const bool accept : {false, true}) {
                if (!(accept ? mark(pair.acceptLeft, pair.acceptRight) : mark(pair.declineLeft, pair.declineRight)))
                    continue;
                M(s, v::change) = true;
                M(s, v::ad_item) = i;
                M(s, v::ad_value) = accept;
                return;
            }
        } else if (mark(l.w - b - V(10), l.w - V(10))) {
            M(s, v::change) = true;
            M(s, v::delete_item) = i;
            return;
        }
    }
}

QF_EVENT(ob_checkboxgrid, Draw, 0) {
    qf::Event s(__func__, self, other);
    if (!Drawable(s)) return;
    KeepSurface(s, true, true);
    if (Is(M(s, v::update))) Render(s);
    bi::draw_surface(s, M(s, v::surface), M(s, v::x), M(s, v::y));
}

// The preview beside the generator's editor: the numbered assignments the types make, each
// item's type chosen with the small numbered boxes on its row, the list collapsed to one line per
// item or expanded in full. What it computes is exactly what generation turns into course items.
#include "app/dashboard/Generator.h"

#include <string>
#include <unordered_map>
#include <vector>

using namespace app;
namespace gv = app::gen::v;
namespace gb = app::gen::bi;
using gen::E;

namespace gen_preview {
constexpr int kMaxTypes = 9;
// The item counter's range: no more items are built, whatever a file or a field says.
constexpr int kMaxItems = 1000;
constexpr const char* kDash = "QwErTy[DASH]";

int TypeCount(const qf::Ctx& c) {
    return static_cast<int>(gen::Clamp(std::floor(gen::NumOr(M(c, gv::tiers), 1)), 1, kMaxTypes));
}
int ItemCount(const qf::Ctx& c) {
    return static_cast<int>(gen::Clamp(std::floor(gen::NumOr(M(c, gv::item_count), 0)), 0, kMaxItems));
}
// The type index an item asked for, as a number (a text or nothing counts as type 0).
double Asked(const V& indent) {
    return gen::NumOr(indent, 0);
}
// Type k's per-type arrays filled up to k with the defaults.
void FillType(const qf::Ctx& c, int k) {
    const qf::Var* fields[] = {&gv::name, &gv::description, &gv::tasks, &gv::time_weight, &gv::mark_weight};
    const V defaults[] = {"", "", G(gv::one_blank_entry_ds_list_string), gb::string(c, G(gv::default_time_weight)),
                          gb::string(c, G(gv::default_mark_weight))};
    for (int f = 0; f < 5; ++f) {
        V array = M(c, *fields[f]);
        if (array.kind() != VALUE_ARRAY) array = qf::NewArray();
        for (int j = gen::Len(array); j <= k; ++j) qf::SetIndex(array, j, defaults[f]);
        M(c, *fields[f]) = array;
    }
}
V AsText(const qf::Ctx& c, const V& value) {
    return value.kind() == VALUE_STRING ? value : gb::string(c, value);
}
V Expand(const qf::Ctx& c, const V& text, int n) {
    return APP_CALL_IN(c, sc_assignment_generator_filter_text, AsText(c, text), n, false);
}
// Wraps the text into `line` at the panel's width less 10; the number of rows.
int Wrap(const qf::Ctx& c, const V& text) {
    APP_CALL_IN(c, sc_text_multiline, text, V(M(c, gv::w)) - V(10), true);
    return APP_CALL_IN(c, sc_array_length, M(c, gv::line).get()).i32();
}
// The rows of the texts the rebuilds wrapped, by text, for one font and width: a keystroke changes
// one type's texts, and every other item's texts wrap as they did before.
struct WrapMemo {
    std::string key;
    std::unordered_map<std::string, std::vector<std::string>> rows;
};
const std::vector<std::string>& WrappedRows(const qf::Ctx& c, const V& text) {
    static WrapMemo memo;
    const std::string key =
        Text(gb::string(c, gb::draw_get_font(c))) + "|" + Text(gb::string(c, V(M(c, gv::w)) - V(10)));
    if (key != memo.key || memo.rows.size() > 50000) {
        memo.rows.clear();
        memo.key = key;
    }
    const std::string plain = Text(AsText(c, text));
    const auto found = memo.rows.find(plain);
    if (found != memo.rows.end()) return found->second;
    const int n = Wrap(c, text);
    std::vector<std::string> out;
    const V line = M(c, gv::line);
    for (int m = 0; m < n; ++m) out.push_back(Text(AsText(c, At(At(line, m), 0))));
    return memo.rows.emplace(plain, std::move(out)).first->second;
}
// What the rebuilds made of each type's texts for each number, kept on the preview until the
// type's texts, the font, the width or the row height change: a keystroke in one type's name
// builds again only that type's items, and expands only their names again. [layout, sources,
// names, bodies, items]: sources[k] is type k's [name, description, tasks, time, mark] as they
// were; names[k][n] the expanded name of number n; bodies[k][n] [description, description rows,
// wrapped tasks, tasks unwrapped, task rows]; items[k][n] [item, unwrapped item, height]. The
// preview's lists are only read, so an item kept here is shared by successive lists.
qf::Var memoVar{"preview_expansions"};
enum { kLayout, kSources, kNames, kBodies, kItems, kMemoSize };

// Element i of an array; undefined past its end.
V Kept(const V& array, int i) {
    return i >= 0 && i < qf::Length(array) ? At(array, i) : V();
}
V MemoOf(const qf::Ctx& c, const V& layout) {
    V memo = M(c, memoVar);
    if (memo.kind() != VALUE_ARRAY || qf::Length(memo) != kMemoSize || At(memo, kLayout) != layout) {
        memo = gen::Array({layout, qf::NewArray(), qf::NewArray(), qf::NewArray(), qf::NewArray()});
        M(c, memoVar) = memo;
    }
    return memo;
}
// Type k's kept names, bodies and items, each emptied when a text it was made from changed.
struct TypeMemo {
    V names, bodies, items;
};
V Fresh(V& all, int k) {
    V made = qf::NewArray();
    qf::SetIndex(all, k, made);
    return made;
}
TypeMemo MemoOfType(const V& memo, int k, const V& now) {
    V sources = At(memo, kSources), allNames = At(memo, kNames), allBodies = At(memo, kBodies),
      allItems = At(memo, kItems);
    const V was = Kept(sources, k);
    const bool known = qf::Length(was) == 5;
    auto same = [&](int slot) { return known && At(was, slot) == At(now, slot); };
    TypeMemo out{Kept(allNames, k), Kept(allBodies, k), Kept(allItems, k)};
    if (!same(0) || out.names.kind() != VALUE_ARRAY) out.names = Fresh(allNames, k);
    if (!same(1) || !same(2) || out.bodies.kind() != VALUE_ARRAY) out.bodies = Fresh(allBodies, k);
    if (!same(0) || !same(1) || !same(2) || !same(3) || !same(4) || out.items.kind() != VALUE_ARRAY)
        out.items = Fresh(allItems, k);
    qf::SetIndex(sources, k, now);
    return out;
}
// An item's description and tasks for number n of a type: expanded, wrapped and counted.
V Body(const qf::Ctx& c, const V& description, const V& tasks, int n, const V& work) {
    const V text = Expand(c, description, n);
    const int descriptionRows = static_cast<int>(WrappedRows(c, text).size());
    V wrapped = "", flat = "";
    int taskRows = 0;
    gb::ds_list_clear(c, work);
    if (tasks.kind() == VALUE_STRING) gb::ds_list_read(c, work, tasks);
    const int count = gb::ds_list_size(c, work).i32();
    for (int t = 0; t < count; ++t) {
        const V task = Expand(c, Cat(" - ", AsText(c, gb::ds_list_find_value(c, work, t))), n);
        flat = Cat(flat, kDash, gb::string_delete(c, task, 1, 3));
        const std::vector<std::string>& lines = WrappedRows(c, task);
        const int rows = static_cast<int>(lines.size());
        taskRows += rows;
        for (int m = 0; m < rows; ++m) {
            const V line = V(lines[static_cast<std::size_t>(m)].c_str());
            wrapped = m == 0 ? Cat(wrapped, kDash, gb::string_delete(c, line, 1, 3)) : Cat(wrapped, line);
            if (m + 1 < rows) wrapped = Cat(wrapped, "\n");
        }
    }
    return gen::Array({text, descriptionRows, wrapped, flat, taskRows});
}
void SetIndent(const qf::Ctx& c, int i, int type) {
    gen::SetAt(c, gv::indent, i, type);
    gb::event_user(c, 0);
}
bool Hovered(const qf::Ctx& c, const V& left, const V& top, const V& w, const V& h) {
    return MouseOver(c) && PointIn(MouseX(c), MouseY(c), left, top, w, h);
}
// The box of type `type` of item i: filled when chosen; under the pointer lightly filled, and a
// press chooses it (not while a dialog is open).
void Box(const qf::Ctx& c, int i, int type, const V& bx, const V& by, const V& hh) {
    const V x = M(c, gv::x), y = M(c, gv::y);
    const V indent = M(c, gv::indent);
    const bool chosen = i < gen::Len(indent) && V(Asked(At(indent, i))) == V(type);
    gb::draw_set_colour(c, G(gv::accent));
    if (chosen) {
        gb::draw_set_alpha(c, V(3) * G(gv::alpha_highlight));
        gb::draw_rectangle(c, bx, by, bx + hh, by + hh, false);
    } else if (Hovered(c, x + bx, y + by, hh, hh)) {
        if (Is(gb::mouse_check_button_pressed(c, 1)) && !gen::Dialog(c)) SetIndent(c, i, type);
        gb::draw_set_alpha(c, G(gv::alpha_highlight));
        gb::draw_rectangle(c, bx, by, bx + hh, by + hh, false);
    }
    gb::draw_set_alpha(c, 1);
    gb::draw_set_colour(c, G(gv::primary_inverse));
    gb::draw_rectangle(c, bx, by, bx + hh, by + hh, true);
    gb::draw_text(c, gb::floor(c, bx + hh / V(2)), gb::floor(c, by + hh / V(2)), gb::string(c, type + 1));
}
V Item(const qf::Ctx& c, int i, int slot) {
    const V list = M(c, gv::list);
    return i < gen::Len(list) ? At(At(list, i), slot) : V("");
}
void DrawCollapsed(const qf::Ctx& c, V& cy) {
    const V x = M(c, gv::x), y = M(c, gv::y), w = M(c, gv::w), e = E();
    const int types = TypeCount(c);
    for (int i = 0; i < gen::Len(M(c, gv::list)); ++i) {
        gb::draw_set_colour(c, G(gv::primary));
        gb::draw_rectangle(c, 0, cy, w, cy + e, false);
        if (Hovered(c, x, y + cy, w, e)) {
            gb::draw_set_colour(c, G(gv::accent));
            gb::draw_set_alpha(c, G(gv::alpha_highlight));
            gb::draw_rectangle(c, 0, cy, w, cy + e, false);
            gb::draw_set_alpha(c, 1);
        }
        gb::draw_set_colour(c, G(gv::primary_inverse));
        const V name = gb::string_replace_all(c, AsText(c, Item(c, i, 0)), "\n", " ");
        gb::draw_text(c, 5, cy, APP_CALL_IN(c, sc_text_clip, name, w - V(10)));
        V ww = w;
        const V hh = e - V(4);
        gb::draw_set_halign(c, 1);
        gb::draw_set_valign(c, 1);
        for (int t = 0; t < types; ++t) {
            const int b = types - t - 1;
            ww = ww - V(4);
            gb::draw_set_colour(c, G(gv::primary));
            gb::draw_rectangle(c, ww - hh - V(3), cy, ww + V(3), cy + V(4) + hh, false);
            Box(c, i, b, ww - hh, cy + V(2), hh);
            ww = ww - (e - V(2));
        }
        gb::draw_set_halign(c, 0);
        gb::draw_set_valign(c, 0);
        cy = cy + e + V(2);
    }
}
void DrawExpanded(const qf::Ctx& c, V& cy) {
    const V x = M(c, gv::x), y = M(c, gv::y), w = M(c, gv::w), e = E();
    const int types = TypeCount(c);
    for (int i = 0; i < gen::Len(M(c, gv::list)); ++i) {
        const V itemH = At(M(c, gv::list_h), i);
        gb::draw_set_colour(c, G(gv::primary));
        gb::draw_rectangle(c, 0, cy, w, cy + itemH, false);
        if (Hovered(c, x, y + cy, w, itemH)) {
            gb::draw_set_colour(c, G(gv::accent));
            gb::draw_set_alpha(c, G(gv::alpha_highlight));
            gb::draw_rectangle(c, 1, cy + V(1), w - V(1), cy + itemH - V(1), false);
            gb::draw_set_alpha(c, 1);
        }
        gb::draw_set_colour(c, G(gv::primary_inverse));
        gb::draw_text(c, 5, cy, APP_CALL_IN(c, sc_text_clip, AsText(c, Item(c, i, 0)), w - V(10)));
        V y2 = cy + e;
        auto links = [&](const V& text) {
            const int rows = Wrap(c, text);
            APP_CALL_IN(c, sc_draw_text_links, 5, y2, M(c, gv::line).get(), M(c, gv::line_links).get(), x, y,
                        G(gv::blue), false, true);
            y2 = y2 + V(rows) * e;
        };
        links(Cat("Description: ", AsText(c, Item(c, i, 1))));
        gb::draw_text(c, 5, y2, "Tasks:");
        links(gb::string_replace_all(c, AsText(c, Item(c, i, 2)), kDash, "\n - "));
        gb::draw_text(c, 5, y2, Cat("~", AsText(c, Item(c, i, 3)), " minutes"));
        y2 = y2 + e;
        const V weight = Item(c, i, 4);
        if (gen::NumOr(gb::real(c, AsText(c, weight)), -1) == 0)
            gb::draw_text(c, 5, y2, "Mark weight: Not graded");
        else
            gb::draw_text(c, 5, y2, Cat("Mark weight: ", AsText(c, weight)));
        gb::draw_line(c, 0, y2 + e + V(1), w, y2 + e + V(1));
        const V hh = e - V(4);
        y2 = cy - hh - V(2);
        gb::draw_set_halign(c, 1);
        gb::draw_set_valign(c, 1);
        for (int t = 0; t < types; ++t) {
            V ww = w - V(4) - hh;
            if (types <= 5) {
                y2 = y2 + hh + V(4);
            } else if (t % 2 == 0) {
                y2 = y2 + hh + V(4);
                ww = ww - (hh + V(4));
            }
            gb::draw_set_colour(c, G(gv::primary));
            gb::draw_rectangle(c, ww - V(3), y2, ww + V(2) * hh + V(6), y2 + V(3) + hh, false);
            Box(c, i, t, ww, y2, hh);
        }
        gb::draw_set_halign(c, 0);
        gb::draw_set_valign(c, 0);
        cy = cy + itemH + V(2);
    }
}
} // namespace gen_preview

QF_EVENT(ob_assignment_generator_preview, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, gv::w) = 100;
    M(s, gv::h) = 500;
    M(s, gv::item_count) = 20;
    gen_preview::FillType(s, 0);
    M(s, gv::collapse) = true;
    M(s, gv::tiers) = G(gv::default_tiers);
    M(s, gv::list_h) = qf::NewArray();
    M(s, gv::draw_y_offset) = 0;
    M(s, gv::surface) = -1;
    M(s, gv::surface_total_h) = 0;
    M(s, gv::update) = true;
    const V bar = gb::instance_create_layer(s, V(M(s, gv::x)) + V(M(s, gv::w)), M(s, gv::y), "la_10", ob_scrollbar);
    M(s, gv::scrollbar_id) = bar;
    SetOf(bar, gv::h, M(s, gv::h));
    SetOf(bar, gv::parent_id, SelfId(s));
    M(s, gv::indent) = gen::Array({0});
    gb::event_user(s, 0);
    M(s, gv::hover) = false;
    M(s, gv::line) = qf::NewArray();
}

QF_EVENT(ob_assignment_generator_preview, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(gb::surface_exists(s, M(s, gv::surface)))) gb::surface_free(s, M(s, gv::surface));
    gen::Drop(s, M(s, gv::scrollbar_id));
}

// The page's "Collapse All" and "Expand All" buttons, at most one a frame.
QF_EVENT(ob_assignment_generator_preview, Step, 0) {
    qf::Event s(__func__, self, other);
    const V collapse = FieldOr(s, ob_view_picker, gv::collapse_all_button_id, -4);
    const V expand = FieldOr(s, ob_view_picker, gv::expand_all_button_id, -4);
    for (const auto& [button, folded] : {std::pair<V, bool>{collapse, true}, {expand, false}}) {
        if (!Is(gen::FieldOf(button, gv::pressed, false))) continue;
        gen::SetField(button, gv::pressed, false);
        M(s, gv::collapse) = folded;
        M(s, gv::update) = true;
        return;
    }
}

// The rebuild: every item's texts expanded with its number in its type, wrapped and measured.
QF_EVENT(ob_assignment_generator_preview, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace gen_preview;
    const int types = TypeCount(s);
    M(s, gv::tiers) = types;
    std::vector<int> counters(static_cast<std::size_t>(types), 1);
    FillType(s, types - 1);
    const V names = M(s, gv::name), descriptions = M(s, gv::description), tasks = M(s, gv::tasks);
    const V times = M(s, gv::time_weight), marks = M(s, gv::mark_weight);
    const int items = ItemCount(s);
    // Made at their length: an array grown an element at a time is copied at each step.
    V list = gb::array_create(s, items, 0), unwrapped = gb::array_create(s, items, 0), heights = M(s, gv::list_h);
    if (heights.kind() != VALUE_ARRAY || gen::Len(heights) < items) heights = gb::array_create(s, items, 0);
    V indent = M(s, gv::indent);
    if (indent.kind() != VALUE_ARRAY) indent = qf::NewArray();
    const V work = gb::ds_list_create(s);
    const V e = E();
    const V memo = MemoOf(
        s, Cat(gb::string(s, gb::draw_get_font(s)), "|", gb::string(s, V(M(s, gv::w)) - V(10)), "|", gb::string(s, e)));
    std::vector<TypeMemo> kept;
    for (int k = 0; k < types; ++k)
        kept.push_back(MemoOfType(
            memo, k, gen::Array({At(names, k), At(descriptions, k), At(tasks, k), At(times, k), At(marks, k)})));
    for (int i = 0; i < items; ++i) {
        if (i >= gen::Len(indent)) qf::SetIndex(indent, i, 0);
        const int k = static_cast<int>(gen::Clamp(std::floor(Asked(At(indent, i))), 0, types - 1));
        const int n = counters[static_cast<std::size_t>(k)]++;
        TypeMemo& type = kept[static_cast<std::size_t>(k)];
        V made = Kept(type.items, n);
        if (qf::Length(made) != 3) {
            V name = Kept(type.names, n);
            if (name.kind() != VALUE_STRING) {
                name = Expand(s, At(names, k), n);
                qf::SetIndex(type.names, n, name);
            }
            V body = Kept(type.bodies, n);
            if (qf::Length(body) != 5) {
                body = Body(s, At(descriptions, k), At(tasks, k), n, work);
                qf::SetIndex(type.bodies, n, body);
            }
            V item = gb::array_create(s, 5, 0), plain = gb::array_create(s, 3, 0);
            qf::SetIndex(item, 0, name);
            qf::SetIndex(item, 1, At(body, 0));
            qf::SetIndex(item, 2, At(body, 2));
            qf::SetIndex(item, 3, At(times, k));
            qf::SetIndex(item, 4, At(marks, k));
            qf::SetIndex(plain, 2, At(body, 3));
            made = gen::Array({item, plain, V(4) * e + (At(body, 1) + At(body, 4)) * e});
            qf::SetIndex(type.items, n, made);
        }
        qf::SetIndex(list, i, At(made, 0));
        qf::SetIndex(unwrapped, i, At(made, 1));
        qf::SetIndex(heights, i, At(made, 2));
    }
    gb::ds_list_destroy(s, work);
    M(s, gv::indent) = indent;
    M(s, gv::list) = list;
    M(s, gv::list_tasks_no_wrap) = unwrapped;
    M(s, gv::list_h) = heights;
    M(s, gv::update) = true;
}

QF_EVENT(ob_assignment_generator_preview, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace gen_preview;
    const V x = M(s, gv::x), y = M(s, gv::y), w = M(s, gv::w), h = M(s, gv::h);
    if (gen::KeepPanelSurface(s)) {
        if (MouseOver(s)) M(s, gv::hover) = true;
        if (Is(M(s, gv::update)) || Is(M(s, gv::hover))) {
            gb::surface_set_target(s, M(s, gv::surface));
            gb::draw_clear(s, G(gv::primary));
            gb::draw_set_font(s, G(gv::font_main));
            gb::draw_set_halign(s, 0);
            gb::draw_set_valign(s, 0);
            V cy = gen::NumOr(M(s, gv::draw_y_offset), 0);
            if (Is(M(s, gv::collapse)))
                DrawCollapsed(s, cy);
            else
                DrawExpanded(s, cy);
            gb::surface_reset_target(s);
            M(s, gv::surface_total_h) = cy - V(gen::NumOr(M(s, gv::draw_y_offset), 0));
            M(s, gv::update) = gen::ClampScroll(s);
            gen::RefreshScrollbar(s);
            if (!MouseOver(s)) M(s, gv::hover) = false;
        }
        gb::draw_surface(s, M(s, gv::surface), x, y);
    }
    gb::draw_set_colour(s, G(gv::primary_inverse));
    gb::draw_rectangle(s, x + V(1), y + V(1), x + w - V(2), y + h - V(2), true);
}

// The imported course preview on a course's Import page: the package the library sent, read into
// a list of collapsible rows (the item's name in its header, its description, time, mark weight,
// due date and tasks below when open). Nothing is changed until the import reads it.
//
// The package is another user's file: an item with too few values or a missing position is
// reported and left out, and the decoded structures are released once read.
#include "app/dashboard/Generator.h"

using namespace app;
namespace gv = app::gen::v;
namespace gb = app::gen::bi;
using gen::E;

namespace gen_import {
constexpr int kLeastValues = 9;

V PickerButton(const qf::Ctx& c, const qf::Var& field) {
    return FieldOr(c, ob_view_picker, field, -4);
}
bool Pressed(const qf::Ctx& c, const qf::Var& field) {
    return Is(gen::FieldOf(PickerButton(c, field), gv::pressed, false));
}
void Release(const qf::Ctx& c, const qf::Var& field) {
    gen::SetField(PickerButton(c, field), gv::pressed, false);
}
// The course being edited, named in the damage reports; "" when none is open.
V CourseId(const qf::Ctx& c) {
    const V course = FieldOr(c, ob_persistent, gv::course_id, -4);
    if (!gen::Live(c, course)) return "";
    const V id = gen::FieldOf(course, gv::unique_id, "");
    return id.kind() == VALUE_STRING ? id : gb::string(c, id);
}
void Corrupt(const qf::Ctx& c, const V& text) {
    APP_CALL_IN(c, sc_corrupt, text);
}
V Unescaped(const qf::Ctx& c, const V& value) {
    return value.kind() == VALUE_STRING ? APP_CALL_IN(c, sc_safe_for_server_reverse, value) : value;
}
// Value k of an item's list as a plain value: a nested structure (freed with the package) and a
// missing value read as 0.
V Value(const qf::Ctx& c, const V& item, int k) {
    if (Is(gb::ds_list_is_list(c, item, k)) || Is(gb::ds_list_is_map(c, item, k))) return 0;
    const V value = gb::ds_list_find_value(c, item, k);
    return value.undefined() ? V(0) : value;
}
// One preview entry from an item's stored values (9, 10 or at least 11 of them).
V Entry(const qf::Ctx& c, const V& item, int n) {
    V entry = qf::NewArray();
    for (int k = 0; k < 7; ++k) qf::SetIndex(entry, k, k < 2 ? Unescaped(c, Value(c, item, k)) : Value(c, item, k));
    const int shift = n == 9 ? 1 : 0;
    qf::SetIndex(entry, 7, n == 9 ? V(0) : Value(c, item, 7));
    qf::SetIndex(entry, 8, Unescaped(c, Value(c, item, 8 - shift)));
    qf::SetIndex(entry, 9, Value(c, item, 9 - shift));
    const V tasks = n >= 11 ? Value(c, item, 10) : V();
    qf::SetIndex(entry, 10, tasks.kind() == VALUE_STRING ? tasks : G(gv::blank_ds_list_string));
    return entry;
}
void ReadContent(const qf::Ctx& c, const V& course, const V& id) {
    if (!Is(gb::ds_map_is_map(c, course, "content"))) {
        Corrupt(c, Cat("course ", id, " load main"));
        return;
    }
    const V content = gb::ds_map_find_value(c, course, "content");
    V list = qf::NewArray(), dropdown = qf::NewArray();
    const int keys = gb::ds_map_size(c, content).i32();
    int kept = 0;
    for (int i = 0; i < keys; ++i) {
        const V key = gb::string(c, i);
        const V item = Is(gb::ds_map_is_list(c, content, key)) ? gb::ds_map_find_value(c, content, key) : V();
        const int n = item.undefined() ? 0 : gb::ds_list_size(c, item).i32();
        if (n < kLeastValues) {
            Corrupt(c, Cat("course ", id, " load event"));
            continue;
        }
        qf::SetIndex(list, kept, Entry(c, item, n));
        qf::SetIndex(dropdown, kept, 0);
        ++kept;
    }
    M(c, gv::list) = kept > 0 ? list : V(0);
    M(c, gv::dropdown) = kept > 0 ? dropdown : V(0);
}
void ReadSettings(const qf::Ctx& c, const V& course, const V& id) {
    const V settings =
        Is(gb::ds_map_is_map(c, course, "settings")) ? gb::ds_map_find_value(c, course, "settings") : V();
    if (settings.undefined() || !Is(gb::ds_map_is_list(c, settings, "main"))) {
        Corrupt(c, Cat("course settings ", id, " load main"));
        return;
    }
    const V main = gb::ds_map_find_value(c, settings, "main");
    auto at = [&](int k) {
        const V value = Value(c, main, k);
        return value;
    };
    M(c, gv::course_name) = Unescaped(c, at(0));
    M(c, gv::course_description) = Unescaped(c, at(1));
    M(c, gv::course_start) = at(2);
    M(c, gv::course_end) = at(3);
}
V Dropdown(const qf::Ctx& c, int i) {
    const V dropdown = M(c, gv::dropdown);
    return i < gen::Len(dropdown) ? At(dropdown, i) : V(0);
}
// Wraps a text at the panel's width less 10 into `line`; the rows.
int Wrap(const qf::Ctx& c, const V& text) {
    APP_CALL_IN(c, sc_text_multiline, text.kind() == VALUE_STRING ? text : gb::string(c, text), V(M(c, gv::w)) - V(10),
                true);
    return APP_CALL_IN(c, sc_array_length, M(c, gv::line).get()).i32();
}
V LineText(const qf::Ctx& c, int k) {
    return At(At(M(c, gv::line), k), 0);
}
// The open row's details from ty on; the height they take. `draw` false only measures them.
V DrawDetails(const qf::Ctx& c, const V& item, const V& top, bool draw = true) {
    const V e = E();
    V ty = top;
    auto text = [&](const V& x, const V& t) {
        if (draw) gb::draw_text(c, x, ty, t);
        ty = ty + e;
    };
    gb::draw_set_valign(c, 0);
    if (draw) gb::draw_set_colour(c, G(gv::primary_inverse));
    const int rows = Wrap(c, At(item, 1));
    if (rows > 0 && !(rows == 1 && LineText(c, 0) == V("")))
        for (int k = 0; k < rows; ++k) text(5, LineText(c, k));
    text(5, Cat("Estimated time: ", gb::string(c, At(item, 2))));
    text(5, At(item, 4) == V(0) ? V("Not marked") : Cat("Mark weight of ", gb::string(c, At(item, 4))));
    if (At(item, 3) != V(-1)) text(5, "Has due date");
    const V tasks = At(item, 10);
    if (tasks != G(gv::blank_ds_list_string)) {
        text(5, "Tasks:");
        const V list = gb::ds_list_create(c);
        gb::ds_list_read(c, list, tasks);
        for (int k = 0; k < gb::ds_list_size(c, list).i32(); ++k) {
            const int lines = Wrap(c, gb::ds_list_find_value(c, list, k));
            for (int m = 0; m < lines; ++m) text(15, LineText(c, m));
        }
        gb::ds_list_destroy(c, list);
    }
    return ty - top + e;
}
// The details' heights of the open rows, measured for one list, font, width and row height:
// [layout, list, heights], -1 for a row not measured yet. A row out of view is not drawn, but its height still places
// the rows below it, and measuring wraps its texts; kept, a frame measures only what it draws.
qf::Var measuredVar{"import_details_heights"};
V Measured(const qf::Ctx& c, const V& list) {
    const V layout =
        Cat(gb::string(c, gb::draw_get_font(c)), "|", gb::string(c, V(M(c, gv::w))), "|", gb::string(c, E()));
    V kept = M(c, measuredVar);
    if (kept.kind() != VALUE_ARRAY || gen::Len(kept) != 3 || At(kept, 0) != layout || At(kept, 1) != list) {
        kept = gen::Array({layout, list, gb::array_create(c, gen::Len(list), -1)});
        M(c, measuredVar) = kept;
    }
    return At(kept, 2);
}
void DrawRows(const qf::Ctx& c) {
    const V list = M(c, gv::list);
    const V x = M(c, gv::x), y = M(c, gv::y), w = M(c, gv::w), h = M(c, gv::h), ih = M(c, gv::item_height), e = E();
    const V offset = gen::NumOr(M(c, gv::draw_y_offset), 0);
    const V mouseX = MouseX(c), mouseY = MouseY(c), ah = G(gv::alpha_highlight);
    gb::draw_set_halign(c, 0);
    V opened = 0;
    const int n = gen::Len(list);
    V heights = Measured(c, list);
    for (int i = 0; i < n; ++i) {
        const V ry = gb::floor(c, offset + V(i) * ih) + opened;
        const bool open = Dropdown(c, i) != V(0);
        // A row wholly above or below the surface draws nothing: its details are only measured
        // (once), and the pixels are the same.
        if (ry > h || (!open && ry + ih < V(0))) {
            if (open) {
                V measured = i < gen::Len(heights) ? At(heights, i) : V(-1);
                if (!(measured >= V(0))) {
                    measured = DrawDetails(c, At(list, i), ry + ih + V(5), false);
                    qf::SetIndex(heights, i, measured);
                }
                if (Dropdown(c, i) != measured) gen::SetAt(c, gv::dropdown, i, measured);
            }
            opened = opened + Dropdown(c, i);
            continue;
        }
        if (open && ry + ih < V(0) && i < gen::Len(heights) && At(heights, i) >= V(0) &&
            ry + ih + At(heights, i) < V(0)) {
            if (Dropdown(c, i) != At(heights, i)) gen::SetAt(c, gv::dropdown, i, At(heights, i));
            opened = opened + Dropdown(c, i);
            continue;
        }
        gb::draw_set_valign(c, 1);
        const V hc = open ? G(gv::accent) : gb::merge_colour(c, G(gv::primary), G(gv::accent), ah);
        gb::draw_set_colour(c, hc);
        gb::draw_rectangle(c, 0, ry, w, ry + ih, false);
        gb::draw_set_colour(c, 0x808080);
        gb::draw_line(c, w / V(2) - V(10), ry + ih - V(2), w / V(2) + V(10), ry + ih - V(2));
        gb::draw_line(c, w / V(2) - V(10), ry + ih - V(4), w / V(2) + V(10), ry + ih - V(4));
        const V ink = APP_CALL_IN(c, sc_text_color, hc);
        gb::draw_set_colour(c, ink);
        gb::draw_text(c, 5, gb::floor(c, ry + ih / V(2)), At(At(list, i), 0));
        if (open) {
            const V measured = DrawDetails(c, At(list, i), ry + ih + V(5));
            gen::SetAt(c, gv::dropdown, i, measured);
            qf::SetIndex(heights, i, measured);
        }
        const V t = e / V(4), cx = w - ih / V(2), cy = ry + ih / V(2);
        if (mouseX >= x + w - ih && mouseX <= x + w && mouseY >= y + ry && mouseY <= y + ry + ih) {
            gb::draw_set_colour(
                c, gb::merge_colour(c, G(gv::primary), G(gv::accent), open ? V(1) - ah * V(2) : ah * V(2)));
            gb::draw_rectangle(c, w - ih, ry, w, ry + ih, false);
        }
        gb::draw_set_colour(c, ink);
        if (open)
            gb::draw_triangle(c, cx - t, cy + t, cx + t, cy + t, cx, cy - t, false);
        else
            gb::draw_triangle(c, cx - t, cy - t, cx + t, cy - t, cx, cy + t, false);
        if (open) {
            gb::draw_set_colour(c, G(gv::primary_inverse));
            gb::draw_line(c, 0, ry + ih, w, ry + ih);
        }
        opened = opened + Dropdown(c, i);
    }
    const V end = gb::floor(c, offset + V(n) * ih) + opened;
    M(c, gv::surface_total_h) = end - offset;
    gen::ClampScroll(c);
    gb::draw_set_valign(c, 0);
}
void DrawEmpty(const qf::Ctx& c) {
    const V w = M(c, gv::w), h = M(c, gv::h);
    gb::draw_set_colour(c, G(gv::primary_inverse));
    gb::draw_set_font(c, G(gv::font_button));
    gb::draw_set_valign(c, 1);
    gb::draw_set_halign(c, 1);
    gb::draw_text_ext(c, gb::floor(c, w / V(2)), gb::floor(c, h / V(2)),
                      Cat("Preview of imported ", gb::string_lower(c, G(gv::terminology_course))), -1, w - V(10));
    // The font goes back to the main one; the alignments stay as the text set them.
    gb::draw_set_font(c, G(gv::font_main));
}
// Rows opened or closed by a click (or every row by the page's two buttons, unless `plain`).
void Toggle(const qf::Ctx& c, bool plain) {
    auto expand = [&] { return !plain && Pressed(c, gv::expand_all_button_id); };
    auto collapse = [&] { return !plain && Pressed(c, gv::collapse_all_button_id); };
    const V x = M(c, gv::x), y = M(c, gv::y), w = M(c, gv::w), h = M(c, gv::h), ih = M(c, gv::item_height);
    const V mouseX = MouseX(c), mouseY = MouseY(c);
    const bool inside = mouseX >= x && mouseX <= x + w && mouseY >= y && mouseY <= y + h;
    if (!(expand() || collapse() || inside)) return;
    // The page's choice is kept here too: when the click reaches the button before this panel,
    // the buttons are released below before the Step could keep it.
    if (expand() || collapse()) SetOf(V(ob_view_picker), gv::expand_all_import_preview, expand());
    const int n = gen::Len(M(c, gv::list));
    V ry = y + V(gen::NumOr(M(c, gv::draw_y_offset), 0));
    for (int i = 0; i < n; ++i) {
        if (expand() || collapse() || (mouseY >= ry && mouseY <= ry + ih + Dropdown(c, i))) {
            if (expand() || collapse() || (mouseX >= x + w - ih && mouseY <= ry + ih)) {
                const bool open = (expand() || collapse()) ? expand() : Dropdown(c, i) == V(0);
                const double total = gen::NumOr(M(c, gv::surface_total_h), 0);
                const double offset = gen::NumOr(M(c, gv::draw_y_offset), 0);
                if (open) {
                    gen::SetAt(c, gv::dropdown, i, M(c, gv::dropdown_height));
                    const V bottom = ry + ih + Dropdown(c, i);
                    if (!expand() && bottom > y + h)
                        M(c, gv::draw_y_offset) =
                            gen::Clamp(offset - Num(bottom - (y + h)), Num(h) - total - Num(Dropdown(c, i)), 0);
                } else {
                    M(c, gv::draw_y_offset) = gen::Clamp(offset, Num(h) - total + Num(Dropdown(c, i)), 0);
                    gen::SetAt(c, gv::dropdown, i, 0);
                }
            }
            M(c, gv::update) = true;
        }
        ry = ry + ih + Dropdown(c, i);
    }
    if (!plain) {
        Release(c, gv::expand_all_button_id);
        Release(c, gv::collapse_all_button_id);
    }
}
} // namespace gen_import

QF_EVENT(ob_course_preview, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, gv::w) = 300;
    M(s, gv::h) = 540;
    M(s, gv::library_download) = "";
    M(s, gv::list) = 0;
    M(s, gv::dropdown) = 0;
    M(s, gv::dropdown_height) = E() * V(5) + V(60);
    M(s, gv::item_height) = G(gv::height_mid);
    M(s, gv::course_name) = "";
    M(s, gv::course_description) = "";
    M(s, gv::course_start) = 0;
    M(s, gv::course_end) = 0;
    M(s, gv::loaded_assignment_generator) = "";
    M(s, gv::course_server_name_for_increment) = "";
    M(s, gv::draw_y_offset) = 0;
    M(s, gv::surface) = -1;
    M(s, gv::surface_total_h) = 0;
    M(s, gv::update) = true;
    M(s, gv::line) = qf::NewArray();
    const V bar = gb::instance_create_layer(s, V(M(s, gv::x)) + V(M(s, gv::w)), M(s, gv::y), "la_10", ob_scrollbar);
    M(s, gv::scrollbar_id) = bar;
    SetOf(bar, gv::h, M(s, gv::h));
    SetOf(bar, gv::parent_id, SelfId(s));
}

QF_EVENT(ob_course_preview, Destroy, 0) {
    qf::Event s(__func__, self, other);
    if (Is(gb::surface_exists(s, M(s, gv::surface)))) gb::surface_free(s, M(s, gv::surface));
    gen::Drop(s, M(s, gv::scrollbar_id));
}

// The page's "Expand All" and "Collapse All": every row opened or closed, the choice kept for
// the next package.
QF_EVENT(ob_course_preview, Step, 0) {
    qf::Event s(__func__, self, other);
    using namespace gen_import;
    if (Pressed(s, gv::expand_all_button_id)) {
        gb::event_user(s, 11);
        Release(s, gv::expand_all_button_id);
        SetOf(V(ob_view_picker), gv::expand_all_import_preview, true);
    }
    if (Pressed(s, gv::collapse_all_button_id)) {
        gb::event_user(s, 11);
        Release(s, gv::collapse_all_button_id);
        SetOf(V(ob_view_picker), gv::expand_all_import_preview, false);
    }
}

// The package read: its items, the course's name and description, its generator text.
QF_EVENT(ob_course_preview, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace gen_import;
    const V download = M(s, gv::library_download);
    const V parts = gb::string_split(s, download.kind() == VALUE_STRING ? download : V(""), "QwErTy[NEXT_FILE]");
    const V course = gb::json_decode(s, gen::Len(parts) > 0 ? At(parts, 0) : V(""));
    const V id = CourseId(s);
    const bool decoded = gen::IsMap(s, course);
    if (!decoded) {
        Corrupt(s, "failed course load event 2");
    } else {
        ReadContent(s, course, id);
        ReadSettings(s, course, id);
        gb::ds_map_destroy(s, course);
    }
    if (gen::Len(parts) == 2) M(s, gv::loaded_assignment_generator) = At(parts, 1);
    if (Is(FieldOr(s, ob_view_picker, gv::expand_all_import_preview, false))) {
        gen::SetField(PickerButton(s, gv::expand_all_button_id), gv::pressed, true);
        gb::event_user(s, 11);
        Release(s, gv::expand_all_button_id);
    }
    M(s, gv::update) = true;
}

QF_EVENT(ob_course_preview, Other, 21) {
    qf::Event s(__func__, self, other);
    gen_import::Toggle(s, false);
}

QF_EVENT(ob_course_preview, Other, 22) {
    qf::Event s(__func__, self, other);
    gen_import::Toggle(s, true);
}

QF_EVENT(ob_course_preview, Draw, 72) {
    qf::Event s(__func__, self, other);
    using namespace gen_import;
    if (!gen::KeepPanelSurface(s)) return;
    const V x = M(s, gv::x), y = M(s, gv::y), w = M(s, gv::w), h = M(s, gv::h), ih = M(s, gv::item_height);
    const V mouseX = MouseX(s), mouseY = MouseY(s);
    if (mouseX >= x + w - ih && mouseX <= x + w && mouseY >= y && mouseY <= y + h) M(s, gv::update) = true;
    if (!Is(M(s, gv::update))) return;
    gb::surface_set_target(s, M(s, gv::surface));
    gb::draw_clear(s, G(gv::primary));
    gb::draw_set_font(s, G(gv::font_main));
    if (gen::Len(M(s, gv::list)) > 0)
        DrawRows(s);
    else
        DrawEmpty(s);
    gb::surface_reset_target(s);
    M(s, gv::update) = false;
    gen::RefreshScrollbar(s);
}

QF_EVENT(ob_course_preview, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V x = M(s, gv::x), y = M(s, gv::y);
    if (Is(gb::surface_exists(s, M(s, gv::surface)))) gb::draw_surface(s, M(s, gv::surface), x, y);
    gb::draw_set_colour(s, G(gv::primary_inverse));
    gb::draw_rectangle(s, x, y, x + V(M(s, gv::w)), y + V(M(s, gv::h)), true);
}

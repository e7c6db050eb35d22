// The assignment generator's editor on a course's Generate page: one panel per recurring
// assignment type (name, description, tasks, minutes, grade weight) with a "Delete type" link,
// and an add button below the last type, up to nine. Every edit is copied into the type list and
// into the preview beside it; the panel renders into its own surface, which its widgets draw
// into too.
#include "app/dashboard/Generator.h"
#include "app/ui/TextEntry.h"

using namespace app;
namespace gv = app::gen::v;
namespace gb = app::gen::bi;
using gen::E;
using gen::Hm;

namespace gen_editor {
constexpr int kMaxTypes = 9;
constexpr int kAddIcon = 3;
constexpr double kWhite = 16777215, kRed = 255;

// A type added later: no name, no description, one empty task, the default minutes and weight.
V LaterType() {
    return gen::Array(
        {"", "", G(gv::one_blank_entry_ds_list_string), G(gv::default_time_weight), G(gv::default_mark_weight)});
}
// The number of types shown: a stored count is taken whole and between one and the add button's
// limit, whatever the file said.
int TypeCount(const qf::Ctx& c) {
    const double n = gen::NumOr(M(c, gv::tiers), 1);
    return static_cast<int>(gen::Clamp(std::floor(n), 1, kMaxTypes));
}
V Widget(const qf::Ctx& c, int i, int j) {
    const V rows = M(c, gv::list);
    if (i >= gen::Len(rows)) return V(-4);
    const V row = At(rows, i);
    return j < gen::Len(row) ? At(row, j) : V(-4);
}
V WidgetH(const qf::Ctx& c, int i, int j) {
    return gen::FieldOf(Widget(c, i, j), gv::h, E());
}
// Every preview: field[i] (or the whole field when i < 0) set, then its rebuild.
void TellPreviews(const qf::Ctx& c, const qf::Var& field, int i, const V& value) {
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_assignment_generator_preview)); w.next();) {
        if (i < 0)
            M(in, field) = value;
        else
            gen::SetAt(in, field, i, value);
        gb::event_user(in, 0);
    }
}
// A field's text with its chips' placeholders written back as the codes they stand for.
V TypedText(const qf::Ctx& c, const V& field, const V& text) {
    V t = text.kind() == VALUE_STRING ? text : gb::string(c, text);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();)
        if (V(M(in, gv::parent)) == field) t = gb::string_replace_all(in, t, M(in, gv::title), M(in, gv::code));
    return t;
}
bool Take(const V& widget, const qf::Var& flag) {
    if (!Is(gen::FieldOf(widget, flag, false))) return false;
    gen::SetField(widget, flag, false);
    return true;
}
void DropRows(const qf::Ctx& c) {
    const V rows = M(c, gv::list);
    for (int i = 0; i < gen::Len(rows); ++i)
        for (int j = 0; j < 5; ++j) gen::Drop(c, At(At(rows, i), j));
}
V WidgetW(const qf::Ctx& c, int i, int j) {
    return gen::FieldOf(Widget(c, i, j), gv::w, E() * V(5));
}
// Where the layout put every type's widgets, and their sizes.
PictureKey Placed(const qf::Ctx& c) {
    PictureKey key;
    for (int i = 0; i < gen::Len(M(c, gv::list)); ++i)
        for (int j = 0; j < 5; ++j) {
            const V widget = Widget(c, i, j);
            key << gen::FieldOf(widget, gv::x, -1) << gen::FieldOf(widget, gv::y, -1) << WidgetW(c, i, j)
                << WidgetH(c, i, j);
        }
    return key;
}
// What the chips of the types' fields show where they are drawn over the panel's picture, with
// the panel's renders: drawn again over a fresh picture only (see Draw End).
struct ChipsDrawn {
    std::int64_t renders = -1;
    PictureKey key;
};
ByInstance<ChipsDrawn>& DrawnChips() {
    static ByInstance<ChipsDrawn> drawn;
    return drawn;
}
// A slot that should hold a text: anything else reads as none.
V TextSlot(const V& value) {
    return value.kind() == VALUE_STRING ? value : V("");
}
void AddType(const qf::Ctx& c) {
    M(c, gv::draw_y_offset_adjust_to) = -INFINITY;
    SetAlarm(c, 0, 2);
    M(c, gv::tiers) = TypeCount(c) + 1;
    gb::event_user(c, 1);
    M(c, gv::update) = true;
    TellPreviews(c, gv::tiers, -1, M(c, gv::tiers));
}
} // namespace gen_editor

QF_EVENT(ob_assignment_generator, Create, 0) {
    qf::Event s(__func__, self, other);
    M(s, gv::tiers) = G(gv::default_tiers);
    M(s, gv::w) = 100;
    M(s, gv::h) = 600;
    M(s, gv::draw_y_offset) = 0;
    M(s, gv::surface) = -1;
    M(s, gv::surface_total_h) = 0;
    M(s, gv::update) = true;
    M(s, gv::tier_to_delete) = 0;
    M(s, gv::draw_y_offset_adjust_to) = 0;
    const V bar = gb::instance_create_layer(s, V(M(s, gv::x)) + V(M(s, gv::w)), M(s, gv::y), "la_10", ob_scrollbar);
    M(s, gv::scrollbar_id) = bar;
    SetOf(bar, gv::h, M(s, gv::h));
    SetOf(bar, gv::parent_id, SelfId(s));
    M(s, gv::list) = qf::NewArray();
    M(s, gv::list_data) = gen::Array({gen::Array({"Assignment <basic,1,n,1>", "", G(gv::one_blank_entry_ds_list_string),
                                                  G(gv::default_time_weight), G(gv::default_mark_weight)})});
    gb::event_user(s, 1);
}

QF_EVENT(ob_assignment_generator, Destroy, 0) {
    qf::Event s(__func__, self, other);
    gen_editor::DropRows(s);
    gen::Drop(s, M(s, gv::scrollbar_id));
    if (Is(gb::surface_exists(s, M(s, gv::surface)))) gb::surface_free(s, M(s, gv::surface));
    ForgetPicture(s);
    gen_editor::DrawnChips().erase(SelfId(s).i32());
}

// Two steps after a type was added: the panel scrolled to its end (the redraw clamps it there).
QF_EVENT(ob_assignment_generator, Alarm, 0) {
    qf::Event s(__func__, self, other);
    M(s, gv::draw_y_offset) = M(s, gv::draw_y_offset_adjust_to).get();
}

// Edits copied into the type list and into the preview.
QF_EVENT(ob_assignment_generator, Step, 2) {
    qf::Event s(__func__, self, other);
    using namespace gen_editor;
    const int rows = gen::Len(M(s, gv::list));
    for (int i = 0; i < rows && i < gen::Len(M(s, gv::list)); ++i) {
        V type = At(M(s, gv::list_data), i);
        if (type.kind() != VALUE_ARRAY) continue;
        const V name = Widget(s, i, 0);
        if (Take(name, gv::change)) {
            const V t = TypedText(s, name, gen::FieldOf(name, gv::text_actual, ""));
            qf::SetIndex(type, 0, t);
            TellPreviews(s, gv::name, i, t);
        }
        const V description = Widget(s, i, 1);
        if (Take(description, gv::change)) {
            const V t = TypedText(s, description, gen::FieldOf(description, gv::text, ""));
            qf::SetIndex(type, 1, t);
            gb::event_user(s, 0);
            TellPreviews(s, gv::description, i, t);
        }
        const V tasks = Widget(s, i, 2);
        const V taskRows = gen::FieldOf(tasks, gv::ds_list_ids, qf::NewArray());
        qf::Ctx in = s;
        for (int j = 0; j < gen::Len(taskRows); ++j) {
            if (Is(gen::FieldOf(tasks, gv::change, false))) {
                for (qf::With w(in, tasks); w.next();) gb::event_user(in, 2);
                gen::SetField(tasks, gv::change, false);
                const V text = gen::FieldOf(tasks, gv::ds_list_string, G(gv::one_blank_entry_ds_list_string));
                qf::SetIndex(type, 2, text);
                TellPreviews(s, gv::tasks, i, text);
            } else if (Take(At(taskRows, j), gv::change)) {
                for (qf::With w(in, tasks); w.next();) gb::event_user(in, 2);
                TellPreviews(s, gv::tasks, i,
                             gen::FieldOf(tasks, gv::ds_list_string, G(gv::one_blank_entry_ds_list_string)));
            }
        }
        const V time = Widget(s, i, 3);
        if (Take(time, gv::change)) {
            const V n = gen::FieldOf(time, gv::number, G(gv::default_time_weight));
            qf::SetIndex(type, 3, n);
            TellPreviews(s, gv::time_weight, i, gb::string(s, n));
        }
        const V grade = Widget(s, i, 4);
        if (Take(grade, gv::change)) {
            const V n = gen::FieldOf(grade, gv::number, G(gv::default_mark_weight));
            qf::SetIndex(type, 4, n);
            TellPreviews(s, gv::mark_weight, i, gb::string(s, n));
        }
    }
}

// Layout: each type's widgets 5 pixels below its header and 10 apart, in room coordinates.
QF_EVENT(ob_assignment_generator, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace gen_editor;
    M(s, gv::item_width) = M(s, gv::w).get();
    const V x = M(s, gv::x), e = E(), itemW = M(s, gv::item_width);
    V cy = V(M(s, gv::y)) + V(M(s, gv::draw_y_offset)) + V(5);
    const int rows = gen::Len(M(s, gv::list));
    for (int i = 0; i < rows; ++i) {
        cy = cy + Hm();
        for (int j = 0; j < 5; ++j) {
            const V widget = Widget(s, i, j);
            gen::SetField(widget, gv::x, x + V(5));
            if (j > 0) cy = cy + WidgetH(s, i, j - 1) + V(10);
            gen::SetField(widget, gv::y, cy);
        }
        cy = cy + WidgetH(s, i, 4) + V(15);
        qf::Ctx in = s;
        for (qf::With w(in, Widget(s, i, 2)); w.next();) gb::event_user(in, 0);
        gen::SetField(Widget(s, i, 0), gv::w, itemW - V(10));
        gen::SetField(Widget(s, i, 1), gv::w, itemW - V(10));
        gen::SetField(Widget(s, i, 2), gv::w, itemW - V(10) - e - V(5));
        cy = cy + V(2);
    }
    M(s, gv::update) = true;
}

// Rebuild: every type's five widgets made again from the type list.
QF_EVENT(ob_assignment_generator, Other, 11) {
    qf::Event s(__func__, self, other);
    using namespace gen_editor;
    DropRows(s);
    const int count = TypeCount(s);
    M(s, gv::tiers) = count;
    V data = M(s, gv::list_data);
    if (data.kind() != VALUE_ARRAY) data = qf::NewArray();
    V rows = qf::NewArray();
    const int objects[] = {ob_text_line, ob_text_multiline, ob_ce_list_of_tasks, ob_counter, ob_counter};
    for (int i = 0; i < count; ++i) {
        V type = i < gen::Len(data) ? At(data, i) : V();
        if (type.kind() != VALUE_ARRAY) {
            type = LaterType();
            qf::SetIndex(data, i, type);
        }
        // A stored type with missing slots takes the later-type defaults for them.
        const V defaults = LaterType();
        for (int k = gen::Len(type); k < 5; ++k) qf::SetIndex(type, k, At(defaults, k));
        V row = qf::NewArray();
        for (int j = 0; j < 5; ++j) qf::SetIndex(row, j, gb::instance_create_layer(s, 0, 0, "la_10", objects[j]));
        qf::SetIndex(rows, i, row);
    }
    M(s, gv::list_data) = data;
    M(s, gv::list) = rows;
    const V me = SelfId(s), accent = G(gv::accent), e = E();
    for (int i = 0; i < count; ++i) {
        const V type = At(data, i), row = At(rows, i);
        qf::Ctx in = s;
        for (qf::With w(in, At(row, 0)); w.next();) {
            M(in, gv::maximum_characters) = 200;
            M(in, gv::text_initial) = "Add Name";
            M(in, gv::text_actual) = APP_CALL_IN(in, sc_convert_to_smart_text, SelfId(in), TextSlot(At(type, 0)));
            M(in, gv::color_accent) = accent;
            M(in, gv::draw_to_surface) = me;
            M(in, gv::change) = true;
        }
        for (qf::With w(in, At(row, 1)); w.next();) {
            M(in, gv::text) = APP_CALL_IN(in, sc_convert_to_smart_text, SelfId(in), TextSlot(At(type, 1)));
            M(in, gv::text_initial) = "Add Description";
            APP_CALL_IN(in, sc_text_multiline, M(in, gv::text).get(), M(in, gv::w).get(), false);
            M(in, gv::color_accent) = accent;
            M(in, gv::draw_to_surface) = me;
            M(in, gv::change) = true;
        }
        for (qf::With w(in, At(row, 2)); w.next();) {
            M(in, gv::ds_progress_string) = G(gv::one_blank_entry_ds_list_string);
            const V tasks = At(type, 2);
            M(in, gv::ds_list_string) = tasks.kind() == VALUE_STRING ? tasks : G(gv::one_blank_entry_ds_list_string);
            M(in, gv::color) = accent;
            M(in, gv::draw_to_surface) = me;
            M(in, gv::tier) = i;
            gb::event_user(in, 1);
        }
        for (qf::With w(in, At(row, 3)); w.next();) {
            M(in, gv::color_accent) = accent;
            M(in, gv::draw_to_surface) = me;
            M(in, gv::number) = At(type, 3);
            M(in, gv::number_min) = 5;
            M(in, gv::number_max) = 600;
            M(in, gv::increment) = 5;
            M(in, gv::change) = true;
            M(in, gv::w) = e * V(5);
        }
        for (qf::With w(in, At(row, 4)); w.next();) {
            M(in, gv::color_accent) = accent;
            M(in, gv::draw_to_surface) = me;
            const V weight = At(type, 4);
            M(in, gv::number) = weight == V(-1) ? V(1) : weight;
            M(in, gv::number_min) = 0;
            M(in, gv::number_max) = 100;
            M(in, gv::change) = true;
            M(in, gv::zero_is_not_graded) = true;
            M(in, gv::w) = e * V(5);
        }
    }
    gb::event_user(s, 0);
}

// Delete the type tier_to_delete; one blank type stays when it was the only one.
QF_EVENT(ob_assignment_generator, Other, 12) {
    qf::Event s(__func__, self, other);
    V data = M(s, gv::list_data);
    const double k = gen::NumOr(M(s, gv::tier_to_delete), -1);
    if (data.kind() == VALUE_ARRAY && k >= 0 && k < gen::Len(data)) gb::array_delete(s, data, k, 1);
    M(s, gv::list_data) = data;
    M(s, gv::tiers) = std::max(gen_editor::TypeCount(s) - 1, 1);
    gb::event_user(s, 1);
    M(s, gv::update) = true;
    gen_editor::TellPreviews(s, gv::tiers, -1, M(s, gv::tiers));
}

// The redraw: headers, labels, the delete links, the add button; then the layout.
QF_EVENT(ob_assignment_generator, Draw, 72) {
    qf::Event s(__func__, self, other);
    using namespace gen_editor;
    if (!gen::KeepPanelSurface(s)) return;
    // Under the pointer the panel lights its add row and delete links, and takes their presses as
    // it draws them: it renders when asked, when the pointer moved over it or pressed there, and
    // when it was scrolled.
    const bool over = MouseOver(s);
    PictureKey pointer;
    pointer << V(over) << M(s, gv::draw_y_offset);
    if (over) pointer << MouseX(s) << MouseY(s) << gb::mouse_check_button_pressed(s, 1);
    if (SameKey(s, std::move(pointer)) && !Is(M(s, gv::update))) return;
    gb::draw_set_font(s, G(gv::font_main));
    M(s, gv::item_width) = M(s, gv::w).get();
    const V x = M(s, gv::x), y = M(s, gv::y), w = M(s, gv::w), h = M(s, gv::h), e = E(), hm = Hm();
    const V itemW = M(s, gv::item_width);
    gb::surface_set_target(s, M(s, gv::surface));
    gb::draw_clear(s, G(gv::primary));
    const double offset =
        gen::Clamp(gen::NumOr(M(s, gv::draw_y_offset), 0), Num(h) - gen::NumOr(M(s, gv::surface_total_h), 0), 0);
    M(s, gv::draw_y_offset) = offset;
    V cy = offset;
    const V info = FieldOr(s, ob_view_picker, gv::assignment_type_info_id, -4);
    if (gen::Live(s, info)) {
        SetOf(info, gv::x, gb::floor(s, x + (itemW + gb::string_width(s, "Type 1")) / V(2) + V(5)));
        SetOf(info, gv::y, gb::floor(s, y + cy + (hm - gb::sprite_get_width(s, 13)) / V(2)));
    }
    const V mouseX = MouseX(s), mouseY = MouseY(s);
    const bool pressed = Is(gb::mouse_check_button_pressed(s, 1));
    for (int k = 0; k < gen::Len(M(s, gv::list)); ++k) {
        const V t0 = WidgetH(s, k, 2), d = WidgetH(s, k, 1);
        const V header = gb::merge_colour(s, G(gv::accent), kWhite, 0.25);
        gb::draw_set_colour(s, header);
        gb::draw_rectangle(s, 0, cy, itemW, cy + hm, false);
        gb::draw_set_colour(s, APP_CALL(sc_text_color, header));
        gb::draw_set_halign(s, 1);
        gb::draw_set_valign(s, 1);
        gb::draw_text(s, gb::floor(s, itemW / V(2)), gb::floor(s, cy + hm / V(2)), Cat("Type ", gb::string(s, k + 1)));
        gb::draw_set_halign(s, 0);
        gb::draw_set_valign(s, 0);
        gb::draw_set_colour(s, G(gv::primary_inverse));
        gb::draw_text(s, gb::floor(s, WidgetW(s, k, 3) + V(10)), gb::floor(s, cy + hm + e + d + t0 + V(35)),
                      "(Approximate time in minutes)");
        gb::draw_text(s, gb::floor(s, WidgetW(s, k, 4) + V(10)), gb::floor(s, cy + hm + V(2) * e + d + t0 + V(45)),
                      "(Grade weight)");
        const V th = hm + V(3) * e + V(55) + d + t0;
        const V sw = gb::string_width(s, "Delete type");
        gb::draw_set_colour(s, kRed);
        const bool over =
            MouseOver(s) && PointIn(mouseX, mouseY, x + itemW - sw - V(10), y + cy + th - e, sw + V(10), e);
        if (over) {
            if (pressed && !gen::Dialog(s)) {
                M(s, gv::tier_to_delete) = k;
                gb::event_user(s, 2);
            }
            gb::draw_set_alpha(s, G(gv::alpha_highlight));
            gb::draw_rectangle(s, itemW - sw - V(10), cy + th - e, itemW, cy + th, false);
            gb::draw_set_alpha(s, 1);
        }
        gb::draw_text(s, itemW - sw - V(5), cy + th - e, "Delete type");
        gb::draw_set_colour(s, G(gv::primary_inverse));
        gb::draw_line(s, 0, gb::floor(s, cy + th + V(1)), itemW, gb::floor(s, cy + th + V(1)));
        cy = cy + th + V(2);
    }
    gb::draw_set_halign(s, 0);
    if (gen::Len(M(s, gv::list)) < kMaxTypes) {
        const V th = V(3) * e;
        const char* caption = " Add another recurring assignment type";
        const V sa = gb::string_width(s, caption);
        const V top = y + cy > y ? y + cy : y;
        const V bottom = y + cy + th < y + h ? y + cy + th : y + h;
        const bool over = mouseX >= x && mouseX <= x + w && mouseY >= top && mouseY <= bottom;
        const V fill = gb::merge_colour(s, G(gv::primary), G(gv::accent),
                                        over ? V(2) * G(gv::alpha_highlight) : G(gv::alpha_highlight));
        const bool add = over && pressed && !gen::Dialog(s);
        gb::draw_set_colour(s, fill);
        gb::draw_rectangle(s, 0, cy, w, cy + th, false);
        gb::draw_sprite_stretched_ext(s, kAddIcon, -1, gb::floor(s, (w - sa) / V(2) - hm / V(2)),
                                      gb::floor(s, cy + (th - hm) / V(2)), hm, hm, G(gv::accent),
                                      G(gv::alpha_highlight));
        gb::draw_set_valign(s, 1);
        gb::draw_set_colour(s, G(gv::primary_inverse));
        gb::draw_text(s, gb::floor(s, (w - sa) / V(2) + hm / V(2)), gb::floor(s, cy + th / V(2)), caption);
        gb::draw_set_valign(s, 0);
        cy = cy + th;
        if (add) AddType(s);
    }
    M(s, gv::surface_total_h) = cy - V(M(s, gv::draw_y_offset));
    gb::surface_reset_target(s);
    // The types' widgets copy themselves into the new picture; one whose copy changed asks for
    // another (see CopyNeeded).
    NoteOwnerRendered(s, true);
    // The layout asks for a render; one that left every widget where this render found it has
    // nothing new to show.
    const PictureKey placed = Placed(s);
    gb::event_user(s, 0);
    M(s, gv::update) = !(Placed(s) == placed);
    gen::RefreshScrollbar(s);
}

// The chips drawn into the surface (an open one last, on top), then the surface presented.
QF_EVENT(ob_assignment_generator, Draw, 73) {
    qf::Event s(__func__, self, other);
    const V surface = M(s, gv::surface);
    if (!Is(gb::surface_exists(s, surface))) return;
    const V x = M(s, gv::x), y = M(s, gv::y);
    // The chips go over the picture when they or the picture changed. Half seen at their edges,
    // they are never drawn over their last copies: the panel is asked to render first.
    PictureKey chips;
    {
        qf::Ctx in = s;
        for (qf::With w(in, V(ob_smart_text)); w.next();) {
            const auto changes = PictureChanges().find(SelfId(in).i32());
            chips << SelfId(in) << M(in, gv::surface) << M(in, gv::x) << M(in, gv::y) << M(in, gv::dropdown)
                  << V(double(changes == PictureChanges().end() ? 0 : changes->second));
        }
    }
    const auto renders = OwnerRenders().find(SelfId(s).i32());
    const std::int64_t rendered = renders == OwnerRenders().end() ? -1 : renders->second;
    gen_editor::ChipsDrawn& drawn = gen_editor::DrawnChips()[SelfId(s).i32()];
    if (!(drawn.key == chips) || drawn.renders != rendered) {
        if (drawn.renders == rendered && rendered >= 0) {
            M(s, gv::update) = true;
        } else {
            drawn = {rendered, std::move(chips)};
            gb::surface_set_target(s, surface);
            V open = -4;
            qf::Ctx in = s;
            for (qf::With w(in, V(ob_smart_text)); w.next();) {
                const V chip = M(in, gv::surface);
                if (Is(M(in, gv::dropdown))) {
                    open = SelfId(in);
                    continue;
                }
                if (Is(gb::surface_exists(in, chip)))
                    gb::draw_surface(in, chip, V(M(in, gv::x)) - x, V(M(in, gv::y)) - y);
            }
            for (qf::With w(in, open); w.next();) {
                const V chip = M(in, gv::surface);
                if (Is(gb::surface_exists(in, chip)))
                    gb::draw_surface(in, chip, V(M(in, gv::x)) - x, V(M(in, gv::y)) - y);
            }
            gb::surface_reset_target(s);
        }
    }
    gb::draw_surface(s, surface, x, y);
    te::DrawCaretsOver(s);
    gb::draw_set_colour(s, G(gv::primary_inverse));
    gb::draw_rectangle(s, x, y, x + V(M(s, gv::w)), y + V(M(s, gv::h)), true);
}

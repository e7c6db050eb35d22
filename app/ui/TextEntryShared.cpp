// The records of the text-entry lists, and the tests every field and control makes alike.
#include "app/ui/TextEntry.h"
#include "app/ui/TextMeasure.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>

namespace app::te {
namespace bi {
#define TE_DEFINE_BUILTIN(n) qf::Builtin<> n{#n};
TE_BUILTINS(TE_DEFINE_BUILTIN)
#undef TE_DEFINE_BUILTIN
} // namespace bi
namespace v {
#define TE_DEFINE_VAR(n) qf::Var n{#n};
TE_VARS(TE_DEFINE_VAR)
#undef TE_DEFINE_VAR
} // namespace v

// The rule walks the characters from the left and stops at the first p whose prefix width plus
// half the next character's width passes t. That sum never falls as p grows: prefix widths do not
// fall, and the pull of kerning between two characters is far less than their two half widths in
// the planner's fonts. So the first p found by halving the range is the one the walk stops at,
// with some 2 log2(length) measures in place of the walk's length of them, each of a prefix (a
// press at the end of a 200-character field measured 20,000 glyphs one by one). A text holding a
// line break is walked: its lines are measured apart, and a prefix's width can then stand still
// while the next half width falls.
int CaretAtPointer(const qf::Ctx& c, const V& text, int length, const V& t) {
    auto passes = [&](int p) {
        return PrefixWidth(c, text, p) + bi::string_width(c, bi::string_char_at(c, text, p + 1)) / V(2) > t;
    };
    const bool lines = Num(bi::string_pos(c, "\n", text)) > 0 || Num(bi::string_pos(c, "\r", text)) > 0;
    if (lines) {
        int p = 0;
        while (p < length && !passes(p)) ++p;
        return p;
    }
    // The longest n for which no p below n passes is the first p that passes (or the length).
    return LongestFitBy(length, [&](int n) { return !passes(n - 1); });
}

namespace {
// The ink of a font's glyphs, in rows below the top of a text drawn in it: the first ink row of
// each character that has ink, and the row below the lowest ink of the letters that descend.
struct FontInk {
    std::unordered_map<std::uint32_t, int> tops;
    int descent = 0;
};
// Read from the font's glyph table once: the planner's fonts come from the data file and stay
// for the whole run. A font without a table (none, or a sprite font) has no ink to place.
const FontInk& InkOf(const qf::Ctx& c, const V& font) {
    static std::unordered_map<double, FontInk> fonts;
    const double key = Num(font);
    if (auto found = fonts.find(key); found != fonts.end()) return found->second;
    FontInk& ink = fonts[key];
    const V info = bi::font_get_info(c, font);
    if (!app::bi::is_struct(c, info).truthy()) return ink;
    const V glyphs = bi::variable_struct_get(c, info, "glyphs");
    if (!app::bi::is_struct(c, glyphs).truthy()) return ink;
    const V names = bi::variable_struct_get_names(c, glyphs);
    for (int i = 0; i < qf::Length(names); ++i) {
        const V glyph = bi::variable_struct_get(c, glyphs, qf::Index(names, i));
        if (!app::bi::is_struct(c, glyph).truthy()) continue;
        const double ch = Num(bi::variable_struct_get(c, glyph, "char"));
        const double top = Num(bi::variable_struct_get(c, glyph, "yoffset"));
        const double rows = Num(bi::variable_struct_get(c, glyph, "h"));
        // Only characters and offsets a font can hold; anything else (no number, past the
        // code points, an offset no surface could show) has no ink to place.
        if (!(rows > 0 && rows < 65536) || !(ch >= 0 && ch < 0x110000) || !(top > -65536 && top < 65536)) continue;
        ink.tops[std::uint32_t(ch)] = int(top);
        if (ch < 128 && std::string("gjpqy").find(static_cast<char>(ch)) != std::string::npos)
            ink.descent = std::max(ink.descent, int(top + rows));
    }
    return ink;
}
} // namespace

int TextRaise(const qf::Ctx& c, const V& font, const V& text, double h) {
    const FontInk& ink = InkOf(c, font);
    // A field tall enough, or of no size a surface can take (no number, below nothing), is not
    // raised.
    if (!(h >= 0 && h < ink.descent + 1)) return 0;
    // The underline's two rows are the field's last one and the one below it.
    int raise = ink.descent - (int(std::floor(h)) - 1);
    if (!(raise > 0)) return 0;
    const std::string bytes = Text(text);
    for (std::size_t i = 0; i < bytes.size() && raise > 0;) {
        // One UTF-8 character; a stray byte stands for itself.
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        std::uint32_t cp = extra ? lead & (0x3F >> extra) : lead;
        std::size_t j = i + 1;
        for (; j < bytes.size() && j <= i + std::size_t(extra); ++j) cp = cp << 6 | (bytes[j] & 0x3F);
        i = j;
        if (auto top = ink.tops.find(cp); top != ink.tops.end()) raise = std::min(raise, top->second);
    }
    return std::max(raise, 0);
}

V FieldOr(const V& instance, const qf::Var& var, const V& fallback) {
    CInstance* target = qf::FindMade(instance.i32());
    if (!target) return fallback;
    // Built-in variables (x, y, id, object_index) live in no slot: every instance has them.
    if (var.id < VARIABLE_SLOT_BASE) return Of(instance, var);
    qf::Member m(target, var);
    return m.exists() ? m.get() : fallback;
}

bool Names(const qf::Ctx& c, const V& instance) {
    if (instance.undefined() || instance.kind() == VALUE_STRING || instance.kind() == VALUE_ARRAY) return false;
    if (Num(instance) == -4) return false;
    return bi::instance_exists(c, instance).truthy();
}

bool OwnerExists(const qf::Ctx& c) {
    return Names(c, F(c, v::draw_to_surface));
}

bool InQuestionWindow(const qf::Ctx& c) {
    return OwnerExists(c) && ObjectOf(F(c, v::draw_to_surface)) == ob_window_question;
}

int ObjectOf(const V& instance) {
    CInstance* target = qf::FindMade(instance.i32());
    return target ? qf::ObjectOf(target) : -1;
}

bool PointerInSmartList(const qf::Ctx& c) {
    if (!bi::instance_exists(c, ob_smart_text).truthy()) return false;
    const V mx = Builtin(c, v::mouse_x), my = Builtin(c, v::mouse_y);
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        qf::Member dropdown(w.self, v::dropdown);
        if (!dropdown.exists() || !dropdown.get().truthy()) continue;
        const V x = F(w, v::x), y = F(w, v::y) + V(F(w, v::h));
        if (x <= mx && mx <= x + V(F(w, v::w_dropdown)) && y <= my && my <= y + V(F(w, v::h_dropdown))) return true;
    }
    return false;
}

void KeepSurface(const qf::Ctx& c) {
    V surface = F(c, v::surface);
    const V w = bi::floor(c, F(c, v::w)), h = bi::floor(c, F(c, v::h));
    // One look at the surface each frame: one of another size is freed and made again.
    bool exists = bi::surface_exists(c, surface).truthy();
    if (exists && (bi::surface_get_width(c, surface) != w || bi::surface_get_height(c, surface) != h)) {
        bi::surface_free(c, surface);
        F(c, v::surface) = -1;
        exists = false;
    }
    if (!exists) {
        F(c, v::surface) = bi::surface_create(c, w, h);
        F(c, v::update) = true;
    }
}

void ClearRequests(const qf::Ctx& c) {
    F(c, v::cut) = false;
    F(c, v::copy) = false;
    F(c, v::paste) = false;
    F(c, v::select_all) = false;
}

V ChipOfMarker(const qf::Ctx& c, const V& marker) {
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();)
        if (FieldOr(F(w, v::id), v::title, "") == marker) return F(w, v::id);
    return V(-4);
}
} // namespace app::te

namespace app::te {
bool MouseBelongsElsewhere(const qf::Ctx& c) {
    return PointerInSmartList(c) || bi::instance_exists(c, ob_context_menu).truthy();
}

void OpenTextMenu(const qf::Ctx& c) {
    const V menu = bi::instance_create_layer(c, Builtin(c, v::mouse_x) + V(1), Builtin(c, v::mouse_y) + V(1), "la_10",
                                             ob_context_menu);
    F(c, v::context_menu_id) = menu;
    const bool smart = CurrentRoom(c) == V(RoomCourse) && bi::instance_exists(c, ob_view_picker).truthy() &&
                       FieldOr(Of(V(ob_view_picker), v::id), v::selection, -1) == V(1);
    V menus = FieldOr(menu, v::context_menu, V());
    if (menus.kind() != VALUE_ARRAY) menus = qf::NewArray();
    auto push = [&](std::initializer_list<const char*> entries) {
        V entry = qf::NewArray();
        int i = 0;
        for (const char* e : entries) qf::SetIndex(entry, i++, e);
        bi::array_push(c, menus, entry);
    };
    if (smart) {
        push({"", "Cut", "Copy", "Paste", "Select All", "Add Incrementing Text"});
        push({"Add Incrementing Text", "Basic", "Looping", "Page Ranges"});
        push({"Basic", "1, 2, 3...", "A, B, C...", "a, b, c...", "I, II, III...", "i, ii, iii..."});
        push({"Looping", "1A, 1B, 2A...", "1a, 1b, 2a...", "1, 1, 2...", "1, 2, 1..."});
    } else {
        push({"", "Cut", "Copy", "Paste", "Select All"});
    }
    SetOf(menu, v::parent, F(c, v::id));
    SetOf(menu, v::context_menu, menus);
    qf::Ctx in = c;
    for (qf::With w(in, menu); w.next();) bi::event_user(in, 0);
}
void DestroyField(const qf::Ctx& c) {
    const V me = F(c, v::id);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_smart_text)); w.next();)
        if (FieldOr(F(in, v::id), v::parent, -4) == me) bi::instance_destroy(in);
    if (bi::surface_exists(c, F(c, v::surface)).truthy()) bi::surface_free(c, F(c, v::surface));
    ForgetCopy(c);
}

qf::Builtin<> gpuSetBlendEnable{"gpu_set_blendenable"};
ByInstance<bool>& CaretDrawers() {
    static ByInstance<bool> owners;
    return owners;
}
bool OwnerDrawsCarets(const V& owner) {
    return CaretDrawers().find(owner.i32()) != CaretDrawers().end();
}
void DrawCaretsOver(const qf::Ctx& owner) {
    const V left = M(owner, v::x), top = M(owner, v::y);
    DrawCaretsOver(owner, left, top, left + V(M(owner, v::w)), top + V(M(owner, v::h)));
}
void DrawCaretsOver(const qf::Ctx& owner, const V& left, const V& top, const V& right, const V& bottom) {
    const V id = SelfId(owner);
    CaretDrawers()[id.i32()] = true;
    qf::Ctx in = owner;
    for (int object : {ob_text_line, ob_text_multiline})
        for (qf::With w(in, V(object)); w.next();) {
            if (F(in, v::draw_to_surface) != id || !Is(F(in, v::active))) continue;
            V x, y0, y1, colour;
            if (!(object == ob_text_line ? LineCaret(in, x, y0, y1, colour) : MultilineCaret(in, x, y0, y1, colour)))
                continue;
            // Only where the owner shows the field.
            if (x < left || x > right) continue;
            y0 = bi::max(in, y0, top);
            y1 = bi::min(in, y1, bottom);
            if (!(y0 < y1)) continue;
            // In a batch of its own (the blend switched off and on around it, an opaque line
            // drawing the same either way): the caret that comes or goes then changes no other
            // draw's place in the frame's lists, and the frame is made where the caret is only.
            gpuSetBlendEnable(in, false);
            bi::draw_set_colour(in, colour);
            bi::draw_line_width(in, x, y0, x, y1, 2);
            gpuSetBlendEnable(in, true);
        }
}

void BlinkCaret(const qf::Ctx& c) {
    F(c, v::cursor) = !Is(F(c, v::cursor));
    SetAlarm(c, 0, F(c, v::cursor_speed));
}
} // namespace app::te

// The smart-text chip: a box that stands over a numbering code's marker inside a text field, shows
// the code's first three values, and opens a list of two counters that edit the code. The chip
// follows its marker every frame, lets go of its host when the marker leaves the host's text and
// finds it again when the marker comes back. It draws only into its own surface; the assignment
// generator copies that surface into its panel.
#include "app/ui/TextEntry.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tv = app::te::v;
namespace tb = app::te::bi;
using namespace app;

namespace app::te::chip {
qf::Builtin<> stringSplit{"string_split"}, stringTrim{"string_trim"}, stringTrimStart{"string_trim_start"},
    stringStartsWith{"string_starts_with"};
qf::Var objects{"objects"}, wTotal{"w_total"}, hTotal{"h_total"}, number{"number"}, numberMin{"number_min"},
    numberMax{"number_max"};

// A code's kind with the element its second counter edits and that counter's label.
struct Kind {
    const char* name;
    int second;
    const char* label;
};
constexpr Kind kKinds[] = {
    {"basic", 3, "Counting by: "},
    {"loop", 4, "Loop size: "},
    {"range", 2, "# of pages: "},
};
constexpr const char* kFirstLabel = "Starting at: ";

V E() {
    return G(tv::event_height_max);
}
// An element that reads as a finite number (blanks around it allowed), as the counters need.
bool Numeric(const V& part) {
    if (part.kind() != VALUE_STRING) return false;
    const std::string text = Text(part);
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double n = std::strtod(begin, &end);
    if (end == begin || errno == ERANGE || !std::isfinite(n)) return false;
    while (*end == ' ') ++end;
    return *end == '\0';
}
// "<kind,p1,p2,...>" without its first and last characters, split at every ",".
V PartsOf(const qf::Ctx& c, const V& code) {
    if (code.kind() != VALUE_STRING) return qf::NewArray();
    V s = tb::string_copy(c, code, 1, tb::string_length(c, code) - V(1));
    s = tb::string_delete(c, s, 1, 1);
    return stringSplit(c, s, ",");
}
V Parts(const qf::Ctx& c) {
    return PartsOf(c, F(c, tv::code));
}
// The kind of the parts, or none: an unknown kind, too few elements, or a counted element that
// is no number all give a chip without counters, so that nothing indexes past the parts.
const Kind* KindOf(const V& parts) {
    if (qf::Length(parts) < 1) return nullptr;
    const std::string name = Text(At(parts, 0));
    for (const Kind& kind : kKinds) {
        if (name != kind.name) continue;
        if (qf::Length(parts) <= kind.second) return nullptr;
        return Numeric(At(parts, 1)) && Numeric(At(parts, kind.second)) ? &kind : nullptr;
    }
    return nullptr;
}
V Counter(const qf::Ctx& c, int k) {
    return At(F(c, objects), k);
}
// The list's counters, when it has both and both still exist.
bool HasCounters(const qf::Ctx& c) {
    const V list = F(c, objects);
    return qf::Length(list) >= 2 && Names(c, At(list, 0)) && Names(c, At(list, 1));
}
void DestroyCounters(const qf::Ctx& c) {
    const V list = F(c, objects);
    for (int i = 0; i < qf::Length(list); ++i)
        if (Names(c, At(list, i))) tb::instance_destroy(c, At(list, i));
    F(c, objects) = qf::NewArray();
}
void CloseList(const qf::Ctx& c) {
    F(c, tv::dropdown) = false;
    DestroyCounters(c);
}
void Attach(const qf::Ctx& c, const V& host) {
    F(c, tv::parent) = host;
    SetOf(host, tv::change, true);
}
// A multi-line field's row holds the marker, also when the wrap took its leading blank.
bool RowHolds(const qf::Ctx& c, const V& row, const V& title) {
    return Num(tb::string_pos(c, title, row)) != 0 || Is(stringStartsWith(c, row, stringTrimStart(c, title)));
}
V RowText(const V& lines, int i) {
    const V row = At(lines, i);
    const V text = row.kind() == VALUE_ARRAY ? At(row, 0) : V("");
    return text.kind() == VALUE_STRING ? text : V("");
}

void FindHost(const qf::Ctx& c) {
    const V title = F(c, tv::title);
    qf::Ctx in = c;
    for (qf::With w(in, V(ob_text_line)); w.next();) {
        if (F(c, tv::parent) != V(-4)) continue;
        const V text = FieldOr(F(in, tv::id), tv::text_actual, "");
        if (text.kind() == VALUE_STRING && Num(tb::string_pos(c, title, text)) != 0) Attach(c, F(in, tv::id));
    }
    if (F(c, tv::parent) != V(-4)) return;
    // Every multi-line field that holds the marker is told; the last one visited keeps the chip.
    for (qf::With w(in, V(ob_text_multiline)); w.next();) {
        const V lines = FieldOr(F(in, tv::id), tv::line, V());
        for (int i = 0; i < qf::Length(lines); ++i)
            if (RowHolds(c, RowText(lines, i), title)) {
                Attach(c, F(in, tv::id));
                break;
            }
    }
}

// The counters placed under the chip beside their labels, the list made wide enough for them,
// and a counter's change written into the code (both counters' numbers, the rest as it was).
void LayOutList(const qf::Ctx& c) {
    V parts = Parts(c);
    const Kind* kind = KindOf(parts);
    const V x = F(c, tv::x);
    if (kind && HasCounters(c)) {
        const V first = Counter(c, 0), second = Counter(c, 1);
        SetOf(first, tv::x, x + tb::string_width(c, kFirstLabel) + V(5));
        SetOf(first, tv::y, V(F(c, tv::y)) + V(F(c, tv::h)) + V(5));
        SetOf(second, tv::y, Of(first, tv::y) + E() + V(5));
        SetOf(second, tv::x, x + tb::string_width(c, kind->label));
    }
    F(c, tv::w_dropdown) = F(c, tv::w).get();
    const V list = F(c, objects);
    for (int i = 0; i < qf::Length(list); ++i) {
        const V counter = At(list, i);
        if (!Names(c, counter)) continue;
        F(c, tv::w_dropdown) = tb::max(c, F(c, tv::w_dropdown), Of(counter, tv::x) + Of(counter, tv::w) - x + V(5));
        if (!Is(FieldOr(counter, tv::change, false))) continue;
        SetOf(counter, tv::change, false);
        if (!kind || !HasCounters(c)) continue;
        qf::SetIndex(parts, 1, tb::string(c, Of(Counter(c, 0), number)));
        qf::SetIndex(parts, kind->second, tb::string(c, Of(Counter(c, 1), number)));
        V code = V("<");
        for (int k = 0; k < qf::Length(parts); ++k)
            code = Cat(code, At(parts, k), V(k + 1 < qf::Length(parts) ? "," : ">"));
        F(c, tv::code) = code;
        if (Names(c, F(c, tv::parent))) SetOf(F(c, tv::parent), tv::change, true);
    }
}

// Over a single-line host: at the marker's place in the scrolled text, cut at the host's edges,
// hidden above the room when no pixel of it is left. False when the text lost the marker.
bool PlaceInLine(const qf::Ctx& c, const V& host) {
    const V title = F(c, tv::title);
    const V text = FieldOr(host, tv::text_actual, "");
    if (text.kind() != VALUE_STRING) return false;
    const V p = tb::string_pos(c, title, text);
    if (Num(p) == 0) return false;
    const V hx = Of(host, tv::x), hw = FieldOr(host, tv::w, 0);
    V w = F(c, tv::w_original);
    V x = V(FieldOr(host, tv::text_x, 0)) + hx + tb::string_width(c, tb::string_copy(c, text, 0, p - V(1)));
    if (x < hx) {
        w = w - (hx - x);
        x = hx;
    } else if (x + w > hx + hw) {
        w = hx + hw - x;
    }
    F(c, tv::x) = x;
    F(c, tv::y) = Of(host, tv::y);
    F(c, tv::w) = w;
    if (!(Num(w) >= 1)) {
        F(c, tv::w) = 1;
        F(c, tv::y) = -100;
    }
    return true;
}
// Over a multi-line host, on the last row that holds the marker. A row that begins with the
// marker has lost its leading blank to the wrap, and the chip is one blank narrower there.
bool PlaceInRows(const qf::Ctx& c, const V& host) {
    const V title = F(c, tv::title);
    const V lines = FieldOr(host, tv::line, V());
    const V trimmed = stringTrim(c, title), front = stringTrimStart(c, title);
    const V blank = tb::string_width(c, " ");
    bool found = false;
    for (int i = 0; i < qf::Length(lines); ++i) {
        const V row = RowText(lines, i);
        const V p = tb::string_pos(c, trimmed, row);
        if (Num(p) == 0) continue;
        const V original = F(c, tv::w_original);
        const bool lostBlank = Is(stringStartsWith(c, row, front));
        F(c, tv::w) = lostBlank ? original - blank : original;
        V x = Of(host, tv::x) + tb::string_width(c, tb::string_copy(c, row, 0, p - V(1)));
        if (!lostBlank) x = x - blank;
        F(c, tv::x) = x;
        F(c, tv::y) = Of(host, tv::y) + E() * V(i);
        found = true;
    }
    return found;
}

void Render(const qf::Ctx& c) {
    const V w = F(c, tv::w), h = F(c, tv::h);
    const bool open = Is(F(c, tv::dropdown));
    const bool hover = open || (MouseOver(c) && MouseInSurface(c));
    qf::Ctx s = c;
    const V code = F(c, tv::code);
    auto value = [&](int n) { return APP_CALL(sc_assignment_generator_filter_text, code, n, true); };
    const V preview = Cat(value(1), V(", "), value(2), V(", "), value(3), V("..."));
    // Rendered when what the chip shows changed; its renders are counted for those that draw it.
    PictureKey key;
    key << F(c, tv::surface) << w << h << V(open) << V(hover) << G(tv::accent) << G(tv::primary)
        << G(tv::primary_inverse) << G(tv::alpha_highlight) << preview << E() << F(c, tv::w_dropdown)
        << F(c, tv::h_dropdown);
    if (open)
        if (const Kind* kind = KindOf(Parts(c))) key << V(kind->label);
    if (SameKey(c, std::move(key))) return;
    NoteOwnerRendered(c);
    tb::surface_set_target(c, F(c, tv::surface));
    tb::draw_clear_alpha(c, 16777215, 0);
    tb::draw_set_colour(c, hover ? tb::merge_colour(c, G(tv::accent), G(tv::primary), G(tv::alpha_highlight) * V(2))
                                 : G(tv::accent));
    tb::draw_rectangle(c, 1, 2, w - V(2), h - V(2), false);
    tb::draw_set_colour(c, APP_CALL(sc_text_color, G(tv::accent)));
    tb::draw_set_halign(c, 1);
    tb::draw_text(c, tb::floor(c, w / V(2)), 0, APP_CALL(sc_text_clip, preview, w - E()));
    tb::draw_set_halign(c, 0);
    if (open) {
        const V wd = F(c, tv::w_dropdown), hd = F(c, tv::h_dropdown);
        tb::draw_set_colour(c, G(tv::primary));
        tb::draw_rectangle(c, 0, h, wd, h + hd, false);
        tb::draw_set_colour(c, G(tv::accent));
        tb::draw_rectangle(c, 1, h, wd - V(2), h + hd - V(2), true);
        tb::draw_set_colour(c, G(tv::primary_inverse));
        tb::draw_text(c, 5, h + V(5), kFirstLabel);
        if (const Kind* kind = KindOf(Parts(c))) tb::draw_text(c, 5, h + E() + V(10), kind->label);
    }
    tb::surface_reset_target(c);
}
} // namespace app::te::chip

namespace app::te {
bool KnownCode(const qf::Ctx& c, const V& code) {
    const std::string text = code.kind() == VALUE_STRING ? Text(code) : "";
    return text.size() > 2 && text.front() == '<' && text.back() == '>' && chip::KindOf(chip::PartsOf(c, code));
}
} // namespace app::te

QF_EVENT(ob_smart_text, Create, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::chip;
    F(s, tv::w_original) = 1;
    F(s, tv::w) = 1;
    F(s, tv::h) = E();
    F(s, tv::w_dropdown) = 200;
    F(s, tv::h_dropdown) = 60;
    F(s, wTotal) = tb::max(s, F(s, tv::w), F(s, tv::w_dropdown));
    F(s, hTotal) = V(F(s, tv::h)) + V(F(s, tv::h_dropdown));
    F(s, tv::dropdown) = false;
    F(s, tv::surface) = -1;
    F(s, tv::parent) = -4;
    F(s, tv::title) = "";
    F(s, tv::code) = "";
    F(s, tv::draw_to_surface) = V(ob_assignment_generator);
    F(s, objects) = qf::NewArray();
}

QF_EVENT(ob_smart_text, Destroy, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    chip::DestroyCounters(s);
    if (Is(tb::surface_exists(s, F(s, tv::surface)))) tb::surface_free(s, F(s, tv::surface));
    ForgetPicture(s);
}

QF_EVENT(ob_smart_text, Step, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    MainFontTopLeft(s);
    if (F(s, tv::parent) == V(-4)) chip::FindHost(s);
    if (Is(F(s, tv::dropdown))) chip::LayOutList(s);
}

// The list's counters, made afresh from the code (none for a code of no known kind).
QF_EVENT(ob_smart_text, Other, 10) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::chip;
    DestroyCounters(s);
    const V parts = Parts(s);
    if (const Kind* kind = KindOf(parts)) {
        V list = F(s, objects);
        for (int k : {1, kind->second}) {
            const V counter = tb::instance_create_layer(s, 0, 0, "la_10", ob_counter);
            tb::array_push(s, list, counter);
            SetOf(counter, number, tb::real(s, At(parts, k)));
            SetOf(counter, numberMin, 1);
            SetOf(counter, numberMax, V(INFINITY));
            SetOf(counter, tv::w, E() * V(3));
            SetOf(counter, tv::draw_to_surface, F(s, tv::id));
        }
        F(s, objects) = list;
    }
    F(s, tv::h_dropdown) = E() * V(2) + V(15);
}

// A click on the chip toggles the list; one in the list's box belongs to its counters; any other
// click closes it.
QF_EVENT(ob_smart_text, Other, 21) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    const V x = F(s, tv::x), top = V(F(s, tv::y)) + V(F(s, tv::h));
    if (PointIn(MouseX(s), MouseY(s), x, top, F(s, tv::w_dropdown), F(s, tv::h_dropdown))) return;
    if (MouseOver(s) && MouseInSurface(s)) {
        F(s, tv::dropdown) = !Is(F(s, tv::dropdown));
        if (Is(F(s, tv::dropdown)))
            tb::event_user(s, 0);
        else
            chip::CloseList(s);
        return;
    }
    chip::CloseList(s);
}

QF_EVENT(ob_smart_text, Draw, 0) {
    qf::Event s(__func__, self, other);
    using namespace app::te;
    using namespace app::te::chip;
    const V host = F(s, tv::parent);
    if (host == V(-4)) return;
    MainFontTopLeft(s);
    const int kind = Names(s, host) ? ObjectOf(host) : -1;
    bool placed = false;
    if (kind == ob_text_line) placed = PlaceInLine(s, host);
    if (kind == ob_text_multiline) placed = PlaceInRows(s, host);
    if (!placed) {
        F(s, tv::parent) = -4;
        F(s, tv::w) = 1;
        F(s, tv::y) = -100;
        CloseList(s);
    }
    F(s, wTotal) = tb::max(s, F(s, tv::w), F(s, tv::w_dropdown));
    F(s, hTotal) = V(F(s, tv::h)) + V(F(s, tv::h_dropdown));
    const double wt = std::floor(Num(F(s, wTotal))), ht = std::floor(Num(F(s, hTotal)));
    // A size below one pixel (or no number) gets no surface: one cannot be made.
    if (!(wt >= 1 && ht >= 1)) return;
    const V surface = F(s, tv::surface);
    if (Is(tb::surface_exists(s, surface)) &&
        (Num(tb::surface_get_width(s, surface)) != wt || Num(tb::surface_get_height(s, surface)) != ht)) {
        tb::surface_free(s, surface);
        F(s, tv::surface) = -1;
    }
    if (!Is(tb::surface_exists(s, F(s, tv::surface)))) F(s, tv::surface) = tb::surface_create(s, wt, ht);
    Render(s);
    if (!Is(F(s, tv::dropdown))) return;
    const V list = F(s, objects);
    qf::Ctx in = s;
    for (int i = 0; i < qf::Length(list); ++i)
        if (Names(s, At(list, i)))
            for (qf::With w(in, At(list, i)); w.next();) tb::event_perform(in, 8, 0);
}

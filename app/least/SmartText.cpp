// Least forms of the smart-text scripts the text fields call (until courses and grades are
// built): a caret position moved out of a marker, a fresh chip for a pasted marker, and the codes
// of a stored text turned into markers with chips. A new
// marker takes the smallest number from 1 that no chip carries, so that two chips never share
// one; with 1 to 999 all taken no chip is made and the text stays as it is.
#include "app/ui/TextEntry.h"

#include <cstdio>
#include <string>

using namespace app;
namespace tv = app::te::v;
namespace tb = app::te::bi;

namespace app::te {
// " SmCoDe[nnn] " with the smallest free number; "" when every number is taken.
V FreshMarker(const qf::Ctx& c) {
    bool used[1000] = {};
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        const std::string title = Text(FieldOr(F(w, tv::id), tv::title, ""));
        int n = 0;
        if (std::sscanf(title.c_str(), " SmCoDe[%3d] ", &n) == 1 && n >= 1 && n <= 999) used[n] = true;
    }
    for (int n = 1; n <= 999; ++n)
        if (!used[n]) {
            char marker[16];
            std::snprintf(marker, sizeof marker, " SmCoDe[%03d] ", n);
            return V(marker);
        }
    return V("");
}
bool SingleLine(const qf::Ctx& c) {
    return Of(F(c, tv::id), tv::object_index) == V(ob_text_line);
}
// The nearer edge of a marker that spans a .. a + g - 1 and holds p, or p itself.
bool Skip(double p, double a, double g, V& out) {
    if (a <= p && p <= a + g - 1) {
        out = p < a - 1 + g / 2 ? V(a) : V(a + g);
        return true;
    }
    return false;
}
} // namespace app::te

QF_SCRIPT(sc_skip_smart_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    using namespace app::te;
    const V position = s.arg(0);
    const double p = Num(position);
    if (!tb::instance_exists(s, ob_smart_text).truthy()) return s.ret(position);
    const bool single = SingleLine(s);
    const V text = single ? F(s, tv::text_actual).get() : FieldOr(F(s, tv::id), tv::text, "");
    V lineText = text;
    double lineStart = 0;
    if (!single) {
        const V lines = FieldOr(F(s, tv::id), tv::line, V());
        const int count = qf::Length(lines);
        int row = 0;
        for (int i = 0; i < count; ++i)
            if (Num(At(At(lines, i), 1)) <= p) row = i;
        if (count > 0) {
            lineText = At(At(lines, row), 0);
            lineStart = Num(At(At(lines, row), 1));
        }
    }
    qf::Ctx w = s;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        const V title = FieldOr(F(w, tv::id), tv::title, "");
        if (title == V("")) continue;
        V out;
        if (single) {
            const double at = Num(tb::string_pos(s, title, text));
            if (at <= 0) continue;
            if (Skip(p, at - 1, Num(tb::string_length(s, title)), out)) return s.ret(out);
            continue;
        }
        V looked = title;
        double k = Num(tb::string_pos(s, title, lineText));
        if (k <= 0) {
            looked = tb::string_copy(s, title, 2, tb::string_length(s, title));
            k = Num(tb::string_pos(s, looked, lineText));
        }
        if (k <= 0) continue;
        if (Skip(p, lineStart + k - 1, Num(tb::string_length(s, looked)), out)) return s.ret(out);
    }
    return s.ret(position);
}

QF_SCRIPT(sc_smart_text_check_for_duplicates) {
    qf::Script s(__func__, self, other, result, argc, argv);
    using namespace app::te;
    const V text = s.arg(0).kind() == VALUE_STRING ? s.arg(0) : V("");
    if (!tb::instance_exists(s, ob_smart_text).truthy()) return s.ret(text);
    const V field = F(s, tv::id);
    qf::Ctx w = s;
    V found = -4;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        const V title = FieldOr(F(w, tv::id), tv::title, "");
        if (title != V("") && FieldOr(F(w, tv::id), tv::parent, -4) != V(-4) &&
            Num(tb::string_pos(s, title, text)) > 0) {
            found = F(w, tv::id);
            break;
        }
    }
    if (found == V(-4)) return s.ret(text);
    const V marker = FreshMarker(s);
    if (marker == V("")) return s.ret(text);
    const V oldTitle = Of(found, tv::title);
    const V chip = tb::instance_create_layer(s, 0, 0, "la_10", ob_smart_text);
    SetOf(chip, tv::code, Of(found, tv::code));
    SetOf(chip, tv::title, marker);
    SetOf(chip, tv::w_original, tb::string_width(s, marker));
    SetOf(chip, tv::parent, field);
    const double at = Num(tb::string_pos(s, oldTitle, text));
    const V length = tb::string_length(s, oldTitle);
    return s.ret(tb::string_insert(s, marker, tb::string_delete(s, text, at, length), at));
}

// Every code of the calling field's text that a chip can edit becomes a marker with a chip of its
// own; other "<...>" texts stay as they are, and so do the codes once every number is taken.
QF_SCRIPT(sc_convert_to_smart_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    using namespace app::te;
    const bool single = SingleLine(s);
    const qf::Var& valueField = single ? tv::text_actual : tv::text;
    const V field = F(s, tv::id);
    V text = FieldOr(field, valueField, "");
    if (text.kind() != VALUE_STRING) return s.ret();
    std::string rest = Text(text), out;
    bool changed = false;
    for (std::size_t open = rest.find('<'); open != std::string::npos; open = rest.find('<')) {
        const std::size_t close = rest.find('>', open);
        if (close == std::string::npos) break;
        const std::string code = rest.substr(open, close - open + 1);
        out += rest.substr(0, open);
        rest = rest.substr(close + 1);
        const V marker = KnownCode(s, V(code.c_str())) ? FreshMarker(s) : V("");
        if (marker == V("")) {
            out += code;
            continue;
        }
        const V chip = tb::instance_create_layer(s, 0, 0, "la_10", ob_smart_text);
        SetOf(chip, tv::code, code.c_str());
        SetOf(chip, tv::title, marker);
        SetOf(chip, tv::w_original, tb::string_width(s, marker));
        SetOf(chip, tv::parent, field);
        out += Text(marker);
        changed = true;
    }
    if (!changed) return s.ret();
    F(s, valueField) = V((out + rest).c_str());
    F(s, tv::change) = true;
    F(s, tv::update) = true;
    return s.ret();
}

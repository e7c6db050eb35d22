// The smart-text scripts the text fields call: a caret position moved out of a marker, and a
// fresh chip (and marker) for a pasted marker whose chip belongs to a field already.
#include "app/courses/Courses.h"
#include "app/ui/TextEntry.h"

#include <string>

using namespace app;
namespace tv = app::te::v;
namespace tb = app::te::bi;

namespace app::te {
// Keeps a field's caret and pasted text in step with its smart-text chips, the ob_smart_text
// instances whose title is the marker string found in the text. Both scripts run as the field,
// walk the chips and stop at the first match. Each returns its result, a caret position or a text,
// rather than writing it to the field.
bool SingleLine(const qf::Ctx& c) {
    return Of(F(c, tv::id), tv::object_index) == V(ob_text_line);
}
// The nearer edge of a marker that spans a .. a + g - 1 and holds p, or p itself.
bool Skip(double p, double a, double g, V& out) {
    // With a = 4 and g = 6, positions 4 and 5 give 4, and 6 to 9 give 10; position 10 is already
    // past the marker.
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
        // No break here: the last row starting at or before p wins, and row 0 stands if none does.
        for (int i = 0; i < count; ++i)
            if (Num(At(At(lines, i), 1)) <= p) row = i;
        if (count > 0) {
            lineText = At(At(lines, row), 0);
            lineStart = Num(At(At(lines, row), 1));
        }
    }
    // The loop moves w from chip to chip while s stays on the field.
    qf::Ctx w = s;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        const V title = FieldOr(F(w, tv::id), tv::title, "");
        if (title == V("")) continue;
        V out;
        if (single) {
            const double at = Num(tb::string_pos(s, title, text));
            if (at <= 0) continue;
            // string_pos counts from 1 and caret positions from 0, hence at - 1.
            if (Skip(p, at - 1, Num(tb::string_length(s, title)), out)) return s.ret(out);
            continue;
        }
        V looked = title;
        double k = Num(tb::string_pos(s, title, lineText));
        if (k <= 0) {
            // Second try without the title's first character; k and the length given to Skip then
            // both describe the shortened marker.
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
        // A chip whose parent is -4 (noone) belongs to no field, so its marker can stay as pasted.
        if (title != V("") && FieldOr(F(w, tv::id), tv::parent, -4) != V(-4) &&
            Num(tb::string_pos(s, title, text)) > 0) {
            found = F(w, tv::id);
            break;
        }
    }
    if (found == V(-4)) return s.ret(text);
    const V marker = app::courses::NewMarker(s);
    // The field now holds another chip's marker: its text is to be saved.
    SetOf(field, tv::change, true);
    const V oldTitle = Of(found, tv::title);
    const V chip = tb::instance_create_layer(s, 0, 0, "la_10", ob_smart_text);
    SetOf(chip, tv::code, Of(found, tv::code));
    SetOf(chip, tv::title, marker);
    SetOf(chip, tv::w_original, tb::string_width(s, marker));
    SetOf(chip, tv::parent, field);
    const double at = Num(tb::string_pos(s, oldTitle, text));
    const V length = tb::string_length(s, oldTitle);
    // Only the first occurrence is swapped: for an old marker at 5, three characters long, 5 to 7
    // are deleted and the new marker goes in at 5.
    return s.ret(tb::string_insert(s, marker, tb::string_delete(s, text, at, length), at));
}

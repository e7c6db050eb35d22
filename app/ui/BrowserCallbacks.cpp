// Entry points through which a browser host could hand over typed or pasted text. The desktop
// build registers them and routes nothing to them: no extension call, debugger command or other
// outside channel reaches them.
#include "app/Planner.h"

using namespace app;

namespace {
void TypeInto(qf::Script& s, int object, const qf::Var& textField) {
    for (qf::With w(s, V(object)); w.next();) {
        if (!Is(M(s, v::active))) continue;
        M(s, textField) = s.arg(0);
        M(s, v::cursor_position_1) = s.arg(1);
        M(s, v::cursor_position_2) = s.arg(2);
    }
}
} // namespace

QF_SCRIPT(qf_callback_on_type) {
    qf::Script s(__func__, self, other, result, argc, argv);
    TypeInto(s, ob_text_line, v::text_actual);
    TypeInto(s, ob_text_multiline, v::text);
    return s.ret();
}

QF_SCRIPT(qfcallback_on_type) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V typed = s.arg(2);
    if (typed.undefined()) return s.ret();
    SetG(v::calendar_text, bi::string(s, typed));
    qf::BuiltinSet(s, v::keyboard_string, bi::string(s, typed));
    APP_CALL(sc_show_message, typed);
    return s.ret();
}

QF_SCRIPT(qfcallback_on_clipboard) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V pasted = s.arg(2);
    APP_CALL(sc_show_message, bi::string(s, pasted));
    if (!Is(bi::is_undefined(s, pasted))) SetOf(V(ob_persistent), v::clipboard_text, "LL");
    return s.ret();
}

// The server's escaping of "&", "=", "+" and "%" into tokens, and back, in four ordered passes.
#include "app/Planner.h"

using namespace app;

QF_SCRIPT(sc_safe_for_server) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = bi::string_replace_all(s, s.arg(0), "&", "QwErTy[AND]");
    text = bi::string_replace_all(s, text, "=", "QwErTy[EQUALS]");
    text = bi::string_replace_all(s, text, "+", "QwErTy[PLUS]");
    text = bi::string_replace_all(s, text, "%", "QwErTy[PERCENT]");
    return s.ret(text);
}

QF_SCRIPT(sc_safe_for_server_reverse) {
    qf::Script s(__func__, self, other, result, argc, argv);
    // Every escape begins with the same marker: a text without it is already plain.
    if (s.arg(0).kind() == VALUE_STRING && !Is(bi::string_pos(s, "QwErTy[", s.arg(0)))) return s.ret(s.arg(0));
    V text = bi::string_replace_all(s, s.arg(0), "QwErTy[AND]", "&");
    text = bi::string_replace_all(s, text, "QwErTy[EQUALS]", "=");
    text = bi::string_replace_all(s, text, "QwErTy[PLUS]", "+");
    text = bi::string_replace_all(s, text, "QwErTy[PERCENT]", "%");
    return s.ret(text);
}

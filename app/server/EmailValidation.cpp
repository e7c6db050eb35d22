// Account names that may travel in bodies and name folders: a cheap character test.
#include "app/Planner.h"

using namespace app;

namespace {
bool Valid(const qf::Script& s, const V& text, bool hashtag) {
    // 1. None of the four escaped characters.
    if (qf::CallScript(s, &qfl_Script_sc_safe_for_server, text) != text) return false;
    // 2-3. An "@" and a ".".
    if (bi::string_count(s, "@", text) < V(1)) return false;
    if (bi::string_count(s, ".", text) < V(1)) return false;
    // 4. A "." after the first "@".
    V domain = bi::string_delete(s, text, 1, bi::string_pos(s, "@", text));
    if (bi::string_count(s, ".", domain) < V(1)) return false;
    // 5. Only letters and digits once the allowed punctuation is gone.
    V rest = bi::string_replace_all(s, text, "@", "");
    rest = bi::string_replace_all(s, rest, ".", "");
    rest = bi::string_replace_all(s, rest, "_", "");
    rest = bi::string_replace_all(s, rest, "-", "");
    if (hashtag) rest = bi::string_replace(s, rest, "#", "");
    return rest == bi::string_lettersdigits(s, rest);
}
} // namespace

QF_SCRIPT(sc_valid_email) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(Valid(s, s.arg(0), false)));
}

QF_SCRIPT(sc_valid_email_with_hashtag) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(Valid(s, s.arg(0), true)));
}

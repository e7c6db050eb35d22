// The server's escaping of "&", "=", "+" and "%" into tokens, and back, in four ordered passes.
#include "app/Planner.h"

#include <cstring>
#include <string>

using namespace app;

namespace {
constexpr const char* kMarker = "QwErTy[";
struct Token {
    const char* token;
    std::size_t length;
    char plain;
};
constexpr Token kTokens[] = {
    {"QwErTy[AND]", 11, '&'}, {"QwErTy[EQUALS]", 14, '='}, {"QwErTy[PLUS]", 12, '+'}, {"QwErTy[PERCENT]", 15, '%'}};
} // namespace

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
    if (s.arg(0).kind() == VALUE_STRING) {
        // Every escape begins with the same marker: a text without it is already plain. Otherwise
        // one pass does what the four ordered passes do: no token contains another's start or any
        // of the four characters, so no replacement can make or break another token.
        const char* text = s.arg(0).text();
        const char* at = text ? std::strstr(text, kMarker) : nullptr; // an empty text may hold none
        if (!at) return s.ret(s.arg(0));
        std::string plain(text, at);
        while (at) {
            const char* next = at + 1;
            bool replaced = false;
            for (const Token& t : kTokens) {
                if (std::strncmp(at, t.token, t.length) != 0) continue;
                plain += t.plain;
                next = at + t.length;
                replaced = true;
                break;
            }
            if (!replaced) plain += *at;
            at = std::strstr(next, kMarker);
            plain.append(next, at ? at : next + std::strlen(next));
        }
        return s.ret(V(plain.c_str()));
    }
    V text = bi::string_replace_all(s, s.arg(0), "QwErTy[AND]", "&");
    text = bi::string_replace_all(s, text, "QwErTy[EQUALS]", "=");
    text = bi::string_replace_all(s, text, "QwErTy[PLUS]", "+");
    text = bi::string_replace_all(s, text, "QwErTy[PERCENT]", "%");
    return s.ret(text);
}

// The text scrambler: a position-dependent shift over printable ASCII by the configured key. A
// character outside codes 32-126 is carried through unchanged, so the two directions stay inverse
// for every text.
#include "app/Planner.h"

#include "app/server/Settings.h"

using namespace app;

namespace {
V Shift(const qf::Ctx& c, const V& text, bool forward) {
    const std::string& key = Settings_Get().scramblerKey;
    const int length = bi::string_length(c, text).i32();
    std::string out;
    for (int i = 0; i < length; ++i) {
        V ch = bi::string_char_at(c, text, i + 1);
        const int code = bi::ord(c, ch).i32();
        if (code < 32 || code > 126 || key.empty()) {
            out += ch.text();
            continue;
        }
        const int k = static_cast<unsigned char>(key[static_cast<std::size_t>(i) % key.size()]) - 32;
        const int offset = forward ? (code - 32 + k) % 95 : (95 + (code - 32) - k) % 95;
        out += static_cast<char>(offset + 32);
    }
    return V(out.c_str());
}
} // namespace

QF_SCRIPT(sc_encipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Shift(s, s.arg(0), true));
}

QF_SCRIPT(sc_decipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Shift(s, s.arg(0), false));
}

// The text scrambler: a position-dependent shift over printable ASCII by the configured key. A
// character outside codes 32-126 is carried through unchanged, so the two directions stay inverse
// for every text.
#include "app/Planner.h"

#include "app/server/Settings.h"

using namespace app;

namespace {
// Works on the UTF-8 bytes: only bytes 32-126 change, and the key position advances once per
// character (at every byte that does not continue a multi-byte sequence), so a line of any length
// costs one pass over its bytes.
V Shift(const V& text, bool forward) {
    const std::string& key = Settings_Get().scramblerKey;
    std::string out = Text(text);
    if (key.empty()) return V(out.c_str());
    std::size_t position = 0;
    for (char& byte : out) {
        const int code = static_cast<unsigned char>(byte);
        if ((code & 0xC0) == 0x80) continue;
        const std::size_t i = position++;
        if (code < 32 || code > 126) continue;
        const int k = static_cast<unsigned char>(key[i % key.size()]) - 32;
        const int offset = forward ? (code - 32 + k) % 95 : (95 + (code - 32) - k) % 95;
        byte = static_cast<char>(offset + 32);
    }
    return V(out.c_str());
}
} // namespace

QF_SCRIPT(sc_encipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Shift(s.arg(0), true));
}

QF_SCRIPT(sc_decipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(Shift(s.arg(0), false));
}

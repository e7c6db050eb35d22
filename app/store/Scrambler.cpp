// The text scrambler: a position-dependent shift over printable ASCII by the configured key. A
// character outside codes 32-126 is carried through unchanged, so the two directions stay inverse
// for every text.
#include "app/store/Scrambler.h"

#include "app/Planner.h"
#include "app/server/Settings.h"

using namespace app;

// Works on the UTF-8 bytes: the key position advances at every byte that does not continue a
// multi-byte sequence, so a line of any length costs one pass over its bytes.
std::string app::store::Scramble(const std::string& text, const std::string& key, bool forward) {
    std::string out = text;
    if (key.empty()) return out;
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
    return out;
}

QF_SCRIPT(sc_encipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(store::Scramble(Text(s.arg(0)), Settings_Get().scramblerKey, true).c_str()));
}

QF_SCRIPT(sc_decipher) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(store::Scramble(Text(s.arg(0)), Settings_Get().scramblerKey, false).c_str()));
}

// Fuzz target of the toolkit's text wrap and its drawing with links, on the planner's theme fonts:
// the first byte picks the width (0, negative, NaN, narrow to wide), the second the flags (titles,
// struck, the pointer's offset, damaged segments); the rest is the text. The wrap's lines of UTF-8
// text must start where the lines above end, and the lines, the wrap's own segments or segments made from
// the text's bytes (entries that are no arrays, lines past the end, reversed columns), are drawn
// with links, beside the clip and the earlier drawing form. The planner runs in this process
// (fuzz/PlannerInProcess.h).
#include "fuzz/PlannerInProcess.h"

#include <cmath>
#include <limits>
#include <string>

using namespace app;

namespace {
const double kWidths[] = {0, -40, std::numeric_limits<double>::quiet_NaN(), 1, 7, 30, 140, 300, 1000};
constexpr unsigned kWidthCount = sizeof kWidths / sizeof kWidths[0];

// Whether the bytes are UTF-8. The runtime's string built-ins agree on the characters of UTF-8
// text only (a length counts the bytes that are no continuation, a copy steps by what a lead
// byte claims), so the wrap's columns are checked on such text alone.
bool Utf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        for (int k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(n);
    }
    return true;
}

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Segments of [line, address, first, end, link] from the text's bytes, five at a time, with a
// number or a text in place of some entries.
V DamagedSegments(const std::string& bytes) {
    V out = qf::NewArray();
    int n = 0;
    for (std::size_t i = 0; i + 5 <= bytes.size() && n < 64; i += 5) {
        const auto b = [&](std::size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
        if (b(0) % 11 == 0) {
            qf::SetIndex(out, n++, b(1) % 2 ? V(b(2)) : V("segment"));
            continue;
        }
        V segment = qf::NewArray();
        const V address = b(1) % 3 == 0 ? V("") : b(1) % 3 == 1 ? V("https://x.example/a") : V(b(1));
        const V slots[] = {V(int(b(0) % 8) - 2), address, V(int(b(2) % 40) - 10), V(int(b(3) % 40) - 10),
                           V(int(b(4) % 3))};
        const int length = b(4) % 7 == 0 ? 3 : 5;
        for (int k = 0; k < length; ++k) qf::SetIndex(segment, k, slots[k]);
        qf::SetIndex(out, n++, segment);
    }
    return out;
}

void Handle(const qf::Ctx& c, const std::string& input) {
    if (input.size() < 2) return;
    const unsigned char flags = static_cast<unsigned char>(input[1]);
    const double width = kWidths[static_cast<unsigned char>(input[0]) % kWidthCount];
    const std::string text = input.substr(2);
    const bool titles = flags & 1, struck = flags & 2, damaged = flags & 4;
    const double offset = double(flags >> 3) * 20 - 100;
    bi::draw_set_font(c, G(v::font_main));

    qf::CallScript(c, &qfl_Script_sc_text_multiline, text.c_str(), width, titles);
    V lines = M(c, v::line), segments = M(c, v::line_links);
    double joined = 0;
    for (int i = 0; i < qf::Length(lines) && Utf8(text); ++i) {
        V line = At(lines, i);
        if (Num(At(line, 1)) != joined) Fail("a line does not start where the lines above end");
        joined += Num(bi::string_length(c, At(line, 0)));
    }
    if (damaged) segments = DamagedSegments(text);
    qf::CallScript(c, &qfl_Script_sc_draw_text_links, 10, 10, lines, segments, offset, offset, 16711680, struck, true);
    qf::CallScript(c, &qfl_Script_sc_text_clip, text.c_str(), width);
    if (struck)
        qf::CallScript(c, &qfl_Script_sc_draw_text_links_old, 10, 10, text.c_str(), lines, offset, offset, 1);
    else
        qf::CallScript(c, &qfl_Script_sc_draw_text_links_old, 10, 10, text.c_str(), lines, offset, offset);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return planner_fuzz::TestOneInput(data, size, [] { planner_fuzz::Start("planner_wrap", &Handle, true); });
}

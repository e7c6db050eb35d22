// Wrapping a text to a pixel width: the lines, and where the web addresses in it fall, line by
// line. The caller reads `line` and `line_links` of its own instance right after the call.
#include "app/ui/TextMeasure.h"

#include <vector>

using namespace app;

namespace {
bool CharIs(const qf::Ctx& c, const V& text, double at, const char* ch) {
    return bi::string_char_at(c, text, at) == V(ch);
}

struct Link {
    V address;
    double first, end;
};
struct Word {
    V piece;
    int consumed;
    bool endsLine;
};
V Pair(const V& a, const V& b) {
    V out = qf::NewArray();
    qf::SetIndex(out, 0, a);
    qf::SetIndex(out, 1, b);
    return out;
}
V Segment(int line, const V& address, double first, double end, int link) {
    V out = qf::NewArray();
    const V slots[] = {V(line), address, V(first), V(end), V(link)};
    for (int k = 0; k < 5; ++k) qf::SetIndex(out, k, slots[k]);
    return out;
}

// Step 1: the links, in order of discovery. With titles, an address followed by a quoted title
// gives way to the title; without, the title is a range of its own with an empty address.
std::vector<Link> FindLinks(const qf::Ctx& c, V& text, bool titles) {
    std::vector<Link> links;
    double start = LinkStart(c, text, 1);
    while (start != kNotFound) {
        double end =
            std::min({FindFrom(c, " ", text, start), FindFrom(c, "\n", text, start), FindFrom(c, "\"", text, start)});
        if (end == kNotFound) end = bi::string_length(c, text).real() + 1;
        // Past the start, always: a text that is not UTF-8 counts its characters one way in its
        // length and another in its searches, and an end before the start would find this
        // address again for ever.
        end = std::max(end, start + 1);
        V address = bi::string_copy(c, text, start, end - start);
        const int quote = CharIs(c, text, end, "\"")                                    ? 1
                          : CharIs(c, text, end, " ") && CharIs(c, text, end + 1, "\"") ? 2
                                                                                        : 0;
        const bool closed =
            quote > 0 && bi::string_count(c, "\"", bi::string_delete(c, text, 1, end + quote - 1)).real() > 0;
        if (titles) {
            Link link{address, start, end};
            if (closed) {
                const double close = bi::string_pos_ext(c, "\"", text, end + quote).real();
                text = bi::string_delete(c, text, close, 1);
                text = bi::string_delete(c, text, end, quote);
                text = bi::string_delete(c, text, start, end - start);
                link.end = start + (close - end - quote);
            }
            links.push_back(link);
        } else {
            links.push_back({address, start, end});
            if (closed) links.push_back({V(""), end + quote, bi::string_pos_ext(c, "\"", text, end + quote).real()});
        }
        start = LinkStart(c, text, end);
    }
    return links;
}

// Step 2: the words, each with the characters it used up; a word wider than the width is cut
// into the longest front parts that fit, at least one character each.
std::vector<Word> SplitWords(const qf::Ctx& c, V text, const V& width) {
    std::vector<Word> words;
    while (bi::string_length(c, text).i32() > 0) {
        bool endsLine = false;
        const int feed = bi::string_pos(c, "\n", text).i32();
        const int space = bi::string_pos(c, " ", text).i32();
        int cut = bi::string_length(c, text).i32() + 1;
        if (feed > 0 && (space == 0 || space > feed)) {
            cut = feed;
            endsLine = true;
        } else if (space > 0) {
            cut = space;
        }
        V word = bi::string_copy(c, text, 1, cut - 1);
        text = bi::string_delete(c, text, 1, cut);
        int length = cut - 1;
        // The longest front part that fits is searched once per piece, never the whole rest:
        // a word that fits whole is no wider than the width. (Nothing is wider than NaN.)
        const bool measurable = Num(width) == Num(width);
        while (measurable && length > 1) {
            const int fit = LongestFit(c, word, width, length);
            if (fit == length) break;
            const int part = std::max(1, fit);
            words.push_back({bi::string_copy(c, word, 1, part), part, false});
            word = bi::string_delete(c, word, 1, part);
            length -= part;
        }
        const bool last = bi::string_length(c, text).i32() == 0;
        words.push_back({word, last ? length : length + 1, endsLine});
    }
    if (words.empty()) words.push_back({V(""), 0, false});
    return words;
}
} // namespace

QF_SCRIPT(sc_text_multiline) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = TextArg(s, s.arg(0));
    V width = WidthArg(s.arg(1));
    const std::vector<Link> links = FindLinks(s, text, Is(s.arg(2)));
    const int total = bi::string_length(s, text).i32();
    const std::vector<Word> words = SplitWords(s, text, width);

    // Step 3: greedy lines; a line feed always ends one.
    std::vector<V> texts;
    std::vector<int> starts;
    int start = 0, carried = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        V lineText = words[i].piece;
        start += carried;
        carried = words[i].consumed;
        while (!words[i].endsLine && i + 1 < words.size() &&
               bi::string_width(s, Cat(lineText, " ", words[i + 1].piece)) <= width) {
            lineText = Cat(lineText, " ", words[i + 1].piece);
            carried += words[++i].consumed;
        }
        texts.push_back(lineText);
        starts.push_back(start);
    }
    if (words.back().endsLine) {
        texts.push_back(V(""));
        starts.push_back(start + carried + 1);
    }

    // Step 4: one segment per link and line it touches, in columns of the line's words.
    V segments = qf::NewArray();
    int count = 0;
    for (std::size_t x = 0; x < links.size(); ++x) {
        const Link& link = links[x];
        V address = link.address;
        if (Is(bi::string_starts_with(s, address, "www."))) address = Cat(V("https://"), address);
        for (std::size_t w = 0; w < texts.size(); ++w) {
            const double S = starts[w], L = bi::string_length(s, texts[w]).real();
            const double F = link.first, E = link.end;
            double first = 0, end = 0;
            if (F >= S + 1 && E <= S + L + 1) {
                first = F - S;
                end = E - S;
            } else if (F >= S + 1 && F <= S + L + 1) {
                first = F - S;
                end = L + 1;
            } else if (F <= S + 1 && E >= S + L + 1) {
                first = 1;
                end = L + 1;
            } else if (E >= S + 1 && E <= S + L + 1) {
                first = 1;
                end = E - S;
            } else {
                continue;
            }
            qf::SetIndex(segments, count++, Segment(static_cast<int>(w), address, first, end, static_cast<int>(x)));
        }
    }

    // Step 5: the separator after each line comes back as trailing spaces, so that the lines
    // joined give the processed text and each start is the length of the lines above.
    V lines = qf::NewArray();
    int joined = 0;
    for (std::size_t w = 0; w < texts.size(); ++w) {
        int length = bi::string_length(s, texts[w]).i32();
        joined += length;
        std::string pad;
        if (w + 1 < texts.size()) {
            while (starts[w + 1] > joined) {
                pad += ' ';
                ++joined;
            }
        } else {
            while (starts[w] + length < total) {
                pad += ' ';
                ++length;
            }
        }
        qf::SetIndex(lines, static_cast<int>(w), Pair(pad.empty() ? texts[w] : Cat(texts[w], pad.c_str()), starts[w]));
    }
    M(s, v::line) = lines;
    M(s, v::line_links) = segments;
    return s.ret();
}

// Wrapping a text to a pixel width: the lines, and where the web addresses in it fall, line by
// line. The caller reads `line` and `line_links` of its own instance right after the call.
#include "app/ui/TextMeasure.h"

#include <string>
#include <vector>

using namespace app;

namespace {
bool CharIs(const qf::Ctx& c, const V& text, double at, const char* ch) {
    return bi::string_char_at(c, text, at) == Literal(ch);
}

struct Link {
    V address;
    double first, end;
};
struct Word {
    std::string piece;
    int consumed;
    bool endsLine;
};

// The characters of a text as string_length counts them: every byte but continuation bytes.
int Chars(const std::string& text) {
    int n = 0;
    for (unsigned char b : text) n += (b & 0xC0) != 0x80;
    return n;
}
// Whether every character is one whole UTF-8 sequence. The string built-ins agree on where the
// characters of such a text are, so its words may be found by bytes; another text goes through
// the built-ins, which step through it as they count.
bool WholeSequences(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const std::size_t more = b < 0x80             ? 0
                                 : (b & 0xE0) == 0xC0 ? 1
                                 : (b & 0xF0) == 0xE0 ? 2
                                 : (b & 0xF8) == 0xF0 ? 3
                                                      : 9;
        if (more > 3 || i + more >= text.size()) return false;
        for (std::size_t k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        i += more + 1;
    }
    return true;
}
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
            quote > 0 && bi::string_count(c, Literal("\""), bi::string_delete(c, text, 1, end + quote - 1)).real() > 0;
        if (titles) {
            Link link{address, start, end};
            if (closed) {
                const double close = bi::string_pos_ext(c, Literal("\""), text, end + quote).real();
                text = bi::string_delete(c, text, close, 1);
                text = bi::string_delete(c, text, end, quote);
                text = bi::string_delete(c, text, start, end - start);
                link.end = start + (close - end - quote);
            }
            links.push_back(link);
        } else {
            links.push_back({address, start, end});
            if (closed)
                links.push_back(
                    {Literal(""), end + quote, bi::string_pos_ext(c, Literal("\""), text, end + quote).real()});
        }
        start = LinkStart(c, text, end);
    }
    return links;
}

// A word wider than the width is cut into the longest front parts that fit, at least one
// character each; what is left of it stays in `word` and `length`.
void CutWord(const qf::Ctx& c, V& word, int& length, const V& width, std::vector<Word>& words) {
    while (length > 1) {
        const int fit = LongestFit(c, word, width, length);
        if (fit == length) break;
        const int part = std::max(1, fit);
        words.push_back({Text(bi::string_copy(c, word, 1, part)), part, false});
        word = bi::string_delete(c, word, 1, part);
        length -= part;
    }
}

// The same cut for a word of whole sequences, which is never copied again: its pieces are
// measured from where the last one ended, each search starting at the last piece's length.
void CutWordByBytes(const qf::Ctx& c, std::string& word, int& length, const V& width, std::vector<Word>& words) {
    std::vector<std::size_t> starts; // each character's first byte, and the end
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((static_cast<unsigned char>(word[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(word.size());
    std::string prefix;
    int first = 0, guess = 0;
    while (length > 1) {
        const auto fits = [&](int n) {
            prefix.assign(word, starts[first], starts[first + n] - starts[first]);
            return bi::string_width(c, V(prefix.c_str())) <= width;
        };
        const int fit = LongestFitBy(length, fits, guess);
        if (fit == length) break;
        const int part = std::max(1, fit);
        words.push_back({word.substr(starts[first], starts[first + part] - starts[first]), part, false});
        first += part;
        length -= part;
        guess = part;
    }
    word.erase(0, starts[first]);
}

// Step 2, for a text of whole sequences: its words found by bytes (a space or a line feed is
// never part of a longer sequence), each made a runtime string only to be measured.
std::vector<Word> SplitWordsByBytes(const qf::Ctx& c, const std::string& text, const V& width) {
    std::vector<Word> words;
    const bool measurable = Num(width) == Num(width);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t feed = text.find('\n', at), space = text.find(' ', at);
        std::size_t cut = text.size();
        bool endsLine = false;
        if (feed != std::string::npos && (space == std::string::npos || space > feed)) {
            cut = feed;
            endsLine = true;
        } else if (space != std::string::npos) {
            cut = space;
        }
        std::string piece = text.substr(at, cut - at);
        at = cut == text.size() ? cut : cut + 1;
        int length = Chars(piece);
        // A word that fits whole is not cut (prefix widths never fall).
        if (measurable && length > 1 && !(bi::string_width(c, V(piece.c_str())) <= width))
            CutWordByBytes(c, piece, length, width, words);
        const bool last = at >= text.size();
        words.push_back({std::move(piece), last ? length : length + 1, endsLine});
    }
    if (words.empty()) words.push_back({"", 0, false});
    return words;
}

// Step 2: the words, each with the characters it used up; a word wider than the width is cut
// into the longest front parts that fit, at least one character each.
std::vector<Word> SplitWords(const qf::Ctx& c, V text, const V& width) {
    std::vector<Word> words;
    while (bi::string_length(c, text).i32() > 0) {
        bool endsLine = false;
        const int feed = bi::string_pos(c, Literal("\n"), text).i32();
        const int space = bi::string_pos(c, Literal(" "), text).i32();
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
        if (Num(width) == Num(width)) CutWord(c, word, length, width, words);
        const bool last = bi::string_length(c, text).i32() == 0;
        words.push_back({Text(word), last ? length : length + 1, endsLine});
    }
    if (words.empty()) words.push_back({"", 0, false});
    return words;
}
} // namespace

QF_SCRIPT(sc_text_multiline) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V text = TextArg(s, s.arg(0));
    V width = WidthArg(s.arg(1));
    const std::vector<Link> links = FindLinks(s, text, Is(s.arg(2)));
    const int total = bi::string_length(s, text).i32();
    const std::string bytes = Text(text);
    const std::vector<Word> words =
        WholeSequences(bytes) ? SplitWordsByBytes(s, bytes, width) : SplitWords(s, text, width);

    // Step 3: greedy lines; a line feed always ends one.
    std::vector<std::string> texts;
    std::vector<int> starts;
    int start = 0, carried = 0;
    std::string candidate;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string lineText = words[i].piece;
        start += carried;
        carried = words[i].consumed;
        while (!words[i].endsLine && i + 1 < words.size()) {
            candidate.assign(lineText).append(" ").append(words[i + 1].piece);
            if (!(bi::string_width(s, V(candidate.c_str())) <= width)) break;
            lineText.swap(candidate);
            carried += words[++i].consumed;
        }
        texts.push_back(std::move(lineText));
        starts.push_back(start);
    }
    if (words.back().endsLine) {
        texts.push_back("");
        starts.push_back(start + carried + 1);
    }

    // Step 4: one segment per link and line it touches, in columns of the line's words.
    V segments = qf::NewArray();
    int count = 0;
    for (std::size_t x = 0; x < links.size(); ++x) {
        const Link& link = links[x];
        V address = link.address;
        if (Is(bi::string_starts_with(s, address, Literal("www.")))) address = Cat(Literal("https://"), address);
        for (std::size_t w = 0; w < texts.size(); ++w) {
            const double S = starts[w], L = Chars(texts[w]);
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
        int length = Chars(texts[w]);
        joined += length;
        std::string& row = texts[w];
        if (w + 1 < texts.size()) {
            while (starts[w + 1] > joined) {
                row += ' ';
                ++joined;
            }
        } else {
            while (starts[w] + length < total) {
                row += ' ';
                ++length;
            }
        }
        qf::SetIndex(lines, static_cast<int>(w), Pair(V(row.c_str()), starts[w]));
    }
    M(s, v::line) = lines;
    M(s, v::line_links) = segments;
    return s.ret();
}

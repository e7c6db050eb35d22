// Wrapped text drawn with its links: coloured runs, the hovered link underlined on every line it
// touches, the hand pointer (through the controller's url_link) and a click that opens it; and the
// struck-through text that finished tasks and struck runs use.
#include "app/ui/TextMeasure.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace app;

namespace {
// The runs of a wrapped text that a drawing cuts out and joins again are the same from frame to
// frame: the results of those string built-ins are kept, keyed by the payloads of their text
// operands and their numbers. Strings never change once made, and each entry holds its operands,
// so a payload's address names one text for as long as the entry is kept. A table of fixed size.
class StringMemo {
public:
    enum Op : std::uint64_t { kCopy = 1, kDelete, kJoin };
    V Copy(const qf::Ctx& c, const V& text, const V& index, const V& count) {
        if (text.kind() != VALUE_STRING) return bi::string_copy(c, text, index, count);
        return Find(kCopy, text, V(), index.real(), count.real(),
                    [&] { return bi::string_copy(c, text, index, count); });
    }
    V Delete(const qf::Ctx& c, const V& text, const V& index, const V& count) {
        if (text.kind() != VALUE_STRING) return bi::string_delete(c, text, index, count);
        return Find(kDelete, text, V(), index.real(), count.real(),
                    [&] { return bi::string_delete(c, text, index, count); });
    }
    V Join(const V& a, const V& b) {
        if (a.kind() != VALUE_STRING || b.kind() != VALUE_STRING) return Cat(a, b);
        return Find(kJoin, a, b, 0, 0, [&] { return Cat(a, b); });
    }

private:
    static constexpr std::size_t kSlots = 1u << 14, kWays = 8;
    struct Entry {
        std::uint64_t op = 0;
        V a, b;
        double x = 0, y = 0;
        V result;
        std::uint64_t used = 0;
    };
    static const void* Payload(const V& value) {
        return value.kind() == VALUE_STRING ? static_cast<const void*>(value.raw().pString) : nullptr;
    }
    template <class Make> V Find(Op op, const V& a, const V& b, double x, double y, Make make) {
        if (m_entries.empty()) m_entries.resize(kSlots);
        const std::uint64_t bx = std::bit_cast<std::uint64_t>(x), by = std::bit_cast<std::uint64_t>(y);
        // Each part mixed whole (a double's low bits are 0 for small whole numbers).
        std::uint64_t h = op;
        for (std::uint64_t part : {std::uint64_t(reinterpret_cast<std::uintptr_t>(Payload(a))),
                                   std::uint64_t(reinterpret_cast<std::uintptr_t>(Payload(b))), bx, by}) {
            h = (h ^ part) + 0x9E3779B97F4A7C15ull;
            h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
            h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
            h ^= h >> 31;
        }
        // Eight slots a hash (with four, some set of a frame's 2,000 runs held five and missed them
        // all every frame); a new result takes the one used longest ago.
        const std::size_t base = (h & (kSlots - 1)) & ~std::size_t(kWays - 1);
        Entry* oldest = &m_entries[base];
        for (std::size_t w = 0; w < kWays; ++w) {
            Entry& e = m_entries[base + w];
            if (e.op == op && Payload(e.a) == Payload(a) && Payload(e.b) == Payload(b) &&
                std::bit_cast<std::uint64_t>(e.x) == bx && std::bit_cast<std::uint64_t>(e.y) == by) {
                e.used = ++m_clock;
                return e.result;
            }
            if (e.used < oldest->used) oldest = &e;
        }
        V result = make();
        *oldest = Entry{op, a, b, x, y, result, ++m_clock};
        return result;
    }
    std::vector<Entry> m_entries;
    std::uint64_t m_clock = 0;
};
StringMemo& Memo() {
    static StringMemo& memo = *new StringMemo;
    return memo;
}
} // namespace

namespace app {
V MemoCopy(const qf::Ctx& c, const V& text, const V& index, const V& count) {
    return Memo().Copy(c, text, index, count);
}
V MemoDelete(const qf::Ctx& c, const V& text, const V& index, const V& count) {
    return Memo().Delete(c, text, index, count);
}
V MemoJoin(const V& a, const V& b) {
    return Memo().Join(a, b);
}
} // namespace app

QF_SCRIPT(sc_draw_text_strikethrough) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V x = s.arg(0), y = s.arg(1), text = TextArg(s, s.arg(2));
    bi::draw_text(s, x, y, text);
    V offset = bi::string_height(s, Literal("M")) / V(2);
    bi::draw_line(s, x, y + offset, x + bi::string_width(s, text), y + offset);
    return s.ret();
}

namespace {
// A pop-up that owns the pointer: links under it neither set the hand nor open.
bool PopUpOpen(const qf::Ctx& c) {
    return Exists(c, ob_calendar_course_selector_settings) || Exists(c, ob_window_question) ||
           Exists(c, ob_window_statement);
}

bool FirstLive(CInstance* instance, void* out) {
    if ((Instance_GetFlags(instance) & kInstanceNotLive) != 0) return true;
    *static_cast<CInstance**>(out) = instance;
    return false;
}
// The controller's url_link, written on the one controller there is: the write through the
// object would gather its instances into a new list every time.
void SetUrlLink(const V& address) {
    CInstance* controller = nullptr;
    Object_ForEachInstance(ob_persistent, &FirstLive, &controller);
    if (!controller) return;
    const qf::Ctx c{controller, controller};
    M(c, v::url_link) = address;
}

void DrawRun(qf::Script& s, const V& x, const V& y, const V& text, bool struck) {
    if (struck)
        APP_CALL(sc_draw_text_strikethrough, x, y, text);
    else
        bi::draw_text(s, x, y, text);
}

// The line's text: slot 0 of its entry, or the entry itself when it is no array.
V LineText(qf::Script& s, const V& entry) {
    return TextArg(s, Is(bi::is_array(s, entry)) ? At(entry, 0) : entry);
}

struct Underline {
    V link, x1, x2, y;
};
} // namespace

namespace app {
bool SafeAddress(const std::string& address) {
    if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) return false;
    for (unsigned char ch : address)
        if (ch < 0x20 || ch == 0x7F || ch == ' ' || ch == '"' || ch == '\'' || ch == '\\') return false;
    return true;
}

void OpenOnce(const qf::Ctx& c, const V& address) {
    static std::int64_t lastStep = -1;
    if (qf::StepNumber() == lastStep || !SafeAddress(Text(address))) return;
    lastStep = qf::StepNumber();
    bi::url_open_ext(c, address, "_blank");
}

// mouse_y is read only for a pointer within the rectangle's columns: most widgets a frame asks
// about are beside the pointer, and each read maps the window onto the room.
bool PointerOver(const qf::Ctx& c, const V& left, const V& width, const V& top, const V& height) {
    const V mx = qf::BuiltinGet(c, v::mouse_x);
    if (!(mx >= left && mx <= left + width)) return false;
    const V my = qf::BuiltinGet(c, v::mouse_y);
    return my >= top && my <= top + height;
}
} // namespace app

QF_SCRIPT(sc_draw_text_links) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V plain = bi::draw_get_color(s);
    V hovered = -1;
    // Kept between calls, so that its storage is made once; emptied on every way out.
    static auto& underlines = *new std::vector<Underline>;
    struct Clear {
        ~Clear() { underlines.clear(); }
    } clear;
    const V& empty = Literal("");
    V x0 = V(Num(s.arg(0))), y0 = V(Num(s.arg(1)));
    V lines = s.arg(2), segments = s.arg(3);
    V offsetX = V(Num(s.arg(4))), offsetY = V(Num(s.arg(5)));
    V linkColour = s.arg(6);
    const bool struck = Is(s.arg(7)), live = Is(s.arg(8));
    const int lineCount = APP_CALL(sc_array_length, lines).i32();
    const int segmentCount = APP_CALL(sc_array_length, segments).i32();
    for (int i = 0; i < lineCount; ++i) {
        V text = LineText(s, At(lines, i));
        V row = G(v::event_height_max);
        V rowY = y0 + V(i) * row;
        V prefix = empty;
        for (int k = 0; k < segmentCount; ++k) {
            V segment = At(segments, k);
            // A malformed entry (no array, too short, columns that are no numbers) draws nothing.
            if (!Is(bi::is_array(s, segment)) || qf::Length(segment) < 5 || !(V(Num(At(segment, 0))) == V(i))) continue;
            const double first = Num(At(segment, 2)), end = Num(At(segment, 3));
            if (first != first || end != end) continue;
            V address = TextArg(s, At(segment, 1));
            int prefixLength = bi::string_length(s, prefix).i32();
            if (V(first) > V(prefixLength)) {
                V run = MemoCopy(s, text, prefixLength + 1, V(first) - V(prefixLength + 1));
                bi::draw_set_color(s, plain);
                DrawRun(s, x0 + bi::string_width(s, prefix), rowY, run, struck);
                prefix = MemoJoin(prefix, run);
                prefixLength = bi::string_length(s, prefix).i32();
            }
            V run = MemoCopy(s, text, prefixLength + 1, V(end) - V(prefixLength + 1));
            bi::draw_set_color(s, address == empty ? V(255) : linkColour);
            V left = bi::string_width(s, prefix);
            DrawRun(s, x0 + left, rowY, run, struck);
            if (live) {
                V width = bi::string_width(s, run);
                underlines.push_back({At(segment, 4), x0 + left, x0 + left + width, rowY + row * V(0.85)});
                if (PointerOver(s, x0 + offsetX + left, width, y0 + offsetY + V(i) * row, row)) {
                    hovered = At(segment, 4);
                    if (!PopUpOpen(s)) {
                        SetUrlLink(address);
                        if (Is(bi::mouse_check_button_pressed(s, 1)))
                            OpenOnce(s, Exists(s, ob_persistent) ? Of(V(ob_persistent), v::url_link) : address);
                    }
                }
            }
            prefix = MemoJoin(prefix, run);
        }
        V rest = prefix == empty ? text : MemoDelete(s, text, 1, bi::string_length(s, prefix));
        bi::draw_set_color(s, plain);
        DrawRun(s, x0 + bi::string_width(s, prefix), rowY, rest, struck);
    }
    if (live) {
        bi::draw_set_color(s, linkColour);
        for (const Underline& u : underlines)
            if (u.link == hovered) bi::draw_line(s, u.x1, u.y, u.x2, u.y);
    }
    bi::draw_set_color(s, plain);
    return s.ret();
}

namespace {
struct Piece {
    V text;
    int link; // -1: plain
};
// The address a link piece of the earlier form opens: "https://" before "www.", and an address
// that holds a "<" before a ">" ends before the "<" (what follows is markup, not the address).
V OldAddress(qf::Script& s, const V& linkText) {
    V address = linkText;
    if (bi::string_copy(s, address, 1, 4) == V("www.")) address = Cat(V("https://"), address);
    const int open = bi::string_pos(s, "<", address).i32();
    const int close = bi::string_pos(s, ">", address).i32();
    if (open > 0 && close > open) address = bi::string_copy(s, address, 1, open - 1);
    return address;
}
} // namespace

// The earlier form: takes the unwrapped text and its lines and finds the links itself. Its
// behaviour follows the number of arguments: 6 or more hover and click, exactly 7 strike through.
QF_SCRIPT(sc_draw_text_links_old) {
    qf::Script s(__func__, self, other, result, argc, argv);
    V x0 = V(Num(s.arg(0))), y0 = V(Num(s.arg(1)));
    V whole = TextArg(s, s.arg(2));
    V lines = s.arg(3);
    V offsetX = V(Num(s.arg(4))), offsetY = V(Num(s.arg(5)));
    // 1. Plain and link pieces of the whole text.
    std::vector<Piece> pieces;
    std::vector<V> linkTexts;
    V work = whole;
    for (double start = LinkStart(s, work, 1); start != kNotFound; start = LinkStart(s, work, 1)) {
        double end = std::min(FindFrom(s, " ", work, start), FindFrom(s, "\n", work, start));
        if (end == kNotFound) end = bi::string_length(s, work).real() + 1;
        // Past the start, always: a text that is not UTF-8 counts its characters one way in its
        // length and another in its searches, and an end before the start would find this
        // address again for ever.
        end = std::max(end, start + 1);
        if (start != 1) pieces.push_back({bi::string_copy(s, work, 1, start - 1), -1});
        pieces.push_back({bi::string_copy(s, work, start, end - start), 0});
        work = bi::string_delete(s, work, 1, end - 1);
    }
    if (bi::string_length(s, work).i32() > 0) pieces.push_back({work, -1});
    // 2. The 0-based character range of each link piece in the whole text.
    std::vector<std::pair<double, double>> ranges;
    double search = 1;
    for (const Piece& piece : pieces) {
        const double length = bi::string_length(s, piece.text).real();
        if (piece.link >= 0) {
            const double first = bi::string_pos_ext(s, piece.text, whole, search).real() - 1;
            ranges.push_back({first, first + length - 1});
            linkTexts.push_back(piece.text);
        }
        search += length;
    }
    // 3. Each line cut at the link ranges' boundaries into plain and link pieces.
    const int lineCount = APP_CALL(sc_array_length, lines).i32();
    std::vector<std::vector<Piece>> perLine(static_cast<std::size_t>(std::max(lineCount, 0)));
    for (int i = 0; i < lineCount; ++i) {
        V entry = At(lines, i);
        const bool isArray = Is(bi::is_array(s, entry));
        V text = TextArg(s, isArray ? At(entry, 0) : entry);
        const double S = isArray ? Num(At(entry, 1)) : 0, L = bi::string_length(s, text).real();
        std::vector<double> bounds;
        std::vector<int> kinds;
        for (std::size_t k = 0; k < ranges.size(); ++k) {
            const double a = ranges[k].first, e = ranges[k].second;
            double b0, b1;
            if (a >= S && e <= S + L) {
                b0 = a - S;
                b1 = e - S + 1;
            } else if (a >= S && a < S + L) {
                b0 = a - S;
                b1 = L;
            } else if (e >= S && e < S + L) {
                b0 = 0;
                b1 = e - S + 1;
            } else if (a < S && e >= S + L) {
                b0 = 0;
                b1 = L;
            } else {
                continue;
            }
            if (!bounds.empty()) kinds.push_back(-1);
            kinds.push_back(static_cast<int>(k));
            bounds.push_back(b0);
            bounds.push_back(b1);
        }
        if (bounds.empty()) {
            bounds = {0, L};
            kinds = {-1};
        } else {
            if (bounds.front() != 0) {
                bounds.insert(bounds.begin(), 0);
                kinds.insert(kinds.begin(), -1);
            }
            if (bounds.back() != L) {
                bounds.push_back(L);
                kinds.push_back(-1);
            }
        }
        for (std::size_t j = 0; j + 1 < bounds.size(); ++j)
            perLine[std::size_t(i)].push_back(
                {bi::string_copy(s, text, bounds[j] + 1, bounds[j + 1] - bounds[j]), kinds[j]});
    }
    // 4. Hover and click: the first link piece under the pointer on each line.
    int hovered = -1;
    if (argc >= 6)
        for (int i = 0; i < lineCount; ++i) {
            V row = G(v::event_height_max);
            V x = x0;
            for (const Piece& piece : perLine[std::size_t(i)]) {
                V width = bi::string_width(s, piece.text);
                if (piece.link >= 0 && PointerOver(s, x + offsetX, width, y0 + V(i) * row + offsetY, row)) {
                    hovered = piece.link;
                    if (Is(bi::mouse_check_button_pressed(s, 1)))
                        OpenOnce(s, OldAddress(s, linkTexts[std::size_t(piece.link)]));
                    break;
                }
                x = x + width;
            }
        }
    // 5. Drawing, left to right.
    V plain = bi::draw_get_color(s);
    V linkColour = argc == 7 ? bi::merge_colour(s, 16711680, plain, 0.75) : V(16711680);
    for (int i = 0; i < lineCount; ++i) {
        V row = G(v::event_height_max);
        V y = y0 + V(i) * row;
        V x = x0;
        for (const Piece& piece : perLine[std::size_t(i)]) {
            V width = bi::string_width(s, piece.text);
            bi::draw_set_color(s, piece.link >= 0 ? linkColour : plain);
            if (argc >= 6 && piece.link >= 0 && piece.link == hovered)
                bi::draw_line(s, x, y + row * V(0.85), x + width, y + row * V(0.85));
            DrawRun(s, x, y, piece.text, argc == 7);
            x = x + width;
        }
    }
    bi::draw_set_color(s, plain);
    return s.ret();
}

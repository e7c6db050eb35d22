// Numbering codes in names, descriptions and tasks: "<basic,start,style,step>",
// "<loop,start,style,second,size>" and "<range,start,pages>", expanded per item of a series, and
// the markers (" SmCoDe[001] ") that stand for a code inside a text field while a chip holds it.
#include "app/courses/Courses.h"
#include "app/ui/TextEntry.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>

using namespace app;
namespace tv = app::te::v;

namespace app::courses {
namespace {
// An inside longer than this is no code: every code a user can write is far shorter, and the
// bound keeps a text of many "<" before one ">" from being split once per "<".
constexpr std::size_t kLongestCode = 100;

// A code that cannot be evaluated (a number field that is no number, a division by 0) keeps its
// unexpanded form, as an error caught around the script's evaluation would.
struct NoCode {};

// The fields of a code's inside, split at every ","; no keyword takes more than five.
struct Fields {
    std::string_view f[5];
    std::size_t size = 0;
};
bool Split(std::string_view inside, Fields& out) {
    for (;;) {
        if (out.size == 5) return false;
        const std::size_t comma = inside.find(',');
        out.f[out.size++] = inside.substr(0, comma);
        if (comma == std::string_view::npos) return true;
        inside.remove_prefix(comma + 1);
    }
}
// A field of the digits 0-9 alone, as a number; an empty field passes the digit test but not the
// conversion.
double Number(std::string_view field) {
    if (field.empty()) throw NoCode{};
    double value = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') throw NoCode{};
        value = value * 10 + (ch - '0');
    }
    return value;
}
// Integer division and remainder as the script language has them: truncated, an error by 0.
double Div(double a, double b) {
    if (b == 0) throw NoCode{};
    return std::trunc(a / b);
}
double Mod(double a, double b) {
    if (b == 0) throw NoCode{};
    return std::fmod(a, b);
}
// The decimal text the built-in `string` gives a number, appended: whole numbers in full, others
// with two decimals.
void AppendDecimal(std::string& out, double value) {
    char text[400];
    if (value != value)
        out += "NaN";
    else if (std::isinf(value))
        out += value < 0 ? "-inf" : "inf";
    else if (value >= -9223372036854775808.0 && value < 9223372036854775808.0 &&
             static_cast<double>(static_cast<long long>(value)) == value)
        out.append(text, std::to_chars(text, text + sizeof text, static_cast<long long>(value)).ptr);
    else
        out.append(text, static_cast<std::size_t>(std::snprintf(text, sizeof text, "%.2f", value)));
}
// A style is the first character of its field; an empty field has none.
char Style(std::string_view field) {
    return field.empty() ? '\0' : field[0];
}

// Equality within the runtime's tolerance, as the script's comparisons have them.
bool Same(double a, double b) {
    return V(a) == V(b);
}
const char* const kOnes[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
const char* const kTens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
const char* const kHundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
// The piece of a digit that counts 1 to 9; anything else (0, a fraction, a negative) adds nothing.
void AppendPiece(std::string& out, const char* const* table, double digit) {
    const double k = std::round(digit);
    if (k >= 1 && k <= 9 && Same(digit, k)) out += table[static_cast<int>(k)];
}
void AppendRoman(std::string& out, double v) {
    if (V(v) >= V(1000)) {
        const double t = Mod(Div(v, 1000), 1000);
        out += Same(t, 1) ? "M" : Same(t, 2) ? "MM" : Same(t, 3) ? "MMM" : "?";
    }
    if (V(v) >= V(100)) AppendPiece(out, kHundreds, Mod(Div(v, 100), 10));
    if (V(v) >= V(10)) AppendPiece(out, kTens, Mod(Div(v, 10), 10));
    AppendPiece(out, kOnes, std::fmod(v, 10));
}
// Letters for 1 to 676 ("a" to "zz", 27 being "ba"); no letters exist outside that range or for a
// value that is not whole.
void AppendLetters(std::string& out, double v, char a) {
    if (!(v >= 1 && v <= 676) || v != std::trunc(v)) return;
    const int k = static_cast<int>(v) - 1;
    if (k >= 26) out += static_cast<char>(a + k / 26);
    out += static_cast<char>(a + k % 26);
}
// The value in a style, appended; a value the style cannot show appends nothing.
void AppendSequential(std::string& out, char style, double v) {
    const std::size_t mark = out.size();
    try {
        switch (style) {
            case 'n':
                AppendDecimal(out, v);
                break;
            case 'A':
                AppendLetters(out, v, 'A');
                break;
            case 'a':
                AppendLetters(out, v, 'a');
                break;
            case 'I':
                AppendRoman(out, v);
                break;
            case 'i':
                AppendRoman(out, v);
                for (std::size_t k = mark; k < out.size(); ++k)
                    if (out[k] >= 'A' && out[k] <= 'Z') out[k] = static_cast<char>(out[k] - 'A' + 'a');
                break;
            default:
                break;
        }
    } catch (const NoCode&) {
        out.resize(mark);
    }
}

// The code's expansion for item n, appended; a code that cannot be evaluated throws NoCode.
void AppendExpansion(std::string& out, const Fields& fields, double n) {
    const std::string_view keyword = fields.f[0];
    const std::string_view* f = fields.f;
    if (keyword == "basic" && fields.size == 4) {
        const double start = Number(f[1]), step = Number(f[3]);
        return AppendSequential(out, Style(f[2]), start + (n - 1) * step);
    }
    if (keyword == "loop" && fields.size == 5) {
        const double start = Number(f[1]), size = Number(f[4]);
        if (f[3] == "repeat") return AppendDecimal(out, start + Div(n - 1, size));
        if (f[3] == "loop") return AppendDecimal(out, start + Mod(n - 1, size));
        const double outer = start + Div(n - 1, size), inner = 1 + Mod(n - 1, size);
        AppendSequential(out, Style(f[2]), outer);
        return AppendSequential(out, Style(f[3]), inner);
    }
    if (keyword == "range" && fields.size == 3) {
        const double start = Number(f[1]), pages = Number(f[2]);
        AppendDecimal(out, start + (n - 1) * pages);
        out += '-';
        return AppendDecimal(out, start + n * pages - 1);
    }
    throw NoCode{};
}
} // namespace

std::string Sequential(const std::string& style, double v) {
    std::string out;
    if (style.size() == 1) AppendSequential(out, style[0], v);
    return out;
}

std::string ExpandCodes(const std::string& text, double n, bool firstOnly) {
    if (text.empty()) return "";
    std::string out;
    out.reserve(text.size() + 16);
    std::size_t copied = 0; // characters of text already handled
    std::size_t pos = text.find('<');
    std::size_t gt = text.find('>', pos == std::string::npos ? 0 : pos);
    while (pos != std::string::npos) {
        const std::size_t lt = pos; // the next "<" at or after pos is pos itself
        if (gt != std::string::npos && gt < pos) gt = text.find('>', pos);
        if (gt == std::string::npos) break;
        const std::size_t length = gt - lt - 1;
        if (length <= kLongestCode) {
            Fields fields;
            if (Split(std::string_view(text).substr(lt + 1, length), fields)) {
                // The text before the code goes out first; the expansion is written after it and
                // taken back when it cannot be made or equals the code's own text.
                // A "<" inside a code already expanded adds nothing before itself.
                if (lt > copied) {
                    out.append(text, copied, lt - copied);
                    copied = lt;
                }
                const std::size_t mark = out.size();
                bool code = true;
                try {
                    AppendExpansion(out, fields, n);
                } catch (const NoCode&) {
                    code = false;
                }
                if (code && text.compare(lt, length + 2, out, mark, std::string::npos) != 0)
                    copied = gt + 1;
                else
                    out.resize(mark);
            }
        }
        if (firstOnly) break;
        pos = text.find('<', pos + 1);
    }
    if (copied < text.size()) out.append(text, copied, std::string::npos);
    return out;
}

// " SmCoDe[nnn] " with the smallest number from 1 up that no live chip carries in its title, at
// least three digits.
V NewMarker(const qf::Ctx& c) {
    std::set<long> used;
    qf::Ctx w = c;
    for (qf::With with(w, V(ob_smart_text)); with.next();) {
        const std::string title = Text(te::FieldOr(qf::BuiltinGet(w, tv::id), tv::title, ""));
        long n = 0;
        char close = 0;
        if (std::sscanf(title.c_str(), " SmCoDe[%ld%c", &n, &close) == 2 && close == ']') used.insert(n);
    }
    long n = 1;
    while (used.count(n)) ++n;
    char marker[40];
    std::snprintf(marker, sizeof marker, " SmCoDe[%03ld] ", n);
    return V(marker);
}
} // namespace app::courses

QF_SCRIPT(sc_assignment_generator_filter_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    if (s.arg(0).kind() != VALUE_STRING) return s.ret(V(""));
    const double n = Num(s.arg(1));
    if (n != n) return s.ret(s.arg(0));
    return s.ret(V(courses::ExpandCodes(Text(s.arg(0)), n, Is(s.arg(2))).c_str()));
}

QF_SCRIPT(sc_sequential) {
    qf::Script s(__func__, self, other, result, argc, argv);
    return s.ret(V(courses::Sequential(Text(s.arg(0)), Num(s.arg(1))).c_str()));
}

// Each valid code of a stored text becomes a marker, with a chip that holds the code for the
// owner field; the owner is told its text changed.
QF_SCRIPT(sc_convert_to_smart_text) {
    qf::Script s(__func__, self, other, result, argc, argv);
    const V owner = s.arg(0);
    if (s.arg(1).kind() != VALUE_STRING) return s.ret(s.arg(1));
    std::string text = Text(s.arg(1));
    for (std::size_t lt = text.find('<'); lt != std::string::npos; lt = text.find('<', lt + 1)) {
        const std::size_t gt = text.find('>', lt);
        if (gt == std::string::npos) break;
        const std::string code = text.substr(lt, gt - lt + 1);
        if (courses::ExpandCodes(code, 1, true) == code) continue;
        const V title = courses::NewMarker(s);
        const V chip = bi::instance_create_layer(s, 0, 0, "la_10", ob_smart_text);
        SetOf(chip, tv::code, code.c_str());
        SetOf(chip, tv::parent, Of(owner, tv::id));
        SetOf(chip, tv::title, title);
        SetOf(chip, tv::w_original, bi::string_width(s, title));
        text.replace(text.find(code), code.size(), Text(title));
        SetOf(owner, tv::change, true);
    }
    return s.ret(V(text.c_str()));
}

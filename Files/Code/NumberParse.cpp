// Parsers of numbers in text: decimal, "0b" binary and "0x" hexadecimal with "_" digit groups.
#include "Files/Code/NumberParse.h"

#include "Files/Code/Error.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <strings.h>

bool g_StringParseStrict = true;

namespace {
int NumberParse_DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// A digit that may start a group after "_": hexadecimal groups take capital letters only.
bool NumberParse_GroupStart(char c, int base) {
    if (base == 16) return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    return NumberParse_DigitValue(c) < base;
}

// Unsigned digits of the base from `s`, saturating like strtoull; `count` receives the number of
// characters read.
std::uint64_t NumberParse_Digits(const char*& s, int base, int& count) {
    std::uint64_t v = 0;
    bool saturated = false;
    count = 0;
    for (int d; (d = NumberParse_DigitValue(*s)) < base; ++s, ++count) {
        if (saturated) continue;
        if (v > (UINT64_MAX - static_cast<std::uint64_t>(d)) / static_cast<std::uint64_t>(base)) {
            v = UINT64_MAX;
            saturated = true;
        } else {
            v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        }
    }
    return v;
}

// The digits after a "0b" or "0x" prefix, read as the standard library's unsigned conversion reads
// them (leading white space and a sign included); `count` receives the number of characters read.
std::uint64_t NumberParse_PrefixedDigits(const char*& s, int base, int& count) {
    char* end = nullptr;
    const std::uint64_t v = std::strtoull(s, &end, base);
    count = static_cast<int>(end - s);
    s = end;
    return v;
}

// The digit-group rule: after a group, "_"s followed by a digit of the base start the next
// group; the value so far is scaled by base^(group length) and the group added. `combine`
// receives (group value, group length). Returns whether any group was read.
template <typename Combine> bool NumberParse_Groups(const char*& s, int base, Combine combine) {
    bool any = false;
    while (*s == '_') {
        const char* t = s;
        while (*t == '_') ++t;
        s = t; // the underscores are consumed in every case
        if (!NumberParse_GroupStart(*t, base)) break;
        int n = 0;
        std::uint64_t g = NumberParse_Digits(s, base, n);
        combine(g, n);
        any = true;
    }
    return any;
}

bool NumberParse_Finish(const char* rest, bool strict) {
    return !strict || *rest == 0;
}

int NumberParse_Prefix(const char* text) {
    if (text[0] == '0' && text[1] == 'b') return 2;
    if (text[0] == '0' && text[1] == 'x') return 16;
    return 0;
}
} // namespace

bool String_ParseReal(const char* text, double& out) {
    out = 0;
    if (!text) return false;
    if (int base = NumberParse_Prefix(text)) {
        const char* s = text + 2;
        int n = 0;
        double value = static_cast<double>(NumberParse_PrefixedDigits(s, base, n));
        bool groups = NumberParse_Groups(s, base, [&](std::uint64_t g, int len) {
            value = value * std::pow(static_cast<double>(base), len) + static_cast<double>(g);
        });
        out = value;
        if (n == 0 && !groups) return false;
        return NumberParse_Finish(s, g_StringParseStrict);
    }
    char* end = nullptr;
    out = std::strtod(text, &end);
    if (end == text) {
        if (text[0] == 'r' && text[1] == 'e' && text[2] == 'f' && text[3] == ' ') {
            out = std::strtod(text + 4, &end);
            if (end == text + 4) return false;
        } else {
            return false;
        }
    }
    return NumberParse_Finish(end, g_StringParseStrict);
}

bool String_ParseInt64(const char* text, std::int64_t& out) {
    out = 0;
    if (!text) return false;
    const char* s = text;
    std::uint64_t value;
    bool consumed;
    int base = NumberParse_Prefix(text);
    if (base) {
        s = text + 2;
        int n = 0;
        value = NumberParse_PrefixedDigits(s, base, n);
        consumed = n > 0;
    } else {
        base = 10;
        char* end = nullptr;
        value = static_cast<std::uint64_t>(std::strtoll(text, &end, 10));
        consumed = end != text;
        s = end;
    }
    if (consumed) {
        // Group arithmetic wraps in 64 bits, like the integer conversion it extends.
        bool groups = NumberParse_Groups(s, base, [&](std::uint64_t g, int len) {
            std::uint64_t scale = 1;
            for (int i = 0; i < len; ++i) scale *= static_cast<std::uint64_t>(base);
            value = value * scale + g;
        });
        consumed = consumed || groups;
    } else if (base != 10) {
        consumed = NumberParse_Groups(s, base, [&](std::uint64_t g, int) { value = g; });
    }
    out = static_cast<std::int64_t>(value);
    if (!consumed) return false;
    return NumberParse_Finish(s, g_StringParseStrict);
}

bool String_ParseInt32(const char* text, std::int32_t& out) {
    out = 0;
    if (!text) return false;
    const char* s = text;
    double value;
    bool consumed;
    int base = NumberParse_Prefix(text);
    // A 64-bit conversion clamped to the 32-bit range saturates the way the 32-bit conversion does.
    auto clamp = [](long long v) -> double {
        return static_cast<double>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
    };
    if (base) {
        s = text + 2;
        char* end = nullptr;
        value = clamp(std::strtoll(s, &end, base));
        consumed = end != s;
        s = end;
    } else {
        base = 10;
        char* end = nullptr;
        errno = 0;
        value = clamp(std::strtoll(text, &end, 10));
        consumed = end != text;
        s = end;
    }
    bool groups = NumberParse_Groups(s, base, [&](std::uint64_t g, int len) {
        value = value * std::pow(static_cast<double>(base), len) + static_cast<double>(g);
    });
    out = Double_TruncToInt32(value);
    if (!consumed && !(groups && base != 10)) return false;
    return *s == 0;
}

bool String_ParseBool(const char* text, bool& out) {
    out = false;
    if (!text) return false;
    double number = 0;
    if (String_ParseReal(text, number)) {
        out = number > 0.5;
        return true;
    }
    if (strcasecmp(text, "true") == 0) {
        out = true;
        return true;
    }
    if (strcasecmp(text, "false") == 0) return true;
    return false;
}

double String_ToRealChecked(const char* text, bool report, bool& failed) {
    double out = 0;
    failed = !String_ParseReal(text ? text : "", out);
    if (failed && report) Error_Report("unable to convert string \"%s\" to float", text ? text : "");
    return out;
}

std::int64_t String_ToInt64Checked(const char* text, bool report, bool& failed) {
    std::int64_t out = 0;
    failed = !String_ParseInt64(text ? text : "", out);
    if (failed && report) Error_Report("unable to convert string \"%s\" to int64", text ? text : "");
    return out;
}

bool String_ToBoolChecked(const char* text, bool report, bool& failed) {
    bool out = false;
    failed = !String_ParseBool(text ? text : "", out);
    if (failed && report) Error_Report("unable to convert string \"%s\" to bool", text ? text : "");
    return out;
}

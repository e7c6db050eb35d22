// JSON text written straight from values, and the values as comparable bytes (qf_json.h).
#include "app/rt/qf_json.h"

#include "Files/Support/DS_Containers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace qf {

namespace {
constexpr int kDeepest = 32;

// As json_encode writes a real: 17 significant digits in the shorter of the plain and exponent
// forms ("%.17g"), and ".0" after a number without a decimal point or exponent so that it reads
// back as a real.
void AppendReal(std::string& out, double number) {
    char digits[40];
    char* end;
    // A whole number below 10^17 has at most 17 digits, all of them written, in the plain form:
    // the integer's own digits (the common case, without the general conversion).
    if (number == std::trunc(number) && std::fabs(number) < 1e17 && !(number == 0 && std::signbit(number)))
        end = std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(number)).ptr;
    else
        end = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::general, 17).ptr;
    out.append(digits, end);
    const std::size_t n = static_cast<std::size_t>(end - digits);
    if (!std::memchr(digits, '.', n) && !std::memchr(digits, 'e', n)) out += ".0";
}

void AppendInteger(std::string& out, std::int64_t number) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

bool AppendRaw(std::string& out, const RValue& v, int depth) {
    if (v.kind & ~KIND_MASK) return false; // a list or map mark
    switch (v.Kind()) {
        case VALUE_REAL:
            // Not-a-number and the infinities are marker texts in json_encode's output.
            if (!std::isfinite(v.val)) return false;
            AppendReal(out, v.val);
            return true;
        case VALUE_STRING:
            if (!v.pString || !v.pString->text)
                out += "\"\"";
            else
                AppendJsonText(out, v.pString->text, v.pString->Length());
            return true;
        case VALUE_ARRAY: {
            const ArrayPayload* a = v.pArray;
            if (!a || depth >= kDeepest) return false;
            out += '[';
            for (int i = 0; i < a->length; ++i) {
                if (i) out += ',';
                if (!AppendRaw(out, a->items[i], depth + 1)) return false;
            }
            out += ']';
            return true;
        }
        case VALUE_INT32:
            AppendInteger(out, v.v32);
            return true;
        case VALUE_INT64:
            // Outside the range json_encode writes as an integer it writes a real or a marker.
            if (v.v64 < -2147483647LL || v.v64 > 2147483646LL) return false;
            AppendInteger(out, v.v64);
            return true;
        case VALUE_BOOL:
            out += v.val != 0.0 ? "true" : "false";
            return true;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
        case VALUE_UNSET:
            out += "null";
            return true;
        default:
            return false;
    }
}

} // namespace

std::vector<int> MapOrder(const std::vector<V>& keys) {
    // A new map's 256 buckets are walked in order, each in the order its keys were added.
    constexpr std::uint32_t kBucketMask = 255;
    std::vector<std::pair<std::uint32_t, int>> buckets;
    buckets.reserve(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        buckets.emplace_back(DsMap_KeyHash(keys[i].raw()) & kBucketMask, static_cast<int>(i));
    std::stable_sort(buckets.begin(), buckets.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> order;
    order.reserve(keys.size());
    for (const auto& entry : buckets) order.push_back(entry.second);
    return order;
}

void AppendJsonText(std::string& out, const char* text, std::size_t length) {
    static const char hex[] = "0123456789abcdef";
    out += '"';
    std::size_t plain = 0; // the start of the run of bytes copied as they are
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const char* escape = nullptr;
        switch (c) {
            case '\b':
                escape = "\\b";
                break;
            case '\n':
                escape = "\\n";
                break;
            case '\r':
                escape = "\\r";
                break;
            case '\t':
                escape = "\\t";
                break;
            case '\f':
                escape = "\\f";
                break;
            case '"':
                escape = "\\\"";
                break;
            case '\\':
                escape = "\\\\";
                break;
            case '/':
                escape = "\\/";
                break;
            default:
                if (c >= 0x20) continue;
        }
        out.append(text + plain, i - plain);
        plain = i + 1;
        if (escape) {
            out += escape;
        } else {
            const char code[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(code, sizeof code);
        }
    }
    out.append(text + plain, length - plain);
    out += '"';
}

bool AppendJsonEntries(std::string& out, const V& array, int count) {
    const std::size_t size = out.size();
    const RValue& raw = array.raw();
    const ArrayPayload* a = raw.Kind() == VALUE_ARRAY ? raw.pArray : nullptr;
    const int length = a ? a->length : 0;
    static const V zero(0);
    for (int k = 0; k < count; ++k) {
        if (k) out += ',';
        if (!AppendRaw(out, k < length ? a->items[k] : zero.raw(), 1)) {
            out.resize(size);
            return false;
        }
    }
    return true;
}

bool AppendJson(std::string& out, const V& value) {
    const std::size_t size = out.size();
    if (AppendRaw(out, value.raw(), 0)) return true;
    out.resize(size);
    return false;
}

namespace {
// The bytes of values, handed to a sink: ValueBytes appends them, a look at bytes made before
// compares them where they lie and stops at the first difference (a sink's false).
struct Appending {
    std::string& out;
    bool Word(std::uint64_t kind, std::uint64_t word) {
        const std::uint64_t pair[2] = {kind, word};
        out.append(reinterpret_cast<const char*>(pair), sizeof pair);
        return true;
    }
    bool Bytes(const char* text, std::size_t length) {
        out.append(text, length);
        return true;
    }
};
struct Comparing {
    const std::string& bytes;
    std::size_t& at;
    bool Word(std::uint64_t kind, std::uint64_t word) {
        std::uint64_t pair[2];
        if (bytes.size() - at < sizeof pair) return false;
        std::memcpy(pair, bytes.data() + at, sizeof pair);
        if (pair[0] != kind || pair[1] != word) return false;
        at += sizeof pair;
        return true;
    }
    bool Bytes(const char* text, std::size_t length) {
        if (bytes.size() - at < length || std::memcmp(bytes.data() + at, text, length) != 0) return false;
        at += length;
        return true;
    }
};

template <class Sink> bool RawBytes(Sink& sink, const RValue& v, int depth) {
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            std::uint64_t bits;
            std::memcpy(&bits, &v.val, sizeof bits);
            return sink.Word(v.kind, bits);
        }
        case VALUE_INT32:
            return sink.Word(v.kind, static_cast<std::uint64_t>(static_cast<std::int64_t>(v.v32)));
        case VALUE_INT64:
            return sink.Word(v.kind, static_cast<std::uint64_t>(v.v64));
        case VALUE_STRING: {
            const std::size_t length = v.pString ? v.pString->Length() : 0;
            return sink.Word(v.kind, length) && (!length || sink.Bytes(v.pString->text, length));
        }
        case VALUE_ARRAY: {
            const ArrayPayload* a = v.pArray;
            if (!sink.Word(v.kind, a ? static_cast<std::uint32_t>(a->length) : ~0ull)) return false;
            if (!a || depth >= kDeepest) return true;
            for (int i = 0; i < a->length; ++i)
                if (!RawBytes(sink, a->items[i], depth + 1)) return false;
            return true;
        }
        default:
            // Kinds a saver leaves to json_encode: their identity is all it can compare.
            return sink.Word(v.kind, reinterpret_cast<std::uintptr_t>(v.ptr));
    }
}
template <class Sink> bool EntryBytes(Sink& sink, const RValue& raw, int count) {
    const ArrayPayload* a = raw.Kind() == VALUE_ARRAY ? raw.pArray : nullptr;
    const int length = a ? a->length : 0;
    static const V zero(0);
    if (!sink.Word(~0ull, static_cast<std::uint64_t>(count))) return false;
    for (int k = 0; k < count; ++k)
        if (!RawBytes(sink, k < length ? a->items[k] : zero.raw(), 1)) return false;
    return true;
}
} // namespace

void ValueBytes::Add(const V& value) {
    Appending sink{m_bytes};
    RawBytes(sink, value.raw(), 0);
}
void ValueBytes::AddEntries(const V& array, int count) {
    Appending sink{m_bytes};
    EntryBytes(sink, array.raw(), count);
}
bool ValueBytes::Holds(const std::string& bytes, std::size_t& at, const V& value) {
    Comparing sink{bytes, at};
    return RawBytes(sink, value.raw(), 0);
}
bool ValueBytes::HoldsRows(const std::string& bytes, std::size_t& at, const V& rows, int (*slots)(int length)) {
    Comparing sink{bytes, at};
    const int n = Length(rows);
    for (int i = 0; i < n; ++i) {
        const RValue& row = rows.raw().pArray->items[i];
        const int length = row.Kind() == VALUE_ARRAY ? ArrayPayload::Length(row.pArray) : 0;
        if (!EntryBytes(sink, row, slots(length))) return false;
    }
    return true;
}

} // namespace qf

// The value formatter, text buffers, the printing registry and the shortest number text.
#include "Files/Code/ValueText.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueHooks.h"
#include "Platform/MemoryManager.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Counts the arrays and structs open around the current value; above zero, strings are quoted.
// ValueTextDepthSwap sets it to zero while a toString runs, so it is not the size of the registry.
int g_ValueTextDepth = 0;

// ---- Printing registry: sorted addresses of the arrays and structs being printed.
namespace {
std::uint64_t* s_textRegistry = nullptr;
int s_textRegistryUsed = 0;
int s_textRegistryCapacity = 0;

// Finds the first position whose entry is not below key, which is where key stands or would be
// inserted. With 10, 20, 30 and key 25 it returns 2; with key 40 it returns 3, one past the last
// entry.
int ValueText_LowerBound(std::uint64_t key) {
    int lo = 0, hi = s_textRegistryUsed;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (s_textRegistry[mid] < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

struct ValueTextRegistryCleanup {
    ~ValueTextRegistryCleanup() {
        QF_FREE(s_textRegistry);
        s_textRegistry = nullptr;
        s_textRegistryUsed = s_textRegistryCapacity = 0;
    }
} s_textRegistryCleanup;
} // namespace

// Does not look for an existing entry: the formatter tests PointerRegistry_Contains first, so an
// address stands once and one PointerRegistry_Remove takes it off.
bool PointerRegistry_Add(const void* address) {
    const auto key = reinterpret_cast<std::uint64_t>(address);
    if (s_textRegistryUsed == s_textRegistryCapacity) {
        // Grows by half with a floor of 10: 0, 10, 15, 22. The old array and capacity stay in use
        // when the growth is refused.
        int cap = s_textRegistryCapacity + s_textRegistryCapacity / 2;
        if (cap < 10) cap = 10;
        auto* grown = static_cast<std::uint64_t*>(QF_REALLOC(s_textRegistry, cap * sizeof(std::uint64_t)));
        if (!grown) return false;
        s_textRegistry = grown;
        s_textRegistryCapacity = cap;
    }
    int at = ValueText_LowerBound(key);
    std::memmove(s_textRegistry + at + 1, s_textRegistry + at, (s_textRegistryUsed - at) * sizeof(std::uint64_t));
    s_textRegistry[at] = key;
    ++s_textRegistryUsed;
    return true;
}

bool PointerRegistry_Contains(const void* address) {
    const auto key = reinterpret_cast<std::uint64_t>(address);
    int at = ValueText_LowerBound(key);
    return at < s_textRegistryUsed && s_textRegistry[at] == key;
}

void PointerRegistry_Remove(const void* address) {
    const auto key = reinterpret_cast<std::uint64_t>(address);
    int at = ValueText_LowerBound(key);
    // An address that is not listed is only reported, since closing the gap at that position would
    // drop another entry.
    if (at >= s_textRegistryUsed || s_textRegistry[at] != key) {
        g_DebugConsole->Output("This should not happen\n");
        return;
    }
    std::memmove(s_textRegistry + at, s_textRegistry + at + 1, (s_textRegistryUsed - at - 1) * sizeof(std::uint64_t));
    --s_textRegistryUsed;
}

// ---- Formatting target.
namespace {
// The members are references to the caller's variables, so the caller sees a block moved by growth
// and the advanced position at once.
struct ValueTextTarget {
    char*& pos;
    char*& block;
    std::size_t& capacity;

    void Put(const char* text, std::size_t n) {
        // The position is kept as an offset, because QF_REALLOC may move the block and leave pos
        // pointing into freed memory.
        std::size_t offset = block ? static_cast<std::size_t>(pos - block) : 0;
        std::size_t need = offset + n + 1;
        if (!block || need > capacity) {
            // Doubling keeps repeated small appends cheap, and a long text gets what it needs:
            // with capacity 256, 10 bytes at offset 250 grow the block to 512, while 1000 bytes at
            // offset 0 give 1002.
            std::size_t cap = capacity * 2;
            if (cap < need + 1) cap = need + 1;
            auto* grown = static_cast<char*>(QF_REALLOC(block, cap));
            if (!grown) return; // refused (reported): the text ends here
            block = grown;
            capacity = cap;
            pos = block + offset;
        }
        if (n) std::memcpy(pos, text, n);
        pos += n;
        *pos = 0;
    }
    void Put(const char* text) { Put(text, std::strlen(text)); }
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char small[64];
        va_list ap;
        va_start(ap, format);
        int n = std::vsnprintf(small, sizeof small, format, ap);
        va_end(ap);
        if (n < 0) return;
        if (static_cast<std::size_t>(n) < sizeof small) {
            Put(small, static_cast<std::size_t>(n));
            return;
        }
        auto* big = static_cast<char*>(QF_ALLOC_RAW(static_cast<std::size_t>(n) + 1));
        if (!big) return;
        // The first pass used up the argument list, so it is started again. Texts of 64 characters
        // or more come here, as small must also hold the terminator.
        va_start(ap, format);
        std::vsnprintf(big, static_cast<std::size_t>(n) + 1, format, ap);
        va_end(ap);
        Put(big, static_cast<std::size_t>(n));
        QF_FREE(big);
    }
};

// Keeps the nesting depth and the registry right when a nested toString or accessor throws.
struct ValueTextNestGuard {
    const void* address = nullptr;
    ValueTextNestGuard() { ++g_ValueTextDepth; }
    // False when the registry was refused its growth: the caller goes no deeper (it could not
    // tell a cycle below).
    bool Register(const void* a) {
        if (!PointerRegistry_Add(a)) return false;
        address = a;
        return true;
    }
    ~ValueTextNestGuard() {
        // The address stays null until Register succeeds, so a guard that met a cycle does not
        // take off the entry of the outer print still using it.
        if (address) PointerRegistry_Remove(address);
        --g_ValueTextDepth;
    }
};

// A toString may format values of its own, and these must start as top-level text without quotes.
// The destructor puts the depth back even when the call throws, before ValueTextNestGuard counts
// it down.
struct ValueTextDepthSwap {
    int saved;
    ValueTextDepthSwap() : saved(g_ValueTextDepth) { g_ValueTextDepth = 0; }
    ~ValueTextDepthSwap() { g_ValueTextDepth = saved; }
};

void ValueText_Number(ValueTextTarget& t, double x) {
    char text[kNumberValueTextMax + 1];
    t.Put(text, Number_ToValueText(text, x));
}

void ValueText_Format(ValueTextTarget& t, const RValue& v);

void ValueText_Array(ValueTextTarget& t, const RValue& v) {
    ValueTextNestGuard nest;
    ArrayPayload* p = v.pArray;
    // Must come before Register, or each array would find itself. An array holding 1 and itself
    // prints [ 1,"Warning: recursive array found" ], while one array standing twice side by side
    // prints in full both times, since the guard takes it off after the first.
    if (!p || PointerRegistry_Contains(p)) {
        t.Put("\"Warning: recursive array found\"");
        return;
    }
    if (!nest.Register(p)) return;
    t.Put("[ ");
    RValue source = v; // bit view of the value for the element read; no reference taken
    for (int i = 0; i < p->length; ++i) {
        if (i) t.Put(",");
        RValue element;
        element.InitUndefined();
        Array_ReadElement(element, source, nullptr, i, false, false);
        struct ElementRelease {
            RValue& e;
            ~ElementRelease() { e.Release(); }
        } release{element};
        ValueText_Format(t, element);
    }
    t.Put(" ]");
}

void ValueText_Object(ValueTextTarget& t, const RValue& v) {
    ZDObjectBase* object = v.pObject;
    if (!object) {
        t.Put("null");
        return;
    }
    ValueTextNestGuard nest;
    if (PointerRegistry_Contains(object)) {
        t.Put("\"Warning: recursive struct found\"");
        return;
    }
    if (!nest.Register(object)) return;
    RValue result;
    result.InitUndefined();
    struct ResultRelease {
        RValue& r;
        ~ResultRelease() { r.Release(); }
    } release{result};
    bool called;
    {
        // Only the depth is reset; the object stays in the registry, so a toString that formats
        // its own object gets the recursion warning instead of recursing without end.
        ValueTextDepthSwap depth;
        called = ValueHook_CallToString(object, result);
    }
    // The text goes in unquoted even inside an array, and a result that is not a string adds
    // nothing.
    if (called && result.Kind() == VALUE_STRING && result.pString && result.pString->text)
        t.Put(result.pString->text, result.pString->Length());
}

void ValueText_Ref(ValueTextTarget& t, const RValue& v) {
    const auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
    const auto index = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.v64));
    if ((type >> 24) == 0x01 && index >= 0) {
        const char* name = ValueHook_AssetName(type, index);
        if (name && std::strcmp(name, "<undefined>") != 0) {
            t.Printf("ref %s %s", RefType_Name(type), name);
            return;
        }
    }
    t.Printf("ref %s %d", RefType_Name(type), index);
}

void ValueText_Format(ValueTextTarget& t, const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
            ValueText_Number(t, v.val);
            break;
        case VALUE_STRING:
            if (v.pString && v.pString->text) {
                // Quotes appear only when nested: an array of "a" and 2.5 prints [ "a",2.50 ],
                // while "a" alone prints bare. The text between the quotes is not escaped.
                if (g_ValueTextDepth > 0) t.Put("\"");
                t.Put(v.pString->text, v.pString->Length());
                if (g_ValueTextDepth > 0) t.Put("\"");
            }
            break;
        case VALUE_ARRAY:
            ValueText_Array(t, v);
            break;
        case VALUE_PTR:
            if (v.ptr)
                t.Printf("%p", v.ptr);
            else
                t.Put("null");
            break;
        case VALUE_UNDEFINED:
            t.Put("undefined");
            break;
        case VALUE_OBJECT:
            ValueText_Object(t, v);
            break;
        case VALUE_INT32:
            t.Printf("%d", v.v32);
            break;
        case VALUE_INT64:
            t.Printf("%lld", static_cast<long long>(v.v64));
            break;
        case VALUE_BOOL:
            t.Put(v.val != 0.0 ? "1" : "0");
            break;
        case VALUE_REF:
            ValueText_Ref(t, v);
            break;
        case VALUE_UNSET:
            Error_Report("STRING argument is unset");
            break;
        default:
            break;
    }
}
} // namespace

void RValue_FormatText(char*& position, char*& block, std::size_t& capacity, const RValue& value) {
    ValueTextTarget t{position, block, capacity};
    // Some values add no text, such as a null string; this makes a block with its terminator for
    // them too.
    if (!block) t.Put("", 0);
    ValueText_Format(t, value);
}

std::size_t Number_ToValueText(char* out, double x) {
    // to_chars gives the same digits as printf's "%lld" and "%.2f" in the C numeric locale (the
    // runtime's), without the format parsing.
    std::to_chars_result r;
    if (std::isnan(x)) {
        std::memcpy(out, "NaN", 4);
        return 3;
    }
    if (std::isinf(x)) {
        const char* text = x < 0 ? "-inf" : "inf";
        const std::size_t n = std::strlen(text);
        std::memcpy(out, text, n + 1);
        return n;
    }
    // The bounds are tested before the cast, as converting a double outside the 64-bit range is
    // undefined; 2 to the 63rd is itself excluded because the largest long long is one less. 3.0
    // prints as 3, 2.5 as 2.50 and negative zero as 0.
    if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 && static_cast<double>(static_cast<long long>(x)) == x)
        r = std::to_chars(out, out + kNumberValueTextMax, static_cast<long long>(x));
    else
        r = std::to_chars(out, out + kNumberValueTextMax, x, std::chars_format::fixed, 2);
    *r.ptr = 0;
    return static_cast<std::size_t>(r.ptr - out);
}

// ---- TextBuffer
bool TextBuffer::Reserve(std::size_t n) {
    if (data && capacity - length - 1 >= n) return true;
    std::size_t cap = (capacity ? capacity : n) * 3 / 2;
    // Growing by half is not always enough: an empty buffer asked for 1 byte first arrives at 1,
    // less than the 2 it needs with the terminator, and this raises it to 2.
    if (cap < length + n + 1) cap = (length + n) * 3 / 2 + 1;
    auto* fresh = static_cast<char*>(QF_ALLOC_RAW(cap));
    if (!fresh) return false;
    if (data)
        std::memcpy(fresh, data, length + 1);
    else
        fresh[0] = 0;
    QF_FREE(data);
    data = fresh;
    capacity = cap;
    return true;
}

void TextBuffer::Append(const char* text, std::size_t n) {
    if (!Reserve(n)) return;
    if (n) std::memcpy(data + length, text, n);
    length += n;
    data[length] = 0;
}

void TextBuffer::Append(const char* text) {
    Append(text ? text : "", text ? std::strlen(text) : 0);
}

void TextBuffer::Printf(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    // The measuring pass uses up ap, so the writing pass needs its own copy, made beforehand.
    va_list again;
    va_copy(again, ap);
    int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n > 0 && Reserve(static_cast<std::size_t>(n))) {
        std::vsnprintf(data + length, static_cast<std::size_t>(n) + 1, format, again);
        length += static_cast<std::size_t>(n);
    }
    va_end(again);
}

void TextBuffer::AppendValue(const RValue& value) {
    std::size_t cap = 256;
    char* block = static_cast<char*>(QF_ALLOC_RAW(cap));
    if (!block) return;
    block[0] = 0;
    char* pos = block;
    struct BlockFree {
        // A reference, because formatting may move the block: what is freed is the block in use at
        // the end, not the first one.
        char*& b;
        ~BlockFree() { QF_FREE(b); }
    } release{block};
    RValue_FormatText(pos, block, cap, value);
    Append(block, static_cast<std::size_t>(pos - block));
}

void TextBuffer::Free() {
    QF_FREE(data);
    data = nullptr;
    capacity = length = 0;
}

// ---- Shortest number text.
char* Number_ToShortestText(char* buffer, double x, int digits, std::size_t bufferSize) {
    const std::size_t need = static_cast<std::size_t>(digits > 0 ? digits : 0) + 10;
    if (!buffer || bufferSize < need) return nullptr;
    char* end = buffer + bufferSize;
    auto put = [&](char*& at, const char* s, std::size_t n) {
        if (static_cast<std::size_t>(end - at) < n + 1) return false;
        std::memcpy(at, s, n);
        at += n;
        *at = 0;
        return true;
    };
    char* at = buffer;
    if (std::isnan(x)) return put(at, "NaN", 3) ? at : nullptr;
    if (std::isinf(x)) return (x < 0 ? put(at, "-Infinity", 9) : put(at, "Infinity", 8)) ? at : nullptr;
    if (x == 0) return (std::signbit(x) ? put(at, "-0", 2) : put(at, "0", 1)) ? at : nullptr;

    // Digits and decimal exponent from the correctly rounded scientific form.
    char sci[64];
    // One digit stands before the point, so digits - 1 are asked for after it, 40 at most so that
    // sci has room. 1234.5 with 3 digits gives 1.23e+03.
    std::to_chars_result r = digits <= 0
                                 ? std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific)
                                 : std::to_chars(sci, sci + sizeof sci, std::fabs(x), std::chars_format::scientific,
                                                 digits - 1 > 40 ? 40 : digits - 1);
    if (r.ec != std::errc()) return nullptr;
    char ds[64];
    int k = 0;
    const char* s = sci;
    for (; s < r.ptr && *s != 'e'; ++s)
        if (*s != '.') ds[k++] = *s;
    while (k > 1 && ds[k - 1] == '0') --k; // the digit string carries no trailing zeros
    int exp10 = 0;
    // from_chars accepts a minus but no plus, so a plus is stepped over.
    std::from_chars(s + 1 + (s[1] == '+'), r.ptr, exp10);
    // For numbers of 1 and above, p is the count of digits before the decimal point: 1234.5 has
    // digits 12345, exponent 3 and p 4. Below 1 it is zero or negative: 0.001 has p -2, which puts
    // two zeros after the point.
    const int p = exp10 + 1;

    if (x < 0 && !put(at, "-", 1)) return nullptr;
    // Picks the exponent form for very small or large numbers: 1e-7 has p -6 and prints 1e-7,
    // while 1e-6 has p -5 and prints 0.000001. The upper limit moves with the digit count: 1e21 (p
    // 22, k 1) prints 1e+21, but 1.5e21 (p 22, k 2) prints as 15 and twenty zeros.
    if (p < -5 || p > k + 20) {
        if (!put(at, ds, 1)) return nullptr;
        if (k > 1 && (!put(at, ".", 1) || !put(at, ds + 1, static_cast<std::size_t>(k - 1)))) return nullptr;
        char e[16];
        int n = std::snprintf(e, sizeof e, "e%c%d", p - 1 < 0 ? '-' : '+', p - 1 < 0 ? 1 - p : p - 1);
        if (!put(at, e, static_cast<std::size_t>(n))) return nullptr;
    } else if (p > 0) {
        const int whole = p < k ? p : k;
        if (!put(at, ds, static_cast<std::size_t>(whole))) return nullptr;
        if (p < k && (!put(at, ".", 1) || !put(at, ds + p, static_cast<std::size_t>(k - p)))) return nullptr;
        // Fills the whole places that the digits do not reach: digits 123 with p 4 give 1230.
        for (int i = k; i < p; ++i)
            if (!put(at, "0", 1)) return nullptr;
    } else {
        if (!put(at, "0.", 2)) return nullptr;
        for (int i = 0; i < -p; ++i)
            if (!put(at, "0", 1)) return nullptr;
        if (!put(at, ds, static_cast<std::size_t>(k))) return nullptr;
    }
    return at;
}

void Function_ToString(RValue& result, ZDObjectBase* function) {
    const char* name = function ? ValueHook_FunctionName(function) : nullptr;
    TextBuffer text = {};
    text.Append("function");
    // A null or empty name gives plain "function", with no trailing space.
    if (name && *name) {
        text.Append(" ");
        text.Append(name);
    }
    result.SetString(text.data);
    text.Free();
}

void Value_ToScriptText(TextBuffer& out, const RValue& value) {
    char digits[64];
    double number = 0;
    switch (value.Kind()) {
        case VALUE_REAL:
            number = value.val;
            break;
        case VALUE_INT32:
        // A reference prints as a bare number here, unlike in ValueText_Ref, which also names its
        // type.
        case VALUE_REF:
            number = static_cast<double>(value.v32);
            break;
        case VALUE_INT64:
            // The conversion to double rounds beyond 2 to the 53rd: 9007199254740993 prints as
            // 9007199254740992, while ValueText_Format keeps all the digits.
            number = static_cast<double>(value.v64);
            break;
        case VALUE_STRING:
            out.Append(value.pString ? value.pString->TextOrEmpty() : "");
            return;
        case VALUE_UNDEFINED:
            out.Append("undefined");
            return;
        case VALUE_NULL:
            out.Append("null");
            return;
        case VALUE_BOOL:
            out.Append(value.val != 0.0 ? "true" : "false");
            return;
        case VALUE_OBJECT:
        case VALUE_ARRAY:
            out.AppendValue(value);
            return;
        default:
            out.Append("[[unknown]]");
            return;
    }
    if (number == 0) number = 0; // negative zero reads "0"
    // The 64 bytes suffice: the shortest form of a double has at most 17 significant digits, so
    // the plain form ends at 37 digits and a sign.
    char* end = Number_ToShortestText(digits, number == 0 ? 0.0 : number, 0, sizeof digits);
    out.Append(digits, end ? static_cast<std::size_t>(end - digits) : 0);
}

// JSON conversions and the four JSON built-ins.
// Sections:
//   Call state        the filters and marker flag of the call in progress, filter calls
//   Writing           values to json-c objects and texts (maps, lists, structs, arrays, markers)
//   Text writing      json_stringify's text straight from the values, as json-c writes the tree
//   Reading           marker texts back to values, the tokener, values under keys and in lists
//   Direct reading    plain strict objects straight into maps and lists, the rest left to json-c
//   Built-ins         json_encode, json_decode, json_stringify, json_parse
//   Entry points      Json_EncodeValue, the map conversions, Json_ToDsValue
//   Struct reading    member names resolved to slots per parse, ToValue
//   Direct parsing    json_parse's plain texts straight into values, the rest left to json-c
//   Parsing           Json_DecodeRef, Json_ParseText, Json_ParseToMap, registration
#include "Files/Function/Function_Json.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Type.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueText.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Variable/Variable.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

#include <json-c/json.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>
#include <string_view>
#include <vector>

std::string Json_LastError;

namespace {

// The filters and the keep-markers flag of the call in progress (saved and restored per call).
RValue Undefined() {
    RValue v;
    v.InitUndefined();
    return v;
}
RValue s_stringifyFilter = Undefined();
RValue s_parseFilter = Undefined();
bool s_keepMarkers = false;

// Bit copies: the filters are the arguments of the call in progress, which outlive it.
void Borrow(RValue& to, const RValue& from) {
    std::memcpy(static_cast<void*>(&to), &from, sizeof(RValue));
}
// The value moves: `to` takes it over and `from` becomes undefined.
void Move(RValue& to, RValue& from) {
    std::memcpy(static_cast<void*>(&to), &from, sizeof(RValue));
    from.InitUndefined();
}

struct SavedJsonState {
    RValue stringify, parse;
    bool keep = s_keepMarkers;
    SavedJsonState() {
        Borrow(stringify, s_stringifyFilter);
        Borrow(parse, s_parseFilter);
    }
    ~SavedJsonState() {
        Borrow(s_stringifyFilter, stringify);
        Borrow(s_parseFilter, parse);
        s_keepMarkers = keep;
    }
};

bool HasFilter(const RValue& filter) {
    return filter.Kind() != VALUE_UNDEFINED && filter.Kind() != VALUE_UNSET;
}

// A callable filter as a method value (function ids become unbound methods); false otherwise.
bool FilterMethod(const RValue& filter, RValue& method) {
    const std::uint32_t kind = filter.Kind();
    if (kind == VALUE_OBJECT && filter.pObject && filter.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
        method.CopyInit(filter);
        return true;
    }
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL || kind == VALUE_REF)
        return Method_FromFunctionId(filter.ToInt32(), &method);
    return false;
}

// Calls the filter with (key, value); the value is moved in, the result comes back in out.
void CallFilter(const RValue& filter, const char* key, RValue& value) {
    RValue method;
    method.InitUndefined();
    if (!FilterMethod(filter, method)) return;
    RValue args[2];
    args[0].InitUndefined();
    args[0].SetString(key ? key : "");
    Move(args[1], value);
    RValue out;
    out.InitUndefined();
    // Released however the call ends (a filter may throw, with a partial result in `out`).
    struct Release {
        RValue (&args)[2];
        RValue& method;
        RValue& out;
        ~Release() {
            args[0].Release();
            args[1].Release();
            method.Release();
            out.Release();
        }
    } release{args, method, out};
    Method_CallBound(reinterpret_cast<CInstance*>(GC_GetGlobalObject()), &out, method, 2, args);
    Move(value, out);
}

bool RefTypeHasIndex(std::uint32_t code) {
    const std::uint32_t high = code >> 24;
    return high == 0x02 || high == 0x04 || high == 0x08;
}

std::string RefMarkerText(const RValue& v) {
    const std::uint32_t code = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
    const std::int32_t index = static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    std::string text = "@ref ";
    text += RefType_Name(code);
    if ((code >> 24) == 0x01) {
        const char* name = Asset_GetName(index, static_cast<int>(code & 0xFFFFFF));
        text += "(";
        text += name ? name : "-1";
        text += ")";
    } else if (RefTypeHasIndex(code)) {
        text += '(';
        text += std::to_string(index);
        text += ')';
    }
    return text;
}

json_object* RefMarker(const RValue& v) {
    return json_object_new_string(RefMarkerText(v).c_str());
}

// A container on the cycle registry while it is written, taken off when the writing ends, by a
// script exception from a filter or an accessor too (else every later write of it gives null).
// `added` is false when the registry was refused its growth: the writer goes no deeper.
struct OnRegistry {
    const void* container;
    bool added;
    explicit OnRegistry(const void* c) : container(c), added(PointerRegistry_Add(c)) {}
    OnRegistry(const OnRegistry&) = delete;
    OnRegistry& operator=(const OnRegistry&) = delete;
    ~OnRegistry() {
        if (added) PointerRegistry_Remove(container);
    }
};

// A json-c object being filled: freed when the filling ends in a script exception.
struct PartialTree {
    json_object* object;
    explicit PartialTree(json_object* o) : object(o) {}
    PartialTree(const PartialTree&) = delete;
    PartialTree& operator=(const PartialTree&) = delete;
    ~PartialTree() {
        if (object) json_object_put(object);
    }
    json_object* Take() {
        json_object* done = object;
        object = nullptr;
        return done;
    }
};

// A value that is released when its scope ends, however it ends.
struct HeldValue {
    RValue& value;
    ~HeldValue() { value.Release(); }
};

json_object* EncodeList(int id) {
    CDS_List* list = g_DsLists.Get(id);
    if (!list || PointerRegistry_Contains(list)) return nullptr;
    const OnRegistry registered(list);
    if (!registered.added) return nullptr;
    PartialTree out{json_object_new_array_ext(list->count)};
    char key[16];
    const bool keyed = HasFilter(s_stringifyFilter);
    for (int i = 0; i < list->count; ++i) {
        if (keyed) std::snprintf(key, sizeof key, "%d", i);
        json_object_array_add(out.object, Json_EncodeValue(keyed ? key : nullptr, list->items[i]));
    }
    return out.Take();
}

json_object* EncodeMapObject(CDS_Map* map) {
    PartialTree out{json_object_new_object()};
    for (DsMapNode* n = map->First(); n; n = map->Next(n)) {
        const RValue& key = n->key;
        std::string name;
        if (key.Kind() == VALUE_STRING && key.pString && key.pString->text && key.pString->text[0]) {
            name = key.pString->text;
        } else {
            TextBuffer text{nullptr, 0, 0};
            RValue plain = key;
            plain.kind &= KIND_MASK;
            text.AppendValue(plain);
            name = text.data ? text.data : "";
            text.Free();
        }
        json_object_object_add(out.object, name.c_str(), Json_EncodeValue(name.c_str(), n->value));
    }
    return out.Take();
}

json_object* EncodeMarkedMap(int id) {
    CDS_Map* map = g_DsMaps.Get(id);
    if (!map || PointerRegistry_Contains(map)) return nullptr;
    const OnRegistry registered(map);
    if (!registered.added) return nullptr;
    return EncodeMapObject(map);
}

json_object* EncodeArray(const RValue& v) {
    ArrayPayload* a = v.pArray;
    if (!a || PointerRegistry_Contains(a)) return nullptr;
    const OnRegistry registered(a);
    if (!registered.added) return nullptr;
    PartialTree out{json_object_new_array_ext(a->length)};
    char key[16];
    const bool keyed = HasFilter(s_stringifyFilter);
    for (int i = 0; i < a->length; ++i) {
        if (keyed) std::snprintf(key, sizeof key, "%d", i);
        json_object_array_add(out.object, Json_EncodeValue(keyed ? key : nullptr, a->items[i]));
    }
    return out.Take();
}

// The marker text of NaN and the infinities; null for every other number.
const char* NumberMarker(double d) {
    if (std::isnan(d)) return "@@nan$$";
    if (std::isinf(d)) return d > 0 ? "@@infinity$$" : "@@-infinity$$";
    return nullptr;
}

// An int64 is a JSON integer within -2147483647 .. 2147483646, else a double when the double is
// the same number, else the "@i64@" marker (written into `marker`).
enum class Int64Form { Integer, Double, Marker };
Int64Form Int64FormOf(std::int64_t n, char (&marker)[48]) {
    if (n >= -2147483647LL && n <= 2147483646LL) return Int64Form::Integer;
    const double d = static_cast<double>(n);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == n)
        return Int64Form::Double;
    std::snprintf(marker, sizeof marker, "@i64@%" PRIx64 "$i64$", static_cast<std::uint64_t>(n));
    return Int64Form::Marker;
}

json_object* EncodePlain(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_REAL:
            if (const char* marker = NumberMarker(v.val)) return json_object_new_string(marker);
            return json_object_new_double(v.val);
        case VALUE_STRING:
            if (!v.pString || !v.pString->text) return json_object_new_string("");
            return json_object_new_string_len(v.pString->text, static_cast<int>(v.pString->Length()));
        case VALUE_ARRAY:
            return EncodeArray(v);
        case VALUE_PTR: {
            if (!v.ptr) return nullptr;
            char text[32];
            std::snprintf(text, sizeof text, "%p", v.ptr);
            return json_object_new_string(text);
        }
        case VALUE_OBJECT: {
            ZDObjectBase* object = v.pObject;
            if (!object || PointerRegistry_Contains(object)) return nullptr;
            return Struct_ToJsonObject(object);
        }
        case VALUE_INT32:
            return json_object_new_int(v.v32);
        case VALUE_INT64: {
            char marker[48];
            switch (Int64FormOf(v.v64, marker)) {
                case Int64Form::Integer:
                    return json_object_new_int64(v.v64);
                case Int64Form::Double:
                    return json_object_new_double(static_cast<double>(v.v64));
                case Int64Form::Marker:
                    return json_object_new_string(marker);
            }
            return nullptr;
        }
        case VALUE_BOOL:
            return json_object_new_boolean(v.val != 0.0);
        case VALUE_REF:
            return RefMarker(v);
        default:
            return nullptr;
    }
}

// Whether any of the eight bytes at s is below 32 or one of a, b and c (the bytes from 128 up
// never are): the strings' scans take eight bytes at a time while this is false.
bool WordHasByteBelow32Or(const char* s, char a, char b, char c) {
    std::uint64_t x;
    std::memcpy(&x, s, sizeof x);
    constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    auto zeroByte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
    const std::uint64_t below32 = (x - kOnes * 32) & ~x & kHigh;
    auto is = [&](char byte) { return zeroByte(x ^ (kOnes * static_cast<unsigned char>(byte))); };
    return (below32 | is(a) | is(b) | is(c)) != 0;
}

// ---- Text writing

// json_stringify's text written straight from the values, byte for byte what json-c's serializer
// writes of the tree Json_EncodeValue builds (plain form, or the pretty form with two blanks a
// level): the same filter calls in the same order, the same cycle guard and the same nulls. Only
// marked maps still go through a json-c object (their members' names may repeat, which json-c
// settles), written here from that object.
class JsonWriter {
public:
    JsonWriter(TextBuffer& out, bool pretty) : m_out(out), m_pretty(pretty) {}

    void Value(const char* key, const RValue& value) {
        if (!(value.kind & DS_MARK_BITS) && !HasFilter(s_stringifyFilter)) return Plain(value);
        RValue filtered;
        filtered.InitUndefined();
        const HeldValue held{filtered};
        const RValue* v = &value;
        if (HasFilter(s_stringifyFilter)) {
            filtered.CopyInit(value);
            filtered.kind &= KIND_MASK;
            CallFilter(s_stringifyFilter, key, filtered);
            v = &filtered;
        }
        if (!(v->kind & DS_MARK_BITS)) return Plain(*v);
        DsMutex_Guard lock;
        RValue plain = *v;
        plain.kind &= KIND_MASK;
        if (v->kind & DS_MARK_MAP) {
            const PartialTree tree{EncodeMarkedMap(plain.ToInt32())};
            Tree(tree.object);
        } else {
            List(plain.ToInt32());
        }
    }

private:
    // Room for n more bytes (the terminator's byte is kept free too).
    char* Room(std::size_t n) {
        if (m_out.capacity - m_out.length <= n) m_out.Reserve(n);
        return m_out.data + m_out.length;
    }
    void Put(const char* text, std::size_t n) {
        char* to = Room(n);
        // Most pieces are a few bytes: copied by two overlapping fixed-size moves rather than
        // through a call.
        if (n >= 8 && n <= 16) {
            std::memcpy(to, text, 8);
            std::memcpy(to + n - 8, text + n - 8, 8);
        } else if (n >= 4 && n < 8) {
            std::memcpy(to, text, 4);
            std::memcpy(to + n - 4, text + n - 4, 4);
        } else if (n < 4) {
            for (std::size_t i = 0; i < n; ++i) to[i] = text[i];
        } else {
            std::memcpy(to, text, n);
        }
        m_out.length += n;
    }
    void Put(char c) {
        *Room(1) = c;
        ++m_out.length;
    }
    void Null() { Put("null", 4); }

    void Indent(int level) {
        if (!m_pretty) return;
        const std::size_t n = static_cast<std::size_t>(level) * 2;
        std::memset(Room(n), ' ', n);
        m_out.length += n;
    }
    // Before an element or member: the separator from the one before, the new line and indent.
    void Next(bool& had) {
        if (had) {
            Put(',');
            if (m_pretty) Put('\n');
        }
        had = true;
        Indent(m_level + 1);
    }
    void Close(bool had, char c) {
        if (m_pretty) {
            if (had) Put('\n');
            Indent(m_level);
        }
        Put(c);
    }
    void Open(char c) {
        Put(c);
        if (m_pretty) Put('\n');
    }
    // A member name and its separator; the value follows one level deeper.
    void Name(const char* name) {
        String(name, std::strlen(name));
        Put(':');
    }
    // A struct member's name: the records of a document repeat the same few, whose texts are
    // kept by the name's address (member names live as long as the program's variable table).
    void MemberName(const char* name) {
        CachedName& cached = m_names[(reinterpret_cast<std::uintptr_t>(name) >> 3) % kCachedNames];
        if (cached.name == name) return Put(cached.text, cached.length);
        const std::size_t start = m_out.length;
        Name(name);
        const std::size_t n = m_out.length - start;
        if (n > sizeof cached.text) return;
        cached.name = name;
        cached.length = static_cast<std::uint32_t>(n);
        std::memcpy(cached.text, m_out.data + start, n);
    }

    void String(const char* s, std::size_t n) {
        // json-c's escapes: the short ones, "\/" for "/", "\u00xx" for the other control bytes;
        // bytes from 128 up pass through.
        static constexpr char kHex[] = "0123456789abcdef";
        static constexpr auto kEscaped = [] {
            std::array<bool, 256> table{};
            for (int c = 0; c < 32; ++c) table[c] = true;
            table['"'] = table['\\'] = table['/'] = true;
            return table;
        }();
        Put('"');
        std::size_t run = 0;
        for (std::size_t i = 0;; ++i) {
            // Eight bytes at a time while none of them needs an escape, then byte by byte.
            while (i + 8 <= n && !WordHasByteBelow32Or(s + i, '"', '\\', '/')) i += 8;
            while (i < n && !kEscaped[static_cast<unsigned char>(s[i])]) ++i;
            if (i >= n) break;
            const unsigned char c = static_cast<unsigned char>(s[i]);
            Put(s + run, i - run);
            run = i + 1;
            char escape[6] = {'\\', 0, 0, 0, 0, 0};
            std::size_t length = 2;
            switch (c) {
                case '\b':
                    escape[1] = 'b';
                    break;
                case '\n':
                    escape[1] = 'n';
                    break;
                case '\r':
                    escape[1] = 'r';
                    break;
                case '\t':
                    escape[1] = 't';
                    break;
                case '\f':
                    escape[1] = 'f';
                    break;
                case '"':
                    escape[1] = '"';
                    break;
                case '\\':
                    escape[1] = '\\';
                    break;
                case '/':
                    escape[1] = '/';
                    break;
                default:
                    escape[1] = 'u';
                    escape[2] = '0';
                    escape[3] = '0';
                    escape[4] = kHex[c >> 4];
                    escape[5] = kHex[c & 0xF];
                    length = 6;
            }
            Put(escape, length);
        }
        Put(s + run, n - run);
        Put('"');
    }
    void String(const char* s) { String(s, std::strlen(s)); }
    // json-c's double: "%.17g" (which to_chars writes the same, locale-free), ".0" appended when
    // the text has neither a point nor an exponent.
    void Double(double d) {
        char text[40];
        if (d == std::trunc(d) && std::fabs(d) < 1e15) {
            // A whole number: its digits (and the sign of -0), then ".0".
            char* at = text;
            if (std::signbit(d)) *at++ = '-';
            at = std::to_chars(at, text + sizeof text, static_cast<std::int64_t>(std::fabs(d))).ptr;
            *at++ = '.';
            *at++ = '0';
            return Put(text, static_cast<std::size_t>(at - text));
        }
        if (const std::size_t n = ExactFractionText(text, d)) return Put(text, n);
        const std::size_t n = static_cast<std::size_t>(
            std::to_chars(text, text + sizeof text, d, std::chars_format::general, 17).ptr - text);
        Put(text, n);
        if (!std::memchr(text, '.', n) && !std::memchr(text, 'e', n)) Put(".0", 2);
    }
    // "%.17g" of a double whose exact decimal value has at most 17 significant digits and is
    // written without an exponent (|d| from 1e-4 below 1e17) is those digits: for a number that is
    // not whole, the short binary fractions that most stored numbers are. The fewest k for which d * 10^k is
    // a whole number m without rounding (the fused multiply-add gives the product's error) gives
    // them: m has no trailing zero. 0 when the double is not such a number.
    static std::size_t ExactFractionText(char* out, double d) {
        const double a = std::fabs(d);
        char* at = out;
        if (std::signbit(d)) *at++ = '-';
        if (!(a >= 1e-4 && a < 1e16)) return 0;
        static constexpr double kTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                          1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
        constexpr double kExactLimit = 9007199254740992.0; // 2^53: every whole double below is exact
        for (int k = 1; k <= 21; ++k) {
            const double product = a * kTen[k];
            if (!(product < kExactLimit)) return 0;
            if (product != std::trunc(product) || std::fma(a, kTen[k], -product) != 0.0) continue;
            char digits[24];
            const int count = static_cast<int>(
                std::to_chars(digits, digits + sizeof digits, static_cast<std::int64_t>(product)).ptr - digits);
            if (count > 17) return 0;
            if (count <= k) {
                // Below 1: "0.", the zeros after the point, the digits.
                *at++ = '0';
                *at++ = '.';
                std::memset(at, '0', static_cast<std::size_t>(k - count));
                at += k - count;
                std::memcpy(at, digits, static_cast<std::size_t>(count));
                at += count;
            } else {
                std::memcpy(at, digits, static_cast<std::size_t>(count - k));
                at += count - k;
                *at++ = '.';
                std::memcpy(at, digits + count - k, static_cast<std::size_t>(k));
                at += k;
            }
            return static_cast<std::size_t>(at - out);
        }
        return 0;
    }
    template <typename Int> void Integer(Int n) {
        char text[24];
        char* end = std::to_chars(text, text + sizeof text, n).ptr;
        Put(text, static_cast<std::size_t>(end - text));
    }

    void Plain(const RValue& v) {
        switch (v.Kind()) {
            case VALUE_REAL:
                if (const char* marker = NumberMarker(v.val)) return String(marker);
                return Double(v.val);
            case VALUE_STRING:
                if (!v.pString || !v.pString->text) return String("", 0);
                return String(v.pString->text, v.pString->Length());
            case VALUE_ARRAY:
                return Array(v.pArray);
            case VALUE_PTR: {
                if (!v.ptr) return Null();
                char text[32];
                std::snprintf(text, sizeof text, "%p", v.ptr);
                return String(text);
            }
            case VALUE_OBJECT: {
                ZDObjectBase* object = v.pObject;
                if (!object || PointerRegistry_Contains(object)) return Null();
                return Struct(object);
            }
            case VALUE_INT32:
                return Integer(v.v32);
            case VALUE_INT64: {
                char marker[48];
                switch (Int64FormOf(v.v64, marker)) {
                    case Int64Form::Integer:
                        return Integer(v.v64);
                    case Int64Form::Double:
                        return Double(static_cast<double>(v.v64));
                    case Int64Form::Marker:
                        return String(marker);
                }
                return;
            }
            case VALUE_BOOL:
                return v.val != 0.0 ? Put("true", 4) : Put("false", 5);
            case VALUE_REF:
                return String(RefMarkerText(v).c_str());
            default:
                return Null();
        }
    }

    // Elements 0 .. count - 1 of an array or a list, under the cycle guard.
    void Elements(const void* container, const RValue* items, int count) {
        if (PointerRegistry_Contains(container)) return Null();
        const OnRegistry registered(container);
        if (!registered.added) return Null();
        const bool keyed = HasFilter(s_stringifyFilter);
        char key[16];
        bool had = false;
        Open('[');
        for (int i = 0; i < count; ++i) {
            Next(had);
            if (keyed) std::snprintf(key, sizeof key, "%d", i);
            Deeper([&] { Value(keyed ? key : nullptr, items[i]); });
        }
        Close(had, ']');
    }
    void Array(ArrayPayload* a) {
        if (!a) return Null();
        Elements(a, a->items, a->length);
    }
    void List(int id) {
        CDS_List* list = g_DsLists.Get(id);
        if (!list) return Null();
        Elements(list, list->items, list->count);
    }

    void Struct(ZDObjectBase* object) {
        struct Visit {
            JsonWriter* writer;
            bool had;
        } visit{this, false};
        Open('{');
        Struct_ForEachJsonMember(
            object,
            [](void* context, const char* name, const RValue& value) {
                Visit& v = *static_cast<Visit*>(context);
                v.writer->Next(v.had);
                v.writer->MemberName(name);
                v.writer->Deeper([&] { v.writer->Value(name, value); });
            },
            &visit);
        Close(visit.had, '}');
    }

    // A json-c object (a marked map's), as json-c's serializer would write it at this level.
    void Tree(json_object* o) {
        bool had = false;
        switch (json_object_get_type(o)) {
            case json_type_null:
                return Null();
            case json_type_boolean:
                return json_object_get_boolean(o) ? Put("true", 4) : Put("false", 5);
            case json_type_double:
                return Double(json_object_get_double(o));
            case json_type_int:
                return Integer(json_object_get_int64(o));
            case json_type_string:
                return String(json_object_get_string(o), static_cast<std::size_t>(json_object_get_string_len(o)));
            case json_type_array: {
                Open('[');
                const std::size_t n = json_object_array_length(o);
                for (std::size_t i = 0; i < n; ++i) {
                    Next(had);
                    Deeper([&] { Tree(json_object_array_get_idx(o, i)); });
                }
                return Close(had, ']');
            }
            case json_type_object: {
                Open('{');
                json_object_object_foreach(o, name, member) {
                    Next(had);
                    Name(name);
                    Deeper([&] { Tree(member); });
                }
                return Close(had, '}');
            }
        }
    }

    template <typename Fn> void Deeper(Fn&& fn) {
        ++m_level;
        struct Back {
            int& level;
            ~Back() { --level; }
        } back{m_level};
        fn();
    }

    struct CachedName {
        const char* name;
        std::uint32_t length;
        char text[52];
    };
    static constexpr std::size_t kCachedNames = 64;

    TextBuffer& m_out;
    bool m_pretty;
    int m_level = 0;
    std::array<CachedName, kCachedNames> m_names{};
};

bool IsMarker(const char* s, const char* marker) {
    return std::strcmp(s, marker) == 0;
}

// Marker texts back to values; false leaves a plain string to the caller.
bool DecodeMarker(const char* s, std::size_t n, RValue& out) {
    if (n == 0 || s[0] != '@') return false;
    if (std::strncmp(s, "@ref ", 5) == 0) {
        Json_DecodeRef(out, s);
        return true;
    }
    if (std::strncmp(s, "@i64@", 5) == 0) {
        if (n <= 10 || std::strcmp(s + n - 5, "$i64$") != 0) return false;
        unsigned long long bits = 0;
        if (std::sscanf(s, "@i64@%llx", &bits) != 1) return false;
        out.Release();
        out.InitInt64(static_cast<std::int64_t>(bits));
        return true;
    }
    double d;
    if (IsMarker(s, "@@nan$$"))
        d = std::nan("");
    else if (IsMarker(s, "@@infinity$$"))
        d = HUGE_VAL;
    else if (IsMarker(s, "@@-infinity$$"))
        d = -HUGE_VAL;
    else
        return false;
    out.Release();
    out.InitNumber(d);
    return true;
}

void IntegerValueOf(RValue& out, std::int64_t n) {
    if (n >= -2147483647LL && n <= 2147483647LL)
        out.InitNumber(static_cast<double>(n));
    else
        out.InitInt64(n);
}

void IntegerValue(RValue& out, json_object* value) {
    IntegerValueOf(out, json_object_get_int64(value));
}

// A string of n bytes without a zero byte into `out`, which holds nothing yet.
void PlainStringValue(RValue& out, const char* s, std::size_t n) {
    out.InitUndefined();
    if (StringPayload* record = StringPayload::CreateCopy(s, n)) {
        out.v64 = 0;
        out.pString = record;
        out.kind = VALUE_STRING;
    } else {
        out.SetString("");
    }
}

// `s` holds n characters and a terminating zero (the markers are compared as whole texts).
void StringValueOf(RValue& out, const char* s, std::size_t n, bool markers) {
    out.InitUndefined();
    if (markers && DecodeMarker(s, n, out)) return;
    // The text up to its first zero byte, as every script string.
    const void* zero = std::memchr(s, 0, n);
    PlainStringValue(out, s, zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - s) : n);
}

void StringValue(RValue& out, json_object* value, bool markers) {
    StringValueOf(out, json_object_get_string(value), static_cast<std::size_t>(json_object_get_string_len(value)),
                  markers);
}

// A tokener over the whole text; null and the error text on failure. `end` receives the offset
// after the value.
json_object* ParseWhole(const char* text, std::size_t* end, std::string* error) {
    json_tokener* tok = json_tokener_new_ex(kJsonDepth);
    if (!tok) return nullptr;
    json_object* value = json_tokener_parse_ex(tok, text, -1);
    const json_tokener_error e = json_tokener_get_error(tok);
    if (!value && e != json_tokener_success && error) *error = json_tokener_error_desc(e);
    // The tokener may count the terminating zero as consumed.
    if (end) *end = std::min(json_tokener_get_parse_end(tok), std::strlen(text));
    json_tokener_free(tok);
    return value;
}

int ArrayToNewList(json_object* array);
int ObjectToNewMap(json_object* object);

// A JSON value under a key or in a list: nested objects and arrays become new marked maps and
// lists, null undefined, the rest scalars.
void DsValue(json_object* value, RValue& v) {
    switch (json_object_get_type(value)) {
        case json_type_null:
            break;
        case json_type_object:
            v.InitNumber(ObjectToNewMap(value));
            v.kind |= DS_MARK_MAP;
            break;
        case json_type_array:
            v.InitNumber(ArrayToNewList(value));
            v.kind |= DS_MARK_LIST;
            break;
        default:
            Json_ToDsValue(value, v);
            break;
    }
}

void FillMap(json_object* object, CDS_Map* map) {
    json_object_object_foreach(object, key, value) {
        RValue k, v;
        k.InitUndefined();
        k.SetString(key);
        v.InitUndefined();
        DsValue(value, v);
        map->Add(k, v);
        k.Release();
        v.kind &= KIND_MASK;
        v.Release();
    }
}

int ArrayToNewList(json_object* array) {
    DsMutex_Guard lock;
    auto* list = new CDS_List();
    const std::size_t n = json_object_array_length(array);
    for (std::size_t i = 0; i < n; ++i) {
        RValue v;
        v.InitUndefined();
        DsValue(json_object_array_get_idx(array, i), v);
        list->Add(v);
        v.kind &= KIND_MASK;
        v.Release();
    }
    return DsList_Insert(list);
}

int ObjectToNewMap(json_object* object) {
    DsMutex_Guard lock;
    auto* map = new CDS_Map();
    FillMap(object, map);
    return DsMap_Insert(map);
}

// json_decode's wrapper: {"default": value}.
int DecodeDefault(json_object* value) {
    json_object* wrapper = json_object_new_object();
    if (json_object_object_add(wrapper, "default", value) != 0) {
        json_object_put(wrapper);
        return -1;
    }
    const int id = ObjectToNewMap(wrapper);
    json_object_put(wrapper);
    return id;
}

// ---- Direct reading
// A data file's object in plain strict JSON is read straight into maps and lists: through json-c
// every value would be an allocation of its own and every object a hash table, all made only to
// be copied and freed. The direct reader takes only a narrow form: no comments, single quotes,
// NaN or trailing commas, no escape but the eight one-character ones (none in keys), only bytes
// 0x20-0x7F inside strings, integers of up to 18 digits (not "-0"), decimals of a plain form, no
// key twice in one object, at most kDirectDepth levels, nothing but white space after the object.
// A check of the whole text comes first and anything outside that form goes to the tokener, so
// the two roads give the same maps, lists and values, and ids in the same order (each nested
// container stored before the one holding it).
constexpr int kDirectDepth = 64;

bool DirectSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the number at p in the narrow form (null outside it): integers of up to 18 digits
// (not "-0"), decimals of at most 40 characters with one or two exponent digits; `integer` tells
// which.
const char* NarrowNumberEnd(const char* p, bool& integer) {
    const char* start = p;
    if (*p == '-') ++p;
    const char* digits = p;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (Digit(*p)) ++p;
    } else {
        return nullptr;
    }
    if (Digit(*p)) return nullptr; // a leading zero
    const std::size_t whole = static_cast<std::size_t>(p - digits);
    integer = true;
    if (*p == '.') {
        integer = false;
        ++p;
        if (!Digit(*p)) return nullptr;
        while (Digit(*p)) ++p;
    }
    if (*p == 'e' || *p == 'E') {
        integer = false;
        ++p;
        if (*p == '+' || *p == '-') ++p;
        // One or two exponent digits: with the length bound below the value stays finite and
        // normal.
        if (!Digit(*p)) return nullptr;
        ++p;
        if (Digit(*p)) ++p;
        if (Digit(*p)) return nullptr;
    }
    const std::size_t length = static_cast<std::size_t>(p - start);
    if (integer) return whole <= 18 && !(length == 2 && start[0] == '-' && start[1] == '0') ? p : nullptr;
    return length <= 40 ? p : nullptr;
}

// The character a one-character escape stands for ('n' for "\n" and the like); 0 for any other.
char ShortEscape(char e) {
    switch (e) {
        case '"':
        case '\\':
        case '/':
            return e;
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        default:
            return 0;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class DirectCheck {
public:
    // `wide`: json_parse's form, a value of any kind whose strings other than member names may
    // hold the bytes from 128 up and "\u" escapes outside the surrogates; else json_decode's, an
    // object of plain strings. `names` (wide form only): the member names in the order the tree
    // walk of json_parse resolves them (each object's members in turn, the names inside a member's
    // value before its own; the elements of an array from the last).
    explicit DirectCheck(const char* text, bool wide = false, std::vector<std::string_view>* names = nullptr)
        : m_p(text), m_keys(Keys()), m_wide(wide), m_names(names) {
        m_keys.clear();
        if (m_names) m_names->clear();
    }
    bool Whole() {
        Space();
        if (m_wide ? !Value(0) : *m_p != '{' || !Object(1)) return false;
        Space();
        return *m_p == 0;
    }

private:
    void Space() {
        while (DirectSpace(*m_p)) ++m_p;
    }
    bool Literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (std::strncmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }
    bool String(bool key) {
        ++m_p;
        for (;;) {
            const unsigned char c = static_cast<unsigned char>(*m_p);
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c < 0x20 || (c >= 0x80 && !m_wide)) return false;
            if (c == '\\') {
                if (key) return false;
                if (m_wide && m_p[1] == 'u') {
                    std::uint32_t code = 0;
                    for (int i = 2; i < 6; ++i) {
                        const int h = HexDigit(m_p[i]);
                        if (h < 0) return false;
                        code = code << 4 | static_cast<std::uint32_t>(h);
                    }
                    if (code >= 0xD800 && code <= 0xDFFF) return false;
                    m_p += 6;
                    continue;
                }
                if (!ShortEscape(m_p[1])) return false;
                m_p += 2;
                continue;
            }
            ++m_p;
        }
    }
    bool Number() {
        bool integer;
        const char* end = NarrowNumberEnd(m_p, integer);
        if (!end) return false;
        m_p = end;
        return true;
    }
    bool Value(int depth) {
        switch (*m_p) {
            case '{':
                return Object(depth + 1);
            case '[':
                return Array(depth + 1);
            case '"':
                return String(false);
            case 't':
                return Literal("true");
            case 'f':
                return Literal("false");
            case 'n':
                return Literal("null");
            default:
                return Number();
        }
    }
    bool Array(int depth) {
        if (depth > kDirectDepth) return false;
        ++m_p;
        Space();
        if (*m_p == ']') {
            ++m_p;
            return true;
        }
        const std::size_t elements = m_starts.size();
        for (;;) {
            if (m_names) m_starts.push_back(m_names->size());
            if (!Value(depth)) return false;
            Space();
            if (*m_p == ']') {
                ++m_p;
                break;
            }
            if (*m_p != ',') return false;
            ++m_p;
            Space();
        }
        if (m_names) ReverseElementNames(elements);
        return true;
    }
    // The names of the elements whose starts are on m_starts from `elements` on, element by
    // element from the last.
    void ReverseElementNames(std::size_t elements) {
        std::vector<std::string_view>& names = *m_names;
        const std::size_t first = m_starts[elements], count = m_starts.size() - elements;
        if (count > 1 && names.size() > first) {
            m_swap.clear();
            std::size_t end = names.size();
            for (std::size_t i = m_starts.size(); i-- > elements;) {
                m_swap.insert(m_swap.end(), names.begin() + static_cast<std::ptrdiff_t>(m_starts[i]),
                              names.begin() + static_cast<std::ptrdiff_t>(end));
                end = m_starts[i];
            }
            std::copy(m_swap.begin(), m_swap.end(), names.begin() + static_cast<std::ptrdiff_t>(first));
        }
        m_starts.resize(elements);
    }
    bool Object(int depth) {
        if (depth > kDirectDepth) return false;
        ++m_p;
        Space();
        const std::size_t first = m_keys.size();
        if (*m_p == '}') {
            ++m_p;
            return true;
        }
        for (;;) {
            if (*m_p != '"') return false;
            const char* key = m_p + 1;
            if (!String(true)) return false;
            m_keys.emplace_back(key, static_cast<std::size_t>(m_p - 1 - key));
            Space();
            if (*m_p != ':') return false;
            ++m_p;
            Space();
            if (!Value(depth)) return false;
            if (m_names) m_names->push_back(m_keys.back());
            Space();
            if (*m_p == '}') {
                ++m_p;
                break;
            }
            if (*m_p != ',') return false;
            ++m_p;
            Space();
        }
        // A key given twice keeps its first place with its last value in json-c: left to it.
        const auto begin = m_keys.begin() + static_cast<std::ptrdiff_t>(first);
        std::sort(begin, m_keys.end());
        const bool repeated = std::adjacent_find(begin, m_keys.end()) != m_keys.end();
        m_keys.erase(begin, m_keys.end());
        return !repeated;
    }

    // One list per thread, kept between texts.
    static std::vector<std::string_view>& Keys() {
        static thread_local std::vector<std::string_view> keys;
        return keys;
    }

    const char* m_p;
    std::vector<std::string_view>& m_keys; // the keys of the objects open
    bool m_wide;
    std::vector<std::string_view>* m_names;
    std::vector<std::size_t> m_starts; // where each element of the arrays open starts in m_names
    std::vector<std::string_view> m_swap;
};

// Builds what DirectCheck accepted, as ObjectToNewMap, ArrayToNewList and DsValue build it from
// json-c's tree.
class DirectBuild {
public:
    explicit DirectBuild(const char* text) : m_p(text), m_text(Text()) {}
    int Whole() {
        Space();
        return Map();
    }

private:
    void Space() {
        while (DirectSpace(*m_p)) ++m_p;
    }
    // The text of the string at m_p, unescaped, into m_text.
    void String() {
        m_text.clear();
        ++m_p;
        for (;;) {
            const char* run = m_p;
            while (*m_p != '"' && *m_p != '\\') ++m_p;
            m_text.append(run, static_cast<std::size_t>(m_p - run));
            if (*m_p == '"') {
                ++m_p;
                return;
            }
            m_text.push_back(ShortEscape(m_p[1]));
            m_p += 2;
        }
    }
    void Number(RValue& v) {
        const char* start = m_p;
        bool plain = true;
        std::int64_t n = 0;
        int digits = 0;
        const bool negative = *m_p == '-';
        if (negative) ++m_p;
        // The check lets through integers of at most 18 digits; a number with a fraction or an
        // exponent may have more before its point, and is read by strtod below.
        for (; Digit(*m_p); ++m_p)
            if (++digits <= 18) n = n * 10 + (*m_p - '0');
        if (*m_p == '.' || *m_p == 'e' || *m_p == 'E' || digits > 18) plain = false;
        if (plain) {
            IntegerValueOf(v, negative ? -n : n);
            return;
        }
        static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
        char* end = nullptr;
        v.InitNumber(strtod_l(start, &end, c));
        m_p = end;
    }
    void Value(RValue& v) {
        switch (*m_p) {
            case '{':
                v.InitNumber(Map());
                v.kind |= DS_MARK_MAP;
                return;
            case '[':
                v.InitNumber(List());
                v.kind |= DS_MARK_LIST;
                return;
            case '"':
                String();
                StringValueOf(v, m_text.c_str(), m_text.size(), true);
                return;
            case 't':
                v.InitNumber(1);
                m_p += 4;
                return;
            case 'f':
                v.InitNumber(0);
                m_p += 5;
                return;
            case 'n':
                m_p += 4;
                return;
            default:
                Number(v);
                return;
        }
    }
    // The value's copy in its container is the container's: the local one lets go of its mark first.
    static void Drop(RValue& v) {
        v.kind &= KIND_MASK;
        v.Release();
    }
    // Past the white space and the comma after a member or element.
    void Separator() {
        Space();
        if (*m_p == ',') ++m_p;
        Space();
    }
    int List() {
        DsMutex_Guard lock;
        auto* list = new CDS_List();
        ++m_p;
        Space();
        while (*m_p != ']') {
            RValue v;
            v.InitUndefined();
            Value(v);
            list->Add(v);
            Drop(v);
            Separator();
        }
        ++m_p;
        return DsList_Insert(list);
    }
    int Map() {
        DsMutex_Guard lock;
        auto* map = new CDS_Map();
        ++m_p;
        Space();
        while (*m_p != '}') {
            String();
            RValue k, v;
            k.InitUndefined();
            k.SetString(m_text.c_str());
            Space();
            ++m_p; // ':'
            Space();
            v.InitUndefined();
            Value(v);
            map->Add(k, v);
            k.Release();
            Drop(v);
            Separator();
        }
        ++m_p;
        return DsMap_Insert(map);
    }

    // One buffer per thread, kept between texts: a string's text is copied out of it before the
    // next string is read.
    static std::string& Text() {
        static thread_local std::string text;
        return text;
    }

    const char* m_p;
    std::string& m_text;
};

// ---- Built-ins

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.Release();
    result.InitUndefined();
    result.SetString("");
    if (argc < 1) return;
    const int id = Arg_GetInt32(args, 0);
    const bool pretty = argc > 1 && Arg_GetBool(args, 1);
    if (id < 0 || id >= g_DsMaps.count) return;
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(id);
    if (!map) return;
    json_object* o = EncodeMapObject(map);
    result.SetString(json_object_to_json_string_ext(o, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN));
    json_object_put(o);
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    int id = -1;
    if (argc > 0 && args[0].Kind() == VALUE_STRING) {
        // Every string, the empty one included, is parsed: text that is not JSON becomes
        // {"default": text} instead of an argument error inside a data-file loader.
        id = Json_DecodeText(args[0].GetStringOrEmpty());
    } else {
        id = DecodeDefault(json_object_new_double(argc > 0 ? Arg_GetReal(args, 0) : 0.0));
    }
    Ds_MakeRef(result, DS_REF_MAP, id);
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        Error_Report("json_stringify expects a parameter");
        return;
    }
    SavedJsonState saved;
    s_stringifyFilter.InitUndefined();
    if (argc > 2) Borrow(s_stringifyFilter, args[2]);
    const bool pretty = argc > 1 && Arg_GetBool(args, 1);
    // The text is written into a buffer kept from call to call (a filter's own json_stringify,
    // while this one writes, takes a buffer of its own), then copied once into the result.
    static TextBuffer s_text{nullptr, 0, 0};
    static bool s_textBusy = false;
    TextBuffer own{nullptr, 0, 0};
    const bool shared = !s_textBusy;
    TextBuffer& text = shared ? s_text : own;
    text.length = 0;
    struct Busy {
        TextBuffer& own;
        bool shared;
        ~Busy() {
            own.Free();
            if (!shared) return;
            s_textBusy = false;
            // A buffer grown far past a common text is let go rather than kept for the program's life.
            if (s_text.capacity > (std::size_t{64} << 20)) s_text.Free();
        }
    } busy{own, shared};
    if (shared) s_textBusy = true;
    Json_WriteText(text, args[0], pretty);
    // A text too long for a string record gives the empty string, as SetString does.
    StringPayload* record = StringPayload::CreateCopy(text.data ? text.data : "", text.length);
    if (!record) record = StringPayload::CreateCopy(nullptr, 0);
    result.SetStringRecordCopy(record);
    StringPayload::Release(record);
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() != VALUE_STRING) {
        Error_Report("json_parse : expects a string argument");
        return;
    }
    SavedJsonState saved;
    s_parseFilter.InitUndefined();
    if (argc > 1 && args[1].Kind() != VALUE_UNDEFINED) Borrow(s_parseFilter, args[1]);
    s_keepMarkers = argc > 2 && Arg_GetBool(args, 2);
    RValue out;
    out.InitUndefined();
    if (!Json_ParseText(out, args[0].GetStringOrEmpty())) {
        Error_Report("JSON parse error : %s", Json_LastError.c_str());
        return;
    }
    result.Release();
    Move(result, out);
}

} // namespace

// ---------------------------------------------------------------------------------------------

json_object* Json_EncodeValue(const RValue& value) {
    return Json_EncodeValue(nullptr, value);
}

json_object* Json_EncodeValue(const char* key, const RValue& value) {
    // The common case: no filter to call and no map or list mark to follow.
    if (!(value.kind & DS_MARK_BITS) && !HasFilter(s_stringifyFilter)) return EncodePlain(value);
    RValue filtered;
    filtered.InitUndefined();
    const HeldValue held{filtered};
    const RValue* v = &value;
    if (HasFilter(s_stringifyFilter)) {
        filtered.CopyInit(value);
        filtered.kind &= KIND_MASK;
        CallFilter(s_stringifyFilter, key, filtered);
        v = &filtered;
    }
    if (!(v->kind & DS_MARK_BITS)) return EncodePlain(*v);
    // Marked values reach into the map and list tables.
    DsMutex_Guard lock;
    RValue plain = *v;
    plain.kind &= KIND_MASK;
    return v->kind & DS_MARK_MAP ? EncodeMarkedMap(plain.ToInt32()) : EncodeList(plain.ToInt32());
}

void Json_WriteText(TextBuffer& out, const RValue& value, bool pretty) {
    JsonWriter(out, pretty).Value(nullptr, value);
}

json_object* Json_MapToObject(int mapId) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(mapId);
    return map ? EncodeMapObject(map) : nullptr;
}

void Json_MapToText(int mapId, std::string& text) {
    if (mapId < 0 || mapId >= g_DsMaps.count) return;
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(mapId);
    if (!map) return;
    json_object* o = EncodeMapObject(map);
    text = json_object_to_json_string_ext(o, JSON_C_TO_STRING_SPACED);
    json_object_put(o);
}

int Json_DecodeText(const char* text, bool direct) {
    if (direct && DirectCheck(text).Whole()) return DirectBuild(text).Whole();
    json_object* value = ParseWhole(text, nullptr, nullptr);
    if (value && json_object_get_type(value) == json_type_object) {
        const int id = ObjectToNewMap(value);
        json_object_put(value);
        return id;
    }
    return DecodeDefault(value ? value : json_object_new_string(text));
}

int Json_ObjectToNewMap(json_object* object) {
    return ObjectToNewMap(object);
}

void Json_ToDsValue(json_object* value, RValue& out) {
    out.Release();
    switch (json_object_get_type(value)) {
        case json_type_boolean:
            out.InitNumber(json_object_get_boolean(value) ? 1 : 0);
            return;
        case json_type_double:
            out.InitNumber(json_object_get_double(value));
            return;
        case json_type_int:
            IntegerValue(out, value);
            return;
        case json_type_string:
            StringValue(out, value, true);
            return;
        default:
            out.InitUndefined();
            return;
    }
}

namespace {

// Member names of one parse resolved to slots once each: a file's records repeat the same few
// names, and the name table's lookup costs several times this cache's. Names longer than an entry
// go to the table every time. Records also repeat their names in one order, so each entry notes
// the entry that followed it last time, and the next name is compared with that one first.
class NameSlots {
public:
    // `previous`: the entry of the member before this one in its object, or -1 for the first.
    std::int32_t Slot(ZDObjectBase* object, const char* name, int& previous) {
        if (previous >= 0) {
            const int guess = m_entries[previous].next;
            if (guess >= 0 && std::strcmp(m_entries[guess].name, name) == 0) {
                previous = guess;
                return m_entries[guess].slot;
            }
        }
        std::uint32_t hash = 2166136261u;
        std::size_t n = 0;
        for (; name[n] && n <= kLongest; ++n) hash = (hash ^ static_cast<unsigned char>(name[n])) * 16777619u;
        // Past the longest name an entry holds with its terminator (a name of exactly one more
        // character also ends the loop here, at its terminator).
        if (n > kLongest) {
            previous = -1;
            return Variable_FindOrAddSlot(object, name);
        }
        hash |= 1; // 0 marks an empty entry
        const int at = static_cast<int>((hash >> 8) % kEntries);
        Entry& e = m_entries[at];
        if (e.hash != hash || std::memcmp(e.name, name, n + 1) != 0) {
            // A new name takes the entry over; entries that led to it lead elsewhere now, which
            // the comparison above finds out.
            e.hash = hash;
            e.slot = Variable_FindOrAddSlot(object, name);
            e.next = -1;
            std::memcpy(e.name, name, n + 1);
        }
        if (previous >= 0) m_entries[previous].next = static_cast<std::int8_t>(at);
        previous = at;
        return e.slot;
    }

private:
    static constexpr std::size_t kLongest = 31;
    static constexpr std::size_t kEntries = 64;
    struct Entry {
        std::uint32_t hash;
        std::int32_t slot;
        std::int8_t next = -1;
        char name[kLongest + 1];
    };
    Entry m_entries[kEntries] = {};
};

// A JSON value other than an object or an array into `out`, which holds nothing yet; false,
// leaving `out` alone, for objects and arrays.
inline bool ScalarValue(RValue& out, json_object* value) {
    switch (json_object_get_type(value)) {
        case json_type_null:
            out.InitUndefined();
            return true;
        case json_type_boolean:
            out.InitBool(json_object_get_boolean(value));
            return true;
        case json_type_double:
            out.InitNumber(json_object_get_double(value));
            return true;
        case json_type_int:
            IntegerValue(out, value);
            return true;
        case json_type_string:
            StringValue(out, value, !s_keepMarkers);
            return true;
        default:
            return false;
    }
}

void ToValue(RValue& out, const char* key, json_object* value, NameSlots& names) {
    out.Release();
    // With a filter every value goes through it, so only then does a scalar need this call; the
    // loops below convert scalars in place.
    const bool filtered = HasFilter(s_parseFilter);
    if (!ScalarValue(out, value)) {
        out.InitUndefined();
        if (json_object_get_type(value) == json_type_object) {
            RValue_InitNewStruct(&out);
            Struct_InitPlain(&out, nullptr, nullptr, 0);
            ZDObjectBase* object = out.pObject;
            object->m_pClassName = "___struct___";
            // The struct is new and json-c's keys are distinct, so every member is new: it is made
            // in a map sized for all of them and takes the converted value over.
            object->ReserveMembers(static_cast<std::uint32_t>(json_object_object_length(value)));
            GC_PushLocalRoot(object);
            int previous = -1;
            json_object_object_foreach(value, memberKey, member) {
                RValue m;
                if (filtered || !ScalarValue(m, member)) {
                    m.InitUndefined();
                    ToValue(m, memberKey, member, names);
                }
                object->AdoptNewMember(names.Slot(object, memberKey, previous), m, 0);
            }
            GC_PopLocalRoots(1);
        } else {
            // Made at its final length and filled from the last element to the first, the order
            // in which the filter sees the elements.
            const int n = static_cast<int>(json_object_array_length(value));
            out.kind = VALUE_ARRAY;
            out.pArray = Array_CreateWithLength(n, Array_GetCurrentOwner());
            GC_PushLocalRoot(out.pArray->HolderObject());
            char index[16] = "";
            // Storage that was refused (reported) leaves the array empty, and its elements unread.
            for (int i = out.pArray->length == n ? n - 1 : -1; i >= 0; --i) {
                json_object* element = json_object_array_get_idx(value, static_cast<std::size_t>(i));
                RValue e;
                if (filtered || !ScalarValue(e, element)) {
                    e.InitUndefined();
                    if (filtered) std::snprintf(index, sizeof index, "%d", i);
                    ToValue(e, index, element, names);
                }
                Array_AdoptElement(out, i, e);
            }
            GC_PopLocalRoots(1);
        }
    }
    if (filtered) CallFilter(s_parseFilter, key, out);
}

// ---- Direct parsing
// json_parse's text read straight into structs, arrays and scalars, in the narrow form of the
// direct map reader above with these differences: strings may hold the bytes from 128 up and
// "\u" escapes of characters outside the surrogates (not in member names), and the value may be
// of any kind. DirectCheck takes the whole text first; anything outside the form (a name twice in
// one object included) goes to the tokener, so both roads accept and refuse the same texts and
// give the same values. The reader still gives up (dropping what it built) where the text is
// outside the form, should the check ever let such a text through. A call with a filter always
// takes the tokener.
//
// A struct is made when its object opens, as the tree walk makes it, and takes its members when
// the object closes (its member map sized for all of them, as there); an array is made at its
// close, at its final length. Until then members and elements wait on a list of their own, and
// every struct and array made and not yet held by another is on the collector's local roots.
class DirectParse {
public:
    DirectParse(const char* text, NameSlots& names)
        : m_p(text), m_end(text + std::strlen(text)), m_names(names), m_text(Text()), m_items(Items()),
          m_markers(!s_keepMarkers) {}

    // True with the value in `out`, which holds nothing yet; false (`out` undefined) when the
    // text is outside the form.
    bool Whole(RValue& out) {
        const int roots = GC_LocalRootDepth();
        const std::size_t items = m_items.size();
        out.InitUndefined();
        Space();
        bool done = Value(out, 0);
        if (done) {
            Space();
            done = m_p == m_end;
        }
        if (!done) {
            for (std::size_t i = items; i < m_items.size(); ++i) m_items[i].value.Release();
            m_items.resize(items);
            out.Release();
            out.InitUndefined();
        }
        GC_RestoreLocalRootDepth(roots);
        return done;
    }

private:
    struct Item {
        RValue value; // owned: a bit copy that moved in
        std::int32_t slot;
    };

    void Space() {
        while (DirectSpace(*m_p)) ++m_p;
    }
    bool Word(const char* word, std::size_t n) {
        if (std::strncmp(m_p, word, n) != 0) return false;
        m_p += n;
        return true;
    }

    bool Value(RValue& v, int depth) {
        switch (*m_p) {
            case '{':
                return Object(v, depth + 1);
            case '[':
                return Array(v, depth + 1);
            case '"':
                return String(v);
            case 't':
                if (!Word("true", 4)) return false;
                v.InitBool(true);
                return true;
            case 'f':
                if (!Word("false", 5)) return false;
                v.InitBool(false);
                return true;
            case 'n':
                return Word("null", 4);
            default:
                return Number(v);
        }
    }

    bool Number(RValue& v) {
        bool integer;
        const char* end = NarrowNumberEnd(m_p, integer);
        if (!end) return false;
        if (integer) {
            const bool negative = *m_p == '-';
            std::int64_t n = 0;
            for (const char* p = m_p + negative; p < end; ++p) n = n * 10 + (*p - '0');
            IntegerValueOf(v, negative ? -n : n);
        } else {
            // Correctly rounded, as the tokener's strtod.
            double d = 0;
            std::from_chars(m_p, end, d);
            v.InitNumber(d);
        }
        m_p = end;
        return true;
    }

    // Past the bytes that stand for themselves in a string.
    void Run() {
        while (m_end - m_p >= 8 && !WordHasByteBelow32Or(m_p, '"', '\\', '\\')) m_p += 8;
        while (static_cast<unsigned char>(*m_p) >= 0x20 && *m_p != '"' && *m_p != '\\') ++m_p;
    }
    // The rest of a string from its first escape (m_p at the backslash) into m_text, which holds
    // the bytes before it; false outside the form.
    bool Unescape(bool key) {
        for (;;) {
            const char* run = m_p;
            Run();
            m_text.append(run, static_cast<std::size_t>(m_p - run));
            const char c = *m_p;
            if (c == '"') {
                ++m_p;
                return true;
            }
            if (c != '\\') return false; // a control byte or the end of the text
            const char e = m_p[1];
            if (e == 'u') {
                if (!Utf8Escape(key)) return false;
                continue;
            }
            const char one = ShortEscape(e);
            if (!one) return false;
            m_text.push_back(one);
            m_p += 2;
        }
    }
    // "\uXXXX" at m_p as UTF-8 into m_text.
    bool Utf8Escape(bool key) {
        std::uint32_t code = 0;
        for (int i = 2; i < 6; ++i) {
            const int h = HexDigit(m_p[i]);
            if (h < 0) return false;
            code = code << 4 | static_cast<std::uint32_t>(h);
        }
        if ((code >= 0xD800 && code <= 0xDFFF) || (key && code == 0)) return false;
        if (code < 0x80) {
            m_text.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            m_text.push_back(static_cast<char>(0xC0 | code >> 6));
            m_text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            m_text.push_back(static_cast<char>(0xE0 | code >> 12));
            m_text.push_back(static_cast<char>(0x80 | (code >> 6 & 0x3F)));
            m_text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
        m_p += 6;
        return true;
    }
    bool String(RValue& v) {
        const char* start = ++m_p;
        Run();
        if (*m_p == '"') {
            const std::size_t n = static_cast<std::size_t>(m_p - start);
            ++m_p;
            if (!m_markers || n == 0 || *start != '@') {
                PlainStringValue(v, start, n);
                return true;
            }
            // A marker is compared as a whole text: the bytes with their terminator.
            m_text.assign(start, n);
        } else {
            m_text.assign(start, static_cast<std::size_t>(m_p - start));
            if (!Unescape(false)) return false;
        }
        StringValueOf(v, m_text.c_str(), m_text.size(), m_markers);
        return true;
    }
    // A member's name into m_text.
    bool Key() {
        const char* start = ++m_p;
        Run();
        m_text.assign(start, static_cast<std::size_t>(m_p - start));
        if (*m_p == '"') {
            ++m_p;
            return true;
        }
        return Unescape(true);
    }

    bool Object(RValue& v, int depth) {
        if (depth > kDirectDepth) return false;
        RValue_InitNewStruct(&v);
        Struct_InitPlain(&v, nullptr, nullptr, 0);
        ZDObjectBase* object = v.pObject;
        object->m_pClassName = "___struct___";
        GC_PushLocalRoot(object);
        const int roots = GC_LocalRootDepth();
        const std::size_t first = m_items.size();
        ++m_p;
        Space();
        if (*m_p == '}') {
            ++m_p;
            return true;
        }
        int previous = -1;
        for (;;) {
            if (*m_p != '"' || !Key()) return false;
            const std::int32_t slot = m_names.Slot(object, m_text.c_str(), previous);
            Space();
            if (*m_p != ':') return false;
            ++m_p;
            Space();
            RValue member;
            member.InitUndefined();
            const bool read = Value(member, depth);
            m_items.push_back({member, slot});
            if (!read) return false;
            Space();
            if (*m_p == '}') break;
            if (*m_p != ',') return false;
            ++m_p;
            Space();
        }
        ++m_p;
        object->ReserveMembers(static_cast<std::uint32_t>(m_items.size() - first));
        for (std::size_t i = first; i < m_items.size(); ++i) {
            if (object->FindSlot(m_items[i].slot)) return false; // a name given twice
            object->AdoptNewMember(m_items[i].slot, m_items[i].value, 0);
        }
        m_items.resize(first);
        GC_RestoreLocalRootDepth(roots);
        return true;
    }

    bool Array(RValue& v, int depth) {
        if (depth > kDirectDepth) return false;
        const int roots = GC_LocalRootDepth();
        const std::size_t first = m_items.size();
        ++m_p;
        Space();
        if (*m_p != ']') {
            for (;;) {
                RValue element;
                element.InitUndefined();
                const bool read = Value(element, depth);
                m_items.push_back({element, -1});
                if (!read) return false;
                Space();
                if (*m_p == ']') break;
                if (*m_p != ',') return false;
                ++m_p;
                Space();
            }
        }
        ++m_p;
        const int n = static_cast<int>(m_items.size() - first);
        v.kind = VALUE_ARRAY;
        v.pArray = Array_CreateWithLength(n, Array_GetCurrentOwner());
        ZDObjectBase* holder = v.pArray->HolderObject();
        GC_PushLocalRoot(holder);
        // From the last element to the first, as the tree walk fills it. Storage that was refused
        // (reported) leaves the array empty: its elements are let go.
        const bool made = v.pArray->length == n;
        for (int i = n - 1; i >= 0; --i) {
            RValue& element = m_items[first + static_cast<std::size_t>(i)].value;
            if (made)
                Array_AdoptElement(v, i, element);
            else
                element.Release();
        }
        m_items.resize(first);
        GC_RestoreLocalRootDepth(roots);
        GC_PushLocalRoot(holder);
        return true;
    }

    // One buffer and one list per thread, kept between texts (no script runs while a text is
    // read, so one read never meets another on its thread).
    static std::string& Text() {
        static thread_local std::string text;
        return text;
    }
    static std::vector<Item>& Items() {
        static thread_local std::vector<Item> items;
        return items;
    }

    const char* m_p;
    const char* m_end;
    NameSlots& m_names;
    std::string& m_text;
    std::vector<Item>& m_items;
    bool m_markers;
};

} // namespace

void Json_ToValue(RValue& out, const char* key, json_object* value) {
    NameSlots names;
    ToValue(out, key, value, names);
}

void Json_DecodeRef(RValue& out, const char* text) {
    out.Release();
    out.InitUndefined();
    const char* name = text + 5;
    const char* open = std::strchr(name, '(');
    if (!open) return;
    const std::string typeName(name, static_cast<std::size_t>(open - name));
    const char* close = std::strchr(open + 1, ')');
    const std::string argument(open + 1, close ? static_cast<std::size_t>(close - open - 1) : std::strlen(open + 1));
    const std::int64_t found = RefType_FromName(typeName.c_str());
    if (found < 0) return;
    const auto code = static_cast<std::uint32_t>(found);
    if ((code >> 24) == 0x01) {
        // An asset is found by its name over every kind; it must be of the reference's kind.
        int kind = -1;
        const int index = Asset_Find(argument.c_str(), &kind);
        const bool exists = index >= 0 && static_cast<std::uint32_t>(kind) == (code & 0xFFFFFF) &&
                            Handle_Exists(static_cast<std::int32_t>(code), index);
        out.InitRef(code, exists ? index : -1);
        return;
    }
    if (!RefTypeHasIndex(code)) return;
    const auto index = static_cast<std::int32_t>(std::strtol(argument.c_str(), nullptr, 10));
    const bool exists = Handle_Exists(static_cast<std::int32_t>(code), index);
    out.InitRef(code, exists ? index : (code == REFTYPE_INSTANCE ? -4 : -1));
}

bool Json_ParseDirect(RValue& out, const char* text) {
    out.Release();
    out.InitUndefined();
    // The whole text is checked first: a text outside the form leaves no trace (no member name
    // added to the variable table, no struct made). New member names then get their slots in the
    // tree walk's order (what a struct's members iterate in follows from them).
    static thread_local std::vector<std::string_view> order;
    if (!text || HasFilter(s_parseFilter) || !DirectCheck(text, true, &order).Whole()) return false;
    NameSlots names;
    static thread_local std::string name;
    for (const std::string_view n : order) {
        name.assign(n);
        int previous = -1;
        names.Slot(nullptr, name.c_str(), previous);
    }
    return DirectParse(text, names).Whole(out);
}

bool Json_ParseText(RValue& out, const char* text, bool direct) {
    out.Release();
    out.InitUndefined();
    if (!text || !*text) return true;
    if (direct && Json_ParseDirect(out, text)) return true;
    std::size_t end = 0;
    std::string error;
    json_object* value = ParseWhole(text, &end, &error);
    if (!value) {
        if (error.empty()) return true; // the text "null"
        Json_LastError = error;
        return false;
    }
    if (g_Options.jsonSetting) {
        const char* rest = text + end;
        while (*rest == ' ' || *rest == '\t' || *rest == '\n' || *rest == '\r') ++rest;
        if (*rest) {
            json_object_put(value);
            Json_LastError = "extra characters at the end of JSON";
            return false;
        }
    }
    NameSlots names;
    ToValue(out, "", value, names);
    json_object_put(value);
    return true;
}

RValue Json_ParseText(const char* text) {
    RValue out;
    out.InitUndefined();
    Json_ParseText(out, text);
    return out;
}

int Json_ParseToMap(const char* text, int mapId) {
    json_object* value = ParseWhole(text ? text : "", nullptr, nullptr);
    if (!value) return -1;
    int result = -1;
    {
        DsMutex_Guard lock;
        // Text that is not an object has no members to give: no map is made or changed.
        if (json_object_get_type(value) == json_type_object) {
            if (mapId < 0)
                result = ObjectToNewMap(value);
            else if (CDS_Map* map = g_DsMaps.Get(mapId))
                FillMap(value, map);
        }
    }
    json_object_put(value);
    return result;
}

void Json_RegisterFunctions() {
    Function_Add("json_encode", &F_JsonEncode, -1, false);
    Function_Add("json_decode", &F_JsonDecode, 1, false);
    Function_Add("json_stringify", &F_JsonStringify, -1, false);
    Function_Add("json_parse", &F_JsonParse, -1, false);
}

// Conversions of values to machine values, value hashes, argument getters and reference types.
//
// Sections:
//   (top)                          the reference-type table and its lookups
//   Conversions                    values to booleans, integers, reals, texts, pointers and hashes
//   The running built-in           the name used in argument errors
//   Script number conversion ...   the number rules of a text (real, hex, binary, exponents)
//   Argument getters               Arg_Get* with their error reports
#include "Files/Code/Convert.h"

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/NumberParse.h"
#include "Files/Code/NumberSpaceTable.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ValueText.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

// Both lookups walk all 32 entries and stop at the first match, so names and codes must be unique.
// The size is fixed: with fewer rows than 32, the remaining entries would have null names, which
// strcmp cannot take.
const RefTypeRow RefTypeTable[32] = {
    {"instance", REFTYPE_INSTANCE},
    {"ds_list", REFTYPE_DS_LIST},
    {"ds_map", REFTYPE_DS_MAP},
    {"ds_grid", REFTYPE_DS_GRID},
    {"ds_queue", REFTYPE_DS_QUEUE},
    {"ds_stack", REFTYPE_DS_STACK},
    {"ds_priority", REFTYPE_DS_PRIORITY},
    {"object", REFTYPE_OBJECT},
    {"sprite", REFTYPE_SPRITE},
    {"sound", REFTYPE_SOUND},
    {"room", REFTYPE_ROOM},
    {"path", REFTYPE_PATH},
    {"script", REFTYPE_SCRIPT},
    {"font", REFTYPE_FONT},
    {"timeline", REFTYPE_TIMELINE},
    {"shader", REFTYPE_SHADER},
    {"sequence", REFTYPE_SEQUENCE},
    {"animcurve", REFTYPE_ANIMCURVE},
    {"particle_system_resource", REFTYPE_PARTICLE_SYSTEM_RESOURCE},
    {"dbgref", REFTYPE_DBGREF},
    {"particle_system_instance", REFTYPE_PARTICLE_SYSTEM_INSTANCE},
    {"particle_emitter", REFTYPE_PARTICLE_EMITTER},
    {"particle_type", REFTYPE_PARTICLE_TYPE},
    {"buffer", REFTYPE_BUFFER},
    {"vertex_buffer", REFTYPE_VERTEX_BUFFER},
    {"vertex_format", REFTYPE_VERTEX_FORMAT},
    {"surface", REFTYPE_SURFACE},
    {"time_source", REFTYPE_TIME_SOURCE},
    {"layer", REFTYPE_LAYER},
    {"flexpanel", REFTYPE_FLEXPANEL},
    {"tilemap", REFTYPE_TILEMAP},
    {"tileset", REFTYPE_TILESET},
};

// Exact, case-sensitive match. The 64-bit return type keeps -1 apart from every 32-bit code.
std::int64_t RefType_FromName(const char* name) {
    if (!name) return -1;
    for (const RefTypeRow& row : RefTypeTable)
        if (std::strcmp(row.name, name) == 0) return row.code;
    return -1;
}

// The answer is never null, so error messages can print it with %s directly.
const char* RefType_Name(std::uint32_t code) {
    for (const RefTypeRow& row : RefTypeTable)
        if (row.code == code) return row.name;
    return "unknown";
}

namespace {
// True only for a non-null object of the instance kind; structs and methods fail. The conversions
// use it to decide whether an object may stand for its instance id.
bool Convert_IsInstance(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && ValueHook_ObjectKind(v.pObject) == OBJECT_KIND_INSTANCE;
}
// Null when the value has no string block or the block has no text, so callers need a single test.
const char* Convert_Text(const RValue& v) {
    return v.pString ? v.pString->text : nullptr;
}
// Reads only the lower half of the payload. For a ref this drops the type code in the upper half
// and leaves the index.
std::int64_t Convert_Low32(const RValue& v) {
    return static_cast<std::int64_t>(v.v32);
}

// A NaN as fixed bits: all exponent and fraction bits set, sign clear. Writing the bits gives the
// same pattern every time.
constexpr std::uint64_t kConvertNaNBits = 0x7FFFFFFFFFFFFFFFull;
} // namespace

// ---- Conversions

bool RValue::ToBool() const {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // Strictly above one half: 0.5 is false, 0.6 is true, and negative numbers and NaN are
            // false.
            return val > 0.5;
        case VALUE_STRING: {
            const char* text = Convert_Text(*this);
            if (!text) return false;
            bool out = false;
            if (!String_ParseBool(text, out)) {
                Error_Report("unable to convert string \"%s\" to bool", text);
                return false;
            }
            return out;
        }
        // Undefined is quietly false here, while the number conversions below report it.
        case VALUE_UNDEFINED:
            return false;
        case VALUE_ARRAY:
            Error_Report("bool argument is array");
            return false;
        case VALUE_PTR:
        case VALUE_OBJECT:
            return ptr != nullptr;
        case VALUE_INT32:
        case VALUE_REF:
            // Positive, not merely non-zero: -1 is false, and so is a ref with index 0, whatever
            // its type.
            return v32 > 0;
        case VALUE_INT64:
            return v64 > 0;
        case VALUE_UNSET:
            Error_Report("bool argument is unset");
            return false;
        default:
            Error_Report("bool argument incorrect type %d", static_cast<int>(Kind()));
            return false;
    }
}

// Never fails outright: a kind that cannot be converted is reported and gives 0. An instance gives
// its id, while any other object is reported.
std::int32_t RValue::ToInt32() const {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return Double_TruncToInt32(val);
        case VALUE_STRING: {
            const char* text = Convert_Text(*this);
            if (!text) return 0;
            std::int32_t out = 0;
            if (!String_ParseInt32(text, out)) Error_Report("unable to convert string \"%s\" to integer", text);
            return out;
        }
        case VALUE_ARRAY:
            Error_Report("I32 argument is array");
            return 0;
        case VALUE_PTR:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            // Wider payloads are cut to their low 32 bits without a report: the int64 0x100000005
            // gives 5.
            return v32;
        case VALUE_UNDEFINED:
            Error_Report("I32 argument is undefined");
            return 0;
        case VALUE_OBJECT:
            if (Convert_IsInstance(*this)) return ValueHook_InstanceId(pObject);
            Error_Report("I32 argument incorrect type %d", static_cast<int>(Kind()));
            return 0;
        case VALUE_UNSET:
            Error_Report("I32 argument is unset");
            return 0;
        default:
            Error_Report("I32 argument incorrect type %d", static_cast<int>(Kind()));
            return 0;
    }
}

std::int64_t RValue::ToInt64() const {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // NaN and the infinities have no truncated value, so they are settled before the
            // conversion: NaN becomes 0 and an infinity becomes the nearest end of the int64
            // range.
            if (std::isnan(val)) return 0;
            if (std::isinf(val)) return val > 0 ? INT64_MAX : INT64_MIN;
            return Double_TruncToInt64(val);
        case VALUE_STRING: {
            const char* text = Convert_Text(*this);
            if (!text) return 0;
            std::int64_t out = 0;
            if (!String_ParseInt64(text, out)) Error_Report("unable to convert string \"%s\" to int64", text);
            return out;
        }
        case VALUE_ARRAY:
            Error_Report("INT64 argument is array");
            return 0;
        case VALUE_PTR:
        case VALUE_INT64:
            return v64;
        case VALUE_INT32:
        case VALUE_REF:
            return Convert_Low32(*this);
        case VALUE_UNDEFINED:
            Error_Report("I64 argument is undefined");
            return 0;
        case VALUE_OBJECT:
            if (Convert_IsInstance(*this)) return ValueHook_InstanceId(pObject);
            Error_Report("I64 argument incorrect type %d", static_cast<int>(Kind()));
            return 0;
        case VALUE_UNSET:
            Error_Report("I64 argument is unset");
            return 0;
        default:
            Error_Report("I64 argument incorrect type %d", static_cast<int>(Kind()));
            return 0;
    }
}

// Kinds without a case, undefined, arrays and pointers among them, are reported by name and give
// 0.
double RValue::ToReal() const {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return val;
        case VALUE_STRING: {
            const char* text = Convert_Text(*this);
            if (!text) return 0;
            double out = 0;
            if (!String_ParseReal(text, out)) Error_Report("unable to convert string \"%s\" to number", text);
            return out;
        }
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<double>(v32);
        case VALUE_INT64:
            // A double holds integers exactly up to 2^53; larger int64 values are rounded.
            return static_cast<double>(v64);
        case VALUE_OBJECT:
            if (Convert_IsInstance(*this)) return ValueHook_InstanceId(pObject);
            Error_Report("REAL argument incorrect type %s", KindName());
            return 0;
        case VALUE_UNSET:
            Error_Report("REAL argument is unset");
            return 0;
        default:
            Error_Report("REAL argument incorrect type %s", KindName());
            return 0;
    }
}

// Arrays and objects give their address here. An instance is not turned into its id, unlike in
// ToInt64.
std::intptr_t RValue::ToPointer() const {
    switch (Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return static_cast<std::intptr_t>(Double_TruncToInt64(val));
        case VALUE_STRING: {
            const char* text = Convert_Text(*this);
            if (!text) return 0;
            // Text is read as hexadecimal with or without a 0x prefix: "10" gives 16 and "0x1F"
            // gives 31. Text without hex digits gives 0 and no report.
            return static_cast<std::intptr_t>(std::strtoull(text, nullptr, 16));
        }
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            return static_cast<std::intptr_t>(v64);
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<std::intptr_t>(Convert_Low32(*this));
        case VALUE_UNDEFINED:
            Error_Report("PTR argument is undefined");
            return 0;
        case VALUE_UNSET:
            Error_Report("PTR argument is unset");
            return 0;
        default:
            Error_Report("PTR argument incorrect type %d", static_cast<int>(Kind()));
            return 0;
    }
}

// Different values can share a hash, for example undefined and the int32 1, so a match still needs
// a comparison of the values.
std::uint64_t RValue::Hash() const {
    switch (Kind()) {
        case VALUE_STRING:
            return pString ? Text_Crc32(pString->text) : 0;
        case VALUE_UNDEFINED:
            return 1;
        case VALUE_INT32:
            // Only the low half counts for an int32, so leftover bits in the upper half cannot
            // change its hash.
            return static_cast<std::uint64_t>(Convert_Low32(*this));
        case VALUE_UNSET:
            Error_Report("HASH argument is unset");
            return static_cast<std::uint64_t>(v64);
        default:
            // The raw payload bits are the hash. The real 1.0 therefore hashes to
            // 0x3FF0000000000000, not to the 1 that an int32 1 gives.
            return static_cast<std::uint64_t>(v64);
    }
}

// Not the low half of Hash for every kind: reals are truncated first, so 1.0, 1.9 and the int32 1
// all give 1. Strings give the same CRC in both.
std::uint32_t RValue::Hash32() const {
    switch (Kind()) {
        case VALUE_REAL:
            return static_cast<std::uint32_t>(Double_TruncToInt32(val));
        case VALUE_STRING:
            return pString ? Text_Crc32(pString->text) : 0;
        case VALUE_ARRAY:
            // Identity, not content: the hash follows the address of the element block. Two equal
            // arrays differ, and an array whose block moves gets another hash.
            return pArray ? static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pArray->items)) : 0;
        case VALUE_UNDEFINED:
            return 1;
        case VALUE_UNSET:
            Error_Report("HASH argument is unset");
            return static_cast<std::uint32_t>(v64);
        default:
            // Only the low 32 bits remain, so refs of different types with the same index share a
            // hash.
            return static_cast<std::uint32_t>(v64);
    }
}

// ---- The running built-in

const char* Builtin_CurrentName() {
    const char* name = ValueHook_CurrentBuiltinName();
    return name ? name : "Unknown Function";
}

// Null and objects that are not instances, such as structs, are reported alike. Nothing is
// returned, so the caller learns of a refusal only through the report.
void Builtin_RequireInstance(ZDObjectBase* self) {
    if (!self || ValueHook_ObjectKind(self) != OBJECT_KIND_INSTANCE)
        Error_Report("%s() must be called in an instance context", Builtin_CurrentName());
}

// ---- Script number conversion of a text

namespace {
// Reads one character and moves s past it. The caller must stop at the terminating zero itself,
// since a zero byte is stepped over like any other.
std::uint32_t Convert_DecodeUtf8(const unsigned char*& s) {
    std::uint32_t c = *s;
    // The lead byte gives the number of continuation bytes. Bytes 0x80 to 0xBF get 0 and are
    // returned as they are, one at a time.
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c < 0x80 || extra == 0) {
        ++s;
        return c;
    }
    // The mask removes the length bits: 0x1F, 0x0F or 0x07 for 1, 2 or 3 further bytes. E2 80 A8
    // starts as 2, becomes 0x80 and then 0x2028.
    std::uint32_t cp = c & (0x3F >> extra);
    const unsigned char* t = s + 1;
    for (int i = 0; i < extra; ++i, ++t) {
        // A broken sequence uses up just its lead byte and returns it as the character. The
        // terminating zero is no continuation byte either, so a cut-off sequence never reads past
        // the end of the text.
        if ((*t & 0xC0) != 0x80) {
            ++s;
            return c;
        }
        cp = (cp << 6) | (*t & 0x3F);
    }
    s = t;
    return cp;
}

const char* Convert_SkipNumberSpace(const char* text) {
    auto s = reinterpret_cast<const unsigned char*>(text);
    while (*s) {
        // Decodes on a copy of the position, so the first character that is not a space is left
        // for the caller.
        const unsigned char* next = s;
        if (!Char_IsNumberSpace(Convert_DecodeUtf8(next))) break;
        s = next;
    }
    return reinterpret_cast<const char*>(s);
}

bool Convert_StartsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
} // namespace

// Reads the whole text as one number, with spaces allowed on both sides. Null or empty text gives
// 0; text that is not entirely a number gives NaN: "12 " is 12 and "12px" is NaN. The text must
// not belong to out, which is released before the text is read.
void String_ScriptToNumber(RValue& out, const char* text, bool integerFlag) {
    out.Release();
    out.InitNumber(0);
    if (!text || !*text) return;
    const char* p = Convert_SkipNumberSpace(text);
    // Stays null until a number has been recognised, then marks the first character after it. The
    // check at the end relies on this to tell the two apart.
    const char* rest = nullptr;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        const char* q = p + 2;
        std::uint64_t v = 0;
        while (Char_IsHexDigit(*q, 16)) {
            // Setting bit 0x20 turns an upper-case letter into lower case: 'F' becomes 'f', which
            // gives 15. "0x1F" is built as 1 * 16 + 15 = 31. Digits beyond 16 push the highest
            // ones out.
            int d = *q <= '9' ? *q - '0' : (*q | 0x20) - 'a' + 10;
            v = v * 16 + static_cast<std::uint64_t>(d);
            ++q;
        }
        // "0x" without a digit leaves rest null and so ends as NaN.
        if (q != p + 2) {
            // Hex is the one form that can give an int64: on request, or when the value passes
            // INT32_MAX. 0x7FFFFFFF is still a real, 0x80000000 is an int64. Callers must look at
            // the kind before they read the payload.
            if (integerFlag || v > static_cast<std::uint64_t>(INT32_MAX))
                out.InitInt64(static_cast<std::int64_t>(v));
            else
                out.InitNumber(static_cast<double>(v));
            rest = q;
        }
    } else if (Convert_StartsWith(p, "+Infinity") || Convert_StartsWith(p, "Infinity")) {
        out.InitNumber(INFINITY);
        rest = p + (*p == '+' ? 9 : 8);
    } else if (Convert_StartsWith(p, "-Infinity")) {
        out.InitNumber(-INFINITY);
        rest = p + 9;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        // The test of the first character keeps bare words such as "nan" and "inf" away from
        // strtod, which would accept them. Exponents are read here too: "1e3" is 1000. A lone "."
        // moves end nowhere and becomes NaN.
        char* end = nullptr;
        double d = std::strtod(p, &end);
        if (end != p) {
            out.InitNumber(d);
            rest = end;
        }
    }
    if (rest) rest = Convert_SkipNumberSpace(rest);
    if (!rest || *rest) {
        // Makes out a real again first, since a hex number followed by other text may have left an
        // int64 there; then the payload is overwritten with the NaN bits.
        out.InitNumber(0);
        out.v64 = static_cast<std::int64_t>(kConvertNaNBits);
    }
}

// Tests for a digit below n: with 10 only 0 to 9 pass, with 16 the letters too. n is cut to 16,
// the length of both tables, so the terminating zero of a text never matches and digit loops stop
// there.
bool Char_IsHexDigit(int c, int n) {
    static const char lower[] = "0123456789abcdef";
    static const char upper[] = "0123456789ABCDEF";
    if (n > 16) n = 16;
    for (int i = 0; i < n; ++i)
        if (c == lower[i] || c == upper[i]) return true;
    return false;
}

bool Char_IsNumberSpace(std::uint32_t cp) {
    // The common spaces are answered without the table. All other values up to 160 are settled as
    // no space by the next line.
    if ((cp >= 9 && cp <= 13) || cp == 32 || cp == 160 || cp == 8232) return true;
    if (cp <= 160 || cp > 0x10FFFF) return false;
    // Binary search over ranges that include both ends. It works only while the table is sorted by
    // code point and its ranges do not overlap.
    int lo = 0, hi = static_cast<int>(sizeof kNumberSpaceRanges / sizeof kNumberSpaceRanges[0]) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (cp < kNumberSpaceRanges[mid].first)
            hi = mid - 1;
        else if (cp > kNumberSpaceRanges[mid].last)
            lo = mid + 1;
        else
            return true;
    }
    return false;
}

namespace {
struct ConvertCrcTable {
    std::uint32_t t[256];
    // Fills the table for the reflected CRC-32 at compile time, one entry for each byte value.
    // Entry 0 is 0 and entry 1 is 0x77073096.
    constexpr ConvertCrcTable() : t() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};
constexpr ConvertCrcTable kConvertCrc;
} // namespace

// The common CRC-32, starting from all ones and inverted at the end: "123456789" gives 0xCBF43926.
// Null gives all ones.
std::uint32_t Text_Crc32(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    std::uint32_t c = 0xFFFFFFFFu;
    // The bytes must be read as unsigned, or those from 0x80 up would be widened as negative
    // numbers before the exclusive or.
    for (auto s = reinterpret_cast<const unsigned char*>(text); *s; ++s) c = kConvertCrc.t[(c ^ *s) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// ---- Argument getters

namespace {
// A string argument that starts with a digit (or, when allowed, "-" and a digit) read as a script
// number; false for any other text.
bool Arg_DigitString(const RValue& v, bool allowMinus, bool integerFlag, RValue& number) {
    // Only the start is checked, so a leading space, '+' or '.' is refused, but "12px" is accepted
    // and arrives as NaN.
    const char* text = Convert_Text(v);
    if (!text) return false;
    const bool digit = text[0] >= '0' && text[0] <= '9';
    const bool minusDigit = allowMinus && text[0] == '-' && text[1] >= '0' && text[1] <= '9';
    if (!digit && !minusDigit) return false;
    // The number must hold a valid kind first, because String_ScriptToNumber releases its target
    // before writing to it.
    number.InitUndefined();
    String_ScriptToNumber(number, text, integerFlag);
    return true;
}

std::int32_t Arg_Int32FromDouble(double x) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(Double_TruncToInt64(x))));
}
} // namespace

// Like the getters below, it is not told how many arguments there are, so the caller must make
// sure the index exists. Strings are reported here and not parsed, unlike in ToBool.
bool Arg_GetBool(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
            return v.val > 0.5;
        case VALUE_BOOL:
            // A bool is true for any non-zero payload, while a real must exceed 0.5.
            return v.val != 0.0;
        case VALUE_PTR:
        case VALUE_OBJECT:
            return v.ptr != nullptr;
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32 > 0;
        case VALUE_INT64:
            return v.v64 > 0;
        case VALUE_UNDEFINED:
            return false;
        default:
            Error_Report("%s argument %d incorrect type (%s) expecting a Boolean (ZDGB)", Builtin_CurrentName(),
                         index + 1, v.KindName());
            return false;
    }
}

float Arg_GetFloat(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return static_cast<float>(v.val);
        case VALUE_INT32:
        case VALUE_REF:
            return static_cast<float>(v.v32);
        case VALUE_INT64:
            return static_cast<float>(v.v64);
        case VALUE_STRING: {
            RValue number;
            // Allows a minus sign, so the text "-5" gives -5 here. The integer and real getters
            // refuse it.
            if (Arg_DigitString(v, true, false, number))
                return number.Kind() == VALUE_INT64 ? static_cast<float>(number.v64) : static_cast<float>(number.val);
            break;
        }
        case VALUE_OBJECT:
            if (Convert_IsInstance(v)) return static_cast<float>(ValueHook_InstanceId(v.pObject));
            break;
        default:
            break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZDGF)", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return 0;
}

// Numbers wrap to 32 bits instead of being refused. The text "0xFFFFFFFF" is parsed as the int64
// 4294967295, whose low half is -1.
std::int32_t Arg_GetInt32(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return Arg_Int32FromDouble(v.val);
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return v.v32;
        case VALUE_STRING: {
            RValue number;
            if (Arg_DigitString(v, false, false, number))
                return number.Kind() == VALUE_INT64 ? number.v32 : Arg_Int32FromDouble(number.val);
            break;
        }
        case VALUE_OBJECT:
            if (Convert_IsInstance(v)) return ValueHook_InstanceId(v.pObject);
            break;
        default:
            break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZDGI32)", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return 0;
}

std::uint32_t Arg_GetUInt32(RValue* args, int index) {
    const RValue& v = args[index];
    // The sign chooses the way: -1.0 goes through int32 and gives 0xFFFFFFFF, while 4294967295.0
    // goes through int64 and keeps its value, which an int32 could not hold.
    auto fromDouble = [](double x) -> std::uint32_t {
        if (x < 0) return static_cast<std::uint32_t>(Double_TruncToInt32(x));
        return static_cast<std::uint32_t>(static_cast<std::uint64_t>(Double_TruncToInt64(x)));
    };
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return fromDouble(v.val);
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_REF:
            return static_cast<std::uint32_t>(v.v32);
        case VALUE_STRING: {
            RValue number;
            if (Arg_DigitString(v, false, false, number))
                return number.Kind() == VALUE_INT64 ? static_cast<std::uint32_t>(number.v32) : fromDouble(number.val);
            break;
        }
        case VALUE_OBJECT:
            if (Convert_IsInstance(v)) return static_cast<std::uint32_t>(ValueHook_InstanceId(v.pObject));
            break;
        default:
            break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZDGU32)", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return 0;
}

std::int64_t Arg_GetInt64(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return Double_TruncToInt64(v.val);
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32;
        case VALUE_INT64:
            return v.v64;
        case VALUE_STRING: {
            RValue number;
            // The integer flag makes every hex text an int64, so all 64 bits survive. Decimal text
            // still passes through a double and is exact only up to 2^53.
            if (Arg_DigitString(v, false, true, number))
                return number.Kind() == VALUE_INT64 ? number.v64 : Double_TruncToInt64(number.val);
            break;
        }
        case VALUE_OBJECT:
            if (Convert_IsInstance(v)) return ValueHook_InstanceId(v.pObject);
            break;
        default:
            break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return 0;
}

// Objects have no case here, so an instance is reported and not replaced by its id as in the
// integer getters.
double Arg_GetReal(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return v.val;
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32;
        case VALUE_INT64:
            return static_cast<double>(v.v64);
        case VALUE_STRING: {
            RValue number;
            if (Arg_DigitString(v, false, false, number))
                return number.Kind() == VALUE_INT64 ? static_cast<double>(number.v64) : number.val;
            break;
        }
        default:
            break;
    }
    Error_Report("%s argument %d incorrect type (%s) expecting a Number (ZDGR)", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return 0;
}

// Accepts neither bools nor text, and a refusal gives -1, not the 0 of the number getters.
std::intptr_t Arg_GetNumberOrPointer(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_REAL:
            return static_cast<std::intptr_t>(Double_TruncToInt64(v.val));
        case VALUE_PTR:
        case VALUE_INT64:
            return static_cast<std::intptr_t>(v.v64);
        case VALUE_INT32:
        case VALUE_REF:
            return v.v32;
        default:
            Error_Report("%s argument %d incorrect type (%s) expecting a Number or Pointer", Builtin_CurrentName(),
                         index + 1, v.KindName());
            return -1;
    }
}

void* Arg_GetPointer(RValue* args, int index) {
    const RValue& v = args[index];
    if (v.Kind() == VALUE_PTR) return v.ptr;
    Error_Report("%s argument %d incorrect type (%s) expecting a Pointer", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return nullptr;
}

// A string argument is returned as its own text, valid only while the value keeps it. The other
// listed kinds are formatted into nursery memory, which the caller must not free. A refusal gives
// the empty text.
const char* Arg_GetString(RValue* args, int index) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_STRING:
            return v.pString && v.pString->text ? v.pString->text : String_Empty();
        case VALUE_REAL:
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
        case VALUE_REF: {
            TextBuffer text = {};
            text.AppendValue(v);
            // One byte more than the length, for the terminating zero added below. The builder's
            // buffer is separate and is freed on both paths.
            auto* copy = static_cast<char*>(ValueHook_NurseryAlloc(text.length + 1));
            if (!copy) { // refused (reported): the empty text
                text.Free();
                return String_Empty();
            }
            if (text.length) std::memcpy(copy, text.data, text.length);
            copy[text.length] = 0;
            text.Free();
            return copy;
        }
        default:
            Error_Report("%s argument %d incorrect type (%s) expecting a String (ZDGS)", Builtin_CurrentName(),
                         index + 1, v.KindName());
            return String_Empty();
    }
}

// Any object that is not an instance passes, methods included. Instances get their own message.
ZDObjectBase* Arg_GetStruct(RValue* args, int index) {
    const RValue& v = args[index];
    if (v.kind == VALUE_OBJECT && v.pObject) {
        if (ValueHook_ObjectKind(v.pObject) != OBJECT_KIND_INSTANCE) return v.pObject;
        Error_Report("%s argument %d cannot be an instance", Builtin_CurrentName(), index + 1);
        return nullptr;
    }
    Error_Report("%s argument %d incorrect type (%s) needs to be a struct", Builtin_CurrentName(), index + 1,
                 v.KindName());
    return nullptr;
}

// The result can be null without a report when the array value has no payload, so callers must
// test for it.
ArrayPayload* Arg_GetArray(RValue* args, int index, bool refuseImmutable) {
    const RValue& v = args[index];
    if (v.Kind() != VALUE_ARRAY) {
        Error_Report("%s :: argument %d is not an array", Builtin_CurrentName(), index);
        return nullptr;
    }
    if (refuseImmutable && v.pArray && (v.pArray->flags & ARRAY_FLAG_IMMUTABLE)) {
        Error_Report("%s :: argument %d cannot be an immutable array", Builtin_CurrentName(), index);
        return nullptr;
    }
    return v.pArray;
}

// Gives a callable value: the argument cell itself when it is already callable, or a new method
// made from a script index. The caller must not free either one. A ref counts as an index only
// when its type is script.
RValue* Arg_GetCallable(RValue* args, int index, ZDObjectBase*, ZDObjectBase*) {
    RValue& v = args[index];
    const std::uint32_t k = v.Kind();
    const bool byIndex =
        k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL ||
        (k == VALUE_REF && static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32) == REFTYPE_SCRIPT);
    if (byIndex) {
        RValue method;
        method.InitUndefined();
        if (ValueHook_MethodFromIndex(v.ToInt32(), method)) {
            auto* slot = static_cast<RValue*>(ValueHook_NurseryAlloc(sizeof(RValue)));
            if (!slot) return nullptr; // refused (reported); the collector has the method object
            *slot = RValue(method); // bit move: the nursery value holds the method object
            return slot;
        }
    } else if (ValueHook_IsCallable(v)) {
        return &v;
    }
    Error_Report("%s :: argument %d is neither a method or a function", Builtin_CurrentName(), index);
    return nullptr;
}

namespace {
// Undefined and objects are refused first, since Arg_GetInt32 would accept an instance and return
// its id. Plain numbers carry no type and are taken as the index. The quiet flag covers the
// reports made here, not those of Arg_GetInt32.
std::int32_t Arg_RefCore(RValue* args, int index, std::uint32_t typeCode, bool quiet) {
    const RValue& v = args[index];
    switch (v.Kind()) {
        case VALUE_UNDEFINED:
        case VALUE_OBJECT:
            if (!quiet)
                Error_Report("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), index + 1,
                             v.KindName(), RefType_Name(typeCode));
            return -1;
        case VALUE_REF: {
            const auto type = static_cast<std::uint32_t>(static_cast<std::uint64_t>(v.v64) >> 32);
            // The type in the upper half must match exactly; only then is the lower half returned
            // as the index.
            if (type == typeCode) return v.v32;
            if (!quiet)
                Error_Report("%s argument %d incorrect type (%s) expecting a %s", Builtin_CurrentName(), index + 1,
                             RefType_Name(type), RefType_Name(typeCode));
            return -1;
        }
        default:
            return Arg_GetInt32(args, index);
    }
}
} // namespace

// Valid indexes run from 0 to maximum - 1, and with a table the entry must also be non-null. The
// range is tested first, so the table is never read outside it. A bad index is reported but still
// returned, and with noCheck it comes back without a report, so callers must be ready for -1.
std::int32_t Arg_GetRefIndex(RValue* args, int index, std::uint32_t typeCode, std::int32_t maximum, void* const* table,
                             bool noCheck, bool quiet) {
    std::int32_t i = Arg_RefCore(args, index, typeCode, quiet);
    if (!noCheck && (i < 0 || i >= maximum || (table && !table[i])))
        Error_Report("%s argument %d invalid reference to (%s) - requested %d max is %d", Builtin_CurrentName(),
                     index + 1, RefType_Name(typeCode), i, maximum);
    return i;
}

// The same for types whose valid indexes are not one plain range. The validator also receives the
// -1 of a refused argument, so it must cope with negative numbers; without a validator nothing is
// checked.
std::int32_t Arg_GetRefIndexValidated(RValue* args, int index, std::uint32_t typeCode, RefIndexValidator validator,
                                      bool noCheck, bool quiet) {
    std::int32_t i = Arg_RefCore(args, index, typeCode, quiet);
    if (!noCheck && validator && !validator(i))
        Error_Report("%s argument %d invalid reference to (%s) - requested %d", Builtin_CurrentName(), index + 1,
                     RefType_Name(typeCode), i);
    return i;
}

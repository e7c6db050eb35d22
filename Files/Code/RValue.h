// The dynamic value of the script runtime: 16 bytes of payload, flags and kind.
//
// RValue is deliberately a plain 16-byte record with an explicit life cycle: constructing or
// copy-constructing one copies bits and takes no reference, and nothing is released when it goes
// out of scope. Code that shares a value uses CopyInit (raw storage) or operator= (a live value),
// and calls Release before a value is dropped. That keeps arrays of values, argument windows and
// member slots plain memory that the collector can walk.
#pragma once

#include "Files/Code/String.h"

#include <bit>
#include <cstdint>

struct ArrayPayload;
class ZDObjectBase;

// Kind numbers are stored in data files, buffers and compiled code: they never change.
enum ValueKind : std::uint32_t {
    VALUE_REAL = 0,
    VALUE_STRING = 1,
    VALUE_ARRAY = 2,
    VALUE_PTR = 3,
    VALUE_VEC3 = 4,
    VALUE_UNDEFINED = 5,
    VALUE_OBJECT = 6,
    VALUE_INT32 = 7,
    VALUE_VEC4 = 8,
    VALUE_VEC44 = 9,
    VALUE_INT64 = 10,
    VALUE_ACCESSOR = 11,
    VALUE_NULL = 12,
    VALUE_BOOL = 13,
    VALUE_ITERATOR = 14,
    VALUE_REF = 15,
    VALUE_UNSET = 0xFFFFFF,
};

constexpr std::uint32_t KIND_MASK = 0xFFFFFF;
// Bit n stands for kind n; a kind is tested by bit (kind & 31), so unset is in no mask.
constexpr std::uint32_t KIND_MASK_COUNTED = 0x46;          // string, array, object
constexpr std::uint32_t KIND_MASK_COLLECTED = 0x844;       // array, object, accessor
constexpr std::uint32_t KIND_MASK_REPEAT_NUMERIC = 0x2481; // number, int32, int64, bool

// Flags word: member attributes in bits 0-2; bit 3 on a ptr marks an owned (deletable) object.
constexpr std::uint32_t VALUE_FLAG_ENUMERABLE = 0x1;
constexpr std::uint32_t VALUE_FLAG_CONFIGURABLE = 0x2;
constexpr std::uint32_t VALUE_FLAG_WRITABLE = 0x4;
constexpr std::uint32_t VALUE_FLAG_OWNED_PTR = 0x8;

constexpr bool Kind_InMask(std::uint32_t kind, std::uint32_t mask) {
    return ((mask >> (kind & 31)) & 1) != 0;
}

// Type codes of reference values (upper 32 bits of a ref payload); the names that scripts see
// are in RefTypeTable (Convert.cpp). Asset references are the asset base plus the asset kind.
constexpr std::uint32_t REFTYPE_ASSET_BASE = 0x1000000;
constexpr std::uint32_t REFTYPE_INSTANCE = 0x4000001;
constexpr std::uint32_t REFTYPE_DS_LIST = 0x2000001;
constexpr std::uint32_t REFTYPE_DS_MAP = 0x2000002;
constexpr std::uint32_t REFTYPE_DS_GRID = 0x2000004;
constexpr std::uint32_t REFTYPE_DS_QUEUE = 0x2000008;
constexpr std::uint32_t REFTYPE_DS_STACK = 0x2000010;
constexpr std::uint32_t REFTYPE_DS_PRIORITY = 0x2000020;
constexpr std::uint32_t REFTYPE_OBJECT = 0x1000000;
constexpr std::uint32_t REFTYPE_SPRITE = 0x1000001;
constexpr std::uint32_t REFTYPE_SOUND = 0x1000002;
constexpr std::uint32_t REFTYPE_ROOM = 0x1000003;
constexpr std::uint32_t REFTYPE_PATH = 0x1000004;
constexpr std::uint32_t REFTYPE_SCRIPT = 0x1000005;
constexpr std::uint32_t REFTYPE_FONT = 0x1000006;
constexpr std::uint32_t REFTYPE_TIMELINE = 0x1000007;
constexpr std::uint32_t REFTYPE_SHADER = 0x1000008;
constexpr std::uint32_t REFTYPE_SEQUENCE = 0x1000009;
constexpr std::uint32_t REFTYPE_ANIMCURVE = 0x100000A;
constexpr std::uint32_t REFTYPE_PARTICLE_SYSTEM_RESOURCE = 0x100000B;
constexpr std::uint32_t REFTYPE_DBGREF = 0x4000002;
constexpr std::uint32_t REFTYPE_PARTICLE_SYSTEM_INSTANCE = 0x4000004;
constexpr std::uint32_t REFTYPE_PARTICLE_EMITTER = 0x4000008;
constexpr std::uint32_t REFTYPE_PARTICLE_TYPE = 0x4000010;
constexpr std::uint32_t REFTYPE_BUFFER = 0x8000001;
constexpr std::uint32_t REFTYPE_VERTEX_BUFFER = 0x8000002;
constexpr std::uint32_t REFTYPE_VERTEX_FORMAT = 0x8000003;
constexpr std::uint32_t REFTYPE_SURFACE = 0x8000004;
constexpr std::uint32_t REFTYPE_TIME_SOURCE = 0x8000005;
constexpr std::uint32_t REFTYPE_LAYER = 0x8000006;
constexpr std::uint32_t REFTYPE_FLEXPANEL = 0x8000007;
constexpr std::uint32_t REFTYPE_TILEMAP = 0x100000C;
constexpr std::uint32_t REFTYPE_TILESET = 0x100000D;

// An object whose owner deletes it through its virtual destructor (ptr values with flag bit 3).
struct OwnedPointerBase {
    virtual ~OwnedPointerBase() = default;
};

struct RValue {
    union {
        double val;
        std::int32_t v32;
        std::int64_t v64;
        void* ptr;
        StringPayload* pString;
        ArrayPayload* pArray;
        ZDObjectBase* pObject;
    };
    std::uint32_t flags;
    std::uint32_t kind;

    RValue() = default;
    RValue(const RValue&) = default; // bit copy, no reference taken (see the header comment)

    std::uint32_t Kind() const { return kind & KIND_MASK; }

    // Stores the flags and kind words as two 32-bit stores, never merged into one 64-bit store:
    // the next statement usually loads the kind alone, and processors that forward a store to a
    // later load only when both have the same address and width (AMD Zen among them) stall that
    // load for the store's retirement otherwise (about 9 ns per assignment measured here).
    void StoreFlagsKind(std::uint32_t f, std::uint32_t k) {
        flags = f;
        asm("" : "+m"(flags));
        kind = k;
    }

    // ---- Initialisers: raw storage in, nothing released; every initialiser writes flags 0.
    void InitUnset() { v64 = 0, flags = 0, kind = VALUE_UNSET; }
    void InitUndefined() { v64 = 0, flags = 0, kind = VALUE_UNDEFINED; }
    void InitNumber(double d) { val = d, flags = 0, kind = VALUE_REAL; }
    void InitNumberFromInt(int n) { val = static_cast<double>(n), flags = 0, kind = VALUE_REAL; }
    void InitBool(bool b) { val = b ? 1.0 : 0.0, flags = 0, kind = VALUE_BOOL; }
    void InitInt32(std::int32_t n) { v64 = 0, v32 = n, flags = 0, kind = VALUE_INT32; }
    void InitInt64(std::int64_t n) { v64 = n, flags = 0, kind = VALUE_INT64; }
    void InitPtr(void* p) { v64 = 0, ptr = p, flags = 0, kind = VALUE_PTR; }
    void InitNull() { v64 = 0, flags = 0, kind = VALUE_NULL; }
    void InitRef(std::uint32_t typeCode, std::int32_t index) {
        v64 =
            static_cast<std::int64_t>((static_cast<std::uint64_t>(typeCode) << 32) | static_cast<std::uint32_t>(index));
        flags = 0, kind = VALUE_REF;
    }
    void InitObject(ZDObjectBase* object) { v64 = 0, pObject = object, flags = 0, kind = VALUE_OBJECT; }
    // Asset number: top byte the asset type, low 24 bits the index.
    void InitAssetRef(std::int32_t asset);

    // ---- Strings (String.cpp)
    void InitConstString(const char* text);       // borrows the text for ever (static record)
    void SetString(const char* text);             // releases, then a copy of the text
    void SetStringRecordCopy(StringPayload* rec); // releases, then shares the record
    const char* GetStringOrEmpty() const;

    // ---- Assigning forms: release the old value first.
    RValue& operator=(int n) {
        Release();
        InitNumber(static_cast<double>(n));
        return *this;
    }
    RValue& operator=(double d) {
        Release();
        InitNumber(d);
        return *this;
    }
    RValue& operator=(bool b) {
        Release();
        InitBool(b);
        return *this;
    }
    RValue& operator=(ZDObjectBase* object); // with the write barrier
    RValue& operator=(const RValue& src);

    // ---- Life cycle
    void Release() {
        if (Kind_InMask(kind, KIND_MASK_COUNTED)) ReleaseCounted();
    }
    void ReleaseCounted();
    // Whether ReleaseCounted has anything to give back: a counted payload or an owned pointer.
    bool NeedsRelease() const {
        return Kind_InMask(kind, KIND_MASK_COUNTED) || (Kind() == VALUE_PTR && (flags & VALUE_FLAG_OWNED_PTR));
    }
    // After flags and kind have been copied from src: copies the payload and takes its reference.
    void RetainPayload(const RValue& src);
    void CopyInit(const RValue& src) {
        flags = src.flags;
        kind = src.kind;
        if (Kind_InMask(src.kind, KIND_MASK_COUNTED))
            RetainPayload(src);
        else
            v64 = src.v64;
    }
    // Assignment steps without the self guard: release, copy, retain, dropped-reference report.
    void AssignFrom(const RValue& src);
    const char* KindName() const;

    // ---- Array elements (Array.cpp)
    RValue* ArrayElementForWrite(int index);
    RValue* ArrayElementForWriteRooted(int index); // caller pops one local root afterwards
    RValue* ArrayElementRead(int index);
    RValue* ArrayElementOrNull(int index);

    // ---- Conversions (Convert.cpp); reported errors return the neutral result.
    bool ToBool() const;
    std::int32_t ToInt32() const;
    std::int64_t ToInt64() const;
    double ToReal() const;
    std::intptr_t ToPointer() const;
    double AsReal() const { return Kind() == VALUE_REAL ? val : ToReal(); }
    bool AsBool() const { return ToBool(); }
    std::int32_t AsInt32() const { return ToInt32(); }
    std::int64_t AsInt64() const { return ToInt64(); }
    std::uint64_t Hash() const;
    std::uint32_t Hash32() const;

    // ---- Comparison (Compare.cpp): -1 less, 0 equal, 1 greater or different, -2 not comparable.
    static int Compare(const RValue& left, const RValue& right, double epsilon, bool relational);
    bool operator==(const RValue& r) const;
    bool operator==(int n) const;
    bool operator!=(const RValue& r) const;
    bool operator!=(int n) const;
    bool operator!=(double d) const;
    bool operator<(const RValue& r) const;
    bool operator<(int n) const;
    bool operator<=(const RValue& r) const;
    bool operator<=(int n) const;
    bool operator>(const RValue& r) const;
    bool operator>(int n) const;
    bool operator>=(const RValue& r) const;
    bool operator>=(int n) const;

    // ---- Arithmetic (Operators.cpp): compound forms change this value in place.
    RValue& operator+=(const RValue& r);
    RValue& operator+=(int n);
    RValue& operator+=(double x);
    RValue& operator-=(const RValue& r);
    RValue& operator*=(const RValue& r);
    RValue& operator/=(const RValue& r);
    RValue& operator%=(const RValue& r);
    RValue& operator++();
    RValue& operator--();
    // Binary forms: a new value (the caller releases it).
    // (A named left operand lives in memory, a temporary one in a register: see LeftNumber.)
    RValue operator+(const RValue& r) const&;
    RValue operator-(const RValue& r) const&;
    RValue operator*(const RValue& r) const&;
    RValue operator/(const RValue& r) const&;
    RValue operator+(const RValue& r) &&;
    RValue operator-(const RValue& r) &&;
    RValue operator*(const RValue& r) &&;
    RValue operator/(const RValue& r) &&;
    RValue operator%(const RValue& r) const;
    RValue operator+(int n) const;
    RValue operator-(int n) const;
    RValue operator*(int n) const;
    RValue operator%(int n) const;
    RValue operator+(double x) const;
    RValue operator-(double x) const;
    RValue operator*(double x) const;
    RValue operator/(double x) const;
    // Bitwise forms: both operands as int64, result int64; shift counts taken modulo 64.
    RValue operator|(const RValue& r) const;
    RValue operator&(const RValue& r) const;
    RValue operator^(const RValue& r) const;
    RValue operator<<(const RValue& r) const;
    RValue operator>>(const RValue& r) const;
    RValue operator~() const;
    void PostIncrement(RValue& result);
    void PostDecrement(RValue& result);
    // This (numeric) value becomes text repeated ToInt32(this) times.
    void RepeatString(const RValue& text);

private:
    void AssignSlow(const RValue& src);
    // The general forms behind the inline number paths.
    RValue& AddAssignSlow(const RValue& r);
    RValue& SubAssignSlow(const RValue& r);
    RValue& MulAssignSlow(const RValue& r);
    RValue& DivAssignSlow(const RValue& r);
    RValue AddSlow(const RValue& r) const;
    RValue SubSlow(const RValue& r) const;
    RValue MulSlow(const RValue& r) const;
    RValue DivSlow(const RValue& r) const;
    // The payload as a number, loaded through an integer register. Assignments store payloads
    // from integer registers, and the left operand of an operator is often the value that the
    // statement before assigned: processors that forward a store only to a load of the same kind
    // of register (AMD Zen among them) make a floating-point load of it wait longer, about 1.5 ns
    // per statement measured here, than an integer load and a register move.
    double LeftNumber() const {
        std::int64_t bits = v64;
        asm("" : "+r"(bits));
        return std::bit_cast<double>(bits);
    }
    // Both operands plain numbers (kind word 0 once the nesting marks are masked off).
    bool BothNumbers(const RValue& r) const { return ((kind | r.kind) & KIND_MASK) == VALUE_REAL; }
};

static_assert(sizeof(RValue) == 16, "RValue is 16 bytes: payload, flags, kind");
static_assert(alignof(RValue) == 8, "RValue payload is 8-byte aligned");

inline RValue& RValue::operator=(const RValue& src) {
    // A plain source (neither counted nor undefined, which may report a dropped reference) needs
    // only the release of a counted destination; the stores follow the release on every path, so
    // the compiler knows the value afterwards. A plain source over itself is a plain destination.
    constexpr std::uint32_t slowSource = KIND_MASK_COUNTED | (1u << VALUE_UNDEFINED);
    const std::int64_t payload = src.v64;
    const std::uint32_t f = src.flags, k = src.kind;
    if (!Kind_InMask(k, slowSource)) {
        if (Kind_InMask(kind, KIND_MASK_COUNTED)) ReleaseCounted();
        v64 = payload;
        StoreFlagsKind(f, k);
        return *this;
    }
    if ((((kind ^ VALUE_STRING) | (k ^ VALUE_STRING)) & KIND_MASK) == 0) {
        // String over string, the most common counted copy: the new reference is taken before the
        // old one goes, so sharing records (and self-assignment) need no test.
        StringPayload* const incoming = src.pString;
        if (incoming) incoming->Retain();
        StringPayload* const old = pString;
        pString = incoming;
        StoreFlagsKind(f, k);
        StringPayload::Release(old);
        return *this;
    }
    if (this != &src) AssignSlow(src);
    return *this;
}

// ---- Number paths of the operators; every other pair goes out of line.
extern double g_CompareEpsilon;

inline RValue& RValue::operator+=(const RValue& r) {
    if (BothNumbers(r)) {
        val += r.val;
        kind = VALUE_REAL;
        return *this;
    }
    if ((kind & KIND_MASK) == VALUE_INT32 && (r.kind & KIND_MASK) == VALUE_INT32) {
        // Two's-complement wrap without signed overflow.
        v64 = static_cast<std::uint32_t>(static_cast<std::uint32_t>(v32) + static_cast<std::uint32_t>(r.v32));
        kind = VALUE_INT32;
        return *this;
    }
    return AddAssignSlow(r);
}
inline RValue& RValue::operator-=(const RValue& r) {
    if (BothNumbers(r)) {
        val -= r.val;
        kind = VALUE_REAL;
        return *this;
    }
    return SubAssignSlow(r);
}
inline RValue& RValue::operator*=(const RValue& r) {
    if (BothNumbers(r)) {
        val *= r.val;
        kind = VALUE_REAL;
        return *this;
    }
    return MulAssignSlow(r);
}
inline RValue& RValue::operator/=(const RValue& r) {
    if (BothNumbers(r)) {
        val /= r.val;
        kind = VALUE_REAL;
        return *this;
    }
    return DivAssignSlow(r);
}

#define QF_RVALUE_NUMBER_BINARY(op, slow)                                                                              \
    inline RValue RValue::operator op(const RValue& r) const& {                                                        \
        if (BothNumbers(r)) {                                                                                          \
            RValue out;                                                                                                \
            out.val = LeftNumber() op r.val;                                                                           \
            out.flags = flags;                                                                                         \
            out.kind = VALUE_REAL;                                                                                     \
            return out;                                                                                                \
        }                                                                                                              \
        return slow(r);                                                                                                \
    }                                                                                                                  \
    inline RValue RValue::operator op(const RValue& r)&& {                                                             \
        if (BothNumbers(r)) {                                                                                          \
            RValue out;                                                                                                \
            out.val = val op r.val;                                                                                    \
            out.flags = flags;                                                                                         \
            out.kind = VALUE_REAL;                                                                                     \
            return out;                                                                                                \
        }                                                                                                              \
        return slow(r);                                                                                                \
    }
QF_RVALUE_NUMBER_BINARY(+, AddSlow)
QF_RVALUE_NUMBER_BINARY(-, SubSlow)
QF_RVALUE_NUMBER_BINARY(*, MulSlow)
QF_RVALUE_NUMBER_BINARY(/, DivSlow)
#undef QF_RVALUE_NUMBER_BINARY

// Tolerant comparison of two numbers without the general dispatch. For a NaN difference the two
// are equal only when they are the same infinity.
inline bool RValue::operator==(const RValue& r) const {
    if (BothNumbers(r)) {
        const double d = val - r.val;
        return d == d ? (d <= g_CompareEpsilon && d >= -g_CompareEpsilon) : val == r.val;
    }
    return Compare(*this, r, g_CompareEpsilon, false) == 0;
}
inline bool RValue::operator!=(const RValue& r) const {
    return !(*this == r);
}
inline bool RValue::operator<(const RValue& r) const {
    if (BothNumbers(r)) return val - r.val < -g_CompareEpsilon;
    const int c = Compare(*this, r, g_CompareEpsilon, true);
    return c == -1;
}
inline bool RValue::operator>(const RValue& r) const {
    if (BothNumbers(r)) return val - r.val > g_CompareEpsilon;
    return Compare(*this, r, g_CompareEpsilon, true) == 1;
}
inline bool RValue::operator<=(const RValue& r) const {
    if (BothNumbers(r)) {
        const double d = val - r.val;
        return d == d ? d <= g_CompareEpsilon : val == r.val;
    }
    const int c = Compare(*this, r, g_CompareEpsilon, true);
    return c == -1 || c == 0;
}
inline bool RValue::operator>=(const RValue& r) const {
    if (BothNumbers(r)) {
        const double d = val - r.val;
        return d == d ? d >= -g_CompareEpsilon : val == r.val;
    }
    const int c = Compare(*this, r, g_CompareEpsilon, true);
    return c == 0 || c == 1;
}

// Mixed forms: number(n) or number(x) first, then the compound operator with the value.
RValue RValue_AddToInt(int n, const RValue& v);
RValue RValue_SubtractFromInt(int n, const RValue& v);
RValue RValue_MultiplyIntValue(int n, const RValue& v);
RValue RValue_AddToDouble(double x, const RValue& v);
RValue RValue_MultiplyDoubleValue(double x, const RValue& v);
// Integer division (the `div` operator); result is released first.
void RValue_IntDivide(RValue& result, const RValue& left, const RValue& right);
void RValue_IntDivideInt64(RValue& result, const RValue& left, std::int64_t right);
void RValue_ReportOperatorTypeError(const char* op, const RValue& left, const RValue& right);

// An argument list that owns copies of its values: one block holding capacity pointers, then the
// capacity values; pointer i points at value i.
struct ArgumentList {
    std::int32_t capacity;
    RValue** block;

    void Init(int count, int requestedCapacity, RValue* const* values);
    void Free();
    RValue** Pointers() const { return block; }
};

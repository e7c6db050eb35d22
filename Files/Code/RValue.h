// The dynamic value of the script runtime: 16 bytes of payload, flags and kind.
#pragma once

#include <cstdint>

struct StringPayload;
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
constexpr std::uint32_t KIND_MASK_COUNTED = 0x46;         // string, array, object
constexpr std::uint32_t KIND_MASK_COLLECTED = 0x844;      // array, object, accessor
constexpr std::uint32_t KIND_MASK_REPEAT_NUMERIC = 0x2481; // number, int32, int64, bool

constexpr bool Kind_InMask(std::uint32_t kind, std::uint32_t mask) { return ((mask >> (kind & 31)) & 1) != 0; }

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

    std::uint32_t Kind() const { return kind & KIND_MASK; }
};

static_assert(sizeof(RValue) == 16, "RValue is 16 bytes: payload, flags, kind");

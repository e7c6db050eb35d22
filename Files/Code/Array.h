// Arrays of values: growable element vectors shared by reference with copy-on-write per owner.
#pragma once

#include <cstdint>

struct RValue;
class ZDObjectBase;
class GCArrayThing;

constexpr std::uint32_t ARRAY_FLAG_IMMUTABLE = 0x1;
constexpr std::uint32_t ARRAY_FLAG_GROW_BY_HALF = 0x2;
// Passed as the index of Array_ReadElement / Array_WriteElement: the whole variable.
constexpr std::int32_t ARRAY_NO_INDEX = INT32_MIN;

// Created together with its collector holder, which owns and frees it.
struct ArrayPayload {
    GCArrayThing* holder;
    RValue* items;       // capacity elements from the memory manager
    ZDObjectBase* owner; // copy-on-write owner; null until first set
    std::int32_t count;  // values sharing the array (only while copy-on-write is enabled)
    std::uint32_t flags; // ARRAY_FLAG_*
    std::int32_t length;
    std::int32_t capacity;

    static RValue* Item(ArrayPayload* payload, int i);
    static int Length(const ArrayPayload* payload) { return payload ? payload->length : 0; }
    ZDObjectBase* HolderObject() const;
};

// The pending index error that the variable access turns into its out-of-range message.
struct ArrayIndexErrorRecord {
    bool set;
    std::int32_t first;
    std::int32_t second;
    std::int32_t length;
    std::int32_t fourth; // always -1
};

extern bool g_ArrayCopyOnWrite;            // game option: copy-on-write of shared arrays
extern ZDObjectBase* g_ArrayIndexedHolder; // object whose variable is being indexed, or null
extern ZDObjectBase* g_ArrayLastHolder;    // holder of the array a write reference points into
extern std::uint32_t g_ArrayRefToken;      // flags word of element references handed out
extern ArrayIndexErrorRecord g_ArrayIndexError;

// The owner that array writes copy shared arrays for (the running script's self). Every compiled
// call saves, sets and restores it, so the accessors are inline.
extern ZDObjectBase* g_ArrayCurrentOwner;
inline ZDObjectBase* Array_GetCurrentOwner() {
    return g_ArrayCurrentOwner;
}
inline void Array_SetCurrentOwner(ZDObjectBase* owner) {
    g_ArrayCurrentOwner = owner;
}
// Seeds the element-reference token (the low 32 bits of the microsecond clock at start-up).
void Array_SeedRefToken(std::uint32_t seed);
// For the users of an element reference handed out for writing (a ptr value whose flags word holds
// the token). In wallpaper mode a reference is honoured once: it is valid only while its flags word
// equals the current token, and every check moves the token on by 16. False: the caller uses the
// global object in its place. Outside wallpaper mode every reference is valid.
bool Array_RefTokenValid(const RValue& reference);

ArrayPayload* Array_Create();
// A new array of `length` elements, each the number 0, with its copy-on-write owner set: for
// readers that know the size up front and fill every element once (Array_AdoptElement). The
// storage is exactly `length` elements, as the first store at the last index would leave it.
// Storage that is refused (reported) leaves the array empty: a reader checks the length it got.
ArrayPayload* Array_CreateWithLength(int length, ZDObjectBase* owner);
// Moves `element` into an element of such an array that holds the number 0 still (the value is
// left undefined): no reference taken and dropped; a collected value gets the write barrier with
// the array's holder as parent. An element that holds anything else, or an index outside the
// array, goes through Array_StoreElement's path (or drops the value), as a plain store would.
void Array_AdoptElement(RValue& array, int index, RValue& element);
// Copy of `count` elements from `start` (2147483647: the whole array); lowers the source's count.
// Null when the copy's storage is refused (reported), the source unchanged.
ArrayPayload* Array_CreateFromRange(ArrayPayload* source, ZDObjectBase* owner, int start, int count);
// Element reads and writes of variables; true when a value was produced.
bool Array_ReadElement(RValue& result, RValue& source, ZDObjectBase* self, int index, bool forWrite, bool grow);
void Array_WriteElement(RValue& array, const RValue& element, ZDObjectBase* self, int index);
// Store into a value known to be an array: no copy-on-write, no owner change.
void Array_StoreElement(RValue& array, const RValue& element, ZDObjectBase* self, int index);

// The array built-ins: element access for compiled code and scripts, building, editing, combining,
// comparing and sorting; plus the helpers the other array units share.
#pragma once

#include <cstdint>
#include <unordered_map>

struct RValue;
struct ArrayPayload;

// The distinct values of the unique, union and intersection built-ins: keyed by the value hash and
// confirmed by the values themselves (strings by their text, other kinds by kind and payload), so
// two texts with the same checksum stay apart. Holds pointers: the values must outlive the set.
struct ArrayValueSet {
    std::unordered_multimap<std::uint64_t, const RValue*> entries;
    static bool SameValue(const RValue& a, const RValue& b);
    bool Contains(const RValue& v, std::uint64_t hash) const;
    // False when an equal value is already in the set.
    bool Insert(const RValue& v);
};

// Sets the length: a negative one counts as 0; cut elements are released and left undefined;
// storage grown past the capacity reads as the number 0. Always true.
bool ArrayData_Resize(ArrayPayload* array, int newLength);
// The value becomes a new empty array owned by the current array owner.
ArrayPayload* Array_NewValue(RValue& value);
// The direct element read of compiled code: undefined for a value that is not an array.
void Array_GetElement(RValue& result, RValue& array, int index);

// Registers `array_length` to `array_sort`, in the registrar's order.
void Function_Array_RegisterAccessAndBuilding();
// `array_first`, `array_last`, `array_create_ext` (after the shuffles).
void Function_Array_RegisterFirstLast();
// `array_concat`, `array_union`, `array_intersection`, `@@array_set_owner@@`.
void Function_Array_RegisterCombining();

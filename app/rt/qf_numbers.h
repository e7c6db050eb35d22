// Whole arrays and lists of numbers for the planner's compiled code: read into a vector, or made
// from one, in one call each, where the element-by-element forms of qf.h would take the general
// read or store (or a built-in call) per element. The planner's day-by-day planning reads and
// writes tens of thousands of numbers per pass.
#pragma once

#include "app/rt/qf.h"

#include "Files/Function/DataStructures_Direct.h"

#include <initializer_list>
#include <vector>

namespace qf {

// Arrays of numbers read and made whole: a plain number element is taken straight from the
// payload, anything else through the element read (not-a-number for what is no number); a new
// array of numbers is sized once and each element taken over, with no store path per element.
// A plain element's number, read in place: false for an accessor (VALUE_OBJECT), which answers only
// through the element read; not-a-number for anything else that is no number.
inline bool PlainNumber(const RValue& e, double& x) {
    switch (e.Kind()) {
        case VALUE_REAL:
            x = e.val;
            return true;
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_BOOL:
            x = e.ToReal();
            return true;
        case VALUE_OBJECT:
            return false;
        default:
            x = __builtin_nan("");
            return true;
    }
}
inline void ReadNumbers(const RValue& array, std::vector<double>& out) {
    if (array.Kind() != VALUE_ARRAY || !array.pArray) return out.clear();
    const ArrayPayload* p = array.pArray;
    // Every element is written below: only the new tail needs a value first.
    out.resize(static_cast<std::size_t>(p->length));
    for (int i = 0; i < p->length; ++i) {
        double& x = out[static_cast<std::size_t>(i)];
        if (!PlainNumber(p->items[i], x)) {
            // An accessor answers through the element read.
            const V read = Index(V(array), i);
            const auto kind = read.kind();
            const bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
            x = number ? read.real() : __builtin_nan("");
        }
    }
}
inline void ReadNumbers(const V& array, std::vector<double>& out) {
    ReadNumbers(array.raw(), out);
}
// An element read in place, without a copy or a reference taken: null outside the array and for
// an element that an accessor answers. Valid until the array is next written.
inline const RValue* ItemAt(const V& array, int index) {
    if (array.kind() != VALUE_ARRAY || !array.raw().pArray) return nullptr;
    const ArrayPayload* p = array.raw().pArray;
    if (index < 0 || index >= p->length) return nullptr;
    const RValue* e = p->items + index;
    return e->Kind() == VALUE_OBJECT ? nullptr : e;
}
// A new array of n undefined elements, for its maker to take each element over (n > 0).
inline V NewSizedArray(std::size_t n) {
    V out;
    RValue& r = out.raw();
    r.v64 = 0;
    r.flags = 0;
    r.kind = VALUE_ARRAY;
    r.pArray = Array_CreateWithLength(static_cast<int>(n), Array_GetCurrentOwner());
    return out;
}
inline V NewNumbers(const double* values, std::size_t n) {
    if (n == 0) return NewArray();
    V out = NewSizedArray(n);
    RValue& r = out.raw();
    for (std::size_t i = 0; i < n; ++i) {
        RValue x;
        x.InitNumber(values[i]);
        Array_AdoptElement(r, static_cast<int>(i), x);
    }
    return out;
}
inline V NewNumbers(const std::vector<double>& values) {
    return NewNumbers(values.data(), values.size());
}

// A new array of any values, sized once and each element taken over (the records of a pass that
// makes tens of thousands of them): no store path per element, no array grown a store at a time.
inline V NewArrayFrom(V* values, std::size_t n) {
    if (n == 0) return NewArray();
    V out = NewSizedArray(n);
    RValue& r = out.raw();
    for (std::size_t i = 0; i < n; ++i) Array_AdoptElement(r, static_cast<int>(i), values[i].raw());
    return out;
}
// The values are moved in: the vector is left holding undefined values.
inline V NewArrayFrom(std::vector<V>&& values) {
    return NewArrayFrom(values.data(), values.size());
}
inline V NewArrayOf(std::initializer_list<V> values) {
    // A record's few values copied on the stack; a longer list through a vector.
    if (values.size() > 16) return NewArrayFrom(std::vector<V>(values));
    V copies[16];
    std::size_t n = 0;
    for (const V& value : values) copies[n++] = value;
    return NewArrayFrom(copies, n);
}

// A list's elements as numbers, read without a built-in call per element (not-a-number for what
// is no number); false, with `out` empty, when the value names no live list.
inline bool ListNumbers(const V& list, std::vector<double>& out) {
    return DsList_ReadNumbers(list.raw(), out);
}
// A list's first n elements, each as ds_list_find_value gives it (undefined past the end), in one
// call: the list's size, or -1 (all undefined) when the value names no live list.
inline int ListFirst(const V& list, V* out, int n) {
    RValue small[16];
    std::vector<RValue> large;
    RValue* raw = small;
    if (n > 16) {
        large.resize(static_cast<std::size_t>(n));
        raw = large.data();
    }
    const int size = DsList_CopyFirst(list.raw(), raw, n);
    for (int k = 0; k < n; ++k) out[k] = V::Adopt(raw[k]);
    return size;
}

} // namespace qf

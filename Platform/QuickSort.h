// The in-place sort of every script-visible ordering (arrays, lists, grid rows, the median, the
// ordered collision lists) and the swap their shuffles share.
//
// Elements move as raw records: a dynamic value's assignment releases what it overwrites and
// retains what it copies, so swapping two values through assignment drops the last reference of
// one of them half-way and leaves the other slot naming freed memory. A raw move keeps every
// reference count and every bit of the kind word (the nesting marks of list elements among them).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

template <typename T> inline void QuickSort_SwapWhole(T& a, T& b) {
    static_assert(std::is_trivially_destructible_v<T>, "raw moves suit plain records only");
    if (&a == &b) return;
    alignas(T) unsigned char held[sizeof(T)];
    std::memcpy(held, static_cast<void*>(&a), sizeof(T));
    std::memcpy(static_cast<void*>(&a), static_cast<void*>(&b), sizeof(T));
    std::memcpy(static_cast<void*>(&b), held, sizeof(T));
}

// Sorts items[0 .. count - 1] by compare(a, b): negative puts a first, positive b, 0 equal. A
// three-way partition around the middle element stays inside the range whatever the comparison
// answers (mixed kinds, NaN and script comparators are no strict weak order); it is not stable.
// The pivot is a raw copy of a value that stays in the range, so compare sees live values only.
template <typename T, typename Compare> void QuickSort(T* items, std::ptrdiff_t count, Compare&& compare) {
    static_assert(std::is_trivially_copy_constructible_v<T>, "the pivot is a bit copy");
    std::ptrdiff_t lo = 0, hi = count - 1;
    while (hi - lo > 0) {
        QuickSort_SwapWhole(items[lo], items[lo + (hi - lo) / 2]);
        const T pivot = items[lo];
        std::ptrdiff_t lt = lo, i = lo + 1, gt = hi;
        while (i <= gt) {
            const int c = compare(items[i], pivot);
            if (c < 0)
                QuickSort_SwapWhole(items[lt++], items[i++]);
            else if (c > 0)
                QuickSort_SwapWhole(items[i], items[gt--]);
            else
                ++i;
        }
        // Recurse into the smaller side and loop over the larger: the depth stays logarithmic.
        if (lt - lo < hi - gt) {
            QuickSort(items + lo, lt - lo, compare);
            lo = gt + 1;
        } else {
            QuickSort(items + gt + 1, hi - gt, compare);
            hi = lt - 1;
        }
    }
}

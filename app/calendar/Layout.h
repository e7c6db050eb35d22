// What the layout passes of the calendar views share: draw-list entries, row masks (one 64-bit
// set of taken item rows per day cell) and the search for the first row free on a bar's days.
#pragma once

#include "app/Planner.h"

#include <cstdint>

namespace app::layout {

inline V IdOf(const qf::Ctx& c) {
    return qf::BuiltinGet(c, v::id);
}
inline void Push(V& array, const V& value) {
    qf::SetIndex(array, qf::Length(array), value);
}
inline V Entry(std::initializer_list<V> slots) {
    V entry = qf::NewArray();
    int k = 0;
    for (const V& slot : slots) qf::SetIndex(entry, k++, slot);
    return entry;
}
// The empty draw list: one entry whose slot 0 is -1.
inline V NoSegment() {
    V list = qf::NewArray();
    qf::SetIndex(list, 0, Entry({-1}));
    return list;
}
inline V Zeros(int n) {
    V array = qf::NewArray();
    for (int i = 0; i < n; ++i) qf::SetIndex(array, i, 0);
    return array;
}
inline std::uint64_t Mask(const V& fill, int cell) {
    return static_cast<std::uint64_t>(At(fill, cell).raw().ToInt64());
}
// Row `row` (counted modulo 64, as the shift does) taken in the cell.
inline bool Taken(const V& fill, int cell, double row) {
    return (Mask(fill, cell) >> (static_cast<std::int64_t>(row) & 63)) & 1;
}
inline void Mark(V& fill, int cell, double row) {
    const std::uint64_t bit = std::uint64_t{1} << (static_cast<std::int64_t>(row) & 63);
    qf::SetIndex(fill, cell, V(static_cast<std::int64_t>(Mask(fill, cell) | bit)));
}
// The search of a bar over cells first..last: for k = 0 .. rows - 1, the row moves down one for
// every k at which a needed row (k, and k + 1 for a tall item) is taken in one of the cells, and
// the search ends at the first k where none is. So the result is the first free row from `start`,
// or start + rows when none of them is; `obstacles` is left at 0, as the searches leave it.
inline double FreeRow(qf::Ctx& c, const V& fill, int first, int last, bool tall, int rows, double start) {
    double offset = start;
    for (int k = 0; k < rows; ++k) {
        int obstacles = 0;
        for (int cell = first; cell <= last; ++cell)
            obstacles += Taken(fill, cell, k) || (tall && Taken(fill, cell, k + 1));
        if (obstacles == 0) break;
        offset += 1;
    }
    M(c, v::obstacles) = 0;
    return offset;
}
inline void MarkRows(V& fill, int first, int last, double row, bool tall) {
    for (int cell = first; cell <= last; ++cell) {
        Mark(fill, cell, row);
        if (tall) Mark(fill, cell, row + 1);
    }
}

} // namespace app::layout

// The neighbour grid of the particle layer: particles sorted by the cell one diameter wide that
// holds them, so that every pair closer than a diameter is found in the 3 x 3 cells around each.
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace particle_grid {

using Cells = std::vector<std::pair<std::int64_t, int>>;

// Ordered by column, then row, both signed, so a column's rows are consecutive.
inline std::int64_t CellKey(int cx, int cy) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(cx)) << 32 |
                                     (static_cast<std::uint32_t>(cy) ^ 0x80000000u));
}

// False for a place too far out to have a cell (it meets no neighbour).
inline bool CellOf(b2Vec2 p, float size, int* cx, int* cy) {
    const float fx = std::floor(p.x / size), fy = std::floor(p.y / size);
    if (!(std::fabs(fx) < 1e9f && std::fabs(fy) < 1e9f)) return false;
    *cx = static_cast<int>(fx);
    *cy = static_cast<int>(fy);
    return true;
}

// The cells of particles first .. end - 1 at their places in at.
inline void Build(const std::vector<b2Vec2>& at, int first, int end, float size, Cells* cells) {
    cells->resize(static_cast<std::size_t>(end > first ? end - first : 0));
    for (int i = first; i < end; ++i) {
        int cx = 0, cy = 0;
        (*cells)[static_cast<std::size_t>(i - first)] = {
            CellOf(at[static_cast<std::size_t>(i)], size, &cx, &cy) ? CellKey(cx, cy) : INT64_MIN, i};
    }
    std::sort(cells->begin(), cells->end());
}

// f(i, j) with i < j for every two particles of the cells whose cells touch; the caller measures.
// Particles of one cell are neighbours of the same three runs of the sorted list (a column of
// three cells each, as a key is its column then its row): found once per cell.
template <typename F> void ForEachNear(const Cells& cells, const std::vector<b2Vec2>& at, float size, F&& f) {
    for (std::size_t run = 0; run < cells.size();) {
        std::size_t runEnd = run + 1;
        while (runEnd < cells.size() && cells[runEnd].first == cells[run].first) ++runEnd;
        int cx = 0, cy = 0;
        if (cells[run].first != INT64_MIN && CellOf(at[static_cast<std::size_t>(cells[run].second)], size, &cx, &cy)) {
            Cells::const_iterator from[3], to[3];
            for (int dx = -1; dx <= 1; ++dx) {
                from[dx + 1] =
                    std::lower_bound(cells.cbegin(), cells.cend(), std::make_pair(CellKey(cx + dx, cy - 1), INT_MIN));
                to[dx + 1] =
                    std::lower_bound(from[dx + 1], cells.cend(), std::make_pair(CellKey(cx + dx, cy + 1), INT_MAX));
            }
            for (std::size_t k = run; k < runEnd; ++k) {
                const int i = cells[k].second;
                for (int c = 0; c < 3; ++c)
                    for (auto it = from[c]; it != to[c]; ++it)
                        if (it->second > i) f(i, it->second);
            }
        }
        run = runEnd;
    }
}

// f(i) for every particle of the cells whose cell meets the box.
template <typename F> void ForEachInBox(const Cells& cells, float size, b2Vec2 lower, b2Vec2 upper, F&& f) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!CellOf(lower, size, &x0, &y0) || !CellOf(upper, size, &x1, &y1)) return;
    // A box thousands of cells wide (particles of a pair torn far apart) is not searched.
    if (x1 - x0 > 1024 || y1 - y0 > 1024) return;
    for (int cx = x0; cx <= x1; ++cx) {
        auto it = std::lower_bound(cells.cbegin(), cells.cend(), std::make_pair(CellKey(cx, y0), INT_MIN));
        const auto end = std::lower_bound(it, cells.cend(), std::make_pair(CellKey(cx, y1), INT_MAX));
        for (; it != end; ++it) f(it->second);
    }
}

} // namespace particle_grid

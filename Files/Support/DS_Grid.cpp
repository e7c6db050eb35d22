// Grid operations: sizing, copying, cell operations over cells, regions and disks, statistics,
// searches, sorting rows and shuffling.
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/String.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Support/Support_Random.h"
#include "Platform/QuickSort.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

// Holds a grid as one row-major block, cell (x, y) at x + y * width, and runs script operations
// over it. Region and disk calls turn their arguments into a box clipped to the grid, and a shared
// walker hands its cells to a callback that may stop the walk early. Writes go through
// DsGrid_ApplyOp, which attaches the grid's collector proxy when a collected value arrives. Sizing
// replaces the block, while sorting and shuffling move records inside it. The flag below gates
// just the warnings about mixed strings and numbers.
bool g_DsGridVerbose = true;

namespace {

// Both ends are inclusive, so a side is empty when its low end exceeds its high end.
struct Box {
    int x0, x1, y0, y1;
};

// The corners may come in either order. With width 10, columns 12 and 8 give 8..9, while 12 and 15
// give 12..9, which ForRegion treats as empty.
Box Region(const CDS_Grid& g, int x1, int y1, int x2, int y2) {
    return {std::max(std::min(x1, x2), 0), std::min(std::max(x1, x2), g.width - 1), std::max(std::min(y1, y2), 0),
            std::min(std::max(y1, y2), g.height - 1)};
}

// The smallest box that can hold the disk, clipped to the grid; InDisk still has to drop the
// corners. For cx 2.5 and r 1 the columns run from 1 to 4 before clipping.
Box DiskBox(const CDS_Grid& g, double cx, double cy, double r) {
    auto lo = [](double v) { return v < -2147483648.0 ? INT32_MIN : static_cast<int>(std::floor(v)); };
    auto hi = [](double v) { return v > 2147483647.0 ? INT32_MAX : static_cast<int>(std::ceil(v)); };
    // Written as !(r >= 0) so that a NaN radius fails along with a negative one; both give an
    // empty box.
    if (!(r >= 0) || std::isnan(cx) || std::isnan(cy)) return {0, -1, 0, -1};
    return {std::max(0, lo(cx - r)), std::min(g.width - 1, hi(cx + r)), std::max(0, lo(cy - r)),
            std::min(g.height - 1, hi(cy + r))};
}

// Tests the cell's integer coordinates, not its middle, and counts the border as inside: cell (3,
// 4) belongs to a disk of radius 5 around (0, 0), since 25 <= 25.
bool InDisk(int x, int y, double cx, double cy, double r) {
    const double dx = x - cx, dy = y - cy;
    return dx * dx + dy * dy <= r * r;
}

// Goes column by column, top to bottom within a column. That order is visible to scripts: it
// decides which match a search reports and which of several equal cells an extreme returns. fn
// answers false to end the walk.
template <typename Fn> void ForRegion(const Box& b, Fn&& fn) {
    // An empty side makes the region empty however long the other side is.
    if (b.x0 > b.x1 || b.y0 > b.y1) return;
    for (int x = b.x0; x <= b.x1; ++x)
        for (int y = b.y0; y <= b.y1; ++y)
            if (!fn(x, y)) return;
}

// A cell of the box outside the disk answers true, so the walk passes over it; a false from fn
// still ends it.
template <typename Fn> void ForDisk(const CDS_Grid& g, double cx, double cy, double r, Fn&& fn) {
    const Box b = DiskBox(g, cx, cy, r);
    ForRegion(b, [&](int x, int y) { return InDisk(x, y, cx, cy, r) ? fn(x, y) : true; });
}

double NumberOf(const RValue& v) {
    return v.Kind() == VALUE_REAL ? v.val : v.ToReal();
}

// Null for no cells, and when they are refused (reported by the memory manager).
RValue* NewCells(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    const std::uint64_t cells = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h);
    return static_cast<RValue*>(Ds_Allocate(static_cast<std::size_t>(cells) * sizeof(RValue), true));
}

// Drops the references the cells hold but leaves the records as they are, so the caller must free
// or overwrite the block next.
void ReleaseCells(RValue* cells, int n) {
    for (int i = 0; i < n; ++i) cells[i].Release();
}

} // namespace

void DsGrid_ApplyOp(int op, RValue& cell, const RValue& v, DS_GCProxy*& proxy, CDS_Grid* grid) {
    switch (op) {
        case 1: {
            // The old value is released after the new one is stored, because v may depend on
            // something that the old value alone keeps alive.
            RValue old = cell;
            Ds_StoreInto(cell, v, proxy, DS_KIND_GRID, grid);
            old.Release();
            return;
        }
        case 2: {
            const bool cellString = cell.kind == VALUE_STRING, valueString = v.kind == VALUE_STRING;
            if (cellString && valueString) {
                // Joined in a 1,024-byte buffer: at most 1,023 bytes of text.
                char buffer[1024];
                const char* a = cell.GetStringOrEmpty();
                const char* b = v.GetStringOrEmpty();
                const std::size_t na = std::min<std::size_t>(std::strlen(a), 1023);
                // The cell's text has priority: if it takes 1,000 bytes, at most 23 bytes of v
                // follow.
                const std::size_t nb = std::min<std::size_t>(std::strlen(b), 1023 - na);
                std::memcpy(buffer, a, na);
                std::memcpy(buffer + na, b, nb);
                buffer[na + nb] = '\0';
                cell.SetString(buffer);
                return;
            }
            // Values that cannot be added, a string with a number or anything with an object, turn
            // the addition into a plain set.
            if (cell.Kind() == VALUE_OBJECT || v.Kind() == VALUE_OBJECT || cellString != valueString) {
                DsGrid_ApplyOp(1, cell, v, proxy, grid);
                return;
            }
            // Both operands are read before the release, since the cell is an operand as well as
            // the target.
            const double sum = NumberOf(cell) + NumberOf(v);
            cell.Release();
            cell.InitNumber(sum);
            return;
        }
        case 3: {
            // Multiplying leaves the cell unchanged when either side is a string, unlike adding,
            // which may replace it.
            if (cell.Kind() == VALUE_STRING || v.Kind() == VALUE_STRING) return;
            const double product = NumberOf(cell) * NumberOf(v);
            cell.Release();
            cell.InitNumber(product);
            return;
        }
        default:
            return;
    }
}

CDS_Grid::CDS_Grid(int w, int h) {
    SetSize(w, h);
}

CDS_Grid::~CDS_Grid() {
    if (cells) ReleaseCells(cells, width * height);
    std::free(cells);
    cells = nullptr;
    width = height = 0;
    Ds_DetachProxy(proxy);
}

void CDS_Grid::Store(int x, int y, const RValue& v) {
    DsGrid_ApplyOp(1, *Cell(x, y), v, proxy, this);
}

// The old contents are gone before the new block is requested, so a refusal cannot bring them
// back. A zero or negative side is no refusal: the cells are null, the given sizes are kept and
// the answer is true. The proxy stays attached.
bool CDS_Grid::SetSize(int w, int h) {
    if (cells) ReleaseCells(cells, width * height);
    std::free(cells);
    cells = NewCells(w, h);
    const bool refused = !cells && w > 0 && h > 0;
    width = refused ? 0 : w;
    height = refused ? 0 : h;
    return !refused;
}

bool CDS_Grid::Resize(int w, int h) {
    RValue* old = cells;
    const int ow = width, oh = height;
    RValue* fresh = NewCells(w, h);
    // Null for a positive size means refusal. Returning before any member changes is what keeps
    // the grid as it was.
    if (!fresh && w > 0 && h > 0) return false;
    cells = fresh;
    width = w;
    height = h;
    if (!cells) {
        if (old) ReleaseCells(old, ow * oh);
        std::free(old);
        return true;
    }
    if (proxy) GC_PushLocalRoot(proxy);
    // Only the overlap is copied, and the stride changes with the width: going from 4x3 to 2x5,
    // cell (1, 2) moves from index 9 to index 5. Cells beyond the overlap stay as the cleared
    // allocation left them. The copies take their own references, so the old cells are released
    // afterwards.
    for (int y = 0; y < std::min(oh, h); ++y)
        for (int x = 0; x < std::min(ow, w); ++x) cells[x + y * w].CopyInit(old[x + y * ow]);
    if (proxy) GC_PopLocalRoots(1);
    if (old) ReleaseCells(old, ow * oh);
    std::free(old);
    return true;
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // Copying a grid onto itself must stop here, because SetSize would release the very cells that
    // are to be read.
    if (!source || source == this) return;
    SetSize(source->width, source->height);
    if (source->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_GRID, this);
    // Covers an empty source as well as refused storage; past this point both grids have the same
    // size, so one index serves both.
    if (!cells) return;
    if (proxy) GC_PushLocalRoot(proxy);
    for (int i = 0; i < width * height; ++i) cells[i].CopyInit(source->cells[i]);
    if (proxy) GC_PopLocalRoots(1);
}

void CDS_Grid::SetAll(const RValue& v) {
    ForRegion(Region(*this, 0, 0, width - 1, height - 1), [&](int x, int y) {
        Store(x, y, v);
        return true;
    });
}

// Unlike the region and disk forms, which clip silently, a single write outside the grid is
// reported. The id serves the message alone.
void CDS_Grid::ApplyAt(int id, int op, int x, int y, const RValue& v) {
    if (!Inside(x, y)) {
        g_OutputConsole->Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, width,
                                height);
        return;
    }
    DsGrid_ApplyOp(op, *Cell(x, y), v, proxy, this);
}

void CDS_Grid::ApplyRegion(int op, int x1, int y1, int x2, int y2, const RValue& v) {
    ForRegion(Region(*this, x1, y1, x2, y2), [&](int x, int y) {
        DsGrid_ApplyOp(op, *Cell(x, y), v, proxy, this);
        return true;
    });
}

void CDS_Grid::ApplyDisk(int op, double cx, double cy, double r, const RValue& v) {
    ForDisk(*this, cx, cy, r, [&](int x, int y) {
        DsGrid_ApplyOp(op, *Cell(x, y), v, proxy, this);
        return true;
    });
}

// Copies or combines a source rectangle so that its top left lands on (x, y), clipped to both
// grids. Coordinates are long long so that shifting by an x or y near the int minimum does not
// overflow.
void CDS_Grid::ApplyGridRegion(int op, CDS_Grid* s, int x1, int y1, int x2, int y2, int x, int y) {
    long long sx0 = std::max(std::min(x1, x2), 0), sx1 = std::min(s->width - 1, std::max(x1, x2));
    long long sy0 = std::max(std::min(y1, y2), 0), sy1 = std::min(s->height - 1, std::max(y1, y2));
    const long long dx = std::max(x, 0), dy = std::max(y, 0);
    // A negative target skips the source columns that would fall off the left edge: with x = -2
    // and sx0 = 0, reading starts at column 2 and writing at column 0.
    if (x < 0) sx0 -= x;
    if (y < 0) sy0 -= y;
    // Trims the far end to what fits in the target: with width 10, dx 8 and sx0 0 the last source
    // column is at most 1, so two columns are written.
    sx1 = std::min<long long>(sx1, width - 1 - (dx - sx0));
    sy1 = std::min<long long>(sy1, height - 1 - (dy - sy0));
    if (sx1 < sx0 || sy1 < sy0) return;
    if (s->proxy && !proxy) proxy = new DS_GCProxy(DS_KIND_GRID, this);
    // Within one grid the rectangles may overlap, so the walk runs away from the target. Moving
    // columns 0..3 to start at 1 handles column 3 first; going upwards would read column 1 after
    // it had been overwritten.
    const bool xDown = sx0 < dx, yDown = sy0 < dy;
    for (long long i = 0; i <= sx1 - sx0; ++i) {
        const long long sx = xDown ? sx1 - i : sx0 + i;
        for (long long j = 0; j <= sy1 - sy0; ++j) {
            const long long sy = yDown ? sy1 - j : sy0 + j;
            const long long tx = dx + sx - sx0, ty = dy + sy - sy0;
            if (sx < 0 || sy < 0 || sx >= s->width || sy >= s->height || tx < 0 || ty < 0 || tx >= width ||
                ty >= height)
                continue;
            // A copy first: within one grid the source cell may be the destination.
            RValue value;
            value.CopyInit(*s->Cell(static_cast<int>(sx), static_cast<int>(sy)));
            DsGrid_ApplyOp(op, *Cell(static_cast<int>(tx), static_cast<int>(ty)), value, proxy, this);
            value.Release();
        }
    }
}

namespace {
// Shared by the four minimum and maximum calls: sign 1 looks for the largest, -1 for the smallest.
// The walk keeps a pointer into the grid and copies the winner once at the end. With no cells
// visited, out is left untouched.
template <typename Walk> void Extreme(CDS_Grid& g, RValue& out, int sign, const char* warning, Walk&& walk) {
    const RValue* best = nullptr;
    bool mixed = false;
    walk([&](int x, int y) {
        const RValue* cell = g.Cell(x, y);
        if (!best) {
            best = cell;
            return true;
        }
        if ((best->kind == VALUE_STRING) != (cell->kind == VALUE_STRING)) mixed = true;
        // Strictly below zero, so cells that compare equal within g_DsPrecision leave the earlier
        // one as the winner.
        if (Ds_Compare(*best, *cell) * sign < 0) best = cell;
        return true;
    });
    if (best) {
        out.Release();
        out.CopyInit(*best);
    }
    if (mixed && g_DsGridVerbose) g_OutputConsole->Output("%s", warning);
}
} // namespace

void CDS_Grid::GetMax(RValue& out, int x1, int y1, int x2, int y2) {
    Extreme(*this, out, 1, "Warning:: ds_grid_get_max called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForRegion(Region(*this, x1, y1, x2, y2), fn); });
}
void CDS_Grid::GetMin(RValue& out, int x1, int y1, int x2, int y2) {
    Extreme(*this, out, -1, "Warning:: ds_grid_get_min called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForRegion(Region(*this, x1, y1, x2, y2), fn); });
}
void CDS_Grid::GetDiskMax(RValue& out, double cx, double cy, double r) {
    Extreme(*this, out, 1, "Warning:: ds_grid_get_disk_max called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForDisk(*this, cx, cy, r, fn); });
}
void CDS_Grid::GetDiskMin(RValue& out, double cx, double cy, double r) {
    Extreme(*this, out, -1, "Warning:: ds_grid_get_disk_min called on grid with mix of strings and numerical values\n",
            [&](auto&& fn) { ForDisk(*this, cx, cy, r, fn); });
}

namespace {
void SumRegion(CDS_Grid& g, RValue& out, int x1, int y1, int x2, int y2, bool mean) {
    double sum = 0;
    long long n = 0;
    ForRegion(Region(g, x1, y1, x2, y2), [&](int x, int y) {
        // Each cell is converted to a number and counted, whereas SumDisk takes notice of plain
        // reals alone. An empty region gives 0 for both sum and mean.
        sum += Arg_GetReal(g.Cell(x, y), 0);
        ++n;
        return true;
    });
    out.Release();
    out.InitNumber(mean && n > 0 ? sum / static_cast<double>(n) : sum);
}
void SumDisk(CDS_Grid& g, RValue& out, double cx, double cy, double r, bool mean) {
    double sum = 0;
    long long n = 0;
    ForDisk(g, cx, cy, r, [&](int x, int y) {
        const RValue* cell = g.Cell(x, y);
        // Other kinds add neither to the sum nor to the count, so cells 4, "a" and 8 have a mean
        // of 6.
        if (cell->kind == VALUE_REAL) sum += cell->val, ++n;
        return true;
    });
    out.Release();
    out.InitNumber(mean && n > 0 ? sum / static_cast<double>(n) : sum);
}
} // namespace

void CDS_Grid::GetSum(RValue& out, int x1, int y1, int x2, int y2) {
    SumRegion(*this, out, x1, y1, x2, y2, false);
}
void CDS_Grid::GetMean(RValue& out, int x1, int y1, int x2, int y2) {
    SumRegion(*this, out, x1, y1, x2, y2, true);
}
void CDS_Grid::GetDiskSum(RValue& out, double cx, double cy, double r) {
    SumDisk(*this, out, cx, cy, r, false);
}
void CDS_Grid::GetDiskMean(RValue& out, double cx, double cy, double r) {
    SumDisk(*this, out, cx, cy, r, true);
}

namespace {
void Found(RValue& out, int what, int x, int y) {
    out.Release();
    out.InitNumber(what == 0 ? 1 : what == 1 ? x : y);
}
// Written before a search so that finding nothing needs no further step: 0 for the existence test,
// and -1 for a position, which no cell has.
void Preset(RValue& out, int what) {
    out.Release();
    out.InitNumber(what == 0 ? 0 : -1);
}
} // namespace

void CDS_Grid::ValueSearch(RValue& out, int what, int x1, int y1, int x2, int y2, const RValue& v) {
    Preset(out, what);
    ForRegion(Region(*this, x1, y1, x2, y2), [&](int x, int y) {
        // Equality uses the containers' tolerance. With matches at (0, 3) and (1, 0), the column
        // order reports (0, 3).
        if (Ds_Compare(*Cell(x, y), v) != 0) return true;
        Found(out, what, x, y);
        return false;
    });
}

void CDS_Grid::ValueDiskSearch(RValue& out, int what, double cx, double cy, double r, const RValue& v) {
    Preset(out, what);
    ForDisk(*this, cx, cy, r, [&](int x, int y) {
        if (Ds_Compare(*Cell(x, y), v) != 0) return true;
        Found(out, what, x, y);
        return false;
    });
}

void CDS_Grid::Sort(int column, int direction) {
    if (column < 0 || column >= width || height <= 0) return;
    std::vector<int> rows(static_cast<std::size_t>(height));
    std::iota(rows.begin(), rows.end(), 0);
    // Sorts row numbers, not rows, by their cell in the chosen column; a negative direction
    // reverses the comparison, and 0 makes all rows equal.
    QuickSort(rows.data(), height,
              [&](int a, int b) { return Ds_Compare(*Cell(column, a), *Cell(column, b)) * direction; });
    // Whole rows move as raw records: nothing is released or retained.
    const std::size_t rowBytes = sizeof(RValue) * static_cast<std::size_t>(width);
    // A full snapshot is needed because a row may be overwritten before another position asks for
    // it: with rows {2, 0, 1}, row 0 receives old row 2, and row 1 then needs old row 0.
    std::vector<RValue> temporary(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::memcpy(static_cast<void*>(temporary.data()), cells, rowBytes * static_cast<std::size_t>(height));
    for (int j = 0; j < height; ++j)
        if (rows[j] != j)
            std::memcpy(static_cast<void*>(cells + static_cast<std::size_t>(j) * width),
                        temporary.data() + static_cast<std::size_t>(rows[j]) * width, rowBytes);
}

void CDS_Grid::Shuffle() {
    // Eight swaps per cell, so a 4x3 grid makes 96 rounds; a grid with a zero side makes none and
    // draws no numbers.
    const long long draws = 8LL * width * height;
    for (long long k = 0; k < draws; ++k) {
        // Drawn from the game's generator in this order, so a seeded game shuffles alike.
        const int x1 = static_cast<int>(Random_Int(width)), x2 = static_cast<int>(Random_Int(width));
        const int y1 = static_cast<int>(Random_Int(height)), y2 = static_cast<int>(Random_Int(height));
        // Skipped after the four draws, so a round uses up the same number of random values
        // whether or not it swaps.
        if (x1 == x2 && y1 == y2) continue;
        QuickSort_SwapWhole(*Cell(x1, y1), *Cell(x2, y2));
    }
}

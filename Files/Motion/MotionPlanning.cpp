// Motion planning: grids of free and blocked cells searched breadth-first for a shortest path that
// is written into a path asset, and straight-line and potential-field stepping of self towards a
// goal (one step a call, or simulated into a path with self put back afterwards).
#include "Files/Code/Convert.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/Error.h"
#include "Files/Code/MethodCall.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Motion/MotionPlanning.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Option/Options.h"
#include "Files/Path/Path_Class.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A named namespace: the area is built as one unit with its neighbours.
namespace motion_planning {

constexpr float kPi = 3.1415927f;
// A negative mark cannot clash with the search, whose distances are positive, nor with 0, which
// means free.
constexpr std::int32_t kBlocked = -1;

// Between searches a cell holds 0 (free) or kBlocked. Positive values exist only while FindPath
// runs, and it wipes them before it returns. Code that writes cells must keep to those two values,
// since the search enters a cell only when it is exactly 0.
struct CGrid {
    virtual ~CGrid() = default;
    // The cell sizes are divisors wherever a point is turned into a cell, so they must never be 0;
    // F_GridCreate raises them to at least 1.
    std::int32_t left = 0, top = 0, cellWidth = 1, cellHeight = 1, columns = 0, rows = 0;
    std::vector<std::int32_t> cells; // column-major: cell (h, v) at v + h * rows
    // There is no bounds check here, so callers test Inside or clamp first. With 10 rows, cell (2,
    // 3) sits at 3 + 2 * 10 = 23.
    std::int32_t& At(int h, int v) { return cells[static_cast<std::size_t>(v) + static_cast<std::size_t>(h) * rows]; }
    bool Inside(int h, int v) const { return h >= 0 && h < columns && v >= 0 && v < rows; }
};

// The table owns its grids, and a grid's position in it is the index handed to scripts. A
// destroyed grid leaves a null slot, so the other indices stay valid.
std::vector<CGrid*>& Grids() {
    static std::vector<CGrid*> grids;
    return grids;
}

// Gives null both for an index outside the table and for the slot of a destroyed grid, so callers
// need one null test only.
CGrid* GridAt(int index) {
    auto& grids = Grids();
    return index >= 0 && static_cast<std::size_t>(index) < grids.size() ? grids[static_cast<std::size_t>(index)]
                                                                        : nullptr;
}

// The breadth-first queue shared by every grid: a ring of cell indices whose capacity is a power of
// two, 4,096 at the first use and doubled when a push would fill it; it is kept between searches.
class SearchQueue {
public:
    void Push(std::int32_t cell) {
        if (m_ring.empty()) m_ring.assign(4096, 0);
        // Growing one short of full keeps a slot empty: with 4,096 slots and 4,095 cells waiting,
        // the next push doubles the ring first.
        if (m_count + 1 >= static_cast<std::int64_t>(m_ring.size())) Grow();
        m_ring[m_tail] = cell;
        // The mask wraps the index and works only because the size is a power of two: 4095 + 1 =
        // 4096, and 4096 & 4095 = 0.
        m_tail = (m_tail + 1) & (m_ring.size() - 1);
        ++m_count;
    }
    bool Pop(std::int32_t* cell) {
        // This test comes before the ring is touched, so popping is allowed even when nothing was
        // ever pushed and the ring has no storage.
        if (m_count == 0) return false;
        *cell = m_ring[m_head];
        m_head = (m_head + 1) & (m_ring.size() - 1);
        --m_count;
        return true;
    }
    // Only the positions are reset. The storage stays, so a later search need not allocate it
    // again.
    void Clear() { m_head = m_tail = 0, m_count = 0; }

private:
    void Grow() {
        std::vector<std::int32_t> bigger(m_ring.size() * 2);
        // Entries are copied in queue order starting at the head, which straightens out a ring
        // that had wrapped round its end. That is why the head can restart at 0 and the tail at
        // the count.
        for (std::int64_t k = 0; k < m_count; ++k) bigger[k] = m_ring[(m_head + k) & (m_ring.size() - 1)];
        m_ring.swap(bigger);
        m_head = 0;
        m_tail = static_cast<std::size_t>(m_count);
    }
    std::vector<std::int32_t> m_ring;
    std::size_t m_head = 0, m_tail = 0;
    std::int64_t m_count = 0;
};
// One queue serves every grid, so two searches must not overlap; FindPath clears it before use.
SearchQueue& Queue() {
    static SearchQueue queue;
    return queue;
}

// One set of values shared by every instance that steps. The two rotations are in degrees, and
// ahead is a multiple of the step length, not a distance.
struct PotentialSettings {
    float maxRotation = 30, rotationStep = 10, ahead = 3;
    bool onTheSpot = true;
};
PotentialSettings& Potential() {
    static PotentialSettings settings;
    return settings;
}

// ---- Grids

void SetRectangle(CGrid* g, int x1, int y1, int x2, int y2, std::int32_t value) {
    // Integer division truncating towards zero, the ends clamped into the grid.
    const int c1 = std::max(0, (std::min(x1, x2) - g->left) / g->cellWidth);
    // With left 0, width 32 and 10 columns, x from 40 to 100 covers columns 1 to 3. When the
    // rectangle lies wholly beyond the right edge, c1 ends up greater than c2 and the loops do
    // nothing.
    const int c2 = std::min((std::max(x1, x2) - g->left) / g->cellWidth, g->columns - 1);
    const int r1 = std::max(0, (std::min(y1, y2) - g->top) / g->cellHeight);
    const int r2 = std::min((std::max(y1, y2) - g->top) / g->cellHeight, g->rows - 1);
    for (int h = c1; h <= c2; ++h)
        for (int v = r1; v <= r2; ++v) g->At(h, v) = value;
}

// Blocks the cells an instance covers. Its bounding box picks the range of cells; each is then
// blocked outright or only after a collision test. Cells are never freed here, so several
// instances can be added one after another.
void AddInstance(CGrid* g, CInstance* inst, bool precise) {
    // The box is drawn in by this much on each side so that an edge lying exactly on a cell border
    // does not claim the next cell. With cells 32 wide, a right edge at 64 gives column 1 with the
    // margin and column 2 without it.
    const float e = g_Options.collisionCompatibility ? 0.0f : 0.0001f;
    // Must run before the bbox fields are read below, since the cell range is worked out from
    // them.
    inst->ComputeBoundingBox();
    const auto cell = [](float offset, int size) { return static_cast<int>(std::trunc(offset / float(size))); };
    const int c1 = std::max(0, cell(inst->bbox_left + e - float(g->left), g->cellWidth));
    const int c2 = std::min(cell(inst->bbox_right - e - float(g->left), g->cellWidth), g->columns - 1);
    const int r1 = std::max(0, cell(inst->bbox_top + e - float(g->top), g->cellHeight));
    const int r2 = std::min(cell(inst->bbox_bottom - e - float(g->top), g->cellHeight), g->rows - 1);
    // A sprite's rotated-rectangle collision is tested cell by cell even without precise.
    const CSprite* sprite = inst->mask_index < 0 ? Sprite_Data(inst->sprite_index) : nullptr;
    // An instance with its own mask has a null sprite here, so for it only precise decides whether
    // the cells are tested.
    const bool test = precise || (sprite && sprite->collisionKind == 2);
    for (int h = c1; h <= c2; ++h)
        for (int v = r1; v <= r2; ++v) {
            std::int32_t& c = g->At(h, v);
            if (!test) {
                c = kBlocked;
                continue;
            }
            // A cell that is already blocked cannot change, so the collision test is skipped.
            if (c == kBlocked) continue;
            const float x1 = float(h * g->cellWidth + g->left), y1 = float(v * g->cellHeight + g->top);
            // The far corner is one less than the next cell's start: a cell 32 wide at 0 is tested
            // from 0 to 31.
            if (inst->CollideRectangle(x1, y1, x1 + float(g->cellWidth) - 1, y1 + float(g->cellHeight) - 1, precise))
                c = kBlocked;
        }
}

// The cell a point falls in, by integer division truncating towards zero.
void CellOf(const CGrid* g, int x, int y, int* h, int* v) {
    *h = (x - g->left) / g->cellWidth;
    *v = (y - g->top) / g->cellHeight;
}

// Marks each reached cell with its distance from the start plus one, then walks from the goal back
// down the marks. The path is changed only when a route is found; otherwise it keeps its old
// points.
bool FindPath(CGrid* g, CPath* path, int xs, int ys, int xg, int yg, bool diagonal) {
    int hs, vs, hg, vg;
    CellOf(g, xs, ys, &hs, &vs);
    CellOf(g, xg, yg, &hg, &vg);
    // The order matters: At may be used only once Inside has passed for both cells. It also
    // ensures rows is not 0 for the division further down.
    if (!g->Inside(hs, vs) || !g->Inside(hg, vg) || g->At(hs, vs) == kBlocked || g->At(hg, vg) == kBlocked)
        return false;
    SearchQueue& queue = Queue();
    // A search that reached its goal stops with cells still waiting, so the queue has to be
    // emptied here.
    queue.Clear();
    const auto index = [g](int h, int v) { return v + h * g->rows; };
    // Open means inside, not blocked and not yet marked. As a cell is marked the moment it is
    // queued, none is queued twice.
    const auto open = [g](int h, int v) { return g->Inside(h, v) && g->At(h, v) == 0; };
    // The start counts as 1, not 0, so that it no longer looks open. On a free row, a goal three
    // cells to the right is marked 4.
    g->At(hs, vs) = 1;
    queue.Push(index(hs, vs));
    bool found = false;
    std::int32_t cell;
    while (queue.Pop(&cell)) {
        // Undoes index(): with 10 rows, 23 gives h = 2 and v = 3.
        const int h = cell / g->rows, v = cell % g->rows;
        if (h == hg && v == vg) {
            found = true;
            break;
        }
        const std::int32_t next = g->At(h, v) + 1;
        // All four are read before any is marked, because take() makes a cell stop being open and
        // the diagonal tests below need the earlier answers.
        const bool left = open(h - 1, v), right = open(h + 1, v), up = open(h, v - 1), down = open(h, v + 1);
        const auto take = [&](int nh, int nv) {
            g->At(nh, nv) = next;
            queue.Push(index(nh, nv));
        };
        if (left) take(h - 1, v);
        if (right) take(h + 1, v);
        if (up) take(h, v - 1);
        if (down) take(h, v + 1);
        if (diagonal) {
            // A diagonal needs both cells beside it to have been open, so a route never squeezes
            // past the corner of a blocked cell.
            if (left && down && open(h - 1, v + 1)) take(h - 1, v + 1);
            if (left && up && open(h - 1, v - 1)) take(h - 1, v - 1);
            if (right && down && open(h + 1, v + 1)) take(h + 1, v + 1);
            if (right && up && open(h + 1, v - 1)) take(h + 1, v - 1);
        }
    }
    if (found) {
        // The route from the goal back to the start, then reversed into the path at once.
        std::vector<PathPoint> points{{float(xg), float(yg), 100}};
        // Outside the grid reads as blocked. The wanted mark is at least 1 during the walk back,
        // so neither blocked cells, cells outside nor unreached ones (0) can match it.
        const auto distance = [g](int h, int v) { return g->Inside(h, v) ? g->At(h, v) : kBlocked; };
        const auto notBlocked = [g](int h, int v) { return g->Inside(h, v) && g->At(h, v) != kBlocked; };
        int h = hg, v = vg;
        while (!(h == hs && v == vs)) {
            const std::int32_t want = g->At(h, v) - 1;
            // The first neighbour with the wanted mark wins, so straight steps are preferred to
            // diagonal ones. Only the first four entries are used when diagonals are off.
            const int steps[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            bool moved = false;
            for (int k = 0; k < (diagonal ? 8 : 4) && !moved; ++k) {
                const int nh = h + steps[k][0], nv = v + steps[k][1];
                if (distance(nh, nv) != want) continue;
                // The corner rule of the search again, but asking only for not blocked: by now the
                // side cells may carry marks and would no longer count as open.
                if (k >= 4 && !(notBlocked(nh, v) && notBlocked(h, nv))) continue;
                h = nh, v = nv, moved = true;
            }
            if (!moved) break; // cannot happen with consistent distances; never loop for ever
            // Cells in between contribute their centres, while the two ends use the exact points
            // asked for. The start cell is therefore left out here. If start and goal share a
            // cell, the path is just those two points.
            if (!(h == hs && v == vs))
                points.push_back({float(h * g->cellWidth + g->left) + float(g->cellWidth) * 0.5f,
                                  float(v * g->cellHeight + g->top) + float(g->cellHeight) * 0.5f, 100});
        }
        points.push_back({float(xs), float(ys), 100});
        std::reverse(points.begin(), points.end());
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->SetPoints(std::move(points));
    }
    // The marks are wiped whether or not a route was found. Any left behind would look like closed
    // cells to the next search.
    for (std::int32_t& c : g->cells)
        if (c > 0) c = 0;
    return found;
}

// ---- Stepping

float PointDirection(float x1, float y1, float x2, float y2) {
    // Degrees run anticlockwise with y growing downwards, so straight down is 270 and straight up
    // is 90. Two equal points give 0.
    if (x2 == x1) return y2 > y1 ? 270.0f : y2 < y1 ? 90.0f : 0.0f;
    // atan2 sees y growing downwards, so its sign is turned round: an offset of (1, 1) gives 45
    // and becomes 315.
    const float a = std::atan2(y2 - y1, x2 - x1) * 180.0f / kPi;
    return a <= 0 ? -a : 360.0f - a;
}

// What the planners avoid: instances of an object (object >= 0), any instance (check all), or solid
// ones.
struct Avoid {
    bool all = false;
    int object = -1;
};
// The object test takes precedence over all; with neither set, only the solid test remains.
bool Free(CInstance* self, float x, float y, const Avoid& avoid) {
    if (avoid.object >= 0) return !Command_PlaceMeeting(self, avoid.object, x, y);
    if (avoid.all) return Command_PlaceEmpty(self, x, y, -3);
    return Command_PlaceFree(self, x, y);
}

// Returns true when the goal was within one step, even if the way there was not free and self
// stayed put. When blocked, neither position nor direction changes.
bool LinearStep(CInstance* self, float x, float y, float step, const Avoid& avoid) {
    if (self->x == x && self->y == y) return true;
    const float dx = x - self->x, dy = y - self->y, d = std::sqrt(dx * dx + dy * dy);
    const bool within = d <= step;
    // From (0, 0) towards (30, 40) with step 10, d is 50 and the candidate is (6, 8). Within reach
    // the goal's own coordinates are used, so later tests for equality with the goal hold exactly.
    const float cx = within ? x : self->x + dx / d * step, cy = within ? y : self->y + dy / d * step;
    if (Free(self, cx, cy, avoid)) {
        self->SetDirection(PointDirection(self->x, self->y, cx, cy));
        self->SetPosition(cx, cy);
    }
    return within;
}

float Normalised(float a) {
    // fmod keeps the sign of its input: 370 becomes 10, while -30 stays -30 and needs the 360
    // added to give 330.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Moves self one step in direction a, or changes nothing and returns false if the turn is too
// sharp or either of two places is not free.
bool TryDirection(CInstance* self, float a, float step, const Avoid& avoid) {
    const PotentialSettings& p = Potential();
    a = Normalised(a);
    float turn = std::fabs(a - Normalised(self->direction));
    // Takes the shorter way round: between 350 and 10 the plain difference is 340, the real turn
    // 20.
    if (turn > 180) turn = 360 - turn;
    if (turn > p.maxRotation) return false;
    const float c = std::cos(a * kPi / 180.0f), s = std::sin(a * kPi / 180.0f);
    // The look ahead comes first: with step 4 and ahead 3, the place 12 away must be free as well
    // as the one 4 away. Places between them are not tested. The sine is subtracted because y
    // grows downwards.
    if (!Free(self, self->x + c * step * p.ahead, self->y - s * step * p.ahead, avoid)) return false;
    const float nx = self->x + c * step, ny = self->y - s * step;
    if (!Free(self, nx, ny, avoid)) return false;
    self->SetDirection(a);
    self->SetPosition(nx, ny);
    return true;
}

// Like LinearStep, true means that the goal was within one step, not that self arrived. A false
// result covers a normal move, a turn on the spot and no change at all.
bool PotentialStep(CInstance* self, float x, float y, float step, const Avoid& avoid) {
    if (self->x == x && self->y == y) return true;
    const float dx = x - self->x, dy = y - self->y;
    // The last step goes straight to the goal and ignores the limit on turning.
    if (std::sqrt(dx * dx + dy * dy) <= step) {
        LinearStep(self, x, y, step, avoid);
        return true;
    }
    const PotentialSettings& p = Potential();
    const float g = PointDirection(self->x, self->y, x, y);
    // Fans out from the goal's direction, trying each angle on one side and then the other. With
    // the default of 10 it tries 0, 10, 20 and so on up to 170. The loop ends only because
    // rotationStep is above 0.
    for (float m = 0; m < 180; m += p.rotationStep)
        if (TryDirection(self, g - m, step, avoid) || TryDirection(self, g + m, step, avoid)) return false;
    // With every direction refused, turning brings other directions within maxRotation for the
    // next call.
    if (p.onTheSpot) self->SetDirection(self->direction + p.maxRotation);
    return false;
}

// Self's place and direction, put back when the simulation of a path is over.
struct KeepPlace {
    explicit KeepPlace(CInstance* i) : self(i), x(i->x), y(i->y), direction(i->direction) {}
    // Being a destructor, this also runs on the early returns of the path functions, so a failed
    // simulation leaves self where it was.
    ~KeepPlace() {
        self->SetPosition(x, y);
        self->SetDirection(direction);
    }
    CInstance* self;
    float x, y, direction;
};

// Returns null after reporting the error, so callers just stop.
CPath* PathArg(RValue* args, int i) {
    const int index = Arg_GetInt32(args, i);
    if (!Path_Exists(index)) {
        Error_Report("Trying to assign to a non-existing path.");
        return nullptr;
    }
    return Path_Get(index);
}

// A simulated route: its points gathered and handed to the path at once when the simulation ends,
// its length (a straight open path's) kept as it grows.
class Route {
public:
    // The start is added at once, so even a simulation that fails on its first step leaves a path
    // of one point.
    Route(CPath* path, CInstance* self) : m_path(path) { Add(self->x, self->y); }
    // Runs however the simulation ends, so a failed one also replaces the path's old contents with
    // the points gathered so far.
    ~Route() {
        m_path->Clear();
        m_path->SetKind(0);
        m_path->SetClosed(false);
        m_path->SetPoints(std::move(m_points));
    }
    void Add(float x, float y) {
        if (!m_points.empty()) {
            const float dx = x - m_points.back().x, dy = y - m_points.back().y;
            m_length += std::sqrt(dx * dx + dy * dy);
        }
        m_points.push_back({x, y, 100});
    }
    float Length() const { return m_length; }

private:
    CPath* m_path;
    std::vector<PathPoint> m_points;
    float m_length = 0;
};

// Repeats LinearStep until the goal is within reach. A step of 0 or less is refused before the
// Route exists, so the path is then left untouched.
bool LinearPath(CInstance* self, CPath* path, float xg, float yg, float step, const Avoid& avoid) {
    if (step <= 0) return false;
    KeepPlace kept(self);
    Route route(path, self);
    for (;;) {
        if (self->x == xg && self->y == yg) break;
        const float x = self->x, y = self->y;
        if (LinearStep(self, xg, yg, step, avoid)) break;
        // Nothing else moves during the simulation, so a step that left self in place would do the
        // same again and the loop would never end.
        if (self->x == x && self->y == y) return false;
        route.Add(self->x, self->y);
    }
    route.Add(xg, yg);
    return true;
}

// Repeats PotentialStep under two limits, one on the route's length and one on calls without
// progress, because such steps can circle or get stuck. Refused arguments leave the path as it
// was.
bool PotentialPath(CInstance* self, CPath* path, float xg, float yg, float step, float factor, const Avoid& avoid) {
    if (factor < 1 || step <= 0) return false;
    // Measured before self starts to move: with the goal 100 away and factor 3, the route may grow
    // to 300. A factor below 1 is refused, as no route is shorter than the straight line.
    const float limit = std::sqrt((xg - self->x) * (xg - self->x) + (yg - self->y) * (yg - self->y)) * factor;
    KeepPlace kept(self);
    Route route(path, self);
    float length = route.Length();
    int stalls = 0;
    for (;;) {
        if (self->x == xg && self->y == yg) break;
        const float dx = xg - self->x, dy = yg - self->y;
        if (std::sqrt(dx * dx + dy * dy) <= step) {
            if (Free(self, xg, yg, avoid)) self->SetPosition(xg, yg);
            break;
        }
        PotentialStep(self, xg, yg, step, avoid);
        // A turn on the spot adds the same point again, which leaves the length unchanged and so
        // counts as a stall below.
        route.Add(self->x, self->y);
        const float now = route.Length();
        if (now > limit) return false;
        if (now != length) {
            length = now;
            // Only stalls in a row count. At the default of 30 degrees a full turn on the spot
            // takes 12 calls, so self can turn right round several times before the 101st stall
            // gives up.
            stalls = 0;
        } else if (++stalls > 100) {
            return false;
        }
    }
    route.Add(xg, yg);
    return true;
}

// ---- Built-ins

CGrid* GridArg(RValue* args) {
    return GridAt(Arg_GetInt32(args, 0));
}

QF_BUILTIN(F_GridCreate) {
    auto* g = new CGrid;
    g->left = Arg_GetInt32(args, 0);
    g->top = Arg_GetInt32(args, 1);
    // A grid of no cells, or cells of no size, holds nothing to search; sizes and counts whose
    // product would overflow are refused the same way.
    const std::int64_t columns = std::max(0, Arg_GetInt32(args, 2)), rows = std::max(0, Arg_GetInt32(args, 3));
    g->cellWidth = std::max(1, Arg_GetInt32(args, 4));
    g->cellHeight = std::max(1, Arg_GetInt32(args, 5));
    // Each count fits in 32 bits, so the 64-bit product cannot overflow. The limit of 2^28 cells
    // also keeps every cell index within the 32-bit entries of the search queue.
    if (columns * rows > (std::int64_t(1) << 28)) {
        Error_Report("mp_grid_create :: a grid of %lld x %lld cells is too large", static_cast<long long>(columns),
                     static_cast<long long>(rows));
        delete g;
        Result_Number(result, -1);
        return;
    }
    g->columns = static_cast<std::int32_t>(columns);
    g->rows = static_cast<std::int32_t>(rows);
    g->cells.assign(static_cast<std::size_t>(columns * rows), 0);
    auto& grids = Grids();
    auto slot = std::find(grids.begin(), grids.end(), nullptr);
    // The first empty slot is reused before the table grows. insert may move the table's storage,
    // so the iterator it returns replaces the old one.
    if (slot == grids.end()) slot = grids.insert(grids.end(), nullptr);
    *slot = g;
    Result_Number(result, static_cast<double>(slot - grids.begin()));
}
QF_BUILTIN(F_GridDestroy) {
    const int index = Arg_GetInt32(args, 0);
    if (CGrid* g = GridAt(index)) {
        delete g;
        // The slot is emptied, not erased: erasing would shift the later grids and make their
        // indices point at the wrong ones.
        Grids()[static_cast<std::size_t>(index)] = nullptr;
    }
}
QF_BUILTIN(F_GridClearAll) {
    if (CGrid* g = GridArg(args)) std::fill(g->cells.begin(), g->cells.end(), 0);
}
template <std::int32_t kValue> void SetCell(RValue* args) {
    CGrid* g = GridArg(args);
    const int h = Arg_GetInt32(args, 1), v = Arg_GetInt32(args, 2);
    // A cell outside the grid, or a grid that does not exist, is silently ignored.
    if (g && g->Inside(h, v)) g->At(h, v) = kValue;
}
QF_BUILTIN(F_GridClearCell) {
    SetCell<0>(args);
}
QF_BUILTIN(F_GridAddCell) {
    SetCell<kBlocked>(args);
}
template <std::int32_t kValue> void SetRect(RValue* args) {
    if (CGrid* g = GridArg(args))
        SetRectangle(g, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                     kValue);
}
QF_BUILTIN(F_GridClearRectangle) {
    SetRect<0>(args);
}
QF_BUILTIN(F_GridAddRectangle) {
    SetRect<kBlocked>(args);
}
QF_BUILTIN(F_GridGetCell) {
    CGrid* g = GridArg(args);
    const int h = Arg_GetInt32(args, 1), v = Arg_GetInt32(args, 2);
    // A missing grid or a cell outside gives -1, the same answer as a blocked cell.
    Result_Number(result, g && g->Inside(h, v) ? g->At(h, v) : -1);
}
QF_BUILTIN(F_GridAddInstances) {
    CGrid* g = GridArg(args);
    if (!g) return;
    const bool precise = Arg_GetBool(args, 2);
    InstanceIterator it;
    InstanceIterator_Init(&it, Arg_GetInt32(args, 1), reinterpret_cast<ZDObjectBase*>(self),
                          reinterpret_cast<ZDObjectBase*>(other), false);
    while (CInstance* i = Iterator_NextLive(&it)) AddInstance(g, i, precise);
}
// With no such grid or path the result is left unset; 0 means that the search ran but found no
// route.
QF_BUILTIN(F_GridPath) {
    CGrid* g = GridArg(args);
    if (!g) return;
    CPath* path = PathArg(args, 1);
    if (!path) return;
    Result_Number(result, FindPath(g, path, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                                   Arg_GetInt32(args, 5), Arg_GetBool(args, 6))
                              ? 1
                              : 0);
}
QF_BUILTIN(F_GridDraw) {
    CGrid* g = GridArg(args);
    if (!g) return;
    for (int h = 0; h < g->columns; ++h)
        for (int v = 0; v < g->rows; ++v) {
            const std::uint32_t c = g->At(h, v) == kBlocked ? 255u : 0x8000u;
            const float x1 = float(h * g->cellWidth + g->left), y1 = float(v * g->cellHeight + g->top);
            Draw_RectangleColour(x1, y1, x1 + float(g->cellWidth) - 1, y1 + float(g->cellHeight) - 1, c, c, c, c,
                                 false);
        }
}
QF_BUILTIN(F_GridToDsGrid) {
    CGrid* g = GridArg(args);
    CDS_Grid* ds = g_DsGrids.Get(Arg_GetInt32(args, 1));
    if (!g || !ds) {
        Error_Report("Invalid source or destination grid");
        return;
    }
    // Both dimensions must match, since the loops below use the motion grid's size to index the
    // other grid.
    if (ds->width != g->columns || ds->height != g->rows) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    for (int h = 0; h < g->columns; ++h)
        for (int v = 0; v < g->rows; ++v) {
            RValue* cell = ds->Cell(h, v);
            // The cell's old value is released before a number is put in its place. The number
            // written is 0 or -1.
            cell->Release();
            cell->InitNumber(g->At(h, v));
        }
}

// Sets every cell of the motion grid from the data grid. With a function, its result for (value,
// h, v) decides; without one, the number in the cell does.
void FromDsGrid(int motionGrid, int dsGrid, RValue* function) {
    CGrid* g = GridAt(motionGrid);
    CDS_Grid* ds = g_DsGrids.Get(dsGrid);
    if (!g || !ds) {
        Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return;
    }
    if (ds->width != g->columns || ds->height != g->rows) {
        Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return;
    }
    RValue callee;
    callee.InitUndefined();
    if (function) callee.CopyInit(*function);
    for (int v = 0; v < g->rows; ++v)
        for (int h = 0; h < g->columns; ++h) {
            bool blocked;
            if (function) {
                RValue call[3];
                call[0].CopyInit(*ds->Cell(h, v));
                call[1].InitNumber(h);
                call[2].InitNumber(v);
                RValue out;
                out.InitUndefined();
                Method_CallWithOther(nullptr, nullptr, &out, callee, 3, call);
                // The answer is read before out is released. The three arguments belong to this
                // turn of the loop and are released with it.
                blocked = out.ToBool();
                out.Release();
                for (RValue& a : call) a.Release();
            } else {
                const double value = ds->Cell(h, v)->ToReal();
                // Any number but 0 blocks, and so does NaN. The -1 that F_GridToDsGrid writes for
                // a blocked cell therefore reads back as blocked.
                blocked = value != 0 || std::isnan(value);
            }
            g->At(h, v) = blocked ? kBlocked : 0;
        }
    callee.Release();
}

// The object stays -1, so Free chooses between any instance and solid ones by the flag alone.
Avoid AvoidAll(RValue* args, int i) {
    Avoid a;
    a.all = Arg_GetBool(args, i);
    return a;
}
Avoid AvoidObject(RValue* args, int i) {
    Avoid a;
    a.object = Arg_GetInt32(args, i);
    return a;
}

QF_BUILTIN(F_LinearStep) {
    if (Instance_IsInstance(self))
        Result_Number(result, LinearStep(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                         AvoidAll(args, 3)));
}
QF_BUILTIN(F_LinearStepObject) {
    if (Instance_IsInstance(self))
        Result_Number(result, LinearStep(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                         AvoidObject(args, 3)));
}
QF_BUILTIN(F_PotentialStep) {
    if (Instance_IsInstance(self))
        Result_Number(result, PotentialStep(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                            AvoidAll(args, 3)));
}
QF_BUILTIN(F_PotentialStepObject) {
    if (Instance_IsInstance(self))
        Result_Number(result, PotentialStep(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                            AvoidObject(args, 3)));
}
QF_BUILTIN(F_LinearPath) {
    // The path is looked up first, so a bad index is reported even when self is not an instance.
    // The result stays unset in either case.
    CPath* path = PathArg(args, 0);
    if (!path || !Instance_IsInstance(self)) return;
    Result_Number(result, LinearPath(self, path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                     AvoidAll(args, 4)));
}
QF_BUILTIN(F_LinearPathObject) {
    CPath* path = PathArg(args, 0);
    if (!path || !Instance_IsInstance(self)) return;
    Result_Number(result, LinearPath(self, path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                     AvoidObject(args, 4)));
}
QF_BUILTIN(F_PotentialPath) {
    CPath* path = PathArg(args, 0);
    if (!path || !Instance_IsInstance(self)) return;
    Result_Number(result, PotentialPath(self, path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                        Arg_GetFloat(args, 4), AvoidAll(args, 5)));
}
QF_BUILTIN(F_PotentialPathObject) {
    CPath* path = PathArg(args, 0);
    if (!path || !Instance_IsInstance(self)) return;
    Result_Number(result, PotentialPath(self, path, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                        Arg_GetFloat(args, 4), AvoidObject(args, 5)));
}
QF_BUILTIN(F_PotentialSettings) {
    PotentialSettings& p = Potential();
    // Values below 1 and NaN become 1. This keeps rotationStep from being 0, with which the loop
    // in PotentialStep would never end.
    const auto atLeastOne = [](float v) { return std::isnan(v) ? 1.0f : std::max(1.0f, v); };
    p.maxRotation = atLeastOne(Arg_GetFloat(args, 0));
    p.rotationStep = atLeastOne(Arg_GetFloat(args, 1));
    p.ahead = atLeastOne(Arg_GetFloat(args, 2));
    p.onTheSpot = Arg_GetBool(args, 3);
}

} // namespace motion_planning

void MotionGrid_FreeAll() {
    using namespace motion_planning;
    for (CGrid*& g : Grids()) {
        delete g;
        g = nullptr;
    }
    // Emptying the table makes new grids count from index 0 again, so indices kept from before no
    // longer name the same grids.
    Grids().clear();
}

// Returns how many grids are alive. If 0 and 2 are alive and 1 was destroyed, the count is 2, the
// highest index 2 and the table size 3. With none alive the highest is -1. Either pointer may be
// null.
int MotionGrid_Count(int* highest, int* tableSize) {
    using namespace motion_planning;
    int count = 0, top = -1;
    const auto& grids = Grids();
    for (std::size_t i = 0; i < grids.size(); ++i)
        if (grids[i]) ++count, top = static_cast<int>(i);
    if (highest) *highest = top;
    if (tableSize) *tableSize = static_cast<int>(grids.size());
    return count;
}

void MotionPlanning_Register(BuiltinRowSink add) {
    using namespace motion_planning;
    // FromDsGrid is reached through this pointer and has no row of its own in the list below.
    g_DsGridToMotionGrid = &FromDsGrid;
    // The number in each row matches the arguments the built-in reads: F_LinearStep reads 0 to 3,
    // hence 4. Change both together.
    add("mp_linear_step", &F_LinearStep, 4);
    add("mp_linear_path", &F_LinearPath, 5);
    add("mp_linear_step_object", &F_LinearStepObject, 4);
    add("mp_linear_path_object", &F_LinearPathObject, 5);
    add("mp_potential_settings", &F_PotentialSettings, 4);
    add("mp_potential_step", &F_PotentialStep, 4);
    add("mp_potential_path", &F_PotentialPath, 6);
    add("mp_potential_step_object", &F_PotentialStepObject, 4);
    add("mp_potential_path_object", &F_PotentialPathObject, 6);
    add("mp_grid_create", &F_GridCreate, 6);
    add("mp_grid_destroy", &F_GridDestroy, 1);
    add("mp_grid_clear_all", &F_GridClearAll, 1);
    add("mp_grid_clear_cell", &F_GridClearCell, 3);
    add("mp_grid_clear_rectangle", &F_GridClearRectangle, 5);
    add("mp_grid_add_cell", &F_GridAddCell, 3);
    add("mp_grid_get_cell", &F_GridGetCell, 3);
    add("mp_grid_add_rectangle", &F_GridAddRectangle, 5);
    add("mp_grid_add_instances", &F_GridAddInstances, 3);
    add("mp_grid_path", &F_GridPath, 7);
    add("mp_grid_draw", &F_GridDraw, 1);
    add("mp_grid_to_ds_grid", &F_GridToDsGrid, 2);
}

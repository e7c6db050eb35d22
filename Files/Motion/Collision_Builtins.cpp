// The collision query built-ins: shapes, placements and positions against instances, objects and
// tilemaps (one target, or an array of them tried in order), their list forms, distances, and
// the plain geometric tests that need no instance.
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Motion/Motion_Commands.h"
#include "Files/Motion/Tilemap_Collision.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"
#include "Platform/QuickSort.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The number filled in is the type of the refused reference, not its index.
constexpr const char* kHandleError =
    "Collision test being called with handle that isn't a tilemap, instance or object %d\n";

// self may also be an object of another kind, which has no instance id, position or box to read.
bool Query_SelfIsInstance(CInstance* self) {
    return self && self->ObjectKind() == OBJECT_KIND_INSTANCE;
}

int Query_Space(CInstance* self) {
    return Query_SelfIsInstance(self) ? Instance_GetCollisionSpace(self) : 0;
}

// A reference holds its type in the upper 32 bits and its index in the lower, read as v32. The
// kind is tested first, since a plain number could have the same upper bits.
bool Query_IsTilemap(const RValue& v) {
    return v.Kind() == VALUE_REF && std::uint32_t(std::uint64_t(v.v64) >> 32) == REFTYPE_TILEMAP;
}

// A target value read as a number: object and instance references give their index; another
// reference kind is reported (and then read as its index).
int Query_TargetNumber(const RValue& v, const char* error) {
    if (v.Kind() == VALUE_REF) {
        const std::uint32_t type = std::uint32_t(std::uint64_t(v.v64) >> 32);
        if (type != REFTYPE_OBJECT && type != REFTYPE_INSTANCE) Error_Report(error, int(type));
        return v.v32;
    }
    // Numbers are cut toward zero: 7.9 is read as 7.
    return static_cast<int>(v.AsReal());
}

// The targets of an argument: the elements of an array, or the value itself.
std::vector<const RValue*> Query_Targets(const RValue& v) {
    // The pointers lead into the script's array or to v itself, so these must outlive the result.
    // Only one level is opened: an array within the array stays a single target. An empty array
    // gives no targets and so no hit.
    std::vector<const RValue*> out;
    if (v.Kind() == VALUE_ARRAY && v.pArray)
        for (int i = 0; i < v.pArray->length; ++i) out.push_back(ArrayPayload::Item(v.pArray, i));
    else
        out.push_back(&v);
    return out;
}

RValue Query_InstanceRef(CInstance* i) {
    // No instance becomes an instance reference with id -4, which is what callers compare with, so
    // a query answers with a reference whether or not it hit.
    RValue r;
    r.InitRef(REFTYPE_INSTANCE, i ? i->id : -4);
    return r;
}

// One query over every target: tilemaps through tile, the rest through command (which returns
// the first hit, or with a list fills it and returns null). Without a list the first hit ends it.
template <typename Tile, typename Command>
RValue Query_Run(const RValue& targetArg, const char* error, std::vector<RValue>* hits, Tile tile, Command command) {
    // Targets are tried in array order, so without a list the answer comes from the first target
    // that is hit, not from the nearest. With a list every target runs, and an instance matched by
    // two targets is added twice, as nothing here removes duplicates.
    for (const RValue* t : Query_Targets(targetArg)) {
        if (Query_IsTilemap(*t)) {
            // A tilemap hit answers with the target itself. In the list form the callback is given
            // the vector to fill, and its return value does not end the query.
            if (tile(t->v32, hits) && !hits) return *t;
            continue;
        }
        CollisionList list;
        CInstance* found = command(Query_TargetNumber(*t, error), hits ? &list : nullptr);
        if (hits)
            for (CInstance* i : list) hits->push_back(Query_InstanceRef(i));
        else if (found)
            return Query_InstanceRef(found);
    }
    return Query_InstanceRef(nullptr);
}

// Appends what a list query found to the script's list, nearest first when ordered.
void CollisionList_Append(std::vector<RValue>& hits, CDS_List* list, float rx, float ry, bool ordered) {
    if (hits.empty()) return;
    if (ordered) {
        auto key = [&](const RValue& v) -> float {
            // A tilemap has no single position to measure, so it counts as distance 0 and sorts to
            // the front, as does an instance that its id no longer finds.
            if (Query_IsTilemap(v)) return 0;
            CInstance* i = Instance_FindById(v.v32);
            if (!i) return 0;
            // The squared distance gives the same order as the distance and needs no root: an
            // offset of (3, 4) gives 25.
            const float dx = i->x - rx, dy = i->y - ry;
            return dx * dx + dy * dy;
        };
        // Nearest first; a position that is not a number gives a NaN distance, which the sort
        // takes as equal to everything.
        QuickSort(hits.data(), static_cast<std::ptrdiff_t>(hits.size()), [&](const RValue& a, const RValue& b) {
            const float ka = key(a), kb = key(b);
            return ka < kb ? -1 : kb < ka ? 1 : 0;
        });
    }
    // Adds behind whatever the script's list already holds; the list is not cleared first.
    for (const RValue& v : hits) list->Add(v);
}

// The shared body of the shape queries and their list forms: the list is the argument after the
// shape's own, and ordered the one after it.
template <typename Tile, typename Command>
void Query_Shape(RValue& r, int argc, RValue* a, int targetAt, const char* error, bool listForm, float rx, float ry,
                 Tile tile, Command command) {
    if (!listForm) {
        r = Query_Run(a[targetAt], error, nullptr, tile, command);
        return;
    }
    // prec and notme stand between the target and the list. A rectangle has its target at 4, prec
    // at 5, notme at 6, the list at 7 and ordered at 8; a circle has one shape argument fewer, so
    // its list is at 6.
    const int listAt = targetAt + 3;
    // Without a list argument, or with one that names no list, the query does not run and r is
    // left as it was.
    if (argc <= listAt) return;
    CDS_List* list = DsList_Get(Arg_GetInt32(a, listAt));
    if (!list) return;
    std::vector<RValue> hits;
    Query_Run(a[targetAt], error, &hits, tile, command);
    // Counts the hits of this call, not the length of the list.
    r.InitNumber(double(hits.size()));
    CollisionList_Append(hits, list, rx, ry, argc > listAt + 1 && Arg_GetBool(a, listAt + 1));
}

// Ordered hits are measured from the middle of the rectangle. notme needs an instance to leave
// out, so it is dropped when self is none; the other shapes do the same.
template <bool List> void F_CollisionRectangle(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    // The list form sets its result only once it has its list.
    if (!List) r = Query_InstanceRef(nullptr);
    const float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
    const bool prec = Arg_GetBool(a, 5), notMe = Arg_GetBool(a, 6) && Query_SelfIsInstance(self);
    Query_Shape(
        r, argc, a, 4,
        List ? "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n"
             : "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n",
        List, (x1 + x2) / 2, (y1 + y2) / 2,
        [&](int t, TilemapHits* h) { return Tilemap_CollisionRect(x1, y1, x2, y2, t, h, prec); },
        [&](int t, CollisionList* l) {
            return Command_CollisionRectangle(self, x1, y1, x2, y2, Query_Space(self), t, prec, notMe, l);
        });
}

// Ordered hits are measured from the first end point (x1, y1), not from the line as a whole.
template <bool List> void F_CollisionLine(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    // The list form sets its result only once it has its list.
    if (!List) r = Query_InstanceRef(nullptr);
    const float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
    const bool prec = Arg_GetBool(a, 5), notMe = Arg_GetBool(a, 6) && Query_SelfIsInstance(self);
    Query_Shape(
        r, argc, a, 4,
        List ? "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n"
             : "collision_line being called with handle that isn't a tilemap, instance or object %d\n",
        List, x1, y1, [&](int t, TilemapHits* h) { return Tilemap_CollisionLine(x1, y1, x2, y2, t, h, prec); },
        [&](int t, CollisionList* l) {
            return Command_CollisionLine(self, x1, y1, x2, y2, Query_Space(self), t, prec, notMe, l);
        });
}

// Instances go to Command_CollisionShape with the box around the ellipse, while tilemaps are
// tested against that whole box and not against the curve.
template <bool List> void F_CollisionEllipse(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    // The list form sets its result only once it has its list.
    if (!List) r = Query_InstanceRef(nullptr);
    const float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
    const bool prec = Arg_GetBool(a, 5), notMe = Arg_GetBool(a, 6) && Query_SelfIsInstance(self);
    Query_Shape(
        r, argc, a, 4, kHandleError, List, (x1 + x2) / 2, (y1 + y2) / 2,
        [&](int t, TilemapHits* h) { return Tilemap_CollisionRect(x1, y1, x2, y2, t, h, prec); },
        [&](int t, CollisionList* l) { return Command_CollisionShape(self, x1, y1, x2, y2, t, prec, notMe, l); });
}

template <bool List> void F_CollisionCircle(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    // The list form sets its result only once it has its list.
    if (!List) r = Query_InstanceRef(nullptr);
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1), rad = Arg_GetFloat(a, 2);
    const bool prec = Arg_GetBool(a, 4), notMe = Arg_GetBool(a, 5) && Query_SelfIsInstance(self);
    // The circle is passed on as the box around it: a centre of 100 and a radius of 10 give 90 to
    // 110. It shares its instance test with the ellipse, as an ellipse with equal sides.
    const float x1 = x - rad, y1 = y - rad, x2 = x + rad, y2 = y + rad;
    Query_Shape(
        r, argc, a, 3, kHandleError, List, x, y,
        [&](int t, TilemapHits* h) { return Tilemap_CollisionRect(x1, y1, x2, y2, t, h, prec); },
        [&](int t, CollisionList* l) { return Command_CollisionShape(self, x1, y1, x2, y2, t, prec, notMe, l); });
}

// prec and notme reach only the instance test; the tilemap test takes just the point.
template <bool List> void F_CollisionPoint(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    // The list form sets its result only once it has its list.
    if (!List) r = Query_InstanceRef(nullptr);
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    const bool prec = Arg_GetBool(a, 3), notMe = Arg_GetBool(a, 4) && Query_SelfIsInstance(self);
    Query_Shape(
        r, argc, a, 2,
        List ? "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n"
             : "collision_point being called with handle that isn't a tilemap, instance or object %d\n",
        List, x, y, [&](int t, TilemapHits* h) { return Tilemap_PointPlace(x, y, t, h); },
        [&](int t, CollisionList* l) { return Command_CollisionPoint(self, x, y, t, prec, notMe, l); });
}

// The list and ordered arguments of instance_place_list and instance_position_list follow the
// target directly.
template <typename Tile, typename Command>
void Query_PlaceList(RValue& r, int argc, RValue* a, const char* error, float rx, float ry, Tile tile,
                     Command command) {
    // The result is set only once the list is there.
    if (argc < 4) return;
    CDS_List* list = DsList_Get(Arg_GetInt32(a, 3));
    if (!list) return;
    std::vector<RValue> hits;
    Query_Run(a[2], error, &hits, tile, command);
    r.InitNumber(double(hits.size()));
    CollisionList_Append(hits, list, rx, ry, argc > 4 && Arg_GetBool(a, 4));
}

void F_InstancePlace(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    r = Query_Run(
        a[2], kHandleError, nullptr,
        [&](int t, TilemapHits* h) { return Tilemap_InstancePlace(self, x, y, t, h, true); },
        [&](int t, CollisionList* l) { return Command_InstancePlace(self, x, y, t, l); });
}
void F_InstancePlaceList(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    Query_PlaceList(
        r, argc, a, "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n", x, y,
        [&](int t, TilemapHits* h) { return Tilemap_InstancePlace(self, x, y, t, h, true); },
        [&](int t, CollisionList* l) { return Command_InstancePlace(self, x, y, t, l); });
}
// Tests the bare point, so self only supplies the collision space. instance_place instead hands
// self to both tests, as it is self that is tried at (x, y).
void F_InstancePosition(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    r = Query_Run(
        a[2], "instance_position being called with handle that isn't a tilemap, instance or object %d\n", nullptr,
        [&](int t, TilemapHits* h) { return Tilemap_PointPlace(x, y, t, h); },
        [&](int t, CollisionList* l) { return Command_InstancePosition(x, y, Query_Space(self), t, l); });
}
void F_InstancePositionList(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    Query_PlaceList(
        r, argc, a, "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n", x,
        y, [&](int t, TilemapHits* h) { return Tilemap_PointPlace(x, y, t, h); },
        [&](int t, CollisionList* l) { return Command_InstancePosition(x, y, Query_Space(self), t, l); });
}

// self and other stand for their ids in place_meeting and position_meeting.
RValue Query_SelfOther(const RValue& v, CInstance* self, CInstance* other) {
    // Only plain numbers change: -1 becomes self's id and -2 other's, each only if that is an
    // instance. The value is cut toward zero first, so -1.5 counts as -1. References and arrays
    // pass through, so a -1 inside an array is not replaced here.
    RValue out = v;
    if (v.Kind() == VALUE_REAL || v.Kind() == VALUE_INT32 || v.Kind() == VALUE_INT64) {
        const int n = static_cast<int>(v.AsReal());
        if (n == -1 && Query_SelfIsInstance(self)) out.InitNumber(self->id);
        if (n == -2 && other && other->ObjectKind() == OBJECT_KIND_INSTANCE) out.InitNumber(other->id);
    }
    return out;
}

bool Query_PlaceMeetingAny(CInstance* self, float x, float y, const RValue& target) {
    const RValue hit = Collision_PlaceMeetingAny(self, x, y, target);
    // A tilemap hit is recognised by its type, because its index is no instance id. Any other
    // result is an instance reference, with -4 for none.
    return Query_IsTilemap(hit) || hit.v32 != -4;
}

void F_PlaceMeeting(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
    r.InitNumber(Query_PlaceMeetingAny(self, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Query_SelfOther(a[2], self, other))
                     ? 1
                     : 0);
}
void F_PlaceEmpty(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    if (argc > 2)
        r.InitNumber(Query_PlaceMeetingAny(self, x, y, a[2]) ? 0 : 1);
    else
        r.InitNumber(Command_PlaceEmpty(self, x, y, -3) ? 1 : 0);
}
void F_PlaceFree(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitNumber(Command_PlaceFree(self, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1)) ? 1 : 0);
}
void F_PlaceSnapped(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (!Query_SelfIsInstance(self)) {
        Error_Report("place_snapped() can only be called from an instance\n");
        return;
    }
    const double h = Arg_GetReal(a, 0), v = Arg_GetReal(a, 1);
    // An axis is off when it lies 0.001 or more from the nearest multiple of its snap. With a snap
    // of 16, x = 50 gives 3.125, rounded to 3, so the nearest multiple is 48 and the gap 2. A snap
    // of 0 or less leaves the axis unchecked, which also avoids a division by zero.
    auto off = [](double p, double snap) {
        return snap > 0 && std::fabs(p - std::nearbyint(p / snap) * snap) >= 0.001;
    };
    r.InitNumber(off(self->x, h) || off(self->y, v) ? 0 : 1);
}
void F_PositionEmpty(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitNumber(Command_PositionEmpty(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Query_Space(self), -3) ? 0 : 1);
}
// The instance test runs with prec on and notme off, so self is not left out when the point lies
// on it.
void F_PositionMeeting(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
    const float x = Arg_GetFloat(a, 0), y = Arg_GetFloat(a, 1);
    const RValue hit = Query_Run(
        Query_SelfOther(a[2], self, other),
        "position_meeting being called with handle that isn't a tilemap, instance or object %d\n", nullptr,
        [&](int t, TilemapHits* h) { return Tilemap_PointPlace(x, y, t, h); },
        [&](int t, CollisionList* l) { return Command_CollisionPoint(self, x, y, t, true, false, l); });
    r.InitNumber(Query_IsTilemap(hit) || hit.v32 != -4 ? 1 : 0);
}

// Box distances.
float Query_BoxGap(float lo1, float hi1, float lo2, float hi2) {
    // The gap between two ranges on one axis: 0 to 10 and 15 to 20 give 5 in either order. Ranges
    // that overlap or just touch give 0.
    if (lo2 > hi1) return lo2 - hi1;
    if (lo1 > hi2) return lo1 - hi2;
    return 0;
}
void F_DistanceToObject(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
    // The answer when self is no instance or no other live instance matches, and also the most
    // that the function can return.
    float best = 1000000;
    r.InitNumber(best);
    if (!Query_SelfIsInstance(self)) return;
    // The box fields are read directly, so EnsureBBox has to come first, here for self and in the
    // loop for each candidate.
    self->EnsureBBox();
    InstanceIterator it;
    InstanceIterator_Init(&it, Query_TargetNumber(a[0], kHandleError), self, other, false);
    while (CInstance* i = Iterator_NextLive(&it)) {
        // self can be among the matches and would bring the distance down to 0.
        if (i == self) continue;
        i->EnsureBBox();
        const float dx = Query_BoxGap(self->bbox_left, self->bbox_right, i->bbox_left, i->bbox_right);
        const float dy = Query_BoxGap(self->bbox_top, self->bbox_bottom, i->bbox_top, i->bbox_bottom);
        // The two gaps are the sides of a right triangle: 3 and 4 give 5. Boxes that overlap on
        // both axes give 0.
        best = std::min(best, std::sqrt(dx * dx + dy * dy));
    }
    r.InitNumber(best);
}
void F_DistanceToPoint(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    if (!Query_SelfIsInstance(self)) {
        Error_Report("distance_to_point() can only be called from an instance\n");
        return;
    }
    self->EnsureBBox();
    const double x = Arg_GetReal(a, 0), y = Arg_GetReal(a, 1);
    // The signed offset from the nearer edge, or 0 between the edges: for a box from 10 to 20, x =
    // 25 gives 5 and x = 7 gives -3. Squaring removes the sign, and a point within the box has
    // distance 0.
    const double dx = x < self->bbox_left ? x - self->bbox_left : x > self->bbox_right ? x - self->bbox_right : 0;
    const double dy = y < self->bbox_top ? y - self->bbox_top : y > self->bbox_bottom ? y - self->bbox_bottom : 0;
    r.InitNumber(std::sqrt(dx * dx + dy * dy));
}

// ---------------------------------------------------------------------------------------------
// The geometric tests

bool Geometry_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3) {
    // Writes the point as vertex 1 + u * a + v * b, where a and b are the edges to vertices 2 and
    // 3, and solves for u and v through dot products. For (0,0), (4,0), (0,4) and the point (1,1):
    // aa = bb = 16, ab = 0, qa = qb = 4 and det = 256, so u = v = 0.25 and the point is inside.
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, qx = px - x1, qy = py - y1;
    const double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const double qa = qx * ax + qy * ay, qb = qx * bx + qy * by;
    const double det = aa * bb - ab * ab;
    // A triangle without area has no unique u and v, so it contains no point and the division by
    // zero is avoided.
    if (det == 0) return false;
    const double u = (bb * qa - ab * qb) / det, v = (aa * qb - ab * qa) / det;
    // The two edges that meet at vertex 1 count as inside, the third does not: in the triangle
    // above, (2,2) gives u + v = 1 and is outside. The order of the vertices around the triangle
    // does not change the sign of u or v.
    return u >= 0 && v >= 0 && u + v < 1;
}

void F_PointInCircle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const float px = Arg_GetFloat(a, 0), py = Arg_GetFloat(a, 1), cx = Arg_GetFloat(a, 2), cy = Arg_GetFloat(a, 3);
    const float dx = px - cx, dy = py - cy;
    // A point exactly on the circle counts as inside; a negative radius matches nothing.
    r.InitNumber(std::sqrt(dx * dx + dy * dy) <= Arg_GetFloat(a, 4) ? 1 : 0);
}
void F_PointInRectangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const float px = Arg_GetFloat(a, 0), py = Arg_GetFloat(a, 1);
    // All four edges are inclusive. The corners are not sorted, so with x1 > x2 or y1 > y2 no
    // point matches.
    r.InitNumber(px >= Arg_GetFloat(a, 2) && py >= Arg_GetFloat(a, 3) && px <= Arg_GetFloat(a, 4) &&
                         py <= Arg_GetFloat(a, 5)
                     ? 1
                     : 0);
}
void F_PointInTriangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitNumber(Geometry_InTriangle(Arg_GetReal(a, 0), Arg_GetReal(a, 1), Arg_GetReal(a, 2), Arg_GetReal(a, 3),
                                     Arg_GetReal(a, 4), Arg_GetReal(a, 5), Arg_GetReal(a, 6), Arg_GetReal(a, 7))
                     ? 1
                     : 0);
}
void F_RectangleInCircle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    float x1 = Arg_GetFloat(a, 0), y1 = Arg_GetFloat(a, 1), x2 = Arg_GetFloat(a, 2), y2 = Arg_GetFloat(a, 3);
    const float cx = Arg_GetFloat(a, 4), cy = Arg_GetFloat(a, 5), rad = Arg_GetFloat(a, 6);
    // Clamping the centre gives the rectangle's nearest point, and the shapes meet if that lies
    // within the radius. For 0 to 10 on both axes, a centre of (13,5) and a radius of 4, it is
    // (10,5) with a squared distance of 9 against 16, so they meet. This needs x1 <= x2 and y1 <=
    // y2.
    const float nx = std::min(x2, std::max(x1, cx)), ny = std::min(y2, std::max(y1, cy));
    auto d2 = [&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy); };
    if (d2(nx, ny) > rad * rad) {
        r.InitNumber(0);
        return;
    }
    // A circle is convex, so four corners within it put the whole rectangle inside and give 1.
    // Otherwise the shapes only overlap, which gives 2.
    const bool all =
        d2(x1, y1) <= rad * rad && d2(x2, y1) <= rad * rad && d2(x2, y2) <= rad * rad && d2(x1, y2) <= rad * rad;
    r.InitNumber(all ? 1 : 2);
}
void F_RectangleInRectangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    float s[4], d[4];
    for (int k = 0; k < 4; ++k) s[k] = Arg_GetFloat(a, k), d[k] = Arg_GetFloat(a, 4 + k);
    // The loop goes over pointers to s and d, so the swaps change the arrays themselves.
    // Afterwards elements 0 and 1 hold the smaller corner and 2 and 3 the larger, whichever
    // corners the script gave.
    for (float* q : {s, d}) {
        if (q[0] > q[2]) std::swap(q[0], q[2]);
        if (q[1] > q[3]) std::swap(q[1], q[3]);
    }
    // The first rectangle within the second gives 1, shared edges included. The second strictly
    // within the first is only an overlap and gives 2.
    if (s[0] >= d[0] && s[2] <= d[2] && s[1] >= d[1] && s[3] <= d[3]) {
        r.InitNumber(1);
        return;
    }
    // Touching edges count as meeting, since the comparisons are strict: 0 to 10 and 10 to 20 are
    // not apart on that axis.
    const bool meet = !(s[2] < d[0] || d[2] < s[0] || s[3] < d[1] || d[3] < s[1]);
    r.InitNumber(meet ? 2 : 0);
}
void F_RectangleInTriangle(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const double x1 = Arg_GetReal(a, 0), y1 = Arg_GetReal(a, 1), x2 = Arg_GetReal(a, 2), y2 = Arg_GetReal(a, 3);
    const double t[6] = {Arg_GetReal(a, 4), Arg_GetReal(a, 5), Arg_GetReal(a, 6),
                         Arg_GetReal(a, 7), Arg_GetReal(a, 8), Arg_GetReal(a, 9)};
    const double corners[4][2] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
    int inside = 0;
    // Each test adds 0 or 1. A triangle is convex, so four corners inside mean the whole rectangle
    // is (1), and one to three mean an overlap (2).
    for (const auto& c : corners) inside += Geometry_InTriangle(c[0], c[1], t[0], t[1], t[2], t[3], t[4], t[5]);
    if (inside == 4 || inside > 0) {
        r.InitNumber(inside == 4 ? 1 : 2);
        return;
    }
    // No corner inside: separating axes (the rectangle's two and the triangle's three normals).
    const float axes[5][2] = {{0, 1},
                              {1, 0},
                              {float(t[1] - t[3]), float(t[2] - t[0])},
                              {float(t[3] - t[5]), float(t[4] - t[2])},
                              {float(t[5] - t[1]), float(t[0] - t[4])}};
    // Projects both shapes on each axis; ranges that are apart on any one axis prove that the
    // shapes do not meet. The normal of the edge from vertex 1 to 2 is (y1 - y2, x2 - x1), and it
    // needs no unit length, since both projections are scaled alike.
    for (const auto& ax : axes) {
        float tmin = 1e30f, tmax = -1e30f, rmin = 1e30f, rmax = -1e30f;
        for (int k = 0; k < 3; ++k) {
            const float p = float(t[2 * k]) * ax[0] + float(t[2 * k + 1]) * ax[1];
            tmin = std::min(tmin, p), tmax = std::max(tmax, p);
        }
        for (const auto& c : corners) {
            const float p = float(c[0]) * ax[0] + float(c[1]) * ax[1];
            rmin = std::min(rmin, p), rmax = std::max(rmax, p);
        }
        // Touching ranges count as apart, unlike in rectangle_in_rectangle: a rectangle ending at
        // x = 2 and a triangle starting there give 0. Two equal vertices make a zero axis on which
        // every projection is 0, so such a triangle gives 0 too.
        if (tmin >= rmax || rmin >= tmax) {
            r.InitNumber(0);
            return;
        }
    }
    // No axis separates the shapes, so they overlap. A triangle wholly within the rectangle also
    // ends here.
    r.InitNumber(2);
}

} // namespace

RValue Collision_PlaceMeetingAny(CInstance* self, float x, float y, const RValue& target) {
    // Hands back the hit itself, a tilemap or an instance reference, so a caller has to test for
    // both, as Query_PlaceMeetingAny does.
    return Query_Run(
        target, kHandleError, nullptr,
        [&](int t, TilemapHits* h) { return Tilemap_InstancePlace(self, x, y, t, h, true); },
        [&](int t, CollisionList* l) { return Command_InstancePlace(self, x, y, t, l); });
}

// The number is the script function's argument count. The count of each list form is two higher
// than that of its plain form, for the list and ordered.
void Function_Collision_Register(BuiltinRowSink add) {
    add("collision_circle", &F_CollisionCircle<false>, 6);
    add("collision_circle_list", &F_CollisionCircle<true>, 8);
    add("collision_ellipse", &F_CollisionEllipse<false>, 7);
    add("collision_ellipse_list", &F_CollisionEllipse<true>, 9);
    add("collision_line", &F_CollisionLine<false>, 7);
    add("collision_line_list", &F_CollisionLine<true>, 9);
    add("collision_point", &F_CollisionPoint<false>, 5);
    add("collision_point_list", &F_CollisionPoint<true>, 7);
    add("collision_rectangle", &F_CollisionRectangle<false>, 7);
    add("collision_rectangle_list", &F_CollisionRectangle<true>, 9);
    add("instance_place", &F_InstancePlace, 3);
    add("instance_place_list", &F_InstancePlaceList, 5);
    add("instance_position", &F_InstancePosition, 3);
    add("instance_position_list", &F_InstancePositionList, 5);
    add("place_meeting", &F_PlaceMeeting, 3);
    add("place_empty", &F_PlaceEmpty, 2);
    add("place_free", &F_PlaceFree, 2);
    add("place_snapped", &F_PlaceSnapped, 2);
    add("position_empty", &F_PositionEmpty, 2);
    add("position_meeting", &F_PositionMeeting, 3);
    add("distance_to_object", &F_DistanceToObject, 1);
    add("distance_to_point", &F_DistanceToPoint, 2);
    add("point_in_circle", &F_PointInCircle, 5);
    add("point_in_rectangle", &F_PointInRectangle, 6);
    add("point_in_triangle", &F_PointInTriangle, 8);
    add("rectangle_in_circle", &F_RectangleInCircle, 7);
    add("rectangle_in_rectangle", &F_RectangleInRectangle, 8);
    add("rectangle_in_triangle", &F_RectangleInTriangle, 10);
}

/*
 * Answers collision queries and carries out the move commands and built-ins that rest on them. A
 * target is an instance id, an object index or -3 for every instance; Command_MarkCollisionTarget
 * decides whether Motion_Query searches a tree or walks instance lists, and both routes run the
 * same caller-supplied hit test. Placement tests go through Motion_AtPosition, which stands self
 * elsewhere for one query and then puts it back. The move commands probe places with Motion_Free
 * and move self for real through SetPosition. The trees, their skip mask and Collision_AllTracked
 * are shared state, so changed boxes are flushed into the trees before a search reads them.
 */
#include "Files/Motion/Motion_Commands.h"
#include "Files/Motion/MotionPlanning.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Object/RTree.h"
#include "Files/Path/Path_Class.h"
#include "Files/Run/TimeLine.h"
#include "Files/Code/Array.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Maths.h"
#include "Files/Room/Room_Class.h"
#include "Files/Support/Support_Random.h"
#include "Files/Run/Run_Room.h"

#include <algorithm>
#include <cmath>

namespace {

bool Motion_IsInstance(CInstance* self) {
    if (self && self->ObjectKind() == OBJECT_KIND_INSTANCE) return true;
    Error_Report("current self is not an instance");
    return false;
}

// An object target also takes instances of its descendants, through the ancestor test. An instance
// without an object can match only by id or by -3.
bool Motion_Matches(CInstance* i, int target) {
    if (target == -3) return true;
    if (target >= kInstanceIdBase) return i->id == target;
    return i->m_pObject && (i->m_objectIndex == target || Object_IsAncestor(i->m_pObject, target));
}

// Walks the target's instances in list order; hit answers whether an instance is met. Returns the
// first hit, or with a list appends every hit and returns null.
template <typename Hit> CInstance* Motion_Walk(int target, CInstance* skip, int tree, CollisionList* list, Hit hit) {
    // A negative answer means there can be nothing to find: a special negative target other than
    // -3, an unknown object, or one whose family list is empty.
    if (!Run_Room || Collision_PrepareTarget(target, nullptr) < 0) return nullptr;
    // The cheap filters run before hit, which is the costly shape test. A tree of -1 turns the
    // collision space filter off.
    auto visit = [&](CInstance* i) -> bool { // true: stop
        if (!i || i->ObjectKind() != OBJECT_KIND_INSTANCE || (i->m_instanceFlags & kInstanceNotLive)) return false;
        if (i == skip || !Motion_Matches(i, target)) return false;
        if (tree >= 0 && !Instance_InCollisionSpace(i, tree)) return false;
        if (!hit(i)) return false;
        if (list) {
            list->push_back(i);
            return false;
        }
        return true;
    };
    if (target == -3) {
        if (CInstanceList* l = Room_ActiveList(Run_Room))
            for (CInstance* i = l->first; i; i = i->m_pNext)
                if (visit(i)) return i;
        return nullptr;
    }
    if (target >= kInstanceIdBase) {
        // The lookup may give null; visit turns that away, so an unknown id ends as no hit.
        CInstance* i = Instance_FindById(target);
        return visit(i) ? i : nullptr;
    }
    CObject* o = Object_Find(target);
    for (CObjectInstanceNode* node = o ? o->familyInstances.first : nullptr; node; node = node->next)
        if (visit(node->instance)) return node->instance;
    return nullptr;
}

// Searches the space's tree under the box for live instances of the target; hit answers whether
// an instance is met. The first hit, or with a list every hit appended and null.
template <typename Hit>
CInstance* Motion_Search(int target, CInstance* skip, int space, const float box[4], CollisionList* list, Hit hit) {
    // Boxes changed since the last search must reach the trees first, or the search would go by
    // old places.
    RTree_FlushDirty();
    ++g_RTreeSearchCount;
    // Callers may pass corners in either order, such as a line drawn from right to left, while the
    // search needs a low and a high corner.
    const float lo[2] = {std::min(box[0], box[2]), std::min(box[1], box[3])};
    const float hi[2] = {std::max(box[0], box[2]), std::max(box[1], box[3])};
    CInstance* found = nullptr;
    // The callback returns true to go on and false to stop. With a list it goes on to the end, so
    // found stays null, the same answer Motion_Walk gives.
    RTree_Get(space)->Search(lo, hi, [&](CInstance* i) {
        if (i == skip || (i->m_instanceFlags & kInstanceNotLive) || i->ObjectKind() != OBJECT_KIND_INSTANCE)
            return true;
        if (!Motion_Matches(i, target) || !hit(i)) return true;
        if (list) {
            list->push_back(i);
            return true;
        }
        found = i;
        return false;
    });
    return found;
}

// The tree search when the target is indexed, else the list walk.
template <typename Hit>
CInstance* Motion_Query(int target, CInstance* skip, int space, const float box[4], CollisionList* list, Hit hit) {
    if (!Run_Room) return nullptr;
    // The answer picks the route: below 0 for nothing to find, 1 for the tree, 2 for the list
    // walk. It may also index the target's instances, so it has to come before the search.
    const int how = Command_MarkCollisionTarget(target, nullptr);
    if (how < 0) return nullptr;
    if (how == 1) return Motion_Search(target, skip, space, box, list, hit);
    return Motion_Walk(target, skip, space, list, hit);
}

// Gives the instance to leave out of a query: self when asked for and a real instance, else null,
// which leaves nobody out.
CInstance* Motion_NotMe(CInstance* self, bool notMe) {
    return (notMe && self && self->ObjectKind() == OBJECT_KIND_INSTANCE) ? self : nullptr;
}

// Runs a placement query with self standing at x, y; position and box are put back afterwards.
template <typename Query> auto Motion_AtPosition(CInstance* self, float x, float y, Query query) {
    // The fields are written directly here, not through SetPosition, as this is only a trial
    // stand. The query must not move self, because what it changed in position or box would be
    // overwritten afterwards.
    const float ox = self->x, oy = self->y;
    const float box[4] = {self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
    // The dirty bit is put back along with the box: a box that was out of date before the test
    // must still count as out of date after it.
    const std::uint32_t dirty = self->m_instanceFlags & kInstanceBBoxDirty;
    self->x = x;
    self->y = y;
    self->ComputeBoundingBox(false);
    auto r = query();
    self->x = ox;
    self->y = oy;
    self->bbox_left = box[0], self->bbox_top = box[1], self->bbox_right = box[2], self->bbox_bottom = box[3];
    self->m_instanceFlags = (self->m_instanceFlags & ~kInstanceBBoxDirty) | dirty;
    return r;
}

// With all, an instance of any kind blocks the place; without it, only solid ones do.
bool Motion_Free(CInstance* self, float x, float y, bool all) {
    return all ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y);
}

// Rounds to the nearest integer, halves to even.
float Motion_RoundEven(float v) {
    return std::nearbyint(v);
}
} // namespace

void Command_RebuildTrees() {
    // The mask changes before the rebuild, so that managed instances are no longer among those
    // Command_MarkCollisionTarget leaves out. Command_RebuildTrees2 is the counterpart that leaves
    // them out again.
    g_RTreeSkipMask &= ~kInstanceManaged;
    RTree_RebuildAll(false);
}

void Command_RebuildTrees2() {
    g_RTreeSkipMask |= kInstanceManaged;
    RTree_RebuildAll(false);
}

// Checks a target for a list walk without touching the index: 2 means walk, -1 means nothing to
// find. The found object is set only for object targets, and is null for ids and for -3.
int Collision_PrepareTarget(int target, CObject** found) {
    if (found) *found = nullptr;
    if (target >= kInstanceIdBase || target == -3) return 2;
    if (target < 0) {
        g_DebugConsole->Output("not sure if this should happen\n");
        return -1;
    }
    CObject* o = Object_Find(target);
    if (found) *found = o;
    if (!o || !o->familyInstances.first) return -1;
    return 2;
}

// Chooses between index and walk, and indexes a target on its first use. Returns 1 when the tree
// can be searched, 2 when the lists must be walked and -1 when there is nothing to find.
int Command_MarkCollisionTarget(int target, CObject** found) {
    if (found) *found = nullptr;
    if (target >= kInstanceIdBase) return 2;
    // Passing true is what separates this from the trial box in Motion_AtPosition, which passes
    // false. Instances whose flags meet the skip mask are left alone.
    auto insert = [](CInstance* i) {
        if (!(i->m_instanceFlags & g_RTreeSkipMask)) i->ComputeBoundingBox(true);
    };
    if (target == -3) {
        // The first query of every instance makes every object a target and indexes the rest.
        if (!Collision_AllTracked) {
            Collision_AllTracked = true;
            Object_ForEach([&](CObject* o) {
                // Objects with either flag were dealt with earlier, so this return passes on to
                // the next object. Own instances are enough below, since each descendant object
                // gets its own visit.
                if (o->flags & (kObjectCollisionEvents | kObjectCollisionTarget)) return;
                o->flags |= kObjectCollisionTarget;
                for (CObjectInstanceNode* n = o->ownInstances.first; n; n = n->next)
                    if (n->instance->MaskSprite() >= 0) insert(n->instance);
            });
        }
        return 1;
    }
    if (target < 0) return -1;
    CObject* o = Object_Find(target);
    if (found) *found = o;
    if (!o || !o->familyInstances.first) return -1;
    // Instances of managed objects may be absent from the trees, so a tree search could miss them;
    // the walk does not depend on the index.
    if (Object_AnyManaged() && (o->flags & kObjectManaged)) return 2;
    // A family with fewer instances than a tree has levels is walked, since the list is shorter
    // than the way down the tree. With a root level of 3, two instances are walked and three are
    // not.
    if (o->familyInstances.count < RTree_Get(0)->Root()->level ||
        o->familyInstances.count < RTree_Get(1)->Root()->level)
        return 2;
    if (!Collision_AllTracked && !(o->flags & (kObjectCollisionEvents | kObjectCollisionTarget))) {
        // The object is marked first, so later queries pass this block by; then the whole family
        // is indexed, since a query for an object also accepts its descendants.
        Object_SetHasCollisionEvents(o);
        for (CObjectInstanceNode* n = o->familyInstances.first; n; n = n->next) insert(n->instance);
    }
    return 1;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notMe,
                                  CollisionList* list) {
    // A tree of -1 means instances of either collision space are tested, and the lists are walked
    // whatever the target. Command_CollisionShape does the same with an ellipse fitted to its two
    // corners.
    return Motion_Walk(target, Motion_NotMe(self, notMe), -1, list,
                       [&](CInstance* i) { return i->CollidePoint(x, y, precise); });
}

CInstance* Command_CollisionShape(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise,
                                  bool notMe, CollisionList* list) {
    return Motion_Walk(target, Motion_NotMe(self, notMe), -1, list,
                       [&](CInstance* i) { return i->CollideEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int tree, int target,
                                 bool precise, bool notMe, CollisionList* list) {
    const float box[4] = {x1, y1, x2, y2};
    return Motion_Query(target, Motion_NotMe(self, notMe), tree, box, list,
                        [&](CInstance* i) { return i->CollideLine(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int tree, int target,
                                      bool precise, bool notMe, CollisionList* list) {
    const float box[4] = {x1, y1, x2, y2};
    return Motion_Query(target, Motion_NotMe(self, notMe), tree, box, list,
                        [&](CInstance* i) { return i->CollideRectangle(x1, y1, x2, y2, precise); });
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target, CollisionList* list) {
    if (!Motion_IsInstance(self)) return nullptr;
    // Boxes into the index before self stands in for the test, so its own entry stays put.
    RTree_FlushDirty();
    self->EnsureBBox();
    return Motion_AtPosition(self, x, y, [&] {
        // Read inside the query, when self already stands at x, y, so the box searched is the one
        // at the trial place.
        const float box[4] = {self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
        return Motion_Query(target, self, Instance_GetCollisionSpace(self), box, list,
                            [&](CInstance* i) { return self->CollideInstance(i, true); });
    });
}

CInstance* Command_InstancePosition(float x, float y, int tree, int target, CollisionList* list) {
    // The shape test is precise here, and nobody is skipped, so the calling instance can itself be
    // the answer.
    return Motion_Walk(target, nullptr, tree, list, [&](CInstance* i) { return i->CollidePoint(x, y, true); });
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int target) {
    // A caller that is not an instance gets true here and false from Command_PlaceMeeting: both
    // say that nothing is in the way.
    if (!Motion_IsInstance(self)) return true;
    return Command_InstancePlace(self, x, y, target, nullptr) == nullptr;
}

bool Command_PlaceFree(CInstance* self, float x, float y) {
    if (!Motion_IsInstance(self)) return true;
    if (!Run_Room) return true;
    // Solid instances sit in the index, but for those of managed objects, which rollback play
    // keeps out of it: while the data file has such objects every instance is walked.
    RTree_FlushDirty();
    self->EnsureBBox();
    const bool walk = Object_AnyManaged();
    return Motion_AtPosition(self, x, y, [&] {
        // The solid flag is tested first, so the shape test is spent on solid instances only.
        const auto solidMet = [&](CInstance* i) {
            return (i->m_instanceFlags & kInstanceSolid) && self->CollideInstance(i, true);
        };
        if (walk) return Motion_Walk(-3, self, Instance_GetCollisionSpace(self), nullptr, solidMet) == nullptr;
        const float box[4] = {self->bbox_left, self->bbox_top, self->bbox_right, self->bbox_bottom};
        // Going straight to Motion_Search avoids Command_MarkCollisionTarget, which for -3 would
        // mark every object as a target and index its instances.
        return Motion_Search(-3, self, Instance_GetCollisionSpace(self), box, nullptr, solidMet) == nullptr;
    });
}

bool Command_PlaceMeeting(CInstance* self, int target, float x, float y) {
    if (!Motion_IsInstance(self)) return false;
    return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PositionEmpty(float x, float y, int tree, int target) {
    return Command_InstancePosition(x, y, tree, target, nullptr) != nullptr;
}

void Command_MoveBounce(CInstance* self, bool advanced, bool all) {
    if (!Motion_IsInstance(self)) return;
    bool blocked = false;
    // If self already overlaps something, it goes back to its previous place and the probes start
    // from there. The blocked mark then makes the advanced bounce turn even when the first probes
    // are free.
    if (!Motion_Free(self, self->x, self->y, all)) {
        self->SetPosition(self->xprevious, self->yprevious);
        blocked = true;
    }
    const float x = self->x, y = self->y;
    if (!advanced) {
        const float hs = self->hspeed, vs = self->vspeed;
        // Three probes tell a wall from a corner: sideways only, up or down only, and both
        // together. With hspeed 4, vspeed 3 and a wall to the right, only hspeed turns, to -4.
        const bool h = Motion_Free(self, x + hs, y, all);
        const bool v = Motion_Free(self, x, y + vs, all);
        const bool d = Motion_Free(self, x + hs, y + vs, all);
        if (!h) {
            self->SetHSpeed(-self->hspeed);
            if (!v) self->SetVSpeed(-self->vspeed);
        } else if (v) {
            // Both axes are free alone but not together, so an outer corner was met and self goes
            // back the way it came.
            if (!d) {
                self->SetHSpeed(-self->hspeed);
                self->SetVSpeed(-self->vspeed);
            }
        } else {
            self->SetVSpeed(-self->vspeed);
        }
        return;
    }
    constexpr float kDeg = 3.1415927f / 180.0f;
    const float speed = self->speed;
    // Rounds the heading to tens: 47 gives 50, and 45 gives 40, because 4.5 rounds to the even 4.
    const float base = Motion_RoundEven(self->direction / 10.0f) * 10.0f;
    auto freeAt = [&](float angle) {
        // The sine is subtracted because y grows downwards while angles turn anticlockwise.
        return Motion_Free(self, x + std::cos(angle * kDeg) * speed, y - std::sin(angle * kDeg) * speed, all);
    };
    float a1 = base;
    // Turns away from the heading in steps of 10 degrees until a place one move ahead is free. At
    // most 35 steps make 350 degrees, so the scan stops short of the heading itself; the second
    // loop does the same the other way.
    for (int k = 1; k <= 35; ++k) {
        a1 = base - 10.0f * static_cast<float>(k);
        if (freeAt(a1)) break;
        blocked = true;
    }
    float a2 = base;
    bool upFree = false;
    for (int k = 1; k <= 35; ++k) {
        a2 = base + 10.0f * static_cast<float>(k);
        if (freeAt(a2)) {
            upFree = true;
            break;
        }
        blocked = true;
    }
    // Nothing was blocked: the start was free and so was the first probe on each side, so the
    // direction stays.
    if (upFree && !blocked) return;
    // The two free angles lie along the surface, and the heading is mirrored about it. On a flat
    // floor with base 300, a1 180 and a2 360, the sum is 180 + 360 + 180 - 300 = 420, which is 60
    // degrees: down and right becomes up and right.
    self->SetDirection(a1 + a2 + 180.0f - base);
}

// Moves self one pixel at a time and stops at the last free place before contact. A start that is
// already blocked means no move.
void Command_MoveContact(CInstance* self, float direction, float maximum, bool all) {
    if (!Motion_IsInstance(self)) return;
    constexpr float kDeg = 3.1415927f / 180.0f;
    const float dx = std::cos(direction * kDeg), dy = -std::sin(direction * kDeg);
    if (!Motion_Free(self, self->x, self->y, all)) return;
    // A maximum of 0 or less stands for 1000 steps. Others are rounded, so 2.5 gives 2 steps and
    // 0.4 gives none.
    const int steps = maximum <= 0 ? 1000 : static_cast<int>(Motion_RoundEven(maximum));
    for (int k = 0; k < steps; ++k) {
        const float nx = self->x + dx, ny = self->y + dy;
        if (!Motion_Free(self, nx, ny, all)) break;
        self->SetPosition(nx, ny);
    }
}

// The reverse of Command_MoveContact: it starts only from a blocked place and steps until one is
// free. If none is found within the steps, self stays where the last step left it.
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all) {
    if (!Motion_IsInstance(self)) return;
    constexpr float kDeg = 3.1415927f / 180.0f;
    const float dx = std::cos(direction * kDeg), dy = -std::sin(direction * kDeg);
    if (Motion_Free(self, self->x, self->y, all)) return;
    const int steps = maximum <= 0 ? 1000 : static_cast<int>(Motion_RoundEven(maximum));
    for (int k = 0; k < steps; ++k) {
        self->SetPosition(self->x + dx, self->y + dy);
        if (Motion_Free(self, self->x, self->y, all)) break;
    }
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed) {
    if (!Motion_IsInstance(self)) return;
    // The two differences set the heading, then SetSpeed sets the length, so it must come last.
    // From 0, 0 towards 30, 40 at speed 5 this gives hspeed 3 and vspeed 4.
    self->SetHSpeed(x - self->x);
    self->SetVSpeed(y - self->y);
    self->SetSpeed(speed);
}

void Command_MoveSnap(CInstance* self, float hgrid, float vgrid) {
    if (!Motion_IsInstance(self)) return;
    float nx = self->x, ny = self->y;
    // A size of 0 or less leaves that axis alone and avoids a division by 0. With a grid of 16, 37
    // becomes 32, and so does 40, since 2.5 rounds to 2.
    if (hgrid > 0) nx = Motion_RoundEven(nx / hgrid) * hgrid;
    if (vgrid > 0) ny = Motion_RoundEven(ny / vgrid) * vgrid;
    self->SetPosition(nx, ny);
}

// ---------------------------------------------------------------------------------------------
// Built-ins

namespace {

template <bool All> void F_MoveBounce(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    Command_MoveBounce(self, Arg_GetBool(a, 0), All);
}
template <bool All> void F_MoveContact(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    Command_MoveContact(self, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), All);
}
template <bool All> void F_MoveOutside(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    Command_MoveOutside(self, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), All);
}
void F_MoveTowardsPoint(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    Command_MoveTowardsPoint(self, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
void F_MoveSnap(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    // Snap sizes are whole numbers.
    Command_MoveSnap(self, float(Arg_GetInt32(a, 0)), float(Arg_GetInt32(a, 1)));
}
bool Motion_BuiltinSelf(CInstance* self, const char* name) {
    if (self && self->ObjectKind() == OBJECT_KIND_INSTANCE) return true;
    Error_Report("%s() can only be called from an instance\n", name);
    return false;
}
void F_MotionAdd(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (Motion_BuiltinSelf(self, "motion_add")) self->MotionAdd(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1));
}
void F_MotionSet(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (!Motion_BuiltinSelf(self, "motion_set")) return;
    self->SetDirection(Arg_GetFloat(a, 0));
    self->SetSpeed(Arg_GetFloat(a, 1));
}
void F_MoveWrap(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (!Run_Room || !self || self->ObjectKind() != OBJECT_KIND_INSTANCE) return;
    const bool h = Arg_GetBool(a, 0), v = Arg_GetBool(a, 1);
    const float m = Arg_GetFloat(a, 2);
    const float w = float(Run_Room->width), ht = float(Run_Room->height);
    float x = self->x, y = self->y;
    if (h) {
        // Past the margin, self comes back in at the far margin: with width 640 and margin 16, -20
        // becomes -20 + 672 = 652. That result cannot exceed w + m, so the next test does not undo
        // it. One call shifts an axis by one lap at most.
        if (x < -m) x += w + 2 * m;
        if (x > w + m) x -= w + 2 * m;
    }
    if (v) {
        if (y < -m) y += ht + 2 * m;
        if (y > ht + m) y -= ht + 2 * m;
    }
    self->SetPosition(x, y);
}
void F_MoveRandom(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (!Motion_BuiltinSelf(self, "move_random") || !Run_Room) return;
    const int hs = Arg_GetInt32(a, 0), vs = Arg_GetInt32(a, 1);
    const float w = float(Run_Room->width), ht = float(Run_Room->height);
    // 1. The ranges that keep the box inside the room (the whole room without a shape)
    float xlo = 0, xhi = w, ylo = 0, yhi = ht;
    if (self->MaskSprite() >= 0) {
        self->EnsureBBox();
        // The distance from the box's left edge to the origin is the smallest x that keeps the box
        // inside. With a box reaching 16 to each side in a room 640 wide, x runs from 16 to 624.
        xlo = std::nearbyint(self->x - self->bbox_left);
        xhi = std::nearbyint(w + self->x - self->bbox_right);
        ylo = std::nearbyint(self->y - self->bbox_top);
        yhi = std::nearbyint(ht + self->y - self->bbox_bottom);
    }
    // 2. Up to 100 tries for a place free of solid instances
    auto pick = [](float lo, float hi, int snap) {
        // A whole number from 0 up to the range (its size taken without sign); a range of no size
        // has only its start, and draws nothing (the generator takes no bound of 0).
        const std::int32_t range = static_cast<std::int32_t>(hi - lo);
        float v = lo + (range != 0 ? float(Random_Int(range)) : 0.0f);
        // Snaps down to a multiple of the grid, so 100 with a snap of 32 becomes 96.
        if (snap > 0) v = float(snap) * std::floor(v / float(snap));
        return v;
    };
    for (int k = 0; k < 100; ++k) {
        // x is drawn before y, and both are drawn anew for each try, so the order and number of
        // tries affect the random sequence. If all the tries fail, self stays where it is.
        const float x = pick(xlo, xhi, hs), y = pick(ylo, yhi, vs);
        if (Command_PlaceFree(self, x, y)) {
            self->SetPosition(x, y);
            return;
        }
    }
}

void F_MoveAndCollide(RValue& r, CInstance* self, CInstance* other, int argc, RValue* a) {
    // 1. An instance only
    if (!self || self->ObjectKind() != OBJECT_KIND_INSTANCE) {
        Error_Report("Error:: move_and_collide::current self is not an instance");
        return;
    }
    // 2. The result lists what was met, each once, in the order first met
    Array_NewValue(r);
    int count = 0;
    // Tells whether v is a hit, and records it. A reference to instance -4 is no hit; an instance
    // already listed is not stored twice but still counts as blocking.
    auto met = [&](const RValue& v) {
        if (v.Kind() == VALUE_REF && v.v32 == -4 && (std::uint64_t(v.v64) >> 32) == REFTYPE_INSTANCE) return false;
        for (int k = 0; k < count; ++k)
            if (ArrayPayload::Item(r.pArray, k)->v64 == v.v64) return true;
        Array_StoreElement(r, v, nullptr, count++);
        return true;
    };
    float dx = Arg_GetFloat(a, 0), dy = Arg_GetFloat(a, 1);
    // 3. self and other by id; noone finds nothing
    RValue target = a[2];
    // Only plain numbers are translated; other kinds of target are passed on as they are. A -2
    // without an instance in other stays -2, and -4 returns the array still empty.
    if (target.Kind() == VALUE_REAL) {
        const int n = static_cast<int>(target.val);
        if (n == -1) target.InitNumber(self->id);
        if (n == -2 && other && other->ObjectKind() == OBJECT_KIND_INSTANCE) target.InitNumber(other->id);
        if (n == -4) return;
    }
    // An argument left out and one given as undefined both take the fallback.
    auto arg = [&](int k, float fallback) {
        return (argc > k && a[k].Kind() != VALUE_UNDEFINED) ? Arg_GetFloat(a, k) : fallback;
    };
    const float n = argc >= 4 ? arg(3, 4) : 4;
    float sx = argc >= 6 ? arg(4, 0) : 0, sy = argc >= 6 ? arg(5, 0) : 0;
    // A negative limit means no limit on that axis. A limit of 0 pins the axis to where self
    // started.
    const float mx = argc >= 8 ? arg(6, -1) : -1, my = argc >= 8 ? arg(7, -1) : -1;
    // 4. Already meeting something: that is the answer
    if (met(Collision_PlaceMeetingAny(self, self->x, self->y, target))) return;
    // 5. Too small a move
    const double eps = Math_GetEpsilon();
    if (std::fabs(dx) < eps && std::fabs(dy) < eps) return;
    // 6-7. Limits and the slide direction
    const float x0 = self->x, y0 = self->y;
    // Limits count from the starting place, not from the current step, so they bound the whole
    // move.
    auto clampX = [&](float x) { return mx >= 0 ? std::clamp(x, x0 - mx, x0 + mx) : x; };
    auto clampY = [&](float y) { return my >= 0 ? std::clamp(y, y0 - my, y0 + my) : y; };
    const bool slide = sx != 0 || sy != 0;
    if (slide) {
        const float len = std::sqrt(sx * sx + sy * sy);
        sx /= len, sy /= len;
    }
    // 8. Unit direction and step
    float length = std::sqrt(dx * dx + dy * dy);
    const float ux = dx / length, uy = dy / length;
    if (n <= 0) return;
    // A move of 6, 8 is 10 long, so with n at 4 each step covers 2.5.
    const float s0 = length / n;
    const int steps = static_cast<int>(n);
    constexpr float h = 0.70710677f;
    // 9. Each step: straight on, else sideways in widening fans
    for (int j = 0; j < steps; ++j) {
        // The fans narrow as the steps run out: with 4 steps, the first may try up to 4 widths and
        // the last only one.
        const int attempts = steps - j;
        if (length <= 0) return;
        const float s = s0 > length ? length : s0;
        auto tryAt = [&](float px, float py, float used) {
            px = clampX(px), py = clampY(py);
            const RValue hit = Collision_PlaceMeetingAny(self, px, py, target);
            // A blocked place is recorded and self stays put. A free one is taken at once, and its
            // cost is paid even where the limits cut the move short.
            if (met(hit)) return false;
            self->SetPosition(px, py);
            length -= used;
            return true;
        };
        if (tryAt(self->x + s * ux, self->y + s * uy, s)) continue;
        bool moved = false;
        for (int k = 1; k < attempts + 1 && !moved; ++k) {
            const float fk = float(k);
            if (!slide) {
                // Adds k times the perpendicular to the heading, first on one side and then, only
                // if that is blocked, on the other. For a move to the right, the first side is up.
                // With k at 1 the turn is 45 degrees and h keeps the length at s; with k at 2 it
                // is about 63 degrees and 1.58 s long, at a cost of 2 s.
                moved = tryAt(self->x + (ux + fk * uy) * h * s, self->y + (uy - fk * ux) * h * s, fk * s) ||
                        tryAt(self->x + (ux - fk * uy) * h * s, self->y + (uy + fk * ux) * h * s, fk * s);
            } else {
                // With a slide direction given, only that side is tried, leaning further towards
                // it as k grows.
                moved = tryAt(self->x + (ux + fk * sx) * h * s, self->y + (uy + fk * sy) * h * s, fk * s);
            }
        }
        // Each width was blocked, so the move ends here; the steps already made and the hits
        // listed remain.
        if (!moved) return;
    }
}

} // namespace

void Function_Motion_Register(BuiltinRowSink add) {
    Path_RegisterStartEnd(add);
    MotionPlanning_Register(add);
    Function_Collision_Register(add);
    // The template argument chooses what blocks the move: true for any instance, false for solid
    // ones only.
    add("move_bounce_all", &F_MoveBounce<true>, 1);
    add("move_bounce_solid", &F_MoveBounce<false>, 1);
    add("move_contact_all", &F_MoveContact<true>, 2);
    add("move_contact_solid", &F_MoveContact<false>, 2);
    add("move_outside_all", &F_MoveOutside<true>, 2);
    add("move_outside_solid", &F_MoveOutside<false>, 2);
    add("move_towards_point", &F_MoveTowardsPoint, 3);
    add("move_snap", &F_MoveSnap, 2);
    add("motion_add", &F_MotionAdd, 2);
    add("motion_set", &F_MotionSet, 2);
    add("move_wrap", &F_MoveWrap, 3);
    add("move_random", &F_MoveRandom, 2);
    add("move_and_collide", &F_MoveAndCollide, 5);
}

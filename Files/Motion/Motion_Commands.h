// Collision, placement and motion commands: which instances a point, line, rectangle or ellipse
// touches, whether self would meet others at a position, and moving self until it touches or
// leaves them. Targets: -3 every instance of the room in play, 0..99,999 an object (its instances
// and those of its descendants), 100,000 and above one instance id.
#pragma once

#include "Files/Code/Function.h"

#include <cstdint>
#include <vector>

class CInstance;
class CObject;

// A result list: every hit in the order met (the list forms of the queries copy it into a
// data-structure list).
using CollisionList = std::vector<CInstance*>;

// 2 walk the instances, -1 nothing can match (the list walks' check of a target). The object of
// an object target is left in found (null otherwise).
int Collision_PrepareTarget(int target, CObject** found);
// How a query with the target is answered: 1 search the trees (marking the target's objects as
// query targets and indexing their instances first), 2 walk the lists, -1 nothing to find.
int Command_MarkCollisionTarget(int target, CObject** found);

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int target, bool precise, bool notMe,
                                  CollisionList* list);
CInstance* Command_CollisionShape(CInstance* self, float x1, float y1, float x2, float y2, int target, bool precise,
                                  bool notMe, CollisionList* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int tree, int target,
                                 bool precise, bool notMe, CollisionList* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int tree, int target,
                                      bool precise, bool notMe, CollisionList* list);
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int target, CollisionList* list);
CInstance* Command_InstancePosition(float x, float y, int tree, int target, CollisionList* list);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int target);
bool Command_PlaceFree(CInstance* self, float x, float y);
bool Command_PlaceMeeting(CInstance* self, int target, float x, float y);
bool Command_PositionEmpty(float x, float y, int tree, int target);

void Command_MoveBounce(CInstance* self, bool advanced, bool all);
void Command_MoveContact(CInstance* self, float direction, float maximum, bool all);
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool all);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float hgrid, float vgrid);

// The managed flag (0x200000) in the trees' exclusion mask (g_RTreeSkipMask), then the trees
// rebuilt: rollback sessions exclude the managed instances while they run.
void Command_RebuildTrees();  // managed instances included again
void Command_RebuildTrees2(); // managed instances excluded

// The move_ and motion_ built-ins with (through it) path_start, path_end, the motion-planning
// and the collision query built-ins, handed to the game registrar.
void Function_Motion_Register(BuiltinRowSink add);
// collision_*, instance_place, instance_position, place_*, position_empty, position_meeting,
// distance_to_*, point_in_* and rectangle_in_*.
void Function_Collision_Register(BuiltinRowSink add);
// What self placed at (x, y) would meet of the target (an instance, object, tilemap or array of
// them): an instance or tilemap reference, or the instance reference -4 for nothing.
struct RValue Collision_PlaceMeetingAny(CInstance* self, float x, float y, const struct RValue& target);

// The instance: a garbage-collected script object of kind 1 made from an object definition. It
// carries its own variables (the member map of ZDObjectBase), the instance members that built-ins
// and passes read, its links in the room's active or deactivated list, and its place in the
// run-wide id table.
#pragma once

#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/InstanceLinks.h"

#include <cstdint>

#include "Files/Code/InstanceFlags.h"

class CObject;
class CCode;
class CRoom;
class CLayer;
class IBuffer;

constexpr int kInstanceIdBase = 100000;
constexpr int kAlarmCount = 12;

// The pass counter: every pass reads it and increments it; an instance records its value when it
// is constructed, so a pass can skip instances made while it runs.
extern std::int64_t g_EventPassCounter;
// The last instance id handed out (the data file's header starts it).
extern std::int32_t g_InstanceLastId;
// Instances destroyed since the last reap (the reaper reads it), and whether any of them was
// deactivated or active when destroyed; the reaper clears all three.
extern std::int32_t g_InstanceDestroyedCount;
extern bool g_InstanceReapDeactivated;
extern bool g_InstanceReapActive;
// Counts one destroyed instance (flag 0x1 just set) for the next reap.
void Instance_CountDestroyed(const CInstance* instance);

class CInstance : public ZDObjectBase {
public:
    CInstance(float x, float y, std::int32_t id, std::int32_t objectIndex, std::uint32_t flags = 0);
    ~CInstance() override;
    // The collector's release of an unreachable instance: the members go, then the instance itself.
    void Free(bool keepSmallMap) override;
    void FreeDeferred(bool keepSmallMap, GCDeferredContext* context) override;
    // Also keeps the source object alive while the instance is.
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;

    std::int32_t GetAlarm(int index) const { return (index >= 0 && index < kAlarmCount) ? alarm[index] : -1; }
    void SetAlarm(int index, std::int32_t value) {
        if (index >= 0 && index < kAlarmCount) alarm[index] = value;
    }
    bool IsLive() const { return (m_instanceFlags & kInstanceNotLive) == 0; }
    // The activation flag changes. Deactivate and ActivateNow put the instance into the
    // activation set when it sits in the other list than its new flag says, so that the pending
    // pass moves it; SetDeactivated only flips the flag (callers insert it themselves). Each
    // returns the new flags word.
    std::uint32_t Deactivate();
    std::uint32_t ActivateNow();
    void SetDeactivated(bool deactivated);
    // Copies the members that make an instance what it is (used by instance_copy); the id and
    // the room links stay the copy's own.
    void CopyFrom(const CInstance* source);
    // Takes the instance out of its object's instance lists (and out of those of the object it had
    // before a change within the frame): reaping and deletion.
    void UnlinkFromObject();
    // The pending pass's half of an object change: out of the old object's lists, into the new
    // one's (unless the instance sits in the deactivated list, which keeps it out of both).
    void FinishObjectChange();

    // Motion and collision geometry (Files/Motion). The speed setters keep speed, direction and
    // the per-axis speeds consistent; every change of position, scale, angle, sprite or mask marks
    // the box dirty and queues the instance for the spatial index.
    void UpdateSpeedAndDirection();
    void UpdateHVSpeed();
    void SetPosition(float newX, float newY);
    void SetDirection(float degrees);
    void SetSpeed(float newSpeed);
    void SetHSpeed(float h);
    void SetVSpeed(float v);
    void SetImageAngle(float degrees);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void UpdateScaleFlags();
    void SetMaskIndex(std::int32_t sprite);
    void SetSpriteIndex(std::int32_t sprite);
    void ApplyFriction();
    void MotionAdd(float degrees, float length);
    // The sprite whose collision data shapes the instance: the mask, else the sprite (-1: none).
    std::int32_t MaskSprite() const { return mask_index >= 0 ? mask_index : sprite_index; }
    bool HasCollisionShape() const;
    void GetOrientedBox(struct OrientedBox& out) const;
    // Recomputes the box from the mask sprite, position, scale and angle; with updateIndex the
    // instance's entry in its spatial index moves from the old box to the new one.
    void ComputeBoundingBox(bool updateIndex = true);
    // Recomputes the box when it is dirty (every test but CollideInstance starts so).
    void EnsureBBox();
    bool CollidePoint(float px, float py, bool precise);
    bool CollideRectangle(float x1, float y1, float x2, float y2, bool precise);
    bool CollideLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollideEllipse(float x1, float y1, float x2, float y2, bool precise);
    // With refreshBoxes dirty boxes of both are recomputed first.
    bool CollideInstance(CInstance* other, bool refreshBoxes);
    float GetImageIndex();
    float GetImageNumber();
    // The skeleton state of an instance whose sprite is a skeleton sprite, made on first use;
    // null for other sprites. A change of sprite drops it.
    class CSkeletonInstance* GetSkeletonAnimation();
    void DropSkeletonAnimation();
    void CopySkeletonAnimationFrom(const CInstance* source);
    bool HasSpriteSkeleton() const;
    // Skeleton collision (Files/Sprite/Skeleton_InstanceLink.cpp): a mask sprite whose collision
    // kind is 3 collides by the bounding polygons of a skeleton: the mask's own skeleton state
    // (made on demand, posed at frame 0) or, without a mask, the sprite's animated one.
    bool UsesSkeletonCollision();
    // The mask's skeleton state, made or dropped to follow the mask (either marks the box dirty).
    class CSkeletonInstance* GetMaskSkeleton();
    class CSkeletonInstance* GetCollisionSkeleton();
    // The frame a collision poses at: 0 for a skeleton mask, else the image index plus the
    // pending advance (taken when consume is set).
    float GetSkeletonFrame(bool consume);
    // Poses the collision skeleton and recomputes the box when it is dirty or the pose changed.
    void UpdateCollisionBounds(bool updateIndex);
    // This instance collides by its skeleton; against another's skeleton or mask.
    bool CollideSkeletal(CInstance* other, bool precise);
    // The box from the collision skeleton's bounds, when there is a collision skeleton (false
    // otherwise); found tells whether the pose had bounds (else the box is the position).
    bool SkeletonBoundingBox(bool* found);
    void DropMaskSkeleton();

    // Paths and timelines (Files/Path, Files/Run/TimeLine). The record is made by the first
    // setter and lives as long as the instance.
    struct PathAndTimeline* PathState();
    void SetPathIndex(std::int32_t path);
    void SetPathPosition(float t);
    void SetPathPositionPrevious(float t);
    void SetPathSpeed(float s);
    void SetPathScale(float s);
    void SetPathOrientation(float degrees);
    void SetPathEndAction(std::int32_t action);
    void SetPathXStart(float v);
    void SetPathYStart(float v);
    void SetTimelineIndex(std::int32_t timeline);
    void SetTimelinePosition(float t);
    void SetTimelinePositionPrevious(float t);
    void SetTimelineSpeed(float s);
    void StartPath(std::int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                   std::int32_t endAction);
    // One step along the path: true when an end was reached with a non-zero speed.
    bool StepPath();
    // The core of instance_change: the new object's definition, mask, sprite and flags; the
    // instance joins the list of those whose object changed in this frame.
    void ChangeObject(int newObjectIndex);
    // The object index and its definition; with link the instance is also put on the object's
    // instance lists (after leaving the lists it was on).
    void SetObjectIndex(std::int32_t objectIndex, bool link);
    // The instance record of a saved game (Instance_SaveState.cpp). Loading keeps the instance's
    // own on-a-layer bit and its links to the spatial index; false for a damaged record.
    void SaveToBuffer(IBuffer* buffer);
    bool LoadFromBuffer(IBuffer* buffer, bool intoCurrentRoom);

    // What the frame's walks and event passes read of every instance fills one cache line, from
    // the flags to the path record's marker: the flags and the creation stamp (every pass), the
    // object index (the event passes), the position, per-axis speeds, friction and gravity (the
    // motion walk), the previous position and the animation (the walk before Begin Step). The
    // size-class pools align an element to its size, so the line starts a cache line (asserted
    // in Instance.cpp) and an instance with nothing to do costs one line per walk. The record
    // itself lies past the line; the marker says whether there is one, so that an instance
    // without a path or timeline is not read further.
    CInstance* m_pNext = nullptr; // links of the room's active or deactivated list
    std::uint32_t m_instanceFlags = 0;
    std::int32_t m_objectIndex = -1;
    std::int64_t m_creationStamp = 0;
    float x = 0, y = 0, hspeed = 0, vspeed = 0, friction = 0, gravity = 0;
    float xprevious = 0, yprevious = 0;
    std::int32_t sprite_index = -1;
    float image_index = 0, image_speed = 1;
    bool m_hasPathTimeline = false; // m_pPathTimeline is set (PathState makes it, for good)
    struct PathAndTimeline* m_pPathTimeline = nullptr;
    CInstance* m_pPrev = nullptr;
    CObject* m_pObject = nullptr;
    CObject* m_pOldObject = nullptr; // the object before a change within the frame
    std::int32_t m_oldObjectIndex = -1;
    std::int32_t id = 0;
    std::int32_t mask_index = -1;
    float image_xscale = 1, image_yscale = 1, image_angle = 0, image_alpha = 1;
    std::uint32_t image_blend = 0xFFFFFF;
    float xstart = 0, ystart = 0;
    float direction = 0, speed = 0, gravity_direction = 270;
    float bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
    std::int32_t alarm[kAlarmCount];
    CCode* m_pCreationCode = nullptr;
    CCode* m_pPreCreateCode = nullptr;
    std::int32_t m_layerId = -1;
    float depth = 0;
    std::int32_t m_collisionStamp = -1;
    // The mouse passes' last test (bits 0-1: 1 inside, 2 outside) and its change (bits 2-3).
    std::uint16_t m_mouseOver = 2;
    std::int64_t m_rollbackFrame = 0;
    ZDObjectBase* m_pSourceObject = nullptr; // the object this instance was made for (flags kInstanceFromSource)
    float m_pendingFrameDelta = 0;           // skeleton frame advance not yet posed
    class CSkeletonInstance* m_pSkeletonAnimation = nullptr; // owned
    class CSkeletonInstance* m_pMaskSkeleton = nullptr;      // owned
    float m_frameCountCache = -1;
    // The head in the sprite's frame sequence (sprites whose frames a sequence times), where the
    // last move started, and the direction it travels (ping-pong turns it).
    float m_sequenceHead = 0, m_sequencePreviousHead = 0, m_sequenceDirection = 1;
    struct CPhysicsObject* m_pPhysicsObject = nullptr; // the body in a physics world, owned
    // Links of the spatial index's two queues (dirty boxes, collision checks).
    struct QueueLink {
        CInstance* prev = nullptr;
        CInstance* next = nullptr;
        void* owner = nullptr; // the queue that holds the instance, null when none
    };
    QueueLink m_dirtyLink, m_checkLink;
};

// Built-ins called with no instance (a struct's method, a script run from the shell) give self as
// another kind of object, or null.
inline bool Instance_IsInstance(const ZDObjectBase* object) {
    return object && object->ObjectKind() == OBJECT_KIND_INSTANCE;
}

// The path and timeline state of an instance.
struct PathAndTimeline {
    std::int32_t pathIndex = -1;
    float pathPosition = 0, pathPositionPrevious = 0, pathSpeed = 0, pathScale = 0, pathOrientation = 0;
    std::int32_t pathEndAction = 0;
    float pathXStart = 0, pathYStart = 0;
    std::int32_t timelineIndex = -1;
    float timelinePositionPrevious = 0, timelinePosition = 0, timelineSpeed = 1;
};

// A doubly linked list of instances through their m_pNext / m_pPrev links; a room keeps two.
struct CInstanceList {
    CInstance* first = nullptr;
    CInstance* last = nullptr;
    std::int32_t count = 0;

    void Append(CInstance* instance);
    void Prepend(CInstance* instance);
    void Remove(CInstance* instance);
    bool Contains(const CInstance* instance) const;
};

// The pass skip rule: a pass that read counter value v passes over instances that are destroyed
// or deactivated (or have a flag of extraMask) and those made after the read.
inline bool Instance_PassSkips(const CInstance* i, std::int64_t v, std::uint32_t extraMask = 0) {
    return (i->m_instanceFlags & (kInstanceNotLive | extraMask)) || i->m_creationStamp > v;
}

// The collision space of an instance (0, 1 or 2, from its flags); space 3 stands for all of them.
inline int Instance_GetCollisionSpace(const CInstance* i) {
    if (i->m_instanceFlags & kInstanceSpace2) return 2;
    if (i->m_instanceFlags & kInstanceExempt) return 1;
    return 0;
}
inline bool Instance_InCollisionSpace(const CInstance* i, int space) {
    return space == 3 || Instance_GetCollisionSpace(i) == space;
}

// The run-wide instance id table.
void Instance_AddToIdMap(CInstance* instance);
void Instance_RemoveFromIdMap(CInstance* instance);
CInstance* Instance_FindById(std::int32_t id);
std::int32_t Instance_IdMapCount();
void Instance_ClearIdMap();

// The room's two instance lists. The room type owns them; these reach them from outside it.
// Null with no room.
CInstanceList* Room_ActiveList(CRoom* room);
CInstanceList* Room_DeactivatedList(CRoom* room);
bool Room_IsPersistent(CRoom* room);

// Making instances in the room in play. The instance is constructed with the next id, linked at
// the end of the active list, entered in the id table and in its object's lists, and put on its
// layer; no event runs here (the callers run PreCreate and Create).
CInstance* Room_CreateInstanceDepth(CRoom* room, float x, float y, int depth, int objectIndex);
CInstance* Room_CreateInstanceLayer(CRoom* room, float x, float y, CLayer* layer, int objectIndex);
// Links an instance made elsewhere (instance copies).
void Room_AddInstance(CRoom* room, CInstance* instance);

// The instances activated this frame, in the order they were activated (the runner's activation
// set holds the same instances without order); emptied by the pending pass. The instances whose
// object changed this frame are the runner's object-unlink list.
int Instance_ActivatedCount();
CInstance* Instance_ActivatedAt(int position);
void Instance_ActivatedAdd(CInstance* instance);
void Instance_ActivatedClear();
// The generation of the room lists: bumped by every insert into or removal from a room list and
// every change of the destroyed or deactivated flags, so a cached candidate list can tell that it
// no longer matches.
extern std::uint64_t g_InstanceListGeneration;
// Bumped when an instance's object changes, when its sprite index turns from none (below 0) to a
// sprite or back, and when a saved state is put back into an instance: what the draw passes' kept
// walks read of an instance besides the flags the list generation follows.
extern std::uint64_t g_InstanceDrawGeneration;

// What variable access and the with-statement need of instances, in plain calls (fields, the id
// table and walks of the room's, an object's, the changed and the carried instances), is declared
// in Files/Variable/InstanceLinks.h and defined by this layer.

// The room record: a room asset read from the ROOM chunk, or the room in play copied from it when
// the room starts. The room in play links its live instances in two lists (active and
// deactivated), owns its layers with their id maps, and its views.
#pragma once

#include "Files/Object/Instance.h"
#include "Files/Room/Room_Layers.h"

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;
class CCode;
class IBuffer;
class CPhysicsWorld;

// One of a room's eight views (the camera itself belongs to the camera manager).
struct CView {
    bool visible = false;
    float viewX = 0, viewY = 0, viewW = 640, viewH = 480;
    std::int32_t portX = 0, portY = 0, portW = 640, portH = 480;
    std::int32_t borderH = 32, borderV = 32;
    std::int32_t speedH = -1, speedV = -1;
    std::int32_t followObject = -1;
    float angle = 0;
    std::int32_t surfaceId = -1; // -1: drawn to the screen
    std::int32_t cameraId = -1;
    void Reset() { *this = CView{}; }
    // The view record of a saved game (Room_SaveState.cpp): the view rectangle is kept in whole
    // pixels, truncated toward zero.
    void SaveState(IBuffer* buffer) const;
    void LoadState(IBuffer* buffer);
};

class CRoom {
public:
    char* caption = nullptr;
    std::int32_t speed = 30;
    std::int32_t width = 640;
    std::int32_t height = 480;
    bool persistent = false;
    bool viewsEnabled = false;
    bool clearViewBackgrounds = false;
    bool clearDisplay = false;
    CView* views[8] = {};
    char* creationCodeText = nullptr;
    CCode* creationCode = nullptr;
    std::int32_t creationCodeSlot = -1; // code table slot of the creation code, -1 none
    bool usesPhysics = false;
    std::int32_t gravityX = 0, gravityY = 0;
    float pixelsToMetres = 0.1f;
    CPhysicsWorld* physicsWorld = nullptr; // owned; null without physics
    CInstanceList active;
    CInstanceList deactivated;
    std::vector<std::int32_t> creationOrder;
    bool hasCreationOrder = false;
    const std::uint8_t* roomData = nullptr; // the ROOM entry in the image, or an owned copy
    // Placed-instance records (48 bytes each), in the image or owned copies.
    std::vector<const std::uint8_t*> instanceRecords;
    std::vector<std::uint8_t*> ownedRecords; // records this room allocated (room_instance_add)
    char* name = nullptr;
    bool ownsData = false;
    std::uint8_t* ownedData = nullptr;
    RoomLayers layers;
    std::vector<std::int32_t> sequenceElementIds;
    std::vector<std::int32_t> effectLayerIds;
    bool started = false;      // the room in play has run its Room Start once
    bool beingCleared = false; // creation is refused while the room's Clean Up events run

    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    void Reset();
    // Copies a room asset into this room; creates its placed instances when asked.
    void BuildFromAsset(CRoom* source, bool resetFirst, bool createInstances);

    CInstance* CreateInstance(float x, float y, int object);
    CInstance* CreateInstanceDepth(float x, float y, int depth, int object);
    CInstance* CreateInstanceLayer(float x, float y, CLayer* layer, int object);
    void AddInstance(CInstance* instance);

    void RemoveInstance(CInstance* instance, bool leaveLayer, bool leaveLayerAgain, bool checkMembership);
    void DeleteInstance(CInstance* instance, bool leaveLayer);
    void RemoveDeactivated(CInstance* instance);
    void DeleteActiveInstances(bool keepExempt);
    void DeleteDeactivatedInstances(bool keepExempt);
    // The managed instances of the active list, their persistence dropped (rollback restore).
    void DeleteManagedInstances();

    void RelinkDeactivated();
    void ReapDestroyed(bool includeNextFrame);
    void Clear();
    void PerformCleanUpPersistent();
    void BeginStep();

    void AddCreationOrderId(std::int32_t id, int firstCapacity);
    void AddSequenceElementId(std::int32_t id) { sequenceElementIds.push_back(id); }
    void RemoveSequenceElementId(std::int32_t id);
    void AddFxLayer(std::int32_t id);
    void RemoveFxLayer(std::int32_t id);
    void ClearFxLayers() { effectLayerIds.clear(); }

    // The room record of a saved game (Room_SaveState.cpp): fields, views, layers, then the active
    // and the deactivated instances. Loading a room that is to be the current one enters its
    // instances in the id map and on their layers; false (after a message) for a damaged record.
    // Ids names the instance ids the load has read so far (in every room): a record whose id is
    // among them is damaged.
    void SaveState(IBuffer* buffer);
    bool LoadState(IBuffer* buffer, bool isCurrent, std::unordered_set<std::int32_t>* ids = nullptr);

    // The list an instance sits in by its flags.
    CInstanceList& ListOf(CInstance* instance);
    bool InActiveList(CInstance* instance) const;
    bool InDeactivatedList(CInstance* instance) const;
};

// Number of instances reaped since the last reap; above 250 the spatial index is rebuilt instead.
extern int g_RoomReapCount;
// Deferred destroys of managed instances waiting for their frame (rollback play).
extern int g_RoomDeferredDestroyCount;
// A room has been built since the game started (the stored creation order is used only before).
extern bool g_RoomBuiltSinceStart;

// The run's live room in play (the runner's Run_Room).
CRoom* Room_InPlay();

// The services of the other subsystems that the frame step, the room switch and the game end call
// and that tests fake, gathered in one table: a test puts a fake of its own in an entry to watch
// the order of the passes or to steer a frame. Each entry starts as the owning subsystem's
// function (RunServices_Defaults, the one place that fills the table). A service no test fakes is
// called directly, not through this table.
#pragma once

#include <cstdint>

class CInstance;
class CRoom;

struct RunServices {
    // Frame step stages.
    void (*renderStateApplyAll)();
    void (*gamePerformQueuedLoad)();
    void (*ioStep)();
    void (*runtimePauseEventStep)();
    void (*textureLoadUpdate)();
    void (*layerDrawAll)();
    void (*videoStep)();
    void (*gcStep)(int generationLimit);
    // Update passes.
    void (*roomReapDestroyed)(CRoom* room, bool roomEnd);
    void (*eventPerformAll)(int type, int number);
    bool (*eventPerform)(CInstance* self, CInstance* other, int type, int subtype);
    void (*roomBeginStep)(CRoom* room);
    void (*sequencesFireRoomEvents)(CRoom* room, int kind);
    void (*eventStepPass)(int kind);
    void (*networkProcessSockets)();
    void (*eventTimelinePass)();
    void (*timeSourceUpdateAll)();
    void (*eventAlarmPass)();
    void (*ioKeyboardEvents)();
    void (*ioJoystickEvents)();
    void (*ioMouseEvents)();
    void (*effectsStepLayers)(CRoom* room);
    // The effects' "room_start" and "room_end" methods on a room's effect layers.
    void (*effectsRoomHook)(CRoom* room, const char* hook);
    void (*sequencesUpdate)(CRoom* room);
    void (*sequencesDeliverBroadcasts)();
    void (*physicsWorldStep)(void* world, int speed, bool anyPath);
    // An instance's physics body freed when its room ends, made again when its room starts.
    void (*physicsFreeInstanceBody)(CInstance* instance);
    void (*physicsRecreateInstanceBody)(CInstance* instance, CRoom* room);
    void (*eventOutsidePass)();
    void (*eventAsyncPass)();
    void (*eventCollisionPass)();
    void (*particleSystemUpdateAll)();
    // Instances of the room, in room order (destroyed and deactivated ones included).
    CInstance* (*roomFirstActive)(CRoom* room);
    CInstance* (*roomFirstDeactivated)(CRoom* room);
    CInstance* (*instanceNextInRoom)(CInstance* instance);
    void* (*roomPhysicsWorld)(CRoom* room);
    bool (*roomIsPersistent)(CRoom* room);
    std::uint32_t (*instanceFlags)(CInstance* instance);
    void (*instanceSetFlags)(CInstance* instance, std::uint32_t set, std::uint32_t clear);
    // The debugger's pick.
    bool (*instanceCollidePoint)(CInstance* instance, int x, int y); // CInstance::CollidePoint, precise
    int (*instanceId)(CInstance* instance);
    // After-pass work.
    void (*roomRelinkDeactivated)(CRoom* room);
    void (*roomRemoveDeactivated)(CRoom* room, CInstance* instance);
    void (*audioSubTick)();

    // Room switching.
    int (*roomCount)();
    int (*roomGetFirst)();
    const char* (*roomGetName)(int index);
    CRoom* (*roomCreateFromAsset)(int index); // new CRoom built from the room asset (BuildFromAsset)
    void (*roomClearAndDelete)(CRoom* room);  // CRoom::Clear (Clean Up events), then freed
    void (*roomPerformCleanUpPersistent)(CRoom* room);
    void (*roomDeleteInstance)(CRoom* room, CInstance* instance);
    void (*roomSetStarted)(CRoom* room);
    int (*roomCreationCount)(CRoom* room);
    int (*roomCreationId)(CRoom* room, int position);
    void (*roomFreeCreationList)(CRoom* room);
    void (*roomRunCreationCode)(CRoom* room); // fresh struct as self/other, context (-1, -2, -1)
    void (*roomRelinkCarried)(CRoom* room, CInstance* instance, void* layer); // placing a carried instance
    void (*cameraRoomEnd)(CRoom* room); // views mark their cameras kept (persistent) or not; RoomEnd
    void (*cameraRoomStart)();          // the camera script host made, the view slots filled
    void (*layerDetachUILayers)(CRoom* room);
    void (*layerReleaseElementLinks)(CRoom* room);
    void* (*layerFindByName)(CRoom* room, const char* name);
    void* (*layerCreate)(CRoom* room, int depth, const char* name);
    void (*layerProcessPending)(CRoom* room);
    void (*uiLayersLayoutAll)(); // once per game: the UI layers into the room and laid out
    void (*appSurfaceFitRoom)();
    void (*layerCreateSequenceInstances)(CRoom* room);
    CInstance* (*instanceFind)(int id); // the global id map
    void (*instanceAddToIdMap)(CInstance* instance);
    // The spatial index: rebuilt at room start, and an instance's box re-entered.
    void (*spatialRebuildAll)(bool resetTargets);
    void (*instanceRefreshBBox)(CInstance* instance);
    void (*instanceRemoveFromIdMap)(CInstance* instance);
    void (*objectAddInstance)(CInstance* instance);
    void (*objectRemoveInstance)(CInstance* instance);
    const char* (*instanceCarriedLayerName)(CInstance* instance); // null: no layer, or not carried by name
    int (*instanceDepth)(CInstance* instance);
    void (*instanceRunPreCreateCode)(CInstance* instance);
    void (*instanceRunCreationCode)(CInstance* instance);
    // Per-game set-up and game end.
    bool (*extensionsInitialise)();
};

extern RunServices g_RunServices;
// The table as it starts (the subsystems' own functions).
RunServices RunServices_Defaults();

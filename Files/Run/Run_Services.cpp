// The services table as it starts: the owning subsystems' functions. Where the owner declares no
// function (instance fields, room internals) the entry reads the field itself.
#include "Files/Run/Run_Services.h"
#include "Files/Run/Run_GameSave.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/IO/Input_Services.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Services.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Services.h"

// Each lambda here captures nothing, which is what lets it convert to the plain function pointer
// an entry holds; one that captured a variable would not compile.
RunServices RunServices_Defaults() {
    // Value initialisation sets each pointer to null first, so an entry added to the struct but
    // not assigned below stays null and fails at its first call, not at build time.
    RunServices s{};
    // Frame step stages.
    s.renderStateApplyAll = [] { g_RenderStateManager.ApplyAll(); };
    s.gamePerformQueuedLoad = [] { Game_PerformQueuedLoad(); };
    // Taking the address directly needs a matching signature, so changing the owner's parameters
    // breaks the build here. Default arguments do not pass through a pointer: callers of the table
    // give every argument.
    s.ioStep = &IO_Step;
    s.runtimePauseEventStep = &Runtime_PauseEventStep;
    s.textureLoadUpdate = &TextureLoadManager_Update;
    s.layerDrawAll = &Layer_DrawAll;
    s.videoStep = &Video_Step;
    s.gcStep = &GC_Step;
    // Update passes.
    s.roomReapDestroyed = &Room_ReapDestroyed;
    s.eventPerformAll = &Event_PerformAll;
    s.eventPerform = &Event_Perform;
    s.roomBeginStep = &Room_BeginStep;
    // The entry has no parameter for the event type; EVENT_STEP is bound here and the caller picks
    // only the kind within it.
    s.sequencesFireRoomEvents = [](CRoom* room, int kind) { Sequences_FireRoomEvents(room, EVENT_STEP, kind); };
    s.eventStepPass = &Event_StepPass;
    s.networkProcessSockets = &Network_ProcessSockets;
    s.eventTimelinePass = &Event_TimelinePass;
    s.timeSourceUpdateAll = &TimeSource_UpdateAll;
    s.eventAlarmPass = &Event_AlarmPass;
    s.ioKeyboardEvents = &IO_KeyboardEvents;
    s.ioJoystickEvents = &IO_JoystickEvents;
    s.ioMouseEvents = &IO_MouseEvents;
    s.effectsStepLayers = &Effects_StepLayers;
    s.effectsRoomHook = &Effects_RoomHook;
    s.sequencesUpdate = &Sequences_Update;
    s.sequencesDeliverBroadcasts = &Sequences_DeliverBroadcasts;
    s.physicsWorldStep = &PhysicsWorld_Step;
    s.physicsFreeInstanceBody = &Physics_FreeInstanceBody;
    s.physicsRecreateInstanceBody = &Physics_RecreateInstanceBody;
    s.eventOutsidePass = &Event_OutsidePass;
    s.eventAsyncPass = &Event_AsyncPass;
    s.eventCollisionPass = &Event_CollisionPass;
    s.particleSystemUpdateAll = &ParticleSystem_UpdateAll;
    // Instances of the room.
    s.roomFirstActive = [](CRoom* r) -> CInstance* {
        // A room without a list gives null, the same answer as an empty list, so a walk that stops
        // at null needs no separate check.
        CInstanceList* l = Room_ActiveList(r);
        return l ? l->first : nullptr;
    };
    s.roomFirstDeactivated = [](CRoom* r) -> CInstance* {
        // The deactivated instances hang from a head of their own, so a caller that wants both
        // sets makes two walks, one from each head.
        CInstanceList* l = Room_DeactivatedList(r);
        return l ? l->first : nullptr;
    };
    // The link is read from the instance itself, so a loop whose body may free the instance has to
    // fetch the next one beforehand.
    s.instanceNextInRoom = [](CInstance* i) -> CInstance* { return i ? i->m_pNext : nullptr; };
    s.roomPhysicsWorld = [](CRoom* room) -> void* { return room ? room->physicsWorld : nullptr; };
    s.roomIsPersistent = &Room_IsPersistent;
    // Null reads as no flags set, so a flag test on it finds it neither destroyed nor deactivated;
    // a caller to whom that matters checks for null itself.
    s.instanceFlags = [](CInstance* i) -> std::uint32_t { return i ? i->m_instanceFlags : 0; };
    s.instanceSetFlags = [](CInstance* i, std::uint32_t set, std::uint32_t clear) {
        if (!i) return;
        const std::uint32_t before = i->m_instanceFlags;
        // Clearing comes before setting, so a bit named in both masks ends up set: flags 6 with
        // clear 2 and set 3 become 4, then 7.
        i->m_instanceFlags = (before & ~clear) | set;
        // The XOR keeps just the bits that differ, so the generation moves when the destroyed or
        // deactivated bit really flips. Setting a bit that was already set, or changing other
        // flags, leaves it alone.
        if ((before ^ i->m_instanceFlags) & (kInstanceDestroyed | kInstanceDeactivated)) ++g_InstanceListGeneration;
    };
    // The debugger's pick: a precise hit of the point, and the instance's id.
    s.instanceCollidePoint = [](CInstance* i, int x, int y) {
        // The null test has to stay first, since the call goes through the pointer; no instance
        // counts as no hit.
        return i && i->CollidePoint(static_cast<float>(x), static_cast<float>(y), true);
    };
    s.instanceId = [](CInstance* i) { return i ? i->id : -1; };
    // After-pass work.
    s.roomRelinkDeactivated = &Room_RelinkDeactivated;
    s.roomRemoveDeactivated = &Room_RemoveDeactivated;
    s.audioSubTick = &Audio_SubTick;
    // Room switching.
    s.roomCount = &Room_Count;
    s.roomGetFirst = &Room_GetFirst;
    s.roomGetName = &Room_GetName;
    s.roomCreateFromAsset = &Room_CreateFromAsset;
    s.roomClearAndDelete = &Room_ClearAndDelete;
    s.roomPerformCleanUpPersistent = &Room_PerformCleanUpPersistent;
    s.roomDeleteInstance = &Room_DeleteInstance;
    s.roomSetStarted = &Room_SetStarted;
    s.roomCreationCount = &Room_CreationCount;
    s.roomCreationId = &Room_CreationId;
    s.roomFreeCreationList = &Room_FreeCreationList;
    s.roomRunCreationCode = &Room_RunCreationCode;
    s.roomRelinkCarried = &Room_RelinkCarried;
    s.cameraRoomEnd = &Room_CamerasRoomEnd;
    s.cameraRoomStart = &Room_CamerasRoomStart;
    s.layerDetachUILayers = &Layer_DetachUILayers;
    s.uiLayersLayoutAll = &UILayer_LayoutAll;
    s.layerReleaseElementLinks = &Layer_ReleaseElementLinks;
    // The layer travels as void* so that the table's header needs no layer type; roomRelinkCarried
    // takes its layer in the same form.
    s.layerFindByName = [](CRoom* r, const char* n) -> void* { return Layer_FindByName(r, n); };
    // The last argument is fixed at 1, so code going through the table cannot choose it.
    s.layerCreate = [](CRoom* r, int d, const char* n) -> void* { return Layer_Create(r, d, n, 1); };
    s.layerProcessPending = &Layer_ProcessPending;
    s.appSurfaceFitRoom = &AppSurface_FitRoom;
    s.layerCreateSequenceInstances = &Layer_CreateSequenceInstances;
    s.instanceFind = &Instance_FindById;
    s.instanceAddToIdMap = &Instance_AddToIdMap;
    s.spatialRebuildAll = &RTree_RebuildAll;
    s.instanceRefreshBBox = &Instance_RefreshBBox;
    s.instanceRemoveFromIdMap = &Instance_RemoveFromIdMap;
    s.objectAddInstance = [](CInstance* i) {
        // The object is taken from the instance at the time of the call, so m_pObject must already
        // be set to the object it is to be listed under.
        if (i) Object_AddInstance(i->m_pObject, i);
    };
    s.objectRemoveInstance = [](CInstance* i) {
        // This also reads the current m_pObject: an instance changing its object has to be removed
        // before the pointer changes, or the removal goes to the new object.
        if (i) Object_RemoveInstance(i->m_pObject, i);
    };
    s.instanceCarriedLayerName = &Room_CarriedLayerName;
    s.instanceDepth = [](CInstance* i) { return i ? static_cast<int>(i->depth) : 0; };
    s.instanceRunPreCreateCode = &Room_RunPreCreateCode;
    s.instanceRunCreationCode = &Room_RunInstanceCreationCode;
    // Per-game set-up.
    s.extensionsInitialise = &Extension_RunInitialisers;
    return s;
}

// Filled during static initialisation, whose order between source files is not fixed, so another
// global's constructor must not call through the table: it may still find null entries.
RunServices g_RunServices = RunServices_Defaults();

// The starting entries of the services table: the owning subsystems' functions. Where no function
// is declared yet (instance fields, per-instance motion, room internals) the entry does the least
// (nothing, or the neutral answer) until subsystem 3 puts its function in.
#include "Files/Run/Run_Services.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Extension/Extension_Load.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Services.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Services.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Physics/Physics_Services.h"

RunServices RunServices_Defaults() {
    RunServices s{};
    // The debugger's pick (CInstance::CollidePoint, precise, and the instance's id).
    s.instanceCollidePoint = [](CInstance*, int, int) { return false; };
    s.instanceId = [](CInstance*) { return -1; };
    s.renderStateApplyAll = [] {};   // RenderStateManager::ApplyAll
    s.gamePerformQueuedLoad = [] {}; // Game_PerformQueuedLoad
    s.ioStep = &IO_Step;
    s.runtimePauseEventStep = &Runtime_PauseEventStep;
    s.textureLoadUpdate = &TextureLoadManager_Update;
    s.layerDrawAll = &Layer_DrawAll;
    s.videoStep = &Video_Step;
    s.gcStep = &GC_Step;                       // GC_Step
    s.roomReapDestroyed = [](CRoom*, bool) {}; // CRoom::ReapDestroyed
    s.eventPerformAll = &Event_PerformAll;
    s.eventPerform = &Event_Perform;
    s.roomBeginStep = [](CRoom*) {};                // CRoom::BeginStep
    s.sequencesFireRoomEvents = [](CRoom*, int) {}; // Sequences_FireRoomEvents (manager, room, 3, kind)
    s.eventStepPass = &Event_StepPass;
    s.networkProcessSockets = &Network_ProcessSockets;
    s.eventTimelinePass = &Event_TimelinePass;
    s.timeSourceUpdateAll = &TimeSource_UpdateAll;
    s.eventAlarmPass = &Event_AlarmPass;
    s.ioKeyboardEvents = &IO_KeyboardEvents;
    s.ioJoystickEvents = &IO_JoystickEvents;
    s.ioMouseEvents = &IO_MouseEvents;
    s.effectsStepLayers = [](CRoom*) {}; // Effects_StepLayers
    s.sequencesUpdate = [](CRoom*) {};   // Sequences_Update
    s.sequencesDeliverBroadcasts = &Sequences_DeliverBroadcasts;
    s.physicsWorldStep = &PhysicsWorld_Step;
    s.eventOutsidePass = &Event_OutsidePass;
    s.eventAsyncPass = &Event_AsyncPass;
    s.eventCollisionPass = &Event_CollisionPass;
    s.particleSystemUpdateAll = &ParticleSystem_UpdateAll;
    s.wallpaperNetworkStep = [] {}; // the wallpaper's network manager
    s.roomFirstActive = [](CRoom* r) -> CInstance* {
        CInstanceList* l = Room_ActiveList(r);
        return l ? l->first : nullptr;
    };
    s.roomFirstDeactivated = [](CRoom* r) -> CInstance* {
        CInstanceList* l = Room_DeactivatedList(r);
        return l ? l->first : nullptr;
    };
    s.instanceNextInRoom = [](CInstance* i) -> CInstance* { return i ? i->m_pNext : nullptr; };
    s.roomPhysicsWorld = [](CRoom* room) -> void* { return room ? room->physicsWorld : nullptr; };
    s.roomIsPersistent = &Room_IsPersistent;
    s.instanceFlags = [](CInstance* i) -> std::uint32_t { return i ? i->m_instanceFlags : 0; };
    s.instanceSetFlags = [](CInstance* i, std::uint32_t set, std::uint32_t clear) {
        if (i) i->m_instanceFlags = (i->m_instanceFlags & ~clear) | set;
    };
    s.instanceStorePrevious = [](CInstance*) {};
    s.instanceHasPath = [](CInstance*) { return false; };
    s.instanceStepAnimation = [](CInstance*) {};           // Instance_StepAnimation over the instance's sprite
    s.instanceApplyFriction = [](CInstance*) {};           // CInstance::ApplyFriction
    s.instanceStepPath = [](CInstance*) { return false; }; // CInstance::StepPath
    s.instanceCreationStamp = [](CInstance* i) -> std::int64_t { return i ? i->m_creationStamp : 0; };
    s.instanceMoveBySpeed = [](CInstance*) {};           // CInstance::SetPosition
    s.roomRelinkDeactivated = [](CRoom*) {};             // CRoom::RelinkDeactivated
    s.roomRemoveDeactivated = [](CRoom*, CInstance*) {}; // CRoom::RemoveDeactivated
    s.instanceUnlinkFromObject = [](CInstance* i) {
        if (i) i->FinishObjectChange();
    };
    s.layerUpdateInstanceDepth = &Layer_UpdateInstanceDepth;
    s.particleSystemMoveToDepthLayer = &ParticleSystem_MoveToDepthLayer;
    s.layerRemoveElementAndLayer = [](CRoom*, CLayerElement*) {}; // Layer_RemoveElementAndLayer (room, e, 1, 0, 0)
    s.elementClearRemovalFlag = [](CLayerElement*) {};
    s.audioSubTick = &Audio_SubTick;

    s.roomCount = &Room_Count;
    s.roomGetFirst = &Room_GetFirst;
    s.roomGetName = &Room_GetName;
    s.roomCreateFromAsset = [](int) -> CRoom* { return nullptr; }; // new CRoom + CRoom::BuildFromAsset
    s.roomSetCurrent = [](int) {};                                 // Room_SetCurrent
    s.roomClearAndDelete = [](CRoom*) {};                          // CRoom::Clear, then freed
    s.roomPerformCleanUpPersistent = [](CRoom*) {};                // CRoom::PerformCleanUpPersistent
    s.roomDeleteInstance = [](CRoom*, CInstance*) {};              // CRoom::DeleteInstance (room, instance, 0)
    s.roomSetStarted = [](CRoom*) {};
    s.roomCreationCount = [](CRoom*) { return 0; };
    s.roomCreationId = [](CRoom*, int) { return -1; };
    s.roomFreeCreationList = [](CRoom*) {};
    s.roomRunCreationCode = [](CRoom*) {};
    s.roomRelinkCarried = [](CRoom*, CInstance*, void*) {};
    s.cameraRoomEnd = [](CRoom*) {}; // views' kept flags + CCameraManager::RoomEnd
    s.cameraRoomStart = [] {};       // CCameraManager::RoomStart
    s.effectsRoomHook = [](CRoom*, const char*) {};
    s.particlesRoomEnd = &Particles_RoomEnd;
    s.particlesRoomStart = &Particles_RoomStart;
    s.particleEffectsClear = &ParticleEffects_Clear;
    s.virtualKeyDeleteAll = &VirtualKey_DeleteAll;
    s.ioClear = &IO_Clear;
    s.layerDetachUILayers = &Layer_DetachUILayers;
    s.layerReleaseElementLinks = &Layer_ReleaseElementLinks;
    s.layerFindByName = [](CRoom* r, const char* n) -> void* { return Layer_FindByName(r, n); };
    s.layerCreate = [](CRoom* r, int d, const char* n) -> void* { return Layer_Create(r, d, n, 1); };
    s.layerProcessPending = &Layer_ProcessPending;
    s.layerCreateSequenceInstances = &Layer_CreateSequenceInstances;
    s.appSurfaceFitRoom = &AppSurface_FitRoom;
    s.uiLayerLayoutAll = &UILayer_LayoutAll;
    s.uiLayerCreateForRoom = &UILayer_CreateForRoom;
    s.uiLayerDestroyAll = &UILayer_DestroyAll;
    s.rtreeResetAll = &RTree_ResetAll;
    s.rtreeRebuildAll = &RTree_RebuildAll;
    s.instanceFind = &Instance_FindById;
    s.instanceAddToIdMap = &Instance_AddToIdMap;
    s.instanceRemoveFromIdMap = &Instance_RemoveFromIdMap;
    s.objectAddInstance = [](CInstance* i) {
        if (i) Object_AddInstance(i->m_pObject, i);
    };
    s.objectRemoveInstance = [](CInstance* i) {
        if (i) Object_RemoveInstance(i->m_pObject, i);
    };
    s.instanceFreePhysicsBody = [](CInstance*) {};             // PhysicsObject_Destroy
    s.instanceRecreatePhysicsBody = [](CInstance*, CRoom*) {}; // CInstance::RecreatePhysicsBody
    s.instanceRefreshBBox = &Instance_RefreshBBox;
    s.instanceCarriedLayerName = [](CInstance*) -> const char* { return nullptr; };
    s.instanceDepth = [](CInstance* i) { return i ? static_cast<int>(i->depth) : 0; };
    s.instanceRunPreCreateCode = [](CInstance*) {}; // Code_RunReportingError, context (object, 14, 0)
    s.instanceRunCreationCode = [](CInstance*) {};  // Code_RunReportingError
    s.instanceDelete = [](CInstance* i) { delete i; };
    s.gcUnpinObject = [](CInstance* i) { GC_UnpinObject(i); };
    s.effectsManagerInit = [] {};  // EffectsManager::Init
    s.effectsManagerClear = [] {}; // EffectsManager::Clear
    s.renderStatePopPush = [] {};  // RenderStateManager::PopState, ::PushState
    s.renderStateReset = [] {};    // RenderStateManager::Reset
    s.objectListsBuild = &ObjectLists_Build;
    s.extensionsInitialise = &Extension_RunInitialisers;
    s.extensionsFinalise = &Extension_RunFinalisers;
    s.gamepadPostConnectionEvents = &Gamepad_PostConnectionEvents;
    s.audioSoundStopAll = &Audio_SoundStopAll;
    s.textResetState = &Text_ResetState;
    s.timeSourceDestroyThirdRoot = [] {}; // CTimeSource::RemoveChild on the internal root
    Room_FillRunServices(s);
    return s;
}

RunServices g_RunServices = RunServices_Defaults();

#include "Files/Run/Run_Room.h"

#include "Files/Code/Console.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Run/Run_Main.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/Run_Shutdown.h"
#include "Files/Runner/CommandLine.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LaterWrites.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Physics/Physics_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Services.h"

#include <cstring>

int g_PendingRoom = kRoomNone;
cOwningArrayDelete<CRoom*> g_RunRooms;
int g_RunRoomIndex = -1;
CRoom* Run_Room = nullptr;
std::vector<CInstance*> g_RunCarried;
std::vector<char*> g_RunCarriedLayerNames;

namespace {
// Room end: instances kept with a persistent room are those that are none of destroyed, deactivated,
// persistent, waiting for a deferred destroy or exempt from the room filter.
constexpr std::uint32_t kRoomKeepMask = kInstanceNotLive | kInstancePersistent | kInstanceExempt; // 0x2100043
// Room end: instances carried into the next room are live and persistent or exempt.
constexpr std::uint32_t kRoomCarryMask = kInstancePersistent | kInstanceExempt; // 0x2000040

void Room_Reap(bool roomEnd) {
    g_RunServices.roomReapDestroyed(Run_Room, roomEnd);
}

void Room_ClearFlags(CInstance* i, std::uint32_t mask) {
    g_RunServices.instanceSetFlags(i, 0, mask);
}

// A game-level request (quit, game end, restart) made by a handler while a room ends, strongest
// first; room indices requested there are dropped.
int Room_GameRequestRank(int pending) {
    switch (pending) {
        case kRoomQuit:
            return 3;
        case kRoomEndGame:
            return 2;
        case kRoomRestart:
            return 1;
        default:
            return 0;
    }
}

// Folds what a handler left in the pending value into the strongest game request seen so far.
int Room_TakeHandlerRequest(int kept) {
    const int asked = g_PendingRoom;
    g_PendingRoom = kRoomNone;
    if (asked == kRoomNone) return kept;
    if (Room_GameRequestRank(asked) == 0) {
        g_DebugConsole->Output("Room change to %d requested while a room ends: ignored\n", asked);
        return kept;
    }
    return Room_GameRequestRank(asked) > Room_GameRequestRank(kept) ? asked : kept;
}

// A game request made by a Clean Up while the ending room was cleared; the next room start keeps
// it instead of clearing it with the pending value.
int s_requestFromRoomEnd = kRoomNone;

int Room_LogStat(void* target, const char* key, std::int64_t value) {
    (void)target;
    g_OutputConsole->Output("%s = %lld\n", key, static_cast<long long>(value));
    return 0;
}
} // namespace

CRoom* Room_Current() {
    return Run_Room;
}

void Run_FreeCarriedLists() {
    for (char* n : g_RunCarriedLayerNames)
        if (n) QF_FREE(n);
    g_RunCarried.clear();
    g_RunCarriedLayerNames.clear();
}

void Run_Start() {
    // 1. Game start on the first call: the running flag, the game's start-up
    if (!g_Running) {
        g_Running = true;
        Run_StartGame(false);
    }
    // 2. Frame timing reset, one message pump
    g_RunDebuggerHoldsGame = false;
    Run_ResetFrameTiming();
    Runner_ProcessMessages();
    // 3. The main-loop banner and the first frame's time
    g_OutputConsole->Output("**********************************.\n");
    g_OutputConsole->Output("Entering main loop.\n");
    g_OutputConsole->Output("**********************************.\n");
    g_RunPreviousFrameTime = Platform_TimeMicros();
    // 4. The profiler, unless the debugger is off
    if (!g_GameHeader.debuggerOff)
        Profiler_Init(g_CommandLine.profileDumpFile.empty() ? nullptr : g_CommandLine.profileDumpFile.c_str(),
                      g_CommandLine.profileDumpInterval);
    // 5. Hold the game while a debugger is awaited
    if (Debug_WaitForDebugger()) {
        g_RunDebuggerHoldsGame = true;
        g_OutputConsole->Output("...Waiting for debugger to connect...\n");
    }
}

bool Run_StartGame(bool restart) {
    RunServices& s = g_RunServices;
    // 1. Effects, render state and object lists
    EffectsManager_Init();
    g_OutputConsole->Output("Done g_EffectsManager.Init()\n");
    RenderState_PopPush();
    g_OutputConsole->Output("Done RenderStateManager\n");
    ObjectLists_Build();
    g_OutputConsole->Output("Done ObjectLists\n");
    // 2. Extensions initialised (a failure starts no room)
    if (!s.extensionsInitialise()) return false;
    g_OutputConsole->Output("Done Extension_Initialize\n");
    // 3. UI layers of a restarted game
    if (restart) UILayer_CreateForRoom();
    // 4. The room table grown to the room count
    const int rooms = s.roomCount();
    if (g_RunRooms.Length() < rooms) g_RunRooms.SetLength(rooms);
    // 5. Carried instances: persistent ones kept over a restart
    if (!g_RunCarried.empty()) {
        g_OutputConsole->Output("Doing Persistent Instances\n");
        std::vector<CInstance*> keep;
        std::vector<char*> keepNames;
        for (std::size_t k = 0; k < g_RunCarried.size(); ++k) {
            CInstance* i = g_RunCarried[k];
            if (!restart || (s.instanceFlags(i) & kInstancePersistent)) {
                GC_UnpinObject(i);
                if (g_RunCarriedLayerNames[k]) QF_FREE(g_RunCarriedLayerNames[k]);
            } else {
                keep.push_back(i);
                keepNames.push_back(g_RunCarriedLayerNames[k]);
            }
        }
        g_RunCarried.swap(keep);
        g_RunCarriedLayerNames.swap(keepNames);
        g_OutputConsole->Output("Done Persistent Instances\n");
        if (!restart) Run_FreeCarriedLists();
    }
    // 6. The first room chosen, unless the game already ended
    if (!Debug_WaitForDebugger()) {
        if (g_PendingRoom == kRoomEndGame || g_PendingRoom == kRoomQuit) {
            g_DebugConsole->Output("Game ended before loading first room\n");
            g_Running = false;
            return true;
        }
        if (g_PendingRoom == kRoomNone || g_PendingRoom == kRoomRestart) g_PendingRoom = s.roomGetFirst();
        // A started or restarted game builds its first room in the stored creation order again.
        g_RoomBuiltSinceStart = false;
        g_OutputConsole->Output("About to startroom\n");
        Run_RoomStart(g_PendingRoom, true);
        if (g_PendingRoom >= 0) Run_RoomSwitch(g_PendingRoom);
    }
    // 7. Memory figures logged
    MemoryManager_GetStats(&Room_LogStat, nullptr, true);
    return true;
}

bool Run_HandlePendingRoom() {
    switch (g_PendingRoom) {
        case kRoomQuit:
        case kRoomEndGame:
            g_Running = false;
            return true;
        case kRoomNone:
            return false;
        case kRoomRestart:
            Run_GameEnd();
            Gamepad_PostConnectionEvents();
            if (Debug_VariablesChanged()) Debug_FlushLookupCache();
            Run_StartGame(true);
            Debug_AfterRestart();
            return false;
        default:
            // Only room indices are left; other negative values (the saved-game load request -300
            // is not used by this runner) would index no room, so they are dropped.
            if (g_PendingRoom < 0) {
                g_PendingRoom = kRoomNone;
                return false;
            }
            Run_RoomSwitch(g_PendingRoom);
            return false;
    }
}

void Run_RoomSwitch(int index) {
    if (!g_GameHeader.debuggerOff)
        Debug_AddMessage(2, "Room switch from %s to %s", g_RunServices.roomGetName(g_RunRoomIndex),
                         g_RunServices.roomGetName(index));
    Run_RoomEnd(false);
    Run_RoomStart(index, false);
    // What the two rooms saved is on the disk before the new room's first frame.
    LoadSave_FinishLaterWrites();
    // The old room's instances, surfaces and lists are freed and the new room's made: what the
    // heap now holds free goes back to the system, or a program moving between rooms would keep
    // the free memory of every room it left resident.
    MemoryManager_ReturnFreePages();
}

void Run_RoomEnd(bool gameEnding) {
    CRoom* room = Run_Room;
    if (!room) return;
    RunServices& s = g_RunServices;
    // 1. Cameras leave the room
    s.cameraRoomEnd(room);
    // 2. Pending work and a reap before the room-end events
    Run_ProcessPending();
    Room_Reap(true);
    // 3. The events below must run, so nothing is pending while they do.
    // Each walk starts with nothing pending, and what a handler asks for is kept (game requests
    // only): a game_end from Room End must neither be overwritten nor silence Game End.
    const int saved = g_PendingRoom;
    int asked = kRoomNone;
    g_PendingRoom = kRoomNone;
    s.effectsRoomHook(room, "room_end");
    s.eventPerformAll(EVENT_OTHER, kOtherRoomEnd);
    Run_ProcessPending();
    Room_Reap(true);
    asked = Room_TakeHandlerRequest(asked);
    // 4. Game End and the persistent instances' Clean Up when the game ends
    if (gameEnding) {
        s.eventPerformAll(EVENT_OTHER, kOtherGameEnd);
        s.roomPerformCleanUpPersistent(room);
        Run_ProcessPending();
        Room_Reap(true);
        asked = Room_TakeHandlerRequest(asked);
    }
    // 5. The pending room settled; particles, virtual keys, deactivations and the instance list reset
    g_PendingRoom = Room_GameRequestRank(asked) > Room_GameRequestRank(saved) ? asked : saved;
    Particles_RoomEnd();
    VirtualKey_DeleteAll();
    Run_RelinkDeactivatedNow();
    Run_ResetInstanceList(true);
    // 6. The instance lists marked changed
    Instance_SetListsChanged();
    // 7. A persistent room keeps its instances, a non-persistent one frees them
    if (s.roomIsPersistent(room)) {
        s.layerDetachUILayers(room);
        for (CInstance* i = s.roomFirstActive(room); i; i = s.instanceNextInRoom(i)) {
            if (s.instanceFlags(i) & kRoomKeepMask) continue;
            s.objectRemoveInstance(i);
            s.instanceRemoveFromIdMap(i);
        }
        s.layerReleaseElementLinks(room);
        RTree_ResetAll();
    } else {
        s.layerReleaseElementLinks(room);
        const int beforeClear = g_PendingRoom;
        g_PendingRoom = kRoomNone;
        s.roomClearAndDelete(room);
        s_requestFromRoomEnd = Room_TakeHandlerRequest(kRoomNone);
        g_PendingRoom = Room_GameRequestRank(s_requestFromRoomEnd) > Room_GameRequestRank(beforeClear)
                            ? s_requestFromRoomEnd
                            : beforeClear;
        g_RunRooms.Set(g_RunRoomIndex, nullptr);
        Run_Room = nullptr;
    }
    // 8. Activation bookkeeping cleared
    g_RunActivationSet.clear();
    Instance_ActivatedClear();
}

void Run_ResetInstanceList(bool roomEnding) {
    RunServices& s = g_RunServices;
    CRoom* room = Run_Room;
    // 1. The carried lists emptied
    Run_FreeCarriedLists();
    g_RunCarried.reserve(10);
    g_RunCarriedLayerNames.reserve(10);
    if (!room) return;
    // 2. Active instances carried: exempt ones, and live persistent ones when the room ends
    for (CInstance* i = s.roomFirstActive(room); i; i = s.instanceNextInRoom(i)) {
        s.physicsFreeInstanceBody(i);
        const std::uint32_t f = s.instanceFlags(i);
        if ((f & kInstanceExempt) || (roomEnding && !(f & kInstanceNotLive) && (f & kRoomCarryMask)))
            Run_AddPersistentInstance(i);
    }
    // 3. Deactivated instances carried the same way
    // Deactivated persistent instances are carried too, still deactivated: left behind they
    // would be deleted with the room without any event.
    for (CInstance* i = s.roomFirstDeactivated(room); i; i = s.instanceNextInRoom(i)) {
        s.physicsFreeInstanceBody(i);
        const std::uint32_t f = s.instanceFlags(i);
        if ((f & kInstanceExempt) ||
            (roomEnding && (f & kInstancePersistent) && !(f & (kInstanceDestroyed | kInstanceDeferredDestroy))))
            Run_AddPersistentInstance(i);
    }
    // 4. A persistent room forgets the carried instances
    if (s.roomIsPersistent(room))
        for (CInstance* i : g_RunCarried) s.roomDeleteInstance(room, i);
    // 5. Pending work and a reap
    Run_ProcessPending();
    Room_Reap(true);
}

void Run_AddPersistentInstance(CInstance* instance) {
    g_RunCarried.push_back(instance);
    const char* name = g_RunServices.instanceCarriedLayerName(instance);
    g_RunCarriedLayerNames.push_back(name ? MemoryManager_StrDup(name) : nullptr);
}

void Run_RelinkDeactivatedNow() {
    if (g_RunActivationSet.empty()) return;
    if (Run_Room) g_RunServices.roomRelinkDeactivated(Run_Room);
    g_RunActivationSet.clear();
    Instance_ActivatedClear();
}

void Run_RoomStart(int index, bool first) {
    RunServices& s = g_RunServices;
    // A game without rooms (or a first room that does not exist) has no room to start: the game
    // stops as after a quit instead of indexing outside the rooms.
    if (index < 0) {
        g_DebugConsole->Output("No room to start (room index %d)\n", index);
        g_PendingRoom = kRoomQuit;
        return;
    }
    // 1. The pending request restored, input and effects cleared, the room found or made
    g_PendingRoom = s_requestFromRoomEnd;
    s_requestFromRoomEnd = kRoomNone;
    if (first) IO_Clear();
    ParticleEffects_Clear();
    if (index >= g_RunRooms.Length()) g_RunRooms.SetLength(index + 1);
    g_RunRoomIndex = index;
    CRoom* room = g_RunRooms.Get(index);
    Run_Room = room;
    const bool isNew = room == nullptr;
    // 2. A visited room relinks its instances into lists, id map and boxes
    if (!isNew) {
        for (CInstance* i = s.roomFirstActive(room); i; i = s.instanceNextInRoom(i)) {
            s.objectAddInstance(i);
            s.physicsRecreateInstanceBody(i, room);
            s.instanceAddToIdMap(i);
            Room_ClearFlags(i, kInstanceInRTree);
            s.instanceRefreshBBox(i);
        }
        for (CInstance* i = s.roomFirstDeactivated(room); i; i = s.instanceNextInRoom(i)) {
            s.physicsRecreateInstanceBody(i, room);
            Room_ClearFlags(i, kInstanceInRTree);
        }
    } else {
        room = s.roomCreateFromAsset(index);
        g_RunRooms.Set(index, room);
        Run_Room = room;
    }
    // 3. Spatial index, cameras, particles, surface, layers and the carried instances
    s.spatialRebuildAll(true);
    s.cameraRoomStart();
    Particles_RoomStart();
    s.appSurfaceFitRoom();
    s.layerProcessPending(room);
    s.uiLayersLayoutAll();
    Run_RelinkInstances();
    s.layerCreateSequenceInstances(room);
    // 4. Creation events of a new room's placed instances
    if (isNew && room) {
        const bool persistentRoom = s.roomIsPersistent(room);
        const int n = s.roomCreationCount(room);
        for (int k = 0; k < n; ++k) {
            CInstance* i = s.instanceFind(s.roomCreationId(room, k));
            if (!i) continue;
            std::uint32_t f = s.instanceFlags(i);
            if (f & kInstanceSkipRoomCreation) {
                Room_ClearFlags(i, kInstanceSkipRoomCreation);
                continue;
            }
            if (f & (kInstanceDestroyed | kInstanceDeferredDestroy)) continue;
            auto codesRun = [&] {
                // A room change requested meanwhile skips the codes of ordinary instances.
                if (g_PendingRoom == kRoomNone || persistentRoom) return true;
                return (s.instanceFlags(i) & (kInstancePersistent | kInstanceManaged)) != 0;
            };
            s.eventPerform(i, i, EVENT_PRECREATE, 0);
            if (codesRun()) s.instanceRunPreCreateCode(i);
            // Fully created even when the pending-room filter refuses its Create: it still gets
            // its Clean Up when the room ends.
            s.instanceSetFlags(i, kInstanceCreated, 0);
            s.eventPerform(i, i, EVENT_CREATE, 0);
            if (codesRun()) s.instanceRunCreationCode(i);
        }
        s.roomFreeCreationList(room);
    }
    // 5. Pending work, a reap, the carried lists freed
    Run_ProcessPending();
    Room_Reap(false);
    Run_FreeCarriedLists();
    // 6. Game Start on the first room
    if (first) {
        s.eventPerformAll(EVENT_OTHER, kOtherGameStart);
        Run_ProcessPending();
        Room_Reap(false);
    }
    // 7. The room's creation code
    if (isNew && room) s.roomRunCreationCode(room);
    // 8. Room Start event and the room's start hook
    s.eventPerformAll(EVENT_OTHER, kOtherRoomStart);
    s.effectsRoomHook(room, "room_start");
    Run_ProcessPending();
    Room_Reap(false);
    if (room) s.roomSetStarted(room);
}

void Run_RelinkInstances() {
    RunServices& s = g_RunServices;
    CRoom* room = Run_Room;
    for (std::size_t k = 0; k < g_RunCarried.size(); ++k) {
        CInstance* i = g_RunCarried[k];
        const char* name = g_RunCarriedLayerNames[k];
        void* layer = nullptr;
        if (name && room) {
            layer = s.layerFindByName(room, name);
            if (!layer) layer = s.layerCreate(room, s.instanceDepth(i), name);
        }
        s.roomRelinkCarried(room, i, layer);
    }
    Run_FreeCarriedLists();
}

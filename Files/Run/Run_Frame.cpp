#include "Files/Run/Run_Frame.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Instance.h"
#include "Files/Motion/Motion_Step.h"

#include "Files/Run/Run_Main.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Option/Options.h"
#include "Files/Run/Run_Neighbours.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Services.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Runner/ShellServices.h"

std::unordered_set<CInstance*> g_RunActivationSet;
std::vector<CInstance*> g_RunObjectUnlinkList;
std::vector<CInstance*> g_RunDepthChangeList;
std::vector<int> g_RunParticleDepthList;
std::unordered_set<CLayerElement*> g_RunElementRemovalSet;

bool g_RunDrawEventEnabled = true;
bool g_RunDraw65Request = false;
int g_RunDrawCounter = 0;
std::int64_t g_RunMotionStamp = 0;
bool g_RunWallpaperMode = false;

namespace {
RunFrameStepOverride s_runStepOverride = nullptr;
void* s_runStepOverrideData = nullptr;
std::int64_t s_runConfirmedFrame = 0;
std::int64_t s_runRollbackFrame = 0;
bool s_runDeferredDestroy = false;

bool Run_RoomChangePending() {
    return g_PendingRoom != kRoomNone;
}

// After a pass: the requested changes, then whether the update must stop for a room change.
bool Run_AfterPass() {
    Run_ProcessPending();
    return Run_RoomChangePending();
}

// The room's active list as an array, taken again only when a room list has changed (every
// insert, removal and change of the destroyed or deactivated flags bumps the list generation).
// A walk over the array loads the instances independently of each other, where a walk over the
// links waits for each instance before it can ask for the next. The array ends with a few more
// copies of the last instance, so that a walk can fetch ahead without a test.
constexpr std::size_t kFetchAhead = 16;
struct ActiveSnapshot {
    CRoom* room = nullptr;
    CInstance* first = nullptr;
    std::uint64_t generation = 0;
    bool taken = false;
    std::size_t count = 0;
    std::vector<CInstance*> list;
};
ActiveSnapshot s_activeSnapshot;

const ActiveSnapshot& Run_ActiveList(CRoom* room, CInstance* first) {
    ActiveSnapshot& a = s_activeSnapshot;
    if (!a.taken || a.room != room || a.first != first || a.generation != g_InstanceListGeneration) {
        a.list.clear();
        for (CInstance* i = first; i; i = i->m_pNext) a.list.push_back(i);
        a.count = a.list.size();
        if (a.count) a.list.insert(a.list.end(), kFetchAhead, a.list.back());
        a.room = room, a.first = first, a.generation = g_InstanceListGeneration, a.taken = true;
    }
    return a;
}

// Calls fn for every instance of the room's active list that passes the skip rule of counter
// value v, in list order. Each next instance is the one the list links to after fn has run: when
// fn has changed a room list the walk goes on along the links, as a plain list walk would. fn
// returns whether it ran anything that can (an event); the list generation is only looked at
// then. (The array is only taken again at the start of a walk, and no walk starts inside another.)
// What the walks read of an instance is its hot line (see CInstance), which is what is fetched.
template <typename Fn> void Run_ForActive(CRoom* room, std::int64_t v, Fn&& fn) {
    const ActiveSnapshot& a = Run_ActiveList(room, g_RunServices.roomFirstActive(room));
    CInstance* const* list = a.list.data();
    const std::size_t n = a.count;
    const std::uint64_t generation = g_InstanceListGeneration;
    for (std::size_t k = 0; k < n; ++k) {
        __builtin_prefetch(&list[k + kFetchAhead]->m_instanceFlags);
        CInstance* i = list[k];
        if (Instance_PassSkips(i, v) || !fn(i) || g_InstanceListGeneration == generation) continue;
        for (CInstance* j = i->m_pNext; j; j = j->m_pNext)
            if (!Instance_PassSkips(j, v)) fn(j);
        return;
    }
}
} // namespace

void Run_ClearInstanceLists() {
    g_RunActivationSet.clear();
    Instance_ActivatedClear();
    g_RunObjectUnlinkList.clear();
    g_RunDepthChangeList.clear();
    g_RunParticleDepthList.clear();
    g_RunElementRemovalSet.clear();
}

// ---------------------------------------------------------------------------------------------

void Run_GarbageCollectStep() {
    DebugOverlay_PushTimingBar(0xFFFF0000u, "Garbage Collector");
    DebugOverlay_PopTimingBar();
    g_RunServices.renderStateApplyAll();
    g_RunServices.gamePerformQueuedLoad();
}

void Run_InputStep() {
    DebugOverlay_PushTimingBar(0xFF00FF00u, "IO&Zandor");
    g_RunServices.ioStep();
    g_RunServices.runtimePauseEventStep();
    DebugOverlay_PopTimingBar();
}

void Run_UpdateStep() {
    Run_Update();
}

void Run_DrawStep() {
    DebugOverlay_PushTimingBar(0xFF00FFFFu, "Draw");
    g_RunServices.textureLoadUpdate();
    // Destroyed instances are reaped without the room-end treatment here.
    g_RunServices.roomReapDestroyed(Run_Room, false);
    if (g_RunDrawEventEnabled) {
        g_RunServices.layerDrawAll();
        Run_ProcessPending();
    }
    DebugOverlay_PopTimingBar();
    g_RunServices.videoStep();
    Run_ProcessPending();
    ++g_RunDrawCounter;
}

void Run_GarbageCollectEnd() {
    DebugOverlay_PushTimingBar(0xFFFF0000u, "Garbage Collector");
    g_RunServices.gcStep(-1);
    DebugOverlay_PopTimingBar();
}

bool Run_CheckPendingRoom() {
    return Run_HandlePendingRoom();
}

void Run_FrameStep() {
    // 1. A replaced frame step runs instead
    if (s_runStepOverride) {
        s_runStepOverride(s_runStepOverrideData);
        return;
    }
    // 2. Collector step
    Run_GarbageCollectStep();
    // 3. Input
    Run_InputStep();
    // 4. Frozen while the window has no focus, when the game asks so
    if (g_Options.freezeWhenInactive && !g_RunnerBlock->hasFocus) return;
    // 5. Update: the event passes
    Run_Update();
    // 6. A pending room change skips the draw
    if (Run_RoomChangePending()) return;
    // 7. Draw
    Run_DrawStep();
    // 8. Collector end, unless the room changes
    if (!Run_RoomChangePending()) Run_GarbageCollectEnd();
}

void Run_Update() {
    DebugOverlay_PushTimingBar(0xFF0000FFu, "Update");
    struct UpdateBar {
        ~UpdateBar() { DebugOverlay_PopTimingBar(); }
    } bar;
    RunServices& s = g_RunServices;
    CRoom* room = Run_Room;
    // 0. A requested draw-65 event, between two reaps
    if (g_RunDraw65Request) {
        g_RunDraw65Request = false;
        s.roomReapDestroyed(room, false);
        s.eventPerformAll(EVENT_DRAW, 65);
        Run_ProcessPending();
        s.roomReapDestroyed(room, false);
    }
    // 1. Timelines and paths noted, images advanced, Animation End raised
    bool anyTimeline = false, anyPath = false;
    if (room) {
        // Destroyed instances wait in the list for the reap, and instances made by Animation End
        // handlers wait for the next frame: the pass skip rule keeps both out.
        // The flags of the instances stepped are gathered and tested once, after the walk (each
        // instance's are read after its animation, whose Animation End may change them).
        const std::int64_t v = g_EventPassCounter++;
        std::uint32_t flags = 0;
        Run_ForActive(room, v, [&flags, &anyPath](CInstance* i) {
            Instance_StorePrevious(i);
            bool sprite = false;
            if (i->sprite_index >= 0) { // its animation may raise Animation End
                Instance_StepSpriteAnimation(i);
                sprite = true;
            } else {
                Instance_StepAnimation(i);
            }
            flags |= i->m_instanceFlags;
            if (Instance_HasPath(i)) anyPath = true;
            return sprite;
        });
        anyTimeline = (flags & kInstanceTimelineRunning) != 0;
    }
    // 2. Begin Step
    s.roomBeginStep(room);
    s.sequencesFireRoomEvents(room, 1);
    s.eventStepPass(1);
    if (Run_AfterPass()) return;
    // 3. Network sockets
    s.networkProcessSockets();
    if (Run_AfterPass()) return;
    // 4. Timeline moments
    if (anyTimeline) s.eventTimelinePass();
    if (Run_AfterPass()) return;
    // 5. Time sources
    s.timeSourceUpdateAll();
    if (Run_AfterPass()) return;
    // 6. Alarms
    s.eventAlarmPass();
    if (Run_AfterPass()) return;
    // 7. Keyboard events
    s.ioKeyboardEvents();
    if (Run_AfterPass()) return;
    // 8. Joystick events
    s.ioJoystickEvents();
    if (Run_AfterPass()) return;
    // 9. Mouse events
    s.ioMouseEvents();
    if (Run_AfterPass()) return;
    // 10. Layer effects, sequences, Step
    s.effectsStepLayers(room);
    s.sequencesUpdate(room);
    s.sequencesFireRoomEvents(room, 0);
    s.eventStepPass(0);
    if (Run_AfterPass()) return;
    // 11. Motion: paths, speeds and positions (or the physics world)
    s.sequencesDeliverBroadcasts();
    const bool timedMotion = g_ProfilerFrameActive;
    if (timedMotion) Profiler_Push(kProfileSection, 5);
    void* world = room ? s.roomPhysicsWorld(room) : nullptr;
    if (!world) {
        ++g_RunMotionStamp;
        const std::int64_t v = g_EventPassCounter++;
        if (room) {
            Run_ForActive(room, v, [&](CInstance* i) {
                Instance_ApplyFriction(i);
                const bool ended = Instance_StepPath(i);
                if (ended) s.eventPerform(i, i, EVENT_OTHER, kOtherEndOfPath);
                Instance_MoveBySpeed(i);
                return ended;
            });
        }
    } else {
        s.physicsWorldStep(world, g_RunSpeed, anyPath);
    }
    if (timedMotion) Profiler_Pop();
    if (Run_AfterPass()) return;
    // 12. Outside Room and Intersect Boundary
    s.eventOutsidePass();
    if (Run_AfterPass()) return;
    // 13. Asynchronous events
    s.eventAsyncPass();
    if (Run_AfterPass()) return;
    // 14. Collisions (a physics world reports its own contacts)
    if (!world) {
        s.eventCollisionPass();
        if (Run_AfterPass()) return;
    }
    // 15. End Step
    s.sequencesFireRoomEvents(room, 2);
    s.eventStepPass(2);
    if (Run_AfterPass()) return;
    // 16. Particle systems, the wallpaper's network step
    s.particleSystemUpdateAll();
    if (g_RunWallpaperMode) Wallpaper_NetworkStep();
}

void Run_ProcessPending() {
    RunServices& s = g_RunServices;
    ProfilerScope timed(kProfileSection, 7);
    CRoom* room = Run_Room;
    // 1. Activation changes relinked
    if (!g_RunActivationSet.empty()) {
        if (room) s.roomRelinkDeactivated(room);
        g_RunActivationSet.clear();
        Instance_ActivatedClear();
    }
    // 2.-5. Object unlinks, depth changes, particle depths, element removals. Each list is taken
    // before it is worked, so a service that queues more work meets an empty list instead of one
    // that is being walked.
    if (!g_RunObjectUnlinkList.empty()) {
        std::vector<CInstance*> list;
        list.swap(g_RunObjectUnlinkList);
        for (CInstance* i : list) {
            if (i) i->FinishObjectChange();
            s.instanceSetFlags(i, 0, kInstanceObjectChanged);
        }
    }
    if (!g_RunDepthChangeList.empty()) {
        std::vector<CInstance*> list;
        list.swap(g_RunDepthChangeList);
        for (CInstance* i : list) Layer_UpdateInstanceDepth(room, i);
    }
    if (!g_RunParticleDepthList.empty()) {
        std::vector<int> list;
        list.swap(g_RunParticleDepthList);
        for (int id : list) ParticleSystem_MoveToDepthLayer(id);
    }
    if (!g_RunElementRemovalSet.empty()) {
        std::unordered_set<CLayerElement*> set;
        set.swap(g_RunElementRemovalSet);
        for (CLayerElement* e : set) {
            Room_ClearElementRemovalFlag(e);
            Room_RemoveMarkedElement(room, e);
        }
    }
    // 6. Audio sub-tick
    s.audioSubTick();
}

void InstanceList_Remove(CInstance* instance) {
    if (!g_RunActivationSet.empty()) {
        g_RunActivationSet.erase(instance);
        if (Run_Room) g_RunServices.roomRemoveDeactivated(Run_Room, instance);
    }
    std::erase(g_RunDepthChangeList, instance);
    std::erase(g_RunObjectUnlinkList, instance);
}

void Debug_PickInstanceAtMouse() {
    static bool s_pickModeWas = false;
    const bool mode = Debug_PickModeOn();
    const bool switchedOn = mode && !s_pickModeWas;
    s_pickModeWas = mode;
    if (!switchedOn) return;
    int x = 0, y = 0;
    Window_ToRoomCoords(Window_GetMouseX(), Window_GetMouseY(), &x, &y, true);
    RunServices& s = g_RunServices;
    int picked = -1;
    if (Run_Room) {
        for (CInstance* i = s.roomFirstActive(Run_Room); i; i = s.instanceNextInRoom(i)) {
            if (s.instanceFlags(i) & (kInstanceDestroyed | kInstanceDeactivated)) continue;
            if (s.instanceCollidePoint(i, x, y)) {
                picked = s.instanceId(i);
                break;
            }
        }
    }
    Debug_SetPickedInstance(picked);
}

bool Instance_AdvanceImage(RunImageAnimation& a, bool hasSprite) {
    if (!hasSprite) {
        a.imageIndex += a.imageSpeed;
        return false;
    }
    if (!a.speedPerSecond)
        a.imageIndex += a.imageSpeed * a.spriteSpeed;
    else if (a.gameSpeed != 0)
        a.imageIndex += a.spriteSpeed / static_cast<double>(a.gameSpeed) * a.imageSpeed;
    const double n = static_cast<double>(a.frameCount);
    if (a.imageIndex >= n) {
        a.imageIndex -= n;
        a.frameCounter += n;
    } else if (a.imageIndex < 0.0) {
        a.imageIndex += n;
        a.frameCounter -= n;
    } else {
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

std::int64_t Run_GetConfirmedFrame() {
    return s_runConfirmedFrame;
}
void Run_SetRollbackValue(std::int64_t frame) {
    s_runConfirmedFrame = frame;
}
std::int64_t Run_GetRollbackFrame() {
    return s_runRollbackFrame;
}
void Run_SetRollbackFrame(std::int64_t frame) {
    s_runRollbackFrame = frame;
}
bool Run_GetDeferredDestroyFlag() {
    return s_runDeferredDestroy;
}
void Run_SetRollbackValue2(bool deferredDestroy) {
    s_runDeferredDestroy = deferredDestroy;
}
void* Run_GetFrameCounter() {
    return s_runStepOverrideData;
}
void Run_SetRollbackValue3(RunFrameStepOverride function, void* data) {
    s_runStepOverride = function;
    s_runStepOverrideData = data;
}

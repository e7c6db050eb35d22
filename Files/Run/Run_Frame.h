// The frame step: the order in which input, the update passes, the draw and the collector run,
// and the after-pass work that carries out what scripts requested during a pass.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <vector>

class CInstance;
class CRoom;
struct CLayerElement;

// Per-run lists, emptied at start-up and after every use.
extern std::unordered_set<CInstance*> g_RunActivationSet;
extern std::vector<CInstance*> g_RunObjectUnlinkList;
extern std::vector<CInstance*> g_RunDepthChangeList;
extern std::vector<int> g_RunParticleDepthList;
extern std::unordered_set<CLayerElement*> g_RunElementRemovalSet;
void Run_ClearInstanceLists();

extern bool g_RunDrawEventEnabled;    // draw_enable_drawevent
extern bool g_RunDraw65Request;       // one-shot; nothing sets it
extern int g_RunDrawCounter;          // reset by the game preparation
extern std::int64_t g_RunMotionStamp; // advanced by each motion pass
extern bool g_RunWallpaperMode;

void Run_FrameStep();
void Run_Update();
void Run_ProcessPending();

// Stage functions for frame replay.
void Run_GarbageCollectStep();
void Run_InputStep();
void Run_UpdateStep();
void Run_DrawStep();
void Run_GarbageCollectEnd();
bool Run_CheckPendingRoom();

// Rollback hooks.
using RunFrameStepOverride = void (*)(void* data);
std::int64_t Run_GetConfirmedFrame();
void Run_SetRollbackValue(std::int64_t frame);
std::int64_t Run_GetRollbackFrame();
void Run_SetRollbackFrame(std::int64_t frame);
bool Run_GetDeferredDestroyFlag();
void Run_SetRollbackValue2(bool deferredDestroy);
void* Run_GetFrameCounter(); // the override's data record
void Run_SetRollbackValue3(RunFrameStepOverride function, void* data);

// The debugger's pick: when its pick mode has just been switched on, the first active instance
// under the mouse (through the views drawn in the last frame) becomes its picked instance.
void Debug_PickInstanceAtMouse();

// Forgets an instance that is being deleted.
void InstanceList_Remove(CInstance* instance);

// The image animation of an ordinary sprite, on plain numbers: advances the image index and
// wraps it once; returns true when Animation End must be performed.
struct RunImageAnimation {
    double imageIndex;
    double imageSpeed;
    double frameCounter; // the instance's running frame counter
    int frameCount;      // frames of the sprite; 0 without a sprite
    double spriteSpeed;  // the sprite's playback speed
    bool speedPerSecond; // the sprite's speed is given per second
    int gameSpeed;
};
bool Instance_AdvanceImage(RunImageAnimation& a, bool hasSprite);

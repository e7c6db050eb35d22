// Room switching: the pending room value acted on after each frame, the start of the game and of
// each room, the end of a room and the carrying of persistent instances into the next room.
#pragma once

#include "Platform/cArray.h"

#include <cstdint>

#include "Files/Code/InstanceFlags.h"
#include <vector>

class CInstance;
class CRoom;

// Pending room values.
constexpr int kRoomNone = -1;      // nothing pending
constexpr int kRoomEndGame = -100; // game_end
constexpr int kRoomRestart = -200; // game_restart
constexpr int kRoomQuit = -400;    // stop running (fatal error, no such room, game change)

extern int g_PendingRoom;
extern cOwningArrayDelete<CRoom*> g_RunRooms; // by room index; null until first entered
extern int g_RunRoomIndex;
extern CRoom* Run_Room; // the room in play; null before the first room and after the game ended

// Carried-over instances and the name of the layer each was on (null when none).
extern std::vector<CInstance*> g_RunCarried;
extern std::vector<char*> g_RunCarriedLayerNames;

void Run_Start();
bool Run_StartGame(bool restart);
bool Run_HandlePendingRoom(); // true when the game stopped running
void Run_RoomSwitch(int index);
void Run_RoomEnd(bool gameEnding);
void Run_RoomStart(int index, bool first);
void Run_ResetInstanceList(bool roomEnding);
void Run_RelinkInstances();
void Run_AddPersistentInstance(CInstance* instance);
void Run_RelinkDeactivatedNow();
void Run_FreeCarriedLists();

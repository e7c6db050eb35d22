// Room and game commands: scripts only record a request in the pending room value; the room
// switch after the frame acts on it. Also the game-state globals with their start values.
#pragma once

#include <cstdint>

class CRoom;
struct StringPayload;

extern int g_TransitionKind;
extern bool g_GameEndUnderWay;
extern bool g_DebuggerRestarting; // set while the remote debugger restarts the game

// Game-state globals. The captions are string records (one reference each, held here) that the
// caption variables share.
extern StringPayload* g_CaptionScore;
extern StringPayload* g_CaptionLives;
extern StringPayload* g_CaptionHealth;
extern double g_Score, g_Lives, g_Health;
extern bool g_ShowScore, g_ShowScoreAssigned, g_ShowLives, g_ShowHealth;
extern int g_CursorSprite, g_GameId, g_ViewCurrent;

void Command_RoomGoto(int room);
void Command_RoomGotoNext();
void Command_RoomGotoPrevious();
void Command_RoomRestart();
void Command_GameRestart();
void Command_GameEnd();
void Room_SetCurrent(CRoom* room);

void Game_InitState();
void Game_FreeState();

// Saved games: the whole running game (game-state globals, global variables, cameras, the rooms in
// play with their layers and instances, virtual keys) written into a buffer or a file in the save
// area, block after block, and read back. Saving happens inside the call; a load is only queued
// and is performed at the start of the next frame step, outside every event and script.
#pragma once

#include "Files/Code/Function.h"

class IBuffer;

// The first word of a saved game: a state that starts with another value is not loaded.
constexpr int kGameSaveFormat = 854;

void Game_WriteStateHeader(IBuffer* buffer);
// False, changing nothing, when the first word is not the format word.
bool Game_ReadStateHeader(IBuffer* buffer);
void Game_WriteState(IBuffer* buffer);
// The rooms block: the rooms in play replaced by the saved ones, the saved current room made the
// current one with its instances relinked. False after a message when a room record is damaged
// (the rooms read so far stay).
bool Game_LoadRooms(IBuffer* buffer);

void Game_SaveToFile(const char* name);
bool Game_SaveToBuffer(int bufferIndex);
void Game_LoadFromFile(const char* name);
bool Game_QueueLoadBuffer(int bufferIndex);
// At the start of a frame step: applies a queued state block by block, stopping at the first
// block that fails. True when every block was read.
bool Game_PerformQueuedLoad();
// Forgets a queued load (and frees the buffer a file load made): game end and tests.
void Game_ClearQueuedLoad();

// game_save, game_save_buffer, game_load and game_load_buffer, handed to the game registrar.
void Function_GameSave_Register(BuiltinRowSink add);

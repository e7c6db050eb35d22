// The one video player: a file opened, its frames handed out as the play clock reaches them, the
// clock advanced by each frame's time, and the start and end announced as asynchronous events
// ("video_start", "video_end"). Main thread only.
#pragma once

#include <cstdint>

void Video_Open(const char* path);
// 0 failure, 1 a new frame written into the RGBA buffer, 2 no new frame.
int Video_Draw(void* pixels, int width, int height);
void Video_Step();
void Video_EnableLoop(double loop);
bool Video_IsLooping();
double Video_GetDuration(); // milliseconds
double Video_GetPosition(); // milliseconds
int Video_GetStatus();
int Video_GetStatusFlag();
int Video_GetFrameWidth();
int Video_GetFrameHeight();
double Video_GetVolume();
void Video_SetVolume(double volume);
void Video_SeekTo(double milliseconds);
// The player's state word (see the video built-ins), -1 without a player.
int Video_State();
// Fills the video built-ins' table with this player (and the frame surfaces of the back end).
void Video_InstallHooks();
// The play clock in 100-ns units (tests).
std::int64_t Video_PlayClock();

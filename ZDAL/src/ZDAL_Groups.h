// Audio groups: sets of sounds whose data lives in a separate block, loaded on a thread of their
// own and unloaded once none of their sounds is heard any more.
#pragma once

#include <cstdint>

// Group 0 always counts as loaded; any other group only in state 2.
bool AudioGroup_IsLoaded(std::int32_t id);
// The group's gain ramp value; 1 for a group that does not exist.
float AudioGroup_GainOf(std::int32_t id);
// A new sound of the group: prepared at once when the group is loading or loaded.
void AudioGroup_AddMember(std::int32_t groupId, std::int32_t soundId);
// ZDAL_Tick's group work: gain ramps, finished loads, unloads whose sounds went silent.
void AudioGroup_Tick();
// ZDAL_Init: group 0's sounds are prepared and the group counts as just loaded.
void AudioGroup_MarkDefaultLoaded();
// ZDAL_Quit: every group destroyed; the blocks they held stay on the released-data queue.
void AudioGroup_Clear();

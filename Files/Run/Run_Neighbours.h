// Services of neighbouring areas that the frame loop, the room switch, the window and the
// shutdown call and that no area header of their own declares yet.
#pragma once

#include <cstdint>

// Job manager: main-thread jobs in the frame's spare time; returns the budget left.
std::int64_t JobManager_RunMainThreadJobs(std::int64_t budgetMicros);

// Instances: the two instance-list-changed flags that activation, deactivation and destruction set.
void Instance_SetListsChanged();
// The instances of the global id map; each is unpinned from the collector before it is deleted,
// so that the collector's pinned set holds no freed instance.
void Instance_DeleteAll();

// What the engine core shares with the layers that start streamed voices: its buffer-queue pool
// and its decoding workers (both null before ZDAL_Init and after ZDAL_Quit).
#pragma once

#include "ZDAL/src/ZDAL_BufferQueue.h"
#include "ZDAL/src/ZDAL_Decoding.h"

BufferQueue* EngineCore_AcquireQueue();
DecodingTaskManager* EngineCore_TaskManager();

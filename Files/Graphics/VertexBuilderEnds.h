// Why the vertex builder's batches ended, counted since the program started (for benchmarks and
// tests that ask what breaks a frame's batches apart).
#pragma once

#include <cstdint>

// The next vertices' texture, primitive or format differed, a render state changed, the batch
// was a strip or fan (which take no more vertices), it was full, or a caller drew it (a target,
// shader or state change, the frame's end).
enum BatchEndReason : int {
    kBatchEndTexture = 0,
    kBatchEndPrimitive,
    kBatchEndFormat,
    kBatchEndState,
    kBatchEndStrip,
    kBatchEndFull,
    kBatchEndFlush,
    kBatchEndReasons,
};
extern std::int64_t g_BatchEnds[kBatchEndReasons];

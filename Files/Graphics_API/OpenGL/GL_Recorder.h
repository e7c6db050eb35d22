// The frame recorder. From the start of a frame to its presentation the device's GL calls are kept
// in a list instead of being made; at the end of the frame the list is either made in one go or,
// when it would draw exactly what the GL objects and the window already hold, dropped, and the
// window keeps its picture. An idle program then costs the GL nothing.
//
// A frame is dropped only when all of these hold:
// - its calls (with their arguments, the vertex and constant data they carry, and the whole GL
//   state in force at each draw and clear) hash equal to the last frame that was made;
// - nothing reached the GL outside recorded frames since then (uploads, new or freed objects, a
//   draw between frames), and the window was not exposed, resized or reset;
// - the frame depends on nothing it does not draw itself: every framebuffer it draws into was
//   cleared whole in the frame first, no texture is read before such a clear of it, and no vertex
//   data is rewritten after a draw read it;
// - the GL state at its end equals the state at its start, so the caches above see the truth.
// Anything that needs the GL's answer inside a frame (a read-back, a new object, an upload) makes
// the calls recorded so far and the rest of the frame goes straight to the GL, as without the
// recorder.
#pragma once

#include <cstdint>

struct GLRecorderStats {
    std::int64_t recordedFrames = 0;  // frames whose calls were made from the list
    std::int64_t unchangedFrames = 0; // frames dropped: their picture was already there
    std::int64_t liveFrames = 0;      // frames that went straight to the GL part way
    std::int64_t recordedCalls = 0;
    // Why the last frame made was not dropped: "first", "outside calls", what the frame
    // depends on that it did not draw,
    // "changed", "state", "live" (for tests and benchmarks).
    const char* lastMadeBecause = "first";
};
extern GLRecorderStats g_GLRecorderStats;

// Puts the recorder between g_GL's callers and the loaded entry points (after GL_LoadFunctions).
void GLRecorder_Install();
void GLRecorder_Uninstall();
// The frame's start and end. EndFrame returns true when the frame was dropped as unchanged.
void GLRecorder_BeginFrame();
bool GLRecorder_EndFrame();
bool GLRecorder_Recording();
// The window's picture must be made again at the next frame (an expose, a resize, a reset).
void GLRecorder_Invalidate();
// On by default; QF_FRAME_SKIP=0 in the environment turns it off (for measuring what it saves).
void GLRecorder_SetEnabled(bool on);
bool GLRecorder_Enabled();
// The GL state the recorder mirrors, in entries (what belongs to a freed object goes with it).
long GLRecorder_StateEntries();

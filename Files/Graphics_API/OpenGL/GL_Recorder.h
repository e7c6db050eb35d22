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
//
// A frame that differs from the last one made in a run of its draws (a caret shown, a sprite
// moved, a text changed, a draw added or taken away) is made only where it changed: the bounds
// of the differing draws of both frames (of a list of triangles that differs from the last
// frame's at its place in its vertices alone, of the triangles that differ), in each
// framebuffer's pixels, and what draws that sample a surface changed there make of it, are that
// framebuffer's damage; the frame is made with every draw and clear of a framebuffer held to its
// damage by the scissor, and draws outside it are left out, so the pixels outside keep the last
// frame's values, which are this frame's. A clear of a surface's depth or stencil alone that
// equals the last frame's is left out too: no draw of either frame tests them, so the surface
// holds what it would write.
// The window is drawn whole, unless its back buffer is known to hold the last picture (see
// GLRecorder_PresentArea). What cannot be bounded (a draw whose vertices the recorder was not
// told how to place, a clear of all of a target) damages all of its framebuffer; what cannot be
// followed (a surface drawn into after a draw read it, depth or stencil tests, a texture in two
// framebuffers) makes the frame whole.
//
// A frame sure to be made whole (it does not follow the last one made, or it changes many
// vertices of the last one's draws at their places, with no draw kept as it was in between) is
// made a part at a time while it is recorded, at each hand-over to the driver (glFlush) among its
// calls, so that a driver rasterizing on other threads starts on the first parts meanwhile. The
// calls, their order and the pixels are those of the frame made at its end; the frame is kept
// for the next one's comparison all the same.
#pragma once

#include <cstdint>

struct GLRecorderStats {
    std::int64_t recordedFrames = 0;  // frames whose calls were made from the list
    std::int64_t unchangedFrames = 0; // frames dropped: their picture was already there
    std::int64_t liveFrames = 0;      // frames that went straight to the GL part way
    std::int64_t recordedCalls = 0;
    std::int64_t madeCalls = 0;     // recorded calls made as they were recorded
    std::int64_t partialFrames = 0; // of the frames made, those made only where they changed
    // Of the frames made whole, those made a part at a time while they were recorded.
    std::int64_t framesMadeInParts = 0;
    // Of the clears of frames made in part, those made beside their framebuffer's next op, after
    // other framebuffers' ops that came between (one hand-over to the rasterizer fewer).
    std::int64_t clearsMadeLater = 0;
    // Of the clears of frames made in part, the clears of a surface's depth or stencil alone left
    // out: they would write what the surface holds there already.
    std::int64_t clearsLeftOut = 0;
    // The pixels of the last frame made only where it changed (in all its framebuffers but the
    // window's; -1 when a framebuffer was made whole), and why the last frame made whole was.
    std::int64_t lastDamagedPixels = 0;
    const char* lastWholeBecause = "first";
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
// Whether a hand-over to the driver (glFlush) made now reaches it now: the calls go straight to
// the GL, or the frame being recorded is sure to be made whole and so is made a part at a time.
bool GLRecorder_HandsOverAsRecorded();
// The window's picture must be made again at the next frame (an expose, a resize, a reset).
void GLRecorder_Invalidate();
// On by default; QF_FRAME_SKIP=0 in the environment turns it off (for measuring what it saves).
void GLRecorder_SetEnabled(bool on);
bool GLRecorder_Enabled();
// Frames made only where they changed: on by default; QF_FRAME_PARTIAL=0 in the environment
// turns it off (for measuring what it saves, and for tests to draw the same frames whole).
void GLRecorder_SetPartial(bool on);
bool GLRecorder_Partial();
// Where the next draw's vertices fall: their positions (three floats at `positionOffset`) go to
// clip space by `matrix` (column-major), and y is then multiplied by `flipY`; `uvOffset` (-1 when
// none) holds the two floats that sample the texture of the first stage, `textureWidth` by
// `textureHeight` texels. A draw not described damages all of its framebuffer when it changes.
struct GLRecorderDrawShape {
    const float* matrix = nullptr;
    float flipY = 1.0f;
    int positionOffset = 0, uvOffset = -1;
    int textureWidth = 0, textureHeight = 0;
};
void GLRecorder_ShapeNextDraw(const GLRecorderDrawShape& shape);
// The window's presentation: true with the area (x, y, width, height in the GL's window pixels)
// that the frames made since the last presentation changed, when only it needs to reach the
// window; false when the whole picture must be presented. Presented tells the recorder how the
// picture went: `areaOnly` when only the area was copied from the back buffer, which then keeps
// its content, so that the next frames made in part draw the window only where they changed.
bool GLRecorder_PresentArea(int area[4]);
void GLRecorder_Presented(bool areaOnly);
// The GL state the recorder mirrors, in entries (what belongs to a freed object goes with it).
long GLRecorder_StateEntries();

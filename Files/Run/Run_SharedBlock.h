// The shared runner block: the window record that a runner started by game_change inherits from
// its parent (size, styles, placement), in an anonymous shared mapping.
#pragma once

#include <cstdint>

// The window placement record kept in the block (44 bytes when filled).
struct WindowPlacementRecord {
    std::uint32_t length;
    std::uint32_t flags;
    std::uint32_t showCommand; // 1 normal, 2 minimised, 3 maximised
    std::int32_t minX, minY, maxX, maxY;
    std::int32_t left, top, right, bottom; // the normal (restored) outer rectangle
};
static_assert(sizeof(WindowPlacementRecord) == 44);

struct SharedRunnerBlock {
    std::int32_t width, height;             // wanted client size
    std::int32_t windowWidth, windowHeight; // outer size
    std::int32_t x, y;                      // outer position
    std::int32_t savedWidth, savedHeight;   // windowed client size kept while full screen
    std::uint32_t style, currentWindowedStyle, borderlessStyle, decoratedStyle;
    std::int32_t minWidth, maxWidth, minHeight, maxHeight; // <= 0: no limit
    std::uint8_t hasFocus, fullScreen, displayFullScreen, borderlessFullScreen;
    std::uint8_t pad0[4];
    void* windowHandle; // our own window object; never used across processes
    std::uint32_t mainThreadId;
    std::uint8_t pad1[4];
    std::int32_t presentedFrames; // written by one process, read by the other
    WindowPlacementRecord placement;
};
static_assert(sizeof(SharedRunnerBlock) == 136);

constexpr const char* kRunnerBlockEnvName = "QUILLFEN_RUNNER_BLOCK_HANDLE";

extern SharedRunnerBlock* g_RunnerBlock; // never null: the static default block until a mapping exists
extern bool g_RunnerBlockFresh;          // this runner made its own block (it did not inherit one)
extern bool g_RunnerBlockUsable;         // a real mapping that game_change can pass on

// The built-in default block.
SharedRunnerBlock SharedRunnerBlock_Default();

// At start-up: inherit the block named by the environment variable or create one. An inherited
// handle that cannot be mapped ends the process with exit code 1.
void Runner_OpenSharedBlock();
// Before starting a child runner: put the handle into the environment (and let it be inherited).
void Runner_ExportSharedBlock();
void Runner_ClearSharedBlockVariable();
// The presented-frames counter, read and written atomically (another process may write it).
std::int32_t SharedBlock_PresentedFrames();
void SharedBlock_CountPresentedFrame();

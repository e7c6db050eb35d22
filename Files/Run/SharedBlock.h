// The shared runner block: the window record that a runner started by game_change inherits
// from its parent, in a small shared mapping whose handle the child finds in the environment.
#pragma once

#include <cstdint>

struct SharedRunnerBlock {
    std::int32_t width, height;             // client size wanted by the game
    std::int32_t windowWidth, windowHeight; // outer size
    std::int32_t x, y;
    std::int32_t savedWidth, savedHeight;
    std::uint32_t style, windowedStyle, borderlessStyle, decoratedStyle;
    std::int32_t minWidth, maxWidth, minHeight, maxHeight;
    std::uint8_t hasFocus, fullScreen, displayFullScreen, borderlessFullScreen;
    std::uint8_t reserved0[4];
    std::uint64_t windowHandle; // this process's own value; never used across processes
    std::uint32_t mainThreadId;
    std::uint8_t reserved1[4];
    std::int32_t presentedFrames; // written by another process: read with SharedBlock_PresentedFrames
    std::uint8_t placement[44];
};
static_assert(sizeof(SharedRunnerBlock) == 136, "the block's layout is fixed");

constexpr const char* kSharedBlockVariable = "QUILLFEN_RUNNER_BLOCK_HANDLE";

// The block in use: the mapping, or the static default block when no mapping could be made.
extern SharedRunnerBlock* g_SharedBlock;
// Set while the runner uses its own new block; clear when it inherited one.
extern bool g_SharedBlockFresh;
// True when g_SharedBlock is a real mapping that a child can inherit.
extern bool g_SharedBlockUsable;

// The default block of a fresh runner.
SharedRunnerBlock SharedBlock_Defaults();
// Inherits the block named by the environment variable (removing the variable) or creates a
// new one. An inherited handle that cannot be mapped ends the process with exit code 1.
void Runner_OpenSharedBlock();
// Before a child runner starts: put the handle into the environment variable.
void Runner_ExportSharedBlock();
void Runner_ClearSharedBlockVariable();
std::int32_t SharedBlock_PresentedFrames();

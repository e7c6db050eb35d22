/*
 * Provides the runner's block of shared state, either in memory handed from one process to the
 * next or in a static fallback. Runner_OpenSharedBlock comes first: it maps the block named by an
 * environment variable, or creates a new one. Before a successor starts, Runner_ExportSharedBlock
 * publishes the handle, and Runner_ClearSharedBlockVariable withdraws it. Readers go through
 * g_RunnerBlock, whichever memory is behind it.
 */
#include "Files/Run/Run_SharedBlock.h"

#include "Files/Code/Console.h"
#include "Host/Shared/SharedMemory.h"

#include <cstdio>
#include <cstdlib>

SharedRunnerBlock SharedRunnerBlock_Default() {
    // Fields not named below start at zero, the presented frame count among them.
    SharedRunnerBlock b{};
    b.width = b.windowWidth = 640;
    b.height = b.windowHeight = 480;
    b.savedWidth = b.savedHeight = -1;
    b.minWidth = b.maxWidth = b.minHeight = b.maxHeight = -1;
    b.hasFocus = 1;
    return b;
}

namespace {
SharedRunnerBlock s_runBlockStatic = SharedRunnerBlock_Default();
Host::SharedMemory s_runBlockMapping;
} // namespace

// Points at the static block from the start, so the counters work before anything is mapped.
SharedRunnerBlock* g_RunnerBlock = &s_runBlockStatic;
bool g_RunnerBlockFresh = true;
bool g_RunnerBlockUsable = false;

void Runner_OpenSharedBlock() {
    if (s_runBlockMapping.data) return; // one block for the whole life of the process
    char text[32];
    if (Host::SharedMemory_ReadVariable(kRunnerBlockEnvName, text, sizeof text)) {
        char* end = nullptr;
        const unsigned long long h = std::strtoull(text, &end, 16);
        unsigned error = 0;
        // Rejects empty text, trailing characters and values too big for the int cast: "1A4" gives
        // 420, "1A4x" fails.
        const bool parsed = end != text && *end == '\0' && h <= 0x7FFFFFFFull;
        if (!parsed || !Host::SharedMemory_OpenInherited(static_cast<int>(h), sizeof(SharedRunnerBlock),
                                                         &s_runBlockMapping, &error)) {
            if (!parsed) error = 22; // not a handle at all (EINVAL)
            g_DebugConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n", error);
            std::exit(1);
        }
        g_RunnerBlock = static_cast<SharedRunnerBlock*>(s_runBlockMapping.data);
        g_RunnerBlockFresh = false;
        g_RunnerBlockUsable = true;
        // Removed once used, so later child processes do not see the handle unless it is exported
        // again.
        Host::SharedMemory_ClearVariable(kRunnerBlockEnvName);
        return;
    }
    int stage = 0;
    unsigned error = 0;
    if (!Host::SharedMemory_Create(sizeof(SharedRunnerBlock), &s_runBlockMapping, &stage, &error)) {
        if (stage == 1)
            g_DebugConsole->Output("Unable to create file mapping for SharedRunnerBlock (error %u), game_change() will "
                                   "be unavailable\n",
                                   error);
        else
            g_DebugConsole->Output("Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n",
                                   error);
        // Failed creation is survivable, unlike a failed inheritance above: the run continues on
        // static memory and exporting does nothing.
        g_RunnerBlock = &s_runBlockStatic;
        g_RunnerBlockUsable = false;
        return;
    }
    g_RunnerBlock = static_cast<SharedRunnerBlock*>(s_runBlockMapping.data);
    *g_RunnerBlock = SharedRunnerBlock_Default();
    g_RunnerBlockFresh = true;
    g_RunnerBlockUsable = true;
}

void Runner_ExportSharedBlock() {
    if (!g_RunnerBlockUsable) return;
    char text[32];
    // Hexadecimal, because the opening side parses base 16.
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(s_runBlockMapping.handle));
    // The text alone is not enough: the child must also inherit the handle it names.
    Host::SharedMemory_SetInheritable(s_runBlockMapping, true);
    Host::SharedMemory_WriteVariable(kRunnerBlockEnvName, text);
}

void Runner_ClearSharedBlockVariable() {
    Host::SharedMemory_ClearVariable(kRunnerBlockEnvName);
    if (g_RunnerBlockUsable) Host::SharedMemory_SetInheritable(s_runBlockMapping, false);
}

std::int32_t SharedBlock_PresentedFrames() {
    return __atomic_load_n(&g_RunnerBlock->presentedFrames, __ATOMIC_ACQUIRE);
}

void SharedBlock_CountPresentedFrame() {
    // One atomic step, so two simultaneous calls at 41 give 43.
    __atomic_fetch_add(&g_RunnerBlock->presentedFrames, 1, __ATOMIC_ACQ_REL);
}

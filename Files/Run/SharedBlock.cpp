/*
 * Keeps g_SharedBlock pointing at a filled block: the static default at first, then the mapping
 * that Runner_OpenSharedBlock inherits or creates. The mapping's handle stays in s_mapping, and
 * Runner_ExportSharedBlock writes it out in the hexadecimal form that opening parses. Opening has
 * to come first, because export does nothing until g_SharedBlockUsable is set.
 */
#include "Files/Run/SharedBlock.h"

#include "Files/Code/Console.h"
#include "Host/Process/Env.h"
#include "Host/Process/SharedMemory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
SharedRunnerBlock s_staticBlock = SharedBlock_Defaults();
Host::SharedMapping s_mapping;
} // namespace

SharedRunnerBlock* g_SharedBlock = &s_staticBlock;
bool g_SharedBlockFresh = true;
bool g_SharedBlockUsable = false;

SharedRunnerBlock SharedBlock_Defaults() {
    SharedRunnerBlock b{};
    b.width = 640, b.height = 480;
    b.windowWidth = 640, b.windowHeight = 480;
    b.savedWidth = -1, b.savedHeight = -1;
    b.minWidth = b.maxWidth = b.minHeight = b.maxHeight = -1;
    b.hasFocus = 1;
    return b;
}

void Runner_OpenSharedBlock() {
    if (auto text = Host::GetEnv(kSharedBlockVariable)) {
        char value[32] = {};
        std::strncpy(value, text->c_str(), sizeof value - 1);
        char* end = nullptr;
        const long long handle = std::strtoll(value, &end, 16);
        int error = 0;
        Host::SharedMapping mapping;
        // Text without digits, or with characters after them, fails before any mapping is tried;
        // error is then still 0 and the message prints 22.
        if (end == value || *end || !Host::OpenInheritedMapping(handle, sizeof(SharedRunnerBlock), mapping, error)) {
            g_DebugConsole->Output("Unable to map inherited SharedRunnerBlock (error %u)!\n",
                                   static_cast<unsigned>(error ? error : 22));
            std::exit(1);
        }
        s_mapping = mapping;
        g_SharedBlock = static_cast<SharedRunnerBlock*>(mapping.data);
        g_SharedBlockFresh = false;
        g_SharedBlockUsable = true;
        // Left in place, the variable would pass to every later child process; now a child gets it
        // only after an export.
        Host::UnsetEnv(kSharedBlockVariable);
        return;
    }
    int error = 0;
    bool mapFailed = false;
    Host::SharedMapping mapping;
    if (!Host::CreateSharedMapping(sizeof(SharedRunnerBlock), mapping, error, mapFailed)) {
        g_DebugConsole->Output(mapFailed
                                   ? "Unable to map SharedRunnerBlock (error %u), game_change() will be unavailable\n"
                                   : "Unable to create file mapping for SharedRunnerBlock (error %u), game_change() "
                                     "will be unavailable\n",
                               static_cast<unsigned>(error));
        // Unlike a bad inherited handle, this failure is not fatal: the runner goes on with the
        // static block and exports nothing.
        g_SharedBlock = &s_staticBlock;
        g_SharedBlockUsable = false;
        return;
    }
    s_mapping = mapping;
    g_SharedBlock = static_cast<SharedRunnerBlock*>(mapping.data);
    *g_SharedBlock = SharedBlock_Defaults();
    g_SharedBlockFresh = true;
    g_SharedBlockUsable = true;
}

void Runner_ExportSharedBlock() {
    if (!g_SharedBlockUsable) return;
    char text[32];
    // Handle 26 is written as "1A", which the child's base 16 parse turns back into 26.
    std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(s_mapping.handle));
    Host::SetEnv(kSharedBlockVariable, text);
}

void Runner_ClearSharedBlockVariable() {
    Host::UnsetEnv(kSharedBlockVariable);
}

std::int32_t SharedBlock_PresentedFrames() {
    // The acquire load makes the compiler read the counter afresh on each call, as another process
    // may have changed it.
    return __atomic_load_n(&g_SharedBlock->presentedFrames, __ATOMIC_ACQUIRE);
}

// The camera block of a saved game on arbitrary bytes: a load either refuses the block or leaves a
// table whose every camera sits at the slot of its id and can be saved again and read back alike.
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Support.h"

#include <cstdint>
#include <cstring>

namespace {
DummyConsole s_fuzzConsole;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    tagIConsole* saved[2] = {g_DebugConsole, g_OutputConsole};
    g_DebugConsole = g_OutputConsole = &s_fuzzConsole;
    const bool suppress = g_ErrorSuppress;
    g_ErrorSuppress = true;
    Buffer_Standard in;
    in.WriteBytes(data, 1, int(size));
    in.Seek(0);
    if (g_CameraManager.LoadState(&in)) {
        for (int k = 0; k < g_CameraManager.Capacity(); ++k) {
            CCamera* c = g_CameraManager.GetCamera(k);
            if (c && c->id != k) __builtin_trap();
        }
        Buffer_Standard again;
        g_CameraManager.SaveState(&again);
        again.Seek(0);
        if (!g_CameraManager.LoadState(&again)) __builtin_trap();
    }
    g_CameraManager.Reset();
    g_ErrorSuppress = suppress;
    g_DebugConsole = saved[0];
    g_OutputConsole = saved[1];
    return 0;
}

// A saved game on arbitrary bytes, loaded as the frame step loads a queued state: the header, the
// global variables, the cameras, the rooms with their layers and instances and the virtual keys.
// A load either stops at a block with a message or leaves a world that saves again and loads
// back from that save.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_GameSave.h"
#include "Files/Run/Run_Room.h"
#include "Platform/MemoryManager.h"
#include "support/FuzzRuntime.h"

#include <cstdint>
#include <cstring>

namespace {

int QueueCopy(const void* data, std::size_t size) {
    const int index = Buffer_Create(size ? int(size) : 1, buffer_grow, 1);
    IBuffer* buffer = Buffer_Get(index);
    if (!buffer || !buffer->Data()) { // refused under the heap ceiling
        if (buffer) Buffer_Free(index);
        return -1;
    }
    std::memcpy(buffer->Data(), data, size);
    buffer->SetUsedSize(int(size));
    Game_QueueLoadBuffer(index);
    return index;
}

void FreeWorld() {
    for (int k = 0; k < g_RunRooms.Length(); ++k)
        if (CRoom* room = g_RunRooms.Get(k)) {
            room->Clear();
            g_RunRooms.Set(k, nullptr);
            delete room;
        }
    Room_FreeAll();
    Run_FreeCarriedLists();
    Run_ClearInstanceLists();
    Instance_ClearIdMap();
    g_CameraManager.Reset();
    VirtualKeys_Free();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 20) return 0;
    test_support::FuzzRuntime_Init();
    g_ErrorSuppress = true;
    const int input = QueueCopy(data, size);
    if (input < 0) return 0;
    if (Game_PerformQueuedLoad()) {
        const int again = Buffer_Create(1024, buffer_grow, 1);
        Game_SaveToBuffer(again);
        Game_QueueLoadBuffer(again);
        if (!Game_PerformQueuedLoad()) __builtin_trap();
        Buffer_Free(again);
    }
    Buffer_Free(input);
    FreeWorld();
    test_support::FuzzRuntime_EndInput();
    return 0;
}

// Fuzz target of the ds_*_read text forms: the input is read by every container reader (current,
// older and legacy modes, and the map's older key:value text) and written back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_HexStream.h"
#include "Win32/QuillfenM.h"
#include "support/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* t = text.c_str();
    for (bool legacy : {false, true}) {
        CDS_List list;
        if (DsList_ReadText(list, t, legacy)) (void)DsList_WriteText(list);
        CDS_Stack stack;
        if (DsStack_ReadText(stack, t, legacy)) (void)DsStack_WriteText(stack);
        CDS_Queue queue;
        if (DsQueue_ReadText(queue, t, legacy)) {
            (void)DsQueue_WriteText(queue);
            while (!queue.Empty()) queue.Dequeue()->Release();
        }
        CDS_Priority pq;
        if (DsPriority_ReadText(pq, t, legacy)) {
            (void)pq.FindMax();
            (void)DsPriority_WriteText(pq);
        }
        CDS_Grid grid(0, 0);
        if (DsGrid_ReadText(grid, t, legacy)) {
            grid.Sort(0, 1);
            (void)DsGrid_WriteText(grid);
        }
    }
    CDS_Map map;
    if (DsMap_ReadText(map, t)) (void)DsMap_WriteText(map);
    test_support::FuzzRuntime_EndInput();
    return 0;
}

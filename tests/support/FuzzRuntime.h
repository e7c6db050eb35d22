// The runtime set-up that fuzz targets of value readers share: this thread as the main thread,
// quiet consoles, and a global object for the collector. Runs once per process.
#pragma once

#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Win32/QuillfenM.h"

namespace test_support {

inline void FuzzRuntime_Init() {
    static const bool ready = [] {
        static DummyConsole quiet;
        Runner_MarkMainThread();
        g_OutputConsole = &quiet;
        g_DebugConsole = &quiet;
        GC_SetAllocationGeneration(4);
        GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
        GC_SetAllocationGeneration(0);
        return true;
    }();
    (void)ready;
}

} // namespace test_support

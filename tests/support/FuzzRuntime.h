// The runtime set-up that fuzz targets of value readers share: this thread as the main thread,
// quiet consoles, a global object for the collector, and a heap ceiling below the fuzzer's own
// memory limit (damaged input may ask for an array of a billion elements, or for thousands of
// large ones, which the runtime then refuses with its allocation error). Runs once per process.
#pragma once

#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Platform/MemoryManager.h"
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
        MemoryManager_TestSetHeapCeiling(std::uint64_t(768) << 20);
        return true;
    }();
    (void)ready;
}

// Ends an input: a full collection frees what it made. Without it the garbage of earlier inputs
// stays until a later collection, so an input's run depends on the ones before it (and the replay
// program, which feeds every kept input once, would not meet a finding in the same state).
inline void FuzzRuntime_EndInput() {
    GC_Collect(4, 0, true);
}

} // namespace test_support

// Fixture for the object and collector tests: a global object in generation 4, silent consoles
// (or a capturing one), and a full reset of the collector after each test.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Variable/Variable.h"
#include "support/TestSupport.h"

class GCTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_consoles.To(g_DebugConsole, &m_quiet);
        GC_SetAllocationGeneration(4);
        m_global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(m_global);
        GC_SetAllocationGeneration(0);
        g_GCSettings.threadUseRequested = g_GCSettings.threadInUse = true;
        g_GCSettings.targetFrameTime = 100;
        // Steps end on their budget alone, so that a test steps a collection to the point it
        // means; the share of the objects made since the last step is tested on its own.
        g_GCEndSlicing.workPerObjectMade = 0;
        g_GCEndSlicing.paceCollections = false;
    }
    void TearDown() override {
        GC_SetRoomRunning(false);
        for (int i = 0; i < 3; ++i) GC_SetFrameRoot(static_cast<GCFrameRoot>(i), nullptr);
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        g_GCSettings.collectorFrame = 0;
        g_GCSettings.plannedGeneration = 0;
        g_GCSettings.forcedRequest = false;
        g_GCSettings.collectionActive = true;
        g_GCSettings.previousLiveCount = -1;
        g_GCSettings.minimumMarkCount = 0;
        g_GCEndSlicing.workPerObjectMade = GCEndSlicing{}.workPerObjectMade;
        g_GCEndSlicing.paceCollections = true;
        m_consoles.Restore();
    }

    // True while the object is registered in the table (compares pointers only).
    static bool Alive(const ZDObjectBase* object) {
        for (std::int32_t i = 0; i < g_GCObjectTable.capacity; ++i)
            if (g_GCObjectTable.slots[i] == object) return true;
        return false;
    }
    static ZDObjectBase* NewStruct() { return ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT); }
    static int Slot(const char* name) { return Variable_FindOrAddSlot(nullptr, name); }
    // An array of `count` new structs, held by the value answered alone (the caller releases it).
    static RValue NewStructArray(int count) {
        RValue array;
        array.InitUndefined();
        for (int i = 0; i < count; ++i) {
            RValue v;
            v.InitObject(NewStruct());
            GC_PushLocalRoot(array.Kind() == VALUE_ARRAY ? array.pArray->holder : nullptr);
            *array.ArrayElementForWrite(i) = v;
            GC_PopLocalRoots(1);
        }
        return array;
    }
    // An array of `count` new structs held by the global object under `slot`: a live set that stays.
    void KeepStructs(int count, int slot) {
        RValue kept = NewStructArray(count);
        m_global->SetSlotValue(slot, &kept, 0);
        kept.Release();
    }
    void FullCollect() { GC_Collect(4, m_frame++, true); }
    // Runs unforced steps of one generation until the collection completes.
    void Collect(int generation) {
        GC_Collect(generation, m_frame, false);
        for (int i = 0; i < 10000 && g_GC.collectionState == 1; ++i) GC_Collect(generation, m_frame, false);
        ++m_frame;
    }
    // Starts a collection of generation 1 with no time to spare and steps it until its scan has
    // reached `holder` (the collection still running).
    void StepUntilTheScanReaches(const GCArrayThing* holder) {
        g_GCSettings.targetFrameTime = 0;
        g_GCSettings.previousLiveCount = -1;
        GC_Collect(1, m_frame, false);
        for (int i = 0; i < 1000 && g_GC.collectionState == 1 && holder->m_lastMarkedEpoch != g_GC.epoch; ++i)
            GC_Collect(1, m_frame, false);
    }

    ZDObjectBase* m_global = nullptr;
    int m_frame = 0;
    test_support::TestConsole m_quiet{test_support::TestConsole::Mode::Quiet};
    test_support::ConsoleRedirect m_consoles;
};

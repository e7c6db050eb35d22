// Fixture for the calling tests: a collector with a global object, a console that records error
// lines, an empty registry and script table, and a world of real objects and instances (room
// order, object lists with parents, changed and carried instances).
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Option/Options.h"
#include "Files/Script/Script.h"
#include "support/ObjectWorld.h"
#include "support/TestSupport.h"

// The calling tests' objects and instances: real object definitions and real instances in a room
// of the tests' own (support/ObjectWorld.h). Tests that need instances load their objects first.
inline test_world::ObjectWorld g_CallsWorld;

class CallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_console);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        GC_SetAllocationGeneration(4);
        m_global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(m_global);
        GC_SetAllocationGeneration(0);
        Function_ResetRegistry();
        Script_Init();
        Code_SetCompiledCode(nullptr);
        g_Options.methodCallerIsOther = true;
        Error_SetGameLoaded(false);
    }
    void TearDown() override {
        g_CallsWorld.End();
        Error_SetGameLoaded(false);
        Function_ResetStaticObjects();
        Script_Free();
        Code_SetCompiledCode(nullptr);
        Function_ResetRegistry();
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        m_consoles.Restore();
    }

    // Error lines since the last call, without the "ERROR!!! :: " prefix.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(m_console.text); }

    static ZDObjectBase* NewStruct() { return ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT); }
    static CInstance* AsInstance(ZDObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
    ZDObjectBase* m_global = nullptr;
};

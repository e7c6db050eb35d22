// Fixture for the calling tests: a collector with a global object, a console that records error
// lines, an empty registry and script table, and a small fake world of instances behind the
// instance services (room order, object lists with parents, changed and carried instances).
#pragma once

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <map>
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

struct CallsConsole final : tagIConsole {
    std::string text;
    int Output(const char* format, ...) override {
        char buffer[4096];
        va_list ap;
        va_start(ap, format);
        int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
        va_end(ap);
        text += buffer;
        return n;
    }
};

// Instances are collector objects of kind 1 standing in for CInstance; the world keeps their id,
// object and flags. CallsWorld.cpp defines the instance links over it, in place of the runner's
// weak least bodies.
struct CallsWorld {
    struct Instance {
        int id;
        int objectIndex;
        std::uint32_t flags;
    };
    std::map<CInstance*, Instance> instances;
    std::vector<CInstance*> room;                       // room order
    std::map<int, int> parent;                          // object -> parent object (absent: none)
    std::map<int, std::vector<CInstance*>> objectLists; // instance lists, ancestors' lists included
    std::map<int, std::string> names;                   // objects that exist
    std::vector<CInstance*> changed;
    std::vector<CInstance*> carried;
    bool roomInPlay = true;

    bool IsOrDescends(int object, int ancestor) const;
    // A new instance of the object, entered in the room (unless inRoom is false) and in the lists of
    // the object and its ancestors.
    CInstance* Add(int id, int objectIndex, std::uint32_t flags = 0x4, bool inRoom = true);
    void Clear();
};
extern CallsWorld g_CallsWorld;

class CallsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedOutput = g_OutputConsole;
        m_savedDebug = g_DebugConsole;
        g_OutputConsole = &m_console;
        g_DebugConsole = &m_console;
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
        g_CallsWorld.Clear();
        Error_SetGameLoaded(false);
        Function_ResetStaticObjects();
        Script_Free();
        Code_SetCompiledCode(nullptr);
        Function_ResetRegistry();
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        g_OutputConsole = m_savedOutput;
        g_DebugConsole = m_savedDebug;
    }

    // Error lines since the last call, without the "ERROR!!! :: " prefix.
    std::vector<std::string> Errors() {
        std::vector<std::string> out;
        std::size_t at = 0;
        const std::string prefix = "ERROR!!! :: ";
        while ((at = m_console.text.find(prefix, at)) != std::string::npos) {
            std::size_t end = m_console.text.find('\n', at);
            out.push_back(m_console.text.substr(at + prefix.size(), end - at - prefix.size()));
            at = end;
        }
        m_console.text.clear();
        return out;
    }

    static ZDObjectBase* NewStruct() { return ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT); }
    static CInstance* AsInstance(ZDObjectBase* o) { return reinterpret_cast<CInstance*>(o); }

    CallsConsole m_console;
    tagIConsole* m_savedOutput = nullptr;
    tagIConsole* m_savedDebug = nullptr;
    ZDObjectBase* m_global = nullptr;
};

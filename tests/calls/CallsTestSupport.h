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
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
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

// Instances are plain collector objects standing in for CInstance; the fake keeps their id, object
// and flags.
struct FakeWorld {
    struct Instance {
        int id;
        int objectIndex;
        std::uint32_t flags;
        CInstance* next = nullptr; // room order
    };
    std::map<CInstance*, Instance> instances;
    std::vector<CInstance*> room;
    std::map<int, int> parent;                          // object -> parent object (absent: none)
    std::map<int, std::vector<CInstance*>> objectLists; // instance lists, ancestors' lists included
    std::vector<CInstance*> changed;
    bool roomExists = true;

    static inline FakeWorld* current = nullptr;

    bool IsOrDescends(int object, int ancestor) const {
        for (int o = object, guard = 0; guard < 64; ++guard) {
            if (o == ancestor) return true;
            auto it = parent.find(o);
            if (it == parent.end()) return false;
            o = it->second;
        }
        return false;
    }
    // A live instance of the object, entered in the room and in the lists of the object and its
    // ancestors.
    CInstance* Add(int id, int objectIndex, std::uint32_t flags = 0x4, bool inRoom = true) {
        ZDObjectBase* object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_PinObject(object);
        auto* instance = reinterpret_cast<CInstance*>(object);
        instances[instance] = Instance{id, objectIndex, flags};
        if (inRoom) {
            if (!room.empty()) instances[room.back()].next = instance;
            room.push_back(instance);
        }
        for (int o = objectIndex, guard = 0; o >= 0 && guard < 64; ++guard) {
            objectLists[o].push_back(instance);
            auto it = parent.find(o);
            if (it == parent.end()) break;
            o = it->second;
        }
        return instance;
    }
    void Install() {
        current = this;
        g_RunServices.roomFirstActive = [](CRoom*) -> CInstance* {
            return current->room.empty() ? nullptr : current->room.front();
        };
        g_RunServices.instanceNextInRoom = [](CInstance* i) { return current->instances[i].next; };
        g_RunServices.instanceFlags = [](CInstance* i) { return current->instances[i].flags; };
        g_RunServices.instanceFind = [](int id) -> CInstance* {
            for (auto& [instance, info] : current->instances)
                if (info.id == id) return instance;
            return nullptr;
        };
        g_CallInstanceServices.objectExists = [](int o) {
            return current->objectLists.count(o) > 0 || current->parent.count(o) > 0;
        };
        g_CallInstanceServices.forEachObjectInstance = [](int o, void (*visit)(void*, CInstance*), void* context) {
            auto it = current->objectLists.find(o);
            if (it == current->objectLists.end()) return;
            for (CInstance* i : it->second) visit(context, i);
        };
        g_CallInstanceServices.forEachChangedInstance = [](void (*visit)(void*, CInstance*), void* context) {
            for (CInstance* i : current->changed) visit(context, i);
        };
        g_CallInstanceServices.instanceObjectIndex = [](CInstance* i) { return current->instances[i].objectIndex; };
        g_CallInstanceServices.objectIsOrDescendsFrom = [](int o, int a) { return current->IsOrDescends(o, a); };
        g_CallInstanceServices.instanceId = [](CInstance* i) {
            auto it = current->instances.find(i);
            return it == current->instances.end() ? -1 : it->second.id;
        };
        Run_Room = roomExists ? reinterpret_cast<CRoom*>(this) : nullptr;
    }
    void Uninstall() {
        for (auto& [instance, info] : instances) GC_UnpinObject(reinterpret_cast<ZDObjectBase*>(instance));
        g_RunServices = RunServices_Defaults();
        g_CallInstanceServices = CallInstanceServices_Defaults();
        Run_Room = nullptr;
        g_RunCarried.clear();
        current = nullptr;
    }
};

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
    }
    void TearDown() override {
        m_world.Uninstall();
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
    FakeWorld m_world;
};

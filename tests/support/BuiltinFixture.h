// Fixture of tests that call built-ins by name on a world of real objects and a room in play: a
// collector with a global object, consoles that record errors and warnings, and an empty registry
// that each test fills with the registrars it needs (what was registered before comes back at the
// end). Values made by the helpers are released when the test ends. Programs that include this
// header link the builder (support/ObjectWorld.h).
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Services.h"
#include "Files/Option/Options.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "support/ObjectWorld.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

class BuiltinFixture : public ::testing::Test {
public:
    void SetUp() override {
        Runner_MarkMainThread();
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_debug);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        GC_SetAllocationGeneration(4);
        m_global = ZDObjectBase_New(64, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(m_global);
        g_GlobalObject = m_global;
        GC_SetAllocationGeneration(0);
        // The registry starts empty for the test and gets back what the program had registered
        // at its end: helpers that register their built-ins once per program rely on it.
        m_savedBuiltins.clear();
        for (int i = 0; i < g_FunctionCount; ++i) m_savedBuiltins.push_back(g_FunctionTable[i]);
        Function_ResetRegistry();
        Script_Init();
        Code_SetCompiledCode(nullptr);
        Error_SetGameLoaded(false);
    }
    void TearDown() override {
        for (RValue& v : m_values) v.Release();
        m_values.clear();
        m_world.End();
        Function_ResetStaticObjects();
        Script_Free();
        Function_ResetRegistry();
        for (const BuiltinFunctionEntry& e : m_savedBuiltins) Function_Add(e.name, e.function, e.argc, false);
        m_savedBuiltins.clear();
        g_GlobalObject = nullptr;
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        m_consoles.Restore();
    }

    // ---- Values (released at the end of the test)
    RValue& Keep(const RValue& v) {
        m_values.push_back(v);
        return m_values.back();
    }
    static RValue Num(double x) {
        RValue v;
        v.InitNumber(x);
        return v;
    }
    static RValue Undef() {
        RValue v;
        v.InitUndefined();
        return v;
    }
    static RValue Ref(std::uint32_t type, std::int32_t index) {
        RValue v;
        v.InitRef(type, index);
        return v;
    }
    RValue Str(const char* text) {
        RValue v;
        v.InitUndefined();
        v.SetString(text);
        return Keep(v);
    }
    RValue Arr(const std::vector<double>& items) {
        RValue v;
        v.InitUndefined();
        Array_NewValue(v);
        for (std::size_t i = 0; i < items.size(); ++i) Array_StoreElement(v, Num(items[i]), nullptr, int(i));
        return Keep(v);
    }

    // ---- Calls by name, with self (null: no instance)
    RValue Call(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        result.InitUndefined();
        if (id < 0) return result;
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(self, self, result, static_cast<int>(args.size()), id, argv.data());
        return Keep(result);
    }
    double CallNum(const char* name, std::vector<RValue> args = {}, CInstance* self = nullptr) {
        const RValue r = Call(name, std::move(args), self);
        switch (r.Kind()) {
            case VALUE_REAL:
            case VALUE_BOOL:
                return r.val;
            case VALUE_INT32:
                return r.v32;
            case VALUE_INT64:
                return static_cast<double>(r.v64);
            case VALUE_REF:
                return r.v32;
            default:
                return std::nan("");
        }
    }
    std::string CallText(const char* name, std::vector<RValue> args = {}) { return Show(Call(name, std::move(args))); }

    // A compact text of a value: numbers shortest, strings quoted, arrays in brackets, refs with
    // their type code in hexadecimal.
    static std::string Show(const RValue& v) {
        char buffer[64];
        switch (v.Kind()) {
            case VALUE_REAL:
                std::snprintf(buffer, sizeof buffer, "%.15g", v.val);
                return buffer;
            case VALUE_BOOL:
                return v.val != 0 ? "true" : "false";
            case VALUE_INT32:
                return std::to_string(v.v32) + "i";
            case VALUE_INT64:
                return std::to_string(v.v64) + "L";
            case VALUE_STRING:
                return "\"" + std::string(v.GetStringOrEmpty()) + "\"";
            case VALUE_UNDEFINED:
                return "undefined";
            case VALUE_UNSET:
                return "unset";
            case VALUE_REF:
                std::snprintf(buffer, sizeof buffer, "ref %x %d",
                              static_cast<unsigned>(static_cast<std::uint64_t>(v.v64) >> 32), v.v32);
                return buffer;
            case VALUE_ARRAY: {
                std::string out = "[";
                for (int i = 0; i < ArrayPayload::Length(v.pArray); ++i) {
                    if (i) out += ",";
                    out += Show(v.pArray->items[i]);
                }
                return out + "]";
            }
            case VALUE_OBJECT:
                return "object";
            default:
                return "kind" + std::to_string(v.Kind());
        }
    }

    // Error lines since the last call.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(m_console.text); }
    // Everything printed on the output and debug consoles since the last call (warnings included).
    std::string Output() {
        std::string text = m_console.text + m_debug.text;
        m_console.text.clear();
        m_debug.text.clear();
        return text;
    }

    test_support::TestConsole m_console;
    test_support::TestConsole m_debug;
    test_support::ConsoleRedirect m_consoles;
    ZDObjectBase* m_global = nullptr;
    std::vector<RValue> m_values;
    test_world::ObjectWorld m_world;
    std::vector<BuiltinFunctionEntry> m_savedBuiltins;
};

// Fixture of the data-structure and JSON tests: a collector with a global object, a registry with
// the ds_* and JSON built-ins, empty id tables, and a console that records errors and warnings.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_DataStructures.h"
#include "Files/Function/Function_Json.h"
#include "Files/Support/DS_Tables.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

class DsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_console);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        // One collector for the whole program: the plain-struct prototype that json_parse's
        // structs share is made once and must outlive every test.
        if (!GC_GetGlobalObject()) {
            GC_SetAllocationGeneration(4);
            GC_SetGlobalObject(ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT));
            GC_SetAllocationGeneration(0);
        }
        Function_ResetRegistry();
        Function_DS_Register();
        Json_RegisterFunctions();
        Ds_ResetTables();
        g_DsGridVerbose = true;
    }
    void TearDown() override {
        for (RValue& v : m_keep) v.Release();
        Ds_ResetTables();
        Function_ResetRegistry();
        GC_Collect(4, 0, true);
        m_consoles.Restore();
    }

    // Calls a built-in by name; the result is released at the end of the test.
    RValue& Call(const char* name, std::vector<RValue> args = {}) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        m_keep.emplace_back();
        RValue& result = m_keep.back();
        result.InitUndefined();
        Builtin_Call(nullptr, nullptr, result, static_cast<int>(args.size()), id, argv.data());
        for (RValue& a : args) a.Release();
        return result;
    }
    std::string Text(const RValue& v) { return v.Kind() == VALUE_STRING ? v.GetStringOrEmpty() : "<not a string>"; }

    // Error lines since the last call (without "ERROR!!! :: ").
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(m_console.text); }
    std::string Output() {
        std::string out;
        out.swap(m_console.text);
        return out;
    }

    // Call takes over (releases) its arguments: a value still owned elsewhere goes in as Own(v).
    static RValue Own(const RValue& v) {
        RValue c;
        c.CopyInit(v);
        return c;
    }
    static RValue N(double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    }
    static RValue S(const char* s) {
        RValue v;
        v.InitUndefined();
        v.SetString(s);
        return v;
    }
    static RValue B(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
    static RValue U() {
        RValue v;
        v.InitUndefined();
        return v;
    }
    static RValue I64(std::int64_t n) {
        RValue v;
        v.InitInt64(n);
        return v;
    }
    static RValue Ref(std::uint32_t type, int id) {
        RValue v;
        v.InitRef(type, id);
        return v;
    }
    static int IdOf(const RValue& ref) { return static_cast<std::int32_t>(ref.v64 & 0xFFFFFFFF); }

    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
    std::deque<RValue> m_keep;
};

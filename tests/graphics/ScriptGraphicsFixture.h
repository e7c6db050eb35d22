// The graphics fixture with what script built-ins need around them: a collector with a global
// object, consoles that record error lines and console lines, and calls by name through the
// registry (so that messages name the running built-in). Values made here are released when the
// test ends.
#pragma once

#include "support/GraphicsFixture.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Graphics_ScriptValues.h"
#include "Files/Graphics/Lights.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <cmath>
#include <initializer_list>

struct ScriptGraphicsTest : GraphicsFixture {
    void SetUp() override {
        GraphicsFixture::SetUp();
        Runner_MarkMainThread();
        consoles.To(g_OutputConsole, &console);
        consoles.To(g_DebugConsole, &console);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        GC_SetAllocationGeneration(4);
        global = ZDObjectBase_New(64, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(global);
        g_GlobalObject = global;
        GC_SetAllocationGeneration(0);
        Error_SetGameLoaded(false);
        RegisterGraphicsBuiltins();
        Lights_Reset();
    }
    void TearDown() override {
        GraphicsFixture::TearDown();
        for (RValue& v : kept) v.Release();
        kept.clear();
        g_GlobalObject = nullptr;
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        consoles.Restore();
    }

    RValue& Keep(const RValue& v) {
        kept.push_back(v);
        return kept.back();
    }
    static RValue Bool(bool b) {
        RValue v;
        v.InitBool(b);
        return v;
    }
    RValue Str(const char* text) {
        RValue v;
        v.InitUndefined();
        v.SetString(text);
        return Keep(v);
    }
    RValue Arr(std::initializer_list<double> items) {
        RValue v;
        v.InitUndefined();
        std::vector<double> values(items);
        ScriptArray_SetNumbers(v, values.data(), int(values.size()));
        return Keep(v);
    }

    RValue Call(const char* name, std::vector<RValue> args = {}) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        result.InitUndefined();
        if (id < 0) return result;
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
        return Keep(result);
    }
    double CallNum(const char* name, std::vector<RValue> args = {}) {
        const RValue r = Call(name, std::move(args));
        return (r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL) ? r.val : std::nan("");
    }
    // The numbers of an array result (empty for anything else).
    static std::vector<double> Numbers(const RValue& v) {
        std::vector<double> out;
        for (int i = 0; i < ScriptArray_Length(v); ++i) out.push_back(ScriptArray_Number(v, i));
        return out;
    }
    std::vector<double> CallNumbers(const char* name, std::vector<RValue> args = {}) {
        return Numbers(Call(name, std::move(args)));
    }

    // Error lines since the last call.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(console.text); }
    // Everything printed since the last call.
    std::string Output() {
        std::string text = console.text;
        console.text.clear();
        return text;
    }

    test_support::TestConsole console;
    test_support::ConsoleRedirect consoles;
    ZDObjectBase* global = nullptr;
    std::vector<RValue> kept;
};

// Fixture for the script and exception tests: a loaded-game set-up (global object, variable tables,
// registry, an empty script table) and compiled functions written the way the application's are:
// a trace record and the array owner set on entry and restored on every exit.
#pragma once

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/StackTrace.h"
#include "Files/Code/ValueHooks.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Runner/DataFile_Links.h"
#include "Files/Script/Script.h"
#include "Files/Variable/Variable.h"
#include "Win32/QuillfenM.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

// Entry and exit of one compiled function.
class TestFrame {
public:
    TestFrame(const char* name, CInstance* self, int line = 0) {
        StackTrace_Push(&m_record, name, line);
        m_owner = Array_GetCurrentOwner();
        Array_SetCurrentOwner(reinterpret_cast<ZDObjectBase*>(self));
    }
    ~TestFrame() {
        StackTrace_Pop(&m_record);
        Array_SetCurrentOwner(m_owner);
    }
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;
    void At(int line) { m_record.line = line; }

private:
    StackTraceRecord m_record;
    ZDObjectBase* m_owner;
};

// A debug line table: {code offset, position in the text} pairs after their word count.
inline std::vector<std::uint8_t> LineTable(std::initializer_list<std::int32_t> pairs) {
    std::vector<std::int32_t> words = {std::int32_t(pairs.size())};
    words.insert(words.end(), pairs);
    std::vector<std::uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    return bytes;
}

class ScriptTest : public ::testing::Test {
protected:
    test_support::TestConsole console;
    test_support::TestConsole quiet;
    test_support::ConsoleRedirect consoles;

    void SetUp() override {
        consoles.To(g_OutputConsole, &console);
        consoles.To(g_DebugConsole, &quiet);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        Function_ResetRegistry();
        Script_Init();
        Code_SetCompiledCode(nullptr);
        Variable_Global_Init();
        Variable_InitTables(8, 8);
        Runner_CreateGlobalObject(16);
    }
    void TearDown() override {
        Runner_ClearMainThreadMark();
        Error_SetGameLoaded(false);
        if (g_UnhandledExceptionHandler.Kind() == VALUE_OBJECT) GC_UnpinObject(g_UnhandledExceptionHandler.pObject);
        g_UnhandledExceptionHandler.Release();
        g_UnhandledExceptionHandler.InitUndefined();
        PendingException.value.Release();
        PendingException.value.InitUndefined();
        PendingException.pending = false;
        Script_Free();
        Script_SetGlobalInitialisers(nullptr, 0);
        Code_SetCompiledCode(nullptr);
        Function_ResetRegistry();
        Variable_ForgetGlobalObject();
        GC_Shutdown();
        Variable_FreeTables();
        g_StackTraceHead = nullptr;
        consoles.Restore();
    }
    // The state of a loaded game on its main thread: reports become script exceptions.
    static void EnterLoadedGame() {
        Runner_MarkMainThread();
        Error_SetGameLoaded(true);
    }
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(console.text); }
    // A member's text ("<absent>" or "<kind n>" when it is not a string).
    static std::string MemberText(const RValue& value, const char* name) {
        if (value.Kind() != VALUE_OBJECT) return "<not an object>";
        RValue member;
        member.InitUnset();
        if (!ValueHook_GetMember(value.pObject, name, member)) return "<absent>";
        std::string text =
            member.Kind() == VALUE_STRING ? member.GetStringOrEmpty() : "<kind " + std::to_string(member.Kind()) + ">";
        member.Release();
        return text;
    }
    static std::vector<std::string> StackLines(const RValue& value) {
        std::vector<std::string> lines;
        RValue stack;
        stack.InitUnset();
        if (value.Kind() != VALUE_OBJECT || !ValueHook_GetMember(value.pObject, "stacktrace", stack)) return lines;
        for (int i = 0;; ++i) {
            RValue* line = stack.ArrayElementOrNull(i);
            if (!line) break;
            lines.push_back(line->Kind() == VALUE_STRING ? line->GetStringOrEmpty() : "<not text>");
        }
        stack.Release();
        return lines;
    }
};

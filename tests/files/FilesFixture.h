// Fixture of the file, buffer and HTTP tests: a save area and a bundle folder of their own under a
// temporary folder, the file and buffer built-ins registered, a console that records what is
// printed, and calls of built-ins by name.
#pragma once

#include <gtest/gtest.h>

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/IO/File_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The keys of a delivered result map; "h:" + name for the entries of its response-headers map.
using Result = std::map<std::string, DsMapValue>;

// Gives each test its own folders, registry, global object and console, set up in SetUp and taken
// down in TearDown. Tests run built-ins through Call, or through Num and Text for a plain result,
// and take the console's messages with Errors. Asynchronous requests finish only when the test
// calls Deliver, which repeats DeliveryTurn until enough results are in. Strings from S and
// results of Call stay in m_held until the end, so a test does not release them.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both consoles write to one text, so a search of m_console.text sees ordinary and debug
        // output in the order printed.
        m_consoles.To(g_OutputConsole, &m_console);
        m_consoles.To(g_DebugConsole, &m_console);
        g_ErrorSuppress = false;
        g_ErrorRaised = false;
        // Only the global object is made in generation 4; objects allocated after it start in
        // generation 0.
        GC_SetAllocationGeneration(4);
        m_global = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        GC_SetGlobalObject(m_global);
        GC_SetAllocationGeneration(0);
        // The registry is emptied first, so that each test starts from just the built-ins
        // registered below.
        Function_ResetRegistry();
        Buffers_RegisterFunctions();
        Files_RegisterFunctions();
        Function_UrlOpen_Register();
        Function_Digest_Register();
        std::filesystem::create_directories(m_root / "save");
        std::filesystem::create_directories(m_root / "bundle");
        LoadSave_SetFolders((m_root / "save").c_str(), (m_root / "bundle").c_str());
        LoadSave_SetSandbox(1);
    }
    void TearDown() override {
        // Requests go first: a pending one can still be using a buffer, so the buffers must
        // outlive it.
        Http_StopAll();
        Http_FreeAllRequests();
        Files_ResetHandles();
        Buffer_FreeAll();
        LoadSave_SetFolders(nullptr, nullptr);
        LoadSave_SetSandbox(-1);
        Function_ResetRegistry();
        // The held values are released while the collector is still up; the destructor of Held
        // then finds an empty list.
        m_held.Clear();
        GC_SetGlobalObject(nullptr);
        GC_Shutdown();
        m_consoles.Restore();
    }

    // Calls a built-in by name; the result lives until the end of the test.
    RValue Call(const char* name, std::initializer_list<RValue> args = {}) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        const char* n = nullptr;
        BuiltinFunction fn = nullptr;
        int argc = 0;
        Function_GetEntry(id, &n, &fn, &argc);
        // The elements of an initializer_list are const, while a built-in takes a changeable
        // array, so it gets copies.
        std::vector<RValue> values(args);
        RValue result;
        result.InitUndefined();
        // The entry is put back afterwards, so a nested call leaves the outer built-in's entry
        // current.
        BuiltinFunctionEntry* before = Function_CurrentEntry;
        Function_CurrentEntry = &g_FunctionTable[id];
        if (fn) fn(result, nullptr, nullptr, static_cast<int>(values.size()), values.data());
        Function_CurrentEntry = before;
        // This record owns the one release of the result. A caller that released the returned
        // value as well would do it twice.
        m_held.push_back(result);
        return result;
    }
    double Num(const char* name, std::initializer_list<RValue> args = {}) {
        RValue r = Call(name, args);
        // A string would have to be converted to compare as a number; -999 makes such a test fail
        // plainly instead.
        return r.Kind() == VALUE_STRING ? -999 : r.AsReal();
    }
    std::string Text(const char* name, std::initializer_list<RValue> args = {}) {
        RValue r = Call(name, args);
        return r.Kind() == VALUE_STRING ? r.GetStringOrEmpty() : "<not a string>";
    }
    static RValue N(double v) {
        RValue r;
        r.InitNumber(v);
        return r;
    }
    // A string argument that lives for the test (the records are kept and released at the end).
    RValue S(const std::string& text) {
        RValue r;
        r.InitUndefined();
        r.SetString(text.c_str());
        m_held.push_back(r);
        return r;
    }
    static RValue BufRef(int index) {
        RValue r;
        r.InitRef(REFTYPE_BUFFER, index);
        return r;
    }
    // The delivery pass without the event dispatch: reaps the HTTP workers, runs the records' poll
    // callbacks and delivers finished records until `count` results arrived. A record seen in
    // transfer counts in `progressEvents` and in m_progressSeen (which a server may wait for).
    std::map<int, Result> Deliver(std::size_t count, int* progressEvents = nullptr, int* subtype = nullptr) {
        std::map<int, Result> results;
        // One turn can finish more than `count` records, so the results may be more than asked
        // for. If the wait gives up, the test is marked failed and the results so far are
        // returned.
        EXPECT_TRUE(test_support::WaitFor([&] { return DeliveryTurn(results, progressEvents, subtype) >= count; },
                                          std::to_string(count) + " HTTP results"));
        return results;
    }
    std::size_t DeliveryTurn(std::map<int, Result>& results, int* progressEvents, int* subtype) {
        {
            Http_ReapThreads();
            // The callbacks below run with this lock held. The mutex is recursive, so they can
            // take it again on this thread.
            std::lock_guard<std::recursive_mutex> lock(Http_Mutex());
            for (HTTP_REQ_CONTEXT *r = Http_FirstRequest(), *prev = nullptr; r;) {
                // The poll runs before the state is read, so a record that it finishes is
                // delivered in the same turn.
                if (r->perPass) r->perPass(r);
                if (r->state == kHttpStateInTransfer) {
                    // Counted once per record and turn, so the figure tells that a transfer was
                    // seen running, not how much it moved.
                    if (progressEvents) ++*progressEvents;
                    ++m_progressSeen;
                }
                if (r->state != kHttpStateFinished) {
                    prev = r, r = r->next;
                    continue;
                }
                // Kept now because the record is deleted before the loop steps on.
                HTTP_REQ_CONTEXT* next = r->next;
                // The record leaves the list before its callbacks run. In A, B, C with B finished,
                // A is linked to C and prev stays at A; with no record before it, the head moves
                // instead.
                if (prev)
                    prev->next = next;
                else
                    Http_SetFirstRequest(next);
                int map = -1;
                const int event = r->complete ? r->complete(r, r->userData, &map) : 0;
                if (subtype) *subtype = event;
                // The entry is made even if the map turns out empty, so every finished record
                // counts towards the total.
                Result& out = results[r->id];
                // The entries are copied out here because the map is destroyed below.
                DsMap_ForEach(map, [&](const char* k, const DsMapValue& v) { out[k] = v; });
                // The value is the id of a second map. The "h:" prefix keeps a header from
                // overwriting a result key of the same name.
                if (out.count("response_headers")) {
                    const int headers = static_cast<int>(out["response_headers"].number);
                    DsMap_ForEach(headers, [&](const char* k, const DsMapValue& v) { out[std::string("h:") + k] = v; });
                }
                DestroyDsMap(map, true);
                // The cleanup needs the record, so it comes after complete and before the delete.
                if (r->cleanup) r->cleanup(r);
                delete r;
                r = next;
            }
        }
        // The total over all turns so far, which Deliver compares with its count.
        return results.size();
    }
    // Atomic because a server on another thread may read it while the test delivers.
    std::atomic<int> m_progressSeen{0};

    // The lines returned are also taken out of the console text, so each call lists just the
    // errors since the last one.
    std::vector<std::string> Errors() { return test_support::TakeErrorLines(m_console.text); }
    std::string Save(const std::string& name) const { return (m_root / "save" / name).string(); }
    std::string Bundle(const std::string& name) const { return (m_root / "bundle" / name).string(); }
    static void WriteFile(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps the bytes as given, with no change of line ends.
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    static std::string ReadFile(const std::string& path) {
        std::FILE* f = std::fopen(path.c_str(), "rb");
        // A marker instead of an empty string, so an absent file does not pass for an empty one.
        if (!f) return "<missing>";
        std::string out;
        char chunk[4096];
        std::size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out.append(chunk, n);
        std::fclose(f);
        return out;
    }

    // Must stay above m_root, which is initialised from it; members are set up in the order of
    // declaration.
    ShellTempFolder m_temp;
    std::filesystem::path m_root{m_temp.Path()};
    // Declared before the redirect so that it is destroyed after it: the global consoles point
    // here until they are restored.
    test_support::TestConsole m_console;
    test_support::ConsoleRedirect m_consoles;
    ZDObjectBase* m_global = nullptr;
    // RValue has to be released by hand, so this list does it once for each value, in Clear or at
    // the latest in the destructor.
    struct Held {
        std::vector<RValue> values;
        void push_back(const RValue& v) { values.push_back(v); }
        void Clear() {
            for (RValue& v : values) v.Release();
            values.clear();
        }
        ~Held() { Clear(); }
    } m_held;
};

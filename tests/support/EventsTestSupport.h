// Shared set-up of the event, object and instance tests: object definitions written by the
// builder and read by the OBJT reader, compiled event rows whose bodies the test chooses, and a
// room in play to create instances in.
#pragma once

#include "Files/Room/Room_Class.h"
#include "Files/Code/Console.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/Error.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Script/Script.h"
#include "Win32/QuillfenM.h"
#include "support/ObjectWorld.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace events_test {

// What a handler saw when it ran.
struct Seen {
    int row;
    int self; // instance id
    int type, subtype, object;
    int depth;
};
inline std::vector<Seen> g_seen;
inline std::function<void(int row, CInstance* self, CInstance* other)> g_rowBody[32];

constexpr int kRows = 32;

template <int N> void Row(CInstance* self, CInstance* other) {
    g_seen.push_back(
        {N, self ? self->id : -1, Event_CurrentType, Event_CurrentSubtype, Event_CurrentObject, Event_Depth});
    if (g_rowBody[N]) g_rowBody[N](N, self, other);
}

template <int... I> CompiledFunctionRow* RowTable(std::integer_sequence<int, I...>) {
    static CompiledFunctionRow rows[] = {{"qfl_Object_test_event", reinterpret_cast<void (*)()>(&Row<I>), nullptr}...};
    return rows;
}

inline CompiledCodeInfo* TestCode() {
    static CompiledCodeInfo info{};
    info.functionTable = RowTable(std::make_integer_sequence<int, kRows>{});
    info.codeEntryCount = kRows;
    return &info;
}

// Object definitions written by the builder and read by the OBJT reader.
using test_world::LoadObjects;
using test_world::Obj;

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoles_.To(g_DebugConsole, &console_);
        consoles_.To(g_OutputConsole, &console_);
        Runner_MarkMainThread();
        Code_SetCompiledCode(TestCode());
        g_seen.clear();
        for (auto& b : g_rowBody) b = nullptr;
        g_PendingRoom = kRoomNone;
        Run_Room = &roomStandIn_;
        g_ErrorRaised = false;
        Event_Depth = 0;
    }
    void TearDown() override {
        // The room takes its instances off its layers and lists before the objects go.
        roomStandIn_.Reset();
        Run_ClearInstanceLists();
        Instance_ActivatedClear();
        Instance_ClearIdMap();
        Object_FreeAll();
        ObjectLists_Free();
        Run_Room = nullptr;
        g_PendingRoom = kRoomNone;
        g_ErrorRaised = false;
        Code_SetCompiledCode(nullptr);
        consoles_.Restore();
    }
    // An instance of an object, linked into the room as the creators do, without events.
    CInstance* Make(int object, float x = 0, float y = 0) {
        return Room_CreateInstanceDepth(Run_Room, x, y, 0, object);
    }
    std::vector<int> Rows() const {
        std::vector<int> r;
        for (const Seen& s : g_seen) r.push_back(s.row);
        return r;
    }

    test_support::TestConsole console_;
    CRoom roomStandIn_; // a real room in play, so that instances have lists to join

private:
    test_support::ConsoleRedirect consoles_;
};

} // namespace events_test

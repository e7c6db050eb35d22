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
#include "builder/DataFileWriter.h"
#include "builder/Objects.h"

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

struct QuietConsole final : tagIConsole {
    std::string text;
    int Output(const char* format, ...) override {
        char buffer[2048];
        va_list ap;
        va_start(ap, format);
        const int n = std::vsnprintf(buffer, sizeof buffer, format, ap);
        va_end(ap);
        text += buffer;
        return n;
    }
};

// Reads the OBJT chunk of a builder-made file.
inline std::vector<std::uint8_t> g_image;
inline void LoadObjects(const std::vector<qfbuild::ObjectDesc>& objects, unsigned version = 17) {
    qfbuild::DataFileWriter writer;
    qfbuild::WriteObjects(writer, objects, version);
    g_image = writer.Finish();
    g_GameHeader.version = version;
    std::size_t at = 8;
    while (at + 8 <= g_image.size() && std::memcmp(&g_image[at], "OBJT", 4) != 0) {
        std::uint32_t len;
        std::memcpy(&len, &g_image[at + 4], 4);
        at += 8 + len;
    }
    ASSERT_LT(at + 8, g_image.size() + 1);
    std::uint32_t len;
    std::memcpy(&len, &g_image[at + 4], 4);
    Object_InitTable();
    ASSERT_TRUE(Object_Load(g_image.data() + at + 8, len, g_image.data()));
}

inline qfbuild::ObjectDesc Obj(const std::string& name, int parent = -1,
                               std::vector<qfbuild::ObjectEventDesc> events = {}) {
    qfbuild::ObjectDesc o;
    o.name = name;
    o.parent = parent;
    o.events = std::move(events);
    return o;
}

class EventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_[0] = g_DebugConsole;
        saved_[1] = g_OutputConsole;
        g_DebugConsole = &console_;
        g_OutputConsole = &console_;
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
        g_DebugConsole = saved_[0];
        g_OutputConsole = saved_[1];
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

    QuietConsole console_;
    CRoom roomStandIn_; // a real room in play, so that instances have lists to join

private:
    tagIConsole* saved_[2] = {};
};

} // namespace events_test

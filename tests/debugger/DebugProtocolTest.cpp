// The debugger's protocol through a fake socket: each command's and read request's reply bytes,
// the serialised values, instances, structs and data-structure windows, the link's queues and
// breakpoint table, and requests that are short, oversized or name nothing.
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Debug/Debug_Link.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Runner/DataFile.h"
#include "Files/Script/Script.h"
#include "Files/Support/DS_Services.h"
#include "Files/Support/DS_Tables.h"
#include "uilayer/UILayer.h"
#include "support/BuiltinFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian words and strings as the protocol writes them.
struct B {
    Bytes b;
    B& u8(std::uint8_t v) {
        b.push_back(v);
        return *this;
    }
    B& u16(std::uint16_t v) { return raw(&v, 2); }
    B& u32(std::uint32_t v) { return raw(&v, 4); }
    B& u64(std::uint64_t v) { return raw(&v, 8); }
    B& f32(float v) { return raw(&v, 4); }
    B& f64(double v) { return raw(&v, 8); }
    B& str(const char* s) {
        u32(std::uint32_t(std::strlen(s) + 1));
        return raw(s, std::strlen(s) + 1);
    }
    B& raw(const void* p, std::size_t n) {
        const auto* c = static_cast<const std::uint8_t*>(p);
        b.insert(b.end(), c, c + n);
        return *this;
    }
};

// A request: magic, 44, its total size, the command, then the parameters.
Bytes Request(std::uint32_t command, const Bytes& params = {}) {
    B r;
    r.u32(kDebugMagic).u32(44).u32(std::uint32_t(16 + params.size())).u32(command);
    r.b.insert(r.b.end(), params.begin(), params.end());
    return r.b;
}
// A reply: magic, its total size, the command, then the payload.
Bytes Reply(std::uint32_t command, const Bytes& payload) {
    B r;
    r.u32(kDebugMagic).u32(std::uint32_t(12 + payload.size())).u32(command);
    r.b.insert(r.b.end(), payload.begin(), payload.end());
    return r.b;
}

std::vector<Bytes> g_sent;
void FakeSend(void*, const std::uint8_t* data, std::size_t n) {
    g_sent.emplace_back(data, data + n);
}

std::uint32_t U32At(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    if (at + 4 <= b.size()) std::memcpy(&v, b.data() + at, 4);
    return v;
}

class DebugProtocolTest : public BuiltinFixture {
public:
    void SetUp() override {
        BuiltinFixture::SetUp();
        Function_DS_Register();
        Debug_ResetLink();
        g_sent.clear();
        Profiler_Init(nullptr, 0);
    }
    void TearDown() override {
        Profiler_Shutdown();
        Debug_ResetLink();
        Ds_ResetTables();
        Buffer_FreeAll();
        g_RunFramePacing = true;
        BuiltinFixture::TearDown();
    }
    // The replies to one packet.
    std::vector<Bytes> Send(const Bytes& packet) {
        g_sent.clear();
        ProcessDebugPacket(FakeSend, nullptr, packet.data(), packet.size());
        return g_sent;
    }
    Bytes One(const Bytes& packet) {
        const std::vector<Bytes> r = Send(packet);
        return r.size() == 1 ? r[0] : Bytes{};
    }
    int Id(const RValue& v) { return v.Kind() == VALUE_REF ? int(v.v64 & 0xFFFFFFFF) : v.ToInt32(); }
};

// ---- Values

struct ValueCase {
    const char* name;
    RValue (*make)();
    Bytes expected;
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class ValueWriter : public DebugProtocolTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(ValueWriter, WritesTheKindWordThenItsPayload) {
    RValue v = GetParam().make();
    DbgWriter w;
    Debug_WriteValue(w, v);
    EXPECT_EQ(w.bytes, GetParam().expected);
    v.Release();
}

// Each case's value, made by a lambda of its own (the payload fields set directly for a ref).
template <typename Fn> RValue Make(Fn fill) {
    RValue v;
    v.InitUnset();
    fill(v);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ValueWriter,
    ::testing::Values(
        ValueCase{"number", +[] { return Make([](RValue& v) { v.InitNumber(2.5); }); }, B().u32(0).f64(2.5).b},
        ValueCase{"bool", +[] { return Make([](RValue& v) { v.InitBool(true); }); }, B().u32(13).f64(1.0).b},
        ValueCase{"string", +[] { return Make([](RValue& v) { v.SetString("hi"); }); }, B().u32(1).str("hi").b},
        ValueCase{"int32", +[] { return Make([](RValue& v) { v.InitInt32(-2); }); }, B().u32(7).u32(0xFFFFFFFEu).b},
        ValueCase{"int64", +[] { return Make([](RValue& v) { v.InitInt64(0x0102030405060708ll); }); },
                  B().u32(10).u64(0x0102030405060708ull).b},
        ValueCase{"undefined_has_nothing_after_it", +[] { return Make([](RValue& v) { v.InitUndefined(); }); },
                  B().u32(5).b},
        ValueCase{"null_object_kind_0", +[] { return Make([](RValue& v) { v.InitObject(nullptr); }); },
                  B().u32(6).u64(0).u32(0).b},
        ValueCase{"ref_type_and_index",
                  +[] {
                      return Make(
                          [](RValue& v) { v.v64 = std::int64_t(REFTYPE_DS_LIST) << 32 | 3, v.kind = VALUE_REF; });
                  },
                  B().u32(15).u64(std::uint64_t(REFTYPE_DS_LIST) << 32 | 3).b}),
    [](const ::testing::TestParamInfo<ValueCase>& i) { return std::string(i.param.name); });

// ---- Commands

TEST_F(DebugProtocolTest, SelectedInstanceBatchesAndUnknownCommandsAnswerWithTheirBytes) {
    g_DebugLink.selectedInstance = 100004;
    EXPECT_EQ(One(Request(15)), B().u32(kDebugMagic).u32(16).u32(15).u32(100004).b);
    // A batch answers each sub-request after its echo; an unknown one gets only its echo.
    const Bytes batch = Request(19, B().u32(3).u32(15).u32(99).u32(15).b);
    EXPECT_EQ(One(batch), Reply(19, B().u32(3).u32(15).u32(100004).u32(99).u32(15).u32(100004).b));
    EXPECT_NE(Output().find("Debug_ReadCommand: unknown command 99\n"), std::string::npos);
    // 22 is a read request only: as a command it is unknown and answered with nothing.
    EXPECT_TRUE(Send(Request(22, B().u32(0).b)).empty());
    EXPECT_NE(Output().find("ProcessDebugPacket called with unknown command 22\n"), std::string::npos);
    EXPECT_TRUE(Send(Request(5)).empty());
    // The symbols reply has no command word; without a symbol file it carries u32 0.
    EXPECT_EQ(One(Request(21)), B().u32(kDebugMagic).u32(12).u32(0).b);
}

TEST_F(DebugProtocolTest, StatusDrainsTheQueuesAndSetsProfilingAndTheFrameLimit) {
    Debug_AddMessage(2, "Room switch from %s to %s", "a", "b");
    Debug_AppendOutput("line\n");
    g_DebugLink.samples = {30.0f};
    Profiler_SetEnabled(false);
    const Bytes r = One(Request(1, B().u32(77).u32(3).b));
    ASSERT_GT(r.size(), 12u);
    EXPECT_EQ(U32At(r, 12), 0u) << "not paused";
    EXPECT_EQ(U32At(r, 16), 77u) << "the echo";
    EXPECT_EQ(U32At(r, 20), 1u) << "one sample";
    // After the sample: fps, heap used, managed (u64), then the messages.
    const std::size_t messages = 24 + 4 + 4 + 4 + 8;
    const Bytes tail(r.begin() + std::ptrdiff_t(messages), r.end());
    const Bytes expected = B().u16(1).u16(2).str("Room switch from a to b").str("line\n").u32(0).b;
    EXPECT_EQ(tail, expected) << "messages, output, an empty profile block";
    EXPECT_TRUE(g_Profiler.enabled);
    EXPECT_FALSE(g_RunFramePacing);
    // Drained: nothing is sent twice. Flags 0: profiling off, the frame limit on.
    const Bytes again = One(Request(1, B().u32(78).u32(0).b));
    EXPECT_EQ(U32At(again, 20), 0u);
    const Bytes tail2(again.begin() + 24 + 4 + 4 + 8, again.end());
    EXPECT_EQ(tail2, B().u16(0).str("").u32(0).b);
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_TRUE(g_RunFramePacing);
}

TEST_F(DebugProtocolTest, PauseResumeAndADisconnectWhilePausedResumesWithProfilingOff) {
    EXPECT_TRUE(Send(Request(3)).empty());
    EXPECT_TRUE(g_DebugLink.paused);
    EXPECT_TRUE(g_RunDebuggerHoldsGame);
    EXPECT_TRUE(g_Profiler.paused);
    Send(Request(4));
    EXPECT_FALSE(g_DebugLink.paused);
    EXPECT_FALSE(g_RunDebuggerHoldsGame);
    EXPECT_FALSE(g_Profiler.paused);

    Debug_ClientLoggedIn();
    Send(Request(1, B().u32(0).u32(3).b)); // profiling on, no frame limit
    Send(Request(3));
    Debug_ClientDisconnected();
    EXPECT_FALSE(g_DebugLink.paused);
    EXPECT_FALSE(g_DebugLink.connected);
    EXPECT_FALSE(g_Profiler.enabled);
    EXPECT_TRUE(g_RunFramePacing);
    EXPECT_NE(Output().find("Debugger connected\nDebugger disconnected\n"), std::string::npos);
}

// A step asked while the game is held between frames lets the game go for a frame; the pause
// made the profiler stop, and only a resume starts it again.
TEST_F(DebugProtocolTest, AStepBetweenFramesLetsTheGameGoWithTheProfilerStillPaused) {
    Send(Request(3));
    ASSERT_TRUE(g_Profiler.paused);
    EXPECT_TRUE(Send(Request(6, B().u32(1).b)).empty());
    EXPECT_FALSE(g_DebugLink.paused);
    EXPECT_FALSE(g_RunDebuggerHoldsGame);
    EXPECT_EQ(g_DebugLink.stepKind, 1);
    EXPECT_TRUE(g_Profiler.paused);
    Send(Request(4));
    EXPECT_FALSE(g_Profiler.paused);
}

// Flex-panel nodes by handle: a node's struct, a deleted or never-made index nothing.
TEST_F(DebugProtocolTest, FlexPanelNodesAreReadByTheirIndex) {
    FlexNode* node = FlexNode_Create(nullptr);
    ASSERT_NE(node, nullptr);
    const std::uint64_t handle = 0x0800000700000000ull | std::uint32_t(FlexNode_GetId(node));
    // A read request travels inside a batch, answered after its echo.
    const Bytes r = One(Request(19, B().u32(1).u32(22).u32(2).u64(handle).u64(0x08000007000F4240ull).b));
    const Bytes head = B().u32(19).u32(1).u32(22).u32(2).u64(handle).u32(1).b;
    ASSERT_GE(r.size(), 8u + head.size() + 12u);
    EXPECT_EQ(Bytes(r.begin() + 8, r.begin() + 8 + std::ptrdiff_t(head.size())), head);
    // The last entry: the unknown handle and 0.
    EXPECT_EQ(Bytes(r.end() - 12, r.end()), B().u64(0x08000007000F4240ull).u32(0).b);
    FlexNode_Delete(node, true);
}

TEST_F(DebugProtocolTest, GameDataSectionsAreTaggedAndTheSymbolsPacketCarriesTheWholeFile) {
    m_world.Load({test_world::Obj("ob_a")});
    const Bytes r = One(Request(2));
    ASSERT_GT(r.size(), 40u);
    EXPECT_EQ(U32At(r, 4), r.size());
    // "VER_" as a big-endian code in a little-endian word: the bytes read "_REV".
    EXPECT_EQ(Bytes(r.begin() + 8, r.begin() + 24), B().u32(2).raw("_REV", 4).u32(22).u32(0).b);
    EXPECT_EQ(Bytes(r.begin() + 24, r.begin() + 28), B().raw("EDOC", 4).b);
    const std::string text(r.begin(), r.end());
    for (const char* tag : {"_JBO", "TRCS", "CNUF", "DOCC", "CCIU", "NLMT"})
        EXPECT_NE(text.find(tag), std::string::npos) << tag;
    // The object record ends with its name.
    EXPECT_NE(text.find(std::string("\x05\0\0\0ob_a\0", 9)), std::string::npos);

    // A compiled script has its code index, with addresses 0 (it has no code bytes); an empty slot
    // is "<unused>".
    Script_AddEntry("sc_compiled", 7);
    {
        const Bytes data = One(Request(2));
        const std::string t(data.begin(), data.end());
        const std::string entry = std::string("\x07\0\0\0", 4) + std::string(16, '\0') +
                                  std::string("\x0c\0\0\0sc_compiled\0", 16);
        EXPECT_NE(t.find(entry), std::string::npos);
    }
    // The code units in the list's order: the one made last stands first.
    {
        CCode first(0, 1), second(1, 1);
        first.name = "gml_first";
        second.name = "gml_second";
        const Bytes data = One(Request(2));
        const std::string t(data.begin(), data.end());
        const std::size_t a = t.find(std::string("\x0b\0\0\0gml_second\0", 15));
        const std::size_t b = t.find(std::string("\x0a\0\0\0gml_first\0", 14));
        ASSERT_NE(a, std::string::npos);
        ASSERT_NE(b, std::string::npos);
        EXPECT_LT(a, b);
        EXPECT_EQ(U32At(data, std::uint32_t(t.find("EDOC")) + 4), std::uint32_t(g_CodeListCount));
    }

    g_DataFileState.debugImage = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    EXPECT_EQ(One(Request(21)), B().u32(kDebugMagic).u32(16).raw("FORM\0\0\0\0", 8).b);
    g_DataFileState.debugImage.clear();
}

// ---- Reads

TEST_F(DebugProtocolTest, InstancesAreFoundByIdAndTheirRecordEndsWithTheirVariables) {
    m_world.Load({test_world::Obj("ob_a")});
    CInstance* i = m_world.Add(100001, 0);
    ASSERT_NE(i, nullptr);
    i->x = 12.5f;
    i->y = -3.0f;
    i->SetMemberReal("hp", 40.0, 0);
    const Bytes r = One(Request(7, B().u32(3).u32(100001).u32(100999).u32(0xFFFFFFFFu).b));
    ASSERT_GT(r.size(), 40u);
    EXPECT_EQ(Bytes(r.begin() + 12, r.begin() + 32), B().u32(3).u32(100001).u32(1).u32(100001).u32(0).b);
    EXPECT_EQ(Bytes(r.begin() + 32, r.begin() + 40), B().f32(12.5f).f32(-3.0f).b);
    // The record's last part: one variable by name (no game data sent: no named boundary).
    const Bytes variables = B().u32(1).u32(0xFFFFFFFFu).str("hp").u32(0).f64(40.0).b;
    const Bytes missing = B().u32(100999).u32(0).u32(0xFFFFFFFFu).u32(0).b;
    ASSERT_GE(r.size(), variables.size() + missing.size());
    EXPECT_EQ(Bytes(r.end() - std::ptrdiff_t(variables.size() + missing.size()), r.end()),
              B().raw(variables.data(), variables.size()).raw(missing.data(), missing.size()).b);
    EXPECT_EQ(U32At(r, 4), r.size());
}

TEST_F(DebugProtocolTest, StructsListTheirOwnVariablesThenThePrototypesAndUnknownHandlesAreNotFound) {
    ZDObjectBase* proto = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    proto->SetMemberReal("base", 1.0, 0);
    ZDObjectBase* s = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    s->SetMemberReal("own", 2.0, 0);
    s->SetPrototype(proto);
    RValue keep;
    keep.InitObject(s);
    Keep(keep);
    GC_PinObject(s);
    GC_PinObject(proto);
    const std::uint64_t handle = reinterpret_cast<std::uintptr_t>(s);
    const Bytes r = One(Request(8, B().u32(2).u64(handle).u64(0x1234567).b));
    EXPECT_EQ(r, Reply(8, B().u32(2)
                              .u64(handle)
                              .u32(1)
                              .u32(2)
                              .str("own")
                              .u32(0)
                              .f64(2.0)
                              .str("base")
                              .u32(0)
                              .f64(1.0)
                              .u64(0x1234567)
                              .u32(0)
                              .b));
    GC_UnpinObject(s);
    GC_UnpinObject(proto);
}

RValue& FortyTwo(CInstance*, CInstance*, RValue& result, int, RValue**) {
    result.InitNumber(42);
    return result;
}

// A struct of a built-in kind: its shared prototype's property is listed after the struct's own
// variables with the value its getter gives.
TEST_F(DebugProtocolTest, AStructsSharedPrototypeListsItsPropertiesThroughTheirGetters) {
    static const ObjectMethodEntry properties[] = {{"answer", &FortyTwo, nullptr}};
    ZDObjectBase* prototype = nullptr;
    ZDObjectBase* s = ZDObjectBase_New(4, VALUE_UNSET, OBJECT_KIND_STRUCT);
    s->SetupPrototype(&prototype, "Thing", "ThingPrototype", properties, 1);
    ASSERT_NE(prototype, nullptr);
    ASSERT_EQ(prototype->ObjectKind(), OBJECT_KIND_PROTOTYPE);
    s->SetMemberReal("own", 2.0, 0);
    GC_PinObject(s);
    // The shared prototype stands on the root prototype; only the two objects' own names count.
    prototype->SetPrototype(nullptr);
    const std::uint64_t handle = reinterpret_cast<std::uintptr_t>(s);
    const Bytes r = One(Request(8, B().u32(1).u64(handle).b));
    EXPECT_EQ(r,
              Reply(8, B().u32(1).u64(handle).u32(1).u32(2).str("own").u32(0).f64(2.0).str("answer").u32(0).f64(42).b));
    GC_UnpinObject(s);
}

TEST_F(DebugProtocolTest, BufferPagesAreCutAtTheirEnd) {
    const int big = Buffer_Create(3000, 1, 1);
    for (int k = 0; k < 3000; ++k) Buffer_Get(big)->Data()[k] = std::uint8_t(k);
    const Bytes r = One(Request(16, B().u32(2).u32(std::uint32_t(big)).u32(10).u32(4242).u32(0).b));
    B expected;
    expected.u32(2).u32(std::uint32_t(big)).u32(3000).u32(1).u32(1).u32(0).u32(2048).u32(952);
    expected.raw(Buffer_Get(big)->Data() + 2048, 952);
    expected.u32(4242).u32(0xFFFFFFFFu);
    EXPECT_EQ(r, Reply(16, expected.b));
}

struct WindowCase {
    const char* name;
    int kind; // 0 list, 5 grid
    int width, height;
    int start;
    std::uint32_t shown; // elements (list) or columns (grid) that follow
    friend void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
};

class DataStructureWindow : public DebugProtocolTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(DataStructureWindow, SendsAtMostFiftyElementsOrOneColumnAtATime) {
    const WindowCase& c = GetParam();
    int id;
    if (c.kind == 0) {
        id = Id(Keep(Call("ds_list_create")));
        for (int k = 0; k < c.width; ++k) Call("ds_list_add", {Num(id), Num(k)});
    } else {
        id = Id(Keep(Call("ds_grid_create", {Num(c.width), Num(c.height)})));
    }
    const Bytes r =
        One(Request(13, B().u32(1).u32(std::uint32_t(c.kind)).u32(std::uint32_t(id)).u32(std::uint32_t(c.start)).b));
    const std::uint32_t startSent = std::uint32_t(c.start < 0 ? 0 : c.start);
    EXPECT_EQ(Bytes(r.begin() + 12, r.begin() + 28),
              B().u32(1).u32(std::uint32_t(c.kind)).u32(std::uint32_t(id)).u32(startSent).b);
    if (c.kind == 0) {
        EXPECT_EQ(U32At(r, 28), std::uint32_t(c.width)) << "size";
        EXPECT_EQ(U32At(r, 32), c.shown) << "count";
        EXPECT_EQ(r.size(), 36u + 12u * c.shown);
        if (c.shown > 0) {
            EXPECT_EQ(Bytes(r.begin() + 36, r.begin() + 48), B().u32(0).f64(double(startSent)).b);
        }
    } else {
        EXPECT_EQ(Bytes(r.begin() + 28, r.begin() + 40),
                  B().u32(std::uint32_t(c.width)).u32(std::uint32_t(c.height)).u32(c.shown).b);
        EXPECT_EQ(r.size(), 40u + 12u * c.shown * std::uint32_t(c.height));
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, DataStructureWindow,
                         ::testing::Values(WindowCase{"list_120_from_minus_1", 0, 120, 0, -1, 0},
                                           WindowCase{"list_120_from_100", 0, 120, 0, 100, 20},
                                           WindowCase{"list_120_from_10", 0, 120, 0, 10, 50},
                                           WindowCase{"list_30_from_minus_1", 0, 30, 0, -1, 30},
                                           WindowCase{"grid_20x20_whole", 5, 20, 20, -1, 20},
                                           WindowCase{"grid_21x20_too_big", 5, 21, 20, -1, 0},
                                           WindowCase{"grid_column_3", 5, 21, 20, 3, 1},
                                           WindowCase{"grid_past_its_columns", 5, 4, 4, 4, 0}),
                         [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST_F(DebugProtocolTest, EditsStoreInsideTheStructureAndAreRefusedOutsideIt) {
    const int list = Id(Keep(Call("ds_list_create")));
    Call("ds_list_add", {Num(list), Num(1)});
    const int queue = Id(Keep(Call("ds_queue_create")));
    auto edit = [&](int kind, int id, int index, const Bytes& value) {
        B p;
        p.u32(std::uint32_t(kind)).u32(std::uint32_t(id)).u32(std::uint32_t(index)).u32(0);
        p.raw(value.data(), value.size());
        const Bytes r = One(Request(17, p.b));
        return r.size() == 16 ? int(U32At(r, 12)) : -1;
    };
    EXPECT_EQ(edit(0, list, 1, B().u32(0).f64(5).b), 0) << "past the end";
    EXPECT_EQ(edit(3, queue, 0, B().u32(0).f64(5).b), 0) << "element 0 of an empty queue";
    EXPECT_EQ(edit(0, 999, 0, B().u32(0).f64(5).b), 0) << "no such list";
    EXPECT_EQ(edit(9, list, 0, B().u32(0).f64(5).b), 0) << "no such kind";
    // Only a stored value counts as the debugger's change, until a restart forgets it.
    EXPECT_FALSE(Debug_VariablesChanged());
    EXPECT_EQ(edit(0, list, 0, B().u32(1).str("changed").b), 1);
    EXPECT_EQ(CallText("ds_list_find_value", {Num(list), Num(0)}), "\"changed\"");
    EXPECT_TRUE(Debug_VariablesChanged());
    Debug_FlushLookupCache();
    EXPECT_FALSE(Debug_VariablesChanged());
}

// ---- The frame's timed sections

TEST_F(DebugProtocolTest, AProfiledUpdateTimesItsSectionsAndAnUnprofiledOneOpensNone) {
    m_world.Load({test_world::Obj("ob_a")});
    m_world.Add(100001, 0);
    auto sections = [] {
        std::set<int> ids;
        for (std::size_t n = 1; n < g_Profiler.nodes.size(); ++n)
            if ((g_Profiler.nodes[n].packedId >> 28) == std::uint32_t(kProfileSection))
                ids.insert(int(g_Profiler.nodes[n].packedId & 0x0FFFFFFF));
        return ids;
    };
    auto frame = [] {
        Profiler_BeginFrame();
        Profiler_BeginStep();
        Run_Update();
        Profiler_EndStep();
        Profiler_EndFrame();
    };
    frame();
    EXPECT_EQ(g_Profiler.nodes.size(), 1u) << "profiling off: no scope is opened";
    Profiler_SetEnabled(true);
    frame();
    // DoAStep, HandleStep, HandleInstanceMovement, UpdateActiveLists, HandleAlarm, HandleOther,
    // HandleCollision, ParticleSystem_UpdateAll.
    for (int id : {21, 4, 5, 7, 8, 10, 0, 11}) EXPECT_EQ(sections().count(id), 1u) << Profiler_SectionName(id);
    EXPECT_TRUE(g_Profiler.markers.empty()) << "every scope closed in its frame";
}

// ---- The link's tables

// The heap figures' peak is the largest figure in use given so far, kept when the use falls.
TEST_F(DebugProtocolTest, TheHeapPeakKeepsTheLargestFigureInUseGivenSoFar) {
    std::int64_t before = 0, managed = 0, peak = 0;
    Debug_GetHeapUsage(&before, &managed, &peak);
    EXPECT_GE(peak, before);
    std::int64_t high = 0;
    {
        std::vector<char> block(64 << 20, 'x');
        Debug_GetHeapUsage(&high, &managed, &peak);
        ASSERT_GT(high, before + (32 << 20)) << block[block.size() / 2];
        EXPECT_GE(peak, high);
    }
    std::int64_t after = 0;
    Debug_GetHeapUsage(&after, &managed, &peak);
    EXPECT_LT(after, high);
    EXPECT_GE(peak, high) << "the block is gone, the peak stays";
}

TEST_F(DebugProtocolTest, MessagesAreCutAt511CharactersAndDroppedPastTheLimit) {
    const std::string long600(600, 'm');
    Debug_AddMessage(1, "%s", long600.c_str());
    EXPECT_EQ(g_DebugLink.messages[0].text.size(), 511u);
    for (int k = 1; k < kDebugMessageLimit; ++k) Debug_AddMessage(1, "%d", k);
    EXPECT_FALSE(g_DebugLink.messagesOverflow);
    Debug_AddMessage(1, "one too many");
    EXPECT_EQ(g_DebugLink.messages.size(), std::size_t(kDebugMessageLimit));
    EXPECT_TRUE(g_DebugLink.messagesOverflow);
    Debug_AppendOutput(std::string(32766, 'o').c_str());
    Debug_AppendOutput("x");
    EXPECT_EQ(g_DebugLink.output.size(), 32766u) << "a text that does not fit is dropped";
}

TEST_F(DebugProtocolTest, BreakpointsOnlyAtCodeWordsOfLoadedUnitsFirstOneKept) {
    std::vector<std::uint32_t> code(300, 0x0C000000u); // add
    Debug_RegisterCodeRegion(code.data(), code.size() * 4);
    const std::uintptr_t at = reinterpret_cast<std::uintptr_t>(&code[5]);
    const std::uint8_t first[1] = {1}, second[2] = {2, 2};
    EXPECT_TRUE(Debug_AddBreakpoint(at, first, 1));
    EXPECT_TRUE(Debug_AddBreakpoint(at, second, 2));
    int used = 0;
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints) used += b.address != DebugBreakpoint::kFree;
    EXPECT_EQ(used, 1);
    EXPECT_EQ(g_DebugLink.breakpoints[0].condition.size(), 1u) << "the first entry is kept";
    // Refused: unaligned, outside every region, a raw address the peer made up.
    EXPECT_FALSE(Debug_AddBreakpoint(at + 2, nullptr, 0));
    EXPECT_FALSE(Debug_AddBreakpoint(reinterpret_cast<std::uintptr_t>(code.data() + 300), nullptr, 0));
    EXPECT_FALSE(Debug_AddBreakpoint(0xDEADBEEF0, nullptr, 0));
    EXPECT_NE(Output().find("refused"), std::string::npos);
    // The table holds 256: the 257th is dropped.
    for (int k = 0; k < 260; ++k)
        Debug_AddBreakpoint(reinterpret_cast<std::uintptr_t>(&code[std::size_t(10 + k)]), nullptr, 0);
    used = 0;
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints) used += b.address != DebugBreakpoint::kFree;
    EXPECT_EQ(used, kDebugBreakpoints);
    // Installed: the break word in place; removed: the saved word back.
    Debug_InstallBreakpoints();
    EXPECT_EQ(code[5], kDebugBreakWord);
    Debug_RemoveBreakpoints();
    EXPECT_EQ(code[5], 0x0C000000u);
    // A breakpoint set through a packet at an address of no unit is refused as well.
    Debug_ClearBreakpoints();
    Send(Request(9, B().u32(1).u64(0x10).u32(1).u32(0).b));
    for (const DebugBreakpoint& b : g_DebugLink.breakpoints) EXPECT_EQ(b.address, DebugBreakpoint::kFree);
    // A condition that cannot be evaluated stops the game; the machine gets the saved word.
    Debug_AddBreakpoint(at, first, 1);
    Debug_InstallBreakpoints();
    EXPECT_EQ(Debug_HandleBreak(at), 0x0C000000u);
    EXPECT_EQ(code[5], kDebugBreakWord) << "written back after the stop";
    Debug_UnregisterCodeRegion(code.data());
    EXPECT_EQ(code[5], 0x0C000000u) << "a unit that goes takes its breakpoints with it";
}

// ---- Bad requests

struct BadCase {
    const char* name;
    Bytes packet;
    friend void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }
};

class BadRequest : public DebugProtocolTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadRequest, GetsNoReplyAndOneLogLine) {
    EXPECT_TRUE(Send(GetParam().packet).empty());
    const std::string out = Output();
    EXPECT_TRUE(out.find("too short") != std::string::npos || out.find("shorter than") != std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadRequest,
    ::testing::Values(
        BadCase{"header_with_a_three_byte_body", B().u32(kDebugMagic).u32(44).u8(1).u8(2).u8(3).b},
        BadCase{"status_without_its_flags", Request(1, B().u32(5).b)},
        BadCase{"instances_count_2_pow_31", Request(7, B().u32(0x80000000u).u32(1).b)},
        BadCase{"batch_count_2_pow_31", Request(19, B().u32(0x7FFFFFFFu).u32(15).b)},
        BadCase{"batch_negative_count", Request(19, B().u32(0xFFFFFFFFu).b)},
        BadCase{"objects_cut_inside_a_handle", Request(8, B().u32(1).u32(7).b)},
        BadCase{"buffers_negative_count", Request(16, B().u32(0x80000000u).b)},
        BadCase{"edit_string_longer_than_the_block", Request(17, B().u32(0).u32(0).u32(0).u32(0).u32(1).u32(1000).b)},
        BadCase{"watch_with_huge_group_count", Request(10, B().u32(1).u32(1).str("x").u32(0).u32(0x40000000u).b)},
        BadCase{"breakpoints_count_past_the_block", Request(9, B().u32(1000).b)}),
    [](const ::testing::TestParamInfo<BadCase>& i) { return std::string(i.param.name); });

// Each watch's reply: its id and its value, or the text "Unable to evaluate" when a name in its
// code block has no variable.
TEST_F(DebugProtocolTest, WatchesAnswerTheirValuesByTheirIds) {
    // push.d 3 (the word and its 8-byte operand), then push.v global <slot>.
    const Bytes number = B().u32(0xC0000000u).f64(3).b;
    const Bytes global = B().u32(0xC005FFFBu).u32(0xA0000000u).b;
    B three, unable;
    three.str("3").u32(std::uint32_t(number.size())).raw(number.data(), number.size()).u32(0).u32(0).u32(0).u32(0);
    unable.str("nothing").u32(std::uint32_t(global.size())).raw(global.data(), global.size());
    unable.u32(1).str("no_such_variable").u32(1).u32(0).u32(0).u32(0).u32(0).u32(0);
    B p;
    p.u32(2).u32(7).raw(three.b.data(), three.b.size()).u32(9).raw(unable.b.data(), unable.b.size());
    DbgWriter value;
    RValue v;
    v.InitNumber(3);
    Debug_WriteValue(value, v);
    EXPECT_EQ(
        One(Request(10, p.b)),
        Reply(10,
              B().u32(2).u32(7).raw(value.bytes.data(), value.bytes.size()).u32(9).u32(1).str("Unable to evaluate").b));
}

// Asked for, the paused state carries the 37 render-state words, then the draw colour and alpha;
// not asked for, a single zero count in their place.
TEST_F(DebugProtocolTest, ThePausedStateCarriesTheRenderStatesWhenAsked) {
    g_DebugLink.paused = true;
    const std::uint32_t blend = g_RenderStateManager.GetRenderState(12);
    g_RenderStateManager.SetRenderState(12, blend ? 0 : 1);
    Draw_SetColour(0x123456);
    Draw_SetAlpha(0.5f);
    std::uint32_t states[37];
    g_RenderStateManager.WriteStates(states);
    EXPECT_EQ(states[11], blend ? 0u : 1u) << "word 12 is render state 12";
    B words;
    words.u32(40);
    for (std::uint32_t v : states) words.u32(v);
    words.u32(0x7F123456u).u32(0x7Fu).u32(0);
    const auto holds = [](const Bytes& r, const Bytes& part) {
        return std::search(r.begin(), r.end(), part.begin(), part.end()) != r.end();
    };
    const Bytes with = One(Request(11, B().u32(2).b));
    const Bytes without = One(Request(11, B().u32(0).b));
    g_RenderStateManager.SetRenderState(12, blend);
    Draw_SetAlpha(1.0f);
    Draw_SetColour(0xFFFFFF);
    EXPECT_TRUE(holds(with, words.b));
    EXPECT_EQ(with.size(), without.size() + 40 * 4);
}

TEST_F(DebugProtocolTest, TheRunningStateListsGlobalsTableSizesAndInstances) {
    m_world.Load({test_world::Obj("ob_a"), test_world::Obj("ob_b")});
    m_world.Add(100001, 1);
    m_world.Add(100002, 0);
    const Bytes r = One(Request(11, B().u32(1).b)); // instance list only
    EXPECT_EQ(r, Reply(11, B().u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(0)
                               .u32(2)
                               .u32(100001)
                               .u32(1)
                               .u32(100002)
                               .u32(0)
                               .b));
}

} // namespace

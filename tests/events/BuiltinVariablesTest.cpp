// The built-in variables as scripts reach them: per-instance ones through an instance by slot,
// global ones through the table; their order, their refusals and their side effects.
#include "support/EventsTestSupport.h"

#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Variable/Variable.h"

#include <cmath>
#include <cstring>

using namespace events_test;

namespace {

class BuiltinVariablesTest : public EventsTest {
protected:
    // 0 A: No More Lives r0, No More Health r1.
    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("A", -1, {{7, 6, 0}, {7, 9, 1}})});
        Variable_BuiltIn_Init();
    }
    void TearDown() override {
        g_RunDepthChangeList.clear();
        BuiltinVariable_FreeAll();
        EventsTest::TearDown();
    }
    static int Slot(const char* name) {
        const int slot = BuiltinVariable_Find(name);
        EXPECT_GE(slot, 0) << name;
        return slot;
    }
    static RValue Read(ZDObjectBase* self, const char* name, int index = ARRAY_INDEX_NONE) {
        RValue out;
        out.InitUnset();
        if (self)
            Variable_GetOnObject(self, Slot(name), index, &out, false, 0);
        else
            BuiltinVariable_Get(nullptr, Slot(name), index, &out);
        return out;
    }
    static bool Write(ZDObjectBase* self, const char* name, double value, int index = ARRAY_INDEX_NONE) {
        RValue v;
        v.InitNumber(value);
        if (self) return Variable_SetOnObject(self, Slot(name), index, &v);
        return BuiltinVariable_Set(nullptr, Slot(name), index, &v);
    }
};

TEST_F(BuiltinVariablesTest, InstanceVariablesComeFirstInTheirOrder) {
    EXPECT_EQ(g_BuiltinVariableInstanceCount, 93);
    struct Case {
        const char* name;
        int slot;
    } const cases[] = {{"x", 0},
                       {"y", 1},
                       {"gravity_direction", 12},
                       {"alarm", 16},
                       {"depth", 22},
                       {"image_index", 28},
                       {"async_load", 54},
                       {"phy_rotation", 57},
                       {"phy_col_normal_y", 84},
                       {"display_aa", 85},
                       {"drawn_by_sequence", 92}};
    for (const Case& c : cases) EXPECT_EQ(BuiltinVariable_Find(c.name), c.slot) << c.name;
    EXPECT_EQ(BuiltinVariable_Find("argument_relative"), 93);
    EXPECT_GT(BuiltinVariable_Find("room"), 93);
}

// The globals end with the other areas' own: the operating system's, rollback's, the wallpaper's.
TEST_F(BuiltinVariablesTest, TheLastGlobalsAreTheOperatingSystemsRollbacksAndTheWallpapers) {
    EXPECT_EQ(BuiltinVariable_Find("os_type"), BuiltinVariable_Find("audio_bus_main") + 1);
    EXPECT_EQ(BuiltinVariable_Find("rollback_current_frame"), BuiltinVariable_Find("browser_height") + 1);
    EXPECT_EQ(BuiltinVariable_Find("wallpaper_config"), BuiltinVariable_Find("rollback_api_server") + 1);
    EXPECT_EQ(BuiltinVariable_Find("wallpaper_subscription_data") + 1, g_BuiltinVariableCount);
}

TEST_F(BuiltinVariablesTest, InstanceVariablesReadAndWriteTheInstance) {
    CInstance* i = Make(0, 10, 20);
    EXPECT_EQ(Read(i, "x").val, 10);
    EXPECT_TRUE(Write(i, "x", 15.5));
    EXPECT_FLOAT_EQ(i->x, 15.5f);
    // Speed and direction keep the per-axis speeds consistent.
    Write(i, "speed", 2);
    Write(i, "direction", 90);
    EXPECT_NEAR(Read(i, "vspeed").val, -2, 1e-5);
    EXPECT_NEAR(Read(i, "hspeed").val, 0, 1e-5);
    // Alarms: an index out of range or none addresses element 0; the value is truncated.
    Write(i, "alarm", 7.9, 3);
    EXPECT_EQ(i->GetAlarm(3), 7);
    Write(i, "alarm", 4, 12);
    EXPECT_EQ(i->GetAlarm(0), 4);
    EXPECT_EQ(Read(i, "alarm", 3).val, 7);
    // Flags.
    Write(i, "visible", 0);
    EXPECT_FALSE(i->m_instanceFlags & kInstanceVisible);
    Write(i, "persistent", 0.6);
    EXPECT_TRUE(i->m_instanceFlags & kInstancePersistent);
    EXPECT_EQ(Read(i, "persistent").val, 1);
    // Refs for ids and indices.
    const RValue id = Read(i, "id");
    EXPECT_EQ(id.kind, VALUE_REF);
    EXPECT_EQ(static_cast<std::int32_t>(id.v64 & 0xFFFFFFFF), i->id);
    EXPECT_EQ(static_cast<std::uint32_t>(static_cast<std::uint64_t>(Read(i, "object_index").v64) >> 32), 0x1000000u);
    // async_load outside an asynchronous event: the map ref -1.
    EXPECT_EQ(static_cast<std::int32_t>(Read(i, "async_load").v64 & 0xFFFFFFFF), -1);
}

// The image and sprite rows: a blend colour changes how the instance is drawn, a single image
// drops the frame step still pending, a sprite index outside the table is reported and stored.
TEST_F(BuiltinVariablesTest, ImageAndSpriteAssignments) {
    CInstance* i = Make(0);
    i->UpdateScaleFlags();
    ASSERT_TRUE(i->m_instanceFlags & kInstanceUntransformed);
    Write(i, "image_blend", 255);
    EXPECT_EQ(i->image_blend, 255u);
    EXPECT_FALSE(i->m_instanceFlags & kInstanceUntransformed) << "drawn with its blend colour";
    Write(i, "image_blend", 0xFFFFFF);
    EXPECT_TRUE(i->m_instanceFlags & kInstanceUntransformed);
    i->m_pendingFrameDelta = 0.5f;
    Write(i, "image_single", 2);
    EXPECT_EQ(i->m_pendingFrameDelta, 0);
    EXPECT_EQ(Read(i, "image_single").val, 2);
    console_.text.clear();
    for (const char* name : {"sprite_index", "mask_index"}) {
        Write(i, name, 99999);
        EXPECT_EQ(static_cast<std::int32_t>(Read(i, name).v64 & 0xFFFFFFFF), 99999) << name;
        EXPECT_NE(console_.text.find("argument 1 invalid reference to (sprite) - requested 99999 max is"),
                  std::string::npos)
            << name;
        console_.text.clear();
    }
}

// display_aa: the sample counts the device can draw colour and depth with, 2 to 16.
TEST_F(BuiltinVariablesTest, DisplayAAReadsTheDevicesSampleCounts) {
    const std::uint32_t saved = g_GRMultisampleMask;
    g_GRMultisampleMask = (1u << 2) | (1u << 8);
    EXPECT_EQ(Read(nullptr, "display_aa").val, 10);
    g_GRMultisampleMask = 0;
    EXPECT_EQ(Read(nullptr, "display_aa").val, 0);
    g_GRMultisampleMask = saved;
}

TEST_F(BuiltinVariablesTest, DepthIsQueuedOnceAndRefusedOnUiLayersWithAReport) {
    CInstance* i = Make(0);
    Write(i, "depth", 0); // the same depth: nothing
    EXPECT_TRUE(g_RunDepthChangeList.empty());
    Write(i, "depth", 50);
    Write(i, "depth", 60);
    EXPECT_EQ(g_RunDepthChangeList.size(), 1u);
    EXPECT_FLOAT_EQ(i->depth, 60);
    i->m_instanceFlags |= kInstanceExempt;
    console_.text.clear();
    Write(i, "depth", 70);
    EXPECT_NE(console_.text.find("Can't set depth on instance on ui layers"), std::string::npos);
    EXPECT_FLOAT_EQ(i->depth, 70);
    i->m_instanceFlags &= ~kInstanceExempt;
}

TEST_F(BuiltinVariablesTest, ReadOnlyVariablesRefuseAssignment) {
    CInstance* i = Make(0);
    console_.text.clear();
    Write(i, "id", 5);
    EXPECT_NE(console_.text.find("unable to set built in variable id"), std::string::npos);
}

TEST_F(BuiltinVariablesTest, GlobalVariablesOfTheRoomAndTheGame) {
    Make(0);
    CInstance* b = Make(0);
    EXPECT_EQ(Read(nullptr, "instance_count").val, 2);
    EXPECT_EQ(static_cast<std::int32_t>(Read(nullptr, "instance_id", 1).v64 & 0xFFFFFFFF), b->id);
    EXPECT_EQ(static_cast<std::int32_t>(Read(nullptr, "instance_id", 2).v64 & 0xFFFFFFFF), -4);
    Write(nullptr, "room_width", 800.5); // ties to even
    EXPECT_EQ(Read(nullptr, "room_width").val, 800);
    EXPECT_TRUE(std::isinf(Read(nullptr, "infinity").val));
    EXPECT_EQ(Read(nullptr, "undefined").kind, VALUE_UNDEFINED);
    // The view rows: an index of 8 or none addresses view 0.
    Write(nullptr, "view_xport", 12.5, 3);
    EXPECT_EQ(Run_Room->views[3]->portX, 12);
    Write(nullptr, "view_wview", 99, 8);
    EXPECT_FLOAT_EQ(Run_Room->views[0]->viewW, 99);
    EXPECT_EQ(Read(nullptr, "view_xport", 3).val, 12);
    // The mouse through an instance of collision space 2: the window position in the GUI layer's
    // space, here half the window's scale and 10 pixels in.
    CInstance* gui = Make(0);
    gui->m_instanceFlags |= kInstanceSpace2;
    g_WindowMouseX = 37, g_WindowMouseY = 41;
    EXPECT_EQ(Read(nullptr, "mouse_x").kind, VALUE_REAL);
    float identity[16];
    std::memcpy(identity, g_GuiInverse, sizeof identity);
    g_GuiInverse[0] = g_GuiInverse[5] = 0.5f;
    g_GuiInverse[12] = g_GuiInverse[13] = -10.0f;
    RValue mx;
    mx.InitUnset();
    BuiltinVariable_Get(gui, Slot("mouse_x"), ARRAY_INDEX_NONE, &mx);
    EXPECT_EQ(mx.val, 8.5);
    BuiltinVariable_Get(gui, Slot("mouse_y"), ARRAY_INDEX_NONE, &mx);
    EXPECT_EQ(mx.val, 10.5);
    std::memcpy(g_GuiInverse, identity, sizeof identity);
    g_WindowMouseX = g_WindowMouseY = 0;
    CRoom* saved = Run_Room;
    Run_Room = nullptr;
    EXPECT_EQ(Read(nullptr, "room_height").val, -1);
    EXPECT_EQ(Read(nullptr, "view_xport", 3).val, -1);
    EXPECT_EQ(Read(nullptr, "view_camera").val, 0);
    EXPECT_EQ(Read(nullptr, "instance_count").val, -1);
    Run_Room = saved;
}

TEST_F(BuiltinVariablesTest, LivesAndHealthRaiseTheirEventsWhenTheyRunOut) {
    Make(0);
    struct Case {
        const char* name;
        double from, to;
        std::vector<int> rows;
    } const cases[] = {
        {"lives", 3, 0, {0}},  {"lives", 0, 0, {}},     {"lives", 3, 0.4, {0}},
        {"lives", 3, 0.6, {}}, {"health", 0.5, 0, {1}}, {"health", 0, -5, {}},
    };
    for (const Case& c : cases) {
        Write(nullptr, c.name, c.from);
        g_seen.clear();
        Write(nullptr, c.name, c.to);
        EXPECT_EQ(Rows(), c.rows) << c.name << " " << c.from << " -> " << c.to;
    }
}

} // namespace

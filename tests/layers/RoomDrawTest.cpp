// Builder-made rooms drawn by the runner's own frame step and read back from the frame: layers
// in depth order with their Draw events, a background colour, two views into ports of other
// sizes (and the same after a camera moves), a GUI layer and the Draw GUI events, layer begin
// scripts, the order of the draw events, and elements removed while the frame draws.
//
// Sections:
//   The world      the rows of drawing code, the objects, the fixture that builds and runs a room
//   Frames         what one frame shows: no views, two views, after a camera move, GUI layers
//   Events         the order of the draw events, layer scripts, removal during a Draw event
//   UI layers      a display-space UI layer laid out, drawn in the GUI phase, kept into the next room;
//                  a UI layer's flex tree grown through the flexpanel built-ins, at two GUI areas
#include "layers/LayerGL.h"

#include "support/RoomRunReset.h"
#include "support/DataFileFixture.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/OpenGL/GL_Draw.h"
#include "Files/Graphics_API/OpenGL/GL_Recorder.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_Services.h"
#include "Files/Sprite/Surface_Table.h"
#include "Win32/QuillfenM.h"
#include "builder/Objects.h"
#include "builder/Project.h"
#include "builder/Rooms.h"
#include "builder/Tilesets.h"
#include "uilayer/FlexPanel.h"
#include "builder/UILayers.h"
#include "uilayer/UILayer_Chunk.h"

#include <SDL2/SDL.h>

#include <functional>
#include <string>
#include <cstdlib>
#include <vector>

// This file's helpers keep names of their own when the area's files are compiled as one unit.
namespace room_draw_tests {

using namespace layer_gl;
using namespace qfbuild;

namespace {

::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new layer_gl::Environment);

// ---------------------------------------------------------------------------------------------
// The world

std::vector<std::string> g_log;
std::function<void(CInstance*)> g_body[16];

enum Rows : int {
    rRedDraw = 0,  // ob_red's Draw: a red square
    rGreenDraw,    // ob_green's Draw: a green square
    rGuiDraw,      // ob_gui's Draw GUI: a white square in the top-right corner
    rYellowDraw,   // ob_yellow's Draw: a yellow square in the bottom-left corner
    rLogEvent,     // ob_log: every draw event it has names itself
    rLayerScript,  // the layer script: a yellow square, and the layer it ran for
    rYellowCreate, // ob_yellow's Create: only what a test gives it
    kRows
};

template <int N> void EventRow(CInstance* self, CInstance*) {
    switch (N) {
        case rRedDraw:
            FillRect(10, 10, 60, 60, Word(255, 0, 0));
            break;
        case rGreenDraw:
            FillRect(40, 40, 90, 90, Word(0, 255, 0));
            break;
        case rGuiDraw:
            FillRect(150, 0, 160, 10, Word(255, 255, 255));
            break;
        case rYellowDraw:
            FillRect(0, 110, 10, 120, Word(255, 255, 0));
            g_log.push_back(g_DrawingGui ? "yellow in gui" : "yellow in view");
            break;
        case rLogEvent:
            g_log.push_back(std::to_string(Event_CurrentSubtype));
            break;
        default:
            break;
    }
    if (g_body[N]) g_body[N](self);
}
RValue& LayerScriptRow(CInstance*, CInstance*, RValue& result, int, RValue**) {
    FillRect(100, 0, 110, 10, Word(255, 255, 0));
    g_log.push_back("script for layer " + std::to_string(Event_CurrentObject) + " type " +
                    std::to_string(Event_CurrentType));
    return result;
}

template <int... I> CompiledFunctionRow* RowTable(std::integer_sequence<int, I...>) {
    static CompiledFunctionRow rows[] = {{"qfl_row", reinterpret_cast<void (*)()>(&EventRow<I>), nullptr}...};
    rows[rLayerScript].function = reinterpret_cast<void (*)()>(&LayerScriptRow);
    return rows;
}
CompiledCodeInfo* Code() {
    static CompiledCodeInfo info{};
    info.functionTable = RowTable(std::make_integer_sequence<int, kRows>{});
    info.codeEntryCount = kRows;
    return &info;
}

enum Objects : int { oRed = 0, oGreen, oGui, oYellow, oLog };
constexpr int kRed1 = 100001, kGreen1 = 100002, kGui1 = 100003, kLog1 = 100004;

class RoomDrawTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        Object_FreeAll();
        g_log.clear();
        for (auto& b : g_body) b = nullptr;
        g_RunServices = RunServices_Defaults();
        g_PendingRoom = kRoomNone;
        g_RoomBuiltSinceStart = false;
        g_Running = true;
        BeginTestFrame();
    }
    void TearDown() override {
        EndTestFrame(HasFailure());
        g_GRKeepAspect = false;
        AppSurface_ResetState();
        UILayer_DestroyAll();
        UILayer_ForgetChunk();
        test_support::RoomRun_Reset();
        DataFileTest::TearDown();
    }

    static std::vector<ObjectDesc> ObjectList() {
        auto obj = [](const std::string& name, std::vector<ObjectEventDesc> events) {
            ObjectDesc o;
            o.name = name;
            o.events = std::move(events);
            return o;
        };
        return {obj("ob_red", {{8, 0, rRedDraw}}), obj("ob_green", {{8, 0, rGreenDraw}}),
                obj("ob_gui", {{8, 64, rGuiDraw}}), obj("ob_yellow", {{8, 0, rYellowDraw}, {0, 0, rYellowCreate}}),
                obj("ob_log", {{8, 76, rLogEvent},
                               {8, 72, rLogEvent},
                               {8, 0, rLogEvent},
                               {8, 73, rLogEvent},
                               {8, 77, rLogEvent},
                               {8, 74, rLogEvent},
                               {8, 64, rLogEvent},
                               {8, 75, rLogEvent}})};
    }

    // A 160 x 120 room: a blue background at depth 100, red at 50, green at -50, the GUI object
    // at 0; with views, view 0 shows the whole room in the top-left quarter and view 1 the
    // region (0, 0, 40, 30) twice as large in the bottom-right quarter.
    static RoomDesc Room(bool views, bool withLog, bool tilemap = false, int width = kW) {
        RoomDesc r;
        r.name = "rm_draw";
        r.width = width;
        r.height = kH;
        auto inst = [](int object, int id) {
            RoomInstanceDesc i;
            i.object = object;
            i.id = id;
            return i;
        };
        r.instances = {inst(oRed, kRed1), inst(oGreen, kGreen1), inst(oGui, kGui1)};
        auto layer = [](const char* name, int id, int depth, int type) {
            LayerDesc l;
            l.name = name;
            l.id = id;
            l.depth = depth;
            l.type = type;
            return l;
        };
        LayerDesc bg = layer("bg", 1, 100, LayerRecord::kTypeBackground);
        bg.bgColour = 0xFFFF0000; // opaque blue (0xBBGGRR)
        LayerDesc back = layer("back", 2, 50, LayerRecord::kTypeInstances);
        back.instances = {kRed1};
        LayerDesc front = layer("front", 3, -50, LayerRecord::kTypeInstances);
        front.instances = {kGreen1};
        LayerDesc gui = layer("controllers", 4, 0, LayerRecord::kTypeInstances);
        gui.instances = {kGui1};
        if (withLog) {
            r.instances.push_back(inst(oLog, kLog1));
            gui.instances.push_back(kLog1);
        }
        r.layers = {bg, back, front, gui};
        if (tilemap) {
            // Between the background and red, at (100, 60): tiles 1 (red), 2 (green), 3 (in
            // quadrants) and 3 mirrored; below them an empty row ending in a word whose tile is not
            // in the tileset.
            LayerDesc tiles = layer("tiles", 5, 75, LayerRecord::kTypeTilemap);
            tiles.xoffset = 100;
            tiles.yoffset = 60;
            tiles.tileset = 0;
            tiles.tilemapWidth = 4;
            tiles.tilemapHeight = 2;
            tiles.tileWords = {1, 2, 3, 0x10000003, 0, 0, 0, 99};
            r.layers.push_back(tiles);
        }
        if (views) {
            r.viewsEnabled = true;
            r.views.resize(8);
            r.views[0].visible = true;
            r.views[0].viewX = 0, r.views[0].viewY = 0, r.views[0].viewW = 160, r.views[0].viewH = 120;
            r.views[0].portX = 0, r.views[0].portY = 0, r.views[0].portW = 80, r.views[0].portH = 60;
            r.views[1].visible = true;
            r.views[1].viewX = 0, r.views[1].viewY = 0, r.views[1].viewW = 40, r.views[1].viewH = 30;
            r.views[1].portX = 80, r.views[1].portY = 60, r.views[1].portW = 80, r.views[1].portH = 60;
        }
        return r;
    }

    void Start(bool views = false, bool withLog = false, bool tilemap = false, int roomWidth = kW,
               const std::function<void(DataFileWriter&)>& more = nullptr, int rooms = 1) {
        Code_SetCompiledCode(Code());
        DataFileWriter w;
        HeaderDesc h;
        h.projectName = "layers";
        h.width = kW;
        h.height = kH;
        h.roomOrder = {0};
        for (int r = 1; r < rooms; ++r) h.roomOrder.push_back(r);
        h.lastInstanceId = 100010;
        WriteHeader(w, h);
        if (tilemap) WriteTileset(w);
        if (more) more(w);
        WriteScripts(w, {{"sc_layer", rLayerScript, false}});
        WriteObjects(w, ObjectList(), 17);
        std::vector<RoomDesc> list;
        for (int r = 0; r < rooms; ++r) {
            list.push_back(Room(views, withLog, tilemap, roomWidth));
            list.back().name += std::to_string(r);
            // Later rooms hold no placed instances of their own.
            if (r > 0) {
                list.back().instances.clear();
                for (LayerDesc& l : list.back().layers) l.instances.clear();
            }
        }
        WriteRooms(w, list);
        ASSERT_TRUE(Load(w.Finish(true))) << AllText();
        ASSERT_TRUE(Script_Prepare()) << AllText();
        ASSERT_TRUE(Run_StartGame(false)) << AllText();
        ASSERT_NE(Run_Room, nullptr);
    }
    // A raw 32 x 8 texture page of four 8 x 8 tiles (0 unused, 1 red, 2 green, 3 in quadrants: red,
    // green, blue, white), its page entry and a tileset of them.
    static void WriteTileset(DataFileWriter& w) {
        std::vector<std::uint32_t> px(32 * 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 32; ++x) {
                const int tile = x / 8, lx = x % 8;
                std::uint32_t c = Word(0, 0, 0);
                if (tile == 1) c = Word(255, 0, 0);
                if (tile == 2) c = Word(0, 255, 0);
                if (tile == 3)
                    c = y < 4 ? (lx < 4 ? Word(255, 0, 0) : Word(0, 255, 0))
                              : (lx < 4 ? Word(0, 0, 255) : Word(255, 255, 255));
                px[std::size_t(y) * 32 + x] = c;
            }
        TexturePageEntryDesc entry;
        const std::int16_t fields[11] = {0, 0, 32, 8, 0, 0, 32, 8, 32, 8, 0};
        std::memcpy(entry.fields, fields, sizeof fields);
        const PageEntryPlaces places = WriteTexturePageEntries(w, {entry});
        TexturePageDesc page;
        page.width = 32;
        page.height = 8;
        page.blob = RawPageBlob(32, 8, px);
        WriteTexturePages(w, {page});
        TilesetDesc t;
        t.name = "ts_quads";
        t.entry = 0;
        t.tileWidth = t.tileHeight = 8;
        t.columns = 4;
        t.tileCount = 4;
        t.tileIds = {0, 1, 2, 3};
        WriteTilesets(w, {t}, &places);
    }
    // Sprite 0: 8 x 8 cyan on its own texture page.
    static void WriteCyanSprite(DataFileWriter& w) {
        TexturePageEntryDesc entry;
        const std::int16_t fields[11] = {0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0};
        std::memcpy(entry.fields, fields, sizeof fields);
        WriteTexturePageEntries(w, {entry});
        TexturePageDesc page;
        page.width = page.height = 8;
        page.blob = RawPageBlob(8, 8, std::vector<std::uint32_t>(64, Word(0, 255, 255)));
        WriteTexturePages(w, {page});
        SpriteDesc sprite;
        sprite.name = "spr_ui";
        sprite.width = sprite.height = 8;
        sprite.bboxRight = sprite.bboxBottom = 7;
        sprite.frames = {0};
        WriteSprites(w, {sprite});
    }
    // One frame as the runner's loop runs it, and what it shows.
    Image Frame() {
        BeginTestFrame();
        Run_FrameStep();
        Run_HandlePendingRoom();
        return ReadFrame();
    }
    static std::vector<std::string> Take() {
        std::vector<std::string> out;
        out.swap(g_log);
        return out;
    }
    static CLayer* LayerNamed(const char* name) { return Layer_FindByName(Run_Room, name); }
};

using Log = std::vector<std::string>;

} // namespace

// ---------------------------------------------------------------------------------------------
// Frames

TEST_F(RoomDrawTest, LayersDrawDeepestFirstOverTheirBackground) {
    Start();
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 3, 3, kBlue));    // the background everywhere else
    EXPECT_TRUE(PixelIs(img, 20, 20, kRed));   // depth 50
    EXPECT_TRUE(PixelIs(img, 50, 50, kGreen)); // depth -50 over depth 50
    EXPECT_TRUE(PixelIs(img, 80, 80, kGreen));
    EXPECT_TRUE(PixelIs(img, 155, 5, kWhite)); // Draw GUI, over everything
    EXPECT_TRUE(PixelIs(img, 100, 100, kBlue));
}

TEST_F(RoomDrawTest, ATilemapLayerDrawsItsCellsFromItsTileset) {
    Start(false, false, true);
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 103, 63, kRed));
    EXPECT_TRUE(PixelIs(img, 111, 63, kGreen));
    EXPECT_TRUE(PixelIs(img, 117, 61, kRed));   // tile 3, top-left quadrant
    EXPECT_TRUE(PixelIs(img, 117, 66, kBlue));  // tile 3, bottom-left
    EXPECT_TRUE(PixelIs(img, 125, 61, kGreen)); // mirrored: its top-left shows the top-right
    EXPECT_TRUE(PixelIs(img, 130, 66, kBlue));
    EXPECT_TRUE(PixelIs(img, 103, 71, kBlue)); // an empty cell shows the background
    EXPECT_TRUE(PixelIs(img, 129, 71, kBlue)); // the word beyond the tileset draws nothing
    EXPECT_TRUE(PixelIs(img, 20, 20, kRed));   // the layers above it still draw
}

TEST_F(RoomDrawTest, TwoViewsDrawIntoTheirPortsAndFollowACameraMove) {
    Start(true);
    Image img = Frame();
    // View 0: the whole room at half size in (0, 0, 80, 60).
    EXPECT_TRUE(PixelIs(img, 7, 7, kRed));
    EXPECT_TRUE(PixelIs(img, 26, 26, kGreen));
    EXPECT_TRUE(PixelIs(img, 50, 50, kBlue));
    // View 1: the region (0, 0, 40, 30) at twice its size in (80, 60, 80, 60).
    EXPECT_TRUE(PixelIs(img, 90, 70, kBlue));
    EXPECT_TRUE(PixelIs(img, 110, 90, kRed));
    EXPECT_TRUE(PixelIs(img, 150, 90, kRed));
    EXPECT_TRUE(PixelIs(img, 85, 90, kBlue));
    // Outside every port nothing of the room is drawn; the GUI is drawn over the window.
    EXPECT_FALSE(PixelIs(img, 120, 30, kBlue));
    EXPECT_TRUE(PixelIs(img, 155, 5, kWhite));

    // View 1's camera moves 10 to the right: red's left edge (room x 10) moves 20 pixels to the
    // left, onto the port's own left edge.
    CCamera* camera = g_CameraManager.GetCamera(Run_Room->views[1]->cameraId);
    ASSERT_NE(camera, nullptr);
    camera->x = 10;
    camera->viewDirty = true;
    img = Frame();
    EXPECT_TRUE(PixelIs(img, 85, 90, kRed));
    EXPECT_TRUE(PixelIs(img, 81, 62, kBlue)); // room y 1, above red
    EXPECT_TRUE(PixelIs(img, 7, 7, kRed));    // view 0 unchanged
}

TEST_F(RoomDrawTest, PortsAreScaledOntoALargerApplicationSurface) {
    Start(true);
    Frame();
    ASSERT_TRUE(g_AppSurface.inUse);
    // The ports' box is 160 x 120; a surface resized to 320 x 240 draws each port twice as large,
    // and the window still shows the same picture.
    AppSurface_RequestResize(320, 240);
    const Image img = Frame();
    EXPECT_EQ(AppSurface_GetWidth(), 320);
    EXPECT_EQ(AppSurface_GetHeight(), 240);
    float sx = 0, sy = 0;
    AppSurface_GetScale(&sx, &sy);
    EXPECT_FLOAT_EQ(sx, 2);
    EXPECT_FLOAT_EQ(sy, 2);
    EXPECT_TRUE(PixelIs(img, 7, 7, kRed));
    EXPECT_TRUE(PixelIs(img, 26, 26, kGreen));
    EXPECT_TRUE(PixelIs(img, 110, 90, kRed));
    EXPECT_TRUE(PixelIs(img, 90, 70, kBlue));
    // Disabled and enabled again, it comes back with its last size.
    AppSurface_SetEnabled(false);
    Frame();
    EXPECT_FALSE(g_AppSurface.inUse);
    AppSurface_SetEnabled(true);
    Frame();
    EXPECT_TRUE(g_AppSurface.inUse);
    EXPECT_EQ(AppSurface_GetWidth(), 320);
}

TEST_F(RoomDrawTest, AnInstanceOnADisplaySpaceLayerDrawsOnlyInTheGuiPhase) {
    Start(true);
    CLayer* gui = Layer_Create(Run_Room, -1000, "gui_layer", kLayerTypeDisplaySpace);
    ASSERT_NE(gui, nullptr);
    ASSERT_NE(Room_CreateInstanceLayer(Run_Room, 0, 0, gui, oYellow), nullptr);
    Take();
    const Image img = Frame();
    // Once per frame, in the GUI phase and in window coordinates, whatever the views do.
    EXPECT_EQ(Take(), (Log{"yellow in gui"}));
    EXPECT_TRUE(PixelIs(img, 5, 115, kYellow));
}

TEST_F(RoomDrawTest, TheApplicationSurfaceIsLetterboxedInTheWindowAndTheGuiFollowsIt) {
    // An 80 x 120 room in the 160 x 120 window, the aspect ratio kept: the surface is 80 x 120
    // and lands in the middle, with 40-pixel bands left and right.
    g_GRKeepAspect = true;
    Start(false, false, false, 80);
    CLayer* gui = Layer_Create(Run_Room, -1000, "gui_layer", kLayerTypeDisplaySpace);
    ASSERT_NE(Room_CreateInstanceLayer(Run_Room, 0, 0, gui, oYellow), nullptr);
    const Image img = Frame();
    ASSERT_TRUE(g_AppSurface.inUse);
    EXPECT_EQ(AppSurface_GetWidth(), 80);
    EXPECT_EQ(AppSurface_GetHeight(), 120);
    EXPECT_TRUE(PixelIs(img, 42, 100, kBlue));  // the room's background, from x = 40
    EXPECT_TRUE(PixelIs(img, 117, 100, kBlue)); // to x = 120
    EXPECT_TRUE(PixelIs(img, 55, 15, kRed));    // room (15, 15)
    EXPECT_FALSE(PixelIs(img, 20, 60, kBlue));  // the bands show the window
    EXPECT_FALSE(PixelIs(img, 140, 60, kBlue));
    // GUI (0, 110) is the drawn rectangle's corner, not the window's.
    EXPECT_TRUE(PixelIs(img, 45, 115, kYellow));
    EXPECT_FALSE(PixelIs(img, 35, 115, kYellow));
    LayerRect r;
    GUI_GetRect(&r);
    EXPECT_EQ(r.left, -40);
    EXPECT_EQ(r.right, 120);
    // The pointer maps onto the room through the image between the bands, and through the image
    // resized at the next read, in the same frame (its size is the surface's own, from the surface
    // table).
    const WindowViewServices saved = g_WindowViewServices;
    g_WindowViewServices.deviceWindowPosition = [](int, int* x, int* y) { *x = 60, *y = 60; };
    EXPECT_EQ(Window_GetDeviceMouseX(0), 20); // 20 pixels into the 80-wide image
    ASSERT_TRUE(Surface_Resize(AppSurface_GetId(), 160, 120));
    EXPECT_EQ(AppSurface_GetWidth(), 160);
    EXPECT_EQ(Window_GetDeviceMouseX(0), 30); // no bands: window x 60 of 160 over the 80-wide room
    g_WindowViewServices = saved;
}

TEST_F(RoomDrawTest, ASurfaceLeftSetByADrawEventIsReportedAndTheFrameEnds) {
    Start();
    const int surface = Surface_Create(16, 16, -1, 6);
    ASSERT_GE(surface, 0);
    g_body[rRedDraw] = [surface](CInstance*) { Surface_SetTarget(surface, -1); };
    Frame();
    EXPECT_NE(AllText().find("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {1}"),
              std::string::npos)
        << AllText();
    while (Surface_StackLevel() > 0) Surface_ResetTarget();
    Surface_Free(surface, true);
    // Balanced again, the next frame draws as before and reports nothing.
    g_body[rRedDraw] = nullptr;
    const std::size_t before = AllText().size();
    const Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 20, 20, kRed));
    EXPECT_EQ(AllText().find("Unbalanced", before), std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Events

TEST_F(RoomDrawTest, DrawEventsRunInTheFrameOrderOncePerView) {
    Start(false, true);
    Frame();
    // Pre-Draw, Draw Begin, Draw, Draw End, Post-Draw, Draw GUI Begin, Draw GUI, Draw GUI End.
    EXPECT_EQ(Take(), (Log{"76", "72", "0", "73", "77", "74", "64", "75"}));
}

TEST_F(RoomDrawTest, WithTwoViewsTheViewEventsRunPerView) {
    Start(true, true);
    Frame();
    EXPECT_EQ(Take(), (Log{"76", "72", "0", "73", "72", "0", "73", "77", "74", "64", "75"}));
}

TEST_F(RoomDrawTest, ALayerBeginScriptRunsBeforeItsElementsWithTheLayerAsObject) {
    Start();
    CLayer* front = LayerNamed("front");
    ASSERT_NE(front, nullptr);
    RValue script;
    script.InitNumber(0); // script 0 (id 100000)
    front->SetBeginScript(script);
    const Image img = Frame();
    // Once per pass that handles the layer: the view's three passes and Post-Draw (the layer's
    // type is not drawn by the GUI phase); Pre-Draw runs scripts too.
    const Log log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "script for layer " + std::to_string(front->id) + " type 8");
    EXPECT_TRUE(PixelIs(img, 105, 5, kYellow));
    RValue none;
    none.InitNumber(-1);
    front->SetBeginScript(none);
    Frame();
    EXPECT_TRUE(Take().empty());
}

// A script reference runs as the script it names; an unbound method runs on the camera manager's
// script instance, not on the layer-script instance.
CInstance* g_methodSelf = nullptr;
RValue& RecordSelf(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    g_methodSelf = self;
    return result;
}

TEST_F(RoomDrawTest, ALayerScriptGivenAsAReferenceRunsAndAMethodRunsOnTheCameraScriptInstance) {
    Start();
    CLayer* front = LayerNamed("front");
    ASSERT_NE(front, nullptr);
    RValue ref;
    ref.InitRef(REFTYPE_SCRIPT, 0);
    front->SetBeginScript(ref);
    EXPECT_TRUE(front->HasBeginScript());
    Take();
    Frame();
    const Log log = Take();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "script for layer " + std::to_string(front->id) + " type 8");
    RValue method;
    RValue_InitMethod(&method, &RecordSelf, nullptr);
    front->SetBeginScript(method);
    method.Release();
    g_methodSelf = nullptr;
    Frame();
    ASSERT_NE(g_CameraManager.ScriptHost(), nullptr);
    EXPECT_EQ(g_methodSelf, g_CameraManager.ScriptHost());
    EXPECT_NE(g_methodSelf, Layer_ScriptHost());
    RValue none;
    none.InitNumber(-1);
    front->SetBeginScript(none);
}

TEST_F(RoomDrawTest, AnElementRemovedDuringADrawEventLeavesThatFrameAndItsLayer) {
    Start();
    // Red's Draw event destroys green's element: the removal waits for the pass to end, and
    // green is not drawn in the rest of the frame (its element is marked first).
    CLayer* front = LayerNamed("front");
    ASSERT_NE(front, nullptr);
    ASSERT_NE(front->first, nullptr);
    const int greenElement = front->first->id;
    g_body[rRedDraw] = [greenElement](CInstance*) {
        CLayerElement* e = Layer_FindElement(Run_Room, greenElement, nullptr);
        if (e) Layer_QueueElementDestroy(e);
    };
    Image img = Frame();
    EXPECT_TRUE(PixelIs(img, 20, 20, kRed));
    EXPECT_TRUE(PixelIs(img, 80, 80, kBlue));
    // The id no longer exists: looking it up again finds nothing and the next frames draw on.
    g_body[rRedDraw] = [greenElement](CInstance*) {
        EXPECT_EQ(Layer_FindElement(Run_Room, greenElement, nullptr), nullptr);
    };
    img = Frame();
    EXPECT_TRUE(PixelIs(img, 80, 80, kBlue));
    EXPECT_EQ(Layer_FindById(Run_Room, 12345), nullptr);
}

TEST_F(RoomDrawTest, AnInstanceWithoutADrawEventDrawsItsSpriteFromTheFrameAfterItGetsOne) {
    const Rgba kCyan{0, 255, 255, 255};
    Start(false, false, false, kW, [](DataFileWriter& w) { WriteCyanSprite(w); });
    // The GUI object has no Draw event and no sprite: the view pass draws nothing of it, in
    // frames that read the pass's kept walk of its layer again.
    CInstance* gui = Instance_FindById(kGui1);
    ASSERT_NE(gui, nullptr);
    EXPECT_TRUE(PixelIs(Frame(), 4, 4, kBlue));
    EXPECT_TRUE(PixelIs(Frame(), 4, 4, kBlue));
    // What a write of `sprite_index` does.
    auto sprite = [gui](int index) { gui->SetSpriteIndex(index); };
    sprite(0);
    EXPECT_TRUE(PixelIs(Frame(), 4, 4, kCyan));
    EXPECT_TRUE(PixelIs(Frame(), 4, 4, kCyan));
    sprite(-1);
    EXPECT_TRUE(PixelIs(Frame(), 4, 4, kBlue));
}

// ---------------------------------------------------------------------------------------------
// UI layers

TEST_F(RoomDrawTest, AGuiUILayerIsLaidOutDrawnInTheGuiPhaseAndKeptThroughARoomChange) {
    const Rgba kCyan{0, 255, 255, 255};
    // An 8 x 8 cyan sprite in a panel of its size, centred along the top of a display-space UI
    // layer over the 160 x 120 GUI: at (76, 0).
    Start(
        false, false, false, kW,
        [](DataFileWriter& w) {
            WriteCyanSprite(w);
            UINodeDesc element;
            element.type = 5;
            element.asset = 0;
            UINodeDesc panel;
            panel.type = 1;
            panel.name = "button";
            panel.width = {8, 1};
            panel.height = {8, 1};
            panel.children = {element};
            // And an instance of ob_yellow, whose Draw event logs where it runs.
            UINodeDesc yellow;
            yellow.type = 3;
            yellow.asset = oYellow;
            yellow.instanceId = 100009;
            UILayerDesc hud;
            hud.name = "hud";
            hud.flex.flexDirection = 2; // a row
            hud.flex.justify = 1;       // centred
            hud.flex.alignItems = 1;    // at the top
            hud.children = {panel, yellow};
            WriteUILayers(w, {hud});
        },
        2);
    CLayer* hud = LayerNamed("hud");
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(hud->kind, kLayerTypeDisplaySpace);
    Take();
    Image img = Frame();
    EXPECT_EQ(Take(), (Log{"yellow in gui"}));
    EXPECT_TRUE(PixelIs(img, 76, 0, kCyan));
    EXPECT_TRUE(PixelIs(img, 83, 7, kCyan));
    EXPECT_TRUE(PixelIs(img, 75, 4, kBlue));
    EXPECT_TRUE(PixelIs(img, 84, 4, kBlue));
    // The next room: the same room layer, its element and its place.
    const std::int32_t element = hud->first ? hud->first->id : -1;
    g_PendingRoom = 1;
    Frame();
    ASSERT_EQ(g_RunRoomIndex, 1);
    EXPECT_EQ(LayerNamed("hud"), hud);
    EXPECT_NE(Layer_FindElement(Run_Room, element, nullptr), nullptr);
    Take();
    img = Frame();
    EXPECT_TRUE(PixelIs(img, 76, 0, kCyan));
    EXPECT_TRUE(PixelIs(img, 75, 4, kBlue));
    // The layer's instance came along (instances on UI layers are carried over).
    EXPECT_EQ(Take(), (Log{"yellow in gui"}));
    EXPECT_TRUE(PixelIs(img, 5, 115, kYellow));
}

// A project's "ui_layers" as the builder reads them, laid out over the window at two sizes: the
// row's auto margins centre the middle panel, an absolute panel stands in the bottom-right
// corner, and a percentage width follows the window.
TEST_F(RoomDrawTest, AProjectsUILayersFollowTheWindowAtTwoSizes) {
    const Rgba kCyan{0, 255, 255, 255};
    const char* json = R"({ "header": { "project_name": "ui" }, "ui_layers": [{ "name": "hud",
        "flex": { "direction": "row", "justify": "end", "align_items": "start" },
        "children": [
          { "type": "panel", "name": "left", "width": 8, "height": 8,
            "children": [{ "type": "sprite", "sprite": 0 }] },
          { "type": "panel", "name": "middle", "width": "10%", "height": 8, "margin": ["auto", "auto", 0, 0],
            "children": [{ "type": "sprite", "sprite": 0, "stretch_width": true, "stretch_height": true }] },
          { "type": "panel", "name": "corner", "width": 8, "height": 8, "position_type": "absolute",
            "position": [null, 0, null, 0], "children": [{ "type": "sprite", "sprite": 0 }] } ] }] })";
    Project project;
    std::string error;
    ASSERT_TRUE(Project_Parse(json, "ui.json", ".", project, error, "")) << error;
    ASSERT_TRUE(project.hasUILayers);
    Start(false, false, false, kW, [&](DataFileWriter& w) {
        WriteCyanSprite(w);
        WriteUILayers(w, project.uiLayers);
    });
    auto frameOf = [](int w, int h) {
        BeginTestFrame();
        GR_SetViewport(0, 0, w, h);
        Run_FrameStep();
        Run_HandlePendingRoom();
        VertexBuilder_Flush();
        Image img;
        img.w = w, img.h = h;
        int format = 0;
        if (std::uint8_t* block = GR_D3D_ReadTargetPixels(0, 0, w, h, &format)) {
            img.px.assign(block, block + std::size_t(w) * h * 4);
            Mem_Free(block);
        }
        if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "ui_layers_" + std::to_string(w) + "x" + std::to_string(h));
        return img;
    };
    struct Size {
        int w, h;
    };
    for (const Size size : {Size{kW, kH}, Size{240, 160}}) {
        SCOPED_TRACE(size.w);
        if (size.w != kW) {
            Window_SetSize(size.w, size.h);
            ASSERT_TRUE(GR_ResetDevice());
        }
        // Frames until the window's new size has reached the layout (a reset may take one).
        Image img = frameOf(size.w, size.h);
        img = frameOf(size.w, size.h);
        const int middle = size.w / 10;                       // 10% of the window
        const int middleLeft = 8 + (size.w - 8 - middle) / 2; // the free space split by its auto margins
        EXPECT_TRUE(PixelIs(img, 0, 0, kCyan));
        EXPECT_TRUE(PixelIs(img, 7, 7, kCyan));
        EXPECT_FALSE(PixelIs(img, 8, 3, kCyan)); // right of the left panel
        EXPECT_TRUE(PixelIs(img, middleLeft, 2, kCyan));
        EXPECT_TRUE(PixelIs(img, middleLeft + middle - 1, 7, kCyan));
        EXPECT_FALSE(PixelIs(img, middleLeft - 1, 2, kCyan));
        EXPECT_FALSE(PixelIs(img, middleLeft + middle, 2, kCyan));
        EXPECT_TRUE(PixelIs(img, size.w - 1, size.h - 1, kCyan));
        EXPECT_TRUE(PixelIs(img, size.w - 8, size.h - 8, kCyan));
    }
    Window_SetSize(kW, kH);
    GR_ResetDevice();
    // The resizes were applied here; nothing of them is left for later tests' frames.
    g_DisplayResetCountdown = 0;
    g_WindowScriptSizeRequest = false;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    frameOf(kW, kH);
}

// An instance element given by flexpanel data joins the room in play with its variables: copied
// after its pre-create event, so they are there when its create event runs, and kept by the
// element for the data it writes back.
TEST_F(RoomDrawTest, AnInstanceElementFromFlexpanelDataGetsItsVariables) {
    Start(false, false, false, kW, [](DataFileWriter& w) {
        UILayerDesc hud;
        hud.name = "hud";
        WriteUILayers(w, {hud});
    });
    Function_FlexPanel_Register();
    Function_Layer_Register();
    auto call = [](const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        result.InitUndefined();
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
        return result;
    };
    Frame();
    RValue text;
    text.InitUndefined();
    text.SetString("hud");
    const RValue root = call("layer_get_flexpanel_node", {text});
    text.Release();
    text.InitUndefined();
    text.SetString(R"({"width":20,"height":20,"layerElements":[{"type":"Instance","instanceObjectIndex":3,)"
                   R"("instanceVariables":{"hp":5,"label":"boss"}}]})");
    const RValue panel = call("flexpanel_create_node", {text});
    text.Release();
    double hpAtCreate = -1;
    g_body[rYellowCreate] = [&hpAtCreate](CInstance* self) {
        const RValue* hp = self->FindMember("hp");
        hpAtCreate = hp ? hp->ToReal() : -2;
    };
    RValue zero;
    zero.InitNumber(0);
    call("flexpanel_node_insert_child", {root, panel, zero});
    UILayerContainer* own = FlexNode_GetContainer(FlexNode_FromId(panel.v32));
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->elements.size(), 1u);
    auto* element = dynamic_cast<UILayerInstance*>(own->elements[0].get());
    ASSERT_NE(element, nullptr);
    CInstance* instance = Instance_FindById(element->runtimeId);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->m_objectIndex, oYellow);
    EXPECT_EQ(hpAtCreate, 5);
    const RValue* label = instance->FindMember("label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Kind(), VALUE_STRING);
}

// ---------------------------------------------------------------------------------------------
// Idle frames

namespace {

// Frames as the runner's loop ends them, presented unless the window already shows their
// picture; `before(i)` acts before frame i. Returns the presents.
int PresentedFrames(int n, const std::function<void(int)>& before = nullptr) {
    const int presented = g_FramePacing.presentedFrames;
    for (int i = 0; i < n; ++i) {
        if (before) before(i);
        BeginTestFrame();
        Run_FrameStep();
        Run_HandlePendingRoom();
        GR_EndFrame(true);
    }
    return g_FramePacing.presentedFrames - presented;
}

// A frame that reads its picture back while it draws (as screen_save does), then presents.
Image ReadBackFrame() {
    BeginTestFrame();
    Run_FrameStep();
    Run_HandlePendingRoom();
    Image img = ReadFrame();
    GR_EndFrame(true);
    return img;
}

} // namespace

TEST_F(RoomDrawTest, ARoomWhoseDrawEventsRepeatPresentsItsPictureOnceThenNothing) {
    // Red's Draw follows the instance, so that moving it changes the frame.
    g_body[rRedDraw] = [](CInstance* self) { FillRect(self->x + 100, 90, self->x + 110, 100, Word(255, 0, 0)); };
    Start(true);
    EndTestFrame(false); // the fixture's frame: these frames are the runner's
    // A device past its first frame, whose left-out programs are in use: the frames draw alike.
    GLDraw_WarmLaterPrograms();
    // The first frame makes the GL objects the room needs (at once, as it goes); the next one is
    // the first drawn whole from the list, and the ones after it draw the same.
    EXPECT_LE(PresentedFrames(2), 2);
    EXPECT_EQ(PresentedFrames(100), 0) << g_GLRecorderStats.lastMadeBecause;
    // A moved instance is a new picture, presented once; then it is still again.
    CInstance* red = Instance_FindById(kRed1);
    ASSERT_NE(red, nullptr);
    const float x = red->x;
    EXPECT_EQ(PresentedFrames(10,
                              [&](int i) {
                                  if (i == 3) red->x += 20;
                              }),
              1)
        << g_GLRecorderStats.lastMadeBecause;
    // A read-back after the dropped frames sees the room's picture, the instance where it went.
    const Image img = ReadBackFrame();
    EXPECT_TRUE(PixelIs(img, 7, 7, kRed));
    EXPECT_TRUE(PixelIs(img, 3, 3, kBlue));
    EXPECT_TRUE(PixelIs(img, int(x + 125) / 2, 47, kRed)); // view 0 shows the room at half size
    EXPECT_TRUE(PixelIs(img, int(x + 105) / 2, 47, kBlue));
    BeginTestFrame();
}

TEST_F(RoomDrawTest, ARoomWithoutViewsBlendedOverItsColourBackgroundPresentsOnceThenNothing) {
    // The whole room into the application surface, which no clear empties, and a half-transparent
    // square blended over the background: the background's opaque fill starts each frame afresh,
    // so the frames after the first draw the same picture.
    g_body[rRedDraw] = [](CInstance*) { FillRect(100, 90, 110, 100, Word(255, 0, 0, 128)); };
    Start();
    EndTestFrame(false);
    // The first frames make the GL objects and settle; then the picture is still.
    EXPECT_LE(PresentedFrames(3), 3);
    EXPECT_EQ(PresentedFrames(100), 0) << g_GLRecorderStats.lastMadeBecause;
    const Image img = ReadBackFrame();
    EXPECT_TRUE(g_AppSurface.inUse);
    EXPECT_TRUE(PixelIs(img, 3, 3, kBlue));
    EXPECT_TRUE(PixelIs(img, 105, 95, {128, 0, 127, 191}, 2)); // blended once over the background
    EXPECT_TRUE(PixelIs(img, 20, 20, kRed));
    EXPECT_TRUE(PixelIs(img, 50, 50, kGreen));
    BeginTestFrame();
}

TEST_F(RoomDrawTest, AUILayerTreeGrownByTheFlexpanelBuiltinsAtTwoGuiAreas) {
    const Rgba kCyan{0, 255, 255, 255};
    // A row: a 40-pixel empty panel, then a growing panel filled by a stretched cyan sprite.
    Start(false, false, false, kW, [](DataFileWriter& w) {
        WriteCyanSprite(w);
        UINodeDesc fill;
        fill.type = 5;
        fill.asset = 0;
        fill.stretchWidth = fill.stretchHeight = true;
        UINodeDesc left, right;
        left.type = right.type = 1;
        left.name = "left";
        left.width = {40, 1};
        left.height = right.height = {100, 2};
        right.name = "right";
        right.grow = 1;
        right.children = {fill};
        UILayerDesc hud;
        hud.name = "hud";
        hud.flex.flexDirection = 2; // a row
        hud.flex.alignItems = 1;    // at the top
        hud.children = {left, right};
        WriteUILayers(w, {hud});
    });
    Function_FlexPanel_Register();
    Function_Layer_Register();
    auto call = [](const char* name, std::vector<RValue> args) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        RValue result;
        result.InitUndefined();
        std::vector<RValue*> argv;
        for (RValue& a : args) argv.push_back(&a);
        Builtin_Call(nullptr, nullptr, result, int(args.size()), id, argv.data());
        return result;
    };
    Image img = Frame();
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "flexpanel_ui_160x120_before"); // to look at
    EXPECT_TRUE(PixelIs(img, 20, 60, kBlue));
    EXPECT_TRUE(PixelIs(img, 60, 60, kCyan));
    EXPECT_TRUE(PixelIs(img, 159, 119, kCyan));

    // A 20 x 20 panel with its own stretched sprite, made from flexpanel JSON and put first.
    RValue name;
    name.InitUndefined();
    name.SetString("hud");
    const RValue root = call("layer_get_flexpanel_node", {name});
    name.Release();
    ASSERT_EQ(root.Kind(), VALUE_REF);
    RValue json;
    json.InitUndefined();
    json.SetString(R"({"width":20,"height":20,"layerElements":[{"type":"Sprite","spriteIndex":0,)"
                   R"("flexStretchWidth":true,"flexStretchHeight":true}]})");
    const RValue panel = call("flexpanel_create_node", {json});
    json.Release();
    RValue zero;
    zero.InitNumber(0);
    call("flexpanel_node_insert_child", {root, panel, zero});
    for (const char* message : {"invalid flexpanel", "cannot insert", "Unknown", "Required", "invalid reference"})
        EXPECT_EQ(AllText().find(message), std::string::npos) << message;
    img = Frame();
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "flexpanel_ui_160x120"); // to look at
    EXPECT_TRUE(PixelIs(img, 10, 10, kCyan));                                   // the new panel
    EXPECT_TRUE(PixelIs(img, 5, 30, kBlue));   // below it (the room's squares start at 10)
    EXPECT_TRUE(PixelIs(img, 50, 100, kBlue)); // the empty panel, moved right by 20
    EXPECT_TRUE(PixelIs(img, 70, 60, kCyan));  // the growing panel, now from 60
    const RValue where = call("flexpanel_node_layout_get_position", {panel});
    EXPECT_EQ(where.pObject->FindMember("width")->val, 20);
    RValue(where).Release();

    // A GUI of 80 x 60 shown in the same window: laid out over 80 x 60, drawn twice the size.
    g_GuiSettings.width = 80;
    g_GuiSettings.height = 60;
    img = Frame();
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "flexpanel_ui_80x60"); // to look at
    EXPECT_TRUE(PixelIs(img, 30, 30, kCyan));                                 // 20 x 20 at scale 2
    EXPECT_TRUE(PixelIs(img, 5, 50, kBlue));
    EXPECT_TRUE(PixelIs(img, 100, 100, kBlue)); // the 40 empty pixels: 40 to 119
    EXPECT_TRUE(PixelIs(img, 125, 60, kCyan));  // the rest, 60 to 79: from 120
    EXPECT_TRUE(PixelIs(img, 118, 100, kBlue));
    // Display none: the panel leaves the row and its sprite is hidden.
    RValue none;
    none.InitNumber(1);
    call("flexpanel_node_style_set_display", {panel, none});
    img = Frame();
    if (std::getenv("QF_SCREENSHOT_DIR")) SavePng(img, "flexpanel_ui_80x60_hidden"); // to look at
    EXPECT_TRUE(PixelIs(img, 90, 100, kCyan)); // the growing panel from 40, drawn from 80
    EXPECT_TRUE(PixelIs(img, 70, 100, kBlue));
    const RValue hidden = call("flexpanel_node_layout_get_position", {panel});
    EXPECT_EQ(hidden.pObject->FindMember("width")->val, 0);
    RValue(hidden).Release();
    g_GuiSettings = GuiSettings{};
}

} // namespace room_draw_tests

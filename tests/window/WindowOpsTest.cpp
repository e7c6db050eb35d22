// Window operations on a real window (offscreen driver) and the window-to-room mapping through
// the views of the last frame, with fake rooms, cameras and graphics sizes, and with the room in
// play and its cameras.
//
// Sections:
//   Window and view coordinates   the mapping through the views, the cameras and the letterbox
//   Window operations             a real window: sizes, caption, focus, the pump, native handles
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Dialog.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Services.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics/FramePresent.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Option/Options.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/FrameTiming.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Run/Run_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SharedBlock.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Code/Array.h"
#include "Host/Dialog/SystemDialog.h"
#include "Host/Video/Display.h"
#include "Host/Video/Events.h"
#include "Host/Video/GLContext.h"
#include "Host/Video/Window.h"
#include "Platform/MemoryManager.h"
#include "Win32/QuillfenM.h"
#include "support/TestSupport.h"
#include "support/WaitFor.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

bool X11Probe_TransientForRoot(SDL_Window* window);
bool X11Probe_SendCloseFromAnotherClient(SDL_Window* window);
bool X11Probe_GiveKeyboardAway(SDL_Window* window);
bool X11Probe_HasKeyboard(SDL_Window* window);
bool X11Probe_WaitReadable(SDL_Window* window, int ms);

namespace {

// ---------------------------------------------------------------------------------------------
// Window and view coordinates

struct Sizes {
    int aw = 640, ah = 480; // application surface
    int bw = 640, bh = 480; // back buffer
    int rw = 1280, rh = 960;
    bool room = true;
    bool visible[8] = {true, true, true, true, true, true, true, true};
    int mouseX = 0, mouseY = 0;
    float inverse[16] = {};
    float viewProj[16] = {};
};
Sizes g_sizes;

struct ViewFixture : ::testing::Test {
    void SetUp() override {
        g_sizes = Sizes{};
        WindowViews_Reset();
        g_RunnerBlock->width = 640;
        g_RunnerBlock->height = 480;
        WindowViewServices s = WindowViewServices_Defaults();
        s.appSurfaceSize = [](int* w, int* h) { *w = g_sizes.aw, *h = g_sizes.ah; };
        s.backBufferSize = [](int* w, int* h) { *w = g_sizes.bw, *h = g_sizes.bh; };
        s.roomSize = [](int* w, int* h) {
            *w = g_sizes.rw, *h = g_sizes.rh;
            return g_sizes.room;
        };
        s.roomViewVisible = [](int v) { return g_sizes.visible[v]; };
        s.cameraExists = [](int c) { return c == 9; };
        s.cameraInverseMatrix = [](int, float m[16]) { std::memcpy(m, g_sizes.inverse, sizeof g_sizes.inverse); };
        s.cameraViewProjMatrix = [](int, float m[16]) { std::memcpy(m, g_sizes.viewProj, sizeof g_sizes.viewProj); };
        s.deviceWindowPosition = [](int device, int* x, int* y) {
            *x = device == 0 ? g_sizes.mouseX : 7;
            *y = device == 0 ? g_sizes.mouseY : 7;
        };
        g_WindowViewServices = s;
    }
    void TearDown() override {
        g_WindowViewServices = WindowViewServices_Defaults();
        WindowViews_Reset();
    }
    static void Port(int slot, float x, float y, float w, float h, int surface = -1, int camera = -1) {
        WindowView_Set(slot, x, y, w, h, 0, 0, w, h, 0, surface, camera);
    }
};

TEST_F(ViewFixture, WithoutViewsTheWindowScalesToTheRoom) {
    struct Case {
        int wx, wy;
        bool room;
        int rx, ry;
    };
    const Case cases[] = {
        {320, 240, true, 640, 480}, // room 1280 x 960 in a 640 x 480 window
        {0, 0, true, 0, 0},
        {639, 479, true, 1278, 958},
        {320, 240, false, 320, 240}, // no room: the window position
    };
    for (const Case& c : cases) {
        g_sizes.room = c.room;
        int x = -1, y = -1;
        Window_ToRoomCoords(c.wx, c.wy, &x, &y, true);
        EXPECT_EQ(x, c.rx) << c.wx;
        EXPECT_EQ(y, c.ry) << c.wy;
    }
}

TEST_F(ViewFixture, LetterboxOffsetsAndTheGameImageRectangle) {
    struct Case {
        int bw, bh;
        int x, y, w, h; // where the game image lies
        int wx, rx;     // a window x and its room x (no views)
    };
    const Case cases[] = {
        {800, 480, 80, 0, 720, 480, 80, 0},  // wider back buffer: bars left and right
        {640, 600, 0, 60, 640, 540, 0, 0},   // taller: bars above and below
        {640, 480, 0, 0, 640, 480, 320, 640} // same aspect: no bars
    };
    for (const Case& c : cases) {
        g_sizes.bw = c.bw;
        g_sizes.bh = c.bh;
        g_RunnerBlock->width = c.bw;
        g_RunnerBlock->height = c.bh;
        int x, y, w, h;
        Window_GetAppSurfaceRect(&x, &y, &w, &h);
        EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{c.x, c.y, c.w, c.h})) << c.bw << "x" << c.bh;
        int rx = -1, ry = -1;
        Window_ToRoomCoords(c.wx, 0, &rx, &ry, false);
        EXPECT_EQ(rx, c.rx) << c.bw << "x" << c.bh;
    }
    // Without the letterbox condition the image fills the back buffer.
    g_WindowViewAutoDraw = false;
    g_sizes.bw = 640;
    g_sizes.bh = 600;
    int x, y, w, h;
    Window_GetAppSurfaceRect(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{0, 0, 640, 600}));
}

// The mouse's room position follows every change between two reads of one frame: scripts read it
// after moving views, and the window and the pointer may change between the reads.
TEST_F(ViewFixture, EachMouseReadSeesThePointerTheWindowAndTheViewsAsTheyAreNow) {
    struct Step {
        const char* what;
        void (*change)();
        int rx, ry;
    };
    const Step steps[] = {
        {"no views: the window scaled onto the room", [] {}, 200, 100},
        {"the pointer moved", [] { g_sizes.mouseX = 160, g_sizes.mouseY = 120; }, 320, 240},
        {"the window resized: bars left and right", [] { g_RunnerBlock->width = g_sizes.bw = 1280; }, -320, 240},
        {"a view set over the window",
         [] {
             g_RunnerBlock->width = g_sizes.bw = 640;
             WindowView_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, -1, 9);
             float* m = g_sizes.inverse;
             m[0] = 320, m[5] = 240, m[12] = 320, m[13] = 240, m[10] = m[15] = 1;
         },
         160, 120},
        {"its camera moved", [] { g_sizes.inverse[12] = 1320; }, 1160, 120},
        {"the view hidden", [] { g_sizes.visible[0] = false; }, 320, 240},
        {"the view cleared",
         [] {
             g_sizes.visible[0] = true;
             WindowView_Clear(0);
         },
         320, 240},
        {"the room resized", [] { g_sizes.rw = 640; }, 160, 240},
        {"the application surface resized: bars above and below", [] { g_sizes.ah = 240; }, 160, 0},
        {"the room gone", [] { g_sizes.room = false, g_sizes.ah = 480; }, 160, 120},
    };
    g_sizes.mouseX = 100, g_sizes.mouseY = 50;
    for (const Step& s : steps) {
        s.change();
        EXPECT_EQ(Window_GetDeviceMouseX(0), s.rx) << s.what;
        EXPECT_EQ(Window_GetDeviceMouseY(0), s.ry) << s.what;
    }
}

TEST_F(ViewFixture, ViewSearchTable) {
    struct Case {
        const char* what;
        int wx, wy;
        int found; // Window_FindViewAt
        int rx, ry;
    };
    // Slot 1: port (10, 0, 100, 100); slot 2: port (200, 0, 100, 100); slot 3 over all of slot 2;
    // slot 4 draws to its own surface; slot 5 is not visible in the room.
    const Case cases[] = {
        {"inside slot 1", 50, 20, 1, 40, 20},
        {"the higher view wins", 250, 20, 3, 50, 20},
        {"outside every port: the lowest drawn view", 150, 50, -1, 140, 50},
    };
    Port(1, 10, 0, 100, 100);
    Port(2, 200, 0, 100, 100);
    Port(3, 200, 0, 100, 100);
    Port(4, 0, 0, 640, 480, 12);
    Port(5, 0, 0, 640, 480);
    g_sizes.visible[5] = false;
    EXPECT_EQ(g_WindowViewCount, 5);
    for (const Case& c : cases) {
        EXPECT_EQ(Window_FindViewAt(c.wx, c.wy), c.found) << c.what;
        int x = 0, y = 0;
        Window_ToRoomCoords(c.wx, c.wy, &x, &y, true);
        EXPECT_EQ(x, c.rx) << c.what;
        EXPECT_EQ(y, c.ry) << c.what;
    }
    WindowView_Clear(3);
    WindowView_Clear(3);
    EXPECT_EQ(g_WindowViewCount, 4);
    EXPECT_EQ(Window_FindViewAt(250, 20), 2);
}

TEST_F(ViewFixture, OnlyViewsOnTheApplicationSurfaceTakePart) {
    Port(0, 0, 0, 320, 240, 3); // a view drawing to its own surface
    int x = 0, y = 0;
    Window_ToRoomCoords(100, 100, &x, &y, true);
    EXPECT_EQ(x, 200); // the whole-window mapping of a 1280-wide room
    EXPECT_EQ(y, 200);
}

TEST_F(ViewFixture, CameraMapsThroughItsInverseAndBack) {
    // A camera showing room area (1000, 500) - (1320, 740) in a 320 x 240 port at (100, 100).
    Port(0, 100, 100, 320, 240, -1, 9);
    float* m = g_sizes.inverse;
    m[0] = 160, m[5] = 120, m[12] = 1160, m[13] = 620, m[10] = m[15] = 1;
    int x = 0, y = 0;
    Window_ToRoomCoords(260, 220, &x, &y, true); // the port's centre
    EXPECT_EQ(x, 1160);
    EXPECT_EQ(y, 620);
    Window_ToRoomCoords(100, 100, &x, &y, true); // its top-left corner
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 500);
    Window_ToRoomCoords(260, 220, &x, &y, false); // without the camera: port coordinates
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 120);
    g_sizes.mouseX = 260, g_sizes.mouseY = 220;
    EXPECT_EQ(Window_GetViewMouseX(0), 1160);
    EXPECT_EQ(Window_GetViewMouseY(0), 620);
    EXPECT_EQ(Window_GetDeviceMouseX(0), 1160);
    // Back: the view-projection takes the room point into [-1, 1].
    float* v = g_sizes.viewProj;
    v[0] = 1.0f / 160, v[5] = 1.0f / 120, v[12] = -1160.0f / 160, v[13] = -620.0f / 120, v[15] = 1;
    View_RoomToWindow(0, 1160, 620, &x, &y);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 220);
    // A slot without a drawn view gives the rounded room position.
    View_RoomToWindow(6, 12.6f, 3.4f, &x, &y);
    EXPECT_EQ(x, 13);
    EXPECT_EQ(y, 3);
}

TEST_F(ViewFixture, DefaultsAnswerFromTheRoomInPlayAndItsCameras) {
    g_WindowViewServices = WindowViewServices_Defaults();
    CRoom room;
    room.width = 1280, room.height = 960;
    CRoom* saved = Run_Room;
    Run_Room = &room;
    int x = 0, y = 0;
    // No visible view: the window scales onto the room.
    Window_ToRoomCoords(320, 240, &x, &y, true);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 480);
    // A visible view drawn through a camera on room area (1000, 500) - (1320, 740).
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->x = 1000, camera->y = 500, camera->width = 320, camera->height = 240;
    camera->viewDirty = true;
    room.views[0]->visible = true;
    Port(0, 100, 100, 320, 240, -1, camera->id);
    Window_ToRoomCoords(260, 220, &x, &y, true);
    EXPECT_EQ(x, 1160);
    EXPECT_EQ(y, 620);
    Window_ToRoomCoords(100, 100, &x, &y, true);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, 500);
    View_RoomToWindow(0, 1160.5f, 620.5f, &x, &y); // half a pixel in, clear of rounding
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 220);
    EXPECT_EQ(Window_FindViewAt(260, 220), 0);
    // The view hidden: the room mapping again; no room: the window position itself.
    room.views[0]->visible = false;
    EXPECT_EQ(Window_FindViewAt(260, 220), -1);
    Window_ToRoomCoords(260, 220, &x, &y, true);
    EXPECT_EQ(x, 520);
    EXPECT_EQ(y, 440);
    Run_Room = nullptr;
    Window_ToRoomCoords(260, 220, &x, &y, true);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 220);
    g_CameraManager.DestroyCamera(camera->id);
    Run_Room = saved;
}

int g_cameraScriptRuns = 0;
RValue& CountingCameraScript(CInstance*, CInstance*, RValue& result, int, RValue**) {
    ++g_cameraScriptRuns;
    return result;
}

// A mouse read through a view reads its camera's matrices: the camera's update script does not
// run and the camera stays where it is, whatever it would follow.
TEST_F(ViewFixture, MouseReadsLeaveTheCameraAsItIs) {
    test_support::MainThreadMark mark;
    g_WindowViewServices = WindowViewServices_Defaults();
    CRoom room;
    room.width = 1280, room.height = 960;
    CRoom* saved = Run_Room;
    Run_Room = &room;
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->x = 1000, camera->y = 500, camera->width = 320, camera->height = 240;
    camera->viewDirty = true; // moved by a script since it was drawn
    RValue script;
    RValue_InitMethod(&script, &CountingCameraScript, nullptr);
    camera->updateScript = script;
    script.Release();
    room.views[0]->visible = true;
    Port(0, 100, 100, 320, 240, -1, camera->id);
    g_cameraScriptRuns = 0;
    int x = 0, y = 0;
    Window_ToRoomCoords(260, 220, &x, &y, true);
    EXPECT_EQ(x, 1160);
    EXPECT_EQ(y, 620);
    View_RoomToWindow(0, 1160.5f, 620.5f, &x, &y);
    EXPECT_EQ(x, 260);
    EXPECT_EQ(y, 220);
    EXPECT_EQ(g_cameraScriptRuns, 0);
    EXPECT_EQ(camera->x, 1000);
    EXPECT_EQ(camera->y, 500);
    g_CameraManager.DestroyCamera(camera->id);
    Run_Room = saved;
}

TEST_F(ViewFixture, DevicesAndUnusableSizes) {
    EXPECT_EQ(Window_GetDeviceMouseX(10), 0);
    EXPECT_EQ(Window_GetDeviceMouseY(-1), 0);
    EXPECT_EQ(Window_GetDeviceMouseX(3), 14); // device 3 at window x 7
    // A minimised window (size 0) or an application surface not made yet maps nothing: the window
    // position stays as it is.
    Port(0, 0, 0, 640, 480);
    g_RunnerBlock->width = 0;
    int x = 0, y = 0;
    Window_ToRoomCoords(33, 44, &x, &y, true);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
    g_RunnerBlock->width = 640;
    g_sizes.aw = -1;
    Window_ToRoomCoords(33, 44, &x, &y, false);
    EXPECT_EQ(x, 33);
    EXPECT_EQ(y, 44);
}

TEST(DisplayFindBest, LargestOverlapElseNearest) {
    const std::int32_t displays[] = {0, 0, 1920, 1080, 1920, 0, 3840, 1080, -1280, 0, 0, 1024};
    struct Case {
        int x, y, w, h;
        bool nearest;
        int best;
    };
    const Case cases[] = {
        {100, 100, 800, 600, true, 0},  {1800, 100, 800, 600, true, 1}, // more of it on the second
        {-300, 10, 400, 300, true, 2},                                // 100 x 300 on the first, 300 x 300 on the third
        {-400, 10, 400, 300, true, 2},  {5000, 0, 100, 100, true, 1}, // off every display: the nearest
        {5000, 0, 100, 100, false, -1}, {0, 2000, 10, 10, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Display_FindBest(c.x, c.y, c.w, c.h, 3, displays, c.nearest), c.best) << c.x << "," << c.y;
}

// ---------------------------------------------------------------------------------------------
// Window operations

struct OpsFixture : ::testing::Test {
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 0); }
    void SetUp() override {
        *g_RunnerBlock = SharedRunnerBlock_Default();
        g_RunnerBlockFresh = true;
        g_GameHeader.optionFlags = 0;
        g_Options.showCursor = true;
        g_DisplayResetCountdown = 0;
        g_WindowScriptSizeRequest = false;
        Window_Create(320, 240);
        ASSERT_NE(Window_GetHandle(), nullptr);
        // The window's own reactions to the resizes made here are not under test.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override {
        Window_SetMouseLocked(false);
        Window_SetFullscreen(false);
        GR_ResetDevice();
        if (Window_GetHandle()) Window_Destroy(Window_GetHandle());
        g_DisplayResetCountdown = 0;
    }
};

TEST_F(OpsFixture, SetSizeTable) {
    struct Case {
        int w, h;
        bool requested; // a new back-buffer size is asked for
        int afterW, afterH;
    };
    const Case cases[] = {
        {320, 240, false, 320, 240}, // the current size: nothing
        {0, 100, false, 320, 240},   // ignored
        {-5, -5, false, 320, 240},
        {400, 300, true, 400, 300}, // applied by the next display reset
    };
    for (const Case& c : cases) {
        g_DisplayResetCountdown = 0;
        g_WindowScriptSizeRequest = false;
        Window_SetSize(c.w, c.h);
        EXPECT_EQ(g_WindowScriptSizeRequest, c.requested) << c.w;
        EXPECT_EQ(g_DisplayResetCountdown, c.requested ? 1 : 0) << c.w;
        if (g_DisplayResetCountdown == 1) GR_ResetDevice();
        EXPECT_EQ(Window_GetClientWidth(), c.afterW) << c.w;
        EXPECT_EQ(Window_GetClientHeight(), c.afterH) << c.w;
    }
    EXPECT_FALSE(g_WindowScriptSizeRequest); // the reset took the request
    EXPECT_EQ(g_RunnerBlock->width, 400);
}

TEST_F(OpsFixture, CursorKindsAndTheMouseLock) {
    struct Case {
        int kind, index;
    };
    const Case table[] = {{0, 0},    {-2, 0},   {-1, 1},   {-5, 1},   {-3, 2},   {-4, 3},   {-6, 4},
                          {-7, 5},   {-8, 6},   {-9, 7},   {-10, 8},  {-11, 9},  {-12, 10}, {-21, 10},
                          {-13, 11}, {-18, 11}, {-19, 12}, {-22, 14}, {-20, -1}, {-23, -1}, {3, -1}};
    for (const Case& c : table) EXPECT_EQ(Window_CursorTableIndex(c.kind), c.index) << c.kind;

    Window_SetCursor(-3);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Window_SetCursor(-20); // no entry: the cursor stays, the kind is remembered
    EXPECT_EQ(Window_GetCursor(), -20);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    Window_SetCursor(-1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    Window_SetCursor(-4);
    // Locking hides the cursor and keeps the kind; unlocking shows it again.
    g_WindowMouseSettle = 0;
    Window_SetMouseLocked(true);
    EXPECT_TRUE(Window_GetMouseLocked());
    EXPECT_EQ(g_WindowMouseSettle, 10);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(Window_GetCursor(), -4);
    g_WindowMouseSettle = 0;
    Window_SetMouseLocked(true); // no change: nothing happens
    EXPECT_EQ(g_WindowMouseSettle, 0);
    Window_SetMouseLocked(false);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    // Over the client area the remembered cursor is shown again, not the kind reset.
    Window_Proc(Window_GetHandle(), 0x0020, 0, 1);
    EXPECT_EQ(Window_GetCursor(), -4);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE);
    g_Options.showCursor = false;
    EXPECT_EQ(Window_Proc(Window_GetHandle(), 0x0020, 0, 1), 1);
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
    EXPECT_EQ(Window_GetCursor(), -4);
}

TEST_F(OpsFixture, FullScreenSwitchesOnceAndComesBackToTheWindowedSize) {
    Window_SetFullscreen(true);
    EXPECT_TRUE(Window_IsFullscreen());
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    EXPECT_EQ(g_WindowSavedWidth, 320);
    g_DisplayResetCountdown = 0;
    Window_SetFullscreen(true); // the second call changes nothing
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    GR_ResetDevice();
    EXPECT_EQ(g_RunnerBlock->displayFullScreen, 1);
    EXPECT_TRUE(SDL_GetWindowFlags(Window_Host().Handle()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Moves and sizes are refused in full screen.
    Window_SetPosition(5, 5);
    EXPECT_FALSE(g_WindowPendingPosition);
    Window_SetFullscreen(false);
    GR_ResetDevice();
    EXPECT_EQ(g_RunnerBlock->displayFullScreen, 0);
    EXPECT_FALSE(SDL_GetWindowFlags(Window_Host().Handle()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(Window_GetClientWidth(), 320);
    EXPECT_EQ(Window_GetClientHeight(), 240);
}

TEST_F(OpsFixture, PositionBorderCaptionColourAndLimits) {
    Window_SetPosition(100, 60);
    EXPECT_EQ(Window_GetX(), 100);
    EXPECT_EQ(Window_GetY(), 60);
    // While a display reset is pending the move waits for it.
    g_DisplayResetCountdown = 1;
    Window_SetRectangle(30, 40, 200, 100);
    EXPECT_EQ(Window_GetX(), 100);
    GR_ResetDevice();
    EXPECT_EQ(Window_GetX(), 30);
    EXPECT_EQ(Window_GetY(), 40);
    EXPECT_EQ(Window_GetClientWidth(), 200);

    EXPECT_TRUE(Window_GetShowBorder());
    g_DisplayResetCountdown = 0;
    Window_SetShowBorder(false);
    EXPECT_FALSE(Window_GetShowBorder());
    EXPECT_EQ(g_RunnerBlock->currentWindowedStyle, kWindowStyleBorderless);
    // The offscreen driver keeps no border state; a real window system (x11 under Xvfb) does.
    const bool borders = std::string(Host::Video_DriverName()) == "x11";
    if (borders) {
        EXPECT_TRUE(SDL_GetWindowFlags(Window_Host().Handle()) & SDL_WINDOW_BORDERLESS);
    }
    EXPECT_EQ(g_DisplayResetCountdown, 1);
    g_DisplayResetCountdown = 0;
    Window_SetShowBorder(false);
    EXPECT_EQ(g_DisplayResetCountdown, 0);
    Window_SetShowBorder(true);
    if (borders) {
        EXPECT_FALSE(SDL_GetWindowFlags(Window_Host().Handle()) & SDL_WINDOW_BORDERLESS);
        // A main window, not a dialog of the desktop, whatever its border did meanwhile.
        EXPECT_FALSE(X11Probe_TransientForRoot(Window_Host().Handle()));
    }
    EXPECT_TRUE(Window_GetShowBorder());

    Window_SetCaption("Tidewell \xE2\x80\x94 week 3");
    EXPECT_STREQ(Window_GetCaption(), "Tidewell \xE2\x80\x94 week 3");
    EXPECT_STREQ(SDL_GetWindowTitle(Window_Host().Handle()), "Tidewell \xE2\x80\x94 week 3");
    Window_SetCaption(nullptr);
    EXPECT_STREQ(Window_GetCaption(), "");

    Window_SetColour(0xAB123456u);
    EXPECT_EQ(Window_GetColour(), 0x123456u);

    Window_SetMinWidth(100);
    Window_SetMaxHeight(900);
    EXPECT_EQ(g_RunnerBlock->minWidth, 100);
    EXPECT_EQ(g_RunnerBlock->maxHeight, 900);
    EXPECT_EQ(g_RunnerBlock->maxWidth, -1);
    int minW = 0, minH = 0, maxW = 0, maxH = 0;
    SDL_GetWindowMinimumSize(Window_Host().Handle(), &minW, &minH);
    SDL_GetWindowMaximumSize(Window_Host().Handle(), &maxW, &maxH);
    EXPECT_EQ(minW, 100);
    EXPECT_EQ(maxH, 900);
}

TEST_F(OpsFixture, CentreAndVisibleRects) {
    const Host::WindowRect screen = Host::Display_Bounds(0);
    Window_Center();
    int top = 0, left = 0, bottom = 0, right = 0;
    Window_Host().BorderSizes(&top, &left, &bottom, &right);
    EXPECT_EQ(Window_GetX(), screen.x + (screen.w - 320 - left - right) / 2 + left);
    EXPECT_EQ(Window_GetY(), screen.y + (screen.h - 240 - top - bottom) / 2 + top);

    int count = 0;
    std::int32_t* rects = Display_GetVisibleRects(-100, -100, 100, 50, &count);
    ASSERT_GE(count, 1);
    ASSERT_NE(rects, nullptr);
    EXPECT_EQ((std::vector<int>(rects, rects + 8)), (std::vector<int>{screen.x, screen.y, 100, 50, screen.x, screen.y,
                                                                      screen.x + screen.w, screen.y + screen.h}));
    QF_FREE(rects);
    rects = Display_GetVisibleRects(-500, -500, -400, -400, &count); // off the display: overlap left at 0
    EXPECT_EQ((std::vector<int>(rects, rects + 4)), (std::vector<int>{0, 0, 0, 0}));
    QF_FREE(rects);

    // A window moved off every display is brought back onto the nearest one.
    Window_Host().SetPosition(screen.x + screen.w + 500, 100);
    g_RunnerBlock->width = 320;
    g_RunnerBlock->height = 240;
    Window_ApplyDisplayChange();
    EXPECT_EQ(Window_GetX(), screen.x + screen.w - 320);
    EXPECT_EQ(Window_GetY(), 100);
}

// A display reset places the window: at the position asked for when there is one, else centred on
// its display when asked, with x = display left + (display width - window width + 1) / 2 (and y
// likewise).
TEST_F(OpsFixture, AResetPlacesTheWindowAtTheAskedPositionElseCentred) {
    const Host::WindowRect screen = Host::Display_Bounds(0);
    int top = 0, left = 0;
    Window_Host().BorderSizes(&top, &left, nullptr, nullptr);
    Window_SetSize(321, 241);
    g_WindowCentreOnReset = true;
    GR_ResetDevice();
    EXPECT_EQ(Window_GetX(), screen.x + (screen.w - 321 + 1) / 2 + left);
    EXPECT_EQ(Window_GetY(), screen.y + (screen.h - 241 + 1) / 2 + top);
    g_WindowCentreOnReset = true;
    g_WindowPendingPosition = true;
    g_WindowPendingX = 40;
    g_WindowPendingY = 30;
    GR_ResetDevice();
    EXPECT_EQ(Window_GetX(), 40);
    EXPECT_EQ(Window_GetY(), 30);
    EXPECT_FALSE(g_WindowCentreOnReset);
    EXPECT_FALSE(g_WindowPendingPosition);
}

// Calls a registered built-in with these arguments (and, when asked, checks that it takes as many).
RValue CallBuiltin(const char* name, std::vector<RValue> args, bool checkArgc) {
    int id = -1;
    EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
    const char* n;
    BuiltinFunction f = nullptr;
    int argc = 0;
    Function_GetEntry(id, &n, &f, &argc);
    if (checkArgc) {
        EXPECT_EQ(argc, static_cast<int>(args.size())) << name;
    }
    RValue result;
    result.InitUndefined();
    if (f) f(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

TEST_F(OpsFixture, BuiltinsCallTheOperations) {
    Runner_MarkMainThread(); // the built-ins make their arrays on the main thread
    Function_ResetRegistry();
    Function_Graphics_Register();
    Function_DeviceMouse_Register();
    auto call = [](const char* name, std::vector<RValue> args) { return CallBuiltin(name, std::move(args), true); };
    auto num = [](double d) {
        RValue v;
        v.InitNumber(d);
        return v;
    };
    call("window_set_position", {num(70), num(80)});
    EXPECT_EQ(call("window_get_x", {}).val, 70.0);
    EXPECT_EQ(call("window_get_width", {}).val, 320.0);
    call("window_set_colour", {num(0x00FF00)});
    EXPECT_EQ(call("window_get_color", {}).val, static_cast<double>(0x00FF00));
    call("window_set_cursor", {num(-19)});
    EXPECT_EQ(call("window_get_cursor", {}).val, -19.0);
    EXPECT_EQ(call("device_mouse_x", {num(10)}).val, 0.0);
    RValue rects = call("window_get_visible_rects", {num(0), num(0), num(10), num(10)});
    EXPECT_EQ(rects.Kind(), static_cast<std::uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(ArrayPayload::Length(rects.pArray) % 8, 0);
    EXPECT_GE(ArrayPayload::Length(rects.pArray), 8);
    rects.Release();
    // The visible part keeps the fractions of the corners given.
    const Host::WindowRect screen = Host::Display_Bounds(0);
    rects = call("window_get_visible_rects",
                 {num(screen.x + 0.5), num(screen.y + 0.25), num(screen.x + 10.5), num(screen.y + 10)});
    ASSERT_GE(ArrayPayload::Length(rects.pArray), 8);
    std::vector<double> first;
    for (int i = 0; i < 8; ++i) first.push_back(ArrayPayload::Item(rects.pArray, i)->val);
    EXPECT_EQ(first,
              (std::vector<double>{screen.x + 0.5, screen.y + 0.25, screen.x + 10.5, screen.y + 10.0, double(screen.x),
                                   double(screen.y), double(screen.x + screen.w), double(screen.y + screen.h)}));
    rects.Release();
    // The window's modes read as the numbers 1 and 0.
    for (const char* name : {"window_get_fullscreen", "window_get_borderless_fullscreen", "window_get_showborder"}) {
        const RValue mode = call(name, {});
        EXPECT_EQ(mode.Kind(), static_cast<std::uint32_t>(VALUE_REAL)) << name;
        EXPECT_TRUE(mode.val == 0 || mode.val == 1) << name;
    }
    EXPECT_EQ(call("window_get_showborder", {}).val, Window_GetShowBorder() ? 1.0 : 0.0);
    Function_ResetRegistry();
}

TEST_F(OpsFixture, DisplayBuiltinsReadAndSetTheirValues) {
    Runner_MarkMainThread();
    Function_ResetRegistry();
    Function_Graphics_Register();
    auto call = [](const char* name, std::vector<double> numbers) {
        std::vector<RValue> args(numbers.size());
        for (std::size_t i = 0; i < numbers.size(); ++i) args[i].InitNumber(numbers[i]);
        return CallBuiltin(name, std::move(args), false);
    };
    EXPECT_EQ(call("display_get_width", {}).val, Display_GetWidth());
    EXPECT_EQ(call("display_get_height", {}).val, Display_GetHeight());
    EXPECT_GE(call("display_get_frequency", {}).val, 0.0);
    // Fixed answers of the settings this platform does not have.
    struct Fixed {
        const char* name;
        double value;
    } fixed[] = {{"display_get_orientation", 0},
                 {"display_set_ui_visibility", 0},
                 {"window_get_visible", 1},
                 {"window_get_showicons", 0},
                 {"window_get_sizeable", 0},
                 {"window_get_stayontop", 0},
                 {"display_set_windows_alternate_sync", 0}};
    for (const Fixed& f : fixed) EXPECT_EQ(call(f.name, {1}).val, f.value) << f.name;
    EXPECT_EQ(call("window_default", {}).Kind(), static_cast<std::uint32_t>(VALUE_UNDEFINED));

    const int method = GR_TimingMethod();
    call("display_set_timing_method", {2});
    EXPECT_EQ(call("display_get_timing_method", {}).val, 2.0);
    call("display_set_timing_method", {7}); // not a method: ignored
    EXPECT_EQ(call("display_get_timing_method", {}).val, 2.0);
    GR_SetTimingMethod(method);
    const int margin = g_SleepMargin;
    call("display_set_sleep_margin", {4});
    EXPECT_EQ(call("display_get_sleep_margin", {}).val, 4.0);
    g_SleepMargin = margin;
    call("draw_enable_drawevent", {0});
    EXPECT_FALSE(g_RunDrawEventEnabled);
    call("draw_enable_drawevent", {1});
    EXPECT_TRUE(g_RunDrawEventEnabled);
    call("display_reset", {0, 1});
    EXPECT_EQ(g_DisplayResetCountdown, 1); // the device is reset at the next frame
    Function_ResetRegistry();
}

// Run on virtual screens of known sizes (QF_EXPECT_SCREEN="WxH", see tests/CMakeLists.txt): the
// display built-ins give the screen's size, whatever the window's.
TEST_F(OpsFixture, DisplaySizeIsTheScreens) {
    const char* expected = std::getenv("QF_EXPECT_SCREEN");
    int w = 0, h = 0;
    if (!expected || std::sscanf(expected, "%dx%d", &w, &h) != 2) GTEST_SKIP() << "no screen size to expect";
    Runner_MarkMainThread();
    Function_ResetRegistry();
    Function_Graphics_Register();
    EXPECT_EQ(CallBuiltin("display_get_width", {}, true).val, w);
    EXPECT_EQ(CallBuiltin("display_get_height", {}, true).val, h);
    EXPECT_EQ(CallBuiltin("window_get_width", {}, true).val, 320.0);
    Function_ResetRegistry();
}

// An idle window's frames leave SDL's pump out, and none of them misses what came in before it:
// an event in SDL's queue, and on X11 a close sent by another client, arrive at the first pump
// after them; SDL's own pump still runs at least once in every kPumpFullEvery frames.
TEST_F(OpsFixture, QuietFramesLeaveSdlsPumpOutAndTheNextPumpTakesWhatCameIn) {
    const bool x11 = std::strcmp(Host::Video_DriverName(), "x11") == 0;
    auto pumps = [](int n) {
        const Host::PumpCounts before = Host::Pump_Counts();
        for (int i = 0; i < n; ++i) EXPECT_FALSE(Window_ProcessMessages());
        const Host::PumpCounts after = Host::Pump_Counts();
        return Host::PumpCounts{after.full - before.full, after.skipped - before.skipped};
    };
    pumps(Host::kPumpSettleFrames + 1); // what the window's creation brought in, and its settling
    const Host::PumpCounts quiet = pumps(4 * Host::kPumpFullEvery);
    EXPECT_EQ(quiet.full, 4u);
    EXPECT_EQ(quiet.skipped, 4u * (Host::kPumpFullEvery - 1));

    g_RunnerBlock->hasFocus = 1;
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = Window_Host().Id();
    SDL_PushEvent(&e);
    const Host::PumpCounts next = pumps(1);
    EXPECT_EQ(next.full, 1u);
    EXPECT_EQ(g_RunnerBlock->hasFocus, 0);

    if (!x11) return;
    pumps(Host::kPumpSettleFrames + 1);
    ASSERT_TRUE(X11Probe_SendCloseFromAnotherClient(Window_Host().Handle()));
    ASSERT_TRUE(X11Probe_WaitReadable(Window_Host().Handle(), 10000));
    testing::internal::CaptureStdout();
    const bool quit = Window_ProcessMessages();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(quit);
    EXPECT_NE(out.find("###game_end###254\n"), std::string::npos);
}

} // namespace

// The native handles: the game window's, and its graphics context's (none before the device is
// made here, so a null pointer).
TEST_F(OpsFixture, WindowHandleAndDeviceArePointers) {
    Function_ResetRegistry();
    Function_WindowHandles_Register();
    const RValue handle = CallBuiltin("window_handle", {}, true);
    EXPECT_EQ(handle.Kind(), static_cast<std::uint32_t>(VALUE_PTR));
    EXPECT_EQ(handle.ptr, Window_GetHandle());
    const RValue device = CallBuiltin("window_device", {}, true);
    EXPECT_EQ(device.Kind(), static_cast<std::uint32_t>(VALUE_PTR));
    EXPECT_EQ(device.ptr, Window_GL().NativeHandle());
    Function_ResetRegistry();
}

// clipboard_set_text sets the text that any value gives as a string argument: a string itself, a
// number's text, a bool's "1", "undefined", an array's elements; each call answers undefined.
TEST_F(OpsFixture, TheClipboardTakesTheTextOfAnyValue) {
    Runner_MarkMainThread(); // the array is made on the main thread
    Function_ResetRegistry();
    Function_Clipboard_Register();
    auto getText = [] {
        RValue r = CallBuiltin("clipboard_get_text", {}, true);
        std::string out = r.GetStringOrEmpty();
        r.Release();
        return out;
    };
    RValue text, empty, whole, half, boolean, undefined, array;
    text.InitUndefined(), text.SetString("kept");
    empty.InitUndefined(), empty.SetString("");
    whole.InitNumber(42), half.InitNumber(2.5), boolean.InitBool(true), undefined.InitUndefined();
    array.v64 = 0, array.flags = 0, array.kind = VALUE_ARRAY, array.pArray = Array_Create();
    Array_WriteElement(array, whole, nullptr, 0);
    Array_WriteElement(array, text, nullptr, 1);
    const struct {
        const RValue& value;
        const char* clipboard;
    } cases[] = {
        {text, "kept"},
        {whole, "42"},
        {half, "2.50"},
        {boolean, "1"},
        {empty, ""},
        {undefined, "undefined"},
        {array, "[ 42,\"kept\" ]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clipboard);
        const RValue r = CallBuiltin("clipboard_set_text", {c.value}, true);
        EXPECT_EQ(r.Kind(), static_cast<std::uint32_t>(VALUE_UNDEFINED));
        EXPECT_EQ(getText(), c.clipboard);
        // Whether it holds text is a number, 0 once the empty text emptied it.
        const RValue has = CallBuiltin("clipboard_has_text", {}, true);
        EXPECT_EQ(has.Kind(), static_cast<std::uint32_t>(VALUE_REAL));
        EXPECT_EQ(has.val, *c.clipboard ? 1.0 : 0.0);
    }
    text.Release(), empty.Release(), array.Release();
    Function_ResetRegistry();
}

// The system file picker is another program's window, which takes the keyboard while it is open.
// When it closes no window manager need give the keyboard back (none runs under Xvfb), so the
// window takes it back itself, or typing would go nowhere until the user clicked the window. The
// picker here takes the keyboard from another client, as such a window does, and answers a path.
TEST_F(OpsFixture, TheWindowTakesTheKeyboardBackWhenTheFilePickerCloses) {
    if (std::strcmp(Host::Video_DriverName(), "x11") != 0) GTEST_SKIP() << "needs a window system (x11 under Xvfb)";
    SDL_Window* window = Window_Host().Handle();
    Window_Host().Show();
    ASSERT_TRUE(test_support::WaitFor(
        [window] {
            Window_ProcessMessages();
            Window_Focus();
            return X11Probe_HasKeyboard(window);
        },
        "the window to have the keyboard"));
    struct Picker final : Host::DialogBackend {
        SDL_Window* window = nullptr;
        bool tookKeyboard = false;
        std::unique_ptr<Host::DialogSession> Open(const Host::DialogRequest&) override { return nullptr; }
        Host::FileDialogResult ChooseFile(const Host::FileDialogRequest&, std::string& path) override {
            tookKeyboard = X11Probe_GiveKeyboardAway(window);
            path = "/tmp/picture.png";
            return Host::FileDialogResult::Chosen;
        }
        int ErrorForm(const std::string&, bool) override { return -1; }
    } picker;
    picker.window = window;
    Runner_MarkMainThread();
    Function_ResetRegistry();
    Function_Dialog_Register();
    Host::Dialog_SetBackend(&picker);
    for (const char* name : {"get_open_filename", "get_save_filename"}) {
        RValue filter, file;
        filter.InitUndefined();
        filter.SetString("Image|*.png");
        file.InitUndefined();
        file.SetString("");
        RValue chosen = CallBuiltin(name, {filter, file}, true);
        chosen.Release();
        filter.Release();
        file.Release();
        EXPECT_TRUE(picker.tookKeyboard) << name << ": the picker did not take the keyboard";
        EXPECT_TRUE(X11Probe_HasKeyboard(window)) << name << ": the keyboard stayed with the picker";
    }
    Host::Dialog_SetBackend(nullptr);
    Function_ResetRegistry();
}

// Input from SDL events to compiled event handlers, frame by frame: events are pushed into SDL's
// queue for a real (offscreen) window, pumped through the window procedure, folded by the input
// step and raised by the keyboard and mouse passes.
#include "support/EventsTestSupport.h"

#include "Files/Code/InstanceFlags.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Option/Options.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Host/Video/Window.h"
#include "support/SpriteTestSupport.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <set>

using namespace events_test;

namespace {

constexpr int kVkA = 65, kVkB = 66, kVkCtrl = 17, kVkLCtrl = 0xA2;

enum Row : int {
    kKeyA,
    kPressA,
    kReleaseA,
    kNoKey,
    kAnyPress,
    kKeyB,
    kLeftPressed,
    kLeftHeld,
    kLeftReleased,
    kGlobalPressed,
    kEnter,
    kLeave,
    kWheelUp,
    kWheelDown,
    kNoButton,
    kGlobalReleased,
};

class InputEventsTest : public EventsTest {
protected:
    static void SetUpTestSuite() {
        char reason[256] = "";
        Host::Video_Start(false, reason, sizeof reason);
        Host::HostWindow::CreateInfo info;
        info.width = 640;
        info.height = 480;
        ASSERT_TRUE(Window_Host().Create(info)) << Host::HostWindow::LastError();
    }
    static void TearDownTestSuite() { Window_Host().Destroy(); }

    void SetUp() override {
        EventsTest::SetUp();
        LoadObjects({Obj("keys", -1,
                         {{EVENT_KEYBOARD, kVkA, kKeyA},
                          {EVENT_KEYPRESS, kVkA, kPressA},
                          {EVENT_KEYRELEASE, kVkA, kReleaseA},
                          {EVENT_KEYBOARD, 0, kNoKey},
                          {EVENT_KEYPRESS, 1, kAnyPress},
                          {EVENT_KEYBOARD, kVkB, kKeyB}}),
                     Obj("pointer", -1,
                         {{EVENT_MOUSE, 4, kLeftPressed},
                          {EVENT_MOUSE, 0, kLeftHeld},
                          {EVENT_MOUSE, 7, kLeftReleased},
                          {EVENT_MOUSE, 53, kGlobalPressed},
                          {EVENT_MOUSE, 10, kEnter},
                          {EVENT_MOUSE, 11, kLeave},
                          {EVENT_MOUSE, 60, kWheelUp},
                          {EVENT_MOUSE, 61, kWheelDown},
                          {EVENT_MOUSE, 3, kNoButton},
                          {EVENT_MOUSE, 56, kGlobalReleased}})});
        ObjectLists_Build();
        // Sprite n (1..64) is an n x n box with its origin at the top left: the instances' boxes.
        std::vector<std::optional<test_support::TestSprite>> sprites(1);
        for (int n = 1; n <= 64; ++n) {
            const float edge = static_cast<float>(n - 1);
            sprites.push_back(test_support::TestSprite{n, n, 0, 0, edge, edge, 0, 0});
        }
        test_support::SetTestSprites(sprites);
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        g_WindowMouseX = g_WindowMouseY = 0;
        // No pointer slot or device keeps a contact from an earlier test.
        IOPointerSlot* slots = IO_PointerSlots();
        for (int k = 0; k < kIOPointerSlotCount; ++k) slots[k].state = 0, slots[k].pointerId = -1;
        for (int d = 0; d < kIODeviceCount; ++d) IO_ClearDevice(d);
        IO_Init();
        IO_Step(); // the first refresh starts the message side from the frame side
        g_seen.clear();
    }

    static std::uint32_t Win() { return Window_Host().Id(); }

    static void Key(SDL_Scancode sc, SDL_Keycode sym, bool down, bool repeat = false, Uint16 mod = 0,
                    std::uint32_t window = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = window ? window : Win();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    static void Text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Win();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void Motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = Win();
        e.motion.x = x, e.motion.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void Button(bool down, int x, int y, Uint8 button = SDL_BUTTON_LEFT, std::uint32_t window = 0) {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = window ? window : Win();
        e.button.button = button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x, e.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    static void Wheel(float notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = Win();
        e.wheel.y = static_cast<Sint32>(notches);
        e.wheel.preciseY = notches;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }

    // One frame: the pump, the input step, the keyboard and mouse passes. Returns the rows run.
    std::vector<Seen> Frame() {
        g_seen.clear();
        Window_ProcessMessages();
        IO_Step();
        IO_KeyboardEvents();
        IO_MouseEvents();
        return g_seen;
    }
    static std::vector<int> RowsOf(const std::vector<Seen>& seen) {
        std::vector<int> r;
        for (const Seen& s : seen) r.push_back(s.row);
        return r;
    }
    static int Count(const std::vector<Seen>& seen, int row) {
        return static_cast<int>(std::count_if(seen.begin(), seen.end(), [row](const Seen& s) { return s.row == row; }));
    }
    static std::set<int> SelvesOf(const std::vector<Seen>& seen, int row) {
        std::set<int> ids;
        for (const Seen& s : seen)
            if (s.row == row) ids.insert(s.self);
        return ids;
    }
    CInstance* Pointer(float x, float y, int size, float depth = 0) {
        CInstance* i = Make(1, x, y);
        i->SetSpriteIndex(size);
        i->depth = depth;
        return i;
    }
};

// ---- Keyboard.

TEST_F(InputEventsTest, TypingWithAutoRepeatHoldsTheKeyAndPressesOnce) {
    Make(0);
    std::vector<std::string> typed;
    g_rowBody[kKeyA] = [&](int, CInstance*, CInstance*) { typed.push_back(IO_GetKeyboardString()); };

    Key(SDL_SCANCODE_A, SDLK_a, true);
    Text("a");
    auto f1 = Frame();
    EXPECT_EQ(RowsOf(f1), (std::vector<int>{kKeyA, kPressA, kAnyPress}));
    // Two repeats in one frame, one in the next: held, no new press, a character each.
    Key(SDL_SCANCODE_A, SDLK_a, true, true);
    Text("a");
    Key(SDL_SCANCODE_A, SDLK_a, true, true);
    Text("a");
    auto f2 = Frame();
    EXPECT_EQ(RowsOf(f2), (std::vector<int>{kKeyA}));
    Key(SDL_SCANCODE_A, SDLK_a, true, true);
    Text("a");
    EXPECT_EQ(Count(Frame(), kPressA), 0);
    Key(SDL_SCANCODE_A, SDLK_a, false);
    auto f4 = Frame();
    EXPECT_EQ(RowsOf(f4), (std::vector<int>{kReleaseA, kNoKey}));
    EXPECT_EQ(typed, (std::vector<std::string>{"a", "aaa", "aaaa"}));
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), kVkA);
    EXPECT_EQ(IO_GetLastChar(), 'a');
}

TEST_F(InputEventsTest, BackspaceAndCtrlLettersEditTheStringAndSetTheLastCharacter) {
    struct Step {
        SDL_Scancode sc;
        SDL_Keycode sym;
        Uint16 mod;
        const char* text; // text input that follows the key-down, or null
        const char* string;
        int lastChar;
    };
    const Step steps[] = {
        {SDL_SCANCODE_H, SDLK_h, 0, "h", "h", 'h'},
        {SDL_SCANCODE_I, SDLK_i, 0, "\xC3\xA9", "h\xC3\xA9", 0xE9}, // a layout giving é
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, "h", 8},
        {SDL_SCANCODE_C, SDLK_c, KMOD_LCTRL, nullptr, "h", 3}, // Ctrl+C: character 3, not appended
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, "", 8},
        {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, nullptr, "", 8}, // on an empty string: nothing
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 0, nullptr, "", 13},
    };
    for (const Step& s : steps) {
        Key(s.sc, s.sym, true, false, s.mod);
        if (s.text) Text(s.text);
        Key(s.sc, s.sym, false, false, s.mod);
        Frame();
        EXPECT_STREQ(IO_GetKeyboardString(), s.string) << s.string;
        EXPECT_EQ(IO_GetLastChar(), s.lastChar) << s.string;
    }
}

TEST_F(InputEventsTest, CtrlSendsTheGeneralAndTheLeftKey) {
    Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, true, false, KMOD_LCTRL);
    Frame();
    EXPECT_TRUE(IO_KeyDown(kVkCtrl));
    EXPECT_TRUE(IO_KeyPressed(kVkLCtrl));
    Key(SDL_SCANCODE_LCTRL, SDLK_LCTRL, false);
    Frame();
    EXPECT_FALSE(IO_KeyDown(kVkCtrl));
    EXPECT_TRUE(IO_KeyReleased(kVkLCtrl));
}

TEST_F(InputEventsTest, PressAndReleaseWithinOneFrameRaiseAllThreeEvents) {
    Make(0);
    Key(SDL_SCANCODE_A, SDLK_a, true);
    Key(SDL_SCANCODE_A, SDLK_a, false);
    EXPECT_EQ(RowsOf(Frame()), (std::vector<int>{kKeyA, kPressA, kReleaseA, kAnyPress}));
    EXPECT_FALSE(IO_KeyDown(kVkA));
    // Nothing at all the frame after: "<no key>" only.
    EXPECT_EQ(RowsOf(Frame()), (std::vector<int>{kNoKey}));
}

TEST_F(InputEventsTest, ReleasingTheLaterOfTwoHeldKeysFallsBackToTheEarlier) {
    Key(SDL_SCANCODE_A, SDLK_a, true);
    Key(SDL_SCANCODE_B, SDLK_b, true);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), kVkB);
    Key(SDL_SCANCODE_B, SDLK_b, false);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), kVkA);
    Key(SDL_SCANCODE_A, SDLK_a, false);
    Frame();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
}

TEST_F(InputEventsTest, KeyboardStringRestartsFromItsLastCharacterWhenFull) {
    std::string full(1023, 'x');
    full.back() = 'y';
    IO_SetKeyboardString(full.c_str());
    IO_CharMsg('z');
    Frame();
    EXPECT_STREQ(IO_GetKeyboardString(), "yz");
    // Set from a script: the first 1,024 characters are kept.
    IO_SetKeyboardString(std::string(2000, 'q').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 1024u);
}

// ---- Mouse.

TEST_F(InputEventsTest, DragWithPressHoldAndReleaseFollowsThePointer) {
    CInstance* box = Pointer(100, 100, 32);
    std::vector<std::pair<int, int>> seenAt;
    g_rowBody[kLeftHeld] = [&](int, CInstance*, CInstance*) {
        seenAt.emplace_back(Input_GetDeviceRawX(0), Input_GetDeviceRawY(0));
    };
    Motion(110, 110);
    Button(true, 110, 110);
    auto f1 = Frame();
    EXPECT_EQ(RowsOf(f1), (std::vector<int>{kLeftPressed, kGlobalPressed, kLeftHeld, kEnter}));
    Motion(120, 115);
    auto f2 = Frame();
    EXPECT_EQ(RowsOf(f2), (std::vector<int>{kLeftHeld}));
    // Dragged off the box: still held, no instance event, a leave.
    Motion(300, 300);
    auto f3 = Frame();
    EXPECT_EQ(RowsOf(f3), (std::vector<int>{kLeave}));
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    Button(false, 300, 300);
    auto f4 = Frame();
    EXPECT_EQ(RowsOf(f4), (std::vector<int>{kGlobalReleased}));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_EQ(seenAt, (std::vector<std::pair<int, int>>{{110, 110}, {120, 115}}));
    (void)box;
}

// A quick click, its press and release both between two frames: the next frame has both edges
// and raises the global pressed event before the released one, as for a slower click; the button
// is never held.
TEST_F(InputEventsTest, PressAndReleaseWithinOneFrameShowBothEdges) {
    Pointer(0, 0, 16);
    Button(true, 5, 5);
    Button(false, 5, 5);
    const auto f = Frame();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    const auto rows = RowsOf(f);
    const auto pressed = std::find(rows.begin(), rows.end(), kGlobalPressed);
    const auto released = std::find(rows.begin(), rows.end(), kGlobalReleased);
    ASSERT_NE(pressed, rows.end());
    ASSERT_NE(released, rows.end());
    EXPECT_LT(pressed, released);
    Frame();
    EXPECT_FALSE(IO_ButtonPressed(1, 0));
    EXPECT_FALSE(IO_ButtonReleased(1, 0));
}

TEST_F(InputEventsTest, ClickOnOverlappingInstancesReachesEveryOneUnderThePointer) {
    CInstance* front = Pointer(0, 0, 40, -100);
    CInstance* middle = Pointer(10, 10, 20, 0);
    CInstance* back = Pointer(5, 5, 30, 100);
    CInstance* away = Pointer(200, 200, 16, 0);
    Motion(15, 15);
    Button(true, 15, 15);
    auto f = Frame();
    EXPECT_EQ(SelvesOf(f, kLeftPressed), (std::set<int>{front->id, middle->id, back->id}));
    EXPECT_EQ(SelvesOf(f, kGlobalPressed), (std::set<int>{front->id, middle->id, back->id, away->id}));
    EXPECT_EQ(SelvesOf(f, kEnter), (std::set<int>{front->id, middle->id, back->id}));
    // The edges of a click: pressed then held, all pressed before any held.
    const auto rows = RowsOf(f);
    const auto lastPressed = std::find(rows.rbegin(), rows.rend(), kGlobalPressed);
    const auto firstHeld = std::find(rows.begin(), rows.end(), kLeftHeld);
    EXPECT_LT(std::distance(rows.begin(), lastPressed.base()), std::distance(rows.begin(), firstHeld) + 1);
    // At (34, 34) only the front (40 wide) and back (5 to 35, the right edge outside) boxes remain:
    // the middle one is left.
    Motion(34, 34);
    auto g = Frame();
    EXPECT_EQ(SelvesOf(g, kLeftHeld), (std::set<int>{front->id, back->id}));
    EXPECT_EQ(SelvesOf(g, kLeave), (std::set<int>{middle->id}));
}

TEST_F(InputEventsTest, WheelNotchesRaiseUpAndDownOnEveryInstance) {
    Pointer(0, 0, 8);
    Pointer(300, 300, 8);
    Motion(500, 400);
    Wheel(1);
    auto f1 = Frame();
    EXPECT_EQ(Count(f1, kWheelUp), 2);
    EXPECT_EQ(Count(f1, kWheelDown), 0);
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 1.0f);
    Wheel(-2);
    auto f2 = Frame();
    EXPECT_EQ(Count(f2, kWheelDown), 2);
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), -2.0f);
    auto f3 = Frame();
    EXPECT_EQ(Count(f3, kWheelUp) + Count(f3, kWheelDown), 0);
    EXPECT_FLOAT_EQ(IO_GetWheelDeltaY(0), 0.0f);
}

TEST_F(InputEventsTest, MousePositionInWindowAndRoom) {
    Motion(123, 45);
    Frame();
    EXPECT_EQ(Input_GetDeviceRawX(0), 123);
    EXPECT_EQ(Input_GetDeviceRawY(0), 45);
    EXPECT_EQ(Window_GetDeviceMouseX(0), 123); // no room scaling without a room
    EXPECT_EQ(Window_GetDeviceMouseY(0), 45);
    EXPECT_EQ(Input_GetDeviceRawX(10), 0);
}

// With the game's option to read the cursor every frame, the mouse is where the cursor is while the
// window is in front; otherwise, and without the option, where the last mouse move left it.
TEST_F(InputEventsTest, TheCursorIsReadEveryFrameWhenTheGameAsksAndTheWindowIsInFront) {
    struct Case {
        const char* what;
        bool option, inFront;
        int x, y;
    };
    const Case cases[] = {
        {"asked, in front", true, true, 77, 88},
        {"asked, behind another window", true, false, 10, 20},
        {"not asked", false, true, 10, 20},
    };
    bool (*const kept)(int*, int*) = g_IoReadCursor;
    for (const Case& c : cases) {
        g_Options.keyStateSetting = c.option;
        g_IoReadCursor =
            c.inFront ? +[](int* x, int* y) { return *x = 77, *y = 88, true; } : +[](int*, int*) { return false; };
        Motion(10, 20);
        Frame();
        EXPECT_EQ(Input_GetDeviceRawX(0), c.x) << c.what;
        EXPECT_EQ(Input_GetDeviceRawY(0), c.y) << c.what;
    }
    g_Options.keyStateSetting = false;
    g_IoReadCursor = kept;
}

// An instance on a layer drawn in view space (flag 0x2000000) is tested at the mouse's room point
// less the position of the camera of the view under the mouse, while the room has views; at the
// room point otherwise, as every other instance is.
TEST_F(InputEventsTest, AnInstanceInViewSpaceIsHitAtThePointInItsView) {
    const WindowViewServices kept = g_WindowViewServices;
    g_WindowViewServices.roomSize = [](int* w, int* h) { return *w = 640, *h = 480, true; };
    g_WindowViewServices.roomViewVisible = [](int view) { return view == 0; };
    g_WindowViewServices.cameraExists = [](int) { return false; }; // the port maps the window as it is
    CCamera* camera = g_CameraManager.CreateCamera();
    camera->x = 100, camera->y = 50;
    WindowView_Set(0, 0, 0, 640, 480, 100, 50, 640, 480, 0, -1, camera->id);
    CInstance* inView = Pointer(20, 20, 10);
    inView->m_instanceFlags |= kInstanceExempt;
    CInstance* inRoom = Pointer(120, 70, 10);
    for (const bool views : {true, false}) {
        Run_Room->viewsEnabled = views;
        Motion(125, 75);
        Button(true, 125, 75);
        const auto f = Frame();
        Button(false, 125, 75);
        Frame();
        EXPECT_EQ(SelvesOf(f, kLeftPressed),
                  views ? (std::set<int>{inView->id, inRoom->id}) : std::set<int>{inRoom->id})
            << (views ? "views" : "no views");
    }
    Run_Room->viewsEnabled = false;
    WindowViews_Reset();
    g_CameraManager.DestroyCamera(camera->id);
    g_WindowViewServices = kept;
}

TEST_F(InputEventsTest, MouseMovementPerFrameAndFromTheCentreWhileLocked) {
    Motion(100, 100);
    Frame();
    Motion(130, 90);
    Frame();
    EXPECT_EQ(Window_GetMouseDeltaX(), 30);
    EXPECT_EQ(Window_GetMouseDeltaY(), -10);
    Window_SetMouseLocked(true); // ten frames to settle, then from the centre (320, 240)
    for (int k = 0; k < 10; ++k) {
        Frame();
        EXPECT_EQ(Window_GetMouseDeltaX(), 0) << k;
    }
    Motion(325, 230);
    Frame();
    EXPECT_EQ(Window_GetMouseDeltaX(), 5);
    EXPECT_EQ(Window_GetMouseDeltaY(), -10);
    Window_SetMouseLocked(false);
}

TEST_F(InputEventsTest, ClearedButtonGivesNoReleaseUntilItPhysicallyGoesUp) {
    Button(true, 1, 1);
    Frame();
    IO_ClearButton(1, 0);
    Frame();
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_FALSE(IO_ButtonReleased(1, 0));
    Button(false, 1, 1);
    Frame();
    EXPECT_TRUE(IO_ButtonReleased(1, 0));
}

TEST_F(InputEventsTest, TouchContactsBecomeDevicesWithTheirOwnFirstButton) {
    auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.windowID = Win();
        e.tfinger.fingerId = id;
        e.tfinger.x = x, e.tfinger.y = y;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f);
    finger(SDL_FINGERDOWN, 12, 0.25f, 0.75f);
    Frame();
    EXPECT_TRUE(IO_ButtonPressed(1, 0));
    EXPECT_TRUE(IO_ButtonPressed(1, 1));
    EXPECT_EQ(Input_GetDeviceRawX(1), 160);
    EXPECT_EQ(Input_GetDeviceRawY(1), 360);
    finger(SDL_FINGERUP, 12, 0.25f, 0.75f);
    Frame();
    EXPECT_TRUE(IO_ButtonDown(1, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 1));
    EXPECT_TRUE(IO_ButtonReleased(1, 1));
    finger(SDL_FINGERUP, 11, 0.5f, 0.5f);
    Frame();
    EXPECT_FALSE(IO_ButtonDown(1, 0));
}

TEST_F(InputEventsTest, NewInstanceUnderTheMouseEntersOnceAndOneMadeDuringAPassWaits) {
    Motion(5, 5);
    Frame();
    CInstance* first = Pointer(0, 0, 16);
    CInstance* made = nullptr;
    g_rowBody[kEnter] = [&](int, CInstance*, CInstance*) {
        if (!made) made = Pointer(0, 0, 16);
    };
    auto f1 = Frame();
    EXPECT_EQ(SelvesOf(f1, kEnter), (std::set<int>{first->id}));
    ASSERT_NE(made, nullptr);
    auto f2 = Frame();
    EXPECT_EQ(SelvesOf(f2, kEnter), (std::set<int>{made->id}));
    EXPECT_EQ(Count(Frame(), kEnter), 0);
    // One made away from the mouse gets neither event.
    Pointer(300, 300, 16);
    auto f3 = Frame();
    EXPECT_EQ(Count(f3, kEnter) + Count(f3, kLeave), 0);
}

// ---- Bad input.

TEST_F(InputEventsTest, KeyCodesOutsideTheTableAreIgnored) {
    Key(static_cast<SDL_Scancode>(511), 0x40000FFF, true);
    Frame();
    IO_KeyDownMsg(300, 0, false);
    IO_KeyDownMsg(-5, 0, false);
    IO_KeyUpMsg(1 << 20, 0);
    IO_SetKeyMap(kVkA, 400); // a mapping beyond the table drops the key
    Key(SDL_SCANCODE_A, SDLK_a, true);
    Frame();
    for (int k = 0; k < 256; ++k) EXPECT_FALSE(IO_KeyDown(k)) << k;
    EXPECT_FALSE(IO_KeyPressed(-1));
    EXPECT_FALSE(IO_KeyReleased(300));
}

// Keys at either end of a run of eight codes (the pass reads the key table eight keys at a time):
// each raises its own events, in the frame it is pressed and released, and in no later frame.
TEST_F(InputEventsTest, KeysAtTheEdgesOfARunOfEightRaiseTheirEvents) {
    struct Case {
        SDL_Scancode sc;
        SDL_Keycode sym;
        int vk;
    };
    const Case cases[] = {{SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 8},
                          {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16},
                          {SDL_SCANCODE_F1, SDLK_F1, 0x70},
                          {SDL_SCANCODE_F8, SDLK_F8, 0x77}};
    std::vector<qfbuild::ObjectEventDesc> rows;
    for (int i = 0; i < 4; ++i) {
        rows.push_back({EVENT_KEYBOARD, cases[i].vk, 16 + 2 * i});
        rows.push_back({EVENT_KEYRELEASE, cases[i].vk, 17 + 2 * i});
    }
    LoadObjects({Obj("edges", -1, rows)});
    ObjectLists_Build();
    Make(0);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].vk);
        Key(cases[i].sc, cases[i].sym, true);
        Key(cases[i].sc, cases[i].sym, false);
        EXPECT_EQ(RowsOf(Frame()), (std::vector<int>{16 + 2 * i, 17 + 2 * i}));
        EXPECT_TRUE(Frame().empty());
    }
}

TEST_F(InputEventsTest, ReleasesForAWindowThatIsGoneStillReleaseTheKeyAndButton) {
    Key(SDL_SCANCODE_A, SDLK_a, true);
    Button(true, 1, 1);
    Frame();
    ASSERT_TRUE(IO_KeyDown(kVkA));
    constexpr std::uint32_t kGone = 0x7FFF;
    Key(SDL_SCANCODE_B, SDLK_b, true, false, 0, kGone); // a press for it is dropped
    Key(SDL_SCANCODE_A, SDLK_a, false, false, 0, kGone);
    Button(false, 1, 1, SDL_BUTTON_LEFT, kGone);
    Frame();
    EXPECT_FALSE(IO_KeyDown(kVkB));
    EXPECT_FALSE(IO_KeyDown(kVkA));
    EXPECT_TRUE(IO_KeyReleased(kVkA));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
}

TEST_F(InputEventsTest, TenThousandEventsInOneFrameLoseNoKeyUp) {
    Make(0);
    const SDL_Scancode keys[] = {SDL_SCANCODE_A, SDL_SCANCODE_B, SDL_SCANCODE_C, SDL_SCANCODE_D};
    const SDL_Keycode syms[] = {SDLK_a, SDLK_b, SDLK_c, SDLK_d};
    for (int n = 0; n < 10000 / 4; ++n) {
        const int k = n % 4;
        Key(keys[k], syms[k], true, n >= 4);
        Text("z");
        Motion(n % 640, n % 480);
        Key(keys[k], syms[k], false);
    }
    auto f = Frame();
    for (int k = 0; k < 256; ++k) EXPECT_FALSE(IO_KeyDown(k)) << k;
    EXPECT_TRUE(IO_KeyReleased(kVkA));
    EXPECT_EQ(Count(f, kReleaseA), 1);
    // Full at 1,023 characters twice: it restarts after the 1,024th and the 2,046th.
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), 456u);
    EXPECT_EQ(Input_GetDeviceRawX(0), 2499 % 640);
}

} // namespace

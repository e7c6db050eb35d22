// The keyboard, mouse and system built-ins through the function table, on input state set by the
// message setters and one input step per frame.
#include "Files/Buffer/IBuffer.h"
#include "Files/Buffer/SavedFields.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Function/Function_Services.h"
#include "Files/Function/Zandor_Functions.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Networking/Net_Socket.h"
#include "Host/Input/VkMap.h"
#include "support/InputStart.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

class InputBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        consoles_.To(g_DebugConsole, &console_);
        Function_ResetRegistry();
        Function_Interaction_Register();
        Function_Zandor_Register();
        test_support::Input_StartClean();
    }
    void TearDown() override {
        Function_ResetRegistry();
        consoles_.Restore();
    }
    static double Call(const char* name, std::vector<double> args = {}) { return CallValue(name, args).val; }
    static RValue CallValue(const char* name, std::vector<double> args = {}) {
        int id = -1;
        EXPECT_TRUE(Function_FindIdByName(name, &id)) << name;
        const char* n = nullptr;
        BuiltinFunction fn = nullptr;
        int argc = 0;
        Function_GetEntry(id, &n, &fn, &argc);
        std::vector<RValue> a(args.size());
        for (std::size_t k = 0; k < args.size(); ++k) a[k].InitNumber(args[k]);
        RValue r;
        r.InitNumber(-12345);
        fn(r, nullptr, nullptr, static_cast<int>(a.size()), a.data());
        return r;
    }
    test_support::TestConsole console_;
    test_support::ConsoleRedirect consoles_;
};

TEST_F(InputBuiltinsTest, KeyTestsFollowTheNoKeyAnyKeyRule) {
    struct Case {
        const char* name;
        double key;
        double nothing, held; // with no key, with A held since the frame before
    };
    const Case cases[] = {
        {"keyboard_check", 0, 1, 0},
        {"keyboard_check", 1, 0, 1},
        {"keyboard_check", 65, 0, 1},
        {"keyboard_check", 66, 0, 0},
        {"keyboard_check", 256, 0, 0},
        {"keyboard_check", -1, 0, 0},
        {"keyboard_check_pressed", 1, 0, 0},
        {"keyboard_check_pressed", -1, 0, 0},
        {"keyboard_check_released", 300, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {c.key}), c.nothing) << c.name << " " << c.key;
    IO_KeyDownMsg(65, 0, false);
    IO_Step();
    EXPECT_EQ(Call("keyboard_check_pressed", {1}), 1);
    IO_Step();
    for (const Case& c : cases) EXPECT_EQ(Call(c.name, {c.key}), c.held) << c.name << " " << c.key;
    EXPECT_TRUE(Keyboard_CheckKey(65));
    EXPECT_FALSE(Keyboard_CheckKey(0));
    EXPECT_FALSE(Keyboard_CheckKey(1u << 31));
    // keyboard_clear drops the key at once; no release edge follows.
    Call("keyboard_clear", {65});
    EXPECT_EQ(Call("keyboard_check", {65}), 0);
    IO_Step();
    EXPECT_EQ(Call("keyboard_check_released", {65}), 0);
    EXPECT_EQ(Call("keyboard_check", {0}), 1);
}

// keyboard_check_direct reads the keys the system holds now: not the frame's state, not the key
// map. SDL keeps that state in its own array, which the test sets as a key press would.
TEST_F(InputBuiltinsTest, KeyboardCheckDirectReadsTheSystemsKeysNotTheFrames) {
    Uint8* system = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    ASSERT_NE(system, nullptr);
    struct Case {
        const char* what;
        SDL_Scancode held; // SDL_SCANCODE_UNKNOWN: none
        bool message;      // the key message of A came in and a frame saw it
        double a, any, lshift;
    };
    const Case cases[] = {
        {"A held by the system only", SDL_SCANCODE_A, false, 1, 1, 0},
        {"A in the frame only", SDL_SCANCODE_UNKNOWN, true, 0, 0, 0},
        {"left Shift held", SDL_SCANCODE_LSHIFT, false, 0, 1, 1},
        {"nothing", SDL_SCANCODE_UNKNOWN, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        test_support::Input_StartClean();
        Call("keyboard_set_map", {65, 66}); // the map changes what the messages set, not the system
        if (c.message) IO_KeyDownMsg(65, 0, false), IO_Step();
        if (c.held != SDL_SCANCODE_UNKNOWN) system[c.held] = 1;
        EXPECT_EQ(Call("keyboard_check_direct", {65}), c.a) << c.what;
        EXPECT_EQ(Call("keyboard_check_direct", {66}), 0) << c.what;
        EXPECT_EQ(Call("keyboard_check_direct", {1}), c.any) << c.what;
        EXPECT_EQ(Call("keyboard_check_direct", {160}), c.lshift) << c.what;
        if (c.held != SDL_SCANCODE_UNKNOWN) system[c.held] = 0;
        Call("keyboard_unset_map");
    }
}

TEST_F(InputBuiltinsTest, ButtonTestsFollowTheNoButtonAnyButtonRule) {
    EXPECT_EQ(Call("mouse_check_button", {0}), 1);
    IO_ButtonDownMsg(4, 0, 0); // button 4 counts for "no button" too
    IO_Step();
    EXPECT_EQ(Call("mouse_check_button", {0}), 0);
    EXPECT_EQ(Call("mouse_check_button", {-1}), 1);
    EXPECT_EQ(Call("mouse_check_button_pressed", {4}), 1);
    EXPECT_EQ(Call("mouse_check_button", {6}), 0);
    EXPECT_EQ(Call("device_mouse_check_button", {0, 4}), 1);
    EXPECT_EQ(Call("device_mouse_check_button", {1, 4}), 0);
    IO_ButtonUpMsg(4, 0, 0);
    IO_Step();
    EXPECT_EQ(Call("mouse_check_button_released", {-1}), 1);
    EXPECT_EQ(Call("device_mouse_raw_x", {10}), 0);
}

// A press and its release that both come between two frames (a quick click, a key tap) are
// pressed and released in the next frame and held in none; a press seen by a frame before its
// release is released alone.
TEST_F(InputBuiltinsTest, TapsWithinOneFrameArePressedAndReleased) {
    struct Case {
        const char* name;
        bool key;          // a key (65) or the left button
        bool downSeen;     // a frame ran between the press and the release
        double pressed[2]; // in the frame after the release, then in the one after that
        double released[2];
    };
    static const Case kCases[] = {
        {"a key tapped within one frame", true, false, {1, 0}, {1, 0}},
        {"a key held across a frame", true, true, {0, 0}, {1, 0}},
        {"a click within one frame", false, false, {1, 0}, {1, 0}},
        {"a click held across a frame", false, true, {0, 0}, {1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test_support::Input_StartClean();
        if (c.key)
            IO_KeyDownMsg(65, 0, false);
        else
            IO_ButtonDownMsg(1, 0, 0);
        if (c.downSeen) IO_Step();
        if (c.key)
            IO_KeyUpMsg(65, 0);
        else
            IO_ButtonUpMsg(1, 0, 0);
        for (int frame = 0; frame < 2; ++frame) {
            IO_Step();
            if (c.key) {
                EXPECT_EQ(Call("keyboard_check_pressed", {65}), c.pressed[frame]) << frame;
                EXPECT_EQ(Call("keyboard_check_released", {65}), c.released[frame]) << frame;
                EXPECT_EQ(Call("keyboard_check", {65}), 0) << frame;
            } else {
                EXPECT_EQ(Call("mouse_check_button_pressed", {1}), c.pressed[frame]) << frame;
                EXPECT_EQ(Call("mouse_check_button_released", {1}), c.released[frame]) << frame;
                EXPECT_EQ(Call("mouse_check_button", {1}), 0) << frame;
            }
        }
    }
}

// A chord whose keys all come between two frames, or with a frame between the modifier's press
// and the rest (a program sending "ctrl+a": Control down, A down, A up, Control up): the frame that
// sees the key sees its modifier held, and the modifier's release comes in the frame after. Each
// script is messages ("d17" down, "u17" up, "c17" keyboard_clear, "x98" the character 98 typed)
// and frames ("|"); each frame names the keys it holds (h), presses (p) and releases (r), and the
// typed text (s:). What comes after a chord's late release waits for the frame after the chord's.
TEST_F(InputBuiltinsTest, AChordsModifierStaysHeldForTheFrameOfItsKey) {
    struct Case {
        const char* name;
        const char* script;
        const char* frames; // what each "|" frame shows, frames split by "|"
    };
    static const Case kCases[] = {
        {"ctrl+a with a frame after Control's press", "d17|d65 u65 u17||", "17hp|17h 65pr|17r"},
        {"ctrl+a within one frame", "d17 d65 u65 u17||", "17hp 65pr|17r"},
        {"ctrl+a held across frames", "d17|d65|u65 u17|", "17hp|17h 65hp|17r 65r"},
        {"shift+left with a frame after Shift's press", "d16|d37 u37 u16||", "16hp|16h 37pr|16r"},
        {"two chords in one gap act a frame each", "d17|d65 u65 u17 d17 d67 u67 u17|||",
         "17hp|17h 65pr|17hpr 67pr|17r"},
        {"a letter typed right after the chord waits for the next frame", "d17|d65 u65 u17 d67 x99 u67||",
         "17hp|17h 65pr|17r 67pr s:c"},
        {"letters after a chord within one gap", "d17 d65 u65 u17 x98 x99||", "17hp 65pr|17r s:bc"},
        {"a chord cleared by the script keeps what came after it", "d17|d65 u65 u17 x98|c17|", "17hp|17h 65pr|s:b"},
        {"Control tapped alone", "d17 u17|", "17pr"},
        {"Control let go before A goes down", "d17|u17 d65 u65|", "17hp|17r 65pr"},
        {"Control held on over the chord", "d17|d65 u65||u17|", "17hp|17h 65pr|17h|17r"},
        {"a chord's Control cleared by a script before its late release", "d17|d65 u65 u17|c17|", "17hp|17h 65pr|"},
        {"A held while Control comes and goes", "d65|d17 u17|u65|", "65hp|17pr 65h|65r"},
        // A frame does not see the order of BackSpace and a letter: the letter waits for the next.
        {"a letter typed right after BackSpace waits for the next frame", "x97 d8 x8 u8 d72 x104 u72||",
         "8pr|72pr s:h"},
        {"BackSpace held while the letter goes down", "d8 x8 d72 x104 u8 u72||", "8hp|8r 72pr s:h"},
        {"BackSpace after the letter erases it in the same frame", "d72 x104 u72 d8 x8 u8|", "8pr 72pr"},
        {"ctrl+a, BackSpace and a letter in one gap: a frame each", "d17|d65 u65 u17 d8 x8 u8 d72 x104 u72|||",
         "17hp|17h 65pr|8pr 17r|72pr s:h"},
        {"BackSpace tapped twice, then a letter", "d8 x8 u8 d8 x8 u8 d72 x104 u72||", "8pr|72pr s:h"},
    };
    auto shown = [] {
        std::string out;
        for (int key : {8, 16, 17, 37, 65, 67, 72}) {
            std::string flags;
            if (Call("keyboard_check", {double(key)})) flags += 'h';
            if (Call("keyboard_check_pressed", {double(key)})) flags += 'p';
            if (Call("keyboard_check_released", {double(key)})) flags += 'r';
            if (!flags.empty()) out += (out.empty() ? "" : " ") + std::to_string(key) + flags;
        }
        const std::string typed = IO_GetKeyboardString();
        if (!typed.empty()) out += (out.empty() ? "s:" : " s:") + typed;
        return out;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        test_support::Input_StartClean();
        std::string seen, word;
        bool first = true;
        for (const char* p = c.script;; ++p) {
            if (*p && *p != ' ' && *p != '|') {
                word += *p;
                continue;
            }
            if (!word.empty()) {
                const int key = std::stoi(word.substr(1));
                if (word[0] == 'd') IO_KeyDownMsg(key, 0, false);
                if (word[0] == 'u') IO_KeyUpMsg(key, 0);
                if (word[0] == 'c') IO_ClearKey(key);
                if (word[0] == 'x') IO_CharMsg(key);
                word.clear();
            }
            if (!*p) break;
            if (*p != '|') continue;
            IO_Step();
            seen += (first ? "" : "|") + shown();
            first = false;
        }
        EXPECT_EQ(seen, c.frames);
    }
}

TEST_F(InputBuiltinsTest, SimulatedKeysAndTheKeyMap) {
    Call("keyboard_key_press", {0});
    Call("keyboard_key_press", {255});
    IO_Step();
    EXPECT_EQ(Call("keyboard_check", {1}), 0);
    Call("keyboard_key_press", {70});
    IO_Step();
    EXPECT_EQ(Call("keyboard_check_pressed", {70}), 1);
    Keyboard_ReleaseSimulatedKeys();
    IO_Step();
    EXPECT_EQ(Call("keyboard_check_released", {70}), 1);
    Call("keyboard_set_map", {65, 66});
    EXPECT_EQ(Call("keyboard_get_map", {65}), 66);
    EXPECT_EQ(Call("keyboard_get_map", {400}), 400);
    IO_KeyDownMsg(65, 0, false);
    IO_Step();
    EXPECT_EQ(Call("keyboard_check", {66}), 1);
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {65}), 65);
    EXPECT_EQ(Call("keyboard_virtual_status"), 1);
    Call("keyboard_virtual_hide");
    EXPECT_EQ(Call("keyboard_virtual_status"), 0);
}

// Setting Num Lock to the state it has does nothing; to the other state it turns it and presses
// and releases the Num Lock key (144) as the system's would.
TEST_F(InputBuiltinsTest, SetNumlockTogglesTheStateWithAKeyPress) {
    const bool was = Host::Keyboard_NumLock();
    Call("keyboard_set_numlock", {was ? 1.0 : 0.0});
    IO_Step();
    EXPECT_EQ(Call("keyboard_check_released", {144}), 0);
    Call("keyboard_set_numlock", {was ? 0.0 : 1.0});
    IO_Step();
    EXPECT_EQ(Call("keyboard_get_numlock"), was ? 0 : 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {144}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {144}), 1);
    Call("keyboard_set_numlock", {was ? 1.0 : 0.0});
    IO_Step();
    EXPECT_EQ(Call("keyboard_get_numlock"), was ? 1 : 0);
}

// The composition window is placed only once keyboard_virtual_hide detached the context.
TEST_F(InputBuiltinsTest, VirtualKeyboardPositionWaitsForAHide) {
    int x = -1, y = -1;
    const bool placed = Host::TextInput_Position(&x, &y);
    Call("keyboard_virtual_set_position", {30, 40});
    int nx = -1, ny = -1;
    EXPECT_EQ(Host::TextInput_Position(&nx, &ny), placed);
    EXPECT_EQ(nx, x);
    EXPECT_EQ(ny, y);
    Call("keyboard_virtual_hide");
    Call("keyboard_virtual_set_position", {30, 40});
    ASSERT_TRUE(Host::TextInput_Position(&nx, &ny));
    EXPECT_EQ(nx, 30);
    EXPECT_EQ(ny, 40);
    Call("keyboard_virtual_show", {0, 0, 0, 0});
    Call("keyboard_virtual_set_position", {5, 6});
    ASSERT_TRUE(Host::TextInput_Position(&nx, &ny));
    EXPECT_EQ(nx, 5);
}

TEST_F(InputBuiltinsTest, LastKeyAndCharacterSetters) {
    IO_KeyDownMsg(65, 0, false);
    IO_SetLastKey(90);
    IO_Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
    EXPECT_EQ(IO_GetLastKey(), 90);
    IO_SetLastChar(0x1FF);
    EXPECT_EQ(IO_GetLastChar(), -1);
    IO_SetKeyboardKey(300);
    IO_SetKeyboardKey(12);
    EXPECT_EQ(IO_GetKeyboardKey(), 12);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    IO_SetKeyboardString("\xF0\x9F\x99\x82!");
    EXPECT_STREQ(IO_GetKeyboardString(), "\xF0\x9F\x99\x82!");
}

TEST_F(InputBuiltinsTest, PauseFlagLastsExactlyOneFrame) {
    Runner_RequestPauseEvent();
    EXPECT_EQ(Call("os_is_paused"), 0);
    Runtime_PauseEventStep();
    EXPECT_EQ(Call("os_is_paused"), 1);
    Runtime_PauseEventStep();
    EXPECT_EQ(Call("os_is_paused"), 0);
    EXPECT_EQ(console_.text, "Pause event has been registered for this frame\nPause event has been unregistered\n");
}

TEST_F(InputBuiltinsTest, SystemQueriesAndTheGuiSize) {
    EXPECT_EQ(Call("code_is_compiled"), 1);
    Network_SetInterfaceSource([] {
        NetInterface eth;
        eth.name = "eth0", eth.up = true, eth.family = AF_INET, eth.address[0] = 10;
        return std::vector<NetInterface>{eth};
    });
    EXPECT_EQ(Call("os_is_network_connected"), 1);
    Network_SetInterfaceSource(nullptr);
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    EXPECT_EQ(Call("os_is_network_connected", {7}), 0);
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    EXPECT_EQ(Call("display_get_dpi_x") > 0, true);
    const RValue info = CallValue("os_get_info");
    ASSERT_EQ(info.kind, VALUE_REF);
    const int map = static_cast<std::int32_t>(info.v64 & 0xFFFFFFFF);
    EXPECT_TRUE(DsMap_Exists(map));
    DestroyDsMap(map, true);
    EXPECT_FALSE(Platform_GetMachineGuid().empty());
}

// The GUI size built-ins set what the GUI drawing reads; the width and height follow the set size,
// else the window's when maximised or without an application surface, else the surface's, over
// the scale.
TEST_F(InputBuiltinsTest, TheGuiSizeIsWhatTheGuiDrawingReads) {
    Call("display_set_gui_maximise", {2, 3, 5, 6});
    EXPECT_TRUE(g_GuiSettings.maximise);
    EXPECT_EQ(g_GuiSettings.width, -1);
    EXPECT_EQ(g_GuiSettings.maxScaleX, 2);
    EXPECT_EQ(g_GuiSettings.maxScaleY, 3);
    EXPECT_EQ(g_GuiSettings.offsetX, 5);
    EXPECT_EQ(g_GuiSettings.offsetY, 6);
    EXPECT_EQ(Call("display_get_gui_width"), Window_GetClientWidth() / 2);
    EXPECT_EQ(Call("display_get_gui_height"), Window_GetClientHeight() / 3);
    Call("display_set_gui_size", {640, 360});
    EXPECT_FALSE(g_GuiSettings.maximise);
    EXPECT_EQ(g_GuiSettings.maxScaleX, 1);
    EXPECT_EQ(g_GuiSettings.offsetX, 2147483648.0);
    EXPECT_EQ(Call("display_get_gui_width"), 640);
    EXPECT_EQ(Call("display_get_gui_height"), 360);
    // While the GUI is being drawn, its transform follows at once: GUI x maps to window x times
    // the drawn width over the GUI width.
    float inverse[16];
    std::memcpy(inverse, g_GuiInverse, sizeof inverse);
    g_DrawingGui = true;
    Call("display_set_gui_size", {100, 50});
    GuiTransform t;
    GUI_ComputeTransform(&t);
    EXPECT_EQ(g_GuiInverse[0], t.inverse[0]);
    Call("display_set_gui_size", {200, 50});
    EXPECT_FLOAT_EQ(g_GuiInverse[0], 2 * t.inverse[0]);
    g_DrawingGui = false;
    // The transform and the input's window-to-GUI matrix it set go back for the tests after.
    std::memcpy(g_GuiInverse, inverse, sizeof inverse);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    Input_SetWindowToGuiMatrix(identity);
    // (-1, -1) leaves the defaults: scale 1, no offset.
    Call("display_set_gui_maximise", {-1, -1});
    EXPECT_EQ(g_GuiSettings.maxScaleX, 1.0f);
    EXPECT_EQ(g_GuiSettings.offsetX, 2147483648.0);
    // Not maximised and no size set: the application surface's size while the frame uses it.
    g_GuiSettings = GuiSettings{};
    const bool inUse = g_AppSurface.inUse;
    g_AppSurface.inUse = false;
    EXPECT_EQ(Call("display_get_gui_width"), Window_GetClientWidth());
    int appW = 0, appH = 0;
    GR_GetAppSurfaceSize(&appW, &appH);
    GR_SetAppSurfaceSizeRaw(Window_GetClientWidth() / 4, 123);
    g_AppSurface.inUse = true;
    EXPECT_EQ(Call("display_get_gui_width"), Window_GetClientWidth() / 4);
    EXPECT_EQ(Call("display_get_gui_height"), 123);
    g_AppSurface.inUse = inUse;
    GR_SetAppSurfaceSizeRaw(appW, appH);
    g_GuiSettings = GuiSettings{};
}

TEST_F(InputBuiltinsTest, VirtualKeyFollowsATouchThatSlidesInAndOut) {
    const double handle = Call("virtual_key_add", {100, 100, 50, 50, 65});
    ASSERT_EQ(handle, 1);
    IOPointerSlot* slots = IO_PointerSlots();
    auto touch = [&](int x, int y, bool down) {
        slots[3] = {down ? static_cast<std::int32_t>(0x80000002u) : 0, x, y, 0, down ? 7 : -1};
        IO_SavePreviousState();
        IO_Step();
    };
    touch(90, 90, true); // outside
    EXPECT_FALSE(IO_KeyDown(65));
    touch(120, 120, true); // slid in: held and pressed
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyPressed(65));
    touch(130, 130, true); // still in: held, no new edge
    EXPECT_TRUE(IO_KeyDown(65));
    EXPECT_FALSE(IO_KeyPressed(65));
    touch(150, 130, true); // the far edge is outside: released
    EXPECT_FALSE(IO_KeyDown(65));
    EXPECT_TRUE(IO_KeyReleased(65));
    // The frame copy is consumed: without a new report nothing touches the key.
    slots[3] = {static_cast<std::int32_t>(0x80000002u), 120, 120, 0, 7};
    IO_SavePreviousState();
    IO_Step();
    EXPECT_TRUE(IO_KeyPressed(65));
    IO_Step();
    EXPECT_TRUE(IO_KeyReleased(65));
    slots[3] = {0, 0, 0, 0, -1};
}

TEST_F(InputBuiltinsTest, VirtualKeyTableIsFullAtOneHundredTwentyEightAndRefusesBadHandles) {
    for (int k = 0; k < kVirtualKeyCount; ++k) ASSERT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), k + 1);
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), -1);
    Call("virtual_key_delete", {5});
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), 5);
    g_ErrorSuppress = true;
    for (double bad : {0.0, 129.0, -3.0}) {
        g_ErrorRaised = false;
        Call("virtual_key_delete", {bad});
        EXPECT_TRUE(g_ErrorRaised) << bad;
    }
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    VirtualKey_DeleteAll();
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), 1);
}

// A saved table gives the table its own record count: with two records, a third key finds no
// record and the handle 3 names none.
TEST_F(InputBuiltinsTest, ALoadedVirtualKeyTableHasTheStoredCount) {
    IBuffer saved(64, buffer_grow, 1);
    const SavedWriter w{&saved};
    w.I32(854);
    w.I32(2);
    for (int k = 0; k < 2; ++k) {
        w.I16(0), w.I16(k);
        for (int field = 0; field < 10; ++field) w.I32(0);
    }
    saved.Seek(0);
    ASSERT_TRUE(VirtualKeys_Load(&saved));
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), 1);
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), 2);
    EXPECT_EQ(Call("virtual_key_add", {0, 0, 1, 1, 66}), -1);
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    Call("virtual_key_show", {3});
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorSuppress = false;
    g_ErrorRaised = false;
    VirtualKeys_Init();
}

} // namespace

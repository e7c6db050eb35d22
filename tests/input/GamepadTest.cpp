// Gamepads: the code schemes and mappings on records, and whole pads from SDL's virtual joysticks
// attached, moved and detached between frames, read through the built-ins.
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Input_Services.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Event_Passes.h"
#include "Host/Input/Pads.h"
#include "support/BuiltinByName.h"
#include "support/ShellTempFolder.h"
#include "support/TestConsole.h"
#include "support/TestSupport.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Checks gamepads at three levels: bare CGamepad and mapping records fed with plain arrays, the
// mapping database, and SDL virtual joysticks read through script built-ins called by name. A
// device test attaches a joystick, lets Gamepad_Init or a device-change call find it, changes its
// state, runs Frame for one poll and then reads with Call or CallText. The standard pad turns up
// in slot 0 and the raw device in slot 4, and the two kinds translate script constants
// differently. Connection changes arrive as queued requests, which TakeSystemEvents drains. The
// registry, the database, the queue and SDL's joysticks outlive a test, so the fixture clears them
// on both sides.
RValue Num(double x) {
    RValue v;
    v.InitNumber(x);
    return v;
}
RValue Str(const char* s) {
    RValue v;
    v.InitUndefined();
    v.SetString(s);
    return v;
}

struct SystemEvent {
    std::string type;
    int pad;
};

// The asynchronous system events posted so far, oldest first; the queue is emptied.
std::vector<SystemEvent> TakeSystemEvents() {
    std::vector<SystemEvent> out;
    for (HTTP_REQ_CONTEXT* r = Http_FirstRequest(); r; r = r->next) {
        int map = -1;
        // A request that completes with another number is passed over: its map is neither read nor
        // destroyed here, but the request itself still goes with the rest at the end.
        if (r->complete(r, r->userData, &map) != 75) continue;
        DsMapValue type, pad;
        DsMap_FindValue(map, "event_type", &type);
        DsMap_FindValue(map, "pad_index", &pad);
        out.push_back({type.text, int(pad.number)});
        // The type and pad index are already copied into the result, so the returned events do not
        // depend on the map.
        DestroyDsMap(map, true);
    }
    // Freed only after the walk, because the loop still needs each request's next pointer. A
    // second call therefore sees only what was posted since this one.
    Http_FreeAllRequests();
    return out;
}

class GamepadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Console output is caught so that tests can count exact messages, such as the one for a
        // bad mapping line.
        consoles_.To(g_OutputConsole, &console_);
        consoles_.To(g_DebugConsole, &debug_);
        // A failure here makes GoogleTest skip the test body, though TearDown still runs.
        ASSERT_TRUE(Host::Pads_Start());
        // Registry and database are emptied before registration, not after it: registering also
        // brings in SDL's own mappings, which a later clearing would throw away.
        Function_ResetRegistry();
        GamepadMapping_FreeDatabase();
        Function_Gamepad_Register();
        // Answers that the window is active whenever asked, so no result hangs on the focus of a
        // real window.
        g_GamepadWindowActive = [] { return true; };
        // A request left by an earlier test would otherwise be counted by the first
        // TakeSystemEvents, and several tests expect exactly one event.
        Http_FreeAllRequests();
    }
    void TearDown() override {
        // The slots go before their devices. The loop below then detaches index 0 until none is
        // left, since the remaining devices move down; a test may therefore end with its joystick
        // still attached.
        Gamepad_FreeAll();
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        Http_FreeAllRequests();
        GamepadMapping_FreeDatabase();
        Function_ResetRegistry();
        consoles_.Restore();
    }
    // A standard pad (SDL's game-controller layout) and a raw device with its own layout.
    static SDL_Joystick* AttachStandard() {
        // Attaching gives a device index, or -1 on failure; opening -1 yields null, which a test
        // can check for. The layout has SDL's full set of axes and buttons and no hat.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        return SDL_JoystickOpen(index);
    }
    static SDL_Joystick* AttachRaw(int axes, int buttons, int hats) {
        // The unknown type keeps SDL from treating the device as a game controller, so the
        // built-ins show its own axis, button and hat counts until a mapping is applied.
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, axes, buttons, hats);
        return SDL_JoystickOpen(index);
    }
    // Takes over the arguments and releases them after the call, so a caller can build them in
    // place and forget them. Only the number of the result is returned; use CallText where the
    // built-in answers with text.
    static double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = test_support::CallBuiltinByName(name, args);
        const double v = r.val;
        r.Release();
        for (RValue& a : args) a.Release();
        return v;
    }
    static std::string CallText(const char* name, std::vector<RValue> args = {}) {
        RValue r = test_support::CallBuiltinByName(name, args);
        // Copied into a std::string before the result is released, so the returned text stands on
        // its own.
        std::string s = r.GetStringOrEmpty();
        r.Release();
        for (RValue& a : args) a.Release();
        return s;
    }
    // One frame's poll, as the input step makes it.
    static void Frame() { Gamepad_Poll(); }
    // Declared before the redirect, so they are destroyed after it and the redirect never outlives
    // the consoles it points to.
    test_support::TestConsole console_, debug_;
    test_support::ConsoleRedirect consoles_;
};

TEST(GamepadRecordTest, CodeSchemesFollowThresholdDeadZoneAndHalves) {
    // Sixteen buttons and four axes, matching the arrays passed to UpdateValues below; axis code 9
    // in the table lies past that count and must read 0.
    CGamepad pad(16, 4);
    struct Case {
        const char* what;
        float deadZone;
        float axis1; // axis 1's value
        int code;    // an axis code read with GetInputValue, or an axis-as-button code with IsInputDown
        float value;
        bool down;
    };
    // With a dead zone of 0.2 the rest of the range is stretched back to 0..1: 0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5. A dead zone of 1 would make that divisor zero, so the sign is
    // expected instead. In the codes, 0x8000 inverts an axis, 0x1000 reads it as a button and
    // 0x2000 picks its negative half.
    const Case cases[] = {
        {"dead zone hides a small value", 0.2f, 0.1f, 1, 0.0f, false},
        {"dead zone rescales", 0.2f, 0.6f, 1, 0.5f, false},
        {"full tilt stays full", 0.2f, -1.0f, 1, -1.0f, false},
        {"no dead zone passes the value", 0.0f, 0.37f, 1, 0.37f, false},
        {"inverted axis", 0.0f, -1.0f, 0x8001, 1.0f, false},
        {"dead zone of 1 gives the sign", 1.0f, -1.0f, 1, -1.0f, false},
        {"negative half as a button", 0.0f, -0.8f, 0x1000 | 0x2000 | 1, 0.0f, true},
        {"positive half of a pulled-down axis", 0.0f, -0.8f, 0x1000 | 1, 0.0f, false},
        {"axis past the count", 0.0f, 0.9f, 9, 0.0f, false},
        {"negative code", 0.0f, 0.9f, -3, 0.0f, false},
    };
    for (const Case& c : cases) {
        pad.SetAxisDeadZone(c.deadZone);
        const float axes[4] = {0, c.axis1, 0, 0};
        // Axes and buttons can be updated apart: null stands for the half that is not supplied.
        pad.UpdateValues(nullptr, axes);
        // Only one of the two expected columns counts for a row. The code -3 also has this bit set
        // in two's complement, so it is checked through IsInputDown.
        if (c.code & 0x1000)
            EXPECT_EQ(pad.IsInputDown(c.code), c.down) << c.what;
        else
            EXPECT_NEAR(pad.GetInputValue(c.code), c.value, 1e-6f) << c.what;
    }
    // A trigger at the threshold is down, just below it up; pressed only in the crossing poll.
    pad.SetAxisDeadZone(0.0f);
    float buttons[16] = {};
    buttons[10] = 0.49f;
    pad.UpdateValues(buttons, nullptr);
    EXPECT_FALSE(pad.IsInputDown(10));
    buttons[10] = 0.5f;
    pad.UpdateValues(buttons, nullptr);
    EXPECT_TRUE(pad.IsInputDown(10));
    EXPECT_TRUE(pad.IsPressed(10));
    // The same values again: the button is still held, but nothing crossed the threshold in this
    // poll, so it no longer counts as pressed.
    pad.UpdateValues(buttons, nullptr);
    EXPECT_FALSE(pad.IsPressed(10));
    buttons[10] = 0.0f;
    pad.UpdateValues(buttons, nullptr);
    EXPECT_TRUE(pad.IsReleased(10));
}

TEST(GamepadRecordTest, ScriptConstantsMapPerSlotKind) {
    struct Case {
        int code, standard, other;
    };
    // Slot 0 stands for the standard kind and slot 4 for the other. Constants without a standard
    // button give -1 there, while the other kind carries on to 27 for 32810. One step further,
    // 32811 is no longer translated and comes back unchanged, and a plain index such as 7 passes
    // through both.
    const Case buttons[] = {{32769, 12, 0},  {32772, 15, 3},     {32777, 5, 8},   {32778, 4, 9},
                            {32781, 0, 12},  {32784, 3, 15},     {32799, -1, 16}, {32808, -1, 25},
                            {32810, -1, 27}, {32811, -1, 32811}, {7, 7, 7}};
    for (const Case& c : buttons) {
        EXPECT_EQ(Gamepad_MapCode(0, c.code), c.standard) << c.code;
        EXPECT_EQ(Gamepad_MapCode(4, c.code), c.other) << c.code;
    }
    // The standard kind adds 0x8000 to the vertical axes, the inversion bit of the code scheme, so
    // that a stick pushed down reads positive. 32790 is past the axis constants: 0 on a standard
    // slot, unchanged on the other.
    const Case axes[] = {{32785, 0, 0}, {32786, 0x8001, 1}, {32787, 2, 2}, {32788, 0x8003, 3}, {32790, 0, 32790}};
    // Slots 3 and 5 here and 0 and 4 above together pin the border between the two kinds between 3
    // and 4.
    for (const Case& c : axes) {
        EXPECT_EQ(Gamepad_MapAxisCode(3, c.code), c.standard) << c.code;
        EXPECT_EQ(Gamepad_MapAxisCode(5, c.code), c.other) << c.code;
    }
}

TEST(GamepadRecordTest, MappingTextsParseComputeAndWriteBack) {
    // The entries use each kind of source: a button, a whole axis, half an axis by sign, an
    // inverted axis with "~", and a hat with its direction mask, so h0.8 is hat 0, bit 8. The
    // unknown key "bogus" does not spoil the line.
    GamepadMapping* m = GamepadMapping_Parse(
        "0300000000f000000300000000010000,Test Pad,lefttrigger:a2,righttrigger:+a4,-lefty:-a1,dpup:h0.1,-leftx:h0.8,"
        "righty:a3~,a:b0,bogus:b9,platform:linux");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Test Pad");
    EXPECT_EQ(m->platform, kGamepadPlatformLinux);
    struct Case {
        const char* what;
        int slot;
        float axis; // every raw axis
        int hat;    // hat 0
        float value;
    };
    // A half axis keeps the scale of the whole one. For +a4 the value is (v + 1) / 2, so 0.5 gives
    // 0.75; for -a1 it is (v - 1) / 2, so -0.5 gives -0.75 and 0 gives -0.5. On the wrong side of
    // zero a half gives 0.
    const Case cases[] = {
        {"trigger at -1", 6, -1.0f, 0, 0.0f},
        {"trigger at 1", 6, 1.0f, 0, 1.0f},
        {"+half below 0", 7, -0.5f, 0, 0.0f},
        {"+half at 0.5", 7, 0.5f, 0, 0.75f},
        {"-half at -1", 21, -1.0f, 0, -1.0f},
        {"-half at -0.5", 21, -0.5f, 0, -0.75f},
        {"-half at 0", 21, 0.0f, 0, -0.5f},
        {"-half ignores positive", 21, 0.5f, 0, 0.0f},
        {"hat up", 12, 0.0f, 1, 1.0f},
        {"hat not up", 12, 0.0f, 4, 0.0f},
        {"hat left drives -leftx", 18, 0.0f, 8, -1.0f},
        {"full leftx from the hat", 16, 0.0f, 8, -1.0f},
        {"hat centred leaves -leftx", 18, 0.0f, 0, 0.0f},
        {"inverted righty", 25, 0.6f, 0, -0.6f},
        {"a raw axis past its range counts for nothing", 6, 1.5f, 0, 0.0f},
        {"past its range below too, inverted", 25, -7.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        // Every raw axis holds the same value, so a row need not know which axis its slot reads.
        const float axes[5] = {c.axis, c.axis, c.axis, c.axis, c.axis};
        const float buttons[1] = {0};
        const std::int32_t hats[1] = {c.hat};
        EXPECT_NEAR(GamepadMapping_SlotValue(m, c.slot, axes, 5, buttons, 1, hats, 1), c.value, 1e-6f) << c.what;
    }
    // The text is rebuilt, not kept: the platform moves up behind the name in lower case, the
    // entries follow in slot order instead of input order, and "bogus" is gone.
    EXPECT_EQ(m->ToString(), "0300000000f000000300000000010000,Test Pad,platform:linux,a:b0,lefttrigger:a2,"
                             "righttrigger:+a4,dpup:h0.1,-leftx:h0.8,-lefty:-a1,righty:a3~,");
    // The mapped layout: 28 standard buttons then the raw ones no entry names.
    std::vector<float> mb, ma;
    const float raw[3] = {1, 0, 1};
    // Each axis has its own value, so the checks below show which raw axis landed where.
    const float axes[6] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    const std::int32_t hats[1] = {0};
    // Entry "a" uses up b0, leaving b1 and b2: 28 + 2 = 30 buttons. The entries name a1 to a4,
    // leaving a0 and a5 behind the four standard axes.
    GamepadMapping_Apply(m, axes, 6, raw, 3, hats, 1, &mb, &ma);
    ASSERT_EQ(mb.size(), 30u);
    EXPECT_EQ(mb[0], 1.0f);  // a <- b0
    EXPECT_EQ(mb[28], 0.0f); // raw b1, b2
    EXPECT_EQ(mb[29], 1.0f);
    ASSERT_EQ(ma.size(), 6u); // 4 standard axes, raw a0 and a5 unused
    EXPECT_FLOAT_EQ(ma[4], 0.1f);
    EXPECT_FLOAT_EQ(ma[5], 0.6f);
    // A parsed mapping belongs to the caller. The ones found by GUID below stay in the database
    // and are not deleted.
    delete m;
    // A line that ends after the name has no entries and gives null instead of an empty mapping.
    EXPECT_EQ(GamepadMapping_Parse("guid,name only"), nullptr);
}

TEST_F(GamepadTest, DatabaseFileLinesAndLaterMappingsWin) {
    const char text[] = "# comment\r\n\r\n"
                        "03000000aaaa00000100000000000000,First,a:b1,platform:Linux\n"
                        "bad line\n"
                        "03000000aaaa00000100000000000000,Second,a:b2,platform:Linux\n"
                        "03000000bbbb00000100000000000000,Windows only,a:b0,platform:Windows\n";
    // The length leaves out the closing zero. Three lines count: both for aaaa and the Windows
    // one; the comment, the blank lines and the bad line do not.
    EXPECT_EQ(GamepadMapping_AddFromText(text, sizeof text - 1), 3);
    EXPECT_EQ(console_.Count("Unable to parse mapping string - bad line\n"), 1);
    // Asked in capitals on purpose: the lookup ignores the case of the GUID.
    const GamepadMapping* m = GamepadMapping_FindByGuid("03000000AAAA00000100000000000000");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "Second");
    // The Windows line was counted as added, yet a lookup here does not return it.
    EXPECT_EQ(GamepadMapping_FindByGuid("03000000bbbb00000100000000000000"), nullptr);
    // SDL's own database came in at registration.
    EXPECT_GT(CallText("gamepad_get_hardware_mappings").size(), 1000u);
}

TEST_F(GamepadTest, GameFileAndEnvironmentJoinTheDatabaseOnceTheEnvironmentFirst) {
    ShellTempFolder folder;
    LoadSave_SetFolders((folder.Path() + "/save").c_str(), (folder.Path() + "/bundle").c_str());
    std::filesystem::create_directories(folder.Path() + "/bundle");
    // One GUID is in both sources, to show which wins; the other is only in the file, to show that
    // the file was read at all.
    folder.Write("bundle/gamecontrollerdb.txt", "03000000cccc00000100000000000000,From File,a:b3,platform:Linux\n"
                                                "03000000dddd00000100000000000000,Only In File,a:b4,platform:Linux\n");
    setenv("SDL_GAMECONTROLLERCONFIG", "03000000cccc00000100000000000000,From Environment,a:b7,platform:Linux", 1);
    Gamepad_AddStartupMappings();
    Gamepad_AddStartupMappings(); // once a run
    // Variable and folders are put back before the first assertion, since a failed ASSERT leaves
    // the function and would hand both to later tests.
    unsetenv("SDL_GAMECONTROLLERCONFIG");
    LoadSave_SetFolders(nullptr, nullptr);
    ASSERT_NE(GamepadMapping_FindByGuid("03000000cccc00000100000000000000"), nullptr);
    EXPECT_EQ(GamepadMapping_FindByGuid("03000000cccc00000100000000000000")->name, "From Environment");
    ASSERT_NE(GamepadMapping_FindByGuid("03000000dddd00000100000000000000"), nullptr);
    const std::string all = CallText("gamepad_get_hardware_mappings");
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // environment's mapping is the first line of the list.
    EXPECT_EQ(all.rfind("03000000cccc00000100000000000000,From Environment,platform:linux,a:b7,\n", 0), 0u);
    EXPECT_NE(all.find("Only In File"), std::string::npos);
}

TEST_F(GamepadTest, StandardPadFromSdlButtonsAxesAndConnectionEvents) {
    SDL_Joystick* j = AttachStandard();
    ASSERT_NE(j, nullptr);
    // The pad is attached first, so it is Gamepad_Init that finds it and posts the single event
    // checked below.
    Gamepad_Init();
    // This is the number of slots, not of connected pads; slot 12 is already out of range.
    EXPECT_EQ(Call("gamepad_get_device_count"), 12);
    EXPECT_EQ(Call("gamepad_is_connected", {Num(0)}), 1);
    EXPECT_EQ(Call("gamepad_is_connected", {Num(1)}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Num(0)}), "XInput STANDARD GAMEPAD");
    EXPECT_EQ(CallText("gamepad_get_guid", {Num(0)}), "none");
    EXPECT_EQ(CallText("gamepad_get_guid", {Num(-1)}), "device index out of range");
    const std::vector<SystemEvent> found = TakeSystemEvents();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].type, "gamepad discovered");
    EXPECT_EQ(found[0].pad, 0);

    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 32767); // pushed down
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The built-ins answer from the last poll, so the changes made on the joystick show only after
    // this.
    Frame();
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32769)}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {Num(0), Num(32769)}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32783)}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32770)}), 0);
    EXPECT_NEAR(Call("gamepad_button_value", {Num(0), Num(32776)}), 1.0, 1e-6);
    EXPECT_NEAR(Call("gamepad_axis_value", {Num(0), Num(32786)}), 1.0, 1e-4);       // down is positive
    // SDL's -32768..32767 is spread over -1..1, which has no exact middle: (0 + 32768) / 65535 * 2
    // - 1 is about 0.0000153.
    EXPECT_NEAR(Call("gamepad_axis_value", {Num(0), Num(32785)}), 0.0000153, 1e-6); // rest, as the range has it
    EXPECT_EQ(Call("gamepad_button_count", {Num(0)}), 16);
    // SDL's layout has six axes, but the two triggers count as buttons here, which is why the
    // right one is read with gamepad_button_value.
    EXPECT_EQ(Call("gamepad_axis_count", {Num(0)}), 4);

    // A dead zone: a half-pushed stick reads less; the setter refuses values outside 0..1.
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, 0);
    Frame();
    // Set after the poll and in force at once, so it works on reading. 16384 is just over 0.5, and
    // a dead zone of 0.5 leaves almost nothing of it.
    Call("gamepad_set_axis_deadzone", {Num(0), Num(0.5)});
    EXPECT_NEAR(Call("gamepad_axis_value", {Num(0), Num(32786)}), 0.0, 1e-3);
    g_ErrorSuppress = true;
    g_ErrorRaised = false;
    Call("gamepad_set_axis_deadzone", {Num(0), Num(1.5)});
    EXPECT_TRUE(g_ErrorRaised);
    g_ErrorRaised = false;
    // The same bad value on a slot that does not exist raises no error. The flag was cleared
    // first, so this check speaks for this call alone.
    Call("gamepad_set_axis_deadzone", {Num(99), Num(1.5)});
    EXPECT_FALSE(g_ErrorRaised);
    g_ErrorSuppress = false;
    // The refused 1.5 left the earlier value in place.
    EXPECT_EQ(Call("gamepad_get_axis_deadzone", {Num(0)}), 0.5);
    // No poll has run since the frame in which A went up, so its release still shows.
    EXPECT_EQ(Call("gamepad_button_check_released", {Num(0), Num(32769)}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {Num(0), Num(32769)}), 0);

    // Unplugged: one "gamepad lost" at the device change, and zeros everywhere after.
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(0);
    // Both handlers and a poll run after the loss, yet only one event may come of it.
    XInput_OnDeviceChange();
    DInput_OnDeviceChange();
    Frame();
    const std::vector<SystemEvent> lost = TakeSystemEvents();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].type, "gamepad lost");
    EXPECT_EQ(lost[0].pad, 0);
    EXPECT_EQ(Call("gamepad_is_connected", {Num(0)}), 0);
    EXPECT_EQ(Call("gamepad_button_count", {Num(0)}), 0);
    // This button was still held when the pad went, so a stale state would show here.
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32783)}), 0);
    EXPECT_EQ(CallText("gamepad_get_description", {Num(0)}), "");
}

// The old joystick interface reads the first two devices: axes 0 and 1 over 0..65535, buttons
// as bits, as the last refresh left them; a device that goes is not read.
TEST_F(GamepadTest, TheLegacyJoystickReadsTheFirstDevicesAxesAndButtons) {
    // There is no Gamepad_Init or Frame in this test: the host's joystick calls work without the
    // gamepad slots.
    SDL_Joystick* j = AttachRaw(3, 10, 1);
    ASSERT_NE(j, nullptr);
    EXPECT_TRUE(Host::LegacyJoystick_Present(0));
    EXPECT_FALSE(Host::LegacyJoystick_Present(1));
    Host::LegacyJoystickState s;
    ASSERT_TRUE(Host::LegacyJoystick_Read(0, &s));
    // At rest an axis is 0, moved up by 32768 to fit 0..65535; the ends -32768 and 32767 become 0
    // and 65535.
    EXPECT_EQ(s.x, 32768u);
    EXPECT_EQ(s.y, 32768u);
    EXPECT_EQ(s.buttons, 0u);
    SDL_JoystickSetVirtualAxis(j, 0, -32768);
    SDL_JoystickSetVirtualAxis(j, 1, 32767);
    SDL_JoystickSetVirtualAxis(j, 2, -32768); // not read
    for (int b : {0, 7, 9}) SDL_JoystickSetVirtualButton(j, b, 1);
    Host::Pads_Refresh();
    ASSERT_TRUE(Host::LegacyJoystick_Read(0, &s));
    EXPECT_EQ(s.x, 0u);
    EXPECT_EQ(s.y, 65535u);
    // Buttons 0, 7 and 9 set bits 1 + 128 + 512 = 0x281.
    EXPECT_EQ(s.buttons, 0x281u);
    EXPECT_FALSE(Host::LegacyJoystick_Read(1, &s));
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(0);
    EXPECT_FALSE(Host::LegacyJoystick_Present(0));
    EXPECT_FALSE(Host::LegacyJoystick_Read(0, &s));
}

TEST_F(GamepadTest, RawDeviceReadsItsLayoutThenTheMappingForItsGuid) {
    SDL_Joystick* j = AttachRaw(3, 6, 1);
    ASSERT_NE(j, nullptr);
    std::string guid;
    // The GUID is taken from the device list because SDL makes it up; with one device attached,
    // the loop ends on the right one.
    for (const Host::PadInfo& p : Host::Pads_List()) guid = Gamepad_GuidText(p.guid);
    Gamepad_Init();
    Frame();
    EXPECT_EQ(Call("gamepad_is_connected", {Num(4)}), 1);
    EXPECT_EQ(CallText("gamepad_get_guid", {Num(4)}), guid);
    EXPECT_EQ(CallText("gamepad_get_mapping", {Num(4)}), "no mapping");
    EXPECT_EQ(debug_.Count("No gamepad mapping found for GUID " + guid), 1);
    EXPECT_EQ(Call("gamepad_button_count", {Num(4)}), 6);
    EXPECT_EQ(Call("gamepad_hat_count", {Num(4)}), 1);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualButton(j, 5, 1);
    SDL_JoystickSetVirtualAxis(j, 2, -32768);
    Frame();
    // Right is 2 and up is 1, so the diagonal reads 3.
    EXPECT_EQ(Call("gamepad_hat_value", {Num(4), Num(0)}), 3);
    EXPECT_EQ(Call("gamepad_button_check", {Num(4), Num(5)}), 1);
    EXPECT_EQ(Call("gamepad_axis_value", {Num(4), Num(2)}), -1);
    // A raw device's "face button 1" is raw button 0 until a mapping moves it.
    EXPECT_EQ(Call("gamepad_button_check", {Num(4), Num(32769)}), 0);
    // The entries name exactly the inputs still held from above (button 5, axis 2, and the hat's
    // right bit), so the same state must now show under the standard constants.
    const std::string text = guid + ",Test Stick,a:b5,leftx:a2,dpright:h0.2,";
    Call("gamepad_test_mapping", {Num(4), Str(text.c_str())});
    Frame();
    EXPECT_EQ(CallText("gamepad_get_mapping", {Num(4)}),
              guid + ",Test Stick,platform:linux,a:b5,dpright:h0.2,leftx:a2,");
    EXPECT_EQ(Call("gamepad_button_check", {Num(4), Num(32769)}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {Num(4), Num(32784)}), 1);
    EXPECT_EQ(Call("gamepad_axis_value", {Num(4), Num(32785)}), -1);
    // Six raw buttons less b5 leave five behind the 28 standard ones; in the same way three axes
    // less a2 leave two behind the four.
    EXPECT_EQ(Call("gamepad_button_count", {Num(4)}), 28 + 5); // raw buttons 0..4 stay
    EXPECT_EQ(Call("gamepad_axis_count", {Num(4)}), 4 + 2);
    Call("gamepad_remove_mapping", {Num(4)});
    EXPECT_EQ(CallText("gamepad_get_mapping", {Num(4)}), "no mapping");

    // A database mapping for the GUID is found when the device next arrives.
    Call("gamepad_add_hardware_mapping_from_string", {Str((guid + ",From Database,a:b1,").c_str())});
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(0);
    // The loss is reported before the twin is attached, so the slot is given up and the second
    // device counts as a new arrival that looks up its mapping.
    DInput_OnDeviceChange();
    j = AttachRaw(3, 6, 1);
    DInput_OnDeviceChange();
    Frame();
    EXPECT_EQ(CallText("gamepad_get_description", {Num(4)}), "From Database");
    SDL_JoystickSetVirtualButton(j, 1, 1);
    Frame();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {Num(4), Num(32769)}), 1);
    SDL_JoystickClose(j);
}

// However long no pad was there, one plugged in between two frames is read in the first of them.
TEST_F(GamepadTest, APadPluggedInAfterFramesWithoutOneIsReadInTheNextFrame) {
    Gamepad_Init();
    for (int frames = 0; frames < 40; ++frames) {
        SCOPED_TRACE(frames);
        // Between 0 and 6 empty polls come first, so a poll that looked for new pads only every
        // few frames would fail in some round.
        for (int k = 0; k < frames % 7; ++k) Frame();
        SDL_Joystick* j = AttachStandard();
        ASSERT_NE(j, nullptr);
        XInput_OnDeviceChange();
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1);
        Frame();
        EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32770)}), 1);
        SDL_JoystickClose(j);
        SDL_JoystickDetachVirtual(0);
        XInput_OnDeviceChange();
        Frame();
        EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32770)}), 0);
    }
    // Every round posted its connection events; they are dropped here.
    TakeSystemEvents();
}

TEST_F(GamepadTest, BadInputGivesNeutralResults) {
    SDL_Joystick* j = AttachStandard();
    Gamepad_Init();
    // Drops the event of the pad's discovery, so the list at the end holds only the loss.
    TakeSystemEvents();
    // Ten thousand changes between two frames: the frame sees the last state.
    for (int k = 0; k < 10000; ++k) {
        SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, static_cast<Uint8>(k & 1));
        // k * 7 goes up to 69993 and wraps in the 16-bit value, so the stick sweeps its whole
        // range.
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(k * 7));
    }
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_B, 1);
    Frame();
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32770)}), 1);
    // Codes, hats and slots out of range read 0; NaN vibration stays off.
    const std::vector<std::pair<const char*, std::vector<double>>> zero = {
        {"gamepad_button_check", {0, 99999}}, {"gamepad_button_check", {0, -5}}, {"gamepad_axis_value", {0, 77}},
        {"gamepad_axis_value", {12, 32785}},  {"gamepad_hat_value", {0, 3}},     {"gamepad_button_value", {-1, 1}},
        {"gamepad_axis_count", {40}},
    };
    for (const auto& [name, args] : zero) {
        std::vector<RValue> a;
        for (double d : args) a.push_back(Num(d));
        EXPECT_EQ(Call(name, a), 0) << name;
    }
    Call("gamepad_set_vibration", {Num(0), Num(std::nan("")), Num(7)});
    CGamepad* pad = Gamepad_Slot(0);
    // NaN on the left motor gives 0, and 7 on the right one is clamped to 1.
    EXPECT_EQ(pad->VibrationLeft(), 0.0f);
    EXPECT_EQ(pad->VibrationRight(), 1.0f);
    EXPECT_EQ(Call("gamepad_set_option", {Num(0), Str("colour"), Num(1)}), 0);
    EXPECT_EQ(console_.Count("Failed to set option 'colour' for gamepad 0.\n"), 1);
    // Unplugged inside a frame, before the poll has read it: the poll loses it, once.
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(0);
    // No device-change call was made, so the poll itself has to notice. The second poll and the
    // late notice below must not report the loss again.
    Frame();
    Frame();
    const std::vector<SystemEvent> lost = TakeSystemEvents();
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].type, "gamepad lost");
    EXPECT_EQ(Call("gamepad_button_check", {Num(0), Num(32770)}), 0);
    XInput_OnDeviceChange();
    EXPECT_TRUE(TakeSystemEvents().empty());
}

} // namespace

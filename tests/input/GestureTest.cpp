// Gestures from touches pushed between frames on the test clock: a builder-made room with a
// target under the touches (every instance gesture event) and a watcher elsewhere (the global
// tap event); each handler logs its event with the values of its data map.
#include "support/InputStart.h"
#include "support/DataFileFixture.h"
#include "support/FakeSprites.h"
#include "support/OneRoomGame.h"
#include "support/RoomRunReset.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Zandor_Functions.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/IO_Gesture.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/Input_Services.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/Clock.h"
#include "builder/Objects.h"
#include "builder/Rooms.h"
#include "support/BuiltinByName.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace qfbuild;

// Feeds touches to the gesture step on a clock that moves 16 ms a frame and compares the events
// that reach two instances. LoadGame builds a room whose objects point at the Row handlers; Touch
// sets a device's state, and Frame advances the clock, takes in the input and then looks for
// gestures. Each handler writes one line to g_events, which tests empty with Take and compare in
// order. The log and the flag are file-wide because the handlers are plain functions that cannot
// reach the fixture.
constexpr int kTarget = 100001, kWatcher = 100002;
constexpr std::int64_t kFrameMicros = 16000;
// Indexed by the event's kind, 0 to 12. The global form of a kind is 64 higher, so 64 is the
// global tap.
const char* const kKindNames[13] = {"tap",         "doubletap",  "dragstart", "dragging", "dragend",
                                    "flick",       "pinchstart", "pinchin",   "pinchout", "pinchend",
                                    "rotatestart", "rotating",   "rotateend"};
std::vector<std::string> g_events;
std::vector<double> g_turns; // the relative angles of the rotating events

// Reads the map of the event being handled, so it is of use only inside a handler. A missing key
// gives an empty text, and %g writes a whole number without decimals, which is why the expected
// lines say "tap 1".
std::string MapValue(const char* key) {
    DsMapValue v;
    if (!DsMap_FindValue(g_EventDataMap, key, &v)) return "";
    char text[32];
    std::snprintf(text, sizeof text, "%g", v.number);
    return text;
}

bool g_tapDestroysWatcher = false;

// One function per table row, as a handler is not told which event called it: K carries that, and
// K % 64 gives the kind for both forms.
template <int K> void Row(CInstance* self, CInstance*) {
    const int kind = K % 64;
    // Only the instance's own tap does this, not the global one, so the watcher is gone before its
    // global handler gets its turn.
    if (K == 0 && g_tapDestroysWatcher) Instance_DestroyTarget(self, self, kWatcher, true, true);
    std::string e = std::string(K >= 64 ? "global " : "") + kKindNames[kind];
    if (kind == 0) e += " " + MapValue("tapcount");
    if (kind == 4) e += " " + MapValue("isflick");
    if (kind == 11) g_turns.push_back(std::atof(MapValue("relativeangle").c_str()));
    // The watcher has only the global handler. An instance event that reached it would carry this
    // mark and match no expected line.
    if (self->id == kWatcher && K < 64) e += " (watcher)";
    g_events.push_back(e);
}
CompiledCodeInfo* Code() {
    // Objects refer to these rows by position: 0 to 12 are the instance events and 13 is the
    // global tap. The cast only fits the table's type; a row has to be called with the two
    // instances it takes.
    static CompiledFunctionRow rows[] = {
        {"g0", reinterpret_cast<void (*)()>(&Row<0>), nullptr},
        {"g1", reinterpret_cast<void (*)()>(&Row<1>), nullptr},
        {"g2", reinterpret_cast<void (*)()>(&Row<2>), nullptr},
        {"g3", reinterpret_cast<void (*)()>(&Row<3>), nullptr},
        {"g4", reinterpret_cast<void (*)()>(&Row<4>), nullptr},
        {"g5", reinterpret_cast<void (*)()>(&Row<5>), nullptr},
        {"g6", reinterpret_cast<void (*)()>(&Row<6>), nullptr},
        {"g7", reinterpret_cast<void (*)()>(&Row<7>), nullptr},
        {"g8", reinterpret_cast<void (*)()>(&Row<8>), nullptr},
        {"g9", reinterpret_cast<void (*)()>(&Row<9>), nullptr},
        {"g10", reinterpret_cast<void (*)()>(&Row<10>), nullptr},
        {"g11", reinterpret_cast<void (*)()>(&Row<11>), nullptr},
        {"g12", reinterpret_cast<void (*)()>(&Row<12>), nullptr},
        {"g64", reinterpret_cast<void (*)()>(&Row<64>), nullptr},
    };
    // Static, like the rows, because only pointers to them are handed over and they must outlast
    // this call.
    static CompiledCodeInfo info{};
    info.functionTable = rows;
    info.codeEntryCount = 14;
    return &info;
}

class GestureTest : public DataFileTest {
protected:
    void SetUp() override {
        DataFileTest::SetUp();
        test_support::RoomRun_Prepare();
        fake_sprites::Install();
        fake_sprites::Add(1, 4000, 4000); // under every touch, however the window maps the room
        Gesture_Reset();
        Platform_SetTestClock(0);
        g_events.clear();
        test_support::Input_StartClean();
        dpi_ = float(Platform_GetDpiX());
        // Compared again at the end of some tests: an event's data map that was not destroyed
        // would raise the count.
        maps_ = DsMap_Count();
    }
    void TearDown() override {
        // Every finger is lifted and one input step takes that in while the test clock still runs,
        // so no touch stays down for the next test.
        for (int d = 0; d < kIODeviceCount; ++d) IO_SetDeviceTouch(d, 0, 0, false);
        IO_Step();
        Gesture_Reset();
        Platform_ClearTestClock();
        IO_Shutdown();
        test_support::RoomRun_Reset();
        fake_sprites::Remove();
        Sprite_Init();
        Function_ResetRegistry();
        DataFileTest::TearDown();
    }
    void LoadGame(bool withGestures) {
        // The table is set before the game is loaded, since the events built below name their
        // handlers by row number.
        Code_SetCompiledCode(Code());
        ObjectDesc target;
        target.name = "ob_target";
        target.sprite = 1;
        if (withGestures)
            for (int k = 0; k < 13; ++k) target.events.push_back({13, k, k});
        ObjectDesc watcher;
        watcher.name = "ob_watcher";
        watcher.sprite = 1;
        // Event type 13, subtype 64, row 13; the target's entries above use the same number for
        // subtype and row.
        if (withGestures) watcher.events = {{13, 64, 13}};
        ASSERT_TRUE(Load(test_support::OneRoomGame(
            "touch", {target, watcher},
            {test_support::PlacedInstance(0, kTarget, 0, 0), test_support::PlacedInstance(1, kWatcher, 1000, 1000)},
            2000, 2000)))
            << AllText();
        ObjectLists_Build();
        ASSERT_TRUE(Run_StartGame(false));
    }
    // One frame: the touches as they are now, the input step, the gesture step.
    void Frame() {
        // Time moves first, so the touches of this frame carry its time; the gesture step comes
        // last because it works on what the input step took in.
        Platform_StepTestClock(kFrameMicros);
        IO_Step();
        Gesture_Process();
    }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) Frame();
    }
    // Device 0 is the mouse too: its position is the mouse's.
    void Touch(int device, float inchX, float inchY, bool down) {
        // Positions are given in inches and turned into whole pixels with the screen's DPI, so the
        // distances in the tests mean the same on any display.
        const int x = int(std::lround(inchX * dpi_)), y = int(std::lround(inchY * dpi_));
        IO_SetDeviceTouch(device, x, y, down);
        if (device == 0) g_WindowMouseX = x, g_WindowMouseY = y;
    }
    // Swapping leaves the log empty, so each call returns only what was told since the last one.
    std::vector<std::string> Take() {
        std::vector<std::string> e;
        e.swap(g_events);
        return e;
    }
    float dpi_ = 96;
    int maps_ = 0; // maps other tests left
};

using Events = std::vector<std::string>;

TEST_F(GestureTest, SingleFingerGesturesFollowTheirThresholds) {
    LoadGame(true);
    struct Step {
        float x, y;
        bool down;
        int frames; // frames run with this touch state
    };
    struct Case {
        const char* what;
        bool tapCount;
        std::vector<Step> steps;
        Events expected;
    };
    // Frames set the time: twelve released frames are 192 ms, enough for the double-tap time to
    // run out. In the flick case the finger covers 0.3 inch in one frame, nearly 19 inches a
    // second, and lifts in the next; the moving drag instead rests for 12 frames before lifting,
    // so its end says 0.
    const Case cases[] = {
        {"a quick touch is a tap in the frame of its release",
         true,
         {{1, 1, true, 2}, {1, 1, false, 12}},
         {"tap 1", "global tap 1"}},
        {"held still past the drag time: a drag without movement events",
         true,
         {{1, 1, true, 14}, {1, 1, false, 2}},
         {"dragstart", "dragend 0"}},
        {"a drag that moves reports each frame's move",
         true,
         {{1, 1, true, 2}, {1.2f, 1, true, 1}, {1.25f, 1, true, 1}, {1.25f, 1, true, 12}, {1.25f, 1, false, 1}},
         {"dragstart", "dragging", "dragend 0"}},
        {"two quick taps: count 2, then the double tap; a third: count 3",
         true,
         {{1, 1, true, 1}, {1, 1, false, 1}, {1, 1, true, 1}, {1, 1, false, 1}, {1, 1, true, 1}, {1, 1, false, 12}},
         {"tap 1", "global tap 1", "tap 2", "global tap 2", "doubletap", "tap 3", "global tap 3"}},
        {"a second touch too far away is no double tap",
         true,
         {{1, 1, true, 1}, {1, 1, false, 1}, {1.5f, 1, true, 1}, {1.5f, 1, false, 12}},
         {"tap 1", "global tap 1", "tap 1", "global tap 1"}},
        {"without tap counting a tap is told once the double-tap time has passed",
         false,
         {{1, 1, true, 1}, {1, 1, false, 12}},
         {"tap 1", "global tap 1"}},
        {"a fast last move makes a flick after the drag end",
         true,
         {{1, 1, true, 12}, {1.3f, 1, true, 1}, {1.3f, 1, false, 1}, {1.3f, 1, false, 2}},
         {"dragstart", "dragging", "dragend 1", "flick"}},
    };
    for (const Case& c : cases) {
        std::vector<RValue> flag(1);
        flag[0].InitBool(c.tapCount);
        test_support::CallBuiltinByName("gesture_tap_count", flag);
        // Drops what the previous case may have told after its own check.
        Take();
        for (const Step& s : c.steps) {
            Touch(0, s.x, s.y, s.down);
            Frames(s.frames);
        }
        EXPECT_EQ(Take(), c.expected) << c.what;
    }
    // Without tap counting the tap comes only after the double-tap time.
    std::vector<RValue> off(1);
    off[0].InitBool(false);
    test_support::CallBuiltinByName("gesture_tap_count", off);
    Touch(0, 1, 1, true);
    Frame();
    Touch(0, 1, 1, false);
    // Two released frames are too few for the single tap to be told, as a second one could still
    // follow; the eight below bring it.
    Frames(2);
    EXPECT_TRUE(Take().empty());
    Frames(8);
    EXPECT_EQ(Take(), (Events{"tap 1", "global tap 1"}));
}

TEST_F(GestureTest, SettingsRoundTripThroughTheirBuiltIns) {
    Function_ResetRegistry();
    Function_Gesture_Register();
    struct Case {
        const char* setter;
        const char* getter;
        double set, got;
    };
    // Times are kept in whole microseconds, so 1.5 of them come back as 1. Distances are kept as
    // float, so 0.3 comes back as the nearest float, not as the double.
    const Case cases[] = {
        {"gesture_drag_time", "gesture_get_drag_time", 0.25, 0.25},
        {"gesture_double_tap_time", "gesture_get_double_tap_time", 0.0000015, 0.000001}, // whole microseconds
        {"gesture_rotate_time", "gesture_get_rotate_time", -1, -1},                      // stored unchecked
        {"gesture_drag_distance", "gesture_get_drag_distance", 0.3, double(0.3f)},
        {"gesture_pinch_angle_away", "gesture_get_pinch_angle_away", 30, 30},
        {"gesture_tap_count", "gesture_get_tap_count", 0, 0},
    };
    for (const Case& c : cases) {
        std::vector<RValue> a(1);
        a[0].InitNumber(c.set);
        test_support::CallBuiltinByName(c.setter, a);
        std::vector<RValue> none;
        EXPECT_DOUBLE_EQ(test_support::CallBuiltinByName(c.getter, none).val, c.got) << c.getter;
    }
    // The last kind, 12, becomes 12 + 64 = 76 in its global form; 13 is past the last kind and
    // gives -1.
    EXPECT_EQ(Gesture_EventSubtype(12, true), 76);
    EXPECT_EQ(Gesture_EventSubtype(13, false), -1);
}

TEST_F(GestureTest, TwoFingersPinchAndRotate) {
    LoadGame(true);
    // Apart along the line between them: a pinch; out while growing, in while shrinking, nothing
    // while still, its end when a finger lifts.
    Touch(0, 1.0f, 1.0f, true);
    Touch(1, 1.5f, 1.0f, true);
    Frames(2);
    // The gap grows from 0.5 to 0.9 inch and starts the pinch. Below it goes to 1.0, which is out,
    // then to 0.95, which is in, and the frame without a move adds nothing.
    Touch(0, 0.8f, 1.0f, true);
    Touch(1, 1.7f, 1.0f, true);
    Frames(2);
    Touch(0, 0.7f, 1.0f, true);
    Frame();
    Touch(0, 0.75f, 1.0f, true);
    Frame();
    Frame();
    Touch(1, 1.7f, 1.0f, false);
    Frames(2);
    // Each finger can also make gestures of its own, so only the pinch events are compared.
    Events pinch;
    for (const std::string& e : Take())
        if (e.rfind("pinch", 0) == 0) pinch.push_back(e);
    EXPECT_EQ(pinch, (Events{"pinchstart", "pinchout", "pinchin", "pinchend"}));
    Touch(0, 0.75f, 1.0f, false);
    // Both fingers are up long enough for everything to end, and the log is emptied, so the
    // rotation starts afresh.
    Frames(14);
    Take();

    // Turning about each other past the rotate angle within the rotate time: a rotation, whose
    // steps across the wrap (touch 2 straight below touch 1) stay small.
    const float cx = 1.5f, cy = 1.5f, r = 0.4f;
    // Puts the touches opposite each other, 0.4 inch from a common centre. Their distance stays at
    // 0.8 inch while they turn, so the movement is a rotation and not a pinch.
    auto place = [&](float degrees, bool down) {
        const float a = degrees * 0.017453292f;
        Touch(0, cx - r * std::sin(a), cy - r * std::cos(a), down);
        Touch(1, cx + r * std::sin(a), cy + r * std::cos(a), down);
    };
    // Both touches need a history as long as the rotate time (ten frames) before one starts.
    g_turns.clear();
    // Sixteen frames go from -16 to 14 degrees in steps of 2 and pass 0, where the second touch is
    // straight below the first. The fingers then lift at 16.
    float degrees = -16;
    for (int k = 0; k < 16; ++k, degrees += 2) {
        place(degrees, true);
        Frame();
    }
    place(degrees, false);
    Frames(2);
    // Repeats in a row are folded into one, as the number of rotating events does not matter here,
    // only the order of the three kinds.
    Events rotate;
    for (const std::string& e : Take())
        if (e.rfind("rotat", 0) == 0 && (rotate.empty() || rotate.back() != e)) rotate.push_back(e);
    EXPECT_EQ(rotate, (Events{"rotatestart", "rotating", "rotateend"}));
    // Without this the loop below would pass with nothing to check.
    ASSERT_FALSE(g_turns.empty());
    // The sign is left open and 0.5 to 3.5 degrees are accepted, since whole pixels make the steps
    // uneven; a step taken the long way round the circle would be near 358.
    for (double t : g_turns)
        EXPECT_NEAR(std::fabs(t), 2.0, 1.5); // two degrees a frame (in whole pixels), across the wrap too
}

TEST_F(GestureTest, AnInstanceDestroyedByAnEarlierHandlerGetsNoEventAndEventDataIsGoneAfter) {
    LoadGame(true);
    g_tapDestroysWatcher = true;
    Touch(0, 1, 1, true);
    Frame();
    Touch(0, 1, 1, false);
    Frame();
    g_tapDestroysWatcher = false;
    // The target's tap is logged, but "global tap 1" is missing, because the watcher that would
    // have logged it no longer exists.
    EXPECT_EQ(Take(), (Events{"tap 1"}));
    // Outside a handler no data map is set, and -1 stands for none.
    EXPECT_EQ(g_EventDataMap, -1);
}

TEST_F(GestureTest, AGameWithoutGestureEventsMakesNoTracks) {
    LoadGame(false);
    Touch(0, 1, 1, true);
    Frames(3);
    Touch(0, 1, 1, false);
    Frames(12);
    EXPECT_TRUE(g_events.empty());
    EXPECT_EQ(DsMap_Count(), maps_);
}

TEST_F(GestureTest, TenThousandTouchChangesInAFrame) {
    LoadGame(true);
    // Only the last call for each device counts when the frame runs; the earlier ones were never
    // seen by an input step.
    for (int k = 0; k < 10000; ++k) IO_SetDeviceTouch(k % kIODeviceCount, k % 500, k % 300, (k & 1) != 0);
    Frame();
    for (int d = 0; d < kIODeviceCount; ++d) IO_SetDeviceTouch(d, 0, 0, false);
    Frames(15);
    // Every touch ended; a few gestures were told, nothing is left behind.
    Frames(2);
    // Whatever gestures came of the noise, each data map made for them must be gone again.
    EXPECT_EQ(DsMap_Count(), maps_);
}

} // namespace

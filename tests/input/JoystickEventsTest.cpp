// The legacy joystick pass through a fake device: sticks past their thresholds and buttons 1 to 8
// of joysticks 1 and 2 raise their mouse-type events on every instance of the objects that have
// them; a game without such events, and -nodirectinput, read no joystick at all; presence is
// asked for at the first pass and again at a device change.
#include "support/EventsTestSupport.h"
#include "support/CaseName.h"

#include "Files/IO/IO_Joystick.h"
#include "Files/IO/Input_Services.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Runner/CommandLine.h"

#include <ostream>
#include <string>
#include <vector>

using namespace events_test;

namespace {

// The device the pass reads, and how often it asked.
struct FakeJoysticks {
    bool present[2] = {false, false};
    bool readable[2] = {true, true};
    Host::LegacyJoystickState state[2];
    int presenceAsks = 0, reads = 0;
};
FakeJoysticks g_fake;

bool FakePresent(int index) {
    ++g_fake.presenceAsks;
    return g_fake.present[index];
}
bool FakeRead(int index, Host::LegacyJoystickState* out) {
    ++g_fake.reads;
    *out = g_fake.state[index];
    return g_fake.readable[index];
}

Host::LegacyJoystickState Stick(std::uint32_t x, std::uint32_t y, std::uint32_t buttons = 0) {
    Host::LegacyJoystickState s;
    s.x = x, s.y = y, s.buttons = buttons;
    return s;
}

// The joystick subtypes, one row each.
const int kJoystickSubtypes[] = {16, 17, 18, 19, 21, 22, 28, 31, 32, 33, 34, 36, 43};

class JoystickEventsTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        g_fake = FakeJoysticks{};
        g_LegacyJoystick.present = &FakePresent;
        g_LegacyJoystick.read = &FakeRead;
        g_CommandLine = CommandLineSettings();
        IO_ResetJoystickPass();
    }
    void TearDown() override {
        LegacyJoystickServices_Defaults(g_LegacyJoystick);
        g_CommandLine = CommandLineSettings();
        IO_ResetJoystickPass();
        EventsTest::TearDown();
    }
    // Object 0 has every joystick event (when listeners), object 1 only a keyboard event; two
    // instances of each.
    void World(bool listeners) {
        std::vector<qfbuild::ObjectEventDesc> events;
        int row = 0;
        if (listeners)
            for (int subtype : kJoystickSubtypes) events.push_back({EVENT_MOUSE, subtype, row++});
        LoadObjects({Obj("sticks", -1, events), Obj("keys", -1, {{EVENT_KEYBOARD, 65, 20}})});
        ObjectLists_Build();
        for (int object : {0, 0, 1, 1}) Make(object);
    }
    // The subtypes raised, one entry an instance.
    std::vector<int> Subtypes() const {
        std::vector<int> out;
        for (const Seen& s : g_seen) out.push_back(s.subtype);
        return out;
    }
};

struct JoystickCase {
    const char* name;
    bool listeners, noDirectInput;
    bool present[2];
    bool readable[2];
    Host::LegacyJoystickState state[2];
    std::vector<int> subtypes; // each raised on both instances of "sticks"
    int reads;
    friend void PrintTo(const JoystickCase& c, std::ostream* os) { *os << c.name; }
};

class JoystickPassTest : public JoystickEventsTest, public ::testing::WithParamInterface<JoystickCase> {};

const JoystickCase kJoystickCases[] = {
    {"axes past the thresholds",
     true,
     false,
     {true, false},
     {true, true},
     {Stick(19999, 44001), Stick(0, 0)},
     {16, 19},
     1},
    {"axes past the other thresholds",
     true,
     false,
     {true, false},
     {true, true},
     {Stick(44001, 19999), Stick(0, 0)},
     {17, 18},
     1},
    {"axes on the thresholds push nothing",
     true,
     false,
     {true, false},
     {true, true},
     {Stick(20000, 44000), Stick(0, 0)},
     {},
     1},
    // Buttons 1, 2 and 8; button 9 has no event.
    {"buttons", true, false, {true, false}, {true, true}, {Stick(32768, 32768, 0x183), Stick(0, 0)}, {21, 22, 28}, 1},
    {"joystick 2 alone",
     true,
     false,
     {false, true},
     {true, true},
     {Stick(0, 0, 1), Stick(65535, 0, 0x81)},
     {32, 33, 36, 43},
     1},
    {"both joysticks", true, false, {true, true}, {true, true}, {Stick(0, 32768), Stick(32768, 65535)}, {16, 34}, 2},
    {"a joystick that cannot be read",
     true,
     false,
     {true, true},
     {false, true},
     {Stick(0, 0, 1), Stick(0, 32768)},
     {31},
     2},
    {"nobody listening", false, false, {true, true}, {true, true}, {Stick(0, 0, 1), Stick(0, 0, 1)}, {}, 0},
    {"-nodirectinput", true, true, {true, true}, {true, true}, {Stick(0, 0, 1), Stick(0, 0, 1)}, {}, 0},
};

TEST_P(JoystickPassTest, RaisesWhatTheDeviceShows) {
    const JoystickCase& c = GetParam();
    World(c.listeners);
    for (int j = 0; j < 2; ++j) {
        g_fake.present[j] = c.present[j];
        g_fake.readable[j] = c.readable[j];
        g_fake.state[j] = c.state[j];
    }
    g_CommandLine.noDirectInput = c.noDirectInput;
    IO_JoystickEvents();
    std::vector<int> expected;
    for (int subtype : c.subtypes) expected.insert(expected.end(), {subtype, subtype});
    EXPECT_EQ(Subtypes(), expected);
    EXPECT_EQ(g_fake.reads, c.reads);
    if (c.reads == 0) {
        EXPECT_EQ(g_fake.presenceAsks, 0) << "no joystick looked for";
    }
}

INSTANTIATE_TEST_SUITE_P(Joysticks, JoystickPassTest, ::testing::ValuesIn(kJoystickCases),
                         test_support::CaseTestName<JoystickCase>);

// Presence is asked for once, at the first pass, and again when a device comes or goes; the sticks
// are read every frame.
TEST_F(JoystickEventsTest, PresenceIsAskedAtTheFirstPassAndAtADeviceChange) {
    World(true);
    g_fake.present[0] = true;
    g_fake.state[0] = Stick(0, 32768);
    for (int frame = 0; frame < 3; ++frame) IO_JoystickEvents();
    EXPECT_EQ(g_fake.presenceAsks, 2); // joysticks 1 and 2, once
    EXPECT_EQ(g_fake.reads, 3);
    // Joystick 2 arrives: not read until the device change says so.
    g_fake.present[1] = true;
    g_fake.state[1] = Stick(65535, 32768);
    g_seen.clear();
    IO_JoystickEvents();
    EXPECT_EQ(Subtypes(), (std::vector<int>{16, 16}));
    IO_ReadJoystick();
    EXPECT_EQ(g_fake.presenceAsks, 4);
    g_seen.clear();
    IO_JoystickEvents();
    EXPECT_EQ(Subtypes(), (std::vector<int>{16, 16, 32, 32}));
}

// A game whose objects have no joystick events counts them once and never looks for a joystick,
// not even at a device change.
TEST_F(JoystickEventsTest, AGameWithoutJoystickEventsNeverLooks) {
    World(false);
    g_fake.present[0] = true;
    for (int frame = 0; frame < 3; ++frame) IO_JoystickEvents();
    IO_ReadJoystick();
    EXPECT_EQ(g_fake.presenceAsks, 0);
    EXPECT_EQ(g_fake.reads, 0);
    EXPECT_TRUE(g_seen.empty());
}

} // namespace

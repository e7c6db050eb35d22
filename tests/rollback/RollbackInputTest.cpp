// Rollback inputs: the definition's order and widths, the packing of the local devices into a
// player's record, and the struct of held, pressed and released values read back from it.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "multiplayer/Rollback_Input.h"
#include "support/EventsTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The fake devices: held keys and buttons, gamepad values by code, the mouse positions.
std::set<int> g_keys, g_buttons;
// Gates the gamepad fields: while false, values left in g_padValues must not reach the record.
bool g_pad = false;
std::map<int, float> g_padValues;
int g_roomX = 0, g_roomY = 0;

// Replaces the device functions with fakes that read the globals above, so a test sets those
// globals, calls Frame() and reads the result from Rollback_GetInput. The definition, buffers and
// device table are shared by the whole process, which is why both SetUp and TearDown reset them.
class RollbackInputTest : public events_test::EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        g_keys.clear();
        g_buttons.clear();
        g_pad = false;
        g_padValues.clear();
        g_RollbackInputDevices.keyHeld = [](int k) { return g_keys.count(k) > 0; };
        // Presses and releases from the keyboard are fixed at false, so a "_pressed" or
        // "_released" value for a key in player 0's struct can only come from comparing two
        // frames' records.
        g_RollbackInputDevices.keyPressed = [](int) { return false; };
        g_RollbackInputDevices.keyReleased = [](int) { return false; };
        g_RollbackInputDevices.buttonHeld = [](int b) { return g_buttons.count(b) > 0; };
        g_RollbackInputDevices.wheelUp = [] { return false; };
        g_RollbackInputDevices.wheelDown = [] { return false; };
        g_RollbackInputDevices.gamepadConnected = [] { return g_pad; };
        // The map's operator[] inserts 0 for a code not set, so an untouched control reads as 0.
        g_RollbackInputDevices.gamepadValue = [](int c) { return g_padValues[c]; };
        // True for as long as the value is at least 0.5, not just on the frame where it rises.
        g_RollbackInputDevices.gamepadPressed = [](int c) { return g_padValues[c] >= 0.5f; };
        g_RollbackInputDevices.gamepadReleased = [](int) { return false; };
        g_RollbackInputDevices.mouseRoom = [](int* x, int* y) { *x = g_roomX, *y = g_roomY; };
        Rollback_ClearInputDefinition();
        Rollback_FreeInputBuffers();
    }
    void TearDown() override {
        Rollback_FreeInputBuffers();
        Rollback_ClearInputDefinition();
        // Puts the real device functions back so that later tests do not read these fakes.
        RollbackInputDevices_Defaults();
        EventsTest::TearDown();
    }
    // A struct with the given members: numbers, or arrays of numbers.
    static ZDObjectBase* Definition(const std::vector<std::pair<std::string, std::vector<double>>>& members,
                                    bool asArrays = false) {
        RValue s;
        RValue_InitNewStruct(&s);
        for (const auto& [name, codes] : members) {
            // A single code becomes a plain number unless asArrays is set; several codes always
            // become an array. Both forms of definition are thus reachable from the same helper.
            if (codes.size() == 1 && !asArrays) {
                s.pObject->SetMemberReal(name.c_str(), codes[0], 0);
                continue;
            }
            RValue a;
            a.InitUndefined();
            a.kind = VALUE_ARRAY;
            a.pArray = Array_Create();
            for (std::size_t k = 0; k < codes.size(); ++k) {
                RValue v;
                v.InitNumber(codes[k]);
                *a.ArrayElementForWrite(int(k)) = v;
            }
            s.pObject->SetMemberValue(name.c_str(), &a, 0);
            // Drops the local hold on the array only after the struct has received it.
            a.Release();
        }
        return s.pObject;
    }
    // One frame: the local capture becomes player 0's input (as the back end hands it back).
    void Frame() {
        // Needs a definition and allocated buffers. The local record goes to the start of the
        // combined input, which is player 0's place; the other players' bytes are not written
        // here.
        const std::vector<std::uint8_t>& local = Rollback_CaptureLocalInput();
        std::copy(local.begin(), local.end(), Rollback_NewCombinedInput().begin());
        // Makes the new record current and the last one previous. Without it, held values would
        // not move on and presses and releases could not be found.
        Rollback_RotateInputBuffers();
    }
    // Returns -99 for a member that does not exist, which keeps "missing" apart from a member that
    // reads 0.
    static double Member(ZDObjectBase* o, const char* name) {
        const RValue* v = o->FindMember(name);
        return v ? v->ToReal() : -99;
    }
};

// The twelve keys take one bit each, in order of key code and not of label, so 12 bits round up to
// two bytes.
TEST_F(RollbackInputTest, TheDefaultDefinitionIsSortedByKeyCodeIntoTwoBytes) {
    Rollback_DefaultInputDefinition();
    std::vector<std::string> order;
    for (const InputDefinition& e : Rollback_InputDefinition()) order.push_back(e.label);
    EXPECT_EQ(order,
              (std::vector<std::string>{"space", "left", "up", "right", "down", "a", "c", "d", "s", "w", "x", "z"}));
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 2);
    Rollback_AllocateInputBuffers(1);
    g_keys = {87}; // w: bit 9
    const std::vector<std::uint8_t>& local = Rollback_CaptureLocalInput();
    // Bits count from the low end of each byte: bit 9 is bit 1 of the second byte, which gives
    // 0x02.
    EXPECT_EQ(local, (std::vector<std::uint8_t>{0x00, 0x02}));
}

TEST_F(RollbackInputTest, AKeyAndAStickPackIntoTenBitsTopBitFirst) {
    Rollback_DefineInput(Definition({{"left", {37}}, {"stick", {32785}}}));
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 2);
    // The 10 bits are one for the key plus nine for the stick.
    EXPECT_NE(console_.text.find("Pushing 'stick' with keycode '32785' to input definition, size 10 bits."),
              std::string::npos)
        << console_.text;
    Rollback_AllocateInputBuffers(1);
    g_keys = {37};
    g_pad = true;
    g_padValues[32785] = 0; // centred: 250 = 0b011111010 over bits 1 to 9
    const std::vector<std::uint8_t>& local = Rollback_CaptureLocalInput();
    EXPECT_EQ(RollbackInput_ReadField(local.data(), 0, 1), 1u);
    EXPECT_EQ(RollbackInput_ReadField(local.data(), 1, 9), 250u);
    // The value's bits are laid down highest first from bit 1 on. 250 is 011111010: its first
    // seven bits, 0111110, fill bits 1 to 7 of this byte, with the key's 1 in bit 0.
    EXPECT_EQ(local[0], 0b01111101); // bit 0 the key, bits 1 to 7 the value's top seven bits
    // The last two bits of 250 are 1 and 0, landing in bits 0 and 1 of the second byte.
    EXPECT_EQ(local[1], 0b01);
    Frame();
    ZDObjectBase* in = Rollback_GetInput(0, false);
    EXPECT_EQ(Member(in, "left"), 1);
    // The key counts as pressed because the record before this first frame is blank.
    EXPECT_EQ(Member(in, "left_pressed"), 1);
    // The stored 250 is turned back into the centre position, 0.
    EXPECT_EQ(Member(in, "stick"), 0);
}

// Sends one value at a time through capture, packing and reading back. The cases cover both signs,
// the ends of the stick and trigger ranges, and room positions that are negative or large.
TEST_F(RollbackInputTest, ValuesSurviveTheirFields) {
    struct Case {
        const char* what;
        int code;
        float pad;
        int room;
        double expected;
    } cases[] = {
        {"trigger pressed halfway: 125", 32775, 0.5f, 0, 0.5},
        {"trigger full", 32776, 1.0f, 0, 1.0},
        {"stick left", 32786, -1.0f, 0, -1.0},
        {"mouse room x below zero", 40960, 0, -3, -3},
        {"mouse room y far out", 40961, 0, 123456, 123456},
    };
    for (const Case& c : cases) {
        // Each case defines a single field and allocates the buffers anew, so no layout or record
        // is carried over from the case before.
        Rollback_DefineInput(Definition({{"v", {double(c.code)}}}));
        Rollback_AllocateInputBuffers(1);
        g_pad = true;
        g_padValues[c.code] = c.pad;
        g_roomX = g_roomY = c.room;
        Frame();
        // Allows only rounding error in a double, so the stored steps must give back these values:
        // the halfway trigger is kept as 125 and has to read as 0.5.
        EXPECT_DOUBLE_EQ(Member(Rollback_GetInput(0, false), "v"), c.expected) << c.what;
    }
    // Without a gamepad its fields stay 0.
    Rollback_DefineInput(Definition({{"t", {32775}}}));
    Rollback_AllocateInputBuffers(1);
    g_pad = false;
    // The fake would report a full trigger; the field must still be 0 because no gamepad is
    // connected.
    g_padValues[32775] = 1;
    Frame();
    EXPECT_EQ(Member(Rollback_GetInput(0, false), "t"), 0);
}

// Two codes under one label make two entries with a bit each, and the struct merges them into one
// "jump". Only the second key is held here, so reading just the first entry would give 0.
TEST_F(RollbackInputTest, ALabelBoundToTwoKeysIsHeldWhenEitherIs) {
    Rollback_DefineInput(Definition({{"jump", {32, 87}}}, true));
    EXPECT_EQ(Rollback_InputDefinition().size(), 2u);
    Rollback_AllocateInputBuffers(1);
    g_keys = {87};
    Frame();
    ZDObjectBase* in = Rollback_GetInput(0, false);
    EXPECT_EQ(Member(in, "jump"), 1);
    EXPECT_EQ(Member(in, "jump_pressed"), 1);
    // Same key, second frame: it is still held but was held before as well, so the press is over.
    Frame();
    in = Rollback_GetInput(0, false);
    EXPECT_EQ(Member(in, "jump"), 1);
    EXPECT_EQ(Member(in, "jump_pressed"), 0);
    g_keys.clear();
    // Held in the previous record and not in this one, which is what counts as a release.
    Frame();
    EXPECT_EQ(Member(Rollback_GetInput(0, false), "jump_released"), 1);
}

// Each case does one wrong thing and names the message it must print. The cases share state and
// run in order: the last two ask for players from the two-player buffers that the one before them
// allocated.
TEST_F(RollbackInputTest, BadDefinitionsAndPlayersAreReported) {
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {"no member table",
         [] {
             RValue s;
             RValue_InitNewStruct(&s);
             Rollback_DefineInput(s.pObject);
         },
         "Empty input definition."},
        {"a text member",
         [] {
             RValue s;
             RValue_InitNewStruct(&s);
             s.pObject->SetMemberString("bad", "x", 0);
             Rollback_DefineInput(s.pObject);
         },
         "Input definition with label bad is not a real value or array of reals."},
        {"a key twice",
         [] {
             Rollback_DefineInput(Definition({{"a", {65}}, {"b", {65}}}));
         },
         "Input definition contains constant 65 twice which is not allowed."},
        {"player out of range",
         [] {
             Rollback_DefaultInputDefinition();
             Rollback_AllocateInputBuffers(2);
             Rollback_GetInput(5, false);
         },
         "Input player_id 5 is out of range."},
        {"negative player", [] { Rollback_GetInput(-1, false); }, "Input player_id -1 is out of range."},
        {"player 2^31 - 1", [] { Rollback_GetInput(2147483647, false); },
         "Input player_id 2147483647 is out of range."},
    };
    for (const Case& c : cases) {
        // Cleared for each case so that a message from an earlier one cannot satisfy the search.
        console_.text.clear();
        c.run();
        EXPECT_NE(console_.text.find(c.message), std::string::npos) << c.what << ": " << console_.text;
    }
    // A definition larger than the 30-byte record is refused and the one before stays.
    std::vector<std::pair<std::string, std::vector<double>>> huge;
    // 248 keys at one bit each need exactly 31 bytes, one more than a record holds. The codes from
    // 1000 up are all different, so the duplicate check stays out of it.
    for (int k = 0; k < 248; ++k) huge.push_back({"k" + std::to_string(k), {1000.0 + k}});
    console_.text.clear();
    Rollback_DefineInput(Definition(huge));
    EXPECT_NE(console_.text.find("Input definition needs 31 bytes but an input record holds 30; it was refused."),
              std::string::npos)
        << console_.text;
    // One byte fits the two one-bit keys of the "a key twice" case; the refused definition would
    // need 31.
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 1);
    // 240 bits fill the 30 bytes exactly, so the limit itself is allowed.
    huge.resize(240);
    Rollback_DefineInput(Definition(huge));
    EXPECT_EQ(Rollback_InputBytesPerPlayer(), 30);
    // A definition with a duplicate keeps both entries.
    Rollback_DefineInput(Definition({{"a", {65}}, {"b", {65}}}));
    // The duplicate is reported but not refused.
    EXPECT_EQ(Rollback_InputDefinition().size(), 2u);
}

// Frame() writes only player 0's record, so what player 1 shows here comes from the mock
// definition and the fake devices. The second argument of Rollback_GetInput chooses between the
// two views.
TEST_F(RollbackInputTest, MockDefinitionsDriveAPlayerFromTheLocalDevicesInTheSyncTest) {
    Rollback_DefaultInputDefinition();
    Rollback_AllocateInputBuffers(2);
    Rollback_DefineMockInput(1, Definition({{"fire", {70}}}));
    EXPECT_NE(console_.text.find("Pushing 'fire' with keycode '70' to mock input definition for player_id 1."),
              std::string::npos);
    g_keys = {70};
    Frame();
    EXPECT_EQ(Member(Rollback_GetInput(1, true), "fire"), 1);
    // Without the mock view the struct has no "fire" member at all, hence -99 and not 0.
    EXPECT_EQ(Member(Rollback_GetInput(1, false), "fire"), -99);
    // A gamepad button tells its press of this frame; a wheel code reads as a key not held.
    Rollback_DefineMockInput(1, Definition({{"jump", {32769}}, {"wheel", {40964}}}));
    g_pad = true;
    // At 1 the fake gamepadPressed answers true and gamepadReleased stays false, which is what the
    // two checks on "jump_pressed" and "jump_released" expect.
    g_padValues[32769] = 1;
    Frame();
    ZDObjectBase* in = Rollback_GetInput(1, true);
    EXPECT_EQ(Member(in, "jump"), 1);
    EXPECT_EQ(Member(in, "jump_pressed"), 1);
    EXPECT_EQ(Member(in, "jump_released"), 0);
    // A 0 here also shows that the member exists, since a missing one would read -99.
    EXPECT_EQ(Member(in, "wheel"), 0);
    EXPECT_EQ(Member(in, "wheel_pressed"), 0);
}

} // namespace

// The input definition, the per-player records and the input struct of rollback play.
#include "multiplayer/Rollback_Input.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/Variable/Variable.h"
#include "multiplayer/lib/Sync.h"

#include <algorithm>
#include <map>

namespace rollback_input {

constexpr int kMouseFirst = 1, kMouseLast = 5;
// The trigger codes lie inside the button range, so ClassOf has to test them first.
constexpr int kPadFirst = 32769, kPadTriggerL = 32775, kPadTriggerR = 32776, kPadLast = 32784;
constexpr int kPadAxisFirst = 32785, kPadAxisLast = 32788;
constexpr int kMouseRoomX = 40960, kMouseRoomY = 40961, kMouseWindowX = 40962, kMouseWindowY = 40963;
constexpr int kWheelUp = 40964, kWheelDown = 40965;
// Analogue values travel as whole steps: a trigger's 0 to 1 becomes 0 to 250, and an axis's -1 to
// 1 becomes 0 to 500.
constexpr std::uint32_t kTriggerScale = 250, kAxisScale = 250;
constexpr int kInputRecordBytes = GAMEINPUT_MAX_BYTES * GAMEINPUT_MAX_PLAYERS;

// The number of bits that hold the largest value of a field.
constexpr int BitsFor(std::uint32_t largest) {
    // Counts the shifts until nothing is left: 250 gives 8, 500 gives 9, and 0 gives 0.
    int bits = 0;
    while (largest) ++bits, largest >>= 1;
    return bits;
}

enum class Control { kMouse, kPadButton, kTrigger, kAxis, kMouseRoom, kMouseWindow, kWheel, kKey };

// The order of the tests matters, since the ranges overlap: codes 1 to 5 would also pass as keys,
// and 32775 as a pad button.
Control ClassOf(std::int32_t code) {
    if (code >= kMouseFirst && code <= kMouseLast) return Control::kMouse;
    if (code == kPadTriggerL || code == kPadTriggerR) return Control::kTrigger;
    if (code >= kPadFirst && code <= kPadLast) return Control::kPadButton;
    if (code >= kPadAxisFirst && code <= kPadAxisLast) return Control::kAxis;
    if (code == kMouseRoomX || code == kMouseRoomY) return Control::kMouseRoom;
    if (code == kMouseWindowX || code == kMouseWindowY) return Control::kMouseWindow;
    if (code == kWheelUp || code == kWheelDown) return Control::kWheel;
    // Whatever no range claims ends up here, negative and very large codes too, so code that reads
    // a key must check for 0 to 255 itself.
    return Control::kKey;
}

// The state shared by the functions below. The definition fixes the bit layout of a record,
// bytesPerPlayer follows from it, and the buffers are sized from both that and the player count.
// Changing the definition therefore calls for a new Rollback_AllocateInputBuffers.
struct InputState {
    // Sorted by key code; a field's offset is the sum of the widths before it.
    std::vector<InputDefinition> definition;
    bool defined = false;
    int bytesPerPlayer = 0;
    // Keyed by player id and read only for a sync test. These entries take no room in the input
    // record.
    std::map<std::int32_t, std::vector<InputDefinition>> mock;
    int players = 0;
    // One player's record as captured here, then the records of all players end to end for the
    // newest frame and the one before.
    std::vector<std::uint8_t> local, newCombined, oldCombined;
    // The combined buffers cut up by player, refreshed by Rollback_RotateInputBuffers and read by
    // Rollback_GetInput.
    std::vector<std::vector<std::uint8_t>> current, previous;
};
InputState g_input;

bool IoKeyHeld(int key) {
    return IO_KeyDown(key);
}
bool IoKeyPressed(int key) {
    return IO_KeyPressed(key);
}
bool IoKeyReleased(int key) {
    return IO_KeyReleased(key);
}
// The button and wheel wrappers fix the device argument at 0, which gives them the signature the
// device table expects.
bool IoButtonHeld(int b) {
    return IO_ButtonDown(b, 0);
}
bool IoButtonPressed(int b) {
    return IO_ButtonPressed(b, 0);
}
bool IoButtonReleased(int b) {
    return IO_ButtonReleased(b, 0);
}
bool IoWheelUp() {
    return IO_WheelUp(0);
}
bool IoWheelDown() {
    return IO_WheelDown(0);
}
// Looks through every slot and passes over null and unconnected ones.
bool PadConnected() {
    for (int k = 0; k < Gamepad_Count(); ++k)
        if (CGamepad* pad = Gamepad_Slot(k); pad && pad->IsConnected()) return true;
    return false;
}
// Reads slot 0 and gives 0 when no connected pad is there, so callers need no null check.
float PadValue(int code) {
    CGamepad* pad = Gamepad_Slot(0);
    return pad && pad->IsConnected() ? pad->GetInputValue(code) : 0.0f;
}
bool PadPressed(int code) {
    CGamepad* pad = Gamepad_Slot(0);
    return pad && pad->IsConnected() && pad->IsPressed(code);
}
bool PadReleased(int code) {
    CGamepad* pad = Gamepad_Slot(0);
    return pad && pad->IsConnected() && pad->IsReleased(code);
}
// Takes the window position first and converts it, so room coordinates depend on the window's
// current mapping.
void MouseRoom(int* x, int* y) {
    int wx, wy;
    IO_MousePosition(&wx, &wy);
    Window_ToRoomCoords(wx, wy, x, y, true);
}
void MouseWindow(int* x, int* y) {
    IO_MousePosition(x, y);
}

// A 1-bit field's state now: held for keys and buttons, this frame's flag for the wheel.
bool Held(std::int32_t code, bool padConnected) {
    const RollbackInputDevices& d = g_RollbackInputDevices;
    switch (ClassOf(code)) {
        case Control::kMouse:
            return d.buttonHeld(code);
        case Control::kPadButton:
            // Uses the analogue value, so a button counts as held from half its travel.
            return padConnected && d.gamepadValue(code) >= 0.5f;
        case Control::kWheel:
            return code == kWheelUp ? d.wheelUp() : d.wheelDown();
        case Control::kKey:
            // The range check is needed because ClassOf sends unknown codes here as keys.
            return code >= 0 && code <= 255 && d.keyHeld(code);
        default:
            return false;
    }
}

// Gives the whole number that goes into the record. Rollback_GetInput undoes the scaling, so a
// change to one needs the matching change in the other.
std::uint32_t FieldValue(std::int32_t code, bool padConnected) {
    const RollbackInputDevices& d = g_RollbackInputDevices;
    int x = 0, y = 0;
    switch (ClassOf(code)) {
        case Control::kTrigger:
            // Clamping keeps the result within the 8 bits of the field; 0.5 is stored as 125, and
            // fractions of a step are cut off.
            return padConnected
                       ? static_cast<std::uint32_t>(std::clamp(d.gamepadValue(code), 0.0f, 1.0f) * kTriggerScale)
                       : 0;
        case Control::kAxis:
            // Adding 1 makes the range non-negative before scaling: -1 gives 0, the centre gives
            // 250 and 1 gives 500, which fits in 9 bits.
            return padConnected
                       ? static_cast<std::uint32_t>((std::clamp(d.gamepadValue(code), -1.0f, 1.0f) + 1.0f) * kAxisScale)
                       : 0;
        case Control::kMouseRoom:
            d.mouseRoom(&x, &y);
            // A negative coordinate survives the cast, as the field has all 32 bits: -5 is stored
            // as 0xFFFFFFFB and read back as -5.
            return static_cast<std::uint32_t>(code == kMouseRoomX ? x : y);
        case Control::kMouseWindow:
            d.mouseWindow(&x, &y);
            return static_cast<std::uint32_t>(code == kMouseWindowX ? x : y);
        default:
            return Held(code, padConnected) ? 1 : 0;
    }
}

// The members of a struct with their names, by ascending slot (the order they were first named).
std::vector<std::pair<const char*, RValue*>> Members(ZDObjectBase* object) {
    // Gathered first and sorted afterwards, so the result does not depend on the order in which
    // ForEach visits the members.
    std::vector<std::pair<std::int32_t, RValue*>> slots;
    object->m_pMembers->ForEach([&](std::int32_t slot, RValue* v) {
        if (v->Kind() != VALUE_UNSET) slots.emplace_back(slot, v);
    });
    std::sort(slots.begin(), slots.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<const char*, RValue*>> out;
    for (const auto& [slot, v] : slots) out.emplace_back(Variable_GetSlotName(nullptr, slot), v);
    return out;
}

bool IsNumber(const RValue& v) {
    const std::uint32_t k = v.Kind();
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// Zeroes the buffer only when its size changes; at the same size the contents stay.
void Resize(std::vector<std::uint8_t>& buffer, std::size_t size) {
    if (buffer.size() != size) buffer.assign(size, 0);
}

} // namespace rollback_input

using namespace rollback_input;

// All device reads go through this table, so another set of functions can stand in for the real
// devices. The entries are matched by position, and several share one signature: swapping held and
// pressed would still compile.
RollbackInputDevices g_RollbackInputDevices = {
    IoKeyHeld,   IoKeyPressed, IoKeyReleased, IoButtonHeld, IoButtonPressed, IoButtonReleased, IoWheelUp,
    IoWheelDown, PadConnected, PadValue,      MouseRoom,    MouseWindow,     PadPressed,       PadReleased};

// Puts the real devices back after a replacement; the order must match the initialiser above.
void RollbackInputDevices_Defaults() {
    g_RollbackInputDevices = {IoKeyHeld,        IoKeyPressed, IoKeyReleased, IoButtonHeld, IoButtonPressed,
                              IoButtonReleased, IoWheelUp,    IoWheelDown,   PadConnected, PadValue,
                              MouseRoom,        MouseWindow,  PadPressed,    PadReleased};
}

// The single source of field widths. Defining, capturing and reading all add up these numbers to
// find offsets, so they must agree or every later field would shift.
int Rollback_InputFieldBits(std::int32_t code) {
    switch (ClassOf(code)) {
        case Control::kTrigger:
            return BitsFor(kTriggerScale);
        case Control::kAxis:
            // The largest stored value is 500, which lies between 256 and 512 and so needs 9 bits.
            return BitsFor(2 * kAxisScale);
        case Control::kMouseRoom:
            return 32;
        case Control::kMouseWindow:
            // 16000 lies between 8192 and 16384, which makes 14 bits.
            return BitsFor(16000);
        default:
            return 1;
    }
}

// Writes the value's highest bit at the lowest offset, while bits within a byte count from the low
// end. Value 6 with width 3 at offset 7 sets bit 7 of byte 0 and bit 0 of byte 1, and clears bit 1
// of byte 1. Bits outside the field are untouched.
void RollbackInput_StoreField(std::uint8_t* record, int offset, int width, std::uint32_t value) {
    for (int k = 0; k < width; ++k) {
        const int bit = offset + k;
        // In a 1-bit field any nonzero value counts as on; taking the low bit alone would lose a
        // 2.
        const bool on = width == 1 ? value != 0 : ((value >> (width - 1 - k)) & 1) != 0;
        if (on)
            record[bit / 8] |= static_cast<std::uint8_t>(1u << (bit % 8));
        else
            record[bit / 8] &= static_cast<std::uint8_t>(~(1u << (bit % 8)));
    }
}

// The inverse of RollbackInput_StoreField with the same offset and width: reading the bits 1, 1, 0
// builds up 1, 3 and then 6.
std::uint32_t RollbackInput_ReadField(const std::uint8_t* record, int offset, int width) {
    std::uint32_t value = 0;
    for (int k = 0; k < width; ++k) {
        const int bit = offset + k;
        value = (value << 1) | ((record[bit / 8] >> (bit % 8)) & 1u);
    }
    return value;
}

// Turns the struct's members into a sorted list of fields. The entries are gathered and measured
// on the side first, so a definition that is too large leaves the current one in force.
void Rollback_DefineInput(ZDObjectBase* definition) {
    if (!definition || !definition->m_pMembers) {
        Error_Report("Empty input definition.");
        return;
    }
    std::vector<InputDefinition> entries;
    for (const auto& [name, value] : Members(definition)) {
        if (IsNumber(*value)) {
            entries.push_back({name, value->ToInt32()});
        } else if (value->Kind() == VALUE_ARRAY) {
            // An array gives one entry per code, all under the same label, and Rollback_GetInput
            // merges them again. A member jump with 32 and 38 becomes two 1-bit fields.
            const int n = ArrayPayload::Length(value->pArray);
            for (int k = 0; k < n; ++k) {
                const RValue& item = value->pArray->items[k];
                if (IsNumber(item))
                    entries.push_back({name, item.ToInt32()});
                else
                    Error_Report("Input definition with label %s is not a real value or array of reals.", name);
            }
        } else {
            Error_Report("Input definition with label %s is not a real value or array of reals.", name);
        }
    }
    // Every back end carries a frame's input in one 30-byte record.
    int total = 0;
    for (const InputDefinition& e : entries) total += Rollback_InputFieldBits(e.keyCode);
    // Rounds up to whole bytes: 240 bits fill 30 bytes exactly and pass, while 241 need 31 and are
    // refused.
    if ((total + 7) / 8 > kInputRecordBytes) {
        g_OutputConsole->Output("Input definition needs %d bytes but an input record holds %d; it was refused.\n",
                                (total + 7) / 8, kInputRecordBytes);
        return;
    }
    g_input.definition.clear();
    int bits = 0;
    for (const InputDefinition& e : entries) {
        for (const InputDefinition& seen : g_input.definition)
            if (seen.keyCode == e.keyCode) {
                Error_Report("Input definition contains constant %d twice which is not allowed.", e.keyCode);
                break;
            }
        bits += Rollback_InputFieldBits(e.keyCode);
        g_OutputConsole->Output("Pushing '%s' with keycode '%d' to input definition, size %d bits.\n", e.label.c_str(),
                                e.keyCode, bits);
        g_input.definition.push_back(e);
    }
    // Sorting by code makes the record layout independent of the order in which the member names
    // first came up.
    std::stable_sort(g_input.definition.begin(), g_input.definition.end(),
                     [](const InputDefinition& a, const InputDefinition& b) { return a.keyCode < b.keyCode; });
    g_input.bytesPerPlayer = (bits + 7) / 8;
    g_input.defined = true;
}

// Supplies twelve keys when there is no definition or only an empty one; a definition with entries
// is kept.
void Rollback_DefaultInputDefinition() {
    if (g_input.defined && !g_input.definition.empty()) return;
    static const InputDefinition kDefault[] = {{"w", 87},  {"a", 65},    {"s", 83},    {"d", 68},
                                               {"z", 90},  {"x", 88},    {"c", 67},    {"space", 32},
                                               {"up", 38}, {"left", 37}, {"down", 40}, {"right", 39}};
    g_input.definition.assign(std::begin(kDefault), std::end(kDefault));
    // Same order as in Rollback_DefineInput: space (32) takes bit 0 and left (37) bit 1. Twelve
    // 1-bit fields round up to 2 bytes.
    std::stable_sort(g_input.definition.begin(), g_input.definition.end(),
                     [](const InputDefinition& a, const InputDefinition& b) { return a.keyCode < b.keyCode; });
    int bits = 0;
    for (const InputDefinition& e : g_input.definition) bits += Rollback_InputFieldBits(e.keyCode);
    g_input.bytesPerPlayer = (bits + 7) / 8;
    g_input.defined = true;
}

// Sets the controls that stand in for a player in a sync test. The list is neither sorted nor
// measured, because these values are read straight from the devices and never packed.
void Rollback_DefineMockInput(std::int32_t playerId, ZDObjectBase* definition) {
    if (!definition || !definition->m_pMembers) {
        Error_Report("Empty mock input definition for player_id %d.", playerId);
        return;
    }
    std::vector<InputDefinition> entries;
    for (const auto& [name, value] : Members(definition)) {
        if (!IsNumber(*value)) Error_Report("Mock definition contains non-real value.");
        const auto code = static_cast<std::int32_t>(value->ToReal());
        g_OutputConsole->Output("Pushing '%s' with keycode '%d' to mock input definition for player_id %d.\n", name,
                                code, playerId);
        entries.push_back({name, code});
    }
    // Replaces the player's earlier list as a whole instead of adding to it.
    g_input.mock[playerId] = std::move(entries);
}

bool Rollback_HasInputDefinition() {
    return g_input.defined;
}
const std::vector<InputDefinition>& Rollback_InputDefinition() {
    return g_input.definition;
}
// Leaves the buffers and the mock lists alone; those go with Rollback_FreeInputBuffers.
void Rollback_ClearInputDefinition() {
    g_input.definition.clear();
    g_input.defined = false;
    g_input.bytesPerPlayer = 0;
}
int Rollback_InputBytesPerPlayer() {
    return g_input.bytesPerPlayer;
}

// Must follow the definition, since bytesPerPlayer sets the sizes. With the default keys and 2
// players each record has 2 bytes and each combined buffer 4. Repeating the call with the same
// sizes keeps the input already there.
void Rollback_AllocateInputBuffers(int players) {
    if (players < 0) players = 0;
    g_input.players = players;
    const std::size_t n = static_cast<std::size_t>(g_input.bytesPerPlayer);
    Resize(g_input.local, n);
    g_input.current.resize(players);
    g_input.previous.resize(players);
    for (int k = 0; k < players; ++k) {
        Resize(g_input.current[k], n);
        Resize(g_input.previous[k], n);
    }
    Resize(g_input.newCombined, n * players);
    Resize(g_input.oldCombined, n * players);
}

// Drops the mock lists as well but keeps the definition. With no players left, Rollback_GetInput
// refuses every id until the next allocation.
void Rollback_FreeInputBuffers() {
    g_input.players = 0;
    g_input.local.clear();
    g_input.current.clear();
    g_input.previous.clear();
    g_input.newCombined.clear();
    g_input.oldCombined.clear();
    g_input.mock.clear();
}

int Rollback_InputPlayerCount() {
    return g_input.players;
}

// Packs the devices' present state into one record, field after field in definition order. The
// returned buffer is reused, so the next call overwrites it.
const std::vector<std::uint8_t>& Rollback_CaptureLocalInput() {
    Resize(g_input.local, static_cast<std::size_t>(g_input.bytesPerPlayer));
    std::fill(g_input.local.begin(), g_input.local.end(), 0);
    // Asked once, so that all fields of one record agree on whether a pad is there.
    const bool pad = g_RollbackInputDevices.gamepadConnected();
    int offset = 0;
    for (const InputDefinition& e : g_input.definition) {
        const int width = Rollback_InputFieldBits(e.keyCode);
        // Stops before a field that would reach past the end of the record.
        if (static_cast<std::size_t>(offset + width) > g_input.local.size() * 8) break;
        RollbackInput_StoreField(g_input.local.data(), offset, width, FieldValue(e.keyCode, pad));
        offset += width;
    }
    return g_input.local;
}

// Handed out by reference to be filled in place: player k's record starts at byte k *
// bytesPerPlayer, which is where Rollback_RotateInputBuffers looks for it.
std::vector<std::uint8_t>& Rollback_NewCombinedInput() {
    return g_input.newCombined;
}
std::vector<std::uint8_t>& Rollback_OldCombinedInput() {
    return g_input.oldCombined;
}

// Call once per frame, after the new combined input is filled in. A key that goes down has 0 in
// previous and 1 in current, which reads as pressed; at the next rotation both are 1 and it is
// merely held. A second call without new input would lose the press. The definition must be the
// one the buffers were allocated for, as n bytes go into each player's record.
void Rollback_RotateInputBuffers() {
    const std::size_t n = static_cast<std::size_t>(g_input.bytesPerPlayer);
    for (int k = 0; k < g_input.players; ++k) {
        const std::size_t at = n * static_cast<std::size_t>(k);
        // A combined buffer too short for this player leaves the player's record as it was.
        if (g_input.oldCombined.size() >= at + n)
            std::copy_n(g_input.oldCombined.begin() + at, n, g_input.previous[k].begin());
        if (g_input.newCombined.size() >= at + n)
            std::copy_n(g_input.newCombined.begin() + at, n, g_input.current[k].begin());
    }
    // Has to come last, because the loop above still needs the frame before.
    g_input.oldCombined = g_input.newCombined;
}

// Builds a new struct from the player's current and previous records. Ids count from 0; one out of
// range is reported and gets a struct with no members.
ZDObjectBase* Rollback_GetInput(std::int32_t playerId, bool syncTest) {
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    if (playerId < 0 || playerId >= g_input.players) {
        Error_Report("Input player_id %d is out of range.", playerId);
        return out;
    }
    std::map<std::string, double> set;
    // Merges codes that share a label: the first nonzero value stays. With jump on 32 and 38 and
    // only 38 held, the 0 is replaced by 1; with only 32 held, the later 0 is ignored.
    auto put = [&](const std::string& label, double value) {
        const auto found = set.find(label);
        if (found != set.end() && found->second != 0) return;
        set[label] = value;
        out->SetMemberReal(label.c_str(), value, 0);
    };
    const std::uint8_t* now = g_input.current[playerId].data();
    const std::uint8_t* before = g_input.previous[playerId].data();
    const std::size_t bits = g_input.current[playerId].size() * 8;
    int offset = 0;
    for (const InputDefinition& e : g_input.definition) {
        const int width = Rollback_InputFieldBits(e.keyCode);
        // The same guard as in the capture, here against the size of the stored record.
        if (static_cast<std::size_t>(offset + width) > bits) break;
        const std::uint32_t field = RollbackInput_ReadField(now, offset, width);
        switch (ClassOf(e.keyCode)) {
            case Control::kMouseRoom:
            case Control::kMouseWindow:
                // The cast back to signed restores negative room coordinates.
                put(e.label, static_cast<std::int32_t>(field));
                break;
            case Control::kTrigger:
                put(e.label, field / double(kTriggerScale));
                break;
            case Control::kAxis:
                // Undoes the shift and scale: 0 gives -1, 250 gives 0 and 500 gives 1.
                put(e.label, field / double(2 * kAxisScale) * 2 - 1);
                break;
            default: {
                // The frame before has the same layout, so the same offset finds the same control.
                // Comparing the two gives the pressed and released flags, which need no bits of
                // their own.
                const std::uint32_t was = RollbackInput_ReadField(before, offset, width);
                put(e.label, field);
                put(e.label + "_pressed", field && !was ? 1 : 0);
                put(e.label + "_released", !field && was ? 1 : 0);
            }
        }
        offset += width;
    }
    const auto mock = g_input.mock.find(playerId);
    // Outside a sync test the recorded input is the whole answer.
    if (!syncTest || mock == g_input.mock.end()) return out;
    const RollbackInputDevices& d = g_RollbackInputDevices;
    const bool pad = d.gamepadConnected();
    // Written after the recorded fields and directly, not through put, so for a shared label the
    // mock value replaces the recorded one even when it is zero or false.
    for (const InputDefinition& e : mock->second) {
        const char* label = e.label.c_str();
        const std::string pressed = e.label + "_pressed", released = e.label + "_released";
        int x = 0, y = 0;
        switch (ClassOf(e.keyCode)) {
            case Control::kMouse:
                out->SetMemberBool(label, d.buttonHeld(e.keyCode), 0);
                out->SetMemberBool(pressed.c_str(), d.buttonPressed(e.keyCode), 0);
                out->SetMemberBool(released.c_str(), d.buttonReleased(e.keyCode), 0);
                break;
            case Control::kWheel: // read as a key, which no code above 255 is
            case Control::kKey: {
                const bool key = e.keyCode >= 0 && e.keyCode <= 255;
                out->SetMemberBool(label, key && d.keyHeld(e.keyCode), 0);
                out->SetMemberBool(pressed.c_str(), key && d.keyPressed(e.keyCode), 0);
                out->SetMemberBool(released.c_str(), key && d.keyReleased(e.keyCode), 0);
                break;
            }
            case Control::kPadButton:
                // Without a pad nothing is written, and a recorded member of that label keeps its
                // value.
                if (!pad) break;
                out->SetMemberBool(label, d.gamepadValue(e.keyCode) >= 0.5f, 0);
                out->SetMemberBool(pressed.c_str(), d.gamepadPressed(e.keyCode), 0);
                out->SetMemberBool(released.c_str(), d.gamepadReleased(e.keyCode), 0);
                break;
            case Control::kTrigger:
            case Control::kAxis:
                // The device's own value, with no clamping or rounding to steps, unlike one that
                // went through the record.
                if (pad) out->SetMemberReal(label, d.gamepadValue(e.keyCode), 0);
                break;
            case Control::kMouseRoom:
                d.mouseRoom(&x, &y);
                out->SetMemberReal(label, e.keyCode == kMouseRoomX ? x : y, 0);
                break;
            case Control::kMouseWindow:
                d.mouseWindow(&x, &y);
                out->SetMemberReal(label, e.keyCode == kMouseWindowX ? x : y, 0);
                break;
        }
    }
    return out;
}

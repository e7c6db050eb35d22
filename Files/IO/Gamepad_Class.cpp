// The gamepad records and their slot table, the code schemes, and the mappings with their
// database and text form.
#include "Files/IO/Gamepad_Class.h"

#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

constexpr int kGamepadSystemEvent = 75;
constexpr std::size_t kGamepadDescriptionMax = 512;

// Plain pointers: the table does not own the pads. Entries added by growth are null until
// Gamepad_SetSlot fills them.
std::vector<CGamepad*> s_gamepadSlots;
// Head of a singly linked list that owns its mappings. New ones go in front, so walking it meets
// the latest addition first.
GamepadMapping* s_gamepadDatabase = nullptr;

// The position in this table is the slot number used throughout: ToString writes these keys and
// Gamepad_SlotForKey reads them. Each stick axis takes three places in a row, full, positive half
// and negative half, as in 16 leftx, 17 +leftx, 18 -leftx; GamepadMapping_SlotValue counts on that
// order.
const char* const kGamepadSlotKeys[kGamepadMappingSlots] = {
    "a",       "b",       "x",         "y",          "leftshoulder", "rightshoulder", "lefttrigger", "righttrigger",
    "guide",   "start",   "leftstick", "rightstick", "dpup",         "dpdown",        "dpleft",      "dpright",
    "leftx",   "+leftx",  "-leftx",    "lefty",      "+lefty",       "-lefty",        "rightx",      "+rightx",
    "-rightx", "righty",  "+righty",   "-righty",    "back",         "misc1",         "misc2",       "misc3",
    "misc4",   "paddle1", "paddle2",   "paddle3",    "paddle4",      "touchpad",      "misc5",       "misc6",
};

// The mapped button order: face buttons, shoulders, triggers, back, start, stick presses, pad,
// guide, extra buttons, paddles, touchpad.
const int kGamepadButtonOrder[28] = {0,  1,  2, 3,  4,  5,  6,  7,  28, 9,  10, 11, 12, 13,
                                     14, 15, 8, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
const int kGamepadAxisOrder[4] = {16, 19, 22, 25};

bool Gamepad_IsFullAxis(int s) {
    return s == 16 || s == 19 || s == 22 || s == 25;
}
bool Gamepad_IsNegativeHalf(int s) {
    return s == 18 || s == 21 || s == 24 || s == 27;
}

// Leading decimal digits with an optional sign; 0 without digits.
int Gamepad_LeadingInt(const char* p) {
    return static_cast<int>(std::strtol(p, nullptr, 10));
}

int Gamepad_SlotForKey(const std::string& key) {
    for (int s = 0; s < kGamepadMappingSlots; ++s)
        if (strcasecmp(kGamepadSlotKeys[s], key.c_str()) == 0) return s;
    return -1;
}

void Gamepad_ParseValue(GamepadMappingEntry& e, const std::string& value) {
    std::size_t p = 0;
    // The caller passes a non-empty value. Flag 1 marks a leading plus and 2 a leading minus,
    // meaning that only that half of the source axis counts; flag 4, set below, marks a trailing ~
    // that inverts the axis.
    if (value[p] == '+')
        e.flags |= 1, ++p;
    else if (value[p] == '-')
        e.flags |= 2, ++p;
    if (p >= value.size()) return;
    const char letter = value[p];
    const char* rest = value.c_str() + p + 1;
    switch (letter) {
        case 'a':
            e.type = 1;
            e.index = Gamepad_LeadingInt(rest);
            if (p + 2 < value.size() && value[p + 2] == '~') e.flags |= 4;
            break;
        case 'b':
            e.type = 2;
            e.index = Gamepad_LeadingInt(rest);
            break;
        case 'h':
            e.type = 3;
            e.index = Gamepad_LeadingInt(rest);
            // In "h0.4" the hat index is 0 and the mask 4, read from the third place after the
            // letter. A value such as "h0" has no mask and gets 0, so that entry never turns on.
            e.hatMask = p + 3 <= value.size() ? Gamepad_LeadingInt(value.c_str() + std::min(p + 3, value.size())) : 0;
            break;
        default:
            g_OutputConsole->Output("Unable to parse gamepad mapping value - %s", value.c_str());
            break;
    }
}

void Gamepad_PostConnection(int slot, bool connected) {
    const int map = CreateDsMap(2, "event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost", "pad_index",
                                double(slot), static_cast<const char*>(nullptr));
    AsyncEvent_Post(map, kGamepadSystemEvent);
}

} // namespace

// ---- Mappings.

GamepadMapping* GamepadMapping_Parse(const char* text) {
    if (!text) return nullptr;
    const char* c1 = std::strchr(text, ',');
    const char* c2 = c1 ? std::strchr(c1 + 1, ',') : nullptr;
    if (!c2) return nullptr;
    GamepadMapping* m = new GamepadMapping;
    m->guid.assign(text, c1);
    m->name.assign(c1 + 1, c2);
    const char* p = c2 + 1;
    while (*p) {
        const char* end = std::strchr(p, ',');
        if (!end) end = p + std::strlen(p);
        const std::string item(p, end);
        const std::size_t colon = item.find(':');
        // An item without a colon ends the parse and keeps the entries read so far. A doubled
        // comma makes such an item; a trailing comma does not, since the loop meets the terminator
        // first.
        if (colon == std::string::npos) break;
        const std::string key = item.substr(0, colon), value = item.substr(colon + 1);
        if (strcasecmp(key.c_str(), "platform") == 0) {
            const char* v = value.c_str();
            m->platform = strcasecmp(v, "windows") == 0    ? kGamepadPlatformWindows
                          : strcasecmp(v, "mac os x") == 0 ? kGamepadPlatformMac
                          : strcasecmp(v, "linux") == 0    ? kGamepadPlatformLinux
                          : strcasecmp(v, "android") == 0  ? kGamepadPlatformAndroid
                                                           : kGamepadPlatformWindows;
        } else {
            const int slot = Gamepad_SlotForKey(key);
            if (slot >= 0 && !value.empty()) {
                GamepadMappingEntry e;
                Gamepad_ParseValue(e, value);
                m->entries[slot] = e;
            }
        }
        if (!*end) break;
        p = end + 1;
    }
    // The caller owns the new mapping: GamepadMapping_AddOne hands it to the database,
    // SetMappingFromString to one pad.
    return m;
}

std::string GamepadMapping::ToString() const {
    std::string s = guid + "," + name + ",platform:";
    s += platform == kGamepadPlatformMac       ? "Mac OS X"
         : platform == kGamepadPlatformLinux   ? "linux"
         : platform == kGamepadPlatformAndroid ? "android"
                                               : "Windows";
    s += ",";
    // Unmapped slots are left out. With a on button 0 and dpup on hat 0 the text ends in
    // "a:b0,dpup:h0.1,"; the parser accepts the final comma.
    for (int slot = 0; slot < kGamepadMappingSlots; ++slot) {
        const GamepadMappingEntry& e = entries[slot];
        if (e.type == 0) continue;
        s += kGamepadSlotKeys[slot];
        s += ":";
        if (e.flags & 1)
            s += "+";
        else if (e.flags & 2)
            s += "-";
        s += e.type == 1 ? "a" : e.type == 2 ? "b" : "h";
        s += std::to_string(e.index);
        if (e.type == 3) s += "." + std::to_string(e.hatMask);
        if (e.flags & 4) s += "~";
        s += ",";
    }
    return s;
}

bool GamepadMapping_AddOne(const char* text) {
    GamepadMapping* m = GamepadMapping_Parse(text);
    if (!m) {
        g_OutputConsole->Output("Unable to parse mapping string - %s\n", text ? text : "");
        return false;
    }
    // Must be set before a pad gets the mapping: FreeOwnMapping deletes mappings without this
    // mark, and the list would keep a dead pointer.
    m->inDatabase = true;
    m->next = s_gamepadDatabase;
    s_gamepadDatabase = m;
    return true;
}

int GamepadMapping_AddBuiltIns(const std::vector<std::string>& texts) {
    int added = 0;
    for (const std::string& t : texts) added += GamepadMapping_AddOne(t.c_str()) ? 1 : 0;
    return added;
}

int GamepadMapping_AddFromText(const char* text, std::size_t length) {
    int added = 0;
    std::size_t i = 0;
    while (i < length) {
        std::size_t j = i;
        while (j < length && text[j] != '\r' && text[j] != '\n') ++j;
        // Empty lines and lines beginning with # are skipped without a message. A rejected line is
        // reported by GamepadMapping_AddOne and not counted, and the following lines are still
        // read.
        if (j > i && text[i] != '#') {
            const std::string line(text + i, j - i);
            added += GamepadMapping_AddOne(line.c_str()) ? 1 : 0;
        }
        while (j < length && (text[j] == '\r' || text[j] == '\n')) ++j;
        i = j;
    }
    return added;
}

int GamepadMapping_AddFromFile(const char* path) {
    if (!path) return 0;
    std::size_t size = 0;
    void* bytes = nullptr;
    if (LoadSave_SaveFileExists(path))
        bytes = LoadSave_ReadSaveFile(path, &size);
    else if (LoadSave_BundleFileExists(path))
        bytes = LoadSave_ReadBundleFile(path, &size);
    if (!bytes) return 0;
    const int added = GamepadMapping_AddFromText(static_cast<const char*>(bytes), size);
    MemoryManager_Free(bytes);
    return added;
}

GamepadMapping* GamepadMapping_FindByGuid(const char* guidText) {
    if (!guidText) return nullptr;
    // Entries for other platforms stay in the list but are passed over. The first match is the
    // latest addition, so a mapping added later overrides an earlier one with the same GUID.
    for (GamepadMapping* m = s_gamepadDatabase; m; m = m->next)
        if (m->platform == kGamepadRunningPlatform && strcasecmp(m->guid.c_str(), guidText) == 0) return m;
    return nullptr;
}

GamepadMapping* GamepadMapping_DatabaseHead() {
    return s_gamepadDatabase;
}

void GamepadMapping_FreeDatabase() {
    // The head moves on before the delete, as m->next is gone afterwards. FreeOwnMapping reads a
    // pad's mapping through its pointer, so pads must drop database mappings before this call.
    while (GamepadMapping* m = s_gamepadDatabase) {
        s_gamepadDatabase = m->next;
        delete m;
    }
}

float GamepadMapping_SlotValue(const GamepadMapping* mapping, int slot, const float* axes, int axisCount,
                               const float* buttons, int buttonCount, const std::int32_t* hats, int hatCount) {
    if (!mapping || slot < 0 || slot >= kGamepadMappingSlots) return 0.0f;
    int sources[3] = {slot, -1, -1};
    int sourceCount = 1;
    // A negative half ranges -1..0: clamping it at 0 would leave it always 0.
    float lowerClamp = Gamepad_IsNegativeHalf(slot) ? -1.0f : 0.0f;
    if (Gamepad_IsFullAxis(slot)) {
        // A full axis is the sum of its positive half, its negative half and its own entry. With
        // +leftx on h0.2 and -leftx on h0.8, hat bit 2 gives 1, bit 8 gives -1 and both together
        // 0.
        sources[0] = slot + 1, sources[1] = slot + 2, sources[2] = slot;
        sourceCount = 3;
        lowerClamp = -1.0f;
    }
    float result = 0.0f;
    for (int k = 0; k < sourceCount; ++k) {
        const int t = sources[k];
        const GamepadMappingEntry& e = mapping->entries[t];
        if (e.type == 0) continue;
        const float lo = Gamepad_IsFullAxis(t) || Gamepad_IsNegativeHalf(t) ? -1.0f : 0.0f;
        const float hi = Gamepad_IsNegativeHalf(t) ? 0.0f : 1.0f;
        float x = 0.0f;
        if (e.type == 1) {
            if (e.index < 0 || e.index >= axisCount) continue;
            float g = axes[e.index];
            if (e.flags & 4) g = -g;
            // The inversion has been applied already, so the sign refers to the inverted value. A
            // signed source contributes only on its own side of the axis; an unsigned one needs
            // -1..1. NaN fails all three tests.
            const bool counts = ((e.flags & 1) && g >= 0.0f) || ((e.flags & 2) && g <= 0.0f) ||
                                (!(e.flags & 3) && g >= -1.0f && g <= 1.0f);
            if (!counts) continue;
            // Brings -1..1 to 0..1. An axis resting at -1 thus leaves a button slot at 0, and for
            // a full axis 0.5 becomes 0.75 and comes out as -1 + 2 * 0.75 = 0.5.
            x = (g + 1.0f) * 0.5f;
        } else if (e.type == 2) {
            if (e.index < 0 || e.index >= buttonCount) continue;
            x = buttons[e.index];
        } else if (e.type == 3) {
            if (e.index < 0 || e.index >= hatCount) continue;
            const bool on = (hats[e.index] & e.hatMask) != 0;
            // A negative half is active at its low end, so a pressed hat must give x = 0 and thus
            // -1, and a released one x = 1 and thus 0.
            x = Gamepad_IsNegativeHalf(t) ? (on ? 0.0f : 1.0f) : (on ? 1.0f : 0.0f);
        } else {
            g_DebugConsole->Output("Unhandled pEntry->type (%d) in getMappedPadValueForMappingInput()\n", e.type);
            continue;
        }
        result += lo + (hi - lo) * x;
    }
    // Several sources may add up past the range: a full axis at 0.8 with its positive half at 1
    // makes 1.8, which is cut to 1.
    return std::clamp(result, lowerClamp, 1.0f);
}

void GamepadMapping_Apply(const GamepadMapping* mapping, const float* axes, int axisCount, const float* buttons,
                          int buttonCount, const std::int32_t* hats, int hatCount, std::vector<float>* outButtons,
                          std::vector<float>* outAxes) {
    std::vector<bool> buttonUsed(static_cast<std::size_t>(std::max(0, buttonCount)), false);
    std::vector<bool> axisUsed(static_cast<std::size_t>(std::max(0, axisCount)), false);
    // Marks the raw inputs that some entry uses, so they do not appear a second time among the
    // extras appended below. mapping must not be null here, unlike in GamepadMapping_SlotValue.
    for (const GamepadMappingEntry& e : mapping->entries) {
        if (e.type == 2 && e.index >= 0 && e.index < buttonCount) buttonUsed[e.index] = true;
        if (e.type == 1 && e.index >= 0 && e.index < axisCount) axisUsed[e.index] = true;
    }
    // The outputs are cleared before the raw values are read, so the input arrays must not lie
    // inside them.
    outButtons->clear();
    outAxes->clear();
    for (int s : kGamepadButtonOrder)
        outButtons->push_back(
            GamepadMapping_SlotValue(mapping, s, axes, axisCount, buttons, buttonCount, hats, hatCount));
    // Raw buttons that no entry uses follow the 28 mapped ones in their raw order: with 11 buttons
    // of which 10 are used, the remaining one becomes output 28.
    for (int i = 0; i < buttonCount; ++i)
        if (!buttonUsed[i]) outButtons->push_back(buttons[i]);
    for (int s : kGamepadAxisOrder)
        outAxes->push_back(GamepadMapping_SlotValue(mapping, s, axes, axisCount, buttons, buttonCount, hats, hatCount));
    for (int i = 0; i < axisCount; ++i)
        if (!axisUsed[i]) outAxes->push_back(axes[i]);
}

std::string Gamepad_GuidText(const std::uint8_t guid[16]) {
    static const char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) s += kHex[guid[i] >> 4], s += kHex[guid[i] & 15];
    return s;
}

// ---- CGamepad.

CGamepad::CGamepad(int buttons, int axes)
    : m_buttonCount(buttons), m_axisCount(axes), m_prevButtons(buttons), m_buttons(buttons), m_axes(axes),
      m_prevAxes(axes) {}

CGamepad::~CGamepad() {
    FreeOwnMapping();
}

void CGamepad::FreeOwnMapping() {
    // A mapping from the database is shared and belongs to the list, so only one parsed for this
    // pad is deleted. The pointer is cleared in both cases.
    if (m_mapping && !m_mapping->inDatabase) delete m_mapping;
    m_mapping = nullptr;
}

int CGamepad::GetHatValue(int index) const {
    return index >= 0 && index < m_hatCount ? m_hats[index] : 0;
}

float CGamepad::GetInputValue(int code) const {
    if (code < 0) return 0.0f;
    // The bit means the reverse of what it means in ButtonCodeValue: here it marks a button, there
    // an axis. A code must go to the function whose scheme it was made for.
    if (code & kGamepadCodeButtonOrAxis) {
        const int b = code & ~kGamepadCodeButtonOrAxis;
        return b < m_buttonCount ? m_buttons[b] : 0.0f;
    }
    const bool inverted = (code & kGamepadCodeInverted) != 0;
    const int a = code & ~kGamepadCodeInverted;
    if (a >= m_axisCount) return 0.0f;
    const float v = m_axes[a], dz = m_axisDeadZone;
    float r = v;
    // Rescaling avoids a jump at the edge of the dead zone: with a dead zone of 0.2, a value of
    // 0.2 gives 0, 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and 1 remains 1.
    if (dz > 0.0f) {
        const float sign = v < 0.0f ? -1.0f : 1.0f;
        if (std::fabs(v) < dz)
            r = 0.0f;
        else if (dz >= 1.0f)
            r = sign;
        else
            r = sign * (std::fabs(v) - dz) / (1.0f - dz);
    }
    return inverted ? -r : r;
}

float CGamepad::ButtonCodeValue(int code, const std::vector<float>& buttons, const std::vector<float>& axes) const {
    // Negative codes, such as the -1 from Gamepad_MapCode, read 0. The test comes first because a
    // negative int has its high bits set and could pass for a flagged code.
    if (code < 0) return 0.0f;
    if (!(code & kGamepadCodeButtonOrAxis)) return code < m_buttonCount ? buttons[code] : 0.0f;
    int a = code & ~(kGamepadCodeButtonOrAxis | kGamepadCodeAxisFlag);
    const bool negative = (a & kGamepadCodeNegative) != 0;
    a &= ~kGamepadCodeNegative;
    if (a >= m_axisCount) return 0.0f;
    const float v = axes[a], dz = m_axisDeadZone;
    if (negative) return v < -dz ? std::fabs(v) : 0.0f;
    return v > -dz ? v : 0.0f;
}

bool CGamepad::IsInputDown(int code) const {
    return ButtonCodeValue(code, m_buttons, m_axes) >= m_buttonThreshold;
}
bool CGamepad::IsPressed(int code) const {
    return ButtonCodeValue(code, m_buttons, m_axes) >= m_buttonThreshold &&
           ButtonCodeValue(code, m_prevButtons, m_prevAxes) < m_buttonThreshold;
}
bool CGamepad::IsReleased(int code) const {
    return ButtonCodeValue(code, m_buttons, m_axes) < m_buttonThreshold &&
           ButtonCodeValue(code, m_prevButtons, m_prevAxes) >= m_buttonThreshold;
}
float CGamepad::GetButtonValue(int code) const {
    return ButtonCodeValue(code, m_buttons, m_axes);
}

void CGamepad::SetConnected(bool connected) {
    // The event goes out only on a change. Gamepad_SlotOf gives -1 for a pad that is not in the
    // table, so the pad must be placed with Gamepad_SetSlot first to report its number.
    if (connected != m_connected) {
        m_connected = connected;
        Gamepad_PostConnection(Gamepad_SlotOf(this), connected);
    }
    if (connected) return;
    // A lost pad forgets both the current and the previous values, so no button stays down and no
    // release is reported for it.
    std::fill(m_prevButtons.begin(), m_prevButtons.end(), 0.0f);
    std::fill(m_buttons.begin(), m_buttons.end(), 0.0f);
    std::fill(m_axes.begin(), m_axes.end(), 0.0f);
    std::fill(m_prevAxes.begin(), m_prevAxes.end(), 0.0f);
    std::fill(m_hats.begin(), m_hats.end(), 0);
    for (GamepadOption& o : m_options) {
        o.value.Release();
        if (o.changed) *o.changed = 0;
    }
}

void CGamepad::PostConnectionEvent() const {
    Gamepad_PostConnection(Gamepad_SlotOf(this), m_connected);
}

void CGamepad::SetDescription(const char* text) {
    if (!text) return;
    std::string t(text, strnlen(text, kGamepadDescriptionMax));
    if (t != m_description) m_description = std::move(t);
}

void CGamepad::SetVibration(float left, float right) {
    // NaN stays off rather than passing the clamp unchanged.
    m_vibrationLeft = left > 0.0f ? std::min(left, 1.0f) : 0.0f;
    m_vibrationRight = right > 0.0f ? std::min(right, 1.0f) : 0.0f;
}

void CGamepad::UpdateValues(const float* buttons, const float* axes) {
    // The copies must be taken before the new values arrive, since pressed and released are judged
    // against them. A second call in the same frame replaces them and loses the first call's
    // edges. A null array keeps the old values, so it shows no edge.
    m_prevButtons = m_buttons;
    m_prevAxes = m_axes;
    if (buttons) std::copy(buttons, buttons + m_buttonCount, m_buttons.begin());
    if (axes) std::copy(axes, axes + m_axisCount, m_axes.begin());
}

void CGamepad::UpdateValuesWithHats(const float* buttons, const float* axes, const std::int32_t* hats) {
    UpdateValues(buttons, axes);
    if (hats) std::copy(hats, hats + m_hatCount, m_hats.begin());
}

void CGamepad::Resize(int buttons, int axes) {
    ResizeWithHats(buttons, axes, m_hatCount);
}

void CGamepad::ResizeWithHats(int buttons, int axes, int hats) {
    buttons = std::max(0, buttons), axes = std::max(0, axes), hats = std::max(0, hats);
    m_buttonCount = buttons, m_axisCount = axes, m_hatCount = hats;
    m_prevButtons.resize(buttons), m_buttons.resize(buttons);
    m_axes.resize(axes), m_prevAxes.resize(axes);
    m_hats.resize(hats);
}

GamepadOption* CGamepad::FindOption(const char* name) {
    if (!name) return nullptr;
    for (GamepadOption& o : m_options)
        if (strcasecmp(o.name.c_str(), name) == 0) return &o;
    return nullptr;
}

bool CGamepad::SetOption(const char* name, const RValue& value) {
    GamepadOption* o = FindOption(name);
    if (!o) return false;
    o->value = value;
    if (o->changed) *o->changed = 1;
    return true;
}

void CGamepad::SetMappingByGuid(const std::uint8_t guid[16]) {
    FreeOwnMapping();
    // The text is kept even when no mapping matches; m_mapping is then null, and
    // gamepad_get_mapping answers "no mapping".
    m_guidText = Gamepad_GuidText(guid);
    m_mapping = GamepadMapping_FindByGuid(m_guidText.c_str());
    if (!m_mapping) g_DebugConsole->Output("No gamepad mapping found for GUID %s\n", m_guidText.c_str());
}

void CGamepad::SetMappingFromString(const char* text) {
    FreeOwnMapping();
    // The parsed mapping is not put in the database, so this pad owns it and FreeOwnMapping
    // deletes it. Text that does not parse gives null.
    m_mapping = GamepadMapping_Parse(text);
}

void CGamepad::ClearMapping() {
    FreeOwnMapping();
}

// ---- The slot table.

void Gamepad_SetCount(int n) {
    g_OutputConsole->Output("Attempting to set gamepadcount to %d\n", n);
    n = std::max(0, n);
    if (n == static_cast<int>(s_gamepadSlots.size())) return;
    // Shrinking drops the pointers at the end without deleting the pads; growing adds null
    // entries.
    s_gamepadSlots.resize(static_cast<std::size_t>(n), nullptr);
}

void Gamepad_ClearSlots() {
    s_gamepadSlots.clear();
}

int Gamepad_Count() {
    return static_cast<int>(s_gamepadSlots.size());
}

CGamepad* Gamepad_Slot(int slot) {
    return slot >= 0 && slot < Gamepad_Count() ? s_gamepadSlots[static_cast<std::size_t>(slot)] : nullptr;
}

void Gamepad_SetSlot(int slot, CGamepad* pad) {
    if (slot >= 0 && slot < Gamepad_Count()) s_gamepadSlots[static_cast<std::size_t>(slot)] = pad;
}

int Gamepad_SlotOf(const CGamepad* pad) {
    for (int i = 0; i < Gamepad_Count(); ++i)
        if (s_gamepadSlots[static_cast<std::size_t>(i)] == pad) return i;
    return -1;
}

int Gamepad_MapCode(int slot, int code) {
    if (code <= 32767) return code;
    // Button numbers for codes 32769..32784 in a standard slot: 32769 gives 12 and 32781 gives 0.
    // In other slots the code is only offset, so 32769 gives 0.
    static const int kStandard[] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
    const bool standard = slot >= 0 && slot < kGamepadStandardSlots;
    if (code >= 32769 && code <= 32784) return standard ? kStandard[code - 32769] : code - 32769;
    // These twelve codes have no button in a standard slot. Elsewhere they continue after the
    // first sixteen: 32799 gives 16 and 32810 gives 27, the last of the mapped outputs in
    // GamepadMapping_Apply.
    if (code >= 32799 && code <= 32810) return standard ? -1 : code - 32799 + 16;
    return standard ? -1 : code;
}

int Gamepad_MapAxisCode(int slot, int code) {
    if (code <= 32767) return code;
    const bool standard = slot >= 0 && slot < kGamepadStandardSlots;
    if (code >= 32785 && code <= 32788) {
        const int axis = code - 32785;
        // Axes 1 and 3 of a standard slot carry the inverted bit, so with no dead zone 32786 reads
        // -0.5 where the pad holds 0.5; in other slots it is plain axis 1.
        return standard && (axis == 1 || axis == 3) ? (kGamepadCodeInverted | axis) : axis;
    }
    return standard ? 0 : code;
}

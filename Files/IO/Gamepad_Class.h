// Gamepads as scripts see them: numbered slots of CGamepad records holding this and the previous
// poll's values, the two code schemes by which they are read, the mapping of a device's raw
// controls into the standard layout and the database of mappings. Main thread only.
//
// Slots 0..3 hold the standard pads (devices the system reads in the standard layout, with the
// button order of kPadStd*), slots 4..11 the other devices, read raw and translated by a mapping
// from the database when one matches their identifier.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>
#include <string>
#include <vector>

constexpr int kGamepadStandardSlots = 4;
constexpr int kGamepadRawSlots = 8;
constexpr int kGamepadMappingSlots = 40;
constexpr int kGamepadPlatformWindows = 0, kGamepadPlatformMac = 1, kGamepadPlatformAndroid = 4,
              kGamepadPlatformLinux = 6;
// The platform whose mappings apply to the devices of this system.
constexpr int kGamepadRunningPlatform = kGamepadPlatformLinux;
// Code bits of the two schemes.
constexpr int kGamepadCodeButtonOrAxis = 0x1000, kGamepadCodeNegative = 0x2000, kGamepadCodeAxisFlag = 0x4000,
              kGamepadCodeInverted = 0x8000;

struct GamepadMappingEntry {
    std::int32_t type = 0; // 0 none, 1 axis, 2 button, 3 hat
    std::int32_t index = -1;
    std::int32_t hatMask = -1;
    std::int32_t flags = 0; // bit 0 positive half, bit 1 negative half, bit 2 inverted axis
};

struct GamepadMapping {
    GamepadMapping* next = nullptr;
    std::string guid;
    std::string name;
    std::int32_t platform = kGamepadRunningPlatform;
    bool inDatabase = false;
    GamepadMappingEntry entries[kGamepadMappingSlots];

    // GUID "," name ",platform:..." then "key:value," for each used slot.
    std::string ToString() const;
};

// One mapping text, or null (a text with fewer than two commas).
GamepadMapping* GamepadMapping_Parse(const char* text);
// Parses and puts each text at the front of the database; a text that is no mapping is reported.
int GamepadMapping_AddBuiltIns(const std::vector<std::string>& texts);
// Lines of a database file: CR/LF separated, empty and "#" lines skipped.
int GamepadMapping_AddFromText(const char* text, std::size_t length);
// The file from the save area, else the bundle; a missing file adds nothing.
int GamepadMapping_AddFromFile(const char* path);
// Puts one parsed text at the front of the database; false (reported) when it is no mapping.
bool GamepadMapping_AddOne(const char* text);
// The first mapping of the running platform whose GUID text equals guid ignoring case.
GamepadMapping* GamepadMapping_FindByGuid(const char* guidText);
GamepadMapping* GamepadMapping_DatabaseHead();
// Empties the database (tests); the run itself never does.
void GamepadMapping_FreeDatabase();
// The value of one standard slot from a device's raw values.
float GamepadMapping_SlotValue(const GamepadMapping* mapping, int slot, const float* axes, int axisCount,
                               const float* buttons, int buttonCount, const std::int32_t* hats, int hatCount);
// The mapped pad layout: 28 buttons then the raw buttons no entry uses; 4 axes then the raw
// axes no entry uses.
void GamepadMapping_Apply(const GamepadMapping* mapping, const float* axes, int axisCount, const float* buttons,
                          int buttonCount, const std::int32_t* hats, int hatCount, std::vector<float>* outButtons,
                          std::vector<float>* outAxes);
// 32 lowercase hexadecimal digits of 16 bytes.
std::string Gamepad_GuidText(const std::uint8_t guid[16]);

struct GamepadOption {
    std::string name;
    RValue value;
    std::uint8_t* changed = nullptr;
};

class CGamepad {
public:
    CGamepad(int buttons, int axes);
    ~CGamepad();
    CGamepad(const CGamepad&) = delete;
    CGamepad& operator=(const CGamepad&) = delete;

    bool IsConnected() const { return m_connected; }
    int GetButtonCount() const { return m_connected ? m_buttonCount : 0; }
    int GetAxisCount() const { return m_connected ? m_axisCount : 0; }
    int GetHatCount() const { return m_connected ? m_hatCount : 0; }
    int GetHatValue(int index) const;

    float GetInputValue(int code) const;
    bool IsInputDown(int code) const;
    bool IsPressed(int code) const;
    bool IsReleased(int code) const;
    float GetButtonValue(int code) const;

    void SetConnected(bool connected);
    // The event a change of the connection posts, for the state as it is.
    void PostConnectionEvent() const;
    void SetDescription(const char* text);
    const std::string& Description() const { return m_description; }
    void SetVibration(float left, float right);
    float VibrationLeft() const { return m_vibrationLeft; }
    float VibrationRight() const { return m_vibrationRight; }
    float ButtonThreshold() const { return m_buttonThreshold; }
    void SetButtonThreshold(float t) { m_buttonThreshold = t; }
    float AxisDeadZone() const { return m_axisDeadZone; }
    void SetAxisDeadZone(float d) { m_axisDeadZone = d; }

    void UpdateValues(const float* buttons, const float* axes);
    void UpdateValuesWithHats(const float* buttons, const float* axes, const std::int32_t* hats);
    void Resize(int buttons, int axes);
    void ResizeWithHats(int buttons, int axes, int hats);

    GamepadOption* FindOption(const char* name);
    bool SetOption(const char* name, const RValue& value);

    void SetMappingByGuid(const std::uint8_t guid[16]);
    void SetMappingFromString(const char* text);
    void ClearMapping();
    const GamepadMapping* Mapping() const { return m_mapping; }
    // Null when there is none.
    const char* GetGuidText() const { return m_guidText.empty() ? nullptr : m_guidText.c_str(); }
    void ClearGuidText() { m_guidText.clear(); }

private:
    float ButtonCodeValue(int code, const std::vector<float>& buttons, const std::vector<float>& axes) const;
    void FreeOwnMapping();

    bool m_connected = false;
    int m_buttonCount = 0, m_axisCount = 0, m_hatCount = 0;
    std::vector<float> m_prevButtons, m_buttons;
    std::vector<float> m_axes, m_prevAxes;
    std::vector<std::int32_t> m_hats;
    GamepadMapping* m_mapping = nullptr;
    std::string m_guidText;
    float m_buttonThreshold = 0.5f;
    float m_axisDeadZone = 0.0f;
    float m_vibrationLeft = 0.0f, m_vibrationRight = 0.0f;
    std::string m_description;
    std::vector<GamepadOption> m_options;
};

// The slot table.
void Gamepad_SetCount(int n);
// Empties the table without a word (shutdown).
void Gamepad_ClearSlots();
int Gamepad_Count();
CGamepad* Gamepad_Slot(int slot); // null outside the table
void Gamepad_SetSlot(int slot, CGamepad* pad);
int Gamepad_SlotOf(const CGamepad* pad); // -1 when in no slot
void Gamepad_FreeAll();
int Gamepad_MapCode(int slot, int code);
int Gamepad_MapAxisCode(int slot, int code);

// The game's "gamecontrollerdb.txt" and the SDL_GAMECONTROLLERCONFIG text, put in front of the
// database once a run (by Gamepad_Init).
void Gamepad_AddStartupMappings();

// The back ends (Gamepad_Devices.cpp): start-up, the per-frame poll, device changes.
void Gamepad_Poll();
bool XInput_IsAvailable();
void XInput_CreateSlots(int n);
int DInput_Init();
void DInput_Poll();
void DInput_Shutdown();
void Gamepad_WarnUnsupported();
// Whether the standard pads are read this frame: the game window is the system's active window.
bool Gamepad_WindowActive();
// Its test: by default the game window exists and has the input focus (tests replace it).
extern bool (*g_GamepadWindowActive)();

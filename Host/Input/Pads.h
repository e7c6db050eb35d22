// Game controllers through SDL's joystick and game-controller interfaces. Devices that SDL knows
// as game controllers (a mapping in its database) are read in the standard pad layout: a 16-bit
// button word, two triggers 0..255 and four stick values -32768..32767 with y up positive. Every
// other device is read raw: its buttons, axes and hats in the device's own order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

// The standard layout's button bits.
enum : std::uint16_t {
    kPadDpadUp = 0x0001,
    kPadDpadDown = 0x0002,
    kPadDpadLeft = 0x0004,
    kPadDpadRight = 0x0008,
    kPadStart = 0x0010,
    kPadBack = 0x0020,
    kPadLeftThumb = 0x0040,
    kPadRightThumb = 0x0080,
    kPadLeftShoulder = 0x0100,
    kPadRightShoulder = 0x0200,
    kPadA = 0x1000,
    kPadB = 0x2000,
    kPadX = 0x4000,
    kPadY = 0x8000,
};

struct PadStandardState {
    std::uint16_t buttons = 0;
    std::uint8_t leftTrigger = 0, rightTrigger = 0;
    std::int16_t thumbLX = 0, thumbLY = 0, thumbRX = 0, thumbRY = 0;
};

// An attached device as the system lists it.
struct PadInfo {
    std::int32_t id = -1;    // stays the same while the device is attached, never reused
    bool standard = false;   // read in the standard layout
    int type = 0;            // 1 pad, 2 wheel, 3 arcade stick, 4 flight stick, 5 dance pad, 6 guitar,
                             // 7 drum kit, 8 arcade pad, 0 anything else
    std::uint8_t guid[16]{}; // the mapping identifier: bus, vendor, product, version, as the database keys them
    std::string name;
};

class Pad;

// Starts the joystick and game-controller subsystems (once; false when SDL cannot); events of
// devices arrive while the window is in the background too (the runner decides what to read).
bool Pads_Start();
void Pads_Stop();
// The devices attached now, in the system's order.
std::vector<PadInfo> Pads_List();
// Brings every open device's state up to date.
void Pads_Refresh();

// Opens a listed device for reading (null when it is gone); the layout follows info.standard.
Pad* Pad_Open(const PadInfo& info);
void Pad_Close(Pad* pad);
bool Pad_Attached(const Pad* pad);
std::int32_t Pad_Id(const Pad* pad);
// False when the device is gone.
bool Pad_ReadStandard(Pad* pad, PadStandardState* out);
// Counts of a raw device (0 when gone) and its values: buttons 0/1, axes -32768..32767, hats as
// masks (1 up, 2 right, 4 down, 8 left).
void Pad_RawCounts(const Pad* pad, int* buttons, int* axes, int* hats);
bool Pad_ReadRaw(Pad* pad, std::uint8_t* buttons, int buttonCount, std::int16_t* axes, int axisCount,
                 std::uint8_t* hats, int hatCount);
// Motor speeds 0..65535; false when the device cannot rumble.
bool Pad_Rumble(Pad* pad, std::uint16_t low, std::uint16_t high);

// The old joystick interface: the first two devices the system lists, as that interface reported
// them: axes 0 and 1 over 0..65535 (32768 at rest, larger right and down), buttons 1 to 32 as bits
// 0 to 31 of a mask. A device is read as the last refresh (Pads_Refresh) left it.
struct LegacyJoystickState {
    std::uint32_t x = 32768, y = 32768;
    std::uint32_t buttons = 0;
};
constexpr int kLegacyJoystickCount = 2;
bool LegacyJoystick_Present(int index);
// False when no device is listed at the index or it cannot be opened.
bool LegacyJoystick_Read(int index, LegacyJoystickState* out);

// SDL's own controller database, as mapping texts (guid,name,items).
std::vector<std::string> Pads_DatabaseTexts();

} // namespace Host

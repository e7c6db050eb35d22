#include "Host/Input/Pads.h"

#include "Host/Video/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace Host {

class Pad {
public:
    std::int32_t id = -1;
    SDL_GameController* controller = nullptr; // standard layout
    SDL_Joystick* joystick = nullptr;         // raw layout, or the controller's joystick
};

namespace {

bool s_padsStarted = false;

// The devices the old joystick interface reads, opened at their first read and kept while the
// system lists the same device at that index.
struct LegacyJoystick {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};
LegacyJoystick s_legacy[kLegacyJoystickCount];

void LegacyJoystick_CloseAll() {
    for (LegacyJoystick& l : s_legacy) {
        if (l.joystick) SDL_JoystickClose(l.joystick);
        l = LegacyJoystick{};
    }
}

// SDL's joystick types in the numbering of PadInfo::type.
int Pads_Type(SDL_JoystickType t) {
    switch (t) {
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
            return 1;
        case SDL_JOYSTICK_TYPE_WHEEL:
            return 2;
        case SDL_JOYSTICK_TYPE_ARCADE_STICK:
            return 3;
        case SDL_JOYSTICK_TYPE_FLIGHT_STICK:
            return 4;
        case SDL_JOYSTICK_TYPE_DANCE_PAD:
            return 5;
        case SDL_JOYSTICK_TYPE_GUITAR:
            return 6;
        case SDL_JOYSTICK_TYPE_DRUM_KIT:
            return 7;
        case SDL_JOYSTICK_TYPE_ARCADE_PAD:
            return 8;
        default:
            return 0;
    }
}

std::uint8_t Pads_TriggerByte(Sint16 v) {
    return static_cast<std::uint8_t>(std::clamp(int(v), 0, 32767) * 255 / 32767);
}

// SDL's sticks are y-down; the standard layout is y-up over the same range (-32768 <-> 32767).
std::int16_t Pads_FlipY(Sint16 v) {
    return static_cast<std::int16_t>(~v);
}

} // namespace

bool Pads_Start() {
    if (s_padsStarted) return true;
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // The pads are read once a frame, by Pads_Refresh in the input step just before the events
    // read them; SDL's own update in every event pump (after the frame, before the pacing sleep)
    // would poll every device and the hot-plug monitors a second time for a state that the next
    // refresh takes again anyway. Device events still come from the refresh's update and reach
    // the pump that ends the same frame.
    SDL_SetHint(SDL_HINT_AUTO_UPDATE_JOYSTICKS, "0");
    s_padsStarted = Sdl_StartSubsystems(SDL_INIT_GAMECONTROLLER);
    return s_padsStarted;
}

void Pads_Stop() {
    if (!s_padsStarted) return;
    LegacyJoystick_CloseAll();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    s_padsStarted = false;
}

std::vector<PadInfo> Pads_List() {
    std::vector<PadInfo> out;
    if (!s_padsStarted) return out;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        PadInfo p;
        p.id = SDL_JoystickGetDeviceInstanceID(i);
        if (p.id < 0) continue;
        p.standard = SDL_IsGameController(i) == SDL_TRUE;
        p.type = Pads_Type(SDL_JoystickGetDeviceType(i));
        const SDL_JoystickGUID g = SDL_JoystickGetDeviceGUID(i);
        std::copy(g.data, g.data + 16, p.guid);
        // The name checksum (bytes 2, 3) is not part of the database's keys.
        p.guid[2] = p.guid[3] = 0;
        if (const char* name = SDL_JoystickNameForIndex(i)) p.name = name;
        out.push_back(std::move(p));
    }
    return out;
}

void Pads_Refresh() {
    if (!s_padsStarted) return;
    // With no device known to SDL, its update only looks for one arriving: the hot-plug monitors'
    // system calls, every frame, all day. A quarter of a second is soon enough to notice a pad
    // plugged in; once SDL knows a device it is updated every frame again, so no input of one is
    // ever read late.
    constexpr unsigned kRefreshesPerLookWithoutDevices = 15;
    static unsigned withoutDevices = 0;
    if (SDL_NumJoysticks() == 0) {
        if (withoutDevices++ % kRefreshesPerLookWithoutDevices != 0) return;
    } else {
        withoutDevices = 0;
    }
    SDL_GameControllerUpdate();
}

Pad* Pad_Open(const PadInfo& info) {
    if (!s_padsStarted) return nullptr;
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) != info.id) continue;
        Pad* pad = new Pad;
        pad->id = info.id;
        if (info.standard) {
            pad->controller = SDL_GameControllerOpen(i);
            if (pad->controller) pad->joystick = SDL_GameControllerGetJoystick(pad->controller);
        } else {
            pad->joystick = SDL_JoystickOpen(i);
        }
        if (pad->joystick) return pad;
        delete pad;
        return nullptr;
    }
    return nullptr;
}

void Pad_Close(Pad* pad) {
    if (!pad) return;
    if (s_padsStarted) {
        if (pad->controller)
            SDL_GameControllerClose(pad->controller);
        else if (pad->joystick)
            SDL_JoystickClose(pad->joystick);
    }
    delete pad;
}

bool Pad_Attached(const Pad* pad) {
    return pad && s_padsStarted && pad->joystick && SDL_JoystickGetAttached(pad->joystick) == SDL_TRUE;
}

std::int32_t Pad_Id(const Pad* pad) {
    return pad ? pad->id : -1;
}

bool Pad_ReadStandard(Pad* pad, PadStandardState* out) {
    *out = PadStandardState{};
    if (!Pad_Attached(pad) || !pad->controller) return false;
    SDL_GameController* c = pad->controller;
    struct Bit {
        SDL_GameControllerButton button;
        std::uint16_t bit;
    };
    static const Bit kBits[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_UP, kPadDpadUp},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, kPadDpadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, kPadDpadLeft},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, kPadDpadRight},
        {SDL_CONTROLLER_BUTTON_START, kPadStart},
        {SDL_CONTROLLER_BUTTON_BACK, kPadBack},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, kPadLeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, kPadRightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, kPadLeftShoulder},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadRightShoulder},
        {SDL_CONTROLLER_BUTTON_A, kPadA},
        {SDL_CONTROLLER_BUTTON_B, kPadB},
        {SDL_CONTROLLER_BUTTON_X, kPadX},
        {SDL_CONTROLLER_BUTTON_Y, kPadY},
    };
    for (const Bit& b : kBits)
        if (SDL_GameControllerGetButton(c, b.button)) out->buttons |= b.bit;
    out->leftTrigger = Pads_TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    out->rightTrigger = Pads_TriggerByte(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    out->thumbLX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX);
    out->thumbLY = Pads_FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY));
    out->thumbRX = SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTX);
    out->thumbRY = Pads_FlipY(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    return true;
}

void Pad_RawCounts(const Pad* pad, int* buttons, int* axes, int* hats) {
    *buttons = *axes = *hats = 0;
    if (!Pad_Attached(pad)) return;
    *buttons = std::max(0, SDL_JoystickNumButtons(pad->joystick));
    *axes = std::max(0, SDL_JoystickNumAxes(pad->joystick));
    *hats = std::max(0, SDL_JoystickNumHats(pad->joystick));
}

bool Pad_ReadRaw(Pad* pad, std::uint8_t* buttons, int buttonCount, std::int16_t* axes, int axisCount,
                 std::uint8_t* hats, int hatCount) {
    if (!Pad_Attached(pad)) return false;
    SDL_Joystick* j = pad->joystick;
    for (int i = 0; i < buttonCount; ++i) buttons[i] = SDL_JoystickGetButton(j, i) ? 1 : 0;
    for (int i = 0; i < axisCount; ++i) axes[i] = SDL_JoystickGetAxis(j, i);
    // SDL's hat bits are the runner's: 1 up, 2 right, 4 down, 8 left.
    for (int i = 0; i < hatCount; ++i) hats[i] = static_cast<std::uint8_t>(SDL_JoystickGetHat(j, i) & 0x0F);
    return true;
}

bool Pad_Rumble(Pad* pad, std::uint16_t low, std::uint16_t high) {
    if (!Pad_Attached(pad)) return false;
    // Each poll renews the request; a second lets a stalled frame keep the motors going.
    return SDL_JoystickRumble(pad->joystick, low, high, 1000) == 0;
}

bool LegacyJoystick_Present(int index) {
    return index >= 0 && index < kLegacyJoystickCount && Pads_Start() && index < SDL_NumJoysticks();
}

bool LegacyJoystick_Read(int index, LegacyJoystickState* out) {
    *out = LegacyJoystickState{};
    if (index < 0 || index >= kLegacyJoystickCount) return false;
    LegacyJoystick& l = s_legacy[index];
    const bool present = LegacyJoystick_Present(index);
    const SDL_JoystickID id = present ? SDL_JoystickGetDeviceInstanceID(index) : -1;
    // Another device at the index, or none: the one kept goes.
    if (l.joystick && (!present || l.id != id || SDL_JoystickGetAttached(l.joystick) != SDL_TRUE)) {
        SDL_JoystickClose(l.joystick);
        l = LegacyJoystick{};
    }
    if (!present) return false;
    if (!l.joystick) {
        l.joystick = SDL_JoystickOpen(index);
        if (!l.joystick) return false;
        l.id = id;
    }
    // SDL's axes run -32768..32767 with y down, the old interface's 0..65535 the same way round.
    const int axes = SDL_JoystickNumAxes(l.joystick);
    if (axes > 0) out->x = std::uint32_t(int(SDL_JoystickGetAxis(l.joystick, 0)) + 32768);
    if (axes > 1) out->y = std::uint32_t(int(SDL_JoystickGetAxis(l.joystick, 1)) + 32768);
    const int buttons = std::min(32, SDL_JoystickNumButtons(l.joystick));
    for (int b = 0; b < buttons; ++b)
        if (SDL_JoystickGetButton(l.joystick, b)) out->buttons |= 1u << b;
    return true;
}

std::vector<std::string> Pads_DatabaseTexts() {
    std::vector<std::string> out;
    if (!s_padsStarted) return out;
    const int n = SDL_GameControllerNumMappings();
    out.reserve(static_cast<std::size_t>(std::max(0, n)));
    for (int i = 0; i < n; ++i) {
        char* text = SDL_GameControllerMappingForIndex(i);
        if (!text) continue;
        out.emplace_back(text);
        SDL_free(text);
    }
    return out;
}

} // namespace Host

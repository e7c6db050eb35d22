// The legacy joystick pass: the first two system joysticks raise the joystick events of the mouse
// event type (subtypes 16-19 and 21-28 for joystick 1, 31-34 and 36-43 for joystick 2) on every
// instance of the objects that have them. The device is reached through a table that tests fake.
#pragma once

#include "Host/Input/Pads.h"

struct LegacyJoystickServices {
    bool (*present)(int index);
    bool (*read)(int index, Host::LegacyJoystickState* out);
};
extern LegacyJoystickServices g_LegacyJoystick;
void LegacyJoystickServices_Defaults(LegacyJoystickServices& s);

// Forgets whether any object has joystick events and asks for the presence again at the next pass
// (a game's load).
void IO_ResetJoystickPass();

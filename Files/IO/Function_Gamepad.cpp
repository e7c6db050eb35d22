// The gamepad built-ins and the start-up filling of the mapping database.
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Input_Services.h"
#include "Host/Input/Pads.h"

#include <cstdlib>
#include <string>

namespace {

using GpArgs = RValue*;

// The slot of argument 0, or null when it is out of range.
CGamepad* Gp_Pad(GpArgs a) {
    // Null also comes back for a slot inside the table that holds no pad, as after
    // Gamepad_SetCount has grown it, so callers test the pointer before use.
    return Gamepad_Slot(Arg_GetInt32(a, 0));
}

void Gp_IsSupported(RValue& r, CInstance*, CInstance*, int, GpArgs) {
    r.InitNumber(XInput_IsAvailable() ? 1 : 0);
}
void Gp_DeviceCount(RValue& r, CInstance*, CInstance*, int, GpArgs) {
    // This is the size of the slot table, so slots without a pad or with a disconnected one count
    // too; a loop over it still needs gamepad_is_connected.
    r.InitNumber(Gamepad_Count());
}
void Gp_IsConnected(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p && p->IsConnected() ? 1 : 0);
}
void Gp_GetDescription(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.SetString(p ? p->Description().c_str() : "");
}
void Gp_GetThreshold(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->ButtonThreshold() : 0.0);
}
void Gp_SetThreshold(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    r.InitNumber(0);
    CGamepad* p = Gp_Pad(a);
    if (!p) return;
    const float v = Arg_GetFloat(a, 1);
    // The test is a negated range so that NaN is refused as well: both comparisons are false for
    // it. The limits 0 and 1 themselves pass.
    if (!(v >= 0.0f && v <= 1.0f)) {
        Error_Report("Button threshold is outside the accepted range");
        return;
    }
    p->SetButtonThreshold(v);
}
void Gp_GetDeadZone(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->AxisDeadZone() : 0.0);
}
void Gp_SetDeadZone(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    r.InitNumber(0);
    CGamepad* p = Gp_Pad(a);
    if (!p) return;
    const float v = Arg_GetFloat(a, 1);
    // NaN is refused here too. A dead zone of exactly 1 is accepted, and CGamepad::GetInputValue
    // has its own branch for it, since 1 minus the dead zone would otherwise be a zero divisor.
    if (!(v >= 0.0f && v <= 1.0f)) {
        Error_Report("Axis dead zone is outside the accepted range");
        return;
    }
    p->SetAxisDeadZone(v);
}
void Gp_ButtonCount(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->GetButtonCount() : 0);
}

// The button reads: warned, the code mapped for the slot.
template <typename Read> void Gp_ButtonRead(RValue& r, GpArgs a, Read read) {
    Gamepad_WarnUnsupported();
    // read runs only when the slot holds a pad, so the 0 set here is the answer for an empty or
    // invalid slot.
    r.InitNumber(0);
    const int slot = Arg_GetInt32(a, 0);
    // The slot number is needed twice, to find the pad and to pick the code scheme: code 32769
    // reads button 12 in a standard slot but button 0 in a later one.
    if (const CGamepad* p = Gamepad_Slot(slot)) r.InitNumber(read(*p, Gamepad_MapCode(slot, Arg_GetInt32(a, 1))));
}
void Gp_ButtonCheck(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gp_ButtonRead(r, a, [](const CGamepad& p, int c) { return p.IsInputDown(c) ? 1.0 : 0.0; });
}
// Needs the value at or above the threshold now and below it in the previous update, so a held
// button answers 1 for one update only.
void Gp_ButtonPressed(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gp_ButtonRead(r, a, [](const CGamepad& p, int c) { return p.IsPressed(c) ? 1.0 : 0.0; });
}
void Gp_ButtonReleased(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gp_ButtonRead(r, a, [](const CGamepad& p, int c) { return p.IsReleased(c) ? 1.0 : 0.0; });
}
void Gp_ButtonValue(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gp_ButtonRead(r, a, [](const CGamepad& p, int c) { return double(p.GetButtonValue(c)); });
}
void Gp_AxisCount(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->GetAxisCount() : 0);
}
void Gp_AxisValue(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    r.InitNumber(0);
    const int slot = Arg_GetInt32(a, 0);
    // Axis codes have their own mapping. In a standard slot 32786 becomes axis 1 with the inverted
    // bit, and GetInputValue then negates the value after applying the dead zone.
    if (const CGamepad* p = Gamepad_Slot(slot))
        r.InitNumber(p->GetInputValue(Gamepad_MapAxisCode(slot, Arg_GetInt32(a, 1))));
}
void Gp_HatValue(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->GetHatValue(Arg_GetInt32(a, 1)) : 0);
}
void Gp_HatCount(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    r.InitNumber(p ? p->GetHatCount() : 0);
}
void Gp_RemoveMapping(RValue&, CInstance*, CInstance*, int, GpArgs a) {
    if (CGamepad* p = Gp_Pad(a)) p->ClearMapping();
}
void Gp_TestMapping(RValue&, CInstance*, CInstance*, int, GpArgs a) {
    // The old mapping is dropped before the text is parsed, so a text that fails leaves the pad
    // with no mapping rather than the former one.
    if (CGamepad* p = Gp_Pad(a)) p->SetMappingFromString(Arg_GetString(a, 1));
}
void Gp_GetMapping(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    if (!p)
        r.SetString("device index out of range");
    else if (const GamepadMapping* m = p->Mapping())
        r.SetString(m->ToString().c_str());
    else
        r.SetString("no mapping");
}
void Gp_GetGuid(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    const CGamepad* p = Gp_Pad(a);
    if (!p)
        r.SetString("device index out of range");
    else
        r.SetString(p->GetGuidText() ? p->GetGuidText() : "none");
}
void Gp_SetVibration(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    r.InitNumber(0);
    if (CGamepad* p = Gp_Pad(a)) p->SetVibration(Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
}
void Gp_Enumerate(RValue&, CInstance*, CInstance*, int, GpArgs) {}
void Gp_AddMappingString(RValue&, CInstance*, CInstance*, int, GpArgs a) {
    // The text goes to the head of the database. Pads that already took a mapping keep it, because
    // the database is searched when SetMappingByGuid runs.
    GamepadMapping_AddOne(Arg_GetString(a, 0));
}
void Gp_AddMappingFile(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    // The result is the number of lines accepted, not a success flag: 0 stands for no file as well
    // as for a file without a usable line.
    r.InitNumber(GamepadMapping_AddFromFile(Arg_GetString(a, 0)));
}
void Gp_HardwareMappings(RValue& r, CInstance*, CInstance*, int, GpArgs) {
    std::string all;
    for (const GamepadMapping* m = GamepadMapping_DatabaseHead(); m; m = m->next) all += m->ToString() + "\n";
    r.SetString(all.c_str());
}
void Gp_SetColour(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    r.InitNumber(0);
    if (Gp_Pad(a)) (void)Arg_GetInt32(a, 1); // read; the pads here have no light to set
}
void Gp_SetOption(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    r.InitBool(false);
    const int slot = Arg_GetInt32(a, 0);
    CGamepad* p = Gamepad_Slot(slot);
    if (!p) return;
    const bool named = (a[1].kind & KIND_MASK) == VALUE_STRING;
    const char* name = named ? Arg_GetString(a, 1) : "";
    // SetOption changes options the pad already has and never adds one, so a misspelt name ends in
    // the message below. The named test comes first so that a non-text argument is not looked up.
    if (named && p->SetOption(name, a[2])) {
        r.InitBool(true);
        return;
    }
    g_OutputConsole->Output("Failed to set option '%s' for gamepad %d.\n", name, slot);
}
void Gp_GetOption(RValue& r, CInstance*, CInstance*, int, GpArgs a) {
    Gamepad_WarnUnsupported();
    // Undefined stays the answer for a missing pad or option, which a script can tell from an
    // option whose value is 0.
    r.InitUndefined();
    const int slot = Arg_GetInt32(a, 0);
    CGamepad* p = Gamepad_Slot(slot);
    if (!p) return;
    const char* name = (a[1].kind & KIND_MASK) == VALUE_STRING ? Arg_GetString(a, 1) : "";
    if (GamepadOption* o = p->FindOption(name)) {
        r = o->value;
        return;
    }
    g_OutputConsole->Output("Could not get option '%s' for gamepad %d.\n", name, slot);
}

} // namespace

void Function_Gamepad_Register() {
    struct Entry {
        const char* name;
        BuiltinFunction fn;
        // The handlers ignore the argument count passed to them, so this number has to cover the
        // highest argument they read: Gp_SetOption reads a[2] and has 3.
        int argc;
    };
    static const Entry kEntries[] = {
        {"gamepad_is_supported", &Gp_IsSupported, 0},
        {"gamepad_get_device_count", &Gp_DeviceCount, 0},
        {"gamepad_is_connected", &Gp_IsConnected, 1},
        {"gamepad_get_description", &Gp_GetDescription, 1},
        {"gamepad_get_button_threshold", &Gp_GetThreshold, 1},
        {"gamepad_set_button_threshold", &Gp_SetThreshold, 2},
        {"gamepad_get_axis_deadzone", &Gp_GetDeadZone, 1},
        {"gamepad_set_axis_deadzone", &Gp_SetDeadZone, 2},
        {"gamepad_button_count", &Gp_ButtonCount, 1},
        {"gamepad_button_check", &Gp_ButtonCheck, 2},
        {"gamepad_button_check_pressed", &Gp_ButtonPressed, 2},
        {"gamepad_button_check_released", &Gp_ButtonReleased, 2},
        {"gamepad_button_value", &Gp_ButtonValue, 2},
        {"gamepad_axis_count", &Gp_AxisCount, 1},
        {"gamepad_axis_value", &Gp_AxisValue, 2},
        {"gamepad_hat_value", &Gp_HatValue, 2},
        {"gamepad_hat_count", &Gp_HatCount, 1},
        {"gamepad_remove_mapping", &Gp_RemoveMapping, 1},
        {"gamepad_test_mapping", &Gp_TestMapping, 2},
        {"gamepad_get_mapping", &Gp_GetMapping, 1},
        {"gamepad_get_guid", &Gp_GetGuid, 1},
        {"gamepad_set_vibration", &Gp_SetVibration, 3},
        {"gamepad_enumerate", &Gp_Enumerate, 0},
        {"gamepad_add_hardware_mapping_from_string", &Gp_AddMappingString, 1},
        {"gamepad_add_hardware_mapping_from_file", &Gp_AddMappingFile, 1},
        {"gamepad_get_hardware_mappings", &Gp_HardwareMappings, 0},
        {"gamepad_set_color", &Gp_SetColour, 2},
        {"gamepad_set_colour", &Gp_SetColour, 2},
        {"gamepad_set_option", &Gp_SetOption, 3},
        {"gamepad_get_option", &Gp_GetOption, 2},
    };
    for (const Entry& e : kEntries) Function_Add(e.name, e.fn, e.argc, true);
    // The database starts with SDL's controller database; the game's file and the environment's
    // text follow when the game is prepared (Gamepad_AddStartupMappings).
    if (Host::Pads_Start()) GamepadMapping_AddBuiltIns(Host::Pads_DatabaseTexts());
}

void Gamepad_AddStartupMappings() {
    // Once a run, before any device takes a mapping: the save area is not looked at while the
    // registrars run (its first use writes the save folder's line into the start-up log).
    static bool added = false;
    if (added) return;
    // The flag is set before loading, so a missing file or a bad text is not tried again by a
    // later call.
    added = true;
    // Order decides priority: each mapping is put in front and GamepadMapping_FindByGuid takes the
    // first match. The environment's text therefore beats this file, and this file beats the
    // entries added at registration.
    GamepadMapping_AddFromFile("gamecontrollerdb.txt");
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG")) GamepadMapping_AddOne(env);
}

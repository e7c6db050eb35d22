// The gamepad back ends over Host/Input/Pads: the standard pads in slots 0..3 (one per user, the
// standard button layout, vibration) and the other devices in slots 4..11 (raw values, translated
// by a mapping when the database has one for the device). Start-up, the per-frame poll, device
// changes and shutdown.
#include "Files/Code/Console.h"
#include "Files/Graphics/Win32/Graphics_WindowM.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/Input_Services.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/GameHeader.h"
#include "Host/Input/Pads.h"
#include "Host/Video/Window.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPadStdButtons = 16, kPadStdAxes = 4;
// Upper bounds for one raw read: DInput_Poll cuts a device's counts to these and sizes its stack
// arrays by them, so raising a count a device reports cannot overrun the arrays.
constexpr int kPadRawButtons = 128, kPadRawAxes = 40, kPadRawHats = 4;
constexpr std::uint64_t kPadFeatureFlag = 4;
constexpr unsigned kPadInputLost = 0x8007001Eu;

// The record stays in its slot from XInput_CreateSlots until Gamepad_FreeAll, while pad comes and
// goes with the device and is null when the user is free.
struct PadUser {
    CGamepad* record = nullptr;
    Host::Pad* pad = nullptr;
};

// An entry holds the open handle and borrows a record from s_padRawRecords; record stays null for
// a device that got none. Copies of an entry share the same handle, so it must be closed through
// just one of them.
struct PadRawDevice {
    Host::PadInfo info;
    Host::Pad* pad = nullptr;
    CGamepad* record = nullptr;
};

PadUser s_padUsers[kGamepadStandardSlots];
CGamepad* s_padRawRecords[kGamepadRawSlots] = {};
// Holds the records of s_padRawRecords that no device uses. It is filled in reverse, so the first
// device takes record 0 and with it slot 4.
std::vector<CGamepad*> s_padFree;          // top at the back
std::vector<PadRawDevice> s_padRawDevices; // the device list, head first
bool s_padAvailable = false;
bool s_padRawStarted = false;
bool s_padWarned = false;

// Gates the standard pads alone; the raw devices are polled whatever this bit says.
bool Pad_FeatureOn() {
    return (g_GameHeader.featureMask & kPadFeatureFlag) != 0;
}

bool Pad_DefaultWindowActive() {
    return Window_Host().Exists() && Window_Host().HasFocus();
}

const char* Pad_Description(int type) {
    switch (type) {
        case 1:
            return "XInput STANDARD GAMEPAD";
        case 2:
            return "XInput WHEEL";
        case 3:
            return "XInput ARCADE STICK";
        case 4:
            return "XInput FLIGHT STICK";
        case 5:
            return "XInput DANCE PAD";
        case 6:
            return "XInput GUITAR";
        case 7:
            return "XInput DRUM KIT";
        case 8:
            return "XInput ARCADE PAD";
        default:
            return "XInput device";
    }
}

// Maps the full 16-bit range onto -1..1: -32768 gives -1 and 32767 gives 1. The range has no exact
// middle, so a centred stick at 0 reads about 0.000015 rather than 0.
float Pad_Axis(std::int16_t v) {
    return static_cast<float>(((double(v) + 32768.0) / 65535.0 - 0.5) * 2.0);
}

// The mapping has to be set before the description, because a mapping's name takes precedence over
// the name the system reports.
void Pad_GiveRecord(PadRawDevice& d) {
    if (s_padFree.empty()) return; // beyond the eighth device: not read
    d.record = s_padFree.back();
    s_padFree.pop_back();
    d.record->SetMappingByGuid(d.info.guid);
    const GamepadMapping* m = d.record->Mapping();
    d.record->SetDescription(m ? m->name.c_str() : d.info.name.c_str());
}

// The devices read raw: those not read in the standard layout, head first in the reverse of the
// system's order (as they are put at the front one by one).
std::vector<PadRawDevice> Pad_EnumerateRaw() {
    std::vector<PadRawDevice> list;
    for (const Host::PadInfo& info : Host::Pads_List())
        if (!info.standard) list.insert(list.begin(), PadRawDevice{info, nullptr, nullptr});
    return list;
}

// Hands the record back for the next new device. It stays in the slot table, so scripts see the
// same slot as disconnected.
void Pad_ReleaseRaw(PadRawDevice& d) {
    if (d.record) {
        d.record->SetConnected(false);
        d.record->SetDescription("");
        d.record->ClearGuidText();
        s_padFree.push_back(d.record);
        d.record = nullptr;
    }
    Host::Pad_Close(d.pad);
    d.pad = nullptr;
}

void Pad_DropUser(PadUser& u) {
    if (u.record->IsConnected()) u.record->SetDescription("");
    u.record->SetConnected(false);
    Host::Pad_Close(u.pad);
    u.pad = nullptr;
}

// The standard pads: users whose device went drop it, free users take new devices.
void Pad_ExamineUsers() {
    if (!s_padAvailable || !Pad_FeatureOn()) return;
    // Vanished pads are dropped first, so that a device arriving in the same pass can take the
    // user they leave.
    for (PadUser& u : s_padUsers)
        if (u.record && u.pad && !Host::Pad_Attached(u.pad)) Pad_DropUser(u);
    const std::vector<Host::PadInfo> infos = Host::Pads_List();
    for (const Host::PadInfo& info : infos) {
        if (!info.standard) continue;
        bool taken = false;
        // Compares by device id, so a pad already held by one user isn't opened again for another.
        for (const PadUser& u : s_padUsers) taken = taken || (u.pad && Host::Pad_Id(u.pad) == info.id);
        if (taken) continue;
        for (PadUser& u : s_padUsers) {
            if (!u.record || u.pad) continue;
            u.pad = Host::Pad_Open(info);
            // A device that fails to open is passed over for this pass; the user stays free for
            // the next device in the list.
            if (!u.pad) break;
            u.record->SetConnected(true);
            u.record->SetDescription(Pad_Description(info.type));
            break;
        }
    }
    for (PadUser& u : s_padUsers)
        if (u.record && !u.pad && u.record->IsConnected()) Pad_DropUser(u);
}

// While the window is inactive nothing is read or sent, so the records keep the values and
// connection state of the last active poll.
void Pad_PollStandard() {
    if (!s_padAvailable || !Pad_FeatureOn() || !g_GamepadWindowActive()) return;
    for (PadUser& u : s_padUsers) {
        if (!u.record || !u.record->IsConnected()) continue;
        Host::PadStandardState st;
        // A failed read counts as a disconnect here, unlike in DInput_Poll, where the device is
        // just skipped for the frame.
        if (!Host::Pad_ReadStandard(u.pad, &st)) {
            Pad_DropUser(u);
            continue;
        }
        float buttons[kPadStdButtons], axes[kPadStdAxes];
        for (int i = 0; i < kPadStdButtons; ++i) buttons[i] = (st.buttons >> i) & 1 ? 1.0f : 0.0f;
        // Replaces whatever bits 10 and 11 gave with the analogue triggers, so this must follow
        // the loop: a trigger at 51 reads 0.2, at 255 it reads 1.
        buttons[10] = st.leftTrigger / 255.0f;
        buttons[11] = st.rightTrigger / 255.0f;
        axes[0] = Pad_Axis(st.thumbLX), axes[1] = Pad_Axis(st.thumbLY);
        axes[2] = Pad_Axis(st.thumbRX), axes[3] = Pad_Axis(st.thumbRY);
        u.record->UpdateValues(buttons, axes);
        // Vibration is sent again on every poll that reads the pad, so a strength set on the
        // record takes effect at the next one. A strength of 0.5 is sent as 32767.
        Host::Pad_Rumble(u.pad, static_cast<std::uint16_t>(u.record->VibrationLeft() * 65535.0f),
                         static_cast<std::uint16_t>(u.record->VibrationRight() * 65535.0f));
    }
}

} // namespace

// Called without a null check, so a replacement must be a real function.
bool (*g_GamepadWindowActive)() = &Pad_DefaultWindowActive;

bool Gamepad_WindowActive() {
    return g_GamepadWindowActive();
}

bool XInput_IsAvailable() {
    return s_padAvailable;
}

// Makes the raw records once and keeps them over a restart; record 0 stands for the whole set,
// which Gamepad_FreeAll resets to null.
void DInput_CreateSlots() {
    if (s_padRawRecords[0]) return;
    for (CGamepad*& r : s_padRawRecords) r = new CGamepad(kPadRawButtons, kPadRawAxes);
    s_padFree.assign(std::rbegin(s_padRawRecords), std::rend(s_padRawRecords));
}

void XInput_Init() {
    // Must be set before DInput_Init, which ends in Pad_ExamineUsers: with the flag still false,
    // pads present at start-up would not be taken.
    s_padAvailable = Host::Pads_Start();
    DInput_Init();
}

void Gamepad_Init() {
    // The mappings go in first because a raw device looks for its mapping when it is given a
    // record, during XInput_Init.
    Gamepad_AddStartupMappings();
    XInput_Init();
}

// Builds a table of the standard slots plus n raw ones. It expects the listed raw devices to hold
// no records yet, as is the case right after DInput_Init has rebuilt the list.
void XInput_CreateSlots(int n) {
    Gamepad_SetCount(n + kGamepadStandardSlots);
    for (int i = 0; i < kGamepadStandardSlots; ++i) {
        if (!s_padUsers[i].record) s_padUsers[i].record = new CGamepad(kPadStdButtons, kPadStdAxes);
        Gamepad_SetSlot(i, s_padUsers[i].record);
    }
    if (!g_CommandLine.noDirectInput) {
        int j = 0;
        for (PadRawDevice& d : s_padRawDevices) {
            if (j++ >= n) break;
            Pad_GiveRecord(d);
        }
        // Record k is tied to slot 4 + k for good; a device changes slot by being given another
        // record.
        for (int k = 0; k < n && k < kGamepadRawSlots; ++k)
            Gamepad_SetSlot(kGamepadStandardSlots + k, s_padRawRecords[k]);
    }
    Pad_ExamineUsers();
}

int DInput_Init() {
    if (g_CommandLine.noDirectInput) {
        // With raw devices turned off the table has just the four standard slots, and -1 tells
        // this apart from finding no devices, which returns 0.
        XInput_CreateSlots(0);
        return -1;
    }
    DInput_CreateSlots();
    // A second start (a restarted game) takes the devices afresh.
    for (PadRawDevice& d : s_padRawDevices) Host::Pad_Close(d.pad);
    s_padRawDevices.clear();
    s_padFree.assign(std::rbegin(s_padRawRecords), std::rend(s_padRawRecords));
    if (Host::Pads_Start()) {
        s_padRawStarted = true;
        for (PadRawDevice& d : Pad_EnumerateRaw()) {
            d.pad = Host::Pad_Open(d.info);
            if (d.pad) s_padRawDevices.push_back(d);
        }
    }
    XInput_CreateSlots(kGamepadRawSlots);
    return static_cast<int>(s_padRawDevices.size());
}

void XInput_OnDeviceChange() {
    Pad_ExamineUsers();
}

// Sorts the devices into kept, new and gone. Kept entries move over with their handle and record,
// so their slot doesn't change; what is left in the old list afterwards is gone.
void DInput_OnDeviceChange() {
    if (!s_padRawStarted) return;
    std::vector<PadRawDevice> next;
    for (PadRawDevice& fresh : Pad_EnumerateRaw()) {
        auto old = std::find_if(s_padRawDevices.begin(), s_padRawDevices.end(),
                                [&](const PadRawDevice& d) { return d.info.id == fresh.info.id; });
        if (old != s_padRawDevices.end()) {
            next.push_back(*old);
            s_padRawDevices.erase(old);
            continue;
        }
        fresh.pad = Host::Pad_Open(fresh.info);
        if (!fresh.pad) continue;
        // New devices get records before gone ones give theirs back. If the sole pad, in slot 4,
        // is swapped for another within one change, the new one lands in slot 5.
        Pad_GiveRecord(fresh);
        next.insert(next.begin(), fresh);
    }
    for (PadRawDevice& gone : s_padRawDevices) Pad_ReleaseRaw(gone);
    s_padRawDevices = std::move(next);
}

void DInput_Poll() {
    for (PadRawDevice& d : s_padRawDevices) {
        if (!Host::Pad_Attached(d.pad)) {
            // The entry and its record are kept here; DInput_OnDeviceChange is what releases them.
            if (d.record) d.record->SetConnected(false);
            g_OutputConsole->Output("Lost device -> %s - %08x\n", d.info.name.c_str(), kPadInputLost);
            continue;
        }
        if (!d.record) continue;
        int nb = 0, na = 0, nh = 0;
        Host::Pad_RawCounts(d.pad, &nb, &na, &nh);
        nb = std::min(nb, kPadRawButtons), na = std::min(na, kPadRawAxes), nh = std::min(nh, kPadRawHats);
        std::uint8_t rawButtons[kPadRawButtons], rawHats[kPadRawHats];
        std::int16_t rawAxes[kPadRawAxes];
        if (!Host::Pad_ReadRaw(d.pad, rawButtons, nb, rawAxes, na, rawHats, nh)) continue;
        float buttons[kPadRawButtons], axes[kPadRawAxes];
        std::int32_t hats[kPadRawHats];
        for (int i = 0; i < nb; ++i) buttons[i] = rawButtons[i] ? 1.0f : 0.0f;
        // Dividing by 32767 keeps the centre at exactly 0, but would take -32768 just below -1,
        // hence the clamp.
        for (int i = 0; i < na; ++i) axes[i] = std::max(-1.0f, rawAxes[i] / 32767.0f);
        for (int i = 0; i < nh; ++i) hats[i] = rawHats[i];
        if (const GamepadMapping* m = d.record->Mapping()) {
            std::vector<float> mb, ma;
            GamepadMapping_Apply(m, axes, na, buttons, nb, hats, nh, &mb, &ma);
            // The update calls take no counts, so the record must be sized to the arrays first.
            // With a mapping the sizes are those of the mapped layout: at least 28 buttons and 4
            // axes, however few the device has.
            d.record->Resize(static_cast<int>(mb.size()), static_cast<int>(ma.size()));
            d.record->UpdateValues(mb.data(), ma.data());
        } else {
            d.record->ResizeWithHats(nb, na, nh);
            d.record->UpdateValuesWithHats(buttons, axes, hats);
        }
        // Set after the values are stored, so a raw device counts as connected from its first
        // successful read, not from being opened.
        d.record->SetConnected(true);
    }
}

void Gamepad_Poll() {
    // Refreshes the host's pad state before either back end reads it.
    Host::Pads_Refresh();
    if (!g_CommandLine.noDirectInput) DInput_Poll();
    Pad_PollStandard();
}

// Closes the devices but leaves the records to Gamepad_FreeAll. Clearing the started flag makes
// later device changes do nothing until the next DInput_Init.
void DInput_Shutdown() {
    for (PadRawDevice& d : s_padRawDevices) Host::Pad_Close(d.pad);
    s_padRawDevices.clear();
    s_padRawStarted = false;
}

void Gamepad_FreeAll() {
    for (PadUser& u : s_padUsers) {
        Host::Pad_Close(u.pad);
        delete u.record;
        u = PadUser{};
    }
    if (!g_CommandLine.noDirectInput) DInput_Shutdown();
    for (CGamepad*& r : s_padRawRecords) {
        delete r;
        r = nullptr;
    }
    s_padFree.clear();
    s_padRawDevices.clear();
    // The table still holds pointers to the records deleted above, so nothing may look up a slot
    // between those deletes and this call.
    Gamepad_ClearSlots();
    s_padAvailable = false;
    s_padWarned = false;
}

// Prints at most once until Gamepad_FreeAll resets the flag, so it can be called repeatedly.
void Gamepad_WarnUnsupported() {
    if (s_padAvailable || s_padWarned) return;
    s_padWarned = true;
    g_OutputConsole->Output("!!!!! %s not found. Gamepad support disabled", "SDL game-controller support");
}

void Gamepad_PostConnectionEvents() {
    // A restarted game learns of the pads connected before: the same event a connection posts.
    for (int i = 0; i < Gamepad_Count(); ++i)
        if (CGamepad* p = Gamepad_Slot(i); p && p->IsConnected()) p->PostConnectionEvent();
}

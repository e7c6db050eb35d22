// Rollback inputs: which controls go into each player's bit-packed input record (the input
// definition, sorted by key code), the packing of the local devices into the record every frame,
// the current and previous record of every player, and the struct of held, pressed and released
// values that rollback_get_input returns. The mock definitions let the sync test drive other
// players from the local devices.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ZDObjectBase;

struct InputDefinition {
    std::string label;
    std::int32_t keyCode;
};

// What the packing reads of the local devices (keyboard, mouse device 0, gamepad slot 0);
// RollbackInputDevices_Defaults fills it with the input layer's readers, tests replace entries.
struct RollbackInputDevices {
    bool (*keyHeld)(int key);
    bool (*keyPressed)(int key);
    bool (*keyReleased)(int key);
    bool (*buttonHeld)(int button);
    bool (*buttonPressed)(int button);
    bool (*buttonReleased)(int button);
    bool (*wheelUp)();
    bool (*wheelDown)();
    bool (*gamepadConnected)();
    // A gamepad control of slot 0 by its key code: buttons 0 or 1, triggers 0..1, axes -1..1.
    float (*gamepadValue)(int code);
    void (*mouseRoom)(int* x, int* y);
    void (*mouseWindow)(int* x, int* y);
    // A button of gamepad slot 0 went down or up this frame.
    bool (*gamepadPressed)(int code);
    bool (*gamepadReleased)(int code);
};
extern RollbackInputDevices g_RollbackInputDevices;
void RollbackInputDevices_Defaults();

// Bits of a definition entry's field in the record.
int Rollback_InputFieldBits(std::int32_t keyCode);

// Replaces the definition from a struct's members (numbers or arrays of numbers).
void Rollback_DefineInput(ZDObjectBase* definition);
void Rollback_DefaultInputDefinition();
void Rollback_DefineMockInput(std::int32_t playerId, ZDObjectBase* definition);
bool Rollback_HasInputDefinition();
const std::vector<InputDefinition>& Rollback_InputDefinition();
// Forgets the definition too (tests; a reset keeps it).
void Rollback_ClearInputDefinition();
int Rollback_InputBytesPerPlayer();

void Rollback_AllocateInputBuffers(int players);
void Rollback_FreeInputBuffers();
int Rollback_InputPlayerCount();
// Fills the local record from the devices; the record lives until the next capture.
const std::vector<std::uint8_t>& Rollback_CaptureLocalInput();
// The new and the old combined input (players' records back to back, player 0 first).
std::vector<std::uint8_t>& Rollback_NewCombinedInput();
std::vector<std::uint8_t>& Rollback_OldCombinedInput();
void Rollback_RotateInputBuffers();
// A new struct with the player's input (empty, after a report, for a player out of range).
ZDObjectBase* Rollback_GetInput(std::int32_t playerId, bool syncTest);

// The bit-packing of a record: a field of width bits at bit offset, most significant bit first
// for multi-bit fields (bit k in byte k / 8 at position k % 8).
void RollbackInput_StoreField(std::uint8_t* record, int offset, int width, std::uint32_t value);
std::uint32_t RollbackInput_ReadField(const std::uint8_t* record, int offset, int width);

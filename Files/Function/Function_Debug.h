// The collector, game speed and debug built-ins: gc_*, game_get_speed / game_set_speed,
// show_debug_message and its formatted form, the debug overlay switches and debug_event.
#pragma once

#include <cstdint>

class ZDObjectBase;

// The debug overlay's state as the built-ins set it (the overlay itself reads it).
struct DebugOverlayState {
    std::uint32_t openMask = 0;      // 0x2 overlay window, 0x4 log window, 0x40000000 requested
    std::uint32_t minimisedMask = 0; // same bits
    double scale = 1.0;
    double opacity = 0.8;
    bool gamepadInput = true;
    int gamepad = -1;
};
extern DebugOverlayState g_DebugOverlay;

// The script machine switches that debug_event turns on and off.
struct VMDebugFlags {
    bool instructionTrace = false;
    bool ignoreBadReferences = false;
    bool freeOnCollectorThread = true;
    bool breakOnError = false;
    bool outputDebug = false;
    bool debugActivation = false;
};
extern VMDebugFlags g_VMDebugFlags;

// debug_event("ResourceCounts"): every resource table's counts into `result`, printed unless quiet.
void Debug_ResourceCounts(ZDObjectBase* result, bool quiet);

// Writes a text to the debug console: up to 1,024 bytes as one line, longer ones in pieces of
// 1,023 bytes followed by the rest and one line end.
void Debug_PrintValue(const char* text);

void Function_Debug_RegisterMessages();
void Function_Debug_RegisterCollector();
void Function_Debug_RegisterSpeed();

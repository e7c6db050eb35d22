// The eight lights (directional or point) and the ambient colour. They are kept twice: as scripts
// defined them (read back by the getters and handed to user shaders) and as the built-in lit
// shader wants them (its lighting block). Colours are 0xBBGGRR numbers; a component becomes a
// float as byte / 255.
#pragma once

#include <cstdint>

constexpr int kLightCount = 8;

enum LightKind : int { kLightDirectional = 0, kLightPoint = 1 };

// A light as scripts see it.
struct LightDefinition {
    float enabled = 0; // 0 or 1
    std::int32_t kind = kLightDirectional;
    float direction[4] = {}; // directional: the negated normalised direction and 1
    float position[4] = {};  // point: x, y, z and the range
    float colour[4] = {};    // r, g, b, a (a is 1 for a defined light)
};

// ---- The script side (the draw_light_* built-ins). Index checks are the callers'.
void Lights_DefineDirection(int index, float dx, float dy, float dz, std::uint32_t colour);
void Lights_DefinePoint(int index, float x, float y, float z, float range, std::uint32_t colour);
void Lights_Enable(int index, bool on);
// The ambient colour is kept exactly as given (initially black with alpha 255).
void Lights_DefineAmbient(std::uint32_t colour);
std::uint32_t Lights_GetAmbient();
// [enabled, kind, x, y, z, w, colour] of a light, as draw_light_get answers it.
void Lights_Get(int index, double out[7]);
const LightDefinition& Lights_Definition(int index);
// The lighting switch: also sets the lighting render state, which selects the lit shader pair.
void Lights_SetLighting(bool on);
bool Lights_LightingEnabled();
// The values a user shader receives: ambient (4 floats from its bytes), then per light the
// direction with w times enabled, the position with the range times enabled, and the colour.
void Lights_FillShaderValues(float ambient[4], float directions[32], float posRanges[32], float colours[32]);

// ---- The render side (the lit shader's lighting block). Each setter ignores an index outside 0-7.
void Lights_SetDirectional(int index, float dx, float dy, float dz, std::uint32_t colour);
void Lights_SetPoint(int index, float x, float y, float z, float range, std::uint32_t colour);
void Lights_SetEnabled(int index, bool on);
void Lights_SetAmbient(std::uint32_t colour);
// The 528-byte lighting block: ambient, then 8 directional and 8 point entries of 8 floats; light
// i fills entry i of its kind's array when enabled, every other entry holds (0, 1, 0, 1, 0, 0, 0, 0).
void Lights_FillConstants(float block[132]);

// Both tables back to their start (tests, a new runner).
void Lights_Reset();

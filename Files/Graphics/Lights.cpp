/*
 * Keeps each light in two tables and turns them into float blocks for shaders. The Lights_Define
 * functions and Lights_Enable write the script's table, then pass the same values to the matching
 * Lights_Set function, which updates the render table. Those setters share one order: flush the
 * pending vertices, write the state, then raise the dirty bit. Lights_FillShaderValues and the
 * getters read the script's side, while Lights_FillConstants reads the render side, so a direct
 * call to a setter does not show in the getters.
 */
#include "Files/Graphics/Lights.h"

#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"

#include <cmath>
#include <cstring>

namespace {
constexpr float kByteToFloat = 1.0f / 255.0f;

// A light as the lit shader wants it.
struct LightState {
    std::int32_t kind = kLightDirectional;
    bool enabled = false;
    float position[3] = {}; // a directional light's normalised direction, or a point light's position
    float range = 0;
    float colour[4] = {};
};

LightDefinition s_definitions[kLightCount];
bool s_lighting = false;
// Kept as the raw number, alpha included, so that Lights_GetAmbient returns exactly what was
// given; s_renderAmbient holds the floats with alpha forced to 1.
std::uint32_t s_ambient = 0xFF000000u;

LightState s_states[kLightCount];
float s_renderAmbient[4] = {0, 0, 0, 1};

bool LightInRange(int index) {
    return index >= 0 && index < kLightCount;
}

// The lowest byte is red: 0xFF0080FF gives (1, 0.502, 0, 1).
void LightColourFloats(std::uint32_t colour, float out[4]) {
    out[0] = float(colour & 0xFF) * kByteToFloat;
    out[1] = float((colour >> 8) & 0xFF) * kByteToFloat;
    out[2] = float((colour >> 16) & 0xFF) * kByteToFloat;
    out[3] = float((colour >> 24) & 0xFF) * kByteToFloat;
}

// Vertices reserved before a light changes are drawn with the lights they were written under.
void LightsChanging() {
    VertexBuilder_Flush();
}

// Only raises a bit in the shared dirty mask; the lighting block is not rebuilt here.
void LightsChanged() {
    g_DeviceStateBlock.dirty |= kDsLightConstants;
}

std::uint32_t ComponentByte(float f) {
    return std::uint32_t(std::uint8_t(int(f * 255.0f)));
}
} // namespace

void Lights_DefineDirection(int index, float dx, float dy, float dz, std::uint32_t colour) {
    if (!LightInRange(index)) return;
    // A direction of length 0 has no normalised form: it stays (0, 0, 0) and lights nothing.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float nx = length > 0 ? dx / length : 0, ny = length > 0 ? dy / length : 0, nz = length > 0 ? dz / length : 0;
    // The script's alpha byte is overridden: 0x0000FF becomes 0xFF0000FF, so alpha reads 1 in both
    // tables.
    const std::uint32_t opaque = colour | 0xFF000000u;
    LightDefinition& d = s_definitions[index];
    d.kind = kLightDirectional;
    // The two tables hold opposite signs. For (0, 0, -5) the length is 5, the definition stores
    // (0, 0, 1, 1) and Lights_SetDirectional receives (0, 0, -1).
    d.direction[0] = -nx;
    d.direction[1] = -ny;
    d.direction[2] = -nz;
    d.direction[3] = 1;
    std::memset(d.position, 0, sizeof d.position);
    LightColourFloats(opaque, d.colour);
    Lights_SetDirectional(index, nx, ny, nz, opaque);
}

void Lights_DefinePoint(int index, float x, float y, float z, float range, std::uint32_t colour) {
    if (!LightInRange(index)) return;
    const std::uint32_t opaque = colour | 0xFF000000u;
    LightDefinition& d = s_definitions[index];
    d.kind = kLightPoint;
    // Clears what an earlier directional definition left in this slot, its w of 1 included. The
    // enabled value is not touched, so redefining a light keeps it on or off.
    std::memset(d.direction, 0, sizeof d.direction);
    d.position[0] = x;
    d.position[1] = y;
    d.position[2] = z;
    d.position[3] = range;
    LightColourFloats(opaque, d.colour);
    Lights_SetPoint(index, x, y, z, range, opaque);
}

void Lights_Enable(int index, bool on) {
    if (!LightInRange(index)) return;
    // Held as a float because Lights_FillShaderValues multiplies by it.
    s_definitions[index].enabled = on ? 1.0f : 0.0f;
    Lights_SetEnabled(index, on);
}

void Lights_DefineAmbient(std::uint32_t colour) {
    s_ambient = colour;
    Lights_SetAmbient(colour);
}

std::uint32_t Lights_GetAmbient() {
    return s_ambient;
}

void Lights_Get(int index, double out[7]) {
    const LightDefinition& d = Lights_Definition(index);
    out[0] = d.enabled;
    out[1] = d.kind;
    if (d.kind == kLightDirectional) {
        // The direction as defined, and the 1 that a definition stores with it (a light never
        // defined reports 0 throughout).
        for (int i = 0; i < 3; ++i) out[2 + i] = 0.0 - double(d.direction[i]);
        out[5] = d.direction[3];
    } else {
        for (int i = 0; i < 4; ++i) out[2 + i] = d.position[i];
    }
    const std::uint32_t c = ComponentByte(d.colour[0]) | ComponentByte(d.colour[1]) << 8 |
                            ComponentByte(d.colour[2]) << 16 | ComponentByte(d.colour[3]) << 24;
    out[6] = double(c);
}

// An index out of range gets light 0, so the reference always points at a real entry. It refers to
// the live table and shows later changes.
const LightDefinition& Lights_Definition(int index) {
    return s_definitions[LightInRange(index) ? index : 0];
}

void Lights_SetLighting(bool on) {
    s_lighting = on;
    GR_SetLighting(on);
}

bool Lights_LightingEnabled() {
    return s_lighting;
}

void Lights_FillShaderValues(float ambient[4], float directions[32], float posRanges[32], float colours[32]) {
    LightColourFloats(s_ambient, ambient);
    for (int i = 0; i < kLightCount; ++i) {
        const LightDefinition& d = s_definitions[i];
        for (int k = 0; k < 4; ++k) {
            directions[4 * i + k] = d.direction[k];
            posRanges[4 * i + k] = d.position[k];
            colours[4 * i + k] = d.colour[k];
        }
        // Switches a light off through w alone: a disabled point light with range 300 passes its
        // x, y, z and colour unchanged, but a range of 0.
        directions[4 * i + 3] *= d.enabled;
        posRanges[4 * i + 3] *= d.enabled;
    }
}

void Lights_SetDirectional(int index, float dx, float dy, float dz, std::uint32_t colour) {
    if (!LightInRange(index)) return;
    LightsChanging();
    LightState& s = s_states[index];
    s.kind = kLightDirectional;
    s.position[0] = dx;
    s.position[1] = dy;
    s.position[2] = dz;
    LightColourFloats(colour, s.colour);
    // Callers may pass any alpha; the lit shader's colour is always given 1.
    s.colour[3] = 1;
    LightsChanged();
}

void Lights_SetPoint(int index, float x, float y, float z, float range, std::uint32_t colour) {
    if (!LightInRange(index)) return;
    LightsChanging();
    LightState& s = s_states[index];
    s.kind = kLightPoint;
    s.position[0] = x;
    s.position[1] = y;
    s.position[2] = z;
    s.range = range;
    LightColourFloats(colour, s.colour);
    s.colour[3] = 1;
    LightsChanged();
}

void Lights_SetEnabled(int index, bool on) {
    if (!LightInRange(index)) return;
    LightsChanging();
    s_states[index].enabled = on;
    LightsChanged();
}

void Lights_SetAmbient(std::uint32_t colour) {
    LightsChanging();
    LightColourFloats(colour, s_renderAmbient);
    s_renderAmbient[3] = 1;
    LightsChanged();
}

void Lights_FillConstants(float block[132]) {
    static const float kNeutral[8] = {0, 1, 0, 1, 0, 0, 0, 0};
    std::memcpy(block, s_renderAmbient, 16);
    float* directional = block + 4;
    // The point array starts at float 4 + 64 = 68, so an enabled point light 2 is written at 68 +
    // 16 = 84.
    float* point = block + 4 + 8 * kLightCount;
    for (int i = 0; i < kLightCount; ++i) {
        // Both entries are filled first, so a disabled light, or the entry of the kind a light
        // does not have, never keeps old contents of the caller's block.
        std::memcpy(directional + 8 * i, kNeutral, sizeof kNeutral);
        std::memcpy(point + 8 * i, kNeutral, sizeof kNeutral);
        const LightState& s = s_states[i];
        if (!s.enabled) continue;
        float* entry = (s.kind == kLightPoint ? point : directional) + 8 * i;
        std::memcpy(entry, s.position, 12);
        entry[3] = s.range;
        std::memcpy(entry + 4, s.colour, 16);
    }
}

void Lights_Reset() {
    for (auto& d : s_definitions) d = LightDefinition{};
    for (auto& s : s_states) s = LightState{};
    s_lighting = false;
    s_ambient = 0xFF000000u;
    const float black[4] = {0, 0, 0, 1};
    std::memcpy(s_renderAmbient, black, sizeof black);
    LightsChanged();
}

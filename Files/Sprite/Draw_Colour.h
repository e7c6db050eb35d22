// Colour arithmetic that scripts use: channels of a 0xBBGGRR colour, colours from red, green and
// blue or from hue, saturation and value (each 0..255), and the blend of two colours.
#pragma once

#include <cstdint>

inline std::uint32_t Colour_GetRed(std::uint32_t c) {
    return c & 0xFFu;
}
inline std::uint32_t Colour_GetGreen(std::uint32_t c) {
    return (c >> 8) & 0xFFu;
}
inline std::uint32_t Colour_GetBlue(std::uint32_t c) {
    return (c >> 16) & 0xFFu;
}
inline std::uint32_t Colour_Make(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return (r & 0xFFu) | (g & 0xFFu) << 8 | (b & 0xFFu) << 16;
}
// No masking: 300, 0, 0 gives 300.
inline std::int32_t Colour_FromRGB(std::int32_t r, std::int32_t g, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(r) + static_cast<std::uint32_t>(g) * 256u +
                                     static_cast<std::uint32_t>(b) * 65536u);
}

struct ColourHSV {
    float h, s, v; // each 0..255, unrounded
};
ColourHSV Colour_ToHSV(std::uint32_t colour);
// Each component is clamped to 0..255 first.
std::uint32_t HSV_ToColour(float h, float s, float v);
// Per channel c1 x (1 - x) + c2 x x, rounded half to even, low 8 bits kept (no clamping of x).
std::uint32_t Colour_Merge(std::uint32_t c1, std::uint32_t c2, float amount);

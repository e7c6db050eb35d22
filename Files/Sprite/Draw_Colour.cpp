/*
 * Converts packed colours to hue, saturation and value and back through floats, and blends two
 * packed colours channel by channel. The two conversions clamp what leaves or enters them, while
 * the blend wraps instead. Nothing is kept between calls.
 */
#include "Files/Sprite/Draw_Colour.h"

#include <cmath>

namespace {
// The negated test also sends NaN to 0.
float Clamp255(float x) {
    if (!(x > 0.0f)) return 0.0f;
    return x > 255.0f ? 255.0f : x;
}

// Rounds half up, so 0.5 becomes 128. The range is tested before the cast because converting an
// out-of-range float to an integer is undefined.
std::uint32_t ChannelByte(float c) {
    const float scaled = c * 255.0f + 0.5f;
    if (!(scaled > 0.0f)) return 0;
    if (scaled >= 255.0f) return 255;
    return static_cast<std::uint32_t>(scaled);
}
} // namespace

ColourHSV Colour_ToHSV(std::uint32_t colour) {
    const float r = static_cast<float>(Colour_GetRed(colour)) / 255.0f;
    const float g = static_cast<float>(Colour_GetGreen(colour)) / 255.0f;
    const float b = static_cast<float>(Colour_GetBlue(colour)) / 255.0f;
    float max = r > g ? r : g;
    if (b > max) max = b;
    float min = r < g ? r : g;
    if (b < min) min = b;
    const float delta = max - min;
    float hue = 0.0f, sat = 0.0f;
    if (max != 0.0f) {
        sat = delta / max;
        // Greys keep hue 0; past this test delta is above 0, so the divisions hold.
        if (sat != 0.0f) {
            // Red wins ties, then green: the tests run in that order.
            if (r == max)
                hue = (g - b) * 60.0f / delta;
            else if (g == max)
                hue = (b - r) * 60.0f / delta + 120.0f;
            else
                hue = (r - g) * 60.0f / delta + 240.0f;
            // Negative only when red is largest and blue exceeds green: magenta gives -60, then
            // 300.
            if (hue < 0.0f) hue += 360.0f;
        }
    }
    return {Clamp255(hue * 255.0f / 360.0f), Clamp255(sat * 255.0f), Clamp255(max * 255.0f)};
}

std::uint32_t HSV_ToColour(float hue, float saturation, float value) {
    float h = Clamp255(hue) * 360.0f / 255.0f;
    // Hue 255 is the full circle. Left at 360 it would reach the default case as sector 6 and give
    // magenta instead of red.
    if (h == 360.0f) h = 0.0f;
    const float s = Clamp255(saturation) / 255.0f;
    const float v = Clamp255(value) / 255.0f;
    float r = v, g = v, b = v;
    if (s != 0.0f) {
        h /= 60.0f;
        const int i = static_cast<int>(h);
        const float f = h - static_cast<float>(i);
        const float p = (1.0f - s) * v;
        const float q = (1.0f - f * s) * v;
        const float t = (1.0f - (1.0f - f) * s) * v;
        switch (i) {
            case 0:
                r = v, g = t, b = p;
                break;
            case 1:
                r = q, g = v, b = p;
                break;
            case 2:
                r = p, g = v, b = t;
                break;
            case 3:
                r = p, g = q, b = v;
                break;
            case 4:
                r = t, g = p, b = v;
                break;
            default:
                r = v, g = p, b = q;
                break;
        }
    }
    return ChannelByte(r) + ChannelByte(g) * 256u + ChannelByte(b) * 65536u;
}

std::uint32_t Colour_Merge(std::uint32_t c1, std::uint32_t c2, float x) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float a = static_cast<float>((c1 >> shift) & 0xFFu);
        const float b = static_cast<float>((c2 >> shift) & 0xFFu);
        // Halfway between 0 and 255 is 127.5, which gives 128. With x = 2, 0 and 200 give 400,
        // which wraps to 144.
        const float m = std::nearbyint(a * (1.0f - x) + b * x); // ties to even in the default mode
        // An amount outside 0..1 wraps: only the low 8 bits of the rounded channel count.
        const auto channel =
            std::fabs(m) < 1e15f ? static_cast<std::uint32_t>(static_cast<std::int64_t>(m)) & 0xFFu : 0u;
        out |= channel << shift;
    }
    // The top byte is always 0, so callers add alpha themselves.
    return out;
}

// Reading what the widgets drew: pixels of the application surface (the last frame) or of any
// surface, as 0xBBGGRR colours, compared exactly or within a tolerance per channel.
#pragma once

#include "PlannerRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace planner_test {

inline qf::Builtin<> surfaceGetPixel{"surface_getpixel"}, surfaceSave{"surface_save"},
    surfaceCreateForTest{"surface_create"}, surfaceSetTargetForTest{"surface_set_target"},
    surfaceResetTargetForTest{"surface_reset_target"}, drawClearForTest{"draw_clear"};
inline qf::Var applicationSurfaceVar{"application_surface"};

inline V FrameSurface(const qf::Ctx& c) {
    return qf::BuiltinGet(c, applicationSurfaceVar);
}
inline int PixelOf(const qf::Ctx& c, const V& surface, int x, int y) {
    return surfaceGetPixel(c, surface, x, y).i32() & 0xFFFFFF;
}
inline std::string Hex(int colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFF);
    return text;
}
// Whether two colours differ by at most `tolerance` on every channel (blending rounds).
inline bool Near(int a, int b, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}
// The frame's pixels at the points, as "RRGGBB"-ordered hex of the 0xBBGGRR values, space-separated.
inline std::string FramePixels(const qf::Ctx& c, const std::vector<std::pair<int, int>>& points) {
    const V surface = FrameSurface(c);
    std::string out;
    for (auto [x, y] : points) out += (out.empty() ? "" : " ") + Hex(PixelOf(c, surface, x, y));
    return out;
}

// The contrast ratio of two colours as readers of text judge it: (L1 + 0.05) / (L2 + 0.05) of
// their relative luminances, the lighter first (1 for equal colours, 21 for black on white).
inline double Luminance(int colour) {
    auto linear = [](int channel) {
        const double s = channel / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour & 0xFF) + 0.7152 * linear((colour >> 8) & 0xFF) +
           0.0722 * linear((colour >> 16) & 0xFF);
}
inline double Contrast(int a, int b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
// Of the pixels of a box of a surface, the one that stands out most against `fill`: the ink of a
// text drawn on that fill (the fill itself when nothing is drawn there).
inline int InkOn(const qf::Ctx& c, const V& surface, int x, int y, int w, int h, int fill) {
    int ink = fill;
    for (int dy = 0; dy < h; ++dy)
        for (int dx = 0; dx < w; ++dx) {
            const int p = PixelOf(c, surface, x + dx, y + dy);
            if (Contrast(p, fill) > Contrast(ink, fill)) ink = p;
        }
    return ink;
}

} // namespace planner_test

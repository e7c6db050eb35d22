// Reading what the widgets drew: pixels of the application surface (the last frame) or of any
// surface, as 0xBBGGRR colours, compared exactly or within a tolerance per channel.
#pragma once

#include "PlannerRun.h"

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

} // namespace planner_test

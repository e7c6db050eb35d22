// The overlay's plot layer: a framed plot of lines on ImGui's draw list, with x and y limits set
// for the frame or fitted to the data, a legend in the top-right corner, and colour maps.
#include "Files/Debug/DebugOverlay_Internal.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <map>

namespace Plot {
namespace {

struct Line {
    std::string label;
    std::vector<ImVec2> points;
    ImU32 colour;
};

struct State {
    std::vector<Colormap> colormaps;
    std::vector<int> colormapStack;
    std::vector<std::pair<ImVec4, ImVec4>> frameColours;
    bool inPlot = false;
    ImRect frame;
    bool limits[2] = {false, false};
    double lo[2] = {0, 0}, hi[2] = {1, 1};
    const char* labels[2] = {nullptr, nullptr};
    // The plot's lines are the first lineCount entries; the entries beyond are kept with their
    // storage, so that a window plotting the same lines each frame allocates nothing for them.
    std::vector<Line> lines;
    std::size_t lineCount = 0;
    std::vector<ImVec2> screen;
    int colourIndex = 0;
    std::map<std::string, int> lastPoints;
};
State s_plot;

// The default qualitative colours of lines drawn without a pushed map.
const ImU32 kDefaultColours[] = {0xFFB47C1Fu, 0xFF0E7FFFu, 0xFF2CA02Cu, 0xFF2827D6u, 0xFFBD6794u,
                                 0xFF4B568Cu, 0xFFC277E3u, 0xFF7F7F7Fu, 0xFF22BDBCu, 0xFFCFBE17u};

ImU32 NextColour() {
    const int i = s_plot.colourIndex++;
    if (!s_plot.colormapStack.empty()) {
        const std::vector<ImU32>& c = s_plot.colormaps[std::size_t(s_plot.colormapStack.back())].colours;
        if (!c.empty()) return c[std::size_t(i) % c.size()];
    }
    return kDefaultColours[std::size_t(i) % std::size(kDefaultColours)];
}

} // namespace

void PushFrameColours(ImVec4 frame, ImVec4 plot) {
    s_plot.frameColours.emplace_back(frame, plot);
}

void PopFrameColours() {
    if (!s_plot.frameColours.empty()) s_plot.frameColours.pop_back();
}

int AddColormap(const char* name, const ImU32* colours, int count) {
    Colormap m;
    m.name = name ? name : "";
    // A qualitative map of 1,024 entries: the given colours first, then the default ones.
    for (int i = 0; i < 1024; ++i)
        m.colours.push_back(i < count ? colours[i]
                                      : kDefaultColours[std::size_t(i - count) % std::size(kDefaultColours)]);
    s_plot.colormaps.push_back(std::move(m));
    return int(s_plot.colormaps.size()) - 1;
}

void PushColormap(int id) {
    if (id >= 0 && id < int(s_plot.colormaps.size()))
        s_plot.colormapStack.push_back(id);
    else
        s_plot.colormapStack.push_back(-1);
    s_plot.colourIndex = 0;
}

void PopColormap() {
    if (!s_plot.colormapStack.empty()) s_plot.colormapStack.pop_back();
    s_plot.colourIndex = 0;
}

bool BeginPlot(const char* id, ImVec2 size, const char* xLabel, const char* yLabel) {
    if (s_plot.inPlot) return false;
    ImGui::PushID(id);
    const ImVec2 pos = ImGui::GetCursorScreenPos();
    const ImVec2 avail = ImGui::GetContentRegionAvail();
    const float w = size.x <= 0 ? std::max(avail.x + size.x + 1, 16.0f) : size.x;
    const float h = size.y <= 0 ? 200.0f : size.y;
    s_plot.frame = ImRect(pos, ImVec2(pos.x + w, pos.y + h));
    ImGui::Dummy(ImVec2(w, h));
    s_plot.inPlot = true;
    s_plot.limits[0] = s_plot.limits[1] = false;
    s_plot.labels[0] = xLabel, s_plot.labels[1] = yLabel;
    s_plot.lineCount = 0;
    s_plot.colourIndex = 0;
    return true;
}

void SetAxisLimits(int axis, double lo, double hi) {
    if (axis < 0 || axis > 1) return;
    s_plot.limits[axis] = true;
    s_plot.lo[axis] = lo, s_plot.hi[axis] = hi;
}

namespace {
// The next line of the plot, its points emptied, with room for `count` of them.
Line& NewLine(const char* label, int count) {
    if (s_plot.lineCount == s_plot.lines.size()) s_plot.lines.emplace_back();
    Line& line = s_plot.lines[s_plot.lineCount++];
    line.label = label ? label : "";
    line.colour = NextColour();
    line.points.clear();
    line.points.reserve(std::size_t(std::max(count, 0)));
    return line;
}
} // namespace

void LineXY(const char* label, const float* xy, int count, int offset, int stride) {
    Line& line = NewLine(label, xy ? count : 0);
    const int step = stride > 0 ? stride : int(2 * sizeof(float));
    for (int i = 0; xy && i < count; ++i) {
        const int k = count > 0 ? (offset + i) % count : 0;
        const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(xy) + std::ptrdiff_t(k) * step);
        line.points.emplace_back(p[0], p[1]);
    }
}

template <typename T> void Values(const char* label, const T* ys, int count, double start, double scale) {
    Line& line = NewLine(label, ys ? count : 0);
    for (int i = 0; ys && i < count; ++i) line.points.emplace_back(float(start + i * scale), float(ys[i]));
}

void LineValues(const char* label, const double* ys, int count, double start, double scale) {
    Values(label, ys, count, start, scale);
}

void LineValues(const char* label, const std::uint32_t* ys, int count, double start, double scale) {
    Values(label, ys, count, start, scale);
}

namespace {
// True when c continues the line from a through b in the same direction (within a hundredth of a
// pixel).
bool OnLine(const ImVec2& a, const ImVec2& b, const ImVec2& c) {
    const float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
    const float cross = ux * vy - uy * vx, dot = ux * vx + uy * vy;
    if (!(dot > 0)) return false;
    // |cross| / |ab| is c's distance from the line through a and b; a run of equal samples lies
    // on it exactly, which needs no root.
    return cross == 0 || std::fabs(cross) <= 0.01f * std::sqrt(ux * ux + uy * uy);
}
} // namespace

void EndPlot() {
    if (!s_plot.inPlot) return;
    s_plot.inPlot = false;
    ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImRect f = s_plot.frame;
    ImVec4 frameC(0.1f, 0.1f, 0.1f, 1), plotC(0.05f, 0.05f, 0.05f, 1);
    if (!s_plot.frameColours.empty())
        frameC = s_plot.frameColours.back().first, plotC = s_plot.frameColours.back().second;
    dl->AddRectFilled(f.Min, f.Max, ImGui::ColorConvertFloat4ToU32(frameC));
    const float pad = 6, labelH = ImGui::GetTextLineHeight();
    ImRect p(ImVec2(f.Min.x + pad + (s_plot.labels[1] ? labelH : 0), f.Min.y + pad),
             ImVec2(f.Max.x - pad, f.Max.y - pad - (s_plot.labels[0] ? labelH : 0)));
    dl->AddRectFilled(p.Min, p.Max, ImGui::ColorConvertFloat4ToU32(plotC));
    if (s_plot.labels[0]) dl->AddText(ImVec2(p.GetCenter().x, p.Max.y + 1), 0xFFFFFFFFu, s_plot.labels[0]);
    if (s_plot.labels[1]) dl->AddText(ImVec2(f.Min.x + 2, p.Min.y), 0xFFFFFFFFu, s_plot.labels[1]);
    // Limits: as set, else fitted to every point.
    double lo[2], hi[2];
    for (int a = 0; a < 2; ++a) {
        lo[a] = s_plot.lo[a], hi[a] = s_plot.hi[a];
        if (s_plot.limits[a]) continue;
        lo[a] = DBL_MAX, hi[a] = -DBL_MAX;
        for (std::size_t i = 0; i < s_plot.lineCount; ++i)
            for (const ImVec2& q : s_plot.lines[i].points) {
                const double v = a == 0 ? q.x : q.y;
                lo[a] = std::min(lo[a], v), hi[a] = std::max(hi[a], v);
            }
        if (lo[a] > hi[a]) lo[a] = 0, hi[a] = 1;
    }
    for (int a = 0; a < 2; ++a)
        if (!(hi[a] - lo[a] > 0) || !std::isfinite(hi[a] - lo[a])) hi[a] = lo[a] + 1;
    dl->PushClipRect(p.Min, p.Max, true);
    std::vector<ImVec2>& screen = s_plot.screen;
    for (std::size_t i = 0; i < s_plot.lineCount; ++i) {
        const Line& l = s_plot.lines[i];
        screen.clear();
        for (const ImVec2& q : l.points) {
            const ImVec2 at(float(p.Min.x + (q.x - lo[0]) / (hi[0] - lo[0]) * p.GetWidth()),
                            float(p.Max.y - (q.y - lo[1]) / (hi[1] - lo[1]) * p.GetHeight()));
            // A point on the straight line through the two before it only lengthens that line's
            // last segment: a run of equal values becomes one segment, drawn the same, for a
            // fraction of the triangles the software renderer has to set up.
            const std::size_t n = screen.size();
            if (n >= 2 && OnLine(screen[n - 2], screen[n - 1], at)) {
                screen[n - 1] = at;
                continue;
            }
            screen.push_back(at);
        }
        if (screen.size() >= 2) dl->AddPolyline(screen.data(), int(screen.size()), l.colour, ImDrawFlags_None, 1.0f);
        s_plot.lastPoints[l.label] = int(l.points.size());
    }
    // The legend: one row across the top-right corner.
    float x = p.Max.x - 4;
    for (std::size_t i = s_plot.lineCount; i-- > 0;) {
        const Line& l = s_plot.lines[i];
        if (l.label.empty() || l.label.rfind("##", 0) == 0) continue;
        const ImVec2 ts = ImGui::CalcTextSize(l.label.c_str());
        x -= ts.x;
        dl->AddText(ImVec2(x, p.Min.y + 4), 0xFFFFFFFFu, l.label.c_str());
        x -= labelH;
        dl->AddRectFilled(ImVec2(x, p.Min.y + 6), ImVec2(x + labelH - 4, p.Min.y + 2 + labelH), l.colour);
        x -= 8;
    }
    dl->PopClipRect();
    ImGui::PopID();
}

int LastLinePoints(const char* label) {
    const auto it = s_plot.lastPoints.find(label ? label : "");
    return it == s_plot.lastPoints.end() ? -1 : it->second;
}

} // namespace Plot

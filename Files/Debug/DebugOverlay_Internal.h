// The overlay's own shared state and window classes, over Dear ImGui. Only the overlay's sources
// include this header (ImGui's types stay out of every other area).
#pragma once

#include "Files/Debug/DebugOverlay.h"

#include <imgui.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

constexpr std::uint32_t kOverlayShown = 0x40000000u;
constexpr int kTimingBarCount = 1024;
constexpr int kTimingStackDepth = 620;
constexpr float kTimelineSpan = 66666.664f;

struct TimingBar {
    std::int64_t start = 0, end = 0;
    std::uint32_t colour = 0;
    const char* label = "";
};

class QFDebugWindowBase;

struct DebugOverlayHost {
    bool initialised = false;
    bool frameBegun = false;
    int imguiFramesBegun = 0;
    QFDebugWindowBase* windows = nullptr;
    TimingBar bars[kTimingBarCount];
    int barCount = 0;
    TimingBar* stack[kTimingStackDepth] = {};
    int stackTop = 0;
    std::int64_t frameStart = 0;
    float timelineSpan = kTimelineSpan;
    std::int64_t lastPresent = 0;
    DebugOverlayFrameStats stats;
    std::int32_t counters[kDebugOverlayCounterCount] = {};
    ImTextureID fontTexture = nullptr;
    // The console text, at most 10,240 characters; recursive because commands run under it print.
    std::recursive_mutex logLock;
    std::string log;
    int lastVertices = 0, lastCommands = 0, lastBatches = 0;
};
extern DebugOverlayHost g_Overlay;

std::int64_t DebugOverlay_Clock();

// The back ends: ImGui's input from the runner's frame input, its output through the vertex builder.
void DebugOverlay_UpdateInputs();
int DebugOverlay_MapVirtualKey(int vk);
bool DebugOverlay_CreateFontTexture();
void DebugOverlay_RenderDrawData(ImDrawData* data);
void DebugOverlay_SetupRenderState();

// One standard window, tied to a bit of the open and collapsed masks.
class QFDebugWindowBase {
public:
    QFDebugWindowBase(const char* title, std::uint32_t bit) : title(title), bit(bit) {}
    virtual ~QFDebugWindowBase() = default;
    virtual void ReadOpenState();
    virtual void PrepareWindow();
    virtual void Draw() = 0;
    virtual void AfterDraw() {}
    void WriteCollapsedState();
    virtual void WriteOpenState();

    QFDebugWindowBase* next = nullptr;
    std::string title;
    bool open = false;
    std::uint32_t bit = 0;
};

// The eight standard windows in menu order: FPS, Log, Audio, Memory, Texture Groups, Texture,
// FlexPanel, DebugView.
QFDebugWindowBase* DebugOverlay_CreateWindows();
QFDebugWindowBase* DebugOverlay_CreateLogWindow();
QFDebugWindowBase* DebugOverlay_CreateTextureWindow();
QFDebugWindowBase* DebugOverlay_CreateTextureGroupWindow();
QFDebugWindowBase* DebugOverlay_CreateAudioWindow();
QFDebugWindowBase* DebugOverlay_CreateFlexPanelWindow();
void DebugOverlay_FillAudioFlexReadout(DebugOverlayReadout& r);
void DebugOverlay_FillReadout(DebugOverlayReadout& out);
std::string DebugOverlay_FpsWindowTitle();

// The plot layer: a framed plot rectangle with lines and a legend, drawn on the window's draw list.
namespace Plot {
struct Colormap {
    std::string name;
    std::vector<ImU32> colours;
};
void PushFrameColours(ImVec4 frame, ImVec4 plot);
void PopFrameColours();
int AddColormap(const char* name, const ImU32* colours, int count);
void PushColormap(int id);
void PopColormap();
// Axis limits apply for this plot only; an axis without limits fits its data.
bool BeginPlot(const char* id, ImVec2 size, const char* xLabel = nullptr, const char* yLabel = nullptr);
void SetAxisLimits(int axis, double lo, double hi);
// A line of count points stored from offset on (a ring), stride bytes apart, each two floats.
void LineXY(const char* label, const float* xy, int count, int offset, int stride);
// A line of count values, x = start + i * scale.
void LineValues(const char* label, const double* ys, int count, double start, double scale);
void LineValues(const char* label, const std::uint32_t* ys, int count, double start, double scale);
void EndPlot();
// Points the named line had when it was last drawn (-1: never drawn).
int LastLinePoints(const char* label);
} // namespace Plot

// The overlay's standard windows: the base that ties each to its bits of the open and collapsed
// masks, the FPS window (this frame's timing bars as a strip, their history as a plot) and the
// memory window (heap and collector figures sampled every frame it is drawn).
#include "Files/Debug/DebugControls.h"
#include "Files/Debug/DebugOverlay_Internal.h"
#include "Files/Debug/Debug_Services.h"

#include "Files/Code/GCScheduler.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

// Keeps each window's open and collapsed flags in step with the overlay's masks, and draws the FPS
// and memory windows. The masks are the shared state: the read and prepare steps take a window's
// bit from them, and the write steps put back what the user changed. DebugOverlay_CreateWindows
// builds the windows and chains them through next, keeping s_fps and s_memory so that the readout
// functions can look inside those two. A window whose bit is 0 has no place in the open mask and
// keeps its own flag.
void QFDebugWindowBase::ReadOpenState() {
    if (bit) open = (bit & g_DebugOverlay.openMask & ~kOverlayShown) != 0;
}

// Both settings apply to the next ImGui::Begin, so this has to run before the window's Draw. The
// collapsed state is set without a condition, so the mask decides it every time.
void QFDebugWindowBase::PrepareWindow() {
    ImGui::SetNextWindowCollapsed((bit & g_DebugOverlay.minimisedMask & ~kOverlayShown) != 0);
    ImGui::SetNextWindowBgAlpha(float(g_DebugOverlay.opacity));
}

// Asks about the current ImGui window, so it belongs between Begin and End. Clearing leaves
// kOverlayShown alone, even if bit contains it.
void QFDebugWindowBase::WriteCollapsedState() {
    if (ImGui::IsWindowCollapsed())
        g_DebugOverlay.minimisedMask |= bit;
    else
        g_DebugOverlay.minimisedMask &= ~(bit & ~kOverlayShown);
}

void QFDebugWindowBase::WriteOpenState() {
    if (!bit) return;
    if (open)
        g_DebugOverlay.openMask |= bit;
    else
        g_DebugOverlay.openMask &= ~(bit & ~kOverlayShown);
}

namespace {

// A ring of (x, y) points: appends until full, then overwrites the oldest.
struct ScrollingBuffer {
    int capacity = 2000;
    // Index of the oldest point once the ring is full, and 0 until then. With 2000 points stored,
    // the next one replaces index 0 and offset becomes 1, which is where plotting then starts.
    int offset = 0;
    std::vector<ImVec2> points;
    ScrollingBuffer() { points.reserve(capacity); }
    void AddPoint(float x, float y) {
        if (int(points.size()) < capacity) {
            points.push_back(ImVec2(x, y));
        } else {
            points[std::size_t(offset)] = ImVec2(x, y);
            offset = (offset + 1) % capacity;
        }
    }
};

class QFFPSWindow;
QFFPSWindow* s_fps = nullptr;

class QFFPSWindow : public QFDebugWindowBase {
public:
    QFFPSWindow() : QFDebugWindowBase("FPS", 0x2) {}
    ~QFFPSWindow() override {
        // Clears the shared pointer only if it still refers to this window, so destroying an older
        // one does not detach its successor.
        if (s_fps == this) s_fps = nullptr;
    }
    void Draw() override;

    // Draw calls still to be passed over; the first five neither sample nor open a window.
    int skip = 5;
    std::vector<ScrollingBuffer> histories;
    int barCount = 0;
    double yMaximum = 0;
    float elapsed = 0;
    float historyLength = 10;
    bool stacked = false;
    int colormap = -1;
    std::string lastTitle;
    float stripLeft = 0, stripWidth = 0, firstBarStart = 0;
};

// Bar times count in millionths of a second: a difference of 16667 gives about 0.0167.
float Seconds(const TimingBar& b) {
    return float(double(b.end - b.start) / 1000000.0);
}

void QFFPSWindow::Draw() {
    if (skip > 0) {
        --skip;
        return;
    }
    const DebugOverlayHost& o = g_Overlay;
    const int n = o.barCount;
    // A changed bar count discards all histories, so there is one ring per bar and the indexing by
    // i below stays in range.
    if (histories.empty() || n != barCount) {
        histories.assign(std::size_t(std::max(n, 0)), ScrollingBuffer());
        barCount = n;
        std::vector<ImU32> colours;
        colours.push_back(0xFFFFFFFFu);
        for (int i = 1; i < n; ++i) colours.push_back(o.bars[i].colour);
        colours.push_back(0xFFFFFFFFu);
        if (colormap < 0) colormap = Plot::AddColormap("FPS", colours.data(), int(colours.size()));
    }
    elapsed += ImGui::GetIO().DeltaTime;
    float s = 0;
    // Ring 0 holds bar 0 on its own, while the others hold running sums. If bars 1 and 2 take 4 ms
    // and 6 ms, their rings receive 0.004 and 0.010, which makes the lines stack.
    if (n > 0) histories[0].AddPoint(elapsed, Seconds(o.bars[0]));
    for (int i = 1; i < n; ++i) {
        s += Seconds(o.bars[i]);
        histories[std::size_t(i)].AddPoint(elapsed, s);
    }
    // Rounds the sum up to a power of ten and only ever raises the limit: 0.016 gives 0.1 and
    // 0.005 gives 0.01. Frames of a thirtieth of a second or more are passed over, so a single
    // slow one cannot flatten the plot. The test for s above 0 protects the logarithm.
    if (s > 0 && s < 1.0f / 30.0f) yMaximum = std::max(yMaximum, std::pow(10.0, std::ceil(std::log10(double(s)))));

    ImGui::SetNextWindowSize(ImVec2(0.8f * float(GR_GetWindowWidth()), -1), ImGuiCond_FirstUseEver);
    char title[160];
    // ImGui takes the window's identity from the part after ###, so the changing figures in front
    // do not create a new window each frame.
    std::snprintf(title, sizeof title, "FPS - tswaps=%d, vbatches=%d, %dfps###%s", o.counters[0], o.counters[1],
                  int(o.stats.framesPerSecond), this->title.c_str());
    lastTitle = title;
    ImGui::Begin(title, &open);

    // The timing strip: this frame's bars across a fifteenth of a second, with quarter marks.
    const ImVec2 t = ImGui::CalcTextSize(title);
    const ImVec2 P = ImGui::GetCursorScreenPos();
    const ImVec2 A = ImGui::GetContentRegionAvail();
    ImDrawList* dl = ImGui::GetWindowDrawList();
    dl->PushClipRect(P, ImVec2(P.x + A.x, P.y + A.y), false);
    // The next multiple of 75 above the title's width, so small changes in the figures do not
    // shift the strip: 200 gives 225, and 225 gives 300.
    const int x0 = ((int(t.x) + 75) / 75) * 75;
    const int W = int(A.x - 75 - float(x0));
    const float L = float(int(float(x0) + P.x));
    const float T = P.y + ImGui::GetStyle().FramePadding.y, H = t.y;
    stripLeft = L, stripWidth = float(W);
    for (int i = 1; i < n; ++i) {
        const TimingBar& b = o.bars[i];
        // Maps time to pixels: a bar starting a quarter of the way into the span, with W at 800
        // and L at 300, begins at 500.
        const float a = float(double(b.start - o.frameStart) / double(o.timelineSpan)) * float(W) + L;
        const float e = float(double(b.end - o.frameStart) / double(o.timelineSpan)) * float(W) + L;
        if (i == 1) firstBarStart = a;
        dl->AddRectFilled(ImVec2(a, T), ImVec2(e, T + H), b.colour);
    }
    for (int k = 0; k <= 4; ++k) {
        // W / 4 is a whole number, so the last mark may fall up to three pixels short of the
        // strip's end.
        const float x = L + float(k * (W / 4));
        dl->AddLine(ImVec2(x, T), ImVec2(x, T + H), 0xFFFFFFFFu, 1.0f);
    }
    dl->PopClipRect();

    if (!ImGui::IsWindowCollapsed()) {
        ImGui::BeginGroup();
        ImGui::Checkbox("Stacked", &stacked);
        ImGui::SameLine();
        ImGui::TextUnformatted("       ");
        ImGui::SameLine();
        ImGui::SliderFloat("History", &historyLength, 1, 30, "%.1f s");
        ImGui::EndGroup();
        const float alpha = float(g_DebugOverlay.opacity);
        Plot::PushFrameColours(ImVec4(0.2f, 0.2f, 0.2f, alpha), ImVec4(0.2f, 0.2f, 0.2f, alpha));
        if (Plot::BeginPlot("##Scrolling", ImVec2(-1, 200))) {
            // The visible range slides with time: at 42 seconds with a history of 10 it runs from
            // 32 to 42.
            Plot::SetAxisLimits(0, double(elapsed - historyLength), double(elapsed));
            Plot::SetAxisLimits(1, 0, yMaximum);
            if (stacked) {
                Plot::PushColormap(colormap);
                for (int i = 1; i < n; ++i) {
                    const ScrollingBuffer& h = histories[std::size_t(i)];
                    // Passes the address of the first x with the size of a point as stride, so x
                    // and y are read from the same array. An empty ring has no first element and
                    // passes null.
                    Plot::LineXY(o.bars[i].label, h.points.empty() ? nullptr : &h.points[0].x, int(h.points.size()),
                                 h.offset, int(sizeof(ImVec2)));
                }
                Plot::PopColormap();
            }
            if (n > 0) {
                const ScrollingBuffer& h = histories[0];
                Plot::LineXY("FrameTime", h.points.empty() ? nullptr : &h.points[0].x, int(h.points.size()), h.offset,
                             int(sizeof(ImVec2)));
            }
            Plot::EndPlot();
        }
        Plot::PopFrameColours();
    }
    WriteCollapsedState();
    ImGui::End();
}

// A history of at most 999 samples (the oldest goes first).
template <typename T> void Sample(std::vector<T>& h, T v) {
    if (h.size() >= 999) h.erase(h.begin());
    h.push_back(v);
}

class QFMemoryView;
QFMemoryView* s_memory = nullptr;

class QFMemoryView : public QFDebugWindowBase {
public:
    ~QFMemoryView() override {
        if (s_memory == this) s_memory = nullptr;
    }
    QFMemoryView() : QFDebugWindowBase("Memory", 0x200) {
        // Room for more than the 999 samples that Sample keeps, so the vectors do not reallocate
        // while sampling.
        allocated.reserve(1000), managed.reserve(1000), touched.reserve(1000), collected.reserve(1000);
    }
    void Draw() override;

    std::vector<double> allocated, managed;
    std::vector<std::uint32_t> touched, collected;
    int frames = 0;
};

void QFMemoryView::Draw() {
    std::int64_t used = 0, free = 0, peak = 0;
    Debug_GetHeapUsage(&used, &free, &peak);
    Sample(allocated, double(used) / 1048576.0);
    // Despite its name, managed holds the free heap figure, and it is plotted as "free".
    Sample(managed, double(free) / 1048576.0);
    const int last = g_GCSettings.lastCollectedGeneration;
    // The range is checked before indexing. The figures count only if that generation was
    // collected in the current collector frame; otherwise zeros are sampled, so the graph does not
    // repeat an old collection.
    const bool known = last >= 0 && last < GC_GENERATION_COUNT &&
                       g_GCGenerations[last].lastCollectionFrame == g_GCSettings.collectorFrame;
    const std::uint32_t nTouched = known ? std::uint32_t(g_GCGenerations[last].objectsTouched) : 0;
    const std::uint32_t nCollected = known ? std::uint32_t(g_GCGenerations[last].objectsCollected) : 0;
    Sample(touched, nTouched);
    Sample(collected, nCollected);

    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::Begin("Memory", &open);
    if (!ImGui::IsWindowCollapsed()) {
        // The axis stays at 0 for the first 1000 frames and then scrolls: at frame 1500 it covers
        // 500 to 1500.
        const double x0 = std::max(frames - 1000, 0);
        ImGui::Columns(1);
        ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
        if (ImGui::CollapsingHeader("Memory##header")) {
            ImGui::Columns(2);
            const std::pair<const char*, std::int64_t> rows[] = {{"Allocated memory", used}, {"Free memory", free}};
            for (const auto& [name, v] : rows) {
                ImGui::TextUnformatted(name);
                ImGui::NextColumn();
                ImGui::Text("%lld (0x%08llx) bytes %.2fMB", (long long)v, (unsigned long long)v, double(v) / 1048576.0);
                ImGui::NextColumn();
            }
            ImGui::Columns(1);
        }
        if (Plot::BeginPlot("Memory Graph", ImVec2(-1, 200), "frames", "MB")) {
            Plot::SetAxisLimits(0, x0, x0 + 1000);
            Plot::LineValues("alloc", allocated.data(), int(allocated.size()), x0, 1);
            Plot::LineValues("free", managed.data(), int(managed.size()), x0, 1);
            Plot::EndPlot();
        }
        ImGui::SetNextItemOpen(true, ImGuiCond_FirstUseEver);
        if (ImGui::CollapsingHeader("Garbage Collector##header")) {
            if (ImGui::Button("Force Collection")) GC_RequestCollect();
            ImGui::SameLine();
            if (ImGui::Button("Toggle GC")) g_GCSettings.collectionActive = !g_GCSettings.collectionActive;
            std::int64_t counts[GC_GENERATION_COUNT];
            GC_CountLiveByGeneration(counts);
            ImGui::Columns(2);
            auto row = [](const char* name, const char* fmt, long long v) {
                ImGui::TextUnformatted(name);
                ImGui::NextColumn();
                ImGui::Text(fmt, v);
                ImGui::NextColumn();
            };
            ImGui::TextUnformatted("GC Enabled");
            ImGui::NextColumn();
            ImGui::TextUnformatted(g_GCSettings.collectionActive ? "true" : "false");
            ImGui::NextColumn();
            row("Objects Touched", "%lld", nTouched);
            row("Objects Collected", "%lld", nCollected);
            row("Traversal Time", "%lld", known ? std::max<std::int64_t>(g_GCGenerations[last].traversalTime, 0) : 0);
            row("Collection Time", "%lld", (long long)g_GCSettings.collectionTime.load());
            row("GC Frame", "%lld", g_GCSettings.collectorFrame);
            row("Generation Collected", "%lld", last);
            for (int g = 0; g < 5; ++g) {
                char name[32];
                std::snprintf(name, sizeof name, "Generation %d", g);
                row(name, "%lld", counts[g]);
            }
            ImGui::Columns(1);
        }
        if (Plot::BeginPlot("GC graph", ImVec2(-1, 200), "frames", "num objects")) {
            Plot::SetAxisLimits(0, x0, x0 + 1000);
            Plot::LineValues("touched", touched.data(), int(touched.size()), x0, 1);
            Plot::LineValues("collected", collected.data(), int(collected.size()), x0, 1);
            Plot::EndPlot();
        }
    }
    WriteCollapsedState();
    ImGui::End();
    // Counts draws, collapsed ones included, because samples are also taken while the window is
    // collapsed.
    frames += 1;
}

// The host of the script-built views: each view is its own window, none without views.
class QFDebugViewControl : public QFDebugWindowBase {
public:
    QFDebugViewControl() : QFDebugWindowBase("DebugView", 0x100) {}
    void Draw() override { DBG_DrawViews(); }
};

} // namespace

QFDebugWindowBase* DebugOverlay_CreateWindows() {
    s_fps = new QFFPSWindow;
    s_memory = new QFMemoryView;
    QFDebugWindowBase* list[] = {s_fps,
                                 DebugOverlay_CreateLogWindow(),
                                 DebugOverlay_CreateAudioWindow(),
                                 s_memory,
                                 DebugOverlay_CreateTextureGroupWindow(),
                                 DebugOverlay_CreateTextureWindow(),
                                 DebugOverlay_CreateFlexPanelWindow(),
                                 new QFDebugViewControl};
    // Links the windows in array order and stops before the last, whose next is left as
    // constructed. The caller receives the head and reaches the others through next.
    for (std::size_t i = 0; i + 1 < std::size(list); ++i) list[i]->next = list[i + 1];
    return list[0];
}

// Fields belonging to a window that does not exist are left as the caller set them, while the
// plotted counts are filled in either way.
void DebugOverlay_FillReadout(DebugOverlayReadout& r) {
    DebugOverlay_FillAudioFlexReadout(r);
    if (s_fps) {
        r.fpsSkipLeft = s_fps->skip;
        r.fpsBarCount = s_fps->barCount;
        r.fpsSamples = s_fps->histories.empty() ? 0 : int(s_fps->histories[0].points.size());
        r.fpsYMaximum = s_fps->yMaximum;
        r.stripLeft = s_fps->stripLeft;
        r.stripWidth = s_fps->stripWidth;
        r.firstBarStart = s_fps->firstBarStart;
    }
    r.fpsPlottedSamples = Plot::LastLinePoints("FrameTime");
    r.memoryPlottedSamples = Plot::LastLinePoints("alloc");
    if (s_memory) {
        r.memorySamples = int(s_memory->allocated.size());
        r.memoryFrames = s_memory->frames;
    }
}

// Empty without an FPS window, and also until its first frame past the skipped ones.
std::string DebugOverlay_FpsWindowTitle() {
    return s_fps ? s_fps->lastTitle : std::string();
}

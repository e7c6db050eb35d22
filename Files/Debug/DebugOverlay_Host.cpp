// The debug overlay's host: its frame (begun with the graphics frame, drawn and rendered at its
// end), the timing bars that the frame's phases open and close, the frame-rate figures, the main
// menu bar, the capture of console text into the log, and the input-capture queries.
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Debug/DebugControls.h"
#include "Files/Option/Options.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Debug/Debug_Services.h"

#include "Files/Code/Console.h"
#include "Files/Function/Function_Debug.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Graphics/NativeTexture.h"
#include "Platform/Clock.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <vector>

// Runs the overlay through one frame at a time, around state that all of it shares in g_Overlay. A
// frame starts on demand: the first timing bar, or the closing draw call if no bar came, runs
// DebugOverlay_Init, which creates the ImGui context and windows if needed, opens an ImGui frame
// and pushes the "Total" bar. DebugOverlay_DrawMainMenuBar ends the frame: it closes that bar,
// updates the rates, and draws and renders if the overlay is shown. While it is hidden the ImGui
// frame stays open and is carried over to later frames. Console text arrives separately through a
// callback and is the one part guarded by a lock.
DebugOverlayHost g_Overlay;

namespace {
std::int64_t (*s_overlayClock)() = Platform_TimeMicros;
std::string s_settingsFile = "imgui.ini";
bool s_settingsNone = false;
// Stops DebugOverlay_Init from trying again each frame. Timing bars and frame rates still work
// after a refusal, without windows.
bool s_versionRefused = false;

bool CreateContext() {
    // The overlay is written against 1.86's input and drawing interfaces; another build of the
    // library would read our structures wrongly.
    if (std::strcmp(ImGui::GetVersion(), IMGUI_VERSION) != 0 || IMGUI_VERSION_NUM < 18600) {
        if (!s_versionRefused)
            g_DebugConsole->Output("Debug overlay: Dear ImGui %s found, %s expected; overlay off\n",
                                   ImGui::GetVersion(), IMGUI_VERSION);
        s_versionRefused = true;
        return false;
    }
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    ImGui::StyleColorsDark();
    ImGuiIO& io = ImGui::GetIO();
    static char platformRecord = 0;
    io.BackendPlatformUserData = &platformRecord;
    io.BackendPlatformName = "imgui_impl_QF";
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    io.BackendRendererName = "imgui_impl_qf_gfx";
    // Lets ImGui emit draw commands with a vertex offset, so one draw list can pass 65,536
    // vertices with 16-bit indices. The renderer has to apply that offset.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableGamepad;
    // ImGui keeps this pointer and not a copy, so the string must outlive the context. Null turns
    // the settings file off.
    io.IniFilename = s_settingsNone ? nullptr : s_settingsFile.c_str();
    g_Overlay.initialised = true;
    g_ConsoleOutputCallback = DebugOverlay_LogCallback;
    return true;
}

void MainMenuBar() {
    if (!ImGui::BeginMainMenuBar()) return;
    if (ImGui::BeginMenu("Debug")) {
        // The item toggles the window's own open flag through the pointer. The drawing loop runs
        // after the menu bar, so a window opened here appears in the same frame.
        for (QFDebugWindowBase* w = g_Overlay.windows; w; w = w->next)
            ImGui::MenuItem(w->title.c_str(), nullptr, &w->open);
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("Views")) {
        DBG_ViewMenuItems();
        ImGui::EndMenu();
    }
    if (ImGui::BeginMenu("System")) {
        if (ImGui::BeginMenu("Scale")) {
            static const float scales[] = {0.5f, 1, 2, 3, 4};
            static const char* const labels[] = {"x0.5", "x1", "x2", "x3", "x4"};
            for (int i = 0; i < 5; ++i) {
                const double s = g_DebugOverlay.scale;
                // The first entry stands for everything up to 0.5, so 0.25 marks x0.5. The others
                // need an exact match: 1.5 marks none.
                const bool mark = i == 0 ? s <= 0.5 : s == scales[i];
                if (ImGui::MenuItem(labels[i], nullptr, mark)) g_DebugOverlay.scale = scales[i];
            }
            ImGui::EndMenu();
        }
        if (ImGui::BeginMenu("Alpha")) {
            static const float alphas[] = {0.5f, 0.8f, 1.0f};
            static const char* const labels[] = {"0.5", "0.8", "1.0"};
            for (int i = 0; i < 3; ++i) {
                const double a = g_DebugOverlay.opacity;
                // Compared as float because 0.8 as a double differs from 0.8f; without the cast an
                // opacity of 0.8 would leave its entry unmarked.
                const bool mark = i == 0 ? a <= 0.5 : float(a) == alphas[i];
                if (ImGui::MenuItem(labels[i], nullptr, mark)) g_DebugOverlay.opacity = alphas[i];
            }
            ImGui::EndMenu();
        }
        ImGui::EndMenu();
    }
    ImGui::SameLine(ImGui::GetWindowWidth() - 400);
    ImGui::Text("Quillfen v%d.%d.%d.%d", 2024, 14, 4, 268);
    if (g_GameHeader.header) {
        const std::string& name = g_GameHeader.hasDisplayName ? g_GameHeader.displayName : g_GameHeader.projectName;
        ImGui::SameLine();
        ImGui::Text(" - v%d.%d.%d.%d %s", g_Options.versionMajor, g_Options.versionMinor, g_Options.versionRevision,
                    g_Options.versionBuild, name.c_str());
    }
    ImGui::EndMainMenuBar();
}
} // namespace

std::int64_t DebugOverlay_Clock() {
    return s_overlayClock();
}

void DebugOverlay_SetClock(std::int64_t (*clock)()) {
    s_overlayClock = clock ? clock : Platform_TimeMicros;
}

void DebugOverlay_SetSettingsFile(const char* path) {
    s_settingsNone = path == nullptr;
    s_settingsFile = path ? path : "";
    // Assigning the string can move its characters, so a live context must be given the new
    // pointer.
    if (g_Overlay.initialised) ImGui::GetIO().IniFilename = s_settingsNone ? nullptr : s_settingsFile.c_str();
}

// Abandons the current frame's bars; the next push or draw call begins afresh. imguiFramesBegun is
// left alone, because an ImGui frame still open must not be begun twice.
void DebugOverlay_ResetFrameTimers() {
    g_Overlay.timelineSpan = kTimelineSpan;
    g_Overlay.stackTop = 0;
    g_Overlay.frameBegun = false;
}

void DebugOverlay_Noop() {}

namespace {
struct FontGlyphRequest {
    void* bytes;
    int count, pixelSize, kind;
};
std::vector<FontGlyphRequest> s_fontRequests; // most recent first
// Merged fonts' bytes: every later build of the atlas reads them again, so they live as long as
// the context does, which is to the program's end (the list is never destroyed, so that the
// blocks stay reachable to the very end).
std::vector<void*>& s_mergedFonts = *new std::vector<void*>;

// The tables are zero-terminated pairs of first and last code points. The atlas keeps the pointer
// and reads it again on every build, which is why the local table is static.
const ImWchar* GlyphRanges(int kind) {
    ImFontAtlas* a = ImGui::GetIO().Fonts;
    switch (kind) {
        case 0: {
            // This library version has no Greek table: Basic Latin, Latin-1 and Greek and Coptic.
            static const ImWchar kGreek[] = {0x0020, 0x00FF, 0x0370, 0x03FF, 0};
            return kGreek;
        }
        case 1:
            return a->GetGlyphRangesKorean();
        case 2:
            return a->GetGlyphRangesJapanese();
        case 3:
            return a->GetGlyphRangesChineseFull();
        case 4:
            return a->GetGlyphRangesChineseSimplifiedCommon();
        case 5:
            return a->GetGlyphRangesCyrillic();
        case 6:
            return a->GetGlyphRangesThai();
        case 7:
            return a->GetGlyphRangesVietnamese();
        default:
            return a->GetGlyphRangesDefault();
    }
}

void MergeFontRequests() {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    for (const FontGlyphRequest& r : s_fontRequests) {
        // Merging needs a font to merge into: the default one, as ImGui would make it.
        if (atlas->Fonts.empty()) atlas->AddFontDefault();
        ImFontConfig config;
        config.MergeMode = true;
        // The atlas must not free these bytes; s_mergedFonts holds them instead.
        config.FontDataOwnedByAtlas = false;
        const float size = float(r.pixelSize > 0 ? r.pixelSize : 8);
        atlas->AddFontFromMemoryTTF(r.bytes, r.count, size, &config, GlyphRanges(r.kind));
        s_mergedFonts.push_back(r.bytes);
        atlas->Build();
        // An existing texture shows the atlas as it was before this build, so it is replaced. If
        // there is none yet, DebugOverlay_Init creates it after the merge.
        if (g_Overlay.fontTexture) {
            atlas->SetTexID(nullptr);
            GR_D3D_FreeTexture(static_cast<NativeTexture*>(g_Overlay.fontTexture));
            g_Overlay.fontTexture = nullptr;
            DebugOverlay_CreateFontTexture();
        }
    }
    s_fontRequests.clear();
}
} // namespace

// Takes ownership of bytes, freeing them at once when count is not positive. Otherwise the request
// waits for the next DebugOverlay_Init that opens an ImGui frame, since the atlas is locked while
// one is open.
void DBG_AddFontGlyphs(void* bytes, int count, int pixelSize, int kind) {
    if (!bytes || count <= 0) {
        if (bytes) MemoryManager_Free(bytes, false);
        return;
    }
    // With A queued before B, B is merged first. A merge leaves existing glyphs in place, so B's
    // glyph wins where both fonts have one.
    s_fontRequests.insert(s_fontRequests.begin(), {bytes, count, pixelSize, kind});
}

int DebugOverlay_MergedFontCount() {
    return int(s_mergedFonts.size());
}

bool DebugOverlay_FontHasGlyph(unsigned codepoint) {
    if (!g_Overlay.initialised) return false;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // Merged glyphs all land in the first font. The lookup without fallback gives null for a
    // missing glyph, not the replacement character.
    return !atlas->Fonts.empty() && atlas->Fonts[0]->FindGlyphNoFallback(ImWchar(codepoint)) != nullptr;
}

int DebugOverlay_PendingFontRequests() {
    return int(s_fontRequests.size());
}

// Returns the overlay to its state before the first frame, except for the log, the timers and the
// font lists. A frame already under way then ends without drawing, and the next DebugOverlay_Init
// builds context and windows anew.
void DebugOverlay_DiscardWindows() {
    for (QFDebugWindowBase* w = g_Overlay.windows; w;) {
        QFDebugWindowBase* const next = w->next;
        delete w;
        w = next;
    }
    g_Overlay.windows = nullptr;
    g_Overlay.stats = DebugOverlayFrameStats{};
    // ImGui's own state too (the focused and active widgets, their text, the windows' places).
    if (g_Overlay.initialised) {
        // The texture goes first, because detaching it from the atlas needs the context.
        if (g_Overlay.fontTexture) {
            ImGui::GetIO().Fonts->SetTexID(nullptr);
            GR_D3D_FreeTexture(static_cast<NativeTexture*>(g_Overlay.fontTexture));
            g_Overlay.fontTexture = nullptr;
        }
        ImGui::DestroyContext();
        g_Overlay.initialised = false;
        g_Overlay.imguiFramesBegun = 0;
    }
}

void DebugOverlay_Init() {
    DebugOverlayHost& o = g_Overlay;
    o.stackTop = 0;
    // Must be set before the push below: DebugOverlay_PushTimingBar calls this function whenever
    // the flag is false, and the two would recurse without end.
    o.frameBegun = true;
    o.frameStart = s_overlayClock();
    o.barCount = 0;
    std::memset(o.counters, 0, sizeof o.counters);
    if (!o.windows && !s_versionRefused) {
        if (o.initialised || CreateContext()) o.windows = DebugOverlay_CreateWindows();
    }
    // The count is still 1 if the last frame was not rendered. ImGui does not allow a second
    // NewFrame before the first has ended, so that frame is reused, and inputs and font requests
    // wait.
    if (o.initialised && o.imguiFramesBegun == 0) {
        MergeFontRequests();
        // Inputs and font atlas must be ready before NewFrame, which reads the one and locks the
        // other.
        DebugOverlay_UpdateInputs();
        if (!o.fontTexture) DebugOverlay_CreateFontTexture();
        ImGui::NewFrame();
        o.imguiFramesBegun += 1;
    }
    // Becomes bars[0], from which DebugOverlay_DrawMainMenuBar takes the frame's length.
    DebugOverlay_PushTimingBar(0xff000080u, "Total");
}

// Keeps the label pointer without copying the text, so the label must stay valid as long as the
// bar is read.
void DebugOverlay_PushTimingBar(std::uint32_t colour, const char* label) {
    DebugOverlayHost& o = g_Overlay;
    if (!o.frameBegun) DebugOverlay_Init();
    if (o.barCount >= kTimingBarCount || o.stackTop >= kTimingStackDepth) return;
    TimingBar* bar = &o.bars[o.barCount++];
    o.stack[o.stackTop++] = bar;
    bar->start = s_overlayClock();
    // Slots are reused from frame to frame; a bar that is never popped gets length zero, not an
    // old end time.
    bar->end = bar->start;
    bar->colour = colour;
    bar->label = label ? label : "";
}

void DebugOverlay_PopTimingBar() {
    DebugOverlayHost& o = g_Overlay;
    if (o.stackTop > 0) o.stack[--o.stackTop]->end = s_overlayClock();
}

void DebugOverlay_DrawMainMenuBar() {
    DebugOverlayHost& o = g_Overlay;
    if (!o.frameBegun) DebugOverlay_Init();
    // Closes "Total", provided every other bar has been popped by now. With an inner bar still
    // open, that one would close instead and d would be 0.
    DebugOverlay_PopTimingBar();
    const std::int64_t d = o.bars[0].end - o.bars[0].start;
    o.stackTop = 0;
    DebugOverlayFrameStats& s = o.stats;
    // Early frames stay out of the figures. With d = 12000 and lastPresent = 4000, e is 1000000 /
    // 16000 = 62; an average of 58 then becomes (62 + 58) / 2 = 60, so each older frame's weight
    // halves every time. framesPerSecond below leaves the present time out and gives 83.3.
    if (s.frameCount > 100) {
        const float whole = float(d + o.lastPresent);
        const std::int32_t e = whole > 0 ? std::int32_t(1000000.0f / whole) : 0;
        s.minimum = std::min(s.minimum, e);
        s.maximum = std::max(s.maximum, e);
        s.average = std::int32_t((std::int64_t(e) + s.average) / 2);
    }
    s.frameCount += 1;
    o.lastVertices = o.lastCommands = o.lastBatches = 0;
    if (o.initialised && (g_DebugOverlay.openMask & kOverlayShown) && g_RunDrawEventEnabled) {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplayFramebufferScale = ImVec2(float(g_DebugOverlay.scale), float(g_DebugOverlay.scale));
        for (QFDebugWindowBase* w = o.windows; w; w = w->next) w->ReadOpenState();
        MainMenuBar();
        for (QFDebugWindowBase* w = o.windows; w; w = w->next) {
            if (!w->open) continue;
            w->PrepareWindow();
            w->Draw();
            w->AfterDraw();
        }
        ImGui::Render();
        DebugOverlay_RenderDrawData(ImGui::GetDrawData());
        // Render has ended the ImGui frame, so the next DebugOverlay_Init may open another.
        o.imguiFramesBegun = 0;
        for (QFDebugWindowBase* w = o.windows; w; w = w->next) w->WriteOpenState();
    }
    s.framesPerSecond = d > 0 ? 1000000.0f / float(d) : 0.0f;
    o.frameBegun = false;
}

// The shown bit matters because ImGui updates its capture flags in NewFrame, which is not repeated
// while the overlay is hidden; a stale flag would go on claiming the keyboard.
bool DebugOverlay_WantsKeyboard() {
    return g_Overlay.initialised && (g_DebugOverlay.openMask & kOverlayShown) && ImGui::GetIO().WantCaptureKeyboard;
}

bool DebugOverlay_WantsMouse() {
    return g_Overlay.initialised && (g_DebugOverlay.openMask & kOverlayShown) && ImGui::GetIO().WantCaptureMouse;
}

void DebugOverlay_AddInputCharacter(unsigned int character) {
    if (g_Overlay.initialised) ImGui::GetIO().AddInputCharacter(character);
}

void DebugOverlay_LogCallback(const char* text) {
    if (!text) return;
    std::lock_guard<std::recursive_mutex> hold(g_Overlay.logLock);
    std::string& log = g_Overlay.log;
    log += text;
    const std::size_t n = log.size();
    if (n <= 10240) return;
    // Whole lines go from the start: the first line start beyond the excess is the cut.
    const std::size_t beyond = n - 10240;
    std::size_t i = 0;
    while (i < n) {
        const char c = log[i];
        if (c != '\r' && c != '\n') {
            ++i;
            continue;
        }
        // Either order of the two characters counts as one break, so the cut never falls inside a
        // pair.
        const char pair = c == '\r' ? '\n' : '\r';
        i += (i + 1 < n && log[i + 1] == pair) ? 2 : 1;
        if (i > beyond) {
            log.erase(0, i);
            return;
        }
    }
}

// Returns a copy made under the lock, so the caller can read it while other output is appended.
std::string DebugOverlay_LogText() {
    std::lock_guard<std::recursive_mutex> hold(g_Overlay.logLock);
    return g_Overlay.log;
}

DebugOverlayFrameStats DebugOverlay_GetFrameStats() {
    return g_Overlay.stats;
}

// Ignores a counter outside the range. The totals are per frame, as DebugOverlay_Init clears them.
void DebugOverlay_Count(int counter, int n) {
    if (counter >= 0 && counter < kDebugOverlayCounterCount) g_Overlay.counters[counter] += n;
}

void DebugOverlay_SetLastPresentTime(std::int64_t micros) {
    g_Overlay.lastPresent = micros;
}

DebugOverlayReadout DebugOverlay_Readout() {
    DebugOverlayReadout r;
    r.initialised = g_Overlay.initialised;
    for (QFDebugWindowBase* w = g_Overlay.windows; w; w = w->next) ++r.windowCount;
    // GetIO needs a live context, so without one the display size keeps its defaults.
    if (g_Overlay.initialised) {
        r.displayW = ImGui::GetIO().DisplaySize.x;
        r.displayH = ImGui::GetIO().DisplaySize.y;
    }
    r.verticesDrawn = g_Overlay.lastVertices;
    r.commandsDrawn = g_Overlay.lastCommands;
    r.batchesDrawn = g_Overlay.lastBatches;
    r.timelineSpan = g_Overlay.timelineSpan;
    DebugOverlay_FillReadout(r);
    return r;
}

std::string DebugOverlay_FpsTitle() {
    return DebugOverlay_FpsWindowTitle();
}

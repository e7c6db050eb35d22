// The in-game debug overlay as the rest of the runner sees it: input capture queries, console
// capture, the frame-rate figures, and read-outs of its windows for the tests. Its windows are
// drawn with Dear ImGui, whose types stay inside Files/Debug.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The overlay shown and ImGui taking the keyboard / the mouse this frame.
bool DebugOverlay_WantsKeyboard();
bool DebugOverlay_WantsMouse();
// A typed character (UTF-32) for ImGui's text input; kept only once the overlay exists.
void DebugOverlay_AddInputCharacter(unsigned int character);
// Appends console text to the overlay's log (any thread); nothing before the overlay's first frame.
void DebugOverlay_LogCallback(const char* text);
// The log's text as the log window shows it.
std::string DebugOverlay_LogText();

// The frame-rate figures: 1,000,000 / the last frame's "Total" bar, and the statistics kept after
// the first 100 frames (at their starting values until then).
struct DebugOverlayFrameStats {
    float framesPerSecond = 0;
    std::int32_t minimum = 0x7FFFFFFF, maximum = std::int32_t(0x80000000u), average = 30;
    std::int32_t frameCount = 0;
};
DebugOverlayFrameStats DebugOverlay_GetFrameStats();
// Per-frame counters the graphics back end adds to (0 texture swaps, 1 vertex batches, 2 vertex
// reservations), zeroed at each overlay frame start.
constexpr int kDebugOverlayCounterCount = 13;
// The counters the graphics back end keeps for the FPS window's title.
constexpr int kDebugOverlayTextureSwaps = 0, kDebugOverlayVertexBatches = 1, kDebugOverlayReservations = 2;
void DebugOverlay_Count(int counter, int n = 1);
// A font file's glyphs merged into the overlay's font before its next frame: the ranges by kind
// (0 Greek, 1 Korean, 2 Japanese, 3 Chinese full, 4 Chinese simplified common, 5 Cyrillic, 6 Thai,
// 7 Vietnamese, any other Basic Latin and Latin-1). The request owns the bytes (memory manager).
void DBG_AddFontGlyphs(void* bytes, int count, int pixelSize, int kind);
// Fonts merged into the overlay's atlas so far, and requests still waiting.
int DebugOverlay_MergedFontCount();
int DebugOverlay_PendingFontRequests();
bool DebugOverlay_FontHasGlyph(unsigned codepoint);
// Microseconds the last present took (read into the frame-rate statistics).
void DebugOverlay_SetLastPresentTime(std::int64_t micros);
// The clock of the timing bars (microseconds); null puts the runner's clock back.
void DebugOverlay_SetClock(std::int64_t (*clock)());

// Read-outs of the overlay's state for tests and the benchmark.
struct DebugOverlayReadout {
    bool initialised = false;
    int windowCount = 0;
    float displayW = 0, displayH = 0; // ImGui's display (window / scale)
    int verticesDrawn = 0;            // vertices the last render wrote
    int commandsDrawn = 0;            // draw commands the last render drew
    int batchesDrawn = 0;             // batches the last render handed the device
    int audioRowsShown = 0;           // sources the audio window's table listed last
    bool audioDebugRequested = false; // the audio window switched the mixer's debug mode on
    std::string flexMessage;          // the flex-panel window's message line ("ok" when clear)
    int flexNodesDrawn = 0;           // boxes its preview drew last
    float flexScale = 0;              // the preview's scale
    bool flexDirty = false;
    int fpsSkipLeft = 0;       // frames the FPS window still skips
    int fpsBarCount = 0;       // bars per frame of its histories
    int fpsSamples = 0;        // points in its "FrameTime" history
    int fpsPlottedSamples = 0; // points its last drawn "FrameTime" line had
    double fpsYMaximum = 0;
    float timelineSpan = 0;              // microseconds the timing strip spans
    float stripLeft = 0, stripWidth = 0; // the strip's first pixel and width (ImGui units)
    float firstBarStart = 0;             // where bar 1 began on the strip (ImGui units)
    int memorySamples = 0;               // samples in the memory window's allocation history
    int memoryPlottedSamples = 0;        // points its last drawn "alloc" line had
    int memoryFrames = 0;                // frames the memory window has sampled
};
DebugOverlayReadout DebugOverlay_Readout();
// For tests: the overlay's windows let go, with what they kept (samples, the console's history and
// line), the frame-rate statistics and ImGui's own state; the next overlay frame makes them again,
// as at the start.
void DebugOverlay_DiscardWindows();
// For tests: every draw command under its own scissor, as the plain way of drawing ImGui's lists
// (off: triangles inside their rectangle share batches across rectangles, the same pixels); and
// the last frame's overlay drawn again over the current target.
void DebugOverlay_SetScissorEachCommand(bool on);
void DebugOverlay_DrawLastFrameAgain();
// The FPS window's title as it was last given to ImGui.
std::string DebugOverlay_FpsTitle();
// Where ImGui keeps window places between runs ("imgui.ini" in the current folder unless set;
// null keeps none). Takes effect when the overlay is created.
void DebugOverlay_SetSettingsFile(const char* path);
// What ImGui was last told of the keyboard: a virtual key held, and the modifiers (1 Ctrl,
// 2 Shift, 4 Alt, 8 Super); the gamepad navigation inputs held (ImGui's navigation order).
bool DebugOverlay_InputKeyDown(int virtualKey);
int DebugOverlay_InputModifiers();
bool DebugOverlay_InputNav(int navInput);

// The log window's command line: splitting (white space outside double quotes, which stay in
// their token), running a command (a built-in function with arguments, or a built-in variable;
// prints the result, or the unknown-command line) and the names Tab offers for a word.
std::vector<std::string> DebugOverlay_SplitCommandLine(const std::string& line);
std::string DebugOverlay_RunCommand(const std::vector<std::string>& tokens, bool quiet);
std::vector<std::string> DebugOverlay_BuildCompletions(const std::string& word);
// What the log window holds: the commands entered, the line being typed, the last completions.
std::vector<std::string> DebugOverlay_ConsoleHistory();
std::string DebugOverlay_ConsoleLine();
std::vector<std::string> DebugOverlay_ConsoleCompletions();
// The completion popup: whether it is open, and the entry highlighted (-1: none).
bool DebugOverlay_ConsolePopupOpen();
int DebugOverlay_ConsoleHighlighted();

// The texture window's picture: D, the largest power of two below the content width, and the
// height H that keeps the texture's proportions; the checkerboard's 32-pixel cells over D x H.
struct DebugTextureLayout {
    int displayW = 0;
    float displayH = 0;
    int gridColumns = 0, gridRows = 0;
};
DebugTextureLayout DebugOverlay_TextureLayout(float contentWidth, int textureW, int textureH);
// Its zoom tooltip at zoom z: the magnified square's side in display pixels (128 / 2^z) and the
// tooltip image's side (64 x 2^z, at most 256).
struct DebugTextureZoom {
    float side = 0;
    int shown = 0;
};
DebugTextureZoom DebugOverlay_TextureZoom(int zoom);
// The top-left corner, in display pixels, of the square the zoom tooltip magnifies: centred on the
// mouse and kept inside the picture D x H.
void DebugOverlay_TextureZoomOrigin(float mouseX, float mouseY, float left, float top, int displayW, float displayH,
                                    int zoom, float* u, float* v);
// The name of a texture's group, "<unknown>" for an index outside the table or an unused slot.
const char* DebugOverlay_TextureGroupName(int group);
// The side of the zoom tooltip drawn since the last call (0: none).
int DebugOverlay_TextureTooltipShown();

// The texture-group window's rows: whether a group is listed (a used slot whose name does not
// begin with "__ZD__" in any case), its status text, and its button ("Load", "Unload" or none).
bool DebugOverlay_TextureGroupListed(bool inUse, const char* name);
// The audio window's source rows: the colour of a source state (false: the row is not shown), and
// the plot's y limits around the lowest and highest samples met.
bool DebugOverlay_AudioRowColour(int state, float out[4]);
void DebugOverlay_AudioYLimits(double lo, double hi, double* bottom, double* top);
// The flex-panel preview's scale: each axis whose extent is larger than the space shrinks, and the
// two factors multiply.
float DebugOverlay_FlexScale(float availableW, float availableH, int extentX, int extentY);
const char* DebugOverlay_TextureGroupStatusText(int status);
// For tests: the flex-panel window's source replaced (parsed again at its next drawing).
void DebugOverlay_SetFlexSource(const char* text);
const char* DebugOverlay_TextureGroupButton(int status);

// The overlay's audio window (the mixer's output plotted per channel, the sources listed by
// state) and its flex-panel window (a JSON editor whose tree is laid out and drawn as boxes).
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Function/Function_Json.h"
#include "Files/Sound/Audio_Interface.h"
#include "uilayer/FlexLayout.h"
#include "uilayer/FlexPanel.h"
#include "uilayer/UILayer.h"

#include <json-c/json.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

// Two debug windows live here, each drawing itself once per frame from state that outlasts the
// frame. The audio window takes the mixer's latest mix, plots one line per channel and lists the
// sources in colours chosen by state, keeping its figures in one process-wide record. The flex
// window parses its text only when marked dirty, then lays out, measures, scales and draws the
// node tree on every frame, in that order, since each step reads what the one before it stored.
// The read-out function copies figures left by the last drawing, so it reports nothing newer than
// that.
bool DebugOverlay_AudioRowColour(int state, float out[4]) {
    static const float kColours[5][4] = {
        {1, 0, 1, 1}, // pending
        {1, 1, 1, 1}, // playing
        {1, 1, 0, 1}, // paused
        {0, 1, 1, 1}, // stopping
        {1, 0, 0, 1}, // stopped
    };
    if (state < 1 || state > 5) return false;
    std::memcpy(out, kColours[state - 1], sizeof kColours[0]);
    return true;
}

// Half the range is added on each side: samples from -0.5 to 0.5 give limits of -1 and 1. A flat
// signal would leave the axis without height, so it gets 0.5 each way: a constant 0 gives -0.5 to
// 0.5.
void DebugOverlay_AudioYLimits(double lo, double hi, double* bottom, double* top) {
    const double c = hi - lo > 1e-6 ? (hi - lo) * 0.5 : 0.5;
    *bottom = lo - c;
    *top = hi + c;
}

// For a space of 300 x 400 and extents of 600 x 500 the factors are 0.5 and 0.8, so the result is
// 0.4. An axis that fits contributes 1; a zero or negative extent counts as fitting while the
// space is not negative, which also avoids dividing by zero.
float DebugOverlay_FlexScale(float availableW, float availableH, int extentX, int extentY) {
    const float sx = availableW < float(extentX) ? availableW / float(extentX) : 1.0f;
    const float sy = availableH < float(extentY) ? availableH / float(extentY) : 1.0f;
    return sx * sy;
}

namespace {

// What the audio plot keeps for the whole process.
struct AudioPlotState {
    int frames = 0, channels = 0; // of the record taken on the last drawing
    // Starting inverted lets the first sample set both ends. Nothing resets them, so the range
    // only widens and the plot's scale does not jump back after a loud passage.
    double lo = DBL_MAX, hi = -DBL_MAX;
    int channel = 0;
    bool debugRequested = false;
    int rowsShown = 0;
};
AudioPlotState s_audio;

class QFAudioWindow : public QFDebugWindowBase {
public:
    QFAudioWindow() : QFDebugWindowBase("Audio", 0x10) {}
    void Draw() override;

private:
    void MainMix();
    void Sources();
    // Plot points as x, y pairs, reused for each channel to save allocating on every frame.
    std::vector<float> xy_;
};

void QFAudioWindow::MainMix() {
    if (!Plot::BeginPlot("##MainMix", ImVec2(-1, 200))) return;
    // The limits are set before any line is plotted, so both axes use the frame count and sample
    // range of the previous drawing and follow a change one drawing later.
    Plot::SetAxisLimits(0, 0, s_audio.frames);
    double bottom, top;
    DebugOverlay_AudioYLimits(s_audio.lo, s_audio.hi, &bottom, &top);
    Plot::SetAxisLimits(1, bottom, top);
    // Debug mode is asked for once and stays on: the mixer keeps its last mix only while it is.
    if (!s_audio.debugRequested) {
        s_audio.debugRequested = true;
        // The engine's switch itself: the runner's audio_debug switch would also set the windows.
        Audio_CheckError(ZDAL_EngineSetDebugMode(true));
    }
    // The samples are read only between this call and the release below, which is reached with or
    // without data. Null data sets both counts to 0, and the channel loop is then skipped.
    const ZdalDebugSignal signal = Audio_EngineAcquireDebugSignal();
    s_audio.frames = signal.data ? signal.frames : 0;
    s_audio.channels = signal.data ? signal.channels : 0;
    for (int ch = 0; ch < s_audio.channels; ++ch) {
        s_audio.channel = ch;
        xy_.resize(std::size_t(s_audio.frames) * 2);
        for (int i = 0; i < s_audio.frames; ++i) {
            // Channels are interleaved: with two channels, frame 3 of channel 1 is at 3 * 2 + 1 =
            // 7.
            const float v = signal.data[std::size_t(i) * std::size_t(s_audio.channels) + std::size_t(ch)];
            if (v < s_audio.lo) s_audio.lo = v;
            if (v > s_audio.hi) s_audio.hi = v;
            xy_[std::size_t(i) * 2] = float(i);
            xy_[std::size_t(i) * 2 + 1] = v;
        }
        char label[16];
        std::snprintf(label, sizeof label, "ch%d", ch);
        // The stride is one x, y pair, so it must change together with the layout of xy_.
        Plot::LineXY(label, xy_.data(), s_audio.frames, 0, int(2 * sizeof(float)));
    }
    Audio_EngineReleaseDebugSignal();
    Plot::EndPlot();
}

void QFAudioWindow::Sources() {
    // Cleared before the early return, so a table that is not drawn reports no rows instead of the
    // last count.
    s_audio.rowsShown = 0;
    if (!ImGui::BeginTable("Sources", 8)) return;
    static const std::pair<const char*, float> kColumns[] = {{"source", 45},    {"buffer", 45}, {"syncSource", 70},
                                                             {"numQueued", 65}, {"gain", 40},   {"name", 100},
                                                             {"pos", 80}};
    for (const auto& [name, width] : kColumns) ImGui::TableSetupColumn(name, ImGuiTableColumnFlags_WidthFixed, width);
    // An eighth, unnamed column completes the count given to BeginTable; no row writes to it.
    ImGui::TableSetupColumn("");
    ImGui::TableHeadersRow();
    for (const ZdalSourceDebugInfo& r : Audio_EngineGetDebugInfo()) {
        float c[4];
        // Skipping comes before TableNextRow, so a source in an unlisted state leaves no blank row
        // and is not counted.
        if (!DebugOverlay_AudioRowColour(r.state, c)) continue;
        const ImVec4 colour(c[0], c[1], c[2], c[3]);
        ImGui::TableNextRow();
        ImGui::TableSetColumnIndex(0);
        ImGui::TextColored(colour, "%d", r.source);
        ImGui::TableSetColumnIndex(1);
        ImGui::TextColored(colour, "%d", r.buffer);
        ImGui::TableSetColumnIndex(2);
        ImGui::TextColored(colour, "%d", r.syncSource);
        ImGui::TableSetColumnIndex(3);
        ImGui::TextColored(colour, "%d", r.queued);
        ImGui::TableSetColumnIndex(4);
        ImGui::TextColored(colour, "%d", r.gain);
        ImGui::TableSetColumnIndex(5);
        ImGui::TextColored(colour, "%-10s", r.bufferName ? r.bufferName : "");
        ImGui::TableSetColumnIndex(6);
        ImGui::TextColored(colour, "%08x", static_cast<unsigned>(r.cursor));
        ++s_audio.rowsShown;
    }
    ImGui::EndTable();
}

void QFAudioWindow::Draw() {
    ImGui::SetNextWindowPos(ImVec2(20, 40), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(520, 400), ImGuiCond_Once);
    ImGui::Begin("Audio", &open);
    // While collapsed, neither part runs: the figures in s_audio stay as they were, and debug mode
    // is not requested until Main Mix is first drawn.
    if (!ImGui::IsWindowCollapsed()) {
        if (ImGui::BeginChild("##Audio")) {
            if (ImGui::CollapsingHeader("Main Mix", ImGuiTreeNodeFlags_DefaultOpen)) MainMix();
            Sources();
        }
        // ImGui wants EndChild whatever BeginChild returned, unlike the table and the plot, which
        // are ended only if they began.
        ImGui::EndChild();
    }
    WriteCollapsedState();
    ImGui::End();
}

// ---- The flex-panel window

constexpr int kFlexSourceSize = 16384;

// A root that fills a tall panel: a header, two bodies sharing the rest, and a bar of four buttons
// along the bottom.
const char* const kDefaultFlexSource = "{\r\n"
                                       "  \"width\": 250,\r\n"
                                       "  \"height\": 475,\r\n"
                                       "  \"padding\": 10,\r\n"
                                       "  \"nodes\": [\r\n"
                                       "    {\r\n"
                                       "      \"flex\": 1,\r\n"
                                       "      \"rowGap\": 10,\r\n"
                                       "      \"nodes\": [\r\n"
                                       "        { \"height\": 60 },\r\n"
                                       "        { \"flex\": 1, \"marginInline\": 10 },\r\n"
                                       "        { \"flex\": 2, \"marginInline\": 10 },\r\n"
                                       "        {\r\n"
                                       "          \"position\": \"absolute\",\r\n"
                                       "          \"width\": \"100%\",\r\n"
                                       "          \"bottom\": 0,\r\n"
                                       "          \"height\": 64,\r\n"
                                       "          \"flexDirection\": \"row\",\r\n"
                                       "          \"alignItems\": \"center\",\r\n"
                                       "          \"justifyContent\": \"space-around\",\r\n"
                                       "          \"nodes\": [\r\n"
                                       "            { \"width\": 40, \"height\": 40 },\r\n"
                                       "            { \"width\": 40, \"height\": 40 },\r\n"
                                       "            { \"width\": 40, \"height\": 40 },\r\n"
                                       "            { \"width\": 40, \"height\": 40 }\r\n"
                                       "          ]\r\n"
                                       "        }\r\n"
                                       "      ]\r\n"
                                       "    }\r\n"
                                       "  ]\r\n"
                                       "}\r\n";

const ImU32 kFlexPalette[14] = {0xFF808080u, 0xFF000080u, 0xFF008000u, 0xFF800000u, 0xFF008080u,
                                0xFF808000u, 0xFF800080u, 0xFFC0C0C0u, 0xFF0000C0u, 0xFF00C000u,
                                0xFFC00000u, 0xFF00C0C0u, 0xFFC0C000u, 0xFFC000C0u};

class QFFlexPanelView;
// The flex window made last, for the read-out and for replacing its source. It does not own the
// window.
QFFlexPanelView* s_flex = nullptr;

class QFFlexPanelView : public QFDebugWindowBase {
public:
    ~QFFlexPanelView() override {
        // The test matters when a newer window has already taken the pointer: destroying the older
        // one must not clear it.
        if (s_flex == this) s_flex = nullptr;
    }
    QFFlexPanelView() : QFDebugWindowBase("FlexPanel", 0x1000), source(kFlexSourceSize, '\0') {
        // Copying at most one byte less than the buffer leaves its final zero in place.
        std::strncpy(source.data(), kDefaultFlexSource, kFlexSourceSize - 1);
    }
    void Draw() override;

    // ImGui edits this buffer in place. Its size is fixed, so the text can hold at most 16383
    // bytes and a terminator.
    std::vector<char> source;
    FlexNode* root = nullptr; // made on the first parse, kept for the process
    std::string message;      // empty shows "ok"
    bool dirty = true;
    // Also picks the palette entry while drawing, so it has to restart at 0 on each frame.
    int nodesDrawn = 0;
    float scale = 1;
    int extentX = -1, extentY = -1;

private:
    void Parse();
    void Measure(const FlexNode* node, float parentX, float parentY);
    void DrawNode(ImDrawList* dl, const FlexNode* node, ImVec2 at);
};

// Text that fails to parse never reaches the tree, so the preview goes on showing the last one
// applied beside the error message. The text "null" yields a null object without an error: the
// tree stays as it is and the message stays empty.
void QFFlexPanelView::Parse() {
    if (!root) root = FlexNode_Create(nullptr);
    message.clear();
    // The buffer always holds its terminator: the editor keeps one and the set-up writes one.
    json_tokener_error error = json_tokener_success;
    json_object* parsed = json_tokener_parse_verbose(source.data(), &error);
    if (parsed && error == json_tokener_success) {
        RValue value;
        Json_ToValue(value, nullptr, parsed);
        json_object_put(parsed);
        if (!FlexNode_ApplyData(root, value)) message = FlexNode_LastDataError();
        value.Release();
    } else {
        if (parsed) json_object_put(parsed);
        // A text that ends inside a value reports "continue": the source is incomplete.
        if (error != json_tokener_success) message = json_tokener_error_desc(error);
    }
    // Cleared after a failure too. Otherwise the same bad text would be parsed on every frame, and
    // the editor, which is shown only while this is false, would not come back.
    dirty = false;
}

// Finds the furthest right and bottom edges in the subtree. Boxes are placed relative to their
// parent, so offsets add up on the way down: a parent at 20 with a child at 10 that is 100 wide
// reaches 130. Fractions are cut off when stored.
void QFFlexPanelView::Measure(const FlexNode* node, float parentX, float parentY) {
    const FlexLayoutBox& b = node->layout;
    const float x = parentX + b.left, y = parentY + b.top;
    if (x + b.width > float(extentX)) extentX = int(x + b.width);
    if (y + b.height > float(extentY)) extentY = int(y + b.height);
    for (const FlexNode* child : node->children) Measure(child, x, y);
}

// Draws a box, then its children over it. The position passed in is the parent's corner, already
// scaled and in screen pixels, so only the box's own offset is scaled here: at scale 0.5 a left of
// 10 adds 5 pixels.
void QFFlexPanelView::DrawNode(ImDrawList* dl, const FlexNode* node, ImVec2 at) {
    const FlexLayoutBox& b = node->layout;
    const ImVec2 min(at.x + b.left * scale, at.y + b.top * scale);
    const ImVec2 max(min.x + b.width * scale, min.y + b.height * scale);
    // Colours follow drawing order, parent before children, and the fifteenth box repeats the
    // first colour.
    dl->AddRectFilled(min, max, kFlexPalette[nodesDrawn % 14]);
    dl->AddRect(min, max, 0xFF000000u, 0.0f, 0, 1.0f);
    ++nodesDrawn;
    for (const FlexNode* child : node->children) DrawNode(dl, child, min);
}

void QFFlexPanelView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::Begin("FlexPanel", &open);
    if (!ImGui::IsWindowCollapsed()) {
        ImGui::Columns(2, nullptr, true);
        ImGui::BeginGroup();
        const ImVec2 a = ImGui::GetContentRegionAvail();
        // The editor is left out for a frame when the source was replaced from outside. An active
        // ImGui text field keeps its own copy of the text, and missing a frame makes it let go of
        // that copy instead of writing it over the new source.
        if (!dirty) {
            // A width of -FLT_MIN stretches the field to the right edge; the height leaves room
            // for the message line.
            const ImVec2 size(-FLT_MIN, a.y - ImGui::GetFontSize());
            if (ImGui::InputTextMultiline("##flexpanelsource", source.data(), source.size(), size,
                                          ImGuiInputTextFlags_AllowTabInput))
                dirty = true;
        }
        // An edit made just above is parsed in the same frame, so the editor is present again on
        // the next one and typing is not interrupted.
        if (dirty) Parse();
        ImGui::Text("%s", message.empty() ? "ok" : message.c_str());
        ImGui::EndGroup();
        ImGui::NextColumn();
        nodesDrawn = 0;
        if (root) {
            const ImVec2 avail = ImGui::GetContentRegionAvail();
            Flex_CalculateLayout(root, 1920, 1080, 1);
            // Reset on each frame so that the extents can shrink with the tree. With no children
            // they stay at -1, and the scale is then 1.
            extentX = extentY = -1;
            // Measuring starts at the root's children, so the root's own size does not shrink the
            // preview.
            for (const FlexNode* child : root->children) Measure(child, root->layout.left, root->layout.top);
            scale = DebugOverlay_FlexScale(avail.x, avail.y, extentX, extentY);
            DrawNode(ImGui::GetWindowDrawList(), root, ImGui::GetCursorScreenPos());
        }
        ImGui::Columns(1);
    }
    WriteCollapsedState();
    ImGui::End();
}

} // namespace

QFDebugWindowBase* DebugOverlay_CreateAudioWindow() {
    return new QFAudioWindow;
}

QFDebugWindowBase* DebugOverlay_CreateFlexPanelWindow() {
    s_flex = new QFFlexPanelView;
    return s_flex;
}

// The audio fields are always filled. Without a flex window the flex fields keep what the caller
// had in them.
void DebugOverlay_FillAudioFlexReadout(DebugOverlayReadout& r) {
    r.audioRowsShown = s_audio.rowsShown;
    r.audioDebugRequested = s_audio.debugRequested;
    if (!s_flex) return;
    r.flexMessage = s_flex->message.empty() ? "ok" : s_flex->message;
    r.flexNodesDrawn = s_flex->nodesDrawn;
    r.flexScale = s_flex->scale;
    r.flexDirty = s_flex->dirty;
}

// Does nothing without a window or a text. Longer text is cut to 16383 bytes, and strncpy fills
// the rest with zeros, so no tail of the old source remains. The tree changes only when the window
// is next drawn uncollapsed.
void DebugOverlay_SetFlexSource(const char* text) {
    if (!s_flex || !text) return;
    std::strncpy(s_flex->source.data(), text, s_flex->source.size() - 1);
    s_flex->dirty = true;
}

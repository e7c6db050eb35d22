// The overlay's texture window: any texture of the texture table with its facts, drawn over a
// checkerboard at the largest power of two below the window's width, with a zoom tooltip.
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"

#include <algorithm>

// Shows one texture slot at a time, with its facts, a scaled picture and a magnified crop under
// the mouse. The plain functions at the top do the arithmetic for size, crop and origin, and
// QFTextureView::Draw feeds their results to Picture, once for the window and once for the
// tooltip. Picture only queues work: its callbacks run later, when the renderer walks the draw
// list, and they share the saved states held in the window object. The window must therefore stay
// alive until its draw list has been rendered.
DebugTextureLayout DebugOverlay_TextureLayout(float contentWidth, int textureW, int textureH) {
    DebugTextureLayout l;
    unsigned w = unsigned(std::max(0, int(contentWidth) - 1));
    // Spreads the highest set bit downwards, so that half of w + 1 is a power of two. A width of
    // 500 gives 499, then 511, then 256; a width of exactly 256 gives 255 and then 128. Widths of
    // 1 or less give 0.
    w |= w >> 1, w |= w >> 2, w |= w >> 4, w |= w >> 8, w |= w >> 16;
    l.displayW = int((w + 1) / 2);
    // Keeps the texture's proportions: 1024 by 512 shown 256 wide is 128 high. A texture without
    // width gets height 0 instead of a division by zero.
    l.displayH = textureW > 0 ? float(textureH) * float(l.displayW) / float(textureW) : 0.0f;
    for (int x = 0; x < l.displayW; x += 32) ++l.gridColumns;
    for (float y = 0; y < l.displayH; y += 32) ++l.gridRows;
    return l;
}

// Returns the side of the crop, in pixels of the displayed picture, and the size it is shown at.
// Zoom 1 shows 64 pixels at 128, zoom 2 shows 32 at 256, and zoom 3 shows 16 at 256, because the
// shown size stops at 256 while the crop keeps halving.
DebugTextureZoom DebugOverlay_TextureZoom(int zoom) {
    zoom = std::clamp(zoom, 0, 8);
    const int z = 1 << zoom;
    return {128.0f / float(z), std::min(64 * z, 256)};
}

// Centres the crop on the mouse and then pushes it back inside the picture. With a side of 64 on a
// 256 wide picture, a mouse 40 from the left gives 8, one at 10 gives 0, and one at 250 gives 192.
void DebugOverlay_TextureZoomOrigin(float mouseX, float mouseY, float left, float top, int displayW, float displayH,
                                    int zoom, float* u, float* v) {
    const float w = DebugOverlay_TextureZoom(zoom).side;
    const float cu = mouseX - left - w / 2, cv = mouseY - top - w / 2;
    *u = cu < 0 ? 0 : std::min(cu, float(displayW) - w);
    *v = cv < 0 ? 0 : std::min(cv, displayH - w);
}

// The range is tested before the lookup, so a texture without a valid group gets the fallback
// text. Otherwise the pointer refers to the group's own string and must not be kept beyond a
// change to it.
const char* DebugOverlay_TextureGroupName(int group) {
    const TextureGroup* g = group >= 0 && group < TextureGroup_Count() ? TextureGroup_Get(group) : nullptr;
    return g && g->inUse ? g->name.c_str() : "<unknown>";
}

namespace {

int s_zoomShown = 0; // the side of the last zoom tooltip drawn, for the tests

class QFTextureView : public QFDebugWindowBase {
public:
    QFTextureView() : QFDebugWindowBase("Texture", 0x400) {}
    void Draw() override;
    void Picture(ImDrawList* dl, ImVec2 at, float w, float h, float cell, ImVec2 uv0, ImVec2 uv1,
                 NativeTexture* texture);

    int index = 0;
    bool grid = true;
    bool drawAlpha = false;
    bool tooltipZoom = true;
    // Filled and read back by the callbacks at render time, which is why they live in the window
    // and not in locals of Picture.
    std::uint32_t savedBlend[4] = {};
    std::uint32_t savedFilter[2] = {};
    float dark[3] = {0.125f, 0.125f, 0.125f};
    float light[3] = {0.5f, 0.5f, 0.5f};
    int zoom = 1;
};

// The draw-list callbacks run by the renderer between batches, each with the window as user data.
QFTextureView* ViewOf(const ImDrawCmd* cmd) {
    return static_cast<QFTextureView*>(cmd->UserCallbackData);
}
void SetPointFiltering(const ImDrawList*, const ImDrawCmd* cmd) {
    QFTextureView* v = ViewOf(cmd);
    v->savedFilter[0] = g_RenderStateManager.GetSamplerState(0, kSsMagFilter);
    v->savedFilter[1] = g_RenderStateManager.GetSamplerState(0, kSsMinFilter);
    g_RenderStateManager.SetSamplerState(0, kSsMagFilter, 0);
    g_RenderStateManager.SetSamplerState(0, kSsMinFilter, 0);
}
// Saving and restoring both walk this array, so slot k of savedBlend belongs to entry k here.
constexpr int kBlendStates[4] = {kRsSrcBlend, kRsSrcBlendAlpha, kRsDestBlend, kRsDestBlendAlpha};
void SaveBlending(const ImDrawList*, const ImDrawCmd* cmd) {
    QFTextureView* v = ViewOf(cmd);
    for (int k = 0; k < 4; ++k) v->savedBlend[k] = g_RenderStateManager.GetRenderState(kBlendStates[k]);
}
// The colour beneath times the texel's alpha; the alpha beneath stays.
void AlphaBlending(const ImDrawList*, const ImDrawCmd*) {
    g_RenderStateManager.SetRenderState(kRsSrcBlend, 1);
    g_RenderStateManager.SetRenderState(kRsSrcBlendAlpha, 1);
    g_RenderStateManager.SetRenderState(kRsDestBlend, 5);
    g_RenderStateManager.SetRenderState(kRsDestBlendAlpha, 2);
}
void RestoreBlending(const ImDrawList*, const ImDrawCmd* cmd) {
    QFTextureView* v = ViewOf(cmd);
    for (int k = 0; k < 4; ++k) g_RenderStateManager.SetRenderState(kBlendStates[k], v->savedBlend[k]);
}
void RestoreFiltering(const ImDrawList*, const ImDrawCmd* cmd) {
    QFTextureView* v = ViewOf(cmd);
    g_RenderStateManager.SetSamplerState(0, kSsMagFilter, v->savedFilter[0]);
    g_RenderStateManager.SetSamplerState(0, kSsMinFilter, v->savedFilter[1]);
}

// Scales 0 to 1 up to 0 to 255 and cuts the fraction off: 0.5 becomes 127. Alpha is always opaque.
ImU32 Packed(const float c[3]) {
    return IM_COL32(int(c[0] * 255), int(c[1] * 255), int(c[2] * 255), 255);
}

// The checkerboard (first cell light, rows alternating), the white square under an alpha view, and
// the texture, between the filtering and blending callbacks.
void QFTextureView::Picture(ImDrawList* dl, ImVec2 at, float w, float h, float cell, ImVec2 uv0, ImVec2 uv1,
                            NativeTexture* texture) {
    dl->AddCallback(SetPointFiltering, this);
    dl->AddCallback(SaveBlending, this);
    if (grid) {
        const ImU32 colours[2] = {Packed(light), Packed(dark)};
        int row = 0;
        for (float y = 0; y < h; y += cell, ++row) {
            // The starting colour flips with the row number, so equal colours never share an edge.
            int k = row & 1;
            for (float x = 0; x < w; x += cell, k ^= 1)
                dl->AddRectFilled(ImVec2(at.x + x, at.y + y), ImVec2(at.x + x + cell, at.y + y + cell), colours[k]);
        }
    }
    if (drawAlpha) {
        // White times alpha leaves the alpha as a grey level. The square has to be queued before
        // AlphaBlending, since it covers the checkerboard that would otherwise be multiplied in.
        dl->AddRectFilled(at, ImVec2(at.x + w, at.y + h), 0xFFFFFFFFu);
        dl->AddCallback(AlphaBlending, this);
    }
    dl->AddImage(texture, at, ImVec2(at.x + w, at.y + h), uv0, uv1, 0xFFFFFFFFu);
    // Queued even without the alpha view, where it just writes back the values that were saved.
    dl->AddCallback(RestoreBlending, this);
    dl->AddCallback(RestoreFiltering, this);
}

void QFTextureView::Draw() {
    // Looking at a texture must not load its group.
    TextureLoadManager* loader = g_TextureLoadManager;
    const std::uint8_t autoload = loader ? loader->autoload : 0;
    // Put back at the end of Draw, so an early return in between would leave autoload switched
    // off.
    if (loader) loader->autoload = 0;
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::Begin("Textures", &open);
    if (!ImGui::IsWindowCollapsed()) {
        ImGui::Columns(2, nullptr, true);
        // At least 1, which keeps the slider's upper bound from dropping below 0 when there are no
        // slots.
        const int count = std::max(1, GR_Texture_SlotCount());
        // Fetched before the slider runs, so a new index shows its texture on the next frame.
        TextureRecord* t = GR_Texture_GetForDraw(index, false, false, true, false);
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        ImGui::SliderInt("##1", &index, 0, count - 1, "%d");
        ImGui::NextColumn();
        if (!t || !t->native) {
            ImGui::TextUnformatted("texture is NULL");
        } else {
            auto row = [](const char* name, const char* format, auto value) {
                ImGui::TextUnformatted(name);
                ImGui::NextColumn();
                ImGui::Text(format, value);
                ImGui::NextColumn();
            };
            row("width", "%d", int(t->width));
            row("height", "%d", int(t->height));
            row("group", "%s", DebugOverlay_TextureGroupName(t->group));
            row("index in group", "%d", int(t->groupPage));
            row("num mips", "%d", int(t->mipCount));
            // Back to one column before the available width is measured, or the picture would be
            // sized to a column.
            ImGui::Columns(1);
            const ImGuiColorEditFlags swatch = ImGuiColorEditFlags_NoInputs;
            ImGui::Checkbox("Grid Enable", &grid);
            ImGui::SameLine();
            ImGui::ColorEdit3("dark", dark, swatch);
            ImGui::SameLine();
            ImGui::ColorEdit3("light", light, swatch);
            ImGui::SameLine();
            ImGui::Checkbox("Draw Alpha Enable", &drawAlpha);
            ImGui::SameLine();
            ImGui::Checkbox("Tooltip Zoom Enable", &tooltipZoom);
            ImGui::TextUnformatted("zoom");
            ImGui::SameLine();
            // A value typed into the slider can leave 1 to 5; DebugOverlay_TextureZoom clamps it
            // to 0 to 8.
            ImGui::SliderInt("##2", &zoom, 1, 5, "%d");
            const DebugTextureLayout l =
                DebugOverlay_TextureLayout(ImGui::GetContentRegionAvail().x, t->width, t->height);
            const float D = float(l.displayW), H = l.displayH;
            const ImVec2 P = ImGui::GetCursorScreenPos();
            Picture(ImGui::GetWindowDrawList(), P, D, H, 32, ImVec2(0, 0), ImVec2(1, 1), t->native);
            const ImVec2 m = ImGui::GetIO().MousePos;
            // The picture is drawn straight to the draw list and is no widget, so hovering is
            // tested by hand. D and H must be positive because the texture coordinates below
            // divide by them.
            if (tooltipZoom && m.x >= P.x && m.y >= P.y && m.x <= P.x + D && m.y <= P.y + H && D > 0 && H > 0) {
                const DebugTextureZoom z = DebugOverlay_TextureZoom(zoom);
                float u, v;
                DebugOverlay_TextureZoomOrigin(m.x, m.y, P.x, P.y, l.displayW, H, zoom, &u, &v);
                ImGui::BeginTooltip();
                const float S = float(z.shown);
                const ImVec2 at = ImGui::GetCursorScreenPos();
                // Turns the crop into texture coordinates: u of 8 with a side of 64 on a width of
                // 256 runs from 0.03125 to 0.28125.
                Picture(ImGui::GetWindowDrawList(), at, S, S, 16, ImVec2(u / D, v / H),
                        ImVec2((u + z.side) / D, (v + z.side) / H), t->native);
                // Draw-list output takes up no layout space, so this reserves the area that gives
                // the tooltip its size.
                ImGui::Dummy(ImVec2(S, S));
                ImGui::EndTooltip();
                s_zoomShown = z.shown;
            }
        }
    }
    WriteCollapsedState();
    ImGui::End();
    if (loader) loader->autoload = autoload;
}

} // namespace

QFDebugWindowBase* DebugOverlay_CreateTextureWindow() {
    return new QFTextureView;
}

// Reading clears the value, so 0 means that no zoom tooltip was drawn since the previous call.
int DebugOverlay_TextureTooltipShown() {
    const int shown = s_zoomShown;
    s_zoomShown = 0;
    return shown;
}

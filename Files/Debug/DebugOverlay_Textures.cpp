// The overlay's texture window: any texture of the texture table with its facts, drawn over a
// checkerboard at the largest power of two below the window's width, with a zoom tooltip.
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Graphics/TextureTable.h"

#include <algorithm>

DebugTextureLayout DebugOverlay_TextureLayout(float contentWidth, int textureW, int textureH) {
    DebugTextureLayout l;
    unsigned w = unsigned(std::max(0, int(contentWidth) - 1));
    w |= w >> 1, w |= w >> 2, w |= w >> 4, w |= w >> 8, w |= w >> 16;
    l.displayW = int((w + 1) / 2);
    l.displayH = textureW > 0 ? float(textureH) * float(l.displayW) / float(textureW) : 0.0f;
    for (int x = 0; x < l.displayW; x += 32) ++l.gridColumns;
    for (float y = 0; y < l.displayH; y += 32) ++l.gridRows;
    return l;
}

DebugTextureZoom DebugOverlay_TextureZoom(int zoom) {
    zoom = std::clamp(zoom, 0, 8);
    const int z = 1 << zoom;
    return {128.0f / float(z), std::min(64 * z, 256)};
}

namespace {

class QFTextureView : public QFDebugWindowBase {
public:
    QFTextureView() : QFDebugWindowBase("Texture", 0x400) {}
    void Draw() override;
    int index = 0;
    bool grid = true;
    int zoom = 1;
};

void QFTextureView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::Begin("Textures", &open);
    if (!ImGui::IsWindowCollapsed()) {
        ImGui::Columns(2, nullptr, true);
        const int count = std::max(1, GR_Texture_SlotCount());
        ImGui::TextUnformatted("Texture Index");
        ImGui::NextColumn();
        ImGui::SliderInt("##1", &index, 0, count - 1, "%d");
        ImGui::NextColumn();
        TextureRecord* t = GR_Texture_GetForDraw(index, false, false, true, false);
        if (!t || !t->native) {
            ImGui::Columns(1);
            ImGui::TextUnformatted("texture is NULL");
        } else {
            const std::pair<const char*, int> rows[] = {{"width", t->width},
                                                        {"height", t->height},
                                                        {"index in group", t->groupPage},
                                                        {"num mips", t->mipCount}};
            for (const auto& [name, v] : rows) {
                ImGui::TextUnformatted(name);
                ImGui::NextColumn();
                ImGui::Text("%d", v);
                ImGui::NextColumn();
            }
            ImGui::Columns(1);
            ImGui::Checkbox("Grid", &grid);
            ImGui::SameLine();
            ImGui::SliderInt("Zoom", &zoom, 0, 4);
            const DebugTextureLayout l =
                DebugOverlay_TextureLayout(ImGui::GetContentRegionAvail().x, t->width, t->height);
            const ImVec2 P = ImGui::GetCursorScreenPos();
            ImDrawList* dl = ImGui::GetWindowDrawList();
            if (grid)
                for (int r = 0; r < l.gridRows; ++r)
                    for (int c = 0; c < l.gridColumns; ++c) {
                        const ImU32 colour = ((r + c) & 1) ? 0xFF666666u : 0xFF999999u;
                        const ImVec2 a(P.x + float(c * 32), P.y + float(r * 32));
                        dl->AddRectFilled(a, ImVec2(a.x + 32, a.y + 32), colour);
                    }
            dl->AddImage(t->native, P, ImVec2(P.x + float(l.displayW), P.y + l.displayH));
        }
    }
    WriteCollapsedState();
    ImGui::End();
}

} // namespace

QFDebugWindowBase* DebugOverlay_CreateTextureWindow() {
    return new QFTextureView;
}

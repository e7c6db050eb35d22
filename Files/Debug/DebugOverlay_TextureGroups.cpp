// The overlay's texture-group window: the loader's switches and a table of the texture groups with
// their load state and a button that loads or unloads each.
#include "Files/Debug/DebugOverlay_Internal.h"

#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"

#include <strings.h>

// Builds the window that lists texture groups and lets the user load or unload them. Three small
// functions decide which groups get a row, what text a status shows and which button it offers,
// and Draw applies them to each group index in turn. Unused or unnamed groups are left out, as are
// those whose name matches the first six characters of kInternalGroupPrefix in any letter case.
// The switches and buttons act directly on g_TextureLoadManager.
bool DebugOverlay_TextureGroupListed(bool inUse, const char* name) {
    return inUse && name && strncasecmp(name, kInternalGroupPrefix, 6) != 0;
}

// The range test guards the table index, so a status outside 0 to 3 gives "Unknown".
const char* DebugOverlay_TextureGroupStatusText(int status) {
    static const char* const kText[] = {"Unloaded", "Loading", "Loaded", "Fetched"};
    return status >= 0 && status <= 3 ? kText[status] : "Unknown";
}

// A null result means no button: status 1 (Loading) and unknown values offer neither action.
const char* DebugOverlay_TextureGroupButton(int status) {
    return status == 0 ? "Load" : (status == 2 || status == 3) ? "Unload" : nullptr;
}

namespace {

class QFTextureGroupView : public QFDebugWindowBase {
public:
    QFTextureGroupView() : QFDebugWindowBase("Texture Groups", 0x80) {}
    void Draw() override;
    // One flag per group index, handed to LoadGroup when that row's button is pressed.
    std::vector<bool> prefetch;
};

void QFTextureGroupView::Draw() {
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_Once);
    ImGui::Begin("TextureGroup", &open);
    TextureLoadManager* loader = g_TextureLoadManager;
    if (!ImGui::IsWindowCollapsed() && loader) {
        bool autoload = loader->autoload != 0, async = loader->async != 0;
        if (ImGui::Checkbox("Autoload textures", &autoload)) loader->autoload = autoload;
        if (ImGui::Checkbox("Async textures", &async)) loader->async = async;
        ImGui::Text("Default Sprite : %d", loader->placeholderSprite);
        const int n = TextureGroup_Count();
        // Follows a changed group count, which keeps the indexing below in range. Existing choices
        // survive and added groups start ticked.
        if (int(prefetch.size()) != n) prefetch.resize(std::size_t(std::max(n, 0)), true);
        const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable |
                                      ImGuiTableFlags_Hideable | ImGuiTableFlags_BordersOuterH |
                                      ImGuiTableFlags_BordersV | ImGuiTableFlags_SizingFixedFit;
        if (ImGui::BeginTable("Texture Groups", 4, flags)) {
            ImGui::TableSetupColumn("Name  ");
            ImGui::TableSetupColumn("Status");
            ImGui::TableSetupColumn("");
            ImGui::TableSetupColumn("");
            ImGui::TableHeadersRow();
            for (int i = 0; i < n; ++i) {
                const TextureGroup* g = TextureGroup_Get(i);
                if (!g || !DebugOverlay_TextureGroupListed(g->inUse != 0, g->name.c_str())) continue;
                // The labels "prefetch" and "Load" repeat on every row, so the group index is
                // pushed to keep the widget IDs distinct.
                ImGui::PushID(i);
                const int s = TextureGroup_GetStatus(i);
                ImGui::TableNextRow();
                ImGui::TableSetColumnIndex(0);
                ImGui::Text("%s", g->name.c_str());
                ImGui::TableSetColumnIndex(1);
                ImGui::TextUnformatted(DebugOverlay_TextureGroupStatusText(s));
                ImGui::TableSetColumnIndex(2);
                // A vector of bool has no addressable elements, so the checkbox edits a copy.
                bool p = prefetch[std::size_t(i)];
                if (ImGui::Checkbox("prefetch", &p)) prefetch[std::size_t(i)] = p;
                ImGui::TableSetColumnIndex(3);
                if (const char* b = DebugOverlay_TextureGroupButton(s); b && ImGui::Button(b)) {
                    // Tests the same s that chose the label, so the action matches the text on the
                    // button.
                    if (s == 0)
                        loader->LoadGroup(i, prefetch[std::size_t(i)], loader->async != 0);
                    else
                        loader->UnloadGroup(i);
                }
                ImGui::PopID();
            }
            ImGui::EndTable();
        }
    }
    WriteCollapsedState();
    ImGui::End();
}

} // namespace

QFDebugWindowBase* DebugOverlay_CreateTextureGroupWindow() {
    return new QFTextureGroupView;
}

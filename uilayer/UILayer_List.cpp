// The game's UI layers: built from the data file, added to the first room that starts and laid out
// there, carried from room to room with their room layers, laid out by every drawing pass of
// their type, and destroyed when the game ends.
#include "Files/Object/Instance.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Sprite/Surface_Table.h"
#include "uilayer/UILayer.h"

#include <memory>
#include <vector>

namespace {
std::vector<std::unique_ptr<UILayer>> s_layers;
bool s_laidOutAll = false;

UIRect FromLayerRect(const LayerRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// The layer object goes; its panels (owned through their nodes) go with its node's subtree.
void DestroyLayer(std::unique_ptr<UILayer>& layer) {
    FlexNode* node = layer->node;
    layer->node = nullptr;
    if (node) {
        FlexNode_SetContainer(node, nullptr);
        FlexNode_Delete(node, true);
    }
    layer.reset();
}
} // namespace

void UILayerList_Append(UILayer* layer) {
    if (layer) s_layers.emplace_back(layer);
}
int UILayerList_Count() {
    return int(s_layers.size());
}
UILayer* UILayerList_At(int index) {
    return index >= 0 && std::size_t(index) < s_layers.size() ? s_layers[std::size_t(index)].get() : nullptr;
}

UILayer* UILayer_FindByName(const char* name) {
    if (!name) return nullptr;
    for (auto& l : s_layers)
        if (l->name == name) return l.get();
    return nullptr;
}

UILayer* UILayer_FindByLayer(const CLayer* roomLayer) {
    if (!roomLayer) return nullptr;
    for (auto& l : s_layers)
        if (l->roomLayer == roomLayer) return l.get();
    return nullptr;
}

void UILayer_LayoutAllOfKind(const UIRect& area, int layerType) {
    for (auto& l : s_layers) l->Layout(area, layerType);
}

void UILayer_Relayout(UILayer* layer) {
    if (layer) layer->Layout(layer->lastArea, layer->lastType);
}

UIRect UILayer_GetViewSpaceRect() {
    CRoom* room = Room_InPlay();
    if (!room) return {};
    if (room->viewsEnabled)
        for (const CView* v : room->views) {
            if (!v || !v->visible) continue;
            if (CCamera* c = g_CameraManager.GetCamera(v->cameraId)) return {0, 0, c->width, c->height};
            if (v->surfaceId != -1 && Surface_Exists(v->surfaceId))
                return {0, 0, float(Surface_GetWidth(v->surfaceId)), float(Surface_GetHeight(v->surfaceId))};
            return {0, 0, float(v->portW), float(v->portH)};
        }
    return {0, 0, float(room->width), float(room->height)};
}

void UILayer_LayoutOverItsArea(UILayer* layer, int layerType) {
    if (!layer) return;
    if (layerType == kLayerTypeDisplaySpace) {
        LayerRect gui;
        GUI_GetRect(&gui);
        layer->Layout(FromLayerRect(gui), layerType);
    } else {
        layer->Layout(UILayer_GetViewSpaceRect(), layerType);
    }
}

void UILayer_LayoutAll() {
    // 1. Once per game: later rooms receive the layers through the pending list.
    if (s_laidOutAll) return;
    // A game without UI layers asks nothing of the room or the window.
    if (s_layers.empty()) {
        s_laidOutAll = true;
        return;
    }
    LayerRect gui;
    GUI_GetRect(&gui);
    const UIRect guiRect = FromLayerRect(gui), viewRect = UILayer_GetViewSpaceRect();
    // 2. Each layer into the room at its place in the list, and a first layout.
    int depth = 1;
    for (auto& l : s_layers) {
        l->AddToRoom(depth++);
        if (l->drawSpace == 1) l->Layout(guiRect, kLayerTypeDisplaySpace);
        if (l->drawSpace == 2) l->Layout(viewRect, kLayerTypeViewSpace);
    }
    // 3. Done for this game.
    s_laidOutAll = true;
}

void UILayer_DestroyAll() {
    for (auto& l : s_layers) l->RemoveFromRoom();
    for (auto& l : s_layers) DestroyLayer(l);
    s_layers.clear();
    g_UILayerElementOrderCounter = 10;
    s_laidOutAll = false;
}

void UILayer_CreateForRoom() {
    UILayer_RebuildFromChunk();
}

void Layer_UpdateUIInstance(CRoom* room, CInstance* instance) {
    if (!room || !instance) return;
    CLayerElement** mapped = room->layers.instanceElements->Find(instance->id);
    if (!mapped || !(*mapped)->layer || !(*mapped)->uiElement) return;
    if ((*mapped)->layer->kind == kLayerKindOrdinary) return;
    UILayer_Relayout(UILayer_FindByLayer((*mapped)->layer));
}

void Layer_MoveUIElement(CLayerElement* e, int field, float value) {
    if (!e || !e->layer || e->layer->kind == kLayerKindOrdinary || !e->uiElement) return;
    auto* ui = static_cast<UILayerElement*>(e->uiElement);
    if (field >= 2) {
        // A text item's scale goes to the UI item for its next layout.
        if (e->kind == kLayerElementText) (field == 2 ? ui->xscale : ui->yscale) = value;
        return;
    }
    // The layout first, so that the difference is taken from where the layout puts the element.
    UILayer_Relayout(UILayer_FindByLayer(e->layer));
    float current = 0;
    if (e->kind == kLayerElementSprite) {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        current = field == 0 ? s->x : s->y;
    } else if (e->kind == kLayerElementText) {
        auto* t = static_cast<CLayerTextElement*>(e);
        current = field == 0 ? t->x : t->y;
    } else {
        return;
    }
    (field == 0 ? ui->x : ui->y) += value - current;
}

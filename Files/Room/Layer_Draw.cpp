// One drawing pass: the layers of a type mask from the deepest to the nearest, each with its
// view-space switch, effect hooks, shader and scripts around its elements, and the elements drawn
// by kind (instances, sprites, tiles and particle systems here; backgrounds and tilemaps in
// Layer_Tiles.cpp).
#include "Files/Room/Layer_Draw.h"

#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/TextItem.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <cstring>

std::int64_t g_LayerScissorChanges = 0;

namespace {

// The element's clip rectangle as a scissor: at most one change per different rectangle.
struct ScissorState {
    int saved[4] = {0, 0, 0, 0};
    bool active = false;
    float rect[4] = {0, 0, 0, 0};

    void Remember() {
        GR_D3D_GetScissor(saved);
        active = false;
    }
    void Restore() {
        if (!active) return;
        VertexBuilder_Flush();
        GR_D3D_SetScissor(saved[0], saved[1], saved[2], saved[3]);
        active = false;
        ++g_LayerScissorChanges;
    }
    void Apply(CRoom* room, CLayer* layer, const float* clip) {
        if (!clip) {
            Restore();
            return;
        }
        if (active && std::memcmp(rect, clip, sizeof rect) == 0) return;
        float sx = 1, sy = 1, ox = 0, oy = 0;
        int vx, vy, vw, vh;
        GR_GetViewport(&vx, &vy, &vw, &vh);
        if (layer->kind != kLayerKindOrdinary && layer->kind != kLayerTypeDisplaySpace) {
            if (CCamera* c = g_CameraManager.GetActive()) {
                if (c->width != 0) sx = float(vw) / c->width;
                if (c->height != 0) sy = float(vh) / c->height;
            }
        }
        if (room && room->viewsEnabled) {
            ox = float(vx);
            oy = float(vy);
        }
        float x = clip[0] * sx + ox, y = clip[1] * sy + oy;
        float w = (clip[2] - clip[0] + 1) * sx, h = (clip[3] - clip[1] + 1) * sy;
        if (layer->kind == kLayerTypeDisplaySpace) {
            // GUI corners to window pixels through the current view matrix.
            const float* m = Matrix_Ptr(kMatrixView);
            const float hw = float(GR_GetWindowWidth()) / 2, hh = float(GR_GetWindowHeight()) / 2;
            auto map = [&](float px, float py, float* outX, float* outY) {
                *outX = px * m[0] + py * m[4] + m[12] + hw;
                *outY = px * m[1] + py * m[5] + m[13] + hh;
            };
            float x1, y1, x2, y2;
            map(x, y, &x1, &y1);
            map(x + w, y + h, &x2, &y2);
            x = x1;
            y = y1;
            w = x2 - x1;
            h = y2 - y1;
        }
        VertexBuilder_Flush();
        GR_D3D_SetScissor(int(x), int(y), int(w), int(h));
        std::memcpy(rect, clip, sizeof rect);
        active = true;
        ++g_LayerScissorChanges;
    }
};

// Visible and neither destroyed, deactivated nor waiting for destruction.
bool DrawableInstance(const CInstance* i) {
    return (i->m_instanceFlags & (kInstanceNotLive | kInstanceVisible)) == kInstanceVisible;
}

// Returns false when the rest of the layer is to be skipped.
bool DrawInstanceElement(CLayer* layer, CLayerInstanceElement* e) {
    CInstance* i = e->instance;
    if (!i) return true;
    if (i->m_instanceFlags & kInstanceDeactivated) return layer->kind != kLayerKindOrdinary;
    if (!DrawableInstance(i)) return true;
    // Drawn by a sequence: its track draws it.
    constexpr std::uint32_t kBySequence = 0x800000 | kInstanceBySequence;
    if ((i->m_instanceFlags & kBySequence) == kBySequence) return true;
    if (i->m_pObject && Object_HasEvent(i->m_pObject, EVENT_DRAW, 0)) {
        Draw_SetCurrentInstance(i);
        Event_Perform(i, i, EVENT_DRAW, 0);
        Draw_SetCurrentInstance(nullptr);
    } else if (CSprite* s = Sprite_Data(i->sprite_index)) {
        if (i->m_instanceFlags & kInstanceUntransformed)
            s->DrawForInstanceSimple(i);
        else
            s->DrawForInstance(i);
    }
    return true;
}

void DrawSpriteElement(CLayer* layer, CLayerSpriteElement* e) {
    CSprite* s = Sprite_Data(e->sprite);
    if (!s) return;
    const float x = layer->xoffset + e->x, y = layer->yoffset + e->y;
    if (e->tileAcross || e->tileDown)
        s->DrawTiled(e->imageIndex, x, y, e->xscale, e->yscale, e->tileAcross, e->tileDown, e->tileLeft, e->tileTop,
                     e->tileWidth, e->tileHeight, e->blend, e->alpha);
    else
        s->Draw(e->imageIndex, x, y, e->xscale, e->yscale, e->angle, e->blend, e->alpha);
}

void DrawTile(const LayerRect& view, CLayer* layer, const CLayerTileElement* t) {
    CSprite* s = t->visible ? Sprite_Data(t->sprite) : nullptr;
    if (!s) return;
    const float x = layer->xoffset + t->x, y = layer->yoffset + t->y;
    const float x2 = x + float(t->width) * t->xscale, y2 = y + float(t->height) * t->yscale;
    const float left = std::min(x, x2), right = std::max(x, x2);
    const float top = std::min(y, y2), bottom = std::max(y, y2);
    if (left > view.right || top > view.bottom || right < view.left || bottom < view.top) return;
    s->DrawPart(0, float(t->sourceLeft), float(t->sourceTop), float(t->width), float(t->height), x, y, t->xscale,
                t->yscale, t->blend, t->alpha);
}

void DrawParticleElement(const CLayerParticleElement* e) {
    float transform[16];
    if (!ParticleSystem_GetAutoDraw(e->systemInstance, transform)) return;
    float saved[16];
    Matrix_Get(kMatrixWorld, saved);
    Matrix_Set(kMatrixWorld, transform);
    ParticleSystem_Draw(e->systemInstance, e->blend, e->alpha);
    Matrix_Set(kMatrixWorld, saved);
}

// One element of the Draw pass: skipped while invisible, else clipped and drawn by its kind.
// Returns false when the rest of the layer is to be skipped.
bool DrawElement(const LayerRect& view, CRoom* room, CLayer* layer, CLayerElement* e, ScissorState& scissor) {
    if (!e->visible) return true;
    scissor.Apply(room, layer, e->uiLayout);
    switch (e->kind) {
        case kLayerElementBackground:
            Background_Draw(view, layer, static_cast<CLayerBackgroundElement*>(e));
            break;
        case kLayerElementInstance:
            return DrawInstanceElement(layer, static_cast<CLayerInstanceElement*>(e));
        case kLayerElementOldTilemap:
            // Old-style tile lists are only copied from definitions that hold none.
            break;
        case kLayerElementSprite:
            DrawSpriteElement(layer, static_cast<CLayerSpriteElement*>(e));
            break;
        case kLayerElementTilemap:
            Tilemap_Draw(view, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
            break;
        case kLayerElementParticle:
            DrawParticleElement(static_cast<CLayerParticleElement*>(e));
            break;
        case kLayerElementTile:
            DrawTile(view, layer, static_cast<CLayerTileElement*>(e));
            break;
        case kLayerElementText:
            TextItem_Draw(view, layer, static_cast<CLayerTextElement*>(e));
            break;
        case kLayerElementSequence:
            SequenceElement_Draw(view, layer, static_cast<CLayerSequenceElement*>(e));
            break;
        default:
            // A removal-pending element draws nothing.
            break;
    }
    return true;
}

} // namespace

float Layer_DrawDepth(const CLayer* layer) {
    return g_LayerForceDepth ? g_LayerForcedDepth : float(layer->depth);
}

void Shader_SetById(int shader) {
    if (shader != -1) Shader_Set(shader);
}

void Layer_CallEffectHook(CLayer* layer, const char* hook, int eventType, int eventNumber) {
    if (!layer || !hook || layer->effectStruct.Kind() == VALUE_UNDEFINED) return;
    const std::int32_t type = Event_CurrentType, number = Event_CurrentSubtype, object = Event_CurrentObject;
    Event_CurrentObject = layer->id;
    Event_CurrentType = eventType;
    Event_CurrentSubtype = eventNumber;
    EffectInstance_CallLayerHook(layer->effectStruct, hook, layer->id);
    Event_CurrentType = type;
    Event_CurrentSubtype = number;
    Event_CurrentObject = object;
}

void Layer_Draw(const LayerRect& view, int typeMask) {
    CRoom* room = Room_InPlay();
    if (!room) return;
    // 1. No scissor active yet; the one of before is remembered.
    ScissorState scissor;
    scissor.Remember();
    // 2. From the deepest layer to the nearest.
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!layer->visible || !(layer->kind & typeMask)) continue;
        // 2.1-2.5 Depth, view space, effect, shader, begin script
        Draw_SetCurrentDepth(Layer_DrawDepth(layer));
        Layer_BeginViewSpace(layer);
        const bool effect = layer->effectStruct.Kind() != VALUE_UNDEFINED && layer->effectEnabled;
        if (effect) Layer_CallEffectHook(layer, "layer_begin", EVENT_DRAW, 0);
        const bool shader = layer->shader != -1;
        if (shader) Shader_SetById(layer->shader);
        Layer_RunScript(layer->id, layer->beginScript, EVENT_DRAW, 0);
        // 2.6 The elements; the next one is read first, since a Draw event may remove this one.
        // An ordinary layer draws its kept walk (the elements that may draw something) while no
        // event changes what it was taken from, then goes on along the list from the next element.
        CLayerElement* next = layer->first;
        if (layer->kind == kLayerKindOrdinary) {
            const LayerWalk walk = Layer_DrawWalk(layer);
            const std::uint64_t stamp = Layer_WalkStamp();
            bool changed = false;
            for (std::size_t k = 0; k < walk.count; ++k) {
                CLayerElement* e = walk.elements[k];
                next = e->next;
                if (!DrawElement(view, room, layer, e, scissor)) break;
                if (Layer_WalkStamp() != stamp) {
                    changed = true;
                    break;
                }
            }
            if (!changed) next = nullptr;
        }
        for (CLayerElement* e = next; e; e = next) {
            next = e->next;
            if (!DrawElement(view, room, layer, e, scissor)) break;
        }
        // 2.7-2.11 Scissor, end script, shader, effect, view space
        scissor.Restore();
        Layer_RunScript(layer->id, layer->endScript, EVENT_DRAW, 0);
        if (shader) Shader_Reset();
        if (effect) Layer_CallEffectHook(layer, "layer_end", EVENT_DRAW, 0);
        Layer_EndViewSpace(layer);
    }
    // 3. Everything reaches the device.
    VertexBuilder_Flush();
}

// ---------------------------------------------------------------------------------------------
// View-space UI layers: drawn from (0, 0) to the camera's size on the view's port.

namespace {
struct ViewSpaceSave {
    int viewport[4];
    float camera[4];
    float angle;
};
// One save per layer record (at most one view-space layer draws at a time, but keep it per layer).
ViewSpaceSave& SaveOf(CLayer* layer) {
    static std::vector<std::pair<CLayer*, ViewSpaceSave>> saves;
    for (auto& s : saves)
        if (s.first == layer) return s.second;
    saves.push_back({layer, {}});
    return saves.back().second;
}
} // namespace

void Layer_BeginViewSpace(CLayer* layer) {
    if (!layer || layer->kind != kLayerTypeViewSpace) return;
    ViewSpaceSave& save = SaveOf(layer);
    // 1. The viewport of before.
    GR_GetViewport(&save.viewport[0], &save.viewport[1], &save.viewport[2], &save.viewport[3]);
    // 2. The active camera, applied, and its rectangle.
    CCamera* camera = g_CameraManager.GetActive();
    if (camera) {
        camera->RunBeginScript();
        camera->Apply();
        save.camera[0] = camera->x;
        save.camera[1] = camera->y;
        save.camera[2] = camera->width;
        save.camera[3] = camera->height;
        save.angle = camera->angle;
    }
    // 3. The view's port, and the camera showing (0, 0) to its size.
    CRoom* room = Room_InPlay();
    if (room && room->viewsEnabled) {
        const CView* v = room->views[std::clamp(View_CurrentIndex(), 0, 7)];
        if (!v) return;
        float sx, sy;
        View_GetPortScale(&sx, &sy);
        GR_SetViewport(int(float(v->portX) * sx), int(float(v->portY) * sy), int(float(v->portW) * sx),
                       int(float(v->portH) * sy));
        if (camera) Camera_ApplyToRegion(0, 0, save.camera[2], save.camera[3], 0, camera);
    }
}

void Layer_EndViewSpace(CLayer* layer) {
    if (!layer || layer->kind != kLayerTypeViewSpace) return;
    ViewSpaceSave& save = SaveOf(layer);
    CRoom* room = Room_InPlay();
    if (room && room->viewsEnabled)
        GR_SetViewport(save.viewport[0], save.viewport[1], save.viewport[2], save.viewport[3]);
    if (CCamera* camera = g_CameraManager.GetActive()) {
        camera->RunEndScript();
        // The camera's own angle comes back too: a turned camera stays turned after the layer.
        Camera_ApplyToRegion(float(int(save.camera[0])), float(int(save.camera[1])), float(int(save.camera[2])),
                             float(int(save.camera[3])), save.angle, camera);
    }
}

// The drawing step of every frame: Pre-Draw, each view of the room (Draw Begin, the layers with
// their Draw events, Draw End) into the application surface or the window, Post-Draw, the
// surface presented in the window, the GUI phase, the surface-stack check and the cursor. Also
// the event passes that run one draw event of the instances layer by layer.
#include "Files/Room/Layer_Draw.h"

#include "Files/Code/Error.h"
#include "Files/Debug/Debug_Services.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/AppSurface.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "uilayer/UILayer.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/EventNumbers.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Frame.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Run/Run_Command.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"

#include <cmath>

bool g_DrawingGui = false;
int g_LayerEventPassLayers = 0;

namespace {

constexpr int kDrawGui = 64, kDrawBegin = 72, kDrawEnd = 73, kDrawGuiBegin = 74, kDrawGuiEnd = 75, kPreDraw = 76,
              kPostDraw = 77;
constexpr int kProfilerDraw = 6, kProfilerRoomDraw = 12, kProfilerView = 13;

// Flushes, then clears colour, depth and stencil of the current target to a 0xBBGGRR colour.
void ClearTarget(std::uint32_t colour) {
    GR_D3D_Clear((colour & 0xFFFFFF) | 0xFF000000u, 1.0f, 0, 7);
}

bool ActiveAndVisible(const CInstance* i) {
    return (i->m_instanceFlags & (kInstanceNotLive | kInstanceVisible)) == kInstanceVisible;
}

bool HasEvent(const CInstance* i, int type, int subtype) {
    return i->m_pObject && Object_HasEvent(i->m_pObject, type, subtype);
}

// How the two kinds of event pass differ.
struct PassKind {
    int mask;           // layer types handled; 0: every visible layer
    bool viewSpace;     // the view-space switch and the draw depth
    bool scriptsAlways; // begin and end scripts run whether or not a script host exists
    bool clearFirst;    // the target cleared just before the first event
};

struct PassRun {
    const PassKind& kind;
    int type, subtype;
    bool cleared = false;

    void Perform(CInstance* i) {
        if (kind.clearFirst && !cleared) {
            if (CRoom* r = Room_InPlay(); r) ClearTarget(Window_GetColour());
            cleared = true;
        }
        Event_Perform(i, i, type, subtype);
    }
    bool Matches(const CLayer* layer) const {
        return layer && layer->visible && (kind.mask == 0 || (layer->kind & kind.mask));
    }
    // Around one layer: view space, effect, shader (and scripts when asked).
    bool Begin(CLayer* layer, bool scripts) {
        if (kind.viewSpace) Layer_BeginViewSpace(layer);
        if (layer->effectStruct.Kind() != VALUE_UNDEFINED && layer->effectEnabled)
            Layer_CallEffectHook(layer, "layer_begin", type, subtype);
        const bool shader = layer->shader != -1;
        if (shader) Shader_SetById(layer->shader);
        if (scripts) Layer_RunScript(layer->id, layer->beginScript, type, subtype);
        return shader;
    }
    void End(CLayer* layer, bool scripts, bool shader) {
        if (scripts) Layer_RunScript(layer->id, layer->endScript, type, subtype);
        if (shader) Shader_Reset();
        if (layer->effectStruct.Kind() != VALUE_UNDEFINED && layer->effectEnabled)
            Layer_CallEffectHook(layer, "layer_end", type, subtype);
        if (kind.viewSpace) Layer_EndViewSpace(layer);
    }
};

// The one live instance of the object, or null (with *many set when there are more).
CInstance* SoleLiveInstance(int objectIndex, bool* many) {
    *many = false;
    CObject* o = Object_Find(objectIndex);
    if (!o) return nullptr;
    CInstance* found = nullptr;
    for (CObjectInstanceNode* n = o->ownInstances.first; n; n = n->next) {
        CInstance* i = n->instance;
        if (!i || (i->m_instanceFlags & kInstanceDestroyedOrPending)) continue;
        if (found) {
            *many = true;
            return nullptr;
        }
        found = i;
    }
    return found;
}

bool RunEventPass(const LayerRect& cull, int type, int subtype, const PassKind& kind) {
    Layer_SetCullRect(cull);
    CRoom* room = Room_InPlay();
    g_LayerEventPassLayers = 0;
    if (!room) return false;
    PassRun run{kind, type, subtype};
    const bool hostExists = Layer_ScriptHost() != nullptr;
    const bool scripts = kind.scriptsAlways || hostExists;
    // 1. Fast path, when no layer has a script: the objects with the event, and when exactly one
    // has it with exactly one live instance, only that instance's layer.
    if (!hostExists && type >= 0 && type < EVENT_TYPE_COUNT && subtype >= 0 && subtype < kObjectListSubtypes) {
        const ObjectListCell& cell = g_ObjectLists[type][subtype];
        if (cell.count == 0) return false;
        if (cell.count == 1) {
            bool many = false;
            CInstance* i = SoleLiveInstance(cell.objects[0], &many);
            if (!many) {
                if (!i) return false;
                CLayer* layer = Layer_FindById(room, i->m_layerId);
                if (!run.Matches(layer)) return false;
                g_LayerEventPassLayers = 1;
                const bool shader = run.Begin(layer, false);
                if (ActiveAndVisible(i) && HasEvent(i, type, subtype)) {
                    if (kind.viewSpace) Draw_SetCurrentDepth(Layer_DrawDepth(layer));
                    run.Perform(i);
                }
                run.End(layer, false, shader);
                return run.cleared;
            }
        }
    }
    // 2. Every matching layer from the deepest; only instance elements are visited.
    for (CLayer* layer = room->layers.last; layer; layer = layer->prev) {
        if (!run.Matches(layer)) continue;
        ++g_LayerEventPassLayers;
        const bool shader = run.Begin(layer, scripts);
        if (kind.viewSpace) Draw_SetCurrentDepth(Layer_DrawDepth(layer));
        const bool ordinary = layer->kind == kLayerKindOrdinary;
        // The kept walk holds the instances this walk would perform, in its order; once an event
        // changes what it was taken from, the walk goes on along the list from the next element,
        // as the plain walk below would.
        const LayerWalk walk = Layer_EventWalk(layer, type, subtype);
        const std::uint64_t stamp = Layer_WalkStamp();
        CLayerElement* next = nullptr;
        bool changed = false;
        for (std::size_t k = 0; k < walk.count; ++k) {
            CLayerElement* e = walk.elements[k];
            next = e->next;
            CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
            if (i->m_instanceFlags & kInstanceDeactivated) break;
            if (!ActiveAndVisible(i)) continue;
            run.Perform(i);
            if (Layer_WalkStamp() != stamp) {
                changed = true;
                break;
            }
        }
        for (CLayerElement* e = changed ? next : nullptr; e; e = next) {
            next = e->next;
            const LayerWalkStep step = Layer_EventWalkStep(e, ordinary);
            if (step.ends) break;
            CInstance* i = step.instance;
            if (i && ActiveAndVisible(i) && HasEvent(i, type, subtype)) run.Perform(i);
        }
        run.End(layer, scripts, shader);
    }
    return run.cleared;
}

// The camera made active for a view, applied, with the culling rectangle of its region.
CCamera* ApplyActiveCamera() {
    CCamera* camera = g_CameraManager.GetActive();
    if (!camera) return nullptr;
    camera->RunBeginScript();
    camera->Apply();
    const float a = camera->angle;
    if (std::fabs(a) < 0.001f) {
        Layer_SetCullRect({camera->x, camera->y, camera->x + camera->width, camera->y + camera->height});
    } else {
        const ClipRect& c = GR_GetClipRect();
        Layer_SetCullRect({c.left, c.top, c.right, c.bottom});
    }
    return camera;
}

LayerRect WholeWindowRect() {
    return {0, 0, float(GR_GetWindowWidth()), float(GR_GetWindowHeight())};
}

void DrawViews(CRoom* room) {
    // 8.1 The view backgrounds.
    if (room->clearViewBackgrounds) ClearTarget(Window_GetColour());
    // 8.2 Each visible view into its surface or its port.
    for (int v = 0; v < 8; ++v) {
        View_SetCurrentIndex(v);
        const CView* view = room->views[v];
        if (!view || !view->visible) continue;
        float sx, sy;
        View_GetPortScale(&sx, &sy);
        const bool toSurface = view->surfaceId != -1 && Surface_Exists(view->surfaceId);
        float w = float(view->portW), h = float(view->portH);
        if (toSurface) {
            VertexBuilder_Flush();
            g_CameraManager.SetActive(view->cameraId);
            Surface_SetTargetStage(0, view->surfaceId, -1);
            w = float(Surface_GetWidth(view->surfaceId));
            h = float(Surface_GetHeight(view->surfaceId));
            GR_SetViewport(0, 0, int(w), int(h));
        } else {
            GR_SetViewport(int(float(view->portX) * sx + 0.5f), int(float(view->portY) * sy + 0.5f),
                           int(float(view->portW) * sx + 0.5f), int(float(view->portH) * sy + 0.5f));
        }
        g_CameraManager.SetActive(view->cameraId);
        if (Profiler_IsProfiling()) Profiler_Push(kProfilerDraw, kProfilerView);
        if (CCamera* camera = ApplyActiveCamera()) {
            w = camera->width;
            h = camera->height;
        }
        View_DrawLayers(Layer_CullRect(), w, h);
        if (Profiler_IsProfiling()) Profiler_Pop();
        g_CameraManager.SetActive(view->cameraId);
        if (CCamera* camera = g_CameraManager.GetActive()) camera->RunEndScript();
        g_CameraManager.SetActive(-1);
        if (toSurface) Surface_ResetTarget();
        View_SetPortScale(sx, sy);
    }
    // 8.3
    VertexBuilder_Flush();
}

void DrawWholeRoom(CRoom* room) {
    View_SetCurrentIndex(0);
    VertexBuilder_Flush();
    const int aw = AppSurface_GetWidth(), ah = AppSurface_GetHeight();
    GR_SetViewport(0, 0, aw, ah);
    View_ApplyCamera(0, 0, float(room->width), float(room->height), 0);
    float w = float(aw), h = float(ah);
    if (CCamera* camera = ApplyActiveCamera()) {
        w = camera->width;
        h = camera->height;
    }
    View_DrawLayers(Layer_CullRect(), w, h);
    if (CCamera* camera = g_CameraManager.GetCamera(View_DefaultCamera())) camera->RunEndScript();
    g_CameraManager.SetActive(-1);
}

void DrawGuiPhase() {
    g_DrawingGui = true;
    // 14.1 The whole window with the centred projection.
    const int W = GR_GetWindowWidth(), H = GR_GetWindowHeight();
    GR_SetViewport(0, 0, W, H);
    float projection[16];
    Matrix_BuildOrtho(projection, float(W), -float(H), 1.0f, 32000.0f);
    Matrix_Set(kMatrixProjection, projection);
    // 14.2-14.3 The GUI transform and the rectangle the window shows of it.
    GuiTransform t;
    GUI_ComputeTransform(&t);
    Matrix_Set(kMatrixView, t.view);
    const LayerRect cull{std::trunc(std::floor((-W / 2.0f - t.offsetX) / t.scaleX)),
                         std::trunc(std::floor((-H / 2.0f - t.offsetY) / t.scaleY)),
                         std::trunc(std::ceil((W / 2.0f - t.offsetX) / t.scaleX)),
                         std::trunc(std::ceil((H / 2.0f - t.offsetY) / t.scaleY))};
    // 14.4 The display-space UI layers over that rectangle.
    UILayer_LayoutAllOfKind(UIRect{cull.left, cull.top, cull.right, cull.bottom}, kLayerTypeDisplaySpace);
    // 14.5 The six GUI passes.
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawBegin, kLayerMaskGui);
    Run_ProcessPending();
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawGuiBegin, kLayerMaskViews);
    Run_ProcessPending();
    Layer_SetCullRect(cull);
    Layer_Draw(cull, kLayerMaskGui);
    Run_ProcessPending();
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawGui, kLayerMaskViews);
    Run_ProcessPending();
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawEnd, kLayerMaskGui);
    Run_ProcessPending();
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawGuiEnd, kLayerMaskViews);
    Run_ProcessPending();
    // 14.6
    g_DrawingGui = false;
}

} // namespace

void Layer_DrawEventPass(const LayerRect& cull, int eventType, int subtype, int typeMask) {
    const PassKind kind{typeMask, true, false, false};
    RunEventPass(cull, eventType, subtype, kind);
}

bool Layer_PreDrawEventPass(const LayerRect& cull, int eventType, int subtype, bool clearFirst) {
    const PassKind kind{0, false, true, clearFirst};
    return RunEventPass(cull, eventType, subtype, kind);
}

void View_DrawLayers(const LayerRect& cull, float cameraWidth, float cameraHeight) {
    // 1.-2. The culling rectangle; depth and stencil cleared when the room clears the display.
    Layer_SetCullRect(cull);
    CRoom* room = Room_InPlay();
    if (room && room->clearDisplay) GR_D3D_Clear(0, 1.0f, 0, 2 | 4);
    // 3. The view-space UI layers over the camera's size.
    UILayer_LayoutAllOfKind(UIRect{0, 0, cameraWidth, cameraHeight}, kLayerTypeViewSpace);
    // 4. Draw Begin, the layers with their Draw events, Draw End.
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawBegin, kLayerMaskViews);
    Run_ProcessPending();
    Layer_Draw(Layer_CullRect(), kLayerMaskViews);
    Run_ProcessPending();
    Layer_DrawEventPass(cull, EVENT_DRAW, kDrawEnd, kLayerMaskViews);
    Run_ProcessPending();
}

void Layer_DrawAll() {
    CRoom* room = Room_InPlay();
    if (!room) return;
    // 1. The profiler's marker of the draw.
    const bool profiling = Profiler_IsProfiling();
    if (profiling) Profiler_Push(kProfilerDraw, kProfilerRoomDraw);
    const int W = GR_GetWindowWidth(), H = GR_GetWindowHeight();
    // 2. The application surface made, resized or freed.
    AppSurface_Prepare();
    const bool toSurface = g_AppSurface.inUse;
    // 3. The whole window.
    Layer_SetCullRect(WholeWindowRect());
    GR_SetViewport(0, 0, W, H);
    View_ApplyCamera(0, 0, float(W), float(H), 0);
    View_ResetPortScale();
    // 4. Pre-Draw (the target cleared just before its first event when the room clears).
    const bool cleared = Layer_PreDrawEventPass(WholeWindowRect(), EVENT_DRAW, kPreDraw, room->clearDisplay);
    Run_ProcessPending();
    // 5. The window cleared now, or after the views when they draw into the surface.
    bool clearAfterViews = false;
    if (room->clearDisplay && !cleared) {
        if (!toSurface)
            ClearTarget(Window_GetColour());
        else
            clearAfterViews = true;
    }
    // 6.-7. Into the application surface; the views updated.
    if (toSurface) Surface_SetTargetStage(0, g_AppSurface.id, -1);
    Views_Update();
    // 8.-9. The views, or the whole room.
    if (room->viewsEnabled)
        DrawViews(room);
    else
        DrawWholeRoom(room);
    // 10. Back to the window.
    if (toSurface) Surface_ResetTarget();
    // 11. The whole window again.
    GR_SetViewport(0, 0, W, H);
    GR_SetupView(0, 0, float(W), float(H), 0);
    View_ApplyCamera(0, 0, float(W), float(H), 0);
    View_ResetPortScale();
    if (clearAfterViews) ClearTarget(Window_GetColour());
    // 12. Post-Draw.
    Layer_DrawEventPass(WholeWindowRect(), EVENT_DRAW, kPostDraw, kLayerMaskViews);
    Run_ProcessPending();
    View_ResetPortScale();
    Draw_SetCurrentDepth(0);
    // 13. The game image in the window.
    if (toSurface && g_AppSurface.autoDraw)
        AppSurface_Present(g_AppSurface.id, 0, 0, float(W), float(H), g_GRKeepAspect, true);
    // 14. The GUI.
    DrawGuiPhase();
    // 15. Every surface set by a script must have been reset; then the cursor.
    if (const int left = Surface_StackLevel(); left > 0) {
        Error_Report("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n", left);
    } else {
        if (CSprite* cursor = Sprite_Data(g_CursorSprite)) {
            float view[16];
            Matrix_Identity(view);
            view[12] = -float(W) / 2;
            view[13] = -float(H) / 2;
            view[14] = 16000;
            Matrix_Set(kMatrixView, view);
            const bool cullingOff = Sprite_GetCullingOff();
            Sprite_SetCullingOff(true);
            cursor->Draw(0, float(IO_WindowMouseX(0)), float(IO_WindowMouseY(0)), 1, 1, 0, 0xFFFFFF, 1);
            Sprite_SetCullingOff(cullingOff);
        }
        View_SetCurrentIndex(0);
    }
    VertexBuilder_Flush();
    if (profiling) Profiler_Pop();
}

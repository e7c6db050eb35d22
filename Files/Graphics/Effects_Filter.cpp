// Filters: a layer drawn through a shader of the data file, either the whole target after the
// layer (copied through the shader into a pooled surface and back) or the layer alone (drawn into
// a cleared pooled surface, then composited with premultiplied alpha).
#include "Files/Graphics/Effects_Filter.h"

#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Layer_Draw.h"
#include "Files/Room/Room_Class.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Platform/Clock.h"

#include <cmath>
#include <string>

namespace {

constexpr std::uint32_t kFilterMemberFlags = 7;
// Listed in the order of FilterUniform, because the constructor stores the index of entry k in
// builtins[k]. A name and its enumerator have to move together.
const char* const kFilterUniformNames[kUCount] = {
    "qf_vTime", "qf_pTime", "qf_pSurfaceDimensions", "qf_pSurfaceTexelSize", "qf_pCamOffset", "qf_pPreMultiplyAlpha"};
// With this as world, view and projection, the positions given to Surface_DrawExt are clip
// coordinates, whatever camera or view is active.
const float kFilterIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Render states and factors by their numbers.
enum : int {
    kZTest = 1,
    kZWrite = 4,
    kSrcBlend = 6,
    kDestBlend = 7,
    kCull = 8,
    kBlendEnable = 12,
    kColourWrite = 24,
    kSeparateAlpha = 33,
    kAlphaSrc = 34,
    kAlphaDest = 35,
};
enum : std::uint32_t { kOne = 2, kSrcAlpha = 5, kInvSrcAlpha = 6, kInvDestAlpha = 8 };

// The constructor binds each method to its host with ScriptRef_SetBoundSelf, and that is what
// makes the cast valid.
FilterHost* HostOf(CInstance* self) {
    return reinterpret_cast<FilterHost*>(self);
}
void Done(RValue& result) {
    result.Release();
    result.InitUndefined();
}

// Serves both "cleanup" and "@@Dispose@@". Only the id is dropped here; M_RoomEnd is the method
// that frees a surface still held.
void M_Cleanup(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    HostOf(self)->tempSurface = -1;
    Done(result);
}
// The first step only starts the clock, so elapsed stays 0 until the second. Steps at 5,000,000
// and 5,500,000 microseconds give 500,000, which Seconds() returns as 0.5.
void M_Step(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    const std::int64_t now = Platform_TimeMicros();
    if (host->startTime < 0)
        host->startTime = now;
    else
        host->elapsed = now - host->startTime;
    Done(result);
}
void M_LayerBegin(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    HostOf(self)->LayerBegin();
    Done(result);
}
void M_LayerEnd(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    HostOf(self)->LayerEnd();
    Done(result);
}
void M_Nothing(RValue& result, CInstance*, CInstance*, int, RValue*) {
    Done(result);
}
void M_RoomEnd(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    FilterHost* host = HostOf(self);
    if (host->tempSurface != -1) Surface_Free(host->tempSurface, false);
    host->tempSurface = -1;
    Done(result);
}

// LayerBegin and LayerEnd both ask this first, so the two halves of a pass are skipped alike in
// any other event.
bool InDrawEvent() {
    return Event_CurrentType == 8 && Event_CurrentSubtype == 0;
}

// A host without the member filters the whole target. Only LayerBegin asks; LayerEnd goes by
// tempSurface, so a script changing the member between the two calls does not split a pass.
bool SingleLayer(ZDObjectBase* host) {
    const RValue* member = host->FindMember("qfAffectsSingleLayerOnly");
    return member && member->ToBool();
}

// An index of -1 marks a uniform that was not found in the shader; it is passed over.
void SetF(int index, int n, const float* v) {
    if (index != -1) Shader_SetUniformF(index, n, v);
}

// With views on, the pass is kept to the view being drawn: its whole target surface, or its port
// on the application surface. The scissor is left as it is afterwards, as layer drawing resets it.
// The copy back of a whole-target pass is kept to it as well: outside it the pooled surface holds
// whatever an earlier pass left there.
void ScissorToCurrentView() {
    CRoom* room = Room_InPlay();
    const int index = View_CurrentIndex();
    if (!room || !room->viewsEnabled || index < 0 || index >= 8 || !room->views[index]) return;
    const CView& view = *room->views[index];
    if (Surface_Exists(view.surfaceId)) {
        GR_D3D_SetScissor(0, 0, Surface_GetWidth(view.surfaceId), Surface_GetHeight(view.surfaceId));
        return;
    }
    float sx = 1, sy = 1;
    View_GetPortScale(&sx, &sy);
    // The port is scaled to the application surface and cut to whole pixels: portX 100 and portW
    // 320 at a scale of 2 give a left edge of 200 and a width of 640.
    GR_D3D_SetScissor(int(float(view.portX) * sx), int(float(view.portY) * sy), int(float(view.portW) * sx),
                      int(float(view.portH) * sy));
}

} // namespace

// Turns a speed into a repeating phase from 0 up to 1, with the sign of v. For v = 2, a period of
// 10 and 12 seconds, the span is 5, the remainder 2 and the result 0.4; v = -2 gives -0.4.
float Filter_TimeModulated(float v, float period, double seconds) {
    // A parameter without a period keeps its plain value. The negated comparisons also let a NaN
    // out here, and a zero v never reaches the division.
    if (!(period > 0) || !(std::fabs(v) > 0)) return v;
    const double span = period / std::fabs(v);
    const double phase = std::fmod(seconds, span) / span;
    return static_cast<float>(v < 0 ? -phase : phase);
}

FilterHost::FilterHost(CShader* s, const EffectInfo* i) : ZDObjectBase(0, VALUE_UNSET), shader(s), info(i) {
    m_objectKind = OBJECT_KIND_FILTER_HOST;
    static ZDObjectBase* prototype = nullptr;
    SetupPrototype(&prototype, "FilterHost", "FilterHostPrototype", nullptr, 0);
    RegisterWithCollector();
    // The host is kept as a local root while the method objects are created, so that a collection
    // in between cannot take it. The single pop after the loop balances this, so no return may be
    // added between the two.
    GC_PushLocalRoot(this);
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {{"cleanup", M_Cleanup, 0},    {"step", M_Step, 0},          {"layer_begin", M_LayerBegin, 1},
                        {"layer_end", M_LayerEnd, 1}, {"room_start", M_Nothing, 0}, {"room_end", M_RoomEnd, 0},
                        {"@@Dispose@@", M_Cleanup, 0}};
    for (const Row& r : rows) {
        CScriptRef* method = FunctionObject_Create(r.function, r.argc, false);
        ScriptRef_SetBoundSelf(method, this);
        SetMemberObject(r.name, method, kFilterMemberFlags);
    }
    GC_PopLocalRoots(1);
    // Without a shader every built-in index stays -1 and the parameter lists stay empty, which
    // SendParameters checks by comparing sizes.
    if (!shader) return;
    for (int k = 0; k < kUCount; ++k) builtins[k] = Shader_GetUniformIndex(shader, kFilterUniformNames[k]);
    const std::size_t n = info ? info->params.size() : 0;
    paramIndex.assign(n, -1);
    paramDimensions.assign(n, -1);
    paramTexelSize.assign(n, -1);
    for (std::size_t k = 0; k < n; ++k) {
        const EffectParamInfo& p = info->params[k];
        // A sampler has a stage and two optional companion uniforms named after it: a parameter
        // "noise" looks for "noiseDimensions" and "noiseTexelSize".
        if (p.type == kParamSampler) {
            paramIndex[k] = Shader_GetSamplerIndex(shader, p.name.c_str());
            paramDimensions[k] = Shader_GetUniformIndex(shader, (p.name + "Dimensions").c_str());
            paramTexelSize[k] = Shader_GetUniformIndex(shader, (p.name + "TexelSize").c_str());
        } else {
            paramIndex[k] = Shader_GetUniformIndex(shader, p.name.c_str());
        }
    }
}

FilterHost::~FilterHost() = default;

// The base class lets go of its members first; after the delete no member may be touched.
// FreeDeferred keeps the same order.
void FilterHost::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}
void FilterHost::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// Redirects the layer into a cleared pooled surface of the target's size. It leaves three things
// for LayerEnd to undo: the target, one pushed render state and tempSurface, whose value other
// than -1 marks the pass as open.
void FilterHost::LayerBegin() {
    if (!InDrawEvent() || !SingleLayer(this)) return;
    const int target = Surface_GetCurrentTarget();
    const int w = target >= 0 ? Surface_GetWidth(target) : Display_GetWidth();
    const int h = target >= 0 ? Surface_GetHeight(target) : Display_GetHeight();
    tempSurface = EffectsManager_AcquireTempSurface(w, h);
    // The matrices have to be read before the target changes, since setting a target replaces
    // them.
    Matrix_Get(kMatrixWorld, savedWorld);
    Matrix_Get(kMatrixView, savedView);
    Matrix_Get(kMatrixProjection, savedProjection);
    Surface_SetTargetStage(0, tempSurface, -1);
    Draw_ClearAlpha(0, 0);
    // The new target resets the matrices to its own; the layer keeps drawing as it would have.
    Matrix_SetAll(savedWorld, savedView, savedProjection);
    RenderStateManager& rs = g_RenderStateManager;
    rs.PushState();
    // What reaches the transparent surface's alpha is the layer's coverage.
    if (rs.GetRenderState(kSeparateAlpha) == 0 && rs.GetRenderState(kSrcBlend) == kSrcAlpha &&
        rs.GetRenderState(kDestBlend) == kInvSrcAlpha) {
        // With these factors alpha builds up as s * (1 - d) + d: two layers of 0.5 give 0.5, then
        // 0.75. The colour factors used for alpha would store 0.5 * 0.5 = 0.25 for the first.
        // Other blend modes, and separate blending already chosen, are left alone.
        rs.SetRenderState(kSeparateAlpha, 1);
        rs.SetRenderState(kAlphaSrc, kInvDestAlpha);
        rs.SetRenderState(kAlphaDest, kOne);
    }
}

// Draws the layer or the whole target through the shader, then puts back the shader, render
// states, depth and matrices it found. In a single-layer pass the current target is still the
// pooled surface, so the size is read before the target is reset.
void FilterHost::LayerEnd() {
    if (!InDrawEvent()) return;
    const int target = Surface_GetCurrentTarget();
    if (target < 0) return;
    const int w = Surface_GetWidth(target), h = Surface_GetHeight(target);
    const bool single = tempSurface != -1;
    RenderStateManager& rs = g_RenderStateManager;
    int scratch = -1;
    if (single) {
        // Undoes LayerBegin in turn: its pushed state, its target, then the matrices, so that
        // those read below for the final restore are the layer's own.
        rs.PopState(true);
        Surface_ResetTarget();
        Matrix_SetAll(savedWorld, savedView, savedProjection);
    } else {
        // A surface cannot be sampled while it is being drawn to, so the filtered picture goes to
        // a second surface first and is copied back afterwards.
        scratch = EffectsManager_AcquireTempSurface(w, h);
    }
    CShader* previous = Shader_GetSelected();
    rs.PushState();
    float world[16], view[16], projection[16];
    // Read before the scratch surface becomes the target, which would replace them.
    Matrix_Get(kMatrixWorld, world);
    Matrix_Get(kMatrixView, view);
    Matrix_Get(kMatrixProjection, projection);
    const float depth = Draw_GetCurrentDepth();
    const CCamera* camera = g_CameraManager.GetActive();
    const float cam[2] = {camera ? camera->x : 0.0f, camera ? camera->y : 0.0f};
    if (!single) Surface_SetTargetStage(0, scratch, -1);
    Shader_SetPending(shader);
    Shader_Apply();
    rs.SetRenderState(kZTest, 0);
    rs.SetRenderState(kZWrite, 0);
    // A whole-target pass copies colour and alpha unchanged by what the scratch surface held, so
    // blending is off; the single-layer case turns it on again below.
    rs.SetRenderState(kBlendEnable, 0);
    rs.SetRenderState(kColourWrite, 0xFFFFFFFFu);
    rs.SetRenderState(kCull, 0);
    Matrix_SetAll(kFilterIdentity, kFilterIdentity, kFilterIdentity);
    const float seconds = static_cast<float>(Seconds());
    const float size[2] = {static_cast<float>(w), static_cast<float>(h)};
    const float texel[2] = {w > 0 ? 1.0f / w : 0.0f, h > 0 ? 1.0f / h : 0.0f};
    // Tells the shader to give premultiplied colour, which the factors one and inverse source
    // alpha below expect. A half-covered white pixel arrives as 0.5 and over white gives 0.5 + 1 *
    // 0.5 = 1.
    const float premultiply = single ? 1.0f : 0.0f;
    SetF(builtins[kUTime], 1, &seconds);
    SetF(builtins[kUPTime], 1, &seconds);
    SetF(builtins[kUSurfaceDimensions], 2, size);
    SetF(builtins[kUSurfaceTexelSize], 2, texel);
    SetF(builtins[kUCamOffset], 2, cam);
    SetF(builtins[kUPreMultiply], 1, &premultiply);
    SendParameters();
    if (single) {
        rs.SetRenderState(kBlendEnable, 1);
        rs.SetRenderState(kSeparateAlpha, 0);
        rs.SetRenderState(kSrcBlend, kOne);
        rs.SetRenderState(kDestBlend, kInvSrcAlpha);
        // The device always blends alpha with the alpha factors: without separate blending they
        // are the colour's.
        rs.SetRenderState(kAlphaSrc, kOne);
        rs.SetRenderState(kAlphaDest, kInvSrcAlpha);
    }
    Draw_SetCurrentDepth(0);
    ScissorToCurrentView();
    const int source = single ? tempSurface : target;
    // Fills clip space from the top left corner: at w = 800 the width becomes 800 * 2 / 800 = 2,
    // from -1 to 1, and the negative vertical scale runs from 1 down to -1.
    Surface_DrawExt(source, -1, 1, 2.0f / w, -2.0f / h, 0, 0xFFFFFF, 1);
    // The quad is batched, so it has to be flushed before the target, shader or states change, or
    // it would be drawn with the later ones.
    VertexBuilder_Flush();
    if (single) {
        EffectsManager_ReleaseTempSurface(tempSurface);
        // Back to -1, or the next LayerEnd without a LayerBegin would take itself for a
        // single-layer pass.
        tempSurface = -1;
    } else {
        Surface_ResetTarget();
        int vx, vy, vw, vh;
        GR_GetViewport(&vx, &vy, &vw, &vh);
        GR_SetViewport(0, 0, w, h); // which also sets the scissor to the whole target
        ScissorToCurrentView();
        Matrix_SetAll(kFilterIdentity, kFilterIdentity, kFilterIdentity);
        // The scratch surface already holds the filtered picture; copying it through the filter
        // again would apply the effect twice.
        Shader_SetPending(nullptr);
        Shader_Apply();
        Surface_DrawExt(scratch, -1, 1, 2.0f / w, -2.0f / h, 0, 0xFFFFFF, 1);
        VertexBuilder_Flush();
        EffectsManager_ReleaseTempSurface(scratch);
        GR_SetViewport(vx, vy, vw, vh);
    }
    // Balances the push made in this method; the one made by LayerBegin was popped at the start.
    rs.PopState(true);
    Shader_SetPending(previous);
    Shader_Apply();
    Draw_StoreCurrentDepth(depth);
    Matrix_SetAll(world, view, projection);
}

// Runs with the filter's shader applied, since the uniforms are set on it. Members are read anew
// at each pass, so a script's change shows in the next one.
void FilterHost::SendParameters() {
    if (!info || paramIndex.size() != info->params.size()) return;
    const double seconds = Seconds();
    for (std::size_t k = 0; k < info->params.size(); ++k) {
        const EffectParamInfo& p = info->params[k];
        const RValue* v = FindMember(p.name.c_str());
        // A parameter without a member sends nothing, and its uniform keeps the value it has.
        if (!v) continue;
        if (v->Kind() == VALUE_ARRAY && v->pArray) {
            const int n = v->pArray->length;
            if (p.type == kParamFloat) {
                std::vector<float> values(n);
                // Each element has its own speed under the shared period: with a period of 10, the
                // values 1 and 2 repeat every 10 and every 5 seconds.
                for (int e = 0; e < n; ++e)
                    values[e] =
                        Filter_TimeModulated(static_cast<float>(v->pArray->items[e].AsReal()), p.timePeriod, seconds);
                Shader_SetUniformFArray(paramIndex[k], n, values.data());
            } else if (p.type == kParamInt || p.type == kParamBool) {
                std::vector<std::int32_t> values(n);
                for (int e = 0; e < n; ++e) values[e] = v->pArray->items[e].ToInt32();
                Shader_SetUniformIArray(paramIndex[k], n, values.data());
            }
        } else if (p.type == kParamFloat) {
            const float f = Filter_TimeModulated(static_cast<float>(v->AsReal()), p.timePeriod, seconds);
            Shader_SetUniformF(paramIndex[k], 1, &f);
        } else if (p.type == kParamInt || p.type == kParamBool) {
            // Cut to a whole number first; the double is only the form in which Shader_SetUniformI
            // takes it.
            const double d = v->ToInt32();
            Shader_SetUniformI(paramIndex[k], 1, &d);
        } else if (p.type == kParamSampler) {
            BindSampler(k, v->ToInt32());
        }
    }
}

void FilterHost::BindSampler(std::size_t k, int spriteIndex) {
    // Vector, skeleton and kind-3 sprites have no texture of their own to sample.
    CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Data(spriteIndex) : nullptr;
    if (!sprite || sprite->kind == kSpriteSwf || sprite->kind == kSpriteSkeleton || sprite->kind == kSpriteSvg) return;
    const EffectParamInfo& p = info->params[k];
    const int stage = paramIndex[k];
    // Only the first frame is sampled, so an animated sprite stands still in a filter. The sizes
    // sent below are the sprite's own.
    Texture_SetStage(stage, sprite->GetFrameTPE(0));
    const float w = static_cast<float>(sprite->width), h = static_cast<float>(sprite->height);
    const float size[2] = {w, h};
    const float texel[2] = {w > 0 ? 1 / w : 0.0f, h > 0 ? 1 / h : 0.0f};
    SetF(paramDimensions[k], 2, size);
    SetF(paramTexelSize[k], 2, texel);
    RenderStateManager& rs = g_RenderStateManager;
    const std::uint32_t address = p.repeat ? 0 : 1, filter = p.filter ? 1 : 0;
    rs.SetSamplerState(stage, 2, address);
    rs.SetSamplerState(stage, 3, address);
    rs.SetSamplerState(stage, 0, filter);
    rs.SetSamplerState(stage, 1, filter);
}

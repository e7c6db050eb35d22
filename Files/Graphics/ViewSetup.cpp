/*
 * Turns a region of the room into view and projection matrices, keeps the viewport, scissor, clip
 * rectangle and frustum planes, and clears the current render targets. Two viewports are recorded:
 * GR_SetViewport writes both, while GR_D3D_SetViewport writes the device's alone and leaves
 * drawing the pending batch to its caller. The clears compare the device's viewport with the
 * target's size to choose between a device clear and a drawn quad. The frustum is worked out on
 * demand, so it must be marked stale after the matrices change.
 */
#include "Files/Graphics/ViewSetup.h"

#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/RenderTargets.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Graphics_API/OpenGL/GL_DeviceStates.h"
#include "Files/Graphics_API/OpenGL/GL_Functions.h"
#include "Files/Graphics_API/OpenGL/GL_Texture.h"
#include "Files/Shader/Shader_Records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Holds -1 in all four places until a viewport is set, and GR_GetViewport hands that out as it is.
int s_viewport[4] = {-1, -1, -1, -1};
int s_deviceViewport[4] = {0, 0, 0, 0};
int s_deviceScissor[4] = {0, 0, 0, 0};
ViewRegion s_view;
ClipRect s_clip;
float s_frustum[24] = {};
bool s_frustumStale = true;
int s_appW = 640, s_appH = 480;
// The sign put on the view height: 1 gives the projection a negative height. GR_YFlipMarker hands
// out the same value.
constexpr int kYFlip = 1;

// The room size the perspective case of the clip uses (1 x 1 without a room).
void RoomSize(int* w, int* h) {
    *w = *h = 1;
    if (g_WindowViewServices.roomSize) g_WindowViewServices.roomSize(w, h);
}

// Drops the fourth component without dividing by it. That holds for orthographic matrices, where
// it stays 1; the perspective case returns before reaching this.
void TransformClip(const float m[16], float px, float py, float out[3]) {
    const float in[3] = {px, py, 0.0f};
    float r[4];
    Matrix_TransformPoint(m, in, r);
    out[0] = r[0];
    out[1] = r[1];
    out[2] = r[2];
}
} // namespace

void GR_SetViewport(int x, int y, int w, int h) {
    if (!GR_DeviceExists()) return;
    // Waiting vertices belong to the old viewport and must be drawn before it changes.
    VertexBuilder_Flush();
    s_viewport[0] = x;
    s_viewport[1] = y;
    s_viewport[2] = w;
    s_viewport[3] = h;
    GR_D3D_SetViewport(x, y, w, h);
}

void GR_D3D_SetViewport(int x, int y, int w, int h) {
    s_deviceViewport[0] = x;
    s_deviceViewport[1] = y;
    s_deviceViewport[2] = w;
    s_deviceViewport[3] = h;
    GLDevice_SetViewport(x, y, w, h);
    // A new viewport resets the recorded scissor to the same rectangle, so a narrower scissor has
    // to be set after the viewport, not before.
    s_deviceScissor[0] = x;
    s_deviceScissor[1] = y;
    s_deviceScissor[2] = w;
    s_deviceScissor[3] = h;
}

void GR_D3D_SetScissor(int x, int y, int w, int h) {
    s_deviceScissor[0] = x;
    s_deviceScissor[1] = y;
    s_deviceScissor[2] = w;
    s_deviceScissor[3] = h;
    GLDevice_SetScissor(x, y, w, h);
}

int GR_YFlipMarker() {
    return kYFlip;
}

void GR_D3D_GetScissor(int out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = s_deviceScissor[i];
}

void GR_GetViewport(int* x, int* y, int* w, int* h) {
    *x = s_viewport[0];
    *y = s_viewport[1];
    *w = s_viewport[2];
    *h = s_viewport[3];
}

void GR_GetDeviceViewport(int* x, int* y, int* w, int* h) {
    *x = s_deviceViewport[0];
    *y = s_deviceViewport[1];
    *w = s_deviceViewport[2];
    *h = s_deviceViewport[3];
}

void GR_SetClipRect(float x, float y, float w, float h, float angle) {
    // Without rotation the region is only widened by just under one unit on each side: 0, 0, 640,
    // 480 becomes -0.999, -0.999, 640.999, 480.999.
    if (std::fabs(angle) < 0.001f) {
        s_clip = {x - 0.999f, y - 0.999f, x + w + 0.999f, y + h + 0.999f};
        return;
    }
    const float a = angle * 0.017453292f;
    const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    // The upright box around the turned region, about the same centre. For 640 x 480 at the origin
    // turned by 90 degrees, W is 480 and H is 640, so the clip runs from (80, -80) to (560, 560).
    const float W = c * w + s * h, H = s * w + c * h;
    s_clip = {x + (w - W) / 2, y + (h - H) / 2, x + (w + W) / 2, y + (h + H) / 2};
}

void GR_SetupView(float x, float y, float w, float h, float angle) {
    // 1. Region and clip.
    s_view = {x, y, w, h, angle};
    GR_SetClipRect(x, y, w, h, angle);
    // 2. Looking down the z axis at the region's centre, turned by the angle.
    const float a = angle * 0.017453292f;
    // With the near plane at 1 and the far plane at 32000, an eye at -16000 shows z from -15999 to
    // 16000.
    const float eye[3] = {x + w / 2, y + h / 2, -16000.0f};
    const float target[3] = {x + w / 2, y + h / 2, 0.0f};
    // Angle 0 gives (0, 1, 0) and 90 degrees gives (-1, 0, 0).
    const float up[3] = {std::sin(-a), std::cos(-a), 0.0f};
    float view[16], projection[16];
    Matrix_BuildLookAt(view, eye, target, up);
    // 3. A negative height makes room y grow downwards.
    Matrix_BuildOrtho(projection, w, float(kYFlip) * -h, 1.0f, 32000.0f);
    // 4. Both matrices reach the shaders (the world stays identity).
    Matrix_SetAll(nullptr, view, projection);
}

void GR_UpdateClipFromMatrices(const float view[16], const float projection[16], const float* inverseView,
                               const float* inverseViewProjection) {
    // Here the fourth clip component depends on z, which means perspective. No single rectangle
    // fits such a view, so the whole room becomes the region.
    if (projection[11] != 0.0f) {
        int rw, rh;
        RoomSize(&rw, &rh);
        s_view = {0, 0, float(rw), float(rh), 0};
        GR_SetClipRect(0, 0, float(rw), float(rh), 0);
        return;
    }
    float iv[16], ivp[16];
    if (inverseView) {
        std::memcpy(iv, inverseView, 64);
    } else {
        // The copy gives iv defined contents whatever Matrix_Invert writes.
        std::memcpy(iv, view, 64);
        Matrix_Invert(iv, view);
    }
    if (inverseViewProjection) {
        std::memcpy(ivp, inverseViewProjection, 64);
    } else {
        float vp[16];
        Matrix_Multiply(vp, view, projection);
        std::memcpy(ivp, vp, 64);
        Matrix_Invert(ivp, vp);
    }
    // The midpoints of the four edges of clip space, taken back into the room. The distance from
    // right to left is the view's width, from top to bottom its height, and both hold under
    // rotation.
    float r[3], l[3], t[3], b[3];
    TransformClip(ivp, 1, 0, r);
    TransformClip(ivp, -1, 0, l);
    TransformClip(ivp, 0, 1, t);
    TransformClip(ivp, 0, -1, b);
    auto len = [](const float a[3], const float c[3]) {
        const float dx = a[0] - c[0], dy = a[1] - c[1], dz = a[2] - c[2];
        return std::sqrt(dx * dx + dy * dy + dz * dz);
    };
    const float width = len(r, l), height = len(t, b);
    // Elements 12 and 13 of the inverse view are the eye's x and y, the centre of the region. An
    // eye at (320, 240) with a 640 x 480 view gives the corner (0, 0).
    const float x = iv[12] - width / 2, y = iv[13] - height / 2;
    const float u[2] = {t[0] - b[0], t[1] - b[1]};
    const float ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + (t[2] - b[2]) * (t[2] - b[2]));
    float angle = 0.0f;
    // A view without height has no up direction; its angle stays 0 and the division is avoided.
    if (ul > 0.0f) {
        // Rounding can push the quotient slightly past 1, where acos gives NaN, hence the clamp.
        // acos covers only 0 to 180 degrees, so the sign of x picks the other half: up (-1, 0)
        // gives 90, then 270.
        angle = std::acos(std::clamp(u[1] / ul, -1.0f, 1.0f));
        if (u[0] / ul < 0.0f) angle = 2.0f * 3.14159265f - angle;
    }
    angle = angle * 360.0f / (2.0f * 3.14159265f);
    s_view = {x, y, width, height, angle};
    GR_SetClipRect(x, y, width, height, angle);
}

const ViewRegion& GR_GetViewRegion() {
    return s_view;
}

const ClipRect& GR_GetClipRect() {
    return s_clip;
}

void GR_MarkFrustumStale() {
    s_frustumStale = true;
}

const float* GR_GetViewFrustum() {
    // Several calls between two matrix changes share one calculation. The returned pointer is to
    // the shared array, which the next recalculation overwrites.
    if (s_frustumStale) {
        float vp[16];
        Matrix_Multiply(vp, Matrix_Ptr(kMatrixView), Matrix_Ptr(kMatrixProjection));
        GR_BuildFrustumPlanes(s_frustum, vp);
        s_frustumStale = false;
    }
    return s_frustum;
}

void GR_BuildFrustumPlanes(float planes[24], const float m[16]) {
    float c[4][4];
    // Points are row vectors, so column i of the matrix yields clip component i, and c[i] gathers
    // that column.
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k) c[i][k] = m[4 * k + i];
    for (int k = 0; k < 4; ++k) {
        // Each plane is a clip condition written as a sum of columns that is positive inside: x >=
        // -w, x <= w, y <= w, y >= -w, z >= 0, z <= w. The near plane is column 2 alone because
        // depth starts at 0, not at -w.
        planes[0 + k] = c[3][k] + c[0][k];
        planes[4 + k] = c[3][k] - c[0][k];
        planes[8 + k] = c[3][k] - c[1][k];
        planes[12 + k] = c[3][k] + c[1][k];
        planes[16 + k] = c[2][k];
        planes[20 + k] = c[3][k] - c[2][k];
    }
    for (int p = 0; p < 6; ++p) {
        float* q = planes + 4 * p;
        // Scaled to a unit normal, so that a plane's value at a point is its distance. A plane
        // without a normal is left as it is.
        const float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        if (l > 0.0f)
            for (int k = 0; k < 4; ++k) q[k] /= l;
    }
}

void GR_SetAppSurfaceSizeRaw(int w, int h) {
    // Capped at the window's size: 1920 in a window 1280 wide gives 1280. If the window reports 0,
    // the requested size is used. Neither viewport nor view is touched here.
    s_appW = w >= GR_GetWindowWidth() ? GR_GetWindowWidth() : w;
    s_appH = h >= GR_GetWindowHeight() ? GR_GetWindowHeight() : h;
    if (s_appW <= 0) s_appW = w;
    if (s_appH <= 0) s_appH = h;
}

void GR_SetAppSurfaceSize(int w, int h) {
    w = std::min(w, GR_GetWindowWidth());
    h = std::min(h, GR_GetWindowHeight());
    // Compared after capping, so asking again for a size larger than the window changes nothing
    // and draws no batch.
    if (w == s_appW && h == s_appH) return;
    s_appW = w;
    s_appH = h;
    if (GR_DeviceExists()) {
        VertexBuilder_Flush();
        s_viewport[0] = s_viewport[1] = 0;
        s_viewport[2] = w;
        s_viewport[3] = h;
        GR_D3D_SetViewport(0, 0, w, h);
    }
    GR_SetupView(0, 0, float(w), float(h), 0);
}

void GR_GetAppSurfaceSize(int* w, int* h) {
    *w = s_appW;
    *h = s_appH;
}

namespace {
// True when a fully opaque source pixel would simply replace what the target holds: all channels
// written, no test that could reject it, no lighting, and blending that comes down to the source
// alone.
bool OpaqueSourceReplaces() {
    const RenderStateManager& m = g_RenderStateManager;
    if ((m.GetRenderState(kRsColourWriteEnable) & 0xF) != 0xF || m.GetRenderState(kRsAlphaTestEnable) ||
        m.GetRenderState(kRsZTestEnable) || m.GetRenderState(kRsStencilEnable) || m.GetRenderState(kRsLighting))
        return false;
    const std::uint32_t fill = m.GetRenderState(kRsFillMode);
    if (fill == 1 || fill == 2) return false;
    if (!m.GetRenderState(kRsBlendEnable)) return true;
    // The source alpha is 1 here, so GL_SRC_ALPHA acts as one and GL_ONE_MINUS_SRC_ALPHA as zero.
    // Ordinary alpha blending therefore passes.
    auto one = [](unsigned f) { return f == GL_ONE || f == GL_SRC_ALPHA; };
    auto zero = [](unsigned f) { return f == GL_ZERO || f == GL_ONE_MINUS_SRC_ALPHA; };
    return one(GR_D3D_MapBlendFactor(int(m.GetRenderState(kRsSrcBlend)))) &&
           zero(GR_D3D_MapBlendFactor(int(m.GetRenderState(kRsDestBlend)))) &&
           one(GR_D3D_MapAlphaBlendFactor(int(m.GetRenderState(kRsSrcBlendAlpha)))) &&
           zero(GR_D3D_MapAlphaBlendFactor(int(m.GetRenderState(kRsDestBlendAlpha)))) &&
           GR_D3D_MapBlendOp(int(m.GetRenderState(kRsBlendOp))) == GL_FUNC_ADD &&
           GR_D3D_MapBlendOp(int(m.GetRenderState(kRsBlendOpAlpha))) == GL_FUNC_ADD;
}
} // namespace

// Returns false when nothing was done and the caller must draw the fill itself. No rectangle is
// passed in, so the caller has to know that its fill covers the whole target.
bool GR_D3D_ClearInsteadOfOpaqueFill(unsigned colour) {
    if (!GR_DeviceExists() || (colour >> 24) != 0xFF || Shader_GetSelected() || !OpaqueSourceReplaces()) return false;
    const RenderTargetLevel& level = GR_D3D_CurrentTargets();
    // A colour clear would reach the further targets as well.
    if (level.colour[1] || level.colour[2] || level.colour[3]) return false;
    int tw = 0, th = 0;
    if (const NativeTexture* t = level.colour[0]) {
        if (!t->device) return false;
        tw = t->width;
        th = t->height;
    } else {
        GLDevice_WindowSize(&tw, &th);
    }
    const int* v = s_deviceViewport;
    const int* s = s_deviceScissor;
    // A fill is cut by the viewport and the scissor, so the two are only equivalent when the
    // viewport is exactly the target and the scissor encloses it.
    if (v[0] != 0 || v[1] != 0 || v[2] != tw || v[3] != th) return false;
    if (s[0] > 0 || s[1] > 0 || s[0] + s[2] < tw || s[1] + s[3] < th) return false;
    GR_D3D_Clear(colour, 1.0f, 0, 1);
    return true;
}

// Flag 1 clears colour, 2 depth, 4 stencil. Flag 8 limits the colour clear to slots named from bit
// 24 upwards: 0x02000009 clears the colour of slot 1 only.
void GR_D3D_Clear(unsigned colour, float depth, int stencil, unsigned flags) {
    if (!GR_DeviceExists() || (flags & 7) == 0) return;
    // Vertices reserved before the clear must land before it, or they would show on top of the
    // cleared target.
    VertexBuilder_Flush();
    // 1. The targets of the current level (the window when none).
    const RenderTargetLevel& level = GR_D3D_CurrentTargets();
    NativeTexture* colours[4] = {};
    int colourCount = 0, tw = 0, th = 0;
    unsigned slotMask = 0;
    for (int i = 0; i < 4; ++i) {
        NativeTexture* t = level.colour[i];
        if (!t) continue;
        // A target may not have its device texture yet. One that still has none afterwards is
        // skipped, and the first usable one sets the size compared with the viewport.
        GR_D3D_EnsureTexture(t, false, -1, nullptr, 0, 0);
        if (!t->device) continue;
        if (colourCount == 0) {
            tw = t->width;
            th = t->height;
        }
        colours[i] = t;
        ++colourCount;
        // With flag 8, only the slots named by their bits.
        if (!(flags & 8) || (flags & (0x1000000u << i))) slotMask |= 1u << i;
    }
    // The window needs no depth texture for its depth and stencil to be cleared, which is why the
    // tests below also accept a colour count of 0.
    const bool hasDepth = level.depth && (level.depth->flags & kNtDepth) && level.depth->device;
    if (colourCount == 0) GLDevice_WindowSize(&tw, &th);
    // Red is in the lowest byte and alpha in the highest: 0xFF0000FF is opaque red.
    const float rgba[4] = {float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
                           float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 24) & 0xFF) / 255.0f};
    int vx, vy, vw, vh;
    GR_GetDeviceViewport(&vx, &vy, &vw, &vh);
    if (vx == 0 && vy == 0 && vw == tw && vh == th) {
        // 3. The whole target: the device's clears.
        GR_D3D_SaveDeviceStates();
        // GL clears obey the colour write mask, so all four channels are opened for the clear.
        GR_D3D_ApplyRenderState(kRsColourWriteEnable, 15);
        GLTexture_ClearBound(rgba, (flags & 1) != 0, slotMask, (flags & 2) && (hasDepth || colourCount == 0), depth,
                             (flags & 4) && (hasDepth || colourCount == 0), stencil);
        GR_D3D_RestoreDeviceStates();
        return;
    }
    // 4. Part of the target: a quad over the viewport. A viewport without area (the device's
    // first, before any is set) covers no pixel: the quad would change nothing, yet the software
    // rasterizer compiles a program for its states.
    if (vw <= 0 || vh <= 0) return;
    float saved[3][16];
    Matrix_Get(kMatrixView, saved[0]);
    Matrix_Get(kMatrixProjection, saved[1]);
    Matrix_Get(kMatrixWorld, saved[2]);
    // With identity matrices the quad's corners can be given in clip space, where -1 to 1 fills
    // the viewport.
    float identity[16];
    Matrix_Identity(identity);
    Matrix_Set(kMatrixWorld, identity);
    Matrix_Set(kMatrixView, identity);
    Matrix_Set(kMatrixProjection, identity);
    GR_D3D_SaveDeviceStates();
    GR_D3D_ApplyRenderState(kRsCullMode, 0);
    GR_D3D_ApplyRenderState(kRsAlphaTestEnable, 0);
    GR_D3D_ApplyRenderState(kRsBlendEnable, 0);
    GR_D3D_ApplyRenderState(kRsFogEnable, 0); // the clear colour is not fogged
    // Without flag 1 the quad is still drawn, but writes only depth or stencil.
    GR_D3D_ApplyRenderState(kRsColourWriteEnable, (flags & 1) ? 15 : 0);
    if (flags & 2) {
        // GL writes depth only while the depth test is enabled, so the test has to be on for a
        // depth clear.
        GR_D3D_ApplyRenderState(kRsZTestEnable, 1);
        GR_D3D_ApplyRenderState(kRsZFunc, 8);
        GR_D3D_ApplyRenderState(kRsZWriteEnable, 1);
    } else {
        GR_D3D_ApplyRenderState(kRsZTestEnable, 0);
    }
    if (flags & 4) {
        GR_D3D_ApplyRenderState(kRsStencilEnable, 1);
        GR_D3D_ApplyRenderState(kRsStencilFunc, 8);
        GR_D3D_ApplyRenderState(kRsStencilReadMask, 0xFFFFFFFFu);
        GR_D3D_ApplyRenderState(kRsStencilWriteMask, 0xFFFFFFFFu);
        GR_D3D_ApplyRenderState(kRsStencilPass, 3);
        GR_D3D_ApplyRenderState(kRsStencilRef, unsigned(stencil));
    } else {
        GR_D3D_ApplyRenderState(kRsStencilEnable, 0);
    }
    const bool several = colourCount > 1;
    // With several colour targets the quad is drawn into one at a time through slot 0; the push
    // and the pop bring the caller's targets back.
    if (several) GR_D3D_PushTarget();
    // The quad is drawn without the caller's shader, which is kept here and applied again at the
    // end.
    CShader* previous = Shader_GetApplied();
    Shader_SetPending(nullptr);
    Shader_Apply();
    const int passes = colourCount > 0 ? colourCount : 1;
    // Each pass moves on to the next slot that is present and wanted: with targets in 0 and 2, the
    // second pass starts at 1 and stops at 2. Running past slot 3 ends the loop early when the
    // mask leaves some out.
    for (int pass = 0, slot = 0; pass < passes; ++pass, ++slot) {
        if (several) {
            while (slot < 4 && !(colours[slot] && (slotMask & (1u << slot)))) ++slot;
            if (slot >= 4) break;
            GR_D3D_SetTarget(0, colours[slot], level.depth);
        }
        struct V {
            float x, y, z;
            unsigned c;
        };
        // The 16 is the format and its stride: three floats and a colour, so the struct must keep
        // exactly this size and order.
        auto* v = static_cast<V*>(VertexBuilder_AllocVertices(kPrimTriangleStrip, nullptr, 16, 4));
        v[0] = {-1, -1, depth, colour};
        v[1] = {-1, 1, depth, colour};
        v[2] = {1, -1, depth, colour};
        v[3] = {1, 1, depth, colour};
        // Drawn inside the loop, because the next pass changes the target and the code after it
        // restores matrices and states.
        VertexBuilder_Flush();
    }
    if (several) GR_D3D_PopTarget();
    Matrix_Set(kMatrixWorld, saved[2]);
    Matrix_Set(kMatrixView, saved[0]);
    Matrix_Set(kMatrixProjection, saved[1]);
    GR_D3D_RestoreDeviceStates();
    Shader_SetPending(previous);
    Shader_Apply();
}

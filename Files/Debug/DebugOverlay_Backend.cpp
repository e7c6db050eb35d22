// The overlay's ImGui back ends: the platform side hands ImGui the frame's display size, time
// step, mouse, keys and gamepad from the runner's input state (ImGui 1.86's key map and held-key
// array), the renderer side draws ImGui's lists through the vertex builder at the overlay's scale.
#include "Files/Debug/DebugOverlay_Internal.h"
#include "Files/Debug/Debug_Services.h"

#include "Files/Function/Function_Debug.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/Run/Run_Main.h"

#include <cstring>
#include <algorithm>
#include <cmath>

namespace {
// ImGui's named keys on the held-key array, which is indexed by virtual key.
const struct {
    ImGuiKey key;
    int vk;
} kKeyMap[] = {
    {ImGuiKey_Tab, 9},        {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39}, {ImGuiKey_UpArrow, 38},
    {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},    {ImGuiKey_PageDown, 34},   {ImGuiKey_Home, 36},
    {ImGuiKey_End, 35},       {ImGuiKey_Insert, 45},    {ImGuiKey_Delete, 46},     {ImGuiKey_Backspace, 8},
    {ImGuiKey_Space, 32},     {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},     {ImGuiKey_KeyPadEnter, 13},
    {ImGuiKey_A, 65},         {ImGuiKey_C, 67},         {ImGuiKey_V, 86},          {ImGuiKey_X, 88},
    {ImGuiKey_Y, 89},         {ImGuiKey_Z, 90},
};

// Gamepad buttons to navigation inputs (face buttons A, B, X, Y; d-pad; shoulders and triggers).
const struct {
    int code;
    ImGuiNavInput nav;
} kPadMap[] = {
    {32769, ImGuiNavInput_Activate},  {32770, ImGuiNavInput_Cancel},    {32771, ImGuiNavInput_Menu},
    {32772, ImGuiNavInput_Input},     {32783, ImGuiNavInput_DpadLeft},  {32784, ImGuiNavInput_DpadRight},
    {32781, ImGuiNavInput_DpadUp},    {32782, ImGuiNavInput_DpadDown},  {32773, ImGuiNavInput_FocusPrev},
    {32774, ImGuiNavInput_FocusNext}, {32775, ImGuiNavInput_TweakSlow}, {32776, ImGuiNavInput_TweakFast},
};

void UpdateGamepad(ImGuiIO& io) {
    if (!XInput_IsAvailable() || !g_DebugOverlay.gamepadInput) return;
    for (int slot = 0; slot < Gamepad_Count(); ++slot) {
        CGamepad* pad = Gamepad_Slot(slot);
        if (!pad || !pad->IsConnected() || (g_DebugOverlay.gamepad != -1 && g_DebugOverlay.gamepad != slot)) continue;
        for (const auto& m : kPadMap)
            io.NavInputs[m.nav] = pad->IsInputDown(Gamepad_MapCode(slot, m.code)) ? 1.0f : 0.0f;
        // The left stick moves like the d-pad; a deflection inside +-0.1 is rest.
        const float x = pad->GetInputValue(Gamepad_MapAxisCode(slot, 32785));
        const float y = pad->GetInputValue(Gamepad_MapAxisCode(slot, 32786));
        const float dx = std::fabs(x) <= 0.1f ? 0.0f : x, dy = std::fabs(y) <= 0.1f ? 0.0f : y;
        io.NavInputs[ImGuiNavInput_LStickLeft] = dx < 0 ? -dx : 0.0f;
        io.NavInputs[ImGuiNavInput_LStickRight] = dx > 0 ? dx : 0.0f;
        io.NavInputs[ImGuiNavInput_LStickUp] = dy < 0 ? -dy : 0.0f;
        io.NavInputs[ImGuiNavInput_LStickDown] = dy > 0 ? dy : 0.0f;
        io.BackendFlags |= ImGuiBackendFlags_HasGamepad;
        return;
    }
    io.BackendFlags &= ~ImGuiBackendFlags_HasGamepad;
}
} // namespace

int DebugOverlay_MapVirtualKey(int vk) {
    for (const auto& m : kKeyMap)
        if (m.vk == vk) return m.key;
    return -1;
}

void DebugOverlay_UpdateInputs() {
    ImGuiIO& io = ImGui::GetIO();
    for (const auto& m : kKeyMap) io.KeyMap[m.key] = m.vk;
    const float scale = float(g_DebugOverlay.scale > 0 ? g_DebugOverlay.scale : 1.0);
    io.DisplaySize = ImVec2(float(GR_GetWindowWidth()) / scale, float(GR_GetWindowHeight()) / scale);
    // ImGui needs a step above zero; a frame without a measured step counts as a 60th.
    io.DeltaTime = g_RunFrameTimeDelta > 0 ? float(double(g_RunFrameTimeDelta) / 1000000.0) : 1.0f / 60.0f;
    io.MousePos = ImVec2(float(IO_WindowMouseX(0)) / scale, float(IO_WindowMouseY(0)) / scale);
    io.MouseDown[0] = IO_ButtonDown(1, 0);
    io.MouseDown[1] = IO_ButtonDown(2, 0);
    io.MouseDown[2] = IO_ButtonDown(3, 0);
    io.MouseWheelH = IO_GetDeviceWindowX(0);
    io.MouseWheel = IO_GetDeviceWindowY(0);
    for (int vk = 0; vk < 256; ++vk) io.KeysDown[vk] = IO_KeyDown(vk);
    io.KeyCtrl = IO_KeyDown(17);
    io.KeyShift = IO_KeyDown(16);
    io.KeyAlt = IO_KeyDown(18);
    io.KeySuper = IO_KeyDown(91) || IO_KeyDown(92);
    UpdateGamepad(io);
}

bool DebugOverlay_InputKeyDown(int virtualKey) {
    return g_Overlay.initialised && virtualKey >= 0 && virtualKey < 256 && ImGui::GetIO().KeysDown[virtualKey];
}

int DebugOverlay_InputModifiers() {
    if (!g_Overlay.initialised) return 0;
    const ImGuiIO& io = ImGui::GetIO();
    return (io.KeyCtrl ? 1 : 0) | (io.KeyShift ? 2 : 0) | (io.KeyAlt ? 4 : 0) | (io.KeySuper ? 8 : 0);
}

bool DebugOverlay_InputNav(int navInput) {
    return g_Overlay.initialised && navInput >= 0 && navInput < ImGuiNavInput_COUNT &&
           ImGui::GetIO().NavInputs[navInput] > 0;
}

bool DebugOverlay_CreateFontTexture() {
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    NativeTexture* t = GR_D3D_CreateTextureFromPixels(pixels, std::uint32_t(w) * std::uint32_t(h) * 4, w, h, nullptr,
                                                      kSurfaceRGBA8, 0);
    io.Fonts->SetTexID(t);
    g_Overlay.fontTexture = t;
    return true;
}

void DebugOverlay_SetupRenderState() {
    const int w = GR_GetWindowWidth(), h = GR_GetWindowHeight();
    float world[16], view[16], projection[16];
    Matrix_Identity(world);
    Matrix_Identity(view);
    view[12] = -float(w / 2) - 1.0f / float(w);
    view[13] = 1.0f / float(h) - float(h / 2);
    view[14] = 16000;
    Matrix_BuildOrtho(projection, float(w), -float(h), 1.0f, 32000.0f);
    Matrix_SetAll(world, view, projection);
    for (int id : {8, 1, 21, 13}) g_RenderStateManager.SetRenderState(id, 0);
    g_RenderStateManager.SetRenderState(12, 1);
}

namespace {
// A scissor rectangle in window pixels: x, y, width, height.
struct ScissorRect {
    int r[4] = {0, 0, 0, 0};
    bool operator==(const ScissorRect& o) const { return std::memcmp(r, o.r, sizeof r) == 0; }
    // True when every pixel a triangle within the box [x0, x1] x [y0, y1] covers passes the
    // rectangle. The margin of a pixel takes in the half pixel by which the overlay's projection
    // places a window of odd size.
    bool Holds(float x0, float y0, float x1, float y1) const {
        return x0 >= float(r[0]) + 1 && y0 >= float(r[1]) + 1 && x1 <= float(r[0] + r[2]) - 1 &&
               y1 <= float(r[1] + r[3]) - 1;
    }
    // True when such a triangle covers no pixel that passes the rectangle.
    bool Misses(float x0, float y0, float x1, float y1) const {
        return x1 <= float(r[0]) - 1 || y1 <= float(r[1]) - 1 || x0 >= float(r[0] + r[2]) + 1 ||
               y0 >= float(r[1] + r[3]) + 1;
    }
};
bool s_scissorEachCommand = false;
} // namespace

void DebugOverlay_SetScissorEachCommand(bool on) {
    s_scissorEachCommand = on;
}

void DebugOverlay_DrawLastFrameAgain() {
    if (g_Overlay.initialised) DebugOverlay_RenderDrawData(ImGui::GetDrawData());
}

void DebugOverlay_RenderDrawData(ImDrawData* data) {
    if (!data) return;
    const ImVec2 scale = data->FramebufferScale;
    const int fbW = int(data->DisplaySize.x * scale.x), fbH = int(data->DisplaySize.y * scale.y);
    if (fbW <= 0 || fbH <= 0) return;
    VertexBuilder_Flush();
    g_RenderStateManager.PushState();
    float savedView[16], savedProjection[16], savedWorld[16];
    Matrix_Get(kMatrixView, savedView);
    Matrix_Get(kMatrixProjection, savedProjection);
    Matrix_Get(kMatrixWorld, savedWorld);
    const std::uint32_t saved[4] = {g_RenderStateManager.GetRenderState(1), g_RenderStateManager.GetRenderState(8),
                                    g_RenderStateManager.GetRenderState(21), g_RenderStateManager.GetRenderState(13)};
    DebugOverlay_SetupRenderState();
    const std::int64_t batchesBefore = g_VertexBuilderStats.batches;
    int vertices = 0, commands = 0;
    // Each command's triangles are clipped to its rectangle by the scissor. A triangle that lies
    // inside its rectangle draws the same pixels under any scissor that holds it too, so it joins
    // the batch being built whatever rectangle that batch has; only a triangle that crosses its
    // rectangle's edge needs that rectangle as the scissor. The software renderer's cost of a
    // batch then falls on a few batches instead of one per rectangle; the order of the triangles
    // (which blending depends on) stays ImGui's.
    ScissorRect whole;
    whole.r[2] = GR_GetWindowWidth(), whole.r[3] = GR_GetWindowHeight();
    ScissorRect current;
    bool haveScissor = false;
    auto useScissor = [&](const ScissorRect& next) {
        if (haveScissor && next == current) return;
        VertexBuilder_Flush();
        GR_D3D_SetScissor(next.r[0], next.r[1], next.r[2], next.r[3]);
        current = next;
        haveScissor = true;
    };
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                VertexBuilder_Flush();
                DebugOverlay_SetupRenderState();
                haveScissor = false;
                continue;
            }
            if (cmd.UserCallback) {
                VertexBuilder_Flush();
                haveScissor = false;
                cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x1 = (cmd.ClipRect.x - data->DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.y - data->DisplayPos.y) * scale.y;
            const float x2 = (cmd.ClipRect.z - data->DisplayPos.x) * scale.x;
            const float y2 = (cmd.ClipRect.w - data->DisplayPos.y) * scale.y;
            if (x1 >= x2 || y1 >= y2 || cmd.ElemCount == 0) continue;
            ScissorRect clip;
            clip.r[0] = int(x1), clip.r[1] = int(y1), clip.r[2] = int(x2 - x1), clip.r[3] = int(y2 - y1);
            auto* texture = static_cast<NativeTexture*>(cmd.TextureId);
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* src = list->VtxBuffer.Data + cmd.VtxOffset;
            const int vtxCount = list->VtxBuffer.Size - int(cmd.VtxOffset);
            auto at = [&](unsigned i) -> const ImDrawVert& {
                const int k = idx[i];
                return src[k < vtxCount ? k : 0];
            };
            // The triangles [from, to) go to the batch being built, under the current scissor.
            bool dropped = false;
            auto draw = [&](unsigned from, unsigned to) {
                if (to <= from) return;
                auto* v =
                    static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, texture, 24, int(to - from)));
                if (!v) {
                    dropped = true;
                    return;
                }
                for (unsigned i = from; i < to; ++i) {
                    const ImDrawVert& s = at(i);
                    *v++ = {s.uv.x, s.uv.y, s.col, s.pos.x * scale.x, s.pos.y * scale.y, 0.0f};
                }
                vertices += int(to - from);
            };
            const unsigned n = cmd.ElemCount;
            if (s_scissorEachCommand || n % 3 != 0) {
                useScissor(clip);
                draw(0, n);
            } else {
                unsigned from = 0;
                for (unsigned i = 0; i < n; i += 3) {
                    const ImDrawVert &a = at(i), &b = at(i + 1), &c = at(i + 2);
                    const float bx0 = std::min({a.pos.x, b.pos.x, c.pos.x}) * scale.x;
                    const float bx1 = std::max({a.pos.x, b.pos.x, c.pos.x}) * scale.x;
                    const float by0 = std::min({a.pos.y, b.pos.y, c.pos.y}) * scale.y;
                    const float by1 = std::max({a.pos.y, b.pos.y, c.pos.y}) * scale.y;
                    if (clip.Misses(bx0, by0, bx1, by1)) {
                        draw(from, i);
                        from = i + 3;
                        continue;
                    }
                    const bool inside = clip.Holds(bx0, by0, bx1, by1);
                    if (haveScissor && (current == clip || (inside && current.Holds(bx0, by0, bx1, by1)))) continue;
                    draw(from, i);
                    from = i;
                    useScissor(inside && whole.Holds(bx0, by0, bx1, by1) ? whole : clip);
                }
                draw(from, n);
            }
            if (!dropped) commands += 1;
        }
    }
    VertexBuilder_Flush();
    g_RenderStateManager.SetRenderState(8, saved[1]);
    g_RenderStateManager.SetRenderState(1, saved[0]);
    g_RenderStateManager.SetRenderState(21, saved[2]);
    g_RenderStateManager.SetRenderState(13, saved[3]);
    g_RenderStateManager.SetRenderState(12, 1);
    Matrix_SetAll(savedWorld, savedView, savedProjection);
    g_RenderStateManager.PopState(false);
    GR_D3D_SetScissor(0, 0, GR_GetWindowWidth(), GR_GetWindowHeight());
    g_Overlay.lastVertices = vertices;
    g_Overlay.lastCommands = commands;
    g_Overlay.lastBatches = int(g_VertexBuilderStats.batches - batchesBefore);
}

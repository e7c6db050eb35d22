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
    int vertices = 0, commands = 0;
    int lastClip[4] = {};
    bool haveClip = false;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback == ImDrawCallback_ResetRenderState) {
                VertexBuilder_Flush();
                DebugOverlay_SetupRenderState();
                haveClip = false;
                continue;
            }
            if (cmd.UserCallback) {
                VertexBuilder_Flush();
                haveClip = false;
                cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x1 = (cmd.ClipRect.x - data->DisplayPos.x) * scale.x;
            const float y1 = (cmd.ClipRect.y - data->DisplayPos.y) * scale.y;
            const float x2 = (cmd.ClipRect.z - data->DisplayPos.x) * scale.x;
            const float y2 = (cmd.ClipRect.w - data->DisplayPos.y) * scale.y;
            if (x1 >= x2 || y1 >= y2 || cmd.ElemCount == 0) continue;
            // Commands under the same clip rectangle (most of a window's) share one batch; the
            // vertex builder itself starts a new one when the texture changes.
            const int clip[4] = {int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
            if (!haveClip || std::memcmp(clip, lastClip, sizeof clip) != 0) {
                VertexBuilder_Flush();
                GR_D3D_SetScissor(clip[0], clip[1], clip[2], clip[3]);
                std::memcpy(lastClip, clip, sizeof clip);
                haveClip = true;
            }
            auto* v = static_cast<Vertex24*>(VertexBuilder_AllocVertices(
                kPrimTriangleList, static_cast<NativeTexture*>(cmd.TextureId), 24, int(cmd.ElemCount)));
            if (!v) continue;
            const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
            const ImDrawVert* src = list->VtxBuffer.Data + cmd.VtxOffset;
            const int vtxCount = list->VtxBuffer.Size - int(cmd.VtxOffset);
            for (unsigned i = 0; i < cmd.ElemCount; ++i) {
                const int k = idx[i];
                const ImDrawVert& s = src[k < vtxCount ? k : 0];
                *v++ = {s.uv.x, s.uv.y, s.col, s.pos.x * scale.x, s.pos.y * scale.y, 0.0f};
            }
            vertices += int(cmd.ElemCount);
            commands += 1;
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
}

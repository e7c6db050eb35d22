// The registrar of the 3D built-ins: matrices, the two flush built-ins, the matrix stack, the
// gpu_* state built-ins and the lights, in that order.
#include "Files/Graphics/Function_3D.h"

#include "Files/Debug/Debug_Services.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Runner/GameHeader.h"

namespace {
QF_BUILTIN(F_DrawFlush) {
    VertexBuilder_Flush();
    Result_Number(result, 0);
}

QF_BUILTIN(F_DrawTextureFlush) {
    VertexBuilder_Flush();
    GR_D3D_UnbindAllTextures(false);
    if (!g_GameHeader.debuggerOff) Debug_AddMessage(4, "Flushed all textures");
    Result_Number(result, 0);
}
} // namespace

void Function_3D_Register() {
    Function_Matrix_Register();
    Function_Add("draw_texture_flush", &F_DrawTextureFlush, 0, true);
    Function_Add("draw_flush", &F_DrawFlush, 0, true);
    Function_MatrixStack_Register();
    Function_GpuState_Register();
    Function_Lights_Register();
    MatrixStack_Reset();
}

// Minimal bodies: this subsystem is not built yet. Each does the least its callers need:
// nothing is created or kept, queries find nothing, preparation steps succeed. They are weak
// so that the real code, once linked in, takes their place.
#include "Files/Sprite/Sprite_Services.h"

__attribute__((weak)) bool Sprite_InitTextures() {
    return true;
}
__attribute__((weak)) void Sprite_FreeAll() {}
__attribute__((weak)) bool Sprite_Exists(int) {
    return false;
}
__attribute__((weak)) float Sprite_GetPlaybackSpeed(int, bool* perGameFrame) {
    if (perGameFrame) *perGameFrame = false;
    return 1.0f;
}
__attribute__((weak)) CSequence* Sprite_GetFrameSequence(int) {
    return nullptr;
}
__attribute__((weak)) CSprite* Sprite_Data(int) {
    return nullptr;
}
__attribute__((weak)) void Font_Init() {}
__attribute__((weak)) void Font_ReleaseAll() {}
__attribute__((weak)) void Text_Shutdown() {}
__attribute__((weak)) void Text_ResetState() {}
__attribute__((weak)) void Draw_InitCircleTable() {}
__attribute__((weak)) void Draw_Clear(std::uint32_t) {}
__attribute__((weak)) void EmbeddedImages_Install() {}
__attribute__((weak)) void Sprite_FrameUpkeep() {}
__attribute__((weak)) void Function_Graphics_Register() {}
__attribute__((weak)) int Skeleton_ErrorCount() {
    return 0;
}
__attribute__((weak)) const char* Skeleton_LastError() {
    return "";
}

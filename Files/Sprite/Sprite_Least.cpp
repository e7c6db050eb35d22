// Least bodies of drawing, sprites and text, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sprite/Sprite_Services.h"

#include "Platform/Least.h"

namespace {
bool s_cullingOff = false;
} // namespace

QF_LEAST bool Sprite_InitTextures() {
    return true;
}
QF_LEAST void Sprite_FreeAll() {}
QF_LEAST bool Sprite_Exists(int) {
    return false;
}
QF_LEAST float Sprite_GetPlaybackSpeed(int, bool* perGameFrame) {
    if (perGameFrame) *perGameFrame = false;
    return 1.0f;
}
QF_LEAST CSequence* Sprite_GetFrameSequence(int) {
    return nullptr;
}
QF_LEAST CSprite* Sprite_Data(int) {
    return nullptr;
}
QF_LEAST void Font_Init() {}
QF_LEAST void Font_ReleaseAll() {}
QF_LEAST void Text_Shutdown() {}
QF_LEAST void Text_ResetState() {}
QF_LEAST void Draw_Clear(std::uint32_t) {}
QF_LEAST void Sprite_FrameUpkeep() {}
QF_LEAST int Skeleton_ErrorCount() {
    return 0;
}
QF_LEAST const char* Skeleton_LastError() {
    return "";
}
// Sprites are not built: no sprite has collision bounds (an instance without a known shape
// collides with nothing) or frames to animate as a layer element.
QF_LEAST bool Sprite_GetCollisionBounds(int, SpriteCollisionBounds*) {
    return false;
}
QF_LEAST int Sprite_GetElementFrameCount(int) {
    return 0;
}
QF_LEAST void Font_InitSDFShaders() {}
// Nothing draws sprites yet; the flag is only kept for the state built-ins to read back.
QF_LEAST void Sprite_SetCullingOff(bool off) {
    s_cullingOff = off;
}
QF_LEAST bool Sprite_GetCullingOff() {
    return s_cullingOff;
}
// Without sprite frames every sprite has the one frame its bounds describe and a rectangle mask;
// the per-pixel stage then agrees with the box stages that ran before it.
QF_LEAST int Sprite_GetFrameCount(int) {
    return 1;
}
QF_LEAST int Sprite_GetCollisionKind(int) {
    return 0;
}
QF_LEAST bool Sprite_CollideSprite(const SpriteMaskPlacement&, const SpriteMaskPlacement&, bool) {
    return true;
}
QF_LEAST bool Sprite_CollideRectangle(const SpriteMaskPlacement&, float, float, float, float, bool) {
    return true;
}
QF_LEAST bool Sprite_CollideEllipse(const SpriteMaskPlacement&, float, float, float, float) {
    return true;
}
QF_LEAST bool Sprite_CollideLine(const SpriteMaskPlacement&, float, float, float, float, bool) {
    return true;
}
QF_LEAST bool Sprite_CollidePoint(const SpriteMaskPlacement&, float, float, bool) {
    return true;
}
// No sprite exists, so nothing is drawn; the culling switch and the drawing instance are not kept.
QF_LEAST void Sprite_Draw(int, float, float, float, float, float, float, std::uint32_t, float) {}
QF_LEAST void Sprite_DrawTiled(int, float, float, float, float, float, bool, bool, float, float, float, float,
                               std::uint32_t, float) {}
QF_LEAST void Sprite_DrawPart(int, float, int, int, int, int, float, float, float, float, std::uint32_t, float) {}
QF_LEAST void Sprite_DrawForInstance(int, CInstance*, bool) {}
QF_LEAST bool Sprite_GetOrigin(int, int* x, int* y) {
    *x = *y = 0;
    return false;
}
QF_LEAST void Sprite_SetOrigin(int, int, int) {}
QF_LEAST bool Sprite_GetSize(int, int* width, int* height) {
    *width = *height = 0;
    return false;
}
QF_LEAST bool Sprite_NineSliceEnabled(int) {
    return false;
}
QF_LEAST void Draw_SetCurrentInstance(CInstance*) {}
QF_LEAST bool Draw_GetCursorSprite(int*, float*) {
    return false;
}
// No surface can be made: the room draws straight into the window.
QF_LEAST int Surface_Create(int, int, int, int) {
    return -1;
}
QF_LEAST void Surface_Free(int, bool) {}
QF_LEAST bool Surface_Resize(int, int, int) {
    return false;
}
QF_LEAST bool Surface_Exists(int) {
    return false;
}
QF_LEAST int Surface_GetWidth(int) {
    return 0;
}
QF_LEAST int Surface_GetHeight(int) {
    return 0;
}
QF_LEAST int Surface_GetTexture(int) {
    return -1;
}
QF_LEAST void Surface_DrawStretched(int, float, float, float, float, std::uint32_t, float) {}
QF_LEAST bool Surface_SetTargetStage(int, int, int) {
    return false;
}
QF_LEAST bool Surface_ResetTarget() {
    return false;
}
QF_LEAST int Surface_StackDepth() {
    return 0;
}
// No font exists: text has no lines and no size, and nothing is drawn.
QF_LEAST int Font_GetCurrent() {
    return -1;
}
QF_LEAST void Font_SetCurrent(int) {}
QF_LEAST void Font_ResolveCurrent() {}
QF_LEAST void Text_LayoutLines(const char*, BlockList*, int, int, std::uint32_t, bool, int, float, float, float,
                               float* width, float* height) {
    if (width) *width = 0;
    if (height) *height = 0;
}
QF_LEAST void Text_DrawLayout(float, float, BlockList*, float, const void*, bool) {}
QF_LEAST void Text_MeasureWithFont(const char*, int, float, float, float, float* width, float* height) {
    if (width) *width = 0;
    if (height) *height = 0;
}

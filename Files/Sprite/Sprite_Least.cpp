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

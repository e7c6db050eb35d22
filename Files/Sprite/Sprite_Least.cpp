// Least bodies of drawing, sprites and text, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sprite/Sprite_Services.h"

#include "Platform/Least.h"

QF_LEAST CSequence* Sprite_GetFrameSequence(int) {
    return nullptr;
}
QF_LEAST void Sprite_FrameUpkeep() {}
QF_LEAST int Skeleton_ErrorCount() {
    return 0;
}
QF_LEAST const char* Skeleton_LastError() {
    return "";
}
// Precise tests are not built: the per-pixel stage agrees with the box stages that ran before it.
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

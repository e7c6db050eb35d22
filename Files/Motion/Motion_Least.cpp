// Least bodies of the tilemap collision tests: tilemap elements and their tile storage are not
// built yet, so no tilemap has a tile to meet (see Platform/Least.h).
#include "Files/Motion/Tilemap_Collision.h"

#include "Platform/Least.h"

QF_LEAST bool Tilemap_CollisionRect(float, float, float, float, int, TilemapHits*, bool) {
    return false;
}
QF_LEAST bool Tilemap_CollisionEllipse(float, float, float, float, int, TilemapHits*, bool) {
    return false;
}
QF_LEAST bool Tilemap_CollisionLine(float, float, float, float, int, TilemapHits*, bool) {
    return false;
}
QF_LEAST bool Tilemap_PointPlace(float, float, int, TilemapHits*) {
    return false;
}
QF_LEAST bool Tilemap_InstancePlace(CInstance*, float, float, int, TilemapHits*, bool) {
    return false;
}

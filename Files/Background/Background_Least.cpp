// Least bodies of backgrounds and tilesets, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Background/Background_Chunk.h"

#include "Platform/Least.h"

QF_LEAST bool Tileset_GetAnimation(int, int*, std::int64_t*) {
    return false;
}
QF_LEAST void Background_FreeAll() {}
QF_LEAST bool Tileset_GetDrawInfo(int, TilesetDrawInfo*) {
    return false;
}
QF_LEAST void Tileset_InitTextures() {}

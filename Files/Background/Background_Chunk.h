// Backgrounds and tilesets: the table of tileset records read from the BGND chunk, their lookups
// by index and name, freeing and restoring slots, and binding them to textures. Tilemaps, tile
// collisions, the asset lookup and the drawing of tiles read the table through this header.
#pragma once

#include "Files/Code/Function.h"

#include <cstdint>
#include <vector>

// One tileset: its image (a texture page entry, or a bitmap made at run time) and its tile
// layout. Tile ids hold tile count x frame count entries: entry t x frame count + f is the tile
// shown in frame f of tile t; a 0 ends a tile's frame list early.
class CBackground {
public:
    std::int32_t width = 0, height = 0;
    bool chunkFlag1 = false, chunkFlag2 = false;
    bool preload = false;
    std::int32_t texture = -1;
    const std::uint8_t* bitmap = nullptr;
    const std::uint8_t* pageEntry = nullptr; // 22 bytes; in the data file unless entryOwned
    bool entryOwned = false;
    std::int32_t tileWidth = 0, tileHeight = 0;
    std::int32_t tileSeparationX = 0, tileSeparationY = 0;
    std::int32_t tileBorderX = 0, tileBorderY = 0;
    std::int32_t tileColumns = 0;
    std::int32_t frameCount = 0;
    std::int32_t tileCount = 0;
    std::int32_t spriteIndex = -1;
    std::int64_t frameLength = 0; // microseconds
    const std::uint32_t* tileIds = nullptr;

    // The texture page index of the entry, or the record's own texture without one.
    std::int32_t TexturePage() const;
};

// Reads the BGND chunk: its data, its length and the image base (offsets inside are absolute).
// Entries, names, page entries and tile id lists that do not lie in the image are reported on the
// debug console ("Chunk BGND: ...") and the damaged part is left out.
bool Background_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

CBackground* Background_Get(int index);
bool Background_Exists(int index);
int Background_Find(const char* name);          // the lowest slot with exactly that name, else -1
const char* Background_GetName(int index);      // "<undefined>" for an invalid or empty slot
void Background_ListIds(std::vector<int>& out); // occupied slots, ascending
bool Background_Free(int index);
int Background_CountLoaded();
void Background_Restore(int index);
int Background_Count();

// A tileset's tile animation: the number of animation frames and the time of one frame in
// microseconds; false when the tileset does not exist or has no animation.
bool Tileset_GetAnimation(int tileset, int* frames, std::int64_t* frameMicros);

// The backgrounds and tilesets: freed before a data file is read; the tilesets' textures at start-up.
void Background_FreeAll();
void Tileset_InitTextures();
// The script built-ins tileset_get_texture, tileset_get_uvs, tileset_get_name and tileset_get_info,
// handed to the layer registrar, which adds them at their place among its own.
void Function_Tileset_Register(BuiltinRowSink add);

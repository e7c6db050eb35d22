// The background and tileset chunk reader (BGND).
#pragma once

#include <cstdint>

// Reads the BGND chunk: its data, its length and the image base (offsets inside are absolute).
bool Background_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

// A tileset's tile animation: the number of animation frames and the time of one frame in
// microseconds; false when the tileset does not exist or has no animation.
bool Tileset_GetAnimation(int tileset, int* frames, std::int64_t* frameMicros);

// What tile drawing reads of a tileset (image, tile grid, frame table, texture); false when the
// tileset does not exist.
struct TilesetDrawInfo;
bool Tileset_GetDrawInfo(int tileset, TilesetDrawInfo* out);

// The backgrounds and tilesets: freed at the game's end; the tilesets' textures at start-up.
void Background_FreeAll();
void Tileset_InitTextures();

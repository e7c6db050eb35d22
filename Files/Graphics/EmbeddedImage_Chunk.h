// The embedded images (EMBI): named images that the runner itself draws (particle shapes, the
// fallback texture shown while a page loads), each placed on a texture page by its page entry.
#pragma once

#include <cstdint>

struct TexturePageEntry;

// Reads the EMBI chunk: its data, its length and the image base (offsets inside are absolute).
// False for a version other than 1.
bool EmbeddedImage_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// The first image whose name contains name (substring set) or equals it; null for a null name.
TexturePageEntry* EmbeddedImage_Find(const char* name, bool substring);
int EmbeddedImage_Count();
// The table is emptied (the end of a game).
void EmbeddedImage_Clear();

// The font table: the fonts of the data file and those added at run time, by index; the FONT
// reader; and the distance-field passes that text drawers bracket their glyphs with.
#pragma once

#include "Files/Font/Font_Chunk.h"

#include <cstdint>
#include <vector>

class CFontQF;
struct FontEffectParams;

// Scripts hold fonts as references of this type.
constexpr std::uint32_t kRefTypeFont = 0x1000006;

CFontQF* Font_Data(int index);
bool Font_Exists(int index);
int Font_Count();
int Font_Find(const char* name);
const char* Font_GetName(int index);
bool Font_Delete(int index);
int Font_AddSprite(int spriteIndex, int first, int proportional, int separation);
int Font_AddSpriteExt(int spriteIndex, const char* utf8Map, int proportional, int separation);
bool Font_ReplaceSprite(int fontIndex, int spriteIndex, int first, int proportional, int separation);
bool Font_ReplaceSpriteExt(int fontIndex, int spriteIndex, const char* utf8Map, int proportional, int separation);
// An outline font from a font file at a point size; its index, or -1.
int Font_AddTTF(const char* fileName, float size, bool bold, bool italic, int first, int last);
void Font_CollectIds(std::vector<std::int32_t>* ids);
int Font_DataFileCount();
void Font_RestoreDataFileFont(int index);
// The table as an array of pointers (for reference checks of the built-ins).
void* const* Font_Table();

// The font resource built-ins, for the resource registrar to add at their places: font_set_cache_size
// alone, then the rest (font_exists, the getters, font_add and its family, font_delete);
// Function_FontResource_Register adds both.
void Function_FontResource_RegisterCacheSize();
void Function_FontResource_RegisterFonts();
void Function_FontResource_Register();

// The system fonts folder: a name (or name + ".ttf") among the Linux font folders.
bool Font_FileExists(const char* name);
std::uint8_t* Font_LoadFile(const char* name, std::size_t* size);

// Distance-field text: shaders, passes.
bool Font_NeedsShadowPass(CFontQF* font, const FontEffectParams* block);
void Font_BeginSDF(CFontQF* font, bool shadowPass, const FontEffectParams* block);
void Font_EndSDF();
// The active distance-field shader kind: -1 none, 0 plain, 1 effect, 2 blur.
int Font_ActiveSDFKind();

// Texture groups: named sets of texture pages loaded and unloaded together, with the sprites,
// fonts and tilesets whose images lie on them. Kind 0 groups of the data file count as loaded
// from the start; kind 1 groups are loaded on request; kind 3 groups are added by scripts and own
// their pages. A group's loaded, fetched and failed flags are derived from its pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TextureGroup {
    std::string name;
    std::string folder;                 // kinds 0 and 1: folder of the page files
    std::vector<std::string> pagePaths; // kind 3: per page, its image file ("" for a buffer page)
    std::vector<int> pageBuffers;       // kind 3: per page, the buffer holding its image (-1 none)
    std::string extension;              // kinds 0 and 1: extension of the page files
    std::int32_t kind = 0;
    std::uint8_t inUse = 0;
    std::uint8_t loaded = 0;
    std::uint8_t fetched = 0;
    std::uint8_t failed = 0;
    std::vector<std::int32_t> pages; // texture ids (TXTR indices until the remap)
    std::vector<std::int32_t> sprites, fonts, tilesets;
};

constexpr const char* kInternalGroupPrefix = "__ZD__";

// Reads the TGIN chunk (absolute offsets inside): false for a version above 1.
bool TextureGroup_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
// After the TXTR chunk: page indices become texture ids, and the pages learn their group.
void TextureGroup_RemapTextureIds();
void TextureGroup_MarkInternal();
int TextureGroup_Count();
TextureGroup* TextureGroup_Get(int index);
TextureGroup* TextureGroup_FindByName(const char* name, int* index);
TextureGroup* TextureGroup_FindByTexture(int textureId);
void TextureGroup_UpdateState(int index);
// The value of texturegroup_get_status: -1 none, 0 unloaded, 1 loading, 2 loaded, 3 fetched.
int TextureGroup_GetStatus(int index);
// A new kind-3 slot (the table grows by 5 when the free indices run out).
TextureGroup* TextureGroup_Add(int* index);
bool TextureGroup_Delete(int index);
// Empties the table (end of a game).
void TextureGroup_FreeAll();

// The texture debug level of texture_debug_messages: 0 logs nothing, 1 logs textures of a group
// as they are set up in or released from video memory, 2 or more also textures of no group.
extern int g_TextureDebugLevel;
struct NativeTexture;
void Texture_LogUnpacked(const NativeTexture* texture);
void Texture_LogFlushed(const NativeTexture* texture);

// What deleting an added group does to the sprites, fonts and tilesets it lists: each index gets
// back what the data file defined for it, or is deleted when it was made at run time. The drawing
// area installs these; a null hook leaves the asset as it is.
struct TextureGroupAssetHooks {
    void (*restoreOrDeleteSprite)(int spriteIndex) = nullptr;
    void (*restoreOrDeleteFont)(int fontIndex) = nullptr;
    void (*restoreOrFreeTileset)(int tilesetIndex) = nullptr;
};
extern TextureGroupAssetHooks g_TextureGroupAssetHooks;

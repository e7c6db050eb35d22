// The script built-ins over textures and texture groups: texture sizes and UVs of page entries,
// sprite frames' textures, UVs and descriptions, prefetching, flushing and readiness, the global
// texture scale, and loading, unloading, listing and querying texture groups.
#pragma once

struct RValue;
class CInstance;

#define QF_TEXTURE_BUILTIN(name) void name(RValue&, CInstance*, CInstance*, int, RValue*)
// The drawing area's runs.
QF_TEXTURE_BUILTIN(F_SpriteGetUVs);
QF_TEXTURE_BUILTIN(F_SpriteGetTexture);
QF_TEXTURE_BUILTIN(F_SpriteGetInfo);
QF_TEXTURE_BUILTIN(F_TextureGetWidth);
QF_TEXTURE_BUILTIN(F_TextureGetHeight);
QF_TEXTURE_BUILTIN(F_TexturePreload);
QF_TEXTURE_BUILTIN(F_TextureSetPriority);
QF_TEXTURE_BUILTIN(F_TextureGlobalScale);
QF_TEXTURE_BUILTIN(F_TextureGetUVs);
QF_TEXTURE_BUILTIN(F_TextureGroupAdd);
// The layer area's tileset run.
QF_TEXTURE_BUILTIN(F_TilesetGetTexture);
QF_TEXTURE_BUILTIN(F_TilesetGetUVs);
QF_TEXTURE_BUILTIN(F_TextureGroupDelete);
#undef QF_TEXTURE_BUILTIN

// The resource registrar's run of texture and texture-group built-ins (texture_is_ready to
// texture_debug_messages).
void Function_TextureResource_Register();

// Sprite definitions of texture groups added at run time: the "texture group style" a script hands
// texturegroup_add (a struct, or JSON text parsed into one) turned into bitmap sprites whose frames
// are page entries on the group's pages, with their boxes, masks and nine-slice settings.
#pragma once

#include <string>

struct RValue;
struct TextureGroup;

// The last problem met by the parser (each problem is also printed on the console).
extern std::string SpriteDef_LastError;
// Level 1: the style's "sprites" become sprites listed in the group; false when the style holds
// a key other than "sprites" (every sprite is still made).
bool SpriteDef_ParseStyle(TextureGroup* group, const RValue& style);
// Level 2: one sprite of the definition struct under the name; answers its sprite index.
int SpriteDef_CreateSprite(TextureGroup* group, const char* name, const RValue& definition);

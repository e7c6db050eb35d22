// The asset kinds and the lookups every area uses to turn a name, a number or a reference into an
// asset: the search by name over all kinds, names by kind and index, asset references, and the
// string-list argument of the tag built-ins.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;

enum AssetKind : int {
    kAssetObject = 0,
    kAssetSprite = 1,
    kAssetSound = 2,
    kAssetRoom = 3,
    kAssetPath = 4,
    kAssetScript = 5,
    kAssetFont = 6,
    kAssetTimeline = 7,
    kAssetShader = 8,
    kAssetSequence = 9,
    kAssetAnimCurve = 10,
    kAssetParticleSystem = 11,
    kAssetTilemap = 12,
    kAssetTileset = 13,
};

// The index of the first asset named exactly so (kinds searched in a fixed order), its kind in
// kind; -1 (kind untouched) when none. Scripts answer 100000 + their slot, built-ins their index.
int Asset_Find(const char* name, int* kind);
// The index of the asset of that kind named exactly so; -1 when none.
int Asset_FindOfKind(const char* name, int kind);
// The asset's name; null for a negative index, a kind without a table, or a missing asset.
const char* Asset_GetName(int index, int kind);
// An asset reference's payload (the index in the low 32 bits) with its kind; -1 for other values.
std::int64_t Asset_FromRef(const RValue& value, int* kind);
const char* Asset_KindName(int kind);
// The asset reference of the asset of that name, or the number -1.
void Asset_GetRefByName(const char* name, RValue* out);
// A string, or an array whose string elements are taken (others skipped); null with count 0 for
// anything else (a line on the debug console). The caller frees the list; the texts are borrowed.
const char** Arg_GetStringList(RValue* args, int index, const char* name, int* count);
// After a sprite's box, origin or mask changed: every instance of the current room, active or
// deactivated, that collides with the sprite (its mask, else its sprite) recomputes its box.
void Room_MarkSpriteUsers(int sprite);

// room_get_info(room, [views], [instances], [layers], [elements], [tilemap data], [live]): the room
// as a tree of plain structs (Function_RoomInfo.cpp).
void F_RoomGetInfo(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

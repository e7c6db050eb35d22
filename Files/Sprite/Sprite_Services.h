// Services of drawing, sprites and text that the runner shell, the instances and the script runtime
// call. The sprite object itself (sizes, origin, box, masks and the precise-test look-ups) is in
// Sprite_Class.h.
#pragma once

#include <cstdint>

class CSprite;
class CSequence;

bool Sprite_InitTextures();
// Empties the table (start of the chunk pass); Sprite_FreeAll also frees frame textures (shutdown).
void Sprite_Init();
void Sprite_FreeAll();
bool Sprite_Exists(int spriteIndex);
// Slots of the table (ids 0..count-1), of which the first come from the data file.
int Sprite_Count();
// The table as an array of pointers, null for an empty slot (for reference checks of the built-ins).
void* const* Sprite_Table();
int Sprite_DataFileCount();
int Sprite_CountLive();
// The slot's name, or "<undefined>" for an empty slot or an id out of range.
const char* Sprite_GetName(int spriteIndex);
// The id of a name, or -1.
int Sprite_Find(const char* name);
// Appends a slot with an empty sprite (null name: "__newsprite" and the id); answers the id.
int Sprite_New(const char* name);
// Counts edits to the sprite table and to any sprite's pixels, frames, origin or nine-slice
// settings (a slot made, filled again, given back or deleted, pixels replaced, assigned or
// merged): while the count stays, every sprite draws as it did, so a picture rendered from
// sprites may be kept.
void Sprite_NoteEdit();
std::uint64_t Sprite_Edits();
// The frame a draw of the sprite with this subimage shows; -1 for no such sprite.
int Sprite_FrameShown(int spriteIndex, double subimage);
// Appends a copy of a bitmap sprite with pixels of its own; -1 for no such sprite.
int Sprite_Duplicate(int spriteIndex);
// Frees the sprite and its name, leaving an empty slot; false for no such sprite.
bool Sprite_Delete(int spriteIndex);
// Removes the last slot when it is this one (a load that failed gives back the slot it opened).
void Sprite_GiveBack(int spriteIndex);
// The slot's sprite, a new empty one (named "__newsprite" and the id when the slot lost its name)
// when the slot is empty; null for an id out of range. Index and name are set.
CSprite* Sprite_Revive(int spriteIndex);
// The sprite's playback speed, and whether it is counted per game frame (else per second).
float Sprite_GetPlaybackSpeed(int spriteIndex, bool* perGameFrame);
// The sprite's own frame sequence (sprites whose frames are timed by a sequence), or null.
CSequence* Sprite_GetFrameSequence(int spriteIndex);
CSprite* Sprite_Data(int spriteIndex);
void Font_Init();
void Font_ReleaseAll();
void Text_Shutdown();
void Text_ResetState();
void Draw_Clear(std::uint32_t colour);
void Sprite_FrameUpkeep();
int Skeleton_ErrorCount();
const char* Skeleton_LastError();

// A sprite's collision bounds: the box (left, top, right, bottom) and the origin, in pixels.
struct SpriteCollisionBounds {
    float left = 0, top = 0, right = 0, bottom = 0;
    float originX = 0, originY = 0;
};
// The bounds of a sprite or mask, false when it does not exist.
bool Sprite_GetCollisionBounds(int spriteIndex, SpriteCollisionBounds* out);
// The number of frames a sprite element of a layer animates over (0: none).
int Sprite_GetElementFrameCount(int spriteIndex);
// After the chunk walk: the signed-distance-field font shaders.
void Font_InitSDFShaders();
// Sprite culling: when not off, a sprite whose scaled bounds lie outside the current view's clip
// rectangle is not drawn (gpu_set_sprite_cull turns it off and on).
void Sprite_SetCullingOff(bool off);
bool Sprite_GetCullingOff();

// What collisions read of a sprite beyond its bounds: the number of frames (0: it never
// collides) and the collision kind (0 rectangle, 1 per-pixel, 2 rotated rectangle, 3 skeleton).
int Sprite_GetFrameCount(int spriteIndex);
int Sprite_GetCollisionKind(int spriteIndex);
// A sprite's mask placed in the room: the frame, the instance's box, position, scale and angle.
struct SpriteMaskPlacement {
    int sprite = -1;
    int frame = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
};
// The per-pixel stage of the collision tests: whether a set mask pixel meets the other mask, the
// rectangle, the inscribed ellipse, the segment or the point. compat: whole-pixel arithmetic.
bool Sprite_CollideSprite(const SpriteMaskPlacement& a, const SpriteMaskPlacement& b, bool compat);
bool Sprite_CollideRectangle(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat);
bool Sprite_CollideEllipse(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2);
bool Sprite_CollideLine(const SpriteMaskPlacement& m, float x1, float y1, float x2, float y2, bool compat);
bool Sprite_CollidePoint(const SpriteMaskPlacement& m, float px, float py, bool compat);

// ---- What the layer drawing asks of drawing.
class CInstance;
// The instance whose Draw event runs (null between events).
void Draw_SetCurrentInstance(CInstance* instance);
CInstance* Draw_GetCurrentInstance();

// Sprite drawing for the compiled application: a negative sub-image takes self's image index
// (refused when self is not an instance); a missing sprite is reported.
void Draw_Sprite(CInstance* self, int sprite, float subimage, float x, float y);
void Draw_SpriteExt(CInstance* self, int sprite, float subimage, float x, float y, float xscale, float yscale,
                    float angle, std::uint32_t colour, float alpha);

// The built-ins over sprites as resources, for the resource registrar to add at their places: the
// queries (sprite_exists .. sprite_set_cache_size_ext), then the rest (sprite_get_tpe ..
// sprite_nineslice_create); Function_SpriteResource_Register adds both runs.
void Function_SpriteResource_RegisterQueries();
void Function_SpriteResource_RegisterEdits();
void Function_SpriteResource_Register();

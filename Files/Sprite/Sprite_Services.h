// Services of drawing, sprites and text that the runner shell and the script runtime call. Least bodies
// (Sprite_Least.cpp) until this subsystem is built: see Platform/Least.h.
#pragma once

#include <cstdint>

class CSprite;
class CSequence;

bool Sprite_InitTextures();
void Sprite_FreeAll();
bool Sprite_Exists(int spriteIndex);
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

// ---- What the layer drawing asks of sprite drawing.
class CInstance;
// Frame floor(index) mod count of the sprite, culled against the view unless culling is off.
void Sprite_Draw(int sprite, float imageIndex, float x, float y, float xscale, float yscale, float angle,
                 std::uint32_t colour, float alpha);
// The frame repeated across and/or down over the area (left, top, width, height).
void Sprite_DrawTiled(int sprite, float imageIndex, float x, float y, float xscale, float yscale, bool tileAcross,
                      bool tileDown, float left, float top, float width, float height, std::uint32_t colour,
                      float alpha);
void Sprite_DrawPart(int sprite, float imageIndex, int left, int top, int width, int height, float x, float y,
                     float xscale, float yscale, std::uint32_t colour, float alpha);
// The default drawing of an instance with its sprite (what draw_self draws); simple for an
// instance at scale 1 and angle 0.
void Sprite_DrawForInstance(int sprite, CInstance* instance, bool simple);
bool Sprite_GetOrigin(int sprite, int* x, int* y);
void Sprite_SetOrigin(int sprite, int x, int y);
bool Sprite_GetSize(int sprite, int* width, int* height);
bool Sprite_NineSliceEnabled(int sprite);
// The instance whose Draw event runs (null between events).
void Draw_SetCurrentInstance(CInstance* instance);
// The cursor sprite and its image index; false when none is set.
bool Draw_GetCursorSprite(int* sprite, float* imageIndex);

// ---- Surfaces, as the frame drawing keeps the application surface and views draw into them.
// (width, height, id or -1 for a new one, format) -> id, or -1.
int Surface_Create(int width, int height, int id, int format);
void Surface_Free(int id, bool flag);
bool Surface_Resize(int id, int width, int height);
bool Surface_Exists(int id);
int Surface_GetWidth(int id);
int Surface_GetHeight(int id);
int Surface_GetTexture(int id);
void Surface_DrawStretched(int id, float x, float y, float width, float height, std::uint32_t colour, float alpha);
bool Surface_SetTargetStage(int stage, int id, int depthId);
bool Surface_ResetTarget();
// Surfaces set as targets and not yet reset.
int Surface_StackDepth();

// ---- What text items ask of fonts and text.
struct BlockList;
int Font_GetCurrent();
void Font_SetCurrent(int font);
// Makes the current font (or the default one for a dead index) the one drawing uses.
void Font_ResolveCurrent();
// Lays text out in the current font into the list: frame size, alignment (low byte horizontal,
// next byte vertical), wrap and its mode, spacings; the widest line and the total height.
void Text_LayoutLines(const char* text, BlockList* lines, int frameWidth, int frameHeight, std::uint32_t alignment,
                      bool wrap, int wrapMode, float charSpacing, float lineSpacing, float paragraphSpacing,
                      float* width, float* height);
// Draws laid-out lines at (x, y) in the draw colour and alpha.
void Text_DrawLayout(float x, float y, BlockList* lines, float charSpacing, const void* effect, bool baseline);
// The size of text drawn unwrapped in a font.
void Text_MeasureWithFont(const char* text, int font, float charSpacing, float lineSpacing, float paragraphSpacing,
                          float* width, float* height);

// Sprites made at run time: added or replaced from image files of the save area or the bundle,
// "data:" addresses and web downloads (sprite_add, sprite_replace), added in the background with
// the image-loaded event (sprite_add_ext), made from surfaces, merged, assigned and given alpha
// from another sprite, and the convex hull of a frame's opaque pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CBitmap32;
class CSprite;
struct TexturePageEntry;
struct SpriteFrameBitmap;
struct SpriteLoadRequest;
struct HTTP_REQ_CONTEXT;

// The image-loaded asynchronous event (Other 60).
constexpr int kImageLoadedEvent = 60;

// sprite_add: a new slot loaded from a file, a "data:" address or a download; the new id or -1.
int Sprite_AddFromFile(const char* source, int imageCount, int collisionKind, bool removeBackground, bool smooth,
                       int xOrigin, int yOrigin);
// Downloads that a native extension starts through the runner interface: a record for a new sprite
// slot (its index out) holding the id and then the caller's third, first, second and fourth
// integers, which the completion reads as image count, x origin, y origin and flags as sprite_add
// takes them (bit 0 precise collisions, bit 1 background removal, bit 2 smoothing); the completion
// the request is given (the image-loaded map and the sprite from the body; 60) and its cleanup (the
// record freed).
void* Sprite_NewDownloadRecord(int* spriteIndex, int first, int second, int third, int fourth);
int Sprite_DownloadComplete(HTTP_REQ_CONTEXT* request, void* record, int* mapIndex);
void Sprite_DownloadRelease(HTTP_REQ_CONTEXT* request);
// sprite_replace: loads into an existing slot; false at once for downloads (replaced on arrival).
bool Sprite_Replace(int index, const char* source, int imageCount, int collisionKind, bool removeBackground,
                    bool smooth, int xOrigin, int yOrigin);
// sprite_add_ext: a slot at once, the image read and decoded in the background and finished by the
// texture load manager, reported through the image-loaded event; the new id or -1.
int Sprite_AddExt(const char* source, int imageCount, int xOrigin, int yOrigin, bool prefetch);
// The texture load manager's hooks for requests made by Sprite_AddExt (set at start-up).
void Sprite_InstallLoadHooks();
// Finishes an image request in the slot's sprite: one texture, cropped frames, the box.
bool Sprite_OnAsyncLoaded(int index, SpriteLoadRequest* request);

// A picture converted for a frame: with background removal the colour of its bottom-left pixel
// becomes transparent (edges smoothed when asked), otherwise the pixels keep their alpha; null
// when there is no picture.
SpriteFrameBitmap* Sprite_ConvertPicture(const std::uint32_t* pixels, int width, int height, bool removeBackground,
                                         bool smooth);

// The placeholder picture of a new player: a circle of radius 32 in the draw colour, smoothed, on
// a transparent ground, loaded into the slot's sprite; the index, or -1 when no surface could be
// drawn into (an empty slot is left alone).
int Sprite_MakePlaceholder(int index);

// A file of the save area, else of the bundle, whole; empty when neither has it.
std::vector<std::uint8_t> Sprite_ReadFile(const char* name);

// ---- The readers of image bytes, shared by the loaders (and their fuzz target).
// The pixels of a PNG, JPEG, GIF or DXT5 DDS blob told by its first bytes (freed with
// Image_FreePixels), or null; a DDS sets the image count to 1.
std::uint8_t* Sprite_DecodeImage(const std::uint8_t* data, std::uint32_t size, int* width, int* height,
                                 int* imageCount);
// The bytes of a "data:" address (the base64 text after its first comma; QF_FREE), or null.
std::uint8_t* Sprite_DataAddressBytes(const char* source, std::size_t* size);
// The strip in 32 bits as the frames take it, or null (with the console line) when it has no image.
CBitmap32* Sprite_ConvertStrip(const std::uint32_t* pixels, int width, int height, bool removeBackground, bool smooth);
// Equal frames of the strip (at least one, at most one per column; the columns left over at the
// right are dropped) in a new list (QF_FREE, each frame deleted); answers their number.
int Sprite_CutStrip(const CBitmap32& strip, int imageCount, SpriteFrameBitmap*** frames);
// Each of the frames (at least one, at most one per column) cropped to its opaque area: the page
// entries (texture -1) and the union of the crops in frame coordinates (left, right, top, bottom);
// answers the number of frames.
int Sprite_CropFrames(const std::uint32_t* pixels, int width, int height, int frames, TexturePageEntry* entries,
                      float bounds[4]);

// A texture of its own made from another texture's pixels read back; -1 when that texture is
// missing, not ready or not of 32-bit pixels.
int Sprite_CopyTexture(int texture);

// sprite_assign: the destination becomes a copy of the source; false when either is missing.
bool Sprite_Assign(int destination, int source);

// The convex hull of a frame's opaque pixels inside the box, thinned to at most maxPoints points
// when maxPoints > 0: x0, y0, x1, y1, ... in frame pixels; empty when there is nothing to outline.
std::vector<float> SpriteHull_Build(int index, int maxPoints, int frame);

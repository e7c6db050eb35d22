// Drawing sprites: the frame of a fractional sub-image, the frustum test before any vertex, and
// each transform handed to the textured quads through the frame's page entry or frame texture;
// nine-slice sprites hand their frames to the nine-slice drawing (Sprite_NineSlice.cpp).
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Vector_Draw.h"

#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Matrices.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/TexturedQuads.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Debug/Profiler.h"
#include "Files/Object/Instance.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
constexpr const char* kNineSliceRefused =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

// Only the textured quads take radians. The skeleton, vector and nine-slice calls are handed the
// angle in degrees, so converting earlier in a draw would turn those forms by the wrong amount.
// For example, 90 becomes about 1.5708.
float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

// Keeps a null pointer out of the %s of the console messages, where it would be undefined
// behaviour.
const char* NameOf(const CSprite* s) {
    return s->name ? s->name : "";
}

// Frame textures hold the whole frame; -1 when there is none.
int FrameTexture(const CSprite* s, int frame) {
    // Only the upper bound is tested, so the frame must already be reduced to 0 or more, which the
    // callers leave to FrameOf.
    return s->frameTextures && frame < s->frameTextureCount ? s->frameTextures[frame] : -1;
}

// The SWF frame of the stretched and tiled forms: the sub-image truncated, reduced by the vector
// drawing itself.
int SwfFrame(float subimage) {
    // NaN is the one value that differs from itself. It becomes frame 0, because converting it to
    // int is undefined.
    if (!(subimage == subimage)) return 0;
    // 2147483520 is the largest float below 2^31, so the clamped value fits an int. 3.9 gives 3,
    // -1.7 gives -1 and 1e12 gives 2147483520.
    return int(std::fmax(std::fmin(std::trunc(subimage), 2147483520.0f), -2147483520.0f));
}

// The radius is in the units of x and y, before the world matrix, and the current draw depth
// serves as z. Either switch makes every sprite count as visible.
bool Culled(float x, float y, float radius) {
    if (g_SpriteSkipCulling || Sprite_GetCullingOff()) return false;
    return !Sprite_SphereVisible(x, y, Draw_GetCurrentDepth(), radius);
}
} // namespace

// Errs towards visible: a sphere that crosses a plane is kept, and so is one near a corner of the
// view that lies outside without being fully behind a single plane.
bool Sprite_SphereVisible(float x, float y, float z, float radius) {
    // 1. The centre through the world matrix, the radius by its largest axis.
    const float* w = Matrix_Ptr(kMatrixWorld);
    const float in[3] = {x, y, z};
    float c[4];
    Matrix_TransformPoint(w, in, c);
    // Taking the largest length keeps the sphere big enough under uneven scaling. A world matrix
    // that scales by 2, 3 and 1 gives 3, so a radius of 10 is tested as 30.
    float scale = 0;
    for (int col = 0; col < 3; ++col) {
        const float len = std::sqrt(w[col] * w[col] + w[4 + col] * w[4 + col] + w[8 + col] * w[8 + col]);
        if (len > scale) scale = len;
    }
    const float r = radius * scale;
    // 2. Outside any of the six planes of the view is not visible.
    const float* planes = GR_GetViewFrustum();
    // Without planes there is nothing to test against, so the sprite is drawn rather than dropped.
    if (!planes) return true;
    for (int p = 0; p < 6; ++p) {
        const float* q = planes + 4 * p;
        // The sum is the signed distance to the plane, positive on the inner side, and it is
        // comparable with r only when the plane's normal has unit length. With r = 10, a distance
        // of -12 is outside, while -8 still reaches into the view.
        if (q[0] * c[0] + q[1] * c[1] + q[2] * c[2] + q[3] < -r) return false;
    }
    return true;
}

// The result tells which route to draw by, not whether it worked. False means the sprite has no
// page entries, so the caller uses the frame texture, and entry is left unwritten. True with a
// null entry means the page is missing and already reported, so the caller must draw nothing.
bool CSprite::FrameEntry(int frame, TexturePageEntry** entry) const {
    if (!pageEntries) return false;
    *entry = frame < pageEntryCount ? pageEntries[frame] : nullptr;
    if (!*entry) g_OutputConsole->Output("Error: Texture page for %s is not loaded\n", NameOf(this));
    return true;
}

// Passing false for forInstance means a negative sub-image draws nothing on a sprite timed by a
// sequence.
void CSprite::Draw(float subimage, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                   float alpha) {
    DrawScaled(subimage, x, y, xs, ys, angle, colour, alpha, false);
}

void CSprite::DrawSimple(float subimage, float x, float y) {
    DrawUnscaled(subimage, x, y, false);
}

// Shared by Draw and DrawForInstance. The order of the tests matters: skeletons leave first with
// the raw index, then the frame is chosen and culled, and only then do vector, nine-slice and
// plain bitmap sprites part ways.
void CSprite::DrawScaled(float subimage, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                         float alpha, bool forInstance) {
    ProfilerScope timed(kProfileSection, 15); // SpriteDraw
    // Skeletons leave before the frame count and culling tests, so neither can stop them, and they
    // get the fractional index rather than a whole frame.
    if (kind == kSpriteSkeleton) {
        if (skeleton) skeleton->DrawFrame(subimage, x, y, xs, ys, angle, colour, alpha, this);
        return;
    }
    // An instance's own image index is drawn even below 0 on a sprite timed by a sequence.
    if (frameCount < 1 || (!forInstance && sequence && subimage < 0)) return;
    const int frame = FrameOf(subimage);
    // The radius grows with the larger scale by size, so mirroring does not shrink it: radius 10
    // with scales -3 and 1 is tested as 30. The angle plays no part, since turning a sphere about
    // its centre changes nothing.
    if (Culled(x, y, float(boundingRadius) * std::fmax(std::fabs(xs), std::fabs(ys)))) return;
    if (kind == kSpriteSwf || kind == kSpriteSvg)
        return Vector_Draw(*this, frame, float(originX), float(originY), x, y, xs, ys, angle, colour, alpha);
    if (NineSliceEnabled()) {
        // Nine-slice drawing takes a target size instead of scales: a width of 64 at scale 1.5 is
        // passed as 96. A negative scale arrives as a negative size.
        DrawNineSlice(x, y, float(width) * xs, float(height) * ys, angle, colour, alpha, frame, false);
        return;
    }
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        // A null entry ends the draw quietly here, because FrameEntry has already reported it. It
        // must not fall through to the frame textures.
        if (entry &&
            !GR_Texture_DrawItem(entry, float(originX), float(originY), x, y, xs, ys, Radians(angle), colour, alpha))
            g_OutputConsole->Output(forInstance ? "Error attempting to draw sprite (3) %s\n"
                                                : "Error attempting to draw sprite %s\n",
                                    NameOf(this));
        return;
    }
    // Reached only by sprites without page entries. The texture may be -1 here when the frame has
    // none.
    if (!GR_Texture_Draw(FrameTexture(this, frame), float(originX), float(originY), x, y, xs, ys, Radians(angle),
                         colour, alpha))
        g_OutputConsole->Output(forInstance ? "Error attempting to draw sprite (4) %s\n"
                                            : "Error attempting to draw sprite %s\n",
                                NameOf(this));
}

// The same order of tests as DrawScaled, with scale 1, angle 0, white and full alpha. Changes to
// one path usually belong in both.
void CSprite::DrawUnscaled(float subimage, float x, float y, bool forInstance) {
    ProfilerScope timed(kProfileSection, 16); // SpriteDrawSimple
    if (kind == kSpriteSkeleton) {
        if (skeleton) skeleton->DrawFrame(subimage, x, y, 1, 1, 0, 0xFFFFFF, 1, this);
        return;
    }
    if (frameCount < 1 || (!forInstance && sequence && subimage < 0)) return;
    const int frame = FrameOf(subimage);
    if (Culled(x, y, float(boundingRadius))) return;
    if (kind == kSpriteSwf || kind == kSpriteSvg)
        return Vector_Draw(*this, frame, float(originX), float(originY), x, y, 1, 1, 0, 0xFFFFFF, 1);
    if (NineSliceEnabled()) {
        DrawNineSlice(x, y, float(width), float(height), 0, 0xFFFFFF, 1.0f, frame, false);
        return;
    }
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        // The simple quad has no origin argument, so the origin is subtracted first: x = 100 with
        // an origin of 16 starts the quad at 84.
        if (entry && !GR_Texture_DrawItemSimple(entry, x - float(originX), y - float(originY)))
            g_OutputConsole->Output(forInstance ? "Error attempting to draw sprite (9) %s\n"
                                                : "Error attempting to draw sprite (7) %s\n",
                                    NameOf(this));
        return;
    }
    if (!GR_Texture_DrawSimple(FrameTexture(this, frame), x - float(originX), y - float(originY)))
        g_OutputConsole->Output(forInstance ? "Error attempting to draw sprite (8) %s\n"
                                            : "Error attempting to draw sprite (6) %s\n",
                                NameOf(this));
}

namespace {
// A skeleton sprite drawn for an instance sees a continuous index: the frames the image animation
// took off or added when it wrapped the index are added back, and then let go.
float SkeletonIndex(CInstance* i) {
    // Reading the index uses up the pending frames, so this must run once per draw. If a wrap took
    // off 10 frames and left the index at 0.5, the first call gives 10.5 and a second would give
    // 0.5.
    const float index = i->GetImageIndex() + i->m_pendingFrameDelta;
    i->m_pendingFrameDelta = 0;
    return index;
}
} // namespace

void CSprite::DrawForInstance(CInstance* i) {
    // The scope is a named local so that it lasts until the draw returns. An unnamed temporary
    // would end before the draw began.
    SkeletonDrawScope own(i);
    // SkeletonIndex is evaluated only for skeleton sprites, so other kinds leave the instance's
    // pending frames untouched.
    DrawScaled(kind == kSpriteSkeleton ? SkeletonIndex(i) : i->GetImageIndex(), i->x, i->y, i->image_xscale,
               i->image_yscale, i->image_angle, i->image_blend, i->image_alpha, true);
}

void CSprite::DrawForInstanceSimple(CInstance* i) {
    SkeletonDrawScope own(i);
    if (kind == kSpriteSkeleton) return DrawUnscaled(SkeletonIndex(i), i->x, i->y, true);
    // The image index is truncated rather than floored here.
    const float index = std::trunc(i->GetImageIndex());
    // Folds a negative index into the frame range. With 4 frames, -1 becomes -1 + 4 = 3, and -4
    // becomes 0 + 4 = 4, which the outer fmod brings back to 0. An index of -0.5 was truncated to
    // zero above, so it shows frame 0. The frameCount test avoids a remainder by zero.
    DrawUnscaled(index < 0 && frameCount > 0
                     ? std::fmod(std::fmod(index, float(frameCount)) + float(frameCount), float(frameCount))
                     : index,
                 i->x, i->y, true);
}

// Draws a rectangle cut from the frame, with its own colour for each corner. Only bitmap sprites
// are taken; other kinds draw nothing, without a message.
void CSprite::DrawGeneral(float subimage, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4,
                          float alpha) {
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Error_Report("%s", kNineSliceRefused);
        return;
    }
    const int frame = FrameOf(subimage);
    const float a = Radians(angle), dw = w * xs, dh = h * ys;
    // The centre of the turned rectangle, with y growing downwards and angles running
    // anticlockwise. For a 40 by 20 piece at 90 degrees it lies at x + 10, y - 20.
    const float cx = x + (dw * std::cos(a) + dh * std::sin(a)) / 2, cy = y + (dh * std::cos(a) - dw * std::sin(a)) / 2;
    // Half the diagonal reaches every corner at any angle: a 30 by 40 piece gives 25. The sprite's
    // own bounding radius would not fit, since the piece is placed by its corner and not by the
    // origin.
    if (Culled(cx, cy, std::sqrt(dw * dw + dh * dh) / 2)) return;
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry && !GR_Texture_DrawItemGeneral(entry, left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite (14) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_DrawGeneral(FrameTexture(this, frame), left, top, w, h, x, y, xs, ys, a, c1, c2, c3, c4, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (15) %s\n", NameOf(this));
}

// Like DrawGeneral with one colour and no rotation, but without the frustum test, so pieces
// outside the view are still handed on.
void CSprite::DrawPart(float subimage, float left, float top, float w, float h, float x, float y, float xs, float ys,
                       std::uint32_t colour, float alpha) {
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Error_Report("%s", kNineSliceRefused);
        return;
    }
    const int frame = FrameOf(subimage);
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry && !GR_Texture_DrawItemPart(entry, left, top, w, h, x, y, xs, ys, 0, colour, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite (12) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_DrawPart(FrameTexture(this, frame), left, top, w, h, x, y, xs, ys, 0, colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (13) %s\n", NameOf(this));
}

void CSprite::DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      std::uint32_t colour, float alpha) {
    // The kind is not tested here; what decides is whether the sprite has page entries.
    if (frameCount < 1 || (sequence && subimage < 0)) return;
    if (NineSliceEnabled()) {
        Error_Report("%s", kNineSliceRefused);
        return;
    }
    // Sprites drawn from frame textures have no entry to map onto the points.
    TexturePageEntry* entry = nullptr;
    if (!FrameEntry(FrameOf(subimage), &entry) || !entry) return;
    if (!GR_Texture_DrawItemPos(entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (5) %s\n", NameOf(this));
}

// Scales the frame to w by h with its corner at the point given. The size test is written as a
// negated comparison so that NaN is refused too, and testing the sprite's width and height keeps
// the divisions below from dividing by zero.
void CSprite::DrawStretched(float subimage, float x, float y, float w, float h, std::uint32_t colour, float alpha) {
    // A negative size never mirrors.
    if (!(w > 0) || !(h > 0) || width <= 0 || height <= 0) return;
    if (frameCount < 1 || (sequence && subimage < 0) || kind == kSpriteSkeleton) return;
    const int frame = FrameOf(subimage);
    // The frame's top-left corner at (x, y).
    if (kind == kSpriteSwf || kind == kSpriteSvg)
        return Vector_Draw(*this, kind == kSpriteSwf ? SwfFrame(subimage) : frame, 0, 0, x, y, w / float(width),
                           h / float(height), 0, colour, alpha);
    if (NineSliceEnabled()) {
        // The size is passed as it stands, and the last argument is true, unlike in DrawScaled and
        // DrawUnscaled, where the position is that of the origin.
        DrawNineSlice(x, y, w, h, 0, colour, alpha, frame, true);
        return;
    }
    // A 64 pixel wide sprite stretched to 160 gets a scale of 2.5. The origin is passed as 0, 0
    // below, so it does not shift the result.
    const float xs = w / float(width), ys = h / float(height);
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry && !GR_Texture_DrawItem(entry, 0, 0, x, y, xs, ys, 0, colour, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite (10) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_Draw(FrameTexture(this, frame), 0, 0, x, y, xs, ys, 0, colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (11) %s\n", NameOf(this));
}

void CSprite::DrawTiled(float subimage, float x, float y, float xs, float ys, bool tileX, bool tileY, float areaLeft,
                        float areaTop, float areaWidth, float areaHeight, std::uint32_t colour, float alpha) {
    if (frameCount < 1 || (sequence && subimage < 0) || kind == kSpriteSkeleton) return;
    // Vector sprites leave before the nine-slice test, so they are never refused by it. Only the
    // SWF kind gets the truncated sub-image; SVG goes through FrameOf.
    if (kind == kSpriteSwf || kind == kSpriteSvg)
        return Vector_DrawTiled(*this, kind == kSpriteSwf ? SwfFrame(subimage) : FrameOf(subimage), x, y, xs, ys, tileX,
                                tileY, areaLeft, areaTop, areaWidth, areaHeight, colour, alpha);
    if (NineSliceEnabled()) {
        Error_Report("%s", kNineSliceRefused);
        return;
    }
    const int frame = FrameOf(subimage);
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        // The repetition is left to the quad call, which gets the tiling directions and the area.
        // No frustum test is made here.
        if (entry && !GR_Texture_DrawItemTiled(entry, float(originX), float(originY), x, y, xs, ys, tileX, tileY,
                                               areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite (16) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_DrawTiled(FrameTexture(this, frame), float(originX), float(originY), x, y, xs, ys, tileX, tileY,
                              areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (17) %s\n", NameOf(this));
}

// ---- Entries of the compiled application (self is the calling object).

void Draw_Sprite(CInstance* self, int sprite, float subimage, float x, float y) {
    // A negative sub-image asks for the caller's own image index, so self is checked before it is
    // read. This comes before the sprite lookup, so a bad caller is reported even when the sprite
    // is missing too.
    if (subimage < 0) {
        if (!Instance_IsInstance(self)) {
            Error_Report("draw_sprite() can only be called with a negative index from an instance\n");
            return;
        }
        subimage = self->GetImageIndex();
    }
    CSprite* s = Sprite_Data(sprite);
    if (!s) {
        Error_Report("Unable to render sprite %d\n", sprite);
        return;
    }
    s->DrawSimple(subimage, x, y);
}

void Draw_SpriteExt(CInstance* self, int sprite, float subimage, float x, float y, float xscale, float yscale,
                    float angle, std::uint32_t colour, float alpha) {
    // The same rule as in Draw_Sprite: self is needed only for a negative sub-image, and any other
    // value works without a calling instance.
    if (subimage < 0) {
        if (!Instance_IsInstance(self)) {
            Error_Report("draw_sprite_ext() can only be called with a negative index from an instance\n");
            return;
        }
        subimage = self->GetImageIndex();
    }
    CSprite* s = Sprite_Data(sprite);
    if (!s) {
        Error_Report("Unable to render sprite %d\n", sprite);
        return;
    }
    // A skeleton sprite that is self's own poses self's skeleton state.
    SkeletonDrawScope own(Instance_IsInstance(self) && self->sprite_index == sprite ? self : nullptr);
    // The mask keeps the three colour bytes and drops the top one, so 0xFF112233 becomes 0x112233;
    // opacity comes from alpha alone.
    s->Draw(subimage, x, y, xscale, yscale, angle, colour & 0xFFFFFFu, alpha);
}

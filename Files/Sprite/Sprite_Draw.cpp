// Drawing sprites: the frame of a fractional sub-image, the frustum test before any vertex, and
// each transform handed to the textured quads through the frame's page entry or frame texture;
// nine-slice sprites draw their frames as nine cells that keep the borders at pixel size.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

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
#include "Files/Object/Instance.h"

#include <cmath>

namespace {
constexpr float kPi = 3.1415927f;
constexpr const char* kNineSliceRefused =
    "This function can't be used to draw sprites that have nine-slice drawing enabled";

float Radians(float degrees) {
    return degrees * kPi / 180.0f;
}

const char* NameOf(const CSprite* s) {
    return s->name ? s->name : "";
}

// Frame textures hold the whole frame; -1 when there is none.
int FrameTexture(const CSprite* s, int frame) {
    return s->frameTextures && frame < s->frameTextureCount ? s->frameTextures[frame] : -1;
}

bool Culled(float x, float y, float radius) {
    if (g_SpriteSkipCulling || Sprite_GetCullingOff()) return false;
    return !Sprite_SphereVisible(x, y, Draw_GetCurrentDepth(), radius);
}
} // namespace

bool Sprite_SphereVisible(float x, float y, float z, float radius) {
    // 1. The centre through the world matrix, the radius by its largest axis.
    const float* w = Matrix_Ptr(kMatrixWorld);
    const float in[3] = {x, y, z};
    float c[4];
    Matrix_TransformPoint(w, in, c);
    float scale = 0;
    for (int col = 0; col < 3; ++col) {
        const float len = std::sqrt(w[col] * w[col] + w[4 + col] * w[4 + col] + w[8 + col] * w[8 + col]);
        if (len > scale) scale = len;
    }
    const float r = radius * scale;
    // 2. Outside any of the six planes of the view is not visible.
    const float* planes = GR_GetViewFrustum();
    if (!planes) return true;
    for (int p = 0; p < 6; ++p) {
        const float* q = planes + 4 * p;
        if (q[0] * c[0] + q[1] * c[1] + q[2] * c[2] + q[3] < -r) return false;
    }
    return true;
}

bool CSprite::FrameEntry(int frame, TexturePageEntry** entry) const {
    if (!pageEntries) return false;
    *entry = frame < pageEntryCount ? pageEntries[frame] : nullptr;
    if (!*entry) g_OutputConsole->Output("Error: Texture page for %s is not loaded\n", NameOf(this));
    return true;
}

void CSprite::Draw(float subimage, float x, float y, float xs, float ys, float angle, std::uint32_t colour,
                   float alpha) {
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    const int frame = FrameOf(subimage);
    if (Culled(x, y, float(boundingRadius) * std::fmax(std::fabs(xs), std::fabs(ys)))) return;
    if (NineSliceEnabled()) {
        DrawNineSlice(x, y, float(width) * xs, float(height) * ys, angle, colour, alpha, frame, false);
        return;
    }
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry &&
            !GR_Texture_DrawItem(entry, float(originX), float(originY), x, y, xs, ys, Radians(angle), colour, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_Draw(FrameTexture(this, frame), float(originX), float(originY), x, y, xs, ys, Radians(angle),
                         colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite %s\n", NameOf(this));
}

void CSprite::DrawSimple(float subimage, float x, float y) {
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    const int frame = FrameOf(subimage);
    if (Culled(x, y, float(boundingRadius))) return;
    if (NineSliceEnabled()) {
        DrawNineSlice(x, y, float(width), float(height), 0, 0xFFFFFF, 1.0f, frame, false);
        return;
    }
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry && !GR_Texture_DrawItemSimple(entry, x - float(originX), y - float(originY)))
            g_OutputConsole->Output("Error attempting to draw sprite (7) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_DrawSimple(FrameTexture(this, frame), x - float(originX), y - float(originY)))
        g_OutputConsole->Output("Error attempting to draw sprite (6) %s\n", NameOf(this));
}

void CSprite::DrawForInstance(CInstance* i) {
    Draw(i->GetImageIndex(), i->x, i->y, i->image_xscale, i->image_yscale, i->image_angle, i->image_blend,
         i->image_alpha);
}

void CSprite::DrawForInstanceSimple(CInstance* i) {
    // The image index is truncated rather than floored here.
    const float index = std::trunc(i->GetImageIndex());
    DrawSimple(index < 0 && frameCount > 0
                   ? std::fmod(std::fmod(index, float(frameCount)) + float(frameCount), float(frameCount))
                   : index,
               i->x, i->y);
}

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
    const float cx = x + (dw * std::cos(a) + dh * std::sin(a)) / 2, cy = y + (dh * std::cos(a) - dw * std::sin(a)) / 2;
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

void CSprite::DrawStretched(float subimage, float x, float y, float w, float h, std::uint32_t colour, float alpha) {
    // A negative size never mirrors.
    if (!(w > 0) || !(h > 0) || width <= 0 || height <= 0) return;
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    const int frame = FrameOf(subimage);
    if (NineSliceEnabled()) {
        DrawNineSlice(x, y, w, h, 0, colour, alpha, frame, true);
        return;
    }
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
    if (frameCount < 1 || (sequence && subimage < 0) || kind != kSpriteBitmap) return;
    if (NineSliceEnabled()) {
        Error_Report("%s", kNineSliceRefused);
        return;
    }
    const int frame = FrameOf(subimage);
    TexturePageEntry* entry = nullptr;
    if (FrameEntry(frame, &entry)) {
        if (entry && !GR_Texture_DrawItemTiled(entry, float(originX), float(originY), x, y, xs, ys, tileX, tileY,
                                               areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
            g_OutputConsole->Output("Error attempting to draw sprite (16) %s\n", NameOf(this));
        return;
    }
    if (!GR_Texture_DrawTiled(FrameTexture(this, frame), float(originX), float(originY), x, y, xs, ys, tileX, tileY,
                              areaLeft, areaTop, areaWidth, areaHeight, colour, alpha))
        g_OutputConsole->Output("Error attempting to draw sprite (17) %s\n", NameOf(this));
}

void CSprite::DrawNineSlice(float x, float y, float w, float h, float angle, std::uint32_t colour, float alpha,
                            int frame, bool ignoreOrigin) {
    if (kind != kSpriteBitmap || frameCount <= 0 || !nineSlice) return;
    frame %= frameCount;
    if (frame < 0) frame += frameCount;
    const NineSliceSettings& n = *nineSlice;
    // 1. The frame's texture and where the frame lies on it.
    TexturePageEntry* entry = pageEntries && frame < pageEntryCount ? pageEntries[frame] : nullptr;
    const int texture = entry ? entry->texture : FrameTexture(this, frame);
    TextureRecord* record = GR_Texture_GetForDraw(texture, false, false, false, true);
    if (!record || !record->native || record->width <= 0 || record->height <= 0) return;
    float tx = 0, ty = 0, tw = float(width), th = float(height), px = 0, py = 0, pw = float(width), ph = float(height);
    if (entry) {
        tx = entry->xOffset, ty = entry->yOffset, tw = entry->drawnWidth, th = entry->drawnHeight;
        px = entry->x, py = entry->y, pw = entry->pageWidth, ph = entry->pageHeight;
    }
    if (pw <= 0 || ph <= 0 || tw <= 0 || th <= 0) return;
    const float TW = float(record->width), TH = float(record->height), rx = tw / pw, ry = th / ph;
    // 2. Columns and rows: the borders keep their size, the centre takes the rest; a drawn size
    // smaller than the borders cuts them, and borders larger than the sprite leave no centre.
    const float sx = w < 0 ? -1.0f : 1.0f, sy = h < 0 ? -1.0f : 1.0f, aw = std::fabs(w), ah = std::fabs(h);
    auto axis = [](float lo, float hi, float size, float drawn, float out[4], float dst[4]) {
        const float centre = size - lo - hi;
        float l = lo, r = hi, k = centre > 0 ? (drawn - lo - hi) / centre : 0;
        if (lo > drawn) {
            l = drawn, r = 0, k = 0;
        } else if (lo + hi > drawn) {
            r = drawn - lo, k = 0;
        }
        const float c = centre > 0 ? centre : 0;
        out[0] = 0, out[1] = l, out[2] = l + c, out[3] = l + c + r;
        dst[0] = 0, dst[1] = l, dst[2] = l + c * k, dst[3] = dst[2] + r;
    };
    float a[4], d[4], b[4], e[4];
    axis(float(n.left), float(n.right), float(width), aw, a, d);
    axis(float(n.top), float(n.bottom), float(height), ah, b, e);
    // 3. Texture coordinates, clamped to the trimmed image.
    float u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        const float ca = std::fmin(std::fmax(a[i], tx), tx + tw), cb = std::fmin(std::fmax(b[i], ty), ty + th);
        u[i] = (px * rx + (ca - tx)) / (TW * rx);
        v[i] = (py * ry + (cb - ty)) / (TH * ry);
    }
    // 4. Placement about the origin (scaled with the drawn size), turned about (x, y).
    const float ox = ignoreOrigin ? 0 : aw / float(width) * float(originX) * sx;
    const float oy = ignoreOrigin ? 0 : ah / float(height) * float(originY) * sy;
    const float ra = Radians(angle), c = std::cos(ra), s = std::sin(ra);
    auto place = [&](float X, float Y, float& outX, float& outY) {
        const float Px = X * sx - ox, Py = Y * sy - oy;
        outX = angle == 0 ? Px + x : Px * c + Py * s + x;
        outY = angle == 0 ? Py + y : -Px * s + Py * c + y;
    };
    std::uint32_t corners[4];
    Draw_GetCornerColours(colour, alpha, corners);
    const std::uint32_t word = corners[0];
    auto* vtx = static_cast<Vertex24*>(VertexBuilder_AllocVertices(kPrimTriangleList, record->native, 24, 54));
    if (!vtx) return;
    const bool mirrored = (sx < 0) != (sy < 0);
    const float z = Draw_GetCurrentDepth();
    int k = 0;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col) {
            float X[2], Y[2];
            float p[4][2];
            X[0] = d[col], X[1] = d[col + 1], Y[0] = e[r], Y[1] = e[r + 1];
            place(X[0], Y[0], p[0][0], p[0][1]); // top-left
            place(X[1], Y[0], p[1][0], p[1][1]); // top-right
            place(X[0], Y[1], p[2][0], p[2][1]); // bottom-left
            place(X[1], Y[1], p[3][0], p[3][1]); // bottom-right
            const float uv[4][2] = {{u[col], v[r]}, {u[col + 1], v[r]}, {u[col], v[r + 1]}, {u[col + 1], v[r + 1]}};
            static const int kOrder[2][6] = {{0, 1, 2, 2, 1, 3}, {2, 1, 0, 3, 1, 2}};
            // Edges and the centre in the hidden mode keep their vertices but cover nothing;
            // the other tiling modes are drawn stretched.
            static const int kRegion[3][3] = {{-1, 1, -1}, {0, 4, 2}, {-1, 3, -1}};
            const bool hidden = kRegion[r][col] >= 0 && n.tileModes[kRegion[r][col]] == 4;
            for (int q : kOrder[mirrored ? 1 : 0]) {
                const int at = hidden ? 0 : q;
                vtx[k++] = {uv[at][0], uv[at][1], word, p[at][0], p[at][1], z};
            }
        }
}

// ---- Entries of the compiled application (self is the calling object).

namespace {
bool SelfIsInstance(CInstance* self) {
    return self && reinterpret_cast<ZDObjectBase*>(self)->ObjectKind() == OBJECT_KIND_INSTANCE;
}
} // namespace

void Draw_Sprite(CInstance* self, int sprite, float subimage, float x, float y) {
    if (subimage < 0) {
        if (!SelfIsInstance(self)) {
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
    if (subimage < 0) {
        if (!SelfIsInstance(self)) {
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
    s->Draw(subimage, x, y, xscale, yscale, angle, colour & 0xFFFFFFu, alpha);
}

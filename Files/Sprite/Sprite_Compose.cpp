// Sprites built out of other pictures: one frame from a surface's pixels, one more frame added
// from a surface, the frames of another sprite appended, a whole sprite copied over another, the
// alpha of frames taken from another sprite's brightness, the frames read back from pages, and
// the round placeholder picture of a new player.
// Frames added this way belong to the destination: their textures and entries are made anew.
#include "Files/Sprite/Sprite_Load.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include "Files/Code/Error.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Sprite/Draw_Shapes.h"
#include "Files/Sprite/Surface_Draw.h"
#include "Files/Sprite/Surface_Table.h"
#include "Files/Platform/TBitmap.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// A copy of a frame bitmap at another size (nearest pixel).
SpriteFrameBitmap* Resampled(const SpriteFrameBitmap& from, int width, int height) {
    CBitmap32 view(from.pixels, from.width, from.height);
    CBitmap32 copy(view);
    copy.Resize(width, height);
    auto* out = new SpriteFrameBitmap(copy.GetWidth(), copy.GetHeight());
    if (out->Made() && out->ByteSize()) std::memcpy(out->pixels, copy.GetPixels(nullptr), out->ByteSize());
    return out;
}

SpriteFrameBitmap* Copied(const SpriteFrameBitmap& from) {
    auto* out = new SpriteFrameBitmap(from.width, from.height);
    if (out->Made()) std::memcpy(out->pixels, from.pixels, from.ByteSize());
    return out;
}

// Appends bitmaps to the frame bitmap list; false, the list as it was and the bitmaps still the
// caller's, when the longer list is refused (reported).
bool AppendBitmaps(CSprite& s, const std::vector<SpriteFrameBitmap*>& added) {
    const int n = s.frameBitmapCount + int(added.size());
    auto* list = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*) * std::size_t(n ? n : 1)));
    if (!list) return false;
    for (int i = 0; i < s.frameBitmapCount; ++i) list[i] = s.frameBitmaps[i];
    for (std::size_t i = 0; i < added.size(); ++i) list[s.frameBitmapCount + int(i)] = added[i];
    QF_FREE(s.frameBitmaps);
    s.frameBitmaps = list;
    s.frameBitmapCount = n;
    return true;
}

void DeleteBitmaps(const std::vector<SpriteFrameBitmap*>& bitmaps) {
    for (SpriteFrameBitmap* b : bitmaps) delete b;
}

// An entry's field times a scale, truncated (within the field's range).
std::int16_t Scaled(std::int16_t v, float scale) {
    return std::int16_t(std::clamp(std::trunc(float(v) * scale), -32768.0f, 32767.0f));
}

// The source's frames merged into a sprite whose frames live only in textures: copies of the
// source's textures, and copies of its entries on them, placed at the destination's size; an
// entry on a texture that is not the source's own (a page of the data file) keeps naming it.
void MergeTextureFrames(CSprite& s, const CSprite& source) {
    const float sx = float(s.width) / float(source.width), sy = float(s.height) / float(source.height);
    std::vector<std::int32_t> copies(std::size_t(std::max(source.frameTextureCount, 0)));
    for (std::size_t k = 0; k < copies.size(); ++k) copies[k] = Sprite_CopyTexture(source.frameTextures[k]);
    std::vector<TexturePageEntry> added;
    for (int i = 0; source.pageEntries && i < source.pageEntryCount; ++i) {
        TexturePageEntry e = source.pageEntries[i] ? *source.pageEntries[i] : TexturePageEntry{};
        e.drawnWidth = Scaled(e.drawnWidth, sx), e.xOffset = Scaled(e.xOffset, sx);
        e.drawnHeight = Scaled(e.drawnHeight, sy), e.yOffset = Scaled(e.yOffset, sy);
        for (std::size_t k = 0; k < copies.size(); ++k)
            if (source.frameTextures[k] == e.texture) {
                e.texture = std::int16_t(copies[k]);
                break;
            }
        added.push_back(e);
    }
    // The entries it holds already, made its own when they were shared, then the copies.
    const int held = s.pageEntries ? s.pageEntryCount : 0, n = held + int(added.size());
    auto** list = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * std::size_t(n ? n : 1)));
    auto* textures = static_cast<std::int32_t*>(
        QF_ALLOC(sizeof(std::int32_t) * std::size_t(std::max(s.frameTextureCount, 0) + int(copies.size()) + 1)));
    if (!list || !textures) { // refused (reported): the sprite stays as it was
        QF_FREE(list);
        QF_FREE(textures);
        for (std::int32_t t : copies)
            if (t >= 0) GR_Texture_Free(t);
        return;
    }
    int made = 0;
    for (int i = 0; i < n; ++i) {
        const TexturePageEntry* from = i < held ? s.pageEntries[i] : &added[std::size_t(i - held)];
        if (i < held && s.ownsPageEntries) {
            list[made++] = s.pageEntries[i];
            continue;
        }
        auto* e = static_cast<TexturePageEntry*>(QF_ALLOC(sizeof(TexturePageEntry)));
        if (!e) break; // refused (reported): the entries made so far
        *e = from ? *from : TexturePageEntry{};
        GR_Texture_RegisterEntry(e);
        list[made++] = e;
    }
    QF_FREE(s.pageEntries);
    s.pageEntries = list;
    s.pageEntryCount = s.ownedPageEntryCount = made;
    s.ownsPageEntries = true;
    for (int i = 0; i < s.frameTextureCount; ++i) textures[i] = s.frameTextures[i];
    for (std::size_t k = 0; k < copies.size(); ++k)
        textures[std::size_t(std::max(s.frameTextureCount, 0)) + k] = copies[k];
    QF_FREE(s.frameTextures);
    s.frameTextures = textures;
    s.frameTextureCount = std::max(s.frameTextureCount, 0) + int(copies.size());
    s.frameCount += source.frameCount;
    s.bboxLeft = std::min(s.bboxLeft, sx * source.bboxLeft), s.bboxRight = std::max(s.bboxRight, sx * source.bboxRight);
    s.bboxTop = std::min(s.bboxTop, sy * source.bboxTop), s.bboxBottom = std::max(s.bboxBottom, sy * source.bboxBottom);
}

// Drops the owned page entries (the frames then draw from their own textures).
void DropOwnedEntries(CSprite& s) {
    if (!s.ownsPageEntries) return;
    for (int i = 0; i < s.ownedPageEntryCount; ++i) {
        GR_Texture_UnregisterEntry(s.pageEntries[i]);
        QF_FREE(s.pageEntries[i]);
    }
    QF_FREE(s.pageEntries);
    s.pageEntries = nullptr;
    s.pageEntryCount = s.ownedPageEntryCount = 0;
    s.ownsPageEntries = false;
}

} // namespace

int CSprite::FrameTextureId(int frame) const {
    if (frame < 0 || frame >= frameCount) return -1;
    if (pageEntries) return frame < pageEntryCount && pageEntries[frame] ? pageEntries[frame]->texture : -1;
    return frameTextures && frame < frameTextureCount ? frameTextures[frame] : -1;
}

std::int64_t CSprite::GetFrameTPE(int frame) const {
    if (kind == kSpriteSwf || kind == kSpriteSvg || frameCount <= 0) return -1;
    const int f = FrameOf(float(frame));
    if (pageEntries)
        return f < pageEntryCount && pageEntries[f]
                   ? static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(pageEntries[f]))
                   : -1;
    return frameTextures && f < frameTextureCount ? frameTextures[f] : -1;
}

bool CSprite::ReadBackFrames() {
    if (kind != kSpriteBitmap || frameCount <= 0) return false;
    std::vector<SpriteFrameBitmap*> read;
    for (int i = 0; i < frameCount; ++i) {
        SpriteFrameBitmap* b = GenerateBitmapDataForFrame(i);
        if (!b) {
            for (SpriteFrameBitmap* r : read) delete r;
            return false;
        }
        read.push_back(b);
    }
    SpriteFrameBitmap** old = frameBitmaps;
    const int oldCount = frameBitmapCount;
    frameBitmaps = nullptr;
    frameBitmapCount = 0;
    if (!AppendBitmaps(*this, read)) { // refused (reported): the sprite keeps what it had
        frameBitmaps = old;
        frameBitmapCount = oldCount;
        DeleteBitmaps(read);
        return false;
    }
    // Textures of the old frames read their pixels: they are made again from the new ones first.
    if (oldCount > 0) BuildFrameTextures();
    for (int i = 0; i < oldCount; ++i) delete old[i];
    QF_FREE(old);
    return true;
}

void CSprite::LoadFromBitmap(const std::uint32_t* pixels, int w, int h, int collision, bool removeBackground,
                             bool smoothEdges, bool preloadFrames, int xOrigin, int yOrigin) {
    const std::int32_t keepIndex = index;
    const char* keepName = name;
    Reset();
    index = keepIndex, name = keepName;
    SpriteFrameBitmap* frame = Sprite_ConvertPicture(pixels, w, h, removeBackground, smoothEdges);
    if (!frame) return;
    frameCount = 1;
    width = w, height = h;
    bboxMode = kBBoxAutomatic;
    transparent = removeBackground;
    smooth = smoothEdges;
    preload = preloadFrames;
    collisionKind = collision;
    originX = xOrigin, originY = yOrigin;
    if (!AppendBitmaps(*this, {frame})) { // refused (reported): a sprite without frames
        delete frame;
        frameCount = 0;
        return;
    }
    BuildFrameTextures();
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::AddFromSurface(const std::uint32_t* pixels, int w, int h, bool removeBackground, bool smoothEdges) {
    SpriteFrameBitmap* frame = Sprite_ConvertPicture(pixels, w, h, removeBackground, smoothEdges);
    if (!frame) return;
    // 1. The first frame sets the size; later ones are stretched to it.
    if (frameCount <= 0) width = w, height = h;
    if (frame->width != width || frame->height != height) {
        SpriteFrameBitmap* stretched = Resampled(*frame, width, height);
        delete frame;
        frame = stretched;
    }
    // 2. The new last frame with a texture of its own; the others keep theirs. Refused (reported),
    // the sprite stays as it was.
    if (!AppendBitmaps(*this, {frame})) {
        delete frame;
        return;
    }
    ++frameCount;
    DropOwnedEntries(*this);
    if (auto* textures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * std::size_t(frameCount)))) {
        for (int i = 0; i < frameCount; ++i)
            textures[i] = frameTextures && i < frameTextureCount ? frameTextures[i] : -1;
        QF_FREE(frameTextures);
        frameTextures = textures;
        frameTextureCount = frameCount;
    }
    // A frame of the old list without a texture (none was ever made for it) gets one too.
    for (int i = 0; i < frameTextureCount && i < frameBitmapCount; ++i) {
        if (frameTextures[i] >= 0) continue;
        frameTextures[i] = frameBitmaps[i]->MakeTexture();
        if (preload && frameTextures[i] >= 0) GR_Texture_Prefetch(frameTextures[i]);
    }
    BuildFrameTPEs();
    // 3. The box: recomputed in the fixed modes, widened by the new frame's opaque area otherwise.
    if (bboxMode != kBBoxAutomatic || kind != kSpriteBitmap) {
        ComputeBoundingBox();
    } else if (frameCount == 1) {
        ComputeBoundingBox();
    } else {
        int o[4];
        frame->OpaqueBounds(o);
        bboxLeft = std::min(bboxLeft, float(o[0])), bboxTop = std::min(bboxTop, float(o[1]));
        bboxRight = std::max(bboxRight, float(o[2])), bboxBottom = std::max(bboxBottom, float(o[3]));
    }
    BuildPreciseMasks();
}

void CSprite::Merge(const CSprite& source) {
    // 1. Only sprites made or duplicated at run time take frames.
    if (frameCount <= 0) width = source.width, height = source.height;
    if (fromDataFile) {
        Error_Report("sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                     "dynamically");
        return;
    }
    // 2. A destination whose frames live only in textures takes copies of the source's textures.
    if (!frameBitmaps || frameBitmapCount == 0) {
        MergeTextureFrames(*this, source);
        BuildPreciseMasks();
        return;
    }
    // 3. The source's frames, copied or read back, at this sprite's size (the source may be this one).
    std::vector<SpriteFrameBitmap*> added;
    for (int j = 0; j < source.frameCount; ++j) {
        SpriteFrameBitmap* b = j < source.frameBitmapCount && source.frameBitmaps[j]
                                   ? Copied(*source.frameBitmaps[j])
                                   : source.GenerateBitmapDataForFrame(j);
        if (!b) b = new SpriteFrameBitmap(width, height);
        if (b->width != width || b->height != height) {
            SpriteFrameBitmap* stretched = Resampled(*b, width, height);
            delete b;
            b = stretched;
        }
        added.push_back(b);
    }
    if (!AppendBitmaps(*this, added)) { // refused (reported): the sprite stays as it was
        DeleteBitmaps(added);
        return;
    }
    frameCount += int(added.size());
    DropOwnedEntries(*this);
    BuildFrameTextures();
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
    if (source.frameCount <= 0) return;
    // Frames on shared pages, or without pixels of their own, must be duplicated first.
    if ((pageEntries && !ownsPageEntries) || !frameBitmaps || frameBitmapCount < frameCount) {
        Error_Report("sprite_set_alpha_from_sprite() requires the destination sprite to have been duplicated");
        return;
    }
    if ((source.pageEntries && !source.ownsPageEntries) || !source.frameBitmaps || source.frameBitmapCount <= 0) {
        Error_Report("sprite_set_alpha_from_sprite() requires the source sprite to have been duplicated");
        return;
    }
    for (int i = 0; i < frameCount; ++i) {
        const SpriteFrameBitmap* from = source.frameBitmaps[i % source.frameBitmapCount];
        SpriteFrameBitmap* to = frameBitmaps[i];
        if (!from || !to) continue;
        CBitmap32 target(to->pixels, to->width, to->height);
        const CBitmap32 alpha(from->pixels, from->width, from->height);
        target.SetAlphaFromBitmap(&alpha);
    }
    BuildFrameTextures();
    BuildFrameTPEs();
}

bool Sprite_Assign(int destination, int source) {
    const CSprite* from = Sprite_Data(source);
    if (!from || destination < 0 || destination >= Sprite_Count()) return false;
    if (destination == source) return true;
    CSprite* to = Sprite_Revive(destination);
    to->CopyFrom(*from);
    Sprite_Revive(destination);
    return true;
}

int Sprite_MakePlaceholder(int index) {
    // 1. A 64 x 64 surface as the target.
    const int surface = Surface_Create(64, 64, -1, kSurfaceRGBA8);
    if (surface < 0) return -1;
    if (!Surface_SetTargetStage(0, surface, -1)) {
        Surface_Free(surface, true);
        return -1;
    }
    // 2. A filled circle in the draw colour; the surface's own corner colour is keyed out.
    const std::uint32_t word = Draw_GetColour();
    Draw_EllipseColour(0, 0, 64, 64, word, word, false);
    VertexBuilder_Flush();
    std::vector<std::uint32_t> pixels;
    CSprite* sprite = Sprite_Data(index);
    if (sprite && GR_Surface_Screenshot_Part(surface, 0, 0, 64, 64, pixels))
        sprite->LoadFromBitmap(pixels.data(), 64, 64, kCollisionPrecise, true, true, false, 0, 0);
    // 3. The target and the surface go again.
    Surface_ResetTarget();
    Surface_Free(surface, true);
    return index;
}

// The sprite object: what it owns and its reset, copying, the bounding box and radius, collision
// masks built from frame pixels, the mask look-up of precise tests and frame read-back.
//
// Sections: frame bitmaps and mask blocks; reset and copying; bounding box and radius; masks (the
// rasteriser, collision masks, masks from runs, the look-up, the transformed box); frame read-back
// and frame bounds.
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Vector_Data.h"
#include "Files/Sprite/Vector_Draw.h"

#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Option/Options.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Start values for the smallest and largest searches in SetCollisionMask. A left edge still equal
// to this afterwards means that no pixel passed the test.
constexpr float kFloatMax = 3.4028235e38f;

// C++ gives the remainder the sign of the dividend, so a negative index needs the correction: with
// n = 4, -1 leaves -1 and becomes 3. n must not be 0; GetFrameMask checks its counts before
// calling.
int Wrap(int i, int n) {
    int r = i % n;
    return r < 0 ? r + n : r;
}

// Casting a float outside the int32 range is undefined in C++, so the ends saturate and a NaN, the
// one value unequal to itself, gives 0. Box edges and scaled coordinates pass through here before
// they become indexes.
std::int32_t Trunc(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0f) return 2147483647;
    if (v <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(v);
}
} // namespace

bool g_SpriteSkipCulling = false;

bool Sprite_IntegerCollisions() {
    return g_Options.collisionCompatibility;
}

// pixels is never left null. An empty picture still gets four bytes, and a refused allocation
// falls back on the emptyPixel member with both sizes at 0, so loops over the area run zero times.
SpriteFrameBitmap::SpriteFrameBitmap(int w, int h) : width(w > 0 ? w : 0), height(h > 0 ? h : 0) {
    const std::size_t n = std::size_t(width) * std::size_t(height);
    pixels = static_cast<std::uint32_t*>(QF_ALLOC(n ? n * 4 : 4));
    if (!pixels) {
        width = height = 0;
        pixels = &emptyPixel;
    }
}

SpriteFrameBitmap::~SpriteFrameBitmap() {
    // emptyPixel did not come from the allocator, so it must not be handed back to it.
    if (pixels != &emptyPixel) QF_FREE(pixels);
}

// All or nothing: when the bits of mask i are refused, those of masks 0 to i - 1 and the array are
// freed again. The caller owns the result; FreeGeneratedMasks releases it in the same two steps.
SpriteMask* SpriteMask_NewArray(int count, std::uint32_t bytes) {
    auto* masks = static_cast<SpriteMask*>(QF_ALLOC(sizeof(SpriteMask) * std::size_t(count)));
    if (!masks) return nullptr;
    for (int i = 0; i < count; ++i) {
        masks[i].byteSize = bytes;
        // A box without area asks for zero bytes. One byte is taken instead, so that null bits can
        // only mean a refused allocation.
        masks[i].bits = static_cast<std::uint8_t*>(QF_ALLOC(bytes ? bytes : 1));
        if (!masks[i].bits) {
            for (int k = 0; k < i; ++k) QF_FREE(masks[k].bits);
            QF_FREE(masks);
            return nullptr;
        }
    }
    return masks;
}

// The texture goes on using this bitmap's pixels, so the bitmap has to outlive it.
int SpriteFrameBitmap::MakeTexture() const {
    // A window-sized picture (a screenshot made into a sprite) would otherwise be held twice.
    return GR_Texture_CreateFromPixels(width, height, pixels, ByteSize(), kSurfaceRGBA8, kCreateBorrowPixels);
}

// Writes left, top, right, bottom, all inclusive. A pixel counts when its alpha, the top byte, is
// not zero: opaque pixels spanning (2, 3) to (5, 7) give 2, 3, 5, 7. The start values are inverted
// so that the first such pixel sets all four.
void SpriteFrameBitmap::OpaqueBounds(int out[4]) const {
    int l = width, t = height, r = -1, b = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (pixels[std::size_t(y) * width + x] >> 24) {
                if (x < l) l = x;
                if (x > r) r = x;
                if (y < t) t = y;
                if (y > b) b = y;
            }
    // A fully clear or empty bitmap reports 0, 0, 0, 0, which is also the answer for a single
    // opaque pixel in the top-left corner. Callers cannot tell the two apart from the result.
    if (r < 0) l = t = r = b = 0;
    out[0] = l, out[1] = t, out[2] = r, out[3] = b;
}

CSprite::CSprite() = default;

CSprite::~CSprite() {
    Reset();
}

void CSprite::FreeFrameTextures() {
    for (int i = 0; i < frameTextureCount; ++i)
        if (frameTextures[i] >= 0) {
            GR_Texture_Free(frameTextures[i]);
            // The slot is marked empty, so a second call skips it. The array itself stays and is
            // released by Reset.
            frameTextures[i] = -1;
        }
}

void CSprite::FreeGeneratedMasks() {
    // The flag alone decides whether there is anything to free, so each builder must set it once
    // its array is in place. Masks of the data file are not touched here.
    if (!masksGenerated) return;
    for (int i = 0; i < generatedMaskCount; ++i) QF_FREE(generatedMasks[i].bits);
    QF_FREE(generatedMasks);
    generatedMasks = nullptr;
    generatedMaskCount = 0;
    masksGenerated = false;
}

// Brings the sprite back to an empty state and can be run on one that is already empty. The
// destructor and CopyFrom both rely on it. The order inside matters: entries are unregistered
// before their memory goes, and textures go before the bitmaps they read.
void CSprite::Reset() {
    // 1. Owned page entries.
    if (ownsPageEntries && pageEntries) {
        // Only entries the sprite made itself are freed, and only as many as were really made. The
        // pointer array is freed in either case, because CopyFrom allocates one even for shared
        // entries.
        for (int i = 0; i < ownedPageEntryCount; ++i) {
            GR_Texture_UnregisterEntry(pageEntries[i]);
            QF_FREE(pageEntries[i]);
        }
    }
    QF_FREE(pageEntries);
    pageEntries = nullptr;
    pageEntryCount = 0;
    ownedPageEntryCount = 0;
    ownsPageEntries = false;
    // 2. Frame textures (which read the frame bitmaps' pixels), frame bitmaps, nine-slice settings.
    FreeFrameTextures();
    QF_FREE(frameTextures);
    frameTextures = nullptr;
    frameTextureCount = 0;
    for (int i = 0; i < frameBitmapCount; ++i) delete frameBitmaps[i];
    QF_FREE(frameBitmaps);
    frameBitmaps = nullptr;
    frameBitmapCount = 0;
    SetNineSlice(nullptr);
    delete skeleton;
    skeleton = nullptr;
    // The textures are reached through the vector data, so they have to go before that data is
    // deleted.
    if (vector) Vector_FreeTextures(*vector);
    delete vector;
    vector = nullptr;
    // 3. Reset values, masks, identity.
    FreeGeneratedMasks();
    // The sprite only points into the data file's mask block, so the pointer is dropped and
    // nothing is freed.
    dataFileMasks = nullptr;
    dataFileMaskCount = 0;
    // Unpins the sequence, so that this sprite no longer keeps it from the garbage collector.
    SetSequence(nullptr);
    bboxMode = kBBoxAutomatic;
    bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
    frameCount = 0;
    width = height = 1;
    originX = originY = 0;
    boundingRadius = 0;
    collisionKind = kCollisionPrecise;
    transparent = true;
    smooth = false;
    preload = true;
    name = nullptr;
    index = 0;
    kind = kSpriteBitmap;
    fromDataFile = false;
}

// The sprite pins the sequence it holds and unpins the one it gives up, so the pairs stay
// balanced. Setting the same sequence again returns early and does not read its speed anew.
// Setting null leaves the last playback speed standing.
void CSprite::SetSequence(CSequence* frames) {
    if (frames == sequence) return;
    if (sequence) GC_UnpinObject(sequence);
    sequence = frames;
    if (!frames) return;
    GC_PinObject(frames);
    playbackSpeed = frames->playbackSpeed;
    playbackSpeedType = frames->playbackSpeedType;
}

// A texture of its own made from another texture's pixels read back; -1 when that texture is
// missing, not ready or not of 32-bit pixels.
int Sprite_CopyTexture(int texture) {
    TextureRecord* record = texture >= 0 ? GR_Texture_GetForDraw(texture, false, true, true, false) : nullptr;
    NativeTexture* n = record && !record->loadFailed ? record->native : nullptr;
    if (!n || n->format != kSurfaceRGBA8 || n->width <= 0 || n->height <= 0) return -1;
    // The block read back belongs to this function and is released with Mem_Free. The new texture
    // is created without the borrow flag, unlike in MakeTexture, so the block need not outlive the
    // call.
    std::uint8_t* pixels = GR_D3D_ReadPixels(n, 0, 0, n->width, n->height);
    if (!pixels) return -1;
    const int copy = GR_Texture_CreateFromPixels(
        n->width, n->height, pixels, std::uint32_t(n->width) * std::uint32_t(n->height) * 4u, kSurfaceRGBA8, 0);
    Mem_Free(pixels);
    return copy;
}

// Sources of other kinds are turned away before Reset, so this sprite then keeps what it had.
// Reset runs before the fields are read, so the source has to be a different sprite. How frames
// are copied depends on who owns the source's page entries and whether it kept its pixels.
void CSprite::CopyFrom(const CSprite& s) {
    if (s.kind != kSpriteBitmap) return;
    Reset();
    width = s.width, height = s.height;
    bboxLeft = s.bboxLeft, bboxTop = s.bboxTop, bboxRight = s.bboxRight, bboxBottom = s.bboxBottom;
    transparent = s.transparent, smooth = s.smooth, preload = s.preload;
    bboxMode = s.bboxMode, collisionKind = s.collisionKind;
    originX = s.originX, originY = s.originY;
    frameCount = s.frameCount;
    boundingRadius = s.boundingRadius;
    // Only case 2 clears this. A source on shared pages still has its kept bitmaps, if there are
    // some, copied in step 3.
    bool framesFromBitmaps = true;
    if (!s.ownsPageEntries) {
        // 1. Entries the source does not own (the data file's pages) are shared: the copy holds
        // the same entries, not its own.
        if (s.pageEntries && s.pageEntryCount > 0) {
            pageEntries =
                static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * std::size_t(s.pageEntryCount)));
            if (pageEntries) { // refused (reported): a copy without pages
                // Copies the pointers, not the entries. ownsPageEntries stays false after Reset,
                // so a later Reset of the copy frees this array and leaves the shared entries
                // alone.
                std::memcpy(pageEntries, s.pageEntries, sizeof(TexturePageEntry*) * std::size_t(s.pageEntryCount));
                pageEntryCount = s.pageEntryCount;
            }
        }
    } else if (s.pageEntries && s.frameBitmapCount == 0) {
        // 2. Entries of its own but no pixels kept: the copy gets textures made from the source's
        // read back, and entries of its own on them.
        framesFromBitmaps = false;
        if (s.frameTextureCount > 0)
            frameTextures =
                static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * std::size_t(s.frameTextureCount)));
        frameTextureCount = frameTextures ? s.frameTextureCount : 0; // refused (reported): no textures
        // A texture that cannot be copied leaves -1 in its slot, which FreeFrameTextures skips.
        // The slots keep the source's order, which the matching of entries below depends on.
        for (int i = 0; i < frameTextureCount; ++i) frameTextures[i] = Sprite_CopyTexture(s.frameTextures[i]);
        const int n = s.ownedPageEntryCount;
        if (n > 0) pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * std::size_t(n)));
        int made = 0;
        for (int i = 0; pageEntries && i < n; ++i) {
            auto* e = static_cast<TexturePageEntry*>(QF_ALLOC(sizeof(TexturePageEntry)));
            if (!e) break; // refused (reported): the entries made so far
            *e = s.pageEntries[i] ? *s.pageEntries[i] : TexturePageEntry{};
            // Points the entry at the copy's texture in the same slot. With source textures 12 and
            // 15 and copies 40 and 41, an entry on 15 moves to 41. An entry on none of the
            // source's frame textures keeps its number.
            for (int k = 0; k < frameTextureCount; ++k)
                if (s.frameTextures[k] == e->texture) {
                    e->texture = std::int16_t(frameTextures[k]);
                    break;
                }
            GR_Texture_RegisterEntry(e);
            pageEntries[i] = e;
            made = i + 1;
        }
        // Counts only the entries made, so after a refused allocation Reset does not reach the
        // unfilled slots behind them.
        pageEntryCount = ownedPageEntryCount = made;
        ownsPageEntries = pageEntries != nullptr;
    }
    if (framesFromBitmaps) {
        // 3. Copies of the kept pixels; textures of its own unless it shows the shared pages.
        if (s.frameBitmapCount > 0)
            frameBitmaps = static_cast<SpriteFrameBitmap**>(
                QF_ALLOC(sizeof(SpriteFrameBitmap*) * std::size_t(s.frameBitmapCount)));
        frameBitmapCount = frameBitmaps ? s.frameBitmapCount : 0; // refused (reported): no pixels
        for (int i = 0; i < frameBitmapCount; ++i) {
            const SpriteFrameBitmap* from = s.frameBitmaps[i];
            // A missing source bitmap becomes an empty 0 by 0 one, so the copy's slot holds an
            // object and not a null pointer.
            frameBitmaps[i] = new SpriteFrameBitmap(from ? from->width : 0, from ? from->height : 0);
            // Made is asked first because a refused bitmap has room for a single pixel only, while
            // the copy writes the source's full byte size.
            if (from && frameBitmaps[i]->Made()) std::memcpy(frameBitmaps[i]->pixels, from->pixels, from->ByteSize());
        }
        BuildFrameTextures();
        if (!s.pageEntries || s.ownsPageEntries) BuildFrameTPEs();
    }
    // 4. Masks from the copied pixels, and nine-slice settings of its own.
    BuildPreciseMasks();
    if (s.nineSlice) SetNineSlice(s.nineSlice->Copy());
}

// ---- Bounding box and radius.

void CSprite::InitBoundingBox() {
    // The radius is the distance from the origin to the farthest corner of the image, rounded up.
    // A 10 by 6 sprite with its origin at (2, 1) has its farthest corner 8 across and 5 down: the
    // root of 89 is 9.43, so the radius is 10. Squaring drops the sign, so an origin outside the
    // image works too.
    const std::int64_t ox = originX, oy = originY, w = width, h = height;
    const std::int64_t dx[2] = {ox, w - ox}, dy[2] = {oy, h - oy};
    std::int32_t radius = 0;
    for (std::int64_t a : dx)
        for (std::int64_t b : dy) {
            // Sizes from a damaged record can be huge: the squares are summed in a double (exact for
            // every real size, where an int64 sum of two squares near 2^63 would overflow) and the
            // radius saturates instead of wrapping.
            const double squares = double(a) * double(a) + double(b) * double(b);
            const float root = std::ceil(std::sqrt(static_cast<float>(squares)));
            // 2147483520 is the largest float below 2^31, so every root under it casts without
            // overflow.
            const std::int32_t r = root < 2147483520.0f ? static_cast<std::int32_t>(root) : 2147483647;
            if (r > radius) radius = r;
        }
    boundingRadius = radius;
}

// The radius is refreshed in every mode, as it depends on size and origin and not on the box. A
// manual box is then left as it is. The order of the tests decides: full image, or a sprite that
// is not transparent, comes before any look at frames or shapes.
void CSprite::ComputeBoundingBox() {
    InitBoundingBox();
    if (bboxMode == kBBoxManual) return;
    if (!transparent || bboxMode == kBBoxFullImage) {
        if (kind == kSpriteSkeleton) {
            // The measured pose; its top and bottom change sign unless the skeleton runs y-down.
            float b[4];
            // When the pose cannot be measured the former box stays.
            if (!SkeletonBounds(b)) return;
            bboxLeft = b[0], bboxTop = b[1], bboxRight = b[2], bboxBottom = b[3];
            if (!Skeleton_YDown()) bboxTop = -bboxTop, bboxBottom = -bboxBottom;
            return;
        }
        // Box edges are inclusive: a width of 32 gives a right edge of 31. Code that needs a size
        // adds 1.
        bboxLeft = 0, bboxTop = 0, bboxRight = float(width - 1), bboxBottom = float(height - 1);
        return;
    }
    if (frameCount == 0) {
        bboxLeft = bboxTop = bboxRight = bboxBottom = 0;
        return;
    }
    // Vector sprites: the timeline's overall bounds (kind 1), or the union of the shapes' (kind 3).
    if (kind == kSpriteSwf && vector) {
        // The timeline's bounds are stored as left, right, top, bottom, not in the order of the
        // box fields.
        bboxLeft = vector->bounds[0], bboxRight = vector->bounds[1];
        bboxTop = vector->bounds[2], bboxBottom = vector->bounds[3];
        return;
    }
    if (kind == kSpriteSvg && vector && !vector->shapes.empty()) {
        const VectorShape& first = vector->shapes[0];
        // Seeded from the first shape and not from zero, so that shapes lying away from (0, 0) do
        // not get a box stretched back to it.
        float l = first.minX, t = first.minY, r = first.maxX, b = first.maxY;
        for (const VectorShape& shape : vector->shapes) {
            l = std::min(l, shape.minX), t = std::min(t, shape.minY);
            r = std::max(r, shape.maxX), b = std::max(b, shape.maxY);
        }
        bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
        return;
    }
    if (kind != kSpriteBitmap || bboxMode != kBBoxAutomatic) return;
    // Automatic: the union of the frames' opaque bounds, from kept or read-back bitmaps.
    SpriteFrameBitmap** bitmaps = frameBitmaps;
    int count = frameBitmapCount;
    SpriteFrameBitmap** temporary = nullptr;
    if (!bitmaps || count == 0) {
        temporary = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*) * std::size_t(frameCount)));
        count = 0;
        while (temporary && count < frameCount) { // refused (reported): no frame to bound
            SpriteFrameBitmap* b = GenerateBitmapDataForFrame(count);
            // Reading stops at the first frame that cannot be had, so the union then covers the
            // frames before it. If that is frame 0, count stays 0 and the former box is kept.
            if (!b) break;
            temporary[count++] = b;
        }
        bitmaps = temporary;
    }
    if (count > 0) {
        // The left and top edges start at the far side and can only shrink, the others start at 0
        // and can only grow. A wholly clear frame reports 0, 0, 0, 0 and so takes part in the
        // union as if pixel (0, 0) were opaque.
        float l = float(width - 1), t = float(height - 1), r = 0, b = 0;
        for (int i = 0; i < count; ++i) {
            if (!bitmaps[i]) continue;
            int o[4];
            bitmaps[i]->OpaqueBounds(o);
            if (o[0] < l) l = float(o[0]);
            if (o[1] < t) t = float(o[1]);
            if (o[2] > r) r = float(o[2]);
            if (o[3] > b) b = float(o[3]);
        }
        bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
    }
    // Only bitmaps read back for this call are deleted; kept ones belong to the sprite.
    if (temporary) {
        for (int i = 0; i < count; ++i) delete temporary[i];
        QF_FREE(temporary);
    }
}

void CSprite::SetBBoxMode(int mode) {
    // Unknown modes are ignored, and setting the current mode again does not measure the frames a
    // second time.
    if (mode < kBBoxAutomatic || mode > kBBoxManual || mode == bboxMode) return;
    bboxMode = mode;
    ComputeBoundingBox();
}

// Has no effect outside manual mode, where the box is derived and not given. Mask rows and stride
// follow from the box, so a changed box calls for new masks; an unchanged one saves that work.
void CSprite::SetManualBBox(float left, float top, float right, float bottom) {
    if (bboxMode != kBBoxManual) return;
    const bool changed = left != bboxLeft || top != bboxTop || right != bboxRight || bottom != bboxBottom;
    bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
    if (changed) BuildPreciseMasks();
}

// Both edges are inclusive, hence the added 1: top 3 and bottom 10 give 8 rows. An inverted box
// gives 0.
int CSprite::MaskRows() const {
    const std::int32_t h = Trunc(bboxBottom - bboxTop + 1.0f);
    return h > 0 ? h : 0;
}

// Bytes in one mask row. Masks hold one bit per pixel and each row starts on a new byte: left 3
// and right 12 span 10 pixels, and (10 + 7) / 8 gives 2 bytes.
int CSprite::MaskStride() const {
    const float span = bboxRight - bboxLeft + 1.0f;
    // Written as a negated range test so that a NaN edge, which fails every comparison, also ends
    // up as 0.
    if (!(span > 0.0f && span < 16777216.0f)) return 0;
    const auto w = static_cast<std::int64_t>(span);
    const std::uint32_t sum = static_cast<std::uint32_t>(w) + 7u;
    // Rows of a box wider than any frame could be are refused as empty.
    return w > 0 && w < (1 << 24) ? static_cast<int>(sum / 8u) : 0;
}

// ---- Masks.

void CSprite::RasteriseFrameMask(const std::uint8_t* accumulated, SpriteMask& target, const SpriteFrameBitmap* bitmap,
                                 int maskKind, std::uint32_t tolerance) const {
    // Rows and stride come from the current box, so the target must have been allocated for that
    // same box. Callers therefore settle the box first, then allocate, then rasterise.
    const int rows = MaskRows(), stride = MaskStride();
    // The steps below only add bits for the ellipse and diamond, so the block has to start clear.
    // It also leaves the mask empty when a precise mask has no bitmap.
    std::memset(target.bits, 0, target.byteSize);
    if (maskKind == kMaskPrecise) {
        if (bitmap) {
            const std::int64_t count = std::int64_t(bitmap->width) * bitmap->height;
            // Bit k of byte b in row r stands for image column left + 8 * b + k. With width 16,
            // left 2 and top 3, r = 1, b = 0 and k = 5 give index 4 * 16 + 7 = 71, which is column
            // 7 of row 4.
            const std::int64_t left = Trunc(bboxLeft), top = Trunc(bboxTop);
            for (int r = 0; r < rows; ++r)
                for (int b = 0; b < stride; ++b) {
                    std::uint8_t byte = 0;
                    for (int k = 0; k < 8; ++k) {
                        // The pixel index walks the bitmap's rows with the sprite's width, as the
                        // frames are laid out; indexes outside the bitmap stay clear.
                        const std::int64_t p = (top + r) * width + left + 8 * b + k;
                        // Alpha is compared while still in the top byte, so the tolerance has to
                        // be given in that position too: 0x80000000 lets alpha 0x81 and above
                        // through. With 0 any pixel that is not fully clear counts. The leftmost
                        // pixel goes to the highest bit.
                        if (p >= 0 && p < count && (bitmap->pixels[p] & 0xFF000000u) > tolerance)
                            byte |= std::uint8_t(0x80u >> k);
                    }
                    target.bits[std::size_t(r) * stride + b] = byte;
                }
        }
    } else if (maskKind == kMaskEllipse || maskKind == kMaskDiamond) {
        // The extra half makes the shape reach the outer edges of the border pixels and not just
        // their centres. For a box from 0 to 9 the centre is 4.5 and the radius 5, so column 0
        // lies at -0.9 and is still inside an ellipse near its middle row.
        const float cx = (bboxLeft + bboxRight) * 0.5f, rx = cx - bboxLeft + 0.5f;
        const float cy = (bboxTop + bboxBottom) * 0.5f, ry = cy - bboxTop + 0.5f;
        if (rx > 0 && ry > 0) {
            const int i1 = Trunc(bboxRight), j1 = Trunc(bboxBottom);
            for (int j = Trunc(bboxTop); j <= j1; ++j)
                for (int i = Trunc(bboxLeft); i <= i1; ++i) {
                    const float dx = (float(i) - cx) / rx, dy = (float(j) - cy) / ry;
                    const bool inside =
                        maskKind == kMaskEllipse ? dx * dx + dy * dy < 1.0f : std::fabs(dx) + std::fabs(dy) < 1.0f;
                    if (!inside) continue;
                    // Masks are addressed from the box's own corner, not from the image's, so the
                    // box's left and top are taken off again.
                    const int c = Trunc(float(i) - bboxLeft), row = Trunc(float(j) - bboxTop);
                    const std::int64_t at = std::int64_t(row) * stride + (c >> 3);
                    if (at >= 0 && at < std::int64_t(target.byteSize))
                        target.bits[at] |= std::uint8_t(0x80u >> (c & 7));
                }
        }
    }
    // Adds another mask of the same size to this one, so both must have been laid out for the same
    // box.
    if (accumulated)
        for (std::uint32_t i = 0; i < target.byteSize; ++i) target.bits[i] |= accumulated[i];
}

// Sets the box and rebuilds the masks in one go. The steps depend on each other: an automatic box
// needs the pixels, and the mask size needs the finished box. The four edges are used in manual
// mode only, and the tolerance is in the form RasteriseFrameMask expects.
void CSprite::SetCollisionMask(bool separate, int mode, float left, float top, float right, float bottom, int maskKind,
                               std::uint32_t tolerance) {
    // 1. Only bitmaps; frames on the data file's shared pages keep the record's box and masks.
    if (kind != kSpriteBitmap) return;
    // GetFrameMask prefers generated masks, so freeing them first lets a sprite on shared pages
    // fall back on the data file's masks.
    FreeGeneratedMasks();
    if (pageEntries && !ownsPageEntries) return;
    // 2. The pixel source: kept bitmaps, else frames read back.
    const bool kept = frameBitmaps && frameBitmapCount > 0;
    SpriteFrameBitmap** temporary = nullptr;
    // One way to reach a frame's pixels, whether kept or read back. It answers null where there
    // are none, which the box loop skips and the rasteriser accepts.
    auto bitmapOf = [&](int i) -> const SpriteFrameBitmap* {
        if (kept) return i < frameBitmapCount ? frameBitmaps[i] : nullptr;
        return temporary ? temporary[i] : nullptr;
    };
    // Reading pages back is costly and is skipped for a rectangle whose box is given or covers the
    // full image, as neither needs a pixel.
    if (!kept && !(mode != kBBoxAutomatic && maskKind == kMaskRectangle) && frameCount > 0) {
        temporary = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*) * std::size_t(frameCount)));
        // Refused (reported): the masks are made from no pixels.
        for (int i = 0; temporary && i < frameCount; ++i) temporary[i] = GenerateBitmapDataForFrame(i);
    }
    // 3. The box.
    bboxMode = mode;
    if (mode == kBBoxFullImage) {
        bboxLeft = 0, bboxTop = 0, bboxRight = float(width - 1), bboxBottom = float(height - 1);
    } else if (mode == kBBoxManual) {
        if (maskKind == kMaskEllipse || maskKind == kMaskDiamond) {
            // These shapes are computed from the box alone, so it may reach beyond the image. The
            // other kinds are clamped to it: on a sprite 32 wide a right edge of 40 becomes 31.
            bboxLeft = left, bboxTop = top, bboxRight = right, bboxBottom = bottom;
        } else {
            auto clamp = [](float v, int hi) { return v < 0 ? 0.0f : (v > float(hi) ? float(hi) : v); };
            bboxLeft = clamp(left, width - 1), bboxRight = clamp(right, width - 1);
            bboxTop = clamp(top, height - 1), bboxBottom = clamp(bottom, height - 1);
        }
    } else {
        float l = kFloatMax, t = kFloatMax, r = -kFloatMax, b = -kFloatMax;
        for (int f = 0; f < frameCount; ++f) {
            const SpriteFrameBitmap* bm = bitmapOf(f);
            if (!bm) continue;
            for (int y = 0; y < bm->height; ++y)
                for (int x = 0; x < bm->width; ++x)
                    if ((bm->pixels[std::size_t(y) * bm->width + x] & 0xFF000000u) > tolerance) {
                        if (float(x) < l) l = float(x);
                        if (float(x) > r) r = float(x);
                        if (float(y) < t) t = float(y);
                        if (float(y) > b) b = float(y);
                    }
        }
        // With no pixel above the tolerance the box falls back to the single pixel (0, 0), so the
        // float limits never reach the box fields.
        if (l == kFloatMax || frameCount == 0) l = t = r = b = 0;
        bboxLeft = l, bboxTop = t, bboxRight = r, bboxBottom = b;
        // The sprite's own entries are trimmed to each frame's pixels that are not fully clear.
        // The trim is measured from the frame's top-left on the page, so that trimming again finds
        // the same rectangle.
        if (kept && ownsPageEntries)
            for (int f = 0; f < frameCount && f < pageEntryCount; ++f) {
                TexturePageEntry* e = pageEntries[f];
                const SpriteFrameBitmap* bm = bitmapOf(f);
                if (!e || !bm) continue;
                // The trim ignores the tolerance and looks for any alpha at all, because it
                // changes what is drawn: faint pixels that do not collide must still be shown.
                int least[2] = {bm->width, bm->height}, most[2] = {-1, -1};
                for (int y = 0; y < bm->height; ++y)
                    for (int x = 0; x < bm->width; ++x)
                        if (bm->pixels[std::size_t(y) * bm->width + x] >> 24) {
                            least[0] = std::min(least[0], x), most[0] = std::max(most[0], x);
                            least[1] = std::min(least[1], y), most[1] = std::max(most[1], y);
                        }
                if (most[0] < 0) {
                    e->xOffset = e->yOffset = 0;
                    e->drawnWidth = e->drawnHeight = 1;
                    continue;
                }
                // Taking off the old offset finds the frame's corner on the page, so the offsets
                // may only be overwritten afterwards. With x = 100, offset 4 and the first pixel
                // in column 6, x becomes 102 and the offset 6; a second pass computes 102 - 6 + 6
                // and stays at 102.
                e->x = std::int16_t(e->x - e->xOffset + least[0]);
                e->y = std::int16_t(e->y - e->yOffset + least[1]);
                e->xOffset = std::int16_t(least[0]), e->yOffset = std::int16_t(least[1]);
                e->pageWidth = e->drawnWidth = std::int16_t(most[0] - least[0] + 1);
                e->pageHeight = e->drawnHeight = std::int16_t(most[1] - least[1] + 1);
            }
    }
    // 4. One mask per frame for the new box.
    if (maskKind != kMaskRectangle && frameCount > 0) {
        // Measured only now, since both factors read the box set in step 3.
        const std::uint32_t bytes = std::uint32_t(MaskRows()) * std::uint32_t(MaskStride());
        generatedMasks = SpriteMask_NewArray(frameCount, bytes);
        if (generatedMasks) { // refused (reported): the sprite goes without masks
            // Frames are done in ascending order, because frame 0's mask has to be complete before
            // later ones take it in.
            generatedMaskCount = frameCount;
            // Without separate masks every frame's mask also holds frame 0's pixels.
            for (int i = 0; i < frameCount; ++i)
                RasteriseFrameMask(separate || i == 0 ? nullptr : generatedMasks[0].bits, generatedMasks[i],
                                   bitmapOf(i), maskKind, tolerance);
            masksGenerated = true;
        }
    }
    // 5. Temporary bitmaps.
    if (temporary) {
        // Slots of frames that could not be read back are null, which delete accepts.
        for (int i = 0; i < frameCount; ++i) delete temporary[i];
        QF_FREE(temporary);
    }
}

// Rebuilds the masks from kept pixels with a tolerance of 0, so every pixel that is not fully
// clear collides. It has to run again after the box changes, as CopyFrom and SetManualBBox do. The
// old masks go first, so a sprite that fails the conditions ends up without generated ones.
void CSprite::BuildPreciseMasks() {
    FreeGeneratedMasks();
    // Opaque sprites collide by their box; frames on shared pages keep the data file's masks.
    if (kind != kSpriteBitmap || collisionKind != kCollisionPrecise || !transparent || !frameBitmaps ||
        frameBitmapCount == 0 || frameCount <= 0 || (pageEntries && !ownsPageEntries))
        return;
    const std::uint32_t bytes = std::uint32_t(MaskRows()) * std::uint32_t(MaskStride());
    generatedMasks = SpriteMask_NewArray(frameCount, bytes);
    if (!generatedMasks) return; // refused (reported): the sprite goes without masks
    generatedMaskCount = frameCount;
    // A frame without a kept bitmap gets an empty mask and so collides nowhere, unlike a sprite
    // without masks, which is solid.
    for (int i = 0; i < frameCount; ++i)
        RasteriseFrameMask(nullptr, generatedMasks[i], i < frameBitmapCount ? frameBitmaps[i] : nullptr, kMaskPrecise,
                           0);
    masksGenerated = true;
}

// Unpacks run-length streams, one per mask. In each byte the top bit tells set from clear and the
// lower seven hold the length less one: 0x83 sets 4 bits and 0x05 passes over 6. The box must be
// final, since it decides the mask size.
void CSprite::BuildMasksFromRuns(const std::uint8_t* const* streams, const std::int32_t* lengths, int count) {
    if (!streams || !lengths) return;
    FreeGeneratedMasks();
    if (collisionKind != kCollisionPrecise || count <= 0) return;
    const std::uint32_t bytes = std::uint32_t(MaskRows()) * std::uint32_t(MaskStride());
    generatedMasks = SpriteMask_NewArray(count, bytes);
    if (!generatedMasks) return; // refused (reported): the sprite goes without masks
    generatedMaskCount = count;
    for (int i = 0; i < count; ++i) {
        SpriteMask& m = generatedMasks[i];
        // Bits are counted straight through the whole mask, so a run may cross from one row to the
        // next and the spare bits at a row's end count as well.
        const std::uint64_t total = std::uint64_t(bytes) * 8;
        std::uint64_t bit = 0;
        for (std::int32_t k = 0; streams[i] && k < lengths[i] && bit < total; ++k) {
            const std::uint8_t code = streams[i][k];
            // The last run is cut to what is left, so a stream that is too long cannot write past
            // the mask.
            const std::uint64_t run = std::min<std::uint64_t>((code & 0x7Fu) + 1u, total - bit);
            if (code & 0x80u)
                for (std::uint64_t b = bit; b < bit + run; ++b) m.bits[b >> 3] |= std::uint8_t(0x80u >> (b & 7));
            bit += run;
        }
    }
    masksGenerated = true;
}

// Generated masks win over those of the data file. Indexes wrap: with 4 masks, 5 gives mask 1 and
// -1 gives mask 3. Without oneMaskPerFrame all frames share the first. Null means there is no
// mask, which MaskHitAt treats as solid.
const std::uint8_t* CSprite::GetFrameMask(int i) const {
    if (generatedMasks && generatedMaskCount > 0) {
        if (!oneMaskPerFrame) return generatedMasks[0].bits;
        return generatedMasks[Wrap(i, generatedMaskCount)].bits;
    }
    if (!dataFileMasks || dataFileMaskCount <= 0) return nullptr;
    if (!oneMaskPerFrame) return dataFileMasks;
    // The data file's masks lie back to back in one block, so this offset holds only while the box
    // is the one they were stored for. SetCollisionMask leaves the box of such sprites alone.
    return dataFileMasks + std::size_t(Wrap(i, dataFileMaskCount)) * std::size_t(MaskRows()) * MaskStride();
}

// Tests one point given in the sprite's unscaled image coordinates. The scales matter only for
// nine-slice sprites, where they tell how large the sprite is drawn; their sign is ignored. The
// mask must have been built for the current box.
bool CSprite::MaskHitAt(float x, float y, const std::uint8_t* mask, float xs, float ys, bool floorPoint) const {
    // 1. A sprite without masks is solid over its whole box.
    if (!mask) return true;
    // 2. Nine-slice: the borders keep their pixel size, so the point is mapped through the slices.
    if (NineSliceEnabled()) {
        const CNineSliceData& n = *nineSlice;
        const float axs = std::fabs(xs), ays = std::fabs(ys);
        // Maps one axis from the evenly scaled image back to the source. For size 32, borders of 8
        // and scale 2, the borders take 4 units each, leaving 4 to 28 as the centre: 3 maps to 6
        // and 30 maps to 28. A stretched centre sends 16 to 16.
        auto map = [](float v, float lo, float hi, float size, float as, int modeCentre, float& out) -> int {
            // Returns the column (0, 1, 2) and writes the mapped coordinate; -1 for a miss.
            const float l = lo / as, r0 = size - hi / as, cw = r0 - l, cSrc = size - hi - lo;
            if (v < l) {
                out = v * as;
                return 0;
            }
            if (v >= r0) {
                out = size - ((size - v) - (cw < 0 ? cw : 0)) * as;
                return 2;
            }
            if (modeCentre == 0) {
                out = (cw > 0 ? (v - l) / cw : 0) * cSrc + lo;
                return 1;
            }
            // Tiled centres count in drawn pixels. In the same example 18 gives 28, which is 12
            // into the second 16-pixel tile: mode 1 repeats and gives 12 + 8 = 20, mode 2 mirrors
            // odd tiles and gives 4 + 8 = 12, and mode 3 misses past the first tile.
            float xp = (v - l) * as;
            // At scale 1 or below the drawn centre is no longer than the source centre, so there
            // is no second tile to fold back.
            if (as > 1 && cSrc > 0) {
                const float tiles = xp / cSrc;
                // The cap keeps the cast within int range at extreme scales.
                const int k = tiles < 1e9f ? static_cast<int>(tiles) : 1000000000;
                if (k > 0) {
                    if (modeCentre == 3) return -1;
                    if (modeCentre == 1) xp -= float(k) * cSrc;
                    if (modeCentre == 2) {
                        xp -= float(k) * cSrc;
                        if (k & 1) xp = cSrc - xp;
                    }
                }
            }
            out = xp + lo;
            return 1;
        };
        // The column decides the row's region and the other way round.
        const float lx = float(n.left) / axs, rx0 = float(width) - float(n.right) / axs;
        const float ty = float(n.top) / ays, by0 = float(height) - float(n.bottom) / ays;
        const int col = x < lx ? 0 : (x >= rx0 ? 2 : 1);
        const int row = y < ty ? 0 : (y >= by0 ? 2 : 1);
        // Index into tileModes: 0 left, 1 top, 2 right, 3 bottom, 4 centre.
        int region = -1; // corners have no mode
        if (row == 1)
            region = col == 0 ? 0 : (col == 1 ? 4 : 2);
        else if (col == 1)
            region = row == 0 ? 1 : 3;
        const int mode = region >= 0 ? n.tileModes[region] : 0;
        // Nothing of a region in this mode can be hit, so the mask is not consulted.
        if (mode == 4) return false;
        float mx = x, my = y;
        // The mode is passed only on an axis where the point lies in the middle strip, so an edge
        // tiles along its length. A point on the left edge tiles in y, while its x keeps the
        // border's pixel size.
        if (map(x, float(n.left), float(n.right), float(width), axs, col == 1 ? mode : 0, mx) < 0) return false;
        if (map(y, float(n.top), float(n.bottom), float(height), ays, row == 1 ? mode : 0, my) < 0) return false;
        x = mx, y = my;
    }
    // 3. Floor, then truncate toward zero.
    if (floorPoint) x = std::floor(x), y = std::floor(y);
    const float ix = std::trunc(x), iy = std::trunc(y);
    // The negated form makes a NaN coordinate a miss.
    if (!(ix >= bboxLeft && ix <= bboxRight && iy >= bboxTop && iy <= bboxBottom)) return false;
    const int c = Trunc(ix - bboxLeft), r = Trunc(iy - bboxTop);
    const int stride = MaskStride();
    // Guards the read below: box edges may be fractional, so passing the box test alone does not
    // prove that row and column lie inside the mask.
    if (r >= MaskRows() || (c >> 3) >= stride) return false;
    // The leftmost pixel sits in the highest bit: column 10 is in byte 1, shifted down by 5.
    return (mask[std::size_t(r) * stride + (c >> 3)] >> (7 - (c & 7))) & 1;
}

// The box scaled about the origin, without rotation. Work is done with absolute scales and
// mirrored last. Left 0, right 15, origin 4 and scale 2 give -8 to 24; scale -2 gives -24 to 8.
// Integer collisions then take 1 off right and bottom.
SpriteRect CSprite::TransformedBBox(float xs, float ys) const {
    const float e = Sprite_IntegerCollisions() ? 1.0f : 0.0f;
    // The inclusive edges become outer edges before scaling, so that the last pixel is scaled to
    // its full width.
    const float r1 = bboxRight + 1, b1 = bboxBottom + 1, axs = std::fabs(xs), ays = std::fabs(ys);
    const float ox = float(originX), oy = float(originY);
    SpriteRect out;
    if (!NineSliceEnabled()) {
        out.left = (bboxLeft - ox) * axs, out.right = (r1 - ox) * axs;
        out.top = (bboxTop - oy) * ays, out.bottom = (b1 - oy) * ays;
    } else {
        const CNineSliceData& n = *nineSlice;
        if (bboxLeft == 0 && bboxTop == 0 && Trunc(r1) == Trunc(float(width) - 1 + e) &&
            Trunc(b1) == Trunc(float(height) - 1 + e)) {
            out.left = 0, out.top = 0, out.right = r1 * axs, out.bottom = b1 * ays;
        } else {
            auto mapEdge = [](float v, float lo, float hi, float size, float drawn) {
                // Borders keep their size and the centre takes the rest. For size 32, borders of 8
                // and a drawn size of 64, the centre is 48: edge 16 maps to 8 / 16 * 48 + 8 = 32
                // and edge 28 to 4 + 48 + 8 = 60. When the drawn size cannot hold both borders the
                // centre is 0.
                float f = lo, g = drawn >= hi + lo ? drawn - (hi + lo) : 0;
                if (lo > drawn) f = drawn, g = 0;
                if (v <= lo) return v;
                if (v >= size - hi) return v - (size - hi) + g + f;
                const float centre = size - hi - lo;
                return centre > 0 ? (v - lo) / centre * g + f : f;
            };
            const float E = float(width) * axs, I = float(height) * ays;
            auto cap = [](float v, float m) { return v < m ? v : m; };
            // The cap keeps an edge from passing the drawn size when the borders alone are larger
            // than it.
            out.left = cap(mapEdge(bboxLeft, float(n.left), float(n.right), float(width), E), E);
            out.right = cap(mapEdge(r1, float(n.left), float(n.right), float(width), E), E);
            out.top = cap(mapEdge(bboxTop, float(n.top), float(n.bottom), float(height), I), I);
            out.bottom = cap(mapEdge(b1, float(n.top), float(n.bottom), float(height), I), I);
        }
        // The origin moves with the plain scale and is not mapped through the slices.
        out.left -= ox * axs, out.right -= ox * axs;
        out.top -= oy * ays, out.bottom -= oy * ays;
    }
    if (xs < 0) out.left = -out.left, out.right = -out.right;
    if (ys < 0) out.top = -out.top, out.bottom = -out.bottom;
    // A negative scale has turned the edges round. They are put in order before the integer
    // adjustment, which has to shrink the edge that ends up right or bottom.
    if (out.left > out.right) std::swap(out.left, out.right);
    if (out.top > out.bottom) std::swap(out.top, out.bottom);
    out.right -= e, out.bottom -= e;
    return out;
}

// Rebuilds a frame's picture from its page. The caller owns the result and deletes it; null stands
// for any failure, from a wrong index to a texture that is not usable.
SpriteFrameBitmap* CSprite::GenerateBitmapDataForFrame(int i) const {
    // 1. A bitmap frame on a page.
    if (kind != kSpriteBitmap || i < 0 || i >= frameCount || !pageEntries || i >= pageEntryCount || !pageEntries[i])
        return nullptr;
    const TexturePageEntry& e = *pageEntries[i];
    TextureRecord* record = GR_Texture_GetForDraw(e.texture, false, true, true, false);
    if (!record || record->loadFailed || !record->native || record->borrowed) return nullptr;
    if (record->native->format != kSurfaceRGBA8) {
        Error_Report("GenerateBitmapDataForFrame() - can't use texture with format %s, must be %s",
                     Surface_FormatName(record->native->format), Surface_FormatName(kSurfaceRGBA8));
        return nullptr;
    }
    if (e.pageWidth <= 0 || e.pageHeight <= 0) return nullptr;
    // 2. The entry's rectangle on the page.
    std::uint8_t* block = GR_D3D_ReadPixelsRect(record->native, e.x, e.y, e.pageWidth, e.pageHeight);
    if (!block) return nullptr;
    // 3. Placed inside the frame, resampled when the page holds it at another scale.
    const float sx = float(e.drawnWidth) / float(e.pageWidth), sy = float(e.drawnHeight) / float(e.pageHeight);
    // The result is sized at the scale at which the entry is drawn. For a frame 100 wide, held 40
    // wide on the page and drawn 20 wide, the factor is 0.5 and the bitmap is 50 wide, but never
    // narrower than the drawn part.
    int w = Trunc(float(e.frameWidth) * sx), h = Trunc(float(e.frameHeight) * sy);
    if (w < e.drawnWidth) w = e.drawnWidth;
    if (h < e.drawnHeight) h = e.drawnHeight;
    auto* bitmap = new SpriteFrameBitmap(w, h);
    if (!bitmap->Made()) { // refused (reported)
        delete bitmap;
        Mem_Free(block);
        return nullptr;
    }
    const float fpx = float(e.xOffset) * sx, fpy = float(e.yOffset) * sy;
    int px = Trunc(fpx), py = Trunc(fpy);
    // Rounding may push the placed part past the far edge, so it is moved back. It still starts at
    // 0 or later, as the bitmap is at least as wide as that part.
    if (px + e.drawnWidth > w) px = w - e.drawnWidth;
    if (py + e.drawnHeight > h) py = h - e.drawnHeight;
    const auto* src = reinterpret_cast<const std::uint32_t*>(block);
    const float qx = sx > 0 ? 1.0f / sx : 1.0f, qy = sy > 0 ? 1.0f / sy : 1.0f;
    for (int r = 0; r < e.drawnHeight; ++r) {
        int sr = r;
        if (e.drawnWidth != e.pageWidth || e.drawnHeight != e.pageHeight) {
            // Nearest-pixel sampling, with the fraction lost in rounding the position added back.
            // At a factor of 0.5, row 3 reads page row 6; the clamp keeps the last rows inside the
            // block.
            sr = Trunc((fpy - float(py)) + float(r) * qy);
            if (sr > e.pageHeight - 1) sr = e.pageHeight - 1;
        }
        if (py + r < 0 || py + r >= h) continue;
        for (int c = 0; c < e.drawnWidth; ++c) {
            int sc = c;
            if (e.drawnWidth != e.pageWidth || e.drawnHeight != e.pageHeight) {
                sc = Trunc((fpx - float(px)) + float(c) * qx);
                if (sc > e.pageWidth - 1) sc = e.pageWidth - 1;
            }
            if (px + c < 0 || px + c >= w) continue;
            bitmap->pixels[std::size_t(py + r) * w + px + c] = src[std::size_t(sr) * e.pageWidth + sc];
        }
    }
    Mem_Free(block);
    return bitmap;
}

// Bounds of a single frame, taken from the first source that applies to its kind. An index outside
// the frames, or a frame without data, gives the rectangle as it is default-constructed.
SpriteRect CSprite::GetFrameBounds(int i) const {
    SpriteRect out;
    if (i < 0 || i >= frameCount) return out;
    // Vector frames: the frame's bounds on the timeline (kind 1), or its shape's (kind 3).
    const float* bounds = nullptr;
    if (kind == kSpriteSwf) {
        if (vector && i < int(vector->frames.size())) bounds = vector->frames[std::size_t(i)].bounds;
    } else if (kind == kSpriteSvg) {
        if (vector && !vector->shapes.empty() && i < int(vector->frameShapes.size())) {
            const int shape = vector->frameShapes[std::size_t(i)];
            if (shape >= 0 && shape < int(vector->shapes.size())) {
                const VectorShape& v = vector->shapes[std::size_t(shape)];
                out.left = v.minX, out.top = v.minY, out.right = v.maxX, out.bottom = v.maxY;
            }
        }
        return out;
    }
    if (bounds) {
        // Like the overall bounds, these are stored as left, right, top, bottom, hence the crossed
        // indexes.
        out.left = bounds[0], out.top = bounds[2], out.right = bounds[1], out.bottom = bounds[3];
        return out;
    }
    // A timeline sprite without bounds for this frame stops here and does not fall through to page
    // entries.
    if (kind == kSpriteSwf) return out;
    if (pageEntries) {
        if (i < pageEntryCount && pageEntries[i]) {
            const TexturePageEntry& e = *pageEntries[i];
            out.left = e.xOffset, out.top = e.yOffset;
            // Right and bottom are offset plus size, one past the last pixel: offset 3 and width
            // 10 give 13. Bounds from a kept bitmap, below, name the last opaque pixel itself.
            out.right = float(e.xOffset + e.pageWidth), out.bottom = float(e.yOffset + e.pageHeight);
        }
    } else if (i < frameBitmapCount && frameBitmaps[i]) {
        int o[4];
        frameBitmaps[i]->OpaqueBounds(o);
        out.left = float(o[0]), out.top = float(o[1]), out.right = float(o[2]), out.bottom = float(o[3]);
    }
    return out;
}

// Turns any subimage number into a valid frame index, or 0 without frames. It floors before
// wrapping, so with 4 frames 5.9 gives frame 1 and -0.25 gives frame 3.
int CSprite::FrameOf(float subimage) const {
    if (frameCount < 1) return 0;
    const double f = std::floor(static_cast<double>(subimage));
    // Values near or beyond the int64 range, infinities and NaN become frame 0, since casting them
    // would be undefined.
    const std::int64_t whole = f > 9e18 || f < -9e18 || f != f ? 0 : static_cast<std::int64_t>(f);
    std::int64_t r = whole % frameCount;
    if (r < 0) r += frameCount;
    return static_cast<int>(r);
}

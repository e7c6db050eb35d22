// A sprite: an image asset of one or more frames with an origin, a bounding box shared by all
// frames and collision masks, drawn through the frames' texture page entries or frame textures.
// Kinds: 0 bitmap, 1 SWF vector, 2 skeleton, 3 SVG vector (only bitmaps draw here so far).
#pragma once

#include "Files/Sprite/Sprite_NineSlice.h"

#include <cstdint>

struct TexturePageEntry;
class CInstance;
class CSequence;
class CSkeletonSprite;
struct VectorSprite;

constexpr int kSpriteBitmap = 0, kSpriteSwf = 1, kSpriteSkeleton = 2, kSpriteSvg = 3;
constexpr int kBBoxAutomatic = 0, kBBoxFullImage = 1, kBBoxManual = 2;
constexpr int kMaskPrecise = 0, kMaskRectangle = 1, kMaskEllipse = 2, kMaskDiamond = 3, kMaskSpine = 4;
constexpr int kCollisionBox = 0, kCollisionPrecise = 1, kCollisionRotatedRect = 2, kCollisionSkeleton = 3;

// 32-bit pixels of one frame (alpha in the top byte), owned.
// A frame whose pixels are refused (reported by the memory manager) is 0 x 0, its one pixel its
// own, so that every reader of its width and height reads nothing.
struct SpriteFrameBitmap {
    int width = 0, height = 0;
    std::uint32_t* pixels = nullptr;
    std::uint32_t emptyPixel = 0;
    SpriteFrameBitmap(int w, int h);
    ~SpriteFrameBitmap();
    SpriteFrameBitmap(const SpriteFrameBitmap&) = delete;
    SpriteFrameBitmap& operator=(const SpriteFrameBitmap&) = delete;
    std::uint32_t ByteSize() const { return std::uint32_t(width) * std::uint32_t(height) * 4u; }
    // False for a frame whose pixels were refused.
    bool Made() const { return pixels != &emptyPixel; }
    // The least rectangle of pixels whose alpha is not 0, inclusive; (0, 0, 0, 0) for none.
    void OpaqueBounds(int out[4]) const;
    // A texture of the frame that reads these pixels in place instead of keeping a copy of its
    // own (-1 when none could be made): the sprite frees it before the frame, and a frame whose
    // pixels change gets a new one.
    int MakeTexture() const;
};

struct SpriteMask {
    std::uint32_t byteSize = 0;
    std::uint8_t* bits = nullptr;
};
// `count` masks of `bytes` bytes each (zero-filled); null, with nothing left allocated, when any
// block is refused (reported by the memory manager): the sprite then goes without masks.
SpriteMask* SpriteMask_NewArray(int count, std::uint32_t bytes);

struct SpriteRect {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// One tile of a tilemap as its collision tests see it: the tile's rectangle in the room and the
// quad of its cell in the mask sprite's image (corners top-left, top-right, bottom-right,
// bottom-left; corner i of the quad shows at corner i of the rectangle, so mirrored, flipped and
// turned tiles are quads in another corner order), with the cell itself for clamping.
struct TileMaskShape {
    float left = 0, top = 0, width = 0, height = 0;
    float qx[4] = {}, qy[4] = {};
    float cellX = 0, cellY = 0;
};
struct SpriteMaskPlacement;

class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Frees what the sprite owns and restores the reset values.
    void Reset();
    void FreeFrameTextures();
    void FreeGeneratedMasks();
    // A bitmap copy of another sprite (frames on shared page entries are read back).
    void CopyFrom(const CSprite& source);

    // ---- Frames made at run time. Every loader keeps the sprite's index and name, leaves bbox
    // mode 0 with the box computed from the frames, and makes the frame textures ready at once.
    // A file of the save area or the bundle, or the base64 text after the comma of a "data:"
    // address; false when there is nothing that decodes.
    bool LoadFromFile(const char* source, int imageCount, int collisionKind, bool removeBackground, bool smooth,
                      int xOrigin, int yOrigin);
    // A vector sprite from a ".zds" file (a kind 1 record) of the save area, else the bundle,
    // about the origin given; false, with the sprite untouched, when it does not read.
    bool LoadVectorFile(const char* name, int xOrigin, int yOrigin);
    // A skeleton sprite from a ".json" file and the ".atlas" beside it (save area, else bundle);
    // false, with the sprite untouched, when they do not read.
    bool LoadSkeletonFile(const char* path);
    // Becomes the skeleton sprite of a loaded skeleton (owned from now on), keeping its index and
    // name: frames without end, measured size, the full-image box, a box mask.
    void AdoptSkeleton(CSkeletonSprite* loaded);
    // Width and height of the drawn attachments of the skeleton's setup pose (else of the first
    // skin that shows any); false, leaving them, when no skin shows a region or a mesh.
    bool MeasureSkeleton();
    // The same measure as min x, min y, max x, max y.
    bool SkeletonBounds(float out[4]) const;
    // A PNG, JPEG, GIF or DDS blob, told by its first bytes, cut into imageCount frames (DDS: one).
    bool LoadFromMemory(const std::uint8_t* data, std::uint32_t size, int imageCount, int collisionKind,
                        bool removeBackground, bool smooth, int xOrigin, int yOrigin);
    // A horizontal strip of 32-bit pixels cut into imageCount equal frames (at least one, at most
    // one per column; the columns left over at the right are dropped).
    bool LoadFromPixels(const std::uint32_t* pixels, int width, int height, int imageCount, int collisionKind,
                        bool removeBackground, bool smooth, int xOrigin, int yOrigin);
    // One frame from a picture read back from a surface.
    void LoadFromBitmap(const std::uint32_t* pixels, int width, int height, int collisionKind, bool removeBackground,
                        bool smooth, bool preloadFrames, int xOrigin, int yOrigin);
    // Appends a picture as a new last frame, stretched to the sprite's size.
    void AddFromSurface(const std::uint32_t* pixels, int width, int height, bool removeBackground, bool smooth);
    // Appends the source's frames, resampled to this sprite's size.
    void Merge(const CSprite& source);
    // Each frame's alpha becomes at most the brightness of the source's frame at the same place.
    void SetAlphaFromSprite(const CSprite& source);
    // Frame textures from the frame bitmaps; nothing for frames on the data file's pages.
    void BuildFrameTextures();
    // One owned whole-frame page entry per frame bitmap, on that frame's texture.
    void BuildFrameTPEs();
    // Frame bitmaps read back from every frame's page; false at the first frame that cannot be read.
    bool ReadBackFrames();
    // The texture a frame draws from (its entry's or its own), or -1.
    int FrameTextureId(int frame) const;
    // A frame's texture as scripts hold it: the address of its page entry, or its texture id when
    // the sprite has no entries; -1 for vector sprites and sprites without frames. The frame
    // wraps (a negative one counts from the end).
    std::int64_t GetFrameTPE(int frame) const;

    // Bounding radius: the largest origin-to-corner distance, rounded up.
    void InitBoundingBox();
    void ComputeBoundingBox();
    void SetBBoxMode(int mode);
    void SetManualBBox(float left, float top, float right, float bottom);
    // Builds the masks of every frame: shape by mask kind, solid where alpha > tolerance (the
    // tolerance already shifted into the alpha byte).
    void SetCollisionMask(bool separate, int mode, float left, float top, float right, float bottom, int maskKind,
                          std::uint32_t tolerance);
    // Per-pixel masks for the current box from the kept frame bitmaps (tolerance 0), only for a
    // transparent bitmap sprite of collision kind 1 whose entries, if any, are its own.
    void BuildPreciseMasks();
    // Masks from run-length streams (the mask blocks of vector sprite records), one per stream, for
    // collision kind 1: each byte holds a bit value in its top bit and the run length - 1 below it;
    // the bits fill each mask row after row, spare bits included. Runs past the mask's end are cut.
    void BuildMasksFromRuns(const std::uint8_t* const* streams, const std::int32_t* lengths, int count);
    // The mask of a frame (any index, wrapped), or null: a sprite without masks is solid.
    const std::uint8_t* GetFrameMask(int frame) const;
    // Whether the unscaled frame point (x, y) is solid in the mask; nine-slice sprites map the
    // point through their slices at the scale first.
    bool MaskHitAt(float x, float y, const std::uint8_t* mask, float xscale, float yscale, bool floorPoint) const;
    // The precise tile tests, on the tile's mask sprite with its frame-0 mask: whether a set mask
    // pixel, mapped from the tile's cell onto its room rectangle, lies in the rectangle, the
    // ellipse inscribed in it, on the segment, or under the instance's mask (the instance's own
    // sprite decides its pixels when precise, else its box does).
    bool TilemapCollideRect(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                            float y2) const;
    bool TilemapCollideEllipse(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                               float y2) const;
    bool TilemapCollideLine(const std::uint8_t* mask, const TileMaskShape& tile, float x1, float y1, float x2,
                            float y2) const;
    bool TilemapCollideInstance(const std::uint8_t* mask, const TileMaskShape& tile,
                                const SpriteMaskPlacement& instance, bool tilePrecise) const;
    // Whether some whole-pixel position of the tile's rectangle lies in the ellipse inscribed in
    // the rectangle (x1, y1)-(x2, y2); no mask is read.
    static bool TilemapCollideEllipseBounds(const TileMaskShape& tile, float x1, float y1, float x2, float y2);
    // The box of an instance showing this sprite unrotated at the scale, relative to its position.
    SpriteRect TransformedBBox(float xscale, float yscale) const;
    // A frame read back from its texture page, or null.
    SpriteFrameBitmap* GenerateBitmapDataForFrame(int frame) const;
    // The part of the frame that holds image data.
    SpriteRect GetFrameBounds(int frame) const;
    // Mask rows and row length in bytes for the current box.
    int MaskRows() const;
    int MaskStride() const;

    // Drawing (angles in degrees, colours 0xBBGGRR, sub-images fractional).
    void Draw(float subimage, float x, float y, float xscale, float yscale, float angle, std::uint32_t colour,
              float alpha);
    void DrawSimple(float subimage, float x, float y);
    void DrawForInstance(CInstance* instance);
    void DrawForInstanceSimple(CInstance* instance);
    void DrawGeneral(float subimage, float left, float top, float width, float height, float x, float y, float xscale,
                     float yscale, float angle, std::uint32_t c1, std::uint32_t c2, std::uint32_t c3, std::uint32_t c4,
                     float alpha);
    void DrawPart(float subimage, float left, float top, float width, float height, float x, float y, float xscale,
                  float yscale, std::uint32_t colour, float alpha);
    void DrawPos(float subimage, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 std::uint32_t colour, float alpha);
    void DrawStretched(float subimage, float x, float y, float width, float height, std::uint32_t colour, float alpha);
    void DrawTiled(float subimage, float x, float y, float xscale, float yscale, bool tileX, bool tileY, float areaLeft,
                   float areaTop, float areaWidth, float areaHeight, std::uint32_t colour, float alpha);
    // The nine slices of a frame at a size (negative mirrors), about the origin unless ignored.
    void DrawNineSlice(float x, float y, float width, float height, float angle, std::uint32_t colour, float alpha,
                       int frame, bool ignoreOrigin);
    bool NineSliceEnabled() const { return nineSlice && nineSlice->enabled; }
    // Attaches a settings object (pinning the sprite's proxy so that the collector keeps it) or,
    // with none, detaches the current one.
    void SetNineSlice(CNineSliceData* settings);
    // Takes the sequence that times the frames (pinned while the sprite holds it; the previous one
    // is unpinned and left to the collector), or with none lets the current one go.
    void SetSequence(CSequence* frames);
    // The tiled form: lays the tiles of a size and frame out into the settings' cache, and
    // replays the cache at a place.
    void BuildNineSliceTiles(float width, float height, int frame);
    void DrawNineSliceTiles(float x, float y, float angle, std::uint32_t colour, float alpha, bool ignoreOrigin);
    // The frame of a sub-image: floor(s) modulo the frame count, non-negative.
    int FrameOf(float subimage) const;

    std::int32_t generatedMaskCount = 0;
    SpriteMask* generatedMasks = nullptr;
    std::int32_t frameBitmapCount = 0;
    SpriteFrameBitmap** frameBitmaps = nullptr;
    std::int32_t frameTextureCount = 0;
    std::int32_t* frameTextures = nullptr;
    TexturePageEntry** pageEntries = nullptr;
    std::int32_t pageEntryCount = 0;
    const std::uint8_t* dataFileMasks = nullptr;
    const char* name = nullptr;
    CSequence* sequence = nullptr;
    // A skeleton sprite's atlas and skeleton data (owned; none for other kinds).
    CSkeletonSprite* skeleton = nullptr;
    // A vector sprite's shapes and timeline (owned; none for other kinds).
    VectorSprite* vector = nullptr;
    // The nine-slice settings (or none) and the pinned proxy that keeps them alive while attached.
    CNineSliceData* nineSlice = nullptr;
    Sprite_GCProxy* nineSliceProxy = nullptr;
    std::int32_t bboxMode = kBBoxAutomatic;
    float bboxLeft = 0, bboxTop = 0, bboxRight = 0, bboxBottom = 0;
    std::int32_t frameCount = 0;
    std::int32_t width = 1, height = 1;
    std::int32_t originX = 0, originY = 0;
    std::int32_t boundingRadius = 0;
    std::int32_t ownedPageEntryCount = 0;
    std::int32_t index = 0;
    std::int32_t dataFileMaskCount = 0;
    float playbackSpeed = 30.0f;
    std::int32_t playbackSpeedType = 0;
    std::int32_t kind = kSpriteBitmap;
    bool fromDataFile = false;
    std::int32_t collisionKind = kCollisionPrecise;
    bool masksGenerated = false;
    bool transparent = true;
    bool smooth = false;
    bool preload = true;
    bool oneMaskPerFrame = true;
    bool ownsPageEntries = false;

private:
    // Draw and DrawSimple, and the same for an instance's own sprite (whose index may be below 0 on
    // a sprite timed by a sequence, and whose failures are told apart in the console).
    void DrawScaled(float subimage, float x, float y, float xscale, float yscale, float angle, std::uint32_t colour,
                    float alpha, bool forInstance);
    void DrawUnscaled(float subimage, float x, float y, bool forInstance);
    void RasteriseFrameMask(const std::uint8_t* accumulated, SpriteMask& target, const SpriteFrameBitmap* bitmap,
                            int maskKind, std::uint32_t tolerance) const;
    // The frame's page entry when the sprite draws through entries (null with the console line
    // when it is missing); false when the sprite has no entries.
    bool FrameEntry(int frame, TexturePageEntry** entry) const;
};

// Set when drawing into a target that is not the room view: sprites are not culled then.
extern bool g_SpriteSkipCulling;
// Integer collision mode (the options' collision compatibility bit).
bool Sprite_IntegerCollisions();
// The frustum test of sprite drawing: false when the sphere lies outside a plane of the view.
bool Sprite_SphereVisible(float x, float y, float z, float radius);

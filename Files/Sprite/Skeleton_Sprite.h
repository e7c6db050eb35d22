// A skeleton sprite's shared part: the atlas and skeleton data read from its texts, the textures
// that draw the atlas pages, and the render loop that turns a posed skeleton into textured
// triangles.
#pragma once

#include "Files/Sprite/Skeleton_Runtime.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TexturePageEntry;
class CSprite;
class CInstance;
class CSkeletonInstance;

// What draws one atlas page: a sprite's texture page entry, or a texture of its own (borrowed
// when another owner frees it).
struct SkeletonPageTexture {
    TexturePageEntry* entry = nullptr;
    int textureId = -1;
    bool borrowed = false;
    int TextureToDraw() const;
};

// The pages of a data-file skeleton, filled before its atlas text is read: page i draws from
// entry i (pages past the last entry draw from the last one).
struct SkeletonPageTable {
    std::vector<int> widths, heights;
    std::vector<TexturePageEntry*> entries;
};

// The two texts of a skeleton file pair, read beside the ".json" path, and the folder they are in.
struct SkeletonFileTexts {
    std::string folder, name;
    std::vector<std::uint8_t> atlas, json;
};

class CSkeletonSprite {
public:
    CSkeletonSprite();
    ~CSkeletonSprite();
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // Reads atlas text then skeleton JSON text. Pages take their textures from the table when
    // one is given, else none is bound (the caller binds them). False with the reader's message
    // in LastError().
    bool LoadFromTexts(const char* atlasText, std::size_t atlasLength, const char* jsonText, std::size_t jsonLength,
                       const SkeletonPageTable* pages);
    // A data-file block's texts (scrambled, JSON first, the atlas after it) with its page table.
    bool LoadFromChunk(std::uint8_t* texts, std::uint32_t jsonLength, std::uint32_t atlasLength,
                       const SkeletonPageTable& pages);
    // Reads "<folder><name>.atlas" and "<folder><name>.json" for the path of a ".json" file, each
    // from the save area or the bundle, and the atlas pages' images beside them; with pagePaths
    // the images are not read but their paths are listed, for BindPageImage later.
    bool LoadFromFiles(const char* path, std::vector<std::string>* pagePaths = nullptr);
    // The two steps of LoadFromFiles: reading both texts (false, with the reason, when one is
    // missing), and reading the skeleton from them. With pagePaths the second step touches no
    // texture and writes to no console, so that it may run on a job thread.
    static bool ReadFileTexts(const char* path, SkeletonFileTexts& out, std::string& error);
    // The folder (with its separator) and the name (without its extension) of a ".json" path.
    static void SplitFilePath(const char* path, SkeletonFileTexts& out);
    bool ParseFileTexts(const SkeletonFileTexts& texts, std::vector<std::string>* pagePaths);
    // Gives page n the texture of an encoded image (false, leaving it without, when it does not
    // decode).
    bool BindPageImage(std::size_t n, std::vector<std::uint8_t>& bytes);
    bool IsLoaded() const { return data != nullptr; }
    const std::string& LastError() const { return error_; }

    int GetAtlasPageCount() const { return int(atlas.pages.size()); }
    // The texture of page n (past the last page: page 0's); -1 without pages or page record.
    int GetAtlasPageTexture(int n) const;
    bool IsPremultiplied() const { return premultiplied; }
    // Distinct names of the attachments any skin holds for the slot, in byte order.
    std::vector<std::string> GetSlotAttachmentNames(const char* slotName) const;
    // Binds a texture of its own to page n (owned unless borrowed).
    void SetPageTexture(int n, int textureId, bool borrowed);

    // Renders every visible region and mesh attachment of the posed skeleton at (x, y), turned
    // by angle degrees, tinted by colour (0xBBGGRR) and alpha.
    void DrawSkeleton(const SkeletonPose& pose, float x, float y, std::uint32_t colour, float alpha, float angle) const;

    // ---- The draw paths (Skeleton_Draw.cpp): each poses a skeleton state and renders it.
    // The sprite draw: the current instance's own state when it has one, else a passing one.
    void DrawFrame(float frame, float x, float y, float xs, float ys, float angle, std::uint32_t colour, float alpha,
                   const CSprite* sprite) const;
    // Named animation and skin (null: the first animation, the default skin) on the instance's
    // state when given, else on a passing one.
    void DrawAnimation(const char* animation, const char* skin, float frame, float x, float y, float xs, float ys,
                       float angle, std::uint32_t colour, float alpha, CInstance* instance,
                       const CSprite* sprite) const;
    void DrawAnimationTime(const char* animation, const char* skin, float seconds, float x, float y, float xs, float ys,
                           float angle, std::uint32_t colour, float alpha) const;
    // Outlines the bounds of a passing state in the draw colour.
    void DrawCollision(const char* animation, float frame, float x, float y, float xs, float ys, float angle,
                       const CSprite* sprite) const;
    // A copy of another state with its custom attachments, posed and drawn.
    void DrawInstance(const CSkeletonInstance& source, const char* animation, const char* skin, float frame, float x,
                      float y, float xs, float ys, float angle, std::uint32_t colour, float alpha) const;

    SkeletonAtlas atlas;
    std::unique_ptr<SkeletonData> data;
    bool premultiplied = false;

private:
    std::vector<std::unique_ptr<SkeletonPageTexture>> pageTextures_;
    // Made when the first clipping attachment is drawn with this sprite.
    mutable std::unique_ptr<class SkeletonClipper> clipper_;
    std::string error_;
};

// Outlines the bounds' box and every polygon, offset by (x, y), in the draw colour.
void SkeletonBounds_Draw(const SkeletonBounds& bounds, float x, float y);
void Skeleton_DrawLine(float x1, float y1, float x2, float y2);

// Descrambles a data-file text in place (the builder scrambles with the same key).
void Skeleton_Descramble(std::uint8_t* text, std::uint32_t length);
void Skeleton_Scramble(std::uint8_t* text, std::uint32_t length);

// The two switches of the render loop's blending: per-slot blend modes (off at start) and the
// premultiplied-alpha override of the game's plain alpha blending (on at start).
void Skeleton_SetBlendModes(bool on);
bool Skeleton_BlendModes();
void Skeleton_SetBlendOverride(bool on);
bool Skeleton_BlendOverride();

// The last skeleton load failure of the sprite reader, and how many there were.
int Skeleton_ErrorCount();
const char* Skeleton_LastError();
void Skeleton_NoteError(const char* spriteName, const char* message);

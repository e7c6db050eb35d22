// Skeleton sprites read at run time from a ".json" file and the ".atlas" beside it, with the
// atlas pages' images read from the same folder; and the measure of a skeleton's drawn
// attachments that gives such a sprite its size and box.
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Load.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics_API/ImageCodecs.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::int32_t ReadI32(const std::uint8_t* p) {
    return std::int32_t(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                        std::uint32_t(p[3]) << 24);
}

// An atlas page's image decoded by its first bytes into 8-bit RGBA (null when it does not decode;
// freed with Image_FreePixels unless raw, which points into the bytes).
std::uint8_t* DecodePage(std::vector<std::uint8_t>& bytes, int& w, int& h, bool& raw) {
    raw = false;
    const auto n = std::uint32_t(bytes.size());
    switch (Image_KindOf(bytes.data(), n)) {
        case ImageKind::kRaw: {
            // "RAW ", width, height, then the pixels from byte 16; a size the bytes do not hold
            // is refused rather than read past the end.
            if (n < 16) return nullptr;
            w = ReadI32(&bytes[4]), h = ReadI32(&bytes[8]);
            if (w <= 0 || h <= 0 || (std::uint64_t(w) * std::uint64_t(h) * 4 > n - 16)) return nullptr;
            raw = true;
            return bytes.data() + 16;
        }
        case ImageKind::kGIF:
            return Image_DecodeGIF(bytes.data(), n, &w, &h, false, false);
        case ImageKind::kPNG:
            return Image_DecodePNGOwned(bytes.data(), n, &w, &h, false);
        case ImageKind::kQOI:
            return Image_DecodeQOI(bytes.data(), n, &w, &h);
        case ImageKind::kJPEG:
            return Image_DecodeJPEG(bytes.data(), n, &w, &h);
        default:
            return nullptr;
    }
}

// The four bounds of the region and mesh attachments the posed skeleton shows; false without
// any. Each bound is truncated toward zero after every vertex.
bool AttachmentBounds(SkeletonPose& pose, float out[4]) {
    pose.UpdateWorldTransform();
    float minX = 2147483648.0f, minY = 2147483648.0f, maxX = -2147483648.0f, maxY = -2147483648.0f;
    bool any = false;
    std::vector<float> world;
    for (const SkeletonSlot& slot : pose.slots) {
        const SkeletonAttachment* a = slot.attachment;
        if (!a || (a->kind != kAttachmentRegion && a->kind != kAttachmentMesh)) continue;
        if (a->kind == kAttachmentRegion) {
            world.resize(8);
            pose.RegionWorldVertices(slot, *a, world.data());
        } else {
            world.resize(std::size_t(a->vertexCount) * 2);
            pose.VertexWorldVertices(slot, *a, world.data());
        }
        any = true;
        for (std::size_t i = 0; i + 1 < world.size(); i += 2) {
            minX = std::trunc(std::min(minX, world[i])), maxX = std::trunc(std::max(maxX, world[i]));
            minY = std::trunc(std::min(minY, world[i + 1])), maxY = std::trunc(std::max(maxY, world[i + 1]));
        }
    }
    if (!any) return false;
    out[0] = minX, out[1] = minY, out[2] = maxX, out[3] = maxY;
    return true;
}

// The measure of the setup pose, else of the first skin that shows a region or a mesh.
bool MeasurePose(SkeletonPose& pose, float out[4]) {
    if (AttachmentBounds(pose, out)) return true;
    for (const SkeletonSkinData& skin : pose.data->skins) {
        pose.skin = &skin;
        pose.SetSlotsToSetupPose();
        if (AttachmentBounds(pose, out)) return true;
    }
    return false;
}

} // namespace

bool CSkeletonSprite::BindPageImage(std::size_t n, std::vector<std::uint8_t>& bytes) {
    int w = 0, h = 0;
    bool raw = false;
    std::uint8_t* pixels = bytes.empty() || n >= atlas.pages.size() ? nullptr : DecodePage(bytes, w, h, raw);
    if (!pixels) return false;
    SkeletonAtlasPage& page = atlas.pages[n];
    auto record = std::make_unique<SkeletonPageTexture>();
    // The texture takes the decoded image's size: the atlas text's may not match the pixels.
    record->textureId =
        GR_Texture_CreateFromPixels(w, h, pixels, std::uint32_t(w) * std::uint32_t(h) * 4, kSurfaceRGBA8, 0);
    if (!raw) Image_FreePixels(pixels);
    page.width = w, page.height = h;
    page.rendererObject = record.get();
    pageTextures_[n] = std::move(record);
    return true;
}

void CSkeletonSprite::SplitFilePath(const char* path, SkeletonFileTexts& out) {
    const std::string full(path ? path : "");
    const std::size_t slash = full.find_last_of("\\/");
    out.folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
    out.name = slash == std::string::npos ? full : full.substr(slash + 1);
    if (const std::size_t dot = out.name.find_last_of('.'); dot != std::string::npos) out.name.resize(dot);
}

bool CSkeletonSprite::ReadFileTexts(const char* path, SkeletonFileTexts& out, std::string& error) {
    if (!path) return false;
    // 1. The folder keeps its separator; the name loses its extension.
    SplitFilePath(path, out);
    // 2. Both texts, or nothing.
    out.atlas = Sprite_ReadFile((out.folder + out.name + ".atlas").c_str());
    out.json = Sprite_ReadFile((out.folder + out.name + ".json").c_str());
    if (out.atlas.empty() || out.json.empty()) {
        error = "missing \"" + out.folder + out.name + (out.atlas.empty() ? ".atlas" : ".json") + "\"";
        return false;
    }
    return true;
}

bool CSkeletonSprite::LoadFromFiles(const char* path, std::vector<std::string>* pagePaths) {
    data.reset();
    pageTextures_.clear();
    atlas.pages.clear();
    atlas.regions.clear();
    SkeletonFileTexts texts;
    if (!ReadFileTexts(path, texts, error_)) return false;
    const bool parsed = ParseFileTexts(texts, pagePaths);
    if (!parsed && pagePaths) g_DebugConsole->Output("Error: %s\n", error_.c_str());
    return parsed;
}

bool CSkeletonSprite::ParseFileTexts(const SkeletonFileTexts& texts, std::vector<std::string>* pagePaths) {
    const bool quiet = pagePaths != nullptr;
    if (!Skeleton_ReadAtlas(reinterpret_cast<const char*>(texts.atlas.data()), texts.atlas.size(), atlas, error_)) {
        if (!quiet) g_DebugConsole->Output("Error: %s\n", error_.c_str());
        return false;
    }
    // 3. Each page's image from the same folder, now or (named for the caller) later; one that
    // is missing or does not decode leaves the page without texture, and its attachments are not
    // drawn.
    pageTextures_.resize(atlas.pages.size());
    for (std::size_t i = 0; i < atlas.pages.size(); ++i) {
        const std::string pagePath = texts.folder + atlas.pages[i].name;
        if (pagePaths) {
            pagePaths->push_back(pagePath);
            continue;
        }
        std::vector<std::uint8_t> bytes = Sprite_ReadFile(pagePath.c_str());
        BindPageImage(i, bytes);
    }
    if (!quiet && !atlas.regions.empty())
        g_DebugConsole->Output("First region name: %s, x: %d, y: %d\n", atlas.regions[0].name.c_str(),
                               atlas.regions[0].x, atlas.regions[0].y);
    if (!quiet && !atlas.pages.empty())
        g_DebugConsole->Output("First page name: %s, size: %d, %d\n", atlas.pages[0].name.c_str(), atlas.pages[0].width,
                               atlas.pages[0].height);
    // 4. The skeleton data over the atlas.
    data.reset(Skeleton_ReadJson(reinterpret_cast<const char*>(texts.json.data()), texts.json.size(), &atlas, error_));
    if (!data) {
        if (!quiet) g_DebugConsole->Output("Error: %s\n", error_.c_str());
        return false;
    }
    if (!quiet)
        g_DebugConsole->Output("Default skin name: %s\n",
                               data->defaultSkin >= 0 ? data->skins[std::size_t(data->defaultSkin)].name.c_str() : "");
    return true;
}

bool CSprite::SkeletonBounds(float out[4]) const {
    if (!skeleton || !skeleton->data) return false;
    CSkeletonInstance measure(skeleton);
    return measure.skeleton && MeasurePose(*measure.skeleton, out);
}

bool CSprite::MeasureSkeleton() {
    float b[4];
    if (!SkeletonBounds(b)) return false;
    width = std::int32_t(b[2] - b[0] + 0.5f);
    height = std::int32_t(b[3] - b[1] + 0.5f);
    return true;
}

void CSprite::AdoptSkeleton(CSkeletonSprite* loaded) {
    const char* keptName = name;
    const std::int32_t keptIndex = index;
    Reset();
    name = keptName, index = keptIndex;
    frameCount = 0x7FFFFFFF;
    kind = kSpriteSkeleton;
    skeleton = loaded;
    MeasureSkeleton();
    bboxMode = kBBoxFullImage;
    collisionKind = kCollisionBox;
    ComputeBoundingBox();
}

bool CSprite::LoadSkeletonFile(const char* path) {
    auto* loaded = new CSkeletonSprite();
    if (!loaded->LoadFromFiles(path) || !loaded->IsLoaded()) {
        delete loaded;
        return false;
    }
    AdoptSkeleton(loaded);
    return true;
}

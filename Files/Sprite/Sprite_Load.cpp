// Sprites loaded at run time on the main thread: the sprite_add and sprite_replace workers (files
// of the save area or the bundle, "data:" addresses, downloads finished in the asynchronous
// delivery), the image blob decoded by its first bytes, the strip cut into frames, and the
// finishing steps every loader of frames runs: frame textures, whole-frame page entries, masks.
#include "Files/Sprite/Sprite_Load.h"

#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Vector_Data.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Platform/TBitmap.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Support/Support_Text.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace {

bool SourceStartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool IsDownload(const char* source) {
    return SourceStartsWith(source, "http://") || SourceStartsWith(source, "https://");
}

// The extension from the last dot is ".zds" (vector sprite files), in any case.
bool IsVectorFile(const char* name) {
    const char* dot = std::strrchr(name, '.');
    return dot && strcasecmp(dot, ".zds") == 0;
}

bool InEitherArea(const char* name) {
    return LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name);
}

// What a download started by sprite_add or sprite_replace needs when it arrives.
struct SpriteDownload {
    std::int32_t index;
    std::int32_t imageCount;
    std::int32_t xOrigin, yOrigin;
    std::int32_t flags; // bit 0 collision kind, bit 1 remove background, bit 2 smooth
};

void SpriteDownload_Free(HTTP_REQ_CONTEXT* request) {
    delete static_cast<SpriteDownload*>(request->userData);
    request->userData = nullptr;
}

// The download's completion, on the main thread inside the asynchronous delivery: the result map,
// then the sprite from the body, before the image-loaded event is raised.
int SpriteDownload_Complete(HTTP_REQ_CONTEXT* record, void* user, int* asyncLoadId) {
    auto* request = static_cast<HttpRequest*>(record);
    const auto* d = static_cast<const SpriteDownload*>(user);
    // An image over 2 GiB is not one the decoders take.
    const std::int64_t received = request->bytesReceived.load();
    const int size = received > 0 && received <= 0x7FFFFFFF ? static_cast<int>(received) : 0;
    const char* url = request->url ? request->url : "";
    const char* none = nullptr;
    *asyncLoadId = CreateDsMap(4, "filename", 0.0, url, "id", double(d ? d->index : -1), none, "http_status",
                               double(request->httpStatus), none, "status", size > 0 ? 0.0 : -1.0, none);
    CSprite* sprite = d ? Sprite_Data(d->index) : nullptr;
    if (request->httpStatus == 200 && size > 0 && sprite && request->data) {
        const bool removeBackground = (d->flags & 2) != 0;
        if (!sprite->LoadFromMemory(request->data, std::uint32_t(size), d->imageCount, d->flags & 1, removeBackground,
                                    (d->flags & 4) != 0, d->xOrigin, d->yOrigin))
            g_OutputConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
        Sprite_Revive(d->index);
        Room_MarkSpriteUsers(d->index);
    }
    return kImageLoadedEvent;
}

void StartDownload(const char* url, int index, int imageCount, int collisionKind, bool removeBackground, bool smooth,
                   int xOrigin, int yOrigin) {
    auto* d = new SpriteDownload{index, imageCount, xOrigin, yOrigin,
                                 (collisionKind & 1) | (removeBackground ? 2 : 0) | (smooth ? 4 : 0)};
    g_http_used = true;
    if (Http_Get(url, SpriteDownload_Complete, SpriteDownload_Free, d, Http_ConnectTimeout()) < 0) delete d;
}

} // namespace

void* Sprite_NewDownloadRecord(int* spriteIndex, int first, int second, int third, int fourth) {
    const int index = Sprite_New(nullptr);
    if (spriteIndex) *spriteIndex = index;
    if (index < 0) return nullptr;
    // The record holds the id, then the caller's third, first, second and fourth integers.
    return new SpriteDownload{index, third, first, second, fourth};
}

int Sprite_DownloadComplete(HTTP_REQ_CONTEXT* request, void* record, int* mapIndex) {
    int unused = -1;
    return SpriteDownload_Complete(request, record, mapIndex ? mapIndex : &unused);
}

void Sprite_DownloadRelease(HTTP_REQ_CONTEXT* request) {
    if (request) SpriteDownload_Free(request);
}

namespace {

// A strip converted to 32 bits once: background removal keys out the colour of the bottom-left
// pixel (and smooths the edges when asked); otherwise the pixels keep their alpha.
CBitmap32* ConvertStrip(const std::uint32_t* pixels, int width, int height, bool removeBackground, bool smooth) {
    BitmapLoader loader(reinterpret_cast<const std::uint8_t*>(pixels), width, height);
    TBitmap* image = loader.GetFrame(0);
    if (!image) {
        g_OutputConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
        return nullptr;
    }
    auto* strip = new CBitmap32(image, removeBackground, smooth, !removeBackground);
    delete image;
    if (!strip->IsValid()) {
        delete strip;
        return nullptr;
    }
    return strip;
}

SpriteFrameBitmap* FrameFrom(const CBitmap32& strip, int x, int width, int height) {
    auto* frame = new SpriteFrameBitmap(width, height);
    if (!frame->Made()) return frame; // refused (reported): a frame of no pixels
    const std::uint32_t* src = strip.GetPixels(nullptr);
    for (int row = 0; row < height; ++row)
        std::memcpy(frame->pixels + std::size_t(row) * width, src + std::size_t(row) * strip.GetWidth() + x,
                    std::size_t(width) * 4);
    return frame;
}

} // namespace

SpriteFrameBitmap* Sprite_ConvertPicture(const std::uint32_t* pixels, int width, int height, bool removeBackground,
                                         bool smooth) {
    if (!pixels || width <= 0 || height <= 0) return nullptr;
    CBitmap32* converted = ConvertStrip(pixels, width, height, removeBackground, smooth);
    if (!converted) return nullptr;
    SpriteFrameBitmap* frame = FrameFrom(*converted, 0, width, height);
    delete converted;
    return frame;
}

int Sprite_CutStrip(const CBitmap32& strip, int imageCount, SpriteFrameBitmap*** frames) {
    // More frames than columns would make frames of no width.
    const int w = strip.GetWidth(), h = strip.GetHeight();
    const int count = std::min(std::max(imageCount, 1), w);
    const int frameWidth = w / count;
    *frames = static_cast<SpriteFrameBitmap**>(QF_ALLOC(sizeof(SpriteFrameBitmap*) * std::size_t(count)));
    if (!*frames) return 0; // refused (reported): no frames
    for (int i = 0; i < count; ++i) (*frames)[i] = FrameFrom(strip, i * frameWidth, frameWidth, h);
    return count;
}

std::uint8_t* Sprite_DecodeImage(const std::uint8_t* data, std::uint32_t size, int* width, int* height,
                                 int* imageCount) {
    if (!data || size < 4) return nullptr;
    switch (Image_KindOf(data, size)) {
        case ImageKind::kJPEG:
            return Image_DecodeJPEG(data, size, width, height);
        case ImageKind::kGIF:
            return Image_DecodeGIF(data, size, width, height, false, false);
        case ImageKind::kPNG:
            return Image_DecodePNGOwned(data, size, width, height, false);
        case ImageKind::kDDS:
            // The device samples no block-compressed format: the top level is decoded instead and
            // always gives one frame.
            *imageCount = 1;
            return Image_DecodeDDS(data, size, width, height);
        default:
            // Texture blobs (0x5CA1AB13) have no decoder in this runner; like any other signature
            // they give no sprite.
            return nullptr;
    }
}

std::uint8_t* Sprite_DataAddressBytes(const char* source, std::size_t* size) {
    // The base64 text after the first comma, whatever the media type before it says.
    *size = 0;
    const char* comma = source ? std::strchr(source, ',') : nullptr;
    if (!comma) return nullptr;
    const int n = Base64_DecodedSize(comma + 1);
    if (n <= 0) return nullptr;
    auto* bytes = static_cast<std::uint8_t*>(QF_ALLOC(std::size_t(n)));
    if (!bytes) return nullptr; // refused (reported)
    Base64_Decode(comma + 1, n, bytes, false);
    *size = std::size_t(n);
    return bytes;
}

CBitmap32* Sprite_ConvertStrip(const std::uint32_t* pixels, int width, int height, bool removeBackground, bool smooth) {
    return pixels && width > 0 && height > 0 ? ConvertStrip(pixels, width, height, removeBackground, smooth) : nullptr;
}

// ---- Finishing steps

void CSprite::BuildFrameTextures() {
    FreeFrameTextures();
    if (pageEntries && !ownsPageEntries) return;
    QF_FREE(frameTextures);
    frameTextures = nullptr;
    frameTextureCount = 0;
    if (frameCount <= 0) return;
    frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * std::size_t(frameCount)));
    frameTextureCount = frameTextures ? frameCount : 0; // refused (reported): no textures
    for (int i = 0; i < frameTextureCount; ++i) {
        const SpriteFrameBitmap* b = i < frameBitmapCount ? frameBitmaps[i] : nullptr;
        frameTextures[i] = b ? b->MakeTexture() : -1;
        if (preload && frameTextures[i] >= 0) GR_Texture_Prefetch(frameTextures[i]);
    }
}

void CSprite::BuildFrameTPEs() {
    if (pageEntries && !ownsPageEntries) return;
    if (pageEntries)
        for (int i = 0; i < ownedPageEntryCount; ++i) {
            GR_Texture_UnregisterEntry(pageEntries[i]);
            QF_FREE(pageEntries[i]);
        }
    QF_FREE(pageEntries);
    pageEntries = nullptr;
    pageEntryCount = ownedPageEntryCount = 0;
    ownsPageEntries = true;
    if (frameBitmapCount <= 0) return;
    pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * std::size_t(frameBitmapCount)));
    int made = 0;
    // Refused (reported): the frames whose entries were made.
    for (int i = 0; pageEntries && i < frameBitmapCount; ++i) {
        auto* e = static_cast<TexturePageEntry*>(QF_ALLOC(sizeof(TexturePageEntry)));
        if (!e) break;
        made = i + 1;
        const SpriteFrameBitmap* b = frameBitmaps[i];
        const auto w = std::int16_t(b ? b->width : 0), h = std::int16_t(b ? b->height : 0);
        *e =
            TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, std::int16_t(i < frameTextureCount ? frameTextures[i] : -1)};
        GR_Texture_RegisterEntry(e);
        pageEntries[i] = e;
    }
    pageEntryCount = ownedPageEntryCount = made;
}

// ---- Loaders

bool CSprite::LoadFromPixels(const std::uint32_t* pixels, int w, int h, int imageCount, int collision,
                             bool removeBackground, bool smoothEdges, int xOrigin, int yOrigin) {
    if (!pixels || w <= 0 || h <= 0) return false;
    // 1. The strip in 32 bits, once.
    CBitmap32* strip = ConvertStrip(pixels, w, h, removeBackground, smoothEdges);
    const std::int32_t keepIndex = index;
    const char* keepName = name;
    Reset();
    index = keepIndex, name = keepName;
    transparent = removeBackground;
    smooth = smoothEdges;
    if (!strip) return true;
    // 2. Equal frames.
    frameBitmapCount = Sprite_CutStrip(*strip, imageCount, &frameBitmaps);
    delete strip;
    frameCount = frameBitmapCount;
    if (frameCount == 0) return true; // refused (reported): a sprite without frames
    width = frameBitmaps[0]->width, height = h;
    // 3. The finishing steps.
    bboxMode = kBBoxAutomatic;
    preload = true;
    collisionKind = collision;
    originX = xOrigin, originY = yOrigin;
    BuildFrameTextures();
    BuildFrameTPEs();
    ComputeBoundingBox();
    BuildPreciseMasks();
    return true;
}

bool CSprite::LoadFromMemory(const std::uint8_t* data, std::uint32_t size, int imageCount, int collision,
                             bool removeBackground, bool smoothEdges, int xOrigin, int yOrigin) {
    int w = 0, h = 0;
    std::uint8_t* pixels = Sprite_DecodeImage(data, size, &w, &h, &imageCount);
    if (!pixels) return false;
    const bool loaded = LoadFromPixels(reinterpret_cast<const std::uint32_t*>(pixels), w, h, imageCount, collision,
                                       removeBackground, smoothEdges, xOrigin, yOrigin);
    Image_FreePixels(pixels);
    return loaded;
}

std::vector<std::uint8_t> Sprite_ReadFile(const char* name) {
    std::size_t size = 0;
    void* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    std::vector<std::uint8_t> out;
    if (bytes) out.assign(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
    QF_FREE(bytes);
    return out;
}

bool CSprite::LoadVectorFile(const char* name, int xOrigin, int yOrigin) {
    const std::vector<std::uint8_t> bytes = Sprite_ReadFile(name);
    if (bytes.empty()) return false;
    auto v = std::make_unique<VectorSprite>();
    std::string error;
    if (!Vector_ReadSwf(bytes.data(), bytes.size(), *v, error)) {
        g_DebugConsole->Output("Vector sprite file %s does not read: %s\n", name, error.c_str());
        return false;
    }
    const char* keptName = this->name;
    const std::int32_t keptIndex = index;
    Reset();
    this->name = keptName, index = keptIndex;
    kind = kSpriteSwf;
    // The record's size with mask blocks (which make the sprite precise), else its bounds' far
    // edges; the box is the bounds, about the origin given.
    const bool masked = !v->masks.empty();
    width = v->width, height = v->height;
    collisionKind = masked ? kCollisionPrecise : kCollisionBox;
    bboxMode = kBBoxAutomatic;
    preload = true;
    bboxLeft = v->bounds[0], bboxRight = v->bounds[1], bboxTop = v->bounds[2], bboxBottom = v->bounds[3];
    originX = xOrigin, originY = yOrigin;
    frameCount = v->FrameCount();
    transparent = true;
    double most = 0;
    for (float x : {bboxLeft, bboxRight})
        for (float y : {bboxTop, bboxBottom})
            most = std::max(most, std::hypot(double(x) - xOrigin, double(y) - yOrigin));
    boundingRadius = most < 2147483647.0 ? std::int32_t(most) : 2147483647;
    // The masks are copied out of the bytes, which go now.
    if (masked) BuildMasksFromRuns(v->masks.data(), v->maskLengths.data(), int(v->masks.size()));
    v->masks.clear();
    v->maskLengths.clear();
    vector = v.release();
    return true;
}

bool CSprite::LoadFromFile(const char* source, int imageCount, int collision, bool removeBackground, bool smoothEdges,
                           int xOrigin, int yOrigin) {
    if (!source) return false;
    // A skeleton file; one that does not read is tried as an image below.
    const std::size_t length = std::strlen(source);
    if (length > 4 && strcasecmp(source + length - 5, ".json") == 0) {
        if (LoadSkeletonFile(source)) return true;
    }
    std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
    if (SourceStartsWith(source, "data:")) {
        // 1. A data address.
        bytes = Sprite_DataAddressBytes(source, &size);
    } else if (LoadSave_SaveFileExists(source)) {
        // 2. A file: the save area first, then the bundle.
        bytes = static_cast<std::uint8_t*>(LoadSave_ReadSaveFile(source, &size));
    } else if (LoadSave_BundleFileExists(source)) {
        bytes = static_cast<std::uint8_t*>(LoadSave_ReadBundleFile(source, &size));
    }
    if (!bytes) return false;
    const bool loaded = size <= 0xFFFFFFFFu && LoadFromMemory(bytes, std::uint32_t(size), imageCount, collision,
                                                              removeBackground, smoothEdges, xOrigin, yOrigin);
    QF_FREE(bytes);
    return loaded;
}

// ---- Workers

int Sprite_AddFromFile(const char* source, int imageCount, int collisionKind, bool removeBackground, bool smooth,
                       int xOrigin, int yOrigin) {
    // 1. A slot, named "__newsprite" and its id.
    if (!source) return -1;
    const int id = Sprite_New(nullptr);
    CSprite* sprite = Sprite_Data(id);
    // 2. A download fills the slot when it arrives.
    if (IsDownload(source)) {
        StartDownload(source, id, imageCount, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
        return id;
    }
    // 3. A data address, or a file of either area.
    bool loaded = false;
    if (SourceStartsWith(source, "data:")) {
        loaded = sprite->LoadFromFile(source, imageCount, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
    } else if (InEitherArea(source)) {
        loaded = IsVectorFile(source) ? sprite->LoadVectorFile(source, xOrigin, yOrigin)
                                      : sprite->LoadFromFile(source, imageCount, collisionKind, removeBackground,
                                                             smooth, xOrigin, yOrigin);
    }
    // 4. A failed load gives the slot back.
    if (!loaded) {
        Sprite_GiveBack(id);
        return -1;
    }
    Sprite_Revive(id);
    return id;
}

bool Sprite_Replace(int index, const char* source, int imageCount, int collisionKind, bool removeBackground,
                    bool smooth, int xOrigin, int yOrigin) {
    if (!source || index < 0 || index >= Sprite_Count()) return false;
    if (IsDownload(source)) {
        Sprite_Revive(index);
        StartDownload(source, index, imageCount, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
        return false;
    }
    if (!SourceStartsWith(source, "data:") && !InEitherArea(source)) return false;
    CSprite* sprite = Sprite_Revive(index);
    const bool loaded =
        sprite->LoadFromFile(source, imageCount, collisionKind, removeBackground, smooth, xOrigin, yOrigin);
    Sprite_Revive(index);
    Room_MarkSpriteUsers(index);
    return loaded;
}

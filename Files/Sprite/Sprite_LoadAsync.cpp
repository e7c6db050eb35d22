// sprite_add_ext: the slot is opened at once; the image arrives from a download or a file read,
// is decoded on a job thread where each frame's opaque area becomes its page entry, and the
// texture load manager's frame step hands the finished request to the sprite on the main thread,
// then raises the image-loaded event. Every look-up or change of a request happens under the
// manager's lock; a job thread looks its request up again before publishing, since the request
// may have gone meanwhile.
#include "Files/Sprite/Sprite_Load.h"

#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Http_Request.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Run/Async_DsMap.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>

namespace {

// Request states of the image road (the manager's numbering).
constexpr int kQueued = 1, kSkeletonParsed = 2, kDecoded = 6, kLoadFailed = 13, kDecodeFailed = 14;

// Failure statuses posted by the worker itself.
constexpr int kStatusNoFile = -3, kStatusLoadFailed = -4;

void* RequestUser(int id) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}
int RequestIdOf(void* user) {
    return int(reinterpret_cast<std::intptr_t>(user));
}

bool SourceEndsWith(const char* text, const char* suffix) {
    const std::size_t n = std::strlen(text), m = std::strlen(suffix);
    return n >= m && strcasecmp(text + n - m, suffix) == 0;
}

// Holds the manager's lock for a scope.
struct ManagerLock {
    TextureLoadManager* m;
    explicit ManagerLock(TextureLoadManager* manager) : m(manager) { m->Lock(); }
    ~ManagerLock() { m->Unlock(); }
    ManagerLock(const ManagerLock&) = delete;
    ManagerLock& operator=(const ManagerLock&) = delete;
};

void PostFailure(const char* source, int status) {
    const char* none = nullptr;
    const int map = CreateDsMap(4, "filename", 0.0, source, "id", -1.0, none, "http_status", 0.0, none, "status",
                                double(status), none);
    AsyncEvent_Post(map, kImageLoadedEvent);
}

// The opaque rectangle of columns x0 .. x0 + w - 1 (inclusive bounds), false when it has none.
bool OpaqueArea(const std::uint32_t* px, int stride, int x0, int w, int h, int out[4]) {
    int l = x0 + w, r = -1, t = h, b = -1;
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* row = px + std::size_t(y) * stride;
        for (int x = x0; x < x0 + w; ++x)
            if (row[x] >> 24) {
                l = std::min(l, x), r = std::max(r, x);
                t = std::min(t, y), b = std::max(b, y);
            }
    }
    if (r < 0) return false;
    out[0] = l, out[1] = t, out[2] = r, out[3] = b;
    return true;
}

void OnDecoded(std::uint8_t* pixels, int width, int height, void* user);

// What a decode job owns: the id of its request and the bytes it decodes.
struct DecodeJob {
    int requestId;
    std::uint8_t* bytes;
};

// A PNG's size as its header states it (the decoder's own reader refuses large sizes outright).
bool PngHeaderSize(const std::uint8_t* data, std::uint32_t length, int* width, int* height) {
    if (length < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return false;
    auto word = [&](int at) {
        return std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 |
               data[at + 3];
    };
    *width = int(std::min<std::uint32_t>(word(16), 0x7FFFFFFF));
    *height = int(std::min<std::uint32_t>(word(20), 0x7FFFFFFF));
    return true;
}

// The decoder of the encoded bytes, started with the lock held.
void StartDecode(SpriteLoadRequest* r) {
    struct Decoder {
        ImageKind kind;
        bool (*start)(const std::uint8_t*, std::uint32_t, ImageDecodeCallback, void*, bool, bool);
        bool (*size)(const std::uint8_t*, std::uint32_t, int*, int*);
        const char* refusal;
    };
    static const Decoder kDecoders[] = {
        {ImageKind::kPNG, Image_DecodePNGAsync, PngHeaderSize, "sprite_add_ext() - couldn't decompress PNG\n"},
        {ImageKind::kQOI, Image_DecodeQOIAsync, Image_GetQOISize, "sprite_add_ext() - couldn't decompress QIOF\n"},
        {ImageKind::kGIF, Image_DecodeGIFAsync, Image_GetGIFSize, "sprite_add_ext() - couldn't decompress GIF\n"},
        {ImageKind::kJPEG, Image_DecodeJPEGAsync, Image_GetJPEGSize, "sprite_add_ext() - couldn't decompress JPEG\n"},
    };
    const ImageKind kind = Image_KindOf(r->downloaded, std::uint32_t(r->downloadedLength));
    for (const Decoder& d : kDecoders) {
        if (d.kind != kind) continue;
        // A header claiming more than a texture can hold is refused before any pixel memory is
        // taken (a small file could otherwise ask for gigabytes): its decoder is not started.
        int w = 0, h = 0;
        const int largest = GR_D3D_MaxTextureSize();
        if (d.size(r->downloaded, std::uint32_t(r->downloadedLength), &w, &h) && (w > largest || h > largest)) {
            g_OutputConsole->Output("%s", d.refusal);
            r->state = kDecodeFailed;
            return;
        }
        // The job reads a copy of its own: the request (and its bytes) may be dropped while it runs.
        auto* job = new DecodeJob{r->id, static_cast<std::uint8_t*>(MemoryManager_Alloc(
                                             std::uint64_t(r->downloadedLength), __FILE__, __LINE__, false))};
        if (!job->bytes) { // refused (reported)
            delete job;
            r->state = kDecodeFailed;
            return;
        }
        std::memcpy(job->bytes, r->downloaded, std::size_t(r->downloadedLength));
        if (!d.start(job->bytes, std::uint32_t(r->downloadedLength), OnDecoded, job, false, true)) {
            MemoryManager_Free(job->bytes);
            delete job;
            g_OutputConsole->Output("%s", d.refusal);
            r->state = kDecodeFailed;
        }
        return;
    }
    // DDS files, texture blobs and anything else have no decoder on this road.
    r->state = kDecodeFailed;
}

// A job thread: the frames' crops and the opaque bounds, published when the request is still there.
void OnDecoded(std::uint8_t* pixels, int width, int height, void* user) {
    TextureLoadManager* m = g_TextureLoadManager;
    auto* job = static_cast<DecodeJob*>(user);
    const int id = job->requestId;
    MemoryManager_Free(job->bytes);
    delete job;
    // 1. The request's frame count.
    int frames = 1;
    {
        ManagerLock lock(m);
        SpriteLoadRequest* r = m->FindSpriteRequestById(id);
        if (!r) {
            if (pixels) Image_FreePixels(pixels);
            return;
        }
        if (!pixels || width <= 0 || height <= 0) {
            if (pixels) Image_FreePixels(pixels);
            r->state = kDecodeFailed;
            return;
        }
        // More frames than columns would make frames of no width.
        frames = std::min(std::max(int(r->imageCount), 1), width);
    }
    // 2. Each frame cropped to its opaque area.
    auto* entries = static_cast<TexturePageEntry*>(
        MemoryManager_Alloc(sizeof(TexturePageEntry) * std::size_t(frames), __FILE__, __LINE__, true));
    if (!entries) { // refused (reported)
        Image_FreePixels(pixels);
        ManagerLock lock(m);
        if (SpriteLoadRequest* r = m->FindSpriteRequestById(id)) r->state = kDecodeFailed;
        return;
    }
    float bounds[4];
    Sprite_CropFrames(reinterpret_cast<const std::uint32_t*>(pixels), width, height, frames, entries, bounds);
    // 3. Published when the request is still there, with the pixels: the texture takes them rather
    // than decoding the file's bytes again.
    ManagerLock lock(m);
    SpriteLoadRequest* r = m->FindSpriteRequestById(id);
    if (!r) {
        if (pixels) Image_FreePixels(pixels);
        MemoryManager_Free(entries);
        return;
    }
    if (r->frameData) MemoryManager_Free(r->frameData);
    r->frameData = reinterpret_cast<std::uint8_t*>(entries);
    r->imageCount = frames;
    for (int i = 0; i < 4; ++i) r->bounds[i] = bounds[i];
    if (r->pixels) Image_FreePixels(r->pixels);
    r->pixels = pixels;
    r->imageWidth = width, r->imageHeight = height;
    r->state = kDecoded;
}

// The bytes of a file (a job thread for bundle files, the main thread for save-area files).
void OnFileRead(void* data, std::size_t size, void* user) {
    TextureLoadManager* m = g_TextureLoadManager;
    ManagerLock lock(m);
    SpriteLoadRequest* r = m->FindSpriteRequestById(RequestIdOf(user));
    if (!r) {
        if (data) MemoryManager_Free(data);
        return;
    }
    if (data && size > 0 && size <= 0x7FFFFFFF) {
        if (r->downloaded) MemoryManager_Free(r->downloaded);
        r->downloaded = static_cast<std::uint8_t*>(data);
        r->downloadedLength = std::int32_t(size);
        StartDecode(r);
    } else {
        if (data) MemoryManager_Free(data);
        r->state = kLoadFailed;
    }
}

// A download's completion inside the asynchronous delivery; the event comes from the request later.
int OnDownloaded(HTTP_REQ_CONTEXT* record, void* user, int* asyncLoadId) {
    TextureLoadManager* m = g_TextureLoadManager;
    const auto* requestId = static_cast<const std::int32_t*>(user);
    if (!m || !requestId) return -1;
    auto* request = static_cast<HttpRequest*>(record);
    ManagerLock lock(m);
    SpriteLoadRequest* r = m->FindSpriteRequestById(*requestId);
    if (!r) return -1;
    // An image over 2 GiB is not one the decoders take.
    const std::int64_t received = request->bytesReceived.load();
    const int size = received > 0 && received <= 0x7FFFFFFF ? static_cast<int>(received) : 0;
    r->httpStatus = request->httpStatus;
    if (request->httpStatus != 200 || size == 0 || !request->data || !Sprite_Exists(r->spriteIndex)) {
        r->state = kLoadFailed;
        return -1;
    }
    auto* copy = static_cast<std::uint8_t*>(MemoryManager_Alloc(std::uint64_t(size), __FILE__, __LINE__, false));
    if (!copy) { // refused (reported)
        r->state = kLoadFailed;
        return -1;
    }
    std::memcpy(copy, request->data, std::size_t(size));
    if (r->downloaded) MemoryManager_Free(r->downloaded);
    r->downloaded = copy;
    r->downloadedLength = size;
    *asyncLoadId = -1;
    StartDecode(r);
    return -1;
}

void FreeRequestId(HTTP_REQ_CONTEXT* request) {
    delete static_cast<std::int32_t*>(request->userData);
    request->userData = nullptr;
}

// A request for the slot, queued in the manager's list (state 1).
SpriteLoadRequest* QueueRequest(const char* source, int index, int imageCount, int xOrigin, int yOrigin,
                                bool prefetch) {
    auto* r = new SpriteLoadRequest(source, index, imageCount, xOrigin, yOrigin, false);
    r->prefetch = prefetch ? 1 : 0;
    g_TextureLoadManager->ProcessSpriteRequest(r, true);
    return r;
}

} // namespace

int Sprite_CropFrames(const std::uint32_t* px, int width, int height, int frames, TexturePageEntry* entries,
                      float bounds[4]) {
    frames = std::min(std::max(frames, 1), std::max(width, 1));
    const int c = width / frames;
    float left = 0, right = 0, top = 0, bottom = 0;
    bool any = false;
    for (int i = 0; i < frames; ++i) {
        int a[4];
        TexturePageEntry& e = entries[i];
        e.frameWidth = std::int16_t(c), e.frameHeight = std::int16_t(height), e.texture = -1;
        if (!OpaqueArea(px, width, i * c, c, height, a)) {
            // A frame with nothing opaque shows one transparent pixel of its own corner.
            e.x = std::int16_t(i * c), e.y = 0, e.pageWidth = e.drawnWidth = 1, e.pageHeight = e.drawnHeight = 1;
            e.xOffset = e.yOffset = 0;
            continue;
        }
        e.x = std::int16_t(a[0]), e.y = std::int16_t(a[1]);
        e.pageWidth = e.drawnWidth = std::int16_t(a[2] - a[0] + 1);
        e.pageHeight = e.drawnHeight = std::int16_t(a[3] - a[1] + 1);
        e.xOffset = std::int16_t(a[0] - i * c), e.yOffset = std::int16_t(a[1]);
        const float l = float(a[0] - i * c), r = float(a[2] - i * c), t = float(a[1]), b = float(a[3]);
        if (!any || l < left) left = l;
        if (!any || r > right) right = r;
        if (!any || t < top) top = t;
        if (!any || b > bottom) bottom = b;
        any = true;
    }
    bounds[0] = left, bounds[1] = right, bounds[2] = top, bounds[3] = bottom;
    return frames;
}

namespace {
// A skeleton's page images were read when the loader asked (on the main thread): the request
// goes straight on to finishing, the pages decoded there.
std::int64_t SkeletonPagesRead(SpriteLoadRequest* r) {
    r->state = kDecoded;
    return 0;
}

void FreeSkeleton(void* skeleton) {
    delete static_cast<CSkeletonSprite*>(skeleton);
}

// The finished skeleton request: its pages get their textures and the slot becomes the skeleton
// sprite.
bool FinishSkeleton(CSprite* s, SpriteLoadRequest* r) {
    auto* skeleton = static_cast<CSkeletonSprite*>(r->skeleton);
    for (std::size_t i = 0; i < r->pageData.size(); ++i) {
        if (!r->pageData[i]) continue;
        std::vector<std::uint8_t> bytes(r->pageData[i], r->pageData[i] + std::max(r->pageLength[i], 0));
        skeleton->BindPageImage(i, bytes);
    }
    r->skeleton = nullptr;
    s->AdoptSkeleton(skeleton);
    return true;
}

// What a skeleton's parse job owns: its request's id, the record it fills and the two texts.
struct SkeletonParseJob {
    int requestId;
    CSkeletonSprite* skeleton;
    SkeletonFileTexts texts;
};

// A parse failure's message, printed on the main thread.
void PrintSkeletonError(void* text) {
    auto* message = static_cast<std::string*>(text);
    g_DebugConsole->Output("Error: %s\n", message->c_str());
    delete message;
}

// A job thread: the skeleton read from its texts, handed to its request when that is still there
// (state 2, its pages listed for the loader), else dropped.
void ParseSkeleton(void* argument) {
    auto* job = static_cast<SkeletonParseJob*>(argument);
    std::unique_ptr<CSkeletonSprite> skeleton(job->skeleton);
    std::vector<std::string> pages;
    // A missing text fails the request without a message.
    const bool both = !job->texts.atlas.empty() && !job->texts.json.empty();
    const bool parsed = both && skeleton->ParseFileTexts(job->texts, &pages) && skeleton->IsLoaded();
    const int id = job->requestId;
    delete job;
    if (!parsed && both) {
        auto* message = new std::string(skeleton->LastError());
        if (!g_JobManager || g_JobManager->AddJob(PrintSkeletonError, message, -1, nullptr, 0, true) < 0)
            delete message;
    }
    ManagerLock lock(g_TextureLoadManager);
    SpriteLoadRequest* r = g_TextureLoadManager->FindSpriteRequestById(id);
    if (!r) return;
    if (!parsed) {
        r->state = kLoadFailed;
        return;
    }
    for (const std::string& page : pages) r->atlasPages.push_back(MemoryManager_StrDup(page.c_str()));
    r->skeleton = skeleton.release();
    r->state = kSkeletonParsed;
}

// The two text reads of a skeleton file pair, shared by their completions: each fills its own
// text, and the one that finishes last queues the parse.
struct SkeletonTextReads {
    int requestId = -1;
    std::atomic<int> pending{2};
    SkeletonFileTexts texts;
};
struct SkeletonTextRead {
    SkeletonTextReads* reads;
    bool atlas;
};

void SkeletonTextDone(SkeletonTextReads* reads) {
    if (reads->pending.fetch_sub(1) != 1) return;
    auto* job = new SkeletonParseJob{reads->requestId, new CSkeletonSprite(), std::move(reads->texts)};
    delete reads;
    if (!g_JobManager || g_JobManager->AddJob(ParseSkeleton, job, -1, nullptr, 0, false) < 0)
        ParseSkeleton(job); // no job threads: parsed here
}

// A text's bytes (a worker for bundle files, the main thread for save-area files); none counts as
// read with no text, and the parse then fails the request.
void OnSkeletonTextRead(void* data, std::size_t size, void* user) {
    auto* read = static_cast<SkeletonTextRead*>(user);
    SkeletonTextReads* reads = read->reads;
    std::vector<std::uint8_t>& into = read->atlas ? reads->texts.atlas : reads->texts.json;
    delete read;
    if (data && size > 0) into.assign(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    if (data) MemoryManager_Free(data);
    SkeletonTextDone(reads);
}

void ReadSkeletonTexts(const char* source, int requestId) {
    auto* reads = new SkeletonTextReads; // two reads pending
    reads->requestId = requestId;
    CSkeletonSprite::SplitFilePath(source, reads->texts);
    // Both names made before either read starts: the last completion frees the record.
    const std::string base = reads->texts.folder + reads->texts.name;
    const std::string names[2] = {base + ".atlas", base + ".json"};
    for (int i = 0; i < 2; ++i) {
        const char* name = names[i].c_str();
        auto* read = new SkeletonTextRead{reads, i == 0};
        if (LoadSave_SaveFileExists(name)) {
            std::size_t size = 0;
            void* bytes = LoadSave_ReadSaveFile(name, &size);
            OnSkeletonTextRead(bytes, size, read);
        } else if (!LoadSave_BundleFileExists(name) || !LoadSave_ReadBundleFileAsync(name, OnSkeletonTextRead, read)) {
            OnSkeletonTextRead(nullptr, 0, read);
        }
    }
}

} // namespace

void Sprite_InstallLoadHooks() {
    g_SpriteLoadHooks.spriteExists = Sprite_Exists;
    g_SpriteLoadHooks.onAsyncLoaded = Sprite_OnAsyncLoaded;
    g_SpriteLoadHooks.startPageWait = SkeletonPagesRead;
    g_SpriteLoadHooks.freeSkeleton = FreeSkeleton;
}

int Sprite_AddExt(const char* source, int imageCount, int xOrigin, int yOrigin, bool prefetch) {
    // 1. A slot with its own index and name at once.
    if (!source) return -1;
    if (imageCount == 0) imageCount = 1;
    if (!g_TextureLoadManager) TextureLoadManager_Create();
    Sprite_InstallLoadHooks();
    const int id = Sprite_New(nullptr);
    // 2. A download.
    if (std::strncmp(source, "http://", 7) == 0 || std::strncmp(source, "https://", 8) == 0) {
        SpriteLoadRequest* r = QueueRequest(source, id, imageCount, xOrigin, yOrigin, prefetch);
        auto* record = new std::int32_t(r->id);
        g_http_used = true;
        if (Http_Get(source, OnDownloaded, FreeRequestId, record, Http_ConnectTimeout()) < 0) {
            delete record;
            ManagerLock lock(g_TextureLoadManager);
            r->state = kLoadFailed;
        }
        return id;
    }
    // 3. A file of the save area, else of the bundle ("data:" addresses are no files).
    const bool inSave = LoadSave_SaveFileExists(source);
    if (!inSave && !LoadSave_BundleFileExists(source)) {
        PostFailure(source, kStatusNoFile);
        Sprite_GiveBack(id);
        return -1;
    }
    const char* dot = std::strrchr(source, '.');
    if (dot && strcasecmp(dot, ".zds") == 0) {
        // Vector sprite files load at once, without an event.
        if (Sprite_Data(id)->LoadVectorFile(source, xOrigin, yOrigin)) return id;
        PostFailure(source, kStatusLoadFailed);
        Sprite_GiveBack(id);
        return -1;
    }
    SpriteLoadRequest* r = QueueRequest(source, id, imageCount, xOrigin, yOrigin, prefetch);
    const int requestId = r->id;
    if (SourceEndsWith(source, ".json")) {
        // A skeleton: its two texts read (a save-area file now, a bundle file on a worker) and
        // parsed on a job thread, its page images named for the loader, which reads them and
        // has the sprite finished in a later frame.
        ReadSkeletonTexts(source, requestId);
    } else if (inSave) {
        std::size_t size = 0;
        void* bytes = LoadSave_ReadSaveFile(source, &size);
        OnFileRead(bytes, size, RequestUser(requestId));
    } else if (!LoadSave_ReadBundleFileAsync(source, OnFileRead, RequestUser(requestId))) {
        ManagerLock lock(g_TextureLoadManager);
        if (SpriteLoadRequest* still = g_TextureLoadManager->FindSpriteRequestById(requestId))
            still->state = kLoadFailed;
    }
    return id;
}

bool Sprite_OnAsyncLoaded(int index, SpriteLoadRequest* r) {
    CSprite* s = Sprite_Data(index);
    if (s && r->skeleton) return FinishSkeleton(s, r);
    if (!s || !r->downloaded || !r->frameData) return false;
    // 1. The sprite starts again with its index and name.
    const std::int32_t keepIndex = s->index;
    const char* keepName = s->name;
    s->Reset();
    s->index = keepIndex, s->name = keepName;
    const int frames = std::max(1, int(r->imageCount));
    s->transparent = false;
    s->smooth = false;
    s->frameCount = frames;
    s->width = r->imageWidth / frames;
    s->height = r->imageHeight;
    s->bboxMode = kBBoxAutomatic;
    s->preload = true;
    s->collisionKind = kCollisionBox;
    s->originX = r->xOrigin, s->originY = r->yOrigin;
    // 2. One texture from the file's own bytes, which it keeps. The decode is uploaded now with
    // prefetch, else kept for the texture's first use: the bytes are decoded once either way.
    const int texture = GR_Texture_CreateFromImage(r->downloaded, std::uint32_t(r->downloadedLength));
    if (texture < 0) return false;
    r->downloaded = nullptr;
    r->downloadedLength = 0;
    s->frameTextures = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t)));
    if (!s->frameTextures) { // refused (reported)
        GR_Texture_Free(texture);
        return false;
    }
    s->frameTextures[0] = texture;
    s->frameTextureCount = 1;
    if (r->pixels) {
        NativeTexture* n = GR_Texture_GetHandle(texture);
        if (n && r->prefetch) {
            GR_D3D_UploadTexture(n, r->pixels, r->imageWidth, r->imageHeight);
            Image_FreePixels(r->pixels);
        } else {
            GR_D3D_AdoptDecodedImage(n, r->pixels, r->imageWidth, r->imageHeight); // freed without a texture
        }
        r->pixels = nullptr;
    }
    // 3. The prepared crops become the sprite's own entries on that texture.
    const auto* prepared = reinterpret_cast<const TexturePageEntry*>(r->frameData);
    s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * std::size_t(frames)));
    int made = 0;
    // Refused (reported): the sprite has the frames whose entries were made.
    for (int i = 0; s->pageEntries && i < frames; ++i, made = i) {
        auto* e = static_cast<TexturePageEntry*>(QF_ALLOC(sizeof(TexturePageEntry)));
        if (!e) break;
        *e = prepared[i];
        e->texture = std::int16_t(texture);
        GR_Texture_RegisterEntry(e);
        s->pageEntries[i] = e;
    }
    s->pageEntryCount = s->ownedPageEntryCount = made;
    s->frameCount = std::min(s->frameCount, std::max(made, 1));
    s->ownsPageEntries = true;
    // 4. The radius from the size, the box from the opaque bounds.
    s->InitBoundingBox();
    s->bboxLeft = r->bounds[0], s->bboxRight = r->bounds[1], s->bboxTop = r->bounds[2], s->bboxBottom = r->bounds[3];
    Room_MarkSpriteUsers(index);
    return true;
}

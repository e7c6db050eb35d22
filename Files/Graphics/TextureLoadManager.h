// The texture load manager: brings texture pages into memory when they are needed and finishes
// images that scripts add as sprites, without stalling the frame. Three lists of requests, each a
// small state machine: page requests (find the page's file, read it, decode it, make its native
// texture, optionally its device objects), group requests (every page of a dynamic group) and
// sprite load requests (finished by the drawing area and reported as the image-loaded event).
// File reads and decodes run as jobs; every change to textures runs on the main thread, at once
// (synchronous requests) or one step per request per frame in Update. "TextureLoadMutex" guards
// the lists; job callbacks only store results into their request and set its state.
#pragma once

#include "Platform/Mutex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TextureRecord;
struct NativeTexture;
class CSprite;

struct TexturePageRequest {
    std::int32_t id = 0;
    std::int32_t textureId = -1;
    std::uint8_t prefetch = 0;
    char* fileName = nullptr;                 // owned
    std::atomic<std::uint8_t*> data{nullptr}; // owned until handed to the native texture
    std::atomic<std::int32_t> length{0};
    std::atomic<std::uint8_t*> pixels{nullptr}; // decoded
    std::atomic<std::int32_t> width{0}, height{0};
    std::atomic<std::int32_t> state{0};
    std::atomic<std::uint8_t> cancelled{0};
    TextureRecord* record = nullptr;
    // A large decoded page is uploaded in bands over frames: its native texture waits here (not yet
    // in the record, so that nothing draws it half filled) with the rows uploaded so far.
    NativeTexture* banded = nullptr;
    std::int32_t uploadedRows = 0;
};

struct TextureGroupRequest {
    std::int32_t id = 0;
    std::int32_t group = -1;
    std::uint8_t prefetch = 0;
    std::int32_t state = 0;
    std::atomic<std::uint8_t> cancelled{0};
};

// Made by the drawing area for sprite_add; the manager reads and writes the fields named here.
struct SpriteLoadRequest {
    SpriteLoadRequest(const char* fileName, int spriteIndex, int imageCount, int xOrigin, int yOrigin,
                      bool decodeInJobs);
    ~SpriteLoadRequest();
    SpriteLoadRequest(const SpriteLoadRequest&) = delete;
    SpriteLoadRequest& operator=(const SpriteLoadRequest&) = delete;

    std::int32_t id = 0;
    std::int32_t spriteIndex = -1;
    std::int32_t imageCount = 0;
    std::int32_t xOrigin = 0, yOrigin = 0;
    std::uint8_t decodeInJobs = 0;
    char* fileName = nullptr; // owned
    std::uint8_t* downloaded = nullptr;
    std::int32_t downloadedLength = 0;
    std::int32_t httpStatus = 200;
    std::uint8_t* frameData = nullptr; // per-frame data, unless handed to the sprite
    // An image request (sprite_add_ext): downloaded holds the encoded bytes, frameData one
    // TexturePageEntry per frame, pixels the decoded image (uploaded when the sprite is made with
    // prefetch, else handed to its texture for the first draw).
    std::uint8_t prefetch = 0;
    std::uint8_t* pixels = nullptr;
    std::int32_t imageWidth = 0, imageHeight = 0;
    float bounds[4] = {0, 0, 0, 0}; // left, right, top, bottom of the opaque area
    void* skeleton = nullptr;       // null for plain images
    char* atlasText = nullptr;
    std::int32_t atlasLength = 0;
    char* skeletonText = nullptr;
    std::int32_t skeletonLength = 0;
    std::vector<char*> atlasPages;         // file names, owned
    std::vector<std::uint8_t*> pageData;   // per page, owned
    std::vector<std::int32_t> pageLength;  // per page
    std::vector<std::uint8_t*> pagePixels; // per page, decoded
    std::vector<std::int32_t> pageWidth, pageHeight;
    std::atomic<std::int32_t> pendingReads{0};
    std::atomic<std::int32_t> state{0};
    std::atomic<std::uint8_t> cancelled{0};
    std::atomic<std::uint8_t> orphaned{0};
    std::uint8_t reported = 0;
};

// What the drawing area does for the manager's sprite requests: read the atlas pages of a
// skeleton, finish a sprite from a finished request. Null hooks fail those steps.
struct SpriteLoadHooks {
    // Starts the job that waits for the pending reads and then sets state 4 (decode in jobs) or 6;
    // answers the job id, or -1 when none could be queued.
    std::int64_t (*startPageWait)(SpriteLoadRequest* request) = nullptr;
    // Starts the job that sets state 6 when every page decode is done; the id or -1.
    std::int64_t (*startDecodeWait)(SpriteLoadRequest* request) = nullptr;
    // The sprite still exists; finishing turns the request's images into its frames.
    bool (*spriteExists)(int spriteIndex) = nullptr;
    bool (*onAsyncLoaded)(int spriteIndex, SpriteLoadRequest* request) = nullptr;
    // Frees a request's skeleton that no sprite took.
    void (*freeSkeleton)(void* skeleton) = nullptr;
};
extern SpriteLoadHooks g_SpriteLoadHooks;

class TextureLoadManager {
public:
    TextureLoadManager() = default;
    void Init();
    // Once per frame on the main thread.
    void Update();

    bool ProcessPageRequest(TexturePageRequest* request, bool asynchronous);
    bool ProcessGroupRequest(TextureGroupRequest* request, bool asynchronous);
    bool ProcessSpriteRequest(SpriteLoadRequest* request, bool asynchronous);

    static void OnPageFileRead(void* data, std::size_t length, void* requestId);
    static void OnPageDecoded(std::uint8_t* pixels, int width, int height, void* requestId);

    void RemoveGroupRequests(int group, bool withPages);
    void RemovePageRequests(int textureId, bool withGroups);
    void OrphanSpriteRequests(int spriteIndex);
    TexturePageRequest* FindPageRequest(int requestId);
    SpriteLoadRequest* FindSpriteRequestById(int requestId);
    // The id of a pending group request for the group (with prefetch set when asked), or -1.
    int FindGroupRequest(int group, bool prefetch);
    // A pending page request for the texture with prefetch set, or null.
    TexturePageRequest* FindPageRequestForTexture(int textureId);
    bool LoadGroup(int group, bool prefetch, bool asynchronous);
    bool UnloadGroup(int group);

    int NextPageRequestId();
    int NextGroupRequestId();
    // Frees the file name and the request of a finished page request.
    static void DiscardPageRequest(TexturePageRequest* request);

    void Lock() { Mutex_Lock(&m_mutex); }
    void Unlock() { Mutex_Unlock(&m_mutex); }
    int PageRequestCount() const { return int(m_pages.size()); }
    int GroupRequestCount() const { return int(m_groups.size()); }
    int SpriteRequestCount() const { return int(m_sprites.size()); }
    // Every request dropped (the end of a game); pending jobs find nothing.
    void Clear();

    std::uint8_t autoload = 1;
    std::uint8_t async = 1;
    std::int32_t placeholderSprite = -1;
    std::uint8_t debugMessages = 0;

private:
    // The image-loaded event of a request, kept under the lock and posted once it is let go:
    // posting takes the asynchronous events' lock, which the delivery holds while its handlers
    // (a download's completion) take this one, so this lock is never held when that one is taken.
    void PostSpriteEvent(SpriteLoadRequest* request, int status);
    void PostPendingEvents();
    struct PendingEvent {
        std::string fileName;
        int spriteIndex, httpStatus, status;
    };
    std::vector<PendingEvent> m_pendingEvents; // under the lock
    // Starts the job manager's threads once (when it exists).
    void StartJobWorkers();
    std::uint8_t m_workersStarted = 0;
    std::vector<TexturePageRequest*> m_pages;
    std::vector<SpriteLoadRequest*> m_sprites;
    std::vector<TextureGroupRequest*> m_groups;
    Mutex m_mutex;
    std::uint8_t m_initialised = 0;
    std::int32_t m_pageIds = 0, m_groupIds = 0;
};

extern TextureLoadManager* g_TextureLoadManager;
// Start-up: the one manager (before the data file is read) and its frame step.
void TextureLoadManager_Create();
void TextureLoadManager_Update();

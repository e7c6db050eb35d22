// Sections:
//   Request helpers      states, id counters, page file names, the sprite page callback
//   SpriteLoadRequest    construction and what it frees
//   The manager          creation, the per-frame update, clearing
//   Page requests        the state machine and its two job callbacks
//   Group requests       the state machine
//   Sprite requests      the state machine and the image-loaded event
//   Lookups and cancels  finding, cancelling and orphaning requests
//   Groups               texturegroup_load and texturegroup_unload
#include "Files/Graphics/TextureLoadManager.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Graphics_API/ImageCodecs.h"
#include "Files/IO/LoadSave.h"
#include "Files/Networking/Network_Services.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/Clock.h"
#include "Platform/JobManager.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// One manager serves the whole program. Job callbacks reach it through this pointer and test it
// for null, freeing what they were handed when there is no manager.
TextureLoadManager* g_TextureLoadManager = nullptr;
// Hooks are tested for null before use, and a missing one ends the request rather than stalling
// it: no startPageWait gives state 13, no startDecodeWait 14, no onAsyncLoaded 15, no spriteExists
// 12. Without freeSkeleton a skeleton is left alone.
SpriteLoadHooks g_SpriteLoadHooks;

// ---- Request helpers

namespace {

// Page request states.
enum : int {
    // A plain load goes Start, Find, Create, Loaded, Finished, with Reading after Find when the
    // file comes from the bundle asynchronously. An asynchronous prefetch goes through
    // DecodeStart, Decoding and Upload instead of Create. The values from kPageNoRecord up are
    // failures and share the default case of ProcessPageRequest, so a new state that is not a
    // failure needs its own case there.
    kPageStart = 0,
    kPageFind = 1,
    kPageReading = 2,
    kPageDecodeStart = 3,
    kPageDecoding = 4,
    kPageCreate = 5,
    kPageUpload = 6,
    kPagePrepare = 7,
    kPageLoaded = 8,
    kPageCancelled = 9,
    kPageFinished = 10,
    kPageNoRecord = 11,
    kPageNoData = 12,
    kPageDecodeFailed = 13,
};
// Group request states.
enum : int {
    // Done and Cancelled both end as a success, Invalid and Failed as a failure. All four pass
    // through Finished, the state on which Update deletes the request.
    kGroupStart = 0,
    kGroupWaiting = 1,
    kGroupDone = 2,
    kGroupCancelled = 3,
    kGroupFinished = 4,
    kGroupInvalid = 5,
    kGroupFailed = 6
};

// Sprite requests take their ids here and not from a manager counter, because the constructor has
// no manager and holds no lock. Hence the atomic.
std::atomic<std::int32_t> s_spriteRequestIds{0};

// The most bytes of decoded pixels one step uploads: a larger page goes up in bands over frames.
constexpr std::int64_t kUploadBandBytes = 256 * 1024;

// The main thread's time for page steps in one frame: a step that makes a texture can cost as
// much again, so the share keeps the whole well below 2 ms.
constexpr std::int64_t kFrameShareMicros = 500;

// Counters hand out ids from 0 and start again at 0 instead of turning negative.
int NextId(std::int32_t& counter) {
    // The answer is the value before the step: a counter at 0x7FFFFFFF hands out 0x7FFFFFFF and is
    // left at 0. Ids therefore stay at 0 or above, and -1 remains free to mean "no request" in
    // FindGroupRequest.
    const int id = counter;
    counter = counter == 0x7FFFFFFF ? 0 : counter + 1;
    return id;
}

// Jobs carry the request's id in their user pointer, not its address. A request can be deleted
// while its job runs, and a callback with a stale id simply finds nothing.
void* IdToUser(int id) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}
int UserToId(void* user) {
    return int(reinterpret_cast<std::intptr_t>(user));
}

// The exchange empties the field in the same step that reads it, so the bytes have one owner at a
// time and a second call does nothing.
void FreeData(TexturePageRequest* r) {
    if (std::uint8_t* data = r->data.exchange(nullptr)) MemoryManager_Free(data);
    r->length = 0;
}
// Decoded pixels larger than one band go up in bands, unless the sampler wants mip levels built
// from the whole image (those are made in one step with the upload).
bool BandedUpload(const TexturePageRequest* r) {
    // Four bytes a pixel: a 256 x 256 page is 262144 bytes, exactly one band, and goes up whole,
    // while 512 x 256 is over the limit and goes up in bands. Mip mode 2 allows bands only when
    // the record asks for no levels of its own.
    if (!r->pixels || r->width <= 0 || r->height <= 0) return false;
    if (std::int64_t(r->width) * r->height * 4 <= kUploadBandBytes) return false;
    const int mipMode = int(g_RenderStateManager.GetSamplerState(0, kSsMipEnable));
    return mipMode == 0 || (mipMode == 2 && r->record && r->record->mipCount == 0);
}

// Decoded pixels come from the image codecs and go back through Image_FreePixels, whereas file
// bytes go back through MemoryManager_Free. The two must not be mixed.
void FreePixels(TexturePageRequest* r) {
    if (std::uint8_t* px = r->pixels.exchange(nullptr)) Image_FreePixels(px);
}

bool RecordReady(const TextureRecord* r) {
    return r->native && !r->borrowed;
}

// The page's file name: a page of a group names its group's file, any other page its index.
void PageFileName(const TextureRecord* r, const TextureGroup* g, char* out, std::size_t capacity) {
    // With folder "tex", name "level1", group page 2 and extension ".png" this gives
    // "tex/level1_2.png", and without a folder "level1_2.png". A page of no group with index 7
    // gives "texture_7.zdtex". A longer name than the capacity is cut off by snprintf.
    if (g && g->kind != 3) {
        if (!g->folder.empty())
            std::snprintf(out, capacity, "%s/%s_%d%s", g->folder.c_str(), g->name.c_str(), r->groupPage,
                          g->extension.c_str());
        else
            std::snprintf(out, capacity, "%s_%d%s", g->name.c_str(), r->groupPage, g->extension.c_str());
    } else {
        std::snprintf(out, capacity, "texture_%d.zdtex", r->pageIndex);
    }
}

// The position of a page within its kind-3 group.
int GroupPageSlot(const TextureGroup* g, int textureId) {
    // The slot also indexes pageBuffers and pagePaths, which run parallel to pages. Callers must
    // compare it with the sizes of those lists and handle -1, the answer for a texture the group
    // does not list.
    const auto it = std::find(g->pages.begin(), g->pages.end(), textureId);
    return it == g->pages.end() ? -1 : int(it - g->pages.begin());
}

// A decoded atlas page of a sprite request goes to its slot, when the request is still there.
struct SpritePageTarget {
    int requestId;
    int page;
};
// Takes over both the pixels and the target. The target is deleted on every path, while the pixels
// either move into the request or are freed here.
void OnSpritePageDecoded(std::uint8_t* pixels, int width, int height, void* user) {
    auto* target = static_cast<SpritePageTarget*>(user);
    TextureLoadManager* m = g_TextureLoadManager;
    // The lock is held from the lookup to the last write, so that Update cannot delete the request
    // in between. FindSpriteRequestById locks the same mutex again, which therefore has to be
    // re-entrant.
    if (m) m->Lock();
    SpriteLoadRequest* r = m ? m->FindSpriteRequestById(target->requestId) : nullptr;
    // The arrays are sized in state 2 of the sprite request. A slot that already holds pixels
    // keeps them, since overwriting the pointer would leak the first image.
    if (r && std::size_t(target->page) < r->pagePixels.size() && !r->pagePixels[std::size_t(target->page)]) {
        r->pagePixels[std::size_t(target->page)] = pixels;
        r->pageWidth[std::size_t(target->page)] = width;
        r->pageHeight[std::size_t(target->page)] = height;
    } else {
        Image_FreePixels(pixels);
    }
    if (m) m->Unlock();
    delete target;
}

} // namespace

// ---- SpriteLoadRequest

SpriteLoadRequest::SpriteLoadRequest(const char* name, int sprite, int images, int xOrigin_, int yOrigin_,
                                     bool decodeInJobs_) {
    // A failed exchange reloads expected with the current counter, so the loop retries until this
    // thread owns one value. A plain atomic increment could not wrap from 0x7FFFFFFF to 0 in the
    // same step.
    std::int32_t expected = s_spriteRequestIds.load();
    while (!s_spriteRequestIds.compare_exchange_weak(expected, expected == 0x7FFFFFFF ? 0 : expected + 1)) {
    }
    id = expected;
    spriteIndex = sprite;
    // A negative image count is stored as 0.
    imageCount = images < 0 ? 0 : images;
    xOrigin = xOrigin_;
    yOrigin = yOrigin_;
    decodeInJobs = decodeInJobs_ ? 1 : 0;
    fileName = MemoryManager_StrDup(name);
}

// The request owns whatever its fields still point to. Code that takes a buffer or the skeleton
// out of it must null the field, or the object is freed here while in use elsewhere.
SpriteLoadRequest::~SpriteLoadRequest() {
    if (fileName) MemoryManager_Free(fileName);
    if (downloaded) MemoryManager_Free(downloaded);
    if (frameData) MemoryManager_Free(frameData);
    if (pixels) Image_FreePixels(pixels);
    if (atlasText) MemoryManager_Free(atlasText);
    if (skeletonText) MemoryManager_Free(skeletonText);
    for (char* page : atlasPages)
        if (page) MemoryManager_Free(page);
    for (std::uint8_t* data : pageData)
        if (data) MemoryManager_Free(data);
    for (std::uint8_t* px : pagePixels)
        if (px) Image_FreePixels(px);
    if (skeleton && g_SpriteLoadHooks.freeSkeleton) g_SpriteLoadHooks.freeSkeleton(skeleton);
}

// ---- The manager

void TextureLoadManager_Create() {
    // Repeated calls keep the existing manager and its queued requests. Init is written to be run
    // again.
    if (!g_TextureLoadManager) g_TextureLoadManager = new TextureLoadManager;
    g_TextureLoadManager->Init();
}

void TextureLoadManager_Update() {
    if (g_TextureLoadManager) g_TextureLoadManager->Update();
}

void TextureLoadManager::Init() {
    // The mutex is made once, even when Init runs again, because requests and callbacks may
    // already be using it.
    if (!m_initialised && !m_mutex.section) Mutex_Create(&m_mutex, "TextureLoadMutex");
    m_initialised = 1;
    StartJobWorkers();
}

void TextureLoadManager::StartJobWorkers() {
    // Page reads and decodes are queued from the frame: the job threads are started now, at
    // start-up, and kept, so that no frame pays for starting one.
    if (m_workersStarted || !g_JobManager) return;
    // With no job manager yet, m_workersStarted stays 0 and the next asynchronous page request
    // tries again from its start step.
    g_JobManager->StartWorkers();
    m_workersStarted = 1;
}

int TextureLoadManager::NextPageRequestId() {
    return NextId(m_pageIds);
}

int TextureLoadManager::NextGroupRequestId() {
    return NextId(m_groupIds);
}

// The request must be out of m_pages, or never have been in it, because it is deleted here. A
// banded texture still held was never given to a record, so nobody else would free it; the upload
// step nulls the field once the record has taken the texture.
void TextureLoadManager::DiscardPageRequest(TexturePageRequest* request) {
    if (!request) return;
    if (request->banded) GR_D3D_FreeTexture(request->banded);
    if (request->fileName) MemoryManager_Free(request->fileName);
    FreeData(request);
    FreePixels(request);
    delete request;
}

void TextureLoadManager::Update() {
    // 1. Page requests, one step each; finished ones leave. Steps that make textures cost the main
    // thread an upload each: once a frame's share is spent, the other requests step next frame
    // (a burst of pages finishing their decodes together would otherwise land in one frame).
    Lock();
    // The time is tested before each step and not during it, so one long step can overrun the
    // share. Requests are walked from the front each frame, and those waiting for a job cost
    // almost nothing because their step returns at once.
    const std::int64_t start = Platform_TimeMicros();
    for (std::size_t i = 0; i < m_pages.size();) {
        TexturePageRequest* r = m_pages[i];
        if (Platform_TimeMicros() - start > kFrameShareMicros) break;
        ProcessPageRequest(r, true);
        if (r->state == kPageFinished) {
            // After an erase the next request has moved to index i, so i advances only when the
            // request stays.
            m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
            DiscardPageRequest(r);
        } else {
            ++i;
        }
    }
    Unlock();
    // 2. Sprite requests.
    Lock();
    for (std::size_t i = 0; i < m_sprites.size();) {
        SpriteLoadRequest* r = m_sprites[i];
        ProcessSpriteRequest(r, true);
        // 11 is the end state of a sprite request. Its event was queued with a copy of the file
        // name, so the request can go before the event is posted.
        if (r->state == 11) {
            m_sprites.erase(m_sprites.begin() + std::ptrdiff_t(i));
            delete r;
        } else {
            ++i;
        }
    }
    Unlock();
    // Called with the lock released, so that job callbacks are not held up while the events are
    // built and posted.
    PostPendingEvents();
    // 3. Group requests.
    Lock();
    // Groups come after pages on purpose: a page that finished above has already updated its
    // group's flags, so a group completed by its last page can move on in the same frame.
    for (std::size_t i = 0; i < m_groups.size();) {
        TextureGroupRequest* r = m_groups[i];
        ProcessGroupRequest(r, true);
        if (r->state == kGroupFinished) {
            m_groups.erase(m_groups.begin() + std::ptrdiff_t(i));
            delete r;
        } else {
            ++i;
        }
    }
    Unlock();
}

// Drops the requests without posting sprite events or updating group states. The id counters run
// on, so a callback that arrives late does not match the next requests made.
void TextureLoadManager::Clear() {
    Lock();
    for (TexturePageRequest* r : m_pages) DiscardPageRequest(r);
    for (SpriteLoadRequest* r : m_sprites) delete r;
    for (TextureGroupRequest* r : m_groups) delete r;
    m_pages.clear();
    m_sprites.clear();
    m_groups.clear();
    Unlock();
}

// ---- Page requests

bool TextureLoadManager::ProcessPageRequest(TexturePageRequest* r, bool asynchronous) {
    // Steps that end a request: the group's state follows, and the answer says whether a record
    // was there to load into.
    auto finish = [r](bool loaded) {
        // This has to come after the record holds its texture or its loadFailed mark, because the
        // group flags a waiting group request looks at are derived from the pages.
        if (r->record) TextureGroup_UpdateState(r->record->group);
        r->state = kPageFinished;
        return loaded && r->record != nullptr;
    };
    // Marks the record, not just the request, so that the group can become failed. The request
    // itself ends one step later, through the default case and finish(false).
    auto fail = [r](int state) {
        if (r->record) r->record->loadFailed = -1;
        r->state = state;
    };
    // The native texture from the data (which it now owns).
    auto make = [this, r]() -> NativeTexture* {
        const std::int32_t length = r->length;
        // The bytes leave the request before the texture is made, so r->data is null afterwards
        // whatever happens: the texture owns them on success, and they are freed below on failure.
        // Steps that need the bytes must run before this.
        std::uint8_t* data = r->data.exchange(nullptr);
        if (debugMessages)
            g_DebugConsole->Output("Loaded texture - %s - %d(%08x)\n", r->fileName ? r->fileName : "", int(length),
                                   unsigned(length));
        TextureImageInfo info;
        NativeTexture* n = GR_D3D_CreateTextureFromImage(data, std::uint32_t(length), &info, false);
        if (!n && data) MemoryManager_Free(data);
        return n;
    };
    // A native texture stored into the record (which no longer borrows).
    auto adopt = [r](NativeTexture* n) -> NativeTexture* {
        TextureRecord* rec = r->record;
        n->textureId = r->textureId;
        rec->width = rec->nativeWidth = std::int16_t(n->width);
        rec->height = rec->nativeHeight = std::int16_t(n->height);
        rec->texelWidth = 1.0f / float(std::max(1, n->width));
        rec->texelHeight = 1.0f / float(std::max(1, n->height));
        // From here RecordReady holds, so any other request for the same texture stops at its next
        // check and drops its own bytes and pixels.
        rec->native = n;
        rec->borrowed = 0;
        // Sprites on this page drew a stand-in (or nothing) until now.
        Sprite_NoteEdit();
        // A mip count asked for by the record is passed to the new texture, which otherwise would
        // not know of it. 0 leaves the texture as it was created.
        if (rec->mipCount != 0) {
            n->flags |= kNtWantsMips;
            n->mipCount = rec->mipCount;
        }
        return n;
    };
    auto create = [&]() -> NativeTexture* {
        NativeTexture* n = make();
        return n ? adopt(n) : nullptr;
    };
    auto dropBanded = [r]() {
        if (r->banded) GR_D3D_FreeTexture(r->banded);
        r->banded = nullptr;
    };

    // Synchronous: every step until the request ends. Asynchronous: one step a call, so that a
    // burst of requests spreads its main-thread work over frames.
    for (;;) {
        // Each case that breaks out of the switch has changed the state, while waiting cases
        // return. The test after the switch relies on this to end an asynchronous step.
        const int before = r->state;
        switch (before) {
            case kPageStart:
                r->record = GR_Texture_GetRecord(r->textureId);
                r->state = r->record ? kPageFind : kPageNoRecord;
                // An asynchronous request joins the list even when its record is missing, and
                // belongs to the manager from then on. Update runs the remaining steps and deletes
                // it. A synchronous request is never listed and stays with the caller.
                if (asynchronous) {
                    StartJobWorkers();
                    Lock();
                    m_pages.push_back(r);
                    Unlock();
                    return false;
                }
                break;
            case kPageFind: {
                // Cancelling only sets a flag. The steps look at it before they do any work, so a
                // cancelled request gives up its data here and leaves through the normal end.
                if (r->cancelled) {
                    r->state = kPageCancelled;
                    break;
                }
                if (!r->record) {
                    r->state = kPageNoRecord;
                    break;
                }
                // A prefetch goes on to the prepare step even when the texture exists, since being
                // loaded does not mean that it has been prepared for drawing.
                if (RecordReady(r->record)) {
                    r->state = r->prefetch ? kPagePrepare : kPageLoaded;
                    break;
                }
                const TextureGroup* g = TextureGroup_Get(r->record->group);
                // Groups added by scripts have no file naming scheme. A page with a buffer takes
                // its image from there and never falls back to a path; a page without one uses its
                // own path.
                if (g && g->kind == 3) {
                    const int slot = GroupPageSlot(g, r->textureId);
                    const int buffer =
                        slot >= 0 && std::size_t(slot) < g->pageBuffers.size() ? g->pageBuffers[slot] : -1;
                    if (buffer >= 0) {
                        if (IBuffer* b = Buffer_Get(buffer); b && b->Data()) {
                            const int size = b->UsedSize();
                            // The bytes are copied because the texture will own its data, while
                            // the buffer remains the script's to change or delete. An empty buffer
                            // still allocates one byte but keeps length 0, which ends below as
                            // kPageNoData.
                            auto* copy = static_cast<std::uint8_t*>(
                                MemoryManager_Alloc(std::uint64_t(std::max(size, 1)), __FILE__, __LINE__, false));
                            if (copy) { // refused (reported): the page has no bytes to load
                                std::memcpy(copy, b->Data(), std::size_t(std::max(size, 0)));
                                r->data = copy;
                                r->length = size;
                            }
                        }
                    } else if (slot >= 0 && std::size_t(slot) < g->pagePaths.size()) {
                        r->fileName = MemoryManager_StrDup(g->pagePaths[std::size_t(slot)].c_str());
                    }
                } else {
                    char name[260];
                    PageFileName(r->record, g, name, sizeof name);
                    r->fileName = MemoryManager_StrDup(name);
                }
                // A file in the save area wins over the bundled one of the same name. It is read
                // at once even for an asynchronous request; only bundle reads go to a job.
                if (!r->data && r->fileName) {
                    std::size_t size = 0;
                    if (LoadSave_SaveFileExists(r->fileName)) {
                        r->data = static_cast<std::uint8_t*>(LoadSave_ReadSaveFile(r->fileName, &size));
                        r->length = std::int32_t(size);
                    } else if (asynchronous) {
                        // The state is set before the read is started, so that a result delivered
                        // during the call is not overwritten by kPageReading.
                        r->state = kPageReading;
                        if (!LoadSave_ReadBundleFileAsync(r->fileName, OnPageFileRead, IdToUser(r->id)))
                            fail(kPageNoData);
                        return false;
                    } else {
                        r->data = static_cast<std::uint8_t*>(LoadSave_ReadBundleFile(r->fileName, &size));
                        r->length = std::int32_t(size);
                    }
                }
                // An asynchronous prefetch decodes in a job so that the main thread is left with
                // the upload. Any other load makes the texture straight from the bytes.
                if (r->data && r->length > 0)
                    r->state = asynchronous && r->prefetch ? kPageDecodeStart : kPageCreate;
                else
                    fail(kPageNoData);
                break;
            }
            // OnPageFileRead and OnPageDecoded move these states on. A request cancelled meanwhile
            // stays listed until its callback has come, and is dropped on the step after it.
            case kPageReading:
            case kPageDecoding:
                // Waiting for a job's callback.
                return false;
            case kPageDecodeStart: {
                if (r->cancelled) {
                    FreeData(r);
                    r->state = kPageCancelled;
                    break;
                }
                if (!r->record) {
                    r->state = kPageNoRecord;
                    break;
                }
                // Another request or a direct load may have filled the record while the file was
                // being read, in which case the bytes are no longer needed.
                if (RecordReady(r->record)) {
                    FreeData(r);
                    r->state = r->prefetch ? kPagePrepare : kPageLoaded;
                    break;
                }
                if (!r->data) {
                    fail(kPageNoData);
                    break;
                }
                // Set before the job is queued, for the same reason as kPageReading above. The
                // bytes stay in r->data after decoding, because the upload step builds the native
                // texture from them.
                r->state = kPageDecoding;
                if (!Image_DecodeAsync(r->data, std::uint32_t(r->length), OnPageDecoded, IdToUser(r->id), false))
                    r->state = kPageCreate; // no job: the main thread makes the texture itself
                break;
            }
            case kPageCreate:
                // The order of these tests matters: create() hands the bytes to the texture and
                // stores it in the record, so it may run only when the request is still wanted and
                // the record has no texture of its own.
                if (r->cancelled) {
                    FreeData(r);
                    r->state = kPageCancelled;
                } else if (!r->record) {
                    r->state = kPageNoRecord;
                } else if (RecordReady(r->record)) {
                    FreeData(r);
                    r->state = r->prefetch ? kPagePrepare : kPageLoaded;
                } else if (!r->data || !create()) {
                    fail(kPageNoData);
                } else {
                    // Preparing is a separate step, so that an asynchronous prefetch does not make
                    // and prepare a texture in the same frame.
                    r->state = r->prefetch ? kPagePrepare : kPageLoaded;
                }
                break;
            case kPageUpload:
                // Needs both the file bytes, from which the native texture is made, and the
                // decoded pixels that go into it. The checks are repeated for each band, so a
                // cancel or a competing load also stops an upload that is half done.
                if (r->cancelled) {
                    dropBanded();
                    FreeData(r);
                    FreePixels(r);
                    r->state = kPageCancelled;
                } else if (!r->record) {
                    dropBanded();
                    r->state = kPageNoRecord;
                } else if (RecordReady(r->record)) {
                    dropBanded();
                    FreeData(r);
                    FreePixels(r);
                    r->state = kPageLoaded;
                } else if (asynchronous && (r->banded || BandedUpload(r))) {
                    // A large page: one band of rows a step, into a texture the record gets at the end.
                    if (!r->banded) {
                        // Runs for the first band. Once r->banded is set, later steps stay on this
                        // path even if the sampler's mip mode changes, because the texture already
                        // holds part of the rows.
                        r->banded = make();
                        if (!r->banded || !GR_D3D_BeginRowUpload(r->banded, r->width, r->height)) {
                            dropBanded();
                            FreePixels(r);
                            fail(kPageNoData);
                            break;
                        }
                        r->uploadedRows = 0;
                    }
                    // For a page 2048 wide a row is 8192 bytes, so a band is 262144 / 8192 = 32
                    // rows; with 100 rows the steps upload 32, 32, 32 and 4. A row longer than a
                    // whole band would give 0, and the lower limit of 1 keeps the upload moving.
                    const int rows = std::min<int>(r->height - r->uploadedRows,
                                                   int(std::max<std::int64_t>(1, kUploadBandBytes / (4 * r->width))));
                    GR_D3D_UploadRows(r->banded, r->pixels, r->width, r->uploadedRows, rows);
                    r->uploadedRows += rows;
                    // The state stays kPageUpload, and uploadedRows tells the next step where to
                    // go on.
                    if (r->uploadedRows < r->height) return false;
                    GR_D3D_EndRowUpload(r->banded);
                    // The record gets the texture after the last band, so a page is never drawn
                    // with rows missing.
                    adopt(r->banded);
                    // The record owns the texture now. Left set, the field would make
                    // DiscardPageRequest free a texture in use.
                    r->banded = nullptr;
                    FreePixels(r);
                    r->state = kPageLoaded;
                } else if (NativeTexture* n = r->data ? create() : nullptr) {
                    // The pixels are taken out of the request before the upload, so that the later
                    // discard does not free them again.
                    if (std::uint8_t* px = r->pixels.exchange(nullptr)) {
                        GR_D3D_UploadTexture(n, px, r->width, r->height);
                        Image_FreePixels(px);
                    }
                    r->state = kPageLoaded;
                } else {
                    FreePixels(r);
                    fail(kPageNoData);
                }
                break;
            case kPagePrepare:
                if (r->cancelled) {
                    r->state = kPageCancelled;
                } else {
                    // Tested again because the texture may have been freed since the step that led
                    // here. There is then nothing to prepare, and the request still ends as
                    // loaded.
                    if (r->record && RecordReady(r->record)) GR_D3D_PrepareTexture(r->record->native);
                    r->state = kPageLoaded;
                }
                break;
            case kPageLoaded:
            case kPageCancelled:
                // A cancelled page is not a failure: loadFailed is left alone, so cancelling does
                // not mark the group as failed.
                return finish(true);
            case kPageFinished:
                return r->record != nullptr;
            default: // the failed states
                return finish(false);
        }
        // For example, an asynchronous load from the save area takes one call each for Find,
        // Create and Loaded, whereas a synchronous one loops through them all in a single call.
        if (asynchronous && r->state != before) return false;
    }
}

// Takes over data on every path: the request gets it, or it is freed here. A null result and an
// empty file are both treated as a failed read.
void TextureLoadManager::OnPageFileRead(void* data, std::size_t length, void* user) {
    TextureLoadManager* m = g_TextureLoadManager;
    if (!m) {
        if (data) MemoryManager_Free(data);
        return;
    }
    // Held until the request has its bytes and its new state, so that Update sees either none or
    // all of the change and cannot delete the request midway.
    m->Lock();
    TexturePageRequest* r = m->FindPageRequest(UserToId(user));
    if (!r) {
        if (data) MemoryManager_Free(data);
    } else if (data && length > 0) {
        r->length = std::int32_t(length);
        r->data = static_cast<std::uint8_t*>(data);
        // Matches the choice made in the find step: a prefetch decodes in a job next, a plain load
        // creates its texture on the main thread.
        r->state = r->prefetch ? kPageDecodeStart : kPageCreate;
    } else {
        if (data) MemoryManager_Free(data);
        r->state = kPageNoData;
    }
    m->Unlock();
}

// Null pixels report a failed decode. Pixels for a request that no longer exists are freed here,
// since nothing else knows of them.
void TextureLoadManager::OnPageDecoded(std::uint8_t* pixels, int width, int height, void* user) {
    TextureLoadManager* m = g_TextureLoadManager;
    if (!m) {
        Image_FreePixels(pixels);
        return;
    }
    m->Lock();
    TexturePageRequest* r = m->FindPageRequest(UserToId(user));
    if (!r) {
        Image_FreePixels(pixels);
    } else if (pixels) {
        // The size comes from the decoder, and the upload step uses it to work out rows and bands.
        r->width = width;
        r->height = height;
        r->pixels = pixels;
        r->state = kPageUpload;
    } else {
        r->state = kPageDecodeFailed;
    }
    m->Unlock();
}

// ---- Group requests

bool TextureLoadManager::ProcessGroupRequest(TextureGroupRequest* r, bool asynchronous) {
    // The request loads nothing itself. It starts one page request per page and then watches the
    // group's flags, so a group can also complete through pages that other requests loaded.
    for (;;) {
        switch (r->state) {
            case kGroupStart: {
                const TextureGroup* g = TextureGroup_Get(r->group);
                if (!g) {
                    r->state = kGroupInvalid;
                } else {
                    // A copy, because running page requests updates the group, and the loop should
                    // not depend on the table entry staying where it is.
                    const std::vector<std::int32_t> pages = g->pages;
                    for (std::int32_t page : pages) {
                        // An entry that names no texture gets no request, as there is no record to
                        // load into or to mark as failed.
                        if (!GR_Texture_GetRecord(page)) continue;
                        auto* p = new TexturePageRequest;
                        p->id = NextPageRequestId();
                        p->textureId = page;
                        p->prefetch = r->prefetch;
                        Lock();
                        const bool keep = ProcessPageRequest(p, asynchronous), listed = asynchronous;
                        Unlock();
                        (void)keep;
                        // A synchronous page request has run to its end by now and belongs to this
                        // loop. An asynchronous one is in m_pages and must not be touched here.
                        if (!listed) DiscardPageRequest(p);
                    }
                    r->state = kGroupWaiting;
                }
                if (asynchronous) {
                    Lock();
                    // The list owns the request from here on. The answer false means "not
                    // finished", and LoadGroup tells it from a failure by looking at the state.
                    m_groups.push_back(r);
                    Unlock();
                    return false;
                }
                break;
            }
            case kGroupWaiting: {
                const TextureGroup* g = TextureGroup_Get(r->group);
                // Cancelled is tested first, so a group unloaded or deleted while it was loading
                // ends quietly. For a prefetch, loaded alone is not enough: the group must be
                // fetched as well.
                if (r->cancelled)
                    r->state = kGroupCancelled;
                else if (!g)
                    r->state = kGroupInvalid;
                else if (g->failed)
                    r->state = kGroupFailed;
                else if (g->loaded && (!r->prefetch || g->fetched))
                    r->state = kGroupDone;
                else if (asynchronous)
                    return false;
                else
                    // A synchronous request whose pages all ran and still left the group short
                    // (a page list naming no texture) would wait forever: it ends as failed.
                    r->state = kGroupFailed;
                break;
            }
            case kGroupDone:
            case kGroupCancelled:
                r->state = kGroupFinished;
                return true;
            case kGroupInvalid:
            case kGroupFailed:
                r->state = kGroupFinished;
                return false;
            default:
                return false;
        }
    }
}

// ---- Sprite requests

void TextureLoadManager::PostSpriteEvent(SpriteLoadRequest* r, int status) {
    // Queued rather than posted, because the lock is held here. The name is copied, as the request
    // may be deleted before the event goes out.
    m_pendingEvents.push_back({r->fileName ? r->fileName : "", r->spriteIndex, r->httpStatus, status});
    r->reported = 1;
}

void TextureLoadManager::PostPendingEvents() {
    Lock();
    std::vector<PendingEvent> events;
    // The swap empties the shared list under the lock, so an event queued while these are being
    // posted waits for the next call and none is posted twice.
    events.swap(m_pendingEvents);
    Unlock();
    const char* none = nullptr;
    for (const PendingEvent& e : events) {
        // Each entry is a key, a number and a text. The file name passes 0.0 as its number, and
        // the numeric entries pass a null text.
        const int map = CreateDsMap(4, "filename", 0.0, e.fileName.c_str(), "id", double(e.spriteIndex), none,
                                    "http_status", double(e.httpStatus), none, "status", double(e.status), none);
        AsyncEvent_Post(map, 60);
    }
}

// Odd states 1, 3 and 5 wait for jobs, and the even states 2, 4 and 6 are the steps that follow
// them: read the atlas pages, decode them, hand the result to the sprite. 7, 8 and 9 end as
// loaded, orphaned and cancelled, 12 to 15 are failures that pass through 10, and 11 is the end.
// One call may run several states.
bool TextureLoadManager::ProcessSpriteRequest(SpriteLoadRequest* r, bool asynchronous) {
    for (;;) {
        switch (r->state.load()) {
            case 0:
                r->state = 1;
                if (asynchronous) {
                    Lock();
                    m_sprites.push_back(r);
                    Unlock();
                }
                return false;
            case 1:
            case 3:
            case 5:
                // The drawing area's jobs move the request on.
                return false;
            case 2:
            case 4: {
                const bool decode = r->state == 4;
                // A cancelled request ends without an event, an orphaned one reports status -2.
                // Testing cancelled first means that a request that is both stays silent.
                if (r->cancelled) {
                    r->state = 9;
                } else if (r->orphaned) {
                    r->state = 8;
                } else if (!r->skeleton || r->atlasPages.empty()) {
                    r->state = 12;
                } else if (!decode) {
                    const std::size_t n = r->atlasPages.size();
                    // Every per-page array gets its full size before anything is decoded, since
                    // OnSpritePageDecoded accepts a page only if its slot exists.
                    r->pageData.assign(n, nullptr);
                    r->pageLength.assign(n, 0);
                    r->pagePixels.assign(n, nullptr);
                    r->pageWidth.assign(n, 0);
                    r->pageHeight.assign(n, 0);
                    // Counts down to 0 within this step, because the pages are read here one after
                    // the other. A page found in neither place keeps null data and length 0, and
                    // the decode step skips it.
                    r->pendingReads = std::int32_t(n);
                    for (std::size_t i = 0; i < n; ++i) {
                        std::size_t size = 0;
                        if (LoadSave_SaveFileExists(r->atlasPages[i]))
                            r->pageData[i] = static_cast<std::uint8_t*>(LoadSave_ReadSaveFile(r->atlasPages[i], &size));
                        else if (LoadSave_BundleFileExists(r->atlasPages[i]))
                            r->pageData[i] =
                                static_cast<std::uint8_t*>(LoadSave_ReadBundleFile(r->atlasPages[i], &size));
                        r->pageLength[i] = std::int32_t(size);
                        --r->pendingReads;
                    }
                    // Set before the hook runs, so that a job it starts can move the request on
                    // without being overwritten. The hook answers -1 when it could not start the
                    // wait.
                    r->state = 3;
                    if (!g_SpriteLoadHooks.startPageWait || g_SpriteLoadHooks.startPageWait(r) == -1) r->state = 13;
                } else {
                    const std::int32_t token = g_JobManager ? g_JobManager->CreateTaskToken() : -1;
                    for (std::size_t i = 0; i < r->pageData.size(); ++i)
                        if (r->pageData[i]) {
                            // Each job gets its own target, naming the request by id and the slot
                            // to fill. If the job is refused no callback will come to delete the
                            // target, so it is deleted here.
                            auto* target = new SpritePageTarget{r->id, int(i)};
                            if (!Image_DecodeAsync(r->pageData[i], std::uint32_t(r->pageLength[i]), OnSpritePageDecoded,
                                                   target, false))
                                delete target;
                        }
                    if (g_JobManager && token >= 0) g_JobManager->ReleaseTaskToken(token);
                    r->state = 5;
                    if (!g_SpriteLoadHooks.startDecodeWait || g_SpriteLoadHooks.startDecodeWait(r) == -1) r->state = 14;
                }
                if (asynchronous && (r->state == 3 || r->state == 5)) return false;
                break;
            }
            case 6:
                // The last point at which a cancel or a deleted sprite can stop the request. After
                // this onAsyncLoaded gets the result, and its refusal ends as state 15.
                if (r->cancelled)
                    r->state = 9;
                else if (r->orphaned)
                    r->state = 8;
                else if (g_SpriteLoadHooks.spriteExists && g_SpriteLoadHooks.spriteExists(r->spriteIndex))
                    r->state =
                        g_SpriteLoadHooks.onAsyncLoaded && g_SpriteLoadHooks.onAsyncLoaded(r->spriteIndex, r) ? 7 : 15;
                else
                    r->state = 12;
                break;
            case 7:
                PostSpriteEvent(r, 0);
                r->state = 11;
                return true;
            case 8:
                PostSpriteEvent(r, -2);
                r->state = 11;
                return true;
            case 9:
                r->state = 11;
                return true;
            case 12:
            case 13:
            case 14:
            case 15: {
                // Indexed by state minus 12: state 12 reports -3, 13 reports -4, 14 reports -5 and
                // 15 reports -6. A new failure state must extend the table and follow 15.
                static const int kStatus[] = {-3, -4, -5, -6};
                PostSpriteEvent(r, kStatus[r->state - 12]);
                r->state = 10;
                break;
            }
            case 10:
                r->state = 11;
                return false;
            default:
                return false;
        }
    }
}

// ---- Lookups and cancels

void TextureLoadManager::RemoveGroupRequests(int group, bool withPages) {
    Lock();
    for (TextureGroupRequest* r : m_groups)
        if (r->group == group) r->cancelled = 1;
    if (withPages)
        if (const TextureGroup* g = TextureGroup_Get(group))
            for (TexturePageRequest* r : m_pages)
                if (std::find(g->pages.begin(), g->pages.end(), r->textureId) != g->pages.end()) r->cancelled = 1;
    Unlock();
}

void TextureLoadManager::RemovePageRequests(int textureId, bool withGroups) {
    Lock();
    for (TexturePageRequest* r : m_pages) {
        if (r->textureId != textureId) continue;
        r->cancelled = 1;
        // A group waiting for this page might never become loaded once the page is cancelled, so
        // the caller can choose to end the group's requests too.
        if (withGroups && r->record)
            for (TextureGroupRequest* g : m_groups)
                if (g->group == r->record->group) g->cancelled = 1;
    }
    Unlock();
}

// For a sprite that goes away while its images are loading. The request notices at its next
// main-thread step and reports status -2 instead of writing to the sprite.
void TextureLoadManager::OrphanSpriteRequests(int spriteIndex) {
    Lock();
    for (SpriteLoadRequest* r : m_sprites)
        if (r->spriteIndex == spriteIndex) r->orphaned = 1;
    Unlock();
}

namespace {
// The first request of a list that the test accepts, looked for under the manager's lock.
template <typename Request, typename Test>
Request* FirstLocked(Mutex* mutex, const std::vector<Request*>& list, Test accepts) {
    // The lock covers the search but not the use of the result. A caller off the main thread must
    // hold the manager's lock around both, as the job callbacks do, or Update may delete the
    // request it was given.
    Mutex_Lock(mutex);
    Request* found = nullptr;
    for (Request* r : list)
        if (accepts(r)) {
            found = r;
            break;
        }
    Mutex_Unlock(mutex);
    return found;
}
} // namespace

TexturePageRequest* TextureLoadManager::FindPageRequest(int requestId) {
    return FirstLocked(&m_mutex, m_pages, [&](const TexturePageRequest* r) { return r->id == requestId; });
}

TexturePageRequest* TextureLoadManager::FindPageRequestForTexture(int textureId) {
    return FirstLocked(&m_mutex, m_pages, [&](const TexturePageRequest* r) {
        // Plain loads are passed over: this answers whether a prefetch of the texture is under
        // way.
        return r->textureId == textureId && r->prefetch && r->state != kPageFinished;
    });
}

SpriteLoadRequest* TextureLoadManager::FindSpriteRequestById(int requestId) {
    return FirstLocked(&m_mutex, m_sprites, [&](const SpriteLoadRequest* r) { return r->id == requestId; });
}

int TextureLoadManager::FindGroupRequest(int group, bool prefetch) {
    const TextureGroupRequest* r = FirstLocked(&m_mutex, m_groups, [&](const TextureGroupRequest* g) {
        // A prefetch request also satisfies a search for a plain load, since it loads the pages
        // too. A plain request does not satisfy a search for a prefetch, so a prefetch can still
        // be started beside it.
        return g->group == group && (!prefetch || g->prefetch) && g->state != kGroupFinished;
    });
    return r ? r->id : -1;
}

// ---- Groups

bool TextureLoadManager::LoadGroup(int index, bool prefetch, bool asynchronous) {
    // 1. A group that exists.
    const TextureGroup* g = TextureGroup_Get(index);
    if (!g) {
        g_DebugConsole->Output("TextureLoadManager::LoadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    // 2. Default groups are loaded already.
    if (g->kind == 0) {
        g_DebugConsole->Output("TextureLoadManager::LoadGroup(): Only dynamic groups can be loaded with "
                               "texturegroup_load() - \"%s\" is of type Default\n",
                               g->name.c_str());
        return true;
    }
    // 3. Nothing left to do.
    if (g->loaded && (!prefetch || g->fetched)) return true;
    // 4. One request at a time.
    if (FindGroupRequest(index, prefetch) != -1) return false;
    // 5. A request, kept in the list when asynchronous.
    auto* r = new TextureGroupRequest;
    // The request is owned here until ProcessGroupRequest lists it. That happens only when
    // asynchronous, which is why the synchronous path below deletes it and the other does not.
    r->id = NextGroupRequestId();
    r->group = index;
    r->prefetch = prefetch ? 1 : 0;
    const bool result = ProcessGroupRequest(r, asynchronous);
    // A queued request is a load under way: the first step of one never reaches loaded, and
    // answering that as failure would report every asynchronous load as refused.
    if (asynchronous) return result || r->state != kGroupFinished;
    // Looked up again because the page loads ran in between. The answer is read from the group's
    // flags, so it tells what is loaded now and not merely that the request ended.
    g = TextureGroup_Get(index);
    const bool done = g && g->loaded && (!prefetch || g->fetched);
    delete r;
    return done;
}

// Requests come first, then drawing, then freeing. A page request left running could load a page
// again after it was freed, and vertices still waiting could name a freed texture. A group that
// was not loaded goes through the same steps and also answers true.
bool TextureLoadManager::UnloadGroup(int index) {
    // 1. A group that exists.
    const TextureGroup* g = TextureGroup_Get(index);
    if (!g) {
        g_DebugConsole->Output("TextureLoadManager::UnloadGroup(): Texture group with index %d not found\n", index);
        return false;
    }
    // 2. Default groups stay.
    if (g->kind == 0) {
        g_DebugConsole->Output("TextureLoadManager::UnloadGroup(): Texture group %s is in WAD and can't be unloaded\n",
                               g->name.c_str());
        return false;
    }
    // 3. Its requests end; pending vertices are drawn with the textures they name.
    RemoveGroupRequests(index, true);
    VertexBuilder_Flush();
    // 4. Every page drops its native texture (the records stay).
    for (std::int32_t page : std::vector<std::int32_t>(g->pages))
        if (GR_Texture_GetRecord(page)) GR_Texture_Free(page);
    // 5. The group's state without them.
    TextureGroup_UpdateState(index);
    // The cancelled requests may still be listed at this point; the following updates remove them.
    return true;
}

/*
 * Keeps one record behind each texture id and decides, when a texture is used, whether it can be
 * drawn now, has to be loaded first or is stood in for by another one. The creating functions
 * obtain a native texture and attach it to a slot; draws go through GR_Texture_GetForDraw, which
 * asks GR_Texture_Prepare to start a load and may then lend the record another record's texture. A
 * record owns its native texture only while "borrowed" is 0, and loading, lending and freeing all
 * depend on that flag. Ids are indexes into the record list, so they hold until the whole table is
 * cleared.
 */
#include "Files/Graphics/TextureTable.h"

#include "Files/Code/Console.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics_API/OpenGL/GL_Device.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"

#include <algorithm>
#include <set>
#include <vector>

namespace {
// Never destroyed: the records live as long as the program, not only as long as a static vector
// that is freed under them at exit.
std::vector<TextureRecord*>& s_records = *new std::vector<TextureRecord*>;
// Bounds of the data file's page entries, end exclusive; a null begin means that no table is set.
const std::uint8_t* s_entriesBegin = nullptr;
const std::uint8_t* s_entriesEnd = nullptr;
// Run-time entries are known by address alone, so a script value can be looked up here without
// being dereferenced.
std::set<const TexturePageEntry*> s_runtimeEntries;

void Record_Clear(TextureRecord* r) {
    *r = TextureRecord{};
}

// The given size is the image's own and may differ from the native size, on which the texel steps
// are based: a 100-wide image in a 128-wide native texture gets texelWidth 1/128. A null native
// texture counts as 1 x 1, which avoids a division by zero. Sizes are stored in 16 signed bits, so
// they must not exceed 32767.
void Record_SetNative(TextureRecord* r, int id, NativeTexture* n, int width, int height) {
    r->inUse = 1;
    r->borrowed = 0;
    r->native = n;
    r->width = std::int16_t(width);
    r->height = std::int16_t(height);
    const int nw = n ? std::max(1, n->width) : 1, nh = n ? std::max(1, n->height) : 1;
    r->nativeWidth = std::int16_t(nw);
    r->nativeHeight = std::int16_t(nh);
    r->texelWidth = 1.0f / float(nw);
    r->texelHeight = 1.0f / float(nh);
    if (n) n->textureId = id;
}

// A slot that was allocated but not yet filled, or that was freed, fails this test too.
bool InRange(int id) {
    return id >= 0 && id < int(s_records.size()) && s_records[id] && s_records[id]->inUse;
}

// The texture of the placeholder sprite's first frame: its first page entry's texture, else its
// first frame texture; -1 when there is no placeholder or it has neither.
int PlaceholderTexture() {
    const TextureLoadManager* m = g_TextureLoadManager;
    if (!m || m->placeholderSprite < 0) return -1;
    const CSprite* s = Sprite_Data(m->placeholderSprite);
    if (!s) return -1;
    // The field is signed but holds an unsigned id: a stored -25536 means texture 40000.
    if (s->pageEntries && s->pageEntryCount > 0 && s->pageEntries[0]) return std::uint16_t(s->pageEntries[0]->texture);
    if (s->frameTextures && s->frameTextureCount > 0) return s->frameTextures[0];
    return -1;
}

// The record lends the native texture of another whose own one is loaded.
bool Borrow(TextureRecord* r, int from) {
    const TextureRecord* f = InRange(from) ? s_records[from] : nullptr;
    // A borrowed texture is not lent on, so a loan always leads straight to the owner. Only the
    // pointer is shared; the borrower keeps its own sizes and texel steps.
    if (!f || !f->native || f->borrowed) return false;
    r->native = f->native;
    r->borrowed = 1;
    return true;
}
} // namespace

int GR_Texture_SlotCount() {
    return int(s_records.size());
}

// Takes the lowest unused slot, else appends one. The slot is not marked as used until
// Record_SetNative runs, so a second call before that would return the same id.
int GR_Texture_AllocId() {
    for (std::size_t i = 0; i < s_records.size(); ++i)
        if (!s_records[i]->inUse) {
            Record_Clear(s_records[i]);
            return int(i);
        }
    s_records.push_back(new TextureRecord);
    return int(s_records.size()) - 1;
}

// Returns an id even when there is no blob or no texture could be made from it; the record is then
// in use without a native texture.
int GR_Texture_AddPage(const std::uint8_t* blob, std::uint32_t length, bool allowDownscale) {
    const int id = GR_Texture_AllocId();
    TextureRecord* r = s_records[id];
    if (blob) {
        TextureImageInfo info;
        NativeTexture* n = GR_D3D_CreateTextureFromImage(blob, length, &info, allowDownscale);
        Record_SetNative(r, id, n, n ? n->width : 1, n ? n->height : 1);
    } else {
        Record_SetNative(r, id, nullptr, 1, 1);
        r->texelWidth = r->texelHeight = 1.0f;
    }
    // With -1 here, GR_Texture_Free gives the slot back; any other page index keeps the id in use
    // after its texture is freed.
    r->pageIndex = -1;
    return id;
}

int GR_Texture_CreateFromPixels(int width, int height, const void* bytes, std::uint32_t byteCount, int format,
                                std::uint32_t createFlags) {
    if (width <= 0 || height <= 0) {
        g_DebugConsole->Output("Cannot create a texture of size %d x %d\n", width, height);
        return -1;
    }
    NativeTexture* n = nullptr;
    TextureImageInfo info;
    // The byte count tells raw pixels from an encoded image: 64 x 64 at 4 bytes per pixel must be
    // exactly 16384 bytes, and any other count is decoded as an image file unless kCreateRawCopy
    // is set. The product is taken in 64 bits so that large sizes can't wrap round to a false
    // match.
    if (std::uint64_t(byteCount) == std::uint64_t(width) * height * Surface_BytesPerPixel(format) ||
        (createFlags & kCreateRawCopy))
        n = GR_D3D_CreateTextureFromPixels(bytes, byteCount, width, height, &info, format, createFlags);
    else
        n = GR_D3D_CreateTextureFromImage(static_cast<const std::uint8_t*>(bytes), byteCount, &info, true);
    // The slot is taken only after this test, so a failure leaves the table unchanged.
    if (!n) return -1;
    const int id = GR_Texture_AllocId();
    Record_SetNative(s_records[id], id, n, width, height);
    return id;
}

int GR_Texture_CreateFromAlpha8(int width, int height, const std::uint8_t* coverage) {
    if (width <= 0 || height <= 0 || !coverage) return -1;
    std::vector<std::uint32_t> pixels(std::size_t(width) * height);
    // White with the coverage as alpha: coverage 0x80 becomes 0x80FFFFFF.
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00FFFFFFu | (std::uint32_t(coverage[i]) << 24);
    NativeTexture* n = GR_D3D_NewTexture(width, height, 0, 0, kSurfaceRGBA8);
    const int id = GR_Texture_AllocId();
    Record_SetNative(s_records[id], id, n, width, height);
    // The record already owns its native texture, so this queues no load.
    GR_Texture_GetForDraw(id, false, true, true, true);
    if (!Graphics::CopySurface(n, width, height, pixels.data(), std::uint32_t(pixels.size() * 4), kSurfaceRGBA8)) {
        GR_Texture_Free(id);
        return -1;
    }
    return id;
}

int GR_Texture_CreateSurface(int width, int height, bool renderTarget, int format) {
    const int max = GR_D3D_MaxTextureSize();
    if (width <= 0 || height <= 0 || width > max || height > max) {
        g_DebugConsole->Output("Cannot create a surface of size %d x %d (the device allows up to %d)\n", width, height,
                               max);
        return -1;
    }
    std::uint32_t flags = renderTarget ? kCreateRenderTarget : 0;
    // A surface without a colour format, or with the depth format, is created with depth.
    if (format == kSurfaceNone || format == kSurfaceDepth) flags |= kCreateDepth;
    NativeTexture* n = GR_D3D_NewTexture(width, height, 0, flags, format);
    // GL texture memory starts undefined: the surface code clears a fresh target when first set.
    n->flags |= kNtFresh;
    const int id = GR_Texture_AllocId();
    Record_SetNative(s_records[id], id, n, width, height);
    return id;
}

int GR_Texture_CreateFromImage(const std::uint8_t* blob, std::uint32_t length) {
    TextureImageInfo info;
    NativeTexture* n = GR_D3D_CreateTextureFromImage(blob, length, &info, true);
    if (!n) return -1;
    const int id = GR_Texture_AllocId();
    Record_SetNative(s_records[id], id, n, n->width, n->height);
    return id;
}

// True means ready, or not ready but acceptable to the caller. An asynchronous call usually starts
// the load and answers false; later calls find the pending request and don't queue another, so it
// can be called every frame. With acceptPlaceholder set, it is false only for an id that is not in
// use.
bool GR_Texture_Prepare(int id, bool acceptPlaceholder, bool force, bool synchronous, bool viaGroup) {
    // 1. Only an allocated id.
    if (!InRange(id)) return false;
    TextureRecord* r = s_records[id];
    // 2. Ready: its own native texture. Every answer below is ready, or a placeholder accepted.
    bool ready = r->native && !r->borrowed;
    auto answer = [&] { return ready || acceptPlaceholder; };
    TextureLoadManager* m = g_TextureLoadManager;
    if (ready || !m) return answer();
    // 3. In explicit mode only internal pages and forced loads are queued.
    if (!force && !r->internal && !m->autoload) return answer();
    // Loads finish within this call when the caller asks for it or when the manager's async
    // setting is off.
    const bool asynchronous = !synchronous && m->async;
    // 4. A page of a dynamic data-file group loads with its whole group.
    const TextureGroup* g = TextureGroup_Get(r->group);
    if (viaGroup && g && g->kind == 1) {
        // A loaded group answers true without a look at this record, which is why
        // GR_Texture_GetForDraw tests the native pointer again.
        if (g->loaded) return true;
        if (m->FindGroupRequest(r->group, true) >= 0) return answer();
        auto* request = new TextureGroupRequest;
        request->id = m->NextGroupRequestId();
        request->group = r->group;
        request->prefetch = 1;
        m->ProcessGroupRequest(request, asynchronous);
        ready = r->native && !r->borrowed;
        // An asynchronous request stays with the manager until it is done; only a synchronous one
        // ends here.
        if (!asynchronous) delete request;
        return answer();
    }
    // 5. Any other page loads alone.
    if (m->FindPageRequestForTexture(id)) return answer();
    auto* request = new TexturePageRequest;
    request->id = m->NextPageRequestId();
    request->textureId = id;
    request->prefetch = 1;
    m->ProcessPageRequest(request, asynchronous);
    ready = r->native && !r->borrowed;
    // The request has no destructor that frees its file name, so a plain delete would leak it.
    if (!asynchronous) TextureLoadManager::DiscardPageRequest(request);
    return answer();
}

// The result can have a null native texture when acceptPlaceholder is set, and a borrowed one
// while the page loads. Null means that there is nothing to draw yet. A loan doesn't count as
// ready, so each later call checks the load again.
TextureRecord* GR_Texture_GetForDraw(int id, bool acceptPlaceholder, bool force, bool synchronous, bool viaGroup) {
    if (!InRange(id)) return nullptr;
    TextureRecord* r = s_records[id];
    if (GR_Texture_Prepare(id, acceptPlaceholder, force, synchronous, viaGroup) && (r->native || acceptPlaceholder))
        return r;
    if (r->native && !r->borrowed) {
        g_DebugConsole->Output("State error for texture %d\n", id);
        return r;
    }
    // 4. The placeholder sprite named by texturegroup_set_mode stands in while the page loads.
    const int placeholder = PlaceholderTexture();
    // Prepare accepts an unloaded placeholder here, which only starts its load; Borrow then
    // refuses it until its own texture is there. The id test keeps a texture from standing in for
    // itself.
    if (placeholder >= 0 && placeholder != id && GR_Texture_Prepare(placeholder, true, true, false, false) &&
        Borrow(r, placeholder))
        return r;
    // 5. Else the embedded "fallbacktexture".
    const int fallback = EmbeddedImage_FallbackTexture();
    if (fallback >= 0 && fallback != id && GR_Texture_Prepare(fallback, false, true, false, false) &&
        Borrow(r, fallback))
        return r;
    // 6. Nothing to draw meanwhile.
    return nullptr;
}

TextureRecord* GR_Texture_GetRecord(int id) {
    return InRange(id) ? s_records[id] : nullptr;
}

// Hands out only the texture's own native handle, never a lent one. The call may start a load, and
// it returns null until that is done.
NativeTexture* GR_Texture_GetHandle(int id) {
    TextureRecord* r = GR_Texture_GetForDraw(id, false, false, false, true);
    return (r && !r->borrowed) ? r->native : nullptr;
}

void GR_Texture_Prefetch(int id) {
    // The record is made ready to draw; its device objects come with its first use.
    if (GR_Texture_Prepare(id, false, false, false, true)) GR_Texture_GetForDraw(id, false, true, false, true);
}

TextureRecord* GR_Texture_Touch(int id) {
    return GR_Texture_GetForDraw(id, false, false, false, true);
}

const TexturePageEntry* GR_Texture_EntryFromValue(std::int64_t value) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(static_cast<std::uintptr_t>(value));
    // The whole 22-byte entry has to lie inside the table, not just its first byte.
    if (s_entriesBegin && p >= s_entriesBegin && p + sizeof(TexturePageEntry) <= s_entriesEnd)
        return reinterpret_cast<const TexturePageEntry*>(p);
    const auto* e = reinterpret_cast<const TexturePageEntry*>(p);
    return s_runtimeEntries.count(e) ? e : nullptr;
}

void GR_Texture_RegisterEntry(const TexturePageEntry* entry) {
    if (entry) s_runtimeEntries.insert(entry);
}

// An entry has to be taken out before its memory is released, or its old address would still be
// accepted as an entry.
void GR_Texture_UnregisterEntry(const TexturePageEntry* entry) {
    s_runtimeEntries.erase(entry);
}

void GR_Texture_SetEntryRange(const std::uint8_t* begin, const std::uint8_t* end) {
    s_entriesBegin = begin;
    s_entriesEnd = end;
}

namespace {
// The part of the native texture that the image covers: 100 pixels in a native width of 128 give
// 0.78125. Ids are tried before entry addresses. A value of -1, or one that names nothing, gives
// 1. For a page entry, this measures the entry's whole texture, not its rectangle.
float TexelFraction(std::int64_t value, bool width) {
    if (value == -1) return 1.0f;
    int id = -1;
    if (value >= 0 && value < std::int64_t(s_records.size())) {
        if (!GR_Texture_Prepare(int(value), true, false, false, true)) return 1.0f;
        id = int(value);
    } else if (const TexturePageEntry* e = GR_Texture_EntryFromValue(value)) {
        id = std::uint16_t(e->texture);
    } else {
        return 1.0f;
    }
    const TextureRecord* r = GR_Texture_GetForDraw(id, true, false, false, true);
    if (!r) return 1.0f;
    return width ? float(r->width) * r->texelWidth : float(r->height) * r->texelHeight;
}
} // namespace

float GR_Texture_GetTexelWidth(std::int64_t value) {
    return TexelFraction(value, true);
}

float GR_Texture_GetTexelHeight(std::int64_t value) {
    return TexelFraction(value, false);
}

// If the device refuses to free the texture, the record stays as it was. A lent texture is left
// alone because another record owns it. A data-file page keeps its slot in use, so the same id can
// be loaded again by a later draw.
void GR_Texture_Free(int id) {
    if (id < 0 || id >= int(s_records.size()) || !s_records[id]) return;
    TextureRecord* r = s_records[id];
    if (r->native && !r->borrowed) {
        if (GR_D3D_FreeTexture(r->native))
            r->native = nullptr;
        else
            return;
    } else if (!r->borrowed) {
        r->native = nullptr;
    }
    if (r->group >= 0) TextureGroup_UpdateState(r->group);
    if (r->pageIndex == -1) r->inUse = 0;
}

void GR_Texture_FreeAll() {
    for (std::size_t i = 0; i < s_records.size(); ++i) {
        TextureRecord* r = s_records[i];
        // Borrowers are skipped, so a shared native texture is freed once, through its owner.
        if (r->native && !r->borrowed) GR_D3D_FreeTexture(r->native);
        delete r;
    }
    s_records.clear();
    Surface_ReleaseAll();
}

// Drops the records without freeing their native textures, unlike GR_Texture_FreeAll. Record
// pointers and ids held elsewhere are invalid after either call.
void GR_Texture_ClearTable() {
    for (TextureRecord* r : s_records) delete r;
    s_records.clear();
}

void GR_Texture_RefreshGroupState(int id) {
    if (InRange(id) && s_records[id]->group >= 0) TextureGroup_UpdateState(s_records[id]->group);
}

bool GR_IsSurfaceFormatSupported(int format) {
    return GR_D3D_CheckFormatSupport(format);
}

/*
 * Holds the table of texture groups, answers how far a group's pages have been loaded, and adds
 * and deletes groups while the program runs. Replace installs the groups of the data file, then
 * TextureGroup_RemapTextureIds turns their page numbers into texture ids, which the lookups and
 * TextureGroup_MarkInternal depend on. Groups added later take indices from a free stack, and a
 * deleted group gives its index back. The loaded, fetched and failed flags are as fresh as the
 * last TextureGroup_UpdateState.
 */
#include "Files/Graphics/TextureGroup.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Console.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Runner/DataFile.h"

#include <strings.h>

#include <algorithm>

TextureGroupAssetHooks g_TextureGroupAssetHooks;

namespace {
std::vector<TextureGroup> s_groups;
// Free indices for groups added at run time; the pointer starts at the number of data-file groups.
std::vector<int> s_freeStack;
// Entries from this position on are free indices; those before it are used up and may be stale.
std::size_t s_stackPointer = 0;

bool InUse(int index) {
    // The test for negative values comes before the cast, which would turn -1 into a huge index.
    return index >= 0 && std::size_t(index) < s_groups.size() && s_groups[std::size_t(index)].inUse;
}
} // namespace

namespace TextureGroupTable {
// The reader's hand-over: the data-file groups become the table.
void Replace(std::vector<TextureGroup>&& groups) {
    s_groups = std::move(groups);
    s_freeStack.clear();
    // Fills the stack to the length of the table and leaves the pointer at its end, so the first
    // TextureGroup_Add finds no free index and grows both.
    for (std::size_t i = 0; i < s_groups.size(); ++i) s_freeStack.push_back(int(i));
    s_stackPointer = s_groups.size();
}
} // namespace TextureGroupTable

int TextureGroup_Count() {
    return int(s_groups.size());
}

TextureGroup* TextureGroup_Get(int index) {
    return InUse(index) ? &s_groups[std::size_t(index)] : nullptr;
}

TextureGroup* TextureGroup_FindByName(const char* name, int* index) {
    if (!name) return nullptr;
    for (std::size_t i = 0; i < s_groups.size(); ++i)
        if (s_groups[i].inUse && strcasecmp(s_groups[i].name.c_str(), name) == 0) {
            if (index) *index = int(i);
            return &s_groups[i];
        }
    return nullptr;
}

TextureGroup* TextureGroup_FindByTexture(int textureId) {
    for (TextureGroup& g : s_groups)
        if (g.inUse && std::find(g.pages.begin(), g.pages.end(), textureId) != g.pages.end()) return &g;
    return nullptr;
}

// Meant for one run after Replace: with ids {12, 15}, page 1 becomes 15, and a second run would
// take that 15 for a page number again. Numbers outside the list stay as they are.
void TextureGroup_RemapTextureIds() {
    const std::vector<int>& ids = g_DataFileState.texturePageIds;
    for (TextureGroup& g : s_groups) {
        if (!g.inUse) continue;
        for (std::int32_t& page : g.pages)
            if (page >= 0 && std::size_t(page) < ids.size()) page = ids[std::size_t(page)];
    }
}

void TextureGroup_MarkInternal() {
    for (std::size_t i = 0; i < s_groups.size(); ++i) {
        const TextureGroup& g = s_groups[i];
        if (!g.inUse) continue;
        const bool internal = g.name.compare(0, 6, kInternalGroupPrefix) == 0;
        for (std::int32_t page : g.pages)
            if (page >= 0 && page < GR_Texture_SlotCount())
                if (TextureRecord* r = GR_Texture_GetRecord(page)) {
                    // A page listed in several groups ends up with the last of them, since later
                    // groups overwrite the record.
                    r->group = int(i);
                    r->internal = internal ? 1 : 0;
                }
    }
}

void TextureGroup_UpdateState(int index) {
    // 1. Only a group in use.
    if (!InUse(index)) return;
    TextureGroup& g = s_groups[std::size_t(index)];
    // 2. Loaded and fetched until a page says otherwise.
    g.loaded = g.fetched = 1;
    g.failed = 0;
    // 3. The pages in order: the first one without its own native texture ends the walk.
    for (std::int32_t page : g.pages) {
        const TextureRecord* r = GR_Texture_GetRecord(page);
        if (!r || !r->native || r->borrowed) {
            g.loaded = g.fetched = 0;
            // Later pages are not examined, so failed covers only the pages before the gap.
            break;
        }
        if (r->loadFailed) g.failed = 1;
        // One page without this flag is enough to make the group not fetched, while loaded stays
        // 1.
        if (!(r->native->flags & kNtCounted)) g.fetched = 0;
    }
}

// Answers -1 for an index not in use, 3 when fetched, 2 when loaded, 1 while a request is pending
// and 0 otherwise. It reads the stored flags and does not refresh them.
int TextureGroup_GetStatus(int index) {
    if (!InUse(index)) return -1;
    const TextureGroup& g = s_groups[std::size_t(index)];
    if (g.fetched) return 3;
    if (!g_TextureLoadManager) return -1;
    const int id = g_TextureLoadManager->FindGroupRequest(index, false);
    if (id == -1) return g.loaded ? 2 : 0;
    // The request may have finished between the two lookups.
    return g_TextureLoadManager->FindGroupRequest(index, false) == id ? (g.loaded ? 2 : 1) : 0;
}

TextureGroup* TextureGroup_Add(int* index) {
    // 1. The free indices run out: five more slots.
    if (s_stackPointer >= s_groups.size()) {
        const std::size_t old = s_groups.size();
        // Growing can move the table, so TextureGroup pointers obtained earlier must not be used
        // after an add. With 3 groups the table grows to 8, and index 3 is handed out first.
        s_groups.resize(old + 5);
        s_freeStack.resize(old + 5);
        for (std::size_t i = old; i < old + 5; ++i) s_freeStack[i] = int(i);
    }
    // 2. The next free index.
    const int next = s_freeStack[s_stackPointer++];
    if (s_groups[std::size_t(next)].inUse)
        g_DebugConsole->Output("Trying to reuse texture group ID %d which is still in use!\n", next);
    // 3. A cleared record.
    if (index) *index = next;
    TextureGroup& g = s_groups[std::size_t(next)];
    // A reused slot still holds leftovers of the deleted group, such as its pages, and this wipes
    // them.
    g = TextureGroup{};
    g.inUse = 1;
    return &g;
}

bool TextureGroup_Delete(int index) {
    // 1. Only a group added at run time.
    if (!InUse(index) || s_groups[std::size_t(index)].kind != 3) return false;
    // 2. Its requests end.
    if (g_TextureLoadManager) g_TextureLoadManager->RemoveGroupRequests(index, true);
    VertexBuilder_Flush();
    // 3. Its pages and the buffers they were given.
    TextureGroup& g = s_groups[std::size_t(index)];
    for (std::size_t i = 0; i < g.pages.size(); ++i) {
        if (GR_Texture_GetRecord(g.pages[i])) GR_Texture_Free(g.pages[i]);
        // pageBuffers may be shorter than pages, and a negative entry means no buffer. Writing -1
        // afterwards keeps a buffer from being released twice.
        if (i < g.pageBuffers.size() && g.pageBuffers[i] >= 0) {
            Buffer_ReleaseUser(g.pageBuffers[i]);
            g.pageBuffers[i] = -1;
        }
    }
    g.pagePaths.clear();
    // 4. The state without its pages.
    TextureGroup_UpdateState(index);
    // 5. The slot is free again; the group's assets go back to the data file's or away.
    if (g_TextureLoadManager) g_TextureLoadManager->Lock();
    // The last index given back is the first reused: after deleting 3 and then 4, the next add
    // gets 4 and the one after it 3.
    if (s_stackPointer > 0) s_freeStack[--s_stackPointer] = index;
    g.name.clear();
    g.extension.clear();
    for (int s : g.sprites)
        if (g_TextureGroupAssetHooks.restoreOrDeleteSprite) g_TextureGroupAssetHooks.restoreOrDeleteSprite(s);
    for (int f : g.fonts)
        if (g_TextureGroupAssetHooks.restoreOrDeleteFont) g_TextureGroupAssetHooks.restoreOrDeleteFont(f);
    for (int t : g.tilesets)
        if (g_TextureGroupAssetHooks.restoreOrFreeTileset) g_TextureGroupAssetHooks.restoreOrFreeTileset(t);
    g.inUse = 0;
    if (g_TextureLoadManager) g_TextureLoadManager->Unlock();
    return true;
}

// Drops the tables without calling GR_Texture_Free or Buffer_ReleaseUser, so textures and buffers
// have to be released elsewhere.
void TextureGroup_FreeAll() {
    s_groups.clear();
    s_freeStack.clear();
    s_stackPointer = 0;
}

// 0 logs nothing, 1 logs textures that belong to a group, and higher values log those without a
// group too.
int g_TextureDebugLevel = 0;

namespace {
void Texture_Log(const NativeTexture* t, const char* what) {
    // Tested before the group search, which walks the pages of all groups, so logging costs next
    // to nothing when off.
    if (g_TextureDebugLevel == 0 || !t || t->textureId < 0) return;
    if (const TextureGroup* g = TextureGroup_FindByTexture(t->textureId))
        g_OutputConsole->Output("Texture %s - Group: \"%s\", Texture ID: %d, Width: %d, Height %d\n", what,
                                g->name.c_str(), t->textureId, t->width, t->height);
    else if (g_TextureDebugLevel > 1)
        g_OutputConsole->Output("Texture %s - Group: None, Texture ID: %d, Width: %d, Height %d\n", what, t->textureId,
                                t->width, t->height);
}
} // namespace

void Texture_LogUnpacked(const NativeTexture* t) {
    Texture_Log(t, "unpacked");
}

void Texture_LogFlushed(const NativeTexture* t) {
    Texture_Log(t, "flushed");
}

// The tag manager: every known tag name held once, per asset the list of its tags (references to
// those names, compared by identity), filled from the TAGS chunk and by the asset_*_tags built-ins.
#include "Files/Tags/Tags_Chunk.h"

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Code/Console.h"

#include <cstring>
#include <vector>

namespace tags_detail {

// Names are looked up by content here, although tags in the lists are compared by pointer. This
// table is what turns equal texts into the same pointer.
struct TextKey {
    static std::uint32_t Hash(const char* const& text) { return String_Hash(text); }
    static bool Equal(const char* const& a, const char* const& b) { return std::strcmp(a, b) == 0; }
};
struct IntKey {
    static std::uint32_t Hash(const std::int32_t& key) { return Hash_Int32_2(key); }
    static bool Equal(const std::int32_t& a, const std::int32_t& b) { return a == b; }
};

// The array belongs to the list, but the texts it points to do not: they are the records of the
// names table. Entries from count up to capacity are unset.
struct TagList {
    std::int32_t count = 0, capacity = 0;
    const char** tags = nullptr;
};

// Both maps hold plain pointers and free nothing themselves; ownership lies in the two vectors.
// Names read from the chunk are in names but not in ownedTexts, so the destructor leaves them
// alone.
struct Tables {
    RobinHoodMap<const char*, const char*, TextKey> names{8};
    RobinHoodMap<std::int32_t, TagList*, IntKey> assets{8};
    std::vector<char*> ownedTexts; // names made at run time
    std::vector<TagList*> lists;
    ~Tables() {
        for (char* t : ownedTexts) QF_FREE(t);
        for (TagList* l : lists) {
            QF_FREE(l->tags);
            delete l;
        }
    }
};
// Returns a reference to the pointer itself so that loading and freeing can replace the tables.
Tables*& TablesPtr() {
    static Tables* tables = nullptr;
    return tables;
}
// Creates empty tables on first use, so the tag functions work even when no chunk was loaded.
Tables& T() {
    if (!TablesPtr()) TablesPtr() = new Tables;
    return *TablesPtr();
}

// Packs the kind into the top byte and the index into the low 24 bits: kind 4, index 7 gives
// 0x04000007. A negative index would be masked into a large valid-looking one, so callers reject
// it first.
std::int32_t Key(int index, int kind) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(kind) << 24 |
                                     (static_cast<std::uint32_t>(index) & 0xFFFFFF));
}

// Gives the one stored pointer for a text, or null when it is unknown and create is false, when it
// is empty, or when the copy fails. The new name is a private copy because the caller's text may
// not outlive the call.
const char* Intern(const char* text, bool create) {
    Tables& t = T();
    if (const char* const* found = t.names.Find(text)) return *found;
    if (!create || !text[0]) return nullptr;
    const std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(QF_ALLOC(n));
    if (!copy) return nullptr; // refused (reported): the tag is not made
    std::memcpy(copy, text, n);
    t.ownedTexts.push_back(copy);
    t.names.Insert(copy, copy);
    return copy;
}

// The map stores the pointer to a separately allocated list, so a TagList keeps its address when
// other assets are added.
TagList* ListOf(std::int32_t key, bool create) {
    Tables& t = T();
    if (TagList** found = t.assets.Find(key)) return *found;
    if (!create) return nullptr;
    auto* list = new TagList;
    t.lists.push_back(list);
    t.assets.Insert(key, list);
    return list;
}

// Compares pointers, so the tag must have come from Intern or from the names table; an equal text
// at another address is not found.
bool Contains(const TagList* l, const char* tag) {
    for (int k = 0; k < l->count; ++k)
        if (l->tags[k] == tag) return true;
    return false;
}

} // namespace tags_detail

int TagManager_ResolveTags(const char** list, int count, bool create) {
    using namespace tags_detail;
    int written = 0;
    // Compacts in place: written never passes k, so no entry is overwritten before it is read.
    // Repeated names stay repeated, and the entries after the returned number are leftovers to be
    // ignored.
    for (int k = 0; k < count; ++k)
        if (const char* tag = list[k] ? Intern(list[k], create) : nullptr) list[written++] = tag;
    return written;
}

bool TagManager_AddTags(int index, int kind, const char** list, int count) {
    using namespace tags_detail;
    if (index < 0) return false;
    // The asset gets its list here even if no tag turns out to be usable, so a later lookup finds
    // an empty list.
    TagList* l = ListOf(Key(index, kind), true);
    const int resolved = TagManager_ResolveTags(list, count, true);
    // Room is made for every resolved tag before duplicates are known, which makes this an upper
    // limit. With 2 tags held and 3 given, one of them already present, capacity becomes 5 and
    // count 4.
    if (l->count + resolved > l->capacity) {
        const int capacity = l->count + resolved;
        auto** bigger = static_cast<const char**>(QF_ALLOC(sizeof(const char*) * static_cast<std::size_t>(capacity)));
        // The old array is still in place at this point, so the asset keeps the tags it had.
        if (!bigger) return false; // refused (reported): no tag is added
        if (l->count) std::memcpy(bigger, l->tags, sizeof(const char*) * static_cast<std::size_t>(l->count));
        QF_FREE(l->tags);
        l->tags = bigger;
        l->capacity = capacity;
    }
    const int before = l->count;
    // Checking against the growing list also catches a name given twice in the same call.
    for (int k = 0; k < resolved; ++k)
        if (!Contains(l, list[k])) l->tags[l->count++] = list[k];
    return l->count > before;
}

bool TagManager_RemoveTags(int index, int kind, const char** list, int count) {
    using namespace tags_detail;
    if (index < 0) return false;
    TagList* l = ListOf(Key(index, kind), false);
    if (!l) return false;
    // Resolving without create is enough: a name that is not in the table cannot be on any list,
    // and asking to remove it should not make it known.
    const int resolved = TagManager_ResolveTags(list, count, false);
    bool removed = false;
    for (int k = 0; k < resolved; ++k)
        for (int i = 0; i < l->count; ++i)
            if (l->tags[i] == list[k]) {
                // The last tag fills the gap, so the order is not kept: removing b from a, b, c, d
                // leaves a, d, c.
                l->tags[i] = l->tags[--l->count];
                removed = true;
                break;
            }
    return removed;
}

bool TagManager_ClearTags(int index, int kind) {
    using namespace tags_detail;
    if (index < 0) return false;
    TagList* l = ListOf(Key(index, kind), false);
    if (!l) return false;
    // The array and its capacity stay for later additions. The result is true for any asset that
    // has a list, even one already empty.
    l->count = 0;
    return true;
}

bool TagManager_HasTags(int index, int kind, const char** list, int count, bool all) {
    using namespace tags_detail;
    TagList* l = index < 0 ? nullptr : ListOf(Key(index, kind), false);
    if (!l) return false;
    const int resolved = TagManager_ResolveTags(list, count, false);
    // An unknown name cannot be on the asset, so one dropped name already decides the test for
    // all. This must precede the loop, which no longer sees the dropped names.
    if (all && resolved < count) return false;
    // When all is set, this point is reached only with an empty request, which counts as
    // fulfilled. Otherwise none of the names is known and none can be present.
    if (resolved == 0) return all;
    for (int k = 0; k < resolved; ++k) {
        const bool present = Contains(l, list[k]);
        if (all && !present) return false;
        if (!all && present) return true;
    }
    return all;
}

namespace tags_detail {
// The assets (in the table's slot order) whose list holds any of the tags, each once; of one kind
// unless kind is -1.
template <class Visit> void ForTagged(const char** list, int count, int kind, Visit visit) {
    // Resolving overwrites the caller's list with the interned pointers that Contains needs.
    const int resolved = TagManager_ResolveTags(list, count, false);
    if (resolved == 0) return;
    const auto& assets = T().assets;
    // The visitor runs in the middle of this walk over the slots, so it must not add entries to
    // the asset table.
    for (int slot = 0; slot < assets.Capacity(); ++slot) {
        const auto& e = assets.At(slot);
        // A hash of zero marks a free slot.
        if (!e.hash) continue;
        // The key is made unsigned before the shift so that a kind of 128 or more does not come
        // out negative. 0x04000007 splits back into kind 4 and index 7.
        const int entryKind = static_cast<int>(static_cast<std::uint32_t>(e.key) >> 24);
        if (kind != -1 && entryKind != kind) continue;
        for (int k = 0; k < resolved; ++k)
            if (Contains(e.value, list[k])) {
                visit(static_cast<int>(e.key & 0xFFFFFF), entryKind);
                // One matching tag is enough; going on would report the asset once for each
                // further match.
                break;
            }
    }
}
} // namespace tags_detail

bool Tags_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    using namespace tags_detail;
    // The old tables go before anything is checked, so every early return below leaves no tags
    // from an earlier load. Tag and list pointers obtained before this call are invalid
    // afterwards.
    delete TablesPtr();
    TablesPtr() = new Tables;
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    if (length < 4) return true;
    const std::uint32_t version = view.U32(0);
    if (version != 1) {
        g_DebugConsole->Output("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int>(version), 1);
        return false;
    }
    if (!view.Has(4, 4)) return true;
    const std::uint32_t names = view.U32(4);
    // The extra 4 bytes cover the asset count that follows the name offsets. The product is taken
    // in 64 bits, since 0x40000000 names times 4 would wrap to 0 in 32 bits and pass.
    if (!view.Has(8, std::uint64_t(names) * 4 + 4)) {
        DataFile_ChunkProblem("TAGS", "the list of %u tag names runs past the chunk (%u bytes); no tags",
                              unsigned(names), unsigned(length));
        return true;
    }
    // The texts are entered without a copy, so the image must stay in memory as long as the tables
    // do. Of two equal names the first is kept, so that each text has one pointer.
    for (std::uint32_t k = 0; k < names; ++k)
        if (const char* name = span.String(view.U32(8 + 4 * std::uint64_t(k))))
            if (name[0] && !T().names.Find(name)) T().names.Insert(name, name);
    // The asset part follows the name offsets directly: with 3 names the count is at 8 + 12 = 20
    // and the asset offsets start at 24.
    const std::uint64_t assetsAt = 8 + std::uint64_t(names) * 4;
    const std::uint32_t assets = view.U32(assetsAt);
    if (!view.Has(assetsAt + 4, std::uint64_t(assets) * 4)) {
        DataFile_ChunkProblem("TAGS", "the list of %u tagged assets runs past the chunk", unsigned(assets));
        return true;
    }
    for (std::uint32_t a = 0; a < assets; ++a) {
        const std::uint32_t offset = view.U32(assetsAt + 4 + 4 * std::uint64_t(a));
        // An entry is a packed key, a tag count and then that many text offsets. The 8 bytes asked
        // for here are the key and the count; the offsets are checked once the count is known.
        const std::uint8_t* e = span.At(offset, 8);
        if (!e) {
            DataFile_ChunkProblem("TAGS", "tagged asset %u at offset %u lies outside the chunk", unsigned(a),
                                  unsigned(offset));
            continue;
        }
        const std::int32_t key = static_cast<std::int32_t>(DataFile_U32(e));
        const std::uint32_t count = DataFile_U32(e + 4);
        // The count is checked before it sizes the allocation or drives the loop. A rejected entry
        // is skipped before its list is touched, so an earlier entry under the same key survives.
        if (count > span.RoomFor(std::uint64_t(offset) + 8, 4) || !span.Take(count, "TAGS")) {
            DataFile_ChunkProblem("TAGS", "tagged asset %u's %u tags run past the chunk", unsigned(a), unsigned(count));
            continue;
        }
        // An entry under a key that is already present replaces the earlier one.
        TagList* l = ListOf(key, true);
        // The list may already hold an array from an earlier entry with this key; without this it
        // would leak when the pointer is replaced.
        QF_FREE(l->tags);
        l->tags = count ? static_cast<const char**>(QF_ALLOC(sizeof(const char*) * count)) : nullptr;
        l->count = 0;
        l->capacity = l->tags ? static_cast<std::int32_t>(count) : 0;
        if (!l->tags) continue; // none, or refused (reported): the asset has no tags
        for (std::uint32_t k = 0; k < count; ++k) {
            const char* text = span.String(DataFile_U32(e + 8 + 4 * std::uint64_t(k)));
            // The entry's tags are the name list's own records; a text the list lacks joins it.
            const char* tag = text && text[0] ? (T().names.Find(text) ? *T().names.Find(text) : text) : nullptr;
            if (!tag) continue;
            // A text that only an asset entry mentions must enter the table too, or later lookups
            // by name would never arrive at the pointer stored in this list.
            if (!T().names.Find(tag)) T().names.Insert(tag, tag);
            // Each round adds at most one tag, so count cannot exceed the capacity set above;
            // skipped texts leave no gap.
            l->tags[l->count++] = tag;
        }
    }
    return true;
}

void TagManager_FreeAll() {
    using namespace tags_detail;
    delete TablesPtr();
    // Clearing the pointer lets T() start again with empty tables and keeps a second call from
    // deleting twice.
    TablesPtr() = nullptr;
}

// ---- Built-ins

namespace tags_detail {

// ok means that the arguments were acceptable, not that the asset exists: an unknown name gives ok
// with index -1.
struct Asset {
    int index = -1, kind = -1;
    bool ok = false;
};

// The asset argument (a name, a reference, or an index with its kind argument at kindArg).
Asset ReadAsset(const char* name, int argc, RValue* args, int kindArg) {
    Asset a;
    const RValue& v = args[0];
    const bool hasKind = argc > kindArg;
    // A name or reference carries its own kind, so the kind argument is only compared with it. For
    // a plain number nothing else tells the kind, and the argument is required.
    if (v.Kind() == VALUE_STRING || v.Kind() == VALUE_REF) {
        int kind = -1;
        if (v.Kind() == VALUE_STRING) {
            a.index = Asset_Find(v.GetStringOrEmpty(), &kind);
            if (a.index < 0) kind = -1;
        } else {
            a.index = static_cast<int>(Asset_FromRef(v, &kind));
            if (a.index < 0) kind = -1;
        }
        a.kind = kind;
        // The comparison is made only for an asset that was found. An unknown one goes on without
        // an error, and the tag functions then treat its negative index as having no tags.
        if (a.index >= 0 && hasKind && Arg_GetInt32(args, kindArg) != kind) {
            const char* assetName = Asset_GetName(a.index, kind);
            Error_Report("%s() - asset '%s' is a %s, but optional asset type argument specified a %s", name,
                         assetName ? assetName : "", Asset_KindName(kind), Asset_KindName(Arg_GetInt32(args, kindArg)));
            return a;
        }
        a.ok = true;
        return a;
    }
    if (!hasKind) {
        Error_Report("%s() - asset type argument is required for numeric asset indexes", name);
        return a;
    }
    // The index is taken as given, without looking whether such an asset exists.
    a.index = Arg_GetInt32(args, 0);
    a.kind = Arg_GetInt32(args, kindArg);
    a.ok = true;
    return a;
}

bool CountOk(const char* name, int argc, int low, int high) {
    if (argc >= low && argc <= high) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// The tags argument's texts, freed with the call.
struct TagArg {
    TagArg(RValue* args, int i, const char* name) : list(Arg_GetStringList(args, i, name, &count)) {}
    // Only the array is freed here. Resolving may have replaced its entries with interned names,
    // which belong to the tables and stay valid.
    ~TagArg() { QF_FREE(list); }
    // A copy would free the same array a second time.
    TagArg(const TagArg&) = delete;
    TagArg& operator=(const TagArg&) = delete;
    int count = 0; // before list: the list's initialiser writes it
    const char** list;
};

void PushString(RValue& array, int at, const char* text) {
    RValue s;
    s.InitUndefined();
    s.SetString(text);
    Array_StoreElement(array, s, nullptr, at);
    s.Release();
}

template <bool kAdd> void AddOrRemove(const char* name, RValue& result, int argc, RValue* args) {
    // The result is set first so that each early return below leaves 0 as the answer.
    Result_Number(result, 0);
    if (!CountOk(name, argc, 2, 3)) return;
    const Asset a = ReadAsset(name, argc, args, 2);
    if (!a.ok) return;
    TagArg tags(args, 1, name);
    if (!tags.list) return;
    const bool changed = kAdd ? TagManager_AddTags(a.index, a.kind, tags.list, tags.count)
                              : TagManager_RemoveTags(a.index, a.kind, tags.list, tags.count);
    Result_Number(result, changed ? 1 : 0);
}

template <bool kAll> void Has(const char* name, RValue& result, int argc, RValue* args) {
    Result_Number(result, 0);
    if (!CountOk(name, argc, 2, 3)) return;
    const Asset a = ReadAsset(name, argc, args, 2);
    if (!a.ok) return;
    TagArg tags(args, 1, "asset_has_tag");
    if (!tags.list) return;
    Result_Number(result, TagManager_HasTags(a.index, a.kind, tags.list, tags.count, kAll) ? 1 : 0);
}

QF_BUILTIN(F_AssetAddTags) {
    AddOrRemove<true>("asset_add_tags", result, argc, args);
}
QF_BUILTIN(F_AssetRemoveTags) {
    AddOrRemove<false>("asset_remove_tags", result, argc, args);
}
QF_BUILTIN(F_AssetHasTags) {
    Has<true>("asset_has_tags", result, argc, args);
}
QF_BUILTIN(F_AssetHasAnyTag) {
    Has<false>("asset_has_any_tag", result, argc, args);
}
QF_BUILTIN(F_AssetClearTags) {
    Result_Number(result, 0);
    if (!CountOk("asset_clear_tags", argc, 1, 2)) return;
    const Asset a = ReadAsset("asset_clear_tags", argc, args, 1);
    if (a.ok) Result_Number(result, TagManager_ClearTags(a.index, a.kind) ? 1 : 0);
}
QF_BUILTIN(F_AssetGetTags) {
    // The empty array is made before any check, so a failed call still returns an array.
    Array_NewValue(result);
    if (!CountOk("asset_get_tags", argc, 1, 2)) return;
    const Asset a = ReadAsset("asset_get_tags", argc, args, 1);
    // ListOf is called directly here, without the index check that the TagManager functions make.
    // An index of -1 would be packed as 0xFFFFFF and looked up like a real one.
    if (!a.ok || a.index < 0) return;
    const TagList* l = ListOf(Key(a.index, a.kind), false);
    for (int k = 0; l && k < l->count; ++k) PushString(result, k, l->tags[k]);
}
QF_BUILTIN(F_TagGetAssets) {
    Array_NewValue(result);
    if (!CountOk("tag_get_assets", argc, 1, 1)) return;
    TagArg tags(args, 0, "tag_get_assets");
    if (!tags.list) return;
    // Counts only the names stored, so skipped assets leave no holes in the array.
    int n = 0;
    ForTagged(tags.list, tags.count, -1, [&](int index, int kind) {
        // Assets that no longer exist are skipped.
        if (const char* name = Asset_GetName(index, kind)) PushString(result, n++, name);
    });
}
QF_BUILTIN(F_TagGetAssetIds) {
    Array_NewValue(result);
    if (!CountOk("tag_get_asset_ids", argc, 2, 2)) return;
    // A kind of -1 passes through as the wildcard of ForTagged and gives assets of every kind.
    const int kind = Arg_GetInt32(args, 1);
    TagArg tags(args, 0, "tag_get_asset_ids");
    if (!tags.list) return;
    int n = 0;
    ForTagged(tags.list, tags.count, kind, [&](int index, int entryKind) {
        if (entryKind == kAssetScript) {
            // The id that a lookup of the script's name gives.
            const char* scriptName = Asset_GetName(index, entryKind);
            int found = -1;
            if (scriptName) index = Asset_Find(scriptName, &found);
        }
        RValue ref;
        // The reference's type is the asset kind added to 0x01000000, so kind 4 gives 0x01000004.
        ref.InitRef(0x01000000u + static_cast<std::uint32_t>(entryKind), index);
        Array_StoreElement(result, ref, nullptr, n++);
    });
}

} // namespace tags_detail

void Tags_RegisterFunctions() {
    using namespace tags_detail;
    // The number given is the least argument count that the built-in's own CountOk accepts; the
    // optional kind argument is not part of it and is checked inside the built-in.
    Function_Add("tag_get_asset_ids", &F_TagGetAssetIds, 2, false);
    Function_Add("tag_get_assets", &F_TagGetAssets, 1, false);
    Function_Add("asset_get_tags", &F_AssetGetTags, 1, false);
    Function_Add("asset_add_tags", &F_AssetAddTags, 2, false);
    Function_Add("asset_remove_tags", &F_AssetRemoveTags, 2, false);
    Function_Add("asset_has_tags", &F_AssetHasTags, 2, false);
    Function_Add("asset_has_any_tag", &F_AssetHasAnyTag, 2, false);
    Function_Add("asset_clear_tags", &F_AssetClearTags, 1, false);
}

// The sprite table (ids are slots never reused; one name per slot and a name-to-id map) and the
// reader of the data file's sprite chunk, record by record, in the old and the extended layout.
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Skeleton_Instance.h"
#include "Files/Sprite/Skeleton_Sprite.h"
#include "Files/Sprite/Vector_Cache.h"
#include "Files/Sprite/Vector_Data.h"

#include "Files/Code/Console.h"
#include "Files/Code/HashMap.h"
#include "Files/Graphics/TextureLoadManager.h"
#include "Files/Graphics/TextureTable.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
struct SpriteTable {
    std::int32_t count = 0;
    std::int32_t dataFileCount = 0;
    std::int32_t capacity = 0;
    CSprite** sprites = nullptr;
    char** names = nullptr;
    RobinHoodMap<const char*, std::int32_t, StringKeyTraits>* nameMap = nullptr;
} s_spriteTable;

// Null when the copy is refused (reported).
char* CopyName(const char* text) {
    const std::size_t n = std::strlen(text);
    auto* copy = static_cast<char*>(QF_ALLOC(n + 1));
    if (copy) std::memcpy(copy, text, n + 1);
    return copy;
}

auto& NameMap() {
    if (!s_spriteTable.nameMap)
        s_spriteTable.nameMap = new RobinHoodMap<const char*, std::int32_t, StringKeyTraits>(16);
    return *s_spriteTable.nameMap;
}

// False, the table as it was, when the larger table is refused (reported).
bool Reserve(int count) {
    if (count <= s_spriteTable.capacity) return true;
    int capacity = s_spriteTable.capacity ? s_spriteTable.capacity : 16;
    while (capacity < count) capacity *= 2;
    auto* sprites = static_cast<CSprite**>(QF_ALLOC(sizeof(CSprite*) * std::size_t(capacity)));
    auto* names = static_cast<char**>(QF_ALLOC(sizeof(char*) * std::size_t(capacity)));
    if (!sprites || !names) {
        QF_FREE(sprites);
        QF_FREE(names);
        return false;
    }
    std::memset(sprites, 0, sizeof(CSprite*) * std::size_t(capacity));
    std::memset(names, 0, sizeof(char*) * std::size_t(capacity));
    if (s_spriteTable.count) {
        std::memcpy(sprites, s_spriteTable.sprites, sizeof(CSprite*) * std::size_t(s_spriteTable.count));
        std::memcpy(names, s_spriteTable.names, sizeof(char*) * std::size_t(s_spriteTable.count));
    }
    QF_FREE(s_spriteTable.sprites);
    QF_FREE(s_spriteTable.names);
    s_spriteTable.sprites = sprites;
    s_spriteTable.names = names;
    s_spriteTable.capacity = capacity;
    return true;
}

// Takes the name over; -1 (the name freed) when the name or the slot was refused (reported).
int AppendSlot(char* name) {
    Sprite_NoteEdit();
    if (!name || !Reserve(s_spriteTable.count + 1)) {
        QF_FREE(name);
        return -1;
    }
    const int id = s_spriteTable.count++;
    auto* sprite = new CSprite();
    sprite->index = id;
    sprite->name = name;
    s_spriteTable.sprites[id] = sprite;
    s_spriteTable.names[id] = name;
    NameMap().Insert(name, id);
    return id;
}

constexpr const char* kProblemTag = "SPRT";

// Reads the frame entry offsets of a payload: each must name a whole page entry of the file.
bool ReadEntries(CSprite* s, const ChunkSpan& span, std::uint64_t at, std::uint32_t count, std::uint64_t& next);

// A radius in whole pixels, within the field's range.
std::int32_t Radius(double r) {
    return r < 2147483647.0 ? std::int32_t(r) : 2147483647;
}

// A vector sprite's record, which runs at most to the chunk's end. The sprite record keeps its
// box and collision kind; the size, frames and masks come from the vector record. A record that
// does not read leaves the sprite without vector data (it draws nothing), with the reason.
void ReadVectorRecord(CSprite* s, const ChunkSpan& span, std::uint64_t at, std::int32_t dataVersion) {
    const std::uint8_t* p = span.At(at, 0);
    const std::size_t size = p ? std::size_t(span.end - at) : 0;
    auto v = std::make_unique<VectorSprite>();
    std::string error;
    const bool read =
        s->kind == kSpriteSwf ? Vector_ReadSwf(p, size, *v, error) : Vector_ReadSvg(p, size, dataVersion, *v, error);
    if (!read) {
        DataFile_ChunkProblem(kProblemTag, "sprite \"%s\": %s", s->name ? s->name : "", error.c_str());
        return;
    }
    s->width = v->width, s->height = v->height;
    s->frameCount = v->FrameCount();
    s->transparent = true;
    // The radius reaches the farthest corner from the origin: of the box (kind 1, truncated) or
    // of any shape's bounds (kind 3, rounded up).
    auto farthest = [s](float l, float r, float t, float b) {
        double most = 0;
        for (float x : {l, r})
            for (float y : {t, b}) most = std::max(most, std::hypot(double(x) - s->originX, double(y) - s->originY));
        return most;
    };
    if (v->kind == kSpriteSwf) {
        s->boundingRadius = Radius(farthest(s->bboxLeft, s->bboxRight, s->bboxTop, s->bboxBottom));
    } else {
        double most = 0;
        for (const VectorShape& shape : v->shapes)
            most = std::max(most, farthest(shape.minX, shape.maxX, shape.minY, shape.maxY));
        s->boundingRadius = Radius(std::ceil(most));
    }
    if (!v->masks.empty()) s->BuildMasksFromRuns(v->masks.data(), v->maskLengths.data(), int(v->masks.size()));
    v->masks.clear(); // they point into the data file's image
    v->maskLengths.clear();
    s->vector = v.release();
}

// A skeleton sprite's block: its page entries, then the block version, the lengths of the JSON
// and atlas texts, the page records (versions 2 and 3) or one page's size (0 and 1), and the
// texts. A block that does not read leaves the sprite without skeleton, with the error lines.
void ReadSkeletonBlock(CSprite* s, const ChunkSpan& span, std::uint64_t at) {
    s->frameCount = 0x7FFFFFFF;
    std::string problem = "the skeleton block is cut short";
    auto fail = [&]() { Skeleton_NoteError(s->name, problem.c_str()); };
    if (!span.Holds(at, 4)) return fail();
    const std::uint32_t entries = DataFile_U32(span.image + at);
    std::uint64_t next = at;
    if (!ReadEntries(s, span, at + 4, entries, next)) return fail();
    s->frameCount = 0x7FFFFFFF;
    at = next;
    const std::uint8_t* h = span.At(at, 16);
    if (!h) return fail();
    const std::int32_t version = DataFile_I32(h);
    const std::uint32_t jsonLength = DataFile_U32(h + 8), atlasLength = DataFile_U32(h + 12);
    at += 16;
    if (version < 0 || version > 3) {
        problem = "unknown skeleton block version " + std::to_string(version);
        return fail();
    }
    SkeletonPageTable pages;
    std::uint32_t pageCount = 1;
    std::uint64_t texts = at + 12;
    if (version >= 2) {
        if (!span.Holds(at, 4)) return fail();
        pageCount = DataFile_U32(span.image + at);
        texts = at + 4;
    } else if (!span.Holds(at, 12)) {
        return fail();
    }
    const std::uint64_t records = texts + std::uint64_t(jsonLength) + atlasLength;
    if (!span.Holds(texts, std::uint64_t(jsonLength) + atlasLength) ||
        (version >= 2 && !span.Holds(records, std::uint64_t(pageCount) * 12)))
        return fail();
    for (std::uint32_t i = 0; i < pageCount && s->pageEntryCount > 0; ++i) {
        const std::uint8_t* size = version >= 2 ? span.image + records + std::uint64_t(i) * 12 : span.image + at + 4;
        pages.widths.push_back(DataFile_I32(size));
        pages.heights.push_back(DataFile_I32(size + 4));
        pages.entries.push_back(s->pageEntries[std::min<std::int32_t>(std::int32_t(i), s->pageEntryCount - 1)]);
    }
    // The texts are descrambled in a copy: the data file's image stays as it was read.
    std::vector<std::uint8_t> copy(span.image + texts, span.image + texts + jsonLength + atlasLength);
    auto* skeleton = new CSkeletonSprite();
    if (!skeleton->LoadFromChunk(copy.data(), jsonLength, atlasLength, pages)) {
        problem = skeleton->LastError();
        delete skeleton;
        return fail();
    }
    s->skeleton = skeleton;
}

bool ReadEntries(CSprite* s, const ChunkSpan& span, std::uint64_t at, std::uint32_t count, std::uint64_t& next) {
    if (!span.Holds(at, std::uint64_t(count) * 4) || !span.Take(count, kProblemTag)) {
        DataFile_ChunkProblem(kProblemTag, "sprite \"%s\" lists %u frames past the chunk's end; no frames",
                              s->name ? s->name : "", unsigned(count));
        return false;
    }
    if (count) {
        s->pageEntries = static_cast<TexturePageEntry**>(QF_ALLOC(sizeof(TexturePageEntry*) * count));
        s->pageEntryCount = s->pageEntries ? std::int32_t(count) : 0; // refused (reported): no pages
        for (std::uint32_t i = 0; i < std::uint32_t(s->pageEntryCount); ++i) {
            const std::uint32_t offset = DataFile_U32(span.image + at + 4 * i);
            std::uint8_t* entry = offset ? DataFile_At(offset, kTexturePageEntrySize) : nullptr;
            if (offset && !entry)
                DataFile_ChunkProblem(kProblemTag, "frame %u of sprite \"%s\" points outside the file; it has no page",
                                      unsigned(i), s->name ? s->name : "");
            s->pageEntries[i] = reinterpret_cast<TexturePageEntry*>(entry);
        }
    }
    next = at + std::uint64_t(count) * 4;
    return true;
}

// The mask block after the entries: m masks of the record's box, one after another.
void ReadMasks(CSprite* s, const ChunkSpan& span, std::uint64_t at) {
    if (!span.Holds(at, 4)) return;
    const std::int32_t m = DataFile_I32(span.image + at);
    if (m <= 0) return;
    const std::uint64_t maskBytes = std::uint64_t(s->MaskRows()) * std::uint64_t(s->MaskStride());
    if (maskBytes == 0 || !span.Holds(at + 4, maskBytes * std::uint64_t(m))) {
        DataFile_ChunkProblem(kProblemTag, "the %d masks of sprite \"%s\" run past the chunk; no masks", int(m),
                              s->name ? s->name : "");
        return;
    }
    s->dataFileMasks = span.image + at + 4;
    s->dataFileMaskCount = m;
    s->oneMaskPerFrame = m == s->frameCount;
}

// The sequence that times the frames: its record starts one word past the offset (that word is
// not read). The sprite takes the sequence's origin; the sequence stays pinned with the sprite.
void ReadFrameSequence(CSprite* s, const ChunkSpan& span, std::uint32_t offset) {
    char owner[160];
    std::snprintf(owner, sizeof owner, "sprite \"%s\"", s->name ? s->name : "");
    CSequence* sequence = Sequence_LoadEmbedded(span, std::uint64_t(offset) + 4, kProblemTag, owner);
    if (!sequence) return;
    // Truncated, and held inside the integers (the origin was read as one).
    s->originX = DataFile_FloatToInt32(sequence->originX);
    s->originY = DataFile_FloatToInt32(sequence->originY);
    s->SetSequence(sequence);
}

bool LoadRecord(CSprite* s, const ChunkSpan& span, std::uint32_t offset) {
    const char* name = s->name; // kept across the reset: the skeleton block's messages name the sprite
    s->Reset();
    s->name = name;
    s->fromDataFile = true;
    const std::uint8_t* r = span.At(offset, 60);
    if (!r) {
        DataFile_ChunkProblem(kProblemTag, "a record at %u lies outside the chunk; the slot stays empty",
                              unsigned(offset));
        return false;
    }
    // 1. The common header.
    s->width = DataFile_I32(r + 4);
    s->height = DataFile_I32(r + 8);
    s->bboxLeft = float(DataFile_I32(r + 12));
    s->bboxRight = float(DataFile_I32(r + 16));
    s->bboxBottom = float(DataFile_I32(r + 20));
    s->bboxTop = float(DataFile_I32(r + 24));
    s->transparent = DataFile_I32(r + 28) != 0;
    s->smooth = DataFile_I32(r + 32) != 0;
    s->preload = DataFile_I32(r + 36) != 0;
    s->bboxMode = DataFile_I32(r + 40);
    s->collisionKind = DataFile_I32(r + 44);
    s->originX = DataFile_I32(r + 48);
    s->originY = DataFile_I32(r + 52);
    const std::int32_t word56 = DataFile_I32(r + 56);
    std::uint64_t at = std::uint64_t(offset) + 60;
    std::uint32_t nineSliceOffset = 0, sequenceOffset = 0;
    if (word56 != -1) {
        // 2a. The old layout: a bitmap; a frame count of 0 means the count follows.
        std::uint32_t frames = std::uint32_t(word56);
        if (frames == 0) {
            if (!span.Holds(at, 4)) return false;
            frames = DataFile_U32(span.image + at);
            at += 4;
        }
        s->frameCount = std::int32_t(frames);
        if (!ReadEntries(s, span, at, frames, at)) {
            s->frameCount = 0;
            return true;
        }
        ReadMasks(s, span, at);
        s->InitBoundingBox();
        return true;
    }
    // 2b. The extended header: version, kind, playback speed and type, then optional offsets.
    const std::uint8_t* h = span.At(at, 16);
    if (!h) return false;
    const std::int32_t version = DataFile_I32(h);
    s->kind = DataFile_I32(h + 4);
    s->playbackSpeed = DataFile_F32(h + 8);
    s->playbackSpeedType = DataFile_I32(h + 12);
    at += 16;
    if (version >= 2) {
        if (!span.Holds(at, 4)) return false;
        sequenceOffset = DataFile_U32(span.image + at);
        at += 4;
    }
    if (version >= 3) {
        if (!span.Holds(at, 4)) return false;
        nineSliceOffset = DataFile_U32(span.image + at);
        at += 4;
    }
    if (s->kind == kSpriteBitmap) {
        if (!span.Holds(at, 4)) return false;
        const std::uint32_t frames = DataFile_U32(span.image + at);
        s->frameCount = std::int32_t(frames);
        if (ReadEntries(s, span, at + 4, frames, at)) {
            ReadMasks(s, span, at);
            s->InitBoundingBox();
        } else {
            s->frameCount = 0;
        }
    } else if (s->kind == kSpriteSwf || s->kind == kSpriteSvg) {
        if (!span.Holds(at, 4)) return false;
        const std::int32_t dataVersion = DataFile_I32(span.image + at);
        at += 4;
        bool entries = true;
        if (dataVersion >= (s->kind == kSpriteSwf ? 8 : 1) && span.Holds(at, 4)) {
            const std::uint32_t count = DataFile_U32(span.image + at);
            entries = ReadEntries(s, span, at + 4, count, at);
        }
        if (entries) ReadVectorRecord(s, span, at, dataVersion);
    } else if (s->kind == kSpriteSkeleton) {
        ReadSkeletonBlock(s, span, at);
    }
    // The frame sequence comes after the frames: the bounding radius above is measured from the
    // record's origin, and the sequence's origin replaces it only now.
    if (sequenceOffset) ReadFrameSequence(s, span, sequenceOffset);
    // 3. Nine-slice settings: ten words.
    if (nineSliceOffset) {
        const std::uint8_t* n = span.At(nineSliceOffset, 40);
        if (!n) {
            DataFile_ChunkProblem(kProblemTag, "the nine-slice settings of sprite \"%s\" lie outside the chunk",
                                  s->name ? s->name : "");
        } else {
            auto* settings = new CNineSliceData();
            settings->left = DataFile_I32(n), settings->top = DataFile_I32(n + 4);
            settings->right = DataFile_I32(n + 8), settings->bottom = DataFile_I32(n + 12);
            settings->enabled = DataFile_I32(n + 16) != 0;
            for (int i = 0; i < 5; ++i) settings->tileModes[i] = DataFile_I32(n + 20 + 4 * i);
            s->SetNineSlice(settings);
        }
    }
    return true;
}
} // namespace

void Sprite_Init() {
    Sprite_NoteEdit();
    for (int i = 0; i < s_spriteTable.count; ++i) {
        delete s_spriteTable.sprites[i];
        QF_FREE(s_spriteTable.names[i]);
    }
    QF_FREE(s_spriteTable.sprites);
    QF_FREE(s_spriteTable.names);
    s_spriteTable.sprites = nullptr;
    s_spriteTable.names = nullptr;
    s_spriteTable.count = s_spriteTable.dataFileCount = s_spriteTable.capacity = 0;
    NameMap().Clear();
}

bool Sprite_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    Sprite_Init();
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    const std::uint32_t n = view.U32(0);
    if (!view.Has(4, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem(kProblemTag, "the list of %u sprites runs past the chunk (%u bytes); no sprites",
                              unsigned(n), unsigned(length));
        return false;
    }
    if (!Reserve(int(n))) return false; // refused (reported)
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * i);
        CSprite* sprite = nullptr;
        char* name = nullptr;
        const std::uint8_t* record = offset ? span.At(offset, 4) : nullptr;
        if (record) {
            const char* text = span.String(DataFile_U32(record));
            name = CopyName(text ? text : "");
            if (!name) continue; // refused (reported): the slot stays empty
            sprite = new CSprite();
            sprite->name = name;
            LoadRecord(sprite, span, offset);
            sprite->index = std::int32_t(i);
            sprite->name = name;
            NameMap().Insert(name, std::int32_t(i));
        } else if (offset) {
            DataFile_ChunkProblem(kProblemTag, "sprite %u at %u lies outside the chunk; the slot stays empty",
                                  unsigned(i), unsigned(offset));
        }
        s_spriteTable.sprites[i] = sprite;
        s_spriteTable.names[i] = name;
    }
    s_spriteTable.count = s_spriteTable.dataFileCount = std::int32_t(n);
    return true;
}

bool Sprite_InitTextures() {
    return true;
}

CSprite* Sprite_Data(int id) {
    if (id < 0 || id >= s_spriteTable.count) return nullptr;
    return s_spriteTable.sprites[id];
}

// Once a frame, before the frame counter advances.
void Sprite_FrameUpkeep() {
    VectorCache_Prune();
}

bool Sprite_Exists(int id) {
    return Sprite_Data(id) != nullptr;
}

int Sprite_Count() {
    return s_spriteTable.count;
}

void* const* Sprite_Table() {
    return reinterpret_cast<void* const*>(s_spriteTable.sprites);
}

int Sprite_DataFileCount() {
    return s_spriteTable.dataFileCount;
}

const char* Sprite_GetName(int id) {
    return Sprite_Exists(id) ? s_spriteTable.names[id] : "<undefined>";
}

int Sprite_Find(const char* name) {
    if (!name) return -1;
    const std::int32_t* id = NameMap().Find(name);
    return id ? *id : -1;
}

namespace {
// Atomic: a texture page may finish loading on a job thread.
std::atomic<std::uint64_t> s_spriteEdits{0};
} // namespace
void Sprite_NoteEdit() {
    s_spriteEdits.fetch_add(1, std::memory_order_relaxed);
}
std::uint64_t Sprite_Edits() {
    return s_spriteEdits.load(std::memory_order_relaxed);
}
int Sprite_FrameShown(int id, double subimage) {
    const CSprite* sprite = Sprite_Data(id);
    if (!sprite) return -1;
    // Beyond a float's range (or no number) as the draw's own argument reading would clamp it.
    const float f = subimage != subimage ? 0.0f : float(std::clamp(subimage, -3.0e38, 3.0e38));
    return sprite->FrameOf(f);
}

int Sprite_New(const char* name) {
    char* copy;
    if (name) {
        copy = CopyName(name);
    } else {
        char text[32];
        std::snprintf(text, sizeof text, "__newsprite%d", s_spriteTable.count);
        copy = CopyName(text);
    }
    return AppendSlot(copy);
}

int Sprite_Duplicate(int id) {
    CSprite* source = Sprite_Data(id);
    if (!source) return -1;
    char text[32];
    std::snprintf(text, sizeof text, "__newsprite%d", s_spriteTable.count);
    const int copy = AppendSlot(CopyName(text));
    if (copy < 0) return -1;
    CSprite* sprite = s_spriteTable.sprites[copy];
    sprite->CopyFrom(*source);
    // Frames shown through the source's pages are read back: the copy then has pixels, textures
    // and whole-frame entries of its own, sized by the ratio at which the pages held the frames.
    if (sprite->frameBitmapCount == 0 && sprite->ReadBackFrames()) {
        std::vector<TexturePageEntry> aside;
        for (int i = 0; i < sprite->pageEntryCount; ++i)
            aside.push_back(sprite->pageEntries[i] ? *sprite->pageEntries[i] : TexturePageEntry{});
        if (!sprite->ownsPageEntries) {
            QF_FREE(sprite->pageEntries);
            sprite->pageEntries = nullptr;
            sprite->pageEntryCount = 0;
        }
        sprite->BuildFrameTextures();
        sprite->BuildFrameTPEs();
        // The copy leaves the data file's masks with its source; a precise copy collides by masks of
        // its own, made from the frames read back, as its source collides by the data file's.
        sprite->BuildPreciseMasks();
        for (int i = 0; i < sprite->pageEntryCount && i < int(aside.size()); ++i) {
            TexturePageEntry* e = sprite->pageEntries[i];
            if (!e || aside[std::size_t(i)].pageWidth <= 0) continue;
            const int k = aside[std::size_t(i)].drawnWidth / aside[std::size_t(i)].pageWidth;
            e->drawnWidth = e->frameWidth = std::int16_t(k * e->drawnWidth);
            e->drawnHeight = e->frameHeight = std::int16_t(k * e->drawnHeight);
        }
    }
    sprite->index = copy;
    sprite->name = s_spriteTable.names[copy];
    return copy;
}

bool Sprite_Delete(int id) {
    CSprite* sprite = Sprite_Data(id);
    if (!sprite) return false;
    Sprite_NoteEdit();
    // An image still loading in the background for this slot is reported as deleted.
    if (g_TextureLoadManager) g_TextureLoadManager->OrphanSpriteRequests(id);
    delete sprite;
    s_spriteTable.sprites[id] = nullptr;
    NameMap().Delete(s_spriteTable.names[id]);
    QF_FREE(s_spriteTable.names[id]);
    s_spriteTable.names[id] = nullptr;
    return true;
}

void Sprite_GiveBack(int id) {
    if (id < 0 || id != s_spriteTable.count - 1) return;
    Sprite_NoteEdit();
    delete s_spriteTable.sprites[id];
    s_spriteTable.sprites[id] = nullptr;
    if (char* name = s_spriteTable.names[id]) {
        NameMap().Delete(name);
        QF_FREE(name);
        s_spriteTable.names[id] = nullptr;
    }
    --s_spriteTable.count;
}

CSprite* Sprite_Revive(int id) {
    if (id < 0 || id >= s_spriteTable.count) return nullptr;
    Sprite_NoteEdit();
    if (!s_spriteTable.names[id]) {
        char text[32];
        std::snprintf(text, sizeof text, "__newsprite%d", id);
        s_spriteTable.names[id] = CopyName(text);
        if (s_spriteTable.names[id]) NameMap().Insert(s_spriteTable.names[id], id);
    }
    if (!s_spriteTable.sprites[id]) s_spriteTable.sprites[id] = new CSprite();
    CSprite* sprite = s_spriteTable.sprites[id];
    sprite->index = id;
    sprite->name = s_spriteTable.names[id];
    return sprite;
}

int Sprite_CountLive() {
    int live = 0;
    for (int i = 0; i < s_spriteTable.count; ++i) live += s_spriteTable.sprites[i] != nullptr;
    return live;
}

void Sprite_FreeAll() {
    for (int i = 0; i < s_spriteTable.count; ++i)
        if (s_spriteTable.sprites[i]) s_spriteTable.sprites[i]->FreeFrameTextures();
    Sprite_Init();
}

CSequence* Sprite_GetFrameSequence(int spriteIndex) {
    const CSprite* s = Sprite_Data(spriteIndex);
    return s ? s->sequence : nullptr;
}

float Sprite_GetPlaybackSpeed(int id, bool* perGameFrame) {
    const CSprite* s = Sprite_Data(id);
    if (perGameFrame) *perGameFrame = s && s->playbackSpeedType == 1;
    return s ? s->playbackSpeed : 1.0f;
}

bool Sprite_GetCollisionBounds(int id, SpriteCollisionBounds* out) {
    const CSprite* s = Sprite_Data(id);
    if (!s) return false;
    *out = {s->bboxLeft, s->bboxTop, s->bboxRight, s->bboxBottom, float(s->originX), float(s->originY)};
    return true;
}

int Sprite_GetElementFrameCount(int id) {
    const CSprite* s = Sprite_Data(id);
    if (!s) return 0;
    if (s->kind != kSpriteSkeleton) return s->frameCount;
    // A skeleton's frames are those of its default animation, asked of a passing state.
    if (!s->skeleton || !s->skeleton->data) return 1;
    const CSkeletonInstance state(s->skeleton);
    return static_cast<int>(state.GetAnimationFrames(s, 0));
}

namespace {
bool s_spriteCullingOff = false;
} // namespace

void Sprite_SetCullingOff(bool off) {
    s_spriteCullingOff = off;
}

bool Sprite_GetCullingOff() {
    return s_spriteCullingOff;
}

int Sprite_GetFrameCount(int id) {
    const CSprite* s = Sprite_Data(id);
    return s ? s->frameCount : 0;
}

int Sprite_GetCollisionKind(int id) {
    const CSprite* s = Sprite_Data(id);
    return s ? s->collisionKind : 0;
}

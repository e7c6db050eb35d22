// Reading a room entry's layer records into the room definition's layers and elements, and
// decoding the run-length tile data of tilemap records.
#include "Files/Room/Layer_Internal.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Room/Layer_Records.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Appends values to a parameter (growing its array); false, the parameter as it was, when the
// growth is refused (reported).
bool ParamAppend(LayerEffectParam& p, const void* values, int n, std::size_t width) {
    // The width is the byte size of one value, and count counts values, not appended groups.
    // Appending a colour's 4 floats to a run that holds 1 float asks for 4 x 5 = 20 bytes and
    // copies 16 of them in at byte 4.
    void* grown = QF_REALLOC(p.values, width * (p.count + n));
    if (!grown) return false;
    std::memcpy(static_cast<std::uint8_t*>(grown) + width * p.count, values, width * n);
    p.values = grown;
    p.count += n;
    return true;
}

// A number parameter's text, read as a script's float argument reads a numeric string (a digit,
// or a minus sign and a digit, first); any other text as far as it reads as a number.
float EffectNumber(const char* text) {
    // The second character is looked at only behind a minus sign, so the test never reads past the
    // terminator of a one-character text. "5" and "-5" count as numeric; ".5", "+5" and "-.5" go
    // to strtod.
    const bool numeric = (text[0] >= '0' && text[0] <= '9') || (text[0] == '-' && text[1] >= '0' && text[1] <= '9');
    if (!numeric) return static_cast<float>(std::strtod(text, nullptr));
    RValue number;
    number.InitUndefined();
    String_ScriptToNumber(number, text, false);
    // The conversion can leave an int64 as well as a real, and the two sit in different members of
    // the value, so the kind decides which one is read.
    return number.Kind() == VALUE_INT64 ? static_cast<float>(number.v64) : static_cast<float>(number.val);
}

// Gathers consecutive parameter records of one name and value kind into runs, and hands the runs
// over as the info's parameter array. Two numbers named a followed by a colour named b give two
// runs, of 2 and 4 floats. The caller has checked that all count records lie in the chunk and that
// type is not null; a count of 0 or less gives an info without parameters.
LayerEffectInfo* ReadEffectInfo(const char* type, int count, const std::uint8_t* params, const ChunkSpan& span) {
    using namespace LayerRecord;
    auto* info = new LayerEffectInfo;
    // The type, the run names and the text values are duplicates that the info owns, not pointers
    // into the chunk.
    info->type = MemoryManager_StrDup(type);
    std::vector<LayerEffectParam> runs;
    for (int k = 0; k < count; ++k) {
        const std::uint8_t* p = params + EffectParam::kSize * k;
        const std::uint32_t kind = DataFile_U32(p + EffectParam::kKind);
        const char* name = span.String(DataFile_U32(p + EffectParam::kName));
        const char* value = span.String(DataFile_U32(p + EffectParam::kValue));
        // The searches and conversions below read through value without a null test, so an absent
        // string has to be replaced first.
        if (!value) value = "";
        // A value naming a .png or .jpg file is dropped whatever its kind. The skip comes before
        // the run is looked up, so such a record neither starts a run nor ends one: number a,
        // image b, number a still makes a single run of a.
        if (std::strstr(value, ".png") || std::strstr(value, ".jpg")) continue;
        // A run holds values of one kind: a text after numbers of the same name (or the other
        // way round) starts a run of its own, so that no value is read as the other kind.
        const std::uint32_t valueKind = kind == EffectParam::kText ? 4 : 1;
        // The comparison is with the last run alone, so a name that comes back after another one
        // starts a second run: a, b, a gives three. A record without a name matches nothing and
        // also gets a run of its own.
        const bool sameRun = !runs.empty() && name && runs.back().name && std::strcmp(runs.back().name, name) == 0 &&
                             runs.back().valueKind == valueKind;
        if (!sameRun) {
            LayerEffectParam fresh;
            fresh.name = MemoryManager_StrDup(name ? name : "");
            fresh.valueKind = valueKind;
            runs.push_back(fresh);
        }
        // Taken after the push_back above, which may move the vector's elements and would leave an
        // earlier reference dangling.
        LayerEffectParam& run = runs.back();
        // A record of a kind other than the three handled here adds no value, though its run may
        // already have been started above.
        if (kind == EffectParam::kNumber) {
            const float f = EffectNumber(value);
            ParamAppend(run, &f, 1, 4);
        } else if (kind == EffectParam::kColour) {
            // A colour value that does not begin with # stays at four zeros, and still adds its
            // four floats to the run.
            float four[4] = {0, 0, 0, 0};
            if (value[0] == '#') {
                char buffer[16];
                // The # gives way to 0x, which strtoul accepts in base 16. The buffer bounds the
                // text: at most 13 characters behind the prefix are kept.
                std::snprintf(buffer, sizeof buffer, "0x%s", value + 1);
                const auto word = static_cast<std::uint32_t>(std::strtoul(buffer, nullptr, 16));
                // The lowest byte comes first. "#80FF0040" is the word 0x80FF0040 and gives 0x40,
                // 0x00, 0xFF, 0x80 over 255, so about 0.25, 0, 1 and 0.5.
                for (int b = 0; b < 4; ++b) four[b] = static_cast<float>((word >> (8 * b)) & 0xFF) / 255.0f;
            }
            ParamAppend(run, four, 4, 4);
        } else if (kind == EffectParam::kText) {
            char* copy = MemoryManager_StrDup(value);
            // A text run stores pointers, so the address of the copy is what gets appended. The
            // run owns the copy once the append succeeds; a refused append leaves it here, and it
            // is freed.
            if (copy && !ParamAppend(run, &copy, 1, sizeof(char*))) QF_FREE(copy);
        }
    }
    if (!runs.empty()) {
        info->params = static_cast<LayerEffectParam*>(QF_ALLOC(sizeof(LayerEffectParam) * runs.size()));
        if (info->params) {
            // The bytewise copy hands the name and value pointers of each run to the info's array.
            // After it the vector's elements must not be used to free them; that is done only in
            // the refused branch.
            std::memcpy(static_cast<void*>(info->params), runs.data(), sizeof(LayerEffectParam) * runs.size());
            info->paramCount = static_cast<int>(runs.size());
        } else { // refused (reported): the effect goes without its parameters
            for (LayerEffectParam& run : runs) {
                // A run of kind 4 owns its texts as well as the array of pointers to them, so the
                // texts go first, while the array can still be read.
                if (run.valueKind == 4)
                    for (int v = 0; v < run.count; ++v) QF_FREE(static_cast<char**>(run.values)[v]);
                QF_FREE(run.values);
                QF_FREE(run.name);
            }
        }
    }
    // The default for an effect on a layer of another type; Layer_LoadRoomChunk sets it to 0
    // afterwards when the layer itself is an effect layer.
    info->ordinary = 1;
    return info;
}

// One colour word carries both parts: 0x80FF8040 splits into the blend 0xFF8040 here and the alpha
// 0x80 / 255, about 0.5, in ColourAlpha.
std::uint32_t ColourBlend(std::uint32_t c) {
    return c & 0xFFFFFF;
}
// The shift leaves 0 to 255, so the result lies from 0 to 1, with 255 giving exactly 1.
float ColourAlpha(std::uint32_t c) {
    return static_cast<float>(c >> 24) / 255.0f;
}

// Sprite and sequence records of the room data share one layout: name, asset, x, y, scales,
// colour, speed, speed type, position in the asset, angle. This reads the fields both kinds have.
template <typename Element> void ReadPlacedElement(Element* e, const std::uint8_t* r) {
    using namespace LayerRecord;
    // The record has no id field, so an id is handed out while reading.
    e->id = LayerElement_NextId();
    e->name = DataFile_String(DataFile_U32(r + Placed::kName));
    // Positions are stored as 32-bit integers while the scales and the angle are stored as floats,
    // so each field needs the reader that matches its stored form.
    e->x = static_cast<float>(DataFile_I32(r + Placed::kX));
    e->y = static_cast<float>(DataFile_I32(r + Placed::kY));
    e->xscale = DataFile_F32(r + Placed::kXScale);
    e->yscale = DataFile_F32(r + Placed::kYScale);
    e->blend = ColourBlend(DataFile_U32(r + Placed::kColour));
    e->alpha = ColourAlpha(DataFile_U32(r + Placed::kColour));
    e->speedType = DataFile_I32(r + Placed::kSpeedType);
    e->angle = DataFile_F32(r + Placed::kAngle);
}

// Makes the single element of a background layer. The caller has checked that the whole fixed-size
// block at t lies in the chunk, so the fields are read without further tests.
void ReadBackground(CRoom* definition, CLayer* layer, const std::uint8_t* t) {
    using namespace LayerRecord;
    // The kind passed to LayerElement_Take and the type of the cast must name the same element
    // class, here and in the other readers.
    auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    e->id = LayerElement_NextId();
    // The type data of a background has no name field, so the element goes by the layer's name.
    e->name = layer->name;
    auto* d = new BackgroundData;
    // Flags are stored as 32-bit words; any value but 0 counts as set.
    d->visible = DataFile_U32(t + Background::kVisible) != 0;
    d->foreground = DataFile_U32(t + Background::kForeground) != 0;
    d->sprite = DataFile_I32(t + Background::kSprite);
    d->htiled = DataFile_U32(t + Background::kHTiled) != 0;
    d->vtiled = DataFile_U32(t + Background::kVTiled) != 0;
    d->stretch = DataFile_U32(t + Background::kStretch) != 0;
    d->blend = ColourBlend(DataFile_U32(t + Background::kColour));
    d->alpha = ColourAlpha(DataFile_U32(t + Background::kColour));
    d->imageIndex = DataFile_F32(t + Background::kImageIndex);
    d->imageSpeed = DataFile_F32(t + Background::kImageSpeed);
    d->speedType = DataFile_I32(t + Background::kSpeedType);
    // The background's settings live in a block of their own, which is handed to the element
    // before the element joins the layer.
    e->data = d;
    Layer_InsertElement(definition, layer, e, false);
}

// The caller has checked that m is above 0 and that the count and all m ids lie in the chunk.
void ReadInstances(CRoom* definition, CLayer* layer, const std::uint8_t* t, std::int32_t m) {
    using namespace LayerRecord;
    for (std::int32_t j = 0; j < m; ++j) {
        auto* e = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
        e->id = LayerElement_NextId();
        // The ids start behind the 4-byte count: id 2 is read at byte 4 + 4 x 2 = 12. Only the id
        // is kept here; no instance is looked up.
        e->instanceId = DataFile_I32(t + Instances::kIds + 4 * j);
        Layer_InsertElement(definition, layer, e, false);
    }
}

// One list of an assets layer: its entries' addresses, each checked for its record size. A list
// or an entry outside the chunk is reported and adds nothing.
struct AssetList {
    // Held by reference, so a list must not outlive the span it was made from; ReadAssets keeps
    // its lists as locals for that reason.
    const ChunkSpan& span;
    const std::uint8_t* words = nullptr;
    std::uint32_t count = 0;
    std::uint32_t size = 0;
    AssetList(const ChunkSpan& chunk, const std::uint8_t* t, LayerRecord::Assets::ListSlot slot,
              std::uint32_t recordSize)
        : span(chunk), size(recordSize) {
        // The slot is an index into the 32-bit list offsets at the head of the type data, so slot
        // 3 is read at byte 12.
        const std::uint32_t off = DataFile_U32(t + 4 * slot);
        // Offset 0 is a list that is not there: nothing is reported and the count stays 0.
        if (off && !span.List(off, count, words))
            DataFile_ChunkProblem("ROOM", "an assets layer's list %u at offset %u runs past the chunk", unsigned(slot),
                                  unsigned(off));
        // A refused count makes the list empty, so the reading loops need no test besides j <
        // count.
        if (!span.Take(count, "ROOM")) count = 0;
    }
    // The address of entry j, or null when its record does not fit. The index must be below count,
    // because words is null for a list that is not there.
    const std::uint8_t* operator[](std::uint32_t j) const {
        const std::uint32_t off = DataFile_U32(words + 4 * j);
        // The check covers the full record size given for this list, so the readers can take each
        // field at its fixed offset without checks of their own.
        const std::uint8_t* r = span.At(off, size);
        if (!r)
            DataFile_ChunkProblem("ROOM", "an assets layer's entry at offset %u lies outside the chunk", unsigned(off));
        return r;
    }
};

// Turns the five lists of an assets layer into elements: tiles, sprites, sequences, particle
// systems, then texts. Ids and insertions follow that order, and the entries' order within a list.
// The caller has checked that the five list offsets lie in the chunk.
void ReadAssets(CRoom* definition, CLayer* layer, const std::uint8_t* t, const ChunkSpan& span) {
    using namespace LayerRecord;
    const AssetList tiles(span, t, Assets::kTiles, Tile::kSize);
    for (std::uint32_t j = 0; j < tiles.count; ++j) {
        const std::uint8_t* r = tiles[j];
        // An entry that does not fit costs only its own element; the rest of the list is still
        // read. The loops below do the same.
        if (!r) continue;
        auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
        e->id = LayerElement_NextId();
        e->x = static_cast<float>(DataFile_I32(r + Tile::kX));
        e->y = static_cast<float>(DataFile_I32(r + Tile::kY));
        e->sprite = DataFile_I32(r + Tile::kSprite);
        e->sourceLeft = DataFile_I32(r + Tile::kSourceLeft);
        e->sourceTop = DataFile_I32(r + Tile::kSourceTop);
        e->width = DataFile_I32(r + Tile::kWidth);
        e->height = DataFile_I32(r + Tile::kHeight);
        e->xscale = DataFile_F32(r + Tile::kXScale);
        e->yscale = DataFile_F32(r + Tile::kYScale);
        e->blend = ColourBlend(DataFile_U32(r + Tile::kColour));
        e->alpha = ColourAlpha(DataFile_U32(r + Tile::kColour));
        // The tile record has no field for either of these, so they are set here.
        e->visible = true;
        e->frame = 0;
        Layer_InsertElement(definition, layer, e, false);
    }
    const AssetList sprites(span, t, Assets::kSprites, Placed::kSize);
    for (std::uint32_t j = 0; j < sprites.count; ++j) {
        const std::uint8_t* r = sprites[j];
        if (!r) continue;
        auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
        // Fills the fields that sprites and sequences share. The asset, speed and position fields
        // mean different things for the two, so they are read by the caller.
        ReadPlacedElement(e, r);
        e->sprite = DataFile_I32(r + Placed::kAsset);
        e->imageSpeed = DataFile_F32(r + Placed::kSpeed);
        // The stored image index also sets the frame position, so the two start out equal.
        e->imageIndex = e->framePosition = DataFile_F32(r + Placed::kPosition);
        Layer_InsertElement(definition, layer, e, false);
    }
    const AssetList sequences(span, t, Assets::kSequences, Placed::kSize);
    for (std::uint32_t j = 0; j < sequences.count; ++j) {
        const std::uint8_t* r = sequences[j];
        if (!r) continue;
        auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
        ReadPlacedElement(e, r);
        e->sequence = DataFile_I32(r + Placed::kAsset);
        // The same record field that is an image speed for sprites is a speed scale here, and the
        // position field is the place of the head.
        e->speedScale = DataFile_F32(r + Placed::kSpeed);
        e->headPosition = DataFile_F32(r + Placed::kPosition);
        Layer_InsertElement(definition, layer, e, false);
    }
    const AssetList systems(span, t, Assets::kParticleSystems, ParticleSystem::kSize);
    for (std::uint32_t j = 0; j < systems.count; ++j) {
        const std::uint8_t* r = systems[j];
        if (!r) continue;
        auto* e = static_cast<CLayerParticleElement*>(LayerElement_Take(kLayerElementParticle));
        e->id = LayerElement_NextId();
        e->name = DataFile_String(DataFile_U32(r + ParticleSystem::kName));
        // A particle record names both an instance and an asset; both are stored as read, and no
        // system is made or looked up here.
        e->systemInstance = DataFile_I32(r + ParticleSystem::kInstance);
        e->systemAsset = DataFile_I32(r + ParticleSystem::kAsset);
        e->x = static_cast<float>(DataFile_I32(r + ParticleSystem::kX));
        e->y = static_cast<float>(DataFile_I32(r + ParticleSystem::kY));
        e->xscale = DataFile_F32(r + ParticleSystem::kXScale);
        e->yscale = DataFile_F32(r + ParticleSystem::kYScale);
        e->blend = ColourBlend(DataFile_U32(r + ParticleSystem::kColour));
        e->alpha = ColourAlpha(DataFile_U32(r + ParticleSystem::kColour));
        e->angle = DataFile_F32(r + ParticleSystem::kAngle);
        Layer_InsertElement(definition, layer, e, false);
    }
    const AssetList texts(span, t, Assets::kTexts, Text::kSize);
    for (std::uint32_t j = 0; j < texts.count; ++j) {
        const std::uint8_t* r = texts[j];
        if (!r) continue;
        auto* e = static_cast<CLayerTextElement*>(LayerElement_Take(kLayerElementText));
        e->id = LayerElement_NextId();
        e->name = DataFile_String(DataFile_U32(r + Text::kName));
        e->x = static_cast<float>(DataFile_I32(r + Text::kX));
        e->y = static_cast<float>(DataFile_I32(r + Text::kY));
        e->font = DataFile_I32(r + Text::kFont);
        e->xscale = DataFile_F32(r + Text::kXScale);
        e->yscale = DataFile_F32(r + Text::kYScale);
        e->angle = DataFile_F32(r + Text::kAngle);
        e->blend = ColourBlend(DataFile_U32(r + Text::kColour));
        e->alpha = ColourAlpha(DataFile_U32(r + Text::kColour));
        e->xorigin = DataFile_F32(r + Text::kXOrigin);
        e->yorigin = DataFile_F32(r + Text::kYOrigin);
        // Unlike the other kinds, a text entry refers to two strings, its name and its content,
        // each through a file offset of its own.
        e->text = DataFile_String(DataFile_U32(r + Text::kText));
        e->alignment = DataFile_U32(r + Text::kAlignment);
        e->charSpacing = DataFile_F32(r + Text::kCharSpacing);
        e->lineSpacing = DataFile_F32(r + Text::kLineSpacing);
        e->paragraphSpacing = DataFile_F32(r + Text::kParagraphSpacing);
        e->frameWidth = DataFile_F32(r + Text::kFrameWidth);
        e->frameHeight = DataFile_F32(r + Text::kFrameHeight);
        e->wrap = DataFile_U32(r + Text::kWrap) != 0;
        e->wrapMode = DataFile_I32(r + Text::kWrapMode);
        e->origin = DataFile_I32(r + Text::kOrigin);
        Layer_InsertElement(definition, layer, e, false);
    }
}

// Checks the size of the tilemap and records where its packed words lie; nothing is decoded here.
// The packedLength comes from what the span has left behind the head, not from a length stored in
// the record.
void ReadTilemap(CRoom* definition, CLayer* layer, const std::uint8_t* t, std::uint64_t packedLength) {
    using namespace LayerRecord;
    const std::int32_t tileset = DataFile_I32(t + Tilemap::kTileset);
    // No tileset means no element. This comes before the size checks, so the size of such a record
    // is neither tested nor reported.
    if (tileset < 0) return;
    // The cells must be ones the packed words could describe: each run byte and word give at most
    // 128 cells, so a damaged size cannot make the room start allocate beyond the file's reach.
    const std::int32_t width = DataFile_I32(t + Tilemap::kWidth), height = DataFile_I32(t + Tilemap::kHeight);
    // The sides are widened before the multiplication, so that 65536 x 65536 gives 4294967296
    // instead of wrapping to 0. A side of 0 gives 0 cells, which passes as an empty tilemap.
    const std::uint64_t cells = width > 0 && height > 0 ? std::uint64_t(width) * std::uint64_t(height) : 0;
    // The signs are tested on their own because a negative side also gives 0 cells. With 50 packed
    // bytes the limit is (50 / 5 + 1) x 128 = 1408 cells: 32 x 44 passes and 40 x 40 is reported.
    // The limit of 0x7FFFFFFF keeps the count within an int, which Layer_DecodeTiles takes.
    if (width < 0 || height < 0 || cells > 0x7FFFFFFF || cells > (packedLength / 5 + 1) * 128) {
        DataFile_ChunkProblem("ROOM", "tilemap layer \"%s\" of %d x %d cells does not fit its data",
                              layer->name ? layer->name : "", int(width), int(height));
        return;
    }
    auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    e->id = LayerElement_NextId();
    e->name = layer->name;
    e->tileset = tileset;
    e->width = width;
    e->height = height;
    // Points into the chunk itself, so the chunk must stay in memory for as long as the element's
    // tiles may be decoded.
    e->packedTiles = t + Tilemap::kTiles;
    e->packedLength = static_cast<std::uint32_t>(packedLength);
    Layer_InsertElement(definition, layer, e, false);
}

} // namespace

// Reads each layer record in turn: head, effect parameters, then the type data behind them. A
// record whose head does not fit is skipped; one with a fault further in still becomes a layer,
// without the part that failed.
void Layer_LoadRoomChunk(CRoom* definition, std::uint32_t listOffset, const ChunkSpan& span) {
    using namespace LayerRecord;
    if (!definition || !listOffset) return;
    // The pools must be ready before the first layer or element is taken from them.
    Layer_InitPools();
    std::uint32_t n = 0;
    const std::uint8_t* records = nullptr;
    if (!span.List(listOffset, n, records)) {
        DataFile_ChunkProblem("ROOM", "room \"%s\"'s layer list at offset %u runs past the chunk",
                              definition->name ? definition->name : "", unsigned(listOffset));
        return;
    }
    if (!span.Take(n, "ROOM")) return;
    for (std::uint32_t k = 0; k < n; ++k) {
        const std::uint32_t recordOffset = DataFile_U32(records + 4 * k);
        // The check covers the whole 48-byte head, so the fields below are read without further
        // tests.
        const std::uint8_t* rec = span.At(recordOffset, kHeadSize);
        if (!rec) {
            DataFile_ChunkProblem("ROOM", "layer record at offset %u lies outside the chunk", unsigned(recordOffset));
            continue;
        }
        // 1. The layer: name, id, depth, offsets, speeds, visible and both effect flags.
        CLayer* layer = Layer_TakeFromPool();
        layer->name = span.String(DataFile_U32(rec + kName));
        layer->id = DataFile_I32(rec + kId);
        // Not const, because step 2 clears it when the place of the type data cannot be trusted.
        std::int32_t type = DataFile_I32(rec + kType);
        layer->depth = DataFile_I32(rec + kDepth);
        layer->xoffset = DataFile_F32(rec + kXOffset);
        layer->yoffset = DataFile_F32(rec + kYOffset);
        layer->hspeed = DataFile_F32(rec + kHSpeed);
        layer->vspeed = DataFile_F32(rec + kVSpeed);
        layer->visible = DataFile_U32(rec + kVisible) != 0;
        layer->effectEnabled = layer->effectDrawn = DataFile_U32(rec + kEffectEnabled) != 0;
        // 2. The effect info, when the record names an effect type; its parameters must lie in the
        // chunk, and the type data follows them.
        const char* effectType = span.String(DataFile_U32(rec + kEffectType));
        const std::int32_t p = DataFile_I32(rec + kEffectParamCount);
        const std::uint64_t params = std::uint64_t(recordOffset) + kHeadSize;
        // A negative count skips nothing. The parameters are counted even when the record names no
        // effect type, because the type data begins behind them either way.
        const std::uint64_t skipped = p > 0 ? std::uint64_t(p) : 0;
        // Worked out in 64 bits, so a large count cannot wrap the offset. A record at 1000 with 3
        // parameters has them at 1048 and its type data at 1048 + 12 x 3 = 1084.
        const std::uint64_t typeData = params + EffectParam::kSize * skipped;
        if (!span.Holds(params, EffectParam::kSize * skipped)) {
            DataFile_ChunkProblem("ROOM", "layer \"%s\"'s %d effect parameters run past the chunk",
                                  layer->name ? layer->name : "", int(p));
            effectType = nullptr;
            type = 0; // its type data cannot be found either
        }
        // A refusal here drops just the effect; the offset of the type data is already known, so
        // the layer's elements are still read.
        if (effectType && !span.Take(skipped, "ROOM")) effectType = nullptr;
        if (effectType) layer->effectInfo = ReadEffectInfo(effectType, p, rec + kHeadSize, span);
        // 3. The type data's elements, in file order, each part checked against the chunk.
        const std::uint8_t* t = span.At(typeData, 0);
        // Tells whether the first bytes of the type data lie in the chunk, and reports it when
        // they do not, so each case below simply does nothing on false. It must be asked before
        // anything is read through t.
        auto fits = [&](std::uint64_t bytes) {
            if (span.Holds(typeData, bytes)) return true;
            DataFile_ChunkProblem("ROOM", "layer \"%s\"'s type %d data runs past the chunk",
                                  layer->name ? layer->name : "", int(type));
            return false;
        };
        switch (type) {
            case kTypeBackground:
                if (fits(Background::kSize)) ReadBackground(definition, layer, t);
                break;
            case kTypeInstances:
                if (fits(Instances::kIds)) {
                    const std::int32_t m = DataFile_I32(t + Instances::kCount);
                    // The count word is checked before it is read, and the ids only once the count
                    // is known: 3 ids need 4 + 4 x 3 = 16 bytes. The widening of m keeps that
                    // product from overflowing.
                    if (m > 0 && fits(Instances::kIds + 4 * std::uint64_t(m)) && span.Take(std::uint64_t(m), "ROOM"))
                        ReadInstances(definition, layer, t, m);
                }
                break;
            case kTypeAssets:
                if (fits(Assets::kSize)) ReadAssets(definition, layer, t, span);
                break;
            case kTypeTilemap:
                if (fits(Tilemap::kTiles))
                    ReadTilemap(definition, layer, t, span.RoomFor(typeData + Tilemap::kTiles, 1));
                break;
            case kTypeEffect:
                // An effect layer gets no element; its effect info is all it has, and may be
                // absent.
                if (layer->effectInfo) layer->effectInfo->ordinary = 0;
                break;
            default:
                break;
        }
        // 4. Into the definition's list by depth, and the highest room-data layer id.
        Layer_InsertByDepth(definition, layer);
        // Reached for each layer that was made, including those whose type data was missing or of
        // an unknown type.
        Layer_NoteRoomDataId(layer->id);
    }
}

// For packed data whose length is not known. SIZE_MAX switches the bounds off, so the data must
// really hold enough runs for the expected words.
int Layer_DecodeTiles(const std::uint8_t* packed, std::uint32_t* out, int expected) {
    return Layer_DecodeTiles(packed, SIZE_MAX, out, expected);
}

int Layer_DecodeTiles(const std::uint8_t* packed, std::size_t packedLength, std::uint32_t* out, int expected) {
    using namespace LayerRecord;
    int produced = 0;
    int remaining = expected;
    const std::uint8_t* p = packed;
    const bool bounded = packedLength != SIZE_MAX;
    // The end is formed only for a known length; adding SIZE_MAX to the pointer would not give a
    // valid address.
    const std::uint8_t* const end = bounded ? packed + packedLength : nullptr;
    auto left = [&]() { return bounded ? std::size_t(end - p) : SIZE_MAX; };
    while (remaining > 0 && left() >= 1) {
        const std::uint8_t c = *p++;
        if (c & kTileRepeat) {
            // A run cut off by the end of the data stops the decoding; the words produced so far
            // stay, and the shortfall is reported below.
            if (left() < 4) break;
            const std::uint32_t word = DataFile_U32(p);
            p += 4;
            // The byte 0x83 repeats its word 3 + 1 = 4 times, and 0x80 writes it once.
            const int n = (c & kTileRunLength) + 1;
            for (int k = 0; k < n; ++k)
                if (produced + k < expected) out[produced + k] = word;
            // The full run is counted even where the copy was cut short. With 8 of 10 words done,
            // a repeat of 4 writes two, brings produced to 12 and remaining to -2, ends the loop
            // and is reported.
            produced += n;
            remaining -= n;
        } else {
            const int n = c & kTileRunLength;
            // Dividing what is left avoids a multiplication and works for the SIZE_MAX of
            // unbounded data too. The byte 0x03 needs 12 bytes behind it; 0x00 needs none, writes
            // nothing and lets the loop go on.
            if (left() / 4 < std::size_t(n)) break;
            for (int k = 0; k < n; ++k, p += 4)
                if (produced + k < expected) out[produced + k] = DataFile_U32(p);
            produced += n;
            remaining -= n;
        }
    }
    if (produced != expected)
        g_OutputConsole->Output("size mismatch got %d expected %d - sz=%d\n", produced, expected, remaining);
    // Can be larger than expected when the last run overshoots, so it is not the number of words
    // written to out.
    return produced;
}

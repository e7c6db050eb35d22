// Copying a room definition's layers into the room in play: every layer with its scripts, effect
// and elements, each element into a new record of its kind with the same id.
#include "Files/Room/Layer_Internal.h"

#include "Files/Code/GarbageCollector.h"
#include "Files/Graphics/Graphics_Support.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Runner/DataFileImage.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {

// The range is half-open: the image's first byte counts as inside, the address end() returns does
// not. A null pointer, or an image without a base, gives false. Layer_CopyRoomLayers relies on
// this to choose between sharing a layer name and duplicating it.
bool InImage(const void* p) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return p && g_DataFile.base && b >= g_DataFile.base && b < g_DataFile.end();
}

// Makes a deep copy: the type, the parameter names, the value arrays and the strings inside them
// all get storage of their own, so the copy shares no pointer with the definition. A null source
// gives null.
LayerEffectInfo* CopyEffectInfo(const LayerEffectInfo* src) {
    if (!src) return nullptr;
    auto* info = new LayerEffectInfo;
    info->type = src->type ? MemoryManager_StrDup(src->type) : nullptr;
    info->ordinary = src->ordinary;
    info->params = src->paramCount
                       ? static_cast<LayerEffectParam*>(QF_ALLOC(sizeof(LayerEffectParam) * src->paramCount))
                       : nullptr;
    // Refused (reported): the copy goes without parameters.
    info->paramCount = info->params ? src->paramCount : 0;
    // The bound is the copy's count, not the source's, so a refused parameter array means no
    // passes and no write through null.
    for (int k = 0; k < info->paramCount; ++k) {
        const LayerEffectParam& s = src->params[k];
        LayerEffectParam& d = info->params[k];
        d.name = s.name ? MemoryManager_StrDup(s.name) : nullptr;
        d.valueKind = s.valueKind;
        d.count = s.count;
        // Bytes per value: a pointer for kind 4, one byte for kind 3, four bytes for the rest.
        // Three values thus take 3 bytes as kind 3 and 12 as kind 1.
        const std::size_t width = s.valueKind == 4 ? sizeof(char*) : s.valueKind == 3 ? 1 : 4;
        d.values = s.count ? QF_ALLOC(width * s.count) : nullptr;
        if (s.count && !d.values) { // refused (reported): the parameter without its values
            d.count = 0;
        } else if (s.valueKind == 4) {
            // Strings are duplicated one by one, since copying the array as bytes would leave both
            // sides pointing at the same text. A null entry stays null and keeps its place.
            for (int v = 0; v < s.count; ++v) {
                const char* t = static_cast<char**>(s.values)[v];
                static_cast<char**>(d.values)[v] = t ? MemoryManager_StrDup(t) : nullptr;
            }
        } else if (s.count) {
            std::memcpy(d.values, s.values, width * s.count);
        }
    }
    return info;
}

// Builds a detached copy that the caller must insert into a layer. The result is null for a
// background without data and for a kind not listed here.
CLayerElement* CopyElement(const CLayerElement* src) {
    CLayerElement* e = nullptr;
    switch (src->kind) {
        case kLayerElementBackground: {
            auto* s = static_cast<const CLayerBackgroundElement*>(src);
            // Tested before LayerElement_Take, so that no record is taken and then left without an
            // owner.
            if (!s->data) return nullptr;
            auto* d = static_cast<CLayerBackgroundElement*>(LayerElement_Take(src->kind));
            d->data = new BackgroundData(*s->data);
            e = d;
            break;
        }
        case kLayerElementInstance: {
            auto* d = static_cast<CLayerInstanceElement*>(LayerElement_Take(src->kind));
            d->instanceId = static_cast<const CLayerInstanceElement*>(src)->instanceId;
            e = d;
            break;
        }
        case kLayerElementSprite: {
            auto* s = static_cast<const CLayerSpriteElement*>(src);
            auto* d = static_cast<CLayerSpriteElement*>(LayerElement_Take(src->kind));
            d->sprite = s->sprite;
            d->imageIndex = s->imageIndex;
            d->imageSpeed = s->imageSpeed;
            d->speedType = s->speedType;
            d->xscale = s->xscale;
            d->yscale = s->yscale;
            d->angle = s->angle;
            d->blend = s->blend;
            d->alpha = s->alpha;
            d->x = s->x;
            d->y = s->y;
            // The position starts from the source's imageIndex, not from its framePosition, so the
            // copy begins at the image the definition sets.
            d->framePosition = s->imageIndex;
            e = d;
            break;
        }
        case kLayerElementTilemap: {
            auto* s = static_cast<const CLayerTilemapElement*>(src);
            auto* d = static_cast<CLayerTilemapElement*>(LayerElement_Take(src->kind));
            d->tileset = s->tileset;
            d->x = s->x;
            d->y = s->y;
            d->width = s->width;
            d->height = s->height;
            d->frame = s->frame;
            // The reader keeps only sizes whose product fits; a run-time size may still be damaged.
            const std::int64_t cells = std::int64_t(s->width) * s->height;
            // The product is formed in 64 bits before this test. 100 by 50 gives 5000 cells; 70000
            // by 70000 gives 4,900,000,000, which is over the limit and becomes 0, an empty
            // tilemap.
            const int n = cells > 0 && cells <= 0x7FFFFFFF ? int(cells) : 0;
            if (n == 0) d->width = d->height = 0;
            // Packed tiles take precedence over plain ones when the source has both. A packed
            // length of 0xFFFFFFFF is handed to the decoder as SIZE_MAX.
            if (n > 0) {
                d->tiles = static_cast<std::uint32_t*>(QF_ALLOC(sizeof(std::uint32_t) * n));
                if (!d->tiles) // refused (reported): an empty tilemap
                    d->width = d->height = 0;
                else if (s->packedTiles)
                    Layer_DecodeTiles(s->packedTiles, s->packedLength == 0xFFFFFFFF ? SIZE_MAX : s->packedLength,
                                      d->tiles, n);
                else if (s->tiles)
                    std::memcpy(d->tiles, s->tiles, sizeof(std::uint32_t) * n);
            }
            e = d;
            break;
        }
        case kLayerElementParticle: {
            // Assigning the whole record also brings over the source's links and layer pointer.
            // The header lines after the switch must clear them before the copy is inserted.
            auto* s = static_cast<const CLayerParticleElement*>(src);
            auto* d = static_cast<CLayerParticleElement*>(LayerElement_Take(src->kind));
            *d = *s;
            e = d;
            break;
        }
        case kLayerElementTile: {
            auto* s = static_cast<const CLayerTileElement*>(src);
            auto* d = static_cast<CLayerTileElement*>(LayerElement_Take(src->kind));
            *d = *s;
            e = d;
            break;
        }
        case kLayerElementSequence: {
            auto* s = static_cast<const CLayerSequenceElement*>(src);
            auto* d = static_cast<CLayerSequenceElement*>(LayerElement_Take(src->kind));
            *d = *s;
            // Unlike the particle and tile cases, part of the assigned record is dropped again:
            // the copy starts with these words and its change mask at zero.
            d->words[0] = d->words[1] = 0;
            d->changeMask = 0;
            e = d;
            break;
        }
        case kLayerElementText: {
            // When ownsText is false, the copy keeps pointing at the source's string.
            auto* s = static_cast<const CLayerTextElement*>(src);
            auto* d = static_cast<CLayerTextElement*>(LayerElement_Take(src->kind));
            *d = *s;
            // A text of the element's own is copied: each element frees its own.
            if (s->ownsText && s->text) d->text = MemoryManager_StrDup(s->text);
            e = d;
            break;
        }
        default:
            return nullptr;
    }
    // The header of the copy: only the id and the name carry over.
    e->id = src->id;
    // The pointer is shared, not duplicated, so the string has to outlive the copy.
    e->name = src->name;
    e->runtimeCreated = false;
    e->sortKey = src->sortKey;
    e->layer = nullptr;
    e->uiElement = nullptr;
    e->uiLayout = nullptr;
    e->next = e->prev = nullptr;
    return e;
}

} // namespace

// Replaces the layers of the room in play. The two arguments must be different rooms, because the
// destroy step runs before the first source layer is read. If either is null, nothing is touched.
void Layer_CopyRoomLayers(CRoom* roomInPlay, CRoom* definition) {
    if (!roomInPlay || !definition) return;
    Layer_DestroyAll(roomInPlay);
    roomInPlay->layers.ResetMaps();
    roomInPlay->ClearFxLayers();
    for (CLayer* src = definition->layers.first; src; src = src->next) {
        CLayer* layer = Layer_TakeFromPool();
        layer->id = src->id;
        layer->depth = src->depth;
        layer->kind = src->kind;
        layer->xoffset = src->xoffset;
        layer->yoffset = src->yoffset;
        layer->hspeed = src->hspeed;
        layer->vspeed = src->vspeed;
        layer->visible = src->visible;
        // A definition changed by the layer built-ins may hold methods or effect objects: each
        // value is copied under the new layer's proxy.
        ScriptRef_Assign(src->beginScript, "layer_script_begin");
        // Both calls work on the definition's values and come before Layer_StoreValue reads them,
        // so the stored copies reflect any change made here.
        ScriptRef_Assign(src->endScript, "layer_script_end");
        Layer_StoreValue(layer, &layer->beginScript, src->beginScript);
        Layer_StoreValue(layer, &layer->endScript, src->endScript);
        Layer_StoreValue(layer, &layer->effectStruct, src->effectStruct);
        layer->effectDrawn = src->effectDrawn;
        layer->effectEnabled = src->effectEnabled;
        layer->shader = src->shader;
        // Only an effect instance object enters the room's effect list, which was emptied before
        // the loop; a number or undefined does not. The layer's id must already be set here.
        if (layer->effectStruct.Kind() == VALUE_OBJECT && layer->effectStruct.pObject &&
            layer->effectStruct.pObject->ObjectKind() == OBJECT_KIND_EFFECT_INSTANCE)
            roomInPlay->AddFxLayer(layer->id);
        layer->effectInfo = CopyEffectInfo(src->effectInfo);
        if (layer->HasBeginScript() || layer->HasEndScript()) Layer_EnsureScriptHost();
        // A name inside the data file image is shared and not owned. Any other name is duplicated
        // and marked as owned, so it does not depend on the definition's string. Null is simply
        // carried over.
        if (!src->name || InImage(src->name)) {
            layer->name = src->name;
        } else {
            layer->name = MemoryManager_StrDup(src->name);
            layer->ownsName = true;
        }
        // Elements for which CopyElement returns null are skipped, and the walk goes on with the
        // next one.
        for (CLayerElement* e = src->first; e; e = e->next) {
            CLayerElement* copy = CopyElement(e);
            if (copy) Layer_InsertElement(roomInPlay, layer, copy, false);
        }
        // The layer joins the room's list only once it is filled. Layers are appended in the
        // definition's order, where Layer_Deserialize inserts by depth.
        LayerList_Append(roomInPlay, layer);
    }
}

// A layer of a saved game written and read back: its fields, its scripts and effect, and the four
// element kinds a saved layer keeps (backgrounds, tilemaps, sprites, tiles). Read-back elements are
// given new element ids; the other element kinds (instances, particles, sequences, texts) are
// not kept, instances finding their layer again through the layer id of their own record.
#include "Files/Buffer/SavedFields.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

void AddElement(CRoom* room, CLayer* layer, CLayerElement* e, bool inPlay) {
    e->id = LayerElement_NextId();
    if (room) {
        Layer_InsertElement(room, layer, e, false);
        if (inPlay) Layer_InitElementRuntime(room, layer, e);
        return;
    }
    // A layer outside any room keeps its elements in arrival order until a room takes it.
    e->layer = layer;
    Layer_AppendElementToList(layer, e);
}

// A script as a saved layer keeps it: -1 for a method, else the value as a number.
std::int32_t SavedScript(const RValue& script) {
    return script.Kind() == VALUE_OBJECT ? -1 : script.ToInt32();
}

template <typename Each> void ForKind(CLayer* layer, std::uint32_t kind, Each each) {
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->kind == kind) each(e);
}

} // namespace

void BackgroundData_Serialize(const BackgroundData* d, IBuffer* buffer) {
    static const BackgroundData kNone;
    if (!d) d = &kNone;
    SavedWriter w{buffer};
    w.Flag(d->visible);
    w.Flag(d->foreground);
    w.I32(d->sprite);
    w.Flag(d->htiled);
    w.Flag(d->vtiled);
    w.F32(d->xscale);
    w.F32(d->yscale);
    w.Flag(d->stretch);
    w.I32(static_cast<std::int32_t>(d->blend));
    w.F32(d->alpha);
    w.F32(d->imageIndex);
    w.F32(d->imageSpeed);
    w.I32(d->speedType);
}

void Layer_Serialize(CLayer* layer, IBuffer* buffer) {
    SavedWriter w{buffer};
    w.I32(layer->id);
    buffer->WriteString(layer->name);
    w.I32(layer->depth);
    w.F32(layer->xoffset);
    w.F32(layer->yoffset);
    w.F32(layer->hspeed);
    w.F32(layer->vspeed);
    w.Flag(layer->visible);
    w.Flag(layer->dynamic);
    w.I32(SavedScript(layer->beginScript));
    w.I32(SavedScript(layer->endScript));
    const std::uint32_t fxKind = layer->effectStruct.Kind();
    w.I32(fxKind == VALUE_UNDEFINED || fxKind == VALUE_OBJECT ? -1 : layer->effectStruct.ToInt32());
    w.I32(layer->shader);
    // The four counts come first, from one walk, so that a reader knows each group's size.
    std::int32_t counts[4] = {};
    const std::uint32_t kinds[4] = {kLayerElementBackground, kLayerElementTilemap, kLayerElementSprite,
                                    kLayerElementTile};
    for (CLayerElement* e = layer->first; e; e = e->next)
        for (int k = 0; k < 4; ++k)
            if (e->kind == kinds[k]) ++counts[k];
    w.I32(counts[0]);
    ForKind(layer, kLayerElementBackground, [&](CLayerElement* e) {
        BackgroundData_Serialize(static_cast<CLayerBackgroundElement*>(e)->data, buffer);
    });
    w.I32(counts[1]);
    ForKind(layer, kLayerElementTilemap, [&](CLayerElement* element) {
        auto* e = static_cast<CLayerTilemapElement*>(element);
        if (!e->tiles && e->packedTiles) Tilemap_OwnStorage(e);
        w.I32(e->tileset);
        buffer->WriteString(e->name);
        w.F32(e->x);
        w.F32(e->y);
        // A tilemap without storage is saved as an empty one, so that its words match its size.
        const bool stored = e->tiles != nullptr;
        w.I32(stored ? e->width : 0);
        w.I32(stored ? e->height : 0);
        w.F32(e->frame);
        const std::int64_t cells = stored ? std::int64_t(e->width) * e->height : 0;
        for (std::int64_t c = 0; c < cells; ++c) w.U32(e->tiles[c]);
        w.U32(e->mask);
    });
    w.I32(counts[2]);
    ForKind(layer, kLayerElementSprite, [&](CLayerElement* element) {
        auto* e = static_cast<CLayerSpriteElement*>(element);
        w.I32(e->sprite);
        w.F32(e->imageSpeed);
        w.I32(e->speedType);
        w.F32(e->xscale);
        w.F32(e->yscale);
        w.F32(e->angle);
        w.U32(e->blend);
        w.F32(e->alpha);
        w.F32(e->x);
        w.F32(e->y);
    });
    w.I32(counts[3]);
    ForKind(layer, kLayerElementTile, [&](CLayerElement* element) {
        auto* e = static_cast<CLayerTileElement*>(element);
        w.Flag(e->visible);
        w.I32(e->sprite);
        w.F32(e->x);
        w.F32(e->y);
        w.I32(e->width);
        w.I32(e->height);
        w.F32(e->xscale);
        w.F32(e->yscale);
        w.F32(e->frame);
        w.U32(e->blend);
        w.F32(e->alpha);
        w.I32(e->sourceLeft);
        w.I32(e->sourceTop);
    });
}

void Layer_SetFxStruct(CRoom* room, CLayer* layer, const RValue& value) {
    if (!layer) return;
    Layer_StoreValue(layer, &layer->effectStruct, value);
    if (!room) return;
    const bool effect =
        value.Kind() == VALUE_OBJECT && value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_EFFECT_INSTANCE;
    if (effect)
        room->AddFxLayer(layer->id);
    else
        room->RemoveFxLayer(layer->id);
}

CLayer* Layer_Deserialize(CRoom* room, IBuffer* buffer) {
    if (!buffer) return nullptr;
    SavedReader r{buffer};
    // 1. The layer record: id, name, depth, offsets, speeds, visibility
    CLayer* layer = Layer_TakeFromPool();
    layer->id = r.I32();
    if (char* name = buffer->ReadString()) {
        layer->name = name;
        layer->ownsName = true;
    }
    layer->depth = r.I32();
    layer->xoffset = r.F32();
    layer->yoffset = r.F32();
    layer->hspeed = r.F32();
    layer->vspeed = r.F32();
    layer->visible = r.Flag();
    layer->dynamic = r.Flag();
    // 2.-3. A saved method script comes back as -1 (no script); the host is made for a set one.
    RValue script;
    script.InitNumber(r.I32());
    layer->SetBeginScript(script);
    script.InitNumber(r.I32());
    layer->SetEndScript(script);
    RValue fx;
    fx.InitInt32(r.I32());
    Layer_SetFxStruct(room, layer, fx);
    layer->shader = r.I32();
    // 4. The layer inserted by depth into the room
    if (room) Layer_InsertByDepth(room, layer);
    const bool inPlay = room && room == Room_InPlay();
    // 5. The elements: backgrounds first
    for (std::int32_t n = r.I32(), k = 0; k < n && !buffer->Overrun(); ++k) {
        auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
        auto* d = new BackgroundData;
        d->visible = r.Flag();
        d->foreground = r.Flag();
        d->sprite = r.I32();
        d->htiled = r.Flag();
        d->vtiled = r.Flag();
        d->xscale = r.F32();
        d->yscale = r.F32();
        d->stretch = r.Flag();
        d->blend = static_cast<std::uint32_t>(r.I32());
        d->alpha = r.F32();
        d->imageIndex = r.F32();
        d->imageSpeed = r.F32();
        d->speedType = r.I32();
        e->data = d;
        e->name = layer->name;
        AddElement(room, layer, e, inPlay);
    }
    for (std::int32_t n = r.I32(), k = 0; k < n && !buffer->Overrun(); ++k) {
        auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
        e->tileset = r.I32();
        // Element names are not owned: a tilemap is named after its layer, as in room data.
        if (char* saved = buffer->ReadString()) QF_FREE(saved);
        e->name = layer->name;
        e->x = r.F32();
        e->y = r.F32();
        e->width = r.I32();
        e->height = r.I32();
        e->frame = r.F32();
        const bool sized = e->width >= 0 && e->height >= 0;
        const std::int64_t cells = sized ? std::int64_t(e->width) * e->height : -1;
        // A size the rest of the buffer cannot hold is a damaged save: no storage is made for it.
        if (cells > 0 && cells <= buffer->Remaining() / 4) {
            e->tiles = static_cast<std::uint32_t*>(QF_ALLOC(static_cast<unsigned>(cells * 4)));
            if (e->tiles) {
                for (std::int64_t c = 0; c < cells; ++c) e->tiles[c] = r.U32();
            } else { // refused (reported): an empty tilemap, its words passed over
                e->width = e->height = 0;
                buffer->Seek(buffer->Position() + int(cells * 4));
            }
        } else if (cells != 0) {
            e->width = e->height = 0;
            buffer->Seek(buffer->Size());
        }
        e->mask = r.U32();
        AddElement(room, layer, e, inPlay);
    }
    for (std::int32_t n = r.I32(), k = 0; k < n && !buffer->Overrun(); ++k) {
        auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
        e->sprite = r.I32();
        e->imageSpeed = r.F32();
        e->speedType = r.I32();
        e->xscale = r.F32();
        e->yscale = r.F32();
        e->angle = r.F32();
        e->blend = r.U32();
        e->alpha = r.F32();
        e->x = r.F32();
        e->y = r.F32();
        AddElement(room, layer, e, inPlay);
    }
    for (std::int32_t n = r.I32(), k = 0; k < n && !buffer->Overrun(); ++k) {
        auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
        e->visible = r.Flag();
        e->sprite = r.I32();
        e->x = r.F32();
        e->y = r.F32();
        e->width = r.I32();
        e->height = r.I32();
        e->xscale = r.F32();
        e->yscale = r.F32();
        e->frame = r.F32();
        e->blend = r.U32();
        e->alpha = r.F32();
        e->sourceLeft = r.I32();
        e->sourceTop = r.I32();
        AddElement(room, layer, e, inPlay);
    }
    return layer;
}

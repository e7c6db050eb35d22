// A layer of a saved game read back: its fields, its scripts and effect, and the four element
// kinds a saved layer keeps (backgrounds, tilemaps, sprites, tiles), each given a new element id.
#include "Files/Buffer/IBuffer.h"
#include "Files/Room/Layer_Proxy.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Platform/MemoryManager.h"

namespace {

struct SavedReader {
    IBuffer* b;
    std::int32_t I32() {
        RValue v;
        b->Read(BUFFER_S32, &v);
        return v.v32;
    }
    std::uint32_t U32() {
        RValue v;
        b->Read(BUFFER_U32, &v);
        return static_cast<std::uint32_t>(v.v64);
    }
    float F32() {
        RValue v;
        b->Read(BUFFER_F32, &v);
        return static_cast<float>(v.val);
    }
    bool Flag() { return I32() != 0; }
};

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

} // namespace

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
    // The saved -1 stands for "no effect" (an undefined value or a struct when saved).
    const std::int32_t effect = r.I32();
    RValue fx;
    if (effect == -1)
        fx.InitUndefined();
    else
        fx.InitInt32(effect);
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
        e->frame = static_cast<std::int32_t>(r.F32());
        const std::int64_t cells = std::int64_t(e->width) * e->height;
        // A count the rest of the buffer cannot hold is a damaged save: no storage is made for it.
        if (cells > 0 && cells * 4 <= buffer->Remaining()) {
            e->tiles = static_cast<std::uint32_t*>(QF_ALLOC(static_cast<unsigned>(cells * 4)));
            for (std::int64_t c = 0; c < cells; ++c) e->tiles[c] = r.U32();
        } else if (cells > 0) {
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

// room_get_info: a room as a tree of plain structs and arrays (its fields, its eight views, its
// layers with their elements and its placed-instance records), read from the room definition, or
// from the room in play or the room a persistent room left behind when live is asked.
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/CodeTable.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Function/Function_Type.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Script/Script.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The type half of the reference stored under tileset_index. The other reference types used here
// come from REFTYPE_ constants.
constexpr std::uint32_t kRefTileset = 0x100000D;

// Packs a reference as type in the high 32 bits and index in the low 32. Index 5 with type
// 0x100000D gives 0x0100000D00000005. The index goes through uint32_t first: a plain widening of
// -1 would sign-extend and overwrite the type half with ones, whereas here only the low half
// becomes 0xFFFFFFFF.
std::int64_t RefCode(std::uint32_t type, std::int32_t index) {
    return static_cast<std::int64_t>(std::uint64_t(type) << 32 | std::uint32_t(index));
}

// A new plain struct held by value (its member writes keep it reachable through its parent).
RValue NewStruct(ZDObjectBase*& object) {
    // Hands the object back twice: as a raw pointer for writing members and inside the returned
    // value, which owns it. The pointer is for use only while that value, or a parent it was
    // stored in, still holds the struct, so callers fill the struct before they push it.
    object = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue v;
    // The value must hold the object before Struct_InitPlain runs, because that call reaches the
    // struct through the value.
    v.InitObject(object);
    Struct_InitPlain(&v, nullptr, nullptr, 0);
    return v;
}

// Returns an empty array that the caller owns. Callers here pass it on to SetOwned, which stores
// it and releases the local copy; an array that is dropped without this keeps its reference.
RValue NewArray() {
    RValue v;
    v.InitUndefined();
    Array_NewValue(v);
    return v;
}

// Stores an owned value as element i of an array value and lets go of the local copy.
void Push(RValue& array, int i, RValue& value) {
    // Store first, release second: the local value may hold the only reference, and releasing it
    // first would hand the array something already let go.
    Array_StoreElement(array, value, nullptr, i);
    value.Release();
}

// Sets an owned array or struct value as a member and lets go of the local copy.
void SetOwned(ZDObjectBase* out, const char* name, RValue& value) {
    // Same order as in Push: the parent has to hold the value before the local reference goes.
    out->SetMemberValue(name, &value, 0);
    value.Release();
}

// Turns a code entry into the number scripts see: index 12 becomes 100012, and no code at all
// becomes -1. Null is accepted, so callers can pass a lookup result straight in.
int CodeIndexPlus(const CCode* code) {
    return code ? code->index + 100000 : -1;
}

// Writes one view into a struct the caller has already created. Position and size in the room go
// out as reals, while the port, border and speed values go out as integers.
void ViewInfo(ZDObjectBase* v, const CView& view) {
    v->SetMemberBool("visible", view.visible, 0);
    v->SetMemberReal("xview", view.viewX, 0);
    v->SetMemberReal("yview", view.viewY, 0);
    v->SetMemberReal("wview", view.viewW, 0);
    v->SetMemberReal("hview", view.viewH, 0);
    v->SetMemberInt("xport", view.portX, 0);
    v->SetMemberInt("yport", view.portY, 0);
    v->SetMemberInt("wport", view.portW, 0);
    v->SetMemberInt("hport", view.portH, 0);
    v->SetMemberInt("hborder", view.borderH, 0);
    v->SetMemberInt("vborder", view.borderV, 0);
    v->SetMemberInt("hspeed", view.speedH, 0);
    v->SetMemberInt("vspeed", view.speedV, 0);
    // Below 100000 the follow target is an object index; above, an instance id.
    if (view.followObject < 100000)
        v->SetMemberRef("object", RefCode(REFTYPE_OBJECT, view.followObject), 0);
    else
        v->SetMemberRef("object", RefCode(REFTYPE_INSTANCE, view.followObject), 0);
    // A plain integer, unlike the follow target above, which carries its type with it.
    v->SetMemberInt("cameraID", view.cameraId, 0);
}

// Copies the values of one effect parameter into a new array that the caller owns. The source is
// an untyped block, and valueKind decides both the element type and the stride used to step
// through it, so a new kind needs its own case here. A null block gives an empty array whatever
// the count says.
RValue EffectParamValues(const LayerEffectParam& p) {
    RValue values = NewArray();
    for (int k = 0; k < p.count && p.values; ++k) {
        RValue e;
        e.InitUndefined();
        switch (p.valueKind) {
            case 1:
                e.InitNumber(static_cast<const float*>(p.values)[k]);
                break;
            case 2:
                e.InitInt32(static_cast<const std::int32_t*>(p.values)[k]);
                break;
            case 3:
                e.InitBool(static_cast<const std::uint8_t*>(p.values)[k] != 0);
                break;
            case 4: {
                // Here the block holds pointers to text. A null entry becomes an empty string, so
                // the element keeps its place and stays a string.
                const char* text = static_cast<char* const*>(p.values)[k];
                e.SetString(text ? text : "");
                break;
            }
            // An unknown kind still adds a 0 for each value, so the array length matches the
            // parameter's count without the block being read.
            default:
                e.InitNumber(0);
                break;
        }
        Push(values, k, e);
    }
    return values;
}

// Builds the effectInfo struct from the inside out: values go into a parameter struct, parameter
// structs into an array, the array into the effect struct, and that into the layer. Each piece is
// finished before it is handed to its parent, since handing it over releases the local value.
void EffectInfo(ZDObjectBase* out, const LayerEffectInfo& info) {
    ZDObjectBase* fx = nullptr;
    RValue fxValue = NewStruct(fx);
    fx->SetMemberString("name", info.type ? info.type : "", 0);
    fx->SetMemberBool("singleLayerOnly", info.ordinary != 0, 0);
    RValue params = NewArray();
    // A null parameter block ends the loop at once, so effectParams is still written, as an empty
    // array.
    for (int k = 0; k < info.paramCount && info.params; ++k) {
        ZDObjectBase* p = nullptr;
        RValue pValue = NewStruct(p);
        p->SetMemberString("name", info.params[k].name ? info.params[k].name : "", 0);
        RValue values = EffectParamValues(info.params[k]);
        SetOwned(p, "values", values);
        Push(params, k, pValue);
    }
    SetOwned(fx, "effectParams", params);
    SetOwned(out, "effectInfo", fxValue);
}

// The tile words of a tilemap in row order: its own storage, else decoded from the room data.
std::vector<std::uint32_t> TileWords(const CLayerTilemapElement& t) {
    // Both sides are checked for being positive before the casts, as a negative width turned into
    // size_t would become huge. Multiplying as size_t also avoids int overflow. A 20 by 15 map
    // gives 300 cells.
    const std::size_t cells = t.width > 0 && t.height > 0 ? std::size_t(t.width) * std::size_t(t.height) : 0;
    std::vector<std::uint32_t> words;
    // The decoder takes its cell count as an int, so a count above 0x7FFFFFFF could not be passed
    // on. Such a map, like one without cells, gives an empty list.
    if (cells == 0 || cells > 0x7FFFFFFF) return words;
    // Zeroing first gives every cell a defined value: with neither live nor packed tiles the
    // result is a full-size list of zeros, not an empty one.
    words.assign(cells, 0);
    if (t.tiles)
        std::memcpy(words.data(), t.tiles, cells * sizeof(std::uint32_t));
    else if (t.packedTiles)
        Layer_DecodeTiles(t.packedTiles, t.packedLength == 0xFFFFFFFF ? SIZE_MAX : t.packedLength, words.data(),
                          static_cast<int>(cells));
    return words;
}

// Writes the keys common to all elements, then those of the element's kind. Each case casts to the
// class that belongs to its kind, so kind and class must stay paired when a case is added.
void ElementInfo(ZDObjectBase* e, const CLayerElement* element, bool tilemapData) {
    // The name key is left out when there is no name, whereas LayerInfo writes an empty string for
    // a nameless layer.
    if (element->name) e->SetMemberString("name", element->name, 0);
    e->SetMemberInt("id", element->id, 0);
    // The pending-destroy flag shares the field with the kind. Without masking it off, an element
    // waiting to be destroyed would match no case and report a type number with the flag mixed in.
    const std::uint32_t kind = element->kind & ~kLayerElementPendingDestroy;
    e->SetMemberInt("type", static_cast<std::int32_t>(kind), 0);
    switch (kind) {
        case kLayerElementBackground: {
            const BackgroundData* b = static_cast<const CLayerBackgroundElement*>(element)->data;
            // A background element without data keeps just the common keys.
            if (!b) break;
            e->SetMemberBool("visible", b->visible, 0);
            e->SetMemberRef("sprite_index", RefCode(REFTYPE_SPRITE, b->sprite), 0);
            e->SetMemberBool("htiled", b->htiled, 0);
            e->SetMemberBool("vtiled", b->vtiled, 0);
            e->SetMemberReal("xscale", b->xscale, 0);
            e->SetMemberReal("yscale", b->yscale, 0);
            e->SetMemberBool("stretch", b->stretch, 0);
            e->SetMemberInt("blendColour", static_cast<std::int32_t>(b->blend), 0);
            e->SetMemberReal("blendAlpha", b->alpha, 0);
            e->SetMemberReal("image_index", b->imageIndex, 0);
            e->SetMemberReal("image_speed", b->imageSpeed, 0);
            e->SetMemberInt("speed_type", b->speedType, 0);
            break;
        }
        // Only the reference is given; placement details are in the separate instances list of the
        // result.
        case kLayerElementInstance:
            e->SetMemberRef("inst_id",
                            RefCode(REFTYPE_INSTANCE, static_cast<const CLayerInstanceElement*>(element)->instanceId),
                            0);
            break;
        case kLayerElementSprite: {
            const auto* s = static_cast<const CLayerSpriteElement*>(element);
            e->SetMemberRef("sprite_index", RefCode(REFTYPE_SPRITE, s->sprite), 0);
            e->SetMemberReal("image_index", s->imageIndex, 0);
            e->SetMemberReal("image_speed", s->imageSpeed, 0);
            e->SetMemberInt("speed_type", s->speedType, 0);
            e->SetMemberReal("image_xscale", s->xscale, 0);
            e->SetMemberReal("image_yscale", s->yscale, 0);
            e->SetMemberReal("image_angle", s->angle, 0);
            e->SetMemberInt("image_blend", static_cast<std::int32_t>(s->blend), 0);
            e->SetMemberReal("image_alpha", s->alpha, 0);
            e->SetMemberReal("x", s->x, 0);
            e->SetMemberReal("y", s->y, 0);
            break;
        }
        case kLayerElementTilemap: {
            const auto* t = static_cast<const CLayerTilemapElement*>(element);
            e->SetMemberReal("x", t->x, 0);
            e->SetMemberReal("y", t->y, 0);
            e->SetMemberInt("width", t->width, 0);
            e->SetMemberInt("height", t->height, 0);
            e->SetMemberInt("data_mask", static_cast<std::int32_t>(t->mask), 0);
            e->SetMemberRef("tileset_index", RefCode(kRefTileset, t->tileset), 0);
            // The size and mask above are reported either way. The flag governs only the tiles
            // key, which is absent when the flag is off and an empty array when the map has no
            // cells.
            if (tilemapData) {
                const std::vector<std::uint32_t> words = TileWords(*t);
                RValue tiles = NewArray();
                // Sized at once by writing the last element first.
                for (std::size_t k = words.size(); k-- > 0;) {
                    RValue w;
                    // A 64-bit value keeps the unsigned tile word positive: 0x80000001 reads as
                    // 2147483649, where a 32-bit integer would show a negative number.
                    w.InitInt64(static_cast<std::int64_t>(words[k]));
                    Push(tiles, static_cast<int>(k), w);
                }
                SetOwned(e, "tiles", tiles);
            }
            break;
        }
        case kLayerElementParticle: {
            const auto* p = static_cast<const CLayerParticleElement*>(element);
            e->SetMemberReal("x", p->x, 0);
            e->SetMemberReal("y", p->y, 0);
            // The reference type is that of a particle system resource, so the number is the
            // asset's index and not the handle of a running system.
            e->SetMemberRef("ps", RefCode(REFTYPE_PARTICLE_SYSTEM_RESOURCE, p->systemAsset), 0);
            e->SetMemberReal("xscale", p->xscale, 0);
            e->SetMemberReal("yscale", p->yscale, 0);
            e->SetMemberReal("angle", p->angle, 0);
            e->SetMemberInt("blend", static_cast<std::int32_t>(p->blend), 0);
            e->SetMemberReal("alpha", p->alpha, 0);
            break;
        }
        case kLayerElementTile: {
            const auto* t = static_cast<const CLayerTileElement*>(element);
            e->SetMemberBool("visible", t->visible, 0);
            e->SetMemberRef("sprite_index", RefCode(REFTYPE_SPRITE, t->sprite), 0);
            e->SetMemberReal("x", t->x, 0);
            e->SetMemberReal("y", t->y, 0);
            e->SetMemberInt("width", t->width, 0);
            e->SetMemberInt("height", t->height, 0);
            e->SetMemberReal("image_xscale", t->xscale, 0);
            e->SetMemberReal("image_yscale", t->yscale, 0);
            // A constant, so that tiles offer the same image_angle key as sprite elements.
            e->SetMemberReal("image_angle", 0, 0);
            e->SetMemberInt("image_blend", static_cast<std::int32_t>(t->blend), 0);
            e->SetMemberInt("image_alpha", static_cast<std::int32_t>(t->alpha), 0);
            e->SetMemberInt("xo", t->sourceLeft, 0);
            e->SetMemberInt("yo", t->sourceTop, 0);
            break;
        }
        case kLayerElementSequence: {
            const auto* s = static_cast<const CLayerSequenceElement*>(element);
            e->SetMemberRef("seq_id", RefCode(REFTYPE_SEQUENCE, s->sequence), 0);
            e->SetMemberReal("image_speed", s->speedScale, 0);
            e->SetMemberInt("speedType", s->speedType, 0);
            e->SetMemberReal("image_xscale", s->xscale, 0);
            e->SetMemberReal("image_yscale", s->yscale, 0);
            e->SetMemberReal("image_angle", s->angle, 0);
            e->SetMemberInt("image_blend", static_cast<std::int32_t>(s->blend), 0);
            e->SetMemberInt("image_alpha", static_cast<std::int32_t>(s->alpha), 0);
            e->SetMemberInt("x", static_cast<std::int32_t>(s->x), 0);
            e->SetMemberInt("y", static_cast<std::int32_t>(s->y), 0);
            e->SetMemberInt("head_position", static_cast<std::int32_t>(s->headPosition), 0);
            break;
        }
        case kLayerElementText: {
            const auto* t = static_cast<const CLayerTextElement*>(element);
            e->SetMemberReal("x", t->x, 0);
            e->SetMemberReal("y", t->y, 0);
            e->SetMemberRef("font_index", RefCode(REFTYPE_FONT, t->font), 0);
            e->SetMemberReal("xscale", t->xscale, 0);
            e->SetMemberReal("yscale", t->yscale, 0);
            e->SetMemberReal("angle", t->angle, 0);
            e->SetMemberInt("blend", static_cast<std::int32_t>(t->blend), 0);
            e->SetMemberReal("alpha", t->alpha, 0);
            e->SetMemberReal("xorigin", t->xorigin, 0);
            e->SetMemberReal("yorigin", t->yorigin, 0);
            e->SetMemberInt("origin", t->origin, 0);
            e->SetMemberString("text", t->text ? t->text : "", 0);
            // Both alignments are packed in one number, horizontal in the low byte and vertical in
            // the next. An alignment of 0x0201 gives h_align 1 and v_align 2.
            e->SetMemberInt("h_align", static_cast<std::int32_t>(t->alignment & 0xFF), 0);
            e->SetMemberInt("v_align", static_cast<std::int32_t>(t->alignment >> 8 & 0xFF), 0);
            e->SetMemberReal("char_spacing", t->charSpacing, 0);
            e->SetMemberReal("line_spacing", t->lineSpacing, 0);
            e->SetMemberReal("paragraph_spacing", t->paragraphSpacing, 0);
            e->SetMemberReal("frame_width", t->frameWidth, 0);
            e->SetMemberReal("frame_height", t->frameHeight, 0);
            e->SetMemberBool("wrap", t->wrap, 0);
            e->SetMemberInt("wrap_mode", t->wrapMode, 0);
            break;
        }
        default: // the old tile list has no further keys
            break;
    }
}

// Fills a struct for one layer. The effectInfo key exists only for a layer that has effect data,
// and the elements key only when elements were asked for; tilemapData is merely passed down to
// ElementInfo.
void LayerInfo(ZDObjectBase* l, const CLayer* layer, bool elements, bool tilemapData) {
    l->SetMemberInt("id", layer->id, 0);
    l->SetMemberString("name", layer->name ? layer->name : "", 0);
    l->SetMemberInt("depth", layer->depth, 0);
    l->SetMemberReal("xoffset", layer->xoffset, 0);
    l->SetMemberReal("yoffset", layer->yoffset, 0);
    l->SetMemberReal("hspeed", layer->hspeed, 0);
    l->SetMemberReal("vspeed", layer->vspeed, 0);
    l->SetMemberBool("visible", layer->visible, 0);
    // Only method values are callable: a plain script index reports -1.
    l->SetMemberInt("beginScript", Method_GetFunctionIndex(layer->beginScript), 0);
    l->SetMemberInt("endScript", Method_GetFunctionIndex(layer->endScript), 0);
    l->SetMemberInt("effect", Method_GetFunctionIndex(layer->effectStruct), 0);
    // Keys and fields are crossed here: effectEnabled reports effectDrawn, and effectToBeEnabled
    // on the next line reports the field effectEnabled. Pairing them by name would swap what
    // scripts read.
    l->SetMemberBool("effectEnabled", layer->effectDrawn, 0);
    l->SetMemberBool("effectToBeEnabled", layer->effectEnabled, 0);
    l->SetMemberRef("shaderID", RefCode(REFTYPE_SHADER, layer->shader), 0);
    if (layer->effectInfo) EffectInfo(l, *layer->effectInfo);
    if (!elements) return;
    RValue list = NewArray();
    int n = 0;
    // Follows the layer's linked list, so array order is list order. Elements marked for
    // destruction are still listed.
    for (const CLayerElement* element = layer->first; element; element = element->next) {
        ZDObjectBase* e = nullptr;
        RValue eValue = NewStruct(e);
        ElementInfo(e, element, tilemapData);
        Push(list, n++, eValue);
    }
    SetOwned(l, "elements", list);
}

// Reads a placed-instance record by byte offset, in fields of four bytes. The furthest read starts
// at 44, so a record must hold at least 48 bytes. Keys are written in a different order from the
// offsets, so check the offset and not the position when changing one.
void InstanceInfo(ZDObjectBase* out, const std::uint8_t* rec) {
    out->SetMemberInt("x", DataFile_I32(rec), 0);
    out->SetMemberInt("y", DataFile_I32(rec + 4), 0);
    // A record whose object does not exist (room_instance_add with a bad index) names none.
    const char* objectName = Object_Exists(DataFile_I32(rec + 8)) ? Object_GetName(DataFile_I32(rec + 8)) : nullptr;
    // Despite its key this is the object's name, not a number; an empty string stands for no
    // object.
    out->SetMemberString("object_index", objectName ? objectName : "", 0);
    // The record holds a code number, which is looked up first; the result is then the looked-up
    // entry's own index plus 100000, or -1 when the lookup finds nothing.
    out->SetMemberInt("creation_code", CodeIndexPlus(Code_Get(DataFile_I32(rec + 16))), 0);
    out->SetMemberInt("pre_creation_code", CodeIndexPlus(Code_Get(DataFile_I32(rec + 44))), 0);
    out->SetMemberReal("xscale", DataFile_F32(rec + 20), 0);
    out->SetMemberReal("yscale", DataFile_F32(rec + 24), 0);
    out->SetMemberReal("image_speed", DataFile_F32(rec + 28), 0);
    out->SetMemberInt("image_index", DataFile_I32(rec + 32), 0);
    out->SetMemberInt("colour", DataFile_I32(rec + 36), 0);
    out->SetMemberReal("angle", DataFile_F32(rec + 40), 0);
    out->SetMemberRef("id", RefCode(REFTYPE_INSTANCE, DataFile_I32(rec + 12)), 0);
}

// A flag argument: missing or undefined gives the default.
bool Flag(int argc, RValue* args, int i, bool fallback) {
    // The argc test has to come first, as it keeps args[i] from being read past the end. For a
    // call with just the room, argc is 1 and every flag from index 1 on takes its default.
    if (i >= argc || args[i].Kind() == VALUE_UNDEFINED || args[i].Kind() == VALUE_UNSET) return fallback;
    return Arg_GetBool(args, i);
}

// Picks the room to describe. With live set, the room in play wins, then a room kept in
// g_RunRooms, then the definition; without it, the definition is used even for the room being
// played. The result can be null, which the caller tests.
CRoom* RoomRecord(int index, bool live) {
    if (live) {
        if (Run_Room && index == g_RunRoomIndex) return Run_Room;
        // The index is checked against the table before Get. An empty slot does not end the
        // search: it falls through to the definition.
        if (index >= 0 && index < g_RunRooms.Length())
            if (CRoom* kept = g_RunRooms.Get(index)) return kept;
    }
    return Room_GetAsset(index);
}

} // namespace

QF_BUILTIN(F_RoomGetInfo) {
    (void)self;
    (void)other;
    // Set before anything can return, so a room that cannot be found yields undefined and not a
    // half-built struct.
    result.InitUndefined();
    const int index = Arg_GetRefIndex(args, 0, REFTYPE_ROOM, Room_Count(), nullptr, false, false);
    const bool views = Flag(argc, args, 1, true), instances = Flag(argc, args, 2, true),
               layers = Flag(argc, args, 3, true), elements = Flag(argc, args, 4, true),
               tilemapData = Flag(argc, args, 5, true), live = Flag(argc, args, 6, false);
    CRoom* room = RoomRecord(index, live);
    if (!room) return;
    // The result holds the tree from the start, which keeps it reachable while it is filled.
    ZDObjectBase* out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    result.InitObject(out);
    Struct_InitPlain(&result, nullptr, nullptr, 0);
    out->SetMemberInt("width", room->width, 0);
    out->SetMemberInt("height", room->height, 0);
    out->SetMemberBool("persistent", room->persistent, 0);
    out->SetMemberInt("creationCode", CodeIndexPlus(room->creationCode), 0);
    out->SetMemberBool("physicsWorld", room->usesPhysics, 0);
    out->SetMemberInt("physicsGravityX", room->gravityX, 0);
    out->SetMemberInt("physicsGravityY", room->gravityY, 0);
    out->SetMemberReal("physicsPixToMeters", room->pixelsToMetres, 0);
    out->SetMemberBool("enableViews", room->viewsEnabled, 0);
    out->SetMemberBool("clearViewportBackground", room->clearViewBackgrounds, 0);
    // A part switched off leaves its key out of the result altogether, while a part that is on but
    // has nothing in it gives an empty array. Scripts can tell the two apart.
    if (views) {
        RValue list = NewArray();
        for (int k = 0; k < 8; ++k) {
            ZDObjectBase* v = nullptr;
            RValue vValue = NewStruct(v);
            // A missing view is described from a default CView, so the array has eight entries and
            // its index is the view number.
            ViewInfo(v, room->views[k] ? *room->views[k] : CView{});
            Push(list, k, vValue);
        }
        SetOwned(out, "views", list);
    }
    // Elements and tile data hang below the layers, so turning layers off drops them too, whatever
    // their own flags say.
    if (layers) {
        RValue list = NewArray();
        int n = 0;
        for (const CLayer* layer = room->layers.first; layer; layer = layer->next) {
            ZDObjectBase* l = nullptr;
            RValue lValue = NewStruct(l);
            LayerInfo(l, layer, elements, tilemapData);
            Push(list, n++, lValue);
        }
        SetOwned(out, "layers", list);
    }
    // These come from the placement records of the chosen room, even when live is set. They are
    // not read from running instances, so an instance that has since moved is not followed here.
    if (instances) {
        RValue list = NewArray();
        int n = 0;
        for (const std::uint8_t* rec : room->instanceRecords) {
            ZDObjectBase* i = nullptr;
            RValue iValue = NewStruct(i);
            InstanceInfo(i, rec);
            Push(list, n++, iValue);
        }
        SetOwned(out, "instances", list);
    }
}

// The sprite, text and tile element built-ins (layer_sprite_*, layer_text_*, layer_tile_*): each
// family is one table of rows (name, argument count, whether the count is checked, the result
// held before anything is found, the value a getter gives when it finds nothing, and what the row
// does), run by one interpreter of those rows. Every row follows the same rules: the target room
// afresh on each call, an element counted only when its kind word is exactly the family's (one
// queued for destruction is not), and a value argument read only once its element was found.
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Common.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <strings.h>
#include <utility>

namespace layer_elements {
namespace {

// What Run does for a row. The ops from SetFloat on work on an element that Run has already found
// and matched to the family. SetImageIndex casts straight to a sprite element, SetRegion and
// GetRegion to a tile, and the font, text and alignment ops to a text, so each of these belongs
// only in that family's table.
enum class Op {
    Create,
    Destroy,
    Exists,     // layer, id: the first element of that id in the layer decides
    TileExists, // one argument: any element of the room; two: as Exists
    GetId,
    SetFloat,
    SetInt,
    SetBlend,
    SetBool,      // Arg_GetBool
    SetNonZero,   // a float, 1 unless it is 0 (NaN counts as not 0)
    SetPosition,  // x or y, through the UI layer on a screen-space layer
    SetTextScale, // a text's scale, to the UI text item on a screen-space layer
    SetImageIndex,
    SetFont,
    SetText,
    SetHAlign,
    SetVAlign,
    SetRegion,
    GetFloat,
    GetInt,
    GetBlend, // the blend colour as an unsigned 32-bit number
    GetBool,
    GetFont,
    GetText,
    GetHAlign,
    GetVAlign,
    GetRegion,
};

// The member a row reads or writes, resolved by the accessors below according to the element's
// kind. Rows whose op already fixes the member carry None. The blend ops never look at theirs,
// since BlendField goes by kind alone.
enum class Field {
    None,
    X,
    Y,
    XScale,
    YScale,
    Angle,
    Blend,
    Alpha,
    Sprite,
    ImageIndex,
    ImageSpeed,
    XOrigin,
    YOrigin,
    Origin,
    CharSpacing,
    LineSpacing,
    ParagraphSpacing,
    FrameW,
    FrameH,
    Wrap,
    WrapMode,
    Visible,
};

// Compared for exact equality in Run, which works because the value is exact in binary. It must
// stay a number that no row wants as its real notFound value.
constexpr double kKeep = -12345.5; // a getter whose value when nothing is found is its preset

// preset is stored before anything is checked, notFound only once the argument count has passed.
// For layer_sprite_get_xscale (-1, then 1) a wrong count therefore answers -1, while an unknown
// element id answers 1. Setters leave the result alone, so layer_sprite_alpha answers -1 even when
// it succeeded.
struct Row {
    const char* name;
    int argc;
    bool checked;
    double preset;
    double notFound;
    Op op;
    Field field;
};

// kind is compared with an element's kind word for equality, and it also selects the record type
// that Create takes and fills.
struct Family {
    std::uint32_t kind;
    const char* createName; // the name the create built-in's messages use
};

// ---- Field access by kind

float* FloatField(CLayerElement* e, Field f) {
    // Returning the address lets one lookup serve both the getters and the setters. The kind
    // decides the downcast, so it has to be tested before any member is touched. Null means that
    // this kind has no such float. Run dereferences the answer directly, so a row may only pair a
    // float op with a field listed here for its family: Angle, for example, fits sprites and texts
    // but not tiles.
    switch (e->kind) {
        case kLayerElementSprite: {
            auto* s = static_cast<CLayerSpriteElement*>(e);
            switch (f) {
                case Field::X:
                    return &s->x;
                case Field::Y:
                    return &s->y;
                case Field::XScale:
                    return &s->xscale;
                case Field::YScale:
                    return &s->yscale;
                case Field::Angle:
                    return &s->angle;
                case Field::Alpha:
                    return &s->alpha;
                case Field::ImageIndex:
                    return &s->imageIndex;
                case Field::ImageSpeed:
                    return &s->imageSpeed;
                default:
                    return nullptr;
            }
        }
        case kLayerElementText: {
            auto* t = static_cast<CLayerTextElement*>(e);
            switch (f) {
                case Field::X:
                    return &t->x;
                case Field::Y:
                    return &t->y;
                case Field::XScale:
                    return &t->xscale;
                case Field::YScale:
                    return &t->yscale;
                case Field::Angle:
                    return &t->angle;
                case Field::Alpha:
                    return &t->alpha;
                case Field::XOrigin:
                    return &t->xorigin;
                case Field::YOrigin:
                    return &t->yorigin;
                case Field::CharSpacing:
                    return &t->charSpacing;
                case Field::LineSpacing:
                    return &t->lineSpacing;
                case Field::ParagraphSpacing:
                    return &t->paragraphSpacing;
                case Field::FrameW:
                    return &t->frameWidth;
                case Field::FrameH:
                    return &t->frameHeight;
                default:
                    return nullptr;
            }
        }
        case kLayerElementTile: {
            auto* t = static_cast<CLayerTileElement*>(e);
            switch (f) {
                case Field::X:
                    return &t->x;
                case Field::Y:
                    return &t->y;
                case Field::XScale:
                    return &t->xscale;
                case Field::YScale:
                    return &t->yscale;
                case Field::Alpha:
                    return &t->alpha;
                default:
                    return nullptr;
            }
        }
        default:
            return nullptr;
    }
}

// The same contract as FloatField, for 32-bit integers: Sprite exists on sprites and tiles, Origin
// and WrapMode on texts. A GetInt or SetInt row with any other pairing would have Run write or
// read through null.
std::int32_t* IntField(CLayerElement* e, Field f) {
    switch (e->kind) {
        case kLayerElementSprite:
            return f == Field::Sprite ? &static_cast<CLayerSpriteElement*>(e)->sprite : nullptr;
        case kLayerElementText: {
            auto* t = static_cast<CLayerTextElement*>(e);
            if (f == Field::Origin) return &t->origin;
            if (f == Field::WrapMode) return &t->wrapMode;
            return nullptr;
        }
        case kLayerElementTile:
            return f == Field::Sprite ? &static_cast<CLayerTileElement*>(e)->sprite : nullptr;
        default:
            return nullptr;
    }
}

// Needs no Field, since each of the three kinds has exactly one blend colour.
std::uint32_t* BlendField(CLayerElement* e) {
    switch (e->kind) {
        case kLayerElementSprite:
            return &static_cast<CLayerSpriteElement*>(e)->blend;
        case kLayerElementText:
            return &static_cast<CLayerTextElement*>(e)->blend;
        case kLayerElementTile:
            return &static_cast<CLayerTileElement*>(e)->blend;
        default:
            return nullptr;
    }
}

// Wrap belongs to texts and Visible to tiles; sprites have no flag here, so no sprite row may use
// a bool op.
bool* BoolField(CLayerElement* e, Field f) {
    if (e->kind == kLayerElementText && f == Field::Wrap) return &static_cast<CLayerTextElement*>(e)->wrap;
    if (e->kind == kLayerElementTile && f == Field::Visible) return &static_cast<CLayerTileElement*>(e)->visible;
    return nullptr;
}

// ---- The shared steps

bool CountOk(const Row& r, int argc) {
    if (!r.checked || argc == r.argc) return true;
    Error_Report("%s() - wrong number of arguments", r.name);
    return false;
}

// Finds the element from argument 0 across the whole target room, not within one layer. An id of
// another family gives null, just like an unknown id, so the casts that follow in Run rest on this
// kind test. Because the room is looked up on each call, no element pointer is kept between calls.
CLayerElement* ElementArg(const Family& f, RValue* args) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CLayerElement* e = Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr);
    return e && e->kind == f.kind ? e : nullptr;
}

// The element's layer is a screen-space layer of a UI layer, and the element belongs to it.
bool OnUILayer(const CLayerElement* e) {
    // Both UI layer types pass the kind test. An element without a uiElement link fails, and its
    // values are then written straight into its own fields.
    return e->layer && e->layer->kind != kLayerKindOrdinary && e->uiElement;
}

// Checks the count itself, because Run sends it here before CountOk. On each early return the
// result keeps the preset of -1; the new id is stored only at the very end.
void Create(const Family& f, RValue& result, int argc, RValue* args) {
    // These counts repeat the argc of the three create rows (4, 5 and 8), so a change to one needs
    // the same change to the other.
    if (argc != (f.kind == kLayerElementSprite ? 4 : f.kind == kLayerElementText ? 5 : 8)) {
        Error_Report("%s() - wrong number of arguments", f.createName);
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        // A missing layer is only a warning for a tile but an error for a sprite or a text.
        if (f.kind == kLayerElementTile)
            Warning_Report("%s() - could not find specified layer in current room\n", f.createName);
        else
            Error_Report("%s() - could not find specified layer in current room\n", f.createName);
        return;
    }
    // Taken only after the count and the layer are known to be good, so a refused call takes no
    // element that would have to be given back.
    CLayerElement* e = LayerElement_Take(f.kind);
    if (f.kind == kLayerElementSprite) {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        s->sprite = Arg_GetInt32(args, 3);
        s->x = Arg_GetFloat(args, 1);
        s->y = Arg_GetFloat(args, 2);
    } else if (f.kind == kLayerElementText) {
        // The text is duplicated, so the element does not depend on the script's string, and a
        // null string becomes an empty one. ownsText marks the copy as the element's own, which is
        // what lets SetText free it later.
        auto* t = static_cast<CLayerTextElement*>(e);
        t->font = Arg_GetRefIndex(args, 3, REFTYPE_FONT, Font_Count(), nullptr, false, false);
        t->x = Arg_GetFloat(args, 1);
        t->y = Arg_GetFloat(args, 2);
        const char* text = Arg_GetString(args, 4);
        t->text = MemoryManager_StrDup(text ? text : "");
        t->ownsText = true;
    } else {
        // Arguments 4 to 7 are the part of the sprite's image to show, in the order left, top,
        // width, height that layer_tile_region and layer_tile_get_region also use.
        auto* t = static_cast<CLayerTileElement*>(e);
        t->sprite = Arg_GetInt32(args, 3);
        t->x = Arg_GetFloat(args, 1);
        t->y = Arg_GetFloat(args, 2);
        t->sourceLeft = Arg_GetInt32(args, 4);
        t->sourceTop = Arg_GetInt32(args, 5);
        t->width = Arg_GetInt32(args, 6);
        t->height = Arg_GetInt32(args, 7);
        t->visible = true;
    }
    // An element made by a script has no name, so GetId passes over it; the returned id is the way
    // to reach it again.
    e->name = nullptr;
    e->id = LayerElement_NextId();
    // The element needs its id and its values before it is linked in. The runtime setup follows
    // the insertion and is done only in the room in play; in any other target room the element is
    // just stored.
    Layer_InsertElement(room, layer, e, false);
    if (room == Run_Room) Layer_InitElementRuntime(room, layer, e);
    Result_Number(result, e->id);
}

// Deferred in the room in play (the element stays in its layer, its kind marked, until the
// pending pass after the update stage); at once in any other room. Any kind.
void Destroy(RValue* args) {
    // Gets neither the family nor the result, so the kind is not compared and the built-in answers
    // its preset of -1 whether or not something was removed.
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const std::int32_t id = Arg_GetInt32(args, 0);
    if (room != Run_Room) {
        Layer_RemoveElementById(room, id, true, false, true);
        return;
    }
    // Queueing instead of unlinking keeps the layer's list intact while the frame may still be
    // walking it. An unknown id does nothing.
    if (CLayerElement* e = Layer_FindElement(room, id, nullptr)) Layer_QueueElementDestroy(e);
}

// A missing layer or id leaves the 0 that Run stored. The layer comes first and the id second,
// unlike the element ops, which is why Run calls this before ElementArg.
void Exists(const Family& f, RValue& result, RValue* args) {
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const std::int32_t id = Arg_GetInt32(args, 1);
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->id == id) {
            // The search stops at the first element with the id even if its kind is wrong, so an
            // id that belongs to a tile gives 0 from layer_sprite_exists.
            Result_Number(result, e->kind == f.kind ? 1 : 0);
            return;
        }
}

// Names are compared without regard to case, and the first match in list order decides. If a
// background named "sky" stands before a sprite named "Sky", layer_sprite_get_id answers -1,
// because the background ends the search.
void GetId(const Family& f, RValue& result, RValue* args) {
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const char* name = Arg_GetString(args, 1);
    if (!name) return;
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->name && strcasecmp(e->name, name) == 0) {
            if (e->kind == f.kind) Result_Number(result, e->id);
            return;
        }
}

// The sprite's own frame sequence times the element: the index wraps into its keys and the frame
// position follows the key it falls in.
void SetImageIndex(CLayerSpriteElement* s, float i) {
    // Example with four keys and an index of 5.25: it wraps to 1.25, so key 1 is chosen with 0.25
    // of it passed. If that key starts at 2 and lasts 2, framePosition becomes 2 + 0.25 * 2 = 2.5,
    // and imageIndex is stored as 1.25.
    CSprite* sprite = Sprite_Data(s->sprite);
    CSequenceBaseTrack* track = sprite ? Sequence_SpriteFramesTrack(sprite->sequence) : nullptr;
    const int keys = track ? Track_GetKeyCount(track) : 0;
    // Without a sprite, a frames track or any key there is nothing to wrap into, so the index is
    // kept exactly as given and framePosition stays as it was.
    if (keys <= 0) {
        s->imageIndex = i;
        return;
    }
    i = Math_WrapFloat(i, float(keys));
    const std::vector<SequenceKeyframe>& store = Track_GetRootKeyframeStore(track);
    // The index is held between 0 and the last key. For an empty store, size() - 1 wraps round to
    // the largest unsigned value, so k means something only behind the empty test on the next
    // line.
    const std::size_t k = std::min(store.size() - 1, std::size_t(std::max(0.0f, std::trunc(i))));
    if (!store.empty()) s->framePosition = store[k].start + (i - std::trunc(i)) * store[k].length;
    s->imageIndex = i;
}

// The copy is made before the old text is freed, so a failed allocation leaves the element with a
// valid text.
void SetText(CLayerTextElement* t, const char* text) {
    char* copy = MemoryManager_StrDup(text ? text : "");
    if (!copy) return; // refused (reported): the text stays
    // A text of the data file or of a UI layer is never freed here.
    if (t->ownsText) QF_FREE(const_cast<char*>(t->text));
    // Set together with ownsText: from here on the element holds a heap copy, which the next call
    // frees even if the text before it came from the data file.
    t->text = copy;
    t->ownsText = true;
}

// The order of the steps fixes what a script gets back: the preset, then the ops with their own
// count rules, then the count check, then notFound, then the element, and only then the value
// arguments. A failure at any step leaves the result of the step before.
void Run(const Family& f, const Row& r, RValue& result, int argc, RValue* args) {
    Result_Number(result, r.preset);
    // Handled ahead of CountOk because it accepts two counts, although its row is marked as
    // checked with two. With one argument the kind is not compared, so the id of a sprite also
    // gives 1.
    if (r.op == Op::TileExists) {
        if (argc == 2) return Exists(f, result, args);
        if (argc != 1) return Error_Report("layer_tile_exists() - takes one or two parameters");
        CRoom* room = Layer_GetTargetRoom();
        if (room && Layer_FindElement(room, Arg_GetInt32(args, 0), nullptr)) Result_Number(result, 1);
        return;
    }
    // Ahead of CountOk so that a wrong count is reported under the family's createName, not under
    // the row's name.
    if (r.op == Op::Create) return Create(f, result, argc, args);
    // For an unchecked row this passes any count. layer_sprite_x with one argument then stops at
    // the next test and answers 0 without a message, while with three arguments it runs and
    // ignores the last.
    if (!CountOk(r, argc)) return;
    // A row whose count is not checked does nothing with fewer arguments than it reads.
    if (!r.checked && argc < r.argc) return;
    if (r.notFound != kKeep) Result_Number(result, r.notFound);
    // These three do their own lookup: Destroy accepts any kind, and the other two take a layer as
    // argument 0. They must leave before ElementArg, which would read that layer as an element id.
    switch (r.op) {
        case Op::Destroy:
            return Destroy(args);
        case Op::Exists:
            return Exists(f, result, args);
        case Op::GetId:
            return GetId(f, result, args);
        default:
            break;
    }
    CLayerElement* e = ElementArg(f, args);
    if (!e) return;
    switch (r.op) {
        case Op::SetFloat:
            *FloatField(e, r.field) = Arg_GetFloat(args, 1);
            break;
        case Op::SetInt:
            *IntField(e, r.field) = Arg_GetInt32(args, 1);
            break;
        case Op::SetBlend:
            *BlendField(e) = std::uint32_t(Arg_GetInt32(args, 1));
            break;
        case Op::SetBool:
            *BoolField(e, r.field) = Arg_GetBool(args, 1);
            break;
        // Goes through a float rather than Arg_GetBool, so 0.25 and -1 both count as visible.
        case Op::SetNonZero:
            *BoolField(e, r.field) = Arg_GetFloat(args, 1) != 0; // NaN != 0
            break;
        // Layer_MoveUIElement numbers what it changes: 0 and 1 are x and y here, 2 and 3 the two
        // scales in SetTextScale. On a UI layer the element's own field is not written here, yet
        // layer_sprite_get_x and layer_text_get_x still read that field.
        case Op::SetPosition: {
            const float v = Arg_GetFloat(args, 1);
            if (OnUILayer(e))
                Layer_MoveUIElement(e, r.field == Field::X ? 0 : 1, v);
            else
                *FloatField(e, r.field) = v;
            break;
        }
        case Op::SetTextScale: {
            const float v = Arg_GetFloat(args, 1);
            if (OnUILayer(e))
                Layer_MoveUIElement(e, r.field == Field::XScale ? 2 : 3, v);
            else
                *FloatField(e, r.field) = v;
            break;
        }
        case Op::SetImageIndex:
            SetImageIndex(static_cast<CLayerSpriteElement*>(e), Arg_GetFloat(args, 1));
            break;
        case Op::SetFont:
            static_cast<CLayerTextElement*>(e)->font =
                Arg_GetRefIndex(args, 1, REFTYPE_FONT, Font_Count(), nullptr, false, false);
            break;
        case Op::SetText:
            SetText(static_cast<CLayerTextElement*>(e), Arg_GetString(args, 1));
            break;
        // alignment packs both settings into one word: the low byte is horizontal, the next byte
        // vertical. Setting horizontal 2 on 0x0100 gives 0x0102. The argument is cut to its low
        // byte, so 258 also stores 2.
        case Op::SetHAlign: {
            auto* t = static_cast<CLayerTextElement*>(e);
            t->alignment = (t->alignment & ~0xFFu) | (std::uint32_t(Arg_GetInt32(args, 1)) & 0xFFu);
            break;
        }
        // Only the low byte of the old word survives, so everything above bit 15 ends up zero. The
        // shift binds tighter than the or: vertical 1 on 0x0002 gives 0x0002 | 0x0100 = 0x0102.
        case Op::SetVAlign: {
            auto* t = static_cast<CLayerTextElement*>(e);
            t->alignment = (t->alignment & 0xFFu) | (std::uint32_t(Arg_GetInt32(args, 1)) & 0xFFu) << 8;
            break;
        }
        // Stored as given, without a check against the sprite's image. width and height are sizes
        // in the source image; the size on screen also depends on the tile's scales.
        case Op::SetRegion: {
            auto* t = static_cast<CLayerTileElement*>(e);
            t->sourceLeft = Arg_GetInt32(args, 1);
            t->sourceTop = Arg_GetInt32(args, 2);
            t->width = Arg_GetInt32(args, 3);
            t->height = Arg_GetInt32(args, 4);
            break;
        }
        case Op::GetFloat:
            Result_Number(result, *FloatField(e, r.field));
            break;
        case Op::GetInt:
            Result_Number(result, *IntField(e, r.field));
            break;
        // The conversion to double starts from the unsigned word, so a blend of 0xFFFFFFFF reads
        // as 4294967295 and not as -1.
        case Op::GetBlend:
            Result_Number(result, double(*BlendField(e)));
            break;
        case Op::GetBool:
            Result_Number(result, *BoolField(e, r.field) ? 1 : 0);
            break;
        // The result already holds the preset number, so it is released before it becomes another
        // type. This getter answers a font reference when the text is found, but the plain number
        // 0 when it is not.
        case Op::GetFont:
            result.Release();
            result.InitRef(REFTYPE_FONT, static_cast<CLayerTextElement*>(e)->font);
            break;
        // A found element always gives a string, an empty one if it has no text. An id that finds
        // nothing leaves the number 0, so a script can tell the two apart by type.
        case Op::GetText: {
            const char* text = static_cast<CLayerTextElement*>(e)->text;
            result.Release();
            result.InitUndefined();
            result.SetString(text ? text : "");
            break;
        }
        case Op::GetHAlign:
            result.Release();
            result.InitInt32(std::int32_t(static_cast<CLayerTextElement*>(e)->alignment & 0xFF));
            break;
        // The shift is done before the mask, so this picks out bits 8 to 15: 0x0102 gives 1.
        case Op::GetVAlign:
            result.Release();
            result.InitInt32(std::int32_t(static_cast<CLayerTextElement*>(e)->alignment >> 8 & 0xFF));
            break;
        // Gives a new array of four numbers, so changing it in a script does not change the tile;
        // layer_tile_region has to be called for that.
        case Op::GetRegion: {
            auto* t = static_cast<CLayerTileElement*>(e);
            const double numbers[4] = {double(t->sourceLeft), double(t->sourceTop), double(t->width),
                                       double(t->height)};
            result.Release();
            Array_CreateNumbers(result, 4, numbers);
            break;
        }
        default:
            break;
    }
}

// ---- The three families

constexpr Family kSprite = {kLayerElementSprite, "layer_sprite_create"};
// createName differs from the row's name on purpose of the messages only: scripts call
// layer_text_create, but its errors speak of layer_textitem_create.
constexpr Family kText = {kLayerElementText, "layer_textitem_create"};
constexpr Family kTile = {kLayerElementTile, "layer_tile_create"};

// The position of a row is the N of its Builtin. Name, count and behaviour are all taken from the
// same entry, so rows can be added or moved without touching anything else. Each field must be one
// that the accessors offer for sprites.
constexpr Row kSpriteRows[] = {
    {"layer_sprite_create", 4, true, -1, kKeep, Op::Create, Field::None},
    {"layer_sprite_destroy", 1, true, -1, kKeep, Op::Destroy, Field::None},
    {"layer_sprite_exists", 2, true, 0, kKeep, Op::Exists, Field::None},
    {"layer_sprite_get_id", 2, true, -1, kKeep, Op::GetId, Field::None},
    {"layer_sprite_change", 2, true, -1, kKeep, Op::SetInt, Field::Sprite},
    {"layer_sprite_index", 2, true, 0, kKeep, Op::SetImageIndex, Field::ImageIndex},
    {"layer_sprite_speed", 2, true, -1, kKeep, Op::SetFloat, Field::ImageSpeed},
    {"layer_sprite_xscale", 2, true, -1, kKeep, Op::SetFloat, Field::XScale},
    {"layer_sprite_yscale", 2, true, -1, kKeep, Op::SetFloat, Field::YScale},
    {"layer_sprite_angle", 2, true, -1, kKeep, Op::SetFloat, Field::Angle},
    {"layer_sprite_blend", 2, true, -1, kKeep, Op::SetBlend, Field::Blend},
    {"layer_sprite_alpha", 2, true, -1, kKeep, Op::SetFloat, Field::Alpha},
    {"layer_sprite_x", 2, false, 0, kKeep, Op::SetPosition, Field::X},
    {"layer_sprite_y", 2, false, 0, kKeep, Op::SetPosition, Field::Y},
    {"layer_sprite_get_sprite", 1, true, -1, kKeep, Op::GetInt, Field::Sprite},
    {"layer_sprite_get_index", 1, true, -1, kKeep, Op::GetFloat, Field::ImageIndex},
    {"layer_sprite_get_speed", 1, true, -1, 0, Op::GetFloat, Field::ImageSpeed},
    {"layer_sprite_get_xscale", 1, true, -1, 1, Op::GetFloat, Field::XScale},
    {"layer_sprite_get_yscale", 1, true, -1, 1, Op::GetFloat, Field::YScale},
    {"layer_sprite_get_angle", 1, true, -1, 0, Op::GetFloat, Field::Angle},
    {"layer_sprite_get_blend", 1, true, -1, 0, Op::GetBlend, Field::Blend},
    {"layer_sprite_get_alpha", 1, true, -1, 0, Op::GetFloat, Field::Alpha},
    {"layer_sprite_get_x", 1, true, -1, 0, Op::GetFloat, Field::X},
    {"layer_sprite_get_y", 1, true, -1, 0, Op::GetFloat, Field::Y},
};

// The fallbacks are not the same as the sprite table's: for an unknown id layer_text_get_alpha
// gives 1 where layer_sprite_get_alpha gives 0. layer_text_get_x and layer_text_get_y are
// unchecked and rely on their preset of 0.
constexpr Row kTextRows[] = {
    {"layer_text_create", 5, true, -1, kKeep, Op::Create, Field::None},
    {"layer_text_destroy", 1, true, -1, kKeep, Op::Destroy, Field::None},
    {"layer_text_exists", 2, true, 0, kKeep, Op::Exists, Field::None},
    {"layer_text_get_id", 2, true, -1, kKeep, Op::GetId, Field::None},
    {"layer_text_x", 2, false, 0, kKeep, Op::SetPosition, Field::X},
    {"layer_text_y", 2, false, 0, kKeep, Op::SetPosition, Field::Y},
    {"layer_text_xscale", 2, false, 0, kKeep, Op::SetTextScale, Field::XScale},
    {"layer_text_yscale", 2, false, 0, kKeep, Op::SetTextScale, Field::YScale},
    {"layer_text_angle", 2, true, -1, kKeep, Op::SetFloat, Field::Angle},
    {"layer_text_blend", 2, true, -1, kKeep, Op::SetBlend, Field::Blend},
    {"layer_text_alpha", 2, true, -1, kKeep, Op::SetFloat, Field::Alpha},
    {"layer_text_font", 2, true, 0, kKeep, Op::SetFont, Field::None},
    {"layer_text_xorigin", 2, true, -1, kKeep, Op::SetFloat, Field::XOrigin},
    {"layer_text_yorigin", 2, true, -1, kKeep, Op::SetFloat, Field::YOrigin},
    {"layer_text_origin", 2, true, -1, kKeep, Op::SetInt, Field::Origin},
    {"layer_text_halign", 2, true, 0, kKeep, Op::SetHAlign, Field::None},
    {"layer_text_valign", 2, true, 0, kKeep, Op::SetVAlign, Field::None},
    {"layer_text_charspacing", 2, true, -1, kKeep, Op::SetFloat, Field::CharSpacing},
    {"layer_text_linespacing", 2, true, -1, kKeep, Op::SetFloat, Field::LineSpacing},
    {"layer_text_paragraphspacing", 2, true, -1, kKeep, Op::SetFloat, Field::ParagraphSpacing},
    {"layer_text_framew", 2, true, -1, kKeep, Op::SetFloat, Field::FrameW},
    {"layer_text_frameh", 2, true, -1, kKeep, Op::SetFloat, Field::FrameH},
    {"layer_text_wrap", 2, true, -1, kKeep, Op::SetBool, Field::Wrap},
    {"layer_text_wrapmode", 2, true, -1, kKeep, Op::SetInt, Field::WrapMode},
    {"layer_text_text", 2, true, 0, kKeep, Op::SetText, Field::None},
    {"layer_text_get_x", 1, false, 0, kKeep, Op::GetFloat, Field::X},
    {"layer_text_get_y", 1, false, 0, kKeep, Op::GetFloat, Field::Y},
    {"layer_text_get_xscale", 1, true, -1, 1, Op::GetFloat, Field::XScale},
    {"layer_text_get_yscale", 1, true, -1, 1, Op::GetFloat, Field::YScale},
    {"layer_text_get_angle", 1, true, -1, 0, Op::GetFloat, Field::Angle},
    {"layer_text_get_blend", 1, true, -1, 16777215, Op::GetBlend, Field::Blend},
    {"layer_text_get_alpha", 1, true, -1, 1, Op::GetFloat, Field::Alpha},
    {"layer_text_get_font", 1, true, 0, kKeep, Op::GetFont, Field::None},
    {"layer_text_get_xorigin", 1, true, -1, 0, Op::GetFloat, Field::XOrigin},
    {"layer_text_get_yorigin", 1, true, -1, 0, Op::GetFloat, Field::YOrigin},
    {"layer_text_get_origin", 1, true, -1, 0, Op::GetInt, Field::Origin},
    {"layer_text_get_halign", 1, true, 0, kKeep, Op::GetHAlign, Field::None},
    {"layer_text_get_valign", 1, true, 0, kKeep, Op::GetVAlign, Field::None},
    {"layer_text_get_charspacing", 1, true, -1, 0, Op::GetFloat, Field::CharSpacing},
    {"layer_text_get_linespacing", 1, true, -1, 0, Op::GetFloat, Field::LineSpacing},
    {"layer_text_get_paragraphspacing", 1, true, -1, 0, Op::GetFloat, Field::ParagraphSpacing},
    {"layer_text_get_framew", 1, true, -1, kKeep, Op::GetFloat, Field::FrameW},
    {"layer_text_get_frameh", 1, true, -1, kKeep, Op::GetFloat, Field::FrameH},
    {"layer_text_get_wrap", 1, true, -1, 0, Op::GetBool, Field::Wrap},
    {"layer_text_get_wrapmode", 1, true, -1, 0, Op::GetInt, Field::WrapMode},
    {"layer_text_get_text", 1, true, 0, kKeep, Op::GetText, Field::None},
};

// x and y use SetFloat here, not SetPosition, so a tile's own fields are written on every type of
// layer.
constexpr Row kTileRows[] = {
    {"layer_tile_create", 8, true, -1, kKeep, Op::Create, Field::None},
    {"layer_tile_destroy", 1, true, -1, kKeep, Op::Destroy, Field::None},
    {"layer_tile_exists", 2, true, 0, kKeep, Op::TileExists, Field::None},
    {"layer_tile_change", 2, true, -1, kKeep, Op::SetInt, Field::Sprite},
    {"layer_tile_region", 5, true, -1, kKeep, Op::SetRegion, Field::None},
    {"layer_tile_visible", 2, true, -1, kKeep, Op::SetNonZero, Field::Visible},
    {"layer_tile_x", 2, true, -1, kKeep, Op::SetFloat, Field::X},
    {"layer_tile_y", 2, true, -1, kKeep, Op::SetFloat, Field::Y},
    {"layer_tile_xscale", 2, true, -1, kKeep, Op::SetFloat, Field::XScale},
    {"layer_tile_yscale", 2, true, -1, kKeep, Op::SetFloat, Field::YScale},
    {"layer_tile_blend", 2, true, -1, kKeep, Op::SetBlend, Field::Blend},
    {"layer_tile_alpha", 2, true, -1, kKeep, Op::SetFloat, Field::Alpha},
    {"layer_tile_get_sprite", 1, true, -1, kKeep, Op::GetInt, Field::Sprite},
    {"layer_tile_get_region", 1, true, -1, kKeep, Op::GetRegion, Field::None},
    {"layer_tile_get_visible", 1, true, -1, 0, Op::GetBool, Field::Visible},
    {"layer_tile_get_x", 1, true, -1, 0, Op::GetFloat, Field::X},
    {"layer_tile_get_y", 1, true, -1, 0, Op::GetFloat, Field::Y},
    {"layer_tile_get_xscale", 1, true, -1, 1, Op::GetFloat, Field::XScale},
    {"layer_tile_get_yscale", 1, true, -1, 1, Op::GetFloat, Field::YScale},
    {"layer_tile_get_blend", 1, true, -1, 0, Op::GetBlend, Field::Blend},
    {"layer_tile_get_alpha", 1, true, -1, 0, Op::GetFloat, Field::Alpha},
};

// One built-in per row: the family and the row index are the template's arguments.
template <int F, int N> void Builtin(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Only the branch of this F is instantiated. That matters because the tables differ in length:
    // the text table has rows whose index lies past the end of the sprite table, and indexing that
    // table with them would not compile.
    if constexpr (F == 0) Run(kSprite, kSpriteRows[N], result, argc, args);
    if constexpr (F == 1) Run(kText, kTextRows[N], result, argc, args);
    if constexpr (F == 2) Run(kTile, kTileRows[N], result, argc, args);
}

// The comma fold calls add once per row, in table order. rows must be the table that Builtin uses
// for the same F, or a name would be registered with the behaviour of another family's row.
template <int F, std::size_t... N> void AddRows(BuiltinRowSink add, const Row* rows, std::index_sequence<N...>) {
    (add(rows[N].name, &Builtin<F, int(N)>, rows[N].argc), ...);
}

} // namespace
} // namespace layer_elements

// The numbers 0, 1 and 2 have to agree with the branches in Builtin. The index sequences come from
// the table sizes, so a new row is registered without any change here.
void Function_LayerElements_Register(BuiltinRowSink add) {
    using namespace layer_elements;
    AddRows<0>(add, kSpriteRows, std::make_index_sequence<std::size(kSpriteRows)>());
    AddRows<1>(add, kTextRows, std::make_index_sequence<std::size(kTextRows)>());
    AddRows<2>(add, kTileRows, std::make_index_sequence<std::size(kTileRows)>());
}

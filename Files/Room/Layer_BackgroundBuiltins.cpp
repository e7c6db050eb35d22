// The background element built-ins: create, destroy and find a layer's background, and read or
// change each property of its data block. A property acts only on an element whose kind is
// exactly a background (one queued for destruction no longer is) and that has data.
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Services.h"

#include <cmath>
#include <strings.h>

namespace layer_background {
namespace {

// Gives scripts control of a layer's backgrounds. Each built-in writes a fallback answer into
// result first, then checks its argument count, and only then looks up the layer or element in the
// target room, so an early return still leaves a defined answer. The plain properties share one
// setter and one getter template, instantiated per Field and described by the kFields row of the
// same index. The sprite has its own pair because it is answered as a reference. Nothing is cached
// between calls: the state lives in the element's data block, and the table at the end ties script
// names to functions.
bool Count(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// The background data of the element of argument 0, or null.
BackgroundData* DataArg(RValue* args) {
    const std::int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    CLayerElement* e = Layer_FindElement(room, id, nullptr);
    // The kind test has to come before the cast, since other element kinds are not
    // CLayerBackgroundElement. The data pointer returned below may itself be null, so callers make
    // one null test for all the ways of missing.
    if (!e || e->kind != kLayerElementBackground) return nullptr;
    return static_cast<CLayerBackgroundElement*>(e)->data;
}

// The enumerator's value is the row number in kFields, so both must keep the same order. Alpha is
// 6 and picks the seventh row, layer_background_alpha.
enum class Field { Visible, HTiled, VTiled, Stretch, XScale, YScale, Alpha, Speed, Blend, Index };
// The names here are used only in the wrong-count error. The names scripts call come from the
// table in the registrar, so a rename has to be made in both places.
struct FieldRow {
    const char* setter;
    const char* getter;
    double fallback; // what a getter answers without a background
};
constexpr FieldRow kFields[] = {
    {"layer_background_visible", "layer_background_get_visible", 1},
    {"layer_background_htiled", "layer_background_get_htiled", 0},
    {"layer_background_vtiled", "layer_background_get_vtiled", 0},
    {"layer_background_stretch", "layer_background_get_stretch", 0},
    {"layer_background_xscale", "layer_background_get_xscale", 1},
    {"layer_background_yscale", "layer_background_get_yscale", 1},
    {"layer_background_alpha", "layer_background_get_alpha", 0},
    {"layer_background_speed", "layer_background_get_speed", 0},
    {"layer_background_blend", "layer_background_get_blend", 0},
    {"layer_background_index", "layer_background_get_index", -1},
};

template <Field F> void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // A setter answers -1 on success as well, so a script cannot tell from the result whether a
    // background was found.
    Result_Number(result, -1);
    if (!Count(argc, 2, kFields[int(F)].setter)) return;
    BackgroundData* d = DataArg(args);
    if (!d) return;
    // F is a template argument, so each instantiation only ever takes one of these branches.
    switch (F) {
        case Field::Visible:
            d->visible = Arg_GetBool(args, 1);
            break;
        case Field::HTiled:
            d->htiled = Arg_GetBool(args, 1);
            break;
        case Field::VTiled:
            d->vtiled = Arg_GetBool(args, 1);
            break;
        case Field::Stretch:
            d->stretch = Arg_GetBool(args, 1);
            break;
        case Field::XScale:
            d->xscale = Arg_GetFloat(args, 1);
            break;
        case Field::YScale:
            d->yscale = Arg_GetFloat(args, 1);
            break;
        case Field::Alpha:
            d->alpha = Arg_GetFloat(args, 1);
            break;
        case Field::Speed:
            d->imageSpeed = Arg_GetFloat(args, 1);
            break;
        case Field::Blend:
            // The cast keeps all 32 bits: -1 becomes 0xFFFFFFFF, the value F_Create starts with.
            d->blend = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
            break;
        case Field::Index: {
            // Wrapped into the frames of the current sprite; kept as given without one.
            float v = Arg_GetFloat(args, 1);
            // The count comes from the sprite set at this moment. F_Sprite does not wrap the index
            // again, so a script changing both should set the sprite first.
            const int frames = Sprite_GetElementFrameCount(d->sprite);
            if (frames > 0) {
                // fmod keeps the sign of its first operand, hence the correction below. With 4
                // frames, 9.5 becomes 1.5, while -1 stays -1 and is then raised to 3.
                v = std::fmod(v, static_cast<float>(frames));
                if (v < 0) v += static_cast<float>(frames);
            }
            d->imageIndex = v;
            break;
        }
    }
}

template <Field F> void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    if (!Count(argc, 1, kFields[int(F)].getter)) return;
    // From here a miss answers the property's own fallback instead of -1: a wrong count gives -1
    // for xscale, but an unknown element gives 1.
    Result_Number(result, kFields[int(F)].fallback);
    BackgroundData* d = DataArg(args);
    if (!d) return;
    double v = 0;
    switch (F) {
        case Field::Visible:
            v = d->visible;
            break;
        case Field::HTiled:
            v = d->htiled;
            break;
        case Field::VTiled:
            v = d->vtiled;
            break;
        case Field::Stretch:
            v = d->stretch;
            break;
        case Field::XScale:
            v = d->xscale;
            break;
        case Field::YScale:
            v = d->yscale;
            break;
        case Field::Alpha:
            v = d->alpha;
            break;
        case Field::Speed:
            v = d->imageSpeed;
            break;
        case Field::Blend:
            v = d->blend;
            break;
        case Field::Index:
            v = d->imageIndex;
            break;
    }
    Result_Number(result, v);
}

// Registered under two names, layer_background_sprite and layer_background_change; the count error
// gives the first for both. Only the sprite changes, and the image index stays as it was.
QF_BUILTIN(F_Sprite) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_background_sprite")) return;
    if (BackgroundData* d = DataArg(args))
        d->sprite = Arg_GetRefIndexValidated(args, 1, REFTYPE_SPRITE, nullptr, true, false);
}
QF_BUILTIN(F_GetSprite) {
    // The old value of result is released before it is overwritten with a reference. Reference -1
    // remains the answer when the count is wrong or there is no background.
    result.Release();
    result.InitRef(REFTYPE_SPRITE, -1);
    if (!Count(argc, 1, "layer_background_get_sprite")) return;
    if (BackgroundData* d = DataArg(args)) result.InitRef(REFTYPE_SPRITE, d->sprite);
}

QF_BUILTIN(F_Create) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_background_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Error_Report("layer_background_create() - could not find specified layer in current room");
        return;
    }
    auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    // A taken element may already carry a data block. It is reused, and the assignment below
    // resets it so that no property of an earlier use shows through.
    if (!e->data) e->data = new BackgroundData;
    *e->data = BackgroundData{};
    e->data->sprite = Arg_GetInt32(args, 1);
    // This and the speed replace the defaults just assigned, so they must stay after the reset.
    e->data->blend = 0xFFFFFFFF;
    e->data->imageSpeed = 1;
    // Without a name the element can never match in the first search of F_GetId; only the search
    // from the end finds it.
    e->name = nullptr;
    e->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, e, false);
    // Only the room in play needs runtime state now. In another room the element is just linked
    // into its layer.
    if (room == Run_Room) Layer_InitElementRuntime(room, layer, e);
    Result_Number(result, e->id);
}

QF_BUILTIN(F_Destroy) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_background_destroy")) return;
    const std::int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    // A room not in play loses the element at once. In the running room it is only queued, so it
    // stays in the layer's list for a while, but DataArg and F_Exists no longer take it for a
    // background.
    if (room != Run_Room) {
        Layer_RemoveElementById(room, id, true, false, true);
        return;
    }
    if (CLayerElement* e = Layer_FindElement(room, id, nullptr)) Layer_QueueElementDestroy(e);
}

QF_BUILTIN(F_Exists) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_background_exists")) return;
    // Past the count check, a missing layer, an unknown id and an element of another kind all
    // answer 0; -1 means only a wrong count.
    Result_Number(result, 0);
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const std::int32_t id = Arg_GetInt32(args, 1);
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->id == id) {
            // The first element with the id settles the answer, whatever its kind.
            Result_Number(result, e->kind == kLayerElementBackground ? 1 : 0);
            return;
        }
}

QF_BUILTIN(F_GetId) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_background_get_id")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    // The room's own background carries its layer's name; later ones are found from the end.
    if (layer->name)
        for (CLayerElement* e = layer->first; e; e = e->next)
            if (e->name && strcasecmp(e->name, layer->name) == 0) {
                if (e->kind == kLayerElementBackground) return Result_Number(result, e->id);
                // An element that has the layer's name but is no background ends this search, and
                // the one below takes over.
                break;
            }
    // If this finds nothing either, the -1 set at the top remains.
    for (CLayerElement* e = layer->last; e; e = e->prev)
        if (e->kind == kLayerElementBackground) return Result_Number(result, e->id);
}

} // namespace
} // namespace layer_background

void Function_LayerBackground_Register(BuiltinRowSink add) {
    using namespace layer_background;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"layer_background_get_id", &F_GetId, 1},
        {"layer_background_exists", &F_Exists, 2},
        {"layer_background_create", &F_Create, 2},
        {"layer_background_destroy", &F_Destroy, 1},
        {"layer_background_visible", &F_Set<Field::Visible>, 2},
        {"layer_background_change", &F_Sprite, 2},
        {"layer_background_sprite", &F_Sprite, 2},
        {"layer_background_htiled", &F_Set<Field::HTiled>, 2},
        {"layer_background_vtiled", &F_Set<Field::VTiled>, 2},
        {"layer_background_stretch", &F_Set<Field::Stretch>, 2},
        {"layer_background_yscale", &F_Set<Field::YScale>, 2},
        {"layer_background_xscale", &F_Set<Field::XScale>, 2},
        {"layer_background_blend", &F_Set<Field::Blend>, 2},
        {"layer_background_alpha", &F_Set<Field::Alpha>, 2},
        {"layer_background_index", &F_Set<Field::Index>, 2},
        {"layer_background_speed", &F_Set<Field::Speed>, 2},
        {"layer_background_get_visible", &F_Get<Field::Visible>, 1},
        {"layer_background_get_sprite", &F_GetSprite, 1},
        {"layer_background_get_htiled", &F_Get<Field::HTiled>, 1},
        {"layer_background_get_vtiled", &F_Get<Field::VTiled>, 1},
        {"layer_background_get_stretch", &F_Get<Field::Stretch>, 1},
        {"layer_background_get_yscale", &F_Get<Field::YScale>, 1},
        {"layer_background_get_xscale", &F_Get<Field::XScale>, 1},
        {"layer_background_get_blend", &F_Get<Field::Blend>, 1},
        {"layer_background_get_alpha", &F_Get<Field::Alpha>, 1},
        {"layer_background_get_index", &F_Get<Field::Index>, 1},
        {"layer_background_get_speed", &F_Get<Field::Speed>, 1},
    };
    // The table is local and gone after this call, but the names are string literals and the
    // functions static code, so the sink may keep both pointers.
    for (const Row& r : rows) add(r.name, r.function, r.argc);
}

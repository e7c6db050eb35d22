// The particle system element built-ins: read and change the position, scale, angle, blend colour
// and alpha with which a layer draws its system, and find an element's system and asset. They act
// only on an element whose kind is exactly a particle system (one queued for destruction is not).
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Particle/Particle.h"
#include "Files/Room/Layer_Internal.h"

#include <strings.h>

namespace layer_particle {
namespace {

// Every caller stores its default answer in result before this check, so a wrong count leaves the
// script with that default as well as the reported error.
bool Count(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// Gives null when there is no target room, the id is unknown or the element is of another kind.
// The downcast relies on the kind test, because the element pools create a CLayerParticleElement
// for exactly that kind.
CLayerParticleElement* ElementArg(RValue* args) {
    const std::int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    CLayerElement* e = room ? Layer_FindElement(room, id, nullptr) : nullptr;
    return e && e->kind == kLayerElementParticle ? static_cast<CLayerParticleElement*>(e) : nullptr;
}

// The numeric value of each entry is its row in kFields, so the two lists must keep the same
// order.
enum class Field { X, Y, XScale, YScale, Angle, Blend, Alpha };
struct FieldRow {
    const char* setter;
    const char* getter;
    double fallback; // what a getter answers without an element
};
// Indexed by Field: XScale is 2, so row 2 supplies its two names and the fallback of 1. A row out
// of place would pair a field with another's names and fallback.
constexpr FieldRow kFields[] = {
    {"layer_particle_x", "layer_particle_get_x", 0},
    {"layer_particle_y", "layer_particle_get_y", 0},
    {"layer_particle_xscale", "layer_particle_get_xscale", 1},
    {"layer_particle_yscale", "layer_particle_get_yscale", 1},
    {"layer_particle_angle", "layer_particle_get_angle", 0},
    {"layer_particle_blend", "layer_particle_get_blend", 0},
    {"layer_particle_alpha", "layer_particle_get_alpha", 0},
};

// Blend yields null because it is an integer colour, not a float. F_Set and F_Get test for Blend
// before they dereference the pointer.
float* FloatField(CLayerParticleElement* e, Field f) {
    switch (f) {
        case Field::X:
            return &e->x;
        case Field::Y:
            return &e->y;
        case Field::XScale:
            return &e->xscale;
        case Field::YScale:
            return &e->yscale;
        case Field::Angle:
            return &e->angle;
        case Field::Alpha:
            return &e->alpha;
        case Field::Blend:
            break;
    }
    return nullptr;
}

// One instantiation serves each field. The result is -1 even on success, and a missing element is
// ignored without an error.
template <Field F> void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    if (!Count(argc, 2, kFields[int(F)].setter)) return;
    CLayerParticleElement* e = ElementArg(args);
    if (!e) return;
    // The colour is read as a signed integer and stored as the same 32 bits unsigned: a converted
    // -1 is kept as 4294967295, which is also what the getter returns.
    if (F == Field::Blend)
        e->blend = std::uint32_t(Arg_GetInt32(args, 1));
    else
        *FloatField(e, F) = Arg_GetFloat(args, 1);
}

// Has two failure answers: -1 for a wrong argument count, and the field's fallback when no element
// is found. Without an element the x scale reads 1 and the alpha 0.
template <Field F> void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    if (!Count(argc, 1, kFields[int(F)].getter)) return;
    Result_Number(result, kFields[int(F)].fallback);
    CLayerParticleElement* e = ElementArg(args);
    if (!e) return;
    Result_Number(result, F == Field::Blend ? double(e->blend) : double(*FloatField(e, F)));
}

// Takes a layer and an element name, and leaves -1 when either cannot be resolved.
QF_BUILTIN(F_GetId) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_particle_get_id")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    if (!layer) return;
    const char* name = Arg_GetString(args, 1);
    if (!name) return;
    // The first name match ends the search, whatever its kind. If a sprite element "Smoke" comes
    // before a particle element "smoke", the answer is -1. Unnamed elements are passed over.
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->name && strcasecmp(e->name, name) == 0) {
            if (e->kind == kLayerElementParticle) Result_Number(result, e->id);
            return;
        }
}

// Answers with a typed reference even on failure, where its index is -1, unlike the field getters,
// which give plain numbers.
QF_BUILTIN(F_GetInstance) {
    result.Release();
    result.InitRef(REFTYPE_PARTICLE_SYSTEM_INSTANCE, -1);
    if (!Count(argc, 1, "layer_particle_get_instance")) return;
    if (CLayerParticleElement* e = ElementArg(args))
        result.InitRef(REFTYPE_PARTICLE_SYSTEM_INSTANCE, e->systemInstance);
}

// Goes from the element to its live system and from there to the asset that system records. It
// stays at -1 if the element has no system or the system can no longer be found.
QF_BUILTIN(F_GetSystem) {
    result.Release();
    result.InitRef(REFTYPE_PARTICLE_SYSTEM_RESOURCE, -1);
    if (!Count(argc, 1, "layer_particle_get_system")) return;
    CLayerParticleElement* e = ElementArg(args);
    const CParticleSystem* s = e && e->systemInstance != -1 ? ParticleSystem_Find(e->systemInstance) : nullptr;
    if (s) result.InitRef(REFTYPE_PARTICLE_SYSTEM_RESOURCE, s->asset);
}

} // namespace
} // namespace layer_particle

// The argument counts here must agree with those each function checks itself, and the names with
// the ones in kFields, which are used in error messages.
void Function_LayerParticle_Register(BuiltinRowSink add) {
    using namespace layer_particle;
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"layer_particle_get_id", &F_GetId, 2},
        {"layer_particle_get_instance", &F_GetInstance, 1},
        {"layer_particle_get_system", &F_GetSystem, 1},
        {"layer_particle_x", &F_Set<Field::X>, 2},
        {"layer_particle_y", &F_Set<Field::Y>, 2},
        {"layer_particle_xscale", &F_Set<Field::XScale>, 2},
        {"layer_particle_yscale", &F_Set<Field::YScale>, 2},
        {"layer_particle_angle", &F_Set<Field::Angle>, 2},
        {"layer_particle_blend", &F_Set<Field::Blend>, 2},
        {"layer_particle_alpha", &F_Set<Field::Alpha>, 2},
        {"layer_particle_get_x", &F_Get<Field::X>, 1},
        {"layer_particle_get_y", &F_Get<Field::Y>, 1},
        {"layer_particle_get_xscale", &F_Get<Field::XScale>, 1},
        {"layer_particle_get_yscale", &F_Get<Field::YScale>, 1},
        {"layer_particle_get_angle", &F_Get<Field::Angle>, 1},
        {"layer_particle_get_blend", &F_Get<Field::Blend>, 1},
        {"layer_particle_get_alpha", &F_Get<Field::Alpha>, 1},
    };
    // The rows are gone when this returns, but the names are string literals and last for the
    // whole run.
    for (const Row& r : rows) add(r.name, r.function, r.argc);
}

// The particle built-ins. Compiled scripts call built-ins by id, so the registration order at the
// end of this file is binding; a colour and a color name share one body.
// Sections:
//   Arguments          the reference checks of systems, emitters, types, assets and layers
//   Types              part_type_*
//   Assets             particle_add, particle_delete, particle_exists, the info structs
//   Systems            part_system_*
//   Particles          part_particles_*
//   Emitters           part_emitter_*
//   Effects            effect_*
//   Registrar          Function_Particle_Register
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Sprite_Services.h"

#include "Files/Code/Array.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// ---- Arguments

bool SystemExists(std::int32_t id) {
    // Gives Arg_GetRefIndexValidated a function for its existence check, so the system table is
    // asked by id. That table has a sorted part besides the direct slots, so one pointer array
    // with a count, as TypeArg passes, would not cover it.
    return ParticleSystem_Exists(id);
}
bool AssetExists(std::int32_t id) {
    return ParticleSystemAsset_Exists(id);
}

// Null when the argument names no running system, so each caller tests the result before using it.
// The id is looked up again because the argument check returns an index, not the object.
CParticleSystem* SystemArg(RValue* args, int i) {
    const int id = Arg_GetRefIndexValidated(args, i, REFTYPE_PARTICLE_SYSTEM_INSTANCE, &SystemExists, false, false);
    return ParticleSystem_Find(id);
}
// A type index that names a live type, or -1 (reported).
int TypeArg(RValue* args, int i) {
    // The check gets the table's size and its raw pointers. Both are taken afresh on each call,
    // since a vector that grows may move its storage.
    auto& types = g_Particles.types;
    const int t = Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_TYPE, int(types.size()),
                                  reinterpret_cast<void* const*>(types.data()), false, false);
    // An index that names no type becomes -1 here, so callers need only compare the result with 0.
    return ParticleType_Exists(t) ? t : -1;
}
// Reads the index without a table to check it against. Used where a type need not exist:
// part_type_exists has to answer for a missing one, and step and death types are handed on as
// given.
int TypeUnchecked(RValue* args, int i) {
    return Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_TYPE, 0, nullptr, true, false);
}
// An emitter slot of the system, reported when the index lies outside them. A destroyed emitter's
// slot passes: the operations then leave it alone.
int EmitterArg(CParticleSystem* s, RValue* args, int i) {
    // The slot count alone bounds the index, as no pointer table is passed. With 3 slots, 0 to 2
    // pass and 3 gives -1. Whether the emitter in the slot still exists is for ParticleEmitter_Get
    // to tell.
    const int n = int(s->emitters.size());
    const int e = Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_EMITTER, n, nullptr, false, false);
    return e >= 0 && e < n ? e : -1;
}
int EmitterUnchecked(RValue* args, int i) {
    return Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_EMITTER, 0, nullptr, true, false);
}
const CParticleSystemAsset* AssetArg(RValue* args, int i) {
    return ParticleSystemAsset_Get(
        Arg_GetRefIndexValidated(args, i, REFTYPE_PARTICLE_SYSTEM_RESOURCE, &AssetExists, false, false));
}
// A layer by id or name in the layer target room, reported when missing.
CLayer* LayerArg(RValue* args, int i) {
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, i);
    if (layer) return layer;
    // The message depends on how the script named the layer: a string is printed as a name,
    // anything else as an integer id. Argument numbers in messages count from 1, hence i + 1.
    if (args[i].Kind() == VALUE_STRING)
        Error_Report("%s invalid argument %d layer name (%s) does not exist", Builtin_CurrentName(), i + 1,
                     Arg_GetString(args, i));
    else
        Error_Report("%s invalid argument %d layer ID (%d) does not exist", Builtin_CurrentName(), i + 1,
                     Arg_GetInt32(args, i));
    return nullptr;
}
void Result_Ref(RValue& result, std::uint32_t type, std::int32_t index) {
    // The old value is released before the slot is overwritten. F_System and F_SystemCreateLayer
    // rely on this when they set a default first and the real reference later.
    result.Release();
    result.InitRef(type, index);
}
std::int64_t RefCode(std::uint32_t type, std::int32_t index) {
    // The type code goes in the upper 32 bits and the index in the lower 32, the layout that
    // RefKey takes apart again. Going through uint32_t stops a negative index from filling the
    // upper half with ones: a type code of 3 with index -1 gives 0x00000003FFFFFFFF.
    return std::int64_t(std::uint64_t(type) << 32 | std::uint32_t(index));
}

// ---- Types

QF_BUILTIN(F_TypeCreate) {
    Result_Ref(result, REFTYPE_PARTICLE_TYPE, ParticleType_Create());
}
QF_BUILTIN(F_TypeDestroy) {
    const int t = TypeArg(args, 0);
    if (t >= 0) ParticleType_Destroy(t);
}
QF_BUILTIN(F_TypeExists) {
    Result_Number(result, ParticleType_Exists(TypeUnchecked(args, 0)) ? 1 : 0);
}
QF_BUILTIN(F_TypeClear) {
    const int t = TypeArg(args, 0);
    if (t >= 0) ParticleType_Clear(t);
}

// The setters: the type, then numbers, bools or integers in argument order.
enum class TypeSetter {
    Shape,
    Sprite,
    Subimage,
    Size,
    SizeX,
    SizeY,
    Scale,
    Life,
    Step,
    Death,
    Speed,
    Direction,
    Orientation,
    Gravity,
    ColourMix,
    ColourRGB,
    ColourHSV,
    Colour1,
    Colour2,
    Colour3,
    Alpha1,
    Alpha2,
    Alpha3,
    Blend
};
// S is fixed at compile time, so each setter is a function of its own with the plain built-in
// signature that the registrar's table needs, and its switch takes just one case. The type is
// args[0] in all of them; a bad one ends the call before any other argument is read.
template <TypeSetter S> void F_TypeSet(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int t = TypeArg(args, 0);
    if (t < 0) return;
    auto r = [args](int i) { return Arg_GetFloat(args, i); };
    auto n = [args](int i) { return Arg_GetInt32(args, i); };
    auto b = [args](int i) { return Arg_GetBool(args, i); };
    // Reads count colour words from argument 1 on and passes the mode with them. Six is the
    // largest count used below, for the two range modes.
    auto colours = [&](int mode, int count) {
        std::int32_t words[6];
        for (int i = 0; i < count; ++i) words[i] = n(1 + i);
        ParticleType_SetColours(t, mode, words, count);
    };
    switch (S) {
        case TypeSetter::Shape:
            return ParticleType_SetShape(t, n(1));
        case TypeSetter::Sprite: {
            // Any index of the sprite table; a deleted sprite's makes the particles draw nothing.
            const int sprite = Arg_GetRefIndex(args, 1, REFTYPE_SPRITE, Sprite_Count(), nullptr, false, false);
            if (sprite < 0 || sprite >= Sprite_Count()) return;
            return ParticleType_SetSprite(t, sprite, b(2), b(3), b(4));
        }
        case TypeSetter::Subimage:
            return ParticleType_SetSubimage(t, n(1));
        case TypeSetter::Size:
            return ParticleType_SetSize(t, r(1), r(2), r(3), r(4));
        case TypeSetter::SizeX:
            return ParticleType_SetSizeX(t, r(1), r(2), r(3), r(4));
        case TypeSetter::SizeY:
            return ParticleType_SetSizeY(t, r(1), r(2), r(3), r(4));
        case TypeSetter::Scale:
            return ParticleType_SetScale(t, r(1), r(2));
        case TypeSetter::Life:
            return ParticleType_SetLife(t, n(1), n(2));
        case TypeSetter::Step:
            // The particle count comes before the type in the script call, and
            // ParticleType_SetStep takes them in that order too. The type to spawn may be missing
            // at this point, so its index is not checked.
            return ParticleType_SetStep(t, n(1), TypeUnchecked(args, 2));
        case TypeSetter::Death:
            return ParticleType_SetDeath(t, n(1), TypeUnchecked(args, 2));
        case TypeSetter::Speed:
            return ParticleType_SetSpeed(t, r(1), r(2), r(3), r(4));
        case TypeSetter::Direction:
            return ParticleType_SetDirection(t, r(1), r(2), r(3), r(4));
        case TypeSetter::Orientation:
            return ParticleType_SetOrientation(t, r(1), r(2), r(3), r(4), b(5));
        case TypeSetter::Gravity:
            return ParticleType_SetGravity(t, r(1), r(2));
        case TypeSetter::ColourMix:
            // The mode numbers are those of ParticleType_SetColours: 5 mixes two colours, 3 and 4
            // take six words for their ranges, and 0 to 2 take one to three colours.
            return colours(5, 2);
        case TypeSetter::ColourRGB:
            return colours(3, 6);
        case TypeSetter::ColourHSV:
            return colours(4, 6);
        case TypeSetter::Colour1:
            return colours(0, 1);
        case TypeSetter::Colour2:
            return colours(1, 2);
        case TypeSetter::Colour3:
            return colours(2, 3);
        case TypeSetter::Alpha1:
            return ParticleType_SetAlpha1(t, r(1));
        case TypeSetter::Alpha2:
            return ParticleType_SetAlpha2(t, r(1), r(2));
        case TypeSetter::Alpha3:
            return ParticleType_SetAlpha3(t, r(1), r(2), r(3));
        case TypeSetter::Blend:
            return ParticleType_SetBlend(t, b(1));
    }
}

// ---- Assets

// Reads a struct into a new asset; every fault reports one error and leaves nothing behind.
class AssetReader {
public:
    explicit AssetReader(const char* name) : m_name(name) {}
    // What a member still holds here was never handed over, which happens when Read failed midway.
    // Read and ReadEmitter clear each member as soon as a table or the asset has taken its object,
    // so after a success there is nothing left to free.
    ~AssetReader() {
        delete m_emitter;
        if (m_type >= 0) ParticleType_Destroy(m_type);
        ParticleSystemAsset_Free(m_asset);
    }
    int Read(ZDObjectBase* object);

private:
    enum Want { kNumber, kBool, kString };
    const char* m_name;
    CParticleSystemAsset* m_asset = nullptr;
    CParticleEmitterAsset* m_emitter = nullptr;
    int m_type = -1;
    std::string m_prefix; // "emitters[n]." or "emitters[n].parttype."

    // Returns false in every case, so a caller can report and stop in one return. The prefix turns
    // the key into a full path, such as "emitters[2].parttype.shape".
    bool Fail(const char* key, const char* ending, const RValue* v) {
        Error_Report("%s %s%s invalid type (%s) needs to be %s", m_name, m_prefix.c_str(), key, v->KindName(), ending);
        return false;
    }
    // A number key: a real value only. Absent keys leave *out alone.
    bool Number(ZDObjectBase* o, const char* key, double* out) {
        const RValue* v = o->FindMember(key);
        // An absent key counts as success: the long && chains go on and the default stays in
        // place.
        if (!v) return true;
        if (v->Kind() != VALUE_REAL) return Fail(key, "a number", v);
        *out = v->val;
        return true;
    }
    bool Bool(ZDObjectBase* o, const char* key, bool* out) {
        const RValue* v = o->FindMember(key);
        if (!v) return true;
        // A real counts as a bool here, with every value but 0 true, so 0.5 gives true. Both kinds
        // are read from the same val field.
        if (v->Kind() == VALUE_BOOL || v->Kind() == VALUE_REAL) {
            *out = v->val != 0;
            return true;
        }
        return Fail(key, "a bool", v);
    }
    template <typename T> bool Num(ZDObjectBase* o, const char* key, T* out) {
        // Starts from the current value, so an absent key writes back what was there; a float goes
        // to double and back unchanged.
        double d = double(*out);
        if (!Number(o, key, &d)) return false;
        *out = T(d);
        return true;
    }
    bool Int(ZDObjectBase* o, const char* key, std::int32_t* out) {
        // NaN becomes 0; other numbers lose their fraction and are held to the 32-bit range, since
        // converting a double outside it is undefined. So -3.9 gives -3 and 1e12 gives 2147483647.
        double d = *out;
        if (!Number(o, key, &d)) return false;
        *out = d == d ? std::int32_t(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0)) : 0;
        return true;
    }
    // Called after Int has stored the value, so a bad one already sits in the new object; the
    // false return then fails the whole read, and the object is thrown away with it. Both ends of
    // the range are allowed.
    bool Range(const char* key, int value, int low, int high, const char* what) {
        if (value >= low && value <= high) return true;
        Error_Report("%s %s%s invalid value (%d) needs to be a valid %s", m_name, m_prefix.c_str(), key, value, what);
        return false;
    }
    bool RefKey(ZDObjectBase* o, const char* key, std::uint32_t type, const char* ending, std::int32_t* out) {
        const RValue* v = o->FindMember(key);
        if (!v) return true;
        // The upper half of a reference is its type code and must match exactly; a plain number is
        // refused. The index in the lower half is taken without asking whether it exists.
        if (v->Kind() != VALUE_REF || std::uint32_t(std::uint64_t(v->v64) >> 32) != type) return Fail(key, ending, v);
        *out = std::int32_t(v->v64);
        return true;
    }
    bool ReadType(ZDObjectBase* o);
    bool ReadEmitter(ZDObjectBase* o);
};

bool AssetReader::ReadType(ZDObjectBase* o) {
    // Stored in m_type at once, so that a return false below leaves the new type to the
    // destructor. Keys are written straight into the live type, and those missing from the struct
    // keep the values ParticleType_Create gave.
    m_type = ParticleType_Create();
    CParticleType& t = *ParticleType_Get(m_type);
    if (!RefKey(o, "sprite", REFTYPE_SPRITE, "a sprite ref", &t.sprite) || !Int(o, "frame", &t.frame) ||
        !Bool(o, "animate", &t.animate) || !Bool(o, "stretch", &t.stretch) || !Bool(o, "random", &t.random) ||
        !Int(o, "shape", &t.shape) || !Range("shape", t.shape, 0, 13, "particle shape constant"))
        return false;
    struct FloatKey {
        const char* key;
        float* field;
    };
    const FloatKey sizes[] = {{"size_xmin", &t.size_xmin},
                              {"size_xmax", &t.size_xmax},
                              {"size_ymin", &t.size_ymin},
                              {"size_ymax", &t.size_ymax},
                              {"size_xincr", &t.size_xincr},
                              {"size_yincr", &t.size_yincr},
                              {"size_xwiggle", &t.size_xwiggle},
                              {"size_ywiggle", &t.size_ywiggle},
                              {"xscale", &t.xscale},
                              {"yscale", &t.yscale}};
    for (const FloatKey& k : sizes)
        if (!Num(o, k.key, k.field)) return false;
    if (!Int(o, "life_min", &t.life_min) || !Int(o, "life_max", &t.life_max) ||
        !RefKey(o, "death_type", REFTYPE_PARTICLE_TYPE, "a particle type ref", &t.death_type) ||
        !Int(o, "death_number", &t.death_number) ||
        !RefKey(o, "step_type", REFTYPE_PARTICLE_TYPE, "a particle type ref", &t.step_type) ||
        !Int(o, "step_number", &t.step_number))
        return false;
    const FloatKey motion[] = {
        {"speed_min", &t.speed_min},       {"speed_max", &t.speed_max},   {"speed_incr", &t.speed_incr},
        {"speed_wiggle", &t.speed_wiggle}, {"dir_min", &t.dir_min},       {"dir_max", &t.dir_max},
        {"dir_incr", &t.dir_incr},         {"dir_wiggle", &t.dir_wiggle}, {"grav_amount", &t.grav_amount},
        {"grav_dir", &t.grav_dir},         {"ang_min", &t.ang_min},       {"ang_max", &t.ang_max},
        {"ang_incr", &t.ang_incr},         {"ang_wiggle", &t.ang_wiggle}};
    for (const FloatKey& k : motion)
        if (!Num(o, k.key, k.field)) return false;
    if (!Bool(o, "ang_relative", &t.ang_relative)) return false;
    // Mode 2 is three colours, however many colour keys the struct has: a missing one keeps the
    // type's present colour. Only color1 to color3 are read.
    t.color_mode = 2;
    const char* colourKeys[3] = {"color1", "color2", "color3"};
    for (int k = 0; k < 3; ++k) {
        double d = t.color[k];
        if (!Number(o, colourKeys[k], &d)) return false;
        // Keeps the low 32 bits by way of int64_t, so a colour with its top bit set survives:
        // 4294967295 becomes 0xFFFFFFFF, stored as -1. NaN and sizes of 9.2e18 or more, which
        // int64_t might not hold, give 0.
        t.color[k] = std::int32_t(std::uint32_t(std::int64_t(d == d && std::fabs(d) < 9.2e18 ? d : 0)));
    }
    return Num(o, "alpha1", &t.alpha1) && Num(o, "alpha2", &t.alpha2) && Num(o, "alpha3", &t.alpha3) &&
           Bool(o, "additive", &t.additive);
}

bool AssetReader::ReadEmitter(ZDObjectBase* o) {
    CParticleEmitterAsset& e = *m_emitter;
    if (const RValue* v = o->FindMember("name")) {
        if (v->Kind() != VALUE_STRING) return Fail("name", "a string", v);
        // Arg_GetString takes a changeable argument list and FindMember gives a const value, so a
        // local copy stands in as a list of one.
        RValue copy = *v;
        e.name = Arg_GetString(&copy, 0);
    }
    // Each limited key is followed by its own Range test, and the chain stops at the first fault,
    // so only one error is reported. The mode may be -1, which means none, while the units allow
    // just 0 and 1.
    if (!Int(o, "mode", &e.mode) || !Range("mode", e.mode, -1, 1, "particle emitter mode constant") ||
        !Num(o, "number", &e.number) || !Bool(o, "relative", &e.relative) || !Num(o, "delay_min", &e.delay_min) ||
        !Num(o, "delay_max", &e.delay_max) || !Int(o, "delay_unit", &e.delay_unit) ||
        !Range("delay_unit", e.delay_unit, 0, 1, "time source unit constant") ||
        !Num(o, "interval_min", &e.interval_min) || !Num(o, "interval_max", &e.interval_max) ||
        !Int(o, "interval_unit", &e.interval_unit) ||
        !Range("interval_unit", e.interval_unit, 0, 1, "time source unit constant") || !Num(o, "xmin", &e.xmin) ||
        !Num(o, "xmax", &e.xmax) || !Num(o, "ymin", &e.ymin) || !Num(o, "ymax", &e.ymax) ||
        !Int(o, "distribution", &e.distribution) ||
        !Range("distribution", e.distribution, 0, 2, "particle emitter distribution constant") ||
        !Int(o, "shape", &e.shape) || !Range("shape", e.shape, 0, 3, "particle emitter shape constant") ||
        !Bool(o, "enabled", &e.enabled))
        return false;
    const RValue* p = o->FindMember("parttype");
    if (!p) return true;
    // A reference shares an existing type, which the asset then does not own; only a struct makes
    // a type that goes into ownedTypes.
    if (p->Kind() == VALUE_REF) {
        if (std::uint32_t(std::uint64_t(p->v64) >> 32) != REFTYPE_PARTICLE_TYPE)
            return Fail("parttype", "a particle type ref", p);
        e.parttype = std::int32_t(p->v64);
        return true;
    }
    if (p->Kind() != VALUE_OBJECT || !p->pObject) return Fail("parttype", "a particle type ref or a struct", p);
    // The longer prefix makes errors in the nested struct name their full path. It is put back
    // only on success, as a failure ends the whole read.
    const std::string outer = m_prefix;
    m_prefix += "parttype.";
    if (!ReadType(p->pObject)) return false;
    m_prefix = outer;
    e.parttype = m_type;
    // Ownership of the type passes to the asset here. m_type must be cleared along with it, or the
    // destructor would destroy a type that the emitter still names.
    m_asset->ownedTypes.push_back(m_type);
    m_type = -1;
    return true;
}

int AssetReader::Read(ZDObjectBase* o) {
    // The asset takes the next slot at the end of the table at once; a failure leaves it empty.
    m_asset = new CParticleSystemAsset;
    // The index is the table's size before the push, so the asset ends up in the slot it names:
    // with 5 entries it gets 5.
    m_asset->index = int(g_Particles.systemAssets.size());
    g_Particles.systemAssets.push_back(m_asset);
    double x = 0, y = 0;
    if (!Number(o, "xorigin", &x) || !Number(o, "yorigin", &y)) return -1;
    // NaN is replaced by 0 first, since clamping does not remove it, and the limits keep the cast
    // defined. The cast itself drops the fraction, so 2.7 gives 2.
    m_asset->xorigin = std::int32_t(std::clamp(x == x ? x : 0, -2147483648.0, 2147483647.0));
    m_asset->yorigin = std::int32_t(std::clamp(y == y ? y : 0, -2147483648.0, 2147483647.0));
    bool oldtonew = true;
    if (!Bool(o, "oldtonew", &oldtonew) || !Bool(o, "global_space", &m_asset->globalSpace)) return -1;
    // The struct says oldtonew, while the asset stores drawOrder, where 0 is oldest first. An
    // absent key therefore gives 0.
    m_asset->drawOrder = oldtonew ? 0 : 1;
    if (const RValue* list = o->FindMember("emitters")) {
        // The comma expression reports through Fail and then yields -1, as Read returns an index
        // and not a bool.
        if (list->Kind() != VALUE_ARRAY) return Fail("emitters", "an array", list), -1;
        for (int i = 0; i < ArrayPayload::Length(list->pArray); ++i) {
            const RValue* item = ArrayPayload::Item(list->pArray, i);
            // The dot is added only after the item has proved to be a struct, so an error about
            // the item itself reads "emitters[2]" and one about its keys "emitters[2].mode".
            m_prefix = "emitters[" + std::to_string(i) + "]";
            if (item->Kind() != VALUE_OBJECT || !item->pObject) return Fail("", "a struct", item), -1;
            m_prefix += ".";
            m_emitter = new CParticleEmitterAsset;
            if (!ReadEmitter(item->pObject)) return -1;
            // The first empty slot is reused and the table grows only when there is none: with {A,
            // null, B} the index is 1, with three full slots it is 3. The index is worked out
            // before push_back, which may invalidate the iterator.
            auto& table = g_Particles.emitterAssets;
            auto slot = std::find(table.begin(), table.end(), nullptr);
            const int index = int(slot - table.begin());
            if (slot == table.end()) table.push_back(nullptr);
            table[std::size_t(index)] = m_emitter;
            // The table holds the emitter now. Were the member still set, a later failure would
            // make the destructor delete an emitter that the table points to.
            m_emitter = nullptr;
            m_asset->emitters.push_back(index);
            m_asset->ownedEmitters.push_back(index);
        }
    }
    const int index = m_asset->index;
    // Clearing m_asset marks the read as complete; if it were still set, the destructor would free
    // the asset whose index is about to be returned.
    m_asset = nullptr;
    return index;
}

QF_BUILTIN(F_ParticleAdd) {
    // A wrong argument or a failed read leaves undefined; only a full read replaces it with a
    // reference.
    Result_Undefined(result);
    if (argc != 1) return Error_Report("%s: Illegal argument count expected 1 got %d", Builtin_CurrentName(), argc);
    if (args[0].Kind() != VALUE_OBJECT || !args[0].pObject)
        return Error_Report("%s argument 0 invalid type (%s) needs to be a struct", Builtin_CurrentName(),
                            args[0].KindName());
    // The reader is a temporary, so its destructor runs at the end of this statement and a failed
    // read is cleaned up before the index is looked at.
    const int index = AssetReader(Builtin_CurrentName()).Read(args[0].pObject);
    if (index >= 0) Result_Ref(result, REFTYPE_PARTICLE_SYSTEM_RESOURCE, index);
}
QF_BUILTIN(F_ParticleDelete) {
    if (const CParticleSystemAsset* a = AssetArg(args, 0))
        ParticleSystemAsset_Free(const_cast<CParticleSystemAsset*>(a));
}
QF_BUILTIN(F_ParticleExists) {
    Result_Bool(result, ParticleSystemAsset_Exists(
                            Arg_GetRefIndex(args, 0, REFTYPE_PARTICLE_SYSTEM_RESOURCE, 0, nullptr, true, false)));
}

// Makes an empty struct and gives it out twice: as the returned value and, through out, as a raw
// pointer for filling it in. Both name the same object, so members set through the pointer show up
// in the value.
RValue NewStruct(ZDObjectBase** out) {
    *out = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    RValue v;
    v.InitObject(*out);
    Struct_InitPlain(&v, nullptr, nullptr, 0);
    return v;
}

// Needs an existing type, since the pointer is used without a null test; EmitterInfo makes sure of
// that with ParticleType_Exists. The keys match those that AssetReader::ReadType reads, plus ind,
// color_mode and color4 to color6.
void TypeInfo(ZDObjectBase* o, int index) {
    const CParticleType& t = *ParticleType_Get(index);
    o->SetMemberRef("ind", RefCode(REFTYPE_PARTICLE_TYPE, index), 0);
    o->SetMemberRef("sprite", RefCode(REFTYPE_SPRITE, t.sprite), 0);
    o->SetMemberReal("frame", t.frame, 0);
    o->SetMemberBool("animate", t.animate, 0);
    o->SetMemberBool("stretch", t.stretch, 0);
    o->SetMemberBool("random", t.random, 0);
    o->SetMemberReal("shape", t.shape, 0);
    const std::pair<const char*, double> sizes[] = {{"size_xmin", t.size_xmin},
                                                    {"size_xmax", t.size_xmax},
                                                    {"size_ymin", t.size_ymin},
                                                    {"size_ymax", t.size_ymax},
                                                    {"size_xincr", t.size_xincr},
                                                    {"size_yincr", t.size_yincr},
                                                    {"size_xwiggle", t.size_xwiggle},
                                                    {"size_ywiggle", t.size_ywiggle},
                                                    {"xscale", t.xscale},
                                                    {"yscale", t.yscale},
                                                    {"life_min", t.life_min},
                                                    {"life_max", t.life_max}};
    for (const auto& k : sizes) o->SetMemberReal(k.first, k.second, 0);
    o->SetMemberRef("death_type", RefCode(REFTYPE_PARTICLE_TYPE, t.death_type), 0);
    o->SetMemberReal("death_number", t.death_number, 0);
    o->SetMemberRef("step_type", RefCode(REFTYPE_PARTICLE_TYPE, t.step_type), 0);
    o->SetMemberReal("step_number", t.step_number, 0);
    const std::pair<const char*, double> motion[] = {
        {"speed_min", t.speed_min},       {"speed_max", t.speed_max},   {"speed_incr", t.speed_incr},
        {"speed_wiggle", t.speed_wiggle}, {"dir_min", t.dir_min},       {"dir_max", t.dir_max},
        {"dir_incr", t.dir_incr},         {"dir_wiggle", t.dir_wiggle}, {"grav_amount", t.grav_amount},
        {"grav_dir", t.grav_dir},         {"ang_min", t.ang_min},       {"ang_max", t.ang_max},
        {"ang_incr", t.ang_incr},         {"ang_wiggle", t.ang_wiggle}};
    for (const auto& k : motion) o->SetMemberReal(k.first, k.second, 0);
    o->SetMemberBool("ang_relative", t.ang_relative, 0);
    o->SetMemberReal("color_mode", t.color_mode, 0);
    const char* colours[6] = {"color1", "color2", "color3", "color4", "color5", "color6"};
    for (int k = 0; k < 6; ++k) o->SetMemberReal(colours[k], t.color[k], 0);
    o->SetMemberReal("alpha1", t.alpha1, 0);
    o->SetMemberReal("alpha2", t.alpha2, 0);
    o->SetMemberReal("alpha3", t.alpha3, 0);
    o->SetMemberBool("additive", t.additive, 0);
}

// The position is the emitter's place in the list being built, not its index in the asset table,
// and it becomes the ind reference. Taking the shared settings type lets the same code serve
// running emitters and emitter assets.
RValue EmitterInfo(int position, const ParticleEmitterSettings& e, bool ofSystem) {
    ZDObjectBase* o;
    RValue v = NewStruct(&o);
    o->SetMemberRef("ind", RefCode(REFTYPE_PARTICLE_EMITTER, position), 0);
    o->SetMemberString("name", e.name.c_str(), 0);
    o->SetMemberReal("mode", e.mode, 0);
    o->SetMemberReal("number", e.number, 0);
    o->SetMemberBool("relative", e.relative, 0);
    const std::pair<const char*, double> rest[] = {{"delay_min", e.delay_min},
                                                   {"delay_max", e.delay_max},
                                                   {"delay_unit", e.delay_unit},
                                                   {"interval_min", e.interval_min},
                                                   {"interval_max", e.interval_max},
                                                   {"interval_unit", e.interval_unit},
                                                   {"xmin", e.xmin},
                                                   {"xmax", e.xmax},
                                                   {"ymin", e.ymin},
                                                   {"ymax", e.ymax},
                                                   {"distribution", e.distribution},
                                                   {"shape", e.shape}};
    for (const auto& k : rest) o->SetMemberReal(k.first, k.second, 0);
    o->SetMemberBool("enabled", e.enabled, 0);
    RValue type;
    type.InitUndefined();
    // A running emitter with number 0 shows its type as undefined, while an asset's emitter shows
    // its type whatever the number. A type that does not exist is undefined in both.
    if (ParticleType_Exists(e.parttype) && !(ofSystem && e.number == 0)) {
        ZDObjectBase* t;
        type = NewStruct(&t);
        TypeInfo(t, e.parttype);
    }
    o->SetMemberValue("parttype", &type, 0);
    return v;
}

// Exactly one of s and a is set: the fields take s when it is there and otherwise read a without a
// test. Both kinds of info have the same keys, except that angle and color are given only for a
// running system.
void Info(RValue& result, const CParticleSystem* s, const CParticleSystemAsset* a) {
    ZDObjectBase* o;
    RValue v = NewStruct(&o);
    result.Release();
    result = v;
    // A running system has no name of its own and borrows that of its asset. When
    // ParticleSystemAsset_Get finds none, the name is empty.
    const CParticleSystemAsset* named = s ? ParticleSystemAsset_Get(s->asset) : a;
    o->SetMemberString("name", named ? named->name.c_str() : "", 0);
    o->SetMemberReal("xorigin", s ? s->xorigin : a->xorigin, 0);
    o->SetMemberReal("yorigin", s ? s->yorigin : a->yorigin, 0);
    o->SetMemberReal("xdraw", s ? s->xdraw : 0, 0);
    o->SetMemberReal("ydraw", s ? s->ydraw : 0, 0);
    o->SetMemberBool("oldtonew", s ? s->oldtonew : a->drawOrder == 0, 0);
    o->SetMemberBool("global_space", s ? s->globalSpace : a->globalSpace, 0);
    if (s) {
        o->SetMemberReal("angle", s->angle, 0);
        o->SetMemberReal("color", s->colour & 0xFFFFFF, 0);
    }
    RValue list;
    list.InitUndefined();
    Array_NewValue(list);
    int n = 0;
    if (s) {
        // No slot is skipped, so n equals the emitter's slot, the same index that the part_emitter
        // built-ins take.
        for (const CParticleEmitter* e : s->emitters)
            Array_StoreElement(list, EmitterInfo(n, *e, true), nullptr, n), ++n;
    } else {
        // Assets are listed from the last stored emitter to the first. n counts only those that
        // still exist: stored {4, 7, 9} with 7 missing gives 9 at place 0 and 4 at place 1.
        for (auto it = a->emitters.rbegin(); it != a->emitters.rend(); ++it)
            if (const CParticleEmitterAsset* e = ParticleEmitterAsset_Get(*it))
                Array_StoreElement(list, EmitterInfo(n, *e, false), nullptr, n), ++n;
    }
    o->SetMemberValue("emitters", &list, 0);
    list.Release();
}

QF_BUILTIN(F_ParticleGetInfo) {
    Result_Undefined(result);
    // The built-in takes both kinds of reference. One to a running system is recognised by its
    // type code; everything else, plain numbers included, goes to the asset check.
    if (args[0].Kind() == VALUE_REF &&
        std::uint32_t(std::uint64_t(args[0].v64) >> 32) == REFTYPE_PARTICLE_SYSTEM_INSTANCE) {
        if (const CParticleSystem* s = SystemArg(args, 0)) Info(result, s, nullptr);
        return;
    }
    if (const CParticleSystemAsset* a = AssetArg(args, 0)) Info(result, nullptr, a);
}
QF_BUILTIN(F_SystemGetInfo) {
    Result_Undefined(result);
    if (const CParticleSystem* s = SystemArg(args, 0)) Info(result, s, nullptr);
}

// ---- Systems

void Result_System(RValue& result, int id) {
    Result_Ref(result, REFTYPE_PARTICLE_SYSTEM_INSTANCE, id);
}
// An asset argument that may be missing: reported, then no asset.
const CParticleSystemAsset* OptionalAsset(RValue* args, int i) {
    // Read without a check, since the message here is its own and the null that comes back is a
    // usable answer: the callers go on and create a system without an asset.
    const int index = Arg_GetRefIndex(args, i, REFTYPE_PARTICLE_SYSTEM_RESOURCE, 0, nullptr, true, false);
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(index);
    if (!a) Error_Report("%s particle system resource %d does not exist", Builtin_CurrentName(), index);
    return a;
}

QF_BUILTIN(F_SystemCreate) {
    // Registered with -1 arguments, so argc has to be looked at before args[0]. The system is
    // persistent and names no layer, unlike part_system_create_layer, where persistence is off
    // unless asked for.
    const CParticleSystemAsset* asset = argc > 0 ? OptionalAsset(args, 0) : nullptr;
    Result_System(result, ParticleSystem_Create(asset, -1, true, nullptr, -1));
}
QF_BUILTIN(F_SystemCreateLayer) {
    // Set first, so the early returns below leave a reference with index -1.
    Result_System(result, -1);
    if (argc < 1) return;
    CLayer* layer = LayerArg(args, 0);
    if (!layer) return;
    const bool persistent = argc > 1 && Arg_GetBool(args, 1);
    const CParticleSystemAsset* asset = argc > 2 ? OptionalAsset(args, 2) : nullptr;
    Result_System(result, ParticleSystem_Create(asset, layer->id, persistent, nullptr, -1));
}
QF_BUILTIN(F_SystemDestroy) {
    ParticleSystem_Destroy(Arg_GetRefIndex(args, 0, REFTYPE_PARTICLE_SYSTEM_INSTANCE, 0, nullptr, true, false));
}
QF_BUILTIN(F_SystemExists) {
    Result_Number(
        result,
        ParticleSystem_Exists(Arg_GetRefIndex(args, 0, REFTYPE_PARTICLE_SYSTEM_INSTANCE, 0, nullptr, true, false)) ? 1
                                                                                                                   : 0);
}

enum class SystemOp {
    Clear,
    DrawOrder,
    Depth,
    Colour,
    Position,
    Angle,
    AutoUpdate,
    AutoDraw,
    Update,
    DrawIt,
    GetLayer,
    Layer,
    GlobalSpace,
    ParticlesClear,
    ParticlesCount,
    EmitterCreate,
    EmitterDestroyAll
};
// One body for the built-ins that start from a system. Op is a compile-time constant, so each
// instance runs a single case. Defaults for the built-ins that return something are set before the
// system is checked, as a missing one ends the call: -1 for the layer, 0 for the count and an
// emitter reference of -1.
template <SystemOp Op> void F_System(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    if (Op == SystemOp::GetLayer || Op == SystemOp::ParticlesCount)
        Result_Number(result, Op == SystemOp::GetLayer ? -1 : 0);
    if (Op == SystemOp::EmitterCreate) Result_Ref(result, REFTYPE_PARTICLE_EMITTER, -1);
    CParticleSystem* s = SystemArg(args, 0);
    if (!s) return;
    switch (Op) {
        case SystemOp::Clear:
            return ParticleSystem_Clear(s->id);
        case SystemOp::DrawOrder:
            s->oldtonew = Arg_GetBool(args, 1);
            return;
        case SystemOp::Depth:
            return ParticleSystem_SetDepth(s->id, Arg_GetFloat(args, 1));
        case SystemOp::Colour:
            s->colour = std::uint32_t(Arg_GetInt32(args, 1));
            s->alpha = Arg_GetFloat(args, 2);
            return;
        case SystemOp::Position:
            s->xdraw = Arg_GetFloat(args, 1);
            s->ydraw = Arg_GetFloat(args, 2);
            return;
        case SystemOp::Angle:
            s->angle = Arg_GetFloat(args, 1);
            return;
        case SystemOp::AutoUpdate:
            s->autoUpdate = Arg_GetBool(args, 1);
            return;
        case SystemOp::AutoDraw:
            s->autoDraw = Arg_GetBool(args, 1);
            return;
        case SystemOp::Update:
            return ParticleSystem_UpdateOne(s->id);
        case SystemOp::DrawIt:
            return ParticleSystem_DrawIt(s->id);
        case SystemOp::GetLayer:
            return Result_Number(result, ParticleSystem_GetLayer(s->id));
        case SystemOp::Layer:
            if (CLayer* layer = LayerArg(args, 1)) ParticleSystem_SetLayer(s->id, layer->id);
            return;
        case SystemOp::GlobalSpace:
            s->globalSpace = Arg_GetBool(args, 1);
            return;
        case SystemOp::ParticlesClear:
            return Particles_Clear(s);
        case SystemOp::ParticlesCount:
            return Result_Number(result, Particles_Count(s));
        case SystemOp::EmitterCreate:
            return Result_Ref(result, REFTYPE_PARTICLE_EMITTER, ParticleEmitter_Create(s));
        case SystemOp::EmitterDestroyAll:
            return ParticleEmitter_DestroyAll(s);
    }
}

// ---- Particles

template <bool Coloured> void F_ParticlesCreate(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CParticleSystem* s = SystemArg(args, 0);
    if (!s) return;
    const int t = TypeArg(args, 3);
    if (t < 0) return;
    // Argument 4 is the colour in the coloured form and the count in the plain one. The plain form
    // reads it here as well but passes null for the colour, so this value goes unused.
    const std::uint32_t colour = std::uint32_t(Arg_GetInt32(args, 4));
    const int number = Arg_GetInt32(args, Coloured ? 5 : 4);
    Particles_Create(s->id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), t, number, Coloured ? &colour : nullptr);
}
QF_BUILTIN(F_ParticlesBurst) {
    CParticleSystem* s = SystemArg(args, 0);
    if (!s) return;
    if (const CParticleSystemAsset* a = AssetArg(args, 3))
        Particles_Burst(s->id, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), a->index);
}

// ---- Emitters

QF_BUILTIN(F_EmitterDestroy) {
    ParticleEmitter_Destroy(
        ParticleSystem_Find(Arg_GetRefIndex(args, 0, REFTYPE_PARTICLE_SYSTEM_INSTANCE, 0, nullptr, true, false)),
        EmitterUnchecked(args, 1));
}
QF_BUILTIN(F_EmitterExists) {
    CParticleSystem* s =
        ParticleSystem_Find(Arg_GetRefIndex(args, 0, REFTYPE_PARTICLE_SYSTEM_INSTANCE, 0, nullptr, true, false));
    // A destroyed emitter gives 0 although its slot is still there, because ParticleEmitter_Get
    // returns existing ones only.
    Result_Number(result, ParticleEmitter_Get(s, EmitterUnchecked(args, 1)) ? 1 : 0);
}
QF_BUILTIN(F_EmitterStream) {
    // Any slot of the system takes the type and number, whatever its state.
    CParticleSystem* s = SystemArg(args, 0);
    if (!s) return;
    const int emitter = EmitterArg(s, args, 1);
    if (emitter < 0) return;
    const int t = TypeArg(args, 2);
    if (t < 0) return;
    // The count loses its fraction toward zero but stays a float: 2.9 gives 2 and -1.5 gives -1.
    ParticleEmitter_SetStream(s->id, emitter, t, std::trunc(Arg_GetFloat(args, 3)));
}

enum class EmitterOp { Enable, Clear, Region, Burst, Delay, Interval, Relative };
template <EmitterOp Op> void F_Emitter(RValue&, CInstance*, CInstance*, int, RValue* args) {
    CParticleSystem* s = SystemArg(args, 0);
    if (!s) return;
    // The slot is checked before the emitter is fetched, which keeps two cases apart: an index
    // outside the slots is reported, a destroyed emitter is passed over in silence.
    const int index = EmitterArg(s, args, 1);
    if (index < 0) return;
    // Null for a destroyed emitter, which every operation leaves as it is.
    CParticleEmitter* e = ParticleEmitter_Get(s, index);
    switch (Op) {
        case EmitterOp::Enable:
            if (e) e->enabled = Arg_GetBool(args, 2);
            return;
        case EmitterOp::Clear:
            if (e) ParticleEmitter_Reset(e);
            return;
        case EmitterOp::Region:
            if (!e) return;
            e->xmin = Arg_GetFloat(args, 2), e->xmax = Arg_GetFloat(args, 3);
            e->ymin = Arg_GetFloat(args, 4), e->ymax = Arg_GetFloat(args, 5);
            e->shape = Arg_GetInt32(args, 6), e->distribution = Arg_GetInt32(args, 7);
            return;
        case EmitterOp::Burst: {
            const int t = TypeArg(args, 2);
            if (t >= 0) ParticleEmitter_Burst(s, e, t, std::trunc(Arg_GetFloat(args, 3)));
            return;
        }
        case EmitterOp::Delay:
        case EmitterOp::Interval: {
            // Delay and interval share their arguments: min, max, then the unit, 1 for steps and 0
            // for seconds. The 5 in the message is args[4] counted from 1, and a unit other than 1
            // is passed on as 0.
            const int unit = Arg_GetInt32(args, 4);
            if (unit != 0 && unit != 1)
                Error_Report("%s invalid argument %d expecting a time source unit", Builtin_CurrentName(), 5);
            const double min = Arg_GetReal(args, 2), max = Arg_GetReal(args, 3);
            if (!e) return;
            if (Op == EmitterOp::Delay)
                ParticleEmitter_SetDelay(e, min, max, unit == 1 ? 1 : 0);
            else
                ParticleEmitter_SetInterval(e, min, max, unit == 1 ? 1 : 0);
            return;
        }
        case EmitterOp::Relative:
            if (e) e->relative = Arg_GetBool(args, 2);
            return;
    }
}

// ---- Effects

void EffectArgs(RValue* args, int first, int system) {
    // One body serves both forms of call: first is 0 when the kind is the first argument and 1
    // when a layer or depth comes before it. From there the order is kind, x, y, size and colour.
    ParticleEffects_Create(system, Arg_GetInt32(args, first), Arg_GetFloat(args, first + 1),
                           Arg_GetFloat(args, first + 2), Arg_GetInt32(args, first + 3),
                           std::uint32_t(Arg_GetInt32(args, first + 4)));
}
template <bool Above> void F_EffectShared(RValue&, CInstance*, CInstance*, int, RValue* args) {
    // Has to come before the next line, which reads the ids of the two shared systems; they start
    // as -1.
    ParticleEffects_Init();
    EffectArgs(args, 0, Above ? g_Particles.upperEffects : g_Particles.lowerEffects);
}
QF_BUILTIN(F_EffectDepth) {
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const int depth = Arg_GetInt32(args, 0);
    // A layer already found at this depth is used again, and one is made only when there is none,
    // so repeated effects at one depth do not pile up layers.
    CLayer* layer = Layer_FindAtDepth(room, depth, true);
    if (!layer) layer = Layer_CreateAtDepth(room, depth);
    EffectArgs(args, 1, ParticleEffects_SystemOfLayer(layer));
}
QF_BUILTIN(F_EffectLayer) {
    CLayer* layer = LayerArg(args, 0);
    if (!layer) return Error_Report("Specified layer does not exist");
    EffectArgs(args, 1, ParticleEffects_SystemOfLayer(layer));
}
QF_BUILTIN(F_EffectClear) {
    ParticleEffects_Clear();
}
} // namespace

// ---- Registrar

void Function_Particle_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        // The number of script arguments; -1 stands for a varying number, used by the two system
        // create built-ins that look at argc themselves.
        int argc;
    };
    using TS = TypeSetter;
    using SO = SystemOp;
    using EO = EmitterOp;
    // Moving or removing a row shifts the place of every row after it, and compiled scripts would
    // then call the wrong built-in. Both spellings of colour need a row of their own with the same
    // function.
    static const Row kRows[] = {
        {"part_type_create", &F_TypeCreate, 0},
        {"part_type_destroy", &F_TypeDestroy, 1},
        {"part_type_exists", &F_TypeExists, 1},
        {"part_type_clear", &F_TypeClear, 1},
        {"part_type_shape", &F_TypeSet<TS::Shape>, 2},
        {"part_type_sprite", &F_TypeSet<TS::Sprite>, 5},
        {"part_type_subimage", &F_TypeSet<TS::Subimage>, 2},
        {"part_type_size", &F_TypeSet<TS::Size>, 5},
        {"part_type_size_x", &F_TypeSet<TS::SizeX>, 5},
        {"part_type_size_y", &F_TypeSet<TS::SizeY>, 5},
        {"part_type_scale", &F_TypeSet<TS::Scale>, 3},
        {"part_type_life", &F_TypeSet<TS::Life>, 3},
        {"part_type_step", &F_TypeSet<TS::Step>, 3},
        {"part_type_death", &F_TypeSet<TS::Death>, 3},
        {"part_type_speed", &F_TypeSet<TS::Speed>, 5},
        {"part_type_direction", &F_TypeSet<TS::Direction>, 5},
        {"part_type_orientation", &F_TypeSet<TS::Orientation>, 6},
        {"part_type_gravity", &F_TypeSet<TS::Gravity>, 3},
        {"part_type_color_mix", &F_TypeSet<TS::ColourMix>, 3},
        {"part_type_color_rgb", &F_TypeSet<TS::ColourRGB>, 7},
        {"part_type_color_hsv", &F_TypeSet<TS::ColourHSV>, 7},
        {"part_type_color1", &F_TypeSet<TS::Colour1>, 2},
        {"part_type_color2", &F_TypeSet<TS::Colour2>, 3},
        {"part_type_color3", &F_TypeSet<TS::Colour3>, 4},
        {"part_type_colour_mix", &F_TypeSet<TS::ColourMix>, 3},
        {"part_type_colour_rgb", &F_TypeSet<TS::ColourRGB>, 7},
        {"part_type_colour_hsv", &F_TypeSet<TS::ColourHSV>, 7},
        {"part_type_colour1", &F_TypeSet<TS::Colour1>, 2},
        {"part_type_colour2", &F_TypeSet<TS::Colour2>, 3},
        {"part_type_colour3", &F_TypeSet<TS::Colour3>, 4},
        {"part_type_alpha1", &F_TypeSet<TS::Alpha1>, 2},
        {"part_type_alpha2", &F_TypeSet<TS::Alpha2>, 3},
        {"part_type_alpha3", &F_TypeSet<TS::Alpha3>, 4},
        {"part_type_blend", &F_TypeSet<TS::Blend>, 2},
        {"particle_add", &F_ParticleAdd, 1},
        {"particle_delete", &F_ParticleDelete, 1},
        {"particle_exists", &F_ParticleExists, 1},
        {"particle_get_info", &F_ParticleGetInfo, 1},
        {"part_system_create", &F_SystemCreate, -1},
        {"part_system_destroy", &F_SystemDestroy, 1},
        {"part_system_exists", &F_SystemExists, 1},
        {"part_system_clear", &F_System<SO::Clear>, 1},
        {"part_system_draw_order", &F_System<SO::DrawOrder>, 2},
        {"part_system_depth", &F_System<SO::Depth>, 2},
        {"part_system_color", &F_System<SO::Colour>, 3},
        {"part_system_colour", &F_System<SO::Colour>, 3},
        {"part_system_position", &F_System<SO::Position>, 3},
        {"part_system_angle", &F_System<SO::Angle>, 2},
        {"part_system_automatic_update", &F_System<SO::AutoUpdate>, 2},
        {"part_system_automatic_draw", &F_System<SO::AutoDraw>, 2},
        {"part_system_update", &F_System<SO::Update>, 1},
        {"part_system_drawit", &F_System<SO::DrawIt>, 1},
        {"part_system_create_layer", &F_SystemCreateLayer, -1},
        {"part_system_get_layer", &F_System<SO::GetLayer>, 1},
        {"part_system_layer", &F_System<SO::Layer>, 2},
        {"part_system_global_space", &F_System<SO::GlobalSpace>, 2},
        {"part_system_get_info", &F_SystemGetInfo, 1},
        {"part_particles_create", &F_ParticlesCreate<false>, 5},
        {"part_particles_create_color", &F_ParticlesCreate<true>, 6},
        {"part_particles_create_colour", &F_ParticlesCreate<true>, 6},
        {"part_particles_burst", &F_ParticlesBurst, 4},
        {"part_particles_clear", &F_System<SO::ParticlesClear>, 1},
        {"part_particles_count", &F_System<SO::ParticlesCount>, 1},
        {"part_emitter_create", &F_System<SO::EmitterCreate>, 1},
        {"part_emitter_destroy", &F_EmitterDestroy, 2},
        {"part_emitter_destroy_all", &F_System<SO::EmitterDestroyAll>, 1},
        {"part_emitter_enable", &F_Emitter<EO::Enable>, 3},
        {"part_emitter_exists", &F_EmitterExists, 2},
        {"part_emitter_clear", &F_Emitter<EO::Clear>, 2},
        {"part_emitter_region", &F_Emitter<EO::Region>, 8},
        {"part_emitter_burst", &F_Emitter<EO::Burst>, 4},
        {"part_emitter_stream", &F_EmitterStream, 4},
        {"part_emitter_delay", &F_Emitter<EO::Delay>, 5},
        {"part_emitter_interval", &F_Emitter<EO::Interval>, 5},
        {"part_emitter_relative", &F_Emitter<EO::Relative>, 3},
        {"effect_create_below", &F_EffectShared<false>, 5},
        {"effect_create_above", &F_EffectShared<true>, 5},
        {"effect_create_layer", &F_EffectLayer, 6},
        {"effect_create_depth", &F_EffectDepth, 6},
        {"effect_clear", &F_EffectClear, 0},
    };
    for (const Row& r : kRows) Function_Add(r.name, r.function, r.argc, true);
}

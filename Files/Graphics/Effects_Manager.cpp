// Making effects, their parameters, and the manager's life over a game: layers given their effects
// at the start, one step per effect and frame, the room hooks, everything dropped at the end, and
// the pool of temporary surfaces.
//
// Sections:
//   (top)       values of parameters, the parameter struct's prototype
//   Making      CreateEffect and the defaults
//   Parameters  what the fx built-ins read and write
//   Game        Init, AttachLayerEffect, the step, the room hooks, Clear
//   Pool        temporary surfaces
#include "Files/Graphics/Effects_Manager.h"

#include "Files/Code/Console.h"
#include "Files/Code/Constructor.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Graphics/Effects_Filter.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Object/Object_Services.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Script/Script.h"
#include "Files/Shader/Shader_Records.h"
#include "Files/Sprite/Draw_Shared.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Sprite/Surface_Table.h"

#include <cstring>

namespace {

// Builds an effect as an instance plus a host, where the host's members are the parameters, and
// drives the effects that room layers carry. EffectsManager_Init walks the rooms and attaches an
// effect per layer, from room data first and from the layer's name otherwise; Effects_StepLayers
// then runs each frame, and EffectsManager_Clear undoes it all so that Init can run again.
// Parameter reads and writes go through Parts, which fails once an effect has lost its host. The
// frame counter is shared: it limits an effect to one step a frame and tells the surface pool how
// long a surface has been idle.
constexpr std::uint32_t kEffectMemberFlags = 7;
// Host member set to 0 when an effect is made and rewritten by SetSingle once the effect sits on a
// layer.
const char* const kSingleLayerMember = "qfAffectsSingleLayerOnly";

std::int32_t s_frame = 0;
bool s_initialised = false;

// A pooled surface with the size it was made for. The release frame only counts while the slot is
// not in use.
struct TempSurfaceSlot {
    int width = 0, height = 0, surface = -1;
    std::int32_t lastRelease = -1;
    bool inUse = false;
};
std::vector<TempSurfaceSlot> s_pool;

// Converts value k to a script value by its type. Bools become the integers 0 or 1, an int drops
// its fraction (-2.7 gives -2), and a sampler name is looked up as a sprite and stored as its
// index. The caller keeps k below Available.
void ValueOf(int type, const EffectValues& values, int k, RValue& out) {
    switch (type) {
        case kParamFloat:
            out.InitNumber(static_cast<float>(values.numbers[k]));
            break;
        case kParamInt:
            out.InitInt32(static_cast<std::int32_t>(values.numbers[k]));
            break;
        case kParamBool:
            out.InitInt32(values.numbers[k] != 0 ? 1 : 0);
            break;
        case kParamSampler:
            out.InitInt32(Sprite_Find(values.texts[k].c_str()));
            break;
        default:
            out.InitUndefined();
            break;
    }
}
int Available(int type, const EffectValues& values) {
    if (type == kParamSampler) return static_cast<int>(values.texts.size());
    // Values without a type read no data, so the count is left practically uncapped and each one
    // becomes undefined.
    if (type == kParamNone) return 1 << 30;
    return static_cast<int>(values.numbers.size());
}

// Replaces the host's member: one value for a count below 2, else an array of count values.
void StoreMember(ZDObjectBase* host, const char* name, int type, int count, const EffectValues& values) {
    // Capped to the data at hand: a count of 4 with three numbers stores an array of 3, with one
    // number a plain value, and with none undefined.
    count = std::min(count, Available(type, values));
    RValue v;
    v.InitUndefined();
    if (count >= 2) {
        Array_CreateNumbers(v, 0, nullptr);
        for (int k = 0; k < count; ++k) {
            RValue e;
            ValueOf(type, values, k, e);
            Array_PushValue(v, e);
        }
    } else if (count == 1) {
        ValueOf(type, values, 0, v);
    }
    host->SetMemberValue(name, &v, kEffectMemberFlags);
    v.Release();
}

EffectInstance* AsEffect(const RValue& value) {
    return Value_IsEffectInstance(value) ? static_cast<EffectInstance*>(value.pObject) : nullptr;
}
const EffectInfo* InfoOf(const EffectInstance* e) {
    return static_cast<const EffectInfo*>(e->info);
}
// The host and description of an effect that still has both.
bool Parts(const RValue& value, ZDObjectBase*& host, const EffectInfo*& info) {
    // Both outputs are written even on failure, so a caller may use them only after a true result.
    EffectInstance* e = AsEffect(value);
    host = e ? e->host : nullptr;
    info = e ? InfoOf(e) : nullptr;
    return host && info;
}

ZDObjectBase* ParameterPrototype() {
    static ZDObjectBase* prototype = nullptr;
    if (!prototype) {
        prototype = ZDObjectBase_New(0, VALUE_UNSET, OBJECT_KIND_PROTOTYPE);
        prototype->m_pClassName = "[[EffectParameterObject]]";
        Prototype_AddToString(prototype, Struct_DefaultToString);
        // The prototype is shared by all parameter structs for the whole run, and only a static
        // pointer holds it, so it is pinned against collection.
        GC_PinObject(prototype);
    }
    return prototype;
}

// "@@Dispose@@" of a script effect's host: its "cleanup" method, when it has one.
void DisposeScriptHost(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    result.Release();
    result.InitUndefined();
    // Self is the host here, because EffectsManager_CreateEffect binds it to this function; that
    // is why the cast back to an object holds.
    Struct_CallMethodIfPresent(reinterpret_cast<ZDObjectBase*>(self), "cleanup", 0, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Making

ZDObjectBase* EffectsManager_CreateEffect(const char* name) {
    // Finds the description, makes the host by its kind, wraps it in an instance and then fills in
    // the defaults. A null name, a kind that is neither script nor filter, a missing script or
    // shader, or a constructor that yields no object gives null.
    if (!name) return nullptr;
    const EffectInfo* info = EffectsManager_GetEffectInfo(name);
    ZDObjectBase* host = nullptr;
    RValue hostValue;
    hostValue.InitUndefined();
    if (info->kind == kEffectScript) {
        const int script = Script_FindIndexByName(info->targetName.c_str());
        if (script < 0) return nullptr;
        RValue arg;
        arg.InitInt32(script);
        // The constructor script runs on the effects' own self instance, with its script index as
        // the only argument.
        F_NewQFLObject(hostValue, Effects_SelfInstance(), nullptr, 1, &arg);
        if (hostValue.Kind() != VALUE_OBJECT || !hostValue.pObject) return nullptr;
        host = hostValue.pObject;
        CScriptRef* dispose = FunctionObject_Create(DisposeScriptHost, 0, false);
        ScriptRef_SetBoundSelf(dispose, host);
        host->SetMemberObject("@@Dispose@@", dispose, kEffectMemberFlags);
    } else if (info->kind == kEffectFilter) {
        const int shader = Shader_FindByName(info->targetName.c_str());
        if (shader < 0) return nullptr;
        host = new FilterHost(Shader_Get(shader), info);
    } else {
        return nullptr;
    }
    // The host is held by a local root until the instance marks it.
    GC_PushLocalRoot(host);
    auto* effect = new EffectInstance(host, info);
    GC_WriteBarrier(effect, host);
    // Defaults are stored after a script host's constructor has run, so they replace whatever it
    // gave members of the same names. Parameters without defaults keep the constructor's values.
    for (const EffectParamInfo& p : info->params)
        if (p.hasDefaults) StoreMember(host, p.name.c_str(), p.type, p.ValueCount(), p.defaults);
    host->SetMemberInt(kSingleLayerMember, 0, kEffectMemberFlags);
    GC_PopLocalRoots(1);
    hostValue.Release();
    return effect;
}

// ---------------------------------------------------------------------------------------------
// Parameters

const EffectInfo* Effect_GetInfo(const RValue& effect) {
    EffectInstance* e = AsEffect(effect);
    return e ? InfoOf(e) : nullptr;
}

// Only names listed in the description are served. The result points at the host's own cell, so it
// should be used before members are added to the host, which may move the cells.
RValue* Effect_GetParameter(const RValue& effect, const char* name) {
    ZDObjectBase* host;
    const EffectInfo* info;
    if (!Parts(effect, host, info) || !info->Find(name)) return nullptr;
    if (RValue* member = host->FindMember(name)) return member;
    return ZDObjectBase_FindOrAddMember(host, name);
}

bool Effect_SetParameter(const RValue& effect, const char* name, const RValue& value) {
    ZDObjectBase* host;
    const EffectInfo* info;
    if (!Parts(effect, host, info) || !info->Find(name)) return false;
    host->SetMemberValue(name, &value, kEffectMemberFlags);
    return true;
}

bool Effect_SetParameters(const RValue& effect, ZDObjectBase* values) {
    ZDObjectBase* host;
    const EffectInfo* info;
    if (!Parts(effect, host, info) || info->params.empty() || !values) return false;
    // Walks the description, not the struct: extra members of the struct are ignored, and a
    // parameter the struct lacks keeps its present value.
    for (const EffectParamInfo& p : info->params)
        if (RValue* member = values->FindMember(p.name.c_str())) {
            const RValue copy = *member; // the store may move the struct's cells
            host->SetMemberValue(p.name.c_str(), &copy, kEffectMemberFlags);
        }
    return true;
}

ZDObjectBase* Effect_GetParameters(const RValue& effect) {
    ZDObjectBase* host;
    const EffectInfo* info;
    if (!Parts(effect, host, info) || info->params.empty()) return nullptr;
    RValue made;
    StructPrototype_Init(&made);
    ZDObjectBase* out = made.pObject;
    out->m_pClassName = "EffectParameterObject";
    out->SetPrototype(ParameterPrototype());
    // Rooted while it is filled, since storing members can allocate and nothing else refers to the
    // new struct yet.
    GC_PushLocalRoot(out);
    for (const EffectParamInfo& p : info->params) {
        const RValue* member = host->FindMember(p.name.c_str());
        RValue copy;
        // A parameter the host lacks still appears in the struct, as undefined.
        copy.InitUndefined();
        if (member) copy = *member;
        out->SetMemberValue(p.name.c_str(), &copy, kEffectMemberFlags);
    }
    // The single-layer flag is not taken from the parameter list, so it is copied separately.
    if (const RValue* single = host->FindMember(kSingleLayerMember)) {
        const RValue copy = *single;
        out->SetMemberValue(kSingleLayerMember, &copy, kEffectMemberFlags);
    }
    GC_PopLocalRoots(1);
    return out;
}

void Effect_GetParameterNames(const RValue& effect, RValue& result) {
    ZDObjectBase* host;
    const EffectInfo* info;
    if (!Parts(effect, host, info) || info->params.empty()) return;
    Array_CreateNumbers(result, 0, nullptr);
    for (const EffectParamInfo& p : info->params) {
        RValue name;
        name.InitUndefined();
        name.SetString(p.name.c_str());
        Array_PushValue(result, name);
        name.Release();
    }
}

void Effect_SetParameterFromData(const RValue& effect, const char* name, int type, int count,
                                 const EffectValues& values) {
    EffectInstance* e = AsEffect(effect);
    // The name is not checked against the description, so room data can set members that it does
    // not list. A count of zero or less leaves the member as it was.
    if (!e || !e->host || !name || count <= 0) return;
    StoreMember(e->host, name, type, count, values);
}

// ---------------------------------------------------------------------------------------------
// Game

namespace {
bool EffectNamed(const char* name) {
    // Both prefixes are seven characters long and case matters: "filter_x" passes, "Filter_x" does
    // not.
    return name && (std::strncmp(name, "effect_", 7) == 0 || std::strncmp(name, "filter_", 7) == 0);
}

// The room data's parameter as raw values of its own type code: floats, 32-bit ints, one byte a
// bool, or sampler names. A block of any other code is not read (its values become undefined).
EffectValues ValuesOf(const LayerEffectParam& p) {
    // Numbers of each kind widen to double, which holds a float or a 32-bit int exactly; bool
    // bytes 1, 0, 1 become 1.0, 0.0, 1.0. Null data gives no values.
    EffectValues v;
    for (int k = 0; k < p.count && p.values; ++k) {
        switch (p.valueKind) {
            case kParamFloat:
                v.numbers.push_back(static_cast<const float*>(p.values)[k]);
                break;
            case kParamInt:
                v.numbers.push_back(static_cast<const std::int32_t*>(p.values)[k]);
                break;
            case kParamBool:
                v.numbers.push_back(static_cast<const std::uint8_t*>(p.values)[k]);
                break;
            case kParamSampler: {
                const char* text = static_cast<char* const*>(p.values)[k];
                // A null name still takes a place, so the later names keep their indexes.
                v.texts.emplace_back(text ? text : "");
                break;
            }
            default:
                break;
        }
    }
    return v;
}
// The type a room parameter's values convert as: its own code, whatever the description says.
int TypeOf(const LayerEffectParam& p) {
    // An unknown code becomes kParamNone, for which ValuesOf collects nothing and StoreMember does
    // not cap the count: a count of 3 stores an array of three undefined values.
    return p.valueKind >= kParamFloat && p.valueKind <= kParamSampler ? static_cast<int>(p.valueKind) : kParamNone;
}

template <typename Fn> void ForEachRoom(Fn fn) {
    const int count = Room_Count();
    for (int k = 0; k < count; ++k)
        if (CRoom* room = Room_GetAsset(k)) fn(room);
    // The room in play may be an object outside the asset list. It is compared by pointer and
    // visited only when the list did not contain it, so no work is done twice on it.
    CRoom* inPlay = Room_InPlay();
    bool listed = false;
    for (int k = 0; k < count && inPlay; ++k) listed = listed || Room_GetAsset(k) == inPlay;
    if (inPlay && !listed) fn(inPlay);
}

void SetSingle(const RValue& effect, bool single) {
    if (ZDObjectBase* host = EffectInstance_GetHost(effect))
        host->SetMemberInt(kSingleLayerMember, single ? 1 : 0, kEffectMemberFlags);
}
} // namespace

void EffectsManager_AttachLayerEffect(CRoom* room, CLayer* layer) {
    if (!room || !layer) return;
    RValue value;
    // Room data wins over the name: when its effect cannot be made, the layer stays without one
    // and the name is not tried.
    if (LayerEffectInfo* def = layer->effectInfo) {
        ZDObjectBase* effect = EffectsManager_CreateEffect(def->type);
        if (!effect) return;
        value.InitObject(effect);
        Layer_SetFxStruct(room, layer, value);
        // Room values go in after EffectsManager_CreateEffect has stored the defaults, so they
        // replace them. The flag is set last and wins over a parameter of the same name.
        for (int k = 0; k < def->paramCount; ++k) {
            const LayerEffectParam& p = def->params[k];
            Effect_SetParameterFromData(value, p.name, TypeOf(p), p.count, ValuesOf(p));
        }
        SetSingle(value, def->ordinary != 0);
        return;
    }
    // The name is used only while the layer has no effect value, so an effect set earlier is kept.
    if (!EffectNamed(layer->name) || layer->effectStruct.Kind() != VALUE_UNDEFINED) return;
    // The description's name is the layer's name with an underscore in front: layer "effect_rain"
    // asks for "_effect_rain".
    const std::string name = std::string("_") + layer->name;
    ZDObjectBase* effect = EffectsManager_CreateEffect(name.c_str());
    if (!effect) return;
    value.InitObject(effect);
    Layer_SetFxStruct(room, layer, value);
    SetSingle(value, false);
}

void EffectsManager_Init() {
    if (s_initialised) return;
    // Starts the game with a fresh self instance, so variables that unbound methods set on an
    // earlier one do not carry over.
    Effects_DropSelfInstance();
    Effects_SelfInstance();
    ForEachRoom([](CRoom* room) {
        for (CLayer* layer = room->layers.first; layer; layer = layer->next) {
            if (!layer->effectInfo) {
                if (!EffectNamed(layer->name)) continue;
                // Asks for the description even when the layer already holds an effect, in which
                // case the attach below returns before it would do so.
                EffectsManager_GetEffectInfo((std::string("_") + layer->name).c_str());
            }
            EffectsManager_AttachLayerEffect(room, layer);
        }
    });
    s_initialised = true;
}

void Effects_StepLayers(CRoom* room) {
    if (!room) room = Room_InPlay();
    if (room) {
        // A copy: a "step" may add or remove effect layers.
        const std::vector<std::int32_t> ids = room->effectLayerIds;
        // Layers are looked up again by id on each turn, because an earlier step may have removed
        // one.
        for (std::int32_t id : ids) {
            CLayer* layer = Layer_FindById(room, id);
            if (!layer) continue;
            // The enabled flag is taken over once a frame, before the visibility test, so hidden
            // layers get it too. Enabling a layer after this point takes effect at the next step.
            layer->effectDrawn = layer->effectEnabled;
            EffectInstance* e = AsEffect(layer->effectStruct);
            // An effect shared by two layers steps once a frame. The stamp starts at -1 and the
            // counter at 0, so a new effect is not mistaken for one already stepped.
            if (!layer->visible || !layer->effectDrawn || !e || e->lastStep == s_frame) continue;
            // Stamped before the call, so a nested pass from within the step skips this effect,
            // and the instance is not touched after script code has run.
            e->lastStep = s_frame;
            Struct_CallMethodIfPresent(e->host, "step", 0, nullptr);
        }
    }
    // Runs even without a room, so surfaces are still freed and the frame still advances. The
    // sweep comes before the increment and so compares against the frame just stepped.
    EffectsManager_SweepTempSurfaces();
    ++s_frame;
}

void Effects_RunRoomHook(const char* hook, CRoom* room, bool visibleOnly) {
    if (!room) room = Room_InPlay();
    if (!room || !hook) return;
    // Copied because a hook may change the room's effect layers. Unlike the step there is no frame
    // stamp: an effect on two layers gets the hook twice.
    const std::vector<std::int32_t> ids = room->effectLayerIds;
    for (std::int32_t id : ids) {
        CLayer* layer = Layer_FindById(room, id);
        if (!layer || (visibleOnly && !layer->visible)) continue;
        if (ZDObjectBase* host = EffectInstance_GetHost(layer->effectStruct))
            Struct_CallMethodIfPresent(host, hook, 0, nullptr);
    }
}

void Effects_RoomHook(CRoom* room, const char* hook) {
    // Hidden layers are included.
    Effects_RunRoomHook(hook, room, false);
}

void EffectsManager_Clear() {
    ForEachRoom([](CRoom* room) {
        // Works on a copy, since taking an effect off a layer may change the list being walked.
        const std::vector<std::int32_t> ids = room->effectLayerIds;
        RValue none;
        none.InitUndefined();
        for (std::int32_t id : ids)
            if (CLayer* layer = Layer_FindById(room, id)) Layer_SetFxStruct(nullptr, layer, none);
        room->ClearFxLayers();
    });
    // Dropped after the layers have let go of their effects. A "cleanup" that runs later still
    // works, because Effects_SelfInstance makes a new one on demand, which the next
    // EffectsManager_Init replaces.
    Effects_DropSelfInstance();
    // Surfaces still marked in use are freed as well, so ids handed out earlier must not be used
    // after this. The frame counter keeps running.
    for (TempSurfaceSlot& slot : s_pool)
        if (Surface_Exists(slot.surface)) Surface_Free(slot.surface, false);
    s_pool.clear();
    s_initialised = false;
}

std::int32_t EffectsManager_FrameCount() {
    return s_frame;
}

// ---------------------------------------------------------------------------------------------
// Pool

int EffectsManager_AcquireTempSurface(int width, int height) {
    // Reuse needs an exact match of both sides: a free 256 by 128 surface does not serve a request
    // for 128 by 256. The existence test passes over surfaces that were freed elsewhere.
    for (TempSurfaceSlot& slot : s_pool)
        if (!slot.inUse && slot.width == width && slot.height == height && Surface_Exists(slot.surface)) {
            slot.inUse = true;
            return slot.surface;
        }
    // No slot fits, so the pool grows by one. The caller hands the surface back through
    // EffectsManager_ReleaseTempSurface; until then the sweep keeps it as long as it exists.
    TempSurfaceSlot slot;
    slot.width = width;
    slot.height = height;
    slot.inUse = true;
    slot.surface = Surface_Create(width, height, -1, 6);
    s_pool.push_back(slot);
    return slot.surface;
}

// Only marks the slot free; the surface itself stays for reuse until the sweep. An id that is not
// in the pool is ignored, and a second release is reported without renewing the idle time.
void EffectsManager_ReleaseTempSurface(int surface) {
    for (TempSurfaceSlot& slot : s_pool) {
        if (slot.surface != surface) continue;
        if (slot.inUse) {
            slot.inUse = false;
            slot.lastRelease = s_frame;
        } else {
            g_OutputConsole->Output("Trying to release temp surface %d which isn't in use\n", surface);
        }
    }
}

void EffectsManager_SweepTempSurfaces() {
    for (std::size_t k = 0; k < s_pool.size();) {
        TempSurfaceSlot& slot = s_pool[k];
        // A surface released in frame 10 survives the sweeps of frames 10 and 11 and goes in frame
        // 12, so one that is used every frame is not made anew each time. A slot whose surface is
        // gone is dropped even when in use.
        const bool keep = (slot.inUse || s_frame - slot.lastRelease <= 1) && Surface_Exists(slot.surface);
        if (keep) {
            ++k;
            continue;
        }
        if (Surface_Exists(slot.surface)) Surface_Free(slot.surface, false);
        // The last slot fills the gap, as order does not matter in the pool. The index stays where
        // it is so that the moved slot is tested next.
        slot = s_pool.back();
        s_pool.pop_back();
    }
}

int EffectsManager_TempSurfaceCount() {
    // Counts slots in use and idle ones alike.
    return static_cast<int>(s_pool.size());
}

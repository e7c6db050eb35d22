// Bus and effect structs: their parameter tables, the engine effects each placement makes, the
// members scripts read and write, and the guarded bus operations of the runner's interface.
//
// Sections:
//   Parameter tables
//   Effect structs        values, engine effects, the frequency rule, the EQ's bands
//   Bus structs           the handle map, the main bus, effect slots
//   Members               the accessors of each class's shared prototype
//   Creation
//   Guarded operations
#include "Files/Sound/Audio_Bus.h"

#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/JSObject.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sound/Audio_Interface.h"
#include "ZDAL/ZDAL.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <atomic>
#include <map>
#include <mutex>

namespace {

constexpr double kBig = DBL_MAX;
// The most negative 32-bit value, widened with its sign to -2147483648. It marks an accessor call
// that came without an index, so it can never serve as a real slot number.
constexpr std::int64_t kNoIndex = std::int32_t(0x80000000u);

// ---------------------------------------------------------------------------------------------
// Parameter tables

const std::vector<AudioParamDesc> kBusTable = {{"bypass", 0, 1, 0, true}, {"gain", 0, kBig, 1, false}};

const AudioParamDesc kBypass = {"bypass", 0, 1, 0, true};
// Tables are picked by effect type, and a row's position is the parameter index used in params, in
// SetParam and in the engine calls. Row 0 is bypass for each type. Reordering rows would send
// values to other engine parameters, and the EQ has no row but bypass because its bands hold the
// rest.
const std::vector<AudioParamDesc> kTypeTables[kAudioEffectTypeCount] = {
    {kBypass,
     {"gain", 0, kBig, 1, false},
     {"factor", 1, 100, 20, true},
     {"resolution", 2, 16, 8, true},
     {"mix", 0, 1, 0.8, false}},
    {kBypass, {"time", 0, 5, 0.2, false}, {"feedback", 0, 1, 0.5, false}, {"mix", 0, 1, 0.35, false}},
    {kBypass, {"gain", 0, kBig, 0.5, false}},
    {kBypass, {"cutoff", 10, 21600, 1500, false}, {"q", 1, 100, 1.5, false}},
    {kBypass, {"cutoff", 10, 21600, 500, false}, {"q", 1, 100, 1.5, false}},
    {kBypass, {"size", 0, 1, 0.7, false}, {"damp", 0, 1, 0.1, false}, {"mix", 0, 1, 0.35, false}},
    {kBypass,
     {"rate", 0, 20, 5, false},
     {"intensity", 0, 1, 1, false},
     {"offset", 0, 1, 0, false},
     {"shape", 0, 4, 0, true}},
    {kBypass, {"freq", 10, 21600, 1500, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, kBig, 0.01, false}},
    {kBypass, {"freq", 10, 21600, 5000, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, kBig, 0.01, false}},
    {kBypass, {"freq", 10, 21600, 500, false}, {"q", 1, 100, 1, false}, {"gain", 0.000001, kBig, 0.01, false}},
    {kBypass},
    {kBypass,
     {"ingain", 0, kBig, 1, false},
     {"threshold", 0.001, 1, 0.125, false},
     {"ratio", 1, kBig, 4, false},
     {"attack", 0.001, 0.1, 0.05, false},
     {"release", 0.01, 1, 0.25, false},
     {"outgain", 0, kBig, 1, false}},
};

struct ClassNames {
    const char* className;
    const char* prototypeName;
};
// Indexed by effect type like kTypeTables, so both must keep the same order.
const ClassNames kClassNames[kAudioEffectTypeCount] = {
    {"BitcrusherEffect", "BitcrusherEffectPrototype"},
    {"DelayEffect", "DelayEffectPrototype"},
    {"GainEffect", "GainEffectPrototype"},
    {"HPF2Effect", "HPF2EffectPrototype"},
    {"LPF2Effect", "LPF2EffectPrototype"},
    {"Reverb1Effect", "Reverb1EffectPrototype"},
    {"TremoloEffect", "TremoloEffectPrototype"},
    {"PeakEQEffect", "PeakEQEffectPrototype"},
    {"HiShelfEffect", "HiShelfEffectPrototype"},
    {"LoShelfEffect", "LoShelfEffectPrototype"},
    {"EQEffect", "EQEffectPrototype"},
    {"CompressorEffect", "CompressorEffectPrototype"},
};

// The filters whose index 1 is a frequency.
bool HasFrequency(int type) {
    return type == kAudioEffectHPF2 || type == kAudioEffectLPF2 || type == kAudioEffectPeakEQ ||
           type == kAudioEffectHiShelf || type == kAudioEffectLoShelf;
}

int OutputRate() {
    int rate = 0;
    // Without a usable rate from the device the answer is 48000, which makes the frequency limit
    // 0.45 * 48000 = 21600, the same as the tables' maximum.
    return ZDAL_DeviceGetSampleRate(&rate) == kZdalOk && rate > 0 ? rate : 48000;
}

// The EQ's bands: member name, type, and the frequency and decibels it gets when no options came
// for the band (the decibels of an EQ made without any options in the third column).
struct Band {
    const char* member;
    int type;
    double frequency;
    double db;
    double dbWithoutOptions;
};
// The position here is also the engine's sub-effect index and the index into
// EQEffectStruct::bands, so the three must stay in step.
const Band kBands[8] = {
    {"locut", kAudioEffectHPF2, 10, 0, 0},         {"loshelf", kAudioEffectLoShelf, 200, 0, 12},
    {"eq1", kAudioEffectPeakEQ, 500, 0, -24},      {"eq2", kAudioEffectPeakEQ, 1000, 0, 0},
    {"eq3", kAudioEffectPeakEQ, 2000, 0, 0},       {"eq4", kAudioEffectPeakEQ, 3000, 0, 0},
    {"hishelf", kAudioEffectHiShelf, 5000, 0, 18}, {"hicut", kAudioEffectLPF2, 21600, 0, 0},
};

// The EQ: eight bands, each a full effect struct; every engine EQ it makes gets engine effects of
// its bands, which stay the bands' own.
class EQEffectStruct final : public AudioEffectStruct {
public:
    EQEffectStruct() : AudioEffectStruct(kAudioEffectEQ) {}
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override {
        if (!AudioEffectStruct::GCMark(markBits, markBitCount)) return false;
        // The bands are reachable only through this array, so they are queued here. An entry can
        // still be null while CreateEqBands is filling the array.
        for (AudioEffectStruct* b : bands)
            if (b) GC_QueueMark(b, false, this);
        return true;
    }
    // Makes one engine EQ and a new engine effect of every band for it. Each band records its own
    // handle, so a later change to a band reaches every EQ it was built into. A missing band, or
    // one whose effect could not be made, is handed over as -1.
    int CreateLayerEffect() override {
        const int eq = AudioEffectStruct::CreateLayerEffect();
        if (eq < 0) return eq;
        for (int i = 0; i < 8; ++i) ZDAL_EffectSetSubEffect(eq, i, bands[i] ? bands[i]->CreateLayerEffect() : -1);
        return eq;
    }

    AudioEffectStruct* bands[8] = {};
};

// ---------------------------------------------------------------------------------------------
// Bus structs: the handle map (the collector may free a bus on its own thread)

std::mutex g_busMutex;
// Finds the struct for an engine handle. The map holds plain pointers and marks nothing, so an
// entry does not keep its bus alive. The main bus is not entered here.
std::map<std::int32_t, AudioBusStruct*> g_buses;
// Pinned while it is current, and looked up separately from the map by its handle 0.
AudioBusStruct* g_mainBus = nullptr;
// Counts the engine's runs: a struct of an earlier run that the collector frees late must not
// destroy the bus or effect that now has its handle.
std::atomic<std::int32_t> g_run{0};

void Register(AudioBusStruct* bus) {
    std::lock_guard<std::mutex> lock(g_busMutex);
    // Assignment rather than insert, so that a handle the engine hands out again points to the new
    // struct.
    g_buses[bus->handle] = bus;
}

ZDObjectBase* g_busPrototype = nullptr;
ZDObjectBase* g_effectPrototypes[kAudioEffectTypeCount] = {};

void SetupShared(ZDObjectBase* o, ZDObjectBase*& prototype, const char* className, const char* prototypeName,
                 const std::vector<ObjectMethodEntry>& rows) {
    // A prototype that a collector shut down has taken along is made again.
    if (prototype && !GC_IsPinned(prototype)) prototype = nullptr;
    o->SetupPrototype(&prototype, className, prototypeName, rows.data(), int(rows.size()));
}

} // namespace

double AudioParam_Clamp(const AudioParamDesc& row, double value) {
    // The upper bound is tested first and the lower test is negated, so NaN fails both comparisons
    // and ends at the minimum. It also means the minimum wins if the bounds ever cross.
    if (value > row.maximum) value = row.maximum;
    if (!(value > row.minimum)) value = row.minimum;
    // Rounding comes after the limits, and always downwards: a resolution of 7.9 becomes 7, and 40
    // is first cut to 16. A whole row therefore needs whole bounds, or the floor could fall below
    // its minimum.
    return row.whole ? std::floor(value) : value;
}

double AudioParam_LimitFrequency(double value, int sampleRate) {
    // Builds a nameless row from 10 up to 0.45 of the rate: 21600 at 48000, but 19845 at 44100.
    const AudioParamDesc limited = {"", 10, 0.45 * sampleRate, 0, false};
    return AudioParam_Clamp(limited, value);
}

const std::vector<AudioParamDesc>& AudioEffect_GetParamTable() {
    return kBusTable;
}
const std::vector<AudioParamDesc>& AudioEffect_GetTypeParamTable(int type) {
    // An unknown type gets an empty table that lives as long as the program, so callers can keep
    // the reference, and SetParam then ignores every index.
    static const std::vector<AudioParamDesc> kNone;
    return type >= 0 && type < kAudioEffectTypeCount ? kTypeTables[type] : kNone;
}

// ---------------------------------------------------------------------------------------------
// Effect structs

AudioEffectStruct::AudioEffectStruct(int effectType) : ZDObjectBase(0, VALUE_UNSET), type(effectType) {
    m_objectKind = OBJECT_KIND_AUDIO_EFFECT;
    RegisterWithCollector();
    // This only sizes the list with zeros. The defaults arrive when AudioEffectStruct_Create runs
    // each row through SetParam.
    params.resize(GetParamTable().size());
}

AudioEffectStruct::~AudioEffectStruct() {
    if (run != g_run) return;
    for (int h : layerEffects) ZDAL_EffectFree(h);
}

bool AudioEffectStruct::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    return ZDObjectBase::GCMark(markBits, markBitCount);
}
void AudioEffectStruct::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    // The base class releases its contents first, then the destructor frees the engine effects.
    // Nothing may touch the object after this call.
    delete this;
}
void AudioEffectStruct::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

const std::vector<AudioParamDesc>& AudioEffectStruct::GetParamTable() const {
    return AudioEffect_GetTypeParamTable(type);
}

// Every placement gets its own engine effect, started from the current params, so one struct can
// sit in several slots or buses at once while Store keeps all of them alike. On failure nothing is
// recorded and -1 is returned.
int AudioEffectStruct::CreateLayerEffect() {
    int handle = -1;
    if (Audio_CheckError(ZDAL_EffectCreate(type, params, &handle)) != kZdalOk) return -1;
    if (run != g_run) layerEffects.clear(); // an earlier run's effects are gone with it
    run = g_run;
    layerEffects.push_back(handle);
    return handle;
}

void AudioEffectStruct::Store(int index, double value) {
    // The struct's copy is written as well as the live effects, because an engine effect made
    // later starts from it. The value must already be within its limits, which SetParam sees to.
    params[std::size_t(index)] = value;
    for (int h : layerEffects) ZDAL_EffectSetParameter(h, index, value);
}

void AudioEffectStruct::SetParam(int index, double value) {
    const std::vector<AudioParamDesc>& table = GetParamTable();
    if (index < 0 || index >= int(table.size())) return;
    // For these filters the upper bound follows the device's rate, not the table: a cutoff of
    // 21600 is stored as 19845 on a 44100 device, while a 96000 device allows up to 43200.
    if (index == 1 && HasFrequency(type)) {
        Store(index, AudioParam_LimitFrequency(value, OutputRate()));
        return;
    }
    Store(index, AudioParam_Clamp(table[std::size_t(index)], value));
}

void AudioEffectStruct::RemoveLayerEffect(int handle) {
    // Only a handle in this struct's own list is freed, and it leaves the list with the same call,
    // so the destructor does not free it again.
    const auto it = std::find(layerEffects.begin(), layerEffects.end(), handle);
    if (it == layerEffects.end()) return;
    ZDAL_EffectFree(handle);
    layerEffects.erase(it);
}

const std::vector<double>& AudioEffectStruct_GetParams(const AudioEffectStruct* effect) {
    return effect->params;
}

// ---------------------------------------------------------------------------------------------
// Bus structs

AudioBusStruct::AudioBusStruct(std::int32_t busHandle) : ZDObjectBase(0, VALUE_UNSET), handle(busHandle), run(g_run) {
    m_objectKind = OBJECT_KIND_AUDIO_BUS;
    RegisterWithCollector();
    for (const AudioParamDesc& row : kBusTable) params.push_back(row.defaultValue);
}

AudioBusStruct::~AudioBusStruct() {
    // The destroy comes before g_mainBus is cleared, because Audio_BusDestroy compares against
    // that pointer to leave the engine's main bus alone.
    Audio_BusDestroy(this);
    if (g_mainBus == this) g_mainBus = nullptr;
}

bool AudioBusStruct::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // A slot keeps its effect alive even when no script refers to it any more.
    for (AudioEffectStruct* e : effects)
        if (e) GC_QueueMark(e, false, this);
    return true;
}
void AudioBusStruct::Free(bool keepSmallMap) {
    ZDObjectBase::Free(keepSmallMap);
    delete this;
}
void AudioBusStruct::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

void AudioBusStruct_Unregister(std::int32_t handle) {
    std::lock_guard<std::mutex> lock(g_busMutex);
    g_buses.erase(handle);
}

AudioBusStruct* AudioBusStruct_GetMain() {
    return g_mainBus;
}
std::int32_t AudioBusStruct_GetHandle(const AudioBusStruct* bus) {
    return bus->handle;
}
AudioBusStruct* AudioBusStruct_FromHandle(std::int32_t handle) {
    // The main bus has to be tested apart, since it is never put in the map. An unknown handle
    // gives null.
    if (g_mainBus && g_mainBus->handle == handle) return g_mainBus;
    std::lock_guard<std::mutex> lock(g_busMutex);
    const auto it = g_buses.find(handle);
    return it == g_buses.end() ? nullptr : it->second;
}

AudioEffectStruct* AudioBusStruct_GetEffect(const AudioBusStruct* bus, int slot) {
    // The unsigned cast folds both bounds into one test: -1 turns into 4294967295, which is
    // greater than 7.
    return static_cast<unsigned>(slot) > 7u ? nullptr : bus->effects[slot];
}

// Swaps the effect in one slot, with null emptying it. Any engine effect already there is removed
// and freed first, then the new struct makes a fresh one. Placing the same struct again is fine,
// as only its old engine effect goes, not the struct. Slots outside 0 to 7 are ignored.
void AudioBusStruct_SetEffect(AudioBusStruct* bus, int slot, AudioEffectStruct* effect) {
    if (static_cast<unsigned>(slot) > 7u) return;
    int old = -1;
    Audio_CheckError(ZDAL_BusGetEffect(std::uint32_t(bus->handle), slot, &old));
    if (old != -1) {
        // The bus lets go of the engine effect before it is freed, so the bus never refers to a
        // freed handle.
        Audio_CheckError(ZDAL_BusClearEffect(std::uint32_t(bus->handle), slot));
        if (bus->effects[slot]) bus->effects[slot]->RemoveLayerEffect(old);
    }
    bus->effects[slot] = effect;
    if (!effect) return;
    // Tells the collector of the new reference, which it could otherwise miss if the bus has
    // already been marked.
    GC_WriteBarrier(bus, effect);
    ZDAL_BusSetEffect(std::uint32_t(bus->handle), slot, effect->CreateLayerEffect());
}

void AudioBusStruct_SetParam(AudioBusStruct* bus, int index, double value) {
    if (index < 0 || index >= int(kBusTable.size())) return;
    value = AudioParam_Clamp(kBusTable[std::size_t(index)], value);
    // The struct keeps the clamped value even when the guarded call below is refused.
    bus->params[std::size_t(index)] = value;
    Audio_BusSetParameter(bus, index, value);
}

const std::vector<double>& AudioBusStruct_GetParams(const AudioBusStruct* bus) {
    return bus->params;
}

// ---------------------------------------------------------------------------------------------
// Members

namespace {

template <class T> T* Self(CInstance* self) {
    // Goes through ZDObjectBase so that the static_cast can adjust the pointer to the derived
    // class.
    return static_cast<T*>(reinterpret_cast<ZDObjectBase*>(self));
}
std::int64_t GetIndex(int argc, RValue** argv) {
    return argc > 0 && argv[0] ? argv[0]->v64 : kNoIndex;
}
RValue& SetNumber(RValue& result, double x) {
    // The old value is released before it is overwritten, or whatever it refers to would stay
    // held. The setters below follow the same order.
    result.Release();
    result.InitNumber(x);
    return result;
}
RValue& SetBool(RValue& result, bool b) {
    result.Release();
    result.InitBool(b);
    return result;
}
RValue& SetObject(RValue& result, ZDObjectBase* o) {
    result.Release();
    if (o)
        result.InitObject(o);
    else
        result.InitUndefined();
    return result;
}

RValue& BusGetBypass(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    // Bus members read the engine's value, not the struct's params, so a refused call reads as 0:
    // not bypassed here, and a gain of 0 below.
    return SetBool(result, Audio_BusGetParameter(Self<AudioBusStruct>(self), 0) != 0);
}
RValue& BusSetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    AudioBusStruct_SetParam(Self<AudioBusStruct>(self), 0, argv[0]->ToBool() ? 1 : 0);
    return result;
}
RValue& BusGetGain(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    return SetNumber(result, Audio_BusGetParameter(Self<AudioBusStruct>(self), 1));
}
RValue& BusSetGain(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    AudioBusStruct_SetParam(Self<AudioBusStruct>(self), 1, argv[0]->ToReal());
    return result;
}

bool IndexInSlots(std::int64_t index) {
    // Only the upper bound is reported, so 8 is an error but -1 passes. A read then gives
    // undefined, and a write is dropped by the slot test in AudioBusStruct_SetEffect.
    if (index <= 7) return true;
    Error_Report("Invalid index %d for array of size %d.", int(index), 8);
    return false;
}

RValue& BusGetEffects(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    const AudioBusStruct* bus = Self<AudioBusStruct>(self);
    const std::int64_t index = GetIndex(argc, argv);
    if (index == kNoIndex) {
        result.Release();
        result.InitUndefined();
        // Reading the member without an index builds a new array of the eight slots each time.
        // Storing into that array later does not place an effect on the bus.
        Array_NewValue(result);
        // Counts down so that the first store is already at the highest index, 7.
        for (int i = 7; i >= 0; --i) {
            RValue e;
            SetObject(e, bus->effects[i]);
            Array_StoreElement(result, e, nullptr, i);
        }
        return result;
    }
    if (!IndexInSlots(index)) return result;
    return SetObject(result, index < 0 ? nullptr : bus->effects[index]);
}

RValue& BusSetEffects(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    AudioBusStruct* bus = Self<AudioBusStruct>(self);
    // A setter gets the value in argv[0] and the index in argv[1], whereas a getter finds the
    // index in argv[0].
    const std::int64_t index = argv[1] ? argv[1]->v64 : kNoIndex;
    if (index == kNoIndex) {
        Error_Report("Cannot overwrite Struct.AudioBus.effects - access elements by index.");
        return result;
    }
    if (!IndexInSlots(index)) return result;
    const RValue& value = *argv[0];
    if (value.Kind() == VALUE_OBJECT && value.pObject && value.pObject->ObjectKind() == OBJECT_KIND_AUDIO_EFFECT)
        AudioBusStruct_SetEffect(bus, int(index), static_cast<AudioEffectStruct*>(value.pObject));
    else if (value.Kind() == VALUE_UNDEFINED)
        AudioBusStruct_SetEffect(bus, int(index), nullptr);
    else
        Error_Report("Elements in AudioBus.effects must be either of type Struct.AudioEffect or undefined.");
    return result;
}

const std::vector<ObjectMethodEntry> kBusMembers = {
    {"bypass", BusGetBypass, BusSetBypass},
    {"gain", BusGetGain, BusSetGain},
    {"effects", BusGetEffects, BusSetEffects},
};

RValue& EffectGetType(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    result.Release();
    result.InitInt32(Self<AudioEffectStruct>(self)->type);
    return result;
}
RValue& EffectGetBypass(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    // Effects answer from the struct, as one struct may stand for many engine effects or none.
    return SetBool(result, Self<AudioEffectStruct>(self)->params[0] != 0);
}
RValue& EffectSetBypass(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    Self<AudioEffectStruct>(self)->SetParam(0, argv[0]->ToBool() ? 1 : 0);
    return result;
}
// The member table holds plain function pointers that are not told which row was asked for, so
// each index gets a function of its own.
template <int kIndex> RValue& EffectGetParam(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    return SetNumber(result, Self<AudioEffectStruct>(self)->params[kIndex]);
}
template <int kIndex> RValue& EffectSetParam(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    // The value is narrowed to single precision before it is clamped, so a mix set to 0.1 reads
    // back as about 0.100000001. Creation narrows in the same way.
    Self<AudioEffectStruct>(self)->SetParam(kIndex, static_cast<float>(argv[0]->ToReal()));
    return result;
}
template <int kBand> RValue& EqGetBand(CInstance* self, CInstance*, RValue& result, int, RValue**) {
    // The downcast holds because EffectMembers lists these getters only for the EQ type.
    return SetObject(result, static_cast<EQEffectStruct*>(Self<AudioEffectStruct>(self))->bands[kBand]);
}

// The compressor has the most rows: seven.
const CompiledScript kParamGetters[7] = {nullptr,           EffectGetParam<1>, EffectGetParam<2>, EffectGetParam<3>,
                                         EffectGetParam<4>, EffectGetParam<5>, EffectGetParam<6>};
// Entry 0 is empty in both arrays, since bypass has accessors of its own and EffectMembers starts
// at row 1. A parameter table longer than seven rows needs both arrays extended.
const CompiledScript kParamSetters[7] = {nullptr,           EffectSetParam<1>, EffectSetParam<2>, EffectSetParam<3>,
                                         EffectSetParam<4>, EffectSetParam<5>, EffectSetParam<6>};
const CompiledScript kBandGetters[8] = {EqGetBand<0>, EqGetBand<1>, EqGetBand<2>, EqGetBand<3>,
                                        EqGetBand<4>, EqGetBand<5>, EqGetBand<6>, EqGetBand<7>};

// "type", "bypass", then one member per further row (the EQ: its bands).
const std::vector<ObjectMethodEntry>& EffectMembers(int type) {
    static std::vector<ObjectMethodEntry> tables[kAudioEffectTypeCount];
    std::vector<ObjectMethodEntry>& rows = tables[type];
    // Each type's list is built on first use and then kept. It always has at least the "type" row,
    // so empty means not yet built.
    if (!rows.empty()) return rows;
    rows.push_back({"type", EffectGetType, nullptr});
    rows.push_back({"bypass", EffectGetBypass, EffectSetBypass});
    if (type == kAudioEffectEQ) {
        // Without a setter a band cannot be replaced by a script; its own members can still be
        // changed.
        for (int b = 0; b < 8; ++b) rows.push_back({kBands[b].member, kBandGetters[b], nullptr});
        return rows;
    }
    const std::vector<AudioParamDesc>& table = kTypeTables[type];
    for (std::size_t i = 1; i < table.size(); ++i) rows.push_back({table[i].name, kParamGetters[i], kParamSetters[i]});
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Creation

// The options' member of the name through the prototype chain; false when it has none.
bool Option(ZDObjectBase* options, const char* name, RValue& out) {
    // Set to unset before the lookup, so that null options and a name that was not found both read
    // as missing.
    out.InitUnset();
    if (options) Object_GetPropertyByName(options, &out, name);
    return out.Kind() != VALUE_UNSET;
}
// A struct given as a band's options, else null.
ZDObjectBase* StructMember(ZDObjectBase* options, const char* name) {
    RValue v;
    if (!Option(options, name, v)) return nullptr;
    // Anything but a plain struct counts as no options, so a number given for "eq1" leaves that
    // band with the values from kBands.
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_STRUCT ? v.pObject : nullptr;
}
double OptionOrDefault(ZDObjectBase* options, const AudioParamDesc& row) {
    RValue v;
    // Null options give the default for every row.
    return Option(options, row.name, v) ? v.ToReal() : row.defaultValue;
}

void CreateEqBands(EQEffectStruct* eq, ZDObjectBase* options) {
    for (int b = 0; b < 8; ++b) {
        const Band& band = kBands[b];
        ZDObjectBase* bandOptions = StructMember(options, band.member);
        AudioEffectStruct* s = AudioEffectStruct_Create(band.type, bandOptions);
        eq->bands[b] = s;
        GC_WriteBarrier(eq, s);
        // A band with options keeps what AudioEffectStruct_Create gave it, including the type's
        // defaults for members left out. So eq1 given only a q of 2 gets frequency 1500 and gain
        // 0.01 from the PeakEQ table, not the 500 and 0 decibels of kBands.
        if (bandOptions) continue;
        s->SetParam(1, band.frequency);
        // The two cut filters have no gain row, and index 2 is their q, lowered here from the
        // default 1.5 to 1. The peak and shelf filters keep their default q and take a gain at
        // index 3.
        if (band.type == kAudioEffectHPF2 || band.type == kAudioEffectLPF2)
            s->SetParam(2, 1); // q
        else
            s->SetParam(3, Audio_DbToLin(options ? band.db : band.dbWithoutOptions));
    }
}

} // namespace

// Makes the struct, attaches its shared prototype and fills the params. No engine effect exists
// until the struct is placed on a bus. For an EQ it is called again once per band, and since no
// band is itself an EQ this goes one level deep.
AudioEffectStruct* AudioEffectStruct_Create(int type, ZDObjectBase* options) {
    if (type < 0 || type >= kAudioEffectTypeCount) return nullptr;
    AudioEffectStruct* s = type == kAudioEffectEQ ? new EQEffectStruct() : new AudioEffectStruct(type);
    SetupShared(s, g_effectPrototypes[type], kClassNames[type].className, kClassNames[type].prototypeName,
                EffectMembers(type));
    const std::vector<AudioParamDesc>& table = s->GetParamTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        s->SetParam(int(i), static_cast<float>(OptionOrDefault(options, table[i])));
    if (type == kAudioEffectEQ) CreateEqBands(static_cast<EQEffectStruct*>(s), options);
    return s;
}

AudioBusStruct* AudioBusStruct_Create() {
    std::uint32_t handle = 0xFFFFFFFFu;
    // The engine's bus comes first, so a failure leaves no struct behind.
    if (Audio_CheckError(ZDAL_BusCreate(&handle)) != kZdalOk) return nullptr;
    auto* bus = new AudioBusStruct(std::int32_t(handle));
    SetupShared(bus, g_busPrototype, "AudioBus", "AudioBusPrototype", kBusMembers);
    // The new bus is registered but not pinned: once the collector frees it, the destructor
    // destroys the engine's bus too.
    Register(bus);
    return bus;
}

void AudioBusStruct_CreateMain() {
    // Must come before the new struct is built, which copies the number. From here on, structs of
    // the last run no longer match and leave the engine alone when freed.
    ++g_run;
    // A restart's main bus replaces the last run's, which scripts may still hold but which no
    // longer stands for an engine bus: it is left to the collector.
    if (g_mainBus) GC_UnpinObject(g_mainBus);
    // Handle 0 is the engine's own main bus, so none is created for it.
    g_mainBus = new AudioBusStruct(0);
    SetupShared(g_mainBus, g_busPrototype, "AudioBus", "AudioBusPrototype", kBusMembers);
    GC_PinObject(g_mainBus);
}

void AudioBusStruct_ResetForTests() {
    // Structs left over from this test that are freed later no longer match the run, so they do
    // not reach the next test's engine.
    ++g_run;
    if (g_mainBus) GC_UnpinObject(g_mainBus);
    g_mainBus = nullptr;
    // The collector of the next test makes the shared prototypes again.
    g_busPrototype = nullptr;
    for (ZDObjectBase*& p : g_effectPrototypes) p = nullptr;
    std::lock_guard<std::mutex> lock(g_busMutex);
    g_buses.clear();
}

// ---------------------------------------------------------------------------------------------
// Guarded operations

void Audio_MainBus(RValue* out) {
    out->Release();
    if (g_mainBus)
        out->InitObject(g_mainBus);
    else
        out->InitUndefined();
}

AudioBusStruct* Audio_BusCreate() {
    return Audio_Refused("Audio_BusCreate") ? nullptr : AudioBusStruct_Create();
}

void Audio_BusDestroy(AudioBusStruct* bus) {
    // Shut down, or made by an earlier run: the engine's bus is gone.
    if (Audio_IsOff() || Audio_State() == 2 || bus->run != g_run) return;
    if (Audio_Refused("Audio_BusDestroy")) return;
    // The engine's main bus is never destroyed from here, whether it is recognised by the pointer
    // or by handle 0.
    if (bus != g_mainBus && bus->handle != 0) Audio_CheckError(ZDAL_BusDestroy(std::uint32_t(bus->handle)));
    AudioBusStruct_Unregister(bus->handle);
}

AudioEffectStruct* Audio_EffectStructCreate(int type, ZDObjectBase* options) {
    return Audio_Refused("Audio_EffectStructCreate") ? nullptr : AudioEffectStruct_Create(type, options);
}

std::vector<std::int32_t> Audio_BusGetEmitterIds(const AudioBusStruct* bus) {
    std::vector<std::int32_t> ids;
    if (Audio_Refused("Audio_BusGetEmitterIds") || !bus) return ids;
    int count = 0;
    const std::uint32_t h = std::uint32_t(bus->handle);
    if (Audio_CheckError(ZDAL_BusGetNumEmitters(h, &count)) != kZdalOk || count <= 0) return ids;
    // The list must have its full length before the engine writes the ids into it.
    ids.resize(std::size_t(count));
    // A failed second call would leave a list of zeros that look like ids, so the list is emptied
    // instead.
    if (Audio_CheckError(ZDAL_BusGetEmitterIds(h, ids.data())) != kZdalOk) ids.clear();
    return ids;
}

void Audio_BusClearEmitters(const AudioBusStruct* bus) {
    if (Audio_Refused("Audio_BusClearEmitters") || !bus) return;
    Audio_CheckError(ZDAL_BusClearEmitters(std::uint32_t(bus->handle)));
}

double Audio_BusGetParameter(const AudioBusStruct* bus, int index) {
    double value = 0;
    // A refused call, a null bus and an engine error all give 0, which a caller cannot tell from a
    // stored 0.
    if (Audio_Refused("Audio_BusGetParameter") || !bus) return 0;
    return Audio_CheckError(ZDAL_BusGetParameter(std::uint32_t(bus->handle), index, &value)) == kZdalOk ? value : 0;
}

void Audio_BusSetParameter(const AudioBusStruct* bus, int index, double value) {
    if (Audio_Refused("Audio_BusSetParameter") || !bus) return;
    Audio_CheckError(ZDAL_BusSetParameter(std::uint32_t(bus->handle), index, value));
}

void Audio_EmitterSetBus(int emitter, const AudioBusStruct* bus) {
    if (Audio_Refused("Audio_EmitterSetBus") || !bus) return;
    Audio_CheckError(ZDAL_EmitterSetBus(emitter, std::uint32_t(bus->handle)));
}

AudioBusStruct* Audio_EmitterGetBus(int emitter) {
    if (Audio_Refused("Audio_EmitterGetBus")) return nullptr;
    std::uint32_t handle = 0;
    if (Audio_CheckError(ZDAL_EmitterGetBus(emitter, &handle)) != kZdalOk) return nullptr;
    // Scripts get the struct that already stands for this bus, never a new one, and null when no
    // struct is known for the handle.
    return AudioBusStruct_FromHandle(std::int32_t(handle));
}

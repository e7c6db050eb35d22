// Effects and filters: the descriptions of the effect types (from the data file, a global "_info"
// text, or made up from the name), the effects made from them, their parameters, the per-frame step
// and room hooks of the layers that carry them, and the pool of temporary surfaces that filters draw
// through.
#pragma once

#include "Files/Code/RValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLayer;
class CRoom;
class ZDObjectBase;

enum EffectKind : std::int32_t { kEffectNone = 0, kEffectFilter = 1, kEffectScript = 2 };
enum EffectParamType : std::int32_t {
    kParamNone = 0,
    kParamFloat = 1,
    kParamInt = 2,
    kParamBool = 3,
    kParamSampler = 4,
};

// One value block: numbers hold floats, ints and bool bytes alike; texts hold sampler names.
struct EffectValues {
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

struct EffectParamInfo {
    std::string name;
    std::string displayName;
    float timePeriod = 0; // a rate becomes a phase over this many seconds
    std::int32_t type = kParamNone;
    std::int32_t elements = 0;
    std::int32_t arraySize = 0;
    bool hasDefaults = false;
    EffectValues defaults;
    bool hasMin = false, hasMax = false;
    EffectValues min, max;
    bool repeat = false;
    bool filter = false;

    int ValueCount() const { return elements * (arraySize > 1 ? arraySize : 1); }
};

struct EffectInfo {
    std::string name;
    std::string displayName;
    std::string targetName; // the shader of a filter, the constructor script of an effect
    std::int32_t kind = kEffectNone;
    std::vector<EffectParamInfo> params;

    const EffectParamInfo* Find(const char* parameter) const;
};

// A description from its JSON text; text that is not a JSON object gives an empty description
// (reported as "JSON parse error" when it is not JSON at all).
std::unique_ptr<EffectInfo> EffectInfo_FromJson(const char* text);

// The manager's descriptions. A description added again under a name replaces the old one.
void EffectsManager_AddEffectInfo(const char* name, std::unique_ptr<EffectInfo> info);
// Never null: the map's entry, else one parsed from the global "<name>_info", else a default one.
const EffectInfo* EffectsManager_GetEffectInfo(const char* name);
// A new effect instance (object kind 22) of that name, or null.
ZDObjectBase* EffectsManager_CreateEffect(const char* name);
// Gives a layer its effect from its room data or its name.
void EffectsManager_AttachLayerEffect(CRoom* room, CLayer* layer);
// Once a frame: the enabled flags, one "step" per effect, the pool's sweep, the frame counter.
void Effects_StepLayers(CRoom* room);
// Calls the named method of every effect on the room's effect layers (null: the room in play).
void Effects_RunRoomHook(const char* hook, CRoom* room, bool visibleOnly);
std::int32_t EffectsManager_FrameCount();
// Forgets every description (tests; the descriptions otherwise last the run).
void EffectsManager_ForgetInfos();

// The temporary surfaces filters draw through, pooled by size.
int EffectsManager_AcquireTempSurface(int width, int height);
void EffectsManager_ReleaseTempSurface(int surface);
void EffectsManager_SweepTempSurfaces();
int EffectsManager_TempSurfaceCount();

// Parameters of an effect instance (all fail on a value that is not one, or that lost its host).
// The host's member of a listed parameter (added unset when missing), or null.
RValue* Effect_GetParameter(const RValue& effect, const char* name);
bool Effect_SetParameter(const RValue& effect, const char* name, const RValue& value);
bool Effect_SetParameters(const RValue& effect, ZDObjectBase* values);
// A new "EffectParameterObject" struct with a copy of each parameter, or null.
ZDObjectBase* Effect_GetParameters(const RValue& effect);
// The result becomes an array of the parameter names; left alone when there are none.
void Effect_GetParameterNames(const RValue& effect, RValue& result);
const EffectInfo* Effect_GetInfo(const RValue& effect);
// Sets a host member from raw values of a parameter type (count < 2: one value).
void Effect_SetParameterFromData(const RValue& effect, const char* name, int type, int count,
                                 const EffectValues& values);

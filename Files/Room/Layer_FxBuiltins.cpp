// The effect built-ins: making effects and reading and writing their parameters, and putting them
// on layers, taking them off, and enabling them.
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Effects_Instance.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Sprite/Draw_Shared.h"

#include <string>

namespace {

// The count and, from `fxAt` on, an effect argument; each fault reported with the name's text.
bool Checked(int argc, bool countOk, const char* name, RValue* args, int fxAt, const char* fxText) {
    // The caller passes its own count test as `countOk`, since some built-ins want an exact count
    // and fx_set_parameter a minimum. It comes first because the next test reads `args[fxAt]`,
    // which a short call may not have supplied.
    if (!countOk) {
        Error_Report("%s() - wrong number of arguments", name);
        return false;
    }
    // A `fxAt` of -1 skips this test, for built-ins such as fx_create and layer_enable_fx that
    // take no effect argument; `fxText` may then be null.
    if (fxAt >= 0 && !Value_IsEffectInstance(args[fxAt])) {
        Error_Report("%s() - %s should be an FX object", name, fxText);
        return false;
    }
    return argc >= 0;
}

QF_BUILTIN(F_FxCreate) {
    // The -1 is set before anything can fail, so a bad call or an effect that could not be made
    // both return it.
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "fx_create", args, -1, nullptr)) return;
    if (ZDObjectBase* effect = EffectsManager_CreateEffect(Arg_GetString(args, 0))) {
        // The number placed above is released before the object takes over the result.
        result.Release();
        result.InitObject(effect);
    }
}

QF_BUILTIN(F_FxGetName) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "fx_get_name", args, 0, "parameter")) return;
    const EffectInfo* info = Effect_GetInfo(args[0]);
    // An effect without info gives an empty string here, while a wrong argument leaves -1.
    Result_String(result, info ? info->name.c_str() : "");
}

QF_BUILTIN(F_FxGetParameter) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 2, "fx_get_parameter", args, 0, "first parameter")) return;
    // A name the effect does not have leaves the result at -1, so a script sees the same value as
    // for a bad call.
    if (const RValue* value = Effect_GetParameter(args[0], Arg_GetString(args, 1))) Result_Copy(result, *value);
}

QF_BUILTIN(F_FxGetParameterNames) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "fx_get_parameter_names", args, 0, "parameter")) return;
    Effect_GetParameterNames(args[0], result);
}

QF_BUILTIN(F_FxGetParameters) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "fx_get_parameters", args, 0, "parameter")) return;
    if (ZDObjectBase* values = Effect_GetParameters(args[0])) {
        result.Release();
        result.InitObject(values);
    }
}

QF_BUILTIN(F_FxSetParameter) {
    Result_Number(result, -1);
    if (!Checked(argc, argc >= 3, "fx_set_parameter", args, 0, "first parameter")) return;
    const char* name = Arg_GetString(args, 1);
    // With exactly three arguments the value goes through in its own type. With more, the values
    // from the third on become one array: a call with an effect, a name and 1, 0, 0, 1 has argc 6,
    // so k runs from 2 to 5 and the parameter is set to a four-element array.
    if (argc == 3) {
        Effect_SetParameter(args[0], name, args[2]);
        return;
    }
    RValue values;
    Array_CreateNumbers(values, 0, nullptr);
    for (int k = 2; k < argc; ++k) Array_PushValue(values, args[k]);
    Effect_SetParameter(args[0], name, values);
    // The array was built here, so it is released here once the parameter has been set.
    values.Release();
}

QF_BUILTIN(F_FxSetParameters) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 2, "fx_set_parameters", args, 0, "first parameter")) return;
    // The kind is tested before `pObject`, which counts only for an object value. Passing the
    // number 5 is reported and leaves the effect's parameters as they were.
    if (args[1].Kind() != VALUE_OBJECT || !args[1].pObject) {
        Error_Report("fx_set_parameters() - second parameter should be a parameter struct");
        return;
    }
    Effect_SetParameters(args[0], args[1].pObject);
}

QF_BUILTIN(F_FxGetSingleLayer) {
    Result_Number(result, 0);
    if (!Checked(argc, argc == 1, "fx_get_single_layer", args, 0, "parameter")) return;
    ZDObjectBase* host = EffectInstance_GetHost(args[0]);
    // A missing member counts as false, so an effect that was never given the flag returns 0.
    if (RValue* member = Struct_GetMember(host, "qfAffectsSingleLayerOnly", nullptr); member && member->ToBool())
        Result_Number(result, 1);
}

QF_BUILTIN(F_FxSetSingleLayer) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 2, "fx_set_single_layer", args, 0, "first parameter")) return;
    // Writes the same member that fx_get_single_layer reads, as 1 or 0 whatever value the script
    // passed.
    if (ZDObjectBase* host = EffectInstance_GetHost(args[0]))
        host->SetMemberInt("qfAffectsSingleLayerOnly", Arg_GetBool(args, 1) ? 1 : 0, 7);
}

QF_BUILTIN(F_LayerSetFx) {
    Result_Number(result, -1);
    // The effect is argument 1 here, not 0, because the layer comes first. The result stays -1 on
    // success too.
    if (!Checked(argc, argc == 2, "layer_set_fx", args, 1, "second parameter")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (CLayer* layer = Layer_FromArg(room, args, 0)) Layer_SetFxStruct(room, layer, args[1]);
}

// The count message names layer_get_fx, as scripts written against it expect.
QF_BUILTIN(F_LayerClearFx) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "layer_get_fx", args, -1, nullptr)) return;
    CRoom* room = Layer_GetTargetRoom();
    RValue none;
    // Clearing hands an undefined value to the same function that sets an effect, so both
    // built-ins change the layer by one path.
    none.InitUndefined();
    if (CLayer* layer = Layer_FromArg(room, args, 0)) Layer_SetFxStruct(room, layer, none);
}

QF_BUILTIN(F_LayerGetFx) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 1, "layer_get_fx", args, -1, nullptr)) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    // A layer whose `effectStruct` holds no effect leaves the result at -1, the same as a layer
    // that is not found.
    if (layer && Value_IsEffectInstance(layer->effectStruct)) Result_Copy(result, layer->effectStruct);
}

// Both flags: the pending one, which the next step copies, and the one drawing reads now.
QF_BUILTIN(F_LayerEnableFx) {
    Result_Number(result, -1);
    if (!Checked(argc, argc == 2, "layer_enable_fx", args, -1, nullptr)) return;
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0))
        layer->effectEnabled = layer->effectDrawn = Arg_GetBool(args, 1);
}

QF_BUILTIN(F_LayerFxIsEnabled) {
    // The default is 1, unlike the other getters: a layer that is not found reads as enabled.
    Result_Number(result, 1);
    if (!Checked(argc, argc == 1, "layer_fx_is_enabled", args, -1, nullptr)) return;
    // Reads the drawn flag, which layer_enable_fx also sets, so a change shows up here at once.
    if (CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0))
        Result_Number(result, layer->effectDrawn ? 1 : 0);
}

} // namespace

// Adds the effect built-ins in table order. The number in a row is the argument count its function
// tests for; fx_set_parameter has -1 because its count varies, and its own body demands at least
// three.
void Function_LayerFx_Register() {
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    const Row rows[] = {
        {"fx_create", &F_FxCreate, 1},
        {"fx_get_name", &F_FxGetName, 1},
        {"fx_get_parameter_names", &F_FxGetParameterNames, 1},
        {"fx_get_parameter", &F_FxGetParameter, 2},
        {"fx_get_parameters", &F_FxGetParameters, 1},
        {"fx_get_single_layer", &F_FxGetSingleLayer, 1},
        {"fx_set_parameter", &F_FxSetParameter, -1},
        {"fx_set_parameters", &F_FxSetParameters, 2},
        {"fx_set_single_layer", &F_FxSetSingleLayer, 2},
        {"layer_set_fx", &F_LayerSetFx, 2},
        {"layer_get_fx", &F_LayerGetFx, 1},
        {"layer_clear_fx", &F_LayerClearFx, 1},
        {"layer_enable_fx", &F_LayerEnableFx, 2},
        {"layer_fx_is_enabled", &F_LayerFxIsEnabled, 1},
    };
    for (const Row& r : rows) Function_Add(r.name, r.function, r.argc, false);
}

// The gpu_* built-ins: checked bridges onto the render-state manager (render states, the sampler
// states of the eight stages, the state stack), the draw depth, sprite culling, fog, the scissor
// rectangle, and the whole state taken out and put back as a ds_map.
//
// Sections: render-state getters and setters (tables of the plain ones, then the blend, colour
// mask and fog forms); sampler families; depth, culling, scissor, stack; the state map; the
// registrar.
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Function_3D.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_ScriptValues.h"
#include "Files/Graphics/Graphics_Services.h"
#include "Files/Graphics/RenderStateManager.h"
#include "Files/Graphics/ViewSetup.h"
#include "Files/Run/Async_DsMap.h"
#include "Files/Sprite/Sprite_Services.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_Tables.h"

#include <cstdio>
#include <cstring>

namespace {
// The built-ins here keep no render or sampler state of their own. They read and write the one
// global manager through this reference, so a value set by one built-in is what the getters and
// the state map look up later.
RenderStateManager& StateManager() {
    return g_RenderStateManager;
}

// ---- The state-map keys (render states, then sampler prefixes), in map order.
struct StateKey {
    // For a render state this is the whole map key. For a sampler state it is a prefix that the
    // stage number follows, as in "magfilter3".
    const char* key;
    int id;
    // Tells whether the 32-bit state word holds the bits of a float. gpu_get_state and
    // gpu_set_state both go by it, so a wrong flag would turn 1.0 into 1065353216 on the way out.
    bool isFloat;
};
// These strings are what a script sees as keys in the map from gpu_get_state and what
// gpu_set_state compares against, so changing one breaks maps built with the old key. A state
// without a row is neither taken out nor put back.
constexpr StateKey kRenderKeys[] = {
    {"blendenable", kRsBlendEnable, false},
    {"ztestenable", kRsZTestEnable, false},
    {"zfunc", kRsZFunc, false},
    {"zwriteenable", kRsZWriteEnable, false},
    {"fogenable", kRsFogEnable, false},
    {"fogcolor", kRsFogColour, false},
    {"fogstart", kRsFogStart, true},
    {"fogend", kRsFogEnd, true},
    {"cullmode", kRsCullMode, false},
    {"srcblend", kRsSrcBlend, false},
    {"destblend", kRsDestBlend, false},
    {"srcblendalpha", kRsSrcBlendAlpha, false},
    {"destblendalpha", kRsDestBlendAlpha, false},
    {"sepalphaenable", kRsSepAlphaEnable, false},
    {"colorwriteenable", kRsColourWriteEnable, false},
    {"alphatestenable", kRsAlphaTestEnable, false},
    {"alphatestref", kRsAlphaRef, false},
    {"alphatestfunc", kRsAlphaFunc, false},
    {"stencilenable", kRsStencilEnable, false},
    {"stencilfunc", kRsStencilFunc, false},
    {"stencilref", kRsStencilRef, false},
    {"stencilreadmask", kRsStencilReadMask, false},
    {"stencilwritemask", kRsStencilWriteMask, false},
    {"stencilfail", kRsStencilFail, false},
    {"stencilzfail", kRsStencilZFail, false},
    {"stencilpass", kRsStencilPass, false},
};
// gpu_set_state matches these by prefix and stops at the first hit, so no key may be the beginning
// of another. "mipmip", "mipbias", "mipfilter" and "mipenable" share three letters but differ
// after them, which is enough.
constexpr StateKey kSamplerKeys[] = {
    {"magfilter", kSsMagFilter, false}, {"minfilter", kSsMinFilter, false}, {"mipfilter", kSsMipFilter, false},
    {"addressu", kSsAddressU, false},   {"addressv", kSsAddressV, false},   {"mipmip", kSsMinMip, true},
    {"maxmip", kSsMaxMip, true},        {"mipbias", kSsMipBias, true},      {"maxaniso", kSsMaxAniso, false},
    {"mipenable", kSsMipEnable, false},
};

// Non-float words go out unsigned: 0xFF0000FF becomes 4278190335. The plain getters differ here,
// as they read the same word as a signed 32-bit number.
double StateNumber(std::uint32_t bits, bool isFloat) {
    return isFloat ? double(RenderState_AsFloat(bits)) : double(bits);
}

// ---- Plain render-state getters: no argument, the value or 1/0.
struct PlainGetter {
    const char* name;
    int id;
    // True reduces any non-zero word to 1. False returns the word as a signed integer.
    bool boolean;
};
// F_GpuPlainGet and AddGet pick a row by its position, and the registrar spells the positions out
// as numbers. Append new rows at the end, because inserting one shifts every later index and the
// names noted beside the AddGet calls no longer fit.
constexpr PlainGetter kGetters[] = {
    {"gpu_get_alphatestenable", kRsAlphaTestEnable, true},
    {"gpu_get_alphatestref", kRsAlphaRef, false},
    {"gpu_get_blendenable", kRsBlendEnable, true},
    {"gpu_get_blendmode_src", kRsSrcBlend, false},
    {"gpu_get_blendmode_dest", kRsDestBlend, false},
    {"gpu_get_blendmode_srcalpha", kRsSrcBlendAlpha, false},
    {"gpu_get_blendmode_destalpha", kRsDestBlendAlpha, false},
    {"gpu_get_cullmode", kRsCullMode, false},
    {"gpu_get_stencil_enable", kRsStencilEnable, true},
    {"gpu_get_stencil_func", kRsStencilFunc, false},
    {"gpu_get_stencil_ref", kRsStencilRef, false},
    {"gpu_get_stencil_read_mask", kRsStencilReadMask, false},
    {"gpu_get_stencil_write_mask", kRsStencilWriteMask, false},
    {"gpu_get_stencil_fail", kRsStencilFail, false},
    {"gpu_get_stencil_depth_fail", kRsStencilZFail, false},
    {"gpu_get_stencil_pass", kRsStencilPass, false},
    {"gpu_get_zfunc", kRsZFunc, false},
    {"gpu_get_ztestenable", kRsZTestEnable, true},
    {"gpu_get_zwriteenable", kRsZWriteEnable, true},
};

// Reports under the script name passed in and returns false. Callers store their fallback result
// before calling it, so a script still gets a number if the error report returns.
bool NoArguments(int argc, const char* name) {
    if (argc == 0) return true;
    Error_Report("%s() - shouldn't take any arguments", name);
    return false;
}

// One function is instantiated for each table row, since a registered built-in is not told which
// name it was called by. The index must therefore be known at compile time.
template <int I> QF_BUILTIN(F_GpuPlainGet) {
    const PlainGetter& g = kGetters[I];
    Result_Number(result, 0);
    if (!NoArguments(argc, g.name)) return;
    const std::uint32_t v = StateManager().GetRenderState(g.id);
    // The signed cast makes a stored 0xFFFFFFFF come back as -1 instead of 4294967295.
    Result_Number(result, g.boolean ? (v != 0 ? 1 : 0) : double(std::int32_t(v)));
}

// ---- Plain render-state setters: one argument.
enum SetterValue { kAsGiven, kBoolean, kStencilOp, kCompare };
struct PlainSetter {
    const char* name;
    int id;
    SetterValue value;
    // The full text reported when the argument count is not one. It is printed through "%s", so a
    // percent sign in it would be harmless.
    const char* countMessage;
};
// Rows are chosen by position, as in kGetters, but the two tables are ordered differently:
// gpu_set_cullmode is row 3 here while gpu_get_cullmode is row 7 there. An index from one table
// can't be used for the other.
constexpr PlainSetter kSetters[] = {
    {"gpu_set_alphatestenable", kRsAlphaTestEnable, kBoolean,
     "gpu_set_alphatestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_alphatestref", kRsAlphaRef, kAsGiven,
     "gpu_set_alphatestref() - wrong number of parameters (takes a single alpha value (0-255) parameter)"},
    {"gpu_set_blendenable", kRsBlendEnable, kAsGiven,
     "gpu_set_blendenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_cullmode", kRsCullMode, kAsGiven, "gpu_set_cullmode() - should be passed a single parameter"},
    {"gpu_set_stencil_enable", kRsStencilEnable, kBoolean,
     "gpu_set_stencil_enable() - should be passed a single parameter"},
    {"gpu_set_stencil_func", kRsStencilFunc, kCompare, "gpu_set_stencil_func() - should be given a single parameter"},
    {"gpu_set_stencil_ref", kRsStencilRef, kAsGiven, "gpu_set_stencil_ref() - should be given a single parameter"},
    {"gpu_set_stencil_read_mask", kRsStencilReadMask, kAsGiven,
     "gpu_set_stencil_read_mask() - should be given a single parameter"},
    {"gpu_set_stencil_write_mask", kRsStencilWriteMask, kAsGiven,
     "gpu_set_stencil_write_mask() - should be given a single parameter"},
    {"gpu_set_stencil_fail", kRsStencilFail, kStencilOp,
     "gpu_set_stencil_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_depth_fail", kRsStencilZFail, kStencilOp,
     "gpu_set_stencil_depth_fail() - should be passed a single parameter"},
    {"gpu_set_stencil_pass", kRsStencilPass, kStencilOp,
     "gpu_set_stencil_pass() - should be passed a single parameter"},
    {"gpu_set_zfunc", kRsZFunc, kAsGiven, "gpu_set_zfunc() - should be passed a single parameter"},
    {"gpu_set_ztestenable", kRsZTestEnable, kAsGiven,
     "gpu_set_ztestenable() - wrong number of parameters (takes a single true/false parameter)"},
    {"gpu_set_zwriteenable", kRsZWriteEnable, kBoolean,
     "gpu_set_zwriteenable() - wrong number of parameters (takes a single true/false parameter)"},
};

// The result stays -1 on success and on failure alike, so a script can't tell from it whether the
// state changed. Both the count and the value are checked before the manager is touched, so a
// rejected call leaves the state as it was.
template <int I> QF_BUILTIN(F_GpuPlainSet) {
    const PlainSetter& s = kSetters[I];
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("%s", s.countMessage);
        return;
    }
    std::uint32_t v;
    if (s.value == kBoolean) {
        v = Arg_GetBool(args, 0) ? 1 : 0;
    } else {
        const std::int32_t n = Arg_GetInt32(args, 0);
        // Operations are numbered from 1, so 0 is refused just like 9.
        if (s.value == kStencilOp && (n < 1 || n > 8)) {
            Error_Report("Invalid argument stencil_op - should be one of the stencilop_* constants");
            return;
        }
        if (s.value == kCompare && (n < 1 || n > 8)) {
            Error_Report("Invalid argument cmp_func - should be one of the cmpfunc_* constants");
            return;
        }
        // A negative argument keeps its bit pattern: -1 is stored as 0xFFFFFFFF, which the plain
        // getter's signed cast turns into -1 again.
        v = std::uint32_t(n);
    }
    StateManager().SetRenderState(s.id, v);
}

// ---- Blending.
// Script blend equations and the state values they stand for.
std::uint32_t EquationState(int script) {
    switch (script) {
        case 1:
            return 0;
        case 2:
            return 4;
        case 3:
            return 1;
        case 4:
            return 3;
        case 5:
            return 2;
        default:
            return 0;
    }
}

// Undoes EquationState for script values 1 to 5: script 3 is stored as 1, and 1 comes back as 3.
// State 0 and unknown states give 1.
int EquationScript(std::uint32_t state) {
    switch (state) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 3:
            return 4;
        case 4:
            return 2;
        default:
            return 1;
    }
}

// Writes the same operation for colour and alpha and turns separate alpha off. Keeping the alpha
// operation in step means gpu_get_blendequation_sepalpha then returns the same number twice
// instead of an older alpha equation.
QF_BUILTIN(F_GpuSetBlendEquation) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_blendequation() - should be passed a single parameter");
        return;
    }
    const std::uint32_t op = EquationState(Arg_GetInt32(args, 0));
    StateManager().SetRenderState(kRsBlendOp, op);
    StateManager().SetRenderState(kRsBlendOpAlpha, op);
    StateManager().SetRenderState(kRsSepAlphaEnable, 0);
}

// The separate alpha flag is switched on even when both equations are equal. It stays on until a
// built-in that sets colour and alpha together, such as gpu_set_blendmode, switches it off.
QF_BUILTIN(F_GpuSetBlendEquationSepAlpha) {
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("gpu_set_blendequation() - should be passed two parameters");
        return;
    }
    const std::uint32_t colour = EquationState(Arg_GetInt32(args, 0)), alpha = EquationState(Arg_GetInt32(args, 1));
    StateManager().SetRenderState(kRsBlendOp, colour);
    StateManager().SetRenderState(kRsBlendOpAlpha, alpha);
    StateManager().SetRenderState(kRsSepAlphaEnable, 1);
}

QF_BUILTIN(F_GpuGetBlendEquation) {
    Result_Number(result, 0);
    if (!NoArguments(argc, "gpu_get_blendequation")) return;
    // Only the colour operation is read. If alpha has a different one,
    // gpu_get_blendequation_sepalpha is the call that shows it.
    Result_Number(result, EquationScript(StateManager().GetRenderState(kRsBlendOp)));
}

QF_BUILTIN(F_GpuGetBlendEquationSepAlpha) {
    Result_Number(result, -1);
    if (!NoArguments(argc, "gpu_get_blendequation_sepalpha")) return;
    const double v[2] = {double(EquationScript(StateManager().GetRenderState(kRsBlendOp))),
                         double(EquationScript(StateManager().GetRenderState(kRsBlendOpAlpha)))};
    ScriptArray_SetNumbers(result, v, 2);
}

// Translates a script blend mode into source factor, destination factor and operation, and writes
// them for colour and alpha alike. The starting values 5, 6 and 0 are mode 0, and unknown modes
// get them too. Each case changes only what differs, so mode 1 is 5, 2, 0 and mode 3 is 1, 4, 0.
QF_BUILTIN(F_GpuSetBlendMode) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_blendmode() - should be passed a single parameter");
        return;
    }
    std::uint32_t src = 5, dest = 6, op = 0;
    switch (Arg_GetInt32(args, 0)) {
        case 1:
            dest = 2;
            break;
        case 2:
            dest = 4;
            break;
        case 3:
            src = 1;
            dest = 4;
            break;
        case 4:
            src = 2;
            dest = 2;
            // Operation 3 is what EquationState gives for script equation 4, so
            // gpu_get_blendequation returns 4 after this mode. Mode 5 sets operation 2 in the same
            // way, which reads back as equation 5.
            op = 3;
            break;
        case 5:
            dest = 2;
            op = 2;
            break;
        default:
            break;
    }
    RenderStateManager& m = StateManager();
    m.SetRenderState(kRsSrcBlend, src);
    m.SetRenderState(kRsDestBlend, dest);
    // The operation is written for every mode, so an equation chosen earlier with
    // gpu_set_blendequation does not survive this call. gpu_set_blendmode_ext, in contrast, leaves
    // the equation alone.
    m.SetRenderState(kRsBlendOp, op);
    m.SetRenderState(kRsSrcBlendAlpha, src);
    m.SetRenderState(kRsDestBlendAlpha, dest);
    m.SetRenderState(kRsBlendOpAlpha, op);
    m.SetRenderState(kRsSepAlphaEnable, 0);
}

// Works the mode out from the stored factors, since the mode number itself is not kept. A pair set
// through gpu_set_blendmode_ext is recognised as well: factors 5 and 2 read back as mode 1.
QF_BUILTIN(F_GpuGetBlendMode) {
    Result_Number(result, -1);
    if (!NoArguments(argc, "gpu_get_blendmode")) return;
    const RenderStateManager& m = StateManager();
    const std::uint32_t src = m.GetRenderState(kRsSrcBlend), dest = m.GetRenderState(kRsDestBlend);
    // One mode number can't describe colour and alpha factors that differ, so the -1 stored above
    // stands. The factors themselves are compared, not the separate alpha flag.
    if (src != m.GetRenderState(kRsSrcBlendAlpha) || dest != m.GetRenderState(kRsDestBlendAlpha)) return;
    int mode = -1;
    if (src == 1 && dest == 4)
        mode = 3;
    else if (src == 5 && dest == 2)
        mode = 1;
    else if (src == 5 && dest == 4)
        mode = 2;
    else if (src == 5 && dest == 6)
        mode = 0;
    Result_Number(result, mode);
}

// The n integers of a call: n arguments, or one array of at least (or, when exact, exactly) n
// elements. False after the count or array message.
bool IntegersOrArray(int argc, RValue* args, int n, bool exact, const char* countMessage, const char* arrayMessage,
                     std::int32_t out[4]) {
    // The plain argument form is tried first. The callers pass 2 or 4 for n, so a single argument
    // is left to mean an array.
    if (argc == n) {
        for (int i = 0; i < n; ++i) out[i] = Arg_GetInt32(args, i);
        return true;
    }
    if (argc != 1) {
        Error_Report("%s", countMessage);
        return false;
    }
    const int length = ScriptArray_Length(args[0]);
    // Without exact, a longer array is accepted and its tail ignored: {5, 6, 9} with n = 2 gives 5
    // and 6. With exact, n = 4 refuses five elements.
    if (!ScriptArray_Of(args[0]) || length < n || (exact && length != n)) {
        Error_Report("%s", arrayMessage);
        return false;
    }
    // Only the first n places of out are filled, and the rest keep whatever they held. A caller
    // that asks for two must not read out[2] or out[3]. The cast drops the fraction, so 2.9 in an
    // array becomes 2.
    for (int i = 0; i < n; ++i) out[i] = std::int32_t(ScriptArray_Number(args[0], i));
    return true;
}

// Uses the two factors for colour and alpha alike, without a range check. The alpha pair is
// written although separate alpha is off, because gpu_get_blendmode compares the two pairs and
// would answer -1 if an old alpha pair were left behind.
QF_BUILTIN(F_GpuSetBlendModeExt) {
    Result_Number(result, -1);
    std::int32_t f[4];
    if (!IntegersOrArray(argc, args, 2, false, "gpu_set_blendmode_ext() - should be passed two parameters",
                         "gpu_set_blendmode_ext() - invalid array (must be 2 values)", f))
        return;
    RenderStateManager& m = StateManager();
    m.SetRenderState(kRsSrcBlend, std::uint32_t(f[0]));
    m.SetRenderState(kRsSrcBlendAlpha, std::uint32_t(f[0]));
    m.SetRenderState(kRsDestBlend, std::uint32_t(f[1]));
    m.SetRenderState(kRsDestBlendAlpha, std::uint32_t(f[1]));
    m.SetRenderState(kRsSepAlphaEnable, 0);
}

// The order of the four numbers is colour source, colour destination, alpha source, alpha
// destination. gpu_get_blendmode_ext_sepalpha lists its ids in the same order, so its array can be
// handed straight back to this call.
QF_BUILTIN(F_GpuSetBlendModeExtSepAlpha) {
    Result_Number(result, -1);
    std::int32_t f[4];
    if (!IntegersOrArray(argc, args, 4, true, "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters",
                         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)", f))
        return;
    RenderStateManager& m = StateManager();
    m.SetRenderState(kRsSrcBlend, std::uint32_t(f[0]));
    m.SetRenderState(kRsDestBlend, std::uint32_t(f[1]));
    m.SetRenderState(kRsSrcBlendAlpha, std::uint32_t(f[2]));
    m.SetRenderState(kRsDestBlendAlpha, std::uint32_t(f[3]));
    m.SetRenderState(kRsSepAlphaEnable, 1);
}

// Puts the listed states into result as a script array, in the order of ids. n must not exceed 4,
// the size of the local buffer.
void StatesArray(RValue& result, const int* ids, int n) {
    double v[4];
    for (int i = 0; i < n; ++i) v[i] = double(std::int32_t(StateManager().GetRenderState(ids[i])));
    ScriptArray_SetNumbers(result, v, n);
}

QF_BUILTIN(F_GpuGetBlendModeExt) {
    Result_Number(result, -1);
    if (!NoArguments(argc, "gpu_get_blendmode_ext")) return;
    // Reports the colour factors only, and alpha factors set separately don't show here.
    const int ids[2] = {kRsSrcBlend, kRsDestBlend};
    StatesArray(result, ids, 2);
}

QF_BUILTIN(F_GpuGetBlendModeExtSepAlpha) {
    Result_Number(result, -1);
    if (!NoArguments(argc, "gpu_get_blendmode_ext_sepalpha")) return;
    const int ids[4] = {kRsSrcBlend, kRsDestBlend, kRsSrcBlendAlpha, kRsDestBlendAlpha};
    StatesArray(result, ids, 4);
}

// ---- Colour write mask and fog.
QF_BUILTIN(F_GpuSetColourWriteEnable) {
    Result_Number(result, -1);
    std::int32_t on[4];
    if (!IntegersOrArray(argc, args, 4, true, "gpu_set_colourwriteenable() - should be passed four parameters",
                         "gpu_set_colourwriteenable() - invalid array (must be 4 values)", on))
        return;
    std::uint32_t mask = 0;
    for (int i = 0; i < 4; ++i)
        if (on[i] != 0) mask |= 1u << i;
    StateManager().SetRenderState(kRsColourWriteEnable, mask);
}

QF_BUILTIN(F_GpuGetColourWriteEnable) {
    Result_Number(result, 0);
    if (!NoArguments(argc, "gpu_get_colorwriteenable_r")) return;
    const std::uint32_t mask = StateManager().GetRenderState(kRsColourWriteEnable);
    // Unpacks the bits in the order the setter packed them: a mask of 13 gives 1, 0, 1, 1.
    const double v[4] = {double(mask & 1), double((mask >> 1) & 1), double((mask >> 2) & 1), double((mask >> 3) & 1)};
    ScriptArray_SetNumbers(result, v, 4);
}

// Takes either four arguments or one array of exactly four elements, and both forms end in the
// same four locals. It does not go through IntegersOrArray because start and end are floats and
// would lose their fraction there.
QF_BUILTIN(F_GpuSetFog) {
    Result_Number(result, -1);
    const char* count = "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))";
    std::int32_t enable, colour;
    float start, end;
    if (argc == 4) {
        enable = Arg_GetInt32(args, 0);
        colour = Arg_GetInt32(args, 1);
        start = Arg_GetFloat(args, 2);
        end = Arg_GetFloat(args, 3);
    } else if (argc == 1) {
        if (ScriptArray_Length(args[0]) != 4) {
            Error_Report("gpu_set_fog() - invalid array (must be 4 values)");
            return;
        }
        // The cast cuts toward zero, so 0.5 as the first array element counts as fog off.
        enable = std::int32_t(ScriptArray_Number(args[0], 0));
        colour = std::int32_t(ScriptArray_Number(args[0], 1));
        start = float(ScriptArray_Number(args[0], 2));
        end = float(ScriptArray_Number(args[0], 3));
    } else {
        Error_Report("%s", count);
        return;
    }
    RenderStateManager& m = StateManager();
    m.SetRenderState(kRsFogEnable, std::uint32_t(enable));
    // Switching fog off leaves colour, start and end as they were, so gpu_get_fog still reports
    // the last range while fog is off.
    if (enable == 0) return;
    // The top byte is forced to 0xFF whatever the script passes: colour 0x0000FF is stored as
    // 0xFF0000FF.
    m.SetRenderState(kRsFogColour, (std::uint32_t(colour) & 0xFFFFFFu) | 0xFF000000u);
    // States are 32-bit words, so the distance is stored as its float bits and not converted to an
    // integer. Readers have to use RenderState_AsFloat, as gpu_get_fog and the isFloat rows of the
    // state map do.
    m.SetRenderState(kRsFogStart, RenderState_FloatBits(start));
    m.SetRenderState(kRsFogEnd, RenderState_FloatBits(end));
}

QF_BUILTIN(F_GpuGetFog) {
    const RenderStateManager& m = StateManager();
    // The order is enable, colour, start, end. The enable word is reduced to 1 or 0, while the
    // colour is reported as stored, with its top byte.
    const double v[4] = {m.GetRenderState(kRsFogEnable) != 0 ? 1.0 : 0.0, double(m.GetRenderState(kRsFogColour)),
                         double(RenderState_AsFloat(m.GetRenderState(kRsFogStart))),
                         double(RenderState_AsFloat(m.GetRenderState(kRsFogEnd)))};
    ScriptArray_SetNumbers(result, v, 4);
}

// ---- Sampler families: getter (stage 0), getter _ext (a stage), setter (all stages), setter
// _ext (a stage).
enum SamplerKind { kFilter, kRepeat, kInteger, kFloat, kAniso };
struct SamplerFamily {
    // For kFilter and kRepeat this is the first id of a pair, and SamplerWrite also sets the id
    // one above it. Those enumerators must stay next to each other.
    int state;
    SamplerKind kind;
    const char* messages[4]; // getter, getter _ext, setter, setter _ext
};
// The rows must stand in the order of FamilyIndex, which the registrar uses to choose the template
// instance. A row out of place would register a name against another family's state.
constexpr SamplerFamily kFamilies[] = {
    {kSsMagFilter,
     kFilter,
     {"gpu_get_texfilter() - shouldn't take any arguments",
      "gpu_get_texfilter_ext() - wrong number of arguments - should take stage index",
      "gpu_set_texfilter() - should be passed a single parameter",
      "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"}},
    {kSsAddressU,
     kRepeat,
     {"gpu_get_texrepeat() - shouldn't take any arguments",
      "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index",
      "gpu_set_texrepeat() - should be passed a single parameter",
      "gpu_set_texrepeat_ext() - incorrect number of parameters, should be (stage,repeat)"}},
    {kSsMipFilter,
     kInteger,
     {"gpu_get_texmipfilter() - shouldn't take any arguments",
      "gpu_get_texmipfilter_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texmipfilter() - should be passed a single parameter",
      "gpu_set_texmipfilter_ext() - incorrect number of parameters, should be (stage,filter)"}},
    {kSsMinMip,
     kFloat,
     {"gpu_get_texminmip() - shouldn't take any parameters",
      "gpu_get_texminmip_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texminmip() - should be passed a single parameter",
      "gpu_set_texminmip_ext() - incorrect number of parameters, should be (stage,minmip)"}},
    {kSsMaxMip,
     kFloat,
     {"gpu_get_texmaxmip() - shouldn't take any parameters", "gpu_get_texmaxmip_ext() - should take stage index",
      "gpu_set_texmaxmip() - should be passed a single parameter",
      "gpu_set_texmaxmip_ext() - incorrect number of parameters, should be (stage,maxmip)"}},
    {kSsMipBias,
     kFloat,
     {"gpu_get_texmipbias() - shouldn't take any parameters",
      "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index",
      "gpu_set_texmipbias() - should be passed a single parameter",
      "gpu_set_texmipbias_ext() - incorrect number of parameters, should be (stage,bias)"}},
    {kSsMaxAniso,
     kAniso,
     {"gpu_get_texmaxaniso() - shouldn't take any parameters", "gpu_get_texmaxaniso_ext() - should take stage index",
      "gpu_set_texmaxaniso() - should be passed a single parameter",
      "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"}},
    {kSsMipEnable,
     kInteger,
     {"gpu_get_texmipenable() - shouldn't take any parameters", "gpu_get_texmipenable_ext() - should take stage index",
      "gpu_set_texmipenable() - should be passed a single parameter",
      "gpu_set_texmipenable_ext() - incorrect number of parameters, should be (stage,mipenable)"}},
};
enum FamilyIndex {
    kFamFilter,
    kFamRepeat,
    kFamMipFilter,
    kFamMinMip,
    kFamMaxMip,
    kFamMipBias,
    kFamAniso,
    kFamMipEnable
};

// Callers that get false here do nothing further and report no error, so a stage outside the range
// leaves a getter's default or makes a setter a no-op.
bool StageInRange(int stage) {
    return stage >= 0 && stage < kStageCount;
}

// Reads only f.state, so for a filter or repeat pair the answer comes from the first of the two
// states. The stage must already be in range.
void SamplerRead(RValue& result, const SamplerFamily& f, int stage) {
    const std::uint32_t v = StateManager().GetSamplerState(stage, f.state);
    switch (f.kind) {
        case kFilter:
            Result_Number(result, v == 1 ? 1 : 0);
            break;
        case kRepeat:
            // The sense is inverted: stored 0 means the texture repeats. SamplerValue stores it
            // the same way round, so the two must be changed together.
            Result_Number(result, v == 0 ? 1 : 0);
            break;
        case kFloat:
            Result_Number(result, RenderState_AsFloat(v));
            break;
        default:
            Result_Number(result, double(std::int32_t(v)));
            break;
    }
}

// The value a setter argument stores; false when it stores nothing (anisotropy out of range).
bool SamplerValue(const SamplerFamily& f, RValue* args, int index, std::uint32_t* out) {
    switch (f.kind) {
        case kFilter:
            *out = Arg_GetBool(args, index) ? 1 : 0;
            return true;
        case kRepeat:
            *out = Arg_GetBool(args, index) ? 0 : 1;
            return true;
        case kFloat:
            *out = RenderState_FloatBits(Arg_GetFloat(args, index));
            return true;
        case kAniso: {
            const std::int32_t n = Arg_GetInt32(args, index);
            // Out of range is a console line and not a script error, so the game carries on with
            // the old setting. 1 and 16 are both accepted.
            if (n < 1 || n > 16) {
                g_DebugConsole->Output("gpu_set_tex_max_aniso() - value must be between 1 and 16\n");
                return false;
            }
            *out = std::uint32_t(n);
            return true;
        }
        default:
            *out = std::uint32_t(Arg_GetInt32(args, index));
            return true;
    }
}

void SamplerWrite(const SamplerFamily& f, int stage, std::uint32_t v) {
    StateManager().SetSamplerState(stage, f.state, v);
    // Filters and repeats set both of their pair (magnification with minification, u with v).
    if (f.kind == kFilter || f.kind == kRepeat) StateManager().SetSamplerState(stage, f.state + 1, v);
}

// The result a getter leaves behind when the argument count is wrong or the stage is out of range:
// 0 for the on/off families and -1 for the numeric ones.
double SamplerDefault(const SamplerFamily& f) {
    return (f.kind == kFilter || f.kind == kRepeat) ? 0 : -1;
}

template <int F> QF_BUILTIN(F_GpuSamplerGet) {
    const SamplerFamily& f = kFamilies[F];
    Result_Number(result, SamplerDefault(f));
    if (argc != 0) {
        Error_Report("%s", f.messages[0]);
        return;
    }
    // The form without a stage answers for stage 0 only. After an _ext setter has changed another
    // stage, this value says nothing about that one.
    SamplerRead(result, f, 0);
}

template <int F> QF_BUILTIN(F_GpuSamplerGetExt) {
    const SamplerFamily& f = kFamilies[F];
    Result_Number(result, SamplerDefault(f));
    if (argc != 1) {
        Error_Report("%s", f.messages[1]);
        return;
    }
    const int stage = Arg_GetInt32(args, 0);
    if (StageInRange(stage)) SamplerRead(result, f, stage);
}

template <int F> QF_BUILTIN(F_GpuSamplerSet) {
    const SamplerFamily& f = kFamilies[F];
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("%s", f.messages[2]);
        return;
    }
    std::uint32_t v;
    if (!SamplerValue(f, args, 0, &v)) return;
    // The argument is converted once and then written to every stage, so a refused anisotropy
    // value leaves all stages unchanged instead of some of them.
    for (int stage = 0; stage < kStageCount; ++stage) SamplerWrite(f, stage, v);
}

template <int F> QF_BUILTIN(F_GpuSamplerSetExt) {
    const SamplerFamily& f = kFamilies[F];
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("%s", f.messages[3]);
        return;
    }
    const int stage = Arg_GetInt32(args, 0);
    std::uint32_t v;
    // The value is converted before the stage is checked, so a bad anisotropy prints its message
    // even when the stage is out of range too.
    if (!SamplerValue(f, args, 1, &v)) return;
    if (StageInRange(stage)) SamplerWrite(f, stage, v);
}

// ---- Depth, sprite culling, scissor, the stack.
QF_BUILTIN(F_GpuGetDepth) {
    Result_Number(result, 0);
    if (NoArguments(argc, "gpu_get_depth")) Result_Number(result, Draw_GetCurrentDepth());
}

QF_BUILTIN(F_GpuSetDepth) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_depth() - wrong number of parameters (takes a single numeric parameter)");
        return;
    }
    Draw_StoreCurrentDepth(Arg_GetFloat(args, 0));
}

QF_BUILTIN(F_GpuGetSpriteCull) {
    Result_Number(result, 0);
    // The sprite code keeps an "off" flag while scripts see an "on" flag, so getter and setter
    // each invert it. Dropping the inversion in one of them would make the getter report the
    // opposite of what was set.
    if (NoArguments(argc, "gpu_get_sprite_cull")) Result_Number(result, Sprite_GetCullingOff() ? 0 : 1);
}

QF_BUILTIN(F_GpuSetSpriteCull) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_sprite_cull() - should be given a single parameter");
        return;
    }
    Sprite_SetCullingOff(!Arg_GetBool(args, 0));
}

// Returns a new struct with members x, y, w and h. gpu_set_scissor looks for the same four names,
// so a script can keep this struct and pass it back to restore the rectangle.
QF_BUILTIN(F_GpuGetScissor) {
    int r[4];
    GR_D3D_GetScissor(r);
    RValue_InitNewStruct(&result);
    ZDObjectBase* s = result.pObject;
    s->SetMemberReal("x", r[0], 0);
    s->SetMemberReal("y", r[1], 0);
    s->SetMemberReal("w", r[2], 0);
    s->SetMemberReal("h", r[3], 0);
}

QF_BUILTIN(F_GpuSetScissor) {
    int r[4];
    // The struct form is tested first and ignores further arguments. A first argument of any other
    // kind falls through to the form with four numbers.
    if (argc >= 1 && args[0].Kind() == VALUE_OBJECT && args[0].pObject) {
        const char* names[4] = {"x", "y", "w", "h"};
        for (int i = 0; i < 4; ++i) {
            RValue* member = args[0].pObject->FindMember(names[i]);
            // All four members are collected before anything is applied, so a struct without, say,
            // "h" leaves the rectangle unchanged. This case ends without a message.
            if (!member) return;
            // The conversion cuts the fraction: a width of 99.9 becomes 99.
            r[i] = int(member->AsReal());
        }
    } else if (argc >= 4) {
        for (int i = 0; i < 4; ++i) r[i] = Arg_GetInt32(args, i);
    } else {
        // Neither a rectangle struct nor four numbers: nothing to set.
        Error_Report("gpu_set_scissor() - should be passed a struct with x, y, w and h, or four parameters");
        return;
    }
    // The flush has to come before the change. Vertices already batched were drawn by the script
    // under the old rectangle, and flushing them afterwards would clip them with the new one.
    VertexBuilder_Flush();
    GR_D3D_SetScissor(r[0], r[1], r[2], r[3]);
}

QF_BUILTIN(F_GpuPushState) {
    Result_Number(result, -1);
    StateManager().PushState();
}

QF_BUILTIN(F_GpuPopState) {
    Result_Number(result, -1);
    StateManager().PopState(true);
}

// ---- The state map.
QF_BUILTIN(F_GpuGetState) {
    // The lock is held from creating the map until it is filled, so no other holder of the same
    // lock sees it half built. Each call makes a new map and nothing here frees it, so the script
    // that receives the index has to destroy it.
    DsMutex_Guard lock;
    const int index = CreateDsMap(0);
    CDS_Map* map = g_DsMaps.Get(index);
    if (map) {
        const RenderStateManager& m = StateManager();
        // One entry per row, then one per sampler key and stage. With eight stages that is 26 + 10
        // * 8 = 106 entries.
        for (const StateKey& k : kRenderKeys)
            map->AddByName(k.key, StateNumber(m.GetRenderState(k.id), k.isFloat), nullptr);
        char key[32];
        for (const StateKey& k : kSamplerKeys)
            for (int stage = 0; stage < kStageCount; ++stage) {
                // The stage is appended without a separator, as in "addressu0", and gpu_set_state
                // relies on this form. The longest prefix has 9 letters, so the name fits easily
                // in 32 bytes.
                std::snprintf(key, sizeof key, "%s%d", k.key, stage);
                map->AddByName(key, StateNumber(m.GetSamplerState(stage, k.id), k.isFloat), nullptr);
            }
    }
    Result_Number(result, index);
}

std::uint32_t EntryValue(const RValue& value, bool isFloat) {
    // The argument readers take a pointer to non-const values, while the map entry arrives as
    // const. The copy is then read as a one-element argument list at index 0.
    RValue copy = value;
    return isFloat ? RenderState_FloatBits(Arg_GetFloat(&copy, 0)) : std::uint32_t(Arg_GetInt32(&copy, 0));
}

// Applies the entries one by one in the map's own order. States that the map doesn't mention keep
// their values, so a script can build a small map with just the keys it wants to change. Entries
// whose key isn't a string or matches no table are skipped silently.
QF_BUILTIN(F_GpuSetState) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("gpu_set_state() - wrong number of arguments - should take ds_map");
        return;
    }
    // Held over the lookup and the whole walk, because another user of the maps could otherwise
    // change or destroy this one while its nodes are being followed.
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(Arg_GetInt32(args, 0));
    if (!map) {
        Error_Report("gpu_set_state() - ds_map index is invalid");
        return;
    }
    RenderStateManager& m = StateManager();
    for (DsMapNode* node = map->First(); node; node = map->Next(node)) {
        if (node->key.Kind() != VALUE_STRING) continue;
        const char* key = node->key.GetStringOrEmpty();
        bool done = false;
        for (const StateKey& k : kRenderKeys)
            if (std::strcmp(key, k.key) == 0) {
                m.SetRenderState(k.id, EntryValue(node->value, k.isFloat));
                done = true;
                break;
            }
        if (done) continue;
        for (const StateKey& k : kSamplerKeys) {
            const std::size_t n = std::strlen(k.key);
            if (std::strncmp(key, k.key, n) != 0) continue;
            int stage = 0;
            // Reads the digits after the prefix: "magfilter3" gives stage 3, and a bare
            // "magfilter" gives stage 0. Reading stops at the first non-digit, and the limit of
            // 1000 stops a long run of digits from overflowing the int, as the largest possible
            // result is 9999.
            for (const char* c = key + n; *c >= '0' && *c <= '9' && stage < 1000; ++c) stage = stage * 10 + (*c - '0');
            m.SetSamplerState(stage, k.id, EntryValue(node->value, k.isFloat));
            break;
        }
    }
}

// Registers the four built-ins of a sampler family under a name stem ("tex_filter": gpu_set_tex_filter ...).
template <int F> void AddSetters(const char* set, const char* setExt) {
    Function_Add(set, &F_GpuSamplerSet<F>, 1, true);
    Function_Add(setExt, &F_GpuSamplerSetExt<F>, 2, true);
}
template <int F> void AddGetters(const char* get, const char* getExt, int getArgs = 0) {
    Function_Add(get, &F_GpuSamplerGet<F>, getArgs, true);
    Function_Add(getExt, &F_GpuSamplerGetExt<F>, F == kFamAniso ? 2 : 1, true);
}

// Takes name and function from the same row, so the two can't disagree even if the table is
// reordered.
template <int I> void AddGet() {
    Function_Add(kGetters[I].name, &F_GpuPlainGet<I>, 0, true);
}
template <int I> void AddSet() {
    Function_Add(kSetters[I].name, &F_GpuPlainSet<I>, 1, true);
}
} // namespace

// Binds the script names to the functions above. Each row of kGetters and kSetters must be named
// here once by its index, since a new table row isn't reachable from scripts until its AddGet or
// AddSet call is added.
void Function_GpuState_Register() {
    Function_Add("gpu_set_sprite_cull", &F_GpuSetSpriteCull, 1, true);
    AddSet<4>();  // stencil_enable
    AddSet<5>();  // stencil_func
    AddSet<6>();  // stencil_ref
    AddSet<7>();  // stencil_read_mask
    AddSet<8>();  // stencil_write_mask
    AddSet<9>();  // stencil_fail
    AddSet<10>(); // stencil_depth_fail
    AddSet<11>(); // stencil_pass
    AddSet<2>();  // blendenable
    Function_Add("gpu_set_depth", &F_GpuSetDepth, 1, true);
    AddSet<13>(); // ztestenable
    AddSet<12>(); // zfunc
    AddSet<14>(); // zwriteenable
    // The argument count is -1 for the built-ins that accept more than one form, separate numbers
    // or a single array or struct. They check argc themselves.
    Function_Add("gpu_set_fog", &F_GpuSetFog, -1, true);
    AddSet<3>(); // cullmode
    Function_Add("gpu_set_blendmode", &F_GpuSetBlendMode, 1, true);
    Function_Add("gpu_set_blendmode_ext", &F_GpuSetBlendModeExt, -1, true);
    Function_Add("gpu_set_blendmode_ext_sepalpha", &F_GpuSetBlendModeExtSepAlpha, -1, true);
    Function_Add("gpu_set_blendequation", &F_GpuSetBlendEquation, 1, true);
    Function_Add("gpu_set_blendequation_sepalpha", &F_GpuSetBlendEquationSepAlpha, 1, true);
    // The two spellings share one function, so the state is the same whichever a script uses, and
    // errors name the "colour" form in both cases.
    Function_Add("gpu_set_colorwriteenable", &F_GpuSetColourWriteEnable, -1, true);
    Function_Add("gpu_set_colourwriteenable", &F_GpuSetColourWriteEnable, -1, true);
    AddSet<0>(); // alphatestenable
    AddSet<1>(); // alphatestref
    AddSetters<kFamFilter>("gpu_set_texfilter", "gpu_set_texfilter_ext");
    AddSetters<kFamRepeat>("gpu_set_texrepeat", "gpu_set_texrepeat_ext");
    // The same instance as gpu_set_texfilter, registered under a second name. Its error messages
    // come from the family row and therefore say gpu_set_texfilter for either spelling.
    AddSetters<kFamFilter>("gpu_set_tex_filter", "gpu_set_tex_filter_ext");
    AddSetters<kFamRepeat>("gpu_set_tex_repeat", "gpu_set_tex_repeat_ext");
    AddSetters<kFamMipFilter>("gpu_set_tex_mip_filter", "gpu_set_tex_mip_filter_ext");
    AddSetters<kFamMipBias>("gpu_set_tex_mip_bias", "gpu_set_tex_mip_bias_ext");
    AddSetters<kFamMinMip>("gpu_set_tex_min_mip", "gpu_set_tex_min_mip_ext");
    AddSetters<kFamMaxMip>("gpu_set_tex_max_mip", "gpu_set_tex_max_mip_ext");
    AddSetters<kFamAniso>("gpu_set_tex_max_aniso", "gpu_set_tex_max_aniso_ext");
    AddSetters<kFamMipEnable>("gpu_set_tex_mip_enable", "gpu_set_tex_mip_enable_ext");
    Function_Add("gpu_get_sprite_cull", &F_GpuGetSpriteCull, 0, true);
    AddGet<8>();  // stencil_enable
    AddGet<9>();  // stencil_func
    AddGet<10>(); // stencil_ref
    AddGet<11>(); // stencil_read_mask
    AddGet<12>(); // stencil_write_mask
    AddGet<13>(); // stencil_fail
    AddGet<14>(); // stencil_depth_fail
    AddGet<15>(); // stencil_pass
    AddGet<2>();  // blendenable
    Function_Add("gpu_get_depth", &F_GpuGetDepth, 0, true);
    AddGet<17>(); // ztestenable
    AddGet<16>(); // zfunc
    AddGet<18>(); // zwriteenable
    Function_Add("gpu_get_fog", &F_GpuGetFog, 0, true);
    AddGet<7>(); // cullmode
    Function_Add("gpu_get_blendmode", &F_GpuGetBlendMode, 0, true);
    Function_Add("gpu_get_blendmode_ext", &F_GpuGetBlendModeExt, 0, true);
    Function_Add("gpu_get_blendmode_ext_sepalpha", &F_GpuGetBlendModeExtSepAlpha, 0, true);
    AddGet<3>(); // blendmode_src
    AddGet<4>(); // blendmode_dest
    AddGet<5>(); // blendmode_srcalpha
    AddGet<6>(); // blendmode_destalpha
    Function_Add("gpu_get_blendequation", &F_GpuGetBlendEquation, 0, true);
    Function_Add("gpu_get_blendequation_sepalpha", &F_GpuGetBlendEquationSepAlpha, 0, true);
    Function_Add("gpu_get_colorwriteenable", &F_GpuGetColourWriteEnable, 0, true);
    Function_Add("gpu_get_colourwriteenable", &F_GpuGetColourWriteEnable, 0, true);
    AddGet<0>(); // alphatestenable
    AddGet<1>(); // alphatestref
    AddGetters<kFamFilter>("gpu_get_texfilter", "gpu_get_texfilter_ext");
    AddGetters<kFamRepeat>("gpu_get_texrepeat", "gpu_get_texrepeat_ext");
    AddGetters<kFamFilter>("gpu_get_tex_filter", "gpu_get_tex_filter_ext");
    AddGetters<kFamRepeat>("gpu_get_tex_repeat", "gpu_get_tex_repeat_ext");
    AddGetters<kFamMipFilter>("gpu_get_tex_mip_filter", "gpu_get_tex_mip_filter_ext");
    AddGetters<kFamMipBias>("gpu_get_tex_mip_bias", "gpu_get_tex_mip_bias_ext");
    AddGetters<kFamMinMip>("gpu_get_tex_min_mip", "gpu_get_tex_min_mip_ext");
    AddGetters<kFamMaxMip>("gpu_get_tex_max_mip", "gpu_get_tex_max_mip_ext");
    AddGetters<kFamAniso>("gpu_get_tex_max_aniso", "gpu_get_tex_max_aniso_ext", 1);
    AddGetters<kFamMipEnable>("gpu_get_tex_mip_enable", "gpu_get_tex_mip_enable_ext");
    Function_Add("gpu_push_state", &F_GpuPushState, 0, true);
    Function_Add("gpu_pop_state", &F_GpuPopState, 0, true);
    Function_Add("gpu_get_state", &F_GpuGetState, 0, true);
    Function_Add("gpu_set_state", &F_GpuSetState, 1, true);
    Function_Add("gpu_set_scissor", &F_GpuSetScissor, -1, true);
    Function_Add("gpu_get_scissor", &F_GpuGetScissor, 0, true);
}

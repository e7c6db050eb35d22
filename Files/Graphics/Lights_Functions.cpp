// The draw_light_* built-ins and the lighting switch.
#include "Files/Function/Function_Common.h"
#include "Files/Graphics/Function_3D.h"
#include "Files/Graphics/Graphics_ScriptValues.h"
#include "Files/Graphics/Lights.h"

namespace {
const char* const kIndexError = "Light index out of range - must be between 0 and 7 (inclusive)";

// Stores the index before testing it, so a caller may use it only when the answer is true. On
// false the error has been reported and the handler just returns.
bool LightIndex(RValue* args, int* index) {
    *index = Arg_GetInt32(args, 0);
    if (*index >= 0 && *index < kLightCount) return true;
    Error_Report("%s", kIndexError);
    return false;
}

QF_BUILTIN(F_LightDefineDirection) {
    int index;
    if (!LightIndex(args, &index)) return;
    Lights_DefineDirection(index, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                           Arg_GetUInt32(args, 4));
}

QF_BUILTIN(F_LightDefinePoint) {
    int index;
    if (!LightIndex(args, &index)) return;
    Lights_DefinePoint(index, Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                       Arg_GetFloat(args, 4), Arg_GetUInt32(args, 5));
}

QF_BUILTIN(F_LightEnable) {
    int index;
    if (!LightIndex(args, &index)) return;
    Lights_Enable(index, Arg_GetBool(args, 1));
}

QF_BUILTIN(F_LightDefineAmbient) {
    Lights_DefineAmbient(Arg_GetUInt32(args, 0));
}

QF_BUILTIN(F_LightGetAmbient) {
    Result_Number(result, double(Lights_GetAmbient()));
}

// Checks the count and index itself rather than through LightIndex, because its messages name the
// function. The index test has to come first: Lights_Get would answer an index such as 9 with
// light 0.
QF_BUILTIN(F_LightGet) {
    if (argc != 1) {
        Error_Report("draw_light_get() - wrong number of arguments - should take light index");
        return;
    }
    const int index = Arg_GetInt32(args, 0);
    if (index < 0 || index >= kLightCount) {
        Error_Report("draw_light_get() - light index out of range");
        return;
    }
    double values[7];
    Lights_Get(index, values);
    ScriptArray_SetNumbers(result, values, 7);
}

QF_BUILTIN(F_LightSetLighting) {
    Lights_SetLighting(Arg_GetBool(args, 0));
}

QF_BUILTIN(F_LightGetLighting) {
    Result_Number(result, Lights_LightingEnabled() ? 1 : 0);
}
} // namespace

// Apart from F_LightGet, these handlers never look at argc, so the count given here has to cover
// the highest argument they read. F_LightDefinePoint, for example, reads args[0] to args[5] and is
// added with 6. Change both together.
void Function_Lights_Register() {
    Function_Add("draw_light_define_direction", &F_LightDefineDirection, 5, true);
    Function_Add("draw_light_define_point", &F_LightDefinePoint, 6, true);
    Function_Add("draw_light_enable", &F_LightEnable, 2, true);
    Function_Add("draw_light_define_ambient", &F_LightDefineAmbient, 1, true);
    Function_Add("draw_light_get_ambient", &F_LightGetAmbient, 0, true);
    Function_Add("draw_light_get", &F_LightGet, 1, true);
    Function_Add("draw_set_lighting", &F_LightSetLighting, 1, true);
    Function_Add("draw_get_lighting", &F_LightGetLighting, 0, true);
}

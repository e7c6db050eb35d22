// The anti-aliasing switches and widths of the two vector sprite kinds.
#include "Files/Code/Convert.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Sprite/Vector_Data.h"

#include <algorithm>

namespace {
void SetLevel(int kind, RValue* args) {
    Vector_AntiAliasing(kind).level = std::clamp(Arg_GetFloat(args, 0), 0.0f, 1.0f);
}
} // namespace

QF_BUILTIN(F_DrawEnableSwfAa) {
    Vector_AntiAliasing(1).on = Arg_GetBool(args, 0);
}
QF_BUILTIN(F_DrawSetSwfAaLevel) {
    SetLevel(1, args);
}
QF_BUILTIN(F_DrawGetSwfAaLevel) {
    result.InitNumber(Vector_AntiAliasing(1).level);
}
QF_BUILTIN(F_DrawEnableSvgAa) {
    Vector_AntiAliasing(3).on = Arg_GetBool(args, 0);
}
QF_BUILTIN(F_DrawSetSvgAaLevel) {
    SetLevel(3, args);
}
QF_BUILTIN(F_DrawGetSvgAaLevel) {
    result.InitNumber(Vector_AntiAliasing(3).level);
}

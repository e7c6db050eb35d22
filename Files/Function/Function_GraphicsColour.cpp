// Built-ins of the draw state and of colours.
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Sprite/Draw_Colour.h"
#include "Files/Sprite/Draw_State.h"

// Connects script calls to the draw state and to the colour conversions. Each built-in reads its
// arguments by position and hands them to one function or global; those with an answer write it to
// result as a number, while the setters leave result alone. Setters and getters meet only in the
// state behind the Draw_ functions, so nothing is stored here. The colour set here keeps its top
// byte on the way in, and F_DrawGetColour masks it on the way out.
QF_BUILTIN(F_DrawSetColour) {
    Draw_SetColour(static_cast<std::uint32_t>(Arg_GetInt32(args, 0)));
}

QF_BUILTIN(F_DrawGetColour) {
    Result_Number(result, static_cast<double>(Draw_GetColour() & 0xFFFFFFu));
}

QF_BUILTIN(F_DrawSetAlpha) {
    Draw_SetAlpha(Arg_GetFloat(args, 0));
}

QF_BUILTIN(F_DrawGetAlpha) {
    Result_Number(result, static_cast<double>(Draw_GetAlpha()));
}

QF_BUILTIN(F_MakeColourRGB) {
    Result_Number(result, Colour_FromRGB(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetInt32(args, 2)));
}

QF_BUILTIN(F_MakeColourHSV) {
    Result_Number(result, HSV_ToColour(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2)));
}

QF_BUILTIN(F_ColourGetRed) {
    Result_Number(result, Colour_GetRed(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))));
}

QF_BUILTIN(F_ColourGetGreen) {
    Result_Number(result, Colour_GetGreen(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))));
}

QF_BUILTIN(F_ColourGetBlue) {
    Result_Number(result, Colour_GetBlue(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))));
}

QF_BUILTIN(F_ColourGetHue) {
    // The whole colour is converted even though one member is used, because each component depends
    // on all three channels.
    Result_Number(result, Colour_ToHSV(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))).h);
}

QF_BUILTIN(F_ColourGetSaturation) {
    Result_Number(result, Colour_ToHSV(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))).s);
}

QF_BUILTIN(F_ColourGetValue) {
    Result_Number(result, Colour_ToHSV(static_cast<std::uint32_t>(Arg_GetInt32(args, 0))).v);
}

QF_BUILTIN(F_MergeColour) {
    const auto c1 = static_cast<std::uint32_t>(Arg_GetInt32(args, 0));
    const auto c2 = static_cast<std::uint32_t>(Arg_GetInt32(args, 1));
    Result_Number(result, Colour_Merge(c1, c2, Arg_GetFloat(args, 2)));
}

QF_BUILTIN(F_DrawGetCirclePrecision) {
    Result_Number(result, Draw_GetCirclePrecision());
}

QF_BUILTIN(F_DrawSetCirclePrecision) {
    Draw_SetCirclePrecision(Arg_GetInt32(args, 0));
}

QF_BUILTIN(F_ShaderEnableCornerId) {
    g_DrawCornerIds = Arg_GetBool(args, 0);
}


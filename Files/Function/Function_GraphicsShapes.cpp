// Built-ins of shapes, primitives, clears and pixel reads of the current target.
#include "Files/Code/Array.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_GraphicsBuiltins.h"
#include "Files/Graphics/Graphics_DrawState.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/ReadBack.h"
#include "Files/Graphics/VertexBuilder.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sprite/Draw_Shapes.h"

#include <cmath>

namespace {
// A flag read as "above 0" rather than "above 0.5".
bool AboveZero(RValue* args, int i) {
    // 0.3 gives true here, as does any other positive number; 0, negative numbers and NaN give
    // false.
    return Arg_GetReal(args, i) > 0.0;
}
} // namespace

QF_BUILTIN(F_DrawPoint) {
    Draw_Point(GFloat(args, 0), GFloat(args, 1));
}
QF_BUILTIN(F_DrawPointColour) {
    Draw_PointColour(GFloat(args, 0), GFloat(args, 1), GColour(args, 2));
}
QF_BUILTIN(F_DrawLine) {
    Draw_Line(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3));
}
QF_BUILTIN(F_DrawLineColour) {
    Draw_LineColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GColour(args, 4),
                    GColour(args, 5));
}
QF_BUILTIN(F_DrawLineWidth) {
    Draw_LineWidth(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4));
}
QF_BUILTIN(F_DrawLineWidthColour) {
    Draw_LineWidthColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                         GColour(args, 5), GColour(args, 6));
}
QF_BUILTIN(F_DrawRectangle) {
    Draw_Rectangle(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), Arg_GetBool(args, 4));
}
QF_BUILTIN(F_DrawRectangleColour) {
    Draw_RectangleColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GColour(args, 4),
                         GColour(args, 5), GColour(args, 6), GColour(args, 7), Arg_GetBool(args, 8));
}
QF_BUILTIN(F_DrawRoundRect) {
    // The two 10s are the radii that F_DrawRoundRectExt takes from the script instead.
    Draw_RoundRect(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), 10, 10, Arg_GetBool(args, 4));
}
QF_BUILTIN(F_DrawRoundRectExt) {
    Draw_RoundRect(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                   AboveZero(args, 6));
}
QF_BUILTIN(F_DrawRoundRectColour) {
    Draw_RoundRectColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), 10, 10, GColour(args, 4),
                         GColour(args, 5), Arg_GetBool(args, 6));
}
QF_BUILTIN(F_DrawRoundRectColourExt) {
    Draw_RoundRectColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                         GFloat(args, 5), GColour(args, 6), GColour(args, 7), Arg_GetBool(args, 8));
}
QF_BUILTIN(F_DrawCircle) {
    Draw_Circle(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), Arg_GetBool(args, 3));
}
QF_BUILTIN(F_DrawCircleColour) {
    Draw_CircleColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GColour(args, 3), GColour(args, 4),
                      Arg_GetBool(args, 5));
}
QF_BUILTIN(F_DrawEllipse) {
    Draw_Ellipse(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), Arg_GetBool(args, 4));
}
QF_BUILTIN(F_DrawEllipseColour) {
    Draw_EllipseColourAlpha(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GColour(args, 4),
                            GColour(args, 5), Arg_GetBool(args, 6));
}
QF_BUILTIN(F_DrawTriangle) {
    Draw_Triangle(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4), GFloat(args, 5),
                  AboveZero(args, 6));
}
QF_BUILTIN(F_DrawTriangleColour) {
    Draw_TriangleColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                        GFloat(args, 5), GColour(args, 6), GColour(args, 7), GColour(args, 8), Arg_GetBool(args, 9));
}
QF_BUILTIN(F_DrawArrow) {
    Draw_Arrow(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4));
}
QF_BUILTIN(F_DrawButton) {
    Draw_Button(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), Arg_GetBool(args, 4));
}
QF_BUILTIN(F_DrawHealthbar) {
    Draw_Healthbar(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GFloat(args, 4),
                   GColour(args, 5), GColour(args, 6), GColour(args, 7), Arg_GetInt32(args, 8), Arg_GetBool(args, 9),
                   Arg_GetBool(args, 10));
}
QF_BUILTIN(F_DrawPath) {
    const int path = Arg_GetInt32(args, 0);
    const bool absolute = Arg_GetBool(args, 3);
    // An absolute path is drawn where its own points lie, so the offset is forced to 0 and
    // arguments 1 and 2 are not even read; otherwise they shift the path.
    const float x = absolute ? 0.0f : GFloat(args, 1), y = absolute ? 0.0f : GFloat(args, 2);
    // The false return is the only sign that the path does not exist: the index is not checked
    // beforehand.
    if (!Path_DrawAsSprite(path, x, y, absolute)) Error_Report("Trying to drawn non-existing path.");
}

QF_BUILTIN(F_DrawPrimitiveBegin) {
    // The -1 takes the place of a texture and false says that it is not a pointer, so the same
    // function serves both begin built-ins.
    Draw_PrimitiveBegin(Arg_GetInt32(args, 0), -1, false);
}
QF_BUILTIN(F_DrawPrimitiveBeginTexture) {
    // The kind has to be noted from the raw argument: once the value is turned into a 64-bit
    // integer below, a pointer and a texture number look alike.
    const bool pointer = args[1].Kind() == VALUE_PTR;
    Draw_PrimitiveBegin(Arg_GetInt32(args, 0), static_cast<std::int64_t>(Arg_GetNumberOrPointer(args, 1)), pointer);
}
QF_BUILTIN(F_DrawPrimitiveEnd) {
    Draw_PrimitiveEnd();
}
QF_BUILTIN(F_DrawVertex) {
    Draw_Vertex(GFloat(args, 0), GFloat(args, 1));
}
QF_BUILTIN(F_DrawVertexColour) {
    Draw_VertexColour(GFloat(args, 0), GFloat(args, 1), GColour(args, 2), GFloat(args, 3));
}
QF_BUILTIN(F_DrawVertexTexture) {
    Draw_VertexTexture(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3));
}
QF_BUILTIN(F_DrawVertexTextureColour) {
    Draw_VertexTextureColour(GFloat(args, 0), GFloat(args, 1), GFloat(args, 2), GFloat(args, 3), GColour(args, 4),
                             GFloat(args, 5));
}

QF_BUILTIN(F_DrawClear) {
    // The OR sets the alpha byte to 255 whatever the script passed: 0x0000FF becomes 0xFF0000FF.
    Draw_Clear(GColour(args, 0) | 0xFF000000u);
}
QF_BUILTIN(F_DrawClearAlpha) {
    Draw_ClearAlpha(GColour(args, 0), GFloat(args, 1));
}
QF_BUILTIN(F_DrawClearDepth) {
    // Tested before any argument is read, because with argc at 0 there is no args[0] to read.
    if (argc != 1) {
        Error_Report("draw_clear_depth() - should be passed a single parameter");
        return;
    }
    Draw_ClearDepth(GFloat(args, 0));
}
QF_BUILTIN(F_DrawClearStencil) {
    if (argc != 1) {
        Error_Report("draw_clear_stencil() - should be passed a single parameter");
        return;
    }
    Draw_ClearStencil(Arg_GetInt32(args, 0));
}
QF_BUILTIN(F_DrawClearExt) {
    // All four tests come first, so that the pairing rule can be checked before anything is read
    // or cleared.
    const bool colour = Arg_Given(argc, args, 0), alpha = Arg_Given(argc, args, 1);
    const bool depth = Arg_Given(argc, args, 2), stencil = Arg_Given(argc, args, 3);
    // The colour word holds both colour and alpha, so one without the other would leave part of it
    // undefined. The two mirrored checks exist to name the argument that is missing.
    if (colour && !alpha) {
        Error_Report("draw_clear_ext() - argument alpha must be specified if argument col is not undefined");
        return;
    }
    if (alpha && !colour) {
        Error_Report("draw_clear_ext() - argument col must be specified if argument alpha is not undefined");
        return;
    }
    // Stays 0 when no colour is given; the flags then lack the colour bit, so the 0 is only a
    // filler.
    std::uint32_t word = 0;
    if (colour) {
        float a = GFloat(args, 1);
        // Written as a negated test so that NaN also ends up as 0. A plain a < 0 would let NaN
        // through to the integer conversion below, where the result is undefined.
        if (!(a > 0.0f)) a = 0.0f;
        if (a > 1.0f) a = 1.0f;
        // The shift binds tighter than the OR, so alpha lands in the top byte above the 24 colour
        // bits. The conversion truncates: alpha 0.5 gives 127.5, then 127, so colour 0x0000FF
        // becomes 0x7F0000FF.
        word = (GColour(args, 0) & 0xFFFFFFu) | std::uint32_t(a * 255.0f) << 24;
    }
    // One bit for each part to clear: colour 1, depth 2, stencil 4. Colour with stencil but no
    // depth gives 5.
    const unsigned flags = (colour ? 1u : 0u) | (depth ? 2u : 0u) | (stencil ? 4u : 0u);
    // Depth and stencil are read only when given; the 0 passed otherwise is told apart from a real
    // 0 by the flags alone.
    Draw_ClearExt(word, depth ? GFloat(args, 2) : 0.0f, stencil ? Arg_GetInt32(args, 3) : 0, flags);
}

namespace {
// The pixel of the current target at room coordinates of the view being drawn: rounded to whole
// pixels and mapped through that view's camera onto its port.
void PixelAt(RValue& result, RValue* args) {
    const double rx = Arg_GetReal(args, 0), ry = Arg_GetReal(args, 1);
    // Set before the range check, so that the early return still leaves the script a number.
    Result_Number(result, 0);
    // The limit keeps the coordinates within what an int can hold, about 2.1e9, before they become
    // pixel positions. The negated form also turns away NaN, which fails every comparison.
    if (!(std::fabs(rx) < 1e9 && std::fabs(ry) < 1e9)) return;
    int x = 0, y = 0;
    // Without a current room there is no view to map through, so -1 is passed in place of the view
    // index.
    View_RoomToWindow(Run_Room ? g_ViewCurrent : -1, float(rx), float(ry), &x, &y);
    // Vertices still waiting in the builder have to go out before the read, or shapes drawn just
    // before this call could be missing from the pixel.
    VertexBuilder_Flush();
    // The read writes straight into result, so a failed one is overwritten with 0 in case it left
    // something there.
    if (!GR_GetPixel(x, y, &result)) Result_Number(result, 0);
}
} // namespace

QF_BUILTIN(F_DrawGetPixelExt) {
    PixelAt(result, args);
}
QF_BUILTIN(F_DrawGetPixel) {
    PixelAt(result, args);
    // The read can give two forms. A packed number loses its top byte, so 0xFF0000FF becomes 255;
    // an array is resized to three entries, which drops a fourth one for alpha. A failed read is
    // the number 0, which the mask leaves as it is.
    if (result.Kind() == VALUE_REAL)
        result.val = static_cast<double>(static_cast<std::uint32_t>(result.val) & 0xFFFFFFu);
    else if (result.Kind() == VALUE_ARRAY)
        ArrayData_Resize(result.pArray, 3);
}

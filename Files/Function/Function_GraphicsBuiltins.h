// The built-ins of the drawing area, one declaration each, for the registrar.
#pragma once

#include "Files/Function/Function_Common.h"

// Draw state and colours.
void F_DrawSetColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSetAlpha(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetAlpha(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MakeColourRGB(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MakeColourHSV(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetRed(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetGreen(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetBlue(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetHue(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetSaturation(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ColourGetValue(RValue&, CInstance*, CInstance*, int, RValue*);
void F_MergeColour(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawGetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue*);
void F_DrawSetCirclePrecision(RValue&, CInstance*, CInstance*, int, RValue*);
void F_ShaderEnableCornerId(RValue&, CInstance*, CInstance*, int, RValue*);
// Stands in for a built-in of a family not built yet: sets no result.
void F_GraphicsNotBuilt(RValue&, CInstance*, CInstance*, int, RValue*);

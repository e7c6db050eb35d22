// Least bodies of the text area's built-in families (see Platform/Least.h): until fonts and text
// are built these register nothing.
#include "Files/Function/Function_Graphics.h"

#include "Platform/Least.h"

QF_LEAST void Function_Text_RegisterFontQueries() {}
QF_LEAST void Function_Text_RegisterFontTexture() {}
QF_LEAST void Function_Text_RegisterSDF() {}
QF_LEAST void Function_Text_RegisterText() {}

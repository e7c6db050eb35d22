// Least bodies of paths (see Platform/Least.h): no path exists to be drawn yet.
#include "Files/Sprite/Draw_Shapes.h"

#include "Platform/Least.h"

QF_LEAST bool Path_DrawAsSprite(int, float, float, bool) {
    return false;
}

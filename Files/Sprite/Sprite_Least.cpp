// Least bodies of drawing, sprites and text, which are not built yet (see Platform/Least.h): nothing is
// created or kept, queries find nothing, preparation steps succeed.
#include "Files/Sprite/Sprite_Services.h"

#include "Platform/Least.h"

QF_LEAST CSequence* Sprite_GetFrameSequence(int) {
    return nullptr;
}

// Least bodies of the parts of the graphics back end not built yet (video among them) and of the
// surfaces and cameras it asks about (see Platform/Least.h): nothing is created or kept, queries
// find nothing, preparation steps succeed.
#include "Files/Graphics/Graphics_Services.h"

#include "Files/Code/RValue.h"
#include "Files/Graphics/NativeTexture.h"
#include "Files/Graphics/TextureTable.h"
#include "Platform/Least.h"

QF_LEAST void Video_Step() {}

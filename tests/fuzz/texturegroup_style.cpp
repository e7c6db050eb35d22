// Fuzz target of the texture group style: JSON text parsed into a value and read as the style of
// an added group with two pages, making its sprites (frames, boxes, masks, nine-slice); the sprites
// are deleted again after each input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Files/Code/GarbageCollector.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Json.h"
#include "Files/Graphics/TextureGroup.h"
#include "Files/Sprite/SpriteDef.h"
#include "Files/Sprite/Sprite_Services.h"
#include "support/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue style;
    style.InitUndefined();
    if (Json_ParseText(style, text.c_str())) {
        TextureGroup group;
        group.name = "fuzz";
        group.kind = 3;
        group.inUse = 1;
        group.pages = {-1, -1};
        SpriteDef_ParseStyle(&group, style);
        for (int sprite : group.sprites) Sprite_Delete(sprite);
    }
    style.Release();
    test_support::FuzzRuntime_EndInput();
    return 0;
}

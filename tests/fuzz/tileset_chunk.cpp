// The tileset chunk (BGND) read from arbitrary bytes: the input is a whole data image with the
// chunk's body from byte 16. Every tileset that loads has its page entry and every tile id read,
// as the tilemap built-ins and the tile drawing read them.
#include "Files/Background/Background_Chunk.h"
#include "Files/Runner/DataFileImage.h"
#include "support/FuzzRuntime.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    if (size < 16) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    Background_Load(image.data() + 16, std::uint32_t(image.size() - 16), image.data());
    volatile std::uint32_t sum = 0;
    for (int k = 0; k < Background_Count(); ++k) {
        const CBackground* b = Background_Get(k);
        if (!b) continue;
        sum = sum + std::uint32_t(b->TexturePage()) + std::uint32_t(std::strlen(Background_GetName(k)));
        if (b->tileIds)
            for (std::int64_t i = 0; i < std::int64_t(b->tileCount) * b->frameCount; ++i) sum = sum + b->tileIds[i];
    }
    Background_FreeAll();
    g_DataFile = DataFileImage{};
    return 0;
}

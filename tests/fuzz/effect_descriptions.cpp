// Fuzz target of the effect descriptions: the input is read as one description's JSON text, and
// as the data file image of an effect definition chunk (its offsets and names inside the input).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Files/Graphics/Effects_Chunk.h"
#include "Files/Graphics/Effects_Manager.h"
#include "Files/Runner/DataFileImage.h"
#include "support/FuzzRuntime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    test_support::FuzzRuntime_Init();
    const std::string text(reinterpret_cast<const char*>(data), size);
    auto info = EffectInfo_FromJson(text.c_str());
    for (const EffectParamInfo& p : info->params) (void)p.ValueCount();
    std::vector<std::uint8_t> image(data, data + size);
    const DataFileImage saved = g_DataFile;
    g_DataFile.base = image.data();
    g_DataFile.size = static_cast<std::uint32_t>(image.size());
    EffectsManager_LoadChunk(image.data(), static_cast<std::uint32_t>(image.size()), nullptr);
    g_DataFile = saved;
    EffectsManager_ForgetInfos();
    return 0;
}

// The audio chunk readers (SOND, AGRP, AUDO) on arbitrary bytes: the input is walked as a data
// file image with those three readers, then read once more as an audio-group file. Every sound
// and group registered is read back as the built-ins read them.
#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sound/Audio_Chunk.h"
#include "Files/Sound/Audio_Interface.h"
#include "ZDAL/ZDAL.h"
#include "support/AudioChunks.h"
#include "support/FuzzRuntime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    // Reports are printed, not raised, so that every entry is read.
    Audio_SetThrowOnError(false);
    if (size > 0xFFFFFFF) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    test_support::ReadAudioChunks(image);
    if (size >= 16) {
        std::uint32_t chunk = 0;
        std::memcpy(&chunk, image.data() + 12, 4);
        AudioData_Register(1, image.data(), 16, std::min<std::uint64_t>(16 + std::uint64_t(chunk), size), 16, "fuzz");
    }
    volatile std::size_t sum = 0;
    int count = 0;
    if (ZDAL_AudioGetCount(&count) == kZdalOk && count > 0) {
        std::vector<std::int32_t> ids(static_cast<std::size_t>(count));
        ZDAL_AudioGetList(ids.data());
        for (std::int32_t id : ids) {
            const char* name = nullptr;
            if (ZDAL_AudioGetName(id, &name) == kZdalOk && name) sum = sum + std::strlen(name);
            float seconds = 0;
            ZDAL_AudioGetDuration(id, &seconds);
        }
    }
    int groups = 0;
    ZDAL_GroupGetCount(&groups);
    for (int g = 0; g < groups; ++g) {
        const char* name = nullptr;
        if (ZDAL_GroupGetName(g, &name) == kZdalOk && name) sum = sum + std::strlen(name);
    }
    Audio_ResetForTests();
    g_DataFile = DataFileImage{};
    return 0;
}

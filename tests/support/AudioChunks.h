// Reads the audio chunks (sounds, audio groups, embedded audio) of a data file image with the
// runner's readers alone, for the audio tests and the audio chunk fuzz target.
#pragma once

#include "Files/Runner/ChunkWalk.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sound/Audio_Chunk.h"

#include <cstdint>
#include <vector>

namespace test_support {

// The image becomes the loaded data file image; it must outlive the sounds read from it.
inline void ReadAudioChunks(std::vector<std::uint8_t>& image) {
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    static const ChunkHandler handlers[] = {{DataFile_Tag("SOND"), AudioSoundChunk_Load},
                                            {DataFile_Tag("AGRP"), AudioGroupChunk_Load},
                                            {DataFile_Tag("AUDO"), AudioDataChunk_Load}};
    Runner_WalkChunks(image.data(), std::uint32_t(image.size()), ChunkTable{handlers, 3});
}

} // namespace test_support

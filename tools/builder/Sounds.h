// The sound (SOND), audio-group (AGRP) and embedded-audio (AUDO) chunks, and the audio-group
// files that hold the audio of every group but the default one, written beside the data file.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace qfbuild {

// How a sound is kept: 0 an uncompressed image (WAVE), 102 a compressed image (Ogg Vorbis)
// decoded as it plays, 103 one decoded when it is prepared, 100 streamed from a file of its own.
constexpr std::int32_t kSoundUncompressed = 0;
constexpr std::int32_t kSoundStreamed = 100;
constexpr std::int32_t kSoundCompressed = 102;
constexpr std::int32_t kSoundDecompressOnLoad = 103;

struct SoundDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    std::int32_t kind = kSoundUncompressed;
    std::string fileName; // streamed sounds: the file's name beside the program
    float gain = 1.0f;
    std::int32_t group = 0;
    float duration = 0;
    std::vector<std::uint8_t> image; // the audio file's bytes (not for streamed sounds)
};

struct AudioGroupDesc {
    bool present = true;
    std::string name;
    std::string fileName; // the group's data file beside the program (unused for group 0)
};

// SOND, AGRP and AUDO (the images of group 0). A sound's index within its group is its position
// among the group's sounds that carry an image.
void WriteSounds(DataFileWriter& writer, const std::vector<SoundDesc>& sounds,
                 const std::vector<AudioGroupDesc>& groups);
// The files of groups 1 and up that hold images: name and bytes ("AUDO" at offset 8, its size at
// 12, then the list of images with offsets from the start of the file).
std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
AudioGroupFiles(const std::vector<SoundDesc>& sounds, const std::vector<AudioGroupDesc>& groups);

} // namespace qfbuild

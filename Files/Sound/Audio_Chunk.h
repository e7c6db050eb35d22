// The audio chunk readers: sounds (SOND), audio groups (AGRP) and embedded audio (AUDO), and the
// list of embedded audio file images that the data file and the audio-group files share.
#pragma once

#include <cstdint>

// Each reader registers what it finds with the audio engine, in chunk order; false (nothing
// registered) with audio off. Damaged entries are reported and stand as empty slots, so the
// entries after them keep their positions.
bool AudioSoundChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool AudioGroupChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);
bool AudioDataChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image);

// Hands the images of an audio-data list to the engine for one group: a count at listOffset,
// then that many offsets from `base`. An image (a 32-bit length, then its bytes) must lie wholly
// in [begin, end) of base; one that does not, or offset 0, is handed over as no image. `what`
// names the source in the messages.
void AudioData_Register(std::int32_t group, const std::uint8_t* base, std::uint64_t begin, std::uint64_t end,
                        std::uint64_t listOffset, const char* what);

// The audio chunk readers. Offsets inside the chunks count from the start of the data file image;
// every entry must lie inside its chunk and every image inside its chunk or group file.
#include "Files/Sound/Audio_Chunk.h"

#include "Files/Code/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sound/Audio_Interface.h"
#include "ZDAL/ZDAL.h"
#include "ZDAL/src/ZDAL_Voices.h"

#include <cstring>

namespace {

// The least number of bytes an entry must have inside the chunk before its fields are read: a
// sound's last field is the four bytes at 36, a group is two string offsets at 0 and 4.
constexpr std::uint32_t kSoundEntrySize = 40;
constexpr std::uint32_t kGroupEntrySize = 8;
constexpr std::int32_t kKindStreamed = 100;

// The chunk's offset list: its count when the count and all its words lie in the chunk.
bool ReadList(const ChunkView& view, const char* tag, std::uint32_t& count) {
    count = 0;
    // A zero-length chunk is a valid empty list. One to three bytes cannot hold the count, which
    // gives false without a message.
    if (view.length < 4) return view.length == 0;
    count = view.U32(0);
    // The product is taken in 64 bits: a damaged count of 0x40000000 times 4 would wrap to 0 in 32
    // bits and pass the check.
    if (!view.Has(4, std::uint64_t(count) * 4)) {
        DataFile_ChunkProblem(tag, "the list of %u entries runs past the chunk (%u bytes); nothing read",
                              unsigned(count), unsigned(view.length));
        count = 0;
        return false;
    }
    return true;
}

// The id the engine returns is dropped, so a sound's position rests on exactly one call per list
// entry, in list order.
void RegisterSound(const AudioSoundDescription& d) {
    std::int32_t id = -1;
    Audio_CheckError(ZDAL_AudioCreate(&d, &id));
}

// An empty slot keeps the positions of the sounds after it.
AudioSoundDescription Placeholder() {
    AudioSoundDescription d;
    d.name = "unused";
    d.kind = 104;
    d.gain = 1.0f;
    d.groupId = -1;
    d.groupIndex = -1;
    d.duration = -1.0f;
    return d;
}

} // namespace

// True does not mean the chunk was sound: a damaged list also returns true, with nothing
// registered. False only reports that audio is off.
bool AudioSoundChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    if (Audio_IsOff()) return false;
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    std::uint32_t count = 0;
    if (!ReadList(view, "SOND", count)) return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        // ReadList has already checked these words. Entry 3, for example, has its offset at byte
        // 16.
        const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
        if (offset == 0) {
            RegisterSound(Placeholder());
            continue;
        }
        const std::uint8_t* e = span.At(offset, kSoundEntrySize);
        if (!e) {
            DataFile_ChunkProblem("SOND", "sound %u at offset %u lies outside the chunk; an empty slot", unsigned(i),
                                  unsigned(offset));
            RegisterSound(Placeholder());
            continue;
        }
        AudioSoundDescription d;
        d.name = span.String(DataFile_U32(e));
        d.kind = DataFile_I32(e + 4);
        // Declared outside the if because d.fileName may point into it and must stay valid until
        // RegisterSound.
        char path[1024] = {};
        // Only this kind gets a file name. If the path cannot be built, the sound is still
        // registered, with fileName left at its default.
        if (d.kind == kKindStreamed) {
            const char* file = span.String(DataFile_U32(e + 12));
            if (file && LoadSave_BundlePath(path, sizeof path, file) == 0) d.fileName = path;
        }
        d.gain = DataFile_F32(e + 20);
        d.groupId = DataFile_I32(e + 28);
        d.groupIndex = DataFile_I32(e + 32);
        d.duration = DataFile_F32(e + 36);
        RegisterSound(d);
    }
    return true;
}

bool AudioGroupChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    if (Audio_IsOff()) return false;
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    std::uint32_t count = 0;
    if (!ReadList(view, "AGRP", count)) return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
        // These names stand for an offset of 0 and for an entry outside the chunk. An entry that
        // is inside but has an unreadable string gets an empty string instead.
        const char* name = "unused";
        const char* file = "unused.dat";
        if (offset != 0) {
            if (const std::uint8_t* e = span.At(offset, kGroupEntrySize)) {
                const char* n = span.String(DataFile_U32(e));
                const char* f = span.String(DataFile_U32(e + 4));
                name = n ? n : "";
                file = f ? f : "";
            } else {
                DataFile_ChunkProblem("AGRP", "group %u at offset %u lies outside the chunk; an empty slot",
                                      unsigned(i), unsigned(offset));
            }
        }
        std::int32_t id = -1;
        Audio_CheckError(ZDAL_GroupCreate(name, file, &id));
    }
    return true;
}

// Offsets count from base, not from the list. In a group file the list is at 16, so its first
// offset word is at 20.
void AudioData_Register(std::int32_t group, const std::uint8_t* base, std::uint64_t begin, std::uint64_t end,
                        std::uint64_t listOffset, const char* what) {
    // Testing at against end first keeps end - at from wrapping. With end 100, four bytes at 96
    // fit, but at 97 only three remain.
    const auto inside = [&](std::uint64_t at, std::uint64_t bytes) {
        return at >= begin && at <= end && bytes <= end - at;
    };
    if (!inside(listOffset, 4)) return;
    const std::uint32_t count = DataFile_U32(base + listOffset);
    if (!inside(listOffset + 4, std::uint64_t(count) * 4)) {
        g_DebugConsole->Output("%s: the list of %u audio images runs past its end; no images\n", what, unsigned(count));
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t offset = DataFile_U32(base + listOffset + 4 + 4 * std::uint64_t(i));
        const std::uint8_t* block = nullptr;
        if (offset != 0) {
            // The length word is checked before it is read. With end 100 and offset 40, the data
            // starts at 44, so a length of 56 passes and 57 fails.
            if (inside(offset, 4) && inside(std::uint64_t(offset) + 4, DataFile_U32(base + offset)))
                block = base + offset;
            else
                g_DebugConsole->Output("%s: audio image %u at offset %u runs past its end; no image\n", what,
                                       unsigned(i), unsigned(offset));
        }
        // Called for a null block too, so each image keeps its list index within the group.
        Audio_CheckError(ZDAL_AudioSetGroupData(group, static_cast<std::int32_t>(i), block));
    }
}

bool AudioDataChunk_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    if (Audio_IsOff()) return false;
    const ChunkSpan span(image, chunk, length);
    if (!span.image) return true;
    // Group 0 takes its images from the data file; Audio_GroupLoad refuses that group. The list
    // starts at the chunk's first byte, so begin serves as both limit and list offset.
    AudioData_Register(0, span.image, span.begin, span.end, span.begin, "Chunk AUDO");
    return true;
}

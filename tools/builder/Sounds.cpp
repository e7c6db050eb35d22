/*
 * Writes the sound table, the audio-group table and group 0's audio into the data file, and builds
 * a separate file image in memory for later groups. A sound record refers to its audio by group
 * and index, so the counting in WriteSounds and the order in GroupImages must agree: both walk the
 * sounds in the same order and pass over absent and streamed ones.
 */
#include "builder/Sounds.h"

#include <cstring>

namespace qfbuild {

namespace {

// The images of one group, in group-index order.
std::vector<const SoundDesc*> GroupImages(const std::vector<SoundDesc>& sounds, std::int32_t group) {
    // The pointers lead into the caller's vector, which must stay unchanged while the result is in
    // use.
    std::vector<const SoundDesc*> out;
    for (const SoundDesc& s : sounds)
        if (s.present && s.group == group && s.kind != kSoundStreamed) out.push_back(&s);
    return out;
}

// An image as the runner reads it: a 32-bit length, then the bytes.
void PutImage(Chunk& c, const SoundDesc& s) {
    c.U32(std::uint32_t(s.image.size()));
    c.Bytes(s.image.data(), s.image.size());
    c.Align();
}

// Overwrites four bytes in place, in the host's byte order; the vector must already reach at + 4.
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x) {
    std::memcpy(v.data() + at, &x, 4);
}

} // namespace

void WriteSounds(DataFileWriter& writer, const std::vector<SoundDesc>& sounds,
                 const std::vector<AudioGroupDesc>& groups) {
    Chunk& c = writer.Add("SOND");
    const std::vector<std::size_t> slots = c.List(sounds.size());
    // One counter more than there are groups, so that group 0 still numbers its sounds when no
    // group is described.
    std::vector<std::int32_t> nextIndex(groups.size() + 1, 0);
    for (std::size_t i = 0; i < sounds.size(); ++i) {
        const SoundDesc& s = sounds[i];
        if (!s.present) continue;
        // Stays -1 for a streamed sound or a group without a counter. Image sounds in groups 0, 1,
        // 0 get the indexes 0, 0, 1.
        std::int32_t index = -1;
        if (s.kind != kSoundStreamed && s.group >= 0 && std::size_t(s.group) < nextIndex.size())
            index = nextIndex[std::size_t(s.group)]++;
        c.BindHere(slots[i]);
        c.String(s.name);
        c.I32(s.kind);
        c.U32(0);
        if (s.kind == kSoundStreamed)
            c.String(s.fileName);
        else
            c.NoString();
        c.U32(0);
        c.F32(s.gain);
        c.U32(0);
        c.I32(s.group);
        c.I32(index);
        c.F32(s.duration);
    }

    Chunk& g = writer.Add("AGRP");
    const std::vector<std::size_t> groupSlots = g.List(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        if (!groups[i].present) continue;
        g.BindHere(groupSlots[i]);
        g.String(groups[i].name);
        g.String(groups[i].fileName);
    }

    Chunk& a = writer.Add("AUDO");
    const std::vector<const SoundDesc*> images = GroupImages(sounds, 0);
    const std::vector<std::size_t> imageSlots = a.List(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        a.BindHere(imageSlots[i]);
        PutImage(a, *images[i]);
    }
}

std::vector<std::pair<std::string, std::vector<std::uint8_t>>>
AudioGroupFiles(const std::vector<SoundDesc>& sounds, const std::vector<AudioGroupDesc>& groups) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
    for (std::size_t gi = 1; gi < groups.size(); ++gi) {
        if (!groups[gi].present || groups[gi].fileName.empty()) continue;
        const std::vector<const SoundDesc*> images = GroupImages(sounds, std::int32_t(gi));
        // "FORM" and the file's size, then the one chunk.
        std::vector<std::uint8_t> f = {'F', 'O', 'R', 'M', 0, 0, 0, 0, 'A', 'U', 'D', 'O'};
        // Bytes 16 to 19 hold the image count and the offsets start at 20. All offsets are
        // reserved before the first image is appended, so no image moves later.
        f.resize(20 + 4 * images.size(), 0);
        Put32(f, 16, std::uint32_t(images.size()));
        for (std::size_t i = 0; i < images.size(); ++i) {
            // With images of 5 and 8 bytes the first lands at 28 and ends at 37, is padded to 40,
            // and the second starts there.
            Put32(f, 20 + 4 * i, std::uint32_t(f.size()));
            std::vector<std::uint8_t> block(4 + images[i]->image.size());
            Put32(block, 0, std::uint32_t(images[i]->image.size()));
            if (!images[i]->image.empty())
                std::memcpy(block.data() + 4, images[i]->image.data(), images[i]->image.size());
            f.insert(f.end(), block.begin(), block.end());
            while (f.size() % 4) f.push_back(0);
        }
        // Both sizes leave out their own tag and size field, and can be set only once the last
        // padding is in: a 52-byte file stores 44 here and 36 for the inner chunk.
        Put32(f, 4, std::uint32_t(f.size() - 8));
        Put32(f, 12, std::uint32_t(f.size() - 16));
        files.emplace_back(groups[gi].fileName, std::move(f));
    }
    return files;
}

} // namespace qfbuild

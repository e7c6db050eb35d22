// The PSEM (emitter assets, each with its own particle type) and PSYS (system assets) chunks. Every
// entry must lie inside its chunk; a damaged entry is reported and left an empty slot.
#include "Files/Particle/Particle_Chunk.h"

#include "Files/Particle/Particle.h"
#include "Files/Runner/DataFileImage.h"

namespace {
// An emitter entry is 59 four-byte words, 236 bytes. The highest word read from it is 58, which
// ends exactly at that limit, so reading a later word needs this raised first.
constexpr std::uint32_t kEmitterEntryBytes = 59 * 4;
// Six words: name offset, two origins, draw order, global space flag and emitter count. The
// emitter indices follow directly at byte 24.
constexpr std::uint32_t kSystemEntryHead = 24;

// The entry offsets after the leading word and the count; false (reported) when they do not fit.
bool EntryList(const char* tag, const ChunkView& view, std::uint32_t& n) {
    n = 0;
    // An empty chunk is a valid list of no entries; 1 to 7 bytes cannot hold the leading word and
    // the count, so they are refused.
    if (view.length < 8) return view.length == 0;
    n = view.U32(4);
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the check.
    if (view.Has(8, std::uint64_t(n) * 4)) return true;
    DataFile_ChunkProblem(tag, "the list of %u entries runs past the chunk (%u bytes); none read", unsigned(n),
                          unsigned(view.length));
    // The caller loops up to n whatever is returned, so a refused list must leave it at 0.
    n = 0;
    return false;
}

// Each listed entry to `each` with its bytes (at least `bytes` of them inside the chunk), or null
// for an empty slot or one lying outside (reported); false when the list itself does not fit.
template <class Each>
bool ForEachEntry(const char* tag, const char* what, std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image,
                  std::uint32_t bytes, Each each) {
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    std::uint32_t n = 0;
    // The result speaks for the list alone; a bad entry further down is handed on as null and does
    // not turn it false.
    const bool listed = EntryList(tag, view, n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(8 + 4 * std::uint64_t(i));
        // An offset of 0 marks an empty slot and raises no report, unlike an offset that cannot be
        // resolved.
        const std::uint8_t* e = offset ? span.At(offset, bytes) : nullptr;
        if (offset && !e)
            DataFile_ChunkProblem(tag, "%s %u at offset %u lies outside the chunk", what, unsigned(i),
                                  unsigned(offset));
        each(span, i, offset, e);
    }
    return listed;
}

// Reads the particle type from words 18 to 58 of an emitter entry; the emitter's own fields lie in
// the words before. The caller must already know that the whole entry is inside the chunk.
void ReadType(CParticleType& t, const std::uint8_t* e) {
    // Indices count words, not bytes: word 18 starts at byte 72.
    auto word = [e](int i) { return DataFile_I32(e + 4 * i); };
    auto real = [e](int i) { return DataFile_F32(e + 4 * i); };
    t.sprite = word(18);
    t.shape = word(19);
    t.frame = DataFile_FloatToInt32(real(20));
    t.animate = word(21) != 0;
    t.stretch = word(22) != 0;
    t.random = word(23) != 0;
    // Each colour word carries its alpha in the top byte, so 0x80FFFFFF gives 128 / 255, about
    // 0.5. The unsigned cast matters, since shifting a negative value would spread its sign and
    // turn 0xFF into -1.
    float* alphas[3] = {&t.alpha1, &t.alpha2, &t.alpha3};
    for (int k = 0; k < 3; ++k) {
        t.color[k] = word(24 + k);
        *alphas[k] = float(std::uint32_t(word(24 + k)) >> 24) / 255.0f;
    }
    // Mode 2 blends from the first colour to the second over half the life, then on to the third.
    t.color_mode = 2;
    t.additive = word(27) != 0;
    t.life_min = DataFile_FloatToInt32(real(28));
    t.life_max = DataFile_FloatToInt32(real(29));
    t.xscale = real(30);
    t.yscale = real(31);
    // The order of these pointers is the order of words 32 to 39, and that of the next table words
    // 40 to 53; moving one entry loads the wrong fields.
    float* sizes[8] = {&t.size_xmin,  &t.size_xmax,  &t.size_ymin,    &t.size_ymax,
                       &t.size_xincr, &t.size_yincr, &t.size_xwiggle, &t.size_ywiggle};
    for (int k = 0; k < 8; ++k) *sizes[k] = real(32 + k);
    float* rest[14] = {&t.speed_min, &t.speed_max, &t.speed_incr, &t.speed_wiggle, &t.grav_amount,
                       &t.grav_dir,  &t.dir_min,   &t.dir_max,    &t.dir_incr,     &t.dir_wiggle,
                       &t.ang_min,   &t.ang_max,   &t.ang_incr,   &t.ang_wiggle};
    for (int k = 0; k < 14; ++k) *rest[k] = real(40 + k);
    t.ang_relative = word(54) != 0;
    t.death_type = word(55);
    t.death_number = word(56);
    t.step_type = word(57);
    t.step_number = word(58);
}
} // namespace

bool ParticleEmitters_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    return ForEachEntry("PSEM", "emitter", chunk, length, image, kEmitterEntryBytes,
                        [](const ChunkSpan& span, std::uint32_t, std::uint32_t, const std::uint8_t* e) {
                            if (!e) {
                                // The null keeps later assets at their own index, by which system
                                // assets refer to them.
                                g_Particles.emitterAssets.push_back(nullptr);
                                return;
                            }
                            auto* a = new CParticleEmitterAsset;
                            if (const char* name = span.String(DataFile_U32(e))) a->name = name;
                            a->enabled = DataFile_U32(e + 4) != 0;
                            a->mode = DataFile_I32(e + 8);
                            a->number = DataFile_F32(e + 12);
                            a->relative = DataFile_U32(e + 16) != 0;
                            a->delay_min = DataFile_F32(e + 20);
                            a->delay_max = DataFile_F32(e + 24);
                            a->delay_unit = DataFile_I32(e + 28);
                            a->interval_min = DataFile_F32(e + 32);
                            a->interval_max = DataFile_F32(e + 36);
                            a->interval_unit = DataFile_I32(e + 40);
                            a->distribution = DataFile_I32(e + 44);
                            a->shape = DataFile_I32(e + 48);
                            // The entry stores a centre and a size, the asset its bounds: centre
                            // 100 with width 40 becomes 80 to 120.
                            const float cx = DataFile_F32(e + 52), cy = DataFile_F32(e + 56);
                            const float w = DataFile_F32(e + 60), h = DataFile_F32(e + 64);
                            a->xmin = cx - w * 0.5f, a->xmax = cx + w * 0.5f;
                            a->ymin = cy - h * 0.5f, a->ymax = cy + h * 0.5f;
                            // The new type belongs to this asset alone; fields that ReadType does
                            // not set keep what ParticleType_Create gave them.
                            a->parttype = ParticleType_Create();
                            ReadType(*ParticleType_Get(a->parttype), e);
                            g_Particles.emitterAssets.push_back(a);
                        });
}

bool ParticleSystems_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    return ForEachEntry(
        "PSYS", "system", chunk, length, image, kSystemEntryHead,
        [](const ChunkSpan& span, std::uint32_t i, std::uint32_t offset, const std::uint8_t* e) {
            const std::uint32_t m = e ? DataFile_U32(e + 20) : 0;
            // The count is held against the four-byte indices that fit behind the head before a is
            // sized by it, so a damaged count cannot cause a huge allocation.
            if (e && (m > span.RoomFor(std::uint64_t(offset) + kSystemEntryHead, 4) || !span.Take(m, "PSYS"))) {
                DataFile_ChunkProblem("PSYS", "system %u's %u emitters run past the chunk", unsigned(i), unsigned(m));
                e = nullptr;
            }
            if (!e) {
                g_Particles.systemAssets.push_back(nullptr);
                return;
            }
            auto* a = new CParticleSystemAsset;
            if (const char* name = span.String(DataFile_U32(e))) a->name = name;
            a->xorigin = DataFile_I32(e + 4);
            a->yorigin = DataFile_I32(e + 8);
            a->drawOrder = DataFile_I32(e + 12);
            a->globalSpace = DataFile_I32(e + 16) != 0;
            a->emitters.resize(m);
            // The indices are stored unchecked; Particles_Burst skips those for which no emitter
            // asset is found.
            for (std::uint32_t k = 0; k < m; ++k) a->emitters[k] = DataFile_I32(e + kSystemEntryHead + 4 * k);
            // Taken before the push, so it equals the slot the asset is about to fill, empty slots
            // included.
            a->index = int(g_Particles.systemAssets.size());
            g_Particles.systemAssets.push_back(a);
        });
}

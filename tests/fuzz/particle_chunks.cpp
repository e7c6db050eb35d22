// The particle chunks (PSEM, PSYS) read from arbitrary bytes: the input is a whole data image
// whose word at byte 8 gives the PSEM body's length; the PSEM body starts at byte 16 and the PSYS
// body follows it to the end. A system is made from every asset that loads and stepped a few times.
#include "Files/Particle/Particle.h"
#include "Files/Particle/Particle_Chunk.h"
#include "Files/Particle/Particle_Services.h"
#include "Files/Runner/DataFileImage.h"
#include "support/FuzzRuntime.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    test_support::FuzzRuntime_Init();
    if (size < 16) return 0;
    std::vector<std::uint8_t> image(data, data + size);
    g_DataFile.base = image.data();
    g_DataFile.size = std::uint32_t(image.size());
    const std::uint32_t rest = std::uint32_t(size - 16);
    const std::uint32_t first = std::min(DataFile_U32(image.data() + 8), rest);
    Particles_ResetTables();
    ParticleEmitters_LoadChunk(image.data() + 16, first, image.data());
    ParticleSystems_LoadChunk(image.data() + 16 + first, rest - first, image.data());
    // Counts are cut at a million per emission, so a few systems can hold millions of particles:
    // the walk stops making and stepping them past that, to keep each input quick.
    int particles = 0;
    for (std::size_t i = 0; i < g_Particles.systemAssets.size() && particles < 1000000; ++i) {
        const CParticleSystemAsset* a = g_Particles.systemAssets[i];
        if (!a) continue;
        const int id = ParticleSystem_Create(a, -1, true, nullptr, -1);
        for (int step = 0; step < 3 && Particles_Count(ParticleSystem_Find(id)) < 1000000; ++step)
            ParticleSystem_UpdateOne(id);
        particles += Particles_Count(ParticleSystem_Find(id));
    }
    Particles_FreeAll();
    g_DataFile = DataFileImage{};
    return 0;
}

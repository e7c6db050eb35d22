// The particle emitter (PSEM) and particle system (PSYS) chunks. Each emitter carries the particle
// type it emits; a system lists emitters by their position in the emitter list.
#pragma once

#include "builder/DataFileWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qfbuild {

struct ParticleEmitterDesc {
    bool present = true; // false: an empty slot (offset 0)
    std::string name;
    bool enabled = true;
    std::int32_t mode = 1; // -1 none, 0 stream, 1 burst
    float number = 1;
    bool relative = false;
    float delayMin = 0, delayMax = 0, intervalMin = 0, intervalMax = 0;
    std::int32_t delayUnit = 1, intervalUnit = 1; // 1 steps, 0 seconds
    std::int32_t distribution = 0, shape = 0;
    float x = 0, y = 0, width = 0, height = 0; // the region's centre and size
    // The type.
    std::int32_t sprite = -1, typeShape = 0;
    float frame = 0;
    bool animate = true, stretch = false, random = false, additive = false, angleRelative = false;
    std::uint32_t colours[3] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}; // the top byte is the alpha
    float lifeMin = 100, lifeMax = 100, xscale = 1, yscale = 1;
    // size x min, x max, y min, y max, x incr, y incr, x wiggle, y wiggle
    float size[8] = {1, 1, 1, 1, 0, 0, 0, 0};
    // speed min, max, incr, wiggle; gravity amount, direction; direction min, max, incr, wiggle;
    // orientation min, max, incr, wiggle
    float motion[14] = {0, 0, 0, 0, 0, 270, 0, 0, 0, 0, 0, 0, 0, 0};
    std::int32_t deathType = 0, deathNumber = 0, stepType = 0, stepNumber = 0;
};

struct ParticleSystemDesc {
    bool present = true;
    std::string name; // empty: none
    std::int32_t xorigin = 0, yorigin = 0;
    std::int32_t drawOrder = 0; // 0 oldest first
    bool globalSpace = false;
    std::vector<std::int32_t> emitters;
};

void WriteParticles(DataFileWriter& writer, const std::vector<ParticleEmitterDesc>& emitters,
                    const std::vector<ParticleSystemDesc>& systems);

} // namespace qfbuild

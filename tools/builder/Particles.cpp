/*
 * Writes emitters into PSEM and systems into PSYS, each as version 1 with a table of slots
 * followed by the records of the present items. A system refers to emitters by index only, so an
 * absent emitter keeps its slot and the numbers in the systems stay valid. The fields carry no
 * tags, which makes the order of the calls the format itself.
 */
#include "builder/Particles.h"

namespace qfbuild {

void WriteParticles(DataFileWriter& writer, const std::vector<ParticleEmitterDesc>& emitters,
                    const std::vector<ParticleSystemDesc>& systems) {
    Chunk& e = writer.Add("PSEM");
    e.U32(1);
    const std::vector<std::size_t> emitterSlots = e.List(emitters.size());
    for (std::size_t i = 0; i < emitters.size(); ++i) {
        const ParticleEmitterDesc& d = emitters[i];
        if (!d.present) continue;
        e.BindHere(emitterSlots[i]);
        e.String(d.name);
        e.U32(d.enabled);
        e.I32(d.mode);
        e.F32(d.number);
        e.U32(d.relative);
        e.F32(d.delayMin);
        e.F32(d.delayMax);
        e.I32(d.delayUnit);
        e.F32(d.intervalMin);
        e.F32(d.intervalMax);
        e.I32(d.intervalUnit);
        e.I32(d.distribution);
        e.I32(d.shape);
        for (float f : {d.x, d.y, d.width, d.height}) e.F32(f);
        // A constant zero with no counterpart in the description; leaving it out would move every
        // later field of the emitter forward by four bytes.
        e.U32(0);
        e.I32(d.sprite);
        e.I32(d.typeShape);
        e.F32(d.frame);
        for (bool b : {d.animate, d.stretch, d.random}) e.U32(b);
        for (std::uint32_t c : d.colours) e.U32(c);
        e.U32(d.additive);
        for (float f : {d.lifeMin, d.lifeMax, d.xscale, d.yscale}) e.F32(f);
        // The size and motion arrays go out in index order with no count before them, so their
        // lengths and the meaning of each index are part of the format.
        for (float f : d.size) e.F32(f);
        for (float f : d.motion) e.F32(f);
        e.U32(d.angleRelative);
        for (std::int32_t n : {d.deathType, d.deathNumber, d.stepType, d.stepNumber}) e.I32(n);
    }
    Chunk& s = writer.Add("PSYS");
    s.U32(1);
    const std::vector<std::size_t> systemSlots = s.List(systems.size());
    for (std::size_t i = 0; i < systems.size(); ++i) {
        const ParticleSystemDesc& d = systems[i];
        if (!d.present) continue;
        s.BindHere(systemSlots[i]);
        if (d.name.empty())
            s.NoString();
        else
            s.String(d.name);
        s.I32(d.xorigin);
        s.I32(d.yorigin);
        s.I32(d.drawOrder);
        s.U32(d.globalSpace);
        // The emitter indices lie inside the record, behind their count, without offsets. They are
        // written as given and not checked against the emitter list here.
        s.U32(std::uint32_t(d.emitters.size()));
        for (std::int32_t k : d.emitters) s.I32(k);
    }
}

} // namespace qfbuild

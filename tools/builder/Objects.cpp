/*
 * Writes the OBJT chunk: a table of slots, then for each present object its properties, an
 * optional physics block and its events sorted into one list per type. Offsets are reserved before
 * their targets are written and bound on arrival, so the order of the calls is the file layout. An
 * absent object leaves its slot unbound, which keeps the indices of the objects after it.
 */
#include "builder/Objects.h"

namespace qfbuild {

void WriteObjects(DataFileWriter& writer, const std::vector<ObjectDesc>& objects, unsigned version) {
    Chunk& c = writer.Add("OBJT");
    const std::vector<std::size_t> slots = c.List(objects.size());
    constexpr int kTypes = 15;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const ObjectDesc& o = objects[i];
        if (!o.present) continue;
        c.BindHere(slots[i]);
        c.String(o.name);
        c.I32(o.sprite);
        c.U32(o.visible);
        c.U32(o.managed);
        c.U32(o.solid);
        c.I32(o.depth);
        c.U32(o.persistent);
        c.I32(o.parent);
        c.I32(o.mask);
        if (version >= 6) {
            c.U32(o.usesPhysics);
            c.U32(o.sensor);
            c.I32(o.shape);
            c.F32(o.density);
            c.F32(o.restitution);
            c.I32(o.group);
            c.F32(o.linearDamping);
            c.F32(o.angularDamping);
            // The point count stands apart from the points from version 9 on, with three fields
            // between them; in versions 6 to 8 the points follow it directly.
            c.U32(std::uint32_t(o.points.size()));
            if (version >= 9) {
                c.F32(o.friction);
                c.U32(o.awake);
                c.U32(o.kinematic);
            }
            for (const auto& p : o.points) {
                c.F32(p.first);
                c.F32(p.second);
            }
        }
        // Every type gets a list, empty ones pointing at a zero count, never at offset 0.
        c.U32(kTypes);
        std::vector<std::size_t> typeFields;
        for (int t = 0; t < kTypes; ++t) typeFields.push_back(c.Offset());
        for (int t = 0; t < kTypes; ++t) {
            // Collects the events of one type in the order they were given; duplicates of a
            // subtype are all kept. Types outside 0 to 14 match no list.
            std::vector<const ObjectEventDesc*> of;
            for (const ObjectEventDesc& e : o.events)
                if (e.type == t) of.push_back(&e);
            c.BindHere(typeFields[t]);
            const std::vector<std::size_t> entryFields = c.List(of.size());
            for (std::size_t k = 0; k < of.size(); ++k) {
                c.BindHere(entryFields[k]);
                c.I32(of[k]->subtype);
                if (of[k]->noAction) {
                    // The entry keeps its subtype but has an action count of zero, so no offset or
                    // record follows.
                    c.U32(0);
                    continue;
                }
                c.U32(1);
                const std::size_t action = c.Offset();
                // The one action record starts right behind its own offset field. It is 40 bytes
                // long with the code row at byte 32, and a row of -1 is written like any other.
                c.BindHere(action);
                c.Zeros(32);
                c.I32(of[k]->codeRow);
                c.Zeros(4);
            }
        }
    }
}

} // namespace qfbuild

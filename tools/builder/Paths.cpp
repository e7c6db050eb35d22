/*
 * Writes the PATH and TMLN chunks, each a table of slots with one record per present item; absent
 * items leave their slot unbound and so keep the numbering. A path holds its points inline, while
 * a timeline first lists all its moments and then the action lists they point to.
 */
#include "builder/Paths.h"

namespace qfbuild {

void WritePaths(DataFileWriter& writer, const std::vector<PathDesc>& paths) {
    Chunk& c = writer.Add("PATH");
    const std::vector<std::size_t> slots = c.List(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const PathDesc& p = paths[i];
        if (!p.present) continue;
        c.BindHere(slots[i]);
        c.String(p.name);
        c.U32(p.kind);
        c.U32(p.closed ? 1 : 0);
        c.U32(p.precision);
        c.U32(std::uint32_t(p.points.size()));
        for (const PathPointDesc& q : p.points) {
            c.F32(q.x);
            c.F32(q.y);
            c.F32(q.speed);
        }
    }
}

void WriteTimeLines(DataFileWriter& writer, const std::vector<TimeLineDesc>& timelines) {
    Chunk& c = writer.Add("TMLN");
    const std::vector<std::size_t> slots = c.List(timelines.size());
    for (std::size_t i = 0; i < timelines.size(); ++i) {
        const TimeLineDesc& t = timelines[i];
        if (!t.present) continue;
        c.BindHere(slots[i]);
        c.String(t.name);
        c.U32(std::uint32_t(t.moments.size()));
        std::vector<std::size_t> events;
        // Time and offset pairs must lie side by side, so the offsets are only reserved here. Two
        // moments give time, offset, time, offset, then the first list and the second. The moments
        // are not sorted; they keep the order given.
        for (const MomentDesc& m : t.moments) {
            c.I32(m.time);
            events.push_back(c.Offset());
        }
        // Each moment's action list: one action record whose code index is the row, as an
        // object event's.
        for (std::size_t k = 0; k < t.moments.size(); ++k) {
            c.BindHere(events[k]);
            c.U32(1);
            const std::size_t action = c.Offset();
            c.BindHere(action);
            c.Zeros(32);
            // The row sits at byte 32 of a 40-byte record. A moment without code still gets its
            // record, with -1 here.
            c.I32(t.moments[k].codeRow);
            c.Zeros(4);
        }
    }
}

} // namespace qfbuild

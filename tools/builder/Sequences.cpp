/*
 * Serialises animation curves and sequences into their chunks, where a slot per entry is bound as
 * that entry is written. Within an entry the data is a nested stream in which counts come before
 * their items, so the order of the writes is the format. Tracks recurse into their children, and a
 * track's kind is passed down to its channel records to choose their layout.
 */
#include "builder/Sequences.h"

#include <algorithm>

namespace qfbuild {

namespace {

void WriteCurveChannels(Chunk& c, const std::vector<CurveChannelDesc>& channels) {
    c.U32(std::uint32_t(channels.size()));
    for (const CurveChannelDesc& ch : channels) {
        c.String(ch.name);
        c.I32(ch.type);
        c.I32(ch.iterations);
        c.U32(std::uint32_t(ch.points.size()));
        for (const CurvePointDesc& p : ch.points)
            for (float f : {p.x, p.value, p.inDx, p.inDy, p.outDx, p.outDy}) c.F32(f);
    }
}

// Keeps the field in place for an empty text by writing the no-string form instead of a string.
void OptionalString(Chunk& c, const std::string& text) {
    if (text.empty())
        c.NoString();
    else
        c.String(text);
}

// The channel count closes the header, so callers must append exactly that many channel records
// next.
void WriteKeyHeader(Chunk& c, const SequenceKeyDesc& k) {
    c.F32(k.frame);
    c.F32(k.length);
    c.U32(k.stretch);
    c.U32(0); // disabled
    c.U32(std::uint32_t(k.channels.size()));
}

// Only these grouping and mask kinds lack keys; any other name, even an unfamiliar one, counts as
// having them.
bool HasKeys(const std::string& kind) {
    return kind != "GroupTrack" && kind != "ClipMaskTrack" && kind != "ClipMask_Mask" && kind != "ClipMask_Subject";
}
bool CurveKind(const std::string& kind) {
    return kind == "RealTrack" || kind == "ColourTrack" || kind == "AudioEffectTrack";
}

// The kind picks the fields after the channel number, and a kind with no branch of its own gets a
// single asset value. ColourTrack must be tested before CurveKind, which also accepts it and would
// write value in place of the colour.
void WriteChannel(Chunk& c, const std::string& kind, const SequenceChannelDesc& ch) {
    c.I32(ch.channel);
    if (kind == "TextTrack") {
        OptionalString(c, ch.text);
        c.I32(ch.wrap ? 1 : 0);
        c.I32(ch.alignment);
        c.I32(ch.font);
        c.I32(ch.wrapMode);
        c.I32(ch.origin);
    } else if (kind == "AudioTrack") {
        c.I32(ch.asset);
        c.I32(ch.emitter);
        c.I32(ch.playbackMode);
    } else if (kind == "ColourTrack") {
        c.U32(ch.colour);
        c.U32(0); // no embedded curve
        c.I32(ch.curve);
    } else if (CurveKind(kind)) {
        c.F32(ch.value);
        c.U32(0);
        c.I32(ch.curve);
    } else if (kind == "StringTrack") {
        OptionalString(c, ch.text);
    } else {
        c.I32(ch.asset);
    }
}

// Writes the track's head, its tags, its child tracks and last its own keys, so a parent's keys
// come after its whole subtree.
void WriteTrack(Chunk& c, const SequenceTrackDesc& t) {
    // The prefix exists only in the output; the kind tests here compare the bare name.
    c.String("QF" + t.kind);
    c.String(t.name);
    c.I32(t.parameterKind);
    c.I32(t.traits);
    c.U32(t.creation);
    // Each condition adds 0 or 1, and the sum must match the tags written below. A track with link
    // 3 that is also disabled gives 2, followed by 0, 3 and then 2.
    const std::uint32_t tags = (t.link >= 0) + t.invisible + t.disabled;
    c.U32(tags);
    c.U32(0); // owned resources
    c.U32(std::uint32_t(t.tracks.size()));
    if (t.link >= 0) {
        c.U32(0);
        // Only the link tag carries a value. Ids follow reading order, and siblings are written
        // backwards, so the last one described is read first.
        c.I32(t.link);
    }
    if (t.invisible) c.U32(1);
    if (t.disabled) c.U32(2);
    for (auto it = t.tracks.rbegin(); it != t.tracks.rend(); ++it) WriteTrack(c, *it);
    // Keys described on such a track are dropped, and neither the alignment nor a key count is
    // written.
    if (!HasKeys(t.kind)) return;
    c.Align();
    if (CurveKind(t.kind)) c.I32(t.interpolation);
    c.U32(std::uint32_t(t.keys.size()));
    for (const SequenceKeyDesc& k : t.keys) {
        WriteKeyHeader(c, k);
        for (const SequenceChannelDesc& ch : k.channels) WriteChannel(c, t.kind, ch);
    }
}

// Both event lists share the key header and differ per channel: a moment has a 0 or 1 flag and at
// most one function name, a message key has a count and that many strings.
void WriteEventKeys(Chunk& c, const std::vector<SequenceKeyDesc>& keys, bool moments) {
    c.U32(std::uint32_t(keys.size()));
    for (const SequenceKeyDesc& k : keys) {
        WriteKeyHeader(c, k);
        for (const SequenceChannelDesc& ch : k.channels) {
            c.I32(ch.channel);
            if (moments) {
                c.U32(ch.function.empty() ? 0 : 1);
                if (!ch.function.empty()) c.String(ch.function);
            } else {
                c.U32(std::uint32_t(ch.messages.size()));
                for (const std::string& m : ch.messages) c.String(m);
            }
        }
    }
}

} // namespace

void WriteAnimCurves(DataFileWriter& writer, const std::vector<CurveDesc>& curves) {
    Chunk& c = writer.Add("ACRV");
    c.U32(1);
    const std::vector<std::size_t> slots = c.List(curves.size());
    for (std::size_t i = 0; i < curves.size(); ++i) {
        // An absent curve leaves its slot unbound, so the table indices that keys refer to do not
        // shift.
        if (!curves[i].present) continue;
        c.BindHere(slots[i]);
        OptionalString(c, curves[i].name);
        c.U32(0);
        WriteCurveChannels(c, curves[i].channels);
    }
}

// Appends at the chunk's current end without binding anything, so the caller binds its own field
// first, as the slot loop below does.
void WriteSequenceRecord(Chunk& c, const SequenceDesc& s) {
    OptionalString(c, s.name);
    c.I32(s.loopMode);
    c.F32(s.speed);
    c.I32(s.speedType);
    c.F32(s.length);
    c.I32(s.xorigin);
    c.I32(s.yorigin);
    c.F32(s.volume);
    c.F32(s.width);
    c.F32(s.height);
    WriteEventKeys(c, s.messages, false);
    c.U32(std::uint32_t(s.tracks.size()));
    // Top-level tracks are reversed just as children are inside WriteTrack.
    for (auto it = s.tracks.rbegin(); it != s.tracks.rend(); ++it) WriteTrack(c, *it);
    c.U32(std::uint32_t(s.bindings.size()));
    for (const auto& [id, function] : s.bindings) {
        c.I32(id);
        // A binding without a function is still written, since the count above includes it.
        OptionalString(c, function);
    }
    WriteEventKeys(c, s.moments, true);
}

void WriteSequences(DataFileWriter& writer, const std::vector<SequenceDesc>& sequences) {
    Chunk& c = writer.Add("SEQN");
    c.U32(1);
    const std::vector<std::size_t> slots = c.List(sequences.size());
    for (std::size_t i = 0; i < sequences.size(); ++i) {
        if (!sequences[i].present) continue;
        c.BindHere(slots[i]);
        WriteSequenceRecord(c, sequences[i]);
    }
}

} // namespace qfbuild

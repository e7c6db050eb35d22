// The animation curve chunk (ACRV) and the curves embedded in sequence data. Every count and
// offset is checked against the chunk before anything is made: a damaged curve is reported and
// left out (an empty slot), and nothing outside the chunk is read.
#include "Files/Runner/DataFileImage.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Curve.h"

#include "Files/Code/GarbageCollector.h"

namespace {
constexpr std::uint32_t kChannelHead = 16, kPointBytes = 24;

// The end of the channel records that start at `at`, when all `channels` of them and their points
// lie inside the chunk (and the chunk's budget has room for them); 0 otherwise.
std::uint64_t ChannelsEnd(const ChunkSpan& span, std::uint64_t at, std::int32_t channels) {
    if (channels < 0 || std::uint64_t(channels) > span.RoomFor(at, kChannelHead)) return 0;
    if (!span.Take(std::uint64_t(channels), "ACRV")) return 0;
    for (std::int32_t c = 0; c < channels; ++c) {
        const std::uint8_t* head = span.At(at, kChannelHead);
        if (!head) return 0;
        const std::int32_t points = DataFile_I32(head + 12);
        at += kChannelHead;
        if (points < 0 || std::uint64_t(points) > span.RoomFor(at, kPointBytes)) return 0;
        if (!span.Take(std::uint64_t(points), "ACRV")) return 0;
        at += std::uint64_t(points) * kPointBytes;
    }
    return at;
}

void ReadName(const ChunkSpan& span, std::uint32_t offset, std::optional<std::string>& name) {
    if (const char* text = offset ? span.String(offset) : nullptr) name = text;
}

// Makes the channels that ChannelsEnd found whole; a change stamp for each object, and the
// collector told of each reference.
void ReadChannels(const ChunkSpan& span, std::uint64_t at, std::int32_t count, CAnimCurve* curve) {
    curve->channels.reserve(std::size_t(count));
    curve->MarkChanged();
    for (std::int32_t c = 0; c < count; ++c) {
        const std::uint8_t* head = span.At(at, kChannelHead);
        auto* channel = new CAnimCurveChannel;
        curve->channels.push_back(channel);
        ReadName(span, DataFile_U32(head), channel->name);
        channel->type = DataFile_I32(head + 4);
        channel->iterations = DataFile_I32(head + 8);
        const std::int32_t points = DataFile_I32(head + 12);
        channel->points.reserve(std::size_t(points));
        channel->MarkChanged();
        at += kChannelHead;
        for (std::int32_t p = 0; p < points; ++p, at += kPointBytes) {
            const std::uint8_t* r = span.At(at, kPointBytes);
            auto* point = new CCurvePoint;
            channel->points.push_back(point);
            point->posx = DataFile_F32(r);
            point->value = DataFile_F32(r + 4);
            point->inDx = DataFile_F32(r + 8);
            point->inDy = DataFile_F32(r + 12);
            point->outDx = DataFile_F32(r + 16);
            point->outDy = DataFile_F32(r + 20);
            point->MarkChanged();
            GC_WriteBarrier(channel, point);
        }
        GC_WriteBarrier(curve, channel);
    }
}

// A curve body at `at` (a name field first when named): the curve, with `at` moved past its last
// point; null (reported) when it does not lie whole inside the chunk.
CAnimCurve* ReadCurve(const ChunkSpan& span, std::uint64_t& at, bool named, const char* what, std::uint32_t which) {
    const std::uint64_t head = named ? 12 : 8;
    const std::uint8_t* h = span.At(at, head);
    const std::uint64_t end = h ? ChannelsEnd(span, at + head, DataFile_I32(h + head - 4)) : 0;
    if (!end) {
        DataFile_ChunkProblem("ACRV", "%s %u at offset %llu runs past the chunk; not read", what, unsigned(which),
                              static_cast<unsigned long long>(at));
        return nullptr;
    }
    auto* curve = new CAnimCurve;
    if (named) ReadName(span, DataFile_U32(h), curve->name);
    ReadChannels(span, at + head, DataFile_I32(h + head - 4), curve);
    at = end;
    return curve;
}
} // namespace

CAnimCurve* AnimCurve_LoadEmbedded(const ChunkSpan& span, std::uint64_t& cursor, bool registerCurve) {
    CAnimCurve* curve = ReadCurve(span, cursor, false, "embedded curve", 0);
    if (curve && registerCurve) AnimCurveList_Add(curve);
    return curve;
}

bool AnimCurves_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    if (length < 8) {
        if (length) DataFile_ChunkProblem("ACRV", "%u bytes are too few for the count of curves", unsigned(length));
        return length == 0;
    }
    const std::uint32_t n = view.U32(4);
    if (!view.Has(8, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem("ACRV", "the list of %u curves runs past the chunk (%u bytes); none read", unsigned(n),
                              unsigned(length));
        return false;
    }
    // Curves entered before the chunk (embedded in sequence data read earlier) keep a slot: the
    // chunk's curves take the slots of their positions, and a curve found there moves to a free one.
    std::vector<CAnimCurve*> displaced;
    std::vector<bool> filled(n, false);
    AnimCurveList_Reserve(int(n));
    for (std::uint32_t i = 0; i < n; ++i) {
        std::uint64_t at = view.U32(8 + 4 * std::uint64_t(i));
        CAnimCurve* curve = at ? ReadCurve(span, at, true, "curve", i) : nullptr;
        if (!curve) continue;
        curve->fromDataFile = true;
        filled[i] = true;
        if (CAnimCurve* before = AnimCurveList_PlaceAt(int(i), curve)) displaced.push_back(before);
    }
    // The count is the chunk's number of slots (empty ones too), and one for each earlier curve.
    int earlier = 0;
    for (int j = 0; j < AnimCurveList_Capacity(); ++j)
        if (AnimCurveList_Exists(j) && (j >= int(n) || !filled[std::size_t(j)])) ++earlier;
    AnimCurveList_SetCount(int(n) + earlier);
    for (CAnimCurve* c : displaced) AnimCurveList_Add(c);
    return true;
}

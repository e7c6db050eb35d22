// The sequence chunk (SEQN): sequences with their message and moment keyframes, function bindings
// and track trees, each track with its tags, owned curves and keyframes. Every read goes through a
// cursor checked against the chunk, and every count against the room the chunk has left: a damaged
// sequence is reported and left out (an empty slot), and nothing outside the chunk is read.
#include "Files/Code/Function.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Sequence/Sequence_Services.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {
constexpr const char* kTag = "SEQN";

// Reads words at an absolute offset inside the chunk; the first read past it fails the cursor,
// and every later one reads 0.
struct Cursor {
    const ChunkSpan& span;
    std::uint64_t at;
    const char* problem = nullptr;
    bool lost = false;      // the rest of the chunk cannot be found either
    const char* tag = kTag; // the chunk read, for the budget's report

    bool Ok() const { return problem == nullptr; }
    void Fail(const char* what) {
        if (!problem) problem = what;
    }
    std::uint32_t U32() {
        const std::uint8_t* p = Ok() ? span.At(at, 4) : nullptr;
        if (!p) {
            Fail("it runs past the chunk");
            return 0;
        }
        at += 4;
        return DataFile_U32(p);
    }
    std::int32_t I32() { return std::int32_t(U32()); }
    float F32() {
        const std::uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // A string field: the text it points at, or null (0, or an offset outside the image).
    const char* Str() {
        const std::uint32_t offset = U32();
        return offset ? span.String(offset) : nullptr;
    }
    void Align() { at = (at + 3) & ~std::uint64_t{3}; }
    // A count of records of at least `bytes` each: false (failing the cursor) when they cannot fit
    // in the rest of the chunk or the chunk's budget of entries.
    bool Count(std::uint32_t n, std::uint64_t bytes) {
        if (!Ok()) return false;
        if (n > span.RoomFor(at, bytes) || !span.Take(n, tag)) {
            Fail("a count is larger than the chunk has room for");
            return false;
        }
        return true;
    }
};

struct KindRow {
    const char* name;
    int type;
};
constexpr KindRow kKinds[] = {
    {"GraphicTrack", kTrackGraphic},
    {"AudioTrack", kTrackAudio},
    {"RealTrack", kTrackReal},
    {"ColourTrack", kTrackColour},
    {"BoolTrack", kTrackBool},
    {"StringTrack", kTrackString},
    {"SequenceTrack", kTrackSequence},
    {"ClipMaskTrack", kTrackClipMask},
    {"ClipMask_Mask", kTrackClipMaskMask},
    {"ClipMask_Subject", kTrackClipMaskSubject},
    {"GroupTrack", kTrackGroup},
    {"SpriteFramesTrack", kTrackSpriteFrames},
    {"InstanceTrack", kTrackInstance},
    {"TextTrack", kTrackText},
    {"ParticleTrack", kTrackParticle},
    {"AudioEffectTrack", kTrackAudioEffect},
};
// The track type a model name gives (two leading characters are not looked at), or 0.
int KindOfModel(const char* model) {
    if (!model || std::strlen(model) < 2) return 0;
    for (const KindRow& k : kKinds)
        if (std::strcmp(model + 2, k.name) == 0) return k.type;
    return 0;
}
bool IsParameterWithCurve(int type) {
    return type == kTrackReal || type == kTrackColour || type == kTrackAudioEffect;
}

// A keyframe at its frame order in a track's keys; false (dropped) when one has that frame.
bool InsertKey(std::vector<SequenceKeyframe>& keys, SequenceKeyframe&& key) {
    auto at = keys.begin();
    while (at != keys.end() && at->start < key.start) ++at;
    if (at != keys.end() && at->start == key.start) return false;
    keys.insert(at, std::move(key));
    return true;
}

// A channel record of a track kind into the key's channels (a repeated channel replaces).
void ReadChannel(Cursor& c, int type, SequenceKeyframe& key) {
    SequenceKeyChannel ch;
    ch.channel = c.I32();
    switch (type) {
        case kTrackText: {
            const char* text = c.Str();
            ch.text = text ? text : "";
            ch.wrap = c.I32() == 1;
            ch.alignment = c.U32();
            ch.font = c.I32();
            ch.wrapMode = c.I32();
            ch.origin = c.I32();
            break;
        }
        case kTrackAudio:
            ch.asset = c.I32(); // the sound, then the emitter (not played on) and the playback mode
            ch.emitter = c.I32();
            ch.playbackMode = c.I32();
            break;
        case kTrackReal:
        case kTrackColour:
        case kTrackAudioEffect: {
            const std::uint32_t word = c.U32();
            std::memcpy(&ch.value, &word, 4);
            ch.colour = word;
            const bool embedded = c.U32() != 0;
            ch.curveIndex = c.I32();
            if (embedded && c.Ok()) {
                ch.curve = AnimCurve_LoadEmbedded(c.span, c.at, false);
                if (!ch.curve) c.Fail("an embedded curve is damaged");
            }
            break;
        }
        case kTrackBool:
            ch.asset = (c.U32() & 0xFF) != 0; // only the lowest byte holds the value
            break;
        case kTrackString: {
            const char* value = c.Str();
            ch.text = value ? value : "";
            break;
        }
        default:
            ch.asset = c.I32();
            break; // graphic, instance, particle, sequence, sprite frames
    }
    for (SequenceKeyChannel& existing : key.channels)
        if (existing.channel == ch.channel) {
            existing = std::move(ch);
            return;
        }
    key.channels.push_back(std::move(ch));
}

void ReadKeyframeBlock(Cursor& c, CSequenceBaseTrack* track) {
    c.Align();
    if (IsParameterWithCurve(track->type)) track->interpolation = c.I32();
    const std::uint32_t count = c.U32();
    if (!c.Count(count, 20)) return;
    CSequenceBaseTrack* target = track;
    for (int hops = 0; hops < 64 && Track_GetLinkedTrack(target); ++hops) target = Track_GetLinkedTrack(target);
    for (std::uint32_t k = 0; k < count && c.Ok(); ++k) {
        SequenceKeyframe key;
        key.start = c.F32();
        key.length = c.F32();
        key.stretch = c.U32() != 0;
        c.U32(); // disabled: not applied
        const std::uint32_t channels = c.U32();
        if (!c.Count(channels, 8)) return;
        for (std::uint32_t i = 0; i < channels && c.Ok(); ++i) ReadChannel(c, track->type, key);
        if (c.Ok()) InsertKey(target->keys, std::move(key));
    }
}

void ReadTrack(Cursor& c, CSequence* sequence, CSequenceBaseTrack* parent, int depth) {
    if (depth > 64) return c.Fail("its tracks nest too deep");
    const char* model = c.Str();
    const int type = KindOfModel(model);
    if (c.Ok() && !type) {
        // Its keyframes' size is unknown, so nothing after it can be read.
        c.lost = true;
        return c.Fail("a track is of an unknown kind; the chunk is not read further");
    }
    const char* name = c.Str();
    CSequenceBaseTrack* track = sequence->AddTrack(type, parent, name ? name : "", true);
    track->parameterKind = c.I32();
    track->traits = c.U32();
    track->creation = c.U32() != 0;
    const std::uint32_t tags = c.U32(), owned = c.U32(), subTracks = c.U32();
    if (!c.Count(tags, 4)) return;
    for (std::uint32_t i = 0; i < tags && c.Ok(); ++i) {
        const std::uint32_t kind = c.U32();
        if (kind == 0) {
            // Track ids count every track built in the run; a track read later is found when the
            // link is first used (the track itself too: the walks along links are bounded).
            track->linkId = c.I32();
            track->linkedStore = nullptr;
        } else if (kind == 1) {
            track->tags |= kTrackTagInvisible;
        } else if (kind == 2) {
            track->tags |= kTrackTagDisabled;
        }
    }
    if (!c.Count(owned, 4)) return;
    for (std::uint32_t i = 0; i < owned && c.Ok(); ++i) {
        const char* typeName = c.Str();
        if (c.Ok() && typeName && std::strcmp(typeName, "QFAnimCurve") == 0 &&
            !AnimCurve_LoadEmbedded(c.span, c.at, true))
            c.Fail("an owned curve is damaged");
    }
    if (!c.Count(subTracks, 32)) return;
    for (std::uint32_t i = 0; i < subTracks && c.Ok(); ++i) ReadTrack(c, sequence, track, depth + 1);
    const bool hasKeys =
        type != kTrackGroup && type != kTrackClipMask && type != kTrackClipMaskMask && type != kTrackClipMaskSubject;
    if (hasKeys && c.Ok()) ReadKeyframeBlock(c, track);
}

// Message-event or moment keyframes: frames just short of the length snap to it, lengths are 0.
template <class Key> void ReadEventKeyframes(Cursor& c, CSequence* s, CKeyFrameStore<Key>* store, bool moments) {
    const std::uint32_t count = c.U32();
    if (!c.Count(count, 20)) return;
    for (std::uint32_t k = 0; k < count && c.Ok(); ++k) {
        float frame = c.F32();
        c.U32(); // the length: taken as 0
        const bool stretch = c.U32() != 0;
        c.U32();
        const std::uint32_t channels = c.U32();
        if (!c.Count(channels, 8)) return;
        if (frame > s->length - 0.0002f && frame < s->length) frame = s->length;
        KeyframeChannelMap map;
        for (std::uint32_t i = 0; i < channels && c.Ok(); ++i) {
            const std::int32_t channel = c.I32();
            const std::uint32_t texts = c.U32();
            auto* key = new Key;
            if constexpr (std::is_same_v<Key, CMomentEventKey>) {
                if (texts > 0)
                    if (const char* name = c.Str()) key->functionName = name;
                (void)moments;
            } else {
                if (!c.Count(texts, 4)) break;
                for (std::uint32_t t = 0; t < texts && c.Ok(); ++t) {
                    const char* text = c.Str();
                    key->events.push_back(text ? text : "");
                }
            }
            auto same = [&](const KeyframeChannel& e) { return e.channel == channel; };
            const auto found = std::find_if(map.begin(), map.end(), same);
            if (found != map.end())
                found->key = key;
            else
                map.push_back({channel, key});
        }
        if (c.Ok()) store->AddKeyframe(frame, 0, stretch, std::move(map));
    }
}

void ReadSequence(Cursor& c, CSequence* s) {
    const char* name = c.Str();
    s->name = name ? name : "";
    s->loopMode = c.I32();
    s->playbackSpeed = c.F32();
    s->playbackSpeedType = c.I32();
    s->length = c.F32();
    s->originX = float(c.I32());
    s->originY = float(c.I32());
    s->volume = c.F32();
    s->width = c.F32();
    s->height = c.F32();
    ReadEventKeyframes(c, s, s->messageEventKeyframes, false);
    const std::uint32_t tracks = c.U32();
    if (!c.Count(tracks, 32)) return;
    for (std::uint32_t i = 0; i < tracks && c.Ok(); ++i) ReadTrack(c, s, nullptr, 0);
    const std::uint32_t bindings = c.U32();
    if (!c.Count(bindings, 8)) return;
    for (std::uint32_t i = 0; i < bindings && c.Ok(); ++i) {
        const std::int32_t id = c.I32();
        const char* function = c.Str();
        if (!function || !*function) continue;
        ++s->eventBindingCount;
        int functionId = -1;
        if (id != -1 && Function_FindIdByName(function, &functionId)) s->eventBindings.Insert(id, functionId);
    }
    ReadEventKeyframes(c, s, s->momentKeyframes, true);
}
} // namespace

CSequence* Sequence_LoadEmbedded(const ChunkSpan& span, std::uint64_t offset, const char* tag, const char* owner) {
    Cursor c{span, offset, nullptr, false, tag};
    auto* sequence = new CSequence;
    ReadSequence(c, sequence);
    if (!c.Ok()) {
        DataFile_ChunkProblem(tag, "the frame sequence of %s at offset %u is not read: %s", owner, unsigned(offset),
                              c.problem);
        return nullptr; // left to the collector
    }
    sequence->fromDataFile = true;
    return sequence;
}

bool Sequences_LoadChunk(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    if (length < 8) {
        if (length) DataFile_ChunkProblem(kTag, "%u bytes are too few for the count of sequences", unsigned(length));
        return length == 0;
    }
    const std::uint32_t n = view.U32(4);
    if (!view.Has(8, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem(kTag, "the list of %u sequences runs past the chunk (%u bytes); none read", unsigned(n),
                              unsigned(length));
        return false;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(8 + 4 * std::uint64_t(i));
        if (!offset) continue;
        Cursor c{span, offset};
        auto* sequence = new CSequence;
        ReadSequence(c, sequence);
        if (!c.Ok()) {
            DataFile_ChunkProblem(kTag, "sequence %u at offset %u is not read: %s", unsigned(i), unsigned(offset),
                                  c.problem);
            if (c.lost) return false;
            continue; // left to the collector
        }
        sequence->fromDataFile = true;
        Sequence_PlaceAt(int(i), sequence);
    }
    return true;
}

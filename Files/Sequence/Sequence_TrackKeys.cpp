// A track's keyframe store as scripts see it. Playback reads a track's keys from a plain vector
// (what the data file gives); the store of keyframe objects is made the first time a script asks
// for it, from that vector, and from then on it is what the track holds: before each look-up the
// vector is brought in line with the store, rebuilt only where they differ.
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"

#include <cstring>
#include <string>
#include <type_traits>

namespace sequence_track_keys {
namespace {

template <class K> struct KeyClass { using type = K; };
// Calls f with the key class of the track kind; false for a kind without keyframes.
template <class F> bool WithKeyClass(int type, F&& f) {
    switch (type) {
        case kTrackGraphic:
            return f(KeyClass<CGraphicTrackKey>{}), true;
        case kTrackAudio:
            return f(KeyClass<CAudioTrackKey>{}), true;
        case kTrackReal:
            return f(KeyClass<CRealTrackKey>{}), true;
        case kTrackColour:
            return f(KeyClass<CColorTrackKey>{}), true;
        case kTrackBool:
            return f(KeyClass<CBoolTrackKey>{}), true;
        case kTrackString:
            return f(KeyClass<CStringTrackKey>{}), true;
        case kTrackSequence:
            return f(KeyClass<CSequenceTrackKey>{}), true;
        case kTrackSpriteFrames:
            return f(KeyClass<CSpriteFramesTrackKey>{}), true;
        case kTrackInstance:
            return f(KeyClass<CInstanceTrackKey>{}), true;
        case kTrackText:
            return f(KeyClass<CTextTrackKey>{}), true;
        case kTrackParticle:
            return f(KeyClass<CParticleTrackKey>{}), true;
        case kTrackAudioEffect:
            return f(KeyClass<CAudioEffectTrackKey>{}), true;
        default:
            return false;
    }
}

// Stores v in the field when it differs, noting the change.
template <class T, class V> void Put(T& field, const V& v, bool& changed) {
    if (!(field == T(v))) {
        field = T(v);
        changed = true;
    }
}

// The one value of a key and a channel's asset, both ways.
std::int32_t* AssetOf(CGraphicTrackKey& k) {
    return &k.spriteIndex;
}
std::int32_t* AssetOf(CAudioTrackKey& k) {
    return &k.soundIndex;
}
std::int32_t* AssetOf(CSequenceTrackKey& k) {
    return &k.sequence;
}
std::int32_t* AssetOf(CSpriteFramesTrackKey& k) {
    return &k.imageIndex;
}
std::int32_t* AssetOf(CInstanceTrackKey& k) {
    return &k.objectIndex;
}
std::int32_t* AssetOf(CParticleTrackKey& k) {
    return &k.particleSystemIndex;
}
template <class K> constexpr bool kHasAsset = requires(K& k) {
    AssetOf(k);
};

// A channel of the vector from a key (Sync) and a key from a channel (Fill).
template <class K> void Sync(K& k, SequenceKeyChannel& ch, bool& changed) {
    if constexpr (kHasAsset<K>) {
        Put(ch.asset, *AssetOf(k), changed);
        if constexpr (std::is_same_v<K, CAudioTrackKey>) {
            Put(ch.emitter, k.emitterIndex, changed);
            Put(ch.playbackMode, k.playbackMode, changed);
        }
    } else if constexpr (std::is_same_v<K, CBoolTrackKey>) {
        Put(ch.asset, k.value ? 1 : 0, changed);
    } else if constexpr (std::is_same_v<K, CStringTrackKey>) {
        if (ch.text != (k.value ? *k.value : std::string())) {
            ch.text = k.value ? *k.value : std::string();
            changed = true;
        }
    } else if constexpr (std::is_same_v<K, CTextTrackKey>) {
        if (ch.text != (k.text ? *k.text : std::string())) {
            ch.text = k.text ? *k.text : std::string();
            changed = true;
        }
        Put(ch.wrap, k.wrap, changed);
        Put(ch.wrapMode, k.wrapMode, changed);
        Put(ch.alignment, std::uint32_t(k.alignment), changed);
        Put(ch.origin, k.origin, changed);
        Put(ch.font, k.fontIndex, changed);
    } else {
        // Real, colour and audio-effect keys; a colour's word also fills the value's bits.
        if constexpr (std::is_same_v<K, CColorTrackKey>) {
            float bits;
            std::memcpy(&bits, &k.colour, 4);
            Put(ch.colour, k.colour, changed);
            if (std::memcmp(&ch.value, &bits, 4) != 0) {
                ch.value = bits;
                changed = true;
            }
        } else {
            Put(ch.value, k.value, changed);
        }
        Put(ch.curveIndex, k.curveIndex, changed);
        Put(ch.curve, k.embeddedCurve, changed);
    }
}
template <class K> void Fill(K& k, const SequenceKeyChannel& ch) {
    if constexpr (kHasAsset<K>) {
        *AssetOf(k) = ch.asset;
        if constexpr (std::is_same_v<K, CAudioTrackKey>) {
            k.emitterIndex = ch.emitter;
            k.playbackMode = ch.playbackMode;
        }
    } else if constexpr (std::is_same_v<K, CBoolTrackKey>) {
        k.value = ch.asset != 0;
    } else if constexpr (std::is_same_v<K, CStringTrackKey>) {
        k.value = ch.text;
    } else if constexpr (std::is_same_v<K, CTextTrackKey>) {
        k.text = ch.text;
        k.wrap = ch.wrap;
        k.wrapMode = ch.wrapMode;
        k.alignment = std::int32_t(ch.alignment);
        k.origin = ch.origin;
        k.fontIndex = ch.font;
    } else {
        if constexpr (std::is_same_v<K, CColorTrackKey>)
            k.colour = ch.colour;
        else
            k.value = ch.value;
        k.curveIndex = ch.curveIndex;
        k.embeddedCurve = ch.curve;
        if (ch.curve) GC_WriteBarrier(&k, ch.curve);
    }
}

// The root of a link chain (a cycle stops after a bounded walk).
CSequenceBaseTrack* Root(CSequenceBaseTrack* t) {
    for (int hops = 0; hops < 64 && Track_GetLinkedTrack(t); ++hops) t = Track_GetLinkedTrack(t);
    return t;
}

} // namespace
} // namespace sequence_track_keys

KeyframeStoreBase* Track_KeyframeStore(CSequenceBaseTrack* track) {
    using namespace sequence_track_keys;
    CSequenceBaseTrack* t = Root(track);
    if (t->store) return t->store;
    WithKeyClass(t->type, [&](auto c) {
        using K = typename decltype(c)::type;
        auto* store = new CKeyFrameStore<K>;
        for (const SequenceKeyframe& frame : t->keys) {
            KeyframeChannelMap channels;
            for (const SequenceKeyChannel& ch : frame.channels) {
                auto* key = new K;
                Fill(*key, ch);
                channels.push_back({ch.channel, key});
            }
            store->AddKeyframe(frame.start, frame.length, frame.stretch, std::move(channels));
        }
        t->store = store;
        GC_WriteBarrier(t, store);
    });
    return t->store;
}

void Track_SyncKeysFromStore(CSequenceBaseTrack* track) {
    using namespace sequence_track_keys;
    KeyframeStoreBase* store = track->store;
    if (!store) return;
    bool changed = false;
    const int count = store->GetKeyCount();
    if (track->keys.size() != std::size_t(count)) {
        track->keys.resize(std::size_t(count));
        changed = true;
    }
    WithKeyClass(track->type, [&](auto c) {
        using K = typename decltype(c)::type;
        for (int i = 0; i < count; ++i) {
            const KeyframeBase* frame = store->Key(i);
            SequenceKeyframe& out = track->keys[std::size_t(i)];
            if (!frame) {
                Put(out.start, 0.0f, changed);
                Put(out.length, 0.0f, changed);
                if (!out.channels.empty()) out.channels.clear(), changed = true;
                continue;
            }
            Put(out.start, frame->frame, changed);
            Put(out.length, frame->length, changed);
            Put(out.stretch, frame->stretch, changed);
            if (out.channels.size() != frame->channels.size()) {
                out.channels.resize(frame->channels.size());
                changed = true;
            }
            for (std::size_t j = 0; j < frame->channels.size(); ++j) {
                const KeyframeChannel& from = frame->channels[j];
                SequenceKeyChannel& ch = out.channels[j];
                Put(ch.channel, from.channel, changed);
                // A key of another class (a script may put one there) reads as a new key would.
                if (auto* key = dynamic_cast<K*>(from.key)) {
                    Sync(*key, ch, changed);
                } else {
                    static const SequenceKeyChannel kBlank;
                    if (ch.asset != kBlank.asset || !ch.text.empty() || ch.curve || ch.curveIndex != -1) {
                        ch = kBlank;
                        ch.channel = from.channel;
                        changed = true;
                    }
                }
            }
        }
    });
    if (changed) track->MarkKeysChanged();
}

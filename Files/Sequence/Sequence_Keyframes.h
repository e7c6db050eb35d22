// Keyframe stores: the keyframes of one track, or the message or moment keyframes of one
// sequence, in ascending frame order, and the searches playback makes in them: the keyframes a
// moving head crossed (with the loop mode's wraps and bounces) and the keyframe at a position.
// Every store class shares one implementation; the typed classes only make keyframes of their
// key class.
#pragma once

#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Sequence/Sequence_Object.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The script classes of keyframe data, one prototype each.
enum KeyDataClass {
    kKeyDataBase,
    kKeyDataGraphic,
    kKeyDataAudio,
    kKeyDataReal,
    kKeyDataColour,
    kKeyDataBool,
    kKeyDataString,
    kKeyDataSequence,
    kKeyDataSpriteFrames,
    kKeyDataInstance,
    kKeyDataMessage,
    kKeyDataText,
    kKeyDataParticle,
    kKeyDataAudioEffect,
};
class CTrackKeyBase;
void TrackKey_SetupProperties(CTrackKeyBase* key, KeyDataClass kind);

// The data of one channel of a keyframe (kind 16); the key classes derive from it.
class CTrackKeyBase : public CSequenceBaseClass {
public:
    CTrackKeyBase();
    std::int32_t channel = -1; // the number it sits under in its keyframe's channels
};

// A message-event key: the texts broadcast when the head crosses it.
class CMessageEventKey : public CTrackKeyBase {
public:
    CMessageEventKey() { TrackKey_SetupProperties(this, kKeyDataMessage); }
    std::vector<std::string> events;
};
// A moment key: the data file names a script function, which the game's preparation turns into the
// key's member "event" (a method) and then forgets.
class CMomentEventKey : public CTrackKeyBase {
public:
    CMomentEventKey(); // "event" holds -1 until bound
    std::optional<std::string> functionName;
};

// The keys of real, colour and audio-effect tracks: a value that a curve may drive, named by its
// index in the curve table or embedded in the key (owned by it, in no table).
class CCurveKeyBase : public CTrackKeyBase {
public:
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    std::int32_t curveIndex = -1;
    CAnimCurve* embeddedCurve = nullptr;
};
class CRealTrackKey : public CCurveKeyBase {
public:
    CRealTrackKey() { TrackKey_SetupProperties(this, kKeyDataReal); }
    float value = 0;
};
class CAudioEffectTrackKey : public CCurveKeyBase {
public:
    CAudioEffectTrackKey() { TrackKey_SetupProperties(this, kKeyDataAudioEffect); }
    float value = 0;
};
class CColorTrackKey : public CCurveKeyBase {
public:
    CColorTrackKey() { TrackKey_SetupProperties(this, kKeyDataColour); }
    std::uint32_t colour = 0xFFFFFFFF;
};

// The keys of the other track kinds, as scripts make them.
class CGraphicTrackKey : public CTrackKeyBase {
public:
    CGraphicTrackKey() { TrackKey_SetupProperties(this, kKeyDataGraphic); }
    std::int32_t spriteIndex = -1;
};
class CAudioTrackKey : public CTrackKeyBase {
public:
    CAudioTrackKey() { TrackKey_SetupProperties(this, kKeyDataAudio); }
    std::int32_t soundIndex = -1, emitterIndex = -1;
    std::int32_t playbackMode = 0; // 1 loops
};
class CBoolTrackKey : public CTrackKeyBase {
public:
    CBoolTrackKey() { TrackKey_SetupProperties(this, kKeyDataBool); }
    bool value = false;
};
class CStringTrackKey : public CTrackKeyBase {
public:
    CStringTrackKey() { TrackKey_SetupProperties(this, kKeyDataString); }
    std::optional<std::string> value;
};
class CSequenceTrackKey : public CTrackKeyBase {
public:
    CSequenceTrackKey() { TrackKey_SetupProperties(this, kKeyDataSequence); }
    std::int32_t sequence = -1; // slot in the sequence table
};
class CSpriteFramesTrackKey : public CTrackKeyBase {
public:
    CSpriteFramesTrackKey() { TrackKey_SetupProperties(this, kKeyDataSpriteFrames); }
    std::int32_t imageIndex = 0;
};
class CInstanceTrackKey : public CTrackKeyBase {
public:
    CInstanceTrackKey() { TrackKey_SetupProperties(this, kKeyDataInstance); }
    std::int32_t objectIndex = -1;
};
class CTextTrackKey : public CTrackKeyBase {
public:
    CTextTrackKey() { TrackKey_SetupProperties(this, kKeyDataText); }
    std::optional<std::string> text;
    bool wrap = false;
    std::int32_t wrapMode = 0;
    std::int32_t alignment = 0; // horizontal in bits 0 to 7, vertical above
    std::int32_t origin = 0;
    std::int32_t fontIndex = -1;
};
class CParticleTrackKey : public CTrackKeyBase {
public:
    CParticleTrackKey() { TrackKey_SetupProperties(this, kKeyDataParticle); }
    std::int32_t particleSystemIndex = -1;
};
// Keyframes whose change is that of the table curves their keys name (not of the keys).
template <class K> inline constexpr bool kKeyframeAsksCurves = false;
template <> inline constexpr bool kKeyframeAsksCurves<CRealTrackKey> = true;
template <> inline constexpr bool kKeyframeAsksCurves<CAudioEffectTrackKey> = true;

struct KeyframeChannel {
    std::int32_t channel;
    CTrackKeyBase* key;
};
using KeyframeChannelMap = std::vector<KeyframeChannel>;

// A keyframe (kind 15): it spans [frame, frame + length) and holds one key per channel.
class KeyframeBase : public CSequenceBaseClass {
public:
    KeyframeBase();
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void RefreshStamp() override;
    // Asks the table curves that the keys (of a curve key class) name instead of the keys.
    void RefreshFromCurves();
    // Whether the key is of the class this keyframe holds; scripts may put no other there.
    virtual bool Holds(const CTrackKeyBase* key) const = 0;

    float frame = 0, length = 0;
    bool stretch = false;
    bool disabled = false; // for scripts only: playback does not read it
    KeyframeChannelMap channels;
};
template <class K> class Keyframe : public KeyframeBase {
public:
    bool Holds(const CTrackKeyBase* key) const override { return dynamic_cast<const K*>(key) != nullptr; }
    void RefreshStamp() override {
        if constexpr (kKeyframeAsksCurves<K>)
            RefreshFromCurves();
        else
            KeyframeBase::RefreshStamp();
    }
};

// The interface playback sees (kind 14).
class IKeyframeStore : public CSequenceBaseClass {
public:
    IKeyframeStore();
    virtual int GetKeyCount() const = 0;
    // The keyframes crossed by a head that moved from `from` to `to` in one update, as up to two
    // index ranges in the order the head met them (-1 for an empty range): direction is the
    // head's after the move, wrapped whether it wrapped or bounced, rate gives the ping-pong
    // bounce threshold. True when any range is not empty.
    virtual bool FindCrossedKeys(int loopMode, float rate, float length, float from, float to, float direction,
                                 int outFirst[2], int outLast[2], bool includeEnds, bool wrapped) = 0;
};

class KeyframeStoreBase;
// Gives a store its class ("SequenceKeyframeStore") and its own "keyframes" member.
void KeyframeStore_SetupProperties(KeyframeStoreBase* store);

class KeyframeStoreBase : public IKeyframeStore {
public:
    KeyframeStoreBase() { KeyframeStore_SetupProperties(this); }
    bool GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) override;
    void RefreshStamp() override;
    int GetKeyCount() const override { return int(m_keys.size()); }
    bool FindCrossedKeys(int loopMode, float rate, float length, float from, float to, float direction, int outFirst[2],
                         int outLast[2], bool includeEnds, bool wrapped) override;

    // The keyframes crossed by one straight move; the range is written in the order the head
    // meets it.
    bool FindKeyRange(float from, float to, int* outFirst, int* outLast, float direction, bool includeEnd,
                      float endFrame) const;
    // The index of the keyframe whose span holds t (a stretched one lasts to the next keyframe, the
    // last stretched one forever), or the last one when t is the sequence length and it ends
    // exactly there; -1 when none.
    int KeyAt(float t, float sequenceLength) const;
    KeyframeBase* Key(int i) const { return i >= 0 && i < int(m_keys.size()) ? m_keys[std::size_t(i)] : nullptr; }
    int Capacity() const { return m_capacity; }
    // Script writes: entry i (i <= count; the array grows to the next power of two) or the whole
    // array, in the order given; neither sorts the keyframes.
    void SetKey(int i, KeyframeBase* keyframe);
    // Whether the keyframe holds the key class of this store.
    virtual bool Takes(const KeyframeBase* keyframe) const = 0;
    void SetKeys(const std::vector<KeyframeBase*>& keyframes);

protected:
    // Adds a made keyframe; false (and the keyframe untouched) when one has that exact frame.
    bool Insert(KeyframeBase* keyframe);
    bool HasFrame(float frame) const;

private:
    std::vector<KeyframeBase*> m_keys; // strictly ascending by frame while added through Insert
    int m_capacity = 0;                // doubles when full, from 1
};

template <class K> class CKeyFrameStore : public KeyframeStoreBase {
public:
    bool Takes(const KeyframeBase* keyframe) const override {
        return dynamic_cast<const Keyframe<K>*>(keyframe) != nullptr;
    }
    // Adds a keyframe, which takes the channel map; false, with the map left to the caller, when a
    // keyframe with that exact frame exists.
    bool AddKeyframe(float frame, float length, bool stretch, KeyframeChannelMap&& channels) {
        if (HasFrame(frame)) return false;
        auto* keyframe = new Keyframe<K>;
        keyframe->frame = frame;
        keyframe->length = length;
        keyframe->stretch = stretch;
        keyframe->channels = std::move(channels);
        for (KeyframeChannel& c : keyframe->channels)
            if (c.key) c.key->channel = c.channel;
        return Insert(keyframe);
    }
};

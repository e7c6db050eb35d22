// The script properties of sequences ("Sequence": name, loop mode, speed and its type, length,
// origin, volume, the message and moment keyframes, the tracks) and of keyframes
// ("SequenceKeyframe": frame, length, stretch, disabled and the channel map), as native getters
// and setters on one shared prototype per kind. Keyframe arrays are written entry by entry or as a whole, never sorted.
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"

#include <algorithm>
#include <cmath>

namespace sequence_properties {
using namespace sequence_property;

// Gives up whatever the result held before the object goes in. The object itself is handed out,
// not a copy, so a script that edits what it gets edits the sequence's own data.
RValue& Object(RValue& result, ZDObjectBase* o) {
    result.Release();
    result.InitObject(o);
    return result;
}
// The kind test has to come before the static_casts in the callers: a method or an array entry of
// another kind must never be read as a keyframe or a track key.
bool IsKind(const RValue& v, int kind) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == kind;
}
// A new array of the objects, in order.
template <class Get> RValue& NewArray(RValue& result, int count, Get get) {
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    // Runs from the last index down, so the first store already reaches the highest index the
    // array needs. get(i) is still asked for entry i, so the order stays that of the source; a
    // count of 0 stores nothing.
    for (int i = count - 1; i >= 0; --i) {
        RValue e;
        e.InitObject(get(i));
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}
// The entries of an array value; false (nothing to write) for a value that is no array or has none.
bool ArrayEntries(const RValue& value, const ArrayPayload*& a, int& length) {
    // The outputs are set only when this returns true. A length of 0 still returns true, which
    // lets callers empty a list by writing an empty array.
    if (value.Kind() != VALUE_ARRAY || !value.pArray) return false;
    a = value.pArray;
    length = ArrayPayload::Length(a);
    return true;
}

// ---- Keyframe arrays: the message and moment keyframes of a sequence, the keyframes of a track.
RValue& GetKeyframes(KeyframeStoreBase* store, RValue& result, std::int64_t index) {
    // Without a store the result goes back as it came in, with no error; the setter does report
    // this case.
    if (!store) return result;
    const int count = store->GetKeyCount();
    if (index != kNoIndex) {
        // Tested while still 64 bits wide, before the index is narrowed to int. With 3 keyframes 0
        // to 2 can be read, while a write also accepts 3.
        if (index < 0 || index >= count) {
            Error_Report("trying to access index %d from an array with %d elements", int(index), count);
            return result;
        }
        return Object(result, store->Key(int(index)));
    }
    // The array is new but its entries are the stored keyframes. Adding to or reordering the array
    // leaves the store as it was until the array is written back.
    return NewArray(result, count, [&](int i) { return store->Key(i); });
}

void SetKeyframes(KeyframeStoreBase* store, const RValue& value, std::int64_t index, const char* property,
                  const char* corrupted) {
    if (!store) {
        Error_Report("%s", corrupted);
        return;
    }
    if (index != kNoIndex) {
        // The store has its own say through Takes, since the object kind alone does not tell which
        // sort of keyframe this is.
        if (!IsKind(value, OBJECT_KIND_KEYFRAME) || !store->Takes(static_cast<KeyframeBase*>(value.pObject))) {
            Error_Report("Parameter passed to %s property is not a keyframe", property);
            return;
        }
        const int i = std::int32_t(index);
        // One past the end is allowed and appends. With 3 keyframes, 0 to 2 overwrite, 3 adds a
        // fourth and 4 is refused, so that no gap can appear.
        if (i < 0 || i > store->GetKeyCount()) {
            Error_Report("Array index %d passed to %s property is invalid\nYou can only overwrite an existing entry or "
                         "add a new one just following the existing entries",
                         i, property);
            return;
        }
        store->SetKey(i, static_cast<KeyframeBase*>(value.pObject));
        return;
    }
    const ArrayPayload* a;
    int length;
    // A value that is no array is ignored without a message.
    if (!ArrayEntries(value, a, length) || (length > 0 && !a->items)) return;
    // Every entry is checked and gathered before the store is touched, so one bad entry leaves the
    // old keyframes as they were. An empty array passes the loop and replaces the list with
    // nothing.
    std::vector<KeyframeBase*> keys;
    for (int i = 0; i < length; ++i) {
        if (!IsKind(a->items[i], OBJECT_KIND_KEYFRAME) ||
            !store->Takes(static_cast<KeyframeBase*>(a->items[i].pObject))) {
            Error_Report("Invalid value found in keyframe array passed to %s property", property);
            return;
        }
        keys.push_back(static_cast<KeyframeBase*>(a->items[i].pObject));
    }
    store->SetKeys(keys);
}

namespace {
// ---- Sequences.
RValue& GetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    // The name is a single value, so access with an index is refused and the result goes back as
    // it came in.
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    result.Release();
    result.SetString(Self<CSequence>(self)->name.c_str());
    return result;
}
RValue& SetName(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    const char* text = Arg_GetString(argv[0], 0);
    // Null text is stored as an empty name, because a std::string must not be assigned from a null
    // pointer.
    Self<CSequence>(self)->name = text ? text : "";
    return result;
}

// Picks the property as a template argument, so each one gets its own getter and setter with the
// plain signature the rows below need.
enum class Field { LoopMode, Speed, SpeedType, Length, XOrigin, YOrigin, Volume };
template <Field F> RValue& Get(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    const CSequence* s = Self<CSequence>(self);
    switch (F) {
        case Field::LoopMode:
            return Number(result, s->loopMode);
        case Field::Speed:
            return Number(result, s->playbackSpeed);
        case Field::SpeedType:
            return Number(result, s->playbackSpeedType);
        case Field::Length:
            return Number(result, s->length);
        case Field::XOrigin:
            return Number(result, s->originX);
        case Field::YOrigin:
            return Number(result, s->originY);
        case Field::Volume:
            return Number(result, s->volume);
    }
    return result;
}
// Stores an int in [0, top]; another value goes to the console and the old one stays.
void SetBounded(std::int32_t& field, const RValue& v, int top, const char* property) {
    const double real = v.AsReal();
    const int value = v.ToInt32();
    // The converted integer is tested and stored, while the message shows the number as the script
    // gave it. A loop mode of 3 with top 2 prints 3.000000 and keeps the old mode.
    if (value < 0 || value > top) {
        g_OutputConsole->Output("Trying to set %s property of sequence to out-of-bounds value %f\n", property, real);
        return;
    }
    field = value;
}
template <Field F> RValue& Set(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CSequence* s = Self<CSequence>(self);
    const RValue& v = *argv[0];
    switch (F) {
        case Field::LoopMode:
            SetBounded(s->loopMode, v, 2, "loopmode");
            break;
        case Field::Speed:
            // Negative speeds are kept: when playback collects the crossed keyframes, it flips the
            // direction for a speed below 0.
            s->playbackSpeed = float(v.AsReal());
            break;
        case Field::SpeedType:
            // CrossingSpeed reads this type to decide whether the speed is divided by the game
            // speed.
            SetBounded(s->playbackSpeedType, v, 1, "playbackSpeedType");
            break;
        case Field::Length:
            // A length below 0 becomes 0 instead of being refused. The constant stands first so
            // that NaN also gives 0: std::max returns its first argument when the comparison
            // fails.
            s->length = std::max(0.0f, float(v.AsReal()));
            break;
        case Field::XOrigin:
            // ElementMatrix moves the drawing by minus the origin times the scale: an origin of 16
            // at xscale 2 shifts it by -32 before the rotation.
            s->originX = float(v.AsReal());
            break;
        case Field::YOrigin:
            s->originY = float(v.AsReal());
            break;
        case Field::Volume: {
            const double x = v.AsReal();
            // Written as x > 0 so that NaN falls to 0 together with the negatives. There is no
            // upper limit: 1.5 stays 1.5.
            s->volume = x > 0 ? float(x) : 0.0f;
            break;
        }
    }
    return result;
}

// May return null; GetKeyframes and SetKeyframes both test for that, so the callers pass the store
// on unchecked.
template <bool kMoments> KeyframeStoreBase* StoreOf(CInstance* self) {
    CSequence* s = Self<CSequence>(self);
    if (kMoments) return s->momentKeyframes;
    return s->messageEventKeyframes;
}
template <bool kMoments> RValue& GetStore(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return GetKeyframes(StoreOf<kMoments>(self), result, GetIndex(argc, argv));
}
template <bool kMoments> RValue& SetStore(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    // The property name serves only the error texts; the index decides between writing one entry
    // and the whole list.
    SetKeyframes(StoreOf<kMoments>(self), *argv[0], SetIndex(argv),
                 kMoments ? "momentKeyframes" : "messageEventKeyframes", "Sequence data is corrupted");
    return result;
}

RValue& GetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return sequence_tracks::TrackList_Get(Self<CSequence>(self), result, GetIndex(argc, argv));
}
RValue& SetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    sequence_tracks::TrackList_Set(Self<CSequence>(self), *argv[0], SetIndex(argv));
    return result;
}

// ---- Keyframes.
template <float KeyframeBase::*kField>
RValue& KeyGetReal(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, Self<KeyframeBase>(self)->*kField);
}
// Takes any number, negative ones included, and changes only the field. A new frame does not move
// the keyframe within its store, so a script that needs another order has to write the array
// again.
template <float KeyframeBase::*kField>
RValue& KeySetReal(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    Self<KeyframeBase>(self)->*kField = float(argv[0]->AsReal());
    return result;
}
template <bool KeyframeBase::*kField>
RValue& KeyGetFlag(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    // Scripts get the number 1 or 0, not a boolean value.
    return Number(result, Self<KeyframeBase>(self)->*kField ? 1 : 0);
}
template <bool KeyframeBase::*kField>
RValue& KeySetFlag(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    Self<KeyframeBase>(self)->*kField = argv[0]->AsBool();
    return result;
}

// The pointer leads into the channel list and is valid only until an entry is added or the list is
// replaced.
KeyframeChannel* ChannelNumbered(KeyframeBase* k, int channel) {
    for (KeyframeChannel& c : k->channels)
        if (c.channel == channel) return &c;
    return nullptr;
}
RValue& KeyGetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    KeyframeBase* k = Self<KeyframeBase>(self);
    const std::int64_t index = GetIndex(argc, argv);
    if (index != kNoIndex) {
        // The index is a channel number, not a position. With channels 0 and 5, index 5 finds a
        // key and index 1 is reported as missing.
        const KeyframeChannel* c = ChannelNumbered(k, std::int32_t(index));
        if (!c) {
            Error_Report("Channel with index %d not found in keyframe", int(index));
            return result;
        }
        return Object(result, c->key);
    }
    // Sorted on a copy, because the keyframe's own order matters: playback takes the key of the
    // front channel as the message or moment key. Channels stored as 5, 0 are returned as the keys
    // of 0, then 5, at positions 0 and 1.
    KeyframeChannelMap byChannel = k->channels;
    std::stable_sort(byChannel.begin(), byChannel.end(),
                     [](const KeyframeChannel& a, const KeyframeChannel& b) { return a.channel < b.channel; });
    return NewArray(result, int(byChannel.size()), [&](int i) { return byChannel[std::size_t(i)].key; });
}
// Each entry is stored under its own channel number; an element write gives it that number.
RValue& KeySetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    KeyframeBase* k = Self<KeyframeBase>(self);
    const RValue& value = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        if (!IsKind(value, OBJECT_KIND_TRACK_KEY) || !k->Holds(static_cast<CTrackKeyBase*>(value.pObject))) {
            Error_Report("Parameter passed to channels property is not a keyframe channel");
            return result;
        }
        auto* key = static_cast<CTrackKeyBase*>(value.pObject);
        const int channel = std::int32_t(index);
        // The key's own number has to follow the index, since a later write of the whole array
        // files each key by key->channel.
        key->channel = channel;
        // An existing channel keeps its place in the list and only its key changes; a new one goes
        // to the end.
        if (KeyframeChannel* c = ChannelNumbered(k, channel))
            c->key = key;
        else
            k->channels.push_back({channel, key});
        // Tells the collector that the keyframe now refers to this key, which it might otherwise
        // miss.
        GC_WriteBarrier(k, key);
        return result;
    }
    const ArrayPayload* a;
    int length;
    if (!ArrayEntries(value, a, length)) return result;
    if (length > 0 && !a->items) {
        Error_Report("Invalid array passed to channels property");
        return result;
    }
    // Built aside, so a bad entry found halfway leaves the keyframe's channels unchanged. An empty
    // array clears them, after which playback finds no first key and skips the keyframe.
    KeyframeChannelMap channels;
    for (int i = 0; i < length; ++i) {
        if (!IsKind(a->items[i], OBJECT_KIND_TRACK_KEY) ||
            !k->Holds(static_cast<CTrackKeyBase*>(a->items[i].pObject))) {
            Error_Report("Entry %d in array passed to channels property is not an keyframe channel", i);
            return result;
        }
        auto* key = static_cast<CTrackKeyBase*>(a->items[i].pObject);
        const int channel = key->channel;
        // A repeated channel number keeps its first position but takes the last key: entries
        // numbered 1, 0, 1 give channel 1 with the third key, then channel 0.
        auto same = [&](const KeyframeChannel& c) { return c.channel == channel; };
        auto at = std::find_if(channels.begin(), channels.end(), same);
        if (at != channels.end())
            at->key = key;
        else
            channels.push_back({channel, key});
    }
    k->channels = std::move(channels);
    // The barriers come after the move, when the keyframe really holds the new keys.
    for (const KeyframeChannel& c : k->channels) GC_WriteBarrier(k, c.key);
    return result;
}

// ---- A keyframe store's own "keyframes" member: whole writes only.
RValue& StoreGetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return GetKeyframes(Self<KeyframeStoreBase>(self), result, GetIndex(argc, argv));
}
RValue& StoreSetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (SetIndex(argv) != kNoIndex) {
        Error_Report("Can't currently set an individual element of the keyframes property");
        return result;
    }
    // Passing kNoIndex takes the whole-array path, with its check of all entries before the store
    // changes.
    SetKeyframes(Self<KeyframeStoreBase>(self), *argv[0], kNoIndex, "keyframes", "Sequence data is corrupted");
    return result;
}

// Each row joins a script name to its getter and setter. They find their object through self and
// keep no state, which is what lets one prototype serve all sequences.
const ObjectMethodEntry kSequenceRows[] = {
    {"name", GetName, SetName},
    {"loopmode", Get<Field::LoopMode>, Set<Field::LoopMode>},
    {"playbackSpeed", Get<Field::Speed>, Set<Field::Speed>},
    {"playbackSpeedType", Get<Field::SpeedType>, Set<Field::SpeedType>},
    {"length", Get<Field::Length>, Set<Field::Length>},
    {"xorigin", Get<Field::XOrigin>, Set<Field::XOrigin>},
    {"yorigin", Get<Field::YOrigin>, Set<Field::YOrigin>},
    {"volume", Get<Field::Volume>, Set<Field::Volume>},
    {"messageEventKeyframes", GetStore<false>, SetStore<false>},
    {"momentKeyframes", GetStore<true>, SetStore<true>},
    {"tracks", GetTracks, SetTracks},
};
const ObjectMethodEntry kKeyframeRows[] = {
    {"frame", KeyGetReal<&KeyframeBase::frame>, KeySetReal<&KeyframeBase::frame>},
    {"length", KeyGetReal<&KeyframeBase::length>, KeySetReal<&KeyframeBase::length>},
    {"stretch", KeyGetFlag<&KeyframeBase::stretch>, KeySetFlag<&KeyframeBase::stretch>},
    {"disabled", KeyGetFlag<&KeyframeBase::disabled>, KeySetFlag<&KeyframeBase::disabled>},
    {"channels", KeyGetChannels, KeySetChannels},
};
ZDObjectBase* s_sequencePrototype = nullptr;
ZDObjectBase* s_keyframePrototype = nullptr;

} // namespace
} // namespace sequence_properties

void Sequence_SetupProperties(CSequence* sequence) {
    using namespace sequence_properties;
    SetupShared(sequence, s_sequencePrototype, "Sequence", "SequencePrototype", kSequenceRows);
}

void Keyframe_SetupProperties(KeyframeBase* keyframe) {
    using namespace sequence_properties;
    SetupShared(keyframe, s_keyframePrototype, "SequenceKeyframe", "SequenceKeyframePrototype", kKeyframeRows);
}

// Unlike sequences and keyframes, each store gets a property object of its own instead of going
// through a shared prototype.
void KeyframeStore_SetupProperties(KeyframeStoreBase* store) {
    using namespace sequence_properties;
    store->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    store->m_pClassName = "SequenceKeyframeStore";
    store->SetMemberObject("keyframes", Property_Create(store, StoreGetKeyframes, StoreSetKeyframes), 0);
}

// Tracks as collected objects: their ids and registry, the doubly linked lists that sequences and
// tracks hold them in, the kinds a script can build and the script properties of every track
// class ("SequenceTrack" with the keyframes, the parameter tracks' interpolation, the clip mask's
// mask and subject),
// with the "tracks" list property that sequences share.
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"
#include "Files/Sound/Audio_Bus.h"

#include <unordered_map>
#include <vector>

namespace sequence_tracks {
namespace {
using namespace sequence_property;

// The constructor gives out ids from 0 upward and takes the next one each time, so a negative
// linkId can stand for no link in Track_GetLinkedTrack.
std::int32_t s_nextTrackId = 0;
// Left to the end of the run on purpose: tracks the collector frees at exit still look it up.
std::unordered_map<std::int32_t, CSequenceBaseTrack*>& Registry() {
    // The map holds plain pointers and GCMark does not go through it, so being registered does not
    // keep a track alive. The destructor takes the entry out.
    static auto* registry = new std::unordered_map<std::int32_t, CSequenceBaseTrack*>;
    return *registry;
}

// Accepts null at either end, so Link and Replace can pass the neighbours of a track at the edge
// of the list without testing them first.
void Barrier(ZDObjectBase* parent, ZDObjectBase* child) {
    if (parent && child) GC_WriteBarrier(parent, child);
}

// A holder's list: its first and last track.
struct TrackList {
    ZDObjectBase* holder;
    // These are references to the holder's own fields, so a TrackList passed by value still
    // changes the holder, and a read after Track_Detach sees the ends as the detach left them.
    CSequenceBaseTrack*& first;
    CSequenceBaseTrack*& last;
};
TrackList ListOf(CSequence* s) {
    return {s, s->firstTrack, s->lastTrack};
}
TrackList ListOf(CSequenceBaseTrack* t) {
    return {t, t->firstSubTrack, t->lastSubTrack};
}
// The list of a holder that scripts reach: a sequence or a track.
TrackList ListOfHolder(ZDObjectBase* holder) {
    // Whatever is not a sequence is cast to a track without a check, so callers must pass one of
    // the two.
    if (holder->m_objectKind == OBJECT_KIND_SEQUENCE) return ListOf(static_cast<CSequence*>(holder));
    return ListOf(static_cast<CSequenceBaseTrack*>(holder));
}

// Puts t at one end of the list, taking it out of its present holder first. It does not look for
// loops: the script setters call RefuseLoop before they come here, and other callers must know
// that t is not the holder or above it.
void Link(TrackList l, CSequenceBaseTrack* t, bool atEnd) {
    if (!t) return;
    // Must come before the ends are read, since t may already be in this list. With A, B and A
    // linked at the end, the detach leaves B and the result is B, A.
    Track_Detach(t);
    t->parent = l.holder;
    if (atEnd) {
        t->next = nullptr;
        t->previous = l.last;
        if (l.last)
            l.last->next = t;
        else
            l.first = t;
        // In an empty list the branch above has set first as well, so a lone track is both first
        // and last.
        l.last = t;
    } else {
        t->previous = nullptr;
        t->next = l.first;
        if (l.first)
            l.first->previous = t;
        else
            l.last = t;
        l.first = t;
    }
    // The barriers run once all links are set, and in both directions, because the neighbours and
    // the holder now refer to t just as t refers to its neighbours.
    Barrier(t, t->next);
    Barrier(t, t->previous);
    Barrier(t->next, t);
    Barrier(t->previous, t);
    Barrier(l.holder, t);
}

// A track held elsewhere is left alone, so asking the wrong holder to remove it damages neither
// list. The sub-tracks of t stay with it.
void Unlink(TrackList l, CSequenceBaseTrack* t) {
    if (!t || t->parent != l.holder) return;
    // The ends move while t still has its links. For a lone track both links are null, so first
    // and last become null and the list is empty.
    if (l.first == t) l.first = t->next;
    if (l.last == t) l.last = t->previous;
    if (t->previous) t->previous->next = t->next;
    if (t->next) t->next->previous = t->previous;
    t->parent = nullptr;
    t->previous = t->next = nullptr;
}

// The new track takes the old one's place in the list (detached from its own holder first); the
// old one leaves with its links cleared.
void Replace(TrackList l, CSequenceBaseTrack* old, CSequenceBaseTrack* t) {
    // Without this test the detach below would take out the very entry whose place is to be
    // filled. Otherwise old must be a track in l, not null.
    if (old == t) return;
    // Detaching comes before the neighbours are copied, as t may be next to old. In A, B, C with B
    // replaced by A, the detach leaves B, C, and A then takes B's place to give A, C: one track
    // fewer.
    Track_Detach(t);
    t->previous = old->previous;
    t->next = old->next;
    if (t->previous) t->previous->next = t;
    if (t->next) t->next->previous = t;
    if (l.first == old) l.first = t;
    if (l.last == old) l.last = t;
    t->parent = l.holder;
    // By now no neighbour or list end points at old. The null parent makes a later Track_Detach on
    // it do nothing.
    old->parent = nullptr;
    old->previous = old->next = nullptr;
    Barrier(t, t->next);
    Barrier(t, t->previous);
    Barrier(t->next, t);
    Barrier(t->previous, t);
    Barrier(l.holder, t);
}

// No count is stored, so each call walks the list to its null end.
int CountOf(const TrackList& l) {
    int n = 0;
    for (const CSequenceBaseTrack* t = l.first; t; t = t->next) ++n;
    return n;
}
// Steps forward i times: for i = 2 it passes two tracks and returns the third. Past the end it
// returns null, and a negative i returns the first track, so callers check the range beforehand.
CSequenceBaseTrack* At(const TrackList& l, int i) {
    CSequenceBaseTrack* t = l.first;
    while (t && i-- > 0) t = t->next;
    return t;
}
// Tests the kind of value, then the pointer, then the kind of object, in that order, since each
// test relies on the one before. Callers cast pObject to a track only after this passes.
bool IsTrack(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK;
}
// A track put into its own sub-tracks, or those of a track below it, would make the tree a loop.
bool WouldContain(ZDObjectBase* holder, const CSequenceBaseTrack* t) {
    // Climbs from the holder itself through its parents until a sequence or a null parent. With C
    // in B and B in A, putting A into C visits C, B, A and finds the match. A sequence as holder
    // ends the climb at once.
    for (ZDObjectBase* h = holder; h && h->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK;
         h = static_cast<CSequenceBaseTrack*>(h)->parent)
        if (h == t) return true;
    return false;
}
// Returns true when the move is refused and the error has been reported. Callers then return
// before they touch a list.
bool RefuseLoop(ZDObjectBase* holder, const CSequenceBaseTrack* t) {
    if (!WouldContain(holder, t)) return false;
    Error_Report("A track cannot be put inside itself");
    return true;
}

} // namespace

// With an index, gives that one track; without one, builds a new array from the list. That array
// is a snapshot: to change the list a script must write the property.
RValue& TrackList_Get(ZDObjectBase* holder, RValue& result, std::int64_t index) {
    const TrackList l = ListOfHolder(holder);
    const int count = CountOf(l);
    if (index != kNoIndex) {
        // Reading at index count is an error, although TrackList_Set accepts that index to append.
        if (index < 0 || index >= count) {
            Error_Report("trying to access index %d from an array with %d elements", int(index), count);
            return result;
        }
        return ObjectOrNone(result, At(l, int(index)));
    }
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    std::vector<CSequenceBaseTrack*> tracks;
    // The tracks are gathered first so that the fill below can go by index from the top down.
    // Three tracks are stored at 2, 1, 0, each at its own place in the list.
    for (CSequenceBaseTrack* t = l.first; t; t = t->next) tracks.push_back(t);
    for (int i = count - 1; i >= 0; --i) {
        RValue e;
        e.InitObject(tracks[std::size_t(i)]);
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}

// With an index, overwrites or appends one track; without one, replaces the whole list by an
// array. All checks come before the first change, so a refused value leaves the list as it was.
void TrackList_Set(ZDObjectBase* holder, const RValue& value, std::int64_t index) {
    TrackList l = ListOfHolder(holder);
    const bool isSequence = holder->m_objectKind == OBJECT_KIND_SEQUENCE;
    if (index != kNoIndex) {
        if (!IsTrack(value)) {
            Error_Report("Parameter passed to tracks property is not a track");
            return;
        }
        auto* t = static_cast<CSequenceBaseTrack*>(value.pObject);
        const int i = std::int32_t(index);
        const int count = CountOf(l);
        // An index equal to the count is allowed and appends. With three tracks, 0 to 2 replace, 3
        // appends and 4 is refused.
        if (i < 0 || i > count) {
            Error_Report(
                "Array index %d passed to tracks property is invalid\nYou can only overwrite an existing entry "
                "or add a new one just following the existing entries",
                i);
            return;
        }
        if (RefuseLoop(holder, t)) return;
        // The count was taken before Link detaches t, so appending a track already in this list
        // moves it to the end: in A, B, writing A at index 2 gives B, A.
        if (i == count)
            Link(l, t, true);
        else
            Replace(l, At(l, i), t);
        return;
    }
    // Without an index, a value that is not an array is ignored with no error.
    if (value.Kind() != VALUE_ARRAY || !value.pArray) return;
    const ArrayPayload* a = value.pArray;
    const int length = ArrayPayload::Length(a);
    // Only an array with entries needs its items. An empty one passes and clears the list.
    if (length > 0 && !a->items) {
        Error_Report("Invalid array passed to tracks property");
        return;
    }
    // Entries are collected before any link changes. A track named twice ends up in the list once,
    // as Link detaches it before each insert: writing A, B, A to a track's list gives A, B.
    std::vector<CSequenceBaseTrack*> entries;
    for (int i = 0; i < length; ++i) {
        if (!IsTrack(a->items[i])) {
            Error_Report("Entry %d in array passed to tracks property is not a track", i);
            return;
        }
        entries.push_back(static_cast<CSequenceBaseTrack*>(a->items[i].pObject));
    }
    // Every entry is tested while the old list still stands, so one that would make a loop stops
    // the whole write.
    for (const CSequenceBaseTrack* t : entries)
        if (RefuseLoop(holder, t)) return;
    for (CSequenceBaseTrack* t = l.first; t;) {
        // The next track is read before the links are cleared, or the walk would end after one
        // step. With a null parent, an old track that is also in the new array passes through
        // Link's detach untouched.
        CSequenceBaseTrack* next = t->next;
        t->parent = nullptr;
        t->previous = t->next = nullptr;
        t = next;
    }
    l.first = l.last = nullptr;
    // Each entry goes to the front: a sequence takes them in array order (its list ends reversed),
    // a track from the last to the first (its list keeps the order).
    if (isSequence)
        for (CSequenceBaseTrack* t : entries) Link(l, t, false);
    else
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) Link(l, *it, false);
}

namespace {

// ---- Track properties.
CSequenceBaseTrack* TrackOf(CInstance* self) {
    return Self<CSequenceBaseTrack>(self);
}
// Scripts can only read the type, since its row has no setter. Track_SetupProperties has chosen
// the track's property table by it.
RValue& GetType(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, TrackOf(self)->type);
}
// Has no setter of its own: the value follows from the name, and SetName works it out again.
RValue& GetSubType(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, TrackOf(self)->parameterKind);
}
RValue& GetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    result.Release();
    result.SetString(TrackOf(self)->name.c_str());
    return result;
}
RValue& SetName(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CSequenceBaseTrack* t = TrackOf(self);
    const char* text = Arg_GetString(argv[0], 0);
    t->name = text ? text : "";
    // The parameter kind is derived from the name, so code that changes the name must renew it
    // too, or "subType" would describe the old name.
    t->parameterKind = Track_ParameterKindFromName(t->name.c_str());
    return result;
}
RValue& GetTraits(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, std::int32_t(TrackOf(self)->traits));
}
RValue& SetTraits(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    // The flags are kept unsigned but travel as a signed 32-bit number: writing -1 sets all 32
    // bits, and GetTraits reads it back as -1.
    TrackOf(self)->traits = std::uint32_t(argv[0]->ToInt32());
    return result;
}
// The index is passed on rather than refused, because this property is a list.
RValue& GetTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return TrackList_Get(TrackOf(self), result, GetIndex(argc, argv));
}
RValue& SetTracks(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    TrackList_Set(TrackOf(self), *argv[0], SetIndex(argv));
    return result;
}
// "visible" and "enabled" read 0 while the track carries the tag; true takes the tag away.
template <std::uint32_t kTag> RValue& GetShown(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, (TrackOf(self)->tags & kTag) ? 0 : 1);
}
template <std::uint32_t kTag> RValue& SetShown(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    // Only the bits of kTag change, so setting one of the two properties keeps the other tags as
    // they were.
    CSequenceBaseTrack* t = TrackOf(self);
    if (argv[0]->AsBool())
        t->tags &= ~kTag;
    else
        t->tags |= kTag;
    return result;
}
// Reports whether the link can be resolved, not whether an id is set: a track whose linkId matches
// no registered track reads 0.
RValue& GetLinked(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, Track_GetLinkedTrack(TrackOf(self)) ? 1 : 0);
}
RValue& GetLinkedTrack(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return ObjectOrNone(result, Track_GetLinkedTrack(TrackOf(self)));
}
// "keyframes": the store of the track the links end at; none for a kind without one.
RValue& GetKeyframes(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    // Even a read can create the store, and it is made on the track at the end of the links.
    // Tracks linked to the same one therefore share a store.
    KeyframeStoreBase* store = Track_KeyframeStore(TrackOf(self));
    if (!store) return ObjectOrNone(result, nullptr);
    return sequence_properties::GetKeyframes(store, result, GetIndex(argc, argv));
}
RValue& SetKeyframes(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    // The write goes to the shared store, not to the vector of keys. Track_SyncKeysFromStore later
    // carries the difference over to the vector.
    sequence_properties::SetKeyframes(Track_KeyframeStore(TrackOf(self)), *argv[0], SetIndex(argv), "keyframes",
                                      "Track data is corrupted");
    return result;
}
RValue& GetInterpolation(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, TrackOf(self)->interpolation);
}
RValue& SetInterpolation(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    const int value = argv[0]->ToInt32();
    // Only 0 and 1 are accepted. Anything else keeps the present setting and is written to the
    // console instead of being raised as an error.
    if (value < 0 || value > 1) {
        g_OutputConsole->Output("Trying to set interpolation property of track to out-of-bounds value %f\n",
                                argv[0]->AsReal());
        return result;
    }
    CSequenceBaseTrack* t = TrackOf(self);
    t->interpolation = value;
    // A change of interpolation counts as a change of the keys, with the same mark that
    // Track_SyncKeysFromStore leaves. It is set even when the value stays the same.
    t->MarkKeysChanged();
    return result;
}

// ---- Clip masks: the first sub-track of the mask (9) or subject (10) type.
CSequenceBaseTrack* FirstOfType(CSequenceBaseTrack* t, int type) {
    // Looks at direct sub-tracks only, in list order, so a second track of the same type stays
    // unseen while the first is there.
    for (CSequenceBaseTrack* s = t->firstSubTrack; s; s = s->next)
        if (s->type == type) return s;
    return nullptr;
}
template <int kType> RValue& GetPart(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return ObjectOrNone(result, FirstOfType(TrackOf(self), kType));
}
template <int kType> RValue& SetPart(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CSequenceBaseTrack* clip = TrackOf(self);
    const RValue& v = *argv[0];
    // The object must be known to be a track before its type is read. Since undefined fails here
    // too, a script cannot clear the mask or subject by assigning it.
    if (!IsTrack(v) || static_cast<CSequenceBaseTrack*>(v.pObject)->type != kType) {
        Error_Report(kType == kTrackClipMaskMask ? "Attempting to set mask track to an invalid value"
                                                 : "Attempting to set subject track to an invalid value");
        return result;
    }
    auto* t = static_cast<CSequenceBaseTrack*>(v.pObject);
    if (RefuseLoop(clip, t)) return result;
    // An existing part is replaced in its place and leaves the clip; otherwise the new one goes to
    // the front. Assigning the part already there changes nothing, as Replace returns early.
    if (CSequenceBaseTrack* old = FirstOfType(clip, kType))
        Replace(ListOf(clip), old, t);
    else
        Link(ListOf(clip), t, false);
    return result;
}

// clang-format off
#define QF_TRACK_ROWS                                                                                                  \
    {"type", GetType, nullptr}, {"name", GetName, SetName}, {"subType", GetSubType, nullptr},                          \
    {"traits", GetTraits, SetTraits}, {"tracks", GetTracks, SetTracks},                                                \
    {"visible", GetShown<kTrackTagInvisible>, SetShown<kTrackTagInvisible>},                                           \
    {"enabled", GetShown<kTrackTagDisabled>, SetShown<kTrackTagDisabled>}, {"linked", GetLinked, nullptr},             \
    {"linkedTrack", GetLinkedTrack, nullptr}, {"keyframes", GetKeyframes, SetKeyframes}
// clang-format on
const ObjectMethodEntry kTrackRows[] = {QF_TRACK_ROWS};
// The shared rows plus "interpolation", used for real, colour and audio-effect tracks. A null
// setter in a row marks a property that scripts cannot write.
const ObjectMethodEntry kParameterRows[] = {QF_TRACK_ROWS, {"interpolation", GetInterpolation, SetInterpolation}};
const ObjectMethodEntry kClipMaskRows[] = {QF_TRACK_ROWS,
                                           {"mask", GetPart<kTrackClipMaskMask>, SetPart<kTrackClipMaskMask>},
                                           {"subject", GetPart<kTrackClipMaskSubject>, SetPart<kTrackClipMaskSubject>}};
#undef QF_TRACK_ROWS

// One prototype for each class name in Track_SetupProperties. Tracks of the same class are set up
// with the same one, so a new class needs its own variable here.
ZDObjectBase* s_trackPrototype = nullptr;
ZDObjectBase* s_realPrototype = nullptr;
ZDObjectBase* s_colourPrototype = nullptr;
ZDObjectBase* s_audioEffectPrototype = nullptr;
ZDObjectBase* s_clipMaskPrototype = nullptr;

} // namespace
} // namespace sequence_tracks

CSequenceBaseTrack::CSequenceBaseTrack() {
    m_objectKind = OBJECT_KIND_SEQUENCE_TRACK;
    // The id is taken and registered at construction, so the track can be found by id even before
    // it has a type or a holder.
    id = sequence_tracks::s_nextTrackId++;
    sequence_tracks::Registry()[id] = this;
}
CSequenceBaseTrack::~CSequenceBaseTrack() {
    auto& registry = sequence_tracks::Registry();
    auto at = registry.find(id);
    // The entry goes only if it still points to this track. Were another track registered under
    // the same id, its entry would survive.
    if (at != registry.end() && at->second == this) registry.erase(at);
}
bool CSequenceBaseTrack::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    // When the base class returns false, nothing this track refers to is queued.
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    // The neighbours and the holder too: a track a script holds keeps the list it points into.
    SequenceObject_QueueMark(next, this);
    SequenceObject_QueueMark(previous, this);
    SequenceObject_QueueMark(parent, this);
    // The first sub-track is enough: the others, lastSubTrack included, are reached through each
    // one's next. A new field that refers to a collected object must be queued in this method as
    // well.
    SequenceObject_QueueMark(firstSubTrack, this);
    SequenceObject_QueueMark(linkedStore, this);
    SequenceObject_QueueMark(store, this);
    SequenceObject_QueueMark(bus, this);
    SequenceObject_QueueMark(effect, this);
    // The curves that keys carry of their own live as long as their track.
    for (const SequenceKeyframe& k : keys)
        for (const SequenceKeyChannel& c : k.channels) SequenceObject_QueueMark(c.curve, this);
    return true;
}

// Returns null for an id that was never given out or whose track has been destroyed.
CSequenceBaseTrack* TrackRegistry_Find(int id) {
    auto& registry = sequence_tracks::Registry();
    auto at = registry.find(id);
    return at == registry.end() ? nullptr : at->second;
}

// Resolves linkId at the first request and keeps the result in linkedStore. A failed look-up is
// not remembered, so the next call tries again. Once linkedStore is set it wins, and a later
// change of linkId alone has no effect.
CSequenceBaseTrack* Track_GetLinkedTrack(const CSequenceBaseTrack* track) {
    if (!track) return nullptr;
    // The const is cast away only to fill in the resolved link and record it with the collector.
    auto* t = const_cast<CSequenceBaseTrack*>(track);
    if (!t->linkedStore && t->linkId >= 0) {
        t->linkedStore = TrackRegistry_Find(t->linkId);
        if (t->linkedStore) GC_WriteBarrier(t, t->linkedStore);
    }
    return t->linkedStore;
}

// A type must lie within the range and not be one of the three excluded numbers. Passing says
// nothing about keyframes, which WithKeyClass decides.
bool SequenceTrack_IsKind(int type) {
    return type >= kTrackGraphic && type <= kTrackAudioEffect && type != 12 && type != 15 && type != 16;
}

// Returns null for a refused type. The new track has no holder yet, so the caller has to link it
// or keep it reachable.
CSequenceBaseTrack* SequenceTrack_Create(int type) {
    if (!SequenceTrack_IsKind(type)) return nullptr;
    auto* t = new CSequenceBaseTrack;
    // The type must be set before Track_SetupProperties, which picks the class and the properties
    // by it.
    t->type = type;
    t->interpolation = 0;
    Track_SetupProperties(t);
    return t;
}

// Real, colour and audio-effect tracks share one property table but have separate class names and
// prototypes. Kinds without a case get the plain "SequenceTrack" set.
void Track_SetupProperties(CSequenceBaseTrack* track) {
    using namespace sequence_tracks;
    switch (track->type) {
        case kTrackReal:
            SetupShared(track, s_realPrototype, "SequenceRealTrack", "SequenceRealTrackPrototype", kParameterRows);
            break;
        case kTrackColour:
            SetupShared(track, s_colourPrototype, "SequenceColourTrack", "SequenceColourPrototype", kParameterRows);
            break;
        case kTrackAudioEffect:
            SetupShared(track, s_audioEffectPrototype, "SequenceAudioEffectTrack", "SequenceAudioEffectTrackPrototype",
                        kParameterRows);
            break;
        case kTrackClipMask:
            SetupShared(track, s_clipMaskPrototype, "SequenceClipMaskTrack", "SequenceClipMaskTrackPrototype",
                        kClipMaskRows);
            break;
        default:
            SetupShared(track, s_trackPrototype, "SequenceTrack", "SequenceTrackPrototype", kTrackRows);
            break;
    }
}

// A null sequence or null track is ignored. A track held elsewhere is moved, not shared, since it
// has room for only one parent and one pair of neighbours.
void Sequence_AddTrack(CSequence* sequence, CSequenceBaseTrack* track, bool atEnd) {
    if (sequence) sequence_tracks::Link(sequence_tracks::ListOf(sequence), track, atEnd);
}
// Does not check for loops, so the caller must not pass the parent itself or a track above it.
void Track_AddSubTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track, bool atEnd) {
    if (parent) sequence_tracks::Link(sequence_tracks::ListOf(parent), track, atEnd);
}
// Does nothing unless this sequence is the track's direct holder; a sub-track deeper down is not
// searched for.
void Sequence_RemoveTrack(CSequence* sequence, CSequenceBaseTrack* track) {
    if (sequence) sequence_tracks::Unlink(sequence_tracks::ListOf(sequence), track);
}
void Track_RemoveSubTrack(CSequenceBaseTrack* parent, CSequenceBaseTrack* track) {
    if (parent) sequence_tracks::Unlink(sequence_tracks::ListOf(parent), track);
}
// Lets Link and Replace take a track from any holder without knowing which: the kind of the parent
// selects the list to unlink from. A track without a parent is already detached.
void Track_Detach(CSequenceBaseTrack* track) {
    if (!track || !track->parent) return;
    ZDObjectBase* p = track->parent;
    if (p->m_objectKind == OBJECT_KIND_SEQUENCE_TRACK)
        Track_RemoveSubTrack(static_cast<CSequenceBaseTrack*>(p), track);
    else if (p->m_objectKind == OBJECT_KIND_SEQUENCE)
        Sequence_RemoveTrack(static_cast<CSequence*>(p), track);
    else
        Error_Report("Sequence track has invalid parent");
}

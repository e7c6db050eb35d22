// The script properties of animation curves ("name", "channels"), their channels ("name", "type",
// "iterations", "points") and points ("posx", "value"): native getters and setters on one shared
// prototype per kind. A write that changes what a channel samples empties its samples or stamps it,
// so that the next evaluation builds them again.
#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Curve.h"

namespace {
using namespace sequence_property;

// Sets the stamp outright. For a channel this can hide point changes that have not been sampled
// yet, so its setters first build or empty the samples.
void TakeNewStamp(CSequenceBaseClass* o) {
    o->changeStamp = SequenceChangeGeneration_Take();
}

// ---- The list properties: "channels" of a curve, "points" of a channel.
template <class Item> struct ListTraits;
// The kind that ItemOf accepts and the words SetList puts in its messages; one specialisation for
// each list property.
template <> struct ListTraits<CAnimCurveChannel> {
    static constexpr int kKind = OBJECT_KIND_ANIMCURVE_CHANNEL;
    static constexpr const char* kName = "channels";
    static constexpr const char* kItem = "an animation curve channel";
};
template <> struct ListTraits<CCurvePoint> {
    static constexpr int kKind = OBJECT_KIND_CURVE_POINT;
    static constexpr const char* kName = "points";
    static constexpr const char* kItem = "a point";
};

// Gives null for a non-object, a null object or an object of another kind. SetList refuses null,
// so scripts cannot put holes in a list through these properties.
template <class Item> Item* ItemOf(const RValue& v) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == ListTraits<Item>::kKind
               ? static_cast<Item*>(v.pObject)
               : nullptr;
}

// Without an index the script gets a newly made array that holds the same objects. Changing the
// array's entries does not alter the curve or channel; it has to be assigned back.
template <class Item> RValue& GetList(const std::vector<Item*>& list, RValue& result, std::int64_t index) {
    const int count = int(list.size());
    if (index != kNoIndex) {
        // On a bad index the result is left as the caller passed it.
        if (index < 0 || index >= count) {
            Error_Report("Trying to access entry %d in an array with %d elements", int(index), count);
            return result;
        }
        result.Release();
        result.InitObject(list[std::size_t(index)]);
        return result;
    }
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    // Going down from the last index makes the first store bring the array to its full length.
    for (int i = count - 1; i >= 0; --i) {
        RValue e;
        e.InitObject(list[std::size_t(i)]);
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}

// Writes one entry (index) or the whole list; false when refused (reported, nothing changed).
// Whole lists are handed to `replace`; an entry is overwritten or appended in place.
template <class Item, class Owner, class Replace>
bool SetList(Owner* owner, std::vector<Item*>& list, RValue& value, std::int64_t index, Replace replace) {
    using L = ListTraits<Item>;
    if (index != kNoIndex) {
        Item* item = ItemOf<Item>(value);
        if (!item) {
            Error_Report("Parameter passed to %s property is not %s", L::kName, L::kItem);
            return false;
        }
        // An index equal to the size is allowed and appends. With 3 entries, 0 to 2 overwrite, 3
        // appends and 4 is refused.
        if (index < 0 || index > std::int64_t(list.size())) {
            Error_Report("Array index %d passed to %s property is invalid\nYou can only overwrite an existing entry or "
                         "add a new one just following the existing entries",
                         int(index), L::kName);
            return false;
        }
        if (index == std::int64_t(list.size()))
            list.push_back(item);
        else
            list[std::size_t(index)] = item;
        // The owner now refers to an object the collector may not have seen through it, so each
        // stored entry is reported. For whole lists the replace function does this.
        GC_WriteBarrier(owner, item);
        return true;
    }
    if (value.Kind() != VALUE_ARRAY) return false;
    const ArrayPayload* a = value.pArray;
    const int length = ArrayPayload::Length(a);
    if (length > 0 && !a->items) {
        Error_Report("Invalid array passed to %s property", L::kName);
        return false;
    }
    // Entries are gathered apart from the live list, so a wrong one halfway leaves the property as
    // it was: if entry 2 of 4 is not of the right kind, entries 0 and 1 are dropped too. An empty
    // array passes and empties the list.
    std::vector<Item*> items;
    for (int i = 0; i < length; ++i) {
        Item* item = ItemOf<Item>(a->items[i]);
        if (!item) {
            Error_Report("Entry %d in array passed to %s property is not %s", i, L::kName, L::kItem);
            return false;
        }
        items.push_back(item);
    }
    replace(owner, items);
    return true;
}

// ---- Curves.
RValue& CurveGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    // The name is a single value, so access with an index is turned down and the result stays
    // untouched. The other single-value properties start the same way.
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Text(result, Self<CAnimCurve>(self)->name);
}
RValue& CurveSetName(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CAnimCurve* c = Self<CAnimCurve>(self);
    c->name = TextOf(argv[0]);
    // Called for the old stamp, before the next line replaces it, in the same order as in
    // AnimCurve_SetChannels.
    c->ChangedSince(c->changeStamp);
    TakeNewStamp(c);
    return result;
}
RValue& CurveGetChannels(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return GetList(Self<CAnimCurve>(self)->channels, result, GetIndex(argc, argv));
}
RValue& CurveSetChannels(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    CAnimCurve* c = Self<CAnimCurve>(self);
    const std::int64_t index = SetIndex(argv);
    // A whole list was already stamped by AnimCurve_SetChannels, so only a single entry is stamped
    // here. A refused write leaves the stamp alone.
    if (SetList(c, c->channels, *argv[0], index, AnimCurve_SetChannels) && index != kNoIndex) {
        c->ChangedSince(c->changeStamp);
        TakeNewStamp(c);
    }
    return result;
}

// ---- Channels.
RValue& ChannelGetName(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Text(result, Self<CAnimCurveChannel>(self)->name);
}
RValue& ChannelSetName(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CAnimCurveChannel* c = Self<CAnimCurveChannel>(self);
    c->name = TextOf(argv[0]);
    // Pending point changes must be sampled before the channel takes a newer stamp. If a point has
    // stamp 9 and the channel 5, moving the channel to 10 first would make the point look old, and
    // the stale samples would stay in use.
    if (AnimCurveChannel_NeedsRebuild(c)) AnimCurveChannel_BuildSamples(c);
    TakeNewStamp(c);
    return result;
}
// "type" and "iterations": stored without a range check; the samples are built again.
template <std::int32_t CAnimCurveChannel::*kField>
RValue& ChannelGetInt(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, Self<CAnimCurveChannel>(self)->*kField);
}
// One setter body serves both integer fields, with the member chosen at compile time.
template <std::int32_t CAnimCurveChannel::*kField>
RValue& ChannelSetInt(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CAnimCurveChannel* c = Self<CAnimCurveChannel>(self);
    // The raw number is kept and read back as written. Limits apply at sampling: an unknown type
    // falls to the linear case, and SegmentSamples clamps the iterations.
    c->*kField = argv[0]->ToInt32();
    // Emptying is what brings the rebuild. The points have not changed, so comparing stamps would
    // find nothing to do.
    c->samples.clear();
    TakeNewStamp(c);
    return result;
}
RValue& ChannelGetPoints(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return GetList(Self<CAnimCurveChannel>(self)->points, result, GetIndex(argc, argv));
}
RValue& ChannelSetPoints(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    // One entry changes nothing else: a rebuild follows only when a point's stamp is newer.
    CAnimCurveChannel* c = Self<CAnimCurveChannel>(self);
    SetList(c, c->points, *argv[0], SetIndex(argv), AnimCurveChannel_SetPoints);
    return result;
}

// ---- Points.
template <float CCurvePoint::*kField>
RValue& PointGet(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, Self<CCurvePoint>(self)->*kField);
}
template <float CCurvePoint::*kField>
RValue& PointSet(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    CCurvePoint* p = Self<CCurvePoint>(self);
    // The script's number is narrowed to float, so 0.1 reads back as the nearest float.
    p->*kField = float(argv[0]->AsReal());
    // A point does not know which channels hold it. It only stamps itself, and each channel finds
    // the newer stamp at its next check, so one point can serve several channels.
    p->MarkChanged();
    return result;
}

// Each row gives the property's name, its getter and its setter.
const ObjectMethodEntry kCurveProperties[] = {
    {"name", CurveGetName, CurveSetName},
    {"channels", CurveGetChannels, CurveSetChannels},
};
const ObjectMethodEntry kChannelProperties[] = {
    {"name", ChannelGetName, ChannelSetName},
    {"type", ChannelGetInt<&CAnimCurveChannel::type>, ChannelSetInt<&CAnimCurveChannel::type>},
    {"iterations", ChannelGetInt<&CAnimCurveChannel::iterations>, ChannelSetInt<&CAnimCurveChannel::iterations>},
    {"points", ChannelGetPoints, ChannelSetPoints},
};
// The Bezier handle offsets have no row, so scripts do not reach them through these properties.
const ObjectMethodEntry kPointProperties[] = {
    {"posx", PointGet<&CCurvePoint::posx>, PointSet<&CCurvePoint::posx>},
    {"value", PointGet<&CCurvePoint::value>, PointSet<&CCurvePoint::value>},
};

// One pointer for each kind, handed to SetupShared whenever an object of that kind is constructed,
// so that its objects share a prototype.
ZDObjectBase* s_curvePrototype = nullptr;
ZDObjectBase* s_channelPrototype = nullptr;
ZDObjectBase* s_pointPrototype = nullptr;

} // namespace

void AnimCurve_SetupProperties(CAnimCurve* curve) {
    SetupShared(curve, s_curvePrototype, "AnimationCurve", "AnimationCurvePrototype", kCurveProperties);
}
void AnimCurveChannel_SetupProperties(CAnimCurveChannel* channel) {
    SetupShared(channel, s_channelPrototype, "AnimationCurveChannel", "AnimationCurveChannelPrototype",
                kChannelProperties);
}
void CurvePoint_SetupProperties(CCurvePoint* point) {
    SetupShared(point, s_pointPrototype, "CurvePoint", "CurvePointPrototype", kPointProperties);
}

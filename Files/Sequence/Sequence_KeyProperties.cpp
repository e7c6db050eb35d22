// The script properties of keyframe data: the channel number every key has, the plain fields of
// each key class, and the structured ones (a curve named by index or held by the key, the colour
// word as four fractions, the texts of a message key, the sequence of a sequence key), as native
// getters and setters on one prototype per key class.
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"

#include <cmath>

namespace sequence_key_properties {
namespace {
using namespace sequence_property;

// ---- Plain fields: int32, float, bool and text members of a key class.
template <class K, class F, F K::*kField>
RValue& GetField(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    // The member is fixed by the template argument, so one body serves every plain field. Its type
    // picks the conversion at compile time: bools read as 1 or 0, and int32 and float both widen
    // to double without loss.
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    const F& v = Self<K>(self)->*kField;
    if constexpr (std::is_same_v<F, std::optional<std::string>>)
        return Text(r, v);
    else if constexpr (std::is_same_v<F, bool>)
        return Number(r, v ? 1 : 0);
    else
        return Number(r, double(v));
}
// Counterpart of GetField: the type of the member, not the kind of the value passed, decides the
// conversion. The last branch takes whatever is not text, bool or float, which in the tables below
// means int32.
template <class K, class F, F K::*kField> RValue& SetField(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    F& v = Self<K>(self)->*kField;
    if constexpr (std::is_same_v<F, std::optional<std::string>>)
        v = TextOf(argv[0]);
    else if constexpr (std::is_same_v<F, bool>)
        v = argv[0]->AsBool();
    else if constexpr (std::is_same_v<F, float>)
        v = float(argv[0]->AsReal());
    else
        v = argv[0]->ToInt32();
    return r;
}
// Expands to the getter and setter of one member, filling the last two columns of a table row.
#define QF_FIELD(K, F, field) GetField<K, F, &K::field>, SetField<K, F, &K::field>

// ---- Curves of real, colour and audio-effect keys.
void DropCurve(CCurveKeyBase* k) {
    // Both forms of a curve must be cleared together, since GetCurve looks at the held pointer
    // first and then at the index.
    k->curveIndex = -1;
    k->embeddedCurve = nullptr;
}
RValue& GetCurve(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    const CCurveKeyBase* k = Self<CCurveKeyBase>(self);
    // A curve held by the key wins over one named by index. If neither gives a curve, the script
    // reads -1.
    CAnimCurve* curve = k->embeddedCurve ? k->embeddedCurve : AnimCurveList_Get(k->curveIndex);
    if (!curve) return Number(r, -1);
    r.Release();
    r.InitObject(curve);
    return r;
}
// Takes a curve object or a curve index and leaves the key using exactly one form, by index or by
// pointer.
RValue& SetCurve(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    CCurveKeyBase* k = Self<CCurveKeyBase>(self);
    const RValue& v = *argv[0];
    CAnimCurve* curve = nullptr;
    // Values that are not a curve object, including objects of other kinds, go to the else branch
    // and are tried as an index.
    if (v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == OBJECT_KIND_ANIMCURVE) {
        curve = static_cast<CAnimCurve*>(v.pObject);
        k->curveIndex = curve->index;
        // An index of -1 means the curve cannot be found again by number, so the key must hold the
        // pointer. A curve with index 7 is stored as 7 and the pointer is cleared.
        k->embeddedCurve = curve->index == -1 ? curve : nullptr;
    } else {
        curve = AnimCurveList_Get(v.ToInt32());
        if (!curve) {
            // Nothing has been written to the key yet, so a failed lookup keeps the former curve.
            Error_Report("Invalid curve passed to curve property of keyframe channel");
            return r;
        }
        k->curveIndex = curve->index;
        k->embeddedCurve = nullptr;
    }
    // Tells the collector about the new link in both forms; CCurveKeyBase::GCMark follows the
    // index as well as the pointer.
    GC_WriteBarrier(k, curve);
    return r;
}
// Setter for the value of real and audio-effect keys. A fixed value replaces the curve, so
// assigning one also removes the curve that the key named or held.
template <class K> RValue& SetValueDroppingCurve(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    K* k = Self<K>(self);
    k->value = float(argv[0]->AsReal());
    DropCurve(k);
    return r;
}

// ---- The colour of a colour key: [alpha, red, green, blue] as fractions of 255.
constexpr int kShift[4] = {24, 0, 8, 16}; // alpha, red, green, blue
// Extracts one byte and scales it to 0..1. For the word 0xFF804020, element 0 (alpha) is 255/255 =
// 1, element 1 (red) is 0x20 = 32/255, about 0.125, and element 3 (blue) is 0x80 = 128/255, about
// 0.502.
float Fraction(std::uint32_t word, int element) {
    return float(double((word >> kShift[element]) & 0xFF) / 255.0);
}
RValue& GetColour(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    const std::uint32_t word = Self<CColorTrackKey>(self)->colour;
    const std::int64_t index = GetIndex(argc, argv);
    // With an index the script gets one fraction; without one it gets a new array of all four, so
    // writing into that array does not change the key.
    if (index != kNoIndex) {
        // The unsigned cast lets one comparison refuse both ends: -1 turns into 4294967295, which
        // is greater than 3.
        if (std::uint32_t(index) > 3) {
            Error_Report("trying to access index %d from an array with 4 elements", int(index));
            return r;
        }
        return Number(r, Fraction(word, int(index)));
    }
    r.Release();
    r.InitUndefined();
    Array_NewValue(r);
    // The same index picks the shift and the array slot, so the array has the order that SetColour
    // expects back.
    for (int i = 3; i >= 0; --i) {
        RValue e;
        e.InitNumber(Fraction(word, i));
        Array_StoreElement(r, e, nullptr, i);
    }
    return r;
}
// Accepts three forms: one element by index, an array of four fractions, or a number taken as the
// whole packed word.
RValue& SetColour(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    CColorTrackKey* k = Self<CColorTrackKey>(self);
    const RValue& v = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        if (std::uint32_t(index) > 3) {
            Error_Report("Specified array index %d out of range trying to set colour track key value", int(index));
            return r;
        }
        // A real is a fraction and is scaled, then cut to a whole number: 0.5 gives 127.5 and so
        // 127. Other kinds are taken as the byte itself, so an integer 128 means 128.
        std::uint32_t byte =
            v.Kind() == VALUE_REAL ? std::uint32_t(std::int64_t(v.val * 255)) : std::uint32_t(Arg_GetInt32(argv[0], 0));
        // Limits the value to one byte, so that it cannot spill into the neighbouring component:
        // 1.5 gives 382 and is stored as 255.
        if (byte > 255) byte = 255;
        const int shift = kShift[index];
        // Clears only the addressed byte before inserting the new one. Element 3 with byte 0x7F
        // turns 0xFF000000 into 0xFF7F0000.
        k->colour = (k->colour & ~(0xFFu << shift)) | (byte << shift);
        return r;
    }
    if (v.Kind() == VALUE_ARRAY) {
        const ArrayPayload* a = v.pArray;
        // The array must have exactly four entries; a shorter or longer one is refused and the
        // colour stays as it was.
        if (!a || !a->items || ArrayPayload::Length(a) != 4) {
            Error_Report("Invalid array passed to color property");
            return r;
        }
        std::uint32_t word = 0;
        // Entries come in the order alpha, red, green, blue. The array [1, 1, 0.5, 0] gives the
        // bytes 255, 255, 127 and 0 and so the word 0xFF007FFF.
        for (int i = 0; i < 4; ++i)
            word |= (std::uint32_t(std::int64_t(a->items[i].AsReal() * 255)) & 0xFF) << kShift[i];
        k->colour = word;
    } else {
        k->colour = std::uint32_t(v.ToInt32());
    }
    // A whole new colour takes the place of the curve, as a new value does for real keys.
    DropCurve(k);
    return r;
}

// ---- The texts of a message-event key.
bool HasText(const RValue& v) {
    // An empty string does not count as text, so the events setter refuses it both as a single
    // entry and inside an array. The kind is tested first, before the characters are read.
    return v.Kind() == VALUE_STRING && v.GetStringOrEmpty()[0] != 0;
}
RValue& GetEvents(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    const std::vector<std::string>& events = Self<CMessageEventKey>(self)->events;
    const int count = int(events.size());
    const std::int64_t index = GetIndex(argc, argv);
    if (index != kNoIndex) {
        // Valid indices run from 0 to count - 1, so with no texts every index is refused.
        if (index < 0 || index >= count) {
            Error_Report("Trying to access entry %d in an array with %d elements", int(index), count);
            return r;
        }
        r.Release();
        r.SetString(events[std::size_t(index)].c_str());
        return r;
    }
    r.Release();
    r.InitUndefined();
    Array_NewValue(r);
    for (int i = count - 1; i >= 0; --i) {
        RValue e;
        e.InitUndefined();
        e.SetString(events[std::size_t(i)].c_str());
        Array_StoreElement(r, e, nullptr, i);
        // The temporary holds a string and is released in every round after it has been stored.
        // The colour loop has no such step because its entries are plain numbers.
        e.Release();
    }
    return r;
}
RValue& SetEvents(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    std::vector<std::string>& events = Self<CMessageEventKey>(self)->events;
    const RValue& v = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        if (!HasText(v)) {
            Error_Report("Parameter passed to events property is not a string");
            return r;
        }
        // An index equal to the size is allowed and appends. With two texts, 0 and 1 overwrite, 2
        // adds a third and 3 is refused, so the list never has gaps.
        if (index < 0 || index > std::int64_t(events.size())) {
            Error_Report(
                "Array index %d passed to events property is invalid\nYou can only overwrite an existing entry "
                "or add a new one just following the existing entries",
                int(index));
            return r;
        }
        // The list must grow before the assignment below, which would otherwise write past its
        // end.
        if (index == std::int64_t(events.size())) events.emplace_back();
        events[std::size_t(index)] = v.GetStringOrEmpty();
        return r;
    }
    // Without an index only an array is accepted; other values are ignored without an error
    // message.
    if (v.Kind() != VALUE_ARRAY || !v.pArray) return r;
    const ArrayPayload* a = v.pArray;
    const int length = ArrayPayload::Length(a);
    // An array of length 0 passes this test and clears the list.
    if (length > 0 && !a->items) {
        Error_Report("Invalid array passed to events property");
        return r;
    }
    // The new texts are collected apart and moved in only after every entry has passed, so one bad
    // entry leaves the old list whole.
    std::vector<std::string> texts;
    for (int i = 0; i < length; ++i) {
        if (!HasText(a->items[i])) {
            Error_Report("Entry %d in array passed to events property is not a string", i);
            return r;
        }
        texts.emplace_back(a->items[i].GetStringOrEmpty());
    }
    events = std::move(texts);
    return r;
}

// ---- The sequence of a sequence key.
RValue& GetSequence(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    // The key stores just the index, so the sequence is looked up at each read and -1 is returned
    // if that index no longer names one.
    CSequence* s = Sequence_Get(Self<CSequenceTrackKey>(self)->sequence);
    if (!s) return Number(r, -1);
    r.Release();
    r.InitObject(s);
    return r;
}
RValue& SetSequence(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    const RValue& v = *argv[0];
    // A sequence object is used directly; everything else, objects of other kinds included, is
    // converted to an index and looked up.
    const CSequence* s = v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == OBJECT_KIND_SEQUENCE
                             ? static_cast<const CSequence*>(v.pObject)
                             : Sequence_Get(v.ToInt32());
    if (!s) {
        Error_Report("Invalid sequence passed to sequence property of keyframe channel");
        return r;
    }
    // No write barrier is needed here, unlike in SetCurve, because the key keeps a number and no
    // reference to the sequence.
    Self<CSequenceTrackKey>(self)->sequence = s->index;
    return r;
}

// ---- The alignment word of a text key.
RValue& GetAlignV(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    // The alignment word holds the horizontal part in its low byte and the vertical part above it:
    // 0x0102 reads as vertical 1 and horizontal 2.
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    return Number(r, Self<CTextTrackKey>(self)->alignment >> 8);
}
RValue& SetAlignV(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    std::int32_t& a = Self<CTextTrackKey>(self)->alignment;
    // Keeps the horizontal byte and rebuilds the rest from the new value: setting vertical 1 on
    // 0x0002 gives 0x0102. Bits above the second byte end up 0.
    a = (a & 0xFF) | ((argv[0]->ToInt32() & 0xFF) << 8);
    return r;
}
RValue& GetAlignH(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    return Number(r, Self<CTextTrackKey>(self)->alignment & 0xFF);
}
RValue& SetAlignH(CInstance* self, CInstance*, RValue& r, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return r;
    std::int32_t& a = Self<CTextTrackKey>(self)->alignment;
    // Replaces the low byte alone, so the vertical part survives.
    a = (a & ~0xFF) | (argv[0]->ToInt32() & 0xFF);
    return r;
}
RValue& GetWrapMode(CInstance* self, CInstance*, RValue& r, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return r;
    // Reads as 1 for every stored value other than 0, although the plain setter in the table
    // stores the integer as given.
    return Number(r, Self<CTextTrackKey>(self)->wrapMode != 0 ? 1 : 0);
}

using Base = CTrackKeyBase;
using I32 = std::int32_t;
using OptText = std::optional<std::string>;
// One row shared by the tables below, each of which begins with it, so every key class offers the
// channel of its base.
const ObjectMethodEntry kChannel{"channel", QF_FIELD(Base, I32, channel)};

const ObjectMethodEntry kBaseRows[] = {kChannel};
const ObjectMethodEntry kAudioRows[] = {kChannel,
                                        {"soundIndex", QF_FIELD(CAudioTrackKey, I32, soundIndex)},
                                        {"emitterIndex", QF_FIELD(CAudioTrackKey, I32, emitterIndex)},
                                        {"playbackMode", QF_FIELD(CAudioTrackKey, I32, playbackMode)}};
const ObjectMethodEntry kAudioEffectRows[] = {kChannel,
                                              {"value",
                                               GetField<CAudioEffectTrackKey, float, &CAudioEffectTrackKey::value>,
                                               SetValueDroppingCurve<CAudioEffectTrackKey>},
                                              {"curve", GetCurve, SetCurve}};
const ObjectMethodEntry kBoolRows[] = {kChannel, {"value", QF_FIELD(CBoolTrackKey, bool, value)}};
// Both spellings lead to the same functions and therefore to the same member.
const ObjectMethodEntry kColourRows[] = {
    kChannel, {"color", GetColour, SetColour}, {"colour", GetColour, SetColour}, {"curve", GetCurve, SetCurve}};
const ObjectMethodEntry kGraphicRows[] = {kChannel, {"spriteIndex", QF_FIELD(CGraphicTrackKey, I32, spriteIndex)}};
const ObjectMethodEntry kInstanceRows[] = {kChannel, {"objectIndex", QF_FIELD(CInstanceTrackKey, I32, objectIndex)}};
const ObjectMethodEntry kMessageRows[] = {kChannel, {"events", GetEvents, SetEvents}};
const ObjectMethodEntry kParticleRows[] = {
    kChannel, {"particleSystemIndex", QF_FIELD(CParticleTrackKey, I32, particleSystemIndex)}};
const ObjectMethodEntry kRealRows[] = {
    kChannel,
    {"value", GetField<CRealTrackKey, float, &CRealTrackKey::value>, SetValueDroppingCurve<CRealTrackKey>},
    {"curve", GetCurve, SetCurve}};
const ObjectMethodEntry kSequenceRows[] = {kChannel, {"sequence", GetSequence, SetSequence}};
const ObjectMethodEntry kSpriteFramesRows[] = {kChannel,
                                               {"imageIndex", QF_FIELD(CSpriteFramesTrackKey, I32, imageIndex)}};
const ObjectMethodEntry kStringRows[] = {kChannel, {"value", QF_FIELD(CStringTrackKey, OptText, value)}};
const ObjectMethodEntry kTextRows[] = {
    kChannel,
    {"text", QF_FIELD(CTextTrackKey, OptText, text)},
    {"wrap", QF_FIELD(CTextTrackKey, bool, wrap)},
    {"wrapMode", GetWrapMode, SetField<CTextTrackKey, I32, &CTextTrackKey::wrapMode>},
    {"alignmentV", GetAlignV, SetAlignV},
    {"alignmentH", GetAlignH, SetAlignH},
    {"origin", QF_FIELD(CTextTrackKey, I32, origin)},
    {"fontIndex", QF_FIELD(CTextTrackKey, I32, fontIndex)}};
#undef QF_FIELD

// What SetupPrototype needs for one key class. The pointers refer to string literals and constant
// tables, so they stay valid for the whole run.
struct ClassRow {
    const char* className;
    const char* prototypeName;
    const ObjectMethodEntry* rows;
    int count;
};
// The second argument must be the array itself, since the row count comes from its size. The
// prototype name is the class name with "Prototype" joined on by the preprocessor's literal
// concatenation.
#define QF_CLASS(name, rows)                                                                                           \
    { name, name "Prototype", rows, int(sizeof rows / sizeof rows[0]) }
// In the order of KeyDataClass.
const ClassRow kClasses[] = {
    QF_CLASS("SequenceKeyframeData", kBaseRows),
    QF_CLASS("SequenceGraphicKeyframeData", kGraphicRows),
    QF_CLASS("SequenceAudioKeyframeData", kAudioRows),
    QF_CLASS("SequenceRealKeyframeData", kRealRows),
    QF_CLASS("SequenceColourKeyframeData", kColourRows),
    QF_CLASS("SequenceBoolKeyframeData", kBoolRows),
    QF_CLASS("SequenceStringKeyframeData", kStringRows),
    QF_CLASS("SequenceSequenceKeyframeData", kSequenceRows),
    QF_CLASS("SequenceSpriteFramesKeyframeData", kSpriteFramesRows),
    QF_CLASS("SequenceInstanceKeyframeData", kInstanceRows),
    QF_CLASS("SequenceMessageEventKeyframeData", kMessageRows),
    QF_CLASS("SequenceTextKeyframeData", kTextRows),
    QF_CLASS("SequenceParticleKeyframeData", kParticleRows),
    QF_CLASS("SequenceAudioEffectKeyframeData", kAudioEffectRows),
};
#undef QF_CLASS
// One slot per row of kClasses, found with the same index, so keys of one class share a prototype.
ZDObjectBase* s_prototypes[sizeof kClasses / sizeof kClasses[0]] = {};
} // namespace
} // namespace sequence_key_properties

// The kind is used as an index without a check, so it must have a row in kClasses, and a new kind
// needs its row at the matching position.
void TrackKey_SetupProperties(CTrackKeyBase* key, KeyDataClass kind) {
    using namespace sequence_key_properties;
    const ClassRow& c = kClasses[kind];
    // A reference to the slot, not a copy of the pointer, so whatever the two calls below change
    // in it remains for the next key of this class.
    ZDObjectBase*& prototype = s_prototypes[kind];
    sequence_property::ForgetStalePrototype(prototype, c.prototypeName);
    key->SetupPrototype(&prototype, c.className, c.prototypeName, c.rows, c.count);
}

// The script properties of evaluation nodes ("SequenceEvalNode"): the values of a node's last
// evaluation (transform, audio, image, colours, the matrix, text spacing and effects), the
// per-kind results, and the links to its track, its parent and its children ("activeTracks",
// shared with the sequence instance's root nodes). A write lasts until the node is evaluated again
// and marks the parameter it stands for, so that children take it as the parent's.
#include "Files/Code/Array.h"
#include "Files/Code/Error.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"

#include <cstring>

namespace sequence_node_properties {
namespace {
using namespace sequence_property;

TrackEvalNode* NodeOf(CInstance* self) {
    return Self<TrackEvalNode>(self);
}
// A node without a track reads as type 0, so the callers below compare types without testing the
// track pointer first.
int TrackType(const TrackEvalNode* n) {
    return n->track ? n->track->type : 0;
}
// Sets bit `kind` of the 64-bit mask. The one is widened before the shift because a plain int
// could not reach the upper bits; kind must lie in 0 to 63, so a row that holds -1 has to be
// filtered out by the caller.
void Mark(TrackEvalNode* n, int kind) {
    n->setMask |= std::uint64_t{1} << kind;
}
// A new array of the values, in order.
RValue& Numbers(RValue& result, const float* values, int count) {
    // The old content of result is released before it is overwritten, so what it held is not
    // leaked.
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    // Runs from the last value down to the first, but each value goes to its own index, so the
    // script sees them in the order of `values`.
    for (int i = count - 1; i >= 0; --i) {
        RValue e;
        e.InitNumber(values[i]);
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}

// The element index of a fixed array of count values, or -1 after the out-of-range message (a
// write's begins with a capital).
int Element(std::int64_t index, int count, bool write) {
    // The unsigned comparison covers both ends in one test: -1 turns into 4294967295, which is
    // never below count. Callers deal with kNoIndex before they come here, since it stands for the
    // whole array and not for an element.
    if (std::uint32_t(std::int32_t(index)) < std::uint32_t(count)) return int(index);
    Error_Report(write ? "Trying to access index %d from an array with %d elements"
                       : "trying to access index %d from an array with %d elements",
                 std::int32_t(index), count);
    return -1;
}
// The entries of an array of exactly count values, or null after the message.
const RValue* Entries(const RValue& v, int count, const char* message) {
    // The pointer tests come before the length is read. The result points into the script's own
    // array and is not a copy, so it is to be used at once, while v still holds the array.
    if (v.Kind() == VALUE_ARRAY && v.pArray && v.pArray->items && ArrayPayload::Length(v.pArray) == count)
        return v.pArray->items;
    Error_Report("%s", message);
    return nullptr;
}

// ---- Transform and other plain values.
enum class Field {
    // The values index kFields, so both lists must keep the same order: Gain is 7 here and the
    // gain row is the eighth there. A new entry goes at the same place in both.
    PosX,
    PosY,
    Rotation,
    ScaleX,
    ScaleY,
    XOrigin,
    YOrigin,
    Gain,
    Pitch,
    FalloffRef,
    FalloffMax,
    FalloffFactor,
    ImageIndex,
    ImageSpeed
};
// What one plain property needs besides its value, so that a single getter and a single setter
// template serve them all. A null member means that the value is an entry of the node's falloff
// array, chosen by index.
struct FieldRow {
    float TrackEvalValues::*member;
    int index;         // within an array member, -1 for a scalar
    int kind;          // the parameter bit it marks
    bool matrix;       // a transform value: the matrix is rebuilt
    std::uint8_t flag; // ORed into valueFlags
};
// One row per Field, in the same order. Properties that belong to one parameter share its bit:
// writing posx marks the whole position, posy included, and the three falloff rows mark the same
// kind.
constexpr FieldRow kFields[] = {
    {&TrackEvalValues::posx, -1, kParamPosition, true, 0},
    {&TrackEvalValues::posy, -1, kParamPosition, true, 0},
    {&TrackEvalValues::rotation, -1, kParamRotation, true, 0},
    {&TrackEvalValues::scalex, -1, kParamScale, true, 0},
    {&TrackEvalValues::scaley, -1, kParamScale, true, 0},
    {&TrackEvalValues::xorigin, -1, kParamOrigin, true, 1},
    {&TrackEvalValues::yorigin, -1, kParamOrigin, true, 2},
    {&TrackEvalValues::gain, -1, kParamGain, false, 0},
    {&TrackEvalValues::pitch, -1, kParamPitch, false, 0},
    {nullptr, 0, kParamFalloff, false, 0},
    {nullptr, 1, kParamFalloff, false, 0},
    {nullptr, 2, kParamFalloff, false, 0},
    {&TrackEvalValues::imageIndex, -1, kParamImageIndex, false, 8},
    {&TrackEvalValues::imageSpeed, -1, kParamImageSpeed, false, 4},
};
// Returns a reference into the node, so Get reads and Set writes through the same lookup.
float& FieldOf(TrackEvalNode* n, const FieldRow& row) {
    return row.member ? n->*row.member : n->falloff[row.index];
}
// The field is a template argument because the accessor signature has no room to say which
// property is meant; each table row therefore names its own instantiation. These values are
// scalars, so a read with an index is refused and leaves result as it was.
template <Field F> RValue& Get(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return Number(result, FieldOf(NodeOf(self), kFields[int(F)]));
}
// An indexed write is refused before anything changes. Otherwise the value is stored, the matrix
// is brought up to date where the row asks for it, and the flags and the parameter bit are set.
template <Field F> RValue& Set(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    TrackEvalNode* n = NodeOf(self);
    const FieldRow& row = kFields[int(F)];
    FieldOf(n, row) = float(argv[0]->AsReal());
    // Must follow the store, as the matrix is built from the node's current values. It writes into
    // n->matrix, so a matrix set directly through SetMatrix does not outlast a later write to
    // posx, rotation or another transform value.
    if (row.matrix) TrackEvalNode_BuildLocalMatrix(*n, n->matrix);
    // Flags accumulate and are not cleared here: writing xorigin and then yorigin leaves 1 | 2 =
    // 3. A row with flag 0 changes nothing.
    n->valueFlags |= row.flag;
    Mark(n, row.kind);
    return result;
}

// ---- The matrix and the colour arrays.
RValue& GetMatrix(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    // Without an index the script gets a new array of the sixteen numbers; changing that array
    // does not change the node. With an index it gets the one element, or the message and an
    // untouched result when the index is outside 0 to 15.
    const TrackEvalNode* n = NodeOf(self);
    const std::int64_t index = GetIndex(argc, argv);
    if (index == kNoIndex) return Numbers(result, n->matrix, 16);
    const int i = Element(index, 16, false);
    return i < 0 ? result : Number(result, n->matrix[i]);
}
// Takes one element or a whole array of sixteen. The matrix is not taken apart again: posx,
// rotation, scalex and the other plain values keep what they held.
RValue& SetMatrix(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    TrackEvalNode* n = NodeOf(self);
    const RValue& v = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        const int i = Element(index, 16, true);
        if (i < 0) return result;
        n->matrix[i] = float(v.AsReal());
    } else {
        // The length is checked before the first element is written, so an array of the wrong size
        // leaves the matrix and the marks as they were.
        const RValue* items = Entries(v, 16, "Invalid array passed to matrix property");
        if (!items) return result;
        for (int i = 0; i < 16; ++i) n->matrix[i] = float(items[i].AsReal());
    }
    // One matrix stands for rotation, position and scale together, so all three parameters are
    // marked, even when a single element was written.
    Mark(n, kParamRotation);
    Mark(n, kParamPosition);
    Mark(n, kParamScale);
    return result;
}

// Scripts see [alpha, red, green, blue]; the node keeps red, green, blue, alpha.
int Stored(int i) {
    // Maps a script index to a stored one: 0 (alpha) gives 3, 1 (red) gives 0, 2 gives 1 and 3
    // (blue) gives 2.
    return i == 0 ? 3 : i - 1;
}
// Picks the added or the multiplied colour at compile time, so that both pairs of accessors share
// one body.
template <bool kAdd> float* ColourOf(TrackEvalNode* n) {
    return kAdd ? n->colourAdd : n->colourA;
}
template <bool kAdd> RValue& GetColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    const float* c = ColourOf<kAdd>(NodeOf(self));
    const std::int64_t index = GetIndex(argc, argv);
    if (index == kNoIndex) {
        // The same reordering as Stored makes, written out for the whole array; an indexed read
        // goes through Stored instead, and the two must agree.
        const float shown[4] = {c[3], c[0], c[1], c[2]};
        return Numbers(result, shown, 4);
    }
    const int i = Element(index, 4, false);
    return i < 0 ? result : Number(result, c[Stored(i)]);
}
// Accepts three forms: one component by index, an array of four numbers, or a single number that
// packs the four as bytes.
template <bool kAdd> RValue& SetColour(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    TrackEvalNode* n = NodeOf(self);
    float* c = ColourOf<kAdd>(n);
    const RValue& v = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        const int i = Element(index, 4, true);
        if (i >= 0) c[Stored(i)] = float(v.AsReal());
        return result;
    }
    if (v.Kind() == VALUE_ARRAY) {
        const RValue* items = Entries(v, 4,
                                      kAdd ? "Invalid array passed to colorAdd property"
                                           : "Invalid array passed to colorMultiply property");
        // A wrong array is reported by Entries and leaves the colour and its mark unchanged.
        if (!items) return result;
        for (int i = 0; i < 4; ++i) c[Stored(i)] = float(items[i].AsReal());
    } else {
        const auto word = std::uint32_t(v.ToInt32());
        // The packed number has alpha in its top byte, then red, green and blue, the order scripts
        // see, so i picks the byte and Stored picks the place. For 0x80FF0000, i = 0 shifts by 24
        // and stores 128 / 255, about 0.502, as alpha; i = 1 shifts by 16 and stores 1.0 as red;
        // green and blue become 0.
        for (int i = 0; i < 4; ++i) c[Stored(i)] = float((word >> (24 - 8 * i)) & 0xFF) / 255.0f;
    }
    Mark(n, kAdd ? kParamColourAdd : kParamColourMultiply);
    return result;
}

// ---- Per-kind results.
enum class Result { Sprite, Emitter, Sound, Instance, ParticleSystem, SequenceId };
// Answers a result of the evaluation when the node's track is of the matching kind, and -1
// otherwise, so an id left in a field that does not belong to the track's kind is not shown to
// scripts.
template <Result R> RValue& GetResult(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    const TrackEvalNode* n = NodeOf(self);
    const int type = TrackType(n);
    switch (R) {
        case Result::Sprite:
            return Number(result, type == kTrackGraphic ? n->spriteIndex : -1);
        case Result::Emitter:
            return Number(result, type == kTrackAudio ? n->emitterIndex : -1);
        case Result::Sound:
            return Number(result, type == kTrackAudio ? n->soundIndex : -1);
        case Result::Instance:
            result.Release();
            // An instance is answered as a typed reference and not as a plain number, and a node
            // of another kind gives the reference with id -4 where the other results give -1.
            result.InitRef(REFTYPE_INSTANCE, type == kTrackInstance ? n->instanceId : -4);
            return result;
        case Result::ParticleSystem:
            return Number(result, type == kTrackParticle ? n->particleSystemId : -1);
        case Result::SequenceId:
            return Number(result, type == kTrackSequence ? n->sequenceId : -1);
    }
    // Each enumerator returns inside the switch; this return covers a value outside the
    // enumeration, so that no path runs off the end of the function.
    return result;
}
// The node keeps the id, and the object is looked up at each read. A node of another kind passes
// null on to ObjectOrNone.
RValue& GetSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    const TrackEvalNode* n = NodeOf(self);
    return ObjectOrNone(result, TrackType(n) == kTrackSequence ? Sequence_Get(n->sequenceId) : nullptr);
}

// ---- Text spacing: text nodes only; -1 on others, whose writes are ignored.
struct TextRow {
    float TrackEvalValues::*member;
    int kind;
};
// The accessor templates take their row by number, so the order here is tied to the literals in
// kRows: GetText<2> reads charSpacing. Width and height share one parameter, so writing either
// marks the frame size as a whole.
constexpr TextRow kTextRows[] = {
    {&TrackEvalValues::frameWidth, kParamFrameSize},
    {&TrackEvalValues::frameHeight, kParamFrameSize},
    {&TrackEvalValues::charSpacing, kParamCharSpacing},
    {&TrackEvalValues::lineSpacing, kParamLineSpacing},
    {&TrackEvalValues::paragraphSpacing, kParamParagraphSpacing},
};
template <int kRow> RValue& GetText(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    const TrackEvalNode* n = NodeOf(self);
    return Number(result, TrackType(n) == kTrackText ? n->*kTextRows[kRow].member : -1);
}
template <int kRow> RValue& SetText(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    TrackEvalNode* n = NodeOf(self);
    // The write is dropped without a message, and neither the value nor the mark changes.
    if (TrackType(n) != kTrackText) return result;
    n->*kTextRows[kRow].member = float(argv[0]->AsReal());
    Mark(n, kTextRows[kRow].kind);
    return result;
}

// ---- Text effects: text nodes only; others read 0 (colours four zeros) and ignore writes.
struct EffectRow {
    // Exactly one of value and flag is set in each row; the accessors test value and take flag
    // when it is null.
    float TextEffectValues::*value; // nullptr for an enable flag
    bool TextEffectValues::*flag;
    int kind; // the parameter bit it marks, -1 for none
};
// Addressed by number from kRows, as the spacing rows are: 0 to 6 are numbers and 7 to 10 are
// enable flags. A row inserted in the middle would shift the properties after it.
constexpr EffectRow kEffectRows[] = {
    {&TextEffectValues::thickness, nullptr, kParamTextThickness},
    {&TextEffectValues::glowStart, nullptr, kParamTextGlowStart},
    {&TextEffectValues::glowEnd, nullptr, kParamTextGlowEnd},
    {&TextEffectValues::outlineDistance, nullptr, kParamTextOutlineDist},
    {&TextEffectValues::dropShadowSoftness, nullptr, kParamTextShadowSoftness},
    {&TextEffectValues::dropShadowOffsetX, nullptr, kParamTextShadowOffset},
    {&TextEffectValues::dropShadowOffsetY, nullptr, kParamTextShadowOffset},
    {nullptr, &TextEffectValues::enabled, -1},
    {nullptr, &TextEffectValues::glowEnable, -1},
    {nullptr, &TextEffectValues::outlineEnable, -1},
    {nullptr, &TextEffectValues::dropShadowEnable, -1},
};
template <int kRow> RValue& GetEffect(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    const TrackEvalNode* n = NodeOf(self);
    const EffectRow& row = kEffectRows[kRow];
    if (TrackType(n) != kTrackText) return Number(result, 0);
    const TextEffectValues& t = n->textEffects;
    // Both branches become a double, so an enable flag reads as 0 or 1.
    return Number(result, row.value ? t.*row.value : double(t.*row.flag));
}
template <int kRow> RValue& SetEffect(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseIndex(SetIndex(argv))) return result;
    TrackEvalNode* n = NodeOf(self);
    if (TrackType(n) != kTrackText) return result;
    const EffectRow& row = kEffectRows[kRow];
    if (row.value)
        n->textEffects.*row.value = float(argv[0]->AsReal());
    else
        n->textEffects.*row.flag = argv[0]->AsBool();
    // The enable flags stand for no parameter and carry -1, which must not reach the shift in
    // Mark.
    if (row.kind >= 0) Mark(n, row.kind);
    return result;
}

// A colour word keeps red in its low byte and alpha in its top one; the alpha float beside it.
struct EffectColour {
    // Alpha is read from and written to the float when a script names a component; the colour word
    // supplies red, green and blue.
    std::uint32_t TextEffectValues::*word;
    float TextEffectValues::*alpha;
    int kind;
};
// Indexed by the number given to GetEffectColour and SetEffectColour in kRows: 0 core, 1 glow, 2
// outline, 3 drop shadow.
constexpr EffectColour kEffectColours[] = {
    {&TextEffectValues::coreColour, &TextEffectValues::coreAlpha, kParamTextCoreColour},
    {&TextEffectValues::glowColour, &TextEffectValues::glowAlpha, kParamTextGlowColour},
    {&TextEffectValues::outlineColour, &TextEffectValues::outlineAlpha, kParamTextOutlineColour},
    {&TextEffectValues::dropShadowColour, &TextEffectValues::dropShadowAlpha, kParamTextShadowColour},
};
// Element i of [alpha, red, green, blue]; a component write keeps the other bytes.
float EffectComponent(const TextEffectValues& t, const EffectColour& c, int i) {
    if (i == 0) return t.*c.alpha;
    // Red, green and blue are elements 1, 2 and 3 and sit at shifts 0, 8 and 16. With the word
    // 0x00332211, element 1 is 0x11 / 255, about 0.067.
    return float((t.*c.word >> (8 * (i - 1))) & 0xFF) / 255.0f;
}
// Writes element i in the same layout as EffectComponent reads it. Alpha goes to the float alone;
// the top byte of the word stays as it is.
void SetEffectComponent(TextEffectValues& t, const EffectColour& c, int i, double value) {
    if (i == 0) {
        t.*c.alpha = float(value);
        return;
    }
    const int shift = 8 * (i - 1);
    // The product is cut to a whole number and not rounded: 0.5 gives 127.5, stored as 127, which
    // reads back as about 0.498. The mask keeps the result within its byte, so it cannot spill
    // into the neighbouring component.
    const auto byte = std::uint32_t(std::int64_t(value * 255) & 0xFF);
    t.*c.word = (t.*c.word & ~(0xFFu << shift)) | (byte << shift);
}
template <int kRow> RValue& GetEffectColour(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    const TrackEvalNode* n = NodeOf(self);
    const EffectColour& c = kEffectColours[kRow];
    const bool text = TrackType(n) == kTrackText;
    float shown[4] = {0, 0, 0, 0};
    // The text test is part of the loop condition, so a node of another kind skips the loop and
    // keeps the four zeros.
    for (int i = 0; text && i < 4; ++i) shown[i] = EffectComponent(n->textEffects, c, i);
    const std::int64_t index = GetIndex(argc, argv);
    if (index == kNoIndex) return Numbers(result, shown, 4);
    // Comes before the range check, so a node that is not text answers 0 for whatever index is
    // asked, without an error message.
    if (!text) return Number(result, 0);
    const int i = Element(index, 4, false);
    return i < 0 ? result : Number(result, shown[i]);
}
template <int kRow> RValue& SetEffectColour(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    TrackEvalNode* n = NodeOf(self);
    // Tested before the value is looked at, so a malformed array written to a node of another kind
    // raises no message either.
    if (TrackType(n) != kTrackText) return result;
    const EffectColour& c = kEffectColours[kRow];
    TextEffectValues& t = n->textEffects;
    const RValue& v = *argv[0];
    const std::int64_t index = SetIndex(argv);
    if (index != kNoIndex) {
        const int i = Element(index, 4, true);
        if (i < 0) return result;
        SetEffectComponent(t, c, i, v.AsReal());
    } else if (v.Kind() == VALUE_ARRAY) {
        const RValue* items = Entries(v, 4, "Invalid array passed to text effect colour property");
        if (!items) return result;
        // The component writes below replace the low three bytes one at a time; clearing first
        // also empties the top byte, which they do not touch.
        t.*c.word = 0;
        for (int i = 0; i < 4; ++i) SetEffectComponent(t, c, i, items[i].AsReal());
    } else {
        const auto word = std::uint32_t(v.ToInt32());
        t.*c.alpha = float(word >> 24) / 255.0f;
        // Swaps red and blue, because the script's number has red in bits 16 to 23 and the stored
        // word has it in the low byte; alpha and green stay in place. 0x80112233 becomes
        // 0x80332211, and the alpha float becomes 128 / 255.
        t.*c.word = (word & 0xFF000000u) | ((word >> 16) & 0xFF) | (word & 0xFF00) | ((word & 0xFF) << 16);
    }
    Mark(n, c.kind);
    return result;
}

// ---- Links.
RValue& GetTrack(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    // The node holds its track as const, while the script value needs a plain pointer; the cast
    // removes the const and copies nothing, so the script receives the track itself.
    return ObjectOrNone(result, const_cast<CSequenceBaseTrack*>(NodeOf(self)->track));
}
RValue& GetParent(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseIndex(GetIndex(argc, argv))) return result;
    return ObjectOrNone(result, NodeOf(self)->parent);
}
// The index is handed on unchecked: TrackEvalNode_GetSiblings does the range check and also treats
// kNoIndex as a request for the whole list.
RValue& GetChildren(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    return TrackEvalNode_GetSiblings(NodeOf(self)->firstChild, result, GetIndex(argc, argv));
}

// Pairs a name with the getter and setter of the same Field, so the two cannot be given different
// fields by mistake. It serves this table alone and is undefined after it.
#define QF_FIELD(name, f)                                                                                              \
    { name, Get<Field::f>, Set<Field::f> }
// The names are what scripts write, so renaming one changes the script interface. Both spellings
// of a colour name lead to the same functions, and rows without a setter are the evaluation
// results and the links. The numbers in angle brackets are positions in kTextRows, kEffectRows and
// kEffectColours: GetEffect<3> reads outlineDistance.
const ObjectMethodEntry kRows[] = {
    QF_FIELD("posx", PosX),
    QF_FIELD("posy", PosY),
    QF_FIELD("rotation", Rotation),
    QF_FIELD("scalex", ScaleX),
    QF_FIELD("scaley", ScaleY),
    QF_FIELD("xorigin", XOrigin),
    QF_FIELD("yorigin", YOrigin),
    QF_FIELD("gain", Gain),
    QF_FIELD("pitch", Pitch),
    QF_FIELD("falloffRef", FalloffRef),
    QF_FIELD("falloffMax", FalloffMax),
    QF_FIELD("falloffFactor", FalloffFactor),
    QF_FIELD("imageindex", ImageIndex),
    QF_FIELD("imagespeed", ImageSpeed),
    {"matrix", GetMatrix, SetMatrix},
    {"colormultiply", GetColour<false>, SetColour<false>},
    {"colourmultiply", GetColour<false>, SetColour<false>},
    {"coloradd", GetColour<true>, SetColour<true>},
    {"colouradd", GetColour<true>, SetColour<true>},
    {"spriteIndex", GetResult<Result::Sprite>, nullptr},
    {"emitterIndex", GetResult<Result::Emitter>, nullptr},
    {"soundIndex", GetResult<Result::Sound>, nullptr},
    {"instanceID", GetResult<Result::Instance>, nullptr},
    {"particleSystemID", GetResult<Result::ParticleSystem>, nullptr},
    {"sequenceID", GetResult<Result::SequenceId>, nullptr},
    {"sequence", GetSequence, nullptr},
    {"frameSizeX", GetText<0>, SetText<0>},
    {"frameSizeY", GetText<1>, SetText<1>},
    {"characterSpacing", GetText<2>, SetText<2>},
    {"lineSpacing", GetText<3>, SetText<3>},
    {"paragraphSpacing", GetText<4>, SetText<4>},
    {"thickness", GetEffect<0>, SetEffect<0>},
    {"coreColor", GetEffectColour<0>, SetEffectColour<0>},
    {"coreColour", GetEffectColour<0>, SetEffectColour<0>},
    {"glowStart", GetEffect<1>, SetEffect<1>},
    {"glowEnd", GetEffect<2>, SetEffect<2>},
    {"glowColor", GetEffectColour<1>, SetEffectColour<1>},
    {"glowColour", GetEffectColour<1>, SetEffectColour<1>},
    {"outlineDist", GetEffect<3>, SetEffect<3>},
    {"outlineColor", GetEffectColour<2>, SetEffectColour<2>},
    {"outlineColour", GetEffectColour<2>, SetEffectColour<2>},
    {"shadowSoftness", GetEffect<4>, SetEffect<4>},
    {"shadowOffsetX", GetEffect<5>, SetEffect<5>},
    {"shadowOffsetY", GetEffect<6>, SetEffect<6>},
    {"shadowColor", GetEffectColour<3>, SetEffectColour<3>},
    {"shadowColour", GetEffectColour<3>, SetEffectColour<3>},
    {"effectsEnabled", GetEffect<7>, SetEffect<7>},
    {"glowEnabled", GetEffect<8>, SetEffect<8>},
    {"outlineEnabled", GetEffect<9>, SetEffect<9>},
    {"dropShadowEnabled", GetEffect<10>, SetEffect<10>},
    {"track", GetTrack, nullptr},
    {"parent", GetParent, nullptr},
    {"activeTracks", GetChildren, nullptr},
};
#undef QF_FIELD
// One slot for all evaluation nodes, passed to SetupShared whenever a node is set up, so that they
// share a single prototype and do not carry a property table each.
ZDObjectBase* s_prototype = nullptr;

} // namespace
} // namespace sequence_node_properties

// Exposes a linked list of sibling nodes to scripts as if it were an array. Elements are the nodes
// themselves, not copies, so a script that writes to one writes to the live node. An empty list
// gives an empty array, and any index into it is reported as out of range.
RValue& TrackEvalNode_GetSiblings(TrackEvalNode* first, RValue& result, std::int64_t index) {
    using namespace sequence_property;
    // The list stores no length, so it is counted first; the range check and the message both need
    // the number.
    int count = 0;
    for (const TrackEvalNode* n = first; n; n = n->next) ++count;
    if (index != kNoIndex) {
        // The check is made on the full 64-bit index, and it guarantees that the walk below stops
        // on a node and never follows a null link.
        if (index < 0 || index >= count) {
            Error_Report("trying to access index %d from an array with %d elements", int(index), count);
            return result;
        }
        TrackEvalNode* n = first;
        for (std::int64_t i = 0; i < index; ++i) n = n->next;
        result.Release();
        result.InitObject(n);
        return result;
    }
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    int i = 0;
    // Positions follow the list order, so element i of this array is the same node that an indexed
    // read of i returns.
    for (TrackEvalNode* n = first; n; n = n->next, ++i) {
        RValue e;
        e.InitObject(n);
        Array_StoreElement(result, e, nullptr, i);
    }
    return result;
}

// To be called for a node before scripts use it, since this is what ties the names in kRows to the
// node.
void TrackEvalNode_SetupProperties(TrackEvalNode* node) {
    using namespace sequence_node_properties;
    SetupShared(node, s_prototype, "SequenceEvalNode", "SequenceEvalNodePrototype", kRows);
}

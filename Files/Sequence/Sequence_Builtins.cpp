// The animcurve_* built-ins: curves made, destroyed, found and checked by scripts, their channels
// looked up by name or index, new channels and points, and a channel's value at a position; and
// the sequence_* built-ins that make, destroy, find and check sequences, list their objects and
// make keyframes and keyframe data by type.
#include "Files/Code/Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Object/Object_Class.h"
#include "Files/Sequence/Sequence_Curve.h"
#include "Files/Sequence/Sequence_Services.h"

#include <cstring>

namespace {

// Lets scripts make, look up, check and destroy animation curves and sequences, and build
// channels, points, keyframes and tracks. A built-in first puts a fallback number in result, then
// checks its arguments, and only a successful path replaces that number; Result_Object releases
// the old value before storing an object. Destroy and exists are shared by both families through
// TableBuiltins, while Resource_GetSequence turns a script value into a sequence. The row table at
// the end ties script names to the functions, and the three register functions add both families
// or just one.
void Result_Object(RValue& result, ZDObjectBase* object) {
    result.Release();
    result.InitObject(object);
}

// Checks the value kind before pObject is read, then null, then the object's own kind. The
// static_casts in this code rest on this test: without it an object of another class could be cast
// to the wrong type.
bool IsObjectOfKind(const RValue& v, int kind) {
    return v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->m_objectKind == kind;
}

// What the make, destroy and exists built-ins of sequences and curves differ in: the table, the
// object kind, the reference type and the texts ("<what>_destroy() - ...").
template <class T> struct TableBuiltins {
    const char* what; // "sequence" or "animcurve"
    int objectKind;
    std::uint32_t refType;
    // Turns a script value into the object, or null when it names none; Destroy depends on that
    // null to report a bad argument.
    T* (*fromValue)(RValue*);
    bool (*contains)(const T*);
    bool (*exists)(int);
    void (*remove)(T*);
    const char* argument; // the destroy built-in's argument
    const char* noun;     // "sequence" or "curve"
    const char* existsRequires;

    // Result is -1 whatever happens, a successful removal included, so scripts can't read success
    // from it. A wrong argument count is reported first, yet a call with extra arguments still
    // goes on to use args[0] if the report returns.
    void Destroy(RValue& result, int argc, RValue* args) const {
        Result_Number(result, -1);
        if (argc != 1) Error_Report("%s_destroy() - requires a %s", what, argument);
        // args[0] is read only when there is at least one argument; with none, object stays null
        // and the next test ends the call.
        T* object = argc > 0 ? fromValue(&args[0]) : nullptr;
        if (!object) {
            Error_Report("%s_destroy() - specified %s not valid", what, noun);
            return;
        }
        // Objects flagged as coming from the data file are refused here, so remove is reached only
        // by those without the flag.
        if (object->fromDataFile) {
            Error_Report("%s_destroy() - can't delete a %s created in the IDE", what, noun);
            return;
        }
        remove(object);
    }
    // An object counts when the table holds it; anything else is read quietly as an index.
    void Exists(RValue& result, int argc, RValue* args) const {
        // The -1 remains only for a wrong argument count; otherwise the answer is 1 or 0.
        Result_Number(result, -1);
        if (argc != 1) {
            Error_Report("%s_exists() - requires %s", what, existsRequires);
            return;
        }
        if (args[0].Kind() == VALUE_OBJECT) {
            // The kind test must come first: it guards the cast, and contains then looks for that
            // pointer in the table. An object of the right kind that the table doesn't hold gives
            // 0, as does one of another kind.
            const bool held = IsObjectOfKind(args[0], objectKind) && contains(static_cast<T*>(args[0].pObject));
            Result_Number(result, held ? 1 : 0);
            return;
        }
        Result_Number(result, exists(Arg_GetRefIndex(args, 0, refType, 0, nullptr, true, true)) ? 1 : 0);
    }
};

// The values are matched to the fields by position, so a new field in TableBuiltins needs a value
// at the same place in both this table and kSequences.
const TableBuiltins<CAnimCurve> kCurves{"animcurve",
                                        OBJECT_KIND_ANIMCURVE,
                                        REFTYPE_ANIMCURVE,
                                        AnimCurve_FromValue,
                                        AnimCurveList_Contains,
                                        AnimCurveList_Exists,
                                        AnimCurveList_Remove,
                                        "curve ID or object",
                                        "curve",
                                        "an animcurve ID or struct"};
// Resource_GetSequence is defined further down, after the unnamed namespace, because code beyond
// these built-ins can call it too. It accepts names as well as objects and indices, so
// sequence_destroy does the same.
const TableBuiltins<CSequence> kSequences{
    "sequence",      OBJECT_KIND_SEQUENCE, REFTYPE_SEQUENCE,        Resource_GetSequence, SequenceList_Contains,
    Sequence_Exists, Sequence_Destroy,     "sequence ID or object", "sequence",           "a sequence ID or struct"};

// The first channel named exactly so; -1 when none.
int ChannelIndexByName(const CAnimCurve* curve, const char* name) {
    // Null channels and channels without a name are skipped but still count as positions. With
    // channels {null, "x", "y"}, "y" gives 2. The case must match, and of two equal names the
    // lower index wins.
    for (std::size_t i = 0; i < curve->channels.size(); ++i) {
        const CAnimCurveChannel* c = curve->channels[i];
        if (c && c->name && std::strcmp(c->name->c_str(), name) == 0) return int(i);
    }
    return -1;
}

QF_BUILTIN(F_AnimCurveCreate) {
    Result_Number(result, -1);
    CAnimCurve* curve = AnimCurveList_AddNew();
    if (!curve) {
        Error_Report("animcurve_create() - could not create new curve");
        return;
    }
    // Reached only with a real curve, so the script gets either an object or the -1 set at the
    // top.
    Result_Object(result, curve);
}

QF_BUILTIN(F_AnimCurveDestroy) {
    kCurves.Destroy(result, argc, args);
}
QF_BUILTIN(F_AnimCurveExists) {
    kCurves.Exists(result, argc, args);
}

QF_BUILTIN(F_AnimCurveGet) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("animcurve_get() - requires a curve ID");
        return;
    }
    // The argument may be anything AnimCurve_FromValue accepts; the script gets the curve object
    // itself back, so later calls can pass that instead of the ID.
    CAnimCurve* curve = AnimCurve_FromValue(&args[0]);
    if (!curve) {
        Error_Report("animcurve_get() - specified curve not valid");
        return;
    }
    Result_Object(result, curve);
}

// Takes the curve as an object or an index and the channel as a name or an index. An unknown curve
// index or channel name leaves -1 without a report, while a wrong object or a bad channel index is
// reported.
QF_BUILTIN(F_AnimCurveGetChannel) {
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("animcurve_get_channel() - wrong number of arguments");
        return;
    }
    CAnimCurve* curve;
    if (args[0].Kind() == VALUE_OBJECT) {
        // Covers a null object as well as one of another kind, hence the wording of the message.
        if (!IsObjectOfKind(args[0], OBJECT_KIND_ANIMCURVE)) {
            Error_Report("animcurve_get_channel() - invalid object specified as curve object (either null or wrong "
                         "type)");
            return;
        }
        curve = static_cast<CAnimCurve*>(args[0].pObject);
    } else {
        curve = AnimCurveList_Get(Arg_GetRefIndex(args, 0, REFTYPE_ANIMCURVE, 0, nullptr, true, true));
        if (!curve) return;
    }
    int index;
    if (args[1].Kind() == VALUE_STRING) {
        // A found name always belongs to a non-null channel, since the search skips null ones.
        // That is why only the index path below has to test the slot.
        index = ChannelIndexByName(curve, args[1].GetStringOrEmpty());
        if (index < 0) return;
    } else {
        index = Arg_GetInt32(args, 1);
        // Valid indices run from 0 to size - 1: with 3 channels, 2 passes and 3 is reported. The
        // range test must precede the slot test, which would otherwise read past the vector.
        if (index < 0 || index >= int(curve->channels.size())) {
            Error_Report("animcurve_get_channel() - specified channel index out of range");
            return;
        }
        if (!curve->channels[std::size_t(index)]) {
            Error_Report("animcurve_get_channel() - specified channel is invalid");
            return;
        }
    }
    Result_Object(result, curve->channels[std::size_t(index)]);
}

QF_BUILTIN(F_AnimCurveGetChannelIndex) {
    Result_Number(result, -1);
    if (argc != 2) {
        Error_Report("animcurve_get_channel_index() - wrong number of arguments");
        return;
    }
    const CAnimCurve* curve = AnimCurve_FromValue(&args[0]);
    if (!curve) {
        Error_Report("animcurve_get() - specified curve not valid");
        return;
    }
    if (args[1].Kind() != VALUE_STRING) {
        Error_Report("animcurve_get_channel() - second parameter must be channel name");
        return;
    }
    // A name that isn't found passes straight through as -1, the same number as for a failed call,
    // but with no report.
    Result_Number(result, ChannelIndexByName(curve, args[1].GetStringOrEmpty()));
}

QF_BUILTIN(F_AnimCurveChannelNew) {
    // The new channel is handed straight to the script and not added to a curve here.
    Result_Object(result, new CAnimCurveChannel);
}

QF_BUILTIN(F_AnimCurvePointNew) {
    Result_Object(result, new CCurvePoint);
}

QF_BUILTIN(F_AnimCurveChannelEvaluate) {
    // The fallback is 0 here rather than -1, so a failed call gives a script a usable curve value.
    Result_Number(result, 0);
    if (argc != 2) {
        Error_Report("animcurve_channel_evaluate() - wrong number of arguments");
        return;
    }
    if (!IsObjectOfKind(args[0], OBJECT_KIND_ANIMCURVE_CHANNEL)) {
        Error_Report("animcurve_channel_evaluate() - first parameter is not valid animation curve channel");
        return;
    }
    auto* channel = static_cast<CAnimCurveChannel*>(args[0].pObject);
    // The position is read as a float and handed on as it is; no range is imposed at this point.
    Result_Number(result, AnimCurveChannel_Evaluate(channel, Arg_GetFloat(args, 1)));
}

QF_BUILTIN(F_SequenceCreate) {
    Result_Number(result, -1);
    CSequence* sequence = Sequence_Create();
    if (!sequence) {
        Error_Report("sequence_create() - could not create new sequence");
        return;
    }
    Result_Object(result, sequence);
}

QF_BUILTIN(F_SequenceDestroy) {
    kSequences.Destroy(result, argc, args);
}
QF_BUILTIN(F_SequenceExists) {
    kSequences.Exists(result, argc, args);
}

QF_BUILTIN(F_SequenceGet) {
    Result_Number(result, -1);
    if (argc != 1) Error_Report("sequence_get() - requires a sequence ID");
    // Like the destroy built-in, this goes on after reporting a wrong count and uses the first
    // argument if there is one; without arguments the lookup is skipped and the second report
    // follows.
    CSequence* sequence = argc > 0 ? Resource_GetSequence(&args[0]) : nullptr;
    if (!sequence) {
        Error_Report("sequence_get() - specified sequence not valid");
        return;
    }
    Result_Object(result, sequence);
}

QF_BUILTIN(F_SequenceGetObjects) {
    Result_Number(result, -1);
    if (argc != 1) {
        Error_Report("sequence_get_objects() - wrong number of arguments");
        return;
    }
    const CSequence* sequence = Resource_GetSequence(&args[0]);
    // An invalid sequence leaves -1 with no report from here, unlike sequence_get.
    if (!sequence) return;
    std::vector<int> objects;
    Sequence_GetObjects(sequence, objects);
    // The -1 must be released and the value reset to undefined before an array is made in its
    // place.
    result.Release();
    result.InitUndefined();
    Array_NewValue(result);
    // The signed counter lets the loop end below 0: an empty list starts at -1 and stores nothing,
    // leaving the new array as it is. Each entry keeps its position from the list, written as an
    // object reference rather than a plain number.
    for (int i = int(objects.size()) - 1; i >= 0; --i) {
        RValue e;
        e.InitRef(REFTYPE_OBJECT, objects[std::size_t(i)]);
        Array_StoreElement(result, e, nullptr, i);
    }
}

QF_BUILTIN(F_SequenceInstanceOverrideObject) {
    Result_Number(result, -1);
    if (argc != 3) {
        Error_Report("sequence_instance_override_object() - wrong number of arguments");
        return;
    }
    if (!IsObjectOfKind(args[0], OBJECT_KIND_SEQUENCE_INSTANCE)) {
        Error_Report("sequence_instance_override_object() - specified sequence instance is not valid");
        return;
    }
    auto* instance = static_cast<CSequenceInstance*>(args[0].pObject);
    // Fetched only to make sure the instance still points at an existing sequence; if not, the
    // override is dropped without a report.
    const CSequence* sequence = Sequence_Get(instance->sequenceIndex);
    if (!sequence) return;
    // The object to replace is read as an object reference, the replacement as a plain integer.
    // The result remains -1 even after the override has been applied.
    const int object = Arg_GetRefIndex(args, 1, REFTYPE_OBJECT, Object_Count(), nullptr, false, false);
    const int replacement = Arg_GetInt32(args, 2);
    SequenceInstance_OverrideObject(instance, object, replacement);
}

// A keyframe of the key class of a keyframe type, or its key alone (null for a type without one).
template <class K> ZDObjectBase* Make(bool keyframe) {
    // Both forms are returned through the common base, so one switch serves keyframes and bare key
    // data alike.
    if (keyframe) return new Keyframe<K>;
    return new K;
}
ZDObjectBase* MakeOfType(int type, bool keyframe) {
    // A new key class needs a case here, and that one case covers both built-ins. Types outside
    // the list give null, which NewKey reports.
    switch (type) {
        case kTrackGraphic:
            return Make<CGraphicTrackKey>(keyframe);
        case kTrackAudio:
            return Make<CAudioTrackKey>(keyframe);
        case kTrackReal:
            return Make<CRealTrackKey>(keyframe);
        case kTrackColour:
            return Make<CColorTrackKey>(keyframe);
        case kTrackBool:
            return Make<CBoolTrackKey>(keyframe);
        case kTrackString:
            return Make<CStringTrackKey>(keyframe);
        case kTrackSequence:
            return Make<CSequenceTrackKey>(keyframe);
        case kTrackSpriteFrames:
            return Make<CSpriteFramesTrackKey>(keyframe);
        case kTrackInstance:
            return Make<CInstanceTrackKey>(keyframe);
        case 15: // message events
            return Make<CMessageEventKey>(keyframe);
        case 16: // moments
            return Make<CMomentEventKey>(keyframe);
        case kTrackText:
            return Make<CTextTrackKey>(keyframe);
        case kTrackParticle:
            return Make<CParticleTrackKey>(keyframe);
        default:
            return nullptr;
    }
}
void NewKey(RValue& result, int argc, RValue* args, bool keyframe) {
    Result_Number(result, -1);
    if (argc != 1)
        Error_Report(keyframe ? "sequencekeyframe_new() - requires a type parameter"
                              : "sequencekeyframedata_new() - requires a type parameter");
    // A missing argument is replaced by type -1, so the call ends in the unsupported type report
    // instead of reading args[0].
    ZDObjectBase* made = MakeOfType(argc > 0 ? Arg_GetInt32(args, 0) : -1, keyframe);
    if (!made) {
        Error_Report("Unsupported keyframe type");
        return;
    }
    Result_Object(result, made);
}
QF_BUILTIN(F_SequenceKeyframeNew) {
    NewKey(result, argc, args, true);
}
QF_BUILTIN(F_SequenceKeyframeDataNew) {
    NewKey(result, argc, args, false);
}

QF_BUILTIN(F_SequenceTrackNew) {
    Result_Number(result, -1);
    if (argc != 1) Error_Report("sequencetrack_new() - requires a type parameter");
    // Follows the same pattern as NewKey: -1 stands for a missing type, and a null track is
    // reported as unsupported.
    CSequenceBaseTrack* made = SequenceTrack_Create(argc > 0 ? Arg_GetInt32(args, 0) : -1);
    if (!made) {
        Error_Report("Unsupported track type");
        return;
    }
    Result_Object(result, made);
}

} // namespace

// Accepts an object, a name or an index and returns null for whatever can't be resolved, without
// reporting here. Callers must test for null and choose their own message.
CSequence* Resource_GetSequence(RValue* value) {
    if (!value) return nullptr;
    // An object of another kind, or a null one, ends here with null; it isn't tried as a name or
    // an index.
    if (value->Kind() == VALUE_OBJECT)
        return IsObjectOfKind(*value, OBJECT_KIND_SEQUENCE) ? static_cast<CSequence*>(value->pObject) : nullptr;
    if (value->Kind() == VALUE_STRING) return Sequence_Get(Sequence_FindIndexByName(value->GetStringOrEmpty()));
    return Sequence_Get(Arg_GetRefIndex(value, 0, REFTYPE_SEQUENCE, Sequence_Capacity(), nullptr, false, false));
}

namespace {
struct SequenceRow {
    const char* name;
    BuiltinFunction function;
    // Matches the count the function itself checks for, so change both together.
    int argc;
    bool curve; // an animcurve_* built-in
};
// The resource registrar's run of both families, in its order.
constexpr SequenceRow kSequenceRows[] = {
    {"animcurve_get", F_AnimCurveGet, 1, true},
    {"animcurve_get_channel", F_AnimCurveGetChannel, 2, true},
    {"animcurve_get_channel_index", F_AnimCurveGetChannelIndex, 2, true},
    {"animcurve_channel_evaluate", F_AnimCurveChannelEvaluate, 2, true},
    {"sequence_create", F_SequenceCreate, 0, false},
    {"sequence_destroy", F_SequenceDestroy, 1, false},
    {"sequence_get", F_SequenceGet, 1, false},
    {"sequence_exists", F_SequenceExists, 1, false},
    {"animcurve_create", F_AnimCurveCreate, 0, true},
    {"animcurve_destroy", F_AnimCurveDestroy, 1, true},
    {"animcurve_exists", F_AnimCurveExists, 1, true},
    {"animcurve_channel_new", F_AnimCurveChannelNew, 0, true},
    {"animcurve_point_new", F_AnimCurvePointNew, 0, true},
    {"sequence_keyframe_new", F_SequenceKeyframeNew, 1, false},
    {"sequence_keyframedata_new", F_SequenceKeyframeDataNew, 1, false},
    {"sequence_track_new", F_SequenceTrackNew, 1, false},
    {"sequence_get_objects", F_SequenceGetObjects, 1, false},
    {"sequence_instance_override_object", F_SequenceInstanceOverrideObject, 3, false},
};
// The curve flag picks which of the two switches decides a row: with (true, false),
// sequence_create is added and animcurve_get is skipped. Rows go in table order, so a single
// family keeps its relative order.
void AddSequenceRows(bool sequences, bool curves) {
    for (const SequenceRow& r : kSequenceRows)
        if (r.curve ? curves : sequences) Function_Add(r.name, r.function, r.argc, false);
}
} // namespace

void Function_SequenceAnimCurve_Register() {
    // Adds every row, both families interleaved as in the table; the two functions below each add
    // one family alone.
    AddSequenceRows(true, true);
}

void Function_Sequence_Register() {
    AddSequenceRows(true, false);
}

void Function_AnimCurve_Register() {
    AddSequenceRows(false, true);
}

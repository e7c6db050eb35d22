// The sequence element built-ins: make, destroy and find sequence elements, their transform
// (whose setters mark the element so that the next update evaluates it even paused), and the
// playback controls that reach through the element to its sequence instance.
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Run/Run_Room.h"
#include "Files/Sequence/Sequence_Services.h"

namespace layer_sequence {
namespace {

// Bits or-ed into an element's changeMask to record which part a script changed. They share one
// word, so each must stay a distinct single bit. Setters only ever add bits here; nothing in these
// built-ins clears them.
constexpr std::uint64_t kMaskAngle = 0x100, kMaskPosition = 0x4000, kMaskScale = 0x8000;
// The 1 is widened to 64 bits before the shift, because shifting a plain 32-bit int by 48 is
// undefined.
constexpr std::uint64_t kMaskHead = std::uint64_t{1} << 48;

// Accepts only the exact count. Callers store their fallback result first, so a bare return after
// a false answer still leaves the script a defined value.
bool Count(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

// The sequence element argument 0 names in the target room; none for another kind or one queued
// for destruction.
CLayerSequenceElement* ElementArg(RValue* args) {
    const std::int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    CLayerElement* e = room ? Layer_FindElement(room, id, nullptr) : nullptr;
    // The kind test has to come before the static_cast, which checks nothing at run time; an id of
    // another kind of element would otherwise be read with the wrong layout.
    return e && e->kind == kLayerElementSequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}
// Goes from the element to its instance by the stored handle. The optional out parameter is
// written in every case, so it can hold a valid element while the returned instance is null. A
// non-null instance implies a non-null element, which F_HeadPos relies on.
CSequenceInstance* InstanceArg(RValue* args, CLayerSequenceElement** element = nullptr) {
    CLayerSequenceElement* e = ElementArg(args);
    if (element) *element = e;
    return e ? SequenceInstance_Get(e->sequenceInstance) : nullptr;
}

// The values double as indexes into kFields, so the order here and the order of the rows there
// must change together.
enum class Field { X, Y, XScale, YScale, Angle };
// The names here serve only the messages. The names scripts call are listed again in the
// registration table at the end, so a rename has to be made in both places.
struct FieldRow {
    const char* setter;
    const char* getter;
    std::uint64_t mask;
};
constexpr FieldRow kFields[] = {
    {"layer_sequence_x", "layer_sequence_get_x", kMaskPosition},
    {"layer_sequence_y", "layer_sequence_get_y", kMaskPosition},
    {"layer_sequence_xscale", "layer_sequence_get_xscale", kMaskScale},
    {"layer_sequence_yscale", "layer_sequence_get_yscale", kMaskScale},
    {"layer_sequence_angle", "layer_sequence_get_angle", kMaskAngle},
};
// Returns a reference so that the setter and the getter share one mapping from Field to member.
// Angle leaves the switch and takes the final return, which gives every path a value.
float& FieldOf(CLayerSequenceElement* e, Field f) {
    switch (f) {
        case Field::X:
            return e->x;
        case Field::Y:
            return e->y;
        case Field::XScale:
            return e->xscale;
        case Field::YScale:
            return e->yscale;
        case Field::Angle:
            break;
    }
    return e->angle;
}

// One body for all the transform setters, with the field fixed at compile time. The result stays
// -1 even when the write succeeds, so a script can't tell success from it.
template <Field F> void F_Set(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    const FieldRow& row = kFields[int(F)];
    if (!Count(argc, 2, row.setter)) return;
    CLayerSequenceElement* e = ElementArg(args);
    if (!e) {
        Warning_Report("%s() - invalid sequence element specified", row.setter);
        return;
    }
    FieldOf(e, F) = Arg_GetFloat(args, 1);
    // x and y share the position bit and both scales share the scale bit: setting x and then
    // yscale on an unmarked element leaves 0x4000 | 0x8000 = 0xC000. The bit is set even if the
    // new value equals the old one.
    e->changeMask |= row.mask;
}
// Unlike the setter, this gives no warning for an unknown element: the script just gets -1, which
// is also a legal coordinate or scale.
template <Field F> void F_Get(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, -1);
    if (!Count(argc, 1, kFields[int(F)].getter)) return;
    if (CLayerSequenceElement* e = ElementArg(args)) Result_Number(result, FieldOf(e, F));
}

// Arguments are layer, x, y, sequence. Both lookups finish before an element is taken, so a failed
// call has nothing to give back.
QF_BUILTIN(F_Create) {
    Result_Number(result, -1);
    if (!Count(argc, 4, "layer_sequence_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = Layer_FromArg(room, args, 0);
    if (!layer) {
        Error_Report("layer_sequence_create() - could not find specified layer in current room");
        return;
    }
    CSequence* sequence = Resource_GetSequence(&args[3]);
    if (!sequence) {
        Error_Report("layer_sequence_create() - couldn't find specified sequence\n");
        return;
    }
    auto* e = static_cast<CLayerSequenceElement*>(LayerElement_Take(kLayerElementSequence));
    e->x = float(Arg_GetReal(args, 1));
    e->y = float(Arg_GetReal(args, 2));
    e->sequence = sequence->index;
    // The id is assigned before insertion, so the element is already identifiable when it joins
    // the layer.
    e->id = LayerElement_NextId();
    Layer_InsertElement(room, layer, e, false);
    // Runtime state is set up only when the target is the running room; for another target room
    // the element is just inserted.
    if (room == Run_Room) Layer_InitElementRuntime(room, layer, e);
    Result_Number(result, e->id);
}

QF_BUILTIN(F_Destroy) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_sequence_destroy")) return;
    // The lookup is spelled out instead of using ElementArg because the room itself is needed
    // below, to choose between the two ways of removal.
    const std::int32_t id = Arg_GetInt32(args, 0);
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayerElement* found = Layer_FindElement(room, id, nullptr);
    auto* e = found && found->kind == kLayerElementSequence ? static_cast<CLayerSequenceElement*>(found) : nullptr;
    // The event goes out before either removal, while the element still leads to its instance.
    if (e) SequenceInstance_FireEvent(SequenceInstance_Get(e->sequenceInstance), 1, 0);
    if (room != Run_Room) {
        Layer_RemoveElementById(room, id, true, false, true);
        return;
    }
    // In the running room the element is only queued, so it isn't unlinked during this call; in
    // another room it is removed at once.
    if (e) Layer_QueueElementDestroy(e);
}

QF_BUILTIN(F_Exists) {
    Result_Number(result, 0);
    if (!Count(argc, 2, "layer_sequence_exists")) return;
    CLayer* layer = Layer_FromArg(Layer_GetTargetRoom(), args, 0);
    // An undefined id answers 0 here, before any conversion to an integer is tried.
    if (!layer || args[1].Kind() == VALUE_UNDEFINED) return;
    const std::int32_t id = Arg_GetInt32(args, 1);
    // Only the given layer is searched, so an element on another layer gives 0. The first id match
    // decides, and gives 0 if it is of another kind.
    for (CLayerElement* e = layer->first; e; e = e->next)
        if (e->id == id) {
            Result_Number(result, e->kind == kLayerElementSequence ? 1 : 0);
            return;
        }
}

QF_BUILTIN(F_HeadPos) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_sequence_headpos")) return;
    CLayerSequenceElement* e = nullptr;
    CSequenceInstance* inst = InstanceArg(args, &e);
    if (!inst) return;
    const CSequence* s = Sequence_Get(inst->sequenceIndex);
    float p = Arg_GetFloat(args, 1);
    // Written as a negated comparison so that NaN also becomes 0, along with negatives.
    if (!(p > 0)) p = 0;
    // Caps the position at the length itself: with length 60, 75 becomes 60 and 59.5 stays. If the
    // sequence can't be found, there is no upper limit.
    if (s && !(s->length > p)) p = s->length;
    // Both heads move together, leaving no distance between them after the jump. The element is
    // marked only if one of them really changes, so repeating the same position costs no extra
    // evaluation.
    if (inst->head != p || inst->previousHead != p) {
        inst->head = inst->previousHead = p;
        e->changeMask |= kMaskHead;
    }
}

QF_BUILTIN(F_HeadDir) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_sequence_headdir")) return;
    if (CSequenceInstance* inst = InstanceArg(args)) {
        const float d = Arg_GetFloat(args, 1);
        // Only the sign counts: 0.25 gives 1 and -3 gives -1. Zero or NaN matches neither test and
        // leaves the direction as it was.
        if (d > 0) inst->direction = 1;
        if (d < 0) inst->direction = -1;
    }
}

QF_BUILTIN(F_SpeedScale) {
    Result_Number(result, -1);
    if (!Count(argc, 2, "layer_sequence_speedscale")) return;
    // Stored as given, with no clamping.
    if (CSequenceInstance* inst = InstanceArg(args)) inst->speedScale = Arg_GetFloat(args, 1);
}

QF_BUILTIN(F_Pause) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_sequence_pause")) return;
    SequenceInstance_Pause(InstanceArg(args));
}

QF_BUILTIN(F_Play) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_sequence_play")) return;
    CSequenceInstance* inst = InstanceArg(args);
    if (!inst) return;
    SequenceInstance_Play(inst);
    // An instance that hasn't finished keeps its head position; only a finished one is rewound
    // below.
    if (!inst->finished) return;
    // The restart point depends on direction: with length 60, backward play restarts at 59 and
    // forward play at 0. If the sequence can't be found on the backward path, the head stays put,
    // yet finished is still cleared.
    if (inst->direction < 0) {
        if (const CSequence* s = Sequence_Get(inst->sequenceIndex)) inst->head = inst->previousHead = s->length - 1;
    } else {
        inst->head = inst->previousHead = 0;
    }
    inst->finished = false;
}

// The instance getters: what each reads, and what it answers when there is no instance.
enum class Query { HeadPos, HeadDir, SpeedScale, Length, Paused, Finished };
struct QueryRow {
    const char* name;
    // Also the answer to a wrong argument count. Direction falls back to 1, since -1 would read as
    // backward play.
    double fallback;
};
constexpr QueryRow kQueries[] = {
    {"layer_sequence_get_headpos", -1}, {"layer_sequence_get_headdir", 1}, {"layer_sequence_get_speedscale", -1},
    {"layer_sequence_get_length", -1},  {"layer_sequence_is_paused", -1},  {"layer_sequence_is_finished", -1},
};
template <Query Q> void F_Query(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    Result_Number(result, kQueries[int(Q)].fallback);
    if (!Count(argc, 1, kQueries[int(Q)].name)) return;
    CSequenceInstance* inst = InstanceArg(args);
    if (!inst) return;
    switch (Q) {
        case Query::HeadPos:
            return Result_Number(result, inst->head);
        case Query::HeadDir:
            return Result_Number(result, inst->direction);
        case Query::SpeedScale:
            return Result_Number(result, inst->speedScale);
        case Query::Length:
            // The length belongs to the sequence, not the instance, so a failed lookup leaves the
            // fallback in place.
            if (const CSequence* s = Sequence_Get(inst->sequenceIndex)) Result_Number(result, s->length);
            return;
        case Query::Paused:
            return Result_Number(result, inst->paused ? 1 : 0);
        case Query::Finished:
            return Result_Number(result, inst->finished ? 1 : 0);
    }
}

QF_BUILTIN(F_GetInstance) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_sequence_get_instance")) return;
    if (CSequenceInstance* inst = InstanceArg(args)) {
        // The result already holds the number -1, so it is released before being initialised again
        // as an object. Without an instance, that number is what the script receives.
        result.Release();
        result.InitObject(inst);
    }
}

QF_BUILTIN(F_GetSequence) {
    Result_Number(result, -1);
    if (!Count(argc, 1, "layer_sequence_get_sequence")) return;
    CSequenceInstance* inst = InstanceArg(args);
    // Reaches the sequence through the instance, not through the element's own sequence index, so
    // an element without an instance gives -1.
    if (CSequence* s = inst ? Sequence_Get(inst->sequenceIndex) : nullptr) {
        result.Release();
        result.InitObject(s);
    }
}

} // namespace
} // namespace layer_sequence

// Hands each row to the sink in table order. The array is local and gone on return, but the names
// are string literals and outlive it.
void Function_LayerSequence_Register(BuiltinRowSink add) {
    using namespace layer_sequence;
    struct Row {
        const char* name;
        BuiltinFunction function;
        // Must agree with the count each function checks for itself through Count.
        int argc;
    };
    const Row rows[] = {
        {"layer_sequence_create", &F_Create, 4},
        {"layer_sequence_destroy", &F_Destroy, 1},
        {"layer_sequence_exists", &F_Exists, 2},
        {"layer_sequence_x", &F_Set<Field::X>, 2},
        {"layer_sequence_y", &F_Set<Field::Y>, 2},
        {"layer_sequence_xscale", &F_Set<Field::XScale>, 2},
        {"layer_sequence_yscale", &F_Set<Field::YScale>, 2},
        {"layer_sequence_angle", &F_Set<Field::Angle>, 2},
        {"layer_sequence_get_x", &F_Get<Field::X>, 1},
        {"layer_sequence_get_y", &F_Get<Field::Y>, 1},
        {"layer_sequence_get_xscale", &F_Get<Field::XScale>, 1},
        {"layer_sequence_get_yscale", &F_Get<Field::YScale>, 1},
        {"layer_sequence_get_angle", &F_Get<Field::Angle>, 1},
        {"layer_sequence_headpos", &F_HeadPos, 2},
        {"layer_sequence_headdir", &F_HeadDir, 2},
        {"layer_sequence_speedscale", &F_SpeedScale, 2},
        {"layer_sequence_pause", &F_Pause, 1},
        {"layer_sequence_play", &F_Play, 1},
        {"layer_sequence_get_headpos", &F_Query<Query::HeadPos>, 1},
        {"layer_sequence_get_headdir", &F_Query<Query::HeadDir>, 1},
        {"layer_sequence_get_speedscale", &F_Query<Query::SpeedScale>, 1},
        {"layer_sequence_get_length", &F_Query<Query::Length>, 1},
        {"layer_sequence_is_paused", &F_Query<Query::Paused>, 1},
        {"layer_sequence_is_finished", &F_Query<Query::Finished>, 1},
        {"layer_sequence_get_instance", &F_GetInstance, 1},
        {"layer_sequence_get_sequence", &F_GetSequence, 1},
    };
    for (const Row& r : rows) add(r.name, r.function, r.argc);
}

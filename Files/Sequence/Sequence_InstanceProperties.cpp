// The script properties of a sequence instance ("SequenceInstance"): its sequence, head, direction,
// speed, volume and state, the element that plays it and the maps of the event being run, as
// native getters and setters on one shared prototype.
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/ObjectKinds.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Layers.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Sequence/Sequence_PropertyAccess.h"
#include "Files/Sequence/Sequence_Services.h"

#include <cmath>

namespace sequence_instance_properties {
namespace {
using namespace sequence_property;

CSequenceInstance* Instance(CInstance* self) {
    return Self<CSequenceInstance>(self);
}
// The single-value getters run this guard first, and the setters run the one below. When it
// returns true the accessor returns at once, leaving the instance and the result as they were.
bool RefuseGet(int argc, RValue** argv) {
    return RefuseIndex(GetIndex(argc, argv));
}
bool RefuseSet(RValue** argv) {
    return RefuseIndex(SetIndex(argv));
}
// Reads the number directly when the value is already a real and converts the other kinds through
// ToReal.
double Real(const RValue* v) {
    return v->Kind() == VALUE_REAL ? v->val : v->ToReal();
}

RValue& GetSequence(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseGet(argc, argv)) return result;
    // The instance stores an index, so the object is looked up on each read. When the lookup finds
    // nothing, the script gets the bare index back instead of an object.
    const int index = Instance(self)->sequenceIndex;
    if (CSequence* s = Sequence_Get(index)) {
        result.Release();
        result.InitObject(s);
        return result;
    }
    return Number(result, index);
}
// Takes either a sequence object or a sequence index. A null object, an object of another kind or
// an unknown index prints a message and leaves the instance on its present sequence.
RValue& SetSequence(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseSet(argv)) return result;
    CSequenceInstance* inst = Instance(self);
    const RValue& v = *argv[0];
    CSequence* s = nullptr;
    if (v.Kind() == VALUE_OBJECT) {
        if (!v.pObject) {
            g_OutputConsole->Output("sequence property - invalid sequence specified\n");
            return result;
        }
        if (v.pObject->m_objectKind != OBJECT_KIND_SEQUENCE) {
            g_OutputConsole->Output("sequence property - specified object is not a sequence\n");
            return result;
        }
        s = static_cast<CSequence*>(v.pObject);
    } else {
        s = Sequence_Get(v.ToInt32());
        if (!s) {
            g_OutputConsole->Output("sequence property - specified sequence does not exist\n");
            return result;
        }
    }
    // Both forms end in the index of the sequence that was found, which is what GetSequence and
    // the head limit in Set look up later.
    inst->sequenceIndex = s->index;
    GC_WriteBarrier(inst, s);
    g_OutputConsole->Output("setting sequence ID %d!!!\n", s->index);
    return result;
}

// Selects the member that Get and Set work on at compile time, so each property gets its own
// function pointer for the table. Paused and Finished are used with Get alone.
enum class Field { Head, Direction, Speed, Volume, Paused, Finished };
template <Field F> RValue& Get(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseGet(argc, argv)) return result;
    const CSequenceInstance* i = Instance(self);
    switch (F) {
        case Field::Head:
            return Number(result, i->head);
        case Field::Direction:
            return Number(result, i->direction);
        case Field::Speed:
            return Number(result, i->speedScale);
        case Field::Volume:
            return Number(result, i->volume);
        case Field::Paused:
            return Number(result, i->paused ? 1 : 0);
        case Field::Finished:
            return Number(result, i->finished ? 1 : 0);
    }
    return result;
}
template <Field F> RValue& Set(CInstance* self, CInstance*, RValue& result, int, RValue** argv) {
    if (RefuseSet(argv)) return result;
    CSequenceInstance* i = Instance(self);
    const double v = Real(argv[0]);
    switch (F) {
        case Field::Head: {
            float p = float(v);
            // Written as a negated comparison so that a head that is not a number also becomes 0,
            // since every comparison with NaN is false.
            if (!(p > 0)) p = 0;
            // The upper limit needs the sequence; without one only the lower limit applies. With a
            // length of 60, setting 75 stores 60 and setting -5 stores 0.
            if (const CSequence* s = Sequence_Get(i->sequenceIndex))
                if (!(p < s->length)) p = s->length;
            // Both positions move together, so a jump made by script leaves no distance between
            // the previous head and the current one.
            i->head = i->previousHead = p;
            break;
        }
        case Field::Direction:
            // Only the sign counts: 0.5 stores 1 and -3 stores -1, while 0 leaves the direction as
            // it was, so the member never becomes 0 here.
            if (v > 0) i->direction = 1;
            if (v < 0) i->direction = -1;
            break;
        case Field::Speed:
            i->speedScale = float(v);
            break;
        case Field::Volume:
            // Negative volumes, and a value that is not a number, become 0. There is no upper
            // limit.
            i->volume = v > 0 ? float(v) : 0.0f;
            break;
        default:
            break;
    }
    return result;
}

RValue& GetActiveTracks(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    // This value is a list, so an index is handed on to the lookup instead of being refused.
    return TrackEvalNode_GetSiblings(Self<CSequenceInstance>(self)->evalRoot, result, GetIndex(argc, argv));
}

RValue& GetElementId(CInstance* self, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseGet(argc, argv)) return result;
    return Number(result, SequenceInstance_ElementId(Instance(self)));
}
// This getter and the next read globals and ignore the instance, so every sequence instance
// reports the same map at a given moment.
RValue& GetAsyncLoad(CInstance*, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseGet(argc, argv)) return result;
    return Number(result, g_AsyncLoadId);
}
RValue& GetEventData(CInstance*, CInstance*, RValue& result, int argc, RValue** argv) {
    if (RefuseGet(argc, argv)) return result;
    return Number(result, g_SequenceEventDataMap);
}

// Each row is name, getter, setter; nullptr in the last column means the property has no setter.
const ObjectMethodEntry kRows[] = {
    {"sequence", GetSequence, SetSequence},
    {"headPosition", Get<Field::Head>, Set<Field::Head>},
    {"headDirection", Get<Field::Direction>, Set<Field::Direction>},
    {"speedScale", Get<Field::Speed>, Set<Field::Speed>},
    {"volume", Get<Field::Volume>, Set<Field::Volume>},
    {"paused", Get<Field::Paused>, nullptr},
    {"finished", Get<Field::Finished>, nullptr},
    {"activeTracks", GetActiveTracks, nullptr},
    {"elementID", GetElementId, nullptr},
    {"async_load", GetAsyncLoad, nullptr},
    {"event_data", GetEventData, nullptr},
};
ZDObjectBase* s_prototype = nullptr;
} // namespace
} // namespace sequence_instance_properties

// Finds the layer element that plays the instance by searching the room, since the link runs from
// element to instance. The last answer is kept in elementIdCache; without a room in play the cache
// is reset to -1.
int SequenceInstance_ElementId(CSequenceInstance* instance) {
    CRoom* room = Room_InPlay();
    if (!instance || !room) {
        if (instance) instance->elementIdCache = -1;
        return -1;
    }
    auto plays = [&](CLayerElement* e) {
        // The kind has to be tested before the cast, because only a sequence element has a
        // sequenceInstance to compare.
        return e && e->kind == kLayerElementSequence &&
               static_cast<CLayerSequenceElement*>(e)->sequenceInstance == instance->id;
    };
    // A remembered id is trusted only after checking that the element still exists in this room
    // and still plays this instance. Otherwise the full search below runs.
    if (instance->elementIdCache != -1 && plays(Layer_FindElement(room, instance->elementIdCache, nullptr)))
        return instance->elementIdCache;
    for (CLayer* l = room->layers.first; l; l = l->next)
        for (CLayerElement* e = l->first; e; e = e->next)
            if (plays(e)) return instance->elementIdCache = e->id;
    // Storing -1 makes the next call search again, so an element added later is found.
    return instance->elementIdCache = -1;
}

void SequenceInstance_SetupProperties(CSequenceInstance* instance) {
    using namespace sequence_instance_properties;
    sequence_property::ForgetStalePrototype(s_prototype, "SequenceInstancePrototype");
    instance->SetupPrototype(&s_prototype, "SequenceInstance", "SequenceInstancePrototype", kRows,
                             int(sizeof kRows / sizeof kRows[0]));
}

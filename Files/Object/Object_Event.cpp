// The event dispatcher: every event of every instance passes through PerformEvent, which applies
// the pending-room filter, finds the handler in the object's event map (inherited handlers are
// already there), keeps the nesting under its limit and sets the current-event globals around it.
#include "Files/Code/CodeTable.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Script/Script.h"

std::int32_t Event_CurrentType = -1;
std::int32_t Event_CurrentSubtype = -1;
std::int32_t Event_CurrentObject = -1;
std::int32_t Event_Depth = 0;
std::int64_t g_EventPerformAllVisits = 0;

// The flag that makes relative action arguments; every handler starts with it clear.
bool g_ArgumentRelative = false;

namespace {
// Puts the current-event globals back however the handler is left, so an exception caught by a
// script try around an inherited or performed event leaks nothing.
struct EventGlobalsScope {
    std::int32_t type, subtype, object;
    explicit EventGlobalsScope(int t, int s, int o)
        : type(Event_CurrentType), subtype(Event_CurrentSubtype), object(Event_CurrentObject) {
        Event_CurrentType = t;
        Event_CurrentSubtype = s;
        Event_CurrentObject = o;
    }
    ~EventGlobalsScope() {
        Event_CurrentType = type;
        Event_CurrentSubtype = subtype;
        Event_CurrentObject = object;
    }
    EventGlobalsScope(const EventGlobalsScope&) = delete;
    EventGlobalsScope& operator=(const EventGlobalsScope&) = delete;
};

// The same for a dispatch, which also counts one nesting level (taken before the scope is made).
struct EventScope : EventGlobalsScope {
    using EventGlobalsScope::EventGlobalsScope;
    ~EventScope() { --Event_Depth; }
};

// Types that still run on a kept instance while a room change is pending: Create, Destroy,
// Alarm, Other and PreCreate.
constexpr std::uint32_t kEventPendingTypes = 0x4087;

// The handler's code run with relative arguments off. Kept inline into every dispatch: a pass
// runs it for thousands of instances a frame, and each call level costs more than the work. A
// compiled event is called straight, as the code runner would call it (with the runner off there
// is no compiled event, and the runner runs nothing either).
[[gnu::always_inline]] inline void Event_RunCode(CInstance* self, CInstance* other, CCode* code) {
    struct RelativeScope {
        bool saved = g_ArgumentRelative;
        RelativeScope() { g_ArgumentRelative = false; }
        ~RelativeScope() { g_ArgumentRelative = saved; }
    } relative;
    if (const CompiledEventFunction compiled = Code_CompiledEvent(code)) {
        Code_RunCompiledEvent(compiled, self, other);
        return;
    }
    RValue result;
    result.InitUndefined();
    Code_RunReportingError(self, other, code, &result, 0);
}

[[gnu::always_inline]] inline bool Event_RunHandler(CInstance* self, CInstance* other, CEvent* event, int type,
                                                    int subtype) {
    ++Event_Depth;
    if (Event_Depth > kEventDepthLimit) {
        --Event_Depth;
        Error_Report("PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
        return true;
    }
    EventScope scope(type, subtype, event->owner);
    if (event->code) Event_RunCode(self, other, event->code);
    return true;
}

// Steps 2-3 of the dispatch for a type other than Clean Up: whether the instance takes an event
// of this type now.
[[gnu::always_inline]] inline bool Event_InstanceAdmitsOther(const CInstance* self, int type, bool force) {
    // 2. Nothing without a room
    if (!Run_Room) return false;
    // 3. A pending room change filters the events
    const std::uint32_t f = self->m_instanceFlags;
    if (g_PendingRoom != kRoomNone && !force && !(f & kInstanceExempt)) {
        if (!(f & kInstancePersistent) && !Room_IsPersistent(Run_Room)) return false;
        if (type < 0 || type > 14 || !((kEventPendingTypes >> type) & 1u)) return false;
    }
    return true;
}

// Steps 2-3 of the dispatch: whether the instance takes an event of this type now.
[[gnu::always_inline]] inline bool Event_InstanceAdmits(const CInstance* self, int type, bool force) {
    if (type != EVENT_CLEANUP) return Event_InstanceAdmitsOther(self, type, force);
    // 2. Nothing without a room
    if (!Run_Room) return false;
    // 3. Clean Up only for fully created instances
    return !g_ErrorRaised.load() && (self->m_instanceFlags & kInstanceCreated);
}
} // namespace

void CEvent::Execute(CInstance* self, CInstance* other) {
    Event_RunCode(self, other, code);
}

bool PerformEvent(ZDObjectBase* selfObject, ZDObjectBase* otherObject, int objectIndex, int type, int subtype,
                  bool force) {
    // 1. Only instances receive events
    if (!selfObject || selfObject->ObjectKind() != OBJECT_KIND_INSTANCE) {
        Error_Report("Attempt to dispatch event on non-instance object");
        return false;
    }
    auto* self = static_cast<CInstance*>(selfObject);
    if (!Event_InstanceAdmits(self, type, force)) return false;
    // 4. The handler of the object (or its ancestors)
    CObject* object = Object_Find(objectIndex);
    if (!object) return true;
    CEvent* event = object->FindEvent(type, subtype);
    if (!event) return true;
    // 5. - 8. Other, then the handler run
    CInstance* other = (otherObject && otherObject->ObjectKind() == OBJECT_KIND_INSTANCE)
                           ? static_cast<CInstance*>(otherObject)
                           : reinterpret_cast<CInstance*>(otherObject);
    return Event_RunHandler(self, other, event, type, subtype);
}

bool Event_Perform(CInstance* self, CInstance* other, int type, int subtype) {
    if (!self) return false;
    try {
        return PerformEvent(self, other, self->m_objectIndex, type, subtype, false);
    } catch (const ZDQFLException& e) {
        Exception_ReportUnhandled(e.Value());
    }
    return false;
}

namespace {
// The series' steps, on a state that Event_PerformListed keeps in its own frame and EventSeries
// in the object.
[[gnu::always_inline]] inline void Series_BeginOn(EventSeriesState& s, CObject* object, int objectIndex, int type,
                                                  int subtype) {
    s.objectIndex = objectIndex, s.type = type, s.subtype = subtype;
    s.object = object;
    s.event = s.object ? s.object->FindEvent(type, subtype) : nullptr;
    s.code = s.event ? s.event->code : nullptr;
    s.compiled = Code_CompiledEvent(s.code);
    s.owner = s.event ? s.event->owner : -1;
    s.direct = Event_Depth + 1 <= kEventDepthLimit;
    s.depth = Event_Depth;
    s.savedType = Event_CurrentType;
    s.savedSubtype = Event_CurrentSubtype;
    s.savedObject = Event_CurrentObject;
    s.savedRelative = g_ArgumentRelative;
}

[[gnu::always_inline]] inline void Series_Begin(EventSeriesState& s, int objectIndex, int type, int subtype) {
    Series_BeginOn(s, Object_Find(objectIndex), objectIndex, type, subtype);
}

// Puts the state back as it was when the series began (nothing outside the handlers changes it
// meanwhile, so this is right whether or not a handler ran since).
[[gnu::always_inline]] inline void Series_Settle(const EventSeriesState& s) {
    Event_Depth = s.depth;
    Event_CurrentType = s.savedType;
    Event_CurrentSubtype = s.savedSubtype;
    Event_CurrentObject = s.savedObject;
    g_ArgumentRelative = s.savedRelative;
}

// What a handler may have left changed, set again before each one.
[[gnu::always_inline]] inline void Series_Enter(const EventSeriesState& s) {
    Event_Depth = s.depth + 1;
    Event_CurrentType = s.type;
    Event_CurrentSubtype = s.subtype;
    Event_CurrentObject = s.owner;
    g_ArgumentRelative = false;
}

// The handler run on self, when self is of the series' object and within the nesting limit:
// steps 1 and 4 of the dispatch hold already (a CInstance is an instance for good, and the
// handler is found). Anything else goes the whole way.
[[gnu::always_inline]] inline void Series_Perform(EventSeriesState& s, CInstance* self) {
    if (self->m_objectIndex != s.objectIndex || !s.direct) {
        Series_Settle(s);
        Event_Perform(self, self, s.type, s.subtype);
        return;
    }
    if (!s.event || !Event_InstanceAdmits(self, s.type, false) || !s.code) return;
    Series_Enter(s);
    try {
        if (s.compiled) {
            Code_RunCompiledEvent(s.compiled, self, self);
        } else {
            RValue result;
            result.InitUndefined();
            Code_RunReportingError(self, self, s.code, &result, 0);
        }
    } catch (const ZDQFLException& e) {
        Series_Settle(s);
        Exception_ReportUnhandled(e.Value());
    }
}

// Series_Perform when the series' handler is a compiled event, the series is within the nesting
// limit and its type is not Clean Up: what holds for the whole series is not tested again.
[[gnu::always_inline]] inline void Series_PerformCompiled(EventSeriesState& s, CInstance* self) {
    if (self->m_objectIndex != s.objectIndex) {
        Series_Settle(s);
        Event_Perform(self, self, s.type, s.subtype);
        return;
    }
    if (!Event_InstanceAdmitsOther(self, s.type, false)) return;
    Series_Enter(s);
    try {
        Code_RunCompiledEvent(s.compiled, self, self);
    } catch (const ZDQFLException& e) {
        Series_Settle(s);
        Exception_ReportUnhandled(e.Value());
    }
}
} // namespace

EventSeries::EventSeries(int objectIndex, int type, int subtype) {
    Series_Begin(m_state, objectIndex, type, subtype);
}

EventSeries::~EventSeries() {
    Series_Settle(m_state);
}

void EventSeries::Perform(CInstance* self) {
    Series_Perform(m_state, self);
}

namespace {
constexpr std::size_t kFetchAhead = 16;

// The object's own list as arrays of its nodes and of their instances, taken again only after a
// list has changed. The instances' array is padded at the end with copies of the last one, so
// that a walk can fetch ahead without a test.
void Object_TakePassList(CObject* object) {
    if (object->passNodesTaken == g_ObjectInstanceListChanges + 1) return;
    std::vector<CObjectInstanceNode*>& nodes = object->passNodes;
    std::vector<CInstance*>& instances = object->passInstances;
    nodes.clear();
    instances.clear();
    object->passHasEmptyNode = false;
    for (CObjectInstanceNode* n = object->ownInstances.first; n; n = n->next) {
        nodes.push_back(n);
        instances.push_back(n->instance);
        if (!n->instance) object->passHasEmptyNode = true;
    }
    if (!instances.empty()) instances.insert(instances.end(), kFetchAhead, instances.back());
    object->passNodesTaken = g_ObjectInstanceListChanges + 1;
}

// With Compiled the series' handler is a compiled event within the nesting limit, for a type
// other than Clean Up, and each instance goes through Series_PerformCompiled; the array has no
// empty node then.
template <bool Compiled> [[gnu::always_inline]] inline void Listed_Run(EventSeriesState& s, CInstance* i) {
    if constexpr (Compiled)
        Series_PerformCompiled(s, i);
    else
        Series_Perform(s, i);
}

// The walk of Event_PerformListed. While no list changes, the
// instances come from the array, and the walk fetches ahead: the instance's first line (its
// member map pointer) and its hot line a step of kFetchAhead on, the member map half a step on
// (read from what was fetched before). The node after each one is the next in the node array as
// long as no list has changed, which is what the node's link would give; after a change the walk
// goes on along the links from the node after the one whose handler changed it, as a plain walk
// that reads the next link before each handler would.
template <bool Compiled> [[gnu::always_inline]] inline void Listed_Walk(EventSeriesState& s, std::int64_t v) {
    const CObject* object = s.object;
    const std::size_t count = object->passNodes.size();
    CObjectInstanceNode* const* nodes = object->passNodes.data();
    CInstance* const* instances = object->passInstances.data();
    const std::uint64_t changes = g_ObjectInstanceListChanges;
    std::size_t k = 0;
    for (; k < count; ++k) {
        const CInstance* soon = instances[k + kFetchAhead];
        __builtin_prefetch(soon);
        __builtin_prefetch(&soon->m_instanceFlags);
        const CInstance* nearer = instances[k + kFetchAhead / 2];
        if (Compiled || nearer) __builtin_prefetch(nearer->m_pMembers);
        CInstance* i = instances[k];
        if ((Compiled || i) && !Instance_PassSkips(i, v)) Listed_Run<Compiled>(s, i);
        if (g_ObjectInstanceListChanges != changes) break;
    }
    if (k >= count) return;
    CObjectInstanceNode* next = k + 1 < count ? nodes[k + 1] : nullptr;
    for (CObjectInstanceNode* n = next; n; n = next) {
        next = n->next;
        CInstance* i = n->instance;
        if (i && !Instance_PassSkips(i, v)) Listed_Run<Compiled>(s, i);
    }
}
} // namespace

void Event_PerformListed(int objectIndex, int type, int subtype, std::int64_t v) {
    // A listed object without instances of its own runs nothing, and a series settles the state
    // back to what it found: the step passes of a room that holds a few of the program's objects
    // look up no event and no code for the rest.
    CObject* object = Object_Find(objectIndex);
    if (!object || !object->ownInstances.first) return;
    EventSeriesState s;
    Series_BeginOn(s, object, objectIndex, type, subtype);
    struct End {
        const EventSeriesState& s;
        ~End() { Series_Settle(s); }
    } end{s};
    Object_TakePassList(s.object);
    if (s.direct && s.event && s.code && s.compiled && type != EVENT_CLEANUP && !s.object->passHasEmptyNode)
        Listed_Walk<true>(s, v);
    else
        Listed_Walk<false>(s, v);
}

void Event_PerformAll(int type, int subtype) {
    if (g_PendingRoom != kRoomNone || !Run_Room) return;
    CInstanceList* list = Room_ActiveList(Run_Room);
    if (!list) return;
    g_EventPerformAllVisits = 0;
    for (CInstance* i = list->first; i;) {
        // Instances appended by the handlers are met too: the next link is read after the event.
        if (!(i->m_instanceFlags & kInstanceNotLive)) {
            ++g_EventPerformAllVisits;
            PerformEvent(i, i, i->m_objectIndex, type, subtype, false);
        }
        i = i->m_pNext;
    }
}

void Event_PerformObject(CInstance* self, CInstance* other, int objectIndex, int type, int subtype) {
    CObject* object = Object_Find(objectIndex);
    if (!object) return;
    CEvent* event = object->FindEvent(type, subtype);
    if (!event) return;
    Event_RunHandler(self, other, event, type, subtype);
}

bool Instance_PerformUserEvent(CInstance* self, CInstance* other, int n) {
    return Event_Perform(self, other, EVENT_OTHER, kOtherUser0 + n);
}

void Event_PerformTimelineMoment(CInstance* self, CInstance* other, int timelineIndex, int momentIndex) {
    // 1. - 2. Nothing while a room change is pending, or without a moment
    if (g_PendingRoom != kRoomNone) return;
    CEvent* event = nullptr;
    int scriptId = -1, time = 0;
    if (!TimeLine_GetMoment(timelineIndex, momentIndex, &event, &scriptId, &time)) return;
    if (!event && scriptId < 0) return;
    // 3. A moment is no nested dispatch: the depth stays as it is; the scope puts the globals back.
    EventGlobalsScope scope(kEventTimelineType, time, timelineIndex);
    // 4. The moment's handler, or its script
    if (event) {
        event->Execute(self, other);
    } else {
        RValue result;
        result.InitUndefined();
        Script_Call(scriptId < FUNCTION_ID_SCRIPT_BASE ? scriptId + FUNCTION_ID_SCRIPT_BASE : scriptId, self, other, 0,
                    &result, nullptr);
    }
}

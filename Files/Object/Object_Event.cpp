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
// Puts the nesting depth and the current-event globals back however the handler is left, so an
// exception caught by a script try around an inherited or performed event leaks nothing.
struct EventScope {
    std::int32_t type, subtype, object;
    explicit EventScope(int t, int s, int o)
        : type(Event_CurrentType), subtype(Event_CurrentSubtype), object(Event_CurrentObject) {
        Event_CurrentType = t;
        Event_CurrentSubtype = s;
        Event_CurrentObject = o;
    }
    ~EventScope() {
        Event_CurrentType = type;
        Event_CurrentSubtype = subtype;
        Event_CurrentObject = object;
        --Event_Depth;
    }
    EventScope(const EventScope&) = delete;
    EventScope& operator=(const EventScope&) = delete;
};

// Types that still run on a kept instance while a room change is pending: Create, Destroy,
// Alarm, Other and PreCreate.
constexpr std::uint32_t kEventPendingTypes = 0x4087;

// The handler's code run with relative arguments off. Kept inline into every dispatch: a pass
// runs it for thousands of instances a frame, and each call level costs more than the work.
[[gnu::always_inline]] inline void Event_RunCode(CInstance* self, CInstance* other, CCode* code) {
    struct RelativeScope {
        bool saved = g_ArgumentRelative;
        RelativeScope() { g_ArgumentRelative = false; }
        ~RelativeScope() { g_ArgumentRelative = saved; }
    } relative;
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

// Steps 2-3 of the dispatch: whether the instance takes an event of this type now.
[[gnu::always_inline]] inline bool Event_InstanceAdmits(const CInstance* self, int type, bool force) {
    // 2. Nothing without a room
    if (!Run_Room) return false;
    // 3. Clean Up only for fully created instances; a pending room change filters the rest
    const std::uint32_t f = self->m_instanceFlags;
    if (type == EVENT_CLEANUP) {
        if (g_ErrorRaised.load() || !(f & kInstanceCreated)) return false;
    } else if (g_PendingRoom != kRoomNone && !force && !(f & kInstanceExempt)) {
        if (!(f & kInstancePersistent) && !Room_IsPersistent(Run_Room)) return false;
        if (type < 0 || type > 14 || !((kEventPendingTypes >> type) & 1u)) return false;
    }
    return true;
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

EventSeries::EventSeries(int objectIndex, int type, int subtype)
    : m_objectIndex(objectIndex), m_type(type), m_subtype(subtype) {
    CObject* object = Object_Find(objectIndex);
    m_event = object ? object->FindEvent(type, subtype) : nullptr;
    // Beyond the nesting limit every instance goes the whole way, to its error report.
    m_direct = Event_Depth + 1 <= kEventDepthLimit;
}

EventSeries::~EventSeries() {
    Settle();
}

void EventSeries::Settle() {
    if (!m_set) return;
    m_set = false;
    Event_Depth = m_depth;
    Event_CurrentType = m_savedType;
    Event_CurrentSubtype = m_savedSubtype;
    Event_CurrentObject = m_savedObject;
    g_ArgumentRelative = m_savedRelative;
}

void EventSeries::Perform(CInstance* self) {
    if (self->m_objectIndex != m_objectIndex || !m_direct) {
        Settle();
        Event_Perform(self, self, m_type, m_subtype);
        return;
    }
    // Steps 1 and 4 hold already: a CInstance is an instance for good, and the handler is found.
    if (!m_event || !Event_InstanceAdmits(self, m_type, false)) return;
    if (!m_event->code) return;
    if (!m_set) {
        m_depth = Event_Depth;
        m_savedType = Event_CurrentType;
        m_savedSubtype = Event_CurrentSubtype;
        m_savedObject = Event_CurrentObject;
        m_savedRelative = g_ArgumentRelative;
        m_set = true;
    }
    // What the handler may have left changed is set again for each one.
    Event_Depth = m_depth + 1;
    Event_CurrentType = m_type;
    Event_CurrentSubtype = m_subtype;
    Event_CurrentObject = m_event->owner;
    g_ArgumentRelative = false;
    try {
        RValue result;
        result.InitUndefined();
        Code_RunReportingError(self, self, m_event->code, &result, 0);
    } catch (const ZDQFLException& e) {
        Settle();
        Exception_ReportUnhandled(e.Value());
    }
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
    // 3. The nesting depth is not counted for moments; the scope puts the globals back.
    ++Event_Depth;
    EventScope scope(kEventTimelineType, time, timelineIndex);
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

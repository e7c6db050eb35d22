/*
 * Holds the game's timelines, loads them from the TMLN chunk and moves running instances along
 * them. A timeline keeps two parallel lists, the moment times in ascending order and the event or
 * script of each moment, and its search functions turn a position into an index valid in both.
 * Timelines sit in a table whose index is their id; a deleted one leaves its slot empty, so the
 * other ids stay put. Event_TimelinePass looks up an instance's timeline by that id, performs the
 * moments the step crosses, then advances and wraps the position.
 */
#include "Files/Run/TimeLine.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/ScriptRef.h"
#include "Files/Object/Instance.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/TimeLine_Chunk.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Script/Script.h"

#include <cstdio>
#include <string>

namespace {
// A moment's event goes with its code unit, as an object's handlers do.
void TimeLine_DeleteEvent(CEvent* event) {
    // Moments set from a script carry no event, so null is an ordinary case here.
    if (!event) return;
    delete event->code;
    delete event;
}
} // namespace

CTimeLine::~CTimeLine() {
    Clear();
}

// The timeline owns its events, so they are deleted before the slots that point to them go. The
// timeline itself stays in the table, empty, and can take new moments.
void CTimeLine::Clear() {
    for (Slot& s : slots_) TimeLine_DeleteEvent(s.event);
    slots_.clear();
    times_.clear();
}

int CTimeLine::FindMoment(int time) const {
    for (int i = 0; i < GetMomentCount(); ++i)
        if (times_[i] == time) return i;
    return -1;
}

// Inserts behind the last smaller time, which keeps the list ascending. With times 0, 10, 20 and a
// new time 15, at ends as 2 and the list becomes 0, 10, 15, 20. A time already present is left
// unchanged; replacing it is the work of SetMomentScript.
void CTimeLine::InsertMomentScript(int time, int script) {
    if (FindMoment(time) >= 0) return;
    int at = 0;
    for (int i = 0; i < GetMomentCount(); ++i)
        if (times_[i] < time) at = i + 1;
    times_.insert(times_.begin() + at, time);
    slots_.insert(slots_.begin() + at, Slot{nullptr, script});
}

void CTimeLine::SetMomentScript(int time, int script) {
    const int i = FindMoment(time);
    if (i < 0) return;
    // A moment has either an event or a script, so the loaded event is freed before the slot is
    // overwritten; afterwards nothing would point to it.
    TimeLine_DeleteEvent(slots_[i].event);
    slots_[i] = {nullptr, script};
}

void CTimeLine::RemoveMoment(int time) {
    const int i = FindMoment(time);
    if (i < 0) return;
    TimeLine_DeleteEvent(slots_[i].event);
    slots_.erase(slots_.begin() + i);
    times_.erase(times_.begin() + i);
}

// Returns the moment count when no moment is late enough, so the result can serve as an exclusive
// loop end. With times 0, 10, 20: t = 10 gives 1, t = 10.5 gives 2 and t = 21 gives 3.
int CTimeLine::FindMomentAtOrAfter(double t) const {
    const int n = GetMomentCount();
    if (n == 0) return 0;
    if (t > double(times_[n - 1])) return n;
    for (int i = 0; i < n; ++i)
        if (double(times_[i]) >= t) return i;
    return n;
}

// A moment exactly at t counts too. With times 0, 10, 20: t = 10 gives 1, t = 9.5 gives 0 and t =
// -1 gives -1, which serves as the exclusive end of a backward loop.
int CTimeLine::FindMomentBefore(double t) const {
    const int n = GetMomentCount();
    if (n == 0 || t < double(times_[0])) return -1;
    for (int i = n - 1; i >= 0; --i)
        if (double(times_[i]) <= t) return i;
    return -1;
}

CEvent* CTimeLine::GetMomentEvent(int i) const {
    return (i >= 0 && i < GetMomentCount()) ? slots_[i].event : nullptr;
}

int CTimeLine::GetMomentScript(int i) const {
    return (i >= 0 && i < GetMomentCount()) ? slots_[i].script : -1;
}

// Appends without sorting or looking for duplicates, so moments must arrive in ascending time
// order for the searches to work. Script -1 marks a moment that runs its event; the timeline takes
// ownership of that event.
void CTimeLine::AddLoadedMoment(int time, CEvent* event) {
    times_.push_back(time);
    slots_.push_back({event, -1});
}

// ---------------------------------------------------------------------------------------------
// The table

namespace {
struct TimeLineSlot {
    CTimeLine* timeline = nullptr;
    std::string name;
    bool named = false;
};
std::vector<TimeLineSlot> s_timelines;
} // namespace

void TimeLine_InitTable() {
    TimeLine_FreeAll();
}

// Reads a count, that many offsets, and at each offset an entry: name offset, moment count, then 8
// bytes per moment. Damage is reported and skipped rather than failing the load, so the result is
// true on every path. A skipped timeline still occupies its slot, which keeps the ids of those
// after it correct.
bool TimeLine_Load(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    TimeLine_FreeAll();
    const ChunkSpan span(image, chunk, length);
    const ChunkView view{chunk, length};
    if (length < 4) return true;
    const std::uint32_t n = view.U32(0);
    // The product is taken in 64 bits, as a huge count times 4 would wrap in 32 bits and pass the
    // check.
    if (!view.Has(4, std::uint64_t(n) * 4)) {
        DataFile_ChunkProblem("TMLN", "the list of %u timelines runs past the chunk (%u bytes); no timelines",
                              unsigned(n), unsigned(length));
        return true;
    }
    s_timelines.resize(n);
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t offset = view.U32(4 + 4 * std::uint64_t(i));
        // A zero offset marks an unused id; its slot stays empty without a message.
        if (!offset) continue;
        const std::uint8_t* e = span.At(offset, 8);
        if (!e) {
            DataFile_ChunkProblem("TMLN", "timeline %u at offset %u lies outside the chunk", unsigned(i),
                                  unsigned(offset));
            continue;
        }
        const std::uint32_t moments = DataFile_U32(e + 4);
        // The count is checked before anything is allocated, so the loop below reads moments only
        // within the room that span reports.
        if (moments > span.RoomFor(std::uint64_t(offset) + 8, 8) || !span.Take(1 + moments, "TMLN")) {
            DataFile_ChunkProblem("TMLN", "timeline %u's %u moments run past the chunk", unsigned(i),
                                  unsigned(moments));
            continue;
        }
        auto* t = new CTimeLine;
        for (std::uint32_t k = 0; k < moments; ++k) {
            // Each moment is a time followed by the offset of its action list: for k = 2 the time
            // is at e + 24 and the offset at e + 28.
            const std::uint8_t* m = e + 8 + 8 * std::uint64_t(k);
            auto* event = new CEvent;
            event->owner = static_cast<std::int32_t>(i);
            // The action list must lie in the chunk too; outside it the moment has no code.
            event->LoadAction(span.At(DataFile_U32(m + 4), 8), span);
            t->AddLoadedMoment(DataFile_I32(m), event);
        }
        s_timelines[i].timeline = t;
        if (const char* name = span.String(DataFile_U32(e))) {
            s_timelines[i].name = name;
            s_timelines[i].named = true;
        }
    }
    return true;
}

int TimeLine_PrepareAll() {
    // Every moment's event is visited as the timeline's; nothing more needs preparing.
    for (const TimeLineSlot& slot : s_timelines)
        if (slot.timeline)
            for (int i = 0; i < slot.timeline->GetMomentCount(); ++i)
                if (CEvent* e = slot.timeline->GetMomentEvent(i)) e->Prepare();
    return 1;
}

bool TimeLine_Prepare() {
    return TimeLine_PrepareAll() != 0;
}

// The new id is the table size, so slots emptied by TimeLine_Delete are not reused. With 3 slots,
// one of them deleted, the new timeline gets id 3 and the name "__newtimeline3".
int TimeLine_Add() {
    const int index = static_cast<int>(s_timelines.size());
    char name[32];
    std::snprintf(name, sizeof name, "__newtimeline%d", index);
    s_timelines.push_back({new CTimeLine, name, true});
    return index;
}

bool TimeLine_Delete(int index) {
    if (!TimeLine_Get(index)) return false;
    delete s_timelines[index].timeline;
    // Resetting the slot also drops the name, so neither an id nor a name lookup finds the deleted
    // timeline.
    s_timelines[index] = {};
    return true;
}

// The other functions rely on this range check: null stands for a negative id, one past the table,
// or an emptied slot.
CTimeLine* TimeLine_Get(int index) {
    return (index >= 0 && index < TimeLine_Count()) ? s_timelines[index].timeline : nullptr;
}

bool TimeLine_Exists(int index) {
    return TimeLine_Get(index) != nullptr;
}

const char* TimeLine_GetName(int index) {
    if (!TimeLine_Get(index) || !s_timelines[index].named) return "<undefined>";
    return s_timelines[index].name.c_str();
}

// Counts emptied slots as well, since it is the bound for ids; TimeLine_CountExisting leaves them
// out.
int TimeLine_Count() {
    return static_cast<int>(s_timelines.size());
}

int TimeLine_CountExisting() {
    int n = 0;
    for (const TimeLineSlot& s : s_timelines) n += s.timeline != nullptr;
    return n;
}

// When names repeat, the lowest id wins.
int TimeLine_FindByName(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < TimeLine_Count(); ++i)
        if (s_timelines[i].timeline && s_timelines[i].named && s_timelines[i].name == name) return i;
    return -1;
}

void TimeLine_ListIds(std::vector<int>& out) {
    for (int i = 0; i < TimeLine_Count(); ++i)
        if (s_timelines[i].timeline) out.push_back(i);
}

// Ids start again from 0 after this, so an id kept from before may later name a different
// timeline.
void TimeLine_FreeAll() {
    for (TimeLineSlot& s : s_timelines) delete s.timeline;
    s_timelines.clear();
    s_timelines.shrink_to_fit();
}

void TimeLine_FreeAll2() {
    TimeLine_FreeAll();
}

// On failure the three outputs are left untouched, so callers must test the result before using
// them.
bool TimeLine_GetMoment(int timelineIndex, int momentIndex, CEvent** event, int* scriptId, int* time) {
    CTimeLine* t = TimeLine_Get(timelineIndex);
    if (!t || momentIndex < 0 || momentIndex >= t->GetMomentCount()) return false;
    *event = t->GetMomentEvent(momentIndex);
    *scriptId = t->GetMomentScript(momentIndex);
    *time = t->GetMomentTime(momentIndex);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The timeline pass

void Event_TimelinePass() {
    // 1. The pass stamp
    const std::int64_t stamp = g_EventPassCounter++;
    CInstanceList* active = Run_Room ? Room_ActiveList(Run_Room) : nullptr;
    if (!active) return;
    // 2. Each running instance, its successor read first
    CInstance* next = nullptr;
    for (CInstance* i = active->first; i; i = next) {
        // Read before any moment runs, because a moment's code may take this instance out of the
        // list.
        next = i->m_pNext;
        // Skips instances whose creation stamp is higher than this pass's stamp.
        if ((i->m_instanceFlags & kInstanceNotLive) || i->m_creationStamp > stamp) continue;
        if (!(i->m_instanceFlags & kInstanceTimelineRunning) || !i->m_pPathTimeline) continue;
        PathAndTimeline* state = i->m_pPathTimeline;
        const int index = state->timelineIndex;
        CTimeLine* t = TimeLine_Get(index);
        if (!t || t->GetMomentCount() == 0) continue;
        // 3. The moments the step passes over, in the direction of the speed
        const float p = state->timelinePosition, s = state->timelineSpeed;
        if (s > 0) {
            // Forward steps cover p up to but not including p + s, so consecutive steps neither
            // repeat nor miss a moment. With moments at 0, 2, 3, p = 0 and s = 2.5, those at 0 and
            // 2 run and the one at 3 waits.
            const int end = t->FindMomentAtOrAfter(double(p) + double(s));
            for (int m = t->FindMomentAtOrAfter(p); m < end; ++m) Event_PerformTimelineMoment(i, i, index, m);
        } else if (s == 0) {
            // At speed 0 only a position moved from outside can cross moments: those from the
            // previous position up to, but not including, the current one. From 3 to 5, moments at
            // 3 and 4 run; once both positions are equal the range is empty.
            const int end = t->FindMomentAtOrAfter(p);
            for (int m = t->FindMomentAtOrAfter(state->timelinePositionPrevious); m < end; ++m)
                Event_PerformTimelineMoment(i, i, index, m);
        } else {
            // Backward steps include p and exclude p + s. With moments at 3, 4, 5, p = 5 and s =
            // -2, the one at 5 runs, then 4; the one at 3 is left for the next step.
            const int end = t->FindMomentBefore(double(p) + double(s));
            for (int m = t->FindMomentBefore(p); m > end; --m) Event_PerformTimelineMoment(i, i, index, m);
        }
        // 4. On by the speed unless a moment moved the position
        state = i->m_pPathTimeline;
        // A position that a moment changed is kept as it is, so a jump is not shifted by the speed
        // as well.
        if (state->timelinePosition == p) state->timelinePosition = p + s;
        state->timelinePositionPrevious = p;
        // 5. A looping timeline starts over past its last moment
        CTimeLine* now = TimeLine_Get(state->timelineIndex);
        // The timeline is looked up again, because the moments may have switched the instance to
        // another one or deleted it; t must not be used from here on.
        if ((i->m_instanceFlags & kInstanceTimelineLoops) && now && now->GetMomentCount() > 0) {
            const float last = static_cast<float>(now->GetMomentTime(now->GetMomentCount() - 1));
            // Wrapping needs a position beyond the last moment, not on it, so that the last moment
            // still runs in the next pass. With the last at 10 and speed 1, position 10 stays, and
            // 11 becomes 0; the overshoot is dropped.
            if (s >= 0 && state->timelinePosition > last)
                state->timelinePosition = 0;
            else if (s < 0 && state->timelinePosition < 0)
                state->timelinePosition = last;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Built-ins

namespace {
int TimeLine_Arg(RValue* a, int n) {
    return Arg_GetRefIndex(a, n, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, false, false);
}

// The script of a moment: a script reference, a method made from a script, or a number.
int TimeLine_ScriptArg(RValue* a, int n) {
    const RValue& v = a[n];
    // The index is in the low 32 bits of a reference.
    if (v.Kind() == VALUE_REF) return static_cast<std::int32_t>(v.v64 & 0xFFFFFFFF);
    if (v.Kind() == VALUE_OBJECT && v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_METHOD) {
        const auto* method = static_cast<const CScriptRef*>(v.pObject);
        // A method is resolved through its name to a script id; when that finds nothing, the value
        // goes through the plain number conversion below.
        if (method->m_pName) {
            const int id = Script_FindByName(method->m_pName);
            if (id >= 0) return id;
        }
    }
    return Arg_GetInt32(a, n);
}

void F_TimeLineAdd(RValue& r, CInstance*, CInstance*, int, RValue*) {
    r.InitRef(REFTYPE_TIMELINE, TimeLine_Add());
}
void F_TimeLineDelete(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    if (!TimeLine_Delete(TimeLine_Arg(a, 0))) {
        Error_Report("Trying to delete non-existing timeline.");
        r.InitNumber(0);
        return;
    }
    r.InitNumber(1);
}
void F_TimeLineExists(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitNumber(TimeLine_Exists(Arg_GetRefIndex(a, 0, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, true, true)) ? 1
                                                                                                                 : 0);
}
void F_TimeLineGetName(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    RValue_InitString(&r,
                      TimeLine_GetName(Arg_GetRefIndex(a, 0, REFTYPE_TIMELINE, TimeLine_Count(), nullptr, true, true)));
}
void F_TimeLineClear(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CTimeLine* t = TimeLine_Get(TimeLine_Arg(a, 0))) t->Clear();
}
void F_TimeLineSize(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    CTimeLine* t = TimeLine_Get(TimeLine_Arg(a, 0));
    r.InitNumber(t ? t->GetMomentCount() : -1);
}
void F_TimeLineMaxMoment(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    CTimeLine* t = TimeLine_Get(TimeLine_Arg(a, 0));
    // The times are ascending, so the last entry is the greatest. An empty timeline gives 0, the
    // same as one whose only moment is at 0; a missing timeline gives -1.
    r.InitNumber(!t ? -1 : t->GetMomentCount() == 0 ? 0 : t->GetMomentTime(t->GetMomentCount() - 1));
}
void F_TimeLineMomentAddScript(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    CTimeLine* t = TimeLine_Get(TimeLine_Arg(a, 0));
    if (!t) return;
    const int time = Arg_GetInt32(a, 1);
    const int script = TimeLine_ScriptArg(a, 2);
    // Setting and inserting each ignore the other's case, so the choice here is what lets a script
    // replace an existing moment, loaded event included.
    if (t->FindMoment(time) >= 0)
        t->SetMomentScript(time, script);
    else
        t->InsertMomentScript(time, script);
}
void F_TimeLineMomentClear(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    if (CTimeLine* t = TimeLine_Get(TimeLine_Arg(a, 0))) t->RemoveMoment(Arg_GetInt32(a, 1));
}
} // namespace

// The number after each function is its argument count, which must cover the highest index its
// handler reads: F_TimeLineMomentAddScript reads a[2], hence 3.
void TimeLine_RegisterFunctions() {
    Function_Add("timeline_exists", &F_TimeLineExists, 1, false);
    Function_Add("timeline_get_name", &F_TimeLineGetName, 1, false);
    Function_Add("timeline_add", &F_TimeLineAdd, 0, false);
    Function_Add("timeline_delete", &F_TimeLineDelete, 1, false);
    Function_Add("timeline_moment_clear", &F_TimeLineMomentClear, 2, false);
    Function_Add("timeline_clear", &F_TimeLineClear, 1, false);
    Function_Add("timeline_moment_add_script", &F_TimeLineMomentAddScript, 3, false);
    Function_Add("timeline_size", &F_TimeLineSize, 1, false);
    Function_Add("timeline_max_moment", &F_TimeLineMaxMoment, 1, false);
}

/*
 * Runs timers that call script functions after a number of microseconds or frames. The sources
 * form three trees under fixed roots, and a parent owns and deletes its children; a table finds
 * script-made sources by id. TimeSource_Init must run first. Each frame TimeSource_AdvanceRoots
 * records the real time, then TimeSource_UpdateAll hands time down the trees and fires what is due
 * through ProcessDue. Callbacks may create or destroy sources meanwhile, so a source whose
 * callback is running is only marked, and ProcessDue deletes it afterwards.
 */
#include "Files/Object/TimeSource.h"

#include "Files/Code/Array.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Main.h"
#include "Files/Script/Script.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

// Each configurable source takes the next number when constructed, so one that then fails to
// configure has used up its id.
std::int32_t TimeSource_NextId = 0;

namespace {
// The index of a root is also its id.
CTimeSource* s_roots[3] = {nullptr, nullptr, nullptr};
// Holds the global and game roots and what TimeSource_Create makes. The internal root and the
// sources of TimeSource_CallLater are absent, so TimeSource_Find does not see them. The table owns
// none of its sources.
std::unordered_map<std::int32_t, CTimeSource*>* s_table = nullptr;

// The kind field decides the cast, so it must match the class that was constructed. Roots and null
// give null.
CConfigurableTimeSource* TimeSource_AsConfigurable(CTimeSource* s) {
    return (s && (s->kind == kTimeSourceConfigurable || s->kind == kTimeSourceSelfDestructing))
               ? static_cast<CConfigurableTimeSource*>(s)
               : nullptr;
}
CStatefulTimeSource* TimeSource_AsStateful(CTimeSource* s) {
    return (s && s->kind != kTimeSourcePlainRoot) ? static_cast<CStatefulTimeSource*>(s) : nullptr;
}

// Visits the parent before its children. The function must not add or remove children, since the
// lists are being walked.
template <typename Fn> void TimeSource_ForSubtree(CTimeSource* s, Fn&& fn) {
    fn(s);
    for (CTimeSource* c : s->children) TimeSource_ForSubtree(c, fn);
}

void TimeSource_Console(const char* format, int value = 0) {
    g_DebugConsole->Output(format, value);
}

// A callback the source can run: a method, a script reference or the index of a function.
bool TimeSource_IsCallable(const RValue& v) {
    switch (v.Kind()) {
        case VALUE_OBJECT:
            return v.pObject && v.pObject->ObjectKind() == OBJECT_KIND_METHOD;
        case VALUE_REF:
            // The upper half of a reference holds its type and the lower half its index.
            return (v.v64 >> 32) == REFTYPE_SCRIPT;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64: {
            const double d = v.AsReal();
            // The range test comes first so that the conversions to int are defined; NaN fails it
            // too. Fractions are cut off, so 5.7 stands for index 5.
            return d >= 0 && d < 2147483647.0 &&
                   (Function_IsBuiltinId(int(d)) || (int(d) >= FUNCTION_ID_SCRIPT_BASE && Script_IsValid(int(d))));
        }
        default:
            return false;
    }
}

void TimeSource_Unregister(CTimeSource* s) {
    if (!s_table) return;
    for (CTimeSource* c : s->children) TimeSource_Unregister(c);
    // The two roots keep their entries, so they can still be found after TimeSource_DestroyTree
    // has emptied them. This must run before the sources are deleted, as it walks their child
    // lists.
    if (s->id != kTimeSourceGlobal && s->id != kTimeSourceGame) s_table->erase(s->id);
}

CTimeSource* TimeSource_Lookup(std::int32_t id) {
    CTimeSource* s = TimeSource_Find(id);
    if (!s) TimeSource_Console("Error: Index %d does not correspond to an existing time source\n", id);
    return s;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// The collector proxy

TSCallback_GCProxy::TSCallback_GCProxy() : ZDObjectBase(0, VALUE_UNSET) {
    // Time sources are not collector objects, so this object holds their callback and arguments
    // where the collector can see them. It is pinned from birth until its source's destructor
    // unpins it.
    m_objectKind = OBJECT_KIND_CONTAINER;
    callback.InitUnset();
    arguments.InitUnset();
    RegisterWithCollector();
    GC_PinObject(this);
}

bool TSCallback_GCProxy::GCMark(std::uint32_t* markBits, std::uint32_t markBitCount) {
    // When the base class answers false, the two values are not marked from here.
    if (!ZDObjectBase::GCMark(markBits, markBitCount)) return false;
    GC_MarkValue(&callback, this);
    GC_MarkValue(&arguments, this);
    return true;
}

void TSCallback_GCProxy::Free(bool keepSmallMap) {
    callback.Release();
    arguments.Release();
    FreeDeferredBody(keepSmallMap, nullptr);
    delete this;
}

void TSCallback_GCProxy::FreeDeferred(bool keepSmallMap, GCDeferredContext* context) {
    callback.Release();
    arguments.Release();
    FreeDeferredBody(keepSmallMap, context);
    delete this;
}

// ---------------------------------------------------------------------------------------------
// The tree

CTimeSource::CTimeSource(std::int32_t k, std::int32_t newId) : kind(k), id(newId) {}

// Deletes the whole subtree but does not touch the parent's list, so a source with a parent is to
// be deleted through EraseChild or RemoveChild.
CTimeSource::~CTimeSource() {
    for (CTimeSource* c : children) delete c;
    children.clear();
}

void CTimeSource::RemoveChild(CTimeSource* child) {
    // A source given itself drops all its descendants and stays; this is how a root is emptied.
    if (child == this) {
        for (CTimeSource* c : children) delete c;
        children.clear();
        return;
    }
    EraseChild(child);
}

// Finds the first descendant whose callback is running. This base version does not report itself,
// since only configurable sources have callbacks.
CTimeSource* CTimeSource::FindFiring() {
    for (CTimeSource* c : children)
        if (CTimeSource* f = c->FindFiring()) return f;
    return nullptr;
}

// A root cannot be marked: this version only passes the mark on, and the configurable one sets it.
void CTimeSource::MarkDestroyed(bool propagate) {
    if (propagate)
        for (CTimeSource* c : children) c->MarkDestroyed(true);
}

void CTimeSource::PropagateElapsed() {
    for (CTimeSource* c : children) c->Advance(pending);
    // Cleared so that the next call does not hand the same time down again.
    pending = 0;
}

void CTimeSource::EraseChild(CTimeSource* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    delete child;
}

// Searches the tree itself, which TimeSource_CallCancel needs because its sources are not in the
// table.
CTimeSource* CTimeSource::FindById(std::int32_t wanted) {
    if (id == wanted) return this;
    for (CTimeSource* c : children)
        if (CTimeSource* f = c->FindById(wanted)) return f;
    return nullptr;
}

void CTimeSource::SetStateRecursive(std::int32_t s) {
    TimeSource_ForSubtree(this, [s](CTimeSource* t) {
        if (CStatefulTimeSource* st = TimeSource_AsStateful(t)) st->state = s;
    });
}

void CTimeSource::Pause() {
    TimeSource_ForSubtree(this, [](CTimeSource* t) {
        // Only active sources change, so Resume later wakes just paused ones and leaves initial
        // and stopped sources as they were.
        if (CStatefulTimeSource* st = TimeSource_AsStateful(t); st && st->state == kTimeSourceActive)
            st->state = kTimeSourcePaused;
    });
}

void CTimeSource::Resume() {
    TimeSource_ForSubtree(this, [](CTimeSource* t) {
        if (CStatefulTimeSource* st = TimeSource_AsStateful(t); st && st->state == kTimeSourcePaused)
            st->state = kTimeSourceActive;
    });
}

void CTimeSource::Stop() {
    TimeSource_ForSubtree(this, [](CTimeSource* t) {
        CConfigurableTimeSource* c = TimeSource_AsConfigurable(t);
        // A source that was not started has nothing to stop. One with no repetitions left is also
        // passed over, which keeps its elapsed time at the full period.
        if (c && c->state != kTimeSourceInitial && c->repetitionsRemaining != 0) {
            c->state = kTimeSourceStopped;
            c->elapsed = 0;
        }
    });
}

void CTimeSource::ProcessDue() {
    // 1. A copy: callbacks may add and remove sources
    const std::vector<CTimeSource*> copy = children;
    for (CTimeSource* s : copy) {
        // 2. Only what is still a child
        if (std::find(children.begin(), children.end(), s) == children.end()) continue;
        CConfigurableTimeSource* c = TimeSource_AsConfigurable(s);
        // 3. Marked sources go
        if (c && c->destroyMark) {
            EraseChild(s);
            continue;
        }
        // 4. Active sources fire when due (or, under the nearest rule, when nearly due)
        if (c && c->state == kTimeSourceActive) {
            // A source fires at most once in a pass, however late it is; Fire drops the whole
            // periods that were missed.
            if (c->elapsed >= c->period) {
                c->Fire();
            } else if (c->expiry == 0 && c->units == 0) {
                // Fires early when this frame is closer to the due time than the next would be,
                // judged by the last step. With a period of 100000 and a step of 16000, an elapsed
                // 93000 leaves 7000 against 9000 and fires; 92000 leaves 8000 against 8000 and
                // waits.
                const std::int64_t remaining = c->period - c->elapsed, d = c->pending;
                if (remaining <= d && remaining < d - remaining) c->Fire();
            }
        }
        // 5. Its own children, whatever its state
        if (std::find(children.begin(), children.end(), s) == children.end()) continue;
        s->ProcessDue();
        // 6. Marked by its callback: gone now
        if (c && c->destroyMark) EraseChild(s);
    }
}

CConfigurableTimeSource* CTimeSource::AddChild(double p, std::int32_t u, const RValue& callback, const RValue* args,
                                               std::int64_t r, std::int32_t e, bool* configured) {
    // The source joins the list only once configured, so a refused one can be deleted without a
    // trace in the tree. It joins in the initial state and does not run until started.
    auto* s = new CConfigurableTimeSource(this, kTimeSourceConfigurable);
    *configured = s->Configure(p, u, callback, args, r, e);
    if (!*configured) {
        delete s;
        return nullptr;
    }
    children.push_back(s);
    return s;
}

CSelfDestructingTimeSource* CTimeSource::AddSelfDestructingChild(double p, std::int32_t u, const RValue& callback,
                                                                 bool loop, bool* configured) {
    // One repetition, or -1 for an endless loop. The expiry of 1 turns off the early firing in
    // ProcessDue.
    auto* s = new CSelfDestructingTimeSource(this);
    *configured = s->Configure(p, u, callback, nullptr, loop ? -1 : 1, 1);
    if (!*configured) {
        delete s;
        return nullptr;
    }
    // Configure leaves the source in its initial state, and this kind has to run without a call to
    // start it.
    s->state = kTimeSourceActive;
    children.push_back(s);
    return s;
}

// Activates the whole subtree, including descendants that were stopped or not yet started.
void CStatefulTimeSource::Start() {
    SetStateRecursive(kTimeSourceActive);
}

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* p, std::int32_t k)
    : CStatefulTimeSource(k, TimeSource_NextId++), parent(p) {}

CConfigurableTimeSource::~CConfigurableTimeSource() {
    parent = nullptr;
    if (proxy) {
        // The proxy is left to the collector, not deleted, because a running Fire may still hold
        // it. Its values are released and reset here so that its own Free does not release them
        // twice.
        proxy->callback.Release();
        proxy->callback.InitUnset();
        proxy->arguments.Release();
        proxy->arguments.InitUnset();
        GC_UnpinObject(proxy);
        proxy = nullptr;
    }
}

void CConfigurableTimeSource::Advance(std::int64_t micros) {
    // Kept even while the source is not active; the nearest rule in ProcessDue reads it as the
    // length of the last step.
    pending = micros;
    if (state == kTimeSourceActive) {
        // Units of 0 count microseconds. Units of 1 count frames, so each call adds one whatever
        // time has passed.
        if (units == 0)
            elapsed += micros;
        else if (units == 1)
            elapsed += 1;
    }
    // Children advance even when this source is paused or stopped; their own state decides whether
    // they count.
    for (CTimeSource* c : children) c->Advance(micros);
}

CTimeSource* CConfigurableTimeSource::FindFiring() {
    if (inCallback) return this;
    return CTimeSource::FindFiring();
}

void CConfigurableTimeSource::MarkDestroyed(bool propagate) {
    // Only a mark: the parent's ProcessDue deletes the source once it is safe to do so.
    destroyMark = true;
    CTimeSource::MarkDestroyed(propagate);
}

void CConfigurableTimeSource::Start() {
    // A finished source begins again with all its repetitions. A paused or stopped one goes on
    // with those it had left. The completed count is not cleared in either case.
    if (repetitionsRemaining == 0) {
        repetitionsRemaining = repetitions;
        elapsed = 0;
    }
    SetStateRecursive(kTimeSourceActive);
}

void CConfigurableTimeSource::Reset() {
    // The state change reaches all descendants, but only this source has its counters put back.
    SetStateRecursive(kTimeSourceInitial);
    repetitionsRemaining = repetitions;
    elapsed = 0;
    repetitionsCompleted = 0;
}

void CConfigurableTimeSource::Fire() {
    // 1-4. The counters first, so that the callback sees this firing
    ++repetitionsCompleted;
    // An endless source holds -1, which is not counted down and so does not reach 0.
    if (repetitionsRemaining > 0) --repetitionsRemaining;
    if (repetitionsRemaining == 0) {
        state = kTimeSourceStopped;
        // A full period makes the time remaining read as 0 after the last firing.
        elapsed = period;
    } else if (elapsed < period) {
        // After an early firing the time owed is carried over: 93000 of 100000 becomes -7000, so
        // the next one comes 107000 later and the rhythm holds.
        elapsed -= period;
    } else {
        // The part beyond the period is kept: an elapsed 250 with a period of 100 fires once and
        // leaves 50.
        elapsed %= period;
    }
    // 5. The callback, on the global object
    if (!proxy) return;
    auto* global = reinterpret_cast<CInstance*>(Global_Object());
    std::vector<RValue*> argv;
    if (ArrayPayload* a = proxy->arguments.Kind() == VALUE_ARRAY ? proxy->arguments.pArray : nullptr)
        for (int i = 0; i < a->length; ++i) argv.push_back(ArrayPayload::Item(a, i));
    RValue result;
    result.InitUndefined();
    // The proxy stays pinned through the call even when the callback destroys this source.
    TSCallback_GCProxy* keep = proxy;
    GC_PushLocalRoot(keep);
    RValue callee;
    // The call runs on its own copy, since the callback may reconfigure this source and so replace
    // the stored value.
    callee.CopyInit(keep->callback);
    // While this is set, the destroy functions mark the source and do not delete it; the line
    // after the call still writes to this object.
    inCallback = true;
    Method_Call(global, global, result, static_cast<int>(argv.size()), callee, argv.data());
    inCallback = false;
    callee.Release();
    result.Release();
    GC_PopLocalRoots(1);
}

void CSelfDestructingTimeSource::Fire() {
    // Read before the base class counts down. A looping source holds -1, so it takes the plain
    // path below until it is cancelled.
    const std::int64_t before = repetitionsRemaining;
    // The last repetition marks the source for removal and keeps its state.
    if (before == 1) {
        const std::int32_t keep = state;
        CConfigurableTimeSource::Fire();
        state = keep;
        // ProcessDue sees the mark right after this firing and its children's turn, and deletes
        // the source.
        destroyMark = true;
        return;
    }
    CConfigurableTimeSource::Fire();
}

// All checks come before the first field is written, so a refused call leaves the source's old
// settings and state in force. It serves both new sources and TimeSource_Reconfigure.
bool CConfigurableTimeSource::Configure(double p, std::int32_t u, const RValue& callback, const RValue* args,
                                        std::int64_t r, std::int32_t e) {
    // 1. Units
    if (u != 0 && u != 1) {
        Error_Report("Illegal time source unit type: %d", u);
        return false;
    }
    // 2. The period, warned about on the console
    if (u == 0 && p < 0.000001)
        TimeSource_Console("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    if (u == 1 && p < 1)
        TimeSource_Console("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
    else if (u == 1 && p != std::trunc(p))
        TimeSource_Console(
            "Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    // 3-6. Callback, arguments, repetitions, expiry
    if (!TimeSource_IsCallable(callback)) {
        Error_Report("Time source callback must be a method or function");
        return false;
    }
    if (args && (args->Kind() != VALUE_ARRAY || !args->pArray)) {
        Error_Report("Time source callback arguments must be an array");
        return false;
    }
    // -1 repeats without end; 0 and anything below -1 are refused.
    if (r == 0 || r < -1) {
        Error_Report("Illegal time source repetition value: %d", static_cast<int>(r));
        return false;
    }
    if (e != 0 && e != 1) {
        Error_Report("Illegal time source expiry type: %d", e);
        return false;
    }
    // 7. The period in microseconds or frames
    const double product = u == 0 ? std::max(p, 0.000001) * 1000000.0 : std::max(p, 1.0);
    // Half a second gives 500000, and 2.7 frames give 2. The negated test also catches NaN and
    // infinity, which take the largest double below 2 to the 63rd, so the conversion cannot
    // overflow.
    period = !(product <= 9.223372036854775e18) ? std::int64_t(0x7ffffffffffffc00) : std::int64_t(product);
    // Fire divides by the period when it takes the remainder, so it must not be 0.
    if (period < 1) period = 1;
    // 8-11. The rest, the callback and a private copy of the arguments
    units = u;
    repetitions = r;
    expiry = e;
    // A reconfigured source keeps its proxy and only the contents change.
    if (!proxy) proxy = new TSCallback_GCProxy;
    proxy->callback.Release();
    proxy->callback.CopyInit(callback);
    // The proxy may be much older than the callback, so the collector is told of the new
    // reference. Script references and function numbers need no such notice.
    if (callback.Kind() == VALUE_OBJECT) GC_WriteBarrier(proxy, callback.pObject);
    proxy->arguments.Release();
    proxy->arguments.InitUnset();
    if (args) {
        ArrayPayload* copy = Array_CreateFromRange(args->pArray, proxy, 0, 2147483647);
        proxy->arguments.kind = VALUE_ARRAY;
        proxy->arguments.flags = 0;
        proxy->arguments.pArray = copy;
        if (copy && copy->holder) GC_WriteBarrier(proxy, copy->HolderObject());
    }
    // 12-13. A fresh start
    SetStateRecursive(kTimeSourceInitial);
    elapsed = 0;
    repetitionsCompleted = 0;
    repetitionsRemaining = repetitions;
    return true;
}

double CConfigurableTimeSource::PeriodInUnits() const {
    return units == 0 ? double(period) / 1000000.0 : double(period);
}

double CConfigurableTimeSource::TimeRemainingInUnits() const {
    // Elapsed time may already be past the period before ProcessDue runs, so the result stops at
    // 0. A period of 1500000 with 500000 elapsed gives 1.0 second.
    const std::int64_t left = std::max<std::int64_t>(period - elapsed, 0);
    return units == 0 ? double(left) / 1000000.0 : double(left);
}

// ---------------------------------------------------------------------------------------------
// Roots and table

void TimeSource_Init() {
    const std::int32_t kinds[3] = {kTimeSourcePlainRoot, kTimeSourceStatefulRoot, kTimeSourcePlainRoot};
    // Only missing roots are made, so a second call keeps the existing trees.
    for (int r = 0; r < 3; ++r)
        if (!s_roots[r]) {
            s_roots[r] = kinds[r] == kTimeSourceStatefulRoot ? new CStatefulTimeSource(kinds[r], r)
                                                             : new CTimeSource(kinds[r], r);
            if (r == kTimeSourceGame) static_cast<CStatefulTimeSource*>(s_roots[r])->state = kTimeSourceActive;
            // New ids start above those of the roots. The counter is not lowered, so a restart
            // after TimeSource_Shutdown does not hand out old ids again.
            TimeSource_NextId = std::max(TimeSource_NextId, r + 1);
        }
    if (!s_table) {
        s_table = new std::unordered_map<std::int32_t, CTimeSource*>;
        (*s_table)[kTimeSourceGlobal] = s_roots[kTimeSourceGlobal];
        (*s_table)[kTimeSourceGame] = s_roots[kTimeSourceGame];
    }
}

CTimeSource* TimeSource_Root(int which) {
    return (which >= 0 && which < 3) ? s_roots[which] : nullptr;
}

// The game root is left out because TimeSource_UpdateAll advances it by the frame's own delta.
// Call this before that function, or the real-time sources get this frame's time one update late.
void TimeSource_AdvanceRoots(std::int64_t micros) {
    if (s_roots[kTimeSourceGlobal]) s_roots[kTimeSourceGlobal]->Advance(micros);
    if (s_roots[kTimeSourceInternal]) s_roots[kTimeSourceInternal]->Advance(micros);
}

void TimeSource_UpdateAll() {
    // 1-3. Time handed down: real time from the two real-time roots, the frame's delta from the game root
    if (s_roots[kTimeSourceGlobal]) s_roots[kTimeSourceGlobal]->PropagateElapsed();
    if (s_roots[kTimeSourceInternal]) s_roots[kTimeSourceInternal]->PropagateElapsed();
    if (s_roots[kTimeSourceGame]) {
        // All three trees receive their time before any callback runs, so a callback finds the
        // sources of the other trees already advanced.
        s_roots[kTimeSourceGame]->Advance(g_RunFrameTimeDelta);
        s_roots[kTimeSourceGame]->PropagateElapsed();
    }
    // 4. What is due fires
    for (int r : {kTimeSourceGlobal, kTimeSourceInternal, kTimeSourceGame})
        if (s_roots[r]) s_roots[r]->ProcessDue();
}

void TimeSource_DestroyInternalRoot() {
    // Deletes the pending later calls but keeps the root, so TimeSource_CallLater still finds its
    // parent.
    if (s_roots[kTimeSourceInternal]) s_roots[kTimeSourceInternal]->RemoveChild(s_roots[kTimeSourceInternal]);
}

void TimeSource_Shutdown() {
    for (CTimeSource*& r : s_roots) {
        delete r;
        r = nullptr;
    }
    // The table's pointers are stale once the trees are gone, so it goes too.
    TimeSource_FreeTable();
}

void TimeSource_FreeTable() {
    delete s_table;
    s_table = nullptr;
}

int TimeSource_Count() {
    const int table = s_table ? static_cast<int>(s_table->size()) : 0;
    const int later =
        s_roots[kTimeSourceInternal] ? static_cast<int>(s_roots[kTimeSourceInternal]->children.size()) : 0;
    // The table counts the global and game roots, which are taken off again. Three created sources
    // and two later calls give 5 + 2 - 2 = 5.
    return table + later - 2;
}

CTimeSource* TimeSource_Find(std::int32_t id) {
    if (!s_table) return nullptr;
    auto it = s_table->find(id);
    return it == s_table->end() ? nullptr : it->second;
}

bool TimeSource_Exists(std::int32_t id) {
    return TimeSource_Find(id) != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Manager operations

std::int32_t TimeSource_Create(std::int32_t parentId, double p, std::int32_t u, const RValue& callback,
                               const RValue* args, std::int64_t r, std::int32_t e) {
    // The parent comes from the table, so a source made by TimeSource_CallLater cannot be one.
    CTimeSource* parent = TimeSource_Lookup(parentId);
    if (!parent) return -1;
    bool configured = false;
    CConfigurableTimeSource* s = parent->AddChild(p, u, callback, args, r, e, &configured);
    if (!s) {
        TimeSource_Console("Error: Failed to create the time source\n");
        return -1;
    }
    (*s_table)[s->id] = s;
    return s->id;
}

std::int32_t TimeSource_CallLater(double p, std::int32_t u, const RValue& callback, bool loop) {
    CTimeSource* root = s_roots[kTimeSourceInternal];
    if (!root) {
        TimeSource_Console("Error: Failed to find the self-destructing time source parent\n");
        return -1;
    }
    bool configured = false;
    CSelfDestructingTimeSource* s = root->AddSelfDestructingChild(p, u, callback, loop, &configured);
    if (!s) {
        TimeSource_Console("Error: Failed to create the time source\n");
        return -1;
    }
    // The id is not entered in the table, so TimeSource_CallCancel is the function that accepts
    // it.
    return s->id;
}

void TimeSource_CallCancel(std::int32_t id) {
    CTimeSource* root = s_roots[kTimeSourceInternal];
    if (!root) {
        TimeSource_Console("Error: Failed to find the self-destructing time source parent\n");
        return;
    }
    CTimeSource* s = root->FindById(id);
    if (!s || !TimeSource_AsConfigurable(s)) {
        // The search also matches the root's own id, which gets a message of its own.
        if (s == root)
            TimeSource_Console("Error: Cannot destroy a built-in time source\n");
        else
            TimeSource_Console("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    CConfigurableTimeSource* c = TimeSource_AsConfigurable(s);
    // Deleting a source inside its own callback would take the object away from under Fire.
    if (c->inCallback)
        c->MarkDestroyed(false);
    else
        c->GetParent()->RemoveChild(c);
}

void TimeSource_Destroy(std::int32_t id) {
    CTimeSource* s = TimeSource_Lookup(id);
    if (!s) return;
    CConfigurableTimeSource* c = TimeSource_AsConfigurable(s);
    if (!c) {
        TimeSource_Console("Error: Cannot destroy a built-in time source\n");
        return;
    }
    // Deleting the source would delete its children too, so that is left to
    // TimeSource_DestroyTree.
    if (!c->children.empty()) {
        TimeSource_Console("Error: Cannot destroy the time source (index %d) until its children have been destroyed\n",
                           id);
        return;
    }
    // The id stops working at once, even when the object lives on until its callback returns.
    TimeSource_Unregister(c);
    if (c->inCallback)
        c->MarkDestroyed(false);
    else
        c->GetParent()->RemoveChild(c);
}

void TimeSource_DestroyTree(std::int32_t id) {
    CTimeSource* s = TimeSource_Lookup(id);
    if (!s) return;
    TimeSource_Unregister(s);
    // If any callback in the subtree is running, nothing is deleted now: every configurable source
    // in it is marked, and ProcessDue removes them as it gets back to them.
    if (s->FindFiring()) {
        s->MarkDestroyed(true);
    } else if (TimeSource_AsConfigurable(s)) {
        s->GetParent()->RemoveChild(s);
    } else {
        // A root keeps itself and loses its descendants.
        s->RemoveChild(s);
    }
}

namespace {
CStatefulTimeSource* TimeSource_StateChangeable(std::int32_t id) {
    CTimeSource* s = TimeSource_Lookup(id);
    if (!s) return nullptr;
    // The game root may be started, paused and resumed like a script's source; plain roots have no
    // state to change.
    if (s->kind != kTimeSourceStatefulRoot && s->kind != kTimeSourceConfigurable) {
        TimeSource_Console("Error: Cannot change the state of a stateless built-in time source\n");
        return nullptr;
    }
    return static_cast<CStatefulTimeSource*>(s);
}
CConfigurableTimeSource* TimeSource_ScriptSource(std::int32_t id, const char* refusal) {
    CTimeSource* s = TimeSource_Lookup(id);
    if (!s) return nullptr;
    CConfigurableTimeSource* c = TimeSource_AsConfigurable(s);
    // The refusal is used as the format string, so it must not contain conversions.
    if (!c) TimeSource_Console(refusal);
    return c;
}
} // namespace

void TimeSource_Start(std::int32_t id) {
    if (CStatefulTimeSource* s = TimeSource_StateChangeable(id)) s->Start();
}
void TimeSource_Pause(std::int32_t id) {
    if (CStatefulTimeSource* s = TimeSource_StateChangeable(id)) s->Pause();
}
void TimeSource_Resume(std::int32_t id) {
    if (CStatefulTimeSource* s = TimeSource_StateChangeable(id)) s->Resume();
}
void TimeSource_Stop(std::int32_t id) {
    // Stricter than pausing: the game root is refused here, as it has no period or repetitions to
    // end.
    if (CConfigurableTimeSource* s = TimeSource_ScriptSource(id, "Error: Cannot stop a built-in time source\n"))
        s->Stop();
}
void TimeSource_Reset(std::int32_t id) {
    if (CConfigurableTimeSource* s = TimeSource_ScriptSource(id, "Error: Cannot reset a built-in time source\n"))
        s->Reset();
}
void TimeSource_Reconfigure(std::int32_t id, double p, std::int32_t u, const RValue& callback, const RValue* args,
                            std::int64_t r, std::int32_t e) {
    // Configure reports bad values itself, so its result is not needed here.
    if (CConfigurableTimeSource* s = TimeSource_ScriptSource(id, "Error: Cannot reset a built-in time source\n"))
        s->Configure(p, u, callback, args, r, e);
}

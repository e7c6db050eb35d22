// The time-source built-ins and call_later.
#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Function/Function_Array.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Object/TimeSource.h"

#include <limits>

namespace {
// Turns argument n into a time source index by way of the typed reference check, so every built-in
// here that acts on an existing source reads its handle the same way. Only the existence test
// bypasses it, because it needs a different last flag.
std::int32_t TimeSource_Arg(RValue* a, int n) {
    return Arg_GetRefIndexValidated(a, n, REFTYPE_TIME_SOURCE, nullptr, true, false);
}

// The optional tail of create and reconfigure: arguments array, repetitions, expiry.
void TimeSource_CreateTail(int argc, RValue* a, const RValue** args, std::int64_t* reps, std::int32_t* expiry) {
    *args = argc > 4 && a[4].Kind() != VALUE_UNDEFINED ? &a[4] : nullptr;
    *reps = argc > 5 ? Arg_GetInt64(a, 5) : 1;
    *expiry = argc > 6 ? Arg_GetInt32(a, 6) : 1;
}

// Checks the count first, since a[0] to a[3] are read without further tests. The arguments are
// parent, period, units and callback, followed by the optional tail. A rejected count yields the
// plain number -1, not a time source reference.
void F_TimeSourceCreate(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc < 4 || argc > 7) {
        Error_Report("time_source_create: 4-7 arguments are required");
        r.InitNumber(-1);
        return;
    }
    const RValue* args;
    std::int64_t reps;
    std::int32_t expiry;
    // With four arguments this gives a null args, 1 repetition and expiry 1. An undefined fifth
    // argument also gives a null args, so a script can pass repetitions without an arguments
    // array. A non-null args points into a and must not be kept beyond this call.
    TimeSource_CreateTail(argc, a, &args, &reps, &expiry);
    r.InitRef(REFTYPE_TIME_SOURCE,
              TimeSource_Create(TimeSource_Arg(a, 0), Arg_GetReal(a, 1), Arg_GetInt32(a, 2), a[3], args, reps, expiry));
}
void F_TimeSourceReconfigure(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    // Set before the count check so that the early return still leaves a defined result.
    r.InitUndefined();
    if (argc < 4 || argc > 7) {
        Error_Report("time_source_reconfigure: 4-7 arguments are required");
        return;
    }
    const RValue* args;
    std::int64_t reps;
    std::int32_t expiry;
    TimeSource_CreateTail(argc, a, &args, &reps, &expiry);
    TimeSource_Reconfigure(TimeSource_Arg(a, 0), Arg_GetReal(a, 1), Arg_GetInt32(a, 2), a[3], args, reps, expiry);
}
void F_TimeSourceDestroy(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    r.InitUndefined();
    if (argc < 1) return;
    // The argc test must come first, as a[1] exists only when a second argument was passed.
    // Without it, or when it converts to false, the single-source destroy is used.
    if (argc > 1 && Arg_GetBool(a, 1))
        TimeSource_DestroyTree(TimeSource_Arg(a, 0));
    else
        TimeSource_Destroy(TimeSource_Arg(a, 0));
}
// Op is a template argument, not a runtime one, so each operation gets its own function with the
// plain built-in signature that Function_Add takes. There is no argc check; a[0] relies on the
// registered count of 1.
template <void (*Op)(std::int32_t)> void F_TimeSourceManage(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    Op(TimeSource_Arg(a, 0));
}

// The getters: undefined when the answer is -1 (not found, a kind the getter does not serve).
template <typename Get> void TimeSource_Getter(RValue& r, RValue* a, bool stateful, Get get) {
    // Every early exit below depends on this: an unknown id, an unserved kind and an answer of -1
    // all come back as undefined. Only the unknown id also prints to the console.
    r.InitUndefined();
    const std::int32_t id = TimeSource_Arg(a, 0);
    CTimeSource* s = TimeSource_Find(id);
    if (!s) {
        g_DebugConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    const bool configurable = s->kind == kTimeSourceConfigurable || s->kind == kTimeSourceSelfDestructing;
    // This must stay ahead of get(s), because the callbacks downcast without checking. With
    // stateful set, just the plain root is turned away; otherwise only configurable and
    // self-destructing sources pass.
    if (stateful ? s->kind == kTimeSourcePlainRoot : !configurable) return;
    const double v = get(s);
    if (v != -1) r.InitNumber(v);
}
// An unchecked cast, valid only after TimeSource_Getter has confirmed the kind with stateful
// false.
CConfigurableTimeSource* TimeSource_AsScript(CTimeSource* s) {
    return static_cast<CConfigurableTimeSource*>(s);
}
void F_TimeSourceGetPeriod(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return TimeSource_AsScript(s)->PeriodInUnits(); });
}
void F_TimeSourceGetRepsCompleted(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return double(TimeSource_AsScript(s)->repetitionsCompleted); });
}
void F_TimeSourceGetRepsRemaining(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // A stored count of -1 reaches the script as undefined, through the getter's final test.
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return double(TimeSource_AsScript(s)->repetitionsRemaining); });
}
void F_TimeSourceGetUnits(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return double(TimeSource_AsScript(s)->units); });
}
void F_TimeSourceGetTimeRemaining(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return TimeSource_AsScript(s)->TimeRemainingInUnits(); });
}
void F_TimeSourceGetState(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // Passes true so that kinds other than the two configurable ones can answer too; hence the
    // cast to the stateful base and not to the configurable class.
    TimeSource_Getter(r, a, true, [](CTimeSource* s) { return double(static_cast<CStatefulTimeSource*>(s)->state); });
}
void F_TimeSourceGetParent(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // Returns the parent's id as a plain number, whereas creation returns a typed reference.
    TimeSource_Getter(r, a, false, [](CTimeSource* s) { return double(TimeSource_AsScript(s)->GetParent()->id); });
}
void F_TimeSourceGetChildren(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    const std::int32_t id = TimeSource_Arg(a, 0);
    CTimeSource* s = TimeSource_Find(id);
    if (!s) {
        g_DebugConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
        return;
    }
    // Replaces the undefined result only once the source is found, so a script can tell a missing
    // source from one without children. Any kind of source is accepted here.
    Array_NewValue(r);
    for (std::size_t i = 0; i < s->children.size(); ++i) {
        RValue v;
        // Children are listed as plain numeric ids, in the order the source holds them.
        v.InitNumber(s->children[i]->id);
        Array_StoreElement(r, v, nullptr, static_cast<int>(i));
    }
}
void F_TimeSourceExists(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    // Calls the validator directly with its last flag true, where TimeSource_Arg passes false, and
    // reports the outcome as a bool.
    r.InitBool(TimeSource_Exists(Arg_GetRefIndexValidated(a, 0, REFTYPE_TIME_SOURCE, nullptr, true, true)));
}
void F_TimeBpm(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    const double v = Arg_GetReal(a, 0);
    // Dividing 60 by the value is its own inverse, so one body serves both directions: 120 bpm
    // gives 0.5 seconds, and 0.5 seconds gives 120 bpm. Zero, negative and NaN inputs fail the
    // comparison and give infinity.
    r.InitNumber(v > 0 ? 60.0 / v : std::numeric_limits<double>::infinity());
}
void F_CallLater(RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
    if (argc < 3) {
        Error_Report("call_later: 3-4 arguments are required");
        // Unlike time_source_create, the failure value here is a time source reference holding -1.
        r.InitRef(REFTYPE_TIME_SOURCE, -1);
        return;
    }
    const bool loop = argc > 3 && Arg_GetBool(a, 3);
    // The callback a[2] is handed over as the raw value, while the delay and units are converted
    // first. Looping is off when the fourth argument is absent.
    r.InitRef(REFTYPE_TIME_SOURCE, TimeSource_CallLater(Arg_GetReal(a, 0), Arg_GetInt32(a, 1), a[2], loop));
}
void F_CallCancel(RValue& r, CInstance*, CInstance*, int, RValue* a) {
    r.InitUndefined();
    TimeSource_CallCancel(TimeSource_Arg(a, 0));
}
} // namespace

// Handlers added with a count of -1 test argc themselves. Those added with 1 read a[0] straight
// away, so changing a count here means changing the handler too.
void TimeSource_Register() {
    Function_Add("time_source_create", &F_TimeSourceCreate, -1, false);
    Function_Add("time_source_destroy", &F_TimeSourceDestroy, -1, false);
    Function_Add("time_source_start", &F_TimeSourceManage<&TimeSource_Start>, 1, false);
    Function_Add("time_source_stop", &F_TimeSourceManage<&TimeSource_Stop>, 1, false);
    Function_Add("time_source_pause", &F_TimeSourceManage<&TimeSource_Pause>, 1, false);
    Function_Add("time_source_resume", &F_TimeSourceManage<&TimeSource_Resume>, 1, false);
    Function_Add("time_source_reset", &F_TimeSourceManage<&TimeSource_Reset>, 1, false);
    Function_Add("time_source_reconfigure", &F_TimeSourceReconfigure, -1, false);
    Function_Add("time_source_get_period", &F_TimeSourceGetPeriod, 1, false);
    Function_Add("time_source_get_reps_completed", &F_TimeSourceGetRepsCompleted, 1, false);
    Function_Add("time_source_get_reps_remaining", &F_TimeSourceGetRepsRemaining, 1, false);
    Function_Add("time_source_get_units", &F_TimeSourceGetUnits, 1, false);
    Function_Add("time_source_get_time_remaining", &F_TimeSourceGetTimeRemaining, 1, false);
    Function_Add("time_source_get_state", &F_TimeSourceGetState, 1, false);
    Function_Add("time_source_get_parent", &F_TimeSourceGetParent, 1, false);
    Function_Add("time_source_get_children", &F_TimeSourceGetChildren, 1, false);
    Function_Add("time_source_exists", &F_TimeSourceExists, 1, false);
    Function_Add("time_seconds_to_bpm", &F_TimeBpm, 1, false);
    Function_Add("time_bpm_to_seconds", &F_TimeBpm, 1, false);
    Function_Add("call_later", &F_CallLater, -1, false);
    Function_Add("call_cancel", &F_CallCancel, 1, false);
}

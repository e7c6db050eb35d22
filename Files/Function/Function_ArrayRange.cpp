/*
 * Implements the array built-ins that work on a stretch of an array: testing, searching, folding,
 * filtering, mapping, dropping repeats, reversing and shuffling. A built-in fetches its array,
 * lets Walk_Compute turn the optional offset and length into a Walk, then loops over its count
 * positions. Those that take a function hold it in a Callback, root the array with ArrayRoot and
 * look the element up afresh through Walk_Element at each step, because the called function may
 * resize the array. In-place forms overwrite slots of argument 0 and leave its length alone.
 * References are taken and given back by hand, through CopyInit and Release.
 */
#include "Files/Function/Function_ArrayRange.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/MethodCall.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Common.h"
#include "Files/Support/Support_Random.h"
#include "Platform/QuickSort.h"

#include <algorithm>
#include <vector>

// The tolerance that the contains and get_index searches pass to RValue::Compare. The unique
// functions do not use it; they decide equality through ArrayValueSet.
extern double g_CompareEpsilon;

namespace {

// A stretch as first position, number of positions and direction. After Walk_Compute, At(k) for 0
// <= k < count lies inside the array as it was then; a count of 0 means no position may be read,
// not even start. Start 3, count 3, step -1 visits 3, 2, 1, and Low() gives 3 - 3 + 1 = 1.
struct Walk {
    long long start = 0;
    long long count = 0;
    int step = 1;
    long long At(long long k) const { return start + k * step; }
    // The lowest position of the stretch.
    long long Low() const { return step > 0 ? start : start - count + 1; }
};

// The stretch of `array` from the optional offset and length arguments at offsetArg; false after
// the bounds report (a warning, or a console line for array_reduce).
bool Walk_Compute(ArrayPayload* array, int argc, RValue* args, int offsetArg, const char* name, Walk& w,
                  bool consoleReport = false) {
    const long long n = ArrayPayload::Length(array);
    const double o = argc > offsetArg ? Arg_GetReal(args, offsetArg) : 0.0;
    double len = argc > offsetArg + 1 ? Arg_GetReal(args, offsetArg + 1) : static_cast<double>(n);
    // An offset may run from -n up to, but not including, n. Offset 0 is let through before the
    // range test, so an empty array with a default offset gives an empty stretch and no report,
    // while a nonzero offset on an empty array is reported.
    if (o != 0.0 && (o < -static_cast<double>(n) || o >= static_cast<double>(n))) {
        if (consoleReport)
            g_OutputConsole->Output("%s :: index is not within the array bounds.\n", name);
        else
            Warning_Report("%s :: index is not within the array bounds.\n", name);
        return false;
    }
    w = Walk{};
    // Success with a count of 0: callers that read a first element or build a result must test the
    // count as well as the return value.
    if (n == 0) return true;
    // A negative offset counts from the end: with n = 5, -2 becomes 3. The upper clamp matters for
    // fractions, as 4.5 passes the range test and becomes 4.
    const double s = o >= 0 ? std::min(o, static_cast<double>(n - 1)) : std::max(o + static_cast<double>(n), 0.0);
    w.start = static_cast<long long>(s);
    double room;
    if (len >= 0) {
        w.step = 1;
        room = static_cast<double>(n - w.start);
    } else {
        // A negative length walks towards position 0 and includes the start, so start + 1
        // positions are available. With n = 5, offset -2 and length -6, start is 3, room is 4 and
        // the walk visits 3, 2, 1, 0.
        w.step = -1;
        room = static_cast<double>(w.start + 1);
        len = -len;
    }
    // The length is capped while still a double, so a huge one never reaches the integer
    // conversion. A fraction is dropped: 2.7 gives 2 positions.
    w.count = static_cast<long long>(std::min(len, room));
    return true;
}

// A function argument held for the walk: a copy of the method value, rooted.
struct Callback {
    RValue callee;
    bool ok = false;
    Callback(RValue* args, int index, CInstance* self, CInstance* other) {
        // Set before the lookup can fail, because the destructor releases callee even when ok
        // stays false.
        callee.InitUndefined();
        RValue* f =
            Arg_GetCallable(args, index, reinterpret_cast<ZDObjectBase*>(self), reinterpret_cast<ZDObjectBase*>(other));
        // With ok left false the built-ins return at once, keeping whatever default they had
        // already put in the result.
        if (!f) return;
        callee.CopyInit(*f);
        if (callee.Kind() == VALUE_OBJECT && callee.pObject) GC_PushLocalRoot(callee.pObject);
        ok = true;
    }
    ~Callback() {
        // Repeats the condition of the push in the constructor. The two must stay the same, or the
        // count of local roots goes out of balance.
        if (ok && callee.Kind() == VALUE_OBJECT && callee.pObject) GC_PopLocalRoots(1);
        callee.Release();
    }
    // function(element, index) into out.
    void Call(CInstance* self, CInstance* other, RValue& out, const RValue& element, long long index) {
        RValue call[2];
        // The element is copied before the function runs, and the reference is not read again
        // afterwards. That is what lets callers pass a reference straight into array storage that
        // the function may reallocate.
        call[0].CopyInit(element);
        call[1].InitNumber(static_cast<double>(index));
        // Drops the previous content, so out must be initialised by the caller before it is passed
        // in.
        out.Release();
        out.InitUndefined();
        Method_CallWithOther(self, other, &out, callee, 2, call);
        call[0].Release();
    }
    bool Test(CInstance* self, CInstance* other, const RValue& element, long long index) {
        RValue out;
        out.InitUndefined();
        Call(self, other, out, element, index);
        const bool b = out.ToBool();
        out.Release();
        return b;
    }
};

// The element at i, or null once a callback has shortened the array past it.
const RValue* Walk_Element(RValue& arrayValue, long long i) {
    // The payload and its items are read again on every call, so a reallocated storage is found.
    // The returned pointer is good only until script code runs again.
    ArrayPayload* p = arrayValue.pArray;
    return (p && i >= 0 && i < p->length) ? &p->items[i] : nullptr;
}

// Roots the array's holder object for the life of this local; without an array or a holder it
// neither pushes nor pops. Declared after the Callback, it is destroyed before it, so roots are
// popped in the reverse order of the pushes.
struct ArrayRoot {
    ZDObjectBase* holder;
    explicit ArrayRoot(ArrayPayload* p) : holder(p ? p->HolderObject() : nullptr) {
        if (holder) GC_PushLocalRoot(holder);
    }
    ~ArrayRoot() {
        if (holder) GC_PopLocalRoots(1);
    }
};

// A new result array of `count` slots (reading 0), cut to `used` at the end.
void Walk_NewResult(RValue& result, long long count) {
    ArrayPayload* p = Array_NewValue(result);
    if (count > 0) ArrayData_Resize(p, static_cast<int>(count));
}

// The predicate walks: 0 all, 1 any, 2 find index, 3 foreach.
void Walk_Predicate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, int form,
                    const char* name) {
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Callback fn(args, 1, self, other);
    if (!fn.ok) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, name, w)) return;
    ArrayRoot keep(p);
    // The count was fixed before the first call, so elements the function appends beyond the
    // stretch are not visited. The first position that no longer exists ends the walk and leaves
    // the caller's default as the answer.
    for (long long k = 0; k < w.count; ++k) {
        const long long i = w.At(k);
        const RValue* e = Walk_Element(args[0], i);
        if (!e) break;
        if (form == 3) {
            RValue out;
            out.InitUndefined();
            fn.Call(self, other, out, *e, i);
            out.Release();
            continue;
        }
        const bool b = fn.Test(self, other, *e, i);
        if (form == 0 && !b) {
            Result_Bool(result, false);
            return;
        }
        if (form == 1 && b) {
            Result_Bool(result, true);
            return;
        }
        if (form == 2 && b) {
            // Reports the position in the whole array, not the step within the stretch: a hit at k
            // = 1 with offset 3 gives 4.
            Result_Number(result, static_cast<double>(i));
            return;
        }
    }
}
QF_BUILTIN(F_ArrayAll) {
    // The default is set first and changed only by a failing element, so an empty stretch gives
    // true. The any and find index forms work likewise, with false and -1.
    Result_Bool(result, true);
    Walk_Predicate(result, self, other, argc, args, 0, "array_all");
}
QF_BUILTIN(F_ArrayAny) {
    Result_Bool(result, false);
    Walk_Predicate(result, self, other, argc, args, 1, "array_any");
}
QF_BUILTIN(F_ArrayFindIndex) {
    Result_Number(result, -1.0);
    Walk_Predicate(result, self, other, argc, args, 2, "array_find_index");
}
QF_BUILTIN(F_ArrayForeach) {
    Walk_Predicate(result, self, other, argc, args, 3, "array_for_each");
}

// filter (0), copy-while (1), map (2): a new array.
void Walk_Collect(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args, int form,
                  const char* name) {
    // Gives the early returns below an empty array as their result.
    Array_NewValue(result);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Callback fn(args, 1, self, other);
    if (!fn.ok) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, name, w) || w.count <= 0) return;
    Walk_NewResult(result, w.count);
    ArrayRoot keepSource(p);
    // Taken after Walk_NewResult, since that call creates the array which is filled; rooting the
    // earlier empty one would not protect it while the function runs.
    ArrayRoot keepResult(result.pArray);
    int used = 0;
    for (long long k = 0; k < w.count; ++k) {
        const long long i = w.At(k);
        const RValue* e = Walk_Element(args[0], i);
        if (!e) break;
        if (form == 2) {
            RValue out;
            out.InitUndefined();
            fn.Call(self, other, out, *e, i);
            // Results are packed in walking order, not by source position. Mapping [a, b, c] with
            // offset -1 and length -3 stores the results for c, b, a at 0, 1, 2.
            Array_StoreElement(result, out, nullptr, used++);
            out.Release();
            continue;
        }
        const RValue element = *e; // bit copy: read before the call may move the storage
        RValue held;
        // Takes a reference of its own, so the value can still be stored after the test even if
        // the function has overwritten or cut the source slot.
        held.CopyInit(element);
        const bool keepIt = fn.Test(self, other, held, i);
        if (keepIt) Array_StoreElement(result, held, nullptr, used++);
        held.Release();
        // The copy-while form stops at the first refusal, and that element is not stored; the
        // filter form goes on.
        if (!keepIt && form == 1) break;
    }
    // The result was sized for the whole stretch. This cuts the slots that were not filled because
    // of refused elements or an early stop.
    ArrayData_Resize(result.pArray, used);
}
QF_BUILTIN(F_ArrayFilter) {
    Walk_Collect(result, self, other, argc, args, 0, "array_filter");
}
QF_BUILTIN(F_ArrayCopyWhile) {
    Walk_Collect(result, self, other, argc, args, 1, "array_copy_while");
}
QF_BUILTIN(F_ArrayMap) {
    if (argc < 2) {
        Array_NewValue(result);
        Error_Report("array_map : requires at least 2 arguments");
        return;
    }
    Walk_Collect(result, self, other, argc, args, 2, "array_map");
}

// Packs the accepted elements at the front of the stretch and returns how many there are; slots
// behind them keep their old values. Keeping the even numbers of [1, 2, 3, 4, 5] leaves [2, 4, 3,
// 4, 5] and returns 2. The write position moves at most once per visited element, so it never
// passes the read position and no unread element is overwritten.
QF_BUILTIN(F_ArrayFilterExt) {
    Result_Number(result, 0.0);
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    Callback fn(args, 1, self, other);
    if (!fn.ok) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, "array_filter_ext", w)) return;
    ArrayRoot keep(p);
    GC_NoteArrayElementsMoved(p);
    long long write = w.start;
    long long kept = 0;
    for (long long k = 0; k < w.count; ++k) {
        const long long i = w.At(k);
        const RValue* e = Walk_Element(args[0], i);
        if (!e) break;
        RValue held;
        held.CopyInit(*e);
        if (fn.Test(self, other, held, i)) {
            // The length is tested again because the function may have shortened the array since
            // the element was read.
            if (write >= 0 && write < args[0].pArray->length) args[0].pArray->items[write] = held;
            write += w.step;
            ++kept;
        }
        held.Release();
    }
    Result_Number(result, static_cast<double>(kept));
}

// Replaces each visited element by the function's return value and returns the number of calls
// made. Later calls see the replacements already written, as the array is edited during the walk.
QF_BUILTIN(F_ArrayMapExt) {
    Result_Number(result, 0.0);
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    Callback fn(args, 1, self, other);
    if (!fn.ok) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, "array_map_ext", w)) return;
    ArrayRoot keep(p);
    long long visited = 0;
    for (long long k = 0; k < w.count; ++k) {
        const long long i = w.At(k);
        const RValue* e = Walk_Element(args[0], i);
        if (!e) break;
        RValue out;
        out.InitUndefined();
        fn.Call(self, other, out, *e, i);
        // The slot may have been cut during the call. The result is then dropped, but the call
        // still counts as visited.
        if (i < args[0].pArray->length) args[0].pArray->items[i] = out;
        out.Release();
        ++visited;
    }
    Result_Number(result, static_cast<double>(visited));
}

QF_BUILTIN(F_ArrayReduce) {
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Callback fn(args, 1, self, other);
    if (!fn.ok) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 3, "array_reduce", w, true)) return;
    ArrayRoot keep(p);
    RValue accumulator;
    accumulator.InitUndefined();
    long long k = 0;
    // The number of arguments decides, not the value: an undefined passed as the third argument is
    // still used as the initial value.
    if (argc >= 3) {
        accumulator.CopyInit(args[2]);
    } else {
        if (w.count <= 0) {
            Error_Report("array_reduce :: called with both empty array and no initial value");
            return;
        }
        // The first element becomes the accumulator and the walk starts at the second. Summing [1,
        // 2, 3] makes two calls, 1 + 2 = 3 and 3 + 3 = 6. An offset can only follow an initial
        // value, so here the stretch is the whole array.
        accumulator.CopyInit(p->items[w.At(0)]);
        k = 1;
    }
    for (; k < w.count; ++k) {
        const long long i = w.At(k);
        const RValue* e = Walk_Element(args[0], i);
        if (!e) break;
        RValue call[3];
        call[0].CopyInit(accumulator);
        call[1].CopyInit(*e);
        call[2].InitNumber(static_cast<double>(i));
        RValue out;
        out.InitUndefined();
        Method_CallWithOther(self, other, &out, fn.callee, 3, call);
        call[0].Release();
        call[1].Release();
        // The old accumulator is given up only after the call, which received its own copy. The
        // new one takes a reference before out lets go of its own.
        accumulator.Release();
        accumulator.CopyInit(out);
        out.Release();
    }
    result.Release();
    result.CopyInit(accumulator);
    accumulator.Release();
}

QF_BUILTIN(F_ArrayContains) {
    Result_Bool(result, false);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p || argc < 2) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, "array_contains", w)) return;
    // No script function is called in this loop, so elements are read directly from p without
    // going through Walk_Element.
    for (long long k = 0; k < w.count; ++k)
        if (RValue::Compare(p->items[w.At(k)], args[1], g_CompareEpsilon, false) == 0) {
            Result_Bool(result, true);
            return;
        }
}

// Gives the first match in walking order as a position in the whole array. A negative length
// therefore finds the last occurrence: searching 7 in [7, 8, 7] with offset -1 and length -3 gives
// 2.
QF_BUILTIN(F_ArrayGetIndex) {
    Result_Number(result, -1.0);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p || argc < 2) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 2, "array_get_index", w)) return;
    for (long long k = 0; k < w.count; ++k)
        if (RValue::Compare(p->items[w.At(k)], args[1], g_CompareEpsilon, false) == 0) {
            Result_Number(result, static_cast<double>(w.At(k)));
            return;
        }
}

QF_BUILTIN(F_ArrayContainsExt) {
    Result_Bool(result, false);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p || argc < 2) return;
    ArrayPayload* values = Arg_GetArray(args, 1, false);
    // An argument of array kind without a payload goes on and counts as an empty list; other kinds
    // leave the result false.
    if (!values && args[1].Kind() != VALUE_ARRAY) return;
    const int valueCount = ArrayPayload::Length(values);
    // An empty list of values answers true before the stretch is computed, so a bad offset is not
    // reported in that case.
    if (valueCount == 0) {
        Result_Bool(result, true);
        return;
    }
    const bool all = argc > 2 && Arg_GetBool(args, 2);
    Walk w;
    if (!Walk_Compute(p, argc, args, 3, "array_contains_ext", w)) return;
    long long matches = 0;
    for (long long k = 0; k < w.count; ++k) {
        const RValue& e = p->items[w.At(k)];
        for (int v = 0; v < valueCount; ++v)
            if (RValue::Compare(e, values->items[v], g_CompareEpsilon, false) == 0) {
                if (!all) {
                    Result_Bool(result, true);
                    return;
                }
                ++matches;
                break;
            }
    }
    if (all) Result_Bool(result, matches == valueCount);
}

// Stores step k of the walk at count - 1 - k of a new array. For [1, 2, 3, 4] with offset 1 and
// length 2 the result is [3, 2].
QF_BUILTIN(F_ArrayReverse) {
    Array_NewValue(result);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_reverse", w) || w.count <= 0) return;
    Walk_NewResult(result, w.count);
    for (long long k = 0; k < w.count; ++k)
        Array_StoreElement(result, p->items[w.At(k)], nullptr, static_cast<int>(w.count - 1 - k));
}

QF_BUILTIN(F_ArrayReverseExt) {
    Result_Number(result, 0.0);
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_reverse_ext", w)) return;
    GC_NoteArrayElementsMoved(p);
    // Swaps from both ends towards the middle; with an odd count the middle element stays. Five
    // elements need two swaps, 0 with 4 and 1 with 3. The direction of the walk makes no
    // difference, since the pairs are the same.
    for (long long k = 0; k < w.count / 2; ++k) QuickSort_SwapWhole(p->items[w.At(k)], p->items[w.At(w.count - 1 - k)]);
    Result_Number(result, static_cast<double>(w.count));
}

// 8 x count swaps, two positions drawn one after the other for each.
void Walk_Shuffle(RValue* items, long long count) {
    for (long long s = 0; s < 8 * count; ++s) {
        // Separate statements fix the order of the draws, which the evaluation order of function
        // arguments would not. Ten elements use 160 draws, so changing the number or order of them
        // changes the shuffle for a given random state and what later draws return. Both positions
        // may be equal.
        const std::uint32_t a = Random_Int(static_cast<std::int32_t>(count));
        const std::uint32_t b = Random_Int(static_cast<std::int32_t>(count));
        QuickSort_SwapWhole(items[a], items[b]);
    }
}

QF_BUILTIN(F_ArrayShuffle) {
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_shuffle", w)) return;
    // Created only after the bounds check, so a reported offset leaves the result as it came in.
    Array_NewValue(result);
    if (w.count <= 0) return;
    Walk_NewResult(result, w.count);
    const long long low = w.Low();
    // Copies from the lowest position upwards, so a stretch given with a negative length starts
    // the shuffle in the same order as its forward equivalent. The source array is not reordered.
    for (long long k = 0; k < w.count; ++k) Array_StoreElement(result, p->items[low + k], nullptr, static_cast<int>(k));
    Walk_Shuffle(result.pArray->items, w.count);
}

QF_BUILTIN(F_ArrayShuffleExt) {
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_shuffle_ext", w) || w.count <= 0) return;
    GC_NoteArrayElementsMoved(p);
    // Passing a pointer to the lowest position confines the swaps to the stretch, whichever way it
    // was given.
    Walk_Shuffle(p->items + w.Low(), w.count);
}

// The first occurrences of the stretch, in walking order.
std::vector<RValue> Walk_Unique(ArrayPayload* p, const Walk& w) {
    // The set points into p->items, so the array must not be resized or written while this loop
    // runs.
    ArrayValueSet seen;
    std::vector<RValue> kept;
    for (long long k = 0; k < w.count; ++k) {
        const RValue& e = p->items[w.At(k)];
        if (seen.Insert(e)) kept.push_back(e); // bit copies; the caller copies them out
    }
    return kept;
}

QF_BUILTIN(F_ArrayUnique) {
    Array_NewValue(result);
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_unique", w) || w.count <= 0) return;
    const std::vector<RValue> kept = Walk_Unique(p, w);
    // Sized for the worst case of no repeats, then cut to the number of kept values below.
    Walk_NewResult(result, w.count);
    for (std::size_t i = 0; i < kept.size(); ++i) Array_StoreElement(result, kept[i], nullptr, static_cast<int>(i));
    ArrayData_Resize(result.pArray, static_cast<int>(kept.size()));
}

// Writes the distinct values over the start of the stretch in walking order and returns their
// number; the slots behind them are not cleared. [1, 1, 2, 1] becomes [1, 2, 2, 1] with result 2,
// so a script has to use the result to know where the distinct values end.
QF_BUILTIN(F_ArrayUniqueExt) {
    Result_Number(result, 0.0);
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    Walk w;
    if (!Walk_Compute(p, argc, args, 1, "array_unique_ext", w)) return;
    std::vector<RValue> kept = Walk_Unique(p, w);
    GC_NoteArrayElementsMoved(p);
    // Hold references while the positions are overwritten.
    for (RValue& v : kept) {
        // The bits are set aside so that CopyInit does not read from the value it is filling. The
        // references taken here are given back by the release loop after the writes.
        const RValue bits = v;
        v.CopyInit(bits);
    }
    for (std::size_t k = 0; k < kept.size(); ++k) p->items[w.At(static_cast<long long>(k))] = kept[k];
    for (RValue& v : kept) v.Release();
    Result_Number(result, static_cast<double>(kept.size()));
}
} // namespace

// Kept apart from the other registrations, so the caller can place the shuffles at their own point
// in the order of built-ins.
void Function_ArrayRange_RegisterShuffle() {
    Function_Add("array_shuffle", &F_ArrayShuffle, -1, false);
    Function_Add("array_shuffle_ext", &F_ArrayShuffleExt, -1, false);
}

void Function_ArrayRange_Register() {
    Function_Add("array_find_index", &F_ArrayFindIndex, -1, false);
    Function_Add("array_get_index", &F_ArrayGetIndex, -1, false);
    Function_Add("array_contains", &F_ArrayContains, -1, false);
    Function_Add("array_contains_ext", &F_ArrayContainsExt, -1, false);
    Function_Add("array_any", &F_ArrayAny, -1, false);
    Function_Add("array_all", &F_ArrayAll, -1, false);
    Function_Add("array_foreach", &F_ArrayForeach, -1, false);
    Function_Add("array_reduce", &F_ArrayReduce, -1, false);
    Function_Add("array_filter", &F_ArrayFilter, -1, false);
    Function_Add("array_filter_ext", &F_ArrayFilterExt, -1, false);
    Function_Add("array_map", &F_ArrayMap, -1, false);
    Function_Add("array_map_ext", &F_ArrayMapExt, -1, false);
    Function_Add("array_copy_while", &F_ArrayCopyWhile, -1, false);
    Function_Add("array_unique", &F_ArrayUnique, -1, false);
    Function_Add("array_unique_ext", &F_ArrayUniqueExt, -1, false);
    Function_Add("array_reverse", &F_ArrayReverse, -1, false);
    Function_Add("array_reverse_ext", &F_ArrayReverseExt, -1, false);
}

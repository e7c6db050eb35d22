/*
 * Implements the script-side array functions and the helpers other code uses to make, read and
 * resize arrays. The built-ins check their arguments, then read or write through the shared
 * element routines, or move the payload's items directly and tell the garbage collector
 * afterwards. Element access reports a bad index through the shared g_ArrayIndexError record,
 * which must be cleared before the access and tested after it. Writers that must work for an
 * array's own owner switch the current owner and put the old one back. Code that calls scripts
 * roots what it holds first.
 */
#include "Files/Function/Function_Array.h"

#include "Files/Code/Array.h"
#include "Files/Code/GarbageCollector.h"
#include "Files/Code/GCArrayThing.h"
#include "Files/Code/MethodCall.h"
#include "Files/Function/Function_Common.h"
#include "Platform/MemoryManager.h"
#include "Platform/QuickSort.h"

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

extern double g_CompareEpsilon;

namespace {

// Follows a value reference of compiled code to the variable it names; null when a reference fails
// its check (the caller then sees no array).
RValue* Arr_Follow(RValue& v) {
    // A value that is not a reference is its own target, so callers can pass any argument through
    // here.
    if (v.Kind() != VALUE_PTR) return &v;
    if (!v.ptr || !Array_RefTokenValid(v)) return nullptr;
    return static_cast<RValue*>(v.ptr);
}

bool Arr_IsArray(const RValue* v) {
    return v && v->Kind() == VALUE_ARRAY;
}

void Arr_ClearIndexError() {
    g_ArrayIndexError.set = false;
}

// Keeps an object alive for the garbage collector while a scope runs script code. Roots are popped
// by count, one per instance, so instances have to be locals that end in the reverse order of
// their creation.
struct Arr_Root {
    explicit Arr_Root(ArrayPayload* p) : active(p != nullptr) {
        if (active) GC_PushLocalRoot(p->HolderObject());
    }
    explicit Arr_Root(ZDObjectBase* o) : active(o != nullptr) {
        if (active) GC_PushLocalRoot(o);
    }
    ~Arr_Root() {
        if (active) GC_PopLocalRoots(1);
    }
    // Remembers whether the constructor pushed anything; a null object pushes nothing and must pop
    // nothing.
    bool active;
};

// The form for compiled code: unlike F_ArrayGet it follows a reference in the first argument, and
// a true third argument asks for a reference to the element rather than its value.
QF_BUILTIN(F_ArrayGetInternal) {
    RValue* a = Arr_Follow(args[0]);
    if (!Arr_IsArray(a) || !a->pArray) {
        Error_Report("array_get :: argument 0 is not an array %d(%08x)", a ? a->kind : 0u, a ? a->kind : 0u);
        return;
    }
    // Dropping the sign bit turns a negative index into a huge one: -1 becomes 2147483647, which
    // then fails as out of range.
    const int index = Arg_GetInt32(args, 1) & 0x7FFFFFFF;
    const bool asReference = argc > 2 && Arg_GetBool(args, 2);
    Arr_ClearIndexError();
    Array_ReadElement(result, *a, reinterpret_cast<ZDObjectBase*>(self), index, asReference, false);
    if (g_ArrayIndexError.set) {
        Error_Report("array_get :: Index [%d] out of range [%d]", g_ArrayIndexError.first, g_ArrayIndexError.length);
        // Gives the script a number to go on with after the report.
        Result_Number(result, 0.0);
    }
}

QF_BUILTIN(F_ArrayGet) {
    RValue& a = args[0];
    if (a.Kind() != VALUE_ARRAY || !a.pArray) {
        Error_Report("array_get :: argument 0 is not an array %d(%08x)", a.kind, a.kind);
        return;
    }
    const int index = Arg_GetInt32(args, 1) & 0x7FFFFFFF;
    // An error left by an earlier access would otherwise be reported as this one's.
    Arr_ClearIndexError();
    Array_ReadElement(result, a, reinterpret_cast<ZDObjectBase*>(self), index, false, false);
    if (g_ArrayIndexError.set) {
        Error_Report("array_get :: Index [%d] out of range [%d]", g_ArrayIndexError.first, g_ArrayIndexError.length);
        Result_Number(result, 0.0);
    }
}

// array_set (0), array_set_pre (1), array_set_post (2).
void Arr_Set(RValue& result, CInstance* self, int argc, RValue* args, int form) {
    static const char* const names[] = {"array_set", "array_set_pre", "array_set_post"};
    const char* name = names[form];
    RValue* a = Arr_Follow(args[0]);
    auto* selfObject = reinterpret_cast<ZDObjectBase*>(self);
    // The plain and pre forms check the argument count and then the type. The post form checks for
    // an array in two steps, first that the reference could be followed and then, below, the kind.
    if (form < 2) {
        if (argc != 3) {
            Error_Report("%s :: takes 3 arguments", name);
            return;
        }
        if (!Arr_IsArray(a)) {
            Error_Report("%s :: argument 0 is not an array", name);
            return;
        }
    } else if (!a) {
        Error_Report("trying to index a variable which is not an array");
        return;
    }
    const int index = Arg_GetInt32(args, 1);
    Arr_ClearIndexError();
    // The post form returns the value from before the store, so it reads first. A failed read
    // returns before the store and leaves the array as it was.
    if (form == 2) {
        if (a->Kind() != VALUE_ARRAY) {
            Error_Report("trying to index a variable which is not an array");
            return;
        }
        Array_ReadElement(result, *a, selfObject, index, false, false);
        if (g_ArrayIndexError.set) {
            Error_Report("%s :: variable Index [%d] out of range [%d]", name, g_ArrayIndexError.first,
                         g_ArrayIndexError.length);
            return;
        }
    }
    // The index goes in with its sign, unlike in the reading functions, so a negative one reaches
    // the store as it is.
    Array_StoreElement(*a, args[2], selfObject, index);
    if (g_ArrayIndexError.set) {
        Error_Report("%s :: variable Index [%d] out of range [%d]", name, g_ArrayIndexError.first,
                     g_ArrayIndexError.length);
        return;
    }
    // The pre form returns the value just stored, and does so only when the store succeeded.
    if (form == 1) Result_Copy(result, args[2]);
}
QF_BUILTIN(F_ArraySet) {
    RValue ignored;
    ignored.InitUndefined();
    // Runs the shared code with a throwaway result, so the caller's result is left alone.
    Arr_Set(ignored, self, argc, args, 0);
    ignored.Release();
}
QF_BUILTIN(F_ArraySetPre) {
    Arr_Set(result, self, argc, args, 1);
}
QF_BUILTIN(F_ArraySetPost) {
    Arr_Set(result, self, argc, args, 2);
}

QF_BUILTIN(F_ArrayGet2D) {
    RValue* a = Arr_Follow(args[0]);
    if (argc != 3 || !Arr_IsArray(a)) {
        Error_Report(Arr_IsArray(a) ? "array_get_2D :: takes 3 arguments"
                                    : "array_get_2D :: argument 0 is not an array");
        return;
    }
    auto* selfObject = reinterpret_cast<ZDObjectBase*>(self);
    Arr_ClearIndexError();
    RValue row;
    row.InitUndefined();
    Array_ReadElement(row, *a, selfObject, Arg_GetInt32(args, 1), false, false);
    // The row may come back as a reference, so it is followed one step before its kind is tested.
    RValue* inner = row.Kind() == VALUE_PTR ? static_cast<RValue*>(row.ptr) : &row;
    // Row i out of range reads as no array: both reports follow.
    if (inner && inner->Kind() == VALUE_ARRAY && inner->pArray)
        Array_ReadElement(result, *inner, selfObject, Arg_GetInt32(args, 2), false, false);
    else
        Error_Report("array_get_2D :: first referenced entry is not an array");
    // Released after the inner read, since inner may point at row itself.
    row.Release();
    if (g_ArrayIndexError.set)
        Error_Report("array_get_2d :: variable Index [%d] out of range [%d]", g_ArrayIndexError.first,
                     g_ArrayIndexError.length);
}

// array_set_2D (0), array_set_2D_pre (1), array_set_2D_post (2).
void Arr_Set2D(RValue& result, CInstance* self, int argc, RValue* args, int form) {
    static const char* const lower[] = {"array_set_2d", "array_set_2d_pre", "array_set_2d_post"};
    static const char* const upper[] = {"array_set_2D", "array_set_2D_pre", "array_set_2D_post"};
    RValue* a = Arr_Follow(args[0]);
    if (argc != 4) {
        Error_Report("%s :: takes 4 arguments", lower[form]);
        return;
    }
    if (!Arr_IsArray(a)) {
        Error_Report("%s :: argument 0 is not an array", lower[form]);
        return;
    }
    // An array value without a payload is passed over in silence.
    if (!a->pArray) return;
    auto* selfObject = reinterpret_cast<ZDObjectBase*>(self);
    Arr_ClearIndexError();
    ZDObjectBase* savedOwner = Array_GetCurrentOwner();
    // The outer array's owner is current just while the row is looked up. The caller's owner is
    // back before the element is stored.
    Array_SetCurrentOwner(a->pArray->owner);
    RValue ref;
    ref.InitUndefined();
    // Asks for a reference, not a value, so that the store below lands in the row held by the
    // outer array and not in a copy.
    Array_ReadElement(ref, *a, selfObject, Arg_GetInt32(args, 1), true, true);
    Array_SetCurrentOwner(savedOwner);
    RValue* inner = ref.Kind() == VALUE_PTR ? static_cast<RValue*>(ref.ptr) : nullptr;
    // Row i out of range (negative) refers to no array: both reports follow.
    if (inner && inner->Kind() == VALUE_ARRAY && inner->pArray) {
        const int j = Arg_GetInt32(args, 2);
        if (form == 2) Array_ReadElement(result, *inner, selfObject, j, false, false);
        // The post form stores even past the inner end, then reports the read's error.
        const bool readFailed = g_ArrayIndexError.set;
        // The store reports through the same record as the read, so the read's error is set aside
        // and the flag cleared. It is put back if the store raised no error of its own.
        const ArrayIndexErrorRecord readError = g_ArrayIndexError;
        g_ArrayIndexError.set = false;
        Array_StoreElement(*inner, args[3], selfObject, j);
        if (readFailed && !g_ArrayIndexError.set) g_ArrayIndexError = readError;
    } else {
        Error_Report("%s :: first referenced entry is not an array", upper[form]);
    }
    ref.Release();
    if (g_ArrayIndexError.set) {
        Error_Report("%s :: variable Index [%d] out of range [%d]", lower[form], g_ArrayIndexError.first,
                     g_ArrayIndexError.length);
        return;
    }
    // Reached only when no index error was recorded.
    if (form == 1) Result_Copy(result, args[3]);
}
QF_BUILTIN(F_ArraySet2D) {
    RValue ignored;
    ignored.InitUndefined();
    Arr_Set2D(ignored, self, argc, args, 0);
    ignored.Release();
}
QF_BUILTIN(F_ArraySet2DPre) {
    Arr_Set2D(result, self, argc, args, 1);
}
QF_BUILTIN(F_ArraySet2DPost) {
    Arr_Set2D(result, self, argc, args, 2);
}

// The argument carries an object address as a 64-bit integer. It becomes the owner Array_NewValue
// gives to new arrays until it is set again.
QF_BUILTIN(F_ArraySetOwner) {
    Array_SetCurrentOwner(reinterpret_cast<ZDObjectBase*>(static_cast<std::intptr_t>(Arg_GetInt64(args, 0))));
}

// Anything that is not an array has length 0, without a report.
QF_BUILTIN(F_ArrayLength) {
    Result_Number(result, args[0].Kind() == VALUE_ARRAY ? ArrayPayload::Length(args[0].pArray) : 0);
}
// The height of a nested array is the number of its rows, so this is the outer length; a wrong
// argument count gives 0.
QF_BUILTIN(F_ArrayHeight2D) {
    Result_Number(result, argc == 1 && args[0].Kind() == VALUE_ARRAY ? ArrayPayload::Length(args[0].pArray) : 0);
}
// The length of row n. A row out of range, or one that is not an array, counts as 0, so rows may
// differ in length.
QF_BUILTIN(F_ArrayLength2D) {
    double length = 0;
    if (args[0].Kind() == VALUE_ARRAY && args[0].pArray) {
        const int n = Arg_GetInt32(args, 1);
        ArrayPayload* p = args[0].pArray;
        if (n >= 0 && n < p->length && p->items[n].Kind() == VALUE_ARRAY)
            length = ArrayPayload::Length(p->items[n].pArray);
    }
    Result_Number(result, length);
}
// An empty array leaves the result as the caller set it; F_ArrayLast does the same.
QF_BUILTIN(F_ArrayFirst) {
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (p && p->length > 0) Result_Copy(result, p->items[0]);
}
QF_BUILTIN(F_ArrayLast) {
    ArrayPayload* p = Arg_GetArray(args, 0, false);
    if (p && p->length > 0) Result_Copy(result, p->items[p->length - 1]);
}

// ---- Building and editing

QF_BUILTIN(F_ArrayCreate) {
    // The result is an array before the size is looked at, so a size of zero or less gives an
    // empty one.
    Array_NewValue(result);
    const int size = argc > 0 ? Arg_GetInt32(args, 0) : 0;
    if (size <= 0) return;
    if (argc == 1) {
        RValue zero;
        zero.InitNumber(0.0);
        // One store at the last index brings the array to its full length in a single step.
        Array_StoreElement(result, zero, nullptr, size - 1);
        return;
    }
    // Runs from the last element down so that the first store grows the array once and the rest
    // fall inside it.
    for (int i = size - 1; i >= 0; --i) Array_StoreElement(result, args[1], nullptr, i);
}

// Fills a new array with what a script function returns for each index, called in ascending order.
// Without a function, or with a size of zero or less, the array stays empty.
QF_BUILTIN(F_ArrayCreateExt) {
    Array_NewValue(result);
    RValue* function =
        Arg_GetCallable(args, 1, reinterpret_cast<ZDObjectBase*>(self), reinterpret_cast<ZDObjectBase*>(other));
    const int size = Arg_GetInt32(args, 0);
    if (!function || size <= 0) return;
    RValue callee;
    // Works on its own copy of the callable, which stays the same whatever the calls do to the
    // argument.
    callee.CopyInit(*function);
    // The calls below can run the garbage collector while just this function holds the new array
    // and the callee.
    Arr_Root keepArray(result.pArray);
    Arr_Root keepCallee(callee.Kind() == VALUE_OBJECT ? callee.pObject : nullptr);
    RValue unset;
    unset.InitUnset();
    // Grows the array to its full length before the first call, so the stores in the loop fall
    // inside it.
    Array_StoreElement(result, unset, nullptr, size - 1);
    for (int i = 0; i < size; ++i) {
        RValue arg;
        arg.InitNumber(i);
        RValue out;
        out.InitUndefined();
        Method_CallWithOther(self, other, &out, callee, 1, &arg);
        Array_StoreElement(result, out, nullptr, i);
        out.Release();
    }
    callee.Release();
}

// Appends the arguments after the first, in their order.
QF_BUILTIN(F_ArrayPush) {
    ArrayPayload* p = argc > 0 ? Arg_GetArray(args, 0, true) : nullptr;
    if (!p) return;
    p->flags |= ARRAY_FLAG_GROW_BY_HALF;
    ZDObjectBase* saved = Array_GetCurrentOwner();
    Array_SetCurrentOwner(p->owner);
    // The old length is taken before the loop because the first write changes it. Pushing a and b
    // to an array of 3 writes b at 4 and then a at 3, so the array grows once.
    const int base = p->length;
    for (int k = argc - 1; k >= 1; --k)
        Array_WriteElement(args[0], args[k], reinterpret_cast<ZDObjectBase*>(self), base + k - 1);
    Array_SetCurrentOwner(saved);
}

QF_BUILTIN(F_ArrayPop) {
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p || p->length == 0) return;
    RValue& last = p->items[p->length - 1];
    Result_Copy(result, last);
    // The result has its own copy by now. The slot stays within the capacity, so it is emptied to
    // leave nothing behind that could be released twice.
    last.Release();
    last.InitUndefined();
    --p->length;
}

QF_BUILTIN(F_ArrayShift) {
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p || p->length == 0) return;
    Result_Copy(result, p->items[0]);
    // The first value is released by hand because the move below overwrites its bytes without
    // releasing anything.
    p->items[0].Release();
    std::memmove(static_cast<void*>(p->items), p->items + 1, static_cast<std::size_t>(p->length - 1) * sizeof(RValue));
    // The items were moved as raw bytes, behind the back of the element routines, so the collector
    // is told. The other functions here that move items do the same.
    GC_NoteArrayElementsMoved(p);
    --p->length;
    // Not released: its content now lives one slot lower, and releasing it here would free that
    // value.
    p->items[p->length].InitUnset();
}

QF_BUILTIN(F_ArrayInsert) {
    if (argc < 3) {
        Error_Report("array_insert :: takes at least 3 arguments.");
        return;
    }
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    int index = Arg_GetInt32(args, 1);
    // A negative index counts from the end and stops at the start: for length 3, -1 becomes 2 and
    // -10 becomes 0.
    if (index < -p->length) index = -p->length;
    if (index < 0) index += p->length;
    const int values = argc - 2;
    const int oldLength = p->length;
    // Grow by the number of values; the tail moves up and the freed slots read as 0.
    RValue zero;
    zero.InitNumber(0.0);
    Array_StoreElement(args[0], zero, nullptr, oldLength + values - 1);
    // The payload is read again after the growing store rather than assumed to be the same.
    p = args[0].pArray;
    // Inserting 2 values at 1 into an array of 3 moves items 1 and 2 to 3 and 4. An index at or
    // past the old end has no tail to move.
    if (index < oldLength) {
        std::memmove(static_cast<void*>(p->items + index + values), p->items + index,
                     static_cast<std::size_t>(oldLength - index) * sizeof(RValue));
        GC_NoteArrayElementsMoved(p);
        // Overwritten without a release, because the moved copies now own what these slots held.
        // The writes below then find plain numbers to replace.
        for (int i = index; i < index + values; ++i) p->items[i].InitNumber(0.0);
    }
    ZDObjectBase* saved = Array_GetCurrentOwner();
    Array_SetCurrentOwner(p->owner);
    for (int k = values - 1; k >= 0; --k)
        Array_WriteElement(args[0], args[2 + k], reinterpret_cast<ZDObjectBase*>(self), index + k);
    Array_SetCurrentOwner(saved);
}

// Removes a run of elements that goes forward from the index for a positive number and backward
// for a negative one, the indexed element included in both cases.
QF_BUILTIN(F_ArrayDelete) {
    if (argc < 3) {
        Error_Report("array_delete :: takes 3 arguments.");
        return;
    }
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    const double index = Arg_GetReal(args, 1);
    const double number = Arg_GetReal(args, 2);
    const int n = p->length;
    // A negative index may reach back to the first element: for length 5 the valid range is -5 to
    // 4.
    if (index < -n || index >= n) {
        Warning_Report("array_delete :: index is not within the array bounds.\n");
        return;
    }
    const int start =
        static_cast<int>(index >= 0 ? std::min(index, static_cast<double>(n - 1)) : std::max(index + n, 0.0));
    int first, count;
    if (number >= 0) {
        count = static_cast<int>(std::min(number, static_cast<double>(n - start)));
        first = start;
    } else {
        // With length 5, index 3 and number -2, start is 3, count is 2 and first is 2, so elements
        // 2 and 3 go. The count stops at the array's start.
        count = static_cast<int>(std::min(-number, static_cast<double>(start + 1)));
        first = start - count + 1;
    }
    if (count <= 0) return;
    // The values are released before the move, which overwrites their bytes.
    for (int i = first; i < first + count; ++i) p->items[i].Release();
    std::memmove(static_cast<void*>(p->items + first), p->items + first + count,
                 static_cast<std::size_t>(n - first - count) * sizeof(RValue));
    GC_NoteArrayElementsMoved(p);
    // The slots behind the new end still hold the bytes of moved values; they are reset without a
    // release, as their content now belongs to the lower slots.
    for (int i = n - count; i < n; ++i) p->items[i].InitNumber(0.0);
    p->length -= count;
}

QF_BUILTIN(F_ArrayResize) {
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (p) ArrayData_Resize(p, Arg_GetInt32(args, 1));
}

QF_BUILTIN(F_ArrayCopy) {
    if (argc != 5) {
        Error_Report("array_copy :: takes 5 arguments");
        return;
    }
    ArrayPayload* dst = Arg_GetArray(args, 0, true);
    if (!dst) return;
    // Negative positions count from the end for both arrays. The target index is not limited
    // upward, so a copy can extend the target.
    int dstIndex = Arg_GetInt32(args, 1);
    ArrayPayload* src = Arg_GetArray(args, 2, false);
    if (!src) return;
    const int n = src->length;
    if (n == 0) return;
    const double offset = Arg_GetReal(args, 3);
    const double length = Arg_GetReal(args, 4);
    // The range rule without the bounds warning: the source index is clamped.
    const long long start =
        static_cast<long long>(offset >= 0 ? std::min(offset, static_cast<double>(n - 1)) : std::max(offset + n, 0.0));
    int step = 1;
    long long count;
    if (length >= 0) {
        count = static_cast<long long>(std::min(length, static_cast<double>(n - start)));
    } else {
        // A negative length walks the source backward, so the copy comes out reversed: offset 3
        // and length -10 give a count of 4, and elements 3, 2, 1, 0 land at dstIndex onward.
        step = -1;
        count = static_cast<long long>(std::min(-length, static_cast<double>(start + 1)));
    }
    if (count <= 0) return;
    if (dstIndex < 0) dstIndex = std::max(dstIndex + dst->length, 0);
    auto* selfObject = reinterpret_cast<ZDObjectBase*>(self);
    // From the last visited element to the first, each read afresh from the source.
    for (long long k = count - 1; k >= 0; --k) {
        // Looked up through the argument on every pass, because source and target may be one array
        // and a store can move its items.
        RValue* element = args[2].ArrayElementOrNull(static_cast<int>(start + k * step));
        if (!element) continue;
        // The value is copied before the store, since the element's memory may be replaced while
        // the target grows.
        RValue copy;
        copy.CopyInit(*element);
        Array_StoreElement(args[0], copy, selfObject, dstIndex + static_cast<int>(k));
        copy.Release();
    }
}

// Every argument as an array; null after a refusal.
bool Arr_AllArrays(int argc, RValue* args, std::vector<ArrayPayload*>& arrays) {
    for (int i = 0; i < argc; ++i) {
        ArrayPayload* p = Arg_GetArray(args, i, false);
        // An array value with a null payload is accepted and counts as empty; the callers measure
        // it with ArrayPayload::Length.
        if (!p && args[i].Kind() != VALUE_ARRAY) return false;
        arrays.push_back(p);
    }
    return true;
}

// The result is made before the arguments are checked, so a refused argument leaves an empty array
// as the answer.
QF_BUILTIN(F_ArrayConcat) {
    if (argc < 2) {
        Error_Report("array_concat :: needs at least 2 arguments to operate on");
        return;
    }
    Array_NewValue(result);
    std::vector<ArrayPayload*> arrays;
    if (!Arr_AllArrays(argc, args, arrays)) return;
    long long total = 0;
    for (ArrayPayload* p : arrays) total += ArrayPayload::Length(p);
    // Filled from the end so that the first store sets the full length: for lengths 2 and 3 the
    // second array goes to 4, 3, 2 and the first to 1, 0.
    long long at = total;
    for (std::size_t a = arrays.size(); a-- > 0;) {
        ArrayPayload* p = arrays[a];
        for (int i = ArrayPayload::Length(p) - 1; i >= 0; --i)
            Array_StoreElement(result, p->items[i], nullptr, static_cast<int>(--at));
    }
}

// Keeps the first occurrence of each value in the order met: [1, 2, 2] and [2, 3] give [1, 2, 3].
QF_BUILTIN(F_ArrayUnion) {
    if (argc < 2) {
        Error_Report("array_union :: needs at least 2 arguments to operate on");
        return;
    }
    Array_NewValue(result);
    std::vector<ArrayPayload*> arrays;
    if (!Arr_AllArrays(argc, args, arrays)) return;
    // Both the set and the list hold pointers into the source arrays, which are not changed while
    // they are in use; the stores go to the new array.
    ArrayValueSet seen;
    std::vector<const RValue*> taken;
    for (ArrayPayload* p : arrays)
        for (int i = 0; i < ArrayPayload::Length(p); ++i)
            if (seen.Insert(p->items[i])) taken.push_back(&p->items[i]);
    for (std::size_t i = taken.size(); i-- > 0;) Array_StoreElement(result, *taken[i], nullptr, static_cast<int>(i));
}

// Order and first occurrences come from the first array: [3, 1, 3, 2] with [2, 3] and [3, 2, 9]
// gives [3, 2].
QF_BUILTIN(F_ArrayIntersection) {
    if (argc < 2) {
        Error_Report("array_intersection :: needs at least 2 arguments to operate on");
        return;
    }
    Array_NewValue(result);
    std::vector<ArrayPayload*> arrays;
    if (!Arr_AllArrays(argc, args, arrays)) return;
    // present: the values met in every array from the second up to the current one.
    ArrayValueSet present;
    for (int i = 0; i < ArrayPayload::Length(arrays[1]); ++i) present.Insert(arrays[1]->items[i]);
    for (std::size_t a = 2; a < arrays.size(); ++a) {
        ArrayValueSet next;
        for (int i = 0; i < ArrayPayload::Length(arrays[a]); ++i) {
            const RValue& v = arrays[a]->items[i];
            if (present.Contains(v, v.Hash())) next.Insert(v);
        }
        // Each further array can only narrow the set, since next takes just the values that were
        // present before.
        present = std::move(next);
    }
    ArrayValueSet taken;
    std::vector<const RValue*> out;
    for (int i = 0; i < ArrayPayload::Length(arrays[0]); ++i) {
        const RValue& v = arrays[0]->items[i];
        // The second test runs only for values found everywhere, and its insertion drops repeats
        // within the first array.
        if (present.Contains(v, v.Hash()) && taken.Insert(v)) out.push_back(&v);
    }
    for (std::size_t i = out.size(); i-- > 0;) Array_StoreElement(result, *out[i], nullptr, static_cast<int>(i));
}

// Arrays inside arrays are compared by content and level by level. Other elements must compare
// equal within g_CompareEpsilon.
bool Arr_DeepEqual(ArrayPayload* a, ArrayPayload* b) {
    // The same payload is equal to itself without a walk, and this also covers two null payloads.
    if (a == b) return true;
    if (ArrayPayload::Length(a) != ArrayPayload::Length(b)) return false;
    for (int i = 0; i < ArrayPayload::Length(a); ++i) {
        const RValue& x = a->items[i];
        const RValue& y = b->items[i];
        if (x.Kind() == VALUE_ARRAY && y.Kind() == VALUE_ARRAY) {
            if (!Arr_DeepEqual(x.pArray, y.pArray)) return false;
        } else if (RValue::Compare(x, y, g_CompareEpsilon, false) != 0) {
            return false;
        }
    }
    return true;
}
QF_BUILTIN(F_ArrayEquals) {
    Result_Bool(result, false);
    // An extra argument is reported, yet the first two are still compared; with fewer than two the
    // answer stays false.
    if (argc != 2) Error_Report("array_equals :: takes 2 arguments");
    if (argc < 2) return;
    if (args[0].Kind() == VALUE_ARRAY && args[1].Kind() == VALUE_ARRAY)
        Result_Bool(result, Arr_DeepEqual(args[0].pArray, args[1].pArray));
}

// ---- Sorting: the built-in orders or a script comparator, whose context nested sorts stack.
struct Arr_SortContext {
    RValue callee;
    CInstance* self;
    CInstance* other;
};
// The comparator has no parameter for its context and takes the innermost one from here. A
// comparator that sorts another array pushes its own and pops it before the outer sort goes on.
std::vector<Arr_SortContext*> s_sortContexts;

// Mode 1 is ascending, mode 2 the same comparison negated, and mode 0 asks the script function,
// whose result is taken as a 32-bit integer.
int Arr_CompareFor(int mode, const RValue& a, const RValue& b) {
    if (mode == 1) return RValue::Compare(a, b, g_CompareEpsilon, false);
    if (mode == 2) return -RValue::Compare(a, b, g_CompareEpsilon, false);
    Arr_SortContext* c = s_sortContexts.back();
    RValue call[2];
    // The call gets copies, so the script does not hold the array's own slots as its arguments.
    call[0].CopyInit(a);
    call[1].CopyInit(b);
    RValue* argv[2] = {&call[0], &call[1]};
    RValue out;
    out.InitUndefined();
    Method_Call(c->self, c->other, out, 2, c->callee, argv);
    const int r = out.ToInt32();
    out.Release();
    call[0].Release();
    call[1].Release();
    return r;
}

void Arr_Sort(ArrayPayload* p, int mode) {
    QuickSort(p->items, p->length, [mode](const RValue& a, const RValue& b) { return Arr_CompareFor(mode, a, b); });
    // The sort rearranges the items in place, so the collector is told once the order is final.
    GC_NoteArrayElementsMoved(p);
}

QF_BUILTIN(F_ArraySort) {
    ArrayPayload* p = Arg_GetArray(args, 0, true);
    if (!p) return;
    // Just a real boolean picks a built-in order, true for ascending. A number, even 1, goes on to
    // be taken as a callable.
    if (args[1].Kind() == VALUE_BOOL) {
        Arr_Sort(p, args[1].val != 0.0 ? 1 : 2);
        return;
    }
    RValue* function =
        Arg_GetCallable(args, 1, reinterpret_cast<ZDObjectBase*>(self), reinterpret_cast<ZDObjectBase*>(other));
    if (!function) return;
    Arr_SortContext context;
    context.callee.CopyInit(*function);
    context.self = self;
    context.other = other;
    // The script comparator can set off a collection, so the array and the function stay rooted
    // until the function returns.
    Arr_Root keepArray(p);
    Arr_Root keepCallee(context.callee.Kind() == VALUE_OBJECT ? context.callee.pObject : nullptr);
    // Must be paired with the pop below, and holds a pointer to a local that is valid just for
    // this call.
    s_sortContexts.push_back(&context);
    Arr_Sort(p, 0);
    s_sortContexts.pop_back();
    context.callee.Release();
}
} // namespace

// Decides what the union and intersection functions treat as a repeat. Strings match by text,
// whichever copy they live in.
bool ArrayValueSet::SameValue(const RValue& a, const RValue& b) {
    if (a.Kind() == VALUE_STRING && b.Kind() == VALUE_STRING)
        return std::strcmp(a.GetStringOrEmpty(), b.GetStringOrEmpty()) == 0;
    // Kinds must agree and the 64 stored bits must be the same, so no epsilon applies here, unlike
    // in array_equals. Undefined values match whatever their bits hold.
    return a.Kind() == b.Kind() && (a.Kind() == VALUE_UNDEFINED || a.v64 == b.v64);
}

// The hash just narrows the search: different values may share one, so every entry under it is
// compared. The caller must pass v's own hash.
bool ArrayValueSet::Contains(const RValue& v, std::uint64_t h) const {
    auto range = entries.equal_range(h);
    for (auto it = range.first; it != range.second; ++it)
        if (SameValue(*it->second, v)) return true;
    return false;
}

bool ArrayValueSet::Insert(const RValue& v) {
    const std::uint64_t h = v.Hash();
    if (Contains(v, h)) return false;
    // Stores the address, not a copy, so the value must neither move nor be released while the set
    // is in use.
    entries.emplace(h, &v);
    return true;
}

// Sets the length; a negative one counts as 0. Shrinking keeps the capacity, so a later growth up
// to that size needs no allocation.
bool ArrayData_Resize(ArrayPayload* p, int newLength) {
    if (newLength < 0) newLength = 0;
    for (int i = newLength; i < p->length; ++i) {
        p->items[i].Release();
        // Leaves a valid value in the spare slot, which a later growth within the capacity brings
        // back into view.
        p->items[i].InitUndefined();
    }
    if (newLength > p->capacity) {
        auto* items = static_cast<RValue*>(MemoryManager_Realloc(
            p->items, static_cast<std::size_t>(newLength) * sizeof(RValue), __FILE__, __LINE__, false));
        // The new pointer was kept apart, so the items, capacity and length are still those from
        // before.
        if (!items) {
            Error_Report("unable to allocate an array of %lld elements", static_cast<long long>(newLength));
            return true;
        }
        // The reallocated tail holds arbitrary bytes; it is cleared so that no slot is later read
        // or released as a stray value.
        std::memset(static_cast<void*>(items + p->capacity), 0,
                    static_cast<std::size_t>(newLength - p->capacity) * sizeof(RValue));
        p->items = items;
        p->capacity = newLength;
    }
    p->length = newLength;
    return true;
}

// The value is released first, so it must already be initialised, if only as undefined. The new
// array takes the current owner, which is why callers set the owner before creating arrays for
// another object.
ArrayPayload* Array_NewValue(RValue& value) {
    value.Release();
    value.v64 = 0;
    value.flags = 0;
    value.kind = VALUE_ARRAY;
    value.pArray = Array_Create();
    value.pArray->owner = Array_GetCurrentOwner();
    return value.pArray;
}

// The entry for code outside the built-ins: something that is not an array gives undefined without
// a report, while a bad index is reported.
void Array_GetElement(RValue& result, RValue& array, int index) {
    if (array.Kind() != VALUE_ARRAY || !array.pArray) {
        Result_Undefined(result);
        return;
    }
    Arr_ClearIndexError();
    Array_ReadElement(result, array, nullptr, index & 0x7FFFFFFF, false, false);
    if (g_ArrayIndexError.set)
        Error_Report("array_get :: Index [%d] out of range [%d]", g_ArrayIndexError.first, g_ArrayIndexError.length);
}

// Names registered with a count of -1 take a varying number of arguments, and their functions
// check argc themselves. Two names may share one function, as array_length and array_length_1d do.
void Function_Array_RegisterAccessAndBuilding() {
    Function_Add("array_length", &F_ArrayLength, 1, false);
    Function_Add("array_length_1d", &F_ArrayLength, 1, false);
    Function_Add("array_length_2d", &F_ArrayLength2D, 2, false);
    Function_Add("array_height_2d", &F_ArrayHeight2D, 1, false);
    Function_Add("@@array_get@@", &F_ArrayGetInternal, 2, false);
    Function_Add("array_get", &F_ArrayGet, 2, false);
    Function_Add("array_set", &F_ArraySet, 3, false);
    Function_Add("array_set_pre", &F_ArraySetPre, 3, false);
    Function_Add("array_set_post", &F_ArraySetPost, 3, false);
    Function_Add("@@array_get_2D@@", &F_ArrayGet2D, 2, false);
    Function_Add("array_set_2D", &F_ArraySet2D, 3, false);
    Function_Add("array_set_2D_pre", &F_ArraySet2DPre, 3, false);
    Function_Add("array_set_2D_post", &F_ArraySet2DPost, 3, false);
    Function_Add("array_equals", &F_ArrayEquals, 2, false);
    Function_Add("array_create", &F_ArrayCreate, -1, false);
    Function_Add("array_copy", &F_ArrayCopy, 5, false);
    Function_Add("array_resize", &F_ArrayResize, 2, false);
    Function_Add("array_push", &F_ArrayPush, -1, false);
    Function_Add("array_pop", &F_ArrayPop, 1, false);
    Function_Add("array_shift", &F_ArrayShift, 1, false);
    Function_Add("array_insert", &F_ArrayInsert, -1, false);
    Function_Add("array_delete", &F_ArrayDelete, 3, false);
    Function_Add("array_sort", &F_ArraySort, 2, false);
}

void Function_Array_RegisterFirstLast() {
    Function_Add("array_first", &F_ArrayFirst, 1, false);
    Function_Add("array_last", &F_ArrayLast, 1, false);
    Function_Add("array_create_ext", &F_ArrayCreateExt, 2, false);
}

void Function_Array_RegisterCombining() {
    Function_Add("array_concat", &F_ArrayConcat, -1, false);
    Function_Add("array_union", &F_ArrayUnion, -1, false);
    Function_Add("array_intersection", &F_ArrayIntersection, -1, false);
    Function_Add("@@array_set_owner@@", &F_ArraySetOwner, 1, false);
}

// The ds_* built-ins: general, map, list, grid, stack, queue and priority-queue families, and the
// direct grid entries of compiled code.
// Sections: argument helpers; general (ds_exists, ds_set_precision); maps (under "DsMutex");
// lists; grids (no lock); stacks, queues and priority queues (no lock); the direct grid entries;
// the registrar, in table order.
#include "Files/Function/DataStructures_Direct.h"
#include "Files/Function/Function_DsSecure.h"
#include "Files/Function/Function_DataStructures.h"

#include "Files/Code/Array.h"
#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Support/DS_Containers.h"
#include "Files/Support/DS_HexStream.h"
#include "Files/Support/DS_Tables.h"

#include <cmath>
#include <cstring>
#include <string>

// Carries out the script-callable container functions over shared id tables, one table per
// container kind. A call brings its arguments as an array; a helper turns the id in it into a
// container pointer or null, a container method does the work, and the outcome goes into result.
// When the id resolves to nothing the work is skipped, and result often stays just as the caller
// passed it in. Map functions hold DsMutex for the whole call. The grid entries near the end take
// plain integers instead of argument arrays, and the last function registers the whole table. The
// hook declared here starts null and F_GridToMpGrid tests it before calling.
void (*g_DsGridToMotionGrid)(int motionGrid, int grid, RValue* function) = nullptr;

namespace {

// Expands to a bare function head, so a template prefix can stand in front of it. The second
// instance parameter has no name and so cannot be used in a body.
#define QF_DS_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
// The casts evaluate nothing of consequence; they keep the compiler quiet about parameters a given
// body does not read.
#define QF_DS_UNUSED (void)self, (void)argc, (void)args, (void)result

// Puts a built string into result. The old value is released first, and result is made undefined
// before SetString so that the setter starts from a valid value. The text travels as a C string,
// so it ends at its first zero byte.
void SetText(RValue& result, const std::string& text) {
    result.Release();
    result.InitUndefined();
    result.SetString(text.c_str());
}
// Release has to come before InitNumber, which writes a fresh value over the old one; a string or
// array held before would otherwise keep its reference.
void SetNumber(RValue& result, double d) {
    result.Release();
    result.InitNumber(d);
}
// Gives a real boolean, which F_DsExists and the marked-entry tests answer with; the empty and
// exists functions of the containers answer with the number 1 or 0 instead.
void SetBool(RValue& result, bool b) {
    result.Release();
    result.InitBool(b);
}

// A position argument: plain numbers in range directly, everything else through the getter.
inline int IndexArg(RValue* args, int index) {
    // The raw kind field is compared, so a value with extra bits set in its kind takes the getter
    // path.
    const RValue& a = args[index];
    // The cast drops the fraction toward zero: 2.9 gives 2 and -0.5 gives 0. Both bounds are
    // strict and NaN fails them, so the cast only sees values an int can hold; the rest go to
    // Arg_GetInt32.
    if (a.kind == VALUE_REAL && a.val > -2147483648.0 && a.val < 2147483648.0) return static_cast<int>(a.val);
    return Arg_GetInt32(args, index);
}

// ---- General

QF_DS_BUILTIN(F_DsExists) {
    QF_DS_UNUSED;
    // False is stored first, so each early return below already has its answer.
    SetBool(result, false);
    if (argc < 2 || args[0].Kind() == VALUE_UNDEFINED) return;
    DsMutex_Guard lock;
    const int kind = Arg_GetInt32(args, 1);
    // Indexed by the kind number, 1 to 6, in the order map, list, stack, queue, grid, priority;
    // entry 0 is filler. The order has to agree with the DS_KIND_ constants in the switch below.
    static const std::uint32_t kRefTypes[] = {0,           DS_REF_MAP,     DS_REF_LIST, DS_REF_STACK, DS_REF_QUEUE,
                                              DS_REF_GRID, DS_REF_PRIORITY};
    // Guards the table lookup below as well as the switch, whose default branch therefore only
    // ever means a priority queue.
    if (kind < 1 || kind > 6) return;
    int id;
    // A reference holds its type in the high 32 bits and its id in the low 32. A list reference
    // asked about as a map is false even if a map with the same id is alive. A plain number
    // carries no type, so it is looked up in whichever table the kind selects.
    if (args[0].Kind() == VALUE_REF) {
        if (static_cast<std::uint32_t>(args[0].v64 >> 32) != kRefTypes[kind]) return;
        id = static_cast<std::int32_t>(args[0].v64 & 0xFFFFFFFF);
    } else {
        id = args[0].ToInt32();
    }
    // Get gives a pointer, and turning it into a bool leaves just the question of whether the slot
    // is filled.
    bool live = false;
    switch (kind) {
        case DS_KIND_MAP:
            live = g_DsMaps.Get(id);
            break;
        case DS_KIND_LIST:
            live = g_DsLists.Get(id);
            break;
        case DS_KIND_STACK:
            live = g_DsStacks.Get(id);
            break;
        case DS_KIND_QUEUE:
            live = g_DsQueues.Get(id);
            break;
        case DS_KIND_GRID:
            live = g_DsGrids.Get(id);
            break;
        default:
            live = g_DsPriorities.Get(id);
            break;
    }
    SetBool(result, live);
}

// Stores the magnitude, so -0.01 and 0.01 set the same precision. The value is one global shared
// by the whole program, not a setting of one container.
QF_DS_BUILTIN(F_DsSetPrecision) {
    QF_DS_UNUSED;
    g_DsPrecision = std::fabs(Arg_GetReal(args, 0));
}

// ---- Maps (every one under "DsMutex")

[[gnu::always_inline]] inline CDS_Map* MapArg(RValue* args, int index = 0) {
    // Null means the argument did not lead to a live map, so callers must test the pointer. The
    // lock has to be held already and kept for as long as the pointer is used, or another thread
    // could destroy the map meanwhile.
    return Ds_Resolve(g_DsMaps, args, index, DS_REF_MAP);
}

// An optional first argument is handed to the map's constructor as an integer. The map is built
// before DsMap_Insert gives it an id, and the script receives that id wrapped in a typed
// reference.
QF_DS_BUILTIN(F_MapCreate) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    CDS_Map* map = argc > 0 ? new CDS_Map(Arg_GetInt32(args, 0)) : new CDS_Map();
    Ds_MakeRef(result, DS_REF_MAP, DsMap_Insert(map));
}

// Works from the id instead of MapArg because both the warning and Ds_DestroyMap need the number.
// An id that passes the check but has an empty slot gets a warning and stops there, so
// Ds_DestroyMap is not asked to destroy a null map.
QF_DS_BUILTIN(F_MapDestroy) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    const int id = Ds_CheckId(args, 0, DS_REF_MAP, true);
    if (id < 0) return;
    if (!g_DsMaps.slots[id]) {
        Warning_Report("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", id);
        return;
    }
    Ds_DestroyMap(id);
}

QF_DS_BUILTIN(F_MapClear) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) map->Clear();
}

// Argument 0 is the destination and argument 1 the source. Both are resolved before Copy runs, so
// a bad source leaves the destination's entries as they were.
QF_DS_BUILTIN(F_MapCopy) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    CDS_Map* to = MapArg(args);
    if (!to) return;
    if (CDS_Map* from = MapArg(args, 1)) to->Copy(from);
}

// If the map does not resolve, result is not written here, so the caller sees whatever it put
// there before the call.
QF_DS_BUILTIN(F_MapSize) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) SetNumber(result, map->Size());
}

QF_DS_BUILTIN(F_MapEmpty) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) SetNumber(result, map->Empty() ? 1 : 0);
}

// Answers 1 when Add accepts the pair and 0 when it declines. The 0 is written before the map is
// resolved, so it also stands when the error is reported.
QF_DS_BUILTIN(F_MapAdd) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    SetNumber(result, 0);
    CDS_Map* map = MapArg(args);
    if (!map) {
        // Works out the id again just for the message: the low 32 bits of a reference, or the
        // converted number for anything else.
        const int id = args[0].Kind() == VALUE_REF ? static_cast<std::int32_t>(args[0].v64) : args[0].ToInt32();
        Error_Report("Data structure with index %d, does not exist", id);
        return;
    }
    SetNumber(result, map->Add(args[1], args[2]) ? 1 : 0);
}

// Writes nothing to result; F_MapSetPre and F_MapSetPost are the forms that also give a value
// back.
QF_DS_BUILTIN(F_MapSet) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) map->Set(args[1], args[2], nullptr);
}

// Yields the value being assigned, as a prefix expression does. The copy is made before Set, while
// the argument is certain to be untouched by the change to the map.
QF_DS_BUILTIN(F_MapSetPre) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    Ds_CopyOut(result, args[2]);
    map->Set(args[1], args[2], nullptr);
}

// Hands result to Set as its output place, where the other two forms pass null.
QF_DS_BUILTIN(F_MapSetPost) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) map->Set(args[1], args[2], &result);
}

// Works on a copy, so the script's own argument keeps its kind. The mask clears the top four bits
// and keeps the lower 28, then the mark is ored in; whatever the top bits held before does not
// carry over into the map entry.
RValue Marked(const RValue& v, std::uint32_t mark) {
    RValue m = v;
    m.kind = (m.kind & 0x0FFFFFFFu) | mark;
    return m;
}

// Shared body for adding a nested list or map. It takes the lock itself, so its two wrappers do
// not. The value must pass the id check for valueType before anything is added, which means a
// failed check leaves the map unchanged and the answer 0.
void MapAddMarked(RValue& result, RValue* args, std::uint32_t valueType, std::uint32_t mark) {
    DsMutex_Guard lock;
    SetNumber(result, 0);
    CDS_Map* map = MapArg(args);
    if (!map) return;
    if (Ds_CheckId(args, 2, valueType, false) < 0) return;
    SetNumber(result, map->Add(args[1], Marked(args[2], mark)) ? 1 : 0);
}

// The reference type and the mark passed here must name the same kind of container, since the
// first validates the id and the second is what F_MapIsList later tests.
QF_DS_BUILTIN(F_MapAddList) {
    QF_DS_UNUSED;
    MapAddMarked(result, args, DS_REF_LIST, DS_MARK_LIST);
}

QF_DS_BUILTIN(F_MapAddMap) {
    QF_DS_UNUSED;
    MapAddMarked(result, args, DS_REF_MAP, DS_MARK_MAP);
}

// Answers with the outcome of Replace as 1 or 0. An unresolved map leaves result alone, whereas
// the list and map variants below start from 0.
QF_DS_BUILTIN(F_MapReplace) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) SetNumber(result, map->Replace(args[1], args[2]) ? 1 : 0);
}

// Replaces an entry with a list and marks it as nested. The list has to be alive at this moment;
// otherwise an error is reported and the old entry stays.
QF_DS_BUILTIN(F_MapReplaceList) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    SetNumber(result, 0);
    CDS_Map* map = MapArg(args);
    if (!map) return;
    const int list = Arg_GetInt32(args, 2);
    if (!g_DsLists.Get(list)) {
        Error_Report("Invalid list index for value");
        return;
    }
    SetNumber(result, map->Replace(args[1], Marked(args[2], DS_MARK_LIST)) ? 1 : 0);
}

// Like the list form, but it also refuses to put a map inside itself. That needs the map's number
// to compare with, hence Ds_CheckId and not MapArg.
QF_DS_BUILTIN(F_MapReplaceMap) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    SetNumber(result, 0);
    const int self_id = Ds_CheckId(args, 0, DS_REF_MAP, false);
    if (self_id < 0) return;
    // The slot can be read directly because Ds_CheckId has just accepted this id and the lock is
    // still held.
    CDS_Map* map = g_DsMaps.slots[self_id];
    const int value = Arg_GetInt32(args, 2);
    // Compared before the liveness test, so map 3 given value 3 gets this message although map 3
    // is alive. Only direct nesting is caught: map 3 inside map 4 inside map 3 passes.
    if (value == self_id) {
        Error_Report("Unable to use same map for replace");
        return;
    }
    if (!g_DsMaps.Get(value)) {
        Error_Report("Invalid map index for value");
        return;
    }
    SetNumber(result, map->Replace(args[1], Marked(args[2], DS_MARK_MAP)) ? 1 : 0);
}

// Gives no answer about whether the key was there.
QF_DS_BUILTIN(F_MapDelete) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) map->Delete(args[1]);
}

QF_DS_BUILTIN(F_MapExists) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) SetNumber(result, map->Exists(args[1]) ? 1 : 0);
}

// A missing key writes nothing to result, so it looks the same as an unresolved map. A found value
// is copied out, and the map keeps its own.
QF_DS_BUILTIN(F_MapFindValue) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    if (DsMapNode* n = map->Find(args[1])) Ds_CopyOut(result, n->value);
}

// Tests the mark bits in the stored kind, not the type of the value, so a plain id number added
// without a mark is not reported as a list or map. A missing key leaves result unwritten rather
// than false.
void MapIsMarked(RValue& result, RValue* args, std::uint32_t mark) {
    DsMutex_Guard lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    if (DsMapNode* n = map->Find(args[1])) SetBool(result, (n->value.kind & mark) != 0);
}

QF_DS_BUILTIN(F_MapIsList) {
    QF_DS_UNUSED;
    MapIsMarked(result, args, DS_MARK_LIST);
}

QF_DS_BUILTIN(F_MapIsMap) {
    QF_DS_UNUSED;
    MapIsMarked(result, args, DS_MARK_MAP);
}

// A null key is how the map says there is no such entry: an empty map, or a step past either end.
// Result is then left as it was, which is what ends a script's loop over the keys.
void KeyOut(RValue& result, const RValue* key) {
    if (key) Ds_CopyOut(result, *key);
}

QF_DS_BUILTIN(F_MapFindFirst) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) KeyOut(result, map->FindFirst());
}

QF_DS_BUILTIN(F_MapFindLast) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) KeyOut(result, map->FindLast());
}

// Iteration state lives in the script, not in the map: each step passes the last key back and the
// map finds its neighbour.
QF_DS_BUILTIN(F_MapFindNext) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) KeyOut(result, map->FindNext(args[1]));
}

QF_DS_BUILTIN(F_MapFindPrevious) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) KeyOut(result, map->FindPrevious(args[1]));
}

// Collects all keys, or all values, in the map's own iteration order. With an array as second
// argument the items are appended to it; without one a new array is made. The lock covers the
// whole walk, so the nodes cannot change under it through another map function.
void MapToArray(RValue& result, CInstance* self, int argc, RValue* args, bool keys) {
    DsMutex_Guard lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // Checked before result is released, so a wrong argument reports an error and leaves result
    // intact.
    if (argc > 1 && args[1].Kind() != VALUE_ARRAY) {
        Error_Report("expected array got %s", args[1].KindName());
        return;
    }
    result.Release();
    if (argc > 1) {
        result.CopyInit(args[1]);
    } else {
        // The array value is assembled by hand: result is put in a known state, then gets its kind
        // and payload. The owner is set before the first element is stored.
        result.InitUndefined();
        result.kind = VALUE_ARRAY;
        result.pArray = Array_Create();
        result.pArray->owner = Array_GetCurrentOwner();
    }
    // Appending begins at the current length: with an array of 3 elements the first item goes to
    // index 3. A new array begins at its own length in the same way.
    int index = ArrayPayload::Length(result.pArray);
    for (DsMapNode* n = map->First(); n; n = map->Next(n)) {
        // A copy, because the mask on the next line must not strip the mark from the entry still
        // in the map.
        RValue v = keys ? n->key : n->value;
        // Drops the container marks, which mean something to maps and lists but would be stray
        // bits in the kind of an array element.
        v.kind &= KIND_MASK;
        Array_StoreElement(result, v, reinterpret_cast<ZDObjectBase*>(self), index++);
    }
}

QF_DS_BUILTIN(F_MapKeysToArray) {
    MapToArray(result, self, argc, args, true);
}

QF_DS_BUILTIN(F_MapValuesToArray) {
    MapToArray(result, self, argc, args, false);
}

// The text is built completely while the lock is held and then copied into result.
QF_DS_BUILTIN(F_MapWrite) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_Map* map = MapArg(args)) SetText(result, DsMap_WriteText(*map));
}

QF_DS_BUILTIN(F_MapRead) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    CDS_Map* map = MapArg(args);
    if (!map) return;
    // The third argument is still converted, with whatever that conversion reports, but its number
    // has no influence here. The list and grid readers do use theirs.
    if (argc > 2) (void)Arg_GetInt32(args, 2);
    DsMap_ReadText(*map, Arg_GetString(args, 1));
}

// ---- Lists

[[gnu::always_inline]] inline CDS_List* ListArg(RValue* args, int index = 0) {
    // Same contract as MapArg: null when the argument leads to no live list, and callers test for
    // it.
    return Ds_Resolve(g_DsLists, args, index, DS_REF_LIST);
}

QF_DS_BUILTIN(F_ListCreate) {
    QF_DS_UNUSED;
    Ds_MakeRef(result, DS_REF_LIST, DsList_Create());
}

// Needs the id, not the pointer, because Ds_DestroyList works on the table slot. A negative id
// means the check failed and nothing is destroyed.
QF_DS_BUILTIN(F_ListDestroy) {
    QF_DS_UNUSED;
    const int id = Ds_CheckId(args, 0, DS_REF_LIST, true);
    if (id >= 0) Ds_DestroyList(id);
}

QF_DS_BUILTIN(F_ListClear) {
    QF_DS_UNUSED;
    DsMutex_Guard lock;
    if (CDS_List* list = ListArg(args)) list->Clear();
}

QF_DS_BUILTIN(F_ListCopy) {
    QF_DS_UNUSED;
    CDS_List* to = ListArg(args);
    if (!to) return;
    if (CDS_List* from = ListArg(args, 1)) to->Copy(from);
}

QF_DS_BUILTIN(F_ListSize) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) SetNumber(result, list->Size());
}

QF_DS_BUILTIN(F_ListEmpty) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) SetNumber(result, list->Empty() ? 1 : 0);
}

// Appends each argument after the id, in order, so one call with three values grows the list by
// three. With the id alone the loop does not run.
QF_DS_BUILTIN(F_ListAdd) {
    QF_DS_UNUSED;
    CDS_List* list = ListArg(args);
    if (!list) return;
    for (int i = 1; i < argc; ++i) list->Add(args[i]);
}

// Positions in the list functions go through IndexArg, which spares the usual case of a plain
// number a call to the general getter.
QF_DS_BUILTIN(F_ListInsert) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Insert(IndexArg(args, 1), args[2]);
}

QF_DS_BUILTIN(F_ListReplace) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Replace(IndexArg(args, 1), args[2]);
}

QF_DS_BUILTIN(F_ListDelete) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Delete(IndexArg(args, 1));
}

QF_DS_BUILTIN(F_ListFindIndex) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) SetNumber(result, list->FindIndex(args[1]));
}

// ElementAt gives null for a position without an element; result is then left unwritten and no
// warning is raised here.
QF_DS_BUILTIN(F_ListFindValue) {
    QF_DS_UNUSED;
    CDS_List* list = ListArg(args);
    if (!list) return;
    if (RValue* e = list->ElementAt(IndexArg(args, 1))) Ds_CopyOut(result, *e);
}

// List counterpart of MapIsMarked. A position without an element leaves result unwritten instead
// of answering false.
void ListIsMarked(RValue& result, RValue* args, std::uint32_t mark) {
    CDS_List* list = ListArg(args);
    if (!list) return;
    if (RValue* e = list->ElementAt(IndexArg(args, 1))) SetBool(result, (e->kind & mark) != 0);
}

QF_DS_BUILTIN(F_ListIsList) {
    QF_DS_UNUSED;
    ListIsMarked(result, args, DS_MARK_LIST);
}

QF_DS_BUILTIN(F_ListIsMap) {
    QF_DS_UNUSED;
    ListIsMarked(result, args, DS_MARK_MAP);
}

// Marks an element already in the list, so writers and the is_list and is_map tests can treat it
// as a nested container. Answers -1 if there is no such element, otherwise a copy of the element.
void ListMark(RValue& result, RValue* args, std::uint32_t mark) {
    CDS_List* list = ListArg(args);
    if (!list) return;
    SetNumber(result, -1);
    RValue* e = list->ElementAt(IndexArg(args, 1));
    if (!e) return;
    // Ored into the element itself, which keeps its value and type; this is a lasting change to
    // the list, unlike Marked, which works on a copy.
    e->kind |= mark;
    Ds_CopyOut(result, *e);
}

QF_DS_BUILTIN(F_ListMarkAsList) {
    QF_DS_UNUSED;
    ListMark(result, args, DS_MARK_LIST);
}

QF_DS_BUILTIN(F_ListMarkAsMap) {
    QF_DS_UNUSED;
    ListMark(result, args, DS_MARK_MAP);
}

QF_DS_BUILTIN(F_ListSort) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Sort(Arg_GetBool(args, 1));
}

QF_DS_BUILTIN(F_ListShuffle) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Shuffle();
}

QF_DS_BUILTIN(F_ListWrite) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) SetText(result, DsList_WriteText(*list));
}

// The third argument is optional and counts as set only when greater than zero, so leaving it out,
// passing 0 or passing -1 all select the ordinary format.
QF_DS_BUILTIN(F_ListRead) {
    QF_DS_UNUSED;
    CDS_List* list = ListArg(args);
    if (!list) return;
    const bool legacy = argc > 2 && Arg_GetInt32(args, 2) > 0;
    DsList_ReadText(*list, Arg_GetString(args, 1), legacy);
}

// Resolves to an id because the warning prints it. A negative position is refused before Set is
// reached; the upper end is left to Set.
QF_DS_BUILTIN(F_ListSet) {
    QF_DS_UNUSED;
    const int id = Ds_CheckId(args, 0, DS_REF_LIST, false);
    if (id < 0) return;
    const int index = IndexArg(args, 1);
    if (index < 0) {
        Warning_Report("LIST %d index is negative (%d)\n", id, index);
        return;
    }
    g_DsLists.slots[id]->Set(index, args[2], nullptr);
}

// Yields the newly assigned value; F_ListSetPost passes result to Set instead, for Set to fill.
QF_DS_BUILTIN(F_ListSetPre) {
    QF_DS_UNUSED;
    CDS_List* list = ListArg(args);
    if (!list) return;
    list->Set(IndexArg(args, 1), args[2], nullptr);
    Ds_CopyOut(result, args[2]);
}

QF_DS_BUILTIN(F_ListSetPost) {
    QF_DS_UNUSED;
    if (CDS_List* list = ListArg(args)) list->Set(IndexArg(args, 1), args[2], &result);
}

// ---- Grids (no lock)

CDS_Grid* GridArg(RValue* args, int index = 0, int* idOut = nullptr) {
    const int id = Ds_CheckId(args, index, DS_REF_GRID, false);
    // The id is written even on failure, when it is negative, so the caller's variable is
    // initialised in every case. It exists for the out-of-bounds warnings, which name the grid.
    if (idOut) *idOut = id;
    return id < 0 ? nullptr : g_DsGrids.slots[id];
}

QF_DS_BUILTIN(F_GridCreate) {
    QF_DS_UNUSED;
    DsGrid_Create(result, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

// The grid is deleted while its slot still holds the pointer, and only then is the id given back.
// In the opposite order the slot could already have been cleared or reused.
QF_DS_BUILTIN(F_GridDestroy) {
    QF_DS_UNUSED;
    const int id = Ds_CheckId(args, 0, DS_REF_GRID, false);
    if (id < 0) return;
    delete g_DsGrids.slots[id];
    g_DsGrids.Release(id);
}

QF_DS_BUILTIN(F_GridCopy) {
    QF_DS_UNUSED;
    CDS_Grid* to = GridArg(args);
    if (!to) return;
    if (CDS_Grid* from = GridArg(args, 1)) to->Copy(from);
}

// Arguments are new width, then new height, both whole numbers.
QF_DS_BUILTIN(F_GridResize) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) g->Resize(Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

QF_DS_BUILTIN(F_GridWidth) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) SetNumber(result, g->width);
}

QF_DS_BUILTIN(F_GridHeight) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) SetNumber(result, g->height);
}

QF_DS_BUILTIN(F_GridClear) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) g->SetAll(args[1]);
}

// Checked cell store; false (with the warning) outside the grid.
bool GridStoreChecked(int id, CDS_Grid* g, int x, int y, const RValue& v) {
    // Every checked write comes through here, so the warning is raised in one place. The return
    // value tells F_GridSetPre whether there is something to give back.
    if (!g->Inside(x, y)) {
        Warning_Report("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, g->width,
                       g->height);
        return false;
    }
    g->Store(x, y, v);
    return true;
}

QF_DS_BUILTIN(F_GridSet) {
    QF_DS_UNUSED;
    int id;
    // GridArg fills id before the body runs, so the warning inside GridStoreChecked has the right
    // number.
    if (CDS_Grid* g = GridArg(args, 0, &id))
        GridStoreChecked(id, g, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), args[3]);
}

QF_DS_BUILTIN(F_GridSetUnchecked) {
    QF_DS_UNUSED;
    CDS_Grid* g = GridArg(args);
    if (!g) return;
    // Registered in place of F_GridSet when DsGrid_SelectAccessors turns checking off. What
    // changes is the warning: a write outside the grid is dropped silently.
    const int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    // Trusted coordinates; outside the grid nothing is stored rather than memory overwritten.
    if (g->Inside(x, y)) g->Store(x, y, args[3]);
}

// Yields the assigned value, but only after the store succeeded; outside the grid result keeps
// what it had.
QF_DS_BUILTIN(F_GridSetPre) {
    QF_DS_UNUSED;
    int id;
    CDS_Grid* g = GridArg(args, 0, &id);
    if (g && GridStoreChecked(id, g, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), args[3]))
        Ds_CopyOut(result, args[3]);
}

// Yields the old cell value, so the copy must be taken before the store. With 5 in the cell and 9
// assigned, result becomes 5 and the cell 9.
QF_DS_BUILTIN(F_GridSetPost) {
    QF_DS_UNUSED;
    int id;
    CDS_Grid* g = GridArg(args, 0, &id);
    if (!g) return;
    const int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (g->Inside(x, y)) Ds_CopyOut(result, *g->Cell(x, y));
    // Called for coordinates outside the grid too, since this is where their warning comes from.
    GridStoreChecked(id, g, x, y, args[3]);
}

// Outside the grid a warning is given and result is left untouched. The stored value is copied
// with its reference taken, so it outlives a later change to the cell.
QF_DS_BUILTIN(F_GridGet) {
    QF_DS_UNUSED;
    int id;
    CDS_Grid* g = GridArg(args, 0, &id);
    if (!g) return;
    const int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (g->Inside(x, y)) {
        result.Release();
        result.CopyInit(*g->Cell(x, y));
        return;
    }
    Warning_Report("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", id, x, y, g->width, g->height);
}

// Same read as F_GridGet without the warning; coordinates outside the grid leave result unwritten.
QF_DS_BUILTIN(F_GridGetUnchecked) {
    QF_DS_UNUSED;
    CDS_Grid* g = GridArg(args);
    if (!g) return;
    const int x = Arg_GetInt32(args, 1), y = Arg_GetInt32(args, 2);
    if (g->Inside(x, y)) {
        result.Release();
        result.CopyInit(*g->Cell(x, y));
    }
}

// The operation is a template argument so that each one becomes a separate function whose address
// can go into the registration table. By the names registered there, 1 sets, 2 adds and 3
// multiplies.
template <int Op> QF_DS_BUILTIN(F_GridApplyAt) {
    QF_DS_UNUSED;
    int id;
    if (CDS_Grid* g = GridArg(args, 0, &id)) g->ApplyAt(id, Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), args[3]);
}

// Four integer corners come first and the operand last, at argument 5. Clipping to the grid, if
// needed, is up to ApplyRegion, as nothing is checked here.
template <int Op> QF_DS_BUILTIN(F_GridApplyRegion) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        g->ApplyRegion(Op, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                       args[5]);
}

// Coordinates and size are read as reals, not integers, so a disk may sit between cells. The
// operand follows at argument 4.
template <int Op> QF_DS_BUILTIN(F_GridApplyDisk) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        g->ApplyDisk(Op, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), args[4]);
}

// Takes the operands from a second grid. Both grids must resolve before any cell is touched, and
// the six integers after them are passed on in script order.
template <int Op> QF_DS_BUILTIN(F_GridApplyGridRegion) {
    QF_DS_UNUSED;
    CDS_Grid* g = GridArg(args);
    if (!g) return;
    CDS_Grid* source = GridArg(args, 1);
    if (!source) return;
    g->ApplyGridRegion(Op, source, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
                       Arg_GetInt32(args, 5), Arg_GetInt32(args, 6), Arg_GetInt32(args, 7));
}

using RegionStat = void (CDS_Grid::*)(RValue&, int, int, int, int);
using DiskStat = void (CDS_Grid::*)(RValue&, double, double, double);

// The statistic is a pointer to a member function given at compile time, so sum, max, min and mean
// share this argument reading. The chosen method writes result itself.
template <RegionStat Stat> QF_DS_BUILTIN(F_GridRegionStat) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        (g->*Stat)(result, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4));
}

template <DiskStat Stat> QF_DS_BUILTIN(F_GridDiskStat) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        (g->*Stat)(result, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3));
}

// The registration table uses 0 for whether the value exists, 1 for its x and 2 for its y. All
// three run the same search with the same arguments, differing in what ValueSearch puts into
// result.
template <int What> QF_DS_BUILTIN(F_GridValueRegion) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        g->ValueSearch(result, What, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), Arg_GetInt32(args, 3),
                       Arg_GetInt32(args, 4), args[5]);
}

// As the region search, but with real coordinates and the value sought at argument 4 instead of 5.
template <int What> QF_DS_BUILTIN(F_GridValueDisk) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args))
        g->ValueDiskSearch(result, What, Arg_GetReal(args, 1), Arg_GetReal(args, 2), Arg_GetReal(args, 3), args[4]);
}

QF_DS_BUILTIN(F_GridShuffle) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) g->Shuffle();
}

// Turns the script's flag into a direction, 1 for true and -1 for false, which is the form Sort
// takes beside the column number.
QF_DS_BUILTIN(F_GridSort) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) g->Sort(Arg_GetInt32(args, 1), Arg_GetBool(args, 2) ? 1 : -1);
}

QF_DS_BUILTIN(F_GridWrite) {
    QF_DS_UNUSED;
    if (CDS_Grid* g = GridArg(args)) SetText(result, DsGrid_WriteText(*g));
}

QF_DS_BUILTIN(F_GridRead) {
    QF_DS_UNUSED;
    CDS_Grid* g = GridArg(args);
    if (!g) return;
    const bool legacy = argc > 2 && Arg_GetInt32(args, 2) > 0;
    DsGrid_ReadText(*g, Arg_GetString(args, 1), legacy);
}

// Passes the work to the hook, since motion grids are not part of this code. If the hook is null
// the call does nothing, though its arguments are still converted.
QF_DS_BUILTIN(F_GridToMpGrid) {
    QF_DS_UNUSED;
    const int grid = static_cast<int>(Arg_GetReal(args, 0));
    const int motion = static_cast<int>(Arg_GetReal(args, 1));
    // A null function tells the hook that the script supplied no callback.
    RValue* function = argc > 2 ? Arg_GetCallable(args, 2, nullptr, nullptr) : nullptr;
    // The script names the data grid first and the motion grid second, and the hook wants them the
    // other way round.
    if (g_DsGridToMotionGrid) g_DsGridToMotionGrid(motion, grid, function);
}

// ---- Stacks, queues, priority queues (no lock)

template <typename T> DsIdTable<T>& TableOf();
// Links a container type to its id table. The general template has no body, so a further container
// type needs its own version of both TableOf and RefOf before the shared functions below can serve
// it.
template <> DsIdTable<CDS_Stack>& TableOf<CDS_Stack>() {
    return g_DsStacks;
}
template <> DsIdTable<CDS_Queue>& TableOf<CDS_Queue>() {
    return g_DsQueues;
}
template <> DsIdTable<CDS_Priority>& TableOf<CDS_Priority>() {
    return g_DsPriorities;
}
// The reference type that goes with each container. It must pair with the table chosen by TableOf,
// because ids are checked against one and then looked up in the other.
template <typename T> constexpr std::uint32_t RefOf();
template <> constexpr std::uint32_t RefOf<CDS_Stack>() {
    return DS_REF_STACK;
}
template <> constexpr std::uint32_t RefOf<CDS_Queue>() {
    return DS_REF_QUEUE;
}
template <> constexpr std::uint32_t RefOf<CDS_Priority>() {
    return DS_REF_PRIORITY;
}

// Common resolver for the three kinds: Ds_CheckId verifies the argument, and a negative id becomes
// null. The slot is read directly once the id has passed.
template <typename T> T* Arg(RValue* args, int index = 0) {
    const int id = Ds_CheckId(args, index, RefOf<T>(), false);
    return id < 0 ? nullptr : TableOf<T>().slots[id];
}

// The id is reserved first and its slot filled afterwards. If the table refuses, the script still
// gets a typed reference, holding -1.
template <typename T> QF_DS_BUILTIN(F_Create) {
    QF_DS_UNUSED;
    DsIdTable<T>& table = TableOf<T>();
    const int id = table.Allocate();
    if (id >= 0) table.slots[id] = new T(); // -1: refused (reported), an id of no container
    Ds_MakeRef(result, RefOf<T>(), id);
}

// Deletes the container before giving its id back, for the same reason as F_GridDestroy.
template <typename T> QF_DS_BUILTIN(F_Destroy) {
    QF_DS_UNUSED;
    const int id = Ds_CheckId(args, 0, RefOf<T>(), false);
    if (id < 0) return;
    delete TableOf<T>().slots[id];
    TableOf<T>().Release(id);
}

template <typename T> QF_DS_BUILTIN(F_Clear) {
    QF_DS_UNUSED;
    if (T* c = Arg<T>(args)) c->Clear();
}

// The destination is argument 0. A source that does not resolve leaves it as it was.
template <typename T> QF_DS_BUILTIN(F_Copy) {
    QF_DS_UNUSED;
    T* to = Arg<T>(args);
    if (!to) return;
    if (T* from = Arg<T>(args, 1)) to->Copy(from);
}

template <typename T> QF_DS_BUILTIN(F_Size) {
    QF_DS_UNUSED;
    if (T* c = Arg<T>(args)) SetNumber(result, c->Size());
}

template <typename T> QF_DS_BUILTIN(F_Empty) {
    QF_DS_UNUSED;
    if (T* c = Arg<T>(args)) SetNumber(result, c->Empty() ? 1 : 0);
}

QF_DS_BUILTIN(F_StackWrite) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Stack>(args)) SetText(result, DsStack_WriteText(*c));
}
QF_DS_BUILTIN(F_QueueWrite) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Queue>(args)) SetText(result, DsQueue_WriteText(*c));
}
QF_DS_BUILTIN(F_PriorityWrite) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) SetText(result, DsPriority_WriteText(*c));
}
// The optional third argument selects the older text format when it is greater than zero; stacks
// and queues read it as a number, priority queues as a boolean.
QF_DS_BUILTIN(F_StackRead) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Stack>(args))
        DsStack_ReadText(*c, Arg_GetString(args, 1), argc > 2 && Arg_GetInt32(args, 2) > 0);
}
QF_DS_BUILTIN(F_QueueRead) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Queue>(args))
        DsQueue_ReadText(*c, Arg_GetString(args, 1), argc > 2 && Arg_GetInt32(args, 2) > 0);
}
QF_DS_BUILTIN(F_PriorityRead) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args))
        DsPriority_ReadText(*c, Arg_GetString(args, 1), argc > 2 && Arg_GetBool(args, 2));
}

// On null nothing is written, so an empty container leaves result with the value it had on entry.
void CopyOutOrUndefined(RValue& result, const RValue* e) {
    if (e) Ds_CopyOut(result, *e);
}

// Pushes in argument order, so the last argument ends up on top: pushing 1, 2, 3 makes the next
// pop give 3.
QF_DS_BUILTIN(F_StackPush) {
    QF_DS_UNUSED;
    auto* c = Arg<CDS_Stack>(args);
    if (!c) return;
    for (int i = 1; i < argc; ++i) c->Push(args[i]);
}

QF_DS_BUILTIN(F_StackPop) {
    QF_DS_UNUSED;
    auto* c = Arg<CDS_Stack>(args);
    if (!c) return;
    if (RValue* e = c->Pop()) {
        // The popped element moves into the result.
        result.Release();
        // The bytes are moved without taking another reference, so ownership passes from the
        // container to result. Result had to be released first, or its old reference would be
        // overwritten and lost.
        std::memcpy(static_cast<void*>(&result), e, sizeof(RValue));
        // Removes bits outside the plain kind, so that a script never receives a
        // container-internal flag.
        result.kind &= KIND_MASK;
        // The container's copy is wiped because result now owns the reference; leaving it would
        // let the same string or array be released twice.
        std::memset(static_cast<void*>(e), 0, sizeof(RValue));
    }
}

QF_DS_BUILTIN(F_StackTop) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Stack>(args)) CopyOutOrUndefined(result, c->Top());
}

QF_DS_BUILTIN(F_QueueEnqueue) {
    QF_DS_UNUSED;
    auto* c = Arg<CDS_Queue>(args);
    if (!c) return;
    for (int i = 1; i < argc; ++i) c->Enqueue(args[i]);
}

// Moves the element out just as F_StackPop does: release, copy the bytes, mask the kind, wipe the
// source. The order matters here for the same ownership reasons.
QF_DS_BUILTIN(F_QueueDequeue) {
    QF_DS_UNUSED;
    auto* c = Arg<CDS_Queue>(args);
    if (!c) return;
    if (RValue* e = c->Dequeue()) {
        result.Release();
        std::memcpy(static_cast<void*>(&result), e, sizeof(RValue));
        result.kind &= KIND_MASK;
        std::memset(static_cast<void*>(e), 0, sizeof(RValue));
    }
}

QF_DS_BUILTIN(F_QueueHead) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Queue>(args)) CopyOutOrUndefined(result, c->Head());
}

QF_DS_BUILTIN(F_QueueTail) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Queue>(args)) CopyOutOrUndefined(result, c->Tail());
}

// The value comes first and its priority second, the same order F_PriorityChange uses.
QF_DS_BUILTIN(F_PriorityAdd) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) c->Add(args[1], args[2]);
}
QF_DS_BUILTIN(F_PriorityChange) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) c->ChangePriority(args[1], args[2]);
}
QF_DS_BUILTIN(F_PriorityFindPriority) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) CopyOutOrUndefined(result, c->FindPriority(args[1]));
}
QF_DS_BUILTIN(F_PriorityDeleteValue) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) c->DeleteValue(args[1]);
}
// Result is handed over for the container to fill, so removal and answer happen in one step; the
// find functions copy from an entry that stays.
QF_DS_BUILTIN(F_PriorityDeleteMax) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) c->DeleteMax(result);
}
QF_DS_BUILTIN(F_PriorityDeleteMin) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) c->DeleteMin(result);
}
QF_DS_BUILTIN(F_PriorityFindMax) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) CopyOutOrUndefined(result, c->FindMax());
}
QF_DS_BUILTIN(F_PriorityFindMin) {
    QF_DS_UNUSED;
    if (auto* c = Arg<CDS_Priority>(args)) CopyOutOrUndefined(result, c->FindMin());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Direct grid entries

void DsGrid_Create(RValue& result, std::int32_t width, std::int32_t height) {
    // Result begins as a grid reference with id -1, so both refusals below leave a value of the
    // right type that names no grid.
    Ds_MakeRef(result, DS_REF_GRID, -1);
    // Zero is accepted for either side; only negative sizes are refused, and this happens before
    // an id is used up.
    if (width < 0 || height < 0) {
        Error_Report("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return;
    }
    const int id = g_DsGrids.Allocate();
    if (id < 0) return; // refused (reported)
    g_DsGrids.slots[id] = new CDS_Grid(width, height);
    Ds_MakeRef(result, DS_REF_GRID, id);
}

// Direct read with plain integers. Unlike F_GridGet it makes result undefined at once, so each
// failure gives undefined instead of the caller's earlier value. Whether a failure is also
// reported depends on g_DsGridVerbose.
void DsGrid_GetValue(RValue& result, std::int32_t id, std::int32_t x, std::int32_t y) {
    result.Release();
    result.InitUndefined();
    CDS_Grid* g = g_DsGrids.Get(id);
    if (!g) {
        if (g_DsGridVerbose) Error_Report("Data structure with index does not exist.");
        return;
    }
    // The unsigned casts fold two tests into one: for width 10, x = -1 becomes 4294967295, which
    // is not below 10, so negative and too large coordinates are both caught.
    if (static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(g->width) ||
        static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(g->height)) {
        if (g_DsGridVerbose)
            Warning_Report("Grid %d, index out of bounds reading [%d,%d] - size is [%d,%d]\n", id, x, y, g->width,
                           g->height);
        return;
    }
    result.CopyInit(*g->Cell(x, y));
}

// Direct write matching DsGrid_GetValue: a missing grid or a cell outside it changes nothing, and
// is reported only while g_DsGridVerbose is set.
void DsGrid_SetValue(std::int32_t id, std::int32_t x, std::int32_t y, const RValue& value) {
    CDS_Grid* g = g_DsGrids.Get(id);
    if (!g) {
        if (g_DsGridVerbose) Error_Report("Data structure with index does not exist.");
        return;
    }
    if (static_cast<std::uint32_t>(x) >= static_cast<std::uint32_t>(g->width) ||
        static_cast<std::uint32_t>(y) >= static_cast<std::uint32_t>(g->height)) {
        if (g_DsGridVerbose)
            Warning_Report("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", id, x, y, g->width,
                           g->height);
        return;
    }
    g->Store(x, y, value);
}

// ---------------------------------------------------------------------------------------------
// Direct list read

namespace {
// The id of the list a reference or an id number names; -1 for a value that names none.
int ListIdOf(const RValue& list) {
    // Decides by type alone and does not look in the table, so the caller must still check that
    // the list exists.
    switch (list.Kind()) {
        case VALUE_REF:
            // The high half must be the list type; the low half is then the id. A reference to a
            // map with id 7 gives -1, not list 7.
            if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(list.v64) >> 32) != DS_REF_LIST) return -1;
            return static_cast<std::int32_t>(list.v64 & 0xFFFFFFFF);
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            // An id is a whole number inside the table's range; anything else names no list.
            if (!(list.ToReal() >= 0 && list.ToReal() < 2147483647.0)) return -1;
            // The negated test above also turns away NaN, for which both comparisons are false, so
            // the number converted here always fits an int.
            return list.ToInt32();
        default:
            return -1;
    }
}
} // namespace

// Copies up to n leading elements into out and returns the full length of the list, or -1 if there
// is none. With 5 elements and n = 3, three are copied and 5 is returned; with 2 elements the
// third slot stays undefined and 2 is returned.
int DsList_CopyFirst(const RValue& list, RValue* out, int n) {
    // Each slot is initialised without being released, so out must not hold values that still own
    // something.
    for (int k = 0; k < n; ++k) out[k].InitUndefined();
    const int id = ListIdOf(list);
    if (id < 0) return -1;
    DsMutex_Guard lock;
    const CDS_List* l = g_DsLists.Get(id);
    if (!l) return -1;
    // The copies are taken under the lock, so the caller can use them after the list has changed
    // or gone.
    for (int k = 0; k < n && k < l->count; ++k) Ds_CopyOut(out[k], l->items[k]);
    return l->count;
}

// Reads a whole list as doubles. The vector is cleared first, so false always comes with an empty
// vector, while an empty list gives true and an empty vector.
bool DsList_ReadNumbers(const RValue& list, std::vector<double>& out) {
    out.clear();
    int id = -1;
    switch (list.Kind()) {
        case VALUE_REF:
            if (static_cast<std::uint32_t>(static_cast<std::uint64_t>(list.v64) >> 32) != DS_REF_LIST) return false;
            id = static_cast<std::int32_t>(list.v64 & 0xFFFFFFFF);
            break;
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            // An id is a whole number inside the table's range; anything else names no list.
            if (!(list.ToReal() >= 0 && list.ToReal() < 2147483647.0)) return false;
            id = list.ToInt32();
            break;
        default:
            return false;
    }
    DsMutex_Guard lock;
    const CDS_List* l = g_DsLists.Get(id);
    if (!l) return false;
    // Sized to the list up front, so position k in out always matches element k of the list,
    // whatever its type.
    out.resize(static_cast<std::size_t>(l->count));
    for (int k = 0; k < l->count; ++k) {
        const RValue& e = l->items[k];
        switch (e.Kind()) {
            case VALUE_REAL:
            case VALUE_INT32:
            case VALUE_INT64:
            case VALUE_BOOL:
                out[static_cast<std::size_t>(k)] = e.Kind() == VALUE_REAL ? e.val : e.ToReal();
                break;
            default:
                // An element that is not a number keeps its place as NaN rather than being
                // skipped: 3, a string, 7 becomes 3, NaN, 7. Callers have to test for NaN, and
                // text that looks like a number is not converted.
                out[static_cast<std::size_t>(k)] = __builtin_nan("");
        }
    }
    return true;
}

// Switches ds_grid_set and ds_grid_get between the warning and the silent versions, and the direct
// entries with them through the shared flag. The pre and post setters keep their warnings in both
// modes.
void DsGrid_SelectAccessors(bool checked) {
    g_DsGridVerbose = checked;
    Function_ReplaceCallback("ds_grid_set", checked ? &F_GridSet : &F_GridSetUnchecked);
    Function_ReplaceCallback("ds_grid_get", checked ? &F_GridGet : &F_GridGetUnchecked);
}

// Adds each container function under its script name. The checked grid accessors are the ones
// registered; DsGrid_SelectAccessors may replace them by name.
void Function_DS_Register() {
    // An argc of -1 marks functions with a variable number of arguments, whose bodies test argc
    // before reading optional ones or loop up to it.
    struct Row {
        const char* name;
        BuiltinFunction function;
        int argc;
    };
    static const Row kRows[] = {
        {"ds_exists", &F_DsExists, 2},
        {"ds_set_precision", &F_DsSetPrecision, 1},
        // maps
        {"ds_map_create", &F_MapCreate, -1},
        {"ds_map_destroy", &F_MapDestroy, 1},
        {"ds_map_clear", &F_MapClear, 1},
        {"ds_map_copy", &F_MapCopy, 2},
        {"ds_map_size", &F_MapSize, 1},
        {"ds_map_empty", &F_MapEmpty, 1},
        {"ds_map_add", &F_MapAdd, 3},
        {"ds_map_set", &F_MapSet, 3},
        {"ds_map_set_pre", &F_MapSetPre, 3},
        {"ds_map_set_post", &F_MapSetPost, 3},
        {"ds_map_add_list", &F_MapAddList, 3},
        {"ds_map_add_map", &F_MapAddMap, 3},
        {"ds_map_replace", &F_MapReplace, 3},
        {"ds_map_replace_list", &F_MapReplaceList, 3},
        {"ds_map_replace_map", &F_MapReplaceMap, 3},
        {"ds_map_delete", &F_MapDelete, 2},
        {"ds_map_exists", &F_MapExists, 2},
        {"ds_map_find_value", &F_MapFindValue, 2},
        {"ds_map_is_list", &F_MapIsList, 2},
        {"ds_map_is_map", &F_MapIsMap, 2},
        {"ds_map_find_first", &F_MapFindFirst, 1},
        {"ds_map_find_last", &F_MapFindLast, 1},
        {"ds_map_find_next", &F_MapFindNext, 2},
        {"ds_map_find_previous", &F_MapFindPrevious, 2},
        {"ds_map_keys_to_array", &F_MapKeysToArray, -1},
        {"ds_map_values_to_array", &F_MapValuesToArray, -1},
        {"ds_map_write", &F_MapWrite, 1},
        {"ds_map_read", &F_MapRead, -1},
        // lists
        {"ds_list_create", &F_ListCreate, 0},
        {"ds_list_destroy", &F_ListDestroy, 1},
        {"ds_list_clear", &F_ListClear, 1},
        {"ds_list_copy", &F_ListCopy, 2},
        {"ds_list_size", &F_ListSize, 1},
        {"ds_list_empty", &F_ListEmpty, 1},
        {"ds_list_add", &F_ListAdd, -1},
        {"ds_list_insert", &F_ListInsert, 3},
        {"ds_list_replace", &F_ListReplace, 3},
        {"ds_list_delete", &F_ListDelete, 2},
        {"ds_list_find_index", &F_ListFindIndex, 2},
        {"ds_list_find_value", &F_ListFindValue, 2},
        {"ds_list_is_list", &F_ListIsList, 2},
        {"ds_list_is_map", &F_ListIsMap, 2},
        {"ds_list_mark_as_list", &F_ListMarkAsList, 2},
        {"ds_list_mark_as_map", &F_ListMarkAsMap, 2},
        {"ds_list_sort", &F_ListSort, 2},
        {"ds_list_shuffle", &F_ListShuffle, 1},
        {"ds_list_write", &F_ListWrite, 1},
        {"ds_list_read", &F_ListRead, -1},
        {"ds_list_set", &F_ListSet, 3},
        {"ds_list_set_pre", &F_ListSetPre, 3},
        {"ds_list_set_post", &F_ListSetPost, 3},
        // grids
        {"ds_grid_create", &F_GridCreate, 2},
        {"ds_grid_destroy", &F_GridDestroy, 1},
        {"ds_grid_copy", &F_GridCopy, 2},
        {"ds_grid_resize", &F_GridResize, 3},
        {"ds_grid_width", &F_GridWidth, 1},
        {"ds_grid_height", &F_GridHeight, 1},
        {"ds_grid_clear", &F_GridClear, 2},
        {"ds_grid_set", &F_GridSet, 4},
        {"ds_grid_set_pre", &F_GridSetPre, 4},
        {"ds_grid_set_post", &F_GridSetPost, 4},
        {"ds_grid_get", &F_GridGet, 3},
        {"ds_grid_add", &F_GridApplyAt<2>, 4},
        {"ds_grid_multiply", &F_GridApplyAt<3>, 4},
        {"ds_grid_set_region", &F_GridApplyRegion<1>, 6},
        {"ds_grid_add_region", &F_GridApplyRegion<2>, 6},
        {"ds_grid_multiply_region", &F_GridApplyRegion<3>, 6},
        {"ds_grid_set_disk", &F_GridApplyDisk<1>, 5},
        {"ds_grid_add_disk", &F_GridApplyDisk<2>, 5},
        {"ds_grid_multiply_disk", &F_GridApplyDisk<3>, 5},
        {"ds_grid_set_grid_region", &F_GridApplyGridRegion<1>, 8},
        {"ds_grid_add_grid_region", &F_GridApplyGridRegion<2>, 8},
        {"ds_grid_multiply_grid_region", &F_GridApplyGridRegion<3>, 8},
        {"ds_grid_get_sum", &F_GridRegionStat<&CDS_Grid::GetSum>, 5},
        {"ds_grid_get_max", &F_GridRegionStat<&CDS_Grid::GetMax>, 5},
        {"ds_grid_get_min", &F_GridRegionStat<&CDS_Grid::GetMin>, 5},
        {"ds_grid_get_mean", &F_GridRegionStat<&CDS_Grid::GetMean>, 5},
        {"ds_grid_get_disk_sum", &F_GridDiskStat<&CDS_Grid::GetDiskSum>, 4},
        {"ds_grid_get_disk_max", &F_GridDiskStat<&CDS_Grid::GetDiskMax>, 4},
        {"ds_grid_get_disk_min", &F_GridDiskStat<&CDS_Grid::GetDiskMin>, 4},
        {"ds_grid_get_disk_mean", &F_GridDiskStat<&CDS_Grid::GetDiskMean>, 4},
        {"ds_grid_value_exists", &F_GridValueRegion<0>, 6},
        {"ds_grid_value_x", &F_GridValueRegion<1>, 6},
        {"ds_grid_value_y", &F_GridValueRegion<2>, 6},
        {"ds_grid_value_disk_exists", &F_GridValueDisk<0>, 5},
        {"ds_grid_value_disk_x", &F_GridValueDisk<1>, 5},
        {"ds_grid_value_disk_y", &F_GridValueDisk<2>, 5},
        {"ds_grid_shuffle", &F_GridShuffle, 1},
        {"ds_grid_sort", &F_GridSort, 3},
        {"ds_grid_write", &F_GridWrite, 1},
        {"ds_grid_read", &F_GridRead, -1},
        {"ds_grid_to_mp_grid", &F_GridToMpGrid, -1},
        // stacks
        {"ds_stack_create", &F_Create<CDS_Stack>, 0},
        {"ds_stack_destroy", &F_Destroy<CDS_Stack>, 1},
        {"ds_stack_clear", &F_Clear<CDS_Stack>, 1},
        {"ds_stack_copy", &F_Copy<CDS_Stack>, 2},
        {"ds_stack_size", &F_Size<CDS_Stack>, 1},
        {"ds_stack_empty", &F_Empty<CDS_Stack>, 1},
        {"ds_stack_push", &F_StackPush, -1},
        {"ds_stack_pop", &F_StackPop, 1},
        {"ds_stack_top", &F_StackTop, 1},
        {"ds_stack_write", &F_StackWrite, 1},
        {"ds_stack_read", &F_StackRead, -1},
        // queues
        {"ds_queue_create", &F_Create<CDS_Queue>, 0},
        {"ds_queue_destroy", &F_Destroy<CDS_Queue>, 1},
        {"ds_queue_clear", &F_Clear<CDS_Queue>, 1},
        {"ds_queue_copy", &F_Copy<CDS_Queue>, 2},
        {"ds_queue_size", &F_Size<CDS_Queue>, 1},
        {"ds_queue_empty", &F_Empty<CDS_Queue>, 1},
        {"ds_queue_enqueue", &F_QueueEnqueue, -1},
        {"ds_queue_dequeue", &F_QueueDequeue, 1},
        {"ds_queue_head", &F_QueueHead, 1},
        {"ds_queue_tail", &F_QueueTail, 1},
        {"ds_queue_write", &F_QueueWrite, 1},
        {"ds_queue_read", &F_QueueRead, -1},
        // priority queues
        {"ds_priority_create", &F_Create<CDS_Priority>, 0},
        {"ds_priority_destroy", &F_Destroy<CDS_Priority>, 1},
        {"ds_priority_clear", &F_Clear<CDS_Priority>, 1},
        {"ds_priority_copy", &F_Copy<CDS_Priority>, 2},
        {"ds_priority_size", &F_Size<CDS_Priority>, 1},
        {"ds_priority_empty", &F_Empty<CDS_Priority>, 1},
        {"ds_priority_add", &F_PriorityAdd, 3},
        {"ds_priority_change_priority", &F_PriorityChange, 3},
        {"ds_priority_find_priority", &F_PriorityFindPriority, 2},
        {"ds_priority_delete_value", &F_PriorityDeleteValue, 2},
        {"ds_priority_delete_min", &F_PriorityDeleteMin, 1},
        {"ds_priority_find_min", &F_PriorityFindMin, 1},
        {"ds_priority_delete_max", &F_PriorityDeleteMax, 1},
        {"ds_priority_find_max", &F_PriorityFindMax, 1},
        {"ds_priority_write", &F_PriorityWrite, 1},
        {"ds_priority_read", &F_PriorityRead, -1},
    };
    // Functions are added in table order, so moving a row changes the registration order.
    for (const Row& row : kRows) Function_Add(row.name, row.function, row.argc, false);
    Function_DsSecure_Register();
}

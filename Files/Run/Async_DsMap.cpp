/*
 * Builds, fills, reads and destroys the maps that asynchronous events hand to scripts, all
 * addressed by index in g_DsMaps. A map starts in CreateDsMapV, may gain entries through the
 * DsMap_TryAdd functions, which share one helper, and ends in DestroyDsMap. Functions that look up
 * an index take DsMutex first, so the map cannot be swapped between lookup and use by another
 * thread that honours the lock.
 */
#include "Files/Run/Async_DsMap.h"

#include "Files/Code/Console.h"
#include "Files/Code/Convert.h"
#include "Files/Code/RValue.h"
#include "Files/Code/String.h"
#include "Files/Run/Event_Passes.h"
#include "Files/Support/DS_Tables.h"

#include <cstdarg>

namespace {
// True means that the key was non-null and the map live, not that the value was stored: a key
// already present keeps its old value and still yields true. The caller keeps ownership of value
// and releases it.
bool TryAdd(int index, const char* key, const RValue& value) {
    if (!key) return false;
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map) return false;
    RValue k;
    k.InitUndefined();
    k.SetString(key);
    map->Add(k, value);
    k.Release();
    return true;
}
} // namespace

void DsAsync_ResetCurrent() {
    g_AsyncLoadId = -1;
}

int CreateDsMap(int count, ...) {
    va_list args;
    va_start(args, count);
    const int id = CreateDsMapV(count, args);
    va_end(args);
    return id;
}

int CreateDsMapV(int count, va_list args) {
    auto* map = new CDS_Map();
    for (int k = 0; k < count; ++k) {
        const char* key = va_arg(args, const char*);
        // Variadic arguments carry no types, so a number must be passed as a double; a plain int
        // here is undefined behaviour.
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        RValue kv, vv;
        kv.InitUndefined();
        kv.SetString(key);
        vv.InitNumber(number);
        // Only a null text leaves the number in place. The triple ("url", 0.0, "") stores an empty
        // text, not 0.
        if (text) vv.SetString(text);
        map->Add(kv, vv);
        kv.Release();
        vv.Release();
    }
    return DsMap_Insert(map);
}

void DestroyDsMap(int index, bool quiet) {
    DsMutex_Guard lock;
    if (g_DsMaps.Get(index)) {
        Ds_DestroyMap(index);
        return;
    }
    if (!quiet)
        g_DebugConsole->Output("DestroyDsMap Attempting to destroy map that has already been destroyed %d\n", index);
}

CDS_Map* DsMap_Get(int index) {
    DsMutex_Guard lock;
    return g_DsMaps.Get(index);
}

bool DsMap_TryAddReal(int index, const char* key, double number) {
    RValue v;
    v.InitNumber(number);
    return TryAdd(index, key, v);
}

bool DsMap_TryAddBool(int index, const char* key, bool flag) {
    RValue v;
    v.InitBool(flag);
    return TryAdd(index, key, v);
}

bool DsMap_TryAddString(int index, const char* key, const char* text) {
    RValue v;
    v.InitUndefined();
    v.SetString(text);
    const bool added = TryAdd(index, key, v);
    v.Release();
    return added;
}

bool DsMap_Exists(int index) {
    return DsMap_Get(index) != nullptr;
}

// On false, out is left untouched. A text entry reports number 0, so check isText before trusting
// the number.
bool DsMap_FindValue(int index, const char* key, DsMapValue* out) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map || !key) return false;
    RValue k;
    k.InitUndefined();
    k.SetString(key);
    DsMapNode* node = map->Find(k);
    k.Release();
    if (!node) return false;
    const RValue& v = node->value;
    out->isText = v.Kind() == VALUE_STRING;
    out->number = out->isText ? 0 : v.ToReal();
    out->text = out->isText ? v.GetStringOrEmpty() : "";
    return true;
}

std::uint32_t DsMap_Generation(int index) {
    DsMutex_Guard lock;
    return g_DsMaps.Get(index) ? DsMap_SlotGeneration(index) : 0;
}

int DsMap_Count() {
    DsMutex_Guard lock;
    return g_DsMaps.CountLive(nullptr);
}

void DsMap_ForEach(int index, const std::function<void(const char* key, const DsMapValue& value)>& visit) {
    DsMutex_Guard lock;
    CDS_Map* map = g_DsMaps.Get(index);
    if (!map) return;
    // The lock is held during visit, and the next node is read only afterwards, so visit must not
    // remove the current entry.
    for (DsMapNode* node = map->First(); node; node = map->Next(node)) {
        // Keys that are not texts are given in their text form, as the argument getters give them.
        RValue key = node->key;
        const char* name = Arg_GetString(&key, 0);
        DsMapValue v;
        const RValue& value = node->value;
        v.isText = value.Kind() == VALUE_STRING;
        v.number = v.isText ? 0 : value.ToReal();
        if (v.isText) v.text = value.GetStringOrEmpty();
        visit(name, v);
    }
}

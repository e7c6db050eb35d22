// The built-in variable table and the names of variable slots.
#include "Files/Variable/Variable.h"

#include "Files/Code/Console.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/ShellHooks.h"
#include "Platform/MemoryManager.h"

#include <cstring>

BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
int g_BuiltinVariableCount = 0;
int g_BuiltinVariableInstanceCount = 0;
bool g_VariableNewLayout = true;
int g_GlobalVariableCount = 0;

namespace {
void VariableNames_ReleaseKey(const char** key, int*) {
    QF_FREE(const_cast<char*>(*key));
}
using NameIdMap = RobinHoodMap<const char*, int, StringKeyTraits>;

NameIdMap* s_builtinVariableMap = nullptr; // name -> built-in index (names owned by the table)
NameIdMap* s_variableNameMap = nullptr;    // name -> id (names owned by the map)

// A growable list of owned names. A refused block or copy (reported by the memory manager)
// leaves the list as it was: Append answers -1.
struct VariableNames_List {
    char** names = nullptr;
    int count = 0;
    int capacity = 0;

    void Reset(int newCapacity) {
        Free();
        const int wanted = newCapacity > 0 ? newCapacity : 0;
        names = wanted ? static_cast<char**>(QF_ALLOC(sizeof(char*) * static_cast<unsigned>(wanted))) : nullptr;
        capacity = names ? wanted : 0;
    }
    bool Grow() {
        int newCapacity = (capacity * 3 + 2) / 2;
        if (newCapacity <= capacity) newCapacity = capacity + 8;
        auto* grown = static_cast<char**>(QF_REALLOC(names, sizeof(char*) * static_cast<unsigned>(newCapacity)));
        if (!grown) return false;
        names = grown;
        capacity = newCapacity;
        return true;
    }
    int Append(const char* name) {
        if (count >= capacity && !Grow()) return -1;
        char* copy = MemoryManager_StrDup(name);
        if (!copy) return -1;
        names[count] = copy;
        return count++;
    }
    // Takes back the last name appended.
    void DropLast() {
        if (count > 0) QF_FREE(names[--count]);
    }
    int IndexOf(const char* name) const {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(names[i], name) == 0) return i;
        return -1;
    }
    void Free() {
        for (int i = 0; i < count; ++i) QF_FREE(names[i]);
        QF_FREE(names);
        names = nullptr;
        count = capacity = 0;
    }
};

VariableNames_List s_slotNames;     // indexed by slot index k
VariableNames_List s_compiledNames; // the compiled program's variable list
VariableNames_List s_globalNames;   // the compiled program's global variables

unsigned char* s_globalFlags = nullptr;
int s_globalFlagCount = 0;

NameIdMap& VariableNames_Map() {
    if (!s_variableNameMap) s_variableNameMap = new NameIdMap(8, VariableNames_ReleaseKey);
    return *s_variableNameMap;
}
NameIdMap& VariableNames_BuiltinMap() {
    if (!s_builtinVariableMap) s_builtinVariableMap = new NameIdMap(8);
    return *s_builtinVariableMap;
}

// Maps a copy of the name to the id; false (nothing changed) when the copy or its entry is refused.
bool VariableNames_MapName(const char* name, int id) {
    char* key = MemoryManager_StrDup(name);
    if (key && VariableNames_Map().Insert(key, id)) return true;
    QF_FREE(key);
    return false;
}

// -1, a slot no variable has (read as an unresolved variable), when the name cannot be kept.
int VariableNames_AddSlot(const char* name) {
    int k = s_slotNames.Append(name);
    if (k < 0) return -1;
    int id = VARIABLE_SLOT_BASE + k;
    if (!VariableNames_MapName(name, id)) {
        s_slotNames.DropLast();
        return -1;
    }
    return id;
}
} // namespace

void BuiltinVariable_InitMap() {
    delete s_builtinVariableMap;
    s_builtinVariableMap = new NameIdMap(8);
}

void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter) {
    if (g_BuiltinVariableCount >= BUILTIN_VARIABLE_MAX) {
        ShellHook_MessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& entry = g_BuiltinVariables[g_BuiltinVariableCount];
    // A refused copy or entry (reported) leaves the built-in unregistered.
    char* copy = MemoryManager_StrDup(name);
    if (!copy) return;
    if (!VariableNames_BuiltinMap().Insert(copy, g_BuiltinVariableCount)) {
        QF_FREE(copy);
        return;
    }
    entry.name = copy;
    entry.getter = getter;
    entry.setter = setter;
    entry.canSet = setter != nullptr;
    ++g_BuiltinVariableCount;
}

void BuiltinVariable_MarkInstanceCount() {
    g_BuiltinVariableInstanceCount = g_BuiltinVariableCount;
}

int BuiltinVariable_Find(const char* name) {
    if (!name) return -1;
    int* index = VariableNames_BuiltinMap().Find(name);
    return index ? *index : -1;
}

bool BuiltinVariable_Get(CInstance* object, int index, int arrayIndex, RValue* out) {
    out->Release();
    out->InitUnset();
    if (index < 0 || index >= g_BuiltinVariableCount || !g_BuiltinVariables[index].getter) return false;
    return g_BuiltinVariables[index].getter(object, arrayIndex, out);
}

bool BuiltinVariable_Set(CInstance* object, int index, int arrayIndex, RValue* value) {
    if (index < 0 || index >= g_BuiltinVariableCount || !g_BuiltinVariables[index].setter) return false;
    return g_BuiltinVariables[index].setter(object, arrayIndex, value);
}

const char* BuiltinVariable_GetName(int index) {
    if (index < 0 || index >= g_BuiltinVariableCount) return "<unknown built-in variable>";
    return g_BuiltinVariables[index].name;
}

void BuiltinVariable_FreeAll() {
    for (int i = 0; i < BUILTIN_VARIABLE_MAX; ++i) QF_FREE(g_BuiltinVariables[i].name);
    std::memset(g_BuiltinVariables, 0, sizeof g_BuiltinVariables);
    g_BuiltinVariableCount = 0;
    g_BuiltinVariableInstanceCount = 0;
    if (s_builtinVariableMap) s_builtinVariableMap->Clear();
    QF_FREE(s_globalFlags);
    s_globalFlags = nullptr;
    s_globalFlagCount = 0;
}

void Variable_InitTables(int globalCount, int slotCount) {
    s_globalNames.Reset(globalCount);
    s_slotNames.Reset(slotCount);
    // The map owns its names: deleting it does not free them, emptying it does.
    if (s_variableNameMap) s_variableNameMap->Clear();
    delete s_variableNameMap;
    s_variableNameMap = new NameIdMap(8, VariableNames_ReleaseKey);
}

int Variable_RegisterGlobal(const char* name) {
    // A repeated global name gets the slot id it already has (never a list position).
    if (int* id = VariableNames_Map().Find(name)) return *id;
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    // Grows like Variable_FindOrAddSlot: a descriptor that undercounts must not overrun the array.
    return VariableNames_AddSlot(name);
}

int Variable_AddGlobalName(const char* name) {
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    int position = s_compiledNames.IndexOf(name);
    if (position < 0) position = s_compiledNames.Append(name);
    return position < 0 ? -1 : VARIABLE_SLOT_BASE + position;
}

void Variable_AddName(const char* name, int id) {
    VariableNames_MapName(name, id);
}

int Variable_FindOrAddSlot(ZDObjectBase*, const char* name) {
    if (int* id = VariableNames_Map().Find(name)) return *id;
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    return VariableNames_AddSlot(name);
}

int Variable_FindSlot(ZDObjectBase*, const char* name) {
    if (int* id = VariableNames_Map().Find(name))
        if (*id >= 0) return *id;
    return BuiltinVariable_Find(name);
}

int Variable_FindSlotOrMinusOne(const char* name) {
    int* id = VariableNames_Map().Find(name);
    return id ? *id : -1;
}

int Variable_FindSlotOfKind(const char* name, int kind) {
    int builtin = BuiltinVariable_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return Variable_FindSlotOrMinusOne(name);
    return -1;
}

const char* Variable_GetSlotName(ZDObjectBase*, int id) {
    if (id < VARIABLE_SLOT_BASE) return BuiltinVariable_GetName(id);
    int k = id - VARIABLE_SLOT_BASE;
    if (g_VariableNewLayout) {
        if (k < s_slotNames.count) return s_slotNames.names[k];
        // Names the compiled program numbered itself live only in the map: match the stored id.
        NameIdMap& map = VariableNames_Map();
        for (int i = map.Capacity() - 1; i >= 0; --i)
            if (map.At(i).hash && map.At(i).value == id) return map.At(i).key;
    } else if (k < s_compiledNames.count) {
        return s_compiledNames.names[k];
    }
    return "<unknown variable>";
}

bool Variable_IsGlobal(int id) {
    int k = id - VARIABLE_SLOT_BASE;
    return k >= 0 && k < s_globalFlagCount && s_globalFlags[k] != 0;
}

void Variable_SetGlobalFlag(int id, bool global) {
    int k = id - VARIABLE_SLOT_BASE;
    if (k >= 0 && k < s_globalFlagCount) s_globalFlags[k] = global ? 1 : 0;
}

void Variable_AppendGlobalName(const char* name) {
    s_globalNames.Append(name);
}
int Variable_GlobalFlagCount() {
    return s_globalFlagCount;
}
unsigned char* Variable_GlobalFlags() {
    return s_globalFlags;
}

bool Variable_ReplaceGlobalFlags(int count) {
    const int wanted = count > 0 ? count : 0;
    auto* flags = static_cast<unsigned char*>(QF_ALLOC(static_cast<unsigned>(wanted ? wanted : 1)));
    if (!flags) return false;
    QF_FREE(s_globalFlags);
    s_globalFlags = flags;
    s_globalFlagCount = wanted;
    return true;
}

void Variable_Global_Init() {
    QF_FREE(s_globalFlags);
    s_globalFlags = static_cast<unsigned char*>(QF_ALLOC(10000));
    s_globalFlagCount = s_globalFlags ? 10000 : 0; // refused (reported): no slot is marked global
}

void Variable_FreeTables() {
    s_slotNames.Free();
    s_compiledNames.Free();
    s_globalNames.Free();
    if (s_variableNameMap) s_variableNameMap->Clear();
    delete s_variableNameMap;
    s_variableNameMap = nullptr;
    BuiltinVariable_FreeAll();
    delete s_builtinVariableMap;
    s_builtinVariableMap = nullptr;
}

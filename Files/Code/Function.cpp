// The built-in function registry.
#include "Files/Code/Function.h"

#include "Files/Code/Error.h"
#include "Files/Code/ExtensionLink.h"
#include "Files/Code/HashMap.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <vector>

BuiltinFunctionEntry* Function_CurrentEntry = nullptr;
BuiltinFunctionEntry* g_FunctionTable = nullptr;
int g_FunctionCount = 0;
int g_FunctionCapacity = 0;

namespace {
// Name map: owns a copy of each name.
void Function_ReleaseNameKey(const char** key, int*) {
    QF_FREE(const_cast<char*>(*key));
}
using FunctionNameMap = RobinHoodMap<const char*, int, StringKeyTraits>;
FunctionNameMap* s_functionNames = nullptr;

FunctionNameMap& Function_Names() {
    if (!s_functionNames) s_functionNames = new FunctionNameMap(8, Function_ReleaseNameKey);
    return *s_functionNames;
}
} // namespace

void Function_Add(const char* name, BuiltinFunction function, int argc, bool /*flag*/) {
    if (g_FunctionCount >= g_FunctionCapacity) {
        auto* grown = static_cast<BuiltinFunctionEntry*>(QF_REALLOC(
            g_FunctionTable, sizeof(BuiltinFunctionEntry) * static_cast<std::uint64_t>(g_FunctionCapacity + 500)));
        if (!grown) return; // refused (reported): the built-in is not registered
        g_FunctionTable = grown;
        g_FunctionCapacity += 500;
    }
    BuiltinFunctionEntry& row = g_FunctionTable[g_FunctionCount++];
    row.name = name;
    row.function = function;
    row.argc = argc;

    FunctionNameMap& names = Function_Names();
    if (int* existing = names.Find(name)) {
        Error_Report("Function_Add being called twice for the same function name %s", name);
        *existing = g_FunctionCount - 1;
        return;
    }
    // A refused copy or entry (reported) leaves the built-in callable by id but not found by name.
    char* key = MemoryManager_StrDup(name);
    if (key && !names.Insert(key, g_FunctionCount - 1)) QF_FREE(key);
}

namespace {
struct HandedRow {
    const char* name;
    BuiltinFunction function;
    int argc;
};
std::vector<HandedRow>* s_handed = nullptr;
void Hand(const char* name, BuiltinFunction function, int argc) {
    s_handed->push_back({name, function, argc});
}
} // namespace

void Function_AddInOrder(const char* const* order, std::size_t count, void (*gather)(BuiltinRowSink sink)) {
    std::vector<HandedRow> rows;
    s_handed = &rows;
    gather(&Hand);
    s_handed = nullptr;
    for (std::size_t k = 0; k < count; ++k)
        for (const HandedRow& r : rows)
            if (std::strcmp(r.name, order[k]) == 0) {
                Function_Add(r.name, r.function, r.argc, false);
                break;
            }
}

bool Function_FindIdByName(const char* name, int* id) {
    *id = -1;
    if (!name || !*name) return false;
    int n = Script_FindByName(name);
    if (n >= 0) {
        *id = FUNCTION_ID_SCRIPT_BASE + n;
        return true;
    }
    n = Extension_FindFunction(name);
    if (n >= 0) {
        *id = FUNCTION_ID_EXTENSION_BASE + n;
        return true;
    }
    if (int* row = Function_Names().Find(name)) {
        *id = *row;
        return true;
    }
    return false;
}

void Function_GetEntry(int index, const char** name, BuiltinFunction* function, int* argc) {
    if (index < 0 || index >= g_FunctionCount) return;
    *name = g_FunctionTable[index].name;
    *function = g_FunctionTable[index].function;
    *argc = g_FunctionTable[index].argc;
}

void Function_ReplaceCallback(const char* name, BuiltinFunction function) {
    if (!name) return;
    if (int* row = Function_Names().Find(name)) g_FunctionTable[*row].function = function;
}

void Function_FreeAll() {
    QF_FREE(g_FunctionTable);
    g_FunctionTable = nullptr;
    g_FunctionCount = 0;
    g_FunctionCapacity = 0;
    // The names go with the rows they number: a relaunch in the same process registers every
    // built-in again, and names left behind would report each one as registered twice (and
    // point past the new table until it has grown back).
    if (s_functionNames) s_functionNames->Clear();
}

void Function_ResetRegistry() {
    Function_FreeAll();
    Function_CurrentEntry = nullptr;
}

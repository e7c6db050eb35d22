// The built-in function registry: one row per script-callable built-in, found by name, called by id.
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
class CInstance;

// Every built-in: result first, then self, other, the argument count and the contiguous arguments.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

struct BuiltinFunctionEntry {
    const char* name; // not copied: must outlive the registry
    BuiltinFunction function;
    int argc; // declared argument count, -1 for any number
};

// Id spaces of callable things.
constexpr int FUNCTION_ID_SCRIPT_BASE = 100000;
constexpr int FUNCTION_ID_EXTENSION_BASE = 500000;

// The row of the built-in running now, or null. Argument messages name it.
extern BuiltinFunctionEntry* Function_CurrentEntry;
// Makes a row the running built-in for a scope and restores the one before on every exit, a
// script exception included.
struct Function_EntryScope {
    BuiltinFunctionEntry* saved;
    explicit Function_EntryScope(BuiltinFunctionEntry* entry) : saved(Function_CurrentEntry) {
        Function_CurrentEntry = entry;
    }
    ~Function_EntryScope() { Function_CurrentEntry = saved; }
    Function_EntryScope(const Function_EntryScope&) = delete;
    Function_EntryScope& operator=(const Function_EntryScope&) = delete;
};
// The rows themselves; a row number is a built-in id for the life of the table.
extern BuiltinFunctionEntry* g_FunctionTable;
extern int g_FunctionCount;
extern int g_FunctionCapacity;

// The flag is accepted for the registrars' sake and not kept.
void Function_Add(const char* name, BuiltinFunction function, int argc, bool flag);
// Where the registrar of one family of built-ins hands its rows when the registrar of its area
// adds them to the registry in an order of its own.
using BuiltinRowSink = void (*)(const char* name, BuiltinFunction function, int argc);
// Calls `gather` with a sink that keeps the rows the family registrars hand over, then adds them
// to the registry in the order of the `count` names of `order` (a name no family handed is passed
// over).
void Function_AddInOrder(const char* const* order, std::size_t count, void (*gather)(BuiltinRowSink sink));
// Script, then extension function, then built-in; false and -1 when nothing has the name.
bool Function_FindIdByName(const char* name, int* id);
// Copies the fields of a row; an index outside the table leaves the outputs untouched.
void Function_GetEntry(int index, const char** name, BuiltinFunction* function, int* argc);
void Function_ReplaceCallback(const char* name, BuiltinFunction function);
// Frees the rows and forgets their names (shutdown; a relaunch registers everything again).
void Function_FreeAll();
// Also forgets the running built-in (tests).
void Function_ResetRegistry();

inline int Function_Count() {
    return g_FunctionCount;
}
inline bool Function_IsBuiltinId(int id) {
    return static_cast<std::uint32_t>(id) < static_cast<std::uint32_t>(g_FunctionCount);
}
// The running built-in's name for messages; "Unknown Function" when none runs.
inline const char* Function_CurrentName() {
    return Function_CurrentEntry ? Function_CurrentEntry->name : "Unknown Function";
}

// Variables: the built-in variable table, variable slots and their names, the global object, and
// reading and writing variables on objects and on targets.
#pragma once

#include "Files/Code/RValue.h"
#include "Files/Code/ZDObjectBase.h"

#include <cstdint>

class CInstance;
class IBuffer;

// Ids below 100000 are built-in variables; named slots are 100000 + k.
constexpr int VARIABLE_SLOT_BASE = 100000;
constexpr int BUILTIN_VARIABLE_MAX = 500;
constexpr int ARRAY_INDEX_NONE = static_cast<int>(0x80000000u);

// Target codes.
constexpr int TARGET_SELF = -1;
constexpr int TARGET_OTHER = -2;
constexpr int TARGET_ALL = -3;
constexpr int TARGET_NOONE = -4;
constexpr int TARGET_GLOBAL = -5;

using BuiltinVariableGetter = bool (*)(CInstance* object, int arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* object, int arrayIndex, RValue* value);

struct BuiltinVariableEntry {
    char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
    bool canSet;
};

extern BuiltinVariableEntry g_BuiltinVariables[BUILTIN_VARIABLE_MAX];
extern int g_BuiltinVariableCount;
// P: the number of per-instance built-in variables (registered before the global ones).
extern int g_BuiltinVariableInstanceCount;
// The global object; every global variable is its member.
extern ZDObjectBase* g_GlobalObject;
// Set when a target named no instance; read by the message precedence.
extern bool g_VariableUnknownObject;
// Set by the data-file header reader for header version 15 or later.
extern bool g_VariableNewLayout;
// Number of global variables of the compiled program.
extern int g_GlobalVariableCount;

// Built-in variable table.
void BuiltinVariable_InitMap();
void BuiltinVariable_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter);
// Marks the per-instance built-ins as complete (the global built-ins follow).
void BuiltinVariable_MarkInstanceCount();
int BuiltinVariable_Find(const char* name);
bool BuiltinVariable_Get(CInstance* object, int index, int arrayIndex, RValue* out);
bool BuiltinVariable_Set(CInstance* object, int index, int arrayIndex, RValue* value);
const char* BuiltinVariable_GetName(int index);
void BuiltinVariable_FreeAll();

// Names and slots. A name the tables cannot keep (its copy or entry refused, reported by the
// memory manager) gets the slot -1, which reads as an unresolved variable.
void Variable_InitTables(int globalCount, int slotCount);
int Variable_RegisterGlobal(const char* name);
int Variable_AddGlobalName(const char* name);
void Variable_AddName(const char* name, int id);
int Variable_FindOrAddSlot(ZDObjectBase* object, const char* name);
int Variable_FindSlot(ZDObjectBase* object, const char* name);
int Variable_FindSlotOrMinusOne(const char* name);
int Variable_FindSlotOfKind(const char* name, int kind);
const char* Variable_GetSlotName(ZDObjectBase* object, int id);
bool Variable_IsGlobal(int id);
void Variable_Global_Init();
// Marks a slot as a global variable (the loader, for the compiled program's globals).
void Variable_SetGlobalFlag(int id, bool global);
void Variable_AppendGlobalName(const char* name);
int Variable_GlobalFlagCount();
unsigned char* Variable_GlobalFlags();
// Replaces the global flags by count zeroed entries (a saved game brings its own table); false,
// the flags as they were, when the new table is refused.
bool Variable_ReplaceGlobalFlags(int count);
// Frees every table of this module (shutdown, tests).
void Variable_FreeTables();

// Creates the global object the data file's chunk pass needs (slot count: the larger variable count).
void Runner_CreateGlobalObject(int slotCount);
// The global object is made while loading (Runner_CreateGlobalObject); this drops it again.
void Variable_ForgetGlobalObject();

// Reading and writing. Out values are live values: the read releases what they held.
bool Variable_GetOnObjectSlow(ZDObjectBase* object, int id, int arrayIndex, RValue* out, bool createAsArray, int flags);
// The own member of a named slot when it holds a plain value (no accessor to run, no array to
// own, no prototype to search), whose read is a copy; null when the read needs the general path.
inline const RValue* Variable_PlainOwnMember(const ZDObjectBase* object, int id) {
    if (object && id >= g_BuiltinVariableInstanceCount)
        if (const RValue* member = object->FindSlot(id))
            if (!Kind_InMask(member->kind, KIND_MASK_COLLECTED) && member->Kind() != VALUE_UNSET) return member;
    return nullptr;
}
// A read without an index of a plain own member is a copy, inline; everything else goes out of line.
inline bool Variable_GetOnObject(ZDObjectBase* object, int id, int arrayIndex, RValue* out, bool createAsArray,
                                 int flags) {
    if (arrayIndex == ARRAY_INDEX_NONE)
        if (const RValue* member = Variable_PlainOwnMember(object, id)) {
            *out = *member;
            return true;
        }
    return Variable_GetOnObjectSlow(object, id, arrayIndex, out, createAsArray, flags);
}
bool Variable_SetOnObject(ZDObjectBase* object, int id, int arrayIndex, RValue* value);
bool GlobalObject_GetVariable(int id, int arrayIndex, RValue* out, bool createAsArray, int flags);
bool GlobalObject_SetVariable(int id, int arrayIndex, RValue* value);
bool Variable_GetOnTargetId(int target, int id, int arrayIndex, RValue* out, bool createAsArray, int flags);
bool Variable_GetOnObjectIndex(int objectIndex, int id, int arrayIndex, RValue* out, bool createAsArray, int flags);
CInstance* Instance_FindForTarget(int index);
bool Variable_GetOnInstanceIdChecked(int target, int id, int arrayIndex, RValue* out, bool createAsArray, int flags);
bool RValue_GetVariableOnTarget(const RValue& target, int id, int arrayIndex, RValue* out, bool createAsArray,
                                int flags);
bool RValue_SetVariableOnTarget(const RValue& target, int id, int arrayIndex, RValue* value);
bool Variable_SetOnTarget(const RValue& target, int id, int arrayIndex, RValue* value);
bool Variable_SetOnInstanceId(int target, int id, int arrayIndex, RValue* value);
bool Variable_SetArrayElementOnInstanceId(int target, int id, int arrayIndex, RValue* value);
bool Variable_GetOnTargetWithSelf(const RValue& target, int id, int arrayIndex, RValue* out, CInstance* self,
                                  CInstance* other);
const char* Variable_GetTargetClassName(CInstance* self, CInstance* other, int target, int id);

// Saved games.
bool Variable_SaveGlobals(IBuffer* buffer);
bool Variable_LoadGlobals(IBuffer* buffer, bool restoreObjects);

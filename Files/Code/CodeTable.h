// The table of code units, the code runner, and small routines that compiled code calls.
#pragma once

#include "Files/Code/Error.h"
#include "Files/Code/RValue.h"

class CCode;
class CInstance;
class CInstanceBase;

// Adds a slot holding a new code unit (null for index -1) and returns its position; -1 (a position
// that holds no code) when the table's growth is refused.
int Code_Add(int codeIndex, int flags);
CCode* Code_Get(int position);
int Code_Count();
// Runs one unit; always reports success.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_RunReportingError(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
// The compiled event that running the unit comes down to (a compiled object event, the code
// runner on), or null: a pass that runs one unit for many instances takes it once, and runs it
// for each through Code_RunCompiledEvent, which does what Code_Execute does for such a unit.
using CompiledEventFunction = void (*)(CInstance* self, CInstance* other);
CompiledEventFunction Code_CompiledEvent(const CCode* code);
inline void Code_RunCompiledEvent(CompiledEventFunction event, CInstance* self, CInstance* other) {
    // Every event handler passes here: a plain read first, so the usual case costs no locked store.
    if (g_ErrorRaised.load(std::memory_order_relaxed)) g_ErrorRaised.store(false);
    event(self, other);
}
void Code_FreeTable();
// The data file's number of code entries: the first capacity of the table.
extern int g_CodeEntryCount;

RValue* CInstanceBase_LookupVariable(CInstanceBase* object, int slot);
RValue* CInstanceBase_LookupOwnVariable(CInstanceBase* object, int slot);

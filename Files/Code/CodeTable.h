// The table of code units, the code runner, and small routines that compiled code calls.
#pragma once

#include "Files/Code/RValue.h"

class CCode;
class CInstance;
class CInstanceBase;

// Adds a slot holding a new code unit (null for index -1) and returns its position.
int Code_Add(int codeIndex, int flags);
CCode* Code_Get(int position);
int Code_Count();
// Runs one unit; always reports success.
bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
bool Code_RunReportingError(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc);
void Code_FreeTable();
// The data file's number of code entries: the first capacity of the table.
extern int g_CodeEntryCount;

RValue* CInstanceBase_LookupVariable(CInstanceBase* object, int slot);
RValue* CInstanceBase_LookupOwnVariable(CInstanceBase* object, int slot);

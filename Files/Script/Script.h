// Scripts and code units: the compiled-code descriptor, the script table and its lookups, the
// script chunk reader, start-up preparation with the global initialisers, and calls by id.
#pragma once

#include "Files/Code/CompiledCall.h"
#include "Files/Code/RValue.h"

#include <atomic>
#include <cstdint>
#include <string>

class CInstance;
class ZDObjectBase;
class VMBuffer;

// A function or variable record of compiled code: the name, and the id resolved at load.
struct CompiledRecord {
    const char* name;
    std::int32_t id;
};

// One row of the compiled function table. Scripts and file initialisers have the CompiledScript
// signature, object events the CompiledEvent one; the code unit's script flag tells which.
struct CompiledFunctionRow {
    const char* name;
    void (*function)();
    CompiledRecord* record; // the row's own function record, or null
};

// What a compiled application exports.
struct CompiledCodeInfo {
    const void* embeddedData;
    std::int32_t embeddedSize;
    std::int32_t globalVariableCount;
    std::int32_t instanceVariableCount;
    std::int32_t codeEntryCount;
    CompiledRecord** variableRecords; // null-ended
    CompiledRecord** functionRecords; // null-ended
    CompiledFunctionRow* functionTable;
    StackTraceRecord** stackTraceHead;
};

// The program's compiled code. Every program that links the runner supplies it before the runner
// starts (Code_SetCompiledCode); without one the runner runs with an empty table.
void Code_SetCompiledCode(CompiledCodeInfo* info);
CompiledCodeInfo* Code_GetCompiledCode();
// Resolves the descriptor's records (variables to slots, functions to ids) and hands it the trace
// head. Returns false, after a report, when a record that compiled code calls stays unresolved.
bool Code_InitGlobals(CompiledCodeInfo* info);

extern bool g_CompiledBuild; // always on in this program

class CCode {
public:
    CCode(int index, int kind);
    virtual ~CCode();

    CCode* next = nullptr;
    int kind = 0; // 1 and 2 runnable code, 3 a constant value
    const char* text = "";
    const char* shownText = "";
    RValue constantValue;
    VMBuffer* bytecode = nullptr;
    VMBuffer* debugBytecode = nullptr;
    const char* name = nullptr;
    int index = 0;
    CompiledFunctionRow* compiledRow = nullptr;
    bool notListed = false;
    int scriptFlag = 0; // 1 when the compiled function has the script signature
    int localsCount = 0;
    int argumentCount = 0;
    std::uint32_t flags = 0;
    ZDObjectBase* staticsObject = nullptr;
};

extern CCode* g_CodeList;
extern int g_CodeListCount;

class CScript {
public:
    CScript(const char* name, std::int32_t codeIndex);
    virtual ~CScript();

    bool LoadCode();
    CCode* GetCode() const { return code; }

    CCode* code = nullptr;
    CompiledFunctionRow* compiledRow = nullptr;
    ZDObjectBase* staticsObject = nullptr;
    std::int32_t codeIndex = 0; // bit 31 marks a constructor
    char* name = nullptr;
};

// The script table by index. Script_Get reads it inline: byte code looks its callee up on every
// script call.
extern CScript** g_ScriptTable;
extern int g_ScriptCount;
inline CScript* Script_Get(int index) {
    return index >= 0 && index < g_ScriptCount ? g_ScriptTable[index] : nullptr;
}
// Counts the changes of what a call by id resolves to: the table's slots, a script's code unit, a
// unit's byte-code block. Byte code keeps a call's resolved callee beside the call and uses it
// while the count it was resolved at is the current one, so every such change must go through
// Script_TableChanged. (Atomic, relaxed: a block may be freed off the main thread, as a debugger
// watch's is; a relaxed load is a plain load.)
extern std::atomic<std::uint64_t> g_ScriptGeneration;
inline void Script_TableChanged() {
    g_ScriptGeneration.fetch_add(1, std::memory_order_relaxed);
}
bool Script_IsValid(int idOrIndex);
int Script_Count();
int Script_FindByName(const char* name);
int Script_FindIndexByName(const char* name);
const char* Script_GetName(int idOrIndex);
CScript* Script_FindByFunction(CompiledScript function);
CScript* Script_FindByCodeIndex(int codeIndex);
// Appends 100000 + i for every slot to ids (room for Script_Count entries); returns the count added.
int Script_CollectIds(int* ids);
// The SCPT chunk: a count, then that many absolute offsets (0 for an empty slot) into image. When
// image is the loaded data file, entries and names outside it leave their slots empty.
bool Script_LoadChunk(const std::uint8_t* chunk, std::uint32_t length, const std::uint8_t* image);
// Adds one slot directly (used by the loader when no chunk bytes are at hand, and by tests).
int Script_AddEntry(const char* name, std::int32_t codeIndex);
// The GLOB list of global-initialiser code ids, run by Script_Prepare.
// False when the list is refused (reported by the memory manager): no initialiser is kept.
bool Script_SetGlobalInitialisers(const std::int32_t* codeIds, int count);
bool Script_Prepare();
// True when the code index (bit 31 cleared) names a row of the compiled function table; otherwise
// shows "Error on load" (what names the script) and ends the run with exit code 1.
bool Script_CheckCodeIndex(std::int32_t codeIndex, const char* what);
// Runs a script (an id of 100000 or more, by its code unit or compiled function) or a built-in.
// False when there is no such script, or its byte code was refused or stopped by an interpreter
// error; the latter two leave "In script <name>:" and the interpreter's text as the pending error
// text, which the caller reports.
bool Script_Call(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args);
const std::string& Script_PendingErrorText();
void Script_ClearPendingError();
// The byte-code units of the data file by code index (the loader fills it; the table owns them).
// A code index with a compiled row keeps running its compiled function.
void Script_SetByteCode(std::int32_t codeIndex, VMBuffer* buffer, const char* name);
VMBuffer* Script_ByteCode(std::int32_t codeIndex);
void Script_FreeByteCode();
// The unit's byte code, bound on first use when the code entries were read after the unit was made
// (the chunks may come in any order); null for a compiled unit or one without code.
VMBuffer* CCode_ByteCode(CCode* code);
void Script_Init();
void Script_Free();

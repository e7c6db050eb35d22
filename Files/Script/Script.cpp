// The script table, code units and the compiled-code descriptor.
#include "Files/Script/Script.h"

#include "Files/Code/CodeTable.h"
#include "Files/Code/Console.h"
#include "Files/Code/Error.h"
#include "Files/Code/Exception.h"
#include "Files/Code/ObjectServices.h"
#include "Files/Code/ShellHooks.h"
#include "Files/Variable/Variable.h"
#include "Files/Code/Function.h"
#include "Files/Code/HashMap.h"
#include "Files/Code/Interpreter.h"
#include "Platform/MemoryManager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Holds the game's scripts in a table by script number and ties each one to a compiled function
// row or, failing that, to a byte-code unit. Loading a chunk or adding an entry fills slots in
// step with a name list and a name map. Script_Prepare then checks and binds every filled slot and
// runs the global initialisers, after which Script_Call dispatches by id to compiled scripts, byte
// code or built-ins. The compiled descriptor and the byte code must therefore be set before
// Script_Prepare. Two lookup caches hold plain script pointers and remembered misses, so they are
// dropped when the table changes.
bool g_CompiledBuild = true;
// Head of a chain through each unit's next pointer. The constructor pushes in front and the
// destructor unlinks; units made with a negative code index stay off it.
CCode* g_CodeList = nullptr;
int g_CodeListCount = 0;

// The table owns its scripts. A null entry is a script number without a script, kept so that the
// numbers after it do not shift.
CScript** g_ScriptTable = nullptr;
int g_ScriptCount = 0;
// From 1: a call entry that never resolved its callee holds 0.
std::atomic<std::uint64_t> g_ScriptGeneration{1};

namespace {
// Borrowed from the caller of Code_SetCompiledCode and not freed here. While it is null no code
// index has a compiled row.
CompiledCodeInfo* s_compiledCode = nullptr;

// The byte-code units by code index, with their names.
struct ByteCodeUnit {
    // Owned: deleted when another buffer takes its index, or with all the others in
    // Script_FreeByteCode.
    VMBuffer* buffer = nullptr;
    std::string name;
};
// Never destroyed: a program that ends without freeing its scripts still holds its blocks here, not
// in a vector that a static destructor freed under them.
std::vector<ByteCodeUnit>& s_byteCode = *new std::vector<ByteCodeUnit>;

char** s_scriptNames = nullptr; // one per slot; "Missing Func" for an empty slot
int s_scriptNameCount = 0;

// The map's keys are the copies Script_FillSlot made, so the map frees them through this callback;
// the int values need no clean-up.
void Script_ReleaseNameKey(const char** key, int*) {
    QF_FREE(const_cast<char*>(*key));
}
using ScriptNameMap = RobinHoodMap<const char*, int, StringKeyTraits>;
using ScriptFunctionCache = RobinHoodMap<const void*, CScript*, PointerKeyTraits>;
using ScriptIndexCache = RobinHoodMap<std::int32_t, CScript*, IntKeyTraits>;
ScriptNameMap* s_scriptNameMap = nullptr;
// Remembers the answers of Script_FindByFunction, null ones included: a script added later would
// stay unfound if this were not dropped.
ScriptFunctionCache* s_functionCache = nullptr;
ScriptIndexCache* s_codeIndexCache = nullptr;

// A copy of the initialisers' code ids, in running order, kept until Script_Prepare makes a unit
// for each.
std::int32_t* s_globalInitIds = nullptr;
int s_globalInitCount = 0;
// The units made from those ids. The count below rises as each is made, so it can be lower than
// the number of ids when the game ends during start-up.
CCode** s_globalInitUnits = nullptr;
int s_globalInitUnitCount = 0;

// Made on first use. Script_FindByName reads the pointer itself, so a lookup before any script is
// named does not create the map.
ScriptNameMap& Script_NameMap() {
    if (!s_scriptNameMap) s_scriptNameMap = new ScriptNameMap(8, Script_ReleaseNameKey);
    return *s_scriptNameMap;
}

// Must follow any freeing of scripts, since both caches hold pointers into the table. The next
// lookup makes its cache anew.
void Script_DropCaches() {
    Script_TableChanged();
    delete s_functionCache;
    s_functionCache = nullptr;
    delete s_codeIndexCache;
    s_codeIndexCache = nullptr;
}

void Script_AppendName(const char* name) {
    auto** names =
        static_cast<char**>(QF_REALLOC(s_scriptNames, sizeof(char*) * static_cast<unsigned>(s_scriptNameCount + 1)));
    if (!names) return; // refused (reported): the name is not listed
    s_scriptNames = names;
    // The count rises only for a copy that was made, so the list holds no null names for
    // Script_FindIndexByName to compare.
    if (char* copy = MemoryManager_StrDup(name)) s_scriptNames[s_scriptNameCount++] = copy;
}

void Script_FreeNames() {
    for (int i = 0; i < s_scriptNameCount; ++i) QF_FREE(s_scriptNames[i]);
    QF_FREE(s_scriptNames);
    s_scriptNames = nullptr;
    s_scriptNameCount = 0;
}

// Clears the table alone. The names and the caches are separate, and callers that start over must
// reset those too.
void Script_FreeTable() {
    Script_TableChanged();
    for (int i = 0; i < g_ScriptCount; ++i) delete g_ScriptTable[i];
    QF_FREE(g_ScriptTable);
    g_ScriptTable = nullptr;
    g_ScriptCount = 0;
}

// Fills slot i (the table already has room for it).
void Script_FillSlot(int i, const char* name, std::int32_t codeIndex) {
    Script_TableChanged();
    // A position in the name list is also a script number, as Script_FindIndexByName relies on.
    // The list must therefore hold exactly i names here; a name refused for an earlier slot shows
    // up as this mismatch.
    if (s_scriptNameCount != i) Error_Report("Script_Main_names mismatch");
    if (name) {
        g_ScriptTable[i] = new CScript(name, codeIndex);
        Script_AppendName(name);
        // A refused copy or entry (reported) leaves the script found by index but not by name.
        char* key = MemoryManager_StrDup(name);
        // Once inserted, the key belongs to the map; otherwise it is freed here.
        if (key && !Script_NameMap().Insert(key, i)) QF_FREE(key);
    } else {
        g_ScriptTable[i] = nullptr;
        // An empty slot still takes a place in the name list, which keeps the later names level
        // with their slots.
        Script_AppendName("Missing Func");
    }
}

bool Script_StartsWith(const char* text, const char* prefix) {
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The compiled function table row for a code index, checked against the descriptor's row count.
CompiledFunctionRow* Script_CompiledRow(std::int32_t codeIndex) {
    // The top bit is a flag and not part of the index: 0x80000005 means row 5. An index of -1
    // becomes 0x7FFFFFFF, which no int row count exceeds, so it gives null.
    int index = codeIndex & 0x7FFFFFFF;
    if (!s_compiledCode || !s_compiledCode->functionTable || index >= s_compiledCode->codeEntryCount) return nullptr;
    return &s_compiledCode->functionTable[index];
}
} // namespace

// Returns only when the index has a compiled row or byte code. Otherwise it shows the error and
// ends the process, so callers may use the index without another check.
bool Script_CheckCodeIndex(std::int32_t codeIndex, const char* what) {
    if (Script_CompiledRow(codeIndex) || Script_ByteCode(codeIndex)) return true;
    // An index past the compiled table would read beyond it: the data file does not match the program.
    char text[1024];
    std::snprintf(text, sizeof text, "Error on load\n%s has code index %d outside the %d compiled functions\n",
                  what ? what : "<no name>", codeIndex & 0x7FFFFFFF,
                  s_compiledCode ? s_compiledCode->codeEntryCount : 0);
    Error_DisplayText(text, true);
    std::fflush(stdout);
    std::exit(1);
}

// Keeps the pointer, so the descriptor must outlive its use here. Units and scripts look up their
// row when they are built or loaded; setting a descriptor does not rebind those that exist.
void Code_SetCompiledCode(CompiledCodeInfo* info) {
    s_compiledCode = info;
}
CompiledCodeInfo* Code_GetCompiledCode() {
    return s_compiledCode;
}

CCode::CCode(int codeIndex, int codeKind) {
    index = codeIndex & 0x7FFFFFFF;
    // The index loses its top bit above; the bit lives on in the flags.
    if (codeIndex < 0) flags |= 0x80000000u;
    if (g_CompiledBuild) {
        if (CompiledFunctionRow* row = Script_CompiledRow(codeIndex)) {
            compiledRow = row;
            name = row->name;
            // Marks script code by its name: "qfl_Script_move" and "qfl_GlobalScript_setup" both
            // count, other names do not.
            scriptFlag = (Script_StartsWith(name, "qfl_Script") || Script_StartsWith(name, "qfl_GlobalScript")) ? 1 : 0;
        }
    }
    // A compiled row takes precedence over byte code, and -1 stands for a unit without code.
    if (!compiledRow && codeIndex != -1) CCode_ByteCode(this);
    kind = codeKind + 1;
    constantValue.v64 = 0;
    constantValue.flags = 0;
    constantValue.kind = VALUE_UNSET;
    // Only listed units are reached by Script_ForgetByteCode when a buffer is freed.
    if (codeIndex >= 0) {
        next = g_CodeList;
        g_CodeList = this;
        ++g_CodeListCount;
    } else {
        notListed = true;
    }
}

CCode::~CCode() {
    Script_TableChanged();
    if (!notListed) {
        // Walks the addresses of the links rather than the units, so removing the head needs no
        // case of its own.
        for (CCode** link = &g_CodeList; *link; link = &(*link)->next) {
            if (*link == this) {
                *link = next;
                --g_CodeListCount;
                break;
            }
        }
    }
}

CScript::CScript(const char* scriptName, std::int32_t index) : codeIndex(index) {
    // The script has its own copy, and a null name becomes an empty one.
    name = MemoryManager_StrDup(scriptName ? scriptName : "");
}

CScript::~CScript() {
    Script_TableChanged();
    // The byte-code unit belongs to the script; the compiled row belongs to the descriptor and is
    // left alone.
    delete code;
    QF_FREE(name);
}

bool CScript::LoadCode() {
    if (!g_CompiledBuild) return false; // bytecode units are never built in this program
    compiledRow = Script_CompiledRow(codeIndex);
    // Byte code is used only when there is no compiled row. A unit made by an earlier call is
    // kept, so loading twice does not replace it.
    if (!compiledRow && !code && Script_ByteCode(codeIndex)) code = new CCode(codeIndex, 0);
    Script_TableChanged();
    return compiledRow != nullptr || code != nullptr;
}

bool Code_InitGlobals(CompiledCodeInfo* info) {
    if (!info) return true;
    // Gives compiled code the address of the trace head, so that it shares one stack trace with
    // the code here.
    info->stackTraceHead = &g_StackTraceHead;
    // Variable records get their slots through the variable service; function records their ids.
    if (info->functionRecords) {
        // The record list ends with a null pointer and has no count.
        for (CompiledRecord** record = info->functionRecords; *record; ++record) {
            // Starts from -1 for each record, so that an id found for one name cannot carry over
            // to the next.
            int id = -1;
            Function_FindIdByName((*record)->name, &id);
            (*record)->id = id;
        }
    }
    if (info->functionTable) {
        for (int i = 0; i < info->codeEntryCount; ++i) {
            CompiledFunctionRow& row = info->functionTable[i];
            if (!row.record) continue;
            int id = -1;
            // Unlike the loop above, this writes only a positive id that was found; otherwise the
            // record keeps the id it has.
            if (Function_FindIdByName(row.name, &id) && id > 0) row.record->id = id;
        }
    }
    return true;
}

bool Script_IsValid(int idOrIndex) {
    // Accepts both forms: FUNCTION_ID_SCRIPT_BASE + 3 and plain 3 mean slot 3.
    int index = idOrIndex >= FUNCTION_ID_SCRIPT_BASE ? idOrIndex - FUNCTION_ID_SCRIPT_BASE : idOrIndex;
    return Script_Get(index) != nullptr;
}

int Script_Count() {
    return g_ScriptCount;
}

// Gives the plain slot number, without FUNCTION_ID_SCRIPT_BASE, or -1. Script_FindIndexByName
// returns the id form instead, so the two results are not interchangeable.
int Script_FindByName(const char* name) {
    if (!name || !s_scriptNameMap) return -1;
    int* index = s_scriptNameMap->Find(name);
    return index ? *index : -1;
}

// Matches the name as given or with its prefix, so "move" also finds "qfl_Script_move". The search
// runs from the end: of two slots with one name, the later wins.
int Script_FindIndexByName(const char* name) {
    if (!name) return -1;
    char prefixed[1024];
    std::snprintf(prefixed, sizeof prefixed, "qfl_Script_%s", name);
    for (int i = s_scriptNameCount - 1; i >= 0; --i)
        if (std::strcmp(s_scriptNames[i], prefixed) == 0 || std::strcmp(s_scriptNames[i], name) == 0)
            return FUNCTION_ID_SCRIPT_BASE + i;
    return -1;
}

const char* Script_GetName(int idOrIndex) {
    int index = idOrIndex >= FUNCTION_ID_SCRIPT_BASE ? idOrIndex - FUNCTION_ID_SCRIPT_BASE : idOrIndex;
    CScript* script = Script_Get(index);
    if (!script) return "<undefined>";
    // The prefix has 11 characters, so "qfl_Script_move" is given as "move". The text is the
    // script's own memory and lasts only as long as the script.
    return Script_StartsWith(script->name, "qfl_Script_") ? script->name + 11 : script->name;
}

CScript* Script_FindByFunction(CompiledScript function) {
    if (!s_functionCache) s_functionCache = new ScriptFunctionCache(8);
    const void* key = reinterpret_cast<const void*>(function);
    // A stored null is a hit too: it says that an earlier search found no script.
    if (CScript** hit = s_functionCache->Find(key)) return *hit;
    CScript* found = nullptr;
    for (int i = 0; i < g_ScriptCount && !found; ++i) {
        CScript* script = g_ScriptTable[i];
        if (!script) continue;
        // A script not yet loaded has no row of its own, so the row is looked up from its code
        // index.
        CompiledFunctionRow* row = script->compiledRow ? script->compiledRow : Script_CompiledRow(script->codeIndex);
        if (row && reinterpret_cast<const void*>(row->function) == key) found = script;
    }
    s_functionCache->Insert(key, found);
    return found;
}

// Finds only scripts that have a byte-code unit; compiled ones have none. Unit indices are stored
// without the top bit, so a negative argument matches nothing.
CScript* Script_FindByCodeIndex(int codeIndex) {
    if (!s_codeIndexCache) s_codeIndexCache = new ScriptIndexCache(8);
    if (CScript** hit = s_codeIndexCache->Find(codeIndex)) return *hit;
    CScript* found = nullptr;
    for (int i = 0; i < g_ScriptCount && !found; ++i)
        if (g_ScriptTable[i] && g_ScriptTable[i]->code && g_ScriptTable[i]->code->index == codeIndex)
            found = g_ScriptTable[i];
    s_codeIndexCache->Insert(codeIndex, found);
    return found;
}

// The caller provides room for Script_Count() ids. Empty slots are included.
int Script_CollectIds(int* ids) {
    for (int i = 0; i < g_ScriptCount; ++i) ids[i] = FUNCTION_ID_SCRIPT_BASE + i;
    return g_ScriptCount;
}

// The chunk is a 32-bit count followed by that many 32-bit offsets into the image. Each offset
// leads to a name offset and a code index.
bool Script_LoadChunk(const std::uint8_t* chunk, std::uint32_t length, const std::uint8_t* image) {
    if (length < 4) return true;
    std::uint32_t count;
    std::memcpy(&count, chunk, 4);
    // The count is held to the offsets that fit: a chunk of 20 bytes has room for (20 - 4) / 4 =
    // 4, whatever it claims.
    if (count > (length - 4) / 4) count = (length - 4) / 4;
    Script_FreeTable();
    Script_DropCaches();
    // At least one pointer is allocated, so that a null result means a refusal and not an empty
    // table.
    g_ScriptTable = static_cast<CScript**>(QF_ALLOC(sizeof(CScript*) * (count ? count : 1)));
    if (!g_ScriptTable) return false; // refused (reported): the load stops here
    g_ScriptCount = static_cast<int>(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t offset;
        std::memcpy(&offset, chunk + 4 + 4 * i, 4);
        // Offset 0 marks a script number that is not in use; it still gets its slot.
        if (offset == 0) {
            Script_FillSlot(static_cast<int>(i), nullptr, 0);
            continue;
        }
        const char* name = nullptr;
        std::int32_t codeIndex = 0;
        // Entries of the data file are looked up through the bounds-checking hooks. For another
        // image the offsets are applied directly, so the caller must pass one that holds every
        // entry and name.
        if (image == ShellHook_DataFileBase()) {
            // Offsets come from the file: an entry or name outside the image leaves the slot empty.
            const std::uint8_t* entry = ShellHook_DataFileAt(offset, 8);
            std::uint32_t nameOffset = 0;
            if (entry) std::memcpy(&nameOffset, entry, 4);
            name = entry ? ShellHook_DataFileString(nameOffset) : nullptr;
            if (!name) {
                g_DebugConsole->Output("SCPT: script %u lies outside the data file\n", i);
                Script_FillSlot(static_cast<int>(i), nullptr, 0);
                continue;
            }
            std::memcpy(&codeIndex, entry + 4, 4);
        } else {
            std::uint32_t nameOffset;
            std::memcpy(&nameOffset, image + offset, 4);
            std::memcpy(&codeIndex, image + offset + 4, 4);
            name = reinterpret_cast<const char*>(image + nameOffset);
        }
        Script_FillSlot(static_cast<int>(i), name, codeIndex);
    }
    return true;
}

int Script_AddEntry(const char* name, std::int32_t codeIndex) {
    auto** table =
        static_cast<CScript**>(QF_REALLOC(g_ScriptTable, sizeof(CScript*) * static_cast<unsigned>(g_ScriptCount + 1)));
    if (!table) return -1; // refused (reported)
    // Stored at once, since the reallocation may have moved the table and freed the old block.
    g_ScriptTable = table;
    int i = g_ScriptCount++;
    Script_FillSlot(i, name, codeIndex);
    // Dropped after the slot is filled, because a remembered miss may now have an answer.
    Script_DropCaches();
    return i;
}

// Replaces the earlier list with a copy, so the caller may free its own. A count of zero or less
// just empties it.
bool Script_SetGlobalInitialisers(const std::int32_t* codeIds, int count) {
    QF_FREE(s_globalInitIds);
    s_globalInitIds = nullptr;
    s_globalInitCount = 0;
    if (count <= 0) return true;
    s_globalInitIds = static_cast<std::int32_t*>(QF_ALLOC(sizeof(std::int32_t) * static_cast<unsigned>(count)));
    if (!s_globalInitIds) return false; // refused (reported)
    std::memcpy(s_globalInitIds, codeIds, sizeof(std::int32_t) * static_cast<unsigned>(count));
    s_globalInitCount = count;
    return true;
}

bool Script_Prepare() {
    // 1. The prototype of every method value, pinned for the run.
    ObjectServices_MethodPrototype();
    // 2. Each script's compiled row.
    for (int i = 0; i < g_ScriptCount; ++i) {
        if (!g_ScriptTable[i]) continue;
        // A data file whose code indices run past the program's table ends the load here.
        if (!Script_CheckCodeIndex(g_ScriptTable[i]->codeIndex, g_ScriptTable[i]->name)) return false;
        g_ScriptTable[i]->LoadCode();
    }
    // Loading may have given scripts their units, so answers remembered before that no longer
    // hold.
    Script_DropCaches();
    // 3. A debugger the link waits for is served until it has connected.
    if (ShellHook_DebuggerAsksToWait()) {
        g_DebugConsole->Output("Waiting for debugger to connect...\n");
        while (ShellHook_DebuggerAwaited()) ShellHook_DebuggerPoll();
    }
    // From here on a runtime error on the main thread is a script exception.
    Error_SetGameLoaded(true);
    // 4. The global initialisers, with self and other the global object.
    for (int i = 0; i < s_globalInitUnitCount; ++i) delete s_globalInitUnits[i];
    // Units of an earlier preparation are freed before new ones are made.
    QF_FREE(s_globalInitUnits);
    s_globalInitUnits = nullptr;
    s_globalInitUnitCount = 0;
    if (s_globalInitCount > 0) {
        s_globalInitUnits = static_cast<CCode**>(QF_ALLOC(sizeof(CCode*) * static_cast<unsigned>(s_globalInitCount)));
        if (!s_globalInitUnits) return false; // refused (reported): the game cannot start
    }
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    for (int i = 0; i < s_globalInitCount; ++i) {
        // An initialiser may ask for the game to end. The rest are then skipped, and the
        // preparation still counts as done.
        if (ShellHook_GameEndPending()) break;
        const std::int32_t codeId = s_globalInitIds[i];
        if (!Script_CheckCodeIndex(codeId, "global initialiser")) return false;
        CCode* unit = new CCode(codeId, 0);
        // Recorded before it runs, so that Script_Free deletes it however the run ends.
        s_globalInitUnits[s_globalInitUnitCount++] = unit;
        RValue result;
        result.InitUndefined();
        try {
            Code_RunReportingError(global, global, unit, &result, 0);
        } catch (const ZDQFLException& e) {
            // Start-up is one of the places where an uncaught script exception ends the run.
            result.Release();
            Exception_ReportUnhandled(e.Value());
        }
        result.Release();
    }
    return true;
}

namespace {
// Text of the last byte-code script that failed in Script_Call. It stays until cleared, and a
// later success does not remove it.
std::string s_scriptPendingError;
} // namespace

const std::string& Script_PendingErrorText() {
    return s_scriptPendingError;
}
void Script_ClearPendingError() {
    s_scriptPendingError.clear();
}

// False means either that nothing could be called or that byte code failed; only the second sets
// the pending error text. A caller that tells them apart by this text must clear it beforehand.
bool Script_Call(int id, CInstance* self, CInstance* other, int argc, RValue* result, RValue* args) {
    if (id >= FUNCTION_ID_SCRIPT_BASE) {
        CScript* script = Script_Get(id - FUNCTION_ID_SCRIPT_BASE);
        // Byte code runs only for a script without a compiled row, the same precedence as in
        // LoadCode.
        if (script && script->code && script->code->bytecode && !script->compiledRow) {
            if (CCode_Run(script->code, self, other, result, nullptr, argc, args)) return true;
            char text[ERROR_MESSAGE_SIZE];
            std::snprintf(text, sizeof text, "In script %s:\n%s", script->name ? script->name : "<undefined>",
                          VM_LastFatalText().c_str());
            s_scriptPendingError = text;
            return false;
        }
        if (!script || !script->compiledRow || !script->compiledRow->function) return false;
        RValue* local[16];
        // Freed on every exit: the script may throw.
        struct Pointers {
            RValue** block = nullptr;
            ~Pointers() {
                if (block) QF_FREE(block);
            }
        } heap;
        RValue** pointers = local;
        // Up to 16 arguments use the array on the stack; a call with 17 takes a heap block.
        if (argc > 16) pointers = heap.block = static_cast<RValue**>(QF_ALLOC(sizeof(RValue*) * unsigned(argc)));
        if (!pointers) return true; // refused (reported): the call is not made
        // Compiled scripts take pointers to the arguments. These point at the caller's own values,
        // so what a script writes to an argument reaches the caller.
        for (int i = 0; i < argc; ++i) pointers[i] = &args[i];
        // The result is passed by reference here and to built-ins, so it must not be null.
        reinterpret_cast<CompiledScript>(script->compiledRow->function)(self, other, *result, argc, pointers);
        return true;
    }
    // Must come before the function table is indexed, since the id is used as the position in it.
    if (!Function_IsBuiltinId(id)) return false;
    Function_EntryScope scope(&g_FunctionTable[id]);
    // The built-in's own record, popped on every exit so that a thrown exception leaves no record
    // of a finished frame on the trace.
    struct Record {
        StackTraceRecord record;
        explicit Record(const char* name) { StackTrace_Push(&record, name, -1); }
        ~Record() { StackTrace_Pop(&record); }
    } record(g_FunctionTable[id].name);
    g_FunctionTable[id].function(*result, self, other, argc, args);
    return true;
}

void Script_Init() {
    // Nothing was loaded, so there is nothing to clear or to log.
    if (!g_ScriptTable && !s_scriptNameCount) return;
    g_DebugConsole->Output("Script_Init called with Script_Main_number %d\n", g_ScriptCount);
    // Names and table go together, so that the next load starts with both at zero and passes the
    // check in Script_FillSlot. Byte code and global initialisers are left as they are.
    Script_FreeNames();
    Script_FreeTable();
    if (s_scriptNameMap) s_scriptNameMap->Clear();
    Script_DropCaches();
}

namespace {
// Units made before a block is freed may still be listed: they forget it, and bind again on use.
void Script_ForgetByteCode(const VMBuffer* buffer) {
    if (!buffer) return;
    Script_TableChanged();
    for (CCode* code = g_CodeList; code; code = code->next)
        if (code->bytecode == buffer) code->bytecode = nullptr;
}
} // namespace

// Takes ownership of the buffer and deletes the one it replaces. Null leaves the index without
// byte code.
void Script_SetByteCode(std::int32_t codeIndex, VMBuffer* buffer, const char* name) {
    const std::size_t at = std::size_t(codeIndex & 0x7FFFFFFF);
    // Grows to reach the index, leaving gaps without buffers: index 7 in an empty list makes 8
    // entries.
    if (at >= s_byteCode.size()) s_byteCode.resize(at + 1);
    // Listed units must drop the old buffer before it is deleted, or they would run freed code.
    Script_ForgetByteCode(s_byteCode[at].buffer);
    delete s_byteCode[at].buffer;
    s_byteCode[at].buffer = buffer;
    Script_TableChanged();
    s_byteCode[at].name = name ? name : "";
}

VMBuffer* Script_ByteCode(std::int32_t codeIndex) {
    // Tested before the mask, which would turn "no code" into the index 0x7FFFFFFF.
    if (codeIndex == -1) return nullptr;
    const std::size_t at = std::size_t(codeIndex & 0x7FFFFFFF);
    return at < s_byteCode.size() ? s_byteCode[at].buffer : nullptr;
}

// Binds the unit to its buffer on first use and keeps the pointer for later calls. After
// Script_ForgetByteCode has cleared it, the next call picks up whatever buffer the index then has.
VMBuffer* CCode_ByteCode(CCode* code) {
    if (!code || code->compiledRow) return nullptr;
    if (!code->bytecode && !code->notListed) {
        const std::size_t at = std::size_t(code->index);
        if (at < s_byteCode.size() && s_byteCode[at].buffer) {
            code->bytecode = s_byteCode[at].buffer;
            Script_TableChanged();
            code->name = s_byteCode[at].name.c_str();
            code->localsCount = code->bytecode->localsCount;
            code->argumentCount = code->bytecode->argumentCount;
        }
    }
    return code->bytecode;
}

void Script_FreeByteCode() {
    Script_TableChanged();
    for (ByteCodeUnit& unit : s_byteCode) {
        Script_ForgetByteCode(unit.buffer);
        delete unit.buffer;
    }
    // Listed units outlive this with a null buffer and find nothing to bind until byte code is set
    // again.
    s_byteCode.clear();
}

void Script_Free() {
    // Comes first, so that errors during the teardown are no longer raised as script exceptions.
    Error_SetGameLoaded(false);
    g_DebugConsole->Output("Script_Free called with %d and global %d\n", g_ScriptCount, s_globalInitUnitCount);
    Script_FreeTable();
    Script_FreeNames();
    for (int i = 0; i < s_globalInitUnitCount; ++i) delete s_globalInitUnits[i];
    QF_FREE(s_globalInitUnits);
    s_globalInitUnits = nullptr;
    s_globalInitUnitCount = 0;
    if (s_scriptNameMap) s_scriptNameMap->Clear();
    Script_DropCaches();
    // Comes after the scripts and initialiser units are deleted, so no unit of theirs is left
    // holding a freed buffer.
    Script_FreeByteCode();
}

// The code table and the code runner.
#include "Files/Code/CodeTable.h"

#include "Files/Code/CompiledCall.h"
#include "Files/Code/Error.h"
#include "Files/Code/Interpreter.h"
#include "Files/Code/ZDObjectBase.h"
#include "Files/Code/CoreSettings.h"
#include "Files/Script/Script.h"
#include "Platform/MemoryManager.h"

// Keeps a growable table of code units, addressed by the position that Code_Add returns, and runs
// a unit in the way its kind asks for. Code_Execute tries a compiled event first, then a compiled
// script, then byte code, and for kind 3 copies out a constant. The table owns its units: Code_Get
// lends a pointer that is valid until Code_FreeTable deletes them.
int g_CodeEntryCount = 0;

namespace {
CCode** s_codeTable = nullptr;
int s_codeCount = 0;
int s_codeCapacity = 0;
} // namespace

int Code_Add(int codeIndex, int flags) {
    if (s_codeCount >= s_codeCapacity) {
        // Grows by half: 100 becomes 150. From 0 the formula gives 0, so the first growth takes
        // g_CodeEntryCount, or 1 when that is not positive.
        int capacity = (s_codeCapacity * 3 + 1) / 2;
        if (capacity <= s_codeCapacity)
            capacity = g_CodeEntryCount > s_codeCapacity ? g_CodeEntryCount : s_codeCapacity + 1;
        auto* grown = static_cast<CCode**>(QF_REALLOC(s_codeTable, sizeof(CCode*) * static_cast<unsigned>(capacity)));
        if (!grown) return -1; // refused (reported): no slot, read as no code
        // Only slots past the old capacity are cleared; the earlier ones were carried over by the
        // reallocation.
        for (int i = s_codeCapacity; i < capacity; ++i) grown[i] = nullptr;
        s_codeTable = grown;
        s_codeCapacity = capacity;
    }
    // Every build of this program is compiled, so a unit is made for every real index (a unit of
    // byte code among them).
    s_codeTable[s_codeCount] = (g_CompiledBuild && codeIndex != -1) ? new CCode(codeIndex, flags) : nullptr;
    // An empty slot uses up a position as well, so later positions do not shift.
    return s_codeCount++;
}

CCode* Code_Get(int position) {
    // Null stands for both a bad position, including the -1 of a refused Code_Add, and an empty
    // slot.
    if (position < 0 || position >= s_codeCount) return nullptr;
    return s_codeTable[position];
}

int Code_Count() {
    return s_codeCount;
}

void Code_FreeTable() {
    for (int i = 0; i < s_codeCount; ++i) delete s_codeTable[i];
    QF_FREE(s_codeTable);
    s_codeTable = nullptr;
    // Zero counts let Code_Add start a new table afterwards.
    s_codeCount = s_codeCapacity = 0;
}

bool Code_Execute(CInstance* self, CInstance* other, CCode* code, RValue* result, int /*argc*/) {
    // -oldexec switches the code-unit executor off: nothing runs.
    if (!g_CoreSettings.codeUnitExecutor) return true;
    // This route clears the error flag inside Code_RunCompiledEvent; the clearing below serves the
    // other routes. An event leaves result untouched.
    if (CompiledEventFunction event = Code_CompiledEvent(code)) {
        Code_RunCompiledEvent(event, self, other);
        return true;
    }
    if (g_ErrorRaised.load(std::memory_order_relaxed)) g_ErrorRaised.store(false);
    if (!code) return true;
    // A compiled function is preferred to byte code. Scripts get no arguments here, and result
    // must not be null for them or for a constant.
    if (code->kind == 1 || code->kind == 2) {
        if (code->compiledRow && code->compiledRow->function && code->scriptFlag)
            reinterpret_cast<CompiledScript>(code->compiledRow->function)(self, other, *result, 0, nullptr);
        else if (CCode_ByteCode(code) && !code->bytecode->code.empty())
            CCode_Run(code, self, other, result, nullptr, 0, nullptr);
    } else if (code->kind == 3) {
        *result = code->constantValue;
    }
    return true;
}

CompiledEventFunction Code_CompiledEvent(const CCode* code) {
    // The executor switch is tested here too, because callers may take the event without going
    // through Code_Execute.
    if (!g_CoreSettings.codeUnitExecutor || !code || (code->kind != 1 && code->kind != 2)) return nullptr;
    // scriptFlag tells the two function signatures apart: a script also takes a result and
    // arguments, so it must not be cast to an event.
    if (!code->compiledRow || !code->compiledRow->function || code->scriptFlag) return nullptr;
    return reinterpret_cast<CompiledEvent>(code->compiledRow->function);
}

bool Code_RunReportingError(CInstance* self, CInstance* other, CCode* code, RValue* result, int argc) {
    return Code_Execute(self, other, code, result, argc);
}

RValue* CInstanceBase_LookupVariable(CInstanceBase* object, int slot) {
    return object ? object->LookupVariable(slot) : nullptr;
}
RValue* CInstanceBase_LookupOwnVariable(CInstanceBase* object, int slot) {
    return object ? object->LookupOwnVariable(slot) : nullptr;
}

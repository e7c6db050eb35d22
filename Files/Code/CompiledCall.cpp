// Compiled-code calling support. Minimal bodies for now: the value and object layers they call are
// landing alongside; each body below is filled in as they arrive.
#include "Files/Code/CompiledCall.h"

#include "Files/Code/Error.h"
#include "Files/Code/Function.h"
#include "Platform/MemoryManager.h"

StackTraceRecord* g_StackTraceHead = nullptr;
int g_NewStructSlotHint = 0;

RValue& Builtin_Call(CInstance* self, CInstance* other, RValue& result, int argc, int id, RValue** argv) {
    // Raw 16-byte copies: the built-in receives values it does not own.
    RValue local[16];
    RValue* args =
        argc <= 16 ? local : static_cast<RValue*>(QF_ALLOC_RAW(sizeof(RValue) * static_cast<unsigned>(argc)));
    for (int i = 0; i < argc; ++i) args[i] = *argv[i];
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    if (!Function_IsBuiltinId(id)) {
        Error_Report("attempting to call invalid function with script index %d", id);
        return result;
    }
    BuiltinFunctionEntry* saved = Function_CurrentEntry;
    Function_CurrentEntry = &g_FunctionTable[id];
    g_FunctionTable[id].function(result, self, other, argc, args);
    Function_CurrentEntry = saved;
    if (args != local) QF_FREE(args);
    return result;
}

// Minimal: filled in with the method objects.
RValue& Method_Call(CInstance*, CInstance*, RValue& result, int, const RValue&, RValue**) {
    return result;
}
bool Function_IsValidId(int id) {
    return Function_IsBuiltinId(id);
}
void WithLoop::FreeList(WithLoop* state) {
    state->list = state->cursor = nullptr;
}
int WithLoop_Begin(WithLoop* state, CInstance** self, CInstance** other, const RValue&) {
    state->savedSelf = *self;
    state->savedOther = *other;
    state->list = state->cursor = nullptr;
    return -1;
}
bool WithLoop_Next(WithLoop*, CInstance**, CInstance**) {
    return false;
}
void WithLoop_End(WithLoop* state, CInstance** self, CInstance** other) {
    WithLoop::FreeList(state);
    *self = state->savedSelf;
    *other = state->savedOther;
}
bool Variable_GetOnInstanceId(int, int, int, RValue*) {
    return false;
}
ZDObjectBase* Function_GetStaticObject(int) {
    return nullptr;
}
void RValue_InitNewStruct(RValue*) {}
void RValue_InitEmptyMethod(RValue*) {}
void RValue_InitMethod(RValue*, CompiledScript, ZDObjectBase*) {}
void Struct_InitPlain(RValue*, CInstance*, CInstance*, int) {}

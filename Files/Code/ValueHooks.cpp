// Bodies of the value layer's hooks into its neighbours. Where the neighbour's interface is not in
// place yet, the body does the least and says so.
#include "Files/Code/ValueHooks.h"

#include "Files/Code/Array.h"
#include "Files/Code/RValue.h"
#include "Files/Code/CompiledCall.h"
#include "Files/Code/Exception.h"
#include "Files/Code/Function.h"
#include "Files/Code/StackTrace.h"
#include "Platform/MemoryManager.h"

namespace {
// Stand-in until the collector's array holders exist: payloads are kept on a list and their
// elements released at process exit, so that nothing leaks.
struct ValueHookOrphanArrays {
    ArrayPayload** items = nullptr;
    std::size_t used = 0, capacity = 0;
    ~ValueHookOrphanArrays() {
        for (std::size_t i = 0; i < used; ++i) {
            ArrayPayload* p = items[i];
            for (int e = 0; e < p->length; ++e) p->items[e].Release();
            QF_FREE(p->items);
            QF_FREE(p);
        }
        QF_FREE(items);
    }
    void Add(ArrayPayload* p) {
        if (used == capacity) {
            capacity = capacity ? capacity * 2 : 64;
            items = static_cast<ArrayPayload**>(QF_REALLOC(items, capacity * sizeof(ArrayPayload*)));
        }
        items[used++] = p;
    }
};
ValueHookOrphanArrays s_valueHookOrphans;

// Stand-in until the frame nursery exists: a ring of recent blocks, the oldest recycled.
constexpr int kValueHookNurserySlots = 256;
void* s_valueHookNursery[kValueHookNurserySlots];
int s_valueHookNurseryNext = 0;
struct ValueHookNurseryCleanup {
    ~ValueHookNurseryCleanup() {
        for (void*& p : s_valueHookNursery) {
            QF_FREE(p);
            p = nullptr;
        }
    }
} s_valueHookNurseryCleanup;

} // namespace

// Collector: no barrier and no local roots until the collector is in place.
ZDObjectBase* ValueHook_PeekLocalRoot() {
    return nullptr;
}
void ValueHook_PushLocalRoot(ZDObjectBase*) {}
void ValueHook_PopLocalRoot() {}
void ValueHook_WriteBarrier(ZDObjectBase*, ZDObjectBase*) {}
void ValueHook_NoteDroppedReference(ZDObjectBase*) {}
ZDObjectBase* ValueHook_GlobalObject() {
    return nullptr;
}

ArrayPayload* ValueHook_NewArrayPayload() {
    auto* p = static_cast<ArrayPayload*>(QF_ALLOC(sizeof(ArrayPayload)));
    s_valueHookOrphans.Add(p);
    return p;
}

ZDObjectBase* ArrayPayload::HolderObject() const {
    return nullptr;
}

// Objects: kinds, ids, toString and accessors need the object model; until then objects have no
// kind, instances no id, and slots are plain values.
int ValueHook_ObjectKind(const ZDObjectBase*) {
    return 0;
}
std::int32_t ValueHook_InstanceId(const ZDObjectBase*) {
    return -1;
}
bool ValueHook_CallToString(ZDObjectBase*, RValue&) {
    return false;
}
void ValueHook_ReadThroughAccessor(RValue& result, const RValue& slot, ZDObjectBase*) {
    result = slot;
}
void ValueHook_WriteThroughAccessor(RValue& slot, const RValue& value, ZDObjectBase*) {
    slot = value;
}
const char* ValueHook_AssetName(std::uint32_t, std::int32_t) {
    return nullptr;
}

const char* ValueHook_CurrentBuiltinName() {
    return Function_CurrentEntry ? Function_CurrentEntry->name : nullptr;
}

bool ValueHook_ScriptPosition(const char** name, int* line) {
    if (!g_StackTraceHead) return false;
    *name = g_StackTraceHead->name;
    *line = g_StackTraceHead->line;
    return true;
}

void* ValueHook_NurseryAlloc(std::size_t bytes) {
    void*& slot = s_valueHookNursery[s_valueHookNurseryNext];
    s_valueHookNurseryNext = (s_valueHookNurseryNext + 1) % kValueHookNurserySlots;
    QF_FREE(slot);
    slot = QF_ALLOC(bytes ? bytes : 1);
    return slot;
}

void ValueHook_StringLock() {
    MemoryManagerMutex_Lock();
}
void ValueHook_StringUnlock() {
    MemoryManagerMutex_Unlock();
}

// Until the call support can tell, an object value (a method) counts as callable.
bool ValueHook_IsCallable(const RValue& value) {
    return value.Kind() == VALUE_OBJECT && value.pObject;
}

// The global object is not in place yet: the handler runs with no self and other.
void ValueHook_CallHandler(const RValue& handler, RValue& result, const RValue& argument) {
    RValue arg;
    arg.CopyInit(argument);
    RValue* argv[1] = {&arg};
    Method_Call(nullptr, nullptr, result, 1, handler, argv);
    arg.Release();
}

void ValueHook_ClearPendingException() {
    PendingException.pending = false;
}

// Without the object model objects have no class or members, and shutdown has nothing to do.
const char* ValueHook_ClassName(ZDObjectBase*) {
    return nullptr;
}
bool ValueHook_GetMember(ZDObjectBase*, const char*, RValue&) {
    return false;
}
const char* ValueHook_FunctionName(ZDObjectBase*) {
    return nullptr;
}
void ValueHook_RunShutdown() {}
// The interpreter is not built: there is no running code to stop.
void ValueHook_StopVMContext(VMContext*) {}
// The built-in `method` is not registered yet: no method value can be made from an index.
bool ValueHook_MethodFromIndex(std::int32_t, RValue&) {
    return false;
}

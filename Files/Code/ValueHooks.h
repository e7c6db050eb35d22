// What the value layer needs from its neighbours: the collector (write barrier, local roots,
// dropped references), the object model (object kinds, instance ids, toString, accessors), the
// array holder, the built-in registry, the call-stack records and the frame nursery.
//
// Those layers are built beside this one; each hook forwards to its owner (ValueHooks.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;
struct ArrayPayload;
class ZDObjectBase;

// Collector.
ZDObjectBase* ValueHook_PeekLocalRoot(); // top of the write-barrier parent stack, null when empty
void ValueHook_PushLocalRoot(ZDObjectBase* object);
void ValueHook_PopLocalRoot();
void ValueHook_WriteBarrier(ZDObjectBase* parent, ZDObjectBase* child);
// The same for a store into `slot` (the value written), which an array parent notes by element.
void ValueHook_WriteBarrierAt(ZDObjectBase* parent, ZDObjectBase* child, const RValue* slot);
void ValueHook_NoteDroppedReference(ZDObjectBase* object);
ZDObjectBase* ValueHook_GlobalObject();

// Array holders: a new collector holder with its empty payload (payload->holder set).
ArrayPayload* ValueHook_NewArrayPayload();

// Objects. The kind is one of ObjectKind (Files/Code/ObjectKinds.h), -1 for no object.
int ValueHook_ObjectKind(const ZDObjectBase* object);
std::int32_t ValueHook_InstanceId(const ZDObjectBase* object);
// Calls the object's callable "toString" member with the object as self; false when it has none.
bool ValueHook_CallToString(ZDObjectBase* object, RValue& result);
// Reads a value slot that may hold an accessor object, whose getter receives the index
// (ARRAY_NO_INDEX for none); a plain value is copied.
void ValueHook_ReadThroughAccessor(RValue& result, const RValue& slot, ZDObjectBase* self, std::int32_t index);
// Writes into a slot that may hold an accessor object; a plain slot is assigned.
void ValueHook_WriteThroughAccessor(RValue& slot, const RValue& value, ZDObjectBase* self);
// Name of an asset for reference text, null when there is none.
const char* ValueHook_AssetName(std::uint32_t typeCode, std::int32_t index);

// Registry and call stack.
const char* ValueHook_CurrentBuiltinName(); // null when no built-in is running
bool ValueHook_ScriptPosition(const char** name, int* line);

// Frame nursery: short-lived bytes valid until the end of the frame.
void* ValueHook_NurseryAlloc(std::size_t bytes);

// The process-wide lock around string reference releases.
void ValueHook_StringLock();
void ValueHook_StringUnlock();

// Exceptions and calls, for the unhandled-exception report.
struct VMContext;
bool ValueHook_IsCallable(const RValue& value);
// Calls a handler with the global object as self and other and one argument; result preset by caller.
void ValueHook_CallHandler(const RValue& handler, RValue& result, const RValue& argument);
void ValueHook_ClearPendingException();
const char* ValueHook_ClassName(ZDObjectBase* object);
// Reads a named member (through the prototype chain); false when absent.
bool ValueHook_GetMember(ZDObjectBase* object, const char* name, RValue& out);
const char* ValueHook_FunctionName(ZDObjectBase* function); // null when it has none
// Stops the interpreter's running code (program counter to the end, no open frames).
void ValueHook_StopVMContext(VMContext* context);
// A method value for the script or function with this index (the built-in `method`); false when
// none can be made.
bool ValueHook_MethodFromIndex(std::int32_t index, RValue& out);

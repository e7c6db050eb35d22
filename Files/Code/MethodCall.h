// Calling code that a value stands for: method values, accessor objects and the statics object of a
// function. Method_Call (the compiled-code entry) and the object model go through these.
#pragma once

#include "Files/Code/CompiledCall.h"
#include "Files/Code/RValue.h"

#include <cstdint>

class CScriptRef;
class ZDObjectBase;

// Calls a method value with its bound self (when it binds an object) or else self, and self as
// other. 1 when the value is not a method value, else as ScriptRef_Invoke.
int Method_CallBound(CInstance* self, RValue* result, const RValue& method, int argc, RValue* args);
// As above, but an unbound method runs with self and other; a bound one with its bound self and self
// as other.
int Method_CallWithOther(CInstance* self, CInstance* other, RValue* result, const RValue& method, int argc,
                         RValue* args);
// Runs the function that a method holds: 2 when a byte-code handler has been found for an exception
// thrown by the call and not yet entered; else 0.
int ScriptRef_Invoke(CInstance* self, CInstance* other, RValue* result, CScriptRef* method, int argc, RValue* args);

// Property descriptors (object kind 2): member 0 the getter, member 1 the setter.
void Accessor_InvokeGetter(CInstance* self, RValue* result, const RValue& descriptor);
void Accessor_InvokeSetter(CInstance* self, const RValue& value, RValue& descriptor);

// Native accessors ("Property", object kind 4): members 0, 1, 2 = target, getter, setter.
ZDObjectBase* Property_Create(ZDObjectBase* target, CompiledScript getter, CompiledScript setter);
// Reads through the getter with (target, target, result, 1, {int64 index}).
void Property_Read(ZDObjectBase* self, ZDObjectBase* property, std::int32_t index, RValue* result);
// Writes through the setter. The setter gets argc 1 and the pointers {value, int64 index}: a setter
// that reads only its value and one that reads the index as arguments[1] are both served.
void Property_Write(ZDObjectBase* self, ZDObjectBase* property, std::int32_t index, const RValue& value);

// The arguments object of a call: an "Arguments" struct that carries "length" and the values (room
// for every declared parameter), and the callee unless suppressed.
void Args_Build(RValue* out, ZDObjectBase* function, int argc, RValue* args, bool suppressCallee);

// The root struct prototype, made but not stored (its callers store it while none exists).
ZDObjectBase* Object_InitBasePrototypes();
// A new statics object: class "[[Method]]", prototype the root struct prototype, extensible, pinned.
ZDObjectBase* Method_NewFunctionObject();
// Forgets the cached statics objects (tests and restarts; the objects stay pinned).
void Function_ResetStaticObjects();

// The script object model in the style of ECMAScript 5: the root struct prototype, "Function"
// objects, the three property hooks with the derived operations (can-put, put, has-property), the
// "Array" and "Arguments" variants and the conversions of values to primitives, numbers and text.
#pragma once

#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"

#include <cstdint>

class CInstance;
class CScriptRef;
class ZDObjectBase;

// Construct callback of a "Function" object: (result, the function object, other, argc, args).
using FunctionConstructCallback = void (*)(RValue* result, ZDObjectBase* function, CInstance* other, int argc,
                                           RValue* args);
// Has-instance callback: 0 no, 1 yes, 2 the function's prototype slot holds no object.
using FunctionHasInstanceCallback = int (*)(ZDObjectBase* function, const RValue& value);

// The out value becomes a new empty struct whose prototype is the root struct prototype.
void StructPrototype_Init(RValue* out);
// Fills a freshly made root struct prototype: class "struct", the default hooks and a "toString"
// "Function" object wrapping Struct_DefaultToString.
void StructPrototype_Prepare(ZDObjectBase* prototype);
// Gives a built-in prototype its "toString" member: a "Function" object wrapping `function`, stored
// by slot with attribute bits 6.
void Prototype_AddToString(ZDObjectBase* prototype, BuiltinFunction function);
// The three default property hooks.
void Object_SetDefaultHooks(ZDObjectBase* object);

// "Function" objects. The construct and has-instance callbacks live in the method's extra fields.
CScriptRef* FunctionObject_Create(BuiltinFunction function, int argc, bool constructor);
FunctionConstructCallback FunctionObject_ConstructCallback(ZDObjectBase* function);
FunctionHasInstanceCallback FunctionObject_HasInstanceCallback(ZDObjectBase* function);
int FunctionObject_HasInstance(ZDObjectBase* function, const RValue& value);
// The construct callback that makes a plain struct (StructPrototype_Init into the result).
void FunctionObject_ConstructStruct(RValue* result, ZDObjectBase* function, CInstance* other, int argc, RValue* args);

// Property access. Out values are raw copies (no reference taken) unless said otherwise.
void Object_GetOwnPropertyDefault(ZDObjectBase* object, RValue* out, const char* name);
void Object_GetPropertyByName(ZDObjectBase* object, RValue* out, const char* name);
std::uint32_t Object_GetPropertyFromChain(ZDObjectBase* object, RValue* out, const char* name);
// As the chain lookup; an accessor property yields its getter's result (a counted value).
void Object_GetValueResolved(ZDObjectBase* object, RValue* out, const char* name);
bool Object_HasProperty(ZDObjectBase* object, const char* name);
bool Object_CanPut(ZDObjectBase* object, const char* name);
void Object_PutProperty(ZDObjectBase* object, const RValue& value, const char* name, bool strict);
// 1 defined or unchanged; 0 refused, 2 refused with the throw flag set. The value's flags are its
// attribute bits.
int Object_DefineProperty(ZDObjectBase* object, const char* name, const RValue& value, bool throwFlag);
void Object_DeleteProperty(ZDObjectBase* object, RValue* out, const char* name, bool strict);
void ArrayObject_GetOwnProperty(ZDObjectBase* object, RValue* out, const char* name);
void ArrayObject_PutProperty(ZDObjectBase* object, const RValue& value, const char* name);
void ArgumentsObject_PutProperty(ZDObjectBase* object, const RValue& value, const char* name);
bool JS_GetIndexed(const RValue& object, const RValue& key, RValue* out);

// Conversions: 0 done, 1 no primitive, 2 a called function raised. Hints are value kinds: 1 string;
// 0, 7 or 10 number; anything else none.
int F_JS_ToPrimitive(RValue* out, const RValue& value, int hint);
int JS_OrdinaryToPrimitive(ZDObjectBase* object, RValue* out, int hint);
int JS_ToNumber(RValue* out, const RValue& value, bool integer);
int JS_ToString(RValue* out, const RValue& value);
bool JS_IsCallable(const RValue& value);
bool PropertyValue_SameValue(const RValue& stored, const RValue& value);

// The native toString of structs ("{ a : 1, b : "x" }") and of method values ("function name").
void Struct_DefaultToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Method_DefaultToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
